// The memory blocks behind pictures loaded from bytes and behind saves into memory: every holder of a block (the
// image object, a stream over it, a picture, a clone, a save under way) may go first, and the others still read and
// write whole memory. The sanitizer build turns any read of a freed block into a failure.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/codes/image_codes.h"
#include "imaging/gdip_image.h"
#include "imaging/hglobal_stream.h"
#include "imaging/library/guid_text.h"
#include "imaging/library/image_library.h"
#include "platform/global_memory.h"

namespace quorrin {
namespace {

std::vector<std::uint8_t> Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

QImage Filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The active frame as a PNG save gives it; a null image when the save fails.
QImage Pixels(GdipImage& image)
{
    const std::vector<std::uint8_t> png = image.SaveBytes();
    return QImage::fromData(png.data(), static_cast<int>(png.size())).convertToFormat(QImage::Format_RGB32);
}

EncoderParameterList SaveFlag(std::uint32_t flag)
{
    EncoderParameterList list{1, {{GuidToText(kEncoderSaveFlag), 1, kEncoderParameterValueTypeLong, {0, 0, 0, 0}}}};
    std::memcpy(list.items[0].value.data(), &flag, 4);
    return list;
}

// A clone of a picture loaded from bytes reads those bytes after the object it was cloned from has let go of them:
// loaded another picture, disposed of it, or gone altogether.
TEST(ImageMemoryBlocks, ACloneKeepsThePictureItWasMadeFrom)
{
    const QImage green = Filled(5, 3, qRgb(0, 200, 0));
    const std::vector<std::pair<const char*, std::function<void(std::unique_ptr<GdipImage>&)>>> lettingGo = {
        {"reloaded", [](auto& image) { ASSERT_TRUE(image->LoadBytes(Png(Filled(9, 9, qRgb(255, 0, 0))))); }},
        {"disposed of", [](auto& image) { ASSERT_TRUE(image->Dispose()); }},
        {"destroyed", [](auto& image) { image.reset(); }},
    };
    for (const auto& [what, letGo] : lettingGo) {
        SCOPED_TRACE(what);
        auto original = std::make_unique<GdipImage>();
        ASSERT_TRUE(original->LoadBytes(Png(green)));
        GdipImage clone;
        ASSERT_TRUE(original->Clone(clone));  // no pixels decoded yet: the clone reads the bytes when it needs them
        letGo(original);
        EXPECT_EQ(clone.GetWidth(), 5);
        EXPECT_EQ(Pixels(clone), green);
    }
}

// A multi-page save into memory keeps the block it writes into until the save is completed, whichever way it ends.
TEST(ImageMemoryBlocks, AMultiPageSaveIntoMemoryWritesIntoMemoryItHolds)
{
    const std::vector<std::pair<const char*, std::function<void(std::unique_ptr<GdipImage>&)>>> endings = {
        {"flushed", [](auto& image) { EXPECT_TRUE(image->SaveAdd(SaveFlag(kEncoderValueFlush))); }},
        {"a page added, then flushed",
         [](auto& image) {
             EXPECT_TRUE(image->SaveAdd(SaveFlag(kEncoderValueFrameDimensionPage)));
             EXPECT_TRUE(image->SaveAdd(SaveFlag(kEncoderValueFlush)));
         }},
        {"the picture disposed of", [](auto& image) { EXPECT_TRUE(image->Dispose()); }},
        {"the object destroyed", [](auto& image) { image.reset(); }},
    };
    for (const auto& [what, end] : endings) {
        SCOPED_TRACE(what);
        auto image = std::make_unique<GdipImage>();
        ASSERT_TRUE(image->LoadBytes(Png(Filled(4, 4, qRgb(0, 0, 255)))));
        const EncoderParameterList multiFrame = SaveFlag(kEncoderValueMultiFrame);
        // The pages are written when the save completes, into memory that only the save holds by then.
        EXPECT_TRUE(image->SaveBytes(GuidToText(kImageFormatTIFF), &multiFrame).empty());
        EXPECT_EQ(GdipImage::LastStatus(), kGpOk);
        end(image);
    }
}

// A stream handed to the object's memory stream gives it the block whichever of them is to free it.
TEST(ImageMemoryBlocks, AnAttachedStreamsBlockIsFreedOnce)
{
    for (const bool deleteOnRelease : {false, true}) {
        SCOPED_TRACE(deleteOnRelease ? "the stream frees its block" : "the block is handed over with the stream");
        GlobalMemory* block = GlobalAlloc(kGmemMoveable, 5);
        std::memcpy(GlobalLock(block), "moved", 5);
        GlobalUnlock(block);
        MemoryStream* stream = nullptr;
        ASSERT_TRUE(CreateStreamOnHGlobal(block, deleteOnRelease, &stream));
        HGlobalStream holder;
        ASSERT_TRUE(holder.Attach(stream));
        EXPECT_EQ(holder.GetBlock(), block);
        EXPECT_EQ(holder.ToBytes(), (std::vector<std::uint8_t>{'m', 'o', 'v', 'e', 'd'}));
        holder.Release();
        EXPECT_EQ(holder.GetStream(), nullptr);
        EXPECT_EQ(holder.GetBlock(), nullptr);
    }
}

// A picture loaded from a stream that the caller lets go of right away keeps reading the stream's block.
TEST(ImageMemoryBlocks, APictureKeepsTheStreamItWasLoadedFrom)
{
    const QImage red = Filled(3, 2, qRgb(255, 0, 0));
    const std::vector<std::uint8_t> png = Png(red);
    for (const bool deleteOnRelease : {false, true}) {
        SCOPED_TRACE(deleteOnRelease);
        GlobalMemory* block = GlobalAlloc(kGmemMoveable, png.size());
        std::memcpy(GlobalLock(block), png.data(), png.size());
        MemoryStream* stream = nullptr;
        ASSERT_TRUE(CreateStreamOnHGlobal(block, deleteOnRelease, &stream));
        GpImage* picture = nullptr;
        ASSERT_EQ(GdipLoadImageFromStream(stream, &picture), kGpOk);
        StreamRelease(stream);
        if (!deleteOnRelease) {
            GlobalFree(block);
        }
        GdipImage image;
        image.SetNativeImage(picture);
        EXPECT_EQ(Pixels(image), red);
    }
}

}  // namespace
}  // namespace quorrin
