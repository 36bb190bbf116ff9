#pragma once
// The label that the dialogs use as a button, a title or a link: a plain label that reports clicks,
// double-clicks and the mouse entering and leaving (enabled or not), and carries a Tag (1 marks
// an "exit" button: cancel or close). A left double-click is handled by the label alone; its
// parent does not see it. A label disabled under the pointer reports the pointer leaving, and
// one enabled under it the pointer entering, so a disabled button never keeps the hover colours.
// Plus the colour setters of the skinned widgets.
#include <QLabel>

#include "foundation/ui/VqSkinUtil.h"

namespace tessaly {

// A label that shows its text as it is, never as rich text: a platform reply, an error or a
// value from the database holding HTML shows its characters and loads nothing. Every text label
// of the agent's windows is one (no text of ours needs rich text).
class TPlainLabel : public QLabel {
 public:
  explicit TPlainLabel(const QString& aText = {}, QWidget* aParent = nullptr);
  explicit TPlainLabel(QWidget* aParent) : TPlainLabel(QString(), aParent) {}
};

// aText as a tooltip that shows it as it is: a text Qt would take for rich text comes back
// escaped, its line breaks kept; any other text unchanged.
[[nodiscard]] QString PlainToolTip(const QString& aText);

class TVqLabel : public TPlainLabel {
  Q_OBJECT
 public:
  explicit TVqLabel(const QString& aText = {}, QWidget* aParent = nullptr);

  int Tag = 0;

  // Fires the click as the mouse would; does nothing while the label is disabled.
  void Click();

 signals:
  void clicked();
  void doubleClicked();
  // Also while disabled, so a disabled button can take back its normal colours.
  void mouseEntered();
  void mouseLeft();

 protected:
  void mousePressEvent(QMouseEvent* aEvent) override;
  void mouseReleaseEvent(QMouseEvent* aEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* aEvent) override;
  void enterEvent(QEnterEvent* aEvent) override;
  void leaveEvent(QEvent* aEvent) override;
  void changeEvent(QEvent* aEvent) override;

 private:
  bool FPressed = false;
};

// Opaque background aBack and text aFont. The disabled text keeps the system's grey where it
// reads at 3:1 on the background, and else takes a shade of the background that does.
void SetSkinColors(QWidget* aWidget, TColor aBack, TColor aFont);
void SetSkinBack(QWidget* aWidget, TColor aBack);
void SetSkinFont(QWidget* aWidget, TColor aFont);
// A transparent widget shows its parent's background.
void SetSkinTransparent(QWidget* aWidget, bool aTransparent);

}  // namespace tessaly
