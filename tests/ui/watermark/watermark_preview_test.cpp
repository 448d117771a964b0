// The watermark preview: the displayed sheet, margins as insets, painting,
// and dragging the mark with the mouse.
#include "ui/watermark/watermark_preview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devmodel/idevice_model_mgr.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "tests/ui/controls/controls_fakes.h"
#include "tests/ui/watermark/preview_data.h"
#include "ui/watermark/bmp_fixture.h"
#include "ui/watermark/watermark_fixture.h"

namespace {

using Qvpf::CBitmapCtrl_WatermarkPreview;

using qvtest::PreviewData;

constexpr int kPreviewId = 10;
constexpr int kClientWidth = 200;
constexpr int kClientHeight = 300;

class WatermarkPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qvtest::UseControlTemplates());
    model_ = qvtest::WatermarkManager();
    data_ = std::make_unique<PreviewData>(model_->manager.get());
    dialog_ = qvtest::OpenPlainDialog();
    ASSERT_TRUE(dialog_);
    ShowWindow(dialog_, SW_SHOW);
    MoveWindow(GetDlgItem(dialog_, kPreviewId), 0, 0, kClientWidth, kClientHeight, FALSE);
    for (int id : {Qvpf::kHorizontalOffsetItem, Qvpf::kVerticalOffsetItem}) {
      CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"Edit"), reinterpret_cast<LPCWSTR>(u""), WS_CHILD, 0, 0, 40, 12,
                      dialog_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    data_->layout[Qvpf::kPreviewItemD026] = qvtest::FakeItem(20, "wmName", kPreviewId);
    data_->layout[Qvpf::kPreviewItemT014] = qvtest::FakeItem(20, "wmName", kPreviewId);
    qvtest::FakeFeature paper;
    paper.option_attributes["A4"] = {{"PaperDimension", {"210000", "297000"}}, {"*PrintableOrigin:", {"(0,0)"}}};
    paper.option_attributes["A5"] = {{"PaperDimension", {"148000", "210000"}}, {"*PrintableOrigin:", {"(0,0)"}}};
    // A small card keeps the page surfaces small: 189 x 265 layout pixels.
    paper.option_attributes["Card"] = {{"PaperDimension", {"50000", "70000"}}, {"*PrintableOrigin:", {"(0,0)"}}};
    paper.option_attributes["Zero"] = {{"PaperDimension", {"0", "0"}}};
    data_->features["PaperSize"] = paper;
    data_->features["wmName"] = qvtest::FakeFeature{};
    data_->settings = {{"wmPreviewPaperSize", "A4"}, {"wmPreviewOrientation", "Portrait"},
                       {"PDLKind", "PCL"},           {"Units", "Millimeter"},
                       {"SpecifyMargins", "Off"},    {"wmPreviewInColor", "On"}};
    Model("wmName", "Mine");
    Model("wmType", "Text");
    Model("wmText", "HH");
    Model("wmColor", "255");
    Model("wmPosition", "Center");
    Model("wmRepeatOnWholePage", "Off");
  }
  void TearDown() override {
    preview_.reset();
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
  }
  void Model(const char* feature, const std::string& value) {
    ASSERT_EQ(model_->manager->SetOptionString(feature, value), S_OK) << feature;
  }
  CBitmapCtrl_WatermarkPreview& Make(const char* item = Qvpf::kPreviewItemD026) {
    preview_ = std::make_unique<CBitmapCtrl_WatermarkPreview>(&owner_, data_.get(), dialog_, item);
    preview_->Initialize(nullptr);
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog_);
    preview_->OnInitDialog(init);
    return *preview_;
  }
  HWND Control() const { return GetDlgItem(dialog_, kPreviewId); }
  // A mouse message with the cursor at a client point of the preview.
  LRESULT Mouse(UINT message, int x, int y, WPARAM keys = MK_LBUTTON) {
    RECT window{};
    GetWindowRect(Control(), &window);
    SetCursorPos(window.left + x, window.top + y);
    return SendMessageW(Control(), message, keys, MAKELPARAM(x, y));
  }
  std::u16string ItemText(int id) {
    WCHAR text[32] = {};
    GetDlgItemTextW(dialog_, id, text, 32);
    return std::u16string(reinterpret_cast<const char16_t*>(text));
  }
  std::unique_ptr<qvtest::ManagerSetup> model_;
  std::unique_ptr<PreviewData> data_;
  qvtest::FakeOwner owner_;
  HWND dialog_ = nullptr;
  std::unique_ptr<CBitmapCtrl_WatermarkPreview> preview_;
};

