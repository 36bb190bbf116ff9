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

}  // namespace
}  // namespace tessaly
