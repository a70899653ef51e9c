// Text files on the host's disk, every call through the system-call seam.
#include "posix/files/text_files.hpp"

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "posix/files/file_place.hpp"
#include "posix/files/file_steps.hpp"
#include "posix/files/safe_files.hpp"
#include "posix/system/errno_codes.hpp"

namespace {

class PosixTextSource : public TextSource {
 public:
  PosixTextSource(SystemCalls& calls, FileDescriptor fd, FileSeen opened)
      : calls_(calls), fd_(std::move(fd)), opened_(opened) {}

  FileSeen Opened() const override { return opened_; }

  std::size_t Read(std::span<char> buffer) override {
    for (;;) {
      const long count = calls_.Read(fd_.get(), buffer.data(), buffer.size());
      if (count >= 0) return static_cast<std::size_t>(count);
      if (errno != EINTR) RaiseErrno(errno);
    }
  }

 private:
  SystemCalls& calls_;
  FileDescriptor fd_;
  FileSeen opened_;
};

// What both kinds of sink share: the buffer that gathers writes into blocks, and a failure that
// every later call raises again, so that a file missing a block is never put in place.
class BufferedSink : public TextSink {
 public:
  ~BufferedSink() override = default;

  void Write(std::string_view bytes) override {
    CheckUsable();
    if (buffer_.size() + bytes.size() > writeBlock) Drain();
    if (bytes.size() >= writeBlock) {
      Put(bytes);
      return;
    }
    buffer_.append(bytes);
  }

  void Commit() override {
    CheckUsable();
    Drain();
    started_ = true;
    placed_ = SeenOf(PutInPlace(), calls_.EffectiveUser());
    committed_ = true;
  }

  std::optional<FileSeen> Placed() const override { return placed_; }

 protected:
  BufferedSink(SystemCalls& calls, SaveTarget target, int fd)
      : calls_(calls), target_(std::move(target)), fd_(fd) {
    buffer_.reserve(writeBlock);
  }

  // Puts the whole text under the target's name; returns the file as it is there now.
  virtual FileStatus PutInPlace() = 0;
  // Leaves the disk as it was before the sink was made. Never throws: it runs on the way to the
  // error handler.
  virtual void Undo() noexcept = 0;

  // The end of every sink not committed; each kind's destructor calls it, while it is whole.
  void Abandon() noexcept {
    if (committed_ || abandoned_) return;
    abandoned_ = true;
    Undo();
  }

  [[noreturn]] void Fail(int error) {
    failure_ = ErrorCodeForErrno(error);
    Abandon();
    Raise(*failure_);
  }

  std::uint64_t written() const { return written_; }
  // Whether a byte may have gone to the file, or Commit began.
  bool started() const { return started_; }

  SystemCalls& calls_;
  // First, so that its directory outlives the files named in it.
  SaveTarget target_;

 private:
  void CheckUsable() {
    // A sink that lost bytes must never put a file with a hole in place.
    if (failure_) Raise(*failure_);
    if (committed_) Raise(ErrorCode::BadFileNameOrNumber);
  }

  void Drain() {
    if (buffer_.empty()) return;
    Put(buffer_);
    buffer_.clear();
  }

  void Put(std::string_view bytes) {
    started_ = true;
    if (const int error = WriteAll(calls_, fd_, bytes); error != 0) Fail(error);
    written_ += bytes.size();
  }

  // Where the bytes go.
  int fd_;
  std::string buffer_;
  std::uint64_t written_ = 0;
  std::optional<ErrorCode> failure_;
  std::optional<FileSeen> placed_;
  bool started_ = false;
  bool committed_ = false;
  bool abandoned_ = false;
};

// Into a new file beside the target, renamed over it at Commit (or given its name only if nothing
// has it yet, as `naming` says) and given `permissions` once whole.
class RenameOverSink : public BufferedSink {
 public:
  RenameOverSink(SystemCalls& calls, SaveTarget target, ReplacementFile written,
                 std::uint32_t permissions, Naming naming)
      : BufferedSink(calls, std::move(target), written.fd()),
        written_(std::move(written)),
        permissions_(permissions),
        naming_(naming) {}
  ~RenameOverSink() override { Abandon(); }

