/*
 * Turns the parameter list into a back-end session and wraps every session call. Open picks the
 * ODBC or SQLite session by DriverID. Each operation goes through Run, which records the SQLSTATE
 * of an EDbError and drops the session on a lost link, so the module's next CheckConn reopens it.
 * Only the parameter list is locked; the session and the error state belong to the owning thread.
 */
#include "engine/DbConnection.h"

#include "engine/DbOutage.h"
#include "engine/OdbcConnection.h"
#include "engine/SqliteConnection.h"
#include "platform/TextCodec.h"

namespace tessaly {

std::string TDbParams::Value(const std::string& aName) const {
  for (const std::string& line : FLines) {
    // The line is split at its first '=', so 'Password=a=b' gives 'a=b'; lines without '=' are
    // skipped.
    const auto eq = line.find('=');
    if (eq != std::string::npos && platform::SameText(line.substr(0, eq), aName)) return line.substr(eq + 1);
  }
  return {};
}

TDbConnection::TDbConnection() : FParams{"DriverID=SQLite"} {}

TDbConnection::~TDbConnection() {
  try {
    Close();
  } catch (...) {
    // Nothing can be reported from a destructor; the session is gone either way.
  }
}

TDbParams TDbConnection::Params() const {
  std::lock_guard lock(FParamsLock);
  return FParams;
}

void TDbConnection::SetParams(TDbParams aParams) {
  std::lock_guard lock(FParamsLock);
  FParams = std::move(aParams);
}

void TDbConnection::Open() {
  if (FSession) return;
  FLastErrorState.clear();
  // The parameters are copied once under the lock, so a SetParams from another thread cannot
  // change them mid-open. An unknown driver throws an EDbError with no SQLSTATE.
  const TDbParams params = Params();
  const std::string driver = params.Value("DriverID");
  try {
    if (platform::SameText(driver, "MSSQL")) {
      FSession = OpenOdbcSession(params);
    } else if (platform::SameText(driver, "SQLite")) {
      FSession = OpenSqliteSession(params);
    } else {
      throw EDbError("未知的数据库驱动类型“" + driver + "”（unknown DriverID）");
    }
  } catch (const EDbError& e) {
    FLastErrorState = e.SqlState();
    throw;
  }
}

void TDbConnection::Close() {
  if (!FSession) return;
  // The session is moved out before the back end's Close, so the connection reads as closed even
  // when that Close throws.
  std::unique_ptr<IDbSession> session = std::move(FSession);
  session->Close();
}

IDbSession& TDbConnection::Session() {
  if (!FSession) throw EDbError("数据库连接未打开（the connection is not open）");
  return *FSession;
}

template <class Op>
void TDbConnection::Run(Op op) {
  try {
    op(Session());
  } catch (const EDbError& e) {
    FLastErrorState = e.SqlState();
    if (e.LinkLost()) FSession.reset();
    throw;
  }
}

void TDbConnection::StartTransaction() {
  Run([](IDbSession& s) { s.StartTransaction(); });
}

void TDbConnection::Commit() {
  Run([](IDbSession& s) { s.Commit(); });
}

void TDbConnection::Rollback() {
  Run([](IDbSession& s) { s.Rollback(); });
}

void TDbConnection::ExecBatch(const std::string& aSql) {
  FLastErrorState.clear();
  Run([&](IDbSession& s) { s.ExecBatch(aSql); });
}

void TDbConnection::Query(const std::string& aSql, TDbResult& aResult) {
  FLastErrorState.clear();
  Run([&](IDbSession& s) { s.Query(aSql, aResult); });
}

// A deadlock passes too, though it says nothing of the server being out of reach.
bool TDbConnection::LastErrorPasses() const {
  return TDbOutage::IsPassing(FLastErrorState) || FLastErrorState == "40001";
}

}  // namespace tessaly
