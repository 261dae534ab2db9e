#pragma once
// How many threads file when the user asks for no number: the processor's, but one where a disk would seek.

#include <cstddef>
#include <string>
#include <vector>

namespace quorrin {

// More threads than this gain nothing: filing waits on the disk and the kernel's locks beyond it.
constexpr std::size_t kMostDefaultJobs = 8;

// The processor's threads (0, unknown, counts as 1) up to kMostDefaultJobs; 1 when a folder of the run lies on a
// rotating disk, where reading several files at once makes the disk seek between them.
std::size_t ChooseJobCount(unsigned hardwareThreads, bool onRotatingDisk);

// ChooseJobCount for this machine and these paths (a run's source and save folder, or files in them): each on the
// disk that holds it (DiskKindOf), or that holds its nearest existing folder where it is not there yet.
std::size_t DefaultJobCount(const std::vector<std::string>& paths);

}  // namespace quorrin
