// qvddwrite: makes a printer model's device-data pair from its readable
// description.
//   qvddwrite <description.json> <output.ddd>
// writes <output.ddd> and, beside it, the ".cdd" file of the same name.
// A paper whose media size byte is neither a PCL XL MediaSize value nor 81
// ("Q", a size the printer takes as a custom size) is refused: the render
// core announces every page with that byte.
#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "render/core/pclxl_codes.h"
#include "tests/support/devdata_description.h"

namespace {

constexpr int kPaperRecord = 10;
constexpr int kCustomMediaSize = 81;

// The media size byte of a paper record: "media", or the byte that follows
// the name in a record given by its fields.
int MediaByte(const nlohmann::json& record) {
  if (!record.contains("fields")) return record.value("media", 0);
  const auto& fields = record["fields"];
  if (fields.size() < 2 || !fields[1].contains("u8"))
    throw std::invalid_argument("a paper record's second field is its media size byte (u8)");
  return fields[1]["u8"].get<int>();
}

// Throws std::invalid_argument naming the first paper whose media size byte
// the printer would not take.
void CheckMediaSizes(const std::string& text) {
  nlohmann::json description;
  try {
    description = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception&) {
    return;  // the description reader says what is wrong
  }
  for (const auto& record : description.value("records", nlohmann::json::array())) {
    if (!record.is_object() || record.value("kind", 0) != kPaperRecord) continue;
    const int media = MediaByte(record);
    if (media == kCustomMediaSize ||
        (media >= 0 && media <= 0xFF && rmxl::media::IsMediaSize(static_cast<std::uint8_t>(media))))
      continue;
    throw std::invalid_argument("paper " + std::to_string(record.value("id", 0)) + " \"" +
                                record.value("name", std::string()) + "\": media size " + std::to_string(media) +
                                " is not a PCL XL MediaSize value (nor 81, \"Q\", for a custom size)");
  }
}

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
    CheckMediaSizes(text.str());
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
