// The sample printer's settings table: one row per option that the document
// and device sheets offer a user, with what the job must carry for it, each
// printed through qvhost as a user makes it (the choice in the sheet where
// the sheet offers it, else for one job) and read back by the PCL XL checker.
// The options come from the sheets themselves (`qvhost ui sheet --offered`),
// so an option the sample offers without a row fails the table.
//
// Then a seeded sweep: jobs of three options of different features, each
// of which must be a whole job (accepted by the checker, with the pages its
// layout gives and its session ended).
//
// Jobs run in parallel processes, each on a drive folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/pclxl/pclxl_checker.h"
#include "support/pclxl/pclxl_decoder.h"
#include "qvhost_run.h"

namespace {

namespace pclxl = qvtest::pclxl;
using qvtest::PjlLines;
using qvtest::Quote;
using qvtest::RunScript;

// Where a row's choice is made.
enum class Via {
  kSheet,   // the document sheet: `ui sheet --set F=O`, closed with OK
  kDevice,  // the device sheet: `ui sheet --device --set F=O`
  kPrint,   // for one job: `print --set F=O`
  kDialog,  // a dialog a button of the document sheet opens: `ui sheet --press ITEM --set F=O`
  kDeviceDialog,  // a dialog a button of the device sheet opens: `ui sheet --device --press ITEM --set F=O`
};

// What the job carries; each fact is checked when given.
struct Effect {
  std::vector<std::string> pjl;     // whole lines of the PJL header
  std::vector<std::string> no_pjl;  // beginnings of lines the header must not hold
  int pages = 1;                    // pages of the stream
  int media_size = -2;              // the MediaSize enumeration of every page; -1 a custom size; -2 any
  std::string orientation;          // the printed orientation of every page
  int colour = -1;                  // 1: every page used colour, 0: none did
  int resolution = 0;               // the session's units per inch
  bool as_default = false;          // no job effect: the header and the pages are the default job's
  bool not_default = false;         // the header or the pages differ from the default job's
  int extra_texts = 0;              // at least this many more texts drawn than the default job draws
  std::vector<int> sources;         // the MediaSource value of each page, in order
  std::vector<int> in_trays;        // the INTRAY code of each page line of the job information, in order
  double custom_width = 0;          // every page's CustomMediaSize in millimetres, when given
  double custom_length = 0;
  std::string secret;               // a text typed in a protected box, which the job's bytes must not hold

  Effect Pjl(std::vector<std::string> v) const { return Set(&Effect::pjl, std::move(v)); }
  Effect NoPjl(std::vector<std::string> v) const { return Set(&Effect::no_pjl, std::move(v)); }
  Effect Pages(int v) const { return Set(&Effect::pages, v); }
  Effect MediaSize(int v) const { return Set(&Effect::media_size, v); }
  Effect Orientation(std::string v) const { return Set(&Effect::orientation, std::move(v)); }
  Effect Colour(int v) const { return Set(&Effect::colour, v); }
  Effect Resolution(int v) const { return Set(&Effect::resolution, v); }
  Effect AsDefault() const { return Set(&Effect::as_default, true); }
  Effect NotDefault() const { return Set(&Effect::not_default, true); }
  Effect ExtraTexts(int v) const { return Set(&Effect::extra_texts, v); }
  Effect Sources(std::vector<int> v) const { return Set(&Effect::sources, std::move(v)); }
  Effect InTrays(std::vector<int> v) const { return Set(&Effect::in_trays, std::move(v)); }
  Effect Secret(std::string v) const { return Set(&Effect::secret, std::move(v)); }
  Effect CustomSize(double width, double length) const {
    return Set(&Effect::custom_width, width).Set(&Effect::custom_length, length);
  }

