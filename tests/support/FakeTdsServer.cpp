#include "support/FakeTdsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "Session.h"
#include "platform/TextCodec.h"
#include "support/TdsWire.h"

namespace vqtest {

using tds::Bytes;

// Per-connection state, owned by the worker running Serve; packetSize stays 4096 until Login
// clamps the client's request.
struct FakeTdsServer::Conn {
  int fd = -1;
  std::size_t packetSize = 4096;
  vqodbc::Session session;
  std::uint64_t tran = 0;  // descriptor of the open transaction, 0 for none
  // Descriptors count up from 1 so that 0 can keep meaning no open transaction.
  std::uint64_t nextTran = 1;
};

namespace {

// Poll interval: how long a blocked read or a stalled fault can go before it notices stop_, which
// bounds how long the destructor waits.
constexpr int kPollMs = 50;
constexpr int kDeadlockVictim = 1205;  // the server's error number for a deadlock victim

// Waits until `fd` is readable; false when the server stops first.
bool WaitReadable(int fd, const std::atomic<bool>& stop) {
  while (!stop) {
    pollfd p{fd, POLLIN, 0};
    const int rc = ::poll(&p, 1, kPollMs);
    if (rc > 0) return true;
    // EINTR retries; any other poll failure ends the wait as if stopped.
    if (rc < 0 && errno != EINTR) return false;
  }
  return false;
}

// Loops because recv may return fewer bytes than asked; a closed peer (0) or an error ends with
// false, leaving p partly filled.
bool ReadFull(int fd, std::uint8_t* p, std::size_t n, const std::atomic<bool>& stop) {
  while (n > 0) {
    if (!WaitReadable(fd, stop)) return false;
    const ssize_t got = ::recv(fd, p, n, 0);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// One message: its packets joined until the one marked as the end.
bool ReadMessage(int fd, std::uint8_t& type, Bytes& payload, const std::atomic<bool>& stop) {
  payload.clear();
  for (;;) {
    std::uint8_t head[8];
    if (!ReadFull(fd, head, 8, stop)) return false;
    // The length is big-endian in header bytes 2 and 3 and counts the 8 header bytes: 0x00 0x10
    // means 8 bytes of payload. A length under 8 cannot be a packet and ends the read.
    const std::size_t len = (static_cast<std::size_t>(head[2]) << 8) | head[3];
    if (len < 8) return false;
    type = head[0];
    const std::size_t at = payload.size();
    payload.resize(at + len - 8);
    if (!ReadFull(fd, payload.data() + at, len - 8, stop)) return false;
    // Status bit 0x01 marks the last packet of the message; until then payloads are appended.
    if ((head[1] & 0x01) != 0) return true;
  }
}

bool Send(int fd, const Bytes& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // MSG_NOSIGNAL keeps a vanished peer from raising SIGPIPE; the failure comes back as n <= 0
    // instead.
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

bool Reply(const FakeTdsServer* /*server*/, int fd, std::size_t packetSize, const tds::Writer& w) {
  return Send(fd, tds::Packets(tds::kReply, w.Data(), packetSize));
}

Bytes Descriptor(std::uint64_t id) {
  Bytes b;
  // Little-endian in 8 bytes: id 1 gives 01 followed by seven zero bytes.
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(id >> (8 * i)));
  return b;
}

void Reset(int fd) {
  // Linger on with a zero time-out makes the later close send a reset instead of an orderly
  // shutdown; the close itself happens when Serve returns to its worker.
  linger l{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

// Session settings the driver sends on its own; the engine has no use for them.
bool SettingOnly(const std::string& sql) {
  const std::string s = platform::AsciiLower(platform::TrimBlanks(sql));
  // Matches only a single-line statement starting with "set " (any case) and holding no "select":
  // "SET NOCOUNT ON" matches, "set x = 1\nselect 1" does not.
  return s.rfind("set ", 0) == 0 && s.find('\n') == std::string::npos && s.find("select") == std::string::npos;
}

}  // namespace

FakeTdsServer::FakeTdsServer(std::string dbPath, std::string database, std::string user, std::string password)
    : dbPath_(std::move(dbPath)), database_(std::move(database)), user_(std::move(user)), password_(std::move(password)) {
  // Port 0 lets the system pick a free port; getsockname then reads it back into addr.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("the test SQL server cannot listen");
  port_ = ntohs(addr.sin_port);
  // Started last, once the listener and port_ are ready, since the thread uses the listener at
  // once.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

FakeTdsServer::~FakeTdsServer() {
  // Joining the acceptor first means no worker can be added while the list is taken; workers are
  // joined outside lock_ because they take it themselves.
  stop_ = true;
  acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard g(lock_);
    workers.swap(workers_);
  }
  for (std::thread& t : workers) t.join();
  ::close(listener_);
}

std::string FakeTdsServer::Host() const { return "127.0.0.1," + std::to_string(port_); }

void FakeTdsServer::SetFault(Fault fault, const std::string& sqlPart) {
  std::lock_guard g(lock_);
  fault_ = fault;
  faultPart_ = sqlPart;
}

std::string FakeTdsServer::LastPassword() const {
  std::lock_guard g(lock_);
  return lastPassword_;
}
std::string FakeTdsServer::LastDatabase() const {
  std::lock_guard g(lock_);
  return lastDatabase_;
}
std::string FakeTdsServer::LastUser() const {
  std::lock_guard g(lock_);
  return lastUser_;
}
std::vector<std::string> FakeTdsServer::Batches() const {
  std::lock_guard g(lock_);
  return batches_;
}

// Every batch is logged here, fault or not. Only the four statement faults can match, and only
// when the text contains faultPart_; a match resets fault_ to None, so it hits one statement.
FakeTdsServer::Fault FakeTdsServer::TakeStatementFault(const std::string& sql) {
  std::lock_guard g(lock_);
  batches_.push_back(sql);
  const bool statementFault = fault_ == Fault::StallStatement || fault_ == Fault::DeafStatement ||
                              fault_ == Fault::ResetMidStatement || fault_ == Fault::CloseMidStatement;
  if (!statementFault || sql.find(faultPart_) == std::string::npos) return Fault::None;
  return std::exchange(fault_, Fault::None);
}

void FakeTdsServer::AcceptLoop() {
  while (WaitReadable(listener_, stop_)) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Workers are kept for the destructor to join; each closes its own socket after Serve.
    std::lock_guard g(lock_);
    workers_.emplace_back([this, fd] {
      Serve(fd);
      ::close(fd);
    });
  }
}

void FakeTdsServer::Serve(int fd) {
  // The fault is read once at accept, so a later SetFault does not silence a connection already
  // up.
  Fault atAccept;
  {
    std::lock_guard g(lock_);
    atAccept = fault_;
  }
  // Holds the connection open without reading or answering until the server stops.
  if (atAccept == Fault::SilentAfterAccept) {
    while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    return;
  }
  // While the link-lost marker for dbPath_ exists, connections close at once without any login
  // exchange.
  if (std::filesystem::exists(vqodbc::LinkLostMarker(dbPath_))) return;
  Conn c;
  c.fd = fd;
  if (!Login(c)) return;
  for (;;) {
    std::uint8_t type = 0;
    Bytes payload;
    if (!ReadMessage(fd, type, payload, stop_)) return;
    bool ok = true;
    if (type == tds::kSqlBatch) {
      std::string sql;
      if (!tds::BatchText(payload, sql)) return;
      ok = Batch(c, sql);
    } else if (type == tds::kTransaction) {
      ok = Transaction(c, payload);
    } else if (type == tds::kAttention) {
      tds::Writer w;
      tds::Done(w, tds::kDoneAttention, 0);
      ok = Reply(this, fd, c.packetSize, w);
    } else {
      // Other message types get an error reply but keep the connection open.
      tds::Writer w;
      tds::Message(w, true, 16, 1, 16, "The test server takes SQL batches and transaction requests only.");
      tds::Done(w, tds::kDoneError, 0);
      ok = Reply(this, fd, c.packetSize, w);
    }
    if (!ok) return;
  }
}

bool FakeTdsServer::Login(Conn& c) {
  std::uint8_t type = 0;
  Bytes payload;
  // The order is fixed: a pre-login, its reply, then a Login7; any other type closes the
  // connection without a reply.
  if (!ReadMessage(c.fd, type, payload, stop_) || type != tds::kPreLogin) return false;
  if (!Send(c.fd, tds::Packets(tds::kReply, tds::PreLoginReply(), c.packetSize))) return false;
  if (!ReadMessage(c.fd, type, payload, stop_) || type != tds::kLogin7) return false;
  tds::Login login;
  if (!tds::ParseLogin(payload, login)) return false;
  Fault fault;
  {
    std::lock_guard g(lock_);
    // The credentials are recorded before any check, so tests can read what a refused login sent.
    lastPassword_ = login.password;
    lastDatabase_ = login.database;
    lastUser_ = login.user;
    fault = fault_;
  }
  tds::Writer w;
  // Writes an error and an error done, ignores whether sending worked, and makes Login return
  // false so Serve closes.
  auto refuse = [&](int number, const std::string& text) {
    tds::Message(w, true, number, 1, 14, text);
    tds::Done(w, tds::kDoneError, 0);
    Reply(this, c.fd, c.packetSize, w);
    return false;
  };
  if (login.tdsVersion < 0x72000000u) return refuse(4002, "The test server speaks TDS 7.2 and later only.");
  // As SQL Server: the login name without case, the password exactly.
  if (fault == Fault::RefuseLogin || !platform::SameText(login.user, user_) || login.password != password_)
    return refuse(18456, "Login failed for user '" + login.user + "'.");
  // The database name is also compared without case; the session opens only after all three checks
  // pass.
  if (!platform::SameText(login.database, database_))
    return refuse(4060, "Cannot open database \"" + login.database + "\" requested by the login. The login failed.");
  vqodbc::Diag error;
  if (!c.session.Open(dbPath_, error)) return refuse(4060, error.message);
  // Clamps the client's packet size to 512..32767: 8000 stays, 100 becomes 512. The reply below
  // already uses the clamped size.
  c.packetSize = std::clamp<std::size_t>(login.packetSize, 512, 32767);
  // Announces database, collation, language and packet size before the login acknowledgement, with
  // "master" and "4096" as the old values.
  tds::EnvChange(w, 1, database_, "master");
  tds::EnvChangeBytes(w, 7, tds::Collation(), {});
  tds::EnvChange(w, 2, "us_english", "");
  tds::EnvChange(w, 4, std::to_string(c.packetSize), "4096");
  tds::LoginAck(w, login.tdsVersion);
  tds::Done(w, 0, 0);
  ++logins_;
  return Reply(this, c.fd, c.packetSize, w);
}

bool FakeTdsServer::Batch(Conn& c, const std::string& sql) {
  switch (TakeStatementFault(sql)) {
    // Reads and drops whatever the client sends until an attention, then acknowledges it as a
    // cancelled statement.
    case Fault::StallStatement:
      for (;;) {
        std::uint8_t type = 0;
        Bytes payload;
        if (!ReadMessage(c.fd, type, payload, stop_)) return false;
        if (type == tds::kAttention) {
          tds::Writer w;
          tds::Done(w, tds::kDoneAttention, 0);
          return Reply(this, c.fd, c.packetSize, w);
        }
      }
    // Stops reading and answering; the connection closes only when the server stops.
    case Fault::DeafStatement:
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      return false;
    case Fault::ResetMidStatement: Reset(c.fd); return false;
    case Fault::CloseMidStatement: {
      tds::Writer w;
      // Sends one packet whose status leaves the end-of-message bit clear, holding a done that
      // promises more, then shuts the socket, so the client sees a reply cut off midway.
      tds::Done(w, tds::kDoneMore | tds::kDoneCount, 1);
      Send(c.fd, {tds::kReply, 0, 0, static_cast<std::uint8_t>(8 + w.Data().size()), 0, 0, 1, 0});
      Send(c.fd, w.Data());
      ::shutdown(c.fd, SHUT_RDWR);
      return false;
    }
    default: break;
  }
  tds::Writer w;
  // Setting statements get a bare done without reaching the session.
  if (SettingOnly(sql)) {
    tds::Done(w, 0, 0);
    return Reply(this, c.fd, c.packetSize, w);
  }
  const std::vector<vqodbc::Result> results = c.session.RunBatch(sql);
  // A session that died during the batch takes the connection with it by a reset, with no reply.
  if (c.session.Dead()) {
    Reset(c.fd);
    return false;
  }
  for (std::size_t i = 0; i < results.size(); ++i) {
    const vqodbc::Result& r = results[i];
    // Every result but the last carries the more flag, so the client keeps reading.
    const std::uint16_t more = i + 1 < results.size() ? tds::kDoneMore : 0;
    if (r.kind == vqodbc::Result::Kind::Rows) {
      tds::RowSet(w, r);
      tds::Done(w, more | tds::kDoneCount, r.rows.size());
    } else if (r.kind == vqodbc::Result::Kind::Count) {
      // A negative count means none is known: the count flag is left off and 0 sent.
      tds::Done(w, static_cast<std::uint16_t>(more | (r.count >= 0 ? tds::kDoneCount : 0)),
                r.count >= 0 ? static_cast<std::uint64_t>(r.count) : 0);
    } else {
      // A deadlock victim is told with severity 13, as the server tells it.
      const std::uint8_t severity = r.error.native == kDeadlockVictim ? 13 : 16;
      tds::Message(w, true, r.error.native > 0 ? r.error.native : 50000, 1, severity, r.error.message);
      tds::Done(w, more | tds::kDoneError, 0);
    }
  }
  // An empty result list still needs one done to end the reply.
  if (results.empty()) tds::Done(w, 0, 0);
  return Reply(this, c.fd, c.packetSize, w);
}

bool FakeTdsServer::Transaction(Conn& c, const Bytes& payload) {
  if (payload.size() < 6) return false;
  // Little-endian total length of the headers, itself included; the request type follows at that
  // offset, so with headers = 22 it is read from bytes 22 and 23.
  const std::size_t headers = payload[0] | (payload[1] << 8) | (payload[2] << 16) | (static_cast<std::size_t>(payload[3]) << 24);
  if (headers + 2 > payload.size()) return false;
  const int request = payload[headers] | (payload[headers + 1] << 8);
  std::size_t at = headers + 2;
  tds::Writer w;
  vqodbc::Diag error;
  // Gives the new transaction the next descriptor, announces it as the new value of a
  // begin-transaction change, and turns autocommit off.
  auto begin = [&] {
    c.tran = c.nextTran++;
    tds::EnvChangeBytes(w, tds::kEnvBeginTran, Descriptor(c.tran), {});
    return c.session.SetAutocommit(false, error);
  };
  bool ok = true;
  if (request == 5) {  // begin: isolation level, name
    ok = begin();
  } else if (request == 7 || request == 8) {  // commit, rollback: name, then "begin another"
    if (at >= payload.size()) return false;
    // Skips the name, one length byte counting two-byte characters, so a 3-character name moves at
    // by 7; an optional flags byte follows whose bit 0 asks for a new transaction at once.
    at += 1 + 2 * static_cast<std::size_t>(payload[at]);
    const bool again = at < payload.size() && (payload[at] & 0x01) != 0;
    const bool commit = request == 7;
    ok = c.session.EndTran(commit, error);
    // The ended descriptor goes as the old value, and the change is written even when EndTran
    // failed.
    tds::EnvChangeBytes(w, commit ? tds::kEnvCommitTran : tds::kEnvRollbackTran, {}, Descriptor(c.tran));
    c.tran = 0;
    // Autocommit comes back only when no new transaction is asked for; a failed end skips both.
    if (ok) ok = again ? begin() : c.session.SetAutocommit(true, error);
  } else {
    error = {"HY000", 0, "The test server does not support transaction request " + std::to_string(request) + "."};
    ok = false;
  }
  if (!ok) {
    // Errors without a positive native number go out as 3902.
    tds::Message(w, true, error.native > 0 ? error.native : 3902, 1, 16, error.message);
    tds::Done(w, tds::kDoneError, 0);
  } else {
    tds::Done(w, 0, 0);
  }
  return Reply(this, c.fd, c.packetSize, w);
}

}  // namespace vqtest
