// The input as a file and a program of reads, seeks, single-byte reads, position and end-of-file queries and
// mappings, run at once on the reader through which exiv2 reads picture files and on exiv2's own file reader over the
// same file. Both give the same bytes, results, positions and states; a mapping is followed by zero bytes up to the
// end of its last page (at least one), which exiv2's parsers read as a real mapping gives them.

#include "fuzz/fuzz_bodies.h"
#include "fuzz/input_bytes.h"
#include "fuzz/memory_file.h"
#include "imaging/picture/picture_metadata.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"

#include <exiv2/exiv2.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace quorrin::fuzz {

namespace {

// The two readers side by side.
class Readers {
public:
    Readers(const std::string& path, std::size_t size) : file_(OpenForReading(path)), own_(path), size_(size)
    {
        Check(file_.IsOpen(), "the file opens");
        reader_ = NewPictureFileReader(file_, path, size);
        Check(reader_->open() == 0 && own_.open() == 0, "both readers open the file");
    }
    ~Readers()
    {
        reader_->munmap();
        own_.munmap();
        own_.close();
    }
    Readers(const Readers&) = delete;
    Readers& operator=(const Readers&) = delete;

    void ExpectSameState()
    {
        Check(reader_->tell() == own_.tell(), "the same position");
        Check(reader_->eof() == own_.eof(), "the same end-of-file state");
        Check((reader_->error() != 0) == (own_.error() != 0), "the same error state");
        Check(reader_->size() == own_.size(), "the same size");
    }

    // The buffers hold no more than the file: a reader that wrote past what it read would write past them.
    void Read(long count)
    {
        std::vector<Exiv2::byte> ours(std::min(static_cast<std::size_t>(count), size_) + 1, 0xA5);
        std::vector<Exiv2::byte> theirs(ours.size(), 0xA5);
        Check(reader_->read(ours.data(), count) == own_.read(theirs.data(), count), "a read gets as many bytes");
        Check(ours == theirs, "a read gets the same bytes");
    }

    // The read that allocates its buffer: both refuse a count past the file's size.
    void ReadBuffer(long count)
    {
        std::optional<Exiv2::DataBuf> ours;
        std::optional<Exiv2::DataBuf> theirs;
        try {
            ours.emplace(reader_->read(count));
        } catch (const Exiv2::AnyError&) {
        }
        try {
            theirs.emplace(own_.read(count));
        } catch (const Exiv2::AnyError&) {
        }
        Check(ours.has_value() == theirs.has_value(), "a buffer read is refused by both or by neither");
        if (ours) {
            Check(ours->size_ == theirs->size_ &&
                      (ours->size_ == 0 || std::memcmp(ours->pData_, theirs->pData_, ours->size_) == 0),
                  "a buffer read gets the same bytes");
        }
    }

    void Getb() { Check(reader_->getb() == own_.getb(), "a single-byte read gets the same byte"); }

    void Seek(long offset, Exiv2::BasicIo::Position from)
    {
        Check((reader_->seek(offset, from) == 0) == (own_.seek(offset, from) == 0),
              "a seek succeeds in both or neither");
    }

    void Map()
    {
        const Exiv2::byte* ours = reader_->mmap(false);
        Check(ours != nullptr, "the file maps");
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        for (std::size_t at = size_; at < (size_ / page + 1) * page; ++at) {
            Check(ours[at] == 0, "zero bytes follow the mapped bytes up to the end of the last page");
        }
        if (size_ == 0) {
            return;  // exiv2's own reader cannot map an empty file
        }
        const Exiv2::byte* theirs = own_.mmap(false);
        Check(std::memcmp(ours, theirs, size_) == 0, "the mapping holds the file's bytes");
    }

    void Unmap()
    {
        reader_->munmap();
        own_.munmap();
    }

    void Reopen() { Check((reader_->open() == 0) == (own_.open() == 0), "both readers open again"); }

private:
    FileDescriptor file_;
    std::unique_ptr<Exiv2::BasicIo> reader_;
    Exiv2::FileIo own_;
    std::size_t size_;
};

}  // namespace

void FileReaderAgainstExiv2(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile file;
    InputBytes input(data, size);
    const std::vector<std::uint8_t> content = input.Take(input.Number(2));
    file.Fill(content.data(), content.size());
    Readers readers(file.Path(), content.size());
    // Counts up to twice the reader's block past the end of the file: the large reads go straight to the file.
    const auto count = [&] { return static_cast<long>(input.Number(3) % (content.size() + 2 * 65536 + 1)); };
    // A few hundred operations reach every state; more would only slow the fuzzing down.
    for (int operations = 0; operations < 300 && !input.Empty(); ++operations) {
        switch (input.Byte() % 8) {
            case 0:
            case 1:
                readers.Read(count());
                break;
            case 2:
                readers.ReadBuffer(input.Byte() % 8 == 0 ? -1 : count());
                break;
            case 3:
                readers.Getb();
                break;
            case 4: {
                const auto offset = static_cast<long>(input.Number(3)) - (1L << 23);
                const std::uint8_t from = input.Byte();
                static constexpr Exiv2::BasicIo::Position kFrom[] = {Exiv2::BasicIo::beg, Exiv2::BasicIo::cur,
                                                                     Exiv2::BasicIo::end};
                readers.Seek(from % 2 == 0 ? offset % static_cast<long>(content.size() + 16) : offset,
                             kFrom[from / 2 % 3]);
                break;
            }
            case 5:
                readers.Map();
                break;
            case 6:
                readers.Unmap();
                break;
            default:
                readers.Reopen();
                break;
        }
        readers.ExpectSameState();
    }
}

}  // namespace quorrin::fuzz
