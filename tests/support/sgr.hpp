// The attributes and colours that SGR sequences set, as a terminal would take them apart.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

// Every parameter of every CSI ... m in `bytes`: "0", "7", "31", and an extended colour whole,
// as "38;5;19" or "48;2;0;0;170".
inline std::set<std::string> SgrParameters(std::string_view bytes) {
  std::set<std::string> found;
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
      ++end;
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    std::vector<std::string> parts;
    std::string_view rest = bytes.substr(at + 2, end - at - 2);
    for (;;) {
      const std::size_t semicolon = rest.find(';');
      parts.emplace_back(rest.substr(0, semicolon));
      if (semicolon == std::string_view::npos) break;
      rest.remove_prefix(semicolon + 1);
    }
    for (std::size_t part = 0; part < parts.size(); ++part) {
      std::string unit = parts[part].empty() ? "0" : parts[part];
      if ((unit == "38" || unit == "48") && part + 1 < parts.size()) {
        const std::size_t more = parts[part + 1] == "2" ? 4 : 2;
        for (std::size_t extra = 1; extra <= more && part + 1 < parts.size(); ++extra)
          unit += ";" + parts[++part];
      }
      found.insert(unit);
    }
  }
  return found;
}
