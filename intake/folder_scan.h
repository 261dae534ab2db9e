#pragma once
// Collects every file beneath a dropped folder into the file list, sorted, and shows the list and its count.

#include "app/window_operations.h"

#include <string>
#include <vector>

namespace quorrin {

// Empties fileList and refills it with the full path of every file beneath `path` (of the types whose
// options are checked), in ascending byte order; shows the list in the log view and the count in status
// part 1. A null path counts as empty. Runs on the UI thread and keeps the window responsive.
void ScanDroppedFolder(const char* path, std::vector<std::string>& fileList, WindowOperations& window);

}  // namespace quorrin
