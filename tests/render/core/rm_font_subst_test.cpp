// Device fonts in place of TrueType fonts (the printer's table, then the
// scores), the alias groups, and the removal of the page's downloaded fonts.
#include "render/core/text/rm_font_subst.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "render/core/rm_base.h"
#include "render/core/text/rm_font_list.h"
#include "rm_draw_test_util.h"

namespace qvtest {
namespace {

namespace op = pclxl::op;
namespace attr = pclxl::attr;

RmDeviceFontEntry Entry(const std::u16string& name, BYTE pitch_and_family, BYTE charset = 0, WORD weight = 400,
                        BYTE italic = 0) {
  RmDeviceFontEntry e{};
  std::memcpy(e.name, name.data(), name.size() * 2);
  e.pitch_and_family = pitch_and_family;
  e.charset = charset;
  e.weight = weight;
  e.italic = italic;
  return e;
}

// A substitution table: key/value pairs, double-NUL-terminated (GlobalAlloc).
WCHAR* Table(const std::vector<std::u16string>& texts) {
  std::u16string all;
  for (const auto& t : texts) all += t + u'\0';
  all += u'\0';
  auto* block = static_cast<WCHAR*>(RmAlloc(all.size() * 2));
  std::memcpy(block, all.data(), all.size() * 2);
  return block;
}

TEST(RmFontAliasTest, GroupsAndPrefixes) {
  WORD count = 0;
  ASSERT_EQ(RmGetFontAlias(1, &count, 0, 0, nullptr), 1);
  EXPECT_EQ(count, 3);
  WCHAR* name = nullptr;
  ASSERT_EQ(RmGetFontAlias(2, nullptr, 1, 2, &name), 1);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::u16string(name), u"Courier");
  RmFree(name);
  ASSERT_EQ(RmGetFontAlias(2, nullptr, 2, 9, &name), 1);
  EXPECT_EQ(std::u16string(name), u"TimesNewRomanPS");
  RmFree(name);
  ASSERT_EQ(RmGetFontAlias(2, nullptr, 1, 3, &name), 1);  // past the group's end
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(RmGetFontAlias(2, nullptr, 3, 0, &name), 0);
  EXPECT_EQ(RmGetFontAlias(5, &count, 0, 0, &name), 0);
  EXPECT_EQ(RmPrefixCompare(u"Arial", u"Arial Narrow"), 0);
  EXPECT_EQ(RmPrefixCompare(u"Arial", u"Arian"), 1);
  EXPECT_EQ(RmPrefixCompare(nullptr, u"Arial"), -1);
  EXPECT_EQ(RmIsInAliasGroup(u"Arial Narrow", 0), 1);
  EXPECT_EQ(RmIsInAliasGroup(u"Tms Rmn", 2), 1);
  EXPECT_EQ(RmIsInAliasGroup(u"Tms Rmn", 1), 0);
}

TEST(RmFontScoreTest, CharacterSetAndName) {
  const std::vector<RmDeviceFontEntry> sets = {Entry(u"a", 0, 0), Entry(u"b", 0, 2), Entry(u"c", 0, 255),
                                               Entry(u"d", 0, 128), Entry(u"e", 0, 134)};
  std::vector<BYTE> scores(5, 0);
  RmScoreCharset(scores, sets.data(), 0);
  EXPECT_EQ(scores, (std::vector<BYTE>{16, 16, 16, 0, 0}));
  scores.assign(5, 0);
  RmScoreCharset(scores, sets.data(), 128);  // East Asian sets must be equal
  EXPECT_EQ(scores, (std::vector<BYTE>{0, 0, 0, 16, 0}));
  scores = {5, 0, 5, 0, 5};
  RmScoreCharset(scores, sets.data(), 0);  // only the best
  EXPECT_EQ(scores, (std::vector<BYTE>{21, 0, 21, 0, 5}));

  // "Arial Narrow" is in the Arial group by prefix: Helvetica and "Arial
  // Narrow" itself get 2, other names 1, a vertical or empty name nothing.
  const std::vector<RmDeviceFontEntry> names = {Entry(u"Helvetica", 0), Entry(u"Arial Narrow", 0), Entry(u"Courier", 0),
                                                Entry(u"@Arial", 0), Entry(u"", 0)};
  scores.assign(5, 0);
  ASSERT_EQ(RmScoreFaceName(scores, names.data(), u"Arial Narrow"), 0);
  EXPECT_EQ(scores, (std::vector<BYTE>{2, 2, 1, 0, 0}));
  const std::vector<RmDeviceFontEntry> vertical = {Entry(u"Gothic", 0), Entry(u"@Gothic", 0)};
  scores.assign(2, 0);
  ASSERT_EQ(RmScoreFaceName(scores, vertical.data(), u"@Gothic"), 0);
  EXPECT_EQ(scores, (std::vector<BYTE>{0, 4}));
}

TEST(RmFontScoreTest, FamilyAndStyle) {
  struct Row {
    const char16_t* face;
    BYTE candidate, truetype, score;
  } rows[] = {
      {u"Garamond", 0x11, 0x22, 20},     // variable pitch both, Swiss face on a Roman font
      {u"Garamond", 0x10, 0x22, 4},      // a fixed candidate for a variable font
      {u"Arial Narrow", 0x31, 0x21, 4},  // Swiss face on a Modern font, pitches differ
      {u"Arial", 0x20, 0x21, 24},        // fixed both, same family
      {u"Garamond", 0x11, 0x12, 24},     // a Roman TrueType font: no face list
      {u"Helvetica", 0x31, 0x22, 16},    // not in the Modern list
  };
  for (const Row& r : rows) EXPECT_EQ(RmFamilyScore(r.face, r.candidate, r.truetype), r.score) << r.candidate + 0;

  // Italic TrueType at weight 400: 57 for an italic candidate, 45 for an
  // upright one, +30 when not lighter than the candidate, +10, less a point
  // per 100 of weight difference; scores wrap at 256.
  const std::vector<RmDeviceFontEntry> styles = {Entry(u"a", 0, 0, 400, 1), Entry(u"b", 0, 0, 400, 0),
                                                 Entry(u"c", 0, 0, 700, 1), Entry(u"d", 0, 0, 300, 0)};
  std::vector<BYTE> scores(4, 0);
  ASSERT_EQ(RmScoreStyle(scores, styles.data(), true, 400), 0);
  EXPECT_EQ(scores, (std::vector<BYTE>{97, 85, 64, 84}));
  scores.assign(4, 0);
  ASSERT_EQ(RmScoreStyle(scores, styles.data(), false, 400), 0);
  EXPECT_EQ(scores, (std::vector<BYTE>{40, 97, 7, 96}));
  scores = {250, 0, 0, 0};
  ASSERT_EQ(RmScoreStyle(scores, styles.data(), true, 400), 0);
  EXPECT_EQ(scores, (std::vector<BYTE>{91, 0, 0, 0}));
}

class RmFontSubstTest : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    plugin_.manager = &manager_;
    manager_.ints = {{17, 3}, {292, 0}, {1335, 0}};
    entries_ = {Entry(u"Courier", 0x30, 0, 400), Entry(u"Helvetica", 0x21, 0, 400), Entry(u"Times", 0x11, 0, 700),
                Entry(u"Mincho", 0x11, 128, 400)};
    pdev_.device_fonts = entries_.data();
    pdev_.device_font_count = static_cast<WORD>(entries_.size());
    pdev_.font_subst = Table({u"Other Face", u"Courier"});
  }
  void TearDown() override {
    if (pdev_.font_subst) RmFree(pdev_.font_subst);
    pdev_.font_subst = nullptr;
    RmForgetDownloadedFonts(&pdev_);
    DrawFixture::TearDown();
  }
  int Substitute(WORD* index) { return RmSubstituteDeviceFont(&pdev_, font_.get(), index); }
  FakeDdmManager manager_;
  std::vector<RmDeviceFontEntry> entries_;
  plat::ddi::Font font_{plat::ddi::Font::Spec{}};  // DejaVu Sans: variable pitch, weight 400, upright
};