 private:
  FileStatus PutInPlace() override {
    // Private while it is written, so that a killed save's file is one the next may trust; the
    // mode it is to have only now.
    if (calls_.FChmod(written_.fd(), permissions_) != 0) Fail(errno);
    FileStatus written;
    if (calls_.FStat(written_.fd(), written) != 0) Fail(errno);
    written_.PutInPlace(target_, naming_, Lock::UntilNamed,
                        [this](int error, ReplaceStep) { Fail(error); });
    // As the rename left it, which the host counts as a change; should another file have taken
    // the name since, the next save finds it is not this one.
    FileStatus named;
    const bool ours = calls_.StatAt(target_.directory.get(), target_.name, named) == 0 &&
                      named.SameFileAs(written);
    return ours ? named : written;
  }

  void Undo() noexcept override { written_.Discard(); }

  ReplacementFile written_;
  std::uint32_t permissions_;
  Naming naming_;
};

// Into the target itself, open as `target`, over its old text, which waits in the copy `aside`,
// open as `asideFd`, until Commit: both named in the target's directory.
class InPlaceSink : public BufferedSink {
 public:
  InPlaceSink(SystemCalls& calls, SaveTarget target, FileDescriptor written,
              const std::string& aside, FileDescriptor asideFd)
      : BufferedSink(calls, std::move(target), written.get()),
        inPlace_(std::move(written)),
        aside_(calls_, target_.directory.get(), aside),
        asideFd_(std::move(asideFd)) {}
  ~InPlaceSink() override { Abandon(); }

 private:
  FileStatus PutInPlace() override {
    // Written over the old text, the target is cut to the new length only now that all of it
    // is there.
    if (calls_.FTruncate(inPlace_.get(), written()) != 0) Fail(errno);
    FileStatus placed;
    if (calls_.FStat(inPlace_.get(), placed) != 0) Fail(errno);
    if (FlushAndClose(calls_, inPlace_)) Fail(errno);
    // The old text is no longer needed once the new one is on the disk.
    aside_.Remove();
    SyncDirectory(calls_, target_);
    return placed;
  }

  // Puts the old text back into the target from the copy, which this run made and holds. When
  // that cannot be done (a disk that takes nothing more), the copy itself takes the target's
  // name, so that the name the user knows keeps the old text, though the other links no longer
  // share it.
  void Undo() noexcept override {
    // Nothing to put back into a target not yet touched.
    if (!started()) {
      aside_.Remove();
      return;
    }
    const int directory = target_.directory.get();
    if (!inPlace_.IsOpen()) {
      inPlace_ = OpenFound(calls_, directory, target_.name, OpenAccess::WriteOnly);
    }
    const bool restored = inPlace_.IsOpen() && PutBack(calls_, asideFd_.get(), inPlace_.get());
    if (inPlace_.IsOpen()) inPlace_.Close();
    if (restored) {
      aside_.Remove();
      return;
    }
    // Owner and mode as far as they can be given back, set-id bits included; failing the rename
    // too, the copy stays where it is, as it holds the only whole version, and the next save of
    // the target keeps it as a backup.
    const FileStatus& old = *target_.status;
    CarryOwnership(calls_, asideFd_.get(), old, old.permissions);
    if (calls_.RenameAt(directory, aside_.name(), directory, target_.name, RenameMode::Replace) ==
        0) {
      SyncDirectory(calls_, target_);
    }
    aside_.Keep();
  }

  // The target itself.
  FileDescriptor inPlace_;
  PendingFile aside_;
  // Holds the copy's lock until the save is over.
  FileDescriptor asideFd_;
};

}  // namespace

void CheckReadable(SystemCalls& calls, const OpenRecordFiles& records, const SaveTarget& target) {
  if (!target.status) RaiseFileError(calls, ENOENT, target.path);
  // Nothing but a regular file is opened: a device is never touched.
  if (target.status->kind != FileKind::Regular) Raise(ErrorCode::PathFileAccessError);
  records.Refuse(*target.status);
}

