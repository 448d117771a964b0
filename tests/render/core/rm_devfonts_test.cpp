// Device fonts: the bounded reader of a font record's metrics and its
// widths, the blocks offered to the engine (IFIMETRICS, widths, kerning
// pairs), the matching against installed TrueType families, the default
// device font of DEVINFO and the DrvQueryFontData answers.
#include "render/core/rm_devfonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/memory.h"
#include "platform/profile.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_lifecycle.h"
#include "render/core/rm_settings.h"
#include "rm_test_util.h"
#include "support/description_test_util.h"
#include "support/devdata_writer.h"
#include "support/forms_printer_util.h"

namespace qvtest {
namespace {

using devdata::Fields;
using devdata::Pair;

// A font record's metrics block, laid out field by field.
struct FontSpec {
  std::string face = "Courier";
  std::string family = "Courier";
  std::string id = "1A";
  WORD weight = 400;
  BYTE charset = 0;
  BYTE pitch_family = 0x31;  // FF_MODERN, variable pitch
  WORD average = 600, maximum = 650;
  BYTE first = 32, last = 126, default_char = 0, break_char = 0;
  SHORT ascent = 800, second = 150, third = 200;
  BYTE underline = 0, strike = 0, italic = 0;
  WORD aspect_x = 600, aspect_y = 300;
  std::vector<WORD> widths;  // first..last; empty: no width table
  std::vector<std::pair<std::string, SHORT>> kerning;
  std::vector<std::pair<WORD, WORD>> pairs;                  // width extension: code, width (sorted)
  std::vector<std::array<WORD, 3>> ranges;                   // first, last, width
  std::vector<std::pair<WORD, std::vector<WORD>>> segments;  // first code, widths
  bool extension = false;
  SHORT metrics[26] = {};
};

void Put16(std::string& s, std::size_t at, DWORD v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::size_t at, DWORD v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}
// Appends bytes and answers their offset from byte 6.
std::size_t Append(std::string& s, const std::string& bytes) {
  const std::size_t at = s.size();
  s += bytes;
  return at - 6;
}
std::string Words(const std::vector<WORD>& words) {
  std::string s(2 * words.size(), '\0');
  for (std::size_t i = 0; i < words.size(); ++i) Put16(s, 2 * i, words[i]);
  return s;
}

std::string BuildRecord(const FontSpec& f) {
  std::string s(87, '\0');
  Put16(s, 10, f.aspect_y);
  Put16(s, 12, f.aspect_x);
  Put16(s, 14, static_cast<WORD>(f.ascent));
  Put16(s, 16, static_cast<WORD>(f.second));
  Put16(s, 18, static_cast<WORD>(f.third));
  s[20] = static_cast<char>(f.italic);
  s[21] = static_cast<char>(f.underline);
  s[22] = static_cast<char>(f.strike);
  Put16(s, 23, f.weight);
  s[25] = static_cast<char>(f.charset);
  s[30] = static_cast<char>(f.pitch_family);
  Put16(s, 31, f.average);
  Put16(s, 33, f.maximum);
  s[35] = static_cast<char>(f.first);
  s[36] = static_cast<char>(f.last);
  s[37] = static_cast<char>(f.default_char);
  s[38] = static_cast<char>(f.break_char);
  Put32(s, 45, static_cast<DWORD>(Append(s, f.face + '\0' + f.family + '\0')));
  Put32(s, 79, static_cast<DWORD>(Append(s, f.id + '\0')));
  std::vector<WORD> metrics(std::begin(f.metrics), std::end(f.metrics));
  Put32(s, 59, static_cast<DWORD>(Append(s, Words(metrics))));
  if (!f.widths.empty()) Put32(s, 63, static_cast<DWORD>(Append(s, Words(f.widths))));
  if (!f.kerning.empty()) {
    std::string table = Words({static_cast<WORD>(f.kerning.size())});
    for (const auto& [chars, amount] : f.kerning) table += chars + Words({static_cast<WORD>(amount)});
    Put32(s, 71, static_cast<DWORD>(Append(s, table)));
  }
  if (f.extension) {
    const std::size_t e = Append(s, std::string(18, '\0'));
    std::vector<WORD> r = {static_cast<WORD>(f.ranges.size())};
    for (const auto& range : f.ranges) r.insert(r.end(), range.begin(), range.end());
    Put32(s, e + 6 + 6, static_cast<DWORD>(Append(s, Words(r))));
    std::string seg = Words({0, 0, static_cast<WORD>(f.segments.size())});
    const std::size_t seg_at = Append(s, seg + std::string(8 * f.segments.size(), '\0'));
    for (std::size_t i = 0; i < f.segments.size(); ++i) {
      const auto& [first, widths] = f.segments[i];
      const std::size_t array = Append(s, Words(widths));
      const std::size_t entry = seg_at + 6 + 6 + 8 * i;
      Put16(s, entry, first);
      Put16(s, entry + 2, static_cast<WORD>(first + widths.size() - 1));
      Put32(s, entry + 4, static_cast<DWORD>(array));
    }
    Put32(s, e + 6 + 10, static_cast<DWORD>(seg_at));
    std::vector<WORD> p = {static_cast<WORD>(f.pairs.size())};
    for (const auto& [code, width] : f.pairs) p.insert(p.end(), {code, width});
    Put32(s, e + 6 + 14, static_cast<DWORD>(Append(s, Words(p))));
    Put32(s, 83, static_cast<DWORD>(e));
  }
  return s;
}

RmDevFontReader Open(const std::string& record, DWORD cut = 0) {
  RmDevFontReader reader{};
  const DWORD size = static_cast<DWORD>(record.size()) - cut;
  EXPECT_EQ(RmDevFontOpen(reinterpret_cast<const BYTE*>(record.data()) + 6, &reader, size - 6), 0);
  return reader;
}

// Every byte of code page 1252 as the system converts it alone, the
// undefined ones as themselves; a few worked out from the code page.
TEST(RmDevFontCodePage, EveryCp1252ByteWidensAsTheSystemConvertsIt) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    WCHAR wide = 0;
    const int converted = MultiByteToWideChar(1252, 0, &c, 1, &wide, 1);
    const WCHAR expected = converted == 1 && wide != 0xFFFD ? wide : static_cast<WCHAR>(b);
    EXPECT_EQ(RmWidenCp1252(static_cast<BYTE>(b)), expected) << b;
    EXPECT_EQ(RmWidenCp1252(static_cast<BYTE>(b)), expected) << b;  // asked again
  }
  EXPECT_EQ(RmWidenCp1252(0x41), u'A');
  EXPECT_EQ(RmWidenCp1252(0x80), 0x20AC);  // the euro sign
  EXPECT_EQ(RmWidenCp1252(0x9F), 0x0178);
  EXPECT_EQ(RmWidenCp1252(0xE9), 0x00E9);
  EXPECT_EQ(RmWidenCp1252(0x81), 0x0081);  // undefined: itself
  EXPECT_EQ(RmWidenCp1252(0x9D), 0x009D);
}

