// The custom form dialog's store controls: the list of stored forms, the
// Save and Delete buttons, and the "add" and "share" check boxes with the
// rules that keep a new form within what the two stores can take.
//
// The dialog edits working settings of its own ("CustomFormName",
// "CustomFormWidth", "CustomFormLength" in tenths of a millimetre, ...); the
// stores are the process-wide CForm: the shared store (the print server's
// form database, FormType 1) and the personal store (the user's registry,
// FormType 2), sizes in thousandths of a millimetre.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "constraints/cst_message.h"
#include "features/form_info.h"
#include "ui/dialogcontrols/dialog_handlers.h"
#include "ui/dialogcontrols/generic_bases.h"
#include "ui/dialogcontrols/owns_handler.h"

namespace Qvpf {

class CForm;

// Item ids of the dialog that its controls reach directly.
inline constexpr int kFormListItemId = 20484;
inline constexpr int kFormNameItemId = 20491;
inline constexpr int kFormWidthItemId = 20464;
inline constexpr int kFormLengthItemId = 20466;
// The default name of a new form.
inline constexpr UINT kNewFormNameString = 20504;

// A control that holds the process-wide form object.
template <class Base>
class HoldsForm : public Base {
 public:
  using Base::Base;
  void SetForm(CForm* value) { form = value; }
  CForm* GetForm() const { return form; }

 protected:
  CForm* form = nullptr;
};

// --- The working settings ---------------------------------------------------------

// The share choice that a new form starts with: "On" until the add check box
// or the capacity check turns it "Off"; the share check box's refresh makes
// it "On" again.  Process-wide, reset between tests.
std::string RememberedShareChoice();
void SetRememberedShareChoice(const std::string& choice);

// A stored form into the working settings (sizes / 100, its store, keyword,
// size text and paper type; Save disabled, "add" off).
void StoreFormInSettings(IDataMgr* data, const FormInfo& form);
// The working settings of a new form: the default name, 2100 x 2970, the
// remembered share choice, nothing selected.  "AddCustomForm" stays.
void ResetFormSettings(IDataMgr* data);
// The form the working settings describe, for a store (keyword empty, flags
// 0, printable to its edges).
bool BuildFormFromSettings(IDataMgr* data, FormInfo& form);
// The width must not exceed the length: otherwise message 87 and the two
// are swapped.  False also when either cannot be read.
bool CheckFormOrientation(IDataMgr* data, HWND parent);
// Whether the user may change the stored form: a personal one always; a
// shared one only with the rights to change shared forms and when the
// shared store allows it (never a built-in form).
bool CanChangeForm(CForm* forms, const FormInfo& form);
// The stored form that "CustomFormListView" names; false for "None".
bool FindSelectedForm(IDataMgr* data, CForm* forms, FormInfo& form);
// The size of a stored form's size text: what stands after its last "("
// without that "(" and without the text's last character; a text without
// "(" is kept whole.
std::u16string FormSizeColumnText(const std::u16string& size_text);

// --- The form list ------------------------------------------------------------------

class CListView_FormList : public HoldsForm<bases::CListView> {
 public:
  using Base = HoldsForm<bases::CListView>;
  using Base::Base;
  ~CListView_FormList() override;

  bool Initialize(CToolTip* tooltip) override;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT Update(CMsgInfo& message) override;
  LRESULT OnItemChanged(CMsgInfo& message) override;

  const FormInfoList& HeldForms() const { return held; }
  std::size_t FormCount() const { return held.size(); }

 protected:
  void Refill();
  void SetColumnWidths();

  FormInfoList held;
  HIMAGELIST images = nullptr;
  // Set while the list is first filled: selection notifications then leave
  // the working settings alone.
  bool keepSettings = true;
};

// --- Save and Delete --------------------------------------------------------------

class CButton_SaveCustomForm : public HoldsForm<bases::CButton> {
 public:
  using Base = HoldsForm<bases::CButton>;
  using Base::Base;
  void ApplyDisplayState() override;
  LRESULT OnCommand(CMsgInfo& message) override;
  bool GetOwnerFlag() const override { return true; }

