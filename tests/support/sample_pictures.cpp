/*
 * Settles on one folder, from the environment or the build-time default, and checks it for the
 * manifest. A configured folder without one gives nullopt, with no second try at the default.
 */
#include "tests/support/sample_pictures.h"

#include <cstdlib>

namespace quorrin::testing {

std::optional<std::filesystem::path> SamplePictureFolder()
{
    const char* configured = std::getenv("QUORRIN_TESTDATA");
    if (configured == nullptr || *configured == '\0') {
        configured = QUORRIN_TESTDATA_DEFAULT;
    }
    std::filesystem::path folder(configured);
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(folder / "manifest.csv", ignored)) {
        return std::nullopt;
    }
    return folder;
}

}  // namespace quorrin::testing
