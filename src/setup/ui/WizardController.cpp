// The wizard's life: the engine from creation to destruction, the state the controller keeps
// for every control, the error guard around the handlers, page switching, the options panel,
// the tick boxes, the timers of the start page and closing.
#include "setup/ui/WizardController.h"

#include <exception>

#include "platform/TextCodec.h"
#include "setup/core/LineList.h"
#include "setup/core/MessagePump.h"
#include "setup/core/SetupLog.h"
#include "setup/core/SetupUi.h"
#include "setup/core/VqApp.h"
#include "setup/core/VqLang.h"
#include "setup/core/VqSign.h"
#include "setup/core/VqSkin.h"

namespace orvane {
namespace {

// Period of TTimer::Start. Each tick of tmrStartTimer repeats the refusal checks and the signature
// wait until it can stop the timer.
constexpr int kStartPollMs = 300;
constexpr int kLoadingMs = 500;
// tmrLoadingTimer wraps the count to zero once the tag passes this. The line therefore shows 0 to
// 6 dots, seven captions per cycle, which is 3.5 s at kLoadingMs.
constexpr int kMaxLoadingDots = 6;
constexpr int kTypedLimit = 8;  // configuration edit boxes 2 to 6

// Controls the form keeps hidden until the flow shows them.
bool HiddenByDesign(TCtl ctl) {
  switch (ctl) {
    case TCtl::pnlStepStart:
    case TCtl::pnlStepItems:
    case TCtl::pnlStepConfig:
    case TCtl::pnlStepInstall:
    case TCtl::pnlStepFinsh:
    case TCtl::pnlStepOption:
    case TCtl::pnlICfg:
    case TCtl::imgAppStepStartLogo:
    case TCtl::chkCreateDeskIcon:
    case TCtl::lblCreateDeskIcon:
    case TCtl::chkCreateStartmenu:
    case TCtl::lblCreateStartmenu:
    case TCtl::btnICFGBack:
    case TCtl::lblFinishWord:
    case TCtl::ImgStepFinshBackImg:
    case TCtl::ImgIOSQRCode:
    case TCtl::lblIOSQRCode:
      return true;
    default:
      break;
  }
  // Numbered row controls are matched by range rather than one case each. A control matches when
  // CtlNumber gives it a row number above zero.
  return CtlNumber(ctl, TCtl::lblGroup1, kGroupHeadings) > 0 || CtlNumber(ctl, TCtl::lblItem1, kItemRows) > 0 ||
         CtlNumber(ctl, TCtl::chkItem1Ok, kItemRows) > 0 || CtlNumber(ctl, TCtl::lblICfgItem1, kConfigRows) > 0 ||
         CtlNumber(ctl, TCtl::edtICfgItem1, kConfigRows) > 0 || CtlNumber(ctl, TCtl::lblExec1, kExecRows) > 0 ||
         CtlNumber(ctl, TCtl::chkExecOk1, kExecRows) > 0;
}

}  // namespace

// Only stores the view. The engine is created in FormCreate, so App() stays null until then.
TWizardController::TWizardController(IWizardView& view) : FView(view) {}

TWizardController::~TWizardController() {
  // The quit callback captures this. It is cleared before members such as FApp are destroyed, so
  // the engine's teardown cannot call into a controller that is going away.
  if (FApp) FApp->OnQuit = nullptr;
}

// --- Control state -----------------------------------------------------------------------------

void TWizardController::SetCaption(TCtl ctl, const std::string& text) {
  // Each setter records the value in FState before passing it to the view. Queries such as Caption
  // and IsVisible therefore answer from the controller's copy without asking the window.
  State(ctl).caption = text;
  FView.SetCaption(ctl, text);
}

void TWizardController::SetHint(TCtl ctl, const std::string& hint) {
  State(ctl).hint = hint;
  FView.SetHint(ctl, hint);
}

void TWizardController::Show(TCtl ctl, bool visible) {
  State(ctl).visible = visible;
  FView.SetVisible(ctl, visible);
}

void TWizardController::Enable(TCtl ctl, bool enabled) {
  State(ctl).enabled = enabled;
  FView.SetEnabled(ctl, enabled);
}

// The position is not recorded in FState; only the view holds it.
void TWizardController::MoveTo(TCtl ctl, int left, int top) { FView.SetBounds(ctl, {left, top, -1, -1}); }

void TWizardController::SetDesignState() {
  for (int i = 0; i < static_cast<int>(TCtl::Count); ++i) {
    const auto ctl = static_cast<TCtl>(i);
    // Main is always shown, and every other control is shown unless HiddenByDesign lists it. This
    // overwrites any visibility FState held before.
    Show(ctl, ctl == TCtl::Main || !HiddenByDesign(ctl));
  }
  // The shortcut boxes stay hidden and ticked: every install makes both kinds of links.
  SetTag(TCtl::chkCreateDeskIcon, 1);
  SetTag(TCtl::chkCreateStartmenu, 1);
  // The agreement box starts ticked. tmrStartTimer later paints it, or hides the whole agreement
  // line when the package has no agreement text.
  SetTag(TCtl::chkAgreementOk, 1);
  FView.SetMaxLength(TCtl::edtICfgItem1, 0);
  // NthCtl is dereferenced, so it must yield a control for every row from 2 up to kConfigRows.
  for (int n = 2; n <= kConfigRows; ++n) FView.SetMaxLength(*NthCtl(TCtl::edtICfgItem1, n, kConfigRows), kTypedLimit);
}

// Without an engine every lookup gives an empty string. `keys` may join several keys with commas,
// as in LoadingText's first call.
std::string TWizardController::Text(const char* keys) const { return FApp ? FApp->Lang().GetText(keys) : ""; }

std::string TWizardController::LoadingText(int dots) const {
  // Example: dots 3 gives the joined texts, a comma, the wait text and then "...".
  return Text("IDS_OUTPUTING,IDS_INSTALL,IDS_PACKAGE") + "," + Text("IDS_PLEASEWAITING") +
         std::string(static_cast<std::size_t>(dots), '.');
}

const char* TWizardController::ModeKey(std::uint32_t mode) {
  switch (mode) {
    case kModeUninstall:
      return "IDS_UNINSTALL";
    case kModeRepair:
      return "IDS_REPAIR";
    case kModeChange:
      return "IDS_CHANGE";
    default:
      // Any mode other than uninstall, repair or change, kModeInstall included, names the install.
      return "IDS_INSTALL";
  }
}

// Reads the edit box's current text from the view, not from FState, and trims its blanks.
std::string TWizardController::PathText() const { return platform::TrimBlanks(FView.Text(TCtl::edtPath)); }

void TWizardController::Info(const std::string& text, const std::string& title) { GetInfoBox().InfoBox(text, title); }

// --- Errors --------------------------------------------------------------------------------------

void TWizardController::Guard(const std::function<void()>& handler) {
  // Every handler runs through here. A std::exception shows its what() text, anything else shows
  // an empty message, and nothing propagates back into the window's event loop.
  try {
    handler();
  } catch (const std::exception& e) {
    ShowError(e.what());
  } catch (...) {
    ShowError("");
  }
}

void TWizardController::ShowError(const std::string& message) {
  try {
    // Without an engine, Text would return empty, so a fixed title is used instead.
    Info(message, FApp ? Text("IDS_ERRO") : "出错");
  } catch (...) {
    // The box itself failed; there is nothing left to tell the user with.
  }
}

// Errors caught by the event loop outside Guard reach the same error box.
void TWizardController::ApplicationEventsException(const std::string& message) { ShowError(message); }

// --- Window events -------------------------------------------------------------------------------

void TWizardController::FormCreate() {
  Guard([&] {
    // The design height is read before SetDesignState runs. SetOptionExpanded later grows and
    // shrinks the window from this base.
    FBaseHeight = FView.Bounds(TCtl::Main).height;
    FStartedAsUninstaller = false;
    FItemsShown = false;
    SetDesignState();
    FApp = std::make_unique<TvqApp>();
    // The mutex name needs the engine's AppGuid, so the engine comes first. Whether the mutex is
    // held is not checked here; RefusedAtStart reads Held() on the first start-timer tick.
    FProductMutex = platform::ExclusiveNamedMutex("ORVANE_SETUP_{" + FApp->Main.AppGuid + "}");
    FApp->OnQuit = [this] {
      // While a flow runs, the quit is deferred to RunBusy, which closes once the outermost flow
      // returns. Otherwise the window closes at once.
      if (Busy()) {
        FQuitPending = true;
      } else {
        CloseWindow();
      }
    };
    FCurrentPage.reset();
    FSlideIndex = 1;
    FSlideShown = 0;
    FView.SetAppTitle(Text("IDS_INSTALLTITLE"));
  });
}

void TWizardController::FormShow() {
  Guard([&] {
    // When FormCreate failed inside Guard there is no engine, and showing the window does nothing.
    if (!FApp) return;
    TvqApp& app = *FApp;
    ApplySkin();
    ApplyTexts();
    FSelectable = false;
    // FSelectable becomes true when at least one module line's value contains can_select:1. The
    // uninstall never sets it.
    if (app.Mode != kModeUninstall)
      for (const std::string& line : app.ModuleList)
        if (LineValue(line).find("can_select:1") != std::string::npos) FSelectable = true;
    ShowStartVariant();
    for (const TCtl button : {TCtl::btnStart, TCtl::btnEdit, TCtl::btnRepair, TCtl::btnUnInstall})
      Enable(button, false);
    // The tag of lblOperDesc holds the dot count that tmrLoadingTimer advances.
    SetTag(TCtl::lblOperDesc, 0);
    SetCaption(TCtl::lblOperDesc, LoadingText(0));
    Show(TCtl::lblOperDesc, true);
    FView.StartTimer(TTimer::Loading, kLoadingMs);
    // This reads btnEdit's visibility, which ShowStartVariant has just set, so it must come after
    // that call.
    FOptionExpanded = app.Main.AppOptionExpanded && app.Mode == kModeInstall && !IsVisible(TCtl::btnEdit);
    ShowStartPage();
    FView.StartTimer(TTimer::Start, kStartPollMs);
  });
}

void TWizardController::FormDestroy() {
  Guard([&] {
    // All timers stop before the engine is released. The engine's StatusLabel link is cleared
    // before reset, so teardown does not reach the window's label.
    FView.StopTimer(TTimer::Start);
    FView.StopTimer(TTimer::Loading);
    FView.StopTimer(TTimer::Slider);
    if (FApp) FApp->StatusLabel = nullptr;
    FApp.reset();
  });
}

void TWizardController::FormMouseMove() {
  Guard([&] { FView.StartWindowDrag(); });
}

// --- Timers --------------------------------------------------------------------------------------

void TWizardController::tmrLoadingTimer() {
  Guard([&] {
    // Trace: tags 0 to 6 show that many dots. At tag 7 the count wraps to 0 and the tag becomes 1
    // again.
    int dots = Tag(TCtl::lblOperDesc);
    if (dots > kMaxLoadingDots) dots = 0;
    SetCaption(TCtl::lblOperDesc, LoadingText(dots));
    SetTag(TCtl::lblOperDesc, dots + 1);
  });
}

void TWizardController::tmrStartTimer() {
  Guard([&] {
    // A failed refusal check closes the wizard from inside RefusedAtStart. Until the signature
    // check finishes, the timer keeps polling.
    if (!FApp || RefusedAtStart() || !FApp->Sign().Finished()) return;
    // The timer stops before RequireAppFiles pumps messages, so no further tick can re-enter this
    // handler. If the files fail to open, the timer stays stopped and the buttons stay disabled.
    FView.StopTimer(TTimer::Start);
    // Opening the package processes window messages: the buttons stay off until the whole
    // loading step is over, or a click would run a flow inside it.
    if (!FApp->RequireAppFiles()) return;
    ProcessMessages();
    // Only when the agreement line is shown. With no agreement text the box, its label and the
    // link are all hidden, and the box is painted from its tag.
    if (IsVisible(TCtl::lblAgreement)) {
      FApp->LoadAgreement();
      const bool shown = !FApp->AgreementText.empty();
      for (const TCtl ctl : {TCtl::chkAgreementOk, TCtl::lblReadAndOK, TCtl::lblAgreement}) Show(ctl, shown);
      PaintTick(TCtl::chkAgreementOk);
    }
    FApp->PrepareSliderPictures();
    Show(TCtl::lblOperDesc, false);
    FView.StopTimer(TTimer::Loading);
    // The initial panel state is applied only now that loading is over. It does nothing unless the
    // start page is current.
    SetOptionExpanded(FOptionExpanded);
    FLoaded = true;
    for (const TCtl button : {TCtl::btnEdit, TCtl::btnRepair, TCtl::btnUnInstall}) Enable(button, true);
    // btnStart is not enabled with the other buttons; UpdateStartEnabled decides it.
    UpdateStartEnabled();
  });
}

bool TWizardController::RefusedAtStart() {
  // The checks run in order: damaged resources, then the product mutex not held, then an uninstall
  // with no installed product. The first that applies sets the reason.
  TvqApp& app = *FApp;
  std::string reason;
  if (!app.ResourceError().empty()) {
    reason = "安装程序已损坏，无法读取安装配置：" + app.ResourceError() + "。请重新获取安装程序。";
  } else if (!FProductMutex.Held()) {
    reason = "“" + app.Main.AppTitle + "”的另一个安装或卸载程序正在运行，请等它结束后再试。";
  } else if (app.Mode == kModeUninstall && !app.ProductFound()) {
    reason = "卸载失败：没有找到已安装的“" + app.Main.AppTitle +
             "”。卸载程序旁、注册表和默认安装目录中都没有它的安装信息，没有删除任何文件。";
  }
  if (reason.empty()) return false;
  // The reason is logged and both start timers stop so nothing repeats. The close goes through
  // CloseWindow, so CloseQuery grants it.
  WriteSetupLog(reason);
  FView.StopTimer(TTimer::Start);
  FView.StopTimer(TTimer::Loading);
  Info(reason, Text("IDS_DAILOG_MESSAGE"));
  CloseWindow();
  return true;
}

// --- Pages ---------------------------------------------------------------------------------------

void TWizardController::ShowPage(TCtl page) {
  // Only FState's record of the previous page is cleared; the view performs the switch itself.
  // Every page change re-enables lblClose.
  if (FCurrentPage && *FCurrentPage != page) State(*FCurrentPage).visible = false;
  FCurrentPage = page;
  State(page).visible = true;
  FView.ShowPage(page);
  Enable(TCtl::lblClose, true);
}

void TWizardController::ShowStartPage() {
  // Returning to the start page stops the slides and resets them to the first slide.
  FView.StopTimer(TTimer::Slider);
  FSlideIndex = 1;
  FSlideShown = 0;
  ShowPage(TCtl::pnlStepStart);
  SetOptionExpanded(FOptionExpanded);
}

void TWizardController::SetOptionExpanded(bool expanded) {
  // The panel and the taller window belong to the start page; other pages keep the base height.
  if (FCurrentPage != TCtl::pnlStepStart) return;
  // The panel is placed 5 pixels below the option label before its height is used.
  FView.SetBounds(TCtl::pnlStepOption, {0, FView.Bounds(TCtl::lblOption).bottom() + 5, -1, -1});
  int height = FBaseHeight;
  if (expanded) {
    // Example: base 400 and panel 120 give a 520 tall window. Collapsing returns to 400.
    height = FBaseHeight + FView.Bounds(TCtl::pnlStepOption).height;
    FView.SetBounds(TCtl::Main, {0, 0, -1, height});
    Show(TCtl::pnlStepOption, true);
    SetCaption(TCtl::lblOption, "∧ " + Text("IDS_CUSTOMOPTION"));
    // The tag of lblPathInfo marks that disk info was computed once, so expanding again does not
    // refresh it.
    if (Tag(TCtl::lblPathInfo) != 1) {
      SetTag(TCtl::lblPathInfo, 1);
      UpdateDiskInfo();
    }
  } else {
    Show(TCtl::pnlStepOption, false);
    FView.SetBounds(TCtl::Main, {0, 0, -1, height});
    SetCaption(TCtl::lblOption, "∨ " + Text("IDS_CUSTOMOPTION"));
  }
  // In both states the install page is the window height less 2, inset one pixel on each side.
  FView.SetBounds(TCtl::pnlStepInstall, {1, 1, -1, height - 2});
}

void TWizardController::lblOptionClick() {
  // Toggles from the panel's recorded visibility. FOptionExpanded is left unchanged, so the start
  // page's default survives.
  Guard([&] { SetOptionExpanded(!IsVisible(TCtl::pnlStepOption)); });
}

// --- Tick boxes ----------------------------------------------------------------------------------

void TWizardController::PaintTick(TCtl box) {
  // Tag 1 is ticked; any other tag counts as unticked.
  FView.SetTick(box, IsTicked(box));
  // An unticked box is its inner label in the button font colour, so it looks empty.
  if (!IsTicked(box) && FApp) FView.SetInnerTickColor(box, FApp->Skin().Button_defFont);
}

void TWizardController::SetTick(TCtl box, bool ticked) {
  SetTag(box, ticked ? 1 : 0);
  PaintTick(box);
}

void TWizardController::ToggleTick(TCtl box) { SetTick(box, !IsTicked(box)); }

void TWizardController::chkUninstDeepnessClick() {
  Guard([&] { ToggleTick(TCtl::chkUninstDeepness); });
}

void TWizardController::chkCreateDeskIconClick() {
  Guard([&] { ToggleTick(TCtl::chkCreateDeskIcon); });
}

void TWizardController::chkCreateStartmenuClick() {
  Guard([&] { ToggleTick(TCtl::chkCreateStartmenu); });
}

// --- Clicks --------------------------------------------------------------------------------------

void TWizardController::Click(TCtl ctl) {
  // Clicks on controls that FState records as disabled or hidden are dropped. Row captions and row
  // boxes both map to their 1-based row before the switch.
  if (!IsEnabled(ctl) || !IsVisible(ctl)) return;
  if (const int n = CtlNumber(ctl, TCtl::lblItem1, kItemRows); n > 0) return lblItemClick(n);
  if (const int n = CtlNumber(ctl, TCtl::chkItem1Ok, kItemRows); n > 0) return lblItemClick(n);
  if (const int n = CtlNumber(ctl, TCtl::lblExec1, kExecRows); n > 0) return lblExecClick(n);
  if (const int n = CtlNumber(ctl, TCtl::chkExecOk1, kExecRows); n > 0) return lblExecClick(n);
  switch (ctl) {
    case TCtl::lblMin:
      return lblMinClick();
    case TCtl::lblClose:
      return lblCloseClick();
    case TCtl::lblOption:
      return lblOptionClick();
    case TCtl::chkAgreementOk:
    case TCtl::lblReadAndOK:
      return lblReadAndOKClick();
    case TCtl::lblAgreement:
      return lblAgreementClick();
    case TCtl::btnPath:
      return btnPathClick();
    case TCtl::btnStart:
      return btnStartClick();
    case TCtl::btnEdit:
      return btnEditClick();
    case TCtl::btnRepair:
      return btnRepairClick();
    case TCtl::btnUnInstall:
      return btnUnInstallClick();
    case TCtl::btnItemsNext:
      return btnItemsNextClick();
    case TCtl::btnItemsBack:
      return btnItemsBackClick();
    case TCtl::chkUninstDeepness:
    case TCtl::lblUninstDeepness:
      return chkUninstDeepnessClick();
    case TCtl::chkCreateDeskIcon:
    case TCtl::lblCreateDeskIcon:
      return chkCreateDeskIconClick();
    case TCtl::chkCreateStartmenu:
    case TCtl::lblCreateStartmenu:
      return chkCreateStartmenuClick();
    case TCtl::btnICFGNext:
      return btnICFGNextClick();
    case TCtl::btnFinish:
      return btnFinishClick();
    default:
      return;
  }
}

void TWizardController::lblMinClick() {
  Guard([&] { FView.Minimize(); });
}

// --- Closing -------------------------------------------------------------------------------------

void TWizardController::CloseWindow() {
  // FClosing is set before Close, so the CloseQuery it triggers grants at once without running the
  // finish actions again.
  FClosing = true;
  FView.Close();
}

bool TWizardController::RunBusy(const std::function<void()>& work) {
  // The exception is held rather than rethrown at once. FBusy is therefore always decremented, and
  // a deferred quit still closes the window before the error propagates.
  std::exception_ptr failure;
  ++FBusy;
  try {
    work();
  } catch (...) {
    failure = std::current_exception();
  }
  --FBusy;
  // Only the outermost RunBusy honours a deferred quit; nested calls leave it to the outer one.
  if (FBusy == 0 && FQuitPending) {
    FQuitPending = false;
    CloseWindow();
  }
  if (failure) std::rethrow_exception(failure);
  // False tells the caller the window is closing, whether from a deferred quit or from a close
  // inside the work.
  return !FClosing;
}

bool TWizardController::CloseQuery() {
  // Closes the controller started itself are granted at once.
  if (FClosing) return true;
  // The engine is in the middle of a flow or of the finish actions: freeing it now would pull
  // the ground from under them, and a second finish run would repeat every action.
  if (Busy()) return false;
  bool granted = false;
  Guard([&] {
    // If the finish actions raise, Guard shows the error and granted stays false, so the window
    // stays open.
    if (FCurrentPage == TCtl::pnlStepFinsh && FApp) (void)RunBusy([&] { RunFinishActions(); });
    granted = true;
  });
  if (granted) FClosing = true;
  return granted;
}

void TWizardController::lblCloseClick() {
  Guard([&] {
    // Ignored while the close mark is disabled or a flow runs.
    if (!IsEnabled(TCtl::lblClose) || Busy()) return;
    // When RunBusy returns false, CloseWindow has already run, so it is not called a second time.
    if (FCurrentPage == TCtl::pnlStepFinsh && FApp && !RunBusy([&] { RunFinishActions(); })) return;
    CloseWindow();
  });
}

}  // namespace orvane
