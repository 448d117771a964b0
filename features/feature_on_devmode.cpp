/*
 * Reads and writes feature values held as raw bytes in the block that follows the header of a
 * private devmode section. A value object takes its place in the block (offset, count, element
 * size, type) from a cache entry and receives the block itself on each call, so one object can
 * serve several devmodes. Typed getters and setters work on bounds-checked byte access. On top of
 * them, one option class translates between keywords and numbers taken from the description, the
 * other between text and the value's own type. Failure is answered with false, and a refused write
 * leaves the block as it was.
 */
#include "features/feature_on_devmode.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/hex_text.h"
#include "common/number_text.h"
#include "devmodel/device_description.h"

namespace Qvpf {
namespace {

bool IsSignedType(int type) { return type == kDataTypeChar || type == kDataTypeShort || type == kDataTypeLong; }

bool IsUnsignedType(int type) {
  return type == kDataTypeBool || type == kDataTypeByte || type == kDataTypeWord || type == kDataTypeDword;
}

// The low byte comes first, so a copy cut to one or two bytes still holds the low part of the
// number: 0x1234 becomes 34 12 00 00.
void PutLittleEndian(DWORD value, BYTE (&bytes)[4]) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
}

// A real number from the start of the text, read as "%lf" reads it (leading
// white space of every kind, a sign, decimal or hexadecimal digits, "inf" and
// "nan"), with '.' as the decimal point whatever the C locale says; 0 when
// none can be read.
double ReadReal(const char* text) {
  // Made once, on the first call, and kept for the life of the process, since later calls go on
  // using it.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char* end = nullptr;
  const double value = strtod_l(text, &end, c_locale);
  // strtod_l leaves the end at the start of the text when it converts nothing; that is the only
  // sign that tells this from a real zero.
  return end == text ? 0 : value;
}

// "%lf": six decimals.  Any double fits (the largest needs 316 characters).
std::string FormatReal(double value) {
  char buffer[512];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  // to_chars ignores the locale, so the decimal point matches what ReadReal expects: 1.5 gives
  // "1.500000".
  if (ec != std::errc()) return "0.000000";
  return std::string(buffer, end);
}

}  // namespace

// The section starts with a DWORD holding its full size, header included, and the block is what
// follows the header. The size field alone sets the block's length, so the caller must pass a
// section that really has that many bytes.
std::span<BYTE> FeatureBlockOfSection(BYTE* section) {
  if (!section) return {};
  DWORD size = 0;
  // Copied out rather than read through a DWORD pointer, because the section need not be aligned.
  std::memcpy(&size, section, sizeof size);
  // A size below the header's would make the subtraction below wrap to a huge length.
  if (size < kPrivateDevmodeHeaderSize) return {};
  return {section + kPrivateDevmodeHeaderSize, size - kPrivateDevmodeHeaderSize};
}

std::span<const BYTE> FeatureBlockOfSection(const BYTE* section) {
  // The cast only lets the other overload do the work; nothing is written through it, and the
  // result is const again.
  std::span<BYTE> block = FeatureBlockOfSection(const_cast<BYTE*>(section));
  return {block.data(), block.size()};
}

// ---------------------------------------------------------------------------
// CFeatureOnDevmode
// ---------------------------------------------------------------------------
CFeatureOnDevmode::CFeatureOnDevmode(CDeviceDescription_PlugIn* description, const FeatureDataCacheEntry& entry)
    : node_(entry.node),
      count_(entry.count),
      offset_(entry.offset),
      option_child_(entry.default_position),
      order_child_(entry.dm_order_position),
      element_size_(entry.element_size),
      type_byte_(entry.flags),
      description_(description) {}

CFeatureOnDevmode::~CFeatureOnDevmode() = default;

