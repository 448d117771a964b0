// The pairing of the mixed sizes.
#include "settings/mix_size_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Looks up the partner of a paper size in both directions, so a pair entered one way only would
// fail, and then tries names that have no partner.
TEST(MixSizeRulesTest, EachSizeOfAPairFindsTheOther) {
  const std::pair<const char*, const char*> pairs[] = {{"A3", "A4"},
                                                       {"A4", "A3"},
                                                       {"B4", "B5"},
                                                       {"B5", "B4"},
                                                       {"Tabloid", "Letter"},
                                                       {"Letter", "Tabloid"},
                                                       {"8KAI", "16KAI"},
                                                       {"16KAI", "8KAI"},
                                                       {"8KAI_GCO", "16KAI_GCO"},
                                                       {"16KAI_GCO", "8KAI_GCO"}};
  for (const auto& [given, expected] : pairs) {
    // The old text shows that a hit replaces the output and does not append to it.
    std::string pair = "stale";
    EXPECT_TRUE(Qvpf::FindMixSizePairPaper(given, pair)) << given;
    EXPECT_EQ(pair, expected) << given;
  }
  // Names match exactly: a lower-case "a3" and an "A3 " with a trailing space find nothing. Unlike
  // the layout queries, a miss clears the output.
  for (const char* lonely : {"Legal", "A5", "SpecifySize", "a3", "A3 ", ""}) {
    std::string pair = "stale";
    EXPECT_FALSE(Qvpf::FindMixSizePairPaper(lonely, pair)) << lonely;
    EXPECT_EQ(pair, "") << lonely;
  }
}

}  // namespace
