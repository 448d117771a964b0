// The manager's constraint checks and the final solutions it applies before
// a job prints: the output-bin change, the perfect-binding sizes with their
// layout, and the print-start solutions, over scripted constraint handlers.
#include <gtest/gtest.h>

#include "support/installed_manager_util.h"

namespace {

using Qvpf::SettingsKind;
using qvtest::OptionOf;
using qvtest::Solutions;
using qvtest::StoredFeature;
using Strings = std::vector<std::string>;

// BodyPaperSize offers only A4 while BindingMode is Narrow.  The binding tab
// names BindingMode itself and holds, grouped by kind: a radio group with the
// cover size, the body size, a tray box that switches between two features,
// and the check box that turns binding on.  Stapling lies on another tab.
std::string Description(bool with_tab = true) {
  // The binding sizes list the sizes of "PaperSize" (matched to spooler forms
  // by number) and default to the region's (country 1: Letter, the cover
  // Tabloid).
  std::string text = "*RegSubKey: \"QV\\Final Solutions Test\"\n" +
                     qvtest::FeatureText("PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"},
                                         {"A4|*dmPaperSize: 9", "A3|*dmPaperSize: 8", "Letter|*dmPaperSize: 1",
                                          "Tabloid|*dmPaperSize: 3"}) +
                     StoredFeature("EnablePerfectBinding", "OEMDM_MUST", {"False", "True"}) +
                     StoredFeature("BindingMode", "OEMDM_MUST", {"Wide", "Narrow"}) +
                     StoredFeature("FinishingSize", "OEMDM_MUST", {"A4", "A3"}) +
                     StoredFeature("BodyPaperSize", "OEMDM_MUST", {"A4", "A3"}) +
                     StoredFeature("CoverPaperSize", "OEMDM_MUST", {"A4", "A3"}) +
                     StoredFeature("CoverTray", "OEMDM_MUST", {"Auto", "Tray1"}) +
                     StoredFeature("BodyTray", "OEMDM_MUST", {"Auto", "Tray2"}) +
                     StoredFeature("Stapling", "OEMDM_MUST", {"None", "TopLeft"}) +
                     StoredFeature("OutputBin", "OEMDM_MUST", {"CenterTray", "FinisherTray"}) +
                     "*ConstraintMacro: CM_BodyPaperSize\n{\n  *Switch: BindingMode\n  {\n    *Case: Narrow\n    {\n"
                     "      *Return: A4\n    }\n  }\n  *Return: LIST(A4, A3)\n}\n";
  if (!with_tab) return text;
  return text +
         "*Tab: TAB_T018_PerfectBinding\n{\n"
         "  *Feature: BindingMode\n"
         "  *CheckBox: CHK_T018_EnablePerfectBinding\n  {\n    *Feature: EnablePerfectBinding\n  }\n"
         "  *ComboBox: CMB_T018_BodyPaperSize\n  {\n    *Feature: BodyPaperSize\n  }\n"
         "  *RadioButtonsWithGroup: RBG_T018_Cover\n  {\n"
         "    *RadioButton: RAD_T018_CoverPaperSize\n    {\n      *Feature: CoverPaperSize\n    }\n"
         "  }\n"
         "  *ComboBox: CMB_T018_Tray\n  {\n"
         "    *Switch: EnablePerfectBinding\n    {\n"
         "      *Case: True\n      {\n        *Feature: CoverTray\n      }\n"
         "      *Default:\n      {\n        *Feature: BodyTray\n      }\n"
         "    }\n"
         "  }\n"
         "}\n"
         "*Tab: TAB_T013_Basic\n{\n  *ComboBox: CMB_T013_Stapling\n  {\n    *Feature: Stapling\n  }\n}\n"
         "*LayoutHierarchy: DOCPROP\n{\n  *Tab: TAB_T018_PerfectBinding\n  {\n  }\n  *Tab: TAB_T013_Basic\n  {\n  "
         "}\n}\n";
}

