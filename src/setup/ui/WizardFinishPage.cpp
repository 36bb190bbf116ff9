// The finish page: the success texts and pictures per mode, up to ten rows of finish actions the
// user may tick, and the finish step that runs them and, for the uninstaller, deletes it.
#include <algorithm>

#include "platform/TextCodec.h"
#include "setup/core/ConfigRecords.h"
#include "setup/core/LineList.h"
#include "setup/core/TagValue.h"
#include "setup/core/VqApp.h"
#include "setup/core/VqLib.h"
#include "setup/ui/WizardController.h"

namespace orvane {
namespace {

// Heights of the back band: tall when there are no action rows below it or when a picture fills
// it, short when the words sit above the action rows.
constexpr int kBandTall = 218;
constexpr int kBandShort = 80;
// Rows are placed one kRowHeight apart, but kRowRoom per row is what the panel must hold for one
// column to be kept.
constexpr int kRowHeight = 35;
constexpr int kRowRoom = 37;
// Estimated pixel width of one character of an action name, used to centre the single column.
constexpr int kCharWidth = 12;
// The widest action name, in characters, that still allows one column when there are more than
// four rows.
constexpr int kOneColumnWidest = 8;

std::string ExecSection(const TvqApp& app, const std::string& owner) {
  // For example, owner "core" gives "core_exec_1" in install and "core_exec_3" in uninstall; the
  // empty owner gives "_exec_1" or "_exec_3".
  return owner + "_exec_" + (app.Mode == kModeUninstall ? "3" : "1");
}

// The owners of finish actions in their order: the modules marked for setup, then the global
// section.
std::vector<std::string> ExecOwners(const TvqApp& app) {
  std::vector<std::string> owners;
  for (const std::string& line : app.ModuleList) {
    const TModuleRecord module = ParseModuleLine(line);
    if (module.setup) owners.push_back(module.key);
  }
  // The empty owner comes last, so the global actions follow every module's actions.
  owners.emplace_back();
  return owners;
}

}  // namespace

// Counts only records that fit this Windows bitness and that the user may select, so a mode whose
// actions are all fixed hides the panel.
int TWizardController::CountFinishExecs() const {
  TvqApp& app = *FApp;
  const bool win64 = TvqLib::IsWin64();
  int count = 0;
  for (const std::string& owner : ExecOwners(app)) {
    TLineList lines;
    app.ReadConfigSection(ExecSection(app, owner), lines);
    for (const std::string& line : lines) {
      const TExecRecord exec = ParseExecLine(line);
      if (exec.FitsWindows(win64) && exec.is_can_select) ++count;
    }
  }
  return count;
}

void TWizardController::ShowFinishPage() {
  TvqApp& app = *FApp;
  const std::uint32_t mode = app.Mode;
  // The panel appears only in install and uninstall modes, and only when at least one selectable
  // action exists.
  const bool execs = (mode == kModeInstall || mode == kModeUninstall) && CountFinishExecs() > 0;
  Show(TCtl::pnlExecs, execs);
  SetCaption(TCtl::lblFinishWord, mode == kModeUninstall ? app.Main.AppUnInstWord : app.Main.AppInstWord);
  // Success only when everything was done; what stayed has been named in a box already.
  SetCaption(TCtl::lblFinishTitle, Text(ModeKey(mode)) + Text(app.AllDone() ? "IDS_SUCCESS" : "IDS_FIALED"));
  FView.StopTimer(TTimer::Slider);

  // Read once, before any bounds change, so the picture spans the band's current width.
  const int bandWidth = FView.Bounds(TCtl::lblFinishBack).width;
  const auto band = [&](int height) { FView.SetBounds(TCtl::lblFinishBack, {0, 0, -1, height}); };
  const auto finishTop = [&](int top) {
    FView.SetBounds(TCtl::btnFinish, {FView.Bounds(TCtl::btnFinish).left, top, -1, -1});
  };
  // Runs the panel from top down to gap pixels above the finish button's current top, so the
  // button must be placed first; for example, top 100, button at 318 and gap 0 give height 218.
  const auto execArea = [&](int top, int gap) {
    const TRect area = FView.Bounds(TCtl::pnlExecs);
    FView.SetBounds(TCtl::pnlExecs, {area.left, top, -1, FView.Bounds(TCtl::btnFinish).top - gap - top});
  };
  const auto words = [&](int top) {
    FView.SetAlignment(TCtl::lblFinishWord, TAlign::Center);
    FView.SetBounds(TCtl::lblFinishWord, {FView.Bounds(TCtl::lblFinishWord).left, top, -1, -1});
    Show(TCtl::lblFinishWord, true);
  };
  const auto picture = [&](bool loaded) {
    // Without a loaded picture nothing is shown, so the band stays bare.
    if (!loaded) return;
    FView.SetBounds(TCtl::ImgStepFinshBackImg, {0, 0, bandWidth, kBandTall});
    Show(TCtl::ImgStepFinshBackImg, true);
  };

  // Without pictures: the words, under a short band above the action rows when there are any.
  const auto wordsLayout = [&](int execGap) {
    if (execs) {
      execArea(100, execGap);
      band(kBandShort);
      words(38);
    } else {
      band(kBandTall);
      finishTop(300);
      words(95);
    }
  };

  FView.ClearPicture(TCtl::ImgStepFinshBackImg);
  // With the uninstall picture, the words are only left-aligned: their place and visibility stay
  // as they were, and the action panel is not moved.
  if (mode == kModeUninstall) {
    const bool loaded = app.LoadResPicture(FView.Picture(TCtl::ImgStepFinshBackImg), "res_uninsted_back_img", true);
    if (loaded) {
      band(kBandTall);
      picture(true);
      finishTop(318);
      FView.SetAlignment(TCtl::lblFinishWord, TAlign::Left);
    } else {
      wordsLayout(1);
    }
  } else {
    finishTop(318);
    // The button starts at 318 and moves up to 275 in change and repair modes.
    if (mode == kModeChange || mode == kModeRepair) finishTop(275);
    const bool loaded = app.LoadResPicture(FView.Picture(TCtl::ImgStepFinshBackImg), "res_insted_back_img", true);
    FView.ClearPicture(TCtl::ImgIOSQRCode);
    const bool code = app.LoadResPicture(FView.Picture(TCtl::ImgIOSQRCode), "res_down_qrcode_ios", true);
    // The QR code, not the back picture, picks the layout: without the code the words layout is
    // used, and a back picture that did load is not shown by this code.
    if (code) {
      execArea(kBandTall, 1);
      band(kBandTall);
      picture(loaded);
      Show(TCtl::ImgIOSQRCode, true);
      Show(TCtl::lblIOSQRCode, true);
    } else {
      wordsLayout(0);
    }
  }
  ShowPage(TCtl::pnlStepFinsh);
  // Rows are filled only once the page is shown, never in upgrade mode; FillExecRows itself stops
  // when the panel is hidden.
  if (!app.UpgradeMode && (mode == kModeInstall || mode == kModeUninstall)) FillExecRows();
}

// row is 1-based and shared across owners, so each owner's rows follow the previous owner's;
// records past kExecRows still advance row and widen widest but get no controls.
void TWizardController::AddExecRows(const std::string& owner, int& row, int& widest) {
  TvqApp& app = *FApp;
  TLineList lines;
  app.ReadConfigSection(ExecSection(app, owner), lines);
  const bool win64 = TvqLib::IsWin64();
  for (const std::string& line : lines) {
    const TExecRecord exec = ParseExecLine(line);
    // A record without a key is skipped, because the key becomes the caption's hint that
    // ApplyExecTicks matches against FinishExecs.
    if (exec.key.empty() || !exec.FitsWindows(win64) || !exec.is_can_select) continue;
    widest = std::max(widest, TvqLib::AnsiCharCount(exec.exec_name));
    if (const auto caption = NthCtl(TCtl::lblExec1, row, kExecRows)) {
      const TCtl box = *NthCtl(TCtl::chkExecOk1, row, kExecRows);
      SetCaption(*caption, exec.exec_name);
      SetHint(*caption, exec.key);
      Show(*caption, true);
      Show(box, true);
      FView.BringToFront(box);
      // The box's tag carries the record's default selection, 1 or 0.
      SetTag(box, IsFlagSet(exec.is_def_select) ? 1 : 0);
    }
    ++row;
  }
  // Each owner's actions are added to FinishExecs after its rows, which is why FillExecRows clears
  // the list first.
  app.CollectFinishExecs(owner);
}

void TWizardController::FillExecRows() {
  if (!IsVisible(TCtl::pnlExecs)) return;
  FApp->FinishExecs.clear();
  int widest = 0;
  int row = 1;
  for (const std::string& owner : ExecOwners(*FApp)) AddExecRows(owner, row, widest);
  int shown = 0;
  for (int n = 1; n <= kExecRows; ++n) shown += IsVisible(*NthCtl(TCtl::lblExec1, n, kExecRows)) ? 1 : 0;
  if (shown == 0) return;
  // Two columns halve the lines rounding up: for example, 7 rows with a widest name of 10
  // characters give 4 lines.
  const int rows = widest > kOneColumnWidest && shown > 4 ? (shown + 1) / 2 : shown;
  const TRect area = FView.Bounds(TCtl::pnlExecs);
  const bool tooTall = kRowRoom * rows > area.height;
  // A single column is dropped when its rows need more than the panel's height; for example, 4
  // short rows need 148 pixels, so a 120-pixel panel gets two columns.
  const bool single = (widest <= kOneColumnWidest || shown <= 4) && !tooTall;
  int line = 1;
  int top = 0;
  for (int n = 1; n <= kExecRows; ++n) {
    const TCtl caption = *NthCtl(TCtl::lblExec1, n, kExecRows);
    if (!IsVisible(caption)) continue;
    int left = 0;
    if (single) {
      // Centred on the widest name: for example, panel width 420 and widest 10 give left 150, with
      // rows at 35, 70, 105 and so on.
      left = (area.width - widest * kCharWidth) / 2;
      top = line++ * kRowHeight;
    } else if (n % 2 == 1) {
      left = 102;
      top = line * kRowHeight;
    } else {
      left = 310;
      ++line;
    }
    const TCtl box = *NthCtl(TCtl::chkExecOk1, n, kExecRows);
    MoveTo(caption, left, top);
    MoveTo(box, left - 24, top);
    PaintTick(box);
  }
}

// Writes is_select:1 or 0 into the value of the first FinishExecs line whose name matches the
// row's hint, ignoring case; lines without a shown row keep their value. Returns the number of
// shown rows.
int TWizardController::ApplyExecTicks() {
  int shown = 0;
  for (int n = 1; n <= kExecRows; ++n) {
    const TCtl caption = *NthCtl(TCtl::lblExec1, n, kExecRows);
    if (!IsVisible(caption)) continue;
    ++shown;
    const bool ticked = IsTicked(*NthCtl(TCtl::chkExecOk1, n, kExecRows));
    for (std::string& line : FApp->FinishExecs)
      if (platform::SameText(LineName(line), Hint(caption))) {
        line = LineName(line) + "=" + SetTagValue(LineValue(line), "is_select:", ';', ticked ? "1" : "0");
        break;
      }
  }
  return shown;
}

void TWizardController::lblExecClick(int row) {
  Guard([&] {
    // A row outside 1 to kExecRows finds no box and does nothing.
    if (const auto box = NthCtl(TCtl::chkExecOk1, row, kExecRows)) ToggleTick(*box);
  });
}

void TWizardController::RunFinishActions() {
  TvqApp& app = *FApp;
  // Re-enables the finish button on every way out of this method, exceptions included.
  struct TReenable {
    TWizardController& self;
    ~TReenable() { self.Enable(TCtl::btnFinish, true); }
  } reenable{*this};
  Enable(TCtl::btnFinish, false);
  app.FinishExecs.clear();
  // FinishExecs is collected afresh, so the actions run with the config's values unless shown rows
  // overwrite their is_select.
  for (const std::string& owner : ExecOwners(app)) app.CollectFinishExecs(owner);
  if (IsVisible(TCtl::pnlExecs)) (void)ApplyExecTicks();
  (void)app.RunFinishExecs(app.Mode);
  // A partial uninstall keeps the entry, which still names this uninstaller: it must stay.
  if (app.Mode == kModeUninstall && FStartedAsUninstaller && !app.ReadInstallLocation())
    (void)app.StartSelfDelete(IsTicked(TCtl::chkUninstDeepness));
}

void TWizardController::btnFinishClick() {
  Guard([&] {
    // Clicks are ignored while the button is disabled or a run is busy; the window closes only
    // when RunBusy reports true.
    if (!IsEnabled(TCtl::btnFinish) || Busy() || !FApp) return;
    if (RunBusy([&] { RunFinishActions(); })) CloseWindow();
  });
}

}  // namespace orvane
