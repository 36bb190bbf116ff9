// The seven products' logins through FreeTDS and the fake SQL Server (ProductLogins.h).
#include "ProductLogins.h"

namespace tessaly {
namespace {

class ProductLoginsFreeTds : public ProductLogins {
 protected:
  ProductLoginsFreeTds() : ProductLogins(true) {}
};

// Each product reaches its database with exactly the login its road delivers.
TEST_F(ProductLoginsFreeTds, EveryProductLogsInWithItsDeliveredLogin) { LogInEveryProduct(); }

// A password FreeTDS cannot carry ("};") is told in Chinese, the driver's reason after it, by
// the own settings and the server's road alike; nothing reaches the database server.
TEST_F(ProductLoginsFreeTds, PasswordTheDriverCannotCarryIsToldInChinese) {
  for (const char* code : {"00012", "00029"}) {
    SCOPED_TRACE(code);
    Prepare(code, "a};b");
    EXPECT_FALSE(app->Login(5, "1001", "pw", result));
    EXPECT_EQ(result,
              "软件帐套连接失败，连接数据库失败：FreeTDS数据库驱动无法传递含有“};”的密码，请更换密码或改用其他SQL "
              "Server驱动（the FreeTDS driver cannot take a PWD value holding \"};\"）");
    EXPECT_EQ(FTds->Logins(), 0);
    EXPECT_FALSE(AppDM->FDConnection.Connected());
  }
  EXPECT_TRUE(server.RequestsTo(kLoginPath).empty());
}

}  // namespace
}  // namespace tessaly
