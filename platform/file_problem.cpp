/*
 * Lets FileProblem values travel in a std::error_code: MakeErrorCode pairs the number with the
 * shared category, whose message() turns it back into text.
 */
#include "platform/file_system.h"

#include <string>

namespace quorrin {

namespace {

class FileProblemMessages : public std::error_category {
public:
    const char* name() const noexcept override { return "file problem"; }
    std::string message(int problem) const override
    {
        switch (static_cast<FileProblem>(problem)) {
            case FileProblem::CopyDiffers:
                return "the copy read back from its disk differs from the original";
            case FileProblem::TargetReplaced:
                return "another program replaced the copy before it was read back";
            case FileProblem::NoContentOfItsOwn:
                return "not a file with content of its own (a pipe, a device or a socket)";
        }
        // An error_code can hold any int, so a number without a case still gets a text.
        return "unknown file problem";
    }
};

}  // namespace

const std::error_category& FileProblemCategory()
{
    // Categories compare by address: codes match only while all refer to this one object.
    static const FileProblemMessages category;
    return category;
}

std::error_code MakeErrorCode(FileProblem problem) { return {static_cast<int>(problem), FileProblemCategory()}; }

}  // namespace quorrin
