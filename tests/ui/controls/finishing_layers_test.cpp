/*
 * Compares the finishing-layer tables with picture numbers and drawing places that are written out
 * or computed from the row number. A table is looked up by name and read by row; a row holds one
 * picture number, a place for the portrait sheet and another for the landscape sheet. ParseRows
 * turns a readable list into expected rows, ExpectRows compares them from a given row on, and
 * ExpectRun covers stretches whose pictures count up at one place. A picture of 0 marks an empty
 * row, whose place ExpectRows leaves unchecked. Row order is part of what is tested, so reordering
 * a table breaks these tests.
 */
#include "ui/controls/finishing_layers.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Qvpf::FindLayerTable;
using Qvpf::LayerRow;
using Qvpf::LayerTable;

struct Expected {
  unsigned picture;  // 0: empty
  int x = 0;
  int y = 0;
};

// "23683 (88, 77); empty; 23684 (122, 77)" as rows.
std::vector<Expected> ParseRows(const std::string& text) {
  std::vector<Expected> out;
  std::stringstream items(text);
  std::string item;
  // The pattern must cover a whole item, with spaces allowed around it; its three groups are
  // picture, x and y.
  const std::regex picture(R"(\s*(\d+) \((\d+), (\d+)\)\s*)");
  while (std::getline(items, item, ';')) {
    std::smatch m;
    if (std::regex_match(item, m, picture)) {
      out.push_back({static_cast<unsigned>(std::stoul(m[1])), std::stoi(m[2]), std::stoi(m[3])});
    } else {
      // An item that is neither a picture nor "empty" fails here. It still adds a row, so the
      // items after it keep their row numbers.
      EXPECT_NE(item.find("empty"), std::string::npos) << item;
      out.push_back({0});
    }
  }
  return out;
}

// Checks rows first.. of a table against the list; `landscape` checks the
// landscape-sheet place instead.
void ExpectRows(const char* table, unsigned first, const std::string& list, bool landscape = false) {
  const LayerTable t = FindLayerTable(table);
  const std::vector<Expected> rows = ParseRows(list);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // At gives null past the end, so a list longer than the table stops here. The assertion leaves
    // only this helper; the calling test goes on.
    const LayerRow* row = t.At(first + i);
    ASSERT_NE(row, nullptr) << table << " " << first + i;
    EXPECT_EQ(row->picture, rows[i].picture) << table << " row " << first + i;
    if (rows[i].picture == 0) continue;
    EXPECT_EQ(landscape ? row->landscapeX : row->x, rows[i].x) << table << " row " << first + i;
    EXPECT_EQ(landscape ? row->landscapeY : row->y, rows[i].y) << table << " row " << first + i;
  }
}

// Every row's picture is first + row, at one place on both sheets.
void ExpectRun(const char* table, unsigned from, unsigned to, unsigned first, int x, int y) {
  const LayerTable t = FindLayerTable(table);
  for (unsigned r = from; r <= to; ++r) {
    const LayerRow* row = t.At(r);
    ASSERT_NE(row, nullptr) << table << " " << r;
    EXPECT_EQ(row->picture, first + (r - from)) << table << " row " << r;
    EXPECT_EQ(row->x, x) << table << " row " << r;
    EXPECT_EQ(row->y, y) << table << " row " << r;
  }
}

