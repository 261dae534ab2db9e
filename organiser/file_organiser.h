#pragma once
// Filing one file: works out the date-time and camera model it stands for, makes its year (or year/month)
// folder under the save folder and copies or moves it there as "yyyyMMdd_HHmmss_model_checksum.extension".
// A short composition of three steps that batch runs also take one by one: examining the file (ExamineFile), choosing
// its target (ChooseTarget, which touches no disk) and placing it (a Placer).

#include "imaging/gdip_image.h"
#include "organiser/file_examination.h"
#include "organiser/placement_operations.h"
#include "organiser/placers.h"
#include "window_ops/window_operations.h"

#include <cstdint>
#include <string>

namespace quorrin {

// Files sourcePath under saveFolder and returns the target path it was meant for (the caller need not use it).
//
// The date-time is the picture's DateTimeOriginal, else the earlier calendar day of the file's creation and
// last-write times (the creation time on the same day). The folder is saveFolder/yyyy/ or, when monthFolders
// is 1, saveFolder/yyyy/MM/. handlingMode kHandlingCopy copies, kHandlingMove moves, any other value only
// makes the folder. The naming rules are ChooseTarget's.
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
// A failed copy adds its CopyFailureLines to the log view, so that the user knows what to fix; a failed move is not
// reported. An empty saveFolder makes nothing (there is no folder to file below).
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
    // Places the file; a DiskPlacer of this call's own when not given. A dry run gives a DryRunPlacer: nothing is
    // made, copied, moved or logged, and `result` tells what a real run would do.
    Placer* placer = nullptr;
};

// The same, handing out what happened to the file in `result` as well: with handlingMode neither copy nor move
// FolderOnly, a refusal (logged as a failed copy in copy mode) Refused, otherwise what the placer gave.
std::string OrganiseFile(const std::string& sourcePath, const std::string& saveFolder, std::int32_t handlingMode,
                         std::int32_t monthFolders, GdipImage& image, WindowOperations& window, PlacementResult& result,
                         const FilingOptions& options = {});

// The log view's lines for a file that could not be filed in copy mode (Failed or Refused), empty for any other
// outcome: "\r\n复制失败提示：" + source + " ----> " + target + "\r\n", then "原因：" + the reason + "\r\n" (the
// system's error text, or why nothing was tried).
std::string CopyFailureLines(const std::string& source, const PlacementResult& result, const std::string& saveFolder);

}  // namespace quorrin
