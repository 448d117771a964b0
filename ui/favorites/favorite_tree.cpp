/*
 * Builds the tree that shows a favourite's settings, following the driver's layout from the
 * document sheet's tabs downwards. An update first checks whether another entry is selected; if
 * so, the current settings are backed up, the favourite's values are put in their place, the nodes
 * are built and inserted, and the backup is restored. A node collects the layout elements below
 * it, filters them and has the creator choose a node class for what remains. Nodes and creator
 * read the current settings, so building has to happen while the favourite's values stand there.
 */
#include "ui/favorites/favorite_tree.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <set>
#include <stdexcept>

#include "common/code_page_conversion.h"
#include "common/debug_log.h"
#include "common/text_transform.h"
#include "constraints/cst_info.h"
#include "features/preconfig_info.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"
#include "settings/text_helpers.h"
#include "ui/favorites/favorite_editor.h"
#include "ui/favorites/favorite_value_nodes.h"
#include "ui/shell/commands/ui_command.h"
#include "ui/shell/sheet/host_context.h"
#include "ui/shell/sheet/job_monitor_client.h"

namespace Qvpf {
namespace {

// Layout type codes of the containers and the pictures (the menu, tree and
// node codes are the controls' own).
enum : int { kTypeTab = 1, kTypeDialog, kTypePropSheet, kTypePropPage };
// The codes run on from 20 to 23 and are compared with what GetLayoutTypeID returns, so a name put
// in between would shift those after it.
enum : int { kTypeBitmap = 20, kTypeClickBitmap, kTypeIcon, kTypeClickIcon };

// Shared by the nodes of every tree; counts how often a node has created its pre-configuration
// object.
std::atomic<long> g_preconfig_reads{0};

void LogLine(const std::string& text) {
  CLog log;
  log << "FavoriteTree: " << text << "\n";
  log.flush();
}

bool IsOneOf(const std::string& value, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* name) { return value == name; });
}

// The layout a feature's *Action: opens ("OpenDialog" or "OpenMenu").
std::string ActionTarget(IDataMgr* data_mgr, const std::string& feature) {
  if (feature.empty()) return {};
  std::vector<std::string> values;
  // Two values are needed, the action and its target: {"OpenMenu", "MN_SelectWatermark"} gives
  // "MN_SelectWatermark", while a lone "OpenMenu" gives an empty string.
  if (data_mgr->GetFeatureAttribute(feature, "*Action:", values) != S_OK || values.size() < 2) return {};
  if (values[0] != "OpenDialog" && values[0] != "OpenMenu") return {};
  return values[1];
}

// `found` tells a missing attribute from one that is there without a value; the returned string is
// empty in both cases.
std::string FirstAttribute(IDataMgr* data_mgr, const std::string& feature, const char* attribute, bool& found) {
  std::vector<std::string> values;
  found = data_mgr->GetFeatureAttribute(feature, attribute, values) == S_OK;
  return found && !values.empty() ? values.front() : std::string();
}

DWORD TypeOf(IDataMgr* data_mgr, const std::string& item) { return CLayoutQuery(data_mgr).GetLayoutTypeID(item); }

// Keeps a kept record's feature and target as seen; a record of another
// kind than the containers goes when either was seen before.
void RemoveDuplicates(std::vector<FavoriteLayoutElement>& records) {
  // The first record wins and the order is kept. A repeated container stays, yet its feature and
  // target are noted as well, so a later plain record with the same target is dropped. Empty
  // features and targets are never noted, otherwise the second record without a feature would go.
  std::set<std::string> features;
  std::set<std::string> targets;
  std::vector<FavoriteLayoutElement> kept;
  for (FavoriteLayoutElement& record : records) {
    const auto type = static_cast<DWORD>(record.type);
    const bool container = type == kTypeTreeNode || type == kTypeTreeView || type == kTypeMenu ||
                           record.type == kTypeTab || record.type == kTypePropSheet || record.type == kTypePropPage ||
                           record.type == kTypeDialog;
    if (!container && ((!record.feature.empty() && features.count(record.feature)) ||
                       (!record.target.empty() && targets.count(record.target)))) {
      continue;
    }
    // Has to come before the move below, which takes the strings out of the record.
    if (!record.feature.empty()) features.insert(record.feature);
    if (!record.target.empty()) targets.insert(record.target);
    kept.push_back(std::move(record));
  }
  records = std::move(kept);
}

}  // namespace

