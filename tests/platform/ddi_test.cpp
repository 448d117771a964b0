// The DDI stand-in: the objects a driver's drawing entry points receive,
// their services, the engine's recorded fall-backs, the OEM driver helper,
// and the debug output and font families beside them.
#include "platform/winddi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/printoem.h"

namespace {

using namespace plat::ddi;

// Rows are padded to four bytes, and the sign of lDelta tells the direction. Row 0 is the top row
// either way; pvScan0 points at it wherever it lies in memory.
TEST(Ddi, BitmapSurfacesKeepTheirPixelsTopDownAndBottomUp) {
  Surface top = Surface::Bitmap(3, 2, BMF_24BPP);
  SURFOBJ* so = top.get();
  EXPECT_EQ(so->iType, STYPE_BITMAP);
  EXPECT_EQ(so->lDelta, 12);  // 9 bytes padded to 12
  // Two rows of 12 bytes.
  EXPECT_EQ(so->cjBits, 24u);
  EXPECT_EQ(so->pvScan0, so->pvBits);
  top.SetPixel(2, 1, 0x00112233);
  // Row 1 starts at byte 12 and pixel 2 is 2 * 3 = 6 bytes further. The first byte there is blue,
  // the low byte of 0x00112233.
  EXPECT_EQ(static_cast<BYTE*>(so->pvBits)[12 + 6], 0x33);  // blue, green, red in memory
  EXPECT_EQ(top.Pixel(2, 1), 0x00112233u);

  Surface bottom = Surface::Bitmap(10, 3, BMF_1BPP, true);
  SURFOBJ* b = bottom.get();
  // Ten one-bit pixels need 2 bytes, padded to 4; negative because each next row lies lower in
  // memory.
  EXPECT_EQ(b->lDelta, -4);
  EXPECT_EQ(static_cast<BYTE*>(b->pvScan0), static_cast<BYTE*>(b->pvBits) + 8);  // the top row is last in memory
  bottom.SetPixel(1, 0, 1);
  // Pixel 0 is the highest bit (0x80), so pixel 1 is 0x40, in the top row at offset 8.
  EXPECT_EQ(static_cast<BYTE*>(b->pvBits)[8], 0x40);

  // A device surface has no pixel memory. The handle is an arbitrary value that is merely
  // compared.
  Surface device = Surface::Device(100, 200, reinterpret_cast<DHPDEV>(0x1234));
  EXPECT_EQ(device.get()->iType, STYPE_DEVICE);
  EXPECT_EQ(device.get()->dhpdev, reinterpret_cast<DHPDEV>(0x1234));
  EXPECT_EQ(device.get()->pvBits, nullptr);
}

// Enumerates three rectangles through a buffer for two, then takes the same clip as a path and
// follows that path's lifetime.
TEST(Ddi, ClipsEnumerateInBatchesAndHandOutPathsTheEngineDeletes) {
  Clip clip = Clip::Rects({{0, 0, 10, 10}, {20, 0, 30, 5}, {0, 20, 5, 25}});
  CLIPOBJ* co = clip.get();
  EXPECT_EQ(co->iDComplexity, DC_COMPLEX);
  // Bounds are the union: the right edge comes from the second rectangle, the bottom from the
  // third.
  EXPECT_EQ(co->rclBounds.right, 30);
  EXPECT_EQ(co->rclBounds.bottom, 25);
  EXPECT_EQ(CLIPOBJ_cEnumStart(co, TRUE, CT_RECTANGLES, CD_ANY, 0), 3u);
  // A count followed by rectangles, the layout CLIPOBJ_bEnum fills. The size passed in decides the
  // batch: (36 - 4) / 16 = 2 rectangles.
  struct {
    ULONG c;
    RECTL arcl[2];
  } batch;
  EXPECT_TRUE(CLIPOBJ_bEnum(co, sizeof(batch), reinterpret_cast<ULONG*>(&batch)));
  EXPECT_EQ(batch.c, 2u);
  EXPECT_EQ(batch.arcl[1].left, 20);
  // FALSE means that nothing is left after this batch, not that the batch is empty. A caller that
  // stops before using it loses the last rectangle.
  EXPECT_FALSE(CLIPOBJ_bEnum(co, sizeof(batch), reinterpret_cast<ULONG*>(&batch)));
  EXPECT_EQ(batch.c, 1u);
  EXPECT_EQ(batch.arcl[0].top, 20);

  PATHOBJ* po = CLIPOBJ_ppoGetPath(co);
  ASSERT_NE(po, nullptr);
  EXPECT_EQ(clip.LivePaths(), 1);
  PATHOBJ_vEnumStart(po);
  PATHDATA pd;
  int subpaths = 0;
  BOOL more;
  // The last record also comes with FALSE, so it is handled before the condition is tested.
  do {
    more = PATHOBJ_bEnum(po, &pd);
    if (pd.flags & PD_BEGINSUBPATH) {
      ++subpaths;
      // Four corners are enough, since PD_CLOSEFIGURE supplies the fourth side.
      EXPECT_EQ(pd.count, 4u);
      EXPECT_TRUE(pd.flags & PD_CLOSEFIGURE);
    }
  } while (more);
  EXPECT_EQ(subpaths, 3);
  // The path does not go away with the enumeration; it counts as live until it is deleted here.
  EngDeletePath(po);
  EXPECT_EQ(clip.LivePaths(), 0);

  EXPECT_EQ(Clip::Trivial().get()->iDComplexity, DC_TRIVIAL);
  EXPECT_EQ(Clip::Rect({1, 2, 3, 4}).get()->iDComplexity, DC_RECT);
}

// A clip made from a path enumerates the region's rectangles and hands out
// the path itself, its own copy each time, the engine's to delete.
TEST(Ddi, AClipMadeFromAPathHandsOutThatPath) {
  Path outline;
  // Path coordinates are in sixteenths of a pixel, so 160 is 10 pixels, while the clip's
  // rectangles below are in whole pixels.
  outline.MoveTo(0, 0).BezierTo({160, 0}, {160, 160}, {0, 160}).Close();
  // The rectangles are passed in beside the outline: enumeration of the clip uses the former,
  // CLIPOBJ_ppoGetPath the latter.
  Clip clip = Clip::Outlined({{0, 0, 8, 5}, {0, 5, 6, 10}}, outline);
  CLIPOBJ* co = clip.get();
  EXPECT_EQ(co->iDComplexity, DC_COMPLEX);
  EXPECT_EQ(co->rclBounds.right, 8);
  EXPECT_EQ(co->rclBounds.bottom, 10);
  EXPECT_EQ(CLIPOBJ_cEnumStart(co, TRUE, CT_RECTANGLES, CD_ANY, 0), 2u);

  PATHOBJ* first = CLIPOBJ_ppoGetPath(co);
  PATHOBJ* second = CLIPOBJ_ppoGetPath(co);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Neither the other copy nor the source path, so each can be enumerated and deleted by itself.
  EXPECT_NE(first, second);
  EXPECT_NE(first, outline.get());
  EXPECT_EQ(clip.LivePaths(), 2);
  for (PATHOBJ* po : {first, second}) {
    EXPECT_TRUE(po->fl & PO_BEZIERS);
    PATHOBJ_vEnumStart(po);
    std::vector<POINTFIX> points;
    // Flags are gathered over the records, as the curve and the closing flag need not come in the
    // same one as the start.
    FLONG flags = 0;
    PATHDATA pd;
    BOOL more;
    do {
      more = PATHOBJ_bEnum(po, &pd);
      flags |= pd.flags;
      points.insert(points.end(), pd.pptfx, pd.pptfx + pd.count);
    } while (more);
    EXPECT_TRUE(flags & PD_BEZIERS);
    EXPECT_TRUE(flags & PD_CLOSEFIGURE);
    // The starting point and three Bézier points; closing adds no point.
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[1].x, 160);
    EXPECT_EQ(points[3].y, 160);
  }
  EngDeletePath(first);
  EngDeletePath(second);
  EXPECT_EQ(clip.LivePaths(), 0);
}

