// The test platform.
#include "support/fake_platform.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <regex>
#include <stdexcept>

#include "platform/keys.hpp"

namespace {

struct NamedKey {
  std::string_view name;
  ConsoleKey key;
};

// Names match exactly, case included. "lt" is there because a bare < in a script opens a key name.
const std::vector<NamedKey>& NamedKeys() {
  static const std::vector<NamedKey> keys = {
      {"Enter", CharacterKey(keyEnter)},
      {"Tab", CharacterKey(keyTab)},
      {"Esc", CharacterKey(keyEscape)},
      {"Backspace", CharacterKey(keyBackspace)},
      {"lt", CharacterKey('<')},
      {"F1", ExtendedKey(scanF1)},
      {"F2", ExtendedKey(scanF2)},
      {"F3", ExtendedKey(scanF3)},
      {"F4", ExtendedKey(scanF4)},
      {"F5", ExtendedKey(scanF5)},
      {"F6", ExtendedKey(scanF6)},
      {"F7", ExtendedKey(scanF7)},
      {"F8", ExtendedKey(scanF8)},
      {"F9", ExtendedKey(scanF9)},
      {"F10", ExtendedKey(scanF10)},
      {"F11", ExtendedKey(scanF11)},
      {"F12", ExtendedKey(scanF12)},
      {"Home", ExtendedKey(scanHome)},
      {"End", ExtendedKey(scanEnd)},
      {"PgUp", ExtendedKey(scanPageUp)},
      {"PgDn", ExtendedKey(scanPageDown)},
      {"Up", ExtendedKey(scanUp)},
      {"Down", ExtendedKey(scanDown)},
      {"Left", ExtendedKey(scanLeft)},
      {"Right", ExtendedKey(scanRight)},
      {"Ins", ExtendedKey(scanInsert)},
      {"Del", ExtendedKey(scanDelete)},
      {"Ctrl+Left", ExtendedKey(scanCtrlLeft)},
      {"Ctrl+Right", ExtendedKey(scanCtrlRight)},
      {"Ctrl+End", ExtendedKey(scanCtrlEnd)},
      {"Ctrl+Home", ExtendedKey(scanCtrlHome)},
  };
  return keys;
}

// The table is searched before the patterns. "Idle 2.5" lets 2.5 seconds pass, "Code 65" types the
// character with that code and "Scan 59" presses the extended key with that scan code. A name that
// fits nothing throws, so a misspelt key cannot pass unnoticed.
ScriptEvent ParseNamed(std::string_view name) {
  for (const NamedKey& named : NamedKeys()) {
    if (named.name == name) return named.key;
  }
  if (name == "Hangup") return HangupEvent{};
  if (name.starts_with("Idle ")) return IdleEvent{std::stod(std::string(name.substr(5)))};
  if (name.starts_with("Code "))
    return CharacterKey(static_cast<char>(std::stoi(std::string(name.substr(5)))));
  if (name.starts_with("Scan ")) {
    return ExtendedKey(static_cast<std::uint8_t>(std::stoi(std::string(name.substr(5)))));
  }
  // The length admits one character behind "Ctrl+"; longer names such as "Ctrl+Left" have to come
  // from the table.
  if (name.starts_with("Ctrl+") && name.size() == 6) return ControlKey(name[5]);
  if (name.starts_with("Alt+") && name.size() == 5) {
    // A character without an Alt scan code falls through to the throw below.
    if (const auto scanCode = AltScanCode(name[4])) return ExtendedKey(*scanCode);
  }
  throw std::invalid_argument("unknown key name in script: " + std::string(name));
}

// Shares its bytes with FakeFiles::contents, so a write shows there at once, and an open file
// keeps its bytes when its name is deleted or replaced.
class FakeRecordFile : public RecordFile {
 public:
  FakeRecordFile(std::string name, std::shared_ptr<std::string> bytes, FakeFiles& files)
      : name_(std::move(name)), bytes_(std::move(bytes)), files_(files) {
    ++files_.openRecordFiles[name_];
  }
  ~FakeRecordFile() override {
    // The entry must go at zero, because other calls take the mere presence of the name as an open
    // file.
    if (--files_.openRecordFiles[name_] == 0) files_.openRecordFiles.erase(name_);
  }

