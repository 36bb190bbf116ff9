/*
 * Implements the test driver's connection to a SQLite file that stands in for the server. Open
 * prepares the file, and Authenticate checks a login against it. RunBatch takes a connection
 * through the lost-link check, parsing, the scalar reload and the implicit transaction, then hands
 * each parsed node to RunNode. RunNode applies the vq_test_delay wait and any forced failure, then
 * dispatches by node kind. Errors become Error-kind Results in place, and each runner's false
 * return stops the batch. A diagnostic left by a SQL function through SetPendingDiag is reported
 * before SQLite's own.
 */
#include "Session.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "SessionFunctions.h"
#include "TsqlRewrite.h"
#include "platform/TextCodec.h"

namespace vqodbc {
namespace {

// Run on every Open; IF NOT EXISTS keeps the rows of a file that is opened again, and the NOCASE
// names make lookups by object, procedure, scalar or login ignore case.
constexpr const char* kControlTables = R"(
CREATE TABLE IF NOT EXISTS vq_test_object(name TEXT PRIMARY KEY COLLATE NOCASE, xtype TEXT NOT NULL, definition TEXT);
CREATE TABLE IF NOT EXISTS vq_test_exec_log(seq INTEGER PRIMARY KEY AUTOINCREMENT, proc_name TEXT, args TEXT, autocommit INTEGER);
CREATE TABLE IF NOT EXISTS vq_test_proc_fail(proc_name TEXT COLLATE NOCASE, args_like TEXT, message TEXT,
  sqlstate TEXT DEFAULT '42000', native INTEGER DEFAULT 50000);
CREATE TABLE IF NOT EXISTS vq_test_fail(sql_like TEXT, message TEXT, sqlstate TEXT DEFAULT 'HY000', native INTEGER DEFAULT 0);
CREATE TABLE IF NOT EXISTS vq_test_scalar(name TEXT COLLATE NOCASE, args TEXT, value);
CREATE TABLE IF NOT EXISTS vq_test_delay(sql_like TEXT, ms INTEGER);
CREATE TABLE IF NOT EXISTS vq_test_login(name TEXT PRIMARY KEY COLLATE NOCASE, password TEXT NOT NULL);
)";

// The server's object catalogue: tables, views and the registered procedures and functions.
constexpr const char* kSysObjects = R"(
CREATE TEMP VIEW sysobjects AS SELECT name COLLATE NOCASE AS name, id, xtype, xtype AS type FROM (
  SELECT name, rowid AS id, 'U' AS xtype FROM main.sqlite_master
    WHERE type='table' AND name NOT LIKE 'sqlite\_%' ESCAPE '\' AND name NOT LIKE 'vq\_test\_%' ESCAPE '\'
  UNION ALL SELECT name, rowid, 'V' FROM main.sqlite_master WHERE type='view'
  UNION ALL SELECT name, 1000000 + rowid, xtype FROM main.vq_test_object);
)";

// Wraps a diagnostic as an Error-kind Result, the form every failure takes in a batch's output.
Result ErrorResult(const Diag& d) {
  Result r;
  r.kind = Result::Kind::Error;
  r.error = d;
  return r;
}

// Looks only at the first eight characters after trimming and lower-casing, so "  INSERT INTO t"
// gives "insert i" and matches; RunSql uses it to decide whether a statement without columns
// reports a row count.
bool IsDml(const std::string& sql) {
  const std::string head = platform::AsciiLower(platform::TrimBlanks(sql).substr(0, 8));
  for (const char* w : {"insert", "update", "delete", "replace"})
    if (head.rfind(w, 0) == 0) return true;
  return false;
}

