/*
 * Checks a combo box of paper trays whose lines carry size, type and colour columns beside the
 * bin's name. Opening the control turns the bins the macro lists, minus hidden ones, into the
 * ValidTray setting, a string of names each ended by '#', and gathers the columns from the
 * numbered tray settings. Cases about trays therefore change the fake data before Open. The
 * manual-feed and automatic type texts are worked out at each call, so their settings can be
 * changed on an open control.
 */
#include "ui/controls/input_bin_combo.h"

#include <gtest/gtest.h>

#include "platform/controls.h"
#include "tests/ui/controls/paper_fixture.h"
#include "ui/shell/display/msg_info.h"

namespace {

using qvtest::FakeItem;

class InputBinComboTest : public qvtest::PaperTest {
 protected:
  void SetUp() override {
    PaperTest::SetUp();
    // For a child window the menu argument is the control id; 80 is the id both layout items name.
    combo =
        CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_HASSTRINGS | CBS_DROPDOWNLIST,
                        130, 60, 120, 200, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(80)), nullptr, nullptr);
    ASSERT_TRUE(combo);
    data.layout["CMB_T016_InputBin"] = FakeItem(9, "InputBin", 80);
    data.layout["CMB_D009_OHPPaperTray"] = FakeItem(9, "OHPPaperTray", 80);
    data.features["InputBin"].options = {
        {"Auto", u"Auto Select"}, {"Tray1", u"Tray 1"}, {"Tray2", u"Tray 2"}, {"Bypass", u"Bypass Tray"}};
    data.features["OHPPaperTray"].options = data.features["InputBin"].options;
    data.paper_handler.macros["@CM_InputBin_ADCSequence/InputBin"] = {"Tray1", "Tray2", "Bypass"};
    data.features["PaperSize"].options = {{"A4", u"A4"}, {"A3", u"A3"}};
    // The shown texts drop a bracketed size or weight: "A4 (210 x 297 mm)" with LEF becomes "A4
    // Long Edge", while "Film (Clear)" keeps its brackets since they hold no weight.
    data.wide_attributes["PaperSize/A4/DisplayNameBase"] = u"A4 (210 x 297 mm)";
    data.wide_attributes["PaperSize/A3/DisplayNameBase"] = u"A3 (297 x 420 mm)";
    data.features["PaperType"].options = {
        {"None", u"None"}, {"Plain", u"Plain (64-105 g/m2)"}, {"OHP", u"Transparency"}};
    data.features["PaperColor"].options = {{"White", u"White"}, {"Blue", u"Blue"}};
    data.features["BypassPaperType"].options = {{"Thick", u"Heavy (106-163 gsm)"}};
    data.features["OHPPaperType"].options = {{"OHPFilm", u"Film (Clear)"}};
    data.features["OHPPaperTypeDisplayName"].display = u"OHP film";
    data.settings = {{"InputBin", "Auto"},       {"OHPPaperTray", "Auto"}, {"PaperType", "Plain"},
                     {"PaperColor", "Blue"},     {"PDLKind", "PCL"},       {"BypassPaperType", "Thick"},
                     {"OHPPaperType", "OHPFilm"}};
    // Three trays are set up for two tray bins, because without a bypass bin Tray2 reads number 3.
    // Tray 1 differs from the others in size and direction, tray 3 in colour, so a wrong number
    // shows in the columns.
    for (int tray = 1; tray <= 3; ++tray) {
      const std::string n = std::to_string(tray);
      data.settings["PaperSize_Tray" + n] = tray == 1 ? "A4" : "A3";
      data.settings["PaperDirection_Tray" + n] = tray == 1 ? "LEF" : "SEF";
      data.settings["PaperType_Tray" + n] = "Plain";
      data.settings["PaperColor_Tray" + n] = tray == 3 ? "Blue" : "White";
    }
  }
  std::unique_ptr<Qvpf::CComboBox_InputBinAndPaperInfo> Open(const char* item = "CMB_T016_InputBin",
                                                             bool auto_info = true) {
    auto box = std::make_unique<Qvpf::CComboBox_InputBinAndPaperInfo>(&owner, &data, dialog, item, auto_info);
    EXPECT_TRUE(box->Initialize(nullptr));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    box->OnInitDialog(init);
    return box;
  }
  // A bin without tray information gives a marker text, to be told from one whose three columns
  // are empty.
  std::vector<std::u16string> Columns(const Qvpf::CComboBox_InputBinAndPaperInfo& box, const std::string& keyword) {
    const Qvpf::CTrayInfo* info = box.GetTrayInfo(keyword);
    if (!info) return {u"<none>"};
    return {info->paperSizeText, info->paperTypeText, info->paperColorText};
  }
  HWND combo = nullptr;
};

