#pragma once
// The Windows private-profile (INI) functions, one value per call, no cache:
// - section and key names compare without case; the first matching section and, inside it, the
//   first matching key win; names and values are trimmed of blanks, and a value enclosed in one
//   pair of double or single quotes loses them;
// - a write replaces the first matching key line with "key=value", appends a missing key after
//   the last non-blank line of its section and a missing section at the end of the file; every
//   other line keeps its bytes, line ends included; new lines take the file's line end (CR LF
//   for a new file or a file without any);
// - a file is read line by line, UTF-8 or code page 936 each, or as UTF-16 when it starts with
//   a UTF-16 byte-order mark; a write changes only the bytes of the line it sets and writes it
//   in the encoding that line or the file already uses (platform/ProfileText.h); the ANSI calls
//   (ProfileCodePage::Ansi) read and write every byte file as code page 936, as the Windows "A"
//   functions did on a Chinese system, so a new file is GBK too;
// - a write goes through a temporary file renamed over the old one, so a crash never leaves a
//   half-written file; a read-only file (no write permission bit, or not writable for this user)
//   or a missing folder makes the write fail and leaves the file as it was; a failed write says
//   why through platform::GetLastError (platform/WinError.h), as on Windows.
// `file` is a host path or a Windows path (platform/WinPath.h); a bare file name lies in
// C:\Windows, as on Windows. Calls of one process are serialised by one lock; other processes
// are not coordinated, as on Windows.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"

namespace platform {

enum class ProfileCodePage { Detect, Ansi };

// The value of `key` in `section`, or `def` when the file, the section or the key is missing.
[[nodiscard]] std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                                  std::string_view def, const std::string& file,
                                                  ProfileCodePage cp = ProfileCodePage::Detect);
// The key names of the first section named `section`, in file order (trimmed, as written).
[[nodiscard]] std::vector<std::string> GetPrivateProfileKeys(std::string_view section,
                                                             const std::string& file,
                                                             ProfileCodePage cp = ProfileCodePage::Detect);
// The key lines of the first section named `section`, in file order, as (key, value) with the
// reading rules above applied to each line; one load of the file for the whole section.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(
    std::string_view section, const std::string& file, ProfileCodePage cp = ProfileCodePage::Detect);
// The section names of the file, in file order (trimmed, as written; repeated names repeat).
[[nodiscard]] std::vector<std::string> GetPrivateProfileSectionNames(
    const std::string& file, ProfileCodePage cp = ProfileCodePage::Detect);
// Sets `key` in `section` to `value`, creating the file with `access` when its folder exists.
// False when the file cannot be written, or when section, key or value holds a CR or LF
// (kErrorInvalidParameter): written, the line break would start lines, keys and sections of its
// own.
[[nodiscard]] bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                                             const std::string& file, ProfileCodePage cp = ProfileCodePage::Detect,
                                             NewFileAccess access = NewFileAccess::kShared);
// Removes the first line of `key` in the first section named `section`. True when nothing had to
// be removed or the file was written; false when the file cannot be written.
[[nodiscard]] bool DeletePrivateProfileKey(std::string_view section, std::string_view key,
                                           const std::string& file,
                                           ProfileCodePage cp = ProfileCodePage::Detect);
// Removes the first section named `section`, its header and every line up to the next section.
// True when there was none or the file was written; false when the file cannot be written.
[[nodiscard]] bool DeletePrivateProfileSection(std::string_view section, const std::string& file,
                                               ProfileCodePage cp = ProfileCodePage::Detect);

}  // namespace platform
