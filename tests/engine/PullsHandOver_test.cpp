// Hand-overs that fail, pulled end to end through the test driver and through FreeTDS against the
// fake TDS server. A failure that passes (a deadlock victim, the link lost inside the procedure, a
// time-out) leaves the page to be pulled again, so every record ends stored once and handed over
// at least once; a refusal by the procedure is handed over once and the checkpoint moves on.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/PullsFixture.h"
#include "support/FakeTdsServer.h"

namespace vqtest {
namespace {

constexpr const char* kPosProc = "pr_spf_soft_pos_data";
constexpr const char* kVipProc = "pr_spf_soft_pos_vip";

enum class HandOverFault { Deadlock, LinkLost, TimeOut, Refusal };

struct HandOverCase {
  HandOverFault fault;
  bool freeTds;
};

std::string CaseName(const ::testing::TestParamInfo<HandOverCase>& info) {
  static const char* const names[] = {"Deadlock", "LinkLost", "TimeOut", "Refusal"};
  return std::string(names[static_cast<int>(info.param.fault)]) + (info.param.freeTds ? "FreeTds" : "TestDriver");
}

class PullsHandOverTest : public PullsFixture, public ::testing::WithParamInterface<HandOverCase> {
 protected:
  void SetUp() override {
    PullsFixture::SetUp();
    if (GetParam().freeTds) {
      tds = std::make_unique<FakeTdsServer>(db.DatabasePath());
      dm.FDConnection.SetParams({"DriverID=MSSQL", std::string("ODBCDriver=") + kFreeTdsOdbcDriver,
                                 "Server=" + tds->Host(), "User_Name=sa", "Password=test", "Database=shop",
                                 "LoginTimeout=5", "QueryTimeout=2"});
    }
  }
  void TearDown() override {
    PullsFixture::TearDown();
    tds.reset();
  }

  [[nodiscard]] bool Passing() const { return GetParam().fault != HandOverFault::Refusal; }

  // Makes the hand-over `exec <proc> 5, '<key>'` fail once with the case's fault.
  void ArrangeFault(const std::string& proc, const std::string& key) {
    const std::string args = "5, '" + key + "'";
    const std::string batch = proc + " " + args;
    switch (GetParam().fault) {
      case HandOverFault::Deadlock:
        db.FailProcedure(proc,
                         "Transaction (Process ID 61) was deadlocked on lock resources with another process and has "
                         "been chosen as the deadlock victim. Rerun the transaction.",
                         args, "40001");
        break;
      case HandOverFault::LinkLost:
        if (tds)
          tds->SetFault(FakeTdsServer::Fault::ResetMidStatement, batch);
        else
          db.FailProcedure(proc, "Communication link failure", args, "08S01");
        break;
      case HandOverFault::TimeOut:
        if (tds)
          tds->SetFault(FakeTdsServer::Fault::StallStatement, batch);
        else
          db.FailProcedure(proc, "Query timeout expired", args, "HYT00");
        break;
      case HandOverFault::Refusal: db.FailProcedure(proc, "库存不足", args); break;
    }
  }

  // Hand-over batches the fake TDS server received for `key` (attempts, committed or not).
  [[nodiscard]] std::size_t Attempts(const std::string& proc, const std::string& key) const {
    std::size_t n = 0;
    for (const auto& b : tds->Batches()) n += b.find(proc + " 5, '" + key + "'") != std::string::npos ? 1 : 0;
    return n;
  }

  // Every committed hand-over of `proc` for each key, counted.
  [[nodiscard]] std::map<std::string, int> HandedOver(const std::string& proc) {
    std::map<std::string, int> out;
    for (const auto& args : Calls(proc)) ++out[args];
    return out;
  }

