#pragma once
// Makes one window accept files and folders dropped from the file manager, and hands each dropped path, in
// order, to a callback.

#include "platform/qt/window_messages.h"
#include "window_ops/window_operations.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

namespace quorrin {

// Receives one dropped path: a NUL-terminated text in the system code page, valid only during the call.
using DropCallback = std::function<void(const char* path)>;
// Told that a drop is over: every item of it has been handed to the DropCallback.
using DropEnded = std::function<void()>;

class DropTarget {
public:
    DropTarget() = default;
    // Unregisters first.
    ~DropTarget();
    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;

    // Makes `window` accept drops and routes its messages through HandleMessage. Unless the system's version name
    // begins with "Windows XP", also lets the drop messages through the process's message filter. Registering
    // again first undoes the earlier registration. `ended`, when given, lets a caller take the items of one drop
    // together (several files and folders dropped at once).
    void Register(NativeWindowHandle window, DropCallback callback, DropEnded ended = {});
    // Stops accepting drops and gives the window its previous routing back. Harmless when never registered or
    // when the window is already gone.
    void Unregister();
    // One message of the registered window: a drop of files goes to the callback, one call per item in the drop's
    // order, each path whole, and once the drop is released to `ended` (result 0); anything else is passed on
    // unchanged and its result returned.
    std::intptr_t HandleMessage(NativeWindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam);

private:
    NativeWindowHandle window_ = nullptr;
    WindowProcedure previousProcedure_;
    DropCallback callback_;
    DropEnded ended_;
    QPointer<QObject> windowAlive_;  // null once the window is destroyed
    bool registered_ = false;
};

}  // namespace quorrin