TEST(RmDevFontReader, WidthsComeFromTheExtentTableOrTheExtensionTables) {
  FontSpec f;
  f.first = 65;
  f.last = 67;
  f.widths = {500, 510, 520};
  f.extension = true;
  f.pairs = {{66, 999}, {200, 210}, {300, 310}, {400, 410}};
  f.ranges = {{500, 510, 700}, {505, 520, 800}};
  f.segments = {{600, {601, 602, 603}}};
  const std::string record = BuildRecord(f);
  RmDevFontReader r = Open(record);
  EXPECT_EQ(r.first, 65);
  EXPECT_EQ(r.average_width, 600);
  EXPECT_STREQ(r.face, "Courier");
  EXPECT_EQ(r.identifier, 0x1A);
  const struct {
    WORD code;
    WORD width;
  } cases[] = {
      {65, 500},     {67, 520},                 // the extent table
      {66, 510},                                // a pair of a code in first..last is not looked at
      {200, 210},    {400, 410},   {300, 310},  // pairs, the last one included
      {505, 700},    {515, 800},                // the first range that holds the code
      {602, 603},                               // a segment's own width
      {401, 0xFFFF}, {64, 0xFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(RmDevFontCharWidth(&r, c.code), c.width) << c.code;

  // Without an extent table a code of first..last has no width, even with a pair.
  f.widths.clear();
  f.pairs = {{66, 999}};
  const std::string plain = BuildRecord(f);
  r = Open(plain);
  EXPECT_EQ(RmDevFontCharWidth(&r, 66), 0xFFFF);
  f.first = f.last = 32;
  const std::string single = BuildRecord(f);
  r = Open(single);
  EXPECT_EQ(RmDevFontCharWidth(&r, 66), 999);  // a one-entry pair table
}

TEST(RmDevFontReader, ReadsStayInsideTheBlock) {
  FontSpec f;
  f.extension = true;
  f.segments = {{600, {601, 602, 603}}};
  const std::string record = BuildRecord(f);
  // The segment's width array is the block's last 6 bytes: cut 4 of them.
  RmDevFontReader r = Open(record, 4);
  EXPECT_EQ(RmDevFontCharWidth(&r, 600), 601);
  EXPECT_EQ(RmDevFontCharWidth(&r, 602), 0);
  EXPECT_EQ(r.valid, 0);
  // A block that holds only the header: no texts, no identifier.
  std::string header = record.substr(0, 87);
  r = Open(header);
  EXPECT_EQ(r.face, nullptr);
  EXPECT_EQ(r.identifier, -1);
  f.id = "12G";
  r = Open(BuildRecord(f));
  EXPECT_EQ(r.identifier, -1);
  EXPECT_EQ(RmDevFontOpen(nullptr, &r, 10), -1);
}

class RmDevFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RmCreateLocks();
    manager.ints[20] = 600;
    manager.ints[21] = 600;
    plugin.manager = &manager;
    pdev = MakePdev(&plugin);
    pdev.heap = HeapCreate(0, 8192, 0);
  }
  void TearDown() override {
    if (b.open) RmCloseDeviceDataFile(&b);
    if (a.open) RmCloseDeviceDataFile(&a);
    if (pdev.palette) EngDeletePalette(static_cast<HPALETTE>(pdev.palette));
    HeapDestroy(pdev.heap);
    RmFreeGlyphSets();
  }
  void Install(const Pair& pair) {
    const auto [ddd, cdd] = pair.Build();
    WriteWindowsFile(u"C:\\drv\\fonts.ddd", ddd);
    WriteWindowsFile(u"C:\\drv\\fonts.cdd", cdd);
    ASSERT_EQ(RmOpenDeviceData(u"C:\\drv\\fonts.ddd", 0, &a, &b), 0);
    pdev.data_a = &a;
    pdev.data_b = &b;
  }
  static void AddFont(Pair& pair, WORD id, const std::string& name, const FontSpec& f) {
    pair.Add(11, id,
             pair.Font(name, name + " PCL", {name}, BuildRecord(f),
                       {Fields::TextValue(name.substr(0, 16)), Fields::WordValue(id == 2 ? 0 : 277)}));
  }
  // DEVINFO with the default font `id` of `tenths` tenths of a point.
  int FillDevInfo(WORD id, WORD tenths, DEVINFO* info) {
    manager.ints[384] = id;
    manager.ints[385] = tenths;
    RmDdmInitCache(&pdev, false);
    return RmFillDevInfo(&pdev, sizeof(*info), info);
  }
  RmDeviceFontBlock* Build(const FontSpec& f) {
    record = BuildRecord(f);
    return RmBuildGlyphSet(&pdev, reinterpret_cast<const BYTE*>(record.data()), static_cast<DWORD>(record.size()));
  }

  FakeDdmManager manager;
  FakePluginPdev plugin;
  RmPDEV pdev{};
  RmDeviceDataFile a{}, b{};
  std::string record;
};

