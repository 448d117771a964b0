// The custom form dialog run modally over the stores: its start from the
// paper size, Save into the shared and personal stores (read back from the
// spooler's form database and the registry), Delete, OK as a stored form or
// a one-off size, and the device sheet's differences.
#include "ui/dialogs/custom_form_dialog.h"
#include "ui/dialogcontrols/custom_form_controls.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/code_page_conversion.h"

#include "platform/commctrl.h"
#include "tests/ui/dialogs/custom_form_fixture.h"

namespace {

using qvtest::CustomFormTest;

// The three rows share one data object and one stored form, so the form is listed in each run. The
// A4 row shows that the document's own 100.0 x 150.0 mm is passed over there, while "SpecifySize"
// takes it.
TEST_F(CustomFormTest, OpeningStartsFromTheStoredFormOrTheDocumentsSize) {
  // Forms count in thousandths of a millimetre and the settings in tenths: 100000 here and "1000"
  // in a setting both show as 100.0. Store gives back the keyword under which the form can be
  // chosen as the paper size.
  const std::string shared = Store(Qvpf::kFormTypeCommon, u"Mine", 100000, 200000);
  const struct {
    std::string paper;
    const char* page_width;
    const char* page_length;
    const char16_t* name;
    const char16_t* width;
    const char16_t* length;
    const char* share;
    // The last row points into the string of the stored keyword, so that string has to outlive the
    // table.
    const char* selected;
  } cases[] = {
      {"SpecifySize", "1000", "1500", u"New Form", u"100.0", u"150.0", "On", "None"},
      // Another size that is no stored form starts a new A4 form.
      {"A4", "1000", "1500", u"New Form", u"210.0", u"297.0", "On", "None"},
      {shared, "1000", "1500", u"Mine", u"100.0", u"200.0", "On", shared.c_str()},
  };
  for (const auto& c : cases) {
    data.settings["PaperSize"] = c.paper;
    data.settings["CustomPageWidth"] = c.page_width;
    data.settings["CustomPageLength"] = c.page_length;
    // The settings outlive a run, so the selection is cleared here and what the script reads was
    // set by this opening.
    data.settings["CustomFormListView"] = "None";
    // The script is queued before the dialog opens and works on the live window. Run returns only
    // once the dialog has closed, so the script has to end with a press that closes it.
    const INT_PTR result = Run([&](HWND dialog) {
      EXPECT_EQ(Text(dialog, Qvpf::kFormNameItemId), c.name) << c.paper;
      EXPECT_EQ(Text(dialog, Qvpf::kFormWidthItemId), c.width) << c.paper;
      EXPECT_EQ(Text(dialog, Qvpf::kFormLengthItemId), c.length) << c.paper;
      EXPECT_EQ(data.settings["ShareCustomForm"], c.share) << c.paper;
      EXPECT_EQ(data.settings["CustomFormListView"], c.selected) << c.paper;
      // The one stored form is listed, shared forms with their icon's item data.
      HWND list = GetDlgItem(dialog, Qvpf::kFormListItemId);
      EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
      Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
  }
  // The boxes are not cleared between the rows, so one check after the loop covers the three
  // openings.
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

// A width of 300.0 mm over a length of 200.0 mm makes Save exchange the two, tell the user and
// stop. The swapped size is left in the entries to be looked at, and a further Save would be
// needed to store it.
TEST_F(CustomFormTest, SaveSwapsAWidthAboveTheLengthAndStoresNothing) {
  data.settings["PaperSize"] = "SpecifySize";
  data.settings["CustomPageWidth"] = "3000";
  data.settings["CustomPageLength"] = "2000";
  Run([&](HWND dialog) {
    Press(dialog, qvtest::kSaveButton);
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Swapped"}));
    EXPECT_EQ(data.settings["CustomFormWidth"], "2000");
    EXPECT_EQ(data.settings["CustomFormLength"], "3000");
    EXPECT_EQ(Text(dialog, Qvpf::kFormWidthItemId), u"200.0");
    Press(dialog, IDCANCEL);
  });
  // The two stores are checked apart: shared forms would show up as user forms of the spooler,
  // personal ones in the local count.
  EXPECT_TRUE(UserForms().empty());
  EXPECT_EQ(Forms()->GetLocalFormCount(), 0u);
}

// Two saves in one run: the first with sharing as it starts, the second with sharing switched off.
// The results are then read from the stores themselves and not from the dialog.
TEST_F(CustomFormTest, SaveAddsTheFormToTheSharedOrThePersonalStore) {
  Run([&](HWND dialog) {
    // Only the name is typed, so F1 keeps the A4 size of a new form, 210.0 x 297.0 mm.
    qvtest::TypeInto(GetDlgItem(dialog, Qvpf::kFormNameItemId), u"F1");
    Press(dialog, qvtest::kSaveButton);
    // Without sharing the next one goes to the user's own forms.
    Press(dialog, qvtest::kShareCheck);
    // F1 is the selected form after its Save, so "add" is ticked to make P1 a second form beside
    // it.
    Press(dialog, qvtest::kAddCheck);
    EXPECT_EQ(data.settings["AddCustomForm"], "On");
    qvtest::TypeInto(GetDlgItem(dialog, Qvpf::kFormNameItemId), u"P1");
    // A length other than the 297.0 of F1 tells the two forms apart; the width stays at 210.0.
    qvtest::TypeInto(GetDlgItem(dialog, Qvpf::kFormLengthItemId), u"350.0");
    Press(dialog, qvtest::kSaveButton);
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, Qvpf::kFormListItemId), LVM_GETITEMCOUNT, 0, 0), 2);
    Press(dialog, IDCANCEL);
  });
  // A box here means that a Save was questioned or refused, and its caption and text are printed
  // to show which message it was.
  for (const auto& box : plat::MessageBoxes())
    ADD_FAILURE() << Qvpf::WideToUtf8(box.caption) << ": " << Qvpf::WideToUtf8(box.text);
  // One spooler form of 210 x 297 mm printable to its edges.
  const auto spooled = UserForms();
  // This one stops the test, because the lines below index the first element.
  ASSERT_EQ(spooled.size(), 1u);
  EXPECT_EQ(spooled[0].name, u"F1");
  EXPECT_EQ(spooled[0].size.cx, 210000);
  EXPECT_EQ(spooled[0].size.cy, 297000);
  EXPECT_EQ(spooled[0].imageable_area.left, 0);
  EXPECT_EQ(spooled[0].imageable_area.top, 0);
  EXPECT_EQ(spooled[0].imageable_area.right, 210000);
  EXPECT_EQ(spooled[0].imageable_area.bottom, 297000);
  // The personal form in the registry: "P1" is the key 00500031.
  Qvpf::CAbstractForm* local = Forms()->GetStore(Qvpf::kFormTypeLocal);
  // The pointer is used through a cast right below, so a missing store has to end the test here.
  ASSERT_NE(local, nullptr);
  // Each character of the name becomes four hexadecimal digits in the key: "P" is 0050 and "1" is
  // 0031.
  const std::u16string key = u"HKCU\\" + static_cast<Qvpf::CFormLocal*>(local)->GetKeyPath() + u"\\00500031";
  // The value is read through the returned result below, so its absence ends the test first.
  ASSERT_TRUE(plat::registry::GetValue(key, u"FormWidth"));
  EXPECT_EQ(plat::registry::GetValue(key, u"FormWidth")->AsDword(), 210000u);
  EXPECT_EQ(plat::registry::GetValue(key, u"FormLength")->AsDword(), 350000u);
  // The last saved form is the selected one; Save waits for the next edit.
  Qvpf::FormInfo p1;
  ASSERT_TRUE(Forms()->FindByName(u"P1", Qvpf::kFormTypeLocal, p1));
  EXPECT_EQ(data.settings["CustomFormListView"], p1.Keyword);
  // A successful Save puts both switches back, so pressing it again without an edit has nothing to
  // store and "add" has to be ticked anew for another form.
  EXPECT_EQ(data.settings["SaveCustomForm"], "Disable");
  EXPECT_EQ(data.settings["AddCustomForm"], "Off");
}

// "A4" is an option of the paper size that the printer itself brings, so a user form may not take
// that name. The focus goes back to the entry that has to be corrected.
TEST_F(CustomFormTest, SaveUnderABuiltInNameIsRefusedWithTheFocusOnTheName) {
  Run([&](HWND dialog) {
    qvtest::TypeInto(GetDlgItem(dialog, Qvpf::kFormNameItemId), u"A4");
    Press(dialog, qvtest::kSaveButton);
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Locked"}));
    // Checked without leaving the dialog open: the count, then the text.
    EXPECT_EQ(plat::MessageBoxes().size(), 1u);
    // A failing ASSERT would return from the script before the IDCANCEL press and the modal dialog
    // would stay open, so the index is guarded with an "if".
    if (!plat::MessageBoxes().empty()) {
      EXPECT_EQ(plat::MessageBoxes()[0].text, u"A4 is locked");
    }
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, Qvpf::kFormNameItemId));
    Press(dialog, IDCANCEL);
  });
  EXPECT_TRUE(UserForms().empty());
}

