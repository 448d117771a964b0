// The rule helpers over the current settings: the small predicates, the
// tray-information feature, the customisation check of an option change and
// the feature/value pairs of a buffer.
#include "settings/rule_helpers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/user_registry.h"
#include "constraints/cst_handler.h"
#include "settings/data_mgr.h"
#include "support/installed_manager_util.h"

namespace {

using qvtest::FeatureText;
using qvtest::OptionOf;
using qvtest::StoredFeature;

// Builds the driver description text that each test installs. `customized` adds the driver-wide
// line the lock on Duplex depends on, and `globals` goes in ahead of the features so that a test
// can add driver-wide keywords of its own. The tests rely on Staple and the HF items starting at
// Off and WarningDisplaying at Show, the first option listed for each.
std::string Description(bool customized, const std::string& globals = "") {
  return std::string(customized ? "*CustomizedDriver: True\n" : "") + globals +
         StoredFeature("WarningDisplaying", "TEMPORARY", {"Show", "NotShow", "Other"}) +
         StoredFeature("pfsst_PJLUTF8", "OEMDM_MUST", {"Off", "On"}) +
         StoredFeature("pfsst_FeatureSet", "OEMDM_MUST", {"QV", "KHN", "MN", "XX"}) +
         StoredFeature("HFUserNameToPrint", "OEMDM_MUST", {"Off", "On"}) +
         StoredFeature("HFUserIDToPrint", "OEMDM_MUST", {"Off", "On"}) +
         StoredFeature("HFDocNameToPrint", "OEMDM_MUST", {"Off", "On"}) +
         StoredFeature("HFPageNumberToPrint", "OEMDM_MUST", {"Off", "On"}) +
         StoredFeature("HFDateToPrint", "OEMDM_MUST", {"Off", "On"}) +
         StoredFeature("HFTimeToPrint", "OEMDM_MUST", {"Off", "On"}) +
         FeatureText("wmName", {"*OEMDataType: OEMDM_MUST", "*InputType: Text", "*DefaultOption: \"\""}) +
         // Locked to LongEdge on a customised driver.
         StoredFeature("Duplex", "OEMDM_MUST", {"None", "LongEdge"},
                       {"*CustomizeFlag: NotChange", "*CustomizedDefault: LongEdge"}) +
         StoredFeature("Staple", "OEMDM_MUST", {"Off", "TopLeft"}) +
         StoredFeature("Punch", "OEMDM_MUST", {"Off", "On"});
}

// A data manager whose constraint answers the test gives.
class ScriptedDataMgr : public Qvpf::CDataMgr {
 public:
  using Qvpf::CDataMgr::CDataMgr;
  // Records the question, then answers from the script: every scripted conflict carries the same
  // kind as the overall answer. It returns true whatever the script holds, so the helper has to
  // judge by `why` and not by the return value.
  bool CheckChangeAndClear(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                           Qvpf::CWhyCstInfo& why) override {
    checked.push_back(feature + "=" + option);
    why.SetKind(kind);
    for (const auto& [f, o] : conflicts) why.AddConflict(f, o, kind);
    return true;
  }
  // Hands back the scripted `found` pairs as the solution, in their order, and reports success
  // even when there are none.
  bool FindFinalSolutions(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                          Qvpf::CFinalSolutionsInfo& solutions) override {
    searched.push_back(feature + "=" + option);
    for (const auto& [f, o] : found) solutions.SetSolution(f, o);
    return true;
  }
  // With the defaults here the manager reports no constraint, no conflict and no solution until a
  // test sets them.
  int kind = Qvpf::kConstraintNone;
  std::vector<std::pair<std::string, std::string>> conflicts;
  std::vector<std::pair<std::string, std::string>> found;
  // Questions are logged as "feature=option" and never cleared here, so an empty list proves that
  // the helper did not ask at all.
  std::vector<std::string> checked;
  std::vector<std::string> searched;
};

class RuleHelpers : public ::testing::Test {
 protected:
  // Replaces the whole installation, so a pointer taken from manager() earlier must not be used
  // afterwards. A failed ASSERT leaves only this function: called from SetUp it also keeps the
  // test body from running, but called from a test body it does not stop the test.
  void Make(bool customized, const std::string& globals = "") {
    // The data manager is built on a raw pointer into `setup_`, so it has to go first.
    data_.reset();
    setup_.reset();
    setup_ = std::make_unique<qvtest::InstalledManager>(Description(customized, globals),
                                                        qvtest::InstalledManager::Options{});
    data_ = std::make_unique<ScriptedDataMgr>(setup_->manager.get(), nullptr, nullptr);
    // "WarningDisplaying" keeps its value once the printer's per-user key
    // exists.
    std::u16string key;
    ASSERT_TRUE(Qvpf::GetPrinterUserKeyPath(setup_->printer(), key));
    ASSERT_TRUE(Qvpf::EnsurePrinterUserKey(setup_->printer(), key));
  }
  void SetUp() override { Make(false); }
  Qvpf::CDeviceModelMgr* manager() { return setup_->manager.get(); }
  void Set(const char* feature, const char* option) { ASSERT_EQ(manager()->SetOptionString(feature, option), S_OK); }

