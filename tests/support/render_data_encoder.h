// A test encoder of the render data that the user-interface plug-in sends
// the rendering side (all integers little-endian): the header {int32 -2,
// uint32 12, uint32 version, int32 block count, uint32 payload}, the blocks
// {int32 tag, uint32 length, data, zeros to a multiple of 4} and the end
// block {int32 -1, uint32 0}.  The fields can be set wrong on purpose.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace qvtest {

class RenderDataEncoder {
 public:
  RenderDataEncoder& Block(std::int32_t tag, const std::vector<BYTE>& data) {
    blocks_.push_back({tag, static_cast<std::uint32_t>(data.size()), data});
    return *this;
  }
  RenderDataEncoder& Block(std::int32_t tag, const std::string& text) {
    return Block(tag, std::vector<BYTE>(text.begin(), text.end()));
  }
  // A block whose length field says `length` whatever its data holds.
  RenderDataEncoder& BlockWithLength(std::int32_t tag, std::uint32_t length, const std::vector<BYTE>& data) {
    blocks_.push_back({tag, length, data});
    return *this;
  }
  RenderDataEncoder& Count(std::int32_t count) {
    count_ = count;
    count_set_ = true;
    return *this;
  }
  RenderDataEncoder& Version(std::uint32_t version) {
    version_ = version;
    return *this;
  }
  RenderDataEncoder& HeaderLength(std::uint32_t length) {
    header_length_ = length;
    return *this;
  }
  RenderDataEncoder& NoEnd() {
    end_ = false;
    return *this;
  }

  std::vector<BYTE> Build() const {
    std::vector<BYTE> body;
    for (const auto& b : blocks_) {
      Put32(body, static_cast<std::uint32_t>(b.tag));
      Put32(body, b.length);
      body.insert(body.end(), b.data.begin(), b.data.end());
      while (body.size() % 4) body.push_back(0);
    }
    std::vector<BYTE> out;
    Put32(out, static_cast<std::uint32_t>(-2));
    Put32(out, header_length_);
    Put32(out, version_);
    Put32(out, static_cast<std::uint32_t>(count_set_ ? count_ : static_cast<std::int32_t>(blocks_.size())));
    Put32(out, static_cast<std::uint32_t>(body.size()));
    while (out.size() < header_length_ + 8) out.push_back(0);
    out.insert(out.end(), body.begin(), body.end());
    if (end_) {
      Put32(out, static_cast<std::uint32_t>(-1));
      Put32(out, 0);
    }
    return out;
  }

  static void Put32(std::vector<BYTE>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
  }
  // Feature/option pairs as the settings block carries them.
  static std::vector<BYTE> Pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<BYTE> out;
    for (const auto& [feature, option] : pairs) {
      out.insert(out.end(), feature.begin(), feature.end());
      out.push_back(0);
      out.insert(out.end(), option.begin(), option.end());
      out.push_back(0);
    }
    out.push_back(0);
    return out;
  }

 private:
  struct Entry {
    std::int32_t tag;
    std::uint32_t length;
    std::vector<BYTE> data;
  };
  std::vector<Entry> blocks_;
  std::int32_t count_ = 0;
  bool count_set_ = false;
  std::uint32_t version_ = 0x10000;
  std::uint32_t header_length_ = 12;
  bool end_ = true;
};

// The values as consecutive little-endian 32-bit words (escape inputs and
// block bodies).
inline std::vector<BYTE> Le32s(std::initializer_list<DWORD> values) {
  std::vector<BYTE> out;
  for (DWORD v : values) RenderDataEncoder::Put32(out, v);
  return out;
}

}  // namespace qvtest
