// The watermark and form tab, the advanced tray selection, the
// perfect-binding tab and the body-finishing page over the control fakes.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "common/user_registry.h"
#include "platform/dialog.h"
#include "platform/prsht.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "tests/ui/controls/controls_fakes.h"
#include "tests/ui/pages/page_window.h"
#include "tests/ui/pages/pages_fixture.h"
#include "ui/dialogcontrols/dialog_controls.h"
#include "ui/pages/perfect_binding_pages.h"
#include "ui/pages/profile_page.h"
#include "ui/pages/sheet_tabs.h"
#include "ui/pages/watermark_form_tab.h"
#include "ui/shell/commands/display_classes.h"
#include "ui/shell/commands/dsp_creator.h"

namespace {

// The fakes with the constraint marks of their options, and a stored block
// of special pages when the test says so.
class PageDataMgr : public qvtest::FakeDataMgr {
 public:
  // Passes the question to the constraint handler, so that marks a test puts into `option_kinds`
  // reach the pages that ask for option information.
  bool GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature, Qvpf::CCstOptionsInfo& info) override {
    return GetConstraintHandler()->GetOptionsInfo(devmode, size, feature, info);
  }
  // Answers for the special-pages block alone. Another feature, an empty `summary`, a null `size`
  // or a buffer that is too small gives E_FAIL and leaves `*size` as it was; on success `*size`
  // becomes the number of bytes copied.
  HRESULT GetCurrentValue(const std::string& feature, BYTE* buffer, DWORD* size) override {
    if (feature != "SpecialPagesSummary" || summary.empty() || !size || *size < summary.size()) return E_FAIL;
    std::copy(summary.begin(), summary.end(), buffer);
    *size = static_cast<DWORD>(summary.size());
    return S_OK;
  }
  // The features of the element's items, depth first.
  bool CollectLayoutFeatures(const std::string& element, std::list<std::string>& found, DWORD flags) override {
    const qvtest::FakeItem& item = Item(element);
    if (!item.feature.empty()) found.push_back(item.feature);
    for (const std::string& child : item.children) CollectLayoutFeatures(child, found, flags);
    return true;
  }
  // The stored block; empty means that there are no special pages.
  std::vector<BYTE> summary;
};

using qvtest::NewPageWindow;

class OptionPages : public ::testing::Test {
 protected:
  void SetUp() override {
    Qvpf::InstallSheetTabs();
    window = NewPageWindow();
    // A fatal failure in SetUp keeps the test body from running, so the tests need not look at the
    // window again.
    ASSERT_NE(window, nullptr);
    for (const char* layout : {"TAB_T014_WatermarkForm", "TAB_T018_PerfectBinding"}) {
      data.layout[layout] = qvtest::FakeItem(1, "", 0);
    }
    data.layout["CTAB_C008_BodyFinishingSettings"] = qvtest::FakeItem(4, "", 0);
    data.layout["DLG_D066_AdvancedTraySelection"] = qvtest::FakeItem(2, "", 0);
    data.layout["CTAB_C002_ProFileSettings"] = qvtest::FakeItem(4, "", 0);
    plat::ClearMessageBoxes();
  }
  void TearDown() override {
    // Also covers a SetUp that ended before a window existed.
    if (IsWindow(window)) DestroyWindow(window);
  }
  // The perfect-binding sizes with their options; each current one listed.
  void BindingSizes() {
    for (const char* feature : {"FinishingSize", "BodyPaperSize", "CoverPaperSize"}) {
      data.features[feature].options = {{"A4", u"A4"}, {"A5", u"A5"}};
      data.features[feature].attributes["DefaultOption"] = {"A4"};
      data.settings[feature] = "A5";
    }
  }
  PageDataMgr data;
  HWND window = nullptr;
};