TEST_F(WatermarkPreview, TheSheetKeepsThePaperProportionsInsideTheClient) {
  CBitmapCtrl_WatermarkPreview& preview = Make();
  ASSERT_TRUE(preview.PreparePage());
  // A4 portrait in 200 x 300: cy 290, cx 210000 x 290 / 297000 = 205, x (200 - 205) / 2.
  EXPECT_EQ(preview.GetSheet().x, -2);
  EXPECT_EQ(preview.GetSheet().y, 5);
  EXPECT_EQ(preview.GetSheet().cx, 205);
  EXPECT_EQ(preview.GetSheet().cy, 290);
  // 210 x 297 mm at 96 dpi: 793.7 x 1122.5 layout pixels.
  EXPECT_EQ(preview.GetPageRect().right, 794);
  EXPECT_EQ(preview.GetPageRect().bottom, 1123);
  EXPECT_EQ(preview.GetZoom(), 1.0f);
  // Landscape: cx 190, cy 210000 x 190 / 297000 = 134, centred.
  data_->settings["wmPreviewOrientation"] = "Landscape";
  ASSERT_TRUE(preview.PreparePage());
  EXPECT_EQ(preview.GetSheet().x, 5);
  EXPECT_EQ(preview.GetSheet().cx, 190);
  EXPECT_EQ(preview.GetSheet().cy, 134);
  EXPECT_EQ(preview.GetSheet().y, 83);
  EXPECT_EQ(preview.GetPageRect().right, 1123);
  EXPECT_EQ(preview.GetPageRect().bottom, 794);
}

TEST_F(WatermarkPreview, PrintableAreasOfTheOriginAndOfPostScript) {
  CBitmapCtrl_WatermarkPreview& preview = Make();
  // 236 / 1200 inch = 4995 micrometres from each edge.
  data_->features["PaperSize"].option_attributes["A4"]["*PrintableOrigin:"] = {"(236,236)"};
  RECT area{};
  ASSERT_TRUE(preview.GetPrintableArea("A4", &area));
  EXPECT_EQ(area.left, 4995);
  EXPECT_EQ(area.top, 4995);
  EXPECT_EQ(area.right, 210000 - 4995);
  EXPECT_EQ(area.bottom, 297000 - 4995);
  // The sheet shows the printable part inset by the same share.
  ASSERT_TRUE(preview.PreparePage());
  EXPECT_EQ(preview.GetPrintableRect().left, 19);         // 4.995 mm at 96 dpi = 18.9
  EXPECT_EQ(preview.GetDisplayedPrintableOffset().x, 4);  // 205 / 794 x 19

  // PostScript reads "ImageableArea": bottom, top, right, left.
  data_->settings["PDLKind"] = "PS";
  data_->features["PaperSize"].option_attributes["A4"]["ImageableArea"] = {"290000", "7000", "205000", "5000"};
  ASSERT_TRUE(preview.GetPrintableArea("A4", &area));
  EXPECT_EQ(area.left, 5000);
  EXPECT_EQ(area.top, 7000);
  EXPECT_EQ(area.right, 205000);
  EXPECT_EQ(area.bottom, 290000);
  EXPECT_FALSE(preview.GetPrintableArea("A5", &area));
}

TEST_F(WatermarkPreview, UnusablePapersAndTinyClientsPrepareNothing) {
  CBitmapCtrl_WatermarkPreview& preview = Make();
  data_->settings["wmPreviewPaperSize"] = "Zero";
  EXPECT_FALSE(preview.PreparePage());
  data_->settings["wmPreviewPaperSize"] = "Missing";
  EXPECT_FALSE(preview.PreparePage());
  data_->settings["wmPreviewPaperSize"] = "A4";
  MoveWindow(Control(), 0, 0, 8, 8, FALSE);  // cy would be -2
  EXPECT_FALSE(preview.PreparePage());
  UpdateWindow(Control());
  // A sheet of a pixel or two still paints and drags within its surfaces.
  data_->settings["wmPreviewPaperSize"] = "Card";
  MoveWindow(Control(), 0, 0, 12, 12, FALSE);
  ASSERT_TRUE(preview.PreparePage());
  EXPECT_EQ(preview.GetSheet().cy, 2);
  EXPECT_EQ(preview.GetSheet().cx, 1);
  for (POINT p : {POINT{0, 0}, POINT{11, 11}, POINT{-50, 400}, POINT{6, 6}}) {
    Mouse(WM_LBUTTONDOWN, int(p.x), int(p.y));
    Mouse(WM_MOUSEMOVE, int(p.x) + 3, int(p.y) - 7);
    Mouse(WM_LBUTTONUP, int(p.x), int(p.y), 0);
    UpdateWindow(Control());
  }
}

