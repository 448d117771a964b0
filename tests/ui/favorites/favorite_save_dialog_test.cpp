// The PCL save-settings dialog: which names it takes, the messages of those
// it refuses, and the write when the dialog goes after OK.
#include "ui/favorites/favorite_save_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/layer.h"
#include "tests/ui/favorites/favorites_fakes.h"
#include "ui/favorites/favorite_dialogs.h"
#include "ui/favorites/favorite_selector.h"
#include "ui/shell/commands/dsp_creator.h"

namespace Qvpf {
namespace {

using qvtest::FavoritesTest;

TEST_F(FavoritesTest, TheSaveNameCheckRefusesPredefinedNamesAndNewNamesWhenFull) {
  CUICmd_Favorite store(&data);
  ASSERT_TRUE(store.AddUserEntry(u"One"));
  ASSERT_TRUE(store.AddUserEntry(u"Two"));
  // Two entries are stored against a limit of three, so one new name still fits.
  EXPECT_EQ(CheckFavoriteSaveName(&data, store, u"Three", true), SaveNameCheck::kAccepted);
  ASSERT_TRUE(store.AddUserEntry(u"Three"));  // as many as "SelectFavoriteName" has options
  // The text_ok member is the caller's verdict on the characters of the name, handed to the check
  // as a plain flag.
  struct Case {
    std::u16string name;
    bool text_ok;
    SaveNameCheck expected;
  };
  // The store is full for all of these rows, which shows the order of the refusals: "Eco" is
  // reported as predefined and not as full, and "Two" with bad text is refused although
  // overwriting it would be allowed.
  const Case cases[] = {
      {u"Two", true, SaveNameCheck::kAccepted},  // overwriting works when full
      {u"Four", true, SaveNameCheck::kFull},
      {u"Eco", true, SaveNameCheck::kPredefined},
      {u"Two", false, SaveNameCheck::kBadText},
      // 56 characters: the key name (hex of the name and "_UserDef") would
      // pass 255 characters.
      {std::u16string(56, u'x'), true, SaveNameCheck::kBadText},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckFavoriteSaveName(&data, store, c.name, c.text_ok), c.expected) << plat::ToUtf8(c.name);
  }
  // Makes room again; otherwise the long name below would be refused as kFull and its length would
  // prove nothing.
  ASSERT_TRUE(store.DeleteUserEntry(u"Three", 0));
  // The longest name that fits: 55 characters give 220 hexadecimal digits and the eight of
  // "_UserDef" another 32, together 252. One more character would make 256, over the limit of 255.
  EXPECT_EQ(CheckFavoriteSaveName(&data, store, std::u16string(55, u'x'), true), SaveNameCheck::kAccepted);
}

TEST_F(FavoritesTest, EachRefusedNameHasItsMessage) {
  struct Case {
    SaveNameCheck check;
    const char* utf8;
    const char* caption;
  };
  // The bad-text refusal is tried with both values of pfsst_PJLUTF8 because its message depends on
  // that setting. An accepted name shows no message, marked here by a null caption.
  const Case cases[] = {{SaveNameCheck::kPredefined, "Off", "#4099"},
                        {SaveNameCheck::kFull, "Off", "#4018"},
                        {SaveNameCheck::kBadText, "Off", "#4016"},
                        {SaveNameCheck::kBadText, "On", "#4172"},
                        {SaveNameCheck::kAccepted, "Off", nullptr}};
  for (const Case& c : cases) {
    plat::ClearMessageBoxes();
    data.options["pfsst_PJLUTF8"] = c.utf8;
    ShowSaveNameMessage(&data, nullptr, c.check, "FavoriteNameSelect", u"Eco");
    EXPECT_EQ(Captions(), c.caption ? std::vector<std::string>{c.caption} : std::vector<std::string>{});
  }
}

// Lets a test set the saved flag directly, so the destroy step can be tried as it runs after OK
// without going through the OK handling.
class SaveDialog : public CDlgFavoriteSaveSetting {
 public:
  using CDlgFavoriteSaveSetting::CDlgFavoriteSaveSetting;
  void MarkSaved() { saved = true; }
};

TEST_F(FavoritesTest, TheFavouriteIsWrittenWhenTheDialogGoesAfterOkOnly) {
  data.options["FavoriteNameSelect"] = "Report";
  data.options["FavoriteCommentSave"] = "For the report";
  data.options["Duplex"] = "DuplexLongEdge";
  CMsgInfo message(WM_DESTROY, 0, 0, nullptr);
  {
    // Destroyed without the flag set, as after Cancel.
    SaveDialog cancelled(nullptr, &data, "DLG_D058_SaveSetting", true);
    cancelled.OnDestroy(message);
  }
  // This object exists before the favourite is written by the dialog below and still finds it
  // afterwards, so its answers follow writes made elsewhere.
  CUICmd_Favorite store(&data);
  EXPECT_FALSE(store.IsRegisteredName(u"Report")) << "Cancel writes nothing";
  {
    SaveDialog accepted(nullptr, &data, "DLG_D058_SaveSetting", true);
    // The flag must be set before OnDestroy, since that is where the write takes place.
    accepted.MarkSaved();
    accepted.OnDestroy(message);
    // The write resets the flag, so a further destroy would count as a cancelled one and not write
    // again.
    EXPECT_FALSE(accepted.IsSaved());
  }
  std::u16string value, comment;
  bool is_default = true;
  // ID 0 goes with user entries; predefined favourites have other IDs, such as 1 and 3 in these
  // tests.
  ASSERT_TRUE(store.GetEntryValue(u"Report", 0, "Duplex", value, is_default));
  EXPECT_EQ(value, u"DuplexLongEdge");
  ASSERT_TRUE(store.GetComment(u"Report", 0, comment));
  EXPECT_EQ(comment, u"For the report");
  // Saving also moves the selection to the new favourite, which the comparison below depends on.
  EXPECT_EQ(data.options["FavoriteCurrentSelName"], "Report");
  EXPECT_EQ(data.options["FavoriteCurrentSelID"], "0");
  // The selector then sees no difference.
  EXPECT_FALSE(CheckFavoriteChanged(&data, store));

  // Saving again under the name replaces the stored values.
  data.options["Duplex"] = "None";
  data.options["PaperSize"] = "Letter";
  // Duplex is back at its default while PaperSize is not. The DuplexLongEdge of the first save
  // must disappear: had the new values merely been merged in, the favourite would still switch
  // duplex on.
  ASSERT_TRUE(WriteSavedFavorite(&data));
  EXPECT_FALSE(store.GetEntryValue(u"Report", 0, "Duplex", value, is_default)) << "the default is not stored";
  ASSERT_TRUE(store.GetEntryValue(u"Report", 0, "PaperSize", value, is_default));
  EXPECT_EQ(value, u"Letter");
}

TEST_F(FavoritesTest, AFavouriteTheStoreRefusesIsNeverSelected) {
  data.options["FavoriteNameSelect"] = "Report";
  // Gives the test a known selection that a failed write could wrongly replace.
  Select(u"Standard", 1);
  const HANDLE printer = data.printer;
  data.printer = nullptr;  // no per-user key: every write fails
  EXPECT_FALSE(WriteSavedFavorite(&data));
  // Put back straight after the call, so that only the write itself runs without a printer.
  data.printer = printer;
  // The selection may move only once the write has succeeded; otherwise the settings would name a
  // favourite that does not exist.
  EXPECT_EQ(data.options["FavoriteCurrentSelName"], "Standard");
  EXPECT_EQ(data.options["FavoriteCurrentSelID"], "1");
}

TEST_F(FavoritesTest, TheCommentBoxOpensWithTheSelectedFavouritesComment) {
  Select(u"Eco", 3);
  // Runs without a dialog or control window. What counts is that opening the box puts the comment
  // into the FavoriteCommentSave setting, from which the save later takes it.
  CEditBox_CommentSave box(nullptr, &data, nullptr, "EDT_D058_FavoriteCommentSave");
  CMsgInfo message(WM_DESTROY, 0, 0, nullptr);
  box.OnInitDialog(message);
  EXPECT_EQ(data.options["FavoriteCommentSave"], "Both sides");
}

TEST_F(FavoritesTest, TheSaveDialogIsInstalledUnderItsLayoutName) {
  InstallFavoriteDialogs();
  data.layout_types["DLG_D058_SaveSetting"] = 2;
  std::unique_ptr<CDspDlg> dialog = CDspCreator().CreateDialog(nullptr, &data, true, "DLG_D058_SaveSetting");
  ASSERT_TRUE(dialog);
  // CreateDialog returns the base type, so the cast is what proves that the layout name led to the
  // save dialog and not to some other one.
  EXPECT_NE(dynamic_cast<CDlgFavoriteSaveSetting*>(dialog.get()), nullptr);
}

}  // namespace
}  // namespace Qvpf
