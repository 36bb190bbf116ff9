#include "shell/MainHandOff.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "shell/MainUnit.h"

namespace tessaly {
namespace {

// Posts aWork to the UI thread. The application object, not the target control, carries the
// call: it outlives every window, so a call posted while a window is being destroyed is safe.
template <class F>
void PostToUi(F&& aWork) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  QMetaObject::invokeMethod(app, std::forward<F>(aWork), Qt::QueuedConnection);
}

}  // namespace

TMemoLogView::TMemoLogView(QPlainTextEdit* aMemo, TMain* aMain) : FMemo(aMemo), FMain(aMain) {}

void TMemoLogView::QueueLine(const std::string& line) {
  PostToUi([self = weak_from_this(), line] {
    if (const auto view = self.lock()) view->AddLine(line);
  });
}

void TMemoLogView::AddLine(const std::string& aLine) {
  if (FMemo.isNull()) return;
  if (FLines.Add()) {
    FMemo->clear();
    return;
  }
  // Where the reader is: the memo's own follow-the-end would move a reader who scrolled up.
  QScrollBar* bar = FMemo->verticalScrollBar();
  const bool atEnd = bar->value() >= bar->maximum();
  const int top = bar->value();
  FMemo->appendPlainText(QString::fromStdString(aLine));
  bar->setValue(atEnd ? bar->maximum() : top);
}

void TMemoLogView::QueueFileState(bool aWritable, const std::string& aNotice) {
  PostToUi([main = FMain, aWritable, aNotice] {
    if (!main.isNull()) main->ShowLogFileState(aWritable, aNotice);
  });
}

TMainTipsSink::TMainTipsSink(TMain* aMain) : FMain(aMain) {}

void TMainTipsSink::QueueTip(int /*aType*/, const std::string& aTips) {
  PostToUi([main = FMain, aTips] {
    if (!main.isNull()) main->ShowTips(aTips);
  });
}

}  // namespace tessaly
