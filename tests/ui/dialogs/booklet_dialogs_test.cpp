// The booklet creation, booklet finishing and trimmer dialogs as the factory
// makes them: their open-dialog flags, and the trimmer's OK, which keeps the
// standard paper's edges for the limits while trimming is off.
#include "ui/dialogs/booklet_dialogs.h"

#include <gtest/gtest.h>

#include "support/forms_printer_util.h"
#include "tests/ui/dialogs/dialogs_fixture.h"

namespace {

// The control fakes with the paper geometry of a real manager.
class PaperDataMgr : public qvtest::FakeDataMgr {
 public:
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return manager; }
  // Borrowed from the fixture's `setup`, which owns the manager, so it is valid only until
  // TearDown.
  Qvpf::IDeviceModelMgr* manager = nullptr;
};

class BookletDialogsTest : public qvtest::DialogsTest {
 protected:
  void SetUp() override {
    qvtest::DialogsTest::SetUp();
    // The singleton outlives each test, so it is emptied before the manager is built and again in
    // TearDown; otherwise one test's printer data could reach the next.
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    setup = qvtest::PrinterManager::TextUni(
        qvtest::PaperGlobals("PAIR(25400, 25400)") +
            qvtest::FeatureText("PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A3"},
                                {"A3|*dmPaperSize: 8|*PageDimensions: PAIR(297000, 420000)"}),
        qvtest::ManagerUniTable());
    paper.manager = setup->manager.get();
    // Both stored edges start at values that differ from the A3 ones, so a test can tell whether
    // OK replaced them.
    paper.settings = {{"BookletTrim", "ThreeEdgeTrim"},  {"StandardPaperSize", "PaperSize"},  {"PaperSize", "A3"},
                      {"TrimWidthLongEdgeSize", "3000"}, {"TrimHeightShortEdgeSize", "2500"}, {"TrimWidth", "100"}};
    paper.features["TrimWidth"].display = u"Trim &Width";
    paper.features["TrimWidth"].attributes["*MinValue:"] = {"0"};
    paper.features["TrimWidth"].attributes["*MaxValue:"] = {"500"};
    paper.layout["DLG_D059_TrimmerSquareFold"] = qvtest::FakeItem(2, "", 300, 0, {"SPN_D059_TrimWidth"});
    paper.layout["SPN_D059_TrimWidth"] = qvtest::FakeItem(19, "TrimWidth", 60, 70);
    paper.strings[4030] = u"Out of Range";
    paper.strings[4031] = u"%1: %2 to %3";
  }
  void TearDown() override {
    // Goes in the reverse order of SetUp: first the manager, then the singleton, then the base
    // fixture.
    setup.reset();
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    qvtest::DialogsTest::TearDown();
  }
  // Runs the trimmer on `paper` instead of the fixture's own data, because its OK needs real paper
  // geometry. If no dialog is made, the result is IDCANCEL, so a test expecting IDOK fails instead
  // of crashing.
  INT_PTR RunTrimmer(std::function<void(HWND)> script) {
    auto dialog = Qvpf::CDspCreator().CreateDialog(&owner, &paper, true, "DLG_D059_TrimmerSquareFold");
    EXPECT_TRUE(dynamic_cast<Qvpf::CDlgTrimmerSquareFold*>(dialog.get()));
    return dialog ? Run(*dialog, std::move(script)) : IDCANCEL;
  }

  std::unique_ptr<qvtest::PrinterManager> setup;
  PaperDataMgr paper;
};

