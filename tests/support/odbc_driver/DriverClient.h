/*
 * A test-side ODBC client. Conn owns one environment, one connection and one statement, connects
 * with SQLDriverConnectW, runs batches with SQLExecDirectW, and walks every result with
 * SQLMoreResults. For each result it keeps the return code, the first diagnostic, the column and
 * row counts, and all rows as UTF-8 text. W and U convert between UTF-8 and SQLWCHAR. DriverTest
 * gives each test a fresh TestOdbc database and sets the C.UTF-8 locale once per suite.
 */
#pragma once
// A small ODBC client for the driver's own tests: it goes through the unixODBC driver manager with
// the wide calls, as the agent's database module does, and reads every result of a batch.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "support/TestOdbc.h"

namespace drivertest {

using Row = std::vector<std::optional<std::string>>;

// The terminating zero lets callers pass SQL_NTS.
inline std::vector<SQLWCHAR> W(const std::string& utf8) {
  const std::u16string w = platform::Utf8ToUtf16(utf8);
  std::vector<SQLWCHAR> out(w.begin(), w.end());
  out.push_back(0);
  return out;
}

// Exactly n units are read, so no terminator is needed.
inline std::string U(const SQLWCHAR* w, std::size_t n) { return platform::Utf16ToUtf8(std::u16string(w, w + n)); }

// What one result of a batch gave the client.
struct Outcome {
  // The return code of Exec for the first result and of SQLMoreResults for each later one. state
  // and message are filled only when it is SQL_ERROR.
  SQLRETURN rc = SQL_SUCCESS;
  std::string state;
  std::string message;
  SQLSMALLINT columns = 0;
  SQLLEN rowCount = -1;
  std::vector<Row> rows;
};

class Conn {
 public:
  // The ODBC 3 version is set on the environment before the connection handle is allocated. A
  // failed connect leaves connected() false, with the diagnostic readable through ConnState.
  explicit Conn(const std::string& connectionString) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    Connect(connectionString);
  }
  ~Conn() {
    if (connected_) SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }

  // The statement handle is allocated only when the connect succeeds, so Exec needs a connected
  // Conn.
  SQLRETURN Connect(const std::string& connectionString) {
    auto cs = W(connectionString);
    connectRc_ = SQLDriverConnectW(dbc_, nullptr, cs.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    connected_ = SQL_SUCCEEDED(connectRc_);
    if (connected_) SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st_);
    return connectRc_;
  }
  void Disconnect() {
    SQLDisconnect(dbc_);  // statements are left for the driver to free
    connected_ = false;
  }

  [[nodiscard]] bool connected() const { return connected_; }
  [[nodiscard]] SQLHDBC dbc() const { return dbc_; }
  [[nodiscard]] SQLHSTMT stmt() const { return st_; }

  // SQL_CLOSE closes any cursor left open by the previous batch, so the one statement handle can
  // be reused.
  SQLRETURN Exec(const std::string& sql) {
    SQLFreeStmt(st_, SQL_CLOSE);
    auto text = W(sql);
    return SQLExecDirectW(st_, text.data(), SQL_NTS);
  }

  // Runs the batch and walks every result with SQLMoreResults, as the agent's database module does.
  std::vector<Outcome> RunAll(const std::string& sql) {
    std::vector<Outcome> all;
    SQLRETURN rc = Exec(sql);
    // The first result is always recorded, even when Exec returns SQL_NO_DATA; after that the loop
    // stops at SQL_NO_DATA. An insert followed by a select gives two outcomes, and an error result
    // is recorded before moving on.
    for (bool first = true; first || rc != SQL_NO_DATA; first = false) {
      Outcome o;
      o.rc = rc;
      if (rc == SQL_ERROR) {
        Diag(SQL_HANDLE_STMT, st_, o.state, o.message);
      } else {
        SQLNumResultCols(st_, &o.columns);
        SQLRowCount(st_, &o.rowCount);
        // Rows are fetched only when the result has columns, so a plain update contributes just
        // its row count.
        if (o.columns > 0) o.rows = Rows();
      }
      all.push_back(o);
      rc = SQLMoreResults(st_);
    }
    return all;
  }

