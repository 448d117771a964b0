// Constraint messages: the box text, the refusal, the confirmation with and
// without the check box, the change report and the creator.
#include "constraints/cst_message.h"

#include <gtest/gtest.h>

#include "common/printer_data.h"
#include "common/user_registry.h"
#include "cst_message_test_util.h"

namespace {

using Qvpf::FeatureOptionPairs;
using qvtest::Box;
using qvtest::Boxes;
using qvtest::FeatureText;
using qvtest::MessageSetup;

// Shows constraint messages against a small printer description and compares the recorded boxes
// with the expected ones. Where a test needs a particular button, it queues the answer before the
// call, then reads the boxes back; they pile up until cleared. The string library writes each id
// into its text, so "L4012 Duplex=Long dge" proves both which string was loaded and which inserts
// it received. With an installed printer, the tests also follow a registry value under the key
// below, named by the printer's id, which carries the check box from one confirmation to the next.
constexpr char16_t kDontShowKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain";

std::string Description() {
  // The default is the keyword of the first option, cut at the bar: None|*Name: "Off" gives
  // "*DefaultOption: None". The option list must therefore not be empty, and reordering it changes
  // the default.
  auto named = [](const std::string& keyword, const std::string& name, const std::vector<std::string>& options) {
    return FeatureText(keyword,
                       {"*Name: \"" + name + "\"", "*OEMDataType: OEMDM_MUST",
                        "*DefaultOption: " + options.front().substr(0, options.front().find('|'))},
                       options);
  };
  // Several names exist for one display rule each: an ampersand, a line break, a name of two
  // words. Secret is excluded by the macro list at the end. The Off name of HFUserIDToPrint is the
  // only "Not printed" here, and it is what the date feature shows when asked about an empty
  // option.
  return named("Duplex", "&Duplex", {"None|*Name: \"Off\"", "LongEdge|*Name: \"Long (&E)dge\""}) +
         named("Staple", "Staple", {"Off|*Name: \"No\"", "On|*Name: \"Yes\""}) +
         named("Punch", "Punch\nholes", {"Off|*Name: \"None\"", "On|*Name: \"Two\""}) +
         named("JobType", "Job Type", {"Normal|*Name: \"Normal\"", "Secure|*Name: \"Secure Print\""}) +
         named("Secret", "Secret", {"A|*Name: \"a\"", "B|*Name: \"b\""}) +
         named("HFDatePosition", "Date", {"Left|*Name: \"Left\"", "Right|*Name: \"Right\""}) +
         named("HFUserIDToPrint", "User ID", {"Off|*Name: \"Not printed\"", "On|*Name: \"Printed\""}) +
         named("Watermark", "Watermark", {"None|*Name: \"No watermark\"", "Top|*Name: \"Top\""}) +
         named("WarningDisplaying", "Warnings", {"Show|*Name: \"Show\"", "NotShow|*Name: \"Hide\""}) +
         FeatureText("Unnamed", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: X"}, {"X"}) +
         "*ConstraintMacro: CM_NoConstraintMessageFeatures\n{\n  *Return: LIST(Secret)\n}\n";
}

// GoogleTest builds a new fixture for each test, so options set and pairs recorded in one do not
// reach the next. The pointer from data() stays owned by setup_.
class CstMessage : public ::testing::Test {
 protected:
  MessageSetup setup_{Description()};
  Qvpf::IDataMgr* data() { return setup_.data.get(); }
};

TEST_F(CstMessage, LinesAreFormattedWithTheirInsertsAndJoinedWithNothingBetween) {
  struct Case {
    std::vector<Qvpf::CMessage::Line> lines;
    std::u16string text;
  } cases[] = {
      {{{u"%1:%2", {u"Duplex", u"On"}}}, u"Duplex:On"},
      {{{u"keep %1 and %2", {}}}, u"keep %1 and %2"},              // no inserts: verbatim
      {{{u"a %1, %3 and %2.", {u"x", u"y"}}}, u"a x, %3 and y."},  // beyond the last insert: as it stands
      {{{u"%12 %1%%", {u"x"}}}, u"%12 x%"},                        // two-digit placeholder, escaped percent
      {{{u"first", {}}, {u"%1\n", {u"second"}}, {u"third", {}}}, u"firstsecond\nthird"},
  };
  for (const Case& c : cases) {
    // A new message for each case, because AddText gathers its lines inside the object; the last
    // case adds three and expects one run of text.
    Qvpf::CMessage message(data(), qvtest::kMessageLibrary, nullptr, Qvpf::kMessageStyleWarning);
    for (const auto& line : c.lines) message.AddText(line.text, line.inserts);
    EXPECT_EQ(message.BuildText(), c.text);
  }
  Qvpf::CMessage loaded(data(), qvtest::kMessageLibrary, nullptr, Qvpf::kMessageStyleYesNo);
  loaded.LoadCaption(4011);
  loaded.AddLine(4012, {u"F", u"O"});
  loaded.AddLine(9999, {});  // a missing string is an empty line
  // The answer waits in the queue until Show opens the box. The 7 (No) comes back unchanged, and
  // kMessageStyleYesNo reaches the box as 68.
  plat::QueueMessageBoxAnswers({7});
  EXPECT_EQ(loaded.Show(), 7);
  EXPECT_EQ(Boxes(), (std::vector<Box>{{68, u"C4011", u"L4012 F=O"}}));
}

TEST_F(CstMessage, DisplayTextsOfFeaturesAndOptions) {
  struct Case {
    std::string feature, option;
    bool shown;
    Qvpf::MessageInserts inserts;
  } cases[] = {
      {"Duplex", "LongEdge", true, {u"Duplex", u"Long dge"}},       // accelerators removed
      {"Punch", "On", true, {u"Punch", u"Two"}},                    // cut at the line break
      {"JobType", "Secure", true, {u"Job Type", u"Secure Print"}},  // the last word stays
      {"HFDatePosition", "", true, {u"Date", u"Not printed"}},
      {"HFDatePosition", "Right", true, {u"Date", u"Right"}},
      {"Secret", "A", false, {}},  // one of "@CM_NoConstraintMessageFeatures"
      {"NoSuchFeature", "A", false, {}},
  };
  Qvpf::CCstMessage message(data(), qvtest::kMessageLibrary, nullptr);
  for (const Case& c : cases) {
    // Starts empty in each round, so the rows that expect false also check that a feature without
    // display text leaves no inserts behind.
    Qvpf::MessageInserts inserts;
    EXPECT_EQ(message.GetOptionDisplayText(c.feature, c.option, inserts), c.shown) << c.feature;
    EXPECT_EQ(inserts, c.inserts) << c.feature;
  }
}

TEST_F(CstMessage, TheRefusalListsEachConflictingFeatureOnce) {
  auto refusal = setup_.Creator().CreateMessage(Qvpf::kConstraintNotAllow, "");
  plat::QueueMessageBoxAnswers({1});
  EXPECT_TRUE(refusal->ShowConflict(
      "Duplex", "LongEdge",
      {{"Staple", "On"}, {"Duplex", "None"}, {"Secret", "A"}, {"Punch", "Off"}, {"Staple", "Off"}}));
  EXPECT_EQ(Boxes(), (std::vector<Box>{{48, u"C4011", u"L4012 Duplex=Long dge|Staple=Yes|Punch=None"}}));
  // An excluded request shows nothing and refuses.
  plat::ClearMessageBoxes();
  EXPECT_FALSE(refusal->ShowConflict("Secret", "B", {{"Staple", "On"}}));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(CstMessage, TheConfirmationLeavesOutTheRequestedFeature) {
  Qvpf::CCstMessage_08 confirmation(data(), qvtest::kMessageLibrary, nullptr);
  const FeatureOptionPairs conflicts{{"Staple", "On"}, {"Duplex", "None"}};
  const FeatureOptionPairs changes{{"Duplex", "LongEdge"}, {"Punch", "On"}, {"NoSuchFeature", "X"}};
  // Yes (6) and OK (1) accept; No (7) and Cancel (2) refuse.
  struct Case {
    int answer;
    bool accepted;
  } cases[] = {{6, true}, {1, true}, {7, false}, {2, false}};
  for (const Case& c : cases) {
    plat::ClearMessageBoxes();
    plat::QueueMessageBoxAnswers({c.answer});
    EXPECT_EQ(confirmation.ShowFor("Duplex", "LongEdge", conflicts, changes), c.accepted) << c.answer;
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].style, 68u);
    EXPECT_EQ(boxes[0].caption, u"C4013");
    // Windows before 6.0 would end the text with "\n\n".
    EXPECT_TRUE(boxes[0].text == u"L4014 Duplex=Long dge|Staple=YesL4015|Punch=Two" ||
                boxes[0].text == u"L4014 Duplex=Long dge|Staple=YesL4015|Punch=Two\n\n")
        << c.answer;
  }
  plat::ClearMessageBoxes();
  EXPECT_FALSE(confirmation.ShowFor("NoSuchFeature", "X", conflicts, changes));
  EXPECT_TRUE(Boxes().empty());
}

// Gives the manager an installed printer, so that the confirmation has an id under which to store
// the tick. The tests read that same id from the same handle.
class CstMessageWithPrinter : public CstMessage {
 protected:
  void SetUp() override {
    printer_ = qvtest::InstallDriverPrinter(u"QV Messages", u"QV Messages printer", {});
    ASSERT_NE(printer_, nullptr);
    setup_.cst.manager->SetPrinterHandle(printer_);
    ASSERT_TRUE(Qvpf::GetPrinterId(printer_, &id_));
  }
  void TearDown() override {
    // Detached before it is closed; setup_ is destroyed after TearDown, and its manager would
    // otherwise still hold a closed handle.
    setup_.cst.manager->SetPrinterHandle(nullptr);
    ClosePrinter(printer_);
  }
  // The presence of the value counts as ticked; its content is read but ignored.
  bool Ticked() {
    std::u16string value;
    return Qvpf::CCurrentUserRegAccess(kDontShowKey).ReadString(id_, value);
  }
  // Each call makes a new message, so a tick that affects a later call must come from stored
  // state. The cast gives access to ShowFor; if it fails, EXPECT_NE records that without stopping,
  // and the && avoids the null pointer.
  bool Confirm() {
    auto confirmation = setup_.Creator().CreateMessage(Qvpf::kConstraintSelectionChange, "");
    auto* typed = dynamic_cast<Qvpf::CCstMessage_08*>(confirmation.get());
    EXPECT_NE(typed, nullptr);
    return typed && typed->ShowFor("Duplex", "LongEdge", {}, {{"Staple", "On"}});
  }

