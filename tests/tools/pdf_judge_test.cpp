// The judge of real documents: every judged page of the PDF corpus
// (pdf_corpus.h) printed as a user prints it, `qvhost print FILE.pdf
// --page-range N --paper P`, and Ghostscript's own PCL XL writer (its
// pxlcolor device, at 600 dpi) on the same page as the peer.  Each job is
// read by the PCL XL interpreter that plays the printer and rendered by it
// twice: at 600 dpi averaged down to 100 (what a printer's page looks like
// from a little way off) and at 100 dpi (where a cut coordinate or width
// shows a whole pixel).  Ghostscript renders the PDF itself at the same two
// sizes on the same paper (the page fitted to it when it is of another
// size): that is the document as it should look.  The share of pixels that
// differ from it (page_difference.h) must be no more than the peer's plus a
// margin: a floor, and what the document's own rendering changes when its
// text is drawn as filled outlines (Ghostscript's pdfwrite with
// -dNoOutputFonts, a form the print system may choose for text; the peer
// sends glyphs as bitmaps from the very rasteriser of the reference).
//
// PdfPeerPage runs the peer alone: its job reads without an error and stays
// near the document, which shows that the pictures line up (a wrong paper,
// scale or offset shows as far more).  PdfPage judges ours; it is skipped
// while `qvhost print` takes no PDF.  A failing page keeps its pictures,
// their differences and the jobs in the folder its message names
// (<build>/pdf-judge/<side>/<document>-p<page>); a passing page's folder is
// removed.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "page_difference.h"
#include "support/pdf_corpus.h"
#include "support/pclxl/pclxl_checker.h"
#include "qvhost_run.h"