TEST(FinishingLayerTables, EachTableHoldsItsRows) {
  const std::pair<const char*, std::size_t> tables[] = {{"SHEET", 2},
                                                        {"PAGES_1", 4},
                                                        {"PAGES_2", 16},
                                                        {"PAGES_4_8_16", 96},
                                                        {"PAGES_9", 32},
                                                        {"PAGES_32", 8},
                                                        {"ORDER_32", 32},
                                                        {"COLOUR_1", 4},
                                                        {"COLOUR_N", 48},
                                                        {"DUPLEX_1", 16},
                                                        {"DUPLEX_N", 160},
                                                        {"DUPLEX_9", 144},
                                                        {"DUPLEX_COLOUR_1", 16},
                                                        {"DUPLEX_COLOUR_N", 160},
                                                        {"DUPLEX_COLOUR_9", 144},
                                                        {"DUPLEX_EDGE", 8},
                                                        {"STAPLE", 42},
                                                        {"PUNCH", 24},
                                                        {"PERFECT_BINDING", 6},
                                                        {"POSTER", 32},
                                                        {"POSTER_CROP", 8},
                                                        {"POSTER_1x3_1x4", 4},
                                                        {"DIVIDE", 4},
                                                        {"BK_FOLDSTAPLE_DIV", 4},
                                                        {"BK_FOLDSTAPLE", 4},
                                                        {"BK_SHEET", 8},
                                                        {"BK_PAGES", 32},
                                                        {"BK_COLOUR", 32},
                                                        {"BK_ORDER_2", 16},
                                                        {"BK_ORDER_4", 32},
                                                        {"BK_ORDER_8", 32},
                                                        {"ROTATION_ICON", 8},
                                                        {"COLLATE_ICON", 2},
                                                        {"INSERT_ICON", 72},
                                                        {"STAMP_ICON", 8},
                                                        {"MIXED_ICON", 2},
                                                        {"FOLD_ICON", 10},
                                                        {"CREASE_ICON", 18}};
  // Reaches 1290 for the sizes above. A row filed under a name not listed would raise only the
  // full count and fail the comparison after the loop.
  std::size_t total = 0;
  for (const auto& [name, rows] : tables) {
    const LayerTable table = FindLayerTable(name);
    EXPECT_EQ(table.count, rows) << name;
    // Each row stores its own index, which must equal its position in the array, or the two ways
    // of naming a row would disagree.
    for (std::size_t i = 0; i < table.count; ++i) EXPECT_EQ(table.rows[i].row, i) << name;
    EXPECT_EQ(table.At(rows), nullptr) << name << ": nothing past its end";
    total += rows;
  }
  EXPECT_EQ(Qvpf::kFinishingLayerRowsCount, total) << "no row of another table";
  // An unknown name gives an empty table, not an error, so a misspelt name shows up as a null row.
  EXPECT_EQ(FindLayerTable("NO_SUCH").count, 0u);
  EXPECT_EQ(FindLayerTable("NO_SUCH").At(0), nullptr);
}

TEST(FinishingLayerTables, SheetPagesAndColour) {
  ExpectRows("SHEET", 0, "23301 (95, 15); 23302 (87, 27)");
  // Each table's pictures count up from the number given here, and all rows share one place per
  // sheet: (104, 24) on portrait, (96, 36) on landscape.
  const std::pair<const char*, unsigned> pages[] = {{"PAGES_1", 23303}, {"PAGES_2", 23307},  {"PAGES_4_8_16", 23323},
                                                    {"PAGES_9", 26181}, {"PAGES_32", 23419}, {"ORDER_32", 23471}};
  for (const auto& [name, first] : pages) {
    const LayerTable t = FindLayerTable(name);
    for (std::size_t r = 0; r < t.count; ++r) {
      EXPECT_EQ(t.rows[r].picture, first + r) << name;
      EXPECT_EQ(std::make_pair(t.rows[r].x, t.rows[r].y), std::make_pair(104, 24)) << name << " portrait sheet";
      EXPECT_EQ(std::make_pair(t.rows[r].landscapeX, t.rows[r].landscapeY), std::make_pair(96, 36)) << name;
    }
  }
  ExpectRows("COLOUR_1", 0, "23427 (104, 24); 23428 (104, 101); 23429 (96, 36); 23430 (96, 89)");
  // Eight rows per pages group: 2, 4, 8, 16, 32 and 9 up.
  const char* colour_places[] = {"(96, 36); (96, 90); (130, 36); (96, 36); (104, 24); (104, 58); (104, 24); (158, 24)",
                                 "(104, 24); (104, 60); (104, 24); (128, 24); (96, 36); (96, 60); (132, 36); (96, 36)",
                                 "(96, 36); (96, 60); (112, 36); (96, 36); (104, 24); (104, 40); (104, 24); (128, 24)",
                                 "(104, 24); (104, 40); (104, 24); (114, 24); (96, 36); (96, 46); (112, 36); (96, 36)",
                                 "(96, 36); (96, 41); (103, 36); (96, 36); (104, 24); (104, 31); (104, 24); (109, 24)",
                                 "(104, 24); (104, 47); (104, 24); (119, 24); (96, 36); (96, 51); (119, 36); (96, 36)"};
  for (unsigned g = 0; g < 6; ++g) {
    std::string list;
    std::stringstream places(colour_places[g]);
    std::string place;
    for (unsigned k = 0; std::getline(places, place, ';'); ++k) {
      const unsigned row = g * 8 + k;
      // Rows 0 to 39 count up from 23431, while the last group has a number range of its own: row
      // 40 is 26213 and row 47 is 26220. That range starts right after the 32 pictures of PAGES_9,
      // which end at 26212.
      list += (k ? ";" : "") + std::to_string(row < 40 ? 23431 + row : 26213 + row - 40) + " " +
              place.substr(place.find('('));
    }
    ExpectRows("COLOUR_N", g * 8, list);
  }
}

