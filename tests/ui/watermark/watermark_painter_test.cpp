// The watermark painter: measuring, the rotated box, placement, colours, the
// repeat grid, the bitmap shrink factor, and marks drawn on the screen and
// into PostScript.
#include "ui/watermark/watermark_painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "support/gdi_surface.h"
#include "ui/watermark/bmp_fixture.h"
#include "ui/watermark/watermark_fixture.h"
#include "ui/watermark/xdriver.h"

namespace {

using namespace Qvpf;

// A painter whose text always measures as given.
class FixedTextPainter : public CWatermarkPainter {
 public:
  using CWatermarkPainter::CWatermarkPainter;
  // Replaces the font measuring beneath MeasureMark, so the box sizes expected below do not depend
  // on any font.
  MarkSize MeasureText() override { return extent; }
  MarkSize extent{100, 20};
};

// The whole array is cleared first, so a shorter text leaves no tail of a longer one. The text
// must be shorter than the array, since the cleared rest supplies the terminating zero.
void SetText(WatermarkRecord& record, const std::u16string& text) {
  std::fill(std::begin(record.text), std::end(record.text), u'\0');
  std::copy(text.begin(), text.end(), record.text);
}

void SetPath(WatermarkRecord& record, const std::u16string& path) {
  std::fill(std::begin(record.bitmapPath), std::end(record.bitmapPath), u'\0');
  std::copy(path.begin(), path.end(), record.bitmapPath);
}

// A text record: 15 points (-20 pixels at 96 dpi), weight 400, black, full
// density, centred, no border.
WatermarkRecord TextRecord(const std::u16string& text = u"MARK") {
  // Value initialisation zeroes the fields not set below, so the angle, both offsets, the colour
  // and the repeat flag start at 0.
  WatermarkRecord record{};
  record.type = kWatermarkText;
  SetText(record, text);
  record.font.lfHeight = 15;
  record.font.lfWeight = 400;
  std::u16string face = u"Arial";
  std::copy(face.begin(), face.end(), record.font.lfFaceName);
  record.density = 100;
  record.scale = 100;
  record.position = 4;
  return record;
}

// A white screen surface (small unless a test draws on it) and the
// drawing surface over it.
struct ScreenPage {
  // Members are built in the order they are declared, whatever the order here: the surface first,
  // then the paint context on its dc, then the graphics on that context. Reordering the
  // declarations would use a member before it exists.
  ScreenPage(int w = 64, int h = 64) : surface(w, h), dc(surface.dc(), nullptr), graphics(dc) {}
  qvtest::ColorSurface surface;
  CPaintDC dc;
  CGraphics graphics;
};

// The printable area is the whole 800 x 1100 page of most tests here, which puts the centre at
// (400, 550).
const RECT kPrintable{0, 0, 800, 1100};
const RECT kNoInsets{0, 0, 0, 0};

TEST(WatermarkPainter, BorderWidthAndMarkBoxes) {
  ScreenPage page;
  FixedTextPainter painter(&page.graphics, page.surface.dc(), 800, 1100, kPrintable, kNoInsets);
  painter.record = TextRecord();
  // 15 points x 96 / 72 = 20 pixels. The minus sign tells GDI that this is the em height and not
  // the cell height.
  EXPECT_EQ(painter.GetScaledLogFont().lfHeight, -20);
  EXPECT_FLOAT_EQ(painter.GetBorderWidth(), 1.2f);
  painter.record.border = kWatermarkBorderOff;
  EXPECT_EQ(painter.MeasureMark().width, 100);
  EXPECT_EQ(painter.MeasureMark().height, 20);
  painter.record.border = kWatermarkBorderSquare;
  // The square frame adds more than its 1.2 pixel line: 21 pixels to the width and 5 to the
  // height.
  EXPECT_EQ(painter.MeasureMark().width, 121);
  EXPECT_EQ(painter.MeasureMark().height, 25);
  painter.record.border = kWatermarkBorderCircle;
  // The circle goes around the diagonal of the text: 100 x 100 + 20 x 20 = 10400, whose root is
  // 101.98. With the border that is 103.18, and both sides get the same 103.
  EXPECT_EQ(painter.MeasureMark().width, 103);  // trunc(1.2 + sqrt(10400))
  EXPECT_EQ(painter.MeasureMark().height, 103);
  // Bold marks get a wider border; zoom widens it too; bitmaps have none.
  painter.record.font.lfWeight = 700;
  EXPECT_FLOAT_EQ(painter.GetBorderWidth(), 1.4f);
  painter.zoom = 0.5f;
  // The bold weight is still set, so this is 1.4 x 0.5.
  EXPECT_FLOAT_EQ(painter.GetBorderWidth(), 0.7f);
  painter.record.type = kWatermarkBitmap;
  EXPECT_EQ(painter.GetBorderWidth(), 0.0f);
  // The font scale applies before the conversion to pixels: 15 x 2 = 30 pt = 40 px.
  painter.fontScale = 2.0f;
  // The zoom is still 0.5 here and the height is not halved: it follows the font scale, while the
  // zoom acts on the border width.
  EXPECT_EQ(painter.GetScaledLogFont().lfHeight, -40);
}

TEST(WatermarkPainter, MeasuresTheTextWithTheFontModel) {
  ScreenPage page;
  CWatermarkPainter painter(&page.graphics, page.surface.dc(), 800, 1100, kPrintable, kNoInsets);
  // Em 20: cells 24 high, an "x" 10 wide.
  painter.record = TextRecord(u"xxxxxxxxxx");
  // Ten cells of 10 pixels. Unlike the tests with a fixed extent, this one depends on the font
  // model and changes with it.
  EXPECT_EQ(painter.MeasureText().width, 100);
  EXPECT_EQ(painter.MeasureText().height, 24);
  // Italic adds the slant of 15 degrees over the height: trunc(24 x 0.2679492) = 6.
  painter.record.font.lfItalic = 1;
  EXPECT_EQ(painter.MeasureText().width, 106);
}

TEST(WatermarkPainter, RotatedBoxFoldsTheAngle) {
  ScreenPage page;
  FixedTextPainter painter(&page.graphics, page.surface.dc(), 800, 1100, kPrintable, kNoInsets);
  painter.record = TextRecord();
  struct Case {
    int16_t angle;
    int32_t width, height;
  };
  // Box 100 x 20: 60 degrees gives 100 cos + 20 sin = 67.3 by 100 sin + 20 cos = 96.6.
  const Case cases[] = {{0, 100, 20},  {60, 67, 96},  {120, 67, 96}, {200, 100, 52},
                        {300, 67, 96}, {90, 20, 100}, {-30, 96, 67}, {390, 96, 67}};
  // 200 degrees folds to 20: 100 cos + 20 sin = 100.8 by 100 sin + 20 cos = 52.99, cut to 100 by
  // 52 and not rounded. 120 and 300 fold to 60, while -30 and 390 fold to 30, so a mark and its
  // mirror image share one box.
  for (const Case& c : cases) {
    painter.record.angle = c.angle;
    const MarkSize box = painter.GetRotatedBox({100, 20});
    // The angle is added to the message because the loop would otherwise not show which case
    // failed.
    EXPECT_EQ(box.width, c.width) << c.angle;
    EXPECT_EQ(box.height, c.height) << c.angle;
  }
  // A circle's box is not rotated.
  painter.record.angle = 45;
  painter.record.border = kWatermarkBorderCircle;
  // Turned like a square, the box would grow to 206 x 0.7071 = 145; a circle covers the same area
  // at any angle.
  EXPECT_EQ(painter.GetPlacedBox({103, 103}).width, 103);
  painter.record.border = kWatermarkBorderSquare;
  EXPECT_EQ(painter.GetPlacedBox({100, 20}).width, 84);  // (100 + 20) x 0.7071
}

TEST(WatermarkPainter, PlacesTheMarkByPositionOffsetAndInsets) {
  ScreenPage page;
  // In RECT order: left 10, top 20, right 30, bottom 40. Four different values make a mix-up of
  // two sides show in the results.
  const RECT insets{10, 20, 30, 40};
  FixedTextPainter painter(&page.graphics, page.surface.dc(), 800, 1100, kPrintable, insets);
  painter.record = TextRecord();  // b = 1.2, e = 0.6
  // Positions 0 to 8 run row by row from the top left. x and y are the distance of the box centre
  // from the page centre, with y growing upwards, so position 0 comes to x = -339.4 and y = 519.4.
  struct Case {
    int32_t position;
    float x, y;
  };
  // Half the printable area 400 x 550, half the box 50 x 10.
  const Case cases[] = {
      {0, 50 + 0.6f - 400 + 10, (550 - 20) - 10 - 0.6f},
      {1, 10 - 30, (550 - 20) - 10 - 0.6f},
      {2, (400 - 30) - 50 - 0.6f, (550 - 20) - 10 - 0.6f},
      {3, 50 + 0.6f - 400 + 10, 40 - 20},
      {4, 10 - 30, 40 - 20},
      {5, (400 - 30) - 50 - 0.6f, 40 - 20},
      {6, 50 + 0.6f - 400 + 10, 10 + 0.6f - 550 + 40},
      {7, 10 - 30, 10 + 0.6f - 550 + 40},
      {8, (400 - 30) - 50 - 0.6f, 10 + 0.6f - 550 + 40},
      {9, 0, 0},
  };
  // Position 9 lies outside the grid and leaves the mark at the page centre, without even the
  // shift that unequal insets give position 4 (x = 10 - 30 = -20, y = 40 - 20 = 20).
  for (const Case& c : cases) {
    painter.record.position = c.position;
    const MarkPlacement at = painter.PlaceMark({100, 20});
    // The expected values are sums of floats such as 0.6f, so a small tolerance takes the place of
    // equality.
    EXPECT_NEAR(at.x, c.x, 1e-3) << c.position;
    EXPECT_NEAR(at.y, c.y, 1e-3) << c.position;
  }
}

TEST(WatermarkPainter, CentreWithoutOffsetsIsThePageCentreAndOffsetsMoveIt) {
  ScreenPage page;
  // Whatever the printable area, a centred mark sits on the page centre.
  FixedTextPainter painter(&page.graphics, page.surface.dc(), 800, 1100, RECT{37, 11, 700, 1000}, kNoInsets);
  painter.record = TextRecord();
  const MarkPlacement centre = painter.PlaceMark({100, 20});
  // Exactly zero is expected although this printable area is off centre on the page: its middle is
  // at 368.5, not at 400.
  EXPECT_EQ(centre.x, 0.0f);
  EXPECT_EQ(centre.y, 0.0f);
  // 25.4 mm right at 96 dpi is 96 pixels; the same upwards.
  painter.record.horizontal = 254;
  painter.record.vertical = 254;
  // The offsets count tenths of a millimetre, so 254 is one inch.
  const MarkPlacement moved = painter.PlaceMark({100, 20});
  EXPECT_NEAR(moved.x, 96.0f, 1e-3);
  EXPECT_NEAR(moved.y, 96.0f, 1e-3);
  // The box centre lands 96 right of and 96 above the page centre.
  painter.SetMarkTransform(-50, -10, moved.x, moved.y, 0);
  // The middle of the 100 x 20 box. The transform first shifts the box by (-50, -10), which brings
  // this point to the origin, and then moves it by the placement.
  POINT p{50, 10};
  page.graphics.LogicalToDevice(&p, 1);
  EXPECT_EQ(p.x, 400 + 96);
  // Device y grows downwards, so a move upwards is subtracted here.
  EXPECT_EQ(p.y, 550 - 96);
  // The mark's rectangle on the page: its box around that centre, grown by the border.
  RECT on_page{};
  ASSERT_TRUE(painter.GetMarkRectOnPage(&on_page));
  // The centre is at (496, 454), and the border of 1.2 adds one whole pixel on each side: 445 to
  // 547 across and 443 to 465 down.
  EXPECT_EQ(on_page.left, 400 + 96 - 50 - 1);
  EXPECT_EQ(on_page.top, 550 - 96 - 10 - 1);
  EXPECT_EQ(on_page.right, 400 + 96 + 50 + 1);
  EXPECT_EQ(on_page.bottom, 550 - 96 + 10 + 1);
  painter.record.horizontal = painter.record.vertical = 0;
  // A centred mark that has not been moved reports no rectangle. The call succeeds above because
  // the offsets are set.
  EXPECT_FALSE(painter.GetMarkRectOnPage(&on_page));
  painter.record.horizontal = 10;
  painter.record.repeatOnWholePage = 1;
  // A mark repeated over the page has no single place, so even with an offset there is no
  // rectangle to give.
  EXPECT_FALSE(painter.GetMarkRectOnPage(&on_page));
  EXPECT_FALSE(painter.GetMarkRectOnPage(nullptr));
}

TEST(WatermarkPainter, ATurnedMarkTurnsCounterClockwise) {
  ScreenPage page;
  FixedTextPainter painter(&page.graphics, page.surface.dc(), 800, 1100, kPrintable, kNoInsets);
  painter.record = TextRecord();
  // The shift by half the box comes before the turn, so the mark turns about its own centre and
  // not about its corner.
  painter.SetMarkTransform(-50, -10, 0, 0, 90);
  // The right end of the box's middle line goes up from the page centre.
  POINT p{100, 10};
  page.graphics.LogicalToDevice(&p, 1);
  // The point is 50 to the right of the box centre. After a quarter turn it is 50 above it, at y =
  // 500; a clockwise turn would give 600.
  EXPECT_EQ(p.x, 400);
  EXPECT_EQ(p.y, 550 - 50);
}

TEST(WatermarkPainter, MarkColourFollowsDensityAndGrey) {
  ScreenPage page;
  CWatermarkPainter painter(&page.graphics, page.surface.dc(), 800, 1100, kPrintable, kNoInsets);
  painter.record = TextRecord();
  painter.record.color = RGB(255, 0, 0);
  struct Case {
    int16_t density;
    uint8_t in_colour;
    COLORREF expected;
  };
  // The density mixes the colour with white: at 50 the red stays 255 and the other channels come
  // to 127. Values beyond 0 to 100 count as the nearer limit, so 150 acts as 100 and -20 as 0.
  const Case cases[] =
      {
          {100, 1, RGB(255, 0, 0)},    {0, 1, RGB(255, 255, 255)}, {50, 1, RGB(255, 127, 127)},
          {100, 0, RGB(76, 76, 76)},   {150, 1, RGB(255, 0, 0)},   {-20, 1, RGB(255, 255, 255)},
          {50, 0, RGB(165, 165, 165)},  // 0.3 x 255 + 0.6 x 127 + 0.1 x 127
      };
  for (const Case& c : cases) {
    painter.record.density = c.density;
    // 0 turns the mixed colour into grey with the weights 0.3, 0.6 and 0.1: full red becomes 0.3 x
    // 255 = 76.5, cut to 76.
    painter.inColor = c.in_colour;
    EXPECT_EQ(painter.GetMarkColour(), c.expected) << c.density << " " << int(c.in_colour);
  }
}

TEST(WatermarkPainter, RepeatGridCoversThePageColumnByColumn) {
  ScreenPage page;
  CWatermarkPainter painter(&page.graphics, page.surface.dc(), 800, 1100, kPrintable, kNoInsets);
  // Columns start at 0, 300 and 600, because 900 is past the width of 800; rows start at 0, 400
  // and 800, because 1200 is past 1100. The last tiles may run over the edge so that no strip
  // stays bare.
  const std::vector<GridPosition> grid = painter.BuildRepeatGrid(300, 400);
  std::vector<std::pair<int, int>> got;
  // Pairs can be compared and printed by the test library as they are, which gives a readable
  // message when the order differs.
  for (const GridPosition& cell : grid) got.emplace_back(cell.x, cell.y);
  const std::vector<std::pair<int, int>> expected = {{0, 0},     {0, 400}, {0, 800},   {300, 0},  {300, 400},
                                                     {300, 800}, {600, 0}, {600, 400}, {600, 800}};
  EXPECT_EQ(got, expected);
  // A step of zero or less would never reach the far edge of the page, so the grid must be empty.
  EXPECT_TRUE(painter.BuildRepeatGrid(0, 400).empty());
  EXPECT_TRUE(painter.BuildRepeatGrid(300, -1).empty());
}

TEST(WatermarkPainter, RepeatedBitmapsShrinkTowardsThePixelLimit) {
  struct Case {
    int32_t w, h, scale;
    std::size_t tiles;
    double k;
  };
  // In the notes, E is the square of the side x scale / 100 x 0.78: a side of 10 at 100 gives 7.8
  // x 7.8 = 60.84, and a side of 100 at 1000 gives 780 x 780.
  const Case cases[] = {
      // F = 1000 x 1000 x 15 = 15 000 000 > 13 791 008: k = sqrt(13791008 / 20 000 000).
      {1000, 1000, 100, 20, 0.83040},
      // Small: F = 1500, E = 60.84, k stays sqrt(15).
      {10, 10, 100, 1, std::sqrt(15.0)},
      // E = 780 x 780 = 608 400 > F = 150 000 and w h n small: k = 1.
      {100, 100, 1000, 1, 1.0},
  };
  for (const Case& c : cases) {
    // The factor depends on the four arguments alone, so it is called without a painter or a page.
    EXPECT_NEAR(CWatermarkPainter::RepeatedBitmapFactor(c.w, c.h, c.scale, c.tiles), c.k, 1e-4) << c.w;
  }
}

// The pixels of the surface that are not white.
int Inked(const qvtest::ColorSurface& surface, int x0, int y0, int x1, int y1) {
  // x1 and y1 are not part of the area, so neighbouring areas can share an edge without counting a
  // pixel twice.
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) count += surface.At(x, y) != RGB(255, 255, 255);
  }
  return count;
}

