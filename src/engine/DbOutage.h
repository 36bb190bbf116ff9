#pragma once
// An outage of the back-office database as the agent meets it: when the next connection attempt
// may be made (a back-off that doubles from seconds up to a few minutes), and the log lines of
// the outage: one when it begins, a reminder with its length at most every few minutes, and one
// when it ends. Only failures that pass by themselves count (the server or the link is gone, a
// time-out); a login the server refuses is no outage and retrying cannot mend it.
//
// One instance per database (TDM::Outage), shared by every connection to it, so that the two
// workers back off together and the outage is logged once. Any thread; one lock. Times come from
// the clock's tick.
#include <cstdint>
#include <mutex>
#include <string>

namespace tessaly {

class TDbOutage {
 public:
  static constexpr std::int64_t kFirstDelayMs = 5'000;
  static constexpr std::int64_t kMaxDelayMs = 180'000;
  static constexpr std::int64_t kReminderMs = 300'000;

  // Whether a failure with this SQLSTATE may end without anyone's help: class 08 (no server, lost
  // link) and the time-outs HYT00 and HYT01.
  [[nodiscard]] static bool IsPassing(const std::string& aSqlState);

  // Inside an outage: the last attempt failed with a passing failure.
  [[nodiscard]] bool Down() const;
  // Whether an attempt may be made now; always outside an outage. Inside one, the caller that
  // gets true holds the try: others get false until the back-off has passed again, so two
  // connections never spend one try between them.
  [[nodiscard]] bool ClaimTry();
  // Milliseconds until the next attempt may be made; 0 outside an outage.
  [[nodiscard]] std::int64_t MsToNextTry() const;
  // The reason of the failure that keeps the outage going; empty outside one.
  [[nodiscard]] std::string Reason() const;

  // An attempt failed with a passing failure: begins the outage (logged) or backs off further
  // (a reminder is logged when the last line is kReminderMs old).
  void Failed(const std::string& aReason);
  // The database answered: a connection was made (aRefusal empty), or it refused the attempt
  // for a reason that retrying cannot mend (a login it rejects). Ends an outage, logged with its
  // length; nothing outside one.
  void Answered(const std::string& aRefusal = {});

  // "1小时2分3秒" style length of a span, for the outage lines.
  [[nodiscard]] static std::string SpanText(std::int64_t aMs);

 private:
  mutable std::mutex FLock;
  bool FDown = false;            // guarded by FLock
  std::int64_t FSinceMs = 0;     // guarded by FLock; tick of the first failure
  std::int64_t FNextTryMs = 0;   // guarded by FLock
  std::int64_t FDelayMs = 0;     // guarded by FLock; the pause after the last failure
  std::int64_t FLoggedMs = 0;    // guarded by FLock; tick of the last outage line
  std::string FReason;           // guarded by FLock
};

}  // namespace tessaly
