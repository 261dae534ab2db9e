#pragma once
// The batch run: files every entry of a file list into the save folder, on the worker thread.

#include "window_ops/window_operations.h"
#include "imaging/gdip_image.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace quorrin {

// What one run works on. The list and the save folder are copies taken when the run starts, so that nothing
// done in the window during the run changes them.
struct BatchJob {
    WindowOperations& window;
    std::vector<std::string> files;
    std::string saveFolder;
    std::int32_t& handlingMode;  // written at the start of the run from the handling options
    std::int32_t& monthFolders;  // written at the start of the run from the month check box
    GdipImage& image;            // used by this run alone
};

// The whole run: reads the options, checks the list and the save folder (telling the user in a message box
// when either is missing), then files each entry in order with progress shown. Stops after the current file
// once stopRequested is set.
void RunBatch(BatchJob& job, const std::atomic<bool>& stopRequested);

}  // namespace quorrin
