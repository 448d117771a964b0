/*
 * Converts special-page elements into records of the summary block and back, using tables that
 * pair numeric codes with option keywords. LoadSPOptionCodes fills the tables from the data
 * manager and has to run first, since an empty table turns keywords into 0 and codes into empty
 * strings. On the way out, a builder for each record kind turns an element into an SPSummaryEntry,
 * which the writers of records/sp_summary.h put into the block. On the way in, SPEntriesInOrder
 * judges a parsed list and MakeSPElement makes a new element from one entry.
 */
#include "ui/specialpages/sp_summary_block.h"

#include <cstdlib>

#include "common/debug_log.h"
#include "settings/data_mgr.h"
#include "ui/specialpages/sp_element.h"

namespace Qvpf {

namespace {

// The found flag is needed because 0 is also a possible value: strtol gives 0 for text that does
// not start with a number. The first value is read as decimal, so "12abc" gives 12.
int FirstValue(IDataMgr& data, const std::string& feature, const std::string& option, bool& found) {
  std::vector<std::string> values;
  found = data.GetOptionAttribute(feature, option, "*Value:", values) == S_OK && !values.empty();
  if (!found) return 0;
  return static_cast<int>(std::strtol(values.front().c_str(), nullptr, 10));
}

// Narrow sets the range of the keys: with uint8_t a value of 300 is stored under 44, with int16_t
// a value of 40000 under -25536. Entries already in the table stay, so several features can be
// merged into one.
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

// The map is walked in ascending key order, so a keyword held under both 3 and 7 gives 3.
int CodeOf(const std::map<int, std::string>& table, const std::string& keyword) {
  for (const auto& [code, name] : table) {
    if (name == keyword) return code;
  }
  // An empty keyword gives 0 as well, but without a log line.
  if (!keyword.empty()) {
    CLog log;
    log << "special pages: no block code for the keyword \"" << keyword << "\", written 0\n";
  }
  return 0;
}

// The codes of an element's paper size, colour and type (in this order, as
// the records hold them) and its custom size.
void PaperCodes(const CSPElement& e, const SPCodeTables& t, SPSummaryPaper& paper) {
  paper.paper_size = WordCodeOf(t.paper_size, e.GetPaperSize());
  paper.paper_color = ByteCodeOf(t.paper_color, e.GetPaperColor());
  paper.paper_type = ByteCodeOf(t.paper_type, e.GetPaperType());
  paper.custom_length = static_cast<uint16_t>(e.GetCustomLength());
  paper.custom_width = static_cast<uint16_t>(e.GetCustomWidth());
}

// The entries of an element's record, its keywords looked up in the record's
// field order (a keyword without a code is logged as it is met).
SPSummaryEntry CoverEntry(const CSPElement& e, const SPCodeTables& t) {
  SPSummaryEntry entry;
  // Any kind other than the front cover becomes a back cover record, so callers must pass cover
  // elements only.
  entry.type = e.GetKind() == kSPFrontCover ? kSPRecordFrontCover : kSPRecordBackCover;
  entry.cover_option = ByteCodeOf(t.cover_options, e.GetCoverOption());
  PaperCodes(e, t, entry.paper);
  entry.printing_option = ByteCodeOf(t.printing_options, e.GetCoverPrintingOption());
  // Inserter and units belong to the paper struct, yet PaperCodes leaves them out: they come after
  // the printing option in the lookup order, and that order decides the order of the log lines.
  entry.paper.inserter = ByteCodeOf(t.inserter, e.GetTray8Inserter());
  entry.paper.units = ByteCodeOf(t.units, e.GetUnits());
  return entry;
}

SPSummaryEntry InsertEntry(const CSPElement& e, const SPCodeTables& t) {
  SPSummaryEntry entry;
  entry.type = kSPRecordInsert;
  entry.insert_option = ByteCodeOf(t.insert_options, e.GetInsertOption());
  PaperCodes(e, t, entry.paper);
  entry.paper.inserter = ByteCodeOf(t.inserter, e.GetTray8Inserter());
  entry.paper.units = ByteCodeOf(t.units, e.GetUnits());
  entry.sheets = static_cast<uint16_t>(e.GetSheetCount());
  entry.page = static_cast<uint16_t>(e.GetInsertPage());
  return entry;
}

// The inserter is not looked up for an exception, so paper.inserter keeps the value SPSummaryEntry
// starts with; MakeSPElement does not pass it on for this type.
SPSummaryEntry ExceptionEntry(const CSPElement& e, const SPCodeTables& t) {
  SPSummaryEntry entry;
  entry.type = kSPRecordException;
  PaperCodes(e, t, entry.paper);
  entry.duplex = ByteCodeOf(t.duplex, e.GetExceptionDuplex());
  entry.paper.units = ByteCodeOf(t.units, e.GetUnits());
  entry.first_page = static_cast<uint16_t>(e.GetStartPage());
  entry.last_page = static_cast<uint16_t>(e.GetEndPage());
  return entry;
}

}  // namespace

// Trailing end entries are cut off first, so that the back cover is compared with the last real
// record: for front, insert, back, end the count is 3 and the back cover must be at index 2. An
// end entry between other records reaches the default case and fails the list. An empty list
// passes.
bool SPEntriesInOrder(const SPSummaryEntryList& list) {
  int inserts = 0;
  int exceptions = 0;
  // The entries before the end entry.
  std::size_t records = list.entries.size();
  while (records > 0 && list.entries[records - 1].type == kSPRecordEnd) --records;
  for (std::size_t i = 0; i < records; ++i) {
    switch (list.entries[i].type) {
      case kSPRecordFrontCover:
        // Only one entry can be at index 0, so this test also rules out a second front cover; the
        // back cover test works the same way at the other end.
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

// Where two features feed one table, the later call wins on a shared code: if SPPaperSize and
// SPPaperSize2nd both define 5, the keyword from SPPaperSize2nd remains. Swapping the calls would
// change the keyword MakeSPElement gets for that code. Nothing is cleared first, so codes from an
// earlier load stay unless they are overwritten.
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

// The code is not narrowed here, so one outside 0 to 255 finds nothing in a table filled by
// LoadByteCodes.
std::string KeywordOfByteCode(const std::map<int, std::string>& table, int code) {
  auto it = table.find(code);
  return it == table.end() ? std::string() : it->second;
}

// Narrowing first lets the code arrive as an unsigned word: 40000 becomes -25536, the key under
// which LoadWordCodes stored it.
std::string KeywordOfWordCode(const std::map<int, std::string>& table, int code) {
  return KeywordOfByteCode(table, static_cast<int16_t>(code));
}

void WriteSPCoverRecord(BYTE* out, const CSPElement& e, const SPCodeTables& t) {
  WriteSPSummaryRecord(out, CoverEntry(e, t));
}

void WriteSPInsertRecord(BYTE* out, const CSPElement& e, const SPCodeTables& t) {
  WriteSPSummaryRecord(out, InsertEntry(e, t));
}

void WriteSPExceptionRecord(BYTE* out, const CSPElement& e, const SPCodeTables& t) {
  WriteSPSummaryRecord(out, ExceptionEntry(e, t));
}

// Entries keep the order of the elements, which the caller must already have arranged, as
// SPEntriesInOrder is not called here. The pointers must not be null.
void WriteSPSummaryBlock(BYTE* block, const std::vector<const CSPElement*>& elements, const SPCodeTables& tables) {
  std::vector<SPSummaryEntry> entries;
  entries.reserve(elements.size());
  for (const CSPElement* element : elements) {
    switch (element->GetKind()) {
      case kSPFrontCover:
      case kSPBackCover:
        entries.push_back(CoverEntry(*element, tables));
        break;
      case kSPInsert:
        entries.push_back(InsertEntry(*element, tables));
        break;
      case kSPException:
        entries.push_back(ExceptionEntry(*element, tables));
        break;
      default:
        break;
    }
  }
  WriteSPSummaryBlock(block, kSPSummaryBlockSize, static_cast<int32_t>(elements.size()), entries);
}

// A code missing from its table gives an empty keyword, and the element is still made. The paper
// fields are resolved before the switch because covers, inserts and exceptions share them.
std::unique_ptr<CSPElement> MakeSPElement(const SPSummaryEntry& e, const SPCodeTables& t) {
  const SPSummaryPaper& p = e.paper;
  std::string size = KeywordOfWordCode(t.paper_size, p.paper_size);
  std::string color = KeywordOfByteCode(t.paper_color, p.paper_color);
  std::string type = KeywordOfByteCode(t.paper_type, p.paper_type);
  std::string units = KeywordOfByteCode(t.units, p.units);
  // Values from kSPNoInserter upwards skip the lookup, so the inserter stays empty even if the
  // table has a keyword under such a code.
  std::string inserter = p.inserter < kSPNoInserter ? KeywordOfByteCode(t.inserter, p.inserter) : std::string();
  switch (e.type) {
    case kSPRecordFrontCover:
    case kSPRecordBackCover:
      // The record type is handed to the constructor because one class serves both front and back
      // covers.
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
