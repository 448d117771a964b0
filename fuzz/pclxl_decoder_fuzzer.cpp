// The render tests' PCL XL reader and the protocol checker on arbitrary
// bytes: they read the streams the render core writes, so they must refuse
// whatever does not fit without reading outside their input, and what they
// accept must hold together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "support/pclxl/pclxl_checker.h"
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
  // The checker reads every stream to its end or its first fault; a job it
  // passes is one the reader passes, and its pages are the reader's.
  const qvtest::pclxl::CheckReport report = qvtest::pclxl::CheckJob(std::span<const std::uint8_t>(data, size));
  if (report.ok() && !report.decoded.ok) std::abort();
  if (report.ok() && report.pages.size() != static_cast<std::size_t>(report.decoded.pages)) std::abort();
  for (const qvtest::pclxl::CheckedPage& page : report.pages)
    if (page.offset >= size) std::abort();
  (void)report.Text();
  // Without the page state the checker finds no more than with it.
  const qvtest::pclxl::CheckReport operators = qvtest::pclxl::CheckOperators(std::span<const std::uint8_t>(data, size));
  if (operators.errors.size() > report.errors.size()) std::abort();
  return 0;
}
