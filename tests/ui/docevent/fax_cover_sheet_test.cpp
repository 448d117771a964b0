// The fax cover sheet of the sample printer: its page wrappers, its layout
// (read back from the texts GDI recorded into paths, in screen pixels at 96
// dpi), the PostScript page Ghostscript runs and the PCL XL page the render
// kit's reader reads, and the page in the render data.
#include "ui/docevent/fax_cover_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/paths.h"
#include "support/ghostscript_util.h"
#include "support/pclxl/pclxl_decoder.h"
#include "ui/docevent/doc_event_data.h"
#include "ui/docevent/job_generators.h"
#include "ui/docevent/render_send_data.h"
#include "ui/docevent/sample_ps_printer.h"

namespace {

using Qvpf::PcFaxCoverSheetContent;
using Qvpf::PcFaxCoverSheetInfo;

constexpr char kPsBeginA4[] =
    "%%PcFax Cover Sheet\r\nsave\r\n<</PageSize [595 842]>>setpagedevice\r\n0 842 translate\r\n"
    "1.00 -1.00 scale\r\n0.12 0.12 scale\r\n";
constexpr char kPsEnd[] = "showpage\r\nrestore\r\n";

class CoverSheet : public qvtest::SamplePsPrinter {
 protected:
  void TearDown() override {
    Qvpf::FreePcFaxCoverSheetInfo(&info_);
    qvtest::SamplePsPrinter::TearDown();
  }
  // The page for the content in the language given; the texts drawn.
  std::string Page(const PcFaxCoverSheetContent& content, const char* language = "PS") {
    EXPECT_TRUE(Qvpf::BuildPcFaxCoverSheetInfo(&info_, content));
    EXPECT_EQ(Manager().SetOptionString("PDLKind", language), S_OK);
    Qvpf::CDocEventData scope(Description(), Manager());
    Qvpf::CFaxCoverSheetJobGenerator<Qvpf::CDeviceModelMgr> generator;
    plat::gdi::ClearTextRuns();
    Qvpf::StreamBuffer* page = generator.Generate(&scope.data(), printer(), &info_, dm());
    EXPECT_NE(page, nullptr);
    runs.clear();
    for (const auto& run : plat::gdi::TextRuns())
      if (run.into_path) runs.push_back(run);
    const std::string bytes(Qvpf::StreamBufferContent(page));
    Qvpf::FreeStreamBuffer(&page);
    return bytes;
  }
  const plat::gdi::TextRun* Run(const std::u16string& text) const {
    for (const auto& run : runs)
      if (run.text == text) return &run;
    return nullptr;
  }
  LONG LowestBottom() const {
    LONG bottom = 0;
    for (const auto& run : runs) bottom = std::max(bottom, run.bounds.bottom);
    return bottom;
  }

  std::vector<plat::gdi::TextRun> runs;

 private:
  PcFaxCoverSheetInfo* info_ = nullptr;
};

PcFaxCoverSheetContent Content() {
  PcFaxCoverSheetContent c;
  c.printSender = 1;
  c.senderLines[0] = u"Ann Example";
  c.senderLines[1] = u"Example Ltd";
  c.senderLines[3] = u"555 0100";
  c.senderLines[4] = u"555 0199";
  c.recipientMode = Qvpf::kCoverSheetRecipientText;
  c.recipient = u"Bob";
  c.comment = u"Two pages follow.";
  return c;
}

TEST_F(CoverSheet, APostScriptPageOfA4WrapsTheDrawnTexts) {
  const std::string page = Page(Content());
  ASSERT_EQ(page.rfind(kPsBeginA4, 0), 0u) << page.substr(0, 200);
  ASSERT_GE(page.size(), sizeof kPsEnd);
  EXPECT_EQ(page.substr(page.size() - (sizeof kPsEnd - 1)), kPsEnd);
  EXPECT_NE(page.find("fill\r\n"), std::string::npos);
  // The column starts half an inch from the left and an inch and a half from
  // the top; each block follows the one before.
  const auto* title = Run(u"From");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->bounds.left, 48);
  EXPECT_EQ(title->bounds.top, 144);
  ASSERT_NE(Run(u"Ann Example"), nullptr);
  EXPECT_EQ(Run(u"Ann Example")->bounds.top, title->bounds.bottom);
  ASSERT_NE(Run(u"Phone: 555 0100"), nullptr);
  ASSERT_NE(Run(u"Fax: 555 0199"), nullptr);
  EXPECT_LT(Run(u"Phone: 555 0100")->bounds.top, Run(u"Fax: 555 0199")->bounds.top);
  ASSERT_NE(Run(u"To"), nullptr);
  ASSERT_NE(Run(u"Bob"), nullptr);
  ASSERT_NE(Run(u"Comment"), nullptr);
  EXPECT_LT(Run(u"Bob")->bounds.bottom, Run(u"Comment")->bounds.top);
  ASSERT_NE(Run(u"Two pages follow."), nullptr);
}