TEST_F(OptionPages, TheFactoryMakesThisLayersClassesByName) {
  Qvpf::CDspCreator creator;
  auto tab = creator.CreateTab(nullptr, &data, true, "TAB_T014_WatermarkForm");
  EXPECT_NE(dynamic_cast<Qvpf::CTabWatermarkForm*>(tab.get()), nullptr);
  tab = creator.CreateTab(nullptr, &data, true, "TAB_T018_PerfectBinding");
  EXPECT_NE(dynamic_cast<Qvpf::CTabPerfectBinding*>(tab.get()), nullptr);
  auto page = creator.CreatePropPage(nullptr, &data, true, "CTAB_C008_BodyFinishingSettings");
  EXPECT_NE(dynamic_cast<Qvpf::CDlgBodyFinishingSettings*>(page.get()), nullptr);
  auto dialog = creator.CreateDialog(nullptr, &data, true, "DLG_D066_AdvancedTraySelection");
  EXPECT_NE(dynamic_cast<Qvpf::CDlgAdvancedTraySelection*>(dialog.get()), nullptr);
}

TEST_F(OptionPages, TheAdvancedTraySelectionMarksItselfOpen) {
  {
    // The inner block limits the dialog's life. The flag is set when the dialog is initialized and
    // goes back to False when the object is destroyed, with no closing message sent.
    Qvpf::CDlgAdvancedTraySelection dialog(nullptr, &data, "DLG_D066_AdvancedTraySelection", true);
    dialog.AttachWindow(window);
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, window);
    dialog.OnInitDialog(init);
    EXPECT_EQ(data.settings["IsOpenAdvancedTraySelection"], "True");
  }
  EXPECT_EQ(data.settings["IsOpenAdvancedTraySelection"], "False");
}

TEST_F(OptionPages, TheWatermarkTabIsMarkedOpenWhileItIsTheActivePage) {
  Qvpf::CTabWatermarkForm tab(nullptr, &data, "TAB_T014_WatermarkForm", true);
  tab.AttachWindow(window);
  Qvpf::CMsgInfo message(WM_NOTIFY, 0, 0, window);
  tab.OnSetActive(message);
  EXPECT_EQ(data.settings["IsOpenWatermarkFormTab"], "True");
  EXPECT_EQ(tab.OnKillActive(message), 0);
  EXPECT_EQ(data.settings["IsOpenWatermarkFormTab"], "False");
}

TEST_F(OptionPages, ThePerfectBindingTabChecksTheSpecialPagesOnceAndNeverForPLW) {
  int checks = 0;
  int updates = 0;
  // The first hook counts updates and the second counts checks. Both hold references to local
  // counters, so they must be taken out again before the test returns.
  Qvpf::SetSpecialPagesHooks({[&](Qvpf::IDataMgr*) { ++updates; }, [&](Qvpf::IDataMgr*) { ++checks; }});
  struct Case {
    const char* pdl;
    bool pages;
    int checks;
  };
  // PCL and PS with pages are checked. PLW is not, even with pages, and PCL is not when there are
  // none.
  const Case cases[] = {{"PCL", true, 1}, {"PS", true, 1}, {"PLW", true, 0}, {"PCL", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pdl) + (c.pages ? " with pages" : " without"));
    checks = updates = 0;
    data.settings["PDLKind"] = c.pdl;
    // Without pages the block is empty, and GetCurrentValue above then answers E_FAIL.
    data.summary = c.pages ? std::vector<BYTE>(8283, 1) : std::vector<BYTE>{};
    Qvpf::CTabPerfectBinding tab(nullptr, &data, "TAB_T018_PerfectBinding", true);
    tab.AttachWindow(window);
    // Three activations of one tab must still give one check. The next case makes a new tab, which
    // starts afresh.
    for (int activation = 0; activation < 3; ++activation) {
      Qvpf::CMsgInfo message(WM_NOTIFY, 0, 0, window);
      tab.OnSetActive(message);
    }
    EXPECT_EQ(checks, c.checks);
    EXPECT_EQ(updates, c.checks);
    // True for PLW and for no pages too: the flag says the tab has dealt with the question, not
    // that the check hook ran.
    EXPECT_TRUE(tab.SpecialPagesChecked());
  }
  // Removes the hooks while the counters they refer to still exist.
  Qvpf::SetSpecialPagesHooks({});
}