TEST_F(WatermarkPreview, MarginsBecomeInsetsByPaperEntryOrOtherSize) {
  CBitmapCtrl_WatermarkPreview& preview = Make();
  RECT insets{1, 1, 1, 1};
  ASSERT_TRUE(preview.GetMarginInsets(&insets));
  EXPECT_EQ(insets.left, 0);
  EXPECT_EQ(insets.bottom, 0);

  data_->features["MarginsEntryList"].options = {{"E0", u""}, {"E1", u""}, {"E2", u""}, {"E3", u""}};
  data_->settings.insert({{"SpecifyMargins", "On"},
                          {"SpecifyMarginsPaperSize", "On"},
                          {"MarginsEntry1_PaperSize", "NotDefined"},
                          {"MarginsEntry1_Left", "300"},
                          {"MarginsEntry2_PaperSize", "A5"},
                          {"MarginsEntry2_Left", "300"},
                          {"Margins_Left", "100"},
                          {"Margins_Top", "50"},
                          {"Margins_Right", "0"},
                          {"Margins_Bottom", "200"}});
  data_->settings["SpecifyMargins"] = "On";
  // No A4 entry: "OtherSize"; 10 mm at 96 dpi = 37.8 pixels.
  ASSERT_TRUE(preview.GetMarginInsets(&insets));
  EXPECT_EQ(insets.left, 38);
  EXPECT_EQ(insets.top, 19);  // 5 mm = 18.9
  EXPECT_EQ(insets.right, 0);
  EXPECT_EQ(insets.bottom, 76);  // 20 mm = 75.6
  // The preview paper's own entry; an entry of "NotDefined" is no paper.
  data_->settings["wmPreviewPaperSize"] = "A5";
  ASSERT_TRUE(preview.GetMarginInsets(&insets));
  EXPECT_EQ(insets.left, 113);  // 30 mm = 113.4
  data_->settings["wmPreviewPaperSize"] = "NotDefined";
  data_->features["PaperSize"].option_attributes["NotDefined"] = {{"PaperDimension", {"100000", "100000"}}};
  ASSERT_TRUE(preview.GetMarginInsets(&insets));
  EXPECT_EQ(insets.left, 38);
  // Margins measured from the printable edge.
  data_->settings["wmPreviewPaperSize"] = "A4";
  data_->features["PaperSize"].option_attributes["A4"]["*PrintableOrigin:"] = {"(236,236)"};
  ASSERT_TRUE(preview.GetMarginInsets(&insets));
  EXPECT_EQ(insets.left, 19);  // (10 - 4.995) mm = 18.9
  // "SpecifyMarginsPaperSize" "Off" always takes "OtherSize".
  data_->settings["wmPreviewPaperSize"] = "A5";
  data_->settings["SpecifyMarginsPaperSize"] = "Off";
  ASSERT_TRUE(preview.GetMarginInsets(&insets));
  EXPECT_EQ(insets.left, 38);
  // A repeated mark has no insets.
  Model("wmRepeatOnWholePage", "On");
  data_->settings["wmRepeatOnWholePage"] = "On";
  ASSERT_TRUE(preview.PreparePage());
  EXPECT_EQ(preview.GetInsets().left, 0);
  EXPECT_EQ(preview.GetInsets().bottom, 0);
}

// Counts pixels of a colour in a rectangle of the preview's window.
int CountColour(HWND window, COLORREF colour, int x0, int y0, int x1, int y1) {
  const plat::gdi::Raster* raster = plat::gdi::WindowSurface(window);
  if (!raster) return -1;
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) count += raster->Color(x, y) == colour;
  }
  return count;
}

