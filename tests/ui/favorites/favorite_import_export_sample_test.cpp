// The favourites editor of the sample printer, opened through the display
// factory: a favourite exported with the export button comes back through
// the import button as a second entry of its name, which the name box then
// renames before OK stores it.
#include <gtest/gtest.h>

#include <string>

#include "platform/commdlg.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/user.h"
#include "support/description_test_util.h"
#include "tests/ui/shell/sample_ui.h"
#include "ui/favorites/favorite_dialogs.h"
#include "ui/favorites/favorite_editor.h"
#include "ui/favorites/favorite_file.h"
#include "ui/favorites/favorite_import_export.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/commands/ui_cmd_favorite.h"
#include "ui/shell/display/dsp_dlg.h"

namespace Qvpf {
namespace {

constexpr char16_t kFile[] = u"C:\\Users\\Public\\Documents\\mine.qvfs";

// The file buttons pass their display name as a fifth constructor argument; the list and the name
// box pass none, so the pack is empty for them. The control gets its context before it is handed
// back as a plain IDisplayControl.
template <class Control, class... Extra>
std::unique_ptr<IDisplayControl> Made(const ControlRequest& r, Extra... extra) {
  auto control = std::make_unique<Control>(r.owner, r.data_mgr, r.window, r.item, extra...);
  control->SetContext(r.context);
  return control;
}

// The editor's list, name box and file buttons, as the control factory
// builds them.
std::unique_ptr<IDisplayControl> MakeControl(const ControlRequest& r) {
  if (r.item == "LST_D048_FavoriteList") return Made<CListBox_FavoriteList>(r);
  if (r.item == "EDT_D048_FavoriteNameEdit") return Made<CEditBox_SettingName>(r);
  if (r.item == "BTN_D048_FavoriteFileRead") return Made<CButton_FavoriteFileRead>(r, r.display_name);
  if (r.item == "BTN_D048_FavoriteFileSave") return Made<CButton_OpenFavoriteFileSave>(r, r.display_name);
  return nullptr;
}

// Queues one confirmed answer for a file dialog. It has to run before the click that opens the
// dialog, because the answer is taken while that click is handled.
void Answer(const std::u16string& path) {
  plat::CommonDialogAnswer answer;
  answer.ok = true;
  answer.path = path;
  plat::QueueCommonDialogAnswers({answer});
}

// Sends the parent what a real button press sends: the id in the low word of wParam, BN_CLICKED in
// the high word and the button's handle in lParam. Pumping afterwards lets posted messages run
// before the caller checks the result.
void Click(HWND dialog, int id) {
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  plat::PumpMessages();
}

TEST(FavoriteImportExportSample, AnExportedFavouriteComesBackThroughImport) {
  InstallFavoriteDialogs();
  SetControlMaker(&MakeControl);
  qvtest::SampleUi sheet;
  {
    // This store is confined to its own block, so it is gone before the dialog opens; the checks
    // at the end use a new one over the same data.
    CUICmd_Favorite store(&sheet.data);
    ASSERT_TRUE(store.AddUserEntry(u"Mine"));
    ASSERT_TRUE(store.SetEntryValue(u"Mine", 0, "Duplex", u"DuplexLongEdge"));
    ASSERT_TRUE(store.SetComment(u"Mine", 0, u"Both sides"));
  }
  plat::MakeDirectories(plat::MapPath(u"C:\\Users\\Public\\Documents"));
  std::unique_ptr<CDspDlg> dialog = CDspCreator().CreateDialog(nullptr, &sheet.data, true, "DLG_D048_EditSetting");
  ASSERT_TRUE(dialog);
  bool ran = false;
  // The script is queued first because Open returns only once the dialog has ended. A failed
  // ASSERT in the lambda leaves just the lambda and not the test, and the flag set at its start
  // shows that the script was reached at all.
  plat::QueueDialogScript([&](HWND shown) {
    ran = true;
    HWND list = GetDlgItem(shown, 204801);
    HWND name = GetDlgItem(shown, 204807);
    HWND exporting = GetDlgItem(shown, 204806);
    ASSERT_TRUE(list && name && exporting && GetDlgItem(shown, 204805));
    // Four entries stand before the favourite added above, so it has index 4, the last of five.
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 5);
    EXPECT_FALSE(IsWindowEnabled(exporting)) << "a predefined favourite is not exported";
    SendMessageW(list, LB_SETCURSEL, 4, 0);
    // LB_SETCURSEL does not notify the parent, so the selection change is sent by hand; the export
    // button is enabled after it.
    SendMessageW(shown, WM_COMMAND, MAKEWPARAM(204801, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    plat::PumpMessages();
    EXPECT_TRUE(IsWindowEnabled(exporting));
    Answer(kFile);
    Click(shown, 204806);
    FavoriteEntry exported;
    ASSERT_TRUE(ReadFavoriteFile(CFavoriteINIFileInfo(kFile, &sheet.data), exported));
    EXPECT_EQ(exported.name, u"Mine");
    EXPECT_EQ(exported.comment, u"Both sides");
    EXPECT_EQ(exported.settings.at("Duplex"), u"DuplexLongEdge");
    // Imported under a name in use: a sixth entry, selected, the focus in
    // the name box.
    plat::ClearMessageBoxes();
    Answer(kFile);
    Click(shown, 204805);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 5);
    EXPECT_EQ(GetFocus(), name);
    // The record was cleared just before the import, so this single box belongs to the import.
    ASSERT_EQ(plat::MessageBoxes().size(), 1u);
    EXPECT_NE(plat::MessageBoxes()[0].text.find(u"\"Mine\" is in use"), std::u16string::npos);
    SetWindowTextW(name, u"Copy");
    SendMessageW(shown, WM_COMMAND, MAKEWPARAM(204807, EN_CHANGE), reinterpret_cast<LPARAM>(name));
    SendMessageW(shown, WM_COMMAND, MAKEWPARAM(204807, EN_KILLFOCUS), reinterpret_cast<LPARAM>(name));
    plat::PumpMessages();
    // IDOK ends the dialog and becomes the value that Open returns below.
    SendMessageW(shown, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(dialog->Open(), IDOK);
  EXPECT_TRUE(ran);
  dialog.reset();
  CUICmd_Favorite store(&sheet.data);
  std::u16string value;
  bool is_default = true;
  ASSERT_TRUE(store.GetEntryValue(u"Copy", 0, "Duplex", value, is_default));
  EXPECT_EQ(value, u"DuplexLongEdge");
  std::u16string comment;
  ASSERT_TRUE(store.GetComment(u"Copy", 0, comment));
  EXPECT_EQ(comment, u"Both sides");
  // The rename must affect the imported entry alone, so the original is still found under its own
  // name.
  ASSERT_TRUE(store.GetEntryValue(u"Mine", 0, "Duplex", value, is_default));
}

}  // namespace
}  // namespace Qvpf
