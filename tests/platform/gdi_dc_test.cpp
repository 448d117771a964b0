// Contexts of the GDI model: printer contexts and their captured job,
// device capabilities, window surfaces, shapes, clipping, saved states and
// transforms.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "gdi_support.h"
#include "platform/gdi.h"
#include "platform/spooler.h"

namespace {

using gdi_test::ColorSurface;
namespace spl = plat::spooler;

// Drives the GDI model through the Win32 calls and reads the results back as pixels, spooler jobs
// and recorded printer contexts. The printer tests share a fixture that registers a driver and a
// printer, then take a context through StartDoc, StartPage, EndPage, EndDoc and DeleteDC, or break
// off partway. Some install a hook that sees finished pages and may answer escapes. Where exactly
// one job or context record is expected, nothing may be left over from an earlier test. The
// remaining tests draw on small surfaces and compare pixels, region types, saved states or mapped
// points.
constexpr char16_t kPrinter[] = u"QV Page Printer";

class GdiPrinter : public ::testing::Test {
 protected:
  // The driver goes in first because the printer refers to it by name. A failed ASSERT here keeps
  // the test body from running.
  void SetUp() override {
    spl::DriverSpec driver;
    driver.name = u"QV Test Driver";
    driver.driver_file = u"qvui.dll";
    ASSERT_TRUE(spl::InstallDriver(driver));
    spl::PrinterSpec printer;
    printer.name = kPrinter;
    printer.driver = driver.name;
    ASSERT_TRUE(spl::AddPrinter(printer));
  }
  // A4 portrait at 150 dpi.
  static DEVMODEW Devmode(short orientation = DMORIENT_PORTRAIT) {
    DEVMODEW dm{};
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmSpecVersion = DM_SPECVERSION;
    // dmFields names the members that count; a member set below without its flag would be ignored
    // by a driver.
    dm.dmFields = DM_PAPERSIZE | DM_PRINTQUALITY | DM_ORIENTATION;
    dm.dmPaperSize = DMPAPER_A4;
    // A positive quality is a resolution in dpi; the predefined qualities such as DMRES_HIGH are
    // negative.
    dm.dmPrintQuality = 150;
    dm.dmOrientation = orientation;
    return dm;
  }
};

TEST_F(GdiPrinter, CapabilitiesComeFromTheDevmode) {
  // A4 is 210 x 297 mm: 1240 x 1754 dots at 150 dpi; 1/6 inch (25 dots)
  // unprintable on each side.
  struct Case {
    short orientation;
    int physical_width, physical_height;
  } cases[] = {{DMORIENT_PORTRAIT, 1240, 1754}, {DMORIENT_LANDSCAPE, 1754, 1240}};
  for (const Case& c : cases) {
    DEVMODEW dm = Devmode(c.orientation);
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, &dm);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 150);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 150);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.physical_width);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.physical_height);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 25);
    // The margin comes off both sides: 1240 - 2 * 25 = 1190 dots across in portrait, the page
    // width that later tests expect.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.physical_width - 50);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.physical_height - 50);
    DeleteDC(dc);
  }
  // An unknown printer name gives no context at all, rather than one with default capabilities.
  EXPECT_EQ(CreateDCW(u"WINSPOOL", u"No Such Printer", nullptr, nullptr), nullptr);
  // The screen: the screen dpi, 32 bits.
  HDC ic = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_EQ(GetDeviceCaps(ic, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 96);
  DeleteDC(ic);
}

