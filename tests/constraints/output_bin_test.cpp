// The output-bin handler: the bin that the job type, the output method, the
// finisher and the finishing settings call for, the context it reads, and
// the one change it proposes.
#include "constraints/cst_output_bin.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/installed_manager_util.h"

namespace {

using qvtest::OptionOf;
using Settings = std::vector<std::pair<std::string, std::string>>;

// `globals` holds top-level keywords of the description, each ending in a newline, and is placed
// ahead of the features. Most cases pass none.
std::string Description(const std::string& globals) {
  // The first option of each list is where a case starts, so the order matters. SideOutputTray
  // leads with True, which lets a case reach the side tray without asking for it, and OutputBin
  // leads with CenterTray. Mystery and Other are real options, so they can be set, but the handler
  // has no entry of its own for them.
  const std::vector<std::pair<std::string, std::vector<std::string>>> features = {
      {"Finisher",
       {"None", "Light", "BrookFinisher", "CoveFinisher", "DellFinisher", "DuneFinisher", "SedgeFinisher",
        "TarnFinisher", "GlenFinisher", "CairnFinisher", "GullyFinisher", "HeathFinisher", "GorseFinisher", "Mystery"}},
      {"Stacker", {"False", "True"}},
      {"OutputMethod",
       {"None", "LargeStack", "FaceUp", "MailBin1", "MailBin7", "MailBin10", "FaceDown", "Top", "HCStack", "Other"}},
      {"OffsetCatchTray", {"False", "True"}},
      {"OffsetStacking", {"None", "On"}},
      {"StapleInMenu", {"Off", "Staple1", "Staple2"}},
      {"FoldingType", {"Off", "BiFoldAndStapleMultiple", "ZTriFoldSingle", "BiFoldSingle"}},
      {"EnableMixSizePrint", {"False", "True"}},
      {"PageLayout", {"None", "Poster", "Booklet"}},
      {"BookletFinishing", {"None", "FoldAndStaple"}},
      {"PunchHoleInMenu", {"None", "2Hole", "CoilPunch", "CoilPunchTab"}},
      {"ZFoldHalfSheet", {"Off", "On"}},
      {"Crease", {"NoCrease", "BiFold"}},
      {"InnerOutputTray", {"False", "True"}},
      {"AddFrontCover", {"Off", "On"}},
      {"FrontCoverTray", {"Tray1", "Interposer"}},
      {"AddBackCover", {"Off", "On"}},
      {"BackCoverTray", {"Tray1", "Interposer"}},
      {"InsertSeparators", {"Off", "On"}},
      {"SeparatorTray", {"Tray1", "Interposer"}},
      {"Separators", {"None", "Tray8"}},
      {"SP_CNST_6868", {"False", "True"}},
      {"EnablePerfectBinding", {"False", "True"}},
      {"JobType", {"Normal", "SaveToMailBox"}},
      {"PDLKind", {"PCL", "PLW", "PS"}},
      {"FitToNewPage", {"Off", "On"}},
      {"UseSpecialPaper", {"False", "True"}},
      {"SideOutputTray", {"True", "False"}},
      {"InputBin", {"Tray1", "Auto", "Bypass"}},
      {"PaperType", {"Plain", "Thick"}},
      {"BypassPaperType", {"Plain", "Thick"}},
      {"OutputBin",
       {"CenterTray", "CenterTrayALT", "CenterTrayUpper", "CenterTrayLower", "TopTray", "FinisherTray", "SideTray",
        "MainBin1", "MainBin7", "MainBin10", "HCSTray", "HCSTopTray", "PerfectBindingTray", "BookletTray", "FoldTray"}},
  };
  std::string text = globals;
  for (const auto& [feature, options] : features) text += qvtest::StoredFeature(feature, "OEMDM_MUST", options);
  // Each macro returns a fixed result without conditions, so what a case gets depends only on the
  // settings it compares with that result.
  auto macro = [](const std::string& name, const std::string& result) {
    return "*ConstraintMacro: " + name + "\n{\n  *Return: " + result + "\n}\n";
  };
  // These results decide the paper cases. Banner is the only long paper. The Glen macro lists A4
  // and A3, so A3 goes to the finisher and Banner to the side tray. The Tarn macro lists only A4.
  // Thick is the paper type that leaves the Glen finisher for the side.
  return text + macro("CM_PaperSize_All_LongPaper", "Banner") +
         macro("CM_PaperSize_All_CanOutput_OutputBin_GlenFinisher", "LIST(A4, A3)") +
         macro("CM_PaperSize_All_CanOutput_OutputBin_TarnFinisher", "A4") +
         macro("CM_PaperType_CannotOutputByGlenFinisher_CanOutputBySide", "Thick");
}

// The paper sizes are features of their own classes, over forms; the rule
// only reads their current options, which this manager answers as the test
// sets them.
class PaperManager : public Qvpf::CDeviceModelMgr {
 public:
  // Only reading is overridden. A paper size is changed by writing to `papers`, not through
  // SetOptionString, which would go to the base manager.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    const auto it = papers.find(feature);
    if (it == papers.end()) return CDeviceModelMgr::GetOptionString(feature, option);
    option = it->second;
    return S_OK;
  }
  // The keys also decide which features Apply treats as paper sizes, so both must be present from
  // the start.
  std::map<std::string, std::string> papers = {{"PaperSize", "A4"}, {"OutputPaperSize", "SameAsPaperSize"}};
};

