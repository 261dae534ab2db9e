#pragma once
// Paths as people type and read them, and the program's own form of them: UTF-8 (the system's code page on POSIX
// systems) and "/" separated on every system, since Windows takes "/" as well as "\".

#include <cstdio>
#include <string>

namespace quorrin {

// The absolute, normalised form of a path argument ("." and ".." resolved, repeated and trailing separators gone,
// "\" turned into "/" on Windows). A root keeps its separator ("/", "C:/"). Empty, with errno set, when the path
// cannot be made absolute.
std::string AbsolutePathText(const std::string& path);

// A path of the program as the system writes paths for people: unchanged on POSIX systems, with "\" on Windows.
std::string NativePathText(const std::string& path);

// Whether the process may make and remove entries in the existing folder; false with errno set when it may not. On
// Windows, where access lists decide, only the folder's existence is checked; a refused copy then names its file.
bool MayChangeFolder(const std::string& folder);

// Opens the file for writing, created or emptied, in binary mode and not passed on to other programs the process
// starts; null with errno set on failure.
std::FILE* OpenStreamForWriting(const std::string& path);

}  // namespace quorrin
