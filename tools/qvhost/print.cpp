// qvhost print [--output FILE] [--list]: a sample job on the sample printer
// through the rendering plug-in "qvrender" as the Unidrv core drives it
// (DllGetClassObject, EnablePDEV, StartDoc, two pages of vector drawing, a
// page of images and a page of text beside vector drawing through the
// hooked entry points, EndDoc).  The spooled job is written to FILE as
// it would reach the printer, and its path printed; --list prints the
// stream decoded: the PJL block, then one operator a line.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/spooler.h"
#include "platform/winddi.h"
#include "tests/support/pclxl/pclxl_decoder.h"
#include "tests/support/render_harness/render_harness.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/sample_printer.h"

#ifdef QV_QVRENDER_MODULE

namespace {

using namespace plat::ddi;
namespace render = qvtest::render;

constexpr char16_t kDefaultOutput[] = u"C:\\qvhost\\sample-job.pxl";

// Page 1: a grid of filled squares in grey steps and a frame.
void GridPage(render::CoreDriverHarness& h) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      Path square;
      const LONG x = 600 + column * 900, y = 800 + row * 900;
      square.Rectangle(x, y, x + 700, y + 700);
      const ULONG grey = static_cast<ULONG>(0x30 + 0x0C * (row * 4 + column));
      h.FillPath(square, Clip::Trivial(), Brush::Solid(grey | grey << 8 | grey << 16));
    }
  }
  Path frame;
  frame.Rectangle(400, 600, 4400, 4400);
  h.StrokePath(frame, Clip::Trivial(), Xform(), Brush::Solid(0), CosmeticLine(4));
}

// Page 2: an ellipse, a star stroked and filled, and a curve.
void ShapesPage(render::CoreDriverHarness& h) {
  Path ellipse;
  ellipse.Ellipse(800, 800, 3200, 2400);
  h.FillPath(ellipse, Clip::Trivial(), Brush::Solid(0x0000FF));
  Path star;
  const POINTL points[5] = {{2400, 3000}, {3100, 5200}, {1300, 3800}, {3500, 3800}, {1700, 5200}};
  star.MoveTo(points[0].x * 16, points[0].y * 16);
  for (int i = 1; i < 5; ++i) star.LineTo(points[i].x * 16, points[i].y * 16);
  star.Close();
  h.StrokeAndFillPath(star, Clip::Trivial(), Xform(), Brush::Solid(0), GeometricLine(8.0f), Brush::Solid(0x00C0C0));
  Path curve;
  curve.MoveTo(600 * 16, 6000 * 16);
  curve.BezierTo({1800 * 16, 5400 * 16}, {3000 * 16, 6600 * 16}, {4200 * 16, 6000 * 16});
  h.StrokePath(curve, Clip::Trivial(), Xform(), Brush::Solid(0xFF0000), CosmeticLine(3));
}

// A 24-bit picture of w x h: red grows to the right, green downwards.
Surface Gradient(LONG w, LONG h) {
  Surface s = Surface::Bitmap(w, h, BMF_24BPP);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
      s.SetPixel(x, y, static_cast<ULONG>((x * 255 / (w - 1)) << 16 | (y * 255 / (h - 1)) << 8 | 0x60));
  return s;
}

// Page 3: images: a picture copied as it is and stretched to twice its
// size, a black-and-white picture of a palette, and a rectangle filled with
// a pattern brush.
void ImagePage(render::CoreDriverHarness& h) {
  Surface picture = Gradient(256, 128);
  h.CopyBits(picture, {600, 800, 856, 928}, {0, 0}, Clip::Trivial(), Xlate::Trivial());
  h.StretchBlt(picture, {600, 1200, 1112, 1456}, {0, 0, 256, 128}, Clip::Trivial(), Xlate::Trivial());
  Surface checks = Surface::Bitmap(64, 64, BMF_8BPP);
  for (LONG y = 0; y < 64; ++y)
    for (LONG x = 0; x < 64; ++x) checks.SetPixel(x, y, ((x / 8 + y / 8) % 2) ? 1 : 0);
  h.BitBlt(checks, {600, 1700, 856, 1956}, {0, 0}, Clip::Trivial(), Xlate::Table({0x000000, 0xFFFFFF}));
  Surface pattern = Surface::Bitmap(8, 8, BMF_24BPP);
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) pattern.SetPixel(x, y, (x + y) % 4 == 0 ? 0x0000C0 : 0xF0F0F0);
  const Brush brush = h.PatternBrush(pattern, Xlate::Trivial(), HS_DDI_MAX);
  h.BitBlt(Surface(), {1000, 1700, 1600, 2300}, {0, 0}, Clip::Trivial(), Xlate::Trivial(), 0xF0F0, &brush);
}

