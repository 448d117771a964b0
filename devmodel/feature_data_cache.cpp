/*
 * Turns the features of a device description into 12-byte layout records and moves blocks of them
 * to and from printer data. When building, a feature's type text is parsed and looked up in one
 * table, its child positions are taken, and a layout pass gives the finished list its offsets.
 * When reading, a block is fetched only under a matching id, and its records are checked against
 * the same table and the description before the caller gets them. The cache class holds no state,
 * and writing a block leaves the id values untouched.
 */
#include "devmodel/feature_data_cache.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>

#include "common/number_text.h"
#include "common/printer_data.h"
#include "devmodel/attribute_cache.h"

namespace Qvpf {

namespace {

struct TypeRow {
  const char* word;
  BYTE code;
  BYTE size;
};
// Both lookups below search this table, one by word and one by code, so building and reading agree
// on every width. A BIT element has size 0 and adds nothing to the running offset, so the value
// after it gets the same offset. STR counts 2 bytes per element: "STR(64)" takes 128 bytes.
constexpr TypeRow kTypes[] = {
    {"CHAR", kDataTypeChar, 1},   {"SHORT", kDataTypeShort, 2},   {"LONG", kDataTypeLong, 4},
    {"FLOAT", kDataTypeFloat, 4}, {"DOUBLE", kDataTypeDouble, 8}, {"BOOL", kDataTypeBool, 1},
    {"BIT", kDataTypeBit, 0},     {"BYTE", kDataTypeByte, 1},     {"WORD", kDataTypeWord, 2},
    {"DWORD", kDataTypeDword, 4}, {"STR", kDataTypeStr, 2},
};

constexpr DWORD kHeaderSize = sizeof(FeatureDataCacheHeader);
constexpr DWORD kEntrySize = sizeof(FeatureDataCacheEntry);

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  std::size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string::npos) return {};
  std::size_t end = text.find_last_not_of(blanks);
  return text.substr(begin, end - begin + 1);
}

// A 4-byte id value; false when it is absent or shorter.
bool ReadId(HANDLE printer, const char16_t* name, DWORD* id) {
  DWORD size = 0;
  std::unique_ptr<BYTE[]> value = GetPrinterDataAlloc(printer, name, &size);
  // A longer value passes too; its first four bytes are the id.
  if (!value || size < sizeof(DWORD)) return false;
  std::memcpy(id, value.get(), sizeof(DWORD));
  return true;
}

// The position of the child entry from the first child of the feature.
bool ChildPosition(CDeviceDescription_PlugIn* description, const NodeHandle& feature, const NodeHandle& child,
                   DWORD* position) {
  DWORD first = description->GetFirstChildIndex(&feature);
  // Index 0 means that the feature has no children. The order check keeps the unsigned subtraction
  // below from wrapping: with the first child at node 120, a child at 123 has position 3.
  if (first == 0 || child.node < first) return false;
  *position = child.node - first;
  return true;
}

}  // namespace

bool LookupFeatureDataType(const std::string& type_word, BYTE* code, BYTE* size) {
  for (const auto& row : kTypes) {
    // The match is exact, so a lower-case or untrimmed word is not found.
    if (type_word == row.word) {
      if (code) *code = row.code;
      if (size) *size = row.size;
      return true;
    }
  }
  return false;
}

bool FeatureDataTypeSize(BYTE code, BYTE* size) {
  for (const auto& row : kTypes) {
    // The caller masks the flag bits off first; a code that still carries them matches no row.
    if (row.code == code) {
      if (size) *size = row.size;
      return true;
    }
  }
  return false;
}

bool ParseDataTypeText(const std::string& text, std::string& type_word, WORD* count) {
  std::size_t open = text.find('(');
  // Without a parenthesis `open` is npos and the whole text becomes the word. The word is not
  // checked here: "(4)" gives an empty word and true, and LookupFeatureDataType then refuses it.
  std::string word = Trim(text.substr(0, open));
  WORD elements = 1;
  if (open != std::string::npos) {
    std::size_t close = text.find(')', open);
    if (close == std::string::npos || !Trim(text.substr(close + 1)).empty()) return false;
    DWORD number = 0;
    std::string digits = Trim(text.substr(open + 1, close - open - 1));
    // The upper bound makes the cast to WORD below lossless.
    if (digits.empty() || !ParseUnsignedDecimal(digits, &number) || number == 0 || number > 0xFFFF) return false;
    elements = static_cast<WORD>(number);
  }
  // The outputs are written only once the whole text has been accepted, so a failed parse leaves
  // the caller's values alone.
  type_word = word;
  if (count) *count = elements;
  return true;
}

