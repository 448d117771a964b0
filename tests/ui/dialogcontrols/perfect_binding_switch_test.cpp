// The perfect-binding switch: its handler names the duplex warning for
// exactly the three duplex conditions, its creator makes that warning.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "constraints/cst_numbered_messages.h"
#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/dialogcontrols/scripted_cst_handler.h"
#include "ui/dialogcontrols/dialog_controls.h"

namespace {

using Conditions = std::vector<std::pair<std::string, std::string>>;

using ScriptedHandler = qvtest::ScriptedCstHandler;

// The handler leaves the check to the wrapped one and then looks at the conflicts it reported. It
// names the warning only if a rule fired, the kind is 3 and the conflicts are the three pairs and
// no others, in any order and with exact letters.
TEST(PerfectBindingSwitch, OnlyTheThreeDuplexConditionsAskTheDuplexWarning) {
  qvtest::FakeDataMgr data;
  ScriptedHandler wrapped(&data);
  Qvpf::CCstHandler_EnablePerfectBinding handler(&wrapped, &data);
  const Conditions duplex = {{"PDLKind", "PLW"}, {"Duplex", "None"}, {"DuplexOption", "True"}};
  struct Case {
    const char* name;
    Conditions conflicts;
    int kind;
    // Whether the wrapped check reports a fired rule. The last row keeps all three conflicts and
    // kind 3, so only this flag can hold the warning back.
    bool fires;
    bool asks;
  };
  const Case cases[] = {
      {"the three", duplex, 3, true, true},
      {"the three in another order", {{"DuplexOption", "True"}, {"PDLKind", "PLW"}, {"Duplex", "None"}}, 3, true, true},
      {"a fourth condition", {duplex[0], duplex[1], duplex[2], {"Staple", "On"}}, 3, true, false},
      {"two of them", {duplex[0], duplex[1]}, 3, true, false},
      {"another option", {{"PDLKind", "PCL"}, duplex[1], duplex[2]}, 3, true, false},
      {"a feature named in other letters", {{"pdlkind", "PLW"}, duplex[1], duplex[2]}, 3, true, false},
      {"another kind", duplex, 4, true, false},
      {"no rule fired", duplex, 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wrapped.conflicts = c.conflicts;
    wrapped.kind = c.kind;
    wrapped.fires = c.fires;
    Qvpf::CWhyCstInfo why;
    // The result is false in every row, with or without the warning: naming it changes the text,
    // not the outcome of the check.
    EXPECT_FALSE(handler.CheckChangeAndClear(nullptr, 0, "EnablePerfectBinding", "True", why));
    EXPECT_EQ(why.GetText() == "WARNING_118", c.asks);
    EXPECT_EQ(why.GetKind(), c.kind);  // the engine's action stays the rule's
  }
}

TEST(PerfectBindingSwitch, TheCreatorMakesTheDuplexWarningAndLeavesTheRestToItsBase) {
  qvtest::FakeDataMgr data;
  Qvpf::CCstMessageCreator_EnablePerfectBinding creator(&data, u"qvs_str.dll", nullptr);
  auto warning = creator.CreateMessage(3, "WARNING_118");
  ASSERT_NE(warning, nullptr);
  EXPECT_NE(dynamic_cast<Qvpf::CCstMessage_118*>(warning.get()), nullptr);
  auto other = creator.CreateMessage(3, "WARNING_07");
  // The null check has to stop the test, because a dynamic_cast of a null pointer gives null and
  // the next expectation would then pass without a message.
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(dynamic_cast<Qvpf::CCstMessage_118*>(other.get()), nullptr);
  EXPECT_NE(dynamic_cast<Qvpf::CCstMessage_08_WithCheck*>(other.get()), nullptr);
}

// A suite name of its own is needed, since GoogleTest does not let TEST and TEST_F share one.
class PerfectBindingBox : public qvtest::ControlsTest {};

TEST_F(PerfectBindingBox, TheBoxSwitchesThroughItsOwnCreatorAndHandler) {
  data.features["EnablePerfectBinding"].options = {{"False", u"Off"}, {"True", u"On"}};
  data.settings["EnablePerfectBinding"] = "False";
  data.layout["CHK_T018_EnablePerfectBinding"] = qvtest::FakeItem(18, "EnablePerfectBinding", 20);
  Qvpf::CCheckBox_PerfectBinding box(&owner, &data, dialog, "CHK_T018_EnablePerfectBinding");
  ASSERT_TRUE(box.Initialize(nullptr));
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  box.OnInitDialog(init);
  ASSERT_NE(box.GetOwnHandler(), nullptr);
  // The display info has to hold the box's own handler, or a click would be checked without the
  // duplex warning.
  EXPECT_EQ(box.GetDspInfo()->GetConstraintHandler(), box.GetOwnHandler());
  auto creator = box.CreateMessageCreator();
  EXPECT_NE(dynamic_cast<Qvpf::CCstMessageCreator_EnablePerfectBinding*>(creator.get()), nullptr);
  // CheckDlgButton sets the mark without a BN_CLICKED message, so the click is passed in by hand.
  // The box then reads the mark and stores "True".
  CheckDlgButton(dialog, 20, BST_CHECKED);
  Qvpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(20, BN_CLICKED), 0, dialog);
  EXPECT_EQ(box.OnCommand(click), 1);
  EXPECT_EQ(data.settings["EnablePerfectBinding"], "True");
}

}  // namespace
