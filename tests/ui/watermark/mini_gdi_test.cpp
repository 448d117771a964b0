// The drawing layer: module start and stop, the world transform, paths built
// with GDI, and BMP files as DIB blocks.
#include "ui/watermark/mini_gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "support/description_test_util.h"
#include "support/gdi_surface.h"
#include "ui/watermark/bmp_fixture.h"
#include "ui/watermark/xdriver.h"

namespace {

using Qvpf::CBitmap;
using Qvpf::CGraphics;
using Qvpf::CPaintDC;
using Qvpf::CPath;
using Qvpf::PathPoint;

// A white 64 x 64 memory surface.
struct Surface : qvtest::ColorSurface {
  Surface() : qvtest::ColorSurface(64, 64) {}
};

// Type bytes follow GDI's GetPath: 6 starts a figure, 2 is a line, 4 is a Bezier point, and adding
// 1 to a line or curve closes the figure.
std::vector<uint8_t> Types(const std::vector<PathPoint>& points) {
  std::vector<uint8_t> types;
  for (const PathPoint& p : points) types.push_back(p.type);
  return types;
}

// The module's state is global, so both throw checks must run while no CGraphics is alive. The
// first also pins the message a caller sees.
TEST(MiniGdi, DrawingObjectsNeedALiveSurface) {
  auto make_path = [] { CPath path; };
  try {
    make_path();
    FAIL() << "a path was made before any surface";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Mini-GDI module is not started!");
  }
  Surface surface;
  CPaintDC dc(surface.dc(), nullptr);
  {
    // The CGraphics, not the CPaintDC, starts the module: dc exists before this block and outlives
    // it, yet state and current change with the block's ends.
    CGraphics graphics(dc);
    EXPECT_EQ(Qvpf::GetMiniGdiState()->state, 0);
    EXPECT_EQ(Qvpf::GetMiniGdiState()->current, &dc);
    EXPECT_NO_THROW(make_path());
    EXPECT_NO_THROW(Qvpf::CSolidBrush(RGB(1, 2, 3)));
  }
  EXPECT_EQ(Qvpf::GetMiniGdiState()->state, 1);
  EXPECT_EQ(Qvpf::GetMiniGdiState()->current, nullptr);
  EXPECT_THROW(make_path(), std::runtime_error);
  EXPECT_THROW(Qvpf::CSolidBrush(RGB(1, 2, 3)), std::runtime_error);
}

TEST(MiniGdi, ScaleAppliesAfterTranslateAndRefusesZero) {
  Surface surface;
  CPaintDC dc(surface.dc(), nullptr);
  CGraphics graphics(dc);
  // A zero on either axis is refused, not only on both. The probe point below must come back
  // unchanged, which shows that the refusal left no partial scale behind.
  EXPECT_FALSE(graphics.Scale(0, 2));
  EXPECT_FALSE(graphics.Scale(2, 0));
  POINT p{7, 9};
  graphics.LogicalToDevice(&p, 1);
  EXPECT_EQ(p.x, 7);  // the refused scale left the identity
  EXPECT_EQ(p.y, 9);
  ASSERT_TRUE(graphics.Translate(10, 0));
  ASSERT_TRUE(graphics.Scale(2, 2));
  POINT q{1, 1};
  // Each call acts on the result of the earlier ones: x = (1 + 10) * 2 = 22 and y = 1 * 2 = 2.
  // Scaling first would give x = 1 * 2 + 10 = 12.
  graphics.LogicalToDevice(&q, 1);
  EXPECT_EQ(q.x, 22);
  EXPECT_EQ(q.y, 2);
  // The context's own transform and mode are as they were.
  XFORM saved{};
  // This is read from the HDC while graphics is still alive. GDI world transforms need
  // GM_ADVANCED, so finding GM_COMPATIBLE and an identity matrix here means the layer keeps its
  // transform to itself between calls.
  GetWorldTransform(surface.dc(), &saved);
  EXPECT_EQ(saved.eM11, 1.0f);
  EXPECT_EQ(saved.eDx, 0.0f);
  EXPECT_EQ(GetGraphicsMode(surface.dc()), GM_COMPATIBLE);
  // A screen surface answers the screen's resolution.
  EXPECT_TRUE(graphics.HasResolution());
  EXPECT_EQ(graphics.Resolution()[0], 96);
}

TEST(MiniGdi, ReversingARectangleGivesAnOpenFigureFromItsLastCorner) {
  Surface surface;
  CPaintDC dc(surface.dc(), nullptr);
  CGraphics graphics(dc);
  CPath path;
  ASSERT_TRUE(path.AddRectangle(RECT{10, 20, 31, 41}));
  // A copy, not a reference, because Reverse changes the path's own points in place.
  const std::vector<PathPoint> before = path.Points();
  ASSERT_EQ(before.size(), 4u);
  // One move, two lines and a line with the close flag: 2 + 1 = 3. The fourth side has no point of
  // its own; the flag implies it.
  EXPECT_EQ(Types(before), (std::vector<uint8_t>{6, 2, 2, 3}));
  // Point i must come from point 3 - i. The types are not simply mirrored: the first point becomes
  // the move, and the close flag is lost, so the side that the flag stood for is no longer part of
  // the figure.
  path.Reverse();
  const std::vector<PathPoint>& after = path.Points();
  ASSERT_EQ(after.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(after[i].x, before[3 - i].x);
    EXPECT_EQ(after[i].y, before[3 - i].y);
  }
  EXPECT_EQ(Types(after), (std::vector<uint8_t>{6, 2, 2, 2}));

  // One point: nothing changes.
  CPath one;
  // A new path holds no points, and reversing it must leave it empty instead of reading a first or
  // last point.
  one.Reverse();
  EXPECT_TRUE(one.Points().empty());

  // An ellipse: curves of three points, reversed with their control points.
  CPath ellipse;
  ASSERT_TRUE(ellipse.AddEllipse(RECT{0, 0, 40, 20}));
  const std::vector<PathPoint> curve = ellipse.Points();
  // One starting point and four Bezier curves of three points each: 1 + 4 * 3 = 13. In the last
  // curve, points 10 and 11 are the controls and 12 is the end.
  ASSERT_EQ(curve.size(), 13u);
  ellipse.Reverse();
  EXPECT_EQ(ellipse.Points().front().type, 6);
  // A plain 4 has no close flag, so a reversed ellipse is an open figure too, just like the
  // rectangle.
  EXPECT_EQ(ellipse.Points().back().type, 4);
  EXPECT_EQ(ellipse.Points()[1].x, curve[11].x);  // the second control point of the last curve comes first
  EXPECT_EQ(ellipse.Points()[1].y, curve[11].y);
}

TEST(MiniGdi, TextOutlinesComeFromTheContextsPath) {
  Surface surface;
  CPaintDC dc(surface.dc(), nullptr);
  CGraphics graphics(dc);
  LOGFONTW font{};
  // A negative height asks GDI for a character height of 20 units, not a cell height. The bounds
  // checked below depend on that size.
  font.lfHeight = -20;
  // 24 bytes are the 11 letters and the terminating zero, at two bytes each.
  std::memcpy(font.lfFaceName, u"DejaVu Sans", 24);
  Qvpf::CFont mini_font(font);
  CPath path;
  // The point is the top left of the text, not its baseline: every outline point is expected at y
  // 8 or below it on the surface, and at x 5 or to the right.
  ASSERT_TRUE(path.AddText(u"A", mini_font, POINT{5, 8}));
  ASSERT_GT(path.Points().size(), 3u);
  EXPECT_EQ(path.Points().front().type, 6);
  for (const PathPoint& p : path.Points()) {
    EXPECT_GE(p.x, 5);
    EXPECT_LE(p.x, 5 + 20);
    EXPECT_GE(p.y, 8);
    EXPECT_LE(p.y, 8 + 30);
  }
  // A second figure appends; the context's font is its own again.
  const std::size_t first = path.Points().size();
  ASSERT_TRUE(path.AddRectangle(RECT{0, 0, 4, 4}));
  EXPECT_EQ(path.Points().size(), first + 4);
  // No path on the context: nothing to read.
  AbortPath(surface.dc());
  // ReadFromDC takes what the context holds at that moment, so it must report failure once the
  // path is aborted, even though this CPath already has points.
  EXPECT_FALSE(path.ReadFromDC());
}

TEST(MiniGdi, APathReadsTheContextItIsGiven) {
  Surface surface, other;
  CPaintDC dc(surface.dc(), nullptr);
  CGraphics graphics(dc);
  // The path is built with plain GDI calls on a context that no CGraphics uses. EndPath is needed
  // because GDI hands out the points of a closed path bracket only.
  BeginPath(other.dc());
  Rectangle(other.dc(), 0, 0, 8, 8);
  EndPath(other.dc());
  // An explicit context wins over the current one. Without an argument, as below, the path reads
  // the context of the live CGraphics.
  CPath on_other(other.dc());
  ASSERT_TRUE(on_other.ReadFromDC());
  EXPECT_EQ(on_other.Points().size(), 4u);
  CPath on_current;  // the surface's context has no path
  EXPECT_FALSE(on_current.ReadFromDC());
}

TEST(MiniGdi, FaceNamesOfFontsAreCutTo31Characters) {
  Surface surface;
  CPaintDC dc(surface.dc(), nullptr);
  CGraphics graphics(dc);
  LOGFONTW font{};
  // All 32 units are filled, so the source name has no terminating zero. The copy in CFont must
  // put one in the last unit; otherwise the string built below would run past the array.
  for (int i = 0; i < 32; ++i) font.lfFaceName[i] = u'a';
  Qvpf::CFont mini(font);
  EXPECT_EQ(std::u16string(mini.font.lfFaceName).size(), 31u);
}

// BMP files on the drive, loaded while a surface lives.
class MiniGdiBitmap : public ::testing::Test {
 protected:
  void SetUp() override {
    // The graphics object refers to the paint DC, so the DC is made first. Bitmaps in these tests
    // are used while this graphics object keeps the module started.
    dc_ = std::make_unique<CPaintDC>(surface_.dc(), nullptr);
    graphics_ = std::make_unique<CGraphics>(*dc_);
  }
  // Ending the graphics object here stops the module while its paint DC and surface still exist.
  void TearDown() override { graphics_.reset(); }
  std::u16string Write(const qvtest::BmpSpec& spec, const std::u16string& name = u"mark.bmp") {
    // The default name is reused and its file overwritten, so a test that needs two files at once
    // passes a second name.
    const std::u16string path = u"C:\\marks\\" + name;
    qvtest::WriteWindowsFile(path, qvtest::BmpBytes(spec));
    return path;
  }
  // The block's bytes of pixel (x, y), y counted from the top: blue, green, red.
  static std::vector<int> Bgr(const CBitmap& b, int x, int y) {
    // Rows are stored bottom-up and padded to RowSize. For a 5 x 3 picture, pixel (4, 2) is at 16
    // * 0 + 12 and pixel (0, 0) at 16 * 2 + 0.
    const BYTE* p = b.Pixels() + CBitmap::RowSize(b.Width()) * std::size_t(b.Height() - 1 - y) + 3 * std::size_t(x);
    return {p[0], p[1], p[2]};
  }
  // Members are destroyed in reverse order, so the surface must stay declared before the DC and
  // the graphics object that use it.
  Surface surface_;
  std::unique_ptr<CPaintDC> dc_;
  std::unique_ptr<CGraphics> graphics_;
};

TEST_F(MiniGdiBitmap, LoadsA24BitFileIntoABottomUpBlock) {
  qvtest::BmpSpec spec;
  spec.width = 5;
  spec.height = 3;
  // Red grows with x and blue with y, so a swapped axis or channel shows up. Pixel (4, 2) is
  // 0x102030 + 0x040000 + 2 = 0x142032.
  spec.pixel = [](int32_t x, int32_t y) { return uint32_t(0x102030 + x * 0x010000 + y); };
  CBitmap bitmap(Write(spec));
  ASSERT_TRUE(bitmap.Load());
  ASSERT_TRUE(bitmap.IsLoaded());
  EXPECT_EQ(bitmap.Width(), 5);
  EXPECT_EQ(bitmap.Height(), 3);
  // 5 pixels take 15 bytes, and DIB rows are rounded up to a multiple of 4.
  EXPECT_EQ(CBitmap::RowSize(5), 16u);
  const BITMAPINFOHEADER& h = *bitmap.Header();
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biHeight, 3);
  // The pixels start 44 bytes in, which is the size of a BITMAPINFO: the 40-byte header and one
  // RGBQUAD. Code that takes the pixels to follow the header directly would be 4 bytes off.
  EXPECT_EQ(bitmap.Pixels(), reinterpret_cast<const BYTE*>(bitmap.Header()) + 44);
  // A missing resolution is replaced by that of 96 pixels per inch: 96 / 0.0254 = 3779.5, rounded
  // to 3780.
  EXPECT_EQ(bitmap.PelsPerMeterX(), 3780);  // 0 in the file
  EXPECT_EQ(Bgr(bitmap, 0, 0), (std::vector<int>{0x30, 0x20, 0x10}));
  EXPECT_EQ(Bgr(bitmap, 4, 2), (std::vector<int>{0x32, 0x20, 0x14}));
  // The top row is the last of the block.
  const BYTE* last_row = bitmap.Pixels() + 16 * 2;
  EXPECT_EQ(last_row[0], 0x30);

