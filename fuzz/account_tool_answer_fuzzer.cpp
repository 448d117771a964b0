// The accounting tool's dialog output (an outside component writes it) read
// as name/value pairs into the details block: every field must stay
// terminated within its capacity, whatever the bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ui/shell/sheet/account_tool.h"

namespace {
template <std::size_t N>
void CheckTerminated(const WCHAR (&field)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (field[i] == 0) return;
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  char output[Qvpf::kAccountToolOutputSize] = {};
  std::memcpy(output, data + 1, std::min(size - 1, sizeof output));
  Qvpf::AccountToolDetails details{};
  Qvpf::FillAccountToolDetails(output, (data[0] & 1) != 0, details);
  CheckTerminated(details.user_id);
  CheckTerminated(details.password);
  CheckTerminated(details.account_id);
  CheckTerminated(details.domain);
  return 0;
}