// What the walk of the binding layout sets, in order.
const Strings kLayoutDefaults = {"BindingMode=Wide", "CoverPaperSize=Tabloid", "BodyPaperSize=Letter",
                                 "BodyTray=Auto",    "CoverTray=Auto",         "EnablePerfectBinding=False"};

class FinalSolutions : public ::testing::Test {
 protected:
  void Install(const std::string& description = Description()) {
    printer_ = std::make_unique<qvtest::InstalledPrinter>(description);
    printer_->Attach(manager_);
  }
  void Set(const char* feature, const char* option) { ASSERT_EQ(manager_.SetOptionString(feature, option), S_OK); }
  // Perfect binding on, every layout feature off its default, and the sizes
  // all offered.
  void BindingAwayFromDefaults() {
    Set("EnablePerfectBinding", "True");
    for (const char* feature : {"FinishingSize", "BodyPaperSize", "CoverPaperSize"}) Set(feature, "A3");
    Set("CoverTray", "Tray1");
    Set("BodyTray", "Tray2");
    Set("Stapling", "TopLeft");
    manager_.Forget();
  }
  Strings After(const Strings& first, const Strings& then) {
    Strings all = first;
    all.insert(all.end(), then.begin(), then.end());
    return all;
  }

  qvtest::RecordingManager manager_;
  std::unique_ptr<qvtest::InstalledPrinter> printer_;
};

TEST_F(FinalSolutions, PrintStartSolutionsAreAppliedInOrder) {
  manager_.print_start = {{"Stapling", "TopLeft"}, {"OutputBin", "FinisherTray"}, {"BindingMode", "Narrow"}};
  Install();
  manager_.LoadSettings(printer_->handle(), SettingsKind::PrintingPreferences, false, false);
  manager_.Forget();
  EXPECT_TRUE(manager_.RunFinalSolutions());
  EXPECT_EQ(manager_.sets, (Strings{"Stapling=TopLeft", "OutputBin=FinisherTray", "BindingMode=Narrow"}));
  ASSERT_NE(manager_.handler, nullptr);
  ASSERT_EQ(manager_.handler->requests.size(), 1u);
  const auto& request = manager_.handler->requests[0];
  EXPECT_EQ(request.feature, "Printing");
  EXPECT_EQ(request.option, "START");
  EXPECT_EQ(request.devmode, nullptr);
  EXPECT_EQ(request.size, 0u);
  // The final solutions follow the load of store 4, which resets no
  // special page.
  EXPECT_EQ(manager_.GetCurrentStore(), SettingsKind::NoPropertySheet);
  EXPECT_TRUE(manager_.resets.empty());
  EXPECT_EQ(manager_.output_bin_wraps, manager_.handler);
  EXPECT_EQ(OptionOf(manager_, "BindingMode"), "Narrow");
}

TEST_F(FinalSolutions, OneOutputBinChangeIsSetBeforeThePrintStartSolutions) {
  manager_.output_bin = {{"OutputBin", "FinisherTray"}};
  manager_.print_start = {{"Stapling", "TopLeft"}};
  Install();
  EXPECT_TRUE(manager_.RunFinalSolutions());
  EXPECT_EQ(manager_.sets, (Strings{"OutputBin=FinisherTray", "Stapling=TopLeft"}));
  EXPECT_EQ(OptionOf(manager_, "OutputBin"), "FinisherTray");
}

TEST_F(FinalSolutions, TwoOutputBinChangesApplyNothing) {
  manager_.output_bin = {{"OutputBin", "FinisherTray"}, {"Stapling", "TopLeft"}};
  manager_.print_start = {{"BindingMode", "Narrow"}};
  Install();
  BindingAwayFromDefaults();
  Set("BindingMode", "Narrow");  // BodyPaperSize A3 is no longer offered
  manager_.Forget();
  EXPECT_FALSE(manager_.RunFinalSolutions());
  EXPECT_TRUE(manager_.sets.empty());
  EXPECT_TRUE(manager_.handler->requests.empty());
  EXPECT_EQ(OptionOf(manager_, "OutputBin"), "CenterTray");
  EXPECT_EQ(OptionOf(manager_, "BodyPaperSize"), "A3");
  EXPECT_EQ(manager_.GetCurrentStore(), SettingsKind::NoPropertySheet);
  Qvpf::CFinalSolutionsInfo collected;
  EXPECT_FALSE(manager_.CollectFinalSolutions(collected));
  EXPECT_EQ(collected.Size(), 0u);
}

