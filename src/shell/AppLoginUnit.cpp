// The login dialog.
#include "shell/AppLoginUnit.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

#include "engine/AppDMUtil.h"
#include "engine/AppUtil.h"
#include "engine/AppVarUtil.h"
#include "foundation/VqLibText.h"
#include "foundation/VqLibTextTrim.h"
#include "foundation/VqLibUtil.h"
#include "shell/AppConfigUnit.h"

namespace tessaly {

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 430;
constexpr int kBannerHeight = 110;
constexpr const char* kAutoRunName = "VqSPFTransClient";
constexpr int kHintLeft = 40;
constexpr int kHintTop = 346;
constexpr int kHintWidth = 380;
// The hint starts 12 pixels below the buttons, which end at 296 + 38 = 334.
constexpr int kHintHeight = 60;  // three lines; a longer hint makes the dialog taller
// A dark orange: the design's orange reads at 2.5:1 on white, this one at 4.5:1.
constexpr TColor kHintFont = 0x00005AC0;

// The gradient runs from the top-left to the bottom-right corner and is painted once, when the
// controls are built.
QPixmap Banner() {
  QPixmap banner(kWidth, kBannerHeight);
  QPainter painter(&banner);
  QLinearGradient gradient(0, 0, kWidth, kBannerHeight);
  gradient.setColorAt(0, QColor(0x3F, 0x8F, 0xFE));
  gradient.setColorAt(1, QColor(0x33, 0x67, 0x99));
  painter.fillRect(banner.rect(), gradient);
  return banner;
}

// The account as the engine takes it: its number, 0 when it is none.
int AccountNumber(const std::string& aText) {
  bool ok = false;
  const int value = QString::fromStdString(aText).toInt(&ok);
  return ok ? value : 0;
}

}  // namespace

TAppLogin::TAppLogin(QWidget* aParent) : TBaseForm(aParent) {
  setWindowTitle("登录");
  resize(kWidth, kHeight);
  BuildControls();
}

void TAppLogin::BuildControls() {
  imgLogo = new TPlainLabel(pnlBack);
  imgLogo->setGeometry(1, 1, kWidth - 2, kBannerHeight);
  imgLogo->setPixmap(Banner());
  // The banner is lowered so that the title and the close mark, which lie on it, stay visible. The
  // title is raised for the same reason.
  imgLogo->lower();
  EnableDrag(imgLogo);
  lblTitle->setText(" 登录 - 传输客户端");
  lblTitle->setGeometry(12, 8, 330, 30);
  lblTitle->raise();
  // Captions end at 135, and every field starts at 140, just after them.
  const auto caption = [this](const char* aText, int aY) {
    auto* label = new TPlainLabel(aText, pnlBack);
    label->setGeometry(40, aY, 95, 30);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  };
  caption("企业帐号：", 130);
  edtSoftId = new QLineEdit(pnlBack);
  edtSoftId->setGeometry(140, 130, 260, 30);
  caption("登录密码：", 170);
  edtPwd = new QLineEdit(pnlBack);
  edtPwd->setGeometry(140, 170, 260, 30);
  MaskWithStars(edtPwd);
  caption("软件帐套：", 210);
  lblSoftVer = new TPlainLabel("未设置", pnlBack);
  lblSoftVer->setWordWrap(true);
  // The label is two lines high so that a long version name with its database name wraps instead
  // of being cut.
  lblSoftVer->setGeometry(140, 210, 280, 44);
  chkSavePwd = new QCheckBox("记住帐号密码", pnlBack);
  chkSavePwd->setGeometry(140, 258, 130, 28);
  chkAutoStart = new QCheckBox("随系统自动启动", pnlBack);
  chkAutoStart->setGeometry(275, 258, 150, 28);
  lblOK = new TVqLabel("登    录", pnlBack);
  lblOK->setGeometry(140, 296, 160, 38);
  lblConfig = new TVqLabel("设置", pnlBack);
  lblConfig->setGeometry(310, 296, 90, 38);
  lblHint = new TPlainLabel("消息提示...", pnlBack);
  lblHint->setWordWrap(true);
  lblHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblHint->setGeometry(kHintLeft, kHintTop, kHintWidth, kHintHeight);
  SetSkinFont(lblHint, kHintFont);
  for (TVqLabel* button : {lblOK, lblConfig}) BindLabelButton(button);
  connect(lblOK, &TVqLabel::clicked, this, &TAppLogin::lblOKClick);
  connect(lblConfig, &TVqLabel::clicked, this, &TAppLogin::lblConfigClick);
  connect(chkAutoStart, &QCheckBox::clicked, this, [this] { chkAutoStartClick(); });
  // The filter makes Enter move from the account to the password and start the login from the
  // password.
  edtSoftId->installEventFilter(this);
  edtPwd->installEventFilter(this);
}

void TAppLogin::LoadSkin() {
  TBaseForm::LoadSkin();
  SetSkinFont(lblTitle, 0x00FFFFFF);
  SetSkinTransparent(lblTitle, true);
  for (TVqLabel* button : {lblOK, lblConfig}) SetSkinColors(button, Skin.button_defback, Skin.button_deffont);
  SetSkinTransparent(lblHint, true);
  // The close mark lies on the banner, where the skin's red would not read: white as the title.
  SetCloseMarkFont(0x00FFFFFF);
}

// The hints are set in order and the last one set stays. The default is replaced by ShowSoftVer's
// "not set" hint, and that by the missing decryption text.
void TAppLogin::FormShow() {
  lblTitle->setText(QString::fromStdString(" 登录 - 传输客户端 " + TvqLib::GetVersion()));
  SetHintText("请输入Velmora自助平台帐号和密码登录...");
  ShowSoftVer();
  LoadLoginInfo();
  // Told before the shop types anything: such a login cannot succeed.
  std::string missing;
  if (TDBMode::FromServer(TSPfApp::GetDBMode(AppVar->SoftVer)) && !TAppDM::CanDecryptDBParams(missing))
    SetHintText(QString::fromStdString(missing));
}

