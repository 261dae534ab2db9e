/*
 * Turns a picture into the bytes of a file and hands them to a path or a memory stream. An
 * ordinary save encodes the active frame, then Deliver puts the properties in, checks that they
 * are there and writes. A multi-frame save keeps a session on the picture between calls:
 * SavePicture opens it with the first frame, ContinueSave adds pages, and the file is written only
 * when FinishSave or the release of the picture completes it. SaveKeepingData takes another path,
 * editing the encoded bytes the picture was loaded from instead of encoding its pixels. In both
 * paths the target is written last, so an earlier failure leaves it untouched.
 */
#include "imaging/picture/picture_saving.h"

#include <cerrno>
#include <string_view>

#include "imaging/codes/memory_limit.h"
#include "imaging/picture/encoded_picture.h"
#include "imaging/picture/jpeg_segments.h"
#include "imaging/picture/jpeg_transform.h"
#include "imaging/picture/picture_metadata.h"
#include "imaging/picture/qt_writers.h"

#include <QImage>
#include <QTransform>
#include "imaging/picture/picture_pixels.h"
#include "imaging/picture/png_chunks.h"
#include "platform/file_system.h"

namespace quorrin {

namespace {

// Errors outside the listed ones, a full disk (ENOSPC) for instance, come out as kGpWin32Error.
GpStatus StatusOfErrno(int error)
{
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return kGpFileNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return kGpAccessDenied;
        case ENOMEM:
            return kGpOutOfMemory;
        default:
            return kGpWin32Error;
    }
}

// The delay of the picture's active frame in a GIF's units (hundredths of a second).
int FrameDelay(const GpImage& picture)
{
    const std::vector<int>& delays = picture.pixels->delays;
    return picture.pixels->active < delays.size() ? delays[picture.pixels->active] / 10 : 0;
}

// Adds the active frame of `page` to the session's file, which may grow to the memory limit for one picture.
GpStatus AddFrame(SaveSession& session, const GpImage& page)
{
    if (const GpStatus status = session.frames->AddFrame(page.pixels->Active(), FrameDelay(page), session.options);
        status != kGpOk) {
        return status;
    }
    // The size is known only after the frame has gone in, so a frame that crosses the limit is in
    // the encoder already when this fails. A file of exactly the limit passes.
    return session.frames->Size() > PictureMemoryLimit() ? kGpOutOfMemory : kGpOk;
}

// An animation's loop count (property 0x5101), -1 without one.
int LoopCount(const GpImage& picture)
{
    const PictureProperty* loops = picture.Find(kPropertyTagLoopCount);
    // The value is stored low byte first: {0x2C, 0x01} gives 0x2C | 0x01 << 8 = 300. A value of
    // another length counts as no loop count.
    return loops != nullptr && loops->value.size() == 2 ? loops->value[0] | loops->value[1] << 8 : -1;
}

// A PNG picture's properties go into an eXIf chunk: exiv2 would write them as a text chunk of hexadecimal digits.
// With `always`, a picture without properties gets an empty block in place of the one it had.
GpStatus PutIntoPng(const std::vector<PictureProperty>& properties, std::vector<std::uint8_t>& encoded,
                    bool always = false)
{
    std::vector<std::uint8_t> block;
    if (const GpStatus status = EncodeExifBlock(properties, block); status != kGpOk) {
        return status;
    }
    if (block.empty() && always) {
        block = {'I', 'I', 0x2A, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // one directory of no entries
    }
    // With an empty block and no `always`, `encoded` stays as it was and the result is kGpOk;
    // otherwise a chunk that cannot be put in is a kGpGenericError.
    return block.empty() || PutPngChunk("eXIf", block, encoded) ? kGpOk : kGpGenericError;
}

// The directories of a TIFF structure, counted along their chain (a loop or a pointer out of it ends the count).
std::size_t CountTiffDirectories(const std::vector<std::uint8_t>& tiff)
{
    // Eight bytes are the header, a byte-order mark given twice (II or MM) and the offset of the
    // first directory at 4. Bytes that begin otherwise, such as a JPEG picture's 0xFF, count as 0
    // directories.
    if (tiff.size() < 8 || (tiff[0] != 'I' && tiff[0] != 'M') || tiff[0] != tiff[1]) {
        return 0;
    }
    const bool little = tiff[0] == 'I';
    // Puts the number together from its lowest byte up, wherever the file's byte order has that
    // byte. It checks no bounds, so callers must have made sure that `at + bytes` lies within the
    // data.
    const auto read = [&](std::size_t at, int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint32_t byte = tiff[at + static_cast<std::size_t>(little ? i : bytes - 1 - i)];
            value |= byte << (8 * i);
        }
        return value;
    };
    std::size_t count = 0;
    std::size_t at = read(4, 4);
    // A directory takes at least 6 bytes (a 2-byte entry count and a 4-byte link), so size / 6
    // bounds how many there can be. For the 14-byte empty block of PutIntoPng: at = 8, no entries,
    // end = 10, and 10 + 4 just fits, so the count is 1; the link of 0 then ends the walk.
    while (at != 0 && at + 2 <= tiff.size() && count < tiff.size() / 6) {
        // Each entry is 12 bytes, and the link to the next directory follows the last one. A
        // directory whose entries or link run past the data is not counted.
        const std::size_t end = at + 2 + 12 * std::size_t{read(at, 2)};
        if (end + 4 > tiff.size()) {
            break;
        }
        ++count;
        const std::size_t next = read(end, 4);
        if (next <= at) {
            break;  // directories run forward in files this library reads again; anything else ends here
        }
        at = next;
    }
    return count;
}

// The picture's embedded thumbnail turned as the picture is (a JPEG picture again); empty when it has none.
std::vector<std::uint8_t> TurnedThumbnail(const std::vector<std::uint8_t>& original, std::int32_t rotateFlipType)
{
    std::vector<std::uint8_t> embedded;
    // A JPEG picture begins with 0xFF; an uncompressed thumbnail comes as a TIFF picture and is
    // dropped here. Every failure in this function gives an empty result rather than an error, so
    // a bad thumbnail does not stop the save.
    if (ReadEmbeddedThumbnail(original.data(), original.size(), embedded) != kGpOk || embedded.empty() ||
        embedded[0] != 0xFF) {
        return {};
    }
    QImage thumbnail;
    if (!thumbnail.loadFromData(embedded.data(), static_cast<int>(embedded.size())) ||
        static_cast<std::size_t>(thumbnail.sizeInBytes()) > PictureMemoryLimit()) {
        return {};
    }
    // The rotate-flip types run from 0 to 7: the remainder by 4 is the number of clockwise quarter
    // turns, and 4 and up add a horizontal flip. Type 5 is thus one quarter turn, then the flip.
    // The order matters, since flipping before a quarter turn gives another picture.
    const int quarterTurns = rotateFlipType % 4;
    if (quarterTurns != 0) {
        thumbnail = thumbnail.transformed(QTransform().rotate(90.0 * quarterTurns));
    }
    if (rotateFlipType >= kRotateNoneFlipX) {
        thumbnail = thumbnail.mirrored(true, false);
    }
    JpegSegments segments;
    SaveOptions options;
    // Encodes at about the quality the thumbnail had; when its segments cannot be read, the
    // default of SaveOptions stands.
    if (ReadJpegSegments(embedded, segments)) {
        options.quality = EstimateJpegQuality(segments);
    }
    std::vector<std::uint8_t> turned;
    return EncodeJpeg(thumbnail, options, turned) == kGpOk ? turned : std::vector<std::uint8_t>{};
}

// A 32-bit size tag of the EXIF sub-directory.
PictureProperty SizeTag(std::uint32_t id, int value)
{
    // Low byte first, as property values are stored: 4000 is 0x0FA0 and becomes {0xA0, 0x0F, 0,
    // 0}.
    const auto size = static_cast<std::uint32_t>(value);
    return {id,
            kPropertyTagTypeLong,
            true,
            {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
             static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)}};
}

