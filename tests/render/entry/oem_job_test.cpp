// Whole jobs through the plug-in's hooks on the sample printer: the
// document, page and drawing entries with the render core behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "render/core/text/rm_font_list.h"
#include "render/entry/oem_pdev.h"
#include "render/entry/oem_uni3.h"
#include "support/pclxl/pclxl_checker.h"
#include "support/forms_printer_util.h"
#include "support/render_harness/render_harness.h"

namespace qvtest {
namespace {

using namespace plat::ddi;
using render::CoreDriverHarness;
using render::JobResult;
using render::JobSpec;

// Drives the plug-in's class factory through a harness on an installed sample printer. The harness
// is a local of the test body, so it is destroyed before TearDown detaches the process, even when
// an ASSERT ends the test early.
class RenderJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qvpf::RenderProcessAttach(nullptr);
    InstallSamplePrinter();
    spec_.printer = u"QV Sample C3050";
    // The page size is in device pixels and must agree with the resolution and the paper: 4960 /
    // 600 is 8.27 inches (210 mm) and 7016 / 600 is 11.69 inches (297 mm), an upright A4 sheet.
    // Changing one of the three values alone breaks that match.
    spec_.dpi = 600;
    spec_.width = 4960;
    spec_.height = 7016;
  }
  void TearDown() override { Qvpf::RenderProcessDetach(); }

  // Static, so that its name can be put straight into a list of page callbacks. A fill that fails
  // is recorded by EXPECT and the page goes on, so the checks on the spooled stream still run.
  static void DrawRectangle(CoreDriverHarness& h) {
    Path path;
    path.Rectangle(100, 200, 1100, 1200);
    EXPECT_TRUE(h.FillPath(path, Clip::Trivial(), Brush::Solid(0)));
  }

  JobSpec spec_;
};

// The same bytes are read in two ways: the decoder gives the operators to count, and the checker
// reports what breaks the protocol's rules. The PJL text is looked for separately, since it stands
// outside the operators.
TEST_F(RenderJobTest, AVectorPageBecomesOnePageOfTheSpooledStream) {
  CoreDriverHarness harness(DllGetClassObject, spec_);
  const JobResult job = harness.Run({DrawRectangle});
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_TRUE(job.decoded.ok) << job.decoded.error;
  const pclxl::CheckReport check = pclxl::CheckJob(job.bytes);
  EXPECT_TRUE(check.ok()) << check.Text();
  EXPECT_EQ(job.decoded.pages, 1);
  EXPECT_EQ(job.decoded.All(pclxl::op::kRectangle).size(), 1u);
  EXPECT_NE(job.decoded.pjl.find("@PJL"), std::string::npos);
}

// The sample printer's default paper is A4: each page asks for it with the
// protocol's MediaSize value eA4Paper (2).
TEST_F(RenderJobTest, PagesOnTheSamplesDefaultPaperAskForA4) {
  CoreDriverHarness harness(DllGetClassObject, spec_);
  const JobResult job = harness.Run({DrawRectangle, DrawRectangle});
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_TRUE(job.decoded.ok) << job.decoded.error;
  const pclxl::CheckReport check = pclxl::CheckJob(job.bytes);
  EXPECT_TRUE(check.ok()) << check.Text();
  // An empty result means that nothing in the report differs from the expected values. The loop
  // below then reads the raw attributes, so a wrong paper shows up in either view.
  EXPECT_TRUE(pclxl::CompareWith(check, {2, "a4", "ePortraitOrientation", -1}).empty());
  const auto pages = job.decoded.All(pclxl::op::kBeginPage);
  ASSERT_EQ(pages.size(), 2u);
  for (const auto* page : pages) {
    // The attribute is asserted before its value is read, because Find gives null for an operator
    // without it. A custom size must be absent as well: the paper is named by its enumeration
    // alone.
    const auto* size = page->Find(pclxl::attr::kMediaSize);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->Int(), 2);
    EXPECT_FALSE(page->Has(pclxl::attr::kCustomMediaSize));
  }
}

// The comments of a decoded stream (time stamps keep their text after "ms]").
std::vector<std::string> Comments(const pclxl::Decoded& decoded) {
  // The texts keep the order of the stream. A text without "ms]" is kept whole.
  std::vector<std::string> out;
  for (const auto* op : decoded.All(pclxl::op::kComment)) {
    std::string text = op->Find(pclxl::attr::kCommentData)->Text();
    const auto ms = text.find("ms]");
    // Skips the three characters of "ms]" and drops the last character of the text. For a text of
    // 13 characters with "ms]" at 3, the cut starts at 6 and takes 13 - 3 - 4 = 6 characters,
    // leaving out the one at 12.
    if (ms != std::string::npos) text = text.substr(ms + 3, text.size() - ms - 4);
    out.push_back(text);
  }
  return out;
}

