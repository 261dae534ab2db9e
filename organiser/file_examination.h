#pragma once
// Examining one file for filing: its picture's date and model, a video's own date and model where asked for, and where
// neither gives a date its times. The
// file is opened once for everything filing does with it, and stays open for its placement.

#include "imaging/gdip_image.h"
#include "organiser/filing_decision.h"
#include "organiser/placement_operations.h"

#include <functional>
#include <string>
#include <system_error>

namespace quorrin {

// EXIF tags read from every file.
constexpr std::int32_t kTagDateTimeOriginal = 36867;
constexpr std::int32_t kTagModel = 272;

// Reads a file's creation and last-write texts; the signature of ReadFileTimeTexts.
using FileTimeReader =
    std::function<bool(const std::string& path, std::string& creationText, std::string& lastWriteText)>;

// What examining one file found.
struct ExaminedFile {
    OpenedSource source;  // the file, open for its placement; not open when it could not be opened
    FileFacts facts;
    // Why the file cannot be filed at all: it could not be opened (no permission, no descriptor left, a link that
    // points nowhere), a read of it failed while it was examined (a bad sector, a card pulled out), or it holds no
    // content of its own (a folder, a pipe, a device, a socket). Such a file is never filed under its file times: it
    // fails, named, with this reason. Empty for a file that can be filed.
    std::error_code unfileable;

    // The open source for PlaceFile; null when the file could not be opened (the placement then goes by its path).
    const OpenedSource* Opened() const { return source.file.IsOpen() ? &source : nullptr; }
};

// Opens the file at path, loads its picture into `image` (which keeps it until its next load; it must not be used
// by another thread meanwhile) and reads the date and model. With videoDates, a file that holds no picture is read as a
// video (ReadOpenVideoRecording, a video of any of kVideoKinds) for the date and model it recorded; without it, nothing
// but pictures is read. The file times only where neither gives a date, through readFileTimes when given (for tests),
// else from the open file's status. A file that holds no picture gives empty texts; one that cannot be opened, or is
// no regular file once links are followed, is not read at all, and one whose reading fails is read no further:
// `unfileable` says why.
void ExamineFile(const std::string& path, GdipImage& image, const FileTimeReader* readFileTimes, ExaminedFile& examined,
                 bool videoDates = false);

}  // namespace quorrin
