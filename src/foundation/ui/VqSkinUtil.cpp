// The dialogs' skin: built-in sets and skin files.
#include "foundation/ui/VqSkinUtil.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "foundation/VqLibUtil.h"
#include "platform/WinPath.h"

namespace tessaly {

// Built with an empty name during static initialisation. An empty name matches no built-in set, so
// LoadSkin applies "meituan" and LoadSkinFile returns at once: the skin holds plain values from
// the start.
TVqSkin Skin;

namespace {

// One entry of the constant table that StringToColor searches by name before it tries to read a
// number.
struct TColorName {
  const char* Name;
  TColor Value;
};

// A top byte of all ones marks a system colour, and the low byte is its index, which ToQColor
// hands to SystemRole. As a signed TColor these values are negative.
constexpr TColor kSystemColor = static_cast<TColor>(0xFF000000u);

// The standard colour constants, plain and system ones.
constexpr std::array<TColorName, 54> kColorNames{{
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", kSystemColor | 0},
    {"clBackground", kSystemColor | 1},
    {"clActiveCaption", kSystemColor | 2},
    {"clInactiveCaption", kSystemColor | 3},
    {"clMenu", kSystemColor | 4},
    {"clWindow", kSystemColor | 5},
    {"clWindowFrame", kSystemColor | 6},
    {"clMenuText", kSystemColor | 7},
    {"clWindowText", kSystemColor | 8},
    {"clCaptionText", kSystemColor | 9},
    {"clActiveBorder", kSystemColor | 10},
    {"clInactiveBorder", kSystemColor | 11},
    {"clAppWorkSpace", kSystemColor | 12},
    {"clHighlight", kSystemColor | 13},
    {"clHighlightText", kSystemColor | 14},
    {"clBtnFace", kSystemColor | 15},
    {"clBtnShadow", kSystemColor | 16},
    {"clGrayText", kSystemColor | 17},
    {"clBtnText", kSystemColor | 18},
    {"clInactiveCaptionText", kSystemColor | 19},
    {"clBtnHighlight", kSystemColor | 20},
    {"cl3DDkShadow", kSystemColor | 21},
    {"cl3DLight", kSystemColor | 22},
    {"clInfoText", kSystemColor | 23},
    {"clInfoBk", kSystemColor | 24},
    {"clHotLight", kSystemColor | 26},
    {"clGradientActiveCaption", kSystemColor | 27},
    {"clGradientInactiveCaption", kSystemColor | 28},
    {"clMenuHighlight", kSystemColor | 29},
    {"clMenuBar", kSystemColor | 30},
}};

// Compares byte by byte without case. The lengths must match first, so a prefix never matches.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A whole-text integer: optional blanks and sign, then decimal digits, or hex digits after "$",
// "0x" or "x". Hex may use all 32 bits; decimal must fit a signed 32-bit number.
std::optional<TColor> ParseInteger(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // The prefix picks the base: "$1F", "0x1F" and "x1F" all read as 0x1F, and anything else is read
  // as decimal.
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (!s.empty() && (s.front() == 'x' || s.front() == 'X')) {
    base = 16;
    s.remove_prefix(1);
  }
  // A text that is blank, only a sign or only a prefix is no number.
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : s) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    // Any other character rejects the whole text, including a trailing blank or a hex letter in a
    // decimal text.
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    // Checked after every digit, so the 64-bit accumulator never overflows and a hex value above
    // 0xFFFFFFFF fails.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  // Decimal allows -2147483648 to 2147483647. Hex has already stopped at 0xFFFFFFFF.
  if (base == 10 && value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return std::nullopt;
  const auto bits = static_cast<std::uint32_t>(value);
  // A minus negates in unsigned arithmetic. So "-16777211" gives 0xFF000005, a system colour with
  // index 5, and "-$1" gives 0xFFFFFFFF.
  return static_cast<TColor>(negative ? 0u - bits : bits);
}

// The palette role standing for a system colour index.
QPalette::ColorRole SystemRole(int aIndex) {
  // An index without a case here, such as 0 or 15, falls to Button.
  switch (aIndex) {
    case 5: return QPalette::Base;
    case 7: case 8: case 23: return QPalette::Text;
    case 9: case 14: return QPalette::HighlightedText;
    case 13: case 29: return QPalette::Highlight;
    case 16: case 21: return QPalette::Dark;
    case 17: return QPalette::PlaceholderText;
    case 18: return QPalette::ButtonText;
    case 20: case 22: return QPalette::Light;
    case 24: return QPalette::ToolTipBase;
    case 26: return QPalette::Link;
    default: return QPalette::Button;
  }
}

}  // namespace

// Names are tried first, without case, so "CLWHITE" finds clWhite. Only then is the text read as a
// number, and only leading blanks are skipped.
std::optional<TColor> StringToColor(const std::string& aText) {
  for (const auto& c : kColorNames)
    if (SameText(aText, c.Name)) return c.Value;
  return ParseInteger(aText);
}

QColor ToQColor(TColor aColor) {
  const auto bits = static_cast<std::uint32_t>(aColor);
  // The application palette is read at call time. A widget that was already given the colour keeps
  // it when that palette later changes.
  if ((bits & 0xFF000000u) == 0xFF000000u) return QApplication::palette().color(SystemRole(bits & 0xFF));
  if (bits & 0xFF000000u) return QColor(Qt::transparent);  // clNone, clDefault
  // Plain colours keep red in the low byte: 0x00332211 gives red 0x11, green 0x22 and blue 0x33.
  return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);
}

