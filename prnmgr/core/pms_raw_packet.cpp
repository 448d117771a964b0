#include "prnmgr/core/pms_raw_packet.h"

#include <cstdlib>
#include <new>

#include "prnmgr/core/pms_value.h"

namespace {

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

}  // namespace

IPmsRawPacket* core_create_raw_packet(int* status) {
  IPmsRawPacket* raw = new (std::nothrow) CPmsRawPacket;
  pms_set_err(status, raw == nullptr ? PMS_NO_MEMORY : PMS_OK);
  return raw;
}