// One path with a closed triangle of lines and an open figure that mixes a curve with a line,
// which shows where records are split.
TEST(Ddi, PathsEnumerateSubpathsLinesAndBeziersIn28Point4) {
  Path path;
  path.MoveTo(16, 32).LineTo(160, 32).LineTo(160, 320).Close();
  path.MoveTo(0, 0).BezierTo({16, 0}, {32, 16}, {32, 32}).LineTo(48, 48);
  PATHOBJ* po = path.get();
  EXPECT_TRUE(po->fl & PO_BEZIERS);
  EXPECT_EQ(po->cCurves, 6u);  // 3 + 1 (start) + 1 Bézier + 1 line

  PATHOBJ_vEnumStart(po);
  std::vector<PATHDATA> records;
  std::vector<std::vector<POINTFIX>> points;
  PATHDATA pd;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(po, &pd);
    records.push_back(pd);
    // PATHDATA holds just a pointer to its points, so they are copied while the record is current.
    points.emplace_back(pd.pptfx, pd.pptfx + pd.count);
  } while (more);
  // The triangle takes one record. The second figure takes three, because PD_BEZIERS holds for a
  // whole record: the start, the curve and the line cannot share one.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].flags, static_cast<FLONG>(PD_BEGINSUBPATH | PD_RESETSTYLE | PD_ENDSUBPATH | PD_CLOSEFIGURE));
  EXPECT_EQ(records[0].count, 3u);
  EXPECT_EQ(points[0][2].y, 320);
  EXPECT_EQ(records[1].flags, static_cast<FLONG>(PD_BEGINSUBPATH | PD_RESETSTYLE));
  EXPECT_EQ(records[1].count, 1u);
  EXPECT_EQ(records[2].flags, static_cast<FLONG>(PD_BEZIERS));
  EXPECT_EQ(records[2].count, 3u);
  // Only the last record of a figure carries PD_ENDSUBPATH, and this one has no PD_CLOSEFIGURE
  // since the figure stays open.
  EXPECT_EQ(records[3].flags, static_cast<FLONG>(PD_ENDSUBPATH));
  EXPECT_EQ(points[3][0].x, 48);

  RECTFX bounds;
  PATHOBJ_vGetBounds(po, &bounds);
  EXPECT_EQ(bounds.xLeft, 0);
  // From the triangle's corner at (160, 320); the left edge of 0 comes from the second figure.
  EXPECT_EQ(bounds.yBottom, 320);

  // A limit of two points cuts the first subpath in two records.
  Path limited;
  // Three points under a limit of two give records of 2 and 1. The begin flags go with the first
  // and the end flag with the last.
  limited.MoveTo(0, 0).LineTo(16, 0).LineTo(16, 16).EnumLimit(2);
  PATHOBJ_vEnumStart(limited.get());
  EXPECT_TRUE(PATHOBJ_bEnum(limited.get(), &pd));
  EXPECT_EQ(pd.count, 2u);
  EXPECT_EQ(pd.flags, static_cast<FLONG>(PD_BEGINSUBPATH | PD_RESETSTYLE));
  EXPECT_FALSE(PATHOBJ_bEnum(limited.get(), &pd));
  EXPECT_EQ(pd.count, 1u);
  EXPECT_EQ(pd.flags, static_cast<FLONG>(PD_ENDSUBPATH));
}

