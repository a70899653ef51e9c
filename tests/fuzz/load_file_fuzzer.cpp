// libFuzzer entry for the loader target.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzLoadFile({reinterpret_cast<const char*>(data), size});
  return 0;
}
