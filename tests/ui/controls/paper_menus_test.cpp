/*
 * Checks the lines that the paper size, paper source and paper-in-device entries build from
 * options and tray settings, and what selecting a line changes. Most tests construct an entry
 * directly, call its Build and read its Items, so no popup is shown; the last one goes through the
 * creator to see the entry inside a menu. Trays are plain settings keyed by tray number, which the
 * entries turn into descriptions or merge into paper lines. Data is set before building, and the
 * entry is built again after a change.
 */
#include "ui/controls/paper_menus.h"

#include <gtest/gtest.h>

#include "platform/user.h"
#include "tests/ui/controls/paper_fixture.h"
#include "ui/controls/ctr_creator.h"

namespace {

using qvtest::FakeItem;

struct Line {
  UINT id;
  UINT type;
  UINT state;
  std::u16string text;
  bool operator==(const Line& o) const = default;
};

void PrintTo(const Line& l, std::ostream* os) {
  *os << "{" << l.id << "," << l.type << "," << l.state << "," << Qvpf::WideToUtf8(l.text) << "}";
}

// Copies the text out of the item records, so the result stays valid after the menu is replaced. A
// null text pointer becomes an empty string.
std::vector<Line> LinesOf(const Qvpf::CMenuEntry& entry) {
  std::vector<Line> out;
  for (const MENUITEMINFOW& info : entry.Items()) {
    out.push_back({info.wID, info.fType, info.fState,
                   info.dwTypeData ? std::u16string(reinterpret_cast<const char16_t*>(info.dwTypeData)) : u""});
  }
  return out;
}

constexpr UINT kString = MFT_STRING;

class PaperMenusTest : public qvtest::PaperTest {
 protected:
  void SetUp() override {
    PaperTest::SetUp();
    data.features["Units"].attributes["DefaultOption"] = {"Millimeters"};
    data.features["PaperSize"].display = u"Paper Size";
    data.features["PaperSize"].options = {
        {"A4", u"A4 (210 x 297 mm)"}, {"A3", u"A3"}, {"MyForm", u"My form"}, {"SpecifySize", u"Custom %s x %s mm"}};
    // Forms of type 0 stand above the separator. MyForm with 2 is the first other one, and
    // SpecifySize with 1 follows it without a second separator.
    data.int_attributes["PaperSize/A4/FormType"] = 0;
    data.int_attributes["PaperSize/A3/FormType"] = 0;
    data.int_attributes["PaperSize/MyForm/FormType"] = 2;
    data.int_attributes["PaperSize/SpecifySize/FormType"] = 1;
    data.wide_attributes["PaperSize/A4/DisplayNameBase"] = u"A4 (210 x 297 mm)";
    data.wide_attributes["PaperSize/A3/DisplayNameBase"] = u"A3";
    data.settings["PaperSize"] = "A4";
    // These count in tenths of a millimetre: 2100 and 2970 appear as 210 and 297 in the custom
    // line.
    data.settings["CustomPageWidth"] = "2100";
    data.settings["CustomPageLength"] = "2970";
    // Tray lines leave out the bracketed part, so this type reads "Plain" there, and the first
    // size "A4".
    data.features["PaperType"].options = {{"Plain", u"Plain (64-105 g/m2)"}, {"Thick", u"Thick"}};
    data.settings["PaperType"] = "Plain";
    data.features["PaperColor"].options = {{"White", u"White"}, {"Blue", u"Blue"}};
    data.settings["PaperColor"] = "White";
    data.features["InputBin"].display = u"Paper Source";
    data.features["InputBin"].options = {{"Auto", u"Auto Select"},
                                         {"Tray1", u"Tray 1"},
                                         {"Tray2", u"Tray 2"},
                                         {"Tray3", u"Tray 3"},
                                         {"Bypass", u"Bypass"}};
    data.settings["InputBin"] = "Auto";
    data.layout["MI_PaperSize"] = FakeItem(27, "PaperSize");
    data.layout["MI_InputBin"] = FakeItem(27, "InputBin");
    data.layout["MI_PaperInDevice"] = FakeItem(27, "");
    // Trays 1 and 2 differ in feed direction alone, which the paper source lines show and the
    // paper-in-device lines ignore. Tray 3 has no direction, so its line skips that part.
    SetTray(1, "A4", "Plain", "White", "LEF");
    SetTray(2, "A4", "Plain", "White", "SEF");
    SetTray(3, "A3", "Thick", "Blue", "");
  }
  void SetTray(int n, const std::string& size, const std::string& type, const std::string& color,
               const std::string& direction) {
    const std::string number = std::to_string(n);
    data.settings["PaperSize_Tray" + number] = size;
    data.settings["PaperType_Tray" + number] = type;
    data.settings["PaperColor_Tray" + number] = color;
    data.settings["PaperDirection_Tray" + number] = direction;
  }
  // Makes the entry without a menu around it, so its first line has id 1, whereas the lines inside
  // a CMenu built from 1 start at 2.
  template <class T>
  std::unique_ptr<T> Build(const std::string& item) {
    auto entry = std::make_unique<T>(&owner, &data, dialog, item, 1);
    entry->Build();
    return entry;
  }
};

TEST_F(PaperMenusTest, OneSeparatorBeforeTheFirstOtherFormAndIdsFindTheirOption) {
  auto menu = Build<Qvpf::CMenuItems_PaperSize>("MI_PaperSize");
  const std::vector<Line> expected = {{1, kString, MFS_CHECKED, u"A4 (210 x 297 mm)"},
                                      {2, kString, 0, u"A3"},
                                      {3, MFT_SEPARATOR, 0, u""},
                                      {4, kString, 0, u"My form"},
                                      {5, kString, 0, u"Custom 210 x 297 mm"}};
  EXPECT_EQ(LinesOf(*menu), expected) << "one separator only, the custom line filled with whole millimetres";
  EXPECT_EQ(menu->GetSeparatorId(), 3u);
  // The separator uses up an id, so the option index is id - 1 before it and id - 2 after it: 4
  // gives index 2, MyForm, while 2 gives index 1, A3.
  EXPECT_TRUE(menu->OnSelect(4));
  EXPECT_EQ(data.settings["PaperSize"], "MyForm") << "id 4 is the third option";
  EXPECT_TRUE(menu->OnSelect(2));
  EXPECT_EQ(data.settings["PaperSize"], "A3");
  EXPECT_FALSE(menu->OnSelect(6));
}

TEST_F(PaperMenusTest, TheCustomLineRunsItsDialogOnly) {
  data.features["PaperSize"].option_attributes["SpecifySize"]["*Action:"] = {"OpenDialog", "DLG_D200_Paper"};
  data.layout["DLG_D200_Paper"] = FakeItem(2, "", 100);
  int opened = 0;
  plat::QueueDialogScript([&](HWND shown) {
    ++opened;
    SendMessageW(shown, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  auto menu = Build<Qvpf::CMenuItems_PaperSize>("MI_PaperSize");
  // OnSelect answers true although the dialog is cancelled: the line was found and its action ran.
  EXPECT_TRUE(menu->OnSelect(5));
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(data.changes.empty()) << "the dialog asks for the size; the line itself changes nothing";
  EXPECT_EQ(data.settings["PaperSize"], "A4");
}

TEST_F(PaperMenusTest, TheCustomLinesTextIsFilledAsAFormatAndNothingMore) {
  // The two values go to the first two %s, and %% becomes one percent sign; a third %s, %n and %1
  // stay as text. Handing the option's text to a printf-style function would break the second
  // case, which has more placeholders than values.
  const struct {
    std::u16string format;
    std::u16string text;
  } cases[] = {
      {u"Custom %s x %s mm (100%%)", u"Custom 210 x 297 mm (100%)"},
      {u"%s, %s, %s, %n %1", u"210, 297, %s, %n %1"},
  };
  for (const auto& c : cases) {
    data.features["PaperSize"].options.back().second = c.format;
    auto menu = Build<Qvpf::CMenuItems_PaperSize>("MI_PaperSize");
    EXPECT_EQ(LinesOf(*menu).back().text, c.text);
  }
}

TEST_F(PaperMenusTest, TrayLinesDescribeTheirPaper) {
  // This is neither LEF nor SEF, so the line names no direction, as if the setting were empty.
  data.settings["PaperDirection_Tray3"] = "Odd";
  auto menu = Build<Qvpf::CMenuItems_InputBin>("MI_InputBin");
  const std::vector<std::u16string> texts = [&] {
    std::vector<std::u16string> out;
    for (const Line& l : LinesOf(*menu)) out.push_back(l.text);
    return out;
  }();
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Auto Select", u"Tray 1 - A4, Long Edge, Plain, White",
                                                u"Tray 2 - A4, Short Edge, Plain, White", u"Tray 3 - A3, Thick, Blue",
                                                u"Bypass"}));
  // With "Auto_Type_Color" among the bins every tray number is one lower.
  data.features["InputBin"].options.insert(data.features["InputBin"].options.begin() + 1,
                                           {"Auto_Type_Color", u"Auto (type and colour)"});
  // Tray1 now has index 2, less one for the extra bin, and so reads tray 1. Taking the index
  // unchanged would show the A4 paper of tray 2.
  SetTray(1, "A3", "Thick", "Blue", "");
  menu = Build<Qvpf::CMenuItems_InputBin>("MI_InputBin");
  EXPECT_EQ(LinesOf(*menu).at(2).text, u"Tray 1 - A3, Thick, Blue");
}

TEST_F(PaperMenusTest, WithoutBypassTheMenuReadsTheTrayOfItsOwnPosition) {
  data.features["InputBin"].options.pop_back();
  auto menu = Build<Qvpf::CMenuItems_InputBin>("MI_InputBin");
  EXPECT_EQ(LinesOf(*menu).at(1).text, u"Tray 1 - A4, Long Edge, Plain, White") << "tray 1's settings for Tray1";
}

// Switches the bidirectional link on, without which the paper-in-device entry has no lines.
class PaperInDeviceTest : public PaperMenusTest {
 protected:
  void SetUp() override {
    PaperMenusTest::SetUp();
    data.BidiOn();
  }
};

TEST_F(PaperInDeviceTest, EqualTraysGiveOneLine) {
  data.settings["PaperType_Tray3"] = "Custom_PaperType1";
  data.settings["Custom_PaperType1_CustomName"] = "Glossy";
  auto menu = Build<Qvpf::CMenuItems_PaperInDevice>("MI_PaperInDevice");
  // The first line stands for trays 1 and 2 and is checked because its size, type and colour equal
  // the current settings. Custom_PaperType1 appears under its stored name, Glossy.
  const std::vector<Line> expected = {{1, kString, MFS_CHECKED, u"A4, White, Plain"},
                                      {2, kString, 0, u"A3, Blue, Glossy"}};
  EXPECT_EQ(LinesOf(*menu), expected) << "sizes by display name, the user's type name, no line for Bypass";
}

TEST_F(PaperInDeviceTest, WhatItSkips) {
  SetTray(2, "*Undefined", "Plain", "White", "");
  data.settings["PaperType_Tray3"] = "Custom_Paper5";
  data.features["InputBin"].option_kinds["Tray1"] = Qvpf::kConstraintHide;
  // Tray1 hidden: Tray2 reads tray 1's settings, Tray3 tray 2's.
  auto menu = Build<Qvpf::CMenuItems_PaperInDevice>("MI_PaperInDevice");
  // The one line is tray 1's paper, read for bin Tray2; bin Tray3 gets the undefined size of tray
  // 2 and adds nothing.
  EXPECT_EQ(LinesOf(*menu), (std::vector<Line>{{1, kString, MFS_CHECKED, u"A4, White, Plain"}}));
  data.features["InputBin"].option_kinds.clear();
  data.features["PaperColor"].option_kinds["White"] = Qvpf::kConstraintHide;
  data.features["PaperType"].option_kinds["Thick"] = Qvpf::kConstraintDimout;
  data.settings["PaperType_Tray3"] = "Thick";
  menu = Build<Qvpf::CMenuItems_PaperInDevice>("MI_PaperInDevice");
  // With the bins visible again, tray 1 falls to the hidden White and tray 2 is still undefined.
  // Tray 3 remains, greyed because Thick is dimmed.
  EXPECT_EQ(LinesOf(*menu), (std::vector<Line>{{1, kString, MFS_GRAYED, u"A3, Blue, Thick"}}))
      << "a hidden value drops the paper, a dimmed one greys it";
}

TEST_F(PaperInDeviceTest, ALineSetsSizeTypeAndColourTogether) {
  auto menu = Build<Qvpf::CMenuItems_PaperInDevice>("MI_PaperInDevice");
  EXPECT_TRUE(menu->OnSelect(2));
  EXPECT_EQ(data.changes, (std::vector<std::string>{"PaperSize=A3", "PaperType=Thick", "PaperColor=Blue"}));
  EXPECT_FALSE(menu->OnSelect(3));

  // A refused type after an accepted size changes nothing at all.
  data.settings["PaperSize"] = "A4";
  data.settings["PaperType"] = "Plain";
  data.settings["PaperColor"] = "White";
  data.changes.clear();
  data.refused.insert("PaperType=Thick");
  EXPECT_FALSE(menu->OnSelect(2));
  // The fake notes the refused attempt too, which shows the order: size, then type, then a stop
  // before colour. Putting A4 back adds no entry to the changes.
  EXPECT_EQ(data.changes, (std::vector<std::string>{"PaperSize=A3", "PaperType=Thick"}));
  EXPECT_EQ(data.settings["PaperSize"], "A4");
  EXPECT_EQ(data.settings["PaperType"], "Plain");
  EXPECT_EQ(data.settings["PaperColor"], "White");
}

TEST_F(PaperInDeviceTest, ACustomSizedTray) {
  // Tray sizes count in thousandths of a millimetre: 210000 is shown as 210 and stored as 2100 in
  // CustomPageWidth.
  data.settings["PaperSize_Tray3"] = "*Size:210000,297000";
  // Starts from another width, so the 2100 expected below has to come from the selection.
  data.settings["CustomPageWidth"] = "1000";
  auto menu = Build<Qvpf::CMenuItems_PaperInDevice>("MI_PaperInDevice");
  ASSERT_EQ(menu->GetTrayPapers().size(), 2u);
  EXPECT_EQ(LinesOf(*menu).at(1).text, u"210x297mm, Blue, Thick");
  EXPECT_TRUE(menu->OnSelect(2));
  EXPECT_EQ(data.settings["CustomPageWidth"], "2100");
  EXPECT_EQ(data.settings["CustomPageLength"], "2970");
  EXPECT_EQ(data.settings["PaperSize"], "SpecifySize");
  menu = Build<Qvpf::CMenuItems_PaperInDevice>("MI_PaperInDevice");
  EXPECT_EQ(LinesOf(*menu).at(1).state, static_cast<UINT>(MFS_CHECKED)) << "the custom size counts for the check";
  // One tenth of a millimetre more, and the line no longer counts as the current paper.
  data.settings["CustomPageLength"] = "2971";
  menu = Build<Qvpf::CMenuItems_PaperInDevice>("MI_PaperInDevice");
  EXPECT_EQ(LinesOf(*menu).at(1).state, 0u);
}

TEST_F(PaperInDeviceTest, WithoutTheBidirectionalLinkNoLineAndItsSeparatorGoes) {
  // The maker supplies the paper-in-device entry; its null for other names leaves those to the
  // creator.
  Qvpf::SetSpecificMenuMaker([](Qvpf::CSystemUIInfo* o, Qvpf::IDataMgr* d, HWND w, DWORD, const std::string& item,
                                UINT first) -> std::unique_ptr<Qvpf::CMenuEntry> {
    if (item != "MI_PaperInDevice") return nullptr;
    return std::make_unique<Qvpf::CMenuItems_PaperInDevice>(o, d, w, item, first);
  });
  data.settings["GetTrayInfomation"] = "Off";
  data.layout["MN_Paper"] = FakeItem(26, "", 0, 0, {"MI_InputBin", "MS_1", "MI_PaperInDevice"});
  data.layout["MS_1"] = FakeItem(28, "");
  Qvpf::CCtrCreator creator(&owner, &data);
  auto menu = creator.CreateMenu(dialog, 26, "MN_Paper", 1);
  auto* root = dynamic_cast<Qvpf::CMenu*>(menu.get());
  ASSERT_TRUE(root);
  // The empty entry stays in the list at index 1, after the paper source entry; the separator
  // between them is what went.
  ASSERT_EQ(root->GetEntries().size(), 2u);
  EXPECT_FALSE(dynamic_cast<Qvpf::CMenuSeparator*>(root->GetEntries()[1].get()))
      << "the separator before the empty entry would end the menu: it went";
  // The menu has id 1 and the bins 2 to 6; neither the empty entry nor the dropped separator keeps
  // an id.
  EXPECT_EQ(root->GetNextId(), 7u) << "the five tray lines and the menu's own";
  data.settings["GetTrayInfomation"] = "On";
  menu = creator.CreateMenu(dialog, 26, "MN_Paper", 1);
  EXPECT_EQ(dynamic_cast<Qvpf::CMenu*>(menu.get())->GetEntries().size(), 3u);
  // The maker is set by a free function, outside the fixture, so the test removes it itself.
  Qvpf::SetSpecificMenuMaker(nullptr);
}

}  // namespace
