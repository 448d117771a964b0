// The controls of the special pages' Add dialogs: the page-list check and
// its messages, the page-list box and the OK button that follows it, the
// cover choice's silent switch to "Both", the controls that keep each
// element's own paper while several are edited together, and the defaults
// command of the dialogs.
#include "ui/dialogcontrols/sp_dialog_controls.h"

#include <gtest/gtest.h>

#include "common/code_page_conversion.h"
#include "constraints/cst_info.h"
#include "constraints/final_solutions.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/dialogcontrols/text_entry_util.h"
#include "ui/shell/display/msg_info.h"
#include "ui/specialpages/sp_display_info.h"

namespace {

using Qvpf::CheckPageList;

TEST(SPPageListCheck, ResultsInTheOrderOfTheChecks) {
  // Pages 1 to 20 unless a case says otherwise.
  const struct {
    const char16_t* text;
    int code;
    int min_page = 1;
    int max_page = 20;
  } cases[] = {
      {u"", 0},
      {u"3, 5-7, 10-", 0},
      {u"2 - 4", 0},
      {u"2 4", 0},
      {u"-4", 0},
      {u"2-, -4", 0},  // one open bound in each comma part
      {u"2-,4-", 0},
      {u"3,,5", 0},
      {u", ", 2},  // no digit at all
      {u"-", 2},
      {u"21", 3},  // above "*MaxValue:"
      {u"0", 3},   // below "*MinValue:"
      {u"3-21", 3},
      {u"-21", 3},  // a "-" is no sign: 21 is out of range
      {u"99999999999", 3},
      {u"0", 0, 0, 20},  // without "*MinValue:" page 0 is allowed
      {u"1-3-5", 1},
      {u"2- 4-", 1},  // reads as "2-4-"
      {u"3a", 1},
      {u"7-5", 4},
      {u"5--7", 5},  // (5, open end) and (open start, 7) in one part
      {u"3, -", 5},  // a lone "-" opens both ends
      {u"2-4, 9-, -1", 0},
      {u"2-4, 9-6", 4},
  };
  for (const auto& c : cases) {
    const std::u16string text = c.text;
    EXPECT_EQ(CheckPageList(text, c.min_page, c.max_page, nullptr), c.code) << std::string(text.begin(), text.end());
  }
}

class SPPageBoxTest : public qvtest::ControlsTest {
 protected:
  void SetUp() override {
    qvtest::ControlsTest::SetUp();
    plat::ClearMessageBoxes();
    qvtest::AddTextFeature(data, "InsertPages", "64");
    data.features["InsertPages"].attributes["*MaxValue:"] = {"9999"};
    data.features["InsertPages"].attributes["*MinValue:"] = {"1"};
    data.layout["EDT_D036_InsertPages"] = qvtest::FakeItem(12, "InsertPages", 60);
    data.layout["BTN_D036_OK"] = qvtest::FakeItem(14, "OK", 1);
    data.features["OK"].display = u"OK";
    data.settings["InsertOptions"] = "After";
    data.settings["IsOpenAddInsertsDialog"] = "True";
    for (UINT id = 4049; id <= 4056; ++id) data.strings[id] = u"S" + Qvpf::Utf8ToWide(std::to_string(id));
    box = std::make_unique<Qvpf::CEditBox_Pages>(&owner, &data, dialog, "EDT_D036_InsertPages");
    ASSERT_TRUE(box->Initialize(nullptr));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    box->OnInitDialog(init);
    ok = std::make_unique<Qvpf::CButton_AddSPPages>(&owner, &data, dialog, "BTN_D036_OK", "DLG_D036_AddInserts");
    ok->Initialize(nullptr);
    ok->OnInitDialog(init);
  }
  void TearDown() override {
    box.reset();
    ok.reset();
    plat::ClearMessageBoxes();
    qvtest::ControlsTest::TearDown();
  }
  HWND Field() { return GetDlgItem(dialog, 60); }
  // Types into the box and hands the change to it as the dialog does.
  void Type(const std::u16string& text) {
    qvtest::TypeInto(Field(), text);
    Qvpf::CMsgInfo change(WM_COMMAND, MAKEWPARAM(60, 0x0400), reinterpret_cast<LPARAM>(Field()), dialog);
    box->OnCommand(change);
  }
  HWND OkWindow() { return GetDlgItem(dialog, IDOK); }
  std::vector<std::u16string> Captions() {
    std::vector<std::u16string> out;
    for (const auto& m : plat::MessageBoxes()) out.push_back(m.caption);
    return out;
  }

  std::unique_ptr<Qvpf::CEditBox_Pages> box;
  std::unique_ptr<Qvpf::CButton_AddSPPages> ok;
};

TEST_F(SPPageBoxTest, ARefusedListIsNeverWrittenAndShowsItsMessage) {
  const struct {
    const char16_t* text;
    const char16_t* caption;  // empty: accepted
  } cases[] = {
      {u"3, 5-7", u""},   {u"-", u"S4051"},    {u"10000", u"S4051"},
      {u"7-5", u"S4053"}, {u"5--7", u"S4055"}, {u"2-, -4", u""},
  };
  for (const auto& c : cases) {
    data.settings["InsertPages"] = "8";
    plat::ClearMessageBoxes();
    Type(c.text);
    const bool valid = box->Validate();
    const std::u16string caption = c.caption;
    EXPECT_EQ(valid, caption.empty()) << Qvpf::WideToUtf8(c.text);
    if (caption.empty()) {
      EXPECT_EQ(data.settings["InsertPages"], Qvpf::WideToUtf8(c.text));
      EXPECT_TRUE(plat::MessageBoxes().empty());
    } else {
      EXPECT_EQ(data.settings["InsertPages"], "8") << "a refused list keeps the stored one";
      EXPECT_EQ(Captions(), std::vector<std::u16string>{caption});
      EXPECT_EQ(plat::WindowText(Field()), u"8") << "the stored list comes back";
      EXPECT_EQ(GetFocus(), Field());
    }
  }
}

TEST_F(SPPageBoxTest, OkFollowsTheEmptyListOnlyWhilePagesAreNeeded) {
  Type(u"");
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  ok->Update(refresh);
  EXPECT_FALSE(IsWindowEnabled(OkWindow())) << "empty with \"After\"";
  Type(u"4");
  ok->Update(refresh);
  EXPECT_TRUE(IsWindowEnabled(OkWindow()));
  // "Before" takes no list: the box is emptied and OK stays usable.
  data.settings["InsertOptions"] = "Before";
  box->ApplyDisplayState();
  EXPECT_EQ(plat::WindowText(Field()), u"");
  EXPECT_EQ(data.settings["InsertPages"], "");
  ok->ApplyDisplayState();
  EXPECT_TRUE(IsWindowEnabled(OkWindow()));
}

}  // namespace
