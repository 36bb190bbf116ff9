/*
 * Speaks the byte level of the TDS protocol for a test server. Packets splits a message into
 * packets, PreLoginReply and LoginAck answer a connecting client, ParseLogin reads its login
 * record, and the token writers (EnvChange, Message, Done, RowSet) build the reply stream. Writer
 * gathers bytes little-endian unless a method says otherwise. RowSet first picks a wire type for
 * each column with Choose, from the column's declared ODBC type and the values in it. It then
 * writes the column metadata, then one row token per row through Cell. BatchText takes the UTF-16
 * SQL text out of a batch request after its headers.
 */
#include "support/TdsWire.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OdbcApi.h"
#include "TsqlRewrite.h"
#include "platform/TextCodec.h"
#include "platform/Utf16Append.h"

namespace vqtest::tds {
namespace {

constexpr std::uint8_t kTokColMetadata = 0x81;
constexpr std::uint8_t kTokError = 0xAA;
constexpr std::uint8_t kTokInfo = 0xAB;
constexpr std::uint8_t kTokLoginAck = 0xAD;
constexpr std::uint8_t kTokRow = 0xD1;
constexpr std::uint8_t kTokEnvChange = 0xE3;
constexpr std::uint8_t kTokDone = 0xFD;

// Nullable fixed-length types: every value carries a length byte, and a null has length 0.
constexpr std::uint8_t kIntN = 0x26;
constexpr std::uint8_t kBitN = 0x68;
constexpr std::uint8_t kFltN = 0x6D;
constexpr std::uint8_t kDecimalN = 0x6A;
constexpr std::uint8_t kDateTimeN = 0x6F;
constexpr std::uint8_t kBigVarBinary = 0xA5;
constexpr std::uint8_t kBigVarChar = 0xA7;
constexpr std::uint8_t kNVarChar = 0xE7;
constexpr std::uint8_t kText = 0x23;  // text and ntext: the old large types, sent with a text pointer
constexpr std::uint8_t kNText = 0x63;
constexpr std::uint16_t kMaxLen = 0xFFFF;  // (max) types, values in partly-length-prefixed form
constexpr std::size_t kShortLimit = 8000;  // bytes a non-(max) column holds

std::u16string Wide(const std::string& utf8) { return platform::Wtf8ToUtf16(utf8); }

// No bounds check here; ParseLogin and BatchText check the size before reading.
std::uint16_t Rd16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
std::uint32_t Rd32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Reads `chars` UTF-16 code units from `offset` and converts them to UTF-8 in `out`. Returns
// false, with `out` untouched, when they would run past the buffer.
bool Utf16At(const Bytes& b, std::size_t offset, std::size_t chars, std::string& out) {
  if (offset + chars * 2 > b.size()) return false;
  std::u16string w;
  for (std::size_t i = 0; i < chars; ++i) w.push_back(Rd16(b, offset + 2 * i));
  out.clear();
  platform::AppendUtf16AsWtf8(out, w);
  return true;
}

// How one column travels.
struct Wire {
  std::uint8_t type = kNVarChar;
  std::uint8_t len = 0;  // fixed-length types: value bytes
  // 0 marks a fixed-length type, which uses `len`; any other value marks a variable-length one,
  // and kMaxLen means the value is sent in PLP chunks.
  std::uint16_t maxLen = 0;
  std::uint8_t precision = 0, scale = 0;
  bool narrow = false;  // varchar: code page 936 bytes
  [[nodiscard]] bool Plp() const { return maxLen == kMaxLen; }
  [[nodiscard]] bool Lob() const { return type == kText || type == kNText; }
};

// The value as text: integers in decimal, reals with 15 significant digits (0.1 gives "0.1", 1e20
// gives "1e+20"), anything else as its stored string.
std::string CellText(const vqodbc::Value& v) {
  switch (v.type) {
    case vqodbc::Value::Type::Int:
      return std::to_string(v.i);
    case vqodbc::Value::Type::Real: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.15g", v.d);
      return buf;
    }
    default:
      return v.s;
  }
}

// The bytes a character value takes on the wire: code page 936 when `narrow`, else UTF-16
// little-endian at two bytes a unit, so "ab" gives 4 bytes. Choose measures values with it, so the
// measured and the sent lengths agree.
std::string TextBytes(const vqodbc::Value& v, bool narrow) {
  const std::string text = CellText(v);
  if (narrow) return platform::Utf8ToCp936(vqodbc::CodePageText(text));
  const std::u16string w = Wide(text);
  std::string out;
  for (char16_t c : w) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// Bytes of a decimal value, sign byte included, by precision: 1–9 gives 5, 10–19 gives 9, 20–28
// gives 13, and above that 17.
std::uint8_t DecimalBytes(int precision) {
  return precision <= 9 ? 5 : precision <= 19 ? 9 : precision <= 28 ? 13 : 17;
}

// Picks how column `col` travels. Fixed-width ODBC types map straight to a fixed-length type.
// Character and binary columns become variable-length with their declared size in bytes; they
// switch to the (max) form when that size or the longest value is over 8000 bytes, or, for
// characters, when the longest value exceeds the declared size. An untyped column (0) goes as
// 8-byte integers when every non-null value is an Int, as doubles when each is an Int or Real, and
// otherwise as nvarchar.
Wire Choose(const vqodbc::Column& c, const std::vector<std::vector<vqodbc::Value>>& rows, std::size_t col) {
  Wire w;
  const vqodbc::TypeInfo& t = c.type;
  // Nulls are skipped, so a column of only nulls keeps allInt and allNum true; the rows.empty()
  // checks below catch only a column with no rows at all.
  bool allInt = true;
  bool allNum = true;
  std::size_t longest = 0;
  const bool narrowType = t.sqlType == SQL_CHAR || t.sqlType == SQL_VARCHAR || t.sqlType == SQL_LONGVARCHAR;
  for (const auto& row : rows) {
    const vqodbc::Value& v = row[col];
    if (v.type == vqodbc::Value::Type::Null) continue;
    allInt = allInt && v.type == vqodbc::Value::Type::Int;
    allNum = allNum && (v.type == vqodbc::Value::Type::Int || v.type == vqodbc::Value::Type::Real);
    longest = std::max(longest, TextBytes(v, narrowType).size());
  }
  switch (t.sqlType) {
    case SQL_BIT:
      w.type = kBitN;
      w.len = 1;
      return w;
    case SQL_TINYINT:
      w.type = kIntN;
      w.len = 1;
      return w;
    case SQL_SMALLINT:
      w.type = kIntN;
      w.len = 2;
      return w;
    case SQL_INTEGER:
      w.type = kIntN;
      w.len = 4;
      return w;
    case SQL_BIGINT:
      w.type = kIntN;
      w.len = 8;
      return w;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      w.type = kFltN;
      w.len = 8;
      return w;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      w.type = kDecimalN;
      // Precision is capped at 38. E.g. columnSize 10 with digits 2 gives precision 10, scale 2
      // and len 9.
      w.precision = static_cast<std::uint8_t>(std::min<long>(t.columnSize, 38));
      w.scale = static_cast<std::uint8_t>(t.digits);
      w.len = DecimalBytes(w.precision);
      return w;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_DATE:
      w.type = kDateTimeN;
      w.len = 8;
      return w;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
      // Long character types always go as text/ntext, whatever the value lengths.
      w.narrow = t.sqlType == SQL_LONGVARCHAR;
      w.type = w.narrow ? kText : kNText;
      return w;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      w.type = kBigVarBinary;
      // E.g. columnSize 16 with values up to 16 bytes gives maxLen 16. A size of 0 still gives 1,
      // since maxLen 0 would mean a fixed-length type to Cell and RowSet.
      w.maxLen = t.columnSize > static_cast<long>(kShortLimit) || longest > kShortLimit
                     ? kMaxLen
                     : static_cast<std::uint16_t>(std::max<long>(t.columnSize, 1));
      return w;
    case 0:
      if (!rows.empty() && allInt) {
        w.type = kIntN;
        w.len = 8;
        return w;
      }
      if (!rows.empty() && allNum) {
        w.type = kFltN;
        w.len = 8;
        return w;
      }
      break;
    default:
      break;
  }
  w.narrow = narrowType;
  // Declared size in bytes: characters count once when narrow and twice for UTF-16, so
  // WVARCHAR(50) declares 100; an untyped column declares 4000.
  const std::size_t declared = t.sqlType == 0 ? 4000 : static_cast<std::size_t>(t.columnSize) * (w.narrow ? 1 : 2);
  w.type = w.narrow ? kBigVarChar : kNVarChar;
  // E.g. VARCHAR(50) with a longest value of 60 bytes goes as (max). The floor of 2 keeps maxLen
  // nonzero for a zero-size column.
  w.maxLen = declared > kShortLimit || longest > declared
                 ? kMaxLen
                 : static_cast<std::uint16_t>(std::max<std::size_t>(declared, 2));
  return w;
}

// Days from 1970-01-01 to a Gregorian date with months 1–12. Counting years from March puts the
// leap day at their end. E.g. 1970-01-01 gives 0 and 1900-01-01 gives -25567.
long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Scaled integer of a decimal value; false when the text is no number.
bool Scaled(const vqodbc::Value& v, int scale, bool& negative, unsigned __int128& out) {
  std::string text;
  // A real is printed with exactly `scale` decimals first, so 1.5 at scale 2 reads as "1.50".
  if (v.type == vqodbc::Value::Type::Real) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", scale, v.d);
    text = buf;
  } else {
    text = CellText(v);
  }
  // Digits accumulate into one integer. Digits past `scale` decimals are dropped, not rounded, and
  // the loop after the scan makes up missing ones: "12.345" at scale 2 gives 1234, and "7" gives
  // 700.
  std::size_t i = 0;
  negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  out = 0;
  int decimals = -1;
  bool any = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    // Any other character, an exponent or a second point included, means the text is no number.
    if (c < '0' || c > '9') return false;
    any = true;
    if (decimals >= 0) {
      if (decimals == scale) continue;
      ++decimals;
    }
    out = out * 10 + static_cast<unsigned>(c - '0');
  }
  for (int k = decimals < 0 ? 0 : decimals; k < scale; ++k) out *= 10;
  // A sign or point without any digit is no number either.
  return any;
}

