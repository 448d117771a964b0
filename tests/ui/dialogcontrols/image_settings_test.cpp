// The image-settings preview: the colour matrix of lightness, contrast and
// saturation on palette entries, the groups of entries each element's
// settings act on, monochrome greys, the checks of the bitmap resource, the
// bitmap made through a palette from an 8-bit sample; the lightness bar's
// width.
#include "ui/dialogcontrols/image_settings_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi.h"
#include "platform/library.h"
#include "tests/ui/controls/lists_fixture.h"
#include "ui/dialogcontrols/image_settings_palette.h"

namespace {

RGBQUAD Entry(BYTE red, BYTE green, BYTE blue) { return RGBQUAD{blue, green, red, 0}; }

// The luminance of the weights 0.3, 0.59, 0.11.
double Luma(const RGBQUAD& e) { return 0.3 * e.rgbRed + 0.59 * e.rgbGreen + 0.11 * e.rgbBlue; }

RGBQUAD Adjusted(RGBQUAD entry, int lightness, int saturation, int contrast) {
  Qvpf::ApplyColorMatrix(Qvpf::BuildColorAdjustMatrix(lightness, saturation, contrast), &entry, 1);
  return entry;
}

TEST(ImageSettingsMatrix, ContrastLightnessAndSaturationOnEntries) {
  // Contrast 100: c = 1.3 and an offset of -76.5 (integer part -77).
  EXPECT_EQ(Adjusted(Entry(255, 255, 255), 0, 0, 100).rgbRed, 255);
  EXPECT_EQ(Adjusted(Entry(128, 128, 128), 0, 0, 100).rgbGreen, 90);
  EXPECT_EQ(Adjusted(Entry(0, 0, 0), 0, 0, 100).rgbBlue, 0);
  // Lightness alone adds half of itself to every component, within 0-255.
  const struct {
    int lightness;
    RGBQUAD in;
    RGBQUAD out;
  } shifts[] = {
      {50, Entry(100, 60, 20), Entry(125, 85, 45)},
      {-100, Entry(100, 60, 20), Entry(50, 10, 0)},
      {100, Entry(240, 200, 0), Entry(255, 250, 50)},
      {150, Entry(0, 10, 20), Entry(50, 60, 70)},  // beyond 100 acts as 100
  };
  for (const auto& s : shifts) {
    const RGBQUAD got = Adjusted(s.in, s.lightness, 0, 0);
    EXPECT_EQ(got.rgbRed, s.out.rgbRed) << s.lightness;
    EXPECT_EQ(got.rgbGreen, s.out.rgbGreen) << s.lightness;
    EXPECT_EQ(got.rgbBlue, s.out.rgbBlue) << s.lightness;
  }
  // Saturation: each component moves from the luminance by the factor
  // (0.5 at -100, 2 at +100); the fixed point keeps it within one step.
  const struct {
    int saturation;
    double factor;
    RGBQUAD in;
  } saturations[] = {{-100, 0.5, Entry(200, 100, 50)},
                     {100, 2.0, Entry(140, 120, 100)},
                     {-150, 0.5, Entry(30, 200, 90)},
                     {50, 1.5, Entry(90, 100, 140)}};
  for (const auto& s : saturations) {
    const RGBQUAD got = Adjusted(s.in, 0, s.saturation, 0);
    const double y = Luma(s.in);
    EXPECT_NEAR(got.rgbRed, y + s.factor * (s.in.rgbRed - y), 1.0) << s.saturation;
    EXPECT_NEAR(got.rgbGreen, y + s.factor * (s.in.rgbGreen - y), 1.0) << s.saturation;
    EXPECT_NEAR(got.rgbBlue, y + s.factor * (s.in.rgbBlue - y), 1.0) << s.saturation;
  }
  // Values past the ends act as the ends; the reserved byte stays.
  const Qvpf::ColorAdjustMatrix high = Qvpf::BuildColorAdjustMatrix(150, 150, 150);
  const Qvpf::ColorAdjustMatrix top = Qvpf::BuildColorAdjustMatrix(100, 100, 100);
  const Qvpf::ColorAdjustMatrix low = Qvpf::BuildColorAdjustMatrix(-150, -150, -150);
  const Qvpf::ColorAdjustMatrix bottom = Qvpf::BuildColorAdjustMatrix(-100, -100, -100);
  EXPECT_EQ(std::memcmp(&high, &top, sizeof high), 0);
  EXPECT_EQ(std::memcmp(&low, &bottom, sizeof low), 0);
  RGBQUAD reserved{10, 20, 30, 77};
  Qvpf::ApplyColorMatrix(top, &reserved, 1);
  EXPECT_EQ(reserved.rgbReserved, 77);
}

TEST(ImageSettingsMatrix, RangesMonochromeAndRefusedRanges) {
  std::vector<RGBQUAD> table(256, Entry(200, 100, 50));
  // All values 0 and colour output: nothing changes.
  EXPECT_TRUE(Qvpf::AdjustPaletteRange(table.data(), table.size(), {2, 127, 0, 0, 0}, false));
  EXPECT_EQ(table[50].rgbRed, 200);
  EXPECT_EQ(table[50].rgbBlue, 50);
  // Monochrome: ((50 + 200) x 85 + 100 x 86) >> 8 = 116, in the range only.
  EXPECT_TRUE(Qvpf::AdjustPaletteRange(table.data(), table.size(), {10, 20, 0, 0, 0}, true));
  for (int i : {10, 15, 20}) {
    EXPECT_EQ(table[i].rgbRed, 116) << i;
    EXPECT_EQ(table[i].rgbGreen, 116) << i;
    EXPECT_EQ(table[i].rgbBlue, 116) << i;
  }
  EXPECT_EQ(table[9].rgbRed, 200);
  EXPECT_EQ(table[21].rgbRed, 200);
  // First after last, or past the table: refused, nothing changed.
  const std::vector<RGBQUAD> kept = table;
  EXPECT_FALSE(Qvpf::AdjustPaletteRange(table.data(), table.size(), {30, 29, 50, 0, 0}, true));
  EXPECT_FALSE(Qvpf::AdjustPaletteRange(table.data(), table.size(), {250, 256, 50, 0, 0}, true));
  EXPECT_FALSE(Qvpf::AdjustPaletteRange(table.data(), table.size(), {-1, 3, 50, 0, 0}, true));
  EXPECT_EQ(std::memcmp(table.data(), kept.data(), table.size() * sizeof(RGBQUAD)), 0);
}

// An 8-bit bottom-up DIB resource of width x height: its pixels' indexes
// row by row from the bottom, its colour table and colour count.
std::vector<BYTE> Dib8(int width, int height, const std::vector<BYTE>& pixels, const std::vector<RGBQUAD>& table,
                       DWORD colours = 256) {
  const std::size_t stride = ((width * 8 + 31) / 32) * 4;
  std::vector<BYTE> bytes(40 + 1024 + stride * height, 0);
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 8;
  header.biCompression = BI_RGB;
  header.biClrUsed = colours;
  std::memcpy(bytes.data(), &header, 40);
  std::memcpy(bytes.data() + 40, table.data(), std::min<std::size_t>(table.size(), 256) * 4);
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) bytes[40 + 1024 + row * stride + x] = pixels[row * width + x];
  }
  return bytes;
}