TEST_F(GdiPrinter, OneDocumentIsOneSpoolerJob) {
  DEVMODEW dm = Devmode();
  HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, &dm);
  ASSERT_NE(dc, nullptr);
  // Escapes before the document are recorded too.
  DWORD escape = 0x57524B6A;
  EXPECT_EQ(ExtEscape(dc, int(escape), 4, "abcd", 0, nullptr), 0);  // nobody answers it yet
  DWORD asked = PASSTHROUGH;
  // QUERYESCSUPPORT takes the number of the escape asked about as its input. The question is
  // itself recorded, which puts PASSTHROUGH third in the list checked below.
  EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&asked), 0, nullptr), 1);
  DOCINFOW doc{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
  int job = StartDocW(dc, &doc);
  ASSERT_GT(job, 0);
  EXPECT_EQ(StartDocW(dc, &doc), SP_ERROR);  // one document at a time
  ASSERT_EQ(StartPage(dc), 1);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // The right and bottom edges are excluded, so columns 100 to 109 and rows 200 to 204 turn black
  // and pixel (110, 200) stays white.
  RECT box{100, 200, 110, 205};
  FillRect(dc, &box, black);
  // PASSTHROUGH data starts with a 16-bit little-endian byte count, here 5, 0 for five bytes. The
  // call returns the 5 payload bytes, not the 7 passed in.
  char pass[2 + 5] = {5, 0, 'H', 'E', 'L', 'L', 'O'};
  EXPECT_EQ(ExtEscape(dc, PASSTHROUGH, sizeof(pass), pass, 0, nullptr), 5);
  ASSERT_EQ(EndPage(dc), 1);
  const plat::gdi::Raster* page = plat::gdi::LastPrintedPage(dc);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->width, 1190);
  EXPECT_EQ(page->Color(100, 200), RGB(0, 0, 0));
  EXPECT_EQ(page->Color(110, 200), RGB(255, 255, 255));
  ASSERT_EQ(EndDoc(dc), 1);

  auto jobs = spl::Jobs(kPrinter);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, DWORD(job));
  EXPECT_EQ(jobs[0].document, u"Report");
  EXPECT_TRUE(jobs[0].ended);
  // Only the passthrough payload reaches the job: not its two count bytes, not the "abcd" of the
  // unanswered escape, and not the drawn box.
  EXPECT_EQ(std::string(jobs[0].bytes.begin(), jobs[0].bytes.end()), "HELLO");
  auto records = plat::gdi::PrinterContexts();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].pages, 1);
  EXPECT_TRUE(records[0].ended);
  ASSERT_EQ(records[0].escapes.size(), 3u);
  EXPECT_EQ(records[0].escapes[0].escape, int(escape));
  // Page 0 marks an escape sent before the first StartPage; the passthrough inside the first page
  // is recorded with page 1.
  EXPECT_EQ(records[0].escapes[0].page, 0);
  EXPECT_EQ(std::string(records[0].escapes[0].input.begin(), records[0].escapes[0].input.end()), "abcd");
  EXPECT_EQ(records[0].escapes[2].escape, PASSTHROUGH);
  EXPECT_EQ(records[0].escapes[2].page, 1);
  DeleteDC(dc);
  // The record outlives its context and is only flagged, so a test can still inspect it after
  // DeleteDC.
  EXPECT_TRUE(plat::gdi::PrinterContexts()[0].deleted);
  EXPECT_EQ(spl::OpenHandleCount(), 0u);
}

