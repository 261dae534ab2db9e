#pragma once
// The image object: holds at most one loaded picture and answers property-item queries about it. Its name and its
// operations keep those of the Windows image library the program was written for (GDI+'s image object and its flat
// Gdip* calls); on Linux they stand on exiv2 for the metadata and on Qt's image readers and writers for the pixels.
// (Contract shared with the organiser; the library calls behind it are in library/, the engine under them in picture/.)
//
// One object is used by one thread at a time. The status of the last library call is shared by all objects.

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "imaging/codes/pixel_decoding.h"

namespace quorrin {

struct GpImage;  // the image library's picture (opaque)
class FileDescriptor;
struct FileStatus;
class HGlobalStream;  // the memory stream every image object owns

// One property item as the picture stores it.
struct PropertyItemRecord {
    std::uint32_t id = 0;             // EXIF/TIFF tag number
    std::uint32_t length = 0;         // number of value bytes
    std::uint32_t type = 0;           // TIFF field type in the low 16 bits (2 = ASCII)
    std::vector<std::uint8_t> value;  // exactly as stored: terminating NUL and any padding included
};

// One encoder parameter: its category as a GUID text, the number of values, the library's value-type code, and the
// values' bytes (numbers little-endian).
struct EncoderParameterRecord {
    std::string guid;
    std::uint32_t numberOfValues = 0;
    std::uint32_t valueType = 0;
    std::vector<std::uint8_t> value;
};

// A list of encoder parameters; count is the number of items.
struct EncoderParameterList {
    std::uint32_t count = 0;
    std::vector<EncoderParameterRecord> items;
};

// One installed encoder.
struct ImageCodecRecord {
    std::string classId;
    std::string formatId;
    std::string codecName;
    std::string dllName;
    std::string formatDescription;
    std::string filenameExtension;
    std::string mimeType;
    std::uint32_t flags = 0;
    std::uint32_t version = 0;
    std::uint32_t signatureCount = 0;
    std::uint32_t signatureSize = 0;
    std::vector<std::uint8_t> signaturePattern;  // signatureCount x signatureSize bytes
    std::vector<std::uint8_t> signatureMask;
};

struct ImageBounds {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// The palette of an indexed picture: flags (the library's palette flags), count, ARGB entries.
struct PaletteRecord {
    std::uint32_t flags = 0;
    std::uint32_t count = 0;
    std::vector<std::uint32_t> entries;
};

struct ImageSize {
    float width = 0;
    float height = 0;
};

// The installed encoders (list replaced); returns their number, 0 (list untouched) when the library fails.
std::uint32_t GetImageEncoders(std::vector<ImageCodecRecord>& list);
// The class id text of the first encoder whose format id text equals formatId byte for byte (upper-case
// letters); empty when none does.
std::string FindEncoderClsid(const std::string& formatId);

// Named after the platform's image library it stood on; here exiv2 reads the metadata and Qt the pixels.
class GdipImage {
public:
    GdipImage();   // Empty, owning a new empty memory stream
    ~GdipImage();  // Dispose, then the stream is released
    GdipImage(const GdipImage&) = delete;
    GdipImage& operator=(const GdipImage&) = delete;

    // Stores the handle (a handle held before is not disposed of).
    void SetNativeImage(GpImage* image);
    GpImage* GetNativeImage() const { return image_; }
    GpImage* NativeImage() const { return image_; }
    HGlobalStream& Stream() { return *stream_; }

    // Memory from the library's allocator, and back.
    static void* Alloc(std::uint32_t size);
    static void Free(void* address);

    // Saves the picture (its active frame) with the encoder for formatId (PNG when empty). Only an exact,
    // upper-case format id finds its encoder. The file appears complete or not at all; a failed save leaves an
    // existing file at the path as it was.
    bool SaveFile(const std::string& path, const std::string& formatId = "",
                  const EncoderParameterList* parameters = nullptr);
    // The same with a NUL-terminated UTF-16 path, passed on unconverted.
    bool SaveFileW(const char16_t* path, const std::string& formatId = "",
                   const EncoderParameterList* parameters = nullptr);
    // The encoded picture as bytes (whatever the temporary stream holds, also after a failure: then empty). With the
    // multi-frame flag it begins a multi-page save into that stream instead, which is written only when the save
    // is completed: the result is empty, and what the save writes goes into memory that the save alone holds.
    std::vector<std::uint8_t> SaveBytes(const std::string& formatId = "",
                                        const EncoderParameterList* parameters = nullptr);
    // Continue a multi-page save begun by SaveFile with the multi-frame flag: add this picture's active frame, or
    // the other object's, or (with the flush flag) complete the file.
    bool SaveAdd(const EncoderParameterList& parameters);
    bool SaveAddImage(GdipImage& other, const EncoderParameterList& parameters);
    // Not the platform library's: ends a multi-page save under way without writing anything (a frame that could not
    // be made must not leave a file of the frames before it). False (WrongState) when no save is under way.
    bool AbandonSave();
    // Not the platform library's: saves the file the picture was loaded from again in its own format with the
    // picture's properties as they are now, its compressed picture data copied byte for byte; with a rotate-flip
    // code, a JPEG picture turned without loss (partial edge blocks trimmed only with `trim`), its orientation tag and
    // embedded thumbnail turned along. `saved`, when given, gets the written picture's size. False with NotImplemented
    // (nothing written) where the pixels must be encoded instead, ValueOverflow when a property would not fit.
    bool SaveKeepingData(const std::string& path, std::int32_t rotateFlipType = 0, bool trim = false,
                         ImageSize* saved = nullptr);
    // Not the platform library's: the quality (1-100) the loaded JPEG file was most likely encoded at; -1 for a
    // picture that is no JPEG file.
    std::int32_t GetJpegQuality();
    // The parameters the encoder for formatId takes (no default format); list replaced on success.
    bool GetEncoderParameterList(const std::string& formatId, EncoderParameterList& list);

