#pragma once
// The files that operating systems keep for themselves on a disk or a card: no one's pictures, and broken "pictures"
// once filed under a date (a macOS "._IMG_0001.JPG" is a few bytes of metadata beside the real IMG_0001.JPG). A run
// lists them but does not file them, unless asked to file every file. Texts only: nothing here looks at the disk.

#include <string_view>

namespace quorrin {

// True for a file name that only a system writes: macOS' AppleDouble companions ("._" and more), ".DS_Store",
// Windows' "Thumbs.db" and "desktop.ini". ASCII case does not matter (the systems that write them do not mind it).
bool IsSystemFileName(std::string_view name);

// True for a folder that only a system keeps on a disk, whose files are none of the user's own: ".Trashes",
// ".Spotlight-V100", ".fseventsd", "$RECYCLE.BIN", "System Volume Information". ASCII case does not matter.
bool IsSystemFolderName(std::string_view name);

// True for a system file at `path`, found beneath the folder `root` (paths written with "/", root as the scan was
// given it, with or without a "/" at its end): its name is a system file's, or a folder between root and it is a
// system folder. Root itself does not count, so a folder taken from a trash on purpose is filed; a path that does not
// lie beneath root (a file given by itself, root being that file) is judged by its name alone.
bool IsSystemFile(std::string_view path, std::string_view root);

}  // namespace quorrin
