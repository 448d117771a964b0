/*
 * Checks a watermark's way from its settings to the printed page: position codes, the bitmap
 * reader, then text and bitmaps stamped on a scripted printer. The reader tests go through
 * ReadDib, which writes the given bytes to one shared mark file and hands back a copy of the
 * resulting DIB, so they compare exact bytes. The page tests put options into the devmode and the
 * render devmode, script the page info, and only then create the context and start the document.
 * What came out is read from three places: the text runs, the context's raster and the offset
 * escapes logged by the rendering side.
 */
#include "ui/docevent/watermark_stamp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "support/description_test_util.h"
#include "ui/docevent/doc_event_fixture.h"
#include "ui/docevent/doc_event_pcl.h"
#include "ui/watermark/bmp_fixture.h"

namespace {

using qvtest::BmpBytes;
using qvtest::BmpSpec;

// StartBitmapPage spells the same path in narrow characters for the wmBitmap option, so the two
// must change together.
const std::u16string kMarkPath = u"C:\\marks\\mark.bmp";

// The packed DIB ReadBitmapFile made of `bytes`, empty for none.
std::vector<BYTE> ReadDib(const std::string& bytes, bool grey, int density) {
  qvtest::WriteWindowsFile(kMarkPath, bytes);
  HGLOBAL block = Qvpf::ReadBitmapFile(kMarkPath, grey, density);
  if (!block) return {};
  const auto* p = static_cast<const BYTE*>(GlobalLock(block));
  // The length comes from GlobalSize, so the size checks in the tests below hold the reader to a
  // block with no spare bytes.
  std::vector<BYTE> out(p, p + GlobalSize(block));
  GlobalUnlock(block);
  GlobalFree(block);
  return out;
}

// Indexes run row by row from the left top: 5 is row 1, column 2 counted from 0, which gives
// 0x302, with the column in the high byte and the row in the low one, both counted from 1. An
// index or keyword without a place gives 0.
TEST(WatermarkPosition, RecordIndexesAndKeywordsGiveStampPlaces) {
  EXPECT_EQ(Qvpf::WatermarkPositionCode(5), 0x302);
  EXPECT_EQ(Qvpf::WatermarkPositionCode(8), 0x303);
  EXPECT_EQ(Qvpf::WatermarkPositionCode(0), 0x101);
  EXPECT_EQ(Qvpf::WatermarkPositionCode(9), 0);
  EXPECT_EQ(Qvpf::WatermarkPositionCode(std::string("Center")), 0x202);
  EXPECT_EQ(Qvpf::WatermarkPositionCode(std::string("Nowhere")), 0);
}

TEST(ReadBitmapFile, LightensAndGreysTwentyFourBitRows) {
  BmpSpec spec;
  spec.width = 3;
  spec.height = 1;
  spec.pixel = [](int32_t x, int32_t) -> uint32_t { return x == 0 ? 0xFF0000 : x == 1 ? 0xC86432 : 0x5A5A5A; };
  // Density 40: red (255, 0, 0) becomes (255, 153, 153).
  std::vector<BYTE> dib = ReadDib(BmpBytes(spec), false, 40);
  // Three pixels of 3 bytes make 9, padded to a row of 12.
  ASSERT_EQ(dib.size(), 40u + 12u);
  // Density 40 moves a channel 60 percent of its way to 255: 0 becomes 153 and 255 stays. The
  // bytes lie in blue, green, red order.
  EXPECT_EQ(std::vector<BYTE>(dib.begin() + 40, dib.begin() + 43), (std::vector<BYTE>{153, 153, 255}));
  // Grey at full density: (200, 100, 50) gives ((50 + 200) x 85 + 100 x 86) >> 8 = 116; grey pixels stay.
  dib = ReadDib(BmpBytes(spec), true, 100);
  ASSERT_EQ(dib.size(), 52u);
  // Bytes 43 to 48 are the second and third pixels. The weights 85 + 86 + 85 add up to 256, so an
  // equal triple such as 90 comes through the shift unchanged.
  EXPECT_EQ(std::vector<BYTE>(dib.begin() + 43, dib.begin() + 49), (std::vector<BYTE>{116, 116, 116, 90, 90, 90}));
  // The header as read, its palette size 0.
  BITMAPINFOHEADER header;
  std::memcpy(&header, dib.data(), 40);
  EXPECT_EQ(header.biWidth, 3);
  EXPECT_EQ(header.biClrUsed, 0u);
}

TEST(ReadBitmapFile, WidensAnOs2PaletteOfSixteenEntries) {
  // 14 + 12 header bytes, 48 palette bytes (blue, green, red), then 4-bit rows.
  std::string file(14 + 12 + 48, '\0');
  BITMAPFILEHEADER fh{0x4D42, 0, 0, 0, 14 + 12 + 48};
  std::memcpy(file.data(), &fh, 14);
  const std::uint32_t core_size = 12;
  // Width, height, planes and bit count, each 16 bits wide in this older header.
  const std::uint16_t core[4] = {2, 2, 1, 4};
  std::memcpy(file.data() + 14, &core_size, 4);
  std::memcpy(file.data() + 18, core, 8);
  for (int i = 0; i < 16; ++i) {
    file[26 + 3 * i] = static_cast<char>(i);          // blue
    file[26 + 3 * i + 1] = static_cast<char>(2 * i);  // green
    file[26 + 3 * i + 2] = static_cast<char>(100);    // red
  }
  // Two 4-bit pixels fill one byte, and each row is padded to 4. The explicit length 8 is needed
  // because the literal contains zero bytes.
  file += std::string("\x12\0\0\0\x34\0\0\0", 8);
  const std::vector<BYTE> dib = ReadDib(file, false, 100);
  // The 12-byte header grows to 40, and the 16 palette entries from 3 bytes to 4 each, which makes
  // 64; the 8 bytes of rows keep their size.
  ASSERT_EQ(dib.size(), 40u + 64u + 8u);
  BITMAPINFOHEADER header;
  std::memcpy(&header, dib.data(), 40);
  EXPECT_EQ(header.biSize, 40u);
  EXPECT_EQ(header.biWidth, 2);
  EXPECT_EQ(header.biBitCount, 4);
  EXPECT_EQ(header.biClrUsed, 16u);
  EXPECT_EQ(header.biSizeImage, 8u);
  // Entry 5 was written as blue 5, green 10, red 100; widening appends a zero fourth byte.
  EXPECT_EQ(std::vector<BYTE>(dib.begin() + 40 + 4 * 5, dib.begin() + 40 + 4 * 6), (std::vector<BYTE>{5, 10, 100, 0}));
  EXPECT_EQ(dib[40 + 64], 0x12);
  EXPECT_EQ(dib[40 + 64 + 4], 0x34);
}

TEST(ReadBitmapFile, RefusesWhatCannotBeDrawnAndZeroFillsShortData) {
  BmpSpec spec;
  spec.width = 4;
  spec.height = 4;
  spec.pixel = [](int32_t, int32_t) -> uint32_t { return 0x102030; };
  const std::string good = BmpBytes(spec);
  EXPECT_TRUE(ReadDib("BM", false, 100).empty());
  EXPECT_TRUE(ReadDib("XY" + good.substr(2), false, 100).empty());
  // One byte short of the 40-byte info header.
  EXPECT_TRUE(ReadDib(good.substr(0, 14 + 39), false, 100).empty());
  std::string other_header = good;
  // Byte 14 is the low byte of the info header's size field, so the header now claims 64 bytes.
  other_header[14] = 64;
  EXPECT_TRUE(ReadDib(other_header, false, 100).empty());
  spec.bits = 16;
  EXPECT_TRUE(ReadDib(BmpBytes(spec), false, 100).empty());
  // A header that promises far more rows than any watermark.
  spec.bits = 24;
  spec.width = 100000;
  spec.height = 100000;
  // Only the header of a small file is patched, so the test need not build the rows it promises.
  // With biSizeImage 0 the size has to follow from the width and height.
  std::string huge = BmpBytes(BmpSpec{});
  BITMAPINFOHEADER h;
  std::memcpy(&h, huge.data() + 14, 40);
  h.biWidth = h.biHeight = 100000;
  h.biSizeImage = 0;
  std::memcpy(huge.data() + 14, &h, 40);
  EXPECT_TRUE(ReadDib(huge, false, 100).empty());
  // Rows short of the header's size: the rest stays zero.
  const std::vector<BYTE> dib = ReadDib(good.substr(0, good.size() - 10), false, 100);
  // Four rows of 12 bytes are 48. The cut removes the last 10, so the pixel data starts with the
  // blue 0x30 and ends in zeros.
  ASSERT_EQ(dib.size(), 40u + 48u);
  EXPECT_EQ(dib[40], 0x30);
  EXPECT_EQ(dib[40 + 47], 0);
  // Called directly, because ReadDib would first write a file.
  EXPECT_TRUE(Qvpf::ReadBitmapFile(u"C:\\marks\\missing.bmp", false, 100) == nullptr);
}

TEST(ReadBitmapFile, CapsPalettesAndLightensThirtyTwoBitPixelsByTheirFourBytes) {
  BmpSpec spec;
  spec.width = 1;
  spec.height = 1;
  spec.bits = 8;
  // More colours than 8 bits can index; the reader must stop at 256.
  spec.colors_used = 300;
  spec.palette.assign(256, RGBQUAD{0, 0, 255, 7});
  std::vector<BYTE> dib = ReadDib(BmpBytes(spec), true, 40);
  // 256 entries, grey and lightened, their fourth bytes cleared.
  ASSERT_EQ(dib.size(), 40u + 1024u + 4u);
  // Red alone gives 21675 >> 8 = 84, and lightening adds 171 x 60 / 100 = 102, so each entry ends
  // as 186.
  const BYTE g = static_cast<BYTE>((255 * 85) >> 8);
  const BYTE light = static_cast<BYTE>(g + (255 - g) * 60 / 100);
  EXPECT_EQ(std::vector<BYTE>(dib.begin() + 40, dib.begin() + 44), (std::vector<BYTE>{light, light, light, 0}));
  // A 32-bit pixel: blue, green, red, then the unused byte.
  std::string file = BmpBytes(BmpSpec{});
  BITMAPINFOHEADER h;
  std::memcpy(&h, file.data() + 14, 40);
  h.biWidth = 2;
  h.biHeight = 1;
  h.biBitCount = 32;
  h.biSizeImage = 8;
  std::memcpy(file.data() + 14, &h, 40);
  file = file.substr(0, 54) + std::string("\0\0\xFF\x09\0\0\0\x09", 8);
  dib = ReadDib(file, false, 40);
  ASSERT_EQ(dib.size(), 48u);
  // The fourth byte stays 9; lightened like a colour it would be 156.
  EXPECT_EQ(std::vector<BYTE>(dib.begin() + 40, dib.end()), (std::vector<BYTE>{153, 153, 255, 9, 153, 153, 153, 9}));
}

// Watermarks drawn at page end into a page of 100 dpi.
class WatermarkStampTest : public qvtest::DocEventTest {
 protected:
  void SetUp() override {
    Install();
    dm()->dmFields |= DM_PRINTQUALITY;
    dm()->dmPrintQuality = 100;
    dm()->dmFields |= DM_COLOR;
    dm()->dmColor = DMCOLOR_COLOR;
    // Handed over once the fields above are set. A test that later changes dm() directly has to
    // assign it again, as the mono test does.
    side->devmode = devmode;
  }
  // Writes the option to both devmodes, so that the handler and the rendering side agree. A failed
  // ASSERT leaves only this helper, not the calling test.
  void Set(const char* feature, const char* option) {
    Qvpf::CDeviceModelMgr manager;
    Attach(manager);
    ASSERT_EQ(manager.SetOptionInDevmode(dm(), static_cast<DWORD>(devmode.size()), feature, option), S_OK) << feature;
    SetInRenderDevmode(feature, option);
  }
  // A watermark page (flag 1), both areas `width` x `height`.
  void WatermarkPage(float width, float height) {
    Qvpf::PageInfoRecord page{};
    page.flags[1] = 1;
    // Left and top stay 0 from the initializer, so right and bottom equal the width and height.
    page.first[2] = page.second[2] = width;
    page.first[3] = page.second[3] = height;
    const auto* p = reinterpret_cast<const BYTE*>(&page);
    side->page_info = std::vector<BYTE>(p, p + sizeof page);
  }
  // The document started; the page's result with its escapes and texts only.
  INT StampedPage() {
    CreateDc();
    StartDoc();
    side->log.clear();
    plat::gdi::ClearTextRuns();
    return Page();
  }
  std::vector<std::pair<int, int>> Offsets() {
    std::vector<std::pair<int, int>> out;
    for (const auto& e : side->log) {
      if (e.code != Qvpf::kPlwEscSetPaperOffset) continue;
      std::int32_t xy[2];
      std::memcpy(xy, e.input.data(), 8);
      out.emplace_back(xy[0], xy[1]);
    }
    return out;
  }
  // A 20 x 4 bitmap watermark at the left top of a started page.
  void StartBitmapPage(std::function<uint32_t(int32_t, int32_t)> pixel) {
    Set("wmName", "Logo");
    Set("wmType", "Bitmap");
    Set("wmPosition", "LeftTop");
    Set("wmBitmap", "C:\\marks\\mark.bmp");
    BmpSpec spec;
    spec.width = 20;
    spec.height = 4;
    spec.pixel = std::move(pixel);
    qvtest::WriteWindowsFile(kMarkPath, BmpBytes(spec));
    WatermarkPage(800, 1000);
    CreateDc();
    StartDoc();
    // Stops with the page open, so that a test can draw under the watermark first. The test then
    // sends DOCUMENTEVENT_ENDPAGE and calls EndPage itself.
    StartPage(dc);
  }
};

TEST_F(WatermarkStampTest, ATextWatermarkIsLightenedByItsDensity) {
  Set("wmName", "Draft");
  Set("wmText", "DRAFT");
  // A COLORREF keeps red in its low byte, so 255 is pure red.
  Set("wmColor", "255");  // red
  Set("wmDensity", "40");
  Set("wmPosition", "LeftTop");
  WatermarkPage(800, 1000);
  EXPECT_EQ(StampedPage(), 1);
  const auto runs = plat::gdi::TextRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, u"DRAFT");
  EXPECT_EQ(runs[0].color, RGB(255, 153, 153));
  // Placed once, it is drawn in place on the page.
  EXPECT_TRUE(Offsets().empty());
  EXPECT_EQ(runs[0].bounds.left, 0);
  // Stamp mode around it.
  EXPECT_EQ(side->Count(0x5003), 2u);
}