    // Queries; on failure the empty text, an all-zero record or 0.
    std::string GetRawFormat();
    ImageBounds GetBounds(std::int32_t& unit);
    ImageSize GetDimension();
    std::int32_t GetImageType();
    std::int32_t GetWidth();
    std::int32_t GetHeight();
    float GetHorizontalResolution();
    float GetVerticalResolution();
    std::int32_t GetFlags();
    std::int32_t GetPixelFormat();
    bool IsLoaded() const { return image_ != nullptr; }
    // Not the platform library's: the kind of file the picture was read from, for people ("JPEG", "WebP", "HEIC",
    // "CR3", "ICO"...; empty for a picture made in memory and without a picture), and whether its pixels can be
    // decoded here (MetadataOnly without a picture). Neither decodes anything.
    std::string GetFormatName();
    PixelDecoding GetPixelDecoding();

    // Frames: the dimension ids (array replaced; untouched on failure), a dimension's frame count, the selection.
    bool GetFrameDimensions(std::vector<std::string>& dimensions);
    std::uint32_t GetFrameCount(const std::string& dimensionId);
    bool SelectActiveFrame(const std::string& dimensionId, std::uint32_t index);
    // The property ids (array replaced by count entries); 0 and untouched when the count query fails.
    std::uint32_t GetPropertyIdList(std::vector<std::uint32_t>& ids);

    // Give `target` a new picture: a copy of this one, or its active frame scaled to width x height (0 x 0 and
    // sizes past the memory limit fail). The target's SetNativeImage always receives the result, null on failure;
    // a picture the target held before is not disposed of (whoever took its handle owns it).
    bool Clone(GdipImage& target);
    bool GetThumbnail(std::uint32_t width, std::uint32_t height, GdipImage& target);
    // Not the platform library's: as GetThumbnail, but always from the active frame's own pixels; and the size of
    // the thumbnail a JPEG picture carries (false, PropertyNotFound, when it carries none that still shows it).
    bool GetScaledImage(std::uint32_t width, std::uint32_t height, GdipImage& target);
    bool GetEmbeddedThumbnailSize(std::uint32_t& width, std::uint32_t& height);
    // The frame delays (hundredths of a second) of a GIF, from property 0x5100; false, array untouched, without it.
    bool GetFrameDelays(std::vector<std::uint32_t>& delays);
    // Property editing: shows in later GetPropertyItem calls and goes into the next JPEG or TIFF save. A record whose
    // length is not the size of its value, or whose type is no field type, fails with InvalidParameter.
    bool SetPropertyItem(const PropertyItemRecord& record);
    bool RemovePropertyItem(std::int32_t id);
    // Rotates and flips the active frame by one of the eight rotate-flip codes.
    bool RotateFlip(std::int32_t rotateFlipType);
    // The palette of an indexed picture (record replaced; untouched on failure), and a new one: count must not
    // exceed the entries, nor what the picture's pixels can index.
    bool GetPalette(PaletteRecord& palette);
    bool SetPalette(const PaletteRecord& palette);

    // As LoadFile, with a NUL-terminated UTF-16 path passed on unconverted.
    bool LoadFileW(const char16_t* path, bool useIcm = false);
    // Loads an encoded picture from memory. The bytes go into this object's memory stream, which holds them while
    // the picture is loaded (and, after a failed load, until the next LoadBytes or destruction).
    bool LoadBytes(const std::vector<std::uint8_t>& data, bool useIcm = false);

    // Loads a picture from a file, disposing of the previous one first. False (and Empty) for anything that is
    // not a still picture the library reads: videos above all. The file is not kept open. useIcm changes nothing
    // for the metadata. Loading needs no earlier GdiplusStartup.
    bool LoadFile(const std::string& path, bool useIcm = false);
    // The same for a file the caller has open already, with its status from when it was opened: read at its
    // offsets only (its read position stays as it was), and left open. When a read of the file fails, the result
    // is false and *readError (when given) says why: the file may well be a picture. Otherwise *readError is cleared.
    bool LoadOpenFile(const std::string& path, const FileDescriptor& file, const FileStatus& status,
                      std::error_code* readError = nullptr);
    // Fills record with property `id` of the loaded picture. False, record untouched, when there is none. When the
    // item is found but cannot be fetched, record becomes all zero (id, length, type 0, no value) and the result is
    // false.
    bool GetPropertyItem(std::int32_t id, PropertyItemRecord& record);
    // Frees the loaded picture and releases the memory stream; false (LastStatus unchanged) when Empty.
    bool Dispose();

    // The status of the last image-library call made by any image object (0 = success).
    static std::int32_t LastStatus();

private:
    GpImage* image_ = nullptr;
    HGlobalStream* stream_ = nullptr;  // owned
};

}  // namespace quorrin
