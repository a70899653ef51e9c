// Settings compiled into the program.
#pragma once

#include <string_view>

#include "editor/screen.hpp"

// The line centred on row 25 of the editor screen; its version is the one --version prints.
inline constexpr std::string_view noticeText =
    "QuillNote " QUILLNOTE_VERSION "  -  Ins switches between Insert and Overstrike typing";
static_assert(static_cast<int>(noticeText.size()) <= longestCentredText);