// Each channel is linearised and weighted into a luminance. The lighter luminance plus 0.05 is
// then divided by the darker plus 0.05. Black against white gives 1.05 / 0.05 = 21, and swapping
// the arguments gives the same result.
double ContrastRatio(const QColor& aA, const QColor& aB) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double a = luminance(aA);
  const double b = luminance(aB);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableOn(const QColor& aWanted, const QColor& aBack) {
  // For example, the grey 0x6D6D6D on white reads at about 5:1 and comes back unchanged.
  if (ContrastRatio(aWanted, aBack) >= 3.0) return aWanted;
  // Blends from aBack toward aTo channel by channel: t = 0 gives the background and t = 1 gives
  // aTo.
  const auto mix = [&aBack](const QColor& aTo, double t) {
    return QColor::fromRgbF(static_cast<float>(aBack.redF() + (aTo.redF() - aBack.redF()) * t),
                            static_cast<float>(aBack.greenF() + (aTo.greenF() - aBack.greenF()) * t),
                            static_cast<float>(aBack.blueF() + (aTo.blueF() - aBack.blueF()) * t));
  };
  // Black always reaches the ratio on a background lighter than mid-grey, white on a darker one.
  const QColor to = ContrastRatio(Qt::black, aBack) >= ContrastRatio(Qt::white, aBack) ? QColor(Qt::black)
                                                                                       : QColor(Qt::white);
  // Walks from the background toward black or white in twentieths and returns the first shade that
  // reaches 3.2, a margin over the 3 accepted above. The result is the shade closest to the
  // background that passes.
  for (int step = 1; step <= 20; ++step)
    if (const QColor shade = mix(to, step / 20.0); ContrastRatio(shade, aBack) >= 3.2) return shade;
  // Reached only when no twentieth passes. Step 20 has already tried black or white itself.
  return to;
}

// The default name is kept apart from the current one: later LoadSkin calls change only
// FCurSkinName.
TVqSkin::TVqSkin(const std::string& aDefSkinName) : FDefSkinName(aDefSkinName) { LoadSkin(aDefSkinName); }

void TVqSkin::LoadSkin(const std::string& aSkinName) {
  FCurSkinName = aSkinName;
  // Built-in names are compared without case, the first match wins, and no file is read for them.
  if (SameText(aSkinName, "meituan")) ApplySkinMeituan();
  else if (SameText(aSkinName, "yellowgreen")) ApplySkinYellowGreen();
  else if (SameText(aSkinName, "skyblue")) ApplySkinSkyBlue();
  else if (SameText(aSkinName, "blackwhite")) ApplySkinBlackWhite();
  else if (SameText(aSkinName, "QuenBlueSkin")) ApplySkinQuenBlue();
  else {
    // The built-in set is applied first, so a missing file still leaves a full set. form_style is
    // never read from the file and keeps this set's 0.
    ApplySkinMeituan();
    LoadSkinFile(aSkinName);
  }
}