// Runs `sql` with text parameters ?1..?n; rows into `rows` when given.
bool Query(sqlite3* db, const std::string& sql, const std::vector<std::string>& params,
           std::vector<std::vector<Value>>* rows) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
  for (std::size_t i = 0; i < params.size(); ++i)
    sqlite3_bind_text(st, static_cast<int>(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW)
    if (rows != nullptr) rows->push_back(ReadRow(st));
  sqlite3_finalize(st);
  // True only when stepping ran to the end; a failed step leaves whatever rows were already read
  // in `rows`.
  return rc == SQLITE_DONE;
}

// Integers become decimal text, and every other type gives its text field as it stands; used to
// key scalar arguments.
std::string TextOf(const Value& v) {
  if (v.type == Value::Type::Int) return std::to_string(v.i);
  return v.s;
}

}  // namespace

Session::~Session() { Close(); }

bool Session::Open(const std::string& path, Diag& error) {
  path_ = path;
  const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // db_ can be null here only when SQLite could not allocate a handle; a handle returned with an
    // error must still be closed, hence Close.
    error = {"08001", rc, "Cannot open the database \"" + path + "\": " + (db_ ? sqlite3_errmsg(db_) : "out of memory")};
    Close();
    return false;
  }
  // Concurrent connections wait up to ten seconds for the write lock instead of failing with a
  // busy error at once.
  sqlite3_busy_timeout(db_, 10000);
  // sysobjects is a TEMP view, so it has to be created on every connection, not once per file.
  if (!Exec("PRAGMA journal_mode=WAL") || !Exec(kControlTables) || !Exec(kSysObjects)) {
    error = {"08001", sqlite3_errcode(db_), std::string("Cannot prepare the database: ") + sqlite3_errmsg(db_)};
    Close();
    return false;
  }
  // The functions get this session so that they can read Scalars() and leave a pending diagnostic.
  RegisterFunctions(db_, this);
  // Checked after the file is prepared, so even a refused connect leaves the control tables in
  // place.
  if (LinkLost()) {
    // One byte per refused connect, appended in one write, so that a test can count them.
    const int fd = ::open(RefusedLog(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      [[maybe_unused]] const ssize_t written = ::write(fd, "x", 1);
      ::close(fd);
    }
    error = {"08001", 20009, "Unable to connect: the server is unavailable or does not exist."};
    Close();
    return false;
  }
  return true;
}

// When the login table cannot be read, no default login is added and every name is refused; an
// empty table admits only "sa" with "test", the name in any case.
bool Session::Authenticate(const std::string& user, const std::string& password, Diag& error) {
  std::vector<std::vector<Value>> logins;
  if (Query(db_, "SELECT name, password FROM vq_test_login", {}, &logins) && logins.empty())
    logins.push_back({Value{Value::Type::Text, 0, 0, "sa"}, Value{Value::Type::Text, 0, 0, "test"}});
  for (const auto& login : logins)
    if (platform::SameText(login[0].s, user) && login[1].s == password) return true;
  // The server says no more than this, whether the name or the password was wrong.
  error = {"28000", 18456, "Login failed for user '" + user + "'."};
  return false;
}