// A page nothing was drawn on reads as a white page of the printable size,
// whenever it is read; a hook that does not read pages gets an empty one.
TEST_F(GdiPrinter, APageNothingWasDrawnOnIsWhiteWhenRead) {
  // Turns each ended page into one string of size and verdict, so page count, order and content
  // are compared in one go.
  struct Hook : plat::gdi::PrintHook {
    bool reads = true;
    std::vector<std::string> pages;
    bool ReadsPages() const override { return reads; }
    void OnEndPage(HDC, const plat::gdi::Raster& page) override {
      std::size_t white = 0;
      // The whole 32-bit value is compared, so a pixel counts as white only if its top byte is
      // zero.
      for (std::uint32_t pixel : page.pixels) white += pixel == 0x00FFFFFF;
      // An empty raster has 0 white pixels out of 0 and therefore reads as "white", even for a
      // page that was drawn on.
      pages.push_back(std::to_string(page.width) + "x" + std::to_string(page.height) + " " +
                      (white == page.pixels.size() ? "white" : "marked"));
    }
  };
  for (bool reads : {true, false}) {
    auto hook = std::make_shared<Hook>();
    hook->reads = reads;
    plat::gdi::SetPrintHook(hook);
    DEVMODEW dm = Devmode();
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, &dm);
    ASSERT_NE(dc, nullptr);
    const int width = GetDeviceCaps(dc, HORZRES);
    const int height = GetDeviceCaps(dc, VERTRES);
    DOCINFOW doc{sizeof(DOCINFOW), u"Blank", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    // Three pages follow: a blank one, one with a 2 x 2 black square, and a blank one left open
    // for EndDoc. Pixels carried over from the second page would make the third read as marked.
    ASSERT_EQ(StartPage(dc), 1);
    ASSERT_EQ(EndPage(dc), 1);
    ASSERT_EQ(StartPage(dc), 1);
    RECT box{0, 0, 2, 2};
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ASSERT_EQ(EndPage(dc), 1);
    ASSERT_EQ(StartPage(dc), 1);
    ASSERT_EQ(EndDoc(dc), 1);  // ends the open page
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (reads) {
      EXPECT_EQ(hook->pages, (std::vector<std::string>{size + " white", size + " marked", size + " white"}));
    } else {
      // OnEndPage still runs once for each page when the hook does not read them; only the raster
      // is empty.
      EXPECT_EQ(hook->pages, (std::vector<std::string>{"0x0 white", "0x0 white", "0x0 white"}));
    }
    // The last page can be read at full size in both passes, whatever the hook said. Pixel (0, 0)
    // was black on the second page, so white here shows that this is the third.
    const plat::gdi::Raster* page = plat::gdi::LastPrintedPage(dc);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->width, width);
    EXPECT_EQ(page->height, height);
    EXPECT_EQ(page->Color(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(page->Color(width - 1, height - 1), RGB(255, 255, 255));
    DeleteDC(dc);
    plat::gdi::SetPrintHook(nullptr);
  }
}

TEST_F(GdiPrinter, HookAnswersEscapesAndSeesPages) {
  // Logs the callbacks in order and answers the single escape 0x5001 with one byte holding the
  // input length.
  struct Hook : plat::gdi::PrintHook {
    std::vector<std::string> calls;
    void OnStartDoc(HDC, const DOCINFOW&, DWORD) override { calls.push_back("StartDoc"); }
    void OnEndPage(HDC, const plat::gdi::Raster& page) override {
      calls.push_back("EndPage " + std::to_string(page.width));
    }
    void OnDeleteDc(HDC) override { calls.push_back("DeleteDc"); }
    std::optional<int> OnEscape(HDC, int escape, const std::vector<BYTE>& in, std::vector<BYTE>* out) override {
      // An empty optional leaves the escape unanswered, and ExtEscape then returns 0, as the call
      // with 0x5002 shows.
      if (escape != 0x5001) return std::nullopt;
      *out = {BYTE(in.size())};
      return 1;
    }
  };
  auto hook = std::make_shared<Hook>();
  plat::gdi::SetPrintHook(hook);
  DEVMODEW dm = Devmode();
  HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, &dm);
  char reply = 0;
  // Three input bytes make the hook put a 3 in the output, which ExtEscape copies to reply; the
  // hook's own result, 1, becomes the return value.
  EXPECT_EQ(ExtEscape(dc, 0x5001, 3, "xyz", 1, &reply), 1);
  EXPECT_EQ(reply, 3);
  EXPECT_EQ(ExtEscape(dc, 0x5002, 0, nullptr, 0, nullptr), 0);
  DOCINFOW doc{sizeof(DOCINFOW), u"Hooked", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  StartPage(dc);
  EndPage(dc);
  // Deleted in the middle of a document: the job is aborted.
  DeleteDC(dc);
  EXPECT_EQ(hook->calls, (std::vector<std::string>{"StartDoc", "EndPage 1190", "DeleteDc"}));
  // The aborted job stays in the printer's list and is flagged as removed, so it can still be
  // looked up by index.
  EXPECT_TRUE(spl::Jobs(kPrinter)[0].removed);
  EXPECT_TRUE(plat::gdi::PrinterContexts()[0].aborted);
  // An information context draws and prints nothing.
  HDC ic = CreateICW(u"WINSPOOL", kPrinter, nullptr, &dm);
  EXPECT_EQ(StartDocW(ic, &doc), SP_ERROR);
  DeleteDC(ic);
}

// Text on a printer page gets whole pixels: no shade between the text's
// colour and the paper.
TEST_F(GdiPrinter, TextOnAPageIsNotAntiAliased) {
  // Gathers the distinct colours of the page and counts its black pixels. The top byte is masked
  // off so that it cannot make two equal colours look different.
  struct Hook : plat::gdi::PrintHook {
    std::set<std::uint32_t> colours;
    int ink = 0;
    void OnEndPage(HDC, const plat::gdi::Raster& page) override {
      for (std::uint32_t pixel : page.pixels) {
        colours.insert(pixel & 0xFFFFFF);
        ink += (pixel & 0xFFFFFF) == 0;
      }
    }
  };
  auto hook = std::make_shared<Hook>();
  plat::gdi::SetPrintHook(hook);
  DEVMODEW dm = Devmode();
  HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, &dm);
  DOCINFOW doc{sizeof(DOCINFOW), u"Text", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  StartPage(dc);
  HFONT font = gdi_test::MakeFont(u"Arial", -25);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(TextOutW(dc, 100, 100, u"Copies (1-999)", 14));
  // The font must be out of the context before it is deleted, so the old one is selected back
  // first.
  SelectObject(dc, old);
  DeleteObject(font);
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
  // The sets must match exactly: a single grey pixel would add a third colour, and a page without
  // text would lack black.
  EXPECT_EQ(hook->colours, (std::set<std::uint32_t>{0x000000, 0xFFFFFF}));
  // The count rules out a page where just a few stray dots were drawn.
  EXPECT_GT(hook->ink, 100);
}

TEST_F(GdiPrinter, EscapesRecordTheirOutputSizeAndAnswer) {
  // A hook that answers only 0x5003, writing one byte of four.
  struct Hook : plat::gdi::PrintHook {
    // Size of the output buffer on entry to each call, before the hook has written anything.
    std::vector<std::size_t> seen;
    std::optional<int> OnEscape(HDC, int escape, const std::vector<BYTE>&, std::vector<BYTE>* out) override {
      seen.push_back(out->size());
      // This test has to come before the write below: the call with 0x5009 passes no output
      // buffer, so out is empty and index 1 would be out of range.
      if (escape != 0x5003) return std::nullopt;
      (*out)[1] = 0x77;
      return 7;
    }
  };
  auto hook = std::make_shared<Hook>();
  plat::gdi::SetPrintHook(hook);
  DEVMODEW dm = Devmode();
  HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, &dm);
  char reply[4] = {1, 2, 3, 4};
  // The buffer reaches the hook filled with the caller's 1, 2, 3, 4. Only index 1 is overwritten,
  // which gives 1, 0x77, 3, 4.
  EXPECT_EQ(ExtEscape(dc, 0x5003, 0, nullptr, 4, reply), 7);
  // The bytes the hook left alone keep the caller's values.
  EXPECT_EQ(std::string(reply, 4), std::string("\x01\x77\x03\x04", 4));
  EXPECT_EQ(ExtEscape(dc, 0x5009, 1, "a", 0, nullptr), 0);
  EXPECT_EQ(hook->seen, (std::vector<std::size_t>{4, 0}));
  const auto records = plat::gdi::PrinterContexts();
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].escapes.size(), 2u);
  // The recorded size is that of the caller's buffer, 4, although the hook wrote one byte.
  EXPECT_EQ(records[0].escapes[0].output_size, 4);
  EXPECT_EQ(records[0].escapes[0].result, 7);
  EXPECT_EQ(records[0].escapes[1].output_size, 0);
  EXPECT_EQ(records[0].escapes[1].result, 0);
  DeleteDC(dc);
  // A deleted context's record can be let go.
  plat::gdi::ForgetDeletedPrinterContexts();
  EXPECT_TRUE(plat::gdi::PrinterContexts().empty());
}

