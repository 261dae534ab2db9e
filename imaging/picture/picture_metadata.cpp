#include "imaging/picture/picture_metadata.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>

#include <exiv2/exiv2.hpp>

#include "imaging/picture/bmff_boxes.h"
#include "imaging/picture/picture_formats.h"
#include "platform/file_descriptor.h"
#include "platform/file_system.h"

namespace quorrin {

namespace {

// Runs one reading step and turns whatever it throws into a failure status. Every exiv2 call runs in here.
template <typename Step>
GpStatus Guarded(Step&& step) noexcept
{
    try {
        return step();
    } catch (const Exiv2::AnyError&) {
        return kGpGenericError;  // unreadable or damaged picture
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;  // sizes in a damaged file can ask for more than there is
    } catch (const std::exception&) {
        return kGpGenericError;
    } catch (...) {
        return kGpGenericError;
    }
}

// exiv2's image types that are still pictures: those of the formats (picture_formats.h). The ISO base media type is
// one only for still-picture brands.
bool IsStillPictureType(int type) { return FormatOfMetadataType(type) != nullptr; }

using SeenTags = std::bitset<0x10000>;

// exiv2's numbers of the two directories (its directory enumeration is not public).
struct Directories {
    int image = Exiv2::ExifKey("Exif.Image.Model").ifdId();
    int exif = Exiv2::ExifKey("Exif.Photo.DateTimeOriginal").ifdId();
};

const Directories& Directory()
{
    static const Directories directories;
    return directories;
}

// Adds the tags of directory `ifd` that are not in `properties` yet, in the order the file lists them.
void AddDirectory(const Exiv2::ExifData& exif, int ifd, SeenTags& seen, std::vector<PictureProperty>& properties)
{
    for (const Exiv2::Exifdatum& datum : exif) {
        if (datum.ifdId() != ifd || seen.test(datum.tag())) {
            continue;
        }
        seen.set(datum.tag());
        PictureProperty& property = properties.emplace_back();
        property.id = datum.tag();
        property.inExifDirectory = ifd == Directory().exif;
        property.type = static_cast<std::uint16_t>(datum.typeId());
        // copy() gives the stored bytes; toString() would stop at the first NUL.
        property.value.resize(static_cast<std::size_t>(std::max(0L, datum.size())));
        if (!property.value.empty()) {
            const long copied = datum.copy(property.value.data(), Exiv2::littleEndian);
            property.value.resize(static_cast<std::size_t>(std::clamp(copied, 0L, datum.size())));
        }
    }
}

// exiv2's parsers read a mapped file as its bytes followed by zero bytes up to the end of its last page, which is
// what a real mapping gives (a CRW comment, for one, is read up to its NUL byte, wherever that is). So every copy that
// is handed to exiv2 as a mapping has them too: at least one, a whole page when the bytes end on a page end.
std::vector<Exiv2::byte> PaddedToPageEnd(const Exiv2::byte* data, std::size_t size)
{
    const std::size_t page = MemoryPageSize();
    std::vector<Exiv2::byte> padded((size / page + 1) * page, 0);
    std::copy_n(data, size, padded.begin());
    return padded;
}

// Bytes in memory as exiv2 reads them, mapped as a padded copy (see PaddedToPageEnd).
class PaddedMemoryIo final : public Exiv2::MemIo {
public:
    PaddedMemoryIo(const Exiv2::byte* data, long size) : Exiv2::MemIo(data, size), data_(data) {}

