#include "organiser/folder_record.h"

namespace quorrin {

std::vector<std::string> FolderLevels(std::string_view folder)
{
    std::vector<std::string> levels;
    for (std::size_t end = 1; end <= folder.size(); ++end) {
        const bool closes = end == folder.size() || folder[end] == '/';
        if (closes && folder[end - 1] != '/') {
            levels.emplace_back(folder.substr(0, end));
        }
    }
    return levels;
}

FolderRecord::Level FolderRecord::Of(const std::string& level) const
{
    const auto found = levels_.find(level);
    return found == levels_.end() ? Level::Unknown : found->second;
}

void FolderRecord::Note(const std::string& level, Level state)
{
    Level& known = levels_[level];
    if (state == Level::Made && known != Level::Made) {
        made_.push_back(level);
    }
    if (!(state == Level::Stands && known == Level::Made)) {
        known = state;
    }
}

void FolderRecord::Forget(const std::string& level) { levels_.erase(level); }

std::size_t FolderRecord::FirstToMake(const std::vector<std::string>& levels) const
{
    for (std::size_t index = levels.size(); index > 0; --index) {
        const Level state = Of(levels[index - 1]);
        if (state == Level::Stands || state == Level::Made) {
            return index;
        }
    }
    return levels.empty() ? 0 : levels.size() - 1;
}

FolderRecord::Outlook FolderRecord::OutlookOf(const std::vector<std::string>& levels) const
{
    using Kind = Outlook::Kind;
    // The deepest level known, from the folder up; with none known, the folder itself is looked at first.
    std::size_t known = levels.size();
    while (known > 0 && Of(levels[known - 1]) == Level::Unknown) {
        --known;
    }
    if (known == 0) {
        return {levels.empty() ? Kind::WouldBeMade : Kind::LookAt, levels.empty() ? 0 : levels.size() - 1};
    }
    switch (Of(levels[known - 1])) {
        case Level::NotAFolder:
            return {Kind::Blocked, 0};
        case Level::Stands:
        case Level::Made:
            // Below a level that stands, the next one down tells: it stands too, or it and all below it are not there.
            return known == levels.size() ? Outlook{Kind::Stands, 0} : Outlook{Kind::LookAt, known};
        case Level::Absent:
        case Level::Unknown:
            break;
    }
    // Not there, nor anything below it: the level above the highest absent one tells whether a real run can make them.
    for (std::size_t index = known - 1; index > 0; --index) {
        switch (Of(levels[index - 1])) {
            case Level::Absent:
                continue;
            case Level::Unknown:
                return {Kind::LookAt, index - 1};
            case Level::NotAFolder:
                return {Kind::Blocked, 0};
            case Level::Stands:
            case Level::Made:
                return {Kind::WouldBeMade, 0};
        }
    }
    // Nothing there up to the top: a real run makes every level, or fails with the system's own reason.
    return {Kind::WouldBeMade, 0};
}

void FolderRecord::NoteReceived(const std::vector<std::string>& levels)
{
    received_.insert(levels.begin(), levels.end());
}

std::vector<std::string> FolderRecord::TakeMadeAndLeftEmpty()
{
    std::vector<std::string> empty;
    std::unordered_set<std::string> listed;
    for (auto level = made_.rbegin(); level != made_.rend(); ++level) {
        if (!received_.contains(*level) && listed.insert(*level).second) {
            empty.push_back(*level);
        }
    }
    made_.clear();
    return empty;
}

}  // namespace quorrin
