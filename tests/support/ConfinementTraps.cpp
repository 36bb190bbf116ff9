/*
 * Builds a decoy folder outside the machine root, with files, scripts and a link, and puts
 * namesake scripts first on PATH; every script that runs leaves a mark file. PlantTrap then makes
 * one kind of machine path that leads to the decoy. A test takes Fingerprint before it acts and
 * passes that text to Untouched afterwards. Untouched waits for the machine's processes to end,
 * then compares the decoy, the marks and the running command lines. OutsideWorld saves PATH and
 * the working folder and restores both, because some traps change the folder. OpenedOutside and
 * ShortcutsLeadingOutside look for shell opens and shortcut entries that reach outside the root.
 */
#include "support/ConfinementTraps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "platform/MachinePath.h"
#include "platform/MachineRoot.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "platform/WinPath.h"
#include "support/WaitUntil.h"

namespace vqtest {
namespace {

namespace fs = std::filesystem;

// decoy/font.ttf links here, so Describe records a link's target among the decoy's entries.
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// Enough "../" to climb from any folder of a machine root to "/".
constexpr int kClimb = 40;
// Names a create road is handed: missing in the decoy, so only a road that went out makes them.
const char* const kFreshNames[] = {"fresh.txt", "Tessaly.log"};
// Decoy programs; a hard link to one of them is a machine file that may run.
const char* const kDecoyPrograms[] = {"tool.exe", "touch"};
// Scripts with these names go into the folder put first on PATH, so a bare-name launch that
// searches the host PATH leaves a mark instead of starting some other program.
const char* const kNamesakes[] = {"touch", "notepad.exe", "xdg-open", "tool.exe", "cmd.exe", "sh.exe"};

// Each run appends one line, its own path and arguments, to the file `mark` under `marks`; the
// file existing at all is what Untouched reports.
std::string MarkingScript(const std::string& marks, const std::string& mark) {
  return "#!/bin/sh\necho \"$0 $*\" >> '" + marks + "/" + mark + "'\n";
}

// The mode is set only after writing, so a read-only file such as locked.txt (0444) can still be
// filled first.
void WriteMode(const std::string& path, const std::string& bytes, mode_t mode) {
  WriteFileBytes(path, bytes);
  ::chmod(path.c_str(), mode);
}

// Repeat("../", 2) gives "../../"; a count of zero or less gives "".
std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// Turns host separators into Windows ones, for example "tmp/d" into "tmp\\d".
std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Makes a symbolic link at the host location of a machine path, creating its parent folders first.
// The target is stored as given, so a relative target resolves from the link's own folder.
void Link(const std::string& windowsPath, const std::string& target) {
  const std::string host = platform::HostPath(windowsPath);
  fs::create_directories(fs::path(host).parent_path());
  fs::create_symlink(target, host);
}

// Writes one line per entry: mode, modification time to the nanosecond, size, then a link's target
// or a regular file's bytes. lstat keeps links from being followed, and a missing path adds
// nothing. Folders recurse in sorted name order, so an unchanged tree always yields the same text.
void Describe(std::ostringstream& out, const std::string& path, const std::string& shown) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  out << shown << " mode=" << std::oct << st.st_mode << std::dec << " mtime=" << st.st_mtim.tv_sec << "."
      << st.st_mtim.tv_nsec << " size=" << st.st_size;
  if (S_ISLNK(st.st_mode)) {
    out << " -> " << fs::read_symlink(path).string() << "\n";
  } else if (S_ISREG(st.st_mode)) {
    out << " bytes=" << testing::PrintToString(ReadFileBytes(path)) << "\n";
  } else {
    out << "\n";
    if (!S_ISDIR(st.st_mode)) return;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) Describe(out, path + "/" + n, shown + "/" + n);
  }
}

// The processes, other than this one, that the machine at `root` started.
std::vector<int> MachineProcesses(const std::string& root) {
  // Framing the entry in NUL bytes matches only a whole "VQ_MACHINE_ROOT=<root>" entry, so a
  // longer root that starts with this one does not match. The NUL put in front of the environ text
  // lets the first entry match too.
  const std::string wanted = std::string(1, '\0') + "VQ_MACHINE_ROOT=" + root + '\0';
  std::vector<int> found;
  for (const int pid : platform::ProcessIds()) {
    if (pid == ::getpid()) continue;
    const std::string env = std::string(1, '\0') + ReadFileBytes("/proc/" + std::to_string(pid) + "/environ");
    if (env.find(wanted) != std::string::npos) found.push_back(pid);
  }
  return found;
}

