#include "organiser/file_placement.h"

#include "platform/file_system.h"

namespace quorrin {

bool IsExistingDirectory(const std::string& path) { return PathIsDirectory(path); }

bool EnsureDirectoryPath(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    // Only what stands before the last separator is made; the separator makes the last level part of it.
    return MakeSureDirectoryPathExists(path.back() == '/' ? path : path + '/');
}

bool CopyFileTo(const std::string& source, const std::string& target, bool failIfExists)
{
    return CopyFileKeepingTimes(source, target, failIfExists);
}

bool MoveFileTo(const std::string& source, const std::string& target) { return MoveFileNoReplace(source, target); }

}  // namespace quorrin
