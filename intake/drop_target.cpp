// Placeholder until the drop target lands: registration only.
#include "intake/drop_target.h"

namespace quorrin {

DropTarget::~DropTarget() { Unregister(); }

void DropTarget::Register(NativeWindowHandle window, DropCallback callback)
{
    window_ = window;
    callback_ = std::move(callback);
}

void DropTarget::Unregister() {}

std::intptr_t DropTarget::HandleMessage(NativeWindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }

}  // namespace quorrin
