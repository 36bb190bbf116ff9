// Date-mode tables against the database server's clock: the checkpoint is the server's time,
// whatever the agent's clock says, and each cycle reads again the look-back window behind it, so
// that a row whose transaction committed after an earlier cycle's select still goes out, while a
// row that went out already is not sent again.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UploadWorkerFixture.h"
#include "foundation/DateTime.h"
#include "support/FakeTdsServer.h"

namespace tessaly {
namespace {

constexpr const char* kStamp = "yyyy-MM-dd hh:nn:ss.zzz";
constexpr double kSecond = 1.0 / 86400.0;

class UploadWorkerLookBackTest : public UploadWorkerTest {
 protected:
  void SetUp() override {
    UploadWorkerTest::SetUp();
    std::string error;
    ASSERT_TRUE(db.RunTsql("create table bi_t_price(item_no varchar(20), price int, modify_date datetime)", &error))
        << error;
    vqtest::CatalogueRow price;
    price.transTable = "bi_t_price";
    price.tableName = "bi_t_price";
    price.transTag = 1;
    price.updateSql =
        "select item_no, price, modify_date from bi_t_price where modify_date > :last_date order by modify_date";
    AddCatalogue(price);
  }

  // A row committed now, stamped `stamp` by the back office.
  void Commit(const std::string& item, TDateTime stamp, int price = 1) {
    std::string error;
    ASSERT_TRUE(db.Exec("insert into bi_t_price values('" + item + "'," + std::to_string(price) + ",'" +
                            FormatDateTime(kStamp, stamp) + "')",
                        &error))
        << error;
  }
  // One cycle with the server's clock at `server` and the agent's at `agent`.
  void CycleAt(TDateTime server, TDateTime agent) {
    db.SetGetDate(FormatDateTime(kStamp, server));
    clock.SetNow(agent);
    RunCycle();
  }
  // How often each item was posted.
  [[nodiscard]] std::map<std::string, int> PostedItems() const {
    std::map<std::string, int> out;
    for (const auto& row : PostedRows("bi_t_price")) ++out[row["item_no"].get<std::string>()];
    return out;
  }
  [[nodiscard]] std::optional<std::string> CheckpointDate() {
    return db.Value("select last_date from spf_t_trans_record where trans_type='BI' and table_name='bi_t_price'");
  }

