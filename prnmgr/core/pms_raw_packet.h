// IPmsRawPacket: the buffer of one encoded SNMP message.  The message lies
// from `start` to the end of the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// How a block is freed.
constexpr int PMS_RAW_CORE_ALLOCATOR = 1;
constexpr int PMS_RAW_C_HEAP = 2;

class IPmsRawPacket {
 public:
  virtual void release() = 0;
  // Takes a block (freeing one held before); start := base := block.
  virtual void attach(std::uint8_t* block, std::size_t size, int kind) = 0;
  // Hands the block out and forgets it.
  virtual std::uint8_t* detach(std::size_t* size) = 0;
  virtual void free_block() = 0;
  virtual std::uint8_t* base() = 0;
  virtual std::uint8_t* base_2() = 0;
  virtual std::size_t size() const = 0;
  // A new owned block of n bytes; false when memory runs out.
  virtual bool allocate(std::size_t n) = 0;
  virtual std::uint8_t* start() = 0;
  virtual void set_start(std::size_t offset) = 0;
  // Bytes from start to the end of the block.
  virtual std::size_t length() const = 0;
  // PMS_RAW_CORE_ALLOCATOR or PMS_RAW_C_HEAP.
  virtual int kind() const = 0;

 protected:
  virtual ~IPmsRawPacket() = default;
};

// The core's only packet class, declared here so that the codec reads its
// block with direct calls.
class CPmsRawPacket final : public IPmsRawPacket {
 public:
  ~CPmsRawPacket() override { free_block(); }

  void release() override { delete this; }

  void attach(std::uint8_t* block, std::size_t size, int kind) override {
    free_block();
    base_ = start_ = block;
    size_ = block == nullptr ? 0 : size;
    kind_ = kind;
  }

  std::uint8_t* detach(std::size_t* size) override {
    std::uint8_t* block = base_;
    if (size != nullptr) *size = size_;
    base_ = start_ = nullptr;
    size_ = 0;
    return block;
  }

  void free_block() override {
    // Both kinds of block come from the C heap here.
    std::free(base_);
    base_ = start_ = nullptr;
    size_ = 0;
  }

  // The packet behind the interface: the core makes no other kind.
  static CPmsRawPacket* of(IPmsRawPacket* raw) { return static_cast<CPmsRawPacket*>(raw); }

  std::uint8_t* base() override { return base_; }
  std::uint8_t* base_2() override { return base_; }
  std::size_t size() const override { return size_; }

  bool allocate(std::size_t n) override {
    // A block of the size that this packet allocated itself serves again
    // (every message is encoded into a fresh allocation otherwise).
    if (base_ != nullptr && size_ == n && kind_ == PMS_RAW_CORE_ALLOCATOR) {
      start_ = base_;
      return true;
    }
    std::uint8_t* block = static_cast<std::uint8_t*>(std::malloc(n == 0 ? 1 : n));
    if (block == nullptr) return false;
    attach(block, n, PMS_RAW_CORE_ALLOCATOR);
    return true;
  }

  std::uint8_t* start() override { return start_; }

  void set_start(std::size_t offset) override {
    if (base_ != nullptr && offset <= size_) start_ = base_ + offset;
  }

  std::size_t length() const override {
    return base_ == nullptr ? 0 : size_ - static_cast<std::size_t>(start_ - base_);
  }

  int kind() const override { return kind_; }

 private:
  std::uint8_t* base_ = nullptr;
  std::uint8_t* start_ = nullptr;
  std::size_t size_ = 0;
  int kind_ = PMS_RAW_CORE_ALLOCATOR;
};

IPmsRawPacket* core_create_raw_packet(int* status);
