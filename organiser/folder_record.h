#pragma once
// What a run knows of the folders it files into: which levels stand, which it made, which are not there, which are no
// folder, and which received a file. Bookkeeping only: nothing here looks at a disk. The placers look, note what they
// found, and ask the record what to do next, so that each level is asked about once in a run: on a network share
// every look and every refused call is a round trip, and most files of a run go into a few folders.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorrin {

// The levels of a folder path, top first, each as the path's text up to that level: "/a/b//c/" gives "/a", "/a/b",
// "/a/b//c". An empty piece between two separators names no level; the root names none.
std::vector<std::string> FolderLevels(std::string_view folder);

class FolderRecord {
public:
    enum class Level {
        Unknown,     // never looked at, or forgotten
        Stands,      // a folder that stood before this run first met it
        Made,        // made by this run
        Absent,      // nothing there (a dry run's look)
        NotAFolder,  // something other than a folder holds the name
    };

    Level Of(const std::string& level) const;
    // Notes what a look or a call found. A level the run made stays Made when it is later seen to stand.
    void Note(const std::string& level, Level state);
    // Forgets what was known of the level (it went away during the run).
    void Forget(const std::string& level);

    // Where making the folder whose levels are given begins: the index of the first level below the deepest one
    // known to stand (Stands or Made); levels.size() when the folder itself is known to stand. With no level known,
    // the folder itself: in most runs its parent stands, and where it does not, the making climbs (ENOENT) one level
    // at a time and comes down again.
    std::size_t FirstToMake(const std::vector<std::string>& levels) const;

    // What a dry run tells of a folder that a real run would make: that it stands (names in it may be held), that it
    // would be made (nothing holds a name in it), that a level above it is no folder (the real run fails), or that
    // the level at `look` must be looked at first. Levels are looked at where they tell most: the folder itself when
    // nothing is known, the level below the deepest one that stands, the level above the highest one that is not
    // there; below a level that is not there, nothing is looked at.
    struct Outlook {
        enum class Kind { Stands, WouldBeMade, Blocked, LookAt } kind = Kind::LookAt;
        std::size_t look = 0;  // for LookAt: the index of the level to look at
    };
    Outlook OutlookOf(const std::vector<std::string>& levels) const;

    // A file was left in the folder whose levels are given: none of them is left empty by the run.
    void NoteReceived(const std::vector<std::string>& levels);
    // The levels this run made that received no file, deepest first, so that each can be removed once its own made
    // levels are gone; the record of what was made is cleared.
    std::vector<std::string> TakeMadeAndLeftEmpty();

private:
    std::unordered_map<std::string, Level> levels_;
    std::vector<std::string> made_;  // in the order made: a parent before its children
    std::unordered_set<std::string> received_;
};

}  // namespace quorrin
