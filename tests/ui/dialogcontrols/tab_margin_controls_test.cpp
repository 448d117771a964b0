// The tab margin shift dialog: a template sets its fixed amount and unit and
// dims the amount, units and label; a custom shift keeps and enables them; a
// refused choice changes nothing.  The creep settings: the paper type's
// remembered amount becomes the creep amount, the units are dimmed while
// creep is off, and the creep margin's range is widened by half a hidden
// step.
#include "ui/dialogcontrols/tab_margin_controls.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/controls.h"
#include "platform/window.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/shell/display/msg_info.h"

namespace {

// Exercises the tab margin and creep controls against real child windows of a test dialog and the
// fake settings in `data`. The shared fixture supplies the combo box, the unit buttons and helpers
// that act as the user; one derived fixture prepares the tab margin shift, the other the creep
// settings. A choice in the combo box changes settings first, and the other controls follow only
// when a test passes them the refresh message. Amounts are stored as text in tenths of a
// millimetre whatever unit is shown, so 127 is 12.7 mm or 0.50 inch.
class TabMarginControlsTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    qvtest::ControlsTest::SetUp();
    // The combo box is a child of the dialog with id 80, the id that the layout entries and the
    // command message in Choose use to reach it.
    combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 130, 60, 120,
                            200, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(80)), nullptr, nullptr);
    ASSERT_TRUE(combo);
    data.features["Units"].options = {{"Millimeter", u"mm"}, {"Inches", u"inch"}};
    data.features["Units"].attributes["DefaultOption"] = {"Millimeter"};
    // Id 43 is the group itself; its two buttons are separate items with ids 40 and 41.
    data.layout["RBN_D046_Units"] = qvtest::FakeItem(15, "Units", 43, 0, {"RB_Millimeter", "RB_Inches"});
    data.layout["RBN_D078_Units"] = qvtest::FakeItem(15, "Units", 43, 0, {"RB_Millimeter", "RB_Inches"});
    data.layout["RB_Millimeter"] = qvtest::FakeItem(17, "", 40);
    data.layout["RB_Inches"] = qvtest::FakeItem(17, "", 41);
    data.settings["Units"] = "Millimeter";
    data.settings["DecimalComma"] = ".";
  }
  // Registers a length feature with its bounds, given as text in the stored unit. Calling it again
  // for the same name replaces the bounds.
  void AddLength(const std::string& name, const char* minimum, const char* maximum) {
    data.features[name].display = u"&Amount";
    data.features[name].attributes["*MinValue:"] = {minimum};
    data.features[name].attributes["*MaxValue:"] = {maximum};
  }
  // Chooses the list's row as the user does; whether a refresh was posted.
  template <class Box>
  bool Choose(Box& box, int row) {
    // CB_SETCURSEL moves the selection without notifying the parent, so the command that a user's
    // choice would cause is built and handed over by hand.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    // The low word carries the control id and the high word the notification code.
    Qvpf::CMsgInfo chosen(WM_COMMAND, MAKEWPARAM(80, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo), dialog);
    box.OnCommand(chosen);
    return chosen.refresh_posted;
  }
  // An id with no window also counts as disabled, because IsWindowEnabled returns FALSE for a null
  // handle.
  bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

  HWND combo = nullptr;
  Qvpf::CMsgInfo refresh{WM_APP + 1, 0, 0, nullptr};
};

// Starts from a custom shift of 5.0 mm. The templates carry an action that opens a dialog, and the
// recording combo box lists the names of the dialogs it was asked to open.
class TabMarginShiftTest : public TabMarginControlsTest {
 protected:
  void SetUp() override {
    TabMarginControlsTest::SetUp();
    // The order fixes the rows used by the tests: 0 no shift, 1 Letter, 2 A4, 3 custom.
    data.features["TabMarginShift"].options = {
        {"NoShift", u"None"}, {"LetterTemplate", u"Letter"}, {"A4Template", u"A4"}, {"Custom", u"Custom"}};
    data.features["TabMarginShift"].option_attributes["LetterTemplate"]["*Action:"] = {"OpenDialog", "DLG_Letter"};
    data.features["TabMarginShift"].option_attributes["A4Template"]["*Action:"] = {"OpenDialog", "DLG_A4"};
    AddLength("TabMarginShiftValue", "0", "500");
    data.layout["CMB_D046_TabMarginShift"] = qvtest::FakeItem(9, "TabMarginShift", 80);
    data.layout["SPN_D046_TabMarginShiftValue"] = qvtest::FakeItem(19, "TabMarginShiftValue", 60);
    data.layout["TXT_D046_TabMarginShiftUnit"] = qvtest::FakeItem(5, "Units", 10);
    data.settings["TabMarginShift"] = "Custom";
    data.settings["TabMarginShiftValue"] = "50";
  }
  using Combo = qvtest::Recording<Qvpf::CComboBox_TabMarginShift>;
};

