/*
 * Runs a library's DllRegisterServer export and reports the outcome as a RegisterResult. The file
 * is opened through OpenResolvedFile, handed to dlopen by its descriptor path, the export is
 * called with no arguments, and the library is closed again before returning. `hresult` stays 0
 * unless the export ran, and `error` is set only on the NotLoaded and NoEntryPoint outcomes.
 */
#include "platform/Components.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "platform/MachinePath.h"
#include "platform/WinError.h"

namespace platform {

RegisterResult RegisterServerOf(const std::string& libraryPath, long& hresult, std::string& error) {
  hresult = 0;
  // Loaded from the descriptor the gate opened, never by its name again.
  long rc = kErrorSuccess;
  const int fd = OpenResolvedFile(libraryPath, PathUse::kRead, O_RDONLY, rc);
  if (fd < 0) {
    error = "cannot load " + libraryPath + ": " + SystemErrorText(rc);
    return RegisterResult::NotLoaded;
  }
  // The /proc/self/fd path makes dlopen load the very file behind `fd`. Once dlopen has returned,
  // the descriptor is no longer needed and is closed on both outcomes.
  void* lib = ::dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
  ::close(fd);
  if (lib == nullptr) {
    const char* why = ::dlerror();
    // dlerror can return null, so a generic message built from the path stands in.
    error = why != nullptr ? why : "cannot load " + libraryPath;
    return RegisterResult::NotLoaded;
  }
  using Entry = std::int32_t (*)();
  const auto entry = reinterpret_cast<Entry>(::dlsym(lib, "DllRegisterServer"));
  RegisterResult result = RegisterResult::NoEntryPoint;
  if (entry != nullptr) {
    hresult = entry();
    // Only 0 counts as Registered. Every other value, positive ones included, yields Failed with
    // the raw value left in `hresult`.
    result = hresult == 0 ? RegisterResult::Registered : RegisterResult::Failed;
  } else {
    error = "no DllRegisterServer in " + libraryPath;
  }
  ::dlclose(lib);
  return result;
}

}  // namespace platform
