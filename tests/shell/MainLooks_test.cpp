// What the main window's header shows as the user sees it: the header texts on the header
// picture, and the start/stop button while it is busy.
#include <QImage>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/ui/VqSkinUtil.h"
#include "foundation/ui/MsgBoxUnit.h"
#include "shell/AppConfigUnit.h"
#include "shell/AppLoginUnit.h"
#include "shell/AppTransQueryUnit.h"
#include "shell/AppTransResetUnit.h"
#include "shell/MainFixture.h"

namespace tessaly {
namespace {

class MainLooks : public MainFixture {
 protected:
  void SetUp() override {
    MainFixture::SetUp();
    Skin.LoadSkin("skyblue");  // the program body's set
  }
  void TearDown() override {
    Skin.LoadSkin("");
    MainFixture::TearDown();
  }
};

// Each header text (the VIP marker in the skin's hint colour, the others white) reads at 3:1
// or better on every pixel of the header picture beneath it, and is drawn in that colour.
TEST_F(MainLooks, HeaderTextsReadOnTheHeaderPicture) {
  AppVar->SvrVIPConnOK.v(true);
  AppVar->SoftVerName = "演示门店系统";
  AppVar->SoftId.v(5);
  NewMain();
  ASSERT_EQ(Text(main->lblVIPState), "VIP");
  const QImage picture = main->imgHead->grab().toImage();
  const QImage header = main->pnlHead->grab().toImage();
  EXPECT_FALSE(vqtest::SaveScreenshot(*main->pnlHead, "main_header_vip").empty());
  for (QLabel* label : {main->lblTitle, main->lblSoftVer, main->lblLogin, main->lblVIPState}) {
    SCOPED_TRACE(label->objectName().toStdString());
    const QColor text = label->palette().color(QPalette::Active, QPalette::WindowText);
    const QRect area = label->geometry() & main->imgHead->geometry();
    ASSERT_FALSE(area.isEmpty());
    double worst = 100;
    bool textDrawn = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        worst = std::min(worst, ContrastRatio(text, picture.pixelColor(x, y)));
        textDrawn = textDrawn || header.pixelColor(x, y) == text;
      }
    }
    EXPECT_GE(worst, 3.0);
    EXPECT_TRUE(textDrawn);
  }
  EXPECT_EQ(main->lblVIPState->palette().color(QPalette::WindowText), ToQColor(Skin.form_hint_font));
}

// The start/stop button clicked with the pointer resting on it shows no hover while it is
// disabled ("启动中...", "停止中..."), and the hover again once it is enabled under the pointer.
TEST_F(MainLooks, BusyServerButtonShowsNoHover) {
  NewMain();
  AppVar->BranchNo.v("10001");
  AppVar->DBDistributed = 0;
  TVqLabel* button = main->btnServer;
  const auto back = [&] { return main->grab(button->geometry()).toImage().pixelColor(2, 2); };
  QTest::mouseMove(main.get(), QPoint(20, 300));
  QTest::mouseMove(button, button->rect().center());
  EXPECT_EQ(back(), ToQColor(Skin.button_moveback));

  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  ASSERT_EQ(Text(button), "启动中...");
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(back(), ToQColor(Skin.button_defback));
  EXPECT_FALSE(vqtest::SaveScreenshot(*main->pnlHead, "main_button_starting").empty());

  Poll(TUploadState::Running);
  ASSERT_EQ(Text(button), "停止服务");
  EXPECT_EQ(back(), ToQColor(Skin.button_moveback));
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  ASSERT_EQ(Text(button), "停止中...");
  EXPECT_EQ(back(), ToQColor(Skin.button_defback));
  EXPECT_FALSE(vqtest::SaveScreenshot(*main->pnlHead, "main_button_stopping").empty());
  Poll(TUploadState::Stopped);
}

// The most frequent colour of an image: the background of a button.
QColor Background(const QImage& aImage) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < aImage.height(); ++y)
    for (int x = 0; x < aImage.width(); ++x) ++counts[aImage.pixel(x, y)];
  return QColor(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first);
}

