// The spooler's state, its reset, handle table and the packer of information
// structures.
#include <algorithm>
#include <cstring>

#include "platform/codepage.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "spooler_internal.h"

namespace plat::spooler::detail {

// The static initialiser runs once even when threads race here, so no caller sees a state without
// its forms. BuiltinForms and TouchFormsKey must not call S() themselves, as re-entering the
// initialiser is undefined. The mutex is left to the caller.
State& S() {
  // Never destroyed: handles may be closed during exit.
  static State* state = [] {
    auto* s = new State;
    s->forms = BuiltinForms();
    TouchFormsKey();
    return s;
  }();
  return *state;
}

namespace {

ResetRegistration reset_spooler("spooler", ResetRank::kSystemServices, [] {
  State& s = S();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto& printer : s.printers) {
      // A PrinterPtr held elsewhere keeps the printer alive after the list is cleared, so the flag
      // and the deleted mark on its data tree tell such holders that it is gone.
      printer->removed = true;
      if (printer->data) regtree::MarkDeleted(*printer->data);
    }
    s.printers.clear();
    s.drivers.clear();
    s.jobs.clear();
    s.handles.clear();
    // Job ids start again at 1, while next_handle keeps its value across a reset.
    s.next_job_id = 1;
    s.printer_data_calls = 0;
    s.deny_add = s.deny_set = s.deny_delete = false;
    s.forms = BuiltinForms();
  }
  // Runs after the block above has released the mutex.
  TouchFormsKey();
});

}  // namespace

