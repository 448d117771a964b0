// Constraint actions: each kind carried out on the device-model manager,
// with the messages it shows and the answers that decide.
#include "constraints/cst_action.h"

#include <gtest/gtest.h>

#include "cst_message_test_util.h"

namespace {

using qvtest::Box;
using qvtest::Boxes;
using qvtest::FeatureText;
using qvtest::RuleArray;
using Settings = std::vector<std::pair<std::string, std::string>>;

// A feature whose display name is its keyword and whose options' names are
// their keywords; the first option is the default.
std::string Named(const std::string& keyword, const std::vector<std::string>& options) {
  // An option "On" becomes "On|*Name: "On"", which gives it a display name equal to its keyword.
  // The message texts expected below can then be written with keywords, as in "Staple=On". The
  // option list must not be empty, since options[0] is used as the default.
  std::vector<std::string> described;
  for (const std::string& option : options) described.push_back(option + "|*Name: \"" + option + "\"");
  return FeatureText(
      keyword, {"*Name: \"" + keyword + "\"", "*OEMDataType: OEMDM_MUST", "*DefaultOption: " + options[0]}, described);
}

// The requested warning setting is put first and is thereby the default, so a test picks it
// through the text alone and sets nothing on the manager. For "Show" the second option is
// "NotShow"; for anything else it is "Show".
std::string Description(const std::string& warnings) {
  std::string text = Named("WarningDisplaying", {warnings, warnings == "Show" ? "NotShow" : "Show"});
  for (const char* feature :
       {"Staple", "Punch", "Banner", "Finisher", "Collate", "Sort", "Fold", "Cover", "Mark", "Shown"})
    text += Named(feature, {"Off", "On"});
  // Some rules work in pairs. "Refuse" forbids Finisher.On while Staple is Off, which is why the
  // refusal message names "Staple=Off" as the conflict. "Chain" lets Tray.T2 ask for Bin.B2, which
  // "NoBin" then refuses, so that change has no solution.
  text += Named("Duplex", {"None", "LongEdge"}) + Named("Tray", {"T1", "T2"}) + Named("Bin", {"B1", "B2"});
  return text + RuleArray("Change", {"LIST(Duplex.LongEdge,CHANGE,Staple.On)"}) +
         RuleArray("Ask", {"LIST(Punch.On,SELECTIONCHANGE,Banner.On)"}) +
         RuleArray("Refuse", {"LIST(Staple.Off,NORMAL,NONE)", "LIST(Finisher.On,NOTALLOW,NONE)"}) +
         RuleArray("Select", {"LIST(Collate.On,SELECTION,Sort.On)"}) +
         RuleArray("Silent", {"LIST(Fold.On,SILENTCHANGE,Cover.On)"}) +
         RuleArray("Mark", {"LIST(Mark.On,MARKED,NONE)"}) +
         RuleArray("Chain", {"LIST(Tray.T2,SELECTIONCHANGE,Bin.B2)"}) +
         RuleArray("NoBin", {"LIST(Bin.B2,NOTALLOW,NONE)"}) + RuleArray("Shown", {"LIST(Shown.On,SHOW,NONE)"});
}

// The manager over the description, with a printer for the per-printer
// "WarningDisplaying".
struct ActionSetup : qvtest::MessageSetup {
  // The base class has built the manager and the handler before this body runs, so the printer can
  // be handed to the manager at once.
  explicit ActionSetup(const std::string& text) : MessageSetup(text) {
    printer = qvtest::InstallDriverPrinter(u"QV Actions", u"QV Actions printer", {}, true);
    cst.manager->SetPrinterHandle(printer);
  }
  // Takes the handle away from the manager before closing it, so that the manager is not left with
  // a closed one. The manager is still alive here, because the base class is destroyed after this
  // body.
  ~ActionSetup() {
    cst.manager->SetPrinterHandle(nullptr);
    ClosePrinter(printer);
  }
  // Checks the change, makes its action and runs it.
  bool Run(const std::string& feature, const std::string& option, int* kind = nullptr) {
    // CreateAction receives this record for its check, and the same record goes on to Execute, so
    // both must use one object.
    Qvpf::CWhyCstInfo why;
    std::unique_ptr<Qvpf::CConstraintAction> action = handler->CreateAction(feature, option, why);
    // Read before Execute, so the kind is reported even when the action then refuses the change.
    if (kind) *kind = action->GetKind();
    Qvpf::CCstMessageCreator creator = Creator();
    return action->Execute(feature, option, cst.manager.get(), why, handler.get(), &creator);
  }
  // Opened in the constructor and closed in the destructor; the manager merely borrows it.
  HANDLE printer = nullptr;
};

TEST(ConstraintAction, EachKindIsCarriedOutAsItsRulesSay) {
  // One row is one change on a fresh setup. Kinds follow the rule keywords: 0 without a matching
  // rule, 1 SILENTCHANGE, 2 CHANGE, 3 SELECTIONCHANGE, 4 SELECTION, 6 NOTALLOW and 7 SHOW. A row
  // with no boxes must show none, even where an answer is queued, as for the tray.
  struct Case {
    const char* name;
    const char* warnings;
    std::string feature, option;
    // Replies for the message boxes in the order they appear. For the selection change, 6 goes
    // with the agreed row and 7 with the declined one.
    std::vector<int> answers;
    int kind;
    bool result;
    std::vector<Box> boxes;
    // Just the settings worth checking: the requested feature and, where a rule brings one, its
    // follow-on.
    Settings after;
  } cases[] = {
      {"normal", "Show", "Staple", "On", {}, 0, true, {}, {{"Staple", "On"}}},
      {"silent change", "Show", "Fold", "On", {}, 1, true, {}, {{"Fold", "On"}, {"Cover", "On"}}},
      {"change reported",
       "Show",
       "Duplex",
       "LongEdge",
       {2},
       2,
       true,
       {{48, u"C4127", u"L4128|Staple=On"}},
       {{"Duplex", "LongEdge"}, {"Staple", "On"}}},
      {"change without warnings",
       "NotShow",
       "Duplex",
       "LongEdge",
       {},
       2,
       true,
       {},
       {{"Duplex", "LongEdge"}, {"Staple", "On"}}},
      {"selection change declined",
       "Show",
       "Punch",
       "On",
       {7},
       3,
       false,
       {{68, u"C4013", u"L4014 Punch=OnL4015|Banner=On\n"}},
       {{"Punch", "Off"}, {"Banner", "Off"}}},
      {"selection change agreed",
       "Show",
       "Punch",
       "On",
       {6},
       3,
       true,
       {{68, u"C4013", u"L4014 Punch=OnL4015|Banner=On\n"}},
       {{"Punch", "On"}, {"Banner", "On"}}},
      {"selection change without warnings",
       "NotShow",
       "Punch",
       "On",
       {},
       3,
       true,
       {},
       {{"Punch", "On"}, {"Banner", "On"}}},
      // The follow-on change is refused: nothing is left to ask about.
      {"selection change without solution", "Show", "Tray", "T2", {6}, 3, false, {}, {{"Tray", "T1"}, {"Bin", "B1"}}},
      {"selection", "Show", "Collate", "On", {}, 4, true, {}, {{"Collate", "On"}, {"Sort", "On"}}},
      {"refusal",
       "Show",
       "Finisher",
       "On",
       {1},
       6,
       false,
       {{48, u"C4011", u"L4012 Finisher=On|Staple=Off"}},
       {{"Finisher", "Off"}}},
      {"show", "Show", "Shown", "On", {}, 7, false, {}, {{"Shown", "Off"}}},
  };
  for (const Case& c : cases) {
    // Comes before the setup, which installs a printer, and before the answers are queued. The
    // boxes are compared as a whole below, so one left from an earlier row would fail the next.
    plat::ResetAll();
    ActionSetup setup(Description(c.warnings));
    // Queued before the run, since the boxes appear while the action executes.
    plat::QueueMessageBoxAnswers(c.answers);
    // No row expects -1, so a kind that was never written shows up as a failure.
    int kind = -1;
    EXPECT_EQ(setup.Run(c.feature, c.option, &kind), c.result) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_EQ(Boxes(), c.boxes) << c.name;
    for (const auto& [feature, option] : c.after)
      EXPECT_EQ(qvtest::OptionOf(*setup.cst.manager, feature), option) << c.name;
    // Holds for refused and declined changes as well. An option left pending would answer the
    // handler's next check in place of the manager's setting.
    EXPECT_TRUE(setup.handler->GetDeviceModel()->GetPendingOptions().empty()) << c.name;
  }
}

TEST(ConstraintAction, KindsWithoutActionAndRefusedOptionsChangeNothing) {
  ActionSetup setup(Description("Show"));
  Qvpf::CCstMessageCreator creator = setup.Creator();
  // Numbers with no action of their own, 42 and -1 among them, still give an object. It reports
  // the number it was made with and refuses both calls.
  for (int kind : {7, 8, 9, 10, 11, 42, -1}) {
    std::unique_ptr<Qvpf::CConstraintAction> action = Qvpf::CreateConstraintAction(kind);
    EXPECT_EQ(action->GetKind(), kind);
    Qvpf::CWhyCstInfo why;
    EXPECT_FALSE(action->Execute("Staple", "On", setup.cst.manager.get(), why, setup.handler.get(), &creator)) << kind;
    EXPECT_FALSE(action->Solve("Staple", "On", setup.cst.manager.get(), setup.handler.get())) << kind;
  }
  // Only Solve is tried for kind 6, because Execute shows a message box, as the "refusal" row
  // above has it, and this test expects none.
  EXPECT_FALSE(Qvpf::CreateConstraintAction(6)->Solve("Staple", "On", setup.cst.manager.get(), setup.handler.get()));
  // Fifteen calls have asked for Staple.On by now: two for each of the seven kinds and one for
  // kind 6.
  EXPECT_EQ(qvtest::OptionOf(*setup.cst.manager, "Staple"), "Off");
  EXPECT_TRUE(Boxes().empty());
  // MARKED sets directly; a manager that refuses the option makes the
  // direct set fail.
  Qvpf::CWhyCstInfo why;
  EXPECT_TRUE(Qvpf::CreateConstraintAction(5)->Execute("Mark", "On", setup.cst.manager.get(), why, setup.handler.get(),
                                                       &creator));
  EXPECT_EQ(qvtest::OptionOf(*setup.cst.manager, "Mark"), "On");
  EXPECT_FALSE(Qvpf::CreateConstraintAction(0)->Execute("NoSuchFeature", "On", setup.cst.manager.get(), why,
                                                        setup.handler.get(), &creator));
  // Solve searches without messages.
  EXPECT_TRUE(
      Qvpf::CreateConstraintAction(2)->Solve("Duplex", "LongEdge", setup.cst.manager.get(), setup.handler.get()));
  // The CHANGE rule on Duplex.LongEdge brought this along, and Solve wrote it to the manager.
  // Execute on the same kind would have shown a box, since warnings are on.
  EXPECT_EQ(qvtest::OptionOf(*setup.cst.manager, "Staple"), "On");
  EXPECT_TRUE(Boxes().empty());
}

TEST(ConstraintAction, ASelectionChangeWhoseSearchFailedAsksAboutWhatItLeft) {
  // The forced rule, run after the requested change, moves the punch to
  // another option: the search fails but leaves both changes.
  std::string text = Named("WarningDisplaying", {"Show", "NotShow"}) + Named("Punch", {"Half", "On", "Off"}) +
                     Named("Zeta", {"Off", "On"}) + RuleArray("Ask", {"LIST(Punch.On,SELECTIONCHANGE,Zeta.On)"}) +
                     qvtest::ForcedArray("Back", {"LIST(Zeta.On,CHANGE,Punch.Off)"});
  ActionSetup setup(text);
  Qvpf::CFinalSolutionsInfo final;
  // The search alone fails: Punch.On asks for Zeta.On, whose forced rule moves the punch to Off,
  // away from what was requested. The run below meets the same failure and still asks the user.
  EXPECT_FALSE(setup.handler->FindSolutions(nullptr, 0, "Punch", "On", final));
  plat::QueueMessageBoxAnswers({6});
  EXPECT_TRUE(setup.Run("Punch", "On"));
  // The box names the punch as it was requested, On, although it ends up Off.
  EXPECT_EQ(Boxes(), (std::vector<Box>{{68, u"C4013", u"L4014 Punch=OnL4015|Zeta=On\n"}}));
  EXPECT_EQ(qvtest::OptionOf(*setup.cst.manager, "Zeta"), "On");
  // Off is neither the default Half nor the requested On, so it can only have come from the forced
  // rule.
  EXPECT_EQ(qvtest::OptionOf(*setup.cst.manager, "Punch"), "Off");
}

// A customised driver whose duplex is locked to "LongEdge".
std::string LockedDescription(bool duplex_installable) {
  // The first two rules ask for Duplex.None, which the lock stands against; the third refuses A5
  // while the duplex is LongEdge. The parameter changes just one thing, whether "Duplex" is among
  // the options of "InstallableOptionList", and that selects which of two warnings appears.
  return "*CustomizedDriver: True\n" + Named("WarningDisplaying", {"Show", "NotShow"}) +
         FeatureText("Duplex",
                     {"*Name: \"Duplex\"", "*OEMDataType: OEMDM_MUST", "*DefaultOption: None",
                      "*CustomizeFlag: NotChange", "*CustomizedDefault: LongEdge"},
                     {"None", "LongEdge"}) +
         Named("Staple", {"Off", "On"}) +
         Named("InstallableOptionList", duplex_installable ? std::vector<std::string>{"Finisher", "Duplex"}
                                                           : std::vector<std::string>{"Finisher"}) +
         RuleArray("StapleSimplex", {"LIST(Staple.On,CHANGE,Duplex.None)"}) +
         RuleArray("B5Simplex", {"LIST(PaperSize.B5,SILENTCHANGE,Duplex.None)"}) +
         RuleArray("NoA5Duplex", {"LIST(Duplex.LongEdge,NORMAL,NONE)", "LIST(PaperSize.A5,NOTALLOW,NONE)"});
}

TEST(ConstraintAction, LockedFeaturesOfACustomisedDriverAreWarnedAbout) {
  struct Case {
    bool installable;
    Box warning;
  } cases[] = {{false, {48, u"C4158", u"L4159"}}, {true, {48, u"C4160", u"L4161"}}};
  for (const Case& c : cases) {
    plat::ResetAll();
    ActionSetup setup(LockedDescription(c.installable));
    // The description's default is None. Without this step the duplex would already be what the
    // staple rule asks for, and there would be no conflict with the lock.
    setup.cst.Commit("Duplex", "LongEdge");
    // Staple.On asks for Duplex.None, the lock keeps LongEdge, and so the whole change is dropped:
    // neither feature moves.
    EXPECT_FALSE(setup.Run("Staple", "On")) << c.installable;
    EXPECT_EQ(Boxes(), std::vector<Box>{c.warning}) << c.installable;
    EXPECT_EQ(qvtest::OptionOf(*setup.cst.manager, "Staple"), "Off");
    EXPECT_EQ(qvtest::OptionOf(*setup.cst.manager, "Duplex"), "LongEdge");
  }
}

TEST(ConstraintAction, ABlockedPaperSizeIsReplacedAndWarnedAbout) {
  ActionSetup setup(LockedDescription(false));
  // The description text has no "PaperSize" feature, so the sizes and the current one are put
  // straight into the manager.
  setup.cst.manager->selections[0] = {"A4", "A5", "B5"};
  setup.cst.manager->held["PaperSize"] = {"A5", "A4"};  // the current size is refused beside the duplex
  setup.cst.Commit("Duplex", "LongEdge");
  // Returns false although the paper size does change, because the size asked for was not set. B5
  // needs Duplex.None, which is locked, and the current A5 is refused beside LongEdge; of the
  // three sizes that leaves A4.
  EXPECT_FALSE(setup.Run("PaperSize", "B5"));
  EXPECT_EQ(Boxes(), (std::vector<Box>{{48, u"C4158", u"L4159"}}));
  EXPECT_EQ(qvtest::OptionOf(*setup.cst.manager, "PaperSize"), "A4");
  EXPECT_EQ(qvtest::OptionOf(*setup.cst.manager, "Duplex"), "LongEdge");
}

}  // namespace
