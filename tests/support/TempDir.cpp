/*
 * Creates and removes per-test folders, points the program file at one of them, and wraps file
 * reads, writes, mode lookups and the umask for tests.
 */
#include "support/TempDir.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ProgramInfo.h"
#include "support/TempRoot.h"

namespace vqtest {

TempDir::TempDir() : path_(MakeUniqueFolder(ProcessTempRoot(), "vqtest.")) {}

TempDir::~TempDir() { RemoveTree(path_.c_str()); }

TempProgramDir::TempProgramDir() { platform::SetProgramFileForTests(dir_.file("Tessaly")); }

// The empty path clears the setting before dir_ is destroyed and its folder removed.
TempProgramDir::~TempProgramDir() { platform::SetProgramFileForTests(""); }

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

unsigned FileMode(const std::string& path) {
  struct stat st {};
  // A failed stat gives 0; the mask keeps the setuid, setgid, sticky and permission bits.
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// umask returns the previous mask, which the destructor puts back.
ScopedUmask::ScopedUmask(unsigned mask) : old_(::umask(mask)) {}

ScopedUmask::~ScopedUmask() { ::umask(old_); }

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  const auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace vqtest
