// The main window's log view and footer as a shop reads them: a reader scrolled up keeps the
// place, a log file that cannot be written is told, and a long database line is shown whole.
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <filesystem>

#include "foundation/Clock.h"
#include "foundation/Logger.h"
#include "shell/MainFixture.h"

namespace tessaly {
namespace {

class MainLogView : public MainFixture {
 protected:
  // Turns the mouse wheel over the memo by `notches` (positive: up, towards older lines).
  void Wheel(int notches) {
    QWidget* port = main->mmLog->viewport();
    const QPointF at(port->width() / 2.0, port->height() / 2.0);
    QWheelEvent wheel(at, port->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &wheel);
  }
  // The text of the memo's top visible line.
  [[nodiscard]] std::string TopLine() const {
    return main->mmLog->cursorForPosition(QPoint(4, 4)).block().text().toStdString();
  }
  void LogLines(int from, int to) {
    for (int i = from; i < to; ++i) TvqLib::Log("line " + std::to_string(i), true);
    (void)Memo();
  }
};

// A reader at the end follows each new line; a reader who turned the wheel up to read stays on
// the same line while new lines arrive, and follows again once back at the end.
TEST_F(MainLogView, ReaderScrolledUpKeepsThePlace) {
  NewMain();
  QScrollBar* bar = main->mmLog->verticalScrollBar();
  LogLines(0, 200);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_NE(Memo().find("line 199"), std::string::npos);

  Wheel(5);
  ASSERT_LT(bar->value(), bar->maximum());
  const int place = bar->value();
  const std::string top = TopLine();
  LogLines(200, 230);
  EXPECT_EQ(bar->value(), place);
  EXPECT_EQ(TopLine(), top);

  // A turn of the wheel moves at most a page: turned down until the end shows.
  for (int i = 0; i < 100 && bar->value() < bar->maximum(); ++i) Wheel(-3);
  ASSERT_EQ(bar->value(), bar->maximum());
  LogLines(230, 240);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_NE(TopLine(), top);
}

// A log file that cannot be written is told once in the view and in the footer, naming it;
// when it can be written again the view says so once and the footer clears.
TEST_F(MainLogView, UnwritableLogFileIsTold) {
  NewMain();
  const std::string file = logger->LogFileDir() + "Blocked" + FormatDateTime("yyyymmdd", GetClock().Now()) + ".log";
  logger->SetLogFilenamePer("Blocked");
  std::filesystem::create_directory(file);
  TvqLib::Log("first lost line", true);
  TvqLib::Log("second lost line", true);
  EXPECT_EQ(MemoCount("日志文件无法写入，日志只显示在这里：打开日志文件失败：" + file), 1u);
  EXPECT_EQ(MemoCount("second lost line"), 1u);
  EXPECT_TRUE(main->lblLogState->isVisible());
  EXPECT_EQ(Text(main->lblLogState), "日志文件无法写入");
  EXPECT_NE(main->lblLogState->toolTip().toStdString().find(file), std::string::npos);
  EXPECT_FALSE(vqtest::SaveScreenshot(*main, "main_log_unwritable").empty());

  std::filesystem::remove(file);
  TvqLib::Log("kept line", true);
  TvqLib::Log("kept again", true);
  EXPECT_EQ(MemoCount("日志文件恢复写入：" + file), 1u);
  EXPECT_FALSE(main->lblLogState->isVisible());
  EXPECT_NE(vqtest::ReadFileBytes(file).find("kept again"), std::string::npos);
  logger->SetLogFilenamePer("Tessaly");
}

// A 300-character host runs past the footer: its tooltip holds the whole line.
TEST_F(MainLogView, LongHostIsWholeInTheFooterTooltip) {
  AppVar->DBMode = TDBMode::Server;
  AppVar->SvrHost = std::string(290, 'h') + ".example";
  AppVar->SvrPort = 9011;
  AppVar->SvrDBName = "门店帐套";
  NewMain();
  EXPECT_GT(main->lblDBInfo->sizeHint().width(), main->lblDBInfo->width());
  EXPECT_EQ(main->lblDBInfo->toolTip(), main->lblDBInfo->text());
  EXPECT_NE(main->lblDBInfo->toolTip().toStdString().find(AppVar->SvrHost), std::string::npos);
}

}  // namespace
}  // namespace tessaly
