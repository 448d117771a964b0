// libFuzzer target of a print job's drawing calls: the core-driver harness
// plays a whole job on the sample printer through the rendering plug-in's
// hooked entry points, and the input chooses each page's calls: paths
// (lines, Bézier curves, rectangles, ellipses) filled and stroked with solid
// and pattern brushes, text in TrueType fonts (glyph arrays or batches, with
// and without glyph bits, turned and simulated), blits with any ROP
// (masks of 1-bit sources), copies and stretches of bitmaps of every format,
// top-down and bottom-up, with and without colour tables, and escapes with
// any input; the input's first byte chooses the job's image compression,
// TrueType handling and colour mode.  Oracle: every job the plug-in writes
// is read by the protocol checker; a job the checker refuses aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "platform/spooler.h"
#include "platform/winddi.h"
#include "render/core/job/rm_escape.h"
#include "render/entry/oem_escape.h"
#include "render/entry/oem_pdev.h"
#include "render/entry/oem_uni3.h"
#include "support/pclxl/pclxl_checker.h"
#include "support/render_harness/render_harness.h"
#include "support/sample_driver.h"

namespace {

using namespace plat::ddi;
using qvtest::render::CoreDriverHarness;

// The input read a byte at a time; zeros once it is used up.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
  std::uint32_t Dword() { return Word() | static_cast<std::uint32_t>(Word()) << 16; }
  // A value below `limit` (limit > 0).
  int Below(int limit) { return Byte() % limit; }
  // A coordinate on the page or a little outside it.
  LONG Coordinate(LONG extent) { return static_cast<LONG>(Word() % (extent + 200)) - 100; }
  std::vector<BYTE> Bytes(std::size_t count) {
    std::vector<BYTE> out;
    while (count-- && !empty()) out.push_back(Byte());
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

constexpr LONG kWidth = 2480;  // the harness's page (A4 at 300 dpi)
constexpr LONG kHeight = 3508;

// A rectangle on the page or a little outside it; the engine hands the
// driver's blits only rectangles that are not empty.
RECTL Rectangle(Input& in, bool empty_allowed = true) {
  const LONG left = in.Coordinate(kWidth), top = in.Coordinate(kHeight);
  const LONG least = empty_allowed ? 0 : 1;
  return {left, top, left + least + in.Word() % 1200, top + least + in.Word() % 1200};
}

Clip MakeClip(Input& in) {
  switch (in.Below(3)) {
    case 0:
      return Clip::Trivial();
    case 1:
      return Clip::Rect(Rectangle(in));
    default: {
      std::vector<RECTL> rects;
      for (int n = 1 + in.Below(4); n; --n) rects.push_back(Rectangle(in));
      return Clip::Rects(rects);
    }
  }
}

Path MakePath(Input& in) {
  Path path;
  switch (in.Below(4)) {
    case 0:
      path.Rectangle(in.Coordinate(kWidth), in.Coordinate(kHeight), in.Coordinate(kWidth), in.Coordinate(kHeight));
      return path;
    case 1:
      path.Ellipse(in.Coordinate(kWidth), in.Coordinate(kHeight), in.Coordinate(kWidth), in.Coordinate(kHeight));
      return path;
    default:
      break;
  }
  auto point = [&in] { return POINTFIX{in.Coordinate(kWidth) * 16 + in.Below(16), in.Coordinate(kHeight) * 16}; };
  POINTFIX start = point();
  path.MoveTo(start.x, start.y);
  for (int n = 1 + in.Below(12); n; --n) {
    switch (in.Below(4)) {
      case 0:
        path.BezierTo(point(), point(), point());
        break;
      case 1:
        path.Close();
        start = point();
        path.MoveTo(start.x, start.y);
        break;
      default: {
        const POINTFIX to = point();
        path.LineTo(to.x, to.y);
      }
    }
  }
  if (in.Below(2)) path.Close();
  if (in.Below(4) == 0) path.EnumLimit(1 + in.Below(8));
  return path;
}

constexpr ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};

ULONG Colour(Input& in) { return in.Dword() & 0xFFFFFF; }

// A colour table of the format's indices (or a few more or fewer).
Xlate MakeXlate(Input& in, ULONG format) {
  switch (in.Below(3)) {
    case 0:
      return Xlate::Trivial();
    case 1: {
      const unsigned bits = format == BMF_1BPP ? 1 : format == BMF_4BPP ? 4 : 8;
      std::vector<ULONG> entries((1u << bits) - in.Below(2));
      for (ULONG& entry : entries) entry = Colour(in);
      return Xlate::Table(entries);
    }
    default: {
      const ULONG mask = Colour(in);
      return Xlate::Function([mask](ULONG pixel) { return (pixel ^ mask) & 0xFFFFFF; });
    }
  }
}

Surface MakeBitmap(Input& in, ULONG* format_out = nullptr) {
  const ULONG format = kFormats[in.Below(6)];
  const LONG width = 1 + in.Below(48), height = 1 + in.Below(48);
  Surface bitmap = Surface::Bitmap(width, height, format, in.Below(2) == 1);
  // A pattern of the input's bytes, repeated over the rows.
  std::vector<BYTE> pattern = in.Bytes(1 + in.Below(32));
  if (pattern.empty()) pattern.push_back(0);
  for (LONG y = 0; y < height; ++y) {
    BYTE* row = bitmap.Row(y);
    for (LONG x = 0; x < bitmap.Stride(); ++x) row[x] = pattern[(x + y) % pattern.size()];
  }
  if (format_out) *format_out = format;
  return bitmap;
}

Brush MakeBrush(Input& in, CoreDriverHarness& h) {
  if (in.Below(4) != 0) return Brush::Solid(Colour(in));
  ULONG format = 0;
  Surface pattern = MakeBitmap(in, &format);
  return h.PatternBrush(pattern, MakeXlate(in, format), in.Below(8) == 0 ? in.Below(6) : 0xFFFFFFFF);
}

LINEATTRS MakeLine(Input& in) {
  LINEATTRS line = in.Below(2) ? CosmeticLine(1 + in.Below(3))
                               : GeometricLine(static_cast<FLOATL>(in.Below(64)) / 2.0f, in.Below(3), in.Below(3),
                                               static_cast<FLOATL>(in.Below(20)));
  return line;
}

constexpr MIX kMixes[] = {0x0D0D, 0x0101, 0x1010, 0x0707, 0x0B0B, 0x0606, 0x0D07};
constexpr ROP4 kRops[] = {0xCCCC, 0x8888, 0xEEEE, 0x6666, 0x4444, 0x3333, 0xF0F0,
                          0xB8B8, 0x5A5A, 0xAACC, 0xCCAA, 0x0000, 0xFFFF, 0xE2E2};

constexpr ULONG kEscapes[] = {
    kRmEscQuerySupport,     kRmEscSetCopyCount,    kRmEscGetTechnology,   kRmEscPrivateGate,
    kRmEscSetPageColorMode, kRmEscLayout,          kRmEscJobOwner,        kRmEscAccountId,
    kRmEscJobOwnerPassword, kRmEscBillingId,       kRmEscBillingPassword, kRmEscLoginName,
    kRmEscDocName,          kRmEscGetPageInfo,     kRmEscStampMode,       kRmEscPaperOffset,
    kRmEscGetHeaderFooter,  kRmEscSetHeaderFooter, kRmEscHeaderMode,      kRmEscHeaderFooterPageNum,
    kRmEscGetPescStatus,    kRmEscSetPescStatus,   kRmEscDisableFormFile, kRmEscSetJobOwnerInfo,
    kRmEscGetJobOwnerInfo,  kRmEscGetJobId,        kRmEscCallStartPage,   Qvpf::kEscJobData,
    Qvpf::kEscSetState,     Qvpf::kEscQuery,       Qvpf::kEscNotHandled,  Qvpf::kEscJobOwnerBlock,
};

// The fonts of the runs, made once per process for each choice (reading a
// font file took most of an input's time).
const Font& ChooseFont(Input& in) {
  static std::map<int, Font> fonts;
  static constexpr double kEms[] = {6, 11, 24, 50, 97, 150, 260, 601};
  static const XFORML kTransforms[] = {{1, 0, 0, 1, 0, 0}, {0, -1, 1, 0, 0, 0}, {1, 0, 0.3f, 1, 0, 0}};
  const int file = in.Below(2), em = in.Below(8), transform = in.Below(3), simulations = in.Below(4);
  const int key = ((file * 8 + em) * 3 + transform) * 4 + simulations;
  auto it = fonts.find(key);
  if (it == fonts.end()) {
    Font::Spec spec;
    spec.file = DejaVuFile(file ? "DejaVuSans.ttf" : "DejaVuSerif.ttf");
    spec.em_pixels = kEms[em];
    spec.dpi = 300;
    spec.transform = kTransforms[transform];
    spec.simulations = static_cast<FLONG>(simulations);
    spec.unique = static_cast<ULONG>(1 + key);
    spec.tt_unique = spec.unique;
    it = fonts.emplace(key, Font(spec)).first;
  }
  return it->second;
}

void Text(Input& in, CoreDriverHarness& h) {
  const Font& font = ChooseFont(in);
  GlyphRun::Spec run;
  for (int n = 1 + in.Below(24); n; --n)
    run.text += static_cast<char16_t>(0x20 + in.Below(0x60) + (in.Below(8) == 0 ? 0x3000 : 0));
  run.origin = {in.Coordinate(kWidth), in.Coordinate(kHeight)};
  run.glyph_array = in.Below(2);
  run.batch = 1 + in.Below(4);
  run.glyph_bits = in.Below(2);
  if (in.Below(4) == 0) {
    run.accel = 0;
    run.char_inc = in.Below(40);
  }
  const GlyphRun glyphs(font, run);
  const Brush foreground = Brush::Solid(Colour(in));
  const Brush opaque = Brush::Solid(Colour(in));
  const bool with_opaque = in.Below(3) == 0;
  const RECTL opaque_rect = Rectangle(in);
  h.TextOut(glyphs, font, MakeClip(in), foreground, with_opaque ? &opaque : nullptr,
            with_opaque ? &opaque_rect : nullptr, kMixes[in.Below(7)]);
}

// With QV_FUZZ_TRACE set, the blits' arguments go to stderr (to read a
// reproducer).
bool Tracing() {
  static const bool tracing = std::getenv("QV_FUZZ_TRACE") != nullptr;
  return tracing;
}

void Blit(Input& in, CoreDriverHarness& h, int kind) {
  ULONG format = 0;
  const Surface source = MakeBitmap(in, &format);
  const Xlate xlate = MakeXlate(in, format);
  const RECTL destination = Rectangle(in, false);
  const POINTL from{static_cast<LONG>(in.Below(8)), static_cast<LONG>(in.Below(8))};
  const Clip clip = MakeClip(in);
  if (Tracing())
    std::fprintf(stderr, "blit %d: format %lu, %ldx%ld, to (%ld,%ld)-(%ld,%ld), from (%ld,%ld)\n", kind,
                 static_cast<unsigned long>(format), static_cast<long>(source.get()->sizlBitmap.cx),
                 static_cast<long>(source.get()->sizlBitmap.cy), static_cast<long>(destination.left),
                 static_cast<long>(destination.top), static_cast<long>(destination.right),
                 static_cast<long>(destination.bottom), static_cast<long>(from.x), static_cast<long>(from.y));
  if (kind == 0) {
    const ROP4 rop = kRops[in.Below(static_cast<int>(std::size(kRops)))];
    const Brush brush = MakeBrush(in, h);
    h.BitBlt(source, destination, from, clip, xlate, rop, in.Below(2) ? &brush : nullptr);
  } else if (kind == 1) {
    const RECTL to{destination.left, destination.top, destination.left + 48, destination.top + 48};
    h.CopyBits(source, to, from, clip, xlate);
  } else {
    const RECTL source_rect{from.x, from.y, from.x + 1 + in.Below(48), from.y + 1 + in.Below(48)};
    h.StretchBlt(source, destination, source_rect, clip, xlate, 1 + in.Below(4));
  }
}

void Draw(Input& in, CoreDriverHarness& h) {
  for (int call = 0; call < 12 && !in.empty(); ++call) {
    const int what = in.Below(9);
    if (what == 8) return;  // the page ends
    switch (what) {
      case 0: {
        const Path path = MakePath(in);
        h.FillPath(path, MakeClip(in), MakeBrush(in, h), in.Below(2) ? FP_WINDINGMODE : FP_ALTERNATEMODE,
                   kMixes[in.Below(7)]);
        break;
      }
      case 1: {
        const Path path = MakePath(in);
        h.StrokePath(path, MakeClip(in), Xform(), MakeBrush(in, h), MakeLine(in), kMixes[in.Below(7)]);
        break;
      }
      case 2: {
        const Path path = MakePath(in);
        const Brush pen = MakeBrush(in, h);
        h.StrokeAndFillPath(path, MakeClip(in), Xform(), pen, MakeLine(in), MakeBrush(in, h),
                            in.Below(2) ? FP_WINDINGMODE : FP_ALTERNATEMODE);
        break;
      }
      case 3:
        Text(in, h);
        break;
      case 4:
      case 5:
      case 6:
        Blit(in, h, what - 4);
        break;
      default: {
        const ULONG code = kEscapes[in.Below(static_cast<int>(std::size(kEscapes)))];
        const ULONG output_size = static_cast<ULONG>(in.Below(64));
        const std::vector<BYTE> input = in.Bytes(in.Below(96));
        std::vector<BYTE> output;
        h.Escape(code, input, &output, output_size);
      }
    }
  }
}

// The job's settings that change how its pages are written, chosen by one
// byte of the input: the image compression, the TrueType handling and
// download format, and the colour mode.
void ChooseSettings(int choice, Qvpf::COemPDEVUni* object) {
  Qvpf::IDeviceModelMgr* manager = object ? object->GetDeviceModelMgr() : nullptr;
  if (!manager) return;
  static constexpr const char* kCompression[] = {"Lossless", "Off", "JPEG"};
  static constexpr const char* kTrueType[] = {"UseTrueTypeFontReplacePrinterFont", "UseTrueTypeFont",
                                              "DownloadAsBitmap"};
  static constexpr const char* kDownload[] = {"Outline", "Bitmap"};
  static constexpr const char* kColour[] = {"Auto", "Color", "Gray"};
  manager->SetOptionString("ImageCompression", kCompression[choice % 3]);
  manager->SetOptionString("TrueTypeFont", kTrueType[choice / 3 % 3]);
  manager->SetOptionString("TrueTypeDownload", kDownload[choice / 9 % 2]);
  manager->SetOptionString("OutputColor", kColour[choice / 18 % 3]);
}

}  // namespace