TEST_F(RmDevFontsTest, TheBlockHoldsMetricsWidthsPairsAndTheRecord) {
  FontSpec f;
  f.face = "CG Times";
  f.first = 65;
  f.last = 66;
  f.default_char = 1;
  f.widths = {400, static_cast<WORD>(-5)};
  f.average = 0;
  f.kerning = {{"AV", -80}, {"To", -40}};
  f.underline = 1;
  f.metrics[11] = 120;  // italic angle
  f.metrics[22] = 900;  // strike-out position
  f.metrics[17] = 30;   // underscore size
  RmDeviceFontBlock* block = Build(f);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->version, 0x10000u);
  EXPECT_EQ(block->ifi_offset, 696u);
  EXPECT_EQ(block->kern_count, 2u);
  EXPECT_EQ(block->kern_offset, 1088u);
  EXPECT_EQ(block->record_offset, 1088u + 12 + 6);
  EXPECT_EQ(block->total_size, 1088u + 18 + record.size());
  EXPECT_EQ(block->font_id, 0x1Au);
  EXPECT_EQ(std::memcmp(block->Record(), record.data(), record.size()), 0);
  EXPECT_EQ(block->has_reader, 1u);
  // Every code has the default character's width (66, negative: 0), then 65 its own.
  EXPECT_EQ(block->widths[0], 0);
  EXPECT_EQ(block->widths[65], 400);
  EXPECT_EQ(block->widths[66], 0);
  const FD_KERNINGPAIR* pairs = block->Pairs();
  EXPECT_EQ(pairs[0].wcFirst, u'A');
  EXPECT_EQ(pairs[0].wcSecond, u'V');
  EXPECT_EQ(pairs[1].fwdKern, -40);
  EXPECT_EQ(pairs[2].wcFirst, 0);

  const IFIMETRICS* ifi = block->Ifi();
  const auto* base = reinterpret_cast<const BYTE*>(ifi);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(base + ifi->dpwszFaceName)), u"CG Times");
  EXPECT_EQ(ifi->jWinPitchAndFamily, 0x32);  // FF_MODERN, VARIABLE_PITCH
  EXPECT_EQ(ifi->flInfo, 0x82010u);
  EXPECT_EQ(ifi->fsSelection, 0x2);
  EXPECT_EQ(ifi->fwdWinAscender, 800);
  EXPECT_EQ(ifi->fwdWinDescender, 350);  // 150 - 800 + 1000
  EXPECT_EQ(ifi->fwdMacDescender, -350);
  EXPECT_EQ(ifi->fwdMacLineGap, 50);
  EXPECT_EQ(ifi->fwdAveCharWidth, 200);  // mean of 400 and 0
  EXPECT_EQ(ifi->fwdMaxCharInc, 650);
  EXPECT_EQ(ifi->fwdStrikeoutPosition, 225);  // over 880: a quarter
  EXPECT_EQ(ifi->fwdUnderscorePosition, -15);
  EXPECT_EQ(ifi->ptlCaret.x, 1);
  EXPECT_EQ(ifi->ptlCaret.y, 2);
  EXPECT_EQ(ifi->ptlAspect.x, 600);
  EXPECT_EQ(ifi->ptlAspect.y, 300);
  EXPECT_EQ(ifi->chDefaultChar, 66);
  EXPECT_EQ(ifi->wcLastChar, 0x2122);  // the largest character of code page 1252
  EXPECT_EQ(ifi->rclFontBox.bottom, -350);
  EXPECT_EQ(ifi->cKerningPairs, 2u);
  EXPECT_EQ(ifi->panose.bProportion, 3);
  const auto* sim = reinterpret_cast<const FONTSIM*>(base + ifi->dpFontSim);
  EXPECT_EQ(sim->dpBold, 12);
  EXPECT_EQ(sim->dpBoldItalic, 52);
  const auto* bold = reinterpret_cast<const FONTDIFF*>(reinterpret_cast<const BYTE*>(sim) + sim->dpBold);
  EXPECT_EQ(bold->usWinWeight, 700);
  EXPECT_EQ(bold->fsSelection, 0x22);
  EXPECT_EQ(ifi->cjThis, static_cast<ULONG>(ifi->dpFontSim) + 72);
}

