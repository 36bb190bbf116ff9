// What every HTTP transfer of the programs may do: the schemes it may reach and when it must end.
#include <atomic>
#include <string>

#include "foundation/VqNetUtil.h"
#include "platform/TextCodec.h"

namespace tessaly {
namespace {

std::atomic<TNetCancelCheck> gCancelCheck{nullptr};

bool HasScheme(const std::string& url, const char* scheme) {
  return platform::AsciiLower(url.substr(0, std::char_traits<char>::length(scheme))) == scheme;
}

}  // namespace

void SetNetCancelCheck(TNetCancelCheck check) { gCancelCheck.store(check); }

bool NetTransfersCancelled() {
  const TNetCancelCheck check = gCancelCheck.load();
  return check != nullptr && check();
}

bool NetIsHttpAddress(const std::string& url) { return HasScheme(url, "http://") || HasScheme(url, "https://"); }

bool NetSchemeAllowed(const std::string& fromUrl, const std::string& toUrl) {
  if (HasScheme(toUrl, "https://")) return NetIsHttpAddress(fromUrl);
  return HasScheme(toUrl, "http://") && HasScheme(fromUrl, "http://");
}

}  // namespace tessaly
