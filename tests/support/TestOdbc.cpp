/*
 * Sets up the ODBC configuration tests connect through and controls the test database.
 * InstallOdbcDrivers writes odbcinst.ini, an empty odbc.ini and a freetds.conf into a folder that
 * lasts the whole process, and points the unixODBC and FreeTDS environment variables at them. It
 * must run before the first connection; TestOdbc's constructor calls it. TestOdbc keeps a database
 * file in its own temporary folder and reaches it two ways: as T-SQL through the test driver
 * (RunTsql), and directly through SQLite (Run) to fill and read its vq_test_ tables. Other states
 * are marked with files beside the database.
 */
#include "support/TestOdbc.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/TextCodec.h"

namespace vqtest {
namespace {

using Params = std::vector<std::optional<std::string>>;

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

// Opens an existing file only, since there is no create flag, so a missing database throws; the
// handle SQLite returns even on failure is closed first. Waits up to 10 s for a lock rather than
// failing at once.
Db OpenDb(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    throw std::runtime_error("cannot open test database " + path);
  }
  sqlite3_busy_timeout(db, 10000);
  return Db(db);
}

// Runs one statement with text parameters; rows into `rows` when given. False with `error`.
bool Run(const std::string& path, const std::string& sql, const Params& params, std::vector<TestOdbc::Row>* rows,
         std::string* error) {
  Db db = OpenDb(path);
  // Statements run one after another from the same text, each bound to the same parameters, so
  // "DELETE ...; DELETE ..." runs both. A null st means only blanks or comments were left.
  const char* tail = sql.c_str();
  while (*tail != '\0') {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.get(), tail, -1, &st, &tail) != SQLITE_OK) {
      if (error != nullptr) *error = sqlite3_errmsg(db.get());
      return false;
    }
    if (st == nullptr) break;
    for (std::size_t i = 0; i < params.size(); ++i) {
      // An unset parameter stays unbound and so reads as NULL.
      if (params[i]) sqlite3_bind_text(st, static_cast<int>(i + 1), params[i]->c_str(), -1, SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      // Rows are stepped through even when not wanted, so the statement runs to its end.
      if (rows == nullptr) continue;
      TestOdbc::Row row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        // Each value is read as text; NULL becomes nullopt.
        row.push_back(text ? std::optional<std::string>(std::string(text, sqlite3_column_bytes(st, c))) : std::nullopt);
      }
      rows->push_back(std::move(row));
    }
    sqlite3_finalize(st);
    // Any end but SQLITE_DONE is an error.
    if (rc != SQLITE_DONE) {
      if (error != nullptr) *error = sqlite3_errmsg(db.get());
      return false;
    }
  }
  return true;
}

void MustRun(const std::string& path, const std::string& sql, const Params& params = {}) {
  std::string error;
  // Throws with the failing statement appended to SQLite's message.
  if (!Run(path, sql, params, nullptr, &error)) throw std::runtime_error(error + " in: " + sql);
}

std::vector<SQLWCHAR> Wide(const std::string& utf8) {
  const std::u16string w = platform::Utf8ToUtf16(utf8);
  std::vector<SQLWCHAR> out(w.begin(), w.end());
  out.push_back(0);
  return out;
}

// Gives the text of the first diagnostic record only.
std::string DiagText(SQLSMALLINT type, SQLHANDLE h) {
  SQLWCHAR state[6] = {};
  SQLWCHAR msg[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, h, 1, state, &native, msg, 1024, &len))) return "unknown ODBC error";
  std::u16string s(msg, msg + len);
  return platform::Utf16ToUtf8(s);
}

}  // namespace

const std::string& InstallOdbcDrivers() {
  // Runs once per process, on the first call; later calls return the same folder.
  static TempDir* dir = [] {
    // Lives to the end of the process, as the manager's cached setting does; the process's
    // temporary folder goes with everything in it then.
    auto* d = new TempDir();
    WriteFileBytes(d->file("odbcinst.ini"), std::string("[") + kTestOdbcDriver +
                                                "]\nDescription=T-SQL on SQLite test driver\nDriver=" VQ_TEST_ODBC_DRIVER
                                                "\nUsageCount=1\n\n[" +
                                                kSqliteOdbcDriver +
                                                "]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\n"
                                                "Setup=libsqlite3odbc.so\nUsageCount=1\n\n[" +
                                                kFreeTdsOdbcDriver + "]\nDescription=FreeTDS\nDriver=" VQ_FREETDS_DRIVER
                                                "\nUsageCount=1\n");
    WriteFileBytes(d->file("odbc.ini"), "");
    // FreeTDS reads only this empty file, so the machine's own settings cannot change a test.
    WriteFileBytes(d->file("freetds.conf"), "[global]\n");
    // Overwrites any values already in the environment.
    setenv("FREETDSCONF", d->file("freetds.conf").c_str(), 1);
    setenv("ODBCSYSINI", d->path().c_str(), 1);
    setenv("ODBCINI", d->file("odbc.ini").c_str(), 1);
    return d;
  }();
  return dir->path();
}

