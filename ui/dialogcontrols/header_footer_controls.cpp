/*
 * Shows and edits the settings of the text stamped on pages, with the data manager as the store
 * the controls read from and write to. The printed-items list builds setting names from an item's
 * keyword, shows those settings as columns and steps one of them on a double-click. The font list
 * swaps the description's options for font faces and stores the face name. The size box takes its
 * limits from the feature on refresh, then checks typed text against them when focus is lost and
 * on validation. The other controls only shape appearance: caption font, colour swatch and button
 * labels.
 */
#include "ui/dialogcontrols/header_footer_controls.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "common/text_transform.h"
#include "constraints/cst_message.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "ui/devcaps/font_substitute.h"
#include "ui/shell/header_footer_colors.h"

namespace Qvpf {

namespace {

constexpr UINT kDefaultFaceString = 20540;
constexpr UINT kCaptionFaceString = 20555;

// `read` tells a failed read from an option that really is empty, since both return an empty
// string. Having no data manager counts as a failed read.
std::string CurrentOption(IDataMgr* data_mgr, const std::string& feature, bool& read) {
  std::string option;
  read = data_mgr && data_mgr->GetCurrentOption(feature, option) == S_OK;
  return read ? option : std::string();
}

std::u16string Decimal(long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// A decimal attribute of 32-bit range; false when missing or not a number.
bool ReadLimit(const std::string& text, long& out) {
  // strtoll consumes nothing from an empty text and leaves `end` at the terminator, so without
  // this test it would pass as 0.
  if (text.empty()) return false;
  // strtoll sets errno on overflow but never clears it, so an older error would make a good number
  // fail.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<long>(value);
  return true;
}

}  // namespace

UINT HeaderFooterPositionString(const std::string& keyword) {
  static const std::array<std::pair<const char*, UINT>, 6> kPositions = {{
      {"LeftTop", 20521},
      {"Top", 20522},
      {"RightTop", 20523},
      {"LeftBottom", 20524},
      {"Bottom", 20525},
      {"RightBottom", 20526},
  }};
  for (const auto& [name, id] : kPositions) {
    if (keyword == name) return id;
  }
  return 0;
}

// --- Printed items --------------------------------------------------------------

LRESULT CListBox_HFPrintedItems::OnDoubleClick(CMsgInfo& message) {
  if (!GetOwnerFlag() || !dspInfo || !dataMgr) return 1;
  const std::string feature = "HF" + dspInfo->GetOptionKeyword(dspInfo->GetSelectedIndex()) + "ToPrint";
  // This object lives only for the click, so its state, option states and value are brought up to
  // date here, before the dimmed test and the search for the next option use them.
  std::unique_ptr<CDspInfo> to_print = CreateDspInfo(dataMgr, feature, nullptr);
  to_print->SetFeatureName(feature);
  to_print->UpdateState();
  to_print->UpdateOptionStates();
  to_print->UpdateValue();
  if (to_print->GetState() == kStateDimmed) return 1;
  const unsigned next = to_print->NextSelectableIndex();
  CCstMessageCreator creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  // NextSelectableIndex gives an option index while SelectIndex expects a row among the shown
  // options. With option 1 hidden, option 2 is row 1.
  if (to_print->SelectIndex(&creator, to_print->CountShownBefore(next))) {
    // A refresh is posted only for an accepted change. The list is also invalidated, because its
    // second and third columns show settings other than its own feature.
    message.PostRefresh();
    if (controlWindow) InvalidateRect(controlWindow, nullptr, TRUE);
  }
  return 1;
}

// The result has three entries on every path, which DrawItemText relies on when it indexes them. A
// text that cannot be read stays empty.
std::vector<std::u16string> CListBox_HFPrintedItems::LineTexts(unsigned option) {
  std::vector<std::u16string> texts(3);
  if (!dspInfo || !dataMgr) return texts;
  const std::string item = dspInfo->GetOptionKeyword(option);
  if (!dataMgr->GetOptionDisplayNameW(GetFeatureName(), item, texts[0])) texts[0].clear();
  const std::string to_print_feature = "HF" + item + "ToPrint";
  bool read = false;
  const std::string to_print = CurrentOption(dataMgr, to_print_feature, read);
  if (read && !dataMgr->GetOptionDisplayNameW(to_print_feature, to_print, texts[1])) texts[1].clear();
  // "Off" leaves the position column blank. An unreadable setting comes back empty, not "Off", so
  // the position is still looked up in that case.
  if (to_print == "Off") return texts;
  const std::string position = CurrentOption(dataMgr, "HF" + item + "Position", read);
  if (const UINT id = HeaderFooterPositionString(position)) {
    std::u16string text;
    if (dataMgr->GetString(id, text)) texts[2] = SelectTextVariant(text);
  }
  return texts;
}

void CListBox_HFPrintedItems::DrawItemText(const DRAWITEMSTRUCT& item) {
  const std::vector<std::u16string> texts = LineTexts(OptionOfLine(item.itemID));
  const int width = item.rcItem.right;
  // The columns take about a half, a sixth and a third of the row: a width of 300 gives 1 to 150,
  // 151 to 200 and 201 to 300.
  const std::array<std::pair<int, int>, 3> columns = {{
      {1, width / 2},
      {width / 2 + 1, 2 * width / 3},
      {2 * width / 3 + 1, width},
  }};
  // Transparent mode keeps the row's background visible behind the text. The previous mode is put
  // back afterwards because the device context belongs to the caller.
  const int mode = SetBkMode(item.hDC, TRANSPARENT);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    RECT rect{columns[i].first, item.rcItem.top, columns[i].second, item.rcItem.bottom};
    DrawTextW(item.hDC, texts[i].c_str(), static_cast<int>(texts[i].size()), &rect,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
  SetBkMode(item.hDC, mode);
}

// --- Font face ------------------------------------------------------------------

bool CDspInfo_HFFont::SetFeatureName(const std::string& name) {
  // The entries are the fonts, not options of the description.
  if (!CDspInfo::SetFeatureName(name)) return false;
  // The base call comes first because GetCurrentFont, reached through LoadFontOptions, needs the
  // feature name. Clearing matters on repeated calls too, as LoadFontOptions only appends.
  ClearOptions();
  LoadFontOptions();
  return true;
}

void CDspInfo_HFFont::LoadFontOptions() {
  std::unique_ptr<CFontSubstitute> fonts = CreateFontSubstitute(dataMgr, dataMgr->GetPrinterHandle());
  std::vector<std::u16string> names;
  if (fonts) {
    std::vector<std::u16string> device;
    fonts->GetSubstituteFontList(device);
    // The first entry stands for no substitution.
    if (!device.empty()) device.erase(device.begin());
    fonts->GetTrueTypeFontList(names);
    names.insert(names.end(), device.begin(), device.end());
  }
  for (const std::u16string& face : names) entries.push_back(Entry{std::string(), face, kStateNormal});
  // Called for its side effect: an empty or unlisted setting is overwritten with the default face.
  // It has to follow the loop, since every face would count as unlisted against an empty list.
  GetCurrentFont();
}

bool CDspInfo_HFFont::IsListedFont(const std::u16string& face) const {
  for (const Entry& entry : entries) {
    if (entry.displayName == face) return true;
  }
  return false;
}

// This getter may write the setting. The default face is not itself checked against the list, so
// UpdateValue can still find no match and fall back to the first entry.
std::u16string CDspInfo_HFFont::GetCurrentFont() {
  std::u16string face;
  if (dataMgr->GetCurrentOptionW(featureName.c_str(), face) != S_OK) face.clear();
  if (!face.empty() && IsListedFont(face)) return face;
  if (!dataMgr->GetString(kDefaultFaceString, face)) face.clear();
  dataMgr->SetCurrentOptionW(featureName.c_str(), face);
  return face;
}

bool CDspInfo_HFFont::UpdateValue() {
  const std::u16string face = GetCurrentFont();
  unsigned index = 0;
  // The first match wins, which decides the row when a face appears among both the TrueType and
  // the device fonts.
  for (unsigned i = 0; i < entries.size(); ++i) {
    if (entries[i].displayName == face) {
      index = i;
      break;
    }
  }
  if (index == selectedIndex) return false;
  selectedIndex = index;
  return true;
}

bool CDspInfo_HFFont::SelectIndex(CCstMessageCreator*, unsigned position) {
  const unsigned index = IndexFromPosition(position);
  // Choosing the current entry again returns false without a write, and the range test guards the
  // access to `entries` below.
  if (index == selectedIndex || index >= entries.size()) return false;
  selectedIndex = index;
  dataMgr->SetCurrentOptionW(featureName.c_str(), entries[index].displayName);
  return true;
}

// A later call finds the data object in place and returns at once. The first call hands the
// control a CDspInfo_HFFont, which is what fills the list with fonts. An unavailable control still
// gets its display state applied before false is returned.
bool CComboBox_HFFont::Initialize(CToolTip* tooltip) {
  if (HasDspInfo()) return true;
  if (!dataMgr) return false;
  SetDspInfo(std::make_unique<CDspInfo_HFFont>(dataMgr, nullptr));
  SetToolTip(tooltip);
  if (!IsAvailable()) {
    ApplyDisplayState();
    return false;
  }
  return true;
}

// Reads the stored face directly. Unlike GetCurrentFont, it neither checks the list nor
// substitutes the default.
void CComboBox_HFFont::GetCurrentOptionDisplayName(std::u16string& name) {
  const std::string feature = GetFeatureName();
  if (feature.empty() || dataMgr->GetCurrentOptionW(feature.c_str(), name) != S_OK) name.clear();
}

// --- Font size ------------------------------------------------------------------

void CEditComboBox_HFFontSize::RefreshList(unsigned char, bool) {
  SetItemText();
  if (controlWindow && dspInfo) {
    SendMessageW(controlWindow, CB_LIMITTEXT, static_cast<WPARAM>(dspInfo->GetMaxLength()), 0);
  }
  long value = 0;
  // A missing or malformed attribute leaves the previous limit in force. Both limits start at 0,
  // so until they are read only a text worth zero is in range.
  if (ReadLimit(FirstFeatureAttribute("*MinValue:"), value)) minimum = value;
  if (ReadLimit(FirstFeatureAttribute("*MaxValue:"), value)) maximum = value;
}

bool CEditComboBox_HFFontSize::IsValidText(const std::u16string& text) {
  // A size is a number: the empty text is none.
  if (!dspInfo || text.empty()) return false;
  // Allowing digits alone shuts out the signs and leading blanks strtoll would accept, and makes
  // the narrowing to char below lossless.
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  // Leading zeros count towards the length: with a maximum length of 2, "012" fails here although
  // its value is 12.
  const auto length = static_cast<long long>(text.size());
  if (length < dspInfo->GetMinLength() || length > dspInfo->GetMaxLength()) return false;
  long value = 0;
  if (!ReadLimit(std::string(text.begin(), text.end()), value)) return false;
  return value >= minimum && value <= maximum;
}

LRESULT CEditComboBox_HFFontSize::OnEditKillFocus(CMsgInfo& message) {
  if (!dspInfo) return 1;
  const std::u16string text = GetEditText();
  if (IsValidText(text)) {
    long value = 0;
    // The result needs no check, because IsValidText has just parsed the same text.
    ReadLimit(std::string(text.begin(), text.end()), value);
    const std::u16string normal = Decimal(value);
    dspInfo->SetText(normal);
    SetEditText(normal);
    if (dspInfo->Apply()) message.PostRefresh();
    return 1;
  }
  // The message and SetFocus can move the focus and re-enter this handler while the text is still
  // invalid; `reporting` prevents a second message.
  if (reporting || !ShouldCommitOnKillFocus(&message)) return 1;
  reporting = true;
  ShowRangeMessage();
  SetEditText(dspInfo->GetText());
  if (controlWindow) SetFocus(controlWindow);
  reporting = false;
  return 1;
}

// Checks without committing: a valid text is left for OnEditKillFocus to store. A control that is
// not in the normal state passes whatever it contains.
bool CEditComboBox_HFFontSize::Validate() {
  if (!dspInfo || GetDisplayState() != kStateNormal) return true;
  if (IsValidText(GetEditText())) return true;
  reporting = true;
  SetEditText(dspInfo->GetText());
  ShowRangeMessage();
  if (controlWindow) SetFocus(controlWindow);
  reporting = false;
  return false;
}

void CEditComboBox_HFFontSize::ShowRangeMessage() {
  CCstMessage_01 message(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  message.ShowFor(RemoveAccelerator(GetFeatureDisplayName()), Decimal(minimum), Decimal(maximum));
}

// --- Bold and italic --------------------------------------------------------------

CCheckBox_HFFontBoldItalic::~CCheckBox_HFFontBoldItalic() {
  // WM_SETFONT does not transfer ownership, so the font created in OnInitDialog is deleted here.
  if (captionFont) DeleteObject(captionFont);
}

LRESULT CCheckBox_HFFontBoldItalic::OnInitDialog(CMsgInfo& message) {
  const bool italic = LayoutFeature() == "HFFontItalic";
  int dpi = 96;
  if (HDC dc = GetDC(dialogWindow)) {
    dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(dialogWindow, dc);
  }
  if (!captionFont) {
    LOGFONTW font{};
    // A negative height asks for character height, not cell height. Ten points at 96 dpi are 960 /
    // 72, rounded to 13, so -13; at 144 dpi the result is -20.
    font.lfHeight = -MulDiv(10, dpi, 72);
    font.lfWeight = FW_BOLD;
    font.lfItalic = italic ? 1 : 0;
    std::u16string face;
    if (!dataMgr || !dataMgr->GetString(kCaptionFaceString, face)) face.clear();
    // Cutting the name to one character less than the array keeps the last zero of the cleared
    // structure as terminator.
    face = face.substr(0, LF_FACESIZE - 1);
    std::copy(face.begin(), face.end(), font.lfFaceName);
    captionFont = CreateFontIndirectW(&font);
  }
  if (controlWindow && captionFont) {
    SendMessageW(controlWindow, WM_SETFONT, reinterpret_cast<WPARAM>(captionFont), TRUE);
  }
  return Update(message);
}

// --- Colour -----------------------------------------------------------------------

void CComboBox_HFFontColor::DrawItemIcons(DRAWITEMSTRUCT& item) { DrawItemIcon(item); }

void CComboBox_HFFontColor::DrawItemIcon(DRAWITEMSTRUCT& item) {
  COLORREF color = RGB(0, 0, 0);
  if (!HeaderFooterColor(dspInfo->GetOptionKeyword(dspInfo->IndexFromPosition(item.itemID)), color)) {
    color = RGB(0, 0, 0);
  }
  TEXTMETRICW metrics{};
  if (!GetTextMetricsW(item.hDC, &metrics)) return;
  const int side = metrics.tmHeight;
  // The swatch is a square of the text height, centred in the row: a height of 16 in a row of 20
  // starts 2 pixels down.
  const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - side) / 2;
  const int left = item.rcItem.left;
  HBRUSH brush = CreateSolidBrush(color);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old_brush = SelectObject(item.hDC, brush);
  HGDIOBJ old_pen = SelectObject(item.hDC, pen);
  Rectangle(item.hDC, left, top, left + side, top + side);
  // The old objects go back first, because a pen or brush must not be deleted while it is selected
  // into a device context.
  SelectObject(item.hDC, old_pen);
  SelectObject(item.hDC, old_brush);
  DeleteObject(pen);
  DeleteObject(brush);
}

// --- Position ---------------------------------------------------------------------

bool CRadioButtons_HFPosition::SetButtonTexts() {
  if (!dspInfo) return true;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // Buttons and options are paired by index alone, so button i must stand for option i.
    const std::u16string label =
        u"          " + SelectTextVariant(dspInfo->GetOptionDisplayName(static_cast<unsigned>(i)));
    SetDlgItemTextW(dialogWindow, buttons[i].id, label.c_str());
  }
  return true;
}

}  // namespace Qvpf