// Owns everything a case needs: the description, the Unidrv core, the manager, the constraint
// handler and the output-bin handler wrapped around it. The members are declared in the order in
// which they depend on each other.
struct OutputBinSetup {
  explicit OutputBinSetup(const std::string& globals = "")
      : description(qvtest::MakeDescription(Description(globals))), uni(qvtest::MakeUniCore()) {
    // The description and the core have to be in place before Initialize, which works from them.
    manager.SetDescription(description.get());
    manager.SetUniCoreHelper(uni);
    EXPECT_EQ(manager.Initialize(true), S_OK);
    handler = Qvpf::CCstHandler::Create(description.get(), &manager);
    output_bin = std::make_unique<Qvpf::CCstHandler_OutputBin>(handler.get(), &manager);
  }
  // The output-bin handler was built on a plain pointer to `handler`, so it goes first. The core
  // is held by a COM reference and needs an explicit Release.
  ~OutputBinSetup() {
    output_bin.reset();
    handler.reset();
    uni->Release();
  }
  // Applies the settings in the order given. A paper size goes straight into the manager's map and
  // is not checked; any other option has to be accepted by the manager with S_OK.
  void Apply(const Settings& settings) {
    for (const auto& [feature, option] : settings) {
      if (manager.papers.count(feature)) {
        manager.papers[feature] = option;
        continue;
      }
      ASSERT_EQ(manager.SetOptionString(feature, option), S_OK) << feature << "=" << option;
    }
  }
  // Reads the settings into a fresh context and chooses from that context alone. The current
  // OutputBin is left as it is.
  std::string Bin() {
    Qvpf::OutputBinContext context;
    output_bin->ReadOutputBinContext(context);
    return output_bin->ChooseOutputBin(context);
  }
  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn> description;
  IPrintCoreHelperUni* uni = nullptr;
  PaperManager manager;
  std::unique_ptr<Qvpf::CCstHandler> handler;
  std::unique_ptr<Qvpf::CCstHandler_OutputBin> output_bin;
};

