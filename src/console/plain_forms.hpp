// The plain forms of characters that code page 437 has no code for: the curly quotation marks as
// straight ones, the dashes as a hyphen, an ellipsis as three full stops, the Unicode blanks as a
// blank, a letter with an accent the code page lacks as the bare letter, and the like.
#pragma once

#include <optional>
#include <string_view>

// The codes `character` is written as when it has a plain form; nothing for a character that code
// page 437 holds, and for one that has none. The form may be empty: a zero-width blank or a
// combining accent is then left out.
std::optional<std::string_view> PlainForm(char32_t character);