TEST(ImageSettingsResource, OnlyAWholeEightBitPackedDibIsAdjusted) {
  const std::vector<RGBQUAD> table(256, Entry(1, 2, 3));
  const auto good = Dib8(5, 3, std::vector<BYTE>(15, 0), table);  // stride 8
  ASSERT_EQ(good.size(), 40u + 1024 + 24);
  EXPECT_TRUE(Qvpf::IsAdjustableBitmapResource(good.data(), good.size()));
  auto with = [&](auto change) {
    std::vector<BYTE> bytes = good;
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes.data(), 40);
    change(header);
    std::memcpy(bytes.data(), &header, 40);
    return bytes;
  };
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    bool adjustable;
  } cases[] = {
      {"a colour count of 0 at 8 bits", with([](BITMAPINFOHEADER& h) { h.biClrUsed = 0; }), true},
      {"top down", with([](BITMAPINFOHEADER& h) { h.biHeight = -3; }), true},
      {"one byte short", std::vector<BYTE>(good.begin(), good.end() - 1), false},
      {"no whole header", std::vector<BYTE>(good.begin(), good.begin() + 39), false},
      {"16 colours", with([](BITMAPINFOHEADER& h) { h.biClrUsed = 16; }), false},
      {"4 bits", with([](BITMAPINFOHEADER& h) { h.biBitCount = 4; }), false},
      {"a larger header", with([](BITMAPINFOHEADER& h) { h.biSize = 108; }), false},
      {"run-length coded", with([](BITMAPINFOHEADER& h) { h.biCompression = 1; }), false},
      {"no rows", with([](BITMAPINFOHEADER& h) { h.biHeight = 0; }), false},
      {"no width", with([](BITMAPINFOHEADER& h) { h.biWidth = 0; }), false},
      {"rows past the data", with([](BITMAPINFOHEADER& h) { h.biHeight = -2147483647 - 1; }), false},
      {"wider than the data", with([](BITMAPINFOHEADER& h) { h.biWidth = 0x7FFFFFFF; }), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Qvpf::IsAdjustableBitmapResource(c.bytes.data(), c.bytes.size()), c.adjustable) << c.what;
    EXPECT_EQ(Qvpf::MakeAdjustedBitmap(c.bytes.data(), c.bytes.size(), nullptr, nullptr).has_value(), c.adjustable)
        << c.what;
  }
}

