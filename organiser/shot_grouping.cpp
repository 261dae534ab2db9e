/*
 * Groups paths that share a folder and a base name, then decides from the members' dates whether a
 * group belongs together. FindShotCandidates turns each path into a key with ShotKeyOf, sorts the
 * hashes of the keys and fetches again only the paths whose hashes meet, so pathAt must give the
 * same answers throughout one call. ChooseShot works separately on the dates of one group's
 * members. An empty result of ShotBaseOf keeps a name out of every group.
 */
#include "organiser/shot_grouping.h"

#include "organiser/exif_date_rule.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace quorrin {
namespace {

constexpr char kSeparator = '/';
constexpr std::size_t kLongestExtension = 5;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return LowerAscii(c); });
    return lower;
}

bool IsAsciiLetter(char c) { return LowerAscii(c) >= 'a' && LowerAscii(c) <= 'z'; }

// "jpg", "CR2", "m2ts": 1 to kLongestExtension ASCII letters and digits, a letter among them.
bool IsExtension(std::string_view piece)
{
    return !piece.empty() && piece.size() <= kLongestExtension &&
           std::all_of(piece.begin(), piece.end(), [](char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9'); }) &&
           std::any_of(piece.begin(), piece.end(), IsAsciiLetter);
}

// Tests the pieces between the dots one by one: "CR2.xmp" passes as "CR2" and "xmp". An empty
// piece is no extension, so "jpg." and "jpg..xmp" fail.
bool IsExtensionChain(std::string_view text)
{
    for (;;) {
        const auto dot = text.find('.');
        if (!IsExtension(text.substr(0, dot))) {
            return false;
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        text.remove_prefix(dot + 1);
    }
}

std::string_view NameOf(std::string_view path)
{
    const auto lastBreak = path.rfind(kSeparator);
    return lastBreak == std::string_view::npos ? path : path.substr(lastBreak + 1);
}

// The folder and the base in ASCII lower case: entries with one key may form a shot. "" for an entry that joins none.
std::string ShotKeyOf(std::string_view path)
{
    const std::string_view name = NameOf(path);
    const std::string_view base = ShotBaseOf(name);
    if (base.empty()) {
        return {};
    }
    // The folder part keeps its case and its last "/", and only the base is lowered:
    // "DCIM/IMG_1.JPG" gives "DCIM/img_1". Folders that differ in case therefore stay apart.
    std::string key(path.substr(0, path.size() - name.size()));
    key += LowerAscii(base);
    return key;
}

// Whether two of the entries would be filed under one name but for ASCII case.
bool ExtensionsMeet(const std::vector<std::string>& paths)
{
    std::vector<std::string> extensions;
    extensions.reserve(paths.size());
    for (const auto& path : paths) {
        extensions.push_back(LowerAscii(ShotExtensionOf(NameOf(path))));
    }
    // Sorting puts equal extensions side by side, which is all adjacent_find can see.
    std::sort(extensions.begin(), extensions.end());
    return std::adjacent_find(extensions.begin(), extensions.end()) != extensions.end();
}

// The member, among those whose date `dateOf` gives, with the earliest date; the earlier member on a tie.
std::optional<std::size_t> Earliest(const std::vector<ShotMemberFacts>& members,
                                    std::string_view ShotMemberFacts::*dateOf)
{
    std::optional<std::size_t> earliest;
    std::int64_t earliestSeconds = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto seconds = DateTimeSeconds(members[i].*dateOf);
        // A member without a readable date is passed over, so the result stays empty when no
        // member has one.
        if (seconds && *seconds < earliestSeconds) {
            earliest = i;
            earliestSeconds = *seconds;
        }
    }
    return earliest;
}

}  // namespace

std::string_view ShotBaseOf(std::string_view name)
{
    const auto dot = name.find('.');
    // The test for npos must come before the substr: dot + 1 would wrap to 0, and a name without a
    // dot such as "notes" would be checked whole as an extension.
    if (dot == 0 || dot == std::string_view::npos || !IsExtensionChain(name.substr(dot + 1))) {
        return {};
    }
    return name.substr(0, dot);
}

std::string_view ShotExtensionOf(std::string_view name)
{
    // A base that is not empty proves there is a dot, so find succeeds here.
    return ShotBaseOf(name).empty() ? std::string_view() : name.substr(name.find('.') + 1);
}

std::vector<std::vector<std::size_t>> FindShotCandidates(
    std::size_t count, const std::function<bool(std::size_t index, std::string& path)>& pathAt)
{
    // The keys' hashes side by side, sorted: entries with one key lie together then. The keys themselves would take
    // as much memory again as the list.
    std::vector<std::pair<std::size_t, std::size_t>> hashed;  // hash of the key, entry
    std::string path;
    const std::hash<std::string> hash;
    for (std::size_t index = 0; index < count; ++index) {
        if (!pathAt(index, path)) {
            continue;
        }
        const std::string key = ShotKeyOf(path);
        if (!key.empty()) {
            hashed.emplace_back(hash(key), index);
        }
    }
    std::sort(hashed.begin(), hashed.end());

    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t start = 0; start < hashed.size();) {
        std::size_t end = start + 1;
        while (end < hashed.size() && hashed[end].first == hashed[start].first) {
            ++end;
        }
        // An entry whose hash is its own has no partner, so its path need not be fetched again.
        if (end - start >= 2) {
            // One hash may stand for several keys: the entries are split by their keys, in list order.
            std::vector<std::pair<std::string, std::size_t>> keyed;
            std::vector<std::string> paths;
            for (std::size_t i = start; i < end; ++i) {
                pathAt(hashed[i].second, path);
                keyed.emplace_back(ShotKeyOf(path), hashed[i].second);
            }
            // Pairs sort by key and then by entry number, so the members of one key come out in
            // list order and the first is the smallest.
            std::sort(keyed.begin(), keyed.end());
            for (std::size_t first = 0; first < keyed.size();) {
                std::size_t last = first + 1;
                while (last < keyed.size() && keyed[last].first == keyed[first].first) {
                    ++last;
                }
                if (last - first >= 2) {
                    std::vector<std::size_t> members;
                    paths.clear();
                    for (std::size_t i = first; i < last; ++i) {
                        members.push_back(keyed[i].second);
                        pathAt(keyed[i].second, path);
                        paths.push_back(path);
                    }
                    // One clash drops the whole group, not just the two that meet: IMG_1.CR2,
                    // IMG_1.JPG and img_1.jpg give no group at all.
                    if (!ExtensionsMeet(paths)) {
                        groups.push_back(std::move(members));
                    }
                }
                first = last;
            }
        }
        start = end;
    }
    // The groups were found in the order of their hashes. An entry belongs to at most one group,
    // so the first entries differ and the order is fully settled.
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return groups;
}

