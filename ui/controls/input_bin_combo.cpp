/*
 * Shows the input trays in a combo box whose entries carry columns for paper size, type and colour
 * beside the tray name. Initialization stores the list of usable trays as a setting and reads it
 * back; each refresh then collects the column texts per option keyword and measures the column
 * widths. Drawing and the tip text both use these stored texts and widths, so they must be rebuilt
 * before either runs. List positions, option indexes, tray indexes and tray numbers are different
 * values, converted into each other on the way.
 */
#include "ui/controls/input_bin_combo.h"

#include <algorithm>

#include "constraints/cst_handler.h"
#include "constraints/cst_info.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "settings/finishing_rules.h"
#include "settings/paper_helpers.h"
#include "ui/controls/tray_texts.h"

namespace Qvpf {
namespace {

constexpr char kValidTray[] = "ValidTray";
constexpr char kTraySequenceMacro[] = "@CM_InputBin_ADCSequence";
// The column gap in horizontal dialog units.
constexpr int kColumnGapUnits = 8;
// The fixed column starts without the combo extension, in dialog units.
constexpr int kSizeColumnUnits = 71;
constexpr int kTypeColumnUnits = 123;
constexpr int kColorColumnUnits = 164;

bool IsAutoBin(const std::string& bin) { return bin == "Auto" || bin == "Auto_Type_Color"; }

// A failed read gives an empty string, which callers treat as no value.
std::string ReadSetting(IDataMgr* data_mgr, const std::string& name) {
  std::string value;
  if (!data_mgr || data_mgr->GetCurrentOption(name, value) != S_OK) value.clear();
  return value;
}

// A device context of the window (the screen's without one) for the
// lifetime of the object.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  // Not copyable, because two copies would release the same device context twice.
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

}  // namespace

CComboBox_InputBinAndPaperInfo::CComboBox_InputBinAndPaperInfo(CSystemUIInfo* owner_info, IDataMgr* data_mgr,
                                                               HWND dialog, std::string item, bool show_auto_paper_info)
    : CComboBox(owner_info, data_mgr, dialog, std::move(item)), showAutoPaperInfo(show_auto_paper_info) {}

CComboBox_InputBinAndPaperInfo::~CComboBox_InputBinAndPaperInfo() = default;

// The tip passed in is ignored; the control uses its own. The first test keeps an initialized
// control from running the steps below again, since ReadValidTrays appends to its list.
bool CComboBox_InputBinAndPaperInfo::Initialize(CToolTip*) {
  if (HasDspInfo()) return true;
  if (!CComboBox::Initialize(&ownToolTip)) return false;
  BuildValidTrayList();
  ReadValidTrays();
  return true;
}

// Creates the tip window on first use, which needs the control window to exist.
void CComboBox_InputBinAndPaperInfo::SetToolTip(CToolTip* tooltip) {
  if (tooltip && controlWindow && !tooltip->Window()) tooltip->Create(controlWindow, -1);
  CComboBox::SetToolTip(tooltip);
}

// --- The trays that may be shown ----------------------------------------------

void CComboBox_InputBinAndPaperInfo::BuildValidTrayList() {
  // Options that the constraints hide are gathered first and then left out of the tray sequence.
  std::vector<std::string> hidden;
  if (ICstHandler* handler = dataMgr->GetConstraintHandler()) {
    CCstOptionsInfo info;
    if (handler->GetOptionsInfo(nullptr, 0, "InputBin", info)) {
      for (const auto& record : info.GetList()) {
        if (record.state == kConstraintHide) hidden.push_back(record.option);
      }
    }
  }
  std::vector<std::string> sequence;
  if (!dataMgr->EvaluateMacro(kTraySequenceMacro, "InputBin", sequence)) sequence.clear();
  std::string value;
  for (const std::string& bin : sequence) {
    // Each name ends with "#", the last one too, because ReadValidTrays takes only names that are
    // followed by one: "Tray1#Tray2#" gives two trays.
    if (std::find(hidden.begin(), hidden.end(), bin) == hidden.end()) value += bin + "#";
  }
  dataMgr->SetCurrentOption(kValidTray, value);
}

void CComboBox_InputBinAndPaperInfo::ReadValidTrays() {
  const std::string value = ReadSetting(dataMgr, kValidTray);
  std::size_t start = 0;
  for (std::size_t end = value.find('#'); end != std::string::npos; end = value.find('#', start)) {
    validTrays.push_back(value.substr(start, end - start));
    start = end + 1;
  }
}

// Turns a list position into a tray index that starts at 1 and leaves a place for the bypass,
// which counts among the shown options. With Tray1, Tray2, Bypass, Tray3 shown and Tray1, Tray2,
// Tray3 valid, the bypass stands at 3: Tray2 stays 2 and Tray3 moves from 3 to 4. An option that
// is not a valid tray gives -1, which callers must test before asking for a tray number.
int CComboBox_InputBinAndPaperInfo::GetTrayIndex(unsigned position) {
  if (!dspInfo) return -1;
  int bypass_position = -1;
  int counted = 0;
  for (unsigned i = 0; i < dspInfo->GetOptionCount(); ++i) {
    const std::string keyword = dspInfo->GetOptionKeyword(i);
    // Automatic and hidden entries take no place in the count.
    if (IsAutoBin(keyword) || dspInfo->GetOptionState(i) == kStateHidden) continue;
    ++counted;
    if (keyword == "Bypass") {
      bypass_position = counted;
      break;
    }
  }
  const std::string keyword = dspInfo->GetOptionKeyword(dspInfo->IndexFromPosition(position));
  const auto found = std::find(validTrays.begin(), validTrays.end(), keyword);
  if (found == validTrays.end()) return -1;
  const int i = static_cast<int>(found - validTrays.begin()) + 1;
  return i >= bypass_position ? i + 1 : i;
}

DWORD CComboBox_InputBinAndPaperInfo::TrayNumber(int tray_index) {
  return MapTrayNumberByComposition(dataMgr, static_cast<DWORD>(tray_index));
}

// --- The column texts -----------------------------------------------------------

bool CComboBox_InputBinAndPaperInfo::IsOhpPaperType(const std::string& type) {
  // The type alone is not enough: the special display name applies only while PDLKind is PLW.
  return type == "OHP" && ReadSetting(dataMgr, "PDLKind") == "PLW";
}

std::u16string CComboBox_InputBinAndPaperInfo::OhpDisplayName() {
  std::u16string name;
  if (!dataMgr->GetFeatureDisplayNameW("OHPPaperTypeDisplayName", name)) name.clear();
  return name;
}

// Gives an empty line without a size text, so a direction does not appear alone. The result of the
// direction lookup is not tested, since the size is useful without it.
std::u16string CComboBox_InputBinAndPaperInfo::GetTraySizeLine(DWORD tray) {
  std::u16string size, direction;
  if (!GetTraySizeText(TraySettingName("PaperSize_Tray", tray), size, dataMgr, duplicateSizeNames) || size.empty()) {
    return {};
  }
  GetTrayDirectionText(TraySettingName("PaperDirection_Tray", tray), direction, dataMgr);
  return size + u" " + direction;
}

std::u16string CComboBox_InputBinAndPaperInfo::GetTrayTypeLine(DWORD tray) {
  const std::string setting = TraySettingName("PaperType_Tray", tray);
  if (IsOhpPaperType(ReadSetting(dataMgr, setting))) return OhpDisplayName();
  std::u16string text;
  GetTrayTypeText(setting, text, dataMgr);
  return text;
}

std::u16string CComboBox_InputBinAndPaperInfo::GetTrayColorLine(DWORD tray) {
  std::u16string text;
  GetTrayColorText(TraySettingName("PaperColor_Tray", tray), text, dataMgr);
  return text;
}

// Takes the tray index from GetTrayIndex, unlike the line functions above, which take the mapped
// tray number.
bool CComboBox_InputBinAndPaperInfo::HasTrayPaperColor(int tray_index) {
  std::u16string text;
  return GetTrayColorText(TraySettingName("PaperColor_Tray", TrayNumber(tray_index)), text, dataMgr);
}

std::u16string CComboBox_InputBinAndPaperInfo::GetAutoTypeText() {
  const std::string type = ReadSetting(dataMgr, "PaperType");
  // A type of None leaves the column empty instead of showing a name for it.
  if (type.empty() || type == "None") return {};
  if (IsOhpPaperType(type)) return OhpDisplayName();
  std::u16string text;
  GetTrayTypeText("PaperType", text, dataMgr);
  return text;
}

std::u16string CComboBox_InputBinAndPaperInfo::GetAutoColorText() {
  std::u16string text;
  const std::string color = ReadSetting(dataMgr, "PaperColor");
  if (color.empty() || !dataMgr->GetOptionDisplayNameW("PaperColor", color, text)) text.clear();
  return text;
}

// Picks the feature that holds the bypass type before looking up its text. That is
// BypassPaperType, except for the item CMB_D009_OHPPaperTray under PS, where the type comes from
// PaperType if the bypass is the chosen bin and from OHPPaperType otherwise.
std::u16string CComboBox_InputBinAndPaperInfo::GetBypassTypeText() {
  std::string pdl;
  if (dataMgr->GetCurrentOption("PDLKind", pdl) != S_OK) return {};
  std::string feature = "BypassPaperType";
  if (itemName == "CMB_D009_OHPPaperTray" && pdl == "PS") {
    std::string bin;
    if (dataMgr->GetCurrentOption("InputBin", bin) != S_OK) return {};
    feature = bin == "Bypass" ? "PaperType" : "OHPPaperType";
  }
  const std::string option = ReadSetting(dataMgr, feature);
  std::u16string text;
  if (IsOhpPaperType(option)) {
    text = OhpDisplayName();
  } else if (option.empty() || !dataMgr->GetOptionDisplayNameW(feature, option, text)) {
    text.clear();
  }
  // Applied to the special OHP name as well as to ordinary option names.
  StripBracketedPart(text, dataMgr, kTypeBracketsString, true);
  return text;
}

// The conversion depends on the dialog's font; without a dialog, or when the mapping fails, the
// units are returned unchanged as pixels.
int CComboBox_InputBinAndPaperInfo::DialogUnitsX(int units) {
  RECT rect{0, 0, units, 0};
  if (!dialogWindow || !MapDialogRect(dialogWindow, &rect)) return units;
  return rect.right - rect.left;
}

// Rebuilds the texts of each shown option and takes the widest text of each column as its width.
// Hidden options are skipped and so do not widen a column.
void CComboBox_InputBinAndPaperInfo::BuildTrayInfo() {
  if (!dspInfo) return;
  int widest_name = 0, widest_size = 0, widest_type = 0, widest_color = 0;
  for (unsigned i = 0; i < dspInfo->GetOptionCount(); ++i) {
    if (dspInfo->GetOptionState(i) == kStateHidden) continue;
    const std::string keyword = dspInfo->GetOptionKeyword(i);
    std::u16string size, type, color;
    if (keyword == "Auto") {
      if (showAutoPaperInfo) {
        type = GetAutoTypeText();
        color = GetAutoColorText();
      }
    } else if (keyword == "Bypass") {
      type = GetBypassTypeText();
    } else if (keyword != "Interposer") {
      // GetTrayIndex expects a list position, so the option index is converted first.
      const int tray_index = GetTrayIndex(dspInfo->CountShownBefore(i));
      if (tray_index < 0) {
        // Dropping the entry makes GetTrayInfo return null, so that drawing and tip show only the
        // name and no text from an earlier refresh.
        trayInfos.erase(keyword);
        continue;
      }
      const DWORD tray = TrayNumber(tray_index);
      size = GetTraySizeLine(tray);
      type = GetTrayTypeLine(tray);
      if (HasTrayPaperColor(tray_index)) color = GetTrayColorLine(tray);
    }
    widest_name = std::max(widest_name, MeasureTextWidth(dspInfo->GetOptionDisplayName(i)));
    // An existing entry is reused; its three texts are overwritten, also with empty ones.
    std::unique_ptr<CTrayInfo>& info = trayInfos[keyword];
    if (!info) info = std::make_unique<CTrayInfo>();
    info->paperTypeText = type;
    info->paperSizeText = size;
    info->paperColorText = color;
    widest_size = std::max(widest_size, MeasureTextWidth(size));
    widest_type = std::max(widest_type, MeasureTextWidth(type));
    widest_color = std::max(widest_color, MeasureTextWidth(color));
  }
  const int gap = DialogUnitsX(kColumnGapUnits);
  nameColumnWidth = widest_name + gap;
  sizeColumnWidth = widest_size + gap;
  typeColumnWidth = widest_type + gap;
  colorColumnWidth = widest_color + gap;
  WindowDc dc(controlWindow);
  // The same sum that DrawItemText builds up step by step. With an icon of 16, columns of 100, 80,
  // 90 and 50 and a scaled gap of 14, both end at 16 + 100 + 14 + 4 + 80 + 90 + 50 = 354.
  totalWidth = GetSystemMetrics(SM_CXSMICON) + colorColumnWidth + typeColumnWidth + nameColumnWidth + sizeColumnWidth +
               ScaleForDeviceDpi(dc.get(), 14, LOGPIXELSX) + 4;
}

// The pointer is borrowed from trayInfos and is valid until BuildTrayInfo erases that entry.
const CTrayInfo* CComboBox_InputBinAndPaperInfo::GetTrayInfo(const std::string& keyword) const {
  const auto it = trayInfos.find(keyword);
  return it == trayInfos.end() ? nullptr : it->second.get();
}

// --- The refresh cycle ------------------------------------------------------------

LRESULT CComboBox_InputBinAndPaperInfo::Update(CMsgInfo& message) {
  const LRESULT result = CComboBox::Update(message);
  if (controlWindow) {
    // The paper texts can change while the selection stays the same, so the whole control is
    // repainted, and at once.
    InvalidateRect(controlWindow, nullptr, TRUE);
    UpdateWindow(controlWindow);
  }
  return result;
}

// The order matters: the list is refilled first, then the texts and widths are built, then the
// drop-down width and selection are set, and the tip text comes last because it uses those widths.
void CComboBox_InputBinAndPaperInfo::Refresh(unsigned char flags, bool value_changed) {
  if (!dspInfo) return;
  if (controlWindow && (flags & (kFlagRebound | kFlagOptionStatesChanged))) FillList(false);
  // Must come before BuildTrayInfo, whose size lines are looked up with this list.
  duplicateSizeNames = ListDuplicatePaperSizeNames(dataMgr);
  BuildTrayInfo();
  if (controlWindow && IsFeatureOption(dataMgr, "pfsst_UseComboBoxExtension", "On")) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (GetComboBoxInfo(controlWindow, &info)) {
      // The field reaches from the left edge of the item to the right edge of the button. With 3
      // and 200 it is 197 wide, so a total width of 354 sets the flag and widens the drop-down to
      // 354; at equal widths the field's own width is kept.
      const int field = info.rcButton.right - info.rcItem.left;
      textWiderThanField = field < totalWidth;
      dropDownWidth = textWiderThanField ? totalWidth : field;
    }
  }
  if (controlWindow) {
    // The combo box counts only the entries in its list, so the option index is converted to a
    // list position.
    SendMessageW(controlWindow, CB_SETCURSEL, dspInfo->CountShownBefore(dspInfo->GetSelectedIndex()), 0);
  }
  CCtrlBase::Refresh(flags, value_changed);
  UpdateToolTipText();
}

