// Whole jobs through the rendering plug-in on the sample printer, played by
// the core-driver harness: pages per second of a vector page (sixteen filled
// squares, a frame, an ellipse and a stroked curve), beside the same job on
// the harness's stub plug-in (which writes one rectangle per filled path
// straight to the spooler: the harness's and spooler's own share).  Memory:
// the heap and local blocks a job of N pages holds at its peak beyond a
// job of one page, per added page, beside a limit.  Images: a page holding
// one 24-bit picture copied onto it, its data lossless (delta row) or JPEG,
// pages per second and the job's peak memory beside libjpeg's own encoding
// of the same pixels (time, size).  Text and vector: the vector page with
// forty lines of text in two TrueType faces (printed in the sample's
// resident fonts), pages per second and bytes per page, beside the same job
// of vector pages alone.  The same text-and-vector page beside Ghostscript
// (its pxlcolor device at 600 dpi) on a PDF of the same content, its text in
// Helvetica and Times-Roman (Ghostscript's resident fonts): time per page,
// each side's job of one page subtracted from its job of N pages and the
// rest divided by N - 1, so that neither's start-up counts ("x_gs", our
// time per page over Ghostscript's; the row skips when /usr/bin/gs is
// missing or a run was not in a resident font).  The same beside
// Ghostscript with the TrueType fonts downloaded, as outlines and as
// bitmaps, against a PDF with the two faces embedded; and pages of the
// picture in JPEG beside a PDF of libjpeg's encoding of it.  A job's fixed
// cost: one empty page, beside the stub plug-in's job and the 3 ms limit.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/spooler.h"
#include "render/core/page/rm_image_context.h"
#include "render/core/rm_pdev.h"
#include "render/core/rm_settings.h"
#include "render/entry/oem_pdev.h"
#include "render/entry/oem_uni3.h"
#include "tests/support/jpeg_peer.h"
#include "tests/support/pdf_file.h"
#include "tests/support/render_harness/render_harness.h"
#include "tests/support/render_harness/stub_render_plugin.h"
#include "tests/support/sample_driver.h"