TEST_F(InputBinComboTest, ValidTraysAndTheirIndexesBesideBypass) {
  auto box = Open();
  EXPECT_EQ(data.settings["ValidTray"], "Tray1#Tray2#Bypass#");
  EXPECT_EQ(box->GetValidTrays(), (std::vector<std::string>{"Tray1", "Tray2", "Bypass"}));
  // The argument is the place in the option list, Auto being 0 and Bypass 3; the result is the
  // number used in the names of the tray settings, such as PaperSize_Tray1.
  EXPECT_EQ(box->GetTrayIndex(1), 1);
  EXPECT_EQ(box->GetTrayIndex(2), 2);
  EXPECT_EQ(box->GetTrayIndex(0), -1) << "Auto is no tray";
  EXPECT_EQ(Columns(*box, "Tray1"), (std::vector<std::u16string>{u"A4 Long Edge", u"Plain", u"White"}));
  EXPECT_EQ(Columns(*box, "Tray2"), (std::vector<std::u16string>{u"A3 Short Edge", u"Plain", u"White"}));
  EXPECT_EQ(Columns(*box, "Auto"), (std::vector<std::u16string>{u"", u"Plain", u"Blue"})) << "the job's paper";
  EXPECT_EQ(Columns(*box, "Bypass"), (std::vector<std::u16string>{u"", u"Heavy", u""}));
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 4);
}

// The index moves up by one when Bypass is missing: option 1 reads tray 2, which is A3 and white,
// and option 2 reads tray 3, A3 and blue. pop_back removes Bypass because it is last in the list.
TEST_F(InputBinComboTest, WithoutBypassEveryTrayIsOneHigher) {
  data.features["InputBin"].options.pop_back();
  data.paper_handler.macros["@CM_InputBin_ADCSequence/InputBin"] = {"Tray1", "Tray2"};
  auto box = Open();
  EXPECT_EQ(box->GetTrayIndex(1), 2);
  EXPECT_EQ(box->GetTrayIndex(2), 3);
  EXPECT_EQ(Columns(*box, "Tray1"), (std::vector<std::u16string>{u"A3 Short Edge", u"Plain", u"White"}))
      << "Tray1 shows tray 2's settings";
  EXPECT_EQ(Columns(*box, "Tray2"), (std::vector<std::u16string>{u"A3 Short Edge", u"Plain", u"Blue"}));
}

TEST_F(InputBinComboTest, AHiddenBinIsNoValidTrayAndHasNoColumns) {
  data.features["InputBin"].option_kinds["Tray2"] = Qvpf::kConstraintHide;
  auto box = Open("CMB_T016_InputBin", false);
  EXPECT_EQ(data.settings["ValidTray"], "Tray1#Bypass#");
  EXPECT_EQ(Columns(*box, "Tray2"), std::vector<std::u16string>{u"<none>"});
  EXPECT_EQ(Columns(*box, "Auto"), (std::vector<std::u16string>{u"", u"", u""})) << "no paper information on Auto";
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
}

TEST_F(InputBinComboTest, ARunWithoutItsEndIsNotTaken) {
  Qvpf::CComboBox_InputBinAndPaperInfo box(&owner, &data, dialog, "CMB_T016_InputBin", true);
  // Each '#' closes a name: Tray1, then an empty one between the two marks; Tray2 has no mark
  // after it and is dropped.
  data.settings["ValidTray"] = "Tray1##Tray2";
  box.ReadValidTrays();
  EXPECT_EQ(box.GetValidTrays(), (std::vector<std::string>{"Tray1", ""}));
}

