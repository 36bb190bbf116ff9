// Connecting, connection attributes, driver information and transactions.
#include <cstring>
#include <map>

#include "Handles.h"
#include "platform/TextCodec.h"

namespace vqodbc {
namespace {

// KEY=value;KEY={value with ; and }} inside};... Keys in upper case.
std::map<std::string, std::string> ParseConnectionString(const std::string& s) {
  // Reads pairs until no '=' is left, so a trailing ";" or a stray word without '=' is ignored.
  // For example, "DATABASE=a.db; PWD={x;}}y}" gives DATABASE="a.db" and PWD="x;}y".
  std::map<std::string, std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t eq = s.find('=', i);
    if (eq == std::string::npos) break;
    // Keys are trimmed and upper-cased, so "uid" and "UID" name the same entry; an empty key is
    // kept as "".
    const std::string key = platform::AsciiUpper(platform::TrimBlanks(s.substr(i, eq - i)));
    std::string value;
    std::size_t j = eq + 1;
    while (j < s.size() && s[j] == ' ') ++j;
    if (j < s.size() && s[j] == '{') {
      for (++j; j < s.size(); ++j) {
        if (s[j] == '}') {
          // A doubled "}}" inside braces stands for one literal '}'; the second brace is consumed
          // so it cannot close the value.
          if (j + 1 < s.size() && s[j + 1] == '}') {
            value += '}';
            ++j;
            continue;
          }
          // A single '}' closes the value. Anything between it and the next ';' is skipped and
          // dropped.
          ++j;
          break;
        }
        value += s[j];
      }
      while (j < s.size() && s[j] != ';') ++j;
    } else {
      // An unbraced value runs to the next ';' or the end and is trimmed. j is left on the ';' (or
      // at the end), so i = j + 1 starts the next pair or ends the loop.
      const std::size_t semi = s.find(';', j);
      value = platform::TrimBlanks(s.substr(j, semi == std::string::npos ? std::string::npos : semi - j));
      j = semi == std::string::npos ? s.size() : semi;
    }
    // A key given twice keeps its last value.
    out[key] = value;
    i = j + 1;
  }
  return out;
}

// The text goes out as UTF-16 into a byte-counted buffer. `length` gets the full byte length even
// when the text is cut, so the caller can size a second call. For example, "03.51" in 8 bytes is 3
// units plus a terminator, *length is 10, and 01004 is reported. A null buffer is a pure length
// query and gets no warning.
SQLRETURN PutInfoText(Dbc& dbc, const std::string& text, SQLPOINTER value, SQLSMALLINT capacity, SQLSMALLINT* length) {
  SQLLEN bytes = 0;
  const bool cut = PutWideBytes(text, value, capacity, &bytes);
  if (length != nullptr) *length = static_cast<SQLSMALLINT>(bytes);
  if (cut && value != nullptr) return Report(dbc, {"01004", 0, "String data, right truncated"}, SQL_SUCCESS_WITH_INFO);
  return SQL_SUCCESS;
}

// Writes sizeof(T) bytes without checking the capacity, so each caller's choice of u16 or u32
// fixes the width the client receives.
template <class T>
SQLRETURN PutInfoNumber(T v, SQLPOINTER value, SQLSMALLINT* length) {
  if (value != nullptr) std::memcpy(value, &v, sizeof v);
  if (length != nullptr) *length = sizeof v;
  return SQL_SUCCESS;
}

}  // namespace
}  // namespace vqodbc

using namespace vqodbc;

extern "C" {

// The connection string is parsed and server, user and database are stored on the handle before
// opening, so they stay set even when the open fails. The session is built locally and moved into
// the handle only after open, authenticate and autocommit all succeed; any failure leaves the
// handle unconnected and destroys the partial session. The window handle and completion mode are
// ignored.
SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC hdbc, SQLHWND, SQLWCHAR* in, SQLSMALLINT inLength, SQLWCHAR* out,
                                    SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT) {
  Dbc* dbc = As<Dbc>(hdbc);
  if (dbc == nullptr) return SQL_INVALID_HANDLE;
  Begin(*dbc);
  if (dbc->session) return Report(*dbc, {"08002", 0, "Connection name in use"});
  const std::string text = FromWide(in, inLength);
  auto keys = ParseConnectionString(text);
  // operator[] yields an empty string for an absent key, so a missing SERVER or UID is stored as
  // "".
  dbc->server = keys["SERVER"];
  dbc->user = keys["UID"];
  dbc->database = keys["DATABASE"];
  if (dbc->database.empty()) return Report(*dbc, {"08001", 0, "The connection string names no DATABASE (a SQLite file)."});
  auto session = std::make_unique<Session>();
  Diag error;
  if (!session->Open(dbc->database, error)) return Report(*dbc, error);
  // PWD is used only here and is not kept on the handle.
  if (!session->Authenticate(dbc->user, keys["PWD"], error)) return Report(*dbc, error);
  // An autocommit setting made before connecting is applied to the new session here.
  if (!session->SetAutocommit(dbc->autocommit, error)) return Report(*dbc, error);
  dbc->session = std::move(session);
  SQLLEN units = 0;
  // The completed connection string is the input text unchanged; outLength gets its whole length
  // in UTF-16 units.
  const bool cut = PutWide(text, out, outCapacity, &units);
  if (outLength != nullptr) *outLength = static_cast<SQLSMALLINT>(units);
  if (cut && out != nullptr) return Report(*dbc, {"01004", 0, "String data, right truncated"}, SQL_SUCCESS_WITH_INFO);
  return SQL_SUCCESS;
}

