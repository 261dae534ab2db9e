// The reader through which exiv2 reads a picture file, held against exiv2's own file reader, and the pictures that
// reach past what an exactly-sized buffer holds.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <exiv2/exiv2.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "imaging/gdip_image.h"
#include "imaging/picture/picture_metadata.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"
#include "tests/support/mapped_page_fault.h"
#include "tests/support/temp_dir.h"

namespace quorrin {
namespace {

using testing::TempDir;

void BigEndian16(std::string& bytes, std::uint32_t value)
{
    bytes += static_cast<char>(value >> 8);
    bytes += static_cast<char>(value & 0xFF);
}

void BigEndian32(std::string& bytes, std::uint32_t value)
{
    BigEndian16(bytes, value >> 16);
    BigEndian16(bytes, value & 0xFFFF);
}

void LittleEndian32(std::string& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
}

// A 62-byte Canon CRW file (big-endian) whose comment (component 0x0805 of the image-properties directory 0x300a)
// is the file's last byte: exiv2 reads the comment up to a NUL byte, so past the end of the file. The heap's last
// four bytes, the position of its directory, are shared by the sub-directory's heap, whose comment is their last.
std::string CrwWithCommentAtTheEnd()
{
    std::string file = "MM";
    BigEndian32(file, 26);  // the header's length: where the heap starts
    file += "HEAPCCDR";
    BigEndian32(file, 0x00010002);
    file += std::string(8, '\0');
    std::string heap = "abcd";
    BigEndian16(heap, 1);  // the root directory at 4: one entry, the sub-directory 0x300a over heap bytes 16 to 36
    BigEndian16(heap, 0x300A);
    BigEndian32(heap, 20);
    BigEndian32(heap, 16);
    heap += "efgh";
    BigEndian16(heap, 1);  // the sub-directory at 4 of its heap: the comment, one byte, its heap's last
    BigEndian16(heap, 0x0805);
    BigEndian32(heap, 1);
    BigEndian32(heap, 19);
    BigEndian32(heap, 4);  // where the directory of each heap starts
    return file + heap;
}

TEST(PictureFileReader, AStringAtTheVeryEndOfARawFileEndsWithinTheReadersBytes)
{
    TempDir dir;
    const std::string crw = CrwWithCommentAtTheEnd();
    ASSERT_EQ(crw.size(), 62u);
    GdipImage fromFile;
    EXPECT_TRUE(fromFile.LoadFile(dir.WriteFile("comment.crw", crw)));
    GdipImage fromBytes;
    EXPECT_TRUE(fromBytes.LoadBytes({crw.begin(), crw.end()}));
}

std::unique_ptr<Exiv2::BasicIo> OpenReader(const std::string& path, const FileDescriptor& file)
{
    FileStatus status;
    EXPECT_TRUE(StatusOfOpenFile(file, status));
    return NewPictureFileReader(file, path, static_cast<std::uint64_t>(status.size));
}

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(1 + i * 7 % 251);  // no zero byte
    }
    return bytes;
}

// exiv2's parsers read a mapped file as its bytes followed by zero bytes up to the end of its last page: every
// mapping the reader hands out has them, and at least one.
TEST(PictureFileReader, AMappedFileIsFollowedByZeroBytesToThePageEnd)
{
    TempDir dir;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (const std::size_t size : {std::size_t{62}, page, page + 1000, 2 * page}) {
        SCOPED_TRACE(size);
        const std::string path = dir.WriteFile("file-" + std::to_string(size), Pattern(size));
        const FileDescriptor file = OpenForReading(path);
        const std::unique_ptr<Exiv2::BasicIo> reader = OpenReader(path, file);
        reader->open();
        Exiv2::byte first[8];
        reader->read(first, sizeof first);  // a read first, as exiv2's type check does
        const Exiv2::byte* mapped = reader->mmap(false);
        ASSERT_NE(mapped, nullptr);
        EXPECT_EQ(std::memcmp(mapped, Pattern(size).data(), size), 0);
        const std::size_t end = (size / page + 1) * page;
        for (std::size_t at = size; at < end; ++at) {
            ASSERT_EQ(mapped[at], 0) << "at " << at;
        }
        reader->munmap();
    }
}

