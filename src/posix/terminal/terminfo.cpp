// What a terminal's compiled terminfo entry says of it, read without a library.
#include "posix/terminal/terminfo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "posix/system/file_descriptor.hpp"

namespace {

constexpr int legacyMagic = 0432;
constexpr int wideMagic = 01036;
// Position of max_colors among the numeric capabilities, and of cursor_address among the strings.
constexpr std::size_t maxColoursIndex = 13;
constexpr std::size_t cursorAddressIndex = 10;
constexpr std::size_t headerSize = 12;
// A compiled entry is a few kilobytes; anything far larger is not one.
constexpr std::size_t maxEntrySize = 1 << 16;

const std::vector<std::string> systemDirectories = {"/etc/terminfo", "/lib/terminfo",
                                                    "/usr/share/terminfo"};

int ReadShort(std::string_view bytes, std::size_t at) {
  const auto low = static_cast<unsigned char>(bytes[at]);
  const auto high = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<std::int16_t>(low | high << 8);
}

std::int32_t ReadInt(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return static_cast<std::int32_t>(value);
}

// Only a regular file of a plausible size is read, without waiting: the environment names the
// directories, and a FIFO or a device there must not hold up the start for good. Read with plain
// system calls: file streams would bring their locale machinery into the program, and with it
// much of its size in memory.
std::string ReadEntry(const std::string& path) {
  const auto plausible = [](const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_size > 0 &&
           static_cast<std::size_t>(status.st_size) <= maxEntrySize;
  };
  // A look first, so that nothing but a regular file is ever opened.
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !plausible(status)) return {};
  const FileDescriptor descriptor{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (!descriptor.IsOpen()) return {};
  // Again on what was opened, which may have been swapped for something else meanwhile.
  if (fstat(descriptor.get(), &status) != 0 || !plausible(status)) return {};
  std::string bytes(maxEntrySize, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t count = read(descriptor.get(), bytes.data() + got, bytes.size() - got);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    got += static_cast<std::size_t>(count);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

std::optional<TerminfoEntry> ParseTerminfo(std::string_view entry) {
  if (entry.size() < headerSize) return std::nullopt;
  const int magic = ReadShort(entry, 0);
  if (magic != legacyMagic && magic != wideMagic) return std::nullopt;
  const int namesSize = ReadShort(entry, 2);
  const int boolCount = ReadShort(entry, 4);
  const int numberCount = ReadShort(entry, 6);
  const int stringCount = ReadShort(entry, 8);
  const int tableSize = ReadShort(entry, 10);
  if (namesSize < 0 || boolCount < 0 || numberCount < 0 || stringCount < 0 || tableSize < 0) {
    return std::nullopt;
  }
  std::size_t numbers = headerSize + static_cast<std::size_t>(namesSize + boolCount);
  // Numbers start on an even offset.
  if (numbers % 2 != 0) ++numbers;
  const std::size_t width = magic == wideMagic ? 4 : 2;
  const std::size_t strings = numbers + static_cast<std::size_t>(numberCount) * width;
  const std::size_t table = strings + static_cast<std::size_t>(stringCount) * 2;
  // An entry cut short is no entry: what it lacks cannot be told from what the terminal lacks.
  if (table + static_cast<std::size_t>(tableSize) > entry.size()) return std::nullopt;
  TerminfoEntry found;
  if (static_cast<std::size_t>(numberCount) > maxColoursIndex) {
    const std::size_t at = numbers + maxColoursIndex * width;
    const std::int32_t colours = width == 4 ? ReadInt(entry, at) : ReadShort(entry, at);
    found.colours = colours > 0 ? static_cast<int>(colours) : 0;
  }
  if (static_cast<std::size_t>(stringCount) > cursorAddressIndex) {
    // An offset into the string table; negative when the capability is absent or cancelled.
    const int offset = ReadShort(entry, strings + cursorAddressIndex * 2);
    found.cursorAddressing = offset >= 0 && offset < tableSize;
  }
  return found;
}

std::vector<std::string> TerminfoDirectories(const char* terminfo, const char* home,
                                             const char* terminfoDirs) {
  std::vector<std::string> directories;
  if (terminfo && *terminfo) directories.emplace_back(terminfo);
  if (home && *home) directories.push_back(std::string(home) + "/.terminfo");
  if (!terminfoDirs || !*terminfoDirs) {
    directories.insert(directories.end(), systemDirectories.begin(), systemDirectories.end());
    return directories;
  }
  std::string_view rest = terminfoDirs;
  for (;;) {
    const std::size_t colon = rest.find(':');
    const std::string_view part = rest.substr(0, colon);
    if (part.empty()) {
      directories.insert(directories.end(), systemDirectories.begin(), systemDirectories.end());
    } else {
      directories.emplace_back(part);
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return directories;
}

std::optional<TerminfoEntry> FindTerminfo(std::string_view term,
                                          const std::vector<std::string>& directories) {
  // A name that climbs out of the directory is no terminal's name.
  if (term.empty() || term.find('/') != std::string_view::npos || term == "." || term == "..") {
    return std::nullopt;
  }
  char hexDirectory[3];
  std::snprintf(hexDirectory, sizeof hexDirectory, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& directory : directories) {
    // Entries sit under their first letter, or under its hex code on some systems.
    for (const std::string& letter : {std::string(1, term[0]), std::string(hexDirectory)}) {
      const std::string entry = ReadEntry(directory + "/" + letter + "/" + std::string(term));
      if (!entry.empty()) return ParseTerminfo(entry);
    }
  }
  return std::nullopt;
}
