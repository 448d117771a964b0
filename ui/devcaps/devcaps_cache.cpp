/*
 * Keeps capability answers in two places, the current user's registry and the printer's data, and
 * decides whether a stored answer may still be used. An entry is a key named after the value, with
 * Data, Result and UpdateTime below it. Short-term entries are judged by their age in seconds,
 * long-term user copies by having the same stamp as the printer-data entry. Paper answers also
 * depend on when the system's Forms key last changed. IsLongTermValid leaves the times it found in
 * the object, and CopyStampToUserEntry and WriteUserFormDatabaseTime write them out, so it has to
 * run before them on the same object.
 */
#include "ui/devcaps/devcaps_cache.h"

#include <cstring>

#include "common/printer_data.h"
#include "common/printer_info.h"
#include "common/ui_language.h"
#include "common/user_registry.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/timeapi.h"

namespace Qvpf {
namespace {

// The same relative path is used below the user's printer key and inside the printer's data.
const std::u16string kCapsKey = u"DriverSettings\\Capabilities";
const char16_t kFormsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Forms";

bool StartsWith(const std::u16string& text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}
// A zero time marks a member as not set, and the writers below then skip their work.
bool IsZero(const FILETIME& time) { return time.dwLowDateTime == 0 && time.dwHighDateTime == 0; }
bool SameTime(const FILETIME& a, const FILETIME& b) { return CompareFileTime(&a, &b) == 0; }

// A fixed-size binary value: anything of another size does not count.
template <class T>
bool ReadUserFixed(const std::u16string& key, const std::u16string& name, T& out) {
  // The value is read into a local first, so the caller's variable changes only when the size is
  // right.
  T value{};
  DWORD size = sizeof(T);
  if (!CCurrentUserRegAccess(key).ReadBinary(name, reinterpret_cast<BYTE*>(&value), &size) || size != sizeof(T))
    return false;
  out = value;
  return true;
}
template <class T>
bool ReadMachineFixed(HANDLE printer, const std::u16string& sub_key, const std::u16string& name, T& out) {
  std::vector<BYTE> bytes;
  if (!GetPrinterDataBinary(printer, sub_key, name, bytes) || bytes.size() != sizeof(T)) return false;
  std::memcpy(&out, bytes.data(), sizeof(T));
  return true;
}

}  // namespace

CDevCapsCache::CDevCapsCache(HANDLE printer, bool machine_stamp) : printer_(printer), machine_stamp_(machine_stamp) {
  // Taken once, so the printer-data entries stamped through one object share the same UpdateTime.
  GetSystemTimeAsFileTime(&creation_time_);
}

// Matching by prefix covers names with and without the long-term suffix.
bool CDevCapsCache::IsPaperValueName(const std::u16string& name) { return StartsWith(name, u"DC_PAPER"); }
bool CDevCapsCache::IsPaperIndex(WORD index) {
  return index == kDcPapers || index == kDcPaperSize || index == kDcPaperNames;
}
bool CDevCapsCache::IsBinValueName(const std::u16string& name) { return StartsWith(name, u"DC_BIN"); }
bool CDevCapsCache::IsBinIndex(WORD index) { return index == kDcBins || index == kDcBinNames; }
bool CDevCapsCache::IsLanguageDependentName(const std::u16string& name) {
  // The suffix is part of the comparison, so short-term names do not count as language dependent.
  return name == u"DC_PAPERNAMES" + kLongTermSuffix || name == u"DC_BINNAMES" + kLongTermSuffix;
}

// The path alone is not enough: the key must exist. A false result makes ReadLongTerm in the
// answer objects turn to the printer-data entry.
bool CDevCapsCache::GetUserKey(std::u16string& key) {
  std::u16string path;
  if (!GetPrinterUserKeyPath(printer_, path)) return false;
  if (!CCurrentUserRegAccess(path).KeyExists()) return false;
  key = path;
  return true;
}

std::u16string CDevCapsCache::UserCapsKey() {
  // An empty string tells callers that there is no user key.
  std::u16string key;
  if (!GetUserKey(key)) return {};
  return key + u"\\" + kCapsKey;
}

std::u16string CDevCapsCache::BuildUserEntryKey(const std::u16string& user_key, const std::u16string& name) {
  return user_key + u"\\" + kCapsKey + u"\\" + name;
}

// Long-term paper and bin names get a separate branch for each language id. If the lookup gives
// 1033, the entry lies under DriverSettings\Capabilities_1033. An id of 0 and the remaining names
// use the common branch.
std::u16string CDevCapsCache::BuildMachineEntryKey(const std::u16string& name, WORD language) {
  if (IsLanguageDependentName(name)) {
    const DWORD id = GetSupportedLanguageId(language);
    if (id != 0) {
      const std::string digits = std::to_string(id);
      return kCapsKey + u"_" + std::u16string(digits.begin(), digits.end()) + u"\\" + name;
    }
  }
  return kCapsKey + u"\\" + name;
}

// Data goes first, then Result, then the stamp, so a failed write returns before the entry is
// marked fresh. With null data an existing Data value stays in place.
bool CDevCapsCache::WriteUserEntry(const std::u16string& name, const void* data, DWORD size, DWORD result,
                                   bool stamp) {
  std::u16string user;
  if (!GetUserKey(user)) return false;
  CCurrentUserRegAccess key(BuildUserEntryKey(user, name));
  if (data && !key.WriteBinary(u"Data", data, size)) return false;
  if (!key.WriteDword(u"Result", result)) return false;
  if (stamp) StampUserEntryNow(name);
  return true;
}

bool CDevCapsCache::ReadUserEntry(const std::u16string& name, BYTE* buffer, DWORD* size, DWORD* result) {
  std::u16string user;
  if (!GetUserKey(user)) return false;
  CCurrentUserRegAccess key(BuildUserEntryKey(user, name));
  // Without a buffer just Result is read, which is how a caller learns the count before sizing its
  // buffer.
  if (buffer) {
    if (!size || !key.ReadBinary(u"Data", buffer, size)) return false;
  }
  DWORD value = 0;
  if (!key.ReadDword(u"Result", value)) return false;
  if (result) *result = value;
  return true;
}

bool CDevCapsCache::WriteMachineEntry(const std::u16string& name, const void* data, DWORD size, DWORD result,
                                      WORD language) {
  const std::u16string key = BuildMachineEntryKey(name, language);
  if (data && !SetPrinterDataBinary(printer_, key, u"Data", data, size)) return false;
  // No time is written here. The caller follows up with StampMachineEntry, using the same name and
  // language.
  return SetPrinterDataDword(printer_, key, u"Result", result);
}

bool CDevCapsCache::ReadMachineEntry(const std::u16string& name, BYTE* buffer, DWORD* size, DWORD* result) {
  const std::u16string key = BuildMachineEntryKey(name, 0);
  if (buffer) {
    if (!size) return false;
    // The whole stored value, and only when it fits the buffer offered.
    DWORD stored = 0;
    GetPrinterDataBinaryToBuffer(printer_, key, u"Data", &stored, nullptr);
    // An entry with no data, or with more than the buffer holds, is refused instead of being cut
    // short.
    if (stored == 0 || stored > *size) return false;
    DWORD capacity = stored;
    if (!GetPrinterDataBinaryToBuffer(printer_, key, u"Data", &capacity, buffer)) return false;
    *size = stored;
  }
  DWORD value = 0;
  if (!GetPrinterDataDword(printer_, key, u"Result", value)) return false;
  if (result) *result = value;
  return true;
}

// Paper and bin entries are valid for one user interface language, and other names match without a
// check. A missing language value is treated as 0, which is no real language id, so the entry
// counts as out of date.
bool CDevCapsCache::LanguageMatches(const std::u16string& name) {
  std::u16string value_name;
  if (IsPaperValueName(name))
    value_name = u"FormDBPaperLangID";
  else if (IsBinValueName(name))
    value_name = u"FormDBBinLangID";
  else
    return true;
  DWORD stored = 0;
  const std::u16string key = UserCapsKey();
  if (!key.empty() && !ReadUserFixed(key, value_name, stored)) stored = 0;
  return stored == GetUserUILanguage();
}

bool CDevCapsCache::IsShortTermFresh(const std::u16string& name) {
  if (!LanguageMatches(name)) return false;
  std::u16string user;
  if (!GetUserKey(user)) return false;
  SYSTEMTIME stored{};
  if (!ReadUserFixed(BuildUserEntryKey(user, name), u"UpdateTime", stored)) return false;
  SYSTEMTIME now{};
  GetSystemTime(&now);
  // The stamp must fall in the same clock hour. An entry written at 10:59:58 is stale at 11:00:03,
  // though just five seconds old.
  if (now.wYear != stored.wYear || now.wMonth != stored.wMonth || now.wDay != stored.wDay ||
      now.wHour != stored.wHour)
    return false;
  // Minutes and seconds are enough within one hour. A stamp of 12:04:55 read at 12:05:03 gives 303
  // - 295 = 8, which is fresh. If the clock was set back, the unsigned difference wraps to a huge
  // number and the entry is stale.
  const DWORD elapsed = static_cast<DWORD>((now.wMinute * 60u + now.wSecond) - (stored.wMinute * 60u + stored.wSecond));
  return elapsed <= 10;
}

// Uses the registry's last write time of the Forms key as the mark of a form change. The output is
// set on success alone.
bool CDevCapsCache::ReadFormsKeyTime(FILETIME& time) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFormsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  FILETIME last{};
  const LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, &last);
  // Closed before the status is examined, so the handle is released on failure too.
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return false;
  time = last;
  return true;
}

