#pragma once
// What a video says of its own recording (imaging/codes/video_recording.h): its date and camera model, from a video
// of any of kVideoKinds, each container read by a reader of its own. Only the records are read (the headers that lead
// to them, the few boxes, chunks or elements that hold them; of an AVCHD clip its first frames up to 4 MiB, of DV one
// frame), however large the video, each read checked against the file's size and a limit. Picture files are no
// videos, and neither are HEIF, AVIF or CR3 files, although they share a container with MP4.

#include "imaging/codes/video_recording.h"

#include <string>
#include <system_error>

namespace quorrin {

class FileDescriptor;
struct FileStatus;

// Reads the recording of the video in the file at `path` (only regular files are read). False, recording left empty,
// for a file that is no video of kVideoKinds or cannot be read; true otherwise, also for a video that holds no usable
// date or no model (their texts are empty then). The date is checked against the present time. Never throws.
bool ReadVideoRecording(const std::string& path, VideoRecording& recording) noexcept;
// The same for a file the caller has open already, with the status it had when it was opened: read at its offsets only
// (its read position stays as it was), and left open. When a read of the file fails, the result is false and
// *readError (when given) says why; otherwise *readError is cleared.
bool ReadOpenVideoRecording(const FileDescriptor& file, const FileStatus& status, VideoRecording& recording,
                            std::error_code* readError = nullptr) noexcept;

}  // namespace quorrin
