// The controls of the job-type dialogs: the accounting dialog (accounting
// system, how the job owner name is given, the job owner name and password,
// the billing ID and password, its defaults button), the secure-print and
// sample-print dialogs (how the user ID is given, the user ID, the passcode,
// the document names) and the print-time user-details pop-up (its entries
// and its OK button), with the constraint handlers they own.
#pragma once

#include <memory>
#include <string>

#include "ui/dialogcontrols/dialog_handlers.h"
#include "ui/dialogcontrols/generic_bases.h"
#include "ui/dialogcontrols/owns_handler.h"

namespace Qvpf {

// --- Constraint handlers ------------------------------------------------------

// Hides "UseTool" of "AccountingSystem" while no accounting tool is installed.
class CCstHandler_AccountingSystem : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  bool GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature, CCstOptionsInfo& info) override;
  void SetToolPresent(bool present) { toolPresent = present; }
  bool IsToolPresent() const { return toolPresent; }

 private:
  bool toolPresent = false;
};

// A change of how a name or ID is given is applied without asking, and its
// solutions clear the secret that went with the old way.
class CCstHandler_ClearsSecretOnChange : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  bool CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                           CWhyCstInfo& why) override;
  bool FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;

 protected:
  // The setting the solutions clear.
  virtual std::string ClearedSetting() = 0;
};

// Clears the job owner password of the current account mode.
class CCstHandler_SpecifyJobOwnerName_ComboBox : public CCstHandler_ClearsSecretOnChange {
 public:
  using CCstHandler_ClearsSecretOnChange::CCstHandler_ClearsSecretOnChange;

 protected:
  std::string ClearedSetting() override;
};

// Clears the secure-print passcode.
class CCstHandler_SpecifySecurePrintUserID_ComboBox : public CCstHandler_ClearsSecretOnChange {
 public:
  using CCstHandler_ClearsSecretOnChange::CCstHandler_ClearsSecretOnChange;

 protected:
  std::string ClearedSetting() override { return "SecurePrintPasscode"; }
};

// Dims the pop-up's OK button while the entry that identifies the account is
// empty.
class CCstHandler_EnterUserDetailsOk : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  int GetConstraintKind(const char* feature) override;
};

// --- Accounting dialog ----------------------------------------------------------

class CComboBox_AccountingSystem : public OwnsHandler<bases::CComboBox, CCstHandler_AccountingSystem> {
 public:
  using Base = OwnsHandler<bases::CComboBox, CCstHandler_AccountingSystem>;
  using Base::Base;
  // Probes for the accounting tool (feature set "QV" only), falls back from
  // a stored "UseTool" to "None" without the tool, and binds the list to a
  // handler that hides "UseTool" then.
  bool Initialize(CToolTip* tooltip) override;
};

class CComboBox_SpecifyJobOwnerName : public OwnsHandler<bases::CComboBox, CCstHandler_SpecifyJobOwnerName_ComboBox> {
 public:
  using Base = OwnsHandler<bases::CComboBox, CCstHandler_SpecifyJobOwnerName_ComboBox>;
  using Base::Base;
};

// A name or ID that may be empty but not blank.
class CEditBox_JobOwnerName : public bases::CEditBoxMBCS {
 public:
  using Base = bases::CEditBoxMBCS;
  using Base::Base;
  LRESULT OnTextChange(CMsgInfo& message) override;
  bool IsInRange(const std::u16string& text) override;
};

// A box that shows the login name, read-only, while it is bound to the
// login-name feature (LoginNameFeatureBound), else takes typed text.
template <class Base>
class CLoginNameBox : public Base {
 public:
  using Base::Base;
  void RefreshList(unsigned char flags, bool value_changed) override;
  LRESULT Update(CMsgInfo& message) override;
  bool Validate() override;
  const std::u16string& GetLoginName() const { return loginName; }

 protected:
  virtual bool LoginNameFeatureBound() = 0;
  std::u16string loginName;
};

class CEditBox_JobOwnerName_Init : public CLoginNameBox<CEditBox_JobOwnerName> {
 public:
  using Base = CLoginNameBox<CEditBox_JobOwnerName>;
  using Base::Base;

 protected:
  bool LoginNameFeatureBound() override { return GetFeatureName() == "JobOwnerName_LoginName"; }
};

// A password within its length limits (empty allowed).
class CEditBox_JobOwnerNamePassword : public bases::CEditBoxSBCS {
 public:
  using Base = bases::CEditBoxSBCS;
  using Base::Base;
  bool IsInRange(const std::u16string& text) override;
};

