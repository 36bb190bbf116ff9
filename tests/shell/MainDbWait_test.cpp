// The main window while a start waits for a database out of reach: what the window and the tray
// show, the quiet tries with back-off, the start once the database answers, and the stop button
// that ends the wait, for the window's own wait and for the workers'.
#include <QSystemTrayIcon>
#include <QtTest/QTest>

#include "engine/AppDMUtil.h"
#include "shell/MainFixture.h"

namespace tessaly {
namespace {

class MainDbWait : public MainFixture {
 protected:
  // A start pressed while the database is down.
  void StartWhileDown() {
    NewMain();
    AppDM->FDConnection.Close();
    AppVar->BranchNo.v("0001");
    db.SetLinkLost(true);
    Click(main->btnServer);
  }
  static void Click(QWidget* aWidget) { QTest::mouseClick(aWidget, Qt::LeftButton, {}, aWidget->rect().center()); }

  void ExpectWaiting() {
    EXPECT_TRUE(main->IsWaitingForDb());
    EXPECT_EQ(Text(main->lblDBInfo).rfind(kDbWaitFooter, 0), 0u) << Text(main->lblDBInfo);
    EXPECT_NE(main->TrayIcon->toolTip().toStdString().find(kDbWaitTip), std::string::npos);
    EXPECT_TRUE(main->btnServer->isEnabled());
    EXPECT_EQ(Text(main->btnServer), "停止服务");
    EXPECT_FALSE(DialogButtonsEnabled());
  }
  void ExpectNotWaiting() {
    EXPECT_FALSE(main->IsWaitingForDb());
    EXPECT_EQ(Text(main->lblDBInfo).find(kDbWaitFooter), std::string::npos) << Text(main->lblDBInfo);
    EXPECT_EQ(main->TrayIcon->toolTip().toStdString(), TMain::Caption());
  }
};

// A start pressed while the database is down waits for it: the window and the tray say so, the
// tries back off and stay quiet in the log, and once the database answers the start goes on by
// itself and the engine runs.
TEST_F(MainDbWait, StartButtonWaitsAndGoesOnWhenTheDatabaseAnswers) {
  StartWhileDown();
  EXPECT_EQ(AppVar->UploadState.v(), TUploadState::Stopped);
  EXPECT_TRUE(main->tmrDBWait->isActive());
  ExpectWaiting();
  EXPECT_EQ(MemoCount("[主窗口] 软件帐套连接失败，"), 1u) << Memo();
  EXPECT_EQ(MemoCount("[主窗口] 等待数据库连接，连接后自动启动服务..."), 1u);
  EXPECT_EQ(MemoCount("[DM] 数据库帐套连接中断："), 1u);
  EXPECT_FALSE(vqtest::SaveScreenshot(*main, "main_waiting_for_database").empty());

  // A try before the back-off has passed connects nothing; later ones add no log line.
  const int refused = db.RefusedConnects();
  main->tmrDBWaitTimer();
  EXPECT_EQ(db.RefusedConnects(), refused);
  const std::size_t lines = Memo().size();
  for (int i = 0; i < 3; ++i) {
    clock.AdvanceMs(AppDM->Outage.MsToNextTry());
    main->tmrDBWaitTimer();
  }
  EXPECT_EQ(db.RefusedConnects(), refused + 3);
  EXPECT_EQ(Memo().size(), lines);
  ExpectWaiting();

  db.SetLinkLost(false);
  clock.AdvanceMs(AppDM->Outage.MsToNextTry());
  main->tmrDBWaitTimer();
  EXPECT_EQ(AppVar->UploadState.v(), TUploadState::StartRequested);
  EXPECT_FALSE(main->tmrDBWait->isActive());
  EXPECT_EQ(Text(main->btnServer), "启动中...");
  EXPECT_EQ(MemoCount("[DM] 数据库帐套连接已恢复，中断"), 1u);
  ExpectNotWaiting();
  Poll(TUploadState::Running);
  EXPECT_EQ(Text(main->btnServer), "停止服务");
  EXPECT_FALSE(main->imgState2->isHidden());
}

// The start/stop button during the window's wait ends it at once: nothing is tried any more and
// the engine is shown stopped with every button back.
TEST_F(MainDbWait, StopEndsTheWindowsWait) {
  StartWhileDown();
  ASSERT_TRUE(main->IsWaitingForDb());
  Click(main->btnServer);
  EXPECT_FALSE(main->tmrDBWait->isActive());
  EXPECT_EQ(MemoCount("[主窗口] 已停止等待数据库连接."), 1u);
  EXPECT_EQ(AppVar->UploadState.v(), TUploadState::Stopped);
  EXPECT_EQ(Text(main->btnServer), "启动服务");
  EXPECT_TRUE(DialogButtonsEnabled());
  EXPECT_FALSE(main->IsStarting());
  ExpectNotWaiting();
}

// When the workers hold a start because the database went down after the window connected, the
// poll shows the wait, and the button stops the held start: the handshake answers 5.
TEST_F(MainDbWait, WorkersWaitIsShownAndStopped) {
  NewMain();
  AppVar->BranchNo.v("0001");
  main->SvrStart();
  ASSERT_EQ(AppVar->UploadState.v(), TUploadState::StartRequested);
  AppDM->Outage.Failed("数据库重连失败：test");
  main->tmrServerTimer();
  ExpectWaiting();

  Click(main->btnServer);
  EXPECT_EQ(AppVar->UploadState.v(), TUploadState::StopRequested);
  EXPECT_EQ(Text(main->btnServer), "停止中...");
  AppDM->Outage.Answered();
  Poll(TUploadState::StoppedAfterStop);
  EXPECT_EQ(Text(main->btnServer), "启动服务");
  EXPECT_TRUE(DialogButtonsEnabled());
  ExpectNotWaiting();
}

}  // namespace
}  // namespace tessaly