// A little-endian TIFF of three pages whose only directory (the camera make) lies on its last page, where exiv2
// reaches it through the mapped view.
std::string TiffWithItsDirectoryOnTheLastPage(std::size_t page)
{
    const auto directoryAt = static_cast<std::uint32_t>(3 * page - 64);
    std::string file = "II*";
    file += '\0';
    LittleEndian32(file, directoryAt);
    file += Pattern(directoryAt - file.size());
    file += std::string("\x01\x00", 2);          // one entry
    file += std::string("\x0F\x01\x02\x00", 4);  // Make, ASCII
    LittleEndian32(file, 6);
    LittleEndian32(file, directoryAt + 18);
    LittleEndian32(file, 0);  // no next directory
    file += std::string("Canon\0", 6);
    return file + std::string(3 * page - file.size(), '\0');
}

// The file was looked at whole, then cut short (another program rewrote it, a card's sector failed): the pages
// exiv2 then reads through the view are gone. The picture fails with the read's error instead of the process.
TEST(PictureFileReader, APictureCutShortUnderTheMappedViewFailsAsAFailedRead)
{
    if (!testing::CutMappedPagesFault()) {
        GTEST_SKIP() << "this system reads a page cut from a mapped file as zeros: there is no failed read";
    }
    TempDir dir;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (const bool cutShort : {false, true}) {
        SCOPED_TRACE(cutShort ? "cut short" : "whole");
        const std::string path =
            dir.WriteFile(cutShort ? "cut.tif" : "whole.tif", TiffWithItsDirectoryOnTheLastPage(page));
        const FileDescriptor file = OpenForReading(path);
        FileStatus status;
        ASSERT_TRUE(StatusOfOpenFile(file, status));
        if (cutShort) {
            ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(page)), 0);
        }
        GpImage picture;
        std::error_code error;
        const GpStatus read = ReadOpenPicture(path, file, status, picture, &error);
        if (cutShort) {
            EXPECT_EQ(read, kGpWin32Error);
            EXPECT_EQ(error, std::error_code(EIO, std::generic_category()));
            EXPECT_TRUE(picture.properties.empty());
        } else {
            ASSERT_EQ(read, kGpOk);
            ASSERT_EQ(picture.properties.size(), 1u);
            EXPECT_EQ(picture.properties[0].id, 0x010Fu);
        }
    }
}

// The same calls on exiv2's own file reader and on this reader, over the same file, give the same bytes and
// leave the same position and end-of-file state.
TEST(PictureFileReader, ReadsSeeksAndEndsAsExiv2sOwnFileReader)
{
    TempDir dir;
    for (const std::size_t size : {std::size_t{100}, std::size_t{200000}}) {
        SCOPED_TRACE(size);
        const std::string path = dir.WriteFile("file", Pattern(size));
        const FileDescriptor file = OpenForReading(path);
        const std::unique_ptr<Exiv2::BasicIo> reader = OpenReader(path, file);
        Exiv2::FileIo own(path);
        const auto expectSameState = [&](const char* after) {
            EXPECT_EQ(reader->tell(), own.tell()) << after;
            EXPECT_EQ(reader->eof(), own.eof()) << after;
            EXPECT_EQ(reader->error(), own.error()) << after;
        };
        const auto read = [&](long count) {
            std::vector<Exiv2::byte> got(static_cast<std::size_t>(count) + 1, 0xEE);
            std::vector<Exiv2::byte> expected(got.size(), 0xEE);
            EXPECT_EQ(reader->read(got.data(), count), own.read(expected.data(), count)) << "read " << count;
            EXPECT_EQ(got, expected) << "read " << count;
            expectSameState("read");
        };
        const auto seek = [&](long offset, Exiv2::BasicIo::Position from) {
            EXPECT_EQ(reader->seek(offset, from) == 0, own.seek(offset, from) == 0) << "seek " << offset;
            expectSameState("seek");
        };
        ASSERT_EQ(reader->open(), own.open());
        const auto whole = static_cast<long>(size);
        read(whole + 10);  // past the end
        read(1);
        seek(-1, Exiv2::BasicIo::beg);  // fails, and ends the end-of-file state all the same
        EXPECT_EQ(reader->getb(), own.getb());
        seek(-5, Exiv2::BasicIo::end);  // back again
        read(10);
        seek(3, Exiv2::BasicIo::beg);
        read(whole / 2);
        seek(-1, Exiv2::BasicIo::cur);
        EXPECT_EQ(reader->getb(), own.getb());
        seek(70000, Exiv2::BasicIo::beg);  // a read larger than the reader's block, from inside the file
        read(80000);
        seek(0, Exiv2::BasicIo::beg);
        read(whole);
        EXPECT_EQ(reader->size(), own.size());
        own.close();
    }
}

