// Fonts and text of the GDI model: metrics of the documented font model at
// the three screen resolutions, DrawTextW's formats and prefixes, text in
// paths, and the font enumeration.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "gdi_support.h"
#include "platform/gdi.h"
#include "platform/layer.h"
#include "platform/spooler.h"

namespace {

using gdi_test::ColorSurface;

// The dialog font of a dpi: 8 points.
HFONT DialogFont(int dpi) { return gdi_test::MakeFont(u"MS Shell Dlg", -(8 * dpi + 36) / 72); }

TEST(GdiText, MetricsFollowTheScreenDpi) {
  // 8 points: em 11, 13, 16 pixels; internal leading round(em / 5), height
  // em + leading, descent round(height / 5), average width round(em / 2).
  struct Case {
    int dpi;
    LONG lf_height;
    LONG height, ascent, descent, internal, ave;
  } cases[] = {
      {96, -11, 13, 10, 3, 2, 6},
      {120, -13, 16, 13, 3, 3, 7},
      {144, -16, 19, 15, 4, 3, 8},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(plat::SetScreenDpi(c.dpi));
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), c.dpi);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), c.dpi);
    // The stock GUI font follows the dpi.
    LOGFONTW gui{};
    ASSERT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(gui), &gui), int(sizeof(gui)));
    EXPECT_EQ(gui.lfHeight, c.lf_height) << c.dpi;
    HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(screen, &tm));
    EXPECT_EQ(tm.tmHeight, c.height) << c.dpi;
    EXPECT_EQ(tm.tmAscent, c.ascent) << c.dpi;
    EXPECT_EQ(tm.tmDescent, c.descent) << c.dpi;
    EXPECT_EQ(tm.tmInternalLeading, c.internal) << c.dpi;
    EXPECT_EQ(tm.tmAveCharWidth, c.ave) << c.dpi;
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    SelectObject(screen, old);
    DeleteDC(screen);
  }
  EXPECT_FALSE(plat::SetScreenDpi(100));
  EXPECT_EQ(plat::ScreenDpi(), 144);
}

TEST(GdiText, PositiveHeightIsTheCell) {
  ColorSurface s(10, 10);
  HFONT font = gdi_test::MakeFont(u"Arial", 24);
  HGDIOBJ old = SelectObject(s.dc(), font);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(s.dc(), &tm));
  EXPECT_EQ(tm.tmHeight, 24);
  EXPECT_EQ(tm.tmInternalLeading, 4);  // round(24 / 6): the em is 20
  SIZE size{};
  // "Wi": W 0.85 and i 0.25 of twice the average width round(20 / 2).
  ASSERT_TRUE(GetTextExtentPoint32W(s.dc(), u"Wi", 2, &size));
  EXPECT_EQ(size.cx, 17 + 5);
  EXPECT_EQ(size.cy, 24);
  SelectObject(s.dc(), old);
  DeleteObject(font);
}

TEST(GdiText, WordBreakCalcRectAnswersTheLines) {
  // "Paper size" is wider than the rectangle, "Paper" alone is not: two
  // lines of the font's height.
  struct Case {
    int dpi;
    int width;        // between the widths of "Paper" and "Paper size"
    int line_height;  // the font's tmHeight
  } cases[] = {{96, 40, 13}, {120, 45, 16}, {144, 50, 19}};
  for (const Case& c : cases) {
    ASSERT_TRUE(plat::SetScreenDpi(c.dpi));
    ColorSurface s(200, 100);
    HFONT font = DialogFont(c.dpi);
    HGDIOBJ old = SelectObject(s.dc(), font);
    RECT r{10, 20, 10 + c.width, 21};
    EXPECT_EQ(DrawTextW(s.dc(), u"Paper size", -1, &r, DT_CALCRECT | DT_WORDBREAK), 2 * c.line_height) << c.dpi;
    EXPECT_EQ(r.bottom, 20 + 2 * c.line_height) << c.dpi;
    EXPECT_EQ(r.right, 10 + c.width) << c.dpi;  // wrapped text keeps the width
    // Nothing is drawn in calculate mode.
    EXPECT_TRUE(plat::gdi::TextRuns().empty());
    SelectObject(s.dc(), old);
    DeleteObject(font);
  }
  // At 144 dpi the single line is as wide as the model's advances:
  // P 10, a p e 8 each, r 6, blank 5, s 8, i 4, z 8, e 8.
  ColorSurface s(200, 100);
  HFONT font = DialogFont(144);
  HGDIOBJ old = SelectObject(s.dc(), font);
  RECT r{0, 0, 1, 1};
  EXPECT_EQ(DrawTextW(s.dc(), u"Paper size", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX), 19);
  EXPECT_EQ(r.right, 73);
  SelectObject(s.dc(), old);
  DeleteObject(font);
}

