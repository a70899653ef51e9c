// The table of plain forms: sorted for the search, and never in the way of a code page 437 code.
#include "console/plain_forms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "console/cp437.hpp"
#include "console/plain_form_table.hpp"

TEST(PlainForms, TheTableIsSortedAndHoldsOnlyCharactersOutsideTheCodePage) {
  EXPECT_TRUE(std::is_sorted(std::begin(plainFormTable), std::end(plainFormTable),
                             [](const auto& a, const auto& b) { return a.first <= b.first; }));
  for (const auto& [character, form] : plainFormTable) {
    SCOPED_TRACE(static_cast<unsigned>(character));
    EXPECT_GE(character, 0x80u);
    EXPECT_LT(Cp437Code(character), 0x80) << "a character the code page holds";
    EXPECT_LE(form.size(), longestPlainForm);
    // No control code: a form is text, never a line end or a TAB.
    for (const char code : form)
      EXPECT_TRUE(static_cast<unsigned char>(code) >= 0x20 && code != 0x7F) << form;
    EXPECT_EQ(PlainForm(character), form);
  }
}

TEST(PlainForms, GivesTheCustomaryFormOrNothing) {
  EXPECT_EQ(PlainForm(U'\u201C'), "\"");
  EXPECT_EQ(PlainForm(U'\u2019'), "'");
  EXPECT_EQ(PlainForm(U'\u201E'), "\"");
  EXPECT_EQ(PlainForm(U'\u2014'), "-");
  EXPECT_EQ(PlainForm(U'\u2026'), "...");
  EXPECT_EQ(PlainForm(U'\u2003'), " ");
  EXPECT_EQ(PlainForm(U'\u200B'), "");
  // A letter the code page holds, a character with no plain form, and the ends of the table.
  EXPECT_EQ(PlainForm(U'\u00E9'), std::nullopt);
  EXPECT_EQ(PlainForm(U'\u00A7'), std::nullopt);
  EXPECT_EQ(PlainForm(U'\U0001F600'), std::nullopt);
  EXPECT_EQ(PlainForm(0), std::nullopt);
  EXPECT_EQ(PlainForm(U'\U0010FFFF'), std::nullopt);
}
