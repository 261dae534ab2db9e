#pragma once
// GIF files written with giflib, beside the reader of their records (gif_records.h): a still picture of one frame,
// or an animation collected frame by frame, each frame with its own palette and its delay.

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/picture/picture_writer.h"

class QImage;
struct GifFileType;

namespace quorrin {

// The largest side a GIF picture can have (its sizes are 16-bit): larger frames fail with kGpValueOverflow.
constexpr int kMostGifSide = 0xFFFF;

// An animated GIF written into memory frame by frame as the frames come (none is held but the first, until a second
// one says the file is an animation), each with its own palette, its delay and, when asked, a looping extension.
class GifFrames final : public FrameWriter {
public:
    GifFrames();
    ~GifFrames() override;
    GifFrames(const GifFrames&) = delete;
    GifFrames& operator=(const GifFrames&) = delete;

    GpStatus Add(const QImage& frame, int delayHundredths, int loopCount = -1) noexcept;
    GpStatus AddFrame(const QImage& frame, int delayHundredths, const SaveOptions& options) noexcept override
    {
        return Add(frame, delayHundredths, options.loopCount);
    }
    // Writes the file and hands over its bytes; no frame can be added afterwards.
    GpStatus Finish(std::vector<std::uint8_t>& encoded) noexcept override;
    std::size_t Size() const noexcept override { return out_.size(); }
    std::size_t Count() const noexcept override { return count_; }

private:
    GpStatus Begin() noexcept;

    std::vector<std::uint8_t> out_;
    GifFileType* gif_ = nullptr;     // open from the second frame on
    std::unique_ptr<QImage> first_;  // the first frame, until the second comes
    int firstDelay_ = 0;
    int loopCount_ = -1;
    std::size_t count_ = 0;
    int width_ = 0;  // of the largest frame so far: the screen's size
    int height_ = 0;
    GpStatus failure_ = kGpOk;
};

// One frame as a still GIF picture: its palette is the file's global one.
GpStatus EncodeGif(const QImage& frame, const SaveOptions& options, std::vector<std::uint8_t>& encoded) noexcept;
std::unique_ptr<FrameWriter> NewGifFrames();

}  // namespace quorrin
