// The form database: the built-in forms of platform/data/forms.json and the
// forms users and printers add.
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "../registry/registry_internal.h"
#include "platform/layer.h"
#include "spooler_internal.h"

namespace plat::spooler {
namespace detail {

// Loads the built-in form records from the JSON data file on the first call and keeps them in a
// function-local static, so later changes to the file go unnoticed until the process restarts.
// Each call returns a fresh copy that the caller may modify. A file that is missing or does not
// parse leaves an empty list for the life of the process.
std::vector<FormRecord> BuiltinForms() {
  static const std::vector<FormRecord> forms = [] {
    std::vector<FormRecord> out;
    std::ifstream in(std::string(QV_PLATFORM_DATA_DIR) + "/forms.json");
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    // The object test has to come first, since operator[] with a key throws on a non-object. On an
    // object without "forms" it inserts a null, which then fails the array test.
    if (!doc.is_object() || !doc["forms"].is_array()) return out;
    std::vector<std::pair<int, FormRecord>> numbered;
    for (const auto& entry : doc["forms"]) {
      FormRecord r;
      std::string name = entry.value("name", std::string());
      r.form.name = ToUtf16(name);
      r.form.keyword = name;
      r.form.flags = FORM_BUILTIN;
      r.form.size.cx = entry.value("width", 0);
      r.form.size.cy = entry.value("length", 0);
      // Built-in forms have no margins: the imageable area is the whole sheet.
      r.form.imageable_area = RECTL{0, 0, r.form.size.cx, r.form.size.cy};
      numbered.emplace_back(entry.value("paper", 0), std::move(r));
    }
    // Enumeration order follows the paper number, not the file. Entries numbered 9, 1, 9 come out
    // as 1, 9, 9 with the two nines in file order, and an entry without a number counts as 0 and
    // sorts first.
    std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [number, record] : numbered) out.push_back(std::move(record));
    return out;
  }();
  return forms;
}

// The form changes below call this only after they succeed and after their lock scope has closed,
// so the registry is never entered with the spooler mutex held.
void TouchFormsKey() {
  registry::internal::TouchKey(u"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Forms");
}

}  // namespace detail

