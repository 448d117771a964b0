// The booklet rules over a small description with the real constraint
// engine: the sheet limit, the subset and finishing handlers (silent change
// to the limit, or a question naming the four settings under "PLW") and the
// unit group and unit text handlers.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "common/resource_handler.h"
#include "constraints/cst_handler.h"
#include "constraints/cst_info.h"
#include "constraints/cst_message.h"
#include "platform/library.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "support/installed_manager_util.h"
#include "ui/dialogcontrols/dialog_handlers.h"

namespace {

// Puts a small description with booklet settings through the handlers that keep the sheet count
// within the device's limit, and checks what else changes when one setting does. The fixture
// builds in layers: string library, description and manager, engine, then the data manager over
// them. Tests prepare a state with Set, which goes straight to the data manager, and make the
// change under test with Change, which also passes a handler and a message creator. Results are
// read back with Get, and the recorded message boxes show whether the user would have been asked
// anything.
constexpr char16_t kFolder[] = u"C:\\Drivers\\qvbooklet\\";
constexpr char16_t kLibrary[] = u"qvbooklet_str.dll";

// The first option becomes the default, so the order of a list decides the state each test starts
// in. The list must not be empty, as front() is taken from it.
std::string Pick(const std::string& keyword, const std::vector<std::string>& options) {
  return qvtest::FeatureText(
      keyword, {"*OEMDataType: TEMPORARY", "*Name: \"" + keyword + "\"", "*DefaultOption: " + options.front()},
      options);
}

// The defaults are one step short of a conflict: Booklet, FoldAndStaple, a limit of 15 and a count
// of 20, but NoSubsets. Switching Divide to CustomSubsets is enough to put 20 over 15, and several
// tests rely on that.
std::string BookletDescription() {
  return Pick("PDLKind", {"PCL", "PS", "PLW"}) + Pick("PageLayout", {"Booklet", "Nup"}) +
         Pick("Divide", {"NoSubsets", "AutoSubsets", "CustomSubsets"}) +
         Pick("BookletFinishing", {"FoldAndStaple", "Fold", "Off"}) + Pick("FoldingType", {"BiFold", "Off"}) +
         Pick("CenterMargin", {"On", "Off"}) + Pick("Units", {"Millimeter", "Inches", "Point"}) +
         Pick("MaxBookletNumber", {"MaxBookletNumber_15", "MaxBookletNumber_X", "NoLimit"}) +

         qvtest::FeatureText("SheetsPerSubsets",
                             {"*OEMDataType: TEMPORARY", "*Name: \"Sheets per Subset\"", "*InputType: Integer",
                              "*DataType: DWORD", "*MinValue: 1", "*MaxValue: 999", "*DefaultOption: 20"});
}

class BookletRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library goes into the same folder that the resources member is built with. Texts 4014
    // and 4106 carry %1 and %2, so they need two inserts.
    plat::ResourceFile strings;
    strings.SetString(4013, u"C4013");
    strings.SetString(4014, u"L4014 %1=%2");
    strings.SetString(4015, u"L4015");
    strings.SetString(4106, u"|%1=%2");
    // A fatal failure here ends SetUp and the test body is not run. TearDown still runs, which is
    // harmless because resetting an empty pointer does nothing.
    ASSERT_TRUE(strings.WriteToWindowsPath(std::u16string(kFolder) + kLibrary));
    // The order is fixed: the engine is given raw pointers into the setup, and the data manager
    // raw pointers to both.
    setup = qvtest::ManagerSetup::Uni(BookletDescription());
    engine = Qvpf::CCstHandler::Create(setup->description.get(), setup->manager.get());
    data = std::make_unique<Qvpf::CDataMgr>(setup->manager.get(), engine.get(), nullptr);
    data->SetResourceHandler(&resources);
    // The list of boxes outlives a single test, so it is emptied on both sides; otherwise a box
    // from another test would break the checks for none.
    plat::ClearMessageBoxes();
  }
  // Released in the reverse order of SetUp, so nothing is destroyed while a later object still
  // points to it.
  void TearDown() override {
    plat::ClearMessageBoxes();
    data.reset();
    engine.reset();
    setup.reset();
  }
  // A refused option fails the test, but the assertion leaves only this helper; the calling test
  // goes on.
  void Set(const std::string& feature, const std::string& option) {
    ASSERT_EQ(data->SetCurrentOption(feature, option), S_OK) << feature << "=" << option;
  }
  // A failed read gives a text that is no option's name, so it cannot pass for an expected value.
  std::string Get(const std::string& feature) {
    std::string option;
    return data->GetCurrentOption(feature, option) == S_OK ? option : "<unreadable>";
  }
  // A change through the handler as a control makes it.
  bool Change(Qvpf::ICstHandler& handler, const std::string& feature, const std::string& option) {
    // The creator lives for this one change, while the handler belongs to the test and may serve
    // several changes in a row.
    Qvpf::CCstMessageCreator creator(data.get(), kLibrary, nullptr);
    return data->ChangeOptionWithConstraints(feature, option, &handler, &creator);
  }

  std::unique_ptr<qvtest::ManagerSetup> setup;
  std::unique_ptr<Qvpf::CCstHandler> engine;
  Qvpf::CResourceHandler resources{kFolder};
  std::unique_ptr<Qvpf::CDataMgr> data;
};

