#include "imaging/picture/png_decoding.h"

#include <png.h>

#include <QtGlobal>

#include <cstring>
#include <new>
#include <vector>

namespace quorrin {

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

void ReadInput(png_structp png, png_bytep out, png_size_t count)
{
    auto* input = static_cast<Input*>(png_get_io_ptr(png));
    if (count > input->size - input->at) {
        png_error(png, "the data ends early");
    }
    std::memcpy(out, input->data + input->at, count);
    input->at += count;
}

// libpng reports through these; an error ends the decoding (longjmp back to the step under way).
void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// As Qt reports libpng's warnings when it reads: shown or not with the other library warnings.
void Warn(png_structp, png_const_charp message) { qWarning("libpng warning: %s", message); }

// The two steps below run between setjmp and libpng's calls only; they hold nothing that needs destroying, so that a
// longjmp out of libpng leaves nothing behind.

// Reads the header and sets the transformations: samples as stored, 16 bits in the machine's order, the transparent
// colour made an alpha channel, grey made RGB. False for damaged data.
bool ReadHeader(png_structp png, png_infop info, std::uint32_t& width, std::uint32_t& height, std::size_t& rowBytes)
{
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_read_info(png, info);
    png_set_expand(png);  // palette and low-depth grey to 8 bits, tRNS to alpha
    png_set_expand_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);  // opaque, where no tRNS chunk gives alpha
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_swap(png);
#endif
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

class ReadStruct {
public:
    ReadStruct() : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn))
    {
        if (png_ != nullptr) {
            info_ = png_create_info_struct(png_);
        }
    }
    ~ReadStruct() { png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr); }
    ReadStruct(const ReadStruct&) = delete;
    ReadStruct& operator=(const ReadStruct&) = delete;

    png_structp Png() const { return png_; }
    png_infop Info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

}  // namespace

GpStatus DecodeSixteenBitPng(std::span<const std::uint8_t> bytes, std::size_t limit, QImage& frame) noexcept
{
    try {
        ReadStruct read;
        if (read.Png() == nullptr || read.Info() == nullptr) {
            return kGpOutOfMemory;
        }
        Input input{bytes.data(), bytes.size(), 0};
        png_set_read_fn(read.Png(), &input, ReadInput);
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::size_t rowBytes = 0;
        if (!ReadHeader(read.Png(), read.Info(), width, height, rowBytes)) {
            return kGpGenericError;
        }
        if (std::uint64_t{width} * height > limit / 8) {
            return kGpOutOfMemory;
        }
        QImage pixels(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGBA64);
        if (pixels.isNull()) {
            return kGpOutOfMemory;
        }
        if (rowBytes != std::size_t{width} * 8) {
            return kGpGenericError;  // not the layout asked for
        }
        std::vector<png_bytep> rows(height);
        for (std::uint32_t y = 0; y < height; ++y) {
            rows[y] = pixels.scanLine(static_cast<int>(y));
        }
        if (!ReadRows(read.Png(), read.Info(), rows.data())) {
            return kGpGenericError;
        }
        frame = std::move(pixels);
        return kGpOk;
    } catch (const std::bad_alloc&) {
        return kGpOutOfMemory;
    } catch (...) {
        return kGpGenericError;
    }
}

}  // namespace quorrin
