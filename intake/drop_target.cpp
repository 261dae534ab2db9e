#include "intake/drop_target.h"

#include "intake/windows_version_name.h"
#include "platform/message_filter.h"

#include <string>
#include <utility>

namespace quorrin {

DropTarget::~DropTarget() { Unregister(); }

void DropTarget::Register(NativeWindowHandle window, DropCallback callback, DropEnded ended)
{
    // Replacing our own routing entry would make it its own previous procedure.
    Unregister();

    window_ = window;
    callback_ = std::move(callback);
    ended_ = std::move(ended);
    windowAlive_ = WindowObject(window);
    registered_ = true;
    AcceptDroppedFiles(window, true);
    previousProcedure_ =
        SetWindowProcedure(window, [this](NativeWindowHandle w, std::uint32_t message, std::uintptr_t wParam,
                                          std::intptr_t lParam) { return HandleMessage(w, message, wParam, lParam); });

    // A file manager running with fewer rights than this process can only drop here once the drop messages pass
    // the message filter, which systems before Vista do not have.
    std::int32_t major = 0;
    std::int32_t minor = 0;
    constexpr VersionNameOptions kBareName{};
    const std::string versionName = GetWindowsVersionName(major, minor, kBareName.withEdition, kBareName.withBitness,
                                                          kBareName.withServicePack, kBareName.withBuild);
    if (versionName.compare(0, 10, "Windows XP") != 0) {
        ChangeWindowMessageFilter(kDropFilesMessage, kMessageFilterAdd);
        ChangeWindowMessageFilter(kCopyDataMessage, kMessageFilterAdd);
        ChangeWindowMessageFilter(kCopyGlobalDataMessage, kMessageFilterAdd);
    }
}

void DropTarget::Unregister()
{
    if (!registered_) {
        return;
    }
    registered_ = false;
    if (!windowAlive_.isNull()) {
        AcceptDroppedFiles(window_, false);
        SetWindowProcedure(window_, std::move(previousProcedure_));
    }
    previousProcedure_ = nullptr;
}

std::intptr_t DropTarget::HandleMessage(NativeWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                        std::intptr_t lParam)
{
    if (message != kDropFilesMessage) {
        return CallWindowProcedure(previousProcedure_, window, message, wParam, lParam);
    }
    const std::uintptr_t drop = wParam;
    // The callback may run an event loop in which this object is registered anew: keep what this drop needs.
    const DropCallback callback = callback_;
    const DropEnded ended = ended_;
    const std::uint32_t count = QueryDroppedFile(drop, kDropQueryCount, nullptr);
    std::string path;
    for (std::uint32_t i = 0; i < count; ++i) {
        QueryDroppedFile(drop, i, &path);
        if (callback) {
            callback(path.c_str());
        }
    }
    FinishDrop(drop);
    if (ended && count > 0) {
        ended();
    }
    return 0;
}

}  // namespace quorrin
