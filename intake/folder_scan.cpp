#include "intake/folder_scan.h"

#include "platform/directory_search.h"
#include "platform/file_system.h"
#include "platform/message_pump.h"
#include "platform/path_list.h"
#include "text/text_accumulator.h"
#include "text/visible_text.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

namespace quorrin {

namespace {

std::chrono::milliseconds pumpInterval{10};

// Keeps the window responsive during a long search: pumps its events whenever a while has passed since the last
// time. Asking the clock is cheap; pumping after every single file would not be on hundreds of thousands.
class ResponsivePump {
public:
    void Tick()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now >= next_) {
            PumpMessages();
            next_ = std::chrono::steady_clock::now() + pumpInterval;
        }
    }

private:
    std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now() + pumpInterval;
};

// List: a std::vector<std::string> (the window's list) or a PathList (the batch tool's, for long lists).
template <class List>
struct Search {
    const std::string& pattern;
    List& list;
    bool fullPath;
    bool recurse;
    // Visit each folder's files and subfolders in the order of their full paths, so that the list comes out
    // sorted without a sort of the whole list (which would hold the window up on a large tree).
    bool inPathOrder;
    ResponsivePump pump;
    // Every real folder searched so far: links to folders are followed, yet no folder is searched twice, so a
    // link back to an ancestor (or in a circle) ends and no file is listed twice.
    std::set<FolderIdentity> visited;
    std::vector<UnreadableFolder>& unreadable;
};

// A file's name, or a subfolder's name with "/" after it. Every path beneath a subfolder begins with its folder
// text followed by this key, and neither key of two entries can be a beginning of the other past its last
// byte, so ordering a folder's keys by bytes orders all the paths beneath it the same way.
struct Entry {
    std::string key;
    bool isFolder;
};

bool IsDotOrDotDot(const std::string& name) { return name == "." || name == ".."; }

// Notes the folder once when its search could not start or ended early on an error.
template <class List>
void NoteIfUnreadable(Search<List>& search, const std::string& folder, const DirectorySearch& listing)
{
    if (!listing.FolderUnreadable()) {
        return;
    }
    // Without the separator the search added, except for the root.
    const std::string path = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
    if (search.unreadable.empty() || search.unreadable.back().path != path) {
        search.unreadable.push_back({path, listing.Error()});
    }
}

// Whether the search of `folder` has started and the folder was not searched before; notes a folder that exists
// but cannot be read.
template <class List>
bool Enter(Search<List>& search, const std::string& folder, const DirectorySearch& listing)
{
    FolderIdentity identity;
    if (!listing.Identity(identity)) {
        NoteIfUnreadable(search, folder, listing);
        return false;
    }
    return search.visited.insert(identity).second;
}

// One folder (its text ends in "/"). In path order, or else its files first, in the order the file system gives
// them, then each subfolder in that order. Links to folders count as folders.
template <class List>
void SearchFolder(Search<List>& search, const std::string& folder)
{
    std::vector<Entry> entries;
    auto foundFile = [&](std::string& name) {
        if (search.inPathOrder) {
            entries.push_back({std::move(name), false});
        } else {
            AppendPath(search.list, search.fullPath ? std::string_view(folder) : std::string_view(), name);
        }
    };
    auto foundFolder = [&](std::string& name) {
        if (search.recurse && !IsDotOrDotDot(name)) {
            entries.push_back({std::move(name) + "/", true});
        }
    };
    FoundEntry entry;
    if (search.pattern == "*.*") {
        // The same listing serves both the files and the subfolders: read the folder once.
        DirectorySearch all(folder + "*.*");
        if (!Enter(search, folder, all)) {
            return;
        }
        while (all.Next(entry)) {
            if (entry.isDirectory || entry.isSymlinkToDirectory) {
                foundFolder(entry.name);
            } else {
                foundFile(entry.name);
            }
            search.pump.Tick();
        }
        NoteIfUnreadable(search, folder, all);
    } else {
        {
            DirectorySearch files(folder + search.pattern);
            if (!Enter(search, folder, files)) {
                return;
            }
            while (files.Next(entry)) {
                if (!entry.isDirectory && !entry.isSymlinkToDirectory) {
                    foundFile(entry.name);
                }
                search.pump.Tick();
            }
            NoteIfUnreadable(search, folder, files);
        }
        if (search.recurse) {
            DirectorySearch all(folder + "*.*");
            while (all.Next(entry)) {
                if (entry.isDirectory || entry.isSymlinkToDirectory) {
                    foundFolder(entry.name);
                }
                search.pump.Tick();
            }
            NoteIfUnreadable(search, folder, all);
        }
    }
    if (search.inPathOrder) {
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    }
    // The folder's search is closed before going deeper, so a deep tree never holds a descriptor per level.
    for (Entry& found : entries) {
        if (found.isFolder) {
            SearchFolder(search, folder + found.key);
        } else {
            AppendPath(search.list, folder, found.key);
        }
        search.pump.Tick();
    }
}

