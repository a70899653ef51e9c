// The work file: line n of the document is record n, 128 bytes at offset (n - 1) * 128, holding a
// 2-byte little-endian length and then the text. Only 2 + length bytes are ever written.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

inline constexpr int recordSize = 128;
inline constexpr int maxRecordText = recordSize - 2;
inline constexpr std::string_view workFileName = "document.dat";

struct EditorState;
struct ParagraphMarks;

struct WorkFile {
  Files& files;
  std::string name{workFileName};
  // Empty while closed, and after a reset that failed before it could open the file.
  std::unique_ptr<RecordFile> file{};
  // Set by every record written; cleared once the document is saved, loaded or started afresh.
  bool unsavedChanges = false;

  bool IsOpen() const { return file != nullptr; }
};

// A record at or past the end of the file reads as the empty line.
std::string ReadRecord(WorkFile& workFile, int line);
void WriteRecord(WorkFile& workFile, int line, std::string_view text);
// Closes, deletes and creates the work file anew, empty and open.
void ResetWorkFile(WorkFile& workFile);
// An empty untitled document of one empty line; insertMode stays as it was.
void NewDocument(EditorState& state, ParagraphMarks& marks, WorkFile& workFile);
