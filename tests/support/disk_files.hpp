// Files on the disk as a test plants them and reads them back, whole.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

// The bytes of the file at `path`; empty when there is none.
inline std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Makes the file at `path` hold `bytes` alone, with `mode`.
inline void WriteFile(const std::filesystem::path& path, std::string_view bytes,
                      mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  chmod(path.c_str(), mode);
}