TEST(FinishingLayerTables, DuplexMarksAndEdges) {
  // The mark's place by duplex kind, printed sheet and far binding side.
  struct Place {
    int x, y;
  };
  const Place portrait[2][2] = {{{140, 7}, {107, 7}}, {{87, 88}, {87, 23}}};
  const Place landscape[2][2] = {{{79, 72}, {79, 39}}, {{160, 19}, {95, 19}}};
  // Checks the picture and both places of one row; `d` and `b` are the indexes into the two place
  // arrays.
  auto check = [&](const char* name, unsigned row, unsigned picture, int d, int b) {
    const LayerRow* r = FindLayerTable(name).At(row);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->picture, picture) << name << " " << row;
    EXPECT_EQ(r->x, portrait[d][b].x) << name << " " << row;
    EXPECT_EQ(r->y, portrait[d][b].y) << name << " " << row;
    EXPECT_EQ(r->landscapeX, landscape[d][b].x) << name << " " << row;
    EXPECT_EQ(r->landscapeY, landscape[d][b].y) << name << " " << row;
  };
  // Each half of the rows is one duplex kind, and the binding side flips every two rows. Row 10 is
  // thus picture 23591 + 2 = 23593, with d = 1 and b = 5 % 2 = 1, at (87, 23) on the portrait
  // sheet.
  for (unsigned r = 0; r < 16; ++r) check("DUPLEX_1", r, r < 8 ? 23503 + r : 23591 + r - 8, r / 8, (r / 2) % 2);
  // Same layout with 80 rows a kind and the binding side flipping every four: row 84 is picture
  // 23603 with d = 1 and b = 1. The numbers of DUPLEX_1 and DUPLEX_N alternate: 23503 to 23510,
  // 23511 to 23590, 23591 to 23598, 23599 to 23678.
  for (unsigned r = 0; r < 160; ++r) check("DUPLEX_N", r, r < 80 ? 23511 + r : 23599 + r - 80, r / 80, (r / 4) % 2);
  for (unsigned r = 0; r < 144; ++r) {
    // Only two blocks of sixteen hold pictures, 80 rows apart like the two kinds in DUPLEX_N. The
    // rows between them must exist with picture 0, since dropping them would shift the second
    // block.
    if (r >= 48 && r < 64) {
      check("DUPLEX_9", r, 26221 + r - 48, 0, (r / 4) % 2);
    } else if (r >= 128) {
      check("DUPLEX_9", r, 26237 + r - 128, 1, (r / 4) % 2);
    } else {
      EXPECT_EQ(FindLayerTable("DUPLEX_9").At(r)->picture, 0u) << r;
    }
  }
  ExpectRows("DUPLEX_EDGE", 0,
             "23796 (156, 7); 23797 (95, 7); 23798 (79, 88); 23799 (79, 27); 23800 (87, 104); 23801 (87, 15); "
             "23802 (176, 19); 23803 (87, 19)");
}

