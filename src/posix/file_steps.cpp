// The steps that saving a file and keeping a backup of one share, every call through the
// system-call seam.
#include "posix/file_steps.hpp"

#include <algorithm>
#include <cerrno>
#include <random>
#include <vector>

#include "posix/errno_codes.hpp"

namespace {

// "dir/" for "dir/name", "" for a bare name: what a sibling's name starts with.
std::string DirectoryPrefix(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names this program gives the files it leaves beside a target while saving it or keeping
// its backup, so that a later save can tell them from anything else there. The target's name is
// cut, so that a name near the longest allowed still leaves room for the additions.
constexpr std::size_t stemLength = 100;
constexpr std::size_t randomLength = 12;
constexpr char randomLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view temporaryEnd = ".tmp";
constexpr std::string_view asideMark = ".before-save.";

std::string Stem(const std::string& target) {
  return BaseName(target).substr(0, stemLength);
}

// ".doc.txt.<random>.tmp": a save's new text, an emergency copy or a backup of doc.txt, before it
// has its name.
std::string TemporaryStart(const std::string& target) {
  // Appended rather than added to a literal, which g++ 12 at -O3 takes for an overlapping copy.
  std::string start(1, '.');
  start += Stem(target);
  start += '.';
  return start;
}

// "doc.txt.before-save.<inode>.<random>": the text the target held before a save that writes it
// in place, with the inode it belongs to.
std::string AsideStart(const std::string& target, std::uint64_t inode) {
  return Stem(target) + std::string(asideMark) + std::to_string(inode) + ".";
}

bool IsRandomPart(std::string_view part) {
  return part.size() == randomLength &&
         part.find_first_not_of(std::string_view(randomLetters, sizeof randomLetters - 1)) ==
             std::string_view::npos;
}

bool IsTemporaryOf(std::string_view name, const std::string& target) {
  const std::string start = TemporaryStart(target);
  if (!name.starts_with(start) || !name.ends_with(temporaryEnd)) return false;
  name.remove_prefix(start.size());
  name.remove_suffix(temporaryEnd.size());
  return IsRandomPart(name);
}

bool IsAsideOf(std::string_view name, const std::string& target, std::uint64_t inode) {
  const std::string start = AsideStart(target, inode);
  return name.starts_with(start) && IsRandomPart(name.substr(start.size()));
}

std::string RandomPart() {
  std::random_device entropy;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof randomLetters - 2);
  std::string part;
  for (std::size_t i = 0; i < randomLength; ++i)
    part += randomLetters[pick(entropy)];
  return part;
}

// Whether a file beside the target can be what a save of it left: made by this user, or by one
// who could write the target itself (its owner, which a save by the superuser gives its files,
// or anyone its mode lets write it). So a planted file puts back nothing its maker could not
// have written into the target directly.
bool MadeBySaveOf(const FileStatus& file, const std::optional<FileStatus>& target,
                  std::uint32_t user) {
  if (file.owner == user) return true;
  if (!target) return false;
  return file.owner == target->owner || (target->permissions & 0002) != 0 ||
         ((target->permissions & 0020) != 0 && file.group == target->group);
}

// As many symbolic links as the kernel itself follows before it gives up with ELOOP.
constexpr int maxLinkHops = 40;

std::string Joined(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// The kernel's rule for a link in a sticky directory that everyone may write: followed only by
// the link's owner, or when the directory's owner made it.
void CheckMayFollow(SystemCalls& calls, const std::string& directory, const FileStatus& link) {
  constexpr std::uint32_t stickyAndOpen = 01002;
  FileStatus holder;
  if (calls.Stat(directory.empty() ? "." : directory, holder) != 0) {
    RaiseFileError(calls, errno, directory);
  }
  if ((holder.permissions & stickyAndOpen) != stickyAndOpen) return;
  if (link.owner == calls.EffectiveUser() || link.owner == holder.owner) return;
  Raise(ErrorCode::PermissionDenied);
}

}  // namespace

// One component at a time, so that every link on the way, not only the last, meets the rule.
SaveTarget ResolveTarget(SystemCalls& calls, const std::string& name) {
  // The components still to walk, the next one last.
  std::vector<std::string> pending;
  const auto push = [&pending](const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
      const std::size_t slash = std::min(path.find('/', start), path.size());
      if (slash > start) parts.push_back(path.substr(start, slash - start));
      start = slash + 1;
    }
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
  };
  push(name);
  // "name/" can only be a directory, which a save refuses: never the file "name".
  const bool directoryOnly = name.size() > 1 && name.ends_with('/');
  // Real directories only, so that ".." after it means what the kernel takes it to mean.
  std::string directory = name.starts_with('/') ? "/" : "";
  int hops = 0;
  while (!pending.empty()) {
    const std::string component = std::move(pending.back());
    pending.pop_back();
    std::string path = Joined(directory, component);
    FileStatus status;
    if (calls.LStat(path, status) != 0) {
      const int error = errno;
      if (error == ENOENT && (!pending.empty() || directoryOnly)) Raise(ErrorCode::PathNotFound);
      if (error != ENOENT) RaiseFileError(calls, error, path);
      return {std::move(path), std::nullopt};
    }
    if (status.kind == FileKind::SymbolicLink) {
      if (++hops > maxLinkHops) Raise(ErrorCodeForErrno(ELOOP));
      CheckMayFollow(calls, directory, status);
      std::string link;
      if (calls.ReadLink(path, link) != 0) RaiseFileError(calls, errno, path);
      if (link.empty()) Raise(ErrorCodeForErrno(ENOENT));
      // Not `= "/"`, which GCC 12 inlined here takes for an overlapping copy (-Wrestrict).
      if (link.front() == '/') directory.assign(1, '/');
      push(link);
      continue;
    }
    if (status.kind != FileKind::Directory && (!pending.empty() || directoryOnly)) {
      Raise(ErrorCode::PathNotFound);
    }
    if (pending.empty()) return {std::move(path), status};
    directory = std::move(path);
  }
  // Nothing but slashes, or a link to "/": a directory.
  FileStatus status;
  const std::string path = directory.empty() ? "." : directory;
  if (calls.Stat(path, status) != 0) RaiseFileError(calls, errno, path);
  return {path, status};
}

