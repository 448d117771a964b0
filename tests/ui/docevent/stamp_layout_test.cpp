#include "ui/docevent/stamp_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/forms_printer_util.h"
#include "ui/docevent/doc_event_fixture.h"

namespace {

using Qvpf::StampLayout;
using Qvpf::StampPoint;
using Qvpf::StampSize;

constexpr float kSin45 = 0.70710678f;

struct LayoutCase {
  const char* name;
  std::int16_t angle;
  std::uint16_t border;
  std::uint16_t position;
  StampSize box;
  float tx, ty;
};

TEST(StampLayout, PlacesTheRotatedBoxAtItsPosition) {
  const StampSize extent{1000, 800};
  const LayoutCase cases[] = {
      // Angle 0 at the centre: the box's corner at (1000 - 100) / 2, (800 - 50) / 2.
      {"centre", 0, 0, 0x202, {100, 50}, 450, 375},
      // 45 degrees: the occupied square of side 150 sin 45 is centred; the
      // corner's turn puts the origin W sin 45 below its top.
      {"45 centre", 45, 0, 0x202, {100, 50}, 500 - 75 * kSin45, 100 * kSin45 + 400 - 75 * kSin45},
      // 90: the first rule (origin W down); 180: the second (W, H); 270: the
      // third (the occupied width H across, H cos 90 down); 300: the fourth.
      {"90 left top", 90, 0, 0x101, {100, 50}, 0, 100},
      {"180 left top", 180, 0, 0x101, {100, 50}, 100, 50},
      {"270 left top", 270, 0, 0x101, {100, 50}, 50, 0},
      {"300 left top", 300, 0, 0x101, {100, 50}, 50 * 0.8660254f, 0},
      // A negative angle turns clockwise as its turn below 360 does: -45 is
      // 315, by the fourth rule (H sin 45 across, nothing down), never above
      // the extent's top.
      {"-45 left top", -45, 0, 0x101, {100, 50}, 50 * kSin45, 0},
      {"-45 top", -45, 0, 0x201, {100, 50}, 500 - 75 * kSin45 + 50 * kSin45, 0},
      {"-90 left top", -90, 0, 0x101, {100, 50}, 50, 0},
      // Right bottom: the far corner on the extent's.
      {"right bottom", 0, 0, 0x303, {100, 50}, 900, 750},
      // Other nibbles add nothing.
      {"unknown nibbles", 0, 0, 0x404, {100, 50}, 0, 0},
      // A circle turns about its centre: at 90 degrees the corner goes to (0, W).
      {"circle 90", 90, 2, 0x101, {100, 100}, 0, 100},
  };
  const Qvpf::StampContext context{nullptr, nullptr, Qvpf::kStampKindHeaderFooter};
  const Qvpf::WatermarkRecord record{};
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    StampLayout layout;
    EXPECT_EQ(Qvpf::LayoutStamp(context, extent, c.box, c.angle, c.border, c.position, layout, record), 1);
    EXPECT_NEAR(layout.tx, c.tx, 1e-3);
    EXPECT_NEAR(layout.ty, c.ty, 1e-3);
    EXPECT_EQ(layout.columns, 0);
    EXPECT_EQ(layout.rows, 0);
  }
}

TEST(StampLayout, RepeatsOverThePageByRoundedUpCounts) {
  const Qvpf::StampContext context{nullptr, nullptr, Qvpf::kStampKindWatermark};
  const Qvpf::WatermarkRecord record{};
  StampLayout layout;
  // 2.5 boxes across and 1.1 down: 3 x 2 copies.
  EXPECT_EQ(Qvpf::LayoutStamp(context, {250, 44}, {100, 40}, 0, 0, Qvpf::kStampRepeat, layout, record), 6);
  EXPECT_EQ(layout.columns, 3);
  EXPECT_EQ(layout.rows, 2);
  StampPoint point;
  ASSERT_TRUE(Qvpf::GetStampPoint(layout, {5, 6}, 5, point));
  EXPECT_FLOAT_EQ(point.x, 205);
  EXPECT_FLOAT_EQ(point.y, 46);
  EXPECT_FALSE(Qvpf::GetStampPoint(layout, {0, 0}, 6, point));
  // An empty extent draws no copy; a huge one stops at the copy limit.
  EXPECT_EQ(Qvpf::LayoutStamp(context, {0, 0}, {100, 40}, 0, 0, Qvpf::kStampRepeat, layout, record), 0);
  EXPECT_EQ(Qvpf::LayoutStamp(context, {1e9f, 1e9f}, {1, 1}, 0, 0, Qvpf::kStampRepeat, layout, record),
            Qvpf::kStampMaxCopies);
}

