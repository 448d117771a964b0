/*
 * Indexes the layout elements of a device description and answers questions about them by name.
 * Initialize sets up the accessor and three interpreters, then takes the index kept with the
 * description or builds one and leaves it there. Questions about one element look its name up in
 * the index, and an unknown name, or a call before Initialize, throws std::invalid_argument.
 * Questions about the whole layout go to the root interpreter and answer false while there is
 * none. The hierarchy is a separate flat list of name and parent pairs, searched again at each
 * step of a descendant walk.
 */
#include "devmodel/layout_handler.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace Qvpf {
namespace {

constexpr const char* kHierarchyKey = "*LayoutHierarchy:";
constexpr const char* kRootName = "Root";
// The name the index is kept under with its description.
constexpr const char* kIndexName = "CLayoutHandler index";

}  // namespace

CLayoutHandler::CLayoutHandler() = default;
CLayoutHandler::~CLayoutHandler() = default;

bool CLayoutHandler::Initialize(CDeviceDescription_PlugIn* description, ICurrentOptionSource* options) {
  // A second initialisation starts over, on the index of its description.
  index_.reset();
  // The interpreters receive the accessor's raw pointer, so it must exist before them and be
  // replaced together with them.
  access_ = std::make_unique<CDXDLayoutAccess>(description);
  root_ = std::make_unique<CRootInterpreter>(access_.get(), options);
  dialogs_ = std::make_unique<CDlgInterpreter>(access_.get(), options);
  controls_ = std::make_unique<CCtrlInterpreter>(access_.get(), options);
  // The cast is not checked at run time, so nothing but an Index may be kept under this name.
  if (description) index_ = std::static_pointer_cast<const Index>(description->FindDerived(kIndexName));
  if (!index_) {
    auto index = std::make_shared<Index>();
    // Both parts are filled before the index is shared, because from then on it is held as const.
    // Without a description it is built but kept by this handler alone.
    BuildLayoutMap(*index);
    BuildHierarchyList(*index);
    if (description) description->KeepDerived(kIndexName, index);
    index_ = std::move(index);
  }
  return true;
}

const std::vector<CLayoutHandler::HierarchyRecord>& CLayoutHandler::HierarchyList() const {
  // Before Initialize callers get a reference to this empty list, so their loops simply run zero
  // times.
  static const std::vector<HierarchyRecord> kNone;
  return index_ ? index_->hierarchy : kNone;
}

// ---------------------------------------------------------------------------
// Index
// ---------------------------------------------------------------------------

void CLayoutHandler::CollectLayoutInfos(Index& index, const CLayoutInfo* parent, DWORD level) {
  const NodeHandle* node = parent ? &parent->Node() : nullptr;
  for (const auto& row : LayoutElementTypes()) {
    // The level picks between rows with the same keyword: a "*Menu:" inside a tab is recorded with
    // its level 2 row, not the level 1 row.
    if (row.level != level) continue;
    std::list<NodeHandle> children;
    access_->GetChildNodeList(node, row.keyword, children);
    for (const NodeHandle& child : children) {
      std::string name;
      if (child.node == 0 || !access_->GetValueString(&child, name)) continue;
      // Each record has its own allocation, so the parent pointers and those in layout_map stay
      // valid when the vector grows.
      index.infos.push_back(std::make_unique<CLayoutInfo>(child, parent, &row, std::move(name)));
    }
  }
}

void CLayoutHandler::BuildLayoutMap(Index& index) {
  // Window-level elements at the top of the description, then the groups
  // under every element so far (and under the groups found on the way), then
  // the controls likewise.  Only direct children are followed: what stands
  // inside a switch branch or a layout list is not indexed.
  CollectLayoutInfos(index, nullptr, 1);
  // The size is read anew on each pass, so records appended by the loop are visited too. With
  // control C in group G in tab A, the list grows from A to A, G here and to A, G, C in the next
  // loop. An index is used because appending may invalidate iterators.
  for (std::size_t i = 0; i < index.infos.size(); ++i) CollectLayoutInfos(index, index.infos[i].get(), 2);
  for (std::size_t i = 0; i < index.infos.size(); ++i) CollectLayoutInfos(index, index.infos[i].get(), 3);
  // The first definition of a name in this order wins.
  for (const auto& info : index.infos) index.layout_map.emplace(info->GetName(), info.get());
}

// Both lists feed one vector, DOCPROP first, and their top elements get "Root" as parent. A list
// that the description lacks is skipped.
void CLayoutHandler::BuildHierarchyList(Index& index) {
  for (const char* list_name : {"DOCPROP", "DEVPROP"}) {
    NodeHandle list;
    if (access_->FindEntry(nullptr, kHierarchyKey, list_name, &list)) WalkHierarchy(index, list, kRootName);
  }
}

// Records an element before its descendants and follows window-level children only. A tab A that
// holds a dialog B gives the pairs A, Root and B, A. The parent argument refers to the caller's
// own string, not to a record, since the records may move as the vector grows.
void CLayoutHandler::WalkHierarchy(Index& index, const NodeHandle& node, const std::string& parent) {
  std::list<NodeHandle> children;
  access_->EnumChildrenOfLevel(&node, 1, children, false);
  // This covers the children of one call only; the same entry met in another call is recorded
  // again there.
  std::vector<DWORD> walked;
  for (const NodeHandle& child : children) {
    // Entries that share kind and name are reached through the first of
    // them; it is recorded once.
    if (child.node == 0 || std::find(walked.begin(), walked.end(), child.node) != walked.end()) continue;
    walked.push_back(child.node);
    std::string name;
    if (!access_->GetValueString(&child, name)) continue;
    index.hierarchy.push_back({name, parent});
    WalkHierarchy(index, child, name);
  }
}

