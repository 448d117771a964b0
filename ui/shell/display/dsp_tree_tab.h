// The display of an item-tree page of the document or device sheet: a page
// of the common property-sheet service's own tree of items (OPTITEM lines)
// built from the page's layout tree, each line bound to a feature.  Edits
// come back through the page callback and are written through the data
// manager with the constraint handling; the lines follow the constraints and
// the current values.  The tree view gets a context menu and help, and lines
// whose feature opens a dialog get push buttons.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/compstui.h"
#include "platform/window.h"
#include "ui/shell/display/dsp_base.h"

namespace Qvpf {

class ICstHandler;

// One tree line's binding (the OPTITEM's UserData).
struct CTreeItemInfo {
  std::string feature;               // empty for a heading
  std::u16string display_name;       // the OPTITEM's pName
  std::vector<std::string> options;  // Sel of a list line indexes it
  std::string extension_feature;     // the check box's or push button's feature
  std::u16string extension_name;
  std::vector<std::u16string> option_names;  // the OPTPARAM texts
};

// The layout context menu of the tree view; the menus install the maker
// (SetTreeContextMenuMaker).  Without one the tree has no context menu.
class ITreeContextMenu {
 public:
  virtual ~ITreeContextMenu() = default;
  // Shows the menu at a screen point and runs the chosen entry.
  virtual void Show(POINT point) = 0;
};
using TreeContextMenuMaker = std::function<std::unique_ptr<ITreeContextMenu>(
    CSystemUIInfo* owner, IDataMgr* data_mgr, HWND window, const std::string& menu, const std::string& help_topic)>;
void SetTreeContextMenuMaker(TreeContextMenuMaker maker);

// Shows HTML help ("file.chm::topic") for a window; the help launcher
// installs the threaded viewer (SetHelpLauncher), else the help opens at once.
using HelpLauncher = std::function<void(HWND parent, const std::u16string& path)>;
void SetHelpLauncher(HelpLauncher launcher);
void LaunchHelp(HWND parent, const std::u16string& path);

// A window procedure replaced by an object: the object sits in the window
// property "QvpfSubClassInfo" and passes what it does not handle on to the
// previous procedure.
class CShellSubClass {
 public:
  CShellSubClass() = default;
  CShellSubClass(const CShellSubClass&) = delete;
  CShellSubClass& operator=(const CShellSubClass&) = delete;
  virtual ~CShellSubClass();
  bool Attach(HWND window);
  // Puts the previous procedure back and removes the property.
  void Detach();
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  HWND Window() const { return window_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  HWND window_ = nullptr;
  WNDPROC previous_ = nullptr;
};

// The tree view: right clicks open the context menu, F1 the help.
class CTreeViewSubClass : public CShellSubClass {
 public:
  LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  void SetMenu(std::unique_ptr<ITreeContextMenu> menu) { menu_ = std::move(menu); }
  ITreeContextMenu* Menu() const { return menu_.get(); }
  void SetHelpPath(std::u16string path) { help_path_ = std::move(path); }
  const std::u16string& HelpPath() const { return help_path_; }

 private:
  std::unique_ptr<ITreeContextMenu> menu_;
  std::u16string help_path_;
};

// The service's push button: its label, and a size that fits it.
class CButtonSubClass : public CShellSubClass {
 public:
  LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  std::u16string& Label() { return label_; }

 private:
  std::u16string label_;
};

class CDspTreeTab : public CDspBase {
 public:
  CDspTreeTab(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable);
  ~CDspTreeTab() override;

  HPROPSHEETPAGE Create() override;