// Works on copies of the encoded bytes and of the properties, so the picture itself stays as it
// was, even after a turn. The size of a JPEG picture goes back to the caller through `request`.
GpStatus KeepData(GpImage& picture, const PictureFormat& format, KeptDataSave& request, const SaveTarget& target)
{
    EncodedPicture encoded;
    if (const GpStatus status = ReadEncodedPicture(picture, encoded); status != kGpOk) {
        return status;
    }
    std::vector<std::uint8_t> bytes(encoded.bytes.begin(), encoded.bytes.end());
    std::vector<PictureProperty> properties = picture.properties;
    std::vector<PictureProperty> dimensions;
    std::vector<std::uint8_t> thumbnail;
    JpegSegments segments;
    if (format.facts.id == kImageFormatJPEG && ReadJpegSegments(bytes, segments)) {
        request.width = segments.width;
        request.height = segments.height;
    }
    if (request.rotateFlipType != kRotateNoneFlipNone) {
        std::vector<std::uint8_t> turned;
        if (const GpStatus status = TransformJpeg(bytes, request.rotateFlipType, request.trim, PictureMemoryLimit(),
                                                  turned, request.width, request.height);
            status != kGpOk) {
            return status;
        }
        // The orientation tag has to follow the turn, or a viewer that obeys it would show the
        // turned pixels wrongly. A tag of another type or length is left alone.
        for (PictureProperty& property : properties) {
            if (property.id == 0x0112 && property.type == kPropertyTagTypeShort && property.value.size() == 2) {
                const int orientation =
                    OrientationAfter(property.value[0] | property.value[1] << 8, request.rotateFlipType);
                property.value = {static_cast<std::uint8_t>(orientation), 0};
            }
        }
        dimensions = {SizeTag(0xA002, request.width), SizeTag(0xA003, request.height)};
        // Must come before the swap: the thumbnail is read from the bytes as they were and turned
        // here, while `turned` already holds the new picture.
        thumbnail = TurnedThumbnail(bytes, request.rotateFlipType);
        bytes.swap(turned);
    }
    if (format.encoder.properties == PropertyPlace::PngChunk) {
        if (const GpStatus status = PutIntoPng(properties, bytes, true); status != kGpOk) {
            return status;
        }
    } else {
        // Counted before the rewrite to compare with the count after it. For other formats this is
        // 0, which no later count can fall below, so the comparison has no effect on them.
        const std::size_t directories = format.facts.id == kImageFormatTIFF ? CountTiffDirectories(bytes) : 0;
        if (const GpStatus status = RewriteProperties(properties, &thumbnail, dimensions, bytes); status != kGpOk) {
            return status;
        }
        if (CountTiffDirectories(bytes) < directories) {
            return kGpNotImplemented;  // exiv2 keeps only the directories it knows of a TIFF file
        }
    }
    std::uint32_t missing = 0;
    // The finished bytes are checked before the target is touched, so a property that was lost
    // fails the save instead of replacing a good file.
    if (const GpStatus status = CheckPropertiesKept(properties, bytes, missing); status != kGpOk) {
        return status;
    }
    if (target.stream != nullptr) {
        return StreamWrite(target.stream, bytes.data(), bytes.size()) ? kGpOk : kGpOutOfMemory;
    }
    return WriteFileReplacing(target.path, bytes);
}

