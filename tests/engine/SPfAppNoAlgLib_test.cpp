// Products whose database login the back-office server hands out, with no outside algorithm
// library in the program folder. Its own process, so nothing has loaded the library before.
#include "SPfAppFixture.h"
#include "foundation/VqAlgLibrary.h"
#include "support/FakeSoapService.h"

namespace tessaly {
namespace {

class SPfAppNoAlgLib : public SPfAppFixture {
 protected:
  vqtest::FakeSoapService soap;
};

// Without the library the server's encrypted login cannot be read: the connection and the
// platform login fail with the reason, and neither the SOAP service nor the database sees a
// request, so no ciphertext ever reaches the server as a user name. The direct products
// connect as before.
TEST_F(SPfAppNoAlgLib, ServerProductsRefuseWithoutConnecting) {
  std::string erro;
  ASSERT_FALSE(LoadVqAlgLibrary(erro));
  for (const char* product : {"00029", "00039", "00050", "00040"}) {
    SCOPED_TRACE(product);
    AppVar->SoftVer = product;
    AppVar->DBMode = TSPfApp::GetDBMode(product);
    ASSERT_TRUE(TDBMode::FromServer(AppVar->DBMode));
    AppVar->SvrHost = "127.0.0.1";
    AppVar->SvrPort = soap.Port();
    AppVar->SvrDBName = "shop_db";
    result.clear();
    EXPECT_FALSE(app->Login(5, "1001", "pw", result));
    const std::string lead = "缺少外部算法库，无法解密软件服务器提供的数据库用户和密码：外部算法库加载失败：";
    EXPECT_EQ(result.rfind(lead, 0), 0u) << result;
    EXPECT_NE(result.find("libVqAlglibrary.so"), std::string::npos) << result;
    EXPECT_FALSE(AppDM->FDConnection.Connected());
    EXPECT_GE(logView->Count("[APP] " + result), 1u);
  }
  EXPECT_TRUE(soap.Requests().empty());
  EXPECT_TRUE(server.RequestsTo(kLoginPath).empty());

  // The settings dialog's own question to the server is refused the same way.
  std::string host, database, conName, user, password, msg;
  int port = 0;
  EXPECT_EQ(AppDM->SoftGetDBParam("127.0.0.1", soap.Port(), host, port, database, conName, user, password, msg), 0);
  EXPECT_EQ(msg.rfind("缺少外部算法库", 0), 0u) << msg;
  EXPECT_TRUE(soap.Requests().empty());

  AppVar->SoftVer = "00012";
  AppVar->DBMode = TSPfApp::GetDBMode("00012");
  EXPECT_TRUE(app->GetConnDB(result)) << result;
}

}  // namespace
}  // namespace tessaly