TEST(GdiText, LongWordBreaksOnlyForEditControls) {
  ColorSurface s(200, 100);
  HFONT font = gdi_test::MakeFont(u"Tahoma", -16);  // 'a' 8 pixels
  HGDIOBJ old = SelectObject(s.dc(), font);
  RECT r{0, 0, 30, 1};
  // Eight 'a' are 64 pixels: one line, the rectangle widened to the word.
  EXPECT_EQ(DrawTextW(s.dc(), u"aaaaaaaa", -1, &r, DT_CALCRECT | DT_WORDBREAK), 19);
  EXPECT_EQ(r.right, 64);
  r = {0, 0, 30, 1};
  EXPECT_EQ(DrawTextW(s.dc(), u"aaaaaaaa", -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL), 3 * 19);
  SelectObject(s.dc(), old);
  DeleteObject(font);
}

// Rows of the surface below the baseline: the prefix underline lies at
// ascent + 1.
// Pixels the text touched on a white surface, however lightly.
int InkOnRow(const ColorSurface& s, int y, int x0, int x1) {
  int count = 0;
  for (int x = x0; x < x1; ++x) count += s.At(x, y) != RGB(255, 255, 255);
  return count;
}

TEST(GdiText, PrefixUnderlinesTheMarkedLetter) {
  // 96 dpi, -11: ascent 10, so the underline is row 11; "P" advances 8,
  // "&" 6 (round(0.5 * 12)).
  ColorSurface s(120, 30);
  HFONT font = DialogFont(96);
  HGDIOBJ old = SelectObject(s.dc(), font);
  SetBkMode(s.dc(), TRANSPARENT);
  RECT r{0, 0, 120, 30};
  EXPECT_EQ(DrawTextW(s.dc(), u"&Paper", -1, &r, DT_SINGLELINE), 13);
  auto runs = plat::gdi::TextRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, u"Paper");
  EXPECT_EQ(runs[0].underlined, std::vector<int>{0});
  EXPECT_EQ(runs[0].dc, s.dc());
  EXPECT_EQ(runs[0].bounds.right - runs[0].bounds.left, 30);
  EXPECT_EQ(InkOnRow(s, 11, 0, 8), 8);  // the whole P cell is underlined
  EXPECT_GT(InkOnRow(s, 5, 0, 8), 0);   // and the P is drawn above it

  plat::gdi::ClearTextRuns();
  ColorSurface t(120, 30);
  SelectObject(t.dc(), font);
  SetBkMode(t.dc(), TRANSPARENT);
  EXPECT_EQ(DrawTextW(t.dc(), u"&Paper", -1, &r, DT_SINGLELINE | DT_NOPREFIX), 13);
  runs = plat::gdi::TextRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, u"&Paper");
  EXPECT_TRUE(runs[0].underlined.empty());
  EXPECT_EQ(runs[0].bounds.right - runs[0].bounds.left, 36);
  EXPECT_EQ(InkOnRow(t, 11, 0, 6), 0);  // no underline under the "&"
  EXPECT_GT(InkOnRow(t, 5, 0, 6), 0);   // the "&" itself is drawn

  // "&&" is one ampersand, not a prefix.
  plat::gdi::ClearTextRuns();
  RECT calc{0, 0, 1, 1};
  DrawTextW(t.dc(), u"A&&B", -1, &calc, DT_SINGLELINE);
  runs = plat::gdi::TextRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, u"A&B");
  EXPECT_TRUE(runs[0].underlined.empty());
  SelectObject(t.dc(), old);
  DeleteObject(font);
}

// A pixel at least half covered by black text on white.
bool Dark(COLORREF c) { return GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128; }