// The common last step of a plain save and of a completed session; `encoded` is changed in place.
// Without properties, the encoder's bytes are written as they are, with neither a rewrite nor a
// check.
GpStatus Deliver(const PictureFormat& format, const std::vector<PictureProperty>& properties,
                 std::vector<std::uint8_t>& encoded, const SaveTarget& target)
{
    if (format.encoder.properties == PropertyPlace::ExifBlock && !properties.empty()) {
        if (const GpStatus status = WriteProperties(properties, encoded); status != kGpOk) {
            return status;
        }
    }
    if (format.encoder.properties == PropertyPlace::PngChunk && !properties.empty()) {
        if (const GpStatus status = PutIntoPng(properties, encoded); status != kGpOk) {
            return status;
        }
    }
    if (format.encoder.properties != PropertyPlace::None && !properties.empty()) {
        std::uint32_t missing = 0;
        if (const GpStatus status = CheckPropertiesKept(properties, encoded, missing); status != kGpOk) {
            return status;  // a file without a property asked for is not the file asked for
        }
    }
    if (target.stream != nullptr) {
        return StreamWrite(target.stream, encoded.data(), encoded.size()) ? kGpOk : kGpOutOfMemory;
    }
    return WriteFileReplacing(target.path, encoded);
}

// Writes the file of a session and frees it.
GpStatus Complete(const std::unique_ptr<SaveSession> session) noexcept
{
    if (session->failure != kGpOk) {
        return session->failure;
    }
    try {
        std::vector<std::uint8_t> encoded;
        if (const GpStatus status = session->frames->Finish(encoded); status != kGpOk) {
            return status;
        }
        // A limit of 0 means no limit. With a limit of 1, a file of one page keeps its properties
        // and one of three pages loses them; clearing the list also makes Deliver skip its check,
        // which would otherwise fail.
        const std::size_t most = session->format->encoder.mostFramesWithProperties;
        if (most != 0 && session->frames->Count() > most) {
            session->properties.clear();  // every page rather than the properties
        }
        return Deliver(*session->format, session->properties, encoded, session->target);
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    } catch (...) {
        return kGpGenericError;
    }
}

