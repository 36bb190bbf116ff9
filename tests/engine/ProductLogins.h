#pragma once
// Every product logs in with the database login its road delivers, against a back-office server
// that knows only that login: the own settings (00012, 00008, 00009), the back-office server's
// SOAP service with the login encrypted for the outside algorithm library (00029, 00039) and the
// hosted installations (00050, 00040). Shared by the test driver's and FreeTDS's test programs.
#include <memory>
#include <string>

#include "SPfAppFixture.h"
#include "support/AlgStandinLoad.h"
#include "support/FakeSoapService.h"
#include "support/FakeTdsServer.h"

namespace tessaly {

class ProductLogins : public SPfAppFixture {
 protected:
  // FreeTDS: the engine's first SQL Server driver is FreeTDS, before the fixture names the test
  // driver, and a fake SQL Server serves the database file.
  explicit ProductLogins(bool aFreeTds) : FFreeTds(aFreeTds) {}

  void SetUp() override {
    if (FFreeTds) vqtest::RegisterDriverAlias("SQL NATIVE CLIENT", vqtest::kFreeTdsOdbcDriver);
    SPfAppFixture::SetUp();
    ASSERT_EQ(vqtest::LoadAlgStandin(machine.programDir()), "");
    server.SetDefault(kLoginPath, LoginReply(true, "1"));
  }

  // Logs product `aCode` in, its database knowing only the login made for it; the login the
  // server saw is checked.
  void LogIn(const std::string& aCode) {
    SCOPED_TRACE(aCode);
    const std::string user = UserOf(aCode);
    const std::string password = "p;w{" + aCode + "}x=1";
    Prepare(aCode, password);
    const std::size_t logins = server.RequestsTo(kLoginPath).size();

    ASSERT_TRUE(app->Login(5, "1001", "pw", result)) << result;
    EXPECT_EQ(server.RequestsTo(kLoginPath).size(), logins + 1);
    EXPECT_TRUE(AppDM->FDConnection.Connected());
    EXPECT_EQ(AppDM->FDConnection.Params().Value("User_Name"), user);
    EXPECT_EQ(AppDM->FDConnection.Params().Value("Password"), password);
    if (FFreeTds) {
      EXPECT_EQ(FTds->LastUser(), user);
      EXPECT_EQ(FTds->LastPassword(), password);
      EXPECT_GE(FTds->Logins(), 1);
    }
  }

  void LogInEveryProduct() {
    for (const char* code : {"00012", "00008", "00009", "00029", "00039", "00050", "00040"}) LogIn(code);
    EXPECT_EQ(FSoap.Requests().size(), 4u);  // one question per product the server serves
  }

  static std::string UserOf(const std::string& aCode) { return "shop_" + aCode; }

  // A new engine over settings of product `aCode` whose road delivers the user UserOf(aCode)
  // with `password`, the only login the database server knows.
  void Prepare(const std::string& aCode, const std::string& password) {
    const std::string user = UserOf(aCode);
    app.reset();
    db.SetLogin(user, password);
    std::string host = "127.0.0.1,1433";
    std::string port = "1433";
    std::string database = db.DatabasePath();
    if (FFreeTds) {
      FTds = std::make_unique<vqtest::FakeTdsServer>(db.DatabasePath(), "shop", user, password);
      host = FTds->Host();
      port = std::to_string(FTds->Port());
      database = "shop";
    }
    const int mode = TSPfApp::GetDBMode(aCode);
    std::string section = "SvrHost=127.0.0.1\r\nSvrPort=" + std::to_string(FSoap.Port()) + "\r\n";
    if (mode == TDBMode::Direct) {
      section = "DBHost=" + host + "\r\nDBUser=" + user + "\r\nDBPwd=" + TvqLib::ToBase64(password) +
                "\r\nDBName=" + database + "\r\n";
    } else {
      vqtest::FakeSoapService::DBParm parm;
      parm.ServerName = "localhost";  // the server's own name: reached through SvrHost
      parm.Port = port;
      parm.Database = database;
      parm.LogName = TvqLib::GetVqEncrypt(user);
      parm.LogPass = TvqLib::GetVqEncrypt(password);
      ASSERT_NE(*parm.LogName, user);
      FSoap.SetDBParm(parm);
    }
    if (mode == TDBMode::Hosted) {
      section += "SvrDBName=" + database + "\r\nSvrDBId=ID-" + aCode + "\r\n";
      ASSERT_TRUE(db.Exec("insert or replace into sys_t_system(sys_var_id,sys_var_value) values('hq_clearround','ID-" +
                          aCode + "')"));
    }
    WritePackage(aCode, {});
    vqtest::WriteFileBytes(machine.programDir() + "Tessaly.ini",
                           "[SPFClient]\r\nSoftVer=" + aCode + "\r\nSpfHostUrl=" + server.baseUrl() +
                               "\r\n\r\n[DBConfig_" + aCode + "]\r\n" + section);
    NewEngine();
  }

  void TearDown() override {
    SPfAppFixture::TearDown();
    FTds.reset();
  }

  bool FFreeTds;
  vqtest::FakeSoapService FSoap;
  std::unique_ptr<vqtest::FakeTdsServer> FTds;
};

}  // namespace tessaly