 private:
  template <typename T>
  Effect Set(T Effect::*field, T value) const {
    return qvtest::WithField(*this, field, std::move(value));
  }
};

struct Row {
  std::string feature;
  std::string option;  // "" for a number or text feature: `value` is typed
  Via via = Via::kSheet;
  Effect effect;
  std::string value;               // what is typed for a number or text feature
  std::vector<std::string> setup;  // qvhost command lines before the choice
  std::string pages = "text";      // the document's pages
  std::string extra;               // more print arguments the choice needs (a secure job's passcode)
  std::string press;               // the button that opens the row's dialog (Via::kDialog, kDeviceDialog)
  std::string then;                // what the sheet's or the dialog's command goes on with after the choice
  std::string box;                 // the item whose box `value` is typed into (Via::kDialog)
  std::string why_none;            // for a row without a job effect: why
  std::string waits_for;           // why the row cannot pass yet ("" when it runs)
};

constexpr char kPortrait[] = "ePortraitOrientation";
constexpr char kLandscape[] = "eLandscapeOrientation";
constexpr char kFinisher[] = "ui sheet --device --set FinisherType=FinisherWren";

std::string JobAttr(const std::string& attribute) { return "@PJL SET JOBATTR=\"@" + attribute + "\""; }
// The beginning of a job attribute's line, whatever its value.
std::string AttrPrefix(const std::string& code) { return "@PJL SET JOBATTR=\"@" + code + "="; }

// Row makers, so that a row reads as the feature, its option and its effect.
Row Option(std::string feature, std::string option, Effect effect, Via via = Via::kSheet) {
  Row row;
  row.feature = std::move(feature);
  row.option = std::move(option);
  row.effect = std::move(effect);
  row.via = via;
  return row;
}
Row NoEffect(std::string feature, std::string option, std::string why, Via via = Via::kPrint) {
  Row row = Option(std::move(feature), std::move(option), Effect().AsDefault(), via);
  row.why_none = std::move(why);
  return row;
}
Row With(Row row, std::vector<std::string> setup) {
  row.setup = std::move(setup);
  return row;
}
Row Pages(Row row, std::string pages) {
  row.pages = std::move(pages);
  return row;
}
[[maybe_unused]] Row Waits(Row row, std::string why) {
  row.waits_for = std::move(why);
  return row;
}
Row Typed(Row row, std::string value) {
  row.value = std::move(value);
  return row;
}

Effect Lines(std::vector<std::string> pjl, int pages = 1) { return Effect().Pjl(std::move(pjl)).Pages(pages); }
Effect Media(int size) { return Effect().MediaSize(size); }

// The PCL XL MediaSize enumeration.
constexpr int kLetter = 0, kLegal = 1, kA4 = 2, kExecutive = 3, kLedger = 4, kA3 = 5, kCom10 = 6, kC5 = 8, kDl = 9,
              kJisB4 = 10, kJisB5 = 11, kA5 = 16, kA6 = 17, kCustom = -1;
// The PCL XL MediaSource enumeration of the sample's trays (the feeder is the
// first tray past the named ones).
constexpr int kAutoSelect = 1, kMultiPurposeTray = 3, kUpperCassette = 4, kLowerCassette = 5, kThirdCassette = 7,
              kFirstExternalTray = 8;
// The job information's INTRAY codes of the sample's trays (the automatic
// choice, tray 1, 2, 3, the bypass tray; the feeder's number has none).
constexpr int kInAuto = 0, kInTray1 = 1, kInTray2 = 2, kInTray3 = 3, kInBypass = 5, kInUnlisted = 32768;

std::vector<Row> Table() {
  std::vector<Row> rows;
  auto add = [&rows](Row row) { rows.push_back(std::move(row)); };

  // --- Basic -----------------------------------------------------------------
  // Copies and collation: COPIES and QTY from the copies, collated by the
  // device when the job asks for it.
  add(Typed(Option("Copies", "", Lines({"@PJL SET COPIES=1", "@PJL SET QTY=3"})), "3"));
  add(With(Option("Collate", "On", Lines({"@PJL SET COPIES=1", "@PJL SET QTY=3"})), {"ui sheet --set Copies=3"}));
  add(With(Option("Collate", "Off", Lines({"@PJL SET COPIES=3", "@PJL SET QTY=1"})), {"ui sheet --set Copies=3"}));
  // Paper sizes: the page's media size.
  const std::pair<const char*, int> sizes[] = {{"Letter", kLetter},
                                               {"Legal", kLegal},
                                               {"Executive", kExecutive},
                                               {"Statement", kCustom},
                                               {"Tabloid", kLedger},
                                               {"A3", kA3},
                                               {"A4", kA4},
                                               {"A5", kA5},
                                               {"A6", kA6},
                                               {"B4", kJisB4},
                                               {"B5", kJisB5}};
  for (const auto& [size, media] : sizes) add(Option("PaperSize", size, Media(media)));
  const std::pair<const char*, int> envelopes[] = {{"Env10", kCom10}, {"EnvDL", kDl}, {"EnvC5", kC5}};
  for (const auto& [size, media] : envelopes) add(Option("PaperSize", size, Media(media)));
  // The output size: the A4 page fitted to the paper chosen, which the
  // sheets are begun on; the paper's own size leaves it on A4.
  add(Option("OutputPaperSize", "SameAsPaperSize", Media(kA4)));
  add(Option("OutputPaperSize", "Letter", Media(kLetter)));
  add(Option("OutputPaperSize", "A3", Media(kA3)));
  add(Option("OutputPaperSize", "A4", Media(kA4)));
  // Custom Size chosen in the paper list opens its dialog, in which the
  // width and length are typed (in inches, the dialog's units here) before
  // OK: 8 x 14 inches are 203.2 x 355.6 mm.
  {
    Row custom = Option("PaperSize", "SpecifySize", Media(kCustom).CustomSize(203.2, 355.6));
    custom.then = "--type SPN_D034_CustomPageWidth=8 --type SPN_D034_CustomPageLength=14";
    add(custom);
  }
  // Colour: the render mode line for automatic colour and grey; the pages'
  // colour space.
  add(Pages(Option("OutputColor", "Auto", Effect().Pjl({"@PJL SET RENDERMODE=COLOR"}).Colour(1)), "photo"));
  add(Pages(Option("OutputColor", "Gray", Effect().Pjl({"@PJL SET RENDERMODE=GRAYSCALE"}).Colour(0)), "photo"));
  add(Pages(Option("OutputColor", "Color", Effect().NoPjl({"@PJL SET RENDERMODE="}).Colour(1)), "photo"));
  // Two-sided printing.
  add(Pages(Option("Duplex", "None", Lines({"@PJL SET DUPLEX=OFF", "@PJL SET BINDING=LONGEDGE"}, 2)), "text,text"));
  add(Pages(Option("Duplex", "DuplexLongEdge", Lines({"@PJL SET DUPLEX=ON", "@PJL SET BINDING=LONGEDGE"}, 2)),
            "text,text"));
  add(Pages(Option("Duplex", "DuplexShortEdge", Lines({"@PJL SET DUPLEX=ON", "@PJL SET BINDING=SHORTEDGE"}, 2)),
            "text,text"));

  // --- Paper/Output ----------------------------------------------------------
  // The paper type's code in the APSP attribute.
  add(Option("PaperType", "Plain", Lines({JobAttr("APSP=NORMAL")})));
  add(Option("PaperType", "Recycled", Lines({JobAttr("APSP=RECYCLE")})));
  add(Option("PaperType", "Thick1", Lines({JobAttr("APSP=THICK")})));
  add(Option("PaperType", "Thick2", Lines({JobAttr("APSP=SUPERTHICK")})));
  add(Option("PaperType", "OHP", Lines({JobAttr("APSP=TRANSPARENCY")})));
  add(Option("PaperType", "Label", Lines({JobAttr("APSP=LABELPAPER")})));
  add(Option("PaperType", "LetterHead", Lines({JobAttr("APSP=LETTERHEAD")})));
  add(Option("PaperType", "Envelope", Lines({JobAttr("APSP=ENVELOPE")})));
  // The output method chooses the output bin (face up: the side tray; face
  // down, without a finisher: the centre tray, the main tray; the large
  // stack: the finisher's tray), which the OUTBIN line names.
  add(NoEffect("OutputMethod", "None", "the output bin of the finishing, the main tray", Via::kSheet));
  add(Option("OutputMethod", "FaceDown", Lines({"@PJL SET OUTBIN=MAINTRAY", JobAttr("PODR=NORMAL")})));
  add(Option("OutputMethod", "FaceUp", Lines({"@PJL SET OUTBIN=SIDETRAY", JobAttr("PODR=NORMAL")})));
  add(With(Option("OutputMethod", "LargeStack", Lines({"@PJL SET OUTBIN=OUTBIN1", JobAttr("PODR=NORMAL")})),
           {"ui sheet --device --set FinisherType=LightFinisher"}));
  add(Option("Orientation", "Portrait", Effect().Orientation(kPortrait)));
  add(Option("Orientation", "Landscape", Effect().Orientation(kLandscape)));
  add(NoEffect("PaperSummary", "None", "a read-only summary of the paper choices"));
  add(NoEffect("SelectPaper", "None", "a button that opens the paper menu"));
  add(NoEffect("OpenCustomSize", "None", "a button that opens the custom paper size dialog"));

  // --- Trays/Finishing -------------------------------------------------------
  // The input tray's INPT attribute (none for the automatic choice, the
  // feeder and the bypass tray, which its map does not name).
  add(Option("InputBin", "Auto", Effect().NoPjl({JobAttr("INPT=")})));
  add(Option("InputBin", "Tray1", Lines({JobAttr("INPT=INTRAY1")})));
  add(Option("InputBin", "Tray2", Lines({JobAttr("INPT=INTRAY2")})));
  add(Option("InputBin", "Tray3", Lines({JobAttr("INPT=INTRAY3")})));
  add(With(Option("InputBin", "HCF", Effect().NoPjl({JobAttr("INPT=")})), {"ui sheet --device --set HCFTray=HCF1"}));
  add(Option("InputBin", "Bypass", Effect().NoPjl({JobAttr("INPT=")})));
  // Staples, with the finisher installed: the position word and the staple
  // kind; the finisher is switched on.
  add(With(Option("Stapling", "Off", Lines({"@PJL SET STAPLE=NONE"})), {kFinisher}));
  const std::pair<const char*, const char*> staples[] = {
      {"TopLeft", "TOPLEFT"}, {"TopRight", "TOPRIGHT"}, {"DualLeft", "LEFTDUAL"}, {"DualTop", "TOPDUAL"}};
  for (const auto& [option, word] : staples) {
    add(With(Option("Stapling", option,
                    Lines({"@PJL SET FINISH=ON", std::string("@PJL SET STAPLE=") + word, JobAttr("STLL=STAPLE")})),
             {kFinisher}));
  }
  // Punching: the punch edge and the hole count.
  add(With(Option("HolePunchingSettings", "None", Effect().Pjl({"@PJL SET PUNCH=NONE"}).NoPjl({JobAttr("PNHN=")})),
           {kFinisher}));
  add(With(Option("HolePunchingSettings", "2_Holes",
                        Lines({"@PJL SET FINISH=ON", "@PJL SET PUNCH=LEFT", JobAttr("PNHN=TWO")})),
                 {kFinisher}));
  add(With(Option("HolePunchingSettings", "2_4_Holes", Lines({"@PJL SET FINISH=ON", "@PJL SET PUNCH=LEFT"})),
                 {kFinisher}));
  add(With(Option("HolePunchingSettings", "3_Holes",
                        Lines({"@PJL SET FINISH=ON", "@PJL SET PUNCH=LEFT", JobAttr("PNHN=THREE")})),
                 {kFinisher}));
  // Folding: the fold attribute.
  add(With(Option("FoldingType", "Off", Effect().NoPjl({"@PJL SET FINISH=ON"})), {kFinisher}));
  add(With(Option("FoldingType", "BiFoldSingleInside", Lines({"@PJL SET FINISH=ON", JobAttr("FOLD=BIFOLDINSIDE")})), {kFinisher}));
  add(With(Option("FoldingType", "CTriFoldSingleInside", Lines({"@PJL SET FINISH=ON", JobAttr("FOLD=LETTERCFOLDINSIDE")})),
           {kFinisher}));
  add(With(Option("FoldingType", "ZFoldHalfSheet", Lines({"@PJL SET FINISH=ON", JobAttr("FOLD=ZFOLDLEFT")})),
                 {kFinisher}));
  // Offset stacking: JOBOFFSET and the OCSN attribute.
  add(With(Option("OffsetStacking", "None", Lines({"@PJL SET JOBOFFSET=OFF", JobAttr("OCSN=0")})), {kFinisher}));
  add(With(Option("OffsetStacking", "OffsetPerSet", Effect().Pjl({"@PJL SET JOBOFFSET=SET"}).NoPjl({JobAttr("OCSN=")})),
           {kFinisher}));
  add(With(Option("OffsetStacking", "OffsetPerJob", Effect().Pjl({"@PJL SET JOBOFFSET=ON"}).NoPjl({JobAttr("OCSN=")})),
           {kFinisher}));

  // --- Graphics --------------------------------------------------------------
  add(Option("Resolution", "DPI600", Lines({"@PJL SET RESOLUTION=600"}).Resolution(600)));
  add(Option("Resolution", "DPI1200", Lines({"@PJL SET RESOLUTION=1200"}).Resolution(1200)));
  add(Option("TonerSave", "On", Lines({"@PJL SET ECONOMODE=ON"})));
  add(Option("TonerSave", "Off", Lines({"@PJL SET ECONOMODE=OFF"})));

  add(Option("ColorCorrection", "Photo", Lines({JobAttr("TCPR=22"), JobAttr("GCPR=22"), JobAttr("ICPR=22")})));
  add(Option("ColorCorrection", "Presentation", Lines({JobAttr("TCPR=26"), JobAttr("GCPR=26"), JobAttr("ICPR=27")})));
  add(Option("ColorCorrection", "Off", Effect().NoPjl({JobAttr("TCPR=22"), JobAttr("TCPR=26")})));

  // --- Layout/Watermark ------------------------------------------------------
  // Pages per sheet: the sheets of a four-page document and the NLPP word.
  add(Pages(Option("PagesPerSheet", "1", Effect().Pages(4).NoPjl({JobAttr("NLPP=N")})), "text,shapes,text,shapes"));
  const std::pair<const char*, const char*> nups[] = {
      {"2", "N2"}, {"4", "N4"}, {"8", "N8"}, {"9", "N9"}, {"16", "N16"}};
  for (const auto& [option, word] : nups) {
    add(Pages(Option("PagesPerSheet", option,
                     Lines({JobAttr(std::string("NLPP=") + word)}, std::string(option) == "2" ? 2 : 1)),
              "text,shapes,text,shapes"));
  }
  // The watermark slots: the watermark menu's lines in order, the three
  // predefined watermarks first, each drawn on the page; the empty slots and
  // None draw none.
  add(Option("Watermark", "None", Effect().AsDefault()));
  for (const char* slot : {"Slot1", "Slot2", "Slot3"}) add(Option("Watermark", slot, Effect().ExtraTexts(1)));
  for (const char* slot : {"Slot4", "Slot5", "Slot6"})
    add(NoEffect("Watermark", slot, "an empty watermark slot draws nothing", Via::kSheet));

  // --- Advanced: document options ------------------------------------------
  add(Option("JobType", "NormalPrint", Effect().NoPjl({"@PJL SET HOLD="})));
  {
    Row secure = Option("JobType", "SecurePrint",
                        Lines({"@PJL SET HOLD=STORE", "@PJL SET HOLDTYPE=PRIVATE", JobAttr("BANR=OFF")}), Via::kPrint);
    secure.extra = "--set SecurePrintUserID=alice --set SecurePrintPasscode=1234";
    add(secure);
    Row sample = Option("JobType", "SamplePrint", Lines({"@PJL SET HOLD=PROOF"}), Via::kPrint);
    sample.extra = "--set SecurePrintUserID=alice";
    add(sample);
  }
  add(Option("JobType", "DelayedPrint", Lines({JobAttr("BANR=OFF")}), Via::kPrint));
  // A form registration keeps its pages as a form: nothing is spooled.
  {
    Row form = Option("JobType", "Form", Effect().Pages(0), Via::kPrint);
    form.extra = "--set FormName=Letterhead";
    add(form);
  }
  add(Pages(Option("CoverType", "Off", Effect().Pages(3)), "text,shapes,text"));
  // Printed covers: the document's first page is printed on a sheet from
  // the cover tray (the bypass tray unless another is chosen), the others
  // from the job's tray, as the pages' media sources and the job
  // information's page lines say.
  add(Pages(Option("CoverType", "PrintedCovers",
                   Effect()
                       .Pages(3)
                       .Sources({kMultiPurposeTray, kAutoSelect, kAutoSelect})
                       .InTrays({kInBypass, kInAuto, kInAuto})),
            "text,text,text"));
  {
    const char* kPrinted = "ui sheet --set CoverType=PrintedCovers";
    const struct {
      const char* option;
      int source;
      int in_tray;
    } cover_trays[] = {{"Bypass", kMultiPurposeTray, kInBypass},
                       {"Tray2", kLowerCassette, kInTray2},
                       {"Tray3", kThirdCassette, kInTray3},
                       {"HCF", kFirstExternalTray, kInUnlisted}};
    for (const auto& tray : cover_trays) {
      std::vector<std::string> setup = {kPrinted};
      if (std::string(tray.option) == "HCF") setup.insert(setup.begin(), "ui sheet --device --set HCFTray=HCF1");
      add(Pages(With(Option("CoverTray", tray.option,
                            Effect()
                                .Pages(3)
                                .Sources({tray.source, kAutoSelect, kAutoSelect})
                                .InTrays({tray.in_tray, kInAuto, kInAuto})),
                     setup),
                "text,text,text"));
    }
    // Two-sided, the cover's back is printed from the cover tray too.
    add(Pages(With(Option("CoverTray", "Tray1",
                          Effect()
                              .Pages(3)
                              .Sources({kUpperCassette, kUpperCassette, kAutoSelect})
                              .InTrays({kInTray1, kInTray1, kInAuto})),
                   {kPrinted, "ui sheet --set Duplex=DuplexLongEdge"}),
              "text,text,text"));
  }
  // Blank covers: one blank sheet ahead of the document's three pages.
  add(Pages(Option("CoverType", "BlankCovers", Effect().Pages(4)), "text,shapes,text"));
  add(Option("BannerSheet", "Printer", Lines({JobAttr("BANR=DEVICE")})));
  add(Option("BannerSheet", "StartPage", Lines({JobAttr("BANR=START")})));
  add(Option("BannerSheet", "None", Lines({JobAttr("BANR=OFF")})));
  // Page layout: a booklet is printed on both sides, bound on the short
  // edge, two pages to a face; a poster spreads a page over its sheets.
  add(Pages(Option("PageLayout", "Nup", Effect().Pages(4)), "text,shapes,text,shapes"));
  add(Pages(Option("PageLayout", "Booklet",
                   Lines({"@PJL SET DUPLEX=ON", "@PJL SET BINDING=SHORTEDGE"}, 2).Orientation(kLandscape)),
            "text,shapes,text,shapes"));
  add(Pages(Option("PageLayout", "Poster", Effect().Pages(16)), "photo"));
  // A PCL job is laid out as a poster of 2 x 2, 3 x 3 or 4 x 4 sheets: the
  // sheet hides the 1 x 2 poster, and a choice of it leaves the poster at
  // its default of 4 x 4.
  const std::pair<const char*, int> posters[] = {{"1x2", 16}, {"2x2", 4}, {"3x3", 9}, {"4x4", 16}};
  for (const auto& [option, sheets] : posters)
    add(Pages(With(Option("PosterMode", option, Effect().Pages(sheets)), {"ui sheet --set PageLayout=Poster"}),
              "photo"));
  for (const char* option : {"Off", "FoldAndStaple", "Fold"})
    add(Pages(With(Option("BookletFinishing", option, Effect().Pages(2).Pjl({"@PJL SET DUPLEX=ON"})),
                   {"ui sheet --set PageLayout=Booklet"}),
              "text,shapes,text,shapes"));

  // --- Advanced: details -----------------------------------------------------
  add(Typed(NoEffect("CustomPageWidth", "", "read only for the custom paper size, which is not chosen"), "1500"));
  add(Typed(NoEffect("CustomPageLength", "", "read only for the custom paper size, which is not chosen"), "2500"));
  // The order and borders of the pages on an N-up sheet: four pages on one.
  for (const char* option : {"Regular_Horz", "Converse_Horz", "Regular_Vert", "Converse_Vert"})
    add(Pages(With(Option("ImageOrder", option, Lines({JobAttr("NLPP=N4")})), {"ui sheet --set PagesPerSheet=4"}),
              "text,shapes,text,shapes"));
  for (const char* option : {"Off", "On"})
    add(Pages(With(Option("NupBorder", option, Lines({JobAttr("NLPP=N2")}).Orientation(kLandscape)),
                   {"ui sheet --set PagesPerSheet=2"}),
              "text,shapes"));
  // How TrueType text is sent: the text page prints in each way.
  for (const char* option : {"DownloadAsBitmap", "UseTrueTypeFont", "UseTrueTypeFontReplacePrinterFont"})
    add(Pages(Option("TrueTypeFont", option, Effect().Pages(2)), "text,label"));
  for (const char* option : {"Outline", "Bitmap"})
    add(Pages(
        With(Option("TrueTypeDownload", option, Effect().Pages(2)), {"ui sheet --set TrueTypeFont=UseTrueTypeFont"}),
        "text,label"));
  for (const char* option : {"Off", "Lossless", "JPEG"})
    add(Pages(Option("ImageCompression", option, Effect().Pages(2)), "images,pictures"));
  // The watermark's own properties: no watermark is chosen, so none is drawn.
  const char* kNoWatermark = "a property of the watermark, and no watermark is chosen";
  for (const char* feature :
       {"wmID", "wmBitmap", "wmColor", "wmAngle", "wmScale", "wmDensity", "wmHorizontal", "wmVertical"})
    add(Typed(NoEffect(feature, "", kNoWatermark), std::string(feature) == "wmBitmap" ? "x" : "10"));
  // The font, a LOGFONT of 92 bytes in hexadecimal: 48 units high.
  add(Typed(NoEffect("wmLogfont", "", kNoWatermark), "30" + std::string(182, '0')));
  for (const char* option : {"Text", "Bitmap", "TimeStamp"}) add(NoEffect("wmType", option, kNoWatermark));
  for (const char* option : {"DateAndTime", "Date", "Time", "WeekdayDateAndTime", "WeekdayAndDate",
                             "WeekdayDateTimeAndTimeZone", "DateTimeAndTimeZone", "TimeAndTimeZone"})
    add(NoEffect("wmTimeFormat", option, kNoWatermark));
  for (const char* option : {"Off", "Circle", "Square"}) add(NoEffect("wmBorder", option, kNoWatermark));
  for (const char* option : {"Off", "On"}) add(NoEffect("wmRepeatOnWholePage", option, kNoWatermark));
  for (const char* option : {"Overlay", "Transparency", "Background"})
    add(NoEffect("WatermarkOptions", option, kNoWatermark));
  for (const char* option : {"Off", "On"}) add(NoEffect("WatermarkFirstPageOnly", option, kNoWatermark));
  // Turned, mirrored and fitted pages still print one sheet a page.
  add(Option("ImageRotation", "Off", Effect().Orientation(kPortrait)));
  add(Option("ImageRotation", "Portrait", Effect().Pages(1)));
  add(Option("ImageRotation", "Landscape", Effect().Pages(1)));
  for (const char* option : {"False", "True"}) add(Option("MirroringImage", option, Effect().Pages(1)));
  for (const char* option : {"Off", "On"}) add(Option("FitToNewPage", option, Effect().Pages(1)));
  add(Pages(Option("BookletLayout", "Off", Effect().Pages(4)), "text,shapes,text,shapes"));
  add(Pages(Option("BookletLayout", "On", Effect().Pages(2)), "text,shapes,text,shapes"));
  for (const char* option : {"0", "4", "8", "12", "13"})
    add(NoEffect("MinDigitPasscode", option, "the sheet's check of a secure-print passcode's length"));
  add(Typed(NoEffect("FormOverlayName", "", "the overlay's name, read only when the overlay is on"), "Letterhead"));
  add(Option("FormOverlay", "Off", Effect().AsDefault()));
  {
    Row overlay = Pages(With(Option("FormOverlay", "On", Effect().Pages(2).NotDefault(), Via::kPrint),
                             {"print --pages text --set JobType=Form --set FormName=Letterhead --output /dev/null"}),
                        "text,shapes");
    overlay.extra = "--set FormOverlayName=Letterhead";
    add(overlay);
  }
  // The header and footer items: each drawn on the page when on.
  for (const char* item : {"HFUserNameToPrint", "HFUserIDToPrint", "HFDocNameToPrint", "HFPageNumberToPrint",
                           "HFDateToPrint", "HFTimeToPrint"}) {
    add(Option(item, "Off", Effect().AsDefault()));
    add(Option(item, "On", Effect().ExtraTexts(1)));
  }
  add(Pages(Option("PageOrder", "FrontToBack", Effect().Pages(2)), "text,shapes"));
  add(Pages(Option("PageOrder", "BackToFront", Effect().Pages(2)), "text,shapes"));
  const std::pair<const char*, int> layouts[] = {{"None", 4}, {"2Up", 2}, {"4Up", 1},
                                                 {"8Up", 1},  {"9Up", 1}, {"16Up", 1}};
  for (const auto& [option, sheets] : layouts) {
    add(Pages(Option("MultipleUp", option, Effect().Pages(sheets), Via::kPrint), "text,shapes,text,shapes"));
  }
  add(Pages(Option("ColorMode", "Color", Effect().Colour(1)), "photo"));
  // Black and white as the core's colour mode is the plug-in's black and
  // white: the render mode line and grey pages.
  add(Pages(Option("ColorMode", "Mono", Effect().Pjl({"@PJL SET RENDERMODE=GRAYSCALE"}).Colour(0)), "photo"));

  // --- The custom paper size dialog (the Paper/Output tab's button) -----------
  // Its OK chooses the paper of the width and length in its boxes: a custom
  // size once they are changed, else A4's size, which they start with, and
  // so A4.
  auto custom = [](std::string feature, std::string option, int media = kA4) {
    Row row = Option(std::move(feature), std::move(option), Media(media), Via::kDialog);
    row.press = "BTN_T003_CustomSize";
    return row;
  };
  {
    Row width = custom("CustomFormWidth", "", kCustom);
    width.box = "SPN_D052_CustomFormWidth";
    width.value = "8";
    add(width);
    Row length = custom("CustomFormLength", "", kCustom);
    length.box = "SPN_D052_CustomFormLength";
    length.value = "14";
    add(length);
    Row name = custom("CustomFormName", "");
    name.box = "EDT_D052_CustomFormName";
    name.value = "Long";
    add(name);
  }
  for (const char* unit : {"Millimeter", "Inches", "Point"}) add(custom("Units", unit));
  for (const char* type : {"None", "EndopeningEnvelope", "SideopeningEnvelope"})
    add(custom("PaperType_CustomForm", type));
  const char* kFormButton = "a button or check box of the custom size dialog's form list, which keeps forms";
  for (const char* option : {"Off", "On"}) add(NoEffect("AddCustomForm", option, kFormButton));
  for (const char* option : {"On", "Off"}) add(NoEffect("ShareCustomForm", option, kFormButton));
  for (const char* option : {"Disable", "Enable"}) add(NoEffect("SaveCustomForm", option, kFormButton));
  add(NoEffect("DeleteCustomForm", "Off", kFormButton));
  add(NoEffect("OK", "Off", "the dialog's OK button"));
  add(NoEffect("Cancel", "Off", "the dialog's Cancel button"));
  add(Typed(NoEffect("CustomFormListView", "", "the list of the saved forms"), "0"));
  add(Typed(NoEffect("CustomFormSizeInfo", "", "a label with the size limits"), "0"));

  // --- The accounting dialog (the Basic tab's button; the device sheet's) -----
  // The accounting system is the printer's: it is chosen from the device
  // sheet, whose dialog keeps it in the printer's data.  With accounting,
  // the job carries the job owner (JOAU), its password (JOEP, in the
  // protected form the settings keep it in), the domain (JOAD) and the
  // account ID (DAID), the last three also when empty; the billing ID and
  // its password (ACID, ACEP) only when the account is identified by the
  // billing ID, which the sample's default "UserID_AccountID" is not.  The
  // dialog's OK wants a job owner name while its box takes one, so each
  // choice is made with a name typed.
  const std::string kTypeAlice = "--type EDT_D001_JobOwnerName=alice";
  const std::string kStandard =
      "ui sheet --device --press BTN_T001_Accounting --set AccountingSystem=Standard " + kTypeAlice;
  const std::vector<std::string> kAccountLines = {JobAttr("JOAU=alice"), JobAttr("JOEP="), JobAttr("JOAD="),
                                                  JobAttr("DAID=")};
  const std::vector<std::string> kNoAccountLines = {AttrPrefix("JOAU"), AttrPrefix("JOEP"), AttrPrefix("JOAD"),
                                                    AttrPrefix("DAID"), AttrPrefix("ACID"), AttrPrefix("ACEP")};
  auto account = [&](std::string feature, std::string option, Effect effect, Via via = Via::kDialog) {
    Row row = Option(std::move(feature), std::move(option), std::move(effect), via);
    row.press = via == Via::kDeviceDialog ? "BTN_T001_Accounting" : "BTN_T013_JobTypeSetup";
    if (via == Via::kDialog) row.setup = {kStandard};
    return row;
  };
  auto typed = [&](std::string feature, std::string box, std::string value, Effect effect) {
    Row row = account(std::move(feature), "", std::move(effect));
    row.box = std::move(box);
    row.value = std::move(value);
    if (row.box != "EDT_D001_JobOwnerName") row.then = kTypeAlice;
    return row;
  };
  {
    Row none = account("AccountingSystem", "None", Effect().AsDefault().NoPjl(kNoAccountLines), Via::kDeviceDialog);
    none.then = kTypeAlice;
    add(none);
    // The name typed in the device sheet's dialog is the printer's default,
    // not the user's: the user's job has no entered name, and an entered
    // name that is empty goes out as "UnknownUser".
    Row standard = account("AccountingSystem", "Standard",
                           Effect()
                               .Pjl({JobAttr("JOAU=UnknownUser"), JobAttr("JOEP="), JobAttr("JOAD="), JobAttr("DAID=")})
                               .NoPjl({AttrPrefix("ACID")}),
                           Via::kDeviceDialog);
    standard.then = kTypeAlice;
    add(standard);
    // The outside accounting tool is not installed: the list hides its
    // choice, and the system stays as it was.
    Row tool = account("AccountingSystem", "UseTool", Effect().AsDefault().NoPjl(kNoAccountLines), Via::kDeviceDialog);
    tool.then = kTypeAlice;
    tool.why_none = "offered only with the outside accounting tool installed, which this machine lacks";
    add(tool);
  }
  {
    Row entered = account("SpecifyJobOwnerName_User", "EnterName", Effect().Pjl(kAccountLines));
    entered.then = kTypeAlice;
    add(entered);
    // The login name: the user the spooler prints for.
    Row login = account("SpecifyJobOwnerName_User", "LoginName",
                        Effect().Pjl({JobAttr("JOAU=erin"), JobAttr("JOEP=")}).NoPjl({AttrPrefix("JOAU") + "alice"}));
    login.extra = "--user erin";
    add(login);
  }
  add(typed("JobOwnerName_User", "EDT_D001_JobOwnerName", "alice", Effect().Pjl(kAccountLines)));
  add(Typed(NoEffect("JobOwnerName_LoginName", "",
                     "the read-only box that shows the login name while the job owner is the login name"),
            "x"));
  // The password goes out only in the settings' protected form: never the
  // text typed, and not empty.
  add(typed("JobOwnerNamePassword_User", "EDT_D001_JobOwnerNamePassword", "s3cret",
            Effect().Pjl({JobAttr("JOAU=alice")}).NoPjl({JobAttr("JOEP=")}).Secret("s3cret")));
  add(typed("DomainID_User", "EDT_D001_DomainID", "corp",
            Effect().Pjl({JobAttr("JOAU=alice"), JobAttr("JOAD=corp")})));
  add(typed("AccountID_User", "EDT_D001_AccountID", "A100",
            Effect().Pjl({JobAttr("JOAU=alice"), JobAttr("DAID=A100")})));
  add(typed("BillingID_User", "EDT_D001_BillingID", "B7",
            Effect().Pjl(kAccountLines).NoPjl({AttrPrefix("ACID"), AttrPrefix("ACEP")})));
  {
    // The password box takes text once a billing ID is typed.
    Row billing = typed("BillingIDPassword_User", "EDT_D001_BillingID", "B7",
                        Effect().Pjl(kAccountLines).NoPjl({AttrPrefix("ACID"), AttrPrefix("ACEP")}).Secret("b1ll"));
    billing.then = kTypeAlice + " --type EDT_D001_BillingIDPassword=b1ll";
    add(billing);
  }
  add(NoEffect("AccountingDefaults", "None", "the dialog's button that puts its entries back to their defaults"));
  add(NoEffect("OpenAccounting", "None", "a button that opens the accounting dialog"));

  // --- The watermark menu and its edit dialog (the Layout/Watermark tab) -------
  for (const char* item : {"NewWatermark", "EditWatermark", "DeleteWatermark"})
    add(NoEffect(item, "None", "an entry of the watermark menu, which opens the edit dialog or deletes one"));
  for (const char* option : {"Confidential", "Draft", "Copy"})
    add(NoEffect("WaterMarkDefaultList", option, "the edit dialog's list, which fills the dialog's boxes"));
  add(Typed(NoEffect("wmName", "", kNoWatermark), "Mine"));
  add(Typed(NoEffect("wmText", "", kNoWatermark), "MINE"));
  for (const char* option :
       {"LeftTop", "Top", "RightTop", "Left", "Center", "Right", "LeftBottom", "Bottom", "RightBottom"})
    add(NoEffect("wmPosition", option, kNoWatermark));

  // --- Special Pages -----------------------------------------------------------
  for (const char* button :
       {"OpenAddCovers", "OpenAddInserts", "OpenAddExceptions", "SpecialPagesEdit", "SpecialPagesDelete",
        "SpecialPagesDeleteAll", "SpecialPagesUndo", "IncreasePageOrder", "DecreasePageOrder", "SpecialPagesHelp"})
    add(NoEffect(button, "None", "a button of the special pages list"));
  add(Typed(NoEffect("SpecialPagesSummary", "", "the list of the special pages, which holds none"), "0"));

  // --- Device sheet --------------------------------------------------------
  // Installed options change what the sheet offers, not a job that uses none.
  for (const char* option : {"False", "True"}) {
    add(NoEffect("DuplexOption", option, "the duplex unit; the job is one-sided", Via::kDevice));
    add(NoEffect("SideOutputTray", option, "the side tray; the job does not choose it", Via::kDevice));
    add(NoEffect("HardDisk", option, "the hard disk; the job is not held", Via::kDevice));
  }
  for (const char* option : {"None", "HCF1"})
    add(NoEffect("HCFTray", option, "the feeder; the job does not choose it", Via::kDevice));
  for (const char* option : {"1024MB", "2048MB", "4096MB"})
    add(NoEffect("InstalledMemory", option, "the printer's memory, which no job line names", Via::kDevice));
  // The finisher: installed, it switches finishing on when a finishing is
  // chosen; removed after a staple was chosen, the staple goes with it.
  add(With(Option("FinisherType", "None",
                        Effect().Pjl({"@PJL SET FINISH=NONE", "@PJL SET STAPLE=NONE"}).NoPjl({JobAttr("STLL=")}),
                        Via::kDevice),
                 {kFinisher, "ui sheet --set Stapling=TopLeft"}));
  add(Option("FinisherType", "LightFinisher", Lines({"@PJL SET OUTBIN=MAINTRAY", "@PJL SET FINISH=NONE"}),
             Via::kDevice));
  add(Option("FinisherType", "FinisherWren", Lines({"@PJL SET FINISH=NONE", "@PJL SET STAPLE=NONE"}), Via::kDevice));
  return rows;
}

std::string Host(const std::filesystem::path& drive, const std::string& command) {
  return qvtest::HostLine(drive.string(), command);
}

// The header lines that differ from job to job whatever its settings (the
// date and time comments).
bool Varies(const std::string& line) { return line.rfind("@PJL COMMENT", 0) == 0; }

std::vector<std::string> Comparable(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(kept), [](const std::string& l) { return !Varies(l); });
  return kept;
}

