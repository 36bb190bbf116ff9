// The message and question box.
#include "foundation/ui/MsgBoxUnit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>

#include "foundation/VqLibUtil.h"

namespace tessaly {

namespace {

constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 38;
constexpr int kButtonGap = 10;
constexpr int kMargin = 16;
constexpr int kViewLeft = 96;    // the message area's left edge beside the picture
constexpr int kViewWidth = 404;  // its width there, in the 520-pixel window
constexpr int kPictureLeft = 24;
constexpr int kViewTop = 44;
constexpr int kPictureSize = 56;

// Drawn at run time rather than loaded: a filled triangle inset 2 pixels in the square, with a
// bold white "!" half the picture tall, on a transparent ground so the window shows at the
// corners.
QPixmap WarningPicture() {
  QPixmap picture(kPictureSize, kPictureSize);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xF5, 0xA6, 0x23));
  painter.drawPolygon(
      QPolygon({QPoint(kPictureSize / 2, 2), QPoint(kPictureSize - 2, kPictureSize - 4), QPoint(2, kPictureSize - 4)}));
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(kPictureSize / 2);
  painter.setFont(font);
  painter.drawText(QRect(0, kPictureSize / 4, kPictureSize, kPictureSize * 3 / 4 - 4), Qt::AlignCenter, "!");
  return picture;
}

