// The sample printer's user stories end to end: each row is what a user
// types (choices in the sheets, closed with OK, then a print), run through
// the qvhost program on a drive folder of its own, and what the spooled job
// must carry: lines of its PJL header and the facts of its pages that the
// PCL XL checker reads (count, media size, orientation, colour).
//
// A row that cannot pass until a part of the system another change brings
// says why (WaitsFor) and runs as DISABLED_SamplePrinterWaiting/StoryTest.*.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/pclxl/pclxl_checker.h"
#include "support/pclxl/pclxl_decoder.h"
#include "qvhost_run.h"

namespace {

namespace pclxl = qvtest::pclxl;

struct Story {
  const char* name;
  std::vector<std::string> commands;  // qvhost command lines before the print, as a user types them
  std::string print;                  // the print's arguments (the output file is the test's)
  std::vector<std::string> pjl;       // lines the job's PJL header holds
  std::vector<std::string> no_pjl;    // beginnings of lines the job's PJL header must not hold
  int sheets = 1;                     // pages of the stream
  // What the checker must read of every page, as the protocol names it
  // (checked when given): the media size ("a4"), the orientation
  // ("eLandscapeOrientation") and whether it used colour (1) or not (0).
  std::string media;
  std::string orientation;
  int colour = -1;
  int source = -1;                   // every page's MediaSource value (checked when given)
  // Every page's CustomMediaSize and CustomMediaSizeUnits (the Measure
  // enumeration), checked when the units are given.
  double custom_width = 0, custom_length = 0;
  int custom_units = -1;
  int resolution = -1;               // the session's units per inch (checked when given)
  bool overlay = false;              // every page executes a stream (a form overlay)
  const char* drawn_text = nullptr;  // a text the job draws besides the document's own (a watermark)
  const char* secret = nullptr;      // a text typed in a protected box, which the job's bytes must not hold
  const char* waits_for = nullptr;   // why the row cannot pass yet (null: it runs)

  // A row is written as its name and the facts it sets.
  explicit Story(const char* row_name) : name(row_name) {}
  Story Commands(std::vector<std::string> v) const { return With(&Story::commands, std::move(v)); }
  Story Print(std::string v) const { return With(&Story::print, std::move(v)); }
  Story Pjl(std::vector<std::string> v) const { return With(&Story::pjl, std::move(v)); }
  Story NoPjl(std::vector<std::string> v) const { return With(&Story::no_pjl, std::move(v)); }
  Story Sheets(int v) const { return With(&Story::sheets, v); }
  Story Media(std::string v) const { return With(&Story::media, std::move(v)); }
  Story Orientation(std::string v) const { return With(&Story::orientation, std::move(v)); }
  Story Colour(int v) const { return With(&Story::colour, v); }
  Story Source(int v) const { return With(&Story::source, v); }
  Story CustomSize(double width, double length, int units) const {
    return With(&Story::custom_width, width).With(&Story::custom_length, length).With(&Story::custom_units, units);
  }
  Story Resolution(int v) const { return With(&Story::resolution, v); }
  Story Overlay(bool v) const { return With(&Story::overlay, v); }
  Story DrawnText(const char* v) const { return With(&Story::drawn_text, v); }
  Story Secret(const char* v) const { return With(&Story::secret, v); }
  Story WaitsFor(const char* v) const { return With(&Story::waits_for, v); }