TEST(FinishingLayerTables, DuplexColours) {
  // 23427 and 23429 are also pictures of COLOUR_1, here at other places, so a picture number alone
  // does not identify a row.
  ExpectRows("DUPLEX_COLOUR_1", 0,
             "23679 (145, 16); 23680 (145, 93); 23681 (110, 16); 23682 (110, 93); 23429 (88, 78); empty; empty; "
             "23429 (88, 47); 23427 (96, 94); empty; empty; 23427 (96, 31); 23679 (165, 28); 23680 (165, 81); "
             "23681 (98, 28); 23682 (98, 81)");
  // Each string covers four rows, so the string at index i begins at row 4 * i and the forty
  // strings fill all 160 rows. A picture may return within the table: 23737 is in the strings at
  // index 18 and 19.
  const char* colour_n[] = {"23683 (88, 77); empty; 23684 (122, 77); 23685 (88, 77)",
                            "empty; 23686 (88, 49); 23687 (122, 42); 23688 (88, 42)",
                            "23689 (145, 16); 23690 (145, 50); 23437 (145, 16); empty",
                            "23691 (110, 16); 23692 (110, 50); empty; 23438 (117, 16)",
                            "23693 (145, 16); 23694 (145, 52); 23695 (145, 16); empty",
                            "23696 (110, 16); 23697 (110, 54); empty; 23698 (118, 16)",
                            "23699 (88, 77); empty; 23700 (124, 77); 23701 (88, 77)",
                            "empty; 23702 (88, 50); 23703 (124, 42); 23704 (88, 42)",
                            "23705 (88, 77); empty; 23706 (104, 77); 23707 (88, 77)",
                            "empty; 23708 (88, 50); 23709 (104, 42); 23710 (88, 42)",
                            "23711 (145, 16); 23712 (145, 32); 23713 (145, 16); empty",
                            "23714 (110, 16); 23715 (110, 32); empty; 23716 (118, 16)",
                            "23717 (145, 16); 23718 (145, 32); 23719 (145, 16); empty",
                            "23720 (110, 16); 23721 (110, 32); empty; 23722 (118, 16)",
                            "23723 (88, 77); empty; 23724 (104, 77); 23725 (88, 77)",
                            "empty; 23726 (88, 50); 23727 (104, 42); 23728 (88, 42)",
                            "23729 (88, 77); empty; 23730 (95, 77); 23731 (88, 77)",
                            "empty; 23732 (88, 50); 23733 (95, 42); 23734 (88, 42)",
                            "23735 (145, 16); 23736 (145, 23); 23737 (145, 16); empty",
                            "23738 (110, 16); 23739 (110, 23); empty; 23737 (88, 42)",
                            "23740 (165, 28); 23741 (165, 82); empty; 23742 (165, 28)",
                            "23743 (98, 28); 23744 (98, 82); 23745 (105, 28); empty",
                            "23746 (96, 93); empty; 23747 (96, 93); 23748 (150, 93)",
                            "empty; 23749 (96, 33); 23750 (96, 26); 23751 (150, 26)",
                            "23752 (96, 93); empty; 23753 (96, 93); 23754 (120, 93)",
                            "empty; 23755 (96, 34); 23756 (96, 26); 23757 (120, 26)",
                            "23758 (165, 28); 23759 (165, 52); empty; 23760 (165, 28)",
                            "23761 (98, 28); 23762 (98, 52); 23763 (106, 28); empty",
                            "23764 (165, 28); 23765 (165, 52); empty; 23766 (165, 28)",
                            "23767 (98, 28); 23768 (98, 52); 23769 (106, 28); empty",
                            "23770 (96, 93); empty; 23771 (96, 93); 23772 (120, 93)",
                            "empty; 23773 (96, 34); 23774 (96, 26); 23775 (120, 26)",
                            "23776 (96, 93); empty; 23777 (96, 93); 23778 (106, 93)",
                            "empty; 23779 (96, 34); 23780 (96, 26); 23781 (106, 26)",
                            "23782 (165, 28); 23783 (165, 38); empty; 23784 (165, 28)",
                            "23785 (99, 28); 23786 (99, 38); 23787 (106, 28); empty",
                            "23788 (165, 28); 23789 (165, 38); 23790 (172, 28); 23791 (165, 28)",
                            "23788 (99, 28); 23789 (99, 38); 23790 (106, 28); 23791 (99, 28)",
                            "23792 (96, 93); 23793 (96, 100); 23794 (96, 93); 23795 (106, 93)",
                            "23792 (96, 27); 23793 (96, 34); 23794 (96, 27); 23795 (106, 27)"};
  for (unsigned i = 0; i < 40; ++i) ExpectRows("DUPLEX_COLOUR_N", 4 * i, colour_n[i]);
  // The number is the first row of each group of four. Together the groups cover rows 48 to 63 and
  // 128 to 143, the rows DUPLEX_9 fills as well.
  const std::pair<unsigned, const char*> colour_9[] = {
      {48, "26253 (145, 16); 26254 (145, 39); 26255 (145, 16); empty"},
      {52, "26256 (110, 16); 26257 (110, 32); empty; 26258 (118, 16)"},
      {56, "26259 (88, 77); empty; 26260 (111, 77); 26261 (88, 77)"},
      {60, "empty; 26262 (88, 50); 26263 (104, 42); 26264 (88, 42)"},
      {128, "26265 (96, 93); empty; 26266 (96, 93); 26267 (111, 93)"},
      {132, "empty; 26268 (96, 34); 26269 (96, 26); 26270 (106, 26)"},
      {136, "26271 (165, 28); 26272 (165, 43); empty; 26273 (165, 28)"},
      {140, "26274 (99, 28); 26275 (99, 38); 26276 (106, 28); empty"}};
  for (const auto& [first, list] : colour_9) ExpectRows("DUPLEX_COLOUR_9", first, list);
  const LayerTable nine = FindLayerTable("DUPLEX_COLOUR_9");
  // The other 112 rows must be empty, which keeps the filled rows in step with those of DUPLEX_9.
  for (unsigned r = 0; r < 144; ++r) {
    if ((r >= 48 && r < 64) || r >= 128) continue;
    EXPECT_EQ(nine.At(r)->picture, 0u) << r;
  }
}

