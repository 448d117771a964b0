// Printer data: a key tree per printer with the registry's rules.
#include "platform/layer.h"
#include "spooler_internal.h"

namespace plat::spooler {
namespace {

using namespace detail;

// Stores named, typed values in a tree of keys that hangs off each printer, and serves them by
// name to the program's own helpers and by handle to the exported calls. An exported call checks
// its arguments, locks the State, counts itself, resolves the handle through PrinterOf, finds or
// makes the key, and then works on the values. Results come back directly as error codes instead
// of through Fail. Reads and deletes need an existing key, while writes create the missing part of
// the path.
constexpr char16_t kDriverDataKey[] = u"PrinterDriverData";

// The key at the path, or null (error set) when the path is malformed or a
// key is missing.
regtree::KeyPtr FindKey(const Printer& p, std::u16string_view path, DWORD* error) {
  std::vector<std::u16string> parts;
  if (regtree::SplitPath(path, &parts) != ERROR_SUCCESS) {
    *error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  // An empty path gets this far, which lets the enumerating calls ask about the top of the tree;
  // MakeKey refuses it.
  regtree::KeyPtr key = regtree::Walk(p.data, parts);
  *error = key ? ERROR_SUCCESS : static_cast<DWORD>(ERROR_FILE_NOT_FOUND);
  return key;
}

// Walks down the path, reusing the keys that exist and adding the rest. For parts A, B, C with
// just A present, it finds A and creates B and C. An empty path is an error, since there would be
// no key to make.
regtree::KeyPtr MakeKey(const Printer& p, std::u16string_view path, DWORD* error) {
  std::vector<std::u16string> parts;
  if (regtree::SplitPath(path, &parts) != ERROR_SUCCESS || parts.empty()) {
    *error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  // The printer is const, but its tree is reached through a pointer, so the keys added below do
  // change the stored data.
  regtree::KeyPtr cur = p.data;
  for (const auto& part : parts) {
    regtree::KeyPtr next = regtree::Child(*cur, part);
    cur = next ? next : regtree::AddChild(cur, part);
  }
  *error = ERROR_SUCCESS;
  return cur;
}

// The printer of a handle that may read (any printer handle) or change
// (an administering one) printer data.
Printer* PrinterOf(HANDLE printer, bool change, DWORD* error) {
  HandleRecord* h = FindPrinterHandle(printer, error);
  if (!h) return nullptr;
  if (change && !CanAdminister(*h)) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  // The raw pointer is kept alive by the handle's own reference, so use it only while the State
  // mutex is held.
  return h->printer.get();
}

}  // namespace

// Works by printer name with no handle, so there is no access check and the call is not counted.
// False means an unknown printer or an unusable path.
bool SetPrinterData(std::u16string_view printer, std::u16string_view key, std::u16string_view value, DWORD type,
                    std::vector<BYTE> data) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  PrinterPtr p = FindPrinter(printer);
  DWORD error = 0;
  regtree::KeyPtr k = p ? MakeKey(*p, key, &error) : nullptr;
  if (!k) return false;
  regtree::SetValue(*k, value, type, std::move(data));
  return true;
}

std::optional<registry::Value> GetPrinterData(std::u16string_view printer, std::u16string_view key,
                                              std::u16string_view value) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  PrinterPtr p = FindPrinter(printer);
  DWORD error = 0;
  regtree::KeyPtr k = p ? FindKey(*p, key, &error) : nullptr;
  if (!k) return std::nullopt;
  const regtree::Value* v = regtree::FindValue(static_cast<const regtree::Key&>(*k), value);
  if (!v) return std::nullopt;
  // Copies type and bytes, because the stored value may change once the lock is released.
  return registry::Value{v->type, v->data};
}

// An unknown printer gives an empty string.
std::string DumpPrinterData(std::u16string_view printer) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  PrinterPtr p = FindPrinter(printer);
  std::string out;
  if (p) regtree::Dump(*p->data, p->spec.name, &out);
  return out;
}

}  // namespace plat::spooler

