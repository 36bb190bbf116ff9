// The seven products' logins through the test ODBC driver (ProductLogins.h).
#include "ProductLogins.h"

namespace tessaly {
namespace {

class ProductLoginsOdbc : public ProductLogins {
 protected:
  ProductLoginsOdbc() : ProductLogins(false) {}
};

// Each product reaches its database with exactly the login its road delivers.
TEST_F(ProductLoginsOdbc, EveryProductLogsInWithItsDeliveredLogin) { LogInEveryProduct(); }

}  // namespace
}  // namespace tessaly
