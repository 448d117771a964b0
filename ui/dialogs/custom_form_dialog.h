// The custom form dialog: the user's own paper sizes, kept in the shared or
// the personal form store, chosen as the document's paper size, or an
// entered size used once without storing it.  The dialog moves values
// between its working settings, the stores and the real paper-size
// settings; its controls (ui/dialogcontrols/custom_form_*.h) do the rest.
#pragma once

#include "ui/shell/display/dsp_dlg.h"

namespace Qvpf {

class CForm;

class CDlgCustomForm : public CDspDlg {
 public:
  CDlgCustomForm(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable);
  CForm* Forms() const { return forms_; }

  // Starts from the stored form that "PaperSize" names, else a new form.
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // The selected stored form becomes "PaperSize"; without one, after the
  // user's OK, the entered size becomes the one-off size "SpecifySize".
  LRESULT OnOK(CMsgInfo& message) override;

 private:
  // The working settings of a new form at opening: the one-off size when
  // "PaperSize" is "SpecifySize", else A4; in the document sheet "add" is
  // on while the shared store has room, and sharing is off without the
  // rights to add shared forms.
  void InitNewFormSettings();
  // "PaperSize" through the constraint engine, with the dialog as owner.
  bool ChangePaperSize(const std::string& option);
  // The one-off size's width or length through the constraint engine; a
  // length outside the feature's range is refused with the range message.
  bool ChangeCustomPageSize(const char* feature, int value);
  // `CCstMessage_01` with the feature's name and its range in the user's
  // unit (tenths of a millimetre shown as lengths).
  void ShowRangeMessage(const char* feature, int minimum, int maximum);

  CForm* forms_ = nullptr;
};

// Installs the dialog into the display factory.
void InstallCustomFormDialog();

}  // namespace Qvpf
