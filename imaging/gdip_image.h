#pragma once
// The image object: holds at most one loaded picture and answers property-item queries about it.
// (Contract shared with the organiser; the image-library layer behind it lives in this folder too.)
//
// One object is used by one thread at a time. The status of the last library call is shared by all objects.

#include <cstdint>
#include <string>
#include <vector>

namespace quorrin {

struct GpImage;       // the image library's picture (opaque)
class HGlobalStream;  // the memory stream every image object owns

// One property item as the picture stores it.
struct PropertyItemRecord {
    std::uint32_t id = 0;             // EXIF/TIFF tag number
    std::uint32_t length = 0;         // number of value bytes
    std::uint32_t type = 0;           // TIFF field type in the low 16 bits (2 = ASCII)
    std::vector<std::uint8_t> value;  // exactly as stored: terminating NUL and any padding included
};

class GdipImage {
public:
    GdipImage();   // Empty, owning a new empty memory stream
    ~GdipImage();  // Dispose, then the stream is released
    GdipImage(const GdipImage&) = delete;
    GdipImage& operator=(const GdipImage&) = delete;

    // Stores the handle (a handle held before is not disposed of).
    void SetNativeImage(GpImage* image);
    GpImage* NativeImage() const { return image_; }
    HGlobalStream& Stream() { return *stream_; }

    // Loads a picture from a file, disposing of the previous one first. False (and Empty) for anything that is
    // not a still picture the library reads: videos above all. The file is not kept open. useIcm changes nothing
    // for the metadata. Loading needs no earlier GdiplusStartup.
    bool LoadFile(const std::string& path, bool useIcm = false);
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
