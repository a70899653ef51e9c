// The seam between the program and its host: terminal, clock, files and printer.
// The real implementations live in platform/posix; tests substitute fakes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/error.hpp"
#include "platform/keys.hpp"
#include "platform/program_end.hpp"

struct Console;

class Terminal {
 public:
  virtual ~Terminal() = default;
  // The next key, or empty when none is waiting; never waits.
  virtual ConsoleKey ReadKey() = 0;
  // Whether ReadKey would give a key now; never waits. The editor handles keys that are already
  // waiting before it draws.
  virtual bool KeyWaiting() { return false; }
  // Shows the console as it stands, then sleeps until a key may be waiting, the window changed or
  // `seconds` have passed (for ever when empty). May return early; callers loop.
  virtual void Wait(const Console& console, std::optional<double> seconds) = 0;
  // Shows the console, then sleeps for `seconds` whether or not keys are waiting: they stay
  // queued for ReadKey. Signals are still answered meanwhile. May return early; callers loop on
  // the clock.
  virtual void Sleep(const Console& console, double seconds) = 0;
};

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
  bool operator==(const CalendarDate&) const = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Local time of day in seconds since midnight, with hundredths.
  virtual double SecondsSinceMidnight() = 0;
  virtual CalendarDate Today() = 0;
};

// What a look at a file found when the looker, not an error box, judges each outcome: nothing by
// the name, something there that this user cannot take for their own (why, in words), a failure
// of the host (its code), or what the look was for.
struct Absent {};
struct Untrusted {
  std::string why;
};
struct Unreadable {
  ErrorCode code;
};
template <typename Contents>
using Found = std::variant<Absent, Untrusted, Unreadable, Contents>;

// A file read and written at byte offsets.
class RecordFile {
 public:
  virtual ~RecordFile() = default;
  // Reads up to buffer.size() bytes at `offset`: how many there were, or why none could be read.
  virtual std::variant<std::size_t, Unreadable> Read(std::uint64_t offset,
                                                     std::span<char> buffer) = 0;
  // The same for a reader whose failure goes to the error box: raises it.
  std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer) {
    const std::variant<std::size_t, Unreadable> read = Read(offset, buffer);
    if (const auto* failed = std::get_if<Unreadable>(&read)) Raise(failed->code);
    return std::get<std::size_t>(read);
  }
  // Writes every byte at `offset`; raises DiskFull when the disk takes fewer.
  virtual void WriteAt(std::uint64_t offset, std::string_view bytes) = 0;
  // Makes every byte written so far reach the disk, so that it outlives a power cut. Costs a
  // wait for the disk: called seldom.
  virtual void Flush() = 0;
};

// Which file a name stood for: the same identity is the same file through any name or link.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A file as a look at it found it: which file, and what moves when anything changes it.
struct FileSeen {
  FileIdentity identity;
  std::uint64_t size = 0;
  // The host's time of its last change, contents or inode, in nanoseconds.
  std::int64_t changed = 0;
  // Whether it belongs to a user other than the one the program runs as.
  bool othersOwn = false;
  bool operator==(const FileSeen&) const = default;
};

// Where a name led when the host looked it up: the directory it was found in, held so that every
// later step names the file there and never walks the name again, and what the name held then.
class FilePlace {
 public:
  virtual ~FilePlace() = default;
  // The regular file the name held; empty when nothing had the name, or no regular file did.
  virtual const std::optional<FileSeen>& Seen() const = 0;
  // Whether nothing at all had the name: no file, no directory, no link.
  virtual bool Vacant() const = 0;
};

// A text file opened for reading, read in blocks of the caller's size.
class TextSource {
 public:
  virtual ~TextSource() = default;
  // Reads up to buffer.size() bytes; 0 only at the end of the file.
  virtual std::size_t Read(std::span<char> buffer) = 0;
  // The file that was opened, as it was then; nothing known of it by default.
  virtual FileSeen Opened() const { return {}; }
};

