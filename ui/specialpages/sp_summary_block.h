// The special-pages summary block: the stored form of a job's covers,
// inserts and exception ranges, the binary value of `SpecialPagesSummary`.
// Both plug-ins read it: the user interface rebuilds its list from it and the
// rendering side writes the job ticket from it.
//
// Layout (8283 bytes, little-endian): an int32 element count (never read),
// then from offset 4 the records back to back, each starting with its type
// and length byte, then a 0 byte, then zeros.
//   cover (type 1 front, 2 back), 14 bytes: 2 cover option, 3 size (16 bits),
//     5 colour, 6 type, 7 printing option, 8 inserter, 9 units,
//     10 custom length, 12 custom width
//   insert (type 3), 17 bytes: 2 insert option, 3 size, 5 colour, 6 type,
//     7 inserter, 8 units, 9 sheets, 11 page (0 before the first page),
//     13 custom length, 15 custom width
//   exception range (type 4), 16 bytes: 2 size, 4 colour, 5 type, 6 duplex,
//     7 units, 8 first page, 10 last page, 12 custom length, 14 custom width
// Keywords are stored as the numbers of their options' "*Value:" attribute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class CSPElement;
class IDataMgr;

inline constexpr uint32_t kSPSummaryBlockSize = 8283;
inline constexpr uint32_t kSPSummaryHeaderSize = 4;
inline constexpr uint8_t kSPRecordEnd = 0;
inline constexpr uint8_t kSPRecordFrontCover = 1;
inline constexpr uint8_t kSPRecordBackCover = 2;
inline constexpr uint8_t kSPRecordInsert = 3;
inline constexpr uint8_t kSPRecordException = 4;
inline constexpr uint32_t kSPCoverRecordSize = 14;
inline constexpr uint32_t kSPInsertRecordSize = 17;
inline constexpr uint32_t kSPExceptionRecordSize = 16;
// At most 250 inserts and 250 exception ranges fit the block.
inline constexpr int kSPMaxInserts = 250;
inline constexpr int kSPMaxExceptions = 250;
// The highest page a record's 16-bit page field holds.
inline constexpr long long kSPMaxPage = UINT16_MAX;
// The inserter of an exception entry: no inserter (outside every 8-bit code).
inline constexpr uint16_t kSPNoInserter = 256;

// The paper of an entry, one shape for every kind.
struct SPSummaryPaper {
  int16_t paper_size = 0;
  uint16_t custom_length = 0;
  uint16_t custom_width = 0;
  uint8_t paper_type = 0;
  uint8_t paper_color = 0;
  uint16_t inserter = 0;
  uint8_t units = 0;
  bool operator==(const SPSummaryPaper&) const = default;
};

// One record of a parsed block, normalised to one size.  Fields that do not
// belong to the entry's type are 0.
struct SPSummaryEntry {
  uint8_t type = kSPRecordEnd;
  uint8_t cover_option = 0;     // covers
  uint8_t printing_option = 0;  // covers
  uint8_t insert_option = 0;    // inserts
  SPSummaryPaper paper;
  uint8_t duplex = 0;       // exception ranges
  uint16_t page = 0;        // inserts
  uint16_t sheets = 0;      // inserts
  uint16_t first_page = 0;  // exception ranges
  uint16_t last_page = 0;   // exception ranges
  bool operator==(const SPSummaryEntry&) const = default;
};

struct SPSummaryEntryList {
  std::vector<SPSummaryEntry> entries;
  std::size_t cursor = 0;
  uint32_t count = 0;
};

// Parses the block into the list: the number of records when the records
// end with a 0 type byte inside `size`, else 0 with the list emptied (a type
// above 4, a record cut off by the end, a length byte 0 or smaller than the
// record's size).  A length byte larger than the record's size skips ahead.
// The end entry is kept last and the cursor set to the first entry.
uint32_t ParseSPSummaryBlock(SPSummaryEntryList& list, const BYTE* block, uint32_t size);

// Whether parsed entries keep the list's order rules: a front cover only
// first, a back cover only last, one of each at most, at most 250 inserts and
// 250 exception ranges.
bool SPEntriesInOrder(const SPSummaryEntryList& list);

// The nine tables from block code to option keyword.
struct SPCodeTables {
  std::map<int, std::string> cover_options;
  std::map<int, std::string> paper_size;  // signed 16-bit codes
  std::map<int, std::string> paper_color;
  std::map<int, std::string> paper_type;
  std::map<int, std::string> printing_options;
  std::map<int, std::string> insert_options;
  std::map<int, std::string> duplex;
  std::map<int, std::string> inserter;
  std::map<int, std::string> units;
};

// Adds the codes of one feature's options (the first "*Value:" value, low 8
// bits, or low 16 bits as a signed number); a later option of the same code
// replaces the keyword.  Options without the attribute get no code.
void LoadByteCodes(IDataMgr& data, const std::string& feature, std::map<int, std::string>& table);
void LoadWordCodes(IDataMgr& data, const std::string& feature, std::map<int, std::string>& table);
// Fills all nine tables from the fourteen features.
void LoadSPOptionCodes(IDataMgr& data, SPCodeTables& tables);
// The lowest code of a keyword, 0 when none (logged).
uint8_t ByteCodeOf(const std::map<int, std::string>& table, const std::string& keyword);
int16_t WordCodeOf(const std::map<int, std::string>& table, const std::string& keyword);
// The keyword of a code, empty when none.
std::string KeywordOfByteCode(const std::map<int, std::string>& table, int code);
std::string KeywordOfWordCode(const std::map<int, std::string>& table, int code);

// One record of the element at `out` (14, 17 or 16 bytes).
void WriteSPCoverRecord(BYTE* out, const CSPElement& element, const SPCodeTables& tables);
void WriteSPInsertRecord(BYTE* out, const CSPElement& element, const SPCodeTables& tables);
void WriteSPExceptionRecord(BYTE* out, const CSPElement& element, const SPCodeTables& tables);
// Writes the whole block for the elements into `block` (kSPSummaryBlockSize
// bytes).  Records that would not leave room for the end byte are not
// written.
void WriteSPSummaryBlock(BYTE* block, const std::vector<const CSPElement*>& elements, const SPCodeTables& tables);
// The element of a cover, insert or exception entry (not selected); null for
// another type.
std::unique_ptr<CSPElement> MakeSPElement(const SPSummaryEntry& entry, const SPCodeTables& tables);

}  // namespace Qvpf
