#include "ddm/ddm_adapters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/code_page_conversion.h"
#include "common/number_text.h"
#include "common/printer_info.h"
#include "common/string_codec.h"
#include "devmodel/idevice_model_mgr.h"
#include "settings/model_helpers.h"

namespace Qvpf {

namespace {

// A wide field of a DEVMODE up to its terminator, at most `count` units.
std::u16string FieldText(const WCHAR* field, std::size_t count) {
  std::size_t length = 0;
  while (length < count && field[length] != 0) ++length;
  return std::u16string(field, length);
}

// The number of a signed decimal text that may end in other characters
// ("12pt" is 12, "abc" 0).
LONG LeadingInteger(const std::string& text) { return static_cast<LONG>(std::strtol(text.c_str(), nullptr, 10)); }

}  // namespace

WORD PackDriverVersion(const char* version) {
  DWORD parts[3] = {0, 0, 0};
  const char* p = version;
  for (DWORD& part : parts) {
    const char* dot = std::strchr(p, '.');
    if (!dot) break;
    part = static_cast<DWORD>(std::strtoul(std::string(p, dot).c_str(), nullptr, 10));
    p = dot + 1;
  }
  return static_cast<WORD>((parts[0] << 12) + ((parts[1] << 6) & 4095) + (parts[2] & 63));
}

// ---------------------------------------------------------------------------
// Table adapters
// ---------------------------------------------------------------------------

namespace {

const DdmIdRecord kWatermarkOptionsIds{"WatermarkOptions", 1287, 1338, 0};
const DdmOptionRow kWatermarkOptionsRows[] = {
    {"Foreground", 0, 0, 0}, {"Transparency", 1, 0, 0}, {"Background", 0, 1, 0}};
const DdmIdRecord kEnableJbaIds{"AccountingSystem", 5203, 5186, 0};
const DdmOptionRow kEnableJbaRows[] = {{"None", 0, 0, 0}, {"Standard", 1, 0, 0}, {"UseTool", 1, 1, 0}};
const DdmIdRecord kProfileInputImageIds{"ProfileInputImage", 1304, 1305, 0};
const DdmOptionRow kProfileInputImageRows[] = {{"None", 0, 0, 0}, {"Monitor", 1, 1, 0}, {"FileName", 1, 0, 0}};

}  // namespace

CDdmAdpt_WatermarkOptions::CDdmAdpt_WatermarkOptions(IDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, kDdmTypePickOne, 0, &kWatermarkOptionsIds, kWatermarkOptionsRows,
                        std::size(kWatermarkOptionsRows)) {}

HRESULT CDdmAdpt_WatermarkOptions::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  int current = 0;
  if (HRESULT hr = GetInteger(devmode, size, id, &current); hr == E_FAIL) return hr;
  if (value == 0 && current == 0) return S_OK;
  if (id == 1338 && !IsOptionAvailable("WatermarkOptions", "Background")) return S_OK;
  return CDdmAdpt_MultiIDs::SetInteger(devmode, size, id, value);
}

CDdmAdpt_EnableJBA::CDdmAdpt_EnableJBA(IDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, kDdmTypePickOne, 0, &kEnableJbaIds, kEnableJbaRows, std::size(kEnableJbaRows)) {}

HRESULT CDdmAdpt_EnableJBA::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  std::string stored;
  if (FAILED(ReadOption(devmode, size, "AccountingSystem", stored))) return E_FAIL;
  if (id == 5203) {
    if (value == 0) return WriteOption(devmode, size, "AccountingSystem", "None");
    if (value == 1) return stored == "None" ? WriteOption(devmode, size, "AccountingSystem", "Standard") : S_OK;
    return E_FAIL;
  }
  if (id == 5186) {
    if (value == 1) return WriteOption(devmode, size, "AccountingSystem", "UseTool");
    if (value == 0) return stored == "UseTool" ? WriteOption(devmode, size, "AccountingSystem", "Standard") : S_OK;
    return E_FAIL;
  }
  return E_FAIL;
}

CDdmAdpt_ProfileInputImage::CDdmAdpt_ProfileInputImage(IDeviceModelMgr* manager)
    : CDdmAdpt_MultiIDs(manager, kDdmTypePickOne, 0, &kProfileInputImageIds, kProfileInputImageRows,
                        std::size(kProfileInputImageRows)) {}

