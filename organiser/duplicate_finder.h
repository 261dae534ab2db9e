#pragma once
// Finding the files of a run whose content is filed already under any name (--skip-duplicates), cheaply: sizes
// first, then the first bytes of the files that share a size (a camera that writes raw files of one size writes
// thousands of them), then the whole content of the few whose first bytes agree. Of the library nothing is read but
// the first bytes of the files of a source's own size.

#include "organiser/filing_target.h"
#include "organiser/placement_operations.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorrin {

class DuplicateFinder {
public:
    // Notes the size of every file the organiser filed into `saveFolder` (its year folders and their month folders,
    // the files of the filed-name shape), and of every entry of the list (`pathAt`, `count`); of entries that share a
    // size, compares the contents, so that each knows the first entry before it in list order with its content.
    // Runs on the calling thread before the run files anything.
    void Prepare(const std::string& saveFolder, const std::function<void(std::size_t, std::string&)>& pathAt,
                 std::size_t count);

    struct Match {
        bool found = false;
        std::size_t earlier = SIZE_MAX;  // an entry before this one in the list with its content; or
        std::string filed;               // a file filed before the run with its content
    };
    // What the entry at `index`, open as `source` and to be filed at `target`, duplicates: the first earlier entry
    // of the list with its content, else a filed file with it (compared now) that is not at its own target's names
    // (there, the placement finds it already there). Several threads may ask at once.
    Match Find(std::size_t index, const OpenedSource& source, const FilingTarget& target) const;
    // Whether a later entry of the list has the content of the entry at `index` (and is found a duplicate of it).
    bool IsMatched(std::size_t index) const { return index < matched_.size() && matched_[index]; }

private:
    // The filed files of one size; where there are many, their indexes by a print of their first bytes.
    struct Filed {
        std::vector<std::string> paths;
        std::unordered_map<std::uint64_t, std::vector<std::size_t>> byPrint;
    };
    std::unordered_map<std::int64_t, Filed> filedBySize_;
    std::vector<std::size_t> earlierCopy_;  // per entry: the first earlier entry with its content, or SIZE_MAX
    std::vector<bool> matched_;             // per entry: some later entry's earlierCopy_
};

}  // namespace quorrin
