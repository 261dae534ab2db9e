#pragma once
// What a video file says of its own recording: when, on the local clock, and with which camera. The engine reads it
// from the video's own records, the library call hands it on, filing and the picture tool use it.

#include <string>

namespace quorrin {

// The record a video's date comes from.
enum class VideoDateSource {
    None,          // the video holds no usable date
    CreationDate,  // the QuickTime key com.apple.quicktime.creationdate: the wall time as the camera wrote it
    MovieHeader,   // the movie header's creation time (UTC), on the local clock of that day
    AviDate,       // an AVI file's IDIT text: the wall time as the camera wrote it
};

struct VideoRecording {
    const char* kind = "";  // the kind of video, for people: "MP4", "MOV", "3GP", "AVI"
    std::string date;       // "yyyy-MM-dd HH:mm:ss"; empty when the video holds no usable date
    VideoDateSource dateSource = VideoDateSource::None;
    std::string model;  // the camera model as stored, up to its first NUL; empty when there is none
};

}  // namespace quorrin