// Writes a PLP value: the total length in 64 bits, the bytes as one chunk behind a 32-bit length,
// then the zero-length chunk that ends it. An empty value is just length 0 and the terminator.
void Plp(Writer& w, const std::string& bytes) {
  w.U64(bytes.size());
  if (!bytes.empty()) {
    w.U32(static_cast<std::uint32_t>(bytes.size()));
    w.Raw(bytes.data(), bytes.size());
  }
  w.U32(0);
}

// Writes one value in the form `col` chose. Each null is a length that marks null: 0 for text
// pointers and fixed-length types, 0xFFFF for short variable-length types, and all ones for PLP.
void Cell(Writer& w, const Wire& col, const vqodbc::Value& v) {
  const bool null = v.type == vqodbc::Value::Type::Null;
  if (col.Lob()) {
    // A null has no text pointer; a value has a 16-byte pointer and an 8-byte time stamp first.
    if (null) {
      w.U8(0);
      return;
    }
    w.U8(16);
    const Bytes pointer(24, 0x01);
    w.Raw(pointer.data(), pointer.size());
    const std::string bytes = TextBytes(v, col.narrow);
    w.U32(static_cast<std::uint32_t>(bytes.size()));
    w.Raw(bytes.data(), bytes.size());
    return;
  }
  if (col.maxLen != 0) {
    if (null) {
      if (col.Plp())
        w.U64(~0ULL);
      else
        w.U16(0xFFFF);
      return;
    }
    // Binary columns send the stored string's bytes unchanged; the others are converted as Choose
    // measured them.
    const std::string bytes = col.type == kBigVarBinary ? v.s : TextBytes(v, col.narrow);
    if (col.Plp()) {
      Plp(w, bytes);
    } else {
      w.U16(static_cast<std::uint16_t>(bytes.size()));
      w.Raw(bytes.data(), bytes.size());
    }
    return;
  }
  if (null) {
    w.U8(0);
    return;
  }
  switch (col.type) {
    case kIntN:
    case kBitN: {
      // Text is parsed as a base-10 integer, giving 0 when there is no number. The value's `len`
      // low bytes are written little-endian, so -1 as INTEGER is FF FF FF FF.
      const std::int64_t n = v.type == vqodbc::Value::Type::Int    ? v.i
                             : v.type == vqodbc::Value::Type::Real ? static_cast<std::int64_t>(v.d)
                                                                   : std::strtoll(v.s.c_str(), nullptr, 10);
      w.U8(col.len);
      for (int b = 0; b < col.len; ++b) w.U8(static_cast<std::uint8_t>(static_cast<std::uint64_t>(n) >> (8 * b)));
      return;
    }
    case kFltN: {
      // Always an 8-byte double, even for SQL_REAL, matching the len 8 Choose gives every float
      // column.
      const double d = v.type == vqodbc::Value::Type::Int    ? static_cast<double>(v.i)
                       : v.type == vqodbc::Value::Type::Real ? v.d
                                                             : std::strtod(v.s.c_str(), nullptr);
      std::uint64_t bits = 0;
      std::memcpy(&bits, &d, sizeof bits);
      w.U8(8);
      w.U64(bits);
      return;
    }
    case kDecimalN: {
      bool negative = false;
      unsigned __int128 mag = 0;
      // A value that does not read as a number is sent as null.
      if (!Scaled(v, col.scale, negative, mag)) {
        w.U8(0);
        return;
      }
      w.U8(col.len);
      // Sign byte 1 for positive or zero and 0 for negative, then len - 1 magnitude bytes, low
      // first. E.g. 1.5 in DECIMAL(10,2) is 9, 1, then 150 in eight bytes.
      w.U8(negative ? 0 : 1);
      for (int b = 0; b < col.len - 1; ++b) w.U8(static_cast<std::uint8_t>(mag >> (8 * b)));
      return;
    }
    case kDateTimeN: {
      vqodbc::Stamp s;
      if (!vqodbc::ParseStamp(CellText(v), s)) {
        w.U8(0);
        return;
      }
      // Days since 1900-01-01 (1900-01-02 gives 1), and the time in 1/300 seconds with
      // milliseconds rounded to the nearest tick. E.g. 00:00:01.500 gives 300 + (150000 + 500) /
      // 1000 = 450. A stamp that does not parse goes as null.
      const long days = DaysFromCivil(s.year, s.month, s.day) - DaysFromCivil(1900, 1, 1);
      const long ms = s.nanos / 1000000;
      const std::uint32_t ticks =
          static_cast<std::uint32_t>((s.hour * 3600L + s.minute * 60L + s.second) * 300L + (ms * 300 + 500) / 1000);
      w.U8(8);
      w.U32(static_cast<std::uint32_t>(days));
      w.U32(ticks);
      return;
    }
    default:
      w.U8(0);
  }
}

}  // namespace

