#pragma once
// Making target folders and putting files into them. Paths are texts in the system code page.
// None of these operations ever leaves a partial or damaged file behind.

#include <string>

namespace quorrin {

// True for an existing directory, written with or without a trailing separator.
bool IsExistingDirectory(const std::string& path);
// Creates every missing level of the directory path; true when the whole path exists afterwards.
bool EnsureDirectoryPath(const std::string& path);
// Copies source to target, keeping the source's last-write time and permission bits (0777 only). An existing
// target is replaced unless failIfExists. The copy is written beside the target and renamed into place when
// complete, so a failure leaves the old target intact (or no target) and no temporary file.
bool CopyFileTo(const std::string& source, const std::string& target, bool failIfExists);
// Moves source to target; never replaces an existing target. Across file systems the source is removed only
// once the complete copy is in place; on failure the source stays as it was.
bool MoveFileTo(const std::string& source, const std::string& target);

}  // namespace quorrin
