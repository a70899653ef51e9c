// Decoding terminal input: every form of the key table, split input, and what is dropped.
#include "posix/terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.hpp"

namespace {

// Takes an int so that the table can give codes above 127, such as 130 for é, without a cast in
// each row.
ConsoleKey Char(int code) {
  return CharacterKey(static_cast<char>(code));
}
// Keys without a character are told by their scan code, such as 72 for Up, which keeps them apart
// from the character with the same number.
ConsoleKey Scan(int scanCode) {
  return ExtendedKey(static_cast<std::uint8_t>(scanCode));
}

DecodedKeys Keys(std::vector<ConsoleKey> keys, int bells = 0) {
  return {std::move(keys), bells};
}

// Adds up what several reads gave, keys in order and bells as a sum, so that split input compares
// equal to input in one piece. Where a bell fell between the keys is not kept.
void Append(DecodedKeys& total, const DecodedKeys& more) {
  total.keys.insert(total.keys.end(), more.keys.begin(), more.keys.end());
  total.bells += more.bells;
}

// The bytes in one read, then a quiet pause.
DecodedKeys DecodeAtOnce(std::string_view bytes, KeyDecoder decoder = {}) {
  // This read alone may leave something held, such as a lone ESC that could still begin a
  // sequence. The empty read with a quiet pause below then settles it. The decoder is a copy, so
  // the caller's stays as it was.
  DecodedKeys decoded = DecodeKeys(decoder, bytes, InputPause::MoreMayCome);
  Append(decoded, DecodeKeys(decoder, "", InputPause::Quiet));
  // After a pause nothing may be left over. Unfinished is asked as well, since a decoder dropping
  // an overlong sequence has to remember that until the sequence ends, however little it holds in
  // pending.
  EXPECT_EQ(decoder.pending, "");
  EXPECT_FALSE(decoder.Unfinished());
  return decoded;
}

// The same bytes one read each, as a slow connection may deliver them, then a quiet pause.
DecodedKeys DecodeByteByByte(std::string_view bytes, KeyDecoder decoder = {}) {
  DecodedKeys decoded;
  for (const char byte : bytes)
    Append(decoded, DecodeKeys(decoder, std::string(1, byte), InputPause::MoreMayCome));
  // Only this last read reports a pause. Had each byte been followed by one, "\033[A" would come
  // apart into Esc and two characters.
  Append(decoded, DecodeKeys(decoder, "", InputPause::Quiet));
  EXPECT_EQ(decoder.pending, "");
  EXPECT_FALSE(decoder.Unfinished());
  return decoded;
}

// A control sequence far longer than any key's.
const std::string overlongCsi = "\033[" + std::string(100, '1');
// The "A" ends the sequence and is dropped with it; the "x" after it must come through as a key.
const std::string overlongEnded = overlongCsi + "Ax";
// A control byte breaks the sequence off and is itself a key, so this gives Ctrl+C and then Up
// from the whole sequence behind it.
const std::string overlongBroken = overlongCsi + "\x03\033[A";
// The key ahead must survive the drop, and the ending ";2~" must not leak out as typed characters.
const std::string overlongAfterKey = "\033[A" + overlongCsi + ";2~";

struct KeyCase {
  const char* name;
  // Only a view: the overlong strings above must be defined before the table, as they are
  // initialised in that order. A view also carries its length, which lets the NUL case hold a zero
  // byte.
  std::string_view bytes;
  DecodedKeys expected;
};

// Octal \033 for ESC, since a hex escape would swallow the letter after it.
const KeyCase keyCases[] = {
    {"printable ASCII", "aZ ~0", Keys({Char('a'), Char('Z'), Char(' '), Char('~'), Char('0')})},
    {"code page 437 letters", "éÇÿ", Keys({Char(130), Char(128), Char(152)})},
    {"code page 437 signs", "½£¥", Keys({Char(171), Char(156), Char(157)})},
    {"code page 437 shades and boxes", "░═╬█", Keys({Char(176), Char(205), Char(206), Char(219)})},
    {"code page 437 Greek and maths", "αß≈■", Keys({Char(224), Char(225), Char(247), Char(254)})},
    {"no-break space is 255", "\u00A0", Keys({Char(255)})},
    {"character outside code page 437", "€", Keys({}, 1)},
    {"four-byte character", "😀x", Keys({Char('x')}, 1)},
    {"picture of a control code is no key", "☺⌂", Keys({}, 2)},
    {"byte that never starts UTF-8",
     "\xFF"
     "a",
     Keys({Char('a')}, 1)},
    {"lone continuation bytes", "\x80\xBF", Keys({}, 2)},
    {"overlong form", "\xC0\xAF", Keys({}, 2)},
    {"surrogate", "\xED\xA0\x80", Keys({}, 3)},
    {"broken-off character then ASCII",
     "\xE2\x82"
     "a",
     Keys({Char('a')}, 1)},
    {"unfinished character at a pause", "\xE2\x96", Keys({}, 1)},
    {"DEL and BS are Backspace", "\x7F\x08", Keys({Char(8), Char(8)})},
    {"CR is Enter", "\r", Keys({Char(13)})},
    {"LF is Ctrl+J", "\n", Keys({Char(10)})},
    {"Tab", "\t", Keys({Char(9)})},
    {"other control bytes", "\x01\x03\x1A\x1C\x1F",
     Keys({Char(1), Char(3), Char(26), Char(28), Char(31)})},
    {"NUL is Ctrl+@", std::string_view("\0", 1), Keys({Scan(3)})},
    {"ESC alone", "\033", Keys({Char(27)})},
    {"ESC ESC is Esc twice", "\033\033", Keys({Char(27), Char(27)})},
    {"ESC before a sequence", "\033\033[A", Keys({Char(27), Scan(72)})},
    {"Alt on the top row", "\033q\033w\033e\033r\033t\033y\033u\033i\033o\033p",
     Keys({Scan(16), Scan(17), Scan(18), Scan(19), Scan(20), Scan(21), Scan(22), Scan(23), Scan(24),
           Scan(25)})},
    {"Alt on the middle row", "\033a\033s\033d\033f\033g\033h\033j\033k\033l",
     Keys({Scan(30), Scan(31), Scan(32), Scan(33), Scan(34), Scan(35), Scan(36), Scan(37),
           Scan(38)})},
    {"Alt on the bottom row", "\033z\033x\033c\033v\033b\033n\033m",
     Keys({Scan(44), Scan(45), Scan(46), Scan(47), Scan(48), Scan(49), Scan(50)})},
    {"Alt with capitals", "\033Q\033P\033A\033L\033Z\033M",
     Keys({Scan(16), Scan(25), Scan(30), Scan(38), Scan(44), Scan(50)})},
    {"Alt+O before another ESC", "\033O\033P", Keys({Scan(24), Scan(25)})},
    {"Alt+O at a pause", "\033O", Keys({Scan(24)})},
    {"Alt with digits", "\0331\0332\0339\0330", Keys({Scan(120), Scan(121), Scan(128), Scan(129)})},
    {"F1-F4 as SS3", "\033OP\033OQ\033OR\033OS", Keys({Scan(59), Scan(60), Scan(61), Scan(62)})},
    {"F1-F4 as CSI n~", "\033[11~\033[12~\033[13~\033[14~",
     Keys({Scan(59), Scan(60), Scan(61), Scan(62)})},
    {"F1-F5 of the Linux console", "\033[[A\033[[B\033[[C\033[[D\033[[E",
     Keys({Scan(59), Scan(60), Scan(61), Scan(62), Scan(63)})},
    {"F5", "\033[15~", Keys({Scan(63)})},
    {"F6-F10", "\033[17~\033[18~\033[19~\033[20~\033[21~",
     Keys({Scan(64), Scan(65), Scan(66), Scan(67), Scan(68)})},
    {"F11 and F12", "\033[23~\033[24~", Keys({Scan(133), Scan(134)})},
    {"cursor keys as CSI", "\033[A\033[B\033[C\033[D",
     Keys({Scan(72), Scan(80), Scan(77), Scan(75)})},
    {"cursor keys as SS3", "\033OA\033OB\033OC\033OD",
     Keys({Scan(72), Scan(80), Scan(77), Scan(75)})},
    {"Home", "\033[H\033OH\033[1~\033[7~", Keys({Scan(71), Scan(71), Scan(71), Scan(71)})},
    {"End", "\033[F\033OF\033[4~\033[8~", Keys({Scan(79), Scan(79), Scan(79), Scan(79)})},
    {"Ins Del PgUp PgDn", "\033[2~\033[3~\033[5~\033[6~",
     Keys({Scan(82), Scan(83), Scan(73), Scan(81)})},
    {"Ctrl keys", "\033[1;5D\033[1;5C\033[1;5F\033[1;5H\033[5;5~\033[6;5~",
     Keys({Scan(115), Scan(116), Scan(117), Scan(119), Scan(132), Scan(118)})},
    {"Shift+Up dropped whole", "\033[1;2Ax", Keys({Char('x')})},
    {"device attributes reply dropped whole", "\033[?64;1;2cx", Keys({Char('x')})},
    {"unknown CSI n~ dropped whole", "\033[200~x\033[99~", Keys({Char('x')})},
    {"CSI with intermediate dropped whole", "\033[2 qx", Keys({Char('x')})},
    {"unknown SS3 dropped whole", "\033Oxy\033O~", Keys({Char('y')})},
    {"unknown Linux console key dropped", "\033[[Zx", Keys({Char('x')})},
    {"ESC and punctuation dropped",
     "\033.\033\r\033\x7F"
     "x",
     Keys({Char('x')})},
    {"Alt with a code page 437 letter dropped", "\033éx", Keys({Char('x')})},
    {"CSI broken by a control byte", "\033[1\x03", Keys({Char(3)})},
    {"CSI broken by ESC", "\033[12\033[A", Keys({Scan(72)})},
    {"unfinished CSI at a pause", "\033[1;5", Keys({})},
    {"overlong CSI dropped whole", overlongEnded, Keys({Char('x')})},
    {"overlong CSI broken by a control byte", overlongBroken, Keys({Char(3), Scan(72)})},
    {"overlong CSI after a key", overlongAfterKey, Keys({Scan(72)})},
    {"overlong CSI at a pause", overlongCsi, Keys({})},
    {"keys in order", "a\033[Ab\033", Keys({Char('a'), Scan(72), Char('b'), Char(27)})},
};

TEST(DecodeKeys, EveryFormOfTheKeyTable) {
  for (const KeyCase& c : keyCases) {
    SCOPED_TRACE(c.name);
    // Bells follow how far the bytes were valid. E2 82 is a good start of a character, so breaking
    // it off rings once; ED A0 80 is wrong from its second byte on, so each of the three bytes
    // rings by itself.
    EXPECT_EQ(DecodeAtOnce(c.bytes), c.expected);
  }
}

TEST(DecodeKeys, InputSplitAnywhereDecodesAsInOnePiece) {
  for (const KeyCase& c : keyCases) {
    SCOPED_TRACE(c.name);
    // Every boundary between bytes is a split here. With "\033OA", for instance, ESC O must be
    // held although it could be Alt+O, until the A makes it Up.
    EXPECT_EQ(DecodeByteByByte(c.bytes), c.expected);
  }
}

TEST(DecodeKeys, EscapeWaitsForThePauseOrTheNextByte) {
  KeyDecoder decoder;
  EXPECT_EQ(DecodeKeys(decoder, "\033", InputPause::MoreMayCome), Keys({}));
  EXPECT_EQ(decoder.pending, "\033");
  // The held ESC joins the next byte: ESC x is Alt+X, scan code 45. After a pause, below, the same
  // two bytes are Esc and a plain x.
  EXPECT_EQ(DecodeKeys(decoder, "x", InputPause::MoreMayCome), Keys({Scan(45)}));

  EXPECT_EQ(DecodeKeys(decoder, "\033", InputPause::MoreMayCome), Keys({}));
  EXPECT_EQ(DecodeKeys(decoder, "", InputPause::Quiet), Keys({Char(27)}));
  EXPECT_EQ(DecodeKeys(decoder, "x", InputPause::MoreMayCome), Keys({Char('x')}));
  EXPECT_EQ(decoder.pending, "");
}

TEST(DecodeKeys, CompleteSequencesNeedNoPause) {
  KeyDecoder decoder;
  // Each of these is complete at its last byte: F12, é and F1. Holding any of them for a pause
  // would delay a key the decoder already knows.
  EXPECT_EQ(DecodeKeys(decoder, "\033[24~é\033OP", InputPause::MoreMayCome),
            Keys({Scan(134), Char(130), Scan(59)}));
  EXPECT_EQ(decoder.pending, "");
}

TEST(DecodeKeys, SequenceSplitAcrossReadsGivesOneKey) {
  KeyDecoder decoder;
  // The "a" is given out at once although the bytes behind it must wait; a held tail may not keep
  // back finished keys.
  EXPECT_EQ(DecodeKeys(decoder, "a\033[1", InputPause::MoreMayCome), Keys({Char('a')}));
  EXPECT_EQ(DecodeKeys(decoder, ";5", InputPause::MoreMayCome), Keys({}));
  // The "D" completes "\033[1;5D", Ctrl+Left with scan code 115. The read then ends two bytes into
  // the three-byte "═", which the 0x90 below completes as code 205.
  EXPECT_EQ(DecodeKeys(decoder, "Db\xE2\x95", InputPause::MoreMayCome),
            Keys({Scan(115), Char('b')}));
  EXPECT_EQ(DecodeKeys(decoder, "\x90", InputPause::MoreMayCome), Keys({Char(205)}));
  EXPECT_EQ(decoder.pending, "");
}

TEST(DecodeKeys, PauseDropsAnUnfinishedSequence) {
  KeyDecoder decoder;
  // The pause counts as coming after the bytes of the same call. One "~" more would have made F5,
  // but the sequence is dropped without a bell, and the "~" that comes later is an ordinary
  // character.
  EXPECT_EQ(DecodeKeys(decoder, "\033[15", InputPause::Quiet), Keys({}));
  EXPECT_EQ(DecodeKeys(decoder, "~", InputPause::MoreMayCome), Keys({Char('~')}));
  EXPECT_EQ(decoder.pending, "");
}

TEST(DecodeKeys, ASequenceThatNeverEndsIsNotHeld) {
  // Megabytes of parameter bytes, as a hostile or broken terminal may send them, read by read:
  // what is held stays small, so no read decodes the sequence again from its start.
  KeyDecoder decoder;
  EXPECT_EQ(DecodeKeys(decoder, "a\033[", InputPause::MoreMayCome), Keys({Char('a')}));
  // The digits are parameter bytes, so none of them can end the sequence: 512 reads of 4096 bytes
  // are 2 MiB inside one sequence.
  const std::string digits(4096, '9');
  for (int read = 0; read < 512; ++read) {
    // A fatal check, so that a failure stops the loop at once instead of being reported for each
    // read.
    ASSERT_EQ(DecodeKeys(decoder, digits, InputPause::MoreMayCome), Keys({}));
    ASSERT_LE(decoder.pending.size(), maxSequenceLength);
  }
  EXPECT_EQ(DecodeKeys(decoder, ";5D", InputPause::MoreMayCome), Keys({}))
      << "dropped, though a key's ending";
  // The "D" ended the sequence and the dropping with it, so the next byte is a key again.
  EXPECT_EQ(DecodeKeys(decoder, "b", InputPause::MoreMayCome), Keys({Char('b')}));

  // A pause ends it as well.
  EXPECT_EQ(DecodeKeys(decoder, overlongCsi, InputPause::MoreMayCome), Keys({}));
  EXPECT_EQ(DecodeKeys(decoder, "", InputPause::Quiet), Keys({}));
  EXPECT_FALSE(decoder.Unfinished());
  // A digit shows that the pause really ended the drop: still inside the sequence, "5" would be
  // swallowed as one more parameter byte.
  EXPECT_EQ(DecodeKeys(decoder, "5", InputPause::MoreMayCome), Keys({Char('5')}));
}

}  // namespace

