// Loading a text file into the work file, with paragraph marks guessed from its lines
// (documents/paragraph_guess.hpp).
#pragma once

#include <string>

#include "documents/paragraph_guess.hpp"
#include "documents/workspace.hpp"

// The "Load File" item: asks for a name and, once the user agreed to lose the document, loads the
// file as LoadNamedFile does.
void LoadTextFile(Workspace& editor);

// What a load does when nothing at all has the name.
enum class WhenAbsent {
  // Refuses it as FileNotFound, as Load File does.
  Refuse,
  // Leaves the document as it is, named so, for F3 to create the file: the file named at start.
  NameDocument,
};

// Replaces the document by the lines of the file `name` (code page 437, as typed), read in the
// editor's text format, with no question and no box. The name is looked up once, by the rule
// for links that saves follow. Remembers which file it was, where it was found and as it was
// opened, for the saves under its name, and whether the document holds it whole, for the backup
// of the first save over it. The file is opened, and a file too long for the document is refused,
// before anything changes; should reading fail later, what was read stays as an untitled
// document, so that nothing can be saved over the file under its name by mistake.
void LoadNamedFile(Workspace& editor, const std::string& name,
                   WhenAbsent absent = WhenAbsent::Refuse);