  std::variant<std::size_t, Unreadable> Read(std::uint64_t offset,
                                             std::span<char> buffer) override {
    if (FailsThisCall(files_.readFailure)) return Unreadable{files_.readFailure->code};
    // Reading at or past the end gives zero bytes, not a failure; a read across the end is cut
    // short. With 10 bytes held, 4 asked for at offset 8 give 2.
    if (offset >= bytes_->size()) return std::size_t{0};
    const std::size_t count = std::min<std::size_t>(buffer.size(), bytes_->size() - offset);
    std::memcpy(buffer.data(), bytes_->data() + offset, count);
    return count;
  }

  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    RaiseIfFails(files_.writeFailure);
    // A write past the end fills the gap with zeros: 2 bytes at offset 128 of an empty file make
    // it 130 bytes long. Writing inside the file leaves its length alone.
    if (bytes_->size() < offset + bytes.size()) bytes_->resize(offset + bytes.size(), '\0');
    std::memcpy(bytes_->data() + offset, bytes.data(), bytes.size());
  }

  void Flush() override {
    RaiseIfFails(files_.flushFailure);
    // A flush that fails is not counted, since the failure is raised first. Times are noted if a
    // clock is attached.
    ++files_.recordFlushes;
    if (files_.clock != nullptr) files_.flushTimes.push_back(files_.clock->SecondsSinceMidnight());
  }

 private:
  std::string name_;
  std::shared_ptr<std::string> bytes_;
  FakeFiles& files_;
};

// Reads the file as it stood when it was opened.
class FakeTextSource : public TextSource {
 public:
  FakeTextSource(std::string bytes, FakeFiles& files, FileSeen opened = {})
      : bytes_(std::move(bytes)), files_(files), opened_(opened) {}

  FileSeen Opened() const override { return opened_; }

  std::size_t Read(std::span<char> buffer) override {
    RaiseIfFails(files_.textReadFailure);
    // The limit makes reads come in small pieces. It is raised to at least 1, as zero bytes with
    // text still left would look like the end of the file. With a limit of 3, 5 bytes arrive as 3,
    // then 2, then 0.
    const std::size_t count = std::min(
        {buffer.size(), bytes_.size() - at_, std::max<std::size_t>(files_.textReadLimit, 1)});
    std::memcpy(buffer.data(), bytes_.data() + at_, count);
    at_ += count;
    return count;
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
  FakeFiles& files_;
  FileSeen opened_;
};

// Collects the bytes and puts them in place at Commit. `inPlace` (a new file made for the
// emergency copy) exists from the start and goes again when the sink is dropped uncommitted.
class FakeTextSink : public TextSink {
 public:
  FakeTextSink(std::string name, FakeFiles& files, bool inPlace)
      : name_(std::move(name)), files_(files), inPlace_(inPlace) {
    if (inPlace_) files_.contents[name_] = std::make_shared<std::string>();
  }
  ~FakeTextSink() override {
    if (inPlace_ && !committed_) files_.contents.erase(name_);
  }

  void Write(std::string_view bytes) override {
    RaiseIfFails(files_.textWriteFailure);
    bytes_.append(bytes);
  }

  void Commit() override {
    RaiseIfFails(files_.commitFailure);
    // The name gets a new string instead of new bytes in the old one. Files still open keep the
    // old bytes, and IdentityOf, which goes by the string's address, reports another file.
    files_.contents[name_] = std::make_shared<std::string>(bytes_);
    committed_ = true;
  }

  std::optional<FileSeen> Placed() const override {
    if (!committed_) return std::nullopt;
    return files_.Seen(name_);
  }