 private:
  template <typename T>
  Story With(T Story::*field, T value) const {
    return qvtest::WithField(*this, field, std::move(value));
  }
};

constexpr char kPortrait[] = "ePortraitOrientation";
constexpr char kLandscape[] = "eLandscapeOrientation";
constexpr int kColour = 1, kGrey = 0;
// The protocol's Measure value of millimetres.
constexpr int kMillimetre = 1;
// The protocol's MediaSource values of the sample's trays; the
// high-capacity feeder is the first input tray past the protocol's named
// ones.
constexpr int kAutoSelect = 1, kMultiPurposeTray = 3, kUpperCassette = 4, kLowerCassette = 5, kThirdCassette = 7,
              kFirstExternalTray = 8;

const Story kStories[] = {
    Story("DuplexLongEdge")
        .Commands({"ui sheet --set Duplex=DuplexLongEdge"})
        .Print("--pages text,text")
        .Pjl({"@PJL SET DUPLEX=ON", "@PJL SET BINDING=LONGEDGE"})
        .Sheets(2),
    Story("ThreeCollatedCopies")
        .Commands({"ui sheet --set Copies=3 --set Collate=On"})
        .Print("--pages text")
        .Pjl({"@PJL SET COPIES=1", "@PJL SET QTY=3"}),
    Story("A4ByDefault").Print("--pages text").Media("a4").Orientation(kPortrait),
    Story("A5").Commands({"ui sheet --set PaperSize=A5"}).Print("--pages text").Media("a5").Orientation(kPortrait),
    Story("Letter").Commands({"ui sheet --set PaperSize=Letter"}).Print("--pages text").Media("letter"),
    // A landscape page is laid turned on the portrait sheet: it prints as a
    // page of eLandscapeOrientation.
    Story("Landscape").Commands({"ui sheet --set Orientation=Landscape"}).Print("--pages text").Orientation(kLandscape),
    Story("LandscapeForOneJob").Print("--orientation landscape --pages text,shapes").Sheets(2).Orientation(kLandscape),
    Story("TwoUp")
        .Commands({"ui sheet --set PagesPerSheet=2"})
        .Print("--pages text,shapes,text,shapes")
        .Pjl({"@PJL SET JOBATTR=\"@NLPP=N2\""})
        .Sheets(2)
        .Orientation(kLandscape),
    // A choice for one job brings the same layout as the sheet's.
    Story("EightUpForOneJob")
        .Print("--set PagesPerSheet=8 --pages text,shapes,text,shapes,text,shapes,text,shapes,text")
        .Pjl({"@PJL SET JOBATTR=\"@NLPP=N8\""})
        .Sheets(2)
        .Orientation(kLandscape),
    Story("FourUp")
        .Commands({"ui sheet --set PagesPerSheet=4"})
        .Print("--pages text,shapes,text,shapes")
        .Pjl({"@PJL SET JOBATTR=\"@NLPP=N4\""})
        .Orientation(kPortrait),
    Story("Booklet")
        .Commands({"ui sheet --set PageLayout=Booklet --set BookletFinishing=Fold"})
        .Print("--pages text,text,text,text")
        .Pjl({"@PJL SET DUPLEX=ON", "@PJL SET JOBATTR=\"@BKLT=NONEDIVIDE\""})
        .Sheets(2)
        .Orientation(kLandscape),
    // An A4 document printed on A3: a booklet's sheets and a page fitted to
    // the output size are begun on A3.
    Story("BookletOfA4OnA3")
        .Commands({"ui sheet --set PageLayout=Booklet --set BookletFinishing=Fold"})
        .Print("--set FitToNewPage=On --set OutputPaperSize=A3 --pages text,shapes,text,shapes")
        .Sheets(2)
        .Media("a3")
        .Orientation(kLandscape),
    Story("FitToA3")
        .Print("--set FitToNewPage=On --set OutputPaperSize=A3 --pages text")
        .Media("a3")
        .Orientation(kPortrait),
    Story("PosterTwoByTwo")
        .Commands({"ui sheet --set PageLayout=Poster --set PosterMode=2x2"})
        .Print("--pages photo")
        .Pjl({"@PJL SET JOBATTR=\"@NLPP=P4\""})
        .Sheets(4)
        .Orientation(kPortrait)
        .Colour(kColour),
    // The render-mode line names automatic colour and grey (and the dual
    // colours); for colour the printer renders in colour without one.
    Story("ColourPhoto")
        .Commands({"ui sheet --set OutputColor=Color"})
        .Print("--pages photo")
        .NoPjl({"@PJL SET RENDERMODE="})
        .Colour(kColour),
    Story("GreyPhoto")
        .Commands({"ui sheet --set OutputColor=Gray"})
        .Print("--pages photo")
        .Pjl({"@PJL SET RENDERMODE=GRAYSCALE"})
        .Colour(kGrey),
    Story("AutomaticColourPhoto")
        .Commands({"ui sheet --set OutputColor=Auto"})
        .Print("--pages photo")
        .Pjl({"@PJL SET RENDERMODE=COLOR"})
        .Colour(kColour),
    Story("SecurePrint")
        .Print("--pages text --set JobType=SecurePrint --set SecurePrintUserID=alice --set SecurePrintPasscode=1234")
        .Pjl({"@PJL SET HOLD=STORE", "@PJL SET HOLDTYPE=PRIVATE", "@PJL SET USERNAME=\"alice\""}),
    Story("Watermark")
        .Print("--pages text --set wmName=Confidential --set wmText=CONFIDENTIAL --set wmID=1")
        .DrawnText("CONFIDENTIAL"),
    // A letterhead printed as a form registration keeps its form; the next
    // job prints over it.
    Story("FormOverlay")
        .Commands({"print --pages text --set JobType=Form --set FormName=Letterhead"})
        .Print("--pages text,shapes --set FormOverlay=On --set FormOverlayName=Letterhead")
        .Sheets(2)
        .Overlay(true),
    Story("FavouriteApplied")
        .Commands({"ui favourites apply 'Eco Draft'"})
        .Print("--pages text")
        .Pjl({"@PJL SET DUPLEX=ON", "@PJL SET ECONOMODE=ON"}),
    Story("CancelChangesNothing")
        .Commands({"ui sheet --set Copies=5 --set Duplex=DuplexLongEdge --cancel"})
        .Print("--pages text")
        .Pjl({"@PJL SET DUPLEX=OFF", "@PJL SET QTY=1"}),
    // The finisher installed on the device sheet switches the finisher on.
    Story("FinisherEnablesStapling")
        .Commands({"ui sheet --device --set FinisherType=FinisherWren", "ui sheet --set Stapling=TopLeft"})
        .Print("--pages text,text")
        .Pjl({"@PJL SET FINISH=ON", "@PJL SET STAPLE=TOPLEFT"})
        .Sheets(2),
    // A stapled job leaves the office finisher by its own tray; an unstapled
    // one by the main tray, without finishing.
    Story("OfficeFinisherStaplesIntoItsTray")
        .Commands({"ui sheet --device --set FinisherType=LightFinisher", "ui sheet --set Stapling=DualLeft"})
        .Print("--pages text")
        .Pjl({"@PJL SET OUTBIN=OUTBIN1", "@PJL SET FINISH=ON", "@PJL SET STAPLE=LEFTDUAL"}),
    Story("OfficeFinisherUnstapled")
        .Commands({"ui sheet --device --set FinisherType=LightFinisher"})
        .Print("--pages text")
        .Pjl({"@PJL SET OUTBIN=MAINTRAY", "@PJL SET FINISH=NONE", "@PJL SET STAPLE=NONE"}),
    // A staple chosen for one job brings the staple kind and position as the
    // sheet's choice does.
    Story("StaplingForOneJob")
        .Commands({"ui sheet --device --set FinisherType=LightFinisher"})
        .Print("--set Stapling=TopLeft --pages text")
        .Pjl({"@PJL SET OUTBIN=OUTBIN1", "@PJL SET FINISH=ON", "@PJL SET STAPLE=TOPLEFT",
              "@PJL SET JOBATTR=\"@STLL=STAPLE\""}),
    // Each tray of the paper source list feeds its own cassette; an
    // envelope comes from the bypass tray.
    Story("AutoSelectTray").Print("--pages text").Source(kAutoSelect),
    Story("Tray1")
        .Commands({"ui sheet --set InputBin=Tray1"})
        .Print("--pages text,text")
        .Sheets(2)
        .Source(kUpperCassette),
    Story("Tray2").Commands({"ui sheet --set InputBin=Tray2"}).Print("--pages text").Source(kLowerCassette),
    Story("Tray3").Commands({"ui sheet --set InputBin=Tray3"}).Print("--pages text").Source(kThirdCassette),
    Story("BypassTray").Commands({"ui sheet --set InputBin=Bypass"}).Print("--pages text").Source(kMultiPurposeTray),
    Story("HighCapacityFeeder")
        .Commands({"ui sheet --device --set HCFTray=HCF1", "ui sheet --set InputBin=HCF"})
        .Print("--pages text")
        .Source(kFirstExternalTray),
    Story("EnvelopeFromTheBypassTray")
        .Commands({"ui sheet --set PaperType=Envelope"})
        .Print("--pages text")
        .Pjl({"@PJL SET JOBATTR=\"@APSP=ENVELOPE\""})
        .Source(kMultiPurposeTray),
    // Uncollated copies are the printer's copies of each page.
    Story("ThreeUncollatedCopies")
        .Commands({"ui sheet --set Copies=3 --set Collate=Off"})
        .Print("--pages text")
        .Pjl({"@PJL SET COPIES=3", "@PJL SET QTY=1"}),
    // The punch edge is the two-staple edge (left by default), the hole count
    // the punch chosen.
    Story("TwoHoles")
        .Commands({"ui sheet --device --set FinisherType=LightFinisher", "ui sheet --set HolePunchingSettings=2_Holes"})
        .Print("--pages text")
        .Pjl({"@PJL SET FINISH=ON", "@PJL SET PUNCH=LEFT", "@PJL SET JOBATTR=\"@PNHN=TWO\""}),
    Story("TwoOrFourHoles")
        .Commands(
            {"ui sheet --device --set FinisherType=LightFinisher", "ui sheet --set HolePunchingSettings=2_4_Holes"})
        .Print("--pages text")
        .Pjl({"@PJL SET FINISH=ON", "@PJL SET PUNCH=LEFT", "@PJL SET JOBATTR=\"@PNHN=FOUR\""}),
    Story("ThreeHoles")
        .Commands({"ui sheet --device --set FinisherType=LightFinisher", "ui sheet --set HolePunchingSettings=3_Holes"})
        .Print("--pages text")
        .Pjl({"@PJL SET FINISH=ON", "@PJL SET PUNCH=LEFT", "@PJL SET JOBATTR=\"@PNHN=THREE\""}),
    Story("NoHoles")
        .Commands({"ui sheet --device --set FinisherType=LightFinisher"})
        .Print("--pages text")
        .Pjl({"@PJL SET PUNCH=NONE"})
        .NoPjl({"@PJL SET JOBATTR=\"@PNHN="}),
    Story("BiFold")
        .Commands(
            {"ui sheet --device --set FinisherType=FinisherWren", "ui sheet --set FoldingType=BiFoldSingleInside"})
        .Print("--pages text")
        .Pjl({"@PJL SET FINISH=ON", "@PJL SET JOBATTR=\"@FOLD=BIFOLDINSIDE\""}),
    Story("TriFoldPrintedInside")
        .Commands(
            {"ui sheet --device --set FinisherType=FinisherWren", "ui sheet --set FoldingType=CTriFoldSingleInside"})
        .Print("--pages text")
        .Pjl({"@PJL SET FINISH=ON", "@PJL SET JOBATTR=\"@FOLD=LETTERCFOLDINSIDE\""}),
    Story("ZFoldHalfSheet")
        .Commands({"ui sheet --device --set FinisherType=FinisherWren", "ui sheet --set FoldingType=ZFoldHalfSheet"})
        .Print("--pages text")
        .Pjl({"@PJL SET FINISH=ON", "@PJL SET JOBATTR=\"@FOLD=ZFOLDLEFT\""}),
    Story("NoFold")
        .Commands({"ui sheet --device --set FinisherType=FinisherWren"})
        .Print("--pages text")
        .Pjl({"@PJL SET FINISH=NONE", "@PJL SET JOBATTR=\"@FOLD=OFF\""}),
    // 1200 dpi is the high-resolution image quality: one bit per pixel, and
    // the photo processing of that quality.
    Story("Resolution1200")
        .Commands({"ui sheet --set Resolution=DPI1200"})
        .Print("--pages text")
        .Pjl({"@PJL SET RESOLUTION=1200", "@PJL SET BITSPERPIXEL=1", "@PJL SET IMAGEADAPT=ON",
              "@PJL SET JOBATTR=\"@TCPR=1\"", "@PJL SET JOBATTR=\"@ICPR=1\""})
        .NoPjl({"@PJL SET JOBATTR=\"@TUCR="})
        .Resolution(1200),
    Story("Resolution600")
        .Print("--pages text")
        .Pjl({"@PJL SET RESOLUTION=600", "@PJL SET BITSPERPIXEL=8", "@PJL SET IMAGEADAPT=ON"})
        .Resolution(600),
    Story("Transparency")
        .Commands({"ui sheet --set PaperType=OHP"})
        .Print("--pages text")
        .Pjl({"@PJL SET JOBATTR=\"@APSP=TRANSPARENCY\""}),
    Story("Labels")
        .Commands({"ui sheet --set PaperType=Label"})
        .Print("--pages text")
        .Pjl({"@PJL SET JOBATTR=\"@APSP=LABELPAPER\""}),
    Story("Letterhead")
        .Commands({"ui sheet --set PaperType=LetterHead"})
        .Print("--pages text")
        .Pjl({"@PJL SET JOBATTR=\"@APSP=LETTERHEAD\""}),
    // The colour correction is the image type of the colour processing:
    // photos, presentations, or the standard processing when it is off.
    Story("ColourCorrectionPhotos")
        .Commands({"ui sheet --set ColorCorrection=Photo"})
        .Print("--pages photo")
        .Pjl({"@PJL SET JOBATTR=\"@TCPR=22\"", "@PJL SET JOBATTR=\"@GCPR=22\"", "@PJL SET JOBATTR=\"@ICPR=22\"",
              "@PJL SET JOBATTR=\"@IUCR=22\""}),
    Story("ColourCorrectionPresentations")
        .Commands({"ui sheet --set ColorCorrection=Presentation"})
        .Print("--pages photo")
        .Pjl({"@PJL SET JOBATTR=\"@TCPR=26\"", "@PJL SET JOBATTR=\"@GCPR=26\"", "@PJL SET JOBATTR=\"@ICPR=27\"",
              "@PJL SET JOBATTR=\"@IUCR=27\""}),
    Story("ColourCorrectionOff")
        .Commands({"ui sheet --set ColorCorrection=Off"})
        .Print("--pages photo")
        .Pjl({"@PJL SET JOBATTR=\"@TCPR=24\"", "@PJL SET JOBATTR=\"@GCPR=24\"", "@PJL SET JOBATTR=\"@ICPR=25\"",
              "@PJL SET JOBATTR=\"@IUCR=25\""}),
    // The paper list's sizes below its first rows are chosen as the others.
    Story("EnvelopeSizeChosenInTheSheet")
        .Commands({"ui sheet --set PaperSize=Env10"})
        .Print("--pages text")
        .Media("com10"),
    Story("EnvelopeDLChosenInTheSheet").Commands({"ui sheet --set PaperSize=EnvDL"}).Print("--pages text").Media("dl"),
    // The custom width and length are typed into the item tree's lines.
    Story("CustomSizeTypedInTheTree")
        .Commands({"ui sheet --set CustomPageWidth=2500 --set CustomPageLength=3000"})
        .Print("--set PaperSize=SpecifySize --pages text")
        .Media("custom"),
    // Taking the finisher away takes its finishing with it.
    Story("FinisherRemovedAfterStapling")
        .Commands({"ui sheet --device --set FinisherType=FinisherWren",
                   "ui sheet --set Stapling=TopLeft --set HolePunchingSettings=2_Holes",
                   "ui sheet --device --set FinisherType=None"})
        .Print("--pages text")
        .Pjl({"@PJL SET FINISH=NONE", "@PJL SET STAPLE=NONE", "@PJL SET PUNCH=NONE"})
        .NoPjl({"@PJL SET JOBATTR=\"@STLL=", "@PJL SET JOBATTR=\"@PNHN="}),
    // The document's name and the user who prints it reach the header: the
    // document-name comment and the login user name.
    Story("DocumentAndUserNames")
        .Print("--pages text --document 'Quarterly report' --user alice")
        .Pjl({"@PJL COMMENT DNAME=Quarterly report", "@PJL SET JOBATTR=\"@LUNA=alice\""}),
    // A personal form saved in the custom size dialog is chosen in the sheet
    // and printed on its own size.
    // Its 2100 x 3500 tenths of a millimetre are 210 x 350 mm.
    Story("PersonalFormChosen")
        .Commands({"ui forms save Long 2100 3500", "ui sheet --set PaperSize=QVL_1"})
        .Print("--pages text")
        .Media("custom")
        .CustomSize(210, 350, kMillimetre),
    // A job owner: the printer's accounting is chosen on the device sheet,
    // the user types the owner's name and password in the accounting dialog
    // the Basic tab opens, and the job carries the name, the password only
    // in its protected form, and the user who printed it.
    Story("JobOwnerTypedInTheAccountingDialog")
        .Commands({"ui sheet --device --press BTN_T001_Accounting --set AccountingSystem=Standard "
                   "--type EDT_D001_JobOwnerName=admin",
                   "ui sheet --press BTN_T013_JobTypeSetup --type EDT_D001_JobOwnerName=alice "
                   "--type EDT_D001_JobOwnerNamePassword=s3cret --type EDT_D001_AccountID=A100"})
        .Print("--pages text --document 'Budget' --user erin")
        .Pjl({"@PJL SET JOBATTR=\"@JOAU=alice\"", "@PJL SET JOBATTR=\"@DAID=A100\"",
              "@PJL SET JOBATTR=\"@JOAD=\"", "@PJL SET JOBATTR=\"@LUNA=erin\"", "@PJL COMMENT DNAME=Budget"})
        .NoPjl({"@PJL SET JOBATTR=\"@JOEP=\"\"", "@PJL SET JOBATTR=\"@ACID="})
        .Secret("s3cret"),
    // With the login name as the job owner, the owner is the user the
    // spooler prints for.
    Story("JobOwnerIsTheLoginName")
        .Commands({"ui sheet --device --press BTN_T001_Accounting --set AccountingSystem=Standard "
                   "--type EDT_D001_JobOwnerName=admin",
                   "ui sheet --press BTN_T013_JobTypeSetup --set SpecifyJobOwnerName_User=LoginName"})
        .Print("--pages text --user erin")
        .Pjl({"@PJL SET JOBATTR=\"@JOAU=erin\"", "@PJL SET JOBATTR=\"@JOEP=\""}),
    // A job owner given for one job.
    Story("JobOwnerForOneJob")
        .Commands({"ui sheet --device --press BTN_T001_Accounting --set AccountingSystem=Standard "
                   "--type EDT_D001_JobOwnerName=admin"})
        .Print("--pages text --set JobOwnerName_User=bob")
        .Pjl({"@PJL SET JOBATTR=\"@JOAU=bob\""}),
    // Without accounting no job owner goes out, whatever name is typed.
    Story("NoJobOwnerWithoutAccounting")
        .Commands({"ui sheet --press BTN_T013_JobTypeSetup --type EDT_D001_JobOwnerName=alice"})
        .Print("--pages text")
        .NoPjl({"@PJL SET JOBATTR=\"@JOAU=", "@PJL SET JOBATTR=\"@JOEP=", "@PJL SET JOBATTR=\"@DAID="}),
    // A tray chosen for one job: the job is whole and names the tray.
    Story("TrayForOneJob")
        .Print("--pages text,text --set InputBin=Tray2")
        .Pjl({"@PJL SET JOBATTR=\"@INPT=INTRAY2\""})
        .Sheets(2),
};

using qvtest::PjlLines;
using qvtest::Quote;
using qvtest::RunHost;
using qvtest::RunScript;

// A row is shown by its name.
void PrintTo(const Story& story, std::ostream* out) { *out << story.name; }

class StoryTest : public ::testing::TestWithParam<Story> {};

TEST_P(StoryTest, TheJobCarriesWhatTheUserChose) {
  const Story& story = GetParam();
  const std::filesystem::path drive =
      std::filesystem::temp_directory_path() / ("qvhost-story-" + std::string(story.name) + "-" +
                                                std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(drive);
  std::string log;
  for (const std::string& command : story.commands) {
    ASSERT_TRUE(RunHost(drive.string(), command, &log)) << command << "\n" << log;
  }
  const std::filesystem::path job = drive / "job.pxl";
  ASSERT_TRUE(RunHost(drive.string(), "print " + story.print + " --output " + Quote(job.string()), &log)) << log;
  std::ifstream in(job, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const pclxl::CheckReport report = pclxl::CheckJob(bytes);
  const pclxl::Decoded& decoded = report.decoded;
  ASSERT_TRUE(decoded.ok) << decoded.error;

  const std::vector<std::string> lines = PjlLines(decoded.pjl);
  for (const std::string& wanted : story.pjl) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << "no " << wanted << " in\n" << decoded.pjl;
  }
  for (const std::string& unwanted : story.no_pjl) {
    for (const std::string& line : lines) EXPECT_NE(line.rfind(unwanted, 0), 0u) << line;
  }
  pclxl::JobExpectation expected;
  expected.pages = story.sheets;
  expected.media_name = story.media;
  expected.orientation_name = story.orientation;
  expected.colour = story.colour;
  EXPECT_EQ(pclxl::CompareWith(report, expected), std::vector<std::string>{});
  if (story.resolution >= 0) {
    const std::vector<const pclxl::Operation*> sessions = decoded.All(pclxl::op::kBeginSession);
    ASSERT_EQ(sessions.size(), 1u);
    const pclxl::Value* units = sessions[0]->Find(pclxl::attr::kUnitsPerMeasure);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->ToString(),
              "uint16_xy(" + std::to_string(story.resolution) + "," + std::to_string(story.resolution) + ")");
  }
  if (story.source >= 0) {
    for (const pclxl::Operation* page : decoded.All(pclxl::op::kBeginPage)) {
      const pclxl::Value* source = page->Find(pclxl::attr::kMediaSource);
      ASSERT_NE(source, nullptr) << "a BeginPage without MediaSource";
      EXPECT_EQ(source->Int(), story.source);
    }
  }
  if (story.custom_units >= 0) {
    for (const pclxl::CheckedPage& page : report.pages) {
      EXPECT_EQ(page.custom_units, story.custom_units);
      EXPECT_DOUBLE_EQ(page.custom_width, story.custom_width);
      EXPECT_DOUBLE_EQ(page.custom_height, story.custom_length);
    }
  }
  if (story.overlay) {
    EXPECT_EQ(decoded.All(pclxl::op::kExecStream).size(), report.pages.size())
        << "each page executes the overlay's stream";
  }
  if (story.secret) {
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find(story.secret), std::string::npos) << "the job holds \"" << story.secret << "\" in clear";
  }
  if (story.drawn_text) {
    bool drawn = false;
    for (const pclxl::Operation* op : decoded.All(pclxl::op::kText)) {
      const pclxl::Value* characters = op->Find(pclxl::attr::kTextData);
      drawn = drawn || (characters && characters->Text().find(story.drawn_text) != std::string::npos);
    }
    EXPECT_TRUE(drawn) << "no text \"" << story.drawn_text << "\" is drawn";
  }
  std::filesystem::remove_all(drive);
}

