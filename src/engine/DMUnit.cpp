/*
 * Carries out the module's connection and SQL work. SQLiteConn and SQLServerConn aim a connection
 * at its target, CheckConn reopens a closed one, and CheckConnPaced puts the shared Outage's
 * back-off in front of CheckConn. SqlExec and SqlOpen resolve nullptr to FDConnection, pass
 * through CheckConn, run the text, and turn any exception into false, a message and a logged
 * error. SqlValue, SqlCount, SqlExists and the catalogue tests all read through SqlOpen.
 */
#include "engine/DMUnit.h"

#include <cstdint>
#include <filesystem>

#include "foundation/Clock.h"
#include "foundation/VqLibUtil.h"
#include "platform/ProgramInfo.h"

namespace tessaly {

std::atomic<bool> IsDMSqlLog{false};

namespace {

std::string ErrorText(const std::exception& e) { return e.what(); }

// The tick at the start of a statement, read only while its timing line will be written.
class TStatementTimer {
 public:
  // The flag is read once, at construction, so a statement's timing line depends on the setting
  // when the statement began; the clock is read only when the flag is on.
  TStatementTimer() : FOn(IsDMSqlLog.load()), FStart(FOn ? GetClock().TickMs() : 0) {}
  void LogDone(const char* aOperation, const std::string& aSql) const {
    if (!FOn) return;
    const std::int64_t elapsed = GetClock().TickMs() - FStart;
    TvqLib::Log(std::string("[DM]") + aOperation + "[" + std::to_string(elapsed) + "]：" + aSql, true);
  }