// Rolls back first so that no half-done transaction is committed; a second call finds db_ null and
// does nothing.
void Session::Close() {
  if (db_ == nullptr) return;
  if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

// sqlite3_exec runs each statement of a multi-statement string, which kControlTables needs; its
// message stays on db_ for TakeDiag.
bool Session::Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

// The error_code overload makes a filesystem error count as "not lost" instead of throwing.
bool Session::LinkLost() {
  std::error_code ec;
  return std::filesystem::exists(LinkLostMarker(path_), ec);
}

// Reloaded at the start of each batch so that rows a test writes between batches take effect;
// rowid order keeps the first inserted rule first, and a NULL args column means any call.
void Session::LoadScalars() {
  scalars_.clear();
  std::vector<std::vector<Value>> rows;
  if (!Query(db_, "SELECT name, args, value FROM vq_test_scalar ORDER BY rowid", {}, &rows)) return;
  for (auto& r : rows)
    scalars_.push_back({platform::AsciiLower(r[0].s), r[1].type == Value::Type::Null, TextOf(r[1]), r[2]});
}

std::vector<Result> Session::RunBatch(const std::string& sql) {
  std::vector<Result> out;
  // dead_ is sticky: once the marker is seen, the session stays dead even after the marker is
  // removed.
  if (!dead_ && LinkLost()) {
    dead_ = true;
    if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
  }
  if (dead_) {
    out.push_back(ErrorResult({"08S01", 20006, "Communication link failure"}));
    return out;
  }
  std::vector<Node> nodes;
  std::string error;
  if (!ParseBatch(sql, nodes, error)) {
    out.push_back(ErrorResult({"42000", 102, error}));
    return out;
  }
  LoadScalars();
  // BEGIN IMMEDIATE takes the write lock up front and is issued only when SQLite has no
  // transaction open, so one transaction spans batches until EndTran or a rollback ends it.
  if (!autocommit_ && sqlite3_get_autocommit(db_) && !Exec("BEGIN IMMEDIATE")) {
    out.push_back(ErrorResult(TakeDiag(false)));
    return out;
  }
  for (const auto& n : nodes)
    if (!RunNode(n, out)) break;
  return out;
}

// Switching autocommit on commits an open transaction, and a failed commit leaves autocommit_
// unchanged; switching it off opens nothing until the next batch.
bool Session::SetAutocommit(bool on, Diag& error) {
  if (on && !autocommit_ && db_ != nullptr && !sqlite3_get_autocommit(db_) && !Exec("COMMIT")) {
    error = TakeDiag(false);
    return false;
  }
  autocommit_ = on;
  return true;
}

bool Session::EndTran(bool commit, Diag& error) {
  if (dead_) {
    error = {"08S01", 20006, "Communication link failure"};
    return false;
  }
  // With no transaction open, commit and rollback succeed without doing anything.
  if (db_ == nullptr || sqlite3_get_autocommit(db_)) return true;
  if (Exec(commit ? "COMMIT" : "ROLLBACK")) return true;
  error = TakeDiag(false);
  return false;
}

// A pending diagnostic from a SQL function wins and is cleared, so it is reported once; otherwise
// the diagnostic comes from the database handle.
Diag Session::TakeDiag(bool compiling) {
  if (!pending_.state.empty()) {
    Diag d = pending_;
    pending_ = {};
    return d;
  }
  return DiagFromDb(db_, compiling);
}

bool Session::ForcedFailure(const std::string& text, std::vector<Result>& out) {
  std::vector<std::vector<Value>> rows;
  // The statement text is the left operand of LIKE and the pattern the right; a lookup that fails
  // counts as no match.
  if (!Query(db_, "SELECT message, sqlstate, native FROM vq_test_fail WHERE ?1 LIKE sql_like ORDER BY rowid LIMIT 1",
             {text}, &rows) ||
      rows.empty())
    return false;
  out.push_back(ErrorResult({rows[0][1].s, static_cast<int>(rows[0][2].i), rows[0][0].s}));
  return true;
}

// Nothing waits when no pattern matches or the release marker already exists.
void Session::DelayIfAsked(const std::string& text) {
  std::vector<std::vector<Value>> rows;
  std::error_code ec;
  const std::string released = DelayReleaseMarker(path_);
  if (!Query(db_, "SELECT ms FROM vq_test_delay WHERE ?1 LIKE sql_like ORDER BY rowid LIMIT 1", {text}, &rows) ||
      rows.empty() || std::filesystem::exists(released, ec))
    return;
  std::string line = text;
  // Line breaks become blanks so that each delayed statement is exactly one log line.
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::replace(line.begin(), line.end(), '\r', ' ');
  line += '\n';
  // One write of an O_APPEND file, so that the lines of two connections never interleave.
  const int fd = ::open(DelayLog(path_).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
  }
  // The wait polls every millisecond; a row with ms 60000 waits up to a minute unless the release
  // marker appears first.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(rows[0][0].i);
  while (std::chrono::steady_clock::now() < end && !std::filesystem::exists(released, ec))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A forced failure is looked up for every node before it runs, compound ones included, so that a
// pattern may name a whole if/else or begin/end as well as any statement inside it. A matching
// compound statement fails whole (a run-time error: the batch goes on) and none of its parts runs.
bool Session::RunNode(const Node& n, std::vector<Result>& out) {
  // The delay comes before the forced-failure check, so a statement that is both delayed and
  // failed waits first.
  DelayIfAsked(n.text);
  if (ForcedFailure(n.text, out)) return ContinueAfterFailure(out.back().error.state);
  switch (n.kind) {
    case Node::Kind::Simple: return RunSimple(n, out);
    case Node::Kind::If: return RunIf(n, out);
    case Node::Kind::Exec: return RunExec(n, out);
    case Node::Kind::Module: return RunModule(n, out);
    case Node::Kind::Block:
      for (const auto& c : n.children)
        if (!RunNode(c, out)) return false;
      return true;
  }
  // Reached only for a kind outside the enumeration.
  return true;
}

bool Session::RunSimple(const Node& n, std::vector<Result>& out) {
  std::vector<std::string> sqls;
  std::string error;
  // A rewrite error counts as a compile error and ends the batch.
  if (!RewriteStatement(n.toks, sqls, error)) {
    out.push_back(ErrorResult({"42000", 102, error}));
    return false;
  }
  for (const auto& sql : sqls) {
    const std::size_t before = out.size();
    if (!RunSql(sql, out)) return false;
    // After a run-time error in one rewritten part, the remaining parts of the same statement are
    // skipped, but the batch goes on.
    if (out.size() > before && out.back().kind == Result::Kind::Error) break;
  }
  return true;
}

// False only for a compile error; a run-time error is reported and the batch goes on.
bool Session::RunSql(const std::string& sql, std::vector<Result>& out) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    out.push_back(ErrorResult(TakeDiag(true)));
    return false;
  }
  // A null statement means the text held nothing to run, such as only blanks or comments.
  if (st == nullptr) return true;
  Result r;
  const int ncol = sqlite3_column_count(st);
  if (ncol > 0) {
    r.kind = Result::Kind::Rows;
    r.columns = DescribeColumns(db_, st);
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW)
    if (ncol > 0) r.rows.push_back(ReadRow(st));
  // A step failure is a run-time error: the statement is finalized and the batch continues.
  if (rc != SQLITE_DONE) {
    out.push_back(ErrorResult(TakeDiag(false)));
    sqlite3_finalize(st);
    return true;
  }
  sqlite3_finalize(st);
  if (ncol > 0) {
    // Settled only once all rows have been read.
    SettleExpressionTypes(r);
    out.push_back(std::move(r));
  } else if (IsDml(sql)) {
    r.count = sqlite3_changes64(db_);
    out.push_back(std::move(r));
  }
  return true;
}