// The rows that run, and those that wait (their instantiation's name makes
// them disabled).
std::vector<Story> Rows(bool waiting) {
  std::vector<Story> rows;
  for (const Story& story : kStories)
    if ((story.waits_for != nullptr) == waiting) rows.push_back(story);
  return rows;
}

std::string RowName(const ::testing::TestParamInfo<Story>& row) { return row.param.name; }

INSTANTIATE_TEST_SUITE_P(SamplePrinter, StoryTest, ::testing::ValuesIn(Rows(false)), RowName);
INSTANTIATE_TEST_SUITE_P(DISABLED_SamplePrinterWaiting, StoryTest, ::testing::ValuesIn(Rows(true)), RowName);

// A text page in the default font mode names the printer's resident fonts
// only: the interpreter reads the job without substituting a font.
TEST(SamplePrinterFonts, ATextPageNamesOnlyFontsThePrinterHolds) {
  if (!std::filesystem::exists(QV_GPCL6)) GTEST_SKIP() << "no PCL XL interpreter at " << QV_GPCL6;
  const std::filesystem::path drive =
      std::filesystem::temp_directory_path() /
      ("qvhost-fonts-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(drive);
  const std::filesystem::path job = drive / "job.pxl";
  std::string log;
  ASSERT_TRUE(RunHost(drive.string(), "print --pages text --output " + Quote(job.string()), &log)) << log;
  std::ifstream in(job, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const pclxl::Decoded decoded = pclxl::Decode(bytes);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  // The 16-byte names of three of the resident fonts of PCL XL printers.
  const std::vector<std::string> resident = {"Arial           ", "CG Times        ", "Courier         "};
  const std::vector<const pclxl::Operation*> fonts = decoded.All(pclxl::op::kSetFont);
  ASSERT_FALSE(fonts.empty()) << "the text page selects no font";
  for (const pclxl::Operation* font : fonts) {
    const pclxl::Value* name = font->Find(pclxl::attr::kFontName);
    ASSERT_NE(name, nullptr);
    EXPECT_NE(std::find(resident.begin(), resident.end(), name->Text()), resident.end()) << name->Text();
  }
  std::string report;
  EXPECT_TRUE(
      RunScript(Quote(QV_GPCL6) + " -E2 -dNOPAUSE -dBATCH -sDEVICE=nullpage " + Quote(job.string()) + " 2>&1", &report))
      << report;
  EXPECT_EQ(report.find("substituted"), std::string::npos) << report;
  std::filesystem::remove_all(drive);
}

#ifdef QV_QVDDWRITE
// The sample driver's folder copied, with device data that has no media
// source for Tray 1: printing from that tray fails the page, the host names
// the setting, and no job is left behind.
TEST(SamplePrinterTrays, ATrayWithoutAMediaSourceFailsThePageAndLeavesNoJob) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("qvhost-tray-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(root);
  const fs::path folder = root / "driver";
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(fs::path(QV_SOURCE_DIR) / "samples" / "qv-sample"))
    if (entry.is_regular_file() && entry.path().extension() != ".dxdc")
      fs::copy_file(entry.path(), folder / entry.path().filename());
  std::ifstream in(fs::path(QV_SOURCE_DIR) / "samples" / "devdata" / "qvsample.json");
  std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string record = ",\n  {\n   \"kind\": 5,\n   \"id\": 1,\n";
  const std::size_t begin = json.find(record);
  ASSERT_NE(begin, std::string::npos) << "the sample has a media source for Tray 1";
  const std::size_t end = json.find("\n  }", begin + record.size());
  ASSERT_NE(end, std::string::npos);
  json.erase(begin, end + 4 - begin);
  const fs::path trimmed = root / "devdata.json";
  std::ofstream(trimmed) << json;
  std::string log;
  ASSERT_TRUE(RunScript(
      Quote(QV_QVDDWRITE) + " " + Quote(trimmed.string()) + " " + Quote((folder / "qvsample.ddd").string()) + " 2>&1",
      &log))
      << log;

  const fs::path job = root / "job.pxl";
  log.clear();
  EXPECT_FALSE(RunHost((root / "drive").string(),
                       "--driver-folder " + Quote(folder.string()) +
                           " print --set InputBin=Tray1 --pages text --output " + Quote(job.string()),
                       &log));
  EXPECT_NE(log.find("DrvSendPage answered FALSE"), std::string::npos) << log;
  EXPECT_NE(log.find("InputBin=Tray1"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(job)) << "a cut job was written";
  fs::remove_all(root);
}
#endif

}  // namespace
