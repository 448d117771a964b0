// The PCL XL protocol's facts as an interpreter checks them, transcribed
// once from the protocol tables kept beside this file (data/pclxl-protocol.md
// and data/pclxl-codes.md; the kit's tests read those files and compare them
// with these tables): the enumerations, the enumerated media sizes, the data
// type and range of each attribute, and the attributes each operator
// requires and allows.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "support/pclxl/pclxl_decoder.h"

namespace qvtest::pclxl::protocol {

// An enumeration with its values, in the protocol's order.
struct Enumeration {
  const char* name;
  std::vector<std::pair<const char*, int>> values;
};
const std::vector<Enumeration>& Enumerations();
const Enumeration* FindEnumeration(std::string_view name);
// The name of an enumeration's value ("eA4Paper"); nullptr when it has none.
const char* EnumValueName(std::string_view enumeration, long long value);

// An enumerated media size; the table lists some values twice, under two names.
struct MediaSize {
  int value;
  const char* enum_name;  // "eA4Paper"
  const char* name;       // "a4"
  int width;              // at 300 dpi; -1 for the default paper
  int height;
};
const std::vector<MediaSize>& MediaSizes();
const MediaSize* FindMediaSize(long long value);
// By its name, ignoring case ("A4" finds "a4").
const MediaSize* FindMediaSizeName(std::string_view name);

// The forms and element types an attribute takes, as bit sets.
enum Form : std::uint8_t { kScalar = 1, kXy = 2, kBox = 4, kArray = 8 };
enum Element : std::uint8_t { kUByte = 1, kUInt16 = 2, kUInt32 = 4, kSInt16 = 8, kSInt32 = 16, kReal32 = 32 };
std::uint8_t FormBit(Shape shape);
std::uint8_t ElementBit(Base base);

// No enumeration limit, or one that the protocol tables name without a value.
inline constexpr int kNoLimit = -1;
inline constexpr int kUnknownLimit = -2;

struct AttributeType {
  std::uint16_t id;
  const char* name;
  std::uint8_t forms;
  std::uint8_t elements;
  bool zero_only = false;        // "0 (ubyte)": the ubyte 0 and nothing else
  int enum_limit = kNoLimit;     // "enum < N": a ubyte scalar below N
  const char* enumeration = "";  // the enumeration it names
  const char* check = "";        // a range check of RangeChecks(), by name
};
const std::vector<AttributeType>& AttributeTypes();
const AttributeType* FindAttributeType(std::uint16_t id);

// A further range check: its name, its rule as the protocol writes it, and
// the test of a value.
struct RangeCheck {
  const char* name;
  const char* rule;
  bool (*holds)(const Value& value);
};
const std::vector<RangeCheck>& RangeChecks();
const RangeCheck* FindRangeCheck(std::string_view name);

// The attributes an operator requires and the further ones it allows; code 0
// for an operator that the code list gives no byte.
struct OperatorAttributes {
  const char* name;
  std::uint8_t code;
  std::vector<std::uint16_t> required;
  std::vector<std::uint16_t> optional;
};
const std::vector<OperatorAttributes>& Operators();
const OperatorAttributes* FindOperatorByCode(std::uint8_t code);

// The rules across attributes, each as the protocol states it; the checker
// names them by their key in its errors.
struct CrossRule {
  const char* key;
  const char* text;
};
const std::vector<CrossRule>& CrossRules();

}  // namespace qvtest::pclxl::protocol
