// The job-type dialogs: the accounting dialog, the secure-print and
// sample-print dialogs and the print-time user-details pop-up.  Each checks
// its entries at OK and stays open with a message while one is missing or
// too short.
#pragma once

#include <string>

#include "ui/shell/display/dsp_dlg.h"

namespace Qvpf {

// What the job-type dialogs share: the windows of their layout items.
class CJobTypeDlg : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;

 protected:
  // The window of a layout item of the dialog ("Resource" or "Title"); null
  // when the layout has no such item.
  HWND ItemWindow(const std::string& item, const char* kind = "Resource");
  // The window text, at most 255 characters.
  static std::u16string ShortText(HWND window);
  // "MinDigitPasscode" read as a decimal number, 0 when unreadable (the OK
  // checks take "13" as 13, unlike the boxes' own check).
  LONG MinDigitsSetting();
  // The enabled box holds fewer characters than MinDigitsSetting.
  bool IsShorterThanMinDigits(HWND box);
};

class CDlgAccounting : public CJobTypeDlg {
 public:
  using CJobTypeDlg::CJobTypeDlg;
  LRESULT OnOK(CMsgInfo& message) override;
};

// The secure-print and sample-print dialogs: the user ID at the start tells
// Cancel whether the job type goes back to normal printing.
class CDlgSamplePrint : public CJobTypeDlg {
 public:
  using CJobTypeDlg::CJobTypeDlg;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT OnOK(CMsgInfo& message) override;
  LRESULT OnCancel(CMsgInfo& message) override;
  const std::u16string& GetInitialUserID() const { return initialUserID; }

 protected:
  // Reads the user ID the dialog starts with; false when it cannot be read.
  bool RecordInitialUserID();
  // Ends with IDOK when the user-ID box holds text or the printer language
  // is not "PLW"; else the empty-ID message for the job type `option`.
  LRESULT FinishWithUserID(const char* user_id_item, const char* option);
  // Tells that the job type returns to normal printing when the dialog
  // started without a user ID under "PLW" and the job type is not locked.
  void TellJobTypeReturns();

  std::u16string initialUserID;
};

class CDlgSecurePrint : public CDlgSamplePrint {
 public:
  using CDlgSamplePrint::CDlgSamplePrint;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT OnOK(CMsgInfo& message) override;
  LRESULT OnCancel(CMsgInfo& message) override;
};

class CDlgEnterUserDetails : public CJobTypeDlg {
 public:
  using CJobTypeDlg::CJobTypeDlg;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT OnOK(CMsgInfo& message) override;

 private:
  // Puts every feature of the pop-up's items whose "DefaultOption" has one
  // value to that value.
  void StartFromDefaults();
};

// Installs the job-type dialogs into the display factory.
void InstallJobTypeDialogs();

}  // namespace Qvpf
