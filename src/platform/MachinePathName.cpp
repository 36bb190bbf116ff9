/*
 * Sorts a path into one of three kinds before anything is opened. A Windows drive path, or a
 * drive-relative "C:name", is normalized into components beneath <root>/drive_<letter>. A '/'-path
 * inside the machine root names either a drive folder or the machine's own state. Anything else
 * becomes a plain host path. ParseMachinePath tries these kinds in that order and fills a
 * MachinePathName with the kind, the folder to resolve beneath, the components and the host text.
 * Confinement is one process-wide flag, while state scopes are counted per thread, so a scope
 * opens the machine's state only to its own thread.
 */
#include "platform/MachinePathName.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <optional>

#include "platform/FileOps.h"
#include "platform/MachineRoot.h"
#include "platform/TextCodec.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"

namespace platform {
namespace {

// Windows' limits, in UTF-16 units as Windows counts them: a whole path, one component.
constexpr std::size_t kMaxComponent = 255;

// Read by every parsing thread; atomic so a switch made on one thread is seen by the others.
std::atomic<bool> g_confined{false};

// A function-local static, so the sink exists however early it is first set; an empty function
// means lines go to stderr.
std::function<void(const std::string&)>& RefusalLog() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

// Only the text before the first dot counts, case ignored: "con.txt" and "Lpt3.log" are devices,
// while "COM10" (not four letters) and "com0" are not.
bool IsDeviceName(std::string_view part) {
  const std::string stem = AsciiUpper(part.substr(0, part.find('.')));
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) && stem[3] >= '1' &&
         stem[3] <= '9';
}

// Components come from Normalize, which drops empty ones, so part.back() always has a character to
// read.
bool IsRefusedName(std::string_view part) {
  for (const char c : part) {
    if (static_cast<unsigned char>(c) < 32 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos) return true;
  }
  return part.back() == '.' || part.back() == ' ' || IsDeviceName(part);
}

// Splits on both separators; "." goes, ".." takes the previous component. False when ".."
// would climb above the first component.
bool Normalize(std::string_view rest, std::vector<std::string>& parts) {
  std::size_t start = 0;
  // The <= gives one more round at the end, so the text after the last separator is taken; start
  // then passes size() and the loop stops.
  while (start <= rest.size()) {
    const auto end = std::min(rest.find_first_of("\\/", start), rest.size());
    const std::string_view part = rest.substr(start, end - start);
    // Example: "\a\..\b" gives {"b"}, while "\..\b" fails at its first "..", with nothing to pop;
    // empty pieces from leading or doubled separators are skipped.
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return true;
}

long Refuse(std::string_view path, long code, const char* why) {
  const std::string line = "path refused, " + std::string(why) + ": " + std::string(path);
  // The sink may write a log file through the gate; a refusal there goes to stderr.
  thread_local bool inSink = false;
  if (RefusalLog() && !inSink) {
    inSink = true;
    RefusalLog()(line);
    inSink = false;
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  return code;
}

// path[0] is the drive letter and path[1] the colon, so substr(2) is the rest; the length check
// counts the text as given, before "." and ".." go.
long ParseDrivePath(std::string_view path, MachinePathName& out) {
  if (Utf16Length(path) > kMaxPathUnits) return kErrorFilenameTooLong;
  const std::string root = MachineRoot();
  if (root.empty()) return kErrorPathNotFound;
  out.kind = MachinePathName::Kind::kBeneath;
  // Lowercased so "C:" and "c:" share drive_c; MachineRoot also creates and seeds the root on
  // first use.
  out.base = root + "/drive_" + static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
  out.matchCase = true;
  // Only climbing is logged; bad names and lengths return bare codes for the caller to report.
  if (!Normalize(path.substr(2), out.parts)) return Refuse(path, kErrorPathNotFound, "climbs above its drive");
  for (const std::string& part : out.parts) {
    if (IsRefusedName(part)) return kErrorInvalidName;
    if (Utf16Length(part) > kMaxComponent) return kErrorFilenameTooLong;
  }
  // Rebuilt from the normalized parts, so host never holds "." or "..".
  out.host = out.base;
  for (const std::string& part : out.parts) out.host += "/" + part;
  return kErrorSuccess;
}

// A count rather than a flag, so nested scopes on one thread keep the state open until the
// outermost one ends.
thread_local int g_stateScopes = 0;

bool IsDriveFolderName(const std::string& name) {
  return name.size() == 7 && name.compare(0, 6, "drive_") == 0 && std::islower(static_cast<unsigned char>(name[6]));
}

// A '/'-path inside the machine root: a drive folder named by host, resolved beneath its drive,
// or the machine's own state, reached only inside a MachineStateScope while confined.
// kErrorSuccess with `out` filled, the refusal's error, or nothing when `path` is not inside
// the root.
std::optional<long> ParseRootHostPath(std::string_view path, MachinePathName& out) {
  // MachineRootPath only reads the environment; unlike MachineRoot, it creates nothing.
  const std::string root = MachineRootPath();
  // The '/' after the root keeps a sibling such as "<root>2/x" from matching; the root itself, or
  // a path that climbs out or normalizes to nothing, is left to be handled as a plain host path.
  if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0 ||
      path[root.size()] != '/')
    return std::nullopt;
  std::vector<std::string> parts;
  if (!Normalize(path.substr(root.size() + 1), parts) || parts.empty()) return std::nullopt;
  out.kind = MachinePathName::Kind::kBeneath;
  // Kept as given, not normalized.
  out.host = std::string(path);
  if (IsDriveFolderName(parts.front())) {
    out.base = root + "/" + parts.front();
    out.parts.assign(parts.begin() + 1, parts.end());
    out.matchCase = true;
    return kErrorSuccess;
  }
  if (g_confined && g_stateScopes == 0) return Refuse(path, kErrorPathNotFound, "the machine's own state");
  out.base = root;
  out.parts = std::move(parts);
  out.matchCase = false;
  return kErrorSuccess;
}

}  // namespace

MachineStateScope::MachineStateScope() { ++g_stateScopes; }

MachineStateScope::~MachineStateScope() { --g_stateScopes; }

void SetMachineConfinement(bool on) { g_confined = on; }

void SetPathRefusalLog(std::function<void(const std::string& line)> sink) { RefusalLog() = std::move(sink); }

bool MachineConfinement() { return g_confined; }

long ParseMachinePath(std::string_view path, PathUse use, MachinePathName& out) {
  // Reset first, so no field of an earlier parse survives an early return.
  out = MachinePathName();
  path = WithoutLongPathPrefix(path);
  if (path.empty()) return kErrorPathNotFound;
  // A drive-relative name such as "C:setup.exe" is taken beneath the drive's root, since
  // ParseDrivePath drops the first two characters.
  const bool driveRelative = path.size() > 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                             path[2] != '\\' && path[2] != '/';
  if (IsDrivePath(path) || driveRelative) return ParseDrivePath(path, out);
  if (const auto rc = ParseRootHostPath(path, out)) return *rc;
  // While confined, a host path outside the root still passes for a read; only a change is
  // refused.
  if (g_confined && use == PathUse::kChange) return Refuse(path, kErrorPathNotFound, "not a path of the machine");
  out.kind = MachinePathName::Kind::kHost;
  out.host = std::string(path);
  return kErrorSuccess;
}

// Parses into a throwaway name: only the code matters, along with any refusal logged on the way.
long CheckMachinePath(std::string_view path, PathUse use) {
  MachinePathName name;
  return ParseMachinePath(path, use, name);
}

}  // namespace platform
