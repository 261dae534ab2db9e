#!/usr/bin/env bash
# Makes the small videos beside this script with ffmpeg and exiftool (not needed to build or test: the videos are kept).
# Each holds one grey 16x16 frame; what sets them apart is where they keep the date and model of their recording:
#
#   ffmpeg.mp4     movie header created 2021-07-14 09:30:05 UTC, modified 2022-08-15 10:31:06; the movie box after
#                  the media data
#   faststart.mp4  movie header created 2019-12-31 23:15:00 UTC, modified 2020-02-01 01:00:00; the movie box first
#   no_date.mp4    movie header 0 (ffmpeg's when it is given no time)
#   phone.3gp      movie header 2018-03-25 00:30:00 UTC; brand 3gp4
#   keys.mov       QuickTime keys in the user data (ffmpeg's place): creation date 2021-07-14T11:30:05+0200, model
#                  "iPhone 12"; movie header 2021-07-14 09:30:05 UTC
#   exif.mov       QuickTime keys in the movie box (exiftool's and cameras' place): creation date
#                  2020-02-29T23:59:58+09:00, model "Pixel 5"; movie header 2020-02-02 12:00:00 UTC
#   model.mov      the user data's model item (©mod) "DC-GH5"; movie header 2017-06-01 08:00:00 UTC
#   day.mp4        the item list's ©day 2019-06-01T15:04:02+01:00 (ffmpeg's "date"); movie header 2019-06-01 10:00 UTC
#   day.mov        the same ©day as QuickTime text in the user data
#   xmp.mp4        XMP exif:DateTimeOriginal 2018-04-05T06:07:08+09:00 in the XMP uuid box; movie header 0
#   xmp.mov        XMP xmp:CreateDate 2017-03-04T05:06:07 in the user data's XMP_ box; movie header 0
#   clip.mkv       Matroska DateUTC 2021-07-14 09:30:05 UTC
#   clip.webm      WebM DateUTC 2020-12-31 23:30:00 UTC
#   info.avi       an INFO list's ICRD 2013-05-02 (a date alone) and no IDIT
#   tape.dv        one PAL DV frame whose recording packs say 2005-12-24 18:00:00
#   avchd.mts      an AVCHD clip (192-byte packets, H.264) whose MDPM record says 2012-03-04 15:16:17 at +09:00, made
#                  by a Sony "HDR-CX550VE"; x264's own SEI message taken out, as a camera writes none
set -euo pipefail
cd "$(dirname "$0")"
frame=(-f lavfi -i color=c=gray:s=16x16:d=0.04:r=25 -frames:v 1 -c:v mpeg4 -fflags +bitexact -flags:v +bitexact)
make() { ffmpeg -hide_banner -loglevel error -y "${frame[@]}" "$@"; }
make -metadata creation_time=2021-07-14T09:30:05Z ffmpeg.mp4
make -movflags +faststart -metadata creation_time=2019-12-31T23:15:00Z faststart.mp4
make no_date.mp4
make -metadata creation_time=2018-03-25T00:30:00Z phone.3gp
make -movflags use_metadata_tags -metadata com.apple.quicktime.creationdate=2021-07-14T11:30:05+0200 \
  -metadata com.apple.quicktime.model="iPhone 12" -metadata creation_time=2021-07-14T09:30:05Z keys.mov
make -metadata creation_time=2020-02-02T12:00:00Z exif.mov
exiftool -q -overwrite_original -Keys:CreationDate="2020:02:29 23:59:58+09:00" -Keys:Model="Pixel 5" exif.mov
make -metadata creation_time=2017-06-01T08:00:00Z model.mov
exiftool -q -overwrite_original -UserData:Model="DC-GH5" model.mov
exiftool -q -overwrite_original -QuickTime:ModifyDate="2022:08:15 10:31:06" ffmpeg.mp4
exiftool -q -overwrite_original -QuickTime:ModifyDate="2020:02:01 01:00:00" faststart.mp4
make -metadata creation_time=2019-06-01T10:00:00Z -metadata date=2019-06-01T15:04:02+01:00 day.mp4
make -metadata creation_time=2019-06-01T10:00:00Z -metadata date=2019-06-01T15:04:02+01:00 day.mov
make xmp.mp4
exiftool -q -overwrite_original -XMP-exif:DateTimeOriginal="2018:04:05 06:07:08+09:00" xmp.mp4
make xmp.mov
exiftool -q -overwrite_original -XMP-xmp:CreateDate="2017:03:04 05:06:07" xmp.mov
make -metadata creation_time=2021-07-14T09:30:05Z clip.mkv
ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=gray:s=16x16:d=0.04:r=25 -frames:v 1 -c:v libvpx \
  -fflags +bitexact -flags:v +bitexact -metadata creation_time=2020-12-31T23:30:00Z clip.webm
make -metadata date=2013-05-02 info.avi
ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=gray:s=720x576:d=0.04:r=25 -frames:v 1 -c:v dvvideo \
  -pix_fmt yuv420p -fflags +bitexact -metadata creation_time=2005-12-24T18:00:00Z tape.dv
# The record: its name, 6 entries of a tag and 4 bytes: the zone (+09:00) and 2012-03, then the 4th at 15:16:17 (all
# binary-coded decimal), Sony's make (0x0108), the model's text in three entries.
mdpm=$'MDPM\x06\x18\x12\x20\x12\x03\x19\x04\x15\x16\x17\xe0\x01\x08\x11\x11\xe4HDR-\xe5CX55\xe60VE '
ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=gray:s=64x64:d=0.08:r=25 -frames:v 2 -c:v libx264 \
  -preset ultrafast -x264-params bframes=0 -fflags +bitexact -mpegts_m2ts_mode 1 -f mpegts \
  -bsf:v "filter_units=remove_types=6,h264_metadata=sei_user_data=17ee8c60-f84d-11d9-8cd6-0800200c9a66+$mdpm" avchd.mts