TEST_F(RmDevFontsTest, PitchWeightAndCharacterSetRules) {
  const struct {
    BYTE charset;
    BYTE pitch_family;
    WORD weight;
    ULONG flags;
    USHORT weight_out;
    WORD width;  // of every code, without a width table
  } cases[] = {
      {128, 0x30, 0, 0x10482010, 400, 325},    // fixed SHIFTJIS: DBCS and optically fixed, half width
      {0, 0x30, 1200, 0x00483010, 400, 650},   // fixed: constant width
      {0, 0x21, 700, 0x00082010, 700, 650},    // variable
      {136, 0x21, 300, 0x00082010, 300, 325},  // variable CHINESEBIG5: half width
  };
  for (const auto& c : cases) {
    FontSpec f;
    f.charset = c.charset;
    f.pitch_family = c.pitch_family;
    f.weight = c.weight;
    RmDeviceFontBlock* block = Build(f);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Ifi()->flInfo, c.flags) << int(c.charset);
    EXPECT_EQ(block->Ifi()->usWinWeight, c.weight_out) << int(c.charset);
    EXPECT_EQ(block->widths[200], c.width) << int(c.charset);
  }
  FontSpec sjis;
  sjis.charset = 128;
  const IFIMETRICS* ifi = Build(sjis)->Ifi();
  EXPECT_EQ(ifi->wcDefaultChar, 0xFF65);
  EXPECT_EQ(ifi->chDefaultChar, 0xA5);
  EXPECT_EQ(ifi->wcLastChar, 0xFFE5);
  // A record shorter than its fixed part is refused.
  std::string short_record(40, '\0');
  EXPECT_EQ(RmBuildGlyphSet(&pdev, reinterpret_cast<const BYTE*>(short_record.data()), 40), nullptr);
}

