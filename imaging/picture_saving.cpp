/*
 * Encodes a picture's active frame and delivers the bytes to a stream or a file, with the
 * picture's properties written into JPEG and TIFF output. A plain save does all this within
 * SavePicture. A multi-frame save leaves a session on the picture instead: SavePicture opens it
 * with the first page, ContinueSave adds further pages, and FinishSave encodes and delivers them
 * together, so nothing reaches the target before then. Both ways end in Deliver, and failures come
 * back as status codes.
 */
#include "imaging/picture_saving.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "imaging/picture_pixels.h"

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

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    // A write may take fewer bytes than asked: if 4 of 10 are taken, the next call starts at
    // offset 4 with 6 left. An interrupted call is repeated; after another failed call errno is
    // left for the caller.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool CarriesProperties(const EncoderDescription& encoder)
{
    return encoder.clsid == kJpegEncoderClsid || encoder.clsid == kTiffEncoderClsid;
}

GpStatus Deliver(const EncoderDescription& encoder, const std::vector<PictureProperty>& properties,
                 std::vector<std::uint8_t>& encoded, const SaveTarget& target)
{
    // This must come before delivery, because WriteProperties replaces the contents of `encoded`
    // with a rewritten picture.
    if (CarriesProperties(encoder) && !properties.empty()) {
        if (const GpStatus status = WriteProperties(properties, encoded); status != kGpOk) {
            return status;
        }
    }
    if (target.stream != nullptr) {
        return StreamWrite(target.stream, encoded.data(), encoded.size()) ? kGpOk : kGpOutOfMemory;
    }
    return WriteFileReplacing(target.path, encoded);
}

}  // namespace

SaveSession::~SaveSession()
{
    if (target.stream != nullptr) {
        StreamRelease(target.stream);
    }
}

// Writes a temporary file beside `path` and renames it over the target, so a failed write leaves
// an existing file as it was. Sharing the directory lets the rename replace the name in one step.
GpStatus WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes) noexcept
{
    if (path.empty()) {
        return kGpInvalidParameter;
    }
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    // For a.jpg, process 42 and counter 7 the name is a.jpg.42-7.saving. A name already taken
    // moves on to the next counter value; other errors end the save at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%d-%u.saving", static_cast<int>(::getpid()), counter++);
        temporary = path + suffix;
        // Created like any new file (the umask applies); never follows or replaces something already there.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) {
            return StatusOfErrno(errno);
        }
    }
    if (fd < 0) {
        return kGpWin32Error;
    }
    struct stat existing {};
    // The rename puts a new file in place of the old one, so the old permission bits are copied
    // first: a 0640 file stays 0640.
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        ::fchmod(fd, existing.st_mode & 0777);
    }
    bool written = WriteAll(fd, bytes);
    // Kept at once, since the later close and unlink calls may change errno.
    int error = written ? 0 : errno;
    // Closing can report a write error that the writes did not, so the rename waits for it.
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return StatusOfErrno(error);
    }
    return kGpOk;
}

GpStatus SavePicture(GpImage& picture, const EncoderDescription& encoder, const SaveOptions& options,
                     const SaveTarget& target) noexcept
{
    if (options.saveFlag != SaveFlag::None && options.saveFlag != SaveFlag::MultiFrame) {
        return kGpInvalidParameter;  // the flags that continue a save belong to SaveAdd
    }
    if (const GpStatus status = EnsurePixels(picture); status != kGpOk) {
        return status;
    }
    try {
        if (options.saveFlag == SaveFlag::MultiFrame) {
            FinishSave(picture);  // a session left open by an earlier save ends here
            auto session = std::make_unique<SaveSession>();
            // Only the address is kept, so the encoder description must outlive the session.
            session->encoder = &encoder;
            session->options = options;
            session->target = target;
            // Copied now: changes to the picture's properties between pages do not reach the
            // finished file.
            session->properties = picture.properties;
            if (const GpStatus status = session->pages.Add(picture.pixels->Active(), options); status != kGpOk) {
                return status;
            }
            if (target.stream != nullptr) {
                StreamAddRef(target.stream);
            }
            // Attached only once the first page is in, so a failed start leaves no session for
            // ContinueSave to find.
            picture.session = std::move(session);
            return kGpOk;
        }
        std::vector<std::uint8_t> encoded;
        if (const GpStatus status = EncodeFrame(encoder, picture.pixels->Active(), options, encoded); status != kGpOk) {
            return status;
        }
        return Deliver(encoder, picture.properties, encoded, target);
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
        case SaveFlag::Page: {
            if (const GpStatus status = EnsurePixels(page); status != kGpOk) {
                return status;
            }
            // Pages are added with the options the session was opened with; from this call's
            // options only the flag counts.
            return picture.session->pages.Add(page.pixels->Active(), picture.session->options);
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
    // Taken off the picture before encoding, so the session ends even when finishing fails: a
    // second FinishSave returns kGpOk without writing, and ContinueSave returns kGpWrongState.
    const std::unique_ptr<SaveSession> session = std::move(picture.session);
    try {
        std::vector<std::uint8_t> encoded;
        if (const GpStatus status = session->pages.Finish(encoded); status != kGpOk) {
            return status;
        }
        return Deliver(*session->encoder, session->properties, encoded, session->target);
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    } catch (...) {
        return kGpGenericError;
    }
}

}  // namespace quorrin
