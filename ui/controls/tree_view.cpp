/*
 * Builds a tree of node objects from the layout, then copies it into the tree control. Initialize
 * creates and filters the nodes recursively; OnInitDialog later inserts the survivors from the
 * root down. The window handle passes from parent to child while the nodes are built, so it must
 * be set before BuildChildren runs.
 */
#include "ui/controls/tree_view.h"

#include <list>

#include "common/text_transform.h"
#include "settings/data_mgr.h"
#include "settings/layout_query.h"

namespace Qvpf {

std::u16string CNodeItem::GetNodeText() {
  const std::string feature = LayoutFeature();
  if (feature.empty()) return LayoutNameLabel(dataMgr, itemName);
  std::u16string name;
  if (!dataMgr || !dataMgr->GetFeatureDisplayNameW(feature, name)) return {};
  return RemoveAccelerator(SelectTextVariant(name));
}

bool CNodeItem::Initialize(CToolTip*) {
  text = GetNodeText();
  const std::string feature = LayoutFeature();
  const bool available = !feature.empty() && IsAvailable();
  // A node whose feature is unavailable is rejected without building its subtree, so everything
  // below it disappears too.
  if (feature.empty() || available) BuildChildren();
  return available || (feature.empty() && !children.empty());
}

void CNodeItem::BuildChildren() {
  if (!dataMgr) return;
  std::list<std::string> items;
  const CLayoutQuery layout(dataMgr);
  if (!layout.EnumLayout(itemName, items, true)) return;
  for (const std::string& item : items) {
    if (layout.GetLayoutTypeID(item) != kTypeTreeNode) continue;
    auto node = std::make_unique<CNodeItem>(owner, dataMgr, dialogWindow, item, 3);
    // Needed before Initialize, which already builds the next level and hands this window on to
    // it.
    node->SetTreeWindow(treeWindow);
    if (node->Initialize(nullptr)) children.push_back(std::move(node));
  }
}

void CNodeItem::InsertIntoTree(HTREEITEM parent) {
  if (!treeWindow) return;
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = text.data();
  insert.item.cchTextMax = static_cast<int>(text.size());
  treeItem =
      reinterpret_cast<HTREEITEM>(SendMessageW(treeWindow, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  // The handle just returned becomes the children's parent, so a node has to be inserted before
  // its subtree.
  for (auto& child : children) child->InsertIntoTree(treeItem);
}

bool CTreeView::Initialize(CToolTip* tooltip) {
  // The tree acts as the root node: BuildChildren copies this handle into each child.
  treeWindow = controlWindow;
  if (tooltip && controlWindow && !LayoutFeature().empty()) tooltip->AddTool(controlWindow);
  BuildChildren();
  if (children.empty()) {
    SetDisplayState(kStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CTreeView::OnInitDialog(CMsgInfo&) {
  for (auto& child : children) child->InsertIntoTree(TVI_ROOT);
  return 1;
}

}  // namespace Qvpf