bool CDevCapsCache::IsLongTermValid(const std::u16string& user_key, const std::u16string& name, bool paper) {
  // Cleared first, so that a later CopyStampToUserEntry cannot apply a stamp left from another
  // entry.
  machine_update_time_ = {};
  FILETIME user_time{};
  const bool ok1 = ReadUserFixed(BuildUserEntryKey(user_key, name), u"UpdateTime", user_time) && LanguageMatches(name);
  FILETIME machine_time{};
  const bool ok2 = ReadMachineFixed(printer_, BuildMachineEntryKey(name, 0), u"UpdateTime", machine_time);
  // Kept even when the user's copy turns out stale: the recomputed copy needs this stamp to become
  // valid.
  if (ok2) machine_update_time_ = machine_time;
  bool valid = ok1 && ok2 && SameTime(user_time, machine_time);
  if (!paper) return valid;
  if (!valid) return false;
  // Stays true when the form check below ends without a verdict.
  form_check_pending_ = true;
  forms_time_ = {};
  FILETIME user_forms{};
  const bool have_user_forms = ReadUserFixed(user_key + u"\\" + kCapsKey, u"FormDBTime", user_forms);
  FILETIME last{};
  if (!ReadFormsKeyTime(last)) return false;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // A Forms time equal to or ahead of the current clock gives no verdict. The entry is refused,
  // and forms_time_ stays zero, so no form time is written for the user.
  if (CompareFileTime(&now, &last) <= 0) return false;
  form_check_pending_ = false;
  valid = have_user_forms && SameTime(user_forms, last);
  // The new time is kept only on a mismatch, for WriteUserFormDatabaseTime to store. A match needs
  // no write.
  if (!valid) forms_time_ = last;
  return valid;
}

