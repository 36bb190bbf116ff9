// The items page: the selectable modules as rows under up to five group headings, laid out in
// one or two columns, the user's ticks written into the module list, and the space lines of the
// items page and the options panel.
#include <algorithm>
#include <cstdint>
#include <set>

#include "platform/Drives.h"
#include "platform/TextCodec.h"
#include "setup/core/ConfigRecords.h"
#include "setup/core/GbkText.h"
#include "setup/core/VqApp.h"
#include "setup/core/VqLang.h"
#include "setup/core/VqLib.h"
#include "setup/ui/WizardController.h"
#include "setup/ui/WizardModules.h"

namespace orvane {
namespace {

// The largest vertical step between item lines, in pixels.
constexpr int kMaxStep = 56;
constexpr int kCharWidth = 12;
// The widest title, in bytes, that still allows one column.
constexpr int kOneColumnWidest = 18;

// Titles are measured in GBK bytes, so a Chinese character counts two and a Latin letter one.
int TitleBytes(const std::string& title) { return static_cast<int>(GbkByteCount(title)); }

}  // namespace

// The text before the first ":\": for example, "D:\Apps" gives "D"; a path without one gives an
// empty string.
std::string TWizardController::DriveOf(const std::string& path) {
  const std::size_t at = path.find(":\\");
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

void TWizardController::ShowItemsPage() {
  TvqApp& app = *FApp;
  const bool sizes = app.Mode != kModeUninstall;
  // The size labels are hidden in uninstall mode.
  for (const TCtl ctl : {TCtl::lblItemsFileInfo1, TCtl::lblItemsFileSize, TCtl::lblItemsFileInfo2}) Show(ctl, sizes);
  SetCaption(TCtl::lblItemTitle, app.Lang().FormatText("IDS_PLEASESELECTITEM", {Text(ModeKey(app.Mode))}));
  const std::string path = PathText();
  // The page is shown only for a non-empty path that passes CheckInstallPath; otherwise the
  // options panel stays open and a message is shown, and FItemsShown is left unset.
  if (!path.empty() && app.CheckInstallPath(path)) {
    app.SetInstallPath(path);
    SetOptionExpanded(false);
    ShowPage(TCtl::pnlStepItems);
    BuildItemsPage();
    FItemsShown = true;
    return;
  }
  SetOptionExpanded(true);
  Info(Text("IDS_MSG_INSTALLPATHCANNOTACCESS"), Text("IDS_DAILOG_MESSAGE"));
}

// Returns false when row is past kItemRows; the caption's tag keeps the module's index in
// ModuleList and its hint the module key.
bool TWizardController::PlaceItemRow(int row, int index, const std::string& name, const std::string& title,
                                     bool ticked) {
  const auto caption = NthCtl(TCtl::lblItem1, row, kItemRows);
  if (!caption) return false;
  const TCtl box = *NthCtl(TCtl::chkItem1Ok, row, kItemRows);
  SetTag(*caption, index);
  SetHint(*caption, name);
  SetCaption(*caption, title);
  Show(*caption, true);
  Show(box, true);
  FView.BringToFront(box);
  SetTick(box, ticked);
  return true;
}

// Two passes: grouped selectable modules first under their headings, then every module not yet
// placed.
void TWizardController::BuildItemsPage() {
  TvqApp& app = *FApp;
  std::string group;
  std::optional<TCtl> heading;
  int nextHeading = 1;
  int headings = 0;
  int widest = 0;
  int row = 1;
  std::set<int> placed;
  FItemHeading.clear();

  for (int i = 0; i < static_cast<int>(app.ModuleList.size()); ++i) {
    const TModuleRecord module = ParseModuleLine(app.ModuleList[static_cast<std::size_t>(i)]);
    if (!module.can_select || module.item_group.empty()) continue;
    widest = std::max(widest, TitleBytes(module.title));
    const bool ticked = app.IsModuleInstalled(module.key);
    // A heading starts whenever the group differs from the previous module's, ignoring case, so a
    // group met in two separate runs gets two headings.
    if (!platform::SameText(module.item_group, group)) {
      group = module.item_group;
      // After the last heading control, heading is empty, so modules of later groups skip this
      // pass and get ungrouped rows in the second.
      heading = NthCtl(TCtl::lblGroup1, nextHeading, kGroupHeadings);
      if (heading) {
        SetCaption(*heading, group);
        SetHint(*heading, "");
        Show(*heading, true);
        ++headings;
      }
      // Advanced even when no heading control is left, so nextHeading - 1 is always the current
      // group's heading number.
      ++nextHeading;
    }
    if (!heading) continue;
    if (PlaceItemRow(row++, i, module.key, module.title, ticked)) {
      // The heading's hint lists its items as "item:key;", one per placed module.
      SetHint(*heading, Hint(*heading) + "item:" + module.key + ";");
      // LayoutItemRows reads this map to put each row under its heading.
      FItemHeading[module.key] = nextHeading - 1;
      placed.insert(i);
    }
  }

  for (int i = 0; i < static_cast<int>(app.ModuleList.size()); ++i) {
    if (placed.count(i) > 0) continue;
    std::string& line = app.ModuleList[static_cast<std::size_t>(i)];
    const TModuleRecord module = ParseModuleLine(line);
    widest = std::max(widest, TitleBytes(module.title));
    // Modules the user cannot choose get no row and are always marked for setup.
    if (!module.can_select) {
      line = WithSetupFlag(line, true);
      continue;
    }
    (void)PlaceItemRow(row++, i, module.key, module.title, app.IsModuleInstalled(module.key));
  }

  LayoutItemRows(widest, headings);
  UpdateNeededSpace();
}

void TWizardController::LayoutItemRows(int widest, int headings) {
  int shown = 0;
  for (int n = 1; n <= kItemRows; ++n) shown += IsVisible(*NthCtl(TCtl::lblItem1, n, kItemRows)) ? 1 : 0;
  if (shown == 0) return;
  // Six or more rows use two columns with shown / 2 + 1 lines: for example, 7 rows give 4 lines.
  const int rows = shown >= 6 ? shown / 2 + 1 : shown;
  const TRect area = FView.Bounds(TCtl::pnlItems);
  // For example, a 300-pixel panel with 4 lines and 2 headings gives min(56, 300 / 7) = 42.
  const int step = std::min(kMaxStep, area.height / (rows + headings + 1));
  // A single column needs fewer than six rows, and either a widest title of at most 18 bytes or at
  // most four rows.
  const bool single = (widest <= kOneColumnWidest || shown <= 4) && shown < 6;
  // For example, width 500 and widest 18 give (500 - 216) / 2 = 142.
  const int centred = (area.width - widest * kCharWidth) / 2;
  int line = 1;
  int lastHeading = -1;
  int column = 1;
  int top = 0;
  for (int n = 1; n <= kItemRows; ++n, ++column) {
    const TCtl caption = *NthCtl(TCtl::lblItem1, n, kItemRows);
    if (!IsVisible(caption)) continue;
    const auto found = FItemHeading.find(Hint(caption));
    const int h = found != FItemHeading.end() ? found->second : -1;
    const bool grouped = h > 0;
    // A heading goes above the first row of its group, with a blank line before it unless it is at
    // the top; column resets so the group starts in the left column.
    if (grouped && h != lastHeading) {
      lastHeading = h;
      if (const auto heading = NthCtl(TCtl::lblGroup1, h, kGroupHeadings)) {
        if (line > 1) ++line;
        MoveTo(*heading, single ? centred - 36 : 26, step / 2 + step * (line - 1));
        ++line;
        column = 1;
      }
    }
    int left = 0;
    if (single) {
      // Grouped rows are indented 10 pixels under their heading in one column.
      left = centred + (grouped ? 10 : 0);
      top = step / 2 + step * (line - 1);
      ++line;
    } else if (column % 2 == 1) {
      left = grouped ? 70 : 60;
      top = step / 2 + step * (line - 1);
    } else {
      left = 280;
      ++line;
    }
    MoveTo(caption, left, top);
    MoveTo(*NthCtl(TCtl::chkItem1Ok, n, kItemRows), left - 24, top);
  }
}

// Sets the setup flag of the first ModuleList line whose name matches each shown row's hint;
// modules without a row keep their flag. Returns the number of shown rows.
int TWizardController::ApplyItemSelection() {
  TvqApp& app = *FApp;
  int shown = 0;
  for (int n = 1; n <= kItemRows; ++n) {
    const TCtl caption = *NthCtl(TCtl::lblItem1, n, kItemRows);
    if (!IsVisible(caption)) continue;
    ++shown;
    const bool ticked = IsTicked(*NthCtl(TCtl::chkItem1Ok, n, kItemRows));
    for (std::string& line : app.ModuleList)
      if (platform::SameText(LineName(line), Hint(caption))) {
        line = WithSetupFlag(line, ticked);
        break;
      }
  }
  return shown;
}

void TWizardController::lblItemClick(int row) {
  Guard([&] {
    const auto box = NthCtl(TCtl::chkItem1Ok, row, kItemRows);
    if (!box || !FApp) return;
    ToggleTick(*box);
    // The needed space follows every tick at once.
    UpdateNeededSpace();
  });
}

void TWizardController::UpdateNeededSpace() {
  TvqApp& app = *FApp;
  const std::string drive = DriveOf(FView.Text(TCtl::edtPath));
  SetCaption(TCtl::lblItemsFileSize, "0MB");
  // Rebuilt from nothing: the groups of every module the user cannot choose, then those of each
  // shown, ticked row.
  app.SelectedGroups.clear();
  for (const std::string& line : app.ModuleList) {
    const TModuleRecord module = ParseModuleLine(line);
    if (!module.can_select) (void)app.CollectModuleGroups(module.key, app.SelectedGroups);
  }
  for (int n = 1; n <= kItemRows; ++n) {
    const TCtl caption = *NthCtl(TCtl::lblItem1, n, kItemRows);
    if (IsVisible(caption) && IsTicked(*NthCtl(TCtl::chkItem1Ok, n, kItemRows)))
      (void)app.CollectModuleGroups(Hint(caption), app.SelectedGroups);
  }
  std::int64_t total = 0;
  // The total is the sum of GetGroupFileSize over each collected group's name.
  for (const std::string& line : app.SelectedGroups) total += app.GetGroupFileSize(LineName(line));
  SetCaption(TCtl::lblItemsFileSize, TvqLib::SizeText("#0.00", total));
  SetCaption(TCtl::lblItemsFileInfo2, app.Lang().FormatText("IDS_ITEMNEEDDISK", {drive}));
  const TRect info = FView.Bounds(TCtl::lblItemsFileInfo2);
  // Keeps the info text 8 pixels right of the size text, whatever the size text's width.
  MoveTo(TCtl::lblItemsFileInfo2, FView.Bounds(TCtl::lblItemsFileSize).right() + 8, info.top);
  // The tag marks that disk figures were asked for; it must be 1 before UpdateDiskInfo, which
  // returns while it is 0, and later calls reuse the caption already there.
  if (Tag(TCtl::lblPathInfo) != 1) {
    SetTag(TCtl::lblPathInfo, 1);
    UpdateDiskInfo();
  }
  // The line has room for a folder of some 36 bytes beside the disk figures: a longer one shows
  // its head and tail, and the whole line is the hint.
  const std::string folder = FView.Text(TCtl::edtPath);
  SetCaption(TCtl::lblItemsSetupPath, Caption(TCtl::lblPathInfo) + "(" + TvqLib::EllipsisText(folder, 12, 22) + ")");
  SetHint(TCtl::lblItemsSetupPath, Caption(TCtl::lblPathInfo) + "(" + folder + ")");
}

void TWizardController::UpdateDiskInfo() {
  if (!FApp || Tag(TCtl::lblPathInfo) == 0) return;
  // Cleared first, so a path without a one-letter drive or a failed drive query leaves the line
  // empty.
  SetCaption(TCtl::lblPathInfo, "");
  const std::string drive = DriveOf(FView.Text(TCtl::edtPath));
  if (drive.size() != 1) return;
  std::uint64_t total = 0;
  std::uint64_t free = 0;
  if (!platform::DriveTotalBytes(drive[0], total) || !platform::DriveFreeBytes(drive[0], free)) return;
  SetCaption(TCtl::lblPathInfo,
             FApp->Lang().FormatText("IDS_DISKINFO", {drive, TvqLib::SizeText("#0", static_cast<std::int64_t>(total)),
                                                      TvqLib::SizeText("#0", static_cast<std::int64_t>(free))}));
}

}  // namespace orvane