// Succeeds whether or not a session is open; CloseConnection frees every statement of the
// connection too.
SQLRETURN SQL_API SQLDisconnect(SQLHDBC hdbc) {
  Dbc* dbc = As<Dbc>(hdbc);
  if (dbc == nullptr) return SQL_INVALID_HANDLE;
  Begin(*dbc);
  CloseConnection(*dbc);
  return SQL_SUCCESS;
}

// The autocommit setting is carried in the pointer value itself. When connected, the session is
// changed first, and the flag is stored only if that works. When not connected, only the flag is
// stored, for SQLDriverConnectW to apply.
SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC hdbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
  Dbc* dbc = As<Dbc>(hdbc);
  if (dbc == nullptr) return SQL_INVALID_HANDLE;
  Begin(*dbc);
  if (attribute == SQL_ATTR_AUTOCOMMIT) {
    const bool on = reinterpret_cast<SQLULEN>(value) != SQL_AUTOCOMMIT_OFF;
    Diag error;
    if (dbc->session && !dbc->session->SetAutocommit(on, error)) return Report(*dbc, error);
    dbc->autocommit = on;
  }
  // Time-outs, isolation, packet size, SQL_ATTR_ANSI_APP and the rest change nothing here.
  return SQL_SUCCESS;
}

// Every numeric attribute is written as a 4-byte SQLUINTEGER whatever the capacity. Unknown
// attributes fail with HY092.
SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC hdbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                                     SQLINTEGER* length) {
  Dbc* dbc = As<Dbc>(hdbc);
  if (dbc == nullptr) return SQL_INVALID_HANDLE;
  Begin(*dbc);
  auto putNumber = [&](SQLUINTEGER v) {
    if (value != nullptr) std::memcpy(value, &v, sizeof v);
    if (length != nullptr) *length = sizeof v;
    return SQL_SUCCESS;
  };
  switch (attribute) {
    case SQL_ATTR_AUTOCOMMIT: return putNumber(dbc->autocommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF);
    // A handle with no session counts as dead, as does a session that reports itself dead.
    case SQL_ATTR_CONNECTION_DEAD: return putNumber(!dbc->session || dbc->session->Dead() ? SQL_CD_TRUE : SQL_CD_FALSE);
    case SQL_ATTR_TXN_ISOLATION: return putNumber(SQL_TXN_SERIALIZABLE);
    case SQL_ATTR_ACCESS_MODE: return putNumber(SQL_MODE_READ_WRITE);
    case SQL_ATTR_LOGIN_TIMEOUT:
    case SQL_ATTR_CONNECTION_TIMEOUT:
    case SQL_ATTR_ASYNC_ENABLE:
    case SQL_ATTR_ODBC_CURSORS: return putNumber(0);
    // The catalog is the DATABASE value. The call returns SQL_SUCCESS whether or not it was cut,
    // with `length` holding the full byte length.
    case SQL_ATTR_CURRENT_CATALOG: {
      SQLLEN bytes = 0;
      PutWideBytes(dbc->database, value, capacity, &bytes);
      if (length != nullptr) *length = static_cast<SQLINTEGER>(bytes);
      return SQL_SUCCESS;
    }
    default: return Report(*dbc, {"HY092", 0, "Invalid attribute/option identifier"});
  }
}

