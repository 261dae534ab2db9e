#pragma once
// Collects every file beneath a dropped folder into the file list, sorted, and shows the list and its count.

#include "platform/path_list.h"
#include "window_ops/window_operations.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace quorrin {

// A folder that exists but could not be searched (no access, too long a path, a read error), with the system's
// error number. Its files, and those of its subfolders, are missing from the list.
struct UnreadableFolder {
    std::string path;  // the folder text, without a separator at its end (except for the root)
    int error = 0;
    bool operator==(const UnreadableFolder&) const = default;
};

struct FolderScanResult {
    std::size_t fileCount = 0;
    // In the order the scan met them, each once.
    std::vector<UnreadableFolder> unreadableFolders;
};

// The window's drop of one or more items: empties fileList and refills it with what the items hold, in ascending
// byte order: the full path of every file beneath each dropped folder (of the types whose options are checked, as
// FindFiles finds them), and each dropped item that is no folder (a file, a link to one) as itself, when its name
// matches a checked option's pattern. A path that an earlier item gave already is not added again. Shows the list
// in the log view, one path a line, every path whole (its control bytes written out, VisibleText), and the count
// in status part 1. A missing or empty path adds nothing. Runs on the UI thread and keeps the window responsive
// through the message pump the window installs (platform/message_pump.h). Returns the count and the folders that
// could not be read, each once; a missing path, or one that names a file, is no such folder.
FolderScanResult ScanDroppedItems(const std::vector<std::string>& items, std::vector<std::string>& fileList,
                                  WindowOperations& window);
// ScanDroppedItems of the one path; a null path counts as empty.
FolderScanResult ScanDroppedFolder(const char* path, std::vector<std::string>& fileList, WindowOperations& window);
// Every file beneath the folder `path` into fileList, as ScanDroppedFolder, without the list in the log view (the
// log view is left alone), for callers that report the files themselves: joining hundreds of thousands of paths
// into one text would double the memory the list takes. A path that names a file gives nothing.
FolderScanResult ScanFolderListOnly(const char* path, std::vector<std::string>& fileList, WindowOperations& window);
// The same into a compact list (see PathList), for the batch tool's long lists: the files whose names match one of
// `patterns` (CheckedFileTypePatterns), every file by default; nothing is shown.
FolderScanResult ScanFolderListOnly(const char* path, PathList& fileList,
                                    const std::vector<const char*>& patterns = {"*.*"});

// The search patterns of the file-type options checked now, in the order the scan tests them ("*.*", "*.mp4",
// "*.jpg").
std::vector<const char*> CheckedFileTypePatterns(WindowOperations& window);

// Adds to `list` every file (anything that is not a directory or a link to one) in `folder` whose name matches
// `pattern` ("*.*", "*.mp4": ASCII case does not matter), as the folder text with a "/" after it followed by the
// name (fullPath) or as the name alone. recurse: also every file in every subfolder, at any depth, and the list
// is not emptied first (without recurse it is). Links to folders are followed like folders, but each real folder
// (device and inode) is searched once, by the first path that reaches it in the search's order; so a link back
// to an ancestor ends and no file is listed twice. sort: the whole list, with what it held before, is in
// ascending byte order afterwards. An empty folder text, or a folder that cannot be searched, finds nothing; the
// folders that exist but cannot be read are added to `unreadable` when it is given. Returns the number of
// entries in the list. Runs the installed message pump (platform/message_pump.h) often enough that the window
// never stalls for long.
std::size_t FindFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& list,
                      bool fullPath, bool sort, bool recurse, std::vector<UnreadableFolder>* unreadable = nullptr);

// The values of FindFiles' three options, named for its callers: FindFiles(folder, "*.*", list, kFullPath, kSorted,
// kWithSubfolders).
inline constexpr bool kFullPath = true;
inline constexpr bool kNameOnly = false;
inline constexpr bool kSorted = true;
inline constexpr bool kUnsorted = false;
inline constexpr bool kWithSubfolders = true;
inline constexpr bool kThisFolderOnly = false;

// Sorts in place, ascending by byte values read as unsigned numbers (a text that begins another comes first);
// equal texts end up side by side.
void SortTexts(std::vector<std::string>& list);

// The longest a search goes on without pumping the window's events (10 ms unless set). For tests.
void SetPumpInterval(std::chrono::milliseconds interval);

}  // namespace quorrin
