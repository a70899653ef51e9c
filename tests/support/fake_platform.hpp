// A platform for tests: scripted keys, a clock that moves only when the script idles, an
// in-memory file system that fails on request, and a printer that keeps its bytes; their
// failures are armed as support/injected_failure.hpp says.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "console/console.hpp"
#include "platform/platform.hpp"
#include "support/injected_failure.hpp"
#include "support/records.hpp"

// Thrown when the program waits for a key after the script ran out. It is not an Error, so the
// editor's handler lets it through and the run ends.
struct ScriptEnd {};

// `seconds` pass without a key.
struct IdleEvent {
  double seconds = 0;
};
// The terminal goes away, or SIGTERM or SIGHUP arrives: the next wait ends the program.
struct HangupEvent {};
using ScriptEvent = std::variant<ConsoleKey, IdleEvent, HangupEvent>;

// "Hello<Enter><F1><Idle 121><Hangup><Ctrl+C><Alt+Q><Code 27><Scan 59><lt>" into keys, idle
// periods and the end of the terminal.
std::vector<ScriptEvent> ParseKeyScript(std::string_view script);

class FakeClock : public Clock {
 public:
  double seconds = 9 * 3600.0;
  CalendarDate date{2026, 12, 23};

  double SecondsSinceMidnight() override { return seconds; }
  CalendarDate Today() override { return date; }
  // Moves time on, across midnight into the next day.
  void Advance(double elapsed);
};

class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(FakeClock& clock) : clock_(clock) {}

  void Script(std::string_view script);
  ConsoleKey ReadKey() override;
  // Scripted keys come one at a time, each after the screen of the key before, unless
  // `typedAhead` makes them all wait at once, like a paste.
  bool KeyWaiting() override;
  void Wait(const Console& console, std::optional<double> seconds) override;
  // The whole time passes, through idle periods and past keys, which stay for ReadKey.
  void Sleep(const Console& console, double seconds) override;

  std::deque<ScriptEvent> events;
  // The console as it stood at every wait and sleep, so tests can look at screens shown on the
  // way.
  std::vector<Console> shown;
  int waits = 0;
  bool typedAhead = false;
  // Called with each key as ReadKey hands it over, so that a test can change the files just
  // before the editor acts on it.
  std::function<void(const ConsoleKey&)> beforeKey;
  int sleeps = 0;

 private:
  FakeClock& clock_;
};

// Files in memory, by name. Like the real layer, a text file being written replaces its target
// only at Commit, and the work file cannot be opened as a text file while it is open.
class FakeFiles : public Files {
 public:
  std::map<std::string, std::shared_ptr<std::string>> contents;
  std::set<std::string> lockedElsewhere;
  // Names that may be read but not written, and names of directories.
  std::set<std::string> readOnly;
  std::set<std::string> directories;
  // Names of files that belong to another user.
  std::set<std::string> othersFiles;
  // Saves cut short that the next load or save "finds", told once.
  std::vector<CutShortSave> cutShort;
  // The work file's failures.
  std::optional<InjectedFailure> createFailure;
  std::optional<InjectedFailure> deleteFailure;
  std::optional<InjectedFailure> readFailure;
  std::optional<InjectedFailure> writeFailure;
  std::optional<InjectedFailure> flushFailure;
  // The text files' failures: opening one to read or to write, reading, writing, putting in place.
  std::optional<InjectedFailure> openTextFailure;
  std::optional<InjectedFailure> textReadFailure;
  std::optional<InjectedFailure> textWriteFailure;
  std::optional<InjectedFailure> commitFailure;
  // Writing the marker of unsaved changes, and reading a marker.
  std::optional<InjectedFailure> markerFailure;
  std::optional<InjectedFailure> markerReadFailure;
  // Keeping a backup.
  std::optional<InjectedFailure> backupFailure;
  // The most bytes one text read gives, to try every split of a file into reads.
  std::size_t textReadLimit = 1 << 16;