TEST(WatermarkPainter, DrawsATextMarkOnTheScreen) {
  ScreenPage page(200, 200);
  CWatermarkPainter painter(&page.graphics, page.surface.dc(), 200, 200, RECT{0, 0, 200, 200}, kNoInsets);
  painter.record = TextRecord(u"HH");
  painter.record.color = RGB(0, 0, 255);
  painter.record.border = kWatermarkBorderSquare;
  ASSERT_TRUE(painter.DrawTextMark());
  // Around the centre only; the corners stay white.
  EXPECT_GT(Inked(page.surface, 70, 70, 130, 130), 50);
  EXPECT_EQ(Inked(page.surface, 0, 0, 60, 60), 0);
  EXPECT_EQ(Inked(page.surface, 140, 140, 200, 200), 0);
  // One pixel of the pure colour is enough: at full density the mark must not be mixed with white,
  // though the edges of glyphs may be.
  bool blue = false;
  for (int y = 80; y < 120; ++y) {
    for (int x = 70; x < 130; ++x) blue = blue || page.surface.At(x, y) == RGB(0, 0, 255);
  }
  EXPECT_TRUE(blue);
  RECT extent{};
  ASSERT_TRUE(painter.GetMarkExtent(&extent));
  EXPECT_GT(extent.right, 0);
  EXPECT_GT(extent.bottom, 0);
}

