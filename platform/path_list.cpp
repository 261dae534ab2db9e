#include "platform/path_list.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace quorrin {
namespace {

// Compares a + b with c + d, by bytes as unsigned numbers, without joining them.
int CompareJoined(std::string_view a, std::string_view b, std::string_view c, std::string_view d)
{
    for (;;) {
        if (a.empty()) {
            a = b;
            b = {};
        }
        if (c.empty()) {
            c = d;
            d = {};
        }
        if (a.empty() || c.empty()) {
            return a.empty() ? (c.empty() ? 0 : -1) : 1;
        }
        const std::size_t length = std::min(a.size(), c.size());
        // memcmp compares as unsigned char.
        if (const int order = std::memcmp(a.data(), c.data(), length); order != 0) {
            return order;
        }
        a.remove_prefix(length);
        c.remove_prefix(length);
    }
}

}  // namespace

void PathList::clear()
{
    folders_.clear();
    names_.clear();
    nameStarts_.clear();
    runs_.clear();
}

void PathList::Append(std::string_view folder, std::string_view name)
{
    // The last entry is always in the last run.
    if (runs_.empty() ||
        std::string_view(folders_).substr(runs_.back().folderStart, runs_.back().folderLength) != folder) {
        runs_.push_back({nameStarts_.size(), folders_.size(), folder.size()});
        folders_.append(folder);
    }
    nameStarts_.push_back(names_.size());
    names_.append(name);
}

std::string_view PathList::FolderOf(std::size_t index) const
{
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                        [](std::size_t i, const Run& run) { return i < run.firstEntry; });
    const Run& run = *(after - 1);
    return std::string_view(folders_).substr(run.folderStart, run.folderLength);
}

std::string_view PathList::NameOf(std::size_t index) const
{
    const std::size_t end = index + 1 < nameStarts_.size() ? nameStarts_[index + 1] : names_.size();
    return std::string_view(names_).substr(nameStarts_[index], end - nameStarts_[index]);
}

void PathList::Get(std::size_t index, std::string& path) const
{
    const std::string_view folder = FolderOf(index);
    const std::string_view name = NameOf(index);
    path.assign(folder);
    path.append(name);
}

std::string PathList::At(std::size_t index) const
{
    std::string path;
    Get(index, path);
    return path;
}

void PathList::Sort()
{
    std::vector<std::size_t> order(size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return CompareJoined(FolderOf(a), NameOf(a), FolderOf(b), NameOf(b)) < 0;
    });
    PathList sorted;
    sorted.names_.reserve(names_.size());
    sorted.nameStarts_.reserve(nameStarts_.size());
    for (const std::size_t index : order) {
        sorted.Append(FolderOf(index), NameOf(index));
    }
    *this = std::move(sorted);
}

}  // namespace quorrin
