/*
 * Chooses an installed SQL Server ODBC driver, tells which dialect it needs, and builds its
 * connection string from the parameter list. The dialect comes from the driver library's file name
 * or from the driver name. Values holding special characters or edge spaces are wrapped in braces,
 * escaped according to the dialect, before they go into the DRIVER, SERVER, UID, PWD and DATABASE
 * pairs.
 */
#include "engine/OdbcConnString.h"

#include "platform/TextCodec.h"

namespace tessaly {

// The order of this list is the order of preference.
const std::vector<std::string>& SqlServerDriverNames() {
  static const std::vector<std::string> names = {
      "SQL SERVER NATIVE CLIENT 11.0", "ODBC DRIVER 11 FOR SQL SERVER", "SQL SERVER NATIVE CLIENT 10.0",
      "SQL NATIVE CLIENT",             "SQL SERVER",                    "ODBC Driver 18 for SQL Server",
      "ODBC Driver 17 for SQL Server", "FreeTDS",
  };
  return names;
}

std::string ChooseSqlServerDriver(const std::vector<std::string>& aInstalled) {
  for (const std::string& wanted : SqlServerDriverNames()) {
    for (const std::string& installed : aInstalled) {
      // The match ignores case, and the installed spelling is returned.
      if (platform::SameText(wanted, installed)) return installed;
    }
  }
  return {};
}

TOdbcDialect DialectOf(const std::string& aDriverName, const std::string& aLibrary) {
  // When there is no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is taken.
  const std::string lib = platform::AsciiLower(aLibrary.substr(aLibrary.rfind('/') + 1));
  const bool freeTds = lib.find("tdsodbc") != std::string::npos ||
                       platform::AsciiLower(aDriverName).find("freetds") != std::string::npos;
  return freeTds ? TOdbcDialect::FreeTds : TOdbcDialect::Standard;
}

std::string OdbcBraced(const std::string& aValue, TOdbcDialect aDialect, const std::string& aKey) {
  // An empty value counts as plain.
  const bool plain = aValue.find_first_of("[]{}(),;?*=!@") == std::string::npos &&
                     (aValue.empty() || (aValue.front() != ' ' && aValue.back() != ' '));
  if (plain) return aValue;
  if (aDialect == TOdbcDialect::FreeTds) {
    // This dialect wraps the value without doubling braces, so a value holding "};" is refused
    // instead of sent.
    if (aValue.find("};") != std::string::npos) {
      const std::string what = aKey == "PWD" ? "密码" : aKey == "UID" ? "用户名" : aKey;
      throw EDbError("FreeTDS数据库驱动无法传递含有“};”的" + what + "，请更换" + what +
                     "或改用其他SQL Server驱动（the FreeTDS driver cannot take a " + aKey + " value holding \"};\"）");
    }
    return "{" + aValue + "}";
  }
  // Each '}' is doubled: a}b becomes {a}}b}.
  std::string out = "{";
  for (char c : aValue) {
    out += c;
    if (c == '}') out += '}';
  }
  out += '}';
  return out;
}

std::string OdbcConnectionString(const std::string& aDriver, const TDbParams& aParams, TOdbcDialect aDialect) {
  auto value = [&](const char* key, const char* name) { return OdbcBraced(aParams.Value(name), aDialect, key); };
  std::string s = "DRIVER=" + OdbcBraced(aDriver, aDialect, "DRIVER") + ";SERVER=" + value("SERVER", "Server") +
                  ";UID=" + value("UID", "User_Name") + ";PWD=" + value("PWD", "Password") +
                  ";DATABASE=" + value("DATABASE", "Database") + ";";
  if (aDialect == TOdbcDialect::FreeTds) s += "TDS_Version=7.4;";
  return s;
}

}  // namespace tessaly
