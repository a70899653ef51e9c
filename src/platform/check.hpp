// Checks of the program's own invariants, made in every build: NDEBUG leaves them on, so the
// tests of an optimised build run them too.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <source_location>

// A broken invariant is a fault in the program, not something the user or the host caused (that
// is what Raise is for): it says where and why on standard error and aborts, whose signal handler
// gives the terminal back.
inline void Check(bool holds, const char* why,
                  std::source_location where = std::source_location::current()) {
  if (holds) [[likely]]
    return;
  std::fprintf(stderr, "quillnote: %s:%u: %s: check failed: %s\n", where.file_name(),
               static_cast<unsigned>(where.line()), where.function_name(), why);
  std::abort();
}
