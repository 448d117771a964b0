// The value objects of the features whose values live in a store's data
// block, above all the feature block of the private devmode section: one
// object per feature, made from the feature's entry of the store's feature
// data cache block (devmodel/feature_data_cache.h).  Each knows where its
// value sits in the block (offset, element size, element count, data type)
// and converts between that binary value and the option text the rest of
// the system uses.
//
//   CFeatureOnDevmode_pickOne  a PickOne feature: the block holds the number
//                              of the chosen option
//   CFeatureOnDevmode_any      any other value: a number, a flag, a text or a
//                              byte string, whose option text is the value
//                              written out as text
//
// The objects never own the block: every read and write is handed the block,
// as a span of its bytes.  Offsets count from the start of that block; for
// the devmode store it is the feature block, 32 bytes into the private
// devmode section (FeatureBlockOfSection).  Every read and write checks that
// the value lies inside the span first and fails otherwise, so a short or
// foreign block is never read or written past its end.
//
// Options of a PickOne feature are numbered in the order of its "*Option:"
// entries: the first 1, each next one more than the one before, and an option
// with "*Value:" takes that value, the counting going on from it.  A number
// two options reach belongs to the first.
//
// Nothing here throws: every failure is a false answer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "devmodel/feature_data_cache.h"
#include "platform/wintypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;

// The 32-byte header of the private devmode section (its first u32 is the
// section's size).
inline constexpr DWORD kPrivateDevmodeHeaderSize = 32;
// The state of a value that its store has not loaded.
inline constexpr int kFeatureValueNotLoaded = 3;

// The feature block of a private devmode section: the bytes after its
// header, up to the size the header gives (its first u32).  Empty for a null
// section or one whose size is below the header's.
std::span<BYTE> FeatureBlockOfSection(BYTE* section);
std::span<const BYTE> FeatureBlockOfSection(const BYTE* section);

class CFeatureOnDevmode {
 public:
  // Copies the entry's fields; the description (which its node numbers refer
  // to) is not owned.
  CFeatureOnDevmode(CDeviceDescription_PlugIn* description, const FeatureDataCacheEntry& entry);
  CFeatureOnDevmode(const CFeatureOnDevmode&) = delete;
  CFeatureOnDevmode& operator=(const CFeatureOnDevmode&) = delete;
  virtual ~CFeatureOnDevmode();

  virtual bool IsPickOne() const = 0;
  // The option text into / out of the block.  Answered texts belong to the
  // object (a PickOne object's to the description) and stay valid while it
  // lives.
  virtual bool SetOption(std::span<BYTE> block, const char* option) = 0;
  virtual bool GetOption(std::span<const BYTE> block, const char** option) = 0;

  // Typed writes.  STR values only; `byte_length` bytes of UTF-16.
  virtual bool SetStringValue(std::span<BYTE> block, const WCHAR* data, DWORD byte_length);
  // One element of FLOAT (stored as a 4-byte float) or DOUBLE.
  virtual bool SetDouble(std::span<BYTE> block, double value);
  // One element of BOOL, BYTE, WORD or DWORD: the 4 little-endian bytes, cut
  // to the value's size.
  virtual bool SetUnsigned(std::span<BYTE> block, DWORD value);
  // One element of CHAR, SHORT or LONG, likewise.
  virtual bool SetSigned(std::span<BYTE> block, LONG value);
  // Zeroes the value's bytes and copies the first min(size, length) bytes of
  // the data there.  False for a null block or data, a length of 0, or a
  // value that does not lie inside the block.
  virtual bool WriteBytes(std::span<BYTE> block, const void* data, DWORD length);

  // Typed reads, the counterparts of the writes.
  virtual bool GetStringValue(std::span<const BYTE> block, WCHAR* buffer, DWORD byte_length);
  virtual bool GetDouble(std::span<const BYTE> block, double* value);
  // A value smaller than 4 bytes leaves the high bytes 0.
  virtual bool GetUnsigned(std::span<const BYTE> block, DWORD* value);
  // CHAR 1 byte, SHORT 2, LONG 4, sign-extended.
  virtual bool GetSigned(std::span<const BYTE> block, LONG* value);
  // Zeroes the buffer over `length` bytes and copies min(size, length) bytes
  // of the value into it.  False as for WriteBytes.
  virtual bool ReadBytes(std::span<const BYTE> block, void* buffer, DWORD length);