TEST(GdiDc, WindowSurfacesKeepTheirPixels) {
  // The handle is just a number that serves as the key of the surface; no window is created for
  // it.
  HWND hwnd = reinterpret_cast<HWND>(0x5000);
  HDC dc = plat::gdi::CreateWindowDC(hwnd, 20, 10);
  ASSERT_NE(dc, nullptr);
  SetPixel(dc, 3, 4, RGB(1, 2, 3));
  // The context goes before the surface is read, which shows that the pixels belong to the window
  // and not to the context.
  DeleteDC(dc);
  const plat::gdi::Raster* surface = plat::gdi::WindowSurface(hwnd);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->Color(3, 4), RGB(1, 2, 3));
  EXPECT_EQ(surface->Color(0, 0), RGB(255, 255, 255));
  // A larger window keeps what fits and is white elsewhere.
  dc = plat::gdi::CreateWindowDC(hwnd, 30, 12);
  // The surface is looked up again because it has been resized; the pointer from before should not
  // be relied on.
  surface = plat::gdi::WindowSurface(hwnd);
  EXPECT_EQ(surface->width, 30);
  EXPECT_EQ(surface->Color(3, 4), RGB(1, 2, 3));
  // Column 25 and row 11 both lie outside the old 20 x 10 surface, so this pixel is new.
  EXPECT_EQ(surface->Color(25, 11), RGB(255, 255, 255));
  plat::gdi::ForgetWindowSurface(hwnd);
  EXPECT_EQ(plat::gdi::WindowSurface(hwnd), nullptr);
  EXPECT_EQ(SetPixel(dc, 1, 1, RGB(0, 0, 0)), RGB(0, 0, 0));  // still draws, on the forgotten raster
  DeleteDC(dc);
}