  virtual CButtonSubClass* GetButtonSubClass() { return &button_; }
  virtual CShellSubClass* GetWindowSubClass() { return window_subclass_.get(); }
  virtual LONG OnCallback(CPSUICBPARAM* param);
  virtual LONG SetResult(CPSUICBPARAM* param);
  virtual LONG ApplyItemValue(CPSUICBPARAM* param);
  virtual LONG OnCheckBoxChanged(CPSUICBPARAM* param);
  virtual void RunItemAction(CPSUICBPARAM* param);
  virtual LONG OnPushButton(CPSUICBPARAM* param);
  virtual LONG OnTreeSetActive(CPSUICBPARAM* param);
  virtual void AppendActionLabel(CPSUICBPARAM* param);
  virtual bool LoadTitles();
  virtual void BuildItems();
  virtual OPTTYPE* CreateOptType(const std::string& feature, CTreeItemInfo& info);
  virtual OPTTYPE* CreateListOptType(const std::string& feature, CTreeItemInfo& info);
  virtual OPTTYPE* CreateRangeOptType(const std::string& feature);
  virtual OPTTYPE* CreatePushOptType();
  virtual void FindTreeRoot();
  virtual bool CreateOptItem(const std::string& item, bool include);
  virtual void CollectUnplacedFeatures(std::list<std::string>& features);
  virtual void CollectPageFeatures(const std::string& layout, std::list<std::string>& features);
  virtual void AddDetailItems(const std::list<std::string>& features);
  virtual bool RefreshItems();
  virtual LONG RestoreDefaults();
  virtual void UpdateItemState(OPTITEM& line);
  virtual void UpdateExtensionState(OPTITEM& line);
  virtual bool UpdateOptionStates(OPTITEM& line);
  virtual void SetWarningIcon(OPTPARAM& param);
  virtual const std::string& GetTreeName() const { return tree_name_; }
  virtual void SetTreeName(const std::string& name) { tree_name_ = name; }
  virtual void AddOptItem(const OPTITEM& line) { items_.push_back(line); }
  virtual std::vector<OPTITEM>& GetOptItems() { return items_; }
  virtual CTreeItemInfo* CreateItemInfo(const std::string& item);
  // A line of the layout item at its level, with its information and name
  // and the callback flag; the caller fills in the rest.
  OPTITEM NewItemLine(const std::string& item);
  virtual EXTCHKBOX* CreateExtCheckBox(CTreeItemInfo& info);
  virtual EXTPUSH* CreateExtPush(CTreeItemInfo& info);
  virtual void SetItemsTitle(const std::u16string& title) { items_title_ = title; }
  virtual INT_PTR OpenItemDialog(const std::string& dialog, HWND page);
  virtual void SetConstraintHandler(ICstHandler* handler) { handler_ = handler; }
  virtual CTreeViewSubClass* GetTreeViewSubClass() { return &tree_view_; }
  virtual void AttachTreeView(HWND tree_view);
  virtual DWORD ReadOnlyItemFlags(const std::string& name, int kind, int type);
  virtual bool SyncItemSel(OPTITEM& line);
  virtual void SetWindowSubClass(std::unique_ptr<CShellSubClass> subclass);
  // The derived pages make what the page window needs; the base makes none.
  virtual std::unique_ptr<CShellSubClass> CreateWindowSubClass(HWND page);
  virtual const std::u16string& GetTabTitle() const { return tab_title_; }

  const std::u16string& GetTitle() const { return tab_title_; }
  const COMPROPSHEETUI& ComPropSheetUi() const { return ui_; }
  // The page's callback, for the service.
  static LONG CALLBACK Callback(CPSUICBPARAM* param);

 protected:
  static CTreeItemInfo* Info(const OPTITEM& line) { return reinterpret_cast<CTreeItemInfo*>(line.UserData); }
  // The line's current value as its Sel; false when it cannot be read.
  bool ReadSel(const OPTITEM& line, LONG& sel);
  int ConstraintKind(const std::string& feature);
  std::string FirstValue(const std::string& feature, const std::string& attribute);
  std::string ActionOf(const std::string& feature, std::string* target = nullptr);
  HWND PageWindow() const { return page_window_; }
  // Keeps a new option type over the parameters; the type.
  OPTTYPE* KeepOptType(BYTE type_code, WORD count, std::unique_ptr<OPTPARAM[]> params);

  std::vector<OPTITEM> items_;
  std::string tree_name_;
  std::u16string tab_title_;
  std::u16string caller_name_;
  std::u16string items_title_;
  ICstHandler* handler_ = nullptr;
  CButtonSubClass button_;
  CTreeViewSubClass tree_view_;
  std::unique_ptr<CShellSubClass> window_subclass_;
  COMPROPSHEETUI ui_{};
  DLGPAGE dlg_page_{};
  HWND page_window_ = nullptr;

 private:
  std::vector<std::unique_ptr<CTreeItemInfo>> infos_;
  std::vector<std::unique_ptr<OPTTYPE>> types_;
  std::vector<std::unique_ptr<OPTPARAM[]>> params_;
  std::vector<std::unique_ptr<EXTCHKBOX>> check_boxes_;
  std::vector<std::unique_ptr<EXTPUSH>> pushes_;
  std::vector<std::unique_ptr<std::u16string>> texts_;
};

}  // namespace Qvpf
