#pragma once
// The window-platform calls that make a window accept dropped files and route its messages through an object
// of this program, in the shape of their Windows counterparts (DragAcceptFiles, SetWindowLong with GWL_WNDPROC,
// CallWindowProc, DragQueryFile, DragFinish), over Qt widgets.
//
// A window handle is a QWidget*. A scroll area (the log view is one) is reached through its viewport, where
// mouse, paint and drop events land; any other widget through itself.
//
// Messages: a drop of local files onto a window that accepts files is taken at once (as a copy) and arrives
// afterwards, from the event loop, as kDropFilesMessage with the drop handle as wParam; every other event of the
// window arrives as kEventMessageBase + its QEvent type, with the QEvent* as wParam. The procedure a window has
// before any replacement (the empty WindowProcedure) is the widget's own Qt processing: calling it hands the
// event on to the widget unchanged. Everything here runs on the thread that owns the widget.

#include "window_ops/window_operations.h"

#include <cstdint>
#include <functional>
#include <string>

class QObject;

namespace quorrin {

constexpr std::uint32_t kDropFilesMessage = 0x0233;       // WM_DROPFILES
constexpr std::uint32_t kCopyDataMessage = 0x004A;        // WM_COPYDATA
constexpr std::uint32_t kCopyGlobalDataMessage = 0x0049;  // WM_COPYGLOBALDATA
constexpr std::uint32_t kEventMessageBase = 0x10000;
constexpr std::uint32_t kDropQueryCount = 0xFFFFFFFF;

using WindowProcedure = std::function<std::intptr_t(NativeWindowHandle window, std::uint32_t message,
                                                    std::uintptr_t wParam, std::intptr_t lParam)>;

// While accepting, drags that carry local files are accepted (as a copy) and their drop is posted to the
// window's procedure as kDropFilesMessage. Not accepting gives the widget its own drop handling back.
void AcceptDroppedFiles(NativeWindowHandle window, bool accept);

// Every message of the window goes to `procedure` from now on; returns the procedure the window had. Giving the
// empty procedure back restores the widget's own processing and removes the routing.
WindowProcedure SetWindowProcedure(NativeWindowHandle window, WindowProcedure procedure);

// Calls `procedure` with one message and returns its result; the empty procedure hands the message's event on to
// the widget's own processing and returns 0.
std::intptr_t CallWindowProcedure(const WindowProcedure& procedure, NativeWindowHandle window, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam);

// With index kDropQueryCount: the number of dropped items. Otherwise sets `path` (when not null) to the full path
// of item `index` in the system code page, whole however long, and returns its length in bytes; 0 for an index
// past the last item.
std::uint32_t QueryDroppedFile(std::uintptr_t drop, std::uint32_t index, std::string* path);

// Ends a drop: releases what the handle holds (the handle names no items afterwards).
void FinishDrop(std::uintptr_t drop);

// The window as a QObject, so a caller can tell when it is gone (QPointer). Null for a null handle.
QObject* WindowObject(NativeWindowHandle window);

}  // namespace quorrin
