// The catalogue's rows as the data file gives them, the map that answers as
// the walk over the rows, the construction values and the class register.
#include "ui/dialogcontrols/catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "ui/dialogcontrols/dialog_factory.h"

namespace {

// Holds the control catalogue against three things: the text files in the source tree, a plain
// walk over its rows, and the register of classes that its rows name. The files are found through
// QV_SOURCE_DIR and split into fields by ReadRows, so the tests need the source tree at run time.
// Order and totals are checked as well as content, so a new row or class also means new numbers
// here.
std::string DataFile(const std::string& name = "dialog_controls.txt") {
  return std::string(QV_SOURCE_DIR) + "/ui/data/" + name;
}

// The rows of a data file, read apart from the generated tables.
std::vector<std::vector<std::string>> ReadRows(const std::string& name = "dialog_controls.txt") {
  // A file that cannot be opened gives no rows rather than an error; the callers' size checks then
  // fail.
  std::ifstream file(DataFile(name));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(file, line)) {
    // A comment needs its # in the first column. A line of blanks is not skipped but gives a row
    // without fields, which the callers' field counts reject.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<std::string> row;
    // Fields end at white space, so no field can contain a blank.
    for (std::string field; fields >> field;) row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

TEST(Catalogue, HoldsEveryRowOfTheDataFileInItsOrder) {
  const auto file = ReadRows();
  const auto rows = Qvpf::CatalogueRows();
  // Fatal on purpose: the loop below indexes the file's rows by the catalogue's count.
  ASSERT_EQ(rows.size(), file.size());
  // 440 item rows of the 58 steps and 31 menu rows.
  EXPECT_EQ(rows.size(), 471u);
  std::set<int> steps;
  int previous = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(file[i].size(), 5u);
    EXPECT_EQ(rows[i].item, file[i][1]);
    EXPECT_EQ(rows[i].className, file[i][2]);
    EXPECT_EQ(rows[i].baseName, file[i][3]);
    // A menu type of 0 marks an item row. Steps may repeat from one row to the next but never go
    // back; menu rows take no part in this order.
    if (rows[i].menuType == 0) {
      EXPECT_GE(rows[i].step, previous) << "steps in order: " << rows[i].item;
      previous = rows[i].step;
      steps.insert(rows[i].step);
    } else {
      // Menu rows have M and the menu type in the first field, so type 26 is written M26.
      EXPECT_EQ(file[i][0], "M" + std::to_string(rows[i].menuType));
    }
  }
  // 58 different steps with 1 as the lowest and 58 as the highest leave no gap in the numbering.
  EXPECT_EQ(steps.size(), 58u);
  EXPECT_EQ(*steps.begin(), 1);
  EXPECT_EQ(*steps.rbegin(), 58);
}

// Besides each item name, near misses are looked up: one letter more, one letter less, all lower
// case, and the empty name. Map and walk must agree on misses as well as on hits.
TEST(Catalogue, TheMapAnswersAsTheFirstMatchWalk) {
  std::set<std::string> names;
  for (const auto& row : Qvpf::CatalogueRows()) {
    const std::string item = row.item;
    names.insert(item);
    names.insert(item + "X");
    names.insert(item.substr(0, item.size() - 1));
    std::string lower = item;
    // The cast matters because tolower is undefined for negative values, which a signed char can
    // hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.insert(lower);
  }
  names.insert("");
  for (const std::string& name : names) {
    const auto& mapped = Qvpf::FindControlSteps(name);
    const auto walked = Qvpf::WalkControlSteps(name);
    ASSERT_EQ(mapped.size(), walked.size()) << name;
    for (std::size_t i = 0; i < walked.size(); ++i) {
      // Compares addresses, not contents: both lookups must point at the same rows of the table,
      // and equal copies would fail.
      EXPECT_EQ(mapped[i].data(), walked[i].data()) << name;
      EXPECT_EQ(mapped[i].size(), walked[i].size()) << name;
    }
  }
}

TEST(Catalogue, NamesAreComparedExactly) {
  EXPECT_EQ(Qvpf::FindControlSteps("BTN_T005_Defaults").size(), 1u);
  // The outer list holds the steps a name occurs in, the inner one the alternative rows within
  // that step.
  EXPECT_EQ(Qvpf::FindControlSteps("BTN_T005_Defaults").front().front().step, 8);
  EXPECT_TRUE(Qvpf::FindControlSteps("BTN_T005_DefaultsX").empty());
  EXPECT_TRUE(Qvpf::FindControlSteps("btn_t005_defaults").empty());
  EXPECT_TRUE(Qvpf::FindControlSteps("BTN_T005_Default").empty());
  // The settings-dependent names hold their alternatives in one step.
  EXPECT_EQ(Qvpf::FindControlSteps("EDT_D002_SecurePrintUserID").front().size(), 3u);
  EXPECT_EQ(Qvpf::FindControlSteps("BMP_D010_MixBitmap").front().size(), 3u);
  // A menu row is found by name and menu type together: the same name gives one row under 26 and
  // none under 27.
  EXPECT_EQ(Qvpf::FindMenuRows("MN_CoverSelectPaper", 26).size(), 1u);
  EXPECT_TRUE(Qvpf::FindMenuRows("MN_CoverSelectPaper", 27).empty());
  EXPECT_TRUE(Qvpf::FindControlSteps("MI_PaperSize").empty());
}

TEST(Catalogue, ConstructionValuesAreRead) {
  for (const auto& row : Qvpf::CatalogueRows()) {
    // Pieces the parser does not recognise are collected in unknown, so a misspelt value in any
    // row shows up here with its item.
    EXPECT_TRUE(Qvpf::ParseConstruction(row.construction).unknown.empty()) << row.item << ": " << row.construction;
  }
  // The three values fill decimals, scale and the convertible flag in turn; "off" clears the flag.
  const Qvpf::Construction decimal = Qvpf::ParseConstruction("decimal=2,100,off");
  EXPECT_TRUE(decimal.decimal);
  EXPECT_EQ(decimal.decimals, 2);
  EXPECT_EQ(decimal.scale, 100);
  EXPECT_FALSE(decimal.convertible);
  const Qvpf::Construction list = Qvpf::ParseConstruction("iconlist=22142,36,38,57,18");
  EXPECT_EQ(list.iconList, (std::vector<int>{22142, 36, 38, 57, 18}));
  // A plus sign joins two settings in one text, and the comma inside the first separates the
  // layout from the item.
  const Qvpf::Construction summary = Qvpf::ParseConstruction("summary=*,EDT_D036_InsertPaperSummary+caption=3");
  EXPECT_EQ(summary.summaryLayout, "*");
  EXPECT_EQ(summary.summaryItem, "EDT_D036_InsertPaperSummary");
  EXPECT_EQ(summary.caption, 3);
  EXPECT_EQ(Qvpf::ParseConstruction("bogus=1").unknown, std::vector<std::string>{"bogus=1"});
}

// The classes that the family Parts name but no row builds: bases of
// families, the context menu's entries and the graphics-mode handler.
const std::set<std::string> kFamilyClasses = {
    "CButton_Advanced",          "CEditBox_JobOwnerName",      "CEditComboBox_Favorite",
    "CSpinEditBox_PrintMargins", "CSpinEditBox_FinishingSize", "CBitmapCtrl_PerfectBinding",
    "CMenuActionHelp",           "CMenuAction_OpenVersions",   "CCstHandler_GraphicsMode"};

TEST(Catalogue, EveryRowBuildsARegisteredClassOnItsBase) {
  std::set<std::string> built;
  for (const auto& row : Qvpf::CatalogueRows()) {
    const Qvpf::RegisteredClass* registered = Qvpf::FindRegisteredClass(row.className);
    // Fatal, because the lines below read through the pointer.
    ASSERT_NE(registered, nullptr) << row.className;
    EXPECT_STREQ(registered->base, row.baseName) << row.item;
    // The kind of row decides which builder has to be present: menu for menu rows, control for the
    // others.
    if (row.menuType) {
      EXPECT_NE(registered->menu, nullptr) << row.className;
    } else {
      EXPECT_NE(registered->control, nullptr) << row.className;
    }
    built.insert(row.className);
  }
  // The opposite direction: a registered class that no row builds must be listed among the family
  // classes, so a leftover entry is noticed.
  for (const auto& registered : Qvpf::ClassRegister()) {
    EXPECT_TRUE(built.count(registered.name) || kFamilyClasses.count(registered.name)) << registered.name;
  }
  // The register holds each class once.
  std::set<std::string> names;
  for (const auto& registered : Qvpf::ClassRegister()) EXPECT_TRUE(names.insert(registered.name).second);
}

TEST(Catalogue, TheFamilyClassesAreRegisteredWithTheirBuilders) {
  const auto families = ReadRows("dialog_families.txt");
  ASSERT_EQ(families.size(), 8u);
  for (const auto& family : families) {
    ASSERT_EQ(family.size(), 3u);
    EXPECT_TRUE(kFamilyClasses.count(family[0])) << family[0];
    const Qvpf::RegisteredClass* registered = Qvpf::FindRegisteredClass(family[0]);
    ASSERT_NE(registered, nullptr) << family[0];
    EXPECT_EQ(registered->base, family[1]) << family[0];
    // The third field names the builder. Both pointers are compared, so a family registered with
    // the wrong builder, or with both, fails.
    EXPECT_EQ(registered->control != nullptr, family[2] == "control") << family[0];
    EXPECT_EQ(registered->menu != nullptr, family[2] == "menu") << family[0];
  }
  // The catalogue's 254 classes and the 8 families, in the order of their names.
  const auto classes = Qvpf::ClassRegister();
  EXPECT_EQ(classes.size(), 262u);
  for (std::size_t i = 1; i < classes.size(); ++i) {
    // Strictly ascending, so a repeated name fails too. Making one side a std::string compares the
    // texts instead of the pointers.
    EXPECT_LT(std::string(classes[i - 1].name), classes[i].name);
  }
}

}  // namespace