  HANDLE printer_ = nullptr;
  std::u16string id_;
};

TEST_F(CstMessageWithPrinter, TickedWithNoRefusesAndSwitchesTheWarningsOff) {
  plat::QueueMessageBoxAnswers({7});
  plat::QueueMessageBoxChecks({true});
  EXPECT_FALSE(Confirm());
  const std::vector<plat::MessageBoxRecord> boxes = plat::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].check_box);
  EXPECT_EQ(boxes[0].check_value_name, id_);
  EXPECT_TRUE(boxes[0].text.ends_with(u"|Staple=Yes\n"));
  EXPECT_TRUE(Ticked());
  // The data manager records each SetCurrentOption call, so this also proves that nothing else was
  // set.
  EXPECT_EQ(setup_.data->sets, (FeatureOptionPairs{{"WarningDisplaying", "NotShow"}}));

  // Ticked earlier: accepted without a box.
  plat::ClearMessageBoxes();
  // The result is true although the last answer was No: a stored tick means consent, not a repeat
  // of that answer.
  EXPECT_TRUE(Confirm());
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST_F(CstMessageWithPrinter, UntickedAnswersAsTheUserSays) {
  struct Case {
    int answer;
    bool accepted;
  } cases[] = {{7, false}, {6, true}};
  // No tick is queued and the boxes are not cleared between rounds, so the final count of two
  // shows that the first answer did not silence the second box.
  for (const Case& c : cases) {
    plat::QueueMessageBoxAnswers({c.answer});
    EXPECT_EQ(Confirm(), c.accepted);
    EXPECT_FALSE(Ticked());
    EXPECT_TRUE(setup_.data->sets.empty());
  }
  EXPECT_EQ(plat::MessageBoxes().size(), 2u);
}

