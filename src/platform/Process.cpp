/*
 * Starts and tracks child processes, and finds the programs to start. A bare host name is looked
 * up on the host's PATH with posix_spawnp, which is refused while confinement is on. A name with a
 * '/' is first opened through the gate and started from that descriptor, so the file that was
 * checked is the file that runs. A ChildProcess owns its pid until it is waited for or detached;
 * detaching hands the reaping to a background thread. ResolveProgram tries folders in Windows'
 * search order, and the remaining helpers split command lines the Windows way and read /proc.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/FileOps.h"
#include "platform/MachinePath.h"
#include "platform/MachineRoot.h"
#include "platform/ProgramInfo.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"

extern char** environ;

namespace platform {
namespace {

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A child killed by a signal reports 128 plus the signal number, so signal 9 gives 137; any other
// status gives -1.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Only a dot after the last separator counts: "C:\app.d\run" has none, so ResolveProgram also
// tries "run.exe".
bool HasExtension(const std::string& path) {
  const auto sep = path.find_last_of("\\/");
  const auto dot = path.find_last_of('.');
  return dot != std::string::npos && (sep == std::string::npos || dot > sep);
}

// The host file a program resolves to through the gate; it must lie inside the machine's drives.
std::optional<std::string> ExistingProgram(const std::string& candidate) {
  long error = 0;
  const std::string host = ResolvedFilePath(candidate, PathUse::kRead, error);
  if (!host.empty() && WindowsPathOf(host)) return host;
  return std::nullopt;
}

}  // namespace

// Windows' argument rules: 2n backslashes before a quote give n backslashes and the quote toggles
// quoting, 2n+1 give n and a literal quote, and backslashes elsewhere stay. Example: a\\\"b gives
// a\"b, and "x y" z gives {"x y", "z"}.
std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> args;
  std::string cur;
  bool inArg = false;
  bool quoted = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inArg) args.push_back(cur);
      cur.clear();
      inArg = false;
      ++i;
      continue;
    }
    // Set before any quote is handled, so "" on its own still yields one empty argument.
    inArg = true;
    if (c == '\\') {
      std::size_t n = 0;
      while (i < text.size() && text[i] == '\\') {
        ++n;
        ++i;
      }
      if (i < text.size() && text[i] == '"') {
        cur.append(n / 2, '\\');
        if (n % 2 == 1) {
          cur += '"';
          ++i;
        }
      } else {
        cur.append(n, '\\');
      }
    } else if (c == '"') {
      // Inside quotes, a doubled quote is a literal quote and quoting goes on.
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        cur += '"';
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
    } else {
      cur += c;
      ++i;
    }
  }
  if (inArg) args.push_back(cur);
  return args;
}

ChildProcess::~ChildProcess() { Detach(); }

// The moved-from object is left with pid 0, so the Detach in its destructor does nothing.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), done_(other.done_), exitCode_(other.exitCode_) {
  other.pid_ = 0;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held here goes to a reaping thread before the other's child is taken over.
    Detach();
    pid_ = other.pid_;
    done_ = other.done_;
    exitCode_ = other.exitCode_;
    other.pid_ = 0;
  }
  return *this;
}

namespace {

// Starts the program file `program` (a descriptor) in a new session. Between fork and exec only
// async-signal-safe calls are made; the exec's failure comes back through a close-on-exec pipe.
// 0 or the errno value.
int SpawnFromDescriptor(int program, char* const argv[], const std::string& workDir, pid_t& pid) {
  int report[2];
  // Close-on-exec: a successful exec closes the child's write end, so the parent reads end of file
  // and takes that as success; a failure arrives as one errno value.
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);  // no handler of ours may run in the child
  pid = ::fork();
  if (pid == 0) {
    // Every disposition goes back to default before the mask is cleared, so no inherited handler
    // can run in the child; SIGKILL and SIGSTOP refuse and are passed over.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) (void)::sigaction(sig, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setsid();
    // All three standard descriptors become /dev/null; if open itself returned 0 to 2, that
    // descriptor is in use and stays open.
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2 && null >= 0; ++fd) ::dup2(null, fd);
    if (null > 2) ::close(null);
    // A failed chdir skips the exec, and its errno is what the parent receives.
    if (workDir.empty() || ::chdir(workDir.c_str()) == 0) {
      ::execveat(program, "", argv, environ, AT_EMPTY_PATH);
      // A "#!" program: its interpreter is handed /dev/fd/N and opens it, so N must stay open.
      if (errno == ENOENT && ::fcntl(program, F_SETFD, 0) == 0) ::execveat(program, "", argv, environ, AT_EMPTY_PATH);
    }
    const int err = errno;
    (void)!::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  // errno is taken before the mask is restored.
  const int forkErr = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::close(report[1]);
  int err = pid < 0 ? forkErr : 0;
  if (pid > 0) {
    ssize_t n;
    do {
      n = ::read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    // A short read, meaning end of file, means the exec succeeded.
    if (n != static_cast<ssize_t>(sizeof err)) err = 0;
    // A child that failed has exited with 127; it is reaped here, so the caller gets an error and
    // no pid.
    if (err != 0) {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  ::close(report[0]);
  return err;
}

}  // namespace

bool ChildProcess::Start(const std::string& hostProgram, const std::vector<std::string>& args,
                         const std::string& workDir, ChildProcess& out, std::string& error) {
  // Only the agent's host programs are looked up on the host's PATH.
  const bool search = hostProgram.find('/') == std::string::npos;
  // A bare name would search the host's PATH, so while confined it fails as file-not-found.
  if (search && MachineConfinement()) {
    error = SystemErrorText(kErrorFileNotFound);
    return false;
  }
  std::vector<char*> argv;
  // argv[0] is the name as given, also for a start by descriptor.
  argv.push_back(const_cast<char*>(hostProgram.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  int rc = 0;
  if (search) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The child reads from /dev/null and writes output and errors there; the change of folder
    // happens in the child.
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // SIGPIPE and SIGTERM go back to default in the child, and the empty mask leaves nothing
    // blocked there.
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    rc = posix_spawnp(&pid, hostProgram.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  } else {
    // The file the gate resolved is what the kernel starts: a name swapped after any check
    // cannot lead the start elsewhere.
    long gate = kErrorSuccess;
    // The descriptor only has to name the file for execveat; it is closed after the spawn whatever
    // the outcome.
    const int program = OpenResolvedFile(hostProgram, PathUse::kRead, O_PATH, gate);
    if (program < 0) {
      // Gate errors become errno text: access denied gives EACCES, and every other failure gives
      // ENOENT.
      error = std::strerror(gate == kErrorAccessDenied ? EACCES : ENOENT);
      return false;
    }
    rc = SpawnFromDescriptor(program, argv.data(), workDir, pid);
    ::close(program);
  }
  if (rc != 0) {
    error = std::strerror(rc);
    return false;
  }
  // Reset first, so any earlier child in out is detached and done_ and exitCode_ start fresh.
  out = ChildProcess();
  out.pid_ = pid;
  return true;
}

// Polls without blocking: waitpid gives 0 while the child runs, and a waitpid error also counts as
// finished, with code -1.
bool ChildProcess::Finished(int& exitCode) {
  if (!done_ && pid_ > 0) {
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_ || r < 0) {
      done_ = true;
      exitCode_ = r < 0 ? -1 : ExitCodeOf(status);
    }
  }
  exitCode = exitCode_;
  return done_;
}

// Blocks until the child ends; once a result is stored, later calls return it without waiting.
int ChildProcess::Wait() {
  if (!done_ && pid_ > 0) {
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    done_ = true;
    exitCode_ = r < 0 ? -1 : ExitCodeOf(status);
  }
  return exitCode_;
}

// An unfinished child is reaped by a detached thread, so it is never left a zombie; afterwards no
// pid is held, and Finished and Wait return at once.
void ChildProcess::Detach() {
  if (pid_ > 0 && !done_) {
    std::thread([pid = pid_] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  pid_ = 0;
  done_ = false;
}

// An empty working directory keeps the current one; the child is never waited for here.
bool StartDetached(const std::string& program, const std::vector<std::string>& args, std::string& error) {
  ChildProcess child;
  if (!ChildProcess::Start(HostPath(program), args, std::string(), child, error)) return false;
  child.Detach();
  return true;
}

std::string ResolveProgram(const std::string& name, std::string& error) {
  // Stays file-not-found unless some candidate is found.
  error = SystemErrorText(kErrorFileNotFound);
  if (name.empty()) return {};
  std::vector<std::string> candidates;
  const bool bare = name.find_first_of("\\/") == std::string::npos;
  // A drive path or a host '/'-path is tried only as given.
  if (IsDrivePath(name) || name[0] == '/') {
    candidates.push_back(name);
  } else {
    std::vector<std::string> folders;
    std::error_code ec;
    // A bare name searches the program's folder, the current folder, System32 and the Windows
    // folder, in that order; a relative name with a separator is tried only against the current
    // folder.
    if (bare) {
      if (const auto dir = WindowsPathOf(ProgramDir())) folders.push_back(*dir);
    }
    // A current folder with no Windows path, one outside the drives, is left out.
    if (const auto cwd = WindowsPathOf(std::filesystem::current_path(ec).string()); cwd && !ec) folders.push_back(*cwd);
    if (bare) {
      folders.push_back(SystemFolder());
      folders.push_back(WindowsFolder());
    }
    for (std::string f : folders) {
      // Avoids a doubled separator when the folder is a drive root such as "C:\".
      if (f.back() != '\\') f += '\\';
      candidates.push_back(f + name);
    }
  }
  for (const std::string& c : candidates) {
    auto found = ExistingProgram(c);
    // Example: "notepad" tries "C:\Windows\System32\notepad", then "...\notepad.exe"; a name with
    // an extension gets no second try.
    if (!found && !HasExtension(c)) found = ExistingProgram(c + ".exe");
    if (found) {
      error.clear();
      return *found;
    }
  }
  return {};
}

std::string FindOnSearchPath(std::string_view dirs, const std::string& name) {
  // Splits on ':'; an empty entry, as in "/usr/bin::/bin", is skipped rather than read as the
  // current folder, and the first entry where the file is executable wins.
  for (std::size_t start = 0; start <= dirs.size();) {
    const auto end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = std::string(dirs.substr(start, end - start)) + "/" + name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

std::vector<int> ProcessIds() {
  std::vector<int> ids;
  std::error_code ec;
  // Each all-digit name under /proc is a process; a listing error ends the scan with the ids
  // gathered so far, sorted ascending.
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
      ids.push_back(std::stoi(name));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string ProcessExeName(int pid) {
  if (pid <= 0) return std::string();
  const std::string dir = "/proc/" + std::to_string(pid);
  char buf[4096];
  // readlink adds no terminating NUL, so the returned length builds the string; one byte of the
  // buffer is kept spare.
  const ssize_t n = ::readlink((dir + "/exe").c_str(), buf, sizeof buf - 1);
  if (n > 0) {
    std::string exe(buf, static_cast<std::size_t>(n));
    // The kernel appends this to the link of an executable deleted after it started; the name is
    // returned without it.
    constexpr std::string_view kDeleted = " (deleted)";
    if (exe.size() > kDeleted.size() && exe.compare(exe.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
      exe.resize(exe.size() - kDeleted.size());
    return BaseName(exe);
  }
  // Another user's process hides its executable link; its command line still names it.
  std::string text;
  if (ReadFileBytes(dir + "/cmdline", text) == 0 && !text.empty() && text[0] != '\0')
    return BaseName(text.substr(0, text.find('\0')));
  (void)ReadFileBytes(dir + "/comm", text);
  // Last fallback: the kernel's short command name, which ends in a newline and may be cut short.
  return text.substr(0, text.find('\n'));
}

}  // namespace platform