TEST(GdiDc, RectangleAndEllipsePixels) {
  ColorSurface s(12, 12);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ old_pen = SelectObject(s.dc(), pen);
  HGDIOBJ old_brush = SelectObject(s.dc(), brush);
  ASSERT_TRUE(Rectangle(s.dc(), 1, 2, 6, 8));
  // Outline on the outermost pixels of [1, 6) x [2, 8), inside filled.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      COLORREF want = RGB(255, 255, 255);
      // With the right edge 6 and the bottom edge 8 excluded, the last outline column is 5 and the
      // last outline row is 7.
      if (x >= 1 && x < 6 && y >= 2 && y < 8)
        want = (x == 1 || x == 5 || y == 2 || y == 7) ? RGB(255, 0, 0) : RGB(0, 0, 255);
      EXPECT_EQ(s.At(x, y), want) << x << "," << y;
    }
  ColorSurface e(12, 12);
  // Without a pen there is no outline, so each green pixel comes from the brush. DC_BRUSH takes
  // its colour from SetDCBrushColor.
  SelectObject(e.dc(), GetStockObject(NULL_PEN));
  SelectObject(e.dc(), GetStockObject(DC_BRUSH));
  SetDCBrushColor(e.dc(), RGB(0, 200, 0));
  ASSERT_TRUE(Ellipse(e.dc(), 0, 0, 12, 12));
  EXPECT_EQ(e.At(6, 6), RGB(0, 200, 0));
  EXPECT_EQ(e.At(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(e.At(11, 11), RGB(255, 255, 255));
  // The leftmost column is reached at mid-height, while the corners of the bounding box stay
  // white.
  EXPECT_EQ(e.At(0, 6), RGB(0, 200, 0));
  SelectObject(s.dc(), old_pen);
  SelectObject(s.dc(), old_brush);
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST(GdiDc, ClipRegionsLimitDrawing) {
  ColorSurface s(10, 10);
  HRGN clip = CreateRectRgn(2, 2, 8, 8);
  EXPECT_EQ(SelectClipRgn(s.dc(), clip), SIMPLEREGION);
  // Cutting a hole out of the single rectangle leaves a region that one rectangle can no longer
  // describe, hence COMPLEXREGION.
  EXPECT_EQ(ExcludeClipRect(s.dc(), 4, 4, 6, 6), COMPLEXREGION);
  RECT box{};
  EXPECT_EQ(GetClipBox(s.dc(), &box), COMPLEXREGION);
  // The clip box is the bounding rectangle, so the hole in the middle does not change it.
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.bottom, 8);
  RECT all{0, 0, 10, 10};
  FillRect(s.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The raster is read directly because GetPixel obeys the clip and could not show whether pixels
  // outside it were touched.
  const plat::gdi::Raster* pixels = plat::gdi::ContextRaster(s.dc());
  ASSERT_NE(pixels, nullptr);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      bool inside = x >= 2 && x < 8 && y >= 2 && y < 8 && !(x >= 4 && x < 6 && y >= 4 && y < 6);
      EXPECT_EQ(pixels->Color(x, y) == RGB(0, 0, 0), inside) << x << "," << y;
      // GetPixel reads only inside the clip region.
      EXPECT_EQ(GetPixel(s.dc(), x, y) == CLR_INVALID, !inside) << x << "," << y;
    }
  // The context keeps a copy: the region object can change or go.
  OffsetRgn(clip, 100, 100);
  DeleteObject(clip);
  SelectClipRgn(s.dc(), nullptr);
  EXPECT_EQ(s.At(0, 0), RGB(255, 255, 255));
  // CombineRgn writes into an existing region, so c is created empty to receive the result.
  HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateEllipticRgn(2, 2, 6, 6), c = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(c, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(c, 3, 3));
  // Column 4 is past the right edge of a, so this point can only come from the ellipse; (5, 0)
  // lies in neither.
  EXPECT_TRUE(PtInRegion(c, 4, 3));
  EXPECT_FALSE(PtInRegion(c, 5, 0));
  EXPECT_EQ(CombineRgn(c, a, a, RGN_DIFF), NULLREGION);
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(c);
}

TEST(GdiDc, PatternAndRop2FillsStayInsideAClipOfSeveralSpans) {
  // A 10 x 3 surface; the clip keeps columns 1-2 and 4-6 of every row.  A
  // polygon over the whole surface is filled with a vertical hatch (its line
  // on column 4) through R2_XORPEN.
  const COLORREF back = RGB(0x0F, 0x0F, 0x0F);
  ColorSurface s(10, 3, back);
  HRGN clip = CreateRectRgn(1, 0, 3, 3);
  HRGN right = CreateRectRgn(4, 0, 7, 3);
  // The first region is both a source and the destination; the second is left as it was and needs
  // its own delete.
  CombineRgn(clip, clip, right, RGN_OR);
  SelectClipRgn(s.dc(), clip);
  HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, RGB(0xF0, 0, 0));
  HGDIOBJ old_brush = SelectObject(s.dc(), hatch);
  // An outline would be combined through XOR as well and disturb the edge columns, so no pen is
  // used.
  HGDIOBJ old_pen = SelectObject(s.dc(), GetStockObject(NULL_PEN));
  SetBkMode(s.dc(), OPAQUE);
  // In OPAQUE mode the gaps between hatch lines are painted with this background colour, again
  // through the raster operation.
  SetBkColor(s.dc(), RGB(0, 0xF0, 0));
  // XOR turns 0x0F with 0xF0 into 0xFF and leaves 0x0F with 0 alone: red on the line gives (FF,
  // 0F, 0F), green in the gaps (0F, FF, 0F). A pixel painted twice would return to the old colour
  // and fail.
  SetROP2(s.dc(), R2_XORPEN);
  const POINT all[4] = {{0, 0}, {10, 0}, {10, 3}, {0, 3}};
  ASSERT_TRUE(Polygon(s.dc(), all, 4));
  SelectClipRgn(s.dc(), nullptr);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 10; ++x) {
      COLORREF expected = back;
      // Columns 0, 3 and 7 to 9 are outside the clip and keep the surface's colour, including the
      // gap between the two spans.
      if (x == 4) expected = RGB(0xFF, 0x0F, 0x0F);  // the hatch line over the background
      else if (x == 1 || x == 2 || x == 5 || x == 6) expected = RGB(0x0F, 0xFF, 0x0F);  // the hatch's background
      EXPECT_EQ(s.At(x, y), expected) << x << "," << y;
    }
  SelectObject(s.dc(), old_brush);
  SelectObject(s.dc(), old_pen);
  DeleteObject(hatch);
  DeleteObject(right);
  DeleteObject(clip);
}

