// Hand-built special-pages summary blocks with the records the block's
// reader (records/sp_summary.h) must find, and damaged blocks it must
// refuse; the codec's test reads this table, and the plug-ins' tests build
// their blocks from its records.  Each record is given as plain numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvtest {

struct SPVectorRecord {
  int type = 0;
  int cover_option = 0;
  int printing_option = 0;
  int insert_option = 0;
  int paper_size = 0;  // the signed 16-bit code
  int paper_color = 0;
  int paper_type = 0;
  int inserter = 0;  // 256 for exception ranges: no inserter
  int units = 0;
  int duplex = 0;
  int custom_length = 0;
  int custom_width = 0;
  int page = 0;
  int sheets = 0;
  int first_page = 0;
  int last_page = 0;
  bool operator==(const SPVectorRecord&) const = default;
};

struct SPVector {
  std::string name;
  std::vector<uint8_t> block;
  // Refused: the parser answers 0 and keeps no entry.
  bool refused = false;
  uint32_t count = 0;
  // The records before the end entry.
  std::vector<SPVectorRecord> records;
};

inline std::vector<uint8_t> SPBlock(uint32_t header, std::vector<std::vector<uint8_t>> records, std::size_t size = 0,
                                    bool end = true) {
  std::vector<uint8_t> block = {static_cast<uint8_t>(header), static_cast<uint8_t>(header >> 8),
                                static_cast<uint8_t>(header >> 16), static_cast<uint8_t>(header >> 24)};
  for (const auto& r : records) block.insert(block.end(), r.begin(), r.end());
  if (end) block.push_back(0);
  if (block.size() < size) block.resize(size, 0);
  return block;
}

// front cover: cover option 2, size 9, colour 3, type 4, printing 5,
// inserter 6, units 7, length 1000, width 2000
inline const std::vector<uint8_t> kSPFrontCover = {1, 14, 2, 9, 0, 3, 4, 5, 6, 7, 0xE8, 0x03, 0xD0, 0x07};
// back cover: cover option 3, size -1, colour 1, type 2, printing 3,
// inserter 0, units 1, length 65535, width 0
inline const std::vector<uint8_t> kSPBackCover = {2, 14, 3, 0xFF, 0xFF, 1, 2, 3, 0, 1, 0xFF, 0xFF, 0, 0};
// insert: option 1, size 11, colour 1, type 2, inserter 1, units 0,
// 3 sheets after page 5, length 0x1234, width 0x0102
inline const std::vector<uint8_t> kSPInsert = {3, 17, 1, 11, 0, 1, 2, 1, 0, 3, 0, 5, 0, 0x34, 0x12, 0x02, 0x01};
// exception range: size 12, colour 2, type 3, duplex 4, units 1, pages
// 6 to 300, length 10000, width 20000
inline const std::vector<uint8_t> kSPException = {4, 16, 12, 0, 2, 3, 4, 1, 6, 0, 0x2C, 0x01,
                                                  0x10, 0x27, 0x20, 0x4E};

inline const SPVectorRecord kSPFrontCoverRecord{.type = 1, .cover_option = 2, .printing_option = 5,
                                                .paper_size = 9, .paper_color = 3, .paper_type = 4,
                                                .inserter = 6, .units = 7, .custom_length = 1000,
                                                .custom_width = 2000};
inline const SPVectorRecord kSPBackCoverRecord{.type = 2, .cover_option = 3, .printing_option = 3,
                                               .paper_size = -1, .paper_color = 1, .paper_type = 2,
                                               .inserter = 0, .units = 1, .custom_length = 65535,
                                               .custom_width = 0};
inline const SPVectorRecord kSPInsertRecord{.type = 3, .insert_option = 1, .paper_size = 11, .paper_color = 1,
                                            .paper_type = 2, .inserter = 1, .units = 0, .custom_length = 0x1234,
                                            .custom_width = 0x0102, .page = 5, .sheets = 3};
inline const SPVectorRecord kSPExceptionRecord{.type = 4, .paper_size = 12, .paper_color = 2, .paper_type = 3,
                                               .inserter = 256, .units = 1, .duplex = 4,
                                               .custom_length = 10000, .custom_width = 20000,
                                               .first_page = 6, .last_page = 300};

inline std::vector<uint8_t> WithLength(std::vector<uint8_t> record, uint8_t length, std::size_t padding = 0) {
  record[1] = length;
  record.resize(record.size() + padding, 0xAB);
  return record;
}

inline std::vector<SPVector> SPSummaryVectors() {
  std::vector<SPVector> v;
  v.push_back({"all zero block", std::vector<uint8_t>(8283, 0), false, 0, {}});
  v.push_back({"header ignored", SPBlock(5, {}, 8283), false, 0, {}});
  v.push_back({"front cover", SPBlock(1, {kSPFrontCover}, 8283), false, 1, {kSPFrontCoverRecord}});
  v.push_back({"every kind in order", SPBlock(4, {kSPFrontCover, kSPInsert, kSPException, kSPBackCover}), false, 4,
               {kSPFrontCoverRecord, kSPInsertRecord, kSPExceptionRecord, kSPBackCoverRecord}});
  v.push_back({"stops at the first end byte", SPBlock(2, {kSPInsert, {0}, kSPException}), false, 1,
               {kSPInsertRecord}});
  v.push_back({"longer length byte skips ahead", SPBlock(2, {WithLength(kSPInsert, 20, 3), kSPException}), false, 2,
               {kSPInsertRecord, kSPExceptionRecord}});
  v.push_back({"end byte is the last byte", SPBlock(1, {kSPException}), false, 1, {kSPExceptionRecord}});
  v.push_back({"type 7 after a good record", SPBlock(2, {kSPFrontCover, {7, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}),
               true, 0, {}});
  v.push_back({"type 5", SPBlock(1, {{5, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}), true, 0, {}});
  v.push_back({"length byte 0", SPBlock(1, {WithLength(kSPInsert, 0)}, 8283), true, 0, {}});
  v.push_back({"length byte below the record size", SPBlock(1, {WithLength(kSPFrontCover, 13)}, 8283), true, 0, {}});
  v.push_back({"record cut off by the end", SPBlock(1, {{kSPInsert.begin(), kSPInsert.end() - 1}}, 0, false), true,
               0, {}});
  v.push_back({"no end byte", SPBlock(1, {kSPException}, 0, false), true, 0, {}});
  v.push_back({"length byte jumps past the end", SPBlock(1, {WithLength(kSPInsert, 200)}), true, 0, {}});
  v.push_back({"header only", SPBlock(0, {}, 0, false), true, 0, {}});
  return v;
}

}  // namespace qvtest
