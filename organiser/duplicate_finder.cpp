#include "organiser/duplicate_finder.h"

#include "organiser/filed_name.h"
#include "platform/directory_search.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"

#include <map>

namespace quorrin {
namespace {

// Of the entries of one size, each is compared with this many distinct contents before it at most: beyond, it is
// taken for distinct (filed, as without the option), so that a thousand files of one size cost no million reads.
constexpr std::size_t kMostContentsCompared = 32;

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
    filedBySize_.clear();
    const auto note = [&](const std::string& path) {
        FileStatus status;
        if (IsFiledOutput(path, saveFolder) && StatusOfEntry(path, status) &&
            status.kind == FileStatus::Kind::Regular) {
            filedBySize_[status.size].push_back(path);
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
        std::vector<std::size_t> distinct;  // the first entry of each content met so far
        for (const std::size_t index : entries) {
            pathAt(index, path);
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
    const auto candidates = filedBySize_.find(source.status.size);
    if (candidates == filedBySize_.end()) {
        return match;
    }
    for (const std::string& filed : candidates->second) {
        if (AtItsOwnNames(filed, target)) {
            continue;
        }
        const FileDescriptor other = OpenForReading(filed);
        if (other.IsOpen() && CompareFileContents(source.file, other, source.status.size) == ContentMatch::Same) {
            match.found = true;
            match.filed = filed;
            return match;
        }
    }
    return match;
}

}  // namespace quorrin
