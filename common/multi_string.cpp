#include "common/multi_string.h"

#include <cstring>

namespace Qvps {

namespace {

// The string after the one at `p`.
const char* After(const char* p) { return p + std::strlen(p) + 1; }

}  // namespace

CMultiSzA::CMultiSzA() { std::memset(buffer_, 0, sizeof(buffer_)); }

CMultiSzA::CMultiSzA(const char* text, std::size_t capacity) : CMultiSzA() { Init(text, capacity); }

CMultiSzA::CMultiSzA(const CMultiSzA& other) : separator_(other.separator_), count_(other.count_) {
  std::memcpy(buffer_, other.buffer_, sizeof(buffer_));
  cursor_ = buffer_ + (other.cursor_ - other.buffer_);
  end_ = buffer_ + (other.end_ - other.buffer_);
}

CMultiSzA& CMultiSzA::operator=(const CMultiSzA& other) {
  if (this != &other) {
    separator_ = other.separator_;
    count_ = other.count_;
    std::memcpy(buffer_, other.buffer_, sizeof(buffer_));
    cursor_ = buffer_ + (other.cursor_ - other.buffer_);
    end_ = buffer_ + (other.end_ - other.buffer_);
  }
  return *this;
}

CMultiSzA::~CMultiSzA() = default;

bool CMultiSzA::Init(const char* text, std::size_t capacity) {
  count_ = 0;
  cursor_ = buffer_;
  end_ = buffer_;
  std::memset(buffer_, 0, sizeof(buffer_));
  if (text == nullptr || capacity == 0 || text[0] == '\0') return true;

  // Walk the strings up to the empty one.  The walk never reads past
  // `capacity` bytes nor further than what could still fit the buffer, so an
  // unterminated or oversized list is refused without reading all of it.
  const std::size_t limit = capacity < kBufferSize ? capacity : kBufferSize;
  std::size_t total = 0;
  std::int32_t count = 0;
  for (;;) {
    if (total >= limit) return false;  // no room (or no bytes) for the final zero
    if (text[total] == '\0') break;    // the empty string: end of the list
    std::size_t i = total;
    while (i < limit && text[i] != '\0') ++i;
    if (i >= limit) return false;  // the string's zero lies beyond the bound
    total = i + 1;
    count += separator_ != 0 ? 2 : 1;  // key=value counts as key and value
  }
  // total + 1 <= kBufferSize holds here: total < limit <= kBufferSize.
  std::memcpy(buffer_, text, total);
  end_ = buffer_ + total;
  count_ = count;
  return true;
}

const char* CMultiSzA::Next() {
  if (*cursor_ == '\0') return nullptr;
  char* next = cursor_ + std::strlen(cursor_) + 1;
  if (next >= end_ || *next == '\0') return nullptr;
  cursor_ = next;
  return cursor_;
}

bool CMultiSzA::Add(const char* text) {
  if (text == nullptr || text[0] == '\0') return false;
  const std::size_t length = std::strlen(text);
  if (UsedBytes() + length + 2 > kBufferSize) return false;
  std::memcpy(end_, text, length + 1);
  end_ += length + 1;
  *end_ = '\0';
  ++count_;
  return true;
}

bool CMultiSzA::Contains(const char* text) const {
  if (text == nullptr) return false;
  for (const char* p = buffer_; p < end_; p = After(p)) {
    if (std::strcmp(p, text) == 0) return true;
  }
  return false;
}

bool CMultiSzA::Append(const char* multi) {
  if (multi == nullptr) return false;
  const std::size_t left = kBufferSize - UsedBytes();
  // Length up to (not including) the final zero; the count stops as soon as
  // the list can no longer fit, so an oversized list is not read to its end.
  std::size_t length = 0;
  std::int32_t strings = 0;
  while (multi[length] != '\0') {
    length += std::strlen(multi + length) + 1;
    ++strings;
    if (length + 1 > left) return false;
  }
  if (length + 1 > left) return false;
  std::memcpy(end_, multi, length + 1);
  end_ += length;
  count_ += strings;
  return true;
}

const char* CMultiSzA::At(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  const char* p = buffer_;
  for (int i = 0; i < index && p < end_; ++i) p = After(p);
  return p < end_ ? p : nullptr;
}

// ---------------------------------------------------------------------------

CMultiSzPairA::CMultiSzPairA(char separator) { separator_ = separator; }

CMultiSzPairA::CMultiSzPairA(const char* text, char separator, std::size_t capacity) {
  separator_ = separator;
  Init(text, capacity);
}

CMultiSzPairA::~CMultiSzPairA() = default;

const char* CMultiSzPairA::NextPair() {
  if (separator_ != 0) return CMultiSzA::Next();
  // Step over the current key and its value string, by position.
  const char* key = Current();
  if (*key == '\0') return nullptr;
  const char* end = Data() + UsedBytes();
  const char* value = After(key);
  if (value >= end) return nullptr;
  const char* next = After(value);
  if (next >= end || *next == '\0') return nullptr;
  SetCursor(next);
  return next;
}

bool CMultiSzPairA::Add(const char*) { return false; }

bool CMultiSzPairA::Append(const char*) { return false; }

bool CMultiSzPairA::HasKey(const char* key) const { return key != nullptr && Find(key) != nullptr; }

const char* CMultiSzPairA::KeyAt(int index) const {
  if (index >= PairCount()) return nullptr;
  const char* p = Data();
  for (int i = 0; i < index; ++i) {
    p = After(p);
    if (separator_ == 0) p = After(p);
  }
  return p;
}

const char* CMultiSzPairA::Find(const char* key) const {
  if (key == nullptr) return nullptr;
  const std::size_t length = std::strlen(key);
  const char* end = Data() + UsedBytes();
  if (separator_ != 0) {
    for (const char* p = Data(); p < end; p = After(p)) {
      if (std::strncmp(p, key, length) == 0 && (p[length] == separator_ || p[length] == '\0')) return p;
    }
    return nullptr;
  }
  for (const char* p = Data(); p < end; p = After(p)) {
    if (std::strcmp(p, key) == 0) return p;
    p = After(p);  // the key's value string
    if (p >= end) break;
  }
  return nullptr;
}

const char* CMultiSzPairA::GetValue(const char* key) const {
  const char* p = Find(key);
  if (p == nullptr) return nullptr;
  const std::size_t length = std::strlen(key);
  if (separator_ != 0) return p[length] == separator_ ? p + length + 1 : nullptr;
  const char* value = p + length + 1;
  return value < Data() + UsedBytes() ? value : nullptr;
}

// ---------------------------------------------------------------------------

const char* FindInMultiString(const char* multi, const char* text) {
  if (multi == nullptr || text == nullptr) return nullptr;
  for (const char* p = multi; *p != '\0'; p = After(p)) {
    if (std::strcmp(p, text) == 0) return p;
  }
  return nullptr;
}

}  // namespace Qvps
