// The steps that saving a file and keeping a backup of one share, every call through the
// system-call seam.
#include "posix/files/file_steps.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <random>
#include <vector>

#include "posix/system/errno_codes.hpp"

namespace {

// "dir/" for "dir/name", "" for a bare name: what a sibling's path starts with.
std::string DirectoryPrefix(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

// The names this program gives the files it leaves beside a target while saving it or keeping
// its backup, so that a later save can tell them from anything else there. Each carries the
// target's whole name, or, where that would not fit, its start and a hash of all of it.
constexpr std::size_t randomLength = 12;
constexpr char randomLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view temporaryEnd = ".tmp";
constexpr std::string_view asideMark = ".before-save.";
// What a temporary's name adds to the target's: ".", ".", the random part and ".tmp".
constexpr std::size_t temporaryExtra = 2 + randomLength + temporaryEnd.size();
// What an aside's adds: the mark, an inode of up to 20 digits, "." and the random part.
constexpr std::size_t asideExtra = asideMark.size() + 20 + 1 + randomLength;
// Backups are numbered in turn this far; past it, a directory that holds that many is given a
// number chosen at random, so that planted names cannot run the series out.
constexpr std::uint64_t countedBackups = 1000;
constexpr std::uint64_t largestBackupNumber = 999'999'999;
// Names taken by others between the look and the create or rename before a sibling or a backup
// gives up.
constexpr int maxNameRaces = 100;

// A hash of the whole name for a name cut short: FNV-1a, 64 bits, in 16 hexadecimal digits.
std::string NameHash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char byte : name) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ULL;
  }
  constexpr char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int at = 15; at >= 0; --at, hash >>= 4)
    text[static_cast<std::size_t>(at)] = digits[hash & 15];
  return text;
}

// ".doc.txt.<random>.tmp": a save's new text, an emergency copy or a backup of doc.txt, before it
// has its name.
std::string TemporaryStart(const std::string& target) {
  // Appended rather than added to a literal, which g++ 12 at -O3 takes for an overlapping copy.
  std::string start(1, '.');
  start += FittedName(target, temporaryExtra);
  start += '.';
  return start;
}

// "doc.txt.before-save.<inode>.<random>": the text the target held before a save that writes it
// in place, with the inode it was written into.
std::string AsideStart(const std::string& target) {
  return FittedName(target, asideExtra) + std::string(asideMark);
}

bool IsRandomPart(std::string_view part) {
  return part.size() == randomLength &&
         part.find_first_not_of(std::string_view(randomLetters, sizeof randomLetters - 1)) ==
             std::string_view::npos;
}

bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "<start><random>.tmp" for some start ".<name>.".
bool IsTemporaryName(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(temporaryEnd)) return false;
  name.remove_suffix(temporaryEnd.size());
  return name.size() > randomLength + 2 && name[name.size() - randomLength - 1] == '.' &&
         IsRandomPart(name.substr(name.size() - randomLength));
}

// The inode named by the rest of an aside's name after its start, "<inode>.<random>".
std::optional<std::uint64_t> AsideInode(std::string_view rest) {
  const std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos || dot > 20 || !IsDigits(rest.substr(0, dot)) ||
      !IsRandomPart(rest.substr(dot + 1))) {
    return std::nullopt;
  }
  return std::stoull(std::string(rest.substr(0, dot)));
}

// "<name>.before-save.<inode>.<random>" for some name.
bool IsAsideName(std::string_view name) {
  for (std::size_t mark = name.find(asideMark); mark != std::string_view::npos;
       mark = name.find(asideMark, mark + 1)) {
    if (mark > 0 && AsideInode(name.substr(mark + asideMark.size()))) return true;
  }
  return false;
}

bool IsTemporaryOf(std::string_view name, const std::string& target) {
  const std::string start = TemporaryStart(target);
  if (!name.starts_with(start) || !name.ends_with(temporaryEnd)) return false;
  name.remove_prefix(start.size());
  name.remove_suffix(temporaryEnd.size());
  return IsRandomPart(name);
}

// The inode that an aside of the target names; empty for any other name. Whatever inode it
// names, a copy of the text a file by this name held is worth keeping even when another file has
// the name now.
std::optional<std::uint64_t> AsideOf(std::string_view name, const std::string& target) {
  const std::string start = AsideStart(target);
  if (!name.starts_with(start)) return std::nullopt;
  return AsideInode(name.substr(start.size()));
}