TEST(GdiDc, OverlappingAndTouchingFiguresFillTheirUnion) {
  // Two squares drawn right one first, overlapping on columns 4-5, and a
  // third apart; WINDING fills their union.
  ColorSurface s(12, 2);
  HGDIOBJ old_pen = SelectObject(s.dc(), GetStockObject(NULL_PEN));
  HGDIOBJ old_brush = SelectObject(s.dc(), GetStockObject(BLACK_BRUSH));
  // PathToRegion uses the fill mode of the context. Both squares run in the same direction, so
  // WINDING keeps the overlap, whereas ALTERNATE would leave columns 4 and 5 out.
  SetPolyFillMode(s.dc(), WINDING);
  const POINT squares[3][4] = {{{4, 0}, {8, 0}, {8, 2}, {4, 2}},
                               {{1, 0}, {6, 0}, {6, 2}, {1, 2}},
                               {{10, 0}, {11, 0}, {11, 2}, {10, 2}}};
  // Between BeginPath and EndPath the moves and lines are recorded instead of drawn.
  ASSERT_TRUE(BeginPath(s.dc()));
  for (const auto& square : squares) {
    MoveToEx(s.dc(), square[0].x, square[0].y, nullptr);
    for (int i = 1; i < 4; ++i) LineTo(s.dc(), square[i].x, square[i].y);
    // Adds the edge back to the first corner; the next MoveToEx then starts a separate figure.
    CloseFigure(s.dc());
  }
  ASSERT_TRUE(EndPath(s.dc()));
  // The path is used up by the conversion, and the region returned belongs to the caller, who
  // deletes it.
  HRGN region = PathToRegion(s.dc());
  ASSERT_NE(region, nullptr);
  FillRgn(s.dc(), region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 12; ++x) {
      // The squares cover columns 4 to 7, 1 to 5 and 10, so the union is 1 to 7 and 10. The filled
      // pixels and the region itself are held to the same answer.
      const bool inside = (x >= 1 && x < 8) || x == 10;
      EXPECT_EQ(s.At(x, y) == RGB(0, 0, 0), inside) << x << "," << y;
      EXPECT_EQ(PtInRegion(region, x, y) != FALSE, inside) << x << "," << y;
    }
  DeleteObject(region);
  SelectObject(s.dc(), old_pen);
  SelectObject(s.dc(), old_brush);
}

