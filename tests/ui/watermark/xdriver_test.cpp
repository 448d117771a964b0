// The back ends: the growable buffer, PostScript text, PCL XL bytes and the
// screen, alone and through a drawing surface; the PostScript fragments run
// in Ghostscript and the PCL XL bytes through the render kit's reader.
#include "ui/watermark/xdriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/paths.h"
#include "support/description_test_util.h"
#include "support/ghostscript_util.h"
#include "support/gdi_surface.h"
#include "support/pclxl/pclxl_checker.h"
#include "support/pclxl/pclxl_decoder.h"
#include "ui/watermark/bmp_fixture.h"
#include "ui/watermark/watermark_fixture.h"

namespace {

using namespace Qvpf;

// Checks the drawing back ends by comparing their exact output. A path, brush and pen go into a
// driver, which appends PostScript text or PCL XL bytes to the growable buffer of a spooler; the
// screen driver instead draws on a device context, whose pixels are read back. The same triangle
// is sent straight to the drivers and through CGraphics, so both routes must give the same bytes.
// A spooler has to be attached before a driver writes, and attaching empties it. Further tests run
// the output through a PCL XL reader and Ghostscript, to show that it is valid as well as
// unchanged.
std::string Hex(std::string_view bytes) {
  std::string out;
  // Two digits, a space and the terminating NUL fill the four chars. The loop reads unsigned
  // chars, so bytes from 80 up are not sign-extended into longer numbers.
  char two[4];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02X ", c);
    out += two;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

// The triangle (10, 20), (30, 20), (20, 40), closed.
PathPointList Triangle() { return {{10, 20, 6}, {30, 20, 2}, {20, 40, 3}}; }

// Colour parts are written as fractions, so red 255 becomes "255 255 div", and gsave and grestore
// keep the matrix and colour changes inside the fragment.
constexpr char kTriangleFillPs[] =
    "newpath\r\n10 20 moveto 30 20 lineto 20 40 lineto closepath\r\ngsave\r\ninitmatrix\r\n\r\n[/DeviceRGB] "
    "setcolorspace\r\n255 255 div 0 255 div 0 255 div setcolor\r\nfill\r\ngrestore\r\n";
constexpr char kTriangleFillPcl[] =
    "C0 02 F8 03 6A C1 02 00 F8 4B 7A C8 C0 03 FF 00 00 F8 0B 79 C8 C0 03 FF 00 00 F8 0B 63 85 D3 0A 00 14 00 F8 4C 6B "
    "D3 1E 00 14 00 F8 45 9B D3 14 00 28 00 F8 45 9B 84 86";

// Records the triangle as the context's path.
void RecordTriangle(HDC dc) {
  // Between BeginPath and EndPath GDI records the calls without drawing them. CloseFigure marks
  // the last point as closing, which gives the type 3 that Triangle() has for its third point.
  BeginPath(dc);
  MoveToEx(dc, 10, 20, nullptr);
  LineTo(dc, 30, 20);
  LineTo(dc, 20, 40);
  CloseFigure(dc);
  EndPath(dc);
}

// A back end writing into a spooler of its own.
template <typename Driver>
struct Attached {
  // The spooler is declared before the driver, so it is built first and destroyed last, and the
  // driver never outlives the buffer it writes to.
  Attached() { driver.AttachBuffer(&spooler); }
  // Copies the content by length, so zero bytes in PCL XL output survive and the result stays
  // valid when the buffer grows later.
  std::string Out() const { return std::string(spooler.Content()); }
  CXSpooler spooler;
  Driver driver;
  DeviceBlock device{};
  GraphicsState state{};
};

TEST(StreamBuffer, GrowsByWholeKilobytesSizedToThePiece) {
  // Must start as null: creating a buffer keeps one that is already there.
  StreamBuffer* buffer = nullptr;
  ASSERT_TRUE(CreateStreamBuffer(&buffer));
  StreamBuffer* first = buffer;
  ASSERT_TRUE(CreateStreamBuffer(&buffer));  // already there: kept
  EXPECT_EQ(buffer, first);
  EXPECT_EQ(buffer->used, 0u);
  EXPECT_EQ(buffer->capacity, 1024u);
  EXPECT_EQ(StreamBufferData(buffer)[0], '\0');
  // 1024 bytes of capacity plus 12: 4 spare bytes after the data, and 8 in front, which the two
  // 32-bit counts fill.
  EXPECT_EQ(StreamBufferBlockSize(buffer), 1036u);

  EXPECT_TRUE(AppendStreamBuffer(&buffer, "x", 0));  // nothing: untouched
  EXPECT_EQ(buffer->used, 0u);
  const std::string thousand(1000, 'a');
  // 1000 bytes fit into 1024 and leave 24 free, which the next append of 100 overruns.
  ASSERT_TRUE(AppendStreamBuffer(&buffer, thousand.data(), 1000));
  EXPECT_EQ(buffer->capacity, 1024u);
  ASSERT_TRUE(AppendStreamBuffer(&buffer, std::string(100, 'b').data(), 100));  // 24 free <= 100
  EXPECT_EQ(buffer->capacity, 2048u);
  EXPECT_EQ(buffer->used, 1100u);
  EXPECT_EQ(StreamBufferContent(buffer), thousand + std::string(100, 'b'));
  EXPECT_EQ(StreamBufferData(buffer)[1100], '\0');
  // Exactly the free room still grows: the NUL must fit.
  ASSERT_TRUE(AppendStreamBuffer(&buffer, std::string(948, 'c').data(), 948));
  EXPECT_EQ(buffer->capacity, 3072u);
  EXPECT_EQ(buffer->used, 2048u);
  FreeStreamBuffer(&buffer);
  EXPECT_EQ(buffer, nullptr);
  // Freeing clears the pointer, and freeing a null pointer does nothing.
  FreeStreamBuffer(&buffer);

  ASSERT_TRUE(CreateStreamBuffer(&buffer));
  ASSERT_TRUE(AppendStreamBuffer(&buffer, std::string(3000, 'd').data(), 3000));
  // A growth step is the piece's size in whole kilobytes plus one: 3000 bytes give 2 + 1 = 3 KB,
  // on top of the first 1024.
  EXPECT_EQ(buffer->capacity, 4096u);
  FreeStreamBuffer(&buffer);

  // Growing many times keeps every byte past the content zero, up to the
  // block's end, so the block can travel whole: also where the heap hands
  // out memory that held other bytes before.
  {
    std::vector<std::unique_ptr<char[]>> used;
    // Fills blocks of many sizes, up to beyond the buffer's final size, with 'z' and frees them at
    // the end of the scope. Later allocations may then receive dirty memory, which would show up
    // if growing did not clear it.
    for (std::size_t size = 1024; size <= 160 * 1024; size += 1024) {
      used.emplace_back(new char[size]);
      std::memset(used.back().get(), 'z', size);
    }
  }
  ASSERT_TRUE(CreateStreamBuffer(&buffer));
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(AppendStreamBuffer(&buffer, std::string(2048, 'e').data(), 2048));
  EXPECT_EQ(buffer->used, 40u * 2048u);
  // 1024 + 27 x 3072 = 83968. Each 2048-byte piece adds 3 KB when it needs room, so the surplus
  // kilobyte lets some of the 40 appends fit without growing.
  EXPECT_EQ(buffer->capacity, 83968u);  // 27 steps of 3 KB
  // The view starts at the first unused byte and includes the 4 spare bytes after the capacity.
  const std::string_view past(StreamBufferData(buffer) + buffer->used, buffer->capacity + 4 - buffer->used);
  EXPECT_EQ(past, std::string(past.size(), '\0'));
  FreeStreamBuffer(&buffer);

  StreamBuffer* none = nullptr;
  // Appending does not create a missing buffer; it fails.
  EXPECT_FALSE(AppendStreamBuffer(&none, "x", 1));
}

TEST(StreamBuffer, AGrowthPastTheCountsIsRefusedWithTheContentKept) {
  // A buffer whose counts claim nearly 4 GiB: growing would pass the 32-bit
  // capacity, so the append is refused before any memory is touched.
  alignas(StreamBuffer) unsigned char block[64] = {};
  // Only the counts in this small block are set, so any access based on them would leave the
  // array.
  auto* buffer = reinterpret_cast<StreamBuffer*>(block);
  // 16 bytes appear to be free, so the 3 MB piece needs a growth step, and the capacity is only
  // 4096 bytes short of 2^32.
  buffer->used = 0xFFFFEFF0u;
  buffer->capacity = 0xFFFFF000u;
  StreamBuffer* held = buffer;
  // The length is far larger than the literal, so the refusal must also come before the source is
  // read.
  EXPECT_FALSE(AppendStreamBuffer(&held, "abc", 3 * 1024 * 1024));
  EXPECT_EQ(held, buffer);
  EXPECT_EQ(buffer->used, 0xFFFFEFF0u);
  EXPECT_EQ(buffer->capacity, 0xFFFFF000u);
}

TEST(CXSpooler, OwnsAnEmptyBufferThatAttachingEmpties) {
  CXSpooler spooler;
  ASSERT_NE(spooler.buffer, nullptr);
  EXPECT_EQ(spooler.buffer->capacity, 1024u);
  ASSERT_TRUE(AppendStreamBuffer(&spooler.buffer, "old", 3));
  CXDriverPS driver;
  driver.AttachBuffer(&spooler);
  // Attaching resets the used count, so "old" is gone before the driver writes its first byte.
  EXPECT_EQ(spooler.buffer->used, 0u);
  EXPECT_TRUE(spooler.Content().empty());
  EXPECT_TRUE(driver.WriteString(""));
  // A null pointer counts as nothing to write, even with a length of 4, and reports success.
  EXPECT_TRUE(driver.WriteBytes(nullptr, 4));
  EXPECT_TRUE(driver.WriteString("abc"));
  // The length is passed explicitly because the piece begins with a NUL, at which a C string would
  // end.
  EXPECT_TRUE(driver.WriteBytes("\0d", 2));
  EXPECT_EQ(std::string(spooler.Content()), std::string("abc\0d", 5));
  EXPECT_TRUE(driver.Finish());
}

TEST(CXDriverPS, FillsATriangleInItsColour) {
  Attached<CXDriverPS> ps;
  const PathPointList triangle = Triangle();
  const BrushDescription red{kBrushSolid, RGB(255, 0, 0), -1};
  ASSERT_TRUE(ps.driver.FillPath(&ps.device, &ps.state, &triangle, &red));
  EXPECT_EQ(ps.Out(), kTriangleFillPs);
}

TEST(CXDriverPS, StrokesWithTheLineWidthAndWrapsEveryTwelfthElement) {
  Attached<CXDriverPS> ps;
  // The point types are GDI's: 6 moves, 2 draws a line, 4 is a curve point, and an added 1 closes
  // the figure, as in 5 for the last curve point.
  PathPointList points = {{0, 0, 6}};
  for (int i = 1; i < 13; ++i) points.push_back({i, 2 * i, 2});
  points.push_back({1, 2, 4});
  points.push_back({3, 4, 4});
  points.push_back({5, 6, 5});
  const BrushDescription blue{kBrushSolid, RGB(0, 0, 255), -1};
  const PenDescription pen{0, 3};
  ASSERT_TRUE(ps.driver.StrokePath(&ps.device, &ps.state, &points, &blue, &pen));
  std::string expected =
      "1 setlinejoin\r\n\r\n[/DeviceRGB] setcolorspace\r\n0 255 div 0 255 div 255 255 div "
      "setcolor\r\n3 setlinewidth\r\nnewpath\r\n0 0 moveto ";
  // The move and eleven lines make twelve elements; the line break then comes before the next one,
  // "12 24 lineto". The three curve points are written together as one curveto.
  for (int i = 1; i < 12; ++i) expected += std::to_string(i) + " " + std::to_string(2 * i) + " lineto ";
  expected += "\r\n12 24 lineto 1 2 3 4 5 6 curveto closepath\r\nstroke\r\n";
  EXPECT_EQ(ps.Out(), expected);

  const PathPointList empty;
  // An empty path and a null path both fail before anything is written, so the output stays as it
  // was.
  EXPECT_FALSE(ps.driver.StrokePath(&ps.device, &ps.state, &empty, &blue, &pen));
  EXPECT_FALSE(ps.driver.FillPath(&ps.device, &ps.state, nullptr, &blue));
  EXPECT_EQ(ps.Out(), expected);
}

TEST(CXDriverPS, HatchBrushesDefineTheirPattern) {
  struct Case {
    int hatch;
    // Eight hex bytes, one for each row of the 8 x 8 pattern cell.
    const char* rows;
  };
  for (const Case& c : {Case{0, "11 88 11 88 11 88 11 88"}, Case{1, "AA 55 AA 55 AA 55 AA 55"},
                        Case{2, "EE 77 EE 77 EE 77 EE 77"}, Case{5, "FF FF FF FF FF FF FF FF"}}) {
    const std::string text = PostScriptColorText({kBrushHatch, RGB(1, 2, 3), c.hatch});
    EXPECT_EQ(text,
              std::string("/specialpattern {<</PatternType 1/PaintType 2/TilingType 3/BBox [0 0 8 8] /XStep 8/YStep 8 "
                          "/PaintProc{ pop 8 8 true [ 1 0 0 1 0 0] {< ") +
                  c.rows +
                  " >} imagemask}\r\n>>matrix makepattern} def\r\n[/Pattern /DeviceRGB] setcolorspace\r\n1 255 div 2 "
                  "255 div 3 255 div specialpattern setcolor\r\n")
        << c.hatch;
  }
  // An unknown brush kind gives empty text, not a default colour.
  EXPECT_EQ(PostScriptColorText({7, RGB(1, 2, 3), -1}), "");
}

TEST(CXDriverPS, ImageRowsAreMirroredAndAscii85Encoded) {
  const BYTE row[6] = {1, 2, 3, 4, 5, 6};  // (B, G, R) (1, 2, 3), (4, 5, 6)
  std::vector<BYTE> mirrored(row, row + 6);
  // Reversing all bytes of the row gives 6, 5, 4, 3, 2, 1. That turns B, G, R into R, G, B but
  // also swaps the pixels from left to right, which the negative x scale in the fragment undoes.
  std::reverse(mirrored.begin(), mirrored.end());
  std::string encoded;
  AppendAscii85(encoded, mirrored.data(), 6);
  // The first four bytes become five characters and the remaining two become three, followed by
  // the end mark "~>".
  EXPECT_EQ(Hex(encoded), "22 70 47 2C 33 21 57 60 7E 3E");
  std::string zeros;
  const BYTE four[4] = {0, 0, 0, 0};
  AppendAscii85(zeros, four, 4);
  // A group of four zero bytes has the one-character short form "z" in ASCII85.
  EXPECT_EQ(zeros, "z~>");

  // The whole fragment of a 2 x 1 image: its one row is the text above.
  std::vector<BYTE> block(44 + 8, 0);
  // Two 24-bit pixels take 6 bytes, and bitmap rows are padded to a multiple of four, hence the
  // image size of 8. The pixels start at offset 44 of the block.
  BITMAPINFOHEADER header{40, 2, 1, 1, 24, BI_RGB, 8, 0, 0, 0, 0};
  std::memcpy(block.data(), &header, 40);
  std::memcpy(block.data() + 44, row, 6);
  // The image only points into the block, so the block must outlive it, and a header copied in
  // later changes this same image.
  const DibImage image{reinterpret_cast<const BITMAPINFOHEADER*>(block.data()), block.data() + 44};
  Attached<CXDriverPS> ps;
  const RECT at{10, 20, 50, 60};
  ASSERT_TRUE(ps.driver.DrawBitmap(&ps.device, &ps.state, &at, &image, nullptr, SRCCOPY));
  const std::string out = ps.Out();
  EXPECT_EQ(out.rfind("%DrawWatermark\r\ngsave\r\n/wmstrarray 1 array def\r\n/loadimage { 0 1 1 1 sub {", 0), 0u);
  // The string length is 6, the bytes of a row without its two bytes of padding.
  EXPECT_NE(out.find("currentfile /ASCII85Decode filter 6  string readstring pop put } for } bind def\r\nloadimage\r\n"
                     "\"pG,3!W`~>\r\n/line 0 def /imagedata { line 1 lt {"),
            std::string::npos);
  // The origin is the right edge, 50, and the x scale is 10 - 50 = -40, so the mirrored rows come
  // out the right way round.
  EXPECT_NE(out.find("50 20 translate -40 40 scale\r\n/imageHeight 1 def\r\n/imageWidth 2 def\r\n"), std::string::npos);
  const std::string end = "\r\nend\r\nWMBmpDict image grestore\r\n";
  EXPECT_EQ(out.substr(out.size() - end.size()), end);

  // A destination whose left and right are swapped (a mirrored placement)
  // writes a positive width: the scale is a PostScript number, not "--40".
  Attached<CXDriverPS> mirrored_at;
  const RECT swapped{50, 20, 10, 60};
  ASSERT_TRUE(mirrored_at.driver.DrawBitmap(&mirrored_at.device, &mirrored_at.state, &swapped, &image, nullptr, SRCCOPY));
  // The origin is still the rectangle's right member, now 10, and the scale is 50 - 10 = 40.
  EXPECT_NE(mirrored_at.Out().find("10 20 translate 40 40 scale\r\n"), std::string::npos) << mirrored_at.Out();

  // Another depth: refused, nothing written.
  header.biBitCount = 8;
  std::memcpy(block.data(), &header, 40);
  Attached<CXDriverPS> refused;
  EXPECT_FALSE(refused.driver.DrawBitmap(&refused.device, &refused.state, &at, &image, nullptr, SRCCOPY));
  EXPECT_EQ(refused.Out(), "");
}

TEST(CXDriverPCL, FillsATriangleWithAPenOfItsColour) {
  Attached<CXDriverPCL> pcl;
  const PathPointList triangle = Triangle();
  const BrushDescription red{kBrushSolid, RGB(255, 0, 0), -1};
  ASSERT_TRUE(pcl.driver.FillPath(&pcl.device, &pcl.state, &triangle, &red));
  EXPECT_EQ(Hex(pcl.Out()), kTriangleFillPcl);
}

TEST(CXDriverPCL, StrokesCurvesAndPinsValuesToTheirTypes) {
  Attached<CXDriverPCL> pcl;
  // Both coordinates exceed a signed 16-bit number and are pinned to 32767 and -32768, which
  // appear low byte first as FF 7F and 00 80. The pen width 70000 is pinned to the unsigned limit
  // 65535, FF FF. Wrapping around would put the figure somewhere else.
  const PathPointList points = {{40000, -40000, 6}, {1, 2, 4}, {3, 4, 4}, {5, 6, 5}};
  const BrushDescription green{kBrushSolid, RGB(0, 255, 0), -1};
  const PenDescription pen{0, 70000};
  ASSERT_TRUE(pcl.driver.StrokePath(&pcl.device, &pcl.state, &points, &green, &pen));
  EXPECT_EQ(Hex(pcl.Out()),
            "C0 02 F8 03 6A C1 FF FF F8 4B 7A C8 C0 03 00 FF 00 F8 0B 79 C0 00 F8 04 63 85 "
            "D3 FF 7F 00 80 F8 4C 6B D3 01 00 02 00 F8 51 D3 03 00 04 00 F8 52 D3 05 00 06 00 F8 45 93 84 86");
  // Neither brush: a null pen and a null brush.
  Attached<CXDriverPCL> bare;
  const PathPointList line = {{1, 1, 6}, {2, 2, 2}};
  // Null brushes are accepted here and select no colour, while a missing path is an error. The
  // second point has type 2, so the figure stays open.
  ASSERT_TRUE(bare.driver.StrokeAndFillPath(&bare.device, &bare.state, &line, nullptr, nullptr, nullptr));
  EXPECT_EQ(Hex(bare.Out()),
            "C0 02 F8 03 6A C1 02 00 F8 4B 7A C0 00 F8 05 79 C0 00 F8 04 63 85 D3 01 00 01 00 F8 4C 6B "
            "D3 02 00 02 00 F8 45 9B 86");
}

TEST(CXDriverPCL, RefusesBitmapsAndEmptyPaths) {
  Attached<CXDriverPCL> pcl;
  // Text written beforehand shows that a refused call neither adds to the buffer nor clears it.
  ASSERT_TRUE(pcl.driver.WriteString("kept"));
  std::vector<BYTE> block(44 + 4, 0);
  BITMAPINFOHEADER header{40, 1, 1, 1, 24, BI_RGB, 4, 0, 0, 0, 0};
  std::memcpy(block.data(), &header, 40);
  const DibImage image{reinterpret_cast<const BITMAPINFOHEADER*>(block.data()), block.data() + 44};
  const RECT at{0, 0, 10, 10};
  // This is a valid 24-bit image, a format the PostScript back end accepts; the PCL one turns down
  // bitmaps as such.
  EXPECT_FALSE(pcl.driver.DrawBitmap(&pcl.device, &pcl.state, &at, &image, nullptr, SRCCOPY));
  const PathPointList empty;
  const BrushDescription red{kBrushSolid, RGB(255, 0, 0), -1};
  EXPECT_FALSE(pcl.driver.FillPath(&pcl.device, &pcl.state, &empty, &red));
  EXPECT_EQ(pcl.Out(), "kept");
}

TEST(CXDriverPCL, TheBytesReadAsDrawingOperatorsOfAPage) {
  Attached<CXDriverPCL> pcl;
  const BrushDescription red{kBrushSolid, RGB(255, 0, 0), -1};
  const PenDescription pen{0, 4};
  const PathPointList triangle = Triangle();
  const PathPointList curve = {{0, 0, 6}, {10, 0, 4}, {10, 10, 4}, {0, 10, 5}};
  ASSERT_TRUE(pcl.driver.FillPath(&pcl.device, &pcl.state, &triangle, &red));
  ASSERT_TRUE(pcl.driver.StrokePath(&pcl.device, &pcl.state, &curve, &red, &pen));
  // The driver writes only the operators of a drawing, so the test adds the stream header and the
  // bytes that begin and end a page.
  const std::string page = ") HP-PCL XL;2;1;\n\x43" + pcl.Out() + "\x44";
  qvtest::pclxl::DecodeOptions options;
  // The page is not wrapped in a session of its own, and the reader has to be told so.
  options.session_implied = true;
  options.allow_pjl = false;
  const qvtest::pclxl::Decoded decoded = qvtest::pclxl::Decode(page, options);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  // Checks the same bytes once more with the job checker, since a stream can be decoded and still
  // break its rules.
  const qvtest::pclxl::CheckReport check = qvtest::pclxl::CheckJob(page, options);
  EXPECT_TRUE(check.ok()) << check.Text();
  EXPECT_EQ(decoded.OperatorNames(),
            "BeginPage SetColorSpace SetPenWidth SetPenSource SetBrushSource NewPath SetCursor LinePath LinePath "
            "CloseSubPath PaintPath SetColorSpace SetPenWidth SetPenSource SetBrushSource NewPath SetCursor BezierPath "
            "CloseSubPath PaintPath EndPage");
  const auto cursors = decoded.All(qvtest::pclxl::op::kSetCursor);
  ASSERT_EQ(cursors.size(), 2u);
  // The first cursor belongs to the triangle and holds its starting point as a signed pair.
  EXPECT_EQ(cursors[0]->Find(qvtest::pclxl::attr::kPoint)->ToString(), "sint16_xy(10,20)");
}

// Print contexts over a model whose "PDLKind" the test sets.
class PrintContext : public ::testing::Test {
 protected:
  void SetUp() override {
    setup_ = qvtest::WatermarkManager({}, qvtest::WatermarkPickFeature("PDLKind", {"PS", "PCL", "PLW"}));
    // The resolution must be positive, or the drawing surface draws nothing at all.
    devmode_.dmPrintQuality = 72;
    memory_ = CreateCompatibleDC(nullptr);
  }
  void TearDown() override { DeleteDC(memory_); }
  void Kind(const char* kind) { ASSERT_EQ(setup_->manager->SetOptionString("PDLKind", kind), S_OK); }
  // Fills the triangle, moved by (dx, dy) through the transform.
  std::string FillTriangle(float dx = 0, float dy = 0, bool* result = nullptr) {
    CPrintDC dc(memory_, setup_->manager.get(), &devmode_);
    CXSpooler spooler;
    // The spooler is set as the target before a CGraphics is built on the context.
    dc.target = &spooler;
    {
      CGraphics graphics(dc);
      graphics.Translate(dx, dy);
      // The path is recorded on the memory context and then read from it by ReadFromDC; the output
      // itself goes to the spooler.
      RecordTriangle(memory_);
      CPath triangle;
      triangle.ReadFromDC();
      CSolidBrush red(RGB(255, 0, 0));
      const bool drawn = graphics.RenderPath(red, triangle);
      if (result) *result = drawn;
    }
    // Returns a copy, because the spooler ends with this function.
    return std::string(spooler.Content());
  }
  std::unique_ptr<qvtest::ManagerSetup> setup_;
  DEVMODEW devmode_{};
  HDC memory_ = nullptr;
};

TEST_F(PrintContext, ChoosesTheBackEndByPdlKind) {
  Kind("PS");
  EXPECT_EQ(FillTriangle(), kTriangleFillPs);
  Kind("PCL");
  EXPECT_EQ(Hex(FillTriangle()), kTriangleFillPcl);
  // With x moved by 5, the first point's 10 (0A 00) becomes 15 (0F 00), while y stays 20 (14 00).
  EXPECT_NE(FillTriangle(5, 0).find("\xD3\x0F\x00\x14\x00"), std::string::npos);  // moved to x 15
  Kind("PLW");
  bool drawn = true;
  // No back end serves "PLW", so the drawing fails with an empty spooler and does not fall back to
  // another language.
  EXPECT_EQ(FillTriangle(0, 0, &drawn), "");
  EXPECT_FALSE(drawn);
}

TEST_F(PrintContext, WithoutAPrintResolutionNothingIsDrawn) {
  Kind("PS");
  // Negative print qualities are Windows' named levels, such as -4 for high, and give no dots per
  // inch to work with.
  for (short quality : {short(0), short(-4)}) {
    devmode_.dmPrintQuality = quality;
    // Starts as true, so the false below must come from the drawing call.
    bool drawn = true;
    EXPECT_EQ(FillTriangle(0, 0, &drawn), "") << quality;
    EXPECT_FALSE(drawn);
  }
  devmode_.dmPrintQuality = 600;
  CPrintDC dc(memory_, setup_->manager.get(), &devmode_);
  CXSpooler spooler;
  dc.target = &spooler;
  CGraphics graphics(dc);
  EXPECT_TRUE(graphics.HasResolution());
  // One print quality supplies the resolution of both axes.
  EXPECT_EQ(graphics.Resolution()[0], 600);
  EXPECT_EQ(graphics.Resolution()[1], 600);

  CPrintDC no_devmode(memory_, setup_->manager.get(), nullptr);
  CXSpooler other;
  no_devmode.target = &other;
  CGraphics without(no_devmode);
  // Without a DEVMODE there is no resolution either, even though the context has a model and a
  // target.
  EXPECT_FALSE(without.HasResolution());
}

TEST_F(PrintContext, BitmapsReachThePostScriptBackEndWithTheirCornersMapped) {
  qvtest::BmpSpec spec;
  spec.width = 1;
  spec.height = 1;
  spec.pixel = [](int32_t, int32_t) { return 0x0000FFu; };
  qvtest::WriteWindowsFile(u"C:\\marks\\blue.bmp", qvtest::BmpBytes(spec));
  for (const char* kind : {"PS", "PCL"}) {
    Kind(kind);
    CPrintDC dc(memory_, setup_->manager.get(), &devmode_);
    CXSpooler spooler;
    dc.target = &spooler;
    bool drawn = false;
    {
      CGraphics graphics(dc);
      CBitmap bitmap(u"C:\\marks\\blue.bmp");
      ASSERT_TRUE(bitmap.Load());
      // The translation applies before the scale: (0 + 5) x 2 = 10 and (0 + 7) x 2 = 14, then (10
      // + 5) x 2 = 30 and (20 + 7) x 2 = 54. The opposite order would give 5 and 7 for the first
      // corner.
      graphics.Translate(5, 7);
      graphics.Scale(2, 2);
      drawn = graphics.DrawBitmap(bitmap, RECT{0, 0, 10, 20});
    }
    const std::string out(spooler.Content());
    if (std::string(kind) == "PS") {
      EXPECT_TRUE(drawn);
      // (0, 0) and (10, 20) become (10, 14) and (30, 54).
      EXPECT_NE(out.find("30 14 translate -20 40 scale\r\n"), std::string::npos) << out;
      // One pixel makes a row of three bytes.
      EXPECT_NE(out.find("/ASCII85Decode filter 3  string"), std::string::npos);
    } else {
      // The refusal by the PCL back end travels up through CGraphics as false.
      EXPECT_FALSE(drawn);
      EXPECT_EQ(out, "");
    }
  }
}

// The screen back end draws on the context.
TEST(CXDriverDisp, FillsStrokesAndStretchesOnTheContext) {
  qvtest::ColorSurface surface(64, 64);
  HDC dc = surface.dc();
  {
    CPaintDC paint(dc, nullptr);
    CGraphics graphics(paint);
    CPath triangle;
    RecordTriangle(dc);
    ASSERT_TRUE(triangle.ReadFromDC());
    CSolidBrush red(RGB(255, 0, 0));
    ASSERT_TRUE(graphics.RenderPath(red, triangle));
    // At y 25 the triangle reaches from x 12.5 to 27.5, so x 20 is well inside.
    EXPECT_EQ(GetPixel(dc, 20, 25), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));

    CPath box;
    ASSERT_TRUE(box.AddRectangle(RECT{40, 5, 60, 15}));
    CPen pen;
    pen.color = RGB(0, 0, 255);
    pen.width = 1;
    ASSERT_TRUE(graphics.DrawPath(pen, box));
    EXPECT_EQ(GetPixel(dc, 40, 10), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 50, 10), RGB(255, 255, 255));  // only the outline
    pen.kind = 7;                                         // no such brush kind: nothing drawn
    EXPECT_FALSE(graphics.DrawPath(pen, box));

    qvtest::BmpSpec spec;
    spec.pixel = [](int32_t, int32_t y) { return y == 0 ? 0x00FF00u : 0x0000FFu; };  // green over blue
    qvtest::WriteWindowsFile(u"C:\\marks\\two.bmp", qvtest::BmpBytes(spec));
    CBitmap picture(u"C:\\marks\\two.bmp");
    ASSERT_TRUE(picture.Load());
    // The picture covers y 44 to 64 with its first row on top: y 48 is green and y 60 blue. An
    // upside-down bitmap would swap the two.
    ASSERT_TRUE(graphics.DrawBitmap(picture, RECT{0, 44, 20, 64}));
    EXPECT_EQ(GetPixel(dc, 5, 48), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 5, 60), RGB(0, 0, 255));
  }
}