    Exiv2::byte* mmap(bool writeable) override
    {
        if (writeable) {
            throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "writing");
        }
        if (mapped_.empty()) {
            mapped_ = PaddedToPageEnd(data_, size());
        }
        return mapped_.data();
    }
    int munmap() override
    {
        mapped_.clear();
        mapped_.shrink_to_fit();
        return 0;
    }

private:
    const Exiv2::byte* data_;
    std::vector<Exiv2::byte> mapped_;
};

// How many bytes of a file are read first: enough for every signature below, and for the whole metadata of most
// JPEG pictures without a maker note.
constexpr std::size_t kHeadSize = 4096;
// How many bytes each later read of a file asks for. exiv2 reads a few bytes at a time and seeks back and forth;
// served from one block, that costs no system call.
constexpr std::size_t kBlockSize = 64 * 1024;

// A reader over one open file, read-only, in blocks at their positions (the file's own read position is never
// used). It stays open from its creation to its destruction: exiv2 opens and closes its reader for the type check
// and again for the metadata, which here costs nothing. Reads, seeks and end-of-file behave as exiv2's own file
// reader does; writing is not supported.
class DescriptorIo final : public Exiv2::BasicIo {
public:
    // `head` holds the file's first bytes (all of them for a small file); `size` is the file's size. The first read
    // that fails puts its errno into *failedRead, when given (exiv2 takes a failed read for a short file and reads on,
    // or gives up with an error of its own: the caller learns of it only there).
    DescriptorIo(const FileDescriptor& file, std::string path, std::uint64_t size, std::vector<Exiv2::byte> head,
                 int* failedRead = nullptr)
        : file_(file), path_(std::move(path)), size_(size), block_(std::move(head)), failedRead_(failedRead)
    {
    }
    ~DescriptorIo() override { munmap(); }
    DescriptorIo(const DescriptorIo&) = delete;
    DescriptorIo& operator=(const DescriptorIo&) = delete;

    int open() override
    {
        position_ = 0;
        eof_ = false;
        return 0;
    }
    int close() override { return 0; }  // the destructor closes the file
    long write(const Exiv2::byte*, long) override { return 0; }
    long write(Exiv2::BasicIo&) override { return 0; }
    int putb(Exiv2::byte) override { return EOF; }
    void transfer(Exiv2::BasicIo&) override { throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "transfer"); }

    Exiv2::DataBuf read(long count) override
    {
        // A damaged file can claim any size: never allocate more than the file holds.
        if (count < 0 || static_cast<std::uint64_t>(count) > size_) {
            throw Exiv2::Error(Exiv2::kerInvalidMalloc);
        }
        Exiv2::DataBuf bytes(count);
        bytes.size_ = read(bytes.pData_, bytes.size_);
        return bytes;
    }

    long read(Exiv2::byte* data, long count) override
    {
        if (count <= 0) {
            return 0;
        }
        const auto wanted = static_cast<std::uint64_t>(count);
        std::uint64_t done = 0;
        while (done < wanted && position_ < size_) {
            const std::uint64_t rest = wanted - done;
            if (position_ >= blockStart_ && position_ < blockStart_ + block_.size()) {
                const std::uint64_t at = position_ - blockStart_;
                const std::uint64_t take = std::min<std::uint64_t>(rest, block_.size() - at);
                std::memcpy(data + done, block_.data() + at, static_cast<std::size_t>(take));
                done += take;
                position_ += take;
                continue;
            }
            // A large read goes straight into the caller's buffer; a small one fills the block first.
            const bool direct = rest >= kBlockSize;
            const std::uint64_t got = direct ? ReadAt(position_, data + done, rest) : FillBlock();
            if (got == 0) {
                break;
            }
            if (direct) {
                done += got;
                position_ += got;
            }
        }
        if (done < wanted && error_ == 0) {
            eof_ = true;
        }
        return static_cast<long>(done);
    }

    int getb() override
    {
        Exiv2::byte b = 0;
        return read(&b, 1) == 1 ? b : EOF;
    }

    int seek(long offset, Position from) override
    {
        const std::int64_t base = from == beg   ? 0
                                  : from == cur ? static_cast<std::int64_t>(position_)
                                                : static_cast<std::int64_t>(size_);
        eof_ = false;  // also when the seek fails, as with exiv2's own reader
        if ((offset < 0 && base + offset < 0) ||
            (offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset)) {
            return 1;
        }
        position_ = static_cast<std::uint64_t>(base + offset);
        return 0;
    }