const char16_t* FeatureDataCacheValueName(const std::string& data_type, const std::string& kind) {
  if (data_type == "OEMDM_MUST") return kFeatureDataCacheDevmode;
  if (data_type == "PRINTERDATA") return kFeatureDataCachePrinterData;
  if (data_type == "OEMDM") return kFeatureDataCacheNonDev;
  if (data_type == "TEMPORARY") return kFeatureDataCacheTemp;
  // An unknown kind falls out of this branch, matches no later test and ends at the null return.
  if (data_type == "EXTERNAL") {
    if (kind == "DOC_PROPERTY") return kFeatureDataCacheUserInfoDocProp;
    if (kind == "PRINTER_PROPERTY") return kFeatureDataCacheUserInfoPrnProp;
    if (kind == "POPUP") return kFeatureDataCacheUserInfoPopUp;
  }
  if (data_type == "EXTERNAL_PRINTERDATA") {
    if (kind == "DEVICE_OPTIONS") return kFeatureDataCacheUserDeviceOptions;
    if (kind == "DEVICE_COMMUNICATION") return kFeatureDataCacheUserDeviceCommunication;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// CFeatureDataCache
// ---------------------------------------------------------------------------
bool CFeatureDataCache::IsFeatureDataCacheIdCurrent(HANDLE printer, DWORD expected_id) {
  DWORD id = 0;
  if (!ReadId(printer, kFeatureDataCacheId, &id)) return expected_id == 0;
  return id == expected_id;
}

std::unique_ptr<BYTE[]> CFeatureDataCache::GetFeatureDataCacheIfCurrent(HANDLE printer, const WCHAR* name, DWORD* size,
                                                                        DWORD expected_id) {
  // The id is compared before the block is read, so a stale block is never fetched. `*size` is
  // written only on success.
  if (!name || !IsFeatureDataCacheIdCurrent(printer, expected_id)) return nullptr;
  DWORD value_size = 0;
  std::unique_ptr<BYTE[]> block = GetPrinterDataAlloc(printer, name, &value_size);
  if (!block) return nullptr;
  if (size) *size = value_size;
  return block;
}

bool CFeatureDataCache::IsFeatureDataCacheConsistent(HANDLE printer) {
  DWORD id = 0;
  if (!ReadId(printer, kFeatureDataCacheId, &id)) id = 0;
  DWORD check = 0;
  if (!ReadId(printer, kFeatureDataCacheIdCheck, &check)) return id == 0;
  return id == check;
}

bool CFeatureDataCache::SetFeatureDataCache(HANDLE printer, const WCHAR* name, const void* entries, DWORD size) {
  if (!name || (size > 0 && !entries)) return false;
  // Keeps the sum of size and header from wrapping to a small allocation that the copy below would
  // overrun.
  if (size > std::numeric_limits<DWORD>::max() - kHeaderSize) return false;
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size + kHeaderSize]());
  if (!block) return false;
  // With no entries the value is just these 8 bytes, which ReadFeatureDataCacheEntries accepts as
  // an empty list, unlike an absent value.
  const FeatureDataCacheHeader header{0, 1, static_cast<BYTE>(kHeaderSize), 0};
  std::memcpy(block.get(), &header, kHeaderSize);
  if (size) std::memcpy(block.get() + kHeaderSize, entries, size);
  return SetPrinterDataBinaryRaw(printer, name, block.get(), size + kHeaderSize);
}

// ---------------------------------------------------------------------------
// Building entries
// ---------------------------------------------------------------------------
bool MakeFeatureDataCacheEntry(CDeviceDescription_PlugIn* description, const NodeHandle& feature,
                               FeatureDataCacheEntry& entry, std::string* dm_order) {
  if (!description || feature.node == 0) return false;
  FeatureDataCacheEntry made{};
  made.node = feature.node;

  // A feature without "*DataType:" is stored as one DWORD, 4 bytes wide.
  std::string type_word = "DWORD";
  WORD count = 1;
  if (const char* data_type = GetCachedFeatureAttribute(description, feature, "*DataType:")) {
    if (!ParseDataTypeText(data_type, type_word, &count)) return false;
  }
  BYTE code = 0, size = 0;
  if (!LookupFeatureDataType(type_word, &code, &size)) return false;
  made.count = count;
  made.element_size = size;
  // The type code fills the low six bits and the two marks are added above it: an encrypted
  // PickOne DWORD gets 0x09 | 0x40 | 0x80 = 0xC9.
  made.flags = code;
  if (const char* security = GetCachedFeatureAttribute(description, feature, "*Security:");
      security && std::strcmp(security, "Encrypt") == 0) {
    made.flags |= kFeatureDataCacheEncrypted;
  }
  if (const char* input = GetCachedFeatureAttribute(description, feature, "*InputType:");
      input && std::strcmp(input, "PickOne") == 0) {
    made.flags |= kFeatureDataCachePickOne;
  }

  NodeHandle child;
  // "*Option:" is searched only when there is no "*DefaultOption:". One of the two must exist,
  // because the entry records the default as a child position.
  if (description->FindByKey(&feature, &child, "*DefaultOption:", 0) != S_OK &&
      description->FindByKey(&feature, &child, "*Option:", 0) != S_OK) {
    return false;
  }
  DWORD position = 0;
  // The entry keeps the position in one byte, so a child further down cannot be recorded and the
  // feature is refused.
  if (!ChildPosition(description, feature, child, &position) || position > 0xFF) return false;
  made.default_position = static_cast<BYTE>(position);

  std::string order;
  if (description->FindByKey(&feature, &child, "*DMOrder:", 0) == S_OK) {
    if (!ChildPosition(description, feature, child, &position) || position > 0xFF) return false;
    made.dm_order_position = static_cast<BYTE>(position);
    // Position 0 also stands for "no *DMOrder:": such an entry has no order text.
    if (const char* text = description->GetNodeValue(&child); text && position != 0) order = text;
  }
  // Both outputs are assigned after the last check, so a refused feature leaves them as they were.
  entry = made;
  if (dm_order) *dm_order = std::move(order);
  return true;
}

