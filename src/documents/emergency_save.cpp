// The emergency copy of unsaved work.
#include "documents/emergency_save.hpp"

#include <memory>
#include <new>
#include <random>
#include <string_view>

#include "documents/file_name.hpp"
#include "documents/save_file.hpp"
#include "documents/work_markers.hpp"

namespace {

// Copies are numbered in turn this far; past it, a directory that holds that many (planted, may
// be) is given numbers chosen at random, so that the work is kept all the same.
constexpr int countedCopies = 1000;
constexpr int largestCopyNumber = 999'999'999;
// Random numbers tried before a directory is given up: it would have to hold nearly all of them.
constexpr int randomTries = 1000;
// The longest name a directory entry takes on the host's file systems, in bytes.
constexpr std::size_t longestHostName = 255;
// A name cut to this many glyphs, of at most three bytes each, leaves room for the longest ending.
constexpr std::size_t shortenedLength = 80;

// The name of copy `number` of the work: `base` first, then `base`.1, `base`.2, ...
std::string CopyName(const std::string& base, int number) {
  return number == 0 ? base : base + "." + std::to_string(number);
}

// The name the copy starts with: the document's, cut where the whole name would not fit in a
// directory entry, so that the work is kept however long the document's name is, and ".save".
std::string SaveBase(const std::string& name) {
  constexpr std::string_view ending = ".save";
  const std::size_t slash = name.find_last_of('/');
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  if (last.empty()) last = untitledName;
  const std::string longest = CopyName(last + std::string(ending), largestCopyNumber);
  if (HostFileName(longest).size() > longestHostName) last.resize(shortenedLength);
  return last + std::string(ending);
}

}  // namespace

UnsavedWorkCopy SaveUnsavedWork(Files& files, const EditorState& state, WorkFile& workFile,
                                const TextFormat& format) {
  const std::string base = SaveBase(state.fileName);
  const auto notKept = [](std::string why) {
    return UnsavedWorkCopy{
        .kept = false, .name = {}, .why = why, .line = "Unsaved work could not be kept: " + why};
  };
  // The program is ending: a failure here has no box to go to, only the farewell.
  try {
    std::random_device entropy;
    std::uniform_int_distribution<int> pick(countedCopies, largestCopyNumber);
    for (int tried = 0; tried < countedCopies + randomTries; ++tried) {
      const int copy = tried < countedCopies ? tried : pick(entropy);
      const std::string name = CopyName(base, copy);
      const std::unique_ptr<TextSink> sink = files.CreateNewTextFile(HostFileName(name));
      if (!sink) continue;
      WriteDocument(*sink, workFile, state.lineCount, format);
      return {.kept = true, .name = name, .why = {}, .line = "Unsaved work was kept in " + name};
    }
  } catch (const Error& error) {
    return notKept("error " + std::to_string(static_cast<int>(error.code)));
  } catch (const std::bad_alloc&) {
    return notKept("out of memory");
  }
  return notKept(base + " and its numbered copies all exist");
}

void RecordKeptCopy(Files& files, std::string_view workFilePath,
                    const std::string& copyName) noexcept {
  try {
    files.WriteMarker(KeptRecordName(workFilePath), KeptRecordContents(copyName),
                      Files::MarkerPlace::IfFree);
  } catch (const Error&) {
  } catch (const std::bad_alloc&) {
  }
}
