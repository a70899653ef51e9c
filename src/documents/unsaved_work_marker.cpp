// The marker of unsaved work, made and removed as the work file tells.
#include "documents/unsaved_work_marker.hpp"

UnsavedWorkMarker::UnsavedWorkMarker(WorkFile& marked)
    : workFile(marked), name(MarkerName(marked.name)) {
  workFile.hook = this;
}

UnsavedWorkMarker::~UnsavedWorkMarker() {
  if (workFile.hook == this) workFile.hook = nullptr;
}

void UnsavedWorkMarker::BeforeFirstChange() {
  // Only the first change after the document was kept costs anything; every later key writes its
  // records alone.
  if (made || contents.empty()) return;
  if (workFile.files.WriteMarker(name, contents, Files::MarkerPlace::IfFree)) {
    made = true;
  } else {
    taken = true;
  }
}

void UnsavedWorkMarker::Remove() noexcept {
  if (!made) return;
  workFile.files.RemoveMarker(name);
  made = false;
}
