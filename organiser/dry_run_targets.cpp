#include "organiser/dry_run_targets.h"

#include <functional>
#include <utility>

namespace quorrin {
namespace {

// The folder part (up to and with the last separator) and the name of a path.
std::pair<std::string_view, std::string_view> SplitPath(std::string_view path)
{
    const std::size_t nameStart = path.rfind('/') + 1;  // 0 without a separator
    return {path.substr(0, nameStart), path.substr(nameStart)};
}

}  // namespace

std::size_t DryRunTargets::SlotIn(const std::vector<std::size_t>& slots, std::string_view folder,
                                  std::string_view name) const
{
    scratch_.assign(folder);
    scratch_.append(name);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t slot = std::hash<std::string_view>{}(scratch_)&mask;; slot = (slot + 1) & mask) {
        if (slots[slot] == 0) {
            return slot;
        }
        const std::size_t entry = slots[slot] - 1;
        if (*folders_[targetFolders_[entry]] == folder) {
            targetNames_.Get(entry, scratch_);
            if (scratch_ == name) {
                return slot;
            }
        }
    }
}

bool DryRunTargets::HolderOf(const std::string& target, std::string& holder) const
{
    const std::lock_guard lock(mutex_);
    if (slots_.empty()) {
        return false;
    }
    const auto [folder, name] = SplitPath(target);
    const std::size_t slot = SlotIn(slots_, folder, name);
    if (slots_[slot] == 0) {
        return false;
    }
    sources_.Get(slots_[slot] - 1, holder);
    return true;
}

void DryRunTargets::Give(const std::string& target, const std::string& source)
{
    const std::lock_guard lock(mutex_);
    // At most half full, so that a search meets an empty slot soon.
    if ((targetFolders_.size() + 1) * 2 > slots_.size()) {
        Grow();
    }
    const auto [folder, name] = SplitPath(target);
    scratch_.assign(folder);
    auto known = folderNumbers_.find(scratch_);
    if (known == folderNumbers_.end()) {
        known = folderNumbers_.emplace(scratch_, static_cast<std::uint32_t>(folders_.size())).first;
        folders_.push_back(&known->first);
    }
    const std::uint32_t folderNumber = known->second;
    // A target given again goes to the new source: the entry is added, and the slot names it instead.
    slots_[SlotIn(slots_, folder, name)] = targetFolders_.size() + 1;
    targetFolders_.push_back(folderNumber);
    targetNames_.Append({}, name);
    const auto [sourceFolder, sourceName] = SplitPath(source);
    sources_.Append(sourceFolder, sourceName);
}

void DryRunTargets::Grow()
{
    std::vector<std::size_t> slots(slots_.empty() ? 64 : slots_.size() * 2);
    std::string name;
    // In the order they were given, so that of a target given twice the later entry stays.
    for (std::size_t entry = 0; entry < targetFolders_.size(); ++entry) {
        targetNames_.Get(entry, name);
        slots[SlotIn(slots, *folders_[targetFolders_[entry]], name)] = entry + 1;
    }
    slots_ = std::move(slots);
}

}  // namespace quorrin