// ---------------------------------------------------------------------------
// Membership and labels

bool IsFavoriteFeature(IDataMgr* data_mgr, const std::string& feature) {
  // Four names are accepted outright. For the others a keyword map counts by its mere presence,
  // even without a value, while *OEMDataType: has to name a type other than "NODATA" and
  // "TEMPORARY".
  if (!data_mgr || feature.empty()) return false;
  if (IsOneOf(feature, {"SeparatorLocations", "MixPageSize", "Booklet", "WarningDisplaying"})) return true;
  bool found = false;
  FirstAttribute(data_mgr, feature, "*GPDKeywordMap:", found);
  if (found) return true;
  FirstAttribute(data_mgr, feature, "*PPDKeywordMap:", found);
  if (found) return true;
  const std::string type = FirstAttribute(data_mgr, feature, "*OEMDataType:", found);
  return found && !type.empty() && type != "NODATA" && type != "TEMPORARY";
}

// The item's own "FavoriteName" string comes before the feature's display name. The label is
// emptied between the attempts, so text from a failed one does not reach the caller.
bool GetFavoriteLabel(IDataMgr* data_mgr, const std::string& item, const std::string& feature, std::u16string& label) {
  label.clear();
  if (!data_mgr) return false;
  std::u16string libraries;
  DWORD id = 0;
  if (!item.empty() && CLayoutQuery(data_mgr).GetLayoutResource(item, "FavoriteName", libraries, id) && id != 0 &&
      data_mgr->LoadResourceString(libraries, id, label)) {
    return true;
  }
  label.clear();
  if (!feature.empty() && data_mgr->GetFeatureDisplayNameW(feature, label)) return true;
  label.clear();
  return false;
}

std::vector<std::u16string> FavoriteTreeLines(HWND tree) {
  std::vector<std::u16string> lines;
  auto next = [&](UINT how, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
  };
  // A lambda cannot name itself, so it is handed in as `self`. Siblings are taken in the loop and
  // only children recurse, which ties the stack depth to the depth of the tree.
  auto walk = [&](auto& self, HTREEITEM first, std::size_t depth) -> void {
    for (HTREEITEM item = first; item; item = next(TVGN_NEXT, item)) {
      TVITEMW query{};
      query.mask = TVIF_STATE | TVIF_HANDLE;
      query.hItem = item;
      query.stateMask = TVIS_EXPANDED;
      SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
      // An expanded item at depth 2 gives four spaces, its text and " [open]". The children of a
      // collapsed item are listed too, since the walk does not look at the state.
      lines.push_back(std::u16string(2 * depth, u' ') + plat::TreeItemText(tree, item) +
                      ((query.state & TVIS_EXPANDED) ? u" [open]" : u""));
      self(self, next(TVGN_CHILD, item), depth + 1);
    }
  };
  if (tree) walk(walk, next(TVGN_ROOT, nullptr), 0);
  return lines;
}

// ---------------------------------------------------------------------------
// Nodes

CNodeItem_Favorite::CNodeItem_Favorite(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                                       HWND tree, CFavoriteDataCache* data_cache)
    : CNodeItem(owner_info, data_mgr, dialog, std::move(item), 3), cache(data_cache) {
  treeWindow = tree;
}

CNodeItem_Favorite::~CNodeItem_Favorite() = default;

// The feature of the node's own layout name wins; the one from the record serves a node whose name
// has none, such as one named after its target.
std::string CNodeItem_Favorite::Feature() const {
  std::string feature = LayoutFeature();
  return feature.empty() ? element.feature : feature;
}

long CNodeItem_Favorite::PreConfigReads() { return g_preconfig_reads.load(); }

// Created on first use and then kept, at most once for a node. The node owns the object, so the
// pointer must not outlive it.
const CPreConfigInfo* CNodeItem_Favorite::PreConfig() {
  if (!preConfigRead) {
    preConfigRead = true;
    ++g_preconfig_reads;
    preConfig = std::make_unique<CPreConfigInfo>(dataMgr ? dataMgr->GetPrinterHandle() : nullptr);
  }
  return preConfig.get();
}

