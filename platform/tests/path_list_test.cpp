#include "platform/path_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quorrin {
namespace {

bool UnsignedByteLess(const std::string& a, const std::string& b)
{
    const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return order != 0 ? order < 0 : a.size() < b.size();
}

std::vector<std::string> Entries(const PathList& list)
{
    std::vector<std::string> entries;
    std::string scratch = "left over from before";
    for (std::size_t i = 0; i < list.size(); ++i) {
        entries.push_back(PathAt(list, i, scratch));
    }
    return entries;
}

TEST(PathList, GivesBackEachPathAsItsFolderAndNameJoined)
{
    // Runs of one folder, a folder met again after another, empty folders and names, bytes above 0x7F.
    const std::pair<const char*, const char*> added[] = {
        {"/a/", "x.jpg"}, {"/a/", "y.jpg"}, {"/a/b/", "z"},  {"/a/", "y2"},         {"", "name only"},
        {"", ""},         {"/é/", ""},      {"/é/", "\xff"}, {"/a", "/joined.jpg"}, {"/a/", "x.jpg"},
    };
    PathList list;
    std::vector<std::string> expected;
    for (const auto& [folder, name] : added) {
        list.Append(folder, name);
        expected.push_back(std::string(folder) + name);
    }
    EXPECT_EQ(list.size(), expected.size());
    EXPECT_EQ(Entries(list), expected);
    EXPECT_EQ(list.At(8), "/a/joined.jpg");

    list.clear();
    EXPECT_TRUE(list.empty());
    list.Append("/c/", "d");
    EXPECT_EQ(Entries(list), std::vector<std::string>{"/c/d"});
}

TEST(PathList, KeepsLongListsWholeAcrossItsBlocks)
{
    // Names of every length up to a few hundred bytes, empty ones, and names longer than a block (which takes
    // 256 KiB), so that names meet a block's end in every way.
    PathList list;
    std::vector<std::string> expected;
    std::mt19937 random(7);
    for (int i = 0; i < 6000; ++i) {
        std::size_t length = random() % 400;
        if (i % 1000 == 999) {
            length = 256 * 1024 + i;
        } else if (i % 7 == 0) {
            length = 0;
        }
        const std::string name(length, static_cast<char>('a' + i % 26));
        const std::string folder = "/f" + std::to_string(i / 100) + "/";
        list.Append(folder, name);
        expected.push_back(folder + name);
    }
    EXPECT_EQ(Entries(list), expected);
}

TEST(PathList, SortsByUnsignedBytesOfTheWholePathWithEqualPathsSideBySide)
{
    std::mt19937 random(20261215);
    for (int round = 0; round < 50; ++round) {
        PathList list;
        std::vector<std::string> expected;
        const std::size_t count = random() % 300;
        for (std::size_t i = 0; i < count; ++i) {
            // Few distinct bytes and short texts, split at any point, so that equal paths made of different
            // folders and names, prefixes and folders met again are common.
            std::string path(random() % 6, ' ');
            for (char& c : path) {
                const unsigned char bytes[] = {'A', 'a', '/', 0x80, 0xFF};
                c = static_cast<char>(bytes[random() % sizeof bytes]);
            }
            const std::size_t split = random() % (path.size() + 1);
            list.Append(std::string_view(path).substr(0, split), std::string_view(path).substr(split));
            expected.push_back(path);
        }
        std::sort(expected.begin(), expected.end(), UnsignedByteLess);
        list.Sort();
        EXPECT_EQ(Entries(list), expected) << "round " << round;
    }
}

}  // namespace
}  // namespace quorrin