// Empty when there is no block or the value would run past its end: offset 10 with size 4 needs a
// block of at least 14 bytes. The sum is made in size_t so that it does not wrap at 32 bits where
// size_t is wider.
std::span<BYTE> CFeatureOnDevmode::ValueOf(std::span<BYTE> block) const {
  if (!block.data() || std::size_t{offset_} + GetSize() > block.size()) return {};
  return block.subspan(offset_, GetSize());
}

std::span<const BYTE> CFeatureOnDevmode::ValueOf(std::span<const BYTE> block) const {
  if (!block.data() || std::size_t{offset_} + GetSize() > block.size()) return {};
  return block.subspan(offset_, GetSize());
}

// Data shorter than the value is padded with zeros and longer data is cut, which lets the integer
// setters pass four bytes whatever the value's width.
bool CFeatureOnDevmode::WriteBytes(std::span<BYTE> block, const void* data, DWORD length) {
  if (!block.data() || !data || length == 0) return false;
  if (std::size_t{offset_} + GetSize() > block.size()) return false;
  std::span<BYTE> value = block.subspan(offset_, GetSize());
  // Clears what an earlier, longer value left behind. The data must therefore not lie inside the
  // value itself, or it would be wiped before the copy.
  std::fill(value.begin(), value.end(), BYTE{0});
  std::memcpy(value.data(), data, std::min<std::size_t>(value.size(), length));
  return true;
}

// The mirror of WriteBytes: a buffer longer than the value gets zeros after it, a shorter one gets
// only the value's first bytes.
bool CFeatureOnDevmode::ReadBytes(std::span<const BYTE> block, void* buffer, DWORD length) {
  if (!block.data() || !buffer || length == 0) return false;
  if (std::size_t{offset_} + GetSize() > block.size()) return false;
  std::span<const BYTE> value = block.subspan(offset_, GetSize());
  std::memset(buffer, 0, length);
  std::memcpy(buffer, value.data(), std::min<std::size_t>(value.size(), length));
  return true;
}

// The length is in bytes, not characters, and should include the terminator if one is to be stored
// from the data.
bool CFeatureOnDevmode::SetStringValue(std::span<BYTE> block, const WCHAR* data, DWORD byte_length) {
  if (GetDataType() != kDataTypeStr) return false;
  return WriteBytes(block, data, byte_length);
}

// Only single values are taken; for the float type the number is first narrowed, so precision
// beyond a float's is lost.
bool CFeatureOnDevmode::SetDouble(std::span<BYTE> block, double value) {
  if (count_ != 1) return false;
  if (GetDataType() == kDataTypeFloat) {
    const float single = static_cast<float>(value);
    return WriteBytes(block, &single, sizeof single);
  }
  if (GetDataType() == kDataTypeDouble) return WriteBytes(block, &value, sizeof value);
  return false;
}

// WriteBytes keeps as many low bytes as the value has: in a one-byte value, 300 (0x012C) is stored
// as 0x2C.
bool CFeatureOnDevmode::SetUnsigned(std::span<BYTE> block, DWORD value) {
  if (count_ != 1 || !IsUnsignedType(GetDataType())) return false;
  BYTE bytes[4];
  PutLittleEndian(value, bytes);
  return WriteBytes(block, bytes, sizeof bytes);
}

// Two's complement survives the cut to a narrower value: -2 is FE FF FF FF, a two-byte value keeps
// FE FF, and GetSigned widens that to -2 again.
bool CFeatureOnDevmode::SetSigned(std::span<BYTE> block, LONG value) {
  if (count_ != 1 || !IsSignedType(GetDataType())) return false;
  BYTE bytes[4];
  PutLittleEndian(static_cast<DWORD>(value), bytes);
  return WriteBytes(block, bytes, sizeof bytes);
}

bool CFeatureOnDevmode::GetStringValue(std::span<const BYTE> block, WCHAR* buffer, DWORD byte_length) {
  if (GetDataType() != kDataTypeStr) return false;
  return ReadBytes(block, buffer, byte_length);
}

