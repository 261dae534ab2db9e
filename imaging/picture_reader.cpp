#include "imaging/picture_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <exception>
#include <limits>
#include <mutex>
#include <new>

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

#include "imaging/bmff_boxes.h"
#include "imaging/picture_pixels.h"
#include "imaging/picture_saving.h"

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

// exiv2's image types that are still pictures. The ISO base media type is one only for still-picture brands.
bool IsStillPictureType(int type)
{
    switch (type) {
        case Exiv2::ImageType::jpeg:
        case Exiv2::ImageType::tiff:  // also DNG, NEF, PEF, ARW, SR2, SRW
        case Exiv2::ImageType::cr2:
        case Exiv2::ImageType::crw:
        case Exiv2::ImageType::mrw:
        case Exiv2::ImageType::orf:
        case Exiv2::ImageType::raf:
        case Exiv2::ImageType::rw2:
        case Exiv2::ImageType::png:
        case Exiv2::ImageType::gif:
        case Exiv2::ImageType::bmp:
        case Exiv2::ImageType::jp2:
        case Exiv2::ImageType::webp:
        case Exiv2::ImageType::bmff:
            return true;
        default:
            // exv and xmp (metadata only), psd, tga, pgf, eps (documents), riff, mkv, qtime, asf (videos). A video
            // is never read: exiv2's video readers can loop forever or abort on a damaged file.
            return false;
    }
}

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

// A file reader that stays open from its first open to its destruction. exiv2 opens and closes its reader for
// the type check and again for the metadata; holding the one open file saves those system calls on every picture.
class HeldOpenFileIo : public Exiv2::FileIo {
public:
    using Exiv2::FileIo::FileIo;
    int open() override { return isopen() ? seek(0, Exiv2::BasicIo::beg) : Exiv2::FileIo::open(); }
    int close() override { return 0; }  // the destructor closes the file
};

// The format identifier of exiv2's picture types, and whether the pixel decoder reads the type. TIFF-based
// camera raws that exiv2 types as TIFF decode as the TIFF picture of their first directory.
void NoteFormat(int type, GpImage& picture)
{
    picture.decodable = true;
    switch (type) {
        case Exiv2::ImageType::jpeg:
            picture.rawFormat = kImageFormatJPEG;
            break;
        case Exiv2::ImageType::png:
            picture.rawFormat = kImageFormatPNG;
            break;
        case Exiv2::ImageType::gif:
            picture.rawFormat = kImageFormatGIF;
            break;
        case Exiv2::ImageType::bmp:
            picture.rawFormat = kImageFormatBMP;
            break;
        case Exiv2::ImageType::tiff:
            picture.rawFormat = kImageFormatTIFF;
            break;
        case Exiv2::ImageType::webp:
            picture.rawFormat = kImageFormatUndefined;  // the library documents no identifier for WebP
            break;
        default:
            picture.rawFormat = kImageFormatUndefined;  // raws, JPEG 2000, HEIF/AVIF/CR3/JPEG XL: metadata only
            picture.decodable = false;
            break;
    }
}

// Where exiv2's reader reads from, for the few boxes that are read without it (opened only when needed).
struct PictureSource {
    const std::string* path = nullptr;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    ReadOnlyFile Open() const { return path != nullptr ? ReadOnlyFile(*path) : ReadOnlyFile(data, size); }
};

// Pictures that exiv2 does not recognise although the pixel decoder reads them: icons, and very small files of the
// common formats (exiv2's type check needs more bytes than a tiny GIF or PNG has). They load without properties.
GpStatus RecogniseBySignature(const ReadOnlyFile& file, GpImage& picture)
{
    struct Signature {
        std::vector<std::uint8_t> bytes;
        Guid format;
    };
    static const Signature signatures[] = {
        {{'G', 'I', 'F', '8', '7', 'a'}, kImageFormatGIF},
        {{'G', 'I', 'F', '8', '9', 'a'}, kImageFormatGIF},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, kImageFormatPNG},
        {{'B', 'M'}, kImageFormatBMP},
        {{0xFF, 0xD8, 0xFF}, kImageFormatJPEG},
        {{'I', 'I', 0x2A, 0x00}, kImageFormatTIFF},
        {{'M', 'M', 0x00, 0x2A}, kImageFormatTIFF},
        {{0x00, 0x00, 0x01, 0x00}, kImageFormatIcon},
    };
    std::vector<std::uint8_t> head;
    if (!file.Read(0, std::min<std::uint64_t>(8, file.Size()), head)) {
        return kGpUnknownImageFormat;
    }
    for (const Signature& signature : signatures) {
        if (head.size() >= signature.bytes.size() &&
            std::equal(signature.bytes.begin(), signature.bytes.end(), head.begin())) {
            picture.rawFormat = signature.format;
            picture.decodable = true;
            return kGpOk;
        }
    }
    return kGpUnknownImageFormat;
}

GpStatus ReadWithExiv2(Exiv2::BasicIo::AutoPtr io, const PictureSource& source, GpImage& picture, bool& canonRaw)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
    if (image.get() == nullptr) {
        return RecogniseBySignature(source.Open(), picture);
    }
    if (!IsStillPictureType(image->imageType())) {
        return kGpUnknownImageFormat;
    }
    if (image->imageType() == Exiv2::ImageType::bmff) {
        const std::vector<BoxType> brands = ReadBrands(source.Open());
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

GpStatus WriteWithExiv2(const std::vector<PictureProperty>& properties, std::vector<std::uint8_t>& encoded)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(encoded.data(), static_cast<long>(encoded.size()));
    if (image.get() == nullptr) {
        return kGpUnknownImageFormat;
    }
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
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
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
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

}  // namespace

GpImage::GpImage() = default;

GpImage::~GpImage()
{
    if (stream != nullptr) {
        StreamRelease(stream);
    }
}

const PictureProperty* GpImage::Find(std::uint32_t id) const
{
    const auto found =
        std::find_if(properties.begin(), properties.end(), [id](const PictureProperty& p) { return p.id == id; });
    return found == properties.end() ? nullptr : &*found;
}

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
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? kGpFileNotFound
               : errno == EACCES                   ? kGpAccessDenied
                                                   : kGpWin32Error;
    }
    if (!S_ISREG(info.st_mode)) {
        return kGpUnknownImageFormat;
    }
    picture.path = path;
    picture.identity = {info.st_dev, info.st_ino, info.st_size,
                        std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
    // A file reader of its own, so that no name is ever taken for a web address.
    return ReadMetadata(Exiv2::BasicIo::AutoPtr(new HeldOpenFileIo(path)), PictureSource{&path, nullptr, 0}, picture);
}

GpStatus ReadPictureBytes(const std::uint8_t* data, std::size_t size, GpImage& picture) noexcept
{
    picture.properties.clear();
    if (data == nullptr || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<long>::max())) {
        return kGpUnknownImageFormat;
    }
    Exiv2::BasicIo::AutoPtr io;
    const GpStatus status = Guarded([&] {
        io.reset(new Exiv2::MemIo(data, static_cast<long>(size)));
        return kGpOk;
    });
    if (status != kGpOk) {
        return status;
    }
    return ReadMetadata(std::move(io), PictureSource{nullptr, data, size}, picture);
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
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(data, static_cast<long>(size));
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

}  // namespace quorrin
