#!/usr/bin/env bash
# Makes the small videos beside this script with ffmpeg and exiftool (not needed to build or test: the videos are kept).
# Each holds one grey 16x16 frame; what sets them apart is where they keep the date and model of their recording:
#
#   ffmpeg.mp4     movie header 2021-07-14 09:30:05 UTC; the movie box after the media data
#   faststart.mp4  movie header 2019-12-31 23:15:00 UTC; the movie box first
#   no_date.mp4    movie header 0 (ffmpeg's when it is given no time)
#   phone.3gp      movie header 2018-03-25 00:30:00 UTC; brand 3gp4
#   keys.mov       QuickTime keys in the user data (ffmpeg's place): creation date 2021-07-14T11:30:05+0200, model
#                  "iPhone 12"; movie header 2021-07-14 09:30:05 UTC
#   exif.mov       QuickTime keys in the movie box (exiftool's and cameras' place): creation date
#                  2020-02-29T23:59:58+09:00, model "Pixel 5"; movie header 2020-02-02 12:00:00 UTC
#   model.mov      the user data's model item (©mod) "DC-GH5"; movie header 2017-06-01 08:00:00 UTC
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
