// A document started afresh.
#include "editor/document_start.hpp"

void StartDocument(EditorState& state, ParagraphMarks& marks, WorkFile& workFile,
                   FreshDocument fresh) {
  if (fresh == FreshDocument::Empty) {
    state.lineSpacing = 1;
    state.fileName = untitledName;
  }
  ResetWorkFile(workFile);
  // The one empty line of a fresh file is no change of the user's; a load writes its own lines.
  if (fresh == FreshDocument::Empty) WriteUnchanged(workFile, RecordOffset(1), EncodedRecord({}));
  state.fileName = untitledName;
  state.lineCount = 1;
  state.cursorLine = 1;
  state.cursorColumn = 1;
  state.windowRow = 1;
  state.topLine = 1;
  state.bottomLine = windowRows;
  ClearParagraphMarks(marks);
  NothingUnsaved(workFile);
}