namespace {

using namespace plat::ddi;
namespace render = qvtest::render;

constexpr double kPageKilobytesLimit = 64;

void Install() {
  plat::ResetAll();
  qvtest::InstallSampleDriver(qvtest::SampleDriverFiles());
}

void VectorPage(render::CoreDriverHarness& h) {
  for (int i = 0; i < 16; ++i) {
    Path square;
    const LONG x = 600 + (i % 4) * 900, y = 800 + (i / 4) * 900;
    square.Rectangle(x, y, x + 700, y + 700);
    h.FillPath(square, Clip::Trivial(), Brush::Solid(static_cast<ULONG>(0x101010 * (i % 15))));
  }
  Path frame;
  frame.Rectangle(400, 600, 4400, 4400);
  h.StrokePath(frame, Clip::Trivial(), Xform(), Brush::Solid(0), CosmeticLine(4));
  Path ellipse;
  ellipse.Ellipse(800, 4800, 3200, 6400);
  h.FillPath(ellipse, Clip::Trivial(), Brush::Solid(0x0000FF));
  Path curve;
  curve.MoveTo(600 * 16, 6600 * 16);
  curve.BezierTo({1800 * 16, 6000 * 16}, {3000 * 16, 7200 * 16}, {4200 * 16, 6600 * 16});
  h.StrokePath(curve, Clip::Trivial(), Xform(), Brush::Solid(0xFF0000), CosmeticLine(3));
}

render::JobSpec Spec() {
  render::JobSpec spec;
  spec.printer = u"QV Sample C3050";
  spec.dpi = 600;
  spec.width = 4960;
  spec.height = 7016;
  return spec;
}

// One job of `pages` vector pages; false when a step failed or the plug-in
// wrote fewer pages.
bool Job(render::GetClassObjectFn get_class_object, int pages) {
  render::CoreDriverHarness harness(get_class_object, Spec());
  const render::JobResult job = harness.Run(
      std::vector<std::function<void(render::CoreDriverHarness&)>>(static_cast<std::size_t>(pages), VectorPage));
  return job.ok && job.decoded.pages == pages;
}

// The peak of the heap and of the local blocks a job holds.
std::size_t JobPeak(int pages, bool* failed) {
  const std::size_t base = plat::LocalBytesInUse();
  plat::TakeLocalPeakBytes();
  qvbench::BeginHeapCount();
  *failed |= !Job(DllGetClassObject, pages);
  const std::size_t heap = qvbench::EndHeapCount();
  return plat::TakeLocalPeakBytes() - std::min(base, plat::LocalBytesInUse()) + heap;
}

void BM_VectorPages(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  Qvpf::RenderProcessDetach();
  Install();
  Qvpf::RenderProcessAttach(nullptr);
  bool failed = false;
  const qvbench::MeanSeconds mean = qvbench::SideBySide(
      state, "stub_plugin", [&] { failed |= !Job(DllGetClassObject, pages); },
      [&] {
        render::CoreDriverHarness harness(render::StubDllGetClassObject, Spec());
        failed |= !harness
                       .Run(std::vector<std::function<void(render::CoreDriverHarness&)>>(
                           static_cast<std::size_t>(pages), VectorPage))
                       .ok;
      });
  if (failed) {
    state.SkipWithError("a job failed");
    return;
  }
  if (mean.ours > 0) state.counters["pages_per_s"] = pages / mean.ours;
  if (mean.peer > 0) state.counters["stub_pages_per_s"] = pages / mean.peer;
  const std::size_t one = JobPeak(1, &failed);
  const std::size_t many = JobPeak(pages, &failed);
  const double per_page = pages > 1 ? static_cast<double>(many > one ? many - one : 0) / (pages - 1) / 1024.0 : 0.0;
  state.counters["page_KB"] = per_page;
  state.counters["page_KB_limit"] = kPageKilobytesLimit;
  state.counters["job_peak_KB"] = static_cast<double>(many) / 1024.0;
  if (failed) state.SkipWithError("a job failed");
}
BENCHMARK(BM_VectorPages)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// A job's fixed cost: start to end with one empty page, beside the same job
// on the stub plug-in and beside the limit a user waits for ("x_limit", our
// time over 3 ms).
constexpr double kJobFixedCostLimitSeconds = 0.003;

void EmptyPage(render::CoreDriverHarness&) {}

void BM_EmptyPageJob(benchmark::State& state) {
  Qvpf::RenderProcessDetach();
  Install();
  Qvpf::RenderProcessAttach(nullptr);
  bool failed = false;
  const auto job = [&](render::GetClassObjectFn get_class_object) {
    render::CoreDriverHarness harness(get_class_object, Spec());
    const render::JobResult result = harness.Run({EmptyPage});
    failed |= !result.ok;
  };
  const qvbench::MeanSeconds mean = qvbench::SideBySide(
      state, "stub_plugin", [&] { job(DllGetClassObject); }, [&] { job(render::StubDllGetClassObject); });
  if (failed) {
    state.SkipWithError("a job failed");
    return;
  }
  state.counters["limit_ms"] = kJobFixedCostLimitSeconds * 1e3;
  state.counters["x_limit"] = mean.ours / kJobFixedCostLimitSeconds;
}
BENCHMARK(BM_EmptyPageJob)->UseManualTime()->Unit(benchmark::kMillisecond);

// The vector page with forty lines of text over it.
// The fonts and their glyph runs are made once, as the graphics engine's
// work: the rows time the plug-in's.
void TextAndVectorPage(render::CoreDriverHarness& h) {
  static const Font sans = Font::Load(DejaVuFile(), 60);
  static const Font serif = Font::Load(DejaVuFile("DejaVuSerif.ttf"), 40);
  static const std::vector<GlyphRun> lines = [] {
    std::vector<GlyphRun> made;
    for (int line = 0; line < 40; ++line)
      made.emplace_back(line % 2 ? serif : sans,
                        GlyphRun::Spec{u"Text beside vector drawing, line of the benchmark page", {500, 700 + 160 * line}});
    return made;
  }();
  VectorPage(h);
  for (int line = 0; line < 40; ++line)
    h.TextOut(lines[static_cast<std::size_t>(line)], line % 2 ? serif : sans, Clip::Trivial(), Brush::Solid(0));
}

void BM_TextAndVectorPages(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  Qvpf::RenderProcessDetach();
  Install();
  Qvpf::RenderProcessAttach(nullptr);
  bool failed = false;
  std::size_t bytes = 0;
  const auto job = [&](void (*page)(render::CoreDriverHarness&)) {
    render::CoreDriverHarness harness(DllGetClassObject, Spec());
    const render::JobResult result = harness.Run(
        std::vector<std::function<void(render::CoreDriverHarness&)>>(static_cast<std::size_t>(pages), page));
    failed |= !result.ok || result.decoded.pages != pages ||
              (page == TextAndVectorPage && result.decoded.All(qvtest::pclxl::op::kText).empty());
    return result.bytes.size();
  };
  std::size_t peer_bytes = 0;
  const qvbench::MeanSeconds mean = qvbench::SideBySide(
      state, "vector_pages", [&] { bytes = job(TextAndVectorPage); }, [&] { peer_bytes = job(VectorPage); });
  if (failed) {
    state.SkipWithError("a job failed");
    return;
  }
  if (mean.ours > 0) state.counters["pages_per_s"] = pages / mean.ours;
  if (mean.peer > 0) state.counters["vector_pages_per_s"] = pages / mean.peer;
  state.counters["bytes_per_page"] = static_cast<double>(bytes) / pages;
  state.counters["vector_bytes_per_page"] = static_cast<double>(peer_bytes) / pages;
}
BENCHMARK(BM_TextAndVectorPages)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// A PDF of `pages` A4 pages that all show one content stream (object 3)
// with the resources given; `extra` are the objects numbered from 4 that the
// resources name.
std::string PdfOf(const std::string& content, const std::string& resources, const std::vector<std::string>& extra,
                  int pages) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream"};
  objects.insert(objects.end(), extra.begin(), extra.end());
  std::string kids;
  const std::size_t first_page = objects.size() + 1;
  for (int p = 0; p < pages; ++p) {
    kids += std::to_string(first_page + static_cast<std::size_t>(p)) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.2 841.92] /Resources " + resources +
                      " /Contents 3 0 R >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return qvtest::PdfFromObjects(objects);
}

