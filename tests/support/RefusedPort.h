#pragma once
// Loopback addresses that fail in known ways, for tests of network errors.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace vqtest {

// A port on 127.0.0.1 that nothing listens on: bound to port 0, its number read, then closed.
[[nodiscard]] int RefusedPort();

// A listener on 127.0.0.1 that never accepts and whose accept queue is already full, so a new
// connection attempt gets no answer at all and runs into the client's connect time-out.
class StalledListener {
 public:
  StalledListener();
  ~StalledListener();
  StalledListener(const StalledListener&) = delete;
  StalledListener& operator=(const StalledListener&) = delete;

  [[nodiscard]] int port() const { return port_; }

 private:
  int listener_ = -1;
  int filler_ = -1;  // the one connection that fills the queue
  int port_ = 0;
};

// A listener on 127.0.0.1 that accepts every connection, answers nothing and keeps what
// arrives: for checking that a client never reached a port it must not reach (an FTP or gopher
// address named by a redirect or a service description).
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] int Connections() const { return connections_.load(); }
  [[nodiscard]] std::string Received() const;

 private:
  void Serve();

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex lock_;
  std::string received_;  // guarded by lock_
  std::thread thread_;
};

}  // namespace vqtest
