// How gtest prints the real host's records that tests compare whole.
#pragma once

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "posix/terminal/render.hpp"

inline void PrintTo(const ShownCell& cell, std::ostream* out) {
  std::ostringstream text;
  text << std::hex << std::setfill('0') << "{glyph U+" << std::setw(4)
       << static_cast<std::uint32_t>(cell.glyph) << " colours #" << std::setw(6) << cell.foreground
       << "/#" << std::setw(6) << cell.background << (cell.blink ? " blinking" : "") << "}";
  *out << text.str();
}
