// The watermark displays.  The Edit Watermark dialog ("DLG_D026_EditWatermark"): creates a watermark
// or changes the current one.  Its controls edit the current watermark
// settings in place; OK checks the name against the watermark list, clears
// what the chosen type does not use and stores the watermark as a user
// watermark under its name.  Cancel relies on the opening command's settings
// snapshot.  The dialog remembers the name the watermark was opened under
// ("wmOldName") and keeps "IsOpenWatermarkDialog" "True" while it shows.
#pragma once

#include <string>

#include "ui/shell/display/dsp_dlg.h"
#include "ui/shell/display/dsp_tab.h"

namespace Qvpf {

class CWaterMarkList;

inline constexpr char kEditWatermarkDialog[] = "DLG_D026_EditWatermark";
// The dialog items OK puts the focus on after a refusal.
inline constexpr int kWatermarkNameItem = 41002;
inline constexpr int kWatermarkBitmapItem = 41011;

class CDlgEditWatermark : public CDspDlg {
 public:
  CDlgEditWatermark(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable);
  ~CDlgEditWatermark() override;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT OnOK(CMsgInfo& message) override;

 protected:
  // True when OK stays for the name: its message was shown (and the focus
  // moved where the user can mend it).
  bool RefusesName(const std::u16string& name);
  void ClearUnusedValues();
  void FocusItem(int id);

  CWaterMarkList* watermarks = nullptr;
};

inline constexpr char kLayoutWatermarkTab[] = "TAB_T006_LayoutWatermark";

// The layout and watermark tab ("TAB_T006_LayoutWatermark"): when shown it
// first brings the current watermark and the list into line and prepares
// the preview settings.
class CTabLayoutWatermark : public CDspTab {
 public:
  using CDspTab::CDspTab;
  LRESULT OnSetActive(CMsgInfo& message) override;
};

// Installs the watermark layer's display classes into the display factory.
void InstallWatermarkDisplays();

// The whole layer's services: the services of the layers below
// (InstallStandardControls), the settings escape's watermark records
// (InstallWatermarkServices) and the display classes.  Called once by every
// program that links the layer; calling it again changes nothing.
void InstallWatermarks();

}  // namespace Qvpf
