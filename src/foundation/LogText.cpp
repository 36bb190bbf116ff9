#include "foundation/LogText.h"

#include <array>
#include <cstdio>
#include <optional>

namespace tessaly {
namespace {

constexpr std::array<std::string_view, 2> kSecretMembers = {"oper_pw", "pc_key"};

bool IsJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Where the value of a secret member named at the quote `at` begins and ends (end exclusive,
// quotes of a string value left out), when the quote opens such a member.
struct TSecretValue {
  std::size_t Begin;
  std::size_t End;
};

std::optional<TSecretValue> SecretValueAt(std::string_view aText, std::size_t at) {
  for (const std::string_view name : kSecretMembers) {
    const std::size_t close = at + 1 + name.size();
    if (close >= aText.size() || aText[close] != '"' || !SameAscii(aText.substr(at + 1, name.size()), name)) continue;
    std::size_t i = close + 1;
    while (i < aText.size() && IsJsonBlank(aText[i])) ++i;
    if (i >= aText.size() || aText[i] != ':') continue;
    ++i;
    while (i < aText.size() && IsJsonBlank(aText[i])) ++i;
    if (i >= aText.size()) return std::nullopt;
    if (aText[i] == '"') {
      std::size_t end = i + 1;
      while (end < aText.size() && aText[end] != '"') end += aText[end] == '\\' ? 2 : 1;
      return TSecretValue{i + 1, std::min(end, aText.size())};
    }
    std::size_t end = i;
    while (end < aText.size() && aText[end] != ',' && aText[end] != '}' && aText[end] != ']' &&
           !IsJsonBlank(aText[end]))
      ++end;
    return TSecretValue{i, end};
  }
  return std::nullopt;
}

bool NeedsEscape(std::string_view aText) {
  for (std::size_t i = 0; i < aText.size(); ++i) {
    const auto u = static_cast<unsigned char>(aText[i]);
    if (u < 0x20 || u == 0x7F) return true;
    if (u == 0xC2 && i + 1 < aText.size() && static_cast<unsigned char>(aText[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(aText[i + 1]) >= 0x80)
      return true;
    if (u == 0xE2 && i + 2 < aText.size() && aText[i + 1] == '\x80' &&
        (aText[i + 2] == '\xA8' || aText[i + 2] == '\xA9'))
      return true;
  }
  return false;
}

void AppendHex(std::string& aOut, unsigned aCode) {
  char esc[8];
  std::snprintf(esc, sizeof esc, "\\x%02X", aCode);
  aOut += esc;
}

}  // namespace

std::string EscapeLogControls(std::string_view aText) {
  std::string out;
  out.reserve(aText.size());
  for (std::size_t i = 0; i < aText.size(); ++i) {
    const char c = aText[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      AppendHex(out, u);
    } else if (u == 0xC2 && i + 1 < aText.size() && static_cast<unsigned char>(aText[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(aText[i + 1]) <= 0x9F) {
      AppendHex(out, static_cast<unsigned char>(aText[++i]));
    } else if (u == 0xE2 && i + 2 < aText.size() && aText[i + 1] == '\x80' &&
               (aText[i + 2] == '\xA8' || aText[i + 2] == '\xA9')) {
      out += aText[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

bool HasLogSecrets(std::string_view aText) {
  for (std::size_t at = aText.find('"'); at != std::string_view::npos; at = aText.find('"', at + 1))
    if (SecretValueAt(aText, at)) return true;
  return false;
}

std::string MaskLogSecrets(std::string_view aText) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = aText.find('"'); at != std::string_view::npos; at = aText.find('"', at + 1)) {
    const std::optional<TSecretValue> value = SecretValueAt(aText, at);
    if (!value) continue;
    out.append(aText.substr(copied, value->Begin - copied)).append("***");
    copied = value->End;
    if (copied >= aText.size()) break;
    // Resumed at the closing quote itself: in a broken text it may open the next member.
    at = copied - 1;
  }
  out.append(aText.substr(std::min(copied, aText.size())));
  return out;
}

const std::string& LogSafeText(const std::string& aText, std::string& aStorage) {
  const bool secret = HasLogSecrets(aText);
  const bool controls = NeedsEscape(aText);
  if (!secret && !controls) return aText;
  aStorage = secret ? MaskLogSecrets(aText) : aText;
  if (controls) aStorage = EscapeLogControls(aStorage);
  return aStorage;
}

}  // namespace tessaly
