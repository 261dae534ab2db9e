#pragma once
// Whether this system faults (SIGBUS) when a process touches a page of a file mapping that lies past the file's end
// since another call cut the file short, as Linux does. A system that hands out zeros there instead gives a reader
// nothing to catch, and the tests of that catch have nothing to show on it.

namespace quorrin::testing {

// Tries it once in a child process with the system's own handling of SIGBUS; the answer is kept for the process.
bool CutMappedPagesFault();

}  // namespace quorrin::testing