namespace {

using namespace detail;

// Matches names without regard to case. The pointer refers into the form vector, so the caller
// must hold the state mutex and drop the pointer once a form is added or erased.
FormRecord* FindForm(std::u16string_view name) {
  for (auto& r : S().forms)
    if (EqualsNoCase(r.form.name, name)) return &r;
  return nullptr;
}

std::u16string Wide(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// Reads a level-1 or level-2 form record from the caller.
DWORD ReadForm(DWORD level, const BYTE* data, FormRecord* out) {
  if (!data) return ERROR_INVALID_PARAMETER;
  if (level == 1) {
    FORM_INFO_1W info;
    // The caller passes plain bytes, so the structure is copied out rather than read through a
    // cast pointer that might be misaligned.
    std::memcpy(&info, data, sizeof(info));
    out->form.flags = info.Flags;
    out->form.name = Wide(info.pName);
    out->form.size = info.Size;
    out->form.imageable_area = info.ImageableArea;
    // Level 1 carries no keyword, so the name in UTF-8 stands in, as it does for built-in forms.
    out->form.keyword = ToUtf8(out->form.name);
  } else if (level == 2) {
    FORM_INFO_2W info;
    std::memcpy(&info, data, sizeof(info));
    out->form.flags = info.Flags;
    out->form.name = Wide(info.pName);
    out->form.size = info.Size;
    out->form.imageable_area = info.ImageableArea;
    out->form.keyword = info.pKeyword ? std::string(info.pKeyword) : ToUtf8(out->form.name);
    out->string_type = info.StringType ? info.StringType : STRING_NONE;
    out->mui_dll = Wide(info.pMuiDll);
    out->resource_id = info.dwResourceId;
    out->display_name = Wide(info.pDisplayName);
    out->lang_id = info.wLangId;
  } else {
    return ERROR_INVALID_LEVEL;
  }
  return ERROR_SUCCESS;
}

// Accepts only user and printer forms, so a caller can neither add a built-in form nor turn an
// existing one into one. Width and height must be positive. The imageable area may be empty but
// not inverted: left 10 with right 10 passes, left 20 with right 10 fails.
DWORD ValidateForm(const Form& f) {
  if (f.flags != FORM_USER && f.flags != FORM_PRINTER) return ERROR_INVALID_PARAMETER;
  if (f.size.cx <= 0 || f.size.cy <= 0) return ERROR_INVALID_FORM_SIZE;
  const RECTL& a = f.imageable_area;
  if (a.left > a.right || a.top > a.bottom) return ERROR_INVALID_FORM_SIZE;
  return ERROR_SUCCESS;
}

// The handle of a form change: valid and administering, and the operation
// not refused by the test API.
DWORD CheckChange(HANDLE printer, bool denied) {
  DWORD error = 0;
  HandleRecord* h = FindHandle(printer, &error);
  // A bad handle is reported ahead of a denied operation.
  if (!h) return error;
  if (!CanAdminister(*h) || denied) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// Writes one record at the given offset and its strings through the packer. Any level other than 1
// is treated as 2, so callers must first screen the level with FormEntrySize.
void FillForm(const FormRecord& r, DWORD level, Packer& packer, std::size_t offset) {
  if (level == 1) {
    FORM_INFO_1W info{};
    info.Flags = r.form.flags;
    info.pName = packer.Str(r.form.name);
    info.Size = r.form.size;
    info.ImageableArea = r.form.imageable_area;
    PutStruct(packer, offset, info);
  } else {
    FORM_INFO_2W info{};
    info.Flags = r.form.flags;
    info.pName = packer.Str(r.form.name);
    info.Size = r.form.size;
    info.ImageableArea = r.form.imageable_area;
    info.pKeyword = packer.Bytes8(r.form.keyword);
    info.StringType = r.string_type;
    info.pMuiDll = packer.StrOrNull(r.mui_dll);
    info.dwResourceId = r.resource_id;
    info.pDisplayName = packer.StrOrNull(r.display_name);
    info.wLangId = r.lang_id;
    PutStruct(packer, offset, info);
  }
}

// Zero marks an unsupported level, which callers turn into ERROR_INVALID_LEVEL.
std::size_t FormEntrySize(DWORD level) {
  return level == 1 ? sizeof(FORM_INFO_1W) : level == 2 ? sizeof(FORM_INFO_2W) : 0;
}

}  // namespace

// Returns a snapshot copied under the lock, which later form changes do not affect.
std::vector<Form> Forms() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<Form> out;
  for (const auto& r : s.forms) out.push_back(r.form);
  return out;
}

// The setting stays until it is changed by another call. A denied operation fails with
// ERROR_ACCESS_DENIED even on an administering handle.
void DenyFormOperation(FormOperation operation, bool denied) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  switch (operation) {
    case FormOperation::kAdd:
      s.deny_add = denied;
      break;
    case FormOperation::kSet:
      s.deny_set = denied;
      break;
    case FormOperation::kDelete:
      s.deny_delete = denied;
      break;
  }
}

}  // namespace plat::spooler

using namespace plat::spooler;
using namespace plat::spooler::detail;

extern "C" {

BOOL EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD buffer_size, LPDWORD needed, LPDWORD returned) {
  if (!returned || !needed) return Fail(ERROR_INVALID_PARAMETER);
  *returned = 0;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  DWORD error = 0;
  // Reading forms needs only a valid handle, not administering rights.
  if (!FindHandle(printer, &error)) return Fail(error);
  std::size_t entry = FormEntrySize(level);
  if (!entry) return Fail(ERROR_INVALID_LEVEL);
  const auto& forms = s.forms;
  BOOL ok = PackInto(
      entry * forms.size(),
      [&](Packer& packer) {
        // Records sit back to back at multiples of the entry size: with three forms they start at
        // 0, entry and 2 * entry.
        for (std::size_t i = 0; i < forms.size(); ++i) FillForm(forms[i], level, packer, i * entry);
      },
      buffer, buffer_size, needed);
  // On failure the count stays at the zero stored on entry.
  if (ok) *returned = static_cast<DWORD>(forms.size());
  return ok;
}

