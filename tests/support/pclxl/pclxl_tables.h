// The protocol's tables behind the PCL XL reader: attribute types and shapes,
// and for each operator the attributes it takes, where it may stand and
// whether embedded data follows it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "support/pclxl/pclxl_decoder.h"

namespace qvtest::pclxl::tables {

// Shapes and element types an attribute accepts, as bit sets.
enum ShapeBits : std::uint8_t { kS = 1, kXY = 2, kBOX = 4, kARR = 8 };
enum BaseBits : std::uint8_t {
  kUB = 1,
  kU16 = 2,
  kU32 = 4,
  kS16 = 8,
  kS32 = 16,
  kR32 = 32,
  kINT = kUB | kU16 | kU32 | kS16 | kS32,
  kNUM = kINT | kR32,
};

struct AttributeSpec {
  std::uint16_t id;
  const char* name;
  std::uint8_t shapes;
  std::uint8_t bases;
};

// Where an operator may stand.
enum Where : std::uint16_t {
  kOutside = 1,      // before BeginSession
  kSession = 2,      // in the session, between pages
  kPage = 4,         // in a page
  kImage = 8,        // between BeginImage and EndImage
  kPattern = 16,     // between BeginRastPattern and EndRastPattern
  kScan = 32,        // between BeginScan and EndScan
  kFontHeader = 64,  // between BeginFontHeader and EndFontHeader
  kChar = 128,       // between BeginChar and EndChar
  kStreamDef = 256,  // between BeginStream and EndStream
  kAnywhere = 0x1FF,
};

enum class Data { kNone, kRequired, kWithPoints };

struct OperatorSpec {
  std::uint8_t code;
  const char* name;
  std::vector<std::uint16_t> required;
  std::vector<std::uint16_t> optional;
  std::uint16_t where;
  Data data;
};

// A table's entries by a one-byte key (an operator code, an attribute
// identifier); nullptr where no entry has the key, and for the key 0, which
// names nothing.
template <typename Entry, typename Key>
std::array<const Entry*, 256> IndexByByte(const std::vector<Entry>& table, Key key) {
  std::array<const Entry*, 256> index{};
  for (const Entry& entry : table)
    if (const unsigned k = key(entry); k != 0 && k < index.size()) index[k] = &entry;
  return index;
}

const AttributeSpec* FindAttribute(std::uint16_t id);
const OperatorSpec* FindOperator(std::uint8_t code);
const char* TagText(std::uint8_t tag);

}  // namespace qvtest::pclxl::tables
