// The special-pages summary block: the stored form of a job's covers,
// inserts and exception ranges, the binary value of `SpecialPagesSummary`.
// Both plug-ins read it through this one codec: the user interface rebuilds
// its list from it and writes it back, the rendering side writes the job
// ticket from it.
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
// Keywords are stored as codes (the numbers of their options' "*Value:"
// attribute); custom lengths and widths are in tenths of a millimetre.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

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

// The size of a record of the type (14, 17 or 16); 0 for the end and for
// types above 4.
uint32_t SPRecordSize(uint8_t type);

// Parses the block (its 4-byte header first) into the list: the number of
// records when the records end with a 0 type byte inside `size`, else 0 with
// the list emptied (a type above 4, a record cut off by the end, a length
// byte 0 or smaller than the record's size).  A length byte larger than the
// record's size skips ahead.  The end entry is kept last and the cursor set
// to the first entry.
uint32_t ParseSPSummaryBlock(SPSummaryEntryList& list, const BYTE* block, uint32_t size);

// Writes the record of a cover, insert or exception entry at `out` and
// answers its size; writes nothing and answers 0 for another type.  Custom
// sizes and pages keep their low 16 bits, an inserter its low 8 bits.
uint32_t WriteSPSummaryRecord(BYTE* out, const SPSummaryEntry& entry);

// Writes a whole block of `size` bytes: `count` in the header, the entries'
// records from offset 4 as long as each leaves room for the end byte behind
// it, the end byte, zeros after it.  Entries of another type are left out.
void WriteSPSummaryBlock(BYTE* block, uint32_t size, int32_t count, const std::vector<SPSummaryEntry>& entries);

}  // namespace Qvpf
