// Text operations and the rounding rule.
#include "console/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "platform/error.hpp"
#include "support/raised.hpp"

using namespace std::string_literals;

namespace {

// Pins down the text operations and the rounding rule with tables of cases, including the values
// at both sides of their limits. Positions count from 1, a text holds at most 32767 characters,
// and characters are bytes of any value, zero included. Counts that reach too far are cut to what
// is there, whereas arguments that make no sense raise IllegalFunctionCall. The failure tests run
// the call inside RaisedCode and compare the code it reports.
TEST(RoundToInteger, TiesGoToTheEvenInteger) {
  EXPECT_EQ(RoundToInteger(37.5), 38);
  EXPECT_EQ(RoundToInteger(36.5), 36);
  EXPECT_EQ(RoundToInteger(0.5), 0);
}

// Ties are the cases where ordinary rounding away from zero would differ: it would turn 2.5 into 3
// and -2.5 into -3, where the even neighbours are 2 and -2.
TEST(RoundToInteger, RoundsToTheNearestSixteenBitInteger) {
  const struct {
    const char* name;
    double value;
    std::int16_t expected;
  } cases[] = {
      {"1.5 goes up to the even 2", 1.5, 2},
      {"2.5 goes down to the even 2", 2.5, 2},
      {"-0.5 goes to 0", -0.5, 0},
      {"-1.5 goes to -2", -1.5, -2},
      {"-2.5 goes to -2", -2.5, -2},
      {"below a tie goes down", 37.49, 37},
      {"above a tie goes up", 36.51, 37},
      {"the largest", 32767.4, 32767},
      {"the smallest, from a tie", -32768.5, -32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RoundToInteger(c.value), c.expected);
  }
}

TEST(RoundToInteger, FailsOutsideSixteenBits) {
  // The range is checked on the rounded value. 32767.5 is a tie that goes to the even 32768 and
  // fails, while -32768.5 goes to the even -32768 and still fits. Just below it, -32768.51 rounds
  // to -32769 and fails too. NaN and infinity have no integer at all and need the same error
  // rather than an undefined conversion.
  const double values[] = {32767.5,
                           32768.0,
                           -32768.51,
                           -40000.0,
                           1e10,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()};
  for (const double value : values) {
    SCOPED_TRACE(value);
    EXPECT_EQ(RaisedCode([&] { RoundToInteger(value); }), ErrorCode::IllegalFunctionCall);
  }
}

TEST(Substring, TakesUpToCountCharactersFromStart) {
  // The text is a std::string and not a char pointer because one case begins with code 0. With the
  // s suffix the literal keeps its full length, where a plain one would end at that byte.
  const struct {
    const char* name;
    std::string text;
    int start, count;
    std::string expected;
  } cases[] = {
      {"from the first character", "abcdefghij", 1, 3, "abc"},
      {"from the middle", "abcdefghij", 4, 2, "de"},
      {"the last character", "abcdefghij", 10, 1, "j"},
      {"a count beyond the end gives the rest", "abcdefghij", 8, 32767, "hij"},
      {"count 0", "abcdefghij", 3, 0, ""},
      {"just past the end", "abcdefghij", 11, 5, ""},
      {"far past the end", "abcdefghij", 32767, 5, ""},
      {"of the empty text", "", 1, 5, ""},
      {"bytes above 127 and code 0 are characters", "\x00\xcd\xff!"s, 1, 3, "\x00\xcd\xff"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A start past the end gives an empty text, as 11 does for ten characters. This differs from a
    // start of 0, which is an error even for the empty text.
    EXPECT_EQ(Substring(c.text, c.start, c.count), c.expected);
  }
}

TEST(RightPart, TakesTheLastCharacters) {
  const struct {
    const char* name;
    std::string text;
    int count;
    std::string expected;
  } cases[] = {
      {"none", "abcdef", 0, ""},
      {"some", "abcdef", 2, "ef"},
      {"exactly the length", "abcdef", 6, "abcdef"},
      {"more than the length", "abcdef", 32767, "abcdef"},
      {"of the empty text", "", 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With a count above the length the start would fall before the text, so the whole text is
    // returned instead.
    EXPECT_EQ(RightPart(c.text, c.count), c.expected);
  }
}

TEST(FindText, GivesThePositionOfTheFirstOccurrence) {
  // The result is a position from 1, which leaves 0 free for not found. An empty pattern is found
  // at 1, except in an empty text, where there is no position to give. In the byte case the first
  // \xcd, at 2, is followed by another, so the match starts at 3. Those literals are split because
  // b is a hex digit and would be drawn into the escape.
  const struct {
    const char* name;
    std::string text, pattern;
    int expected;
  } cases[] = {
      {"a blank in a text without blanks", "abcdef", " ", 0},
      {"the first of several", "hello world", "o", 5},
      {"at the start", "hello", "he", 1},
      {"at the end", "hello", "lo", 4},
      {"a pattern longer than the text", "he", "hello", 0},
      {"an empty pattern in a non-empty text", "abc", "", 1},
      {"an empty pattern in the empty text", "", "", 0},
      {"a pattern in the empty text", "", "a", 0},
      {"case counts", "Hello", "h", 0},
      {"bytes above 127",
       "a\xcd\xcd"
       "b",
       "\xcd"
       "b",
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindText(c.text, c.pattern), c.expected);
  }
}

TEST(UpperCase, ChangesOnlyTheLettersAToZ) {
  // The characters ` and { stand directly before a and after z, so a range that is one too wide at
  // either end changes them. Bytes above 127 must stay even where the code page has a capital for
  // them, so a locale's idea of letters may not enter.
  const struct {
    const char* name;
    std::string text, expected;
  } cases[] = {
      {"letters", "abz", "ABZ"},
      {"capitals, digits and the neighbours of a and z", "AZ09`{@[", "AZ09`{@["},
      {"code page 437 letters above 127 stay", "\x82\x81\xa4", "\x82\x81\xa4"},
      {"a mixed file name", "letter-1.txt", "LETTER-1.TXT"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UpperCase(c.text), c.expected);
  }
}

TEST(NumberText, GivesSignThenDigits) {
  // The sign position is always filled, so 5 gives two characters, as does -5. Code that joins
  // numbers into a text must reckon with that leading blank.
  const struct {
    const char* name;
    int number;
    std::string expected;
  } cases[] = {
      {"zero has a blank for its sign", 0, " 0"},
      {"a positive number has a blank for its sign", 5, " 5"},
      {"a negative number has a minus sign", -5, "-5"},
      {"-12 is three characters", -12, "-12"},
      {"the largest line number", 30000, " 30000"},
      {"the largest 16-bit number", 32767, " 32767"},
      {"the smallest 16-bit number", -32768, "-32768"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NumberText(c.number), c.expected);
  }
}

TEST(MadeTexts, BlanksAndRepeatChar) {
  const struct {
    const char* name;
    // Wrapping the calls in functions lets one table hold both makers, although their parameters
    // differ.
    std::function<std::string()> make;
    std::string expected;
  } cases[] = {
      {"no blanks", [] { return Blanks(0); }, ""},
      {"the longest text of blanks", [] { return Blanks(32767); }, std::string(32767, ' ')},
      {"three blanks", [] { return Blanks(3); }, "   "},
      {"copies of the first character", [] { return RepeatChar(3, "xyz"); }, "xxx"},
      {"no copies", [] { return RepeatChar(0, "x"); }, ""},
      {"copies of a box character", [] { return RepeatChar(2, "\xcd"); }, "\xcd\xcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.make(), c.expected);
  }
}

TEST(Overwrite, ReplacesInPlaceAndKeepsTheLength) {
  // The number of characters replaced is the smallest of three: the count, the source's length and
  // the room from start to the end of the target. From 5 in a text of six there is room for two,
  // so XYZ with count 3 gives abcdXY.
  const struct {
    const char* name;
    int start, count;
    std::string source, expected;
  } cases[] = {
      {"from the start", 1, 3, "XYZ", "XYZdef"},
      {"the count limits", 2, 1, "XYZ", "aXcdef"},
      {"the source limits", 2, 10, "XY", "aXYdef"},
      {"the end of the target limits", 5, 3, "XYZ", "abcdXY"},
      {"the last character", 6, 1, "X", "abcdeX"},
      {"count 0 changes nothing", 3, 0, "XY", "abcdef"},
      {"an empty source changes nothing", 1, 5, "", "abcdef"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Overwrite changes its argument, so the target is made anew for each case.
    std::string target = "abcdef";
    Overwrite(target, c.start, c.count, c.source);
    EXPECT_EQ(target, c.expected);
  }
}

// Texts compare as the program's std::string values do; codes above 127 must sort after ASCII.
TEST(TextComparison, GoesByUnsignedBytesAndPutsAPrefixFirst) {
  const struct {
    const char* name;
    std::string less, greater;
  } cases[] = {
      {"by the first differing byte", "abc", "abd"}, {"codes above 127 after ASCII", "z", "\x80"},
      {"code 255 after code 254", "\xfe", "\xff"},   {"code 0 before everything", "\x00"s, "\x01"},
      {"a beginning before the whole", "ab", "abc"}, {"the empty text first", "", "\x00"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // std::string compares its bytes as unsigned values, so \x80 sorts after z even where char is
    // signed. Testing both directions also rules out that the two texts count as equal.
    EXPECT_LT(c.less, c.greater);
    EXPECT_GT(c.greater, c.less);
  }
}

TEST(TextFailure, RaisesIllegalFunctionCallAndLeavesTheTextAsItWas) {
  // Shared by all cases and captured by reference, so that the loop can check after each call that
  // a failed Overwrite has left nothing half written.
  std::string target = "abcdef";
  std::string empty;
  // Some cases mark the near side of a limit tested elsewhere: 32767 blanks are made, 32768 fail.
  // Overwrite at 7 in a text of six fails, although Substring just past the end is allowed.
  // RepeatChar needs a first character to copy, so an empty text is refused.
  const struct {
    const char* name;
    std::function<void()> action;
  } cases[] = {
      {"Substring from 0", [] { Substring("abcdefghij", 0, 3); }},
      {"Substring from -1", [] { Substring("abcdefghij", -1, 3); }},
      {"Substring of a negative count", [] { Substring("abcdefghij", 1, -1); }},
      {"Substring from 0 of the empty text", [] { Substring("", 0, 1); }},
      {"RightPart of a negative count", [] { RightPart("abc", -1); }},
      {"negative Blanks", [] { Blanks(-1); }},
      {"RepeatChar of a negative count", [] { RepeatChar(-1, "x"); }},
      {"RepeatChar of the empty text", [] { RepeatChar(2, ""); }},
      {"Blanks longer than a text can be", [] { Blanks(32768); }},
      {"RepeatChar longer than a text can be", [] { RepeatChar(32768, "x"); }},
      {"Overwrite from 0", [&] { Overwrite(target, 0, 1, "X"); }},
      {"Overwrite beyond the end", [&] { Overwrite(target, 7, 1, "X"); }},
      {"Overwrite of a negative count", [&] { Overwrite(target, 1, -1, "X"); }},
      {"Overwrite of the empty text", [&] { Overwrite(empty, 1, 1, "X"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RaisedCode(c.action), ErrorCode::IllegalFunctionCall);
    EXPECT_EQ(target, "abcdef");
    EXPECT_EQ(empty, "");
  }
}

}  // namespace
