// Customised-driver flags: the flag words of "*CustomizeFlag:" and whether
// the driver is a customised build.
#include "features/customize_state.h"

#include <gtest/gtest.h>

#include "common/printer_data.h"
#include "support/model_test_util.h"

namespace {

using Qvpf::CCustomizeState;
using Qvpf::CDriverCustomizeInfo;

// The words act in order on one flag value. DefaultOption adds 2 and NotChange adds 6, which is
// its own 4 together with the 2. None sets the value to 1 instead of adding: NotChange then None
// goes from 6 to 1, while None then DefaultOption gives 1 + 2 = 3. Case counts, and two words in
// one string match nothing.
TEST(CustomizeState, WordsCombine) {
  struct Case {
    std::vector<std::string> words;
    std::int32_t flags;
  };
  const Case cases[] = {
      {{"None"}, 1},
      {{"DefaultOption"}, 2},
      {{"NotChange"}, 6},
      {{"DefaultOption", "NotChange"}, 6},
      {{"NotChange", "None"}, 1},
      {{"None", "DefaultOption"}, 3},
      {{"notchange"}, 0},
      {{"DefaultOption NotChange"}, 0},
      {{"DefaultOption", "Other"}, 2},
  };
  for (const Case& c : cases) {
    CCustomizeState state;
    for (const std::string& word : c.words) state.ParseFlag(word);
    EXPECT_EQ(state.GetFlags(), c.flags) << ::testing::PrintToString(c.words);
    // Bit 2 means a customised default and bit 4 means locked. NotChange sets both, so a locked
    // state has a customised default as well.
    EXPECT_EQ(state.HasCustomizedDefault(), (c.flags & 2) != 0);
    EXPECT_EQ(state.IsLocked(), (c.flags & 4) != 0);
  }
  CCustomizeState state;
  EXPECT_EQ(state.ParseFlag("NotChange"), 0);
  // An unknown word is reported with a non-zero result and leaves the flags as they were, here 6.
  EXPECT_NE(state.ParseFlag("Unknown"), 0);
  EXPECT_EQ(state.GetFlags(), 6);
}

TEST(DriverCustomizeInfo, DecidesFromTheDescription) {
  struct Case {
    const char* text;
    DWORD kind;
  };
  // A non-empty *PDCTID: gives kind 1 and wins over *CustomizedDriver:. An empty one counts as
  // absent, so *CustomizedDriver: decides. That gives kind 2 only for the exact word True, and
  // "true" stays at 0.
  const Case cases[] = {
      {"*PDCTID: \"QV-0042\"\n", 1},
      {"*PDCTID: \"QV-0042\"\n*CustomizedDriver: True\n", 1},
      {"*PDCTID: \"\"\n*CustomizedDriver: True\n", 2},
      {"*CustomizedDriver: True\n", 2},
      {"*CustomizedDriver: true\n", 0},
      {"*CustomizedDriver: False\n", 0},
      {"*ModelName: \"Plain\"\n", 0},
  };
  for (const Case& c : cases) {
    auto description = qvtest::MakeDescription(c.text);
    CDriverCustomizeInfo info(nullptr, description.get(), nullptr);
    bool decided = false;
    EXPECT_EQ(info.IsCustomized(&decided), c.kind != 0) << c.text;
    // Having a description is enough to decide, even when the answer is "not customised".
    EXPECT_TRUE(decided);
    EXPECT_EQ(info.GetKind(), c.kind) << c.text;
  }
}

TEST(DriverCustomizeInfo, PrinterDataStandsInWithoutDescription) {
  qvtest::TestPrinter printer;
  {
    CDriverCustomizeInfo info(nullptr, nullptr, printer.get());
    // Starts as the opposite of the expected value, so the check below fails if the call leaves it
    // alone.
    bool decided = true;
    EXPECT_FALSE(info.IsCustomized(&decided));
    EXPECT_FALSE(decided);
    EXPECT_FALSE(info.IsLoaded());
    info.SaveToPrinterData();  // nothing decided: nothing written
    DWORD stored = 0;
    EXPECT_FALSE(Qvpf::GetPrinterDataDword(printer.get(), u"", u"CustomizedDriver", stored));
  }
  {
    // A printer event decides over the description and stores the kind.
    auto description = qvtest::MakeDescription("*CustomizedDriver: True\n");
    CDriverCustomizeInfo info(nullptr, description.get(), printer.get());
    info.SaveToPrinterData();
    DWORD stored = 0;
    ASSERT_TRUE(Qvpf::GetPrinterDataDword(printer.get(), u"", u"CustomizedDriver", stored));
    EXPECT_EQ(stored, 2u);
  }
  // Again there is no description, but the block above has stored kind 2 for this printer, and
  // that now answers. The order of the blocks matters.
  CDriverCustomizeInfo info(nullptr, nullptr, printer.get());
  bool decided = false;
  EXPECT_TRUE(info.IsCustomized(&decided));
  EXPECT_TRUE(decided);
  EXPECT_EQ(info.GetKind(), 2u);
}

}  // namespace
