// The render tests' PCL XL reader on arbitrary bytes: it reads the streams
// the render core writes, so it must refuse whatever does not fit without
// reading outside its input, and what it accepts must hold together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "support/pclxl/pclxl_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (bool end_session : {true, false}) {
    qvtest::pclxl::DecodeOptions options;
    options.require_end_session = end_session;
    const qvtest::pclxl::Decoded decoded = qvtest::pclxl::Decode(data, size, options);
    if (decoded.ok != decoded.error.empty()) std::abort();
    if (!decoded.ok) continue;
    for (const qvtest::pclxl::Operation& op : decoded.operations) {
      if (op.offset >= size || data[op.offset] != op.code) std::abort();
      if (op.data.size() > size) std::abort();
      (void)op.ToString();
    }
  }
  return 0;
}
