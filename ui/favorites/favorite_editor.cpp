/*
 * Lets the user edit the favourites on a copy held by the dialog and writes the result back when
 * the dialog closes after OK. The dialog loads the cache and passes it as context to its controls,
 * which need it before they can initialise. A click, a new selection or a committed name changes
 * the cache and posts a refresh, on which the display infos read the cache again and the dimming
 * follows the selected entry. List lines, cache indexes and the selection share one numbering, so
 * a line number can be used directly as an index.
 */
#include "ui/favorites/favorite_editor.h"

#include <algorithm>
#include <set>

#include "common/code_page_conversion.h"
#include "common/debug_log.h"
#include "constraints/cst_message.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/library.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"
#include "ui/controls/check_box.h"
#include "ui/favorites/favorite_save_dialog.h"
#include "ui/favorites/favorite_selector.h"

namespace Qvpf {
namespace {

constexpr char kDefaultList[] = "FavoriteDefaultList";
constexpr int kDimOut = 9;
// Icon for entries that are not predefined; a predefined one names its icon in its "*Bitmap:"
// attribute.
constexpr UINT kUserFavoriteIcon = 20642;

void LogLine(const std::string& text) {
  CLog log;
  log << "Favorite: " << text << "\n";
  log.flush();
}

// The default predefined favourite: its display name and "*ID:".
bool DefaultFavorite(IDataMgr* data_mgr, std::u16string& name, int& id) {
  std::vector<std::string> values;
  if (data_mgr->GetFeatureAttribute(kDefaultList, "DefaultOption", values) != S_OK || values.empty()) return false;
  const std::string option = values.front();
  // The name may be filled in even if the ID lookup below fails, so callers must go by the return
  // value and not by the name.
  if (!data_mgr->GetOptionDisplayNameW(kDefaultList, option, name)) return false;
  // Emptied first, so that the option found above cannot be mistaken for an ID.
  values.clear();
  if (data_mgr->GetOptionAttribute(kDefaultList, option, "*ID:", values) != S_OK || values.empty()) return false;
  id = ParseFavoriteId(values.front());
  return true;
}

// An empty text also gives true, because all_of holds for an empty range; a caller that treats
// empty differently must test for it first. 0x3000 is the ideographic space.
bool IsWhiteSpaceOnly(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000; });
}

}  // namespace

// ---------------------------------------------------------------------------
// The cache

CFavoriteDataCache::CFavoriteDataCache(IDataMgr* data_mgr) : dataMgr(data_mgr), store(data_mgr) {}

CFavoriteDataCache::~CFavoriteDataCache() = default;

// Clears the list before asking the store, so a failed load leaves it empty rather than stale. The
// selection index is not touched; UpdateFavoriteSelection has to follow, since it searches the
// entries loaded here.
void CFavoriteDataCache::LoadEntries() {
  entries.clear();
  CUICmd_Favorite::Names names;
  CUICmd_Favorite::Ids ids;
  if (!store.LoadEntries(names, ids)) return;
  for (std::size_t i = 0; i < names.size() && i < ids.size(); ++i) {
    // A key whose name does not decode is nobody's favourite.
    if (names[i].empty()) {
      LogLine("a stored favourite without a readable name is left out");
      continue;
    }
    auto entry = std::make_unique<FavoriteEntry>(names[i], ids[i]);
    // A failed read may have left something in the comment, so it is emptied.
    if (!store.GetComment(names[i], ids[i], entry->comment)) entry->comment.clear();
    entries.push_back(std::move(entry));
  }
}

// Index 0 is set before the tests, so a changed favourite or one that is not in the list both end
// there. On an empty list 0 is out of range, which Selected() answers with null.
void CFavoriteDataCache::UpdateFavoriteSelection() {
  selected = 0;
  if (!IsFeatureOption(dataMgr, "IsFavoriteChanged", "False")) return;
  if (auto index = IndexOf(CurrentFavoriteName(dataMgr), CurrentFavoriteId(dataMgr))) selected = *index;
}