TEST(GdiDc, SaveAndRestoreStates) {
  ColorSurface s(4, 4);
  SetTextColor(s.dc(), RGB(1, 1, 1));
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(9, 9, 9));
  // SaveDC returns the depth of the saved state, counted from 1, which RestoreDC accepts later.
  int first = SaveDC(s.dc());
  EXPECT_EQ(first, 1);
  HGDIOBJ stock_pen = SelectObject(s.dc(), pen);
  SetTextColor(s.dc(), RGB(2, 2, 2));
  SetMapMode(s.dc(), MM_LOMETRIC);
  EXPECT_EQ(SaveDC(s.dc()), 2);
  SetTextColor(s.dc(), RGB(3, 3, 3));
  // A negative number counts back from the newest state, so -1 undoes only the last SaveDC; a
  // positive one names a level.
  ASSERT_TRUE(RestoreDC(s.dc(), -1));
  EXPECT_EQ(GetTextColor(s.dc()), RGB(2, 2, 2));
  ASSERT_TRUE(RestoreDC(s.dc(), first));
  EXPECT_EQ(GetTextColor(s.dc()), RGB(1, 1, 1));
  EXPECT_EQ(GetMapMode(s.dc()), MM_TEXT);
  // The pen selection is part of the saved state. With the stock pen back in place, the test's own
  // pen can be deleted.
  EXPECT_EQ(GetCurrentObject(s.dc(), OBJ_PEN), stock_pen);
  EXPECT_FALSE(RestoreDC(s.dc(), 1));  // nothing saved any more
  DeleteObject(pen);
}