TEST_F(BookletRulesTest, TheSheetLimitIsTheNumberAfterTheLastUnderscore) {
  EXPECT_EQ(Qvpf::MaxBookletNumber(data.get()), 15);
  // No number, or no limit setting at all: no limit.
  Set("MaxBookletNumber", "MaxBookletNumber_X");
  // INT_MAX stands for no limit, so a plain comparison is enough: even 999, the largest count in
  // the description, stays below it.
  EXPECT_EQ(Qvpf::MaxBookletNumber(data.get()), INT_MAX);
  EXPECT_EQ(Qvpf::MaxBookletNumber(nullptr), INT_MAX);
}

// Each row alters one setting of a state in which the check holds (20 sheets, limit 15). 16 is the
// first count over the limit and 15 is still allowed.
TEST_F(BookletRulesTest, CheckSheetsPerSubsetsHoldsOnlyForFoldedStapledCustomSubsetsOverTheLimit) {
  Set("Divide", "CustomSubsets");
  const struct {
    const char* feature;
    const char* option;
    bool holds;
  } cases[] = {
      {"SheetsPerSubsets", "20", true},       {"SheetsPerSubsets", "16", true},
      {"SheetsPerSubsets", "15", false},      {"PageLayout", "Nup", false},
      {"Divide", "AutoSubsets", false},       {"BookletFinishing", "Fold", false},
      {"MaxBookletNumber", "NoLimit", false}, {"MaxBookletNumber", "MaxBookletNumber_X", false},
  };
  for (const auto& c : cases) {
    // The old option is put back after each row, so the rows do not build on one another.
    const std::string before = Get(c.feature);
    Set(c.feature, c.option);
    EXPECT_EQ(Qvpf::CheckSheetsPerSubsets(data.get()), c.holds) << c.feature << "=" << c.option;
    Set(c.feature, before);
  }
}

TEST_F(BookletRulesTest, CustomSubsetsOverTheLimitAreBroughtDownSilently) {
  Qvpf::CCstHandler_Divide handler(engine.get(), data.get());
  ASSERT_TRUE(Change(handler, "Divide", "CustomSubsets"));
  EXPECT_EQ(Get("Divide"), "CustomSubsets");
  EXPECT_EQ(Get("SheetsPerSubsets"), "15");
  EXPECT_TRUE(plat::MessageBoxes().empty());
  // Within the limit, or to other subsets: nothing else changes.
  Set("SheetsPerSubsets", "12");
  // Divide is moved away first, so that the next line is a real change to CustomSubsets. The count
  // of 12 is below 15 and has to survive it.
  Set("Divide", "NoSubsets");
  ASSERT_TRUE(Change(handler, "Divide", "CustomSubsets"));
  EXPECT_EQ(Get("SheetsPerSubsets"), "12");
  Set("SheetsPerSubsets", "20");
  ASSERT_TRUE(Change(handler, "Divide", "AutoSubsets"));
  EXPECT_EQ(Get("SheetsPerSubsets"), "20");
  // Without a limit the count stays.
  Set("MaxBookletNumber", "NoLimit");
  ASSERT_TRUE(Change(handler, "Divide", "CustomSubsets"));
  EXPECT_EQ(Get("SheetsPerSubsets"), "20");
}

