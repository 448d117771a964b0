// The two item-tree tabs: the document sheet's advanced tab and the device
// sheet's advanced configuration tab, both pages of the common property-sheet
// service built by the tree tab.
//
// The advanced tab hides the job-monitor switch when the job-monitor library
// cannot be started, opens the offset-stacking dialogs when their options
// are chosen (a cancel puts the previous option back), follows an
// application-chosen tray with the automatic input bin, and puts buttons of
// its own below the tree (versions, the printer's web page, defaults, help)
// with a context menu on the page.  The configuration tab sets the display
// switch of the pre-configuration before its tree is built, lists the
// TrueType fonts with their device-font substitutes and stores the table when
// the sheet applies.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "constraints/cst_handler_override.h"
#include "ui/devcaps/font_substitute.h"
#include "ui/dialogcontrols/advanced_button.h"
#include "ui/shell/display/dsp_tree_tab.h"

namespace Qvpf {

// The advanced tab's constraint handler: "RESDLL" and "PageRegion" are never
// shown, "UseJobWatcher" only when the job-monitor library could be started.
class CCstHandler_Lanterra : public CCstHandler_Override {
 public:
  CCstHandler_Lanterra(ICstHandler* handler, bool job_monitor_available)
      : CCstHandler_Override(handler), jobMonitorAvailable(job_monitor_available) {}
  int GetConstraintKind(const char* feature) override;
  bool IsJobMonitorAvailable() const { return jobMonitorAvailable; }

 private:
  bool jobMonitorAvailable;
};

// The hook of a tree tab's page window.
class CTreeTabSubClass : public CShellSubClass {
 public:
  CTreeTabSubClass(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string layout, HWND page)
      : owner_(owner), data_mgr_(data_mgr), layout_(std::move(layout)), page_(page) {}
  // The buttons the hook made itself.
  virtual bool IsOwnButton(HWND) const { return false; }

 protected:
  // Shows the context menu of the tree pages at the message's screen point,
  // with the help topic of `help_layout`.
  void ShowContextMenu(LPARAM point, const std::string& help_layout);

  CSystemUIInfo* owner_;
  IDataMgr* data_mgr_;
  std::string layout_;
  HWND page_;
};

// The advanced tab's page hook: its four run-time buttons and the context
// menu (none over its own buttons).
class CAdvancedTabSubClass : public CTreeTabSubClass {
 public:
  using CTreeTabSubClass::CTreeTabSubClass;
  ~CAdvancedTabSubClass() override;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool IsOwnButton(HWND window) const override { return buttons_.count(window) != 0; }
  // Makes the buttons below the tree.
  void CreateButtons();
  const std::map<HWND, std::unique_ptr<CButton_Advanced>>& Buttons() const { return buttons_; }

 private:
  void AddButton(const std::string& item, int id, int x, int y, int width, int height);

  std::map<HWND, std::unique_ptr<CButton_Advanced>> buttons_;
};

class CAdvancedConfigurationTabSubClass : public CTreeTabSubClass {
 public:
  using CTreeTabSubClass::CTreeTabSubClass;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
};

class CDspAdvanced : public CDspTreeTab {
 public:
  using CDspTreeTab::CDspTreeTab;
  ~CDspAdvanced() override;

  bool LoadTitles() override;
  OPTTYPE* CreateRangeOptType(const std::string& feature) override;
  bool CreateOptItem(const std::string& item, bool include) override;
  LONG OnTreeSetActive(CPSUICBPARAM* param) override;
  void AppendActionLabel(CPSUICBPARAM* param) override;
  LONG ApplyItemValue(CPSUICBPARAM* param) override;
  void RunItemAction(CPSUICBPARAM* param) override;
  std::unique_ptr<CShellSubClass> CreateWindowSubClass(HWND page) override;

  const std::u16string& GetCopiesUnit() const { return copies_unit_; }
  CCstHandler_Lanterra* GetLanterraHandler() const { return lanterra_.get(); }

 private:
  // The offset-stacking dialog of the current option, run on the page; 0
  // when the option has none.
  INT_PTR OpenOffsetStackingDialog(HWND page);
  // "Halvion" goes "Off" when the hidden-watermark library cannot serve the
  // printer; true when it did.
  bool CheckHiddenWatermark();

  std::u16string copies_unit_;
  std::unique_ptr<CCstHandler_Lanterra> lanterra_;
};

class CDspAdvancedConfiguration : public CDspTreeTab {
 public:
  using CDspTreeTab::CDspTreeTab;
  ~CDspAdvancedConfiguration() override;

  // The user item id of the font lines.
  static constexpr BYTE kFontItemId = 102;

  bool LoadTitles() override;
  OPTTYPE* CreateRangeOptType(const std::string& feature) override;
  bool CreateOptItem(const std::string& item, bool include) override;
  LONG ApplyItemValue(CPSUICBPARAM* param) override;
  LONG SetResult(CPSUICBPARAM* param) override;
  LONG RestoreDefaults() override;
  DWORD ReadOnlyItemFlags(const std::string& name, int kind, int type) override;
  void AppendActionLabel(CPSUICBPARAM* param) override;
  std::unique_ptr<CShellSubClass> CreateWindowSubClass(HWND page) override;
  virtual void AddTrueTypeFontItems(const std::string& node);
  virtual OPTTYPE* CreateFontOptType();

  // The substitute's place in the substitute list; 0 (no substitution) when
  // the font has none or one the list does not hold.
  LONG CurrentSubstituteIndex(const std::u16string& font);
  CFontSubstitute* GetFontSubstitute() const { return fonts_.get(); }
  const std::vector<std::u16string>& GetSubstituteList() const { return substitutes_; }
  const std::vector<std::u16string>& GetTrueTypeFontList() const { return truetype_; }
  const std::map<std::string, std::u16string>& GetUnits() const { return units_; }

 private:
  std::map<std::string, std::u16string> units_;
  std::unique_ptr<CFontSubstitute> fonts_;
  std::vector<std::u16string> substitutes_;
  std::vector<std::u16string> truetype_;
  // Each font line's font, by the line's place.
  std::map<std::size_t, std::size_t> font_lines_;
};

// The caption of the service's push button for a focused push-button line:
// `caption`, with the tree tab's suffix (string 4) unless the line is the
// versions or defaults line.
std::u16string TreeButtonCaption(IDataMgr* data_mgr, const std::string& feature, const std::u16string& caption);

}  // namespace Qvpf
