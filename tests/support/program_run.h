#pragma once
// Runs one of the project's programs as a script would and hands back what it said.

#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

namespace quorrin::testing {

struct ProgramOutcome {
    int status = -1;  // the exit status; -1 when the program could not start or did not end by itself
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` (passed as they are, no shell between) to its end, with no input; its output
// and errors go through files in `scratch`.
ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const TempDir& scratch);

}  // namespace quorrin::testing
