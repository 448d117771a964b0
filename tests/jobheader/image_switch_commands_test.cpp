// Image-quality switch commands.
#include "command_cases.h"

namespace Qvpf {
namespace {

using test::CommandCase;
using test::FakeModel;
using test::RunCommand;
using test::Settings;
using test::Then;

// Left open after the @ sign, so that a row adds only the command's name, its value, the closing
// mark and the line end.
const std::string kAttr = "@PJL SET JOBATTR=\"@";

// Marks a feature inactive without touching its value. The rows set the feature to On first and
// then hide it, so an OFF in the output proves that the command checks the state and not just the
// value.
test::Setup Hidden(const char* feature) {
  return [=](FakeModel& m, CJobOwnerInfo&) { m.inactive_.insert(feature); };
}

// Many of these commands are alike, but they differ in what they do with a value they don't know.
// IREC writes OFF for Auto, while RET and TRAP write nothing. RENDERMODE takes an unread colour as
// GRAYSCALE, yet writes nothing for the unlisted DualColor. Hidden features give OFF for IREC, RET
// and PBLK alike. A change that makes the commands uniform would break these rows.
TEST(ImageSwitchCommands, Table) {
  // A null setup leaves the model empty, so everything is unread. The GRGU rows show how the
  // conditions combine. Kestor in colour with TextOnly gives TEXT, and gray turns it OFF. On
  // WJTLED, TextGraphic survives only in the row with Standard quality and the guarantee on;
  // without the guarantee, or with high quality, the result is OFF. WJTLaser writes no line at
  // all. GREN likewise writes nothing on WJTLED, but an unread imager does not silence it: there
  // Auto gives OFF.
  std::vector<CommandCase> cases = {
      {"RENDERMODE unread", &RunCommand<CPJLCommand_RENDERMODE>, kPdlPostScript, nullptr,
       "@PJL SET RENDERMODE=GRAYSCALE\r\n"},
      {"RENDERMODE dual", &RunCommand<CPJLCommand_RENDERMODE>, kPdlPcl, Settings({{"OutputColor", "DualColorCyan"}}),
       "@PJL SET RENDERMODE=COLOR\n"},
      {"RENDERMODE form", &RunCommand<CPJLCommand_RENDERMODE>, kPdlPcl, Settings({{"OutputColor", "Auto"}}, "Form"),
       "@PJL SET RENDERMODE=COLOR\n"},
      {"RENDERMODE gray", &RunCommand<CPJLCommand_RENDERMODE>, kPdlPcl, Settings({{"OutputColor", "Gray"}}),
       "@PJL SET RENDERMODE=GRAYSCALE\n"},
      {"RENDERMODE unlisted", &RunCommand<CPJLCommand_RENDERMODE>, kPdlPcl, Settings({{"OutputColor", "DualColor"}}),
       ""},
      // Full colour is no value the line names: the printer renders in colour.
      {"RENDERMODE colour", &RunCommand<CPJLCommand_RENDERMODE>, kPdlPcl, Settings({{"OutputColor", "Color"}}), ""},
      {"RENDERMODE fax", &RunCommand<CPJLCommand_RENDERMODE>, kPdlPcl, Settings({{"OutputColor", "Auto"}}, "Fax"), ""},
      {"GRGU gray", &RunCommand<CPJLCommand_GRGU>, kPdlPcl,
       Settings({{"GrayGuaranteed", "TextOnly"}, {"OutputColor", "Gray"}, {"pfsst_ImagerType", "Kestor"}}),
       kAttr + "GRGU=OFF\"\n"},
      {"GRGU Kestor", &RunCommand<CPJLCommand_GRGU>, kPdlPcl,
       Settings({{"GrayGuaranteed", "TextOnly"}, {"OutputColor", "Auto"}, {"pfsst_ImagerType", "Kestor"}}),
       kAttr + "GRGU=TEXT\"\n"},
      {"GRGU WJTLaser", &RunCommand<CPJLCommand_GRGU>, kPdlPcl,
       Settings({{"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "WJTLaser"}}), ""},
      {"GRGU WJTLED guaranteed", &RunCommand<CPJLCommand_GRGU>, kPdlPcl,
       Settings({{"GrayGuaranteed", "TextGraphic"},
                 {"pfsst_ImagerType", "WJTLED"},
                 {"ImageQuality", "Standard"},
                 {"GuaranteePrint", "On"}}),
       kAttr + "GRGU=TEXTGRAPHICS\"\n"},
      {"GRGU WJTLED not guaranteed", &RunCommand<CPJLCommand_GRGU>, kPdlPcl,
       Settings({{"GrayGuaranteed", "TextGraphic"},
                 {"pfsst_ImagerType", "WJTLED"},
                 {"ImageQuality", "Standard"},
                 {"GuaranteePrint", "Off"}}),
       kAttr + "GRGU=OFF\"\n"},
      {"GRGU WJTLED high quality", &RunCommand<CPJLCommand_GRGU>, kPdlPcl,
       Settings({{"GrayGuaranteed", "GraphicOnly"}, {"pfsst_ImagerType", "WJTLED"}, {"ImageQuality", "HighQuality"}}),
       kAttr + "GRGU=OFF\"\n"},
      {"GRGU fax", &RunCommand<CPJLCommand_GRGU>, kPdlPcl,
       Settings({{"GrayGuaranteed", "TextOnly"}, {"pfsst_ImagerType", "Kestor"}}, "Fax"), ""},
      {"GREN Kestor", &RunCommand<CPJLCommand_GREN>, kPdlPcl,
       Settings({{"GradationCorrection", "On"}, {"pfsst_ImagerType", "Kestor"}}), kAttr + "GREN=ON\"\n"},
      {"GREN guaranteed", &RunCommand<CPJLCommand_GREN>, kPdlPcl,
       Settings({{"GradationCorrection", "On"}, {"pfsst_ImagerType", "KestorV2"}, {"GuaranteePrint", "On"}}),
       kAttr + "GREN=OFF\"\n"},
      {"GREN high resolution", &RunCommand<CPJLCommand_GREN>, kPdlPcl,
       Settings({{"GradationCorrection", "On"}, {"ImageQuality", "HighResolution"}}), kAttr + "GREN=OFF\"\n"},
      {"GREN WJTLED", &RunCommand<CPJLCommand_GREN>, kPdlPcl,
       Settings({{"GradationCorrection", "On"}, {"pfsst_ImagerType", "WJTLED"}}), ""},
      {"GREN imager unread, fax", &RunCommand<CPJLCommand_GREN>, kPdlPlw,
       Settings({{"GradationCorrection", "Auto"}}, "Fax"), kAttr + "GREN=OFF\"\n"},
      {"GREN unread", &RunCommand<CPJLCommand_GREN>, kPdlPcl, nullptr, ""},
      {"TGRT", &RunCommand<CPJLCommand_TGRT>, kPdlPcl, Settings({{"TextSmoothing", "On"}}), kAttr + "TGRT=ON\"\n"},
      {"TGRT fax", &RunCommand<CPJLCommand_TGRT>, kPdlPcl, Settings({{"TextSmoothing", "On"}}, "Fax"), ""},
      {"GGRT", &RunCommand<CPJLCommand_GGRT>, kPdlPlw, Settings({{"LineSmoothing", "Off"}}), kAttr + "GGRT=OFF\"\n"},
      {"TRAP other", &RunCommand<CPJLCommand_TRAP>, kPdlPcl, Settings({{"Trapping", "Auto"}}), ""},
      {"DSHP", &RunCommand<CPJLCommand_DSHP>, kPdlPcl, Settings({{"MTFCorrection", "On"}}), kAttr + "DSHP=ON\"\n"},
      {"DSHP PostScript", &RunCommand<CPJLCommand_DSHP>, kPdlPostScript, Settings({{"MTFCorrection", "On"}}), ""},
      {"IREC on", &RunCommand<CPJLCommand_IREC>, kPdlPcl, Settings({{"BitmapSmoothing", "On"}}), kAttr + "IREC=ON\"\n"},
      {"IREC unlisted", &RunCommand<CPJLCommand_IREC>, kPdlPcl, Settings({{"BitmapSmoothing", "Auto"}}),
       kAttr + "IREC=OFF\"\n"},
      {"IREC hidden", &RunCommand<CPJLCommand_IREC>, kPdlPcl,
       Then(Settings({{"BitmapSmoothing", "On"}}), Hidden("BitmapSmoothing")), kAttr + "IREC=OFF\"\n"},
      {"RET on", &RunCommand<CPJLCommand_RET>, kPdlPcl, Settings({{"ImageEnhancement", "On"}}), "@PJL SET RET=ON\n"},
      {"RET hidden", &RunCommand<CPJLCommand_RET>, kPdlPcl,
       Then(Settings({{"ImageEnhancement", "On"}}), Hidden("ImageEnhancement")), "@PJL SET RET=OFF\n"},
      {"RET unlisted", &RunCommand<CPJLCommand_RET>, kPdlPcl, Settings({{"ImageEnhancement", "Auto"}}), ""},
      {"PBLK hidden", &RunCommand<CPJLCommand_PBLK>, kPdlPlw,
       Then(Settings({{"PrintAsGray", "On"}}), Hidden("PrintAsGray")), kAttr + "PBLK=OFF\"\n"},
      {"PBLK on", &RunCommand<CPJLCommand_PBLK>, kPdlPlw, Settings({{"PrintAsGray", "On"}}), kAttr + "PBLK=ON\"\n"},
      {"FSCM automatic", &RunCommand<CPJLCommand_FSCM>, kPdlPcl, Settings({{"TransparentProcessing", "Automatic"}}),
       kAttr + "FSCM=BOTH\"\n"},
      {"FSCM fax", &RunCommand<CPJLCommand_FSCM>, kPdlPcl, Settings({{"TransparentProcessing", "ROP"}}, "Fax"),
       kAttr + "FSCM=ROP\"\n"},
      {"EMOD PLW fax", &RunCommand<CPJLCommand_EMOD>, kPdlPlw, Settings({{"LumefoldPrint", "On"}}, "Fax"),
       kAttr + "EMOD=ON\"\n"},
      {"EMOD PCL", &RunCommand<CPJLCommand_EMOD>, kPdlPcl, Settings({{"LumefoldPrint", "On"}}), ""},
      {"AOTB PCL without the switch", &RunCommand<CPJLCommand_AOTB>, kPdlPcl,
       Settings({{"BarcodeMode", "On"}, {"pfsst_BarcodeMode", "Off"}}), ""},
      {"AOTB PostScript with the switch", &RunCommand<CPJLCommand_AOTB>, kPdlPostScript,
       Settings({{"BarcodeMode", "Off"}, {"pfsst_BarcodeMode", "On"}}), kAttr + "AOTB=OFF\"\r\n"},
      {"AOTB PLW", &RunCommand<CPJLCommand_AOTB>, kPdlPlw, Settings({{"BarcodeMode", "On"}}), kAttr + "AOTB=ON\"\n"},
      {"AOTB PLW form", &RunCommand<CPJLCommand_AOTB>, kPdlPlw, Settings({{"BarcodeMode", "On"}}, "Form"), ""},
  };
  // The rows also fix which jobs get a line, and this differs by command. GREN, FSCM and EMOD
  // still write for a fax, while RENDERMODE, GRGU and TGRT don't. RENDERMODE writes for a form,
  // AOTB does not. EMOD writes for PLW but not for PCL. AOTB on PLW needs only BarcodeMode; the
  // PostScript row has pfsst_BarcodeMode On and gets its line, and the PCL row has it Off and gets
  // none.
  test::RunCases(cases);
}

}  // namespace
}  // namespace Qvpf
