// Settings compiled into the program.
#pragma once

#include <string_view>

// The line centred on row 25 of the editor screen; at most 78 characters.
inline constexpr std::string_view noticeText =
    "QuillNote 1.0  -  Ins switches between Insert and Overstrike typing";
static_assert(noticeText.size() <= 78);
