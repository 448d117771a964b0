// The PCL XL checker on a job file, for tests that run a command and check
// the job it wrote (see CheckCommand).
#include <iostream>
#include <string>
#include <vector>

#include "support/pclxl/pclxl_checker.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string out;
  const int status = qvtest::pclxl::CheckCommand(args, &out);
  std::cout << out;
  // The last line says it plainly, for tests that match the output.
  if (status != 2) std::cout << (status == 0 ? "pclxl_check: accepted\n" : "pclxl_check: refused\n");
  return status;
}