 private:
  bool FOn;
  std::int64_t FStart;
};

// Upgrade scripts run to megabytes: a failing one is logged by its head and its length.
constexpr std::size_t kLoggedSqlBytes = 4096;

// Example: a 10000-byte text whose byte 4096 continues a three-byte character begun at byte 4094
// is cut at 4094, so the head ends on a whole character. A text of 4096 bytes or fewer comes back
// unchanged.
std::string SqlForLog(const std::string& aSql) {
  if (aSql.size() <= kLoggedSqlBytes) return aSql;
  std::size_t cut = kLoggedSqlBytes;
  while (cut > 0 && (static_cast<unsigned char>(aSql[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  return aSql.substr(0, cut) + "…（共" + std::to_string(aSql.size()) + "字节）";
}

void LogError(const char* aOperation, const std::string& aMessage, const std::string& aSql) {
  TvqLib::LogLines({std::string("[DM]") + aOperation + " ERRO：" + aMessage, SqlForLog(aSql)});
}

bool HasFolderPart(const std::string& aPath) { return aPath.find('/') != std::string::npos; }

std::string FileNameOf(const std::string& aPath) {
  const auto slash = aPath.rfind('/');
  return slash == std::string::npos ? aPath : aPath.substr(slash + 1);
}

}  // namespace

bool TDM::SQLiteConn(std::string& aResult, const std::string& aDBFile, TDbConnection* aSqlConn) {
  // nullptr means FSqliteConn here, unlike ConnOf in the other operations.
  TDbConnection& conn = aSqlConn ? *aSqlConn : FSqliteConn;
  try {
    // 'pkg.db' is taken from the program folder, while 'up/pkg.db' is used as given.
    const std::string path = HasFolderPart(aDBFile) ? aDBFile : platform::ProgramDir() + aDBFile;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      aResult = "数据文件不存在" + path;
      return false;
    }
    try {
      // Close drops the session even when it throws, so the Open below always uses the new
      // parameters; the close error only lands in aResult.
      conn.Close();
    } catch (const std::exception& e) {
      aResult = "断开连接出错，" + ErrorText(e);
    }
    conn.SetParams({"DriverID=SQLite", "Database=" + path, "LockingMode=normal"});
    try {
      conn.Open();
    } catch (const std::exception& e) {
      aResult = "连接出错，" + ErrorText(e);
      return false;
    }
    if (!conn.Connected()) {
      aResult = "连接数据文件“" + FileNameOf(path) + "”失败";
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    aResult = "连接出错，" + ErrorText(e);
    return false;
  }
}

bool TDM::SQLServerConn(std::string& aResult, const std::string& aHost, const std::string& aUser,
                        const std::string& aPwd, const std::string& aDatabase) {
  // Only the password may be empty. These checks run before the old connection is closed, so a
  // rejected call leaves that connection as it was.
  if (aHost.empty()) {
    aResult = "帐套数据库主机不能为空";
    return false;
  }
  if (aUser.empty()) {
    aResult = "帐套登录用户不能为空";
    return false;
  }
  if (aDatabase.empty()) {
    aResult = "帐套库名不能为空";
    return false;
  }
  try {
    // An open connection would otherwise stay on its old target under the new parameters.
    try {
      FDConnection.Close();
    } catch (const std::exception&) {
      // The old session is gone either way; the new one is what counts.
    }
    FDConnection.SetParams(
        {"DriverID=MSSQL", "Server=" + aHost, "User_Name=" + aUser, "Password=" + aPwd, "Database=" + aDatabase});
    FDConnection.Open();
  } catch (const std::exception& e) {
    aResult = "连接数据库失败：" + ErrorText(e);
    // Open cleared LastErrorState first, so NoteFailure judges this attempt's own SQLSTATE.
    NoteFailure(aResult, FDConnection);
    return false;
  }
  if (!FDConnection.Connected()) {
    aResult = "连接数据库失败";
    return false;
  }
  Outage.Answered();
  return true;
}

void TDM::NoteFailure(const std::string& aResult, const TDbConnection& aConn) {
  // An empty SQLSTATE, or one outside IsPassing, counts as the database answering, so a refused
  // login ends an outage rather than extending its back-off.
  if (TDbOutage::IsPassing(aConn.LastErrorState()))
    Outage.Failed(aResult);
  else
    Outage.Answered(aResult);
}

bool TDM::CheckConnPaced(std::string& aResult, TDbConnection& aConn) {
  // An open connection skips the back-off; a closed one inside an outage goes ahead only when
  // ClaimTry gives it the try.
  if (!aConn.Connected() && !Outage.ClaimTry()) {
    aResult = Outage.Reason();
    return false;
  }
  if (CheckConn(aResult, &aConn)) {
    Outage.Answered();
    return true;
  }
  NoteFailure(aResult, aConn);
  return false;
}

bool TDM::CheckConn(std::string& aResult, TDbConnection* aConn) {
  TDbConnection& conn = ConnOf(aConn);
  try {
    if (!conn.Connected()) {
      aResult = "数据库未连接";
      // The parameters are copied on every reopen, so a worker follows a later SQLServerConn to
      // its new target.
      if (&conn != &FDConnection) conn.SetParams(FDConnection.Params());
      try {
        conn.Open();
      } catch (const std::exception& e) {
        aResult = "数据库重连失败：" + ErrorText(e);
      }
    }
    if (!conn.Connected()) return false;
    aResult = "数据库已连接";
    return true;
  } catch (const std::exception& e) {
    aResult = "检测数据库连接失败：" + ErrorText(e);
    return false;
  }
}

bool TDM::SqlExec(std::string& aResult, const std::string& aSql, TDbConnection* aSqlConn, bool aIsTrans) {
  // The timer is built before CheckConn, so the logged time includes any reconnect.
  const TStatementTimer timer;
  TDbConnection& conn = ConnOf(aSqlConn);
  if (!CheckConn(aResult, &conn)) return false;
  try {
    if (aIsTrans) conn.StartTransaction();
    conn.ExecBatch(aSql);
    if (aIsTrans) conn.Commit();
  } catch (const std::exception& e) {
    aResult = ErrorText(e);
    if (aIsTrans) {
      try {
        conn.Rollback();
      } catch (const std::exception&) {
        // A lost link has already dropped the session, and the server rolls back with it.
      }
    }
    LogError("SqlExec", aResult, aSql);
    return false;
  }
  timer.LogDone("SqlExec", aSql);
  return true;
}

bool TDM::SqlOpen(std::string& aResult, TDbQuery& aQry, const std::string& aSql, TDbConnection* aSqlConn) {
  const TStatementTimer timer;
  TDbConnection& conn = ConnOf(aSqlConn);
  // The old rows go first, so that they never sit beside the new ones.
  aQry.Close();
  if (!CheckConn(aResult, &conn)) return false;
  try {
    // Rows are fetched into a local result and handed to aQry only after the whole fetch succeeds.
    TDbResult rows;
    conn.Query(aSql, rows);
    aQry.Open(std::move(rows));
  } catch (const std::exception& e) {
    aQry.Close();
    aResult = ErrorText(e);
    LogError("SqlOpen", aResult, aSql);
    return false;
  }
  timer.LogDone("SqlOpen", aSql);
  return true;
}

TDbVariant TDM::SqlValue(const std::string& aSql, const TDbVariant& aDefValue, const std::string& aField,
                         TDbConnection* aSqlConn) {
  TDbVariant result = aDefValue;
  try {
    TDbQuery qry;
    std::string reason;
    if (!SqlOpen(reason, qry, aSql, aSqlConn) || qry.Eof()) return result;
    // An empty aField picks column 0, or -1 when there are no columns; an unknown name also gives
    // -1, which keeps the default.
    const int field = aField.empty() ? (qry.FieldCount() > 0 ? 0 : -1) : qry.FieldIndex(aField);
    if (field >= 0 && !qry.IsNull(field)) result = qry.Value(field);
  } catch (const std::exception&) {
    // The default stands.
  }
  return result;
}

int TDM::SqlCount(const std::string& aSql, TDbConnection* aSqlConn) {
  TDbQuery qry;
  std::string reason;
  if (!SqlOpen(reason, qry, aSql, aSqlConn)) return -1;
  return qry.RecordCount();
}

bool TDM::SqlExists(const std::string& aSql, std::string& aErro, TDbConnection* aSqlConn) {
  TDbQuery qry;
  // On success aErro holds CheckConn's '数据库已连接', so only a false with another text signals
  // failure.
  if (!SqlOpen(aErro, qry, aSql, aSqlConn)) return false;
  return qry.RecordCount() > 0;
}

bool TDM::TableExists(const std::string& aTable, TDbConnection* aSqlConn) {
  if (aTable.empty()) return false;
  // sqlite_master lists tables, indexes, views and triggers alike. On a connection without it the
  // query fails, SqlCount gives -1 and the answer is false.
  return SqlCount("select sql from sqlite_master where name=" + SqlQuoted(aTable), aSqlConn) > 0;
}

bool TDM::FieldExists(const std::string& aTable, const std::string& aField, TDbConnection* aSqlConn) {
  if (aTable.empty() || aField.empty()) return false;
  // This matches when the stored CREATE text holds aField followed by a space, as in 'Qty int';
  // SQLite's LIKE ignores ASCII case.
  return SqlCount("select sql from sqlite_master where name=" + SqlQuoted(aTable) +
                      " and sql like " + SqlQuoted("%" + aField + " %"),
                  aSqlConn) > 0;
}

}  // namespace tessaly
