#include "ui/specialpages/sp_summary_block.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/debug_log.h"
#include "settings/data_mgr.h"
#include "ui/specialpages/sp_element.h"

namespace Qvpf {

namespace {

uint16_t Read16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void Write16(BYTE* p, int value) {
  p[0] = static_cast<BYTE>(value & 0xFF);
  p[1] = static_cast<BYTE>((value >> 8) & 0xFF);
}

void Write32(BYTE* p, int32_t value) {
  auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>((bits >> (8 * i)) & 0xFF);
}

uint32_t RecordSize(uint8_t type) {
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

SPSummaryEntry ReadEntry(const BYTE* r) {
  SPSummaryEntry e;
  e.type = r[0];
  switch (e.type) {
    case kSPRecordFrontCover:
    case kSPRecordBackCover:
      e.cover_option = r[2];
      e.paper.paper_size = static_cast<int16_t>(Read16(r + 3));
      e.paper.paper_color = r[5];
      e.paper.paper_type = r[6];
      e.printing_option = r[7];
      e.paper.inserter = r[8];
      e.paper.units = r[9];
      e.paper.custom_length = Read16(r + 10);
      e.paper.custom_width = Read16(r + 12);
      break;
    case kSPRecordInsert:
      e.insert_option = r[2];
      e.paper.paper_size = static_cast<int16_t>(Read16(r + 3));
      e.paper.paper_color = r[5];
      e.paper.paper_type = r[6];
      e.paper.inserter = r[7];
      e.paper.units = r[8];
      e.sheets = Read16(r + 9);
      e.page = Read16(r + 11);
      e.paper.custom_length = Read16(r + 13);
      e.paper.custom_width = Read16(r + 15);
      break;
    default:  // exception range
      e.paper.paper_size = static_cast<int16_t>(Read16(r + 2));
      e.paper.paper_color = r[4];
      e.paper.paper_type = r[5];
      e.duplex = r[6];
      e.paper.units = r[7];
      e.first_page = Read16(r + 8);
      e.last_page = Read16(r + 10);
      e.paper.custom_length = Read16(r + 12);
      e.paper.custom_width = Read16(r + 14);
      e.paper.inserter = kSPNoInserter;
      break;
  }
  return e;
}

void Fail(SPSummaryEntryList& list) {
  list.entries.clear();
  list.cursor = 0;
  list.count = 0;
}

int FirstValue(IDataMgr& data, const std::string& feature, const std::string& option, bool& found) {
  std::vector<std::string> values;
  found = data.GetOptionAttribute(feature, option, "*Value:", values) == S_OK && !values.empty();
  if (!found) return 0;
  return static_cast<int>(std::strtol(values.front().c_str(), nullptr, 10));
}

template <typename Narrow>
void LoadCodes(IDataMgr& data, const std::string& feature, std::map<int, std::string>& table) {
  std::vector<std::string> options;
  if (data.GetOptionNames(feature, options, 0) != S_OK) return;
  for (const auto& option : options) {
    bool found = false;
    int value = FirstValue(data, feature, option, found);
    if (!found) continue;
    table[static_cast<Narrow>(value)] = option;
  }
}

int CodeOf(const std::map<int, std::string>& table, const std::string& keyword) {
  for (const auto& [code, name] : table) {
    if (name == keyword) return code;
  }
  if (!keyword.empty()) {
    CLog log;
    log << "special pages: no block code for the keyword \"" << keyword << "\", written 0\n";
  }
  return 0;
}

}  // namespace

uint32_t ParseSPSummaryBlock(SPSummaryEntryList& list, const BYTE* block, uint32_t size) {
  list.entries.clear();
  list.cursor = 0;
  list.count = 0;
  if (block == nullptr) return 0;
  uint64_t offset = kSPSummaryHeaderSize;
  uint32_t count = 0;
  while (offset < size) {
    uint8_t type = block[offset];
    if (type == kSPRecordEnd) {
      list.entries.push_back(SPSummaryEntry{});
      list.cursor = 0;
      list.count = count;
      return count;
    }
    uint32_t fixed = RecordSize(type);
    if (fixed == 0 || offset + fixed > size) break;
    // A length byte must cover the record; a longer one skips ahead.
    uint8_t length = block[offset + 1];
    if (length < fixed) break;
    list.entries.push_back(ReadEntry(block + offset));
    offset += length;
    if (offset > size) break;
    ++count;
  }
  Fail(list);
  return 0;
}

bool SPEntriesInOrder(const SPSummaryEntryList& list) {
  int inserts = 0;
  int exceptions = 0;
  // The entries before the end entry.
  std::size_t records = list.entries.size();
  while (records > 0 && list.entries[records - 1].type == kSPRecordEnd) --records;
  for (std::size_t i = 0; i < records; ++i) {
    switch (list.entries[i].type) {
      case kSPRecordFrontCover:
        if (i != 0) return false;
        break;
      case kSPRecordBackCover:
        if (i + 1 != records) return false;
        break;
      case kSPRecordInsert:
        ++inserts;
        break;
      case kSPRecordException:
        ++exceptions;
        break;
      default:
        return false;
    }
  }
  return inserts <= kSPMaxInserts && exceptions <= kSPMaxExceptions;
}

void LoadByteCodes(IDataMgr& data, const std::string& feature, std::map<int, std::string>& table) {
  LoadCodes<uint8_t>(data, feature, table);
}

void LoadWordCodes(IDataMgr& data, const std::string& feature, std::map<int, std::string>& table) {
  LoadCodes<int16_t>(data, feature, table);
}

void LoadSPOptionCodes(IDataMgr& data, SPCodeTables& tables) {
  LoadByteCodes(data, "CoverOptions", tables.cover_options);
  LoadWordCodes(data, "SPPaperSize", tables.paper_size);
  LoadWordCodes(data, "SPPaperSize2nd", tables.paper_size);
  LoadByteCodes(data, "SPPaperColor", tables.paper_color);
  LoadByteCodes(data, "SPPaperColor2nd", tables.paper_color);
  LoadByteCodes(data, "SPPaperType", tables.paper_type);
  LoadByteCodes(data, "SPPaperType2nd", tables.paper_type);
  LoadByteCodes(data, "CoverPrintingOptions", tables.printing_options);
  LoadByteCodes(data, "BackCoverPrintingOptions", tables.printing_options);
  LoadByteCodes(data, "InsertOptions", tables.insert_options);
  LoadByteCodes(data, "ExceptionDuplex", tables.duplex);
  LoadByteCodes(data, "SPTray8Inserter", tables.inserter);
  LoadByteCodes(data, "SPTray8Inserter2nd", tables.inserter);
  LoadByteCodes(data, "Units", tables.units);
}

uint8_t ByteCodeOf(const std::map<int, std::string>& table, const std::string& keyword) {
  return static_cast<uint8_t>(CodeOf(table, keyword));
}

int16_t WordCodeOf(const std::map<int, std::string>& table, const std::string& keyword) {
  return static_cast<int16_t>(CodeOf(table, keyword));
}

std::string KeywordOfByteCode(const std::map<int, std::string>& table, int code) {
  auto it = table.find(code);
  return it == table.end() ? std::string() : it->second;
}

std::string KeywordOfWordCode(const std::map<int, std::string>& table, int code) {
  return KeywordOfByteCode(table, static_cast<int16_t>(code));
}

void WriteSPCoverRecord(BYTE* out, const CSPElement& e, const SPCodeTables& t) {
  out[0] = e.GetKind() == kSPFrontCover ? kSPRecordFrontCover : kSPRecordBackCover;
  out[1] = kSPCoverRecordSize;
  out[2] = ByteCodeOf(t.cover_options, e.GetCoverOption());
  Write16(out + 3, WordCodeOf(t.paper_size, e.GetPaperSize()));
  out[5] = ByteCodeOf(t.paper_color, e.GetPaperColor());
  out[6] = ByteCodeOf(t.paper_type, e.GetPaperType());
  out[7] = ByteCodeOf(t.printing_options, e.GetCoverPrintingOption());
  out[8] = ByteCodeOf(t.inserter, e.GetTray8Inserter());
  out[9] = ByteCodeOf(t.units, e.GetUnits());
  Write16(out + 10, e.GetCustomLength());
  Write16(out + 12, e.GetCustomWidth());
}

void WriteSPInsertRecord(BYTE* out, const CSPElement& e, const SPCodeTables& t) {
  out[0] = kSPRecordInsert;
  out[1] = kSPInsertRecordSize;
  out[2] = ByteCodeOf(t.insert_options, e.GetInsertOption());
  Write16(out + 3, WordCodeOf(t.paper_size, e.GetPaperSize()));
  out[5] = ByteCodeOf(t.paper_color, e.GetPaperColor());
  out[6] = ByteCodeOf(t.paper_type, e.GetPaperType());
  out[7] = ByteCodeOf(t.inserter, e.GetTray8Inserter());
  out[8] = ByteCodeOf(t.units, e.GetUnits());
  Write16(out + 9, e.GetSheetCount());
  Write16(out + 11, e.GetInsertPage());
  Write16(out + 13, e.GetCustomLength());
  Write16(out + 15, e.GetCustomWidth());
}

void WriteSPExceptionRecord(BYTE* out, const CSPElement& e, const SPCodeTables& t) {
  out[0] = kSPRecordException;
  out[1] = kSPExceptionRecordSize;
  Write16(out + 2, WordCodeOf(t.paper_size, e.GetPaperSize()));
  out[4] = ByteCodeOf(t.paper_color, e.GetPaperColor());
  out[5] = ByteCodeOf(t.paper_type, e.GetPaperType());
  out[6] = ByteCodeOf(t.duplex, e.GetExceptionDuplex());
  out[7] = ByteCodeOf(t.units, e.GetUnits());
  Write16(out + 8, e.GetStartPage());
  Write16(out + 10, e.GetEndPage());
  Write16(out + 12, e.GetCustomLength());
  Write16(out + 14, e.GetCustomWidth());
}

void WriteSPSummaryBlock(BYTE* block, const std::vector<const CSPElement*>& elements, const SPCodeTables& tables) {
  std::memset(block, 0, kSPSummaryBlockSize);
  Write32(block, static_cast<int32_t>(elements.size()));
  uint32_t position = kSPSummaryHeaderSize;
  for (const CSPElement* element : elements) {
    int kind = element->GetKind();
    uint32_t size = kind == kSPFrontCover || kind == kSPBackCover ? kSPCoverRecordSize
                    : kind == kSPInsert                          ? kSPInsertRecordSize
                    : kind == kSPException                       ? kSPExceptionRecordSize
                                                                 : 0;
    if (size == 0) continue;
    // The end byte must still fit behind the record.
    if (position + size + 1 > kSPSummaryBlockSize) break;
    if (size == kSPCoverRecordSize) {
      WriteSPCoverRecord(block + position, *element, tables);
    } else if (size == kSPInsertRecordSize) {
      WriteSPInsertRecord(block + position, *element, tables);
    } else {
      WriteSPExceptionRecord(block + position, *element, tables);
    }
    position += size;
  }
  block[position] = kSPRecordEnd;
}

std::unique_ptr<CSPElement> MakeSPElement(const SPSummaryEntry& e, const SPCodeTables& t) {
  const SPSummaryPaper& p = e.paper;
  std::string size = KeywordOfWordCode(t.paper_size, p.paper_size);
  std::string color = KeywordOfByteCode(t.paper_color, p.paper_color);
  std::string type = KeywordOfByteCode(t.paper_type, p.paper_type);
  std::string units = KeywordOfByteCode(t.units, p.units);
  std::string inserter = p.inserter < kSPNoInserter ? KeywordOfByteCode(t.inserter, p.inserter) : std::string();
  switch (e.type) {
    case kSPRecordFrontCover:
    case kSPRecordBackCover:
      return std::make_unique<CSP_CoverElement>(KeywordOfByteCode(t.cover_options, e.cover_option), size, color,
                                                type, KeywordOfByteCode(t.printing_options, e.printing_option),
                                                inserter, units, p.custom_length, p.custom_width, e.type, 0);
    case kSPRecordInsert:
      return std::make_unique<CSP_InsertElement>(KeywordOfByteCode(t.insert_options, e.insert_option), size, color,
                                                 type, inserter, units, e.sheets, e.page, p.custom_length,
                                                 p.custom_width, 0);
    case kSPRecordException: {
      auto range = std::make_unique<CSP_ExceptionElement>(size, color, type, units, p.custom_length, p.custom_width,
                                                          KeywordOfByteCode(t.duplex, e.duplex));
      range->SetStartPage(e.first_page);
      range->SetEndPage(e.last_page);
      return range;
    }
    default:
      return nullptr;
  }
}

}  // namespace Qvpf
