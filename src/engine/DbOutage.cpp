/*
 * Keeps the shared back-off schedule and writes the outage's log lines, with every member guarded
 * by FLock. Failed starts or lengthens the back-off and schedules FNextTryMs, ClaimTry hands out
 * the next attempt when it falls due, and Answered ends the outage.
 */
#include "engine/DbOutage.h"

#include <algorithm>

#include "foundation/Clock.h"
#include "foundation/VqLibUtil.h"

namespace tessaly {
namespace {

void LogOutage(const std::string& aText) { TvqLib::Log("[DM] " + aText, true); }

}  // namespace

bool TDbOutage::IsPassing(const std::string& aSqlState) {
  // A prefix test: '08001' and '08S01' pass, as do the two time-outs.
  return aSqlState.rfind("08", 0) == 0 || aSqlState == "HYT00" || aSqlState == "HYT01";
}

bool TDbOutage::Down() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FDown;
}

bool TDbOutage::ClaimTry() {
  const std::int64_t now = GetClock().TickMs();
  std::lock_guard<std::mutex> guard(FLock);
  if (!FDown) return true;
  // Example: with FDelayMs 10000 and FNextTryMs 50000, a call at 52000 gets true and moves the
  // next try to 62000, so a second call at 52001 gets false.
  if (now < FNextTryMs) return false;
  FNextTryMs = now + FDelayMs;
  return true;
}

std::int64_t TDbOutage::MsToNextTry() const {
  std::lock_guard<std::mutex> guard(FLock);
  if (!FDown) return 0;
  return std::max<std::int64_t>(0, FNextTryMs - GetClock().TickMs());
}

std::string TDbOutage::Reason() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FReason;
}

void TDbOutage::Failed(const std::string& aReason) {
  const std::int64_t now = GetClock().TickMs();
  std::lock_guard<std::mutex> guard(FLock);
  FReason = aReason;
  if (!FDown) {
    FDown = true;
    FSinceMs = now;
    FLoggedMs = now;
    FDelayMs = kFirstDelayMs;
    LogOutage("数据库帐套连接中断：" + aReason + "，" + SpanText(FDelayMs) + "后重连，最长间隔" +
              SpanText(kMaxDelayMs));
  } else {
    // Successive failures give pauses of 5, 10, 20, 40, 80 and 160 seconds, then 180 seconds for
    // every later one.
    FDelayMs = std::min(FDelayMs * 2, kMaxDelayMs);
    if (now - FLoggedMs >= kReminderMs) {
      FLoggedMs = now;
      LogOutage("数据库帐套仍未连接，已中断" + SpanText(now - FSinceMs) + "：" + aReason);
    }
  }
  FNextTryMs = now + FDelayMs;
}

void TDbOutage::Answered(const std::string& aRefusal) {
  const std::int64_t now = GetClock().TickMs();
  std::lock_guard<std::mutex> guard(FLock);
  if (!FDown) return;
  FDown = false;
  FReason.clear();
  if (aRefusal.empty())
    LogOutage("数据库帐套连接已恢复，中断" + SpanText(now - FSinceMs));
  else
    LogOutage("数据库帐套已响应，中断" + SpanText(now - FSinceMs) + "，但拒绝连接：" + aRefusal);
}

std::string TDbOutage::SpanText(std::int64_t aMs) {
  // Example: 3723000 ms is 3723 s, giving '1小时2分3秒'; 60000 gives '1分', and 0 or less gives '0秒'.
  const std::int64_t seconds = std::max<std::int64_t>(0, aMs) / 1000;
  const std::int64_t hours = seconds / 3600;
  const std::int64_t minutes = seconds / 60 % 60;
  std::string text;
  if (hours > 0) text += std::to_string(hours) + "小时";
  if (minutes > 0) text += std::to_string(minutes) + "分";
  if (seconds % 60 > 0 || text.empty()) text += std::to_string(seconds % 60) + "秒";
  return text;
}

}  // namespace tessaly