  const TDateTime start = EncodeDateTime({2024, 5, 1, 9, 0, 0, 0});
};

// The agent's clock an hour ahead of the server's for some cycles, then five minutes ahead, then
// right again, with rows changed before each cycle and 40 s and 100 s after it: every row goes
// out once, and the checkpoint is the server's time of the last cycle. Through the test driver
// and through FreeTDS against the fake TDS server.
TEST_F(UploadWorkerLookBackTest, AgentClockAheadOfTheServerLosesNoRow) {
  for (const bool freeTds : {false, true}) {
    SCOPED_TRACE(freeTds ? "FreeTDS" : "test driver");
    const std::string pass = freeTds ? "F" : "D";
    std::unique_ptr<vqtest::FakeTdsServer> tds;
    if (freeTds) {
      tds = std::make_unique<vqtest::FakeTdsServer>(db.DatabasePath());
      dm.FDConnection.SetParams({"DriverID=MSSQL", std::string("ODBCDriver=") + vqtest::kFreeTdsOdbcDriver,
                                 "Server=" + tds->Host(), "User_Name=sa", "Password=test", "Database=shop",
                                 "LoginTimeout=5", "QueryTimeout=20"});
      workers.clear();
    }
    const double skews[] = {3600, 3600, 3600, 300, 300, 300, 0, 0};
    std::vector<std::string> items;
    TDateTime now = start + (freeTds ? 1.0 : 0.0);
    for (std::size_t k = 0; k < std::size(skews); ++k) {
      const std::string n = pass + std::to_string(k);
      Commit("B" + n, now - 30 * kSecond);
      items.push_back("B" + n);
      CycleAt(now, now + skews[k] * kSecond);
      EXPECT_EQ(CheckpointDate(), FormatDateTime(kStamp, now)) << k;
      Commit("L" + n + "a", now + 40 * kSecond);
      Commit("L" + n + "b", now + 100 * kSecond);
      items.push_back("L" + n + "a");
      items.push_back("L" + n + "b");
      now += 120 * kSecond;
    }
    CycleAt(now, now);

    auto posted = PostedItems();
    for (const auto& item : items) EXPECT_EQ(posted[item], 1) << item;
    std::size_t ofThisPass = 0;
    for (const auto& [item, times] : posted) ofThisPass += item.find(pass) == 1 ? 1 : 0;
    EXPECT_EQ(ofThisPass, items.size());
    workers.clear();
  }
}

// A busy table: rows committed at once beside one stamped the same moment whose transaction
// commits after the cycle's select, up to five minutes later. Over 300 cycles every row reaches the
// platform, each once; the rows read again within the window are not sent again.
TEST_F(UploadWorkerLookBackTest, LateCommitsWithinTheWindowAreSentOnce) {
  constexpr int kCycles = 300;
  std::multimap<int, std::pair<std::string, TDateTime>> late;  // cycle after whose select it commits
  std::vector<std::string> items;
  TDateTime server = start;
  for (int k = 0; k < kCycles; ++k) {
    const std::string n = std::to_string(k);
    const TDateTime stamp = server - kSecond;
    for (int j = 0; j < 3; ++j) {
      Commit("A" + n + "_" + std::to_string(j), stamp, k);
      items.push_back("A" + n + "_" + std::to_string(j));
    }
    late.emplace(k + k % 5, std::make_pair("L" + n, stamp));
    items.push_back("L" + n);
    CycleAt(server, server + 300 * kSecond);
    const auto [from, to] = late.equal_range(k);
    for (auto it = from; it != to; ++it) Commit(it->second.first, it->second.second, k);
    server += 61 * kSecond;
  }
  for (int k = 0; k < 6; ++k, server += 61 * kSecond) {
    const auto [from, to] = late.equal_range(kCycles + k);
    for (auto it = from; it != to; ++it) Commit(it->second.first, it->second.second);
    CycleAt(server, server);
  }

  const auto posted = PostedItems();
  int lost = 0, again = 0;
  for (const auto& item : items) {
    const int times = posted.count(item) ? posted.at(item) : 0;
    lost += times == 0 ? 1 : 0;
    again += times > 1 ? 1 : 0;
  }
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(again, 0);
  EXPECT_EQ(posted.size(), items.size());
}

// The window is a setting: a transaction that commits later than the window after stamping its
// row is the one case it leaves; a wider window takes that row too.
TEST_F(UploadWorkerLookBackTest, TheWindowIsTheBound) {
  struct Case {
    int minutes;
    bool sent;
  } const cases[] = {{10, false}, {20, true}};
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minutes);
    appVar.DateLookBackMinutes.v(c.minutes);
    const std::string item = "S" + std::to_string(round++);
    TDateTime server = start + round * 1.0;
    const TDateTime stamp = server - kSecond;
    Commit("X" + item, stamp);
    CycleAt(server, server);
    for (int minute = 1; minute <= 15; ++minute) CycleAt(server + minute * 60 * kSecond, server);
    Commit(item, stamp);  // fifteen minutes after its stamp
    CycleAt(server + 16 * 60 * kSecond, server);
    auto posted = PostedItems();
    EXPECT_EQ(posted[item], c.sent ? 1 : 0);
    EXPECT_EQ(posted["X" + item], 1);
  }
}

// A cycle that cannot read the server's time stores no checkpoint and sends nothing; the next
// one sends the rows.
TEST_F(UploadWorkerLookBackTest, NoServerTimeNoCheckpoint) {
  Commit("P1", start - kSecond);
  db.FailStatements("select getdate()", "the server is busy");
  CycleAt(start, start);
  EXPECT_EQ(CheckpointDate(), std::nullopt);
  EXPECT_TRUE(PostedItems().empty());
  EXPECT_EQ(logView->Count("[bi_t_price]读取服务器时间失败："), 1U);

  db.ClearFailures();
  CycleAt(start + 60 * kSecond, start);
  EXPECT_EQ(PostedItems()["P1"], 1);
  EXPECT_EQ(CheckpointDate(), FormatDateTime(kStamp, start + 60 * kSecond));
}

}  // namespace
}  // namespace tessaly
