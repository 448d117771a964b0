// The two form stores: the spooler's forms (CFormCommon over CFormDBAccess)
// and the user's forms in the registry (CFormLocal).
#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>

#include "common/hex_text.h"
#include "common/resource_handler.h"
#include "common/user_registry.h"
#include "devmodel/device_description.h"
#include "devmodel/dxd_loader.h"
#include "features/form.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "settings/paper_helpers.h"

namespace Qvpf {
namespace {

// These names are the stored registry layout, shared by Load and AddForm. If the subkey or a size
// name changed, Load would no longer list the forms saved under the earlier one.
constexpr char16_t kCustomFormsKey[] = u"CustomForms";
constexpr char16_t kFormLengthValue[] = u"FormLength";
constexpr char16_t kFormWidthValue[] = u"FormWidth";
constexpr char16_t kFormPaperTypeValue[] = u"FormPaperType";

// A loader that throws a standard exception counts as having no description, so callers must
// handle null.
CDeviceDescription_PlugIn* DescriptionOf(HANDLE printer) {
  try {
    return CDXDSingleton::GetInstance()->GetDescription(printer);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The record borrows its name: pName points into form.FormName, so it may be used only while
// `form` lives and its name is unchanged. The const_cast merely fits the structure's non-const
// field.
FORM_INFO_1W ToFormInfo1(const FormInfo& form) {
  FORM_INFO_1W info{};
  info.Flags = static_cast<DWORD>(form.FormFlags);
  info.pName = const_cast<LPWSTR>(form.FormName.c_str());
  info.Size.cx = form.Width;
  info.Size.cy = form.Length;
  info.ImageableArea = form.ImageableArea.ToRectl();
  return info;
}

// Lets Load compare a subkey written with upper-case digits: "004A" becomes "004a", the spelling
// that WideToHex gives for "J".
std::u16string LowerHex(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'A' && c <= u'F') c = static_cast<char16_t>(c - u'A' + u'a');
  return text;
}

// A stored size: positive and within the record's 32 bits.
bool IsStoredSize(DWORD value) { return value > 0 && value <= static_cast<DWORD>(INT_MAX); }

}  // namespace

// ---------------------------------------------------------------------------
// CFormDBAccess
// ---------------------------------------------------------------------------
BOOL CFormDBAccess::AddForm(const FORM_INFO_1W& form) {
  // The spooler functions take non-const pointers, so this wrapper and those below hand over local
  // copies and keep the caller's data const. The copied record still shares the caller's name
  // text.
  FORM_INFO_1W copy = form;
  return AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&copy));
}

BOOL CFormDBAccess::DeleteForm(const std::u16string& name) {
  std::u16string copy = name;
  return DeleteFormW(printer_, copy.data());
}

BOOL CFormDBAccess::EnumForms(BYTE* buffer, DWORD buffer_size, DWORD* needed, DWORD* count) {
  return EnumFormsW(printer_, 1, buffer, buffer_size, needed, count);
}

BOOL CFormDBAccess::SetForm(const std::u16string& name, const FORM_INFO_1W& form) {
  std::u16string copy = name;
  FORM_INFO_1W record = form;
  return SetFormW(printer_, copy.data(), 1, reinterpret_cast<LPBYTE>(&record));
}

BOOL CFormDBAccess::GetForm(const std::u16string& name, BYTE* buffer, DWORD buffer_size, DWORD* needed) {
  std::u16string copy = name;
  return GetFormW(printer_, copy.data(), 1, buffer, buffer_size, needed);
}

// ---------------------------------------------------------------------------
// CAbstractForm
// ---------------------------------------------------------------------------
CAbstractForm::CAbstractForm(HANDLE printer, int form_type, int max_forms, std::u16string decimal_comma,
                             IFormDeviceModel* model)
    : printer_(printer),
      decimal_comma_(std::move(decimal_comma)),
      form_type_(form_type),
      max_forms_(max_forms),
      model_(model) {}

