#include "organiser/thread_count.h"

#include "platform/file_system.h"
#include "platform/storage_device.h"

#include <algorithm>
#include <thread>

namespace quorrin {

std::size_t ChooseThreadCount(unsigned hardwareThreads, bool onRotatingDisk, bool latencyBound)
{
    if (onRotatingDisk) {
        return 1;
    }
    const std::size_t processors = std::clamp<std::size_t>(hardwareThreads, 1, kMostDefaultThreads);
    return latencyBound ? std::max(processors, kThreadsOnAShare) : processors;
}

std::size_t DefaultThreadCount(const std::vector<std::string>& paths)
{
    bool rotating = false;
    bool latencyBound = false;
    for (const std::string& path : paths) {
        // The nearest level that exists (a save folder may not be there yet).
        std::string level = path;
        FileStatus status;
        while (!StatusOfFile(level, status)) {
            const std::size_t slash = level.rfind('/');
            // A level just below a root goes to the root itself ("/", "C:/").
            const std::size_t parent = slash == 0 || (slash == 2 && level[1] == ':') ? slash + 1 : slash;
            if (slash == std::string::npos || parent == level.size()) {
                break;
            }
            level.resize(parent);
        }
        rotating = rotating || DiskKindOf(level) == DiskKind::Rotating;
        latencyBound = latencyBound || IsLatencyBound(level);
    }
    return ChooseThreadCount(std::thread::hardware_concurrency(), rotating, latencyBound);
}

}  // namespace quorrin