void TVqSkin::LoadSkinFile(const std::string& aFileName) {
  if (aFileName.empty()) return;
  // A name without '/', '\\' or ':' is a bare file name and is looked up in the program folder.
  const std::string file = aFileName.find_first_of("/\\:") == std::string::npos
                               ? TvqLib::GetCurrPath() + aFileName
                               : aFileName;
  std::error_code ec;
  // A missing path or a failed check leaves the "meituan" values untouched. Passing ec keeps the
  // check from throwing.
  if (!std::filesystem::is_regular_file(platform::HostPath(file), ec)) return;
  form_back = ReadColor(file, "form_back", "clWhite");
  form_font = ReadColor(file, "form_font", "clBlack");
  // The size goes through the same integer reader as the colours, so "$0C" reads as 12. Anything
  // unreadable gives 11.
  const auto size = ParseInteger(TvqLib::IniRead("VqSkin", "form_font_size", 11, file));
  form_font_size = size ? *size : 11;
  form_font_name = TvqLib::IniRead("VqSkin", "form_font_name", "微软雅黑", file);
  form_hint_font = ReadColor(file, "form_hint_font", "$00B6C63D");
  form_spec_font = ReadColor(file, "form_spec_font", "$000080FF");
  button_defback = ReadColor(file, "button_defback", "$00AABA36");
  button_deffont = ReadColor(file, "button_deffont", "clWhite");
  button_moveback = ReadColor(file, "button_moveback", "$00B6C63D");
  button_movefont = ReadColor(file, "button_movefont", "clWhite");
  button_exit_defback = ReadColor(file, "button_exit_defback", "$000080FF");
  button_exit_deffont = ReadColor(file, "button_exit_deffont", "clWhite");
  button_exit_moveback = ReadColor(file, "button_exit_moveback", "$000060FF");
  button_exit_movefont = ReadColor(file, "button_exit_movefont", "clYellow");
}

TColor TVqSkin::ReadColor(const std::string& aIniFile, const char* aKey, const char* aDefault) const {
  const std::string text = TvqLib::IniRead("VqSkin", aKey, aDefault, aIniFile);
  if (const auto color = StringToColor(text)) return *color;
  TvqLib::Log("皮肤文件" + aIniFile + "的" + aKey + "颜色无效：" + text, true);
  // The fallback parses the default again. Every default passed in this file is a name or a "$"
  // number that StringToColor accepts, so the dereference always has a value.
  return *StringToColor(aDefault);
}

// Overwrites every skin field, including the font name and size, which no built-in set varies.
void TVqSkin::ApplySet(const TSkinSet& aSet) {
  form_style = aSet.Style;
  form_back = aSet.Back;
  form_font = aSet.Font;
  form_font_size = 11;
  form_font_name = "微软雅黑";
  form_hint_font = aSet.HintFont;
  form_spec_font = aSet.SpecFont;
  button_defback = aSet.ButtonDefBack;
  button_deffont = aSet.ButtonDefFont;
  button_moveback = aSet.ButtonMoveBack;
  button_movefont = aSet.ButtonMoveFont;
  button_exit_defback = aSet.ExitDefBack;
  button_exit_deffont = aSet.ExitDefFont;
  button_exit_moveback = aSet.ExitMoveBack;
  button_exit_movefont = aSet.ExitMoveFont;
}

void TVqSkin::ApplySkinMeituan() {
  // Values follow TSkinSet's field order: Style, Back, Font, HintFont, SpecFont, then the default
  // and hover pairs of the normal button, then those of the exit button.
  ApplySet({0, 0x00FFFFFF, 0x00000000, 0x00B6C63D, 0x000080FF, 0x00AABA36, 0x00FFFFFF, 0x00B6C63D, 0x00FFFFFF,
            0x000080FF, 0x0000FFFF, 0x000060FF, 0x00FFFFFF});
}

void TVqSkin::ApplySkinYellowGreen() {
  ApplySet({0, 0x00FFFFFF, 0x00000000, 0x00A7B665, 0x007C0971, 0x004FB98C, 0x00FFFFFF, 0x0067C29B, 0x00FFFFFF,
            0x00033CFE, 0x0000FFFF, 0x003060FE, 0x00FFFFFF});
}

void TVqSkin::ApplySkinSkyBlue() {
  ApplySet({0, 0x00FFFFFF, 0x00000000, 0x00B6C63D, 0x00076DEB, 0x00FE8F3F, 0x00FFFFFF, 0x00996733, 0x00FFFFFF,
            0x002B22EE, 0x0000FFFF, 0x006E4CFE, 0x0000FFFF});
}

void TVqSkin::ApplySkinQuenBlue() {
  ApplySet({0, 0x00FFFFFF, 0x00000000, 0x00B6C63D, 0x00076DEB, 0x00DE8F18, 0x00FFFFFF, 0x00E9A338, 0x00FFFFFF,
            0x00156FF4, 0x00FFFFFF, 0x00488CF7, 0x0000FFFF});
}

void TVqSkin::ApplySkinBlackWhite() {
  // The only set with Style 1.
  ApplySet({1, 0x00000000, 0x00FFFFFF, 0x00EDE2D6, 0x000080FF, 0x00000000, 0x00FFFFFF, 0x00EDE2D6, 0x00000000,
            0x00000000, 0x000080FF, 0x00EDE2D6, 0x000080FF});
}

}  // namespace tessaly