  // The same picture stored top-down fills the block the same way.
  spec.height = -3;
  CBitmap top_down(Write(spec, u"top.bmp"));
  ASSERT_TRUE(top_down.Load());
  ASSERT_TRUE(top_down.IsLoaded());
  EXPECT_EQ(top_down.Height(), 3);
  EXPECT_EQ(std::memcmp(top_down.Pixels(), bitmap.Pixels(), 16 * 3), 0);
}

TEST_F(MiniGdiBitmap, DensityAndGreyWorkOnEveryByte) {
  qvtest::BmpSpec spec;
  spec.width = 5;
  spec.height = 2;
  spec.pixel = [](int32_t, int32_t) { return 0x64320Au; };  // red 100, green 50, blue 10
  CBitmap bitmap(Write(spec));
  ASSERT_TRUE(bitmap.Load());
  // Both rows of 16 bytes are copied, because ApplyDensity works on the block itself and its
  // effects add up from call to call.
  const std::vector<BYTE> original(bitmap.Pixels(), bitmap.Pixels() + 32);
  ASSERT_TRUE(bitmap.ApplyDensity(100));
  EXPECT_EQ(std::vector<BYTE>(bitmap.Pixels(), bitmap.Pixels() + 32), original);
  ASSERT_TRUE(bitmap.ApplyDensity(250));  // above 100 counts as 100
  EXPECT_EQ(std::vector<BYTE>(bitmap.Pixels(), bitmap.Pixels() + 32), original);
  // Density moves a value towards 255 by the part missing from 100, and fractions are dropped:
  // 132.5, 152.5 and 177.5 become 132, 152 and 177.
  ASSERT_TRUE(bitmap.ApplyDensity(50));  // 10 + 245 * 50 / 100 = 132, 50 -> 152, 100 -> 177
  EXPECT_EQ(Bgr(bitmap, 4, 1), (std::vector<int>{132, 152, 177}));
  EXPECT_EQ(bitmap.Pixels()[15], 0);  // the row's fill byte stays
  // The weights apply to the values already lightened above, not to the file's colours, and 157.5
  // is cut to 157.
  ASSERT_TRUE(bitmap.ToGrey());       // 0.3 * 177 + 0.6 * 152 + 0.1 * 132 = 53.1 + 91.2 + 13.2 = 157.5
  EXPECT_EQ(Bgr(bitmap, 0, 0), (std::vector<int>{157, 157, 157}));
  // Density 0 turns every colour byte white. The loop stops at byte 14 of each row, since byte 15
  // is fill.
  ASSERT_TRUE(bitmap.ApplyDensity(0));
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 15; ++i) EXPECT_EQ(bitmap.Pixels()[16 * y + i], 255) << y << " " << i;

  // Load is never called here, so there is no block, and each operation must return false.
  CBitmap unloaded(u"C:\\marks\\none.bmp");
  EXPECT_FALSE(unloaded.ApplyDensity(50));
  EXPECT_FALSE(unloaded.ToGrey());
  EXPECT_FALSE(graphics_->DrawBitmap(unloaded, RECT{0, 0, 4, 4}));
}

