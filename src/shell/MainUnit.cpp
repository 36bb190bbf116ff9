// The main window's creation, layout, colours and mouse handling.
#include "shell/MainUnit.h"

#include <QAction>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include "engine/AppUtil.h"
#include "engine/AppVarUtil.h"
#include "foundation/Logger.h"
#include "foundation/VqLibUtil.h"
#include "foundation/ui/VqLabel.h"
#include "foundation/ui/VqSkinUtil.h"
#include "platform/WindowCaptions.h"
#include "shell/MainHandOff.h"
#include "shell/MainPictures.h"

namespace tessaly {
namespace {

constexpr int kWidth = 768;
constexpr int kHeight = 620;
constexpr int kHeadHeight = 88;
constexpr int kFootHeight = 23;
constexpr TColor kExitDesignBack = 0x000080FF;  // orange until the pointer first leaves it
constexpr TColor kWhite = 0x00FFFFFF;
constexpr int kLogStateWidth = 180;
constexpr TColor kLogStateFont = 0x000000C0;  // dark red, 6:1 on the white footer

QLabel* NewLabel(QWidget* aParent, const char* aName, const QString& aText = {}) {
  auto* label = new TPlainLabel(aText, aParent);
  label->setObjectName(aName);
  return label;
}

TVqLabel* NewButton(QWidget* aParent, const char* aName, const QString& aText, int aTag = 0) {
  auto* button = new TVqLabel(aText, aParent);
  button->setObjectName(aName);
  button->Tag = aTag;
  button->setAlignment(Qt::AlignCenter);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

std::string TMain::Caption() { return std::string(kAppTitle) + " - " + TvqLib::GetVersion(); }

// The widgets are built before the timers and the log view, so that every pointer the handlers and
// the memo view touch already exists when the first tick or queued line arrives.
TMain::TMain(const std::string& aFirstArg, QWidget* aParent) : QWidget(aParent), FFirstArg(aFirstArg) {
  setObjectName("TMain");
  setWindowFlag(Qt::FramelessWindowHint);
  setFixedSize(kWidth, kHeight);
  setAutoFillBackground(true);
  tessaly::SetSkinBack(this, kWhite);
  setFont(QFont("微软雅黑", 9));
  setWindowIcon(AppIcon());

  BuildHeader();
  mmLog = new QPlainTextEdit(this);
  mmLog->setObjectName("mmLog");
  mmLog->setReadOnly(true);
  mmLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  mmLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The memo fills the space between header and footer: 620 - 88 - 23 = 509 pixels high, full
  // width.
  mmLog->setGeometry(0, kHeadHeight, kWidth, kHeight - kHeadHeight - kFootHeight);
  BuildFooter();
  BuildTray();

  tmrAutoStart = new QTimer(this);
  tmrAutoStart->setObjectName("tmrAutoStart");
  // tmrAutoStartTimer stops this timer on each tick and starts it again only while a modal dialog
  // is open, so it normally fires once.
  tmrAutoStart->setInterval(600);
  connect(tmrAutoStart, &QTimer::timeout, this, &TMain::tmrAutoStartTimer);
  tmrServer = new QTimer(this);
  tmrServer->setObjectName("tmrServer");
  tmrServer->setInterval(300);
  connect(tmrServer, &QTimer::timeout, this, &TMain::tmrServerTimer);
  tmrDBWait = new QTimer(this);
  tmrDBWait->setObjectName("tmrDBWait");
  // Single-shot: WaitForDatabase restarts it each time with the outage's back-off, never less than
  // one second.
  tmrDBWait->setSingleShot(true);
  connect(tmrDBWait, &QTimer::timeout, this, &TMain::tmrDBWaitTimer);

  // A desktop may start its notification area after the agent (an autorun start).
  tmrTrayArea = new QTimer(this);
  tmrTrayArea->setObjectName("tmrTrayArea");
  tmrTrayArea->setInterval(1000);
  connect(tmrTrayArea, &QTimer::timeout, this, &TMain::ShowTrayIcon);
  // Runs at once; ShowTrayIcon stops it as soon as the icon is visible, so a desktop whose
  // notification area comes up late is retried every second.
  tmrTrayArea->start();

  // Centres on the available area: for a 1920x1040 area at the origin, its centre (959,519) minus
  // the rect's centre (383,309) puts the top-left at (576,210).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // FormCreate
  FIsInited = false;
  FIsAutoStart = false;
  // Made with make_shared because QueueLine captures weak_from_this; an object not owned by a
  // shared_ptr would give an empty weak pointer and every line would be dropped.
  FLogView = std::make_shared<TMemoLogView>(mmLog, this);
  // With no logger yet, the memo mirrors nothing.
  if (TLogger* logger = Logger.load()) logger->SetLogShower(FLogView);
  TrayIcon->setIcon(windowIcon());
  ShowTrayIcon();
  const QString caption = QString::fromStdString(Caption());
  setWindowTitle(caption);
  lblTitle->setText(caption);
  TrayIcon->setToolTip(caption);
  // The handle is kept so the destructor can unregister exactly this registration.
  FCaptionHandle = platform::RegisterWindowCaption(Caption());
  lblVIPState->clear();
  FTipsSink = std::make_shared<TMainTipsSink>(this);
  // With no engine object the tips fall back to nothing reaching the window.
  if (SPfApp != nullptr) SPfApp->SetOnAppTips(FTipsSink);
  ShowSoftVer();
  ShowLogin();
  // Armed last, so its first tick finds the window fully set up.
  tmrAutoStart->start();
}

TMain::~TMain() {
  // The menu has no parent, so Qt would not delete it with the window.
  delete PopupMenu;
  // The sink and the log shower are cleared only while they are still this window's, so one
  // installed by someone else in the meantime is left in place.
  if (SPfApp != nullptr && SPfApp->OnAppTips() == FTipsSink) SPfApp->SetOnAppTips(nullptr);
  if (TLogger* logger = Logger.load(); logger != nullptr && logger->LogShower() == FLogView)
    logger->SetLogShower(nullptr);
  platform::UnregisterWindowCaption(FCaptionHandle);
}

void TMain::BuildHeader() {
  pnlHead = new QFrame(this);
  pnlHead->setObjectName("pnlHead");
  pnlHead->setGeometry(0, 0, kWidth, kHeadHeight);
  tessaly::SetSkinFont(pnlHead, kWhite);
  imgHead = NewLabel(pnlHead, "imgHead");
  imgHead->setGeometry(pnlHead->rect());
  imgHead->setScaledContents(true);
  imgHead->setPixmap(HeaderPicture(kWidth, kHeadHeight));

  lblTitle = NewLabel(pnlHead, "lblTitle");
  lblTitle->setGeometry(12, 6, 420, 20);
  lblSoftVer = NewLabel(pnlHead, "lblSoftVer", "对接的软件版本");
  QFont big = font();
  big.setPixelSize(19);
  lblSoftVer->setFont(big);
  lblSoftVer->setGeometry(12, 28, 440, 28);
  lblLogin = NewLabel(pnlHead, "lblLogin", "登录信息");
  lblLogin->move(12, 62);
  lblVIPState = NewLabel(pnlHead, "lblVIPState", "VIP");
  lblVIPState->setToolTip("已开启会员实时服务");

  btnConfig = NewButton(pnlHead, "btnConfig", "软件配置");
  btnServer = NewButton(pnlHead, "btnServer", "启动服务");
  btnReset = NewButton(pnlHead, "btnReset", "传输重置");
  btnQuery = NewButton(pnlHead, "btnQuery", "传输查询");
  btnExitApp = NewButton(pnlHead, "btnExitApp", "退出服务", 1);
  // Five 62-pixel buttons 66 apart: left = 768 - 330 - 12 = 426, so they sit at 426, 492, 558, 624
  // and 690, the last ending at 752.
  int left = kWidth - 5 * 66 - 12;
  for (TVqLabel* button : {btnConfig, btnServer, btnReset, btnQuery, btnExitApp}) {
    button->setGeometry(left, 50, 62, 28);
    left += 66;
    BindHover(button);
  }
  // Design colours for the exit button; the first mouse leave replaces them with the skin's exit
  // colours.
  tessaly::SetSkinColors(btnExitApp, kExitDesignBack, kWhite);
  connect(btnConfig, &TVqLabel::clicked, this, &TMain::btnConfigClick);
  connect(btnServer, &TVqLabel::clicked, this, &TMain::btnServerClick);
  connect(btnReset, &TVqLabel::clicked, this, &TMain::btnResetClick);
  connect(btnQuery, &TVqLabel::clicked, this, &TMain::btnQueryClick);
  connect(btnExitApp, &TVqLabel::clicked, this, &TMain::btnExitAppClick);

  lblCloseBack = NewLabel(pnlHead, "lblCloseBack");
  // The back label gives the close cross its hover background; the cross is laid over it with the
  // same geometry.
  lblCloseBack->setGeometry(kWidth - 40, 0, 40, 30);
  lblClose = NewButton(pnlHead, "lblClose", "×", 1);
  lblClose->setGeometry(lblCloseBack->geometry());
  QFont cross = font();
  cross.setPixelSize(20);
  lblClose->setFont(cross);
  connect(lblClose, &TVqLabel::clicked, this, &TMain::lblCloseClick);
  connect(lblClose, &TVqLabel::mouseEntered, this, &TMain::lblCloseMouseEnter);
  connect(lblClose, &TVqLabel::mouseLeft, this, &TMain::lblCloseMouseLeave);

  // Presses on these labels drag the window (eventFilter); the header panel is filtered only for
  // double clicks.
  for (QWidget* dragged : {static_cast<QWidget*>(imgHead), static_cast<QWidget*>(lblTitle),
                           static_cast<QWidget*>(lblSoftVer), static_cast<QWidget*>(lblLogin)})
    dragged->installEventFilter(this);
  pnlHead->installEventFilter(this);
}

void TMain::BuildFooter() {
  pnlFoot = new QFrame(this);
  pnlFoot->setObjectName("pnlFoot");
  pnlFoot->setGeometry(0, kHeight - kFootHeight, kWidth, kFootHeight);
  lblDBInfo = NewLabel(pnlFoot, "lblDBInfo", "数据库信息");
  // The database line is 720 pixels wide; the log-state label (540 to 720) covers its end when
  // shown.
  lblDBInfo->setGeometry(8, 0, kWidth - 48, kFootHeight);
  tessaly::SetSkinFont(lblDBInfo, 0x00808080);
  lblLogState = NewLabel(pnlFoot, "lblLogState");
  lblLogState->setGeometry(kWidth - 48 - kLogStateWidth, 0, kLogStateWidth, kFootHeight);
  lblLogState->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Opaque: it covers the end of a long database line.
  tessaly::SetSkinColors(lblLogState, kWhite, kLogStateFont);
  lblLogState->hide();
  imgState1 = NewLabel(pnlFoot, "imgState1");
  imgState1->setPixmap(StatePicture(false));
  imgState2 = NewLabel(pnlFoot, "imgState2");
  imgState2->setPixmap(StatePicture(true));
  // Both icons share one spot, x 744 and y (23 - 16) / 2 = 3; ShowState shows exactly one of them.
  for (QLabel* state : {imgState1, imgState2}) state->setGeometry(kWidth - 24, (kFootHeight - 16) / 2, 16, 16);
  imgState2->hide();
}

void TMain::BuildTray() {
  // Without a parent: a menu of the main window would be blocked with it while a dialog is open.
  PopupMenu = new QMenu();
  PopupMenu->setObjectName("PopupMenu");
  pmnShow = PopupMenu->addAction("显示界面");
  pmnShow->setObjectName("pmnShow");
  PopupMenu->addSeparator();
  pmnExit = PopupMenu->addAction("退出服务");
  pmnExit->setObjectName("pmnExit");
  connect(pmnShow, &QAction::triggered, this, &TMain::pmnShowClick);
  connect(pmnExit, &QAction::triggered, this, &TMain::pmnExitClick);
  TrayIcon = new QSystemTrayIcon(this);
  TrayIcon->setObjectName("TrayIcon");
  TrayIcon->setContextMenu(PopupMenu);
  connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason aReason) {
    // Only a double click opens the window; the context menu comes from setContextMenu.
    if (aReason == QSystemTrayIcon::DoubleClick) TrayIconDblClick();
  });
}

void TMain::ShowLogin() {
  std::string login = "平台企业Id：" + std::to_string(AppVar->SoftId.v());
  const std::string branch = AppVar->BranchNo.v();
  if (AppVar->SoftModel == 1 && !branch.empty()) login += "，门店编号：" + branch;
  lblLogin->setText(QString::fromStdString(login));
  lblLogin->adjustSize();
  lblVIPState->adjustSize();
  // geometry().right() is the login label's last pixel, so +1 is the first pixel after it and +4
  // leaves a gap; the login label is sized first because the VIP position depends on its width.
  lblVIPState->move(lblLogin->geometry().right() + 1 + 4, lblLogin->y());
}

void TMain::ShowLogFileState(bool aWritable, const std::string& aNotice) {
  // When writable the text is emptied and the label hidden, so the database line shows whole
  // again.
  lblLogState->setText(aWritable ? QString() : QStringLiteral("日志文件无法写入"));
  lblLogState->setToolTip(PlainToolTip(QString::fromStdString(aNotice)));
  lblLogState->setVisible(!aWritable);
}

void TMain::BindHover(TVqLabel* aButton) {
  // Each button gets its own pair of connections; the lambdas hand the button to the shared hover
  // handlers.
  connect(aButton, &TVqLabel::mouseEntered, this, [this, aButton] { btnConfigMouseEnter(aButton); });
  connect(aButton, &TVqLabel::mouseLeft, this, [this, aButton] { btnConfigMouseLeave(aButton); });
}

// Called on every show and from the auto-start timer, so colours are reapplied whenever the window
// appears.
void TMain::SetSkinColors() {
  // White as the header's texts: the skin's exit red does not read on the header picture.
  tessaly::SetSkinFont(lblClose, kWhite);
  for (QLabel* label : {lblTitle, lblSoftVer, lblDBInfo, lblLogin, lblVIPState})
    tessaly::SetSkinTransparent(label, true);
  tessaly::SetSkinFont(lblVIPState, Skin.form_hint_font);
  for (TVqLabel* button : {btnConfig, btnReset, btnQuery, btnServer})
    tessaly::SetSkinColors(button, Skin.button_defback, Skin.button_deffont);
}

void TMain::btnConfigMouseEnter(TVqLabel* aButton) {
  // A disabled button keeps its colours under the pointer, but leaving always restores the default
  // ones.
  if (!aButton->isEnabled()) return;
  if (aButton->Tag == 1)
    tessaly::SetSkinColors(aButton, Skin.button_exit_moveback, Skin.button_exit_movefont);
  else
    tessaly::SetSkinColors(aButton, Skin.button_moveback, Skin.button_movefont);
}

void TMain::btnConfigMouseLeave(TVqLabel* aButton) {
  if (aButton->Tag == 1)
    tessaly::SetSkinColors(aButton, Skin.button_exit_defback, Skin.button_exit_deffont);
  else
    tessaly::SetSkinColors(aButton, Skin.button_defback, Skin.button_deffont);
}

void TMain::lblCloseMouseEnter() {
  if (!lblClose->isEnabled()) return;
  tessaly::SetSkinBack(lblCloseBack, Skin.button_exit_moveback);
  tessaly::SetSkinFont(lblClose, Skin.button_exit_movefont);
}

void TMain::lblCloseMouseLeave() {
  tessaly::SetSkinTransparent(lblCloseBack, true);
  tessaly::SetSkinFont(lblClose, kWhite);
}

void TMain::showEvent(QShowEvent* aEvent) {
  QWidget::showEvent(aEvent);
  SetSkinColors();
}

bool TMain::eventFilter(QObject* aWatched, QEvent* aEvent) {
  // imgHead covers the whole panel, so most header double clicks reach it; they are consumed here
  // and start nothing else.
  if (aEvent->type() == QEvent::MouseButtonDblClick && (aWatched == pnlHead || aWatched == imgHead)) {
    pnlHeadDblClick(static_cast<QMouseEvent*>(aEvent)->modifiers());
    return true;
  }
  if (aEvent->type() == QEvent::MouseMove && aWatched != pnlHead) {
    // The caption drag of a borderless window: the window manager moves it from here on.
    const auto* move = static_cast<QMouseEvent*>(aEvent);
    // From the first move with the left button held the window manager drags the window; nothing
    // is moved by hand here.
    if ((move->buttons() & Qt::LeftButton) && windowHandle() != nullptr) windowHandle()->startSystemMove();
  }
  return QWidget::eventFilter(aWatched, aEvent);
}

void TMain::pnlHeadDblClick(Qt::KeyboardModifiers aModifiers) {
  // Without Ctrl a double click does nothing.
  if (!(aModifiers & Qt::ControlModifier)) return;
  Log("检查重启线程...", false);
  SPfApp->Check();
}

void TMain::Log(const std::string& aLog, bool aIsLog) {
  // Level 9 marks the main window's lines; an empty text is passed on without the prefix.
  TvqLib::Log(aLog.empty() ? aLog : "[主窗口] " + aLog, aIsLog, 9);
}

void TMain::ApplicationEventsException(const std::string& aMessage) {
  const std::string text = "运行时出错：" + aMessage;
  // With the detail log off nothing is written or shown; the message box appears only when
  // WriteLog throws.
  if (!TvqLib::DetailLogEnabled.load()) return;
  try {
    if (TLogger* logger = Logger.load()) logger->WriteLog("[主窗口] " + text, 9);
  } catch (...) {
    // The log cannot take it: the user is told instead.
    TvqLib::MsgBox(text, kAppTitle);
  }
}

}  // namespace tessaly
