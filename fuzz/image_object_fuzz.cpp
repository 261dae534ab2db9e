// The input as a program of operations on three image objects: loads from a pool of small pictures or from the
// input, clones, disposals and destructions in any order, queries, frame selection, saves into memory (also
// multi-page ones, continued and completed or abandoned), thumbnails, rotation, property and palette edits and
// streams handed to an object. Every object may let go of a picture, a clone or a memory block while another still
// uses it; the sanitizers catch every read of freed memory. The program ends with every object destroyed and no
// picture left.

#include "fuzz/fuzz_bodies.h"
#include "fuzz/input_bytes.h"
#include "fuzz/memory_file.h"
#include "imaging/codes/image_codes.h"
#include "imaging/codes/memory_limit.h"
#include "imaging/gdip_image.h"
#include "imaging/hglobal_stream.h"
#include "imaging/library/guid_text.h"
#include "imaging/library/image_library.h"
#include "imaging/picture/picture_metadata.h"
#include "imaging/picture/tiff_writer.h"
#include "platform/global_memory.h"

#include <QBuffer>
#include <QImage>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace quorrin::fuzz {

namespace {

// Pictures larger than this many pixels a frame are refused: decoding them would only slow the fuzzing down.
constexpr std::size_t kMostPixels = 512 * 512;

std::vector<std::uint8_t> Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return {bytes.begin(), bytes.end()};
}

QImage Pattern(int width, int height, QImage::Format format)
{
    // Drawn in ARGB32 because setPixel takes a palette index, not a colour, in an indexed format.
    // Pixel (1, 1) gets red 40, green 90, blue 170 and alpha 135; qRgba keeps the low eight bits
    // of a value that leaves the range, as 40 * 7 = 280 does.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgba(40 * x, 90 * y, 200 - 30 * x, 255 - 60 * ((x + y) % 3)));
        }
    }
    return image.convertToFormat(format);
}

std::string Box(const std::string& type, const std::string& contents)
{
    // The size counts its own four bytes and the four of the type, and is written high byte first:
    // 16 bytes of contents give 24, stored as 00 00 00 18. `type` must be four characters long.
    const auto size = static_cast<std::uint32_t>(8 + contents.size());
    std::string box;
    for (int shift = 24; shift >= 0; shift -= 8) {
        box += static_cast<char>((size >> shift) & 0xFF);
    }
    return box + type + contents;
}

// Small pictures of every kind the object handles: still and several-frame ones, indexed, grey and transparent
// ones, one with EXIF properties, and one that loads for its metadata only.
const std::vector<std::vector<std::uint8_t>>& Pool()
{
    // Built on the first call and kept for every later input, so a choice byte names the same
    // picture each time. Changing the order or number of the pictures changes what kept inputs do.
    static const std::vector<std::vector<std::uint8_t>> pool = [] {
        std::vector<std::vector<std::uint8_t>> pictures;
        pictures.push_back(Encoded(Pattern(3, 2, QImage::Format_RGB32), "PNG"));
        pictures.push_back(Encoded(Pattern(4, 3, QImage::Format_ARGB32), "PNG"));
        pictures.push_back(Encoded(Pattern(5, 2, QImage::Format_Grayscale8), "PNG"));
        pictures.push_back(Encoded(Pattern(4, 4, QImage::Format_Indexed8), "BMP"));
        // The bytes hold NULs, at which a string made without the length would stop.
        const std::string gif(
            "GIF89a\x02\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF"
            "\x21\xF9\x04\x01\x0A\x00\x01\x00\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0A\x00"
            "\x2C\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x0C\x0A\x00\x3B",
            58);
        pictures.emplace_back(gif.begin(), gif.end());
        // The pages differ in size, 3 x 3 and 2 x 5, so selecting another frame also changes the
        // bounds.
        TiffPages pages;
        pages.Add(Pattern(3, 3, QImage::Format_RGB32), SaveOptions{});
        pages.Add(Pattern(2, 5, QImage::Format_ARGB32), SaveOptions{});
        std::vector<std::uint8_t> tiff;
        pages.Finish(tiff);
        pictures.push_back(std::move(tiff));
        std::vector<std::uint8_t> jpeg = Encoded(Pattern(8, 8, QImage::Format_RGB32), "JPEG");
        // The length of 12 takes in the NUL after the 11 characters, since an EXIF text is stored
        // with its end. The date likewise has 19 characters and a NUL.
        const std::string model("Fuzz Camera\0", 12);
        const std::string date("2019:05:01 10:20:30\0", 20);
        WriteProperties({{272, kPropertyTagTypeASCII, false, {model.begin(), model.end()}},
                         {36867, kPropertyTagTypeASCII, true, {date.begin(), date.end()}},
                         {274, kPropertyTagTypeShort, false, {6, 0}}},
                        jpeg);
        pictures.push_back(std::move(jpeg));
        // The boxes name the brands and a picture handler but hold no image data, so there is
        // nothing to decode. The nested sizes come out of Box: the handler box is 33 bytes, the
        // meta box around it 45, and the whole file 69.
        const std::string heic =
            Box("ftyp", std::string("heic\0\0\0\0mif1heic", 16)) +
            Box("meta", std::string(4, '\0') + Box("hdlr", std::string(8, '\0') + "pict" + std::string(13, '\0')));
        pictures.emplace_back(heic.begin(), heic.end());
        return pictures;
    }();
    return pool;
}