TEST(GdiDc, TransformsAndMapModes) {
  ColorSurface s(4, 4);
  // Combining: the second transform applies after the first.
  XFORM translate{1, 0, 0, 1, 10, 0}, scale{2, 0, 0, 2, 0, 0}, world{};
  // The result maps x to (x + 10) * 2, so 1 becomes 22. In the opposite order it would be 1 * 2 +
  // 10 = 12.
  ASSERT_TRUE(CombineTransform(&world, &translate, &scale));
  EXPECT_FALSE(SetWorldTransform(s.dc(), &world));  // compatible mode refuses
  ASSERT_EQ(SetGraphicsMode(s.dc(), GM_ADVANCED), GM_COMPATIBLE);
  ASSERT_TRUE(SetWorldTransform(s.dc(), &world));
  POINT p{1, 1};
  ASSERT_TRUE(LPtoDP(s.dc(), &p, 1));
  EXPECT_EQ(p.x, 22);
  EXPECT_EQ(p.y, 2);
  // A quarter turn, then the viewport origin.
  XFORM turn{0, 1, -1, 0, 0, 0};
  SetWorldTransform(s.dc(), &turn);
  SetViewportOrgEx(s.dc(), 100, 50, nullptr);
  p = {10, 0};
  LPtoDP(s.dc(), &p, 1);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 60);
  // The turn is taken out so that the map mode alone decides the next results; MWT_IDENTITY
  // ignores the matrix argument, so null will do.
  ModifyWorldTransform(s.dc(), nullptr, MWT_IDENTITY);
  // MM_LOMETRIC: tenths of a millimetre, y up: 254 units are one inch (96
  // pixels at 96 dpi).
  SetViewportOrgEx(s.dc(), 0, 0, nullptr);
  SetMapMode(s.dc(), MM_LOMETRIC);
  POINT q[2] = {{254, 254}, {-127, 0}};
  LPtoDP(s.dc(), q, 2);
  EXPECT_EQ(q[0].x, 96);
  EXPECT_EQ(q[0].y, -96);
  EXPECT_EQ(q[1].x, -48);
  // Only the first point is converted back: 96 pixels become 254 units again.
  ASSERT_TRUE(DPtoLP(s.dc(), q, 1));
  EXPECT_EQ(q[0].x, 254);
  // MM_ISOTROPIC keeps units square: the viewport shrinks on one axis.
  SetMapMode(s.dc(), MM_ISOTROPIC);
  SetWindowExtEx(s.dc(), 100, 100, nullptr);
  // Against a 100 x 100 window, 200 x 50 asks for scales of 2 and 0.5. The smaller one holds for
  // both axes, giving 50 x 50. The window extent is set first because the adjustment depends on
  // it.
  SetViewportExtEx(s.dc(), 200, 50, nullptr);
  SIZE ext{};
  GetViewportExtEx(s.dc(), &ext);
  EXPECT_EQ(ext.cx, 50);
  EXPECT_EQ(ext.cy, 50);
}

}  // namespace
