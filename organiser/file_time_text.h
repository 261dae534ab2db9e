#pragma once
// A file's creation and last-write times as local "yyyy-MM-dd HH:mm:ss" texts.

#include "platform/file_system.h"

#include <string>

namespace quorrin {

// True when the file could be opened for reading and its times read. Each time is converted with the time
// zone rules in force at that instant. Where the file system records no creation (birth) time, the
// last-write time stands in for it. When the file cannot be opened, returns false and leaves both texts
// untouched.
bool ReadFileTimeTexts(const std::string& path, std::string& creationText, std::string& lastWriteText);

// The same for times already read; false, with both texts untouched, for a time outside the calendar.
bool FileTimeTexts(const FileTimes& times, std::string& creationText, std::string& lastWriteText);

}  // namespace quorrin