EncoderParameterList SaveFlag(std::uint32_t flag)
{
    // One parameter with one value; the four zero bytes only make room for the flag copied in
    // below.
    EncoderParameterList list{1, {{GuidToText(kEncoderSaveFlag), 1, kEncoderParameterValueTypeLong, {0, 0, 0, 0}}}};
    std::memcpy(list.items[0].value.data(), &flag, 4);
    return list;
}

// Holds the three objects the program works on. An index is taken modulo three, so any input byte
// names an object: 7 means the second one. Each slot stays filled until DestroyAll, after which
// the objects must not be indexed again.
class Objects {
public:
    Objects()
    {
        for (auto& object : objects_) {
            object = std::make_unique<GdipImage>();
        }
    }
    GdipImage& operator[](std::size_t i) { return *objects_[i % objects_.size()]; }
    // The new object is made before the old one is destroyed, and any reference to the old one is
    // dead afterwards.
    void Destroy(std::size_t i) { objects_[i % objects_.size()] = std::make_unique<GdipImage>(); }
    void DestroyAll()
    {
        for (auto& object : objects_) {
            object.reset();
        }
    }

    // Runs an operation that gives `target` a new picture. The picture it held before is the caller's to dispose of
    // (nothing else holds it here).
    template <typename Give>
    void Replacing(GdipImage& target, Give&& give)
    {
        // The old picture is remembered, not disposed of first, because the source of a clone or
        // thumbnail may be the target itself and `give` still reads it. If the operation leaves
        // the same picture in place, it stays in use and must not be disposed of.
        GpImage* before = target.GetNativeImage();
        give();
        if (before != nullptr && before != target.GetNativeImage()) {
            GdipDisposeImage(before);
        }
    }

private:
    std::array<std::unique_ptr<GdipImage>, 3> objects_;
};

// The bytes of a load: a picture of the pool, or a piece of the input.
std::vector<std::uint8_t> Picture(InputBytes& input)
{
    // Seven choices in eight take one of the eight pool pictures, so most loads get past the
    // format check: 0x0D is 13, and 13 % 8 = 5 picks the TIFF. From 0xE0 on, up to 4095 bytes of
    // the input are asked for instead.
    const std::uint8_t choice = input.Byte();
    if (choice < 0xE0) {
        return Pool()[choice % Pool().size()];
    }
    return input.Take(input.Number(2) % 4096);
}

// Runs on objects without a picture too, as no caller asks first whether one is loaded. Results
// that are dropped are read only so that the sanitizers see the access.
void Query(GdipImage& image)
{
    std::int32_t unit = 0;
    image.GetBounds(unit);
    image.GetDimension();
    image.GetRawFormat();
    image.GetImageType();
    const std::int32_t width = image.GetWidth();
    Check(width >= 0 && image.GetHeight() >= 0, "sizes are never negative");
    image.GetHorizontalResolution();
    image.GetVerticalResolution();
    image.GetFlags();
    image.GetPixelFormat();
    std::vector<std::uint32_t> ids;
    const std::uint32_t count = image.GetPropertyIdList(ids);
    Check(count == ids.size(), "every property id is listed");
    for (const std::uint32_t id : ids) {
        PropertyItemRecord record;
        // A listed property may still fail to read; only one that is given must be whole.
        if (image.GetPropertyItem(static_cast<std::int32_t>(id), record)) {
            Check(record.id == id && record.length == record.value.size(), "a property reads back whole");
        }
    }
    std::vector<std::uint32_t> delays;
    image.GetFrameDelays(delays);
    PaletteRecord palette;
    if (image.GetPalette(palette)) {
        Check(palette.count == palette.entries.size(), "a palette holds its count of colours");
    }
}