 private:
  std::string name_;
  FakeFiles& files_;
  bool inPlace_;
  std::string bytes_;
  bool committed_ = false;
};

// What was at a name at one moment. It does not follow later changes; NameAt compares it with the
// present state. The name is public for FakeFiles, which gets at it by a cast.
class FakeFilePlace : public FilePlace {
 public:
  FakeFilePlace(std::string at, std::optional<FileSeen> found, bool nothing)
      : name(std::move(at)), seen(found), vacant(nothing) {}
  const std::optional<FileSeen>& Seen() const override { return seen; }
  bool Vacant() const override { return vacant; }

  std::string name;
  std::optional<FileSeen> seen;
  bool vacant;
};

// "./x" and "x" are the same file.
std::string Canonical(const std::string& name) {
  // Strips leading "./" only, repeatedly: "././x" becomes "x", while "../x" and "a/./x" stay as
  // they are.
  std::string_view rest = name;
  while (rest.starts_with("./"))
    rest.remove_prefix(2);
  return std::string(rest);
}

}  // namespace

// Outside < and > each byte is one key press, so "ab<Enter>" gives three events and a UTF-8 letter
// of two bytes gives two. A > without a < before it is an ordinary character.
std::vector<ScriptEvent> ParseKeyScript(std::string_view script) {
  std::vector<ScriptEvent> events;
  std::size_t at = 0;
  while (at < script.size()) {
    if (script[at] == '<') {
      const std::size_t close = script.find('>', at);
      if (close == std::string_view::npos) throw std::invalid_argument("unclosed < in script");
      events.push_back(ParseNamed(script.substr(at + 1, close - at - 1)));
      at = close + 1;
    } else {
      events.push_back(CharacterKey(script[at]));
      ++at;
    }
  }
  return events;
}

void FakeClock::Advance(double elapsed) {
  seconds += elapsed;
  // The clock counts seconds since midnight and wraps there: 86399 plus 2 gives 1.
  while (seconds >= 86400.0)
    seconds -= 86400.0;
}

// Appends, so events still waiting from an earlier script come first.
void FakeTerminal::Script(std::string_view script) {
  for (ScriptEvent& event : ParseKeyScript(script))
    events.push_back(std::move(event));
}

// Gives an empty key when an idle time or a hangup is next, and leaves that event for Wait to deal
// with.
ConsoleKey FakeTerminal::ReadKey() {
  if (events.empty() || !std::holds_alternative<ConsoleKey>(events.front())) return {};
  ConsoleKey key = std::get<ConsoleKey>(events.front());
  events.pop_front();
  // The key has already left the queue when the hook runs, and the caller does not have it yet.
  if (beforeKey) beforeKey(key);
  return key;
}

bool FakeTerminal::KeyWaiting() {
  // Without `typedAhead` scripted keys do not count as waiting. With it, a key behind an idle time
  // is not waiting yet.
  return typedAhead && !events.empty() && std::holds_alternative<ConsoleKey>(events.front());
}

// The screen is recorded before anything else, so the last one before the script's end or a hangup
// is kept too.
void FakeTerminal::Wait(const Console& console, std::optional<double> seconds) {
  ++waits;
  shown.push_back(console);
  if (events.empty()) throw ScriptEnd{};
  if (std::holds_alternative<HangupEvent>(events.front())) {
    events.pop_front();
    throw ProgramEnd{};
  }
  auto* idle = std::get_if<IdleEvent>(&events.front());
  // A key is next: the wait ends at once and no time passes.
  if (idle == nullptr) return;
  // An idle time can span several waits. "Idle 10" with waits of 4 seconds advances the clock by
  // 4, 4 and 2; a wait without a limit uses up all that is left.
  const double passed = seconds ? std::min(*seconds, idle->seconds) : idle->seconds;
  clock_.Advance(passed);
  idle->seconds -= passed;
  // The tolerance drops a remainder that comes from rounding alone, which would otherwise cause
  // one more wait.
  if (idle->seconds <= 1e-9) events.pop_front();
}