TEST(Ddi, TransformsGiveTheirComplexityAndApplyToVectors) {
  XFORML m;
  EXPECT_EQ(XFORMOBJ_iGetXform(Xform().get(), &m), static_cast<ULONG>(GX_IDENTITY));
  EXPECT_EQ(XFORMOBJ_iGetXform(Xform({1, 0, 0, 1, 5, 0}).get(), &m), static_cast<ULONG>(GX_OFFSET));
  EXPECT_EQ(XFORMOBJ_iGetXform(Xform({2, 0, 0, 3, 0, 0}).get(), &m), static_cast<ULONG>(GX_SCALE));
  // The entries are eM11, eM12, eM21, eM22 and the offsets, so x contributes to the new y by -1.
  Xform turn({0, -1, 1, 0, 0, 0});  // a quarter turn
  EXPECT_EQ(XFORMOBJ_iGetXform(turn.get(), &m), static_cast<ULONG>(GX_GENERAL));
  EXPECT_EQ(m.eM12, -1.0f);
  // y' = 4096 * -1 = -4096 and x' = 4096 * 0 = 0. The inverse then has to lead back to (4096, 0).
  POINTL in{4096, 0}, out{};
  ASSERT_TRUE(XFORMOBJ_bApplyXform(turn.get(), XF_LTOL, 1, &in, &out));
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, -4096);
  POINTL back{};
  ASSERT_TRUE(XFORMOBJ_bApplyXform(turn.get(), XF_INV_LTOL, 1, &out, &back));
  EXPECT_EQ(back.x, 4096);
  EXPECT_EQ(back.y, 0);
  // A matrix of zeros has no inverse, so the call reports failure.
  EXPECT_FALSE(XFORMOBJ_bApplyXform(Xform({0, 0, 0, 0, 0, 0}).get(), XF_INV_LTOL, 1, &in, &out));
}

// Plays the driver's part in realising a brush: it takes a block from the brush object and leaves
// in it what it was given, for the test to read back. FALSE reports failure. The block stays with
// the brush and is not freed here.
BOOL RealizeInto(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
  auto* block = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 16));
  if (!block || !target || !pattern) return FALSE;
  block[0] = static_cast<ULONG>(pattern->sizlBitmap.cx);
  block[1] = hatch;
  // Colour 1 of the pattern goes through the translation; with the table of the test below that
  // gives 0xFFFFFF.
  block[2] = XLATEOBJ_iXlate(xlate, 1);
  return TRUE;
}

TEST(Ddi, BrushesAreSolidOrRealisedOnceThroughTheDriver) {
  Brush solid = Brush::Solid(0x00FF0000);
  EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(solid.get()), 0x00FF0000u);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(solid.get()), nullptr);

  Brush pattern = Brush::Pattern(Surface::Bitmap(8, 8, BMF_1BPP), Xlate::Table({0x000000, 0xFFFFFF}), 6,
                                 Surface::Device(10, 10, nullptr));
  // This value marks a brush that is not solid, which tells a driver to ask for the realised form.
  EXPECT_EQ(pattern.get()->iSolidColor, 0xFFFFFFFFu);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pattern.get()), nullptr);  // no realizer yet
  pattern.SetRealizer(RealizeInto);
  // The first request with a realizer in place runs RealizeInto. The three values show that the
  // pattern's width, the hatch index and the translation reached it.
  auto* realised = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(pattern.get()));
  ASSERT_NE(realised, nullptr);
  EXPECT_EQ(realised[0], 8u);
  EXPECT_EQ(realised[1], 6u);
  EXPECT_EQ(realised[2], 0xFFFFFFu);
  // The same pointer again, without another call: the realisation is kept. The earlier request
  // without a realizer is not counted either.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(pattern.get()), realised);
  EXPECT_EQ(pattern.RealizeCalls(), 1);
}