std::string RandomPart() {
  std::random_device entropy;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof randomLetters - 2);
  std::string part;
  for (std::size_t i = 0; i < randomLength; ++i)
    part += randomLetters[pick(entropy)];
  return part;
}

std::string Joined(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace

void CheckMayFollow(SystemCalls& calls, int directory, const std::string& directoryPath,
                    const FileStatus& link) {
  constexpr std::uint32_t stickyAndOpen = 01002;
  FileStatus holder;
  if (calls.FStat(directory, holder) != 0) {
    RaiseFileError(calls, errno, directoryPath.empty() ? "." : directoryPath);
  }
  if ((holder.permissions & stickyAndOpen) != stickyAndOpen) return;
  if (link.owner == calls.EffectiveUser() || link.owner == holder.owner) return;
  Raise(ErrorCode::PermissionDenied);
}

namespace {

FileDescriptor OpenDirectory(SystemCalls& calls, int directory, const std::string& name,
                             const std::string& path) {
  const OpenFlags flags{.noFollow = true, .directory = true, .pathOnly = true};
  const int fd = directory == -1 ? calls.Open(name, flags) : calls.OpenAt(directory, name, flags);
  if (fd < 0) RaiseFileError(calls, errno, path);
  return FileDescriptor{calls, fd};
}

}  // namespace

bool Trusted(const FileStatus& status, std::uint32_t user) {
  constexpr std::uint32_t othersWrite = 0022;
  return status.kind == FileKind::Regular && status.linkCount == 1 && status.owner == user &&
         (status.permissions & othersWrite) == 0;
}

std::string WhyUntrusted(const FileStatus& status, std::uint32_t user) {
  switch (status.kind) {
    case FileKind::Regular:
      break;
    case FileKind::Directory:
      return "a directory";
    case FileKind::SymbolicLink:
      return "a symbolic link";
    default:
      return "not a regular file";
  }
  if (status.owner != user) return "a file of user " + std::to_string(status.owner);
  if (status.linkCount != 1) return "a file of " + std::to_string(status.linkCount) + " links";
  return "a file that others may write";
}

std::string SaveTarget::Beside(const std::string& sibling) const {
  return DirectoryPrefix(path) + sibling;
}

namespace {

// The walk of a name: the directory reached so far, and the components still to walk, the next
// one last.
struct Walk {
  FileDescriptor directory;
  // Real directories only, so that ".." after it means what the kernel takes it to mean.
  std::string directoryPath;
  std::vector<std::string> pending;
  int hops = 0;

  // The components of `path` to walk next.
  void Push(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
      const std::size_t slash = std::min(path.find('/', start), path.size());
      if (slash > start) parts.push_back(path.substr(start, slash - start));
      start = slash + 1;
    }
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
  }
};

// Walks on to where the link `component` of the walk's directory leads, as the walk's rule lets
// it.
void FollowLink(SystemCalls& calls, Walk& walk, const std::string& component,
                const std::string& path, const FileStatus& status) {
  if (++walk.hops > maxLinkHops) Raise(ErrorCodeForErrno(ELOOP));
  CheckMayFollow(calls, walk.directory.get(), walk.directoryPath, status);
  std::string link;
  if (calls.ReadLinkAt(walk.directory.get(), component, link) != 0) {
    RaiseFileError(calls, errno, path);
  }
  if (link.empty()) Raise(ErrorCodeForErrno(ENOENT));
  if (link.front() == '/') {
    // Not `= "/"`, which GCC 12 inlined here takes for an overlapping copy (-Wrestrict).
    walk.directoryPath.assign(1, '/');
    walk.directory = OpenDirectory(calls, -1, "/", walk.directoryPath);
  }
  walk.Push(link);
}

// Into the directory `component` that was looked at as `status`, and no other: a link swapped in
// meanwhile is refused.
void EnterDirectory(SystemCalls& calls, Walk& walk, const std::string& component, std::string path,
                    const FileStatus& status) {
  FileDescriptor inner = OpenDirectory(calls, walk.directory.get(), component, path);
  FileStatus opened;
  if (calls.FStat(inner.get(), opened) != 0) RaiseFileError(calls, errno, path);
  if (!opened.SameFileAs(status)) Raise(ErrorCode::PathFileAccessError);
  walk.directory = std::move(inner);
  walk.directoryPath = std::move(path);
}

}  // namespace

