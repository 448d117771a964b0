/*
 * Provides the graphics page's controls with their own display rules: the image shift summary, the
 * zoom value and slider, the toner save controls, the image type preview and the colour correction
 * handling. They share no state with each other but read the current settings through the data
 * manager, mostly by CurrentOption, where a failed read looks like an empty value. The preview is
 * table driven: its constructor fills two maps, and each later request combines option bits into a
 * key and looks up a picture.
 */
#include "ui/dialogcontrols/graphics_controls.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "constraints/cst_info.h"
#include "platform/dialog.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "settings/rule_helpers.h"

namespace Qvpf {

namespace {

std::string CurrentOption(IDataMgr* data_mgr, const char* feature) {
  std::string value;
  if (!data_mgr || data_mgr->GetCurrentOption(feature, value) != S_OK) value.clear();
  return value;
}

// Expects a data manager; BuildSummary returns early without one.
std::u16string FeatureName(IDataMgr* data_mgr, const char* feature) {
  std::u16string name;
  if (!data_mgr->GetFeatureDisplayNameW(feature, name)) name.clear();
  return name;
}

std::u16string Ascii(const char* text) {
  std::u16string out;
  // Going through unsigned char keeps a byte above 127 from turning into a huge code unit where
  // char is signed.
  for (; *text; ++text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Image shift
// ---------------------------------------------------------------------------

int ShiftInDisplayUnits(int stored, bool inches) {
  if (!inches) return stored;
  // Hundredths of an inch: |v| x 1000 / 254, rounded by +5 / 10, in 64 bits
  // so that the magnitude of INT_MIN fits.
  const std::int64_t magnitude = stored < 0 ? -static_cast<std::int64_t>(stored) : stored;
  // 254 gives 1000 and then 100, which is 1.00 inch; 100 gives 393 and then 39. The sign is put
  // back last, so that -100 rounds to -39 just as 100 rounds to 39.
  const std::int64_t converted = (magnitude * 1000 / 254 + 5) / 10;
  return static_cast<int>(stored < 0 ? -converted : converted);
}

bool CEditBox_ImageShiftSummary::UnitsAreInches() {
  std::vector<std::string> values;
  // The unit comes from the feature's "DefaultOption" attribute, not from a current option; if it
  // cannot be read, millimetres are used.
  return dataMgr && dataMgr->GetFeatureAttribute("Units", "DefaultOption", values) == S_OK && !values.empty() &&
         values.front() == "Inches";
}

void CEditBox_ImageShiftSummary::FormatValue(int value, std::u16string& out) {
  // Inches take one decimal more than millimetres. With decimalDigits at 1, a value of 39 is
  // "0.39" in inches, and 100 is "10.0" in millimetres. The inches member must be set before the
  // call, as BuildSummary does.
  const int decimals = decimalDigits + (inches ? 1 : 0);
  std::int64_t divisor = 1;
  for (int i = 0; i < decimals; ++i) divisor *= 10;
  const std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  char buffer[256];
  const long long whole = magnitude / divisor;
  const long long part = magnitude % divisor;
  if (decimals == 1) {
    // The sign is written separately, because a whole part of 0 would lose it: -5 with one decimal
    // is "-0.5".
    std::snprintf(buffer, sizeof buffer, "%s%lld.%1lld", value < 0 ? "-" : "", whole, part);
  } else {
    std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", value < 0 ? "-" : "", whole, part);
  }
  out = Ascii(buffer);
}

std::u16string CEditBox_ImageShiftSummary::BuildSummary() {
  std::u16string text;
  if (!dataMgr) return text;
  std::string specify;
  if (dataMgr->GetCurrentOption("SpecifyPrintPosition", specify) == S_OK) {
    std::u16string option;
    if (!dataMgr->GetOptionDisplayNameW("SpecifyPrintPosition", specify, option)) option.clear();
    text += FeatureName(dataMgr, "PrintPositionTitle") + u": " + option + u"\r\n";
  }
  // The shift values are shown only for the "Adjust" position; otherwise the summary ends after
  // its first line.
  if (CurrentOption(dataMgr, "PrintPosition") != "Adjust") return text;
  inches = UnitsAreInches();
  const std::u16string unit = inches ? u"\"" : u"mm";
  text += FeatureName(dataMgr, "AdjustPrintPosition") + u": ";
  const struct {
    const char* feature;
    const char16_t* label;
  } shifts[] = {{"LeftRightShift", u"X:"}, {"UpDownShift", u", Y:"}};
  for (const auto& shift : shifts) {
    int stored = 0;
    if (dataMgr->GetCurrentOptionInt(shift.feature, stored) != S_OK) stored = 0;
    std::u16string number;
    // In millimetres with one decimal, stored shifts of 100 and -50 read "X:10.0mm, Y:-5.0mm"; in
    // inches they read 0.39 and -0.20. A shift that cannot be read counts as 0.
    FormatValue(ShiftInDisplayUnits(stored, inches), number);
    text += shift.label + number + unit;
  }
  return text;
}

LRESULT CEditBox_ImageShiftSummary::Update(CMsgInfo&) {
  const unsigned char flags = GetDisplayFlags();
  CEditBox::RefreshList(flags, false);
  const std::u16string text = BuildSummary();
  // Set after the base refresh, so the summary replaces whatever text that left in the box.
  if (controlWindow) SetWindowTextW(controlWindow, text.c_str());
  ApplyDisplayState();
  return 1;
}

// ---------------------------------------------------------------------------
// Application zoom
// ---------------------------------------------------------------------------

bool CEditBox_AppZoomValue::Validate() {
  // The value is checked only while the graphics tab is named in "CurrentDisplay"; elsewhere it
  // passes, so it cannot hold up another page.
  if (CurrentOption(dataMgr, "CurrentDisplay").find("TAB_T005_Graphics") == std::string::npos) return true;
  return Base::Validate();
}

void CSliderCtrl_AppZoomValue::ApplyDisplayState() {
  const DisplayState state = GetDisplayState();
  if (dialogWindow) {
    // The slider's companion items follow its state, both end ids included; ids the dialog lacks
    // are skipped. The state is read once so that they all agree.
    for (int id = kAppZoomCompanionFirst; id <= kAppZoomCompanionLast; ++id) {
      if (HWND item = GetDlgItem(dialogWindow, id)) SetDisplayState(state, item);
    }
  }
  SetDisplayState(state, nullptr);
}

// ---------------------------------------------------------------------------
// Toner save
// ---------------------------------------------------------------------------

void ApplyToTonerSaveTitle(CCtrlBase& control, const char* title_feature, DisplayState state) {
  IDataMgr* data = control.GetDataMgr();
  HWND dialog = control.GetDialogWindow();
  if (!data || !dialog) return;
  // A layout without the title item: only the control itself.
  const CLayoutQuery layout(data);
  std::string feature;
  // The check box and the combo box share one title item. Comparing the feature lets only the
  // control whose title the layout really shows change it, so the other one cannot overwrite its
  // state.
  if (!layout.GetLayoutFeature(kTonerSaveTitleItem, feature) || feature != title_feature) return;
  std::u16string libraries;
  DWORD id = 0;
  if (!layout.GetLayoutResource(kTonerSaveTitleItem, "Resource", libraries, id) || id == 0) return;
  if (HWND title = GetDlgItem(dialog, static_cast<int>(id))) control.SetDisplayState(state, title);
}

void CCheckBox_TonerSave::ApplyDisplayState() {
  const DisplayState state = GetDisplayState();
  ApplyToTonerSaveTitle(*this, "TonerSaveTitle", state);
  SetDisplayState(state, nullptr);
}

void CComboBox_TonerSave::ApplyDisplayState() {
  const DisplayState state = GetDisplayState();
  ApplyToTonerSaveTitle(*this, "TonerSaveTitleComboBox", state);
  SetDisplayState(state, nullptr);
}

// ---------------------------------------------------------------------------
// Image-type preview
// ---------------------------------------------------------------------------

namespace {

// The bits are laid out to be combined by OR: quality uses 0 to 4, image type or colour correction
// uses multiples of 8 up to 40, and larger values select the mode. A new option must keep out of
// the other groups' bits.
struct OptionBitsRow {
  const char* option;
  std::uint32_t bits;
};

// Option name -> key bits; "Standard" serves both the image type and the
// image quality.
constexpr OptionBitsRow kOptionBits[] = {
    {"Gray", 0},
    {"Auto", 128},
    {"Standard", 0},
    {"Photo", 8},
    {"Presentation", 16},
    {"Web", 24},
    {"CAD", 32},
    {"POP", 40},
    {"HighSpeed", 1},
    {"HighResolution", 2},
    {"HighQuality", 3},
    {"HalfSpeed", 4},
    {"General", 0},
    {"Expert", 64},
    {"Perceptual", 0},
    {"Saturation", 8},
    {"RelativeColorimetric", 16},
    {"AbsoluteColorimetric", 24},
    {"Recommended", 0},
    {"ICMAdjustment", 256},
    {"CMSAdjustment", 512},
    {"ComplementaryColorConversion", 768},
};

// One key base with its pictures for the three quality columns (standard
// and high speed; high resolution; high quality and half speed), for a
// PostScript and for any other page description.
struct PreviewRow {
  // The key without its quality: 136 is 128 | 8 for "Photo", 200 is 192 | 8 for "Saturation".
  // Bases lie at least 8 apart, so adding a quality of 0 to 4 never runs into the next row.
  std::uint32_t base;
  int ps[3];
  int other[3];
};

constexpr PreviewRow kPreviewRows[] = {
    {0, {59029, 59030, 59031}, {59029, 59030, 59031}},   {128, {59026, 59027, 59028}, {59063, 59065, 59064}},
    {136, {59032, 59033, 59034}, {59066, 59068, 59067}}, {144, {59035, 59036, 59037}, {59072, 59074, 59073}},
    {152, {59038, 59039, 59040}, {59078, 59080, 59079}}, {160, {59041, 59042, 59043}, {59075, 59077, 59076}},
    {168, {59044, 59045, 59046}, {59069, 59071, 59070}}, {192, {59038, 59039, 59040}, {59078, 59080, 59079}},
    {200, {59047, 59048, 59049}, {59047, 59048, 59049}}, {208, {59032, 59033, 59034}, {59066, 59068, 59067}},
    {216, {59050, 59051, 59052}, {59050, 59051, 59052}},
};

// The quality bits -> the column of a row.
constexpr int kQualityColumn[5] = {0, 0, 1, 2, 2};

// The adjustment keys, which carry no quality.
constexpr std::pair<std::uint32_t, int> kAdjustmentKeys[] = {{384, 59054}, {640, 59053}, {896, 59055}};

}  // namespace

CBitmapCtrl_ImageTypePreview::CBitmapCtrl_ImageTypePreview(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                                           std::string item)
    : bases::CBitmapCtrl(owner_info, data_mgr, dialog, std::move(item)) {
  for (const OptionBitsRow& row : kOptionBits) optionBits.emplace(row.option, row.bits);
  // The language is read once here and decides which picture column fills the map, while
  // ComputeKey reads it anew each time.
  const bool ps = CurrentOption(data_mgr, "PDLKind") == "PS";
  for (const PreviewRow& row : kPreviewRows) {
    for (std::uint32_t quality = 0; quality < 5; ++quality) {
      const int column = kQualityColumn[quality];
      // Base 128 with quality 2 uses column 1 and stores key 130: picture 59027 for PostScript,
      // 59065 otherwise.
      previewIds.emplace(row.base + quality, ps ? row.ps[column] : row.other[column]);
    }
  }
  for (const auto& [key, id] : kAdjustmentKeys) previewIds.emplace(key, id);
}

std::uint32_t CBitmapCtrl_ImageTypePreview::OptionBits(const char* feature) {
  const auto it = optionBits.find(CurrentOption(dataMgr, feature));
  // An unknown or unreadable option counts as 0, the same as a listed name such as "Gray" or
  // "General".
  return it == optionBits.end() ? 0 : it->second;
}

// Builds the key the constructor's map is searched with, or returns false for an unsupported
// language. For "PS" with colour output, "General", "Photo" and "HighQuality", 3 | 8 | 128 is 139,
// which is row 136 with quality 3 and gives picture 59034.
bool CBitmapCtrl_ImageTypePreview::ComputeKey(std::uint32_t& key) {
  const std::string pdl = CurrentOption(dataMgr, "PDLKind");
  const bool ps = pdl == "PS";
  if (!ps && pdl != "PLW" && pdl != "PCL") return false;
  key = OptionBits("ImageQuality");
  // Without colour bits the key is the quality alone, which falls in the row with base 0; the
  // image type and the modes play no part.
  if (OptionBits("OutputColor") == 0) return true;
  if (ps) {
    if (OptionBits("GraphicsMode") == 0) {
      key |= OptionBits("ImageType") | 128;
    } else {
      key |= OptionBits("RGBColorCorrection") | 192;
    }
    return true;
  }
  const std::uint32_t adjustment = OptionBits("ImageAdjustmentMode");
  if (adjustment == 0) {
    key |= OptionBits("ImageType") | 128;
  } else {
    // "ICMAdjustment" gives 256 | 128 = 384, exactly the stored key. With quality 3 left in, it
    // would be 387, which the map does not hold.
    key = adjustment | 128;  // the quality bits are dropped
  }
  return true;
}

int CBitmapCtrl_ImageTypePreview::GetBitmapId() {
  std::uint32_t key = 0;
  // 0 stands for no picture, both for an unsupported language and for a key without an entry.
  if (!ComputeKey(key)) return 0;
  const auto it = previewIds.find(key);
  return it == previewIds.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------
// Colour-correction lists and the colour Defaults
// ---------------------------------------------------------------------------

int CCstHandler_GraphicsMode::GetConstraintKind(const char* feature) {
  const int kind = CCstHandler_Dialog::GetConstraintKind(feature);
  // "General" hides the control whatever the base handler decided; in the other modes, or without
  // a data manager, the base's kind stands.
  if (dataMgr && IsCurrentOption(dataMgr, "GraphicsMode", "General")) return kConstraintHide;
  return kind;
}

void CButton_DefaultColor::RestoreDefaults() {
  if (dataMgr) {
    // Both profile settings are written before the base restores its defaults; without a data
    // manager only the base part runs.
    dataMgr->SetCurrentOption("MonitorICCSetting", "");
    dataMgr->SetCurrentOption("InputImageICCSetting", "");
  }
  Base::RestoreDefaults();
}

}  // namespace Qvpf