TEST_F(TabMarginShiftTest, ATemplateSetsItsAmountAndUnitAndDimsTheOthers) {
  auto box = OpenControl<Combo>("CMB_D046_TabMarginShift");
  auto value = OpenControl<Qvpf::CSpinEditBox_TabMarginShiftValue>("SPN_D046_TabMarginShiftValue", 1, 10, true);
  auto units = OpenControl<Qvpf::CRadioButtons_TabMarginShiftUnits>("RBN_D046_Units");
  auto label = OpenControl<Qvpf::CStaticText_TabMarginShiftUnitsText>("TXT_D046_TabMarginShiftUnit", 0,
                                                                      std::string("DLG_D046_TabMarginShift"));
  // A template sets both amount and unit, no shift sets the amount to 0 and leaves the unit, and
  // custom leaves both. A kept 50 is 5.0 mm, or 50 / 254 = 0.197 inch, shown as 0.20.
  const struct {
    int row;
    const char* units_before;
    const char* amount;  // after the choice
    const char* units;   // after the refresh
    std::u16string shown;
    bool enabled;
  } cases[] = {
      // 12.7 mm is 0.50 inch, shown with two decimals in inches.
      {1, "Millimeter", "127", "Inches", u"0.50", false},  {2, "Inches", "127", "Millimeter", u"12.7", false},
      {0, "Inches", "0", "Inches", u"0.00", false},        {3, "Inches", "50", "Inches", u"0.20", true},
      {3, "Millimeter", "50", "Millimeter", u"5.0", true},
  };
  for (const auto& c : cases) {
    // The starting option always differs from the one about to be chosen, so every row is a real
    // change.
    data.settings["TabMarginShift"] = c.row == 3 ? "NoShift" : "Custom";
    data.settings["TabMarginShiftValue"] = "50";
    data.settings["Units"] = c.units_before;
    // The combo box has to take in the starting option before the choice is made.
    box->Update(refresh);
    EXPECT_TRUE(Choose(*box, c.row)) << c.row;
    EXPECT_EQ(data.settings["TabMarginShiftValue"], c.amount) << c.row;
    SetFocus(nullptr);
    // The amount is refreshed after the combo box and the units, so its text is checked against
    // the unit that this row ends with.
    for (Qvpf::CCtrlBase* control :
         std::initializer_list<Qvpf::CCtrlBase*>{box.get(), units.get(), value.get(), label.get()}) {
      control->Update(refresh);
    }
    EXPECT_EQ(data.settings["Units"], c.units) << c.row;
    EXPECT_EQ(plat::WindowText(GetDlgItem(dialog, 60)), c.shown) << c.row;
    EXPECT_EQ(IsDlgButtonChecked(dialog, std::string(c.units) == "Inches" ? 41 : 40), static_cast<UINT>(BST_CHECKED))
        << c.row;
    // The amount, both unit buttons, their group and the label are enabled or dimmed together.
    for (int id : {60, 40, 41, 43, 10}) EXPECT_EQ(Enabled(id), c.enabled) << c.row << " item " << id;
  }
  // Five choices open just two dialogs, in row order: no shift and custom have no dialog action.
  EXPECT_EQ(box->opened, (std::vector<std::string>{"DLG_Letter", "DLG_A4"}));
}

TEST_F(TabMarginShiftTest, TheSameTemplateAgainRewritesItsAmountARefusedOneWritesNothing) {
  data.settings["TabMarginShift"] = "A4Template";
  auto box = OpenControl<Combo>("CMB_D046_TabMarginShift");
  // Set after the control is opened, so the 127 below comes from the choice and not from opening.
  data.settings["TabMarginShiftValue"] = "50";
  EXPECT_TRUE(Choose(*box, 2));
  EXPECT_EQ(data.settings["TabMarginShiftValue"], "127");
  EXPECT_EQ(box->opened, std::vector<std::string>{"DLG_A4"});
  EXPECT_TRUE(data.changes.empty()) << "the current option is not chosen again";

  data.settings["TabMarginShiftValue"] = "50";
  // Refusals are keyed as feature=option. The choice then leaves the template, the amount and the
  // list of opened dialogs alone; the amount of the template that stays is not written either.
  data.refused.insert("TabMarginShift=LetterTemplate");
  EXPECT_TRUE(Choose(*box, 1)) << "the refresh comes in every case";
  EXPECT_EQ(data.settings["TabMarginShift"], "A4Template");
  EXPECT_EQ(data.settings["TabMarginShiftValue"], "50");
  EXPECT_EQ(box->opened.size(), 1u);
}

