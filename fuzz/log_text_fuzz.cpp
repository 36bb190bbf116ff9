// What the logger makes of any text. Oracles: the result holds no line break or other control
// character, so it stays one line; a secret member planted after any text is masked; a text without
// controls and secrets comes back unchanged.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "foundation/LogText.h"

namespace {

bool HasControl(const std::string& aText) {
  for (std::size_t i = 0; i < aText.size(); ++i) {
    const auto u = static_cast<unsigned char>(aText[i]);
    if (u < 0x20 || u == 0x7F) return true;
    if (u == 0xC2 && i + 1 < aText.size() && static_cast<unsigned char>(aText[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(aText[i + 1]) <= 0x9F)
      return true;
    if (aText.compare(i, 3, "\xE2\x80\xA8") == 0 || aText.compare(i, 3, "\xE2\x80\xA9") == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  vqfuzz::TFuzzInput in(aData, aSize);
  const std::string secret = in.Text();
  const std::string text = in.Rest();
  std::string storage;
  const std::string& safe = tessaly::LogSafeText(text, storage);
  FUZZ_CHECK(!HasControl(safe), safe);
  if (!tessaly::HasLogSecrets(text) && !HasControl(text)) FUZZ_CHECK(safe == text, safe);

  // A secret planted as a member's string value never reaches the log as that member.
  if (secret.find_first_of("\"\\") == std::string::npos && !HasControl(secret)) {
    const std::string member = "\"oper_pw\":\"" + secret + "\"";
    const std::string planted = text + "{" + member + "}";
    std::string plantedStorage;
    const bool masked = tessaly::LogSafeText(planted, plantedStorage).find(member) == std::string::npos;
    FUZZ_CHECK(masked || secret == "***", planted);
  }
  return 0;
}
