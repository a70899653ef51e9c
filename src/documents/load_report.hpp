// What a load changed on the way from the file to the document, and the notice that says so.
#pragma once

#include <string>
#include <string_view>

#include "documents/text_format.hpp"

// A count for each way the document can differ from the file it was read from. Saving a
// document with any of them non-zero would not give the file's bytes back.
struct LoadReport {
  // Lines read, whatever became of them, and the line ends that ended them.
  int linesRead = 0;
  int lineEndsRead = 0;
  // Lines longer than a document line, whose end was left out.
  int linesCut = 0;
  // Lines longer than a document line, each broken into several, in a format that keeps every
  // character; and the breaks inside a word of more than 78 letters, which had no blank.
  int linesBroken = 0;
  int wordsSplit = 0;
  // Characters the codes cannot hold, and bytes that are not UTF-8, each stood in for by ■.
  int charactersReplaced = 0;
  // Characters the codes cannot hold, written in their plain form (“ as ", … as ...).
  int plainForms = 0;
  // TABs taken out of a line, and TABs made blanks up to the next tab stop.
  int tabsDropped = 0;
  int tabsExpanded = 0;
  // LFs that did not end a line, with CR line ends: an LF-only file reads as one line.
  int lineFeedsInLines = 0;
  // FFs and CRs taken out of a line.
  int controlsDropped = 0;
  // NUL bytes, dropped wherever they were.
  int nulsDropped = 0;
  // Line ends that a save writes otherwise: a lone CR, or a CR under LF line ends.
  int lineEndsChanged = 0;
  // The data ended at a Ctrl+Z, and whether anything followed it.
  bool endedAtCtrlZ = false;
  bool dataAfterCtrlZ = false;

  bool Whole() const;
};

// The notice line after a load that was not whole, at most 78 characters: what changed and the
// backup the first save keeps, as "12 long lines cut, 3 characters replaced: the first save keeps
// notes.txt~". Empty for a whole load. An empty `backupName` names no backup.
std::string LoadNotice(const LoadReport& report, const TextFormat& format,
                       std::string_view backupName);
