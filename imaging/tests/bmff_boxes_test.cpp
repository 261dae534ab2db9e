// The box reader on files whose sizes lie: a box never reaches past the box that holds it.

#include "imaging/picture/bmff_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/tests/picture_files.h"
#include "tests/support/temp_dir.h"

namespace quorrin {
namespace {

using testing::Box;
using testing::TempDir;

const std::string kCanonUuid("\x85\xC0\xB6\x87\x82\x0F\x11\xE0\x81\x11\xF4\xCE\x46\x2B\x6A\x48", 16);

// A box whose header claims `claimed` bytes while it holds only `contents`.
std::string OverclaimingBox(std::string_view type, std::uint32_t claimed, std::string_view contents)
{
    std::string box;
    for (int shift = 24; shift >= 0; shift -= 8) {
        box += static_cast<char>((claimed >> shift) & 0xFF);
    }
    return box + std::string(type) + std::string(contents);
}

TEST(CanonRawTiffBlocks, NeverTakeABoxThatClaimsMoreThanItsParentHolds)
{
    const std::string exif =
        testing::TiffBlock({{"Exif.Image.DateTimeOriginal", std::string("2018:02:21 12:08:56\0", 20)}});
    // CMT1 claims 40 bytes but its Canon box ends after 16 of them.
    const std::string canonBox =
        Box("uuid", kCanonUuid + Box("CMT2", exif) + OverclaimingBox("CMT1", 40, std::string(8, '\x11')));
    const struct {
        const char* what;
        std::string movie;
    } cases[] = {
        // Bytes of a sibling box follow inside the movie box: a bound taken from the movie box would take them.
        {"sibling after the Canon box", Box("moov", canonBox + Box("trak", std::string(64, 'X')))},
        // The movie box ends with the Canon box: an unchecked size would read past the bytes read from the file.
        {"Canon box last", Box("moov", canonBox)},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.WriteFile(
            "raw.cr3", testing::FileTypeBox("crx ", {"crx "}) + c.movie + Box("mdat", std::string(256, 'M')));
        CanonRawTiffBlocks blocks;
        EXPECT_TRUE(ReadCanonRawTiffBlocks(ReadOnlyFile(path), blocks));
        EXPECT_TRUE(blocks.imageDirectory.empty()) << blocks.imageDirectory.size() << " bytes taken";
        EXPECT_EQ(std::string(blocks.exifDirectory.begin(), blocks.exifDirectory.end()), exif);
    }
}

}  // namespace
}  // namespace quorrin
