/*
 * Holds a profile file as its byte-order mark plus lines, each with its raw bytes, terminator
 * included, and its text decoded to UTF-8. Load splits the bytes and chooses the line end eol_ and
 * the encoding newLines_ that added lines use. SetLine, InsertLine and EraseLines change whole
 * lines, and Bytes joins the mark and the line bytes again, so unedited lines come back byte for
 * byte. Encoding is decided per line, so one file may mix UTF-8 and GBK lines.
 */
#include "platform/ProfileText.h"

#include <algorithm>

#include "platform/FileOps.h"
#include "platform/TextCodec.h"

namespace platform {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

ProfileText ProfileText::Load(const std::string& path, ProfileCodePage cp) {
  ProfileText t;
  t.ansi_ = cp == ProfileCodePage::Ansi;
  t.newLines_ = t.ansi_ ? Encoding::Gbk : Encoding::Utf8;
  std::string bytes;
  t.exists_ = ReadFileBytes(path, bytes) == 0;
  // A UTF-16 mark wins even for the ANSI calls and makes every line and every new line UTF-16; a
  // UTF-8 mark read by the ANSI calls stays in the first line's bytes.
  if (StartsWith(bytes, kUtf16LEMark) || StartsWith(bytes, kUtf16BEMark)) {
    t.form_ = StartsWith(bytes, kUtf16LEMark) ? Encoding::Utf16LE : Encoding::Utf16BE;
    t.newLines_ = t.form_;
    t.mark_ = bytes.substr(0, 2);
  } else if (!t.ansi_ && StartsWith(bytes, kUtf8Mark)) {
    t.mark_ = std::string(kUtf8Mark);
  }
  const std::string crlf = t.Encode("\r\n", t.newLines_);
  t.eol_ = crlf;
  t.lf_ = t.Encode("\n", t.newLines_);
  const std::string_view body = std::string_view(bytes).substr(t.mark_.size());
  const std::size_t unit = t.Utf16() ? 2 : 1;
  const std::size_t lf = t.form_ == Encoding::Utf16BE ? 1 : 0;  // where the '\n' byte of a unit lies
  std::size_t start = 0;
  // Only whole units at unit positions are tested, so in UTF-16BE the pair zero byte then LF ends
  // a line, but an LF byte inside another character does not.
  for (std::size_t i = 0; i + unit <= body.size(); i += unit) {
    if (body[i + lf] != '\n' || (unit == 2 && body[i + 1 - lf] != '\0')) continue;
    t.lines_.push_back({std::string(body.substr(start, i + unit - start)), {}});
    start = i + unit;
  }
  // Bytes after the last LF, including an odd trailing byte, form a last line without a
  // terminator.
  if (start < body.size()) t.lines_.push_back({std::string(body.substr(start)), {}});

  bool utf8Lines = false;
  bool gbkLines = false;
  bool eolFound = false;
  for (Line& line : t.lines_) {
    line.text = t.Decode(line.bytes);
    const std::string_view raw = line.bytes;
    const std::size_t end = t.LineEndStart(raw);
    // The first line ending in LF sets eol_: CR LF when its terminator ends with CR LF, otherwise
    // LF alone.
    if (!eolFound && t.EndsWithLf(raw)) {
      const std::string_view tail = raw.substr(end);
      t.eol_ = tail.size() >= crlf.size() && tail.substr(tail.size() - crlf.size()) == crlf ? crlf : t.lf_;
      eolFound = true;
    }
    const std::string_view text = raw.substr(0, end);
    if (IsAscii(text)) continue;
    (IsValidUtf8(text) ? utf8Lines : gbkLines) = true;
  }
  // A file without a mark whose non-ASCII lines are all invalid UTF-8 takes GBK for new lines; a
  // single UTF-8 line, or no non-ASCII line at all, keeps UTF-8.
  if (!t.Utf16() && !t.ansi_ && t.mark_.empty() && gbkLines && !utf8Lines) t.newLines_ = Encoding::Gbk;
  return t;
}

// lf_ is two bytes in UTF-16, so a line with an odd trailing byte never counts as ended.
bool ProfileText::EndsWithLf(std::string_view raw) const {
  // In UTF-16 only a whole unit at a unit's place ends a line.
  return raw.size() >= lf_.size() && raw.size() % lf_.size() == 0 && raw.substr(raw.size() - lf_.size()) == lf_;
}

std::size_t ProfileText::LineEndStart(std::string_view raw) const {
  if (!Utf16()) {
    std::size_t n = raw.size();
    while (n > 0 && (raw[n - 1] == '\n' || raw[n - 1] == '\r')) --n;
    return n;
  }
  const std::size_t lo = form_ == Encoding::Utf16LE ? 0 : 1;
  // An odd last byte is dropped first, then whole units whose high byte is zero and whose low byte
  // is CR or LF; lo is the low byte's place in a unit.
  std::size_t n = raw.size() - raw.size() % 2;
  while (n >= 2 && raw[n - 2 + (1 - lo)] == '\0' && (raw[n - 2 + lo] == '\n' || raw[n - 2 + lo] == '\r')) n -= 2;
  return n;
}

std::string ProfileText::Decode(std::string_view raw) const {
  const std::string_view text = raw.substr(0, LineEndStart(raw));
  if (Utf16()) return Utf16BytesToUtf8(text, form_ == Encoding::Utf16BE);
  // Outside the ANSI calls, a line that is valid UTF-8 is kept as is and any other is read as code
  // page 936.
  if (ansi_ || !IsValidUtf8(text)) return Cp936ToUtf8(text);
  return std::string(text);
}

std::string ProfileText::Encode(const std::string& text, Encoding wanted) const {
  switch (wanted) {
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
      std::string out;
      for (const char16_t u : Utf8ToUtf16(text)) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out += wanted == Encoding::Utf16LE ? std::string{lo, hi} : std::string{hi, lo};
      }
      return out;
    }
    case Encoding::Gbk: {
      std::string gbk = Utf8ToCp936(text);
      // GBK that the next read would take for UTF-8, or that lost characters, is not what was set.
      if (ansi_ || gbk == text || (!IsValidUtf8(gbk) && Cp936ToUtf8(gbk) == text)) return gbk;
      // Otherwise the UTF-8 bytes are written, so Decode reads back the same text.
      return text;
    }
    case Encoding::Utf8:
      break;
  }
  return text;
}