// Takes its time out of the script's idle events and passes over the keys between them. Sleeping 5
// seconds over Idle 2, a key and Idle 10 uses up the first, keeps the key and leaves 7 seconds of
// the last.
void FakeTerminal::Sleep(const Console& console, double seconds) {
  ++sleeps;
  shown.push_back(console);
  if (events.empty()) throw ScriptEnd{};
  double left = seconds;
  for (auto event = events.begin(); event != events.end() && left > 1e-9;) {
    auto* idle = std::get_if<IdleEvent>(&*event);
    if (idle == nullptr) {
      // A key pressed meanwhile waits for the next read; the time after it passes all the same.
      ++event;
      continue;
    }
    const double passed = std::min(left, idle->seconds);
    clock_.Advance(passed);
    left -= passed;
    idle->seconds -= passed;
    // The iterator of an erased event is no longer valid, so the loop goes on from the one erase
    // returns.
    event = idle->seconds <= 1e-9 ? events.erase(event) : std::next(event);
  }
  // When the script's idle times are too short, the rest passes as well, so the clock moves by the
  // full length of the sleep.
  clock_.Advance(left);
}

std::unique_ptr<RecordFile> FakeFiles::CreateRecordFile(const std::string& name) {
  RaiseIfFails(createFailure);
  if (lockedElsewhere.contains(name)) Raise(ErrorCode::PermissionDenied);
  // Created exclusively, as the real layer does: an existing file is refused.
  if (contents.contains(name)) Raise(ErrorCode::PermissionDenied);
  auto bytes = std::make_shared<std::string>();
  contents[name] = bytes;
  return std::make_unique<FakeRecordFile>(name, bytes, *this);
}

void FakeFiles::RefuseToOpenAsText(const std::string& name) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  // As the host's file systems: no part of a path longer than 255 bytes.
  const std::size_t slash = name.find_last_of('/');
  // Measures the part behind the last slash: 255 bytes pass and 256 are refused, however long the
  // directories in front are.
  if (name.size() - (slash == std::string::npos ? 0 : slash + 1) > 255) {
    Raise(ErrorCode::BadFileName);
  }
  if (openRecordFiles.contains(Canonical(name))) Raise(ErrorCode::FileAlreadyOpen);
  if (directories.contains(Canonical(name))) Raise(ErrorCode::PathFileAccessError);
}

std::unique_ptr<TextSource> FakeFiles::OpenTextFile(const std::string& name) {
  RaiseIfFails(openTextFailure);
  RefuseToOpenAsText(name);
  const auto found = contents.find(Canonical(name));
  if (found == contents.end()) Raise(ErrorCode::FileNotFound);
  // Seen has a value here, since the name was found and RefuseToOpenAsText has already turned
  // directories away.
  return std::make_unique<FakeTextSource>(*found->second, *this, *Seen(name));
}

std::unique_ptr<TextSink> FakeFiles::CreateTextFile(const std::string& name) {
  RaiseIfFails(openTextFailure);
  RefuseToOpenAsText(name);
  if (readOnly.contains(Canonical(name))) Raise(ErrorCode::PathFileAccessError);
  // Not in place: the old contents stay under the name until Commit.
  return std::make_unique<FakeTextSink>(Canonical(name), *this, false);
}

std::unique_ptr<TextSink> FakeFiles::CreateNewTextFile(const std::string& name) {
  RaiseIfFails(openTextFailure);
  RefuseToOpenAsText(name);
  // A taken name gives null rather than an error, which lets the caller tell it from a failure.
  if (contents.contains(Canonical(name)) || directories.contains(Canonical(name))) return nullptr;
  return std::make_unique<FakeTextSink>(Canonical(name), *this, true);
}

// The address of the stored string serves as the inode. Writing through a record file keeps it;
// replacing the string makes it another file.
std::optional<FileIdentity> FakeFiles::IdentityOf(const std::string& name) {
  const auto found = contents.find(Canonical(name));
  if (found == contents.end()) return std::nullopt;
  return FileIdentity{.device = 1, .inode = reinterpret_cast<std::uintptr_t>(found->second.get())};
}