// The sample printer is installed and the plug-in attached once per
// process (installing it and compiling its description took most of an
// input's time); each job is deleted from the spooler after its check.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::InitializeDrive();
  if (!qvtest::InstallSampleDriver(qvtest::SampleDriverFiles())) std::abort();
  Qvpf::RenderProcessAttach(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 14) return 0;
  Input in(data, size);
  qvtest::render::JobSpec spec;
  spec.printer = qvtest::kSamplePrinterName;
  const int settings = in.Byte();
  const int pages = 1 + in.Below(3);
  std::vector<BYTE> bytes;
  std::vector<std::string> calls;
  {
    CoreDriverHarness harness(DllGetClassObject, spec);
    bool ok = harness.Load() && harness.EnablePDEV();
    if (ok) ChooseSettings(settings, static_cast<Qvpf::COemPDEVUni*>(harness.devobj()->pdevOEM));
    ok = ok && harness.StartDoc();
    for (int page = 0; ok && page < pages; ++page) {
      ok = harness.StartPage();
      if (ok) Draw(in, harness);
      ok = ok && harness.SendPage();
    }
    ok = ok && harness.EndDoc();
    ok = ok && harness.DisablePDEV();
    harness.Unload();
    bytes = harness.Spooled();
    calls = harness.Calls();
    if (harness.job_id()) SetJobW(harness.printer(), harness.job_id(), 0, nullptr, JOB_CONTROL_DELETE);
  }
  if (bytes.empty()) return 0;
  const qvtest::pclxl::CheckReport report = qvtest::pclxl::CheckJob(bytes);
  if (!report.errors.empty()) {
    std::string made;
    for (const std::string& call : calls) made += "  " + call + "\n";
    std::string stream;
    if (Tracing())
      for (const auto& op : report.decoded.operations) stream += std::to_string(op.offset) + " " + op.ToString() + "\n";
    std::fprintf(stderr, "render_drawing: the checker refuses the job of the calls\n%s:\n%s\n%s", made.c_str(),
                 report.Text().c_str(), stream.c_str());
    std::abort();
  }
  return 0;
}
