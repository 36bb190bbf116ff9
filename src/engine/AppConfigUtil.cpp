// The engine object's settings loaders and savers.
#include <filesystem>
#include <system_error>

#include "engine/AppIniUtil.h"
#include "engine/AppSvrSDK.h"
#include "engine/AppUtil.h"
#include "engine/AppVarUtil.h"
#include "engine/DMUnit.h"
#include "foundation/VqLibText.h"
#include "foundation/VqLibUtil.h"
#include "platform/TextCodec.h"

namespace tessaly {

// Set from the IsDebugMemory key by CfgLoad; atomic, so other threads can read it while it is
// being set.
std::atomic<bool> IsDebugMemory{false};

namespace {

constexpr const char* kAutoRunName = "VqSPFTransClient";
constexpr const char* kBackOfficeSect = "app_env";

std::string DBSection(const std::string& aSoftVer) { return "DBConfig_" + aSoftVer; }

std::string ReadStr(const std::string& aSect, const std::string& aName, const std::string& aDefValue = "",
                    const std::string& aIniFile = "") {
  return TvqLib::IniRead(aSect, aName, aDefValue, aIniFile);
}

// Passwords are stored as Base64 of their UTF-8 bytes; empty stays empty.
std::string ReadPwd(const std::string& aSect, const std::string& aName) {
  const std::string stored = ReadStr(aSect, aName);
  return stored.empty() ? std::string() : TvqLib::FoBase64(stored);
}

std::string StorePwd(const std::string& aPwd) { return aPwd.empty() ? std::string() : TvqLib::ToBase64(aPwd); }

// A page size of 0 or less would stall paging and divide by zero in the workers.
std::int32_t AtLeastOne(std::int32_t aValue) { return aValue < 1 ? 1 : aValue; }

// An empty aSoftVer falls back to the current AppVar->SoftVer; CfgLoad calls CfgDBLoad("") to load
// the section of the SoftVer it has just read.
std::string ResolveSoftVer(const std::string& aSoftVer) { return aSoftVer.empty() ? AppVar->SoftVer : aSoftVer; }

bool BackOfficeIniExists() {
  // The error_code overload makes a failed filesystem check return false instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(TvqLib::GetCurrPath() + kBackOfficeIni, ec);
}

std::string ReadBackOffice(const std::string& aName, const std::string& aDefValue) {
  return ReadStr(kBackOfficeSect, aName, aDefValue, kBackOfficeIni);
}

// "vqhalvik_" + the last two characters of "0" + now_use (3 gives 03, 123 gives 23).
std::string AccountSetDBName(const std::string& aNowUse) {
  // Callers pass a non-empty now_use, so padded holds at least two UTF-16 units and len - 2 cannot
  // wrap around.
  const std::string padded = "0" + aNowUse;
  const std::size_t len = platform::Utf16Length(padded);
  return "vqhalvik_" + platform::Utf16Mid(padded, len - 2, 2);
}

// Writes keys of Tessaly.ini in turn until one cannot be written; that one's message stays,
// and no later key is tried (they would fail alike and could leave a mix of old and new).
class TIniSaver {
 public:
  void operator()(const std::string& aSect, const std::string& aName, const TvqLib::TVariantText& aValue) {
    // Once FError holds a message, every later call is a no-op.
    if (FError.empty() && !TvqLib::IniWrite(aSect, aName, aValue)) FError = TvqLib::IniWriteError();
  }
  [[nodiscard]] const std::string& Error() const { return FError; }

