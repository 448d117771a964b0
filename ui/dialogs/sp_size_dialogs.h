// The custom paper-size dialogs: the job's own size ("DLG_D034_SpecifyPaperSize")
// and the sizes of the first and second special-page paper
// ("DLG_D040_SPSpecifyPaperSize", "…2nd"), each of which refuses nothing but
// turns a size whose length is below its width to portrait (message 87) and
// makes its size feature "SpecifySize"; and the special-pages dialog
// ("DLG_D045_SpecialPages"), which loads the job's special pages when it
// opens and recomputes the special-pages rule flags on OK.
#pragma once

#include <string>

#include "ui/shell/display/dsp_dlg.h"

namespace Qvpf {

// The settings one custom-size dialog edits.
struct CustomSizeSettings {
  const char* width;
  const char* length;
  const char* size;
};

class CDlgSpecifyPaperSize : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  // Turns the size to portrait (with the message) and writes "SpecifySize"
  // before the controls are checked; the backup of the opening undoes a
  // Cancel after a refused OK.
  LRESULT OnOK(CMsgInfo& message) override;
};

class CDlgSPSpecifyPaperSize : public CDspDlg {
 public:
  CDlgSPSpecifyPaperSize(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
      : CDlgSPSpecifyPaperSize(owner, data_mgr, std::move(name), editable, false) {}
  // Checks the controls first and writes nothing when one refuses; with
  // "CoverOptions" "Both" the other cover takes the same size.
  LRESULT OnOK(CMsgInfo& message) override;

 protected:
  CDlgSPSpecifyPaperSize(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable, bool second)
      : CDspDlg(owner, data_mgr, std::move(name), editable), second_(second) {}

 private:
  bool second_;
};

class CDlgSPSpecifyPaperSize2nd : public CDlgSPSpecifyPaperSize {
 public:
  CDlgSPSpecifyPaperSize2nd(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
      : CDlgSPSpecifyPaperSize(owner, data_mgr, std::move(name), editable, true) {}
};

class CDlgSepcialPage : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // The rule flags are recomputed even when a control then keeps the dialog
  // open.
  LRESULT OnOK(CMsgInfo& message) override;
};

// A width and length read from `sizes`, turned to portrait: when the length
// is below the width message 87 is shown (owned by `parent`) and the two are
// written back swapped.  False when either cannot be read.
bool MakeCustomSizePortrait(IDataMgr* data, const CustomSizeSettings& sizes, HWND parent, int& width, int& length);

// Installs the four layouts (and the job's size under its second name).
void InstallSpecialPagesDialogs();

}  // namespace Qvpf