// Searches the own list only, never a store's other forms. The first match wins and replaces the
// whole of `out`; without a match `out` is left as it was.
bool CAbstractForm::FindByName(const std::u16string& name, FormInfo& out) {
  for (const auto& form : forms_) {
    if (form.FormName == name) {
      out = form;
      return true;
    }
  }
  return false;
}

bool CAbstractForm::FindByKeyword(const std::string& keyword, FormInfo& out) {
  for (const auto& form : forms_) {
    if (form.Keyword == keyword) {
      out = form;
      return true;
    }
  }
  return false;
}

// Adds behind what `out` already holds, which lets CForm::EnumForms collect the Common and then
// the Local forms in one list. `out` must not be the store's own list, because the inserted range
// would then point into the vector being grown.
bool CAbstractForm::AppendForms(FormInfoList& out, bool others) {
  const FormInfoList& list = GetFormList(others);
  out.insert(out.end(), list.begin(), list.end());
  return true;
}

const FormInfoList& CAbstractForm::GetFormList(bool) const { return forms_; }

// ---------------------------------------------------------------------------
// CFormCommon
// ---------------------------------------------------------------------------
CFormCommon::CFormCommon(HANDLE printer, int max_forms, std::u16string decimal_comma, IFormDeviceModel* model,
                         std::unique_ptr<CFormDBAccess> db)
    : CAbstractForm(printer, kFormTypeCommon, max_forms, std::move(decimal_comma), model),
      db_(db ? std::move(db) : std::make_unique<CFormDBAccess>(printer)) {
  // An access object passed in may hold another handle; from here on it works on the same printer
  // as the store.
  db_->SetPrinterHandle(printer);
  CDeviceDescription_PlugIn* description = DescriptionOf(printer);
  std::u16string folder;
  if (description) description->GetSourceFolder(folder);
  CResourceHandler resources(folder);
  // Always adds 20 entries, with an empty text where no description or string is found.
  // IsPrinterFormName refuses empty names, so such a gap never matches a nameless spooler form.
  for (int i = 0; i < kPrinterFormNameCount; ++i) {
    std::u16string name;
    if (description) resources.GetString(description, kFirstPrinterFormNameId + static_cast<UINT>(i), name);
    printer_form_names_.push_back(std::move(name));
  }
}

// The handle is kept twice, here for the text formatter and in db_ for the spooler calls, so both
// must change together. Neither the lists nor the printer-form names are loaded again.
void CFormCommon::SetPrinterHandle(HANDLE printer) {
  CAbstractForm::SetPrinterHandle(printer);
  db_->SetPrinterHandle(printer);
}

const FormInfoList& CFormCommon::GetFormList(bool others) const { return others ? other_forms_ : forms_; }

std::string CFormCommon::MakeKeyword(int number) const { return kCommonFormKeywordPrefix + std::to_string(number); }

bool CFormCommon::IsPrinterFormName(const std::u16string& name) const {
  if (name.empty()) return false;
  for (const auto& own : printer_form_names_)
    if (own == name) return true;
  return false;
}