bool Session::RunIf(const Node& n, std::vector<Result>& out) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, RewriteSelect(n.toks).c_str(), -1, &st, nullptr) != SQLITE_OK) {
    out.push_back(ErrorResult(TakeDiag(true)));
    return false;
  }
  // A null statement means the condition gave no SQL to run, so it is reported as a syntax error.
  if (st == nullptr) {
    out.push_back(ErrorResult({"42000", 102, "Incorrect syntax near ')'."}));
    return false;
  }
  const int rc = sqlite3_step(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    out.push_back(ErrorResult(TakeDiag(false)));
    sqlite3_finalize(st);
    return false;
  }
  sqlite3_finalize(st);
  const bool exists = rc == SQLITE_ROW;
  // Only the first step is taken: any row means "exists". With negate set, an existing row runs
  // the else child, for example, and a missing else does nothing.
  if (exists != n.negate) return RunNode(n.children[0], out);
  if (n.children.size() > 1) return RunNode(n.children[1], out);
  return true;
}

bool Session::RunExec(const Node& n, std::vector<Result>& out) {
  std::vector<std::vector<Value>> rows;
  // An unknown procedure is a run-time error, so the batch continues.
  if (!Query(db_, "SELECT 1 FROM vq_test_object WHERE name=?1 AND xtype='P'", {n.name}, &rows) || rows.empty()) {
    out.push_back(ErrorResult({"42000", 2812, "Could not find stored procedure '" + n.name + "'."}));
    return true;
  }
  // The log row is written inside the caller's open transaction, so a rollback removes it too.
  if (!Query(db_, "INSERT INTO vq_test_exec_log(proc_name, args, autocommit) VALUES(?1, ?2, ?3)",
             {n.name, n.args, autocommit_ ? "1" : "0"}, nullptr)) {
    out.push_back(ErrorResult(TakeDiag(false)));
    return true;
  }
  rows.clear();
  // A failed lookup leaves rows empty and is treated as no forced failure; a NULL args_like
  // matches any arguments.
  Query(db_,
        "SELECT message, sqlstate, native FROM vq_test_proc_fail WHERE proc_name=?1 AND (args_like IS NULL OR ?2 LIKE "
        "args_like) ORDER BY rowid LIMIT 1",
        {n.name, n.args}, &rows);
  if (rows.empty()) return true;
  const Diag failure{rows[0][1].s, static_cast<int>(rows[0][2].i), rows[0][0].s};
  out.push_back(ErrorResult(failure));
  return ContinueAfterFailure(failure.state);
}

