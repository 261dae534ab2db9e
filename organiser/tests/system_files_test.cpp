// Which files are a system's own, as texts: no test here reads or writes a file.
#include "organiser/system_files.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorrin {
namespace {

TEST(IsSystemFile, KnowsTheFilesAndFoldersSystemsKeepOnADisk)
{
    struct Case {
        const char* path;
        const char* root;
        bool system;
    };
    const std::vector<Case> cases = {
        // Files by their names, at any depth.
        {"/card/DCIM/100CANON/._IMG_0001.JPG", "/card", true},
        {"/card/._.Trashes", "/card", true},
        {"/card/.DS_Store", "/card", true},
        {"/card/DCIM/.ds_store", "/card", true},
        {"/card/DCIM/Thumbs.db", "/card", true},
        {"/card/DCIM/THUMBS.DB", "/card", true},
        {"/card/desktop.ini", "/card", true},
        {"/card/Desktop.ini", "/card", true},
        // Files in the folders systems keep, at any depth below the root.
        {"/card/.Trashes/501/IMG_0001.JPG", "/card", true},
        {"/card/.Trashes/.keep", "/card", true},
        {"/card/.Spotlight-V100/Store-V2/x", "/card", true},
        {"/card/.fseventsd/fseventsd-uuid", "/card", true},
        {"/disk/$RECYCLE.BIN/S-1-5-21/$RXYZ.jpg", "/disk/", true},
        {"/disk/$Recycle.Bin/S-1-5-21/$RXYZ.jpg", "/disk", true},
        {"/disk/System Volume Information/IndexerVolumeGuid", "/disk", true},
        {"/photos/old card/.TRASHES/IMG_0001.JPG", "/photos", true},
        {"/.Trashes/IMG_0001.JPG", "/", true},
        // The user's own files.
        {"/card/DCIM/100CANON/IMG_0001.JPG", "/card", false},
        {"/card/DCIM/._", "/card", false},
        {"/card/DCIM/_IMG_0001.JPG", "/card", false},
        {"/card/DCIM/.hidden.jpg", "/card", false},
        {"/card/DCIM/Thumbs.db.jpg", "/card", false},
        {"/card/DCIM/my.DS_Store", "/card", false},
        {"/card/Trashes/IMG_0001.JPG", "/card", false},
        {"/card/.Trashes-old/IMG_0001.JPG", "/card", false},
        {"/card/DCIM/.Trashes", "/card", false},  // a file of that name: only folders of it count
        // The root itself does not count: a folder taken out of a trash on purpose is filed.
        {"/card/.Trashes/501/IMG_0001.JPG", "/card/.Trashes", false},
        {"/card/.Trashes/501/IMG_0001.JPG", "/card/.Trashes/", false},
        {"/card/.Trashes/IMG_0001.JPG", "/card/.Trashes/IMG_0001.JPG", false},
        {"/card/.Trashes/._IMG_0001.JPG", "/card/.Trashes/._IMG_0001.JPG", true},
        // A root that only begins like a folder of the path is no root of it: the name alone counts.
        {"/card2/.Trashes/IMG_0001.JPG", "/card", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " below " + c.root);
        EXPECT_EQ(IsSystemFile(c.path, c.root), c.system);
    }
}

}  // namespace
}  // namespace quorrin