TEST_F(MiniGdiBitmap, ScaleShrinksByNearestNeighbour) {
  qvtest::BmpSpec spec;
  spec.width = 3;
  spec.height = 3;
  spec.pixel = [](int32_t x, int32_t y) { return uint32_t(0x10 * (y + 1) + x); };  // blue = 16 (y + 1) + x
  CBitmap bitmap(Write(spec));
  ASSERT_TRUE(bitmap.Load());
  // Factors above 1 and the factor 0 succeed but change nothing: only shrinking is done.
  ASSERT_TRUE(bitmap.Scale(2.0));
  EXPECT_EQ(bitmap.Width(), 3);
  ASSERT_TRUE(bitmap.Scale(0));
  EXPECT_EQ(bitmap.Height(), 3);
  // 3 * 0.5 = 1.5 gives 2 pixels on each side. The new rows take 2 * 3 = 6 bytes, padded to 8, so
  // biSizeImage is 8 * 2 = 16.
  ASSERT_TRUE(bitmap.Scale(0.5));
  ASSERT_EQ(bitmap.Width(), 2);
  ASSERT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.Header()->biWidth, 2);
  EXPECT_EQ(bitmap.Header()->biHeight, 2);
  EXPECT_EQ(bitmap.Header()->biSizeImage, 16u);
  // Block rows 0 and 1 come from block rows 0 and 2 (the bottom and top
  // picture rows), columns from columns 0 and 2.
  EXPECT_EQ(Bgr(bitmap, 0, 1)[0], 0x30);
  EXPECT_EQ(Bgr(bitmap, 1, 1)[0], 0x32);
  EXPECT_EQ(Bgr(bitmap, 0, 0)[0], 0x10);
  EXPECT_EQ(Bgr(bitmap, 1, 0)[0], 0x12);
}

