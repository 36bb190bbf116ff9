/*
 * Emulates drive letters as folders named drive_<letter> under the machine root. A drive exists
 * when its folder is a directory. Free space comes first from a figure in machine.ini's [Drives]
 * section keyed by the upper-case letter, and otherwise from statvfs on the folder. Total size is
 * statvfs's block count, never less than the free figure. Folder creation is refused up front when
 * a path names a drive whose folder is missing.
 */
#include "platform/Drives.h"

#include <sys/statvfs.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/FileOps.h"
#include "platform/MachinePath.h"
#include "platform/MachineRoot.h"
#include "platform/Profile.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"

namespace platform {
namespace {

// Yields an empty string when there is no machine root or `letter` is not alphabetic. Either
// letter case maps to the lower-case folder, so 'C' and 'c' both give root + "/drive_c".
std::string DriveFolder(char letter) {
  const std::string root = MachineRoot();
  if (root.empty() || !std::isalpha(static_cast<unsigned char>(letter))) return {};
  return root + "/drive_" + static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
}

}  // namespace

bool DriveExists(char letter) {
  const std::string folder = DriveFolder(letter);
  std::error_code ec;
  return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

bool DriveFreeBytes(char letter, std::uint64_t& freeBytes) {
  if (!DriveExists(letter)) return false;
  const std::string key(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
  MachineStateScope state;
  // The override is read while a MachineStateScope is held. It must be all decimal digits to the
  // end: "500GB" leaves `end` on 'G', fails the check and falls through to statvfs.
  const std::string figure = GetPrivateProfileString("Drives", key, "", MachineRoot() + "/machine.ini");
  if (!figure.empty()) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(figure.c_str(), &end, 10);
    if (*end == '\0') {
      freeBytes = v;
      return true;
    }
  }
  struct statvfs st {};
  if (::statvfs(DriveFolder(letter).c_str(), &st) != 0) return false;
  // f_bavail counts the blocks available to an unprivileged caller, in units of f_frsize.
  freeBytes = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  return true;
}

bool DriveTotalBytes(char letter, std::uint64_t& totalBytes) {
  std::uint64_t freeBytes = 0;
  if (!DriveFreeBytes(letter, freeBytes)) return false;
  struct statvfs st {};
  // A failed statvfs leaves the total at 0, which the next line raises to the free figure.
  totalBytes = ::statvfs(DriveFolder(letter).c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize : 0;
  // Keeps total ≥ free when machine.ini reports more free space than the disk holds. An override
  // of 1000000000000 on a 500 GB folder reports a total of 1000000000000.
  if (totalBytes < freeBytes) totalBytes = freeBytes;
  return true;
}

char DriveLetterOf(const std::string& path) {
  return IsDrivePath(path) ? static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))) : '\0';
}

long CreateFolderTree(const std::string& path) {
  // Only paths with a drive letter are checked. Other paths go straight to CreateMachineFolders.
  if (const char letter = DriveLetterOf(path); letter != '\0' && !DriveExists(letter)) return kErrorPathNotFound;
  return CreateMachineFolders(path);
}

}  // namespace platform
