/*
 * Stores many paths compactly as folder and name parts and joins them only on request. Append puts
 * names end to end in blocks and records a folder once for each run of consecutive entries that
 * share it. FolderOf and NameOf find the parts again by index, and Get, At and Sort build on these
 * two. An index must be below the number of entries, as nothing checks it.
 */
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
        // Each side moves on to its second part once the first is used up, so the split does not
        // matter: "a/" + "bc" against "a/b" + "a" is decided at "c" against "a".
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
    blocks_.clear();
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
    // A new block where the name would reach the block's end, so that a start is always inside its block.
    if (blocks_.empty() || (!blocks_.back().empty() && blocks_.back().size() + name.size() >= kBlockSize)) {
        blocks_.emplace_back().reserve(std::max(kBlockSize, name.size()));
    }
    // One number holds both block and offset: offset 5 in the second block is kBlockSize + 5. An
    // overlong name sits alone in its block, so offsets stay below kBlockSize.
    nameStarts_.push_back((blocks_.size() - 1) * kBlockSize + blocks_.back().size());
    blocks_.back().append(name);
}

std::string_view PathList::FolderOf(std::size_t index) const
{
    // Finds the first run that starts after the index; the one before it holds the entry. With
    // runs starting at 0, 3 and 7, index 3 finds 7 and steps back to 3.
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                        [](std::size_t i, const Run& run) { return i < run.firstEntry; });
    const Run& run = *(after - 1);
    return std::string_view(folders_).substr(run.folderStart, run.folderLength);
}

std::string_view PathList::NameOf(std::size_t index) const
{
    const std::size_t start = nameStarts_[index];
    const std::string& block = blocks_[start / kBlockSize];
    std::size_t end = block.size();
    // A name ends where the next one starts, unless that one lies in another block; then it
    // reaches to its block's end.
    if (index + 1 < nameStarts_.size() && nameStarts_[index + 1] / kBlockSize == start / kBlockSize) {
        end = nameStarts_[index + 1] % kBlockSize;
    }
    return std::string_view(block).substr(start % kBlockSize, end - start % kBlockSize);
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
    // Only indices move while sorting, so the views into this list stay valid until the sorted
    // copy replaces it.
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return CompareJoined(FolderOf(a), NameOf(a), FolderOf(b), NameOf(b)) < 0;
    });
    PathList sorted;
    for (const std::size_t index : order) {
        sorted.Append(FolderOf(index), NameOf(index));
    }
    *this = std::move(sorted);
}

}  // namespace quorrin