// A printed job as the checker reads it.
struct Job {
  bool printed = false;
  std::string log;
  pclxl::CheckReport report;
  std::vector<std::string> lines;  // the header's PJL lines
  std::vector<int> sources;        // each page's MediaSource (-1 for none)
  std::vector<int> in_trays;       // the INTRAY code of each page line of the trailer's job information
  int resolution = 0;
  bool session_ended = false;
  std::size_t bytes = 0;
  std::string text;  // the job's bytes
};

std::size_t Texts(const Job& job) { return job.report.decoded.All(pclxl::op::kText).size(); }

// Runs the commands, then a print of the pages, on a fresh drive folder.
// A fresh drive folder is removed before and after; a kept one (which the
// job's commands do not change, as a print for one job does not) serves
// again, with the description's cache it holds.
Job PrintJob(const std::string& name, const std::vector<std::string>& commands, const std::string& print,
             bool keep_drive = false) {
  const std::filesystem::path drive =
      std::filesystem::temp_directory_path() / ("qvhost-table-" + name + "-" + std::to_string(::getpid()));
  if (!keep_drive) std::filesystem::remove_all(drive);
  Job job;
  std::string script;
  for (const std::string& command : commands) script += Host(drive, command) + " >/dev/null && ";
  const std::filesystem::path file = drive / "job.pxl";
  script += Host(drive, "print " + print + " --output " + Quote(file.string()));
  job.printed = RunScript(script, &job.log);
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  job.bytes = bytes.size();
  job.text.assign(bytes.begin(), bytes.end());
  job.report = pclxl::CheckJob(bytes);
  job.lines = PjlLines(job.report.decoded.pjl);
  for (const pclxl::Operation* session : job.report.decoded.All(pclxl::op::kBeginSession)) {
    if (const pclxl::Value* units = session->Find(pclxl::attr::kUnitsPerMeasure)) job.resolution = units->Int();
  }
  job.session_ended = !job.report.decoded.All(pclxl::op::kEndSession).empty();
  for (const pclxl::Operation* begin : job.report.decoded.All(pclxl::op::kBeginPage)) {
    const pclxl::Value* source = begin->Find(pclxl::attr::kMediaSource);
    job.sources.push_back(source ? source->Int() : -1);
  }
  for (const std::string& line : PjlLines(job.report.decoded.trailer)) {
    const std::size_t at = line.find(":INTRAY[");
    if (line.find("QVJOBINFO PAGEINFO=") != std::string::npos && at != std::string::npos)
      job.in_trays.push_back(std::atoi(line.c_str() + at + 8));
  }
  if (!keep_drive) std::filesystem::remove_all(drive);
  return job;
}