// Null and "" both give an empty view, so a caller that must tell them apart has to test the
// pointer first.
std::u16string_view View(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

std::u16string Fold(std::u16string_view text) { return regtree::Fold(text); }

std::u16string MachineName() { return u"\\\\" + GetSystemProfile().computer_name; }

std::u16string CurrentUser() { return GetSystemProfile().user_name; }

PrinterPtr FindPrinter(std::u16string_view name) {
  // "\\<this computer>\<printer>" names a local printer too.
  std::u16string machine = MachineName() + u"\\";
  // On a computer named PC1, "\\PC1\Laser" is looked up as "Laser". The strict > leaves a bare
  // "\\PC1\" whole instead of cutting it to an empty name, and a prefix naming another computer
  // stays in the name.
  if (name.size() > machine.size() && EqualsNoCase(name.substr(0, machine.size()), machine))
    name = name.substr(machine.size());
  for (auto& printer : S().printers)
    if (EqualsNoCase(printer->spec.name, name)) return printer;
  return nullptr;
}

const DriverSpec* FindDriver(std::u16string_view name, std::u16string_view environment) {
  // The result points into the drivers vector, so it holds only while the mutex is held and the
  // vector is unchanged.
  for (const auto& driver : S().drivers)
    if (EqualsNoCase(driver.name, name) && EqualsNoCase(driver.environment, environment)) return &driver;
  return nullptr;
}

HandleRecord* FindHandle(HANDLE handle, DWORD* error) {
  auto it = S().handles.find(reinterpret_cast<ULONG_PTR>(handle));
  if (it == S().handles.end()) {
    *error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  // A server handle has no printer and passes. The handle of a removed printer stays in the table,
  // but its record is withheld here.
  if (it->second.printer && it->second.printer->removed) {
    *error = ERROR_PRINTER_DELETED;
    return nullptr;
  }
  *error = ERROR_SUCCESS;
  return &it->second;
}

HandleRecord* FindPrinterHandle(HANDLE handle, DWORD* error) {
  HandleRecord* h = FindHandle(handle, error);
  // When FindHandle has already failed, its own error code is kept.
  if (h && !h->printer) {
    *error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  return h;
}

bool CanAdminister(const HandleRecord& h) {
  // The same question needs a different access bit for a printer and for the server. Only the
  // access stored in the handle counts, not the printer's admin_allowed.
  return (h.access & (h.printer ? PRINTER_ACCESS_ADMINISTER : SERVER_ACCESS_ADMINISTER)) != 0;
}

JobRecord* FindJobRecord(DWORD job_id) {
  // The pointer goes into a vector, so adding or erasing jobs can invalidate it.
  for (auto& job : S().jobs)
    if (job.job.id == job_id) return &job;
  return nullptr;
}

std::u16string DriverFolderFor(std::u16string_view environment, DWORD version) {
  struct Env {
    const char16_t* name;
    const char16_t* folder;
  };
  static constexpr Env kEnvironments[] = {{u"Windows x64", u"x64"},
                                          {u"Windows NT x86", u"W32X86"},
                                          {u"Windows IA64", u"IA64"},
                                          {u"Windows ARM64", u"ARM64"},
                                          {u"Windows 4.0", u"WIN40"}};
  // An unlisted environment falls back to the x64 folder. "Windows NT x86" with version 3 gives
  // "\spool\drivers\W32X86\3" below the system folder.
  std::u16string_view folder = u"x64";
  for (const auto& env : kEnvironments)
    if (EqualsNoCase(environment, env.name)) folder = env.folder;
  const std::string number = std::to_string(version);
  std::u16string path = SystemFolder();
  // 16 covers the 15 units of "\spool\drivers\", so the appends below need no reallocation.
  path.reserve(path.size() + 16 + folder.size() + 1 + number.size());
  path += u"\\spool\\drivers\\";
  path += folder;
  path += u'\\';
  path.append(number.begin(), number.end());  // digits alone
  return path;
}

bool IsKnownDatatype(std::u16string_view datatype) {
  static constexpr const char16_t* kDatatypes[] = {
      u"RAW",          u"RAW [FF appended]", u"RAW [FF auto]", u"TEXT",    u"NT EMF 1.003",
      u"NT EMF 1.006", u"NT EMF 1.007",      u"NT EMF 1.008",  u"XPS2GDI", u"XPS_PASS"};
  for (const char16_t* known : kDatatypes)
    if (EqualsNoCase(datatype, known)) return true;
  return false;
}

bool CopyDevmode(const DEVMODEW* devmode, std::vector<BYTE>* out) {
  // The devmode must reach through dmFields, 72 + 4 = 76 bytes. On failure *out is untouched. The
  // caller must supply dmSize + dmDriverExtra readable bytes, since the copy relies on both
  // fields.
  if (!devmode || devmode->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return false;
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  out->assign(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
  return true;
}

// ---------------------------------------------------------------------------
// Packer
// ---------------------------------------------------------------------------

BYTE* Packer::Reserve(std::size_t bytes, std::size_t alignment) {
  // Rounds up to the alignment: offset 13 with alignment 4 becomes (13 + 3) / 4 * 4 = 16. The
  // offset moves the same way with or without a buffer, which keeps the measuring and writing
  // passes in step. Alignment is relative to the buffer's start.
  offset_ = (offset_ + alignment - 1) / alignment * alignment;
  BYTE* p = buffer_ ? buffer_ + offset_ : nullptr;
  offset_ += bytes;
  return p;
}

LPWSTR Packer::Str(std::u16string_view text) {
  auto* p = reinterpret_cast<WCHAR*>(Reserve((text.size() + 1) * sizeof(WCHAR), alignof(WCHAR)));
  if (p) {
    // An empty view may have a null data pointer, which memcpy must not be given.
    if (!text.empty()) std::memcpy(p, text.data(), text.size() * sizeof(WCHAR));
    p[text.size()] = u'\0';
  }
  return p;
}

LPWSTR Packer::StrInFolder(std::u16string_view folder, std::u16string_view file) {
  const std::size_t units = folder.size() + 1 + file.size();
  auto* p = reinterpret_cast<WCHAR*>(Reserve((units + 1) * sizeof(WCHAR), alignof(WCHAR)));
  if (p) {
    if (!folder.empty()) std::memcpy(p, folder.data(), folder.size() * sizeof(WCHAR));
    p[folder.size()] = u'\\';
    if (!file.empty()) std::memcpy(p + folder.size() + 1, file.data(), file.size() * sizeof(WCHAR));
    p[units] = u'\0';
  }
  return p;
}

LPWSTR Packer::MultiInFolder(std::u16string_view folder, const std::vector<std::u16string>& files) {
  std::size_t units = 1;
  // Must count exactly what the loop below writes. Folder "d" with files "a" and "b" takes 1 + 4 +
  // 4 = 9 units: two names of three units, a NUL after each and the closing one.
  for (const auto& file : files) units += (file.empty() ? 0 : folder.size() + 1) + file.size() + 1;
  auto* p = reinterpret_cast<WCHAR*>(Reserve(units * sizeof(WCHAR), alignof(WCHAR)));
  if (p) {
    WCHAR* out = p;
    for (const auto& file : files) {
      if (!file.empty()) {
        if (!folder.empty()) std::memcpy(out, folder.data(), folder.size() * sizeof(WCHAR));
        out += folder.size();
        *out++ = u'\\';
        std::memcpy(out, file.data(), file.size() * sizeof(WCHAR));
        out += file.size();
      }
      *out++ = u'\0';
    }
    *out = u'\0';
  }
  return p;
}

namespace {

std::string Ansi(std::u16string_view text) {
  // WideCharToMultiByte rejects a length of zero. The explicit length also keeps a NUL out of the
  // count, and a failed conversion yields an empty string.
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

LPSTR Packer::StrA(std::u16string_view text) { return Bytes8(Ansi(text)); }

LPSTR Packer::MultiA(const std::vector<std::u16string>& strings) {
  std::string all;
  for (const auto& str : strings) {
    all += Ansi(str);
    all += '\0';
  }
  // "a" and "bc" make 5 bytes with their NULs, and the closing NUL makes 6. Converting first is
  // necessary because the ANSI length can differ from the number of UTF-16 units.
  auto* p = reinterpret_cast<char*>(Reserve(all.size() + 1, 1));
  if (p) {
    if (!all.empty()) std::memcpy(p, all.data(), all.size());
    p[all.size()] = '\0';
  }
  return p;
}

LPSTR Packer::Bytes8(const std::string& text) {
  auto* p = reinterpret_cast<char*>(Reserve(text.size() + 1, 1));
  if (p) {
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
  }
  return p;
}

BYTE* Packer::Bytes(const std::vector<BYTE>& data, std::size_t alignment) {
  // Empty data takes no bytes beyond alignment padding, yet still returns a non-null pointer when
  // writing.
  BYTE* p = Reserve(data.size(), alignment);
  if (p && !data.empty()) std::memcpy(p, data.data(), data.size());
  return p;
}

// Shrinks the two fixed name fields to one byte per character and copies everything else
// unchanged. A dmSize of 220 becomes 32 + 38 + 32 + 54 = 156. Input that ends before dmFields
// gives an empty result.
std::vector<BYTE> DevmodeToAnsi(const std::vector<BYTE>& wide) {
  constexpr std::size_t kNameBytes = CCHDEVICENAME * 2;                // 64
  constexpr std::size_t kFormOffset = offsetof(DEVMODEW, dmFormName);  // 102
  constexpr std::size_t kAfterForm = kFormOffset + CCHFORMNAME * 2;    // 166
  if (wide.size() < offsetof(DEVMODEW, dmFields)) return {};
  auto word_at = [&](std::size_t offset) { return static_cast<std::size_t>(wide[offset] | (wide[offset + 1] << 8)); };
  // Both sizes are clamped to the bytes present, so the subtraction on the next line cannot wrap.
  std::size_t public_size = std::min(word_at(offsetof(DEVMODEW, dmSize)), wide.size());
  std::size_t extra = std::min(word_at(offsetof(DEVMODEW, dmDriverExtra)), wide.size() - public_size);
  auto ansi_name = [&](std::size_t offset, std::size_t chars) {
    std::u16string name;
    for (std::size_t i = 0; i < chars && offset + 2 * i + 1 < wide.size(); ++i) {
      char16_t c = static_cast<char16_t>(wide[offset + 2 * i] | (wide[offset + 2 * i + 1] << 8));
      if (!c) break;
      name += c;
    }
    std::string narrow = Ansi(name);
    // Pads a short name with NULs and cuts a long one, as a multibyte code page can need more
    // bytes than characters. The last byte is then forced to NUL.
    narrow.resize(chars, '\0');
    narrow[chars - 1] = '\0';
    return narrow;
  };
  std::vector<BYTE> out;
  std::string device = ansi_name(0, CCHDEVICENAME);
  out.insert(out.end(), device.begin(), device.end());
  std::size_t middle_end = std::min(public_size, kFormOffset);
  if (middle_end > kNameBytes) out.insert(out.end(), wide.begin() + kNameBytes, wide.begin() + middle_end);
  // The form name is converted only when all of it is present. A public size of 120 keeps the
  // fields up to offset 102 and drops the partial name.
  if (public_size >= kAfterForm) {
    std::string form = ansi_name(kFormOffset, CCHFORMNAME);
    out.insert(out.end(), form.begin(), form.end());
    out.insert(out.end(), wide.begin() + kAfterForm, wide.begin() + public_size);
  }
  // Taken before the driver's extra bytes are appended, because dmSize does not include them.
  std::size_t ansi_public = out.size();
  out.insert(out.end(), wide.begin() + public_size, wide.begin() + public_size + extra);
  if (ansi_public >= offsetof(DEVMODEA, dmSize) + 2) {
    // The middle copy brought over the wide dmSize, so it is replaced by the ANSI size, low byte
    // first.
    out[offsetof(DEVMODEA, dmSize)] = static_cast<BYTE>(ansi_public & 0xFF);
    out[offsetof(DEVMODEA, dmSize) + 1] = static_cast<BYTE>(ansi_public >> 8);
  }
  return out;
}

}  // namespace plat::spooler::detail

namespace plat::spooler {

std::size_t OpenHandleCount() {
  auto& s = detail::S();
  // Takes the mutex itself, so it must not be called with it held. Server handles and those of
  // removed printers count too.
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.handles.size();
}

}  // namespace plat::spooler