TEST_F(CstMessage, TheChangeReportListsTheChangesBesideTheRequest) {
  auto report = setup_.Creator().CreateMessage(Qvpf::kConstraintChange, "");
  plat::QueueMessageBoxAnswers({2});
  // Only the exact requested pair is left out: Duplex=LongEdge goes, while Duplex=None stays and
  // reads "Duplex=Off". The refusal, by contrast, drops the requested feature with any option. The
  // result is true even though the answer is 2 (Cancel).
  EXPECT_TRUE(
      report->ShowConflict("Duplex", "LongEdge", {{"Duplex", "LongEdge"}, {"Staple", "On"}, {"Duplex", "None"}}));
  EXPECT_EQ(Boxes(), (std::vector<Box>{{48, u"C4127", u"L4128|Staple=Yes|Duplex=Off"}}));
}

TEST_F(CstMessage, TheCreatorChoosesByKindAndWarningName) {
  Qvpf::CCstMessageCreator creator = setup_.Creator();
  for (int kind = 0; kind <= 11; ++kind) {
    auto message = creator.CreateMessage(kind, "AnyName");
    ASSERT_NE(message, nullptr) << kind;
    const auto& made = *message;
    // Through a reference to a polymorphic object, typeid names the class really created. A
    // dynamic_cast would be weaker here, since it also accepts derived classes.
    const std::type_info& type = typeid(made);
    switch (kind) {
      case 2:
        EXPECT_EQ(type, typeid(Qvpf::CCstMessage_16));
        break;
      case 3:
        EXPECT_EQ(type, typeid(Qvpf::CCstMessage_08_WithCheck));
        break;
      case 4:
        EXPECT_EQ(type, typeid(Qvpf::CCstMessage_08));
        break;
      case 6:
        EXPECT_EQ(type, typeid(Qvpf::CCstMessage_07));
        break;
      default:
        EXPECT_EQ(type, typeid(Qvpf::CCstMessage)) << kind;
    }
  }
  // The kind-4 confirmation answers ShowConflict with true and shows nothing.
  EXPECT_TRUE(creator.CreateMessage(4, "")->ShowConflict("Duplex", "LongEdge", {}));
  // Both known names return 1 with no answer queued in this test; WARNING_114 returns 0 and opens
  // nothing, hence two boxes for three calls.
  EXPECT_EQ(creator.CreateWarningMessage("WARNING_113")->Show(), 1);
  EXPECT_EQ(creator.CreateWarningMessage("WARNING_115")->Show(), 1);
  EXPECT_EQ(creator.CreateWarningMessage("WARNING_114")->Show(), 0);
  EXPECT_EQ(Boxes(), (std::vector<Box>{{48, u"C4158", u"L4159"}, {48, u"C4160", u"L4161"}}));
}

}  // namespace
