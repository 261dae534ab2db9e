#include "app/shared_state.h"

#include "imaging/library/image_library.h"

namespace quorrin {

std::vector<std::string> FileList;
std::string SaveFolder;
std::int32_t HandlingMode = 0;
std::int32_t MonthFolders = 0;
std::uintptr_t GdiplusToken = 0;
NativeWindowHandle LogViewHandle = nullptr;
std::unique_ptr<DropTarget> SharedDropTarget;
std::unique_ptr<GdipImage> SharedImage;
std::string ChooserStartFolder;

void CreateSharedObjects()
{
    SharedDropTarget = std::make_unique<DropTarget>();
    FileList.clear();
    SharedImage = std::make_unique<GdipImage>();
}

bool StartGdiplus()
{
    if (GdiplusToken != 0) {
        return true;
    }
    const GdiplusStartupInput input;  // version 1, no debug callback, background thread and codecs on
    std::uintptr_t token = 0;
    // Only the token tells success; the status is not needed.
    GdiplusStartup(&token, &input, nullptr);
    GdiplusToken = token;
    return GdiplusToken != 0;
}

void ReleaseSharedObjects()
{
    SharedDropTarget.reset();
    std::vector<std::string>().swap(FileList);
    std::string().swap(SaveFolder);
    SharedImage.reset();
    std::string().swap(ChooserStartFolder);
}

}  // namespace quorrin