// Compares whole texts, not parts of them, so a time stamp left in front of a comment would make
// the search fail.
bool Has(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// A picture copied onto the page goes through the job's image context
// (made at the document start) and colour matching (made when the stream
// opens); both are gone after the document.
TEST_F(RenderJobTest, AnImagePageUsesTheJobsImageAndColourContexts) {
  CoreDriverHarness harness(DllGetClassObject, spec_);
  // The steps are called one by one instead of through Run, because the test looks into the render
  // PDEV between them. The && chain stops at the first step that fails, and Error() then tells
  // about that step.
  ASSERT_TRUE(harness.Load() && harness.EnablePDEV() && harness.StartDoc()) << harness.Error();
  auto* object = static_cast<Qvpf::COemPDEVUni*>(harness.devobj()->pdevOEM);
  RmPDEV* pdev = object->GetRenderPdev();
  ASSERT_NE(pdev, nullptr);
  EXPECT_NE(pdev->image, nullptr);
  // No drawing has been made yet, so the stream is not open and colour matching does not exist,
  // while the image context is already there from StartDoc.
  EXPECT_EQ(pdev->color_match, nullptr);
  ASSERT_TRUE(harness.StartPage()) << harness.Error();
  Surface picture = Surface::Bitmap(64, 32, BMF_24BPP);
  // Each pixel gets its own colour, with x and y in separate bytes. The factors keep them from
  // running into each other: the last pixel (63, 31) gives 252 and 248, that is 0xFCF840.
  for (LONG y = 0; y < 32; ++y)
    for (LONG x = 0; x < 64; ++x) picture.SetPixel(x, y, static_cast<ULONG>(x * 4 << 16 | y * 8 << 8 | 0x40));
  // The destination is 64 by 32, the size of the picture, so nothing is scaled and the stream must
  // carry the same numbers as source width and destination size. This is also the first drawing of
  // the job, which opens the stream and with it makes colour matching.
  EXPECT_TRUE(harness.CopyBits(picture, {300, 400, 364, 432}, {0, 0}, Clip::Trivial(), Xlate::Trivial()));
  EXPECT_NE(pdev->color_match, nullptr);
  ASSERT_TRUE(harness.SendPage() && harness.EndDoc()) << harness.Error();
  // The pointer taken after StartDoc is still read here, which relies on the render PDEV outliving
  // the document; only the two contexts end with it.
  EXPECT_EQ(pdev->image, nullptr);
  EXPECT_EQ(pdev->color_match, nullptr);
  const auto decoded = pclxl::Decode(harness.Spooled());
  ASSERT_TRUE(decoded.ok) << decoded.error;
  const pclxl::CheckReport check = pclxl::CheckJob(harness.Spooled());
  EXPECT_TRUE(check.ok()) << check.Text();
  EXPECT_EQ(decoded.pages, 1);
  const auto begins = decoded.All(pclxl::op::kBeginImage);
  ASSERT_EQ(begins.size(), 1u);
  EXPECT_EQ(begins[0]->Find(pclxl::attr::kSourceWidth)->Int(), 64);
  EXPECT_EQ(begins[0]->Find(pclxl::attr::kDestinationSize)->numbers, (std::vector<double>{64, 32}));
  EXPECT_EQ(decoded.All(pclxl::op::kEndImage).size(), 1u);
}

// A null entry in the page list stands for a page on which nothing is drawn. Such pages leave no
// trace, whether the whole job consists of them or they lie between drawn ones.
TEST_F(RenderJobTest, PagesWithoutDrawingWriteNothingAndTheHeaderWaitsForTheFirstDrawing) {
  {
    // The inner block ends this harness before the second job's harness is made.
    CoreDriverHarness harness(DllGetClassObject, spec_);
    const JobResult job = harness.Run({nullptr, nullptr});
    ASSERT_TRUE(job.ok) << job.error;
    EXPECT_TRUE(job.bytes.empty());
  }
  CoreDriverHarness harness(DllGetClassObject, spec_);
  const JobResult job = harness.Run({nullptr, DrawRectangle, nullptr, DrawRectangle});
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_TRUE(job.decoded.ok) << job.decoded.error;
  // Four pages were run, but only the second and the fourth draw, so two are left in the stream.
  EXPECT_EQ(job.decoded.pages, 2);
  // One job header, one session.
  EXPECT_EQ(job.decoded.All(pclxl::op::kBeginSession).size(), 1u);
}

// SendPage is left out on purpose, so EndDoc finds the page open. The page count shows that the
// page was still closed, and the comment in the stream shows that it went through the path for
// this case.
TEST_F(RenderJobTest, EndDocOnAnOpenPageEndsThePageAndTheJob) {
  CoreDriverHarness harness(DllGetClassObject, spec_);
  ASSERT_TRUE(harness.Load() && harness.EnablePDEV() && harness.StartDoc() && harness.StartPage()) << harness.Error();
  DrawRectangle(harness);
  ASSERT_TRUE(harness.EndDoc()) << harness.Error();
  const auto decoded = pclxl::Decode(harness.Spooled());
  ASSERT_TRUE(decoded.ok) << decoded.error;
  const pclxl::CheckReport check = pclxl::CheckJob(harness.Spooled());
  EXPECT_TRUE(check.ok()) << check.Text();
  EXPECT_EQ(decoded.pages, 1);
  EXPECT_TRUE(Has(Comments(decoded), "EndJob without EndPage"));
}

TEST_F(RenderJobTest, AFailedDocumentDoesNotSilenceTheNextOne) {
  CoreDriverHarness harness(DllGetClassObject, spec_);
  ASSERT_TRUE(harness.Load() && harness.EnablePDEV()) << harness.Error();
  auto* object = static_cast<Qvpf::COemPDEVUni*>(harness.devobj()->pdevOEM);
  // Set by hand before StartDoc, as if an earlier document on this PDEV had failed. If the flag
  // survived the start of the document, the rectangle would not reach the spooler and the page
  // count below would be 0.
  object->GetRenderPdev()->flags |= kRmPdevOutputStopped;
  ASSERT_TRUE(harness.StartDoc() && harness.StartPage()) << harness.Error();
  DrawRectangle(harness);
  ASSERT_TRUE(harness.SendPage() && harness.EndDoc()) << harness.Error();
  EXPECT_EQ(pclxl::Decode(harness.Spooled()).pages, 1);
  const pclxl::CheckReport check = pclxl::CheckJob(harness.Spooled());
  EXPECT_TRUE(check.ok()) << check.Text();
}

TEST_F(RenderJobTest, TextPagesInTheSamplesResidentFont) {
  // The sample substitutes its resident font for TrueType fonts (TrueType
  // option 3, the table's "QV Sans"): text without any download.
  Font sans = Font::Load(DejaVuFile(), 60);
  Font serif = Font::Load(DejaVuFile("DejaVuSerif.ttf"), 40);
  // Takes both fonts by reference, so they must live until Run has returned; they are declared
  // before the harness and outlive it.
  auto page = [&](CoreDriverHarness& h) {
    EXPECT_TRUE(h.TextOut(GlyphRun(sans, {u"Hello, text", {300, 400}}), sans, Clip::Trivial(), Brush::Solid(0)));
    EXPECT_TRUE(h.TextOut(GlyphRun(serif, {u"second line", {300, 500}}), serif, Clip::Trivial(), Brush::Solid(0)));
  };
  CoreDriverHarness harness(DllGetClassObject, spec_);
  const JobResult job = harness.Run({page, page});
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_TRUE(job.decoded.ok) << job.decoded.error;
  EXPECT_EQ(job.decoded.pages, 2);
  const auto texts = job.decoded.All(pclxl::op::kText);
  // Two pages with two strings each.
  ASSERT_EQ(texts.size(), 4u);
  // The characters themselves are the text data of a device font.
  EXPECT_EQ(texts[0]->Find(pclxl::attr::kTextData)->Text(), "Hello, text");
  std::vector<std::string> fonts;
  for (const auto* o : job.decoded.All(pclxl::op::kSetFont)) fonts.push_back(o->Find(pclxl::attr::kFontName)->Text());
  // Both TrueType fonts end up as the same resident font. There are still four selections, because
  // the strings alternate between the fonts loaded at 60 and at 40, so the font changes before
  // each one. The blanks that pad the name belong to the compare.
  EXPECT_EQ(fonts, std::vector<std::string>(4, "Arial           "));
  EXPECT_EQ(job.decoded.All(pclxl::op::kBeginFontHeader).size(), 0u);
}

TEST_F(RenderJobTest, FontsDownloadedOnAPageAreRemovedAtItsEnd) {
  CoreDriverHarness harness(DllGetClassObject, spec_);
  ASSERT_TRUE(harness.Load() && harness.EnablePDEV() && harness.StartDoc()) << harness.Error();
  RmPDEV* pdev = static_cast<Qvpf::COemPDEVUni*>(harness.devobj()->pdevOEM)->GetRenderPdev();
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(harness.StartPage()) << harness.Error();
    // Drawing comes first because the job header and the page wait for it; the font downloads then
    // go into an open page.
    DrawRectangle(harness);
    RmRunFont run{};
    run.symbol_set = 309;
    for (const char* name : {"One:BM", "Two:BM"}) {
      // One run is used for both fonts and only the name changes, so the name is what makes the
      // second call download another font.
      std::strcpy(run.font_name, name);
      ASSERT_EQ(RmEnsureDownloadedFont(pdev, nullptr, nullptr, 1, kRmFontBitmap, &run, nullptr), 0);
    }
    ASSERT_TRUE(harness.SendPage()) << harness.Error();
    // The list must be empty after each page: an entry left over would make the next page take the
    // font as present and not send its header again.
    EXPECT_EQ(pdev->fonts.count, 0);
  }
  ASSERT_TRUE(harness.EndDoc()) << harness.Error();
  const auto decoded = pclxl::Decode(harness.Spooled());
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.pages, 2);
  // Each page sends both fonts again and removes them before it ends.
  std::string sequence;
  // Reduces the stream to the operators that matter here, in stream order, with the font name in
  // brackets, or empty brackets for an operator without one. Comparing one string checks order and
  // number together.
  for (const auto& o : decoded.operations)
    if (o.code == pclxl::op::kBeginFontHeader || o.code == pclxl::op::kRemoveFont || o.code == pclxl::op::kEndPage)
      sequence += o.Name() + "(" + (o.Has(pclxl::attr::kFontName) ? o.Find(pclxl::attr::kFontName)->Text() : "") + ") ";
  const std::string page =
      "BeginFontHeader(One:BM) BeginFontHeader(Two:BM) RemoveFont(One:BM) RemoveFont(Two:BM) EndPage() ";
  EXPECT_EQ(sequence, page + page);
}