// Adds a section `alias` that names the same library as `driver` by copying its Driver= line;
// alias "X" adds "[X]", a description, that line and UsageCount=1. Does nothing when the alias
// exists and throws when `driver` has no section.
void RegisterDriverAlias(const std::string& alias, const std::string& driver) {
  const std::string ini = InstallOdbcDrivers() + "/odbcinst.ini";
  std::string text = ReadFileBytes(ini);
  if (text.find("[" + alias + "]\n") != std::string::npos) return;
  const std::size_t section = text.find("[" + driver + "]\n");
  if (section == std::string::npos) throw std::runtime_error("no test ODBC driver named " + driver);
  const std::size_t line = text.find("\nDriver=", section);
  const std::size_t end = text.find('\n', line + 1);
  text += "\n[" + alias + "]\nDescription=" + driver + " under another name" + text.substr(line, end - line) +
          "\nUsageCount=1\n";
  WriteFileBytes(ini, text);
}

// Construction fails when a trivial query cannot pass through the test driver.
TestOdbc::TestOdbc() : path_(dir_.file("backoffice.db")) {
  InstallOdbcDrivers();
  std::string error;
  if (!RunTsql("select 1", &error)) throw std::runtime_error("test ODBC driver does not connect: " + error);
}

namespace {

// A braced connection-string value: "}" doubled.
std::string Braced(const std::string& value) {
  // E.g. "a}b" becomes "{a}}b}".
  std::string quoted = "{";
  for (char c : value) quoted += c == '}' ? std::string("}}") : std::string(1, c);
  return quoted + "}";
}

}  // namespace

// The database file path is the DATABASE value; user and password are those last given to
// SetLogin.
std::string TestOdbc::ConnectionString() const {
  return std::string("DRIVER={") + kTestOdbcDriver + "};SERVER=127.0.0.1,1433;UID=" + Braced(user_) +
         ";PWD=" + Braced(password_) + ";DATABASE=" + Braced(path_);
}

void TestOdbc::SetLogin(const std::string& user, const std::string& password) {
  // The table holds one login at a time.
  MustRun(path_, "DELETE FROM vq_test_login", {});
  MustRun(path_, "INSERT INTO vq_test_login(name, password) VALUES(?1, ?2)", {user, password});
  user_ = user;
  password_ = password;
}

std::string TestOdbc::SqliteConnectionString() const {
  return std::string("DRIVER={") + kSqliteOdbcDriver + "};Database=" + path_;
}