    Exiv2::byte* mmap(bool writeable) override
    {
        if (writeable) {
            throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "writing");
        }
        munmap();
        if (blockStart_ == 0 && block_.size() == size_) {
            whole_ = PaddedToPageEnd(block_.data(), block_.size());  // a copy: later reads may move the block
            return whole_.data();
        }
        if (size_ > std::numeric_limits<std::size_t>::max()) {
            throw Exiv2::Error(Exiv2::kerInvalidMalloc);
        }
        if (!mapping_.Map(file_, static_cast<std::size_t>(size_))) {
            throw Exiv2::Error(Exiv2::kerCallFailed, path_, std::strerror(errno), "mmap");
        }
        return mapping_.Data();
    }

    int munmap() override
    {
        whole_.clear();
        // A page that failed while exiv2 read the view gave it zeros: what it made of them is not the file's.
        if (mapping_.Failure() != 0) {
            NoteFailure(mapping_.Failure());
        }
        mapping_.Release();
        return 0;
    }

    long tell() const override { return static_cast<long>(position_); }
    std::size_t size() const override { return static_cast<std::size_t>(size_); }
    bool isopen() const override { return true; }
    int error() const override { return error_; }
    bool eof() const override { return eof_; }
    std::string path() const override { return path_; }

private:
    // Reads `count` bytes at `offset` (fewer at the end of the file); 0 at the end or on an error (noted).
    std::uint64_t ReadAt(std::uint64_t offset, Exiv2::byte* data, std::uint64_t count)
    {
        const std::int64_t got = ReadUpToAt(file_, offset, reinterpret_cast<char*>(data),
                                            static_cast<std::size_t>(std::min(count, size_ - offset)));
        if (got < 0) {
            NoteFailure(errno != 0 ? errno : EIO);
            return 0;
        }
        return static_cast<std::uint64_t>(got);
    }

    void NoteFailure(int error)
    {
        error_ = error;
        if (failedRead_ != nullptr && *failedRead_ == 0) {
            *failedRead_ = error;
        }
    }

    // Makes the block the file's bytes from the current position on; their count.
    std::uint64_t FillBlock()
    {
        block_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, size_ - position_)));
        blockStart_ = position_;
        const std::uint64_t got = ReadAt(position_, block_.data(), block_.size());
        block_.resize(static_cast<std::size_t>(got));
        return got;
    }

    const FileDescriptor& file_;  // the caller's, open for as long as this reader
    std::string path_;
    std::uint64_t size_;
    std::vector<Exiv2::byte> block_;  // the bytes from blockStart_ on
    std::uint64_t blockStart_ = 0;
    std::uint64_t position_ = 0;
    bool eof_ = false;
    int error_ = 0;
    int* failedRead_;
    std::vector<Exiv2::byte> whole_;  // what mmap() handed out for a file that lies whole in the block
    ReadOnlyMapping mapping_;
};

// The format identifier and name of exiv2's picture types, and whether the pixel decoder reads the type.
void NoteFormat(int type, GpImage& picture)
{
    const FormatFacts* format = FormatOfMetadataType(type);
    picture.rawFormat = format != nullptr ? format->id : kImageFormatUndefined;
    picture.decodable = format != nullptr && format->pixelReader != nullptr;
    picture.formatName = format != nullptr ? format->name : "";
}

// Where exiv2's reader reads from, for the few boxes that are read without it (opened only when needed), and its
// first bytes, for the signatures.
struct PictureSource {
    PictureSource(const std::string* path, const std::uint8_t* data, std::size_t size, const std::uint8_t* first,
                  std::size_t firstSize)
        : path(path), data(data), size(size), headSize(std::min(head.size(), firstSize))
    {
        std::copy_n(first, headSize, head.begin());
    }

    const std::string* path;
    const std::uint8_t* data;
    std::size_t size;
    std::array<std::uint8_t, 16> head{};
    std::size_t headSize;

    ReadOnlyFile Open() const { return path != nullptr ? ReadOnlyFile(*path) : ReadOnlyFile(data, size); }
};

