#include "platform/FileOps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <functional>

#include "platform/MachinePath.h"
#include "platform/TextCodec.h"
#include "platform/WinError.h"

namespace platform {
namespace {

bool IsExeName(const std::string& name) {
  return name.size() >= 4 && SameText(std::string_view(name).substr(name.size() - 4), ".exe");
}

bool IsReadOnlyEntry(const MachinePath& at) {
  struct stat st {};
  return at.Stat(st) && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

long ReadAll(int fd, std::string& out) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorFromErrno(errno);
    if (n == 0) return kErrorSuccess;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

long WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return ErrorFromErrno(n < 0 ? errno : ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return kErrorSuccess;
}

// The descriptor's own file as a path the kernel resolves to that file, never to the name it
// was opened at: the form chmod and utimensat take for an O_PATH descriptor.
std::string DescriptorFile(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A mode or times change on one file, through its descriptor; false with errno.
using EntryChange = std::function<bool(int fd, const struct stat& st)>;

bool AddExecuteBits(int fd, const struct stat& st) {
  return ::fchmodat(AT_FDCWD, DescriptorFile(fd).c_str(), (st.st_mode & 07777) | 0111, 0) == 0;
}

// A ".exe" is made executable on the descriptor of the file it is, when it is a regular file.
EntryChange ExecutableIfExe(const std::string& name) {
  if (!IsExeName(name)) return {};
  return [](int fd, const struct stat& st) { return !S_ISREG(st.st_mode) || AddExecuteBits(fd, st); };
}

// `change` as ReplaceAt's last step on the new file; empty for none.
std::function<bool(int fd)> OnNewFile(const EntryChange& change) {
  if (!change) return {};
  return [change](int out) {
    struct stat now {};
    return ::fstat(out, &now) == 0 && change(out, now);
  };
}

// The file `fd` (with its other names, maybe a host file's) keeps its inode untouched: a new
// file with its bytes, mode and times takes the name at `at`, and `change` reaches that one only.
long SeparateAndChange(const MachinePath& at, int fd, const struct stat& st, const EntryChange& change) {
  const int in = ::open(DescriptorFile(fd).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return ErrorFromErrno(errno);
  std::string bytes;
  long rc = ReadAll(in, bytes);
  ::close(in);
  if (rc != kErrorSuccess) return rc;
  return ReplaceAt(at, bytes, false, &st, 0666, OnNewFile(change));
}

// Applies `change` to the entry at `at` through one descriptor opened once: a link there is
// refused (its target could lie anywhere), and a regular file with other names is separated
// first, so the change never reaches a file outside the machine.
long ChangeEntry(const MachinePath& at, const EntryChange& change) {
  const int fd = at.Open(O_PATH);
  if (fd < 0) return ErrorFromErrno(errno);
  struct stat st {};
  long rc = ::fstat(fd, &st) == 0 ? kErrorSuccess : ErrorFromErrno(errno);
  if (rc == kErrorSuccess && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) rc = kErrorAccessDenied;
  if (rc == kErrorSuccess && at.confined() && S_ISREG(st.st_mode) && st.st_nlink > 1)
    rc = SeparateAndChange(at, fd, st, change);
  else if (rc == kErrorSuccess && !change(fd, st))
    rc = ErrorFromErrno(errno);
  ::close(fd);
  return rc;
}

// MoveFile, or MoveFileEx with MOVEFILE_REPLACE_EXISTING when `replace`. A move keeps the file,
// so one with other names is separated before a ".exe" name makes it executable.
long MoveFileAs(const std::string& source, const std::string& target, bool replace) {
  MachinePath from;
  MachinePath to;
  struct stat st {};
  if (const long rc = MachinePath::Resolve(source, PathUse::kChange, from); rc != kErrorSuccess) return rc;
  if (!from.Stat(st)) return kErrorFileNotFound;
  if (const long rc = MachinePath::Resolve(target, PathUse::kChange, to); rc != kErrorSuccess) return rc;
  if (IsHeldAt(from.folder(), from.name()) || (replace && IsHeldAt(to.folder(), to.name()))) return kErrorSharingViolation;
  if (replace && IsReadOnlyEntry(to)) return kErrorAccessDenied;
  if (::renameat2(from.folder(), from.name().c_str(), to.folder(), to.name().c_str(), replace ? 0 : RENAME_NOREPLACE) != 0)
    return ErrorFromErrno(errno);
  // After the move, through the one-descriptor change: a file with other names is separated
  // first, so a failed move leaves the source as it was and the change reaches no other file.
  if (const EntryChange executable = ExecutableIfExe(to.name())) (void)ChangeEntry(to, executable);
  return kErrorSuccess;
}

}  // namespace

long ErrorFromErrno(int err) {
  switch (err) {
    case 0: return kErrorSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return kErrorAccessDenied;
    case ELOOP:
    case EOPNOTSUPP: return kErrorAccessDenied;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case EEXIST: return kErrorAlreadyExists;
    case EWOULDBLOCK: return kErrorSharingViolation;
    case ENOSPC:
    case EDQUOT:
      return kErrorDiskFull;
    default: return kErrorInvalidParameter;
  }
}

long CreateOwnerOnlyFolders(const std::string& hostPath) {
  std::string path = hostPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) == 0)
    return path.empty() || S_ISDIR(st.st_mode) ? kErrorSuccess : kErrorAlreadyExists;
  if (const auto sep = path.find_last_of('/'); sep != std::string::npos && sep > 0)
    if (const long rc = CreateOwnerOnlyFolders(path.substr(0, sep)); rc != kErrorSuccess) return rc;
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST ? kErrorSuccess : ErrorFromErrno(errno);
}

int OpenCloexec(const std::string& hostPath, int flags, int mode) {
  int fd;
  do {
    fd = ::open(hostPath.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

FileHold::FileHold(const std::string& path) {
  MachinePath at;
  if (MachinePath::Resolve(path, PathUse::kRead, at) != kErrorSuccess) return;
  fd_ = at.OpenFollowing(O_RDONLY);
  if (fd_ >= 0 && ::flock(fd_, LOCK_SH) != 0) Release();
}

FileHold::~FileHold() { Release(); }

FileHold::FileHold(FileHold&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileHold& FileHold::operator=(FileHold&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void FileHold::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool GetReadOnly(const std::string& path) {
  MachinePath at;
  return MachinePath::Resolve(path, PathUse::kRead, at) == kErrorSuccess && IsReadOnlyEntry(at);
}

long SetReadOnly(const std::string& path, bool readOnly) {
  MachinePath at;
  if (const long rc = MachinePath::Resolve(path, PathUse::kChange, at); rc != kErrorSuccess) return rc;
  return ChangeEntry(at, [readOnly](int fd, const struct stat& st) {
    const mode_t mode = readOnly ? (st.st_mode & 07777 & ~static_cast<mode_t>(0222)) : ((st.st_mode & 07777) | S_IWUSR);
    return ::fchmodat(AT_FDCWD, DescriptorFile(fd).c_str(), mode, 0) == 0;
  });
}

long GetFileTimes(const std::string& path, double& accessTime, double& writeTime) {
  MachinePath at;
  if (const long rc = MachinePath::Resolve(path, PathUse::kRead, at); rc != kErrorSuccess) return rc;
  struct stat st {};
  if (!at.Stat(st)) return ErrorFromErrno(errno);
  accessTime = static_cast<double>(st.st_atim.tv_sec) + st.st_atim.tv_nsec / 1e9;
  writeTime = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
  return kErrorSuccess;
}

long SetFileTimes(const std::string& path, double accessTime, double writeTime) {
  auto toSpec = [](double t) {
    timespec ts{};
    const double whole = std::floor(t);
    ts.tv_sec = static_cast<time_t>(whole);
    ts.tv_nsec = static_cast<long>((t - whole) * 1e9);
    return ts;
  };
  MachinePath at;
  if (const long rc = MachinePath::Resolve(path, PathUse::kChange, at); rc != kErrorSuccess) return rc;
  const timespec times[2] = {toSpec(accessTime), toSpec(writeTime)};
  return ChangeEntry(at, [&times](int fd, const struct stat&) {
    return ::utimensat(AT_FDCWD, DescriptorFile(fd).c_str(), times, 0) == 0;
  });
}

long CopyFileOver(const std::string& source, const std::string& target) {
  MachinePath from;
  MachinePath to;
  if (const long rc = MachinePath::Resolve(source, PathUse::kRead, from); rc != kErrorSuccess) return rc;
  if (const long rc = MachinePath::Resolve(target, PathUse::kChange, to); rc != kErrorSuccess) return rc;
  if (IsReadOnlyEntry(to)) return kErrorAccessDenied;
  if (IsHeldAt(to.folder(), to.name())) return kErrorSharingViolation;
  const int in = from.OpenFollowing(O_RDONLY);
  if (in < 0) return ErrorFromErrno(errno);
  struct stat st {};
  std::string bytes;
  long rc = ::fstat(in, &st) == 0 ? ReadAll(in, bytes) : ErrorFromErrno(errno);
  ::close(in);
  // A copy keeps the source's permission bits and write time, as CopyFile does.
  if (rc == kErrorSuccess) rc = ReplaceAt(to, bytes, false, &st, 0666, OnNewFile(ExecutableIfExe(to.name())));
  return rc;
}

long MoveFileNoReplace(const std::string& source, const std::string& target) {
  return MoveFileAs(source, target, false);
}

long MoveFileReplace(const std::string& source, const std::string& target) {
  return MoveFileAs(source, target, true);
}

long DeleteFile(const std::string& path) {
  MachinePath at;
  if (const long rc = MachinePath::Resolve(path, PathUse::kChange, at); rc != kErrorSuccess) return rc;
  return DeleteEntryAt(at.folder(), at.name());
}

long ReadFileBytes(const std::string& path, std::string& out) {
  out.clear();
  MachinePath at;
  if (const long rc = MachinePath::Resolve(path, PathUse::kRead, at); rc != kErrorSuccess) return rc;
  const int fd = at.OpenFollowing(O_RDONLY);
  if (fd < 0) return ErrorFromErrno(errno);
  const long rc = ReadAll(fd, out);
  ::close(fd);
  return rc;
}

long WriteFileBytes(const std::string& path, std::string_view bytes, bool append) {
  MachinePath at;
  if (const long rc = MachinePath::Resolve(path, PathUse::kChange, at); rc != kErrorSuccess) return rc;
  if (IsReadOnlyEntry(at)) return kErrorAccessDenied;
  if (IsHeldAt(at.folder(), at.name())) return kErrorSharingViolation;
  struct stat st {};
  const int fd = at.Open(O_WRONLY | O_CREAT | (append ? O_APPEND : 0), 0666);
  long rc = kErrorSuccess;
  if (fd < 0 && errno != ELOOP) return ErrorFromErrno(errno);
  if (fd >= 0 && ::fstat(fd, &st) != 0) rc = ErrorFromErrno(errno);
  const EntryChange executable = ExecutableIfExe(at.name());
  if (rc != kErrorSuccess) {
    ::close(fd);
  } else if (fd < 0 || (at.confined() && st.st_nlink > 1)) {
    // A link, or a file with other names: a new file takes the name, with the old bytes first
    // when appending to a file.
    std::string whole;
    if (fd >= 0 && append) {
      const int in = at.Open(O_RDONLY | O_NONBLOCK);
      rc = in < 0 ? ErrorFromErrno(errno) : ReadAll(in, whole);
      if (in >= 0) ::close(in);
    }
    if (fd >= 0) ::close(fd);
    whole += bytes;
    if (rc == kErrorSuccess) rc = ReplaceAt(at, whole, false, nullptr, 0666, OnNewFile(executable));
  } else {
    if (!append && ::ftruncate(fd, 0) != 0) rc = ErrorFromErrno(errno);
    if (rc == kErrorSuccess) rc = WriteAllTo(fd, bytes);
    if (rc == kErrorSuccess && executable && !executable(fd, st)) rc = ErrorFromErrno(errno);
    if (::close(fd) != 0 && rc == kErrorSuccess) rc = ErrorFromErrno(errno);
  }
  return rc;
}

}  // namespace platform
