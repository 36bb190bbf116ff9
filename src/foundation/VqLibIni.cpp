// TvqLib's INI access over the private-profile functions.
#include "foundation/FloatText.h"
#include "foundation/VqLibUtil.h"
#include "platform/FileOps.h"
#include "platform/Profile.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"

namespace tessaly::TvqLib {
namespace {

// Resolves the file the profile calls use: a name with '/', '\\' or ':' anywhere counts as a path,
// so "Shop.ini" becomes GetCurrPath() + "Shop.ini" while "D:Shop.ini" is used as given.
std::string IniFilePath(const std::string& aIniFile) {
  if (aIniFile.empty()) return GetCurrPath() + "Tessaly.ini";
  if (aIniFile.find_first_of("/\\:") == std::string::npos) return GetCurrPath() + aIniFile;
  return aIniFile;
}

}  // namespace

TVariantText::TVariantText(double v) : text_(FormatFloatGeneral(v)) {}

std::string IniRead(const std::string& aSect, const std::string& aName, const TVariantText& aDefValue,
                    const std::string& aIniFile) {
  return platform::GetPrivateProfileString(aSect, aName, aDefValue.text(), IniFilePath(aIniFile));
}

bool IniWrite(const std::string& aSect, const std::string& aName, const TVariantText& aValue,
              const std::string& aIniFile) {
  // Any exception from the write becomes False with the invalid-parameter error set, so a
  // following IniWriteError reports "参数错误" instead of an older error code.
  try {
    return platform::WritePrivateProfileString(aSect, aName, aValue.text(), IniFilePath(aIniFile),
                                               platform::ProfileCodePage::Detect, platform::NewFileAccess::kOwnerOnly);
  } catch (...) {
    // A settings write never stops the caller; the file keeps its old contents.
    platform::SetLastError(platform::kErrorInvalidParameter);
    return false;
  }
}

std::string IniWriteError(const std::string& aIniFile) {
  std::string why;
  // Reads this thread's last error, so it must run before any other call that may overwrite it; a
  // code not listed is shown as its number.
  switch (const long code = platform::GetLastError()) {
    case platform::kErrorAccessDenied:
      why = "文件只读或没有写入权限";
      break;
    case platform::kErrorDiskFull:
      why = "磁盘空间不足";
      break;
    case platform::kErrorFileNotFound:
    case platform::kErrorPathNotFound:
      why = "文件夹不存在";
      break;
    case platform::kErrorInvalidParameter:
      why = "参数错误";
      break;
    default:
      why = "系统错误 " + std::to_string(code);
      break;
  }
  return "无法写入设置文件“" + platform::HostPath(IniFilePath(aIniFile)) + "”：" + why;
}

TDateTime IniReadDateTime(const std::string& aSect, const std::string& aName, TDateTime aDefValue,
                          const std::string& aIniFile) {
  TDateTime value = 0;
  // With the empty default, a missing key fails the parse and gives aDefValue; value is returned
  // only when the parse succeeds.
  return TryStrToDateTime(IniRead(aSect, aName, "", aIniFile), value) ? value : aDefValue;
}

}  // namespace tessaly::TvqLib