// Whether the first bytes of a file can begin a picture that this reader accepts: those of a format's signatures
// (each of exiv2's checks for the formats' types needs one of them, and the icon has no type). Every other file,
// whatever its name, fails before exiv2 sees it: exiv2 would try each of its types in turn, each with reads and
// seeks.
bool MayBeStillPicture(const std::uint8_t* head, std::size_t size)
{
    for (const FormatFacts& format : kFormatFacts) {
        for (const Signature& signature : format.signatures) {
            if (HasSignature(head, size, signature)) {
                return true;
            }
        }
    }
    return false;
}

// Pictures that exiv2 does not recognise although the pixel decoder reads them: icons, and very small files of the
// common formats (exiv2's type check needs more bytes than a tiny GIF or PNG has), of the formats that the library
// has an id for. They load without properties.
GpStatus RecogniseBySignature(const std::uint8_t* head, std::size_t size, GpImage& picture)
{
    for (const FormatFacts& format : kFormatFacts) {
        if (format.pixelReader == nullptr || format.id == kImageFormatUndefined) {
            continue;
        }
        for (const Signature& signature : format.signatures) {
            if (HasSignature(head, size, signature)) {
                picture.rawFormat = format.id;
                picture.decodable = true;
                picture.formatName = format.name;
                return kGpOk;
            }
        }
    }
    return kGpUnknownImageFormat;
}

GpStatus ReadWithExiv2(Exiv2::BasicIo::AutoPtr io, const PictureSource& source, GpImage& picture, bool& canonRaw)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
    if (image.get() == nullptr) {
        return RecogniseBySignature(source.head.data(), source.headSize, picture);
    }
    if (!IsStillPictureType(image->imageType())) {
        return kGpUnknownImageFormat;
    }
    const char* bmffName = "";
    if (image->imageType() == Exiv2::ImageType::bmff) {
        const std::vector<BoxType> brands = ReadBrands(source.Open());
        bmffName = StillPictureName(brands);
        if (!NamesStillPicture(brands)) {
            return kGpUnknownImageFormat;  // MP4, 3GP and other videos in the same container
        }
        canonRaw = std::any_of(brands.begin(), brands.end(), [](const BoxType& b) {
            return b == BoxType{'c', 'r', 'x', ' '};
        });
    }
    image->readMetadata();
    SeenTags seen;
    AddDirectory(image->exifData(), Directory().exif, seen, picture.properties);
    AddDirectory(image->exifData(), Directory().image, seen, picture.properties);
    NoteFormat(image->imageType(), picture);
    if (image->imageType() == Exiv2::ImageType::bmff) {
        picture.formatName = bmffName;
    }
    picture.metadataWidth = static_cast<std::uint32_t>(std::max(0, image->pixelWidth()));
    picture.metadataHeight = static_cast<std::uint32_t>(std::max(0, image->pixelHeight()));
    return kGpOk;
}

// CR3 files whose other boxes exiv2 rejects (a cut-down preview, say) still carry their two TIFF structures.
GpStatus ReadCanonRawDirectly(const PictureSource& source, GpImage& picture)
{
    CanonRawTiffBlocks blocks;
    if (!ReadCanonRawTiffBlocks(source.Open(), blocks)) {
        return kGpGenericError;
    }
    Exiv2::ExifData imageDirectory;
    Exiv2::ExifData exifDirectory;
    if (!blocks.imageDirectory.empty()) {
        Exiv2::ExifParser::decode(imageDirectory, blocks.imageDirectory.data(),
                                  static_cast<std::uint32_t>(blocks.imageDirectory.size()));
    }
    if (!blocks.exifDirectory.empty()) {
        Exiv2::ExifParser::decode(exifDirectory, blocks.exifDirectory.data(),
                                  static_cast<std::uint32_t>(blocks.exifDirectory.size()));
    }
    // Each block is a TIFF structure of its own, so exiv2 files both under the first directory.
    SeenTags seen;
    AddDirectory(exifDirectory, Directory().image, seen, picture.properties);
    AddDirectory(imageDirectory, Directory().image, seen, picture.properties);
    return kGpOk;
}