// Appends to both vectors without clearing them, so callers pass empty ones; name i and ID i
// belong to the same entry.
void CFavoriteDataCache::CollectNamesAndIds(CUICmd_Favorite::Names& names, CUICmd_Favorite::Ids& ids) const {
  for (const auto& entry : entries) {
    names.push_back(entry->name);
    ids.push_back(entry->id);
  }
}

void CFavoriteDataCache::Append(std::unique_ptr<FavoriteEntry> entry) {
  if (!entry) return;
  // Must run before the push_back, or the new entry would match its own name. The size is the
  // index it is about to get: with three entries and a name already used by entry 1, the selection
  // becomes 3, ready for renaming.
  if (ContainsName(entry->name)) selected = entries.size();
  entries.push_back(std::move(entry));
}

// Compares the edited name, not the stored one, and exactly, so case matters. Of several equal
// entries the earliest index is returned, which callers use to recognise a later twin.
std::optional<std::size_t> CFavoriteDataCache::IndexOf(const std::u16string& name, int id) const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i]->name == name && entries[i]->id == id) return i;
  }
  return std::nullopt;
}

bool CFavoriteDataCache::ContainsName(const std::u16string& name) const {
  return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry->name == name; });
}

// Null when the list is empty or the index is past its end. The entries live on the heap, so the
// pointer survives reordering and appending, but not the deletion of the entry or a reload.
FavoriteEntry* CFavoriteDataCache::Selected() const {
  return selected < entries.size() ? entries[selected].get() : nullptr;
}

std::size_t CFavoriteDataCache::UserCount() const {
  return static_cast<std::size_t>(
      std::count_if(entries.begin(), entries.end(), [](const auto& entry) { return entry->id == 0; }));
}

void CFavoriteDataCache::DeleteSelected() {
  FavoriteEntry* chosen = Selected();
  if (!chosen || chosen->predefined()) return;
  const std::optional<std::size_t> index = IndexOf(chosen->name, chosen->id);
  if (!index) return;
  // A copy, because the erase below destroys the entry while its stored name and ID are still
  // needed for the store.
  const FavoriteEntry removed = *entries[*index];
  entries.erase(entries.begin() + static_cast<long>(*index));
  std::u16string default_name;
  int default_id = 0;
  const bool has_default = DefaultFavorite(dataMgr, default_name, default_id);
  // An entry that was only added to the list, such as an import not yet saved, is unknown to the
  // store and has nothing to delete there.
  if (store.IsStoredEntry(removed.storedName, removed.id)) {
    if (!store.DeleteUserEntry(removed.storedName, removed.id)) {
      LogLine("the store did not delete \"" + WideToUtf8(removed.storedName) + "\"");
    }
    // Compared with the stored name: an unsaved rename is known only to the cache. If the deleted
    // favourite was the current one, the default takes its place.
    const std::u16string current = CurrentFavoriteName(dataMgr);
    if (has_default && !current.empty() && current == removed.storedName) {
      dataMgr->SetCurrentOptionW("FavoriteCurrentSelName", default_name);
    }
  }
  // Looked up after the erase, so that the index fits the shortened list: a default that stood at
  // 3 is found at 2 once entry 1 is gone.
  const std::optional<std::size_t> fallback = has_default ? IndexOf(default_name, default_id) : std::nullopt;
  selected = fallback.value_or(0);
}

// Swaps the owning pointers and lets the index follow, so the same entry stays selected: an entry
// at 2 goes to 1 and selected becomes 1. The range test also rejects an empty list.
bool CFavoriteDataCache::MoveSelectedUp() {
  if (selected == 0 || selected >= entries.size()) return false;
  std::swap(entries[selected], entries[selected - 1]);
  --selected;
  return true;
}

bool CFavoriteDataCache::MoveSelectedDown() {
  // Written as an addition because size() - 1 would wrap round on an empty list. With four
  // entries, index 3 gives 4 >= 4 and stays where it is.
  if (selected + 1 >= entries.size()) return false;
  std::swap(entries[selected], entries[selected + 1]);
  ++selected;
  return true;
}

