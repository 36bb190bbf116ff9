// The packer refuses a setup that would fail half-way through an install: each inconsistency
// between configuration, maps and zips is named with its line, and nothing is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SetupExeBuilder.h"
#include "support/TempDir.h"

namespace {

using vqtest::PackedFile;
using vqtest::SetupExeBuilder;

constexpr const char* kConfig =
    "[Main]\r\nAppId=7\r\nAppGuid=0D7E5B7A-1C2B-4E6F-8A90-112233445566\r\nAppTitle=Atlas\r\n"
    "AppUninstExeFile=D:\\src\\Uninstall.exe\r\nAppAgreementFile=D:\\src\\agree.txt\r\n"
    "[module]\r\ncore=核心;can_select:0;setup:1;\r\n"
    "[core_filegroup]\r\nfilegroup1=group_id:g_core;\r\n"
    "[file_group]\r\ng_core=app_id:7;group_id:g_core;group_name:core;group_title:核心;filesize:10;\r\n"
    "[g_core_files]\r\n"
    "D:\\src\\a.exe;subfolder_id:1;=app_id:7;group_id:g_core;dst_path:<app_path>;tag_replace:1;tag_uninstall:1;\r\n"
    "D:\\src\\地图\\b.dat;subfolder_id:1;=app_id:7;group_id:g_core;dst_path:<app_path>地图\\;tag_replace:1;"
    "tag_uninstall:1;\r\n";

// One scenario: a name for the trace, one edit to the consistent inputs, and the fragments the
// refusal must quote. An empty list means packing must succeed.
struct Case {
  const char* name;
  // Spoils the consistent product.
  void (*spoil)(PackedFile& a, PackedFile& b, PackedFile& uninstaller, PackedFile& agreement, std::string& config);
  std::vector<std::string> named;  // what the packer's message names
};

TEST(PackCheck, RefusesEachInconsistencyNamingItsLine) {
  const std::vector<Case> cases = {
      {"consistent", [](PackedFile&, PackedFile&, PackedFile&, PackedFile&, std::string&) {}, {}},
      {"file key the map lacks", [](PackedFile&, PackedFile& b, PackedFile&, PackedFile&, std::string&) { b.inMap = false; },
       {"[g_core_files] line 2", "D:\\src\\地图\\b.dat"}},
      {"uninstaller the map lacks",
       [](PackedFile&, PackedFile&, PackedFile& u, PackedFile&, std::string&) { u.inMap = false; },
       {"AppUninstExeFile", "D:\\src\\Uninstall.exe"}},
      {"agreement the map lacks",
       [](PackedFile&, PackedFile&, PackedFile&, PackedFile& g, std::string&) { g.inMap = false; },
       {"AppAgreementFile", "D:\\src\\agree.txt"}},
      {"map line without its entry",
       [](PackedFile& a, PackedFile&, PackedFile&, PackedFile&, std::string&) { a.inArchive = false; },
       {"soft_pack_files map line 1", "has no entry", "a.exe"}},
      {"damaged CRC", [](PackedFile&, PackedFile& b, PackedFile&, PackedFile&, std::string&) { b.damagedCrc = true; },
       {"soft_pack_files map line 2", "cannot be read"}},
      {"bytes that are not the map's MD5",
       [](PackedFile& a, PackedFile&, PackedFile&, PackedFile&, std::string&) { a.wrongMd5 = true; },
       {"soft_pack_files map line 1", "MD5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All four files are rebuilt for each case, so one case's edit never leaks into the next.
    // Their source paths equal the keys in kConfig character for character.
    PackedFile a{"D:\\src\\a.exe", "a.exe", "program a"};
    // b sits under a non-ASCII folder and has 5000 bytes, so its key and map line are not plain
    // ASCII.
    PackedFile b{"D:\\src\\地图\\b.dat", "地图\\b.dat", std::string(5000, 'b')};
    PackedFile uninstaller{"D:\\src\\Uninstall.exe", "Uninstall.exe", "uninstaller"};
    PackedFile agreement{"D:\\src\\agree.txt", "agree.txt", "agreement"};
    std::string config = kConfig;
    // The spoil runs before anything reaches the builder, so the flags it clears or sets decide
    // what gets packed.
    c.spoil(a, b, uninstaller, agreement, config);
    SetupExeBuilder builder;
    builder.SetConfig(config);
    for (const PackedFile& file : {a, b, uninstaller}) builder.AddPayloadFile(file);
    // The agreement goes in apart from the payload, yet a missing map line for it is still refused
    // under AppAgreementFile.
    builder.AddAppFile(agreement);
    vqtest::TempDir dir;
    std::string output;
    const int rc = builder.Pack(dir.file("setup.exe"), output);
    // Only the "consistent" case has no fragments. It must return 0 and skips the refusal checks.
    if (c.named.empty()) {
      EXPECT_EQ(rc, 0) << output;
      continue;
    }
    EXPECT_EQ(rc, 1) << output;
    // Each fragment only has to appear somewhere in the output, in any order. On a miss, the
    // fragment and the whole output are printed.
    for (const std::string& text : c.named) EXPECT_NE(output.find(text), std::string::npos) << text << "\n" << output;
    // Refused before anything is appended: the program file is the bare stand-in.
    EXPECT_EQ(vqtest::ReadFileBytes(dir.file("setup.exe")), "MZ setup stand-in program\n");
  }
}

// An uninstaller carries the product's configuration but no payload: its file keys need no map.
TEST(PackCheck, UninstallerNeedsNoPayload) {
  vqtest::TempDir dir;
  vqtest::WriteFileBytes(dir.file("u.exe"), "MZ");
  // kConfig begins with "[Main]\r\n", which is 6 + 2 = 8 characters. Inserting at offset 8
  // therefore makes AppInstallType the first entry of [Main].
  vqtest::WriteFileBytes(dir.file("u.ini"), std::string(kConfig).insert(8, "AppInstallType=uninstall\r\n"));
  std::string output;
  // Only the program and its configuration are passed, with no payload or map, although the
  // configuration still lists file keys.
  EXPECT_EQ(vqtest::RunPacker({dir.file("u.exe"), "soft_config=" + dir.file("u.ini")}, output), 0) << output;
}

}  // namespace
