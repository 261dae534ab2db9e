/*
 * Picks the default number of filing threads: DefaultJobCount checks the paths for a rotating disk
 * and passes the answer, with the processor's thread count, to ChooseJobCount.
 */
#include "organiser/job_count.h"

#include "platform/storage_device.h"

#include <algorithm>
#include <filesystem>
#include <thread>

namespace quorrin {

std::size_t ChooseJobCount(unsigned hardwareThreads, bool onRotatingDisk)
{
    if (onRotatingDisk) {
        return 1;
    }
    return std::clamp<std::size_t>(hardwareThreads, 1, kMostDefaultJobs);
}

std::size_t DefaultJobCount(const std::vector<std::string>& paths)
{
    bool rotating = false;
    for (const std::string& path : paths) {
        std::filesystem::path level = path;
        std::error_code error;
        // With only /disk there, /disk/new/2024 climbs to /disk. The root is its own parent, so
        // the last test ends the loop there.
        while (!level.empty() && !std::filesystem::exists(level, error) && level.has_parent_path() &&
               level.parent_path() != level) {
            level = level.parent_path();
        }
        rotating = rotating || DiskKindOf(level.string()) == DiskKind::Rotating;
    }
    return ChooseJobCount(std::thread::hardware_concurrency(), rotating);
}

}  // namespace quorrin
