// The favourites editor's tree ("TV_D048_FavoriteTreeView"): what the
// selected favourite holds, arranged as the document property sheet
// ("DOCPROP") arranges it.  Every tab is a branch; below it the dialogs and
// menus its items open are branches, and the settings a favourite keeps are
// leaves with their value texts (favorite_value_nodes.h).  The tree is
// rebuilt while the favourite's values stand in the current settings, so
// that the ordinary rules answer for the favourite; the settings are put
// back on every way out of the rebuild.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/controls/tree_view.h"

namespace Qvpf {

class CFavoriteDataCache;
class CPreConfigInfo;
class CSPElement;
struct FavoriteEntry;

// A layout element as the node creator sees it.
struct FavoriteLayoutElement {
  int type = 0;         // the layout type code (1 *Tab:, 3 *PropSheet:, ...)
  std::string item;     // the element's item name
  std::string feature;  // the feature the layout binds to it; empty when none
  std::string target;   // the layout it opens; empty when none
};

// What a node is made for beyond its element: a colour or font component
// (1 to 3; 0 the whole value) or one special-pages element.
struct FavoriteNodeValue {
  int component = 0;
  const CSPElement* element = nullptr;
};

// The features a favourite keeps: "SeparatorLocations", "MixPageSize",
// "Booklet", "WarningDisplaying", and every feature with *GPDKeywordMap: or
// *PPDKeywordMap:, or an *OEMDataType: other than "NODATA" and "TEMPORARY".
bool IsFavoriteFeature(IDataMgr* data_mgr, const std::string& feature);

// The label of a value node: its "FavoriteName" string, else the feature's
// display name; false (and an empty label) when there is neither.
bool GetFavoriteLabel(IDataMgr* data_mgr, const std::string& item, const std::string& feature, std::u16string& label);

// The lines a tree-view control shows, first to last: two blanks of indent
// per level, the item's text and " [open]" for an expanded item.
std::vector<std::u16string> FavoriteTreeLines(HWND tree);

class CNodeItem_Favorite : public CNodeItem {
 public:
  CNodeItem_Favorite(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item, HWND tree,
                     CFavoriteDataCache* cache);
  ~CNodeItem_Favorite() override;

  std::u16string GetNodeText() override { return GetDisplayText(); }
  // Inserts the node and its children; a child that differs from its
  // default opens this branch and marks it in turn.
  void InsertIntoTree(HTREEITEM parent) override;
  void BuildChildren() override;
  // The plain node's label: the "FavoriteName" (else "Name") string of its
  // layout name, without accelerator marks.
  std::u16string GetDisplayText() override;
  virtual bool GetNonDefaultFlag() const { return nonDefault; }
  virtual void SetNonDefaultFlag(bool value) { nonDefault = value; }
  // The child elements of the node's layout item that may become nodes.
  virtual void CollectChildElements(std::vector<FavoriteLayoutElement>& out);

  // The element the node was made from, and the node above it (none for a
  // tab).
  void SetElement(const FavoriteLayoutElement& value) { element = value; }
  const FavoriteLayoutElement& GetElement() const { return element; }
  void SetParentNode(const CNodeItem_Favorite* node) { parentNode = node; }
  CFavoriteDataCache* GetCache() const { return cache; }
  // True when the layout is this node's or an ancestor's own layout or
  // target: following it again would never end.
  bool IsOnPath(const std::string& layout) const;

  // Pre-configuration objects the nodes have made in this process.
  static long PreConfigReads();

 protected:
  // Builds one child from a record; true when it was kept.
  bool AddChild(const FavoriteLayoutElement& record, const FavoriteNodeValue* value);
  // The feature the layout binds to the node's layout name, else the one of
  // the element it was made from.
  std::string Feature() const;
  // The node's pre-configuration, read once when it is first needed.
  const CPreConfigInfo* PreConfig();

  CFavoriteDataCache* cache;
  bool nonDefault = false;
  FavoriteLayoutElement element;
  const CNodeItem_Favorite* parentNode = nullptr;
  std::unique_ptr<CPreConfigInfo> preConfig;
  bool preConfigRead = false;
};

class CFavNodeCreator {
 public:
  CFavNodeCreator(CSystemUIInfo* owner_info, IDataMgr* data_mgr, CFavoriteDataCache* data_cache)
      : owner(owner_info), dataMgr(data_mgr), cache(data_cache) {}
  CFavNodeCreator(const CFavNodeCreator&) = delete;
  CFavNodeCreator& operator=(const CFavNodeCreator&) = delete;
  virtual ~CFavNodeCreator() = default;

  // The node of an element, or none: the save and load dialogs, the
  // favourite selector, the output-bin text and the dual-colour items never
  // have one; the watermark items only while a watermark is chosen; the
  // job-monitor item only where its library loads; the buffer-size item
  // only before Windows 6.0.
  virtual std::unique_ptr<CNodeItem_Favorite> CreateNodeByName(HWND dialog, const FavoriteLayoutElement& record,
                                                               HWND tree, const FavoriteNodeValue* value = nullptr);
  // The value nodes of particular features, items and targets.
  virtual std::unique_ptr<CNodeItem_Favorite> CreateNodeByFeature(HWND dialog, const FavoriteLayoutElement& record,
                                                                  HWND tree, const FavoriteNodeValue* value = nullptr);
  // A branch for a target, a plain node for an element without feature, else
  // a number, option or text node by the feature's *InputType:.
  virtual std::unique_ptr<CNodeItem_Favorite> CreateNodeByInputType(HWND dialog, const FavoriteLayoutElement& record,
                                                                    HWND tree);

 private:
  CSystemUIInfo* owner;
  IDataMgr* dataMgr;
  CFavoriteDataCache* cache;
};

class CTreeView_Favorite : public CTreeView {
 public:
  CTreeView_Favorite(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
      : CTreeView(owner_info, data_mgr, dialog, std::move(item)) {}

  // Usable only with the editor's cache as its context.
  bool Initialize(CToolTip* tooltip) override;
  // Sets the item's text, then builds the tree.
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // Rebuilds the tree when another entry is selected; with no entry
  // selected the tree is emptied and hidden.
  LRESULT Update(CMsgInfo& message) override;
  // Whether the selected entry differs from the one the tree shows (and,
  // when it does, remembers it).
  unsigned char GetDisplayFlags() override;
  // The "Name" string of the item and the kind's string, kept as the tool
  // tip text.
  std::u16string GetDisplayText() override;
  // The tabs of "DOCPROP" that give a branch.
  void BuildChildren() override;

  void SetContext(void* value) { context = value; }
  void* GetContext() const { return context; }
  CFavoriteDataCache* Cache() const { return static_cast<CFavoriteDataCache*>(context); }

 protected:
  // Applies the favourite, builds and inserts the nodes, then restores the
  // settings.
  void Rebuild();
  void Clear();

  void* context = nullptr;
  std::optional<std::u16string> shownName;
  const FavoriteEntry* shownEntry = nullptr;
};

}  // namespace Qvpf
