// CForm, the process-wide holder of both form stores, and the rights probe
// of the spooler's form database.
#include "features/form.h"

#include <cstdio>

#include "common/code_page_conversion.h"
#include "common/number_text.h"
#include "common/process_objects.h"
#include "platform/com.h"
#include "platform/layer.h"
#include "platform/sync.h"
#include "settings/data_mgr.h"

namespace Qvpf {

struct CFormInstanceAccess {
  static std::unique_ptr<CForm> Make() { return std::unique_ptr<CForm>(new CForm()); }
};

namespace {

// Made on first use, it goes at unload; the tests' reset destroys it, as at
// the end of a process.
CProcessObject<CForm> g_forms("CForm", FormsLock, plat::ResetRank::kForms, nullptr, CFormInstanceAccess::Make);

int ParseMaximum(const std::string& text) {
  LONG value = 0;
  if (text.empty() || !ParseSignedDecimal(text, &value)) return 0;
  return static_cast<int>(value);
}

// The probe's name: the base name and a part no other process picks, at
// most 30 characters so that it fits every form-name field (a DEVMODE's
// holds 31).
std::u16string ProbeName(int attempt) {
  char suffix[32] = {};
  GUID guid{};
  if (SUCCEEDED(CoCreateGuid(&guid))) {
    std::snprintf(suffix, sizeof suffix, "%02x%02x%02x%02x%02x%02x", guid.Data4[2], guid.Data4[3], guid.Data4[4],
                  guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  } else {
    std::snprintf(suffix, sizeof suffix, "%08x%02d", static_cast<unsigned>(GetCurrentProcessId()), attempt % 100);
  }
  return std::u16string(CForm::kProbeFormBaseName) + Utf8ToWide(suffix);
}

}  // namespace

CCriticalSection2& FormsLock() {
  // Never destroyed: unload actions that run while the process ends take it.
  static CCriticalSection2* lock = new CCriticalSection2;
  return *lock;
}

int ReadFormMaximum(IFormDeviceModel* model, const std::string& attribute) {
  if (!model) return 0;
  std::string value;
  if (FAILED(model->GetGlobalAttributeString(attribute, value))) return 0;
  return ParseMaximum(value);
}

// ---------------------------------------------------------------------------
// Instance
// ---------------------------------------------------------------------------
CForm* CForm::GetInstance(IFormDeviceModel* model) {
  CCriticalSectionLock hold(FormsLock());
  CForm& instance = g_forms.Get();
  instance.Init(model);
  return &instance;
}

CForm* CForm::GetInstanceOwning(std::unique_ptr<IFormDeviceModel> model) {
  CCriticalSectionLock hold(FormsLock());
  CForm& instance = g_forms.Get();
  instance.InitOwning(std::move(model));
  return &instance;
}

void CForm::ForgetDeviceModel(const void* subject) {
  if (!subject) return;
  CCriticalSectionLock hold(FormsLock());
  CForm* forms = g_forms.Peek();
  if (!forms || !forms->model_ || forms->model_->Subject() != subject) return;
  for (auto& store : forms->stores_) store->SetDeviceModelMgr(nullptr);
  forms->model_ = nullptr;
  forms->owned_model_.reset();
}

CForm::~CForm() {
  CCriticalSectionLock hold(FormsLock());
  stores_.clear();
}

bool CForm::InitOwning(std::unique_ptr<IFormDeviceModel> model) {
  CCriticalSectionLock hold(FormsLock());
  // The stores take the new wrapper before the old one goes.
  std::unique_ptr<IFormDeviceModel> previous = std::move(owned_model_);
  owned_model_ = std::move(model);
  return Init(owned_model_.get());
}

bool CForm::Init(IFormDeviceModel* model) {
  CCriticalSectionLock hold(FormsLock());
  model_ = model;
  // A caller's own model replaces the wrapper, which goes once the stores
  // have let go of it.
  std::unique_ptr<IFormDeviceModel> dropped;
  if (owned_model_ && owned_model_.get() != model) dropped = std::move(owned_model_);

  std::u16string decimal_comma;
  if (model) {
    std::u16string option;
    if (SUCCEEDED(model->GetOptionW("DecimalComma", option))) decimal_comma = option;
  }
  HANDLE printer = model ? model->GetPrinterHandle() : nullptr;

  if (stores_.empty()) {
    stores_.push_back(
        std::make_unique<CFormCommon>(printer, ReadFormMaximum(model, "*MaxCommonForm:"), decimal_comma, model));
    stores_.push_back(
        std::make_unique<CFormLocal>(printer, ReadFormMaximum(model, "*MaxLocalForm:"), decimal_comma, model));
    Reload();
    return true;
  }
  for (auto& store : stores_) {
    store->SetDeviceModelMgr(model);
    store->SetDecimalComma(decimal_comma);
    store->SetPrinterHandle(printer);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------
CAbstractForm* CForm::StoreFor(const FormInfo& form) const {
  for (const auto& store : stores_)
    if (store->IsOwnType(form)) return store.get();
  return nullptr;
}

CAbstractForm* CForm::GetStore(int form_type) const {
  FormInfo probe;
  probe.FormType = form_type;
  return StoreFor(probe);
}

bool CForm::AddForm(const FormInfo& form) {
  CCriticalSectionLock hold(FormsLock());
  CAbstractForm* store = StoreFor(form);
  return store && store->AddForm(form);
}

bool CForm::UpdateForm(const FormInfo& form) {
  CCriticalSectionLock hold(FormsLock());
  CAbstractForm* store = StoreFor(form);
  return store && store->UpdateForm(form);
}

bool CForm::DeleteForm(const FormInfo& form) {
  // A form without a name is none: the personal store would delete the key
  // of all forms, the shared one a form it never listed.
  if (form.FormName.empty()) return false;
  CCriticalSectionLock hold(FormsLock());
  CAbstractForm* store = StoreFor(form);
  return store && store->DeleteForm(form);
}

bool CForm::Reload() {
  CCriticalSectionLock hold(FormsLock());
  for (auto& store : stores_) store->Load();
  return true;
}

bool CForm::FindByName(const std::u16string& name, int form_type, FormInfo& out) {
  CCriticalSectionLock hold(FormsLock());
  out.FormType = form_type;
  CAbstractForm* store = StoreFor(out);
  return store && store->FindByName(name, out);
}

bool CForm::FindByKeyword(const std::string& keyword, FormInfo& out) {
  CCriticalSectionLock hold(FormsLock());
  for (auto& store : stores_)
    if (store->FindByKeyword(keyword, out)) return true;
  return false;
}

bool CForm::EnumForms(FormInfoList& out, WORD flags, bool others) {
  CCriticalSectionLock hold(FormsLock());
  if (flags & 2) {
    CAbstractForm* common = GetStore(kFormTypeCommon);
    if (!common || !common->AppendForms(out, others)) return false;
  }
  if (flags & 1) {
    CAbstractForm* local = GetStore(kFormTypeLocal);
    if (!local || !local->AppendForms(out, false)) return false;
  }
  return true;
}

bool CForm::FindForm(const std::u16string& name, int form_type, int& flags) {
  CCriticalSectionLock hold(FormsLock());
  for (auto& store : stores_)
    if (store->FindInStore(name, form_type, flags)) return true;
  return false;
}

bool CForm::CanModify(const FormInfo& form, int operation) {
  CCriticalSectionLock hold(FormsLock());
  CAbstractForm* store = StoreFor(form);
  return store && store->CanModify(form, operation);
}

unsigned CForm::GetLocalFormCount() {
  FormInfoList forms;
  EnumForms(forms, 1, false);
  return static_cast<unsigned>(forms.size());
}

unsigned CForm::GetCommonFormCount() {
  FormInfoList forms;
  EnumForms(forms, 2, false);
  return static_cast<unsigned>(forms.size());
}

int CForm::GetMaxLocalForm(IDataMgr* data) {
  std::string value;
  if (!data || FAILED(data->GetGlobalAttributeString("*MaxLocalForm:", value))) return 0;
  return ParseMaximum(value);
}

int CForm::GetMaxCommonForm(IDataMgr* data) {
  std::string value;
  if (!data || FAILED(data->GetGlobalAttributeString("*MaxCommonForm:", value))) return 0;
  return ParseMaximum(value);
}

// ---------------------------------------------------------------------------
// Rights probe
// ---------------------------------------------------------------------------
int CForm::GetAccessRights() {
  CCriticalSectionLock hold(FormsLock());
  if (access_rights_ == 0) access_rights_ = ProbeAccessRights();
  return access_rights_;
}

int CForm::ProbeAccessRights() {
  auto* common = static_cast<CFormCommon*>(GetStore(kFormTypeCommon));
  if (!common) return kFormRightsNone;

  // A free name of this process's own.
  std::u16string name;
  for (int attempt = 0; attempt < 100 && name.empty(); ++attempt) {
    std::u16string candidate = ProbeName(attempt);
    int flags = 0;
    if (!FindForm(candidate, kFormTypeCommon, flags)) name = std::move(candidate);
  }
  if (name.empty()) return kFormRightsNone;

  // A form that could not be taken back would stay in the shared database
  // for good: without the right to delete, nothing is added.
  if (!common->MayDeleteForms(name)) return kFormRightsNone;

  FormInfo form;
  form.FormType = kFormTypeCommon;
  form.FormFlags = FORM_USER;
  form.FormName = name;
  form.Width = 210000;
  form.Length = 297000;
  form.ImageableArea.left = 0;
  form.ImageableArea.top = 0;
  form.ImageableArea.right = 210000;
  form.ImageableArea.bottom = 297000;
  if (!AddForm(form)) return kFormRightsNone;

  // The probe form goes whatever happens after it was added.
  struct Remover {
    CForm& forms;
    const FormInfo& form;
    ~Remover() { forms.DeleteForm(form); }
  } remover{*this, form};

  form.Width = 212000;
  form.Length = 299000;
  return UpdateForm(form) ? kFormRightsAddChange : kFormRightsAdd;
}

}  // namespace Qvpf
