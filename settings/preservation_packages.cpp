/*
 * Keeps driver settings as one binary block, a "package", whose layout (keyword list and offset
 * table) belongs to one description. When the description changes, Initialize decodes the old
 * package with its old layout into carried values, and Flush later applies them to the new block
 * and writes it. Otherwise the block is read on the first get or set. The printer-data store adds
 * a portal for single values; the user store keeps a machine copy and a per-user copy, and
 * compares their time stamps to decide which one counts.
 */
#include "settings/preservation_packages.h"

#include <cctype>
#include <cstring>

#include "common/code_page_conversion.h"
#include "common/printer_data.h"
#include "common/printer_info.h"
#include "common/string_codec.h"
#include "common/user_registry.h"
#include "devmodel/feature_data_cache.h"
#include "platform/spooler.h"
#include "platform/timeapi.h"
#include "settings/model_helpers.h"

namespace Qvpf {
namespace {

constexpr DWORD kPrinterAllAccess = 0xF000C;

// Opens the printer by its name with full access and runs `action` on that
// handle (deleting printer data needs the right a plug-in's handle may lack).
template <typename Action>
void WithFullAccess(HANDLE printer, Action action) {
  // Each failure on the way, from the level 4 record to the open, ends quietly without running the
  // action, so callers cannot tell whether it ran.
  PrinterInfoHolder info(printer, 4);
  if (!info.Load() || !info.As<PRINTER_INFO_4W>()->pPrinterName) return;
  // Copied because OpenPrinterW takes a pointer to non-const text.
  std::u16string name = info.As<PRINTER_INFO_4W>()->pPrinterName;
  PRINTER_DEFAULTSW defaults{};
  defaults.DesiredAccess = kPrinterAllAccess;
  HANDLE full = nullptr;
  if (!OpenPrinterW(name.data(), &full, &defaults) || !full) return;
  action(full);
  ClosePrinter(full);
}

// Under a changed description: true when the old packages can be trusted (the
// two id values agree).
bool IsLayoutStale(HANDLE printer, CDeviceDescription_PlugIn* description) {
  // True means that the id recorded for the printer does not match the hash of this description.
  // Whether the old package may still be decoded is a separate question, which the callers put to
  // IsFeatureDataCacheConsistent.
  return !CFeatureDataCache().IsFeatureDataCacheIdCurrent(printer, static_cast<DWORD>(description->GetSourceHash()));
}

std::vector<std::u16string> KeywordList(const std::vector<FeatureDataCacheEntry>& entries,
                                        CDeviceDescription_PlugIn* description) {
  std::vector<std::u16string> list;
  if (!description) return list;
  for (const auto& entry : entries) {
    const char* keyword = description->GetValueByIndex(entry.node);
    // A node without a keyword still adds an element, so element i of the list keeps belonging to
    // entry i.
    list.push_back(Utf8ToWide(ScrambleAndEncodeBase64(keyword ? keyword : "")));
  }
  return list;
}

// XOR is its own inverse: ReadUserBinaryValue applies the same mask again to get the plain bytes
// back.
std::vector<BYTE> Masked(std::span<const BYTE> block) {
  std::vector<BYTE> masked(block.begin(), block.end());
  for (BYTE& b : masked) b ^= kPackageMask;
  return masked;
}

// Stores the eight words in SYSTEMTIME order, low byte first. 500 milliseconds is 0x01F4, so bytes
// 14 and 15 become F4 and 01. TimeOf relies on exactly this order.
std::array<BYTE, 16> TimeBytes(const SYSTEMTIME& time) {
  const WORD words[8] = {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                         time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
  std::array<BYTE, 16> bytes{};
  for (int i = 0; i < 8; ++i) {
    bytes[2 * i] = static_cast<BYTE>(words[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<BYTE>(words[i] >> 8);
  }
  return bytes;
}

SYSTEMTIME TimeOf(const std::array<BYTE, 16>& bytes) {
  WORD words[8];
  for (int i = 0; i < 8; ++i) words[i] = static_cast<WORD>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return SYSTEMTIME{words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7]};
}

// An all-zero stamp stands for "no stamp" in this store.
bool IsZero(const std::array<BYTE, 16>& bytes) {
  for (BYTE b : bytes)
    if (b) return false;
  return true;
}

// Two stamps are the same time (compared as FILETIME; stamps that do not
// convert are compared byte by byte).
bool SameTime(const std::array<BYTE, 16>& a, const std::array<BYTE, 16>& b) {
  const SYSTEMTIME ta = TimeOf(a), tb = TimeOf(b);
  FILETIME fa{}, fb{};
  // The conversion ignores the day of the week, so stamps that differ only in that word still
  // count as equal.
  if (SystemTimeToFileTime(&ta, &fa) && SystemTimeToFileTime(&tb, &fb)) {
    return fa.dwLowDateTime == fb.dwLowDateTime && fa.dwHighDateTime == fb.dwHighDateTime;
  }
  return a == b;
}

constexpr const char* kTrayPrefixes[] = {"PaperColor_Tray", "PaperDirection_Tray", "PaperLength_Tray",
                                         "PaperSize_Tray",  "PaperType_Tray",      "PaperWidth_Tray"};
// For these families alone the tray number is remapped, and only for the fallback read under the
// common driver-settings key.
constexpr WORD kTrayMappedFamilies[] = {0x7B0, 0x7C0, 0x7D0, 0x800, 0x810, 0x820, 0x830, 0x860};

}  // namespace

// Decodes a block through the package values that CreatePackageValues set up, so that call has to
// come first. Without a block or package values, out keeps its former content; past that check it
// is replaced completely. Options that cannot be read are left out.
void CollectCarriedValues(CPreservation& store, std::span<const BYTE> block, CarriedValues& out) {
  if (!block.data() || store.PackageValues().empty()) return;
  out.clear();
  for (const auto& [keyword, value] : store.PackageValues()) {
    const char* text = nullptr;
    if (!value->GetOption(block, &text) || !text) continue;
    // Text values are carried in encoded form, other options as their plain keyword.
    const std::string carried = value->IsTextValue() ? ScrambleAndEncodeBase64(text) : std::string(text);
    out[WideToUtf8(keyword)] = Utf8ToWide(carried);
  }
}

// ---------------------------------------------------------------------------
// CPreservation_Package
// ---------------------------------------------------------------------------
void CPreservation_Package::LoadPackageBlock() {
  const std::span<BYTE> block = GetBlock();
  const DWORD length = GetDataSize();
  // The size check protects the copy below: a block shorter than the layout's data size is never
  // filled in part.
  if (!block.data() || length == 0 || block.size() < length) return;
  // Read aside first: a failed read leaves the block as it was.  The buffer
  // is kept: until a package is read, every get and set tries again.
  read_aside_.assign(length, 0);
  if (!ReadPackageBlock(GetMedium(), read_aside_)) return;
  std::memcpy(block.data(), read_aside_.data(), length);
  package_loaded_ = true;
  // The states are set only after the copy, so no value is marked as loaded while the block still
  // holds other bytes.
  SetValueStates(kLoadStateMedium);
}

// The package is read before the first change. In the other order, a later get would trigger the
// load and copy the stored package over the value just set.
HRESULT CPreservation_Package::SetValue(std::span<BYTE> block, const char* keyword, const char* text) {
  if (!package_loaded_) LoadPackageBlock();
  return CPreservation::SetValue(block, keyword, text);
}

HRESULT CPreservation_Package::GetValue(std::span<BYTE> block, const char* keyword, const char** text) {
  if (!package_loaded_) LoadPackageBlock();
  return CPreservation::GetValue(block, keyword, text);
}

// Saving needs the same load: a save with no earlier get or set would otherwise take its values
// from a block that was never filled.
HRESULT CPreservation_Package::GetValueToSave(const std::string& keyword, CFeatureOnDevmode* value, const char** text) {
  if (!package_loaded_) LoadPackageBlock();
  return CPreservation::GetValueToSave(keyword, value, text);
}

void CPreservation_Package::ResetValues() {
  CPreservation::ResetValues();
  // Clearing the flag makes the next get, set or save read the package again.
  package_loaded_ = false;
}

// ---------------------------------------------------------------------------
// CPreservation_PrinterData_PS
// ---------------------------------------------------------------------------
namespace {
constexpr char16_t kPrinterDataList[] = u"DriverSettingsFeatureKeywordCache_Ex";
constexpr char16_t kPrinterDataListOld[] = u"DriverSettingsFeatureKeywordCache";
constexpr char16_t kPrinterDataTable[] = u"FeatureDataCache_PrinterData_Ex";
constexpr char16_t kPrinterDataTableOld[] = u"FeatureDataCache_PrinterData";
constexpr char16_t kPrinterDataPackage[] = u"PackageData_DriverSettings_Ex";
constexpr char16_t kPrinterDataPackageOld[] = u"PackageData_DriverSettings";
}  // namespace

// The portal exists from construction on, so the methods below use it without a null test.
CPreservation_PrinterData_PS::CPreservation_PrinterData_PS() : portal_(std::make_unique<CDevicePortal>()) {}

CPreservation_PrinterData_PS::~CPreservation_PrinterData_PS() = default;

bool CPreservation_PrinterData_PS::Initialize(CDeviceDescription_PlugIn* description, HANDLE printer,
                                              const char* oem_data_type, const char* feature_type,
                                              const char* feature_property, bool write_cache) {
  // Binding comes first because IsLayoutStale dereferences the description; a failed bind ends the
  // initialisation before anything is read or deleted.
  if (!Bind(description)) return false;
  SetPrinter(printer);
  if (IsLayoutStale(printer, GetDescription())) {
    // Reading must precede the deletion, since LoadPackage may fall back to the very names that
    // DeletePackage removes. An inconsistent cache is not decoded, but its old values are deleted
    // all the same.
    if (CFeatureDataCache().IsFeatureDataCacheConsistent(printer)) LoadPackage(GetDescription(), printer);
    WithFullAccess(printer, [&](HANDLE full) { DeletePackage(full, oem_data_type, feature_type, feature_property); });
  }
  return CPreservation::Initialize(description, printer, oem_data_type, feature_type, feature_property, write_cache);
}

// List, table and package must come from one generation, because the table gives meaning to the
// bytes of its own package. The _Ex list is tried first; if only the older list exists, the table
// and the package are taken from the older names too.
bool CPreservation_PrinterData_PS::LoadPackage(CDeviceDescription_PlugIn* description, HANDLE printer) {
  std::vector<std::u16string> keywords;
  std::vector<BYTE> table;
  const char16_t* package = kPrinterDataPackage;
  if (GetPrinterDataMultiString(printer, u"", kPrinterDataList, keywords)) {
    GetPrinterDataBinary(printer, u"", kPrinterDataTable, table);
  } else if (GetPrinterDataMultiString(printer, u"", kPrinterDataListOld, keywords)) {
    GetPrinterDataBinary(printer, u"", kPrinterDataTableOld, table);
    package = kPrinterDataPackageOld;
  } else {
    return false;
  }
  if (table.empty()) return false;
  if (!CreatePackageValues(description, keywords, table.data(), static_cast<DWORD>(table.size()))) return false;
  // The length follows from the layout just created, not from the stored value, so this line
  // cannot move above CreatePackageValues.
  DWORD length = GetPackageDataSize();
  std::vector<BYTE> data(length);
  if (length == 0 || !ReadBinaryPrinterValue(kDriverSettingsSubKey, package, &length, data.data())) return false;
  CollectCarriedValues(*this, data, carried_);
  return true;
}

// Removes only the names without _Ex. The _Ex values stay and are replaced when the new list and
// package are written under the same names.
bool CPreservation_PrinterData_PS::DeletePackage(HANDLE printer, const char*, const char*, const char*) {
  DeletePrinterDataValue(printer, kDriverSettingsSubKey, kPrinterDataPackageOld);
  DeletePrinterDataValue(printer, u"", kPrinterDataTableOld);
  DeletePrinterDataValue(printer, u"", kPrinterDataListOld);
  return true;
}

void CPreservation_PrinterData_PS::WriteKeywordCache(HANDLE printer, const std::vector<FeatureDataCacheEntry>& entries) {
  SetPrinterDataMultiString(printer, u"", kPrinterDataList, KeywordList(entries, GetDescription()));
}

// Works in a fixed order: apply the carried values to the block, write the block, then forget
// them. With nothing carried it writes nothing, so an unchanged description costs no write here.
void CPreservation_PrinterData_PS::Flush() {
  if (carried_.empty()) return;
  CarriedValues copy = carried_;
  ApplyValues(copy);
  WritePackage();
  carried_.clear();
}

bool CPreservation_PrinterData_PS::WritePackage() {
  const std::span<BYTE> block = GetBlock();
  if (block.size() < GetDataSize()) return false;
  return WriteBinaryPrinterValue(kDriverSettingsSubKey, kPrinterDataPackage, block.data(), GetDataSize());
}

// Other media have no package in this store. The false makes LoadPackageBlock leave both the block
// and its flag alone.
bool CPreservation_PrinterData_PS::ReadPackageBlock(StoreMedium medium, std::span<BYTE> block) {
  if (medium != StoreMedium::PrinterData) return false;
  DWORD length = static_cast<DWORD>(block.size());
  return ReadBinaryPrinterValue(kDriverSettingsSubKey, kPrinterDataPackage, &length, block.data());
}

// While PDLKind has the keyword "PS", portal keys are marked as not loaded instead of taking the
// given state, as ReadFromMedium has the portal as their first source. Without a PDLKind value,
// all values get the same state.
void CPreservation_PrinterData_PS::SetValueStates(int state) {
  CFeatureOnDevmode* pdl = FindValue("PDLKind");
  std::string pdl_default;
  if (pdl) pdl->GetKeyword(pdl_default);
  const bool postscript = pdl && pdl_default == "PS";
  for (const auto& [keyword, value] : Values()) {
    value->SetState(postscript && CDevicePortal::IsPortalKey(Utf8ToWide(keyword)) ? kFeatureValueNotLoaded : state);
  }
}

void CPreservation_PrinterData_PS::Save(HANDLE printer, StoreMedium code) {
  CPreservation::Save(printer, code);
  if (code != StoreMedium::PrinterData) return;
  WritePackage();
  // WriteToMedium only changes the portal in memory; this call brings its values to printer data,
  // so it follows the base Save.
  portal_->SaveToPrinterData(printer);
}

void CPreservation_PrinterData_PS::Load(HANDLE printer, StoreMedium code, SettingsKind kind) {
  // Runs before the base Load, so reads made from there on find this printer's portal values.
  if (code == StoreMedium::PrinterData) portal_->LoadFromPrinterData(printer);
  CPreservation::Load(printer, code, kind);
}

bool CPreservation_PrinterData_PS::WriteToMedium(StoreMedium code, const std::string& keyword,
                                                 const std::string& text) {
  if (code != StoreMedium::PrinterData) return false;
  return portal_->SetValue(Utf8ToWide(keyword), Utf8ToWide(text));
}

// The portal is asked first for both media; the single printer value or the default is used only
// when the portal has no answer. The text changes only on success.
bool CPreservation_PrinterData_PS::ReadFromMedium(StoreMedium code, const std::string& keyword, std::string& text) {
  const std::u16string name = Utf8ToWide(keyword);
  std::u16string wide;
  bool found = false;
  if (code == StoreMedium::PrinterData) {
    found = portal_->GetValue(name, wide) || ReadPrinterValue(kDriverSettingsSubKey, name, wide);
  } else if (code == StoreMedium::Defaults) {
    found = portal_->GetValue(name, wide) || ReadDefaultValue(name, wide);
  }
  if (found) text = WideToUtf8(wide);
  return found;
}

// ---------------------------------------------------------------------------
// CPreservation_UserDriverSettings
// ---------------------------------------------------------------------------
CPreservation_UserDriverSettings::CPreservation_UserDriverSettings(bool device_options)
    : device_options_(device_options),
      key_path_(std::u16string(kDriverSettingsSubKey) + (device_options ? u"\\DeviceOptions" : u"\\DeviceCommunication")) {}

CPreservation_UserDriverSettings::~CPreservation_UserDriverSettings() = default;

bool CPreservation_UserDriverSettings::Initialize(CDeviceDescription_PlugIn* description, HANDLE printer,
                                                  const char* oem_data_type, const char* feature_type,
                                                  const char* feature_property, bool write_cache) {
  if (!Bind(description)) return false;
  // Needed before LoadPackage, whose package reads go to GetPrinter() rather than to a handle
  // argument.
  SetPrinter(printer);
  CDeviceDescription_PlugIn* bound = GetDescription();
  if (IsLayoutStale(printer, bound)) {
    if (CFeatureDataCache().IsFeatureDataCacheConsistent(printer)) LoadPackage(bound, printer, kMachine);
    WithFullAccess(printer, [&](HANDLE full) { DeletePackage(full, oem_data_type, feature_type, feature_property); });
  }
  // The user's copy has its own id and is checked apart from the machine's: the machine layout may
  // already be up to date while this user's package still has the old one.
  if (IsUserLayoutChanged(printer, static_cast<DWORD>(bound->GetSourceHash()))) {
    LoadPackage(bound, printer, kUser);
    DeletePackageFrom(printer, kUser);
  }
  return CPreservation::Initialize(description, printer, oem_data_type, feature_type, feature_property, write_cache);
}

// A user key without an id counts as unchanged: with no recorded layout version there is nothing
// to carry over or delete.
bool CPreservation_UserDriverSettings::IsUserLayoutChanged(HANDLE printer, DWORD hash) {
  std::u16string path;
  if (!GetPrinterUserKeyPath(printer, path)) return false;
  DWORD id = 0;
  if (!CCurrentUserRegAccess(path + u"\\" + key_path_).ReadDword(kFeatureDataCacheId, id)) return false;
  return id != hash;
}

// Success depends on the list alone. A missing table yields true with an empty table, which
// LoadPackage then rejects without trying the older names. Machine layouts lie at the root of
// printer data, user layouts under key_path_.
bool CPreservation_UserDriverSettings::ReadPackageLayout(HANDLE printer, const std::u16string& table_name,
                                                         const std::u16string& list_name, int source,
                                                         std::vector<std::u16string>& keywords,
                                                         std::vector<BYTE>& table) {
  table.clear();
  if (source == kMachine) {
    if (!GetPrinterDataMultiString(printer, u"", list_name, keywords)) return false;
    GetPrinterDataBinary(printer, u"", table_name, table);
    return true;
  }
  if (source == kUser) {
    if (!GetUserRegMultiString(printer, key_path_, list_name, keywords)) return false;
    GetUserRegBinary(printer, key_path_, table_name, table);
    return true;
  }
  return false;
}

bool CPreservation_UserDriverSettings::LoadPackage(CDeviceDescription_PlugIn* description, HANDLE printer,
                                                   int source) {
  std::vector<std::u16string> keywords;
  std::vector<BYTE> table;
  std::u16string package = Name(u"PackageData_DeviceOptions_Ex", u"PackageData_DeviceCommunication_Ex");
  if (!ReadPackageLayout(printer,
                         Name(u"FeatureDataCache_UserDeviceOptions_Ex", u"FeatureDataCache_UserDeviceCommunication_Ex"),
                         Name(u"DeviceOptionsFeatureKeywordCache_Ex", u"DeviceCommunicationFeatureKeywordCache_Ex"),
                         source, keywords, table)) {
    if (!ReadPackageLayout(printer,
                           Name(u"FeatureDataCache_UserDeviceOptions", u"FeatureDataCache_UserDeviceCommunication"),
                           Name(u"DeviceOptionsFeatureKeywordCache", u"DeviceCommunicationFeatureKeywordCache"), source,
                           keywords, table)) {
      return false;
    }
    package = Name(u"PackageData_DeviceOptions", u"PackageData_DeviceCommunication");
  }
  if (table.empty()) return false;
  if (!CreatePackageValues(description, keywords, table.data(), static_cast<DWORD>(table.size()))) return false;
  DWORD length = GetPackageDataSize();
  std::vector<BYTE> data(length);
  if (length == 0 || !ReadPackageData(package, source, &length, data.data())) return false;
  // The two sources stay apart because Flush writes each of them back to its own place.
  CollectCarriedValues(*this, data, source == kMachine ? carried_machine_ : carried_user_);
  return true;
}

bool CPreservation_UserDriverSettings::ReadPackageData(const std::u16string& name, int source, DWORD* length,
                                                       BYTE* buffer) {
  if (!length || !buffer) return false;
  if (source == kMachine) return ReadBinaryPrinterValue(key_path_, name, length, buffer);
  if (source == kUser) return ReadUserBinaryValue(name, *length, buffer);
  return false;
}

// The stored size must match exactly: 40 stored bytes for a requested 48 are refused, and the
// buffer is not touched. Only the user's copy is unmasked here; machine packages go through
// ReadBinaryPrinterValue.
bool CPreservation_UserDriverSettings::ReadUserBinaryValue(const std::u16string& name, DWORD length, BYTE* buffer) {
  std::vector<BYTE> bytes;
  if (length == 0 || !GetUserRegBinary(GetPrinter(), key_path_, name, bytes) || bytes.size() != length) return false;
  for (DWORD i = 0; i < length; ++i) buffer[i] = bytes[i] ^ kPackageMask;
  return true;
}

// For the machine only the package lies under key_path_, so the other two names are ignored there
// and DeletePackageFrom removes them from the root. For the user all of them share the key.
bool CPreservation_UserDriverSettings::DeletePackageValues(HANDLE printer, const std::u16string& first,
                                                           const std::u16string& second, const std::u16string& third,
                                                           int source) {
  if (source == kMachine) return DeletePrinterDataValue(printer, key_path_, first);
  if (source != kUser) return false;
  DeleteUserRegValue(printer, key_path_, first);
  DeleteUserRegValue(printer, key_path_, third);
  DeleteUserRegValue(printer, key_path_, second);
  // Removing the id as well makes the next WriteUserPackage see no id and copy the current layout
  // beside the new package.
  DeleteUserRegValue(printer, key_path_, kFeatureDataCacheId);
  return true;
}

bool CPreservation_UserDriverSettings::DeletePackage(HANDLE printer, const char*, const char*, const char*) {
  return DeletePackageFrom(printer, kMachine);
}

bool CPreservation_UserDriverSettings::DeletePackageFrom(HANDLE printer, int source) {
  const std::u16string package = Name(u"PackageData_DeviceOptions", u"PackageData_DeviceCommunication");
  const std::u16string list = Name(u"DeviceOptionsFeatureKeywordCache", u"DeviceCommunicationFeatureKeywordCache");
  const std::u16string table =
      Name(u"FeatureDataCache_UserDeviceOptions", u"FeatureDataCache_UserDeviceCommunication");
  if (source == kUser) return DeletePackageValues(printer, package, list, table, kUser);
  DeletePackageValues(printer, package, list, table, kMachine);
  DeletePrinterDataValue(printer, u"", table);
  DeletePrinterDataValue(printer, u"", list);
  return true;
}

void CPreservation_UserDriverSettings::WriteKeywordCache(HANDLE printer,
                                                         const std::vector<FeatureDataCacheEntry>& entries) {
  SetPrinterDataMultiString(printer, u"",
                            Name(u"DeviceOptionsFeatureKeywordCache_Ex", u"DeviceCommunicationFeatureKeywordCache_Ex"),
                            KeywordList(entries, GetDescription()));
}

// Both parts go through the same block, so the order counts. If the machine carried 1 for a
// keyword and the user 2, the machine package is written with 1 before the user's 2 is applied;
// the other way round, the user's choice would end up in the machine package.
void CPreservation_UserDriverSettings::Flush() {
  if (!carried_machine_.empty()) {
    CarriedValues copy = carried_machine_;
    ApplyValues(copy);
    WritePackage(StoreMedium::PrinterData);
    carried_machine_.clear();
  }
  if (!carried_user_.empty()) {
    CarriedValues copy = carried_user_;
    ApplyValues(copy);
    WritePackage(StoreMedium::User);
    carried_user_.clear();
  }
}

bool CPreservation_UserDriverSettings::ReadPackageBlock(StoreMedium medium, std::span<BYTE> block) {
  const std::u16string package = Name(u"PackageData_DeviceOptions_Ex", u"PackageData_DeviceCommunication_Ex");
  const DWORD length = static_cast<DWORD>(block.size());
  auto machine = [&] {
    // The read takes the size by pointer, so it gets a local copy and the length used for the user
    // read stays unchanged.
    DWORD size = length;
    return ReadBinaryPrinterValue(key_path_, package, &size, block.data());
  };
  if (medium == StoreMedium::PrinterData) return machine();
  if (medium == StoreMedium::Package) {
    // A user's package counts only while it is current; if it is outdated or cannot be read, the
    // machine package fills the block.
    return (user_copy_current_ && ReadUserBinaryValue(package, length, block.data())) || machine();
  }
  return false;
}

void CPreservation_UserDriverSettings::Load(HANDLE printer, StoreMedium code, SettingsKind kind) {
  CPreservation::Load(printer, code, kind);
  machine_time_.fill(0);
  DWORD size = 16;
  std::array<BYTE, 16> bytes{};
  // Only a full 16-byte stamp is accepted; otherwise machine_time_ stays zero, which means the
  // machine has no stamp.
  if (GetPrinterDataBinaryToBuffer(printer, key_path_, kUpdateTimeValue, &size, bytes.data()) && size == 16) {
    machine_time_ = bytes;
  }
  std::array<BYTE, 16> user{};
  std::u16string path;
  if (GetPrinterUserKeyPath(printer, path)) {
    size = 16;
    if (!CCurrentUserRegAccess(path + u"\\" + key_path_).ReadBinary(kUpdateTimeValue, user.data(), &size) ||
        size != 16) {
      // Clears what a failed or short read may have left, so a partial stamp is not compared.
      user.fill(0);
    }
  }
  // The user's copy needs a stamp of its own. It is current if the machine has none or both name
  // the same time; once the machine has been saved with a newer stamp, the user's copy loses until
  // it is written again.
  user_copy_current_ = !IsZero(user) && (IsZero(machine_time_) || SameTime(machine_time_, user));
}

// Single values are not stored here. Save writes the whole block through WritePackage, so success
// is reported without any write.
bool CPreservation_UserDriverSettings::WriteToMedium(StoreMedium, const std::string&, const std::string&) {
  return true;
}

bool CPreservation_UserDriverSettings::ReadFromMedium(StoreMedium code, const std::string& keyword,
                                                      std::string& text) {
  std::u16string wide;
  bool found = false;
  switch (code) {
    case StoreMedium::PrinterData:
      found = ReadDeviceOption(keyword, wide);
      break;
    case StoreMedium::Package:
      found = ReadDeviceOptionForUser(keyword, wide);
      break;
    case StoreMedium::Defaults:
      found = ReadDefaultValue(Utf8ToWide(keyword), wide);
      break;
    default:
      break;
  }
  if (found) text = WideToUtf8(wide);
  return found;
}

bool CPreservation_UserDriverSettings::ReadDeviceOption(const std::string& keyword, std::u16string& text) {
  const std::u16string name = Utf8ToWide(keyword);
  bool tray = false;
  for (const char* prefix : kTrayPrefixes) tray = tray || keyword.starts_with(prefix);
  if (tray) {
    const WORD family = GetModelFamily(GetDescription());
    bool mapped = false;
    for (WORD f : kTrayMappedFamilies) mapped = mapped || f == family;
    // The remapped name serves as the legacy name only; the read under key_path_ still uses the
    // keyword as given.
    if (mapped) return ReadMachineDeviceOption(name, MapTrayFeatureName(keyword), text);
  }
  return ReadMachineDeviceOption(name, name, text);
}

// Looks under this store's key, then under the common driver-settings key with the legacy name,
// then in the defaults. An empty string counts as missing and moves the search on.
bool CPreservation_UserDriverSettings::ReadMachineDeviceOption(const std::u16string& name,
                                                               const std::u16string& legacy_name,
                                                               std::u16string& text) {
  std::u16string value;
  if (GetPrinterDataString(GetPrinter(), key_path_, name, value) && !value.empty()) {
    text = value;
    return true;
  }
  value.clear();
  if (GetPrinterDataString(GetPrinter(), kDriverSettingsSubKey, legacy_name, value) && !value.empty()) {
    text = value;
    return true;
  }
  return ReadDefaultValue(name, text);
}

// Splits the keyword at its first digit and replaces the number. For "PaperSize_Tray12" the digits
// start at index 14 and give 12; if the composition maps 12 to 3, the result is "PaperSize_Tray3".
// A keyword without digits comes back unchanged, and without a composition the number is kept.
std::u16string CPreservation_UserDriverSettings::MapTrayFeatureName(const std::string& keyword) {
  std::size_t digit = 0;
  while (digit < keyword.size() && !std::isdigit(static_cast<unsigned char>(keyword[digit]))) ++digit;
  if (digit == keyword.size()) return Utf8ToWide(keyword);
  DWORD number = 0;
  for (std::size_t i = digit; i < keyword.size() && std::isdigit(static_cast<unsigned char>(keyword[i])); ++i) {
    number = number * 10 + static_cast<DWORD>(keyword[i] - '0');
  }
  std::u16string composition;
  // This leads back into ReadDeviceOption, but "TrayComposition" matches none of the tray
  // prefixes, so the recursion ends there.
  if (ReadDeviceOptionForUser("TrayComposition", composition)) {
    number = MapTrayNumberForComposition(WideToUtf8(composition), number);
  }
  return Utf8ToWide(keyword.substr(0, digit) + std::to_string(number));
}

// The user's value wins if the user copy is current or the machine side has no answer. With an
// outdated copy, a user value "A" loses to a machine value "B" but is still returned when no "B"
// exists.
bool CPreservation_UserDriverSettings::ReadDeviceOptionForUser(const std::string& keyword, std::u16string& text) {
  std::u16string machine;
  const bool machine_read = ReadDeviceOption(keyword, machine);
  std::u16string user;
  if (GetUserRegString(GetPrinter(), key_path_, Utf8ToWide(keyword), user) && (user_copy_current_ || !machine_read)) {
    text = user;
    return true;
  }
  if (machine_read) text = machine;
  return machine_read;
}

// Both conditions are needed: the settings are open in one of these four kinds, and no machine
// package write has failed for this printer so far.
bool CPreservation_UserDriverSettings::IsMachineWriteAllowed() const {
  const SettingsKind kind = GetKind();
  return machine_write_allowed_ &&
         (kind == SettingsKind::DeviceProperties || kind == SettingsKind::PrinterInitialization ||
          kind == SettingsKind::Upgrade || kind == SettingsKind::DeviceOptions);
}

void CPreservation_UserDriverSettings::Save(HANDLE printer, StoreMedium code) {
  // A refused write says something about one printer only, so another handle gets a new try. The
  // comparison stands before the base Save, which is handed the new printer.
  if (printer != GetPrinter()) machine_write_allowed_ = true;
  CPreservation::Save(printer, code);
  WritePackage(code);
  // The stamp follows the package, so it never announces a package that is still to be written. A
  // store without values leaves the stamps alone.
  if (!Values().empty() && (code == StoreMedium::PrinterData || code == StoreMedium::Package)) WriteUpdateTime(code);
}

bool CPreservation_UserDriverSettings::WritePackage(StoreMedium code) {
  const std::span<BYTE> block = GetBlock();
  // An empty data size is refused too, so a stored package is not replaced by nothing.
  if (!block.data() || block.size() < GetDataSize() || GetDataSize() == 0) return false;
  const std::u16string package = Name(u"PackageData_DeviceOptions_Ex", u"PackageData_DeviceCommunication_Ex");
  switch (code) {
    case StoreMedium::PrinterData:
      return WriteBinaryPrinterValue(key_path_, package, block.data(), GetDataSize());
    case StoreMedium::User:
      return WriteUserPackage();
    case StoreMedium::Package:
      if (IsMachineWriteAllowed() && !WriteBinaryPrinterValue(key_path_, package, block.data(), GetDataSize())) {
        // Remembering the refusal also steers WriteUpdateTime: it then leaves the machine's stamp
        // alone and gives the user's copy the stamp known from the machine, so that the two match.
        machine_write_allowed_ = false;
      }
      return WriteUserPackage();
    default:
      return false;
  }
}

// The result speaks for the package bytes only; copying the layout does not change it.
bool CPreservation_UserDriverSettings::WriteUserPackage() {
  const std::vector<BYTE> masked = Masked(GetBlock().first(GetDataSize()));
  const bool written =
      SetUserRegBinaryVector(GetPrinter(), key_path_,
                             Name(u"PackageData_DeviceOptions_Ex", u"PackageData_DeviceCommunication_Ex"), masked);
  std::u16string path;
  DWORD id = 0;
  const bool has_id = GetPrinterUserKeyPath(GetPrinter(), path) &&
                      CCurrentUserRegAccess(path + u"\\" + key_path_).ReadDword(kFeatureDataCacheId, id);
  // A missing or different id means the layout stored beside the user's package is not the current
  // one. It has to be renewed now, or a later description change would decode this package with
  // the wrong table.
  if (!has_id || id != static_cast<DWORD>(GetDescription() ? GetDescription()->GetSourceHash() : 0)) {
    CopyLayoutToUser();
  }
  return written;
}

// Copies id, keyword list and table as they stand in printer data, so LoadPackage can later decode
// the user's package without the machine's layout, which may have moved on by then. Parts missing
// in printer data are skipped.
void CPreservation_UserDriverSettings::CopyLayoutToUser() {
  HANDLE printer = GetPrinter();
  DWORD size = 0;
  if (std::unique_ptr<BYTE[]> id = GetPrinterDataAlloc(printer, kFeatureDataCacheId, &size)) {
    SetUserRegBinary(printer, key_path_, kFeatureDataCacheId, id.get(), size);
  }
  std::vector<BYTE> bytes;
  const std::u16string list = Name(u"DeviceOptionsFeatureKeywordCache_Ex", u"DeviceCommunicationFeatureKeywordCache_Ex");
  std::vector<std::u16string> keywords;
  if (GetPrinterDataMultiString(printer, u"", list, keywords)) SetUserRegMultiString(printer, key_path_, list, keywords);
  const std::u16string table =
      Name(u"FeatureDataCache_UserDeviceOptions_Ex", u"FeatureDataCache_UserDeviceCommunication_Ex");
  bytes.clear();
  if (GetPrinterDataBinary(printer, u"", table, bytes)) SetUserRegBinaryVector(printer, key_path_, table, bytes);
}

void CPreservation_UserDriverSettings::WriteUpdateTime(StoreMedium code) {
  // The default is the machine's known stamp: a user who may not write the machine part still gets
  // a copy that counts as current against it.
  std::array<BYTE, 16> stamp = machine_time_;
  const bool machine = IsMachineWriteAllowed();
  if (machine) {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    stamp = TimeBytes(now);
    // The member follows only a successful write, so it keeps matching what printer data holds.
    if (SetPrinterDataBinary(GetPrinter(), key_path_, kUpdateTimeValue, stamp.data(), 16)) machine_time_ = stamp;
  }
  // The user's copy gets the same 16 bytes as the machine, which is what SameTime looks for at the
  // next Load. A save to printer data alone leaves the user's stamp as it was, and a different
  // machine stamp then makes that copy outdated.
  if (code != StoreMedium::PrinterData) SetUserRegBinary(GetPrinter(), key_path_, kUpdateTimeValue, stamp.data(), 16);
}

}  // namespace Qvpf
