// The separators, transparency-separators and folding dialogs as the factory
// makes them: open-dialog flags, the OK check of an empty page list, the
// tool tips of the transparency dialog.
#include "ui/dialogs/separator_dialogs.h"

#include <gtest/gtest.h>

#include "tests/ui/dialogs/dialogs_fixture.h"
#include "ui/dialogcontrols/separator_controls.h"

namespace {

// Makes the separator, transparency and folding dialogs by layout name and drives them through
// scripts that run while they show. The fixture prepares a page entry with control id 60, the two
// texts of the refusal message and cleared separator locations. The tests then read the fake's
// settings map, which the dialogs write to, and the message boxes recorded on the way. Settings
// that a case depends on must be in place before Make.
class SeparatorDialogsTest : public qvtest::DialogsTest {
 protected:
  void SetUp() override {
    qvtest::DialogsTest::SetUp();
    // The refusal's caption; the OK test recognises the message by it.
    data.strings[4043] = u"M68";
    data.strings[4044] = u"Enter the pages.";
    Layout("DLG_D008_SeparatorsCovers", {"EDT_D008_SeparatorLocations"});
    TextFeature("SeparatorLocations", "256");
    data.layout["EDT_D008_SeparatorLocations"] = qvtest::FakeItem(12, "SeparatorLocations", 60, 70);
    // With all locations at "0" the page list counts as empty, which the OK test needs in its
    // first pass.
    for (const std::string& name : Qvpf::SeparatorLocationSettings()) data.settings[name] = "0";
  }
};

TEST_F(SeparatorDialogsTest, OpenDialogFlagsAreResetHoweverTheDialogCloses) {
  const struct {
    const char* dialog;
    const char* flag;
  } cases[] = {{"DLG_D014_Folding", "IsOpenFoldingDialog"},
               {"DLG_D014_FoldingWithTrimmer", "IsOpenFoldingDialog"},
               {"DLG_D009_TransparencySeparators", "IsOpenTransparencySeparatorsDialog"},
               {"DLG_D060_TransparencySeparators", "IsOpenTransparencySeparatorsDialog"},
               {"DLG_D008_SeparatorsCovers", "IsOpenSeparatorsCoversDialog"}};
  for (const auto& c : cases) {
    // SetUp has already laid out DLG_D008_SeparatorsCovers with its page entry; that layout is
    // kept and the others get an empty one.
    if (!data.layout.count(c.dialog)) Layout(c.dialog, {});
    // The flag is erased so that the count of 0 after Make proves that creating the dialog does
    // not write it; it turns "True" while the dialog shows.
    data.settings.erase(c.flag);
    {
      auto dialog = Make(c.dialog);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(data.settings.count(c.flag), 0u);
      Run(*dialog, [&](HWND window) {
        EXPECT_EQ(data.settings[c.flag], "True") << c.dialog;
        plat::Click(GetDlgItem(window, IDCANCEL));
      });
    }
    // Read after the inner block, when the dialog object is gone, so a reset during destruction
    // counts as well.
    EXPECT_EQ(data.settings[c.flag], "False") << c.dialog;
  }
  auto folding = Make("DLG_D014_Folding");
  EXPECT_TRUE(dynamic_cast<Qvpf::CDlgFolding*>(folding.get()));
}

TEST_F(SeparatorDialogsTest, OkRefusesAnEmptyPageListWhileSeparatorsAreOn) {
  for (const char* insert : {"On", "Off"}) {
    plat::ClearMessageBoxes();
    data.settings["InsertSeparators"] = insert;
    auto dialog = Make("DLG_D008_SeparatorsCovers");
    ASSERT_TRUE(dynamic_cast<Qvpf::CDlgSeparatorsCovers*>(dialog.get()));
    const bool on = std::string(insert) == "On";
    const INT_PTR result = Run(*dialog, [&](HWND window) {
      // Focus starts away from the page entry, so finding it on control 60 later shows that the
      // refusal moved it there.
      SetFocus(GetDlgItem(window, 50));
      plat::Click(GetDlgItem(window, IDOK));
      // With separators off the first OK already closes the dialog, so there is nothing more to
      // drive.
      if (!on) return;
      EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"M68"}));
      EXPECT_EQ(GetFocus(), GetDlgItem(window, 60));
      EXPECT_TRUE(IsWindowVisible(window));
      Type(GetDlgItem(window, 60), u"12,5");
      plat::Click(GetDlgItem(window, IDOK));
    });
    EXPECT_EQ(result, IDOK) << insert;
    EXPECT_EQ(plat::MessageBoxes().size(), on ? 1u : 0u);
  }
  // The typed "12,5" is stored in ascending order: 5 in the first location, 12 in the second. The
  // check follows the "Off" pass, so the values must outlast that one too.
  EXPECT_EQ(data.settings["SeparatorLocation01"], "5");
  EXPECT_EQ(data.settings["SeparatorLocation02"], "12");
}

TEST_F(SeparatorDialogsTest, TheTransparencyDialogAlwaysHasToolTipsUnderPlw) {
  Layout("DLG_D009_TransparencySeparators", {});
  const struct {
    const char* pdl;
    const char* tips;
    bool enabled;
  } cases[] = {{"PLW", "Off", true}, {"PCL", "Off", false}, {"PCL", "On", true}};
  for (const auto& c : cases) {
    data.settings["PDLKind"] = c.pdl;
    data.settings["pfsst_UseToolTip"] = c.tips;
    auto dialog = Make("DLG_D009_TransparencySeparators");
    ASSERT_TRUE(dynamic_cast<Qvpf::CDlgTransparencySeparators*>(dialog.get()));
    EXPECT_EQ(dialog->IsToolTipEnabled(), c.enabled) << c.pdl << " " << c.tips;
  }
}

}  // namespace
