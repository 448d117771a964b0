/*
 * Applies a chosen favourite to the current settings, tells whether those settings still match it,
 * and draws the drop-down list it is chosen from. The selection lives in the settings
 * FavoriteCurrentSelName and FavoriteCurrentSelID: OnSelChange writes them, and the display
 * information reads them to find the list entry. A choice first runs through ApplyStoredFavorite,
 * which writes the values, settles them with the constraint searches and may rewrite the stored
 * entry; the selection is stored after that. Update repeats the comparison and leaves its answer
 * in IsFavoriteChanged, from which the drawing code decides whether to put a mark before the name.
 */
#include "ui/favorites/favorite_selector.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/code_page_conversion.h"
#include "common/debug_log.h"
#include "common/number_text.h"
#include "constraints/cst_info.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/codepage.h"
#include "platform/gdi.h"
#include "platform/library.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"
#include "settings/text_helpers.h"
#include "ui/shell/commands/ui_cmd_favorite.h"
#include "ui/shell/display/page_services.h"

namespace Qvpf {
namespace {

constexpr char kDefaultList[] = "FavoriteDefaultList";
constexpr UINT kChangedMarkString = 20627;
constexpr UINT kLayoutIconGroup = 20503;

// Settings a favourite keeps that never make the settings differ from it.
constexpr std::array<std::string_view, 19> kIgnoredInComparison = {"FavoriteCurrentSelName",
                                                                   "FavoriteCurrentSelID",
                                                                   "OutputBin",
                                                                   "PJLOutputBin",
                                                                   "DocPropFileName",
                                                                   "SelectedOutputFormCRC",
                                                                   "SelectedFormName",
                                                                   "SelectedFormType",
                                                                   "ICMMethod",
                                                                   "PrinterPreference",
                                                                   "MixPageSize_RM",
                                                                   "ResConversionThreshold",
                                                                   "FontThreshold",
                                                                   "DefaultSource",
                                                                   "SelectedLocalFormWidth",
                                                                   "SelectedLocalFormLength",
                                                                   "Resolution",
                                                                   "TTOption",
                                                                   "ColorMode"};

bool IsIgnoredInComparison(const std::string& feature) {
  return std::find(kIgnoredInComparison.begin(), kIgnoredInComparison.end(), feature) != kIgnoredInComparison.end();
}

void LogLine(const std::string& text) {
  CLog log;
  log << "Favorite: " << text << "\n";
  log.flush();
}

// An empty result may mean no manager, a failed lookup or no values; callers treat these alike.
std::string FirstAttribute(IDataMgr* data_mgr, const std::string& feature, const char* attribute) {
  std::vector<std::string> values;
  if (!data_mgr || data_mgr->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty()) return {};
  return values.front();
}

// The setting's current text as favourites keep it; empty when unreadable.
std::u16string CurrentValue(CUICmd_Favorite& store, IDataMgr* data_mgr, const std::string& feature) {
  std::u16string value;
  if (!ReadFavoriteValue(store, data_mgr, feature, value)) value.clear();
  return value;
}

// The display name of the default predefined favourite.
std::u16string DefaultFavoriteName(IDataMgr* data_mgr) {
  const std::string option = FirstAttribute(data_mgr, kDefaultList, "DefaultOption");
  std::u16string name;
  // The empty test comes first and also covers a null manager, for which FirstAttribute returns
  // nothing, so data_mgr is not used in that case.
  if (option.empty() || !data_mgr->GetOptionDisplayNameW(kDefaultList, option, name)) name.clear();
  return name;
}

}  // namespace

// The icon group serves to find the module that holds the layout icons; the icon itself is then
// loaded from it by its own ID. LoadIconW returns a shared icon, so callers must not destroy it.
HICON LoadFavoriteIcon(IDataMgr* data_mgr, UINT id) {
  std::u16string library;
  if (!data_mgr || !data_mgr->GetResourceDllName(u"Layout", library)) return nullptr;
  HMODULE module = data_mgr->FindResourceModule(library, kLayoutIconGroup, RT_GROUP_ICON, 0);
  if (!module) return nullptr;
  return LoadIconW(module, MAKEINTRESOURCEW(id));
}

// Text that is no number gives 0, the same ID that user favourites carry, so a broken ID makes the
// lookup go by name.
int ParseFavoriteId(const std::string& text) {
  DWORD value = 0;
  if (!ParseUnsigned(text, &value)) return 0;
  return static_cast<int>(value);
}

std::u16string CurrentFavoriteName(IDataMgr* data_mgr) {
  std::u16string name;
  if (!data_mgr || data_mgr->GetCurrentOptionW("FavoriteCurrentSelName", name) != S_OK) name.clear();
  return name;
}

int CurrentFavoriteId(IDataMgr* data_mgr) {
  std::string text;
  if (!data_mgr || data_mgr->GetCurrentOption("FavoriteCurrentSelID", text) != S_OK) return 0;
  return ParseFavoriteId(text);
}

// The result does not say whether something was reset: PCL resets and returns true, PLW resets and
// returns false, and PS resets nothing here and returns true.
bool ResetFavoriteSelection(IDataMgr* data_mgr) {
  if (!data_mgr) return false;
  const bool pcl = IsFeatureOption(data_mgr, "PDLKind", "PCL");
  if (pcl || IsFeatureOption(data_mgr, "PDLKind", "PLW")) {
    // The empty name is a request for the default: UpdateValue later fills in the default
    // predefined favourite's display name.
    data_mgr->SetCurrentOptionW("FavoriteCurrentSelName", u"");
    const std::string fallback = FirstAttribute(data_mgr, "FavoriteCurrentSelID", "DefaultOption");
    if (!fallback.empty()) data_mgr->SetCurrentOption("FavoriteCurrentSelID", fallback);
  }
  return pcl || IsFeatureOption(data_mgr, "PDLKind", "PS");
}

// The settings listed here may be changed by the open-time search without the user being told;
// DocProp is the feature that search is started with.
bool IsSignificantSetting(const std::string& feature) {
  static constexpr std::array<std::string_view, 6> kPseudo = {
      "DocProp",           "PrintPositionBitmap",
      "PJLOutputBin",      "OpenAdvancedPaperSelection",
      "PageLayout_Poster", "FoldingBookletFinishingCreaseBitmap"};
  return std::find(kPseudo.begin(), kPseudo.end(), feature) == kPseudo.end();
}

std::u16string TruncateToNameLength(IDataMgr* data_mgr, const std::u16string& text) {
  const int limit = ParseFavoriteId(FirstAttribute(data_mgr, "FavoriteCurrentSelName", "*MaxLength:"));
  std::u16string cut = text;
  // ParseFavoriteId turns a number above 2147483647 into a negative int, for instance 4294967295
  // into -1; such a limit leaves the text uncut.
  if (limit < 0) return cut;
  // The limit counts characters when PJL carries UTF-8 and bytes of the system code page
  // otherwise. Three Latin letters and two kana are 5 characters but 7 bytes in code page 932, so
  // a limit of 6 keeps them whole in the first case and cuts them in the second.
  if (IsPjlUtf8Enabled(data_mgr)) {
    TruncateToCharCount(cut, static_cast<std::size_t>(limit), true);
  } else {
    TruncateToByteLength(cut, GetACP(), static_cast<std::size_t>(limit));
  }
  return cut;
}

bool CheckFavoriteChanged(IDataMgr* data_mgr, CUICmd_Favorite& store) {
  if (!data_mgr) return false;
  // The flag is lowered before the comparison, so running through all features without a
  // difference leaves it at False. The first real difference raises it and ends the search.
  data_mgr->SetCurrentOption("IsFavoriteChanged", "False");
  const std::u16string name = CurrentFavoriteName(data_mgr);
  const int id = CurrentFavoriteId(data_mgr);
  const bool pcl = IsFeatureOption(data_mgr, "PDLKind", "PCL");
  const FeatureList& features = store.GetFavoriteFeatures();
  CUICmd_Favorite::EntryReader entry(store, name, id);
  std::u16string header_footer_font;
  bool font_read = false;
  for (const std::string& feature : features) {
    if (IsIgnoredInComparison(feature)) continue;
    if (pcl && feature == "WarningDisplaying") continue;
    std::u16string stored;
    bool is_default = true;
    entry.GetValue(feature, stored, is_default);
    const std::u16string current = CurrentValue(store, data_mgr, feature);
    if (current == stored) continue;
    // An empty stored font stands for the font name in string 20540. If the current font is that
    // name, the settings still match; a stored font that differs from the current one counts as a
    // change. The string is loaded on first need, and font_read also remembers a load that gave
    // nothing.
    if (feature == "HFFont" && stored.empty()) {
      if (!font_read) {
        if (!data_mgr->GetString(20540, header_footer_font)) header_footer_font.clear();
        font_read = true;
      }
      if (current == header_footer_font) continue;
    }
    data_mgr->SetCurrentOption("IsFavoriteChanged", "True");
    return true;
  }
  return false;
}

// An entry that is not stored is turned away before any setting is touched. Otherwise the order is
// fixed: the values are written, the resolution is settled, and the open-time search then works on
// the outcome. A refusal outranks an adjustment in the result, so when both occur only message 112
// appears and the stored entry is not rewritten.
FavoriteApplyResult ApplyStoredFavorite(IDataMgr* data_mgr, CUICmd_Favorite& store, const std::u16string& name, int id,
                                        HWND parent) {
  if (!data_mgr || !store.IsStoredEntry(name, id)) return FavoriteApplyResult::kNotStored;
  // This is a copy because FilterHeaderFooter edits the list it is given; the store's own feature
  // list stays whole.
  FeatureList features = store.GetFavoriteFeatures();
  store.FilterHeaderFooter(features);

  // A value that cannot be read is skipped; the others are applied.
  std::vector<std::pair<std::string, std::u16string>> values;
  std::vector<std::string> unreadable;
  if (!ReadStoredFavorite(store, name, id, features, values, &unreadable)) {
    for (const std::string& feature : unreadable) {
      LogLine("\"" + WideToUtf8(name) + "\" holds an unreadable value of \"" + feature + "\"; skipped");
    }
  }

  bool refused = false;
  for (const auto& [feature, value] : values) {
    // Customization is asked value by value. A refused value leaves its setting as it is, while
    // the other values of the favourite are still applied.
    if (IsOptionChangeAllowedByCustomization(data_mgr, feature, WideToUtf8(value))) {
      WriteFavoriteValue(store, data_mgr, feature, value);
    } else {
      refused = true;
    }
  }

  // The resolution is settled again for what the favourite set.
  std::string resolution;
  // The current resolution is passed to the search as if it had just been chosen, and the
  // solutions are written at once, so the open-time search below starts from settings that agree
  // with it. An unreadable resolution skips the step.
  if (data_mgr->GetCurrentOption("DriverResolution", resolution) == S_OK) {
    CFinalSolutionsInfo settled;
    data_mgr->FindFinalSolutions(nullptr, 0, "DriverResolution", resolution, settled);
    for (const auto& [feature, option] : settled.GetSolutions()) data_mgr->SetCurrentOption(feature, option);
  }

  CFinalSolutionsInfo changes;
  data_mgr->FindFinalSolutions(nullptr, 0, "DocProp", "OPEN", changes);
  // The changes of the open-time search alone, for the rewrite.
  const std::vector<CFinalSolutionsInfo::Solution> found = changes.GetSolutions();
  CFavoriteFromReg source(store, name, id);
  FeatureList dropped;
  bool changed = false;
  // This must stand between the copy of the search result and the loop that writes the changes: it
  // may alter the changes, and it supplies the dropped features and the changed flag used below.
  store.KeepCurrentHeaderFooter(source, changes, dropped, changed);
  for (const auto& [feature, option] : changes.GetSolutions()) {
    // An empty option keeps the position as it stands.
    if (!option.empty()) WriteFavoriteValue(store, data_mgr, feature, Utf8ToWide(option));
    // This is tested for an empty option too, so a change that writes nothing can still lead to a
    // message.
    if (IsSignificantSetting(feature)) changed = true;
  }

  const std::u16string library = StringLibraryName(data_mgr);
  if (refused) {
    CCstMessage_112(data_mgr, library, parent).Show();
    return FavoriteApplyResult::kRefused;
  }
  // Adjustments to insignificant settings alone have been written by now, but the user hears
  // nothing of them.
  if (!changed) return FavoriteApplyResult::kApplied;
  // For a predefined favourite the user is told of the changes and not asked, and the stored entry
  // is left alone.
  if (store.IsPredefinedId(id)) {
    CCstMessage_60(data_mgr, library, parent, "Favorites", name).ShowForItem(changes.GetSolutions());
    return FavoriteApplyResult::kAdjustedPredefined;
  }
  // Declining leaves the stored entry as it was, while the current settings keep the adjustments
  // already written above.
  if (!CCstMessage_59(data_mgr, library, parent, "Favorites", name).ShowForItem(changes.GetSolutions())) {
    return FavoriteApplyResult::kAdjustedKept;
  }
  for (const std::string& feature : dropped) source.RemoveValue(feature);
  // The rewrite uses the untouched search result, so what KeepCurrentHeaderFooter did to the list
  // of changes is not stored. DocProp merely started the search and is no setting to keep.
  for (const auto& [feature, option] : found) {
    if (feature == "DocProp") continue;
    const std::u16string value = Utf8ToWide(option);
    if (feature == "PaperSize") store.SetEntryPaperSize(name, id, feature, value);
    store.SetEntryValue(name, id, feature, value);
  }
  return FavoriteApplyResult::kAdjustedRewritten;
}

// ---------------------------------------------------------------------------
// The selector's display information

bool CDspInfo_SelectFavoriteName::SetFeatureName(const std::string& name) {
  const bool renamed = CDspInfo::SetFeatureName(name);
  // The refresh has its own statement because inside the || below it would be skipped whenever the
  // name had changed.
  const bool options = RefreshOptionList();
  return renamed || options;
}

bool CDspInfo_SelectFavoriteName::BuildOptionList(std::vector<Entry>& out) {
  CUICmd_Favorite store(dataMgr);
  std::vector<FavoriteEntry> stored;
  if (!ListFavorites(store, stored)) return false;
  for (const FavoriteEntry& entry : stored) {
    // The ID becomes the keyword and the name the display text. Both are needed to identify an
    // entry, since user favourites share the ID 0.
    out.push_back(Entry{std::to_string(entry.id), entry.name, kStateNormal});
  }
  return true;
}

bool CDspInfo_SelectFavoriteName::UpdateValue() {
  std::u16string name = CurrentFavoriteName(dataMgr);
  if (name.empty()) {
    name = DefaultFavoriteName(dataMgr);
    dataMgr->SetCurrentOptionW("FavoriteCurrentSelName", name);
  }
  const int id = CurrentFavoriteId(dataMgr);
  unsigned index = 0;
  for (unsigned i = 0; i < entries.size(); ++i) {
    // The ID decides, and the name is compared for ID 0 alone. Given the entries 0/A, 0/B and 3/C,
    // the selection 0/B gives index 1, and ID 3 gives index 2 whatever the name setting holds. A
    // user name that is no longer listed matches nothing and falls back to index 0.
    if (ParseFavoriteId(entries[i].keyword) != id) continue;
    if (id == 0 && entries[i].displayName != name) continue;
    index = i;
    break;
  }
  if (index == selectedIndex) return false;
  selectedIndex = index;
  return true;
}

bool CDspInfo_SelectFavoriteName::Reload() {
  const bool options = RefreshOptionList();
  // The selection is looked up in the list just reloaded, so it has to come second, and it must
  // run even if the options already differ.
  const bool selection = UpdateValue();
  return options || selection;
}

// ---------------------------------------------------------------------------
// The selector

CComboBox_SelectFavoriteName::CComboBox_SelectFavoriteName(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                                           std::string item)
    : CComboBox(owner_info, data_mgr, dialog, std::move(item)),
      favorites(data_mgr ? std::make_unique<CUICmd_Favorite>(data_mgr) : nullptr) {}

CComboBox_SelectFavoriteName::~CComboBox_SelectFavoriteName() = default;

bool CComboBox_SelectFavoriteName::Initialize(CToolTip* tooltip) {
  // Returning early on a second call also keeps the window from being shifted by the edition
  // offset twice.
  if (HasDspInfo()) return true;
  if (!dataMgr) return false;
  auto info = std::make_unique<CDspInfo_SelectFavoriteName>(dataMgr, nullptr);
  // SetFeatureName loads the options that UpdateValue then searches, so these two calls cannot
  // change places.
  info->SetFeatureName(LayoutFeature());
  info->UpdateValue();
  dspInfo = std::move(info);
  if (controlWindow) FillList(false);
  SetToolTip(tooltip);
  AddToolTip();
  // The edition moves the selector and its title on the paper-output tab.
  EditionItemOffset offset;
  if (GetEditionItemOffset(dataMgr, offset)) {
    ShiftWindow(POINT{offset.x, offset.y}, controlWindow);
    if (titleWindow) ShiftWindow(POINT{offset.x, offset.y}, titleWindow);
  }
  if (!IsAvailable()) {
    SetDisplayState(kStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CComboBox_SelectFavoriteName::Update(CMsgInfo&) {
  if (!dspInfo) return 0;
  unsigned char flags = GetDisplayFlags();
  auto* info = static_cast<CDspInfo_SelectFavoriteName*>(dspInfo.get());
  if (info->RefreshOptionList()) flags |= kFlagOptionStatesChanged;
  const bool selection = info->UpdateValue();
  // The comparison follows UpdateValue, which may have filled in the default name. Its return
  // value is not needed here, because GetDrawnText reads the IsFavoriteChanged setting.
  if (favorites) CheckFavoriteChanged(dataMgr, *favorites);
  // The mark can come or go while the options and the selection stay the same, so the control is
  // redrawn each time.
  if (controlWindow) RedrawWindow(controlWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOFRAME);
  Refresh(flags, selection);
  return 0;
}

LRESULT CComboBox_SelectFavoriteName::OnSelChange(CMsgInfo& message) {
  if (!dspInfo || !controlWindow) return 1;
  const LRESULT selected = SendMessageW(controlWindow, CB_GETCURSEL, 0, 0);
  if (selected < 0) return 1;
  // The list position is not the option index; the display information translates it, as the
  // drawing methods do too.
  const unsigned option = dspInfo->IndexFromPosition(static_cast<unsigned>(selected));
  const std::u16string name = dspInfo->GetOptionDisplayName(option);
  const int id = ParseFavoriteId(dspInfo->GetOptionKeyword(option));
  {
    CUICmd_Favorite store(dataMgr);
    lastResult = ApplyStoredFavorite(dataMgr, store, name, id, dialogWindow);
  }
  // The selection is written last and whatever the result was, so a value that the apply step may
  // have given these two settings does not stand.
  dataMgr->SetCurrentOptionW("FavoriteCurrentSelName", name);
  dataMgr->SetCurrentOptionInt("FavoriteCurrentSelID", id);
  message.PostRefresh();
  return 1;
}

UINT CComboBox_SelectFavoriteName::EntryIconId(const std::u16string& name, int id) {
  std::string option;
  std::vector<std::string> values;
  bool found = false;
  // A predefined favourite takes its picture from its own option, all others from the attribute of
  // the whole feature. A predefined option without the attribute gets no icon; it does not fall
  // back to the feature's.
  if (favorites && favorites->FindPredefinedOption(name, id, option)) {
    found = dataMgr->GetOptionAttribute(kDefaultList, option, pictureAttribute, values) == S_OK && !values.empty();
  } else {
    found = dataMgr->GetFeatureAttribute(kDefaultList, pictureAttribute, values) == S_OK && !values.empty();
  }
  if (!found) return 0;
  DWORD number = 0;
  if (!ParseUnsignedDecimal(values.front(), &number)) return 0;
  // Resource IDs are 16 bits wide, so higher bits are dropped: 70000 becomes 4464. The result 0
  // tells DrawItemIcon to draw nothing.
  return number & 0xFFFF;
}

void CComboBox_SelectFavoriteName::DrawItemIcon(DRAWITEMSTRUCT& item) {
  if (!dspInfo) return;
  const unsigned option = dspInfo->IndexFromPosition(item.itemID);
  const UINT icon_id =
      EntryIconId(dspInfo->GetOptionDisplayName(option), ParseFavoriteId(dspInfo->GetOptionKeyword(option)));
  if (icon_id == 0) return;
  if (HICON icon = LoadFavoriteIcon(dataMgr, icon_id)) PaintItemIcon(item, icon);
}

void CComboBox_SelectFavoriteName::PaintItemIcon(DRAWITEMSTRUCT& item, HICON icon) {
  DrawIconEx(item.hDC, item.rcItem.left - 1, item.rcItem.top - 1, icon, GetSystemMetrics(SM_CXICON),
             GetSystemMetrics(SM_CYICON), 0, nullptr, DI_NORMAL);
}

void CComboBox_SelectFavoriteName::DrawItemText(DRAWITEMSTRUCT& item) {
  if (!dspInfo) return;
  SetBkMode(item.hDC, TRANSPARENT);
  const std::u16string text = GetDrawnText(item.itemID, (item.itemState & ODS_COMBOBOXEDIT) != 0);
  // AdjustTextRect moves the left edge in the item itself, so it has to run before the text is
  // drawn. DT_NOPREFIX below shows an ampersand in a name as it is.
  AdjustTextRect(item);
  DrawTextW(item.hDC, text.c_str(), -1, &item.rcItem, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

std::u16string CComboBox_SelectFavoriteName::GetDrawnText(unsigned position, bool selection_field) {
  if (!dspInfo) return {};
  std::u16string text = SelectTextVariant(dspInfo->GetOptionDisplayName(dspInfo->IndexFromPosition(position)));
  // The mark belongs to the closed box's selection field; rows of the open list show the plain
  // name.
  if (selection_field && IsFeatureOption(dataMgr, "IsFavoriteChanged", "True")) {
    std::u16string mark;
    if (!dataMgr->GetString(kChangedMarkString, mark)) mark.clear();
    // The cut is made after the mark is added, so the mark uses up part of the name's length. With
    // a limit of 10 characters, a mark of 2 and a name of 10, the last two characters of the name
    // are lost.
    text = TruncateToNameLength(dataMgr, mark + text);
  }
  return text;
}

void CComboBox_SelectFavoriteName::AdjustTextRect(DRAWITEMSTRUCT& item) {
  // The left edge is set, not moved. With a small icon 16 pixels wide the text starts at 20, the
  // value GetItemTextLeft must also return.
  item.rcItem.left = GetSystemMetrics(SM_CXSMICON) + 4;
}

int CComboBox_SelectFavoriteName::GetItemTextLeft() { return GetSystemMetrics(SM_CXSMICON) + 4; }

// The comment goes into the wideText member, whose buffer the tool tip calls are then given. A
// favourite without a comment yields empty text and still true; false means there is no store to
// ask.
bool CComboBox_SelectFavoriteName::ReadSelectedComment() {
  if (!favorites) return false;
  if (!favorites->GetComment(CurrentFavoriteName(dataMgr), CurrentFavoriteId(dataMgr), wideText)) wideText.clear();
  return true;
}

void CComboBox_SelectFavoriteName::AddToolTip() {
  if (!toolTip || !controlWindow || !ReadSelectedComment()) return;
  toolTip->AddToolWithText(controlWindow, wideText.c_str());
}

void CComboBox_SelectFavoriteName::UpdateToolTipText() {
  if (!toolTip || !controlWindow || !ReadSelectedComment()) return;
  toolTip->UpdateToolText(controlWindow, wideText.c_str());
}

CComboBox_SelectFavoriteName_Pellan::CComboBox_SelectFavoriteName_Pellan(CSystemUIInfo* owner_info, IDataMgr* data_mgr,
                                                                         HWND dialog, std::string item)
    : CComboBox_SelectFavoriteName(owner_info, data_mgr, dialog, std::move(item)) {
  // EntryIconId in the base class reads its picture numbers through this attribute name, so
  // changing it here switches the icons without overriding the lookup.
  pictureAttribute = "*Bitmap2:";
}

namespace {
int DeviceDpi(HDC dc, int index) {
  // Without a device context, or with a resolution of 0 or less, 96 is used, which makes the scale
  // factor 1.
  const int dpi = dc ? GetDeviceCaps(dc, index) : 0;
  return dpi > 0 ? dpi : 96;
}
}  // namespace

void CComboBox_SelectFavoriteName_Pellan::OffsetItemIcon(DRAWITEMSTRUCT& item) {
  const int dpi = DeviceDpi(item.hDC, LOGPIXELSY);
  // The left edge is replaced while the top is moved down, both with fractions dropped. At 144 dpi
  // the left edge becomes 6 and the top moves by 1, since 1.5 is cut; at 192 dpi the values are 8
  // and 2.
  item.rcItem.left = static_cast<int>(dpi / 96.0 * 4);
  item.rcItem.top += static_cast<int>(dpi / 96.0);
}

void CComboBox_SelectFavoriteName_Pellan::AdjustTextRect(DRAWITEMSTRUCT& item) {
  // The text begins 31 pixels in at 96 dpi and 46 at 144 dpi, where 46.5 is cut. GetItemTextLeft
  // repeats this formula and must change along with it.
  item.rcItem.left = static_cast<int>(DeviceDpi(item.hDC, LOGPIXELSX) / 96.0 * 31);
}

int CComboBox_SelectFavoriteName_Pellan::GetItemTextLeft() {
  // No item is being drawn here, so the window's own device context is borrowed for the resolution
  // and released afterwards. Without a window the result is 31.
  HDC dc = controlWindow ? GetDC(controlWindow) : nullptr;
  const int left = static_cast<int>(DeviceDpi(dc, LOGPIXELSX) / 96.0 * 31);
  if (dc) ReleaseDC(controlWindow, dc);
  return left;
}

void CComboBox_SelectFavoriteName_Pellan::PaintItemIcon(DRAWITEMSTRUCT& item, HICON icon) {
  // The shift is made in the caller's item, so anything drawn from the same item afterwards starts
  // from the lowered top edge.
  OffsetItemIcon(item);
  DrawIcon(item.hDC, item.rcItem.left, item.rcItem.top, icon);
}

}  // namespace Qvpf