// Follows the flag through its three states: absent after the dialog is made, "True" while it is
// open, "False" once it is closed and destroyed, for OK and Cancel alike.
TEST_F(BookletDialogsTest, OpenDialogFlagsAreResetHoweverTheDialogCloses) {
  const struct {
    const char* dialog;
    const char* flag;
  } cases[] = {{"DLG_D016_BookletCreation", "IsOpenBookletCreationDialog"},
               {"DLG_D025_BookletFinishing", "IsOpenBookletCreationDialog"},
               {"DLG_D059_TrimmerSquareFold", "IsOpenTrimmerSquareFoldDialog"}};
  for (const auto& c : cases) {
    Layout(c.dialog, {});
    for (int button : {IDOK, IDCANCEL}) {
      data.settings.erase(c.flag);
      // The trimmer's OK does nothing without this setting, so its dialog would never close on
      // IDOK.
      data.settings["BookletTrim"] = "Off";
      auto dialog = Make(c.dialog);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(data.settings.count(c.flag), 0u);
      const INT_PTR result = Run(*dialog, [&](HWND window) {
        EXPECT_EQ(data.settings[c.flag], "True") << c.dialog;
        plat::Click(GetDlgItem(window, button));
      });
      EXPECT_EQ(result, button) << c.dialog;
      dialog.reset();
      EXPECT_EQ(data.settings[c.flag], "False") << c.dialog;
    }
  }
  // Booklet finishing is made by the same class as booklet creation, which is why both cases above
  // share one flag.
  EXPECT_TRUE(dynamic_cast<Qvpf::CDlgBookletCreation*>(Make("DLG_D025_BookletFinishing").get()));
}

// Edges are stored at a hundredth of the geometry's numbers: A3's 420000 by 297000 become 4200 and
// 2970. Three-edge trimming stores both, two-edge trimming only the long one, and "Off" leaves
// both alone.
TEST_F(BookletDialogsTest, TrimmerOkKeepsTheStandardPapersEdgesWhileTrimming) {
  const struct {
    const char* trim;
    const char* paper;
    const char* long_edge;
    const char* short_edge;
  } cases[] = {
      {"ThreeEdgeTrim", "A3", "4200", "2970"},
      {"TwoEdgeTrim", "A3", "4200", "2500"},
      {"Off", "A3", "3000", "2500"},
      // A paper without geometry stores nothing; OK still closes.
      {"ThreeEdgeTrim", "Unknown", "3000", "2500"},
  };
  for (const auto& c : cases) {
    paper.settings["BookletTrim"] = c.trim;
    paper.settings["PaperSize"] = c.paper;
    // Set back for every case, because a case that stores A3's edges would otherwise hide that a
    // later one stored nothing.
    paper.settings["TrimWidthLongEdgeSize"] = "3000";
    paper.settings["TrimHeightShortEdgeSize"] = "2500";
    const INT_PTR result = RunTrimmer([](HWND window) { plat::Click(GetDlgItem(window, IDOK)); });
    EXPECT_EQ(result, IDOK) << c.trim << " " << c.paper;
    EXPECT_EQ(paper.settings["TrimWidthLongEdgeSize"], c.long_edge) << c.trim << " " << c.paper;
    EXPECT_EQ(paper.settings["TrimHeightShortEdgeSize"], c.short_edge) << c.trim << " " << c.paper;
  }
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST_F(BookletDialogsTest, TrimmerOkWaitsForValidBoxesAndAReadableTrim) {
  // A width out of range: the message, the dialog stays, nothing is stored.
  const INT_PTR result = RunTrimmer([&](HWND window) {
    // Typed, then Enter: the box keeps the focus, OK checks it.
    Type(GetDlgItem(window, 60), u"100.0");
    // Enter triggers OK while the focus is still in the box, so the check cannot rely on the box
    // losing the focus first.
    plat::PressKey(VK_RETURN);
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Out of Range"}));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(paper.settings["TrimWidthLongEdgeSize"], "3000");
    Type(GetDlgItem(window, 60), u"190.0");
    plat::Click(GetDlgItem(window, IDOK));
  });
  EXPECT_EQ(result, IDOK);
  // The numbers fit a box that takes the finished width: half of A3's 420.0 is 210.0, and 210.0
  // less 190.0 leaves 20.0, stored as 200. The earlier 100.0 would need 1100, above the maximum of
  // 500.
  EXPECT_EQ(paper.settings["TrimWidth"], "200");
  EXPECT_EQ(paper.settings["TrimWidthLongEdgeSize"], "4200");
  // Without "BookletTrim" OK does nothing: only Cancel closes.
  paper.settings.erase("BookletTrim");
  const INT_PTR refused = RunTrimmer([](HWND window) {
    plat::Click(GetDlgItem(window, IDOK));
    EXPECT_TRUE(IsWindowVisible(window));
    plat::Click(GetDlgItem(window, IDCANCEL));
  });
  EXPECT_EQ(refused, IDCANCEL);
}

}  // namespace
