#include "imaging/picture_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <exception>
#include <mutex>
#include <new>

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

#include "imaging/bmff_boxes.h"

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

GpStatus ReadWithExiv2(const std::string& path, GpImage& picture, bool& canonRaw)
{
    // A file reader of its own, so that no name is ever taken for a web address.
    Exiv2::BasicIo::AutoPtr io(new HeldOpenFileIo(path));
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
    if (image.get() == nullptr || !IsStillPictureType(image->imageType())) {
        return kGpUnknownImageFormat;
    }
    if (image->imageType() == Exiv2::ImageType::bmff) {
        const std::vector<BoxType> brands = ReadBrands(ReadOnlyFile(path));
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
    return kGpOk;
}

// CR3 files whose other boxes exiv2 rejects (a cut-down preview, say) still carry their two TIFF structures.
GpStatus ReadCanonRawDirectly(const std::string& path, GpImage& picture)
{
    CanonRawTiffBlocks blocks;
    if (!ReadCanonRawTiffBlocks(ReadOnlyFile(path), blocks)) {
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

}  // namespace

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
    PrepareImageReader();
    bool canonRaw = false;
    const GpStatus status = Guarded([&] { return ReadWithExiv2(path, picture, canonRaw); });
    if (status == kGpOk || !canonRaw) {
        if (status != kGpOk) {
            picture.properties.clear();
        }
        return status;
    }
    picture.properties.clear();
    const GpStatus direct = Guarded([&] { return ReadCanonRawDirectly(path, picture); });
    if (direct != kGpOk) {
        picture.properties.clear();
        return status;
    }
    return kGpOk;
}

}  // namespace quorrin
