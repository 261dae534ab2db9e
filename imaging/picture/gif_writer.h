#pragma once
// GIF files written with giflib, beside the reader of their records (gif_records.h): a still picture of one frame,
// or an animation collected frame by frame, each frame with its own palette and its delay.

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/picture/picture_writer.h"

class QImage;

namespace quorrin {

// The largest side a GIF picture can have (its sizes are 16-bit): larger frames fail with kGpValueOverflow.
constexpr int kMostGifSide = 0xFFFF;

// An animated GIF collected frame by frame (the frames share their pixels with the pictures they came from) and
// written into memory at the end.
class GifFrames final : public FrameWriter {
public:
    GifFrames();
    ~GifFrames() override;
    GifFrames(const GifFrames&) = delete;
    GifFrames& operator=(const GifFrames&) = delete;

    GpStatus Add(const QImage& frame, int delayHundredths) noexcept;
    GpStatus AddFrame(const QImage& frame, int delayHundredths, const SaveOptions&) noexcept override
    {
        return Add(frame, delayHundredths);
    }
    // Writes the file and hands over its bytes; no frame can be added afterwards.
    GpStatus Finish(std::vector<std::uint8_t>& encoded) noexcept override;

private:
    std::vector<QImage> frames_;
    std::vector<int> delays_;
};

// One frame as a still GIF picture: its palette is the file's global one.
GpStatus EncodeGif(const QImage& frame, const SaveOptions& options, std::vector<std::uint8_t>& encoded) noexcept;
std::unique_ptr<FrameWriter> NewGifFrames();

}  // namespace quorrin
