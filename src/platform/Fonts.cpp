#include "platform/Fonts.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/FileOps.h"
#include "platform/MachinePath.h"
#include "platform/MachineRoot.h"
#include "platform/WinError.h"
#include "platform/TextCodec.h"
#include "platform/WinPath.h"

namespace platform {
namespace {

std::mutex g_lock;  // serialises the list file and fontconfig's current configuration

std::string ListFile() {
  const std::string run = MachineRunDir();
  return run.empty() ? std::string() : run + "/fonts.list";
}

int FaceCount(const std::string& host) {
  FcFontSet* set = FcFontSetCreate();
  if (set == nullptr) return 0;
  const unsigned count = FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(host.c_str()), -1, nullptr, nullptr, set);
  FcFontSetDestroy(set);
  return static_cast<int>(count);
}

// The list's entries (one path a line).
std::vector<std::string> ListEntries(const std::string& list) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < list.size()) {
    const auto end = list.find('\n', start);
    entries.push_back(list.substr(start, end - start));
    start = end == std::string::npos ? list.size() : end + 1;
  }
  return entries;
}

}  // namespace

int AddFontResource(const std::string& path) {
  const std::string host = HostPath(path);
  // The faces are counted from the file the gate opened (a FIFO or device there is refused
  // before fontconfig could wait on it), and fontconfig is given that file's real path, with no
  // link left on it, rather than the name again.
  long error = kErrorSuccess;
  const int fd = OpenResolvedFile(path, PathUse::kRead, O_RDONLY, error);
  if (fd < 0) return 0;
  const std::string descriptor = "/proc/self/fd/" + std::to_string(fd);
  const int faces = FaceCount(descriptor);
  std::error_code ec;
  const std::string real = std::filesystem::read_symlink(descriptor, ec).string();
  ::close(fd);
  if (faces <= 0 || ec) return 0;
  // While confined a font comes only from inside the machine, wherever a link on the way led.
  if (MachineConfinement() && !WindowsPathOf(real)) return 0;
  std::lock_guard<std::mutex> hold(g_lock);
  // The fonts stay registered for the life of the process; fontconfig lets them go at its end.
  static const bool releaseAtExit = std::atexit([] { FcFini(); }) == 0;
  (void)releaseAtExit;
  if (FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(real.c_str())) != FcTrue) return 0;
  MachineStateScope state;
  std::string list;
  (void)ReadFileBytes(ListFile(), list);
  bool listed = false;
  // One entry per file, however its path is spelled.
  for (const std::string& entry : ListEntries(list)) listed = listed || SameText(HostPath(entry), host);
  if (!listed && WriteFileBytes(ListFile(), path + "\n", true) != 0) return 0;
  return faces;
}

bool RemoveFontResource(const std::string& path) {
  const std::string host = HostPath(path);
  std::lock_guard<std::mutex> hold(g_lock);
  MachineStateScope state;
  std::string list;
  if (ReadFileBytes(ListFile(), list) != kErrorSuccess) return false;
  std::string kept;
  bool removed = false;
  for (const std::string& entry : ListEntries(list)) {
    if (!entry.empty() && SameText(HostPath(entry), host)) {
      removed = true;
    } else if (!entry.empty()) {
      kept += entry + "\n";
    }
  }
  return removed && WriteFileBytes(ListFile(), kept, false) == kErrorSuccess;
}

std::string SessionFontList() {
  std::lock_guard<std::mutex> hold(g_lock);
  MachineStateScope state;
  std::string list;
  (void)ReadFileBytes(ListFile(), list);
  return list;
}

}  // namespace platform