namespace qvtest::pdf {
namespace {

namespace fs = std::filesystem;
using plat::gdi::Raster;

// A channel may differ by this much before a pixel counts as different: an
// eighth of the range.  It absorbs the colour differences of two decoders
// of a JPEG picture or two conversions of a CMYK ink, but not an edge moved
// by part of a device pixel: at 600 dpi averaged to 100, the document's own
// rendering moved by half a 600-dpi pixel differs from itself on 0.2 to 1.4 %
// of a corpus page (0.7 % of the clips, 1.4 % of the vector art); the peer's
// job, whose coordinates are whole 600-dpi pixels, differs on 0 to 1.4 %.
constexpr int kTolerance = 32;

// The floor of the margin: ours may differ from the document by this share
// of the page more than the peer does (0.25 % is about 2,300 pixels of a
// Letter page at 100 dpi).  The peer, whose pages go through the same
// rasteriser as the reference, differs on up to 0.14 % of a page at 100 dpi;
// a writer of its own rounds some edges and widths the other way.
// A real fault costs several times more: the whole page moved by half a
// 600-dpi pixel (what cut coordinates do), 0.2 to 1.4 % on vector pages; a
// page drawn at half its size, from 0.6 % (a page of a few lines) to 40 %.
constexpr double kMargin = 0.0025;

// The peer's pages differ from the document by less than this: far below
// what a misplaced or misscaled page costs (most of its ink).
constexpr double kPeerCeiling = 0.03;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct JudgedPage {
  const CorpusDocument* document;
  int page;
};

// How the test's name shows a page ("vector_art page 2").
void PrintTo(const JudgedPage& judged, std::ostream* out) { *out << judged.document->name << " page " << judged.page; }

// Every judged page of the corpus; under the sanitizers, whose host takes
// many times longer a job, the first of each document.
std::vector<JudgedPage> JudgedPages() {
  std::vector<JudgedPage> pages;
  for (const CorpusDocument& document : Corpus()) {
    for (int page : document.pages) {
      pages.push_back({&document, page});
      if (kUnderSanitizers) break;
    }
  }
  return pages;
}

std::string PageName(const testing::TestParamInfo<JudgedPage>& info) {
  return info.param.document->name + "_p" + std::to_string(info.param.page);
}

// The two renderings of a page: at 600 dpi averaged down to 100, and at 100.
struct Renders {
  Raster fine;
  Raster plain;
};

const char* const kSizes[] = {"600 dpi averaged to 100", "100 dpi"};

// Runs a shell line, its output appended to *log; false when it failed.
bool RunLogged(const std::string& line, std::string* log) {
  *log += "$ " + line + "\n";
  return RunScript(line, log);
}

// Ghostscript on page `page` of `pdf`, on the paper (its page fitted to
// it), with the device arguments given.
std::string GhostscriptLine(const fs::path& pdf, int page, const std::string& paper, const std::string& device,
                            const std::string& output) {
  const std::string number = std::to_string(page);
  return "gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=" + Lower(paper) +
         " -dFIXEDMEDIA -dPDFFitPage -dFirstPage=" + number + " -dLastPage=" + number + " " + device +
         " -sOutputFile=" + Quote(output) + " " + Quote(pdf.string());
}

// Renders with `line_for(device arguments, output)` at both sizes into the
// folder as <stem>-fine.png and <stem>-plain.png; false when a picture is
// missing.
template <typename LineFor>
bool RenderBoth(const LineFor& line_for, const fs::path& folder, const std::string& stem, Renders* renders,
                std::string* log) {
  const std::string fine = (folder / (stem + "-fine.png")).string();
  const std::string plain = (folder / (stem + "-plain.png")).string();
  RunLogged(line_for("-sDEVICE=png16m -r600 -dDownScaleFactor=6", fine), log);
  RunLogged(line_for("-sDEVICE=png16m -r100", plain), log);
  return plat::gdi::ReadPng(fine, &renders->fine) && plat::gdi::ReadPng(plain, &renders->plain);
}

// The interpreter's rendering of a PCL XL job.
bool RenderJob(const fs::path& job, const fs::path& folder, const std::string& stem, Renders* renders,
               std::string* log) {
  return RenderBoth(
      [&](const std::string& device, const std::string& output) {
        return Quote(QV_GPCL6) + " -dNOPAUSE -dBATCH " + device + " -sOutputFile=" + Quote(output) + " " +
               Quote(job.string());
      },
      folder, stem, renders, log);
}

// The interpreter's errors on reading a job ("" when it read cleanly).
std::string InterpreterErrors(const fs::path& job) {
  std::string output;
  RunScript(Quote(QV_GPCL6) + " -E2 -dNOPAUSE -dBATCH -sDEVICE=nullpage " + Quote(job.string()), &output);
  return output.find("PCL XL error") == std::string::npos ? "" : output;
}

std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f %%", share * 100);
  return text;
}

class JudgeBase : public testing::TestWithParam<JudgedPage> {
 protected:
  // The page's folder under `side`, emptied; false (the test skipped) when
  // a tool or the document is missing.
  bool Prepare(const std::string& side) {
    const JudgedPage& judged = GetParam();
    folder_ = fs::path(QV_PDF_JUDGE_DIR) / side / (judged.document->name + "-p" + std::to_string(judged.page));
    if (!HasGhostscript()) {
      skip_ = kNoGhostscript;
      return false;
    }
    if (std::string(QV_GPCL6).empty() || !fs::exists(QV_GPCL6)) {
      skip_ = "the PCL XL interpreter gpcl6 (shared/tools/pclxl-interpreter) was not found at configure time";
      return false;
    }
    pdf_ = fs::path(QV_PDF_CORPUS_DIR) / (judged.document->name + ".pdf");
    if (!fs::exists(pdf_)) {
      skip_ =
          pdf_.string() + " is not in the corpus: " +
          (judged.document->package.empty()
               ? std::string("ps2pdf (Debian package ghostscript) was missing when the build ran")
               : "install the Debian package " + judged.document->package + " (scripts/setup-deps.sh) and build again");
      return false;
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    fs::create_directories(folder_);
    return true;
  }

  // The document's own renderings and the peer's job rendered; adds a
  // failure and answers false when one is missing or the peer's job does
  // not read.
  bool ReferenceAndPeer(Renders* document, Renders* peer) {
    const JudgedPage& judged = GetParam();
    const bool rendered = RenderBoth(
        [&](const std::string& device, const std::string& output) {
          return GhostscriptLine(pdf_, judged.page, judged.document->paper, device, output);
        },
        folder_, "document", document, &log_);
    if (!rendered) {
      ADD_FAILURE() << "Ghostscript rendered no page of " << pdf_ << "\n" << log_;
      return false;
    }
    const fs::path job = folder_ / "peer.pxl";
    RunLogged(GhostscriptLine(pdf_, judged.page, judged.document->paper, "-sDEVICE=pxlcolor -r600", job.string()),
              &log_);
    if (const std::string errors = InterpreterErrors(job); !errors.empty() || !fs::exists(job)) {
      ADD_FAILURE() << "Ghostscript's PCL XL job does not read:\n" << errors << log_;
      return false;
    }
    if (!RenderJob(job, folder_, "peer", peer, &log_)) {
      ADD_FAILURE() << "the interpreter rendered no page of Ghostscript's job\n" << log_;
      return false;
    }
    return true;
  }

  // The document's page rendered with its text drawn as filled outlines:
  // the page alone written again by Ghostscript's pdfwrite without fonts,
  // then rendered as the document is.  Adds a failure and answers false
  // when it is missing.
  bool TextAsOutlines(Renders* outlines) {
    const JudgedPage& judged = GetParam();
    const fs::path pdf = folder_ / "outlines.pdf";
    const std::string page = std::to_string(judged.page);
    RunLogged("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -dNoOutputFonts -dFirstPage=" + page +
                  " -dLastPage=" + page + " -sOutputFile=" + Quote(pdf.string()) + " " + Quote(pdf_.string()),
              &log_);
    const bool rendered = RenderBoth(
        [&](const std::string& device, const std::string& output) {
          return GhostscriptLine(pdf, 1, judged.document->paper, device, output);
        },
        folder_, "outlines", outlines, &log_);
    if (!rendered) ADD_FAILURE() << "Ghostscript rendered no page of the document with its text as outlines\n" << log_;
    return rendered;
  }

  // Writes the difference maps of a failing comparison beside the pictures.
  void KeepDifference(const std::string& stem, const PageDifference& difference) {
    plat::gdi::WritePng(difference.map, (folder_ / (stem + "-difference.png")).string());
    keep_ = true;
  }

  void TearDown() override {
    if (!keep_ && !HasFailure() && !folder_.empty()) {
      std::error_code ignored;
      fs::remove_all(folder_, ignored);
    }
  }

  fs::path folder_;
  fs::path pdf_;
  std::string skip_;
  std::string log_;
  bool keep_ = false;
};

// The document's pages rendered from Ghostscript's own PCL XL job.
class PdfPeerPage : public JudgeBase {};

TEST_P(PdfPeerPage, ReadsAndStaysNearTheDocument) {
  if (!Prepare("peer")) GTEST_SKIP() << skip_;
  Renders document, peer;
  if (!ReferenceAndPeer(&document, &peer)) return;
  const PageDifference differences[] = {ComparePages(peer.fine, document.fine, kTolerance),
                                        ComparePages(peer.plain, document.plain, kTolerance)};
  for (int size = 0; size < 2; ++size) {
    const PageDifference& difference = differences[size];
    std::printf("%s page %d, %s: Ghostscript's job differs on %s\n", GetParam().document->name.c_str(), GetParam().page,
                kSizes[size], Percent(difference.Share()).c_str());
    if (difference.Share() > kPeerCeiling) KeepDifference(size == 0 ? "peer-fine" : "peer-plain", difference);
    EXPECT_LE(difference.Share(), kPeerCeiling)
        << kSizes[size] << ": Ghostscript's job differs from the document on " << Percent(difference.Share())
        << " of the page; the pictures are in " << folder_;
  }
}

// The judge itself: a writer whose coordinates lie half a 600-dpi pixel
// off, made by moving Ghostscript's own job by that much (its PageOffset of
// 0.06 points, to the left and down the page), fails the comparison with
// the peer at 600 dpi averaged to 100 on the vector art.  (The peer's own
// pages lie near half a pixel the other way from the reference: moved by as
// much to the right and up, its job differs on about an eighth as many
// pixels.)  A tolerance or margin too lax to see where edges land fails this.
class PdfJudgeMargin : public JudgeBase {};

TEST_P(PdfJudgeMargin, FailsAJobMovedByHalfADevicePixel) {
  if (!Prepare("margin")) GTEST_SKIP() << skip_;
  Renders document, peer, moved;
  if (!ReferenceAndPeer(&document, &peer)) return;
  const fs::path job = folder_ / "moved.pxl";
  const std::string page = std::to_string(GetParam().page);
  RunLogged("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=" + Lower(GetParam().document->paper) +
                " -dFIXEDMEDIA -dPDFFitPage -dFirstPage=" + page + " -dLastPage=" + page +
                " -sDEVICE=pxlcolor -r600 -sOutputFile=" + Quote(job.string()) +
                " -c '<< /PageOffset [-0.06 -0.06] >> setpagedevice' -f " + Quote(pdf_.string()),
            &log_);
  ASSERT_TRUE(RenderJob(job, folder_, "moved", &moved, &log_)) << log_;
  const double peer_share = ComparePages(peer.fine, document.fine, kTolerance).Share();
  const double moved_share = ComparePages(moved.fine, document.fine, kTolerance).Share();
  EXPECT_GT(moved_share, peer_share + kMargin) << "the job moved by half a device pixel differs on "
                                               << Percent(moved_share) << ", the peer's on " << Percent(peer_share);
}

std::vector<JudgedPage> VectorArtPage() {
  for (const CorpusDocument& document : Corpus()) {
    if (document.name == "vector_art") return {{&document, 1}};
  }
  return {};
}

// Whether `qvhost print` takes a PDF document: its help names --page-range.
bool HostPrintsPdf() {
  static const bool prints = [] {
    std::string help;
    RunScript(Quote(QV_QVHOST) + " print --help", &help);
    return help.find("--page-range") != std::string::npos;
  }();
  return prints;
}

// Ours beside the peer.
class PdfPage : public JudgeBase {};

TEST_P(PdfPage, NoFurtherFromTheDocumentThanGhostscript) {
  if (!HostPrintsPdf()) {
    GTEST_SKIP() << "qvhost print takes no PDF document yet (its --help names no --page-range): our side of the "
                    "judge waits for the PDF front end";
  }
  if (!Prepare("ours")) GTEST_SKIP() << skip_;
  const JudgedPage& judged = GetParam();
  const fs::path job = folder_ / "ours.pxl";
  const std::string command = "print " + Quote(pdf_.string()) + " --page-range " + std::to_string(judged.page) +
                              " --paper " + judged.document->paper + " --output " + Quote(job.string());
  std::string output;
  ASSERT_TRUE(RunHost((folder_ / "drive").string(), command, &output)) << "qvhost " << command << "\n" << output;

  // The job as the checker reads it: one page on the paper.
  std::ifstream in(job, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const pclxl::CheckReport report = pclxl::CheckJob(bytes);
  ASSERT_TRUE(report.ok()) << report.Text();
  ASSERT_EQ(report.pages.size(), 1u);
  EXPECT_EQ(report.pages[0].media_name, Lower(judged.document->paper));
  const std::string errors = InterpreterErrors(job);
  ASSERT_EQ(errors, "") << "the interpreter refuses the job";

  Renders document, peer, outlines, ours;
  if (!ReferenceAndPeer(&document, &peer) || !TextAsOutlines(&outlines)) return;
  ASSERT_TRUE(RenderJob(job, folder_, "ours", &ours, &log_)) << "the interpreter rendered no page\n" << log_;
  const Raster* ours_pictures[] = {&ours.fine, &ours.plain};
  const Raster* peer_pictures[] = {&peer.fine, &peer.plain};
  const Raster* outline_pictures[] = {&outlines.fine, &outlines.plain};
  const Raster* document_pictures[] = {&document.fine, &document.plain};
  for (int size = 0; size < 2; ++size) {
    const PageDifference our_difference = ComparePages(*ours_pictures[size], *document_pictures[size], kTolerance);
    const PageDifference peer_difference = ComparePages(*peer_pictures[size], *document_pictures[size], kTolerance);
    const double outline_share = ComparePages(*outline_pictures[size], *document_pictures[size], kTolerance).Share();
    std::printf("%s page %d, %s: ours differs on %s, Ghostscript's on %s, the text as outlines on %s\n",
                judged.document->name.c_str(), judged.page, kSizes[size], Percent(our_difference.Share()).c_str(),
                Percent(peer_difference.Share()).c_str(), Percent(outline_share).c_str());
    const bool near = our_difference.Share() <= peer_difference.Share() + outline_share + kMargin;
    if (!near) {
      const std::string stem = size == 0 ? "fine" : "plain";
      KeepDifference("ours-" + stem, our_difference);
      KeepDifference("peer-" + stem, peer_difference);
    }
    EXPECT_TRUE(near) << kSizes[size] << ": ours differs from the document on " << Percent(our_difference.Share())
                      << " of the page, Ghostscript's job on " << Percent(peer_difference.Share())
                      << ", the document with its text as outlines on " << Percent(outline_share)
                      << "; the pictures (document-, outlines-, ours-, peer-*.png and the differences) are in "
                      << folder_;
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, PdfPeerPage, testing::ValuesIn(JudgedPages()), PageName);
INSTANTIATE_TEST_SUITE_P(Corpus, PdfPage, testing::ValuesIn(JudgedPages()), PageName);
INSTANTIATE_TEST_SUITE_P(Corpus, PdfJudgeMargin, testing::ValuesIn(VectorArtPage()), PageName);

}  // namespace
}  // namespace qvtest::pdf
