/*
 * Keeps three lists of what a recorded install adds or overwrites, so a failed install can be
 * undone. Begin arms or disarms recording and empties the lists. Each Note call adds a path only
 * while recording, and only once: a repeat that differs in case is ignored. RollBack deletes the
 * created files, then the made folders, both in reverse order of noting. It then returns the
 * replaced files and leaves the journal disarmed and empty.
 */
#include "setup/core/InstallJournal.h"

#include <algorithm>

#include "platform/MachinePath.h"
#include "platform/TextCodec.h"
#include "setup/core/FileTargets.h"
#include "setup/core/SetupFiles.h"
#include "setup/core/VqLib.h"

namespace orvane {
namespace {

constexpr int kDeleteTries = 3;
constexpr int kDeleteMs = 30;

bool Listed(const std::vector<std::string>& list, const std::string& path) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& p) { return platform::SameText(p, path); });
}

}  // namespace

void TInstallJournal::Begin(bool record) {
  recording_ = record;
  createdFiles_.clear();
  createdFolders_.clear();
  replacedFiles_.clear();
}

void TInstallJournal::NoteFoldersOf(const std::string& path) {
  if (!recording_) return;
  const std::string folder = FolderWithBackslash(path);
  // "X:\" is the drive itself: the walk starts below it.
  for (std::size_t slash = folder.find('\\', 3); slash != std::string::npos; slash = folder.find('\\', slash + 1)) {
    const std::string prefix = folder.substr(0, slash);
    // Must run before the folders are made: a folder that already exists is never noted, so a
    // roll-back never removes it. For "C:\A\B\" the walk yields "C:\A" then "C:\A\B", shallowest
    // first.
    if (!FolderExists(prefix) && !Listed(createdFolders_, prefix)) createdFolders_.push_back(prefix);
  }
}

void TInstallJournal::NoteCreated(const std::string& path) {
  // A file that exists now is not noted, so a roll-back never deletes a file the install only
  // overwrote.
  if (recording_ && !FileExists(path) && !Listed(createdFiles_, path)) createdFiles_.push_back(path);
}

void TInstallJournal::NoteReplaced(const std::string& path) {
  if (recording_ && !Listed(replacedFiles_, path)) replacedFiles_.push_back(path);
}

std::vector<std::string> TInstallJournal::RollBack(const std::string& tempFolder) {
  for (auto it = createdFiles_.rbegin(); it != createdFiles_.rend(); ++it) {
    (void)TvqLib::ClearReadOnly(*it);
    (void)TvqLib::DeleteFileRetry(*it, kDeleteTries, kDeleteMs);
  }
  const std::string temp = FolderWithBackslash(tempFolder);
  for (auto it = createdFolders_.rbegin(); it != createdFolders_.rend(); ++it) {
    if (platform::SameText(FolderWithBackslash(*it), temp)) {
      TvqLib::DeleteTree(temp);
    } else {
      (void)platform::RemoveEmptyFolder(*it);
    }
  }
  // Copied before Begin(false) empties the lists; that reset also makes a second RollBack a no-op.
  std::vector<std::string> replaced = replacedFiles_;
  Begin(false);
  return replaced;
}

}  // namespace orvane
