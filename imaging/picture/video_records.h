#pragma once
// The records a video keeps of its own recording (MP4, MOV and 3GP files in the ISO base media container, AVI files),
// and the date and model they give: the camera's date where it is usable, else the movie header's.

#include <cstdint>
#include <string>

#include "imaging/codes/video_recording.h"
#include "imaging/picture/bmff_boxes.h"

namespace quorrin {

// What a video's records say, as stored.
struct VideoRecords {
    const char* kind = "";  // "MP4", "MOV", "3GP" or "AVI"
    MovieRecords movie;     // MP4, MOV and 3GP
    std::string aviDate;    // an AVI file's IDIT text, up to its first NUL
};

// Reads the records of the video in `file`. False for a file that is no video of these kinds: an ISO base media file
// whose brands name a still picture (HEIF, AVIF, CR3...) is none, and neither is a file without a file-type box that
// does not begin like a QuickTime file or has no movie box. A video whose movie box is missing or cut off has no
// records. An AVI file is read up to its header list, in which the date lies; the movie data after it is never read.
bool ReadVideoRecords(const ReadOnlyFile& file, VideoRecords& records);

// The recording that the records give, at the instant `now` (seconds since 1970-01-01 00:00 UTC). The date comes from
// the first usable of: the key com.apple.quicktime.creationdate (ISO 8601 with an offset, as
// "2021-07-14T11:30:05+0200": its wall time as written, the offset not applied), the movie header's creation time (UTC,
// turned into local time as LocalTimeText does), the AVI date ("Mon Jul 14 11:30:05 2021", or "2021:07:14 11:30:05";
// the wall time). A date is unusable when it is zero, is no date of the calendar, lies before 1970-01-02 (a camera that
// counted from 1970 where 1904 was meant gives 1946, say) or more than a day after `now`. The model is the key
// com.apple.quicktime.model, else the user data's.
VideoRecording RecordingOf(const VideoRecords& records, std::int64_t now);

}  // namespace quorrin