// Connects afresh on every call, runs the text and drains all its result sets, keeping the first
// error's message. Returns true when nothing failed; a failed connect returns its own diagnostic.
bool TestOdbc::RunTsql(const std::string& sql, std::string* error) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT st = SQL_NULL_HSTMT;
  std::string failure;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  auto conn = Wide(ConnectionString());
  if (!SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, conn.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
    failure = DiagText(SQL_HANDLE_DBC, dbc);
  } else {
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
    auto text = Wide(sql);
    SQLRETURN rc = SQLExecDirectW(st, text.data(), SQL_NTS);
    while (rc != SQL_NO_DATA && rc != SQL_INVALID_HANDLE) {
      if (rc == SQL_ERROR && failure.empty()) failure = DiagText(SQL_HANDLE_STMT, st);
      rc = SQLMoreResults(st);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  if (error != nullptr) *error = failure;
  return failure.empty();
}

bool TestOdbc::Exec(const std::string& sql, std::string* error) { return Run(path_, sql, {}, nullptr, error); }

std::vector<TestOdbc::Row> TestOdbc::Query(const std::string& sql) {
  std::vector<Row> rows;
  std::string error;
  if (!Run(path_, sql, {}, &rows, &error)) throw std::runtime_error(error + " in: " + sql);
  return rows;
}

// First column of the first row; nullopt when there is no row or the value is NULL.
std::optional<std::string> TestOdbc::Value(const std::string& sql) {
  const auto rows = Query(sql);
  return rows.empty() || rows[0].empty() ? std::nullopt : rows[0][0];
}

void TestOdbc::RegisterProcedure(const std::string& name) {
  MustRun(path_, "INSERT OR REPLACE INTO vq_test_object(name, xtype) VALUES(?1, 'P')", {name});
}

void TestOdbc::RegisterFunction(const std::string& name) {
  MustRun(path_, "INSERT OR REPLACE INTO vq_test_object(name, xtype) VALUES(?1, 'FN')", {name});
}

void TestOdbc::SetScalar(const std::string& name, std::int64_t value, const std::optional<std::string>& args) {
  // IS also matches a NULL `args`, so each name and argument list keeps one value; CAST stores it
  // as an integer.
  MustRun(path_, "DELETE FROM vq_test_scalar WHERE name=?1 AND args IS ?2", {name, args});
  MustRun(path_, "INSERT INTO vq_test_scalar(name, args, value) VALUES(?1, ?2, CAST(?3 AS INTEGER))",
          {name, args, std::to_string(value)});
}

void TestOdbc::SetScalarText(const std::string& name, const std::optional<std::string>& value,
                             const std::optional<std::string>& args) {
  MustRun(path_, "DELETE FROM vq_test_scalar WHERE name=?1 AND args IS ?2", {name, args});
  MustRun(path_, "INSERT INTO vq_test_scalar(name, args, value) VALUES(?1, ?2, ?3)", {name, args, value});
}

void TestOdbc::FailProcedure(const std::string& proc, const std::string& message,
                             const std::optional<std::string>& argsLike, const std::string& sqlstate) {
  // The server's number of a deadlock, by which FreeTDS tells it (40001) from other errors.
  const std::string native = sqlstate == "40001" ? "1205" : "50000";
  MustRun(path_,
          "INSERT INTO vq_test_proc_fail(proc_name, args_like, message, sqlstate, native) "
          "VALUES(?1, ?2, ?3, ?4, CAST(?5 AS INTEGER))",
          {proc, argsLike, message, sqlstate, native});
}

void TestOdbc::FailStatements(const std::string& sqlLike, const std::string& message, const std::string& sqlstate) {
  MustRun(path_, "INSERT INTO vq_test_fail(sql_like, message, sqlstate) VALUES(?1, ?2, ?3)", {sqlLike, message, sqlstate});
}

// Two statements in one text, run in turn by Run.
void TestOdbc::ClearFailures() { MustRun(path_, "DELETE FROM vq_test_proc_fail; DELETE FROM vq_test_fail;"); }

// The driver's files beside the database (DelayLog and DelayReleaseMarker in odbc_driver/Session.h).
void TestOdbc::DelayStatements(const std::string& sqlLike, int ms) {
  std::error_code ec;
  // A release marker left by an earlier ReleaseDelays is removed before the new delay is added.
  std::filesystem::remove(path_ + ".delay_release", ec);
  MustRun(path_, "INSERT INTO vq_test_delay(sql_like, ms) VALUES(?1, CAST(?2 AS INTEGER))", {sqlLike, std::to_string(ms)});
}

std::vector<std::string> TestOdbc::DelayedStatements() const {
  std::error_code ec;
  const std::string log = path_ + ".delayed";
  std::vector<std::string> lines;
  if (!std::filesystem::exists(log, ec)) return lines;
  const std::string text = ReadFileBytes(log);
  // Only lines ended by '\n' are taken: "a\nb" gives just "a".
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

void TestOdbc::ReleaseDelays() { WriteFileBytes(path_ + ".delay_release", ""); }

int TestOdbc::RefusedConnects() const {
  // The driver's count (RefusedLog in odbc_driver/Session.h).
  std::error_code ec;
  const auto size = std::filesystem::file_size(path_ + ".refused", ec);
  // The count is the file's size in bytes; no file gives 0.
  return ec ? 0 : static_cast<int>(size);
}

void TestOdbc::SetLinkLost(bool lost) {
  // The driver's marker (LinkLostMarker in odbc_driver/Session.h): a file beside the database, so
  // that setting it never waits for a connection's write lock.
  const std::string marker = path_ + ".link_lost";
  if (lost) {
    WriteFileBytes(marker, "");
  } else {
    std::error_code ec;
    std::filesystem::remove(marker, ec);
  }
}

std::vector<TestOdbc::ExecCall> TestOdbc::ExecLog() {
  std::vector<ExecCall> calls;
  // Missing values read as seq 0, empty names and arguments, and autocommit on; only "0" means
  // off.
  for (const auto& r : Query("SELECT seq, proc_name, args, autocommit FROM vq_test_exec_log ORDER BY seq"))
    calls.push_back({std::stoll(r[0].value_or("0")), r[1].value_or(""), r[2].value_or(""), r[3].value_or("1") != "0"});
  return calls;
}

}  // namespace vqtest