TEST(WatermarkPainter, RepeatedTextCoversThePageAndEmptyTextDrawsNothing) {
  ScreenPage page(200, 200);
  CWatermarkPainter painter(&page.graphics, page.surface.dc(), 200, 200, RECT{0, 0, 200, 200}, kNoInsets);
  painter.record = TextRecord(u"HH");
  painter.record.repeatOnWholePage = 1;
  ASSERT_TRUE(painter.DrawTextMark());
  // Tiles in each quarter of the page.
  EXPECT_GT(Inked(page.surface, 0, 0, 100, 100), 0);
  EXPECT_GT(Inked(page.surface, 100, 100, 200, 200), 0);

  // A fresh page, since the ink of the first one would be counted too.
  ScreenPage blank(200, 200);
  CWatermarkPainter none(&blank.graphics, blank.surface.dc(), 200, 200, RECT{0, 0, 200, 200}, kNoInsets);
  none.record = TextRecord(u"");
  // Having nothing to draw counts as success, unlike a bitmap that cannot be loaded.
  EXPECT_TRUE(none.DrawTextMark());
  EXPECT_EQ(Inked(blank.surface, 0, 0, 200, 200), 0);
}

TEST(WatermarkPainter, DrawsABitmapMarkAtItsPhysicalSize) {
  qvtest::BmpSpec spec;
  spec.width = 20;
  spec.height = 10;
  // The value is written as 0xRRGGBB, whereas a COLORREF holds blue in its high byte. 3780 pixels
  // per metre is 96 dpi, so one bitmap pixel covers one layout pixel.
  spec.pixel = [](int32_t, int32_t) { return 0x0000FFu; };  // blue, 3780 pixels per metre
  qvtest::WriteWindowsFile(u"C:\\marks\\blue.bmp", qvtest::BmpBytes(spec));
  ScreenPage page(200, 200);
  CWatermarkPainter painter(&page.graphics, page.surface.dc(), 200, 200, RECT{0, 0, 200, 200}, kNoInsets);
  painter.record = TextRecord();
  painter.record.type = kWatermarkBitmap;
  SetPath(painter.record, u"C:\\marks\\blue.bmp");
  ASSERT_TRUE(painter.DrawBitmapMark());
  // 20 x 10 layout pixels around the centre (100, 100).
  EXPECT_EQ(page.surface.At(95, 100), RGB(0, 0, 255));
  EXPECT_EQ(page.surface.At(105, 97), RGB(0, 0, 255));
  EXPECT_EQ(page.surface.At(85, 100), RGB(255, 255, 255));
  EXPECT_EQ(page.surface.At(100, 90), RGB(255, 255, 255));
  RECT extent{};
  ASSERT_TRUE(painter.GetMarkExtent(&extent));
  EXPECT_EQ(extent.right, 20);
  EXPECT_EQ(extent.bottom, 10);
  // Half density, grey: blue 255 becomes (127, 127, 255) then 0.3 x 127 + 0.6 x 127 + 0.1 x 255 = 139.8.
  painter.record.density = 50;
  painter.inColor = 0;
  ASSERT_TRUE(painter.DrawBitmapMark());
  // The second mark is drawn over the first, and the result holds no trace of the blue already on
  // the page: the density mixes with white, not with what lies beneath.
  EXPECT_EQ(page.surface.At(100, 100), RGB(139, 139, 139));
  painter.record.scale = 0;
  // At scale 0 the mark has no size, and this is reported as a failure.
  EXPECT_FALSE(painter.DrawBitmapMark());
}