// Reads the metadata through `io`, falling back to the two TIFF structures of a CR3 file that exiv2 rejects.
GpStatus ReadMetadata(Exiv2::BasicIo::AutoPtr io, const PictureSource& source, GpImage& picture) noexcept
{
    PrepareImageReader();
    bool canonRaw = false;
    const GpStatus status = Guarded([&] { return ReadWithExiv2(std::move(io), source, picture, canonRaw); });
    if (status == kGpOk || !canonRaw) {
        if (status != kGpOk) {
            picture.properties.clear();
        }
        return status;
    }
    picture.properties.clear();
    const GpStatus direct = Guarded([&] { return ReadCanonRawDirectly(source, picture); });
    if (direct != kGpOk) {
        picture.properties.clear();
        return status;
    }
    picture.rawFormat = kImageFormatUndefined;
    picture.decodable = false;
    picture.formatName = "CR3";
    return kGpOk;
}

// Tags that describe the encoded data (its size, layout, compression and where its parts are): the encoder
// writes its own, so the picture's old ones must not go with it.
bool DescribesEncodedData(const PictureProperty& property)
{
    if (property.inExifDirectory) {
        return property.id == 0xA005 || property.id == 0xA002 || property.id == 0xA003;  // interop pointer, size
    }
    switch (property.id) {
        case 0x00FE:  // NewSubfileType
        case 0x0100:  // ImageWidth
        case 0x0101:  // ImageLength
        case 0x0102:  // BitsPerSample
        case 0x0103:  // Compression
        case 0x0106:  // PhotometricInterpretation
        case 0x0111:  // StripOffsets
        case 0x0115:  // SamplesPerPixel
        case 0x0116:  // RowsPerStrip
        case 0x0117:  // StripByteCounts
        case 0x011C:  // PlanarConfiguration
        case 0x013D:  // Predictor
        case 0x0140:  // ColorMap
        case 0x0142:  // TileWidth
        case 0x0143:  // TileLength
        case 0x0144:  // TileOffsets
        case 0x0145:  // TileByteCounts
        case 0x014A:  // SubIFDs
        case 0x0152:  // ExtraSamples
        case 0x0153:  // SampleFormat
        case 0x0201:  // JPEGInterchangeFormat
        case 0x0202:  // JPEGInterchangeFormatLength
        case 0x0212:  // YCbCrSubSampling
        case 0x8769:  // EXIF sub-directory pointer
        case 0x8825:  // GPS directory pointer
        case 0x02BC:  // XMP packet
        case 0x8773:  // ICC profile
            return true;
        default:
            return false;
    }
}

// Adds the properties that an encoded picture's EXIF block can carry to `exif`.
void AddProperties(const std::vector<PictureProperty>& properties, Exiv2::ExifData& exif)
{
    for (const PictureProperty& property : properties) {
        // 0x5000-0x5FFF: the library's own properties (frame delays and the like), not EXIF tags.
        if (DescribesEncodedData(property) || (property.id >= 0x5000 && property.id <= 0x5FFF) || property.type < 1 ||
            property.type > 13) {
            continue;
        }
        const Exiv2::ExifKey key(static_cast<std::uint16_t>(property.id), property.inExifDirectory ? "Photo" : "Image");
        Exiv2::Value::AutoPtr value = Exiv2::Value::create(static_cast<Exiv2::TypeId>(property.type));
        if (!property.value.empty() &&
            value->read(property.value.data(), static_cast<long>(property.value.size()), Exiv2::littleEndian) != 0) {
            continue;
        }
        exif.add(key, value.get());
    }
}

// The bytes an exiv2 image's io holds after writing.
GpStatus WrittenBytes(Exiv2::Image& image, std::vector<std::uint8_t>& encoded)
{
    Exiv2::BasicIo& io = image.io();
    const long size = io.size();
    if (size <= 0) {
        return kGpGenericError;
    }
    std::vector<std::uint8_t> written(static_cast<std::size_t>(size));
    io.seek(0, Exiv2::BasicIo::beg);
    if (io.read(written.data(), size) != size) {
        return kGpGenericError;
    }
    encoded.swap(written);
    return kGpOk;
}