bool CFeatureOnDevmode::GetDouble(std::span<const BYTE> block, double* value) {
  if (count_ != 1 || !value) return false;
  if (GetDataType() == kDataTypeFloat) {
    float single = 0;
    if (!ReadBytes(block, &single, sizeof single)) return false;
    *value = single;
    return true;
  }
  if (GetDataType() == kDataTypeDouble) {
    double wide = 0;
    if (!ReadBytes(block, &wide, sizeof wide)) return false;
    *value = wide;
    return true;
  }
  return false;
}

// All four bytes are set even for a narrower value, since ReadBytes fills the rest with zeros;
// that is the right widening for unsigned types.
bool CFeatureOnDevmode::GetUnsigned(std::span<const BYTE> block, DWORD* value) {
  if (count_ != 1 || !value || !IsUnsignedType(GetDataType())) return false;
  BYTE bytes[4];
  if (!ReadBytes(block, bytes, sizeof bytes)) return false;
  *value = DWORD{bytes[0]} | DWORD{bytes[1]} << 8 | DWORD{bytes[2]} << 16 | DWORD{bytes[3]} << 24;
  return true;
}

// Does not go through ReadBytes, whose zero padding would turn a two-byte -1 into 65535. Each case
// builds the number at its own width, and the conversion to LONG then extends the sign.
bool CFeatureOnDevmode::GetSigned(std::span<const BYTE> block, LONG* value) {
  if (count_ != 1 || !value) return false;
  std::span<const BYTE> bytes = ValueOf(block);
  switch (GetDataType()) {
    case kDataTypeChar:
      if (bytes.size() < 1) return false;
      *value = static_cast<std::int8_t>(bytes[0]);
      return true;
    case kDataTypeShort:
      if (bytes.size() < 2) return false;
      *value = static_cast<std::int16_t>(bytes[0] | bytes[1] << 8);
      return true;
    case kDataTypeLong:
      if (bytes.size() < 4) return false;
      *value =
          static_cast<LONG>(DWORD{bytes[0]} | DWORD{bytes[1]} << 8 | DWORD{bytes[2]} << 16 | DWORD{bytes[3]} << 24);
      return true;
    default:
      return false;
  }
}

void CFeatureOnDevmode::SetKeyword(const std::string& text) { keyword_ = text; }

// A keyword given by SetKeyword wins. Otherwise it is looked up on first need, as the feature's
// first child plus the entry's default position, and kept. While nothing is found the keyword
// stays empty and the next call looks again.
void CFeatureOnDevmode::GetKeyword(std::string& out) {
  if (keyword_.empty() && description_) {
    const NodeHandle feature{0, node_, 0};
    // Index 0 stands for no child here, so it must not be used as a base for the addition.
    if (const DWORD first = description_->GetFirstChildIndex(&feature); first != 0) {
      if (const char* text = description_->GetValueByIndex(first + option_child_)) keyword_ = text;
    }
  }
  out = keyword_;
}

// ---------------------------------------------------------------------------
// CFeatureOnDevmode_pickOne
// ---------------------------------------------------------------------------
namespace {

using OptionNumbers = std::map<DWORD, const char*>;

}  // namespace

// A feature's option numbers, and the number of each keyword (its first,
// the lowest).
struct CFeatureOnDevmode_pickOne::Numbers {
  // Neither map copies the keywords: the pointers here and the views below refer to text obtained
  // from the description, which must outlive them.
  OptionNumbers by_number;
  std::unordered_map<std::string_view, DWORD> by_keyword;
};