 protected:
  // An existing form of the record's name: overwritten after the user's yes
  // when it may be changed, else message 98.
  bool OverwriteStoredForm(const FormInfo& form);
  // True when the margins of the form's paper size leave no room on it
  // (message 51, the focus on the entry that is too small).
  bool CheckFormAgainstMargins(const FormInfo& form);
};

// Delete is dimmed for a selected form that the user may not delete.
class CCstHandler_DeleteCustomForm : public CCstHandler_Dialog {
 public:
  CCstHandler_DeleteCustomForm(ICstHandler* handler, IDataMgr* data_mgr, CForm* forms = nullptr)
      : CCstHandler_Dialog(handler, data_mgr), forms_(forms) {}
  int GetConstraintKind(const char* feature) override;
  void SetForm(CForm* forms) { forms_ = forms; }

 private:
  CForm* forms_;
};

class CButton_DeleteCustomForm : public OwnsHandler<HoldsForm<bases::CButton>, CCstHandler_DeleteCustomForm> {
 public:
  using Base = OwnsHandler<HoldsForm<bases::CButton>, CCstHandler_DeleteCustomForm>;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
  LRESULT OnCommand(CMsgInfo& message) override;
  bool GetOwnerFlag() const override { return true; }
};

// --- The capacity rules of "add" and "share" ----------------------------------------

// The stores' counts and maxima and the shared-store rights, as the rules
// read them.
struct FormCapacity {
  bool sharedFull = false;
  bool personalHasRoom = false;
  int rights = 0;
};
FormCapacity ReadFormCapacity(IDataMgr* data, CForm* forms);

// Both check boxes' handler: adding a form that no store can take is
// refused, a full shared store turns sharing off, and without the rights to
// add shared forms sharing goes off silently.  The answer is always false:
// the action is made from the conflict record.
class CCstHandler_constID826 : public CCstHandler_Dialog {
 public:
  CCstHandler_constID826(ICstHandler* handler, IDataMgr* data_mgr, CForm* forms = nullptr)
      : CCstHandler_Dialog(handler, data_mgr), forms_(forms) {}
  bool CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                           CWhyCstInfo& why) override;
  void SetForm(CForm* forms) { forms_ = forms; }

 protected:
  CForm* forms_;
};

class CCstHandler_AddCustomForm : public CCstHandler_constID826 {
 public:
  using CCstHandler_constID826::CCstHandler_constID826;
  bool FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
};

class CCstHandler_ShareCustomForm : public CCstHandler_constID826 {
 public:
  using CCstHandler_constID826::CCstHandler_constID826;
  int GetConstraintKind(const char* feature) override;
};

// "WARNING_99" and "WARNING_100" make messages 99 and 100; other names go to
// the standard creator.
class CCstMessageCreator_constID826 : public CCstMessageCreator {
 public:
  using CCstMessageCreator::CCstMessageCreator;
  std::unique_ptr<CCstMessage> CreateMessage(int kind, const std::string& name) override;
};
class CCstMessageCreator_AddCustomForm : public CCstMessageCreator_constID826 {
 public:
  using CCstMessageCreator_constID826::CCstMessageCreator_constID826;
};
class CCstMessageCreator_ShareCustomForm : public CCstMessageCreator_constID826 {
 public:
  using CCstMessageCreator_constID826::CCstMessageCreator_constID826;
};

class CCheckBox_AddCustomForm : public OwnsHandler<HoldsForm<bases::CCheckBox>, CCstHandler_AddCustomForm> {
 public:
  using Base = OwnsHandler<HoldsForm<bases::CCheckBox>, CCstHandler_AddCustomForm>;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
  LRESULT OnCommand(CMsgInfo& message) override;
  bool GetOwnerFlag() const override { return true; }
};

class CCheckBox_ShareCustomForm : public OwnsHandler<HoldsForm<bases::CCheckBox>, CCstHandler_ShareCustomForm> {
 public:
  using Base = OwnsHandler<HoldsForm<bases::CCheckBox>, CCstHandler_ShareCustomForm>;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
  LRESULT Update(CMsgInfo& message) override;
  LRESULT OnCommand(CMsgInfo& message) override;
  bool GetOwnerFlag() const override { return true; }
};

}  // namespace Qvpf
