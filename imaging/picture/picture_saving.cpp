#include "imaging/picture/picture_saving.h"

#include <cerrno>
#include <string_view>

#include "imaging/codes/memory_limit.h"
#include "imaging/picture/picture_metadata.h"
#include "imaging/picture/picture_pixels.h"
#include "imaging/picture/png_chunks.h"
#include "platform/file_system.h"

namespace quorrin {

namespace {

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
    return session.frames->Size() > PictureMemoryLimit() ? kGpOutOfMemory : kGpOk;
}

// An animation's loop count (property 0x5101), -1 without one.
int LoopCount(const GpImage& picture)
{
    const PictureProperty* loops = picture.Find(kPropertyTagLoopCount);
    return loops != nullptr && loops->value.size() == 2 ? loops->value[0] | loops->value[1] << 8 : -1;
}

// A PNG picture's properties go into an eXIf chunk: exiv2 would write them as a text chunk of hexadecimal digits.
GpStatus PutIntoPng(const std::vector<PictureProperty>& properties, std::vector<std::uint8_t>& encoded)
{
    std::vector<std::uint8_t> block;
    if (const GpStatus status = EncodeExifBlock(properties, block); status != kGpOk) {
        return status;
    }
    return block.empty() || PutPngChunk("eXIf", block, encoded) ? kGpOk : kGpGenericError;
}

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
    if (const GpStatus status = EnsurePixels(picture); status != kGpOk) {
        return status;
    }
    try {
        if (options.saveFlag == SaveFlag::MultiFrame) {
            FinishSave(picture);  // a session left open by an earlier save ends here
            auto session = std::make_unique<SaveSession>();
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
            if (status != kGpOk && picture.session->failure == kGpOk) {
                picture.session->failure = status;
            }
            return status;
        }
        case SaveFlag::Flush:
        case SaveFlag::LastFrame:
            return FinishSave(picture);
        default:
            return kGpInvalidParameter;
    }
}

GpStatus FinishSave(GpImage& picture) noexcept
{
    if (picture.session == nullptr) {
        return kGpOk;
    }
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

}  // namespace quorrin