namespace {

// The numbers of the feature's options (see the header), from the
// description.
OptionNumbers NumberOptions(CDeviceDescription_PlugIn* description, DWORD node) {
  OptionNumbers values;
  const NodeHandle feature{0, node, 0};
  std::vector<NodeHandle> options;
  if (description->FindChild(&feature, "*Option:", options) != S_OK) return values;
  // An option without a readable "*Value:" takes the number after the previous option's, starting
  // at 1. With values none, 5, none, three options get 1, 5 and 6.
  DWORD counter = 1;
  for (const NodeHandle& option : options) {
    NodeHandle value;
    if (description->FindByKey(&option, &value, "*Value:", 0) == S_OK) {
      const char* text = description->GetNodeValue(&value);
      LONG signed_number = 0;
      DWORD number = 0;
      // Signed is tried first so that negative numbers are accepted; they are kept as their DWORD
      // pattern, -1 as 4294967295. The unsigned parse serves text that the signed one refuses.
      if (text && ParseSignedDecimal(text, &signed_number)) {
        counter = static_cast<DWORD>(signed_number);
      } else if (text && ParseUnsignedDecimal(text, &number)) {
        counter = number;
      }
    }
    // emplace keeps the first option when two share a number. The counter moves on in either case,
    // and also when an option has no keyword.
    if (const char* keyword = description->GetNodeValue(&option)) values.emplace(counter, keyword);
    ++counter;
  }
  return values;
}

}  // namespace

// The option numbers of a description's features, by feature node: kept
// with the description (one entry for all its features), filled on first
// need of each feature.
class CFeatureOnDevmode_pickOne::NumbersTable {
 public:
  std::shared_ptr<const Numbers> Find(CDeviceDescription_PlugIn* description, DWORD node) const {
    // Held while the numbers are made, so that two threads asking one table for the same feature
    // do not both walk the description. The returned pointer stays valid after the lock is
    // released.
    std::lock_guard<std::mutex> hold(lock_);
    auto& kept = numbers_[node];
    if (!kept) {
      auto made = std::make_shared<Numbers>();
      made->by_number = NumberOptions(description, node);
      // by_number is walked in ascending order and try_emplace does not replace, which is what
      // gives a repeated keyword its lowest number.
      for (const auto& [number, keyword] : made->by_number) made->by_keyword.try_emplace(keyword, number);
      kept = std::move(made);
    }
    return kept;
  }

  static std::shared_ptr<const NumbersTable> Of(CDeviceDescription_PlugIn* description) {
    // The name under which the description keeps the table; other derived data needs a different
    // name, because the cast below relies on finding this type.
    static const std::string kName = "CFeatureOnDevmode_pickOne option numbers";
    auto table = std::static_pointer_cast<const NumbersTable>(description->FindDerived(kName));
    if (!table) {
      // Two threads may both make one: the last kept serves from then on.
      table = std::make_shared<const NumbersTable>();
      description->KeepDerived(kName, table);
    }
    return table;
  }

 private:
  // Mutable, like the map it guards, because the table is shared as const and still fills itself
  // on lookup.
  mutable std::mutex lock_;
  mutable std::unordered_map<DWORD, std::shared_ptr<const Numbers>> numbers_;
};

CFeatureOnDevmode_pickOne::~CFeatureOnDevmode_pickOne() = default;

// Null when the object has no description. Otherwise the result is held in numbers_, so later
// calls take no lock.
const CFeatureOnDevmode_pickOne::Numbers* CFeatureOnDevmode_pickOne::NumbersOf() {
  if (!numbers_ && Description()) {
    // The numbers depend on the description alone: every value object of
    // the feature (the next job's stores too) shares them.
    numbers_ = NumbersTable::Of(Description())->Find(Description(), GetNode());
  }
  return numbers_.get();
}

const std::map<DWORD, const char*>& CFeatureOnDevmode_pickOne::ValueMap() {
  // Static, so that the returned reference stays valid when there are no numbers.
  static const OptionNumbers kNone;
  const Numbers* numbers = NumbersOf();
  return numbers ? numbers->by_number : kNone;
}