TEST_F(OptionPages, TheBodyFinishingPageRepairsAnUnavailableSizeWhenItOpens) {
  BindingSizes();
  data.features["CutMethod"].options = {{"Fixed", u"Fixed"}, {"Free", u"Free"}};
  data.features["CutMethod"].attributes["DefaultOption"] = {"Fixed"};
  data.settings["CutMethod"] = "Free";     // valid: left as it is
  data.settings["CoverPaperSize"] = "A3";  // no longer offered
  // The three features are items of the perfect-binding tab, while the page under test is the
  // body-finishing page, whose own layout entry has no such items.
  data.layout["TAB_T018_PerfectBinding"].children = {"CMB_Cover", "CMB_Body", "CMB_Cut"};
  data.layout["CMB_Cover"] = qvtest::FakeItem(9, "CoverPaperSize");
  data.layout["CMB_Body"] = qvtest::FakeItem(9, "BodyPaperSize");
  data.layout["CMB_Cut"] = qvtest::FakeItem(9, "CutMethod");
  Qvpf::CDlgBodyFinishingSettings page(nullptr, &data, "CTAB_C008_BodyFinishingSettings", true);
  page.AttachWindow(window);
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, window);
  page.OnInitDialog(init);
  EXPECT_EQ(data.settings["CenterPaperSize"], "A5");  // the body size, read before the repair
  // A3 is not among the offered A4 and A5, so the default A4 takes its place. The body size and
  // the cutting method are valid and keep values that differ from their defaults.
  EXPECT_EQ(data.settings["CoverPaperSize"], "A4");
  EXPECT_EQ(data.settings["BodyPaperSize"], "A5");
  EXPECT_EQ(data.settings["CutMethod"], "Free");

  // All valid: nothing is reset.
  data.settings["BodyPaperSize"] = "A5";
  // Drops the writes of the first page, so the loop below sees only what the second one does.
  data.writes.clear();
  Qvpf::CDlgBodyFinishingSettings again(nullptr, &data, "CTAB_C008_BodyFinishingSettings", true);
  again.AttachWindow(window);
  again.OnInitDialog(init);
  // With start position 0, rfind matches only at the beginning of the text. Looking at the writes
  // is stricter than comparing the value: writing the same A4 again would fail as well.
  for (const std::string& write : data.writes) EXPECT_EQ(write.rfind("CoverPaperSize=", 0), std::string::npos);
}

// An accepted apply leaves the longer side as length: 200 by 300 becomes 300 by 200, while 300 by
// 200 and 250 by 250 stay. A refused one leaves 200 by 300 as it was, so the sizes must be checked
// before they are swapped.
TEST_F(OptionPages, TheBodyFinishingPageRefusesAForbiddenSizeAndOrdersLengthAndWidth) {
  BindingSizes();
  data.strings[4168] = u"C4168";
  data.strings[4169] = u"Not allowed";
  struct Case {
    const char* marked;  // the feature whose current option is marked; empty: none
    int length, width;
    bool refused;
    int length_after, width_after;
  };
  const Case cases[] = {
      {"", 200, 300, false, 300, 200},
      {"", 300, 200, false, 300, 200},
      {"", 250, 250, false, 250, 250},
      {"BodyPaperSize", 200, 300, true, 200, 300},
      {"CoverPaperSize", 200, 300, true, 200, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.marked) + " " + std::to_string(c.length) + "x" + std::to_string(c.width));
    plat::ClearMessageBoxes();
    for (const char* feature : {"FinishingSize", "BodyPaperSize", "CoverPaperSize"}) {
      // The data manager is shared by the rows, so marks of the previous row have to go before a
      // new one is set.
      data.features[feature].option_kinds.clear();
    }
    // A5 is the current option set by BindingSizes, so the mark falls on the chosen size.
    if (*c.marked) data.features[c.marked].option_kinds["A5"] = Qvpf::kConstraintMarked;
    data.settings["FinishingSizeLength"] = std::to_string(c.length);
    data.settings["FinishingSizeWidth"] = std::to_string(c.width);
    Qvpf::CDlgBodyFinishingSettings page(nullptr, &data, "CTAB_C008_BodyFinishingSettings", true);
    page.AttachWindow(window);
    Qvpf::CMsgInfo apply(WM_NOTIFY, 0, 0, window);
    const LRESULT answer = page.OnApply(apply);
    if (c.refused) {
      EXPECT_EQ(answer, 1);
      // The sheet takes its answer from this slot: the apply is refused and the current page stays
      // in front.
      EXPECT_EQ(GetWindowLongPtrW(window, DWLP_MSGRESULT), PSNRET_INVALID_NOCHANGEPAGE);
      ASSERT_EQ(plat::MessageBoxes().size(), 1u);
      EXPECT_EQ(plat::MessageBoxes()[0].caption, u"C4168");
    } else {
      EXPECT_TRUE(plat::MessageBoxes().empty());
    }
    EXPECT_EQ(data.settings["FinishingSizeLength"], std::to_string(c.length_after));
    EXPECT_EQ(data.settings["FinishingSizeWidth"], std::to_string(c.width_after));
  }
}