// One component at a time, so that every link on the way, not only the last, meets the rule, and
// each directory is the one looked at.
SaveTarget ResolveTarget(SystemCalls& calls, const std::string& name, LastLink lastLink) {
  const bool absolute = name.starts_with('/');
  Walk walk{.directory = OpenDirectory(calls, -1, absolute ? "/" : ".", absolute ? "/" : ""),
            .directoryPath = absolute ? "/" : "",
            .pending = {},
            .hops = 0};
  walk.Push(name);
  // "name/" can only be a directory, which a save refuses: never the file "name".
  const bool directoryOnly = name.size() > 1 && name.ends_with('/');
  while (!walk.pending.empty()) {
    std::string component = std::move(walk.pending.back());
    walk.pending.pop_back();
    std::string path = Joined(walk.directoryPath, component);
    const bool inside = !walk.pending.empty() || directoryOnly;
    FileStatus status;
    if (calls.StatAt(walk.directory.get(), component, status) != 0) {
      const int error = errno;
      if (error == ENOENT && inside) Raise(ErrorCode::PathNotFound);
      if (error != ENOENT) RaiseFileError(calls, error, path);
      return {std::move(walk.directory), std::move(component), std::move(path), std::nullopt};
    }
    if (status.kind == FileKind::SymbolicLink && (inside || lastLink == LastLink::Followed)) {
      FollowLink(calls, walk, component, path, status);
      continue;
    }
    if (status.kind != FileKind::Directory && inside) Raise(ErrorCode::PathNotFound);
    if (!inside) return {std::move(walk.directory), std::move(component), std::move(path), status};
    EnterDirectory(calls, walk, component, std::move(path), status);
  }
  // Nothing but slashes, a link to "/", or "name/": the directory itself.
  FileStatus status;
  if (calls.FStat(walk.directory.get(), status) != 0) {
    RaiseFileError(calls, errno, walk.directoryPath);
  }
  const std::string path = walk.directoryPath.empty() ? "." : walk.directoryPath;
  return {std::move(walk.directory), ".", path, status};
}