HRESULT CDdmAdpt_ProfileInputImage::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  std::string stored;
  if (FAILED(ReadOption(devmode, size, "ProfileInputImage", stored))) return E_FAIL;
  const bool none = stored == "None";
  const bool file = stored == "FileName";
  const char* write = nullptr;
  if (id == 1304) {
    if (value == 0 && !none) write = "None";
    if (value == 1 && none) write = "FileName";
  } else if (id == 1305) {
    if (value == 1 && (none || file)) write = "Monitor";
    if (value == 0 && !none && !file) write = "FileName";
  }
  return write ? WriteOption(devmode, size, "ProfileInputImage", write) : S_OK;
}

// ---------------------------------------------------------------------------
// DEVMODE fields
// ---------------------------------------------------------------------------

namespace {

// Where the fields an adapter reads end: the offset of the field after them.
constexpr std::size_t kDeviceNameEnd = offsetof(DEVMODEW, dmSpecVersion);
constexpr std::size_t kSpecVersionEnd = offsetof(DEVMODEW, dmDriverVersion);
constexpr std::size_t kDriverVersionEnd = offsetof(DEVMODEW, dmSize);
constexpr std::size_t kFieldsEnd = offsetof(DEVMODEW, dmOrientation);
constexpr std::size_t kPaperWidthEnd = offsetof(DEVMODEW, dmScale);      // dmPaperLength, dmPaperWidth
constexpr std::size_t kYResolutionEnd = offsetof(DEVMODEW, dmTTOption);  // dmPrintQuality, dmYResolution
constexpr std::size_t kFormNameEnd = offsetof(DEVMODEW, dmLogPixels);

}  // namespace

HRESULT CDdmAdpt_DeviceName::GetWideString(DEVMODEW* devmode, DWORD size, WORD, std::u16string& text) {
  const DEVMODEW* dm = PublicDevmodeUpTo(devmode, size, kDeviceNameEnd);
  if (!dm) return E_FAIL;
  text = FieldText(dm->dmDeviceName, CCHDEVICENAME);
  return S_OK;
}

HRESULT CDdmAdpt_SpecVersion::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  const DEVMODEW* dm = PublicDevmodeUpTo(devmode, size, kSpecVersionEnd);
  if (!dm || !value) return E_FAIL;
  *value = dm->dmSpecVersion;
  return S_OK;
}

HRESULT CDdmAdpt_DMDriverVersion::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  const DEVMODEW* dm = PublicDevmodeUpTo(devmode, size, kDriverVersionEnd);
  if (!dm || !value) return E_FAIL;
  *value = dm->dmDriverVersion;
  return S_OK;
}

HRESULT CDdmAdpt_DMFields::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  const DEVMODEW* dm = PublicDevmodeUpTo(devmode, size, kFieldsEnd);
  if (!dm || !value) return E_FAIL;
  *value = static_cast<int>(dm->dmFields);
  return S_OK;
}

HRESULT CDdmAdpt_DMFields::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  DEVMODEW* dm = PublicDevmodeUpTo(devmode, size, kFieldsEnd);
  if (!dm) return E_FAIL;
  dm->dmFields = static_cast<DWORD>(value);
  return S_OK;
}

HRESULT CDdmAdpt_FormName::GetWideString(DEVMODEW* devmode, DWORD size, WORD, std::u16string& text) {
  const DEVMODEW* dm = PublicDevmodeUpTo(devmode, size, kFormNameEnd);
  if (!dm) return E_FAIL;
  text = FieldText(dm->dmFormName, CCHFORMNAME);
  return S_OK;
}

HRESULT CDdmAdpt_FormName::SetWideString(DEVMODEW* devmode, DWORD size, WORD, const std::u16string& text) {
  DEVMODEW* dm = PublicDevmodeUpTo(devmode, size, kFormNameEnd);
  // The field holds 31 characters and its terminator.
  if (!dm || text.size() >= CCHFORMNAME) return E_FAIL;
  std::memset(dm->dmFormName, 0, sizeof dm->dmFormName);
  std::copy(text.begin(), text.end(), dm->dmFormName);
  return S_OK;
}

HRESULT CDdmAdpt_PaperWidthLength::GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) {
  const DEVMODEW* dm = PublicDevmodeUpTo(devmode, size, kPaperWidthEnd);
  if (!dm || !value || (id != 9 && id != 10)) return E_FAIL;
  *value = static_cast<WORD>(id == 9 ? dm->dmPaperLength : dm->dmPaperWidth);
  return S_OK;
}

HRESULT CDdmAdpt_PaperWidthLength::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  DEVMODEW* dm = PublicDevmodeUpTo(devmode, size, kPaperWidthEnd);
  if (!dm || (id != 9 && id != 10)) return E_FAIL;
  (id == 9 ? dm->dmPaperLength : dm->dmPaperWidth) = static_cast<SHORT>(value & 0xFFFF);
  return S_OK;
}

