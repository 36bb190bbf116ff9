/*
 * Converts between UTF-8, WTF-8 (UTF-8 that may also carry lone surrogates), UTF-16 and code page
 * 936, and compares and cases text. All UTF-8 reading goes through DecodeOne. It turns a bad
 * sequence into U+FFFD while consuming only its first byte, so every decoder moves forward and
 * picks up again at the next byte. The strict and WTF-8 entry points differ only in its surrogates
 * flag. Code page 936 goes through iconv, one character at a time when encoding, so that each
 * unmappable character gives one '?'. SameText folds ASCII case first and falls back to UTF-16
 * units upper-cased in the C.UTF-8 locale.
 */
#include "platform/TextCodec.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/Utf16Append.h"

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i]; advances i. Returns kReplacement for a bad sequence (one byte);
// with `surrogates` the three-byte form of a surrogate is read as that unit.
char32_t DecodeOne(std::string_view s, std::size_t& i, bool surrogates = false) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  // The lead byte gives the length and its payload bits: 110xxxxx means two bytes, 1110xxxx three,
  // 11110xxx four. A stray continuation byte or F8 to FF is bad at once.
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++i;
    return kReplacement;
  }
  // A sequence cut off by the end of the input is bad.
  if (i + len > s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    // Every following byte must be 10xxxxxx. A bad one makes only the lead byte bad, so the next
    // byte is read again as a sequence start.
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms are refused; for example, C0 80 decodes to 0 in two bytes. Values past U+10FFFF
  // such as F4 90 80 80 are refused too, and so are surrogates unless `surrogates` is set.
  const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF && !surrogates)) {
    ++i;
    return kReplacement;
  }
  i += len;
  return cp;
}

// Writes the shortest form without checks; a surrogate unit gives its three-byte WTF-8 form. For
// example, U+4E2D gives E4 B8 AD.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Converts with iconv; `bad` is appended (in the target encoding) for each input byte that fails.
std::string Iconv(const char* to, const char* from, std::string_view in, std::string_view bad,
                  bool* failed = nullptr) {
  iconv_t cd = iconv_open(to, from);
  // A pair iconv cannot open gives an empty string, the same result as an empty input.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string out;
  // Output goes through a 4 KiB buffer that is appended to `out` after each call, also on error,
  // so nothing already converted is lost.
  std::vector<char> buf(4096);
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  while (left > 0) {
    char* dst = buf.data();
    std::size_t room = buf.size();
    const std::size_t rc = iconv(cd, &src, &left, &dst, &room);
    out.append(buf.data(), dst);
    if (rc == static_cast<std::size_t>(-1)) {
      // E2BIG only means the buffer filled; the loop calls again with an empty buffer.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (truncated tail): replace one byte and go on.
      out += bad;
      if (failed != nullptr) *failed = true;
      ++src;
      --left;
    }
  }
  iconv_close(cd);
  return out;
}

std::u16string ToUtf16(std::string_view utf8, bool surrogates) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = DecodeOne(utf8, i, surrogates);
    // A code point past U+FFFF becomes a surrogate pair. For U+1F600, v = F600, so high = D800 +
    // 3D = D83D and low = DC00 + 200 = DE00.
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

void AppendUtf16(std::string& out, std::u16string_view utf16, bool surrogates) {
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    // A high surrogate followed by a low one is joined into one code point. A lone surrogate
    // becomes U+FFFD, or with `surrogates` its own three bytes.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF && !surrogates) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
}

}  // namespace

char32_t DecodeUtf8At(std::string_view utf8, std::size_t& pos) { return DecodeOne(utf8, pos); }

char32_t DecodeWtf8At(std::string_view wtf8, std::size_t& pos) { return DecodeOne(wtf8, pos, true); }

std::u16string Utf8ToUtf16(std::string_view utf8) { return ToUtf16(utf8, false); }

std::u16string Wtf8ToUtf16(std::string_view wtf8) { return ToUtf16(wtf8, true); }

void AppendUtf16AsUtf8(std::string& out, std::u16string_view utf16) { AppendUtf16(out, utf16, false); }

