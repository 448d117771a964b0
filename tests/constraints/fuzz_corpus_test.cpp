// Every seed of the rule fuzzer's corpus through its entry point.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Declared with the C linkage and signature that libFuzzer expects, so the test links to the same
// function a fuzzing run calls.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(ConstraintRuleFuzzSeeds, EverySeedRuns) {
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QV_FUZZ_CORPUS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    ++seeds;
  }
  // The lower bound keeps the test from passing when the directory holds few or no seeds and the
  // loop has checked almost nothing.
  EXPECT_GE(seeds, 15);
  const std::string empty;
  EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(empty.data()), 0), 0);
}

}  // namespace