// Asks for the size first, then fetches the records. The names that the records point to lie in
// `buffer` too, so it must outlive each use of the entries.
bool CFormCommon::Enumerate(std::vector<std::uint64_t>& buffer, DWORD& count) {
  DWORD needed = 0;
  count = 0;
  db_->EnumForms(nullptr, 0, &needed, &count);
  // The database may grow between the calls: ask again for the new size a
  // few times, and never read a list that was not filled.
  for (int attempt = 0; attempt < 4 && needed > 0; ++attempt) {
    // 64-bit elements give the records, which hold pointers, a suitable alignment. The byte count
    // is rounded up: 100 bytes needed make (100 + 7) / 8 = 13 elements, or 104 bytes.
    buffer.assign((needed + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
    // Kept apart because the next call overwrites `needed`, and the old size is still wanted for
    // the record limit and the growth check.
    const DWORD size = needed;
    count = 0;
    if (db_->EnumForms(reinterpret_cast<BYTE*>(buffer.data()), size, &needed, &count)) {
      // Never more records than the buffer holds.
      count = std::min<DWORD>(count, static_cast<DWORD>(size / sizeof(FORM_INFO_1W)));
      return true;
    }
    // Another try makes sense only if the buffer was too small and a larger size is now asked for;
    // with the same size the call would just fail again.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= size) return false;
  }
  return false;
}

// Sorts each spooler form into the own or the other list. Both are built aside and replaced
// together at the end, so a failed enumeration leaves the earlier lists in place.
bool CFormCommon::Load() {
  std::vector<std::uint64_t> buffer;
  DWORD count = 0;
  if (!Enumerate(buffer, count)) return false;

  const CPaperSizeTextFormatter formatter(printer_);
  FormInfoList own;
  FormInfoList others;
  const auto* entries = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    const FORM_INFO_1W& entry = entries[i];
    FormInfo form;
    // The number is the position in the spooler's whole list, so own keywords can have gaps: a
    // user form behind two built-in ones gets 3 and "QVC_3". It may change when forms are added or
    // deleted.
    form.FormID = static_cast<std::int32_t>(i + 1);
    form.Width = entry.Size.cx;
    form.Length = entry.Size.cy;
    form.ImageableArea = FormArea::FromRectl(entry.ImageableArea);
    form.FormType = kFormTypeCommon;
    form.Keyword = MakeKeyword(form.FormID);
    form.FormName = entry.pName ? std::u16string(entry.pName) : std::u16string();
    form.FormFlags = static_cast<std::int32_t>(entry.Flags);
    form.DisplayNameBase = formatter.Format(form.FormName, decimal_comma_, form.Width, form.Length);

    bool shown = false;
    // The limit comes first and counts own forms only. With a maximum of 2 and listable user forms
    // at positions 3, 5 and 9, the first two become own forms and the third an other form. A
    // maximum of 0 makes every form an other form.
    if (static_cast<long long>(own.size()) >= max_forms_) {
      shown = false;
    } else if (entry.Flags == FORM_BUILTIN) {
      shown = false;
    } else if (entry.Flags == FORM_PRINTER) {
      shown = IsPrinterFormName(form.FormName);
    } else if (entry.Flags == FORM_USER && !form.FormName.empty() && form.FormName[0] == u'\\') {
      shown = false;
    } else {
      DWORD flags = 0;
      // A name that the description already knows as a paper size is kept out of the own list.
      // Without a model nothing can be compared, and the form is shown.
      shown = !(model_ && model_->FindPaperSizeByName(form.FormName.c_str(), &flags));
    }
    (shown ? own : others).push_back(std::move(form));
  }
  forms_ = std::move(own);
  other_forms_ = std::move(others);
  return true;
}

bool CFormCommon::AddForm(const FormInfo& form) {
  // As in UpdateForm and DeleteForm, the result tells of the spooler's write alone; a reload that
  // fails afterwards does not turn it into false.
  if (!db_->AddForm(ToFormInfo1(form))) return false;
  Load();
  return true;
}

bool CFormCommon::UpdateForm(const FormInfo& form) {
  // The same name selects the form and fills the record, so an update changes sizes and flags but
  // cannot rename.
  if (!db_->SetForm(form.FormName, ToFormInfo1(form))) return false;
  Load();
  return true;
}

bool CFormCommon::DeleteForm(const FormInfo& form) {
  if (!db_->DeleteForm(form.FormName)) return false;
  Load();
  return true;
}

// Asks the spooler afresh instead of searching the loaded lists, so it also finds built-in forms
// and those added elsewhere since the last Load. ProbeAccessRights relies on this for a free name.
// If the enumeration fails, the description alone decides.
bool CFormCommon::FindInStore(const std::u16string& name, int form_type, int& flags) {
  if (form_type != kFormTypeCommon) return false;
  std::vector<std::uint64_t> buffer;
  DWORD count = 0;
  if (Enumerate(buffer, count)) {
    const auto* entries = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      if (entries[i].pName && plat::EqualsNoCase(std::u16string_view(entries[i].pName), name)) {
        flags = static_cast<int>(entries[i].Flags);
        return true;
      }
    }
  }
  // A paper size of the description counts as taken.
  DWORD paper_flags = 0;
  if (!model_ || !model_->FindPaperSizeByName(name.c_str(), &paper_flags)) return false;
  flags = static_cast<int>(paper_flags);
  return true;
}