HRESULT CDdmAdpt_ResolutionPQYR::GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) {
  const DEVMODEW* dm = PublicDevmodeUpTo(devmode, size, kYResolutionEnd);
  if (!dm || !value || (id != 20 && id != 21)) return E_FAIL;
  *value = id == 20 ? dm->dmPrintQuality : dm->dmYResolution;
  return S_OK;
}

HRESULT CDdmAdpt_ResolutionPQYR::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  DEVMODEW* dm = PublicDevmodeUpTo(devmode, size, kYResolutionEnd);
  if (!dm || (id != 20 && id != 21)) return E_FAIL;
  (id == 20 ? dm->dmPrintQuality : dm->dmYResolution) = static_cast<SHORT>(value & 0xFFFF);
  return S_OK;
}

HRESULT CDdmAdpt_PrintQuality::GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) {
  const DEVMODEW* dm = PublicDevmodeUpTo(devmode, size, kYResolutionEnd);
  if (!dm || !value || id != 14) return E_FAIL;
  *value = static_cast<int>(static_cast<std::uint32_t>(dm->dmPrintQuality) * 65536u +
                            static_cast<std::uint32_t>(static_cast<int>(dm->dmYResolution)));
  return S_OK;
}

HRESULT CDdmAdpt_PrintQuality::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  DEVMODEW* dm = PublicDevmodeUpTo(devmode, size, kYResolutionEnd);
  if (!dm || id != 14) return E_FAIL;
  dm->dmPrintQuality = static_cast<SHORT>(value >> 16);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Versions and the model
// ---------------------------------------------------------------------------

HRESULT CDdmAdpt_DriverVersion::GetInteger(DEVMODEW*, DWORD, WORD, int* value) {
  if (value) *value = PackDriverVersion(kDriverVersionText);
  return S_OK;
}

HRESULT CDdmAdpt_DMStructVersion::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  int version = 0;
  if (FAILED(ReadID(devmode, size, 258, &version))) return E_FAIL;
  if (value) *value = version & 0xFFFF;
  return S_OK;
}

HRESULT CDdmAdpt_ModelID::GetInteger(DEVMODEW*, DWORD, WORD id, int* value) {
  std::string text;
  if (id != 5137 || FAILED(Manager()->GetGlobalAttributeString("*ModelID:", text))) return E_FAIL;
  if (value) *value = static_cast<int>(StringToUInt(text));
  return S_OK;
}

HRESULT CDdmAdpt_ModelName::GetWideString(DEVMODEW*, DWORD, WORD, std::u16string& text) {
  PrinterInfoHolder info(Manager()->GetPrinterHandle(), 2);
  if (!info.Load() || !info.Info()) return E_FAIL;
  const PRINTER_INFO_2W* printer = info.As<PRINTER_INFO_2W>();
  if (!printer->pDriverName) return E_FAIL;
  std::u16string name(printer->pDriverName);
  if (name.size() > 32) return E_FAIL;
  text = std::move(name);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Aliases
// ---------------------------------------------------------------------------

HRESULT CDdmAdpt_StampNameList::GetWideString(DEVMODEW* devmode, DWORD size, WORD, std::u16string& text) {
  const WCHAR* value = nullptr;
  const HRESULT hr = Manager()->GetStringByID(devmode, size, 297, &value);
  if (SUCCEEDED(hr) && value) text = value;
  return hr;
}

HRESULT CDdmAdpt_StampNameList::SetWideString(DEVMODEW* devmode, DWORD size, WORD, const std::u16string& text) {
  const std::string ansi = WideToAnsi(text);
  return Manager()->SetStringByID(devmode, size, 297, ansi.c_str(), static_cast<DWORD>(ansi.size()));
}

HRESULT CDdmAdpt_StampColor::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  return ReadID(devmode, size, 1855, value);
}

HRESULT CDdmAdpt_StampColor::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  return WriteID(devmode, size, 1855, value);
}

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

HRESULT CDdmAdpt_NetworkAddress::GetWideString(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) {
  std::string option;
  if (HRESULT hr = ReadOption(devmode, size, "NetworkAddress", option); FAILED(hr)) return hr;
  const bool v6 = option.find(':') != std::string::npos;
  text = (id == 8213) == v6 ? Utf8ToWide(option) : std::u16string();
  return S_OK;
}

HRESULT CDdmAdpt_NetworkAddress::SetWideString(DEVMODEW* devmode, DWORD size, WORD, const std::u16string& text) {
  if (text.empty()) return S_OK;
  return WriteOption(devmode, size, "NetworkAddress", WideToUtf8(text));
}

