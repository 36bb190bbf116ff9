#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "foundation/DateTime.h"
#include "foundation/VqLibUtil.h"
#include "support/MachineRootFixture.h"

namespace {

using namespace tessaly;

// Which file each INI name reaches: the program's Tessaly.ini, a file in the program folder,
// or the path as given (host or Windows form).
TEST(VqLibIni, FileNameRule) {
  vqtest::MachineRootFixture machine;
  const std::string dir = machine.programDir();
  vqtest::TempDir elsewhere;
  struct Case {
    std::string name;
    std::string file;
  } cases[] = {
      {"", dir + "Tessaly.ini"},
      {"other.ini", dir + "other.ini"},
      {elsewhere.file("full.ini"), elsewhere.file("full.ini")},
      {"C:\\ProgramData\\Vq.ini", machine.root() + "/drive_c/ProgramData/Vq.ini"},
  };
  for (const Case& c : cases) {
    vqtest::WriteFileBytes(c.file, "[SPFClient]\r\nWhere=" + c.file + "\r\n");
    EXPECT_EQ(TvqLib::IniRead("SPFClient", "Where", "none", c.name), c.file) << "'" << c.name << "'";
  }
}

// Values of every kind are written in their text form and read back as texts.
TEST(VqLibIni, WritesTheTextFormOfEachKind) {
  vqtest::MachineRootFixture machine;
  struct Case {
    const char* key;
    TvqLib::TVariantText value;
    const char* text;
  } cases[] = {
      {"Int", 42, "42"},          {"Neg", -7L, "-7"},           {"On", true, "True"},
      {"Off", false, "False"},    {"Real", 1.5, "1.5"},         {"Text", "张三 ", "张三"},
      {"Str", std::string("x"), "x"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(TvqLib::IniWrite("S", c.key, c.value));
    EXPECT_EQ(TvqLib::IniRead("S", c.key, "def"), c.text) << c.key;
  }
  EXPECT_EQ(TvqLib::IniRead("S", "Missing", 500), "500");
  EXPECT_EQ(TvqLib::IniRead("S", "Missing", false), "False");
}

// Floats are written in the programs' one general form: no "E+" or zero-padded exponents, plain
// decimals down to 1E-5.
TEST(VqLibIni, WritesFloatsInTheGeneralForm) {
  vqtest::MachineRootFixture machine;
  struct Case {
    const char* key;
    double value;
    const char* text;
  } cases[] = {
      {"Big", 1e20, "1E20"}, {"Small", 1e-5, "0.00001"}, {"Tenth", 0.1, "0.1"},
      {"Half", 12.5, "12.5"}, {"Tiny", 1.5e-7, "1.5E-7"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(TvqLib::IniWrite("F", c.key, c.value));
    EXPECT_EQ(TvqLib::IniRead("F", c.key, "def"), c.text) << c.key;
  }
}

// A write that cannot be stored gives False, keeps the file as it was and says which file and
// why: a read-only file, a missing folder, a value with a line break.
TEST(VqLibIni, FailedWritesAreToldAndChangeNothing) {
  vqtest::MachineRootFixture machine;
  const std::string file = machine.programDir() + "Tessaly.ini";
  vqtest::WriteFileBytes(file, "[Login]\r\nUser=a\r\n");
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  EXPECT_FALSE(TvqLib::IniWrite("Login", "User", "b"));
  EXPECT_EQ(TvqLib::IniWriteError(), "无法写入设置文件“" + file + "”：文件只读或没有写入权限");
  EXPECT_EQ(vqtest::ReadFileBytes(file), "[Login]\r\nUser=a\r\n");

  const std::string nowhere = machine.root() + "/no/such/folder/x.ini";
  EXPECT_FALSE(TvqLib::IniWrite("Login", "User", "b", nowhere));
  EXPECT_EQ(TvqLib::IniWriteError(nowhere), "无法写入设置文件“" + nowhere + "”：文件夹不存在");

  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  EXPECT_FALSE(TvqLib::IniWrite("Login", "User", "b\r\nSoftId=9"));
  EXPECT_EQ(TvqLib::IniWriteError(), "无法写入设置文件“" + file + "”：参数错误");
  EXPECT_EQ(vqtest::ReadFileBytes(file), "[Login]\r\nUser=a\r\n");
}

// A full disk refuses the write and is named as the reason; the file keeps its contents. Needs
// a small file system of its own, so it runs only where one can be mounted.
TEST(VqLibIni, AFullDiskIsTold) {
  vqtest::TempDir dir;
  const std::string mount = dir.file("small");
  std::filesystem::create_directory(mount);
  if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no mount here";
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mount};
  const std::string file = mount + "/Tessaly.ini";
  vqtest::WriteFileBytes(file, "[Login]\r\nUser=a\r\n");
  {
    std::ofstream filler(mount + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  EXPECT_FALSE(TvqLib::IniWrite("Login", "User", std::string(8192, 'b'), file));
  EXPECT_EQ(TvqLib::IniWriteError(file), "无法写入设置文件“" + file + "”：磁盘空间不足");
  EXPECT_EQ(vqtest::ReadFileBytes(file), "[Login]\r\nUser=a\r\n");
}

// The settings file holds passwords: a new one is its owner's alone whatever the umask, and a
// rewrite keeps the mode an existing file has (narrow or wide), never widening it.
TEST(VqLibIni, NewFilesAreTheOwnersAndRewritesKeepTheMode) {
  vqtest::MachineRootFixture machine;
  const std::string file = machine.programDir() + "Tessaly.ini";
  const vqtest::ScopedUmask mask(0);
  struct Case {
    const char* name;
    int existing;  // -1: no file yet
    unsigned expected;
  } cases[] = {{"new file", -1, 0600},
               {"existing 0600", 0600, 0600},
               {"existing 0644", 0644, 0644},
               {"existing 0640", 0640, 0640}};
  for (const Case& c : cases) {
    std::filesystem::remove(file);
    if (c.existing >= 0) {
      vqtest::WriteFileBytes(file, "[Login]\r\n");
      ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(c.existing)), 0);
    }
    for (const char* value : {"1", "2"}) {
      ASSERT_TRUE(TvqLib::IniWrite("Login", "SoftId", value)) << c.name;
      EXPECT_EQ(vqtest::FileMode(file), c.expected) << c.name << " after writing " << value;
    }
  }
}

// A stored date-time is parsed; a missing or broken one gives the default.
TEST(VqLibIni, ReadsDateTimes) {
  vqtest::MachineRootFixture machine;
  ASSERT_TRUE(TvqLib::IniWrite("T", "At", "2020-03-05 14:07:09"));
  ASSERT_TRUE(TvqLib::IniWrite("T", "Bad", "2020-13-45"));
  const TDateTime def = EncodeDate(2001, 1, 1);
  EXPECT_EQ(TvqLib::IniReadDateTime("T", "At", def), EncodeDate(2020, 3, 5) + EncodeTime(14, 7, 9, 0));
  EXPECT_EQ(TvqLib::IniReadDateTime("T", "Bad", def), def);
  EXPECT_EQ(TvqLib::IniReadDateTime("T", "Missing", def), def);
}

}  // namespace