FileDescriptor OpenFound(SystemCalls& calls, int directory, const std::string& name,
                         OpenAccess access) {
  return FileDescriptor{
      calls,
      calls.OpenAt(directory, name, {.access = access, .noFollow = true, .nonBlocking = true})};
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

int PWriteAll(SystemCalls& calls, int fd, std::string_view bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const long count = calls.PWrite(fd, bytes.data(), bytes.size(), offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(count));
    offset += static_cast<std::uint64_t>(count);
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
    const auto length = static_cast<std::size_t>(count);
    if (const int error = PWriteAll(calls, to, {block.data(), length}, copied); error != 0) {
      return error;
    }
    copied += length;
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

int CarryToCopy(SystemCalls& calls, int fd, const FileStatus& file) {
  constexpr std::uint32_t permissionBits = 0777;
  constexpr std::uint32_t othersWrite = 0022;
  constexpr std::uint32_t ownerBits = 0700;
  const std::uint32_t permissions = file.permissions & permissionBits;
  if ((permissions & othersWrite) == 0) return CarryOwnership(calls, fd, file, permissions);
  return calls.FChmod(fd, permissions & ownerBits) == 0 ? 0 : errno;
}

void SyncDirectory(SystemCalls& calls, const SaveTarget& target) {
  // The walk's descriptor names files only; a flush needs the directory opened for reading.
  FileDescriptor fd{calls, calls.OpenAt(target.directory.get(), ".", {.directory = true})};
  if (fd.IsOpen()) calls.FSync(fd.get());
}

std::pair<PendingFile, FileDescriptor> CreateSibling(SystemCalls& calls, const SaveTarget& target,
                                                     std::uint32_t permissions) {
  const std::string start = TemporaryStart(target.name);
  for (int attempt = 0;; ++attempt) {
    std::string name = start + RandomPart() + std::string(temporaryEnd);
    const int fd = calls.OpenAt(
        target.directory.get(), name,
        {.access = OpenAccess::ReadWrite, .create = true, .exclusive = true, .noFollow = true},
        permissions);
    if (fd >= 0) {
      calls.LockExclusive(fd);
      return {PendingFile{calls, target.directory.get(), std::move(name)},
              FileDescriptor{calls, fd}};
    }
    if (errno != EEXIST || attempt == maxNameRaces)
      RaiseFileError(calls, errno, target.Beside(name));
  }
}

bool PutBack(SystemCalls& calls, int aside, int target) {
  std::uint64_t length = 0;
  return CopyContents(calls, aside, target, length) == 0 && calls.FTruncate(target, length) == 0 &&
         FlushToDisk(calls, target) == 0;
}

std::string AsideName(const std::string& target, std::uint64_t inode) {
  return AsideStart(target) + std::to_string(inode) + "." + RandomPart();
}

std::string FittedName(const std::string& name, std::size_t extra) {
  if (name.size() + extra <= longestName) return name;
  const std::string hash = "." + NameHash(name);
  std::size_t cut = longestName - std::min(longestName, extra + hash.size());
  // Not inside a UTF-8 sequence, so that the start reads as the name does.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
    --cut;
  return name.substr(0, cut) + hash;
}

std::string BackupCandidate(const std::string& name, std::uint64_t number) {
  const std::string ending = number == 0 ? "~" : ".~" + std::to_string(number) + "~";
  return FittedName(name, ending.size()) + ending;
}

bool IsWorkingFileName(std::string_view name) {
  return IsTemporaryName(name) || IsAsideName(name);
}

FreeBackup FirstFreeBackup(SystemCalls& calls, const SaveTarget& target) {
  std::random_device entropy;
  std::uniform_int_distribution<std::uint64_t> pick(countedBackups, largestBackupNumber);
  // As many random numbers as counted ones before a directory is given up: it would have to hold
  // nearly every one of the numbers.
  for (std::uint64_t tried = 0; tried < 2 * countedBackups; ++tried) {
    const std::uint64_t number = tried < countedBackups ? tried : pick(entropy);
    std::string candidate = BackupCandidate(target.name, number);
    FileStatus status;
    if (calls.StatAt(target.directory.get(), candidate, status) == 0) continue;
    if (errno == ENOENT) return {.name = std::move(candidate), .error = 0, .looked = {}};
    return {.name = {}, .error = errno, .looked = std::move(candidate)};
  }
  return {};
}

namespace {

// The name found, or the failure raised: PathFileAccessError when every number tried was taken.
std::string NamedOrRaised(SystemCalls& calls, const SaveTarget& target, FreeBackup found) {
  if (!found.name.empty()) return std::move(found.name);
  if (found.error != 0) RaiseFileError(calls, found.error, target.Beside(found.looked));
  Raise(ErrorCode::PathFileAccessError);
}

}  // namespace

FreeBackup TakeFreeBackupName(SystemCalls& calls, const SaveTarget& target,
                              const std::string& from) {
  for (int attempt = 0;; ++attempt) {
    FreeBackup free = FirstFreeBackup(calls, target);
    if (free.name.empty()) return free;
    const int directory = target.directory.get();
    if (calls.RenameAt(directory, from, directory, free.name, RenameMode::NoReplace) == 0) {
      return free;
    }
    // Something took the free name since it was looked at: the next free one is chosen.
    if (errno != EEXIST || attempt == maxNameRaces) {
      return {.name = {}, .error = errno, .looked = std::move(free.name)};
    }
  }
}

std::string TakeBackupName(SystemCalls& calls, const SaveTarget& target, const std::string& from) {
  return NamedOrRaised(calls, target, TakeFreeBackupName(calls, target, from));
}

std::vector<std::string> TidyAfterKilledSaves(SystemCalls& calls, const SaveTarget& target) {
  std::vector<std::string> kept;
  std::vector<std::string> names;
  const int directory = target.directory.get();
  if (calls.ListDirectoryAt(directory, names) != 0) return kept;
  const std::uint32_t user = calls.EffectiveUser();
  for (const std::string& name : names) {
    const bool temporary = IsTemporaryOf(name, target.name);
    const std::optional<std::uint64_t> aside = AsideOf(name, target.name);
    if (!temporary && !aside) continue;
    const FileDescriptor fd = OpenFound(calls, directory, name);
    FileStatus status;
    if (!fd.IsOpen() || calls.FStat(fd.get(), status) != 0 || !Trusted(status, user)) continue;
    if (calls.LockExclusive(fd.get()) != 0) continue;
    if (temporary) {
      calls.UnlinkAt(directory, name);
      continue;
    }
    // The old text as a backup, readable as the file is, as far as that can be given; the user's
    // alone when another file has the name now, whose mode says nothing of that text.
    if (target.status && target.status->kind == FileKind::Regular &&
        target.status->inode == *aside) {
      CarryToCopy(calls, fd.get(), *target.status);
    }
    // A copy that cannot be given a backup's name stays under its own, which says what it holds.
    const FreeBackup taken = TakeFreeBackupName(calls, target, name);
    if (!taken.name.empty()) kept.push_back(target.Beside(taken.name));
  }
  if (!kept.empty()) SyncDirectory(calls, target);
  return kept;
}