// Jobs that printers refused, held to the checker on the sample printer
// (A4): an 8-bit image with a two-entry colour table (its PaletteDepth e8Bit
// and its palette of 256 entries), the sample's paper (A4 as eA4Paper), and
// second pages of drawing and of text that set again the brush, pen,
// transform, ROP and clip they use.
TEST_F(RenderJobTest, JobsThatPrintersRefusedAreReadAsAPrinterReadsThem) {
  auto indexed_image = [](CoreDriverHarness& h) {
    Surface indexed = Surface::Bitmap(4, 4, BMF_8BPP);
    EXPECT_TRUE(h.CopyBits(indexed, {300, 400, 304, 404}, {0, 0}, Clip::Trivial(), Xlate::Table({0x000000, 0xFFFFFF})));
  };
  auto text = [](CoreDriverHarness& h) {
    Font sans = Font::Load(DejaVuFile(), 60);
    EXPECT_TRUE(h.TextOut(GlyphRun(sans, {u"Hello, text", {300, 400}}), sans, Clip::Trivial(), Brush::Solid(0)));
  };
  // The factor 0x1F keeps x and y in their own bytes: the last pixel (7, 7) gives 7 * 31 = 217 in
  // both, that is 0xD9D940.
  auto picture = [](ULONG format) {
    Surface s = Surface::Bitmap(8, 8, format);
    for (LONG y = 0; y < 8; ++y)
      for (LONG x = 0; x < 8; ++x) s.SetPixel(x, y, static_cast<ULONG>(x * 0x1F0000 + y * 0x1F00 + 0x40));
    return s;
  };
  auto empty_stretch = [picture](CoreDriverHarness& h) {
    // The three destinations are empty in both directions, in width only (300 to 300) and in
    // height only (400 to 400). Each call must still report success.
    for (const RECTL& to : {RECTL{300, 400, 300, 400}, RECTL{300, 400, 300, 464}, RECTL{300, 400, 364, 400}})
      EXPECT_TRUE(h.StretchBlt(picture(BMF_24BPP), to, {0, 0, 8, 8}, Clip::Trivial(), Xlate::Trivial()));
    // Empty stretches may leave nothing in the stream, and a page without drawing is not written.
    // The rectangle makes sure that there is one page to check.
    DrawRectangle(h);
  };
  // The order is the test: an image with a grey palette, a coloured fill, a grey fill, the image
  // again and another grey fill. Each step follows one with a different colour setup, so a setting
  // wrongly taken as still in force shows up in the checker.
  auto grey_after_colour = [](CoreDriverHarness& h) {
    Surface indexed = Surface::Bitmap(4, 4, BMF_8BPP);
    EXPECT_TRUE(h.CopyBits(indexed, {300, 400, 304, 404}, {0, 0}, Clip::Trivial(),
                           Xlate::Table({0x000000, 0x808080, 0xFFFFFF})));
    Path path;
    path.Rectangle(100, 200, 1100, 1200);
    EXPECT_TRUE(h.FillPath(path, Clip::Trivial(), Brush::Solid(0x0000FF)));
    EXPECT_TRUE(h.FillPath(path, Clip::Trivial(), Brush::Solid(0x808080)));
    EXPECT_TRUE(h.CopyBits(indexed, {300, 400, 304, 404}, {0, 0}, Clip::Trivial(),
                           Xlate::Table({0x000000, 0x808080, 0xFFFFFF})));
    EXPECT_TRUE(h.FillPath(path, Clip::Trivial(), Brush::Solid(0x404040)));
  };
  // Pixels of 16, 24 and 32 bits hold their colour themselves and are no indexes, yet a table of
  // 256 entries comes with them. Each format goes through a plain copy, a stretch from 8 by 8 to
  // 64 by 64, and a pattern brush.
  auto direct_with_table = [picture](CoreDriverHarness& h) {
    const std::vector<ULONG> table(256, 0x336699);
    for (ULONG format : {BMF_16BPP, BMF_24BPP, BMF_32BPP}) {
      EXPECT_TRUE(h.CopyBits(picture(format), {300, 400, 308, 408}, {0, 0}, Clip::Trivial(), Xlate::Table(table)));
      EXPECT_TRUE(
          h.StretchBlt(picture(format), {300, 500, 364, 564}, {0, 0, 8, 8}, Clip::Trivial(), Xlate::Table(table)));
      const Brush brush = h.PatternBrush(picture(format), Xlate::Table(table), 0xFFFFFFFF);
      Path path;
      path.Rectangle(100, 200, 1100, 1200);
      EXPECT_TRUE(h.FillPath(path, Clip::Trivial(), brush));
    }
  };
  // Both bytes of each ROP4 are equal, so foreground and background use the same operation: 0x5A
  // inverts the destination with the pattern and 0xF0 copies the pattern. Neither reads a source,
  // hence the empty surface, and the call names no brush although both use one.
  auto pattern_rop_without_brush = [](CoreDriverHarness& h) {
    for (ROP4 rop : {0x5A5A, 0xF0F0})
      EXPECT_TRUE(h.BitBlt(Surface(), {1700, 342, 2537, 1316}, {0, 0}, Clip::Trivial(), Xlate::Trivial(), rop));
  };
  struct Fault {
    const char* name;
    // One callback for each page. std::function holds both the plain DrawRectangle and the lambdas
    // that capture `picture`.
    std::vector<std::function<void(CoreDriverHarness&)>> pages;
  };
  const std::vector<Fault> faults = {
      {"an 8-bit image with a two-entry colour table", {indexed_image}},
      {"the paper of a one-page job", {DrawRectangle}},
      {"a second page of drawing", {DrawRectangle, DrawRectangle}},
      {"a second page of text", {text, text}},
      {"stretches to empty destinations", {empty_stretch}},
      {"grey fills after a grey palette and an RGB fill", {grey_after_colour}},
      {"pictures and patterns of 16, 24 and 32 bits with a colour table", {direct_with_table}},
      {"pattern ROPs without a brush", {pattern_rop_without_brush, pattern_rop_without_brush}},
  };
  for (const Fault& fault : faults) {
    // Each case gets a new harness, so no font, palette or colour setting passes from one job to
    // the next.
    CoreDriverHarness harness(DllGetClassObject, spec_);
    const JobResult job = harness.Run(fault.pages);
    ASSERT_TRUE(job.ok) << fault.name << ": " << job.error;
    const pclxl::CheckReport check = pclxl::CheckJob(job.bytes);
    EXPECT_TRUE(check.ok()) << fault.name << ":\n" << check.Text();
    // Every callback must have produced a page, so a new case has to draw something on each of its
    // pages.
    ASSERT_EQ(check.pages.size(), fault.pages.size()) << fault.name;
    for (const pclxl::CheckedPage& page : check.pages) {
      EXPECT_EQ(page.media_name, "a4") << fault.name;
      EXPECT_EQ(page.orientation_name, "ePortraitOrientation") << fault.name;
    }
  }
}

}  // namespace
}  // namespace qvtest