// The preview over a fake data manager, its sample in a resource library.
class PreviewTest : public qvtest::ListControlsTest {
 protected:
  static constexpr WORD kSample = 59100;
  void SetUp() override {
    ListControlsTest::SetUp();
    // Entries: 0, 1 and 128 up red; 2-127 (100, 60, 20).
    table.assign(256, Entry(250, 0, 0));
    for (int i = 2; i <= 127; ++i) table[i] = Entry(100, 60, 20);
    // Row 0 (the bottom one in memory) of indexes 0, 1, 2, 97; row 1 of 98,
    // 113, 114, 127; row 2 of 128, 255, 60, 100.
    pixels = {0, 1, 2, 97, 98, 113, 114, 127, 128, 255, 60, 100};
    data.layout_library.AddResource(plat::ResourceId(2), plat::ResourceId(kSample), Dib8(4, 3, pixels, table));
    data.Load();
    data.settings = {{"ElementSettingsMode", "ByElement"}, {"ColorSwitch", "Color"}, {"OutputColor", "Auto"}};
  }
  // The colours of the preview's bitmap, row by row from the top.
  std::vector<COLORREF> Colours(Qvpf::CBitmapCtrl_ImageSettingsPreview& preview) {
    std::vector<COLORREF> colours;
    HBITMAP bitmap = preview.LoadBitmap(data.Module(), kSample);
    if (!bitmap) return colours;
    const plat::gdi::Raster* raster = plat::gdi::BitmapRaster(bitmap);
    for (int y = 0; raster && y < raster->height; ++y) {
      for (int x = 0; x < raster->width; ++x) colours.push_back(raster->Color(x, y));
    }
    DeleteObject(bitmap);
    return colours;
  }
  std::vector<RGBQUAD> table;
  std::vector<BYTE> pixels;
};