TEST(Ddi, ColourTranslationsByTableOrFunction) {
  Xlate table = Xlate::Table({0x000000, 0xFFFFFF, 0x0000FF});
  XLATEOBJ* xo = table.get();
  EXPECT_EQ(xo->flXlate & XO_TABLE, static_cast<FLONG>(XO_TABLE));
  EXPECT_EQ(xo->cEntries, 3u);
  EXPECT_EQ(XLATEOBJ_iXlate(xo, 2), 0x0000FFu);
  // The table has entries 0 to 2; an index past its end gives this marker instead of a colour.
  EXPECT_EQ(XLATEOBJ_iXlate(xo, 3), 0xFFFFFFFFu);
  ULONG palette[2];
  EXPECT_EQ(XLATEOBJ_cGetPalette(xo, XO_SRCPALETTE, 2, palette), 2u);
  EXPECT_EQ(palette[1], 0xFFFFFFu);
  // Swaps the lowest and the third byte and keeps the middle one: 0x123456 becomes 0x563412.
  Xlate swap = Xlate::Function([](ULONG c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); });
  EXPECT_EQ(XLATEOBJ_iXlate(swap.get(), 0x00123456), 0x00563412u);
  EXPECT_EQ(XLATEOBJ_iXlate(Xlate::Trivial().get(), 77), 77u);
  // No translation object means that colours pass unchanged.
  EXPECT_EQ(XLATEOBJ_iXlate(nullptr, 5), 5u);
}

// The batches STROBJ_bEnum hands out, from the start.
std::vector<std::vector<GLYPHPOS>> Batches(STROBJ* so) {
  std::vector<std::vector<GLYPHPOS>> batches;
  STROBJ_vEnumStart(so);
  // The last batch comes together with FALSE, so it is stored before the condition is tested
  // again.
  for (BOOL more = TRUE; more;) {
    ULONG count = 0;
    GLYPHPOS* gp = nullptr;
    more = STROBJ_bEnum(so, &count, &gp);
    // Without an array there is nothing to copy, whatever the return value says.
    if (!gp) break;
    // Copies the positions; a pgdf inside them still points at data the caller does not own.
    batches.emplace_back(gp, gp + count);
  }
  return batches;
}

// Two fonts: a fixed-pitch one at one pixel per font unit for exact metrics, and a bold one at 40
// pixels for the transform, the bitmaps and the file.
TEST(Ddi, FontsOverATrueTypeFileGiveMetricsGlyphBitsAndTheFile) {
  Font::Spec spec;
  spec.file = DejaVuFile("DejaVuSansMono.ttf");
  spec.em_pixels = 2048;  // one pixel a font unit: advances are the font's own
  Font mono(spec);
  ASSERT_TRUE(mono.ok());
  IFIMETRICS* ifi = FONTOBJ_pifi(mono.get());
  ASSERT_NE(ifi, nullptr);
  // The names in IFIMETRICS are byte offsets from its start, hence the step through BYTE before
  // the cast to text.
  const auto* face = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName);
  EXPECT_EQ(std::u16string(face), u"DejaVu Sans Mono");
  EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);
  EXPECT_EQ(ifi->usWinWeight, 400);
  EXPECT_EQ(ifi->fsSelection & (FM_SEL_BOLD | FM_SEL_ITALIC), 0);
  // Fixed pitch: every advance is the average width.
  EXPECT_EQ(mono.Advance(mono.GlyphOf(U'i')), ifi->fwdAveCharWidth);
  EXPECT_EQ(mono.Advance(mono.GlyphOf(U'W')), ifi->fwdAveCharWidth);

  Font sans = Font::Load(DejaVuFile("DejaVuSans-Bold.ttf"), 40);
  IFIMETRICS* bold = FONTOBJ_pifi(sans.get());
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->usWinWeight, 700);
  EXPECT_TRUE(bold->fsSelection & FM_SEL_BOLD);
  EXPECT_EQ(sans.get()->flFontType & FO_TYPE_TRUETYPE, static_cast<FLONG>(FO_TYPE_TRUETYPE));
  // A proportional face, in contrast to the fixed pitch above.
  EXPECT_GT(sans.Advance(sans.GlyphOf(U'm')), sans.Advance(sans.GlyphOf(U'i')));

  // The transform maps font units to device pixels: 40 / 2048 on the axes.
  XFORML m;
  EXPECT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(sans.get()), &m), static_cast<ULONG>(GX_SCALE));
  EXPECT_FLOAT_EQ(m.eM11, 40.0f / 2048.0f);

  // Glyph bits: an "l" is one solid bar of about the ascender's height above the baseline.
  HGLYPH l = sans.GlyphOf(U'l');
  PVOID data = nullptr;
  // The call returns the number of glyphs served and sets data to GLYPHDATA records, whose bitmap
  // is reached through gdf.
  ASSERT_EQ(FONTOBJ_cGetGlyphs(sans.get(), FO_GLYPHBITS, 1, &l, &data), 1u);
  auto* glyph = static_cast<GLYPHDATA*>(data);
  GLYPHBITS* bits = glyph->gdf.pgb;
  ASSERT_NE(bits, nullptr);
  // Limits instead of an exact height leave room for the rasteriser's rounding.
  EXPECT_GT(bits->sizlBitmap.cy, 25);
  EXPECT_LT(bits->sizlBitmap.cy, 35);
  // The origin is the bitmap's top left corner relative to the baseline, with y downwards. At -cy
  // the lower edge lies on the baseline.
  EXPECT_EQ(bits->ptlOrigin.y, -bits->sizlBitmap.cy);  // it stands on the baseline
  // Glyph rows are padded to whole bytes, not to four bytes like the surfaces above.
  const int row_bytes = (bits->sizlBitmap.cx + 7) / 8;
  const BYTE* middle = bits->aj + row_bytes * (bits->sizlBitmap.cy / 2);
  EXPECT_EQ(middle[0] & 0x80, 0x80);  // the bar fills the bitmap's width
  // Advance and GlyphOf were called before and do not count; the one FONTOBJ_cGetGlyphs call does.
  EXPECT_EQ(sans.GlyphRequests(), 1);

  ULONG size = 0;
  const BYTE* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(sans.get(), &size));
  std::ifstream in(DejaVuFile("DejaVuSans-Bold.ttf"), std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<char> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(size, expected.size());
  EXPECT_EQ(std::memcmp(file, expected.data(), size), 0);
  EXPECT_EQ(FONTOBJ_pifi(nullptr), nullptr);
}

