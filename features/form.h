// Forms: paper sizes that users have named and stored outside the device
// description, in two stores.
//
// - Common forms are the print server's form database (the spooler's forms,
//   shared by all users).  CFormCommon lists the user forms and the driver's
//   own printer forms that the description does not know as its own forms;
//   every other spooler form (built-in forms, names beginning with "\", the
//   description's sizes, the forms beyond the store's maximum) is one of its
//   "other" forms.
// - Local forms are kept per user and per driver in the user's registry,
//   under the driver key's "CustomForms" subkey: one subkey per form, named
//   by the form name's UTF-16 units as four lower-case hex digits each ("Ab"
//   is "00410062"), with the REG_DWORD values "FormLength", "FormWidth" and
//   "FormPaperType".
//
// One process-wide CForm holds both stores (Common first, Local second) and
// answers every question about forms under the forms lock.  Every form is a
// FormInfo; sizes are thousandths of a millimetre.  No operation reports a
// text: a failure is a false (or 0) result.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "common/critical_section.h"
#include "features/form_info.h"
#include "platform/spooler.h"
#include "platform/wintypes.h"

namespace Qvpf {

class CCurrentUserRegAccess;
class IDataMgr;

// What the forms ask of a printer's device model.  The device-model manager
// answers these four; CForm::GetInstance takes the manager itself and wraps
// it (CFormDeviceModelOf).
class IFormDeviceModel {
 public:
  virtual ~IFormDeviceModel() = default;
  // The current option of a feature as wide text ("DecimalComma").
  virtual HRESULT GetOptionW(const char* feature, std::u16string& option) = 0;
  // A global keyword of the description ("*MaxLocalForm:").
  virtual HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& value) = 0;
  virtual HANDLE GetPrinterHandle() = 0;
  // True when the description has a paper size of that display name, with
  // the spooler flags of its record.
  virtual bool FindPaperSizeByName(const WCHAR* display_name, DWORD* form_flags) = 0;
  // The object whose answers these are (a wrapper names what it wraps).
  virtual const void* Subject() const { return this; }
};

// IFormDeviceModel over any object with those four operations (the
// device-model manager), which it does not own.
template <class Manager>
class CFormDeviceModelOf final : public IFormDeviceModel {
 public:
  explicit CFormDeviceModelOf(Manager* manager) : manager_(manager) {}
  HRESULT GetOptionW(const char* feature, std::u16string& option) override {
    return manager_->GetOptionW(feature, option);
  }
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& value) override {
    return manager_->GetGlobalAttributeString(attribute, value);
  }
  HANDLE GetPrinterHandle() override { return manager_->GetPrinterHandle(); }
  bool FindPaperSizeByName(const WCHAR* display_name, DWORD* form_flags) override {
    return manager_->FindPaperSizeByName(display_name, form_flags);
  }
  Manager* GetManager() const { return manager_; }
  const void* Subject() const override { return manager_; }

 private:
  Manager* manager_;
};

// The keyword prefixes of the stores' forms ("QVC_3", "QVL_1").
inline constexpr char kCommonFormKeywordPrefix[] = "QVC_";
inline constexpr char kLocalFormKeywordPrefix[] = "QVL_";
// The operation code of CanModify that a store can allow.
inline constexpr int kFormOperationModify = 3;
// Access-rights codes of the spooler's form database (CForm::GetAccessRights).
inline constexpr int kFormRightsNone = 1;       // forms cannot be added
inline constexpr int kFormRightsAdd = 2;        // added, not changed
inline constexpr int kFormRightsAddChange = 3;  // added and changed
// String ids of the driver's printer-form names (20 of them).
inline constexpr UINT kFirstPrinterFormNameId = 20110;
inline constexpr int kPrinterFormNameCount = 20;
// The longest subkey name the registry takes.
inline constexpr std::size_t kMaxLocalFormKeyName = 255;

// The forms lock: guards CForm's creation, its stores and the rights probe.
// Re-entrant.
CCriticalSection2& FormsLock();

// The spooler's form functions at level 1 on one printer handle.  Each
// answers the spooler function's result unchanged.
class CFormDBAccess {
 public:
  explicit CFormDBAccess(HANDLE printer) : printer_(printer) {}
  CFormDBAccess(const CFormDBAccess&) = delete;
  CFormDBAccess& operator=(const CFormDBAccess&) = delete;
  virtual ~CFormDBAccess() = default;

  virtual BOOL AddForm(const FORM_INFO_1W& form);
  virtual BOOL DeleteForm(const std::u16string& name);
  virtual BOOL EnumForms(BYTE* buffer, DWORD buffer_size, DWORD* needed, DWORD* count);
  virtual BOOL SetForm(const std::u16string& name, const FORM_INFO_1W& form);
  virtual BOOL GetForm(const std::u16string& name, BYTE* buffer, DWORD buffer_size, DWORD* needed);
  virtual void SetPrinterHandle(HANDLE printer) { printer_ = printer; }