// The commands that make a row's choice.
std::vector<std::string> RowCommands(const Row& row) {
  std::vector<std::string> commands = row.setup;
  const std::string pair = Quote(row.feature + "=" + (row.option.empty() ? row.value : row.option));
  if (row.via == Via::kSheet) commands.push_back("ui sheet --set " + pair + (row.then.empty() ? "" : " " + row.then));
  if (row.via == Via::kDevice) commands.push_back("ui sheet --device --set " + pair);
  if (row.via == Via::kDialog || row.via == Via::kDeviceDialog) {
    commands.push_back(std::string("ui sheet ") + (row.via == Via::kDeviceDialog ? "--device " : "") + "--press " +
                       row.press +
                       (row.box.empty() ? " --set " + pair : " --type " + Quote(row.box + "=" + row.value)) +
                       (row.then.empty() ? "" : " " + row.then));
  }
  return commands;
}

std::string RowPrint(const Row& row) {
  std::string print = "--pages " + row.pages;
  if (row.via == Via::kPrint)
    print += " --set " + Quote(row.feature + "=" + (row.option.empty() ? row.value : row.option));
  if (!row.extra.empty()) print += " " + row.extra;
  return print;
}

std::string RowName(const Row& row) {
  std::string name = row.feature + "=" + (row.option.empty() ? row.value : row.option);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// What differs between the job and the row's effect, one a line.
std::vector<std::string> Differences(const Row& row, const Job& job, const Job& plain) {
  std::vector<std::string> faults;
  if (!job.printed) faults.push_back("the print failed: " + job.log);
  const Effect& effect = row.effect;
  if (effect.pages == 0) {
    if (job.bytes != 0) faults.push_back("a form registration spools " + std::to_string(job.bytes) + " bytes");
    return faults;
  }
  if (!job.report.decoded.ok) faults.push_back("the stream does not read: " + job.report.decoded.error);
  if (!effect.secret.empty() && job.text.find(effect.secret) != std::string::npos)
    faults.push_back("the job holds the protected text \"" + effect.secret + "\" in clear");
  if (!job.session_ended) faults.push_back("the stream does not end its session");
  for (const std::string& error : job.report.errors) faults.push_back("protocol: " + error);
  for (const std::string& wanted : effect.pjl) {
    if (std::find(job.lines.begin(), job.lines.end(), wanted) == job.lines.end()) faults.push_back("no " + wanted);
  }
  for (const std::string& unwanted : effect.no_pjl) {
    for (const std::string& line : job.lines)
      if (line.rfind(unwanted, 0) == 0) faults.push_back("unwanted " + line);
  }
  if (effect.as_default) {
    const std::vector<std::string> a = Comparable(job.lines), b = Comparable(plain.lines);
    if (a != b) {
      std::string shown;
      for (const std::string& line : a) shown += "\n    " + line;
      faults.push_back("the header differs from the default job's:" + shown);
    }
    if (job.report.pages.size() != plain.report.pages.size())
      faults.push_back("the page count differs from the default");
  }
  if (effect.not_default && Comparable(job.lines) == Comparable(plain.lines) &&
      job.report.decoded.operations.size() == plain.report.decoded.operations.size())
    faults.push_back("the job is the default job");
  if (effect.extra_texts > 0 && Texts(job) < Texts(plain) + static_cast<std::size_t>(effect.extra_texts))
    faults.push_back("no text drawn besides the document's own");
  if (effect.pages >= 0 && static_cast<int>(job.report.pages.size()) != effect.pages)
    faults.push_back(std::to_string(job.report.pages.size()) + " pages, not " + std::to_string(effect.pages));
  for (std::size_t p = 0; p < job.report.pages.size(); ++p) {
    const pclxl::CheckedPage& page = job.report.pages[p];
    const std::string at = "page " + std::to_string(p + 1) + ": ";
    if (effect.media_size != -2 && page.media_size != effect.media_size)
      faults.push_back(at + "media size " + std::to_string(page.media_size) + " (" + page.media_name + "), not " +
                       std::to_string(effect.media_size));
    if (!effect.orientation.empty() && page.printed_orientation_name != effect.orientation)
      faults.push_back(at + page.printed_orientation_name + ", not " + effect.orientation);
    if (effect.colour >= 0 && page.colour != (effect.colour == 1)) faults.push_back(at + "colour differs");
    // Millimetres (the Measure value 1), to the precision of the stream's
    // 32-bit reals.
    if (effect.custom_width > 0 &&
        (page.custom_units != 1 || std::abs(page.custom_width - effect.custom_width) > 0.01 ||
         std::abs(page.custom_height - effect.custom_length) > 0.01))
      faults.push_back(at + "custom size " + std::to_string(page.custom_width) + " x " +
                       std::to_string(page.custom_height) + " in units " + std::to_string(page.custom_units) +
                       ", not " + std::to_string(effect.custom_width) + " x " + std::to_string(effect.custom_length) +
                       " mm");
  }
  auto listed = [](const std::vector<int>& values) {
    std::string text;
    for (int value : values) text += " " + std::to_string(value);
    return text;
  };
  if (!effect.sources.empty() && job.sources != effect.sources)
    faults.push_back("the pages' media sources are" + listed(job.sources) + ", not" + listed(effect.sources));
  if (!effect.in_trays.empty() && job.in_trays != effect.in_trays)
    faults.push_back("the page lines' INTRAY codes are" + listed(job.in_trays) + ", not" + listed(effect.in_trays));
  if (effect.resolution > 0 && job.resolution != effect.resolution)
    faults.push_back("session at " + std::to_string(job.resolution) + ", not " + std::to_string(effect.resolution));
  return faults;
}

// The most jobs that run at once.
constexpr unsigned kMostThreads = 16;

// Runs work(i, thread) for i below count on a few threads at once; thread
// numbers the thread that runs it.
template <typename Work>
void InParallel(std::size_t count, Work work) {
  std::atomic<std::size_t> next{0};
  // A job waits more than it computes: twice the cores keep them busy.
  const unsigned threads = std::max(2u, std::min(kMostThreads, 2 * std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (std::size_t i = next++; i < count; i = next++) work(i, t);
    });
  for (std::thread& thread : pool) thread.join();
}

// The options the sheets offer, as the sheets list them: feature to its
// options (empty for a number or text feature).
std::map<std::string, std::vector<std::string>> OfferedOptions(std::string* log) {
  std::map<std::string, std::vector<std::string>> offered;
  const std::filesystem::path drive =
      std::filesystem::temp_directory_path() / ("qvhost-table-offered-" + std::to_string(::getpid()));
  std::filesystem::remove_all(drive);
  for (const char* sheet : {"ui sheet --offered", "ui sheet --device --offered"}) {
    std::string out;
    if (!RunScript(Host(drive, sheet), &out)) *log += out;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t at = line.find("offers ");
      if (at == std::string::npos) continue;
      std::istringstream words(line.substr(at + 7));
      std::string feature;
      words >> feature;
      if (!feature.empty() && feature.back() == ':') feature.pop_back();
      auto& options = offered[feature];
      std::string option;
      while (words >> option)
        if (std::find(options.begin(), options.end(), option) == options.end()) options.push_back(option);
    }
  }
  std::filesystem::remove_all(drive);
  return offered;
}