// The same text twice: first with the whole array in pgp, then with a null pgp, where a driver has
// to fetch the glyphs through STROBJ_bEnum.
TEST(Ddi, GlyphRunsPlaceGlyphsByAdvanceWithOrWithoutTheArray) {
  Font font = Font::Load(DejaVuFile(), 30);
  GlyphRun::Spec spec;
  spec.text = u"Hello";
  spec.origin = {100, 200};
  GlyphRun with(font, spec);
  STROBJ* so = with.get();
  ASSERT_EQ(so->cGlyphs, 5u);
  ASSERT_NE(so->pgp, nullptr);
  EXPECT_EQ(std::u16string(so->pwszOrg), u"Hello");
  EXPECT_EQ(so->pgp[0].ptl.x, 100);
  // Each glyph starts where the advance of the one before it ends.
  EXPECT_EQ(so->pgp[1].ptl.x, 100 + font.Advance(font.GlyphOf(U'H')));
  EXPECT_EQ(so->pgp[4].ptl.y, 200);
  EXPECT_EQ(so->pgp[2].hg, font.GlyphOf(U'l'));
  // The background box reaches both above and below the baseline at 200.
  EXPECT_LT(so->rclBkGround.top, 200);
  EXPECT_GT(so->rclBkGround.bottom, 200);

  spec.glyph_array = false;
  spec.batch = 2;
  spec.glyph_bits = true;
  GlyphRun batched(font, spec);
  EXPECT_EQ(batched.get()->pgp, nullptr);
  std::vector<ULONG> counts;
  for (const std::vector<GLYPHPOS>& batch : Batches(batched.get())) {
    counts.push_back(static_cast<ULONG>(batch.size()));
    for (const GLYPHPOS& gp : batch) EXPECT_NE(gp.pgdf, nullptr);
  }
  // Five glyphs in batches of two leave one for the last.
  EXPECT_EQ(counts, (std::vector<ULONG>{2, 2, 1}));
}

// A font added from memory (a document's embedded font programme): FreeType
// reads the bytes the caller holds, the driver gets those very bytes, and
// IFIMETRICS names the font by the face it was added under.
TEST(Ddi, FontsFromBytesInMemoryServeThoseBytesUnderTheirFaceName) {
  std::ifstream in(DejaVuFile("DejaVuSans-Bold.ttf"), std::ios::binary);
  auto bytes =
      std::make_shared<const std::vector<BYTE>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Stops here if the file could not be read; an empty vector would make the checks below fail for
  // the wrong reason.
  ASSERT_GT(bytes->size(), 10000u);
  Font::Spec spec;
  // A path that cannot be opened: the font can load only if the bytes win over the file name.
  spec.file = "/nonexistent/never-read.ttf";
  spec.data = bytes;
  spec.face_name = u"ABCDEF+Embedded";
  spec.em_pixels = 2048;
  Font font(spec);
  ASSERT_TRUE(font.ok());
  ULONG size = 0;
  EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(font.get(), &size), bytes->data());  // not a copy
  EXPECT_EQ(size, bytes->size());
  IFIMETRICS* ifi = FONTOBJ_pifi(font.get());
  ASSERT_NE(ifi, nullptr);
  // Turns an offset within IFIMETRICS into the text it leads to.
  auto name = [ifi](PTRDIFF at) {
    return std::u16string(reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + at));
  };
  EXPECT_EQ(name(ifi->dpwszFaceName), u"ABCDEF+Embedded");
  EXPECT_EQ(name(ifi->dpwszFamilyName), u"ABCDEF+Embedded");
  EXPECT_EQ(name(ifi->dpwszUniqueName), u"ABCDEF+Embedded");
  EXPECT_EQ(name(ifi->dpwszStyleName), u"Bold");  // the font's own
  EXPECT_EQ(ifi->usWinWeight, 700);
  // The same bytes at another size: a second realisation shares them.
  spec.em_pixels = 20;
  Font small(spec);
  // The em size changes the realisation, not the bytes, so the pointer is still the caller's own.
  EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(small.get(), &size), bytes->data());
  // Bytes that are no font: nothing is served but the bytes themselves.
  spec.data = std::make_shared<const std::vector<BYTE>>(std::vector<BYTE>{1, 2, 3, 4});
  // Construction goes through even for bytes that are no font. Callers learn of it from ok(), and
  // the metrics are null.
  Font broken(spec);
  EXPECT_FALSE(broken.ok());
  EXPECT_EQ(FONTOBJ_pifi(broken.get()), nullptr);
}