// Reads the stored number and looks up its keyword. A number that no option has gives false and
// leaves the caller's pointer alone.
bool CFeatureOnDevmode_pickOne::GetOption(std::span<const BYTE> block, const char** option) {
  if (!block.data() || !option) return false;
  DWORD number = 0;
  if (IsSignedType(GetDataType())) {
    LONG value = 0;
    if (!GetSigned(block, &value)) return false;
    // The same conversion as in NumberOptions, so a stored -1 finds the option kept under
    // 4294967295.
    number = static_cast<DWORD>(value);
  } else if (GetDataType() >= kDataTypeBool && GetDataType() <= kDataTypeDword) {
    if (!GetUnsigned(block, &number)) return false;
  } else {
    return false;
  }
  const auto& values = ValueMap();
  auto it = values.find(number);
  if (it == values.end()) return false;
  *option = it->second;
  return true;
}

// The keyword must match exactly, case included; an unknown one is refused before the block is
// touched.
bool CFeatureOnDevmode_pickOne::SetOption(std::span<BYTE> block, const char* option) {
  if (!block.data() || !option) return false;
  const Numbers* numbers = NumbersOf();
  if (!numbers) return false;
  const auto found = numbers->by_keyword.find(option);
  if (found == numbers->by_keyword.end()) return false;
  const DWORD number = found->second;
  if (IsSignedType(GetDataType())) return SetSigned(block, static_cast<LONG>(number));
  if (GetDataType() >= kDataTypeBool && GetDataType() <= kDataTypeDword) return SetUnsigned(block, number);
  return false;
}

// ---------------------------------------------------------------------------
// CFeatureOnDevmode_any
// ---------------------------------------------------------------------------
const char* CFeatureOnDevmode_any::Keep(const std::string& text) { return answered_.insert(text).first->c_str(); }

bool CFeatureOnDevmode_any::GetOption(std::span<const BYTE> block, const char** option) {
  if (!block.data() || !option) return false;
  // The answer depends on the value's bytes alone: bytes as last read give
  // the text answered then.
  const std::span<const BYTE> value = ValueOf(block);
  // The four-iterator form of equal also compares lengths. An empty value, meaning one that does
  // not fit the block, does not count as a match and goes on to the full read.
  if (last_answer_ && !value.empty() && std::equal(value.begin(), value.end(), last_bytes_.begin(), last_bytes_.end())) {
    *option = last_answer_;
    return true;
  }
  if (!ReadOption(block, option)) return false;
  // Remembered only after a successful read, so a failure is not answered from memory later.
  if (!value.empty()) {
    last_bytes_.assign(value.begin(), value.end());
    last_answer_ = *option;
  }
  return true;
}

bool CFeatureOnDevmode_any::ReadOption(std::span<const BYTE> block, const char** option) {
  switch (GetDataType()) {
    case kDataTypeChar: {
      if (GetCount() == 0) return false;
      // One element more than is read, so text that fills the whole value without a terminator
      // still ends.
      std::vector<char> text(std::size_t{GetCount()} + 1, '\0');
      if (!ReadBytes(block, text.data(), GetCount())) return false;
      *option = Keep(text.data());
      return true;
    }
    case kDataTypeShort:
    case kDataTypeLong: {
      LONG value = 0;
      // GetSigned insists on a count of 1, so an array of shorts or longs has no text form and is
      // refused.
      if (!GetSigned(block, &value)) return false;
      *option = Keep(std::to_string(value));
      return true;
    }
    case kDataTypeFloat:
    case kDataTypeDouble: {
      double value = 0;
      if (!GetDouble(block, &value)) return false;
      *option = Keep(FormatReal(value));
      return true;
    }
    case kDataTypeBool: {
      DWORD value = 0;
      const bool read = GetUnsigned(block, &value);
      *option = read && value != 0 ? "True" : "False";
      return read;
    }
    case kDataTypeByte:
      // Several bytes are shown as one hexadecimal string; a single byte falls through and is
      // shown as a decimal number.
      if (GetCount() >= 2) {
        std::span<const BYTE> value = ValueOf(block);
        if (value.empty()) return false;
        hex_ = BytesToHex(value.data(), value.size());
        // Kept among the answered texts too, so that an earlier answer stays
        // valid after the next read.
        *option = Keep(hex_);
        return true;
      }
      [[fallthrough]];
    case kDataTypeBit:
    case kDataTypeWord:
    case kDataTypeDword: {
      DWORD value = 0;
      if (!GetUnsigned(block, &value)) return false;
      *option = Keep(std::to_string(value));
      return true;
    }
    case kDataTypeStr: {
      if (GetCount() == 0) return false;
      std::vector<WCHAR> text(std::size_t{GetCount()} + 1, u'\0');
      if (!GetStringValue(block, text.data(), static_cast<DWORD>(text.size() * sizeof(WCHAR)))) return false;
      // Ends the text even when the stored characters fill the whole count.
      text.back() = u'\0';
      *option = Keep(WideToUtf8(std::u16string(text.data())));
      return true;
    }
    default:
      return false;
  }
}

