/*
 * Runs the booklet trimming controls: their value ranges, the texts that show range and size, and
 * the switches that turn trimming on. Stored lengths are tenths of a millimetre; for inches the
 * texts first convert them to hundredths of an inch and then format them, so the formatting
 * functions expect values already in the shown unit. Switching trimming on also runs
 * ChooseTrimOutputPaper, which may change the booklet's output paper, and its result decides
 * whether the handler goes on. The controls share one setup function that makes their display
 * information.
 */
#include "ui/dialogcontrols/trim_controls.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/text_fill.h"
#include "common/text_transform.h"
#include "constraints/cst_message.h"
#include "constraints/cst_numbered_messages.h"
#include "features/paper_info.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "settings/data_mgr.h"
#include "settings/paper_helpers.h"
#include "ui/controls/check_box.h"
#include "ui/controls/scaled_decimal.h"

namespace Qvpf {
namespace {

// A range or size text is written into at most this many characters.
constexpr std::size_t kShortTextLimit = 127;
constexpr std::size_t kTrimValueLimit = 63;

bool ReadOption(IDataMgr* data_mgr, const char* feature, std::string& option) {
  return data_mgr && data_mgr->GetCurrentOption(feature, option) == S_OK;
}

bool ReadInt(IDataMgr* data_mgr, const char* feature, int& value) {
  return data_mgr && data_mgr->GetCurrentOptionInt(feature, value) == S_OK;
}

std::u16string DecimalSeparator(IDataMgr* data_mgr) {
  std::u16string separator;
  if (!data_mgr || data_mgr->GetCurrentOptionW("DecimalComma", separator) != S_OK || separator.empty()) {
    separator = u".";
  }
  return separator;
}

// Copies one byte to one UTF-16 unit, which is right only for ASCII, such as the sign, digits and
// point that FormatTrimValue passes.
std::u16string Widen(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// The paper sizes a booklet is trimmed from as they are.
bool IsStandardTrimPaper(const std::string& paper) {
  static constexpr std::array<const char*, 8> kPapers = {"A3", "A4",        "A5",     "B4",
                                                         "B5", "Statement", "Letter", "Tabloid"};
  return std::find(kPapers.begin(), kPapers.end(), paper) != kPapers.end();
}

// Callers stop on kFailed, which means that a setting could not be read and nothing was written.
// The other values let the choice go on; kStandard makes the combo box ask for a refresh of its
// own.
enum class TrimPaperCheck { kFailed, kChanged, kStandard, kNotPostScript };

// Under "PS", a paper other than the standard ones makes the booklet's
// output paper Tabloid (Letter regions) or A3.
TrimPaperCheck ChooseTrimOutputPaper(IDataMgr* data_mgr) {
  std::string pdl;
  if (!ReadOption(data_mgr, "PDLKind", pdl)) return TrimPaperCheck::kFailed;
  if (pdl != "PS") return TrimPaperCheck::kNotPostScript;
  std::string paper;
  if (!ReadOption(data_mgr, "PaperSize", paper)) return TrimPaperCheck::kFailed;
  if (IsStandardTrimPaper(paper)) return TrimPaperCheck::kStandard;
  data_mgr->SetCurrentOption("BookletOutputPaperSize", IsLetterPaperRegion() ? "Tabloid" : "A3");
  return TrimPaperCheck::kChanged;
}

// The display information the trimming controls bind, made once.
template <class Info, class Control>
bool InitializeTrimControl(Control& control, std::unique_ptr<CDspInfo>& dsp_info, IDataMgr* data_mgr, CToolTip* tooltip,
                           HWND window) {
  // Display information that is already there ends the call at once, so a repeated call does not
  // add the tooltip a second time.
  if (dsp_info) return true;
  if (!data_mgr) return false;
  dsp_info = std::make_unique<Info>(data_mgr, nullptr);
  if (tooltip && window) tooltip->AddTool(window);
  if (!control.IsAvailable()) {
    // Hides the control's own window only; a spin box has a second window, which its Initialize
    // hides when it gets false from here.
    control.SetDisplayState(kStateHidden, nullptr);
    return false;
  }
  return true;
}

}  // namespace

// --- Limits and texts ---------------------------------------------------------------

bool IsTrimInches(IDataMgr* data_mgr) {
  std::string units;
  return ReadOption(data_mgr, "Units", units) && units == "Inches";
}

int TenthMmToHundredthInch(int value) {
  const long long magnitude = std::llabs(static_cast<long long>(value));
  // An inch is 254 tenths of a millimetre, so the inner division gives thousandths of an inch, and
  // adding 5 rounds to hundredths: 200 gives 787, then 79. The sign is put back afterwards, so
  // -200 gives -79 and rounding is symmetric.
  const long long inches = (magnitude * 1000 / 254 + 5) / 10;
  return static_cast<int>(value < 0 ? -inches : inches);
}

std::u16string FormatTrimValue(IDataMgr* data_mgr, int value) {
  const bool inches = IsTrimInches(data_mgr);
  const long long magnitude = std::llabs(static_cast<long long>(value));
  const long long unit = inches ? 100 : 10;
  char buffer[kTrimValueLimit + 1];
  // The sign is printed separately because the whole part can be 0 and would lose it: -5 in
  // millimetres gives "-0.5". The inch format pads to two digits, so 5 becomes "0.05" and not
  // "0.5".
  std::snprintf(buffer, sizeof buffer, inches ? "%s%lld.%02lld" : "%s%lld.%1lld", value < 0 ? "-" : "",
                magnitude / unit, magnitude % unit);
  std::u16string text = Widen(buffer);
  const std::size_t point = text.find(u'.');
  // The format writes exactly one point, so the first one found is the decimal point; the
  // separator put in its place may be longer than one character.
  if (point != std::u16string::npos) text.replace(point, 1, DecimalSeparator(data_mgr));
  return text;
}

std::u16string FormatTrimSize(IDataMgr* data_mgr, int value) {
  const bool inches = IsTrimInches(data_mgr);
  return FormatScaledDecimal(value, inches ? 100 : 10, inches ? 2 : 1, DecimalSeparator(data_mgr), false);
}

std::u16string FormatShortText(const std::u16string& format, const std::vector<std::u16string>& texts) {
  std::vector<TextInsert> inserts(texts.begin(), texts.end());
  std::u16string text = FillTextInserts(format, inserts);
  // The limit applies after the inserts are filled in, so an overlong text loses its end, which
  // may include part of an insert.
  if (text.size() > kShortTextLimit) text.resize(kShortTextLimit);
  return text;
}

// --- Display information -------------------------------------------------------------

bool CDspInfo_TrimMirrored::UpdateValue() {
  int stored = 0;
  if (dataMgr->GetCurrentOptionInt(featureName.c_str(), stored) != S_OK) stored = 0;
  // Mirror has to undo itself: it turns the stored value into the shown one here, and Apply uses
  // it to turn the shown value back.
  const int shown = Mirror(stored);
  if (shown == value) return false;
  value = shown;
  return true;
}

bool CDspInfo_TrimMirrored::Apply() {
  int stored = 0;
  if (dataMgr->GetCurrentOptionInt(featureName.c_str(), stored) != S_OK) stored = 0;
  // Compares in shown terms and writes only a real difference. A failed read counts as a stored 0,
  // so nothing is written when the shown value is Mirror(0).
  if (Mirror(stored) == value) return false;
  dataMgr->SetCurrentOptionInt(featureName.c_str(), Mirror(value));
  return true;
}

int CDspInfo_TrimHeight::GetMinValue() const {
  int finish = 0;
  if (!ReadInt(dataMgr, "TrimHeightMinFinishSize", finish)) finish = 0;
  // Both lower bounds must hold, so the larger one wins: a limit of 1000 and a finish size of 1200
  // give 1200. A finish size that cannot be read counts as 0.
  return std::max(GetTrimHeightLimit(maxValue, dataMgr), finish);
}

// --- Boxes ---------------------------------------------------------------------------

bool CSpinEditBox_TrimWidth::Initialize(CToolTip* tooltip) {
  const bool ready = InitializeTrimControl<CDspInfo_TrimWidth>(*this, dspInfo, dataMgr, tooltip, controlWindow);
  // The spin buttons are a window of their own and would stay visible beside a hidden box.
  if (!ready && SpinWindow()) SetDisplayState(kStateHidden, SpinWindow());
  return ready;
}

void CSpinEditBox_TrimWidth::ShowValueMessage() {
  if (!dspInfo) return;
  int maximum = 0;
  int minimum = 0;
  GetRange(maximum, minimum);
  // The label without its accelerator, its "%s" part, second line and
  // trailing blanks.
  const std::u16string label = LabelBeforePlaceholder(RemoveAccelerator(SelectTextVariant(dspInfo->GetDisplayName())));
  CCstMessage_01 message(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  message.ShowFor(label, FormatValue(minimum), FormatValue(maximum));
}

bool CSpinEditBox_TrimHeight::Initialize(CToolTip* tooltip) {
  const bool ready = InitializeTrimControl<CDspInfo_TrimHeight>(*this, dspInfo, dataMgr, tooltip, controlWindow);
  if (!ready && SpinWindow()) SetDisplayState(kStateHidden, SpinWindow());
  return ready;
}

bool CSpinEditBox_AdjustTrimPosition::Initialize(CToolTip* tooltip) {
  const bool ready =
      InitializeTrimControl<CDspInfo_AdjustTrimPosition>(*this, dspInfo, dataMgr, tooltip, controlWindow);
  if (!ready && SpinWindow()) SetDisplayState(kStateHidden, SpinWindow());
  return ready;
}

void CSpinEditBox_AdjustTrimPosition::GetRange(int& maximum, int& minimum) {
  const auto scaled = [](int value) {
    // Multiplies in long long and clamps, so that a very large limit cannot overflow int before it
    // is converted.
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(value) * 10, INT32_MIN, INT32_MAX));
  };
  // Converting ten times the limit and dividing afterwards cuts the extra digit off towards zero
  // instead of rounding: 397 becomes 39, and -397 becomes -39.
  maximum = ToDisplayValue(scaled(GetMaxValue())) / 10;
  minimum = ToDisplayValue(scaled(GetMinValue())) / 10;
}

// --- Texts -----------------------------------------------------------------------------

bool CStaticText_DisplayTrimWidth::Initialize(CToolTip* tooltip) {
  return InitializeTrimControl<CDspInfo_TrimWidth>(*this, dspInfo, dataMgr, tooltip, controlWindow);
}

LRESULT CStaticText_DisplayTrimWidth::Update(CMsgInfo&) {
  if (!dspInfo) return 1;
  GetDisplayFlags();
  const bool inches = IsTrimInches(dataMgr);
  std::u16string unit;
  if (!dataMgr->GetFeatureDisplayNameW(inches ? "Units_Inches" : "Units_Millimeter", unit)) unit.clear();
  int minimum = dspInfo->GetMinValue();
  int maximum = dspInfo->GetMaxValue();
  if (inches) {
    // The limits are converted before formatting, since FormatTrimValue only places the decimal
    // point: 127 to 254 becomes 50 to 100 and is shown as 0.50 to 1.00.
    minimum = TenthMmToHundredthInch(minimum);
    maximum = TenthMmToHundredthInch(maximum);
  }
  std::u16string format;
  if (!dataMgr->GetFeatureDisplayNameW("InputRange", format)) format.clear();
  wideText = FormatShortText(format, {FormatTrimValue(dataMgr, minimum), FormatTrimValue(dataMgr, maximum), unit});
  SetTextBuffer(wideText);
  if (dialogWindow && controlId != 0) SetDlgItemTextW(dialogWindow, controlId, wideText.c_str());
  ApplyDisplayState();
  return 1;
}

LRESULT CStaticText_TrimmingSize::Update(CMsgInfo&) {
  if (!dspInfo) return 1;
  GetDisplayFlags();
  int value = 0;
  if (dataMgr->GetCurrentOptionInt(SizeSetting(), value) != S_OK) value = 0;
  std::u16string unit = u"mm";
  if (IsTrimInches(dataMgr)) {
    unit = u"\"";
    // Unit and value change together here, because FormatTrimSize reads the units again and would
    // divide an unconverted millimetre value by 100.
    value = TenthMmToHundredthInch(value);
  }
  const std::u16string format = SelectTextVariant(dspInfo->GetDisplayName());
  wideText = FillTextInserts(format, {FormatTrimSize(dataMgr, value), unit});
  SetTextBuffer(wideText);
  if (dialogWindow && controlId != 0) SetDlgItemTextW(dialogWindow, controlId, wideText.c_str());
  ApplyDisplayState();
  return 1;
}

// --- Trim switches ----------------------------------------------------------------------

LRESULT CCheckBox_TrimWidth::OnCommand(CMsgInfo& message) {
  if (!dspInfo) return 1;
  CCstMessageCreator creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  const bool ticked = IsDlgButtonChecked(dialogWindow, controlId) == BST_CHECKED;
  // SelectIndex is given the position among the shown options, so the index of the wanted option
  // is first converted with CountShownBefore.
  dspInfo->SelectIndex(&creator, dspInfo->CountShownBefore(FindBooleanOptionIndex(this, ticked)));
  // Unticking skips the paper check and leaves the output paper alone. The tick has already been
  // selected at this point, so a failed check changes the return value but not the choice.
  if (ticked && ChooseTrimOutputPaper(dataMgr) == TrimPaperCheck::kFailed) {
    message.PostRefresh();
    return 0;
  }
  message.PostRefresh();
  return 1;
}

LRESULT CComboBox_TrimWidthHeight::OnSelChange(CMsgInfo& message) {
  if (dspInfo && controlWindow) {
    const LRESULT selected = SendMessageW(controlWindow, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives CB_ERR, which is negative, when no entry is selected; the base class then
    // handles the message alone.
    if (selected >= 0) {
      const std::string option = dspInfo->GetOptionKeyword(dspInfo->IndexFromPosition(static_cast<unsigned>(selected)));
      if (option != "Off") {
        // The paper is settled before the base class takes the choice, in contrast to the check
        // box. A failed check therefore returns without passing the choice on, and the posted
        // refresh brings the box back to the stored option.
        const TrimPaperCheck check = ChooseTrimOutputPaper(dataMgr);
        if (check == TrimPaperCheck::kFailed) {
          message.PostRefresh();
          return 0;
        }
        if (check == TrimPaperCheck::kStandard) message.PostRefresh();
      }
    }
  }
  return Base::OnSelChange(message);
}

}  // namespace Qvpf