TEST_F(FinalSolutions, ASubclassThatBlocksThemGetsNone) {
  manager_.print_start = {{"Stapling", "TopLeft"}};
  manager_.blocked = true;
  Install();
  EXPECT_FALSE(manager_.RunFinalSolutions());
  EXPECT_EQ(manager_.handlers_made, 0);
  EXPECT_TRUE(manager_.sets.empty());
  EXPECT_EQ(manager_.GetCurrentStore(), SettingsKind::NoPropertySheet);
}

TEST_F(FinalSolutions, ASizeNoLongerOfferedResetsTheBindingLayout) {
  manager_.print_start = {{"OutputBin", "FinisherTray"}};
  Install();
  BindingAwayFromDefaults();
  Set("BindingMode", "Narrow");
  manager_.Forget();
  ASSERT_EQ(qvtest::OptionsOf(manager_, "BodyPaperSize"), Strings{"A4"});
  EXPECT_TRUE(manager_.RunFinalSolutions());
  EXPECT_EQ(manager_.sets, After(kLayoutDefaults, {"OutputBin=FinisherTray"}));
  // Only the features of the layout: FinishingSize and Stapling stand elsewhere.
  EXPECT_EQ(OptionOf(manager_, "FinishingSize"), "A3");
  EXPECT_EQ(OptionOf(manager_, "Stapling"), "TopLeft");
  EXPECT_EQ(OptionOf(manager_, "CoverTray"), "Auto");
  EXPECT_EQ(OptionOf(manager_, "BodyTray"), "Auto");
  // The first size that is not offered ends the checks: no rule was asked.
  EXPECT_TRUE(manager_.handler->asked_options.empty());
}

TEST_F(FinalSolutions, SizesOfferedAndUnmarkedLeaveTheLayout) {
  manager_.print_start = {{"OutputBin", "FinisherTray"}};
  // States below MARKED and above it do not count.
  manager_.option_states = {{"FinishingSize", {{"A3", Qvpf::kConstraintNone + 2}}},
                            {"BodyPaperSize", {{"A3", 6}, {"A4", Qvpf::kConstraintMarked}}}};
  Install();
  BindingAwayFromDefaults();
  EXPECT_TRUE(manager_.RunFinalSolutions());
  EXPECT_EQ(manager_.sets, Strings{"OutputBin=FinisherTray"});
  EXPECT_EQ(manager_.handler->asked_options, (Strings{"FinishingSize", "BodyPaperSize", "CoverPaperSize"}));
  EXPECT_EQ(OptionOf(manager_, "EnablePerfectBinding"), "True");
}

// The sizes are asked in order until one is marked.
class MarkedSize : public FinalSolutions, public ::testing::WithParamInterface<std::pair<const char*, Strings>> {};

TEST_P(MarkedSize, ResetsTheBindingLayout) {
  const auto& [marked, asked] = GetParam();
  manager_.option_states = {{marked, {{"A3", Qvpf::kConstraintMarked}}}};
  Install();
  BindingAwayFromDefaults();
  EXPECT_TRUE(manager_.RunFinalSolutions());
  EXPECT_EQ(manager_.sets, kLayoutDefaults);
  EXPECT_EQ(manager_.handler->asked_options, asked);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MarkedSize,
                         ::testing::Values(std::pair<const char*, Strings>{"FinishingSize", {"FinishingSize"}},
                                           std::pair<const char*, Strings>{
                                               "CoverPaperSize",
                                               {"FinishingSize", "BodyPaperSize", "CoverPaperSize"}}));

