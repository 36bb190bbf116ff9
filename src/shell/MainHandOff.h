#pragma once
// How log lines and tips from any thread reach the main window: each is posted to the UI thread
// without waiting, and dropped there when its control has gone in the meantime.
#include <QPointer>

#include <memory>
#include <string>

#include "engine/AppUtil.h"
#include "foundation/LogView.h"

class QPlainTextEdit;

namespace tessaly {

class TMain;

// The logger's view over the main window's log memo. The memo keeps at most 1000 lines
// (TLogViewLines). A memo showing its last line follows each new one; a memo scrolled up to read
// stays where it is. The log file's state goes to the main window's footer.
class TMemoLogView final : public ILogView, public std::enable_shared_from_this<TMemoLogView> {
 public:
  // Must be made on the UI thread, where the memo lives; aMain may be null (no status shown).
  explicit TMemoLogView(QPlainTextEdit* aMemo, TMain* aMain = nullptr);

  [[nodiscard]] bool IsMemo() const override { return true; }
  [[nodiscard]] std::string ClassName() const override { return "TMemo"; }
  void QueueLine(const std::string& line) override;
  void QueueFileState(bool aWritable, const std::string& aNotice) override;

 private:
  void AddLine(const std::string& aLine);  // UI thread

  QPointer<QPlainTextEdit> FMemo;
  QPointer<TMain> FMain;
  TLogViewLines FLines;  // UI thread only
};

// The engine's tip sink: runs TMain::ShowTips on the UI thread.
class TMainTipsSink final : public IAppTipsSink {
 public:
  // Must be made on the UI thread.
  explicit TMainTipsSink(TMain* aMain);
  void QueueTip(int aType, const std::string& aTips) override;

 private:
  QPointer<TMain> FMain;
};

}  // namespace tessaly