void Writer::U16(std::uint16_t v) {
  U8(static_cast<std::uint8_t>(v));
  U8(static_cast<std::uint8_t>(v >> 8));
}
// Big-endian, as the pre-login option table needs.
void Writer::U16Be(std::uint16_t v) {
  U8(static_cast<std::uint8_t>(v >> 8));
  U8(static_cast<std::uint8_t>(v));
}
void Writer::U32(std::uint32_t v) {
  U16(static_cast<std::uint16_t>(v));
  U16(static_cast<std::uint16_t>(v >> 16));
}
void Writer::U64(std::uint64_t v) {
  U32(static_cast<std::uint32_t>(v));
  U32(static_cast<std::uint32_t>(v >> 32));
}
void Writer::Raw(const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  out_.insert(out_.end(), b, b + n);
}
void Writer::Utf16(const std::string& utf8) {
  for (char16_t c : Wide(utf8)) U16(c);
}
// B_VARCHAR: a one-byte count of UTF-16 units, not bytes, then the text.
void Writer::BVarChar(const std::string& utf8) {
  U8(static_cast<std::uint8_t>(Wide(utf8).size()));
  Utf16(utf8);
}
// US_VARCHAR: the same with a 16-bit count.
void Writer::UsVarChar(const std::string& utf8) {
  U16(static_cast<std::uint16_t>(Wide(utf8).size()));
  Utf16(utf8);
}