void AppendUtf16AsWtf8(std::string& out, std::u16string_view utf16) { AppendUtf16(out, utf16, true); }

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  AppendUtf16AsUtf8(out, utf16);
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t start = i;
    const char32_t cp = DecodeOne(bytes, i);
    // DecodeOne gives U+FFFD for a bad byte after consuming one byte. A real U+FFFD in the input
    // is told apart by its three bytes EF BF BD.
    if (cp == kReplacement && !(i - start == 3 && bytes.substr(start, 3) == "\xEF\xBF\xBD")) return false;
  }
  return true;
}

std::size_t Utf16Length(std::string_view utf8) {
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < utf8.size()) n += DecodeOne(utf8, i) >= 0x10000 ? 2 : 1;
  return n;
}

std::string SanitizeUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  // Valid input is copied as is. Otherwise the round trip through UTF-16 puts one U+FFFD in place
  // of each bad byte.
  return Utf16ToUtf8(Utf8ToUtf16(bytes));
}

std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // An odd last byte is dropped; lone surrogates become U+FFFD in Utf16ToUtf8.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    units += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  return Utf16ToUtf8(units);
}

std::string Utf16Mid(std::string_view utf8, std::size_t pos, std::size_t count) {
  const std::u16string u = Utf8ToUtf16(utf8);
  // pos and count are in UTF-16 units, and substr cuts count short at the end. A cut through a
  // surrogate pair leaves a lone unit, which becomes U+FFFD.
  if (pos >= u.size()) return std::string();
  return Utf16ToUtf8(std::u16string_view(u).substr(pos, count));
}

// Each byte iconv cannot read becomes the three bytes of U+FFFD.
std::string Cp936ToUtf8(std::string_view gbk) { return Iconv("UTF-8", "CP936", gbk, "\xEF\xBF\xBD"); }

std::string Utf8ToCp936(std::string_view utf8) {
  // Decode ourselves so that each unmappable character (not each byte) becomes one '?'.
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t start = i;
    const char32_t cp = DecodeOne(utf8, i);
    // ASCII is the same in code page 936, so it is copied without iconv.
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    bool failed = false;
    // Each character is converted alone with no replacement text, so `failed` or an empty result
    // is the only sign of a character the code page lacks. A byte DecodeOne refused is passed as
    // is and fails the same way.
    const std::string one = Iconv("CP936", "UTF-8", utf8.substr(start, i - start), "", &failed);
    out += (failed || one.empty()) ? std::string("?") : one;
  }
  return out;
}

// This and AsciiLower change only A to Z or a to z. Bytes of 80 and above are left, so UTF-8
// sequences pass through whole.
std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

namespace {

bool IsAscii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Upper case of one UTF-16 unit by Unicode's simple mapping (the locale's own, not the
// process's current one); a unit whose upper case lies beyond it stays.
char16_t UpperUnit(char16_t unit) {
  // The locale is made once and kept for the process. Without C.UTF-8 no unit changes case, and
  // surrogate units never do.
  static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (unicode == static_cast<locale_t>(nullptr) || (unit >= 0xD800 && unit <= 0xDFFF)) return unit;
  const wint_t upper = ::towupper_l(unit, unicode);
  // An upper case beyond one unit leaves the unit as it is.
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : unit;
}

}  // namespace

bool SameText(std::string_view a, std::string_view b) {
  // Equal lengths are first compared byte by byte, folding ASCII letters. A mismatch ends the
  // comparison only when both texts are ASCII.
  if (a.size() == b.size()) {
    bool same = true;
    for (std::size_t i = 0; i < a.size() && same; ++i) {
      char x = a[i], y = b[i];
      if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
      same = x == y;
    }
    if (same) return true;
  }
  if (IsAscii(a) && IsAscii(b)) return false;
  // Non-ASCII text is compared as UTF-16: unit counts must match, then each differing pair must
  // have equal upper cases. So "é" and "É" (E9, C9) match, while "ß" and "SS" do not.
  const std::u16string x = Utf8ToUtf16(a);
  const std::u16string y = Utf8ToUtf16(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] != y[i] && UpperUnit(x[i]) != UpperUnit(y[i])) return false;
  }
  return true;
}

std::string TrimBlanks(std::string_view s) {
  // Only space, tab, CR and LF count as blanks; an all-blank or empty input gives an empty string.
  const char* ws = " \t\r\n";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return std::string();
  const auto e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace platform
