// libFuzzer target of the JSON reader of resource files, against
// nlohmann::json: the input, as a value under a member the reader does not
// look at, reads exactly when nlohmann accepts the text; as a whole file it
// reads only when nlohmann reads an object from it.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/library.h"

namespace {

bool NlohmannAccepts(const std::string& text, bool* object) {
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  *object = doc.is_object();
  return !doc.is_discarded();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string member = R"({"format": "qv-resources", "other": )" + input + "}";
  bool object = false;
  if (plat::ResourceFile::Parse(member).has_value() != NlohmannAccepts(member, &object)) std::abort();
  if (plat::ResourceFile::Parse(input).has_value() && !(NlohmannAccepts(input, &object) && object)) std::abort();
  return 0;
}
