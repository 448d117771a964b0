// The display classes that the factory makes by name, with what they set up
// at creation and the open-dialog flags they keep ("True" while their dialog
// is showing).  Their page and dialog behaviour is built on these.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "ui/shell/display/dsp_dlg.h"
#include "ui/shell/display/dsp_tab.h"
#include "ui/shell/display/dsp_tree_tab.h"

namespace Qvpf {

// What the special-pages tab runs when it is activated and left: the
// special-pages layer's constraint update, list load and rule check, unless
// a test sets others (a reset brings them back).
struct SpecialPagesHooks {
  std::function<void(IDataMgr*)> on_activate;  // constraint update, list model load
  std::function<void(IDataMgr*)> on_leave;     // the special-pages rule check
};
void SetSpecialPagesHooks(SpecialPagesHooks hooks);
SpecialPagesHooks GetSpecialPagesHooks();

// What leaving a page whose open flag ("IsOpen...") is "True" while it is
// shown answers: the base's answer; once the page may be left (0) the flag
// becomes "False".
LRESULT ClearOpenFlagOnLeave(IDataMgr* data_mgr, const char* flag, LRESULT answer);

// Tabs whose tooltips are always off.
template <class Base>
class CNoToolTips : public Base {
 public:
  using Base::Base;
  bool IsToolTipDisabled() const override { return true; }
};

// The advanced tabs: the page's titles and its item tree (LoadTitles of the
// item-tree page).
class CDspAdvanced : public CDspTreeTab {
 public:
  using CDspTreeTab::CDspTreeTab;

 private:
  std::u16string text_;
};
class CDspAdvancedConfiguration : public CDspTreeTab {
 public:
  using CDspTreeTab::CDspTreeTab;
};

class CTabSepcialPage : public CDspTab {
 public:
  using CDspTab::CDspTab;
  LRESULT OnSetActive(CMsgInfo& message) override;
  LRESULT OnKillActive(CMsgInfo& message) override;
};
class CTabFax : public CDspTab {
 public:
  using CDspTab::CDspTab;
  LRESULT OnSetActive(CMsgInfo& message) override;
  LRESULT OnKillActive(CMsgInfo& message) override;
};
class CTabTrayOutput : public CNoToolTips<CDspTab> {
  using CNoToolTips<CDspTab>::CNoToolTips;
};

// A dialog that keeps an open-dialog flag: "True" from its initialisation
// until the object is destroyed.
class CFlaggedDlg : public CDspDlg {
 public:
  CFlaggedDlg(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable, const char* flag)
      : CDspDlg(owner, data_mgr, std::move(name), editable), flag_(flag) {}
  ~CFlaggedDlg() override;
  LRESULT OnInitDialog(CMsgInfo& message) override;

 private:
  const char* flag_;
};

#define QV_PLAIN_DISPLAY(Class, Base) \
  class Class : public Base {         \
   public:                            \
    using Base::Base;                 \
  };
QV_PLAIN_DISPLAY(CDlgAbout, CDspDlg)
#undef QV_PLAIN_DISPLAY

}  // namespace Qvpf
