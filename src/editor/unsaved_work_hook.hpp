// What the work file tells the layers above of unsaved work: its first change since the document
// was kept, and its end. The layers above mark it beside the work file, so that a run that ends
// without the chance to keep it leaves the next start a word of it.
#pragma once

class UnsavedWorkHook {
 public:
  virtual ~UnsavedWorkHook() = default;
  // Before the first change since the document was kept reaches the file, so that what marks it
  // is on the disk before the change is. Raises as the host does when it cannot be marked, and
  // the change is then not written.
  virtual void BeforeFirstChange() = 0;
  // Nothing is unsaved any more: the document was kept, or the first change's write failed.
  virtual void NothingUnsaved() noexcept = 0;
};
