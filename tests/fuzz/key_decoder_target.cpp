// Fuzz target: the key decoder against itself, split by split.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "fuzz/fuzz_targets.hpp"
#include "platform/keys.hpp"
#include "posix/terminal/key_decoder.hpp"

namespace {

struct Decoded {
  std::vector<ConsoleKey> keys;
  int bells = 0;
  bool operator==(const Decoded&) const = default;
};

void Take(Decoded& total, KeyDecoder& decoder, std::string_view bytes, InputPause pause) {
  const DecodedKeys more = DecodeKeys(decoder, bytes, pause);
  total.keys.insert(total.keys.end(), more.keys.begin(), more.keys.end());
  total.bells += more.bells;
  FuzzCheck(decoder.pending.size() <= maxSequenceLength, "more held than any key is long");
}

// The bytes in reads whose lengths come from `lengths` in turn, then a pause.
Decoded DecodeInReads(std::string_view bytes, const std::vector<std::size_t>& lengths) {
  KeyDecoder decoder;
  Decoded decoded;
  std::size_t next = 0;
  while (!bytes.empty()) {
    const std::size_t length = std::min(bytes.size(), lengths[next++ % lengths.size()]);
    Take(decoded, decoder, bytes.substr(0, length), InputPause::MoreMayCome);
    bytes.remove_prefix(length);
  }
  Take(decoded, decoder, {}, InputPause::Quiet);
  FuzzCheck(!decoder.Unfinished(), "a pause leaves bytes undecided");
  return decoded;
}

// Read lengths from the input itself, so that the fuzzer steers the splits too.
std::vector<std::size_t> LengthsFrom(std::string_view data) {
  std::vector<std::size_t> lengths;
  for (const char byte : data.substr(0, 16))
    lengths.push_back(static_cast<unsigned char>(byte) % 7 + 1);
  if (lengths.empty()) lengths.push_back(1);
  return lengths;
}

}  // namespace

void FuzzKeyDecoder(std::string_view data) {
  const Decoded whole = DecodeInReads(data, {data.size() + 1});
  FuzzCheck(DecodeInReads(data, {1}) == whole, "byte by byte differs from one read");
  FuzzCheck(DecodeInReads(data, LengthsFrom(data)) == whole, "split reads differ from one read");
  FuzzCheck(DecodeInReads(data, {4096}) == whole, "full reads differ from one read");

  // Whatever came before, with or without a pause after it, a key sent next is that key.
  for (const bool pause : {false, true}) {
    KeyDecoder decoder;
    Decoded decoded;
    Take(decoded, decoder, data, InputPause::MoreMayCome);
    if (pause) Take(decoded, decoder, {}, InputPause::Quiet);
    const std::size_t before = decoded.keys.size();
    Take(decoded, decoder, "\x1b[Ax", InputPause::MoreMayCome);
    FuzzCheck(decoded.keys.size() >= before + 2, "the key after garbage is lost");
    const std::vector<ConsoleKey> last(decoded.keys.end() - 2, decoded.keys.end());
    FuzzCheck(last == std::vector<ConsoleKey>{ExtendedKey(scanUp), CharacterKey('x')},
              pause ? "no resynchronisation after a pause" : "no resynchronisation at an ESC");
  }
}
