// What every HTTP transfer of the programs may do: the schemes it may reach, when it must end,
// and whom it trusts.
#include <atomic>
#include <mutex>
#include <string>

#include "foundation/VqNetUtil.h"
#include "foundation/VqNetUtilTransfer.h"
#include "platform/TextCodec.h"

namespace tessaly {
namespace {

std::atomic<TNetCancelCheck> gCancelCheck{nullptr};
std::mutex gCaLock;
std::string gCaFile;  // guarded by gCaLock

bool HasScheme(const std::string& url, const char* scheme) {
  return platform::AsciiLower(url.substr(0, std::char_traits<char>::length(scheme))) == scheme;
}

}  // namespace

void SetNetCancelCheck(TNetCancelCheck check) { gCancelCheck.store(check); }

bool NetTransfersCancelled() {
  const TNetCancelCheck check = gCancelCheck.load();
  return check != nullptr && check();
}

void SetNetCaFileForTests(const std::string& path) {
  std::lock_guard<std::mutex> g(gCaLock);
  gCaFile = path;
}

std::string netdetail::NetCaFileForTests() {
  std::lock_guard<std::mutex> g(gCaLock);
  return gCaFile;
}

bool NetIsHttpAddress(const std::string& url) { return HasScheme(url, "http://") || HasScheme(url, "https://"); }

bool NetSchemeAllowed(const std::string& fromUrl, const std::string& toUrl) {
  if (HasScheme(toUrl, "https://")) return NetIsHttpAddress(fromUrl);
  return HasScheme(toUrl, "http://") && HasScheme(fromUrl, "http://");
}

}  // namespace tessaly