  // Declared before `data_` so that it is destroyed after it, the same order Make keeps by hand.
  std::unique_ptr<qvtest::InstalledManager> setup_;
  std::unique_ptr<ScriptedDataMgr> data_;
};

TEST_F(RuleHelpers, PredicatesOverOneFeature) {
  EXPECT_TRUE(Qvpf::IsCurrentOption(data_.get(), "Staple", "Off"));
  // Option names are compared with case.
  EXPECT_FALSE(Qvpf::IsCurrentOption(data_.get(), "Staple", "off"));
  // An unknown feature does not count as one whose current option is the empty string.
  EXPECT_FALSE(Qvpf::IsCurrentOption(data_.get(), "NoSuchFeature", ""));
  EXPECT_FALSE(Qvpf::IsCurrentOption(nullptr, "Staple", "Off"));

  EXPECT_TRUE(Qvpf::IsWarningDisplayOn(manager()));
  Set("WarningDisplaying", "NotShow");
  EXPECT_FALSE(Qvpf::IsWarningDisplayOn(manager()));
  EXPECT_FALSE(Qvpf::IsWarningDisplayOn(nullptr));

  EXPECT_FALSE(Qvpf::IsPjlUtf8Setting(manager()));
  // The two PJL helpers take different managers but must agree, since `data_` is built on the same
  // device model manager.
  EXPECT_FALSE(Qvpf::IsPjlUtf8Enabled(data_.get()));
  Set("pfsst_PJLUTF8", "On");
  EXPECT_TRUE(Qvpf::IsPjlUtf8Setting(manager()));
  EXPECT_TRUE(Qvpf::IsPjlUtf8Enabled(data_.get()));
  EXPECT_FALSE(Qvpf::IsPjlUtf8Setting(nullptr));

  // The text of wmName is empty by default, which counts as no watermark.
  EXPECT_FALSE(Qvpf::IsWatermarkSelected(manager()));
  ASSERT_EQ(manager()->SetOptionW("wmName", u"Draft"), S_OK);
  EXPECT_TRUE(Qvpf::IsWatermarkSelected(manager()));
}

TEST_F(RuleHelpers, HeaderAndFooterItems) {
  EXPECT_FALSE(Qvpf::HasHeaderFooterItems(manager()));
  for (const char* item : {"HFUserNameToPrint", "HFUserIDToPrint", "HFDocNameToPrint", "HFPageNumberToPrint",
                           "HFDateToPrint", "HFTimeToPrint"}) {
    SCOPED_TRACE(item);
    Set(item, "On");
    EXPECT_TRUE(Qvpf::HasHeaderFooterItems(manager()));
    // Switched off again so that each item is shown to be enough alone; left on, it would make the
    // check pass for every later item.
    Set(item, "Off");
    EXPECT_FALSE(Qvpf::HasHeaderFooterItems(manager()));
  }
  EXPECT_FALSE(Qvpf::HasHeaderFooterItems(nullptr));
}

TEST_F(RuleHelpers, TrayInformationFeatureByFeatureSet) {
  const struct {
    const char* set;
    HRESULT result;
    // On failure the output string must keep what the caller put in it, hence "untouched" in the
    // last case.
    const char* feature;
  } cases[] = {
      {"QV", S_OK, "GetTrayInfomation"},
      {"KHN", S_OK, "GetTrayInfomation"},
      {"MN", S_OK, "BiDirectionalCommunication"},
      {"XX", E_FAIL, "untouched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    Set("pfsst_FeatureSet", c.set);
    std::string feature = "untouched";
    EXPECT_EQ(Qvpf::CanGetTrayInformation(data_.get(), feature), c.result);
    EXPECT_EQ(feature, c.feature);
  }
  // A data manager built without a device model manager has no feature set to ask for, and fails
  // in the same way.
  Qvpf::CDataMgr empty;
  std::string feature = "untouched";
  EXPECT_EQ(Qvpf::CanGetTrayInformation(&empty, feature), E_FAIL);
  EXPECT_EQ(feature, "untouched");
}

TEST_F(RuleHelpers, CenterTrayAsTheDefaultOutputBin) {
  // A description without the keyword gives the same answer as one that says False.
  EXPECT_FALSE(Qvpf::IsCenterTrayDefaultOutBin(manager()));
  Make(false, "*CapSupport_COVF_DEFAULTOUTBIN_CENTER: True\n");
  EXPECT_TRUE(Qvpf::IsCenterTrayDefaultOutBin(manager()));
  Make(false, "*CapSupport_COVF_DEFAULTOUTBIN_CENTER: False\n");
  EXPECT_FALSE(Qvpf::IsCenterTrayDefaultOutBin(manager()));
}

TEST_F(RuleHelpers, ChangesOnADriverThatIsNotCustomisedAreAllowed) {
  // The script holds everything that could refuse a change on a customised driver: a refusing
  // kind, a conflict and a solution, both naming Duplex at LongEdge. The changes are still
  // allowed, and the empty logs show that the constraints were not consulted.
  data_->kind = Qvpf::kConstraintNotAllow;
  data_->conflicts = {{"Duplex", "LongEdge"}};
  data_->found = {{"Duplex", "LongEdge"}};
  EXPECT_TRUE(Qvpf::IsOptionChangeAllowedByCustomization(data_.get(), "Duplex", "None"));
  EXPECT_TRUE(Qvpf::IsOptionChangeAllowedByCustomization(data_.get(), "Staple", "TopLeft"));
  EXPECT_TRUE(data_->checked.empty());
  EXPECT_TRUE(data_->searched.empty());
}

TEST_F(RuleHelpers, ChangesOnACustomisedDriverRespectLockedFeatures) {
  Make(true);
  // The cases need the lock to be in force: Duplex stands at LongEdge although None is its first
  // option.
  ASSERT_EQ(OptionOf(*manager(), "Duplex"), "LongEdge");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* name;
    const char* feature;
    const char* option;
    // Conflicts count for kinds 6, 9 and 10. With kind 2 the same Duplex=LongEdge conflict is
    // ignored.
    int kind;
    // A conflict refuses the change only if it names a locked feature together with its locked
    // option: Duplex=LongEdge refuses, while Duplex=None and Punch=Off do not.
    Pairs conflicts;
    // Solutions are judged by the same pair test, even with kind 2: Duplex=LongEdge among them
    // refuses, Duplex=None does not.
    Pairs found;
    bool allowed;
  } cases[] = {
      {"a locked feature to another option", "Duplex", "None", 0, {}, {}, false},
      {"a locked feature to its option", "Duplex", "LongEdge", 6, {{"Duplex", "LongEdge"}}, {}, true},
      {"a free feature", "Staple", "TopLeft", 0, {}, {}, true},
      {"the current option", "Staple", "Off", 6, {{"Duplex", "LongEdge"}}, {{"Duplex", "LongEdge"}}, true},
      {"refused by a locked feature", "Staple", "TopLeft", 6, {{"Duplex", "LongEdge"}}, {}, false},
      {"dimmed by a locked feature", "Staple", "TopLeft", 9, {{"Duplex", "LongEdge"}}, {}, false},
      {"hidden by a locked feature", "Staple", "TopLeft", 10, {{"Duplex", "LongEdge"}}, {}, false},
      {"a change kind ignores the conflicts", "Staple", "TopLeft", 2, {{"Duplex", "LongEdge"}}, {}, true},
      {"a conflict of another option", "Staple", "TopLeft", 6, {{"Duplex", "None"}}, {}, true},
      {"a conflict of a free feature", "Staple", "TopLeft", 6, {{"Punch", "Off"}}, {}, true},
      {"a solution names the locked option",
       "Staple",
       "TopLeft",
       2,
       {},
       {{"Punch", "On"}, {"Duplex", "LongEdge"}},
       false},
      {"solutions of free features", "Staple", "TopLeft", 2, {}, {{"Punch", "On"}, {"Duplex", "None"}}, true},
  };
  // The cases share one manager and count on Staple staying Off. That is why asking for Off is
  // allowed as the current option, although its conflict and its solution would both refuse
  // another one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data_->kind = c.kind;
    data_->conflicts = c.conflicts;
    data_->found = c.found;
    EXPECT_EQ(Qvpf::IsOptionChangeAllowedByCustomization(data_.get(), c.feature, c.option), c.allowed);
  }
}