TEST(StampLayout, BorderShapesSitInsideTheBoxByHalfThePen) {
  const Qvpf::StampContext context{nullptr, nullptr, Qvpf::kStampKindHeaderFooter};
  const Qvpf::WatermarkRecord record{};
  StampLayout layout;
  Qvpf::LayoutStamp(context, {1000, 800}, {120, 60}, 0, 1, 0x101, layout, record);
  std::int32_t shape[8];
  Qvpf::GetBorderShape(layout, 1, {120, 60}, 4, 0, shape);
  EXPECT_EQ(std::vector<std::int32_t>(shape, shape + 8), (std::vector<std::int32_t>{2, 2, 118, 2, 118, 58, 2, 58}));
  Qvpf::LayoutStamp(context, {1000, 800}, {100, 100}, 0, 2, 0x101, layout, record);
  Qvpf::GetBorderShape(layout, 2, {100, 100}, 4, 0, shape);
  EXPECT_EQ(std::vector<std::int32_t>(shape, shape + 4), (std::vector<std::int32_t>{2, 2, 98, 98}));
}

TEST(StampLayout, PageExtentIsTheChosenAreasSize) {
  Qvpf::PageInfoRecord page{};
  const float first[4] = {10, 20, 110, 70};
  const float second[4] = {300, 400, 0, 0};
  std::memcpy(page.first, first, sizeof first);
  std::memcpy(page.second, second, sizeof second);
  const StampSize a = Qvpf::GetPageExtent(page, 1);
  EXPECT_FLOAT_EQ(a.width, 100);
  EXPECT_FLOAT_EQ(a.height, 50);
  const StampSize b = Qvpf::GetPageExtent(page, 0);
  EXPECT_FLOAT_EQ(b.width, 300);
  EXPECT_FLOAT_EQ(b.height, 400);
}

// Stamps drawn on a printer page at 100 dpi whose escapes a scripted
// rendering side logs.
class StampTextTest : public qvtest::DocEventTest {
 protected:
  void SetUp() override {
    Install();
    dm()->dmFields |= DM_PRINTQUALITY;
    dm()->dmPrintQuality = 100;
    dc = CreateDCW(u"WINSPOOL", PrinterName().c_str(), nullptr, dm());
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc{sizeof(DOCINFOW), u"Stamps", nullptr, nullptr, 0};
    StartDocW(dc, &doc);
    StartPage(dc);
    plat::gdi::ClearTextRuns();
    font.lfHeight = -40;
    std::memcpy(font.lfFaceName, u"Arial", 12);
  }
  // The text's size as GDI measures it in the font.
  SIZE Measure(const char16_t* text) {
    HFONT f = CreateFontIndirectW(&font);
    HGDIOBJ old = SelectObject(dc, f);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_NOCLIP);
    SelectObject(dc, old);
    DeleteObject(f);
    return {r.right - r.left, r.bottom - r.top};
  }
  Qvpf::PageInfoRecord Page(float width, float height) {
    Qvpf::PageInfoRecord page{};
    page.first[2] = page.second[2] = width;
    page.first[3] = page.second[3] = height;
    return page;
  }
  std::vector<std::pair<int, int>> Offsets() {
    std::vector<std::pair<int, int>> out;
    for (const auto& e : side->log) {
      if (e.code != Qvpf::kPlwEscSetPaperOffset) continue;
      EXPECT_EQ(e.input.size(), 8u);
      std::int32_t xy[2];
      std::memcpy(xy, e.input.data(), 8);
      out.emplace_back(xy[0], xy[1]);
    }
    return out;
  }
  bool Stamp(const Qvpf::PageInfoRecord& page, std::uint16_t position, const char16_t* text, std::uint16_t border,
             std::uint16_t first_area) {
    const Qvpf::StampContext context{nullptr, dm(), Qvpf::kStampKindHeaderFooter};
    return Qvpf::StampText(context, dc, page, position, font, text, RGB(255, 0, 0), border, first_area, record);
  }
  LOGFONTW font{};
  Qvpf::WatermarkRecord record{};
};

TEST_F(StampTextTest, ARepeatAnnouncesEachCopysDistanceAndDrawsAtTheFirstPlace) {
  const SIZE size = Measure(u"AB");
  ASSERT_GT(size.cx, 0);
  const auto page = Page(2.5f * static_cast<float>(size.cx), 1.1f * static_cast<float>(size.cy));
  EXPECT_TRUE(Stamp(page, Qvpf::kStampRepeat, u"AB", 0, 0));
  const int w = size.cx;
  const int h = size.cy;
  EXPECT_EQ(Offsets(), (std::vector<std::pair<int, int>>{{0, 0}, {w, 0}, {2 * w, 0}, {0, h}, {w, h}, {2 * w, h}}));
  const auto runs = plat::gdi::TextRuns();
  ASSERT_EQ(runs.size(), 6u);
  for (const auto& run : runs) {
    EXPECT_EQ(run.text, u"AB");
    EXPECT_EQ(run.bounds.left, 0);
    EXPECT_EQ(run.bounds.top, 0);
    EXPECT_EQ(run.color, RGB(255, 0, 0));
  }
}