// Returns the later entry of a pair, the one to be renamed: names A, B, A give 2. Only the later
// one must be a user entry; the earlier ones are compared whatever their ID, so a predefined name
// ahead of it counts too.
std::optional<std::size_t> CFavoriteDataCache::FindDuplicateUserName() const {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i]->id != 0) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (entries[j]->name == entries[i]->name) return i;
    }
  }
  return std::nullopt;
}

// Brings the store in line with the list in three steps: entries are added or renamed, then
// comments are set, then the order is written. Stored names in the entries are not updated, so the
// comparison holds for one run after a load. Deletions need no step, as DeleteSelected has already
// made them.
void CFavoriteDataCache::WriteBack() {
  CUICmd_Favorite::Names stored_names;
  CUICmd_Favorite::Ids stored_ids;
  store.LoadEntries(stored_names, stored_ids);
  std::set<std::u16string> handled;
  for (const auto& entry : entries) {
    // Matched by the stored name, so a renamed entry is still recognised as the one in the store.
    const bool known = std::find(stored_names.begin(), stored_names.end(), entry->storedName) != stored_names.end();
    // The first entry with a given stored name claims the stored favourite; a second one, for
    // instance an import of the same name, is added as new.
    if (!known || handled.count(entry->storedName)) {
      if (!store.AddUserEntry(entry->name)) {
        LogLine("the store refused the new favourite \"" + WideToUtf8(entry->name) + "\"");
        continue;
      }
      // A new entry carries its settings with it, and they go in under ID 0, the ID of user
      // entries. Entries already stored keep theirs in the store.
      for (const auto& [feature, value] : entry->settings) store.SetEntryValue(entry->name, 0, feature, value);
      continue;
    }
    handled.insert(entry->storedName);
    // An entry stored as "A" and now called "B" is renamed; with equal names the store is left
    // alone.
    if (entry->name != entry->storedName && !store.RenameUserEntry(entry->storedName, entry->name, entry->id)) {
      LogLine("the store refused to rename \"" + WideToUtf8(entry->storedName) + "\"");
    }
  }
  // A pass of its own after the additions and renames, because the store is addressed by the
  // current name, which it knows only from then on.
  for (const auto& entry : entries) {
    if (!entry->predefined()) store.SetComment(entry->name, entry->id, entry->comment);
  }
  CUICmd_Favorite::Names names;
  CUICmd_Favorite::Ids ids;
  CollectNamesAndIds(names, ids);
  // Comes last for the same reason: the order lists the new names.
  if (!store.WriteOrder(names, ids)) LogLine("the order of the favourites was not written");
}

// ---------------------------------------------------------------------------
// Dimming

int CCstHandler_EditSetting::GetConstraintKind(const char* feature) {
  // Without a cache nothing is dimmed, and neither is a feature outside the list below.
  if (!cache || !feature) return 0;
  const std::string name = feature;
  static const char* const kEditorFeatures[] = {"FavoriteNameEdit",     "FavoriteCommentEdit",  "FavoriteDelete",
                                                "OpenFavoriteFileSave", "OpenFavoriteFileRead", "FavoriteUp",
                                                "FavoriteDown"};
  const bool editor = std::any_of(std::begin(kEditorFeatures), std::end(kEditorFeatures),
                                  [&](const char* known) { return name == known; });
  if (!editor) return 0;
  // With nothing to act on, every button and box of the editor is dimmed.
  if (cache->Count() == 0) return kDimOut;
  const FavoriteEntry* chosen = cache->Selected();
  // No selection is treated like a predefined entry, so the controls that need a user entry are
  // dimmed in both cases.
  const bool predefined = !chosen || chosen->predefined();
  if ((name == "FavoriteNameEdit" || name == "FavoriteCommentEdit" || name == "FavoriteDelete" ||
       name == "OpenFavoriteFileSave") &&
      predefined) {
    return kDimOut;
  }
  // Reading a favourite from a file adds a user entry, so it is dimmed once the limit is reached:
  // with a limit of 3, two user entries leave it enabled and three dim it. Predefined entries do
  // not count.
  if (name == "OpenFavoriteFileRead" && static_cast<long long>(cache->UserCount()) >= UserFavoriteLimit(dataMgr)) {
    return kDimOut;
  }
  if (name == "FavoriteUp" && cache->GetSelected() == 0) return kDimOut;
  // The subtraction cannot wrap, because an empty list was answered above.
  if (name == "FavoriteDown" && cache->GetSelected() >= cache->Count() - 1) return kDimOut;
  return 0;
}

