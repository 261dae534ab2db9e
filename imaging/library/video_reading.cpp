/*
 * Offers one reading of a video's recording through two entries, a path and a file already open.
 * Both wrap their source in a ReadOnlyFile and go through ReadRecording, which first gathers the
 * container's records and then has RecordingOf make the recording from them and the present time.
 */
#include "imaging/library/video_reading.h"

#include <ctime>
#include <new>

#include "imaging/picture/video_records.h"
#include "platform/file_system.h"

namespace quorrin {

namespace {

bool ReadRecording(const ReadOnlyFile& file, VideoRecording& recording) noexcept
{
    recording = {};
    try {
        VideoRecords records;
        if (!file.IsOpen() || !ReadVideoRecords(file, records)) {
            return false;
        }
        recording = RecordingOf(records, static_cast<std::int64_t>(std::time(nullptr)));
        return true;
    } catch (const std::bad_alloc&) {
        recording = {};  // the records are bounded, but memory may still be short
        return false;
    }
}

}  // namespace

bool ReadVideoRecording(const std::string& path, VideoRecording& recording) noexcept
{
    return ReadRecording(ReadOnlyFile(path), recording);
}

bool ReadOpenVideoRecording(const FileDescriptor& file, const FileStatus& status, VideoRecording& recording,
                            std::error_code* readError) noexcept
{
    if (readError != nullptr) {
        readError->clear();
    }
    // A negative size would become a huge unsigned one in the cast below, and the reader's bounds
    // check would let reads past the end through.
    if (status.kind != FileStatus::Kind::Regular || status.size < 0) {
        recording = {};
        return false;
    }
    const ReadOnlyFile reader(file, static_cast<std::uint64_t>(status.size));
    const bool read = ReadRecording(reader, recording);
    // The result alone does not show this: ReadAviRecords, for one, ends its walk when a read
    // fails and still returns true.
    if (reader.ReadError() != 0) {
        // Records cut short by a failed read are no video without a date.
        recording = {};
        if (readError != nullptr) {
            *readError = {reader.ReadError(), std::generic_category()};
        }
        return false;
    }
    return read;
}

}  // namespace quorrin