TEST_F(RmDevFontsTest, FamiliesAndInstalledNamesDecideWhatIsAnnounced) {
  Pair pair;
  FontSpec courier;
  courier.family = "Courier";
  courier.id = "10";
  AddFont(pair, 1, "Courier", courier);
  AddFont(pair, 2, "Courier Bd", courier);  // the same family text: listed only
  FontSpec arial = courier;
  arial.family = "Arial";
  arial.id = "2C";
  arial.charset = 0;
  AddFont(pair, 3, "Arial", arial);  // an installed TrueType family: listed only
  FontSpec helv = arial;
  helv.family = "Helvetica";
  helv.face = "Helvetica";
  helv.id = "2d";
  helv.pitch_family = 0x22;
  helv.italic = 1;
  AddFont(pair, 4, "Helvetica", helv);
  Install(pair);

  ASSERT_EQ(RmInitDeviceFonts(&pdev), 1);
  EXPECT_EQ(pdev.resident_fonts, 2);
  EXPECT_EQ(pdev.device_font_count, 4);
  EXPECT_EQ(pdev.font_blocks[0]->font_id, 0x10u);
  EXPECT_EQ(pdev.font_blocks[1]->font_id, 0x2Du);
  const RmDeviceFontItem& item = pdev.device_fonts[3];
  EXPECT_EQ(std::u16string(item.name), u"Helvetica");
  EXPECT_EQ(std::string(item.pcl_name, 16), "Helvetica       ");
  EXPECT_EQ(item.symbol_set, 277);
  EXPECT_EQ(item.font_id, 0x2Du);
  EXPECT_EQ(item.italic, 1);
  EXPECT_EQ(pdev.device_fonts[1].symbol_set, 590);  // a zero symbol set

  // DEVINFO: the default font of setting 384, its size from setting 385.
  DEVINFO info{};
  ASSERT_EQ(FillDevInfo(0x2D, 120, &info), 0);
  EXPECT_EQ(info.cFonts, 2u);
  EXPECT_EQ(std::u16string(info.lfDefaultFont.lfFaceName), u"Helvetica");
  EXPECT_EQ(info.lfDefaultFont.lfHeight, -100);  // 600 * 120 / 720
  EXPECT_EQ(info.lfDefaultFont.lfPitchAndFamily, 0x22);
  EXPECT_EQ(std::u16string(info.lfAnsiFixFont.lfFaceName), u"Courier");
  EXPECT_EQ(info.lfAnsiFixFont.lfPitchAndFamily, 49);
  EXPECT_EQ(info.lfAnsiVarFont.lfPitchAndFamily, 34);
  EXPECT_EQ(info.lfAnsiVarFont.lfHeight, -100);

  manager.ints[292] = 1;  // device fonts switched off
  RmDdmInitCache(&pdev, false);
  ASSERT_EQ(RmFillDevInfo(&pdev, sizeof(info), &info), 0);
  EXPECT_EQ(info.cFonts, 0u);
  manager.ints[384] = 0x77;  // no such font: DEVINFO fails
  RmDdmInitCache(&pdev, false);
  EXPECT_EQ(RmFillDevInfo(&pdev, sizeof(info), &info), -1);

  // Without any TrueType family every new family is announced.
  plat::gdi::SetFontFamilies({});
  RmPDEV other = MakePdev(&plugin);
  other.heap = pdev.heap;
  other.data_a = &a;
  other.data_b = &b;
  ASSERT_EQ(RmInitDeviceFonts(&other), 1);
  EXPECT_EQ(other.resident_fonts, 3);
}

