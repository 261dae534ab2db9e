#pragma once
// TIFF files written with libtiff, page by page into memory: each page in the colour depth and compression the
// options ask for (1-bit pages with the CCITT and RLE compressions).

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/picture/picture_writer.h"

class QImage;

namespace quorrin {

class TiffPages final : public FrameWriter {
public:
    TiffPages();
    ~TiffPages() override;
    TiffPages(const TiffPages&) = delete;
    TiffPages& operator=(const TiffPages&) = delete;

    GpStatus Add(const QImage& frame, const SaveOptions& options) noexcept;
    GpStatus AddFrame(const QImage& frame, int, const SaveOptions& options) noexcept override
    {
        return Add(frame, options);
    }
    // Ends the file and hands over its bytes; no page can be added afterwards.
    GpStatus Finish(std::vector<std::uint8_t>& encoded) noexcept override;
    std::size_t Size() const noexcept override;
    std::size_t Count() const noexcept override { return static_cast<std::size_t>(pages_); }
    int PageCount() const { return pages_; }

private:
    struct Output;
    std::unique_ptr<Output> output_;
    int pages_ = 0;
};

// One frame as a TIFF file of one page.
GpStatus EncodeTiff(const QImage& frame, const SaveOptions& options, std::vector<std::uint8_t>& encoded) noexcept;
std::unique_ptr<FrameWriter> NewTiffPages();

}  // namespace quorrin