// --- Drawing ---------------------------------------------------------------------

UINT CComboBox_InputBinAndPaperInfo::DirectionIconId(const std::string& direction) {
  const std::string feed = ReadSetting(dataMgr, "pfsst_FeedDirection");
  const bool reversed = feed == "FB" || feed == "FB_BF_PATH";
  if (direction == "SEF") return reversed ? kLongEdgeFeedIcon : kShortEdgeFeedIcon;
  if (direction == "LEF") return reversed ? kShortEdgeFeedIcon : kLongEdgeFeedIcon;
  return 0;
}

HICON CComboBox_InputBinAndPaperInfo::LoadDirectionIcon(const std::string& direction) {
  const UINT id = DirectionIconId(direction);
  if (id == 0) return nullptr;
  HMODULE module = LayoutIconModule(id);
  if (!module) return nullptr;
  return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_SHARED));
}

void CComboBox_InputBinAndPaperInfo::DrawItemIcons(DRAWITEMSTRUCT& item) {
  DrawStateIcon(item);
  const int tray_index = GetTrayIndex(item.itemID);
  // An entry outside the valid trays keeps only its state icon.
  if (tray_index < 0) return;
  std::string direction;
  if (dataMgr->GetCurrentOption(TraySettingName("PaperDirection_Tray", TrayNumber(tray_index)), direction) != S_OK) {
    return;
  }
  HICON icon = LoadDirectionIcon(direction);
  if (!icon) return;
  // With the extension the icon follows the measured name column; otherwise it stands at the fixed
  // start of the size column. In both cases DrawItemText begins the size text further right to
  // leave room for it.
  const int x = IsFeatureOption(dataMgr, "pfsst_UseComboBoxExtension", "On")
                    ? GetSystemMetrics(SM_CXSMICON) + nameColumnWidth + 4
                    : DialogUnitsX(kSizeColumnUnits);
  DrawIcon(item.hDC, x, item.rcItem.top, icon);
  DestroyIcon(icon);
}

