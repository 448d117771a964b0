// Pop-up menus built from the layout: a menu item (type 26) holds entries
// (27) and separators (28), and entries may be menus again.  An entry bound
// to a feature with options gives one line per option and selects it; an
// entry whose feature has an "*Action:" opens its dialog.  Every entry takes
// the command ids of the lines it adds, consecutively across the tree, so a
// chosen id finds its entry.  Menus live for one showing.
#pragma once

#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/menu.h"
#include "ui/controls/ctrl_base.h"

namespace Qvpf {

class CMenuEntry : public CCtrlBase {
 public:
  CMenuEntry(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, const std::string& item, UINT first_id);

  // Menus take no part in the refresh cycle.
  LRESULT Update(CMsgInfo&) override { return 0; }

  virtual void Build() { AddItems(); }
  virtual UINT GetNextId() const { return nextId; }
  UINT GetFirstId() const { return firstId; }
  virtual void AppendTo(HMENU menu);
  virtual bool OnSelect(UINT id) { return id >= firstId && id < nextId; }
  virtual void AddItem(UINT mask, UINT type, UINT state, const std::u16string* text);
  virtual UINT StateToMenuState(DisplayState state) const;
  virtual bool FitText(HWND window, int width);
  virtual void AddItems() = 0;

  const std::vector<MENUITEMINFOW>& Items() const { return items; }

 protected:
  UINT firstId;
  UINT nextId;
  std::vector<MENUITEMINFOW> items;
  std::u16string fitText;
};

class CMenu : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
  ~CMenu() override { DeleteChildren(); }

  void Build() override;
  void AppendTo(HMENU menu) override;
  bool OnSelect(UINT id) override;
  void AddItems() override;
  // Shows the menu at a screen point and runs the chosen line; true when
  // the chosen entry handled it.
  virtual bool Show(POINT point);
  virtual bool ShowBelow(HWND window);
  virtual void CreateEntries();
  virtual void DeleteChildren() { entries.clear(); }
  virtual std::u16string GetMenuText();
  const std::vector<std::unique_ptr<CMenuEntry>>& GetEntries() const { return entries; }
  virtual void AddEntry(std::unique_ptr<CMenuEntry> entry);

 protected:
  // The child items of the menu's layout item, in layout order.
  std::list<std::string> ChildItems();
  // The layout type code of a child item; 0 for an unknown one.
  DWORD ItemType(const std::string& child);

  std::vector<std::unique_ptr<CMenuEntry>> entries;
  std::u16string text;
};

class CContextMenu : public CMenu {
 public:
  CContextMenu(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, const std::string& item, UINT first_id,
               std::string help_topic)
      : CMenu(owner_info, data_mgr, dialog, item, first_id), helpTopic(std::move(help_topic)) {}
  void Build() override { CreateEntries(); }
  void CreateEntries() override;

 protected:
  std::string helpTopic;
};

class CMenu_SPSelectPaper : public CMenu {
 public:
  using CMenu::CMenu;
};

class CMenuItems : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
  bool OnSelect(UINT id) override;
  void AddItems() override;
  virtual std::u16string GetItemText(unsigned option_index);
  virtual bool HasSeparatorAfter(unsigned) { return false; }
  virtual unsigned IdToIndex(UINT id) const { return id - firstId; }

 protected:
  std::deque<std::u16string> texts;
};

class CMenuAction : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
  bool OnSelect(UINT id) override;
  void AddItems() override;
  virtual std::u16string GetText() { return GetDisplayText(); }
  virtual UINT GetMenuState();

 protected:
  std::u16string text;
};

class CMenuSeparator : public CMenuEntry {
 public:
  using CMenuEntry::CMenuEntry;
  void AddItems() override;
};

class CMenuActionHelp : public CMenuAction {
 public:
  CMenuActionHelp(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, const std::string& item, UINT first_id,
                  std::string help_topic)
      : CMenuAction(owner_info, data_mgr, dialog, item, first_id), helpTopic(std::move(help_topic)) {}
  bool OnSelect(UINT id) override;

 protected:
  std::string helpTopic;
};

class CMenuAction_OpenVersions : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  std::u16string GetDisplayText() override;
};

class CMenuAction_TransparencySeparators : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  UINT GetMenuState() override;
};

class CMenuAction_MixedSizeSettings : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  UINT GetMenuState() override;
};

class CMenuAction_SeparatorsCovers : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  UINT GetMenuState() override;
};

}  // namespace Qvpf