GpStatus WriteWithExiv2(const std::vector<PictureProperty>& properties, std::vector<std::uint8_t>& encoded)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(encoded.data(), static_cast<long>(encoded.size()));
    if (image.get() == nullptr) {
        return kGpUnknownImageFormat;
    }
    image->readMetadata();
    AddProperties(properties, image->exifData());
    image->writeMetadata();
    return WrittenBytes(*image, encoded);
}

// Whether a property goes into an encoded picture's EXIF block (AddProperties writes it).
bool Writable(const PictureProperty& property)
{
    return !DescribesEncodedData(property) && !(property.id >= 0x5000 && property.id <= 0x5FFF) && property.type >= 1 &&
           property.type <= 13;
}

// A datum's value as a property holds it: little-endian bytes.
std::vector<std::uint8_t> ValueBytes(const Exiv2::Exifdatum& datum)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(datum.size()));
    if (!bytes.empty()) {
        datum.copy(bytes.data(), Exiv2::littleEndian);
    }
    return bytes;
}

GpStatus RewriteWithExiv2(const std::vector<PictureProperty>& properties, const std::vector<std::uint8_t>* thumbnail,
                          const std::vector<PictureProperty>& dimensions, std::vector<std::uint8_t>& encoded)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(encoded.data(), static_cast<long>(encoded.size()));
    if (image.get() == nullptr) {
        return kGpUnknownImageFormat;
    }
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    SeenTags present;
    for (const PictureProperty& property : properties) {
        present.set(property.id & 0xFFFF);
    }
    const Directories& directory = Directory();
    // A tag the picture no longer has goes from both directories; the others stay as the file has them.
    for (auto datum = exif.begin(); datum != exif.end();) {
        const bool inExif = datum->ifdId() == directory.exif;
        const bool ours = inExif || datum->ifdId() == directory.image;
        const PictureProperty asProperty{datum->tag(), static_cast<std::uint16_t>(datum->typeId()), inExif, {}};
        if (ours && !present.test(datum->tag()) && Writable(asProperty)) {
            datum = exif.erase(datum);
        } else {
            ++datum;
        }
    }
    // A property whose value or type changed replaces the file's; a new one is added.
    for (const PictureProperty& property : properties) {
        if (!Writable(property)) {
            continue;
        }
        const Exiv2::ExifKey key(static_cast<std::uint16_t>(property.id), property.inExifDirectory ? "Photo" : "Image");
        const auto found = exif.findKey(key);
        if (found != exif.end() && static_cast<std::uint16_t>(found->typeId()) == property.type &&
            ValueBytes(*found) == property.value) {
            continue;
        }
        if (found != exif.end()) {
            exif.erase(found);
        }
        AddProperties({property}, exif);
    }
    // Sizes that describe the compressed data, where the file has them: a turned picture's.
    for (const PictureProperty& size : dimensions) {
        const Exiv2::ExifKey key(static_cast<std::uint16_t>(size.id), size.inExifDirectory ? "Photo" : "Image");
        const auto found = exif.findKey(key);
        if (found != exif.end() && size.value.size() == 4) {
            const std::uint32_t value = size.value[0] | size.value[1] << 8 | size.value[2] << 16 |
                                        static_cast<std::uint32_t>(size.value[3]) << 24;
            found->setValue(std::to_string(value));
        }
    }
    if (thumbnail != nullptr && !thumbnail->empty()) {
        Exiv2::ExifThumb(exif).setJpegThumbnail(thumbnail->data(), static_cast<long>(thumbnail->size()));
    }
    image->writeMetadata();
    return WrittenBytes(*image, encoded);
}

GpStatus CheckWithExiv2(const std::vector<PictureProperty>& properties, const std::vector<std::uint8_t>& encoded,
                        std::uint32_t& missing)
{
    GpImage written;
    if (const GpStatus status = ReadPictureBytes(encoded.data(), encoded.size(), written); status != kGpOk) {
        return status;
    }
    Exiv2::ExifData wanted;  // what was asked to go in, as the writers put it
    AddProperties(properties, wanted);
    for (const Exiv2::Exifdatum& datum : wanted) {
        if (written.Find(datum.tag()) == nullptr) {
            missing = datum.tag();
            return kGpValueOverflow;
        }
    }
    return kGpOk;
}