void Frames(GdipImage& image, InputBytes& input)
{
    // The marker shows whether a failing call touched the array.
    std::vector<std::string> dimensions = {"untouched"};
    if (!image.GetFrameDimensions(dimensions)) {
        Check(dimensions == std::vector<std::string>{"untouched"}, "dimensions that fail leave the array");
        return;
    }
    // One time in four the dimension is time or page whatever the picture has, so one it lacks is
    // tried too. Otherwise it is the first it reports; `at` throws if a successful call gave an
    // empty list.
    const std::string dimension = input.Byte() % 4 == 0
                                      ? GuidToText(input.Byte() % 2 ? kFrameDimensionTime : kFrameDimensionPage)
                                      : dimensions.at(0);
    const std::uint32_t count = image.GetFrameCount(dimension);
    // The range runs one past the last frame and never divides by zero. With two frames, a byte of
    // 5 gives 5 % 3 = 2, which must be refused; with none, the index is 0 and must be refused too.
    const std::uint32_t index = input.Byte() % (count + 1);
    const bool selected = image.SelectActiveFrame(dimension, index);
    Check(!selected || index < count, "only a counted frame can be selected");
}

void SaveIntoMemory(GdipImage& image, InputBytes& input)
{
    static const std::vector<std::string> formats = {GuidToText(kImageFormatPNG), GuidToText(kImageFormatBMP),
                                                     GuidToText(kImageFormatJPEG), GuidToText(kImageFormatGIF),
                                                     GuidToText(kImageFormatTIFF)};
    const std::string& format = formats[input.Byte() % formats.size()];
    const bool multiFrame = input.Byte() % 3 == 0;
    // Passed by pointer below, so it has to live until the save returns.
    const EncoderParameterList flag = SaveFlag(kEncoderValueMultiFrame);
    const std::vector<std::uint8_t> bytes = image.SaveBytes(format, multiFrame ? &flag : nullptr);
    // A save that fails is allowed, and nothing is then asked of its bytes.
    if (GdipImage::LastStatus() == kGpOk) {
        Check(multiFrame == bytes.empty(), "a save gives its bytes, a multi-page save none until it is complete");
    }
}

// Nothing keeps these flags in order: a flush or last frame may come with no multi-page save open,
// and the flag that opens one may come again in the middle.
std::uint32_t ContinuingFlag(InputBytes& input)
{
    static const std::uint32_t flags[] = {kEncoderValueFrameDimensionPage, kEncoderValueFrameDimensionTime,
                                          kEncoderValueFlush, kEncoderValueLastFrame, kEncoderValueMultiFrame};
    return flags[input.Byte() % 5];
}

void EditProperty(GdipImage& image, InputBytes& input)
{
    static const std::uint32_t ids[] = {272, 36867, 274, 282, 296, 0x5100};
    PropertyItemRecord record;
    record.id = ids[input.Byte() % 6];
    // The type is drawn without regard to the id or the value, so a text property may arrive as a
    // number or with an odd length. Only `length` is kept true to the value, which has 0 to 23
    // bytes.
    record.type = input.Byte() % 12;
    record.value = input.Take(input.Byte() % 24);
    record.length = static_cast<std::uint32_t>(record.value.size());
    if (input.Byte() % 4 == 0) {
        image.RemovePropertyItem(static_cast<std::int32_t>(record.id));
    } else {
        image.SetPropertyItem(record);
    }
}

void EditPalette(GdipImage& image, InputBytes& input)
{
    PaletteRecord palette;
    palette.flags = input.Byte();
    palette.count = input.Byte() + (input.Byte() % 2);  // up to 256
    for (std::uint32_t i = 0; i < palette.count; ++i) {
        // The input gives the three colour bytes; the alpha byte is always 255.
        palette.entries.push_back(0xFF000000U | input.Number(3));
    }
    image.SetPalette(palette);
}

// Hands a stream over the bytes to the object's memory stream, made to free its block or not.
void AttachStream(GdipImage& image, InputBytes& input)
{
    const std::vector<std::uint8_t> bytes = Picture(input);
    GlobalMemory* block = GlobalAlloc(kGmemMoveable, bytes.size());
    if (block == nullptr) {
        return;
    }
    // With no bytes there is nothing to lock or copy, and the stream is made over an empty block.
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    }
    MemoryStream* stream = nullptr;
    const bool freesBlock = input.Byte() % 2 == 0;
    if (!CreateStreamOnHGlobal(block, freesBlock, &stream)) {
        // No stream took the block, so it is still this function's to free.
        GlobalFree(block);
        return;
    }
    image.Stream().Attach(stream);
    Check(image.Stream().ToBytes() == bytes, "an attached stream gives its block's bytes");
    // Half the time the stream stays attached, so that later operations on the object, its
    // destruction included, meet it.
    if (input.Byte() % 2 == 0) {
        image.Stream().Release();
    }
}

}  // namespace

