// Option changes that the data manager runs through the constraint engine:
// the handler's action for the change's kind, with the message creator the
// caller gives or the standard one over the "String" library.
#include <gtest/gtest.h>

#include "constraints/cst_action.h"
#include "cst_message_test_util.h"
#include "devmodel/layout_handler.h"

namespace {

using qvtest::FeatureText;
using qvtest::OptionOf;
using qvtest::RuleArray;

// `warnings` becomes the starting option of WarningDisplaying, which decides whether a follow-on
// change is reported in a box. Three rules cover the kinds under test: Duplex.LongEdge forces
// Staple.On, Punch.On asks before it sets Banner.On, and Finisher.On is refused.
std::string Description(const std::string& warnings) {
  auto plain = [](const std::string& keyword, const std::vector<std::string>& options) {
    return FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*DefaultOption: " + options[0]}, options);
  };
  // The wanted value goes first because `plain` makes the first option the default; the other one
  // follows. "NotShow" thus gives the list NotShow, Show.
  return plain("WarningDisplaying", {warnings, warnings == "Show" ? "NotShow" : "Show"}) +
         plain("Staple", {"Off", "On"}) + plain("Punch", {"Off", "On"}) + plain("Banner", {"Off", "On"}) +
         plain("Finisher", {"Off", "On"}) + plain("Duplex", {"None", "LongEdge"}) +
         FeatureText("Copies", {"*OEMDataType: OEMDM_MUST", "*InputType: Text", "*DefaultOption: \"1\""}) +
         // The string library the sheets name.
         "*DefaultStringDLL: StringRes\n*Feature: RESDLL\n{\n  *Option: StringRes\n  {\n"
         "    *Name: \"qvmsg_str.dll\"\n  }\n}\n" +
         RuleArray("Change", {"LIST(Duplex.LongEdge,CHANGE,Staple.On)"}) +
         RuleArray("Ask", {"LIST(Punch.On,SELECTIONCHANGE,Banner.On)"}) +
         RuleArray("Refuse", {"LIST(Finisher.On,NOTALLOW,NONE)"});
}

// The base class builds the description, manager and handler first, so the manager exists by the
// time the printer handle is given to it.
struct ChangeSetup : qvtest::MessageSetup {
  explicit ChangeSetup(const std::string& warnings) : MessageSetup(Description(warnings)) {
    printer = qvtest::InstallDriverPrinter(u"QV Changes", u"QV Changes printer", {}, true);
    cst.manager->SetPrinterHandle(printer);
  }
  // The manager lets go of the handle before it is closed. The base class, which owns the manager,
  // is destroyed only after this body, so the manager would otherwise still hold a closed handle.
  ~ChangeSetup() {
    cst.manager->SetPrinterHandle(nullptr);
    ClosePrinter(printer);
  }
  Qvpf::CDeviceModelMgr& manager() { return *cst.manager; }
  HANDLE printer = nullptr;
};

TEST(OptionChange, TheActionOfTheKindCarriesTheChangeOut) {
  const struct {
    const char* name;
    const char* warnings;
    const char* feature;
    const char* option;
    // Replies for the boxes in the order they open. In the two Punch cases, 6 accepts the
    // follow-on change and 7 declines it; a box that only reports needs no entry.
    std::vector<int> answers;
    bool result;
    std::size_t boxes;
    // Holds the follow-on feature as well as the requested one, so a declined change is shown to
    // leave both untouched: Punch and Banner stay Off.
    std::vector<std::pair<std::string, std::string>> after;
  } cases[] = {
      {"set directly", "Show", "Staple", "On", {}, true, 0, {{"Staple", "On"}, {"Duplex", "None"}}},
      {"with its follow-on change, reported",
       "Show",
       "Duplex",
       "LongEdge",
       {},
       true,
       1,
       {{"Duplex", "LongEdge"}, {"Staple", "On"}}},
      {"reported only while warnings show",
       "NotShow",
       "Duplex",
       "LongEdge",
       {},
       true,
       0,
       {{"Duplex", "LongEdge"}, {"Staple", "On"}}},
      {"confirmed", "Show", "Punch", "On", {6}, true, 1, {{"Punch", "On"}, {"Banner", "On"}}},
      {"declined", "Show", "Punch", "On", {7}, false, 1, {{"Punch", "Off"}, {"Banner", "Off"}}},
      {"refused", "Show", "Finisher", "On", {}, false, 1, {{"Finisher", "Off"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Comes before the setup, so that the box count belongs to this case alone and the printer the
    // setup installs is not reset away.
    plat::ResetAll();
    ChangeSetup setup(c.warnings);
    // Must be queued before the change, since the boxes open and are answered inside that call.
    plat::QueueMessageBoxAnswers(c.answers);
    Qvpf::CCstMessageCreator creator = setup.Creator();
    EXPECT_EQ(setup.data->ChangeOptionWithConstraints(c.feature, c.option, setup.handler.get(), &creator), c.result);
    EXPECT_EQ(plat::MessageBoxes().size(), c.boxes);
    for (const auto& [feature, option] : c.after) EXPECT_EQ(OptionOf(setup.manager(), feature), option) << feature;
  }
}

TEST(OptionChange, SolvingShowsNothing) {
  ChangeSetup setup("Show");
  EXPECT_TRUE(setup.data->SolveOptionChange("Duplex", "LongEdge", setup.handler.get()));
  EXPECT_EQ(OptionOf(setup.manager(), "Staple"), "On");
  // The same rule opens a box in the test above. Here no answer is queued and no creator is
  // passed, yet Banner is switched on: solving takes the follow-on change as accepted.
  EXPECT_TRUE(setup.data->SolveOptionChange("Punch", "On", setup.handler.get()));
  EXPECT_EQ(OptionOf(setup.manager(), "Banner"), "On");
  // Solving does not override a refusal: the call fails and Finisher keeps its option.
  EXPECT_FALSE(setup.data->SolveOptionChange("Finisher", "On", setup.handler.get()));
  EXPECT_EQ(OptionOf(setup.manager(), "Finisher"), "Off");
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST(OptionChange, InteractiveChangesUseTheStringLibraryOfTheLayout) {
  ChangeSetup setup("Show");
  Qvpf::CLayoutHandler layout;
  layout.Initialize(setup.cst.description.get(), setup.cst.manager.get());
  // With a null creator the interactive call builds its messages from the string library, which it
  // finds through the layout, so the layout has to be set first.
  setup.data->SetLayoutHandler(&layout);
  plat::QueueMessageBoxAnswers({7});
  EXPECT_FALSE(setup.data->ChangeOptionInteractive("Punch", "On", setup.handler.get(), nullptr));
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  // The box's texts come from the library the layout names.
  EXPECT_FALSE(plat::MessageBoxes()[0].caption.empty());
  EXPECT_EQ(OptionOf(setup.manager(), "Punch"), "Off");

  // An integer goes as its decimal text, a negative one with its sign.
  EXPECT_TRUE(setup.data->ChangeOptionIntInteractive("Copies", -12, setup.handler.get(), nullptr));
  EXPECT_EQ(OptionOf(setup.manager(), "Copies"), "-12");
  Qvpf::CCstMessageCreator creator = setup.Creator();
  // The largest 32-bit signed value: all ten digits must arrive, through the path that takes a
  // creator as well.
  EXPECT_TRUE(setup.data->ChangeOptionIntWithConstraints("Copies", 2147483647, setup.handler.get(), &creator));
  EXPECT_EQ(OptionOf(setup.manager(), "Copies"), "2147483647");
}

TEST(OptionChange, WithoutAHandlerOrManagerNothingChanges) {
  ChangeSetup setup("Show");
  Qvpf::CCstMessageCreator creator = setup.Creator();
  EXPECT_FALSE(setup.data->ChangeOptionWithConstraints("Staple", "On", nullptr, &creator));
  EXPECT_FALSE(setup.data->SolveOptionChange("Staple", "On", nullptr));
  // This data manager has no device manager. The handler passed to it is a working one, so the
  // failure can come only from the missing manager.
  Qvpf::CDataMgr empty;
  EXPECT_FALSE(empty.ChangeOptionWithConstraints("Staple", "On", setup.handler.get(), &creator));
  EXPECT_FALSE(empty.ChangeOptionIntInteractive("Copies", 3, setup.handler.get(), nullptr));
  // The refused calls must leave the starting options in place, for the text feature Copies as
  // well as for Staple.
  EXPECT_EQ(OptionOf(setup.manager(), "Staple"), "Off");
  EXPECT_EQ(OptionOf(setup.manager(), "Copies"), "1");
}

}  // namespace