// Climbs from this node to the top. Both names are compared because a node can carry the name from
// *FavoriteID: instead of its target: one built as A for target B blocks A and B alike. An empty
// name would match a node without a target, so callers test for that first.
bool CNodeItem_Favorite::IsOnPath(const std::string& layout) const {
  for (const CNodeItem_Favorite* node = this; node; node = node->parentNode) {
    if (layout == node->itemName || layout == node->element.target) return true;
  }
  return false;
}

std::u16string CNodeItem_Favorite::GetDisplayText() {
  if (!dataMgr) return {};
  std::u16string libraries;
  DWORD id = 0;
  std::u16string label;
  for (const char* kind : {"FavoriteName", "Name"}) {
    // The first kind with a resource ID ends the search. If its string cannot be loaded the text
    // stays empty; "Name" is not tried after a "FavoriteName" that failed.
    if (CLayoutQuery(dataMgr).GetLayoutResource(itemName, kind, libraries, id) && id != 0) {
      if (!dataMgr->LoadResourceString(libraries, id, label)) label.clear();
      return RemoveAccelerator(SelectTextVariant(label));
    }
  }
  return {};
}

// Turns the layout names below this node into records and thins them out in steps: pictures,
// features a favourite does not hold, targets already on the path, duplicates, and last the
// features ruled out by the printer's configuration or the constraints. The layout order is kept
// throughout.
void CNodeItem_Favorite::CollectChildElements(std::vector<FavoriteLayoutElement>& out) {
  out.clear();
  if (!dataMgr) return;
  const bool sheet = TypeOf(dataMgr, itemName) == kTypePropSheet;
  std::list<std::string> names;
  const CLayoutQuery layout(dataMgr);
  if (sheet) {
    layout.CollectLayoutFeatures(itemName, names);
  } else if (!layout.EnumLayout(itemName, names, true)) {
    return;  // a name the layout does not know has no children
  }
  for (const std::string& name : names) {
    FavoriteLayoutElement record;
    record.type = static_cast<int>(TypeOf(dataMgr, name));
    record.item = name;
    if (!layout.GetLayoutFeature(name, record.feature)) record.feature.clear();
    // The names collected for a property sheet are themselves the layouts to follow; elsewhere the
    // target comes from the feature's action.
    record.target = sheet ? name : ActionTarget(dataMgr, record.feature);
    if (record.type == kTypeBitmap || record.type == kTypeClickBitmap || record.type == kTypeIcon ||
        record.type == kTypeClickIcon) {
      continue;
    }
    // Applies only to a record with a feature and no target. One with a target may lead to
    // favourite features further down and is kept, and so is one that has neither.
    if (record.target.empty() && !record.feature.empty() && !IsFavoriteFeature(dataMgr, record.feature)) continue;
    // Two layouts that open each other would be followed without end.
    if (!record.target.empty() && IsOnPath(record.target)) continue;
    out.push_back(std::move(record));
  }
  RemoveDuplicates(out);
  auto scaling = std::find_if(out.begin(), out.end(),
                              [](const FavoriteLayoutElement& r) { return r.feature == "IndependentScaling"; });
  // The pre-configuration is looked at only when the list holds "IndependentScaling"; other nodes
  // never create it here.
  if (scaling != out.end() && !IsPreConfigDisplayShown(PreConfig(), "IndependentScaling")) out.erase(scaling);
  CCstFeaturesInfo* hidden = nullptr;
  if (dataMgr->GetAllFeaturesInfo(&hidden) && hidden) {
    // The names are gathered into a set first, so the list of constrained features is not walked
    // again for every record.
    std::set<std::string> names_hidden;
    for (const CCstFeaturesInfo::Record& r : hidden->GetList()) names_hidden.insert(r.feature);
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const FavoriteLayoutElement& r) { return names_hidden.count(r.feature) != 0; }),
              out.end());
  }
}