HRESULT CDdmAdpt_KnowledgeBoxNo::GetWideString(DEVMODEW* devmode, DWORD size, WORD, std::u16string& text) {
  std::string option;
  if (FAILED(ReadOption(devmode, size, "MailboxNumber", option))) return E_FAIL;
  text = Utf8ToWide(option);
  return S_OK;
}

HRESULT CDdmAdpt_KnowledgeBoxNo::SetWideString(DEVMODEW* devmode, DWORD size, WORD, const std::u16string& text) {
  return WriteOption(devmode, size, "MailboxNumber", WideToUtf8(text));
}

// ---------------------------------------------------------------------------
// Passwords
// ---------------------------------------------------------------------------

namespace {

struct PasswordRow {
  WORD id;
  WORD plain_id;
  const char* feature;
};
constexpr PasswordRow kPasswords[] = {
    {1858, 29185, "MailboxPassword"},
    {5159, 29186, "SecurePrintPasscode"},
    {5160, 29187, "JobOwnerNamePassword_Admin"},
    {5161, 29188, "JobOwnerNamePassword_User"},
    {5175, 29189, "JobOwnerNamePassword_Popup"},
    {5181, 29190, "BillingIDPassword_Admin"},
    {5182, 29191, "BillingIDPassword_User"},
    {5185, 29192, "BillingIDPassword_Popup"},
};

}  // namespace

const char* CDdmAdpt_Password::FeatureOf(WORD id, bool encrypting) {
  for (const PasswordRow& row : kPasswords)
    if ((encrypting ? row.plain_id : row.id) == id) return row.feature;
  return "";
}

unsigned CDdmAdpt_Password::MaxLength(const char* feature) {
  std::string text;
  if (!*feature || !FeatureAttribute(feature, "*MaxLength:", text)) return 0;
  DWORD length = 0;
  return ParseUnsignedDecimal(text, &length) ? length : 0;
}

void CDdmAdpt_Password::GetIDList(std::vector<WORD>& ids) {
  for (const PasswordRow& row : kPasswords) ids.push_back(row.id);
}

bool CDdmAdpt_Password::GetValueInfo(WORD id, std::string& feature, int* data_type, unsigned* byte_size) {
  feature.clear();
  const unsigned m = MaxLength(FeatureOf(id, false));
  if (data_type) *data_type = kDdmTypeText;
  // The encoded form of m bytes and its terminator, in UTF-16 units.
  if (byte_size) *byte_size = m == 0 ? 0 : 2 * (4 * ((m + 2) / 3) + 1);
  return true;
}

unsigned CDdmAdpt_Password::GetDataType(WORD id, int* kind) {
  std::string feature;
  unsigned bytes = 0;
  GetValueInfo(id, feature, nullptr, &bytes);
  if (kind) *kind = kDdmKindString;
  return bytes / 2;
}

HRESULT CDdmAdpt_Password::GetWideString(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) {
  std::string option;
  if (HRESULT hr = ReadOption(devmode, size, FeatureOf(id, false), option); FAILED(hr)) return hr;
  text = Utf8ToWide(ScrambleAndEncodeBase64(option));
  return S_OK;
}

HRESULT CDdmAdpt_Password::SetWideString(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) {
  return WriteOption(devmode, size, FeatureOf(id, false), DecodeBase64AndUnscramble(WideToUtf8(text)));
}

void CDdmAdpt_PasswordWithEncrypting::GetIDList(std::vector<WORD>& ids) {
  for (const PasswordRow& row : kPasswords) ids.push_back(row.plain_id);
}

bool CDdmAdpt_PasswordWithEncrypting::GetValueInfo(WORD id, std::string& feature, int* data_type, unsigned* byte_size) {
  feature.clear();
  const unsigned m = MaxLength(FeatureOf(id, true));
  if (data_type) *data_type = kDdmTypeText;
  if (byte_size) *byte_size = 2 * (m + 1);
  return true;
}

unsigned CDdmAdpt_PasswordWithEncrypting::GetDataType(WORD id, int* kind) {
  if (kind) *kind = kDdmKindString;
  return MaxLength(FeatureOf(id, true)) + 1;
}

HRESULT CDdmAdpt_PasswordWithEncrypting::GetWideString(DEVMODEW*, DWORD, WORD, std::u16string& text) {
  text.clear();
  return S_OK;
}

HRESULT CDdmAdpt_PasswordWithEncrypting::SetWideString(DEVMODEW* devmode, DWORD size, WORD id,
                                                       const std::u16string& text) {
  if (text.empty()) return S_OK;
  return WriteOption(devmode, size, FeatureOf(id, true), WideToUtf8(text));
}

// ---------------------------------------------------------------------------
// Numbers kept as option text
// ---------------------------------------------------------------------------

