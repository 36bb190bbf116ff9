// The engine object's login: connection, current enterprise id, schema upgrade, branch number,
// password hash, platform login, the data-clear rule, the member-points cache of the enterprise,
// and the automatic login.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>

#include "SPfAppFixture.h"
#include "support/MachineRootLog.h"

namespace tessaly {
namespace {

using vqtest::UpgradeRow;

class SPfAppLogin : public SPfAppFixture {
 protected:
  [[nodiscard]] nlohmann::json LastLoginJson() const {
    const auto sent = JsonSent(kLoginPath);
    return sent.empty() ? nlohmann::json() : nlohmann::json::parse(sent.back());
  }
  [[nodiscard]] std::optional<std::string> StoredDataClear(int softId) {
    return db.Value("select sys_value from spf_t_sys_system where softid=" + std::to_string(softId) +
                    " and sys_id='DataClearFlag'");
  }
  // The agent's own system table, as its first login leaves it.
  void EnsureSysTable() {
    ASSERT_TRUE(db.Exec("create table if not exists spf_t_sys_system(softid int NOT NULL, sys_id varchar(20) NOT NULL, "
                        "sys_name varchar(100), sys_value varchar(254), sys_memo varchar(254), sys_flag int DEFAULT 0, "
                        "last_date datetime, last_change int DEFAULT 0, PRIMARY KEY(softid, sys_id))"));
  }
  void StoreDataClear(int softId, const std::string& value) {
    EnsureSysTable();
    ASSERT_TRUE(db.Exec("insert into spf_t_sys_system(softid,sys_id,sys_name,sys_value,sys_memo,sys_flag,"
                        "last_change) values(" +
                        std::to_string(softId) + ",'DataClearFlag','','" + value + "','',0,1)"));
  }
  void AddCheckpoints(int softId) {
    for (const char* type : {"BI", "D-BI", "CFG"})
      ASSERT_TRUE(db.Exec("insert into spf_t_trans_record(softid,trans_type,table_name,last_change) values(" +
                          std::to_string(softId) + ",'" + type + "','bi_item',9)"));
  }
};

// An enterprise id of 0 or less is refused before any database or platform work.
TEST_F(SPfAppLogin, RefusesEnterpriseIdNotAboveZero) {
  for (int id : {0, -4}) {
    EXPECT_FALSE(app->Login(id, "1001", "pw", result));
    EXPECT_EQ(result, "平台帐号不能小于或等于零");
  }
  EXPECT_FALSE(AppDM->FDConnection.Connected());
  EXPECT_TRUE(server.Requests().empty());
}

// A full login connects, records the current enterprise id in a database that has no system
// table yet, upgrades the schema, sends the branch number of the enterprise logging in, the
// salted password hash and the account-set id, and then keeps the login's state.
TEST_F(SPfAppLogin, LogsInEndToEnd) {
  ASSERT_TRUE(db.Exec("insert into sys_t_system(sys_var_id,sys_var_value) values('hq_clearround','R-77')"));
  db.SetScalarText("fn_spf_soft_get_branch_no", "0007", "123");
  WritePackage("00012", {{1, "2020071700000001", "TB", "spf_t_probe", "create table spf_t_probe(id int)"}});
  server.Enqueue(kLoginPath, LoginReply(true, "3"));

  ASSERT_TRUE(app->Login(123, "1002", "secret", result)) << result;

  const auto json = LastLoginJson();
  EXPECT_EQ(json["softid"], 123);
  EXPECT_EQ(json["branch_no"], "0007");
  EXPECT_EQ(json["oper_id"], "1002");
  EXPECT_EQ(json["oper_pw"], TvqLib::GetMd5("KQsecret7290"));
  EXPECT_EQ(json["soft_database_id"], "R-77");
  EXPECT_TRUE(server.RequestsTo(kLoginPath).front().signatureValid);

  EXPECT_EQ(AppVar->SoftId.v(), 123);
  EXPECT_EQ(AppVar->BranchNo.v(), "0007");
  EXPECT_EQ(AppVar->OperId, "1002");
  EXPECT_EQ(AppVar->DBDistributed, 2);
  EXPECT_EQ(db.Value("select sys_value from spf_t_sys_system where sys_id='CurrSoftId'"), "123");
  EXPECT_EQ(db.Value("select count(*) from sqlite_master where name in ('spf_t_probe','spf_t_common_probe')"), "2");
  EXPECT_EQ(StoredDataClear(123), "3");
}

// With detailed logging on, neither the plain password nor the hash the platform receives
// reaches the log file or the view; the request itself carries the hash, signed.
TEST_F(SPfAppLogin, LogHoldsNoPassword) {
  server.Enqueue(kLoginPath, LoginReply(true, "1"));
  ASSERT_TRUE(app->Login(123, "1001", "Geheim-77", result)) << result;
  const std::string hash = TvqLib::GetMd5("KQGeheim-777290");
  ASSERT_EQ(LastLoginJson()["oper_pw"], hash);
  EXPECT_TRUE(server.RequestsTo(kLoginPath).front().signatureValid);

  std::string shown;
  for (const auto& line : logView->Lines()) shown += line + "\n";
  const std::string logged = vqtest::LogFolderText(logger->LogFileDir());
  ASSERT_NE(logged.find("\"oper_pw\":\"***\""), std::string::npos) << logged;
  for (const std::string& text : {logged, shown}) {
    EXPECT_EQ(text.find(hash), std::string::npos);
    EXPECT_EQ(text.find("Geheim-77"), std::string::npos);
  }
}

// An empty password is sent as an empty hash, not as the hash of the two salts.
TEST_F(SPfAppLogin, EmptyPasswordSendsEmptyHash) {
  server.Enqueue(kLoginPath, LoginReply(true, "1"));
  ASSERT_TRUE(app->Login(5, "1001", "", result)) << result;
  EXPECT_EQ(LastLoginJson()["oper_pw"], "");
}

// Products outside family 1 ask for no branch number and send an empty one.
TEST_F(SPfAppLogin, OtherFamilySendsEmptyBranch) {
  AppVar->SoftModel = 2;
  db.FailStatements("%fn_spf_soft_get_branch_no%", "must not be asked");
  server.Enqueue(kLoginPath, LoginReply(true, "1"));
  ASSERT_TRUE(app->Login(5, "1001", "pw", result)) << result;
  EXPECT_EQ(LastLoginJson()["branch_no"], "");
  EXPECT_EQ(AppVar->BranchNo.v(), "");
}

// The steps before the platform stop the login with their reason and leave the login state of
// the enterprise before it in place.
TEST_F(SPfAppLogin, FailuresBeforeThePlatformKeepTheOldState) {
  AppVar->SoftId.v(8);
  db.SetScalarText("fn_spf_soft_get_branch_no", std::nullopt);
  EXPECT_FALSE(app->Login(5, "1001", "pw", result));
  EXPECT_EQ(result, "查询门店编号失败未取到当前门店编号");

  db.SetScalarText("fn_spf_soft_get_branch_no", "0001");
  std::filesystem::remove(machine.programDir() + "data/99999.dat");
  EXPECT_FALSE(app->Login(5, "1001", "pw", result));
  EXPECT_EQ(result.rfind("数据升级文件不存在：", 0), 0u) << result;

  EXPECT_TRUE(server.RequestsTo(kLoginPath).empty());
  EXPECT_EQ(AppVar->SoftId.v(), 8);
}

// A refused platform login reports the platform's reason, or the fixed text when it gives
// none; the login state stays as it was.
TEST_F(SPfAppLogin, PlatformRefusal) {
  AppVar->SoftId.v(8);
  server.Enqueue(kLoginPath, LoginReply(false, "", "密码错误"));
  server.Enqueue(kLoginPath, LoginReply(false, ""));
  EXPECT_FALSE(app->Login(5, "1001", "pw", result));
  EXPECT_EQ(result, "密码错误");
  EXPECT_FALSE(app->Login(5, "1001", "pw", result));
  EXPECT_EQ(result, "自助平台登录失败");
  EXPECT_EQ(AppVar->SoftId.v(), 8);
  EXPECT_EQ(AppVar->OperId, "");
}

struct DataClearCase {
  const char* name;
  std::optional<std::string> stored;  // nullopt: no stored number
  std::string platform;
  bool cleared;
  std::optional<std::string> storedAfter;
};

// The checkpoints (all but CFG) are cleared once each time the platform's number rises above a
// stored number above zero; a reply without a number keeps the stored number.
TEST_F(SPfAppLogin, DataClearRule) {
  const DataClearCase cases[] = {
      {"rise", "3", "4", true, "4"},
      {"same", "4", "4", false, "4"},
      {"lower", "4", "2", false, "2"},
      {"first login", std::nullopt, "7", false, "7"},
      {"stored zero", "0", "7", false, "7"},
      {"not a number", "4", "x9", false, "4"},
      {"empty", "4", "", false, "4"},
      {"stored not a number", "abc", "5", false, "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db.Exec("delete from spf_t_trans_record"));
    EnsureSysTable();
    ASSERT_TRUE(db.Exec("delete from spf_t_sys_system where sys_id='DataClearFlag'"));
    AddCheckpoints(5);
    AddCheckpoints(6);
    if (c.stored) StoreDataClear(5, *c.stored);
    server.Enqueue(kLoginPath, LoginReply(true, c.platform));
    ASSERT_TRUE(app->Login(5, "1001", "pw", result)) << result;
    const std::vector<std::string> all = {"5|BI|bi_item", "5|CFG|bi_item", "5|D-BI|bi_item",
                                          "6|BI|bi_item", "6|CFG|bi_item", "6|D-BI|bi_item"};
    const std::vector<std::string> kept = {"5|CFG|bi_item", "6|CFG|bi_item"};
    EXPECT_EQ(Checkpoints(), c.cleared ? kept : all);
    EXPECT_EQ(StoredDataClear(5), c.storedAfter);
  }
}

// A clear that fails makes the login fail with the reason, and keeps the stored number so
// that the next login clears again.
TEST_F(SPfAppLogin, FailedDataClearFailsTheLogin) {
  AddCheckpoints(5);
  StoreDataClear(5, "3");
  db.FailStatements("delete from spf_t_trans_record%", "disk full");
  server.Enqueue(kLoginPath, LoginReply(true, "4"));
  EXPECT_FALSE(app->Login(5, "1001", "pw", result));
  EXPECT_EQ(result.rfind("！！执行开业清库失败：", 0), 0u) << result;
  EXPECT_NE(result.find("disk full"), std::string::npos) << result;
  EXPECT_EQ(StoredDataClear(5), "3");
  EXPECT_EQ(Checkpoints().size(), 3u);

  db.ClearFailures();
  server.Enqueue(kLoginPath, LoginReply(true, "4"));
  ASSERT_TRUE(app->Login(5, "1001", "pw", result)) << result;
  EXPECT_EQ(Checkpoints(), std::vector<std::string>{"5|CFG|bi_item"});
  EXPECT_EQ(StoredDataClear(5), "4");
}

// The upgrade stamp belongs to the enterprise logging in: after the first login of a fresh
// installation (stored id 0), a second login does not run the product's scripts again.
TEST_F(SPfAppLogin, UpgradeStampFollowsTheEnterpriseLoggingIn) {
  ASSERT_EQ(AppVar->SoftId.v(), 0);
  WritePackage("00012", {{1, "2020071700000001", "TB", "spf_t_once", "create table spf_t_once(id int)"}});
  server.SetDefault(kLoginPath, LoginReply(true, "1"));
  ASSERT_TRUE(app->Login(123, "1001", "pw", result)) << result;
  ASSERT_TRUE(app->Login(123, "1001", "pw", result)) << result;
  EXPECT_TRUE(db.Value("select sys_value from spf_t_sys_system where softid=123 and sys_id='DBLastUpdateVer'"));
}

// A login as an id the platform refuses (a mistyped 55 after a good login as 5) runs no script a
// second time: the upgrade takes the stamp of the id before the login. The database keeps what
// the upgrade left for 5, the current id stays 5 and the user reads the platform's refusal.
TEST_F(SPfAppLogin, RefusedNewIdRunsNoScriptAgain) {
  WritePackage("00012", {{1, "2020071700000001", "TB", "t_new", "create table t_new(id int, v int)"},
                         {2, "2020071800000001", "", "t_new", "insert into t_new(id, v) values(1, 0)"}});
  server.Enqueue(kLoginPath, LoginReply(true, "1"));
  ASSERT_TRUE(app->Login(5, "1001", "pw", result)) << result;
  ASSERT_TRUE(db.Exec("update t_new set v=3"));  // the shop's own setting since
  const auto stamps = [this] {
    std::vector<std::string> out;
    for (const auto& row : db.Query("select softid, sys_value from spf_t_sys_system where "
                                    "sys_id='DBLastUpdateVer' order by softid"))
      out.push_back(row[0].value_or("") + "|" + row[1].value_or(""));
    return out;
  };
  const std::vector<std::string> stampsAfterFirst = stamps();
  EXPECT_EQ(stampsAfterFirst, (std::vector<std::string>{"0|2020071800000001", "5|2020071800000001"}));

  server.Enqueue(kLoginPath, LoginReply(false, "", "企业号不存在"));
  EXPECT_FALSE(app->Login(55, "1001", "pw", result));
  EXPECT_EQ(result, "企业号不存在");
  EXPECT_EQ(db.Query("select id, v from t_new"), (std::vector<vqtest::TestOdbc::Row>{{"1", "3"}}));
  EXPECT_EQ(stamps(), stampsAfterFirst);
  EXPECT_EQ(db.Value("select sys_value from spf_t_sys_system where sys_id='CurrSoftId'"), "5");
  EXPECT_EQ(AppVar->SoftId.v(), 5);

  // The right id again, and a fresh start from the settings file: still nothing runs twice.
  std::string saveError;
  ASSERT_TRUE(TSPfApp::CfgSave(saveError)) << saveError;
  NewEngine();
  server.Enqueue(kLoginPath, LoginReply(true, "1"));
  ASSERT_TRUE(app->Login(5, "1001", "pw", result)) << result;
  EXPECT_EQ(db.Query("select id, v from t_new"), (std::vector<vqtest::TestOdbc::Row>{{"1", "3"}}));
  EXPECT_EQ(stamps(), stampsAfterFirst);
}

// A stamp that cannot be read stops the login with the reason, before the platform is asked
// and before any script runs again.
TEST_F(SPfAppLogin, FailedStampReadStopsTheLogin) {
  WritePackage("00012", {{1, "2020071700000001", "TB", "t_once", "create table t_once(id int)"}});
  server.SetDefault(kLoginPath, LoginReply(true, "1"));
  ASSERT_TRUE(app->Login(5, "1001", "pw", result)) << result;
  const std::size_t logins = server.RequestsTo(kLoginPath).size();

  db.FailStatements("select sys_value from spf_t_sys_system  where softid=5 and sys_id='DBLastUpdateVer'%",
                    "Transaction was deadlocked", "40001");
  EXPECT_FALSE(app->Login(5, "1001", "pw", result));
  EXPECT_EQ(result.rfind("读取数据库升级版本失败：", 0), 0u) << result;
  EXPECT_NE(result.find("Transaction was deadlocked"), std::string::npos) << result;
  EXPECT_EQ(server.RequestsTo(kLoginPath).size(), logins);

  db.ClearFailures();
  ASSERT_TRUE(app->Login(5, "1001", "pw", result)) << result;
}

// A data clear empties the member-points cache with the checkpoints (its file too), so the
// next cycle sends every member's points to the emptied platform, changed or not.
TEST_F(SPfAppLogin, DataClearSendsEveryMembersPointsAgain) {
  ASSERT_TRUE(
      db.RunTsql("create table vip_src(vip_no varchar(20), vip_integral numeric(16,4)) "
                 "insert into vip_src values('V1', 1) insert into vip_src values('V2', 2) "
                 "insert into vip_src values('V3', 3)"));
  ASSERT_TRUE(
      db.Exec("insert into spf_t_trans_table(trans_index,soft_ver,trans_state,soft_dist,trans_type,"
              "trans_table,table_name,trans_tag,get_update_sql) values(1,'00012',1,0,'BI','vipintegral',"
              "'vip_src',0,'select :softid as softid, vip_no, vip_integral from vip_src order by vip_no')"));
  AppVar->PullSelfCollect.v(false);
  server.SetDefault("UpTable.ashx", Accepted());
  std::size_t cycles = 0;
  const auto cycle = [&] {
    app->Start(result);
    ASSERT_EQ(result, "");
    ++cycles;
    ASSERT_TRUE(WaitLog("[上传]", cycles));
    app->Stop(result);
    ASSERT_TRUE(WaitState(5));
    AppVar->UploadState.v(0);
  };
  const auto pointsPages = [&] {
    std::size_t n = 0;
    for (const std::string& json : JsonSent("UpTable.ashx")) n += json.find("\"vipintegral\"") != std::string::npos;
    return n;
  };

  StoreDataClear(5, "3");
  server.Enqueue(kLoginPath, LoginReply(true, "3"));
  ASSERT_TRUE(app->Login(5, "1001", "pw", result)) << result;
  cycle();
  ASSERT_EQ(pointsPages(), 1u);
  std::string saveError;
  ASSERT_TRUE(TSPfApp::CfgSave(saveError)) << saveError;
  ASSERT_TRUE(std::filesystem::exists(TSPfApp::VipIntegralFile(5)));
  cycle();  // nothing changed: nothing sent
  ASSERT_EQ(pointsPages(), 1u);

  // The clear removes the checkpoints of every enterprise, and so their caches.
  std::filesystem::create_directories(machine.programDir() + "User/6");
  vqtest::WriteFileBytes(TSPfApp::VipIntegralFile(6), "V9=9.00\r\n");
  vqtest::WriteFileBytes(machine.programDir() + "User/notes.txt", "kept");
  server.Enqueue(kLoginPath, LoginReply(true, "4"));
  ASSERT_TRUE(app->Login(5, "1001", "pw", result)) << result;
  EXPECT_EQ(AppVar->VipIntegralList.Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(TSPfApp::VipIntegralFile(5)));
  EXPECT_FALSE(std::filesystem::exists(TSPfApp::VipIntegralFile(6)));
  EXPECT_TRUE(std::filesystem::exists(machine.programDir() + "User/notes.txt"));
  EXPECT_EQ(logView->Count("清空会员积分缓存失败"), 0u);
  cycle();
  ASSERT_EQ(pointsPages(), 2u);
  const std::string last = JsonSent("UpTable.ashx").back();
  for (const char* member : {"V1", "V2", "V3"}) EXPECT_NE(last.find(member), std::string::npos) << last;
}

// A login that changes the enterprise id brings that enterprise's member-points cache and
// saves the cache of the one before into its own folder.
TEST_F(SPfAppLogin, NewEnterpriseBringsItsPointsCache) {
  server.SetDefault(kLoginPath, LoginReply(true, "1"));
  ASSERT_TRUE(app->Login(5, "1001", "pw", result)) << result;
  AppVar->VipIntegralList.Add("V001", "10");
  std::filesystem::create_directories(machine.programDir() + "User/6");
  vqtest::WriteFileBytes(TSPfApp::VipIntegralFile(6), "V900=77\r\n");

  ASSERT_TRUE(app->Login(6, "1001", "pw", result)) << result;
  EXPECT_EQ(AppVar->VipIntegralList.Count(), 1);
  EXPECT_EQ(AppVar->VipIntegralList.GetValue("V900"), "77");
  EXPECT_EQ(vqtest::ReadFileBytes(TSPfApp::VipIntegralFile(5)), "V001=10\r\n");

  // No file for the next enterprise: its cache starts empty, nothing of the last one stays.
  ASSERT_TRUE(app->Login(7, "1001", "pw", result)) << result;
  EXPECT_EQ(AppVar->VipIntegralList.Count(), 0);

  // The same enterprise again keeps the cache in memory.
  AppVar->VipIntegralList.Add("V002", "3");
  ASSERT_TRUE(app->Login(7, "1001", "pw", result)) << result;
  EXPECT_EQ(AppVar->VipIntegralList.GetValue("V002"), "3");
}

struct AutoCase {
  const char* name;
  bool autoStart;
  std::string softVer;
  std::string arg;
  std::string loginSection;
  bool loggedIn;
};

// The automatic login needs the autorun entry, a product code, "-auto" in any case, a
// remembered password and an enterprise id above zero; it logs in as operator 1001 with the
// remembered password.
TEST_F(SPfAppLogin, AutoLoginConditions) {
  const std::string pw = "OperPwd=" + TvqLib::ToBase64("abc") + "\r\n";
  const AutoCase cases[] = {
      {"all set", true, "00012", "-AUTO", "SoftId=123\r\nSavePassword=1\r\n" + pw, true},
      {"default remember", true, "00012", "-auto", "SoftId=123\r\n" + pw, true},
      {"no autorun", false, "00012", "-auto", "SoftId=123\r\n" + pw, false},
      {"no product", true, "", "-auto", "SoftId=123\r\n" + pw, false},
      {"no argument", true, "00012", "", "SoftId=123\r\n" + pw, false},
      {"other argument", true, "00012", "-autox", "SoftId=123\r\n" + pw, false},
      {"not remembered", true, "00012", "-auto", "SoftId=123\r\nSavePassword=0\r\n" + pw, false},
      {"no id", true, "00012", "-auto", pw, false},
      {"id zero", true, "00012", "-auto", "SoftId=0\r\n" + pw, false},
      {"id no number", true, "00012", "-auto", "SoftId=abc\r\n" + pw, false},
  };
  server.SetDefault(kLoginPath, LoginReply(true, "1"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni("[Login]\r\n" + c.loginSection);
    const std::size_t before = server.RequestsTo(kLoginPath).size();
    AppVar->AutoStart = c.autoStart;
    AppVar->SoftVer = c.softVer;
    EXPECT_EQ(app->AutoLogin(c.arg), c.loggedIn);
    const auto sent = JsonSent(kLoginPath);
    ASSERT_EQ(sent.size(), before + (c.loggedIn ? 1 : 0));
    if (c.loggedIn) {
      const auto json = nlohmann::json::parse(sent.back());
      EXPECT_EQ(json["softid"], 123);
      EXPECT_EQ(json["oper_id"], "1001");
      EXPECT_EQ(json["oper_pw"], TvqLib::GetMd5("KQabc7290"));
    }
  }
}

// A refused automatic login is logged with its reason.
TEST_F(SPfAppLogin, AutoLoginFailureIsLogged) {
  WriteIni("[Login]\r\nSoftId=9\r\n");
  AppVar->AutoStart = true;
  server.Enqueue(kLoginPath, LoginReply(false, "", "停用"));
  EXPECT_FALSE(app->AutoLogin("-auto"));
  EXPECT_EQ(logView->Count("[APP] [自动登录]停用"), 1u);
}

}  // namespace
}  // namespace tessaly
