// Paper source, output and finishing commands.
#include "command_cases.h"
#include "support/model_test_util.h"

namespace Qvpf {
namespace {

using test::CommandCase;
using test::FakeModel;
using test::RunCommand;
using test::Settings;

// Opens a JOBATTR line up to and including the quote and the "@", so each expected value must add
// the attribute, the closing quote and the line end itself. For example, kAttr + "SPSE=SMH\"\n" is
// the whole line @PJL SET JOBATTR="@SPSE=SMH" with a line feed. Commands with a PJL variable of
// their own, such as FINISH and COPIES, are spelled out in full instead.
const std::string kAttr = "@PJL SET JOBATTR=\"@";

// A row holds a name, the command to run, the page description language, the settings and the
// exact text expected. An empty expected string means that the command writes no line at all,
// which differs from writing a line that says OFF or NONE. The comparison covers the line end too:
// the PostScript rows end in "\r\n" and the PCL and PLW rows in "\n". A second argument to
// Settings gives the job type, as in the Fax and Form rows.
TEST(OutputCommands, Table) {
  // Some rows differ in one setting to fix which one decides. Three collated copies give COPIES=1
  // with QTY=3 when the device collates and QTY=1 when it does not; uncollated, the 3 moves to
  // COPIES. BackToFront gives INVERSE for SIDETRAY but NORMAL for MAINTRAY, and the unlisted bin
  // OUTBIN11 drops both lines. The fifth tray must be spelled "TrayFIFTH" for INPT, since "Tray5"
  // yields nothing. An MSDA job with FitToOrientation off gives OFF, yet nothing when BindPosition
  // is unread.
  std::vector<CommandCase> cases = {
      {"SPSE shift", &RunCommand<CPJLCommand_SPSE>, kPdlPcl,
       Settings({{"TabMarginShift", "Shift10"}, {"SubstituteTray", "Printer"}}), kAttr + "SPSE=SMH\"\n"},
      {"SPSE no shift", &RunCommand<CPJLCommand_SPSE>, kPdlPcl,
       Settings({{"TabMarginShift", "NoShift"}, {"SubstituteTray", "EqualLarger"}}), kAttr + "SPSE=BIG1\"\n"},
      {"SPSE larger", &RunCommand<CPJLCommand_SPSE>, kPdlPcl, Settings({{"SubstituteTray", "Larger"}}), ""},
      {"SPSE nearest", &RunCommand<CPJLCommand_SPSE>, kPdlPlw, Settings({{"SubstituteTray", "Nearest"}}),
       kAttr + "SPSE=NEAR2\"\n"},
      {"SPSE fax", &RunCommand<CPJLCommand_SPSE>, kPdlPcl, Settings({{"SubstituteTray", "Printer"}}, "Fax"), ""},
      {"SPRT", &RunCommand<CPJLCommand_SPRT>, kPdlPcl, Settings({{"Separators", "Tray3HC"}}),
       kAttr + "SPRT=INTRAY3\"\n"},
      {"SPRT input-bin word", &RunCommand<CPJLCommand_SPRT>, kPdlPcl, Settings({{"Separators", "Tray2_GPF_HCF"}}), ""},
      {"SPRT tray 8", &RunCommand<CPJLCommand_SPRT>, kPdlPcl, Settings({{"Separators", "Tray8"}}),
       kAttr + "SPRT=INTRAY8\"\n"},
      {"INPT fifth", &RunCommand<CPJLCommand_INPT>, kPdlPcl,
       Settings({{"pfsst_DeviceType", "Printer"}, {"InputBin", "TrayFIFTH"}}), kAttr + "INPT=INTRAY5\"\n"},
      {"INPT tray 5", &RunCommand<CPJLCommand_INPT>, kPdlPcl,
       Settings({{"pfsst_DeviceType", "Printer"}, {"InputBin", "Tray5"}}), ""},
      {"INPT paper type none", &RunCommand<CPJLCommand_INPT>, kPdlPcl,
       Settings({{"pfsst_DeviceType", "Printer"}, {"InputBin", "Tray1"}, {"PaperType", "None"}}), ""},
      {"INPT paper type set", &RunCommand<CPJLCommand_INPT>, kPdlPcl,
       Settings({{"pfsst_DeviceType", "Printer"}, {"InputBin", "Tray3_GPF_HCF"}, {"PaperType", "Plain"}}),
       kAttr + "INPT=INTRAY3\"\n"},
      {"INPT multifunction", &RunCommand<CPJLCommand_INPT>, kPdlPcl,
       Settings({{"pfsst_DeviceType", "MF"}, {"InputBin", "Tray1"}}), ""},
      {"INPT auto", &RunCommand<CPJLCommand_INPT>, kPdlPcl,
       Settings({{"pfsst_DeviceType", "Printer"}, {"InputBin", "Auto"}}), ""},
      {"PODR side tray inverse", &RunCommand<CPJLCommand_PODR>, kPdlPcl,
       Settings({{"PJLOutputBin", "SIDETRAY"}, {"PageOrder", "BackToFront"}}),
       "@PJL SET OUTBIN=SIDETRAY\n" + kAttr + "PODR=INVERSE\"\n"},
      {"PODR side tray", &RunCommand<CPJLCommand_PODR>, kPdlPcl, Settings({{"PJLOutputBin", "SIDETRAY"}}),
       "@PJL SET OUTBIN=SIDETRAY\n" + kAttr + "PODR=NORMAL\"\n"},
      {"PODR main tray", &RunCommand<CPJLCommand_PODR>, kPdlPlw,
       Settings({{"PJLOutputBin", "MAINTRAY"}, {"PageOrder", "BackToFront"}}),
       "@PJL SET OUTBIN=MAINTRAY\n" + kAttr + "PODR=NORMAL\"\n"},
      {"PODR outbin 107", &RunCommand<CPJLCommand_PODR>, kPdlPcl, Settings({{"PJLOutputBin", "OUTBIN107"}}),
       "@PJL SET OUTBIN=OUTBIN107\n" + kAttr + "PODR=NORMAL\"\n"},
      {"PODR unknown", &RunCommand<CPJLCommand_PODR>, kPdlPcl, Settings({{"PJLOutputBin", "OUTBIN11"}}), ""},
      {"FINISH none", &RunCommand<CPJLCommand_FINISH>, kPdlPcl,
       Settings({{"Finisher", "None"}, {"StapleInMenu", "Staple1"}}), "@PJL SET FINISH=NONE\n"},
      {"FINISH idle", &RunCommand<CPJLCommand_FINISH>, kPdlPcl,
       Settings({{"Finisher", "Booklet"}, {"StapleInMenu", "Off"}, {"FoldingType", "Off"}}), "@PJL SET FINISH=NONE\n"},
      {"FINISH crease", &RunCommand<CPJLCommand_FINISH>, kPdlPcl,
       Settings({{"Finisher", "Booklet"}, {"Crease", "BiFold"}}), "@PJL SET FINISH=ON\n"},
      {"FINISH unread", &RunCommand<CPJLCommand_FINISH>, kPdlPcl, Settings({{"StapleInMenu", "Staple1"}}), ""},
      {"COPIES device collate", &RunCommand<CPJLCommand_COPIES>, kPdlPcl,
       Settings({{"Copies", "3"}, {"PJLCollate", "On"}, {"DeviceCollate", "True"}}),
       "@PJL SET COPIES=1\n@PJL SET QTY=3\n"},
      {"COPIES driver collate", &RunCommand<CPJLCommand_COPIES>, kPdlPcl,
       Settings({{"Copies", "3"}, {"PJLCollate", "On"}, {"DeviceCollate", "False"}}),
       "@PJL SET COPIES=1\n@PJL SET QTY=1\n"},
      {"COPIES uncollated fax", &RunCommand<CPJLCommand_COPIES>, kPdlPcl,
       Settings({{"Copies", "3"}, {"PJLCollate", "Off"}}, "Fax"), "@PJL SET COPIES=3\n@PJL SET QTY=1\n"},
      {"COPIES device collate unread", &RunCommand<CPJLCommand_COPIES>, kPdlPcl,
       Settings({{"Copies", "3"}, {"PJLCollate", "On"}}), ""},
      {"COPIES form", &RunCommand<CPJLCommand_COPIES>, kPdlPcl,
       Settings({{"Copies", "3"}, {"PJLCollate", "Off"}}, "Form"), ""},
      {"FACE", &RunCommand<CPJLCommand_FACE>, kPdlPostScript, Settings({{"OutputOption", "FaceDownReverse"}}),
       kAttr + "FACE=DOWN_REVERSE\"\r\n"},
      {"FACE fax", &RunCommand<CPJLCommand_FACE>, kPdlPcl, Settings({{"OutputOption", "FaceUp"}}, "Fax"), ""},
      {"FACE auto without coil", &RunCommand<CPJLCommand_FACE>, kPdlPcl,
       Settings({{"OutputOption", "Auto"}, {"PunchHoleInMenu", "2Hole"}}), kAttr + "FACE=OFF\"\n"},
      {"FACE coil, type flag", &RunCommand<CPJLCommand_FACE>, kPdlPcl,
       Settings({{"OutputOption", "Auto"},
                 {"PunchHoleInMenu", "CoilPunch"},
                 {"SP_CNST_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto", "True"}}),
       kAttr + "FACE=UP\"\n"},
      {"FACE coil, no macros", &RunCommand<CPJLCommand_FACE>, kPdlPcl,
       Settings({{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunchTab"}}), kAttr + "FACE=UP\"\n"},
      {"MSDA perfect binding", &RunCommand<CPJLCommand_MSDA>, kPdlPostScript,
       Settings({{"pfsst_MixSizeSettingPattern", "Second"},
                 {"EnablePerfectBinding", "True"},
                 {"BindingPosition", "TopBind"}}),
       kAttr + "MSDA=ROTSEFLAND\"\r\n"},
      {"MSDA perfect binding right", &RunCommand<CPJLCommand_MSDA>, kPdlPcl,
       Settings({{"pfsst_MixSizeSettingPattern", "Second"},
                 {"EnablePerfectBinding", "True"},
                 {"BindingPosition", "RightBind"},
                 {"FitToOrientation", "On"}}),
       kAttr + "MSDA=ROTLEFPORT\"\n"},
      {"MSDA not fitted", &RunCommand<CPJLCommand_MSDA>, kPdlPcl,
       Settings({{"pfsst_MixSizeSettingPattern", "Second"},
                 {"FitToOrientation", "Off"},
                 {"EnableMixSizePrint", "True"},
                 {"BindPosition", "Pattern1"}},
                "Fax"),
       kAttr + "MSDA=OFF\"\n"},
      {"MSDA pattern 2", &RunCommand<CPJLCommand_MSDA>, kPdlPcl,
       Settings({{"pfsst_MixSizeSettingPattern", "Second"},
                 {"FitToOrientation", "On"},
                 {"EnableMixSizePrint", "True"},
                 {"BindPosition", "Pattern2"}}),
       kAttr + "MSDA=ROTLEFPORT\"\n"},
      {"MSDA bind position unread", &RunCommand<CPJLCommand_MSDA>, kPdlPcl,
       Settings(
           {{"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "Off"}, {"EnableMixSizePrint", "True"}}),
       ""},
      {"MSDA first pattern", &RunCommand<CPJLCommand_MSDA>, kPdlPcl,
       Settings({{"pfsst_MixSizeSettingPattern", "First"},
                 {"EnablePerfectBinding", "True"},
                 {"BindingPosition", "TopBind"}}),
       ""},
      {"BKTP without a count", &RunCommand<CPJLCommand_BKTP>, kPdlPcl,
       Settings({{"FoldingType", "BiFoldAndStapleMultiple"}}), ""},
  };
  // RunCommand is instantiated once per command class, and taking its address gives classes of
  // different types one common shape, so a single call can work through the mixed table.
  test::RunCases(cases);
}

// The booklet count is not a setting: it reaches the command as the third argument of Build. The
// last row of the table above uses the same BiFoldAndStapleMultiple setting without a count and
// expects nothing, so the two tests together show that both are needed.
TEST(OutputCommands, BookletCountOfTheRenderCore) {
  // Each call builds its own model and job info, so no setting carries over from one expectation
  // to the next and a feature that is not listed stays unset.
  auto run = [](std::vector<std::pair<std::string, std::string>> settings, const char* type = "NormalPrint") {
    FakeModel model;
    for (const auto& [feature, option] : settings) model.Set(feature, option);
    CJobOwnerInfo info;
    info.SetString(kJoiJobType, type);
    // A negative count shows that the number is written with its sign, as in BKTP=-3, rather than
    // clamped to zero or dropped.
    std::int32_t count = -3;
    // The command and Build get addresses of locals, which is fine because the text is complete
    // before the lambda returns and they are destroyed.
    return CPJLCommand_BKTP(&model, &info).Build(kDialectJobAttr, kPdlPcl, &count);
  };
  // This folding type needs neither a page layout nor a Divide setting to produce the attribute.
  EXPECT_EQ(run({{"FoldingType", "BiFoldAndStapleMultiple"}}), kAttr + "BKTP=-3\"\n");
  // The option name is spelled "BiFoldMutiple", and tests and command must agree on that spelling.
  // Here the count appears with the Booklet layout and automatic subsets.
  EXPECT_EQ(run({{"FoldingType", "BiFoldMutiple"}, {"PageLayout", "Booklet"}, {"Divide", "AutoSubsets"}}),
            kAttr + "BKTP=-3\"\n");
  // Differs from the previous case in Divide alone, so custom subsets are what suppresses the
  // count.
  EXPECT_EQ(run({{"FoldingType", "BiFoldMutiple"}, {"PageLayout", "Booklet"}, {"Divide", "CustomSubsets"}}), "");
  EXPECT_EQ(run({{"FoldingType", "BiFoldMutiple"}, {"PageLayout", "Nup"}}), "");
  EXPECT_EQ(run({{"FoldingType", "BiFoldSingle"}}), "");
  EXPECT_EQ(run({{"FoldingType", "BiFoldMutiple"}}, "Form"), "");
}

// The coil-punch face with the description's limitation macros.
std::string CoilFace(std::vector<std::pair<std::string, std::string>> settings, int pdl,
                     const std::string& types = "LIST(Thick1)", const std::string& sizes = "LIST(A3)") {
  // Builds a small description text with two macros, one returning the limited paper types and the
  // other the limited paper sizes. The defaults limit Thick1 and A3, so a test picks a limited or
  // an unlimited paper just through its settings.
  auto description = qvtest::MakeDescription(
      "*ConstraintMacro: CM_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto\n{\n  *Return: " + types +
      "\n}\n*ConstraintMacro: CM_PaperSize_LimitationWhen_CoilPunch_And_OutputOptionIsAuto\n{\n  *Return: " + sizes +
      "\n}\n");
  FakeModel model;
  // The model gets a plain pointer while the local variable keeps ownership, so the description
  // has to stay alive until Build has returned.
  model.description_ = description.get();
  model.Set("OutputOption", "Auto");
  model.Set("PunchHoleInMenu", "CoilPunch");
  // Applied after the two settings that select automatic output with coil punching, so the caller
  // adds the papers, trays and flags that are to decide the result.
  for (const auto& [feature, option] : settings) model.Set(feature, option);
  // No job type is set, unlike in the booklet test, so the expected FACE lines also depend on the
  // command accepting job info without one.
  CJobOwnerInfo info;
  return CPJLCommand_FACE(&model, &info).Build(kDialectJobAttr, pdl);
}

// With coil punching, the automatic setting turns into UP as soon as the paper type or the paper
// size is limited, and into OFF when neither is. Each case changes one input to show which feature
// supplies the type or the size for that page description language.
TEST(OutputCommands, CoilPunchFace) {
  // Both constants end in a bare line feed and so fit PCL and PLW jobs; the PostScript case below
  // has to spell out its own "\r\n".
  const std::string up = kAttr + "FACE=UP\"\n";
  const std::string off = kAttr + "FACE=OFF\"\n";
  // The baseline: Plain is not in LIST(Thick1) and A4 is not in LIST(A3).
  EXPECT_EQ(CoilFace({{"PaperType", "Plain"}, {"PaperSize", "A4"}}, kPdlPcl), off);
  // A limited type is enough on its own, since A4 is not limited.
  EXPECT_EQ(CoilFace({{"PaperType", "Thick1"}, {"PaperSize", "A4"}}, kPdlPcl), up);
  // A limited size is likewise enough with an unlimited type.
  EXPECT_EQ(CoilFace({{"PaperType", "Plain"}, {"PaperSize", "A3"}}, kPdlPcl), up);
  // The bypass tray's paper type, but not in PostScript jobs.
  const std::vector<std::pair<std::string, std::string>> bypass = {
      {"InputBin", "Bypass"}, {"BypassPaperType", "Thick1"}, {"PaperType", "Plain"}, {"PaperSize", "A4"}};
  EXPECT_EQ(CoilFace(bypass, kPdlPlw), up);
  // Here the type is taken from PaperType, which is Plain, so nothing limits the job.
  EXPECT_EQ(CoilFace(bypass, kPdlPostScript), kAttr + "FACE=OFF\"\r\n");
  // The output size when fitted to a new page (PostScript, PCL), or when one
  // is set (PLW).
  const std::vector<std::pair<std::string, std::string>> fitted = {
      {"PaperType", "Plain"}, {"PaperSize", "A4"}, {"OutputPaperSize", "A3"}, {"FitToNewPage", "On"}};
  EXPECT_EQ(CoilFace(fitted, kPdlPcl), up);
  // PLW gives UP because OutputPaperSize holds A3, a limited size.
  EXPECT_EQ(CoilFace(fitted, kPdlPlw), up);
  // Without FitToNewPage the A3 output size is ignored in PCL and the A4 paper size counts.
  EXPECT_EQ(CoilFace({{"PaperType", "Plain"}, {"PaperSize", "A4"}, {"OutputPaperSize", "A3"}}, kPdlPcl), off);
  // "SameAsPaperSize" is not looked up as a size; it leads back to PaperSize, whose A3 is limited.
  EXPECT_EQ(CoilFace({{"PaperType", "Plain"}, {"PaperSize", "A3"}, {"OutputPaperSize", "SameAsPaperSize"}}, kPdlPlw),
            up);
  // The size flag limits without looking at the sizes.
  EXPECT_EQ(CoilFace({{"PaperType", "Plain"},
                      {"PaperSize", "A4"},
                      {"SP_CNST_PaperSize_LimitationWhen_CoilPunch_And_OutputOptionIsAuto", "True"}},
                     kPdlPcl),
            up);
}

}  // namespace
}  // namespace Qvpf