TEST_F(FinalSolutions, SizesAreNotCheckedWithoutPerfectBinding) {
  Install();
  BindingAwayFromDefaults();
  Set("EnablePerfectBinding", "False");
  Set("BindingMode", "Narrow");
  manager_.Forget();
  EXPECT_TRUE(manager_.RunFinalSolutions());
  EXPECT_TRUE(manager_.sets.empty());
  EXPECT_EQ(OptionOf(manager_, "BodyPaperSize"), "A3");
}

TEST_F(FinalSolutions, ADescriptionWithoutTheBindingTabHasNoLayoutToReset) {
  manager_.print_start = {{"Stapling", "None"}};
  Install(Description(false));
  BindingAwayFromDefaults();
  Set("BindingMode", "Narrow");
  manager_.Forget();
  EXPECT_TRUE(manager_.RunFinalSolutions());
  EXPECT_EQ(manager_.sets, Strings{"Stapling=None"});
  EXPECT_EQ(OptionOf(manager_, "BodyPaperSize"), "A3");
}

TEST_F(FinalSolutions, ConstraintKindsDimAndHide) {
  manager_.kinds = {{"Stapling", Qvpf::kConstraintDimout}, {"OutputBin", Qvpf::kConstraintHide}, {"BodyTray", 6}};
  Install();
  // The handler is made by the first that needs it and kept.
  EXPECT_TRUE(manager_.IsFeatureEnabled("BodyTray"));
  EXPECT_EQ(manager_.handlers_made, 1);
  EXPECT_EQ(manager_.handler->refreshes, 1);
  EXPECT_FALSE(manager_.IsFeatureEnabled("Stapling"));
  EXPECT_FALSE(manager_.IsFeatureEnabled("OutputBin"));
  EXPECT_TRUE(manager_.IsFeatureEnabled("NoSuchFeature"));
  EXPECT_EQ(manager_.handler->refreshes, 1);
  EXPECT_TRUE(manager_.CheckConstraints());
  EXPECT_EQ(manager_.handler->refreshes, 2);
  EXPECT_TRUE(manager_.RunFinalSolutions());
  EXPECT_EQ(manager_.handlers_made, 1);
}

TEST_F(FinalSolutions, SolutionListsAreAppliedWhateverTheResults) {
  Install();
  Qvpf::CFinalSolutionsInfo solutions;
  solutions.SetSolution("Stapling", "TopLeft");
  solutions.SetSolution("NoSuchFeature", "X");
  solutions.SetSolution("OutputBin", "FinisherTray");
  solutions.SetSolution("Stapling", "None");  // one entry per feature: the last option
  EXPECT_TRUE(manager_.ApplySolutionSettings(solutions));
  EXPECT_EQ(manager_.sets, (Strings{"Stapling=None", "NoSuchFeature=X", "OutputBin=FinisherTray"}));
  EXPECT_EQ(OptionOf(manager_, "OutputBin"), "FinisherTray");
}

// The handler cannot be made: the printer's description cannot be loaded.
TEST(FinalSolutionsWithoutDescription, NothingIsDimmedAndNothingSolved) {
  qvtest::RecordingManager manager;
  manager.print_start = {{"Stapling", "TopLeft"}};
  auto setup = qvtest::ManagerSetup::Uni(StoredFeature("Stapling", "OEMDM_MUST", {"None", "TopLeft"}));
  Qvpf::CDXDSingleton::GetInstance()->Reset();
  manager.SetDescription(setup->description.get());
  manager.SetUniCoreHelper(setup->uni);
  ASSERT_EQ(manager.Initialize(true), S_OK);
  EXPECT_TRUE(manager.IsFeatureEnabled("Stapling"));
  EXPECT_FALSE(manager.CheckConstraints());
  EXPECT_FALSE(manager.RunFinalSolutions());
  EXPECT_EQ(manager.handlers_made, 0);
  EXPECT_TRUE(manager.sets.empty());
}

}  // namespace