TEST_F(CustomFormTest, SaveOverAnExistingFormAsksAndChangesIt) {
  // The form lies in the personal store, so the change is read back with FindByName and not from
  // the spooler.
  const std::string keyword = Store(Qvpf::kFormTypeLocal, u"Mine", 100000, 200000);
  data.settings["PaperSize"] = keyword;
  // "No" has to come first: it leaves the width at 100000, so the second round starts from the
  // same form and its 120000 can only come from "Yes".
  for (int answer : {IDNO, IDYES}) {
    plat::ClearMessageBoxes();
    // The answer is queued before the run because the question comes up in the middle of the
    // script, inside the press on Save.
    plat::QueueMessageBoxAnswers({answer});
    Run([&](HWND dialog) {
      qvtest::TypeInto(GetDlgItem(dialog, Qvpf::kFormWidthItemId), u"120.0");
      Press(dialog, qvtest::kSaveButton);
      Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Replace"}));
    Qvpf::FormInfo mine;
    ASSERT_TRUE(Forms()->FindByName(u"Mine", Qvpf::kFormTypeLocal, mine));
    // The typed 120.0 mm is stored as 120000.
    EXPECT_EQ(mine.Width, answer == IDYES ? 120000 : 100000);
  }
}

// The question is answered with "No" and then with "Yes". After the delete the dialog has no
// stored form left to show and falls back to the entries of a new one.
TEST_F(CustomFormTest, DeletingTheLastFormResetsTheEntriesAndMovesTheFocusOn) {
  const std::string keyword = Store(Qvpf::kFormTypeCommon, u"Only", 100000, 200000);
  data.settings["PaperSize"] = keyword;
  // The order matters, as "Yes" removes the form that both rounds open with.
  for (int answer : {IDNO, IDYES}) {
    plat::ClearMessageBoxes();
    plat::QueueMessageBoxAnswers({answer});
    Run([&](HWND dialog) {
      HWND button = GetDlgItem(dialog, qvtest::kDeleteButton);
      Press(dialog, qvtest::kDeleteButton);
      EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Delete"}));
      EXPECT_EQ(plat::MessageBoxes().size(), 1u);
      if (!plat::MessageBoxes().empty()) {
        EXPECT_EQ(plat::MessageBoxes()[0].text, u"Delete Only?");
      }
      if (answer == IDYES) {
        // The focus must not stay on the button, since there is nothing left that it could delete.
        EXPECT_NE(GetFocus(), button);
        EXPECT_EQ(Text(dialog, Qvpf::kFormNameItemId), u"New Form");
        EXPECT_EQ(Text(dialog, Qvpf::kFormWidthItemId), u"210.0");
        EXPECT_EQ(Text(dialog, Qvpf::kFormLengthItemId), u"297.0");
        EXPECT_EQ(data.settings["CustomFormListView"], "None");
        EXPECT_EQ(SendMessageW(GetDlgItem(dialog, Qvpf::kFormListItemId), LVM_GETITEMCOUNT, 0, 0), 0);
      }
      Press(dialog, IDCANCEL);
    });
    // The count is taken from the spooler after the dialog has closed: one form after "No", none
    // after "Yes".
    EXPECT_EQ(UserForms().size(), answer == IDYES ? 0u : 1u);
  }
  // The engine heard of the delete once, through the button's feature.
  EXPECT_EQ(std::count(data.changes.begin(), data.changes.end(), "DeleteCustomForm="), 1);
}

TEST_F(CustomFormTest, OkWithoutAStoredFormAsksBeforeUsingTheSizeOnce) {
  data.settings["PaperSize"] = "A4";
  // The answers are used up in order: the first OK is called off and leaves the dialog open, the
  // second one goes through.
  plat::QueueMessageBoxAnswers({IDCANCEL, IDOK});
  const INT_PTR result = Run([&](HWND dialog) {
    Press(dialog, IDOK);
    EXPECT_TRUE(IsWindowVisible(dialog));
    // Calling the question off leaves the document's paper size as it was.
    EXPECT_EQ(data.settings["PaperSize"], "A4");
    qvtest::TypeInto(GetDlgItem(dialog, Qvpf::kFormWidthItemId), u"150.5");
    Press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"One-off", u"One-off"}));
  EXPECT_EQ(data.settings["PaperSize"], "SpecifySize");
  // The typed 150.5 mm becomes 1505 tenths. The length was not touched and stays at the 297.0 mm
  // of the new form, 2970.
  EXPECT_EQ(data.settings["CustomPageWidth"], "1505");
  EXPECT_EQ(data.settings["CustomPageLength"], "2970");
  EXPECT_TRUE(UserForms().empty());
}

TEST_F(CustomFormTest, OkWithAStoredFormMakesItThePaperSize) {
  const std::string keyword = Store(Qvpf::kFormTypeCommon, u"Mine", 100000, 200000);
  // The keyword has to be among the options of the paper size to be chosen on OK. The call also
  // makes the first option the current one, which is A4.
  Options("PaperSize", {"A4", "SpecifySize", keyword});
  data.settings["PaperSize"] = "A4";
  const INT_PTR result = Run([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, Qvpf::kFormListItemId);
    LVITEMW state{};
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // The item index is 0, the only form in the list. The mask names the state bits that the
    // message may change.
    SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    plat::PumpMessages();
    EXPECT_EQ(Text(dialog, Qvpf::kFormNameItemId), u"Mine");
    Press(dialog, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(data.settings["PaperSize"], keyword);
  // The switch is "True" only for a while during OK and back at "False" after the close, so its
  // passing through "True" can be seen only in the list of changes.
  EXPECT_NE(std::find(data.changes.begin(), data.changes.end(), "IsCustomDlgReadyToClose=True"), data.changes.end());
  EXPECT_EQ(data.settings["IsCustomDlgReadyToClose"], "False");
  // A refused paper size keeps the dialog open with the size it had.
  data.settings["PaperSize"] = "A4";
  // The fake turns down exactly this pair of feature and option, which stands for an engine that
  // does not accept the form.
  data.refused.insert("PaperSize=" + keyword);
  const INT_PTR refused = Run([&](HWND dialog) {
    data.settings["CustomFormListView"] = keyword;
    Press(dialog, IDOK);
    EXPECT_TRUE(IsWindowVisible(dialog));
    Press(dialog, IDCANCEL);
  });
  // The result comes from the Cancel press, which shows that the OK before it did not close the
  // dialog.
  EXPECT_EQ(refused, IDCANCEL);
  EXPECT_EQ(data.settings["PaperSize"], "A4");
}

// The margins are checked only when a stored form is changed, and only in
// the document sheet: a new form is added whatever the margins.
TEST_F(CustomFormTest, TheDeviceSheetHidesOkClosesWithCancelAndSkipsTheMarginCheck) {
  // Margins that leave no room on any form.
  for (const char* side : {"Margins_Left", "Margins_Right", "Margins_Top", "Margins_Bottom"})
    data.settings[side] = "2000";
  // Each sheet kind gets two runs: the first adds a new form, the second changes a stored one. The
  // margins are the same throughout, so a differing outcome comes from the kind of sheet.
  for (DWORD kind : {Qvpf::kSheetKindDocument, Qvpf::kSheetKindDevice}) {
    const bool device = kind == Qvpf::kSheetKindDevice;
    plat::ClearMessageBoxes();
    // "add" is set beforehand so that the device sheet can be seen to turn it off while the
    // document sheet leaves it on.
    data.settings["AddCustomForm"] = "On";
    data.settings["PaperSize"] = "A4";
    Run(
        [&](HWND dialog) {
          EXPECT_EQ(IsWindowVisible(GetDlgItem(dialog, IDOK)) != FALSE, !device);
          EXPECT_EQ(Text(dialog, IDCANCEL), device ? u"Close" : u"Cancel");
          // A new form never starts as an addition in the device sheet.
          EXPECT_EQ(data.settings["AddCustomForm"], device ? "Off" : "On");
          // Save adds a form once "add" is ticked.
          if (device) Press(dialog, qvtest::kAddCheck);
          // Each round uses its own names, so the second one does not meet a form left by the
          // first and no question about replacing comes up.
          qvtest::TypeInto(GetDlgItem(dialog, Qvpf::kFormNameItemId), device ? u"Dev" : u"Doc");
          Press(dialog, qvtest::kSaveButton);
          EXPECT_TRUE(Captions().empty()) << kind;
          Press(dialog, IDCANCEL);
        },
        kind);
    // Changing a stored form: the document sheet refuses it after the question.
    const std::u16string name = device ? u"DevOld" : u"DocOld";
    // With the stored form as the paper size the next run opens on it, and Save becomes a change
    // of that form.
    data.settings["PaperSize"] = Store(Qvpf::kFormTypeLocal, name, 100000, 200000);
    plat::ClearMessageBoxes();
    plat::QueueMessageBoxAnswers({IDYES});
    Run(
        [&](HWND dialog) {
          qvtest::TypeInto(GetDlgItem(dialog, Qvpf::kFormWidthItemId), u"120.0");
          Press(dialog, qvtest::kSaveButton);
          if (!device) {
            // The question comes before the margin check, so the document sheet shows two boxes
            // even though the user agreed to the change.
            EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Replace", u"Margins"}));
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, Qvpf::kFormWidthItemId));
          } else {
            EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Replace"}));
          }
          Press(dialog, IDCANCEL);
        },
        kind);
    Qvpf::FormInfo old;
    ASSERT_TRUE(Forms()->FindByName(name, Qvpf::kFormTypeLocal, old));
    EXPECT_EQ(old.Width, device ? 120000 : 100000);
  }
  // Only the added forms were shared. "DocOld" and "DevOld" went to the personal store and do not
  // appear among the spooler's forms; sorting makes the check independent of the order there.
  std::vector<std::u16string> names;
  for (const auto& form : UserForms()) names.push_back(form.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Dev", u"Doc"}));
}

TEST_F(CustomFormTest, WithoutRightsToAddSharedFormsShareStartsOffAndDeleteIsDimmed) {
  const std::string keyword = Store(Qvpf::kFormTypeCommon, u"Theirs", 100000, 200000);
  // Denying the delete alone is enough for the dialog to treat the user as having no rights to the
  // shared forms: sharing starts off and its box is dimmed.
  plat::spooler::DenyFormOperation(plat::spooler::FormOperation::kDelete);
  Run([&](HWND dialog) {
    EXPECT_EQ(data.settings["ShareCustomForm"], "Off");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, qvtest::kShareCheck)));
    data.settings["CustomFormListView"] = keyword;
    // The selection was written straight into the settings, so the dialog is told to refresh. The
    // message is only queued, and the button's state is right once it has been pumped.
    PostMessageW(dialog, Qvpf::kMsgRefresh, 0, 0);
    plat::PumpMessages();
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, qvtest::kDeleteButton)));
    Press(dialog, IDCANCEL);
  });
  // The fixture does not lift the denial, so the test does it before the next one stores shared
  // forms.
  plat::spooler::DenyFormOperation(plat::spooler::FormOperation::kDelete, false);
}

}  // namespace