// False when the creator offers no node or the node fails to initialise; the node is then
// destroyed and `children` stays as it was.
bool CNodeItem_Favorite::AddChild(const FavoriteLayoutElement& record, const FavoriteNodeValue* value) {
  CFavNodeCreator creator(owner, dataMgr, cache);
  std::unique_ptr<CNodeItem_Favorite> node = creator.CreateNodeByName(dialogWindow, record, treeWindow, value);
  if (!node) return false;
  // Record and parent have to be in place before Initialize: IsOnPath climbs through them, and
  // without them a layout that leads back to an ancestor would not be recognised.
  node->SetElement(record);
  node->SetParentNode(this);
  if (!node->Initialize(nullptr)) return false;
  children.push_back(std::move(node));
  return true;
}

void CNodeItem_Favorite::BuildChildren() {
  std::vector<FavoriteLayoutElement> records;
  CollectChildElements(records);
  // A record that gives no node is passed over, and its siblings are still added.
  for (const FavoriteLayoutElement& record : records) AddChild(record, nullptr);
}

// The base class goes first, because the expansion below needs this node's tree item. A node with
// a marked child is opened and takes the mark itself, so that its own parent can find it in the
// same way: one changed setting opens the path that leads to it.
void CNodeItem_Favorite::InsertIntoTree(HTREEITEM parent) {
  CNodeItem::InsertIntoTree(parent);
  const bool marked = std::any_of(children.begin(), children.end(), [](const std::unique_ptr<CNodeItem>& child) {
    // The list holds the base type; a child of another kind has no such flag and counts as
    // unmarked.
    const auto* node = dynamic_cast<const CNodeItem_Favorite*>(child.get());
    return node && node->GetNonDefaultFlag();
  });
  if (!marked) return;
  if (treeWindow && treeItem) {
    SendMessageW(treeWindow, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(treeItem));
  }
  SetNonDefaultFlag(true);
}

// ---------------------------------------------------------------------------
// The node creator

std::unique_ptr<CNodeItem_Favorite> CFavNodeCreator::CreateNodeByName(HWND dialog, const FavoriteLayoutElement& r,
                                                                      HWND tree, const FavoriteNodeValue* value) {
  // Null means that the record gets no node. The exclusions come first because the generic step at
  // the end would make a node for nearly every record.
  if (!dataMgr) return nullptr;
  if (IsOneOf(r.target,
              {"DLG_D018_SaveSetting", "DLG_D019_LoadSetting", "DLG_D048_EditSetting", "DLG_D058_SaveSetting"}) ||
      IsOneOf(r.item, {"CMB_T003_SelectFavoriteName", "TXT_T016_OutputBin"})) {
    return nullptr;
  }
  if (r.target == "MN_SelectWatermark" || r.item == "ND_T014_OpenEditWatermark") {
    std::u16string watermark;
    // A favourite without a watermark gets no watermark branch. While the tree is being built,
    // "wmName" holds the favourite's value, not the user's.
    if (dataMgr->GetCurrentOptionW("wmName", watermark) != S_OK || watermark.empty()) return nullptr;
  }
  if (r.item == "ND_T007_UseJobWatcher_Favorite" && r.feature == "UseJobWatcher") {
    // The item is offered only while the job-monitor library can be started.
    OrnlibDll* binder = OrnlibLoader_Init();
    // The library is started only to see whether it can be; the answer is kept before the binder
    // is released, and a null binder is not released.
    const bool loaded = binder != nullptr;
    if (binder) OrnlibLoader_Uninit(binder);
    if (!loaded) return nullptr;
  }
  if (r.item == "ND_T007_CheckBufferSize_Favorite" && r.feature == "CheckBufferSize" && IsOsVistaOrLater()) {
    return nullptr;
  }
  if (IsOneOf(r.item,
              {"LST_T017_DualColorHue", "RBN_T017_DualColorMode", "CMB_T011_DualColorHue", "RBN_T011_DualColorMode"})) {
    return nullptr;
  }
  // The specific classes take precedence. Null from this step is no refusal but sends the record
  // on to the choice by input type.
  if (auto node = CreateNodeByFeature(dialog, r, tree, value)) return node;
  return CreateNodeByInputType(dialog, r, tree);
}

