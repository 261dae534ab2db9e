#pragma once
// How many files the process may hold open at once.

#include <cstddef>

namespace quorrin {

// Raises the number of files this process may hold open to the most the system allows it (the soft limit up to the
// hard one) and returns the number it may hold now. A run bounds the files it keeps open ahead by it, so that no file
// fails to open for want of a descriptor. Every run calls it as it starts; raising a limit is safe while other threads
// run.
std::size_t RaiseOpenFileLimit();

}  // namespace quorrin