// This is called while the login blocks the event loop, so the repaint at the end draws the new
// text at once.
void TAppLogin::SetHintText(const QString& aText) {
  lblHint->setText(aText);
  lblHint->setToolTip(PlainToolTip(aText));
  // Whole, however long: the dialog grows under the hint, as far as the screen lets it.
  const int height = std::max(kHintHeight, lblHint->heightForWidth(kHintWidth));
  // For example, a hint needing 100 pixels grows the dialog by 40 to 470. With only 450 pixels of
  // screen available, the growth is capped at 20.
  int grow = height - kHintHeight;
  if (const QScreen* screen = this->screen())
    grow = std::min(grow, std::max(0, screen->availableGeometry().height() - kHeight));
  lblHint->setGeometry(kHintLeft, kHintTop, kHintWidth, kHintHeight + grow);
  resize(kWidth, kHeight + grow);
  lblHint->repaint();
}

void TAppLogin::ShowSoftVer() {
  std::string text;
  if (!AppVar->SoftVer.empty()) {
    text = AppVar->SoftVerName + " ";
    if (AppVar->SoftModel == 1 && AppVar->DBDistributed > 0) text += " " + TSPfApp::GetDistributedVer();
    // Besides building the text, this stores the version's database mode in AppVar.
    AppVar->DBMode = TSPfApp::GetDBMode(AppVar->SoftVer);
    text += " " + AppVar->DBName;
  } else {
    text = "请设置软件";
    SetHintText("未设置软件帐套，请先[设置]...");
  }
  lblSoftVer->setText(QString::fromStdString(text));
  lblSoftVer->setToolTip(PlainToolTip(lblSoftVer->text()));
}

void TAppLogin::LoadLoginInfo() {
  chkAutoStart->setChecked(AppVar->AutoStart);
  // The entry is written again with this program's path whenever the dialog opens with it on.
  if (AppVar->AutoStart) chkAutoStartClick();
  edtSoftId->setText(QString::fromStdString(
      TvqLib::IniRead("Login", "SoftId", TrimControls(edtSoftId->text().toStdString()))));
  // The default of 1 ticks the box when the file has no entry yet.
  chkSavePwd->setChecked(TvqLib::IniRead("Login", "SavePassword", 1) == "1");
  if (chkSavePwd->isChecked()) {
    const std::string stored = TvqLib::IniRead("Login", "OperPwd", "");
    // An empty stored value is shown as empty without decoding.
    edtPwd->setText(QString::fromStdString(stored.empty() ? stored : TvqLib::FoBase64(stored)));
  } else {
    edtPwd->clear();
  }
}

void TAppLogin::SaveLoginInfo() {
  // This runs only after a successful login, so the account and password written are the ones that
  // worked.
  TvqLib::IniWrite("Login", "SoftId", TrimControls(edtSoftId->text().toStdString()));
  // An unticked box must not leave an older password in the file.
  const std::string password = edtPwd->text().toStdString();
  TvqLib::IniWrite("Login", "OperPwd",
                   chkSavePwd->isChecked() && !password.empty() ? TvqLib::ToBase64(password) : std::string());
  TvqLib::IniWrite("Login", "SavePassword", chkSavePwd->isChecked() ? 1 : 0);
}

void TAppLogin::chkAutoStartClick() {
  (void)TvqLib::SetAutoStart(kAutoRunName, chkAutoStart->isChecked());
  // The box shows what the registry holds, also when the write failed.
  AppVar->AutoStart = TvqLib::GetAutoStart(kAutoRunName);
  chkAutoStart->setChecked(AppVar->AutoStart);
}

void TAppLogin::lblConfigClick() {
  // The dialog opens unlocked. The version text is rebuilt only if it was saved (FiResult 1).
  TAppConfig config(false, this);
  config.exec();
  if (config.FiResult == 1) ShowSoftVer();
}

void TAppLogin::lblOKClick() {
  SetHintText("正在登录，请稍候...");
  // Both buttons stay disabled during the login. Every return path below re-enables them,
  // including the successful one before close().
  lblOK->setEnabled(false);
  lblConfig->setEnabled(false);
  const auto enable = [this] {
    lblOK->setEnabled(true);
    lblConfig->setEnabled(true);
  };
  if (AppVar->SoftVer.empty()) {
    SetHintText("请点击[设置]按钮，先设置软件帐套！");
    enable();
    return;
  }
  const std::string account = TrimControls(edtSoftId->text().toStdString());
  if (account.empty()) {
    SetHintText("请输入平台登录帐号！");
    enable();
    return;
  }
  std::string result;
  if (!SPfApp->Login(AccountNumber(account), "1001", edtPwd->text().toStdString(), result)) {
    SetHintText(QString::fromStdString(result));
    enable();
    return;
  }
  SaveLoginInfo();
  SetHintText("平台帐号登录成功，正在进入系统...");
  FiResult = 1;
  enable();
  close();
}

bool TAppLogin::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aEvent->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(aEvent)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter in the account field moves on only when the password field can take the focus.
      // Otherwise the key goes on to the base handler.
      if (aWatched == edtSoftId && edtPwd->isEnabled() && edtPwd->isVisible()) {
        edtPwd->setFocus();
        return true;
      }
      if (aWatched == edtPwd) {
        // The key is consumed even while a login is running, so it cannot start a second one.
        if (lblOK->isEnabled()) lblOKClick();
        return true;
      }
    }
  }
  return TBaseForm::eventFilter(aWatched, aEvent);
}

}  // namespace tessaly