TEST_F(CoverSheet, TheBlocksDrawnFollowTheInformation) {
  // The sender flag with five empty lines: no sender block.
  PcFaxCoverSheetContent c = Content();
  for (auto& line : c.senderLines) line.clear();
  Page(c);
  EXPECT_EQ(Run(u"From"), nullptr);
  ASSERT_NE(Run(u"To"), nullptr);
  EXPECT_EQ(Run(u"To")->bounds.top, 144);
  // Three addresses on one wrapped block, single spaces between.
  c.recipientMode = Qvpf::kCoverSheetRecipientAddresses;
  c.addresses = {u"0301", u"0302", u"0303"};
  Page(c);
  EXPECT_NE(Run(u"0301 0302 0303"), nullptr);
  // Mode 3 draws the title alone; mode 1 without addresses nothing.
  c.recipientMode = 3;
  c.comment.clear();
  Page(c);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, u"To");
  c.recipientMode = Qvpf::kCoverSheetRecipientAddresses;
  c.addresses.clear();
  Page(c);
  EXPECT_TRUE(runs.empty());
}

TEST_F(CoverSheet, ALongCommentStopsAtItsPapersLimit) {
  // A sender line of some 34 wrapped lines brings the comment low enough for
  // its paper's limit to come before its 15 lines.
  PcFaxCoverSheetContent c;
  c.printSender = 1;
  for (int i = 0; i < 400; ++i) c.senderLines[0] += u"sender ";
  for (int i = 0; i < 400; ++i) c.comment += u"words of a long comment ";
  struct Case {
    std::uint8_t paper;
    LONG limit;  // 11.2 and 10.5 inches at 96 dpi
  };
  for (const Case& k : {Case{Qvpf::kCoverSheetPaperA4, 1075}, Case{Qvpf::kCoverSheetPaperLetter, 1008}}) {
    c.paperKind = k.paper;
    const std::string page = Page(c);
    EXPECT_LE(LowestBottom(), k.limit) << int(k.paper);
    EXPECT_GT(LowestBottom(), k.limit - 20) << int(k.paper);  // 15 lines would go further: the limit cut it
    EXPECT_EQ(page.substr(page.size() - (sizeof kPsEnd - 1)), kPsEnd);
  }
  // Letter is a page of 612 x 792 points.
  EXPECT_NE(Page(c).find("<</PageSize [612 792]>>setpagedevice\r\n0 792 translate\r\n"), std::string::npos);
}

TEST_F(CoverSheet, ATextWithNoRoomLeftEndsThePageEarlyStillClosed) {
  // A sender line of many lines pushes the comment past its limit: the
  // comment's box has no room, its drawing reports height 0.
  PcFaxCoverSheetContent c;
  c.printSender = 1;
  for (int i = 0; i < 700; ++i) c.senderLines[0] += u"sender ";
  c.comment = u"Not drawn";
  const std::string page = Page(c);
  EXPECT_NE(Run(u"Comment"), nullptr);
  EXPECT_EQ(Run(u"Not drawn"), nullptr);
  EXPECT_EQ(page.rfind(kPsBeginA4, 0), 0u);
  EXPECT_EQ(page.substr(page.size() - (sizeof kPsEnd - 1)), kPsEnd);
}

