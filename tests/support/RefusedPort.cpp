/*
 * Sets up loopback sockets that fail in set ways. RefusedPort hands out a port that was bound and
 * then closed. StalledListener fills a listener's accept queue with one connection it never
 * accepts. SilentListener accepts clients on a thread and records what they send, and each
 * listener closes its sockets in its destructor.
 */
#include "support/RefusedPort.h"

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace vqtest {

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// Binds port 0 so the system picks a free port, reads its number into port, and closes the socket
// if either step fails.
int BoundSocket(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket() failed");
  sockaddr_in addr = Loopback(0);
  socklen_t len = sizeof(addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot bind a loopback port");
  }
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

int RefusedPort() {
  int port = 0;
  ::close(BoundSocket(port));
  return port;
}

StalledListener::StalledListener() {
  listener_ = BoundSocket(port_);
  // A backlog of 0 queues a single connection; once it is there, further handshakes go unanswered.
  if (::listen(listener_, 0) != 0) {
    ::close(listener_);
    throw std::runtime_error("listen() failed");
  }
  // The filler connection takes the one queue slot before any test connects.
  filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in addr = Loopback(port_);
  if (filler_ < 0 || ::connect(filler_, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
    if (filler_ >= 0) ::close(filler_);
    ::close(listener_);
    throw std::runtime_error("cannot fill the accept queue");
  }
}

StalledListener::~StalledListener() {
  ::close(filler_);
  ::close(listener_);
}

SilentListener::SilentListener() {
  listener_ = BoundSocket(port_);
  if (::listen(listener_, 8) != 0) {
    ::close(listener_);
    throw std::runtime_error("cannot listen on a loopback port");
  }
  // Started after listen so the thread's first poll already has a listening socket.
  thread_ = std::thread([this] { Serve(); });
}

SilentListener::~SilentListener() {
  stop_.store(true);
  thread_.join();
  ::close(listener_);
}

std::string SilentListener::Received() const {
  std::lock_guard<std::mutex> g(lock_);
  return received_;
}

void SilentListener::Serve() {
  std::vector<pollfd> fds{{listener_, POLLIN, 0}};
  while (!stop_.load()) {
    // A 20 ms time-out lets the loop check stop_ regularly; a time-out or error just polls again.
    if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      // Entry 0 is the listener; new clients are appended and first checked on the next round,
      // since their revents start at 0.
      if (i == 0) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          connections_.fetch_add(1);
          fds.push_back({fd, POLLIN, 0});
        }
        continue;
      }
      char buf[4096];
      // Anything read is appended; end of stream or an error closes that client.
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        std::lock_guard<std::mutex> g(lock_);
        received_.append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;  // poll skips it from now on
      }
    }
  }
  // Client sockets still open are closed here; the listener is closed by the destructor after the
  // join.
  for (std::size_t i = 1; i < fds.size(); ++i)
    if (fds[i].fd >= 0) ::close(fds[i].fd);
}

}  // namespace vqtest