void ImageObjectOperations(const std::uint8_t* data, std::size_t size)
{
    // One file serves every input and is filled anew for each load from a path.
    static MemoryFile file;
    // Four bytes a pixel: 512 * 512 * 4 = 1,048,576 bytes. Declared before the objects, so that
    // the limit holds until they are gone.
    const ScopedPictureMemoryLimit limit(kMostPixels * 4);
    InputBytes input(data, size);
    {
        Objects objects;
        // Each step reads an operation byte, an object byte, then whatever the operation needs.
        // The bytes 03 04 02 clone the second object (4 % 3 = 1) into the third.
        while (!input.Empty()) {
            const std::uint8_t operation = input.Byte();
            const std::uint8_t chosen = input.Byte();
            GdipImage& image = objects[chosen];
            switch (operation % 18) {
                case 0:
                case 1: {
                    const bool loaded = image.LoadBytes(Picture(input));
                    // This also means that a failed load may not leave the earlier picture in
                    // place.
                    Check(loaded == image.IsLoaded(), "a load leaves a picture exactly when it succeeds");
                    break;
                }
                case 2: {
                    const std::vector<std::uint8_t> bytes = Picture(input);
                    file.Fill(bytes.data(), bytes.size());
                    const bool loaded = image.LoadFile(file.Path());
                    Check(loaded == image.IsLoaded(), "a load leaves a picture exactly when it succeeds");
                    break;
                }
                case 3: {
                    // May be `image` itself, which makes the object its own clone.
                    GdipImage& target = objects[input.Byte()];
                    objects.Replacing(target, [&] { image.Clone(target); });
                    break;
                }
                case 4:
                    image.Dispose();
                    Check(!image.IsLoaded(), "a disposed object holds no picture");
                    break;
                case 5:
                    objects.Destroy(chosen);  // `image` is gone with it
                    break;
                case 6:
                    Query(image);
                    break;
                case 7:
                    Frames(image, input);
                    break;
                case 8:
                    SaveIntoMemory(image, input);
                    break;
                case 9:
                    // Called whether or not a multi-page save is open; a refusal is a fair result,
                    // so it is not checked.
                    image.SaveAdd(SaveFlag(ContinuingFlag(input)));
                    break;
                case 10: {
                    GdipImage& other = objects[input.Byte()];
                    // `other` may be the same object, or one without a picture.
                    image.SaveAddImage(other, SaveFlag(ContinuingFlag(input)));
                    break;
                }
                case 11: {
                    GdipImage& target = objects[input.Byte()];
                    // Sizes run from 0 to 47, so a thumbnail without width or height is asked for
                    // too.
                    const std::uint32_t width = input.Byte() % 48;
                    const std::uint32_t height = input.Byte() % 48;
                    objects.Replacing(target, [&] { image.GetThumbnail(width, height, target); });
                    break;
                }
                case 12:
                    // GDI+ numbers its turns and flips 0 to 7, so 8 tries a value outside them.
                    image.RotateFlip(input.Byte() % 9);
                    break;
                case 13:
                    EditProperty(image, input);
                    break;
                case 14:
                    EditPalette(image, input);
                    break;
                case 15:
                    AttachStream(image, input);
                    break;
                case 16:
                    // Reached with or without a stream attached before.
                    image.Stream().ToBytes();
                    image.Stream().GetBlockSize();
                    break;
                default: {
                    std::vector<std::uint8_t> png = image.SaveBytes();
                    if (GdipImage::LastStatus() == kGpOk) {
                        // A separate object, so the check leaves the three under test as they
                        // were; it is gone before the next operation.
                        GdipImage again;
                        Check(again.LoadBytes(png), "a picture saved into memory loads again");
                    }
                    break;
                }
            }
        }
        // Objects may still hold open multi-page saves or attached streams here, so their
        // destruction has to cope with both.
        objects.DestroyAll();
    }
    // Finds a picture that nobody disposed of, which a check for reads of freed memory would not
    // show. Replacing disposes of the pictures it displaces, or they would be counted here.
    Check(LiveImageCount() == 0, "no picture is left once every object is gone");
}

}  // namespace quorrin::fuzz
