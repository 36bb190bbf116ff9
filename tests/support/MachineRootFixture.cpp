/*
 * Points VQ_MACHINE_ROOT at the root_ folder, whose machine.ini marks the machine as 64-bit or
 * not, and registers a program file for platform code. The destructor puts back both the variable
 * and the program file setting.
 */
#include "support/MachineRootFixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/MachinePath.h"
#include "platform/Profile.h"
#include "platform/ProgramInfo.h"
#include "platform/WinPath.h"

namespace vqtest {

MachineRootFixture::MachineRootFixture(Bits bits, const std::string& programWindowsPath) {
  // The old value is saved before setenv overwrites it, so the destructor can restore it or unset
  // it.
  if (const char* old = std::getenv("VQ_MACHINE_ROOT")) {
    hadRoot_ = true;
    savedRoot_ = old;
  }
  setenv("VQ_MACHINE_ROOT", root_.path().c_str(), 1);
  WriteFileBytes(root_.file("machine.ini"),
                 std::string("[Machine]\r\nWin64=") + (bits == Bits::x64 ? "1" : "0") + "\r\n");
  SetProgramHostFile(platform::HostPath(programWindowsPath));
}

MachineRootFixture::~MachineRootFixture() {
  platform::SetProgramFileForTests("");
  if (hadRoot_) {
    setenv("VQ_MACHINE_ROOT", savedRoot_.c_str(), 1);
  } else {
    unsetenv("VQ_MACHINE_ROOT");
  }
}

std::string MachineRootFixture::programDir() const {
  // Directory of the program file with a trailing '/': "/tmp/x/setup.exe" gives "/tmp/x/".
  return std::filesystem::path(programFile_).parent_path().string() + "/";
}

void MachineRootFixture::SetProgramHostFile(const std::string& hostPath) {
  programFile_ = hostPath;
  // Writes an empty file so the program path exists on disk.
  WriteFileBytes(programFile_, "");
  platform::SetProgramFileForTests(programFile_);
}

void MachineRootFixture::SetMachineValue(const std::string& key, const std::string& value) {
  platform::MachineStateScope state;  // the test stands for the host, which owns the machine's state
  (void)platform::WritePrivateProfileString("Machine", key, value, root_.file("machine.ini"));
}

}  // namespace vqtest
