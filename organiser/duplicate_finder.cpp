#include "organiser/duplicate_finder.h"

#include "organiser/filed_name.h"
#include "platform/directory_search.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"

#include <map>
#include <system_error>
#include <thread>

namespace quorrin {
namespace {

// Of the entries of one size and one print of their first bytes, each is compared with this many distinct contents
// before it at most: beyond, it is taken for distinct (filed, as without the option), so that a thousand files that
// differ only late cost no million reads.
constexpr std::size_t kMostContentsCompared = 32;

// Up to this many filed files of one size are compared with a source one by one; more are sorted by the prints of
// their first bytes before the run.
constexpr std::size_t kFewFiled = 8;

bool AllDigits(const std::string& name, std::size_t count)
{
    if (name.size() != count) {
        return false;
    }
    for (const char c : name) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::string Joined(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Calls `found` with every entry of the folder but "." and "..".
template <class Found>
void EachEntry(const std::string& folder, Found found)
{
    DirectorySearch search(Joined(folder, "*.*"));
    for (FoundEntry entry; search.Next(entry);) {
        if (entry.name != "." && entry.name != "..") {
            found(entry);
        }
    }
}

bool SameContent(const std::string& a, const std::string& b, std::int64_t size)
{
    const FileDescriptor first = OpenForReading(a);
    const FileDescriptor second = OpenForReading(b);
    return first.IsOpen() && second.IsOpen() && CompareFileContents(first, second, size) == ContentMatch::Same;
}

// A print of a file's first bytes (FNV-1a of up to 4 KiB): files whose prints differ differ; those whose prints agree
// are compared whole. 0 for a file that cannot be read (taken for distinct by the comparison then).
std::uint64_t HeadPrint(const FileDescriptor& file)
{
    char head[4096];
    const std::int64_t read = file.IsOpen() ? ReadUpToAt(file, 0, head, sizeof head) : -1;
    std::uint64_t print = 14695981039346656037ull;
    for (std::int64_t i = 0; i < read; ++i) {
        print = (print ^ static_cast<unsigned char>(head[i])) * 1099511628211ull;
    }
    return read < 0 ? 0 : print;
}

std::uint64_t HeadPrint(const std::string& path) { return HeadPrint(OpenForReading(path)); }

// Whether `path` is one of the names the placement tries for `target` (stem, stem_2, ...): there, a file with the
// source's content is found by the placement itself (already there).
bool AtItsOwnNames(const std::string& path, const FilingTarget& target)
{
    const std::string start = target.folder + target.stem;
    if (path.compare(0, start.size(), start) != 0) {
        return false;
    }
    std::size_t at = start.size();
    if (at < path.size() && path[at] == '_') {
        const std::size_t digits = at + 1;
        for (++at; at < path.size() && path[at] >= '0' && path[at] <= '9'; ++at) {
        }
        if (at == digits) {
            return false;
        }
    }
    const std::string rest = path.substr(at);
    return target.extension.empty() ? rest.empty() : rest == "." + target.extension;
}

}  // namespace

void DuplicateFinder::Prepare(const std::string& saveFolder,
                              const std::function<void(std::size_t, std::string&)>& pathAt, std::size_t count)
{
    // The library's filed files by size, on a thread of their own while this one reads the sizes of the list.
    filedBySize_.clear();
    const auto walkLibrary = [this, &saveFolder] {
        const auto note = [&](const std::string& path) {
            FileStatus status;
            if (IsFiledOutput(path, saveFolder) && StatusOfEntry(path, status) &&
                status.kind == FileStatus::Kind::Regular) {
                filedBySize_[status.size].paths.push_back(path);
            }
        };
        // The year folders, their files (without month folders) and their month folders' files.
        EachEntry(saveFolder, [&](const FoundEntry& year) {
            if (!year.isDirectory || !AllDigits(year.name, 4)) {
                return;
            }
            const std::string yearFolder = Joined(saveFolder, year.name);
            EachEntry(yearFolder, [&](const FoundEntry& entry) {
                const std::string path = Joined(yearFolder, entry.name);
                if (!entry.isDirectory) {
                    note(path);
                } else if (AllDigits(entry.name, 2)) {
                    EachEntry(path, [&](const FoundEntry& file) {
                        if (!file.isDirectory) {
                            note(Joined(path, file.name));
                        }
                    });
                }
            });
        });
        // Where many filed files share a size (a camera's raw files), a source is compared with those whose first
        // bytes agree with its own only.
        for (auto& [size, filed] : filedBySize_) {
            if (filed.paths.size() > kFewFiled) {
                for (std::size_t k = 0; k < filed.paths.size(); ++k) {
                    filed.byPrint[HeadPrint(filed.paths[k])].push_back(k);
                }
            }
        }
    };
    std::thread library;
    try {
        library = std::thread(walkLibrary);
    } catch (const std::system_error&) {
        walkLibrary();  // no thread to be had: one after the other
    }

    // The entries of the list by size; of those that share one, the first earlier entry with each one's content.
    earlierCopy_.assign(count, SIZE_MAX);
    matched_.assign(count, false);
    std::map<std::int64_t, std::vector<std::size_t>> bySize;
    std::string path;
    for (std::size_t index = 0; index < count; ++index) {
        pathAt(index, path);
        FileStatus status;
        if (StatusOfFile(path, status) && status.kind == FileStatus::Kind::Regular) {
            bySize[status.size].push_back(index);
        }
    }
    std::string other;
    for (const auto& [size, entries] : bySize) {
        if (entries.size() < 2) {
            continue;
        }
        // Of the entries whose first bytes agree, the first entry of each content met so far.
        std::unordered_map<std::uint64_t, std::vector<std::size_t>> distinctByPrint;
        for (const std::size_t index : entries) {
            pathAt(index, path);
            std::vector<std::size_t>& distinct = distinctByPrint[HeadPrint(path)];
            bool matched = false;
            for (std::size_t k = 0; k < distinct.size() && k < kMostContentsCompared && !matched; ++k) {
                pathAt(distinct[k], other);
                if (SameContent(other, path, size)) {
                    earlierCopy_[index] = distinct[k];
                    matched_[distinct[k]] = true;
                    matched = true;
                }
            }
            if (!matched) {
                distinct.push_back(index);
            }
        }
    }
    if (library.joinable()) {
        library.join();
    }
}

DuplicateFinder::Match DuplicateFinder::Find(std::size_t index, const OpenedSource& source,
                                             const FilingTarget& target) const
{
    Match match;
    if (index < earlierCopy_.size() && earlierCopy_[index] != SIZE_MAX) {
        match.found = true;
        match.earlier = earlierCopy_[index];
        return match;
    }
    const auto sized = filedBySize_.find(source.status.size);
    if (sized == filedBySize_.end()) {
        return match;
    }
    const Filed& filed = sized->second;
    std::uint64_t print = 0;
    bool printed = false;
    const auto sourcePrint = [&] {
        if (!printed) {
            print = HeadPrint(source.file);
            printed = true;
        }
        return print;
    };
    // The candidates: those of the source's print where the filed files of its size were printed, else all of them
    // (few), each printed as it comes.
    std::vector<std::size_t> all;
    const std::vector<std::size_t>* candidates = &all;
    if (!filed.byPrint.empty()) {
        const auto same = filed.byPrint.find(sourcePrint());
        if (same == filed.byPrint.end()) {
            return match;
        }
        candidates = &same->second;
    } else {
        for (std::size_t k = 0; k < filed.paths.size(); ++k) {
            all.push_back(k);
        }
    }
    for (const std::size_t k : *candidates) {
        const std::string& path = filed.paths[k];
        if (AtItsOwnNames(path, target)) {
            continue;
        }
        const FileDescriptor other = OpenForReading(path);
        if (!other.IsOpen() || (filed.byPrint.empty() && HeadPrint(other) != sourcePrint())) {
            continue;
        }
        if (CompareFileContents(source.file, other, source.status.size) == ContentMatch::Same) {
            match.found = true;
            match.filed = path;
            return match;
        }
    }
    return match;
}

}  // namespace quorrin