// The key's name as a hot-key text ("enter", "esc", "f1" to "f12"); empty for any other key.
std::string HotKeyName(int aKey) {
  if (aKey == Qt::Key_Return || aKey == Qt::Key_Enter) return "enter";
  if (aKey == Qt::Key_Escape) return "esc";
  if (aKey >= Qt::Key_F1 && aKey <= Qt::Key_F12) return "f" + std::to_string(aKey - Qt::Key_F1 + 1);
  return {};
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

// lblMsg is created without a parent; setWidget below hands it to the scroll area, which then owns
// it.
TMsgBox::TMsgBox(QWidget* aParent)
    : TBaseForm(aParent),
      lblOK(new TVqLabel("确定(Enter)", pnlBack)),
      lblNO(new TVqLabel("取消(Esc)", pnlBack)),
      pnlView(new QFrame(pnlBack)),
      scbMsg(new QScrollArea(pnlView)),
      lblMsg(new TPlainLabel()),
      tmrBringFront(new QTimer(this)),
      lblReTry(new TVqLabel("重试(F2)", pnlBack)),
      lblHint(new TPlainLabel("消息说明", pnlView)),
      imgWarning(new TPlainLabel(pnlBack)) {
  setWindowTitle("消息");
  lblTitle->setText("消息");
  // Stays above other windows, and tmrBringFront raises it again each second while it is visible.
  setWindowFlag(Qt::WindowStaysOnTopHint);
  lblNO->Tag = 1;
  for (TVqLabel* button : {lblOK, lblNO, lblReTry}) {
    BindLabelButton(button);
    SetSkinColors(button, 0x000080FF, 0x00FFFFFF);
    // The leave handler from BindLabelButton is replaced by lblOKMouseLeave, which restores each
    // button's stored colours, since InitButtons may give any of them the exit colours.
    disconnect(button, &TVqLabel::mouseLeft, this, nullptr);
    connect(button, &TVqLabel::mouseLeft, this, [this, button] { lblOKMouseLeave(button); });
  }
  connect(lblOK, &TVqLabel::clicked, this, &TMsgBox::lblOKClick);
  connect(lblNO, &TVqLabel::clicked, this, &TMsgBox::lblNOClick);
  connect(lblReTry, &TVqLabel::clicked, this, &TMsgBox::lblReTryClick);
  lblReTry->hide();
  SetSkinBack(pnlView, 0x00FFFFFF);
  scbMsg->setFrameShape(QFrame::NoFrame);
  // With no horizontal bar and the label held to the viewport's width, long text can only wrap,
  // which Wrappable makes possible.
  scbMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scbMsg->setWidgetResizable(true);
  scbMsg->setWidget(lblMsg);
  scbMsg->viewport()->setAutoFillBackground(false);
  lblMsg->setAlignment(Qt::AlignCenter);
  lblMsg->setWordWrap(true);
  lblHint->setWordWrap(true);
  QFont hintFont = lblHint->font();
  hintFont.setPixelSize(13);
  lblHint->setFont(hintFont);
  lblHint->hide();
  imgWarning->setPixmap(WarningPicture());
  imgWarning->hide();
  tmrBringFront->setInterval(1000);
  // Each second while the box is visible it is raised and activated again, so other windows do not
  // stay over it; FormShow starts the timer and ButtonClick stops it.
  connect(tmrBringFront, &QTimer::timeout, this, [this] {
    if (isVisible()) {
      raise();
      activateWindow();
    }
  });
  resize(520, 280);
  // SetMsgType(0) narrows the window to 480 pixels, so a new box is 480 by 280.
  SetMsgType(0);
}

// Type 1 is the warning layout: the picture shows, the window is 520 wide and the message is
// larger in its own colour; any other type gives the 480-wide layout in the skin's font colour.
void TMsgBox::SetMsgType(int aMsgType) {
  FMsgType = aMsgType;
  QFont msgFont = lblMsg->font();
  if (aMsgType == 1) {
    imgWarning->show();
    resize(520, height());
    SetSkinFont(lblMsg, 0x000000FF);
    msgFont.setPointSize(18);
  } else {
    imgWarning->hide();
    resize(480, height());
    SetSkinFont(lblMsg, Skin.form_font);
    msgFont.setPointSize(11);
  }
  lblMsg->setFont(msgFont);
  PlaceControls();
}

// Example, type 0 at 480 by 280: buttons at y 226, cancel at x 344, OK at 214, retry at 84; the
// message area spans x 24 to 460 and y 44 to 216, of which a shown remark takes the bottom 105.
void TMsgBox::PlaceControls() {
  const int buttonTop = height() - kMargin - kButtonHeight;
  lblNO->setGeometry(width() - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
  lblOK->setGeometry(lblNO->x() - kButtonGap - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
  lblReTry->setGeometry(lblOK->x() - kButtonGap - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
  imgWarning->setGeometry(kPictureLeft, kViewTop + 40, kPictureSize, kPictureSize);
  // The area keeps its right margin of the 520-pixel window whatever the window's width.
  const int viewRight = width() - (520 - kViewLeft - kViewWidth);
  const int viewLeft = FMsgType == 1 ? kViewLeft : kPictureLeft;
  pnlView->setGeometry(viewLeft, kViewTop, viewRight - viewLeft, buttonTop - kButtonGap - kViewTop);
  const int hintHeight = FMsgType == 1 ? 80 : 105;
  const int msgHeight = lblHint->isHidden() ? pnlView->height() : pnlView->height() - hintHeight;
  scbMsg->setGeometry(0, 0, pnlView->width(), msgHeight);
  lblHint->setGeometry(0, msgHeight, pnlView->width(), hintHeight);
}

// aBtnEnables and aBtnClickTags hold one character per button (OK, cancel, retry), '1' meaning
// yes: "101" enables OK and retry and disables cancel, and an empty aBtnEnables leaves the enabled
// states alone. aHotBtnIndex 1 or 3 gives OK or retry the exit colours; any other value gives them
// to cancel.
void TMsgBox::InitButtons(const std::string& aOkText, const std::string& aNoText, const std::string& aReText,
                          const std::string& aBtnEnables, const std::string& aBtnClickTags, int aHotBtnIndex) {
  lblOK->setText(QString::fromStdString(aOkText));
  lblNO->setText(QString::fromStdString(aNoText));
  lblReTry->setText(QString::fromStdString(aReText));
  lblReTry->setVisible(!aReText.empty());
  if (!aBtnEnables.empty()) {
    lblOK->setEnabled(IsButtonEnabledFlag(aBtnEnables, 1));
    lblNO->setEnabled(IsButtonEnabledFlag(aBtnEnables, 2));
    lblReTry->setEnabled(IsButtonEnabledFlag(aBtnEnables, 3));
  }
  FNOColor = Skin.button_defback;
  FNOFontColor = Skin.button_deffont;
  if (aHotBtnIndex == 1) {
    FOKColor = Skin.button_exit_defback;
    FOKFontColor = Skin.button_exit_deffont;
    SetSkinColors(lblOK, FOKColor, FOKFontColor);
  } else if (aHotBtnIndex == 3) {
    FRTColor = Skin.button_exit_defback;
    FRTFontColor = Skin.button_exit_deffont;
    SetSkinColors(lblReTry, FRTColor, FRTFontColor);
  } else {
    FNOColor = Skin.button_exit_defback;
    FNOFontColor = Skin.button_exit_deffont;
  }
  SetSkinColors(lblNO, FNOColor, FNOFontColor);
  FButtonEnventTags = aBtnClickTags;
}

// Runs when the box is shown, so after any InitButtons call; apply fills in only a colour still at
// zero or below, keeping the ones InitButtons chose. Cancel's fallback is the exit pair, matching
// its Tag 1.
void TMsgBox::LoadSkin() {
  TBaseForm::LoadSkin();
  SetSkinColors(pnlView, Skin.form_back, Skin.form_font);
  SetSkinFont(lblHint, Skin.form_hint_font);
  if (FMsgType != 1) SetSkinFont(lblMsg, Skin.form_font);
  const auto apply = [](TVqLabel* aButton, TColor& aBack, TColor& aFont, TColor aSkinBack, TColor aSkinFont) {
    if (aBack <= 0) {
      aBack = aSkinBack;
      SetSkinBack(aButton, aBack);
    }
    if (aFont <= 0) {
      aFont = aSkinFont;
      SetSkinFont(aButton, aFont);
    }
  };
  apply(lblReTry, FRTColor, FRTFontColor, Skin.button_defback, Skin.button_deffont);
  apply(lblOK, FOKColor, FOKFontColor, Skin.button_defback, Skin.button_deffont);
  apply(lblNO, FNOColor, FNOFontColor, Skin.button_exit_defback, Skin.button_exit_deffont);
}

namespace {

constexpr QChar kBreakHere(0x200B);  // zero-width space: a line may break after it

bool IsLatinLetter(QChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// aText with break opportunities in each run that would not fit in aWidth pixels on a line of
// its own (a long host name, a query value): word wrap cannot break such a run. A word of Latin
// letters in it stays whole ("yyyy" split reads as another word) unless it alone is too wide.
QString Wrappable(const QString& aText, const QFontMetrics& aMetrics, int aWidth) {
  // Example: with aWidth too narrow for the run "ab.cd", it becomes "ab", break, ".", break, "cd",
  // break; letter words stay whole and every other character gets a break after it. A run that
  // fits is copied unchanged.
  QString result;
  const auto appendBreakable = [&](const QString& aPiece) {
    for (const QChar c : aPiece) {
      result += c;
      result += kBreakHere;
    }
  };
  const auto appendRun = [&](const QString& aRun) {
    if (aMetrics.horizontalAdvance(aRun) <= aWidth) {
      result += aRun;
      return;
    }
    for (qsizetype i = 0; i < aRun.size();) {
      qsizetype end = i + 1;
      while (end < aRun.size() && IsLatinLetter(aRun[i]) && IsLatinLetter(aRun[end])) ++end;
      const QString piece = aRun.mid(i, end - i);
      if (piece.size() > 1 && aMetrics.horizontalAdvance(piece) <= aWidth) {
        result += piece;
        result += kBreakHere;
      } else {
        appendBreakable(piece);
      }
      i = end;
    }
  };
  QString run;
  for (const QChar c : aText) {
    // Whitespace and breaks already present end a run, so text that has been through here once
    // splits into runs that fit and gains no more breaks.
    if (c.isSpace() || c == kBreakHere) {
      appendRun(run);
      run.clear();
      result += c;
    } else {
      run += c;
    }
  }
  appendRun(run);
  return result;
}

}  // namespace

void TMsgBox::FormShow() {
  FitMessage();
  tmrBringFront->start();
}

// Rewraps the message, fits the label to the view, and grows the window by the height still
// missing, up to the screen's available height; anything longer scrolls.
void TMsgBox::FitMessage() {
  // Breaks are found for the width left beside a scroll bar, which a long message needs.
  const int textWidth = scbMsg->width() - lblMsg->contentsMargins().left() - lblMsg->contentsMargins().right() -
                        scbMsg->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scbMsg);
  lblMsg->setText(Wrappable(lblMsg->text(), QFontMetrics(lblMsg->font()), textWidth));
  // The scroll area fits the label to the new breaks only from the event loop; until then the
  // label keeps the width of the unbroken text and runs out at both sides.
  const int viewWidth = scbMsg->viewport()->width();
  lblMsg->resize(viewWidth, std::max(scbMsg->viewport()->height(), lblMsg->heightForWidth(viewWidth)));
  // The height needed at the area's full width, less the area's height: with 100 pixels missing, a
  // 280-tall box grows to 380 when the screen has room.
  const int missing = lblMsg->heightForWidth(scbMsg->width()) - scbMsg->height();
  if (missing <= 0) return;
  const QScreen* screen = this->screen();
  // Without a screen the area is the window itself extended by the missing height, so the box
  // grows by all of it and keeps its top.
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(x(), y(), width(), height() + missing);
  const int grown = std::min(height() + missing, area.height());
  // Kept centred where it stood, and inside the screen.
  const int top = std::clamp(y() - (grown - height()) / 2, area.top(), area.bottom() + 1 - grown);
  setGeometry(x(), top, width(), grown);
  PlaceControls();
}

// Button index and result: OK (1) sets FiResult 1, cancel (2) sets 0, retry (3) sets 2.
void TMsgBox::lblOKClick() { ButtonClick(1, 1); }
void TMsgBox::lblNOClick() { ButtonClick(2, 0); }
void TMsgBox::lblReTryClick() { ButtonClick(3, 2); }

void TMsgBox::ButtonClick(int aButtonIndex, int aResult) {
  tmrBringFront->stop();
  // A button whose tag is '1' asks FOnButtonClick first; setting canDo to false keeps the box open
  // with FiResult unchanged, and the timer stopped above stays stopped.
  if (FOnButtonClick && IsNotifyButton(aButtonIndex)) {
    bool canDo = true;
    FOnButtonClick(canDo, aButtonIndex);
    if (!canDo) return;
  }
  FiResult = aResult;
  close();
}

void TMsgBox::lblOKMouseLeave(TVqLabel* aLabel) {
  if (aLabel == lblOK)
    SetSkinColors(aLabel, FOKColor, FOKFontColor);
  else if (aLabel == lblNO)
    SetSkinColors(aLabel, FNOColor, FNOFontColor);
  else
    SetSkinColors(aLabel, FRTColor, FRTFontColor);
}

// "确定(Enter)" gives "Enter"; the first "(" and the first ")" are used, and a caption without both
// in that order gives an empty text.
std::string TMsgBox::GetHotKeyText(const QString& aCaption) {
  const qsizetype open = aCaption.indexOf('(');
  if (open < 0) return {};
  const qsizetype close = aCaption.indexOf(')');
  if (close <= open) return {};
  return aCaption.mid(open + 1, close - open - 1).toStdString();
}

bool TMsgBox::IsPlainActive(TVqLabel* aLabel) const {
  return !aLabel->isHidden() && aLabel->isEnabled() && GetHotKeyText(aLabel->text()).empty();
}

// Compared in lower case: a caption ending "(F2)" gives "f2", the same name HotKeyName gives the
// F2 key.
bool TMsgBox::HandleHotKey(TVqLabel* aLabel, int aKey) {
  const std::string hotKey = Lower(GetHotKeyText(aLabel->text()));
  if (hotKey.empty() || !aLabel->isEnabled() || aLabel->isHidden()) return false;
  const std::string name = HotKeyName(aKey);
  if (name.empty() || name != hotKey) return false;
  aLabel->Click();
  return true;
}

// Default keys come first, for buttons whose captions name no hot key; then each button's own
// caption key, retry before OK before cancel. The base's Esc handling is not reached, so Esc
// closes the box only by clicking cancel.
bool TMsgBox::FormKeyDown(QKeyEvent* aEvent) {
  const int key = aEvent->key();
  if (key == Qt::Key_F2 && IsPlainActive(lblReTry)) {
    lblReTryClick();
    return true;
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && IsPlainActive(lblOK)) {
    lblOKClick();
    return true;
  }
  if (key == Qt::Key_Escape && IsPlainActive(lblNO)) {
    lblNOClick();
    return true;
  }
  for (TVqLabel* button : {lblReTry, lblOK, lblNO})
    if (HandleHotKey(button, key)) return true;
  return false;
}

bool TMsgBox::IsButtonEnabledFlag(const std::string& aFlags, int aPosition) {
  // Positions count from 1; a string too short to reach the position gives false.
  return static_cast<int>(aFlags.size()) >= aPosition && aFlags[aPosition - 1] == '1';
}

bool TMsgBox::IsNotifyButton(int aButtonIndex) const { return IsButtonEnabledFlag(FButtonEnventTags, aButtonIndex); }

// True only on the thread of a running QApplication; a plain QCoreApplication, or no application
// at all, gives false.
bool IsUiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread() && qobject_cast<const QApplication*>(app);
}

namespace {

// The window a box belongs to: the open dialog, else the active window; none while the
// program shows no window.
QWidget* BoxOwner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

// A box in the information layout with its title and message.
void PrepareBox(TMsgBox& aBox, const std::string& aMessage, const std::string& aTitle) {
  aBox.setWindowTitle(QString::fromStdString(aTitle));
  aBox.lblTitle->setText(QString::fromStdString(aTitle));
  aBox.SetMsgType(0);
  aBox.lblMsg->setText(QString::fromStdString(aMessage));
}

}  // namespace

// An empty remark hides the hint, and PlaceControls then gives the message the whole area.
void TMsgBox::SetRemark(const std::string& aRemark) {
  lblHint->setText(QString::fromStdString(aRemark));
  lblHint->setVisible(!aRemark.empty());
  PlaceControls();
}

void ShowMessageBox(const std::string& aMessage, const std::string& aTitle) {
  // Widgets can only be shown from the UI thread, so here the message is logged and the call
  // returns at once.
  if (!IsUiThread()) {
    TvqLib::Log("[消息框]" + aTitle + "：" + aMessage, true);
    return;
  }
  TMsgBox box(BoxOwner());
  PrepareBox(box, aMessage, aTitle);
  box.lblNO->hide();
  // With cancel hidden, OK is centred: in the 480-wide box it moves to x 180.
  box.lblOK->move((box.width() - box.lblOK->width()) / 2, box.lblOK->y());
  box.exec();
}

bool ShowQueryBox(const std::string& aMessage, const std::string& aTitle, const std::string& aRemark) {
  if (!IsUiThread()) {
    TvqLib::Log("[询问框]" + aTitle + "：" + aMessage + (aRemark.empty() ? "" : " " + aRemark), true);
    return false;
  }
  TMsgBox box(BoxOwner());
  PrepareBox(box, aMessage, aTitle);
  box.SetRemark(aRemark);
  // Retry stays hidden because InitButtons is not called; only OK gives true, while cancel, Esc or
  // the close label give false.
  box.exec();
  return box.FiResult == 1;
}

}  // namespace tessaly