// The first interpreter that accepts the element is taken, in the order root, dialogs, controls.
// The interpreter stays owned by the handler and the info by the index, so callers must not delete
// either.
CDXDInterpreter* CLayoutHandler::GetInterpreter(const std::string& element, const CLayoutInfo** info) {
  if (!index_) throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
  auto it = index_->layout_map.find(element);
  if (it == index_->layout_map.end()) throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
  if (info) *info = it->second;
  for (CDXDInterpreter* interpreter :
       {static_cast<CDXDInterpreter*>(root_.get()), static_cast<CDXDInterpreter*>(dialogs_.get()),
        static_cast<CDXDInterpreter*>(controls_.get())}) {
    if (interpreter->Accepts(*it->second)) return interpreter;
  }
  // Indexed elements are of levels 1 to 3, which the dialog and control
  // interpreters share between them.
  throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
}

// ---------------------------------------------------------------------------
// Questions about the whole layout
// ---------------------------------------------------------------------------

bool CLayoutHandler::EnumResourceDllNames(std::list<std::string>& out) {
  return root_ && root_->EnumResourceDllNames(out);
}

bool CLayoutHandler::GetResourceDllName(const std::u16string& kind, std::u16string& out) {
  return root_ && root_->GetResourceDllName(kind, out);
}

bool CLayoutHandler::EnumTopLevels(const std::string& list_name, std::list<std::string>& out) {
  return root_ && root_->EnumTopLevels(list_name, out);
}

bool CLayoutHandler::EnumTabs(const std::string& list_name, std::list<std::string>& out) {
  return root_ && root_->EnumTabs(list_name, out);
}

bool CLayoutHandler::EnumHierarchyDescendants(const std::string& element, std::list<std::string>& out, bool sort) {
  // The result is not needed; the call is here to throw for an unknown name before out is touched.
  GetInterpreter(element);
  const std::size_t first = out.size();
  WalkHierarchyDescendants(element, out);
  if (sort) {
    // Only the names appended by this call are sorted and freed of duplicates; what the caller
    // already had stays in front. If out held X and the walk added C, B, C, the result is X, B, C.
    // unique drops neighbours only, so the sort must come first.
    auto begin = std::next(out.begin(), static_cast<std::ptrdiff_t>(first));
    std::list<std::string> tail;
    tail.splice(tail.end(), out, begin, out.end());
    tail.sort();
    tail.unique();
    out.splice(out.end(), tail);
  }
  return true;
}

void CLayoutHandler::WalkHierarchyDescendants(const std::string& element, std::list<std::string>& out) {
  std::vector<std::string> path;
  WalkDescendants(element, out, path);
}

// The path holds the names from the start down to the current element, not all names seen, so an
// element under two parents is listed under both. If A holds B and B holds A, a walk from A lists
// B, then A, and stops there.
void CLayoutHandler::WalkDescendants(const std::string& element, std::list<std::string>& out,
                                     std::vector<std::string>& path) {
  path.push_back(element);
  for (const HierarchyRecord& record : HierarchyList()) {
    if (record.parent != element) continue;
    out.push_back(record.name);
    // A name the hierarchy nests in itself would be walked without end.
    if (std::find(path.begin(), path.end(), record.name) == path.end()) WalkDescendants(record.name, out, path);
  }
  // Takes the element off again, so that a sibling branch may still walk into it.
  path.pop_back();
}

// ---------------------------------------------------------------------------
// Questions about one element
// ---------------------------------------------------------------------------

bool CLayoutHandler::EnumLayout(const std::string& element, std::list<std::string>& out, bool description_order) {
  const CLayoutInfo* info = nullptr;
  // Since C++17 the object of a call is evaluated before its arguments, so info is set by the time
  // it is dereferenced here.
  return GetInterpreter(element, &info)->EnumItems(*info, out, description_order);
}

bool CLayoutHandler::GetResource(const std::string& element, const std::string& kind, std::u16string& libraries,
                                 DWORD& id) {
  const CLayoutInfo* info = nullptr;
  CDXDInterpreter* interpreter = GetInterpreter(element, &info);
  return interpreter->GetResource(*info, kind, libraries, id);
}

bool CLayoutHandler::GetFeature(const std::string& element, std::string& feature) {
  const CLayoutInfo* info = nullptr;
  return GetInterpreter(element, &info)->GetFeature(*info, feature);
}

bool CLayoutHandler::CollectLayoutFeatures(const std::string& element, std::list<std::string>& features) {
  const CLayoutInfo* info = nullptr;
  return GetInterpreter(element, &info)->CollectLayoutFeatures(*info, features);
}

// Reads the row stored at indexing time and needs no interpreter; a "*Menu:" gives 26 at either
// level.
DWORD CLayoutHandler::GetLayoutTypeID(const std::string& element) {
  if (!index_) throw std::invalid_argument("CLayoutHandler::GetLayoutTypeID()");
  auto it = index_->layout_map.find(element);
  if (it == index_->layout_map.end()) throw std::invalid_argument("CLayoutHandler::GetLayoutTypeID()");
  return it->second->GetTypeRow()->type_id;
}

std::string CLayoutHandler::GetLayoutAttrID(const std::string& element, const std::string& key) {
  const CLayoutInfo* info = nullptr;
  CDXDInterpreter* interpreter = GetInterpreter(element, &info);
  // Starts empty and is returned as the interpreter leaves it.
  std::string value;
  interpreter->GetLayoutAttrID(value, key, *info);
  return value;
}

DWORD CLayoutHandler::GetLayoutLevel(const std::string& element) {
  const CLayoutInfo* info = nullptr;
  return GetInterpreter(element, &info)->GetLayoutLevel(*info);
}

}  // namespace Qvpf
