// qvddwrite: makes a printer model's device-data pair from its readable
// description.
//   qvddwrite <description.json> <output.ddd>
// writes <output.ddd> and, beside it, the ".cdd" file of the same name.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tests/support/devdata_description.h"

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qvddwrite <description.json> <output.ddd>\n";
    return 2;
  }
  const std::string output = argv[2];
  const auto dot = output.rfind('.');
  if (dot == std::string::npos || output.substr(dot) != ".ddd") {
    std::cerr << "qvddwrite: the output's name must end in .ddd\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "qvddwrite: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    const auto [ddd, cdd] = qvtest::devdata::PairFromDescriptionText(text.str()).Build();
    if (!WriteFile(output, ddd) || !WriteFile(output.substr(0, dot) + ".cdd", cdd)) {
      std::cerr << "qvddwrite: cannot write " << output << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "qvddwrite: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