// The first match wins, so tests on the feature that stand earlier decide before later tests on
// the item.
std::unique_ptr<CNodeItem_Favorite> CFavNodeCreator::CreateNodeByFeature(HWND dialog, const FavoriteLayoutElement& r,
                                                                         HWND tree, const FavoriteNodeValue* value) {
  const std::string& f = r.feature;
  // Goes to the colour and font nodes; without a value they get component 0.
  const int component = value ? value->component : 0;
  // Serves the node classes whose constructor takes just the six common arguments. The class
  // cannot be deduced from the name passed in, hence the explicit `template operator()` in the
  // calls. Colour, font and special-pages nodes take one argument more and are made directly.
  auto make = [&]<class Node>(std::string name) -> std::unique_ptr<CNodeItem_Favorite> {
    return std::make_unique<Node>(owner, dataMgr, dialog, std::move(name), tree, cache);
  };
  if (f == "wmColor") {
    return std::make_unique<CNodeItem_Favorite_Color>(owner, dataMgr, dialog, r.item, tree, cache, component);
  }
  if (f == "wmLogfont") {
    return std::make_unique<CNodeItem_Favorite_Font>(owner, dataMgr, dialog, r.item, tree, cache, component);
  }
  if (f == "DelayedPrintTime") return make.template operator()<CNodeItem_Favorite_DelayedPrintTime>(r.item);
  if (f == "SeparatorLocations") return make.template operator()<CNodeItem_Favorite_SeparatorLocations>(r.item);
  if (f == "OutputPaperSize") return make.template operator()<CNodeItem_Favorite_PickOne>(r.item);
  // Recognised by target, and the node is named after the target too, not after the item that
  // opens it.
  if (r.target == "TAB_T010_SpecialPages" || r.target == "DLG_D045_SpecialPages") {
    return std::make_unique<CNodeItem_Favorite_SpecialPages>(owner, dataMgr, dialog, r.target, tree, cache,
                                                             value ? value->element : nullptr);
  }
  if (f == "MixPageSize") return make.template operator()<CNodeItem_Favorite_MixPageSize>(r.item);
  // The length is 12 for "MarginsEntry", 1 for the digit at index 12 and 10 for "_PaperSize" from
  // index 13, 23 in all. "MarginsEntry3_PaperSize" passes; entry 7 fails on the digit and entry 12
  // on the length. Testing the size first also keeps index 12 within the string.
  if (f.size() == 23 && f.rfind("MarginsEntry", 0) == 0 && f.compare(13, 10, "_PaperSize") == 0 && f[12] >= '1' &&
      f[12] <= '6') {
    return make.template operator()<CNodeItem_Favorite_MarginsEntry>(r.item);
  }
  if (r.item == "ND_D071_Margins_PaperSize") {
    return make.template operator()<CNodeItem_Favorite_MarginsEntryOtherSize>(r.item);
  }
  if (f == "ProfileInputImage" || f == "ProfileMonitor") {
    return make.template operator()<CNodeItem_Favorite_ProfileName>(r.item);
  }
  if (f == "ImageOrder") return make.template operator()<CNodeItem_Favorite_ImageOrder>(r.item);
  if (f == "HFFont") return make.template operator()<CNodeItem_Favorite_HFFont>(r.item);
  if (IsOneOf(f, {"BodyPaperSize", "FinishingSize", "CoverPaperSize"})) {
    return make.template operator()<CNodeItem_Favorite_PickOne>(r.item);
  }
  // Three levels by four colours make twelve names, from "LowDensity_Black" to
  // "HighDensity_Yellow".
  for (const char* level : {"LowDensity_", "MiddleDensity_", "HighDensity_"}) {
    for (const char* colour : {"Black", "Cyan", "Magenta", "Yellow"}) {
      if (f == std::string(level) + colour) return make.template operator()<CNodeItem_Favorite_Density>(r.item);
    }
  }
  if (f == "AdjustTrimPosition") return make.template operator()<CNodeItem_Favorite_Number_AdjustTrimPosition>(r.item);
  if (f == "FinishingSizeLength" || f == "FinishingSizeWidth") {
    return make.template operator()<CNodeItem_Favorite_Number_FinishingSizeLengthAndWidth>(r.item);
  }
  if (r.item == "ND_D010_StapleInMenu" || r.item == "ND_D010_SECOND_StapleInMenu") {
    return make.template operator()<CNodeItem_Favorite_StapleInMenu_AtMixedSizeSettings>(r.item);
  }
  if (r.item == "ND_D010_PunchHoleInMenu" || r.item == "ND_D010_SECOND_PunchHoleInMenu") {
    return make.template operator()<CNodeItem_Favorite_PunchHoleInMenu_AtMixedSizeSettings>(r.item);
  }
  if (IsOneOf(r.item, {"RBN_D013_HolePunch", "RBN_D012_2Staple", "RBN_D011_1Staple", "RBN_D033_4Staple"})) {
    return make.template operator()<CNodeItem_Favorite_PunchHolePositionAndStaplePosition>(r.item);
  }
  if (f == "AppSpecifiedColorWhenOutputColorGray") {
    return make.template operator()<CNodeItem_Favorite_AppSpecifiedColorWhenOutputColorGray>(r.item);
  }
  return nullptr;
}

