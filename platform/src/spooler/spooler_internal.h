// The spooler's state, shared by its source files.  Everything here is used
// under State::mutex.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../registry/keytree.h"
#include "platform/kernel.h"
#include "platform/spooler.h"

namespace plat::spooler::detail {

struct Printer {
  PrinterSpec spec;  // name, driver, port, ... as now
  DWORD default_priority = 1;
  DWORD start_time = 0;
  DWORD until_time = 0;
  std::map<std::u16string, std::vector<BYTE>> user_devmodes;  // by upper-cased user name
  regtree::KeyPtr data;                                       // the printer-data tree
  bool admin_allowed = true;
  bool removed = false;
  std::optional<std::size_t> write_limit;
  // WritePrinter calls of the printer's jobs that write less (a count) or
  // fail (none), by the call's number within its job (1, 2, ...).
  std::map<std::size_t, std::optional<DWORD>> write_faults;
  std::vector<DWORD> queue;  // live jobs in queue order
};
using PrinterPtr = std::shared_ptr<Printer>;

struct FormRecord {
  Form form;
  DWORD string_type = STRING_NONE;
  std::u16string mui_dll;
  DWORD resource_id = 0;
  std::u16string display_name;
  LANGID lang_id = 0;
};

struct JobRecord {
  Job job;
  PrinterPtr printer;
  std::u16string machine;
  DWORD priority = DEF_PRIORITY;
  SYSTEMTIME submitted{};
};

struct HandleRecord {
  PrinterPtr printer;  // null for the print server
  ACCESS_MASK access = 0;
  std::u16string datatype;
  std::vector<BYTE> devmode;
  DWORD job_id = 0;  // the document open on the handle
};

struct State {
  std::mutex mutex;
  std::vector<DriverSpec> drivers;
  std::vector<PrinterPtr> printers;  // in the order they were added
  std::vector<FormRecord> forms;
  bool deny_add = false, deny_set = false, deny_delete = false;
  std::vector<JobRecord> jobs;  // in start order
  DWORD next_job_id = 1;
  std::map<ULONG_PTR, HandleRecord> handles;
  ULONG_PTR next_handle = 0x00500000;
  // Printer-data calls (the Ex family) since the last reset.
  std::size_t printer_data_calls = 0;
};

State& S();

// Fails a BOOL call with the error.
inline BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

std::u16string_view View(LPCWSTR text);
std::u16string Fold(std::u16string_view text);

PrinterPtr FindPrinter(std::u16string_view name);
const DriverSpec* FindDriver(std::u16string_view name, std::u16string_view environment);
// The handle's record: ERROR_INVALID_HANDLE for an unknown handle,
// ERROR_PRINTER_DELETED when the printer was removed.
HandleRecord* FindHandle(HANDLE handle, DWORD* error);
// As FindHandle, and a printer (not server) handle.
HandleRecord* FindPrinterHandle(HANDLE handle, DWORD* error);
bool CanAdminister(const HandleRecord& h);
JobRecord* FindJobRecord(DWORD job_id);

std::u16string DriverFolderFor(std::u16string_view environment, DWORD version);
std::u16string MachineName();
std::u16string CurrentUser();

// The data types a document may have ("RAW", "TEXT", "NT EMF 1.008", ...).
bool IsKnownDatatype(std::u16string_view datatype);
// Copies dmSize + dmDriverExtra bytes; false for a devmode too small to be one.
bool CopyDevmode(const DEVMODEW* devmode, std::vector<BYTE>* out);
// Ends the job's document: the job is spooled and printed, its output file
// written.
void FinishJob(JobRecord& job);
// Takes the job out of its printer's queue and marks it removed.
void RemoveJob(JobRecord& job);

// Loads the built-in forms (platform/data/forms.json, read once).
std::vector<FormRecord> BuiltinForms();
void TouchFormsKey();

// ---------------------------------------------------------------------------
// Packing of information structures into the caller's buffer: the fixed
// structures first, then the strings and devmodes they point to.  A packer
// without a buffer only measures.
// ---------------------------------------------------------------------------
class Packer {
 public:
  Packer(BYTE* buffer, std::size_t fixed) : buffer_(buffer), offset_(fixed) {}
  bool writing() const { return buffer_ != nullptr; }
  std::size_t size() const { return offset_; }
  BYTE* at(std::size_t offset) const { return buffer_ ? buffer_ + offset : nullptr; }

  LPWSTR Str(std::u16string_view text);
  LPWSTR StrOrNull(std::u16string_view text) { return text.empty() ? nullptr : Str(text); }
  // `folder`, "\\" and `file` with a NUL.
  LPWSTR StrInFolder(std::u16string_view folder, std::u16string_view file);
  // Each file with `folder` and "\\" in front (an empty one stays empty) and
  // its NUL, then one more NUL.
  LPWSTR MultiInFolder(std::u16string_view folder, const std::vector<std::u16string>& files);
  // In the ANSI code page.
  LPSTR StrA(std::u16string_view text);
  LPSTR StrAOrNull(std::u16string_view text) { return text.empty() ? nullptr : StrA(text); }
  LPSTR MultiA(const std::vector<std::u16string>& strings);
  LPSTR Bytes8(const std::string& text);  // 8-bit text as it is, with its NUL
  BYTE* Bytes(const std::vector<BYTE>& data, std::size_t alignment);

 private:
  BYTE* Reserve(std::size_t bytes, std::size_t alignment);
  BYTE* buffer_;
  std::size_t offset_;
};

// The two-call protocol: measures, reports the size in *needed, fails with
// ERROR_INSUFFICIENT_BUFFER when it does not fit, else fills.  fill(Packer&)
// writes the fixed part at offset 0.
template <typename Fill>
BOOL PackInto(std::size_t fixed, Fill&& fill, LPBYTE buffer, DWORD buffer_size, LPDWORD needed) {
  if (!needed) return Fail(ERROR_INVALID_PARAMETER);
  Packer measure(nullptr, fixed);
  fill(measure);
  std::size_t need = measure.size();
  *needed = static_cast<DWORD>(need);
  if (need > buffer_size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  if (need == 0) return TRUE;
  if (!buffer) return Fail(ERROR_INVALID_USER_BUFFER);
  Packer write(buffer, fixed);
  fill(write);
  return TRUE;
}

template <typename T>
void PutStruct(Packer& packer, std::size_t offset, const T& value) {
  if (packer.writing()) std::memcpy(packer.at(offset), &value, sizeof(T));
}

// The public devmode's ANSI form, for the A calls.
std::vector<BYTE> DevmodeToAnsi(const std::vector<BYTE>& wide);

}  // namespace plat::spooler::detail