// Text answers go through PutInfoText as UTF-16 bytes. Numeric answers are 2 or 4 bytes, chosen
// per info type by u16 or u32.
SQLRETURN SQL_API SQLGetInfoW(SQLHDBC hdbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT capacity,
                              SQLSMALLINT* length) {
  Dbc* dbc = As<Dbc>(hdbc);
  if (dbc == nullptr) return SQL_INVALID_HANDLE;
  Begin(*dbc);
  auto text = [&](const std::string& s) { return PutInfoText(*dbc, s, value, capacity, length); };
  auto u16 = [&](SQLUSMALLINT v) { return PutInfoNumber(v, value, length); };
  auto u32 = [&](SQLUINTEGER v) { return PutInfoNumber(v, value, length); };
  switch (type) {
    case SQL_DRIVER_NAME: return text("libvq_test_odbc.so");
    case SQL_DRIVER_VER:
    case SQL_DBMS_VER: return text("01.00.0000");
    case SQL_DRIVER_ODBC_VER: return text("03.51");
    case SQL_DBMS_NAME: return text("Tessaly test SQL");
    case SQL_SERVER_NAME: return text(dbc->server);
    case SQL_DATABASE_NAME: return text(dbc->database);
    case SQL_USER_NAME: return text(dbc->user);
    case SQL_DATA_SOURCE_NAME: return text("");
    case SQL_IDENTIFIER_QUOTE_CHAR: return text("\"");
    case SQL_CATALOG_NAME_SEPARATOR: return text(".");
    case SQL_SEARCH_PATTERN_ESCAPE: return text("\\");
    case SQL_MULT_RESULT_SETS:
    case SQL_MULTIPLE_ACTIVE_TXN:
    case SQL_ACCESSIBLE_TABLES:
    case SQL_ACCESSIBLE_PROCEDURES:
    case SQL_PROCEDURES: return text("Y");
    case SQL_DATA_SOURCE_READ_ONLY:
    case SQL_NEED_LONG_DATA_LEN: return text("N");
    case SQL_CURSOR_COMMIT_BEHAVIOR:
    // Cursors stay open across both commit and rollback.
    case SQL_CURSOR_ROLLBACK_BEHAVIOR: return u16(SQL_CB_PRESERVE);
    case SQL_TXN_CAPABLE: return u16(SQL_TC_ALL);
    case SQL_MAX_CONCURRENT_ACTIVITIES:
    // Zero here means no fixed limit.
    case SQL_MAX_DRIVER_CONNECTIONS: return u16(0);
    case SQL_MAX_COLUMN_NAME_LEN:
    case SQL_MAX_TABLE_NAME_LEN:
    case SQL_MAX_SCHEMA_NAME_LEN:
    case SQL_MAX_CATALOG_NAME_LEN: return u16(128);
    case SQL_DEFAULT_TXN_ISOLATION:
    case SQL_TXN_ISOLATION_OPTION: return u32(SQL_TXN_SERIALIZABLE);
    case SQL_GETDATA_EXTENSIONS: return u32(SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND);
    case SQL_SCROLL_OPTIONS: return u32(SQL_SO_FORWARD_ONLY);
    case SQL_ASYNC_MODE: return u32(SQL_AM_NONE);
    case SQL_ODBC_INTERFACE_CONFORMANCE: return u32(SQL_OIC_CORE);
    default: return Report(*dbc, {"HY096", 0, "Information type out of range"});
  }
}

// For an environment handle, the list of connections is copied under the lock and then worked on
// without it. Each connection's diagnostics are cleared and any failure is recorded on that
// connection, not on the environment. Any completion other than SQL_COMMIT rolls back.
SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion) {
  std::vector<Dbc*> targets;
  if (type == SQL_HANDLE_DBC) {
    Dbc* dbc = As<Dbc>(handle);
    if (dbc == nullptr) return SQL_INVALID_HANDLE;
    targets.push_back(dbc);
  } else if (type == SQL_HANDLE_ENV) {
    Env* env = As<Env>(handle);
    if (env == nullptr) return SQL_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(env->lock);
    targets = env->dbcs;
  } else {
    return SQL_INVALID_HANDLE;
  }
  SQLRETURN rc = SQL_SUCCESS;
  for (Dbc* dbc : targets) {
    Begin(*dbc);
    // An unconnected connection is an error (08003) only when it was named directly; an
    // environment-wide call skips it.
    if (!dbc->session) {
      if (type == SQL_HANDLE_DBC) rc = Report(*dbc, {"08003", 0, "Connection not open"});
      continue;
    }
    Diag error;
    // Once any connection fails, rc stays SQL_ERROR; the remaining connections are still ended.
    if (!dbc->session->EndTran(completion == SQL_COMMIT, error)) rc = Report(*dbc, error);
  }
  return rc;
}

}  // extern "C"
