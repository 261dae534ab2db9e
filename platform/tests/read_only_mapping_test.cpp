// A mapped file whose pages cannot all be read (a failing card, a file another program cuts short while it is
// read) fails the one view that touched them, never the process.

#include "platform/file_descriptor.h"

#include "tests/support/mapped_page_fault.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace quorrin {
namespace {

using testing::CutMappedPagesFault;
using testing::PatternedBytes;
using testing::TempDir;

// Maps a file of three pages, then cuts the file to one page, as another program truncating it would.
struct CutShortView {
    explicit CutShortView(const TempDir& dir, const std::string& name)
        : page(MemoryPageSize()),
          bytes(PatternedBytes(3 * page, 'a')),
          path(dir.WriteFile(name, bytes)),
          file(OpenForReading(path))
    {
    }
    bool MapThenCut()
    {
        return mapping.Map(file, bytes.size()) && truncate(path.c_str(), static_cast<off_t>(page)) == 0;
    }

    std::size_t page;
    std::string bytes;
    std::string path;
    FileDescriptor file;
    ReadOnlyMapping mapping;
};

TEST(ReadOnlyMapping, APageThatCannotBeReadReadsAsZerosAndFailsOnlyItsOwnView)
{
    if (!CutMappedPagesFault()) {
        GTEST_SKIP() << "this system reads a page cut from a mapped file as zeros: there is no fault to catch";
    }
    TempDir dir;
    CutShortView cut(dir, "cut.raw");
    CutShortView whole(dir, "whole.raw");
    ASSERT_TRUE(whole.mapping.Map(whole.file, whole.bytes.size()));
    ASSERT_TRUE(cut.MapThenCut());

    // Each view is read from a thread of its own, as the run's workers do.
    unsigned char pastTheCut = 0xEE;
    std::thread reader([&] { pastTheCut = cut.mapping.Data()[2 * cut.page + 5]; });
    reader.join();
    unsigned char wholeLastPage = 0;
    std::thread other([&] { wholeLastPage = whole.mapping.Data()[2 * whole.page + 5]; });
    other.join();

    EXPECT_EQ(pastTheCut, 0);
    EXPECT_EQ(cut.mapping.Failure(), EIO);
    EXPECT_EQ(cut.mapping.Data()[5], static_cast<unsigned char>(cut.bytes[5])) << "the page still there reads";
    EXPECT_EQ(wholeLastPage, static_cast<unsigned char>(whole.bytes[2 * whole.page + 5]));
    EXPECT_EQ(whole.mapping.Failure(), 0);

    // A new view of the same file starts without the old view's failure.
    ASSERT_TRUE(cut.mapping.Map(cut.file, cut.page));
    EXPECT_EQ(cut.mapping.Failure(), 0);
    EXPECT_EQ(cut.mapping.Data()[cut.page - 1], static_cast<unsigned char>(cut.bytes[cut.page - 1]));
}

TEST(ReadOnlyMappingDeathTest, AFaultOutsideEveryViewStillEndsTheProcess)
{
    if (!CutMappedPagesFault()) {
        GTEST_SKIP() << "this system reads a page cut from a mapped file as zeros: there is no fault";
    }
    TempDir dir;
    CutShortView cut(dir, "cut.raw");
    ASSERT_TRUE(cut.MapThenCut());  // makes sure the handler of failed page reads is in place
    EXPECT_DEATH(
        {
            // A mapping made without ReadOnlyMapping: nothing is there to take its failure.
            const std::string path = dir.WriteFile("plain.raw", cut.bytes);
            const FileDescriptor file = OpenForReading(path);
            const void* raw = mmap(nullptr, cut.bytes.size(), PROT_READ, MAP_PRIVATE, file.Get(), 0);
            if (raw != MAP_FAILED && truncate(path.c_str(), 0) == 0) {
                static_cast<void>(*static_cast<const volatile unsigned char*>(raw));
            }
        },
        "");
}

}  // namespace
}  // namespace quorrin
