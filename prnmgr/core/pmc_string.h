// CPmcString: the SNMP core's growable byte string, always NUL-terminated.
//
// A plain value used wherever the core keeps or builds text (OID text, log
// channel and sink names, log file paths).  Its block grows in fixed steps
// (64, 128, 256, 512, 1024 bytes, then exactly what is needed) so that short
// texts live in one small block.  An empty string owns no block and points at
// one shared, read-only empty text.
#pragma once

#include <cstddef>
#include <cstdint>

class CPmcString {
 public:
  static constexpr std::uint64_t npos = ~static_cast<std::uint64_t>(0);

  CPmcString();
  explicit CPmcString(const char* text);
  CPmcString(const CPmcString& other);
  CPmcString(CPmcString&& other) noexcept;
  CPmcString& operator=(const CPmcString& other);
  CPmcString& operator=(CPmcString&& other) noexcept;
  ~CPmcString();

  // n = 0 empties the string and frees its block.  A failed allocation leaves
  // the string empty.
  void assign(const void* bytes, std::uint64_t n);
  void assign(const char* text);
  void assign(const char* text, std::uint64_t n);
  void assign(const CPmcString& other);

  // A failed allocation empties the string.
  void append(const void* bytes, std::uint64_t n);
  void append(const char* text);
  void append(char byte);

  std::uint64_t length() const { return length_; }
  std::uint64_t capacity() const { return capacity_; }
  bool empty() const { return length_ == 0; }
  const char* c_str() const { return data_; }

  // First occurrence of the byte at or after `from`, skipping the trail bytes
  // of double-byte characters of the ANSI code page; npos when absent, when
  // `from` >= length or when the byte is NUL.
  std::uint64_t find(char byte, std::uint64_t from = 0) const;
  // Removes `count` bytes (npos: up to the end) from `pos`.
  void erase(std::uint64_t pos, std::uint64_t count);
  // -1, 0 or 1 by unsigned byte order.
  int compare(const char* text) const;
  bool equals(const CPmcString& other) const;
  void clear();

 private:
  static std::uint64_t block_size_for(std::uint64_t n);
  void free_block();

  std::uint64_t length_;
  std::uint64_t capacity_;
  char* data_;
};