TEST_F(MiniGdiBitmap, PalettesFollowTheHeader) {
  qvtest::BmpSpec mono;
  mono.width = 8;
  mono.height = 1;
  mono.bits = 1;
  mono.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  CBitmap one_bit(Write(mono));
  // Reading the header alone is enough to fill the palette; no Load is needed.
  ASSERT_TRUE(one_bit.ReadFileHeader(u"C:\\marks\\mark.bmp"));
  EXPECT_EQ(one_bit.Palette().size(), 2u);

  qvtest::BmpSpec rgb;
  CBitmap full(Write(rgb, u"rgb.bmp"));
  ASSERT_TRUE(full.ReadFileHeader(u"C:\\marks\\rgb.bmp"));
  EXPECT_TRUE(full.Palette().empty());

  // A 124-byte header: the palette right after it.
  qvtest::BmpSpec large;
  large.bits = 8;
  large.header_size = 124;
  large.colors_used = 3;
  large.palette = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
  // For 8 bits the pixel function gives a palette index. Pixel (1, 0) therefore becomes entry 1,
  // whose bytes are in the order blue, green, red.
  large.pixel = [](int32_t x, int32_t) { return uint32_t(x); };
  CBitmap v5(Write(large, u"v5.bmp"));
  ASSERT_TRUE(v5.Load());
  ASSERT_EQ(v5.Palette().size(), 3u);
  EXPECT_EQ(v5.Palette()[2].rgbBlue, 7);
  EXPECT_EQ(v5.Palette()[2].rgbRed, 9);
  ASSERT_TRUE(v5.IsLoaded());
  EXPECT_EQ(Bgr(v5, 1, 0), (std::vector<int>{4, 5, 6}));
}

