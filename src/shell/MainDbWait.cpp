// The main window while a start waits for the back-office database: the pending automatic login,
// the window's own wait for the main connection, and what the window and the tray icon show.
#include <QSystemTrayIcon>

#include <algorithm>
#include <QTimer>

#include "engine/AppDMUtil.h"
#include "engine/AppUtil.h"
#include "foundation/ui/VqLabel.h"
#include "shell/AppLoginUnit.h"
#include "shell/MainUnit.h"

namespace tessaly {
namespace {

// The shortest pause between two tries, so that a back-off already over does not spin the UI.
constexpr std::int64_t kMinWaitMs = 1000;

}  // namespace

bool TMain::LoginForStart() {
  if (!FLoginPending) return true;
  if (!SPfApp->AutoLogin(FFirstArg)) {
    if (AppDM->Outage.Down()) {
      WaitForDatabase();
      return false;
    }
    // The login went wrong for another reason: the start-up would have asked the person.
    if (FDbWait) EndDbWait();
    TAppLogin dialog(this);
    dialog.exec();
    if (dialog.FiResult != 1) {
      QuitPolitely();
      return false;
    }
  }
  FLoginPending = false;
  ShowLogin();
  return true;
}

void TMain::WaitForDatabase() {
  if (!FDbWait) Log("等待数据库连接，连接后自动启动服务...", true);
  FDbWait = true;
  for (TVqLabel* button : {btnConfig, btnReset, btnQuery}) button->setEnabled(false);
  ShowDbWaiting(true);
  tmrDBWait->start(static_cast<int>(std::max(kMinWaitMs, AppDM->Outage.MsToNextTry())));
}

void TMain::tmrDBWaitTimer() {
  if (!FDbWait) return;
  // The parameters of the last try stand: the settings cannot change while the start waits.
  std::string reason;
  if (!AppDM->CheckConnPaced(reason, AppDM->FDConnection) && AppDM->Outage.Down()) {
    WaitForDatabase();
    return;
  }
  // Connected, or refused for good: the start goes on and says so.
  SvrStart();
}

void TMain::EndDbWait() {
  tmrDBWait->stop();
  FDbWait = false;
  ShowDbWaiting(false);
  btnServer->setEnabled(true);
  btnServer->setText("启动服务");
  ShowState(false);
}

void TMain::ShowDbWaiting(bool aWaiting) {
  if (aWaiting) {
    // The one way to end the wait.
    btnServer->setEnabled(true);
    btnServer->setText("停止服务");
  }
  if (aWaiting == FDbWaitShown) return;
  FDbWaitShown = aWaiting;
  ShowDBInfo();
  const QString caption = QString::fromStdString(Caption());
  TrayIcon->setToolTip(aWaiting ? caption + "\n" + kDbWaitTip : caption);
}

}  // namespace tessaly
