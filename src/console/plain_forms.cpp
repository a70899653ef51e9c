// Plain forms, from the table that tools/plain-forms generates.
#include "console/plain_forms.hpp"

#include <algorithm>
#include <iterator>

#include "console/plain_form_table.hpp"

// Finds a character in plainFormTable by binary search and returns its form, or nothing when
// lower_bound stops at the end or at a greater character. The table must stay sorted by ascending
// character.
std::optional<std::string_view> PlainForm(char32_t character) {
  const auto found =
      std::lower_bound(std::begin(plainFormTable), std::end(plainFormTable), character,
                       [](const std::pair<char32_t, std::string_view>& form, char32_t key) {
                         return form.first < key;
                       });
  if (found == std::end(plainFormTable) || found->first != character) return std::nullopt;
  return found->second;
}
