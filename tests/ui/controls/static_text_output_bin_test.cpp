/*
 * Checks a text that describes the selected output bin and may correct the selection before it
 * does so. On each refresh it asks its rules for solutions; a single one is written to the
 * settings and then described, while none or several leave the setting alone. A scripted rules
 * object supplies the answers and records the questions. It has to be put in before Initialize,
 * which creates rules only where there are none.
 */
#include "ui/controls/static_text_output_bin.h"

#include <gtest/gtest.h>

#include "constraints/cst_info.h"
#include "tests/ui/controls/controls_fixture.h"

namespace {

using qvtest::FakeItem;

// Output-bin rules that answer with the solutions a test gives.
class ScriptedRules : public Qvpf::CCstHandler_OutputBin {
 public:
  explicit ScriptedRules(Qvpf::ICstHandler* handler) : Qvpf::CCstHandler_OutputBin(handler, nullptr) {}
  // Returns true even with an empty answer, so that case means no solution and not a failed
  // search. The device mode arguments play no part.
  bool FindSolutions(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                     Qvpf::CFinalSolutionsInfo& solutions) override {
    asked.push_back(feature + "/" + option);
    for (const auto& [f, o] : answer) solutions.SetSolution(f, o);
    return true;
  }
  // Read anew at each call, so a test can change it between two refreshes.
  std::vector<std::pair<std::string, std::string>> answer;
  std::vector<std::string> asked;
};

class OutputBinText : public Qvpf::CStaticText_OutputBin {
 public:
  using Qvpf::CStaticText_OutputBin::CStaticText_OutputBin;
  // Ownership goes to the control, and the pointer returned is for setting answers and reading
  // questions. It stays valid only as long as the control keeps these rules.
  ScriptedRules* Script(Qvpf::ICstHandler* handler) {
    auto rules = std::make_unique<ScriptedRules>(handler);
    ScriptedRules* raw = rules.get();
    outputBinRules = std::move(rules);
    return raw;
  }
  bool HasRules() const { return outputBinRules != nullptr; }
};

class OutputBinTextTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    data.layout["TXT_T016_OutputBin"] = FakeItem(8, "OutputBin", 10);
    auto& f = data.features["OutputBin"];
    f.options = {{"Tray1", u"Tray 1"}, {"Tray2", u"Tray 2"}, {"Stacker", u"Stacker"}};
    // The descriptions differ from the option names, so the text shown proves which of the two was
    // used.
    f.option_attributes["Tray1"]["*Description:"] = {"Face-down tray"};
    f.option_attributes["Tray2"]["*Description:"] = {"Finisher tray"};
    f.option_attributes["Stacker"]["*Description:"] = {"Large stacker"};
    data.settings["OutputBin"] = "Tray1";
  }
  std::u16string Shown() { return plat::WindowText(GetDlgItem(dialog, 10)); }
};

TEST_F(OutputBinTextTest, OneSolutionIsWrittenBeforeTheDescriptionShows) {
  OutputBinText text(&owner, &data, dialog, "TXT_T016_OutputBin");
  ScriptedRules* rules = text.Script(data.GetConstraintHandler());
  ASSERT_TRUE(text.Initialize(nullptr));
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  text.OnInitDialog(init);
  EXPECT_EQ(Shown(), u"Face-down tray");
  // The script has no answer yet, so the first display must leave the settings as they are.
  EXPECT_TRUE(data.writes.empty());

  rules->answer = {{"OutputBin", "Tray2"}};
  Qvpf::CMsgInfo refresh(Qvpf::kMsgRefresh, 0, 0, dialog);
  // A single call both writes and shows. If the description were read before the write, the old
  // "Face-down tray" would remain.
  EXPECT_EQ(text.Update(refresh), 1);
  EXPECT_EQ(data.writes, std::vector<std::string>{"OutputBin=Tray2"});
  EXPECT_TRUE(data.changes.empty()) << "a plain write, no constraint check";
  EXPECT_EQ(Shown(), u"Finisher tray");
  // Feature and option are both empty, which leaves only the slash put between them.
  EXPECT_EQ(rules->asked.front(), "/") << "asked with no feature and no option";
}

TEST_F(OutputBinTextTest, NoneOrSeveralSolutionsWriteNothing) {
  // The second case includes a valid bin, Tray2, and still must not be written, because it is not
  // the only solution.
  const std::vector<std::vector<std::pair<std::string, std::string>>> cases = {
      {}, {{"OutputBin", "Tray2"}, {"Staple", "On"}}};
  for (const auto& answer : cases) {
    data.writes.clear();
    OutputBinText text(&owner, &data, dialog, "TXT_T016_OutputBin");
    ScriptedRules* rules = text.Script(data.GetConstraintHandler());
    ASSERT_TRUE(text.Initialize(nullptr));
    rules->answer = answer;
    Qvpf::CMsgInfo refresh(Qvpf::kMsgRefresh, 0, 0, dialog);
    EXPECT_EQ(text.Update(refresh), 1);
    EXPECT_TRUE(data.writes.empty()) << answer.size();
    EXPECT_EQ(data.settings["OutputBin"], "Tray1");
    EXPECT_EQ(Shown(), u"Face-down tray");
  }
}

TEST_F(OutputBinTextTest, InitializeMakesTheRulesOnce) {
  OutputBinText text(&owner, &data, dialog, "TXT_T016_OutputBin");
  // Nothing was scripted here, so the rules seen after Initialize are those it made itself.
  EXPECT_FALSE(text.HasRules());
  ASSERT_TRUE(text.Initialize(nullptr));
  EXPECT_TRUE(text.HasRules());
  EXPECT_TRUE(text.Initialize(nullptr)) << "bound already";
  // Without a device model the current bin cannot be read: nothing to set.
  Qvpf::CMsgInfo refresh(Qvpf::kMsgRefresh, 0, 0, dialog);
  EXPECT_EQ(text.Update(refresh), 1);
  EXPECT_TRUE(data.writes.empty());
}

// The finishing tab's item gets its class by name from the dialog controls'
// catalogue; by type code it is a plain description.
TEST_F(OutputBinTextTest, TheStandardFactoryMakesTheDescription) {
  Qvpf::CCtrCreator creator(&owner, &data);
  // The empty last argument gives no class name, so the type code 8 decides.
  auto by_type = creator.CreateStandardControl("TXT_T016_OutputBin", dialog, "");
  EXPECT_TRUE(dynamic_cast<Qvpf::CStaticTextDescription*>(by_type.get()));
  // The cast above would also succeed for a class derived from the description, so the exact kind
  // needs this second check.
  EXPECT_FALSE(dynamic_cast<Qvpf::CStaticText_OutputBin*>(by_type.get()));
  // Same type and feature under another name, with the same result: the item's name does not
  // influence the choice.
  data.layout["TXT_Other"] = FakeItem(8, "OutputBin", 10);
  auto other = creator.CreateStandardControl("TXT_Other", dialog, "");
  EXPECT_TRUE(dynamic_cast<Qvpf::CStaticTextDescription*>(other.get()));
  EXPECT_FALSE(dynamic_cast<Qvpf::CStaticText_OutputBin*>(other.get()));
}

}  // namespace