// Text too long for its column is cut with an ellipsis. The rectangle is a copy, so the item's own
// bounds stay intact for the next column.
void CComboBox_InputBinAndPaperInfo::DrawColumn(const DRAWITEMSTRUCT& item, const std::u16string& text, int left,
                                                int right) {
  if (text.empty()) return;
  RECT rect = item.rcItem;
  rect.left = left;
  rect.right = right;
  // Keeps the background already painted for the item, such as the selection colour, visible
  // behind the text.
  SetBkMode(item.hDC, TRANSPARENT);
  DrawTextW(item.hDC, text.c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS);
}

// The base class draws the name, and the paper columns are added to its right. An option without
// stored texts keeps just the name.
void CComboBox_InputBinAndPaperInfo::DrawItemText(DRAWITEMSTRUCT& item) {
  CComboBox::DrawItemText(item);
  const std::string keyword = dspInfo->GetOptionKeyword(dspInfo->IndexFromPosition(item.itemID));
  const CTrayInfo* info = GetTrayInfo(keyword);
  if (!info) return;
  const bool extension = IsFeatureOption(dataMgr, "pfsst_UseComboBoxExtension", "On");
  int size_start = 0, type_start = 0, color_start = 0, end = 0;
  // Measured columns fit the texts found by BuildTrayInfo and may run past the closed field; the
  // fixed ones end at the item's right edge.
  if (extension) {
    size_start = GetSystemMetrics(SM_CXSMICON) + nameColumnWidth + ScaleForDeviceDpi(item.hDC, 14, LOGPIXELSX) + 4;
    type_start = size_start + sizeColumnWidth;
    color_start = type_start + typeColumnWidth;
    end = totalWidth;
  } else {
    size_start = DialogUnitsX(kSizeColumnUnits) + ScaleForDeviceDpi(item.hDC, 14, LOGPIXELSX);
    type_start = DialogUnitsX(kTypeColumnUnits);
    color_start = DialogUnitsX(kColorColumnUnits);
    end = item.rcItem.right;
  }
  if (keyword == "Auto") {
    if (!showAutoPaperInfo) return;
    DrawColumn(item, info->paperTypeText, type_start, color_start);
    DrawColumn(item, info->paperColorText, color_start, end);
  } else if (keyword == "Bypass") {
    // The bypass has no colour column, so its type may use all the space up to the end.
    DrawColumn(item, info->paperTypeText, type_start, end);
  } else {
    const int tray_index = GetTrayIndex(item.itemID);
    if (tray_index < 0) return;
    DrawColumn(item, info->paperSizeText, size_start, type_start);
    // In the fixed layout a tray without a colour text lets its type run to the right edge. With
    // the extension the type column is already wide enough, so the columns keep their places.
    const bool type_to_end = !extension && !HasTrayPaperColor(tray_index);
    DrawColumn(item, info->paperTypeText, type_start, type_to_end ? end : color_start);
    if (!type_to_end) DrawColumn(item, info->paperColorText, color_start, end);
  }
}