TEST(SettingsTable, EveryOptionTheSheetsOfferHasARow) {
  std::string log;
  const auto offered = OfferedOptions(&log);
  ASSERT_FALSE(offered.empty()) << log;
  std::set<std::pair<std::string, std::string>> rows;
  for (const Row& row : Table()) rows.emplace(row.feature, row.option);
  std::vector<std::string> missing;
  for (const auto& [feature, options] : offered) {
    if (options.empty() && !rows.count({feature, ""})) missing.push_back(feature + " (a value)");
    for (const std::string& option : options)
      if (!rows.count({feature, option})) missing.push_back(feature + "=" + option);
  }
  EXPECT_EQ(missing, std::vector<std::string>{}) << "options the sheets offer without a row in the table";
}

// The rows that run, or those that wait.
void RunRows(bool waiting) {
  std::vector<Row> rows;
  for (const Row& row : Table())
    if (row.waits_for.empty() != waiting) rows.push_back(row);
  const Job plain = PrintJob("default", {}, "--pages text");
  ASSERT_TRUE(plain.printed) << plain.log;
  std::vector<std::vector<std::string>> faults(rows.size());
  InParallel(rows.size(), [&](std::size_t i, unsigned) {
    const Row& row = rows[i];
    const Job job = PrintJob(RowName(row), RowCommands(row), RowPrint(row));
    faults[i] = Differences(row, job, row.effect.as_default && row.pages != "text" ? job : plain);
  });
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string shown;
    for (const std::string& fault : faults[i]) shown += "\n  " + fault;
    EXPECT_TRUE(faults[i].empty()) << RowName(rows[i])
                                   << (rows[i].waits_for.empty() ? "" : " (" + rows[i].waits_for + ")") << ":" << shown;
  }
}