std::unique_ptr<CNodeItem_Favorite> CFavNodeCreator::CreateNodeByInputType(HWND dialog, const FavoriteLayoutElement& r,
                                                                           HWND tree) {
  // A target decides before the feature does: a record with both becomes a plain node that leads
  // on to the target, and its feature stays available through the record set on the node.
  if (!r.target.empty()) {
    // The element that *FavoriteID: names stands for the target; a name the
    // layout does not hold leaves the target itself.
    std::string name = dataMgr->GetLayoutAttrID(r.target, "*FavoriteID:");
    if (name.empty() || TypeOf(dataMgr, name) == 0) name = r.target;
    return std::make_unique<CNodeItem_Favorite>(owner, dataMgr, dialog, std::move(name), tree, cache);
  }
  if (r.feature.empty()) return std::make_unique<CNodeItem_Favorite>(owner, dataMgr, dialog, r.item, tree, cache);
  bool found = false;
  // A feature without *InputType: gives an empty string here and ends as a text node, like one
  // with an input type not named below.
  const std::string input = FirstAttribute(dataMgr, r.feature, "*InputType:", found);
  if (input == "Integer")
    return std::make_unique<CNodeItem_Favorite_Number>(owner, dataMgr, dialog, r.item, tree, cache);
  if (input == "PickOne") {
    return std::make_unique<CNodeItem_Favorite_PickOne>(owner, dataMgr, dialog, r.item, tree, cache);
  }
  return std::make_unique<CNodeItem_Favorite_Text>(owner, dataMgr, dialog, r.item, tree, cache);
}

// ---------------------------------------------------------------------------
// The tree

bool CTreeView_Favorite::Initialize(CToolTip* tooltip) {
  if (!context) return false;
  // A tree window set earlier is kept when the control has no window of its own.
  if (controlWindow) treeWindow = controlWindow;
  if (tooltip && controlWindow) tooltip->AddTool(controlWindow);
  return true;
}

LRESULT CTreeView_Favorite::OnInitDialog(CMsgInfo& message) {
  SetItemText();
  return Update(message);
}

// Changes state: it records the entry it reports, so a second call for the same entry returns 0.
// The entry's address and stored name are compared, not the edited name, so an unsaved rename does
// not rebuild the tree.
unsigned char CTreeView_Favorite::GetDisplayFlags() {
  const FavoriteEntry* chosen = Cache() ? Cache()->Selected() : nullptr;
  if (!chosen) return 0;
  if (shownName && *shownName == chosen->storedName && shownEntry == chosen) return 0;
  shownName = chosen->storedName;
  shownEntry = chosen;
  return kFlagRebound;
}

