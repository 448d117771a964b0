// MD5 (RFC 1321): the digest that names the diagnostic-log enabler file.
// Used for a file name only, never for security.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Qvpf {

class CMd5 {
 public:
  CMd5();
  void Update(const void* data, std::size_t length);
  // The digest; the object is not used afterwards.
  std::array<std::uint8_t, 16> Finish();

 private:
  void Transform(const std::uint8_t* block);

  std::uint32_t state_[4];
  std::uint64_t length_ = 0;  // bytes hashed so far
  std::uint8_t buffer_[64];
};

std::array<std::uint8_t, 16> Md5Digest(std::string_view bytes);

}  // namespace Qvpf