TEST_F(CoverSheet, ThePclXlPageIsOnePageTheReaderReads) {
  const std::string page = Page(Content(), "PCL");
  const std::string begin("\xC0\x00\xF8\x28\xC0\x02\xF8\x25\xC0\x01\xF8\x26\x43\x61", 14);
  ASSERT_EQ(page.substr(0, 14), begin);
  EXPECT_EQ(page.substr(page.size() - 2), "\x60\x44");
  // Binary output is kept whole, zero bytes included.
  EXPECT_NE(page.find('\0'), std::string::npos);
  qvtest::pclxl::DecodeOptions options;
  options.session_implied = true;
  options.require_end_session = false;
  options.allow_pjl = false;
  // The page goes into the job's stream, after its header.
  const auto decoded = qvtest::pclxl::Decode(") HP-PCL XL;2;1;\n" + page, options);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.pages, 1);
  EXPECT_FALSE(decoded.All(qvtest::pclxl::op::kPaintPath).empty());
}

TEST_F(CoverSheet, TheWrappersOpenAndCloseThePage) {
  Qvpf::StreamBuffer* out = nullptr;
  ASSERT_TRUE(Qvpf::CreateStreamBuffer(&out));
  const std::int32_t a4[2] = {210000, 297000};
  const std::int32_t dpi[2] = {600, 600};
  Qvpf::CPcFaxCoverSheetInjection_PS ps;
  ASSERT_TRUE(ps.BeginCoverSheet("A4", a4, dpi, &out));
  EXPECT_EQ(Qvpf::StreamBufferContent(out), kPsBeginA4);
  Qvpf::EmptyStreamBuffer(out);
  Qvpf::CPcFaxCoverSheetInjection_PCL pcl;
  struct Case {
    const char* paper;
    std::string bytes;
  };
  for (const Case& c : {Case{"Letter", std::string("\xC0\x00\xF8\x28\xC0\x00\xF8\x25\xC0\x01\xF8\x26\x43\x61", 14)},
                        Case{"B5", std::string("\xC0\x00\xF8\x28", 4)}}) {
    Qvpf::EmptyStreamBuffer(out);
    ASSERT_TRUE(pcl.BeginCoverSheet(c.paper, a4, dpi, &out));
    EXPECT_EQ(Qvpf::StreamBufferContent(out), c.bytes) << c.paper;
  }
  Qvpf::FreeStreamBuffer(&out);
}

TEST_F(CoverSheet, PapersAndLanguagesWithoutAPageGiveAnEmptyBuffer) {
  EXPECT_EQ(Qvpf::MicrometresToPixels(210000, 96), 794);
  PcFaxCoverSheetContent c = Content();
  c.paperKind = 2;  // names no paper
  EXPECT_EQ(Page(c), "");
  EXPECT_EQ(Page(Content(), "PLW"), "");
  // Letter's geometry whatever the job's paper.
  c.paperKind = Qvpf::kCoverSheetPaperLetter;
  PcFaxCoverSheetInfo* info = nullptr;
  ASSERT_TRUE(Qvpf::BuildPcFaxCoverSheetInfo(&info, c));
  EXPECT_EQ(Qvpf::GetCoverSheetPaperName(&info), "Letter");
  std::int32_t size[2];
  std::int32_t area[4];
  ASSERT_TRUE(Qvpf::GetCoverSheetPaperGeometry(&Manager(), &info, size, area));
  EXPECT_EQ(size[0], 215900);
  EXPECT_EQ(size[1], 279400);
  EXPECT_LT(area[0], area[2]);
  EXPECT_LT(area[1], area[3]);
  // A data manager over another kind of model: empty.
  Qvpf::CDataMgr other;
  Qvpf::CFaxCoverSheetJobGenerator<Qvpf::CDeviceModelMgr> generator;
  Qvpf::StreamBuffer* page = generator.Generate(&other, printer(), &info, dm());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->used, 0u);
  Qvpf::FreeStreamBuffer(&page);
  Qvpf::FreePcFaxCoverSheetInfo(&info);
}