TEST(WatermarkPainter, ADamagedOrMissingBitmapDrawsNothing) {
  // The file begins with the bitmap signature "BM" but no valid header follows, so a check of the
  // first two bytes would not be enough to refuse it.
  qvtest::WriteWindowsFile(u"C:\\marks\\bad.bmp", "BM this is no bitmap");
  ScreenPage page(100, 100);
  CWatermarkPainter painter(&page.graphics, page.surface.dc(), 100, 100, RECT{0, 0, 100, 100}, kNoInsets);
  painter.record = TextRecord();
  painter.record.type = kWatermarkBitmap;
  for (const char16_t* path : {u"C:\\marks\\bad.bmp", u"C:\\marks\\none.bmp"}) {
    SetPath(painter.record, path);
    EXPECT_FALSE(painter.DrawBitmapMark());
    RECT extent{};
    // The extent is refused as well, so a caller must check the result before using the rectangle.
    EXPECT_FALSE(painter.GetMarkExtent(&extent));
  }
  SetPath(painter.record, u"");
  EXPECT_TRUE(painter.DrawBitmapMark());
  // The page is checked once at the end, so it also shows that the two failed attempts left no
  // ink.
  EXPECT_EQ(Inked(page.surface, 0, 0, 100, 100), 0);
}

TEST(WatermarkPainter, DragImageNeedsAZoomAndLeavesTheMarkBlue) {
  ScreenPage page(300, 300);
  CWatermarkPainter painter(&page.graphics, page.surface.dc(), 300, 300, RECT{0, 0, 300, 300}, kNoInsets);
  painter.record = TextRecord(u"HH");
  painter.record.border = kWatermarkBorderCircle;
  // The drag image is refused until a zoom has been set.
  EXPECT_FALSE(painter.DrawDragImage());
  painter.zoom = 1.0f / 3.0f;
  ASSERT_TRUE(painter.DrawDragImage());
  // This is blue as a COLORREF, 0x00BBGGRR. The call overwrites the black of the record, so a
  // caller that goes on to use the record must set its colour again.
  EXPECT_EQ(painter.record.color, 0xFF0000u);
  EXPECT_GT(Inked(page.surface, 130, 130, 170, 170), 0);
}

