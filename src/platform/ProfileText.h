#pragma once
// A profile (INI) file as lines of bytes, read as people save it and written back so that only
// the lines a call sets change:
// - a file that starts with a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian) is
//   UTF-16 throughout, lines included, as the Windows profile functions take it;
// - any other file is read line by line: a line of valid UTF-8 is UTF-8, any other line code
//   page 936 (GBK), so one line saved by an ANSI editor garbles no other; a UTF-8 mark is kept;
// - with ProfileCodePage::Ansi every line of a byte file is code page 936, as the Windows "A"
//   functions read it on a Chinese system.
// A set line keeps the encoding of the line it replaces (a line of ASCII takes the file's); a
// new line takes the file's: UTF-16 in a UTF-16 file, GBK in an ANSI call or a file whose
// non-ASCII lines are all GBK, UTF-8 otherwise. A text that would not read back as written in
// GBK (a character GBK lacks, or GBK bytes that are also valid UTF-8) is written as UTF-8, which
// the line-by-line reading takes back; ANSI calls write '?' there, as Windows does.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Profile.h"

namespace platform {

class ProfileText {
 public:
  struct Line {
    std::string bytes;  // as in the file, line end included
    std::string text;   // decoded, without the line end
  };

  // The file at `path` (a missing or unreadable file gives no lines and exists() false).
  static ProfileText Load(const std::string& path, ProfileCodePage cp);

  [[nodiscard]] bool exists() const { return exists_; }
  [[nodiscard]] const std::vector<Line>& lines() const { return lines_; }

  // Replaces the text of line `index`, keeping its line end and, where it can, its encoding.
  void SetLine(std::size_t index, const std::string& text);
  // Inserts a new line with `text` before line `index` (lines().size() appends), giving the line
  // before it a line end when it has none.
  void InsertLine(std::size_t index, const std::string& text);
  void EraseLines(std::size_t first, std::size_t end);

  // The whole file: its mark and every line's bytes.
  [[nodiscard]] std::string Bytes() const;

 private:
  enum class Encoding { Utf8, Gbk, Utf16LE, Utf16BE };

  [[nodiscard]] bool Utf16() const { return form_ == Encoding::Utf16LE || form_ == Encoding::Utf16BE; }
  [[nodiscard]] std::string Decode(std::string_view raw) const;
  [[nodiscard]] std::string Encode(const std::string& text, Encoding wanted) const;
  // The encoding a replacement of `raw` is written in.
  [[nodiscard]] Encoding EncodingOf(std::string_view raw) const;
  // The bytes of `raw` after its text: CR and LF, in units of the file.
  [[nodiscard]] std::size_t LineEndStart(std::string_view raw) const;
  [[nodiscard]] bool EndsWithLf(std::string_view raw) const;
  void EnsureLineEnd(std::size_t index);

  bool exists_ = false;
  bool ansi_ = false;
  Encoding form_ = Encoding::Utf8;      // UTF-16 forms for a marked file; else how bytes are read
  Encoding newLines_ = Encoding::Utf8;  // what a new line, or a set line of ASCII, is written in
  std::string mark_;
  std::string eol_;  // the first line end of the file (CR LF when none), for new lines
  std::string lf_;   // LF in the file's units
  std::vector<Line> lines_;
};

}  // namespace platform