TEST_F(CoverSheet, GhostscriptRunsThePostScriptPage) {
  if (!qvtest::HasGhostscript()) GTEST_SKIP() << qvtest::kNoGhostscript;
  const std::string page = Page(Content());
  const std::string folder = plat::MapPath(u"C:\\gs-cover");
  plat::MakeDirectories(folder);
  const std::string file = folder + "/cover.ps", out = folder + "/cover.ppm";
  std::ofstream(file, std::ios::binary) << "%!PS\n" << page;
  std::string messages;
  ASSERT_EQ(qvtest::RunGhostscript(file, out, 595, 842, 72, messages), 0) << messages;
  EXPECT_EQ(messages.find("Error"), std::string::npos) << messages;
  qvtest::Ppm ppm;
  ASSERT_TRUE(qvtest::ReadPpm(out, ppm));
  // Black text in the column: from half an inch on, below an inch and a
  // half from the top; nothing above it.
  std::size_t in_column = 0, above = 0;
  for (int y = 0; y < ppm.height; ++y)
    for (int x = 0; x < ppm.width; ++x) {
      if (ppm.At(x, y) != std::vector<int>{0, 0, 0}) continue;
      (y >= 106 && x >= 34 ? in_column : above) += 1;
    }
  EXPECT_GT(in_column, 100u);
  EXPECT_EQ(above, 0u);
}

using CoverSheetJob = qvtest::SamplePsJob;

TEST_F(CoverSheetJob, TheRenderDataCarriesTheRenderedPage) {
  PcFaxCoverSheetContent content = Content();
  after_create = [&](Qvpf::CDocEvent& handler) {
    ASSERT_TRUE(Qvpf::BuildPcFaxCoverSheetInfo(handler.fax_cover_sheet_holder(), content));
  };
  Run(1, 0);
  ASSERT_EQ(side->render_data.size(), 1u);
  std::vector<Qvpf::RenderDataBlock> blocks;
  ASSERT_TRUE(Qvpf::ReadRenderData(side->render_data[0].buffer.data(), side->render_data[0].buffer.size(), blocks));
  const Qvpf::RenderDataBlock* sheet = nullptr;
  for (const auto& block : blocks)
    if (block.tag == Qvpf::kRenderTagCoverSheet) sheet = &block;
  ASSERT_NE(sheet, nullptr);
  // The buffer as it lies in memory: used, capacity, the page, zeros.
  ASSERT_GE(sheet->data.size(), 12u);
  std::uint32_t used = 0, capacity = 0;
  std::memcpy(&used, sheet->data.data(), 4);
  std::memcpy(&capacity, sheet->data.data() + 4, 4);
  EXPECT_EQ(sheet->data.size(), capacity + 12u);
  ASSERT_GT(used, 0u);
  ASSERT_LT(used, capacity);
  const std::string page(reinterpret_cast<const char*>(sheet->data.data() + 8), used);
  // In the language the handler reads at the document's start (the sample
  // keeps it for the job only: its default until the rendering side's
  // settings come at the first page).
  std::string language;
  Qvpf::CDocEventData scope(Description(), Manager());
  scope.data().GetCurrentOption("PDLKind", language);
  if (language == "PS")
    EXPECT_EQ(page.rfind(kPsBeginA4, 0), 0u);
  else
    EXPECT_EQ(page.substr(0, 14), std::string("\xC0\x00\xF8\x28\xC0\x02\xF8\x25\xC0\x01\xF8\x26\x43\x61", 14));
  EXPECT_EQ(sheet->data[8 + used], 0);
}

}  // namespace
