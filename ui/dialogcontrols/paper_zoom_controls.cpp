/*
 * Turns the current options held by the data manager into what the paper and image dialogs show.
 * InitializePaperSizeCombo gives the size list a CDspInfo_PaperSize, which fills in the custom
 * entry's measurements each time its name is asked for. For the zoom line, Update has
 * BuildZoomText compose the text, stores it in zoomText and then writes it to the control;
 * GetToolTipText hands out that same string, so the tooltip repeats the result of the last Update.
 * The colour-correction combo reads the graphics mode again whenever its state is applied.
 */
#include "ui/dialogcontrols/paper_zoom_controls.h"

#include <memory>

#include "features/paper_info.h"
#include "platform/commctrl.h"
#include "platform/dialog.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"
#include "ui/dialogcontrols/text_format.h"

namespace Qvpf {

namespace {

constexpr char kSpecifySize[] = "SpecifySize";

// The texts whose tooltip is always on for PLW drivers.
constexpr const char* kPlwTooltipItems[] = {"TXT_T013_PaperSizeZoomInfo", "TXT_T016_PaperSizeZoomInfo",
                                            "TXT_D061_PaperSizeZoomInfo", "TXT_D060_PaperSizeZoomInfo"};

// Decimal digits and the minus sign are ASCII, so widening each char by itself gives correct
// UTF-16.
std::u16string Decimal(int value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

}  // namespace

// ---------------------------------------------------------------------------
// Paper-size combo
// ---------------------------------------------------------------------------

std::u16string CDspInfo_PaperSize::GetOptionDisplayName(unsigned index) const {
  if (GetOptionKeyword(index) != kSpecifySize) return CDspInfo_Select::GetOptionDisplayName(index);
  int width = 0;
  int length = 0;
  // A failed read sets the measurement back to 0, whatever the call left in the variable. The
  // division by 10 drops the rest: a stored 2159 is shown as 215.
  if (dataMgr->GetCurrentOptionInt("CustomPageWidth", width) != S_OK) width = 0;
  if (dataMgr->GetCurrentOptionInt("CustomPageLength", length) != S_OK) length = 0;
  customText =
      FormatDisplayText(CDspInfo_Select::GetOptionDisplayName(index), {Decimal(width / 10), Decimal(length / 10)});
  return customText;
}

bool InitializePaperSizeCombo(CComboBox& combo, CToolTip* tooltip) {
  // A combo that is already bound is left alone, so later calls replace neither its display
  // information nor its tooltip.
  if (combo.HasDspInfo()) return true;
  IDataMgr* data = combo.GetDataMgr();
  if (!data) return false;
  combo.SetDspInfo(std::make_unique<CDspInfo_PaperSize>(data));
  combo.SetToolTip(tooltip);
  // False is returned both without a data manager and for an unavailable combo; in the second case
  // the combo is already bound and its display state has been applied.
  if (combo.IsAvailable()) return true;
  combo.ApplyDisplayState();
  return false;
}

// ---------------------------------------------------------------------------
// Zoom information
// ---------------------------------------------------------------------------

std::u16string ShortPaperName(const std::u16string& name) {
  // "A4 (210 x 297 mm)" becomes "A4"; a name without a bracket is returned unchanged, trailing
  // blanks included.
  const std::size_t open = name.find(u'(');
  if (open == std::u16string::npos) return name;
  std::u16string out = name.substr(0, open);
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

// Without a data manager every comparison is false, so callers need no null test of their own.
bool CStaticText_ZoomInfo_AdvancePaperSelection::IsSetting(const char* feature, const char* option) {
  return dataMgr && IsCurrentOption(dataMgr, feature, option);
}

bool CStaticText_ZoomInfo_AdvancePaperSelection::LaidOutSeveral() {
  // A setting that cannot be read compares unequal.
  if (!IsSetting("MultipleUp", "None")) return true;
  // Reached only when "MultipleUp" is "None"; an unreadable "MultipleUp" has already counted as
  // several pages.
  return IsSetting("PageLayout", "Booklet");
}

std::u16string CStaticText_ZoomInfo_AdvancePaperSelection::ShortOptionName(const char* feature,
                                                                           const std::string& option) {
  // The data manager is used untested here: BuildZoomText returns before this call when there is
  // none. A failed lookup gives an empty name.
  std::u16string name;
  if (!dataMgr->GetOptionDisplayNameW(feature, option, name)) name.clear();
  return ShortPaperName(name);
}

std::u16string CStaticText_ZoomInfo_AdvancePaperSelection::ZoomString(const std::u16string& format, int zoom) {
  // The limit counts UTF-16 units and includes the format's fixed text. On PLW drivers it applies
  // to the zoom part alone, not to the paper names before it.
  std::u16string text = FormatDisplayText(format, {zoom});
  if (text.size() > kZoomTextLength) text.resize(kZoomTextLength);
  return text;
}

unsigned CStaticText_ZoomInfo_AdvancePaperSelection::FitPercent(const std::string& paper, const std::string& target) {
  IDeviceModelMgr* manager = dataMgr ? dataMgr->GetDeviceModelMgr() : nullptr;
  return manager ? ComputeFitScalePercent(manager, paper, target) : 0;
}

std::u16string CStaticText_ZoomInfo_AdvancePaperSelection::BuildZoomText() {
  if (!dataMgr) return {};
  // Drivers other than PLW show either the several-pages text or a bare percentage, never paper
  // names. An unreadable paper or target size leaves the line empty.
  if (!IsSetting("PDLKind", "PLW")) {
    if (LaidOutSeveral()) return LibraryString(dataMgr, kZoomInfoSeveralText);
    std::string paper;
    if (dataMgr->GetCurrentOption("PaperSize", paper) != S_OK) return {};
    // Without "FitToNewPage" the paper is its own target, and "OutputPaperSize" is not consulted.
    const char* target_feature = IsSetting("FitToNewPage", "On") ? "OutputPaperSize" : "PaperSize";
    std::string target;
    if (dataMgr->GetCurrentOption(target_feature, target) != S_OK) return {};
    return ZoomString(u"%d%%", static_cast<int>(FitPercent(paper, target)));
  }
  std::string paper;
  std::string output;
  if (dataMgr->GetCurrentOption("PaperSize", paper) != S_OK ||
      dataMgr->GetCurrentOption("OutputPaperSize", output) != S_OK) {
    return {};
  }
  std::u16string text = ShortOptionName("PaperSize", paper);
  // The output name is added only when it is a size of its own; otherwise the paper name stands
  // alone.
  if (output != "SameAsPaperSize") {
    text += LibraryString(dataMgr, kZoomInfoOutputText) + ShortOptionName("OutputPaperSize", output);
  }
  // Several pages to a sheet take the place of the percentage, so this test must come before the
  // zoom is worked out.
  if (LaidOutSeveral()) return text + LibraryString(dataMgr, kZoomInfoSeveralText);
  int zoom = 0;
  if (IsSetting("ApplicationZoom", "On")) {
    // When the application sets the zoom, its value is shown instead of a computed one. If it
    // cannot be read, the names are still shown, without a zoom.
    if (dataMgr->GetCurrentOptionInt("SpecifyZoomValue", zoom) != S_OK) return text;
  } else {
    zoom = static_cast<int>(FitPercent(paper, output));
  }
  return text + ZoomString(LibraryString(dataMgr, kZoomInfoZoomFormat), zoom);
}

LRESULT CStaticText_ZoomInfo_AdvancePaperSelection::Update(CMsgInfo&) {
  GetDisplayFlags();
  // The text is stored even when there is no window or control id to write to, so the tooltip does
  // not depend on the control having been written.
  zoomText = BuildZoomText();
  if (dialogWindow && controlId != 0) SetDlgItemTextW(dialogWindow, controlId, zoomText.c_str());
  ApplyDisplayState();
  return 1;
}

LRESULT CStaticText_ZoomInfo_AdvancePaperSelection::GetToolTipText(CMsgInfo& message) {
  if (auto* info = reinterpret_cast<NMTTDISPINFOW*>(message.lParam)) {
    // The tooltip receives a pointer into zoomText, not a copy, so the pointer holds only until
    // zoomText is next changed or destroyed. The cast is needed because lpszText is not const,
    // although the text is only meant to be read.
    info->lpszText = const_cast<LPWSTR>(zoomText.c_str());
  }
  return 0;
}

bool CStaticText_ZoomInfo_AdvancePaperSelection::IsToolTipEnabled() {
  // Both the driver kind and the item name must match; in every other case the base class decides.
  if (IsSetting("PDLKind", "PLW")) {
    for (const char* item : kPlwTooltipItems) {
      if (itemName == item) return true;
    }
  }
  return Base::IsToolTipEnabled();
}

// ---------------------------------------------------------------------------
// Colour-correction combos
// ---------------------------------------------------------------------------

void CComboBox_RGBColorCorrection::ApplyDisplayState() {
  // The base class is skipped in this mode, so its own choice of state cannot replace the dimmed
  // one.
  if (dataMgr && IsCurrentOption(dataMgr, "GraphicsMode", "General")) {
    SetDisplayState(kStateDimmed, nullptr);
    return;
  }
  Base::ApplyDisplayState();
}

LRESULT CComboBox_RGBColorCorrection::Update(CMsgInfo& message) {
  const LRESULT result = Base::Update(message);
  // Runs after the base update so that this state is the last one applied. A combo not yet bound
  // to display information is left as the base update made it.
  if (HasDspInfo()) ApplyDisplayState();
  return result;
}

}  // namespace Qvpf