TEST_F(MiniGdiBitmap, RefusesFilesItCannotUse) {
  struct Case {
    const char* name;
    std::function<std::string()> bytes;
  };
  // This helper changes the spec before the file is built, so the bytes agree with each other. The
  // next one overwrites bytes of a finished file.
  auto with = [](auto change) {
    return [change] {
      qvtest::BmpSpec spec;
      change(spec);
      return qvtest::BmpBytes(spec);
    };
  };
  // Offsets count from the start of the file: after the 14-byte file header, the width is at 18,
  // the height at 22 and the bit count at 28, all little-endian.
  auto patched = [](std::size_t at, std::string value) {
    return [at, value] {
      std::string bytes = qvtest::BmpBytes(qvtest::BmpSpec{});
      bytes.replace(at, value.size(), value);
      return bytes;
    };
  };
  // The limits are tried one step outside: 00 80 00 00 is 32768, and FF 7F FF FF is -32769, a
  // top-down height whose size is too large. The short info header keeps only 40 - 14 = 26 of its
  // 40 bytes. Strings with zero bytes need an explicit length.
  const std::vector<Case> cases = {
      {"empty", [] { return std::string(); }},
      {"short file header", [] { return std::string("BM\0\0", 4); }},
      {"no BM", patched(0, "XX")},
      {"short info header", [] { return qvtest::BmpBytes(qvtest::BmpSpec{}).substr(0, 40); }},
      {"bit count 0", patched(28, std::string("\0\0", 2))},
      {"width 0", patched(18, std::string("\0\0\0\0", 4))},
      {"negative width", patched(18, std::string("\xFE\xFF\xFF\xFF", 4))},
      {"height 0", patched(22, std::string("\0\0\0\0", 4))},
      {"width over 32767", patched(18, std::string("\x00\x80\x00\x00", 4))},
      {"top-down height over 32767", patched(22, std::string("\xFF\x7F\xFF\xFF", 4))},
      {"palette larger than the bits allow", with([](qvtest::BmpSpec& s) {
         // One bit can index two colours only, so three are refused.
         s.bits = 1;
         s.colors_used = 3;
         s.palette = {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}};
       })},
      {"palette cut short",
       [] {
         qvtest::BmpSpec s;
         s.bits = 8;
         s.colors_used = 4;
         s.palette = {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}};
         // The cut leaves 6 of the palette's 16 bytes, one and a half entries.
         return qvtest::BmpBytes(s).substr(0, 14 + 40 + 6);
       }},
  };
  for (const Case& c : cases) {
    qvtest::WriteWindowsFile(u"C:\\marks\\bad.bmp", c.bytes());
    // A new object for every case, so that IsLoaded cannot answer for an earlier file.
    CBitmap bitmap(u"C:\\marks\\bad.bmp");
    EXPECT_FALSE(bitmap.Load()) << c.name;
    EXPECT_FALSE(bitmap.IsLoaded()) << c.name;
  }
  CBitmap missing(u"C:\\marks\\missing.bmp");
  EXPECT_FALSE(missing.Load());
}

}  // namespace
