/*
 * Sets one process-wide bench world that points the engine's globals (clock, settings, data
 * module, platform client, logger) at test objects, makes sync tables in the test driver database
 * and drives the upload worker only through its state flag. The logger feeds a log view that
 * counts cycle-end lines and failure lines under one mutex. StartAndAwaitCycle reads the end
 * count, requests a start and waits for the count to grow. Stop requests a stop and polls until
 * the worker reports it stopped. The benches call PrepareTable or PreparePoints first, then
 * StartWorker, which leaves the worker stopped; Release runs before the statics end.
 */
#include "UploadBenchWorld.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "HeapCounter.h"
#include "engine/AppUtil.h"
#include "foundation/Clock.h"
#include "foundation/VqLibUtil.h"
#include "foundation/VqNetUtil.h"
#include "support/AgentSchema.h"
#include "support/TempDir.h"
#include "support/TestDbParams.h"

namespace tessaly::bench {
namespace {

// The engine's waits are short; a guard only keeps a broken run from hanging for ever.
constexpr int kGuardMs = 600000;
// A log line holding this text counts as one cycle end in QueueLine.
constexpr const char* kCycleEnd = "[上传]全部表数据上传完成";
constexpr const char* kAccepted = "{\"bResult\":true,\"errMsg\":\"\"}";
// A line holding this text is never counted as a failure, even with a failure word in it;
// PreparePoints also builds its extra end text from it.
constexpr const char* kNoPointsChange = "无积分变动";

// Polls `condition` until it holds; false when `guardMs` of real time pass first.
bool WaitUntil(const std::function<bool()>& condition, int guardMs) {
  // The guard runs on the steady clock in real time, not on the engine clock that the constructor
  // installs with SetClock.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

void MustExec(vqtest::TestOdbc& db, const std::string& sql) {
  std::string error;
  if (!db.Exec(sql, &error)) throw std::runtime_error(error + " in: " + sql);
}

}  // namespace

void TCycleLogView::QueueLine(const std::string& line) {
  // Only the line is read here, so this test runs before the lock is taken.
  const bool failure = (line.find("失败") != std::string::npos || line.find("出错") != std::string::npos) &&
                       line.find(kNoPointsChange) == std::string::npos;
  {
    std::lock_guard<std::mutex> guard(lock_);
    const bool end =
        line.find(kCycleEnd) != std::string::npos || (!endAlso_.empty() && line.find(endAlso_) != std::string::npos);
    // A line that is neither an end nor a failure returns without waking any waiter.
    if (!end && !failure) return;
    cycleEnds_ += end ? 1 : 0;
    // failures_ counts every failure until ClearFailures, but only the first one's line is kept.
    if (failure && failures_++ == 0) firstFailure_ = line;
  }
  // Waiters are woken after the guard is released.
  changed_.notify_all();
}

std::size_t TCycleLogView::CycleEnds() const {
  std::lock_guard<std::mutex> guard(lock_);
  return cycleEnds_;
}

std::size_t TCycleLogView::Failures() const {
  std::lock_guard<std::mutex> guard(lock_);
  return failures_;
}

std::string TCycleLogView::FirstFailure() const {
  std::lock_guard<std::mutex> guard(lock_);
  return firstFailure_;
}

void TCycleLogView::SetCycleEndAlso(std::string text) {
  std::lock_guard<std::mutex> guard(lock_);
  endAlso_ = std::move(text);
}

void TCycleLogView::ClearFailures() {
  std::lock_guard<std::mutex> guard(lock_);
  failures_ = 0;
  firstFailure_.clear();
}

bool TCycleLogView::WaitCycleEnd(std::size_t ends, int guardMs) const {
  std::unique_lock<std::mutex> guard(lock_);
  // The wait also ends on any failure, including one left from before ClearFailures, and then
  // returns false unless the count grew. For example, with ends = 3, a failure line while the
  // count is still 3 returns false at once rather than waiting out guardMs.
  return changed_.wait_for(guard, std::chrono::milliseconds(guardMs), [&] {
    return cycleEnds_ > ends || failures_ > 0;
  }) && cycleEnds_ > ends;
}

TUploadBenchWorld* TUploadBenchWorld::instance_ = nullptr;

TUploadBenchWorld& TUploadBenchWorld::Get() {
  // Built on first use; after Release, a later Get builds a fresh world.
  if (!instance_) instance_ = new TUploadBenchWorld();
  return *instance_;
}

void TUploadBenchWorld::Release() {
  delete instance_;
  instance_ = nullptr;
}

TUploadBenchWorld::TUploadBenchWorld() {
  std::setlocale(LC_ALL, "C.UTF-8");
  NetClientMode = 0;  // as the engine object sets it
  ServeReply(kAccepted);
  logger_ = std::make_unique<TLogger>();
  logger_->SetLogFilenamePer("Tessaly");
  logger_->SetEnabled(true);
  logView_ = std::make_shared<TCycleLogView>();
  logger_->SetLogShower(logView_);
  // Logger is set only after the log view is attached, so every line it takes reaches the view.
  Logger.store(logger_.get());
  TvqLib::DetailLogEnabled = false;  // the settings' default

  SetClock(&clock_);
  AppVar = &appVar_;
  appVar_.SoftId.v(5);
  appVar_.SoftVer = "00008";
  appVar_.DBDistributed = 1;
  // Only the first active tick of a start runs a cycle.
  appVar_.UploadWaitTime.v(1000000);
  vqtest::ApplyAgentSchema(db_);
  dm_.FDConnection.SetParams(vqtest::TestDriverParams(db_.DatabasePath()));
  AppDM = &dm_;
  SpfSvrSDK = &sdk_;
}

TUploadBenchWorld::~TUploadBenchWorld() {
  // The worker is dropped first, while the globals it reads still point at this world's objects.
  worker_.reset();
  SpfSvrSDK = nullptr;
  AppDM = nullptr;
  AppVar = nullptr;
  SetClock(nullptr);
  Logger.store(nullptr);
  // NetClientMode goes back to 1; the constructor set it to 0.
  NetClientMode = 1;
}

void TUploadBenchWorld::ServeReply(std::string reply, std::string rowMember) {
  // The stand-in's thread and what it reads belong to the rig; it keeps no pages.
  const TRigScope rig;
  server_.reset();
  server_ = std::make_unique<TLeanPlatform>(std::move(reply), std::move(rowMember));
  vqtest::WriteFileBytes(machine_.programDir() + "Tessaly.ini",
                         "[SPFClient]\r\nSpfHostUrl=" + server_->BaseUrl() + "\r\n");
  sdk_.LoadSpfHost();
}

double TUploadBenchWorld::CommitLatencyMs() {
  // 21 timed updates; nth_element puts the 11th smallest at index 10, so the median is returned
  // and a few slow commits do not skew it.
  constexpr int kProbes = 21;
  const TRigScope rig;
  std::string why;
  if (!dm_.CheckConn(why, &probe_)) throw std::runtime_error(why);
  MustExec(db_, "create table if not exists bench_commit_probe(n int)");
  // The probe table keeps exactly one row, so each update touches one row.
  if (db_.Value("select count(*) from bench_commit_probe").value_or("0") == "0")
    MustExec(db_, "insert into bench_commit_probe(n) values(0)");
  std::vector<double> ms;
  for (int i = 0; i < kProbes; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!dm_.SqlExec(why, "update bench_commit_probe set n = n + 1", &probe_, true)) throw std::runtime_error(why);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(ms.begin(), ms.begin() + kProbes / 2, ms.end());
  return ms[kProbes / 2];
}

std::string TUploadBenchWorld::UpdateSql(const std::string& table) {
  return "select item_no, item_subno, item_name, item_clsno, unit_no, price, sale_price, stock_qty, modify_date, "
         "trans_last_change from " +
         table + " where trans_last_change > :last_change order by trans_last_change";
}

std::string TUploadBenchWorld::FirstUploadSql(const std::string& table) {
  std::string sql = UpdateSql(table);
  const std::string name = ":last_change";
  // The first ":last_change" becomes -1, and every row passes "trans_last_change > -1" because
  // MakeTable numbers them from 1.
  sql.replace(sql.find(name), name.size(), "-1");
  return sql;
}

void TUploadBenchWorld::MakeTable(const std::string& table, int rows) {
  MustExec(db_, "create table " + table +
                    "(item_no varchar(20), item_subno varchar(20), item_name varchar(60), item_clsno varchar(10), "
                    "unit_no varchar(10), price numeric(16,4), sale_price numeric(16,4), stock_qty numeric(16,4), "
                    "modify_date datetime, trans_last_change int)");
  // The recursive CTE yields i = 1..rows, and trans_last_change is i, so the highest change equals
  // rows, the max_change written next.
  MustExec(db_, "insert into " + table + " with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                    std::to_string(rows) +
                    ") select 'I' || i, printf('%08d', i), '商品名称' || i, printf('%02d', i % 37), '个', "
                    "(i % 1000) + 0.25, (i % 1000) * 1.5 + 0.99, i % 500, "
                    "strftime('%Y-%m-%d %H:%M:%S.000', '2024-01-01', '+' || (i % 86400) || ' seconds'), i from n");
  // The change number the back office reports for the table.
  MustExec(db_, "insert or replace into vq_tab_tabledesc(table_name,max_change) values('" + table + "'," +
                    std::to_string(rows) + ")");
}

std::string TUploadBenchWorld::PrepareTable(int rows, int pageSize) {
  const std::string table = "bench_item_" + std::to_string(rows);
  // Each size's table is made once per process and tracked in tables_; later calls reuse its rows
  // unchanged.
  if (tables_.insert(table).second) MakeTable(table, rows);
  // The trans table holds exactly one entry, this table, so a cycle syncs nothing else.
  MustExec(db_, "delete from spf_t_trans_table");
  MustExec(db_,
           "insert into spf_t_trans_table(trans_index,soft_ver,trans_state,soft_dist,trans_type,trans_table,"
           "table_name,trans_tag,get_update_sql) values(1,'" +
               appVar_.SoftVer + "',1,0,'BI','" + table + "','" + table + "',0,'" + UpdateSql(table) + "')");
  appVar_.UploadPageSize.v(pageSize);
  ServeReply(kAccepted);
  logView_->SetCycleEndAlso({});
  logView_->ClearFailures();
  return table;
}

std::string TUploadBenchWorld::PreparePoints(int members, int pageSize) {
  const std::string table = "bench_vip_" + std::to_string(members);
  if (tables_.insert(table).second) {
    MustExec(db_, "create table " + table + "(vip_no varchar(20), vip_integral numeric(16,4))");
    MustExec(db_, "insert into " + table +
                      " with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                      std::to_string(members) + ") select printf('V%08d', i), i from n");
  }
  MustExec(db_, "delete from spf_t_trans_table");
  MustExec(db_,
           "insert into spf_t_trans_table(trans_index,soft_ver,trans_state,soft_dist,trans_type,trans_table,"
           "table_name,trans_tag,get_update_sql) values(1,'" +
               appVar_.SoftVer + "',1,0,'BI','vipintegral','" + table +
               "',0,'select :softid as softid, vip_no, vip_integral from " + table + " order by vip_integral')");
  appVar_.UploadPageSize.v(pageSize);
  ServeReply(kAccepted, "vip_integral");
  // Rounds up. For example, 10000 members in pages of 20 gives 500, so the extra end text begins
  // "[vipintegral][500/500]", the last page's line of an unchanged cycle.
  const int pages = (members + pageSize - 1) / pageSize;
  logView_->SetCycleEndAlso("[vipintegral][" + std::to_string(pages) + "/" + std::to_string(pages) + "]" +
                            "生成数据集JSON失败：" + kNoPointsChange);
  logView_->ClearFailures();
  ClearPointsCache();
  return table;
}

void TUploadBenchWorld::ClearPointsCache() {
  std::string why;
  // A failing clear throws, which stops the benchmark run rather than skipping it.
  if (!TSPfApp::ClearVipIntegral(false, why)) throw std::runtime_error(why);
}

void TUploadBenchWorld::SetCheckpoint(const std::string& table, int change) {
  // insert or replace keeps at most one checkpoint per soft id, type and table.
  MustExec(db_,
           "insert or replace into spf_t_trans_record(softid,trans_type,table_name,last_change,last_date) "
           "values(" +
               std::to_string(appVar_.SoftId.v()) + ",'BI','" + table + "'," + std::to_string(change) +
               ",'1899-12-30 00:00:00.000')");
}

void TUploadBenchWorld::ResetCheckpoints() { MustExec(db_, "delete from spf_t_trans_record"); }

int TUploadBenchWorld::Checkpoint(const std::string& table) {
  const auto value =
      db_.Value("select last_change from spf_t_trans_record where softid=" + std::to_string(appVar_.SoftId.v()) +
                " and trans_type='BI' and table_name='" + table + "'");
  // -1 when no checkpoint row exists, which never equals a row count.
  return value ? std::stoi(*value) : -1;
}

// Makes a new worker, requests a start and waits until it is Running, then stops it; false if
// either wait passes kGuardMs.
bool TUploadBenchWorld::StartWorker(const std::string& table, int rows) {
  worker_ = std::make_unique<TUploadWorker>(false, TOnTips{});
  SetCheckpoint(table, rows);  // nothing changed: the cycle of this start sends nothing
  appVar_.UploadState.v(TUploadState::StartRequested);
  if (!WaitUntil([&] { return appVar_.UploadState.v() == TUploadState::Running; }, kGuardMs)) return false;
  return Stop();
}

void TUploadBenchWorld::DropWorker() { worker_.reset(); }

bool TUploadBenchWorld::StartAndAwaitCycle() {
  // The count is read before the start request, so an end logged right after the request still
  // counts.
  const std::size_t ends = logView_->CycleEnds();
  appVar_.UploadState.v(TUploadState::StartRequested);
  return logView_->WaitCycleEnd(ends, kGuardMs);
}

bool TUploadBenchWorld::Stop() {
  appVar_.UploadState.v(TUploadState::StopRequested);
  // Only StoppedAfterStop ends this wait; other states keep it polling until the guard.
  return WaitUntil([&] { return appVar_.UploadState.v() == TUploadState::StoppedAfterStop; }, kGuardMs);
}

}  // namespace tessaly::bench