TEST(FinishingLayerTables, StaplesPunchesAndPerfectBinding) {
  // Two rows a place: the portrait sheet, then the landscape sheet.
  ExpectRows("STAPLE", 0,
             "23804 (97, 35); 23805 (89, 43); 23806 (97, 17); 23806 (89, 29); 23807 (111, 17); 23808 (107, 29); "
             "23809 (161, 17); 23809 (177, 29); 23810 (164, 35); 23811 (180, 43); 23812 (161, 105); "
             "23812 (177, 93); 23813 (111, 108); 23814 (107, 96); 23815 (97, 105); 23815 (89, 93); "
             "23816 (110, 62); 23817 (133, 42); 23818 (97, 35); empty; empty; 23819 (107, 29); 23820 (164, 35); "
             "empty; empty; 23821 (107, 96)");
  // The staple-less places take the places of the first eight.
  const unsigned stapleless[] = {24500, 24501, 24502, 24502, 24503, 24504, 24505, 24505,
                                 24506, 24507, 24508, 24508, 24509, 24510, 24511, 24511};
  const LayerTable staple = FindLayerTable("STAPLE");
  // Rows 26 to 41 must lie where rows 0 to 15 lie, so moving a staple means moving its staple-less
  // partner too. Row 30, picture 24503, has the (111, 17) of row 4.
  for (unsigned k = 0; k < 16; ++k) {
    EXPECT_EQ(staple.At(26 + k)->picture, stapleless[k]) << k;
    EXPECT_EQ(staple.At(26 + k)->x, staple.At(k)->x) << k;
    EXPECT_EQ(staple.At(26 + k)->y, staple.At(k)->y) << k;
  }
  // Two rows a side and hole count: the portrait, then the landscape sheet.
  ExpectRows("PUNCH", 0,
             "23822 (98, 50); 23823 (90, 54); 23824 (98, 25); 23825 (90, 37); 23826 (98, 25); 23827 (90, 37); "
             "23828 (122, 18); 23829 (122, 30); 23830 (105, 18); 23831 (97, 30); 23832 (105, 18); 23833 (97, 30); "
             "23822 (163, 50); 23823 (179, 54); 23824 (163, 25); 23825 (179, 37); 23826 (163, 25); "
             "23827 (179, 37); 23828 (122, 107); 23829 (122, 95); 23830 (105, 107); 23831 (97, 95); "
             "23832 (105, 107); 23833 (97, 95)");
  ExpectRows("PERFECT_BINDING", 0,
             "28415 (95, 15); 28700 (95, 15); 28416 (97, 15); 28701 (97, 15); 28417 (83, 27); 28702 (83, 27)");
}

