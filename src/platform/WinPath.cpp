/*
 * Maps Windows drive paths onto folders under the machine root, and maps them back. HostPath
 * strips the long-path prefix and splits the rest into components, resolving "." and "..". It then
 * walks the drive folder, matching each component without case until one is missing. WindowsPathOf
 * compares the canonical forms of the root and the host path, then rebuilds "X:\..." from whatever
 * follows "drive_x". No state is kept between calls.
 */
#include "platform/WinPath.h"

#include <cctype>
#include <filesystem>
#include <vector>

#include "platform/MachineRoot.h"
#include "platform/TextCodec.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Either separator ends a component. Empty and "." components vanish, and ".." drops the last kept
// one or nothing at the top, so "a\..\..\b" gives {"b"}.
std::vector<std::string> SplitComponents(std::string_view rest) {
  std::vector<std::string> parts;
  std::string cur;
  auto flush = [&] {
    if (cur == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!cur.empty() && cur != ".") {
      parts.push_back(cur);
    }
    cur.clear();
  };
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      cur += c;
    }
  }
  flush();
  return parts;
}

// The on-disk spelling of `name` inside `dir`, when one entry matches without case.
std::optional<std::string> FindEntry(const std::string& dir, const std::string& name) {
  std::error_code ec;
  // An exact-case hit is taken without listing the folder.
  if (fs::exists(dir + "/" + name, ec)) return name;
  std::optional<std::string> best;
  // An iteration error ends the loop quietly and keeps any match found so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    // Several spellings can exist side by side here; take the lowest for a stable answer.
    if (SameText(entry, name) && (!best || entry < *best)) best = entry;
  }
  return best;
}

std::string CanonicalOrSelf(const std::string& p) {
  std::error_code ec;
  const fs::path c = fs::weakly_canonical(p, ec);
  // If canonicalising fails, the text is returned as given, so the prefix test below still runs on
  // the raw path.
  return ec ? p : c.string();
}

bool IsPlainDrivePath(std::string_view path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path.size() == 2 || path[2] == '\\' || path[2] == '/');
}

}  // namespace

std::string_view WithoutLongPathPrefix(std::string_view path) {
  // In C++ source this literal is the four characters "\\?\".
  constexpr std::string_view kPrefix = "\\\\?\\";
  if (path.size() > kPrefix.size() && path.compare(0, kPrefix.size(), kPrefix) == 0 &&
      IsPlainDrivePath(path.substr(kPrefix.size())))
    return path.substr(kPrefix.size());
  return path;
}

bool IsDrivePath(std::string_view path) { return IsPlainDrivePath(WithoutLongPathPrefix(path)); }

std::string HostPath(std::string_view path) {
  path = WithoutLongPathPrefix(path);
  // "X:name" is drive-relative; each drive's current folder is its root here, never the host's.
  const bool driveRelative = path.size() > 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  if (!IsDrivePath(path) && !driveRelative) return std::string(path);
  std::string out = MachineRoot() + "/drive_" + static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
  // Once one component is missing, none below it can exist, so the rest are appended as given
  // without listing more folders.
  bool resolving = true;
  for (const std::string& part : SplitComponents(path.substr(2))) {
    if (resolving) {
      if (const auto found = FindEntry(out, part)) {
        out += "/" + *found;
        continue;
      }
      resolving = false;
    }
    out += "/" + part;
  }
  return out;
}

std::optional<std::string> WindowsPathOf(std::string_view hostPath) {
  const std::string root = CanonicalOrSelf(MachineRoot()) + "/drive_";
  const std::string host = CanonicalOrSelf(std::string(hostPath));
  // Both sides are canonical, so a machine root reached through a link still matches.
  if (host.size() < root.size() + 1 || host.compare(0, root.size(), root) != 0) return std::nullopt;
  const char letter = host[root.size()];
  const std::string rest = host.substr(root.size() + 1);
  // Only a single lowercase letter followed by '/' or nothing names a drive folder, so "drive_cc"
  // and "drive_C" give nullopt.
  if (!std::islower(static_cast<unsigned char>(letter)) || (!rest.empty() && rest[0] != '/')) return std::nullopt;
  std::string win(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
  win += ":\\";
  // The leading '/' is skipped and the others become '\': "/Program Files/x" gives "C:\Program
  // Files\x", and an empty rest gives "C:\".
  for (std::size_t i = rest.empty() ? 0 : 1; i < rest.size(); ++i) win += rest[i] == '/' ? '\\' : rest[i];
  return win;
}

}  // namespace platform
