#include "platform/Fonts.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Components.h"
#include "platform/WinPath.h"
#include "support/MachineRootFixture.h"
#include "support/Standins.h"
#include "support/TempDir.h"

namespace {

// A real font on the host, copied into the machine so there is a valid file to register.
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// A font file registered from where it lies joins the session list once and this process's
// fontconfig set; a file that holds no font is refused and not listed.
TEST(Fonts, RegistersAFontForTheSession) {
  vqtest::MachineRootFixture machine;
  const std::string placed = platform::HostPath("C:\\Fonts2\\micro.ttc");
  std::filesystem::create_directories(std::filesystem::path(placed).parent_path());
  std::filesystem::copy_file(kSystemFont, placed);
  vqtest::WriteFileBytes(platform::HostPath("C:\\Fonts2\\bad.ttf"), "not a font");

  // The five spellings differ in case, separators, "." and doubled separators, yet the list below
  // holds the file only once, in the first spelling.
  EXPECT_GE(platform::AddFontResource("C:\\Fonts2\\micro.ttc"), 1);
  EXPECT_GE(platform::AddFontResource("c:\\fonts2\\MICRO.ttc"), 1);
  EXPECT_GE(platform::AddFontResource("C:/Fonts2/micro.ttc"), 1);
  EXPECT_GE(platform::AddFontResource("C:\\Fonts2\\.\\micro.ttc"), 1);
  EXPECT_GE(platform::AddFontResource("C:\\Fonts2\\\\micro.ttc"), 1);
  // A file that holds no font, and a missing file, both return 0 and join no list.
  EXPECT_EQ(platform::AddFontResource("C:\\Fonts2\\bad.ttf"), 0);
  EXPECT_EQ(platform::AddFontResource("C:\\Fonts2\\missing.ttf"), 0);
  EXPECT_EQ(platform::SessionFontList(), "C:\\Fonts2\\micro.ttc\n");

  // A removed font leaves the list, however its path is spelled; one not listed changes nothing.
  ASSERT_GE(platform::AddFontResource("C:\\Fonts2\\bad.ttf") + platform::AddFontResource(kSystemFont), 1);
  const std::string both = platform::SessionFontList();
  // Removing an unlisted font returns false and leaves the list as it was; removing micro.ttc
  // twice also fails the second time.
  EXPECT_FALSE(platform::RemoveFontResource("C:\\Fonts2\\other.ttf"));
  EXPECT_EQ(platform::SessionFontList(), both);
  EXPECT_TRUE(platform::RemoveFontResource("c:\\FONTS2\\micro.ttc"));
  EXPECT_EQ(platform::SessionFontList(), std::string(kSystemFont) + "\n");
  EXPECT_FALSE(platform::RemoveFontResource("C:\\Fonts2\\micro.ttc"));

  // The placed file is still in this process's fontconfig application set even after it left the
  // session list.
  FcFontSet* app = FcConfigGetFonts(nullptr, FcSetApplication);
  ASSERT_NE(app, nullptr);
  bool found = false;
  for (int i = 0; i < app->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(app->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
      found = found || placed == reinterpret_cast<const char*>(file);
  }
  EXPECT_TRUE(found);
}

// DllRegisterServer is called and its answer decides; a library without it, or no library,
// is no success.
TEST(Components, CallsDllRegisterServer) {
  vqtest::MachineRootFixture machine;
  vqtest::TempDir dir;
  vqtest::PlaceComponentStandin("C:\\Lib\\comp.dll");
  setenv("VQ_COMPONENT_MARKER", dir.file("marker").c_str(), 1);
  long hr = -1;
  std::string error;
  EXPECT_EQ(platform::RegisterServerOf("C:\\Lib\\comp.dll", hr, error), platform::RegisterResult::Registered);
  EXPECT_EQ(hr, 0);
  // A nonzero result makes the call Failed, and hr carries that value back.
  setenv("VQ_COMPONENT_RESULT", "0x80004005", 1);
  EXPECT_EQ(platform::RegisterServerOf("C:\\Lib\\comp.dll", hr, error), platform::RegisterResult::Failed);
  EXPECT_EQ(static_cast<std::uint32_t>(hr), 0x80004005u);
  unsetenv("VQ_COMPONENT_RESULT");
  unsetenv("VQ_COMPONENT_MARKER");
  EXPECT_EQ(vqtest::ReadFileBytes(dir.file("marker")), "registered\nregistered\n");

  // A library without the entry point gives NoEntryPoint; a missing one gives NotLoaded along with
  // an error text.
  EXPECT_EQ(platform::RegisterServerOf(vqtest::LibraryWithoutEntryFile(), hr, error),
            platform::RegisterResult::NoEntryPoint);
  EXPECT_EQ(platform::RegisterServerOf("C:\\Lib\\missing.dll", hr, error), platform::RegisterResult::NotLoaded);
  EXPECT_FALSE(error.empty());
}

}  // namespace