// Splits `payload` into packets of at most `packetSize` bytes. Each packet has an 8-byte header:
// the type, status 1 on the last packet and 0 before it, the big-endian length including the
// header, two zero bytes, a number counting from 1, and a zero byte. E.g. 10000 bytes at 4096 go
// as 4088, 4088 and 1824. An empty payload still gives one header-only packet marked last.
Bytes Packets(std::uint8_t type, const Bytes& payload, std::size_t packetSize) {
  Bytes out;
  const std::size_t room = packetSize - 8;
  std::size_t at = 0;
  std::uint8_t id = 1;
  do {
    const std::size_t n = std::min(room, payload.size() - at);
    const bool last = at + n == payload.size();
    const std::size_t len = n + 8;
    out.insert(out.end(), {type, static_cast<std::uint8_t>(last ? 1 : 0), static_cast<std::uint8_t>(len >> 8),
                           static_cast<std::uint8_t>(len), 0, 0, id++, 0});
    out.insert(out.end(), payload.begin() + static_cast<long>(at), payload.begin() + static_cast<long>(at + n));
    at += n;
  } while (at < payload.size());
  return out;
}

Bytes PreLoginReply() {
  // Options VERSION (6 bytes), ENCRYPTION (1), INSTOPT (1), MARS (1), then the terminator.
  Writer w;
  // Each option entry takes 5 bytes and the list ends with one byte, so the data starts at 21:
  // VERSION at 21, ENCRYPTION at 27, INSTOPT at 28 and MARS at 29.
  const std::uint16_t base = 4 * 5 + 1;
  const struct {
    std::uint8_t token;
    std::uint16_t len;
  } options[] = {{0, 6}, {1, 1}, {2, 1}, {4, 1}};
  std::uint16_t at = base;
  for (const auto& o : options) {
    w.U8(o.token);
    w.U16Be(at);
    w.U16Be(o.len);
    at = static_cast<std::uint16_t>(at + o.len);
  }
  w.U8(0xFF);
  w.Raw("\x0F\x00\x07\xD0\x00\x00", 6);
  w.U8(2);  // encryption not supported
  w.U8(0);
  w.U8(0);
  return w.Data();
}