TEST_F(StampTextTest, ASinglePlacementIsAnnouncedOrDrawnInPlace) {
  const SIZE size = Measure(u"Name");
  const auto page = Page(400, 300);
  // Announced: the escape carries the page position, the text goes within a
  // pixel of the origin.
  EXPECT_TRUE(Stamp(page, 0x202, u"Name", 0, 0));
  const int x = static_cast<int>(200 - size.cx * 0.5);
  const int y = static_cast<int>(150 - size.cy * 0.5);
  EXPECT_EQ(Offsets(), (std::vector<std::pair<int, int>>{{x, y}}));
  auto runs = plat::gdi::TextRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].bounds.left, 0);
  EXPECT_EQ(runs[0].bounds.top, 0);
  // In place (first area): no escape, the text at its page position.
  side->log.clear();
  plat::gdi::ClearTextRuns();
  EXPECT_TRUE(Stamp(page, 0x202, u"Name", 0, 1));
  EXPECT_TRUE(Offsets().empty());
  runs = plat::gdi::TextRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].bounds.left, x);
  EXPECT_EQ(runs[0].bounds.top, y);
}

// The page info's area lies inside the page's printable edges: a stamp at
// the left top starts at the area's left and top edge, announced or drawn in
// place.
TEST_F(StampTextTest, APlaceIsCountedFromTheAreasCorner) {
  Qvpf::PageInfoRecord page{};
  const float area[4] = {99, 120, 499, 420};
  std::memcpy(page.first, area, sizeof area);
  std::memcpy(page.second, area, sizeof area);
  EXPECT_TRUE(Stamp(page, 0x101, u"Name", 0, 0));
  EXPECT_EQ(Offsets(), (std::vector<std::pair<int, int>>{{99, 120}}));
  side->log.clear();
  plat::gdi::ClearTextRuns();
  EXPECT_TRUE(Stamp(page, 0x101, u"Name", 0, 1));
  const auto runs = plat::gdi::TextRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].bounds.left, 99);
  EXPECT_EQ(runs[0].bounds.top, 120);
}

TEST_F(StampTextTest, ItalicWidensTheBoxByTan15OfItsHeight) {
  font.lfItalic = 1;
  const SIZE size = Measure(u"Name");
  EXPECT_TRUE(Stamp(Page(400, 300), 0x301, u"Name", 0, 1));
  const auto runs = plat::gdi::TextRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].bounds.left, static_cast<int>(400 - (size.cx + size.cy * 0.2679492)));
}

TEST_F(StampTextTest, ARectangleBorderFramesTheTextInABoxOfOnePointTwoTimesItsSize) {
  const SIZE size = Measure(u"Copy");
  EXPECT_TRUE(Stamp(Page(400, 300), 0x101, u"Copy", 1, 1));
  // The pen: 40 x 0.06 rounded = 2; the box (1.2 w + 2, 1.2 h + 2) with the
  // text centred in it.
  const double box_w = size.cx * 1.2 + 2;
  const double box_h = size.cy * 1.2 + 2;
  const auto runs = plat::gdi::TextRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].bounds.left, static_cast<int>(box_w * 0.5 - size.cx * 0.5));
  EXPECT_EQ(runs[0].bounds.top, static_cast<int>(box_h * 0.5 - size.cy * 0.5));
  const plat::gdi::Raster* raster = plat::gdi::ContextRaster(dc);
  ASSERT_NE(raster, nullptr);
  // The frame's left side at x 1 (half the pen in), its right side at
  // box width - 1; nothing outside it.
  const int mid = static_cast<int>(box_h / 2);
  EXPECT_EQ(raster->Color(1, mid), RGB(255, 0, 0));
  EXPECT_EQ(raster->Color(static_cast<int>(box_w) - 2, mid), RGB(255, 0, 0));
  EXPECT_EQ(raster->Color(static_cast<int>(box_w) + 3, mid), RGB(255, 255, 255));
  // Announced at its place, the frame moves with its text to the origin:
  // nothing is drawn at the page position.
  plat::gdi::ClearTextRuns();
  EXPECT_TRUE(Stamp(Page(400, 300), 0x303, u"Copy", 1, 0));
  const auto announced = plat::gdi::TextRuns();
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].bounds.left, 0);
  EXPECT_EQ(announced[0].bounds.top, 0);
  EXPECT_EQ(raster->Color(398, 300 - mid), RGB(255, 255, 255));
  EXPECT_EQ(raster->Color(400 - static_cast<int>(box_w) + 1, 300 - mid), RGB(255, 255, 255));
}

