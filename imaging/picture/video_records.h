#pragma once
// The records a video keeps of its own recording, whatever its container (each read in a file of its own:
// movie_records for MP4, MOV and 3GP, avi_records, transport_stream_records for AVCHD, matroska_records, dv_records),
// and the date and model they give: the first usable of the dates that state the wall time, else a UTC one.

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/codes/video_recording.h"
#include "imaging/picture/bmff_boxes.h"
#include "imaging/picture/movie_records.h"
#include "imaging/picture/video_dates.h"

namespace quorrin {

// What a video's records say.
struct VideoRecords {
    const char* kind = "";  // a name of kVideoKinds
    MovieRecords movie;     // MP4, MOV and 3GP, as stored
    // Every date found, each with the record it comes from; of MP4, MOV and 3GP files, those of `movie`.
    std::vector<RecordedDate> dates;
    std::string model;  // the camera model as stored; empty when there is none
};

// Reads the records of the video in `file`, trying each container by its signature. False for a file that is none
// of kVideoKinds: an ISO base media file whose brands name a still picture (HEIF, AVIF, CR3...) is none, and neither is
// a file without a file-type box that does not begin like a QuickTime file or has no movie box. A video whose records
// are missing or cut off has none. Every container's reader is bounded in the bytes it reads and the records it walks
// (see each reader's header); the media data is passed, never read, but for the first frames of an AVCHD clip (at most
// 4 MiB) and of a DV stream (one frame).
bool ReadVideoRecords(const ReadOnlyFile& file, VideoRecords& records);

// The recording that the records give, at the instant `now` (seconds since 1970-01-01 00:00 UTC). The date comes from
// the first usable (IsUsableDate) record in the order of VideoDateSource: the QuickTime key
// com.apple.quicktime.creationdate, a maker's record, XMP, the user data's ©day, AVCHD's MDPM, DV's packs, AVI's IDIT
// and ICRD (each the wall time as written, a zone not applied), then the movie header and Matroska's DateUTC (UTC,
// turned into local time as LocalTimeText does; the movie header's time as written where the file carries a camera
// maker's records, as such cameras write their wall time there). `found` lists every date in that order, the chosen
// one first.
VideoRecording RecordingOf(const VideoRecords& records, std::int64_t now);

}  // namespace quorrin