TEST_F(RuleHelpers, FeatureValuePairsOfABuffer) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    // Held as a std::string made from `s` literals, because a plain C string would end at the
    // first embedded NUL.
    std::string buffer;
    // In the 27-byte buffer Staple and TopLeft fill bytes 0 to 14, Duplex starts at 15 with its
    // NUL at 21, and None starts at 22 with its NUL at 26. So size 18 cuts the feature name, 22
    // leaves no value and 26 leaves out only the last NUL. Each time the complete Staple pair
    // before it is still applied.
    std::size_t size;  // npos: the whole buffer
    const char* duplex;
    const char* staple;
  } cases[] = {
      {"two pairs", "Duplex\0None\0Staple\0TopLeft\0"s, std::string::npos, "None", "TopLeft"},
      {"an empty feature ends the walk", "Duplex\0None\0\0Staple\0TopLeft\0"s, std::string::npos, "None", "Off"},
      {"a size of 0 sets nothing", "Duplex\0None\0"s, 0, "LongEdge", "Off"},
      {"a value beyond the size", "Staple\0TopLeft\0Duplex\0None\0"s, 22, "LongEdge", "TopLeft"},
      {"a value whose NUL is outside the size", "Staple\0TopLeft\0Duplex\0None\0"s, 26, "LongEdge", "TopLeft"},
      {"a feature whose NUL is outside the size", "Staple\0TopLeft\0Duplex\0None\0"s, 18, "LongEdge", "TopLeft"},
      {"a value without a NUL", "Duplex\0None"s, std::string::npos, "LongEdge", "Off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both features start from values that no buffer writes, so a pair that was applied can be
    // told from one that was skipped.
    Set("Duplex", "LongEdge");
    Set("Staple", "Off");
    // The bytes after the size are not the test's business: they hold a
    // value that would be taken were they read.
    std::string bytes = c.buffer + "Duplex\0None\0"s;
    const std::size_t size = c.size == std::string::npos ? c.buffer.size() : c.size;
    Qvpf::ApplyFeatureOptionPairs(manager(), bytes.data(), size);
    EXPECT_EQ(OptionOf(*manager(), "Duplex"), c.duplex);
    EXPECT_EQ(OptionOf(*manager(), "Staple"), c.staple);
  }
  // Passes by returning: without a manager the pairs have nowhere to go. The size 12 is 7 bytes
  // for Duplex and 5 for None, each with its NUL.
  Qvpf::ApplyFeatureOptionPairs(nullptr, "Duplex\0None\0", 12);
}

}  // namespace