TEST_F(StampTextTest, AnEmptyTextDrawsNothing) {
  EXPECT_TRUE(Stamp(Page(400, 300), Qvpf::kStampRepeat, u"", 1, 0));
  EXPECT_TRUE(Offsets().empty());
  EXPECT_TRUE(plat::gdi::TextRuns().empty());
}

// The watermark offsets on a paper printer whose master unit is the
// micrometre: A4 printable 200000 x 285000, that is 2000 x 2850 tenths of a
// millimetre.
class WatermarkOffsetTest : public qvtest::PaperTest {
 protected:
  void SetUp() override {
    qvtest::PaperTest::SetUp();
    const auto choice = [](const std::string& keyword, const std::vector<std::string>& options) {
      return qvtest::FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*DefaultOption: " + options.front()}, options);
    };
    const auto number = [](const std::string& keyword) {
      return qvtest::FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*DataType: LONG",
                                           "*MinValue: -3000", "*MaxValue: 3000", "*DefaultOption: 0"});
    };
    setup_ = qvtest::PrinterManager::TextUni(
        qvtest::PaperGlobals("PAIR(25400, 25400)") +
            qvtest::FeatureText("PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"},
                                {"A4|*dmPaperSize: 9|*PageDimensions: PAIR(210000, 297000)"
                                 "|*PrintableOrigin: PAIR(5000, 5000)|*PrintableArea: PAIR(200000, 285000)"}) +
            choice("Orientation", {"Portrait", "Landscape"}) + number("wmHorizontal") + number("wmVertical"),
        qvtest::ManagerUniTable());
    ASSERT_TRUE(setup_);
  }
  void Set(const char* feature, const char* option) {
    ASSERT_EQ(manager().SetOptionInDevmode(dm(), setup_->dm_size(), feature, option), S_OK);
  }
  DEVMODEW* dm() { return setup_->dm(); }
};

constexpr float kA4Width = 2000;   // tenths of a millimetre
constexpr float kA4Length = 2850;  // tenths of a millimetre

TEST_F(WatermarkOffsetTest, OffsetsScaleTheirTenthsOfAMillimetreToThePage) {
  ASSERT_EQ(manager().SetOptionInt("wmHorizontal", 300), S_OK);
  ASSERT_EQ(manager().SetOptionInt("wmVertical", -200), S_OK);
  const Qvpf::StampContext context{&manager(), dm(), Qvpf::kStampKindWatermark};
  Qvpf::WatermarkRecord record{};
  StampPoint offset;
  // An extent of the printable size in tenths: the offsets as they are.
  ASSERT_TRUE(Qvpf::GetWatermarkOffset(context, {kA4Width, kA4Length}, offset, record));
  EXPECT_NEAR(offset.x, 300, 0.5);
  EXPECT_NEAR(offset.y, -200, 0.5);
  // A predefined watermark's own offsets.
  record.byDisplayName = 1;
  record.horizontal = 100;
  record.vertical = 50;
  ASSERT_TRUE(Qvpf::GetWatermarkOffset(context, {2 * kA4Width, kA4Length}, offset, record));
  EXPECT_NEAR(offset.x, 200, 0.5);
  EXPECT_NEAR(offset.y, 50, 0.5);
  // Landscape swaps the printable sizes.
  Set("Orientation", "Landscape");
  ASSERT_TRUE(Qvpf::GetWatermarkOffset(context, {kA4Length, kA4Width}, offset, record));
  EXPECT_NEAR(offset.x, 100, 0.5);
  // The layout adds them to a watermark, never to a header or footer.
  StampLayout layout;
  Qvpf::LayoutStamp(context, {kA4Length, kA4Width}, {100, 50}, 0, 0, 0x101, layout, record);
  EXPECT_NEAR(layout.tx, 100, 0.5);
  EXPECT_NEAR(layout.ty, -50, 0.5);
  const Qvpf::StampContext header{&manager(), dm(), Qvpf::kStampKindHeaderFooter};
  Qvpf::LayoutStamp(header, {kA4Length, kA4Width}, {100, 50}, 0, 0, 0x101, layout, record);
  EXPECT_FLOAT_EQ(layout.tx, 0);
  EXPECT_FLOAT_EQ(layout.ty, 0);
}

TEST_F(WatermarkOffsetTest, TheImageableAreaIsLeftTopRightBottom) {
  std::int32_t area[4];
  ASSERT_TRUE(Qvpf::GetImageableArea(&manager(), dm(), area));
  EXPECT_EQ(std::vector<std::int32_t>(area, area + 4), (std::vector<std::int32_t>{5000, 5000, 205000, 290000}));
  // No devmode: no paper.
  EXPECT_FALSE(Qvpf::GetImageableArea(&manager(), nullptr, area));
}

}  // namespace
