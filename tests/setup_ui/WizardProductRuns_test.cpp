// Which runs of the wizard may touch a product: the uninstaller finds its product wherever it
// was installed, or ends without removing anything; only one setup of a product runs at a time;
// an install folder too long for the product's files is refused before anything is written; a
// finish action that cannot write its value says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "WizardWorld.h"
#include "platform/NamedMutex.h"
#include "platform/Registry.h"
#include "setup/core/VqApp.h"
#include "support/TempDir.h"

namespace {

using orvane::TCtl;
using vqtest::SetupEngineFixture;
using vqtest::WizardWorld;
namespace fs = std::filesystem;

constexpr const char* kBatchOf = "C:\\Uninstall1001.exe.bat";

bool Contains(const std::vector<std::string>& boxes, const std::string& text) {
  for (const std::string& box : boxes)
    if (box.find(text) != std::string::npos) return true;
  return false;
}

// The self-deletion's shell open moves this process into the machine's drive root, which goes
// with the machine: the test's folder comes back first.
struct KeepFolder {
  fs::path folder = fs::current_path();
  ~KeepFolder() { fs::current_path(folder); }
};

// Installed without administrator rights to a folder other than the default, the product has no
// entry; its uninstaller finds it by the mirror file beside itself and removes it.
TEST(WizardProductRuns, UninstallerFindsItsProductBesideItself) {
  KeepFolder keep;
  WizardWorld w;
  w.world.fx.machine.SetMachineValue("Admin", "0");
  const std::string folder = "D:\\Corvid\\鸦图 地图\\";
  w.world.fx.Pack(WizardWorld::Product());
  {
    std::unique_ptr<orvane::TvqApp> engine = w.world.fx.NewEngine();
    engine->SetInstallPath(folder);
    std::string error;
    ASSERT_TRUE(engine->RunInstall(error, orvane::kModeInstall)) << error;
  }
  ASSERT_TRUE(WizardWorld::Exists(folder + "bin\\Tessaly.exe"));
  ASSERT_TRUE(WizardWorld::Exists(folder + "Uninstall1001.dat"));
  platform::RegKey entry;
  ASSERT_NE(platform::RegKey::Open(platform::RegRoot::LocalMachine, vqtest::kWizardKey, platform::RegAccess::Read,
                                   platform::RegView::Force64, entry),
            0)
      << "no entry without administrator rights";

  w.world.fx.machine.SetProgramHostFile(SetupEngineFixture::Host(folder + "Uninstall1001.exe"));
  w.Start(WizardWorld::Product("AppInstallType=uninstall\r\n"));
  if (HasFatalFailure()) return;
  EXPECT_EQ(w.view.Caption(TCtl::lblInstedInfo), folder);
  w.wizard.Click(TCtl::btnStart);
  ASSERT_EQ(w.view.page, TCtl::pnlStepFinsh);
  EXPECT_EQ(w.view.Caption(TCtl::lblFinishTitle), "卸载成功");
  EXPECT_FALSE(WizardWorld::Exists(folder + "bin\\Tessaly.exe"));
  EXPECT_FALSE(WizardWorld::Exists(folder + "Uninstall1001.dat"));
  EXPECT_FALSE(WizardWorld::Exists("D:\\Apps\\Tessaly\\Uninstall1001.dat"));
}

// An uninstaller that finds no product says so, removes nothing and does not delete itself.
TEST(WizardProductRuns, UninstallerWithoutItsProductRemovesNothing) {
  KeepFolder keep;
  WizardWorld w;
  const std::string kept = "D:\\Apps\\Tessaly\\bin\\Tessaly.exe";
  vqtest::WriteFileBytes(SetupEngineFixture::Host(kept), "someone else's program");
  const std::string uninstaller = "D:\\Old\\Uninstall1001.exe";
  fs::create_directories(SetupEngineFixture::Host("D:\\Old"));
  w.world.fx.machine.SetProgramHostFile(SetupEngineFixture::Host(uninstaller));
  w.Start(WizardWorld::Product("AppInstallType=uninstall\r\n"));
  if (HasFatalFailure()) return;
  const std::vector<std::string> boxes = w.Boxes();
  EXPECT_TRUE(Contains(boxes, "卸载失败：没有找到已安装的“Tessaly”")) << (boxes.empty() ? "" : boxes.front());
  EXPECT_FALSE(Contains(boxes, "卸载成功"));
  EXPECT_TRUE(w.view.closed);
  EXPECT_NE(w.view.page, TCtl::pnlStepFinsh);
  EXPECT_EQ(vqtest::ReadFileBytes(SetupEngineFixture::Host(kept)), "someone else's program");
  EXPECT_TRUE(WizardWorld::Exists(uninstaller));
  EXPECT_FALSE(fs::exists(SetupEngineFixture::Host(kBatchOf)));
}

// A second setup of the product, started while the first is open, says so and ends; the first
// installs as if alone, and once it has ended the product's name is free again.
TEST(WizardProductRuns, OneSetupOfAProductAtATime) {
  WizardWorld w;
  w.Start(WizardWorld::Product());
  if (HasFatalFailure()) return;
  (void)w.Boxes();
  {
    vqtest::RecordingWizardView view;
    orvane::TWizardController second{view};
    second.FormCreate();
    ASSERT_NE(second.App(), nullptr);
    SetupEngineFixture::WaitPackThread(*second.App());
    second.FormShow();
    second.tmrStartTimer();
    EXPECT_TRUE(view.closed);
    EXPECT_TRUE(Contains(w.Boxes(), "“Tessaly”的另一个安装或卸载程序正在运行，请等它结束后再试。"));
    EXPECT_FALSE(fs::exists(SetupEngineFixture::Host(vqtest::kWizardAppPath)));
    second.FormDestroy();
  }
  w.wizard.Click(TCtl::btnStart);
  if (w.view.page == TCtl::pnlStepItems) w.wizard.Click(TCtl::btnItemsNext);
  ASSERT_EQ(w.view.page, TCtl::pnlStepFinsh);
  EXPECT_EQ(w.view.Caption(TCtl::lblFinishTitle), "安装成功");
  EXPECT_TRUE(WizardWorld::Exists(vqtest::kCoreFile));

  EXPECT_FALSE(platform::ExclusiveNamedMutex(std::string("ORVANE_SETUP_{") + vqtest::kWizardGuid + "}").Held());
  w.wizard.FormDestroy();
}

// The folder is checked against the longest file the product puts below it, in UTF-16 units as
// Windows counts: a folder that leaves "temp\Uninstall.exe" (18) no room is refused before
// anything is written, whether its characters are Chinese (3 bytes each) or ASCII.
TEST(WizardProductRuns, InstallFolderLeavesRoomForEveryFile) {
  struct Case {
    std::string folder;  // without the product's own folder, which the wizard adds to a drive root
    bool accepted;
  };
  std::string chinese = "D:\\";
  for (int i = 0; i < 78; ++i) chinese += "鸦";
  // 3 + 78 + 1 + 18 = 100 units: far within the limit, though 252 bytes.
  const std::string ascii243 = "D:\\" + std::string(239, 'a') + "\\";  // 243 + 18 > 260
  const std::string ascii242 = "D:\\" + std::string(238, 'b') + "\\";  // 242 + 18 = 260
  const Case cases[] = {{chinese + "\\", true}, {ascii243, false}, {ascii242, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.size());
    WizardWorld w;
    w.Start(WizardWorld::Product());
    if (HasFatalFailure()) return;
    (void)w.Boxes();
    w.view.SetCaption(TCtl::edtPath, c.folder);
    w.wizard.Click(TCtl::btnStart);
    if (w.view.page == TCtl::pnlStepItems) w.wizard.Click(TCtl::btnItemsNext);
    if (c.accepted) {
      ASSERT_EQ(w.view.page, TCtl::pnlStepFinsh);
      EXPECT_TRUE(WizardWorld::Exists(c.folder + "bin\\Tessaly.exe"));
      EXPECT_TRUE(WizardWorld::Exists(c.folder + "Uninstall1001.exe"));
    } else {
      EXPECT_EQ(w.Boxes(), std::vector<std::string>{"info[消息]: " + w.Text("IDS_MSG_INSTALLPATHCANNOTACCESS")});
      EXPECT_EQ(w.view.page, TCtl::pnlStepStart);
      EXPECT_FALSE(fs::exists(SetupEngineFixture::Host(c.folder)));
    }
  }
}

// A setup program cut short in its download says at once that it is damaged and ends, instead of
// showing a default product while its package fails.
TEST(WizardProductRuns, DamagedSetupSaysSoAtOnce) {
  WizardWorld w;
  w.world.fx.Pack(WizardWorld::Product());
  const std::string program = w.world.fx.machine.programFile();
  const std::string bytes = vqtest::ReadFileBytes(program);
  vqtest::WriteFileBytes(program, bytes.substr(0, bytes.size() - 100));
  w.wizard.FormCreate();
  ASSERT_NE(w.wizard.App(), nullptr);
  w.wizard.FormShow();
  w.wizard.tmrStartTimer();
  const std::vector<std::string> boxes = w.Boxes();
  EXPECT_TRUE(Contains(boxes, "安装程序已损坏，无法读取安装配置：")) << (boxes.empty() ? "" : boxes.front());
  EXPECT_TRUE(w.view.closed);
  EXPECT_FALSE(w.view.Running(orvane::TTimer::Start));
  EXPECT_FALSE(fs::exists(SetupEngineFixture::Host(vqtest::kWizardAppPath)));
}

// Without administrator rights the ticked autorun row cannot write its value: the user is told,
// and no value appears.
TEST(WizardProductRuns, RefusedAutorunRowIsTold) {
  WizardWorld w;
  w.world.fx.machine.SetMachineValue("Admin", "0");
  const std::string sections =
      std::string(vqtest::kWizardModules) +
      "[_exec_1]\r\n{R}=exec_type:9;src_file:<app_path>bin\\Tessaly.exe;service_name:TessalyRun;"
      "exec_name:开机自动启动;is_can_select:1;is_def_select:1;setup_style:1;\r\n";
  w.Start(WizardWorld::Product("", sections));
  if (HasFatalFailure()) return;
  w.wizard.Click(TCtl::btnStart);
  if (w.view.page == TCtl::pnlStepItems) w.wizard.Click(TCtl::btnItemsNext);
  ASSERT_EQ(w.view.page, TCtl::pnlStepFinsh);
  (void)w.Boxes();
  w.wizard.Click(TCtl::btnFinish);
  const std::vector<std::string> boxes = w.Boxes();
  EXPECT_TRUE(Contains(boxes, "开机启动失败：TessalyRun")) << (boxes.empty() ? "" : boxes.front());
  EXPECT_TRUE(Contains(boxes, "打开注册表键失败：HKEY_LOCAL_MACHINE\\SOFTWARE"));
  for (const char* runKey : {"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run",
                             "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"}) {
    platform::RegKey run;
    std::string value;
    const bool found = platform::RegKey::Open(platform::RegRoot::LocalMachine, runKey, platform::RegAccess::Read,
                                              platform::RegView::Force64, run) == 0 &&
                       run.ReadString("TessalyRun", value) == 0;
    EXPECT_FALSE(found) << runKey;
  }
}

// An uninstall from the installer's own "卸载" button leaves nothing of the product's runs in
// its folder: the placed uninstaller, the temporary folder, the install log and the folders the
// removed files leave empty go; a file of the user's stays with its folder.
TEST(WizardProductRuns, UninstallFromTheInstallerLeavesNoTrace) {
  WizardWorld w;
  w.InstallFirst(WizardWorld::Product(), true);
  if (HasFatalFailure()) return;
  const std::string app = vqtest::kWizardAppPath;
  ASSERT_TRUE(WizardWorld::Exists(app + "Uninstall1001.exe"));
  ASSERT_TRUE(WizardWorld::Exists(app + "zvqinstall.log"));
  vqtest::WriteFileBytes(SetupEngineFixture::Host(app + "temp\\left.tmp"), "left");
  vqtest::WriteFileBytes(SetupEngineFixture::Host(app + "tools\\notes.txt"), "the user's");
  w.Start(WizardWorld::Product());
  if (HasFatalFailure()) return;
  w.wizard.Click(TCtl::btnUnInstall);
  ASSERT_EQ(w.view.page, TCtl::pnlStepItems);
  w.wizard.Click(TCtl::btnItemsNext);
  ASSERT_EQ(w.view.page, TCtl::pnlStepFinsh);
  EXPECT_EQ(w.view.Caption(TCtl::lblFinishTitle), "卸载成功");
  for (const char* gone : {"Uninstall1001.exe", "Uninstall1001.dat", "zvqinstall.log"})
    EXPECT_FALSE(WizardWorld::Exists(app + gone)) << gone;
  for (const char* gone : {"temp", "bin", "web"})
    EXPECT_FALSE(fs::exists(SetupEngineFixture::Host(app + gone))) << gone;
  EXPECT_EQ(vqtest::ReadFileBytes(SetupEngineFixture::Host(app + "tools\\notes.txt")), "the user's");
}

}  // namespace