// A passing failure ends the batch as the server ends it: a deadlock victim's transaction is
// rolled back whole, a lost link takes the session (and its transaction) with it, and a cancel
// after a time-out leaves the transaction open. Any other error is reported and the batch goes on.
bool Session::ContinueAfterFailure(const std::string& state) {
  const bool deadlock = state == "40001";
  const bool linkLost = state.rfind("08", 0) == 0;
  if (!deadlock && !linkLost && state != "HYT00" && state != "HYT01") return true;
  if ((deadlock || linkLost) && !sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
  if (linkLost) dead_ = true;
  return false;
}

bool Session::RunModule(const Node& n, std::vector<Result>& out) {
  if (n.objectType == "view") {
    // An alter view drops and re-creates the view, stopping if the drop fails to compile.
    if (n.verb == "alter" && !RunSql("DROP VIEW IF EXISTS " + QuoteIdent(n.name), out)) return false;
    return RunSql("CREATE VIEW " + QuoteIdent(n.name) + " AS " + RewriteSelect(n.toks), out);
  }
  std::vector<std::vector<Value>> rows;
  // Existence is checked against sysobjects, so a table or view of the same name also blocks a
  // create.
  Query(db_, "SELECT 1 FROM sysobjects WHERE name=?1", {n.name}, &rows);
  if (n.verb == "create" && !rows.empty()) {
    out.push_back(ErrorResult({"42S01", 2714, "There is already an object named '" + n.name + "' in the database."}));
    return false;
  }
  if (n.verb == "alter" && rows.empty()) {
    out.push_back(ErrorResult({"42S02", 208, "Invalid object name '" + n.name + "'."}));
    return false;
  }
  // Any object type other than procedure or function is recorded as a trigger.
  const std::string xtype = n.objectType == "procedure" ? "P" : n.objectType == "function" ? "FN" : "TR";
  // INSERT OR REPLACE lets an alter overwrite the stored definition; a failed insert is reported
  // and the batch still goes on.
  if (!Query(db_, "INSERT OR REPLACE INTO vq_test_object(name, xtype, definition) VALUES(?1, ?2, ?3)",
             {n.name, xtype, n.text}, nullptr))
    out.push_back(ErrorResult(TakeDiag(false)));
  return true;
}

}  // namespace vqodbc
