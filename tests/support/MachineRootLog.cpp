/*
 * Swaps a fresh enabled logger and the detail-log flag into their global atomics, and swaps the
 * previous values back on destruction.
 */
#include "support/MachineRootLog.h"

#include <filesystem>

#include "foundation/Logger.h"
#include "foundation/VqLibUtil.h"
#include "support/TempDir.h"

namespace vqtest {

MachineRootLog::MachineRootLog(bool detailed) : logger_(std::make_unique<tessaly::TLogger>()) {
  logger_->SetEnabled(true);
  previous_ = tessaly::Logger.exchange(logger_.get());
  previousDetailed_ = tessaly::TvqLib::DetailLogEnabled.exchange(detailed);
}

MachineRootLog::~MachineRootLog() {
  // Stored back in the destructor body, before the logger_ member is destroyed, so the global
  // never points at a freed logger.
  tessaly::Logger.store(previous_);
  tessaly::TvqLib::DetailLogEnabled.store(previousDetailed_);
}

std::string LogFolderText(const std::string& aDir) {
  std::string text;
  std::error_code ec;
  // Directory order is unspecified; a read error stops the walk and keeps what was gathered.
  for (std::filesystem::directory_iterator it(aDir, ec), end; !ec && it != end; it.increment(ec))
    text += ReadFileBytes(it->path().string());
  return text;
}

std::string MachineRootLog::Text() const { return LogFolderText(logger_->LogFileDir()); }

}  // namespace vqtest