HRESULT CDdmAdpt_DelayedPrintTime::GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) {
  std::string option;
  if (HRESULT hr = ReadOption(devmode, size, "DelayedPrintTime", option); FAILED(hr)) return hr;
  const DWORD stored = StringToUInt(option);
  if (!value) return S_OK;
  if (id == 451) *value = static_cast<int>((stored >> 8) & 0xFF);
  if (id == 452) *value = static_cast<int>(stored & 0xFF);
  return S_OK;
}

HRESULT CDdmAdpt_DelayedPrintTime::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  std::string option;
  if (FAILED(ReadOption(devmode, size, "DelayedPrintTime", option))) return E_FAIL;
  DWORD stored = StringToUInt(option);
  if (id == 451) stored = (static_cast<DWORD>(value) * 256 + (stored & 0xFF)) & 0xFFFF;
  if (id == 452) stored = ((stored >> 8) & 0xFF) * 256 + (static_cast<DWORD>(value) & 0xFF);
  return WriteOption(devmode, size, "DelayedPrintTime", std::to_string(stored));
}

namespace {

const DdmScaledRow kScaledNumbers[] = {
    {1856, "wmScale", 10, DdmNumberText::kNumber, DdmScaledUse::Every},
    {359, "HFFontSize", 1, DdmNumberText::kDecimal, DdmScaledUse::NotPostScript},
};

const DdmScaledRow kDefaultFontSize{385, "FontSetupNotAppFontSize", 10, DdmNumberText::kFraction,
                                    DdmScaledUse::NotPostScript};

// The number of an option text times the scale, kept within an int.
int ScaledNumber(const DdmScaledRow& row, const std::string& text) {
  if (row.text == DdmNumberText::kFraction) {
    const double scaled = std::trunc(std::strtod(text.c_str(), nullptr) * row.scale);
    return std::isnan(scaled) ? 0 : static_cast<int>(std::clamp(scaled, -2147483648.0, 2147483647.0));
  }
  const DWORD number =
      row.text == DdmNumberText::kDecimal ? static_cast<DWORD>(LeadingInteger(text)) : StringToUInt(text);
  return static_cast<int>(number * static_cast<DWORD>(row.scale));
}

// The option text of a value: value / scale.
std::string ScaledText(const DdmScaledRow& row, int value) {
  if (row.text != DdmNumberText::kFraction) return std::to_string(value / row.scale);
  // The quotient is rounded to a float before it is written.
  const float fraction = static_cast<float>(value / static_cast<double>(row.scale));
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(fraction));
  return text;
}

}  // namespace

CDdmAdpt_ScaledNumbers::CDdmAdpt_ScaledNumbers(IDeviceModelMgr* manager, DdmScaledUse use)
    : CDdmAdapter(manager, kDdmTypeInteger, 0) {
  for (const DdmScaledRow& row : kScaledNumbers)
    if (row.use == use) rows_.push_back(row);
}

CDdmAdpt_ScaledNumbers::CDdmAdpt_ScaledNumbers(IDeviceModelMgr* manager, const DdmScaledRow& row)
    : CDdmAdapter(manager, kDdmTypeInteger, 0), rows_{row} {}

const DdmScaledRow* CDdmAdpt_ScaledNumbers::RowOf(WORD id) const {
  for (const DdmScaledRow& row : rows_)
    if (row.id == id) return &row;
  return nullptr;
}

void CDdmAdpt_ScaledNumbers::GetIDList(std::vector<WORD>& ids) {
  for (const DdmScaledRow& row : rows_) ids.push_back(row.id);
}

HRESULT CDdmAdpt_ScaledNumbers::GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) {
  const DdmScaledRow* row = RowOf(id);
  if (!row) return E_FAIL;
  std::string option;
  if (FAILED(ReadOption(devmode, size, row->feature, option))) return UnreadableResult();
  if (value) *value = ScaledNumber(*row, option);
  return S_OK;
}

HRESULT CDdmAdpt_ScaledNumbers::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  const DdmScaledRow* row = RowOf(id);
  if (!row) return E_FAIL;
  return WriteOption(devmode, size, row->feature, ScaledText(*row, value));
}

CDdmAdpt_DefaultFontSize::CDdmAdpt_DefaultFontSize(IDeviceModelMgr* manager)
    : CDdmAdpt_ScaledNumbers(manager, kDefaultFontSize) {}

