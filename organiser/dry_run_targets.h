#pragma once
// What a dry run has handed out: the targets, each with the source it would hold.

#include "platform/path_list.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorrin {

// The targets that a dry run has handed out so far, each with the source it would hold: a dry run resolves a
// clash between two files of the same run as the real run would, without making anything. A dry run of a large
// library hands out a target for every file, so the texts are kept compactly: the sources (which come in the
// list's order) and the target names as path lists, each target folder (a year or month folder) once. Several threads
// may use one record at once.
class DryRunTargets {
public:
    // Sets `holder` to the source that this run has already given the target to; false (holder untouched) when
    // none.
    bool HolderOf(const std::string& target, std::string& holder) const;
    // Gives a target that has not been given before to source.
    void Give(const std::string& target, const std::string& source);

private:
    // The slot of `slots` that holds the entry of the target folder + name, or the empty slot where it would go.
    std::size_t SlotIn(const std::vector<std::size_t>& slots, std::string_view folder, std::string_view name) const;
    void Grow();

    std::unordered_map<std::string, std::uint32_t> folderNumbers_;
    std::vector<const std::string*> folders_;   // the keys of folderNumbers_, by number
    std::vector<std::uint32_t> targetFolders_;  // by entry
    PathList targetNames_;
    PathList sources_;
    std::vector<std::size_t> slots_;  // open addressing: 0 empty, else the entry's number + 1
    mutable std::mutex mutex_;        // guards everything above and below
    mutable std::string scratch_;
};

}  // namespace quorrin