std::optional<FileSeen> FakeFiles::Seen(const std::string& name) {
  const std::string canonical = Canonical(name);
  const auto found = contents.find(canonical);
  if (found == contents.end() || directories.contains(canonical)) return std::nullopt;
  // Keeps the string alive after its file is replaced or deleted. Otherwise a later string could
  // get the same address, and a different file would seem to be the one seen before.
  told_.push_back(found->second);
  // The hash of the contents takes the place of a change time, so rewriting the same bytes does
  // not count as a change.
  return FileSeen{.identity = *IdentityOf(canonical),
                  .size = found->second->size(),
                  .changed = static_cast<std::int64_t>(std::hash<std::string>{}(*found->second)),
                  .othersOwn = othersFiles.contains(canonical)};
}

// Says more than an empty Seen, which a directory gives too although its name is taken.
bool FakeFiles::Vacant(const std::string& canonical) const {
  return !contents.contains(canonical) && !directories.contains(canonical);
}

// A name with nothing there still gives a place, with an empty Seen, so a new file can be saved to
// it.
std::unique_ptr<FilePlace> FakeFiles::FindFile(const std::string& name) {
  if (name.empty()) Raise(ErrorCode::BadFileNameOrNumber);
  if (openRecordFiles.contains(Canonical(name))) Raise(ErrorCode::FileAlreadyOpen);
  const std::string canonical = Canonical(name);
  return std::make_unique<FakeFilePlace>(canonical, Seen(name), Vacant(canonical));
}

std::unique_ptr<FilePlace> FakeFiles::FindAgain(const FilePlace& place) {
  const std::string& name = dynamic_cast<const FakeFilePlace&>(place).name;
  return std::make_unique<FakeFilePlace>(name, Seen(name), Vacant(name));
}

std::string FakeFiles::NameAt(const FilePlace& place) {
  const std::string& name = dynamic_cast<const FakeFilePlace&>(place).name;
  const std::optional<FileSeen> now = Seen(name);
  const std::optional<FileSeen>& found = place.Seen();
  // Raises when a file has appeared, vanished or been replaced since the place was found. Bytes
  // changed within the same file do not count, as the identity stays the same.
  if (now.has_value() != found.has_value() || (now && now->identity != found->identity)) {
    Raise(ErrorCode::PathFileAccessError);
  }
  return name;
}

std::unique_ptr<TextSource> FakeFiles::OpenTextFile(const FilePlace& place) {
  return OpenTextFile(NameAt(place));
}

// The sink comes first, so a refused save leaves no backup behind. The backup still gets the old
// text, because the sink changes nothing before Commit.
Files::SaveStart FakeFiles::StartSave(const FilePlace& place, BackupFirst backup) {
  const std::string name = NameAt(place);
  SaveStart start;
  start.sink = CreateTextFile(name);
  if (backup == BackupFirst::Yes && place.Seen()) start.backup = KeepBackup(name);
  // Handed over once: the exchange leaves `cutShort` empty for the next save.
  start.cutShort = std::exchange(cutShort, {});
  return start;
}

std::string FakeFiles::NextBackupName(const FilePlace& place) {
  return NextBackupName(dynamic_cast<const FakeFilePlace&>(place).name);
}

std::string FakeFiles::KeepBackup(const std::string& name) {
  RaiseIfFails(backupFailure);
  RefuseToOpenAsText(name);
  const auto found = contents.find(Canonical(name));
  if (found == contents.end()) Raise(ErrorCode::FileNotFound);
  std::string backup = NextBackupName(name);
  // A copy of its own, so that later writes to the file do not reach the backup.
  contents[backup] = std::make_shared<std::string>(*found->second);
  return backup;
}

