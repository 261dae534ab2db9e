#pragma once
// What a video file says of its own recording: when, on the local clock, and with which camera; and the one list of
// the kinds of video that are read for it, which the tools' help texts and the examination name. The engine reads it
// from the video's own records, the library call hands it on, filing and the picture tool use it.

#include <string>
#include <vector>

namespace quorrin {

// A kind of video whose records are read, for people.
struct VideoKind {
    const char* name;         // "MP4", as the picture tool names a file's kind
    const char* description;  // how the help texts list it: "MTS/M2TS (AVCHD)"
};

// Every kind, in the order the help texts list them.
inline constexpr VideoKind kVideoKinds[] = {
    {"MP4", "MP4"}, {"MOV", "MOV"},   {"3GP", "3GP"}, {"AVI", "AVI"}, {"MTS", "MTS/M2TS (AVCHD)"},
    {"MKV", "MKV"}, {"WebM", "WebM"}, {"DV", "DV"},
};

// "MP4, MOV, 3GP, AVI, MTS/M2TS (AVCHD), MKV, WebM, DV": the kinds as the help texts list them.
std::string VideoKindList();

// The record a video's date comes from.
enum class VideoDateSource {
    None,          // the video holds no usable date
    CreationDate,  // the QuickTime key com.apple.quicktime.creationdate: the wall time as the camera wrote it
    MakerRecord,   // a camera maker's own record (Canon's, Nikon's, Panasonic's EXIF-style ones, Sony's XML): wall time
    XmpDate,       // XMP's DateTimeOriginal or CreateDate: the wall time as written
    UserDataDate,  // the user data's ©day: the wall time as written
    AvchdDate,     // an AVCHD clip's MDPM record in its H.264 stream: the wall time as the camera wrote it
    DvPack,        // a DV stream's recording date and time packs: the wall time as the camera wrote it
    AviDate,       // an AVI file's IDIT text: the wall time as the camera wrote it
    AviInfoDate,   // an AVI file's ICRD text (its INFO list): the wall time as written
    MovieHeader,   // the movie header's creation time (UTC, on the local clock; as written for a camera that writes
                   // its wall time there)
    MatroskaDate,  // a Matroska or WebM file's DateUTC, on the local clock
};

// One date a video holds, as found.
struct FoundVideoDate {
    VideoDateSource source = VideoDateSource::None;
    std::string stored;       // as the record holds it, for people
    std::string date;         // "yyyy-MM-dd HH:mm:ss" as filing would take it; empty when the date is not usable
    bool localClock = false;  // a UTC time put on the local clock (else the wall time as written)
};

struct VideoRecording {
    const char* kind = "";  // the kind of video, a name of kVideoKinds; "" for none
    std::string date;       // "yyyy-MM-dd HH:mm:ss"; empty when the video holds no usable date
    VideoDateSource dateSource = VideoDateSource::None;
    std::string model;  // the camera model as stored, up to its first NUL; empty when there is none
    // Every date the video holds, the one `date` comes from first, then in the order they are preferred.
    std::vector<FoundVideoDate> found;
};

}  // namespace quorrin