  std::unique_ptr<FakeTdsServer> tds;
};

// Self-service orders: the second of three fails its hand-over. A passing failure keeps the
// checkpoint, the next run asks for the same page and stores and hands over all three again; a
// refusal is logged as such, tried once, and the checkpoint moves on.
TEST_P(PullsHandOverTest, Orders) {
  appVar.PullSelfCollect.v(true);
  SetCheckpoint("POS", "spf_pos_data", 7);
  const std::string page = PosReply(10, {Order("S1").Lines(2), Order("S2").Lines(1), Order("S3")});
  ArrangeFault(kPosProc, "S2");
  server.Enqueue(kPosPath, FakeReply::Json(page));
  RunPuller(kPosPath, 1);

  EXPECT_EQ(Rows("spf_t_pos_master"), 3);
  EXPECT_EQ(Checkpoint("POS", "spf_pos_data"), Passing() ? 7 : 10) << LogTail();
  const std::string line = "[拉取1][7][3/2]销售订单同步到收银软件失败：";
  EXPECT_EQ(logView->Count(line), 1U) << LogTail();
  EXPECT_EQ(logView->Count("（暂时失败，本页将重新拉取并再次转入）"), Passing() ? 1U : 0U) << LogTail();
  EXPECT_EQ(logView->Count("（过程拒绝，不再重试）"), Passing() ? 0U : 1U) << LogTail();
  // The run after the failed page asks again from the same checkpoint.
  EXPECT_EQ(RequestJson(kPosPath, -1)["PageLastChange"], Passing() ? 7 : 10);

  db.ClearFailures();
  if (Passing()) {
    server.Enqueue(kPosPath, FakeReply::Json(page));
    RunPuller(kPosPath, 1);
  }

  for (const char* sheet : {"S1", "S2", "S3"}) {
    SCOPED_TRACE(sheet);
    EXPECT_EQ(Rows("spf_t_pos_master", std::string("sheet_no='") + sheet + "'"), 1);
  }
  EXPECT_EQ(Rows("spf_t_pos_detail", "sheet_no='S1'"), 2);
  EXPECT_EQ(Rows("spf_t_pos_detail", "sheet_no='S2'"), 1);
  auto handed = HandedOver(kPosProc);
  EXPECT_GE(handed["5, 'S1'"], 1);
  EXPECT_GE(handed["5, 'S3'"], 1);
  EXPECT_EQ(handed["5, 'S2'"], Passing() ? 1 : 0);
  if (tds) {
    EXPECT_EQ(Attempts(kPosProc, "S2"), Passing() ? 2U : 1U);
  }
  EXPECT_EQ(Checkpoint("POS", "spf_pos_data"), 10);
  EXPECT_EQ(RequestJson(kPosPath, -1)["PageLastChange"], 10);
}

// Members: the same rules, the checkpoint being the reply's update time.
TEST_P(PullsHandOverTest, Members) {
  appVar.DBDistributed = 1;
  SetCheckpoint("VIP", "wxp_vip_new", 0, "2020-07-01 08:00:00.000");
  const std::string page = VipReply("2020-07-16 11:00:00", {Vip("V1", "张三"), Vip("V2", "李四")});
  ArrangeFault(kVipProc, "V2");
  server.Enqueue(kWxPath, FakeReply::Json(page));
  RunPuller(kWxPath, 1);

  EXPECT_EQ(Rows("spf_t_pos_vip_info"), 2);
  EXPECT_EQ(CheckpointDate("VIP", "wxp_vip_new"),
            Passing() ? "2020-07-01 08:00:00.000" : "2020-07-16 11:00:00.000")
      << LogTail();
  EXPECT_EQ(logView->Count("[拉取会员][2020-07-01 08:00:00][2/2]同步会员失败："), 1U) << LogTail();
  EXPECT_EQ(logView->Count(Passing() ? "（暂时失败，本页将重新拉取并再次转入）" : "（过程拒绝，不再重试）"), 1U);
  EXPECT_EQ(RequestJson(kWxPath, -1)["BeginDate"], Passing() ? "2020-07-01 08:00:00" : "2020-07-16 11:00:00");

  db.ClearFailures();
  if (Passing()) {
    server.Enqueue(kWxPath, FakeReply::Json(page));
    RunPuller(kWxPath, 1);
  }

  EXPECT_EQ(Rows("spf_t_pos_vip_info", "vip_no='V1'"), 1);
  EXPECT_EQ(Rows("spf_t_pos_vip_info", "vip_no='V2'"), 1);
  auto handed = HandedOver(kVipProc);
  EXPECT_GE(handed["5, 'V1'"], 1);
  EXPECT_EQ(handed["5, 'V2'"], Passing() ? 1 : 0);
  if (tds) {
    EXPECT_EQ(Attempts(kVipProc, "V2"), Passing() ? 2U : 1U);
  }
  EXPECT_EQ(CheckpointDate("VIP", "wxp_vip_new"), "2020-07-16 11:00:00.000");
  EXPECT_EQ(RequestJson(kWxPath, -1)["BeginDate"], "2020-07-16 11:00:00");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PullsHandOverTest,
    ::testing::Values(HandOverCase{HandOverFault::Deadlock, false}, HandOverCase{HandOverFault::LinkLost, false},
                      HandOverCase{HandOverFault::TimeOut, false}, HandOverCase{HandOverFault::Refusal, false},
                      HandOverCase{HandOverFault::Deadlock, true}, HandOverCase{HandOverFault::LinkLost, true},
                      HandOverCase{HandOverFault::TimeOut, true}, HandOverCase{HandOverFault::Refusal, true}),
    CaseName);

}  // namespace
}  // namespace vqtest