// Tries "a.txt~" first, then "a.txt.~1~", "a.txt.~2~" and so on until neither a file nor a
// directory has the name.
std::string FakeFiles::NextBackupName(const std::string& name) {
  std::string backup = Canonical(name) + "~";
  for (int number = 1; directories.contains(backup) || contents.contains(backup); ++number) {
    backup = Canonical(name) + ".~" + std::to_string(number) + "~";
  }
  return backup;
}

// The whole name must fit, with or without directories in front: ".a.txt.abc123def456.tmp" and
// "a.txt.before-save.2.abc123def456" do, "a.txt.abc123def456.tmp" lacks the leading dot and does
// not.
bool FakeFiles::IsWorkingName(const std::string& name) {
  static const std::regex working{
      R"re((.*/)?(\..+\.[a-z0-9]{12}\.tmp|.+\.before-save\.[0-9]+\.[a-z0-9]{12}))re"};
  return std::regex_match(name, working);
}

void FakeFiles::DeleteIfExists(const std::string& name) {
  RaiseIfFails(deleteFailure);
  if (lockedElsewhere.contains(name)) Raise(ErrorCode::PermissionDenied);
  contents.erase(name);
}

// Tells a file that cannot be opened from one that is not there. Files opened under one name share
// their bytes and see each other's writes.
Found<std::unique_ptr<RecordFile>> FakeFiles::OpenRecordFile(const std::string& name) {
  if (lockedElsewhere.contains(name)) return Unreadable{ErrorCode::PermissionDenied};
  const auto found = contents.find(name);
  if (found == contents.end() || directories.contains(name)) return Absent{};
  return std::make_unique<FakeRecordFile>(name, found->second, *this);
}

bool FakeFiles::WriteMarker(const std::string& name, std::string_view bytes, MarkerPlace place) {
  RaiseIfFails(markerFailure);
  // With IfFree a taken name is an answer, not an error, and what is there stays. Otherwise an
  // existing file is replaced, and a directory raises.
  if (place == MarkerPlace::IfFree && (directories.contains(name) || contents.contains(name))) {
    return false;
  }
  if (directories.contains(name)) Raise(ErrorCode::PathFileAccessError);
  contents[name] = std::make_shared<std::string>(bytes);
  return true;
}

Found<std::string> FakeFiles::ReadMarker(const std::string& name, std::size_t limit) {
  if (FailsThisCall(markerReadFailure)) return Unreadable{markerReadFailure->code};
  const auto found = contents.find(name);
  if (found == contents.end() || directories.contains(name)) return Absent{};
  // A longer marker is cut to `limit` bytes without a failure.
  return found->second->substr(0, limit);
}

void FakeFiles::RemoveMarker(const std::string& name) noexcept {
  contents.erase(name);
}

// A missing file and an empty one both give an empty string.
std::string FakeFiles::Bytes(const std::string& name) const {
  const auto found = contents.find(name);
  return found == contents.end() ? std::string{} : *found->second;
}

void FakePrinter::Send(std::string_view bytes) {
  ++sends;
  // A failed send counts in `sends` but adds no bytes and starts no job.
  if (FailsThisCall(sendFailure)) Raise(sendFailure->code, failureReason);
  inJob = true;
  current.append(bytes);
}

void FakePrinter::Finish() {
  ++finishes;
  const bool fails = FailsThisCall(finishFailure);
  // The job is recorded before the failure is raised, so it is closed either way and the next Send
  // starts a new one.
  HandOver();
  if (fails) Raise(finishFailure->code, failureReason);
}

void FakePrinter::Abandon() noexcept {
  // Without an open job nothing is counted. With one, the part sent so far still ends up in
  // `jobs`.
  if (!inJob) return;
  ++abandoned;
  HandOver();
}

// `jobs` and `settings` grow together, so the same index in both belongs to the same job.
void FakePrinter::HandOver() {
  if (!inJob) return;
  jobs.push_back(current);
  settings.push_back(begun_);
  current.clear();
  inJob = false;
}