namespace {

struct DensityRow {
  WORD id;
  const char* feature;
  int shift;
};
constexpr DensityRow kDensities[] = {
    {392, "LowDensity_Cyan", 0},    {393, "MiddleDensity_Cyan", 8},    {394, "HighDensity_Cyan", 16},
    {395, "LowDensity_Magenta", 0}, {396, "MiddleDensity_Magenta", 8}, {397, "HighDensity_Magenta", 16},
    {398, "LowDensity_Yellow", 0},  {399, "MiddleDensity_Yellow", 8},  {400, "HighDensity_Yellow", 16},
    {401, "LowDensity_Black", 0},   {402, "MiddleDensity_Black", 8},   {403, "HighDensity_Black", 16},
};

const DensityRow* DensityOf(WORD id) {
  for (const DensityRow& row : kDensities)
    if (row.id == id) return &row;
  return nullptr;
}

// Levels -3 to 3 and the bit each one stands for.
struct LevelBit {
  int level;
  int bit;
};
constexpr LevelBit kLevelBits[] = {{-3, 1}, {-2, 2}, {-1, 4}, {0, 8}, {1, 16}, {2, 32}, {3, 64}};

}  // namespace

void CDdmAdpt_FixedQuality::GetIDList(std::vector<WORD>& ids) {
  for (const DensityRow& row : kDensities) ids.push_back(row.id);
}

HRESULT CDdmAdpt_FixedQuality::GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) {
  const DensityRow* row = DensityOf(id);
  std::string option;
  if (!row || FAILED(ReadOption(devmode, size, row->feature, option))) return E_FAIL;
  const int level = static_cast<int>(StringToUInt(option));
  int bit = 8;
  for (const LevelBit& entry : kLevelBits)
    if (entry.level == level) bit = entry.bit;
  if (value) *value = bit << row->shift;
  return S_OK;
}

HRESULT CDdmAdpt_FixedQuality::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  const DensityRow* row = DensityOf(id);
  if (!row) return E_FAIL;
  const int bit = value >> row->shift;
  int level = 0;
  for (const LevelBit& entry : kLevelBits)
    if (entry.bit == bit) level = entry.level;
  return WriteOption(devmode, size, row->feature, std::to_string(level));
}

bool CDdmAdpt_FixedQuality::GetOptionValues(WORD id, std::vector<int>& values) {
  const DensityRow* row = DensityOf(id);
  const int shift = row ? row->shift : 0;
  for (const LevelBit& entry : kLevelBits) values.push_back(entry.bit << shift);
  return true;
}

// ---------------------------------------------------------------------------
// Derived values
// ---------------------------------------------------------------------------

HRESULT CDdmAdpt_AdjustObject::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  int per_object = 0;
  if (FAILED(ReadID(devmode, size, 1314, &per_object))) return E_FAIL;
  // A group contributes when one of its IDs reads a value other than 0.
  const auto group = [&](std::initializer_list<WORD> ids) {
    for (WORD id : ids) {
      int read = 0;
      if (ReadID(devmode, size, id, &read) == S_OK && read != 0) return true;
    }
    return false;
  };
  int bits = 0;
  if (per_object == 1) {
    if (group({275, 279, 283})) bits |= 1;
    if (group({276, 280, 284})) bits |= 2;
    if (group({277, 281, 285})) bits |= 4;
  } else if (group({274, 278, 282})) {
    bits = 7;
  }
  if (value) *value = bits;
  return S_OK;
}

bool CDdmAdpt_AdjustObject::GetOptionValues(WORD, std::vector<int>& values) {
  AppendValues(values, {0, 1, 2});
  return true;
}

HRESULT CDdmAdpt_FewColorPrint::GetInteger(DEVMODEW*, DWORD, WORD id, int* value) {
  if (!value) return S_OK;
  if (id == 5126) *value = 516;
  if (id == 5153) {
    std::string pdl;
    *value = CurrentOption("PDLKind", pdl) && pdl == "PCL" ? 0 : 1;
  }
  return S_OK;
}

HRESULT CDdmAdpt_GradationEnhance::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  const bool listed = IsListedModelFamily(FamilyFromID(devmode, size));
  std::string option;
  if (FAILED(ReadOption(devmode, size, "GradationCorrection", option))) return E_FAIL;
  const bool on = option == "On";
  if (value) *value = (on != listed) ? 1 : 0;
  return S_OK;
}

HRESULT CDdmAdpt_GradationEnhance::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  const bool listed = IsListedModelFamily(FamilyFromID(devmode, size));
  const bool on = listed ? value == 0 : value == 1;
  return WriteOption(devmode, size, "GradationCorrection", on ? "On" : "Off");
}

bool CDdmAdpt_GradationEnhance::GetOptionValues(WORD, std::vector<int>& values) {
  AppendValues(values, {0, 1});
  return true;
}

// ---------------------------------------------------------------------------
// Keyword adapters
// ---------------------------------------------------------------------------

