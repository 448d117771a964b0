// The custom-size dialogs of the job and of the special pages, and the
// special-pages dialog, as the display factory makes them.
#include "ui/dialogs/sp_size_dialogs.h"

#include <gtest/gtest.h>

#include <typeindex>

#include "tests/ui/dialogcontrols/sp_fixture.h"
#include "tests/ui/dialogs/dialogs_fixture.h"

namespace {

// A control of the dialogs that refuses its value while `refuse` is set.
class RefusingControl : public Qvpf::IDisplayControl {
 public:
  // Keeps a pointer to the caller's flag, not its value, so a test can change the answer after the
  // control is made. The flag must outlive the control.
  explicit RefusingControl(bool* refuse) : refuse_(refuse) {}
  bool Initialize(Qvpf::CToolTip*) override { return true; }
  bool Validate() override { return !*refuse_; }

 private:
  bool* refuse_;
};

// Every layout used here holds the one control EDT_Check, and the control maker answers each
// request with a RefusingControl. The member `refuse` thus decides whether a dialog's controls
// accept OK, while `sp` holds the settings and logs the writes.
class SPSizeDialogsTest : public qvtest::DialogsTest {
 protected:
  void SetUp() override {
    qvtest::DialogsTest::SetUp();
    for (const char* name : {"DLG_D034_SpecifyPaperSize", "D032_InstallableOptions", "DLG_D040_SPSpecifyPaperSize",
                             "DLG_D040_SPSpecifyPaperSize2nd", "DLG_D045_SpecialPages"}) {
      sp.layout[name] = qvtest::FakeItem(2, "", 300, 0, {"EDT_Check"});
    }
    sp.layout["EDT_Check"] = qvtest::FakeItem(12, "", 60);
    // The maker captures the fixture, so the controls it makes read this test's own `refuse`.
    Qvpf::SetControlMaker([this](const Qvpf::ControlRequest&) { return std::make_unique<RefusingControl>(&refuse); });
    // This string is the caption the tests expect from Captions() after a size is turned; the next
    // one is the message's text.
    sp.strings[4047] = u"Turned to portrait";
    sp.strings[4048] = u"The length was shorter than the width.";
  }
  // Opens the dialog, presses OK (and Cancel after a refused OK); the result.
  INT_PTR OkOn(const std::string& name) {
    auto dialog = Qvpf::CDspCreator().CreateDialog(&owner, &sp, true, name);
    EXPECT_NE(dialog, nullptr) << name;
    if (!dialog) return 0;
    return Run(*dialog, [](HWND window) {
      plat::Click(GetDlgItem(window, IDOK));
      // An accepted OK closes the dialog and this is skipped. A refused one leaves it visible, and
      // Cancel ends it with IDCANCEL, which is how callers recognise the refusal.
      if (IsWindow(window) && IsWindowVisible(window)) plat::Click(GetDlgItem(window, IDCANCEL));
    });
  }
  // The settings written, without the display framework's "CurrentDisplay".
  std::vector<std::string> Writes() const {
    std::vector<std::string> out;
    for (const std::string& w : sp.writes) {
      // The remaining writes keep their order, so a test can compare the sequence as well as the
      // values.
      if (!w.starts_with("CurrentDisplay=")) out.push_back(w);
    }
    return out;
  }
  qvtest::SPDataMgr sp;
  bool refuse = false;
};

// Two layouts, DLG_D034_SpecifyPaperSize and D032_InstallableOptions, share one class; the others
// have a class each.
TEST_F(SPSizeDialogsTest, TheFactoryMakesTheClassOfEachLayout) {
  const struct {
    const char* name;
    std::type_index type;
  } cases[] = {
      {"DLG_D034_SpecifyPaperSize", typeid(Qvpf::CDlgSpecifyPaperSize)},
      {"D032_InstallableOptions", typeid(Qvpf::CDlgSpecifyPaperSize)},
      {"DLG_D040_SPSpecifyPaperSize", typeid(Qvpf::CDlgSPSpecifyPaperSize)},
      {"DLG_D040_SPSpecifyPaperSize2nd", typeid(Qvpf::CDlgSPSpecifyPaperSize2nd)},
      {"DLG_D045_SpecialPages", typeid(Qvpf::CDlgSepcialPage)},
  };
  for (const auto& c : cases) {
    auto dialog = Qvpf::CDspCreator().CreateDialog(&owner, &sp, true, c.name);
    ASSERT_NE(dialog, nullptr) << c.name;
    // typeid on a reference to a polymorphic object gives the class actually made, not the type
    // CreateDialog returns.
    const auto& made = *dialog;
    EXPECT_EQ(std::type_index(typeid(made)), c.type) << c.name;
  }
}

// Width and length are exchanged only when the width is strictly greater: 2970x2100 becomes
// 2100x2970 with a message, while 1500x1500 and 1000x4000 stay as they are without one. The paper
// size becomes SpecifySize in all three cases, turned or not.
TEST_F(SPSizeDialogsTest, OkTurnsALandscapeSizeToPortraitAndChoosesSpecifySize) {
  const struct {
    const char* dialog;
    const char* width;
    const char* length;
    const char* size;
  } dialogs[] = {
      {"DLG_D034_SpecifyPaperSize", "CustomPageWidth", "CustomPageLength", "PaperSize"},
      {"DLG_D040_SPSpecifyPaperSize", "SPCustomPageWidth", "SPCustomPageLength", "SPPaperSize"},
      {"DLG_D040_SPSpecifyPaperSize2nd", "SPCustomPageWidth2nd", "SPCustomPageLength2nd", "SPPaperSize2nd"},
  };
  const struct {
    const char* width;
    const char* length;
    bool message;
    const char* new_width;
    const char* new_length;
  } sizes[] = {
      {"2970", "2100", true, "2100", "2970"},
      {"1500", "1500", false, "1500", "1500"},
      {"1000", "4000", false, "1000", "4000"},
  };
  for (const auto& d : dialogs) {
    for (const auto& s : sizes) {
      SCOPED_TRACE(std::string(d.dialog) + " " + s.width + "x" + s.length);
      // Boxes add up over the cases, so a caption from an earlier size would otherwise appear
      // under this one.
      plat::ClearMessageBoxes();
      sp.settings[d.width] = s.width;
      sp.settings[d.length] = s.length;
      // Put back for each case, since the case before left SpecifySize here and the last check
      // would pass without any write.
      sp.settings[d.size] = "A4";
      EXPECT_EQ(OkOn(d.dialog), IDOK);
      EXPECT_EQ(Captions(),
                s.message ? std::vector<std::u16string>{u"Turned to portrait"} : std::vector<std::u16string>{});
      EXPECT_EQ(sp.settings[d.width], s.new_width);
      EXPECT_EQ(sp.settings[d.length], s.new_length);
      EXPECT_EQ(sp.settings[d.size], "SpecifySize");
    }
  }
}

// Under "Both", OK on either cover's dialog also writes its turned size to the other cover, so
// 1000x1200 there becomes 2100x2970. With "BothDifferent" or "FrontOnly" the other cover keeps
// 1000x1200.
TEST_F(SPSizeDialogsTest, BothCoversKeepOneSizeOnlyUnderBoth) {
  const struct {
    const char* dialog;
    const char* covers;
    const char* other_width;
    const char* other_length;
  } cases[] = {
      {"DLG_D040_SPSpecifyPaperSize", "Both", "2100", "2970"},
      {"DLG_D040_SPSpecifyPaperSize", "BothDifferent", "1000", "1200"},
      {"DLG_D040_SPSpecifyPaperSize2nd", "Both", "2100", "2970"},
      {"DLG_D040_SPSpecifyPaperSize2nd", "FrontOnly", "1000", "1200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dialog) + " " + c.covers);
    // The layout's suffix tells which settings belong to the dialog: for a name ending in "2nd",
    // `own` is "2nd" and `other` is empty, and the reverse for the first dialog.
    const bool second = std::string(c.dialog).ends_with("2nd");
    const std::string own = second ? "2nd" : "";
    const std::string other = second ? "" : "2nd";
    sp.settings["CoverOptions"] = c.covers;
    sp.settings["SPCustomPageWidth" + own] = "2970";
    sp.settings["SPCustomPageLength" + own] = "2100";
    // Differs from the dialog's size both before and after turning, so a copy cannot be mistaken
    // for the old value.
    sp.settings["SPCustomPageWidth" + other] = "1000";
    sp.settings["SPCustomPageLength" + other] = "1200";
    sp.settings["SPPaperSize" + other] = "A3";
    EXPECT_EQ(OkOn(c.dialog), IDOK);
    EXPECT_EQ(sp.settings["SPCustomPageWidth" + own], "2100");
    EXPECT_EQ(sp.settings["SPCustomPageLength" + own], "2970");
    EXPECT_EQ(sp.settings["SPCustomPageWidth" + other], c.other_width);
    EXPECT_EQ(sp.settings["SPCustomPageLength" + other], c.other_length);
    EXPECT_EQ(sp.settings["SPPaperSize" + other], "A3") << "only the own size feature is chosen";
  }
}

// The two kinds of dialog work in a different order. The special pages' size dialog asks its
// controls first and stops, while the job's dialog turns and stores the size first, so a refusal
// comes too late to prevent the writes.
TEST_F(SPSizeDialogsTest, ARefusedControlStopsTheSpecialPageSizesBeforeAnyWriteButNotTheJobsSize) {
  refuse = true;
  sp.settings["CustomPageWidth"] = "2970";
  sp.settings["CustomPageLength"] = "2100";
  sp.settings["PaperSize"] = "A4";
  sp.settings["SPCustomPageWidth"] = "2970";
  sp.settings["SPCustomPageLength"] = "2100";
  // Drops what the setup logged, so that Writes() lists the dialogs' writes alone.
  sp.writes.clear();
  EXPECT_EQ(OkOn("DLG_D040_SPSpecifyPaperSize"), IDCANCEL);
  EXPECT_TRUE(plat::MessageBoxes().empty());
  EXPECT_TRUE(Writes().empty()) << "the special-page dialog writes nothing";
  // Cancel follows the refused OK, yet the log below ends with the three writes: cancelling does
  // not put the old size back. The log needs no clearing in between, because the first dialog
  // wrote nothing.
  EXPECT_EQ(OkOn("DLG_D034_SpecifyPaperSize"), IDCANCEL);
  EXPECT_EQ(Captions(), std::vector<std::u16string>{u"Turned to portrait"});
  EXPECT_EQ(Writes(),
            (std::vector<std::string>{"CustomPageWidth=2100", "CustomPageLength=2970", "PaperSize=SpecifySize"}))
      << "the job's dialog turns and chooses the size before its controls are checked";
}

TEST_F(SPSizeDialogsTest, TheSpecialPagesDialogLoadsTheStoredPagesAndChecksTheRulesOnEveryOk) {
  qvtest::AddSpecialPages(sp, "FrontOnly", "3, 5-7", "");
  Qvpf::CSP_ListViewDisplayInfo& info = qvtest::SPModel0(sp);
  // Emptied so that the elements seen while the dialog is open can only come from its own loading
  // of the stored settings.
  info.Reset();
  ASSERT_TRUE(info.Elements().empty());
  refuse = true;
  sp.writes.clear();
  // Opened by hand instead of through OkOn, because the list and the window are examined while the
  // dialog is open.
  auto dialog = Qvpf::CDspCreator().CreateDialog(&owner, &sp, true, "DLG_D045_SpecialPages");
  ASSERT_NE(dialog, nullptr);
  const INT_PTR result = Run(*dialog, [&](HWND window) {
    // One cover plus pages 3, 5, 6 and 7 make five, already listed when the script starts.
    EXPECT_EQ(info.Elements().size(), 5u) << "the front cover and four inserts";
    plat::Click(GetDlgItem(window, IDOK));
    EXPECT_TRUE(IsWindowVisible(window)) << "the refusing control keeps it open";
    plat::Click(GetDlgItem(window, IDCANCEL));
  });
  EXPECT_EQ(result, IDCANCEL);
  // The rules' results are stored even though the control refused this OK and the dialog was
  // cancelled.
  EXPECT_EQ(sp.settings["SP_CNST_7031"], "True") << "the checker ran over the loaded list";
  // Searched for in the log because the value alone would not show that "False" was written during
  // this run.
  EXPECT_NE(std::find(sp.writes.begin(), sp.writes.end(), "SP_CNST_6851=False"), sp.writes.end());
}

}  // namespace
