// A property check that stops the run where the fuzzer and a debugger both see it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

inline void FuzzCheck(bool holds, const std::string& what) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", what.c_str());
  std::abort();
}
