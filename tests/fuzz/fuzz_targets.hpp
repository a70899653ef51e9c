// The fuzz targets: each takes one input and aborts with a message when a property fails. The
// libFuzzer binaries and the test that replays the saved inputs call the same functions.
#pragma once

#include <string_view>

// Any split of the bytes into reads gives the keys and bells of one read, what is held stays
// small, and a key sent after any bytes is still decoded.
void FuzzKeyDecoder(std::string_view data);

// The whole editor on the fake platform, its keys taken from the bytes; after every key the
// document and the window are whole.
void FuzzEditorKeys(std::string_view data);

// A text file of the bytes after the first, which gives the most bytes one read returns: its
// load gives the document the file format makes of it, with valid records and marks, or is
// refused for a document too long; a document the save format keeps loads again the same after
// a save.
void FuzzLoadFile(std::string_view data);

// The targets by the names of their input folders.
struct FuzzTarget {
  const char* name;
  void (*run)(std::string_view data);
};
inline constexpr FuzzTarget fuzzTargets[] = {
    {"key_decoder", FuzzKeyDecoder}, {"editor_keys", FuzzEditorKeys}, {"load_file", FuzzLoadFile}};