TEST(GdiText, ThinStrokesShowAtDialogSizes) {
  for (int dpi : {96, 120, 144}) {
    ASSERT_TRUE(plat::SetScreenDpi(dpi));
    ColorSurface s(40, 40);
    HFONT font = DialogFont(dpi);
    HGDIOBJ old = SelectObject(s.dc(), font);
    SetBkMode(s.dc(), TRANSPARENT);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(s.dc(), &tm));
    // A hyphen: a bar of at least two dark pixels between the baseline and
    // half the character height above it.
    ASSERT_TRUE(TextOutW(s.dc(), 0, 0, u"-", 1));
    int dark = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (Dark(s.At(x, y))) {
          ++dark;
          EXPECT_GE(y, tm.tmAscent - tm.tmHeight / 2) << dpi;
          EXPECT_LT(y, tm.tmAscent) << dpi;
        }
    EXPECT_GE(dark, 2) << dpi;
    // An "e": the column through its middle crosses the top arc, the bar
    // and the bottom arc, three dark strokes.
    ColorSurface e(40, 40);
    SelectObject(e.dc(), font);
    SetBkMode(e.dc(), TRANSPARENT);
    ASSERT_TRUE(TextOutW(e.dc(), 0, 0, u"e", 1));
    int left = 40, right = -1;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (Dark(e.At(x, y))) left = std::min(left, x), right = std::max(right, x);
    ASSERT_LE(left, right) << dpi;
    const int middle = (left + right) / 2;
    int strokes = 0;
    for (int y = 0; y < 40; ++y) strokes += Dark(e.At(middle, y)) && !(y > 0 && Dark(e.At(middle, y - 1)));
    EXPECT_EQ(strokes, 3) << dpi;
    SelectObject(s.dc(), old);
    SelectObject(e.dc(), old);
    DeleteObject(font);
  }
  ASSERT_TRUE(plat::SetScreenDpi(96));
}

// Edges blend with what lies under them on colour surfaces; monochrome
// bitmaps and fonts asking for NONANTIALIASED_QUALITY get whole pixels.
TEST(GdiText, EdgesAreSmoothOnColourSurfacesOnly) {
  auto shades = [](HDC dc, int width, int height, int* ink) {
    std::set<COLORREF> seen;
    *ink = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        seen.insert(c);
        *ink += c != RGB(255, 255, 255);
      }
    return seen;
  };
  int ink = 0;
  {
    ColorSurface s(100, 20);
    HFONT font = DialogFont(96);
    HGDIOBJ old = SelectObject(s.dc(), font);
    SetBkMode(s.dc(), TRANSPARENT);
    ASSERT_TRUE(TextOutW(s.dc(), 0, 0, u"Copies", 6));
    const std::set<COLORREF> seen = shades(s.dc(), 100, 20, &ink);
    EXPECT_GT(seen.size(), 4u) << "grey levels between black and white";
    EXPECT_GT(ink, 20);
    SelectObject(s.dc(), old);
    DeleteObject(font);
  }
  {
    ColorSurface s(100, 20, RGB(0, 0, 255));
    LOGFONTW log = gdi_test::Font(u"MS Shell Dlg", -11);
    log.lfQuality = NONANTIALIASED_QUALITY;
    HFONT font = CreateFontIndirectW(&log);
    HGDIOBJ old = SelectObject(s.dc(), font);
    SetBkMode(s.dc(), TRANSPARENT);
    SetTextColor(s.dc(), RGB(255, 255, 0));
    ASSERT_TRUE(TextOutW(s.dc(), 0, 0, u"Copies", 6));
    EXPECT_EQ(shades(s.dc(), 100, 20, &ink), (std::set<COLORREF>{RGB(0, 0, 255), RGB(255, 255, 0)}));
    SelectObject(s.dc(), old);
    DeleteObject(font);
  }
  {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    DeleteDC(screen);
    HBITMAP mono = CreateBitmap(100, 20, 1, 1, nullptr);
    HGDIOBJ old_bitmap = SelectObject(dc, mono);
    RECT all{0, 0, 100, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HFONT font = DialogFont(96);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    ASSERT_TRUE(TextOutW(dc, 0, 0, u"Copies", 6));
    EXPECT_EQ(shades(dc, 100, 20, &ink), (std::set<COLORREF>{RGB(0, 0, 0), RGB(255, 255, 255)}));
    EXPECT_GT(ink, 20);
    SelectObject(dc, old);
    SelectObject(dc, old_bitmap);
    DeleteObject(font);
    DeleteObject(mono);
    DeleteDC(dc);
  }
}

TEST(GdiText, RotatedTextDrawsAlongItsBaseline) {
  // 90 degrees: the run goes up from (20, 90), its cell to the right of
  // the baseline's start; "Copies" advances 38 at -11.
  ColorSurface s(60, 100);
  LOGFONTW log = gdi_test::Font(u"MS Shell Dlg", -11);
  log.lfEscapement = 900;
  HFONT font = CreateFontIndirectW(&log);
  HGDIOBJ old = SelectObject(s.dc(), font);
  SetBkMode(s.dc(), TRANSPARENT);
  ASSERT_TRUE(TextOutW(s.dc(), 20, 90, u"Copies", 6));
  int ink = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 60; ++x)
      if (s.At(x, y) != RGB(255, 255, 255)) {
        ++ink;
        EXPECT_TRUE(x >= 20 && x < 20 + 13 && y >= 90 - 38 && y < 90) << x << "," << y;
      }
  EXPECT_GT(ink, 40);
  SelectObject(s.dc(), old);
  DeleteObject(font);
}

