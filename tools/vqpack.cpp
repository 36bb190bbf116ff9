// Build-time packer: appends named blobs to a built executable as its resources.
//   vqpack <executable> <name>=<file> [<name>=<file> ...]
// A name already packed is replaced; the others stay. A name given twice (without case) is
// packed once, from the last file given. Exit code 0 on success, 1 on any error.
// A setup configuration ("soft_config", GBK INI text) must name its product GUID: the uninstall
// entry is keyed by it, so an installer and its uninstaller must agree on one. Its AppId names
// the uninstaller's files in the install folder, so it must be one safe file name.
// With the resources it ends up with (those given and those already packed), the packer refuses
// a setup whose configuration installs a file, uninstaller or agreement that the maps lack, a map
// line whose entry the zip lacks, or an entry that fails its CRC or the map's MD5.
// Files are host files, read where they are named: the packer touches no machine root.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/ExeResources.h"
#include "platform/FileOps.h"
#include "platform/Profile.h"
#include "platform/TextCodec.h"
#include "setup/core/PackCheck.h"
#include "setup/core/SafeFileName.h"

namespace {

// The reason a setup configuration cannot be packed; empty when it can.
std::string ConfigurationFault(const std::string& file) {
  const auto value = [&](const char* key, const char* def) {
    return platform::GetPrivateProfileString("Main", key, def, file, platform::ProfileCodePage::Ansi);
  };
  if (value("AppGuid", "").empty()) return "the configuration names no AppGuid in [Main]";
  const std::string appId = value("AppId", "1001");
  if (!orvane::SafeFileName(appId)) return "the AppId \"" + appId + "\" in [Main] is no file name";
  return {};
}

using Blobs = std::vector<std::pair<std::string, std::string>>;

const std::string* FindBlob(const Blobs& blobs, const char* name) {
  for (const auto& [blobName, bytes] : blobs)
    if (platform::SameText(blobName, name)) return &bytes;
  return nullptr;
}

// The packages' consistency over the resources the executable will hold: the given blobs over
// those it has already. False after printing each fault.
bool PackageConsistent(const std::string& executable, const Blobs& given) {
  Blobs all = given;
  std::string error;
  if (const auto existing = platform::ResourceFile::Open(executable, error)) {
    for (const std::string& name : existing->Names()) {
      std::string bytes;
      if (!FindBlob(all, name.c_str()) && existing->Read(name, bytes, error)) all.emplace_back(name, std::move(bytes));
    }
  }
  std::string folderTemplate = (std::filesystem::temp_directory_path() / "vqpack.XXXXXX").string();
  if (::mkdtemp(folderTemplate.data()) == nullptr) {
    std::fprintf(stderr, "vqpack: cannot make a temporary folder\n");
    return false;
  }
  // The folder goes however the check ends.
  struct Removed {
    std::filesystem::path folder;
    ~Removed() {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
  } removed{folderTemplate};
  // A blob that cannot be written for the check is a fault, never a package passed over.
  std::vector<std::string> faults;
  const auto written = [&](const char* name) -> std::string {
    const std::string* bytes = FindBlob(all, name);
    if (!bytes) return {};
    const std::string file = (removed.folder / name).string();
    if (platform::WriteFileBytes(file, *bytes, false) == 0) return file;
    faults.push_back(std::string("cannot write ") + name + " for the check to " + file);
    return {};
  };
  const orvane::TPackFiles files{written("soft_config"), written("soft_pack_files"), written("soft_pack_files_cfg"),
                                 written("soft_app_files"), written("soft_app_files_cfg")};
  if (faults.empty()) faults = orvane::PackFaults(files);
  for (const std::string& fault : faults) std::fprintf(stderr, "vqpack: %s\n", fault.c_str());
  return faults.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <executable> <name>=<file> [<name>=<file> ...]\n", argv[0]);
    return 1;
  }
  std::vector<std::pair<std::string, std::string>> blobs;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::fprintf(stderr, "vqpack: expected <name>=<file>, got \"%s\"\n", arg.c_str());
      return 1;
    }
    const std::string given = arg.substr(eq + 1);
    // An absolute host path: a bare name is never looked for in a Windows folder, and nothing
    // is read as a drive path.
    std::error_code ec;
    const std::string file = std::filesystem::absolute(given, ec).string();
    std::string bytes;
    if (ec || platform::ReadFileBytes(file, bytes) != 0) {
      std::fprintf(stderr, "vqpack: cannot read %s\n", given.c_str());
      return 1;
    }
    const std::string name = arg.substr(0, eq);
    if (platform::SameText(name, "soft_config")) {
      const std::string fault = ConfigurationFault(file);
      if (!fault.empty()) {
        std::fprintf(stderr, "vqpack: %s: %s\n", given.c_str(), fault.c_str());
        return 1;
      }
    }
    std::erase_if(blobs, [&](const auto& blob) { return platform::SameText(blob.first, name); });
    blobs.emplace_back(name, std::move(bytes));
  }
  if (!PackageConsistent(argv[1], blobs)) return 1;
  std::string error;
  if (!platform::AppendResources(argv[1], blobs, error)) {
    std::fprintf(stderr, "vqpack: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  return 0;
}
