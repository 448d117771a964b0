// The rendering side's reader of the special-pages summary block (the raw
// value of "SpecialPagesSummary"): a 32-bit header, then records that begin
// with a type and a length byte; a type-0 record ends the list.
//   cover (type 1 front, 2 back), 14 bytes: cover option, paper size (16),
//     colour, type, printing option, inserter, units, custom height (16),
//     custom width (16)
//   insert (type 3), 17 bytes: insert option, paper size (16), colour, type,
//     inserter, units, insert count (16), insert page (16), custom height
//     (16), custom width (16)
//   exception (type 4), 16 bytes: paper size (16), colour, type, duplex,
//     units, first page (16), last page (16), custom height (16), custom
//     width (16)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf::vpif {

inline constexpr std::uint8_t kEntryEnd = 0;
inline constexpr std::uint8_t kEntryFrontCover = 1;
inline constexpr std::uint8_t kEntryBackCover = 2;
inline constexpr std::uint8_t kEntryInsert = 3;
inline constexpr std::uint8_t kEntryException = 4;
// The inserter number of an exception: outside every 8-bit code.
inline constexpr std::uint16_t kNoInserter = 256;

struct SPSummaryPaper {
  std::uint16_t paper_size = 0;
  std::uint16_t custom_height = 0;  // 0.1 mm
  std::uint16_t custom_width = 0;
  std::uint8_t paper_type = 0;
  std::uint8_t paper_color = 0;
  std::uint16_t inserter = 0;
  std::uint8_t units = 0;
};

struct SPSummaryEntry {
  std::uint8_t kind = kEntryEnd;
  SPSummaryPaper paper;
  std::uint8_t cover_option = 0;     // covers
  std::uint8_t cover_printing = 0;   // covers
  std::uint8_t insert_position = 0;  // inserts
  std::uint16_t insert_page = 0;
  std::uint16_t insert_count = 0;
  std::uint8_t duplex = 0;  // exceptions
  std::uint16_t first_page = 0;
  std::uint16_t last_page = 0;
};

struct SPSummaryEntryList {
  std::vector<SPSummaryEntry> entries;
  std::size_t cursor = 0;
};

// Parses the records of a block whose first byte follows the 32-bit header:
// the number of records before the type-0 record, with the entries and one
// kind-0 entry in the list (cursor at the first); 0 with the list empty when
// a type is not 0 to 4, a record does not fit (or its length byte is below
// its size) or the block ends before the type-0 record.
std::uint32_t ParseSPSummaryBlock(SPSummaryEntryList& list, const BYTE* records, std::uint32_t size);

}  // namespace Qvpf::vpif