TEST(OutputBin, TheBinTheSettingsCallFor) {
  // Shared by two cases to show that the finisher decides where the same job goes: FinisherTray
  // for the sedge finisher, BookletTray for the cove finisher.
  const Settings fold_and_staple = {{"StapleInMenu", "Staple1"}, {"FoldingType", "BiFoldAndStapleMultiple"}};
  // Takes the first list by value and appends to the copy, so the shared settings stay unchanged
  // for the next case.
  auto with = [](Settings settings, const Settings& more) {
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
  };
  // Several cases pin down which setting wins. A job saved to a mailbox ends in FinisherTray
  // although its method is MailBin7, so the job type outranks the method. Separators.Tray8 moves
  // the dell finisher from HCSTopTray to TopTray but leaves the dune finisher at HCSTopTray. With
  // the Bypass input bin, PaperType.Thick has no effect, because BypassPaperType is still Plain.
  // In the PLW case PaperSize is A3, which the Tarn macro does not list, and the A4 of
  // OutputPaperSize is what counts.
  const struct {
    const char* name;
    Settings settings;
    const char* bin;
  } cases[] = {
      {"saved to a mailbox with a side-tray finisher",
       {{"JobType", "SaveToMailBox"}, {"Finisher", "TarnFinisher"}, {"OutputMethod", "MailBin7"}},
       "FinisherTray"},
      {"saved to a mailbox with another finisher",
       {{"JobType", "SaveToMailBox"}, {"Finisher", "DellFinisher"}},
       "CenterTray"},
      {"saved to a mailbox with a cove finisher",
       {{"JobType", "SaveToMailBox"}, {"Finisher", "CoveFinisher"}},
       "CenterTrayALT"},
      {"large stack", {{"OutputMethod", "LargeStack"}}, "FinisherTray"},
      {"face up", {{"OutputMethod", "FaceUp"}}, "SideTray"},
      {"mailbox 7", {{"OutputMethod", "MailBin7"}}, "MainBin7"},
      {"mailbox 10", {{"OutputMethod", "MailBin10"}}, "MainBin10"},
      {"face down, no finisher, inner tray",
       {{"OutputMethod", "FaceDown"}, {"InnerOutputTray", "True"}},
       "CenterTrayUpper"},
      {"face down with a finisher",
       {{"OutputMethod", "FaceDown"}, {"InnerOutputTray", "True"}, {"Finisher", "Light"}},
       "CenterTray"},
      {"top with a finisher", {{"OutputMethod", "Top"}, {"Finisher", "Light"}}, "TopTray"},
      {"top without a finisher", {{"OutputMethod", "Top"}}, "CenterTray"},
      {"high-capacity stack", {{"OutputMethod", "HCStack"}}, "HCSTray"},
      {"an unlisted method takes the row of any other",
       {{"OutputMethod", "Other"}, {"Finisher", "Light"}, {"StapleInMenu", "Staple1"}},
       "CenterTray"},
      {"no finisher, stacker, perfect binding",
       {{"Stacker", "True"}, {"EnablePerfectBinding", "True"}},
       "PerfectBindingTray"},
      {"no finisher, stacker", {{"Stacker", "True"}}, "HCSTopTray"},
      {"no finisher, inner tray", {{"InnerOutputTray", "True"}}, "CenterTrayLower"},
      {"light finisher, stapled", {{"Finisher", "Light"}, {"StapleInMenu", "Staple2"}}, "FinisherTray"},
      {"light finisher, offset", {{"Finisher", "Light"}, {"OffsetStacking", "On"}}, "FinisherTray"},
      {"light finisher, offset into the catch tray",
       {{"Finisher", "Light"}, {"OffsetStacking", "On"}, {"OffsetCatchTray", "True"}},
       "CenterTray"},
      {"brook finisher, nothing", {{"Finisher", "BrookFinisher"}}, "CenterTrayALT"},
      {"sedge finisher, fold and staple", with({{"Finisher", "SedgeFinisher"}}, fold_and_staple), "FinisherTray"},
      {"cove finisher, fold and staple", with({{"Finisher", "CoveFinisher"}}, fold_and_staple), "BookletTray"},
      {"cove finisher, nothing", {{"Finisher", "CoveFinisher"}}, "TopTray"},
      {"cove finisher, centre tray by default", {{"Finisher", "CoveFinisher"}}, "CenterTrayALT"},
      {"cove finisher, Z tri-fold", {{"Finisher", "CoveFinisher"}, {"FoldingType", "ZTriFoldSingle"}}, "FoldTray"},
      {"cairn finisher, Z-fold with offset",
       {{"Finisher", "CairnFinisher"}, {"ZFoldHalfSheet", "On"}, {"OffsetStacking", "On"}},
       "FinisherTray"},
      {"dell finisher, perfect binding",
       {{"Finisher", "DellFinisher"}, {"EnablePerfectBinding", "True"}},
       "PerfectBindingTray"},
      {"dell finisher, stacker", {{"Finisher", "DellFinisher"}, {"Stacker", "True"}}, "HCSTopTray"},
      {"dell finisher, stacker, interposer",
       {{"Finisher", "DellFinisher"}, {"Stacker", "True"}, {"Separators", "Tray8"}},
       "TopTray"},
      {"dune finisher, stacker, interposer",
       {{"Finisher", "DuneFinisher"}, {"Stacker", "True"}, {"Separators", "Tray8"}},
       "HCSTopTray"},
      {"dell finisher, stacker, coil punch",
       {{"Finisher", "DellFinisher"}, {"Stacker", "True"}, {"PunchHoleInMenu", "CoilPunch"}},
       "HCSTopTray"},
      {"dell finisher, crease", {{"Finisher", "DellFinisher"}, {"Crease", "BiFold"}}, "TopTray"},
      {"dell finisher, offset",
       {{"Finisher", "DellFinisher"}, {"Stacker", "True"}, {"OffsetStacking", "On"}},
       "FinisherTray"},
      {"dell finisher, booklet layout",
       {{"Finisher", "DellFinisher"}, {"PageLayout", "Booklet"}, {"BookletFinishing", "FoldAndStaple"}},
       "BookletTray"},
      {"sedge finisher, offset into the catch tray",
       {{"Finisher", "SedgeFinisher"}, {"OffsetStacking", "On"}, {"OffsetCatchTray", "True"}},
       "CenterTrayALT"},
      {"sedge finisher, offset by its type",
       {{"Finisher", "SedgeFinisher"}, {"OffsetStacking", "On"}, {"OffsetCatchTray", "True"}},
       "FinisherTray"},
      {"gully finisher, punched", {{"Finisher", "GullyFinisher"}, {"PunchHoleInMenu", "2Hole"}}, "FinisherTray"},
      {"glen finisher, a size it cannot take", {{"Finisher", "GlenFinisher"}, {"PaperSize", "Banner"}}, "SideTray"},
      {"glen finisher, a size it takes", {{"Finisher", "GlenFinisher"}, {"PaperSize", "A3"}}, "FinisherTray"},
      {"glen finisher, no side tray",
       {{"Finisher", "GlenFinisher"}, {"SideOutputTray", "False"}, {"PaperSize", "Banner"}},
       "FinisherTray"},
      {"glen finisher, a paper type for the side",
       {{"Finisher", "GlenFinisher"}, {"InputBin", "Auto"}, {"PaperType", "Thick"}},
       "SideTray"},
      {"glen finisher, the bypass paper type",
       {{"Finisher", "GlenFinisher"}, {"InputBin", "Bypass"}, {"PaperType", "Thick"}},
       "FinisherTray"},
      {"tarn finisher, the output size of a PLW job",
       {{"Finisher", "TarnFinisher"}, {"PDLKind", "PLW"}, {"PaperSize", "A3"}, {"OutputPaperSize", "A4"}},
       "FinisherTray"},
      {"tarn finisher, no paper feature, no macro", {{"Finisher", "TarnFinisher"}, {"PDLKind", "PS"}}, "FinisherTray"},
      {"long paper to the side tray",
       {{"Finisher", "Light"}, {"UseSpecialPaper", "True"}, {"PaperSize", "Banner"}},
       "SideTray"},
      {"long paper, the side tray not for it",
       {{"Finisher", "Light"}, {"UseSpecialPaper", "True"}, {"PaperSize", "Banner"}},
       "CenterTray"},
      {"an unknown finisher", {{"Finisher", "Mystery"}}, "CenterTray"},
      {"gorse finisher, offset", {{"Finisher", "GorseFinisher"}, {"OffsetStacking", "On"}}, "FinisherTray"},
  };
  // The description's keywords of some cases.
  const std::map<std::string, std::string> globals = {
      {"cove finisher, centre tray by default", "*CapSupport_COVF_DEFAULTOUTBIN_CENTER: True\n"},
      {"sedge finisher, offset by its type", "*SedgeFinisherType: USEFOROFFSET\n"},
      {"long paper to the side tray", "*SidetrayType: USEFORSIDETRAY\n"},
  };
  // Every case gets its own setup, so neither settings nor description keywords carry over from
  // one to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The lookup goes by the case's name, so a renamed case needs its key in `globals` renamed
    // too, or it runs without its keyword. Some cases differ in nothing else: the cove finisher
    // alone gives TopTray, and with the centre-tray keyword CenterTrayALT. The two sedge offset
    // cases and the two long-paper cases are paired in the same way.
    const auto it = globals.find(c.name);
    OutputBinSetup setup(it == globals.end() ? "" : it->second);
    setup.Apply(c.settings);
    EXPECT_EQ(setup.Bin(), c.bin);
  }
}

TEST(OutputBin, TheContextOfTheSettings) {
  OutputBinSetup setup;
  Qvpf::OutputBinContext context;
  // Before any setting is applied, the finisher, method and offset features stand at None and no
  // insert or cover is switched on, so these fields read as zero.
  setup.output_bin->ReadOutputBinContext(context);
  EXPECT_EQ(context.finisher_kind, 0);
  EXPECT_EQ(context.output_method, 0);
  EXPECT_EQ(context.offset_stacking, 0);
  EXPECT_EQ(context.interposer_in_use, 0u);
  // Combines options outside the handler's tables with listed ones, so one read covers both the
  // fallback codes and the ordinary ones.
  setup.Apply({{"Finisher", "Mystery"},
               {"OutputMethod", "Other"},
               {"PunchHoleInMenu", "CoilPunchTab"},
               {"AddBackCover", "On"},
               {"BackCoverTray", "Interposer"},
               {"PageLayout", "Poster"},
               {"Crease", "BiFold"}});
  setup.output_bin->ReadOutputBinContext(context);
  EXPECT_EQ(context.finisher_kind, 15);  // not listed among the finishers
  EXPECT_EQ(context.output_method, Qvpf::kOutputMethodOther);
  // CoilPunchTab must be recognised as a punch kind of its own, not only as some punching. For the
  // code itself the test asks no more than that it is not zero.
  EXPECT_EQ(context.punch_kind, 1u);
  EXPECT_NE(context.punch_code, 0);
  // One source is enough: the back cover is on and comes from the Interposer, while the front
  // cover and the separators are still off. Without AddBackCover.On the tray would not count, just
  // as the FrontCoverTray choice does not.
  EXPECT_EQ(context.interposer_in_use, 1u);
  EXPECT_EQ(context.page_layout, 1);
  EXPECT_EQ(context.crease_code, 1);
  // The same context object is read again, so the new finisher has to replace the 15 left from the
  // previous read.
  setup.Apply({{"Finisher", "HeathFinisher"}});
  setup.output_bin->ReadOutputBinContext(context);
  // The kind is the handler's own code, not the position in the description: HeathFinisher is the
  // twelfth option there, index 11, yet its kind is 18.
  EXPECT_EQ(context.finisher_kind, 18);
}

TEST(OutputBin, ProposesOneChangeUnlessTheBinIsCurrent) {
  OutputBinSetup setup;
  Qvpf::CFinalSolutionsInfo solutions;
  // The default settings call for CenterTray, which is already current. Having nothing to propose
  // is still a success, so callers have to look at the size and not only at the result.
  EXPECT_TRUE(setup.output_bin->FindSolutions(nullptr, 0, "", "", solutions));
  EXPECT_EQ(solutions.Size(), 0u);
  setup.Apply({{"OutputMethod", "MailBin1"}});
  // The proposal does not depend on the feature and option passed in: Duplex is not even declared
  // in this description, and the only change returned is the one for OutputBin.
  EXPECT_TRUE(setup.output_bin->FindSolutions(nullptr, 0, "Duplex", "None", solutions));
  EXPECT_EQ(solutions.GetSolutions(), (std::vector<Qvpf::CFinalSolutionsInfo::Solution>{{"OutputBin", "MainBin1"}}));
  EXPECT_EQ(OptionOf(setup.manager, "OutputBin"), "CenterTray");  // the caller applies it
  // Does what the caller would do with the proposal. MainBin1 is now both the bin called for and
  // the current one, so the next search has nothing to add.
  setup.Apply({{"OutputBin", "MainBin1"}});
  // A new collector, because `solutions` still holds the MainBin1 change and its size would not
  // show what this search added.
  Qvpf::CFinalSolutionsInfo again;
  EXPECT_TRUE(setup.output_bin->FindSolutions(nullptr, 0, "", "", again));
  EXPECT_EQ(again.Size(), 0u);
}

TEST(OutputBin, OtherOperationsGoToTheWrappedHandler) {
  OutputBinSetup setup;
  EXPECT_EQ(setup.output_bin->GetBaseHandler(), setup.handler.get());
  EXPECT_EQ(setup.output_bin->GetDeviceModel(), setup.handler->GetDeviceModel());
  std::vector<std::string> out;
  // The macro is named with a leading "@", and its LIST(A4, A3) arrives as two separate entries in
  // the order written.
  EXPECT_TRUE(setup.output_bin->EvaluateMacro("@CM_PaperSize_All_CanOutput_OutputBin_GlenFinisher", "PaperSize", out));
  EXPECT_EQ(out, (std::vector<std::string>{"A4", "A3"}));
  // The two kinds bracket the forwarded answer: an option under NOTALLOW cannot be selected, while
  // one under CHANGE can, since its follow-on changes resolve the conflict.
  EXPECT_EQ(setup.output_bin->IsSelectableKind(Qvpf::kConstraintNotAllow), false);
  EXPECT_EQ(setup.output_bin->IsSelectableKind(Qvpf::kConstraintChange), true);
  Qvpf::CWhyCstInfo why;
  EXPECT_TRUE(setup.output_bin->CheckChangeAndClear(nullptr, 0, "Finisher", "Light", why));
  // Its own search does not reach the wrapped handler's.
  Qvpf::CCstHandler_Override plain(setup.handler.get());
  Qvpf::CFinalSolutionsInfo solutions;
  // The plain override passes the search on, and the result contains the requested Finisher.Light
  // itself. The output-bin handler replaces this search with its own, which proposes nothing but a
  // bin.
  EXPECT_TRUE(plain.FindSolutions(nullptr, 0, "Finisher", "Light", solutions));
  EXPECT_TRUE(solutions.Contains("Finisher", "Light"));
  // With no handler to wrap, calls do not crash but give neutral answers: the search fails and the
  // constraint kind is none.
  Qvpf::CCstHandler_Override empty(nullptr);
  EXPECT_FALSE(empty.FindSolutions(nullptr, 0, "Finisher", "Light", solutions));
  EXPECT_EQ(empty.GetConstraintKind("Finisher"), Qvpf::kConstraintNone);
}

}  // namespace