ProfileText::Encoding ProfileText::EncodingOf(std::string_view raw) const {
  if (Utf16()) return form_;
  if (ansi_) return Encoding::Gbk;
  const std::string_view text = raw.substr(0, LineEndStart(raw));
  // An ASCII line follows the file's new-line encoding, so a rewritten ASCII key line in a GBK
  // file is written as GBK.
  if (IsAscii(text)) return newLines_;
  return IsValidUtf8(text) ? Encoding::Utf8 : Encoding::Gbk;
}

void ProfileText::SetLine(std::size_t index, const std::string& text) {
  Line& line = lines_[index];
  // The line keeps its own terminator, or none for a last line that had none.
  const std::string end = line.bytes.substr(LineEndStart(line.bytes));
  line.bytes = Encode(text, EncodingOf(line.bytes)) + end;
  line.text = Decode(line.bytes);
}

// Run before inserting after a line; only the last line can lack a terminator, since Load cut
// every other line at an LF.
void ProfileText::EnsureLineEnd(std::size_t index) {
  std::string& bytes = lines_[index].bytes;
  if (Utf16() && bytes.size() % 2 != 0) bytes.pop_back();  // half a unit: no character to keep
  if (!EndsWithLf(bytes)) bytes += eol_;
}

void ProfileText::InsertLine(std::size_t index, const std::string& text) {
  if (index > 0) EnsureLineEnd(index - 1);
  Line line{Encode(text, newLines_) + eol_, {}};
  line.text = Decode(line.bytes);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

void ProfileText::EraseLines(std::size_t first, std::size_t end) {
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first), lines_.begin() + static_cast<std::ptrdiff_t>(end));
}

std::string ProfileText::Bytes() const {
  std::string bytes = mark_;
  for (const Line& line : lines_) bytes += line.bytes;
  return bytes;
}

}  // namespace platform
