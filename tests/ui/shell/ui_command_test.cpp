// The command objects: dialogs opened with a settings backup, their cancel
// rules, the property-sheet command, and the page and all defaults.
#include "ui/shell/commands/ui_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/shell/command_fakes.h"
#include "ui/shell/display/dsp_dlg.h"

namespace Qvpf {
namespace {

using qvtest::CommandDataMgr;
using qvtest::ScriptedDialog;
using Strings = std::vector<std::string>;

// Twelve features start at "A" and the dialog moves only F0 to F9 to "B". A restore that simply
// rewrote the whole backup would also write F10 and F11 and raise the count above twenty.
TEST(OpenDialogCommand, CancelPutsEveryChangedSettingBackAndWritesNoOther) {
  CommandDataMgr data;
  for (int i = 0; i < 12; ++i) data.AddFeature("F" + std::to_string(i), "A");
  ScriptedDialog dialog(&data, IDCANCEL, [&] {
    for (int i = 0; i < 10; ++i) data.SetCurrentOption("F" + std::to_string(i), "B");
  });
  // The backup has to be taken before the dialog's script runs. Taken later, it would hold "B" for
  // the first ten features and cancelling would restore nothing.
  CUICmd_OpenDlg command(&dialog, &data);
  EXPECT_EQ(command.Execute(), IDCANCEL);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(data.options["F" + std::to_string(i)], "A") << i;
  // Ten writes in the dialog, ten to put them back.
  EXPECT_EQ(data.writes.size(), 20u);
}

TEST(OpenDialogCommand, OkKeepsTheDialogsChangesAndNoDialogAnswersZero) {
  CommandDataMgr data;
  data.AddFeature("Duplex", "None");
  ScriptedDialog dialog(&data, IDOK, [&] { data.SetCurrentOption("Duplex", "Long"); });
  EXPECT_EQ(CUICmd_OpenDlg(&dialog, &data).Execute(), IDOK);
  EXPECT_EQ(data.options["Duplex"], "Long");
  // Without a dialog the answer is 0, which differs from both IDOK and IDCANCEL, so a caller can
  // tell that nothing was shown. The three derived commands below must keep the same rule.
  EXPECT_EQ(CUICmd_OpenDlg(nullptr, &data).Execute(), 0);
  EXPECT_EQ(CUICmd_OpenDlg_JobType(nullptr, &data, "DLG_D002_SecurePrint").Execute(), 0);
  EXPECT_EQ(CUICmd_OpenDlg_CustomPaperSize(nullptr, &data, nullptr).Execute(), 0);
  EXPECT_EQ(CUICmd_OpenDlg_EmailJobConfirmation(nullptr, &data).Execute(), 0);
}

TEST(JobTypeDialogCommand, CancelWithoutTheRequiredEntryFallsBackToNormalPrint) {
  struct Case {
    const char* dialog;
    const char* entry;
    std::u16string value;
    const char* job_type;
  };
  // Each case gives the dialog, the text entry to seed, its value and the job type expected after
  // a cancel. An empty entry leads to NormalPrint; a filled one only brings back the job type from
  // before the dialog.
  const Case cases[] = {
      {"DLG_D002_SecurePrint", "SecurePrintUserID", u"", "NormalPrint"},
      {"DLG_D002_SecurePrint", "SecurePrintUserID", u"ann", "SecurePrint"},
      {"DLG_D003_SamplePrint", "SecurePrintUserID", u"", "NormalPrint"},
      {"DLG_D047_CreateBackgroundForm", "FormName", u"", "NormalPrint"},
      {"DLG_D047_CreateBackgroundForm", "FormName", u"Letterhead", "SecurePrint"},
      // Another dialog reads nothing: its value counts as empty.
      {"DLG_D001_Accounting", "SecurePrintUserID", u"ann", "NormalPrint"},
  };
  for (const Case& c : cases) {
    CommandDataMgr data;
    // The second argument is the default and the third the current option. The job type from
    // before the dialog is therefore SecurePrint, distinct from the fallback NormalPrint.
    data.AddFeature("JobType", "NormalPrint", "SecurePrint");
    data.wide[c.entry] = c.value;
    // The dialog picks a third value, so neither expected result can come about by leaving its
    // change in place.
    ScriptedDialog dialog(&data, IDCANCEL, [&] { data.SetCurrentOption("JobType", "SamplePrint"); });
    EXPECT_EQ(CUICmd_OpenDlg_JobType(&dialog, &data, c.dialog).Execute(), IDCANCEL);
    EXPECT_EQ(data.options["JobType"], c.job_type) << c.dialog << " " << c.entry;
  }
  // OK leaves the job type as the dialog set it.
  CommandDataMgr data;
  data.AddFeature("JobType", "NormalPrint");
  // The entry is empty here as well, yet the job type stays SecurePrint: the fallback belongs to
  // cancel alone.
  data.wide["SecurePrintUserID"] = u"";
  ScriptedDialog dialog(&data, IDOK, [&] { data.SetCurrentOption("JobType", "SecurePrint"); });
  EXPECT_EQ(CUICmd_OpenDlg_JobType(&dialog, &data, "DLG_D002_SecurePrint").Execute(), IDOK);
  EXPECT_EQ(data.options["JobType"], "SecurePrint");
}

TEST(CustomPaperSizeCommand, CancelRunsPaperAndOutputSizeThroughTheRules) {
  struct Case {
    std::vector<std::string> form_type;
    bool refused;
    // The writes are compared in exact order. The "msg:" prefix marks a write sent through the
    // rules and is recorded even if they refuse it; an entry without the prefix was set directly.
    Strings expected;
  };
  // The paper type arrives as text. "1" and "0x2" both lead to the step through the default A4, so
  // hexadecimal notation has to be understood, while "3" skips that step.
  const Case cases[] = {
      // A form of paper type 1: the default first, then back to the size.
      {{"1"},
       false,
       {"PaperSize=A4", "msg:PaperSize=Form1", "msg:IsCustomDlgReadyToClose=True", "IsCustomDlgReadyToClose=False",
        "msg:OutputPaperSize=SameAsPaperSize"}},
      {{"0x2"},
       false,
       {"PaperSize=A4", "msg:PaperSize=Form1", "msg:IsCustomDlgReadyToClose=True", "IsCustomDlgReadyToClose=False",
        "msg:OutputPaperSize=SameAsPaperSize"}},
      // Another paper type: no default step.
      {{"3"},
       false,
       {"msg:PaperSize=Form1", "msg:IsCustomDlgReadyToClose=True", "IsCustomDlgReadyToClose=False",
        "msg:OutputPaperSize=SameAsPaperSize"}},
      // The rules refuse the size back: it is set directly.
      {{"1"},
       true,
       {"PaperSize=A4", "msg:PaperSize=Form1", "PaperSize=Form1", "msg:IsCustomDlgReadyToClose=True",
        "IsCustomDlgReadyToClose=False", "msg:OutputPaperSize=SameAsPaperSize"}},
  };
  for (const Case& c : cases) {
    CommandDataMgr data;
    data.AddFeature("PaperSize", "A4", "Form1");
    data.AddFeature("OutputPaperSize", "SameAsPaperSize");
    // The attribute is stored under the current option, Form1, and not under the default A4, so
    // the type that counts is that of the paper selected before the dialog.
    data.attrs["PaperSize|Form1|FormPaperType"] = c.form_type;
    // Only the write through the rules is refused. The direct one that follows it succeeds, which
    // is why the final size is Form1 in all four cases.
    if (c.refused) data.refused.insert("PaperSize=Form1");
    ScriptedDialog dialog(&data, IDCANCEL);
    EXPECT_EQ(CUICmd_OpenDlg_CustomPaperSize(&dialog, &data, nullptr).Execute(), IDCANCEL);
    EXPECT_EQ(data.writes, c.expected) << c.form_type.front();
    EXPECT_EQ(data.options["PaperSize"], "Form1");
  }
  // OK: nothing of this.
  CommandDataMgr data;
  data.AddFeature("PaperSize", "A4", "Form1");
  ScriptedDialog dialog(&data, IDOK);
  EXPECT_EQ(CUICmd_OpenDlg_CustomPaperSize(&dialog, &data, nullptr).Execute(), IDOK);
  EXPECT_TRUE(data.writes.empty());
}

TEST(MailAndUrlCommands, CancelWithoutAnAddressAppliesTheOffSolutions) {
  {
    CommandDataMgr data;
    data.AddFeature("MailNotify", "Off", "On");
    data.wide["EMailAddress"] = u"";
    // The solution list holds two settings, and both must be written in this order. Writing just
    // the MailNotify option would leave the timing as it was.
    data.solutions["MailNotify=Off"] = {{"MailNotify", "Off"}, {"MailNotifyTiming", "None"}};
    ScriptedDialog dialog(&data, IDCANCEL);
    EXPECT_EQ(CUICmd_OpenDlg_EmailJobConfirmation(&dialog, &data).Execute(), IDCANCEL);
    EXPECT_EQ(data.writes, (Strings{"MailNotify=Off", "MailNotifyTiming=None"}));
  }
  {
    CommandDataMgr data;
    data.AddFeature("MailNotify", "Off", "On");
    data.wide["EMailAddress"] = u"ann@example.com";
    ScriptedDialog dialog(&data, IDCANCEL);
    CUICmd_OpenDlg_EmailJobConfirmation(&dialog, &data).Execute();
    // With an address present, the rules are not even asked for a solution, which is stricter than
    // checking that nothing changed.
    EXPECT_TRUE(data.searches.empty());
  }
  {
    CommandDataMgr data;
    data.AddFeature("LaunchWebBrowser", "Off", "On");
    // No address text is seeded in this block, unlike the mail case with its explicit empty
    // string, and the Off solution must apply all the same.
    data.solutions["LaunchWebBrowser=Off"] = {{"LaunchWebBrowser", "Off"}};
    ScriptedDialog dialog(&data, IDCANCEL);
    EXPECT_EQ(CUICmd_OpenDlg_SpecifyURL(&dialog, &data).Execute(), IDCANCEL);
    EXPECT_EQ(data.options["LaunchWebBrowser"], "Off");
  }
}

class RecordingSheet : public CDspPropSheet {
 public:
  explicit RecordingSheet(IDataMgr* data_mgr) : CDspPropSheet(nullptr, data_mgr, "PSH_Test", true) {}
  void FindStartPage(const std::string& name) override { start = name; }
  INT_PTR Open() override { return answer; }
  std::string start = "<none>";
  INT_PTR answer = IDOK;
};

TEST(OpenPropSheetCommand, StartsAtThePageOfAThreeValueAction) {
  CommandDataMgr data;
  data.attrs["BTN|*Action:"] = {"OpenDialog", "PSH_D062_JobOptions", "PPG_D064_Covers"};
  data.attrs["BTN2|*Action:"] = {"OpenDialog", "PSH_D062_JobOptions"};
  RecordingSheet sheet(&data);
  EXPECT_EQ(CUICmd_OpenPropSheet(&sheet, &data, "BTN").Execute(), IDOK);
  EXPECT_EQ(sheet.start, "PPG_D064_Covers");
  RecordingSheet other(&data);
  other.answer = IDCANCEL;
  data.AddFeature("Copies", "1");
  EXPECT_EQ(CUICmd_OpenPropSheet(&other, &data, "BTN2").Execute(), IDCANCEL);
  EXPECT_EQ(other.start, "<none>");
  EXPECT_EQ(CUICmd_OpenPropSheet(nullptr, &data, "BTN").Execute(), 0);
}

// A tab with two items, a nested property sheet below it in the hierarchy,
// and features of every filter's kinds.
void SetUpPage(CommandDataMgr& data) {
  data.top_levels["DOCPROP"] = {"TAB_A", "PSH_A"};
  // The nested sheet is listed as belonging to the tab, so resetting TAB_A has to reach Staple,
  // which appears only on PSH_A.
  data.hierarchy.children["TAB_A"] = {"PSH_A"};
  data.children["TAB_A"] = {"CMB_Duplex", "TV_Tree", "CHK_HF"};
  data.children["TV_Tree"] = {"ND_Node"};
  data.children["ND_Node"] = {};
  data.children["PSH_A"] = {"CMB_Staple"};
  data.children["CMB_Duplex"] = {};
  data.children["CMB_Staple"] = {};
  data.children["CHK_HF"] = {};
  // Types 29 and 30 are the tree and its node, as in the item-tree tests. Resolution hangs on the
  // node, so it is found only by descending through the tree's children.
  data.layout_types["TV_Tree"] = 29;
  data.layout_types["ND_Node"] = 30;
  data.layout_features["CMB_Duplex"] = {"Duplex", "Collate"};
  data.layout_features["ND_Node"] = {"Resolution"};
  data.layout_features["CMB_Staple"] = {"Staple"};
  // One control carries a feature for each exclusion: a header and footer feature, a printer
  // property and one that is not stored.
  data.layout_features["CHK_HF"] = {"HFUserNameToPrint", "HardDisk", "Temp"};
  // Each feature starts away from its default, here Long against None, so that a reset shows up as
  // a write and a skipped feature keeps its second value.
  data.AddFeature("Duplex", "None", "Long");
  data.AddFeature("Collate", "On", "Off");
  data.AddFeature("Resolution", "600", "1200");
  data.AddFeature("Staple", "None", "TopLeft");
  data.AddFeature("HFUserNameToPrint", "Off", "On");
  data.AddFeature("HardDisk", "Off", "On");
  data.attrs["HardDisk|*Featuretype:"] = {"PRINTER_PROPERTY"};
  data.AddFeature("Temp", "A", "B");
  // Removing the data type that AddFeature supplied leaves this feature without a mark that it is
  // stored, so the defaults must pass over it.
  data.attrs.erase("Temp|*OEMDataType:");
  data.options["IsEnableChangeHF"] = "True";
}

TEST(PageDefaultsCommand, ResetsTheStoredDocumentFeaturesOfThePageAndWhatBelongsToIt) {
  // The call takes no data manager, so what it resets is not part of this test's own data. It runs
  // before the page is set up, so that the top-level names are taken from the fake below.
  ResetTopLevelLayoutNames();
  CommandDataMgr data;
  SetUpPage(data);
  EXPECT_EQ(CUICmd_Default(&data, 1, "TAB_A").Execute(), 1);
  // The order follows the layout: both features of the first control, then the tree node's, and
  // last the one on the nested sheet. The "solve:" prefix marks resets that go through the
  // constraint handling.
  EXPECT_EQ(data.writes,
            (Strings{"solve:Duplex=None", "solve:Collate=On", "solve:Resolution=600", "solve:Staple=None"}));
  // The header and footer feature, the printer property and the feature
  // that is stored nowhere keep their options.
  EXPECT_EQ(data.options["HFUserNameToPrint"], "On");
  EXPECT_EQ(data.options["HardDisk"], "On");
  EXPECT_EQ(data.options["Temp"], "B");
}

TEST(PageDefaultsCommand, HeaderFooterFeaturesResetOnlyWhileTheyCannotBeChangedElsewhere) {
  ResetTopLevelLayoutNames();
  CommandDataMgr data;
  SetUpPage(data);
  // With this option "False" the page's reset includes the header and footer feature, which goes
  // from On to Off; the previous test keeps it at On with "True".
  data.options["IsEnableChangeHF"] = "False";
  CUICmd_Default(&data, 1, "TAB_A").Execute();
  EXPECT_EQ(data.options["HFUserNameToPrint"], "Off");
}

TEST(PageDefaultsCommand, TheDeviceSheetResetsOnlyPrinterProperties) {
  ResetTopLevelLayoutNames();
  CommandDataMgr data;
  SetUpPage(data);
  CUICmd_Default(&data, 2, "TAB_A").Execute();
  // The same page gives the opposite selection for sheet type 2: HardDisk, skipped on the document
  // sheet, is the only write, although Duplex and the others are off their defaults too.
  EXPECT_EQ(data.writes, (Strings{"solve:HardDisk=Off"}));
}

TEST(PageDefaultsCommand, ASecondPassResetsWhatTheRulesMovedAndNothingIsRetriedAfterIt) {
  ResetTopLevelLayoutNames();
  CommandDataMgr data;
  SetUpPage(data);
  // Resetting Duplex moves Staple off its default again, and resetting
  // Staple in the second pass moves Collate.
  data.follow_ups["Duplex=None"] = {{"Staple", "Booklet"}};
  data.follow_ups["Staple=None"] = {{"Collate", "Off"}};
  data.options["Staple"] = "None";
  CUICmd_Default(&data, 1, "TAB_A").Execute();
  EXPECT_EQ(data.writes,
            (Strings{"solve:Duplex=None", "solve:Collate=On", "solve:Resolution=600", "solve:Staple=None"}));
  EXPECT_EQ(data.options["Staple"], "None");
  // Collate was reset in the first pass and moved again in the second. As no third pass follows,
  // it ends at Off; further passes could go round in circles when two rules undo each other.
  EXPECT_EQ(data.options["Collate"], "Off");
}

TEST(PageDefaultsCommand, VariantsDropTheirFeatures) {
  ResetTopLevelLayoutNames();
  CommandDataMgr data;
  SetUpPage(data);
  // Collate is still on the page and off its default, but with this data type it must be missing
  // from the writes.
  data.attrs["Collate|*OEMDataType:"] = {"EXTERNAL"};
  data.options["SpecifySecurePrintUserID"] = "EnterName";
  // The passcode is on none of the page's controls. It is nevertheless reset after the page's own
  // features, with the user ID option above set to "EnterName".
  data.AddFeature("SecurePrintPasscode", "0000", "1234");
  CUICmd_Default_PaperOutput(&data, 1, "TAB_A").Execute();
  EXPECT_EQ(data.writes, (Strings{"solve:Duplex=None", "solve:Resolution=600", "solve:Staple=None",
                                  "solve:SecurePrintPasscode=0000"}));
}

TEST(AllDefaultsCommand, ResetsEveryStoredFeatureButTheKeptOnesAndEndsWithTheOpenRules) {
  CommandDataMgr data;
  data.AddFeature("PaperTraySelectionMethod", "Auto", "Application");
  data.AddFeature("MetafileSpool", "On", "Off");
  data.AddFeature("Duplex", "None", "Long");
  data.AddFeature("DecimalComma", ".", ",");
  data.AddFeature("CapsPapersChanged", "False", "True");
  data.AddFeature("HFFont", "Arial", "Courier");
  data.AddFeature("Invoked", "X", "Y");
  data.attrs["Invoked|*InvocationFeature:"] = {"True"};
  data.features.push_back("Comment");
  // A string feature has no option list to take a default from. Its reset is a write of empty
  // text, recorded as "Comment=W:".
  data.attrs["Comment|*OEMDataType:"] = {"OEMDM_MUST"};
  data.attrs["Comment|*DataType:"] = {"STR(64)"};
  data.wide["Comment"] = u"hello";
  data.options["IsEnableChangeHF"] = "True";
  // The open rules run after the resets: Duplex first goes to None and is then set to Long by this
  // solution. In the opposite order it would end at None.
  data.solutions["DocProp=OPEN"] = {{"Duplex", "Long"}};
  EXPECT_EQ(CUICmd_DefaultAll(&data, 1).Execute(), 1);
  // Only the first two features go through the constraint handling and carry the "solve:" prefix.
  // The others are written directly, with the open rules' own write at the end.
  EXPECT_EQ(data.writes, (Strings{"solve:PaperTraySelectionMethod=Auto", "solve:MetafileSpool=On", "Duplex=None",
                                  "Comment=W:", "Duplex=Long"}));
  // These four were off their defaults and must stay so. HFFont is kept while IsEnableChangeHF is
  // "True", and Invoked carries the mark of an invocation feature.
  EXPECT_EQ(data.options["DecimalComma"], ",");
  EXPECT_EQ(data.options["CapsPapersChanged"], "True");
  EXPECT_EQ(data.options["HFFont"], "Courier");
  EXPECT_EQ(data.options["Invoked"], "Y");
  EXPECT_EQ(data.searches, (Strings{"DocProp=OPEN"}));
}

TEST(AllDefaultsCommand, TheDeviceSheetAppliesNoOpenRules) {
  CommandDataMgr data;
  data.AddFeature("HardDisk", "Off", "On");
  data.attrs["HardDisk|*Featuretype:"] = {"PRINTER_PROPERTY"};
  data.AddFeature("Duplex", "None", "Long");
  CUICmd_DefaultAll(&data, 2).Execute();
  EXPECT_EQ(data.writes, (Strings{"HardDisk=Off"}));
  // Checking the searches as well shows that the open rules were not consulted, not merely that
  // they offered no solution.
  EXPECT_TRUE(data.searches.empty());
}

TEST(AllDefaultsCommand, TheSpecialPagesGoBackToAnEmptySummaryBlock) {
  CommandDataMgr data;
  data.features.push_back("SpecialPagesSummary");
  data.attrs["SpecialPagesSummary|*OEMDataType:"] = {"OEMDM_MUST"};
  // The feature is not marked as a printer property, so the device run first must leave it alone.
  // The single write expected below comes from the document run that follows.
  CUICmd_DefaultAll(&data, 2).Execute();
  CUICmd_DefaultAll(&data, 1).Execute();
  EXPECT_EQ(data.writes, (Strings{"SpecialPagesSummary=bytes:8283"}));
}

TEST(DefaultFilters, StoredAndTemporaryFeatures) {
  CommandDataMgr data;
  CUICmd_DefaultBase base(&data, 1, true);
  // This feature has a keyword map but no data type, and the map alone is enough for it to count
  // as stored.
  data.attrs["Mapped|*GPDKeywordMap:"] = {"X"};
  data.attrs["NoData|*OEMDataType:"] = {"NODATA"};
  data.attrs["Temp|*OEMDataType:"] = {"TEMPORARY"};
  data.attrs["Bytes|*DataType:"] = {"BYTE", "16"};
  EXPECT_TRUE(base.IsStoredFeature("Mapped"));
  EXPECT_FALSE(base.IsStoredFeature("NoData"));
  // The two filters ask different questions. A TEMPORARY feature is stored yet fails the
  // non-temporary test, while a NODATA one is not stored yet passes it.
  EXPECT_TRUE(base.IsStoredFeature("Temp"));
  EXPECT_FALSE(base.IsNonTemporaryFeature("Temp"));
  EXPECT_TRUE(base.IsNonTemporaryFeature("NoData"));
  // A name without any attributes counts as not stored, so an unknown feature is left out of the
  // defaults.
  EXPECT_FALSE(base.IsStoredFeature("Unknown"));
  EXPECT_TRUE(base.IsByteType("Bytes"));
  EXPECT_FALSE(base.IsStringType("Bytes"));
  // The bare word "STR" is not accepted as a string type; the string feature in the all-defaults
  // test gives a length, as in "STR(64)".
  data.attrs["Word|*DataType:"] = {"STR"};
  EXPECT_FALSE(base.IsStringType("Word"));
}

}  // namespace
}  // namespace Qvpf
