#pragma once
// Named mutexes that outlive no process: a name exists while some process (this one included)
// keeps a handle to it. Each handle is a shared flock on <machine root>/run/mutex-<digest>.lock,
// opened close-on-exec so started programs never inherit it; the system drops it when the
// process ends, however it ends. Names are case-sensitive, as on Windows. Thread-safe.
#include <string>

namespace platform {

// OpenMutex: true when a mutex of that name exists, i.e. some handle to it is held.
[[nodiscard]] bool OpenNamedMutex(const std::string& name);
// CreateMutex (not owned): takes a handle that is kept until the process ends. Succeeds also
// when the mutex exists already, as on Windows. False when the lock file cannot be made.
[[nodiscard]] bool CreateNamedMutex(const std::string& name);

// A mutex that only one process may hold: the exclusive lock is taken without waiting, so of
// two processes asking at once exactly one gets it. Held() is false when another process holds
// the name (or the lock file cannot be made); the lock goes with the handle or the process.
// Names used this way are not for CreateNamedMutex, whose shared lock would wait for it.
class ExclusiveNamedMutex {
 public:
  ExclusiveNamedMutex() = default;
  explicit ExclusiveNamedMutex(const std::string& name);
  ~ExclusiveNamedMutex();
  ExclusiveNamedMutex(ExclusiveNamedMutex&& other) noexcept;
  ExclusiveNamedMutex& operator=(ExclusiveNamedMutex&& other) noexcept;
  ExclusiveNamedMutex(const ExclusiveNamedMutex&) = delete;
  ExclusiveNamedMutex& operator=(const ExclusiveNamedMutex&) = delete;

  [[nodiscard]] bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform
