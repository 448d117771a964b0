// PostScript jobs of the sample printer: the injection records of the page
// starts, the texts that place the watermark for each page layout, and the
// page Ghostscript draws from them.
#include "ui/docevent/ps_watermark_injection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/paths.h"
#include "support/fake_model.h"
#include "support/ghostscript_util.h"
#include "ui/docevent/doc_event_entry.h"
#include "ui/docevent/doc_event_ps.h"
#include "ui/docevent/sample_ps_printer.h"
#include "ui/docevent/stamp_layout.h"

namespace {

using qvtest::SamplePsPrinter;

constexpr int kInjection = 0x57524B6F;

struct Record {
  std::int32_t continuation;
  std::int32_t area;
  WORD point;
  WORD page;
  std::string text;  // up to its first zero byte
  BYTE last;
};

Record ReadRecord(const qvtest::LoggedEscape& e) {
  Record r{};
  std::memcpy(&r.continuation, e.input.data(), 4);
  std::memcpy(&r.area, e.input.data() + 4, 4);
  std::memcpy(&r.point, e.input.data() + 8, 2);
  std::memcpy(&r.page, e.input.data() + 10, 2);
  const char* text = reinterpret_cast<const char*>(e.input.data() + 12);
  r.text.assign(text, strnlen(text, e.input.size() - 12));
  r.last = e.input.back();
  return r;
}

std::vector<Record> Injections(const qvtest::ScriptedRenderSide& side) {
  std::vector<Record> out;
  for (const auto& e : side.log) {
    if (e.code != kInjection) continue;
    EXPECT_EQ(e.input.size(), 65548u);
    EXPECT_EQ(e.output_size, 0u);
    out.push_back(ReadRecord(e));
  }
  return out;
}

std::size_t Count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

using PsInjection = SamplePsPrinter;

TEST_F(PsInjection, TextsGoInRecordsOfAtMost65535Bytes) {
  HDC dc = CreateDCW(u"WINSPOOL", qvtest::kSamplePrinterName, nullptr, dm());
  ASSERT_NE(dc, nullptr);
  Qvpf::CDocEventPS handler(printer(), 1);
  handler.Dispatch(0, dc, 0, nullptr, 0, nullptr, nullptr);  // no event: the context is kept
  struct Case {
    std::size_t size;
    std::vector<std::int32_t> flags;
    std::vector<std::size_t> lengths;
  };
  const Case cases[] = {
      {65535, {0}, {65535}}, {65536, {0, 1}, {65535, 1}}, {2 * 65535, {0, 1}, {65535, 65535}}, {0, {0}, {0}}};
  for (const Case& c : cases) {
    side->log.clear();
    std::string text(c.size, 'p');
    if (!text.empty()) text.back() = 'q';
    handler.InjectPostScript(105, text, 7);
    const auto records = Injections(*side);
    ASSERT_EQ(records.size(), c.flags.size()) << c.size;
    std::string joined;
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].continuation, c.flags[i]) << c.size << " record " << i;
      EXPECT_EQ(records[i].area, 0x10000);
      EXPECT_EQ(records[i].point, 105);
      EXPECT_EQ(records[i].page, 7);
      EXPECT_EQ(records[i].text.size(), c.lengths[i]) << c.size << " record " << i;
      EXPECT_EQ(records[i].last, 0);
      joined += records[i].text;
    }
    EXPECT_EQ(joined, text);
  }
  DeleteDC(dc);
}

using PsJob = qvtest::SamplePsJob;

TEST_F(PsJob, EachPageStartInjectsItsTextsAndTheFirstPageTheProcedure) {
  SelectTextWatermark();
  Run(2, 1);
  const auto records = Injections(*side);
  std::vector<std::pair<WORD, WORD>> points;
  for (const Record& r : records) points.emplace_back(r.point, r.page);
  // The page index goes on counting into the second document.
  EXPECT_EQ(points,
            (std::vector<std::pair<WORD, WORD>>{{102, 0}, {17, 0}, {105, 0}, {102, 1}, {105, 1}, {102, 2}, {105, 2}}));
  ASSERT_EQ(records.size(), 7u);
  // A foreground mark: the page setup's text is empty, still one record.
  EXPECT_EQ(records[0].text, "");
  const std::string& procedure = records[1].text;
  EXPECT_EQ(procedure.rfind("\r\ncurrentglobal true setglobal globaldict /DrawWatermark {\r\ngsave\r\n", 0), 0u)
      << procedure;
  EXPECT_GE(procedure.size(), 30u);
  EXPECT_EQ(procedure.substr(procedure.size() - 25), "grestore} put setglobal\r\n");
  EXPECT_GT(Count(procedure, "fill\r\n"), 0u) << procedure;
  // Each page calls it; portrait A4 at 600 dpi: 297 mm is 842 points, 72 /
  // 600 is 0.12; the clip is the imageable area in device pixels.
  std::int32_t area[4];
  ASSERT_TRUE(Qvpf::GetImageableArea(&Manager(), dm(), area));
  auto device = [](std::int32_t micrometres) { return static_cast<int>(micrometres * 600.0 / 25400 + 0.5); };
  const std::string clip = std::to_string(device(area[0])) + " " + std::to_string(device(area[1])) + " " +
                           std::to_string(device(area[2]) - device(area[0])) + " " +
                           std::to_string(device(area[3]) - device(area[1])) + " rectclip\r\n";
  const std::string page = "gsave\r\ninitclip\r\ninitmatrix\r\n0 842 translate\r\n0.12 -0.12 scale\r\n" + clip +
                           "DrawWatermark\r\ngrestore\r\n";
  EXPECT_EQ(records[2].text, page);
  EXPECT_EQ(records[4].text, page);
  EXPECT_EQ(records[6].text, page);
}

TEST_F(PsJob, WithoutAWatermarkNothingIsInjected) {
  Run(2, 0);
  EXPECT_TRUE(Injections(*side).empty());
}

TEST_F(PsJob, GhostscriptDrawsThePageWithItsInjectedTexts) {
  if (!qvtest::HasGhostscript()) GTEST_SKIP() << qvtest::kNoGhostscript;
  SelectTextWatermark();
  Set("wmColor", std::to_string(RGB(255, 0, 0)));
  Run(2, 0);
  const auto records = Injections(*side);
  ASSERT_EQ(records.size(), 5u);
  // The document setup ends with the procedure; each page: its setup, a
  // blue square of its own in the top left corner, the foreground, showpage.
  std::string job = "%!PS\n" + records[1].text;
  for (std::size_t p : {0u, 3u}) {
    job += records[p].text + "0 0 1 setrgbcolor 20 800 40 40 rectfill\n" + records[p + (p == 0 ? 2 : 1)].text +
           "showpage\n";
  }
  const std::string folder = plat::MapPath(u"C:\\gs-ps-job");
  plat::MakeDirectories(folder);
  const std::string file = folder + "/job.ps", out = folder + "/page.ppm";
  std::ofstream(file, std::ios::binary) << job;
  std::string messages;
  ASSERT_EQ(qvtest::RunGhostscript(file, out, 595, 842, 36, messages), 0) << messages;
  EXPECT_EQ(messages.find("Error"), std::string::npos) << messages;
  qvtest::Ppm ppm;
  ASSERT_TRUE(qvtest::ReadPpm(out, ppm));  // the last page
  ASSERT_GE(ppm.width, 297);
  // The square where the page drew it (row 0 is the top).
  EXPECT_EQ(ppm.At(20, 421 - 410), (std::vector<int>{0, 0, 255}));
  // The red mark about the page's centre, nothing of it in the margins.
  std::size_t centre = 0, margin = 0;
  for (int y = 0; y < ppm.height; ++y)
    for (int x = 0; x < ppm.width; ++x) {
      const auto c = ppm.At(x, y);
      // Red at the sample's density: lighter, still red.
      if (!(c[0] > 240 && c[1] < 200 && c[1] == c[2])) continue;
      const bool inside = x > 49 && x < 249 && y > 110 && y < 310;
      (inside ? centre : margin) += 1;
    }
  EXPECT_GT(centre, 20u);
  EXPECT_EQ(margin, 0u);
}

// The placement texts for one page of a context over the sample's settings;
// no generator: each mark is empty, the lines around it stay.
class Placement : public SamplePsPrinter {
 protected:
  Qvpf::PostScriptWatermarkContext Context(WORD page, bool landscape = false) {
    Qvpf::PostScriptWatermarkContext c;
    c.deviceModel = &Manager();
    c.nupCount = Qvpf::GetNupCount(c);
    c.resolution = 600;
    c.devmode = dm();
    c.landscape = landscape;
    c.paperLength = 2970;
    c.paperWidth = 2100;
    const std::int32_t area[4] = {4000, 5000, 206000, 292000};
    std::memcpy(c.imageableArea, area, sizeof area);
    c.printer = printer();
    c.pageIndex = page;
    return c;
  }
  // Options the DEVMODE does not keep go to the manager.
  void Temporary(const char* feature, const char* option) {
    ASSERT_EQ(Manager().SetOptionString(feature, option), S_OK) << feature;
  }
  std::string Background(WORD page) {
    std::string text;
    Qvpf::BuildPageSetupWatermark(Context(page), text);
    return text;
  }
  std::string Foreground(WORD page, bool landscape = false) {
    std::string text;
    Qvpf::BuildShowPageWatermark(Context(page, landscape), text);
    return text;
  }
  std::vector<WORD> PagesWith(bool background, WORD pages) {
    std::vector<WORD> with;
    for (WORD p = 0; p < pages; ++p)
      if (!(background ? Background(p) : Foreground(p)).empty()) with.push_back(p);
    return with;
  }
};

TEST_F(Placement, RepetitionAndFirstPageOnlyChooseThePages) {
  SelectTextWatermark();
  Set("WatermarkOptions", "Background");
  Set("wmRepeatOnWholePage", "On");
  Temporary("MultipleUp", "4Up");
  EXPECT_EQ(PagesWith(true, 10), (std::vector<WORD>{0, 4, 8}));
  EXPECT_EQ(PagesWith(false, 10), std::vector<WORD>{});
  Set("wmRepeatOnWholePage", "Off");
  Temporary("MultipleUp", "4Up");
  EXPECT_EQ(PagesWith(true, 4), (std::vector<WORD>{0, 1, 2, 3}));

  struct Case {
    const char* repeat;
    const char* nup;
    std::vector<WORD> pages;
  };
  for (const Case& c : {Case{"On", "2Up", {0, 1}}, Case{"Off", "2Up", {0}}, Case{"On", "None", {0}}}) {
    Set("WatermarkOptions", "Overlay");
    Set("WatermarkFirstPageOnly", "On");
    Set("wmRepeatOnWholePage", c.repeat);
    Temporary("MultipleUp", c.nup);
    EXPECT_EQ(PagesWith(false, 6), c.pages) << c.repeat << " " << c.nup;
  }
}

TEST_F(Placement, TheProcedureServesTextMarksWithoutRepetitionOrMixedSizes) {
  SelectTextWatermark();
  auto procedure = [&](WORD page) {
    std::string text;
    Qvpf::BuildWatermarkProcedure(Context(page), text);
    return text;
  };
  EXPECT_EQ(procedure(0),
            "\r\ncurrentglobal true setglobal globaldict /DrawWatermark {\r\ngsave\r\n"
            "grestore} put setglobal\r\n");
  EXPECT_EQ(procedure(1), "");
  EXPECT_NE(Foreground(1).find("\r\nDrawWatermark\r\n"), std::string::npos);
  // Time stamps too; bitmaps never, nor repeated or mixed-size marks.
  SelectTextWatermark("TimeStamp");
  EXPECT_NE(procedure(0), "");
  SelectTextWatermark("Bitmap");
  EXPECT_EQ(procedure(0), "");
  SelectTextWatermark();
  Set("wmRepeatOnWholePage", "On");
  EXPECT_EQ(procedure(0), "");
  Set("wmRepeatOnWholePage", "Off");
  Temporary("EnableMixSizePrint", "True");
  EXPECT_EQ(procedure(0), "");
  // Mixed sizes: the mark inline, no rotation or mirror.
  Set("ImageRotation", "Portrait");
  Set("MirroringImage", "True");
  Temporary("EnableMixSizePrint", "True");
  const std::string mixed = Foreground(1);
  EXPECT_NE(mixed.find("%%DrawWatermark\r\n"), std::string::npos) << mixed;
  EXPECT_EQ(mixed.find("rotate"), std::string::npos) << mixed;
  EXPECT_EQ(mixed.find("-1 1 scale"), std::string::npos) << mixed;
}

TEST_F(Placement, NupShiftsOrTurnsTheSheet) {
  SelectTextWatermark();
  Set("wmRepeatOnWholePage", "Off");
  Temporary("MultipleUp", "4Up");
  const std::string landscape = Foreground(0, true);
  EXPECT_NE(landscape.find("90 rotate \r\n"), std::string::npos) << landscape;
  EXPECT_EQ(landscape.find("translate \r\n"), std::string::npos) << landscape;
  const std::string portrait = Foreground(0, false);
  EXPECT_NE(portrait.find("0 842 translate \r\n"), std::string::npos) << portrait;
  EXPECT_EQ(portrait.find("rotate \r\n"), std::string::npos) << portrait;
  EXPECT_NE(portrait.find("0.12 -0.12 scale\r\n"), std::string::npos) << portrait;
}

TEST_F(Placement, ImageRotationTurnsPagesOfItsOrientationAndMirroringFlips) {
  SelectTextWatermark();
  struct Case {
    const char* rotation;
    bool portrait_turned;
    bool landscape_turned;
  };
  for (const Case& c : {Case{"Portrait", true, false}, Case{"Landscape", false, true}, Case{"Off", false, false}}) {
    Set("ImageRotation", c.rotation);
    // Portrait A4 at 600 dpi: 4961 x 7016 device pixels; landscape turned.
    EXPECT_EQ(Foreground(0, false).find("4961 7016 translate\r\n180 rotate\r\n") != std::string::npos,
              c.portrait_turned)
        << c.rotation;
    EXPECT_EQ(Foreground(0, true).find("7016 4961 translate\r\n180 rotate\r\n") != std::string::npos,
              c.landscape_turned)
        << c.rotation;
  }
  Set("ImageRotation", "Off");
  Set("MirroringImage", "True");
  EXPECT_NE(Foreground(0, false).find("4961 0 translate\r\n-1 1 scale\r\n"), std::string::npos);
  EXPECT_NE(Foreground(0, true).find("0 4961 translate\r\n1 -1 scale\r\n"), std::string::npos);
  // A background mark is never mirrored.
  Set("WatermarkOptions", "Background");
  EXPECT_EQ(Background(0).find("-1 1 scale"), std::string::npos);
}

TEST_F(Placement, ABookletOnAnotherPaperIsPlacedScaled) {
  SelectTextWatermark();
  Set("BookletLayout", "On");
  // A4 pages on Tabloid sheets (no booklet pair of the device: the output
  // paper is the sheet), the booklet fitted to them.
  Set("BookletFitToNewPage", "On");
  Set("BookletOutputPaperSize", "Tabloid");
  const Qvpf::PostScriptWatermarkContext c = Context(0);
  ASSERT_TRUE(Qvpf::IsOutputPaperDifferent(c));
  // 11 x 17 inches over A4: more than the page, less than one and a half.
  EXPECT_GT(Qvpf::GetFitScalePercent(c), 100u);
  EXPECT_LT(Qvpf::GetFitScalePercent(c), 150u);
  const std::string scaled = Foreground(0);
  EXPECT_EQ(scaled.find("initclip"), std::string::npos) << scaled;
  EXPECT_TRUE(std::regex_search(scaled, std::regex("^gsave\r\n-[0-9]+ -[0-9]+ [0-9]+ [0-9]+ rectclip\r\n-[0-9]+ "
                                                   "-[0-9]+ translate\r\nDrawWatermark\r\n\r\ngrestore\r\n$")))
      << scaled;
  // The document's own paper: the single-page placement.
  Set("BookletLayout", "Off");
  EXPECT_FALSE(Qvpf::IsOutputPaperDifferent(Context(0)));
  const std::string same = Foreground(0);
  EXPECT_EQ(same.rfind("gsave\r\ninitclip\r\n", 0), 0u) << same;
  // At more than one page a sheet the paper never counts as another.
  Set("BookletLayout", "On");
  Temporary("BookletOutputPaperSize", "Tabloid");
  Temporary("MultipleUp", "2Up");
  EXPECT_FALSE(Qvpf::IsOutputPaperDifferent(Context(0)));
}

TEST_F(Placement, NothingWithoutAResolutionOrAWatermark) {
  Qvpf::PostScriptWatermarkContext c = Context(0);
  std::string text;
  Qvpf::BuildShowPageWatermark(c, text);
  EXPECT_EQ(text, "");  // no watermark selected
  SelectTextWatermark();
  c = Context(0);
  c.resolution = 0;
  Qvpf::BuildShowPageWatermark(c, text);
  Qvpf::BuildWatermarkProcedure(c, text);
  EXPECT_EQ(text, "");
  c.resolution = 600;
  Qvpf::BuildShowPageWatermark(c, text);
  EXPECT_NE(text, "");
}

// The watermark generator on the sample printer's print context.
using WatermarkGenerator = SamplePsPrinter;

TEST_F(WatermarkGenerator, TextAndTimeStampMarksAreDrawnAsTextOfTheBackEnd) {
  const std::int32_t paper[2] = {210000, 297000};
  const std::int32_t area[4] = {4000, 5000, 206000, 292000};
  Qvpf::CWMJobGenerator<Qvpf::CDeviceModelMgr> generator;
  for (const char* type : {"Text", "TimeStamp"}) {
    SelectTextWatermark(type);
    Manager().SetOptionString("PDLKind", "PS");
    const std::string text = generator.Generate(&Manager(), paper, area, printer(), dm());
    EXPECT_GT(Count(text, "fill\r\n"), 0u) << type;
    EXPECT_EQ(text.find("/wmstrarray"), std::string::npos) << type;  // no bitmap's image
  }
  // PCL XL output is cut at its first zero byte: the text callers take.
  SelectTextWatermark();
  Manager().SetOptionString("PDLKind", "PCL");
  const std::string pcl = generator.Generate(&Manager(), paper, area, printer(), dm());
  EXPECT_EQ(pcl.find('\0'), std::string::npos);
  EXPECT_LT(pcl.size(), 8u);
  // No printer, or a model of another class: nothing.
  EXPECT_EQ(generator.Generate(&Manager(), paper, area, nullptr, dm()), "");
  Qvpf::test::FakeModel other;
  other.current_["PDLKind"] = "PS";
  EXPECT_EQ(generator.Generate(&other, paper, area, printer(), dm()), "");
}

}  // namespace
