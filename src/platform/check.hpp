// Checks of the program's own invariants, made in every build: NDEBUG leaves them on, so the
// tests of an optimised build run them too.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <source_location>

// Set by the host while it holds the terminal: gives the terminal back, so that the words of a
// failed check reach the normal screen instead of a screen about to be left. Async-signal-safe.
inline void (*beforeCheckFails)() = nullptr;

// A broken invariant is a fault in the program, not something the user or the host caused (that
// is what Raise is for): it says where and why on standard error and aborts.
inline void Check(bool holds, const char* why,
                  std::source_location where = std::source_location::current()) {
  if (holds) [[likely]]
    return;
  if (beforeCheckFails) beforeCheckFails();
  std::fprintf(stderr, "quillnote: %s:%u: %s: check failed: %s\n", where.file_name(),
               static_cast<unsigned>(where.line()), where.function_name(), why);
  std::abort();
}