// Glyph-index text as GDI hands it over: the caller's handles at the
// caller's positions, their indices in pwszOrg, SO_GLYPHINDEX_TEXTOUT set and
// the default placement not; the background box holds every glyph's cell.
TEST(Ddi, GlyphRunsOfHandlesKeepEachGlyphsOwnPosition) {
  Font font = Font::Load(DejaVuFile(), 30);
  const HGLYPH h = font.GlyphOf(U'H'), i = font.GlyphOf(U'i');
  GlyphRun::Spec spec;
  spec.text = u"ignored";
  // The third glyph lies to the left of and below the first, so neither the box nor the positions
  // can be derived from the order of the glyphs.
  spec.glyphs = {{h, {100, 200}}, {i, {180, 150}}, {h, {90, 210}}};
  GlyphRun run(font, spec);
  STROBJ* so = run.get();
  ASSERT_EQ(so->cGlyphs, 3u);
  ASSERT_NE(so->pgp, nullptr);
  EXPECT_EQ(so->pgp[0].hg, h);
  EXPECT_EQ(so->pgp[1].hg, i);
  EXPECT_EQ(so->pgp[1].ptl.x, 180);
  EXPECT_EQ(so->pgp[1].ptl.y, 150);
  EXPECT_EQ(so->pgp[2].ptl.x, 90);
  EXPECT_EQ(so->pgp[2].ptl.y, 210);
  // With explicit glyphs the string holds their indices, and the text set in the spec does not
  // appear.
  EXPECT_EQ(so->pwszOrg[0], static_cast<WCHAR>(h));
  EXPECT_EQ(so->pwszOrg[1], static_cast<WCHAR>(i));
  EXPECT_EQ(so->flAccel, static_cast<FLONG>(SO_HORIZONTAL | SO_GLYPHINDEX_TEXTOUT));
  // No fixed increment: each position has to be read from the array.
  EXPECT_EQ(so->ulCharInc, 0u);
  // DejaVu Sans: ascent 1901 and descent 483 of 2048 units; at 30 pixels
  // 27.8 and 7.1 pixels.
  EXPECT_EQ(so->rclBkGround.left, 90);
  // The highest baseline, 150, less the ascent of 27.8 rounded to 28. The bottom is the lowest
  // baseline, 210, plus 7.
  EXPECT_EQ(so->rclBkGround.top, 150 - 28);
  EXPECT_EQ(so->rclBkGround.bottom, 210 + 7);
  // Compared with the advance of a W, though the rightmost glyph is a narrow i.
  EXPECT_GE(so->rclBkGround.right, 180 + font.Advance(font.GlyphOf(U'W')));

  // Without the array, in batches of two, each with its glyph bits.
  spec.glyph_array = false;
  spec.batch = 2;
  spec.glyph_bits = true;
  GlyphRun batched(font, spec);
  EXPECT_EQ(batched.get()->pgp, nullptr);
  std::vector<GLYPHPOS> seen;
  for (const std::vector<GLYPHPOS>& batch : Batches(batched.get())) {
    EXPECT_LE(batch.size(), 2u);
    seen.insert(seen.end(), batch.begin(), batch.end());
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].ptl.x, 90);
  EXPECT_EQ(seen[1].ptl.y, 150);
  for (const GLYPHPOS& gp : seen) {
    ASSERT_NE(gp.pgdf, nullptr);
    // The same bitmap pointer the font gives out, not a copy for the run.
    EXPECT_EQ(gp.pgdf->pgb, font.Bits(gp.hg));
  }
}