TEST_F(PreviewTest, EachElementsSettingsActOnItsOwnEntries) {
  Qvpf::CBitmapCtrl_ImageSettingsPreview preview(&owner, &data, dialog, "BMP_D049_ImageSettingsPreview");
  const COLORREF red = RGB(250, 0, 0);
  const COLORREF plain = RGB(100, 60, 20);
  const std::size_t palettes = plat::gdi::ObjectCount(OBJ_PAL);
  // All values 0: the sample as it is.
  EXPECT_EQ(Colours(preview),
            (std::vector<COLORREF>{red, red, plain, plain, plain, plain, plain, plain, red, red, plain, plain}));
  // By element: lightness 10 on images (2-97), 20 on text (98-113), 30 on
  // graphics (114-127) add 5, 10 and 15; the "All" values do nothing here.
  data.settings["LightnessImage"] = "10";
  data.settings["LightnessText"] = "20";
  data.settings["LightnessGraph"] = std::to_string(65536 + 30);  // taken as 16 bits
  data.settings["LightnessAll"] = "100";
  const COLORREF image = RGB(105, 65, 25), text = RGB(110, 70, 30), graphics = RGB(115, 75, 35);
  // Rows from the top: indexes 128 255 60 100, then 98 113 114 127, then 0 1 2 97.
  EXPECT_EQ(Colours(preview),
            (std::vector<COLORREF>{red, red, image, text, text, text, graphics, graphics, red, red, image, image}));
  // "All": entries 2-127 follow the whole page's values alone.
  data.settings["ElementSettingsMode"] = "All";
  data.settings["LightnessAll"] = "-40";
  const COLORREF all = RGB(80, 40, 0);
  EXPECT_EQ(Colours(preview), (std::vector<COLORREF>{red, red, all, all, all, all, all, all, red, red, all, all}));
  // Monochrome output (either setting): saturation is ignored and the range
  // turns grey, ((20 + 100) x 85 + 60 x 86) >> 8 = 60.
  data.settings["LightnessAll"] = "0";
  data.settings["SaturationAll"] = "100";
  for (const auto& [feature, option] : {std::pair{"ColorSwitch", "Mono"}, std::pair{"OutputColor", "Gray"}}) {
    data.settings["ColorSwitch"] = "Color";
    data.settings["OutputColor"] = "Auto";
    data.settings[feature] = option;
    const COLORREF grey = RGB(60, 60, 60);
    EXPECT_EQ(Colours(preview),
              (std::vector<COLORREF>{red, red, grey, grey, grey, grey, grey, grey, red, red, grey, grey}))
        << feature;
  }
  // Every palette made on the way is gone again.
  EXPECT_EQ(plat::gdi::ObjectCount(OBJ_PAL), palettes);
}

TEST_F(PreviewTest, AnyOtherPictureIsShownAsItIsAndEveryUpdateRedraws) {
  // A 24-bit picture of one pixel: loaded unchanged whatever the settings.
  std::vector<BYTE> bytes(40 + 4, 0);
  BITMAPINFOHEADER header{40, 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(bytes.data(), &header, 40);
  bytes[40] = 30;  // blue
  bytes[41] = 60;
  bytes[42] = 90;
  plat::ResourceFile file;
  file.AddResource(plat::ResourceId(2), plat::ResourceId(7), bytes);
  ASSERT_TRUE(file.WriteToWindowsPath(u"C:\\Drivers\\qv\\other.dll"));
  HMODULE other = LoadLibraryExW(u"C:\\Drivers\\qv\\other.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(other);
  data.settings["ElementSettingsMode"] = "All";
  data.settings["LightnessAll"] = "100";
  Qvpf::CBitmapCtrl_ImageSettingsPreview preview(&owner, &data, dialog, "BMP_D049_ImageSettingsPreview");
  HBITMAP bitmap = preview.LoadBitmap(other, 7);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(plat::gdi::BitmapRaster(bitmap)->Color(0, 0), RGB(90, 60, 30));
  DeleteObject(bitmap);
  // A missing resource gives no picture.
  EXPECT_EQ(preview.LoadBitmap(other, 8), nullptr);
  EXPECT_EQ(preview.LoadBitmap(nullptr, kSample), nullptr);
  FreeLibrary(other);

  data.layout["BMP_D049_ImageSettingsPreview"] = qvtest::FakeItem(20, "PreviewPicture", 75);
  data.features["PreviewPicture"].display = u"Preview";
  ASSERT_TRUE(preview.Initialize(nullptr));
  Qvpf::CMsgInfo update(WM_APP + 1, 0, 0, dialog);
  preview.Update(update);
  // Nothing changed, and still it redraws.
  EXPECT_EQ(preview.Update(update), 1);
  EXPECT_EQ(preview.Update(update), 1);
}

TEST_F(PreviewTest, TheLightnessBarIsAsWideAsItsControl) {
  data.layout["BMP_D049_Lightness"] = qvtest::FakeItem(20, "LightnessAll", 75);
  data.features["LightnessAll"].display = u"Lightness";
  Qvpf::CBitmapCtrl_Lightness bar(&owner, &data, dialog, "BMP_D049_Lightness");
  ASSERT_TRUE(bar.Initialize(nullptr));
  RECT client{};
  GetClientRect(Item(75), &client);
  ASSERT_GT(client.right, 10);
  for (int width : {0, 7, 1000}) EXPECT_EQ(bar.ScaleX(width), client.right) << width;
  EXPECT_EQ(bar.ScaleY(40), 40);
}

}  // namespace
