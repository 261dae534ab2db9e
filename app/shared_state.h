#pragma once
// The state the whole program shares, one instance of each for the process, and its lifecycle: the objects
// are created at start-up and released by the exit clean-up.
//
// Written and read on the UI thread. A batch run's start sets HandlingMode and MonthFolders from the controls, and
// the run works on copies of FileList and SaveFolder and on the options those give, taken when it starts (see
// window_events.h and window_run.h); it uses SharedImage from its worker thread, and nothing else touches it during a
// run.

#include "imaging/gdip_image.h"
#include "intake/drop_target.h"
#include "window_ops/window_operations.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorrin {

// Full paths of the files the last scan collected, in order.
extern std::vector<std::string> FileList;
// Root of the output tree; empty until chosen, and emptied by a cancelled folder dialog.
extern std::string SaveFolder;
// 1 copy, 2 move; 0 until the first batch sets it.
extern std::int32_t HandlingMode;
// 1 month folders under the year folders, 0 none.
extern std::int32_t MonthFolders;
// Non-zero once the image library has started; it is never shut down.
extern std::uintptr_t GdiplusToken;
// The log view, set when the main window has been created.
extern NativeWindowHandle LogViewHandle;
// Accepts drops on the log view; null before CreateSharedObjects and after ReleaseSharedObjects.
extern std::unique_ptr<DropTarget> SharedDropTarget;
// The one image object the batch loads pictures into; null outside the same span.
extern std::unique_ptr<GdipImage> SharedImage;
// The folder the save-folder dialog selects when it opens.
extern std::string ChooserStartFolder;

// Creates SharedDropTarget (unregistered), an empty FileList and SharedImage (no picture loaded).
void CreateSharedObjects();
// Starts the image library unless a token is already held; true when GdiplusToken is non-zero afterwards.
bool StartGdiplus();
// The exit clean-up, in this order: SharedDropTarget (which unregisters the log view), FileList, SaveFolder,
// SharedImage, ChooserStartFolder. Must not run while a batch uses them (WindowEvents::ExitCleanUp waits for
// the batch first). Running it again does nothing more.
void ReleaseSharedObjects();

}  // namespace quorrin
