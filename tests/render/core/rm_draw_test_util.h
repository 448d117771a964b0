// A stream fixture for the drawing tests: the bytes written since the last
// look, raw or decoded as the body of a page.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/core/stream/rm_stream.h"
#include "rm_stream_test_util.h"
#include "support/pclxl/pclxl_checker.h"
#include "support/pclxl/pclxl_decoder.h"

namespace qvtest {

class DrawFixture : public StreamFixture {
 protected:
  void SetUp() override {
    StreamFixture::SetUp();
    RmResetGraphicsState(&pdev_);
  }
  // The bytes written since the last call.
  std::vector<BYTE> Fresh() {
    const std::vector<BYTE> all = Flushed();
    std::vector<BYTE> fresh(all.begin() + static_cast<long>(seen_), all.end());
    seen_ = all.size();
    return fresh;
  }
  // The operators written since the last call, read as the body of a page.
  std::vector<pclxl::Operation> Ops() { return Decode(Fresh()); }
  // A whole job around the body: the stream header, a session at 600 dpi,
  // one A4 page holding the body, the ends.
  std::vector<BYTE> PageStream(const std::vector<BYTE>& body) {
    std::vector<BYTE> stream = TextBytes(") HP-PCL XL;2;1;test\n");
    const auto begin =
        Bytes({0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0x41, 0xC0, 0x00, 0xF8,
               0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48, 0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43});
    stream.insert(stream.end(), begin.begin(), begin.end());
    stream.insert(stream.end(), body.begin(), body.end());
    const auto end = Bytes({0x44, 0x49, 0x42});
    stream.insert(stream.end(), end.begin(), end.end());
    return stream;
  }
  std::vector<pclxl::Operation> Decode(const std::vector<BYTE>& body) {
    const std::vector<BYTE> stream = PageStream(body);
    const pclxl::Decoded decoded = pclxl::Decode(stream);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    // The operators as a printer reads them; the state they rely on was set
    // by calls before the body.
    const pclxl::CheckReport check = pclxl::CheckOperators(stream);
    EXPECT_TRUE(check.ok()) << check.Text();
    std::vector<pclxl::Operation> ops;
    bool in_page = false;
    for (const auto& op : decoded.operations) {
      if (op.code == pclxl::op::kBeginPage) {
        in_page = true;
        continue;
      }
      if (op.code == pclxl::op::kEndPage) in_page = false;
      if (in_page) ops.push_back(op);
    }
    return ops;
  }
  // The operator names since the last call ("NewPath SetCursor ...").
  std::string Names() {
    std::string out;
    for (const auto& op : Ops()) out += (out.empty() ? "" : " ") + op.Name();
    return out;
  }
  std::size_t seen_ = 0;
};

}  // namespace qvtest