// Print contexts of the sample kind: PostScript at a resolution of the test's.
class PainterPrint : public ::testing::Test {
 protected:
  // Runs before each test, so each gets its own manager and memory context.
  void SetUp() override {
    setup_ = qvtest::WatermarkManager({}, qvtest::WatermarkPickFeature("PDLKind", {"PS", "PCL"}));
    memory_ = CreateCompatibleDC(nullptr);
  }
  // The context is released here by hand, because a plain handle has no destructor; setup_ goes
  // with the fixture.
  void TearDown() override { DeleteDC(memory_); }
  std::unique_ptr<qvtest::ManagerSetup> setup_;
  HDC memory_ = nullptr;
};

TEST_F(PainterPrint, TheLayoutIsScaledToThePrintResolution) {
  DEVMODEW devmode{};
  devmode.dmPrintQuality = 600;
  CPrintDC dc(memory_, setup_->manager.get(), &devmode);
  CXSpooler spooler;
  dc.target = &spooler;
  CGraphics graphics(dc);
  CWatermarkPainter painter(&graphics, memory_, 800, 1100, kPrintable, kNoInsets);
  painter.record = TextRecord();
  painter.SetMarkTransform(0, 0, 0, 0, 0);
  // 600 / 96 = 6.25: layout units stay at 96 per inch, and the transform carries them to the
  // printer's resolution.
  EXPECT_FLOAT_EQ(graphics.WorldTransform().eM11, 6.25f);
  EXPECT_FLOAT_EQ(graphics.WorldTransform().eM22, 6.25f);
  POINT p{0, 0};
  graphics.LogicalToDevice(&p, 1);
  // With no shift, placement or angle, the origin of the mark falls on the page centre.
  EXPECT_EQ(p.x, 2500);  // 400 x 6.25
  EXPECT_EQ(p.y, 3438);  // 550 x 6.25 = 3437.5, rounded
}

