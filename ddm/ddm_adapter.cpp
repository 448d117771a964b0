/*
 * Answers reads and writes of driver settings by 16-bit ID, turning an ID's value into a feature's
 * option keyword and back. The base class fails value operations by default and builds its ANSI
 * and pooled string calls on the wide-string pair, so a derived adapter supplies just the
 * accessors it supports. Storage stays behind the manager pointer, to which the helpers forward.
 * The table adapter converts by scanning static rows, where row order decides between equal
 * values. Registration gives ownership to a list and lookups to a map of raw pointers to the same
 * adapters.
 */
#include "ddm/ddm_adapter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/code_page_conversion.h"
#include "common/number_text.h"
#include "devmodel/idevice_model_mgr.h"

namespace Qvpf {

// The manager is borrowed, not owned, so it must outlive the adapter. For text the size is kept in
// characters: a byte_size of 64 gives 32. A type outside the four cases keeps size 0 and the
// integer kind, unless a derived class overrides the queries to answer per ID.
CDdmAdapter::CDdmAdapter(IDeviceModelMgr* manager, int data_type, unsigned byte_size)
    : manager_(manager), data_type_(data_type), size_(0), kind_(kDdmKindInteger) {
  switch (data_type) {
    case kDdmTypePickOne:
    case kDdmTypeInteger:
      size_ = 4;
      break;
    case kDdmTypeText:
      size_ = byte_size / 2;
      kind_ = kDdmKindString;
      break;
    case kDdmTypeLogfont:
      size_ = kDdmLogfontSize;
      kind_ = kDdmKindLogfont;
      break;
    default:
      break;
  }
}

CDdmAdapter::~CDdmAdapter() = default;

// The set is filled on first use because GetIDList is pure virtual and cannot be called from the
// base constructor. Later changes to the list are not noticed.
bool CDdmAdapter::HandlesID(WORD id) {
  if (!id_set_built_) {
    std::vector<WORD> ids;
    GetIDList(ids);
    id_set_.insert(ids.begin(), ids.end());
    id_set_built_ = true;
  }
  return id_set_.count(id) != 0;
}

// These defaults fail without touching their output arguments.
HRESULT CDdmAdapter::SetInteger(DEVMODEW*, DWORD, WORD, int) { return E_FAIL; }
HRESULT CDdmAdapter::GetInteger(DEVMODEW*, DWORD, WORD, int*) { return E_FAIL; }
HRESULT CDdmAdapter::SetLogFontW(WORD, LOGFONTW) { return E_FAIL; }
HRESULT CDdmAdapter::SetLogFont(WORD, LOGFONTA) { return E_FAIL; }
HRESULT CDdmAdapter::GetLogFontW(WORD, LOGFONTW*) { return E_FAIL; }
HRESULT CDdmAdapter::GetLogFont(WORD, LOGFONTA*) { return E_FAIL; }
bool CDdmAdapter::GetOptionValues(WORD, std::vector<int>&) { return false; }
HRESULT CDdmAdapter::GetWideString(DEVMODEW*, DWORD, WORD, std::u16string&) { return E_FAIL; }
HRESULT CDdmAdapter::SetWideString(DEVMODEW*, DWORD, WORD, const std::u16string&) { return E_FAIL; }

unsigned CDdmAdapter::GetDataType(WORD, int* kind) {
  if (kind) *kind = kind_;
  return size_;
}

bool CDdmAdapter::GetValueInfo(WORD, std::string& feature, int* data_type, unsigned* byte_size) {
  feature.clear();
  if (data_type) *data_type = data_type_;
  // Turns the stored character count back into bytes. An odd byte_size was rounded down on the way
  // in, so 65 is reported as 64.
  if (byte_size) *byte_size = data_type_ == kDdmTypeText ? size_ * 2 : size_;
  return true;
}

HRESULT CDdmAdapter::SetString(DEVMODEW* devmode, DWORD size, WORD id, const char* text, DWORD length) {
  std::string feature;
  int data_type = 0;
  unsigned byte_size = 0;
  // GetValueInfo is virtual, so the text test applies to this ID and not to the adapter as a
  // whole; one adapter can serve both text and integer IDs.
  if (!GetValueInfo(id, feature, &data_type, &byte_size) || data_type != kDdmTypeText) return E_FAIL;
  if (length > byte_size / 2) return E_FAIL;
  if (!text) return E_FAIL;
  return SetWideString(devmode, size, id, AnsiToWide(text));
}

HRESULT CDdmAdapter::GetString(DEVMODEW* devmode, DWORD size, WORD id, const WCHAR** text) {
  std::string feature;
  int data_type = 0;
  unsigned byte_size = 0;
  if (!GetValueInfo(id, feature, &data_type, &byte_size) || data_type != kDdmTypeText) return E_FAIL;
  std::u16string value;
  const HRESULT hr = GetWideString(devmode, size, id, value);
  if (FAILED(hr)) return hr;
  // Inserting into a std::set does not move its existing elements, so pointers handed out earlier
  // stay valid. Equal texts share one entry, and the pool grows with each distinct text read.
  const auto pooled = string_pool_.insert(std::move(value)).first;
  if (text) *text = pooled->c_str();
  return S_OK;
}

HRESULT CDdmAdapter::GetStringBuffer(DEVMODEW* devmode, DWORD size, WORD id, char* buffer, DWORD* length) {
  std::string feature;
  int data_type = 0;
  unsigned byte_size = 0;
  if (!GetValueInfo(id, feature, &data_type, &byte_size) || data_type != kDdmTypeText || !length) return E_FAIL;
  const DWORD capacity = byte_size / 2;
  // A short buffer is refused before the setting is read, and the caller can retry with the
  // returned length. For a 64-byte text, a length of 20 comes back as 32.
  if (*length < capacity) {
    *length = capacity;
    return E_FAIL;
  }
  if (!buffer) return E_FAIL;
  std::u16string value;
  const HRESULT hr = GetWideString(devmode, size, id, value);
  if (FAILED(hr)) return hr;
  std::string ansi = WideToAnsi(value);
  // Length 0 gets this far only when the capacity is 0 as well. There is no room even for a
  // terminator, and the subtraction below would wrap around.
  if (*length == 0) return value.empty() ? S_OK : E_FAIL;
  // Cut at a character boundary so that the copy ends in a terminator.
  const WORD room = static_cast<WORD>(std::min<DWORD>(*length - 1, 0xFFFF));
  // The room leaves one byte for the terminator. Only a pointer is passed, so the string object
  // keeps its old size and the kept length has to be measured again.
  TruncateMultiByteString(room, ansi.data());
  const std::size_t kept = std::strlen(ansi.c_str());
  std::memcpy(buffer, ansi.c_str(), kept);
  buffer[kept] = '\0';
  // Text that shrank to nothing counts as a failure, though the buffer already holds an empty
  // string.
  if (kept == 0 && !value.empty()) return E_FAIL;
  return S_OK;
}

bool CDdmAdapter::IsOptionAvailable(const char* feature, const char* option) {
  if (!feature || !option) return false;
  std::vector<std::string> options;
  if (!ListOptions(feature, options)) return false;
  return std::find(options.begin(), options.end(), option) != options.end();
}

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

HRESULT CDdmAdapter::ReadOption(DEVMODEW* devmode, DWORD size, const char* feature, std::string& option) {
  const char* text = nullptr;
  const HRESULT hr = manager_->GetOptionFromDevmode(devmode, size, feature, &text);
  if (FAILED(hr)) return hr;
  // Success with a null option must be caught here, since a std::string cannot be assigned from
  // null.
  if (!text) return E_FAIL;
  option = text;
  return S_OK;
}

HRESULT CDdmAdapter::WriteOption(DEVMODEW* devmode, DWORD size, const char* feature, const char* option) {
  return manager_->SetOptionInDevmode(devmode, size, feature, option);
}

bool CDdmAdapter::CurrentOption(const char* feature, std::string& option) {
  // Compares with S_OK exactly, so another success code such as S_FALSE counts as no option.
  return manager_->GetOptionString(feature, option) == S_OK;
}

HRESULT CDdmAdapter::ReadID(DEVMODEW* devmode, DWORD size, WORD id, int* value) {
  return manager_->GetIntegerByID(devmode, size, id, value);
}

HRESULT CDdmAdapter::WriteID(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  return manager_->SetIntegerByID(devmode, size, id, value);
}

bool CDdmAdapter::FeatureAttribute(const char* feature, const char* attribute, std::string& value) {
  std::vector<std::string> values;
  if (FAILED(manager_->GetFeatureAttributeValues(feature, attribute, values)) || values.empty()) return false;
  value = values.front();
  return true;
}

bool CDdmAdapter::OptionAttribute(const char* feature, const char* option, const char* attribute, std::string& value) {
  std::vector<std::string> values;
  if (FAILED(manager_->GetOptionAttributeValues(feature, option, attribute, values)) || values.empty()) return false;
  value = values.front();
  return true;
}

bool CDdmAdapter::OptionDdmMap(const char* feature, const char* option, int* value) {
  std::string text;
  if (!OptionAttribute(feature, option, "*DdmMap:", text)) return false;
  *value = static_cast<int>(StringToUInt(text));
  return true;
}

bool CDdmAdapter::ListOptions(const char* feature, std::vector<std::string>& options) {
  return manager_->GetOptionNames(feature, options, 0) == S_OK;
}

DEVMODEW* CDdmAdapter::PublicDevmodeUpTo(DEVMODEW* devmode, DWORD size, std::size_t end) {
  // dmSize itself must be readable before it is believed.
  constexpr std::size_t kDmSizeEnd = offsetof(DEVMODEW, dmSize) + sizeof(WORD);
  // With dmSize ending at byte 70, an `end` of 40 still needs 70 bytes. The size applies to a
  // caller's DEVMODE alone and is not consulted for the manager's own.
  if (devmode && size < std::max(end, kDmSizeEnd)) return nullptr;
  if (!devmode) devmode = manager_->GetPublicDevmode();
  // A large enough buffer is not sufficient: with `end` 76, a dmSize of 72 gives null even if the
  // caller passed 220 bytes.
  if (!devmode || devmode->dmSize < std::max(end, kDmSizeEnd)) return nullptr;
  return devmode;
}

WORD CDdmAdapter::FamilyFromID(DEVMODEW* devmode, DWORD size) {
  int model = 0;
  if (ReadID(devmode, size, 5137, &model) != S_OK) return 0;
  // Clears the low four bits and all above bit 15, so 0x1234 becomes 0x1230. Models below 16 also
  // give 0, the same answer as a failed read.
  return static_cast<WORD>(static_cast<DWORD>(model) & 0xFFF0);
}

WORD CDdmAdapter::FamilyFromDescription() {
  std::string text;
  if (FAILED(manager_->GetGlobalAttributeString("*ModelID:", text))) return 0;
  return static_cast<WORD>(StringToUInt(text) & 0xFFF0);
}

// ---------------------------------------------------------------------------
// Table adapters
// ---------------------------------------------------------------------------

int CDdmAdpt_MultiIDs::ColumnOf(WORD id) const {
  // ID 0 is turned away first because unused id2 and id3 hold 0 and would match it.
  if (!record_ || id == 0) return 0;
  if (id == record_->id1) return 1;
  if (id == record_->id2) return 2;
  if (id == record_->id3) return 3;
  return 0;
}

int CDdmAdpt_MultiIDs::ValueIn(const DdmOptionRow& row, int column) {
  // Any column other than 1 or 2 reads value3, so callers must reject column 0 beforehand.
  return column == 1 ? row.value1 : column == 2 ? row.value2 : row.value3;
}

HRESULT CDdmAdpt_MultiIDs::GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) {
  if (!record_ || !rows_) return E_FAIL;
  std::string option;
  if (FAILED(ReadOption(devmode, size, record_->feature, option))) return E_FAIL;
  const int column = ColumnOf(id);
  if (column == 0) return E_FAIL;
  for (std::size_t i = 0; i < row_count_; ++i) {
    // The keyword must match exactly, including case; an option without a row fails and leaves the
    // value untouched.
    if (option == rows_[i].option) {
      if (value) *value = ValueIn(rows_[i], column);
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT CDdmAdpt_MultiIDs::SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) {
  if (!record_ || !rows_) return E_FAIL;
  const int column = ColumnOf(id);
  if (column == 0) return E_FAIL;
  // Several options may share a value, and the first row wins. With rows A=10 and B=10, reading B
  // gives 10, but writing 10 back selects A.
  for (std::size_t i = 0; i < row_count_; ++i) {
    if (ValueIn(rows_[i], column) == value) return WriteOption(devmode, size, record_->feature, rows_[i].option);
  }
  return E_FAIL;
}

void CDdmAdpt_MultiIDs::GetIDList(std::vector<WORD>& ids) {
  if (!record_) return;
  ids.push_back(record_->id1);
  if (record_->id2 != 0) ids.push_back(record_->id2);
  if (record_->id3 != 0) ids.push_back(record_->id3);
}

bool CDdmAdpt_MultiIDs::GetOptionValues(WORD id, std::vector<int>& values) {
  if (!record_ || !rows_) return false;
  const int column = ColumnOf(id);
  if (column == 0) return false;
  bool appended = false;
  for (std::size_t i = 0; i < row_count_; ++i) {
    const int v = ValueIn(rows_[i], column);
    // The check covers values the caller already had in the vector, so a known ID still returns
    // false when it adds nothing new.
    if (std::find(values.begin(), values.end(), v) == values.end()) {
      values.push_back(v);
      appended = true;
    }
  }
  return appended;
}

void RegisterDdmAdapter(DdmAdapterList& adapters, DdmAdapterMap& map, std::unique_ptr<CDdmAdapter> adapter) {
  if (!adapter) return;
  std::vector<WORD> ids;
  adapter->GetIDList(ids);
  // The mapped address stays valid after the move below, since moving a unique_ptr leaves its
  // object in place. The map must not be used once the list is destroyed. emplace leaves an
  // existing entry alone, and an adapter whose IDs are all taken is still kept in the list.
  for (WORD id : ids)
    if (id != 0) map.emplace(id, adapter.get());
  adapters.push_back(std::move(adapter));
}

CDdmAdapter* FindDdmAdapter(const DdmAdapterMap& map, WORD id) {
  const auto it = map.find(id);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace Qvpf
