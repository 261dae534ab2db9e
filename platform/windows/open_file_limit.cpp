// Windows bounds open handles by memory only; the C runtime's descriptors, which every open file of the program is
// held as (file_descriptor.cpp), are what may run out.
#include "platform/open_file_limit.h"

namespace quorrin {

std::size_t RaiseOpenFileLimit()
{
    // The descriptors the oldest C runtime a build may use (msvcrt) hands out at most; later ones hand out more.
    return 2048;
}

}  // namespace quorrin