// The first 32 bits must equal the record's size. Each text field is a 16-bit offset from the
// record's start and a 16-bit length in UTF-16 units, kept at a fixed place (host at 36, user at
// 40, password at 44). Returns false when the record is short or a field runs past its end.
bool ParseLogin(const Bytes& b, Login& out) {
  if (b.size() < 94 || Rd32(b, 0) != b.size()) return false;
  out.tdsVersion = Rd32(b, 4);
  out.packetSize = Rd32(b, 8);
  auto field = [&b](std::size_t at, std::string& s) { return Utf16At(b, Rd16(b, at), Rd16(b, at + 2), s); };
  if (!field(36, out.host) || !field(40, out.user) || !field(48, out.app) || !field(52, out.server) ||
      !field(68, out.database))
    return false;
  // The password's bytes have their nibbles swapped and are xor'ed with 0xA5.
  Bytes pwd;
  const std::size_t off = Rd16(b, 44);
  const std::size_t chars = Rd16(b, 46);
  if (off + chars * 2 > b.size()) return false;
  for (std::size_t i = 0; i < chars * 2; ++i) {
    // Undoes the encoding by xor, then swap: the byte 0xB3 becomes 0x16, then 0x61.
    const std::uint8_t x = b[off + i] ^ 0xA5;
    pwd.push_back(static_cast<std::uint8_t>((x << 4) | (x >> 4)));
  }
  return Utf16At(pwd, 0, chars, out.password);
}

// An environment change token: the type, then new and old values as B_VARCHAR, behind a 16-bit
// body length.
void EnvChange(Writer& w, std::uint8_t type, const std::string& newValue, const std::string& oldValue) {
  Writer body;
  body.U8(type);
  body.BVarChar(newValue);
  body.BVarChar(oldValue);
  w.U8(kTokEnvChange);
  w.U16(static_cast<std::uint16_t>(body.Data().size()));
  w.Raw(body.Data().data(), body.Data().size());
}

// The same with raw byte values, each behind a one-byte length, for values that are not text.
void EnvChangeBytes(Writer& w, std::uint8_t type, const Bytes& newValue, const Bytes& oldValue) {
  Writer body;
  body.U8(type);
  body.U8(static_cast<std::uint8_t>(newValue.size()));
  body.Raw(newValue.data(), newValue.size());
  body.U8(static_cast<std::uint8_t>(oldValue.size()));
  body.Raw(oldValue.data(), oldValue.size());
  w.U8(kTokEnvChange);
  w.U16(static_cast<std::uint16_t>(body.Data().size()));
  w.Raw(body.Data().data(), body.Data().size());
}