// Returns 1 when the display was rebuilt or taken away and 0 when it stays as it was.
LRESULT CTreeView_Favorite::Update(CMsgInfo&) {
  if (!Cache()) return 0;
  if (!Cache()->Selected()) {
    // Nothing to show: nothing is applied and the tree goes.
    const bool shown = shownName.has_value() || !children.empty();
    // Forgetting the entry makes the next selection count as new, even if it is the same one.
    // `shown` is taken before this, so repeated updates without a selection report the change once
    // and then return 0.
    shownName.reset();
    shownEntry = nullptr;
    Clear();
    SetDisplayState(kStateHidden, nullptr);
    return shown ? 1 : 0;
  }
  if (GetDisplayFlags() == 0) return 0;
  // The entry is already recorded as shown, so a build that fails is not tried again until the
  // selection changes.
  try {
    Rebuild();
  } catch (const std::exception& error) {
    // The settings are back already; what was built goes with the tree.
    LogLine(std::string("the tree could not be built: ") + error.what());
    Clear();
    SetDisplayState(kStateHidden, nullptr);
  }
  return 1;
}

// Node objects and tree items go together; after one without the other, the window and `children`
// would no longer match.
void CTreeView_Favorite::Clear() {
  DeleteChildren();
  if (treeWindow) SendMessageW(treeWindow, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

void CTreeView_Favorite::Rebuild() {
  CFavoriteDataCache& data = *Cache();
  CUICmd_SettingsBackup backup(dataMgr);
  // Must run before the first option is set below, or the snapshot would hold the favourite's
  // values instead of the user's.
  backup.Execute();
  // The favourite's values stand in the settings only while the tree is
  // built: every way out of here puts the snapshot back.
  struct RestoreOnExit {
    CUICmd_SettingsBackup& backup;
    ~RestoreOnExit() {
      // The guard is declared after `backup` and so is destroyed before it, while the snapshot
      // still exists. It also runs when an exception leaves the function, ahead of the handler in
      // Update.
      backup.Restore();
      backup.Discard();
    }
  } restore{backup};
  // A feature for which the entry gives no value keeps the current setting, and a value that is
  // refused does not stop the others.
  for (const std::string& feature : data.Store().GetFavoriteFeatures()) {
    std::u16string value;
    bool is_default = true;
    if (data.GetSelectedValue(feature, value, is_default)) dataMgr->SetCurrentOptionW(feature.c_str(), value);
  }
  Clear();
  BuildChildren();
  SetDisplayState(children.empty() ? kStateHidden : kStateNormal, nullptr);
  // Insertion still happens inside the guard's scope, so a node that reads a setting at this point
  // finds the favourite's value.
  for (auto& child : children) child->InsertIntoTree(TVI_ROOT);
  if (treeWindow) {
    const LRESULT root = SendMessageW(treeWindow, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    // Scrolls the first root item back to the top without selecting it, since the expansions made
    // during insertion may have moved the view.
    if (root) SendMessageW(treeWindow, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, root);
  }
}

// The tabs get no parent node, so a climb through the parents ends at one of them. A tab that
// gives no node, or whose node fails to initialise, is left out and the next one follows.
void CTreeView_Favorite::BuildChildren() {
  if (!dataMgr || !Cache()) return;
  // The document sheet's tabs in the order it shows them.
  std::list<std::string> tabs;
  if (!dataMgr->EnumTabs("DOCPROP", tabs)) return;
  for (const std::string& tab : tabs) {
    const FavoriteLayoutElement record{kTypeTab, {}, {}, tab};
    CFavNodeCreator creator(owner, dataMgr, Cache());
    std::unique_ptr<CNodeItem_Favorite> node = creator.CreateNodeByName(dialogWindow, record, treeWindow);
    if (!node) continue;
    node->SetElement(record);
    if (node->Initialize(nullptr)) children.push_back(std::move(node));
  }
}

std::u16string CTreeView_Favorite::GetDisplayText() {
  std::u16string label;
  std::u16string libraries;
  DWORD id = 0;
  if (CLayoutQuery(dataMgr).GetLayoutResource(itemName, "Name", libraries, id) && id != 0 &&
      dataMgr->LoadResourceString(libraries, id, label)) {
    label = SelectTextVariant(label);
  } else {
    // Drops what a failed load may have left, so the suffix is not added to stray text.
    label.clear();
  }
  std::u16string suffix;
  // An ID of 0 stands for no suffix. The suffix is added even when no label was found and then
  // makes up the whole text.
  if (suffixStringId != 0 && dataMgr && dataMgr->GetString(static_cast<UINT>(suffixStringId), suffix)) label += suffix;
  textBuffer = label;
  return textBuffer;
}

}  // namespace Qvpf
