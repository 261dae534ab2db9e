#pragma once
// The folder of real camera samples shared with the team: the QUORRIN_TESTDATA environment variable, else
// ../shared/testdata/exif beside the checkout (as configured at build time). A fresh clone has none: tests that need it
// call GTEST_SKIP.

#include <filesystem>
#include <optional>

namespace quorrin::testing {

// The sample folder when it exists and holds manifest.csv.
std::optional<std::filesystem::path> SamplePictureFolder();

}  // namespace quorrin::testing
