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
  return status;
}