namespace {

constexpr const char* kJobTypes[] = {"NormalPrint",   "SecurePrint",  "SamplePrint",
                                     "SaveToMailBox", "DelayedPrint", "Fax"};

}  // namespace

HRESULT CDdmAdpt_PrintType::GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) {
  std::string option;
  if (FAILED(ReadOption(devmode, size, "JobType", option))) return E_FAIL;
  int job_type = -1;
  for (int i = 0; i < 6; ++i)
    if (option == kJobTypes[i]) job_type = i;
  const bool form = option == "Form";
  if (job_type < 0 && !form) return E_FAIL;
  if (id == 334) {
    if (value) *value = form ? 0 : job_type;
    return S_OK;
  }
  if (id == 336) {
    if (value) *value = form ? 1 : 0;
    return S_OK;
  }
  return E_FAIL;
}

HRESULT CDdmAdpt_PrintType::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  if (id == 334 && value >= 0 && value <= 5) {
    WriteOption(devmode, size, "JobType", kJobTypes[value]);
    return S_OK;
  }
  if (id == 336 && (value == 0 || value == 1)) {
    if (value == 1) WriteOption(devmode, size, "JobType", "Form");
    return S_OK;
  }
  return E_FAIL;
}

bool CDdmAdpt_PrintType::GetOptionValues(WORD id, std::vector<int>& values) {
  if (id == 334) {
    AppendValues(values, {0, 1, 2, 3, 4});
    if (IsOptionAvailable("JobType", "Fax")) values.push_back(5);
    return true;
  }
  if (id == 336) {
    AppendValues(values, {0, 1});
    return true;
  }
  return false;
}

HRESULT CDdmAdpt_ConfigEnableBidi::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  std::string set;
  if (FAILED(ReadOption(devmode, size, "pfsst_FeatureSet", set))) return E_FAIL;
  std::string option;
  const char* feature = set == "MN" ? "BiDirectionalCommunication" : "GetTrayInfomation";
  if (FAILED(ReadOption(devmode, size, feature, option))) return E_FAIL;
  if (value) *value = option == "On" ? 1 : 0;
  return S_OK;
}

HRESULT CDdmAdpt_ConfigEnableBidi::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  if (value != 0 && value != 1) return E_FAIL;
  std::string set;
  if (FAILED(ReadOption(devmode, size, "pfsst_FeatureSet", set))) set.clear();
  const char* feature = set == "MN" ? "BiDirectionalCommunication" : "GetTrayInfomation";
  return WriteOption(devmode, size, feature, value == 1 ? "On" : "Off");
}

bool CDdmAdpt_ConfigEnableBidi::GetOptionValues(WORD, std::vector<int>& values) {
  AppendValues(values, {0, 1});
  return true;
}

HRESULT CDdmAdpt_TonerSave::GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) {
  std::string option;
  if (FAILED(ReadOption(devmode, size, "TonerSave", option))) return E_FAIL;
  int read = 0;
  if (id == 1320) {
    read = option == "Off" ? 0 : 1;
  } else if (id == 29199) {
    if (option == "Light") read = 1;
    if (option == "Lighter" || option == "On") read = 2;
    if (option == "Lightest") read = 3;
  } else {
    return E_FAIL;
  }
  if (value) *value = read;
  return S_OK;
}

HRESULT CDdmAdpt_TonerSave::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  if (id != 1320 && id != 29199) return E_FAIL;
  std::string kind;
  if (FAILED(ReadOption(devmode, size, "pfsst_TonerSave", kind))) kind.clear();
  int switched = 0;
  if (ReadID(devmode, size, 1320, &switched) != S_OK) switched = 0;
  const char* write = nullptr;
  if (id == 1320) {
    if (value == 0) {
      write = "Off";
    } else if (kind == "Off") {
      write = "On";
    } else if (switched == 0) {
      write = "Lighter";
    }
  } else if (kind == "On") {
    write = value == 1 ? "Light" : value == 2 ? "Lighter" : value == 3 ? "Lightest" : "Off";
  }
  if (write) WriteOption(devmode, size, "TonerSave", write);
  return S_OK;
}

bool CDdmAdpt_TonerSave::GetOptionValues(WORD id, std::vector<int>& values) {
  if (id == 1320) {
    AppendValues(values, {0, 1});
    return true;
  }
  if (id == 29199) {
    AppendValues(values, {0, 1, 2, 3});
    return true;
  }
  return false;
}

HRESULT CDdmAdpt_PdlKeywordList::FeatureFor(DEVMODEW* devmode, DWORD size, const char** feature) {
  std::string pdl;
  if (FAILED(ReadOption(devmode, size, "PDLKind", pdl))) return E_FAIL;
  *feature = pdl == "PS" ? ps_feature_ : feature_;
  return S_OK;
}