// Judges by the flags and name in the caller's record, without asking the spooler.
bool CFormCommon::CanModify(const FormInfo& form, int operation) {
  if (operation != kFormOperationModify) return false;
  switch (form.FormFlags) {
    case FORM_USER:
      return true;
    case FORM_PRINTER:
      return IsPrinterFormName(form.FormName);
    default:
      return false;
  }
}

// Tests the right by a real delete, so the name must have been found free beforehand: a form that
// does bear it is lost. Any failure other than ERROR_ACCESS_DENIED, such as an unknown name,
// counts as having the right.
bool CFormCommon::MayDeleteForms(const std::u16string& absent_name) {
  if (db_->DeleteForm(absent_name)) {
    Load();  // it was there after all
    return true;
  }
  return GetLastError() != ERROR_ACCESS_DENIED;
}

// ---------------------------------------------------------------------------
// CFormLocal
// ---------------------------------------------------------------------------
CFormLocal::CFormLocal(HANDLE printer, int max_forms, std::u16string decimal_comma, IFormDeviceModel* model)
    : CAbstractForm(printer, kFormTypeLocal, max_forms, std::move(decimal_comma), model),
      key_path_(KeyPathOf(printer)) {
  // registry_ is null exactly when key_path_ is empty; Load, AddForm and DeleteForm test only the
  // pointer.
  if (!key_path_.empty()) registry_ = std::make_unique<CCurrentUserRegAccess>(key_path_);
}

// Defined here because the header only declares CCurrentUserRegAccess, and destroying the
// unique_ptr needs the complete type.
CFormLocal::~CFormLocal() = default;

std::u16string CFormLocal::KeyPathOf(HANDLE printer) {
  std::u16string driver_key;
  if (!GetDriverUserKeyPath(printer, driver_key) || driver_key.empty()) return {};
  return driver_key + u"\\" + kCustomFormsKey;
}

// The base takes the handle first because Load formats its texts with printer_. CForm::Init
// likewise sets the decimal comma before the handle, so a load from here already uses the new one.
// An empty or unchanged path keeps the current key and list.
void CFormLocal::SetPrinterHandle(HANDLE printer) {
  CAbstractForm::SetPrinterHandle(printer);
  std::u16string key_path = KeyPathOf(printer);
  if (key_path.empty() || key_path == key_path_) return;
  key_path_ = std::move(key_path);
  registry_ = std::make_unique<CCurrentUserRegAccess>(key_path_);
  Load();
}

std::string CFormLocal::MakeKeyword(int number) const { return kLocalFormKeywordPrefix + std::to_string(number); }

// An empty name must not pass: its empty subkey name would stand for the key that holds all forms.
// At four digits per UTF-16 unit, 63 units give 252 characters and fit, while 64 give 256 and are
// refused. `sub_key` is set only on success.
bool CFormLocal::MakeSubKeyName(const std::u16string& form_name, std::u16string& sub_key) {
  if (form_name.empty() || form_name.find(u'\0') != std::u16string::npos) return false;
  std::u16string hex = WideToHex(form_name);
  if (hex.size() > kMaxLocalFormKeyName) return false;
  sub_key = std::move(hex);
  return true;
}