  std::unique_ptr<RecordFile> CreateRecordFile(const std::string& name) override;
  void DeleteIfExists(const std::string& name) override;
  // A load by name, as OpenTextFile(place) makes it.
  std::unique_ptr<TextSource> OpenTextFile(const std::string& name);
  // A save by name, as StartSave makes it without a backup.
  std::unique_ptr<TextSink> CreateTextFile(const std::string& name);
  std::unique_ptr<TextSink> CreateNewTextFile(const std::string& name) override;
  Found<std::unique_ptr<RecordFile>> OpenRecordFile(const std::string& name) override;
  bool WriteMarker(const std::string& name, std::string_view bytes, MarkerPlace place) override;
  Found<std::string> ReadMarker(const std::string& name, std::size_t limit) override;
  void RemoveMarker(const std::string& name) noexcept override;
  // A place is its name: the same name looked up again, each step checking that it still holds
  // the file found.
  std::unique_ptr<FilePlace> FindFile(const std::string& name) override;
  std::unique_ptr<FilePlace> FindAgain(const FilePlace& place) override;
  std::unique_ptr<TextSource> OpenTextFile(const FilePlace& place) override;
  // The sink first, then the backup: as the host's, nothing is written, backup included, for a
  // file that the save cannot replace.
  SaveStart StartSave(const FilePlace& place, BackupFirst backup) override;
  // The file by that name as a look finds it: its identity, its size, a change time that any
  // change of its bytes moves, and its owner.
  std::optional<FileSeen> Seen(const std::string& name);
  // A simpler rule than the host's, which also fits names too long for the ending: the first
  // free of `name~`, `name.~1~`, `name.~2~`, ...
  std::string NextBackupName(const FilePlace& place) override;
  // As the host's: a temporary ".<name>.<12 letters or digits>.tmp" or a copy aside
  // "<name>.before-save.<inode>.<12 letters or digits>".
  bool IsWorkingName(const std::string& name) override;
  std::vector<CutShortSave> TakeCutShortSaves() override { return std::exchange(cutShort, {}); }
  // The bytes of a file, or an empty text when there is none.
  std::string Bytes(const std::string& name) const;
  bool Exists(const std::string& name) const { return contents.contains(name); }

  // Names of the record files open now; the work file is one.
  std::map<std::string, int> openRecordFiles;
  // Flushes of record files to the disk, each with the clock's time when one is given.
  int recordFlushes = 0;
  std::vector<double> flushTimes;
  Clock* clock = nullptr;

 private:
  void RefuseToOpenAsText(const std::string& name);
  // A file's identity is where its bytes are: another name for the same bytes is a link.
  std::optional<FileIdentity> IdentityOf(const std::string& name);
  // A copy under NextBackupName(name).
  std::string KeepBackup(const std::string& name);
  std::string NextBackupName(const std::string& name);
  // The name of a place, raising as the real layer does when it holds another file now.
  std::string NameAt(const FilePlace& place);
  bool Vacant(const std::string& canonical) const;

  // Every file whose identity was told, kept so that no later file has the same.
  std::vector<std::shared_ptr<std::string>> told_;
};

class FakePrinter : public Printer {
 public:
  std::vector<std::string> jobs;
  std::string current;
  bool inJob = false;
  // A failing Finish has handed the job over all the same, as the real spooler's does.
  std::optional<InjectedFailure> sendFailure;
  std::optional<InjectedFailure> finishFailure;
  // What the print system says of those failures.
  std::string failureReason;
  int sends = 0;
  int finishes = 0;
  int abandoned = 0;
  // The settings of each job handed over, in the order of `jobs`.
  std::vector<PrintJobSettings> settings;

  void Begin(const PrintJobSettings& next) override { begun_ = next; }
  void Send(std::string_view bytes) override;
  void Finish() override;
  // Hands over what was sent, without a failure: it cannot raise.
  void Abandon() noexcept override;

 private:
  void HandOver();
  PrintJobSettings begun_;
};

struct FakePlatform {
  FakeClock clock;
  FakeTerminal terminal{clock};
  FakeFiles files;
  FakePrinter printer;
  Platform platform{terminal, clock, files, printer};
  FakePlatform() { files.clock = &clock; }
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;
};