TEST_F(PainterPrint, TextMarksBecomePostScriptFillsAndEmptyTextNothing) {
  DEVMODEW devmode{};
  devmode.dmPrintQuality = 300;
  std::string drawn;
  std::string empty;
  // Both runs share the same steps and differ in the text alone, which is chosen by comparing the
  // output pointer.
  for (std::string* out : {&drawn, &empty}) {
    CPrintDC dc(memory_, setup_->manager.get(), &devmode);
    CXSpooler spooler;
    dc.target = &spooler;
    {
      // The inner block ends the painter and the graphics before the spooler is read, so the
      // content is taken after both are gone.
      CGraphics graphics(dc);
      CWatermarkPainter painter(&graphics, memory_, 800, 1100, kPrintable, kNoInsets);
      painter.record = TextRecord(out == &drawn ? u"TOP" : u"");
      painter.record.color = RGB(255, 0, 0);
      painter.record.border = kWatermarkBorderSquare;
      EXPECT_TRUE(painter.DrawTextMark());
    }
    *out = std::string(spooler.Content());
  }
  // Not even a colour or state command may be written, although a border is set.
  EXPECT_EQ(empty, "");
  // The border and the glyphs: two red fills.
  std::size_t fills = 0;
  // The search resumes one character after each hit, so a hit is not counted twice.
  for (std::size_t at = drawn.find("fill\r\n"); at != std::string::npos; at = drawn.find("fill\r\n", at + 1)) ++fills;
  EXPECT_EQ(fills, 2u) << drawn;
  // PostScript colour components run from 0 to 1, so the output leaves the division to the
  // printer: 255 255 div is 1.
  EXPECT_NE(drawn.find("255 255 div 0 255 div 0 255 div setcolor"), std::string::npos);
}

}  // namespace
