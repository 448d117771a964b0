// The user interface's side of the special-pages summary block
// (records/sp_summary.h holds its layout, reader and writer): the order rules
// of a parsed list, the tables between block codes and option keywords, and
// the records of the list's elements.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/wintypes.h"
#include "records/sp_summary.h"

namespace Qvpf {

class CSPElement;
class IDataMgr;

// At most 250 inserts and 250 exception ranges fit the block.
inline constexpr int kSPMaxInserts = 250;
inline constexpr int kSPMaxExceptions = 250;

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