using namespace plat::spooler;
using namespace plat::spooler::detail;

namespace plat::spooler {

// Counts exported calls that passed their first argument checks, including those that then fail on
// the handle, key or value. The short forms such as GetPrinterDataW count once, through the Ex
// call they forward to.
std::size_t PrinterDataCallCount() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.printer_data_calls;
}

}  // namespace plat::spooler

extern "C" {

DWORD GetPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name, LPDWORD type, LPBYTE data, DWORD size,
                        LPDWORD needed) {
  if (!key_name || !*key_name || !needed) return ERROR_INVALID_PARAMETER;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.printer_data_calls;
  DWORD error = 0;
  Printer* p = PrinterOf(printer, false, &error);
  if (!p) return error;
  plat::regtree::KeyPtr key = FindKey(*p, key_name, &error);
  if (!key) return error;
  const plat::regtree::Value* v =
      plat::regtree::FindValue(static_cast<const plat::regtree::Key&>(*key), View(value_name));
  if (!v) return ERROR_FILE_NOT_FOUND;
  // Size and type are reported before the buffer is judged, so a caller can ask first and fetch
  // later: a 12-byte value with size 0 sets needed to 12 and returns ERROR_MORE_DATA.
  DWORD need = static_cast<DWORD>(v->data.size());
  *needed = need;
  if (type) *type = v->type;
  if (size < need) return ERROR_MORE_DATA;
  // A value without bytes succeeds even with a null buffer.
  if (need && !data) return ERROR_INVALID_PARAMETER;
  if (need) std::memcpy(data, v->data.data(), need);
  return ERROR_SUCCESS;
}