  HANDLE GetPrinterHandle() const { return printer_; }

 private:
  HANDLE printer_;
};

// The base of both stores.
class CAbstractForm {
 public:
  CAbstractForm(HANDLE printer, int form_type, int max_forms, std::u16string decimal_comma, IFormDeviceModel* model);
  CAbstractForm(const CAbstractForm&) = delete;
  CAbstractForm& operator=(const CAbstractForm&) = delete;
  virtual ~CAbstractForm() = default;

  // Each store writes the form and, on success, loads its lists again.
  virtual bool AddForm(const FormInfo& form) = 0;
  virtual bool UpdateForm(const FormInfo& form) = 0;
  virtual bool DeleteForm(const FormInfo& form) = 0;
  // The first own form of exactly that name (or keyword), copied out.
  virtual bool FindByName(const std::u16string& name, FormInfo& out);
  virtual bool FindByKeyword(const std::string& keyword, FormInfo& out);
  // Appends GetFormList(others) to `out`; true.
  virtual bool AppendForms(FormInfoList& out, bool others);
  virtual bool IsOwnType(const FormInfo& form) const { return form.FormType == form_type_; }
  virtual bool Load() = 0;
  // Whether a form of that name is taken in the store, with its spooler flags.
  virtual bool FindInStore(const std::u16string& name, int form_type, int& flags) = 0;
  virtual bool CanModify(const FormInfo& form, int operation) = 0;
  virtual void SetPrinterHandle(HANDLE printer) { printer_ = printer; }
  virtual void SetDeviceModelMgr(IFormDeviceModel* model) { model_ = model; }
  virtual void SetDecimalComma(const std::u16string& decimal_comma) { decimal_comma_ = decimal_comma; }
  virtual const FormInfoList& GetFormList(bool others) const;
  // Replaces the own list with a copy of `forms`.
  virtual void SetFormList(const FormInfoList& forms) { forms_ = forms; }
  virtual std::string MakeKeyword(int number) const = 0;
  virtual int GetMaxForms() const { return max_forms_; }
  virtual const std::u16string& GetDecimalComma() const { return decimal_comma_; }

  int GetFormType() const { return form_type_; }
  HANDLE GetPrinterHandle() const { return printer_; }
  IFormDeviceModel* GetDeviceModel() const { return model_; }

 protected:
  HANDLE printer_;
  std::u16string decimal_comma_;
  int form_type_;
  int max_forms_;
  IFormDeviceModel* model_;
  FormInfoList forms_;
};

// The spooler's forms.
class CFormCommon : public CAbstractForm {
 public:
  // Loads the driver's printer-form names (strings 20110 to 20129 of the
  // printer's description).  `db` replaces the spooler access (tests).
  CFormCommon(HANDLE printer, int max_forms, std::u16string decimal_comma, IFormDeviceModel* model,
              std::unique_ptr<CFormDBAccess> db = nullptr);

  bool AddForm(const FormInfo& form) override;
  bool UpdateForm(const FormInfo& form) override;
  bool DeleteForm(const FormInfo& form) override;
  bool Load() override;
  // Type 1 only: a spooler form of that name (ASCII case ignored), else a
  // paper size of the description of that name.
  bool FindInStore(const std::u16string& name, int form_type, int& flags) override;
  // Operation 3 only: user forms, and the driver's own printer forms.
  bool CanModify(const FormInfo& form, int operation) override;
  void SetPrinterHandle(HANDLE printer) override;
  const FormInfoList& GetFormList(bool others) const override;
  std::string MakeKeyword(int number) const override;

  // False when the handle may not delete spooler forms: a delete of a name
  // that does not exist is refused for want of rights.
  bool MayDeleteForms(const std::u16string& absent_name);

  const std::vector<std::u16string>& GetPrinterFormNames() const { return printer_form_names_; }

 private:
  bool IsPrinterFormName(const std::u16string& name) const;
  // The spooler's forms at level 1 into `buffer`; false when they cannot be had.
  bool Enumerate(std::vector<std::uint64_t>& buffer, DWORD& count);

  FormInfoList other_forms_;
  std::unique_ptr<CFormDBAccess> db_;
  std::vector<std::u16string> printer_form_names_;
};

// The user's own forms in the registry.
class CFormLocal : public CAbstractForm {
 public:
  CFormLocal(HANDLE printer, int max_forms, std::u16string decimal_comma, IFormDeviceModel* model);
  ~CFormLocal() override;

