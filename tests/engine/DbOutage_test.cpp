// The workers through an outage of the back-office database: a start while it is down waits for
// it, a stop ends the wait, and reconnects back off while it lasts, with a few log lines only.
#include <cstdint>
#include <thread>
#include <string>
#include <vector>

#include "UploadWorkerFixture.h"
#include "support/PlatformReplies.h"

namespace tessaly {
namespace {

using vqtest::FakeClock;
using vqtest::FakeReply;

class DbOutageTest : public UploadWorkerTest {
 protected:
  void SetUp() override {
    UploadWorkerTest::SetUp();
    appVar.UploadWaitTime.v(60);
    appVar.DBDistributed = 1;  // members are pulled
    appVar.PullSelfCollect.v(true);
    appVar.PullWXApplet.v(false);
    appVar.PullPageSize.v(10);
    server.SetDefault(vqtest::kPosPath, FakeReply::Json(vqtest::PosReply(0, {})));
    server.SetDefault(vqtest::kWxPath, FakeReply::Json(vqtest::VipReply("", {})));
    MakeItems("bi_t_item", 1, 5);
    AddItemsCatalogue("bi_t_item");
  }

  // Two orders and two members waiting on the platform.
  void ReleaseOrdersAndMembers() {
    server.Enqueue(vqtest::kPosPath,
                   FakeReply::Json(vqtest::PosReply(12, {vqtest::Order("S001"), vqtest::Order("S002")})));
    server.Enqueue(vqtest::kWxPath, FakeReply::Json(vqtest::VipReply(
                                        "2020-07-16 11:00:00", {vqtest::Vip("V001", "张三"), vqtest::Vip("V002", "李四")})));
  }
  [[nodiscard]] int Rows(const std::string& table) {
    return std::stoi(db.Value("select count(*) from " + table).value_or("-1"));
  }
  [[nodiscard]] bool AllArrived() {
    return Rows("spf_t_pos_master") == 2 && Rows("spf_t_pos_vip_info") == 2 &&
           PostedChanges("bi_t_item").size() >= 5;
  }
  // The start request comes first, so that each worker's first tick already sees it.
  void StartBoth() {
    appVar.UploadState.v(TUploadState::StartRequested);
    AddWorker(false);
    AddWorker(true);
  }
  // Log lines written since line `from`.
  [[nodiscard]] std::vector<std::string> LinesSince(std::size_t from) const {
    const auto lines = logView->Lines();
    return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end()};
  }
};

// A start while the database is down keeps its request and waits, each worker saying so once and
// the outage logged once; when the database answers, both workers start on their own and every
// row, order and member goes where it belongs. Nothing reached the platform meanwhile.
TEST_F(DbOutageTest, StartWaitsForTheDatabase) {
  db.SetLinkLost(true);
  ReleaseOrdersAndMembers();
  StartBoth();
  ASSERT_TRUE(WaitLog("开启工作线程失败：数据库帐套连接失败，", 2));
  // Ten minutes of the fake clock pass in the wait; then it stands still while the test looks.
  const std::int64_t from = clock.TickMs();
  ASSERT_TRUE(WaitUntil([&] { return clock.TickMs() > from + 600'000; }));
  clock.SetSleepMode(FakeClock::SleepMode::Manual);
  ASSERT_TRUE(clock.WaitForSleepers(2));
  const std::int64_t waited = clock.TickMs() - from;
  EXPECT_EQ(appVar.UploadState.v(), TUploadState::StartRequested);
  EXPECT_TRUE(dm.Outage.Down());
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(logView->Count("开启工作线程失败：数据库帐套连接失败，"), 2u);
  EXPECT_EQ(logView->Count("等待数据库恢复后自动开启..."), 2u);
  EXPECT_EQ(logView->Count("[DM] 数据库帐套连接中断："), 1u);
  EXPECT_EQ(logView->Count("开启工作线程..."), 2u);
  // One back-off for both workers: 5 s doubling to 3 minutes makes seven tries in the first five
  // minutes and one every three minutes after, whichever worker makes them; both workers' first
  // tries come before either knows of the outage, and a loaded machine lets a few more slip in
  // around a slot's edge. (Two back-offs would make twice as many.)
  EXPECT_LE(db.RefusedConnects(), 7 + 6 + static_cast<int>((waited - 315'000) / TDbOutage::kMaxDelayMs)) << waited;

  clock.SetSleepMode(FakeClock::SleepMode::Instant);
  db.SetLinkLost(false);
  ASSERT_TRUE(WaitUntil([&] { return AllArrived() && Checkpoint("BI", "bi_t_item") == 5; }))
      << logView->Lines().back();
  EXPECT_EQ(appVar.UploadState.v(), TUploadState::Running);
  EXPECT_FALSE(dm.Outage.Down());
  EXPECT_EQ(PostedChanges("bi_t_item"), Range(1, 5));
  EXPECT_EQ(logView->Count("工作线程开启成功."), 2u);
  // A worker's attempt that was refused just before the return may open a short second outage;
  // every outage logged has its end.
  EXPECT_EQ(logView->Count("[DM] 数据库帐套连接已恢复，中断"), logView->Count("[DM] 数据库帐套连接中断："));
}

// A stop while the start waits for the database ends the wait at the workers' next tick: the
// handshake answers 5, and no connection is tried any more.
TEST_F(DbOutageTest, StopDuringTheWaitEndsIt) {
  clock.SetSleepMode(FakeClock::SleepMode::Manual);
  db.SetLinkLost(true);
  StartBoth();
  ASSERT_TRUE(WaitLog("等待数据库恢复后自动开启...", 2));
  ASSERT_TRUE(clock.WaitForSleepers(2));
  appVar.UploadState.v(TUploadState::StopRequested);
  clock.AdvanceMs(1000);
  ASSERT_TRUE(WaitState(TUploadState::StoppedAfterStop));
  appVar.UploadState.v(TUploadState::Stopped);
  ASSERT_TRUE(clock.WaitForSleepers(2));
  const int refused = db.RefusedConnects();
  for (int i = 0; i < 400; ++i) {
    clock.AdvanceMs(1000);
    ASSERT_TRUE(clock.WaitForSleepers(2));
  }
  EXPECT_EQ(db.RefusedConnects(), refused);
  EXPECT_EQ(logView->Count("工作线程开启成功."), 0u);
  EXPECT_EQ(appVar.UploadState.v(), TUploadState::Stopped);
  // The next start after the database is back starts at once.
  db.SetLinkLost(false);
  clock.SetSleepMode(FakeClock::SleepMode::Instant);
  appVar.UploadState.v(TUploadState::StartRequested);
  ASSERT_TRUE(WaitState(TUploadState::Running));
}

// A one-hour outage while the uploader runs: the hour costs a few dozen connection attempts and
// log lines, and the tick that reconnects runs the cycle that catches up with every row changed
// meanwhile. The uploader alone moves the fake clock here, so the log's times are its own.
TEST_F(DbOutageTest, HourLongOutageIsPacedAndCaughtUp) {
  AddWorker(false);
  appVar.UploadState.v(TUploadState::StartRequested);
  ASSERT_TRUE(WaitLog("[上传]全部表数据上传完成"));
  ASSERT_EQ(PostedChanges("bi_t_item"), Range(1, 5));

  // The clock stands still while the test changes the world.
  const auto freeze = [&] {
    clock.SetSleepMode(FakeClock::SleepMode::Manual);
    ASSERT_TRUE(clock.WaitForSleepers(1));
  };
  freeze();
  const std::size_t linesBefore = logView->Lines().size();
  db.SetLinkLost(true);
  const std::int64_t downAt = clock.TickMs();
  clock.SetSleepMode(FakeClock::SleepMode::Instant);
  // The clock runs on for some minutes before it stands again.
  while (clock.TickMs() < downAt + 3'600'000) std::this_thread::yield();
  freeze();
  // Rows changed during the outage.
  std::string error;
  for (int n = 6; n <= 9; ++n)
    ASSERT_TRUE(db.Exec("insert into bi_t_item values('I" + std::to_string(n) + "','x'," + std::to_string(n) + ")",
                        &error))
        << error;
  SetMaxChange("bi_t_item", 9);
  const int attempts = db.RefusedConnects();
  EXPECT_GE(attempts, 10);
  EXPECT_LE(attempts, 40);
  EXPECT_LE(LinesSince(linesBefore).size(), 40u);
  EXPECT_EQ(logView->Count("[DM] 数据库帐套连接中断："), 1u);
  const std::size_t reminders = logView->Count("[DM] 数据库帐套仍未连接，已中断");
  // A reminder comes with a failed attempt once the last line is five minutes old.
  EXPECT_GE(reminders, 8u);
  EXPECT_LE(reminders, 14u);

  db.SetLinkLost(false);
  TvqLib::Log("database back", true);
  clock.SetSleepMode(FakeClock::SleepMode::Instant);
  ASSERT_TRUE(WaitUntil([&] { return Checkpoint("BI", "bi_t_item") == 9; }));
  ASSERT_TRUE(WaitLog("[上传]全部表数据上传完成", 2));
  EXPECT_EQ(PostedChanges("bi_t_item"), Range(1, 9));
  EXPECT_EQ(logView->Count("[DM] 数据库帐套连接已恢复，中断"), 1u);
  // The reconnect came within the longest back-off of the database's return, and the cycle
  // that caught up in the same tick.
  const auto seconds = [](const std::string& line) {
    return std::stoi(line.substr(0, 2)) * 3600 + std::stoi(line.substr(3, 2)) * 60 + std::stoi(line.substr(6, 2));
  };
  std::string returnLine, backLine, endLine;
  for (const auto& line : logView->Lines()) {
    if (line.find("database back") != std::string::npos) returnLine = line;
    if (line.find("[DM] 数据库帐套连接已恢复") != std::string::npos) backLine = line;
    if (!backLine.empty() && endLine.empty() && line.find("[上传]全部表数据上传完成") != std::string::npos) endLine = line;
  }
  ASSERT_FALSE(endLine.empty());
  EXPECT_LE(seconds(backLine) - seconds(returnLine), TDbOutage::kMaxDelayMs / 1000 + 1) << returnLine << "\n"
                                                                                         << backLine;
  EXPECT_LE(seconds(endLine) - seconds(backLine), 2) << backLine << "\n" << endLine;
}

// Only failures that pass by themselves count as an outage.
TEST(DbOutage, PassingFailures) {
  for (const char* state : {"08001", "08S01", "HYT00", "HYT01"}) EXPECT_TRUE(TDbOutage::IsPassing(state)) << state;
  for (const char* state : {"28000", "42000", "HY000", ""}) EXPECT_FALSE(TDbOutage::IsPassing(state)) << state;
  EXPECT_EQ(TDbOutage::SpanText(0), "0秒");
  EXPECT_EQ(TDbOutage::SpanText(3'723'000), "1小时2分3秒");
  EXPECT_EQ(TDbOutage::SpanText(3'600'000), "1小时");
}

}  // namespace
}  // namespace tessaly