DWORD SetPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name, DWORD type, LPBYTE data, DWORD size) {
  if (!key_name || !*key_name || (!data && size)) return ERROR_INVALID_PARAMETER;
  std::u16string_view name = View(value_name);
  // Tested before MakeKey, so a name that is too long leaves no new key behind.
  if (name.size() > plat::regtree::kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.printer_data_calls;
  DWORD error = 0;
  Printer* p = PrinterOf(printer, true, &error);
  if (!p) return error;
  plat::regtree::KeyPtr key = MakeKey(*p, key_name, &error);
  if (!key) return error;
  // Null data is accepted only with size 0, and then forms an empty range that stores a value
  // without bytes.
  plat::regtree::SetValue(*key, name, type, std::vector<BYTE>(data, data + (data ? size : 0)));
  return ERROR_SUCCESS;
}

DWORD DeletePrinterDataExW(HANDLE printer, LPCWSTR key_name, LPCWSTR value_name) {
  if (!key_name || !*key_name) return ERROR_INVALID_PARAMETER;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.printer_data_calls;
  DWORD error = 0;
  Printer* p = PrinterOf(printer, true, &error);
  if (!p) return error;
  plat::regtree::KeyPtr key = FindKey(*p, key_name, &error);
  if (!key) return error;
  // A missing value gives the same code as a missing key. The key itself stays, even when its last
  // value goes.
  return plat::regtree::DeleteValue(*key, View(value_name)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

DWORD EnumPrinterDataExW(HANDLE printer, LPCWSTR key_name, LPBYTE buffer, DWORD buffer_size, LPDWORD needed,
                         LPDWORD returned) {
  // An empty key name is allowed here, unlike in the calls that read or write one value.
  if (!key_name || !needed || !returned) return ERROR_INVALID_PARAMETER;
  *returned = 0;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.printer_data_calls;
  DWORD error = 0;
  Printer* p = PrinterOf(printer, false, &error);
  if (!p) return error;
  plat::regtree::KeyPtr key = FindKey(*p, key_name, &error);
  if (!key) return error;
  const auto& values = key->values;
  // Run once to measure and once to write. Both passes must pack the same items in the same order,
  // or the measured size would not fit the written data.
  auto fill = [&](Packer& packer) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      PRINTER_ENUM_VALUESW entry{};
      entry.pValueName = packer.Str(values[i].name);
      // Counted in bytes with the terminator: a 4-character name gives (4 + 1) * 2 = 10.
      entry.cbValueName = static_cast<DWORD>((values[i].name.size() + 1) * sizeof(WCHAR));
      entry.dwType = values[i].type;
      entry.pData = values[i].data.empty() ? nullptr : packer.Bytes(values[i].data, 8);
      entry.cbData = static_cast<DWORD>(values[i].data.size());
      PutStruct(packer, i * sizeof(PRINTER_ENUM_VALUESW), entry);
    }
  };
  // The null buffer makes this a pure measuring pass. The second argument covers the fixed
  // entries, which stand in front of the names and data.
  Packer measure(nullptr, values.size() * sizeof(PRINTER_ENUM_VALUESW));
  fill(measure);
  *needed = static_cast<DWORD>(measure.size());
  if (measure.size() > buffer_size) return ERROR_MORE_DATA;
  // A key without values measures 0 and succeeds with no buffer at all.
  if (measure.size() && !buffer) return ERROR_INVALID_PARAMETER;
  if (measure.size()) {
    Packer write(buffer, values.size() * sizeof(PRINTER_ENUM_VALUESW));
    fill(write);
  }
  *returned = static_cast<DWORD>(values.size());
  return ERROR_SUCCESS;
}

DWORD EnumPrinterKeyW(HANDLE printer, LPCWSTR key_name, LPWSTR sub_keys, DWORD size, LPDWORD needed) {
  if (!key_name || !needed) return ERROR_INVALID_PARAMETER;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.printer_data_calls;
  DWORD error = 0;
  Printer* p = PrinterOf(printer, false, &error);
  if (!p) return error;
  plat::regtree::KeyPtr key = FindKey(*p, key_name, &error);
  if (!key) return error;
  std::u16string all;
  // Builds a list of null-terminated names closed by one more null. Subkeys A and BC give 6
  // characters, or 12 bytes. The child's own name is used instead of the folded map key, which
  // keeps its letter case.
  for (const auto& [folded, child] : key->subkeys) {
    all += child->name;
    all += u'\0';
  }
  all += u'\0';
  // At least 2 bytes even without subkeys, because of the closing null, so the null test on
  // sub_keys below needs no size condition.
  DWORD need = static_cast<DWORD>(all.size() * sizeof(WCHAR));
  *needed = need;
  if (size < need) return ERROR_MORE_DATA;
  if (!sub_keys) return ERROR_INVALID_PARAMETER;
  std::memcpy(sub_keys, all.data(), need);
  return ERROR_SUCCESS;
}

DWORD DeletePrinterKeyW(HANDLE printer, LPCWSTR key_name) {
  // An empty name is refused because it would stand for the top of the tree.
  if (!key_name || !*key_name) return ERROR_INVALID_PARAMETER;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.printer_data_calls;
  DWORD error = 0;
  Printer* p = PrinterOf(printer, true, &error);
  if (!p) return error;
  plat::regtree::KeyPtr key = FindKey(*p, key_name, &error);
  if (!key) return error;
  plat::regtree::Remove(key);
  return ERROR_SUCCESS;
}

// The short forms work on one fixed key, which AddPrinter creates with the printer. They take no
// lock themselves, since the Ex call locks the same mutex.
DWORD GetPrinterDataW(HANDLE printer, LPWSTR value_name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) {
  return GetPrinterDataExW(printer, kDriverDataKey, value_name, type, data, size, needed);
}

DWORD SetPrinterDataW(HANDLE printer, LPWSTR value_name, DWORD type, LPBYTE data, DWORD size) {
  return SetPrinterDataExW(printer, kDriverDataKey, value_name, type, data, size);
}

DWORD DeletePrinterDataW(HANDLE printer, LPWSTR value_name) {
  return DeletePrinterDataExW(printer, kDriverDataKey, value_name);
}

}  // extern "C"
