// Halftone screens, colour processing and raster resolution.
#include "jobheader/image_rules.h"

#include "command_cases.h"

namespace Qvpf {
namespace {

using test::CommandCase;
using test::FakeModel;
using test::RunCommand;
using test::Settings;
using test::Then;

// The quotation mark stays open; Screens, Processing and Raster add the name, the value, the
// closing mark and the line end.
const std::string kAttr = "@PJL SET JOBATTR=\"@";

// Every image-quality setting readable.
test::Setup Quality(const char* imager, const char* adjustment, const char* color, const char* quality,
                    const char* type, const char* screen, const char* guarantee, const char* halftone = "On") {
  // Also sets DualColorMode to LightNess, which has no parameter. Halftone is "On" unless the last
  // argument says otherwise. A row that needs another value, or an unread feature, puts With or
  // Without after this setup by means of Then.
  return Settings({{"pfsst_ImagerType", imager},
                   {"ImageAdjustmentMode", adjustment},
                   {"OutputColor", color},
                   {"ImageQuality", quality},
                   {"ImageType", type},
                   {"Screen", screen},
                   {"GuaranteePrint", guarantee},
                   {"HalftonePrint", halftone},
                   {"DualColorMode", "LightNess"}});
}

// Meant as the second step of Then. It can add a feature, such as BarcodeMode, or replace one that
// Quality has set, such as DualColorMode.
test::Setup With(std::vector<std::pair<std::string, std::string>> more) { return Settings(std::move(more)); }

// Makes one feature unread again, so it must come after the setup that sets it. The lambda copies
// the pointer and not the text, so the name has to outlive the setup; the string literals used
// here do.
test::Setup Without(const char* feature) {
  return [=](FakeModel& m, CJobOwnerInfo&) { m.Remove(feature); };
}

// Builds the lines in the order TSCR, GSCR, ISCR. Screens("3", "6", "5") thus expects 3 in the
// first line, 6 in the second and 5 in the third.
std::string Screens(const char* t, const char* g, const char* i) {
  return kAttr + "TSCR=" + t + "\"\n" + kAttr + "GSCR=" + g + "\"\n" + kAttr + "ISCR=" + i + "\"\n";
}
// For the rows where all three lines carry the same number.
std::string Screens(const char* n) { return Screens(n, n, n); }

// Each row picks an imager and quality settings and expects either all three screen lines or none.
// No row expects just some of them, so settings that match no rule must leave the output empty.
TEST(ScreenCommand, Table) {
  // One command class writes the TSCR, GSCR and ISCR lines together, so the whole table runs
  // through it.
  const auto run = &RunCommand<CPJLCommand_TSCR>;
  // Rows are best read in pairs that differ in one setting. Kestor in gray with Auto gives 5, and
  // LumefoldPrint turns that into 3. Presentation with Auto gives 3, 6, 5 on KestorV2 and ZERO,
  // but 5 three times on Kestor. Halftone Off changes the screen on ZERO, to 1, and not on Kestor,
  // which keeps 5. An unread halftone gives nothing, yet a DefaultOption of Off stands in for it
  // and gives 5 again. Barcode mode needs no imager and gives 12.
  std::vector<CommandCase> cases = {
      {"barcode without imager", run, kPdlPcl, Settings({{"BarcodeMode", "On"}}), Screens("12")},
      {"barcode, PostScript", run, kPdlPostScript, Settings({{"BarcodeMode", "On"}}), ""},
      {"barcode, fax", run, kPdlPcl, Settings({{"BarcodeMode", "On"}}, "Fax"), ""},
      {"Kestor gray standard auto", run, kPdlPcl,
       Quality("Kestor", "Recommended", "Gray", "Standard", "Standard", "Auto", "Off"), Screens("5")},
      {"lumefold makes auto fine", run, kPdlPcl,
       Then(Quality("Kestor", "Recommended", "Gray", "Standard", "Standard", "Auto", "Off"),
            With({{"LumefoldPrint", "On"}})),
       Screens("3")},
      {"high quality ignores the guarantee", run, kPdlPcl,
       Quality("Kestor", "Recommended", "Gray", "HighQuality", "Photo", "Standard", "On"), Screens("5")},
      {"half speed guaranteed", run, kPdlPcl,
       Quality("Kestor", "Recommended", "Gray", "HalfSpeed", "Photo", "Standard", "On"), ""},
      {"WJTLED is Kestor", run, kPdlPlw,
       Then(Quality("WJTLED", "Recommended", "Gray", "Standard", "Standard", "Gradation", "Off"),
            With({{"GraphicsMode", "General"}})),
       Screens("6")},
      {"WJTLaser", run, kPdlPcl, Quality("WJTLaser", "Recommended", "Gray", "Standard", "Web", "Fineness", "Off"),
       Screens("4")},
      {"standard guaranteed", run, kPdlPcl,
       Quality("WJTLaser", "Recommended", "Gray", "Standard", "Web", "Gradation", "On"), Screens("1")},
      {"image type off", run, kPdlPcl, Quality("Kestor", "Recommended", "Auto", "Standard", "Off", "Auto", "Off"), ""},
      {"KestorV2 presentation auto", run, kPdlPcl,
       Quality("KestorV2", "Recommended", "Auto", "Standard", "Presentation", "Auto", "Off"), Screens("3", "6", "5")},
      {"ZERO presentation auto", run, kPdlPcl,
       Quality("ZERO", "Recommended", "Auto", "Standard", "Presentation", "Auto", "Off"), Screens("3", "6", "5")},
      {"Kestor presentation auto", run, kPdlPcl,
       Quality("Kestor", "Recommended", "Auto", "Standard", "Presentation", "Auto", "Off"), Screens("5")},
      {"CAD auto is fine", run, kPdlPcl, Quality("Kestor", "Recommended", "Auto", "HalfSpeed", "CAD", "Auto", "Off"),
       Screens("3")},
      {"CAD high resolution auto", run, kPdlPcl,
       Quality("Kestor", "Recommended", "Auto", "HighResolution", "CAD", "Auto", "On"), Screens("11")},
      {"ZERO halftone off", run, kPdlPcl,
       Quality("ZERO", "Recommended", "Gray", "Standard", "Photo", "Auto", "Off", "Off"), Screens("1")},
      {"ZERO halftone off, half speed", run, kPdlPcl,
       Quality("ZERO", "Recommended", "Gray", "HalfSpeed", "Photo", "Auto", "Off", "Off"), ""},
      {"ZERO halftone on", run, kPdlPcl,
       Quality("ZERO", "Recommended", "Gray", "HalfSpeed", "Photo", "Fineness", "Off", "On"), Screens("3")},
      {"Kestor halftone off", run, kPdlPcl,
       Quality("Kestor", "Recommended", "Gray", "Standard", "Photo", "Auto", "Off", "Off"), Screens("5")},
      {"Mono colour", run, kPdlPcl, Quality("Mono", "Recommended", "Auto", "Standard", "Photo", "Auto", "Off"), ""},
      {"Mono original 2", run, kPdlPcl,
       Quality("Mono", "Recommended", "Gray", "HighResolution", "Photo", "Original2", "On"), Screens("14")},
      {"Mono half speed fine", run, kPdlPcl,
       Quality("Mono", "Recommended", "Gray", "HalfSpeed", "Photo", "Fineness", "On"), Screens("2")},
      {"gray with ICM", run, kPdlPcl, Quality("Kestor", "ICMAdjustment", "Gray", "Standard", "Photo", "Auto", "Off"),
       ""},
      {"ICM in colour", run, kPdlPcl, Quality("ZERO", "CMSAdjustment", "Auto", "Standard", "Photo", "Gradation", "Off"),
       Screens("6")},
      {"dual colour", run, kPdlPcl,
       Quality("WJTLaser", "ComplementaryColorConversion", "DualColorRed", "HighResolution", "Photo", "Fineness",
               "Off"),
       Screens("11")},
      {"unread colour is gray", run, kPdlPcl,
       Then(Quality("Kestor", "Recommended", "Gray", "Standard", "Photo", "Auto", "Off"), Without("OutputColor")),
       Screens("5")},
      {"unread halftone", run, kPdlPcl,
       Then(Quality("Kestor", "Recommended", "Gray", "Standard", "Photo", "Auto", "Off"), Without("HalftonePrint")),
       ""},
      {"halftone from its default", run, kPdlPcl,
       Then(
           Then(Quality("Kestor", "Recommended", "Gray", "Standard", "Photo", "Auto", "Off"), Without("HalftonePrint")),
           [](FakeModel& m, CJobOwnerInfo&) { m.SetFeatureAttr("HalftonePrint", "DefaultOption", {"Off"}); }),
       Screens("5")},
      {"PLW expert recommended", run, kPdlPlw,
       Then(Quality("Kestor", "Recommended", "Gray", "Standard", "Photo", "Auto", "Off"),
            With({{"GraphicsMode", "Expert"}})),
       ""},
      {"PLW expert ICM", run, kPdlPlw,
       Then(Quality("Kestor", "ICMAdjustment", "Auto", "Standard", "Photo", "Auto", "Off"),
            With({{"GraphicsMode", "Expert"}})),
       Screens("5")},
      {"unknown imager", run, kPdlPcl, Quality("Other", "Recommended", "Gray", "Standard", "Photo", "Auto", "Off"), ""},
      {"imager unread", run, kPdlPcl,
       Then(Quality("Kestor", "Recommended", "Gray", "Standard", "Photo", "Auto", "Off"), Without("pfsst_ImagerType")),
       ""},
  };
  test::RunCases(cases);
}

// No key matches two rules of a table: every key of listed bits against
// every screen table.
TEST(ScreenCommand, NoKeyMatchesTwoRules) {
  // WJTLED is not listed because it uses the same rules as Kestor, which TablesByImager checks.
  for (const char* imager : {"Kestor", "WJTLaser", "ZERO", "Mono", "KestorV2"}) {
    const ScreenTable table = GetScreenTable(imager);
    // An unknown name gives a table without rules, and the loops below would then pass without
    // testing anything.
    ASSERT_GT(table.count, 0u) << imager;
    ScreenKey key{};
    // How many bits to try in each of the seven fields of a key. Their product is 4*3*4*7*6*2*2 =
    // 8064 keys for each imager. A bit added to a field needs a larger width here, or keys with
    // that bit go untested.
    const WORD widths[7] = {4, 3, 4, 7, 6, 2, 2};
    std::size_t combinations = 1;
    for (WORD w : widths) combinations *= w;
    // Reads c as a number whose digits have the bases in widths, so each c gives a different key
    // and none is left out. For c = 17: 17 % 4 = 1 sets key[0] to 2 and leaves 4; 4 % 3 = 1 sets
    // key[1] to 2 and leaves 1; 1 % 4 = 1 sets key[2] to 2 and leaves 0, so the other fields
    // become 1.
    for (std::size_t c = 0; c < combinations; ++c) {
      std::size_t rest = c;
      for (int f = 0; f < 7; ++f) {
        // Exactly one bit per field, as for a setting that has one value. The largest shift is 6,
        // which fits in a WORD.
        key[f] = static_cast<WORD>(1u << (rest % widths[f]));
        rest /= widths[f];
      }
      int matches = 0;
      for (std::size_t r = 0; r < table.count; ++r) {
        bool all = true;
        // A rule matches when every one of its seven masks shares a bit with the key. One field
        // without a common bit rules it out, and a mask of several bits accepts several values.
        for (int f = 0; f < 7; ++f) all = all && (table.rules[r].masks[f] & key[f]) != 0;
        matches += all;
      }
      // No match is allowed, since some settings have no screen. Two matches would make the result
      // depend on the order of the rules. The failing c in the message can be split by widths, as
      // above, to find the key.
      ASSERT_LE(matches, 1) << imager << " key " << c;
    }
  }
}

// Pairs the numbers with the codes by position. Three numbers give only the TCPR, GCPR and ICPR
// lines, six add the three UCR lines, and an empty list gives an empty text. There are six codes,
// so more numbers than that would read past the array.
std::string Processing(const std::vector<std::string>& numbers) {
  static const char* kCodes[] = {"TCPR", "GCPR", "ICPR", "TUCR", "GUCR", "IUCR"};
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) text += kAttr + kCodes[i] + "=" + numbers[i] + "\"\n";
  return text;
}

// Checks the numbers and also how many lines come out: six, three or none, depending on the
// settings.
TEST(ProcessingCommand, Table) {
  // As with the screens, one command class writes all the lines, here up to six.
  const auto run = &RunCommand<CPJLCommand_TCPR>;
  // Kestor with Photo gives 22 six times; with the guarantee on it gives 1 three times, so the UCR
  // lines disappear. HighResolution also gives three lines. High quality with the guarantee has no
  // rule and gives nothing, although the screen table does accept that pair. Gray jobs write
  // nothing, even in barcode mode. Barcode mode in colour gives 14 even on Mono, whose own table
  // is empty. Two-colour jobs also need DualColorMode: on Kestor LightNess gives 28, and unread it
  // gives nothing.
  std::vector<CommandCase> cases = {
      {"Kestor photo", run, kPdlPcl, Quality("Kestor", "Recommended", "Auto", "Standard", "Photo", "Auto", "Off"),
       Processing({"22", "22", "22", "22", "22", "22"})},
      {"Kestor photo guaranteed", run, kPdlPcl,
       Quality("Kestor", "Recommended", "Auto", "Standard", "Photo", "Auto", "On"), Processing({"1", "1", "1"})},
      {"high quality guaranteed", run, kPdlPcl,
       Quality("Kestor", "Recommended", "Auto", "HighQuality", "Photo", "Auto", "On"), ""},
      {"high resolution", run, kPdlPcl,
       Quality("KestorV2", "Recommended", "Auto", "HighResolution", "Presentation", "Auto", "Off"),
       Processing({"5", "5", "6"})},
      {"ZERO standard", run, kPdlPcl, Quality("ZERO", "Recommended", "Auto", "HalfSpeed", "Standard", "Auto", "Off"),
       Processing({"3", "3", "4", "3", "3", "4"})},
      {"half speed with ICM", run, kPdlPcl,
       Quality("Kestor", "ICMAdjustment", "Auto", "HalfSpeed", "Photo", "Auto", "Off"), ""},
      {"ICM", run, kPdlPcl, Quality("WJTLaser", "ICMAdjustment", "Auto", "HighQuality", "CAD", "Auto", "Off"),
       Processing({"29", "29", "22", "29", "29", "22"})},
      {"complementary", run, kPdlPcl,
       Quality("ZERO", "ComplementaryColorConversion", "Auto", "Standard", "CAD", "Auto", "On"),
       Processing({"7", "7", "7"})},
      {"gray", run, kPdlPcl, Quality("Kestor", "Recommended", "Gray", "Standard", "Photo", "Auto", "Off"), ""},
      {"Mono", run, kPdlPcl, Quality("Mono", "Recommended", "Auto", "Standard", "Photo", "Auto", "Off"), ""},
      {"barcode in colour", run, kPdlPcl,
       Then(Quality("Mono", "Recommended", "Auto", "Standard", "Photo", "Auto", "Off"), With({{"BarcodeMode", "On"}})),
       Processing({"14", "14", "14"})},
      {"barcode in gray", run, kPdlPcl,
       Then(Quality("Kestor", "Recommended", "Gray", "Standard", "Photo", "Auto", "Off"),
            With({{"BarcodeMode", "On"}})),
       ""},
      {"barcode, colour unread", run, kPdlPcl, Settings({{"BarcodeMode", "On"}}), ""},
      {"dual, mode unread", run, kPdlPcl,
       Then(Quality("Kestor", "Recommended", "DualColorBlue", "Standard", "Photo", "Auto", "Off"),
            Without("DualColorMode")),
       ""},
      {"dual, mode unread, ZERO", run, kPdlPcl,
       Then(Quality("ZERO", "Recommended", "DualColorBlue", "Standard", "Photo", "Auto", "Off"),
            Without("DualColorMode")),
       ""},
      {"dual lightness", run, kPdlPcl,
       Then(Quality("Kestor", "Recommended", "DualColorBlue", "Standard", "Photo", "Auto", "Off"),
            With({{"DualColorMode", "LightNess"}})),
       Processing({"28", "28", "28", "28", "28", "28"})},
      {"dual saturation", run, kPdlPcl,
       Then(Quality("Kestor", "CMSAdjustment", "DualColorBlue", "HighResolution", "Photo", "Auto", "Off"),
            With({{"DualColorMode", "Saturation"}})),
       Processing({"3", "3", "3"})},
      {"dual saturation on ZERO", run, kPdlPcl,
       Then(Quality("ZERO", "CMSAdjustment", "DualColorBlue", "HighQuality", "Photo", "Auto", "Off"),
            With({{"DualColorMode", "Saturation"}})),
       Processing({"7", "7", "7", "7", "7", "7"})},
      {"form", run, kPdlPcl,
       Then(Quality("Kestor", "Recommended", "Auto", "Standard", "Photo", "Auto", "Off"), test::JobType("Form")), ""},
  };
  test::RunCases(cases);
}

// Builds the expected lines in the order the command writes them. An empty adapt or quality means
// that its line is absent, not that it has an empty value.
std::string Raster(const char* dpi, const char* bits, const char* adapt, const char* mode, const char* quality) {
  // The first literal is made a std::string because two C strings cannot be joined with +.
  std::string text = std::string("@PJL SET RESOLUTION=") + dpi + "\n@PJL SET BITSPERPIXEL=" + bits + "\n";
  if (*adapt) text += std::string("@PJL SET IMAGEADAPT=") + adapt + "\n";
  text += kAttr + "DRDM=" + mode + "\"\n";
  // In the table below only ZERO and KestorV2 rows have this line; the other imagers pass an empty
  // quality.
  if (*quality) text += kAttr + "DDQM=" + quality + "\"\n";
  return text;
}

// Pins the size of each resolution table and which imagers share rules. An unknown name must give
// an empty table, so that its jobs write no resolution lines.
TEST(ResolutionCommand, TablesByImager) {
  // Exact rule counts, so adding or removing a rule means changing the number here as well.
  const std::pair<const char*, std::size_t> counts[] = {{"Kestor", 8},   {"WJTLED", 8}, {"WJTLaser", 8}, {"ZERO", 9},
                                                        {"KestorV2", 9}, {"Mono", 6},   {"Other", 0}};
  for (const auto& [imager, count] : counts) EXPECT_EQ(GetResolutionTable(imager).count, count) << imager;
  // This is why the Mono row of the processing table expects no output, even in colour.
  EXPECT_EQ(GetProcessingTable("Mono").count, 0u);
  // Compares addresses, not contents: both names must lead to the same array, so a change to the
  // rules reaches both imagers. A copy with equal rules would fail.
  EXPECT_EQ(GetProcessingTable("WJTLaser").rules, GetProcessingTable("Kestor").rules);
  EXPECT_EQ(GetScreenTable("WJTLED").rules, GetScreenTable("Kestor").rules);
  // WJTLaser shares the processing rules of Kestor but has its own screens. Its rows in the screen
  // table therefore cannot be worked out from the Kestor ones.
  EXPECT_NE(GetScreenTable("WJTLaser").rules, GetScreenTable("Kestor").rules);
}

// Each row expects a full block of lines or nothing. The block starts with a resolution and a bit
// depth, which must come from the same rule.
TEST(ResolutionCommand, Table) {
  const auto run = &RunCommand<CPJLCommand_DRDM>;
  // The same settings give different results by imager. Half speed gives nothing on Kestor but 600
  // dpi with HIGHQUALITY on ZERO. With halftone Off, ZERO goes to 1 bit per pixel while KestorV2
  // stays at 8. The guarantee turns IMAGEADAPT to OFF on Kestor and on Mono. Barcode mode does
  // need the imager here, unlike the screens, because only KestorV2 gets the DDQM line and an
  // unread imager gives no output.
  std::vector<CommandCase> cases = {
      {"WJTLED gray", run, kPdlPcl, Quality("WJTLED", "Recommended", "Gray", "Standard", "Photo", "Auto", "Off"),
       Raster("300", "8", "ON", "WJTFAST", "")},
      {"WJTLaser high quality", run, kPdlPcl,
       Quality("WJTLaser", "Recommended", "Auto", "HighQuality", "Photo", "Auto", "On"),
       Raster("300", "8", "ON", "WJTQUALITY", "")},
      {"Kestor guaranteed", run, kPdlPcl, Quality("Kestor", "Recommended", "Auto", "Standard", "Photo", "Auto", "On"),
       Raster("600", "1", "OFF", "RASTER", "")},
      {"Kestor half speed", run, kPdlPcl, Quality("Kestor", "Recommended", "Auto", "HalfSpeed", "Photo", "Auto", "Off"),
       ""},
      {"ZERO half speed", run, kPdlPcl, Quality("ZERO", "Recommended", "Auto", "HalfSpeed", "Photo", "Auto", "Off"),
       Raster("600", "8", "ON", "RASTER", "HIGHQUALITY")},
      {"ZERO R5", run, kPdlPcl, Quality("ZERO", "Recommended", "Gray", "Standard", "Photo", "Auto", "Off", "Off"),
       Raster("600", "1", "ON", "RASTER", "STANDARD")},
      {"KestorV2 R5", run, kPdlPcl,
       Quality("KestorV2", "Recommended", "Gray", "Standard", "Photo", "Auto", "Off", "Off"),
       Raster("600", "8", "ON", "RASTER", "STANDARD")},
      {"Mono high resolution", run, kPdlPlw,
       Quality("Mono", "Recommended", "Gray", "HighResolution", "Photo", "Auto", "Off"),
       Raster("1200", "1", "ON", "RASTER", "")},
      {"Mono colour standard", run, kPdlPcl, Quality("Mono", "Recommended", "Auto", "Standard", "Photo", "Auto", "Off"),
       ""},
      {"unread colour is gray", run, kPdlPcl,
       Then(Quality("Mono", "Recommended", "Gray", "Standard", "Photo", "Auto", "On"), Without("OutputColor")),
       Raster("600", "1", "OFF", "RASTER", "")},
      // An unread field matches no rule, not even "any".
      {"high resolution, guarantee unread", run, kPdlPcl,
       Then(Quality("Kestor", "Recommended", "Gray", "HighResolution", "Photo", "Auto", "On"),
            Without("GuaranteePrint")),
       ""},
      {"halftone unread", run, kPdlPcl,
       Then(Quality("Kestor", "Recommended", "Gray", "Standard", "Photo", "Auto", "Off"), Without("HalftonePrint")),
       ""},
      {"halftone unread, high quality", run, kPdlPcl,
       Then(Quality("Kestor", "Recommended", "Gray", "HighQuality", "Photo", "Auto", "Off"), Without("HalftonePrint")),
       ""},
      {"barcode KestorV2", run, kPdlPcl, Settings({{"BarcodeMode", "On"}, {"pfsst_ImagerType", "KestorV2"}}),
       Raster("600", "1", "ON", "RASTER", "STANDARD")},
      {"barcode Kestor", run, kPdlPcl, Settings({{"BarcodeMode", "On"}, {"pfsst_ImagerType", "Kestor"}}),
       Raster("600", "1", "ON", "RASTER", "")},
      {"barcode without imager", run, kPdlPcl, Settings({{"BarcodeMode", "On"}}), ""},
      {"PostScript", run, kPdlPostScript,
       Quality("Kestor", "Recommended", "Gray", "HighQuality", "Photo", "Auto", "Off"), ""},
  };
  test::RunCases(cases);
}

}  // namespace
}  // namespace Qvpf