TEST(SettingsTable, EveryRowReachesTheJob) { RunRows(false); }

// The rows that wait for a fix elsewhere; the lead runs them with
// --gtest_also_run_disabled_tests.
TEST(SettingsTable, DISABLED_WaitingRowsReachTheJob) { RunRows(true); }

// --- The sweep -----------------------------------------------------------------

// The choices the sweep draws from: the options of the table's running rows
// that a job takes for itself and that lay the pages one to a sheet, with
// the pages per sheet, whose sheets it counts.
struct Choice {
  std::string feature;
  std::string option;
};

std::vector<Choice> SweepChoices() {
  // Features whose options change how many sheets a document takes in ways
  // the sweep does not count, or which need more than one choice.
  const std::set<std::string> excluded = {"PageLayout", "PosterMode", "BookletFinishing", "BookletLayout", "MultipleUp",
                                          "JobType",    "CoverType",  "FormOverlay",      "Copies",        "Watermark"};
  std::vector<Choice> choices;
  for (const Row& row : Table()) {
    if (!row.waits_for.empty() || !row.setup.empty() || !row.extra.empty() || row.option.empty() ||
        row.via == Via::kDevice || row.via == Via::kDeviceDialog || excluded.count(row.feature))
      continue;
    choices.push_back({row.feature, row.option});
  }
  return choices;
}