  // The text of the feature's default option (of its first option when it
  // has no "*DefaultOption:"), read from the description on first need and
  // kept; SetKeyword replaces it.
  virtual void SetKeyword(const std::string& text);
  virtual void GetKeyword(std::string& out);

  virtual bool IsTextValue() const = 0;
  virtual bool IsBinaryValue() const = 0;

  // The value's load state in its store: 3 (not loaded) at construction.
  virtual void SetState(int state) { state_ = state; }
  virtual int GetState() const { return state_; }
  virtual bool IsStateSet() const { return state_ != kFeatureValueNotLoaded; }
  virtual void ResetState() { state_ = kFeatureValueNotLoaded; }
  virtual DWORD GetCount() const { return count_; }
  virtual DWORD GetSize() const { return DWORD{element_size_} * count_; }
  virtual DWORD GetOffset() const { return offset_; }
  virtual int GetDataType() const { return type_byte_ & kFeatureDataCacheTypeMask; }

  DWORD GetNode() const { return node_; }

 protected:
  CDeviceDescription_PlugIn* Description() const { return description_; }
  BYTE TypeByte() const { return type_byte_; }
  // The value's bytes inside the block; empty when it does not lie inside.
  std::span<BYTE> ValueOf(std::span<BYTE> block) const;
  std::span<const BYTE> ValueOf(std::span<const BYTE> block) const;

 private:
  DWORD node_;
  WORD count_;
  WORD offset_;
  BYTE option_child_;
  BYTE order_child_;
  BYTE element_size_;
  BYTE type_byte_;
  CDeviceDescription_PlugIn* description_;
  int state_ = kFeatureValueNotLoaded;
  std::string keyword_;
};

class CFeatureOnDevmode_pickOne : public CFeatureOnDevmode {
 public:
  using CFeatureOnDevmode::CFeatureOnDevmode;
  ~CFeatureOnDevmode_pickOne() override;

  bool IsPickOne() const override { return true; }
  // The option's number, found in ascending number order (the first number
  // of that keyword), written as a signed (CHAR to LONG) or unsigned (BOOL to
  // DWORD) number.  False for an option the feature does not number.
  bool SetOption(std::span<BYTE> block, const char* option) override;
  // The option of the stored number; false for a number no option has.
  bool GetOption(std::span<const BYTE> block, const char** option) override;
  bool IsTextValue() const override { return false; }
  bool IsBinaryValue() const override { return false; }

  // Number to option keyword (texts of the description), built on first need
  // and kept with the description (every object of the feature shares it).
  const std::map<DWORD, const char*>& ValueMap();

 private:
  struct Numbers;
  class NumbersTable;
  // The shared numbers, found on first need; null without a description.
  const Numbers* NumbersOf();

  std::shared_ptr<const Numbers> numbers_;
};

class CFeatureOnDevmode_any : public CFeatureOnDevmode {
 public:
  using CFeatureOnDevmode::CFeatureOnDevmode;

  bool IsPickOne() const override { return false; }
  // By data type: CHAR the text cut to the element count (no terminator when
  // it fills the value); SHORT and LONG a signed decimal; FLOAT and DOUBLE a
  // real number (0 when none can be read); BOOL 0 for exactly "False", else
  // 1; WORD and DWORD (and BYTE of one element) an unsigned decimal; BYTE of
  // more elements hexadecimal digits, zero-padded to the value's size; STR
  // UTF-8 text stored as UTF-16, cut to count - 1 units and terminated.
  bool SetOption(std::span<BYTE> block, const char* option) override;
  // The counterpart: "%ld", "%lf" (six decimals), "True" / "False", "%lu",
  // lower-case hexadecimal for a byte string, UTF-8 for STR.  CHAR and STR
  // values of element count 0 hold no text and are refused.
  bool GetOption(std::span<const BYTE> block, const char** option) override;
  // Set for a feature whose "*Security:" is "Encrypt".
  bool IsTextValue() const override { return (TypeByte() & kFeatureDataCacheEncrypted) != 0; }
  // A BYTE value of more than one element.
  bool IsBinaryValue() const override { return GetDataType() == kDataTypeByte && GetCount() > 1; }

 private:
  // A copy of the text in the set of answered texts.
  const char* Keep(const std::string& text);
  // GetOption's conversion of the value's bytes.
  bool ReadOption(std::span<const BYTE> block, const char** option);

  std::set<std::string> answered_;
  std::string hex_;
  // The value's bytes at the last successful GetOption, and its answer.
  std::vector<BYTE> last_bytes_;
  const char* last_answer_ = nullptr;
};

}  // namespace Qvpf