ShotChoice ChooseShot(const std::vector<ShotMemberFacts>& members)
{
    ShotChoice choice;
    if (members.size() < 2) {
        return choice;
    }
    std::optional<std::int64_t> earliestExif;
    std::optional<std::int64_t> latestExif;
    for (const auto& member : members) {
        if (const auto seconds = DateTimeSeconds(member.exifDate)) {
            // value_or lets the first date found seed both ends; from then on both are set, so
            // testing one of them below is enough.
            earliestExif = std::min(earliestExif.value_or(*seconds), *seconds);
            latestExif = std::max(latestExif.value_or(*seconds), *seconds);
        }
    }
    // Dates at 10:00:00 and 10:00:03 stay together, as 3 is not more than 3; 10:00:04 would split
    // them. A single EXIF date has a spread of 0, and video dates and file times are not compared
    // here.
    if (earliestExif && *latestExif - *earliestExif > kShotDateSpreadSeconds) {
        return choice;
    }
    choice.together = true;
    // The kind of date outranks its age: a member with an EXIF date of 10:00:05 wins over one
    // whose video date is 09:59:00.
    if (const auto exif = Earliest(members, &ShotMemberFacts::exifDate)) {
        choice.best = *exif;
        choice.dateKind = ShotDateKind::Exif;
    } else if (const auto video = Earliest(members, &ShotMemberFacts::videoDate)) {
        choice.best = *video;
        choice.dateKind = ShotDateKind::Video;
    } else {
        // With no date of any kind the first member is chosen, which exists because lists shorter
        // than 2 returned above.
        choice.best = Earliest(members, &ShotMemberFacts::fileTimes).value_or(0);
        choice.dateKind = ShotDateKind::FileTimes;
    }
    return choice;
}

}  // namespace quorrin