TEST(FinishingLayerTables, PostersAndBooklets) {
  // The second pass checks the rows drawn at the other place: POSTER rows 8 to 15 start at 23998
  // and rows 24 to 31 at 24014, all at (86, 28). POSTER_CROP lies one unit further right and down,
  // at (94, 15) and (87, 29).
  for (unsigned o = 0; o < 2; ++o) {
    ExpectRun("POSTER", 16 * 0 + 8 * o, 16 * 0 + 8 * o + 7, 23990 + 8 * o, o ? 86 : 93, o ? 28 : 14);
    ExpectRun("POSTER", 16 + 8 * o, 16 + 8 * o + 7, 24006 + 8 * o, o ? 86 : 93, o ? 28 : 14);
    ExpectRun("POSTER_CROP", 4 * o, 4 * o + 3, 24026 + 4 * o, o ? 87 : 94, o ? 29 : 15);
    ExpectRun("POSTER_1x3_1x4", 2 * o, 2 * o + 1, 24022 + 2 * o, o ? 86 : 93, o ? 28 : 14);
  }
  ExpectRows("DIVIDE", 0, "23834 (135, 42); 23835 (79, 42); 23836 (114, 64); 23837 (114, 3)");
  // Both fold-and-staple tables use pictures 23838 to 23841 and differ only in the places.
  ExpectRows("BK_FOLDSTAPLE_DIV", 0, "23838 (133, 65); 23839 (132, 65); 23840 (138, 62); 23841 (137, 56)");
  ExpectRows("BK_FOLDSTAPLE", 0, "23838 (98, 36); 23839 (167, 36); 23840 (108, 27); 23841 (108, 91)");
  ExpectRows("BK_SHEET", 0,
             "23842 (100, 13); 23843 (114, 13); 23844 (85, 29); 23845 (85, 38); 23846 (100, 13); 23847 (114, 13); "
             "23848 (85, 29); 23849 (85, 38)");
  // In these first eight rows the even ones are empty, while BK_COLOUR fills all eight.
  ExpectRows("BK_PAGES", 0,
             "empty; 23850 (104, 22); empty; 23851 (139, 22); empty; 23852 (90, 34); empty; 23853 (94, 64)");
  ExpectRows("BK_COLOUR", 0,
             "23958 (104, 22); 23959 (104, 56); 23960 (139, 22); 23961 (139, 56); 23962 (104, 34); 23963 (93, 56); "
             "23964 (94, 64); 23965 (105, 86)");
  // Rows 8 to 31 of the pages and the colour, two rows a place.
  const char* pairs =
      "(85, 29); (85, 38); (100, 13); (125, 13); (100, 13); (125, 13); (85, 29); (85, 38); (85, 29); "
      "(85, 38); (100, 13); (125, 13)";
  std::stringstream places(pairs);
  std::string place;
  // Twelve places with two rows each make rows 8 to 31: place 0 covers rows 8 and 9, place 11 rows
  // 30 and 31. Both tables use the same place for the same row and differ in the first picture,
  // 23854 against 23966.
  for (unsigned p = 0; std::getline(places, place, ';'); ++p) {
    const std::string at = place.substr(place.find('('));
    for (unsigned r = 8 + 2 * p; r < 10 + 2 * p; ++r) {
      ExpectRows("BK_PAGES", r, std::to_string(23854 + r - 8) + " " + at);
      ExpectRows("BK_COLOUR", r, std::to_string(23966 + r - 8) + " " + at);
    }
  }
  // The tables do not list their groups in the same order: BK_ORDER_4 begins with (100, 13), the
  // other two with (85, 29).
  const int order_2[][2] = {{85, 29}, {85, 58}, {100, 13}, {135, 13}};
  const int order_4[][2] = {{100, 13}, {135, 13}, {85, 29}, {85, 58}};
  const int order_8[][2] = {{85, 29}, {85, 58}, {100, 13}, {135, 13}};
  for (unsigned g = 0; g < 4; ++g) {
    ExpectRun("BK_ORDER_2", 4 * g, 4 * g + 3, 23878 + 4 * g, order_2[g][0], order_2[g][1]);
    ExpectRun("BK_ORDER_4", 8 * g, 8 * g + 7, 23894 + 8 * g, order_4[g][0], order_4[g][1]);
    ExpectRun("BK_ORDER_8", 8 * g, 8 * g + 7, 23926 + 8 * g, order_8[g][0], order_8[g][1]);
  }
}

