// TAppDM's schema upgrader: runs the scripts of the upgrade packages (SQLite files in the
// program's data folder) that are newer than the stamp stored in the back-office database.
#include "engine/DBUpgraderUtil.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>

#include "engine/AppDMText.h"
#include "engine/AppDMUtil.h"
#include "engine/AppVarUtil.h"
#include "foundation/VqLibUtil.h"
#include "platform/TextCodec.h"

namespace tessaly {

namespace {

constexpr const char* kUpgradeStampId = "DBLastUpdateVer";
constexpr const char* kUpgradeStampName = "数据库升级版本";

}  // namespace

using platform::SameText;
using platform::TrimBlanks;

std::int32_t UpVerToInt(const std::string& aStamp) {
  const std::string t = TrimBlanks(aStamp);
  if (t.empty()) return 0;
  return StrToIntDef(platform::Utf16Mid(t, 4, 6) + platform::Utf16Mid(t, 11, 4), 0);
}

std::vector<std::string> SplitSqlBatches(const std::string& aScript) {
  std::vector<std::string> batches;
  std::string current;
  const auto flush = [&] {
    std::string batch = TrimBlanks(current);
    if (!batch.empty()) batches.push_back(std::move(batch));
    current.clear();
  };
  // A line ends at CR LF, LF or a CR alone; a separator line is GO with blanks around it and
  // perhaps a "--" comment after it.
  std::size_t pos = 0;
  while (pos < aScript.size()) {
    std::size_t end = aScript.find_first_of("\r\n", pos);
    end = end == std::string::npos ? aScript.size() : end + (aScript.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    const std::string line = aScript.substr(pos, end - pos);
    const std::string code = line.substr(0, line.find("--"));
    if (SameText(TrimBlanks(code), "go"))
      flush();
    else
      current += line;
    pos = end;
  }
  flush();
  return batches;
}

std::string UpgradeObjectName(const std::string& aScript) {
  std::string head;
  for (char c : platform::Utf16Mid(aScript, 0, 100)) {
    if (c == '\n') continue;
    head += c == '\r' ? ' ' : c;
  }
  const std::size_t blank = head.find(' ');
  if (blank == std::string::npos) return {};
  std::string name = head.substr(0, blank);
  const std::size_t paren = name.find('(');
  return paren == std::string::npos ? name : name.substr(0, paren);
}

bool TAppDM::DBUpgrader(std::string& aErro) {
  FUpgradeStamp.clear();
  if (!UpgradeAccountSet(kCommonUpgradePackage, aErro)) return false;
  if (AppVar->SoftVer.empty()) return true;
  return UpgradeAccountSet(AppVar->SoftVer, aErro);
}

bool TAppDM::ReadUpgradeStamp(std::string& aStamp, std::string& aErro) {
  aStamp.clear();
  TDbQuery qry;
  std::string reason;
  // Only a missing row is "no stamp": a failed read taken for one would run every script again.
  if (!SqlOpen(reason, qry,
               "select sys_value from spf_t_sys_system  where softid=" + SoftIdText() +
                   " and sys_id=" + SqlQuoted(kUpgradeStampId))) {
    // A parameter table that could not be created holds no stamp either.
    if (SqlCount("select 1 from sysobjects where name='spf_t_sys_system'") == 0) return true;
    aErro = "读取数据库升级版本失败：" + reason;
    return false;
  }
  if (!qry.Eof() && !qry.IsNull(0)) aStamp = qry.AsString(0);
  return true;
}

bool TAppDM::KeepUpgradeStamp(std::string& aErro) {
  if (FUpgradeStamp.empty()) return true;
  std::string stored;
  if (!ReadUpgradeStamp(stored, aErro)) return false;
  if (UpVerToInt(stored) >= UpVerToInt(FUpgradeStamp)) return true;
  std::string reason;
  if (SetSysParam(reason, kUpgradeStampId, FUpgradeStamp, kUpgradeStampName)) return true;
  aErro = "保存升级版本参数失败，" + reason;
  return false;
}

bool TAppDM::UpgradeAccountSet(const std::string& aName, std::string& aErro) {
  Log("正在检查“" + aName + "”升级...");
  // The name comes from the settings file and becomes a file name: only a product code of five
  // digits may, or "..", slashes and the like would point outside data/.
  if (aName.size() != 5 || !std::all_of(aName.begin(), aName.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    aErro = "产品编号无效：" + aName;
    return false;
  }
  const std::string path = TvqLib::GetCurrPath() + "data/" + aName + ".dat";
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    aErro = "数据升级文件不存在：" + path;
    return AppVar->SoftModel == 3;
  }
  // A damaged package must not read as damage to the shop's database: its failures name it.
  const std::string unreadable = "升级文件 " + path + " 无法读取：";
  std::string reason;
  if (!SQLiteConn(reason, path)) {
    aErro = unreadable + reason;
    return false;
  }
  // The package is read whole below; it is not held open after the upgrade.
  const struct TClosePackage {
    TDbConnection& Conn;
    ~TClosePackage() {
      try {
        Conn.Close();
      } catch (const std::exception&) {
        // A file that cannot be closed cleanly is closed by the driver all the same.
      }
    }
  } closePackage{FSqliteConn};

  if (!InitSysTable(reason)) {
    aErro = "升级时初始化参数表失败，" + reason;
    Log(aErro, true);
  }
  std::string old;
  if (!ReadUpgradeStamp(old, aErro)) return false;
  const std::int32_t threshold = UpVerToInt(old);

  TDbQuery qry;
  if (!SqlOpen(reason, qry, "select * from T_UPList where 1=1 order by i_UpOrderNo", &FSqliteConn)) {
    aErro = unreadable + "查询“" + aName + "”升级脚本失败：" + reason;
    return false;
  }
  constexpr std::array<const char*, 5> kColumns{"s_Finally_UpTime", "s_UpFileNM", "s_UpObject", "s_UpType", "m_UpTxt"};
  std::array<int, 5> col{};
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    col[i] = qry.FieldIndex(kColumns[i]);
    if (col[i] < 0) {
      aErro = unreadable + "升级脚本表“" + aName + "”缺少列：" + kColumns[i];
      return false;
    }
  }
  Log("帐套“" + aName + "”当前版本：" + old + "...");

  std::string last = old;
  bool ok = true;
  try {
    for (; !qry.Eof(); qry.Next()) {
      const std::string stamp = qry.AsString(col[0]);
      if (UpVerToInt(stamp) <= threshold) continue;
      const std::string object = qry.AsString(col[2]);
      const std::string file = qry.AsString(col[1]);
      Log("正在升级“" + file + "”“" + object + "”...");
      if (!UpgradeObject(qry.AsString(col[3]), qry.AsString(col[4]), object, aErro)) {
        // The failing statement is in the log line of the database module just before this one.
        Log("升级失败：" + aErro);
        ok = false;
        break;
      }
      last = stamp;
    }
  } catch (const std::exception& e) {
    aErro = unreadable + "读取“" + aName + "”升级脚本失败：" + e.what();
    ok = false;
  }

  if (!SameText(aName, kCommonUpgradePackage)) FUpgradeStamp = last;
  if (ok && !SameText(aName, kCommonUpgradePackage) && !SameText(last, old)) {
    if (SetSysParam(reason, kUpgradeStampId, last, kUpgradeStampName))
      Log("升级成功：" + aName + "，原版本：" + old + "，最新版本：" + last);
    else
      aErro = "保存升级版本参数失败，" + reason;
  }
  if (SameText(last, old)) Log("无需升级：" + aName + "，版本：" + old);
  return ok;
}

bool TAppDM::UpgradeObject(const std::string& aType, const std::string& aScript, const std::string& aObject,
                           std::string& aErro) {
  if (SameText(aType, "TB")) return UpgradeTable(aScript, aObject, aErro);
  if (SameText(aType, "VW")) return UpgradeView(aScript, aObject, aErro);
  if (SameText(aType, "FN")) return UpgradeFunction(aScript, aObject, aErro);
  if (SameText(aType, "PR")) return UpgradeProcedure(aScript, aObject, aErro);
  if (SameText(aType, "TG")) return UpgradeTrigger(aScript, aObject, aErro);
  return UpgradeScript(aScript, aObject, aErro);
}

bool TAppDM::RunBatches(const std::string& aScript, std::string& aErro) {
  for (const std::string& batch : SplitSqlBatches(aScript))
    if (!SqlExec(aErro, batch)) return false;
  return true;
}

bool TAppDM::UpgradeTable(const std::string& aScript, const std::string& /*aObject*/, std::string& aErro) {
  std::string reason;
  if (RunBatches(aScript, reason)) return true;
  aErro = "升级数据库表失败：" + reason;
  return false;
}

bool TAppDM::UpgradeScript(const std::string& aScript, const std::string& /*aObject*/, std::string& aErro) {
  std::string reason;
  if (RunBatches(aScript, reason)) return true;
  aErro = "升级数据库失败：" + reason;
  return false;
}

bool TAppDM::UpgradeModule(const std::string& aKind, const std::string& aScript, std::string& aErro) {
  const std::string t = TrimBlanks(aScript);
  std::string reason;
  const bool exists = SqlExists("select 1 from sysobjects where name=" + SqlQuoted(UpgradeObjectName(t)), reason);
  return SqlExec(aErro, (exists ? "alter " : "create ") + aKind + " " + t);
}

bool TAppDM::UpgradeView(const std::string& aScript, const std::string& /*aObject*/, std::string& aErro) {
  std::string reason;
  if (UpgradeModule("view", aScript, reason)) return true;
  aErro = "升级数据库视图失败：" + reason;
  return false;
}

bool TAppDM::UpgradeFunction(const std::string& aScript, const std::string& /*aObject*/, std::string& aErro) {
  std::string reason;
  if (UpgradeModule("function", aScript, reason)) return true;
  aErro = "升级数据库函数失败：" + reason;
  return false;
}

bool TAppDM::UpgradeProcedure(const std::string& aScript, const std::string& aObject, std::string& aErro) {
  std::string reason;
  if (UpgradeModule("procedure", aScript, reason)) return true;
  aErro = "升级过程“" + aObject + "”失败：" + reason;
  return false;
}

bool TAppDM::UpgradeTrigger(const std::string& aScript, const std::string& aObject, std::string& aErro) {
  std::string reason;
  if (UpgradeModule("trigger", aScript, reason)) return true;
  aErro = "升级触发器“" + aObject + "”失败：" + reason;
  return false;
}

}  // namespace tessaly