bool LayoutFeatureDataCacheEntries(std::vector<FeatureDataCacheItem>& items, bool by_dm_order, DWORD* data_size) {
  if (by_dm_order) {
    // Byte by byte, as unsigned bytes; features of equal order keep their order.
    std::stable_sort(items.begin(), items.end(), [](const FeatureDataCacheItem& a, const FeatureDataCacheItem& b) {
      // The order is that of text, not of numbers: "10" comes before "9".
      return a.dm_order < b.dm_order;
    });
  }
  DWORD offset = 0;
  for (auto& item : items) {
    // Only the start of a value must fit in 16 bits, so the last one may end beyond that. Values
    // of 65535 and 4 bytes get offsets 0 and 65535 and a data size of 65539; a third value would
    // fail.
    if (offset > 0xFFFF) return false;
    item.entry.offset = static_cast<WORD>(offset);
    // A DWORD, an STR(64) and a BYTE in this order get offsets 0, 4 and 132, with a data size of
    // 133.
    offset += static_cast<DWORD>(item.entry.count) * item.entry.element_size;
  }
  if (data_size) *data_size = offset;
  return true;
}

bool BuildDevmodeFeatureLayout(CDeviceDescription_PlugIn* description, const char* keyword_map_key,
                               std::vector<FeatureDataCacheItem>& items, DWORD* data_size) {
  items.clear();
  if (data_size) *data_size = 0;
  std::vector<NodeHandle> features;
  if (!description || description->FindChild(nullptr, "*Feature:", features) != S_OK) return false;
  for (const NodeHandle& feature : features) {
    const char* data_type = GetCachedFeatureAttribute(description, feature, "*OEMDataType:");
    if (!data_type || std::strcmp(data_type, "OEMDM_MUST") != 0) continue;
    // A null or empty key turns this filter off, and mapped features are then laid out too.
    if (keyword_map_key && *keyword_map_key) {
      NodeHandle map;
      if (description->FindByKey(&feature, &map, keyword_map_key, 0) == S_OK) continue;
    }
    FeatureDataCacheItem item;
    // A feature that cannot be recorded is left out without failing the whole layout.
    if (MakeFeatureDataCacheEntry(description, feature, item.entry, &item.dm_order)) items.push_back(std::move(item));
  }
  // A failed layout has already sorted the items and set some offsets, so the partial list is
  // dropped.
  if (!LayoutFeatureDataCacheEntries(items, true, data_size)) {
    items.clear();
    if (data_size) *data_size = 0;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Reading a stored block
// ---------------------------------------------------------------------------
bool ReadFeatureDataCacheEntries(const BYTE* block, DWORD size, CDeviceDescription_PlugIn* description,
                                 std::optional<DWORD> section_size, std::vector<FeatureDataCacheEntry>& entries) {
  entries.clear();
  if (!block || !description || size < kHeaderSize) return false;
  FeatureDataCacheHeader header;
  std::memcpy(&header, block, kHeaderSize);
  // A header longer than 8 bytes is accepted, and the entries are then read from where it ends.
  // The upper bound keeps the subtraction for the count from wrapping.
  if (header.format != 1 || header.header_length < kHeaderSize || header.header_length > size) return false;

  std::vector<NodeHandle> features;
  if (description->FindChild(nullptr, "*Feature:", features) != S_OK) return false;
  std::set<DWORD> feature_nodes;
  for (const auto& h : features) feature_nodes.insert(h.node);

  // The division drops a trailing piece: a 38-byte block with an 8-byte header holds two entries
  // and 6 ignored bytes.
  const DWORD count = (size - header.header_length) / kEntrySize;
  std::vector<FeatureDataCacheEntry> read;
  read.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    FeatureDataCacheEntry e;
    std::memcpy(&e, block + header.header_length + i * kEntrySize, kEntrySize);
    if (feature_nodes.count(e.node) == 0) return false;
    BYTE expected_size = 0;
    // The mask removes the encrypted and PickOne bits before the lookup: 0xC9 becomes 9, DWORD, so
    // the element size must be 4.
    if (!FeatureDataTypeSize(e.flags & kFeatureDataCacheTypeMask, &expected_size) || e.element_size != expected_size)
      return false;
    if (section_size) {
      // The end is exclusive: an STR(64) at offset 4 ends at 132, which fits a section of 132
      // bytes but not one of 131.
      const std::uint64_t end = std::uint64_t{e.offset} + std::uint64_t{e.count} * e.element_size;
      if (end > *section_size) return false;
    }
    read.push_back(e);
  }
  // The caller's list is filled only after every entry has passed; one bad entry rejects the whole
  // block.
  entries = std::move(read);
  return true;
}

}  // namespace Qvpf