 private:
  std::string FError;
};

// Writes section "DBConfig_" + SoftVer with the keys of the current DBMode.
void CfgDBWrite(TIniSaver& w) {
  const TAppVar& a = *AppVar;
  const std::string s = DBSection(a.SoftVer);
  // Server and Hosted write only the Svr* keys; any other mode writes the direct-connection keys.
  // The VIP keys and DBDistributed below are written in every mode.
  switch (a.DBMode) {
    case TDBMode::Server:
      w(s, "SvrHost", a.SvrHost);
      w(s, "SvrPort", a.SvrPort);
      w(s, "SvrDBTitle", a.SvrDBTitle);
      w(s, "SvrDBName", a.SvrDBName);
      w(s, "SvrUseWSDL", a.SvrUseWSDL);
      break;
    case TDBMode::Hosted:
      w(s, "SvrHost", a.SvrHost);
      w(s, "SvrPort", a.SvrPort);
      w(s, "SvrDBName", a.SvrDBName);
      w(s, "SvrDBId", a.SvrDBId);
      break;
    default:
      w(s, "DBHost", a.DBHost);
      w(s, "DBUser", a.DBUser);
      // Stored as Base64 by StorePwd so that ReadPwd in CfgDBLoad decodes it back.
      w(s, "DBPwd", StorePwd(a.DBPwd));
      w(s, "DBName", a.DBName);
      break;
  }
  w(s, "SvrVIPHost", a.SvrVIPHost);
  w(s, "SvrVIPPort", a.SvrVIPPort);
  w(s, "SvrVIPConnOK", a.SvrVIPConnOK.v());
  w(s, "DBDistributed", a.DBDistributed);
}

}  // namespace

int TSPfApp::GetDBMode(const std::string& aSoftVer) { return SoftVerDBMode(aSoftVer); }

// Recomputes SoftModel from SoftVer and the current SoftModel; run at the end of both CfgLoad and
// CfgSave.
void TSPfApp::OnSoftVerChanged() { AppVar->SoftModel = SoftVerModel(AppVar->SoftVer, AppVar->SoftModel); }

void TSPfApp::CfgLoad() {
  TAppVar& a = *AppVar;
  const std::string s = kSectSPFClient;
  a.SoftVer = ReadStr(s, "SoftVer");
  a.SoftVerName = ReadStr(s, "SoftVerName");
  a.SoftModel = AppIniReadInt(s, "SoftModel", 0);
  a.SoftId.v(AppIniReadInt(s, "SoftId", 0));

  // AutoStart comes from TvqLib::GetAutoStart, not from Tessaly.ini, although CfgSave writes it to
  // the file.
  a.AutoStart = TvqLib::GetAutoStart(kAutoRunName);

  a.AutoStartWaitTime = AppIniReadInt(s, "AutoStartWaitTime", 5000);
  // AtLeastOne clamps a stored 0 or -5 to 1; larger values pass through unchanged.
  a.UploadPageSize.v(AtLeastOne(AppIniReadInt(s, "UploadPageSize", 20)));
  a.DateLookBackMinutes.v(AtLeastOne(AppIniReadInt(s, "DateLookBackMinutes", 10)));
  a.PullPageSize.v(AtLeastOne(AppIniReadInt(s, "PullPageSize", 10)));
  a.UploadVipintegralFlag.v(AppIniReadInt(s, "UploadVipintegralFlag", 0));
  a.PullSelfCollect.v(AppIniReadBool(s, "PullSelfCollect", true));
  a.PullWXApplet.v(AppIniReadBool(s, "PullWXApplet", false));
  a.PullStartDate.v(TvqLib::IniReadDateTime(s, "PullStartDate", 0.0));
  a.IsNewOrderTips.v(AppIniReadInt(s, "IsNewOrderTips", 1));
  a.IsDetailLog.v(AppIniReadBool(s, "IsDetailLog", false));
  a.IsHQBranchTransAll.v(AppIniReadBool(s, "IsHQBranchTransAll", false));

  IsDMSqlLog = AppIniReadBool(s, "IsDMSqlLog", false);
  IsDebugMemory = AppIniReadBool(s, "IsDebugMemory", false);

  // Depends on SoftId, which is read above, to choose the member-points file.
  a.VipIntegralList.Load(VipIntegralFile(a.SoftId.v()));
  // Must follow the read of SoftVer, because the empty argument resolves to it.
  CfgDBLoad("");
  OnSoftVerChanged();
}

// The global switches, the SDK host reload and the member-points save below run even after a
// failed write; only the message of the first failed Tessaly.ini write reaches aError.
bool TSPfApp::CfgSave(std::string& aError) {
  TIniSaver w;
  TAppVar& a = *AppVar;
  const std::string s = kSectSPFClient;
  w(s, "SoftVer", a.SoftVer);
  w(s, "SoftVerName", a.SoftVerName);
  w(s, "SoftModel", a.SoftModel);
  w(s, "SoftId", a.SoftId.v());
  w(s, "AutoStart", a.AutoStart);
  w(s, "AutoStartWaitTime", a.AutoStartWaitTime);
  w(s, "UploadPageSize", a.UploadPageSize.v());
  w(s, "UploadVipintegralFlag", a.UploadVipintegralFlag.v());
  w(s, "PullPageSize", a.PullPageSize.v());
  w(s, "PullSelfCollect", a.PullSelfCollect.v());
  w(s, "PullWXApplet", a.PullWXApplet.v());
  // A zero date keeps the file's earlier date.
  if (const TDateTime start = a.PullStartDate.v(); start > 0)
    w(s, "PullStartDate", FormatDateTime("yyyy-mm-dd", start) + " 00:00:00");
  w(s, "IsNewOrderTips", a.IsNewOrderTips.v());
  w(s, "IsDetailLog", a.IsDetailLog.v());
  w(s, "IsHQBranchTransAll", a.IsHQBranchTransAll.v());

  TvqLib::DetailLogEnabled = a.IsDetailLog.v();
  // When no SDK object exists, the host reload is skipped.
  if (SpfSvrSDK != nullptr) SpfSvrSDK->LoadSpfHost();

  SaveVipIntegral(a.SoftId.v());

  // Shares the saver, so an earlier failed write also skips every key of the database section.
  CfgDBWrite(w);
  OnSoftVerChanged();
  aError = w.Error();
  return aError.empty();
}

// Without a resolved SoftVer, AppVar is left unchanged. DBMode is taken from the code before any
// key is read, so the switch below reads the section for that product's mode.
void TSPfApp::CfgDBLoad(const std::string& aSoftVer) {
  const std::string code = ResolveSoftVer(aSoftVer);
  if (code.empty()) return;
  TAppVar& a = *AppVar;
  const std::string s = DBSection(code);
  a.DBMode = GetDBMode(code);
  switch (a.DBMode) {
    case TDBMode::Server:
      a.SvrHost = ReadStr(s, "SvrHost");
      a.SvrPort = AppIniReadInt(s, "SvrPort", 0);
      a.SvrDBTitle = ReadStr(s, "SvrDBTitle");
      a.SvrDBName = ReadStr(s, "SvrDBName");
      a.SvrUseWSDL = AppIniReadBool(s, "SvrUseWSDL", false);
      break;
    case TDBMode::Hosted:
      a.SvrHost = ReadStr(s, "SvrHost");
      a.SvrPort = AppIniReadInt(s, "SvrPort", 0);
      a.SvrDBName = ReadStr(s, "SvrDBName");
      a.SvrDBId = ReadStr(s, "SvrDBId");
      break;
    default:
      a.DBHost = ReadStr(s, "DBHost");
      // An absent DBUser reads as "sa".
      a.DBUser = ReadStr(s, "DBUser", "sa");
      a.DBPwd = ReadPwd(s, "DBPwd");
      a.DBName = ReadStr(s, "DBName");
      break;
  }
  a.SvrVIPHost = ReadStr(s, "SvrVIPHost");
  a.SvrVIPPort = AppIniReadInt(s, "SvrVIPPort", 0);
  a.SvrVIPConnOK.v(AppIniReadBool(s, "SvrVIPConnOK", false));
  // Fills in whatever the section left empty.
  CfgDBLoadDef(code);
}

void TSPfApp::CfgDBLoadDef(const std::string& aSoftVer) {
  const std::string code = ResolveSoftVer(aSoftVer);
  if (code.empty()) return;
  TAppVar& a = *AppVar;
  a.DBMode = GetDBMode(code);
  // In Server mode, only an empty SvrHost is filled from the back-office file, and SvrPort is
  // taken from that same file (default 0).
  if (a.DBMode == TDBMode::Server) {
    if (a.SvrHost.empty() && BackOfficeIniExists()) {
      a.SvrHost = ReadBackOffice("Server_ip", "");
      a.SvrPort = AppIniReadInt(kBackOfficeSect, "server_port", 0, kBackOfficeIni);
    }
    return;
  }
  // Hosted and any other mode besides Direct get no defaults.
  if (a.DBMode != TDBMode::Direct) return;

  if (a.DBHost.empty() && BackOfficeIniExists()) {
    a.DBHost = ReadBackOffice("Server_ip", "127.0.0.1") + "," + ReadBackOffice("server_port", "1433");
    a.DBName = ReadBackOffice("datebase", "");
    const std::string nowUse = ReadBackOffice("now_use", "");
    // Only for product 00012, and only when "datebase" is empty: now_use "3" gives DBName
    // "vqhalvik_03".
    if (a.DBName.empty() && !nowUse.empty() && code == "00012") a.DBName = AccountSetDBName(nowUse);
  }
  // These fallbacks apply whether or not the back-office file exists.
  if (a.DBHost.empty()) a.DBHost = "127.0.0.1,1433";
  if (a.DBName.empty()) a.DBName = SoftVerDefDBName(code);
}

// Writes only the DBConfig_ section of the current SoftVer, stopping at the first failed key.
bool TSPfApp::CfgDBSave(std::string& aError) {
  TIniSaver w;
  CfgDBWrite(w);
  aError = w.Error();
  return aError.empty();
}

}  // namespace tessaly
