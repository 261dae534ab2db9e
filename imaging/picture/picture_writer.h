#pragma once
// What the writers of picture files have in common: the options of a save (read from the parameters its caller
// passes, by the records of picture_formats.h), and the two ways a writer takes decoded frames: one frame into a
// whole file, or a file of several frames written frame by frame.
//
// The writers' headers name Qt's pictures without including Qt: the format table names the writers, and code that
// reads metadata (which includes the table) must not need Qt (a program that only reads metadata starts without it).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/codes/image_codes.h"

class QImage;

namespace quorrin {

enum class SaveFlag { None, MultiFrame, Flush, LastFrame, Page, Time };

struct SaveOptions {
    int quality = -1;                                         // JPEG: 0-100, -1 for the writer's default (75)
    std::uint32_t transformation = 0;                         // JPEG: a transform value, 0 for none
    std::uint32_t compression = kEncoderValueCompressionLZW;  // TIFF
    std::uint32_t colorDepth = 0;                             // TIFF: 1, 4, 8, 24 or 32; 0 for the picture's own
    SaveFlag saveFlag = SaveFlag::None;
    int loopCount = -1;  // GIF: how often an animation plays again (0 for ever); -1 writes no looping extension
};

// Encodes one frame as a whole file (a TIFF file of one page, a still GIF picture). Never throws.
using EncodeFrameFunction = GpStatus (*)(const QImage& frame, const SaveOptions& options,
                                         std::vector<std::uint8_t>& encoded) noexcept;

// A file of several frames, written into memory frame by frame: TIFF pages, the frames of an animated GIF.
class FrameWriter {
public:
    virtual ~FrameWriter() = default;
    // Adds a frame, shown for delayHundredths of a second where the format keeps delays.
    virtual GpStatus AddFrame(const QImage& frame, int delayHundredths, const SaveOptions& options) noexcept = 0;
    // Ends the file and hands over its bytes; no frame can be added afterwards.
    virtual GpStatus Finish(std::vector<std::uint8_t>& encoded) noexcept = 0;
    // The bytes the file holds so far (about what Finish hands over): a file of many frames is bounded by it.
    virtual std::size_t Size() const noexcept = 0;
    // The frames added so far.
    virtual std::size_t Count() const noexcept = 0;
};

// A new, empty file of several frames. Throws std::bad_alloc when memory is short.
using NewFrameWriterFunction = std::unique_ptr<FrameWriter> (*)();

}  // namespace quorrin