// The pages of the stream for a document of `pages` pages at `per_sheet`
// pages a sheet: one a sheet face, and a two-sided job that goes out in
// reverse order ends on a blank back face when its last sheet has none.
int Sheets(int pages, int per_sheet, bool two_sided, bool reverse) {
  const int faces = (pages + per_sheet - 1) / per_sheet;
  return two_sided && reverse && faces % 2 == 1 ? faces + 1 : faces;
}

// The sweep's size: a thousand jobs in the optimised build; a tenth of them
// under the sanitizers.
constexpr int kSweepJobs = qvtest::kUnderSanitizers ? 100 : 1000;

TEST(SettingsSweep, JobsOfThreeOptionsAreWholeJobs) {
  const std::vector<Choice> choices = SweepChoices();
  ASSERT_GT(choices.size(), 20u);
  const unsigned seed = ::testing::UnitTest::GetInstance()->random_seed() + 86;
  std::mt19937 random(seed);
  constexpr int kDocumentPages = 3;
  std::vector<std::vector<Choice>> jobs;
  while (jobs.size() < static_cast<std::size_t>(kSweepJobs)) {
    std::vector<Choice> job;
    while (job.size() < 3) {
      const Choice& choice = choices[random() % choices.size()];
      if (std::none_of(job.begin(), job.end(), [&](const Choice& c) { return c.feature == choice.feature; }))
        job.push_back(choice);
    }
    jobs.push_back(job);
  }
  std::vector<std::string> faults(jobs.size());
  InParallel(jobs.size(), [&](std::size_t i, unsigned thread) {
    std::string print = "--pages text,shapes,text";
    int per_sheet = 1;
    bool reverse = false;
    std::string shown;
    for (const Choice& choice : jobs[i]) {
      print += " --set " + Quote(choice.feature + "=" + choice.option);
      shown += " " + choice.feature + "=" + choice.option;
      if (choice.feature == "PagesPerSheet") per_sheet = std::atoi(choice.option.c_str());
      if (choice.feature == "PageOrder") reverse = choice.option == "BackToFront";
    }
    const Job job = PrintJob("sweep-" + std::to_string(thread), {}, print, true);
    std::string fault;
    if (!job.printed) fault += " the print failed: " + job.log;
    if (!job.report.ok()) fault += " the checker refused it: " + job.report.errors.front();
    if (!job.session_ended) fault += " its session does not end;";
    // Two-sided as the job announces it: the rules take two-sided printing
    // back on a paper that cannot take it.
    const bool two_sided = std::find(job.lines.begin(), job.lines.end(), "@PJL SET DUPLEX=ON") != job.lines.end();
    const int sheets = Sheets(kDocumentPages, per_sheet, two_sided, reverse);
    if (static_cast<int>(job.report.pages.size()) != sheets)
      fault += " " + std::to_string(job.report.pages.size()) + " pages, not " + std::to_string(sheets) + ";";
    if (!fault.empty()) faults[i] = "job" + shown + ":" + fault;
  });
  for (unsigned t = 0; t < kMostThreads; ++t)
    std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                ("qvhost-table-sweep-" + std::to_string(t) + "-" + std::to_string(::getpid())));
  std::size_t failed = 0;
  for (const std::string& fault : faults) {
    if (fault.empty()) continue;
    if (++failed <= 20) ADD_FAILURE() << fault;
  }
  EXPECT_EQ(failed, 0u) << "of " << jobs.size() << " jobs (seed " << seed << ": --gtest_random_seed=" << seed - 86
                        << " draws them again)";
}

}  // namespace