// Interface byte 1, then the TDS version most significant byte first, unlike the rest of the
// stream, then the server name and its version bytes.
void LoginAck(Writer& w, std::uint32_t tdsVersion) {
  Writer body;
  body.U8(1);
  for (int b = 3; b >= 0; --b) body.U8(static_cast<std::uint8_t>(tdsVersion >> (8 * b)));
  body.BVarChar("Test SQL Server");
  body.Raw("\x0F\x00\x07\xD0", 4);
  w.U8(kTokLoginAck);
  w.U16(static_cast<std::uint16_t>(body.Data().size()));
  w.Raw(body.Data().data(), body.Data().size());
}

// Message number, state, severity, the text, the server name, an empty procedure name and line
// number 1, behind a 16-bit length.
void Message(Writer& w, bool error, std::int32_t number, std::uint8_t state, std::uint8_t severity,
             const std::string& text) {
  Writer body;
  body.U32(static_cast<std::uint32_t>(number));
  body.U8(state);
  body.U8(severity);
  body.UsVarChar(text);
  body.BVarChar("TESTSQL");
  body.BVarChar("");
  body.U32(1);
  w.U8(error ? kTokError : kTokInfo);
  w.U16(static_cast<std::uint16_t>(body.Data().size()));
  w.Raw(body.Data().data(), body.Data().size());
}

void Done(Writer& w, std::uint16_t status, std::uint64_t rows) {
  w.U8(kTokDone);
  w.U16(status);
  w.U16(0xC1);  // SELECT; the client does not read it
  w.U64(rows);
}

Bytes Collation() { return {0x04, 0x08, 0xD0, 0x00, 0x00}; }

// Each row must hold at least one value per column, as Choose and Cell index rows by column.
void RowSet(Writer& w, const vqodbc::Result& r) {
  std::vector<Wire> wires;
  for (std::size_t c = 0; c < r.columns.size(); ++c) wires.push_back(Choose(r.columns[c], r.rows, c));
  w.U8(kTokColMetadata);
  w.U16(static_cast<std::uint16_t>(r.columns.size()));
  const Bytes collation = Collation();
  for (std::size_t c = 0; c < r.columns.size(); ++c) {
    const Wire& x = wires[c];
    // User type 0, then flags with only the nullable bit.
    w.U32(0);
    w.U16(r.columns[c].nullable ? 0x0001 : 0x0000);
    w.U8(x.type);
    if (x.Lob()) {
      // Text and ntext differ only in the maximum length sent. Both carry the collation and a
      // table name, "t" when the column names none.
      w.U32(x.narrow ? 0x7FFFFFFFu : 0x7FFFFFFEu);
      w.Raw(collation.data(), collation.size());
      w.U8(1);  // the table name, in one part
      w.UsVarChar(r.columns[c].table.empty() ? "t" : r.columns[c].table);
    } else if (x.maxLen != 0) {
      w.U16(x.maxLen);
      // Binary columns carry no collation.
      if (x.type != kBigVarBinary) w.Raw(collation.data(), collation.size());
    } else {
      w.U8(x.len);
      if (x.type == kDecimalN) {
        w.U8(x.precision);
        w.U8(x.scale);
      }
    }
    w.BVarChar(r.columns[c].name);
  }
  for (const auto& row : r.rows) {
    w.U8(kTokRow);
    for (std::size_t c = 0; c < wires.size(); ++c) Cell(w, wires[c], row[c]);
  }
}

// A 32-bit headers length, which counts its own 4 bytes, then UTF-16 text to the end. E.g. headers
// of 22 in a 30-byte payload leave 4 characters. A headers length below 4 or past the end is
// rejected, as is one that leaves an odd byte count.
bool BatchText(const Bytes& payload, std::string& utf8) {
  if (payload.size() < 4) return false;
  const std::size_t headers = Rd32(payload, 0);
  if (headers < 4 || headers > payload.size() || (payload.size() - headers) % 2 != 0) return false;
  return Utf16At(payload, headers, (payload.size() - headers) / 2, utf8);
}

}  // namespace vqtest::tds