// The content of the text-and-vector page for Ghostscript, in device pixels
// of 600 dpi (y downwards): the same squares, frame, ellipse and curve, and
// the forty lines in fonts /F1 (60) and /F2 (40).
std::string TextAndVectorContent() {
  std::string content = "0.12 0 0 -0.12 0 841.92 cm\n";
  for (int i = 0; i < 16; ++i) {
    const int x = 600 + (i % 4) * 900, y = 800 + (i / 4) * 900;
    content += std::to_string(0x10 * (i % 15)) + " 255 div g " + std::to_string(x) + " " + std::to_string(y) +
               " 700 700 re f\n";
  }
  content += "0 G 4 w 400 600 4000 3800 re S\n";
  // The ellipse in (800, 4800) - (3200, 6400) as four curves.
  content +=
      "0 0 1 rg 3200 5600 m 3200 6042 2663 6400 2000 6400 c 1337 6400 800 6042 800 5600 c "
      "800 5158 1337 4800 2000 4800 c 2663 4800 3200 5158 3200 5600 c f\n";
  content += "1 0 0 RG 3 w 600 6600 m 1800 6000 3000 7200 4200 6600 c S\n0 g BT\n";
  for (int line = 0; line < 40; ++line)
    content += std::string(line % 2 ? "/F2 40" : "/F1 60") + " Tf 1 0 0 -1 500 " + std::to_string(700 + 160 * line) +
               " Tm (Text beside vector drawing, line of the benchmark page) Tj\n";
  return content + "ET\n";
}

