/*
 * Converts the stored special-pages block to a list of entries and back, one byte at a time, so
 * neither struct padding nor the host's byte order plays a part. Reading and writing run the same
 * field walk with a reader or a writer, which holds both directions to the same offsets. The
 * entry's type selects the layout and so has to be set before the walk. Parsing steps from record
 * to record by the stored length byte and yields either a complete list or an empty one.
 */
#include "records/sp_summary.h"

#include <cstring>

namespace Qvpf {
namespace {

// The fields of a record of the entry's type, each with its offset: one
// list that both the reader and the writer walk.  `at` reads or writes one
// 8-bit (Byte) or 16-bit (Word) field.
template <class Entry, class Access>
void VisitFields(Entry& e, const Access& at) {
  // The type and length bytes at offsets 0 and 1 are not visited; the callers handle them.
  switch (e.type) {
    case kSPRecordFrontCover:
    case kSPRecordBackCover:
      at.Byte(2, e.cover_option);
      at.Word(3, e.paper.paper_size);
      at.Byte(5, e.paper.paper_color);
      at.Byte(6, e.paper.paper_type);
      at.Byte(7, e.printing_option);
      at.Byte(8, e.paper.inserter);
      at.Byte(9, e.paper.units);
      at.Word(10, e.paper.custom_length);
      at.Word(12, e.paper.custom_width);
      break;
    case kSPRecordInsert:
      at.Byte(2, e.insert_option);
      at.Word(3, e.paper.paper_size);
      at.Byte(5, e.paper.paper_color);
      at.Byte(6, e.paper.paper_type);
      at.Byte(7, e.paper.inserter);
      at.Byte(8, e.paper.units);
      at.Word(9, e.sheets);
      at.Word(11, e.page);
      at.Word(13, e.paper.custom_length);
      at.Word(15, e.paper.custom_width);
      break;
    case kSPRecordException:
      at.Word(2, e.paper.paper_size);
      at.Byte(4, e.paper.paper_color);
      at.Byte(5, e.paper.paper_type);
      at.Byte(6, e.duplex);
      at.Byte(7, e.paper.units);
      at.Word(8, e.first_page);
      at.Word(10, e.last_page);
      at.Word(12, e.paper.custom_length);
      at.Word(14, e.paper.custom_width);
      break;
    default:
      break;
  }
}

struct FieldReader {
  const BYTE* record;
  template <class T>
  void Byte(std::size_t at, T& field) const {
    field = record[at];
  }
  template <class T>
  void Word(std::size_t at, T& field) const {
    // Low byte first: the bytes 2C 01 give 0x012C, 300. The cast turns FF FF into -1 for the
    // signed paper size.
    field = static_cast<T>(record[at] | (record[at + 1] << 8));
  }
};

struct FieldWriter {
  BYTE* record;
  template <class T>
  void Byte(std::size_t at, const T& field) const {
    record[at] = static_cast<BYTE>(field & 0xFF);
  }
  template <class T>
  void Word(std::size_t at, const T& field) const {
    // Made unsigned before the shift, so a paper size of -1 is stored as FF FF.
    const auto bits = static_cast<uint16_t>(field);
    record[at] = static_cast<BYTE>(bits & 0xFF);
    record[at + 1] = static_cast<BYTE>(bits >> 8);
  }
};

SPSummaryEntry ReadEntry(const BYTE* record) {
  SPSummaryEntry e;
  e.type = record[0];
  VisitFields(e, FieldReader{record});
  // The exception layout has no inserter byte; left at 0, the field would look like an inserter
  // code.
  if (e.type == kSPRecordException) e.paper.inserter = kSPNoInserter;
  return e;
}

void Write32(BYTE* p, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>((bits >> (8 * i)) & 0xFF);
}

void Clear(SPSummaryEntryList& list) {
  list.entries.clear();
  list.cursor = 0;
  list.count = 0;
}

}  // namespace

uint32_t SPRecordSize(uint8_t type) {
  switch (type) {
    case kSPRecordFrontCover:
    case kSPRecordBackCover:
      return kSPCoverRecordSize;
    case kSPRecordInsert:
      return kSPInsertRecordSize;
    case kSPRecordException:
      return kSPExceptionRecordSize;
    default:
      return 0;
  }
}

uint32_t ParseSPSummaryBlock(SPSummaryEntryList& list, const BYTE* block, uint32_t size) {
  Clear(list);
  if (block == nullptr) return 0;
  // 64 bits wide, so that offset plus record size cannot wrap when `size` is close to the 32-bit
  // limit.
  uint64_t offset = kSPSummaryHeaderSize;
  uint32_t count = 0;
  while (offset < size) {
    const uint8_t type = block[offset];
    if (type == kSPRecordEnd) {
      // The end entry is in the list but not in the count: two covers give three entries and a
      // count of 2.
      list.entries.push_back(SPSummaryEntry{});
      list.count = count;
      return count;
    }
    const uint32_t fixed = SPRecordSize(type);
    // This also covers the read of the length byte below, as every known record is longer than two
    // bytes.
    if (fixed == 0 || offset + fixed > size) break;
    // A length byte must cover the record; a longer one skips ahead.
    const uint8_t length = block[offset + 1];
    // This rejects 0 too, which would leave the offset where it is and the loop without an end.
    if (length < fixed) break;
    list.entries.push_back(ReadEntry(block + offset));
    offset += length;
    ++count;
  }
  // Reached by a broken record and by records that run to `size` without an end byte; the entries
  // read so far are dropped.
  Clear(list);
  return 0;
}

uint32_t WriteSPSummaryRecord(BYTE* out, const SPSummaryEntry& entry) {
  const uint32_t size = SPRecordSize(entry.type);
  if (size == 0) return 0;
  out[0] = entry.type;
  out[1] = static_cast<BYTE>(size);
  VisitFields(entry, FieldWriter{out});
  return size;
}

void WriteSPSummaryBlock(BYTE* block, uint32_t size, int32_t count, const std::vector<SPSummaryEntry>& entries) {
  // `size` must be at least 5: the header and the end byte are written without a test.
  std::memset(block, 0, size);
  Write32(block, count);
  uint32_t position = kSPSummaryHeaderSize;
  for (const SPSummaryEntry& entry : entries) {
    const uint32_t record = SPRecordSize(entry.type);
    if (record == 0) continue;
    // The end byte must still fit behind the record.
    if (position + record + 1 > size) break;
    // With a size of 20, a cover at 4 moves the position to 18, where the end byte goes; a second
    // cover would need 33 bytes and ends the loop.
    position += WriteSPSummaryRecord(block + position, entry);
  }
  block[position] = kSPRecordEnd;
}

}  // namespace Qvpf
