#pragma once
// The warnings that the libraries under the image object print while they read and write pictures: libtiff's
// ("Unknown field with tag ..."), libpng's and the other image readers' (through Qt's messages). They say nothing
// about whether an operation worked, which its status tells.

namespace quorrin {

// Shown on standard error (as the libraries print them by default), or not at all. Qt's critical and fatal messages
// and libtiff's errors are shown either way. Call before any picture is read; not thread-safe.
void ShowLibraryWarnings(bool shown);

}  // namespace quorrin