// A session still under way when its picture goes completes its file, as disposing of a picture does.
void CompleteWhenReleased(SaveSession* session) noexcept { Complete(std::unique_ptr<SaveSession>(session)); }

}  // namespace

SaveSession::~SaveSession()
{
    if (target.stream != nullptr) {
        StreamRelease(target.stream);
    }
}

GpStatus WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes) noexcept
{
    if (path.empty()) {
        return kGpInvalidParameter;
    }
    if (!ReplaceFileWhole(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        // errno is read right after the failed call, before another call can overwrite it.
        return StatusOfErrno(errno);
    }
    return kGpOk;
}

GpStatus SavePicture(GpImage& picture, const PictureFormat& format, const SaveOptions& options,
                     const SaveTarget& target) noexcept
{
    if ((options.saveFlag != SaveFlag::None && options.saveFlag != SaveFlag::MultiFrame) ||
        (options.saveFlag == SaveFlag::MultiFrame && format.encoder.frames == nullptr)) {
        return kGpInvalidParameter;  // the flags that continue a save belong to SaveAdd; a format of one frame has none
    }
    // Both ways of saving below read the active frame, which exists only once the pixels have been
    // made.
    if (const GpStatus status = EnsurePixels(picture); status != kGpOk) {
        return status;
    }
    try {
        if (options.saveFlag == SaveFlag::MultiFrame) {
            // A picture holds one session at a time, so the earlier one must be gone before the
            // new one takes its place. Its status is not reported.
            FinishSave(picture);  // a session left open by an earlier save ends here
            auto session = std::make_unique<SaveSession>();
            // Only the address is kept, so `format` must outlive the session. Options, loop count
            // and properties are copied, so later changes to the picture do not reach the file.
            session->format = &format;
            session->frames = format.encoder.frames();
            session->options = options;
            session->options.loopCount = LoopCount(picture);
            session->target = target;
            session->properties = picture.properties;
            if (const GpStatus status = AddFrame(*session, picture); status != kGpOk) {
                return status;
            }
            if (target.stream != nullptr) {
                StreamAddRef(target.stream);
            }
            // The deleter has no function by default, so it must be given one here. From this
            // point, releasing the picture completes the file.
            picture.session = SessionPointer(session.release(), {&CompleteWhenReleased});
            return kGpOk;
        }
        std::vector<std::uint8_t> encoded;
        SaveOptions still = options;
        still.loopCount = LoopCount(picture);
        if (const GpStatus status = format.encoder.encode(picture.pixels->Active(), still, encoded); status != kGpOk) {
            return status;
        }
        return Deliver(format, picture.properties, encoded, target);
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    } catch (...) {
        return kGpGenericError;
    }
}

// Adds the active frame of `page`, which may be `picture` itself with another frame selected. Of
// `options` only the save flag counts: pages are encoded with the options the session began with.
GpStatus ContinueSave(GpImage& picture, GpImage& page, const SaveOptions& options) noexcept
{
    if (picture.session == nullptr) {
        return kGpWrongState;
    }
    switch (options.saveFlag) {
        case SaveFlag::Page:
        case SaveFlag::Time: {
            GpStatus status = EnsurePixels(page);
            if (status == kGpOk) {
                status = AddFrame(*picture.session, page);
            }
            // The first failure is kept and later ones do not replace it. The session stays open,
            // but completing it will return this failure instead of writing a file that lacks a
            // page.
            if (status != kGpOk && picture.session->failure == kGpOk) {
                picture.session->failure = status;
            }
            return status;
        }
        case SaveFlag::Flush:
        case SaveFlag::LastFrame:
            return FinishSave(picture);
        // A flag that does not continue a save leaves the session open and unmarked, so the caller
        // can go on with it.
        default:
            return kGpInvalidParameter;
    }
}

GpStatus FinishSave(GpImage& picture) noexcept
{
    if (picture.session == nullptr) {
        return kGpOk;
    }
    // The session is taken off the picture first and given a plain owner, because the picture's
    // own deleter would complete it as well. It is gone even when completing fails, so a second
    // call finds none and returns kGpOk.
    return Complete(std::unique_ptr<SaveSession>(picture.session.release()));
}

GpStatus AbandonSave(GpImage& picture) noexcept
{
    if (picture.session == nullptr) {
        return kGpWrongState;
    }
    delete picture.session.release();  // not through the part's deleter, which would complete the file
    return kGpOk;
}

// Needs no decoded pixels and makes none. What this path cannot do gives kGpNotImplemented, and
// that is tested before the range of the turn: a turn asked of a format other than JPEG gets it
// whatever its number.
GpStatus SaveKeepingData(GpImage& picture, const PictureFormat& format, KeptDataSave& request,
                         const SaveTarget& target) noexcept
{
    if (format.facts.id != picture.rawFormat || !picture.decodable ||
        format.encoder.properties == PropertyPlace::None ||
        (request.rotateFlipType != kRotateNoneFlipNone && format.facts.id != kImageFormatJPEG)) {
        return kGpNotImplemented;
    }
    if (request.rotateFlipType < kRotateNoneFlipNone || request.rotateFlipType > kRotate270FlipX) {
        return kGpInvalidParameter;
    }
    // Without pixels no frame can have been changed. One changed frame is enough to refuse, even
    // if it is not the active one, since the encoded bytes would bring back its old state.
    if (picture.pixels != nullptr) {
        for (const bool edited : picture.pixels->edited) {
            if (edited) {
                return kGpNotImplemented;  // the file no longer shows the picture
            }
        }
    }
    try {
        return KeepData(picture, format, request, target);
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    } catch (...) {
        return kGpGenericError;
    }
}

GpStatus EstimateQuality(const GpImage& picture, int& quality) noexcept
{
    quality = -1;
    if (picture.rawFormat != kImageFormatJPEG) {
        return kGpUnknownImageFormat;
    }
    try {
        EncodedPicture encoded;
        if (const GpStatus status = ReadEncodedPicture(picture, encoded); status != kGpOk) {
            return status;
        }
        JpegSegments segments;
        if (!ReadJpegSegments(encoded.bytes, segments)) {
            return kGpUnknownImageFormat;
        }
        quality = EstimateJpegQuality(segments);
        // An estimate of 0 or less means that the quality could not be told, and counts as a
        // failure.
        return quality > 0 ? kGpOk : kGpUnknownImageFormat;
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    }
}

}  // namespace quorrin
