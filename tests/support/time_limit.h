#pragma once
// Runs a step that could block for ever (opening a pipe, reading a device) in a child process with a time
// limit, so that a fault shows as a failed test within seconds instead of a test run that waits for its
// runner's timeout. The step's effects on files are visible afterwards; its effects on memory are not.

#include <chrono>
#include <functional>
#include <optional>

namespace quorrin::testing {

// The step's result (0 to 255) as the child's exit status; nullopt when it did not end within `limit` (the
// child is then killed) or ended abnormally.
std::optional<int> ResultWithin(std::chrono::milliseconds limit, const std::function<int()>& step);

}  // namespace quorrin::testing
