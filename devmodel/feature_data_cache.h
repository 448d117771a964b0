// Feature data cache blocks: per settings store, the list of the features the
// store keeps, with the place and width of each value, kept in printer data
// so that both plug-ins and every process agree on the layout without walking
// the description again.
//
// A block is a REG_BINARY value directly under "PrinterDriverData",
// little-endian: an 8-byte FeatureDataCacheHeader (0, format 1, header length
// 8, 0) and then 12-byte FeatureDataCacheEntry records up to the end of the
// value.  Blocks are valid while the printer-data value "FeatureDataCache_ID"
// (4 bytes) holds the source hash of the description in use.
//
// Blocks come from printer data, which other programs can change: readers
// take entries through ReadFeatureDataCacheEntries, which checks the node of
// every entry against the description and its value against the data section
// before anyone uses them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devmodel/device_description.h"
#include "platform/wintypes.h"

namespace Qvpf {

#pragma pack(push, 1)
struct FeatureDataCacheHeader {
  DWORD reserved;      // 0
  WORD format;         // 1
  BYTE header_length;  // 8: the first entry's offset
  BYTE reserved2;      // 0
};

struct FeatureDataCacheEntry {
  DWORD node;              // node number of the feature's "*Feature:" entry
  WORD count;              // elements: the number in parentheses of "*DataType:", else 1
  WORD offset;             // of the value in the store's data
  BYTE default_position;   // of "*DefaultOption:" (else the first "*Option:") among the feature's children
  BYTE dm_order_position;  // of "*DMOrder:" among the feature's children, 0 without one
  BYTE element_size;       // bytes
  BYTE flags;              // bits 0-5 type code, bit 6 encrypted, bit 7 PickOne
};
#pragma pack(pop)
static_assert(sizeof(FeatureDataCacheHeader) == 8);
static_assert(sizeof(FeatureDataCacheEntry) == 12);
static_assert(offsetof(FeatureDataCacheEntry, offset) == 6 && offsetof(FeatureDataCacheEntry, flags) == 11);

inline constexpr BYTE kFeatureDataCacheTypeMask = 0x3F;
inline constexpr BYTE kFeatureDataCacheEncrypted = 0x40;  // "*Security:" is "Encrypt"
inline constexpr BYTE kFeatureDataCachePickOne = 0x80;    // "*InputType:" is "PickOne"

// Type codes of "*DataType:".
enum FeatureDataType : BYTE {
  kDataTypeChar = 0,
  kDataTypeShort = 1,
  kDataTypeLong = 2,
  kDataTypeFloat = 3,
  kDataTypeDouble = 4,
  kDataTypeBool = 5,
  kDataTypeBit = 6,
  kDataTypeByte = 7,
  kDataTypeWord = 8,
  kDataTypeDword = 9,
  kDataTypeStr = 10,
};

// The type code and element size of a "*DataType:" type word ("DWORD");
// false for a word that is not one of the eleven.
bool LookupFeatureDataType(const std::string& type_word, BYTE* code, BYTE* size);
// The element size of a type code; false for a code above 10.
bool FeatureDataTypeSize(BYTE code, BYTE* size);
// Reads "*DataType:" text ("DWORD", "DWORD(4)", "STR (64)") into its type
// word and element count.  False for a count that is not a number from 1 to
// 65535 or text after the closing parenthesis.
bool ParseDataTypeText(const std::string& text, std::string& type_word, WORD* count);

// Printer-data value names of the blocks.
inline constexpr char16_t kFeatureDataCacheDevmode[] = u"FeatureDataCache_Devmode";
inline constexpr char16_t kFeatureDataCachePrinterData[] = u"FeatureDataCache_PrinterData_Ex";
inline constexpr char16_t kFeatureDataCacheNonDev[] = u"FeatureDataCache_NonDev";
inline constexpr char16_t kFeatureDataCacheTemp[] = u"FeatureDataCache_Temp";
inline constexpr char16_t kFeatureDataCacheUserInfoDocProp[] = u"FeatureDataCache_UserInfoDocProp";
inline constexpr char16_t kFeatureDataCacheUserInfoPrnProp[] = u"FeatureDataCache_UserInfoPrnProp";
inline constexpr char16_t kFeatureDataCacheUserInfoPopUp[] = u"FeatureDataCache_UserInfoPopUp";
inline constexpr char16_t kFeatureDataCacheUserDeviceOptions[] = u"FeatureDataCache_UserDeviceOptions_Ex";
inline constexpr char16_t kFeatureDataCacheUserDeviceCommunication[] = u"FeatureDataCache_UserDeviceCommunication_Ex";
// The validity id and its second copy.
inline constexpr char16_t kFeatureDataCacheId[] = u"FeatureDataCache_ID";
inline constexpr char16_t kFeatureDataCacheIdCheck[] = u"FeatureDataCache_ID_Check";

// The block name of a store, by its "*OEMDataType:" and, for "EXTERNAL" and
// "EXTERNAL_PRINTERDATA", its kind ("DOC_PROPERTY", "DEVICE_OPTIONS", ...);
// null for a store that has none.
const char16_t* FeatureDataCacheValueName(const std::string& data_type, const std::string& kind = {});

// The operations on the blocks and their validity id.
class CFeatureDataCache {
 public:
  CFeatureDataCache() = default;
  virtual ~CFeatureDataCache() = default;