// The counterpart for printer-data entries, comparing the form time stored with the printer to the
// current one. A missing time or a failed read counts as changed.
bool CDevCapsCache::IsFormDatabaseUnchanged() {
  FILETIME stored{};
  if (!ReadMachineFixed(printer_, kCapsKey, u"FormDBTime", stored)) return false;
  form_check_pending_ = true;
  FILETIME last{};
  if (!ReadFormsKeyTime(last)) return false;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  if (CompareFileTime(&now, &last) <= 0) return false;
  form_check_pending_ = false;
  return SameTime(stored, last);
}

bool CDevCapsCache::StampMachineEntry(const std::u16string& name, WORD language) {
  // An object set up without stamping reports success, since leaving the stamp out is then the
  // expected outcome.
  if (!machine_stamp_) return true;
  return SetPrinterDataBinary(printer_, BuildMachineEntryKey(name, language), u"UpdateTime", &creation_time_,
                              sizeof creation_time_);
}

// Gives the user's entry the time that IsLongTermValid read from the printer-data entry, which
// makes the two equal at the next check. Without such a time the entry stays unstamped.
void CDevCapsCache::CopyStampToUserEntry(const std::u16string& name) {
  if (IsZero(machine_update_time_)) return;
  std::u16string user;
  if (!GetUserKey(user)) return;
  CCurrentUserRegAccess(BuildUserEntryKey(user, name))
      .WriteBinary(u"UpdateTime", &machine_update_time_, sizeof machine_update_time_);
}