TEST_F(TabMarginShiftTest, OnlyACustomShiftLeavesTheConstraintKindToTheEngine) {
  // The engine's two answers differ from each other and from dimmed, so a kind that is passed
  // through can be told from one that the handler decides.
  data.features["Units"].kind = Qvpf::kConstraintNone;
  data.features["TabMarginShiftValue"].kind = Qvpf::kConstraintNotAllow;
  // One handler serves all rows, so it has to read the shift setting on each query and not keep it
  // from construction.
  Qvpf::CCstHandler_TabMarginShift handler(data.GetConstraintHandler(), &data);
  const struct {
    const char* shift;  // null: unreadable
    int units;
    int value;
  } cases[] = {
      {"Custom", Qvpf::kConstraintNone, Qvpf::kConstraintNotAllow},
      {"LetterTemplate", Qvpf::kConstraintDimout, Qvpf::kConstraintDimout},
      {"NoShift", Qvpf::kConstraintDimout, Qvpf::kConstraintDimout},
      {"TabOther", Qvpf::kConstraintDimout, Qvpf::kConstraintDimout},
      {nullptr, Qvpf::kConstraintDimout, Qvpf::kConstraintDimout},
  };
  for (const auto& c : cases) {
    if (c.shift) {
      data.settings["TabMarginShift"] = c.shift;
    } else {
      // Removing the key makes the shift unreadable, which dims both features just as a template
      // does.
      data.settings.erase("TabMarginShift");
    }
    EXPECT_EQ(handler.GetConstraintKind("Units"), c.units) << (c.shift ? c.shift : "unreadable");
    EXPECT_EQ(handler.GetConstraintKind("TabMarginShiftValue"), c.value) << (c.shift ? c.shift : "unreadable");
  }
  // Another keyword keeps the amount, as a custom shift does.
  data.settings["TabMarginShift"] = "TabOther";
  // The amount 33 matches neither a template's 127 nor the 0 of no shift, so any rewrite would
  // show.
  data.settings["TabMarginShiftValue"] = "33";
  auto value = OpenControl<Qvpf::CSpinEditBox_TabMarginShiftValue>("SPN_D046_TabMarginShiftValue", 1, 10, true);
  value->Update(refresh);
  EXPECT_EQ(data.settings["TabMarginShiftValue"], "33");
}

// Starts with the type "Other", which has no remembered amount. The remembered 30 and 45 and the
// current 10 are all different, so the creep amount reveals which of them was written last.
class CreepTest : public TabMarginControlsTest {
 protected:
  void SetUp() override {
    TabMarginControlsTest::SetUp();
    data.features["CreepPaperType"].options = {{"Normal", u"Plain"}, {"Thick", u"Heavy"}, {"Other", u"Other"}};
    data.layout["CMB_D078_CreepPaperType"] = qvtest::FakeItem(9, "CreepPaperType", 80);
    data.settings["CreepPaperType"] = "Other";
    data.settings["NormalPaperCreepSize"] = "30";
    data.settings["ThickPaperCreepSize"] = "45";
    data.settings["CreepSize"] = "10";
    data.settings["Creep"] = "On";
  }
};

TEST_F(CreepTest, ThePaperTypeWritesItsRememberedAmount) {
  auto box = OpenControl<Qvpf::CComboBox_CreepPaperType>("CMB_D078_CreepPaperType");
  EXPECT_EQ(data.settings["CreepSize"], "10") << "another type writes nothing";
  // Read once: later changes of the stored amounts are not seen.
  data.settings["ThickPaperCreepSize"] = "99";
  EXPECT_TRUE(Choose(*box, 1));
  EXPECT_EQ(data.settings["CreepSize"], "45");
  Choose(*box, 0);
  EXPECT_EQ(data.settings["CreepSize"], "30");
  // "Other" leaves the 30 that the previous type wrote.
  Choose(*box, 2);
  EXPECT_EQ(data.settings["CreepSize"], "30");
  // A refused choice writes the amount of the type that stays.
  data.settings["CreepSize"] = "10";
  // The type that stays is "Other", so the refused choice has no amount to write and 10 remains.
  data.refused.insert("CreepPaperType=Thick");
  Choose(*box, 1);
  EXPECT_EQ(data.settings["CreepPaperType"], "Other");
  EXPECT_EQ(data.settings["CreepSize"], "10");
  box->Update(refresh);
  EXPECT_EQ(data.settings["CreepSize"], "10");
  // With "Thick" chosen, a refresh writes the remembered amount again.
  data.settings["CreepPaperType"] = "Thick";
  // 12 stands for an amount changed elsewhere; while "Thick" is the type, the refresh puts 45
  // back.
  data.settings["CreepSize"] = "12";
  box->Update(refresh);
  EXPECT_EQ(data.settings["CreepSize"], "45");
}

