#include "platform/WindowCaptions.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/AtomicFile.h"
#include "platform/FileOps.h"
#include "platform/MachinePath.h"
#include "platform/MachineRoot.h"
#include "platform/ProcessFind.h"
#include "platform/WinError.h"

namespace platform {
namespace {

std::atomic<long> g_nextHandle{1};

// Callers hold a MachineStateScope: the registrations are the machine's own state.
std::string WindowsDir() {
  const std::string run = MachineRunDir();
  if (run.empty()) return {};
  const std::string dir = run + "/windows";
  return CreateMachineFolders(dir) == kErrorSuccess ? dir : std::string();
}

std::string EntryPath(const std::string& dir, int pid, long handle) {
  return dir + "/" + std::to_string(pid) + "-" + std::to_string(handle);
}

// The first living process that registered `caption`; with `machineOnly`, only one the process
// lookup sees (a program of the machine, never the caller).
int CaptionOwner(const std::string& caption, bool machineOnly) {
  MachineStateScope state;
  const std::string dir = WindowsDir();
  MachineFolder folder;
  if (dir.empty() || MachineFolder::Open(dir, PathUse::kRead, folder) != kErrorSuccess) return 0;
  for (const MachineFolder::Entry& entry : folder.List()) {
    const std::string& name = entry.name;
    if (entry.isFolder || name.find('.') != std::string::npos) continue;  // a registration still being written
    const int pid = std::atoi(name.c_str());
    if (pid <= 0) continue;
    std::string bytes;
    (void)ReadFileBytes(dir + "/" + name, bytes);
    const auto nl = bytes.find('\n');
    const std::string started = bytes.substr(0, nl);
    const std::string text = nl == std::string::npos ? std::string() : bytes.substr(nl + 1);
    if (ProcessStartTime(pid) != started) {
      // Left by a process that ended without unregistering.
      (void)DeleteRecordAt(folder.fd(), name);
      continue;
    }
    if (text == caption && (!machineOnly || !ProcessImagePath(pid).empty())) return pid;
  }
  return 0;
}

}  // namespace

long RegisterWindowCaption(const std::string& caption) {
  MachineStateScope state;
  const std::string dir = WindowsDir();
  const int pid = static_cast<int>(::getpid());
  const std::string started = ProcessStartTime(pid);
  if (dir.empty() || started.empty()) return 0;
  const long handle = g_nextHandle++;
  // Line 1: start time; the rest of the file: the caption as it is (it may hold line breaks).
  if (ReplaceFileContents(EntryPath(dir, pid, handle), started + "\n" + caption) != kErrorSuccess) return 0;
  return handle;
}

void UnregisterWindowCaption(long handle) {
  MachineStateScope state;
  const std::string dir = WindowsDir();
  MachinePath entry;
  if (dir.empty() || handle <= 0 ||
      MachinePath::Resolve(EntryPath(dir, static_cast<int>(::getpid()), handle), PathUse::kChange, entry) != kErrorSuccess)
    return;
  (void)DeleteRecordAt(entry.folder(), entry.name());
}

int FindWindowProcess(const std::string& caption) { return CaptionOwner(caption, false); }

bool CloseWindowByCaption(const std::string& caption) {
  const int pid = CaptionOwner(caption, true);
  return pid > 0 && ::kill(pid, SIGTERM) == 0;
}

}  // namespace platform