TEST_F(WatermarkStampTest, ARepeatedTextWatermarkAnnouncesEveryCopy) {
  Set("wmName", "Draft");
  Set("wmText", "DRAFT");
  Set("wmRepeatOnWholePage", "On");
  WatermarkPage(800, 1000);
  EXPECT_EQ(StampedPage(), 1);
  const auto runs = plat::gdi::TextRuns();
  // The number of copies depends on the measured text, so the test only asks for more than one and
  // for one offset per text run.
  ASSERT_GT(runs.size(), 1u);
  EXPECT_EQ(Offsets().size(), runs.size());
  EXPECT_EQ(Offsets().front(), (std::pair<int, int>{0, 0}));
}

TEST_F(WatermarkStampTest, ABitmapKeepsItsPhysicalSizeAndTilesOverThePage) {
  // 96 pixels without resolution: 3780 pixels a metre, so at 600 dpi and
  // 100 % 96 x 10 / 3780 x 600 / 25.4 = 599.9, drawn 599 wide.
  BmpSpec spec;
  spec.width = 96;
  spec.height = 1;
  qvtest::WriteWindowsFile(kMarkPath, BmpBytes(spec));
  CreateDc();
  StartDoc();
  StartPage(dc);
  Qvpf::PageInfoRecord page{};
  page.first[2] = page.second[2] = 700;
  page.first[3] = page.second[3] = 20;
  const Qvpf::StampContext context{&Handler()->manager(), dm(), Qvpf::kStampKindWatermark};
  const Qvpf::WatermarkRecord record{};
  ASSERT_TRUE(Qvpf::StampBitmap(context, dc, page, 600, 0x101, kMarkPath, false, 100, 1, false, 100, record));
  const plat::gdi::Raster* raster = plat::gdi::ContextRaster(dc);
  ASSERT_NE(raster, nullptr);
  // Column 598 is the last of 599 counted from 0; white at 599 shows that 599.9 is cut down, not
  // rounded.
  EXPECT_EQ(raster->Color(598, 2), RGB(0, 0, 0));
  EXPECT_EQ(raster->Color(599, 2), RGB(255, 255, 255));
  // Tiled: the one row is 10 / 3780 x 600 / 25.4 = 6.2, 6 pixels high, so
  // 700 x 20 takes 2 columns and 4 rows, announced column by column.
  side->log.clear();
  ASSERT_TRUE(
      Qvpf::StampBitmap(context, dc, page, 600, Qvpf::kStampRepeat, kMarkPath, false, 100, 0, false, 100, record));
  // 700 / 599 = 1.2 and 20 / 6 = 3.3 both round up. Text copies, in contrast, are announced row by
  // row.
  EXPECT_EQ(Offsets(), (std::vector<std::pair<int, int>>{
                           {0, 0}, {0, 6}, {0, 12}, {0, 18}, {599, 0}, {599, 6}, {599, 12}, {599, 18}}));
  // The render core refusing an offset stops the tiling.
  side->refused[Qvpf::kPlwEscSetPaperOffset] = 0;
  side->log.clear();
  EXPECT_FALSE(
      Qvpf::StampBitmap(context, dc, page, 600, Qvpf::kStampRepeat, kMarkPath, false, 100, 0, false, 100, record));
  // The refused offset is logged too, so one entry means that no second copy was tried.
  EXPECT_EQ(Offsets().size(), 1u);
  // A missing file draws nothing and is no error.
  EXPECT_TRUE(
      Qvpf::StampBitmap(context, dc, page, 600, 0x101, u"C:\\marks\\none.bmp", false, 100, 1, false, 100, record));
}