HRESULT CDdmAdpt_PdlKeywordList::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  const char* feature = nullptr;
  if (FAILED(FeatureFor(devmode, size, &feature))) return E_FAIL;
  std::string option;
  if (FAILED(ReadOption(devmode, size, feature, option))) return E_FAIL;
  for (std::size_t i = 0; i < count_; ++i) {
    if (option == keywords_[i].option) {
      if (value) *value = keywords_[i].value;
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT CDdmAdpt_PdlKeywordList::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  const char* feature = nullptr;
  if (FAILED(FeatureFor(devmode, size, &feature))) return E_FAIL;
  for (std::size_t i = 0; i < count_; ++i)
    if (keywords_[i].value == value) return WriteOption(devmode, size, feature, keywords_[i].option);
  return E_FAIL;
}

bool CDdmAdpt_PdlKeywordList::GetOptionValues(WORD, std::vector<int>& values) {
  for (std::size_t i = 0; i < count_; ++i) values.push_back(keywords_[i].value);
  return true;
}

namespace {

constexpr CDdmAdpt_PdlKeywordList::Keyword kColorTemperatures[] = {{"5000K", 0}, {"6500K", 1}, {"9300K", 2}};
constexpr CDdmAdpt_PdlKeywordList::Keyword kGammas[] = {
    {"Lightest", 0}, {"Light", 1}, {"Standard", 2}, {"Dark", 3}, {"Darkest", 4}};

}  // namespace

CDdmAdpt_ColorTemperature::CDdmAdpt_ColorTemperature(IDeviceModelMgr* manager)
    : CDdmAdpt_PdlKeywordList(manager, 287, "ProColorTemperature", "RGBColorTemperature", kColorTemperatures,
                              std::size(kColorTemperatures)) {}

CDdmAdpt_GammaCorrection::CDdmAdpt_GammaCorrection(IDeviceModelMgr* manager)
    : CDdmAdpt_PdlKeywordList(manager, 288, "ProGammaCorrection", "RGBGammaCorrection", kGammas, std::size(kGammas)) {}

void CDdmAdpt_NegativeImage::GetIDList(std::vector<WORD>& ids) {
  std::string imager;
  if (CurrentOption("pfsst_ImagerType", imager) && imager == "Mono") ids.push_back(29215);
}

HRESULT CDdmAdpt_NegativeImage::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  std::string option;
  if (FAILED(ReadOption(devmode, size, "NegativeImage", option))) return E_FAIL;
  if (value) *value = option == "True" ? 1 : 0;
  return S_OK;
}

HRESULT CDdmAdpt_NegativeImage::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  return WriteOption(devmode, size, "NegativeImage", value == 1 ? "True" : "False");
}

bool CDdmAdpt_NegativeImage::GetOptionValues(WORD, std::vector<int>& values) {
  AppendValues(values, {1, 0});
  return true;
}

HRESULT CDdmAdpt_ICMMode::GetInteger(DEVMODEW* devmode, DWORD size, WORD, int* value) {
  std::string mode;
  if (FAILED(ReadOption(devmode, size, "GraphicsMode", mode))) return E_FAIL;
  if (mode == "General") {
    if (value) *value = 2;
    return S_OK;
  }
  if (mode != "Expert") return S_OK;
  std::string adjustment;
  if (FAILED(ReadOption(devmode, size, "ImageAdjustmentMode", adjustment))) return E_FAIL;
  int read = 0;
  if (adjustment == "CMSAdjustment") read = 1;
  if (adjustment == "ICMAdjustment") read = 3;
  if (adjustment == "ComplementaryColorConversion") read = 4;
  if (read != 0 && value) *value = read;
  return S_OK;
}

HRESULT CDdmAdpt_ICMMode::SetInteger(DEVMODEW* devmode, DWORD size, WORD, int value) {
  const char* adjustment = value == 1   ? "CMSAdjustment"
                           : value == 3 ? "ICMAdjustment"
                           : value == 4 ? "ComplementaryColorConversion"
                                        : nullptr;
  if (!adjustment) return WriteOption(devmode, size, "GraphicsMode", "General");
  WriteOption(devmode, size, "GraphicsMode", "Expert");
  return WriteOption(devmode, size, "ImageAdjustmentMode", adjustment);
}

bool CDdmAdpt_ICMMode::GetOptionValues(WORD id, std::vector<int>& values) {
  if (id != 293) return false;
  AppendValues(values, {1, 2, 3, 4});
  return true;
}

}  // namespace Qvpf
