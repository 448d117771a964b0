// The favourite dialogs of the sample printer, opened through the display
// factory and run as a user would: their controls come from the control
// factory over the sample's templates.
#include "ui/favorites/favorite_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/commdlg.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/user.h"
#include "tests/ui/shell/sample_ui.h"
#include "ui/favorites/favorite_editor.h"
#include "ui/favorites/favorite_file.h"
#include "ui/favorites/favorite_import_export.h"
#include "ui/favorites/favorite_save_dialog.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/commands/ui_cmd_favorite.h"
#include "ui/shell/display/dsp_dlg.h"

namespace Qvpf {
namespace {

// The buffer takes 255 characters and the terminating null, so a longer text comes back cut. The
// returned length does not count the null, and an empty window text gives length 0 and an empty
// string.
std::u16string WindowText(HWND window) {
  WCHAR buffer[256] = {};
  const int length = GetWindowTextW(window, buffer, 256);
  return std::u16string(buffer, static_cast<std::size_t>(length));
}

// The editor's classes by item name, with the dialog's context, as the
// control factory (a layer above this one) builds them.
std::unique_ptr<IDisplayControl> MakeEditorControl(const ControlRequest& r) {
  // Sets the context while the control still has its concrete type, then hands it on as the
  // interface. A branch below that returned its control without this step would leave it without
  // the dialog's context.
  auto keep = [&](auto control) -> std::unique_ptr<IDisplayControl> {
    control->SetContext(r.context);
    return control;
  };
  if (r.item == "LST_D048_FavoriteList") {
    return keep(std::make_unique<CListBox_FavoriteList>(r.owner, r.data_mgr, r.window, r.item));
  }
  if (r.item == "BTN_D048_FavoriteUp") {
    return keep(std::make_unique<CButton_FavoriteUp>(r.owner, r.data_mgr, r.window, r.item, r.display_name));
  }
  if (r.item == "BTN_D048_FavoriteDown") {
    return keep(std::make_unique<CButton_FavoriteDown>(r.owner, r.data_mgr, r.window, r.item, r.display_name));
  }
  if (r.item == "BTN_D048_FavoriteDelete") {
    return keep(std::make_unique<CButton_FavoriteDelete>(r.owner, r.data_mgr, r.window, r.item, r.display_name));
  }
  if (r.item == "EDT_D048_FavoriteNameEdit") {
    return keep(std::make_unique<CEditBox_SettingName>(r.owner, r.data_mgr, r.window, r.item));
  }
  if (r.item == "EDT_D048_FavoriteCommentEdit") {
    return keep(std::make_unique<CEditBox_CommentEdit>(r.owner, r.data_mgr, r.window, r.item));
  }
  if (r.item == "BTN_D048_FavoriteFileRead") {
    return keep(std::make_unique<CButton_FavoriteFileRead>(r.owner, r.data_mgr, r.window, r.item, r.display_name));
  }
  if (r.item == "BTN_D048_FavoriteFileSave") {
    return keep(std::make_unique<CButton_OpenFavoriteFileSave>(r.owner, r.data_mgr, r.window, r.item, r.display_name));
  }
  // An item outside the eight names above gets no control from this maker.
  return nullptr;
}

// Selects line `line` of the editor's list as a click would.
void SelectLine(HWND dialog, int line) {
  // LB_SETCURSEL moves the selection without notifying the parent, so the LBN_SELCHANGE a real
  // click would cause is sent by hand after it. Win32's MAKEWPARAM keeps 16 bits of an id, and
  // 204801 - 3 * 65536 = 8193, so the list's handle in lParam is what names the control in full.
  HWND list = GetDlgItem(dialog, 204801);
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(204801, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  // Messages still in the queue are handled here, before the caller looks at the windows.
  plat::PumpMessages();
}

TEST(FavoriteDialogsSample, TheEditorShowsTheListAndDimsByTheSelection) {
  InstallFavoriteDialogs();
  SetControlMaker(&MakeEditorControl);
  qvtest::SampleUi sheet;
  {
    // The store lives in its own block and is gone before the dialog opens, so the dialog has to
    // find "Mine" through the shared data manager.
    CUICmd_Favorite store(&sheet.data);
    ASSERT_TRUE(store.AddUserEntry(u"Mine"));
  }
  std::unique_ptr<CDspDlg> dialog = CDspCreator().CreateDialog(nullptr, &sheet.data, true, "DLG_D048_EditSetting");
  ASSERT_TRUE(dialog);
  // The factory returns the base type. The cast shows that the item name led to the editor's own
  // class and not to a plain dialog.
  ASSERT_NE(dynamic_cast<CDlgEditSetting*>(dialog.get()), nullptr);
  bool ran = false;
  // The script is queued before Open, which runs the dialog until a button closes it. A failed
  // ASSERT inside the script leaves only the lambda, and a script that is not run fails nothing by
  // itself, so `ran` is checked after Open.
  plat::QueueDialogScript([&](HWND shown) {
    ran = true;
    HWND list = GetDlgItem(shown, 204801);
    HWND up = GetDlgItem(shown, 204802);
    HWND name = GetDlgItem(shown, 204807);
    ASSERT_TRUE(list && up && name);
    // Four entries that were there before, and "Mine" added behind them. It therefore has index 4,
    // the line selected below.
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 5);
    // The first entry, a predefined one: Up and the name box are dimmed.
    EXPECT_FALSE(IsWindowEnabled(up));
    EXPECT_FALSE(IsWindowEnabled(name));
    SelectLine(shown, 4);
    EXPECT_TRUE(IsWindowEnabled(up));
    EXPECT_TRUE(IsWindowEnabled(name));
    EXPECT_EQ(WindowText(name), u"Mine");
    // Ends the dialog; without it the script would return with the dialog still open. Open then
    // returns the id of this button.
    SendMessageW(shown, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(dialog->Open(), IDOK);
  EXPECT_TRUE(ran);
}

// The counterpart of MakeEditorControl for the save dialog. It builds the name box and the comment
// box, sets no context on them, and returns null for another item.
std::unique_ptr<IDisplayControl> MakeSaveControl(const ControlRequest& r) {
  if (r.item == "CMB_D058_SaveSettingName") {
    return std::make_unique<CEditComboBox_Favoriate_PCLPLW>(r.owner, r.data_mgr, r.window, r.item);
  }
  if (r.item == "EDT_D058_FavoriteCommentSave") {
    return std::make_unique<CEditBox_CommentSave>(r.owner, r.data_mgr, r.window, r.item);
  }
  return nullptr;
}

TEST(FavoriteDialogsSample, AltDInANameBoxThatCannotBeLeftKeepsTheFocusThere) {
  InstallFavoriteDialogs();
  SetControlMaker(&MakeEditorControl);
  qvtest::SampleUi sheet;
  {
    CUICmd_Favorite store(&sheet.data);
    ASSERT_TRUE(store.AddUserEntry(u"Mine"));
    ASSERT_TRUE(store.AddUserEntry(u"Other"));
  }
  std::unique_ptr<CDspDlg> dialog = CDspCreator().CreateDialog(nullptr, &sheet.data, true, "DLG_D048_EditSetting");
  ASSERT_TRUE(dialog);
  bool ran = false;
  plat::QueueDialogScript([&](HWND shown) {
    ran = true;
    HWND list = GetDlgItem(shown, 204801);
    HWND name = GetDlgItem(shown, 204807);
    ASSERT_TRUE(list && name);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 6);
    SelectLine(shown, 4);
    ASSERT_EQ(WindowText(name), u"Mine");
    // Another entry's name cannot be left: Alt+D shows the name message and
    // is consumed, the focus stays in the box.
    SetFocus(name);
    SetWindowTextW(name, u"Other");
    // Drops earlier messages, so that the count of one below belongs to this key press alone.
    plat::ClearMessageBoxes();
    // WM_SYSKEYDOWN is what a key pressed together with Alt arrives as. SendMessageW returns when
    // the box has handled it, so the focus and the messages can be checked on the next lines.
    EXPECT_EQ(SendMessageW(name, WM_SYSKEYDOWN, 'D', 0), 0);
    EXPECT_EQ(GetFocus(), name);
    EXPECT_EQ(plat::MessageBoxes().size(), 1u);
    // A name that can be left lets the key through without a message.
    SetWindowTextW(name, u"Renamed");
    plat::ClearMessageBoxes();
    SendMessageW(name, WM_SYSKEYDOWN, 'D', 0);
    EXPECT_TRUE(plat::MessageBoxes().empty());
    // Closes by Cancel, as this test is about the key and stores nothing on purpose.
    SendMessageW(shown, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  dialog->Open();
  EXPECT_TRUE(ran);
}

TEST(FavoriteDialogsSample, TheSaveDialogOffersTheUserNamesAndSavesOnOk) {
  InstallFavoriteDialogs();
  SetControlMaker(&MakeSaveControl);
  qvtest::SampleUi sheet;
  {
    CUICmd_Favorite store(&sheet.data);
    ASSERT_TRUE(store.AddUserEntry(u"Mine"));
    ASSERT_TRUE(store.SetComment(u"Mine", 0, u"Old comment"));
  }
  // Name and ID together pick the current favourite, here the user entry "Mine" with ID 0. The
  // save dialog is expected to start with this name and the comment stored for it.
  sheet.data.SetCurrentOptionW("FavoriteCurrentSelName", u"Mine");
  sheet.data.SetCurrentOptionInt("FavoriteCurrentSelID", 0);
  // Set after the entry was added, so that finding DuplexLongEdge in "Mine" at the end shows that
  // OK stored the current settings.
  ASSERT_EQ(sheet.data.SetCurrentOption("Duplex", "DuplexLongEdge"), S_OK);
  std::unique_ptr<CDspDlg> dialog = CDspCreator().CreateDialog(nullptr, &sheet.data, true, "DLG_D058_SaveSetting");
  ASSERT_TRUE(dialog);
  plat::QueueDialogScript([&](HWND shown) {
    HWND name = GetDlgItem(shown, 205801);
    HWND comment = GetDlgItem(shown, 205802);
    ASSERT_TRUE(name && comment);
    // One line although the editor lists predefined entries too: the combo box offers names that
    // can be saved over.
    EXPECT_EQ(SendMessageW(name, CB_GETCOUNT, 0, 0), 1) << "the user favourites";
    EXPECT_EQ(WindowText(name), u"Mine");
    EXPECT_EQ(WindowText(comment), u"Old comment");
    SetWindowTextW(comment, u"New comment");
    // Typing and leaving the box would cause these two notifications. They are sent in that order
    // and before OK, as OK has to store the new comment and not the old one.
    SendMessageW(shown, WM_COMMAND, MAKEWPARAM(205802, EN_CHANGE), reinterpret_cast<LPARAM>(comment));
    SendMessageW(shown, WM_COMMAND, MAKEWPARAM(205802, EN_KILLFOCUS), reinterpret_cast<LPARAM>(comment));
    SendMessageW(shown, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(dialog->Open(), IDOK);
  // The dialog is destroyed before the store is read, so the checks see what was stored and not
  // what a living dialog still holds.
  dialog.reset();
  CUICmd_Favorite store(&sheet.data);
  std::u16string value, text;
  bool is_default = true;
  ASSERT_TRUE(store.GetEntryValue(u"Mine", 0, "Duplex", value, is_default));
  EXPECT_EQ(value, u"DuplexLongEdge");
  ASSERT_TRUE(store.GetComment(u"Mine", 0, text));
  EXPECT_EQ(text, u"New comment");
}

constexpr char16_t kFavoriteFile[] = u"C:\\Users\\Public\\Documents\\mine.qvfs";

// Queues one confirmed answer for a file dialog. It has to be called before the click that opens
// the dialog, once for each such click.
void Answer(const std::u16string& path) {
  plat::CommonDialogAnswer answer;
  answer.ok = true;
  answer.path = path;
  plat::QueueCommonDialogAnswers({answer});
}

// Sends the click with the button's handle, as the button itself would, and pumps the queue so
// that the effects are there when it returns.
void Click(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  plat::PumpMessages();
}

// A favourite exported with the export button comes back through the import
// button as a second entry of its name, which the name box then renames
// before OK stores it.
TEST(FavoriteDialogsSample, AnExportedFavouriteComesBackThroughImport) {
  InstallFavoriteDialogs();
  SetControlMaker(&MakeEditorControl);
  qvtest::SampleUi sheet;
  {
    CUICmd_Favorite store(&sheet.data);
    ASSERT_TRUE(store.AddUserEntry(u"Mine"));
    ASSERT_TRUE(store.SetEntryValue(u"Mine", 0, "Duplex", u"DuplexLongEdge"));
    ASSERT_TRUE(store.SetComment(u"Mine", 0, u"Both sides"));
  }
  // The folder has to exist before the export button creates its file there.
  plat::MakeDirectories(plat::MapPath(u"C:\\Users\\Public\\Documents"));
  std::unique_ptr<CDspDlg> dialog = CDspCreator().CreateDialog(nullptr, &sheet.data, true, "DLG_D048_EditSetting");
  ASSERT_TRUE(dialog);
  bool ran = false;
  plat::QueueDialogScript([&](HWND shown) {
    ran = true;
    HWND list = GetDlgItem(shown, 204801);
    HWND name = GetDlgItem(shown, 204807);
    HWND exporting = GetDlgItem(shown, 204806);
    ASSERT_TRUE(list && name && exporting && GetDlgItem(shown, 204805));
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 5);
    EXPECT_FALSE(IsWindowEnabled(exporting)) << "a predefined favourite is not exported";
    SelectLine(shown, 4);
    EXPECT_TRUE(IsWindowEnabled(exporting));
    // The path is queued first, because the click runs the export, with its file dialog, to the
    // end before it returns.
    Answer(kFavoriteFile);
    Click(shown, 204806);
    FavoriteEntry exported;
    // Reads the file directly, without the import button, so that a fault in the export shows here
    // and not as a failed import.
    ASSERT_TRUE(ReadFavoriteFile(CFavoriteINIFileInfo(kFavoriteFile, &sheet.data), exported));
    EXPECT_EQ(exported.name, u"Mine");
    EXPECT_EQ(exported.comment, u"Both sides");
    EXPECT_EQ(exported.settings.at("Duplex"), u"DuplexLongEdge");
    // Imported under a name in use: a sixth entry, selected, the focus in
    // the name box.
    plat::ClearMessageBoxes();
    // The same file is now chosen for import while "Mine" is still in the list, which forces the
    // clash of names.
    Answer(kFavoriteFile);
    Click(shown, 204805);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 5);
    EXPECT_EQ(GetFocus(), name);
    ASSERT_EQ(plat::MessageBoxes().size(), 1u);
    EXPECT_NE(plat::MessageBoxes()[0].text.find(u"\"Mine\" is in use"), std::u16string::npos);
    SetWindowTextW(name, u"Copy");
    // The rename reaches the entry through the box's change and leave notifications, sent here by
    // hand. They must come before OK, which would otherwise meet two entries named "Mine".
    SendMessageW(shown, WM_COMMAND, MAKEWPARAM(204807, EN_CHANGE), reinterpret_cast<LPARAM>(name));
    SendMessageW(shown, WM_COMMAND, MAKEWPARAM(204807, EN_KILLFOCUS), reinterpret_cast<LPARAM>(name));
    plat::PumpMessages();
    SendMessageW(shown, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(dialog->Open(), IDOK);
  EXPECT_TRUE(ran);
  dialog.reset();
  CUICmd_Favorite store(&sheet.data);
  std::u16string value;
  bool is_default = true;
  // The renamed import must have brought the file's settings and comment with it, not just its
  // name.
  ASSERT_TRUE(store.GetEntryValue(u"Copy", 0, "Duplex", value, is_default));
  EXPECT_EQ(value, u"DuplexLongEdge");
  std::u16string comment;
  ASSERT_TRUE(store.GetComment(u"Copy", 0, comment));
  EXPECT_EQ(comment, u"Both sides");
  // The original is still stored under its own name. Only its presence is checked, not its value.
  ASSERT_TRUE(store.GetEntryValue(u"Mine", 0, "Duplex", value, is_default));
}

}  // namespace
}  // namespace Qvpf
