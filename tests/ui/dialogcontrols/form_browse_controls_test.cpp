// Naming a form file: the Browse buttons store the chosen file's folder and
// its name without the last extension, refuse a folder or name that is too
// long with message 48 and ask again, change nothing on a cancel, and ask
// for an existing file except for the background form; the background
// form's name may be empty but under "PLW"; the overlay's name is stored as
// typed and checked at validation.
#include "ui/dialogcontrols/form_browse_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/commdlg.h"
#include "platform/dialog.h"
#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/support/description_test_util.h"
#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/dialogcontrols/text_entry_util.h"
#include "ui/shell/display/msg_info.h"

namespace {

// Drives the Browse buttons and the two name boxes against in-memory settings and a dialog whose
// answers are queued beforehand. The base set-up fills the features, strings and layout, Button
// builds a control on that data, and Click hands it the command message. Results are then read
// from data.settings and from the records of dialogs and message boxes. Answers must be queued
// before the click, because the dialog runs inside it. Two derived fixtures reuse this set-up, one
// under an older system version and one with edit boxes added.
class FormBrowseTest : public qvtest::ControlsTest {
 protected:
  // The base set-up comes first because data and dialog belong to it. Clearing the message boxes
  // lets the tests count from zero.
  void SetUp() override {
    qvtest::ControlsTest::SetUp();
    plat::ClearMessageBoxes();
    data.features["FormBrowseFilter"].display = u"*.qvf";
    data.features["FormBrowseTitle"].display = u"Choose a Form";
    data.strings[20413] = u"Form Files (%s)";
    // Appended to the button's display text: "&Browse" becomes "&Browse...".
    data.strings[4] = u"...";
    data.features["FormFolder"].attributes["*MaxLength:"] = {"10"};
    data.features["FormName"].attributes["*MaxLength:"] = {"8"};
    data.features["FormOverlayName"].attributes["*MaxLength:"] = {"8"};
    data.features["FormBrowse"].display = u"&Browse";
    data.settings["FormFolder"] = "C:\\Old\\";
    data.settings["FormName"] = "old";
    data.settings["FormOverlayName"] = "old";
    // The four items share control id 50, the id that Click sends, so a test has one of them in
    // use at a time.
    for (const char* item : {"BTN_D047_Browse", "BTN_D053_Browse", "BTN_T014_Browse", "BTN_D099_Browse"}) {
      data.layout[item] = qvtest::FakeItem(14, "FormBrowse", 50);
    }
  }
  void TearDown() override {
    plat::ClearMessageBoxes();
    plat::QueueCommonDialogAnswers({});
    qvtest::ControlsTest::TearDown();
  }
  // Runs the control's start-up by hand, Initialize and then WM_INITDIALOG, since no message loop
  // delivers it here.
  std::unique_ptr<Qvpf::CButton_BrowseForm> Button(const std::string& item) {
    auto button = std::make_unique<Qvpf::CButton_BrowseForm>(&owner, &data, dialog, item, std::string("DLG"));
    EXPECT_TRUE(button->Initialize(nullptr));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    button->OnInitDialog(init);
    return button;
  }
  // Clicks the button; whether the page refresh was posted.
  bool Click(Qvpf::CButton_BrowseForm& button) {
    // Built as Windows sends it: the control id in the low word, BN_CLICKED in the high word and
    // the button's window in lParam.
    Qvpf::CMsgInfo clicked(WM_COMMAND, MAKEWPARAM(50, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 50)),
                           dialog);
    button.OnCommand(clicked);
    return clicked.refresh_posted;
  }
  // The user picks the file, which exists (the dialog takes no other).
  static plat::CommonDialogAnswer Pick(const std::u16string& path) {
    // The folder is cut before its last backslash. CreateDirectoryW makes one level only, so paths
    // in these tests have a single folder below the root. Its result is ignored because the folder
    // may exist from an earlier case.
    CreateDirectoryW(path.substr(0, path.find_last_of(u'\\')).c_str(), nullptr);
    qvtest::WriteWindowsFile(path, "form");
    plat::CommonDialogAnswer answer;
    answer.ok = true;
    answer.path = path;
    return answer;
  }
  // A default-constructed answer plays the cancelled dialog; Pick is what sets ok and path.
  static plat::CommonDialogAnswer Cancel() { return {}; }
};

