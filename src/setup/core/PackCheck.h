#pragma once
// What the packer checks before it writes a setup program, so that no setup ships that fails
// half-way through an install: every file the configuration installs, its uninstaller and its
// agreement are in the maps; every map line's entry is in its zip; every entry's bytes pass their
// CRC and the MD5 the map gives. Host files; an empty name is a package not packed (its checks
// are passed over). Each fault names the line it comes from.
#include <string>
#include <vector>

namespace orvane {

struct TPackFiles {
  std::string config;      // soft_config, GBK INI text
  std::string payloadZip;  // soft_pack_files and its map
  std::string payloadMap;
  std::string appZip;  // soft_app_files and its map
  std::string appMap;
};

[[nodiscard]] std::vector<std::string> PackFaults(const TPackFiles& files);

}  // namespace orvane