// The billing ID: its password and label are enabled only while it is not
// empty.
class CEditBox_BillingID : public bases::CEditBoxMBCS_UserID {
 public:
  using Base = bases::CEditBoxMBCS_UserID;
  using Base::Base;
  LRESULT OnTextChange(CMsgInfo& message) override;
  bool IsInRange(const std::u16string& text) override;

 protected:
  // Enables or disables an item's window and its title window (both must
  // exist).
  void EnableItemAndTitle(const std::string& item, bool enable);
};

// A passcode or password that must have "MinDigitPasscode" characters.
template <class Base>
class CPasscodeBox : public Base {
 public:
  using Base::Base;
  bool Validate() override;
  void ShowValueMessage() override;

 protected:
  // A disabled box is not checked either.
  virtual bool SkipsWhenDisabled() const { return false; }
};

class CEditBox_BillingIDPassword : public CPasscodeBox<bases::CEditBoxSBCS> {
 public:
  using Base = CPasscodeBox<bases::CEditBoxSBCS>;
  using Base::Base;
};

// Defaults: without permission in user mode only the user's own copy is
// reset, directly.
class CButton_DefaultAccounting : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  DisplayState AdjustStateForSheet(DisplayState state) override;
  void RestoreDefaults() override;
};

// --- Secure print and sample print ---------------------------------------------

class CComboBox_SpecifySecurePrintUserID
    : public OwnsHandler<bases::CComboBox, CCstHandler_SpecifySecurePrintUserID_ComboBox> {
 public:
  using Base = OwnsHandler<bases::CComboBox, CCstHandler_SpecifySecurePrintUserID_ComboBox>;
  using Base::Base;
};

class CEditBox_SecurePrintUserID : public bases::CEditBoxMBCS_UserID {
 public:
  using Base = bases::CEditBoxMBCS_UserID;
  using Base::Base;
  LRESULT OnTextChange(CMsgInfo& message) override;
  bool IsInRange(const std::u16string& text) override;
};

class CEditBox_SecurePrintUserID_Init : public CLoginNameBox<CEditBox_SecurePrintUserID> {
 public:
  using Base = CLoginNameBox<CEditBox_SecurePrintUserID>;
  using Base::Base;
  bool Validate() override;
  LRESULT CommitText(CMsgInfo& message) override;

 protected:
  bool LoginNameFeatureBound() override;
};

class CEditBox_SecurePrintPasscode : public CPasscodeBox<bases::CEditBoxSBCS> {
 public:
  using Base = CPasscodeBox<bases::CEditBoxSBCS>;
  using Base::Base;
  LRESULT OnTextChange(CMsgInfo& message) override;

 protected:
  bool SkipsWhenDisabled() const override { return true; }
};

// A document name of the job-type dialogs: cut to its limit while typing.
class CEditBoxMBCS_DocName : public bases::CEditBoxMBCS {
 public:
  using Base = bases::CEditBoxMBCS;
  using Base::Base;
  LRESULT OnTextChange(CMsgInfo& message) override;
  void ShowValueMessage() override;
};

// --- Enter user details pop-up -------------------------------------------------

// "*" for every character when the account settings hide the entry: the
// "_Admin" setting in administrator mode, else the "_User" one.
void ApplyHiddenEntryMask(HWND window, IDataMgr* data_mgr, const char* admin_setting, const char* user_setting);

class CEditBox_JobOwnerName_Popup : public CEditBox_JobOwnerName {
 public:
  using Base = CEditBox_JobOwnerName;
  using Base::Base;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT OnTextChange(CMsgInfo& message) override;
};

class CEditBox_DomainID_Popup : public bases::CEditBoxSBCS {
 public:
  using Base = bases::CEditBoxSBCS;
  using Base::Base;
  LRESULT OnInitDialog(CMsgInfo& message) override;
};

class CEditBox_AccountID_Popup : public bases::CEditBoxSBCS {
 public:
  using Base = bases::CEditBoxSBCS;
  using Base::Base;
  LRESULT OnInitDialog(CMsgInfo& message) override;
};

class CEditBox_BillingID_Popup : public CEditBox_BillingID {
 public:
  using Base = CEditBox_BillingID;
  using Base::Base;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT OnTextChange(CMsgInfo& message) override;
};

class CButton_EnterUserDetailsOk : public OwnsHandler<bases::CButton, CCstHandler_EnterUserDetailsOk> {
 public:
  using Base = OwnsHandler<bases::CButton, CCstHandler_EnterUserDetailsOk>;
  using Base::Base;
};

// The printer's customised default job type (sample print, then secure
// print) or its pre-configured one is the current job type: its dialog then
// falls back to normal printing when cancelled without a user ID.
bool IsHeldJobTypeDefaultCurrent(IDataMgr* data_mgr);

}  // namespace Qvpf