// Each fall-back called here leaves a record of its arguments and returns TRUE unless a result was
// set for its name. EngEraseSurface also changes the pixels.
TEST(Ddi, EngineFallBacksAreRecordedAndAnswerAsSet) {
  Surface target = Surface::Bitmap(4, 4, BMF_32BPP);
  RECTL rect{1, 1, 3, 2};
  POINTL from{0, 0};
  EXPECT_TRUE(
      EngBitBlt(target.get(), nullptr, nullptr, nullptr, nullptr, &rect, &from, nullptr, nullptr, nullptr, 0xF0F0));
  plat::ddi::SetEngResult("EngLineTo", FALSE);
  EXPECT_FALSE(EngLineTo(target.get(), nullptr, nullptr, 0, 0, 3, 3, nullptr, 0x0D0D));
  EXPECT_TRUE(EngEraseSurface(target.get(), &rect, 0x00FFFFFF));
  auto calls = EngCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].name, "EngBitBlt");
  EXPECT_EQ(calls[0].rop4, 0xF0F0u);
  EXPECT_EQ(calls[0].destination_rect->right, 3);
  // EngLineTo is recorded although it was told to fail; its two end points are kept as plain
  // values.
  EXPECT_EQ(calls[1].values, (std::vector<LONG>{0, 0, 3, 3}));
  EXPECT_EQ(calls[2].mode, 0x00FFFFFFu);
  // The erase filled the rectangle and nothing else.
  EXPECT_EQ(target.Pixel(1, 1), 0x00FFFFFFu);
  EXPECT_EQ(target.Pixel(2, 1), 0x00FFFFFFu);
  EXPECT_EQ(target.Pixel(3, 1), 0u);
  EXPECT_EQ(target.Pixel(1, 2), 0u);
  // Clears the records and also the FALSE set for EngLineTo, which succeeds again below.
  plat::ResetAll();
  EXPECT_TRUE(EngCalls().empty());
  EXPECT_TRUE(EngLineTo(target.get(), nullptr, nullptr, 0, 0, 1, 1, nullptr, 0));
}

TEST(Ddi, GlyphSetsOfACodePageAndEngineMemory) {
  // 0xE0 characters from 0x20 on, which is bytes 0x20 to 0xFF.
  FD_GLYPHSET* set = EngComputeGlyphSet(1252, 0x20, 0xE0);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(plat::ddi::LiveEngBlocks(), 1);
  EXPECT_EQ(set->flAccel, static_cast<FLONG>(GS_8BIT_HANDLES));
  // The euro sign is byte 0x80 of code page 1252.
  HGLYPH euro = HGLYPH_INVALID;
  ULONG total = 0;
  for (ULONG r = 0; r < set->cRuns; ++r) {
    const WCRUN& run = set->awcrun[r];
    total += run.cGlyphs;
    // A run covers wcLow up to but not including wcLow + cGlyphs, and phg is indexed by the
    // distance from wcLow. The handle found is the character's byte in the code page.
    if (run.wcLow <= 0x20AC && 0x20AC < run.wcLow + run.cGlyphs) euro = run.phg[0x20AC - run.wcLow];
    if (r) {
      // Runs must ascend by code point, although the bytes of the code page do not.
      EXPECT_GT(run.wcLow, set->awcrun[r - 1].wcLow);
    }
  }
  EXPECT_EQ(euro, 0x80u);
  EXPECT_EQ(total, set->cGlyphsSupported);
  EXPECT_EQ(set->awcrun[0].wcLow, u' ');
  // The set is engine memory and the caller's to free; the live count drops back to zero.
  EngFreeMem(set);
  EXPECT_EQ(plat::ddi::LiveEngBlocks(), 0);

  HPALETTE palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  EXPECT_EQ(plat::ddi::LivePalettes(), 1);
  EXPECT_TRUE(EngDeletePalette(palette));
  // The handle is gone after the first call, so deleting it again is refused.
  EXPECT_FALSE(EngDeletePalette(palette));

  char text[8] = {};
  ULONG bytes = 0;
  WCHAR wide[] = u"Ab\u00e9";
  // The last argument is in bytes: three UTF-16 units make 6. Each becomes one byte in the output.
  EngUnicodeToMultiByteN(text, sizeof(text), &bytes, wide, 6);
  EXPECT_EQ(bytes, 3u);
  EXPECT_EQ(std::string(text, 3), "Ab\xE9");
}

TEST(Ddi, TheOemDriverHelperKeepsSpoolWritesAndWritesShortOnDemand) {
  // Reference counted, so it lives on the heap and ends with its last Release: one for the
  // reference from QueryInterface, one for its own.
  auto* helper = new OemDriverHelper;
  void* asked = nullptr;
  ASSERT_EQ(helper->QueryInterface(IID_IPrintOemDriverUni, &asked), S_OK);
  EXPECT_EQ(asked, static_cast<IPrintOemDriverUni*>(helper));
  helper->Release();
  // Makes the second write take a single byte.
  helper->ShortWrite(2, 1);
  BYTE data[] = {10, 20, 30};
  DWORD result = 0;
  EXPECT_EQ(helper->DrvWriteSpoolBuf(nullptr, data, 3, &result), S_OK);
  EXPECT_EQ(result, 3u);
  // A short write still returns S_OK, so a caller has to compare the result with the size it asked
  // for.
  EXPECT_EQ(helper->DrvWriteSpoolBuf(nullptr, data, 2, &result), S_OK);
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(helper->DrvWriteSpoolBuf(nullptr, data + 2, 1, &result), S_OK);
  // The second write left 10 and lost its 20; the third added 30. WriteSizes below keeps the sizes
  // asked for, not those written.
  EXPECT_EQ(helper->Spooled(), (std::vector<BYTE>{10, 20, 30, 10, 30}));
  EXPECT_EQ(helper->WriteSizes(), (std::vector<DWORD>{3, 2, 1}));
  INT moved = 0;
  // Helper methods other than the spool write, such as this one, answer E_NOTIMPL and are counted.
  EXPECT_EQ(helper->DrvXMoveTo(nullptr, 5, 0, &moved), E_NOTIMPL);
  EXPECT_EQ(helper->OtherCalls(), 1);
  helper->Release();
}