int WriteAll(SystemCalls& calls, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const long count = calls.Write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    // A disk that takes nothing more is full, whatever it calls it.
    if (count == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return 0;
}

int FlushToDisk(SystemCalls& calls, int fd) {
  for (;;) {
    if (calls.FSync(fd) == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

int CopyContents(SystemCalls& calls, int from, int to, std::uint64_t& copied) {
  std::string block(writeBlock, '\0');
  copied = 0;
  for (;;) {
    const long count = calls.PRead(from, block.data(), block.size(), copied);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return 0;
    std::string_view rest(block.data(), static_cast<std::size_t>(count));
    while (!rest.empty()) {
      const long put = calls.PWrite(to, rest.data(), rest.size(), copied);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return errno;
      if (put == 0) return ENOSPC;
      rest.remove_prefix(static_cast<std::size_t>(put));
      copied += static_cast<std::uint64_t>(put);
    }
  }
}

int CarryOwnership(SystemCalls& calls, int fd, const FileStatus& file, std::uint32_t permissions) {
  constexpr std::uint32_t unchanged = static_cast<std::uint32_t>(-1);
  constexpr std::uint32_t setUserId = 04000;
  constexpr std::uint32_t setGroupId = 02000;
  if (calls.FChown(fd, file.owner, file.group) != 0) {
    if (errno != EPERM) return errno;
    FileStatus copy;
    if (calls.FStat(fd, copy) != 0) return errno;
    // A member of the file's group may give it that group, though not the owner.
    if (copy.group != file.group && calls.FChown(fd, unchanged, file.group) == 0) {
      copy.group = file.group;
    } else if (copy.group != file.group && errno != EPERM) {
      return errno;
    }
    if (copy.owner != file.owner) permissions &= ~setUserId;
    if (copy.group != file.group) {
      const std::uint32_t groupBits = (permissions >> 3) & 07;
      permissions &= ~(setGroupId | 070);
      permissions &= ~07u | groupBits;
    }
  }
  return calls.FChmod(fd, permissions) == 0 ? 0 : errno;
}

void SyncDirectoryOf(SystemCalls& calls, const std::string& path) {
  std::string directory = DirectoryPrefix(path);
  if (directory.empty()) directory.assign(1, '.');
  FileDescriptor fd{calls, calls.Open(directory, {.directory = true})};
  if (fd.IsOpen()) calls.FSync(fd.get());
}

std::pair<PendingFile, FileDescriptor> CreateSibling(SystemCalls& calls, const std::string& target,
                                                     std::uint32_t permissions) {
  const std::string stem = DirectoryPrefix(target) + TemporaryStart(target);
  for (int attempt = 0;; ++attempt) {
    std::string path = stem + RandomPart() + std::string(temporaryEnd);
    const int fd = calls.Open(
        path,
        {.access = OpenAccess::ReadWrite, .create = true, .exclusive = true, .noFollow = true},
        permissions);
    if (fd >= 0) {
      calls.LockExclusive(fd);
      return {PendingFile{calls, std::move(path)}, FileDescriptor{calls, fd}};
    }
    if (errno != EEXIST || attempt == 100) RaiseFileError(calls, errno, path);
  }
}

bool PutBack(SystemCalls& calls, int aside, int target) {
  std::uint64_t length = 0;
  return CopyContents(calls, aside, target, length) == 0 && calls.FTruncate(target, length) == 0 &&
         FlushToDisk(calls, target) == 0;
}

std::string AsideName(const std::string& target, std::uint64_t inode) {
  return DirectoryPrefix(target) + AsideStart(target, inode) + RandomPart();
}

void TidyAfterKilledSaves(SystemCalls& calls, const std::string& target,
                          const std::optional<FileStatus>& targetStatus) {
  std::vector<std::string> names;
  const std::string prefix = DirectoryPrefix(target);
  if (calls.ListDirectory(prefix.empty() ? "." : prefix, names) != 0) return;
  const std::uint32_t user = calls.EffectiveUser();
  for (const std::string& name : names) {
    const bool temporary = IsTemporaryOf(name, target);
    const bool aside = targetStatus && IsAsideOf(name, target, targetStatus->inode);
    if (!temporary && !aside) continue;
    const std::string path = prefix + name;
    FileDescriptor fd{calls, calls.Open(path, {.noFollow = true, .nonBlocking = true})};
    FileStatus status;
    if (!fd.IsOpen() || calls.FStat(fd.get(), status) != 0) continue;
    if (status.kind != FileKind::Regular || !MadeBySaveOf(status, targetStatus, user)) continue;
    if (calls.LockExclusive(fd.get()) != 0) continue;
    if (aside) {
      FileDescriptor into{calls, calls.Open(target, {.access = OpenAccess::WriteOnly,
                                                     .noFollow = true,
                                                     .nonBlocking = true})};
      FileStatus intoStatus;
      if (!into.IsOpen() || calls.FStat(into.get(), intoStatus) != 0 ||
          intoStatus.kind != FileKind::Regular || !intoStatus.SameFileAs(*targetStatus) ||
          !PutBack(calls, fd.get(), into.get())) {
        continue;
      }
    }
    calls.Unlink(path);
  }
}