TEST(GdiText, AlignmentAndEllipsis) {
  ColorSurface s(200, 60);
  HFONT font = gdi_test::MakeFont(u"Tahoma", -16);  // height 19, 'a' 8
  HGDIOBJ old = SelectObject(s.dc(), font);
  SetBkMode(s.dc(), TRANSPARENT);
  RECT r{0, 0, 100, 59};
  // Centred both ways: the run starts at (100 - 32) / 2 and (59 - 19) / 2.
  EXPECT_EQ(DrawTextW(s.dc(), u"aaaa", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER), 20 + 19);
  auto runs = plat::gdi::TextRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].bounds.left, 34);
  EXPECT_EQ(runs[0].bounds.top, 20);
  // An end ellipsis keeps what fits with "..." (dots 4 pixels each).
  plat::gdi::ClearTextRuns();
  RECT narrow{0, 0, 40, 20};
  DrawTextW(s.dc(), u"aaaaaaaa", -1, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS);
  runs = plat::gdi::TextRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, u"aaa...");  // 24 + 12 <= 40 < 32 + 12
  // A word ellipsis cuts at a word.
  plat::gdi::ClearTextRuns();
  RECT words{0, 0, 60, 20};
  DrawTextW(s.dc(), u"aa aa aaaa", -1, &words, DT_SINGLELINE | DT_WORD_ELLIPSIS);
  runs = plat::gdi::TextRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, u"aa aa...");  // 16 + 5 + 16 + 12 = 49
  SelectObject(s.dc(), old);
  DeleteObject(font);
}

TEST(GdiText, TextIntoPathStaysInsideItsCell) {
  ColorSurface s(100, 100);
  // -20: em 20, height 24; "A" advances 13, "g" 10.
  HFONT font = gdi_test::MakeFont(u"Arial", -20);
  HGDIOBJ old = SelectObject(s.dc(), font);
  SetBkMode(s.dc(), TRANSPARENT);
  ASSERT_TRUE(BeginPath(s.dc()));
  ASSERT_TRUE(TextOutW(s.dc(), 10, 30, u"Ag", 2));
  ASSERT_TRUE(EndPath(s.dc()));
  int n = GetPath(s.dc(), nullptr, nullptr, 0);
  ASSERT_GT(n, 8);
  std::vector<POINT> points(static_cast<std::size_t>(n));
  std::vector<BYTE> types(static_cast<std::size_t>(n));
  EXPECT_EQ(GetPath(s.dc(), points.data(), types.data(), n - 1), -1);  // too small a buffer
  ASSERT_EQ(GetPath(s.dc(), points.data(), types.data(), n), n);
  int figures = 0;
  int beziers = 0;
  for (int i = 0; i < n; ++i) {
    EXPECT_GE(points[i].x, 10) << i;
    EXPECT_LE(points[i].x, 10 + 13 + 10) << i;
    EXPECT_GE(points[i].y, 30) << i;
    EXPECT_LE(points[i].y, 30 + 24) << i;
    BYTE type = types[i] & ~PT_CLOSEFIGURE;
    if (type == PT_MOVETO) {
      ++figures;
      EXPECT_EQ(beziers % 3, 0) << i;
      beziers = 0;
      // The figure before this one was closed.
      if (i > 0) {
        EXPECT_TRUE(types[i - 1] & PT_CLOSEFIGURE) << i;
      }
    } else if (type == PT_BEZIERTO) {
      ++beziers;
    } else {
      EXPECT_EQ(type, PT_LINETO) << i;
    }
  }
  EXPECT_EQ(types[0], PT_MOVETO);
  EXPECT_TRUE(types[n - 1] & PT_CLOSEFIGURE);
  EXPECT_GE(figures, 4);  // A and g have two contours each
  auto runs = plat::gdi::TextRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].into_path);
  // Nothing was drawn; filling the path paints only inside the cell.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(s.At(x, y), RGB(255, 255, 255));
  SelectObject(s.dc(), GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(FillPath(s.dc()));
  int ink = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (s.At(x, y) == RGB(0, 0, 0)) {
        ++ink;
        EXPECT_TRUE(x >= 10 && x < 33 && y >= 30 && y < 54) << x << "," << y;
      }
  EXPECT_GT(ink, 50);
  EXPECT_EQ(GetPath(s.dc(), nullptr, nullptr, 0), -1);  // the path is gone
  SelectObject(s.dc(), old);
  DeleteObject(font);
}

