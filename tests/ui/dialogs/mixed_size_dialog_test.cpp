// The mixed-size settings dialog: its open flag through the constraint
// engine, the notice about four-sheet stapling under "PLW", OK and Cancel.
#include "ui/dialogs/mixed_size_dialog.h"

#include <gtest/gtest.h>

#include "tests/ui/dialogs/dialogs_fixture.h"

namespace {

// Checks that the mixed-size dialog raises its open flag while it shows and lowers it on OK and on
// Cancel, and that the stapling notice comes before the flag. The shared data member holds the
// settings, the answers of the fake rules and the list of changes that went through them. A test
// fills these in before Make, clicks a button in the modal run and reads them back. The flag
// starts as "False", so a "True" seen by the script has to come from the dialog.
class MixedSizeDialogTest : public qvtest::DialogsTest {
 protected:
  void SetUp() override {
    qvtest::DialogsTest::SetUp();
    data.strings[4127] = u"Settings Changed";
    data.strings[4128] = u"These settings change:";
    data.strings[4106] = u"%1: %2";
    data.features["StapleInMenu"].display = u"Staple";
    data.features["StapleInMenu"].options = {{"Off", u"Off"}, {"Staple4", u"Four sheets"}};
    Layout("DLG_D010_MixedSizeSettings", {});
    Layout("DLG_D010_MixedSizeSettings_Second", {});
    data.settings["IsOpenMixSizeDialog"] = "False";
  }
};

TEST_F(MixedSizeDialogTest, TheOpenFlagGoesThroughTheRulesAndBackOnOkOrCancel) {
  // A rule answers the flag with a change of its own.
  data.follow_ons["IsOpenMixSizeDialog=True"] = {{"MixPageOrientation", "Landscape"}};
  for (const char* name : {"DLG_D010_MixedSizeSettings", "DLG_D010_MixedSizeSettings_Second"}) {
    // Two layout names and two buttons make four runs, and the next starts with the flag as the
    // last one left it.
    for (const int button : {IDOK, IDCANCEL}) {
      data.changes.clear();
      auto dialog = Make(name);
      ASSERT_TRUE(dynamic_cast<Qvpf::CDlgMixedSizeSettings*>(dialog.get())) << name;
      const INT_PTR result = Run(*dialog, [&](HWND window) {
        EXPECT_EQ(data.settings["IsOpenMixSizeDialog"], "True");
        plat::Click(GetDlgItem(window, button));
      });
      EXPECT_EQ(result, button) << name;
      // The list holds the raising of the flag and nothing else: neither the rule's own change nor
      // the return to "False" is recorded in it.
      EXPECT_EQ(data.changes, (std::vector<std::string>{"IsOpenMixSizeDialog=True"}));
      EXPECT_EQ(data.settings["IsOpenMixSizeDialog"], "False") << name << " " << button;
      // The change made by the rule outlives the dialog, on Cancel as well as on OK.
      EXPECT_EQ(data.settings["MixPageOrientation"], "Landscape");
    }
  }
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST_F(MixedSizeDialogTest, FourSheetStaplingUnderPlwIsToldOnceBeforeTheControls) {
  struct Case {
    const char* pdl;
    const char* staple;
    std::size_t boxes;
  };
  // The notice needs both conditions; the second and third cases each drop one of them and expect
  // no box.
  for (const Case& c : {Case{"PLW", "Staple4", 1}, Case{"PCL", "Staple4", 0}, Case{"PLW", "Off", 0}}) {
    plat::ClearMessageBoxes();
    data.settings["PDLKind"] = c.pdl;
    data.settings["StapleInMenu"] = c.staple;
    // The value 99 matches no expected count, so the check below also fails if the flag is never
    // raised and the effect never runs.
    std::size_t boxes_at_flag = 99;
    // The effect runs as the flag is set and notes how many boxes had been shown by then. It
    // refers to a variable of this round, so a new effect is stored in every round.
    data.effects["IsOpenMixSizeDialog=True"] = [&] { boxes_at_flag = plat::MessageBoxes().size(); };
    auto dialog = Make("DLG_D010_MixedSizeSettings");
    ASSERT_TRUE(dialog);
    Run(*dialog, [&](HWND window) { plat::Click(GetDlgItem(window, IDOK)); });
    ASSERT_EQ(plat::MessageBoxes().size(), c.boxes) << c.pdl << " " << c.staple;
    EXPECT_EQ(boxes_at_flag, c.boxes) << "shown before the flag and the controls";
    EXPECT_EQ(data.settings["StapleInMenu"], c.staple) << "the dialog changes no stapling";
    if (c.boxes == 0) continue;
    // The record is copied, so the reference taken next points into a list that stays in place
    // until the end of the round.
    const auto boxes = plat::MessageBoxes();
    const auto& box = boxes.front();
    EXPECT_EQ(box.caption, u"Settings Changed");
    EXPECT_NE(box.text.find(u"These settings change:"), std::u16string::npos);
    // The notice announces "Off" although the check above finds the setting still at "Staple4":
    // the dialog tells of the change but does not make it.
    EXPECT_NE(box.text.find(u"Staple: Off"), std::u16string::npos);
  }
}

}  // namespace