TEST_F(RmFontSubstTest, TableThenScores) {
  WORD index = 0;
  // Table only (292 = 2) without an entry for the face: downloaded.
  manager_.ints[292] = 2;
  EXPECT_EQ(Substitute(&index), 0);
  EXPECT_EQ(index, kRmNoDeviceFont);
  // An entry naming a device font of the same character-set class.
  RmFree(pdev_.font_subst);
  pdev_.font_subst = Table({u"DejaVu Sans", u"Helvetica"});
  EXPECT_EQ(Substitute(&index), 0);
  EXPECT_EQ(index, 1);
  // One of another class gives no substitution.
  RmFree(pdev_.font_subst);
  pdev_.font_subst = Table({u"DejaVu Sans", u"Mincho"});
  EXPECT_EQ(RmSubstByTable(&pdev_, font_.get(), u"DejaVu Sans", 4, entries_.data(), &index), kRmSubstNone);
  EXPECT_EQ(Substitute(&index), 0);
  EXPECT_EQ(index, kRmNoDeviceFont);

  // Table then scores (292 = 0): the character set gives 16 each but
  // Mincho, the name 1 each, the family 16 to the variable-pitch fonts, and
  // the style 97 to Helvetica against 64 to the heavier Times.
  manager_.ints[292] = 0;
  EXPECT_EQ(Substitute(&index), 0);
  EXPECT_EQ(index, 1);
  // The table still comes first.
  RmFree(pdev_.font_subst);
  pdev_.font_subst = Table({u"DejaVu Sans", u"Times"});
  EXPECT_EQ(Substitute(&index), 0);
  EXPECT_EQ(index, 2);
}

