#pragma once
// Text conversions at the edges of the programs. Inside, text is UTF-8 std::string; where the
// Windows programs counted characters they counted UTF-16 code units, so lengths and positions
// that must match theirs go through Utf16Length and the UTF-16 forms here. Code page 936 (GBK)
// appears only where files or ciphers carry ANSI bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Invalid UTF-8 sequences become U+FFFD, one per offending byte.
[[nodiscard]] std::u16string Utf8ToUtf16(std::string_view utf8);
// The code point at utf8[pos], advancing pos past it; an invalid sequence gives U+FFFD and
// advances one byte, as Utf8ToUtf16 reads it. pos must be below utf8.size().
[[nodiscard]] char32_t DecodeUtf8At(std::string_view utf8, std::size_t& pos);
// Unpaired surrogates become U+FFFD.
[[nodiscard]] std::string Utf16ToUtf8(std::u16string_view utf16);
// Texts that must keep every UTF-16 unit (database cells) are held as WTF-8: UTF-8 in which an
// unpaired surrogate stands in its own three-byte form (ED A0..BF 80..BF), which UTF-8 readers
// take for invalid bytes. These read that form back as the unit; otherwise they are
// Utf8ToUtf16 and DecodeUtf8At. Utf16Append.h has the writing side.
[[nodiscard]] std::u16string Wtf8ToUtf16(std::string_view wtf8);
[[nodiscard]] char32_t DecodeWtf8At(std::string_view wtf8, std::size_t& pos);
[[nodiscard]] bool IsValidUtf8(std::string_view bytes);
// Bytes as UTF-8 text: valid UTF-8 is kept as it is, anything else has each offending byte
// replaced by U+FFFD.
[[nodiscard]] std::string SanitizeUtf8(std::string_view bytes);
// UTF-16 bytes (two a unit, big- or little-endian) to UTF-8; an odd last byte is dropped and
// unpaired surrogates become U+FFFD.
[[nodiscard]] std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian);
// Number of UTF-16 code units of a UTF-8 text (a character outside the BMP counts two).
[[nodiscard]] std::size_t Utf16Length(std::string_view utf8);
// Characters [pos, pos+count), positions counted in UTF-16 units from 0. Out-of-range parts are
// clipped.
[[nodiscard]] std::string Utf16Mid(std::string_view utf8, std::size_t pos, std::size_t count);

// GBK bytes to UTF-8; bytes that do not decode become U+FFFD.
[[nodiscard]] std::string Cp936ToUtf8(std::string_view gbk);
// UTF-8 to GBK; characters GBK cannot hold become '?'.
[[nodiscard]] std::string Utf8ToCp936(std::string_view utf8);

// ASCII-only case folding, for names the programs themselves spell (Chinese has no case).
[[nodiscard]] std::string AsciiUpper(std::string_view s);
[[nodiscard]] std::string AsciiLower(std::string_view s);
// Whether two names are the same to Windows (files, keys, sections): equal once each UTF-16
// unit is upper-cased, beyond ASCII too ("ÉTÉ" and "été").
[[nodiscard]] bool SameText(std::string_view a, std::string_view b);

// Removes blanks, tabs, CR and LF at both ends.
[[nodiscard]] std::string TrimBlanks(std::string_view s);

}  // namespace platform
