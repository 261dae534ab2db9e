#pragma once
// A list of paths in little memory, for lists of hundreds of thousands of files: the paths of a folder's files
// share one copy of the folder text, and the names lie back to back in large blocks. A list of strings costs a
// string object and a heap block per path, more than twice the path's own bytes; this costs the name's bytes and
// one offset, and growing it copies nothing.
//
// The free functions at the end read and fill a std::vector<std::string> and a PathList alike, so that one
// body of code serves both.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorrin {

class PathList {
public:
    std::size_t size() const { return nameStarts_.size(); }
    bool empty() const { return nameStarts_.empty(); }
    void clear();

    // Adds the path folder + name at the end. `folder` is kept once for a run of paths added with it (it may be
    // empty, and it need not end in a separator: the path is the two texts joined as they are).
    void Append(std::string_view folder, std::string_view name);
    // Sets `path` to the entry at `index` (less than size()), reusing the text's memory.
    void Get(std::size_t index, std::string& path) const;
    std::string At(std::size_t index) const;

    // Ascending by byte values read as unsigned numbers (a text that begins another comes first); equal texts
    // end up side by side. Takes a second list's worth of memory while it works.
    void Sort();

private:
    struct Run {
        std::size_t firstEntry;  // the entries from here to the next run's first are in this run's folder
        std::size_t folderStart;
        std::size_t folderLength;
    };
    std::string_view FolderOf(std::size_t index) const;
    std::string_view NameOf(std::size_t index) const;

    // The names back to back in blocks (a longer name has a block of its own), so that the list grows without
    // copying what it holds. A name lies within one block; its start is the block's number times kBlockSize plus
    // its place in the block, and it ends where the next name of the block begins, or with the block.
    static constexpr std::size_t kBlockSize = 256 * 1024;

    std::string folders_;
    std::vector<std::string> blocks_;
    std::deque<std::size_t> nameStarts_;
    std::vector<Run> runs_;
};

inline void AppendPath(std::vector<std::string>& list, std::string_view folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + name.size());
    path.append(folder).append(name);
    list.push_back(std::move(path));
}

inline void AppendPath(PathList& list, std::string_view folder, std::string_view name) { list.Append(folder, name); }

// The entry at `index`: the vector's own text, or the list's entry put into `scratch`.
inline const std::string& PathAt(const std::vector<std::string>& list, std::size_t index, std::string&)
{
    return list[index];
}

inline const std::string& PathAt(const PathList& list, std::size_t index, std::string& scratch)
{
    list.Get(index, scratch);
    return scratch;
}

}  // namespace quorrin