TEST(FinishingLayerTables, StatusIcons) {
  // The icons stand in two columns, at x 2 and x 36, in steps of 32 down. Fold and crease icons
  // share the place (36, 32).
  ExpectRun("ROTATION_ICON", 0, 7, 24157, 2, 0);
  ExpectRun("COLLATE_ICON", 0, 1, 24165, 2, 32);
  ExpectRows("STAMP_ICON", 0, "empty");
  ExpectRun("STAMP_ICON", 1, 7, 24167, 2, 96);
  ExpectRun("MIXED_ICON", 0, 1, 24245, 36, 0);
  ExpectRun("FOLD_ICON", 0, 8, 24247, 36, 32);
  ExpectRows("FOLD_ICON", 9, "56967 (36, 32)");
  // The first eight crease rows borrow the fold icons 24247 to 24254, taken in pairs from the last
  // to the first. The later rows count from 56957 to 56966, and the next number, 56967, is the
  // last fold row.
  ExpectRows("CREASE_ICON", 0,
             "24253 (36, 32); 24254 (36, 32); 24251 (36, 32); 24252 (36, 32); 24249 (36, 32); 24250 (36, 32); "
             "24247 (36, 32); 24248 (36, 32)");
  ExpectRun("CREASE_ICON", 8, 17, 56957, 36, 32);
  // Inserts: T (3), separators, back cover, F (3), banner (2).
  const LayerTable inserts = FindLayerTable("INSERT_ICON");
  EXPECT_EQ(inserts.At(0)->picture, 0u);
  for (unsigned t = 0; t < 3; ++t)
    for (unsigned s = 0; s < 2; ++s)
      for (unsigned b = 0; b < 2; ++b)
        for (unsigned f = 0; f < 3; ++f)
          for (unsigned banner = 0; banner < 2; ++banner) {
            // The banner counts fastest, then f, b, s and t, which gives 3 * 2 * 2 * 3 * 2 = 72
            // rows. For t = 1, s = 0, b = 1, f = 2 and banner = 1 the row is 35.
            const unsigned row = (((t * 2 + s) * 2 + b) * 3 + f) * 2 + banner;
            // Row 0 is the empty row checked above; the formula would give it 24173, which belongs
            // to the last stamp row.
            if (row == 0) continue;
            const unsigned k = 2 * f + banner;
            // Rows with s and b both 0 take numbers up to 24190, six per t. The rest start at
            // 24191 with 18 per t; their base is six lower because 2 * s + b is at least 1 there.
            // Row 35 has k = 5 and gives 24185 + 18 + 6 + 5 = 24214.
            const unsigned picture = s == 0 && b == 0 ? 24173 + 6 * t + k : 24185 + 18 * t + 6 * (2 * s + b) + k;
            EXPECT_EQ(inserts.At(row)->picture, picture) << row;
            EXPECT_EQ(inserts.At(row)->x, 2) << row;
            EXPECT_EQ(inserts.At(row)->y, 64) << row;
          }
}

}  // namespace