TEST_F(WatermarkStampTest, TransparencyLeavesThePageUnderWhitePixels) {
  Set("WatermarkOptions", "Transparency");
  // Left half black, right half white, 96 dpi: at 100 dpi 100 % it is 20 x 4.
  StartBitmapPage([](int32_t x, int32_t) -> uint32_t { return x < 10 ? 0x000000 : 0xFFFFFF; });
  // Something on the page under the bitmap's white half.
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  // Covers the whole 20 x 4 bitmap, so black at column 2 proves the bitmap was drawn and blue at
  // column 15 that its white was left out.
  const RECT under{0, 0, 40, 10};
  FillRect(dc, &under, blue);
  DeleteObject(blue);
  EXPECT_EQ(Event(DOCUMENTEVENT_ENDPAGE), 1);
  const plat::gdi::Raster* raster = plat::gdi::ContextRaster(dc);
  ASSERT_NE(raster, nullptr);
  EXPECT_EQ(raster->Color(2, 1), RGB(0, 0, 0));
  EXPECT_EQ(raster->Color(15, 1), RGB(0, 0, 255));
  EndPage(dc);
}

TEST_F(WatermarkStampTest, MonoTurnsABitmapGrey) {
  dm()->dmColor = DMCOLOR_MONOCHROME;
  side->devmode = devmode;
  StartBitmapPage([](int32_t, int32_t) -> uint32_t { return 0xC86432; });
  EXPECT_EQ(Event(DOCUMENTEVENT_ENDPAGE), 1);
  const plat::gdi::Raster* raster = plat::gdi::ContextRaster(dc);
  ASSERT_NE(raster, nullptr);
  // The pixel (200, 100, 50) gives the same 116 as the reader's grey test.
  EXPECT_EQ(raster->Color(2, 1), RGB(116, 116, 116));
  EndPage(dc);
}

}  // namespace