// With a private heap the answers are kept; each stays the one of its font,
// setting 292, table answer and device-font entries.  Times is italic here:
// before the style step Helvetica and Times score 33 each (the character
// set 16, the name 1, the family 16); the style then gives an upright font
// 97 on Helvetica against 73 on Times, and an italic one 85 on Helvetica
// against 97 on Times.
TEST_F(RmFontSubstTest, KeptAnswersFollowTheFontTheSettingTheTableAndTheEntries) {
  pdev_.heap = HeapCreate(0, 0, 0);
  entries_[2] = Entry(u"Times", 0x11, 0, 400, 1);
  plat::ddi::Font::Spec spec;
  spec.simulations = FO_SIM_ITALIC;
  const plat::ddi::Font italic(spec);
  auto substitute = [&](const plat::ddi::Font& font) {
    WORD index = 0;
    EXPECT_EQ(RmSubstituteDeviceFont(&pdev_, font.get(), &index), 0);
    return index;
  };
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(substitute(font_), 1) << pass;
    EXPECT_EQ(substitute(italic), 2) << pass;
  }
  ASSERT_NE(pdev_.subst_cache, nullptr);
  // Table only: the table has no entry for the face.
  manager_.ints[292] = 2;
  EXPECT_EQ(substitute(font_), kRmNoDeviceFont);
  manager_.ints[292] = 0;
  // A table naming Courier for the face, then the first table again.
  RmFree(pdev_.font_subst);
  pdev_.font_subst = Table({u"DejaVu Sans", u"Courier"});
  EXPECT_EQ(substitute(font_), 0);
  RmFree(pdev_.font_subst);
  pdev_.font_subst = Table({u"Other Face", u"Courier"});
  EXPECT_EQ(substitute(font_), 1);
  // The entries changed in place: Helvetica italic too, so that the italic
  // font's style gives both 97 and the first of them is taken.
  entries_[1].italic = 1;
  EXPECT_EQ(substitute(italic), 1);
  RmForgetSubstCache(&pdev_);
  EXPECT_EQ(pdev_.subst_cache, nullptr);
  HeapDestroy(pdev_.heap);
  pdev_.heap = nullptr;
}

TEST_F(RmFontSubstTest, SettingsAndFontsWithoutSubstitution) {
  WORD index = 0;
  manager_.ints[292] = 1;  // no known choice: the font is downloaded
  EXPECT_EQ(Substitute(&index), 0);
  EXPECT_EQ(index, kRmNoDeviceFont);
  manager_.ints[292] = 0;
  manager_.ints[17] = 1;
  EXPECT_EQ(Substitute(&index), 1);
  EXPECT_EQ(index, kRmNoDeviceFont);
  manager_.ints[17] = 3;
  pdev_.device_font_count = 0;
  EXPECT_EQ(Substitute(&index), 0);
  EXPECT_EQ(index, kRmNoDeviceFont);
  FONTOBJ unknown{};
  unknown.flFontType = FO_TYPE_TRUETYPE;
  EXPECT_EQ(RmSubstituteDeviceFont(&pdev_, &unknown, &index), -1);  // no metrics
}

TEST_F(RmFontSubstTest, PageEndRemovesFontsLeastRecentlyUsedFirst) {
  RmRunFont run{};
  run.symbol_set = 309;
  for (const char* name : {"A:BM", "B:BM", "C:BM", "B:BM"}) {
    std::strcpy(run.font_name, name);
    ASSERT_EQ(RmEnsureDownloadedFont(&pdev_, nullptr, nullptr, 1, kRmFontBitmap, &run, nullptr), 0);
  }
  ASSERT_EQ(pdev_.fonts.count, 3);
  pdev_.text.force = 0;
  std::strcpy(pdev_.text.font_name, "B:BM");
  pdev_.text.char_size = 12;
  RmRemoveDownloadedFonts(&pdev_);
  std::vector<std::string> removed;
  for (const auto& o : Ops())
    if (o.code == op::kRemoveFont) removed.push_back(o.Find(attr::kFontName)->Text());
  EXPECT_EQ(removed, (std::vector<std::string>{"A:BM", "C:BM", "B:BM"}));
  EXPECT_EQ(pdev_.fonts.count, 0);
  EXPECT_EQ(pdev_.fonts.head, nullptr);
  // Every attribute is written again after the page.
  EXPECT_EQ(pdev_.text.force, 1);
  EXPECT_STREQ(pdev_.text.font_name, "No Font");
  EXPECT_EQ(pdev_.text.char_size, 0.0f);
  EXPECT_EQ(pdev_.text.scale_x, 1.0f);
  // Nothing to remove: nothing written.
  RmRemoveDownloadedFonts(&pdev_);
  EXPECT_TRUE(Fresh().empty());
}

}  // namespace
}  // namespace qvtest
