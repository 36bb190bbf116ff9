/*
 * Both functions write a line only when aIsLog is set or the shared DetailLogEnabled switch is on,
 * then pass it to the global logger if one is set; with none the line is dropped, and any
 * exception is swallowed.
 */
#include "foundation/Logger.h"
#include "foundation/VqLibUtil.h"

namespace tessaly::TvqLib {

std::atomic<bool> DetailLogEnabled{false};

void Log(const std::string& aLog, bool aIsLog, int LogLevel) {
  try {
    if (!aIsLog && !DetailLogEnabled.load()) return;
    if (TLogger* logger = Logger.load()) logger->WriteLog(aLog, LogLevel);
  } catch (...) {
    // Logging never disturbs the caller.
  }
}

void LogLines(std::initializer_list<std::string_view> aLines, bool aIsLog, int LogLevel) {
  try {
    if (!aIsLog && !DetailLogEnabled.load()) return;
    if (TLogger* logger = Logger.load()) logger->WriteLogLines(aLines, LogLevel);
  } catch (...) {
    // Logging never disturbs the caller.
  }
}

}  // namespace tessaly::TvqLib