// ---------------------------------------------------------------------------
// The dialog

CDlgEditSetting::CDlgEditSetting(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
    : CDspDlg(owner, data_mgr, std::move(name), editable) {
  // Without a data manager there is no cache; the other methods test for that.
  if (!data_mgr_) return;
  cache = std::make_unique<CFavoriteDataCache>(data_mgr_);
  cache->LoadEntries();
  cache->UpdateFavoriteSelection();
  // The controls get a plain pointer; the dialog remains the owner and must outlive their use of
  // it.
  SetControlContext(cache.get());
}

// The cache is a member of this class and would be destroyed before the base class releases its
// controls, leaving them with a dangling context.
CDlgEditSetting::~CDlgEditSetting() {
  // The controls hold the cache: they go first.
  for (auto& control : controls_) control.reset();
  controls_.clear();
}

LRESULT CDlgEditSetting::OnOK(CMsgInfo& message) {
  if (!Validate()) return 0;
  // Every user entry must have a name of its own, not only the selected one.
  if (cache) {
    if (const std::optional<std::size_t> duplicate = cache->FindDuplicateUserName()) {
      // Selects the offending entry, and the refresh posted below shows it, so the user sees which
      // name to change. The dialog stays open.
      cache->SetSelected(*duplicate);
      CCstMessage_57(data_mgr_, StringLibraryName(data_mgr_), window_, "Favorites", cache->At(*duplicate).name).Show();
      message.PostRefresh();
      return 0;
    }
  }
  // OK only sets the flag; the store is written in OnDestroy.
  accepted = true;
  EndDialog(window_, IDOK);
  return 0;
}

LRESULT CDlgEditSetting::OnDestroy(CMsgInfo& message) {
  // Leaving the dialog without OK keeps accepted false, so reordering, renames and comments are
  // dropped with the cache. Favourites already deleted stay deleted.
  if (accepted && cache) cache->WriteBack();
  // Cleared so that a second call cannot write the list again.
  accepted = false;
  return CDspDlg::OnDestroy(message);
}

// ---------------------------------------------------------------------------
// Buttons

bool CFavoriteEditorButton::Initialize(CToolTip* tooltip) {
  if (HasDspInfo()) return true;
  // The context must have been set before this call; without the cache the button stays
  // uninitialised.
  if (!Cache() || !dataMgr) return false;
  if (!CButton::Initialize(tooltip)) return false;
  // The display information borrows a handler that this control owns, which is why the destructor
  // of the control template drops dspInfo before the handler goes.
  dspInfo = CreateDspInfo(dataMgr, LayoutFeature(), MakeHandler());
  return true;
}

// Only a click with a cache present reaches OnClicked, so the overrides may dereference Cache()
// without a test.
LRESULT CFavoriteEditorButton::OnCommand(CMsgInfo& message) {
  if (message.message == WM_COMMAND && HIWORD(message.wParam) == BN_CLICKED && Cache()) return OnClicked(message);
  return CButton::OnCommand(message);
}

namespace {
// A dimmed button that has the focus hands it on first.
void MoveFocusOnIfDimmed(CCtrlBase& control) {
  HWND window = control.GetControlWindow();
  if (window && control.GetDisplayState() == kStateDimmed && GetFocus() == window) {
    // A disabled window that keeps the focus would leave the keyboard dead. Two zero parameters
    // ask the dialog for the next control in tab order, and sending rather than posting moves the
    // focus before the caller goes on.
    SendMessageW(control.GetDialogWindow(), WM_NEXTDLGCTL, 0, 0);
  }
}
}  // namespace

LRESULT CButton_FavoriteUp::OnClicked(CMsgInfo& message) {
  CFavoriteDataCache& cache = *Cache();
  const FavoriteEntry* chosen = cache.Selected();
  // IndexOf returns the first entry with this name and ID. If an earlier twin exists, say at 0
  // while 2 is selected, the indexes differ and nothing moves; the button only gives the focus
  // back.
  if (!chosen || cache.IndexOf(chosen->name, chosen->id) != cache.GetSelected()) {
    FocusBack();
    return 1;
  }
  if (cache.MoveSelectedUp()) message.PostRefresh();
  return 1;
}

void CButton_FavoriteUp::ApplyDisplayState() {
  // Before the base class applies the state, while the button can still hand the focus on; this
  // happens when the entry has reached the top.
  MoveFocusOnIfDimmed(*this);
  CFavoriteEditorButton::ApplyDisplayState();
}

LRESULT CButton_FavoriteDown::OnClicked(CMsgInfo& message) {
  // At the end of the list nothing moves and no refresh is posted.
  if (Cache()->MoveSelectedDown()) message.PostRefresh();
  return 1;
}

void CButton_FavoriteDown::ApplyDisplayState() {
  MoveFocusOnIfDimmed(*this);
  CFavoriteEditorButton::ApplyDisplayState();
}

LRESULT CButton_FavoriteDelete::OnClicked(CMsgInfo& message) {
  CFavoriteDataCache& cache = *Cache();
  const FavoriteEntry* chosen = cache.Selected();
  if (chosen) {
    CCstMessage_36 confirm(dataMgr, StringLibraryName(dataMgr), dialogWindow, GetFeatureName());
    // Asks before deleting, since Cancel in the editor cannot bring the favourite back.
    // DeleteSelected itself ignores a predefined entry.
    if (confirm.ShowFor(chosen->name) == IDOK) cache.DeleteSelected();
  }
  message.PostRefresh();
  return 1;
}

// ---------------------------------------------------------------------------
// The list

bool CDspInfo_SelectFavoriteList::SetFeatureName(const std::string& name) {
  // A new feature or entries that no longer match the cache's (an import,
  // a rename) make the list refill, whatever the feature says of its own
  // options: these are the cache's.
  const bool renamed = CDspInfo::SetFeatureName(name);
  // RefreshOptionList stands on the left so that the short circuit cannot skip it when the feature
  // name has changed.
  const bool changed = RefreshOptionList() || renamed;
  entries.clear();
  BuildOptionList(entries);
  return changed;
}

// Adds one option per cache entry in the same order, which keeps line numbers equal to cache
// indexes. It does not clear the vector; both callers here do so first.
bool CDspInfo_SelectFavoriteList::BuildOptionList(std::vector<Entry>& out) {
  if (!cache) return false;
  for (std::size_t i = 0; i < cache->Count(); ++i) {
    out.push_back(Entry{std::to_string(cache->At(i).id), cache->At(i).name, kStateNormal});
  }
  return true;
}

bool CDspInfo_SelectFavoriteList::RefreshOptionList() {
  if (!cache) return false;
  // Counts first, then names position by position, so a move shows up as well: A, B against B, A
  // differs at 0. Equal lists return false and spare a refill.
  bool same = cache->Count() == entries.size();
  for (std::size_t i = 0; same && i < entries.size(); ++i) same = entries[i].displayName == cache->At(i).name;
  if (same) return false;
  entries.clear();
  BuildOptionList(entries);
  return true;
}

bool CDspInfo_SelectFavoriteList::UpdateValue() {
  if (!cache) return false;
  const unsigned index = cache->GetSelected() < entries.size() ? static_cast<unsigned>(cache->GetSelected()) : 0;
  if (index == selectedIndex) return false;
  selectedIndex = index;
  return true;
}

bool CListBox_FavoriteList::Initialize(CToolTip*) {
  if (HasDspInfo()) return true;
  if (!Cache() || !dataMgr) return false;
  // The feature is bound at the first update, which fills the list.
  dspInfo = std::make_unique<CDspInfo_SelectFavoriteList>(dataMgr, Cache());
  if (!IsAvailable()) {
    SetDisplayState(GetDisplayState(), nullptr);
    return false;
  }
  return true;
}

void CListBox_FavoriteList::Refresh(unsigned char flags, bool value_changed) {
  CFavoriteEditorControl<CListBox>::Refresh(flags, value_changed);
  if (!controlWindow) return;
  // Runs on every refresh, because the items are drawn from the cache and may have changed without
  // a new value.
  InvalidateRect(controlWindow, nullptr, TRUE);
  if (flags == 0 && !value_changed) return;
  if (rowHeight <= 0) rowHeight = MeasureListRowHeight(controlWindow);
  if (rowHeight <= 0) return;
  RECT client{};
  GetClientRect(controlWindow, &client);
  // Whole rows only: 100 pixels with rows of 16 give 6, and the partly visible seventh does not
  // count.
  const int rows = (client.bottom - client.top) / rowHeight;
  // The count is kept from going below zero before the unsigned cast, where a negative number
  // would become a huge one.
  ShowScrollBar(controlWindow, SB_VERT, static_cast<DWORD>(std::max(rows, 0)) < GetListBoxInfo(controlWindow));
}

LRESULT CListBox_FavoriteList::OnSelChange(CMsgInfo& message) {
  if (!dspInfo || !controlWindow || !Cache()) return 1;
  const LRESULT line = SendMessageW(controlWindow, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL answers -1 when no line is selected.
  if (line < 0) return 1;
  {
    // The block ends the message creator's life before the cache selection changes and the refresh
    // is posted.
    CCstMessageCreator creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
    dspInfo->SelectIndex(&creator, static_cast<unsigned>(line));
  }
  // From here on the name box, the comment box and the dimming refer to the new entry.
  Cache()->SetSelected(static_cast<std::size_t>(line));
  message.PostRefresh();
  return 1;
}

void CListBox_FavoriteList::DrawItemIcon(const DRAWITEMSTRUCT& item) {
  // An empty list box can ask for item -1, which is a huge unsigned number and is turned away
  // here.
  if (!Cache() || item.itemID >= Cache()->Count()) return;
  const FavoriteEntry& entry = Cache()->At(item.itemID);
  UINT icon_id = kUserFavoriteIcon;
  if (entry.predefined()) {
    std::string option;
    std::vector<std::string> values;
    // A predefined entry whose option or icon attribute cannot be found is drawn without an icon;
    // its text still appears.
    if (!Cache()->Store().FindPredefinedOption(entry.name, entry.id, option) ||
        dataMgr->GetOptionAttribute(kDefaultList, option, "*Bitmap:", values) != S_OK || values.size() < 2) {
      return;
    }
    // The second value is the icon ID, cut to the 16 bits a resource ID can have.
    icon_id = static_cast<UINT>(ParseFavoriteId(values[1])) & 0xFFFF;
  }
  HICON icon = LoadFavoriteIcon(dataMgr, icon_id);
  if (!icon) return;
  DrawIconEx(item.hDC, item.rcItem.left - 2, item.rcItem.top - 2, icon, GetSystemMetrics(SM_CXICON),
             GetSystemMetrics(SM_CYICON), 0, nullptr, DI_NORMAL);
}

void CListBox_FavoriteList::DrawItemText(const DRAWITEMSTRUCT& item) {
  if (!Cache() || item.itemID >= Cache()->Count()) return;
  SetBkMode(item.hDC, TRANSPARENT);
  RECT rect = item.rcItem;
  // Leaves room for the icon: with small icons 16 pixels wide the text starts 17 pixels in.
  rect.left += GetSystemMetrics(SM_CXSMICON) + 1;
  const std::u16string& text = Cache()->At(item.itemID).name;
  // DT_NOPREFIX shows an ampersand in a name as it is instead of underlining the next letter.
  DrawTextW(item.hDC, text.c_str(), -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// ---------------------------------------------------------------------------
// The name and comment boxes

bool CDspInfo_FavoriteNameEdit::UpdateValue() {
  const FavoriteEntry* chosen = cache ? cache->Selected() : nullptr;
  const std::u16string name = chosen ? chosen->name : std::u16string();
  // Set on every update, even when the box text is unchanged, so the feature's current option
  // keeps up with the selected entry. With no selection it becomes empty.
  dataMgr->SetCurrentOptionW(featureName.c_str(), name);
  if (name == limits.text) return false;
  limits.text = name;
  return true;
}

bool CDspInfo_FavoriteCommentEdit::UpdateValue() {
  const FavoriteEntry* chosen = cache ? cache->Selected() : nullptr;
  const std::u16string comment = chosen ? chosen->comment : std::u16string();
  if (comment == limits.text) return false;
  limits.text = comment;
  return true;
}

bool CDspInfo_FavoriteCommentEdit::Apply() {
  if (!CDspInfo_Text::Apply()) return false;
  // The comment goes only into the cache entry; WriteBack carries it to the store.
  if (FavoriteEntry* chosen = cache ? cache->Selected() : nullptr) chosen->comment = limits.text;
  return true;
}

// True for a usable name. An empty text passes the white space test and is judged by min_length
// alone. Length is counted in UTF-16 units, so a character outside the basic plane counts as two.
bool IsEditedNameInRange(const std::u16string& text, int min_length, int max_length) {
  if (!text.empty() && IsWhiteSpaceOnly(text)) return false;
  const auto length = static_cast<long long>(text.size());
  return length >= min_length && length <= max_length && FitsRegistryKeyName(text);
}

EditNameCheck CheckEditedName(const CFavoriteDataCache& cache, const std::u16string& text, bool in_range) {
  if (!in_range) return EditNameCheck::kOutOfRange;
  if (!cache.ContainsName(text)) return EditNameCheck::kAccepted;
  // Looks for a user entry of that name. Keeping one's own name is accepted because the index
  // found is the selected one. A name held only by a predefined entry finds none and is a
  // duplicate, and so is a later twin: found at 1 while 4 is selected.
  const std::optional<std::size_t> same = cache.IndexOf(text, 0);
  return same && *same == cache.GetSelected() ? EditNameCheck::kAccepted : EditNameCheck::kDuplicate;
}

namespace {
// Common set-up of the two text boxes, which differ only in the type of their display information.
// When false is returned the box has been hidden.
template <class Info>
bool InitializeEditorBox(CFavoriteEditorControl<CEditBoxMBCS>& box, IDataMgr* data_mgr, CToolTip* tooltip,
                         std::unique_ptr<CDspInfo>& info_slot, CCstHandler_EditSetting* handler,
                         const std::string& feature) {
  auto info = std::make_unique<Info>(data_mgr, handler, box.Cache());
  info->SetFeatureName(feature);
  info_slot = std::move(info);
  if (tooltip && box.GetControlWindow()) tooltip->AddTool(box.GetControlWindow());
  if (!box.IsAvailable()) {
    box.SetDisplayState(kStateHidden, nullptr);
    return false;
  }
  return true;
}
}  // namespace

long CFavoriteEditorBox::OnHotKey(CMsgInfo& message) {
  CHotKeyEvent_DeleteAction hot_key(message, dataMgr, this, controlWindow, dialogWindow);
  return hot_key.OnKey();
}

bool CEditBox_SettingName::Initialize(CToolTip* tooltip) {
  if (HasDspInfo()) return true;
  if (!Cache() || !dataMgr) return false;
  return InitializeEditorBox<CDspInfo_FavoriteNameEdit>(*this, dataMgr, tooltip, dspInfo, MakeHandler(),
                                                        LayoutFeature());
}

bool CEditBox_SettingName::IsInRange(const std::u16string& text) {
  if (!dspInfo) return false;
  // The length limits come from the feature; the character check is added to them.
  return IsEditedNameInRange(text, dspInfo->GetMinLength(), dspInfo->GetMaxLength()) && CheckTextCharacters(text);
}

void ShowEditedNameMessage(IDataMgr* data_mgr, HWND parent, EditNameCheck check, const std::string& feature,
                           const std::u16string& text) {
  const std::u16string library = StringLibraryName(data_mgr);
  if (check == EditNameCheck::kAccepted) return;
  if (check == EditNameCheck::kDuplicate) {
    CCstMessage_57(data_mgr, library, parent, "Favorites", text).Show();
  } else if (IsPjlUtf8Enabled(data_mgr)) {
    CCstMessage_119(data_mgr, library, parent, feature).Show();
  } else {
    CCstMessage_24(data_mgr, library, parent, feature).Show();
  }
}

void CEditBox_SettingName::ShowNameMessage(EditNameCheck check, const std::u16string& text) {
  // CommitText returns at once while busy is set, so a commit that arrives while the message box
  // is open cannot raise a second message.
  busy = true;
  ShowEditedNameMessage(dataMgr, dialogWindow, check, GetFeatureName(), text);
  busy = false;
}

LRESULT CEditBox_SettingName::OnTextChange(CMsgInfo& message) {
  if (!dspInfo) return 1;
  std::u16string text = ReadText();
  // Cuts an overlong text before the base class handles the change; the box is rewritten only if
  // something was cut, so the caret is otherwise left alone.
  if (TruncateToLimit(text)) SetTextAndCaret(text);
  return CEditBoxMBCS::OnTextChange(message);
}

LRESULT CEditBox_SettingName::CommitText(CMsgInfo& message) {
  FavoriteEntry* chosen = Cache() ? Cache()->Selected() : nullptr;
  if (!dspInfo || !chosen || busy || !IsCheckWanted(&message)) return 1;
  const std::u16string text = ReadText();
  const EditNameCheck check = CheckEditedName(*Cache(), text, IsInRange(text));
  if (check != EditNameCheck::kAccepted) {
    // An unusable text is replaced by the entry's name, while a duplicate stays in the box to be
    // edited further. The message still gets the refused text, which was read before.
    if (check == EditNameCheck::kOutOfRange) SetTextAndCaret(chosen->name);
    ShowNameMessage(check, text);
    if (controlWindow) SetFocus(controlWindow);
    return 1;
  }
  // Only the current name changes. The stored name keeps its old value, from which WriteBack
  // recognises the rename.
  if (text != chosen->name) chosen->name = text;
  message.PostRefresh();
  return 1;
}

bool CEditBox_SettingName::Validate() {
  // A dimmed or hidden box has nothing to check: the name of a predefined entry cannot be edited
  // here, so it must not block OK.
  if (!dspInfo || dspInfo->GetState() != kStateNormal || !Cache()) return true;
  const std::u16string text = ReadText();
  const EditNameCheck check = CheckEditedName(*Cache(), text, IsInRange(text));
  if (check == EditNameCheck::kAccepted) {
    // Takes over a name that was typed but not yet committed, so it is not lost when the dialog
    // closes.
    if (FavoriteEntry* chosen = Cache()->Selected()) chosen->name = text;
    return true;
  }
  if (check == EditNameCheck::kOutOfRange) {
    if (const FavoriteEntry* chosen = Cache()->Selected()) SetTextAndCaret(chosen->name);
  }
  ShowNameMessage(check, text);
  if (controlWindow) SetFocus(controlWindow);
  // False makes OnOK return early, with the dialog open and the focus in this box.
  return false;
}

bool CEditBox_CommentEdit::Initialize(CToolTip* tooltip) {
  if (HasDspInfo()) return true;
  if (!Cache() || !dataMgr) return false;
  return InitializeEditorBox<CDspInfo_FavoriteCommentEdit>(*this, dataMgr, tooltip, dspInfo, MakeHandler(),
                                                           LayoutFeature());
}

LRESULT CEditBox_CommentEdit::OnTextChange(CMsgInfo& message) {
  if (!dspInfo) return 1;
  std::u16string text = ReadText();
  // Same cut as in the name box, with the limit of the comment's own feature.
  if (TruncateToLimit(text)) SetTextAndCaret(text);
  return CEditBoxMBCS::OnTextChange(message);
}

LRESULT CEditBox_CommentEdit::CommitText(CMsgInfo& message) {
  // A refused comment falls back to the stored one.
  if (const FavoriteEntry* chosen = Cache() ? Cache()->Selected() : nullptr) lastAcceptedText = chosen->comment;
  // The fallback has to be set before this call, or it could still be the comment of an entry
  // selected earlier.
  return CEditBoxMBCS::CommitText(message);
}

}  // namespace Qvpf
