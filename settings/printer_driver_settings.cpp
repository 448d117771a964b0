/*
 * Routes settings keywords, saves and loads to nine stores that each hold part of the
 * description's features. The constructor makes the stores and gives them features and blocks of
 * defaults before it attaches the caller's private section to store 0. Get and Set walk the stores
 * in id order and stop at the first that accepts. Save and Load first copy a few values between
 * stores as properties, then give each store the medium code that the tables hold for the kind.
 */
#include "settings/printer_driver_settings.h"

#include <cstddef>
#include <cstring>

#include "common/code_page_conversion.h"
#include "common/hex_text.h"
#include "common/printer_data.h"
#include "devmodel/device_description.h"
#include "devmodel/feature_data_cache.h"
#include "devmodel/idevice_model_mgr.h"
#include "settings/devmode_handler.h"
#include "settings/preservation_nondev.h"
#include "settings/preservation_packages.h"
#include "settings/preservation_stores.h"
#include "settings/private_devmode.h"

namespace Qvpf {
namespace {

// The words that select the features of each store, in id order.  A null
// second or third word applies no rule.
struct StoreWords {
  const char* oem_data_type;
  const char* feature_type;
  const char* feature_property;
};
constexpr std::array<StoreWords, kSettingsStoreCount> kStoreWords = {{
    {"OEMDM_MUST", nullptr, nullptr},
    {"PRINTERDATA", nullptr, nullptr},
    {"EXTERNAL", "DOC_PROPERTY", nullptr},
    {"EXTERNAL", "PRINTER_PROPERTY", nullptr},
    {"EXTERNAL", "POPUP", nullptr},
    {"OEMDM", nullptr, nullptr},
    {"TEMPORARY", nullptr, nullptr},
    {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS"},
    {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION"},
}};

// Medium codes by kind (rows) and store (columns 0 to 7; stores 7 and 8
// share the last column).
using MediumRow = std::array<signed char, 8>;
// Saving kind 0, for example, gives store 1 code 0 and store 3 code 1, while store 2 gets 7, the
// code CodeOf also answers for a kind outside the table.
constexpr std::array<MediumRow, 10> kSaveCodes = {{
    {7, 0, 7, 1, 7, 7, 7, 6},  // 0 device properties
    {7, 7, 0, 7, 7, 0, 7, 6},  // 1 printing defaults
    {7, 7, 1, 7, 7, 1, 7, 6},  // 2 printing preferences
    {7, 7, 1, 7, 7, 4, 7, 6},  // 3 document properties
    {7, 7, 7, 7, 1, 7, 7, 6},  // 4 no property sheet
    {2, 7, 7, 7, 7, 2, 7, 7},  // 5 favourite
    {7, 7, 7, 7, 7, 4, 7, 7},  // 6 document-properties file
    {7, 0, 0, 0, 0, 0, 7, 0},  // 7 printer initialisation
    {7, 0, 0, 0, 0, 0, 7, 0},  // 8 upgrade
    {7, 7, 7, 7, 7, 7, 7, 0},  // 9 device options
}};
// Rows follow the same kinds as the save table, but there is none for kind 9, so loading it gives
// every store 7.
constexpr std::array<MediumRow, 9> kLoadCodes = {{
    {7, 0, 1, 1, 1, 7, 7, 6},
    {7, 0, 0, 1, 1, 0, 7, 6},
    {7, 0, 1, 1, 1, 1, 7, 6},
    {7, 0, 1, 1, 1, 4, 7, 6},
    {7, 0, 1, 1, 1, 4, 7, 6},
    {2, 7, 7, 7, 7, 2, 7, 7},
    {9, 9, 9, 9, 9, 4, 9, 9},
    {7, 8, 8, 8, 8, 8, 7, 8},
    {7, 0, 0, 0, 0, 0, 7, 0},
}};

template <std::size_t N>
int CodeOf(const std::array<MediumRow, N>& table, SettingsKind kind, SettingsStore store) {
  const auto row = static_cast<std::size_t>(kind);
  if (static_cast<int>(kind) < 0 || row >= N || !IsSettingsStore(store)) return 7;
  // The clamp folds store 8 onto column 7: a save of kind 0 gives stores 7 and 8 alike code 6.
  return table[row][std::min<std::size_t>(StoreIndex(store), 7)];
}

// Stores 3 and 4 share a class and differ only in their words. The constructor's callees use the
// result without a null check, so a new store needs a case here.
std::unique_ptr<CPreservation> MakeStore(SettingsStore store) {
  switch (store) {
    case SettingsStore::DevmodeMust:
      return std::make_unique<CPreservation_Devmode>();
    case SettingsStore::PrinterData:
      return std::make_unique<CPreservation_PrinterData_PS>();
    case SettingsStore::UserDocProperty:
      return std::make_unique<CPreservation_UserInfo_DocProp>();
    case SettingsStore::UserPrinterProperty:
    case SettingsStore::UserPopup:
      return std::make_unique<CPreservation_UserInfo_UserOnly>();
    case SettingsStore::NonDevmode:
      return std::make_unique<CPreservation_NonDev>();
    case SettingsStore::Temporary:
      return std::make_unique<CPreservation_Temp>();
    case SettingsStore::UserDeviceOptions:
      return std::make_unique<CPreservation_UserDriverSettings>(true);
    case SettingsStore::UserDeviceCommunication:
      return std::make_unique<CPreservation_UserDriverSettings>(false);
  }
  return nullptr;
}

DWORD ReadU32(const BYTE* p) { return DWORD{p[0]} | DWORD{p[1]} << 8 | DWORD{p[2]} << 16 | DWORD{p[3]} << 24; }

}  // namespace

// The section's first four bytes are its size and must be readable; the real length of the buffer
// is not known here. With 100 bytes of data the size must be at least 132.
bool PrivateDevmodeSectionFits(const BYTE* section, DWORD data_size) {
  return section && ReadU32(section) >= DWORD{32} + data_size;
}

DWORD DevmodeStoreDataSize(CDeviceDescription_PlugIn* description, HANDLE printer) {
  CDevmodeStoreLayout store;
  if (!description || !store.Initialize(description, printer, kStoreWords[0].oem_data_type, nullptr, nullptr, false)) {
    return 0;
  }
  return store.GetDataSize();
}

int SaveMediumCode(SettingsKind kind, SettingsStore store) { return CodeOf(kSaveCodes, kind, store); }
int LoadMediumCode(SettingsKind kind, SettingsStore store) { return CodeOf(kLoadCodes, kind, store); }

CPrinterDriverSettings::CPrinterDriverSettings(CDeviceDescription_PlugIn* description, HANDLE printer,
                                               BYTE* private_devmode) {
  for (SettingsStore store : kSettingsStores) stores_[StoreIndex(store)] = MakeStore(store);
  if (description) initialized_ = InitializeStores(description, printer);
  // Until a private section is attached, store 0 keeps its values in a
  // block of defaults of its own.
  CPreservation& devmode = *stores_[StoreIndex(SettingsStore::DevmodeMust)];
  CPreservingMemory& block = blocks_[StoreIndex(SettingsStore::DevmodeMust)];
  const DWORD size = devmode.GetDataSize();
  block.owned = std::make_unique<BYTE[]>(size ? size : 1);
  block.data = block.owned.get();
  block.size = size;
  // Defaults are written while the store still points at its own block; after AttachDevmode they
  // would overwrite the values in the caller's section.
  if (devmode.SetBlock(block.data, block.size)) devmode.WriteDefaults();
  AttachDevmode(private_devmode);
}

// Stores go first because they point into the blocks: blocks_ is declared after stores_, so
// without this loop its memory would be freed before the stores.
CPrinterDriverSettings::~CPrinterDriverSettings() {
  for (auto& store : stores_) {
    if (!store) continue;
    store->Clear();
    store.reset();
  }
}

// The answer tells only about the cache id: false means the printer data lacked the current hash
// and writing it failed. The stores have their features and blocks by then in either case.
bool CPrinterDriverSettings::InitializeStores(CDeviceDescription_PlugIn* description, HANDLE printer) {
  for (SettingsStore id : kSettingsStores) {
    const std::size_t i = StoreIndex(id);
    CPreservation& store = *stores_[i];
    const StoreWords& words = kStoreWords[i];
    store.Initialize(description, printer, words.oem_data_type, words.feature_type, words.feature_property, true);
    if (id == SettingsStore::DevmodeMust) continue;
    CPreservingMemory& block = blocks_[i];
    block.Release();
    const DWORD size = store.GetDataSize();
    block.owned = std::make_unique<BYTE[]>(size ? size : 1);
    block.data = block.owned.get();
    block.size = size;
    // A value no medium gave reads as its default.
    if (store.SetBlock(block.data, block.size)) store.WriteDefaults();
  }
  const DWORD hash = static_cast<DWORD>(description->GetSourceHash());
  DWORD stored = 0;
  if (!GetPrinterDataDword(printer, u"", kFeatureDataCacheId, stored)) stored = 0;
  if (stored != hash) {
    // Only the second write decides the result. If it fails, the stored id still differs from the
    // hash, so the next table built for this printer tries again.
    SetPrinterDataDword(printer, u"", kFeatureDataCacheIdCheck, hash);
    if (!SetPrinterDataDword(printer, u"", kFeatureDataCacheId, hash)) return false;
  }
  for (SettingsStore id :
       {SettingsStore::PrinterData, SettingsStore::UserDeviceOptions, SettingsStore::UserDeviceCommunication}) {
    stores_[StoreIndex(id)]->Flush();
  }
  return true;
}

// Null keeps the present block. Otherwise the old one is dropped, and the table does not own the
// new one: the caller must keep the section alive while it is attached.
void CPrinterDriverSettings::AttachDevmode(BYTE* private_devmode) {
  if (!private_devmode) return;
  CPreservation& store = *stores_[StoreIndex(SettingsStore::DevmodeMust)];
  CPreservingMemory& block = blocks_[StoreIndex(SettingsStore::DevmodeMust)];
  block.Release();
  // A section too small for the store's data is not used, and the section
  // attached before is let go: it may have been freed with its devmode.
  // Store 0 then answers nothing until a section that fits is attached.
  if (!PrivateDevmodeSectionFits(private_devmode, store.GetDataSize())) {
    store.DetachBlock();
    return;
  }
  // The block covers just the store's data: with 100 bytes of data it is bytes 32 to 131, even in
  // a longer section.
  block.data = private_devmode + 32;
  block.size = store.GetDataSize();
  store.SetBlock(block.data, block.size);
}

CPreservation* CPrinterDriverSettings::Store(SettingsStore store) const {
  return IsSettingsStore(store) ? stores_[StoreIndex(store)].get() : nullptr;
}

std::optional<SettingsStore> CPrinterDriverSettings::FindStore(const char* keyword) const {
  if (!keyword) return std::nullopt;
  for (SettingsStore store : kSettingsStores) {
    if (stores_[StoreIndex(store)]->FindValue(keyword)) return store;
  }
  return std::nullopt;
}

// True with an empty block means the store should use its own, as for stores 1 to 8 or without a
// devmode. False makes GetOption and SetOption pass over store 0 and ask the later ones.
bool CPrinterDriverSettings::LocateBlock(const DEVMODEW* devmode, DWORD devmode_size, SettingsStore store,
                                         std::span<BYTE>* block) {
  if (block) *block = {};
  if (!devmode || store != SettingsStore::DevmodeMust) return true;
  const DWORD data_size = stores_[StoreIndex(store)]->GetDataSize();
  // Strictly larger: 100 bytes of data need at least 133. The checks run from the outside in, so
  // dmSize and dmDriverExtra are not read before the given size covers them.
  if (devmode_size <= data_size + 32) return false;
  if (devmode_size < offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD)) return false;
  // FindPrivateDevmodeSection relies on both fields without knowing the real buffer length, so
  // their sum is checked first.
  if (static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra > devmode_size) return false;
  const BYTE* section = FindPrivateDevmodeSection(devmode, GetPostScriptFlag());
  if (!PrivateDevmodeSectionFits(section, data_size)) return false;
  // The section lies inside the caller's devmode, which SetOption may change.
  if (block) *block = {const_cast<BYTE*>(section) + 32, data_size};
  return true;
}

HRESULT CPrinterDriverSettings::GetOption(const DEVMODEW* devmode, DWORD devmode_size, const char* keyword,
                                          const char** text) {
  if (!keyword || !text) return E_FAIL;
  for (SettingsStore store : kSettingsStores) {
    std::span<BYTE> block;
    if (!LocateBlock(devmode, devmode_size, store, &block)) continue;
    if (SUCCEEDED(stores_[StoreIndex(store)]->GetValue(block, keyword, text))) return S_OK;
  }
  return E_FAIL;
}

// At most one store takes the text. With a devmode given, a keyword of store 0 changes that
// devmode, while one of stores 1 to 8 still changes the table's own values.
HRESULT CPrinterDriverSettings::SetOption(DEVMODEW* devmode, DWORD devmode_size, const char* keyword,
                                          const char* text) {
  if (!keyword || !text) return E_FAIL;
  for (SettingsStore store : kSettingsStores) {
    std::span<BYTE> block;
    if (!LocateBlock(devmode, devmode_size, store, &block)) continue;
    if (SUCCEEDED(stores_[StoreIndex(store)]->SetValue(block, keyword, text))) return S_OK;
  }
  return E_FAIL;
}

HRESULT CPrinterDriverSettings::GetBinary(const char* keyword, BYTE* buffer, DWORD* length) {
  const char* text = nullptr;
  if (HRESULT hr = GetOption(nullptr, 0, keyword, &text); FAILED(hr)) return hr;
  return HexToBytes(text, buffer, length);
}

HRESULT CPrinterDriverSettings::SetBinary(const char* keyword, const BYTE* data, DWORD length) {
  if (!data && length != 0) return E_FAIL;
  return SetOption(nullptr, 0, keyword, BytesToHex(data, length).c_str());
}

// Hands values of stores 6 and 0 on as properties of stores 0 and 5. A value that cannot be read
// leaves the property as an earlier call set it.
void CPrinterDriverSettings::CopyProperties(bool load) {
  CPreservation& devmode = *stores_[StoreIndex(SettingsStore::DevmodeMust)];
  CPreservation& nondev = *stores_[StoreIndex(SettingsStore::NonDevmode)];
  const char* text = nullptr;
  if (stores_[StoreIndex(SettingsStore::Temporary)]->GetValue({}, "SettingName", &text) == S_OK && text) {
    devmode.SetProperty(kPropertySettingName, Utf8ToWide(text));
    nondev.SetProperty(kPropertySettingName, Utf8ToWide(text));
  }
  if (devmode.GetValue({}, "DocPropFileName", &text) == S_OK && text) {
    nondev.SetProperty(kPropertyDocPropFileName, Utf8ToWide(text));
  }
  if (load && devmode.GetValue({}, "PrinterPreference", &text) == S_OK && text) {
    nondev.SetProperty(kPropertyPrinterPreference, Utf8ToWide(text));
  }
}

bool CPrinterDriverSettings::SaveSettings(HANDLE printer, SettingsKind kind) {
  // Must come first: with code 2, store 0 finds the favourite's subkey by the SettingName
  // property.
  CopyProperties(false);
  for (SettingsStore id : kSettingsStores) {
    CPreservation& store = *stores_[StoreIndex(id)];
    // Code 6 is the same for kinds 0 to 4, so these two stores are told the kind itself; Save
    // takes only the code.
    if (id == SettingsStore::UserDeviceOptions || id == SettingsStore::UserDeviceCommunication) store.SetKind(kind);
    store.Save(printer, static_cast<StoreMedium>(SaveMediumCode(kind, id)));
  }
  return true;
}

bool CPrinterDriverSettings::LoadSettings(HANDLE printer, SettingsKind kind) {
  // The copies are taken before any store loads, so they carry the values held until now, not
  // those about to be read.
  CopyProperties(true);
  for (SettingsStore id : kSettingsStores) {
    CPreservation& store = *stores_[StoreIndex(id)];
    if (id == SettingsStore::UserDeviceOptions || id == SettingsStore::UserDeviceCommunication) store.SetKind(kind);
    store.Load(printer, static_cast<StoreMedium>(LoadMediumCode(kind, id)), kind);
  }
  return true;
}

int CPrinterDriverSettings::GetValueState(SettingsStore store, const char* keyword) {
  if (!IsSettingsStore(store) || !keyword) return kValueStateNotLoaded;
  return stores_[StoreIndex(store)]->GetValueState(keyword);
}

}  // namespace Qvpf