TEST_F(BookletRulesTest, UnderPlwTheQuestionNamesTheFourSettings) {
  Set("PDLKind", "PLW");
  Qvpf::CCstHandler_Divide handler(engine.get(), data.get());
  Qvpf::CWhyCstInfo why;
  // Asks the handler directly, without Change, so the conflict can be read before anything is
  // applied.
  ASSERT_TRUE(handler.CheckChangeAndClear(nullptr, 0, "Divide", "CustomSubsets", why));
  EXPECT_EQ(why.GetKind(), Qvpf::kConstraintSelectionChange);
  using Record = Qvpf::CWhyCstInfo::Record;
  // The records are compared in order. Divide was still NoSubsets when the handler was asked, so
  // its record carries the requested option, not the current one.
  EXPECT_EQ(why.GetConflicts(), (std::vector<Record>{{"SheetsPerSubsets", "20", 0},
                                                     {"PageLayout", "Booklet", 0},
                                                     {"Divide", "CustomSubsets", 0},
                                                     {"BookletFinishing", "FoldAndStaple", 0}}));
  // The change itself, with warnings not shown: the subsets come down to
  // the limit.
  ASSERT_TRUE(Change(handler, "Divide", "CustomSubsets"));
  EXPECT_EQ(Get("Divide"), "CustomSubsets");
  EXPECT_EQ(Get("SheetsPerSubsets"), "15");
}

TEST_F(BookletRulesTest, FoldAndStapleOverTheLimitIsBroughtDownOnlyUnderPs) {
  Set("Divide", "CustomSubsets");
  Set("BookletFinishing", "Off");
  Qvpf::CCstHandler_BookletFinishing handler(engine.get(), data.get());
  for (const char* pdl : {"PCL", "PLW", "PS"}) {
    Set("PDLKind", pdl);
    // Both settings are reset in each round: finishing, so that FoldAndStaple is a change again,
    // and the count, so that it starts over the limit.
    Set("BookletFinishing", "Off");
    Set("SheetsPerSubsets", "20");
    ASSERT_TRUE(Change(handler, "BookletFinishing", "FoldAndStaple")) << pdl;
    EXPECT_EQ(Get("BookletFinishing"), "FoldAndStaple");
    // With PS the 20 sheets become 15; with PCL and PLW the count stays at 20 although it is over
    // the limit.
    EXPECT_EQ(Get("SheetsPerSubsets"), std::string(pdl) == "PS" ? "15" : "20") << pdl;
  }
  // Another finishing leaves the count.
  Set("BookletFinishing", "Off");
  // The last round left PS selected and the count at 15. Back at 20, the count could be lowered
  // again, so its staying there shows that Fold does not trigger the rule.
  Set("SheetsPerSubsets", "20");
  ASSERT_TRUE(Change(handler, "BookletFinishing", "Fold"));
  EXPECT_EQ(Get("SheetsPerSubsets"), "20");
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST_F(BookletRulesTest, UnitGroupsDimOutsideBookletsAndUnitTextsWithoutACentreMargin) {
  Qvpf::CCstHandler_BookletCreationUnits creation(engine.get(), data.get());
  Qvpf::CCstHandler_BookletFinishingUnits finishing(engine.get(), data.get());
  Qvpf::CCstHandler_BookletCreationUnitsText creation_text(engine.get(), data.get());
  Qvpf::CCstHandler_BookletFinishingUnitsText finishing_text(engine.get(), data.get());
  // Base pointers let both handlers of a kind go through the same checks: the groups follow
  // PageLayout, the texts follow CenterMargin.
  Qvpf::ICstHandler* groups[] = {&creation, &finishing};
  Qvpf::ICstHandler* texts[] = {&creation_text, &finishing_text};
  for (auto* group : groups) EXPECT_EQ(group->GetConstraintKind("Units"), Qvpf::kConstraintNone);
  for (auto* text : texts) EXPECT_EQ(text->GetConstraintKind("Units"), Qvpf::kConstraintNone);
  Set("PageLayout", "Nup");
  for (auto* group : groups) EXPECT_EQ(group->GetConstraintKind("Units"), Qvpf::kConstraintDimout);
  for (auto* text : texts) EXPECT_EQ(text->GetConstraintKind("Units"), Qvpf::kConstraintNone);
  // The layout is restored before the margin is switched off, so only one condition differs at a
  // time and each result has a single cause.
  Set("PageLayout", "Booklet");
  Set("CenterMargin", "Off");
  for (auto* group : groups) EXPECT_EQ(group->GetConstraintKind("Units"), Qvpf::kConstraintNone);
  for (auto* text : texts) EXPECT_EQ(text->GetConstraintKind("Units"), Qvpf::kConstraintDimout);
}

}  // namespace
