// Every saved input of every fuzz target, the seeds and the crashes and slow inputs once found,
// through the target as the fuzzer runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_targets.hpp"

namespace {

const std::filesystem::path inputs = FUZZ_INPUTS;

TEST(FuzzInputs, EverySavedInputHoldsItsProperties) {
  int count = 0;
  for (const FuzzTarget& target : fuzzTargets) {
    for (const char* folder : {"corpus", "regressions"}) {
      const std::filesystem::path directory = inputs / folder / target.name;
      if (!std::filesystem::exists(directory)) continue;
      for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        target.run(bytes.str());
        ++count;
      }
    }
  }
  EXPECT_GT(count, 0) << "no saved inputs under " << inputs;
}

}  // namespace
