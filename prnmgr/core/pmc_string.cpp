/*
 * Keeps text in a pool block, or points at a shared constant when there is none. capacity_ tells
 * the two apart: zero means data_ must be neither written nor freed, any other value is the size
 * the pool needs back with the block. Assigning and appending work in place while the new length
 * is below capacity_, which leaves a byte for the NUL, and otherwise move to a new block.
 */
#include "prnmgr/core/pmc_string.h"

#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"
#include "prnmgr/core/pms_pool.h"

namespace {
// The shared empty text of every string without a block; never written.
const char kEmptyText[1] = {0};
// The cast only lets data_ hold the constant: with capacity_ 0 no length passes the in-place
// tests, so nothing is written through it.
char* empty_text() { return const_cast<char*>(kEmptyText); }
}  // namespace

CPmcString::CPmcString() : length_(0), capacity_(0), data_(empty_text()) {}

CPmcString::CPmcString(const char* text) : CPmcString() { assign(text); }

CPmcString::CPmcString(const CPmcString& other) : CPmcString() { assign(other.data_, other.length_); }

CPmcString::CPmcString(CPmcString&& other) noexcept
    : length_(other.length_), capacity_(other.capacity_), data_(other.data_) {
  // The source must give up the block, or both destructors would free it.
  other.length_ = 0;
  other.capacity_ = 0;
  other.data_ = empty_text();
}

CPmcString& CPmcString::operator=(const CPmcString& other) {
  assign(other);
  return *this;
}

CPmcString& CPmcString::operator=(CPmcString&& other) noexcept {
  // Without this test a self-move would free its own block and lose the text.
  if (this != &other) {
    free_block();
    length_ = other.length_;
    capacity_ = other.capacity_;
    data_ = other.data_;
    other.length_ = 0;
    other.capacity_ = 0;
    other.data_ = empty_text();
  }
  return *this;
}

CPmcString::~CPmcString() { free_block(); }

// Each step leaves room for the NUL: 63 bytes fit a block of 64, 64 bytes get 128, and 1024 bytes
// get 1025.
std::uint64_t CPmcString::block_size_for(std::uint64_t n) {
  if (n < 64) return 64;
  if (n < 128) return 128;
  if (n < 256) return 256;
  if (n < 512) return 512;
  if (n < 1024) return 1024;
  return n + 1;
}

void CPmcString::free_block() {
  if (capacity_ != 0) pms_pool_free(data_, capacity_);
  length_ = 0;
  capacity_ = 0;
  data_ = empty_text();
}

void CPmcString::assign(const void* bytes, std::uint64_t n) {
  if (n == 0 || bytes == nullptr) {
    free_block();
    return;
  }
  if (n < capacity_) {
    // memmove, because the source may be a later part of this same block.
    std::memmove(data_, bytes, n);
    data_[n] = 0;
    length_ = n;
    return;
  }
  // The new block is taken before the old one goes, so that a source inside
  // the old block stays readable while it is copied.
  std::uint64_t size = block_size_for(n);
  char* block = static_cast<char*>(pms_pool_allocate(size));
  if (block != nullptr) std::memcpy(block, bytes, n);
  // Runs whether or not the allocation worked, which is what leaves the string empty on failure.
  free_block();
  if (block == nullptr) return;
  block[n] = 0;
  data_ = block;
  length_ = n;
  capacity_ = size;
}

void CPmcString::assign(const char* text) {
  if (text == data_) return;
  assign(text, text == nullptr ? 0 : std::strlen(text));
}

void CPmcString::assign(const char* text, std::uint64_t n) {
  if (text == data_) return;
  assign(static_cast<const void*>(text), n);
}

void CPmcString::assign(const CPmcString& other) {
  // A block has one owner, so equal pointers mean self-assignment or two empty strings.
  if (other.data_ == data_) return;
  assign(static_cast<const void*>(other.data_), other.length_);
}

void CPmcString::append(const void* bytes, std::uint64_t n) {
  if (n == 0 || bytes == nullptr) return;
  std::uint64_t need = length_ + n;
  if (need < capacity_) {
    std::memmove(data_ + length_, bytes, n);
    length_ = need;
    data_[length_] = 0;
    return;
  }
  std::uint64_t size = block_size_for(need);
  char* block = static_cast<char*>(pms_pool_allocate(size));
  if (block == nullptr) {
    free_block();
    return;
  }
  // The old block is freed only after both copies, since the appended bytes may lie inside it, as
  // when a string is appended to itself. With 60 bytes held and 10 added, need is 70 and the new
  // block has 128.
  std::memcpy(block, data_, length_);
  std::memcpy(block + length_, bytes, n);
  block[need] = 0;
  if (capacity_ != 0) pms_pool_free(data_, capacity_);
  data_ = block;
  length_ = need;
  capacity_ = size;
}

void CPmcString::append(const char* text) {
  if (text != nullptr) append(static_cast<const void*>(text), std::strlen(text));
}

void CPmcString::append(char byte) { append(static_cast<const void*>(&byte), 1); }

std::uint64_t CPmcString::find(char byte, std::uint64_t from) const {
  if (byte == 0 || from >= length_) return npos;
  // The scan takes `from` as the start of a character. In code page 932 the bytes 83 5C are one
  // character, so a search for a backslash steps over that 5C.
  for (std::uint64_t i = from; i < length_; ++i) {
    unsigned char c = static_cast<unsigned char>(data_[i]);
    if (c == static_cast<unsigned char>(byte)) return i;
    // A lead byte takes the next byte with it as its trail byte.
    if (IsDBCSLeadByte(c) && i + 1 < length_) ++i;
  }
  return npos;
}

void CPmcString::erase(std::uint64_t pos, std::uint64_t count) {
  if (length_ == 0 || pos >= length_) return;
  if (count == npos) count = length_ - pos;
  if (pos == 0 && count >= length_) {
    free_block();
    return;
  }
  // Compared by subtraction, as pos + count could wrap. Erasing 2 bytes at 1 from "abcdef" moves 4
  // bytes, "def" and its NUL, and gives "adef".
  if (count < length_ - pos) {
    std::memmove(data_ + pos, data_ + pos + count, length_ - pos - count + 1);
    length_ -= count;
  } else {
    data_[pos] = 0;
    length_ = pos;
  }
}

// Null compares as an empty text. The shorter of two texts with a common start sorts first,
// because its NUL is the lowest byte.
int CPmcString::compare(const char* text) const {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(data_);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text == nullptr ? "" : text);
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (*a == 0) return 0;
  }
}

// Compares up to the first NUL and ignores the stored lengths.
bool CPmcString::equals(const CPmcString& other) const { return std::strcmp(data_, other.data_) == 0; }

void CPmcString::clear() { free_block(); }
