/*
 * Converts the first list element to an int, ignoring the other elements.
 */
#include "jobheader/job_text.h"

#include <cstdlib>

namespace Qvpf {

int FirstValueAsInt(const std::vector<std::string>& values) {
  if (values.empty()) return 0;
  return static_cast<int>(std::strtol(values.front().c_str(), nullptr, 10));
}

}  // namespace Qvpf
