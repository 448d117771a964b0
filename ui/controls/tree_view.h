// The layout tree (CTreeView): a tree-view control filled once, when the
// dialog initialises, from the node items (type 30) below the tree's layout
// item, recursively.  Each node (CNodeItem) is labelled with its feature's
// display name or, without a feature, its layout "Name" string, never with
// accelerator marks.  A node bound to a feature that is not available goes,
// and so does a node without a feature whose subtree is empty; a tree with no
// node left is hidden and not kept by its display.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "ui/controls/ctrl_base.h"

namespace Qvpf {

// Layout type codes of the tree and its nodes.
inline constexpr DWORD kTypeTreeView = 29;
inline constexpr DWORD kTypeTreeNode = 30;

class CNodeItem : public CCtrlBase {
 public:
  using NodeList = std::vector<std::unique_ptr<CNodeItem>>;

  CNodeItem(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item, int suffix_string_id = 3)
      : CCtrlBase(owner_info, data_mgr, dialog, std::move(item), suffix_string_id) {}
  ~CNodeItem() override { DeleteChildren(); }

  // Reads the label and builds the subtree; true when the node is kept.
  bool Initialize(CToolTip* tooltip) override;

  // Inserts the node as the last child of `parent`, then its children.
  virtual void InsertIntoTree(HTREEITEM parent);
  virtual void BuildChildren();
  virtual std::u16string GetNodeText();
  virtual void SetNodeText(const std::u16string& value) { text = value; }
  virtual HWND GetTreeWindow() const { return treeWindow; }
  virtual void SetTreeWindow(HWND window) { treeWindow = window; }
  virtual const NodeList& GetChildren() const { return children; }
  virtual void DeleteChildren() { children.clear(); }
  virtual HTREEITEM GetTreeItem() const { return treeItem; }

  const std::u16string& GetText() const { return text; }

 protected:
  HTREEITEM treeItem = nullptr;
  HWND treeWindow = nullptr;
  std::u16string text;
  NodeList children;
};

class CTreeView : public CNodeItem {
 public:
  CTreeView(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
      : CNodeItem(owner_info, data_mgr, dialog, std::move(item), 3) {}

  bool Initialize(CToolTip* tooltip) override;
  // Puts every kept node into the tree control, at its root.
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // The tree is left as it was built.
  LRESULT Update(CMsgInfo&) override { return 0; }
  unsigned char GetDisplayFlags() override { return 0; }
};

}  // namespace Qvpf