TEST_F(RmDevFontsTest, QueryFontDataChecksTheFaceAndScalesTheAdvance) {
  Pair pair;
  FontSpec f;
  f.first = 65;
  f.last = 65;
  f.widths = {600};
  AddFont(pair, 1, "LetterGothic", f);
  Install(pair);
  ASSERT_EQ(RmInitDeviceFonts(&pdev), 1);
  ASSERT_EQ(pdev.resident_fonts, 1);

  // The DejaVu em of 2048 units at 32 pixels: a font unit is 1/64 pixel.
  plat::ddi::Font::Spec spec;
  spec.em_pixels = 32;
  plat::ddi::Font font(spec);
  FONTOBJ* fo = font.get();
  for (ULONG face : {0u, 2u}) {
    fo->iFace = face;
    SetLastError(0);
    EXPECT_EQ(RmQueryFontData(&pdev, fo, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), -1) << face;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  fo->iFace = 1;
  EXPECT_EQ(RmQueryFontData(&pdev, fo, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
  GLYPHDATA data{};
  ASSERT_EQ(RmQueryFontData(&pdev, fo, QFD_GLYPHANDBITMAP, 65, &data, nullptr, 0), 0);
  // 600 font units at 1/64: 9.375 pixels, 150 in 28.4, rounded to whole pixels.
  EXPECT_EQ(data.fxD, 144);
  EXPECT_EQ(data.fxAB, 144);
  EXPECT_EQ(data.hg, 65u);
  EXPECT_EQ(data.fxInkBottom, 208);  // ascender 800 / 64 = 12.5 pixels: 200 in 28.4, rounded
  FD_DEVICEMETRICS metrics{};
  EXPECT_EQ(RmQueryFontData(&pdev, fo, QFD_MAXEXTENTS, 0, nullptr, &metrics, sizeof(metrics)), 124);
  EXPECT_FLOAT_EQ(metrics.pteBase.x, 1.0f);
  EXPECT_FLOAT_EQ(metrics.pteSide.y, -1.0f);
  EXPECT_EQ(RmQueryFontData(&pdev, fo, 7, 0, nullptr, nullptr, 0), -1);

  // Glyph sets: the default one is made once.
  FD_GLYPHSET* set = RmQueryFontTree(&pdev, 1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(RmQueryFontTree(&pdev, 1), set);
  EXPECT_GT(set->cGlyphsSupported, 200u);
  EXPECT_EQ(RmQueryFontTree(&pdev, 2), nullptr);
}

TEST_F(RmDevFontsTest, ARunIsCheckedAgainstTheDeviceFontItIsWrittenWith) {
  Pair pair;
  FontSpec latin;
  latin.first = 65;
  latin.last = 67;
  latin.widths = {600, 0, 600};  // "B" has no width
  AddFont(pair, 1, "LetterGothic", latin);
  FontSpec sjis = latin;
  sjis.charset = 128;
  sjis.family = "Mincho";
  AddFont(pair, 2, "Mincho", sjis);
  Install(pair);
  ASSERT_EQ(RmInitDeviceFonts(&pdev), 1);
  plat::ddi::Font font(plat::ddi::Font::Spec{});
  FONTOBJ* fo = font.get();

  // Shift-JIS text: no-break spaces and yen signs become spaces and backslashes.
  std::u16string text = u"\u00A0\u00A5A";
  int font_class = 0;
  fo->flFontType = FO_TYPE_DEVICE;
  EXPECT_EQ(RmCheckDeviceFontChars(&pdev, fo, 3, &font_class, text.data(), 1), 0);
  EXPECT_EQ(text, u" \\A");
  EXPECT_EQ(font_class, 0);  // a device font is not checked further

  // A substituted TrueType run.
  fo->flFontType = FO_TYPE_TRUETYPE;
  const struct {
    std::u16string text;
    int font_class;
  } cases[] = {{u"ACA", 0}, {u"AB", 1}, {u"A\u4E00C", 1}};
  for (const auto& c : cases) {
    std::u16string run = c.text;
    font_class = 0;
    EXPECT_EQ(RmCheckDeviceFontChars(&pdev, fo, static_cast<DWORD>(run.size()), &font_class, run.data(), 0), 0);
    EXPECT_EQ(font_class, c.font_class) << plat::ToUtf8(c.text);
  }
  manager.ints[1335] = 1;  // TrueType download off: the second fall-back class
  RmDdmInitCache(&pdev, false);
  std::u16string run = u"AB";
  font_class = 0;
  RmCheckDeviceFontChars(&pdev, fo, 2, &font_class, run.data(), 0);
  EXPECT_EQ(font_class, 2);
}

// The run check keeps each entry's block and its answer for each character
// between runs: the answers stay those of the fonts and the code page of the
// run, through a change of code page and through device fonts built again
// from other device data.
TEST_F(RmDevFontsTest, TheRunCheckKeepsItsAnswersForTheFontsAndTheCodePage) {
  // Widths for 65 to 233 (0xE9, "e" with acute in code page 1252), "B" without.
  FontSpec latin;
  latin.first = 65;
  latin.last = 233;
  latin.widths.assign(233 - 65 + 1, 600);
  latin.widths[66 - 65] = 0;
  Pair pair;
  AddFont(pair, 1, "LetterGothic", latin);
  Install(pair);
  ASSERT_EQ(RmInitDeviceFonts(&pdev), 1);
  plat::ddi::Font font(plat::ddi::Font::Spec{});
  FONTOBJ* fo = font.get();
  fo->flFontType = FO_TYPE_TRUETYPE;
  auto check = [&](std::u16string run) {
    int font_class = 0;
    EXPECT_EQ(RmCheckDeviceFontChars(&pdev, fo, static_cast<DWORD>(run.size()), &font_class, run.data(), 0), 0);
    return font_class;
  };
  auto use_code_page = [](UINT code_page) {
    plat::SystemProfile profile = plat::GetSystemProfile();
    profile.ansi_code_page = code_page;
    plat::SetSystemProfile(profile);
  };
  // Each answer twice: worked out, then kept.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(check(u"AC"), 0) << pass;
    EXPECT_EQ(check(u"AB"), 1) << pass;
    EXPECT_EQ(check(u"C\u00E9"), 0) << pass;
  }
  // Code page 932 has no "e" with acute: it becomes "?", which the font cannot print.
  use_code_page(932);
  EXPECT_EQ(check(u"C\u00E9"), 1);
  EXPECT_EQ(check(u"AC"), 0);
  use_code_page(1252);
  EXPECT_EQ(check(u"C\u00E9"), 0);

  // The fonts built again from a pair whose font has "B" and lacks "A".
  latin.widths[66 - 65] = 600;
  latin.widths[65 - 65] = 0;
  Pair other;
  AddFont(other, 1, "LetterGothic", latin);
  RmCloseDeviceDataFile(&b);
  RmCloseDeviceDataFile(&a);
  Install(other);
  ASSERT_EQ(RmInitDeviceFonts(&pdev), 1);
  EXPECT_EQ(check(u"AC"), 1);
  EXPECT_EQ(check(u"BC"), 0);
}

// The sample printer's pair names its three resident fonts by keys of the
// device-font name table and selects them by the printers' resident names.
// A font whose name is a family the system has installed ("Arial") is not
// offered to applications, but stays in the device-font list.
TEST_F(RmDevFontsTest, TheSamplePrinterOffersItsResidentFonts) {
  ASSERT_EQ(RmOpenDeviceData(SampleWindowsFile("qvsample.ddd").c_str(), 0, &a, &b), 0);
  pdev.data_a = &a;
  pdev.data_b = &b;
  ASSERT_EQ(RmInitDeviceFonts(&pdev), 1);
  ASSERT_EQ(pdev.resident_fonts, 2);
  ASSERT_EQ(pdev.device_font_count, 3);
  const struct {
    const char16_t* name;
    const char16_t* face;  // of the name table's row
    const char* pcl_name;
    bool offered;
    DWORD font_id;
    BYTE pitch_and_family;  // of the record
    BYTE ifi_pitch_and_family;
    FWORD average;
    FWORD width_of_m;
  } cases[] = {
      // Proportional: the mean of 95 widths (space, 10 digits, 26 capitals,
      // 26 small letters, 32 others): 46836 / 95 and 46222 / 95.
      {u"Arial", u"Arial", "Arial           ", false, 0, 0x21, 0x22, 493, 667},  // FF_SWISS, VARIABLE_PITCH
      {u"CG Times", u"CG Times", "CG Times        ", true, 1, 0x11, 0x12, 487, 722},  // FF_ROMAN
      {u"Courier", u"Courier", "Courier         ", true, 2, 0x30, 0x31, 600, 600},  // FF_MODERN, FIXED_PITCH
  };
  WORD block_index = 0;
  for (const auto& c : cases) {
    const RmDeviceFontItem& item = pdev.device_fonts[c.font_id];
    EXPECT_EQ(std::u16string(item.name), c.name);
    EXPECT_EQ(std::string(item.pcl_name, 16), c.pcl_name);
    EXPECT_EQ(item.symbol_set, 590);
    EXPECT_EQ(item.font_id, c.font_id);
    EXPECT_EQ(item.pitch_and_family, c.pitch_and_family);
    EXPECT_EQ(item.charset, 0);
    EXPECT_EQ(item.weight, 400);
    if (!c.offered) continue;
    RmDeviceFontBlock* block = pdev.font_blocks[block_index++];
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->font_id, c.font_id);
    EXPECT_EQ(block->has_reader, 1u);
    const IFIMETRICS* ifi = block->Ifi();
    const auto* base = reinterpret_cast<const BYTE*>(ifi);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(base + ifi->dpwszFaceName)), c.face);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(base + ifi->dpwszFamilyName)), c.face);
    EXPECT_EQ(ifi->jWinPitchAndFamily, c.ifi_pitch_and_family);
    EXPECT_EQ(ifi->fwdAveCharWidth, c.average);
    EXPECT_EQ(ifi->fwdWinAscender, 770);
    EXPECT_EQ(ifi->fwdWinDescender, 230);  // 0 - 770 + 1000
    EXPECT_EQ(ifi->chFirstChar, 32);
    EXPECT_EQ(ifi->chLastChar, 126);
    EXPECT_EQ(block->widths[std::size_t{'M'}], c.width_of_m);
  }
  // DEVINFO offers the two and the default font of setting 384: font 0
  // (the setting's own default) or another one.
  DEVINFO info{};
  ASSERT_EQ(FillDevInfo(0, 120, &info), 0);
  EXPECT_EQ(info.cFonts, 2u);
  EXPECT_EQ(std::u16string(info.lfDefaultFont.lfFaceName), u"Arial");
  ASSERT_EQ(FillDevInfo(1, 120, &info), 0);
  EXPECT_EQ(std::u16string(info.lfDefaultFont.lfFaceName), u"CG Times");
  EXPECT_EQ(info.lfDefaultFont.lfHeight, -100);  // 600 * 120 / 720
}

TEST_F(RmDevFontsTest, WithoutFontRecordsNoFontIsOffered) {
  Install(Pair{});
  EXPECT_EQ(RmInitDeviceFonts(&pdev), 0);
  EXPECT_EQ(pdev.resident_fonts, 0);
  DEVINFO info{};
  ASSERT_EQ(RmFillDevInfo(&pdev, sizeof(info), &info), 0);
  EXPECT_EQ(info.cFonts, 0u);
  EXPECT_EQ(info.lfDefaultFont.lfFaceName[0], 0);
}

}  // namespace
}  // namespace qvtest