// Builds the new list aside, so that a missing key path or a failed enumeration leaves the earlier
// one untouched.
bool CFormLocal::Load() {
  if (!registry_) return false;
  std::vector<std::u16string> names;
  if (!registry_->EnumKeys(names)) return false;

  const CPaperSizeTextFormatter formatter(printer_);
  FormInfoList forms;
  for (const auto& sub_key : names) {
    if (static_cast<long long>(forms.size()) >= max_forms_) break;
    // Only what this store writes is a form: a subkey named by the hex form
    // of a name, with both sizes.  Anything else is passed over.
    const std::u16string name = HexToWide(sub_key);
    // Converting the name back must give the same digits, which rejects subkeys that HexToWide
    // might read but MakeSubKeyName would not produce, apart from letter case.
    if (name.empty() || WideToHex(name) != LowerHex(sub_key)) continue;
    const std::u16string path = key_path_ + u"\\" + sub_key;
    DWORD length = 0;
    DWORD width = 0;
    if (!ReadCurrentUserDword(path, kFormLengthValue, length) || !ReadCurrentUserDword(path, kFormWidthValue, width))
      continue;
    if (!IsStoredSize(length) || !IsStoredSize(width)) continue;
    DWORD paper_type = 0;
    // Unlike the sizes, the paper type is optional; a form without it counts as no envelope.
    if (!ReadCurrentUserDword(path, kFormPaperTypeValue, paper_type)) paper_type = 0;

    FormInfo form;
    form.FormID = kFormIdUserDefined;
    form.Width = static_cast<std::int32_t>(width);
    form.Length = static_cast<std::int32_t>(length);
    form.ImageableArea.left = 0;
    form.ImageableArea.top = 0;
    form.ImageableArea.right = form.Width;
    form.ImageableArea.bottom = form.Length;
    form.FormType = kFormTypeLocal;
    // Numbered by place in the finished list, so skipped subkeys leave no gaps. The keyword of a
    // form can change once another is added or deleted.
    form.Keyword = MakeKeyword(static_cast<int>(forms.size()) + 1);
    form.FormName = name;
    form.FormFlags = 0;
    form.DisplayNameBase = formatter.Format(name, decimal_comma_, form.Width, form.Length);
    form.FormPaperType = static_cast<std::int32_t>(paper_type);
    forms.push_back(std::move(form));
  }
  forms_ = std::move(forms);
  return true;
}

bool CFormLocal::AddForm(const FormInfo& form) {
  std::u16string sub_key;
  if (!registry_ || !MakeSubKeyName(form.FormName, sub_key)) return false;
  if (form.Width <= 0 || form.Length <= 0) return false;
  const std::u16string path = key_path_ + u"\\" + sub_key;
  // Must be asked before the first write, which would itself bring the key into being and make a
  // new form look like an old one.
  const bool existed = CCurrentUserRegAccess(path).KeyExists();
  if (!WriteCurrentUserDword(path, kFormLengthValue, static_cast<DWORD>(form.Length)) ||
      !WriteCurrentUserDword(path, kFormWidthValue, static_cast<DWORD>(form.Width)) ||
      !WriteCurrentUserDword(path, kFormPaperTypeValue, static_cast<DWORD>(form.FormPaperType))) {
    // A new form that could not be written whole is not left half there.
    if (!existed) registry_->DeleteKey(sub_key);
    return false;
  }
  Load();
  return true;
}

// The name alone selects the form; type and sizes in the record play no part.
bool CFormLocal::DeleteForm(const FormInfo& form) {
  std::u16string sub_key;
  if (!registry_ || !MakeSubKeyName(form.FormName, sub_key)) return false;
  if (!registry_->DeleteKey(sub_key)) return false;
  Load();
  return true;
}

// Searches the loaded list with exact case, whereas the Common store asks its database and ignores
// ASCII case.
bool CFormLocal::FindInStore(const std::u16string& name, int form_type, int& flags) {
  if (form_type != kFormTypeLocal) return false;
  for (const auto& form : forms_) {
    if (form.FormName == name) {
      flags = 0;
      return true;
    }
  }
  return false;
}

}  // namespace Qvpf