GpStatus EncodeWithExiv2(const std::vector<PictureProperty>& properties, std::vector<std::uint8_t>& block)
{
    Exiv2::ExifData exif;
    AddProperties(properties, exif);
    block.clear();
    if (exif.empty()) {
        return kGpOk;
    }
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    block.assign(blob.begin(), blob.end());
    return kGpOk;
}

}  // namespace

void PrepareImageReader()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);  // damaged pictures are failures, not console noise
        Exiv2::enableBMFF(true);
        Exiv2::XmpParser::initialize();
        Directory();
    });
}

GpStatus ReadPicture(const std::string& path, GpImage& picture) noexcept
{
    picture.properties.clear();
    // Only regular files: opening a pipe or a device could block or never end.
    FileStatus info;
    if (!StatusOfFile(path, info)) {
        return errno == ENOENT || errno == ENOTDIR ? kGpFileNotFound
               : errno == EACCES                   ? kGpAccessDenied
                                                   : kGpWin32Error;
    }
    if (info.kind != FileStatus::Kind::Regular) {
        return kGpUnknownImageFormat;
    }
    const FileDescriptor file = OpenForReading(path);
    if (!file.IsOpen()) {
        return kGpGenericError;
    }
    return ReadOpenPicture(path, file, info, picture);
}

GpStatus ReadOpenPicture(const std::string& path, const FileDescriptor& file, const FileStatus& info, GpImage& picture,
                         std::error_code* readError) noexcept
{
    picture.properties.clear();
    if (readError != nullptr) {
        readError->clear();
    }
    if (info.kind != FileStatus::Kind::Regular) {
        return kGpUnknownImageFormat;
    }
    // A read that fails says nothing of what the file is: a picture whose metadata went unread must not pass for a
    // file without any.
    const auto failedRead = [&](int error) {
        picture.properties.clear();
        if (readError != nullptr) {
            *readError = {error != 0 ? error : EIO, std::generic_category()};
        }
        return kGpWin32Error;
    };
    // One read tells a picture from every other file; for most pictures it also holds all that exiv2 reads.
    const auto size = static_cast<std::uint64_t>(info.size);
    std::array<Exiv2::byte, kHeadSize> head;
    const std::int64_t got = ReadUpToAt(file, 0, reinterpret_cast<char*>(head.data()),
                                        static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), size)));
    if (got < 0) {
        return failedRead(errno);
    }
    if (!MayBeStillPicture(head.data(), static_cast<std::size_t>(got))) {
        return kGpUnknownImageFormat;
    }
    picture.path = path;
    picture.identity = {info.device, info.inode, info.size,
                        info.lastWriteSeconds * 1000000000 + info.lastWriteNanoseconds};
    const PictureSource source(&path, nullptr, 0, head.data(), static_cast<std::size_t>(got));
    Exiv2::BasicIo::AutoPtr io;
    int readFailure = 0;
    const GpStatus status = Guarded([&] {
        // A reader of its own over the open file, so that no name is ever taken for a web address.
        io.reset(new DescriptorIo(file, path, size, {head.begin(), head.begin() + got}, &readFailure));
        return kGpOk;
    });
    if (status != kGpOk) {
        return status;
    }
    const GpStatus read = ReadMetadata(std::move(io), source, picture);
    return readFailure != 0 ? failedRead(readFailure) : read;
}

std::unique_ptr<Exiv2::BasicIo> NewPictureFileReader(const FileDescriptor& file, const std::string& path,
                                                     std::uint64_t size)
{
    std::vector<Exiv2::byte> head(static_cast<std::size_t>(std::min<std::uint64_t>(kHeadSize, size)));
    const std::int64_t got = ReadUpToAt(file, 0, reinterpret_cast<char*>(head.data()), head.size());
    head.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    return std::make_unique<DescriptorIo>(file, path, size, std::move(head));
}

