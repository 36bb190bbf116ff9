/*
 * Checks the zips and maps a setup program will carry and collects every fault as text, rather
 * than stopping at the first one. PackFaults checks each packed zip against its map: each entry
 * must be present, readable and match its MD5. It then reads the configuration and checks that the
 * agreement file, the uninstaller and each group's files appear in the right map.
 */
#include "setup/core/PackCheck.h"

#include <openssl/evp.h>

#include "platform/Hex.h"
#include "platform/TextCodec.h"
#include "setup/core/ConfigRecords.h"
#include "setup/core/SetupConfig.h"
#include "setup/core/TagValue.h"
#include "setup/core/ZipPackage.h"

namespace orvane {
namespace {

std::string Md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  (void)EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
  std::string hex;
  // Two lower-case hex digits per digest byte, so an MD5 gives 32 characters.
  for (unsigned int i = 0; i < size; ++i) platform::AppendHex(hex, digest[i], 2, platform::HexCase::Lower);
  return hex;
}

// Every map line's entry is in the zip and reads whole with the map's MD5.
void CheckPackage(TZipPackage& package, const std::string& what, const std::string& zip, const std::string& map,
                  std::vector<std::string>& faults) {
  std::string error;
  if (!package.OpenArchive(zip, error)) {
    faults.push_back(what + ": the zip cannot be read: " + error);
    return;
  }
  package.LoadMap(map);
  // Blank lines are counted too, so a reported number is the line's position in the map.
  int number = 0;
  for (const std::string& line : package.MapLines()) {
    ++number;
    if (platform::TrimBlanks(line).empty()) continue;
    const std::string where = what + " map line " + std::to_string(number) + " (" + LineName(line) + ")";
    const std::string entry = package.EntryOf(LineValue(line));
    std::string bytes;
    try {
      // An empty entry name means the map value named no zip entry. It is reported like an entry
      // whose extraction does not return 1.
      if (entry.empty() || package.Extract(entry, bytes) != 1) {
        faults.push_back(where + ": the zip has no entry \"" + entry + "\"");
        continue;
      }
    } catch (const EZipError& e) {
      faults.push_back(where + ": the entry \"" + entry + "\" cannot be read: " + e.what());
      continue;
    }
    // A line without a "filemd5:" tag skips the digest check; the comparison ignores case.
    const std::string md5 = GetTagValue(LineValue(line), "filemd5:", ';');
    if (!md5.empty() && !platform::SameText(md5, Md5Hex(bytes)))
      faults.push_back(where + ": the entry \"" + entry + "\" does not match the map's MD5");
  }
}

void CheckMapped(const TZipPackage& package, const std::string& what, const std::string& where,
                 const std::string& sourcePath, std::vector<std::string>& faults) {
  if (package.MapRecord(sourcePath).empty())
    faults.push_back(where + ": \"" + sourcePath + "\" is not in the " + what + " map");
}

}  // namespace

std::vector<std::string> PackFaults(const TPackFiles& files) {
  std::vector<std::string> faults;
  TZipPackage payload(TZipPackage::Kind::Payload);
  TZipPackage appFiles(TZipPackage::Kind::AppFiles);
  // A package is checked only when both its zip and its map are named; either name alone skips it.
  const bool hasPayload = !files.payloadZip.empty() && !files.payloadMap.empty();
  const bool hasAppFiles = !files.appZip.empty() && !files.appMap.empty();
  if (hasPayload) CheckPackage(payload, "soft_pack_files", files.payloadZip, files.payloadMap, faults);
  if (hasAppFiles) CheckPackage(appFiles, "soft_app_files", files.appZip, files.appMap, faults);
  if (files.config.empty()) return faults;

  TSetupConfig config(files.config);
  // Messages from reading [Main] are discarded here; only the faults list reports.
  const TMainConfig main = config.ReadMain([](const std::string&) {});
  if (hasAppFiles && !main.AppAgreementFile.empty())
    CheckMapped(appFiles, "soft_app_files", "[Main] AppAgreementFile", main.AppAgreementFile, faults);
  // An uninstaller carries no payload: its configuration's files are the installed ones.
  if (!hasPayload || main.IsUninstaller()) return faults;
  if (!main.AppUninstExeFile.empty())
    CheckMapped(payload, "soft_pack_files", "[Main] AppUninstExeFile", main.AppUninstExeFile, faults);
  // Each file_group line's name plus "_files" names the section of that group's files, e.g. "core"
  // gives [core_files].
  for (const std::string& group : config.ReadConfigSection("file_group")) {
    const std::string section = LineName(group) + "_files";
    int number = 0;
    for (const std::string& line : config.ReadConfigSection(section)) {
      ++number;
      const TFileRecord file = ParseFileLine(line);
      // Lines with no source path name no packed file and are passed over.
      if (file.sourcePath.empty()) continue;
      CheckMapped(payload, "soft_pack_files", "[" + section + "] line " + std::to_string(number), file.sourcePath,
                  faults);
    }
  }
  return faults;
}

}  // namespace orvane