  // The rows of the current result, every column read as wide text.
  std::vector<Row> Rows() {
    std::vector<Row> rows;
    SQLSMALLINT n = 0;
    SQLNumResultCols(st_, &n);
    while (SQL_SUCCEEDED(SQLFetch(st_))) {
      Row row;
      for (SQLUSMALLINT c = 1; c <= n; ++c) row.push_back(Text(c));
      rows.push_back(row);
    }
    return rows;
  }

  // One column of the fetched row, gathered piece by piece.
  std::optional<std::string> Text(SQLUSMALLINT column, SQLLEN bufferBytes = 512) {
    // bufferBytes is in bytes, so 512 gives 256 wide units.
    std::vector<SQLWCHAR> buf(static_cast<std::size_t>(bufferBytes / 2));
    std::u16string all;
    for (;;) {
      SQLLEN ind = 0;
      const SQLRETURN rc = SQLGetData(st_, column, SQL_C_WCHAR, buf.data(), bufferBytes, &ind);
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) return "<error>";
      if (ind == SQL_NULL_DATA) return std::nullopt;
      // On SQL_SUCCESS, ind is the byte length of what remains, halved to units. On truncation the
      // buffer is full and zero-terminated, so its length comes from scanning. The loop ends on
      // SQL_SUCCESS or SQL_NO_DATA, and a failing call gives the text "<error>".
      const std::size_t got = rc == SQL_SUCCESS ? static_cast<std::size_t>(ind / 2) : std::char_traits<SQLWCHAR>::length(buf.data());
      all.append(buf.data(), buf.data() + got);
      if (rc == SQL_SUCCESS) break;
    }
    return platform::Utf16ToUtf8(all);
  }

  // Only the first diagnostic record is read. The state is its five characters, and the outputs
  // stay unchanged when there is no record.
  static void Diag(SQLSMALLINT type, SQLHANDLE h, std::string& state, std::string& message,
                   SQLINTEGER* nativeError = nullptr) {
    SQLWCHAR s[6] = {};
    SQLWCHAR m[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRecW(type, h, 1, s, &native, m, 1024, &len))) {
      if (nativeError != nullptr) *nativeError = native;
      state = U(s, 5);
      message = U(m, static_cast<std::size_t>(len));
    }
  }
  std::string StmtState() {
    std::string s, m;
    Diag(SQL_HANDLE_STMT, st_, s, m);
    return s;
  }
  std::string ConnState() {
    std::string s, m;
    Diag(SQL_HANDLE_DBC, dbc_, s, m);
    return s;
  }

  // "state|native|message" of the connection's first diagnostic record.
  std::string ConnDiag() {
    std::string s, m;
    SQLINTEGER native = 0;
    Diag(SQL_HANDLE_DBC, dbc_, s, m, &native);
    return s + "|" + std::to_string(native) + "|" + m;
  }

  // Returns the first column of the first row of the first result that has rows. A NULL cell gives
  // nullopt, and the text "<no rows>" is returned when no result has rows.
  std::optional<std::string> Value(const std::string& sql) {
    const auto out = RunAll(sql);
    for (const auto& o : out)
      if (!o.rows.empty()) return o.rows[0][0];
    return "<no rows>";
  }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  SQLHSTMT st_ = SQL_NULL_HSTMT;
  SQLRETURN connectRc_ = SQL_ERROR;
  bool connected_ = false;
};

// Run asserts that the batch succeeds and prints both the error and the batch text when it fails.
class DriverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { std::setlocale(LC_ALL, "C.UTF-8"); }
  void Run(const std::string& sql) {
    std::string error;
    ASSERT_TRUE(db.RunTsql(sql, &error)) << error << "\n" << sql;
  }
  vqtest::TestOdbc db;
};

}  // namespace drivertest