// The same missing file is named in both rounds. In mode "Driver" the name is kept without a
// message; in mode "ICCFile" the choice goes back to None, the path is emptied and one message
// appears.
TEST_F(OptionPages, TheProfilePageDropsAFileGoneSinceOnlyWhenFilesAreInEffect) {
  data.strings[4087] = u"C4087";
  data.strings[4088] = u"T4088 %1";
  data.features["MonitorICCSetting"].attributes["*MaxLength:"] = {"200"};
  auto page = Qvpf::CDspCreator().CreatePropPage(nullptr, &data, true, "CTAB_C002_ProFileSettings");
  ASSERT_NE(dynamic_cast<Qvpf::CDlgProFileSettings*>(page.get()), nullptr);
  // The cast is sound because the dynamic_cast above has just confirmed the class. `page` keeps
  // the ownership.
  auto* profiles = static_cast<Qvpf::CDlgProFileSettings*>(page.get());
  profiles->AttachWindow(window);
  for (const char* mode : {"Driver", "ICCFile"}) {
    SCOPED_TRACE(mode);
    plat::ClearMessageBoxes();
    data.settings["ProFileSettings"] = mode;
    data.settings["ProfileMonitor"] = "FileName";
    data.settings["MonitorICCSetting"] = "C:\\Profiles\\deleted.icc";
    Qvpf::CMsgInfo message(WM_NOTIFY, 0, 0, window);
    // The same page object is activated in both rounds, so the files must be looked at again on
    // each activation and not only when the page is made.
    profiles->OnSetActive(message);
    if (std::string(mode) == "Driver") {
      EXPECT_TRUE(plat::MessageBoxes().empty());
      EXPECT_EQ(data.settings["ProfileMonitor"], "FileName");
      continue;
    }
    EXPECT_EQ(data.settings["ProfileMonitor"], "None");
    EXPECT_EQ(data.settings["MonitorICCSetting"], "");
    ASSERT_EQ(plat::MessageBoxes().size(), 1u);
    EXPECT_EQ(plat::MessageBoxes()[0].caption, u"C4087");
    // The placeholder %1 is filled with the file name alone, without the directory.
    EXPECT_EQ(plat::MessageBoxes()[0].text, u"T4088 deleted.icc");
  }
}

}  // namespace

namespace {

// A click on the picture starts the program with "-u" after the quoted printer name, the argument
// that a start from a tab's first display does not have.
TEST(StatusLinks, TheLinkPictureStartsTheStatusProgramUnattended) {
  qvtest::PagesPrinter printer;
  HWND window = NewPageWindow();
  Qvpf::CActionBitmap_BidiLink picture(nullptr, &printer.data, window, "BMP_T003_BidiLink");
  // Calls made earlier stay in the record, so the test compares with this count instead of
  // expecting exactly one.
  const std::size_t before = plat::ShellExecuteCalls().size();
  Qvpf::CMsgInfo click(WM_LBUTTONDOWN, 0, 0, window);
  EXPECT_EQ(picture.OnClick(click), 1);
  const auto calls = plat::ShellExecuteCalls();
  ASSERT_EQ(calls.size(), before + 1);
  EXPECT_EQ(calls.back().parameters, u"\"QV Feature Test printer\" -u");
  ASSERT_GE(calls.back().file.size(), 11u);
  // Compares the last 11 characters, the backslash and the program's name, so the test does not
  // depend on the folder it is started from.
  EXPECT_EQ(calls.back().file.substr(calls.back().file.size() - 11), u"\\qvbidi.exe");
  // Started unattended: the hand-over values are not written.
  std::u16string address;
  // The read must fail because the value was never written. A start from a tab's first display
  // leaves the address in this same place.
  EXPECT_FALSE(Qvpf::GetUserRegString(printer.printer(), u"Printer Bidi", u"DeviceAddress", address));
  DestroyWindow(window);
}

}  // namespace
