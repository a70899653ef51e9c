// Checking and converting file names.
#include "documents/file_name.hpp"

#include "console/cp437.hpp"
#include "console/utf8.hpp"
#include "platform/error.hpp"

namespace {

// Refuses bad typed names and converts names between code page 437 and the host's UTF-8. The slash
// is not refused here, so a name may carry a path.
constexpr std::string_view forbidden = "*?\"+,:;<=>[]|";

}  // namespace

void CheckFileName(std::string_view name) {
  for (const char character : name) {
    // Where char is signed, codes from 128 up are negative and would be refused as control codes
    // without this cast.
    const auto code = static_cast<unsigned char>(character);
    if (code < ' ' || forbidden.find(character) != std::string_view::npos)
      Raise(ErrorCode::BadFileName);
  }
}

std::string HostFileName(std::string_view name) {
  std::string host;
  host.reserve(name.size());
  AppendCp437AsUtf8(host, name, Cp437Controls::AsGlyphs);
  return host;
}

std::optional<std::string> TypedFileName(std::string_view hostName) {
  std::string typed;
  for (std::size_t at = 0; at < hostName.size();) {
    const Utf8Decoded decoded = DecodeUtf8(hostName.substr(at));
    // One character that cannot be converted gives up the whole name, since a partial one could
    // name another file.
    if (decoded.status != Utf8Status::Character) return std::nullopt;
    // Code 0 shows as a blank, so only the blank itself stands for U+0020.
    const int code = Cp437Code(decoded.character);
    if (code <= 0) return std::nullopt;
    typed += static_cast<char>(code);
    // Steps by bytes, not characters: "é.txt" is six bytes in and five codes out.
    at += decoded.length;
  }
  return typed;
}

std::string ShownFileName(std::string_view hostName) {
  return TypedFileName(hostName).value_or(std::string(hostName));
}