void CDevCapsCache::StampUserEntryNow(const std::u16string& name) {
  std::u16string user;
  if (!GetUserKey(user)) return;
  SYSTEMTIME now{};
  // UTC, the same clock and the same structure that IsShortTermFresh reads back.
  GetSystemTime(&now);
  CCurrentUserRegAccess(BuildUserEntryKey(user, name)).WriteBinary(u"UpdateTime", &now, sizeof now);
}

// Records the current Forms time as the baseline for IsFormDatabaseUnchanged.
bool CDevCapsCache::WriteMachineFormDatabaseTime() {
  FILETIME last{};
  if (!ReadFormsKeyTime(last)) return false;
  return SetPrinterDataBinary(printer_, kCapsKey, u"FormDBTime", &last, sizeof last);
}

void CDevCapsCache::WriteUserFormDatabaseTime() {
  if (IsZero(forms_time_)) return;
  const std::u16string key = UserCapsKey();
  // Writes the time seen during the check, not a new reading, so a form change made since then
  // still shows up as a mismatch.
  if (!key.empty()) CCurrentUserRegAccess(key).WriteBinary(u"FormDBTime", &forms_time_, sizeof forms_time_);
}

void CDevCapsCache::WriteUserLanguage(WORD index) {
  const std::u16string key = UserCapsKey();
  if (key.empty()) return;
  // Widened to a DWORD because LanguageMatches accepts just a four-byte value.
  const DWORD language = GetUserUILanguage();
  if (IsPaperIndex(index))
    CCurrentUserRegAccess(key).WriteBinary(u"FormDBPaperLangID", &language, sizeof language);
  else if (IsBinIndex(index))
    CCurrentUserRegAccess(key).WriteBinary(u"FormDBBinLangID", &language, sizeof language);
}

bool CDevCapsCache::IsLocalPrinter() {
  PrinterInfoHolder info(printer_, 4);
  // A printer whose information cannot be loaded is reported as not local.
  if (!info.Load() || !info.Info()) return false;
  return (info.As<PRINTER_INFO_4W>()->Attributes & PRINTER_ATTRIBUTE_LOCAL) != 0;
}

// Reports whether stored answers need renewal: true at the first flag that is "On", otherwise when
// the form database has changed. A null model skips the flags, and a form time that cannot be read
// also gives true.
bool CDevCapsCache::ApplyChangeFlags(HANDLE printer, IDeviceModelMgr* model) {
  if (model) {
    for (const char* flag : {"CapsOtherChanged", "CapsInputBinsChanged", "CapsExtentChanged", "CapsPapersChanged"}) {
      std::string option;
      if (SUCCEEDED(model->GetOptionString(flag, option)) && option == "On") return true;
    }
  }
  CDevCapsCache cache(printer, true);
  return !cache.IsFormDatabaseUnchanged();
}

}  // namespace Qvpf
