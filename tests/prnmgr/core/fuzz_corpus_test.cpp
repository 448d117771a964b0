// The fuzz target's seeds are the codec's test messages: valid-* decode,
// bad-* are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "prnmgr_test_util.h"

namespace {

using namespace prnmgr_test;

TEST(FuzzCorpus, SeedsDecodeAsTheirNamesSay) {
  int valid = 0, bad = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QV_FUZZ_CORPUS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string name = entry.path().filename().string();
    IPmsPdu* pdu = core_create_pdu(nullptr);
    int result = Decode(bytes, pdu, nullptr);
    // rfind at position 0 tests for the prefix; a file with any other name must be refused by the
    // decoder.
    if (name.rfind("valid-", 0) == 0) {
      EXPECT_EQ(result, 0) << name;
      ++valid;
    } else {
      EXPECT_NE(result, 0) << name;
      ++bad;
    }
    pdu->release();
  }
  // Guards against an empty or wrong directory, where the loop would pass without checking
  // anything.
  EXPECT_GE(valid, 10);
  EXPECT_GE(bad, 10);
}

}  // namespace
