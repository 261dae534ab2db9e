// Files a folder tree into a save folder through the batch run, headless, for bench/batch_bench.sh when the
// command-line tool is not built. Copies, with month folders, as the window does by default.
//
//   batch_driver_bench SOURCE SAVE

#include "imaging/gdip_image.h"
#include "imaging/library/image_library.h"
#include "organiser/batch_run.h"
#include "window_ops/window_operations.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The window's initial option states; messages and log lines go to the standard error.
class HeadlessWindow : public quorrin::WindowOperations {
public:
    void SetLogText(const std::string&) override {}
    void AppendLogText(const std::string& text) override { std::fputs(text.c_str(), stderr); }
    void SetStatusText(int part, const std::string& text) override
    {
        if (part == 5) {
            status = text;
        }
    }
    void SetProgressRange(int, int) override {}
    void SetProgressPosition(int) override {}
    bool IsChecked(quorrin::Control control) override
    {
        return control == quorrin::Control::单选框_复制 || control == quorrin::Control::选择框_按月创建文件夹分类;
    }
    quorrin::NativeWindowHandle GetControlHandle(quorrin::Control) override { return nullptr; }
    void SetLogLineNumbers(int) override {}
    void ShowMessage(const std::string& text, const std::string& title) override
    {
        std::fprintf(stderr, "%s %s\n", title.c_str(), text.c_str());
    }

    std::string status;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE SAVE\n", argv[0]);
        return 2;
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());

    std::uintptr_t token = 0;
    const quorrin::GdiplusStartupInput input;
    quorrin::GdiplusStartup(&token, &input, nullptr);
    HeadlessWindow window;
    quorrin::GdipImage image;
    std::int32_t handlingMode = 0;
    std::int32_t monthFolders = 0;
    quorrin::BatchJob job{window, std::move(files), argv[2], handlingMode, monthFolders, image};
    const std::atomic<bool> stop{false};
    quorrin::RunBatch(job, stop);
    return window.status == "完成" ? 0 : 1;
}