// Only the last extension goes: "a.b.qvf" gives "a.b", and "abc", having none, stays whole. The
// first row also shows that D047 does not demand an existing file.
TEST_F(FormBrowseTest, AChosenFileStoresItsFolderAndItsNameWithoutTheLastExtension) {
  const struct {
    const char* item;
    std::u16string path;
    const char* name_feature;
    const char* name;
    DWORD flags;
  } cases[] = {
      {"BTN_D047_Browse", u"C:\\Forms\\a.b.qvf", "FormName", "a.b", OFN_PATHMUSTEXIST},
      {"BTN_D053_Browse", u"C:\\Forms\\abc", "FormOverlayName", "abc", OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST},
      {"BTN_T014_Browse", u"C:\\F\\logo.qvf", "FormOverlayName", "logo", OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST},
  };
  for (const auto& c : cases) {
    // Dialog records pile up over the loop, so each case compares with the count taken just before
    // its click.
    const std::size_t before = plat::CommonDialogs().size();
    plat::QueueCommonDialogAnswers({Pick(c.path)});
    auto button = Button(c.item);
    EXPECT_TRUE(Click(*button)) << c.item;
    ASSERT_EQ(plat::CommonDialogs().size(), before + 1) << c.item;
    const plat::CommonDialogRecord asked = plat::CommonDialogs().back();
    EXPECT_EQ(asked.kind, u"open");
    // The mask leaves other flags out of the comparison. OFN_HIDEREADONLY is in the mask but in no
    // row, so its presence would fail the case.
    EXPECT_EQ(asked.flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY), c.flags) << c.item;
    EXPECT_EQ(asked.title, u"Choose a Form");
    ASSERT_EQ(asked.filters.size(), 1u);
    EXPECT_EQ(asked.filters[0].first, u"Form Files (*.qvf)");
    EXPECT_EQ(asked.filters[0].second, u"*.qvf");
    EXPECT_EQ(data.settings[c.name_feature], c.name) << c.item;
    // The + 1 keeps the closing backslash: in "C:\Forms\a.b.qvf" it stands at index 8, and nine
    // units give "C:\Forms\".
    const std::u16string folder = c.path.substr(0, c.path.find_last_of(u'\\') + 1);
    EXPECT_EQ(data.settings["FormFolder"], std::string(folder.begin(), folder.end())) << c.item;
  }
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

// Each refused row breaks one limit only. Folders are counted with drive and closing backslash, so
// "C:\abcdefg\" is 3 + 7 + 1 = 11 units; names are counted without the extension.
TEST_F(FormBrowseTest, ATooLongFolderOrNameIsRefusedWithMessage48AndTheDialogComesAgain) {
  // The folder limit is 10: 11 units pass, 12 do not; the name limit is 8.
  const struct {
    std::u16string path;
    bool accepted;
  } cases[] = {
      {u"C:\\abcdefg\\f.qvf", true},     // folder of 11
      {u"C:\\abcdefgh\\f.qvf", false},   // folder of 12
      {u"C:\\F\\abcdefgh.qvf", true},    // name of 8
      {u"C:\\F\\abcdefghi.qvf", false},  // name of 9
  };
  for (const auto& c : cases) {
    data.settings["FormFolder"] = "C:\\Old\\";
    data.settings["FormName"] = "old";
    plat::ClearMessageBoxes();
    const std::size_t before = plat::CommonDialogs().size();
    // A refusal asks again; the cancel then changes nothing.
    if (c.accepted) {
      plat::QueueCommonDialogAnswers({Pick(c.path)});
    } else {
      // The second answer is needed because the refusal opens the dialog again within the same
      // click.
      plat::QueueCommonDialogAnswers({Pick(c.path), Cancel()});
    }
    auto button = Button("BTN_D047_Browse");
    Click(*button);
    const std::string label(c.path.begin(), c.path.end());
    EXPECT_EQ(plat::CommonDialogs().size(), before + (c.accepted ? 1 : 2)) << label;
    EXPECT_EQ(plat::MessageBoxes().size(), c.accepted ? 0u : 1u) << label;
    // Folder and name are stored together or not at all: a name of 9 leaves the folder at
    // "C:\Old\" too, although "C:\F\" is short enough.
    EXPECT_EQ(data.settings["FormName"] != "old", c.accepted) << label;
    EXPECT_EQ(data.settings["FormFolder"] != "C:\\Old\\", c.accepted) << label;
  }
  // Without a folder limit any folder passes.
  data.features["FormFolder"].attributes.erase("*MaxLength:");
  plat::QueueCommonDialogAnswers({Pick(u"C:\\a very long folder name\\form.qvf")});
  auto button = Button("BTN_D047_Browse");
  Click(*button);
  EXPECT_EQ(data.settings["FormFolder"], "C:\\a very long folder name\\");
  // The name limit of 8 still applies here; "form" is within it.
  EXPECT_EQ(data.settings["FormName"], "form");
}

TEST_F(FormBrowseTest, ACancelOrAnUnknownButtonChangesNothing) {
  plat::QueueCommonDialogAnswers({Cancel()});
  auto button = Button("BTN_D053_Browse");
  Click(*button);
  EXPECT_EQ(data.settings["FormFolder"], "C:\\Old\\");
  // D053 stores into FormOverlayName, so that is the name a cancel must leave alone.
  EXPECT_EQ(data.settings["FormOverlayName"], "old");
  // An item without a name setting refuses every file.
  EXPECT_EQ(Qvpf::BrowseFormNameFeature("BTN_D099_Browse"), "");
  auto unknown = Button("BTN_D099_Browse");
  EXPECT_FALSE(unknown->IsValidSelection(u"C:\\F\\", u"f"));
  // An empty folder with an empty name passes even for the item that has no name setting.
  EXPECT_TRUE(unknown->IsValidSelection(u"", u""));
  // The caption carries the opens-a-dialog suffix.
  EXPECT_EQ(button->GetDisplayText(), u"&Browse...");
}