// Ghostscript runs the fragments in a page.
using qvtest::Ppm;
using qvtest::ReadPpm;

TEST(Ghostscript, RunsTheFillAndTheImageFragmentsInAPage) {
  // Skips the test where the interpreter is not installed, so its absence is no failure.
  if (!qvtest::HasGhostscript()) GTEST_SKIP() << qvtest::kNoGhostscript;
  Attached<CXDriverPS> ps;
  const PathPointList triangle = Triangle();
  const BrushDescription red{kBrushSolid, RGB(255, 0, 0), -1};
  ASSERT_TRUE(ps.driver.FillPath(&ps.device, &ps.state, &triangle, &red));
  // A 2 x 2 blue image into (60, 60)-(80, 80).
  std::vector<BYTE> block(44 + 16, 0);
  BITMAPINFOHEADER header{40, 2, 2, 1, 24, BI_RGB, 16, 0, 0, 0, 0};
  std::memcpy(block.data(), &header, 40);
  // A row is 6 bytes padded to 8, and the first byte of each pixel is its blue part, so only that
  // one is set.
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 2; ++x) block[44 + 8 * std::size_t(row) + 3 * std::size_t(x)] = 255;
  const DibImage image{reinterpret_cast<const BITMAPINFOHEADER*>(block.data()), block.data() + 44};
  const RECT at{60, 60, 80, 80};
  ASSERT_TRUE(ps.driver.DrawBitmap(&ps.device, &ps.state, &at, &image, nullptr, SRCCOPY));

  const std::string folder = plat::MapPath(u"C:\\gs");
  plat::MakeDirectories(folder);
  const std::string page = folder + "/page.ps", out = folder + "/page.ppm";
  // The fragments lack a file header and showpage, so they are added here. The temporary stream
  // closes at the end of the statement, so the file is complete before Ghostscript opens it.
  std::ofstream(page, std::ios::binary) << "%!PS\n" << ps.Out() << "showpage\n";
  std::string messages;
  // At 72 dpi one PostScript unit is one pixel, so path coordinates can be used directly as pixel
  // positions on the 100 x 100 page.
  const int status = qvtest::RunGhostscript(page, out, 100, 100, 72, messages);
  ASSERT_EQ(status, 0) << messages;
  // Searches the messages as well as the exit status, so an error reported in text alone also
  // fails the test.
  EXPECT_EQ(messages.find("Error"), std::string::npos) << messages;
  Ppm ppm;
  ASSERT_TRUE(ReadPpm(out, ppm));
  ASSERT_EQ(ppm.width, 100);
  // PostScript's y runs up: the page's row is 99 - y.
  EXPECT_EQ(ppm.At(20, 99 - 25), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(ppm.At(20, 99 - 30), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(ppm.At(5, 99 - 5), (std::vector<int>{255, 255, 255}));
  // This point lies between the triangle and the image, so white here shows that neither spreads
  // beyond its own area.
  EXPECT_EQ(ppm.At(45, 99 - 45), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(ppm.At(70, 99 - 70), (std::vector<int>{0, 0, 255}));
}

}  // namespace