// Page 4: text in two TrueType faces and sizes (the sample prints them in
// its resident fonts) between a heading bar and a frame.
void TextPage(render::CoreDriverHarness& h) {
  const Font sans = Font::Load(DejaVuFile(), 100);
  const Font serif = Font::Load(DejaVuFile("DejaVuSerif.ttf"), 50);
  Path bar;
  bar.Rectangle(400, 500, 4400, 560);
  h.FillPath(bar, Clip::Trivial(), Brush::Solid(0x404040));
  h.TextOut(GlyphRun(sans, {u"qvhost text page", {600, 800}}), sans, Clip::Trivial(), Brush::Solid(0));
  const char16_t* lines[] = {u"The quick brown fox jumps over the lazy dog.",
                             u"Pack my box with five dozen liquor jugs.",
                             u"0123456789 !\"#$%&'()*+,-./:;<=>?@[]^_{|}~"};
  LONG y = 1100;
  for (const char16_t* line : lines) {
    h.TextOut(GlyphRun(serif, {line, {600, y}}), serif, Clip::Trivial(), Brush::Solid(0));
    y += 120;
  }
  Path frame;
  frame.Rectangle(400, 600, 4400, 1600);
  h.StrokePath(frame, Clip::Trivial(), Xform(), Brush::Solid(0), CosmeticLine(2));
}

int Print(const qvhost::Args& args) {
  std::string output;
  bool list = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--list") {
      list = true;
    } else if (args[i] == "--output" && i + 1 < args.size()) {
      output = args[++i];
    } else {
      std::fprintf(stderr, "usage: qvhost print [--output FILE] [--list]\n");
      return 2;
    }
  }
  qvhost::SamplePrinter printer;
  std::string error;
  if (!qvhost::SetUpSamplePrinter(&printer, &error)) {
    std::fprintf(stderr, "qvhost print: %s\n", error.c_str());
    return 1;
  }
  const render::PluginModule module(QV_QVRENDER_MODULE, plat::spooler::DriverFolder() + u"\\qvrender.dll");
  if (!module.get_class_object()) {
    std::fprintf(stderr, "qvhost print: %s\n", module.Error().c_str());
    return 1;
  }
  render::JobSpec spec;
  spec.printer = printer.printer_name;
  spec.document = u"qvhost sample job";
  spec.dpi = 600;
  spec.width = 4960;
  spec.height = 7016;
  render::CoreDriverHarness harness(module.get_class_object(), spec);
  const render::JobResult job = harness.Run({GridPage, ShapesPage, ImagePage, TextPage});
  if (!job.ok) {
    std::fprintf(stderr, "qvhost print: %s\n", job.error.c_str());
    return 1;
  }
  if (output.empty()) {
    output = plat::MapPath(std::u16string(kDefaultOutput));
    plat::MakeDirectories(output.substr(0, output.rfind('/')));
  }
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(job.bytes.data()), static_cast<std::streamsize>(job.bytes.size()));
  if (!file) {
    std::fprintf(stderr, "qvhost print: %s cannot be written\n", output.c_str());
    return 1;
  }
  file.close();
  std::printf("%s: %zu bytes, %d pages\n", output.c_str(), job.bytes.size(), job.decoded.pages);
  if (!job.decoded.ok) {
    std::fprintf(stderr, "qvhost print: the stream does not read: %s\n", job.decoded.error.c_str());
    return 1;
  }
  if (list) {
    std::printf("PJL:\n");
    std::string line;
    for (char c : job.decoded.pjl) {
      if (c == '\n') {
        std::printf("  %s\n", line.c_str());
        line.clear();
      } else if (c >= 0x20 && c < 0x7F) {
        line += c;
      } else {
        char escaped[8];
        std::snprintf(escaped, sizeof(escaped), "<%02X>", static_cast<unsigned char>(c));
        line += escaped;
      }
    }
    if (!line.empty()) std::printf("  %s\n", line.c_str());
    std::printf("Stream header: %s\n", job.decoded.header.c_str());
    for (const auto& op : job.decoded.operations) {
      const qvtest::pclxl::Value* text = op.Find(qvtest::pclxl::attr::kCommentData);
      const qvtest::pclxl::Value* characters = op.Find(qvtest::pclxl::attr::kTextData);
      const qvtest::pclxl::Value* font = op.Find(qvtest::pclxl::attr::kFontName);
      if (op.code == qvtest::pclxl::op::kComment && text)
        std::printf("  Comment %s\n", text->Text().c_str());
      else if (op.code == qvtest::pclxl::op::kText && characters && characters->shape == qvtest::pclxl::Shape::kArray)
        std::printf("  Text \"%s\"\n", characters->Text().c_str());
      else if (op.code == qvtest::pclxl::op::kSetFont && font)
        std::printf("  SetFont \"%s\"\n", font->Text().c_str());
      else
        std::printf("  %s\n", op.ToString().c_str());
    }
  }
  return 0;
}

const qvhost::Command kPrint("print", "a sample job through the rendering plug-in, written as the spooled file", Print);

}  // namespace

#endif  // QV_QVRENDER_MODULE