// Takes the text forms that ReadOption gives. Text is parsed before the write, so text that a
// parser refuses leaves the old value in place.
bool CFeatureOnDevmode_any::SetOption(std::span<BYTE> block, const char* option) {
  if (!block.data() || !option) return false;
  switch (GetDataType()) {
    case kDataTypeChar: {
      if (GetCount() == 0) return false;
      const std::size_t length = strnlen(option, GetCount());
      // With its terminator when it is shorter than the value.
      std::vector<char> text(option, option + length);
      text.push_back('\0');
      // With a count of 4, "ab" writes 3 bytes including the terminator, while "abcdef" writes
      // "abcd" and no terminator, which ReadOption allows for.
      return WriteBytes(block, text.data(), static_cast<DWORD>(std::min<std::size_t>(length + 1, GetCount())));
    }
    case kDataTypeShort:
    case kDataTypeLong: {
      LONG value = 0;
      if (!ParseSignedDecimal(option, &value)) return false;
      return SetSigned(block, value);
    }
    case kDataTypeFloat:
    case kDataTypeDouble:
      // Unlike the integer types, text that is not a number is not refused: ReadReal answers 0 and
      // that is stored.
      return SetDouble(block, ReadReal(option));
    case kDataTypeBool:
      // Only the exact text "False" stores 0; anything else, "false" and the empty text included,
      // stores 1.
      return SetUnsigned(block, std::strcmp(option, "False") == 0 ? 0 : 1);
    case kDataTypeByte:
      if (GetCount() >= 2) {
        // Starts as zeros and is written whole, so bytes that the conversion does not fill are
        // stored as zero.
        std::vector<BYTE> bytes(GetSize(), 0);
        DWORD capacity = GetSize();
        if (HexToBytes(option, bytes.data(), &capacity) != S_OK) return false;
        return WriteBytes(block, bytes.data(), GetSize());
      }
      [[fallthrough]];
    case kDataTypeBit:
    case kDataTypeWord:
    case kDataTypeDword: {
      DWORD value = 0;
      if (!ParseUnsignedDecimal(option, &value)) return false;
      return SetUnsigned(block, value);
    }
    case kDataTypeStr: {
      if (GetCount() == 0) return false;
      std::u16string text = Utf8ToWide(option);
      // The count includes the terminator, so a count of 5 holds at most 4 UTF-16 units and
      // "abcdef" is cut to "abcd". The zero check above keeps the subtraction from wrapping.
      if (text.size() > std::size_t{GetCount()} - 1) {
        text.resize(std::size_t{GetCount()} - 1);
        // The cut keeps a surrogate pair whole: a lead surrogate left last
        // goes too.
        if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
      }
      // The extra unit is the terminator that c_str() supplies; WriteBytes clears the rest of the
      // value.
      const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
      return SetStringValue(block, text.c_str(), bytes);
    }
    default:
      return false;
  }
}

}  // namespace Qvpf