// Before Vista the dialog also hides its read-only box.
class FormBrowseBeforeVistaTest : public FormBrowseTest {
 protected:
  // Version 5.1 lies below Vista's 6.0. It is set before the base set-up, so everything built
  // afterwards sees it; the other fields of the profile are kept.
  void SetUp() override {
    plat::SystemProfile profile = plat::GetSystemProfile();
    profile.os_major = 5;
    profile.os_minor = 1;
    plat::SetSystemProfile(profile);
    FormBrowseTest::SetUp();
  }
};

TEST_F(FormBrowseBeforeVistaTest, TheDialogHidesTheReadOnlyBox) {
  const struct {
    const char* item;
    DWORD flags;
  } cases[] = {{"BTN_D047_Browse", 0x804}, {"BTN_D053_Browse", 0x1804}};
  // The whole value is compared, with no mask. 0x804 is OFN_PATHMUSTEXIST (0x800) plus
  // OFN_HIDEREADONLY (0x4), and 0x1804 adds OFN_FILEMUSTEXIST (0x1000).
  for (const auto& c : cases) EXPECT_EQ(Button(c.item)->BrowseFlags(), c.flags) << c.item;
}

class FormNameBoxTest : public FormBrowseTest {
 protected:
  // Replaces the bare length attributes with full text features of the same limit, 8, and places
  // both edit boxes at control id 60, which TypeAndLeave uses.
  void SetUp() override {
    FormBrowseTest::SetUp();
    qvtest::AddTextFeature(data, "FormName", "8");
    qvtest::AddTextFeature(data, "FormOverlayName", "8");
    data.features["FormName"].display = u"&Form Name";
    data.features["FormOverlayName"].display = u"Form &Overlay";
    data.strings[4107] = u"Form";
    data.layout["EDT_D047_FormName"] = qvtest::FakeItem(12, "FormName", 60);
    data.layout["EDT_D053_FormOverlayName"] = qvtest::FakeItem(12, "FormOverlayName", 60);
  }
  template <class Box>
  std::unique_ptr<Box> OpenBox(const std::string& item) {
    return OpenControl<Box>(item);
  }
  template <class Box>
  void TypeAndLeave(Box& box, const std::u16string& text) {
    qvtest::TypeAndLeave(box, dialog, 60, text, 20);
  }
};

TEST_F(FormNameBoxTest, AnEmptyFormNameIsRefusedUnderPlwOnly) {
  const struct {
    const char* pdl;  // null: unreadable
    bool refused;
  } cases[] = {{"PLW", true}, {"PCL", false}, {nullptr, false}};
  for (const auto& c : cases) {
    if (c.pdl) {
      data.settings["PDLKind"] = c.pdl;
    } else {
      data.settings.erase("PDLKind");
    }
    // Restored for each row, so that a refusal can be told from a stored empty name.
    data.settings["FormName"] = "old";
    plat::ClearMessageBoxes();
    auto box = OpenBox<Qvpf::CEditBox_FormName>("EDT_D047_FormName");
    TypeAndLeave(*box, u"");
    const char* label = c.pdl ? c.pdl : "unreadable";
    EXPECT_EQ(data.settings["FormName"], c.refused ? "old" : "") << label;
    EXPECT_EQ(plat::MessageBoxes().size(), c.refused ? 1u : 0u) << label;
    // A refusal also puts the stored name back into the edit box, so window and setting agree.
    EXPECT_EQ(plat::WindowText(GetDlgItem(dialog, 60)), c.refused ? u"old" : u"") << label;
    // A typed name is judged by its length whatever the language.
    TypeAndLeave(*box, u"toolongname");
    // The name has 11 characters against a limit of 8. Its message is not counted here, and the
    // next row clears the record.
    EXPECT_NE(data.settings["FormName"], "toolongname") << label;
  }
}

// "ab" is below the minimum of 3, yet leaving the box stores it without a message; Validate is
// what reports it. "logo", with 4 characters, lies within 3 to 8 and passes.
TEST_F(FormNameBoxTest, AnOverlayNameIsStoredAsTypedAndRefusedOnlyAtValidation) {
  data.features["FormOverlayName"].attributes["*MinLength:"] = {"3"};
  auto box = OpenBox<Qvpf::CEditBox_FormOverlayName>("EDT_D053_FormOverlayName");
  TypeAndLeave(*box, u"ab");
  EXPECT_EQ(data.settings["FormOverlayName"], "ab");
  EXPECT_TRUE(plat::MessageBoxes().empty());
  EXPECT_FALSE(box->Validate());
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  TypeAndLeave(*box, u"logo");
  EXPECT_EQ(data.settings["FormOverlayName"], "logo");
  EXPECT_TRUE(box->Validate());
}

}  // namespace