// Where a load writes plain forms, typing does too: a character outside code page 437 becomes the
// keys of its plain form, split across reads or not, and only one without a plain form rings.
TEST(DecodeKeys, TypesACharacterOutsideCodePage437InItsPlainForm) {
  // “q” —…​é§
  const std::string typed =
      "\xe2\x80\x9cq\xe2\x80\x9d \xe2\x80\x94\xe2\x80\xa6\xe2\x80\x8b\xc3\xa9\xc2\xa7";
  // Nine characters give nine keys here: the ellipsis becomes three dots, while the zero-width
  // space and the section sign give no key and together ring one bell. é is in the code page and
  // keeps its own code, 130.
  const DecodedKeys expected{.keys = {Char('"'), Char('q'), Char('"'), Char(' '), Char('-'),
                                      Char('.'), Char('.'), Char('.'), Char(130)},
                             .bells = 1};
  KeyDecoder typingPlainForms;
  // The setting travels with the decoder. Both helpers take a copy, so each starts with nothing
  // pending but with this choice made.
  typingPlainForms.outside = OutsideCodePage::PlainForm;
  EXPECT_EQ(DecodeAtOnce(typed, typingPlainForms), expected);
  EXPECT_EQ(DecodeByteByByte(typed, typingPlainForms), expected);
  // Without, each rings the bell as before.
  EXPECT_EQ(DecodeAtOnce("\xe2\x80\x9cq"), Keys({Char('q')}, 1));
}
