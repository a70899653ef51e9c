// The test platform.
#include "support/fake_platform.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/keys.hpp"

namespace {

struct NamedKey {
  std::string_view name;
  ConsoleKey key;
};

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

ScriptEvent ParseNamed(std::string_view name) {
  for (const NamedKey& named : NamedKeys()) {
    if (named.name == name) return named.key;
  }
  if (name.starts_with("Idle ")) return IdleEvent{std::stod(std::string(name.substr(5)))};
  if (name.starts_with("Code "))
    return CharacterKey(static_cast<char>(std::stoi(std::string(name.substr(5)))));
  if (name.starts_with("Scan ")) {
    return ExtendedKey(static_cast<std::uint8_t>(std::stoi(std::string(name.substr(5)))));
  }
  if (name.starts_with("Ctrl+") && name.size() == 6) return ControlKey(name[5]);
  if (name.starts_with("Alt+") && name.size() == 5) {
    if (const auto scanCode = AltScanCode(name[4])) return ExtendedKey(*scanCode);
  }
  throw std::invalid_argument("unknown key name in script: " + std::string(name));
}

class FakeRecordFile : public RecordFile {
 public:
  FakeRecordFile(std::shared_ptr<std::string> bytes, FakeFiles& files)
      : bytes_(std::move(bytes)), files_(files) {}

  std::size_t ReadAt(std::uint64_t offset, std::span<char> buffer) override {
    FakeFiles::Strike(files_.readFailure);
    if (offset >= bytes_->size()) return 0;
    const std::size_t count = std::min<std::size_t>(buffer.size(), bytes_->size() - offset);
    std::memcpy(buffer.data(), bytes_->data() + offset, count);
    return count;
  }

  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    FakeFiles::Strike(files_.writeFailure);
    if (bytes_->size() < offset + bytes.size()) bytes_->resize(offset + bytes.size(), '\0');
    std::memcpy(bytes_->data() + offset, bytes.data(), bytes.size());
  }

 private:
  std::shared_ptr<std::string> bytes_;
  FakeFiles& files_;
};

}  // namespace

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
  while (seconds >= 86400.0)
    seconds -= 86400.0;
}

void FakeTerminal::Script(std::string_view script) {
  for (ScriptEvent& event : ParseKeyScript(script))
    events.push_back(std::move(event));
}

ConsoleKey FakeTerminal::ReadKey() {
  if (events.empty() || !std::holds_alternative<ConsoleKey>(events.front())) return {};
  ConsoleKey key = std::get<ConsoleKey>(events.front());
  events.pop_front();
  return key;
}

bool FakeTerminal::KeyWaiting() {
  return typedAhead && !events.empty() && std::holds_alternative<ConsoleKey>(events.front());
}

void FakeTerminal::Wait(const Console& console, std::optional<double> seconds) {
  ++waits;
  shown.push_back(console);
  if (events.empty()) throw ScriptEnd{};
  auto* idle = std::get_if<IdleEvent>(&events.front());
  if (idle == nullptr) return;
  const double passed = seconds ? std::min(*seconds, idle->seconds) : idle->seconds;
  clock_.Advance(passed);
  idle->seconds -= passed;
  if (idle->seconds <= 1e-9) events.pop_front();
}

void FakeFiles::Strike(std::optional<InjectedFailure>& failure) {
  if (!failure) return;
  if (failure->after > 0) {
    --failure->after;
    return;
  }
  if (failure->times == 0) return;
  if (failure->times > 0) --failure->times;
  Raise(failure->code);
}

std::unique_ptr<RecordFile> FakeFiles::CreateRecordFile(const std::string& name) {
  Strike(createFailure);
  if (lockedElsewhere.contains(name)) Raise(ErrorCode::PermissionDenied);
  if (contents.contains(name)) Raise(ErrorCode::PathFileAccessError);
  auto bytes = std::make_shared<std::string>();
  contents[name] = bytes;
  return std::make_unique<FakeRecordFile>(bytes, *this);
}

void FakeFiles::DeleteIfExists(const std::string& name) {
  Strike(deleteFailure);
  if (lockedElsewhere.contains(name)) Raise(ErrorCode::PermissionDenied);
  contents.erase(name);
}

std::string FakeFiles::Bytes(const std::string& name) const {
  const auto found = contents.find(name);
  return found == contents.end() ? std::string{} : *found->second;
}

void FakePrinter::Send(std::string_view bytes) {
  if (failure) Raise(*failure);
  inJob = true;
  current.append(bytes);
}

void FakePrinter::Finish() {
  if (!inJob) return;
  jobs.push_back(current);
  current.clear();
  inJob = false;
}
