// The transfer reset dialog: its controls and handlers. Statement texts: AppTransResetSql.cpp.
#include "shell/AppTransResetUnit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <climits>
#include <exception>
#include <initializer_list>

#include "engine/AppDMUtil.h"
#include "engine/AppUtil.h"
#include "engine/AppVarUtil.h"
#include "foundation/VqLibUtil.h"

namespace tessaly {

namespace {

// Pixel layout. kPullTop = 8 + 5 × 32 + 12 = 180 is the y of the first pull row, below five rows
// of plain boxes.
constexpr int kWidth = 620;
constexpr int kHeight = 440;
constexpr int kLeft = 24;
constexpr int kColumnWidth = 190;
constexpr int kRow = 32;
constexpr int kGridRows = 5;
constexpr int kPullTop = 8 + kGridRows * kRow + 12;
// An input mask of digits for "yyyy-MM-dd hh:mm:ss", with '_' marking an untyped place.
constexpr const char* kDateMask = "0000-00-00 00:00:00;_";

void Message(const std::string& aText) { TvqLib::MsgBox(aText, "消息"); }

// Whether a reset item's index belongs to a pull stream. Such a box goes into its pull row instead
// of the grid of plain boxes.
bool IsPullItem(int aItem) {
  for (const TPullStream& stream : kPullStreams)
    if (stream.Item == aItem) return true;
  return false;
}

// The first field of a show-time read: the default 0 for no row, a null or anything that is no
// value of the column's kind; false with the reason when the read itself fails.
bool ReadStored(const std::string& aSql, TDbVariant& aValue, std::string& aReason) {
  // The default is set before the read, so a failed read also leaves 0 in aValue.
  aValue = TDbVariant(std::int64_t{0});
  TDbQuery qry;
  if (!AppDM->SqlOpen(aReason, qry, aSql)) return false;
  if (!qry.Eof() && qry.FieldCount() > 0 && !qry.IsNull(0)) aValue = qry.Value(0);
  return true;
}

// The stored value as an integer; 0 when VarToInt64 throws a std::exception. StoredDate below does
// the same for a date-time.
std::int64_t StoredChange(const TDbVariant& aValue) {
  try {
    return VarToInt64(aValue);
  } catch (const std::exception&) {
    return 0;
  }
}

TDateTime StoredDate(const TDbVariant& aValue) {
  try {
    return VarToDateTime(aValue);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

TAppTransReset::TAppTransReset(QWidget* aParent) : TBaseForm(aParent) {
  setWindowTitle("传输重置");
  lblTitle->setText("传输重置");
  resize(kWidth, kHeight);
  BuildControls();
}

void TAppTransReset::BuildControls() {
  pnlContent = new QWidget(pnlBack);
  pnlContent->setObjectName("pnlContent");
  // The panel's height holds the grid and three pull rows of 38 px each: 180 + 114 + 8 = 302.
  pnlContent->setGeometry(1, 48, kWidth - 2, kPullTop + 3 * 38 + 8);
  int plain = 0;
  // Plain boxes fill three per row in order, and pull items do not advance the count. For example,
  // the fourth plain box (plain 3) lands in column 0, row 1, at x 24 and y 40.
  for (std::size_t i = 0; i < kResetItems.size(); ++i) {
    auto* box = new QCheckBox(kResetItems[i].Caption, pnlContent);
    box->setToolTip(kResetItems[i].TransTable);
    chkItems[i] = box;
    if (IsPullItem(static_cast<int>(i))) continue;
    box->setGeometry(kLeft + (plain % 3) * kColumnWidth, 8 + (plain / 3) * kRow, kColumnWidth - 10, 28);
    ++plain;
  }
  for (std::size_t s = 0; s < kPullStreams.size(); ++s) BuildPullRow(static_cast<int>(s), kPullTop + static_cast<int>(s) * 38);
  // The named fields alias the pull arrays: index 0 is the order stream, 1 the WX order stream and
  // 2 the WX VIP stream.
  edtOrderLastChange = FChangeEdits[0];
  edtOrderLastDate = FDateEdits[0];
  edtWXOrderLastChange = FChangeEdits[1];
  edtWXOrderLastDate = FDateEdits[1];
  edtWXVIPLastChange = FChangeEdits[2];
  edtWXVIPLastDate = FDateEdits[2];
  edtOrderLastChange->setObjectName("edtOrderLastChange");
  edtOrderLastDate->setObjectName("edtOrderLastDate");
  edtWXOrderLastChange->setObjectName("edtWXOrderLastChange");
  edtWXOrderLastDate->setObjectName("edtWXOrderLastDate");
  edtWXVIPLastChange->setObjectName("edtWXVIPLastChange");
  edtWXVIPLastDate->setObjectName("edtWXVIPLastDate");

  chkAll = new QCheckBox("全选", pnlBack);
  chkAll->setGeometry(kLeft, kHeight - 60, 100, 38);
  lblNO = new TVqLabel("取消(Esc)", pnlBack);
  lblNO->Tag = 1;
  lblNO->setGeometry(kWidth - kLeft - 120, kHeight - 60, 120, 38);
  lblOK = new TVqLabel("重置", pnlBack);
  // Cancel's x is 620 - 24 - 120 = 476, so Reset sits 130 px to its left at x 346.
  lblOK->setGeometry(lblNO->x() - 130, lblNO->y(), 120, 38);
  for (TVqLabel* button : {lblOK, lblNO}) BindLabelButton(button);
  connect(chkAll, &QCheckBox::clicked, this, [this] { chkAllClick(); });
  connect(lblOK, &TVqLabel::clicked, this, &TAppTransReset::lblOKClick);
  connect(lblNO, &TVqLabel::clicked, this, &TAppTransReset::lblNOClick);
}

void TAppTransReset::BuildPullRow(int aStream, int aY) {
  // The stream's own check box, already created in BuildControls, moves into this row beside a
  // caption, a change spin box and a masked date field.
  QCheckBox* box = chkItems[static_cast<std::size_t>(kPullStreams[static_cast<std::size_t>(aStream)].Item)];
  box->setGeometry(kLeft, aY, 150, 30);
  auto* caption = new TPlainLabel("重置到：", pnlContent);
  caption->setGeometry(kLeft + 150, aY, 70, 30);
  caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* change = new QSpinBox(pnlContent);
  change->setRange(INT_MIN, INT_MAX);  // the column's range: no bounds of the dialog's own
  change->setGeometry(kLeft + 225, aY, 120, 30);
  auto* date = new QLineEdit(pnlContent);
  date->setInputMask(kDateMask);
  date->setGeometry(kLeft + 355, aY, 190, 30);
  FChangeEdits[static_cast<std::size_t>(aStream)] = change;
  FDateEdits[static_cast<std::size_t>(aStream)] = date;
}

void TAppTransReset::LoadSkin() {
  TBaseForm::LoadSkin();
  SetSkinColors(pnlContent, Skin.form_back, Skin.form_font);
  pnlContent->setFont(font());
  SetSkinColors(lblOK, Skin.button_defback, Skin.button_deffont);
  SetSkinColors(lblNO, Skin.button_exit_defback, Skin.button_exit_deffont);
}

void TAppTransReset::FormShow() {
  const int softId = AppVar->SoftId.v();
  for (std::size_t s = 0; s < kPullStreams.size(); ++s) {
    const std::string table = kPullStreams[s].Table;
    TDbVariant change;
    TDbVariant date;
    std::string reason;
    const bool read = ReadStored(PullReadSql("last_change", table, softId), change, reason) &&
                      ReadStored(PullReadSql("last_date", table, softId), date, reason);
    // The stored change is clamped to the spin box's int range, so a stored 3000000000 shows as
    // 2147483647.
    FChangeEdits[s]->setValue(static_cast<int>(std::clamp<std::int64_t>(StoredChange(change), INT_MIN, INT_MAX)));
    FDateEdits[s]->setText(QString::fromStdString(TvqLib::GetFormat(StoredDate(date))));
    // A value never read must not pass for 0 and the zero date, nor be reset on their strength.
    QCheckBox* box = chkItems[static_cast<std::size_t>(kPullStreams[s].Item)];
    for (QWidget* w : std::initializer_list<QWidget*>{box, FChangeEdits[s], FDateEdits[s]}) w->setEnabled(read);
    if (read) continue;
    // Blank, not 0 and the zero date: nothing was read.
    FChangeEdits[s]->setSpecialValueText(" ");
    FChangeEdits[s]->setValue(FChangeEdits[s]->minimum());
    FDateEdits[s]->clear();
    box->setChecked(false);
    Message("读取“" + box->text().toStdString() + "”的传输标记失败，本次不能重置该项：" + reason);
  }
}

void TAppTransReset::chkAllClick() {
  // A disabled box, that is a pull row that could not be read, keeps its state.
  for (QCheckBox* box : chkItems)
    if (box->isEnabled()) box->setChecked(chkAll->isChecked());
}

bool TAppTransReset::ReadPullTicks(std::vector<TPullTick>& aTicks) const {
  for (std::size_t s = 0; s < kPullStreams.size(); ++s) {
    const TPullStream& stream = kPullStreams[s];
    if (!chkItems[static_cast<std::size_t>(stream.Item)]->isChecked()) continue;
    // interpretText commits what is typed in the spin box before value() is taken.
    FChangeEdits[s]->interpretText();
    TPullResetValue value;
    value.LastChange = FChangeEdits[s]->value();
    // A half-typed date must not read as "no date": that would delete the stream's checkpoint.
    if (ReadDateField(FDateEdits[s]->displayText().toStdString(), value.LastDate) == TDateFieldState::Invalid) {
      Message(std::string("“") + kResetItems[static_cast<std::size_t>(stream.Item)].Caption +
              "”的重置时间不完整或有误，请输入完整的时间(yyyy-MM-dd hh:mm:ss)或清空！");
      FDateEdits[s]->setFocus();
      return false;
    }
    // The tick keeps a pointer to the stream's entry in kPullStreams.
    aTicks.push_back({&stream, value});
  }
  return true;
}

void TAppTransReset::lblOKClick() {
  std::vector<std::string> names;
  std::vector<std::string> captions;
  for (std::size_t i = 0; i < kResetItems.size(); ++i) {
    // An item with an empty sync table name has no table to delete and is not listed.
    if (!chkItems[i]->isChecked() || *kResetItems[i].TransTable == '\0') continue;
    names.emplace_back(kResetItems[i].TransTable);
    captions.emplace_back(kResetItems[i].Caption);
  }
  const bool vipIntegral = chkItems[kVipIntegralItem]->isChecked();
  if (names.empty() && !vipIntegral) {
    Message("请选择一个需要重置的项！");
    return;
  }
  std::vector<TPullTick> ticks;
  // The pull rows' dates are checked before the confirmation is asked.
  if (!ReadPullTicks(ticks)) return;
  const std::string itemText = ResetItemText(captions, vipIntegral);
  if (!TvqLib::MsgQuery("确定重置“" + itemText + "”吗？", "询问", "")) return;
  // Added after the confirmation, so its name is not in the confirmation's text.
  if (chkItems[kBranchLimitItem]->isChecked()) names.emplace_back(kBranchLimitDetail);

  std::string error;
  // A single statement from ResetDeleteSql handles the listed tables and the ticked pull streams.
  // On failure nothing further runs.
  if (!AppDM->SqlExec(error, ResetDeleteSql(AppVar->SoftId.v(), AppVar->SoftVer, names, ticks))) {
    Message("重置操作失败：" + error);
    return;
  }
  // Only now: a failed delete must leave the cache as it was.
  if (vipIntegral && !TSPfApp::ClearVipIntegral(false, error)) Message("重置会员积分操作失败：" + error);
  bool written = false;
  for (const TPullTick& tick : ticks) {
    // A tick without a reset value (HasResetValue false) is not written here.
    if (!HasResetValue(tick.Value)) continue;
    const TPullWrite write = PullWriteOf(tick);
    if (AppDM->SetTransRecordValues(error, tick.Stream->TransType, tick.Stream->Table, write.LastChange,
                                    write.LastDate)) {
      Message("“" + itemText + "”重置成功！");
      written = true;
    } else {
      Message(tick.Stream->FailText + error);
    }
  }
  // The dialog stays open unless a pull checkpoint was written, even after a successful delete.
  if (written) {
    FiResult = 1;
    close();
  }
}

// Closes without setting FiResult.
void TAppTransReset::lblNOClick() { close(); }

}  // namespace tessaly
