// Placeholder until the image object lands: every load fails.
#include "imaging/gdip_image.h"

namespace quorrin {

GdipImage::GdipImage() = default;
GdipImage::~GdipImage() = default;
void GdipImage::SetNativeImage(GpImage* image) { image_ = image; }
bool GdipImage::LoadFile(const std::string&, bool) { return false; }
bool GdipImage::GetPropertyItem(std::int32_t, PropertyItemRecord&) { return false; }
bool GdipImage::Dispose() { return false; }
std::int32_t GdipImage::LastStatus() { return 0; }

}  // namespace quorrin
