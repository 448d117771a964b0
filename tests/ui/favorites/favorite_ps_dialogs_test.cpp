// The PostScript save and load setting dialogs: the names they list, the
// save's name rules and questions, the load with the locked settings and
// open-time solutions, and the delete button's dimming.
#include "ui/favorites/favorite_ps_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/hex_text.h"
#include "common/user_registry.h"
#include "platform/layer.h"
#include "tests/ui/favorites/favorites_fakes.h"
#include "ui/favorites/favorite_dialogs.h"
#include "ui/shell/commands/dsp_creator.h"

namespace Qvpf {
namespace {

// The tests write favourites straight into the user's registry, so the name list and the dialogs
// find them by their own key handling, while settings, attributes, layout resources and store
// calls come from the fake data of the base fixture.
class PsDialogsTest : public qvtest::FavoritesTest {
 protected:
  void SetUp() override {
    FavoritesTest::SetUp();
    // Built with the path function and printer that the code under test also goes by, so whatever
    // Store writes turns up in a CFavoriteNameList made for data.printer.
    key = u"HKCU\\" + GetFavoriteRegKeyPath(data.printer);
    data.attrs["SettingName|*MaxLength:"] = {"32"};
    data.attrs["SettingName|*MinLength:"] = {"1"};
    // The number of options sets the limit on favourites: four here allow three, which the save
    // tests below rely on.
    data.option_lists["SettingNameSelect"] = {"S1", "S2", "S3", "S4"};
    data.layout_resources["CMB_D018_SaveSettingName|Resource"] = 201801;
    data.layout_resources["CMB_D019_LoadSettingName|Resource"] = 201901;
  }
  // A favourite exists as a subkey, and writing one value is enough to create it. The argument is
  // the raw key name: valid entries are passed through WideToHex, malformed ones are given as they
  // are. A failed ASSERT leaves only this helper, and the calling test runs on.
  void Store(const std::u16string& sub_key) {
    ASSERT_TRUE(plat::registry::SetString(key + u"\\" + sub_key, u"Paper", u"A4"));
  }
  std::u16string key;
};

// Key names hold the favourite's name as hexadecimal, four digits to a UTF-16 unit, so "Home"
// takes 16 digits. Five of the six kinds of key stored here differ in form, and only those that
// decode to a name without a store suffix may be listed. "Office" is stored first yet comes second
// in the list.
TEST_F(PsDialogsTest, OnlyNamesOfThisSchemeAreListed) {
  Store(WideToHex(u"Office"));
  Store(WideToHex(u"Mine_UserDef"));  // the favourites store's entry
  Store(WideToHex(u"Standard_PreDef"));
  Store(u"abc");       // no name: the length is no multiple of four
  Store(u"004g0041");  // a group that is no hexadecimal
  Store(WideToHex(u"Home"));
  CFavoriteNameList names(data.printer);
  EXPECT_EQ(names.Listed(), (std::vector<std::u16string>{u"Home", u"Office"}));
  // Starts at a value that is no valid position, so the 1 checked below can only come from
  // FindIndex.
  std::size_t index = 9;
  EXPECT_TRUE(names.FindIndex(u"Office", &index));
  EXPECT_EQ(index, 1u);
  // An index past the two listed names yields an empty string instead of failing.
  EXPECT_EQ(names.GetName(5), u"");
}

TEST_F(PsDialogsTest, DeletingTakesTheSubkeyWithItsSubkeysAndAnswersTheResult) {
  Store(WideToHex(u"Office"));
  // The nested key matters because a plain registry delete refuses a key that still has subkeys;
  // the favourite has to go as a whole tree.
  ASSERT_TRUE(plat::registry::SetString(key + u"\\" + WideToHex(u"Office") + u"\\Core", u"Duplex", u"On"));
  CFavoriteNameList names(data.printer);
  ASSERT_EQ(names.GetCount(), 1u);
  EXPECT_TRUE(names.DeleteFavorite(u"Office"));
  EXPECT_EQ(names.GetCount(), 0u);
  // The count only shows that the list dropped the name. This looks at the registry itself, where
  // a forgotten but undeleted key would still be found.
  EXPECT_FALSE(plat::registry::KeyExists(key + u"\\" + WideToHex(u"Office")));
  EXPECT_FALSE(names.DeleteFavorite(u"Office")) << "nothing left to delete";
}

TEST_F(PsDialogsTest, SaveNamesWithNOptionsAllowNMinusOneFavourites) {
  CDspFavoriteInfo info(&data, 201801, data.printer);
  EXPECT_EQ(info.GetUIInfo()->GetMaxCount(), 3);
  EXPECT_EQ(info.GetUIInfo()->GetMaxLength(), 32);
  EXPECT_EQ(info.GetUIInfo()->GetMinLength(), 1);
  EXPECT_EQ(info.GetUIInfo()->GetControlId(), 201801u);
  EXPECT_TRUE(info.GetUIInfo()->NeedsRefill());
  for (const char16_t* name : {u"A", u"B"}) Store(WideToHex(name));
  // An info object is built anew after each change to the registry, so these checks do not depend
  // on an older one noticing the new keys.
  CDspFavoriteInfo two(&data, 0, data.printer);
  EXPECT_EQ(CheckPsSaveName(two, u"C"), PsSaveCheck::kNew);
  Store(WideToHex(u"C"));
  CDspFavoriteInfo full(&data, 0, data.printer);
  EXPECT_EQ(CheckPsSaveName(full, u"D"), PsSaveCheck::kFull);
  // With three of three stored, "B" still passes because overwriting does not raise the count. The
  // empty name is reported as empty and not as full.
  EXPECT_EQ(CheckPsSaveName(full, u"B"), PsSaveCheck::kOverwrite);
  EXPECT_EQ(CheckPsSaveName(full, u""), PsSaveCheck::kEmpty);
}

TEST_F(PsDialogsTest, SavingOverAStoredNameAsksFirst) {
  Store(WideToHex(u"Office"));
  data.options["SettingName"] = "Office";
  CMsgInfo message(WM_COMMAND, IDOK, 0, nullptr);
  // Both answers to the overwrite question are tried. The recorded messages and store calls are
  // cleared in each pass, so the second is not judged by what the first left behind.
  for (int answer : {IDCANCEL, IDOK}) {
    plat::ClearMessageBoxes();
    data.stores.clear();
    CDlgSaveSetting dialog(nullptr, &data, "DLG_D018_SaveSetting", true);
    // The answer must be queued before OnOK, which shows the message box and acts on its result
    // within the same call.
    plat::QueueMessageBoxAnswers({answer});
    dialog.OnOK(message);
    EXPECT_EQ(Captions(), std::vector<std::string>{"#4020"});
    EXPECT_EQ(data.stores, answer == IDOK ? std::vector<std::string>{"save:5"} : std::vector<std::string>{});
  }
  // A new name when the list is full, and an empty name.
  for (const char16_t* name : {u"B", u"C"}) Store(WideToHex(name));
  // Office, B and C now fill the limit of three, so "New" is refused for lack of room. The empty
  // name gets its own message even though the list is full as well.
  const struct {
    const char* name;
    const char* caption;
  } refused[] = {{"New", "#4018"}, {"", "#4016"}};
  for (const auto& c : refused) {
    plat::ClearMessageBoxes();
    data.stores.clear();
    data.options["SettingName"] = c.name;
    CDlgSaveSetting dialog(nullptr, &data, "DLG_D018_SaveSetting", true);
    dialog.OnOK(message);
    EXPECT_EQ(Captions(), std::vector<std::string>{c.caption}) << c.name;
    EXPECT_TRUE(data.stores.empty());
  }
}

TEST_F(PsDialogsTest, LoadingTakesTheStoreTwiceThenTheOpenTimeSolutions) {
  Store(WideToHex(u"Office"));
  data.options["SettingName"] = "Office";
  CMsgInfo message(WM_COMMAND, IDOK, 0, nullptr);
  {
    // A change of a pseudo feature only: no message.
    data.solutions["DocProp=OPEN"] = {{"DocProp", "OPEN"}};
    CDlgLoadSetting dialog(nullptr, &data, "DLG_D019_LoadSetting", true);
    dialog.OnOK(message);
    // The stored settings are loaded twice even when the solutions bring no real change, and
    // nothing is saved afterwards.
    EXPECT_EQ(data.stores, (std::vector<std::string>{"load:5+mark", "load:5+mark"}));
    EXPECT_TRUE(plat::MessageBoxes().empty());
  }
  data.stores.clear();
  // Duplex is an ordinary feature, so this solution counts as an adjustment and brings up a
  // question, unlike the DocProp change above.
  data.solutions["DocProp=OPEN"] = {{"Duplex", "DuplexLongEdge"}};
  plat::QueueMessageBoxAnswers({IDOK});
  {
    CDlgLoadSetting dialog(nullptr, &data, "DLG_D019_LoadSetting", true);
    dialog.OnOK(message);
  }
  EXPECT_EQ(Captions(), std::vector<std::string>{"#4139"});
  EXPECT_EQ(data.options["Duplex"], "DuplexLongEdge");
  EXPECT_EQ(data.options["SettingName"], "Office");
  // The save has to follow both loads: made earlier, it would put back the values as they were
  // before the solution changed Duplex.
  EXPECT_EQ(data.stores, (std::vector<std::string>{"load:5+mark", "load:5+mark", "save:5"}))
      << "OK stores the adjusted settings";

  // A name that is not stored loads nothing.
  data.stores.clear();
  data.options["SettingName"] = "Elsewhere";
  CDlgLoadSetting dialog(nullptr, &data, "DLG_D019_LoadSetting", true);
  dialog.OnOK(message);
  EXPECT_TRUE(data.stores.empty());
}

TEST_F(PsDialogsTest, DeleteIsDimmedUnlessTheNameIsStored) {
  Store(WideToHex(u"Office"));
  CFavoriteNameList names(data.printer);
  // The handler is given the address of the same list the test deletes from. It reads SettingName
  // at each call, so one handler changes its answer as the list or the name changes.
  CCstHandler_DeleteSetting handler(nullptr, &data, &names);
  data.options["SettingName"] = "Office";
  EXPECT_EQ(handler.GetConstraintKind("DeleteSetting"), 0);
  ASSERT_TRUE(names.DeleteFavorite(u"Office"));
  EXPECT_EQ(handler.GetConstraintKind("DeleteSetting"), 9);
  // An empty name is dimmed in the same way as one that is not stored.
  data.options["SettingName"] = "";
  EXPECT_EQ(handler.GetConstraintKind("DeleteSetting"), 9);
}

TEST_F(PsDialogsTest, TheDialogsAreInstalledUnderTheirLayoutNames) {
  // The creators have to be registered before CreateDialog can turn the two layout names into
  // these dialog classes.
  InstallFavoriteDialogs();
  std::unique_ptr<CDspDlg> save = CDspCreator().CreateDialog(nullptr, &data, true, "DLG_D018_SaveSetting");
  std::unique_ptr<CDspDlg> load = CDspCreator().CreateDialog(nullptr, &data, true, "DLG_D019_LoadSetting");
  ASSERT_TRUE(save && load);
  // The save dialog must not be a load dialog, which would happen if both layout names led to the
  // same class.
  EXPECT_EQ(dynamic_cast<CDlgLoadSetting*>(save.get()), nullptr);
  auto* loading = dynamic_cast<CDlgLoadSetting*>(load.get());
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->GetFavoriteInfo()->GetUIInfo()->GetControlId(), 201901u);
  // Compares pointers: the controls must work on the dialog's own favourite info and not on a
  // second object with equal contents.
  EXPECT_EQ(loading->GetControlContext(), loading->GetFavoriteInfo());
}

}  // namespace
}  // namespace Qvpf
