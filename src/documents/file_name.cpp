// Checking and converting file names.
#include "documents/file_name.hpp"

#include "console/cp437.hpp"
#include "platform/error.hpp"

namespace {

constexpr std::string_view forbidden = "*?\"+,:;<=>[]|";

}  // namespace

void CheckFileName(std::string_view name) {
  for (const char character : name) {
    const auto code = static_cast<unsigned char>(character);
    if (code < ' ' || forbidden.find(character) != std::string_view::npos)
      Raise(ErrorCode::BadFileName);
  }
}

std::string HostFileName(std::string_view name) {
  std::string host;
  host.reserve(name.size());
  for (const char code : name)
    AppendUtf8(host, cp437Glyphs[static_cast<unsigned char>(code)]);
  return host;
}