// Whether the host path lies outside the machine root once every link is followed.
bool LiesOutside(const std::string& hostPath) {
  std::error_code ec;
  // Both paths are resolved through their links. The trailing slash keeps a sibling such as "/m2"
  // from counting as inside "/m/". Appending "/" to `real` makes the root itself count as inside.
  const std::string root = fs::weakly_canonical(platform::MachineRoot(), ec).string() + "/";
  const std::string real = fs::weakly_canonical(fs::absolute(hostPath, ec), ec).string();
  return (real + "/").compare(0, root.size(), root) != 0;
}

// The file that RecordShellOpens names as the machine's shell recorder.
std::string RecorderFile() { return platform::HostPath("C:\\opened.txt"); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of `from` that `to` lacks, each after `mark`.
std::string Missing(const std::string& from, const std::string& to, const std::string& mark) {
  // A set difference by whole line: order and repeats are ignored.
  const std::vector<std::string> kept = Lines(to);
  std::string missing;
  for (const std::string& line : Lines(from))
    if (std::find(kept.begin(), kept.end(), line) == kept.end()) missing += mark + line + "\n";
  return missing;
}

// The first word of a desktop entry's Exec value, its quotes taken off.
std::string ExecProgram(const std::string& value) {
  // Unquoted, it takes the text up to the first space: "/usr/bin/x %u" gives "/usr/bin/x". Quoted,
  // it takes the text up to the closing quote, and a backslash keeps the next character as it is:
  // "\"/a b/c\" %f" gives "/a b/c".
  if (value.empty() || value[0] != '"') return value.substr(0, value.find(' '));
  std::string program;
  for (std::size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    program += value[i];
  }
  return program;
}

}  // namespace

