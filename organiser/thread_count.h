#pragma once
// How many threads file when the user asks for no number: the processor's, but one where a disk would seek.

#include <cstddef>
#include <string>
#include <vector>

namespace quorrin {

// More threads than this gain nothing: filing waits on the disk and the kernel's locks beyond it.
constexpr std::size_t kMostDefaultThreads = 8;

// Where each call waits for a round trip (a network share), the threads mostly wait: this many keep the share busy,
// whatever the processor has.
constexpr std::size_t kThreadsOnAShare = 16;

// The processor's threads (0, unknown, counts as 1) up to kMostDefaultThreads, or kThreadsOnAShare when a folder of the
// run lies on a file system whose calls wait for round trips (IsLatencyBound); 1 when a folder of the run lies on a
// rotating disk, where reading several files at once makes the disk seek between them.
std::size_t ChooseThreadCount(unsigned hardwareThreads, bool onRotatingDisk, bool latencyBound = false);

// ChooseThreadCount for this machine and these paths (a run's source and save folder, or files in them): each on the
// disk that holds it (DiskKindOf, IsLatencyBound), or that holds its nearest existing folder where it is not there yet.
std::size_t DefaultThreadCount(const std::vector<std::string>& paths);

}  // namespace quorrin