TEST_F(WatermarkPreview, PaintsTheMarkOnTheSheetOverItsShadow) {
  Model("wmText", "WWWWWW");
  data_->settings["wmPreviewPaperSize"] = "Card";
  Make();
  UpdateWindow(Control());
  // The red mark near the sheet centre (100, 150).
  EXPECT_GT(CountColour(Control(), RGB(255, 0, 0), 60, 130, 140, 170), 0);
  // The shadow (button shadow) shows 5 pixels below the sheet.
  EXPECT_GT(CountColour(Control(), GetSysColor(COLOR_BTNSHADOW), 10, 295, 190, 300), 0);
  EXPECT_EQ(CountColour(Control(), RGB(255, 0, 0), 0, 0, 200, 100), 0);

  // Not in colour: grey.
  data_->settings["wmPreviewInColor"] = "Off";
  InvalidateRect(Control(), nullptr, FALSE);
  UpdateWindow(Control());
  EXPECT_EQ(CountColour(Control(), RGB(255, 0, 0), 0, 0, 200, 300), 0);
  EXPECT_GT(CountColour(Control(), RGB(76, 76, 76), 60, 130, 140, 170), 0);
}

TEST_F(WatermarkPreview, ADamagedBitmapLeavesTheSheetBlank) {
  qvtest::WriteWindowsFile(u"C:\\marks\\bad.bmp", "BM broken");
  Model("wmType", "Bitmap");
  Model("wmBitmap", "C:\\marks\\bad.bmp");
  data_->settings["wmPreviewPaperSize"] = "Card";
  Make();
  UpdateWindow(Control());
  const int sheet = CountColour(Control(), RGB(255, 255, 255), 0, 5, 200, 295);
  EXPECT_GT(sheet, 180 * 280);  // all white but the shadow
}

TEST_F(WatermarkPreview, DraggingSetsTheOffsetsInWholeMillimetres) {
  CBitmapCtrl_WatermarkPreview& preview = Make();
  UpdateWindow(Control());
  data_->writes.clear();
  // The sheet centre (-2 + 102, 5 + 145): both offsets 0.
  EXPECT_EQ(Mouse(WM_LBUTTONDOWN, 100, 150), 0);
  EXPECT_TRUE(preview.IsDragging());
  EXPECT_EQ(GetCapture(), Control());
  EXPECT_EQ(data_->settings["wmHorizontal"], "0");
  EXPECT_EQ(data_->settings["wmVertical"], "0");
  EXPECT_EQ(ItemText(Qvpf::kHorizontalOffsetItem), u"0");
  // 25 sheet pixels right: 25 x 794 / 205 = 96 layout pixels = 25.4 mm.
  Mouse(WM_MOUSEMOVE, 125, 150);
  EXPECT_EQ(data_->settings["wmHorizontal"], "250");
  EXPECT_EQ(ItemText(Qvpf::kHorizontalOffsetItem), u"25");
  data_->settings["Units"] = "Inches";
  Mouse(WM_MOUSEMOVE, 125, 150);
  EXPECT_EQ(ItemText(Qvpf::kHorizontalOffsetItem), u"1.0");
  // Upwards is positive; left of the centre negative.
  Mouse(WM_MOUSEMOVE, 75, 125);
  EXPECT_EQ(data_->settings["wmHorizontal"], "-250");
  EXPECT_EQ(data_->settings["wmVertical"], "250");
  // The release ends the drag and asks the page for a refresh.
  Mouse(WM_LBUTTONUP, 75, 125, 0);
  EXPECT_FALSE(preview.IsDragging());
  EXPECT_EQ(GetCapture(), nullptr);
  MSG posted{};
  EXPECT_TRUE(PeekMessageW(&posted, dialog_, Qvpf::kMsgRefresh, Qvpf::kMsgRefresh, PM_REMOVE));
  // A press outside the sheet starts nothing; moves after it are ignored.
  data_->writes.clear();
  Mouse(WM_LBUTTONDOWN, 199, 299);
  EXPECT_FALSE(preview.IsDragging());
  Mouse(WM_MOUSEMOVE, 120, 150);
  EXPECT_TRUE(data_->writes.empty());
}

// The pixels of the preview's window.
std::vector<std::uint32_t> WindowPixels(HWND window) {
  const plat::gdi::Raster* raster = plat::gdi::WindowSurface(window);
  return raster ? raster->pixels : std::vector<std::uint32_t>{};
}