constexpr const char* kTwoFonts = "<< /Font << /F1 4 0 R /F2 5 0 R >> >>";

// The text-and-vector pages with their text in Helvetica and Times-Roman,
// which are not embedded (Ghostscript takes its own resident fonts).
std::string ResidentFontPdf(int pages) {
  return PdfOf(TextAndVectorContent(), kTwoFonts,
               {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"},
               pages);
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text-and-vector pages with their text in the two TrueType faces our
// job prints (DejaVu Sans and Serif), embedded whole: Ghostscript reads and
// draws their outlines as our job sends them.
std::string EmbeddedFontPdf(int pages) {
  static const std::string sans = FileBytes(DejaVuFile()), serif = FileBytes(DejaVuFile("DejaVuSerif.ttf"));
  const auto font = [](const char* name, int descriptor) {
    return std::string("<< /Type /Font /Subtype /TrueType /BaseFont /") + name +
           " /Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(descriptor) + " 0 R >>";
  };
  const auto descriptor = [](const char* name, int file) {
    return std::string("<< /Type /FontDescriptor /FontName /") + name +
           " /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 "
           "/StemV 80 /FontFile2 " +
           std::to_string(file) + " 0 R >>";
  };
  const auto file = [](const std::string& bytes) {
    return "<< /Length " + std::to_string(bytes.size()) + " /Length1 " + std::to_string(bytes.size()) +
           " >>\nstream\n" + bytes + "\nendstream";
  };
  return PdfOf(TextAndVectorContent(), kTwoFonts,
               {font("DejaVuSans", 6), font("DejaVuSerif", 8), descriptor("DejaVuSans", 7), file(sans),
                descriptor("DejaVuSerif", 9), file(serif)},
               pages);
}

constexpr const char* kGhostscript = "/usr/bin/gs";

// Ghostscript's pxlcolor device at 600 dpi over `pdf` (a path without
// quotes), through the shell, its output dropped; false when it does not end
// with 0.  The shell's start is in both runs that a time per page subtracts.
bool RunGhostscript(const std::string& pdf) {
  const std::string command = std::string(kGhostscript) +
                              " -q -dNOPAUSE -dBATCH -dSAFER -r600 -sDEVICE=pxlcolor -sOutputFile=/dev/null '" + pdf +
                              "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// One row of pages beside Ghostscript: our job's page, what is set on the
// PDEV object's settings after EnablePDEV (before the document starts), the
// check of our stream (empty when right, else why the row skips) and the
// PDF of the same pages for Ghostscript.
struct GhostscriptRow {
  void (*page)(render::CoreDriverHarness&);
  std::vector<std::pair<const char*, const char*>> options;
  std::function<std::string(const qvtest::pclxl::Decoded&)> check;
  std::string (*pdf)(int pages);
};

// Our time per page beside Ghostscript's, as the header tells.
void PagesBesideGhostscript(benchmark::State& state, const GhostscriptRow& row) {
  const int pages = static_cast<int>(state.range(0));
  if (access(kGhostscript, X_OK) != 0) {
    state.SkipWithError("Ghostscript (/usr/bin/gs) is not installed");
    return;
  }
  char folder[] = "/tmp/qvgsbench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no folder for the PDF files");
    return;
  }
  const std::string one_pdf = std::string(folder) + "/one.pdf", many_pdf = std::string(folder) + "/many.pdf";
  std::ofstream(one_pdf, std::ios::binary) << row.pdf(1);
  std::ofstream(many_pdf, std::ios::binary) << row.pdf(pages);
  Qvpf::RenderProcessDetach();
  Install();
  Qvpf::RenderProcessAttach(nullptr);
  bool failed = false;
  std::string wrong;
  // A job of `count` pages: its seconds, without the reading of its bytes
  // that checks it afterwards.
  const auto job = [&](int count) {
    render::CoreDriverHarness harness(DllGetClassObject, Spec());
    bool ok = false;
    const double seconds = qvbench::SecondsOf([&] {
      ok = harness.Load() && harness.EnablePDEV();
      if (ok && !row.options.empty()) {
        auto* object = static_cast<Qvpf::COemPDEVUni*>(harness.devobj()->pdevOEM);
        Qvpf::IDeviceModelMgr* manager = object ? object->GetDeviceModelMgr() : nullptr;
        RmPDEV* pdev = object ? object->GetRenderPdev() : nullptr;
        ok = manager && pdev;
        for (const auto& [feature, option] : row.options)
          ok = ok && manager->SetOptionString(feature, option) == S_OK;
        // The render core keeps a few settings: they are read again.
        if (ok) RmDdmInitCache(pdev, (pdev->flags & kRmPdevCacheFilled) != 0);
      }
      ok = ok && harness.StartDoc();
      for (int page = 0; ok && page < count; ++page) {
        ok = harness.StartPage();
        if (ok) row.page(harness);
        ok = ok && harness.SendPage();
      }
      ok = ok && harness.EndDoc() && harness.DisablePDEV() && harness.Unload();
    });
    const qvtest::pclxl::Decoded decoded = qvtest::pclxl::Decode(harness.Spooled());
    failed |= !ok || decoded.pages != count;
    if (wrong.empty()) wrong = row.check(decoded);
    return seconds;
  };
  const auto seconds_of_ghostscript = [&](const std::string& pdf) {
    return qvbench::SecondsOf([&] { failed |= !RunGhostscript(pdf); });
  };
  qvbench::SideBySideMeasured(
      state, "gs", [&] { return (job(pages) - job(1)) / (pages - 1); },
      [&] { return (seconds_of_ghostscript(many_pdf) - seconds_of_ghostscript(one_pdf)) / (pages - 1); });
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (failed) state.SkipWithError("a job or a Ghostscript run failed");
  else if (!wrong.empty()) state.SkipWithError(wrong.c_str());
}

// The fonts of the text's runs: "" when there is text and every run is in a
// resident font (`resident`) or every run in a downloaded font of the
// scaling technology `technology` (the font header's byte 4: 1 TrueType
// outlines, 254 bitmaps), else what is wrong.
std::string CheckFonts(const qvtest::pclxl::Decoded& decoded, bool resident, int technology) {
  namespace pclxl = qvtest::pclxl;
  if (decoded.All(pclxl::op::kText).empty()) return "the job has no text";
  for (const pclxl::Operation* set_font : decoded.All(pclxl::op::kSetFont)) {
    const pclxl::Value* name = set_font->Find(pclxl::attr::kFontName);
    // Downloaded fonts have suffixes.
    const bool downloaded = name && name->Text().find(':') != std::string::npos;
    if (!name || downloaded == resident)
      return resident ? "a run was not printed in a resident font" : "a run was not printed in a downloaded font";
  }
  if (resident) return "";
  // The first ReadFontHeader after each BeginFontHeader holds the header's
  // first bytes.
  int fonts = 0;
  bool first = false;
  for (const pclxl::Operation& op : decoded.operations) {
    if (op.code == pclxl::op::kBeginFontHeader) first = true;
    if (op.code != pclxl::op::kReadFontHeader || !first) continue;
    first = false;
    ++fonts;
    if (op.data.size() < 5 || op.data[4] != technology)
      return technology == 1 ? "a font was not downloaded as outlines" : "a font was not downloaded as bitmaps";
  }
  return fonts ? "" : "no font was downloaded";
}

// The text-and-vector pages in the printer's resident fonts, beside
// Ghostscript on Helvetica and Times-Roman (its resident fonts).
void BM_ResidentFontPagesBesideGhostscript(benchmark::State& state) {
  PagesBesideGhostscript(
      state, {TextAndVectorPage, {}, [](const qvtest::pclxl::Decoded& d) { return CheckFonts(d, true, 0); },
              ResidentFontPdf});
}
BENCHMARK(BM_ResidentFontPagesBesideGhostscript)->Arg(40)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same pages with the TrueType fonts downloaded ("Download as Soft
// Font") in `format` ("Outline" or "Bitmap", of the scaling technology
// `technology`), beside Ghostscript on a PDF with the two faces embedded.
GhostscriptRow DownloadedFontRow(const char* format, int technology) {
  return {TextAndVectorPage,
          {{"TrueTypeFont", "UseTrueTypeFont"}, {"TrueTypeDownload", format}},
          [technology](const qvtest::pclxl::Decoded& d) { return CheckFonts(d, false, technology); },
          EmbeddedFontPdf};
}

void BM_OutlineFontPagesBesideGhostscript(benchmark::State& state) {
  PagesBesideGhostscript(state, DownloadedFontRow("Outline", 1));
}
BENCHMARK(BM_OutlineFontPagesBesideGhostscript)->Arg(40)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BitmapFontPagesBesideGhostscript(benchmark::State& state) {
  PagesBesideGhostscript(state, DownloadedFontRow("Bitmap", 254));
}
BENCHMARK(BM_BitmapFontPagesBesideGhostscript)->Arg(40)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr LONG kPictureWidth = 1200;
constexpr LONG kPictureHeight = 800;

// A photograph-like picture: smooth gradients with a little texture.
Surface Picture() {
  Surface s = Surface::Bitmap(kPictureWidth, kPictureHeight, BMF_24BPP);
  for (LONG y = 0; y < kPictureHeight; ++y)
    for (LONG x = 0; x < kPictureWidth; ++x) {
      const ULONG r = static_cast<ULONG>(x * 255 / kPictureWidth), g = static_cast<ULONG>(y * 255 / kPictureHeight);
      const ULONG b = static_cast<ULONG>((x * 7 + y * 13) % 64 + 96);
      s.SetPixel(x, y, r << 16 | g << 8 | b);
    }
  return s;
}

// The picture's pixels, 8-bit RGB from the top row down.
std::vector<BYTE> PictureRgb(const Surface& picture) {
  std::vector<BYTE> rgb(static_cast<std::size_t>(kPictureWidth) * kPictureHeight * 3);
  for (LONG y = 0; y < kPictureHeight; ++y)
    for (LONG x = 0; x < kPictureWidth; ++x) {
      const ULONG c = picture.Pixel(x, y);
      BYTE* p = rgb.data() + (static_cast<std::size_t>(y) * kPictureWidth + x) * 3;
      p[0] = static_cast<BYTE>(c >> 16);
      p[1] = static_cast<BYTE>(c >> 8);
      p[2] = static_cast<BYTE>(c);
    }
  return rgb;
}

// One job of one image page with the document's image mode forced to
// `mode`; the spooled bytes, or empty when a step failed.
std::vector<BYTE> ImageJob(const Surface& picture, BYTE mode) {
  render::CoreDriverHarness harness(DllGetClassObject, Spec());
  if (!harness.Load() || !harness.EnablePDEV() || !harness.StartDoc()) return {};
  auto* object = static_cast<Qvpf::COemPDEVUni*>(harness.devobj()->pdevOEM);
  RmPDEV* pdev = object ? object->GetRenderPdev() : nullptr;
  if (!pdev || !pdev->image) return {};
  pdev->image->file.image_mode = mode;
  if (!harness.StartPage()) return {};
  const RECTL destination{400, 400, 400 + kPictureWidth, 400 + kPictureHeight};
  if (!harness.CopyBits(picture, destination, {0, 0}, Clip::Trivial(), Xlate::Trivial())) return {};
  if (!harness.SendPage() || !harness.EndDoc()) return {};
  return harness.Spooled();
}

void BM_ImagePage(benchmark::State& state) {
  const BYTE mode = state.range(0) == 0 ? kRmImageModeLossless : kRmImageModeJpeg;
  Qvpf::RenderProcessDetach();
  Install();
  Qvpf::RenderProcessAttach(nullptr);
  const Surface picture = Picture();
  const std::vector<BYTE> rgb = PictureRgb(picture);
  std::vector<BYTE> job, peer;
  const qvbench::MeanSeconds mean = qvbench::SideBySide(
      state, "libjpeg_encode", [&] { job = ImageJob(picture, mode); },
      [&] { peer = qvtest::LibjpegEncode(rgb, kPictureWidth, kPictureHeight, 3); });
  if (job.empty()) {
    state.SkipWithError("the job failed");
    return;
  }
  if (mean.ours > 0) state.counters["pages_per_s"] = 1 / mean.ours;
  state.counters["job_bytes"] = static_cast<double>(job.size());
  state.counters["libjpeg_bytes"] = static_cast<double>(peer.size());
  const std::size_t base = plat::LocalBytesInUse();
  plat::TakeLocalPeakBytes();
  qvbench::BeginHeapCount();
  const bool ok = !ImageJob(picture, mode).empty();
  const std::size_t heap = qvbench::EndHeapCount();
  const std::size_t peak = plat::TakeLocalPeakBytes() - std::min(base, plat::LocalBytesInUse()) + heap;
  state.counters["job_peak_KB"] = static_cast<double>(peak) / 1024.0;
  state.counters["picture_KB"] = static_cast<double>(rgb.size()) / 1024.0;
  if (!ok) state.SkipWithError("the job failed");
}
// 0 lossless, 1 JPEG.
BENCHMARK(BM_ImagePage)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The picture copied onto the page at (400, 400), as BM_ImagePage draws it.
void PicturePage(render::CoreDriverHarness& h) {
  static const Surface picture = Picture();
  const RECTL destination{400, 400, 400 + kPictureWidth, 400 + kPictureHeight};
  h.CopyBits(picture, destination, {0, 0}, Clip::Trivial(), Xlate::Trivial());
}

// The picture pages for Ghostscript: libjpeg's encoding of the same pixels
// as a JPEG image (DCTDecode) at the same place and size (600 dpi pixels in
// points of 1/72 inch).
std::string PicturePdf(int pages) {
  static const std::vector<BYTE> jpeg = qvtest::LibjpegEncode(PictureRgb(Picture()), kPictureWidth, kPictureHeight, 3);
  const double scale = 72.0 / 600.0;
  char place[128];
  std::snprintf(place, sizeof place, "q %.2f 0 0 %.2f %.2f %.2f cm /Im1 Do Q\n", kPictureWidth * scale,
                kPictureHeight * scale, 400 * scale, 841.92 - (400 + kPictureHeight) * scale);
  return PdfOf(place, "<< /XObject << /Im1 4 0 R >> >>",
               {"<< /Type /XObject /Subtype /Image /Width " + std::to_string(kPictureWidth) + " /Height " +
                std::to_string(kPictureHeight) +
                " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
                std::to_string(jpeg.size()) + " >>\nstream\n" + std::string(jpeg.begin(), jpeg.end()) +
                "\nendstream"},
               pages);
}

// "" when every page carries an image in JPEG data (compression method 2
// of ReadImage), else what is wrong.
std::string CheckJpegImages(const qvtest::pclxl::Decoded& decoded) {
  namespace pclxl = qvtest::pclxl;
  const std::vector<const pclxl::Operation*> reads = decoded.All(pclxl::op::kReadImage);
  if (reads.empty()) return "the job has no image";
  for (const pclxl::Operation* read : reads) {
    const pclxl::Value* method = read->Find(pclxl::attr::kCompressMode);
    if (!method || method->Number() != 2) return "an image was not sent as JPEG";
  }
  return "";
}

// JPEG picture pages beside Ghostscript on the PDF of the same JPEG picture.
void BM_JpegPicturePagesBesideGhostscript(benchmark::State& state) {
  PagesBesideGhostscript(state, {PicturePage, {{"ImageCompression", "JPEG"}}, CheckJpegImages, PicturePdf});
}
BENCHMARK(BM_JpegPicturePagesBesideGhostscript)->Arg(20)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
