/*
 * Answers questions about layout elements by reading the device description through the layout
 * access, choosing among switch branches by the current options. A lookup for the current settings
 * runs through FindSwitchedValue and SelectSwitchCase, which call for one another's results until
 * a branch holds the key; a lookup whatever the settings runs through CollectSwitchedValues, which
 * visits all branches and asks for no option. The interpreters share these walks and differ in
 * which type rows they accept, while the root one also reads lists that belong to the whole
 * description. Nothing is cached here, so a changed option shows in the next answer.
 */
#include "devmodel/layout_interpreter.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "devmodel/dd_attribute.h"
#include "devmodel/resource_lists.h"

namespace Qvpf {
namespace {

constexpr const char* kSwitchKey = "*Switch:";
constexpr const char* kCaseKey = "*Case:";
constexpr const char* kDefaultKey = "*Default:";

// Sorts the entries from position `first` to the end of the list and removes
// equal neighbours among them; what stood in the list before is left alone.
void SortUniqueFrom(std::list<std::string>& out, std::size_t first) {
  // The position is a count taken before the caller appended, so it must not exceed the present
  // size. With first = 1, the list z, b, a, b becomes z, a, b.
  auto begin = std::next(out.begin(), static_cast<std::ptrdiff_t>(first));
  // std::sort needs random access, which a list lacks, so the tail is sorted in a vector. The
  // strings left behind are moved from and must be erased before the sorted ones go in.
  std::vector<std::string> tail(std::make_move_iterator(begin), std::make_move_iterator(out.end()));
  out.erase(begin, out.end());
  std::sort(tail.begin(), tail.end());
  tail.erase(std::unique(tail.begin(), tail.end()), tail.end());
  out.insert(out.end(), std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
}

}  // namespace

// ---------------------------------------------------------------------------
// CDXDInterpreter
// ---------------------------------------------------------------------------

bool CDXDInterpreter::EnumItems(const CLayoutInfo& element, std::list<std::string>& out, bool description_order) {
  access_->EnumChildNamesOfLevel(&element.Node(), 2, out, true, description_order);
  return true;
}

bool CDXDInterpreter::GetResource(const CLayoutInfo& element, const std::string& kind, std::u16string& libraries,
                                  DWORD& id) {
  id = 0;
  const char* key = nullptr;
  if (kind == "Resource") {
    key = "*Resource:";
  } else if (kind == "Title") {
    key = "*Title:";
  } else if (kind == "Name") {
    key = "*rcNameID:";
  } else if (kind == "SubResource") {
    key = "*SubResource:";
  } else if (kind == "FavoriteName") {
    key = "*FavoriteName:";
  } else {
    throw std::invalid_argument("CDXDInterpreter::GetResource");
  }
  // Resources are the element's own: switches are not consulted.
  std::string value;
  if (!access_->GetChildValueString(&element.Node(), key, 0, value)) return false;
  return ParseLayoutResourceReference(value, libraries, id);
}

// A "*Feature:" directly under the element wins over its switches, so the options matter only for
// an element without one.
bool CDXDInterpreter::GetFeature(const CLayoutInfo& element, std::string& feature) {
  return FindSwitchedValue(element.Node(), "*Feature:", feature);
}

bool CDXDInterpreter::CollectLayoutFeatures(const CLayoutInfo& element, std::list<std::string>& features) {
  const std::size_t first = features.size();
  CollectSwitchedValues(element.Node(), "*Feature:", features);
  const bool found = features.size() != first;
  SortUniqueFrom(features, first);
  return found;
}

void CDXDInterpreter::GetLayoutAttrID(std::string& out, const std::string& key, const CLayoutInfo& element) {
  out.clear();
  // A failed search may have passed the string through several lookups, so it is cleared again to
  // keep "absent" empty.
  if (!FindSwitchedValue(element.Node(), key, out)) out.clear();
}

// The base accepts nothing; an interpreter takes part in the handler's choice only by overriding
// this.
bool CDXDInterpreter::Accepts(const CLayoutInfo&) const { return false; }

// Counts the element itself and then each parent up to the null one: a tab without a parent gives
// 1, a control whose parent is that tab gives 2.
DWORD CDXDInterpreter::GetLayoutLevel(const CLayoutInfo& element) const {
  DWORD depth = 0;
  for (const CLayoutInfo* info = &element; info; info = info->Parent()) ++depth;
  return depth;
}

// Searches depth first, and a selected branch without the key does not end the search. If the
// first switch selects a branch lacking the key and the second selects one that has it, the second
// one's value is the answer.
bool CDXDInterpreter::FindSwitchedValue(const NodeHandle& node, const std::string& key, std::string& out) {
  if (access_->GetChildValueString(&node, key, 0, out)) return true;
  std::list<NodeHandle> switches;
  access_->GetChildNodeList(&node, kSwitchKey, switches);
  std::vector<DWORD> consulted;
  for (const NodeHandle& switch_node : switches) {
    // Switches on one feature are reached through the first of them only;
    // it is asked once.
    if (switch_node.node == 0 || std::find(consulted.begin(), consulted.end(), switch_node.node) != consulted.end()) {
      continue;
    }
    consulted.push_back(switch_node.node);
    NodeHandle branch;
    if (SelectSwitchCase(switch_node, branch) && FindSwitchedValue(branch, key, out)) return true;
  }
  return false;
}

bool CDXDInterpreter::SelectSwitchCase(const NodeHandle& switch_node, NodeHandle& branch) {
  std::string feature;
  if (!options_ || !access_->GetValueString(&switch_node, feature)) return false;
  std::string option;
  // Without a current option not even the default branch is taken, so the caller moves on to its
  // next switch.
  if (FAILED(options_->GetOptionString(feature, option))) return false;
  // The cases are tried before the default, so a default written above a matching case does not
  // hide it.
  if (access_->FindEntry(&switch_node, kCaseKey, option, &branch)) return true;
  return access_->HasEntry(&switch_node, kDefaultKey, 0, &branch);
}

void CDXDInterpreter::CollectSwitchedValues(const NodeHandle& node, const std::string& key,
                                            std::list<std::string>& out) {
  // The list may already hold values from sibling branches, so growth is tested, not emptiness.
  // With 3 values before and 3 after, this node has none of its own and its switches are searched.
  const std::size_t before = out.size();
  access_->GetValueList(&node, key, out);
  if (out.size() != before) return;
  std::list<NodeHandle> switches;
  access_->GetChildNodeList(&node, kSwitchKey, switches);
  for (const NodeHandle& switch_node : switches) {
    if (switch_node.node == 0) continue;
    std::list<NodeHandle> branches;
    access_->GetChildNodeList(&switch_node, kCaseKey, branches);
    NodeHandle fallback;
    // A switch may carry several defaults, and each one counts here, whereas SelectSwitchCase
    // looks only at the first. The loop ends at the first index that has no entry.
    for (DWORD n = 0; access_->HasEntry(&switch_node, kDefaultKey, n, &fallback); ++n) branches.push_back(fallback);
    for (const NodeHandle& branch : branches) {
      if (branch.node != 0) CollectSwitchedValues(branch, key, out);
    }
  }
}

bool CDXDInterpreter::ParseLayoutResourceReference(const std::string& value, std::u16string& libraries, DWORD& id) {
  return ParseResourceReference(access_->Description(), value.c_str(), libraries, id);
}

// ---------------------------------------------------------------------------
// CRootInterpreter
// ---------------------------------------------------------------------------

bool CRootInterpreter::Accepts(const CLayoutInfo& element) const {
  const LayoutElementType* type = element.GetTypeRow();
  return type && type->type_id == 0;
}

bool CRootInterpreter::EnumResourceDllNames(std::list<std::string>& out) {
  NodeHandle feature;
  // The null node makes this a search at the top level of the description.
  if (!Access()->FindEntry(nullptr, "*Feature:", "RESDLL", &feature)) return false;
  std::list<std::string> options;
  Access()->GetValueList(&feature, "*Option:", options);
  const std::size_t first = out.size();
  for (const auto& option : options) {
    NodeHandle entry;
    std::string names;
    // The values give only the option names, so each is looked up again for its node. An option
    // without a "*Name:" is left out and the answer is still true.
    if (Access()->FindEntry(&feature, "*Option:", option, &entry) &&
        Access()->GetChildValueString(&entry, "*Name:", 0, names)) {
      out.push_back(std::move(names));
    }
  }
  SortUniqueFrom(out, first);
  return true;
}

bool CRootInterpreter::GetResourceDllName(const std::u16string& kind, std::u16string& out) {
  return ResolveResourceDllName(*Access(), kind, out);
}

bool CRootInterpreter::FindLayoutList(const std::string& list_name, const char* what, NodeHandle& list) {
  // A wrong list name is the caller's error and throws, with the caller's own text; a correct name
  // that the description lacks answers false.
  if (list_name != "DOCPROP" && list_name != "DEVPROP") throw std::invalid_argument(what);
  return Access()->FindEntry(nullptr, "*LayoutHierarchy:", list_name, &list);
}

bool CRootInterpreter::EnumTopLevels(const std::string& list_name, std::list<std::string>& out) {
  NodeHandle list;
  if (!FindLayoutList(list_name, "CRootInterpreter::EnumTopLevels", list)) return false;
  std::list<NodeHandle> collected;
  Access()->EnumChildrenOfLevel(&list, 1, collected, false);
  // The list grows while it is walked: children found are appended and visited later in the same
  // loop, which is how all depths are reached. This relies on std::list keeping its iterators
  // valid on insertion; a vector would break it.
  for (auto it = collected.begin(); it != collected.end(); ++it) {
    if (it->node != 0) Access()->EnumChildrenOfLevel(&*it, 1, collected, false);
  }
  const std::size_t first = out.size();
  for (const NodeHandle& element : collected) {
    std::string name;
    if (element.node != 0 && Access()->GetValueString(&element, name)) out.push_back(std::move(name));
  }
  SortUniqueFrom(out, first);
  return true;
}

bool CRootInterpreter::EnumTabs(const std::string& list_name, std::list<std::string>& out) {
  NodeHandle list;
  if (!FindLayoutList(list_name, "CRootInterpreter::EnumTabs", list)) return false;
  // Only tabs directly under the list are read, and they stay unsorted because their order is the
  // order of the sheet.
  Access()->GetValueList(&list, "*Tab:", out);
  return true;
}

// ---------------------------------------------------------------------------
// CDlgInterpreter, CCtrlInterpreter
// ---------------------------------------------------------------------------

bool CDlgInterpreter::Accepts(const CLayoutInfo& element) const {
  const LayoutElementType* type = element.GetTypeRow();
  return type && type->type_id >= 1 && type->type_id <= 4;
}

bool CCtrlInterpreter::Accepts(const CLayoutInfo& element) const {
  const LayoutElementType* type = element.GetTypeRow();
  // Types 26 and 29 are taken by id whatever their level; other types need a level above 1. An
  // element without a type row is refused.
  return type && (type->type_id == 26 || type->type_id == 29 || type->level > 1);
}

}  // namespace Qvpf
