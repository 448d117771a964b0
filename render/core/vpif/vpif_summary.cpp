/*
 * Turns the byte records of the summary into a list of entries, all or nothing. The parser takes
 * each record's minimum size from its type, checks that size and the length byte, and only then
 * lets the field reader touch the record. The field reader itself checks no bounds.
 */
#include "render/core/vpif/vpif_summary.h"

namespace Qvpf::vpif {
namespace {

// Zero marks a type without a layout, which makes the parser stop.
std::uint32_t RecordSize(std::uint8_t kind) {
  switch (kind) {
    case kEntryFrontCover:
    case kEntryBackCover:
      return 14;
    case kEntryInsert:
      return 17;
    case kEntryException:
      return 16;
    default:
      return 0;
  }
}

// Low byte first: 0x34 0x12 reads as 0x1234.
std::uint16_t U16(const BYTE* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

SPSummaryEntry ReadEntry(const BYTE* r) {
  SPSummaryEntry e;
  e.kind = r[0];
  switch (e.kind) {
    case kEntryFrontCover:
    case kEntryBackCover:
      e.cover_option = r[2];
      e.paper.paper_size = U16(r + 3);
      e.paper.paper_color = r[5];
      e.paper.paper_type = r[6];
      e.cover_printing = r[7];
      e.paper.inserter = r[8];
      e.paper.units = r[9];
      e.paper.custom_height = U16(r + 10);
      e.paper.custom_width = U16(r + 12);
      break;
    case kEntryInsert:
      e.insert_position = r[2];
      e.paper.paper_size = U16(r + 3);
      e.paper.paper_color = r[5];
      e.paper.paper_type = r[6];
      e.paper.inserter = r[7];
      e.paper.units = r[8];
      e.insert_count = U16(r + 9);
      e.insert_page = U16(r + 11);
      e.paper.custom_height = U16(r + 13);
      e.paper.custom_width = U16(r + 15);
      break;
    default:
      e.paper.paper_size = U16(r + 2);
      e.paper.paper_color = r[4];
      e.paper.paper_type = r[5];
      e.duplex = r[6];
      e.paper.units = r[7];
      e.first_page = U16(r + 8);
      e.last_page = U16(r + 10);
      e.paper.custom_height = U16(r + 12);
      e.paper.custom_width = U16(r + 14);
      e.paper.inserter = kNoInserter;
      break;
  }
  return e;
}

}  // namespace

std::uint32_t ParseSPSummaryBlock(SPSummaryEntryList& list, const BYTE* records, std::uint32_t size) {
  list.entries.clear();
  list.cursor = 0;
  if (!records) return 0;
  std::uint64_t offset = 0;
  std::uint32_t count = 0;
  while (offset < size) {
    const std::uint8_t kind = records[offset];
    if (kind == kEntryEnd) {
      list.entries.push_back(SPSummaryEntry{});
      return count;
    }
    const std::uint32_t fixed = RecordSize(kind);
    // The sum is made in 64 bits, so a size near 4 GiB cannot wrap it.
    if (fixed == 0 || offset + fixed > size) break;
    const std::uint8_t length = records[offset + 1];
    // A longer record is accepted: an insert of length 20 has its 17 known bytes read and the
    // other 3 skipped.
    if (length < fixed) break;
    list.entries.push_back(ReadEntry(records + offset));
    offset += length;
    ++count;
  }
  // Entries read before the failure are dropped too.
  list.entries.clear();
  return 0;
}

}  // namespace Qvpf::vpif
