// Code set, device-option and booklet commands.
#include "command_cases.h"
#include "platform/profile.h"

namespace Qvpf {
namespace {

using test::CommandCase;
using test::FakeModel;
using test::RunCommand;
using test::Then;

// Checks the code-set, device-option and name commands against the text they build. A table covers
// the mapping of options to values and the conditions under which a line is left out. A separate
// test switches the system's ANSI code page to a double-byte one, to show how long names are cut
// in each encoding.
const std::string kAttr = "@PJL SET JOBATTR=\"@";

// Applies the pairs and then the job type. The pairs hold bare pointers, so they must refer to
// literals or other text that outlives the run.
test::Setup Options(std::vector<std::pair<const char*, const char*>> pairs, const char* type = "NormalPrint") {
  return [=](FakeModel& m, CJobOwnerInfo& i) {
    for (const auto& [f, o] : pairs) m.Set(f, o);
    i.SetString(kJoiJobType, type);
  };
}

// The code page is an attribute of the selected feature set, so both the option and its attribute
// have to be set. It is passed as text, which lets a row give a value that is not a number.
test::Setup CodePage(const char* page) {
  return [=](FakeModel& m, CJobOwnerInfo&) {
    m.Set("pfsst_FeatureSet", "QV");
    m.SetOptionAttr("pfsst_FeatureSet", "QV", "*CodePage:", {page});
  };
}

TEST(DeviceOptionCommands, Table) {
  // "x" is not a number and falls back to the ANSI code page, giving CP1252, whereas 1253 is a
  // number without a name here and gives nothing. LWAD reverses the sign: 1 becomes -1 and -2
  // becomes 2. An unlisted 9 leaves the value empty, and an unset option writes no line.
  std::vector<CommandCase> cases = {
      {"STRINGCODESET UTF-8", &RunCommand<CPJLCommand_STRINGCODESET>, kPdlPcl, Options({{"pfsst_PJLUTF8", "On"}}),
       "@PJL SET STRINGCODESET=UTF8\n"},
      {"STRINGCODESET ANSI code page", &RunCommand<CPJLCommand_STRINGCODESET>, kPdlPostScript, nullptr,
       "@PJL SET STRINGCODESET=CP1252\r\n"},
      {"STRINGCODESET 932", &RunCommand<CPJLCommand_STRINGCODESET>, kPdlPcl, CodePage("932"),
       "@PJL SET STRINGCODESET=CP932\n"},
      {"STRINGCODESET 0 is the ANSI one", &RunCommand<CPJLCommand_STRINGCODESET>, kPdlPcl, CodePage("x"),
       "@PJL SET STRINGCODESET=CP1252\n"},
      {"STRINGCODESET 1253", &RunCommand<CPJLCommand_STRINGCODESET>, kPdlPcl, CodePage("1253"), ""},
      {"STRINGCODESET 50222", &RunCommand<CPJLCommand_STRINGCODESET>, kPdlPcl, CodePage("50222"),
       "@PJL SET STRINGCODESET=JISX02011976\n"},
      {"TABD", &RunCommand<CPJLCommand_TABD>, kPdlPcl, Options({{"InterposerPaperType", "TabStock"}}),
       kAttr + "TABD=LEFT\"\n"},
      {"TABD PostScript", &RunCommand<CPJLCommand_TABD>, kPdlPostScript, Options({{"InterposerPaperType", "Others"}}),
       ""},
      {"IDFT", &RunCommand<CPJLCommand_IDFT>, kPdlPlw, Options({{"Sharpness", "Medium"}}), kAttr + "IDFT=3\"\n"},
      {"IDFT fax", &RunCommand<CPJLCommand_IDFT>, kPdlPcl, Options({{"Sharpness", "Medium"}}, "Fax"), ""},
      {"TPIC fax", &RunCommand<CPJLCommand_TPIC>, kPdlPcl, Options({{"DeviceSidePreview", "Device"}}, "Fax"),
       kAttr + "TPIC=DEVICE\"\n"},
      {"TPIC form", &RunCommand<CPJLCommand_TPIC>, kPdlPcl, Options({{"DeviceSidePreview", "On"}}, "Form"), ""},
      {"LWAD 1", &RunCommand<CPJLCommand_LWAD>, kPdlPcl, Options({{"LineWeightAdjustment", "1"}}),
       kAttr + "LWAD=-1\"\n"},
      {"LWAD -2", &RunCommand<CPJLCommand_LWAD>, kPdlPcl, Options({{"LineWeightAdjustment", "-2"}}),
       kAttr + "LWAD=2\"\n"},
      {"LWAD other", &RunCommand<CPJLCommand_LWAD>, kPdlPcl, Options({{"LineWeightAdjustment", "9"}}),
       kAttr + "LWAD=\"\n"},
      {"LWAD unread", &RunCommand<CPJLCommand_LWAD>, kPdlPcl, nullptr, ""},
      {"DIND not a booklet", &RunCommand<CPJLCommand_DIND>, kPdlPostScript, Options({{"PageLayout", "Nup"}}),
       kAttr + "DIND=OFF\"\r\n" + kAttr + "DIBB=OFF\"\r\n" + kAttr + "DIBK=OFF\"\r\n"},
      {"DIND booklet PCL without NupOrientation", &RunCommand<CPJLCommand_DIND>, kPdlPcl,
       Options({{"PageLayout", "Booklet"}, {"Orientation", "Portrait"}, {"BindEdge", "RightBottom"},
                {"Divide", "CustomSubsets"}}),
       kAttr + "DIBB=RIGHT\"\n" + kAttr + "DIBK=MANUALDIVIDE\"\n"},
      {"DIND booklet PostScript", &RunCommand<CPJLCommand_DIND>, kPdlPostScript,
       Options({{"PageLayout", "Booklet"}, {"Orientation", "Landscape"}}), kAttr + "DIND=LANDSCAPE\"\r\n"},
      {"MSCF", &RunCommand<CPJLCommand_MSCF>, kPdlPlw, Options({{"pfsst_RQ4520", "On"}, {"TKRBName", "T"}}),
       kAttr + "MSCF=ON\"\n"},
      {"MSCF without TKRBName", &RunCommand<CPJLCommand_MSCF>, kPdlPlw,
       Options({{"pfsst_RQ4520", "On"}, {"MLWSName", "M"}}), ""},
      {"SFNA without TKRBName", &RunCommand<CPJLCommand_SFNA>, kPdlPlw,
       Then(Options({{"pfsst_RQ4520", "On"}, {"MLWSName", "M"}}),
            [](FakeModel& m, CJobOwnerInfo&) { m.SetFeatureAttr("MLWSName", "*MaxLength:", {"10"}); }),
       ""},
  };
  // DIND writes up to three lines. Outside a booklet all three are OFF. A PCL booklet without
  // NupOrientation loses only the DIND line, and a PostScript booklet writes DIND alone, taken
  // from Orientation. MSCF and SFNA stay silent without TKRBName, even when MLWSName is set.
  test::RunCases(cases);
}

// The same limit of 10 counts bytes in the ANSI code page but characters in UTF-8. A cut must also
// not split a double-byte character.
TEST(DeviceOptionCommands, NameTextsAreCutToTheirLimit) {
  // Changes a copy of the current profile, so its other settings are kept.
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  // Twelve characters exceed the limit under either way of counting. Each takes two bytes in code
  // page 932 and three in UTF-8.
  const std::u16string twelve(12, u'\u65E5');
  // Ten bytes at two per character leave five characters.
  const std::string five_ansi = [] {
    std::string s;
    for (int i = 0; i < 5; ++i) s += "\x93\xFA";
    return s;
  }();
  auto setup = [&](bool utf8) {
    // Copies its captures, because the utf8 parameter is gone by the time the setup runs.
    return [=](FakeModel& m, CJobOwnerInfo&) {
      m.Set("pfsst_RQ4520", "On");
      if (utf8) m.Set("pfsst_PJLUTF8", "On");
      // Needed in the SFNA rows too, since SFNA is withheld without this name; SSNA writes it as
      // its value.
      m.SetWide("TKRBName", u"T");
      m.SetWide("MLWSName", twelve);
      m.SetFeatureAttr("MLWSName", "*MaxLength:", {"10"});
      m.SetFeatureAttr("TKRBName", "*MaxLength:", {"10"});
    };
  };
  // Ten characters, which make 30 bytes, so a limit counted in bytes would fail here.
  std::string ten_utf8;
  for (int i = 0; i < 10; ++i) ten_utf8 += "\xE6\x97\xA5";
  std::vector<CommandCase> cases = {
      {"SFNA ANSI", &RunCommand<CPJLCommand_SFNA>, kPdlPlw, setup(false), kAttr + "SFNA=" + five_ansi + "\"\n"},
      {"SFNA UTF-8", &RunCommand<CPJLCommand_SFNA>, kPdlPlw, setup(true), kAttr + "SFNA=" + ten_utf8 + "\"\n"},
      {"SSNA", &RunCommand<CPJLCommand_SSNA>, kPdlPlw, setup(false), kAttr + "SSNA=T\"\n"},
  };
  test::RunCases(cases);
}

}  // namespace
}  // namespace Qvpf