// A text file being written. The target on disk is untouched until Commit succeeds; a sink
// destroyed without Commit leaves the target as it was and no temporary file behind. (A target
// that must keep its inode, such as one of several hard links, may be written in place meanwhile
// and has its old contents put back; should the program die first, they wait whole in a copy
// beside it, which the next load or save of the file keeps as its backup.) After a Write or Commit
// raised, every later call raises the same code again, so that a file missing a block is never
// put in place.
class TextSink {
 public:
  virtual ~TextSink() = default;
  // Buffered: a failure may show here or only at Commit.
  virtual void Write(std::string_view bytes) = 0;
  // Writes out what is buffered, flushes it to the disk and puts the file in place.
  virtual void Commit() = 0;
  // The file as Commit left it under its name; empty before, and where nothing is known of it.
  virtual std::optional<FileSeen> Placed() const { return std::nullopt; }
};

// A save that the program's death cut short while it wrote a file in place: the file's text from
// before it, found beside the file, was kept as a backup rather than put back, as the file may
// have changed since.
struct CutShortSave {
  // The file, and the backup, as the host names them.
  std::string file;
  std::string backup;
  bool operator==(const CutShortSave&) const = default;
};

// Names are the host's bytes (UTF-8 on POSIX), relative to the current directory or a path.
class Files {
 public:
  virtual ~Files() = default;
  // Creates `name` anew and exclusively, never through a symbolic link, readable and writable by
  // its owner alone, and keeps it locked while open. Raises PermissionDenied when another program
  // holds it.
  virtual std::unique_ptr<RecordFile> CreateRecordFile(const std::string& name) = 0;
  // Deletes `name` when it exists. Raises PermissionDenied when another program holds it locked
  // or it cannot be opened to check that, PathFileAccessError when it may not be written.
  virtual void DeleteIfExists(const std::string& name) = 0;
  // Looks `name` up once, following a symbolic link to the file it names as the host's own rules
  // let it: raises for a walk that fails (PathNotFound, ...), PermissionDenied for a link that
  // may not be followed, FileAlreadyOpen for the work file. Anything else that is no regular file
  // is refused only by the step that would use it.
  virtual std::unique_ptr<FilePlace> FindFile(const std::string& name) = 0;
  // The name of `place` looked up again in the directory it was found in, never walked from the
  // start: a symbolic link there now is followed only to a name in that same directory and as
  // the walk's rule lets it, PermissionDenied otherwise; PathNotFound once the directory itself
  // was removed.
  virtual std::unique_ptr<FilePlace> FindAgain(const FilePlace& place) = 0;
  // The regular file at `place` opened to read, in its directory, without ever blocking on it.
  // Raises FileNotFound, PathFileAccessError (a directory, a FIFO, a device, no read
  // permission), FileAlreadyOpen (the work file itself, by any name), and the like; and
  // PathFileAccessError when the name no longer holds the file the look found, so that no step
  // takes one file for another.
  virtual std::unique_ptr<TextSource> OpenTextFile(const FilePlace& place) = 0;
  // Everything a save asks of the host before its first byte, in one step at `place`: the name
  // looked at once more in its directory, which must still hold the file the look found, not
  // changed in any way since (or nothing, when it found nothing), PathFileAccessError otherwise;
  // what killed saves left beside it tidied; the sink that replaces the file (see TextSink); and
  // with `BackupFirst::Yes` a whole copy of the file kept as its next free backup (see
  // NextBackupName), on the disk before the sink takes a byte. A regular file that may not be
  // written, anything but a regular file, or the work file raise as the save would, before anything
  // is written; a backup that fails fails the save.
  enum class BackupFirst { No, Yes };
  struct SaveStart {
    // The backup's name, as the host names it; empty when none was kept.
    std::string backup;
    std::unique_ptr<TextSink> sink;
    // The saves cut short that this step and the loads before it found, oldest first; each is
    // said once, here or by TakeCutShortSaves.
    std::vector<CutShortSave> cutShort;
  };
  virtual SaveStart StartSave(const FilePlace& place, BackupFirst backup) = 0;
  // Creates `name` only if nothing by that name exists; empty when something does. For the
  // emergency copy of unsaved work: readable by its owner alone, and under its name only once
  // whole. Commit raises PermissionDenied when something took the name meanwhile, and leaves it.
  virtual std::unique_ptr<TextSink> CreateNewTextFile(const std::string& name) = 0;
  // Opens the record file an earlier run left, to read, never through a symbolic link, and locks
  // it as CreateRecordFile does. Never raises: Untrusted for anything by that name but a regular
  // file of one link of this user's that no one else may write (a file the program would read
  // back or replace, which it cannot take for one of this user's own, is left as it is),
  // Unreadable with PermissionDenied while another program holds it.
  virtual Found<std::unique_ptr<RecordFile>> OpenRecordFile(const std::string& name) = 0;
  // A small file of the program's own beside the work file: created, never through a symbolic
  // link, and on the disk, name and all, when this returns. `Replacing` puts it over whatever has
  // the name (a marker this run made); `IfFree` writes nothing and returns false when something
  // has the name already, as another's file planted there would.
  enum class MarkerPlace { IfFree, Replacing };
  virtual bool WriteMarker(const std::string& name, std::string_view contents,
                           MarkerPlace place) = 0;
  // Its contents, up to the first `limit` bytes. Never raises: Untrusted, as OpenRecordFile
  // tells it, for anything there but a regular file of one link, owned by this user and writable
  // by no one else.
  virtual Found<std::string> ReadMarker(const std::string& name, std::size_t limit) = 0;
  // Removes it if it is there. Never raises: a marker left behind costs no work. Callers remove
  // only a marker they made or read as one of theirs.
  virtual void RemoveMarker(const std::string& name) noexcept = 0;
  // The name the next backup of the file at `place` would take now, as the host names it: the
  // first of `file~`, `file.~1~`, ... `file.~999~` that nothing holds, then of numbers chosen at
  // random, so that no backup ever replaces another. A name too long to take the ending whole
  // gives a shorter one that still begins like it. Empty when that cannot be told: it never
  // raises, as only the words of a notice depend on it.
  virtual std::string NextBackupName(const FilePlace& place) = 0;
  // Whether the last component of `name` is one the host gives the files it makes beside a file
  // while saving it or keeping its backup: its temporaries and the copies aside of a save, which
  // a later save removes or renames. Never a name for the user's own file.
  virtual bool IsWorkingName(const std::string& name) = 0;
  // The saves cut short that the steps since the last call found (a load's above all) and no
  // StartSave told, oldest first; each is said once.
  virtual std::vector<CutShortSave> TakeCutShortSaves() { return {}; }
};

// What the print system is told of a job besides its bytes.
struct PrintJobSettings {
  // The job's title in the print system's queue and on what it makes of the job: the document's
  // name, as the host names files.
  std::string title;
  // The print system makes the copies, each whole and starting on a page of its own.
  int copies = 1;
  bool operator==(const PrintJobSettings&) const = default;
};

// Each job is described by Begin, starts with the first byte sent and ends with Finish, or with
// Abandon when a failure elsewhere cuts it short.
class Printer {
 public:
  virtual ~Printer() = default;
  // Settings for the next job; those of the last Begin hold until the next.
  virtual void Begin(const PrintJobSettings& settings) = 0;
  virtual void Send(std::string_view bytes) = 0;
  virtual void Finish() = 0;
  // Hands what was sent so far over as the job; never raises, so that it can run while an error
  // passes on its way to the handler.
  virtual void Abandon() noexcept = 0;
};

struct Platform {
  Terminal& terminal;
  Clock& clock;
  Files& files;
  Printer& printer;
};
