// IPmsRawPacket: the buffer of one encoded SNMP message.  The message lies
// from `start` to the end of the block.
#pragma once

#include <cstddef>
#include <cstdint>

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

IPmsRawPacket* core_create_raw_packet(int* status);
