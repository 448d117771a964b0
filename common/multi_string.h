// Multi-strings: 8-bit strings stored back to back, each ended by a zero
// byte, the whole list ended by an empty string ("a\0b\0\0").
//
// CMultiSzA keeps such a list in a fixed inline buffer with a read cursor;
// CMultiSzPairA reads one as key/value pairs, either as alternating key and
// value strings (no separator) or as strings of the form key + separator +
// value.  Both are small stack objects that own nothing outside themselves.
// A list that does not fit the buffer as a whole is refused as a whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qvps {

class CMultiSzA {
 public:
  // Size of the inline buffer, strings and final zero included.
  static constexpr std::size_t kBufferSize = 3072;
  // "No bound": Init reads the given multi-string up to its empty string.
  static constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

  CMultiSzA();
  // Same as default construction followed by Init(text, capacity).
  explicit CMultiSzA(const char* text, std::size_t capacity = kUnbounded);
  CMultiSzA(const CMultiSzA& other);
  CMultiSzA& operator=(const CMultiSzA& other);
  virtual ~CMultiSzA();

  // Replaces the list by a copy of `text` (null or empty: an empty list) and
  // puts the cursor on the first string.  `capacity` bounds how many bytes of
  // `text` may be read (for lists that come from outside buffers): a list
  // whose empty string does not lie within it is refused like one that does
  // not fit.  Returns whether the list was taken (an empty text counts as
  // taken); a refused list leaves the object empty with count 0.
  bool Init(const char* text, std::size_t capacity = kUnbounded);

  // Moves the cursor to the string after the current one and returns it;
  // null at the end of the list (the current string is empty, or the next
  // one is the terminator).  The first call returns the second string.
  virtual const char* Next();
  // Appends one non-empty string; false when null, empty or when it does not
  // fit (used bytes + length + 2 > kBufferSize).
  virtual bool Add(const char* text);
  // Whether a string of the list equals `text` byte for byte.
  virtual bool Contains(const char* text) const;
  // Appends a whole multi-string; false for null or when it does not fit.
  virtual bool Append(const char* multi);
  // The string at `index` (0-based), null when out of range.
  virtual const char* At(int index) const;

  // The string under the cursor ("" at the end of the list).
  const char* Current() const { return cursor_; }
  // Puts the cursor back on the first string.
  void Rewind() { cursor_ = buffer_; }
  // Number of items: strings, or keys plus values for a pair list.
  int Count() const { return count_; }
  // The list as a multi-string (always ended by an empty string).
  const char* Data() const { return buffer_; }
  // Bytes of the strings with their zeros, without the final zero.
  std::size_t UsedBytes() const { return static_cast<std::size_t>(end_ - buffer_); }
  // Bytes of the multi-string including its final zero, as handed to callers.
  std::size_t DataSize() const { return UsedBytes() + 1; }

 protected:
  // Moves the cursor to `p`, which must be the start of a string of the list.
  void SetCursor(const char* p) { cursor_ = buffer_ + (p - buffer_); }

  // Separator of a pair list: 0 for alternating keys and values.
  char separator_ = 0;

 private:
  char buffer_[kBufferSize];
  std::int32_t count_ = 0;
  char* cursor_ = buffer_;
  char* end_ = buffer_;
};

class CMultiSzPairA : public CMultiSzA {
 public:
  // An empty pair list with the given separator.
  explicit CMultiSzPairA(char separator = 0);
  // A pair list over a copy of `text` (see CMultiSzA::Init).
  CMultiSzPairA(const char* text, char separator, std::size_t capacity = kUnbounded);
  CMultiSzPairA(const CMultiSzPairA& other) = default;
  CMultiSzPairA& operator=(const CMultiSzPairA& other) = default;
  ~CMultiSzPairA() override;

  // Steps to the next key and returns it (without a separator the current
  // key's value string is stepped over as well); null at the end.
  const char* NextPair();
  // The pair list is read-only once filled: both always fail.
  bool Add(const char* text) override;
  bool Append(const char* multi) override;
  // Whether the list holds `key` as a key.
  bool HasKey(const char* key) const;
  // The key of pair `index`; index 0 or below gives the first string; null
  // when the index is not below the number of pairs.
  const char* KeyAt(int index) const;
  // Position of the entry whose key is `key`, or null.  Only keys are
  // matched: with a separator the text before the first separator of each
  // string, without one the strings at even positions.
  virtual const char* Find(const char* key) const;
  // The value of `key`, or null when the key is missing or has no value.
  const char* GetValue(const char* key) const;

  int PairCount() const { return Count() / 2; }
  char Separator() const { return separator_; }

  const char* Next() override { return NextPair(); }
  bool Contains(const char* key) const override { return HasKey(key); }
  const char* At(int index) const override { return KeyAt(index); }
};

// The first string of `multi` equal to `text`, or null when either is null
// or nothing matches.
const char* FindInMultiString(const char* multi, const char* text);

}  // namespace Qvps