// While the engine starts and runs, the disabled header buttons ("启动中...", then 软件配置,
// 传输重置, 传输查询, "停止中...") draw their text in a colour reading at 3:1 on their fill.
TEST_F(MainLooks, DisabledButtonsRead) {
  NewMain();
  AppVar->BranchNo.v("10001");
  AppVar->DBDistributed = 0;
  const auto check = [&](TVqLabel* aButton, const std::string& aShot) {
    SCOPED_TRACE(Text(aButton));
    ASSERT_FALSE(aButton->isEnabled());
    const QImage shown = main->grab(aButton->geometry()).toImage();
    const QColor text = aButton->palette().color(QPalette::Disabled, QPalette::WindowText);
    bool drawn = false;
    // Small text is smoothed: its strokes come near the colour without always reaching it.
    const auto near = [&text](const QColor& c) {
      return std::abs(c.red() - text.red()) <= 8 && std::abs(c.green() - text.green()) <= 8 &&
             std::abs(c.blue() - text.blue()) <= 8;
    };
    for (int y = 0; y < shown.height() && !drawn; ++y)
      for (int x = 0; x < shown.width() && !drawn; ++x) drawn = near(shown.pixelColor(x, y));
    EXPECT_TRUE(drawn) << text.name().toStdString();
    EXPECT_GE(ContrastRatio(text, Background(shown)), 3.0);
    if (!aShot.empty()) {
      EXPECT_FALSE(vqtest::SaveScreenshot(*main->pnlHead, aShot).empty());
    }
  };
  QTest::mouseClick(main->btnServer, Qt::LeftButton);
  ASSERT_EQ(Text(main->btnServer), "启动中...");
  check(main->btnServer, "main_disabled_starting");
  for (TVqLabel* button : {main->btnConfig, main->btnReset, main->btnQuery}) check(button, "");
  Poll(TUploadState::Running);
  for (TVqLabel* button : {main->btnConfig, main->btnReset, main->btnQuery}) check(button, "");
  QTest::mouseClick(main->btnServer, Qt::LeftButton);
  ASSERT_EQ(Text(main->btnServer), "停止中...");
  check(main->btnServer, "main_disabled_stopping");
  Poll(TUploadState::Stopped);
}

// The header's close mark reads at 3:1 on every pixel of the header picture beneath it.
TEST_F(MainLooks, CloseMarkReadsOnTheHeader) {
  NewMain();
  const QImage picture = main->imgHead->grab().toImage();
  const QColor mark = main->lblClose->palette().color(QPalette::Active, QPalette::WindowText);
  const QImage header = main->pnlHead->grab().toImage();
  const QRect area = main->lblClose->geometry();
  double worst = 100;
  bool drawn = false;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      worst = std::min(worst, ContrastRatio(mark, picture.pixelColor(x, y)));
      drawn = drawn || header.pixelColor(x, y) == mark;
    }
  EXPECT_GE(worst, 3.0);
  EXPECT_TRUE(drawn);
  EXPECT_FALSE(vqtest::SaveScreenshot(*main->pnlHead, "main_close_mark").empty());
}

// Every dialog's close mark, at rest, reads at 3:1 on every pixel beneath it (the dialog drawn
// without the mark), whether that is a banner or the dialog's own background.
TEST_F(MainLooks, EveryDialogsCloseMarkReads) {
  TAppLogin login;
  TAppConfig config(false);
  TAppTransQuery query;
  TAppTransReset reset;
  TMsgBox box;
  for (TBaseForm* dialog : std::initializer_list<TBaseForm*>{&login, &config, &query, &reset, &box}) {
    SCOPED_TRACE(dialog->metaObject()->className());
    dialog->show();
    const QColor mark = dialog->lblClose->palette().color(QPalette::Active, QPalette::WindowText);
    const QRect area = dialog->lblClose->geometry().translated(dialog->pnlBack->pos());
    dialog->lblClose->hide();
    const QImage beneath = dialog->grab(area).toImage();
    dialog->lblClose->show();
    double worst = 100;
    for (int y = 0; y < beneath.height(); ++y)
      for (int x = 0; x < beneath.width(); ++x) worst = std::min(worst, ContrastRatio(mark, beneath.pixelColor(x, y)));
    EXPECT_GE(worst, 3.0);
    dialog->close();
  }
}

}  // namespace
}  // namespace tessaly
