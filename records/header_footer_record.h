// The header/footer record: the 768 bytes that describe a PCL job's headers
// and footers.  The user interface writes it (render data tag 0x2004, and
// again after a reset through the render core's escape 0x5007); the render
// core keeps its five texts and gives the record back through escape 0x5006.
// Little-endian, texts UTF-16 and zero-padded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"

namespace Qvpf {

struct HeaderFooterRecord {
  std::int32_t printFlag;
  // The page position of each item, -1 for an item that is not printed.
  std::int16_t userNamePosition;
  std::int16_t userIdPosition;
  std::int16_t docNamePosition;
  std::int16_t pageNumberPosition;
  std::int16_t datePosition;
  std::int16_t timePosition;
  WCHAR userName[64];
  WCHAR userId[33];
  WCHAR docName[261];
  std::uint16_t pageNumber;
  WCHAR date[11];
  WCHAR time[6];
};
static_assert(sizeof(HeaderFooterRecord) == 768);
static_assert(offsetof(HeaderFooterRecord, userName) == 16 && offsetof(HeaderFooterRecord, userId) == 144 &&
              offsetof(HeaderFooterRecord, docName) == 210 && offsetof(HeaderFooterRecord, pageNumber) == 732 &&
              offsetof(HeaderFooterRecord, date) == 734 && offsetof(HeaderFooterRecord, time) == 756);

}  // namespace Qvpf