BOOL GetFormW(HANDLE printer, LPWSTR form_name, DWORD level, LPBYTE buffer, DWORD buffer_size, LPDWORD needed) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  DWORD error = 0;
  if (!FindHandle(printer, &error)) return Fail(error);
  std::size_t entry = FormEntrySize(level);
  if (!entry) return Fail(ERROR_INVALID_LEVEL);
  // A null name is handled like an unknown one.
  const FormRecord* form = form_name ? FindForm(form_name) : nullptr;
  if (!form) return Fail(ERROR_INVALID_FORM_NAME);
  return PackInto(
      entry, [&](Packer& packer) { FillForm(*form, level, packer, 0); }, buffer, buffer_size, needed);
}

BOOL AddFormW(HANDLE printer, DWORD level, LPBYTE form) {
  {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (DWORD err = CheckChange(printer, s.deny_add)) return Fail(err);
    FormRecord record;
    if (DWORD err = ReadForm(level, form, &record)) return Fail(err);
    if (record.form.name.empty()) return Fail(ERROR_INVALID_FORM_NAME);
    if (DWORD err = ValidateForm(record.form)) return Fail(err);
    // The lookup covers built-in forms too and ignores case, so a name differing only in case from
    // an existing one is refused.
    if (FindForm(record.form.name)) return Fail(ERROR_FILE_EXISTS);
    s.forms.push_back(std::move(record));
  }
  TouchFormsKey();
  return TRUE;
}

BOOL SetFormW(HANDLE printer, LPWSTR form_name, DWORD level, LPBYTE form) {
  {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (DWORD err = CheckChange(printer, s.deny_set)) return Fail(err);
    FormRecord record;
    // The record is read before the lookup, so a bad level is reported even when the form name is
    // unknown as well.
    if (DWORD err = ReadForm(level, form, &record)) return Fail(err);
    FormRecord* existing = form_name ? FindForm(form_name) : nullptr;
    if (!existing) return Fail(ERROR_INVALID_FORM_NAME);
    if (existing->form.flags == FORM_BUILTIN) return Fail(ERROR_INVALID_PARAMETER);
    if (DWORD err = ValidateForm(record.form)) return Fail(err);
    // The form keeps its name (and its place in the enumeration).
    record.form.name = existing->form.name;
    // ReadForm left defaults and a name-derived keyword in the fields level 1 lacks. Without these
    // copies, a level-1 resize would wipe what an earlier level-2 call had stored.
    if (level == 1) {
      record.form.keyword = existing->form.keyword;
      record.string_type = existing->string_type;
      record.mui_dll = existing->mui_dll;
      record.resource_id = existing->resource_id;
      record.display_name = existing->display_name;
      record.lang_id = existing->lang_id;
    }
    *existing = std::move(record);
  }
  TouchFormsKey();
  return TRUE;
}

BOOL DeleteFormW(HANDLE printer, LPWSTR form_name) {
  {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (DWORD err = CheckChange(printer, s.deny_delete)) return Fail(err);
    FormRecord* existing = form_name ? FindForm(form_name) : nullptr;
    if (!existing) return Fail(ERROR_INVALID_FORM_NAME);
    if (existing->form.flags == FORM_BUILTIN) return Fail(ERROR_INVALID_PARAMETER);
    // Subtracting the start of the vector gives the index, 2 for the third form. Erasing shifts
    // later forms down and keeps their order.
    s.forms.erase(s.forms.begin() + (existing - s.forms.data()));
  }
  TouchFormsKey();
  return TRUE;
}

}  // extern "C"