GpStatus ReadPictureBytes(const std::uint8_t* data, std::size_t size, GpImage& picture) noexcept
{
    picture.properties.clear();
    if (data == nullptr || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<long>::max()) ||
        !MayBeStillPicture(data, size)) {
        return kGpUnknownImageFormat;
    }
    Exiv2::BasicIo::AutoPtr io;
    const GpStatus status = Guarded([&] {
        io.reset(new PaddedMemoryIo(data, static_cast<long>(size)));
        return kGpOk;
    });
    if (status != kGpOk) {
        return status;
    }
    return ReadMetadata(std::move(io), PictureSource(nullptr, data, size, data, size), picture);
}

GpStatus ReadEmbeddedThumbnail(const std::uint8_t* data, std::size_t size,
                               std::vector<std::uint8_t>& thumbnail) noexcept
{
    thumbnail.clear();
    if (data == nullptr || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<long>::max())) {
        return kGpUnknownImageFormat;
    }
    PrepareImageReader();
    return Guarded([&] {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(Exiv2::BasicIo::AutoPtr(new PaddedMemoryIo(data, static_cast<long>(size))));
        if (image.get() == nullptr) {
            return kGpUnknownImageFormat;
        }
        image->readMetadata();
        const Exiv2::DataBuf embedded = Exiv2::ExifThumbC(image->exifData()).copy();
        if (embedded.pData_ != nullptr && embedded.size_ > 0) {
            thumbnail.assign(embedded.pData_, embedded.pData_ + embedded.size_);
        }
        return kGpOk;
    });
}

GpStatus WriteProperties(const std::vector<PictureProperty>& properties, std::vector<std::uint8_t>& encoded) noexcept
{
    PrepareImageReader();
    return Guarded([&] { return WriteWithExiv2(properties, encoded); });
}

GpStatus EncodeExifBlock(const std::vector<PictureProperty>& properties, std::vector<std::uint8_t>& block) noexcept
{
    PrepareImageReader();
    return Guarded([&] { return EncodeWithExiv2(properties, block); });
}

GpStatus RewriteProperties(const std::vector<PictureProperty>& properties, const std::vector<std::uint8_t>* thumbnail,
                           const std::vector<PictureProperty>& dimensions, std::vector<std::uint8_t>& encoded) noexcept
{
    PrepareImageReader();
    return Guarded([&] { return RewriteWithExiv2(properties, thumbnail, dimensions, encoded); });
}

GpStatus CheckPropertiesKept(const std::vector<PictureProperty>& properties, const std::vector<std::uint8_t>& encoded,
                             std::uint32_t& missing) noexcept
{
    missing = 0;
    PrepareImageReader();
    return Guarded([&] { return CheckWithExiv2(properties, encoded, missing); });
}

}  // namespace quorrin

namespace quorrin {

void ReadExifDateAndModel(const std::uint8_t* data, std::size_t size, std::string& date, std::string& model) noexcept
{
    date.clear();
    model.clear();
    if (data == nullptr || size < 8 || size > std::numeric_limits<std::uint32_t>::max()) {
        return;
    }
    PrepareImageReader();
    const GpStatus status = Guarded([&] {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, data, static_cast<std::uint32_t>(size));
        // The text of an ASCII entry up to its first NUL; a block that is a TIFF structure of its own files its EXIF
        // entries under the first directory, so any directory's entry counts.
        const auto text = [&](std::uint16_t tag) {
            for (const Exiv2::Exifdatum& datum : exif) {
                if (datum.tag() == tag && datum.typeId() == Exiv2::asciiString) {
                    std::string value = datum.toString();
                    return value.substr(0, value.find('\0'));
                }
            }
            return std::string();
        };
        date = text(36867);
        if (date.empty()) {
            date = text(306);  // DateTime
        }
        model = text(272);
        return kGpOk;
    });
    if (status != kGpOk) {
        date.clear();
        model.clear();
    }
}

}  // namespace quorrin
