#include "imaging/picture/picture.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace quorrin {

namespace {

std::atomic<std::size_t> livePictures{0};

}  // namespace

GpImage::GpImage() = default;

GpImage::~GpImage()
{
    // A multi-page save under way is completed (by its deleter) while the rest of the picture is still whole.
    session.reset();
    pixels.reset();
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

GpImage* NewPicture() noexcept
{
    auto* picture = new (std::nothrow) GpImage;
    if (picture != nullptr) {
        ++livePictures;
    }
    return picture;
}

void DeletePicture(GpImage* picture) noexcept
{
    if (picture != nullptr) {
        delete picture;
        --livePictures;
    }
}

std::size_t LivePictureCount() noexcept { return livePictures.load(); }

}  // namespace quorrin
