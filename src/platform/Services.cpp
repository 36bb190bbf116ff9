/*
 * Services are registry keys under HKLM's Services key in the 64-bit view. A started service is
 * remembered by a pid file in the machine's run folder, holding its pid and that process's start
 * time. Each entry point first opens the key through OpenKey, which checks the name and reports a
 * missing key as kErrorServiceDoesNotExist. RunningPid decides whether a service runs: it believes
 * the pid file only while that pid's start time and image path still match, so a reused pid or a
 * left-over file reads as stopped. StartService writes the pid file after starting the image
 * detached.
 */
#include "platform/Services.h"

#include <signal.h>

#include <cstdlib>

#include "platform/AtomicFile.h"
#include "platform/FileOps.h"
#include "platform/MachinePath.h"
#include "platform/MachineRoot.h"
#include "platform/Process.h"
#include "platform/ProcessFind.h"
#include "platform/Registry.h"
#include "platform/TextCodec.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"

namespace platform {
namespace {

constexpr const char* kServicesKey = "SYSTEM\\CurrentControlSet\\Services\\";

// The name becomes both a subkey and a file name, so a separator or a dot name is refused. Such a
// name could reach another key or a file outside the services folder.
bool ValidName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/") == std::string::npos;
}

// Callers hold a MachineStateScope: the pid files are the machine's own state.
std::string PidFile(const std::string& name) {
  const std::string run = MachineRunDir();
  if (run.empty()) return {};
  (void)CreateMachineFolders(run + "/services");
  // Lowered so that names differing only in ASCII case, which open the same key, share one pid
  // file.
  return run + "/services/" + AsciiLower(name) + ".pid";
}

long OpenKey(const std::string& name, RegAccess access, RegKey& key) {
  if (!ValidName(name)) return kErrorInvalidParameter;
  const long rc = RegKey::Open(RegRoot::LocalMachine, kServicesKey + name, access, RegView::Force64, key);
  return rc == kErrorFileNotFound ? kErrorServiceDoesNotExist : rc;
}

// The process of a running service, or 0.
int RunningPid(const std::string& name, const RegKey& key) {
  std::string image;
  // A key without ImagePath counts as not running.
  if (key.ReadString("ImagePath", image) != kErrorSuccess) return 0;
  std::string text;
  MachineStateScope state;
  if (ReadFileBytes(PidFile(name), text) != kErrorSuccess) return 0;
  const auto nl = text.find('\n');
  // The file holds the pid, a newline, then the start time. A pid field atoi cannot read gives 0
  // and is refused below.
  const int pid = std::atoi(text.substr(0, nl).c_str());
  const std::string started = nl == std::string::npos ? std::string() : text.substr(nl + 1);
  // The start time tells a different process that later got the same pid apart from the one
  // started.
  if (pid <= 0 || started.empty() || ProcessStartTime(pid) != started) return 0;
  const auto registered = WindowsPathOf(HostPath(image));
  // The registered image is put through HostPath and WindowsPathOf, then compared with SameText to
  // the running image's path. An image with no Windows path counts as not running.
  return registered && SameText(ProcessImagePath(pid), *registered) ? pid : 0;
}

}  // namespace

long CreateService(const std::string& name, const std::string& displayName, const std::string& imagePath) {
  RegKey key;
  long rc = OpenKey(name, RegAccess::Read, key);
  // An existing key is kErrorServiceExists; any open error other than a missing service is
  // returned as is.
  if (rc == kErrorSuccess) return kErrorServiceExists;
  if (rc != kErrorServiceDoesNotExist) return rc;
  rc = RegKey::Create(RegRoot::LocalMachine, kServicesKey + name, RegView::Force64, key);
  // SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_IGNORE.
  if (rc == kErrorSuccess) rc = key.WriteDword("Type", 0x110);
  if (rc == kErrorSuccess) rc = key.WriteDword("Start", 2);
  if (rc == kErrorSuccess) rc = key.WriteDword("ErrorControl", 0);
  if (rc == kErrorSuccess) rc = key.WriteString("ImagePath", imagePath);
  if (rc == kErrorSuccess) rc = key.WriteString("DisplayName", displayName);
  if (rc == kErrorSuccess) rc = key.WriteString("ObjectName", "LocalSystem");
  return rc;
}

long OpenService(const std::string& name) {
  RegKey key;
  return OpenKey(name, RegAccess::Read, key);
}

long StartService(const std::string& name) {
  RegKey key;
  long rc = OpenKey(name, RegAccess::Read, key);
  if (rc != kErrorSuccess) return rc;
  if (RunningPid(name, key) != 0) return kErrorServiceAlreadyRunning;
  std::string image;
  std::string error;
  if (key.ReadString("ImagePath", image) != kErrorSuccess) return kErrorFileNotFound;
  const std::string host = ResolveProgram(image, error);
  if (host.empty()) return kErrorFileNotFound;
  ChildProcess child;
  // Started with no arguments, in the system folder's host path. Any start failure is reported as
  // access denied.
  if (!ChildProcess::Start(host, {}, HostPath(SystemFolder()), child, error)) return kErrorAccessDenied;
  const int pid = child.pid();
  child.Detach();
  MachineStateScope state;
  // Without the pid file the process could never be found again to stop or query, so it is killed
  // when the file cannot be written.
  if (ReplaceFileContents(PidFile(name), std::to_string(pid) + "\n" + ProcessStartTime(pid)) != kErrorSuccess) {
    (void)::kill(pid, SIGKILL);
    return kErrorAccessDenied;
  }
  return kErrorSuccess;
}

long StopService(const std::string& name) {
  RegKey key;
  const long rc = OpenKey(name, RegAccess::Read, key);
  if (rc != kErrorSuccess) return rc;
  const int pid = RunningPid(name, key);
  if (pid == 0) return kErrorServiceNotActive;
  // A kill failure, such as a process that has just exited, is reported as kErrorAccessDenied.
  return ::kill(pid, SIGTERM) == 0 ? kErrorSuccess : kErrorAccessDenied;
}

long QueryServiceState(const std::string& name, int& state) {
  // Set before the checks, so it reads stopped on every failure.
  state = kServiceStopped;
  RegKey key;
  const long rc = OpenKey(name, RegAccess::Read, key);
  if (rc != kErrorSuccess) return rc;
  if (RunningPid(name, key) != 0) state = kServiceRunning;
  return kErrorSuccess;
}

long DeleteService(const std::string& name) {
  RegKey key;
  const long rc = OpenKey(name, RegAccess::Read, key);
  if (rc != kErrorSuccess) return rc;
  // The pid file of a running service is kept. Otherwise it is removed through MachinePath before
  // the key goes.
  if (RunningPid(name, key) == 0) {
    MachineStateScope state;
    MachinePath pidFile;
    if (MachinePath::Resolve(PidFile(name), PathUse::kChange, pidFile) == kErrorSuccess)
      (void)DeleteRecordAt(pidFile.folder(), pidFile.name());
  }
  return RegKey::DeleteKey(RegRoot::LocalMachine, kServicesKey + name, RegView::Force64);
}

}  // namespace platform
