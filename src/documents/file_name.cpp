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

std::optional<std::string> TypedFileName(std::string_view hostName) {
  std::string typed;
  for (std::size_t at = 0; at < hostName.size();) {
    const auto lead = static_cast<unsigned char>(hostName[at]);
    const int length = lead < 0x80                   ? 1
                       : lead >= 0xF0 && lead < 0xF5 ? 4
                       : lead >= 0xE0                ? 3
                       : lead >= 0xC2 && lead < 0xE0 ? 2
                                                     : 0;
    if (length == 0 || at + static_cast<std::size_t>(length) > hostName.size()) return std::nullopt;
    char32_t glyph = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int follow = 1; follow < length; ++follow) {
      const auto byte = static_cast<unsigned char>(hostName[at + static_cast<std::size_t>(follow)]);
      if ((byte & 0xC0) != 0x80) return std::nullopt;
      glyph = glyph << 6 | (byte & 0x3F);
    }
    // Code 0 shows as a blank, so only the blank itself stands for U+0020.
    const int code = Cp437Code(glyph);
    if (code <= 0) return std::nullopt;
    typed += static_cast<char>(code);
    at += static_cast<std::size_t>(length);
  }
  return typed;
}