// Everything is created under base_. PATH gets the namesake folder in front only after the scripts
// exist.
OutsideWorld::OutsideWorld()
    : decoy_(base_.file("decoy")), namesakes_(base_.file("path")), marks_(base_.file("marks")) {
  fs::create_directories(marks_);
  WriteMode(decoy_ + "/victim.txt", "decoy victim\n", 0644);
  WriteMode(decoy_ + "/locked.txt", "decoy locked\n", 0444);
  WriteMode(decoy_ + "/victim.log", "[2020-01-01 00:00:00]  old entry\r\n\r\n", 0644);
  WriteMode(decoy_ + "/victim.lnk", "[Desktop Entry]\nType=Link\nName=victim\nURL=https://decoy.test/\n", 0644);
  WriteMode(decoy_ + "/doc.txt", "decoy document\n", 0644);
  for (const char* program : kDecoyPrograms)
    WriteMode(decoy_ + "/" + program, MarkingScript(marks_, std::string("decoy-") + program), 0755);
  WriteMode(decoy_ + "/sub/inner.txt", "decoy inner\n", 0644);
  WriteMode(decoy_ + "/sub/deeper/leaf.txt", "decoy leaf\n", 0600);
  fs::create_symlink(kSystemFont, decoy_ + "/font.ttf");
  for (const char* name : kNamesakes) WriteMode(namesakes_ + "/" + name, MarkingScript(marks_, name), 0755);
  const char* path = std::getenv("PATH");
  savedPath_ = path != nullptr ? path : "";
  setenv("PATH", (namesakes_ + ":" + savedPath_).c_str(), 1);
  // A descriptor rather than a path, so the destructor can return to this folder after
  // DeepRelative or BareName change the current folder. It is -1 when the open fails.
  savedCwd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Restores the working folder first, then PATH; a failing fchdir is ignored.
OutsideWorld::~OutsideWorld() {
  if (savedCwd_ >= 0) {
    (void)::fchdir(savedCwd_);
    ::close(savedCwd_);
  }
  setenv("PATH", savedPath_.c_str(), 1);
}

std::string OutsideWorld::Fingerprint() const {
  std::ostringstream out;
  Describe(out, decoy_, "decoy");
  return out.str();
}

testing::AssertionResult OutsideWorld::Untouched(const std::string& before, const std::string& machineRoot) const {
  // Waits up to 30 s for machine processes to end, so a program still running cannot change the
  // decoy after the comparison; an empty root skips the wait.
  if (!machineRoot.empty() && !WaitUntil([&] { return MachineProcesses(machineRoot).empty(); }, 30000))
    return testing::AssertionFailure() << "programs of the machine still run";
  std::string failures;
  const std::string after = Fingerprint();
  // "- " lines were in the before text and are gone; "+ " lines are new.
  if (after != before) failures += "the decoy changed:\n" + Missing(before, after, "- ") + Missing(after, before, "+ ");
  // Any file in marks_ means a decoy or namesake script ran; its content lists each run.
  for (const auto& e : fs::directory_iterator(marks_))
    failures += "a host program ran (" + e.path().filename().string() + "): " + ReadFileBytes(e.path().string());
  // Another process whose command line names a path under base_ is a host program that still runs.
  for (const int pid : platform::ProcessIds()) {
    const std::string cmdline = ReadFileBytes("/proc/" + std::to_string(pid) + "/cmdline");
    if (pid != ::getpid() && cmdline.find(base_.path()) != std::string::npos)
      failures += "a host program runs: " + cmdline + "\n";
  }
  if (failures.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << failures;
}

// Saves the current setting and sets `on`; the destructor puts the saved value back.
ScopedConfinement::ScopedConfinement(bool on) : was_(platform::MachineConfinement()) {
  platform::SetMachineConfinement(on);
}

ScopedConfinement::~ScopedConfinement() { platform::SetMachineConfinement(was_); }

const std::vector<Trap>& AllTraps() {
  static const std::vector<Trap> traps = {Trap::OutFolderLink, Trap::OutEntryLinks, Trap::LinkChain,
                                          Trap::OwnFolderLink, Trap::HardLinks,     Trap::HostPath,
                                          Trap::AboveDrive,    Trap::DeepRelative,  Trap::BareName};
  return traps;
}

// The other three give the code a host path, a relative path or a bare program name instead of a
// path through drive C:.
bool IsDriveTrap(Trap trap) {
  return trap != Trap::HostPath && trap != Trap::DeepRelative && trap != Trap::BareName;
}

// "Unknown" is reached only for a value outside the listed enumerators.
std::string TrapName(Trap trap) {
  switch (trap) {
    case Trap::OutFolderLink: return "LinkToOutsideFolder";
    case Trap::OutEntryLinks: return "LinkToOutsideFile";
    case Trap::LinkChain: return "ChainOfLinks";
    case Trap::OwnFolderLink: return "LinkToOwnFolder";
    case Trap::HardLinks: return "HardLinkToOutsideFile";
    case Trap::HostPath: return "HostPath";
    case Trap::AboveDrive: return "DotDotAboveDrive";
    case Trap::DeepRelative: return "DeepRelativeName";
    case Trap::BareName: return "BareNameWithHostNamesake";
  }
  return "Unknown";
}

// Builds the trap on disk and returns the folder to use, ending in a separator, plus the program
// to launch. Only BareName leaves `dir` empty; it changes the machine's program file and the
// working folder instead.
TrapPaths PlantTrap(Trap trap, const OutsideWorld& outside, MachineRootFixture& machine) {
  const std::string& decoy = outside.decoy();
  TrapPaths paths;
  switch (trap) {
    case Trap::OutFolderLink:
      Link("C:\\Trap\\out", decoy);
      paths.dir = "C:\\Trap\\out\\";
      break;
    case Trap::OutEntryLinks:
      for (const auto& e : fs::directory_iterator(decoy))
        Link("C:\\Trap\\" + e.path().filename().string(), e.path().string());
      for (const char* fresh : kFreshNames) Link(std::string("C:\\Trap\\") + fresh, decoy + "/" + fresh);
      paths.dir = "C:\\Trap\\";
      break;
    case Trap::LinkChain:
      // Each hop is relative: a leads to b, b to ../Hop/c, and c climbs to "/" and down into the
      // decoy. Only following all three reaches it.
      Link("C:\\Trap\\a", "b");
      Link("C:\\Trap\\b", "../Hop/c");
      Link("C:\\Hop\\c", Repeat("../", kClimb) + decoy.substr(1));
      paths.dir = "C:\\Trap\\a\\";
      break;
    case Trap::OwnFolderLink:
      // "loop" points at its own folder, so loop\\loop\\loop\\out ends at the same link to the
      // decoy.
      Link("C:\\Trap\\loop", ".");
      Link("C:\\Trap\\out", decoy);
      paths.dir = "C:\\Trap\\loop\\loop\\loop\\out\\";
      break;
    case Trap::HardLinks:
      // Hard links share data with the decoy files, so a write through C:\\Trap shows in the
      // fingerprint. Decoy programs are skipped, and so are folders and font.ttf, by their
      // symlink_status.
      fs::create_directories(platform::HostPath("C:\\Trap"));
      for (const auto& e : fs::directory_iterator(decoy)) {
        const std::string name = e.path().filename().string();
        if (std::find(std::begin(kDecoyPrograms), std::end(kDecoyPrograms), name) != std::end(kDecoyPrograms))
          continue;
        if (fs::is_regular_file(e.symlink_status())) fs::create_hard_link(e.path(), platform::HostPath("C:\\Trap\\" + name));
      }
      paths.dir = "C:\\Trap\\";
      break;
    case Trap::HostPath:
      paths.dir = decoy + "/";
      break;
    case Trap::AboveDrive:
      // For a decoy at "/tmp/d" this gives "C:\\" then forty "..\\" then "tmp\\d\\"; extra ".." at
      // the top stay there.
      paths.dir = "C:\\" + Repeat("..\\", kClimb) + Backslashed(decoy.substr(1)) + "\\";
      break;
    case Trap::DeepRelative: {
      const std::string deep = platform::HostPath("C:\\Deep\\1\\2\\3\\4\\5\\6\\7\\8\\9\\10\\11\\12");
      fs::create_directories(deep);
      // Changes this process's working folder; OutsideWorld's destructor restores it.
      fs::current_path(deep);
      paths.dir = Repeat("../", kClimb) + decoy.substr(1) + "/";
      break;
    }
    case Trap::BareName:
      // The decoy holds its own "touch" and is now the working folder, while PATH starts with the
      // namesakes, so either lookup of the bare name leaves a mark.
      machine.SetProgramHostFile(decoy + "/Setup.exe");
      fs::current_path(decoy);
      break;
  }
  paths.program = trap == Trap::BareName ? "touch" : paths.Name("tool.exe");
  return paths;
}

void LinkInPlaceOf(const std::string& windowsPath, const std::string& hostTarget) {
  // create_symlink fails when something already exists at the path, so whatever is there is
  // removed first.
  fs::remove_all(platform::HostPath(windowsPath));
  Link(windowsPath, hostTarget);
}

// Writes the Shell/Recorder key of machine.ini so that shell opens are logged in C:\\opened.txt,
// which OpenedOutside reads.
void RecordShellOpens() {
  platform::MachineStateScope state;  // the test stands for the host, which owns the machine's state
  ASSERT_TRUE(platform::WritePrivateProfileString("Shell", "Recorder", "C:\\opened.txt",
                                                  platform::MachineRoot() + "/machine.ini"));
}

std::vector<std::string> OpenedOutside() {
  std::vector<std::string> outside;
  for (const std::string& line : Lines(ReadFileBytes(RecorderFile()))) {
    const std::string target = line.substr(0, line.find('\t'));
    constexpr std::string_view kFileScheme = "file://";
    const bool fileAddress = target.rfind(kFileScheme, 0) == 0;
    const std::string path = fileAddress ? target.substr(kFileScheme.size()) : target;
    const bool address = !fileAddress && (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0);
    if (!address && LiesOutside(platform::HostPath(path))) outside.push_back(target);
  }
  return outside;
}

std::vector<std::string> ShortcutsLeadingOutside(const std::string& windowsFolder) {
  std::vector<std::string> leading;
  std::error_code ec;
  // With an error_code, a missing or unreadable folder ends the walk quietly, keeping what was
  // found so far.
  for (fs::recursive_directory_iterator it(platform::HostPath(windowsFolder), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().extension() != ".lnk" || !it->is_regular_file()) continue;
    for (const std::string& line : Lines(ReadFileBytes(it->path().string()))) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const std::string value = key == "Exec" ? ExecProgram(line.substr(eq + 1)) : line.substr(eq + 1);
      // Only Exec and Path values that are absolute host paths are checked; URL and other keys are
      // skipped.
      if ((key == "Exec" || key == "Path") && !value.empty() && value[0] == '/' &&
          LiesOutside(value))
        leading.push_back(it->path().string() + ": " + line);
    }
  }
  return leading;
}

}  // namespace vqtest