TEST_F(WatermarkPreview, ADragAndItsReturnLeaveThePictureOfThePaintBefore) {
  Model("wmPosition", "LeftTop");
  data_->settings["wmPosition"] = "LeftTop";
  data_->settings["wmPreviewPaperSize"] = "Card";
  Make();
  UpdateWindow(Control());
  Mouse(WM_LBUTTONDOWN, 100, 150);
  Mouse(WM_LBUTTONUP, 100, 150, 0);
  InvalidateRect(Control(), nullptr, FALSE);
  UpdateWindow(Control());
  const std::vector<std::uint32_t> before = WindowPixels(Control());
  ASSERT_FALSE(before.empty());
  // Moves show the drag image elsewhere; back at the press point and
  // released, the next paint draws the page again as it was.
  Mouse(WM_LBUTTONDOWN, 100, 150);
  for (int step = 1; step <= 3; ++step) {
    Mouse(WM_MOUSEMOVE, 100 + 15 * step, 150 - 10 * step);
    UpdateWindow(Control());
    EXPECT_NE(WindowPixels(Control()), before) << step;
  }
  Mouse(WM_MOUSEMOVE, 100, 150);
  Mouse(WM_LBUTTONUP, 100, 150, 0);
  InvalidateRect(Control(), nullptr, FALSE);
  UpdateWindow(Control());
  EXPECT_EQ(WindowPixels(Control()), before);
  // So does a new preview's first paint with the same offsets.
  Make();
  UpdateWindow(Control());
  EXPECT_EQ(WindowPixels(Control()), before);
}

TEST_F(WatermarkPreview, AnOffPositionRemovesItsAnchor) {
  Model("wmPosition", "LeftTop");
  data_->settings["wmPosition"] = "LeftTop";
  data_->settings["wmPreviewPaperSize"] = "Card";
  CBitmapCtrl_WatermarkPreview& preview = Make();
  UpdateWindow(Control());
  const RECT extent = preview.GetMarkExtentRect();
  ASSERT_GT(extent.right, 0);
  // At the sheet centre (-3 + 103, 5 + 145) of the 189 x 265 card:
  // D = half(189) - half(mark width), E = half(mark height) - half(265).
  Mouse(WM_LBUTTONDOWN, 100, 150);
  const int d = 94 - extent.right / 2;
  const int e = extent.bottom / 2 - 132;
  auto tenths = [](int pixels) {
    const float j = float(pixels) / 0.03937008f / 96.0f;
    return std::to_string(10 * int(j + (j < 0 ? -0.5f : 0.5f)));
  };
  EXPECT_EQ(data_->settings["wmHorizontal"], tenths(d));
  EXPECT_EQ(data_->settings["wmVertical"], tenths(e));
}

TEST_F(WatermarkPreview, NoDragWhenRepeatedInTheTabPreviewOrWhenIgnored) {
  data_->settings["wmPreviewPaperSize"] = "Card";
  {
    Model("wmRepeatOnWholePage", "On");
    CBitmapCtrl_WatermarkPreview& preview = Make();
    UpdateWindow(Control());
    data_->writes.clear();
    Mouse(WM_LBUTTONDOWN, 125, 150);
    Mouse(WM_MOUSEMOVE, 130, 150);
    EXPECT_FALSE(preview.IsDragging());
    EXPECT_TRUE(data_->writes.empty());
    Model("wmRepeatOnWholePage", "Off");
  }
  {
    CBitmapCtrl_WatermarkPreview& preview = Make(Qvpf::kPreviewItemT014);
    UpdateWindow(Control());
    data_->writes.clear();
    Mouse(WM_LBUTTONDOWN, 125, 150);
    Mouse(WM_MOUSEMOVE, 130, 150);
    Mouse(WM_LBUTTONUP, 130, 150, 0);
    EXPECT_FALSE(preview.IsDragging());
    EXPECT_TRUE(data_->writes.empty());
    // The tab's sheet has a frame and the darker shadow.
    EXPECT_GT(CountColour(Control(), GetSysColor(COLOR_3DDKSHADOW), 0, 0, 200, 300), 0);
  }
  {
    CBitmapCtrl_WatermarkPreview& preview = Make();
    UpdateWindow(Control());
    data_->writes.clear();
    CBitmapCtrl_WatermarkPreview::SetIgnoreNextMouseMessage(true);
    Mouse(WM_LBUTTONDOWN, 125, 150);
    EXPECT_FALSE(CBitmapCtrl_WatermarkPreview::GetIgnoreNextMouseMessage());
    EXPECT_FALSE(preview.IsDragging());
    EXPECT_TRUE(data_->writes.empty());
    // Without a watermark the mouse does nothing either.
    Model("wmName", "");
    Mouse(WM_LBUTTONDOWN, 125, 150);
    EXPECT_TRUE(data_->writes.empty());
  }
}

}  // namespace