TEST(GdiText, ShapesInAPath) {
  ColorSurface s(50, 50);
  ASSERT_TRUE(BeginPath(s.dc()));
  Rectangle(s.dc(), 0, 0, 10, 20);
  Ellipse(s.dc(), 0, 0, 21, 11);
  ASSERT_TRUE(EndPath(s.dc()));
  POINT p[32];
  BYTE t[32];
  ASSERT_EQ(GetPath(s.dc(), p, t, 32), 4 + 13);
  // The rectangle: from the top right corner counter-clockwise, its right and
  // bottom edge inside (compatible mode), closed.
  POINT rect[4] = {{9, 0}, {0, 0}, {0, 19}, {9, 19}};
  BYTE rect_types[4] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p[i].x, rect[i].x) << i;
    EXPECT_EQ(p[i].y, rect[i].y) << i;
    EXPECT_EQ(t[i], rect_types[i]) << i;
  }
  // The ellipse: four Béziers from its right end, back to it, closed.
  EXPECT_EQ(t[4], PT_MOVETO);
  EXPECT_EQ(p[4].x, 20);
  EXPECT_EQ(p[4].y, 5);
  for (int i = 5; i < 16; ++i) EXPECT_EQ(t[i], PT_BEZIERTO) << i;
  EXPECT_EQ(t[16], PT_BEZIERTO | PT_CLOSEFIGURE);
  EXPECT_EQ(p[16].x, p[4].x);
  EXPECT_EQ(p[16].y, p[4].y);
  EXPECT_EQ(p[7].x, 10);  // the top of the ellipse
  EXPECT_EQ(p[7].y, 0);
}

struct Seen {
  std::vector<std::u16string> faces;
  std::vector<std::u16string> full_names;
  std::vector<DWORD> types;
  int stop_after = -1;
};

int CALLBACK Collect(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  auto* seen = reinterpret_cast<Seen*>(data);
  seen->faces.push_back(font->lfFaceName);
  seen->full_names.push_back(reinterpret_cast<const ENUMLOGFONTW*>(font)->elfFullName);
  seen->types.push_back(type);
  return seen->stop_after >= 0 && int(seen->faces.size()) >= seen->stop_after ? 0 : 1;
}

TEST(GdiText, EnumeratesFamiliesOnScreenAndPrinter) {
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  Seen all;
  EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, Collect, reinterpret_cast<LPARAM>(&all)), 1);
  ASSERT_EQ(all.faces.size(), 11u);
  EXPECT_NE(std::find(all.faces.begin(), all.faces.end(), u"Arial"), all.faces.end());
  EXPECT_NE(std::find(all.faces.begin(), all.faces.end(), u"Times New Roman"), all.faces.end());
  for (DWORD type : all.types) EXPECT_EQ(type, DWORD(TRUETYPE_FONTTYPE));
  Seen arial;
  EnumFontFamiliesW(screen, u"arial", Collect, reinterpret_cast<LPARAM>(&arial));
  EXPECT_EQ(arial.full_names,
            (std::vector<std::u16string>{u"Arial", u"Arial Bold", u"Arial Italic", u"Arial Bold Italic"}));
  Seen two;
  two.stop_after = 2;
  EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, Collect, reinterpret_cast<LPARAM>(&two)), 0);
  EXPECT_EQ(two.faces.size(), 2u);
  DeleteDC(screen);

  namespace spl = plat::spooler;
  spl::DriverSpec driver;
  driver.name = u"QV Test Driver";
  driver.driver_file = u"qvui.dll";
  ASSERT_TRUE(spl::InstallDriver(driver));
  spl::PrinterSpec printer;
  printer.name = u"QV Fonts";
  printer.driver = driver.name;
  ASSERT_TRUE(spl::AddPrinter(printer));
  plat::gdi::SetPrinterDeviceFonts(u"QV Fonts", {u"Courier", u"Helvetica"});
  HDC ic = CreateICW(u"WINSPOOL", u"QV Fonts", nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  Seen printer_fonts;
  EnumFontFamiliesW(ic, nullptr, Collect, reinterpret_cast<LPARAM>(&printer_fonts));
  ASSERT_EQ(printer_fonts.faces.size(), 13u);
  EXPECT_EQ(printer_fonts.faces[11], u"Courier");
  EXPECT_EQ(printer_fonts.types[11], DWORD(DEVICE_FONTTYPE));
  EXPECT_EQ(printer_fonts.full_names[12], u"Helvetica");
  DeleteDC(ic);
}

}  // namespace