TEST_F(CreepTest, AnUnreadableAmountLeavesTheCreepAmount) {
  // The amount is missing when the control opens and is restored right after. Since amounts are
  // read at opening, the control still treats it as unreadable: the type changes but the amount
  // does not. The amount for "Normal" is unaffected by this.
  data.settings.erase("ThickPaperCreepSize");
  auto box = OpenControl<Qvpf::CComboBox_CreepPaperType>("CMB_D078_CreepPaperType");
  data.settings["ThickPaperCreepSize"] = "45";
  Choose(*box, 1);
  EXPECT_EQ(data.settings["CreepPaperType"], "Thick");
  EXPECT_EQ(data.settings["CreepSize"], "10");
  Choose(*box, 0);
  EXPECT_EQ(data.settings["CreepSize"], "30");
}

TEST_F(CreepTest, TheUnitsAreDimmedWhileCreepIsOff) {
  auto units = OpenControl<Qvpf::CRadioButtons_CreepSettingUnits>("RBN_D078_Units");
  EXPECT_TRUE(Enabled(40) && Enabled(41));
  data.settings["Creep"] = "Off";
  units->Update(refresh);
  EXPECT_FALSE(Enabled(40) || Enabled(41) || Enabled(43));
  // A missing creep setting enables the units again, whereas an unreadable tab margin shift dims
  // its own.
  data.settings.erase("Creep");
  units->Update(refresh);
  EXPECT_TRUE(Enabled(40) && Enabled(41)) << "an unreadable creep dims nothing";
}

TEST_F(CreepTest, TheMarginRangeWidensByHalfAHiddenStep) {
  // Bounds are compared as carried integers, which can hold one digit more than is shown. Half a
  // shown step is then 5: a maximum of 100 becomes 105, a minimum of -100 becomes -105, and a
  // minimum of 0 stays. Bounds 1 and 20 move up to 6 and 25.
  const struct {
    const char* units;
    int decimals;
    const char* minimum;  // stored, tenths of a millimetre
    const char* maximum;
    int shown_min;
    int shown_max;
  } cases[] = {
      // 0.0 to 10.0 mm shown in whole millimetres: 10 mm carried as 100.
      {"Millimeter", 0, "0", "100", 0, 105},
      {"Millimeter", 0, "-100", "100", -105, 105},
      // A bound of 1 or more moves up.
      {"Millimeter", 0, "1", "20", 6, 25},
      // 25.4 mm is 1.00 inch, carried in hundredths and shown in tenths.
      {"Inches", 0, "0", "254", 0, 105},
      // Whole points carry no hidden digit: 1 inch is 72 points.
      {"Point", 0, "0", "254", 0, 72},
      // Every carried digit shown: the range stays.
      {"Millimeter", 1, "0", "100", 0, 100},
  };
  for (const auto& c : cases) {
    // The range depends on the bounds, the unit and the decimals, so all are set before a new
    // control is opened for each row.
    AddLength("CreepMarginSize", c.minimum, c.maximum);
    data.layout["SPN_D078_CreepMarginSize"] = qvtest::FakeItem(19, "CreepMarginSize", 60);
    data.settings["CreepMarginSize"] = "0";
    data.settings["Units"] = c.units;
    auto box = OpenControl<CSpinEditBox_CreepMarginSize>("SPN_D078_CreepMarginSize", c.decimals, 10, true);
    int maximum = 0;
    int minimum = 0;
    // GetRange fills the maximum first and the minimum second; swapping the arguments would still
    // compile.
    box->GetRange(maximum, minimum);
    EXPECT_EQ(minimum, c.shown_min) << c.units << " " << c.minimum;
    EXPECT_EQ(maximum, c.shown_max) << c.units << " " << c.maximum;
  }
}

}  // namespace