struct FileTypeOption {
    Control control;
    const char* pattern;
};

constexpr FileTypeOption kFileTypeOptions[] = {
    {Control::单选框_处理所有文件, "*.*"},
    {Control::单选框_只处理视频, "*.mp4"},
    {Control::单选框_只处理图片, "*.jpg"},
};

// The order a sort of the whole list after every folder would give: the new paths from `before` on came in order
// when inPathOrder, and what the list held before is sorted and merged with them.
void SortAfterSearch(std::vector<std::string>& list, std::size_t before, bool inPathOrder)
{
    if (!inPathOrder) {
        SortTexts(list);
    } else if (before > 0) {
        const auto firstNew = list.begin() + static_cast<std::ptrdiff_t>(before);
        std::sort(list.begin(), firstNew);
        std::inplace_merge(list.begin(), firstNew, list.end());
    }
}

void SortAfterSearch(PathList& list, std::size_t before, bool inPathOrder)
{
    if (!inPathOrder || before > 0) {
        list.Sort();
    }
}

template <class List>
std::size_t FindFilesIn(const std::string& folder, const std::string& pattern, List& list, bool fullPath, bool sort,
                        bool recurse, std::vector<UnreadableFolder>* unreadable)
{
    if (!recurse) {
        list.clear();
    }
    const std::size_t before = list.size();
    const bool inPathOrder = sort && fullPath;
    // An empty folder text would turn into "/" and search the whole file system.
    if (!folder.empty()) {
        std::vector<UnreadableFolder> notRead;
        Search<List> search{pattern,     list, fullPath, recurse,
                            inPathOrder, {},   {},       unreadable != nullptr ? *unreadable : notRead};
        SearchFolder(search, folder.back() == '/' ? folder : folder + "/");
    }
    if (sort) {
        SortAfterSearch(list, before, inPathOrder);
    }
    return list.size();
}

}  // namespace

std::size_t FindFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& list,
                      bool fullPath, bool sort, bool recurse, std::vector<UnreadableFolder>* unreadable)
{
    return FindFilesIn(folder, pattern, list, fullPath, sort, recurse, unreadable);
}

void SortTexts(std::vector<std::string>& list)
{
    // std::string compares its bytes as unsigned char.
    std::sort(list.begin(), list.end());
}

void SetPumpInterval(std::chrono::milliseconds interval) { pumpInterval = interval; }