TEST_F(InputBinComboTest, FeedDirectionIcons) {
  Qvpf::CComboBox_InputBinAndPaperInfo box(&owner, &data, dialog, "CMB_T016_InputBin", true);
  struct Case {
    const char* direction;
    const char* feed;
    UINT icon;
  };
  // SEF and LEF have an icon each, and a feed direction of FB or FB_BF_PATH swaps them; a paper
  // direction that is neither gives 0.
  for (const Case& c : std::vector<Case>{{"SEF", "", 22720},
                                         {"SEF", "FB", 22721},
                                         {"LEF", "", 22721},
                                         {"LEF", "FB_BF_PATH", 22720},
                                         {"Other", "", 0}}) {
    data.settings["pfsst_FeedDirection"] = c.feed;
    EXPECT_EQ(box.DirectionIconId(c.direction), c.icon) << c.direction << " " << c.feed;
  }
}

// Under PS the text hangs on the current bin: Bypass takes the job's PaperType, Tray1 takes
// OHPPaperType, and no bin at all gives an empty text. Under PCL BypassPaperType is used even with
// InputBin gone.
TEST_F(InputBinComboTest, TheManualFeedLineOfTheTransparencyTray) {
  data.settings["PDLKind"] = "PS";
  data.settings["InputBin"] = "Bypass";
  auto box = Open("CMB_D009_OHPPaperTray", false);
  EXPECT_EQ(box->GetBypassTypeText(), u"Plain") << "under PS with the Bypass bin: the job's paper type";
  data.settings["InputBin"] = "Tray1";
  EXPECT_EQ(box->GetBypassTypeText(), u"Film (Clear)") << "else the transparencies' type, no weight to remove";
  data.settings.erase("InputBin");
  EXPECT_EQ(box->GetBypassTypeText(), u"");
  data.settings["PDLKind"] = "PCL";
  EXPECT_EQ(box->GetBypassTypeText(), u"Heavy");
}

// Under PLW an OHP type takes its name from the display text of OHPPaperTypeDisplayName; under PCL
// the option's own text, Transparency, is used again.
TEST_F(InputBinComboTest, TransparenciesUnderPlwShowTheirOwnName) {
  data.settings["PDLKind"] = "PLW";
  data.settings["PaperType"] = "OHP";
  data.settings["PaperType_Tray1"] = "OHP";
  auto box = Open();
  EXPECT_EQ(Columns(*box, "Tray1"), (std::vector<std::u16string>{u"A4 Long Edge", u"OHP film", u"White"}));
  EXPECT_EQ(Columns(*box, "Auto").at(1), u"OHP film");
  data.settings["PDLKind"] = "PCL";
  EXPECT_EQ(box->GetAutoTypeText(), u"Transparency");
  data.settings["PaperType"] = "None";
  EXPECT_EQ(box->GetAutoTypeText(), u"") << "no job paper type";
}

TEST_F(InputBinComboTest, TheTipLinesUpTheColumns) {
  data.settings["InputBin"] = "Tray1";
  auto box = Open();
  std::u16string tip;
  box->GetCurrentOptionDisplayName(tip);
  const std::size_t size = tip.find(u"A4 Long Edge");
  const std::size_t type = tip.find(u"Plain");
  const std::size_t color = tip.find(u"White");
  EXPECT_EQ(tip.rfind(u"Tray 1", 0), 0u);
  ASSERT_NE(size, std::u16string::npos);
  EXPECT_GT(size, 6u) << "the name is padded to its column";
  // 12 and 5 are the lengths of "A4 Long Edge" and "Plain", so these comparisons ask for at least
  // one character of padding before the next column.
  EXPECT_GT(type, size + 12);
  EXPECT_GT(color, type + 5);
  EXPECT_GT(box->GetSizeColumnWidth(), box->GetTypeColumnWidth()) << "the widest size is wider than the widest type";
}

}  // namespace
