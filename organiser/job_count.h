#pragma once
// How many threads file when the user asks for no number: the processor's, but one where a disk would seek.

#include <cstddef>
#include <string>
#include <vector>

namespace quorrin {

// More threads than this gain nothing: filing waits on the disk and the kernel's locks beyond it.
constexpr std::size_t kMostDefaultJobs = 8;

// Where each call waits for a round trip (a network share), the jobs mostly wait: this many keep the share busy,
// whatever the processor has.
constexpr std::size_t kJobsOnAShare = 16;

// The processor's threads (0, unknown, counts as 1) up to kMostDefaultJobs, or kJobsOnAShare when a folder of the run
// lies on a file system whose calls wait for round trips (IsLatencyBound); 1 when a folder of the run lies on a
// rotating disk, where reading several files at once makes the disk seek between them.
std::size_t ChooseJobCount(unsigned hardwareThreads, bool onRotatingDisk, bool latencyBound = false);

// ChooseJobCount for this machine and these paths (a run's source and save folder, or files in them): each on the
// disk that holds it (DiskKindOf, IsLatencyBound), or that holds its nearest existing folder where it is not there yet.
std::size_t DefaultJobCount(const std::vector<std::string>& paths);

}  // namespace quorrin