  // Writes "FormLength", "FormWidth" and "FormPaperType" under the form's
  // subkey (an existing form of that name is overwritten).  Refused for an
  // empty name, a name holding a NUL, a name whose subkey name would be longer
  // than the registry takes, and sizes that are not positive.
  bool AddForm(const FormInfo& form) override;
  bool UpdateForm(const FormInfo& form) override { return AddForm(form); }
  bool DeleteForm(const FormInfo& form) override;
  // Subkeys without both sizes, with a size of 0 or above 2^31 - 1, or whose
  // name is not the hex form of a name are skipped; the others are listed
  // in enumeration order up to the maximum.
  bool Load() override;
  // Type 2 only: an own form of exactly that name (flags 0).
  bool FindInStore(const std::u16string& name, int form_type, int& flags) override;
  bool CanModify(const FormInfo&, int) override { return true; }
  // Follows the driver of the new printer: when its driver key differs, the
  // store moves there and loads its forms.
  void SetPrinterHandle(HANDLE printer) override;
  std::string MakeKeyword(int number) const override;

  // driver key + "\CustomForms"; empty when the printer's driver key cannot
  // be had (the store then holds no forms).
  const std::u16string& GetKeyPath() const { return key_path_; }

  // The subkey name of a form name; false when the name cannot be stored.
  static bool MakeSubKeyName(const std::u16string& form_name, std::u16string& sub_key);

 private:
  static std::u16string KeyPathOf(HANDLE printer);

  std::unique_ptr<CCurrentUserRegAccess> registry_;
  std::u16string key_path_;
};

class CForm {
 public:
  // The process-wide forms, made on the first call; every call runs Init with
  // the model before it returns.
  static CForm* GetInstance(IFormDeviceModel* model);
  // The same over a device-model manager (any object with the operations of
  // IFormDeviceModel), which the forms keep until the next call.
  template <class Manager>
  static CForm* GetInstance(Manager* manager) {
    if constexpr (std::is_convertible_v<Manager*, IFormDeviceModel*>) {
      return GetInstance(static_cast<IFormDeviceModel*>(manager));
    } else {
      return GetInstanceOwning(manager ? std::make_unique<CFormDeviceModelOf<Manager>>(manager) : nullptr);
    }
  }

  // A device model about to go away: when the process-wide forms still
  // answer through it, they let go of it (and answer without a model until
  // the next GetInstance), so that nothing reaches a destroyed manager.
  static void ForgetDeviceModel(const void* subject);

  CForm(const CForm&) = delete;
  CForm& operator=(const CForm&) = delete;
  virtual ~CForm();

  // The store of the form's type does it; false when no store takes the type
  // (and DeleteForm for a form without a name).
  virtual bool AddForm(const FormInfo& form);
  virtual bool UpdateForm(const FormInfo& form);
  virtual bool DeleteForm(const FormInfo& form);
  // Loads every store, Common first; true.
  virtual bool Reload();
  // `out.FormType` becomes `form_type`; the store of that type looks the name up.
  virtual bool FindByName(const std::u16string& name, int form_type, FormInfo& out);
  virtual bool FindByKeyword(const std::string& keyword, FormInfo& out);
  // Flag 2: the Common store's forms (its other forms when `others`); then
  // flag 1: the Local store's forms.
  virtual bool EnumForms(FormInfoList& out, WORD flags, bool others);
  virtual bool FindForm(const std::u16string& name, int form_type, int& flags);
  virtual bool CanModify(const FormInfo& form, int operation);
  // 1, 2 or 3 (kFormRights*), probed once per process.
  virtual int GetAccessRights();
  virtual unsigned GetLocalFormCount();
  virtual unsigned GetCommonFormCount();
  // "*MaxLocalForm:" / "*MaxCommonForm:" as a signed decimal number; 0 when
  // absent or not a number.
  virtual int GetMaxLocalForm(IDataMgr* data);
  virtual int GetMaxCommonForm(IDataMgr* data);
  virtual bool Init(IFormDeviceModel* model);

  // The stores, Common first (tests and the dialogs' diagnostics).
  CAbstractForm* GetStore(int form_type) const;
  IFormDeviceModel* GetDeviceModel() const { return model_; }

  // The name the rights probe starts from.
  static constexpr char16_t kProbeFormBaseName[] = u"FormForTryDBAccess";

 private:
  CForm() = default;
  static CForm* GetInstanceOwning(std::unique_ptr<IFormDeviceModel> model);
  bool InitOwning(std::unique_ptr<IFormDeviceModel> model);
  CAbstractForm* StoreFor(const FormInfo& form) const;
  int ProbeAccessRights();
  friend struct CFormInstanceAccess;

  std::vector<std::unique_ptr<CAbstractForm>> stores_;
  int access_rights_ = 0;
  IFormDeviceModel* model_ = nullptr;
  std::unique_ptr<IFormDeviceModel> owned_model_;  // the wrapper of a manager
};

// A signed decimal global attribute of the model; 0 when absent or not a number.
int ReadFormMaximum(IFormDeviceModel* model, const std::string& attribute);

}  // namespace Qvpf
