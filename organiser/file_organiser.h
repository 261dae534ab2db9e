#pragma once
// Filing one file: works out the date-time and camera model it stands for, makes its year (or year/month)
// folder under the save folder and copies or moves it there as "yyyyMMdd_HHmmss_model_checksum.extension".

#include "imaging/gdip_image.h"
#include "organiser/file_placement.h"
#include "window_ops/window_operations.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

namespace quorrin {

// Values of the handling mode.
constexpr std::int32_t kHandlingCopy = 1;
constexpr std::int32_t kHandlingMove = 2;

// EXIF tags read from every file.
constexpr std::int32_t kTagDateTimeOriginal = 36867;
constexpr std::int32_t kTagModel = 272;

// Reads a file's creation and last-write texts; the signature of ReadFileTimeTexts.
using FileTimeReader =
    std::function<bool(const std::string& path, std::string& creationText, std::string& lastWriteText)>;

// Files sourcePath under saveFolder and returns the target path it was meant for (the caller need not use it).
//
// The date-time is the picture's DateTimeOriginal, else the earlier calendar day of the file's creation and
// last-write times (the creation time on the same day). The folder is saveFolder/yyyy/ or, when monthFolders
// is 1, saveFolder/yyyy/MM/. handlingMode kHandlingCopy copies, kHandlingMove moves, any other value only
// makes the folder.
//
// The picture's metadata never steers the file out of its folder: when the year or month piece holds a path
// separator ("/" or "\") or is "." or "..", or the target name holds a separator, nothing is made, copied or
// moved (in copy mode this is logged as a failed copy). The camera model loses "/", "\", "<", ">", ",", "#"
// and control characters (below 0x20, and 0x7F); the EXIF date loses its control characters before anything
// else is done with it.
//
// Two different files never replace each other: when the target exists with other content, the file goes
// under the next free name with "_2", "_3", ... before the extension. A target with the same content (a second
// run over the same list) is not copied again: a copy gives it the source's last-write time and permission bits,
// a move leaves the source where it is (see PlaceFile).
//
// A failed copy adds "\r\n复制失败提示：" + source + " ----> " + target + "\r\n" to the log view, followed by a
// line "原因：" + the reason + "\r\n" (the system's error text, or why nothing was tried), so that the user knows
// what to fix; a failed move is not reported. An empty saveFolder makes nothing (there is no folder to file below).
//
// image is loaded with the file and stays loaded afterwards; it must not be used by another thread meanwhile.
std::string OrganiseFile(const std::string& sourcePath, const std::string& saveFolder, std::int32_t handlingMode,
                         std::int32_t monthFolders, GdipImage& image, WindowOperations& window);

// The same, with the file times read through readFileTimes instead of ReadFileTimeTexts (for tests).
std::string OrganiseFile(const std::string& sourcePath, const std::string& saveFolder, std::int32_t handlingMode,
                         std::int32_t monthFolders, GdipImage& image, WindowOperations& window,
                         const FileTimeReader& readFileTimes);

struct FilingOptions {
    // Reads the file times in place of ReadFileTimeTexts when given (for tests).
    const FileTimeReader* readFileTimes = nullptr;
    // Given for a dry run: nothing is made, copied, moved or logged, and `result` tells what a real run would do
    // (the targets that earlier files of the dry run were given count as taken by them).
    PlacementPlan* plan = nullptr;
    // The target folders that this run has already found or made (in a dry run: found to be possible to make),
    // kept from file to file so that each is looked at once a run; a folder removed during the run is made again.
    std::unordered_set<std::string>* knownFolders = nullptr;
};

// The same, handing out what happened to the file in `result` as well: with handlingMode neither copy nor move
// FolderOnly, a refusal (logged as a failed copy in copy mode) Refused, otherwise what PlaceFile gave.
std::string OrganiseFile(const std::string& sourcePath, const std::string& saveFolder, std::int32_t handlingMode,
                         std::int32_t monthFolders, GdipImage& image, WindowOperations& window, PlacementResult& result,
                         const FilingOptions& options = {});

}  // namespace quorrin
