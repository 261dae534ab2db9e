#pragma once
// What a video says of its own recording (imaging/codes/video_recording.h): its date and camera model, from MP4, MOV
// and 3GP files (the QuickTime keys, the movie header, the user data) and from AVI files (the IDIT date). Only the
// records are read: the boxes' headers up to the movie box and the few boxes in it that hold them, however large
// the video, each read checked against the file's size and a limit. Picture files are no videos, and neither are
// HEIF, AVIF or CR3 files, although they share the container.

#include "imaging/codes/video_recording.h"

#include <string>

namespace quorrin {

class FileDescriptor;
struct FileStatus;

// Reads the recording of the video in the file at `path` (only regular files are read). False, recording left empty,
// for a file that is no video of those kinds or cannot be read; true otherwise, also for a video that holds no usable
// date or no model (their texts are empty then). The date is checked against the present time. Never throws.
bool ReadVideoRecording(const std::string& path, VideoRecording& recording) noexcept;
// The same for a file the caller has open already, with the status it had when it was opened: read at its offsets only
// (its read position stays as it was), and left open.
bool ReadOpenVideoRecording(const FileDescriptor& file, const FileStatus& status, VideoRecording& recording) noexcept;

}  // namespace quorrin