  // "FeatureDataCache_ID" equals the expected id; an absent (or short) value
  // counts as current only for the id 0.
  bool IsFeatureDataCacheIdCurrent(HANDLE printer, DWORD expected_id);
  // The block `name` while the id is current, with its size in `*size`; null
  // when the id is stale, the name is null or the value is absent.
  std::unique_ptr<BYTE[]> GetFeatureDataCacheIfCurrent(HANDLE printer, const WCHAR* name, DWORD* size,
                                                       DWORD expected_id);
  // "FeatureDataCache_ID" (0 when absent) equals "FeatureDataCache_ID_Check";
  // without the check value, true only for the id 0.
  bool IsFeatureDataCacheConsistent(HANDLE printer);
  // Writes the header and the `size` bytes of entries as one value.
  bool SetFeatureDataCache(HANDLE printer, const WCHAR* name, const void* entries, DWORD size);
};

// ---------------------------------------------------------------------------
// Building a store's entries (the stores of the settings layer do it when
// they find no current block)
// ---------------------------------------------------------------------------
// One feature's entry, with its offset still 0.  The "*DMOrder:" text goes to
// `dm_order` when asked for; it is empty when the feature has no "*DMOrder:"
// or when that entry is the feature's first child, the two cases in which
// the entry records position 0, so that the order text always follows from
// the entry.  False for a feature that no block holds: a type word not in
// the table, a malformed count, no "*DefaultOption:" and no "*Option:", or a
// position beyond 255.
bool MakeFeatureDataCacheEntry(CDeviceDescription_PlugIn* description, const NodeHandle& feature,
                               FeatureDataCacheEntry& entry, std::string* dm_order = nullptr);

struct FeatureDataCacheItem {
  FeatureDataCacheEntry entry{};
  std::string dm_order;  // the "*DMOrder:" text
};
// The one layout function of every store's block, the devmode store's
// feature block among them (the settings stores and the light access both
// lay their entries out through it, so that they agree on every offset).
// Orders the entries (by "*DMOrder:" text compared byte by byte as unsigned
// characters, the empty text first, for the devmode store; else as given)
// and gives each its offset, the running sum of count x size.  The sort is
// stable: entries of equal order text keep the order they came in, which is
// description order for entries made from the description and block order
// for entries read from a block.  The data size goes to `*data_size`.  False
// when an offset does not fit in 16 bits.
bool LayoutFeatureDataCacheEntries(std::vector<FeatureDataCacheItem>& items, bool by_dm_order, DWORD* data_size);

// The devmode store's features ("*OEMDataType:" "OEMDM_MUST") laid out as its
// feature block: every such top-level feature, in description order, that
// has no child `keyword_map_key` (the core's mapping key, "*GPDKeywordMap:"
// or "*PPDKeywordMap:": a mapped feature keeps its value in the core driver)
// and that MakeFeatureDataCacheEntry accepts, then LayoutFeatureDataCacheEntries
// by order text.  False when the description's features cannot be listed or
// an offset does not fit; `items` is then empty.
bool BuildDevmodeFeatureLayout(CDeviceDescription_PlugIn* description, const char* keyword_map_key,
                               std::vector<FeatureDataCacheItem>& items, DWORD* data_size);

// ---------------------------------------------------------------------------
// Reading a stored block
// ---------------------------------------------------------------------------
// The entries of a block (from the header length at byte 6 to the end; a
// remainder shorter than an entry is ignored).  Every entry is checked before
// it is given out: its node must be a top-level "*Feature:" entry of the
// description, its type code one of the table with the matching element
// size, and, when `section_size` is given, its value (offset + count x size)
// must lie inside a data section of that many bytes.  A block shorter than
// its header, of another format than 1 or with a header length below 8 or
// beyond the block, or with any entry that fails the checks, gives false and
// no entries: the caller walks the description then.
bool ReadFeatureDataCacheEntries(const BYTE* block, DWORD size, CDeviceDescription_PlugIn* description,
                                 std::optional<DWORD> section_size, std::vector<FeatureDataCacheEntry>& entries);

}  // namespace Qvpf