// --- The tip -----------------------------------------------------------------------

std::u16string CComboBox_InputBinAndPaperInfo::FillToWidth(const std::u16string& text, int width) {
  const int blank = MeasureTextWidth(u" ");
  if (blank <= 0) return text;
  // The half blank rounds to the nearest count. For a width of 100, a text of 61 and a blank of 4,
  // (39 + 2) / 4 gives 10 blanks and a width of 101. A text already wide enough gets none.
  const double missing = width - MeasureTextWidth(text) + 0.5 * blank;
  const int count = static_cast<int>(missing / blank);
  return count > 0 ? text + std::u16string(static_cast<std::size_t>(count), u' ') : text;
}

// Builds the name as one line padded with blanks to the column widths, so that it lines up roughly
// like the drawn entry. An empty text still fills its column and keeps the later ones in place.
void CComboBox_InputBinAndPaperInfo::GetCurrentOptionDisplayName(std::u16string& name) {
  name.clear();
  if (!dspInfo) return;
  const unsigned selected = dspInfo->GetSelectedIndex();
  name = FillToWidth(dspInfo->GetOptionDisplayName(selected), nameColumnWidth);
  const CTrayInfo* info = GetTrayInfo(dspInfo->GetOptionKeyword(selected));
  if (!info) return;
  name += FillToWidth(info->paperSizeText, sizeColumnWidth);
  name += FillToWidth(info->paperTypeText, typeColumnWidth);
  name += FillToWidth(info->paperColorText, colorColumnWidth);
}

}  // namespace Qvpf