std::unique_ptr<TextSource> OpenTextSource(SystemCalls& calls, const OpenRecordFiles& records,
                                           const SaveTarget& target) {
  // Without blocking, so that a file swapped for a FIFO with no writer or a device that waits
  // cannot hold the editor.
  OpenedFile opened = OpenFoundRegularFile(calls, target, OpenAccess::ReadOnly);
  records.Refuse(opened.status);
  if (calls.ClearNonBlocking(opened.fd.get()) != 0) RaiseErrno(errno);
  return std::make_unique<PosixTextSource>(calls, std::move(opened.fd),
                                           SeenOf(opened.status, calls.EffectiveUser()));
}

void CheckReplaceable(SystemCalls& calls, const OpenRecordFiles& records,
                      const SaveTarget& target) {
  if (!target.status) return;
  if (target.status->kind != FileKind::Regular) Raise(ErrorCode::PathFileAccessError);
  records.Refuse(*target.status);
  CheckMayWrite(calls, target);
}

namespace {

// Written in place, so that every link and the owner stay. The old text goes first to a copy aside
// that is whole on the disk, under a name that says what it holds, before the target's first
// byte changes: a save killed at any point leaves it there for the next one to keep.
std::unique_ptr<TextSink> CreateInPlace(SystemCalls& calls, SaveTarget target) {
  OpenedFile opened = OpenFoundRegularFile(calls, target, OpenAccess::ReadWrite);
  if (calls.ClearNonBlocking(opened.fd.get()) != 0) RaiseErrno(errno);
  // The user's alone, as a file the next save can trust: readable by no more people than the
  // target either way.
  ReplacementFile copy{calls, target, privatePermissions};
  std::uint64_t copied = 0;
  if (const int error = CopyContents(calls, opened.fd.get(), copy.fd(), copied); error != 0) {
    RaiseErrno(error);
  }
  // Only a whole copy has the name that a later save keeps.
  const std::string aside = copy.PutInPlace(
      target, Naming::GivenIfFree, Lock::WhileHeld,
      [](int error, ReplaceStep) { RaiseErrno(error); },
      AsideName(target.name, target.status->inode));
  FileDescriptor asideFd = copy.TakeDescriptor();
  return std::make_unique<InPlaceSink>(calls, std::move(target), std::move(opened.fd), aside,
                                       std::move(asideFd));
}

}  // namespace

std::unique_ptr<TextSink> CreateTextSink(SystemCalls& calls, SaveTarget target) {
  if (!target.status) {
    ReplacementFile file{calls, target, privatePermissions};
    return std::make_unique<RenameOverSink>(calls, std::move(target), std::move(file),
                                            0666 & ~calls.CreationMask(), Naming::OverTarget);
  }
  const FileStatus old = *target.status;
  if (old.linkCount == 1) {
    ReplacementFile file{calls, target, privatePermissions};
    FileStatus created;
    if (calls.FStat(file.fd(), created) != 0) RaiseErrno(errno);
    bool ownerKept = true;
    if (created.owner != old.owner || created.group != old.group) {
      if (calls.FChown(file.fd(), old.owner, old.group) != 0) {
        if (errno != EPERM) RaiseErrno(errno);
        ownerKept = false;
      }
    }
    // The mode at Commit, after the owner, which would clear set-id bits given before it.
    if (ownerKept) {
      return std::make_unique<RenameOverSink>(calls, std::move(target), std::move(file),
                                              old.permissions, Naming::OverTarget);
    }
  }
  return CreateInPlace(calls, std::move(target));
}

std::unique_ptr<TextSink> CreateNewTextSink(SystemCalls& calls, SaveTarget target) {
  // Written whole under a temporary name first, so that a copy under its own name is complete.
  ReplacementFile file{calls, target, privatePermissions};
  SetExactPermissions(calls, file.fd(), privatePermissions);
  return std::make_unique<RenameOverSink>(calls, std::move(target), std::move(file),
                                          privatePermissions, Naming::TargetIfFree);
}