TEST(Ddi, DebugOutputIsKeptInOrderUntilAReset) {
  OutputDebugStringW(u"UI Process attach.\n");
  OutputDebugStringA("plain");
  OutputDebugStringW(nullptr);
  // Narrow text is kept widened, and a null string as an empty entry, so the calls can still be
  // counted.
  EXPECT_EQ(plat::DebugOutput(), (std::vector<std::u16string>{u"UI Process attach.\n", u"plain", u""}));
  EXPECT_FALSE(IsDebuggerPresent());
  plat::SetDebuggerPresent(true);
  EXPECT_TRUE(IsDebuggerPresent());
  plat::ResetAll();
  EXPECT_TRUE(plat::DebugOutput().empty());
  EXPECT_FALSE(IsDebuggerPresent());
}

// The data parameter carries a pointer to the caller's vector. Returning 1 lets the enumeration go
// on; 0 would stop it.
int CALLBACK CollectFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  auto* seen = reinterpret_cast<std::vector<std::pair<std::u16string, DWORD>>*>(data);
  seen->emplace_back(font->lfFaceName, type);
  return 1;
}

TEST(Ddi, FontFamiliesEnumerateFromTheListATestSets) {
  plat::gdi::SetFontFamilies({{u"QV Serif", false, FF_ROMAN, TRUETYPE_FONTTYPE},
                              {u"QV Raster", true, FF_MODERN, RASTER_FONTTYPE},
                              {u"QV Sans", false, FF_SWISS, TRUETYPE_FONTTYPE}});
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  std::vector<std::pair<std::u16string, DWORD>> seen;
  // The function returns the last value of the callback, here 1.
  EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, CollectFamily, reinterpret_cast<LPARAM>(&seen)), 1);
  EXPECT_EQ(seen,
            (std::vector<std::pair<std::u16string, DWORD>>{
                {u"QV Serif", TRUETYPE_FONTTYPE}, {u"QV Raster", RASTER_FONTTYPE}, {u"QV Sans", TRUETYPE_FONTTYPE}}));
  seen.clear();
  // With a name, the search ignores case and lists the styles of that one family instead of the
  // families.
  EnumFontFamiliesW(screen, u"qv sans", CollectFamily, reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen.size(), 4u);  // its four styles
  // The list set above outlives the calls, so it is put back before the final count.
  plat::gdi::ResetFontFamilies();
  seen.clear();
  EnumFontFamiliesW(screen, nullptr, CollectFamily, reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen.size(), 11u);  // the model's families again
  DeleteDC(screen);
}

}  // namespace

// Stands outside the unnamed namespace, yet the plat::ddi names still resolve, because the
// using-directive inside it carries over to the enclosing scope.
TEST(Ddi, EllipsePathsAndRealisedBrushes) {
  Path ellipse;
  // Unlike MoveTo and LineTo, this takes whole pixels: 10 by 20 gives bounds of 160 by 320
  // sixteenths.
  ellipse.Ellipse(0, 0, 10, 20);
  EXPECT_EQ(ellipse.get()->fl, static_cast<FLONG>(PO_ELLIPSE | PO_BEZIERS));
  RECTFX bounds{};
  PATHOBJ_vGetBounds(ellipse.get(), &bounds);
  EXPECT_EQ(bounds.xLeft, 0);
  EXPECT_EQ(bounds.yTop, 0);
  EXPECT_EQ(bounds.xRight, 160);
  EXPECT_EQ(bounds.yBottom, 320);
  PATHOBJ_vEnumStart(ellipse.get());
  PATHDATA start{}, curves{};
  ASSERT_TRUE(PATHOBJ_bEnum(ellipse.get(), &start));
  EXPECT_FALSE(PATHOBJ_bEnum(ellipse.get(), &curves));
  EXPECT_EQ(start.count, 1u);
  // Four curves of three points each; the starting point came alone in the record before.
  EXPECT_EQ(curves.count, 12u);
  EXPECT_EQ(curves.flags & (PD_BEZIERS | PD_CLOSEFIGURE | PD_ENDSUBPATH),
            static_cast<FLONG>(PD_BEZIERS | PD_CLOSEFIGURE | PD_ENDSUBPATH));

  // Made from finished bytes, so the request below returns them without a realizer.
  Brush realized = Brush::Realized({1, 2, 3, 4});
  EXPECT_EQ(realized.get()->iSolidColor, 0xFFFFFFFFu);
  const auto* record = static_cast<const BYTE*>(BRUSHOBJ_pvGetRbrush(realized.get()));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record[3], 4);
  // No bytes at all stands for a realisation that failed: the request gives null.
  Brush failed = Brush::Realized({});
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(failed.get()), nullptr);
}