// A PNG picture whose EXIF chunk, close to its start, is larger than one block of the reader: 100 KB of image
// description behind the model.
std::string PngWithLargeExif(const std::string& model, std::size_t descriptionSize)
{
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::white);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    pixel.save(&buffer, "PNG");
    std::string tiff = "II*";
    tiff += '\0';
    LittleEndian32(tiff, 8);  // the first directory: two ASCII entries, their values behind it
    tiff += std::string("\x02\x00", 2);
    const auto entry = [&tiff](std::uint16_t tag, std::size_t count, std::size_t at) {
        tiff += static_cast<char>(tag & 0xFF);
        tiff += static_cast<char>(tag >> 8);
        tiff += std::string("\x02\x00", 2);
        LittleEndian32(tiff, static_cast<std::uint32_t>(count));
        LittleEndian32(tiff, static_cast<std::uint32_t>(at));
    };
    const std::size_t values = 8 + 2 + 2 * 12 + 4;
    entry(0x010E, descriptionSize, values);
    entry(0x0110, model.size(), values + descriptionSize);
    LittleEndian32(tiff, 0);
    tiff += std::string(descriptionSize - 1, 'd') + '\0' + model;
    std::string chunk;
    BigEndian32(chunk, static_cast<std::uint32_t>(tiff.size()));
    chunk += "eXIf" + tiff;
    BigEndian32(chunk, 0);  // the checksum, which exiv2 does not check
    std::string png = encoded.toStdString();
    return png.insert(8 + 25, chunk);  // behind the signature and the header chunk
}

std::vector<PropertyItemRecord> Properties(GdipImage& image)
{
    std::vector<std::uint32_t> ids;
    image.GetPropertyIdList(ids);
    std::vector<PropertyItemRecord> records(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_TRUE(image.GetPropertyItem(static_cast<std::int32_t>(ids[i]), records[i]));
    }
    return records;
}

TEST(PictureFileReader, AMetadataBlockLargerThanOneReadGivesWhatTheBytesGive)
{
    TempDir dir;
    const std::string model("Large EXIF\0", 11);
    const std::string png = PngWithLargeExif(model, 100000);
    GdipImage fromFile;
    ASSERT_TRUE(fromFile.LoadFile(dir.WriteFile("large-exif.png", png)));
    GdipImage fromBytes;
    ASSERT_TRUE(fromBytes.LoadBytes({png.begin(), png.end()}));
    const std::vector<PropertyItemRecord> expected = Properties(fromBytes);
    const std::vector<PropertyItemRecord> got = Properties(fromFile);
    ASSERT_EQ(got.size(), expected.size());
    ASSERT_EQ(got.size(), 2u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i].id);
        EXPECT_EQ(got[i].id, expected[i].id);
        EXPECT_EQ(got[i].value, expected[i].value);
    }
    PropertyItemRecord found;
    ASSERT_TRUE(fromFile.GetPropertyItem(272, found));
    EXPECT_EQ(std::string(found.value.begin(), found.value.end()), model);
    ASSERT_TRUE(fromFile.GetPropertyItem(0x010E, found));
    EXPECT_EQ(found.length, 100000u);
}

}  // namespace
}  // namespace quorrin