namespace {

// Searches `folder` once for each pattern into `list` (sorted, as FindFiles), adding the folders that could not be
// read to `unreadable`, each once.
template <class List>
void CollectFolder(const std::string& folder, const std::vector<const char*>& patterns, List& list,
                   std::vector<UnreadableFolder>& unreadable)
{
    for (const char* pattern : patterns) {
        std::vector<UnreadableFolder> found;
        FindFilesIn(folder, pattern, list, kFullPath, kSorted, kWithSubfolders, &found);
        // Each folder once, also when several options searched it.
        for (UnreadableFolder& folderNotRead : found) {
            if (std::none_of(unreadable.begin(), unreadable.end(),
                             [&](const UnreadableFolder& known) { return known.path == folderNotRead.path; })) {
                unreadable.push_back(std::move(folderNotRead));
            }
        }
    }
}

// Whether a file's name matches an option's pattern as the directory search matches it: "*.*" every name, "*.mp4"
// every name ending in ".mp4" in any ASCII case.
bool NameMatches(std::string_view name, std::string_view pattern)
{
    if (pattern == "*.*") {
        return true;
    }
    const std::string_view ending = pattern.substr(1);
    if (name.size() < ending.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - ending.size());
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(tail.begin(), tail.end(), ending.begin(), ending.end(),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

// A dropped item that is there but is no folder (a file, a link to one, a link that leads nowhere): listed as itself,
// once for each pattern its name matches.
bool CollectDroppedFile(const std::string& item, const std::vector<const char*>& patterns,
                        std::vector<std::string>& list)
{
    FileStatus status;
    if (item.empty() || PathIsDirectory(item) || !StatusOfEntry(item, status)) {
        return false;
    }
    const std::string_view name = std::string_view(item).substr(item.rfind('/') + 1);
    for (const char* pattern : patterns) {
        if (NameMatches(name, pattern)) {
            list.push_back(item);
        }
    }
    return true;
}

// Adds the sorted `more` to the sorted `list`, but for the paths the list holds already.
void MergeNew(std::vector<std::string>& list, std::vector<std::string>& more)
{
    const std::size_t before = list.size();
    for (std::string& path : more) {
        if (!std::binary_search(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(before), path)) {
            list.push_back(std::move(path));
        }
    }
    std::inplace_merge(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(before), list.end());
}

// The list in the log view, one path a line, each whole whatever bytes it holds, and the count.
void ShowList(const std::vector<std::string>& fileList, WindowOperations& window)
{
    std::unique_ptr<TextAccumulator> text = TextAccumulator::Create();
    // Hundreds of thousands of lines take a while to join too. The list is read by position each time, since an
    // event handled in between must not leave this loop reading past its end.
    ResponsivePump pump;
    for (std::size_t i = 0; i < fileList.size(); ++i) {
        // A control byte would break the line, or end the accumulator's text (0x1A) and hide every later path. Nearly
        // every name has none and goes in as it is.
        const std::string& path = fileList[i];
        if (HasControlBytes(path)) {
            text->Append(VisibleText(path));
        } else {
            text->Append(path);
        }
        if (i + 1 < fileList.size()) {
            text->Append("\r\n");
        }
        pump.Tick();
    }
    window.SetLogText(text->GetText());
    TextAccumulator::Destroy(std::move(text));
}

template <class List>
FolderScanResult ScanFolderAlone(const char* path, List& fileList, const std::vector<const char*>& patterns)
{
    FolderScanResult result;
    fileList.clear();
    CollectFolder(path != nullptr ? path : "", patterns, fileList, result.unreadableFolders);
    result.fileCount = fileList.size();
    return result;
}

}  // namespace

std::vector<const char*> CheckedFileTypePatterns(WindowOperations& window)
{
    std::vector<const char*> patterns;
    for (const FileTypeOption& option : kFileTypeOptions) {
        if (window.IsChecked(option.control)) {
            patterns.push_back(option.pattern);
        }
    }
    return patterns;
}

FolderScanResult ScanDroppedItems(const std::vector<std::string>& items, std::vector<std::string>& fileList,
                                  WindowOperations& window)
{
    FolderScanResult result;
    fileList.clear();
    const std::vector<const char*> patterns = CheckedFileTypePatterns(window);
    for (const std::string& item : items) {
        std::vector<std::string> found;
        if (!CollectDroppedFile(item, patterns, found)) {
            CollectFolder(item, patterns, found, result.unreadableFolders);
        }
        if (fileList.empty()) {
            fileList = std::move(found);
        } else {
            MergeNew(fileList, found);
        }
    }
    ShowList(fileList, window);
    window.SetStatusText(kStatusPartFileCount, std::to_string(fileList.size()));
    result.fileCount = fileList.size();
    return result;
}

FolderScanResult ScanDroppedFolder(const char* path, std::vector<std::string>& fileList, WindowOperations& window)
{
    return ScanDroppedItems({path != nullptr ? path : ""}, fileList, window);
}

FolderScanResult ScanFolderListOnly(const char* path, std::vector<std::string>& fileList, WindowOperations& window)
{
    const FolderScanResult result = ScanFolderAlone(path, fileList, CheckedFileTypePatterns(window));
    window.SetStatusText(kStatusPartFileCount, std::to_string(result.fileCount));
    return result;
}

FolderScanResult ScanFolderListOnly(const char* path, PathList& fileList, const std::vector<const char*>& patterns)
{
    return ScanFolderAlone(path, fileList, patterns);
}

}  // namespace quorrin
