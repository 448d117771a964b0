// The favourite selector's rules: which differences mark the settings as
// changed against the selected favourite, how a name is cut to its limit,
// and what applying a favourite does with the open-time solutions and its
// messages.
#include "ui/favorites/favorite_selector.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "common/user_registry.h"
#include "support/installed_manager_util.h"
#include "tests/ui/favorites/favorites_fakes.h"

namespace Qvpf {
namespace {

using qvtest::FavoritesTest;

TEST(FavoriteSelector, OnlyThePseudoFeaturesAreNotSignificant) {
  // A pseudo feature such as DocProp can be changed by an open-time solution without the favourite
  // counting as adjusted.
  for (const char* name : {"DocProp", "PrintPositionBitmap", "PJLOutputBin", "OpenAdvancedPaperSelection",
                           "PageLayout_Poster", "FoldingBookletFinishingCreaseBitmap"}) {
    EXPECT_FALSE(IsSignificantSetting(name)) << name;
  }
  // Names are matched by exact case, so "docprop" is significant although "DocProp" is not. An
  // empty name counts as significant too.
  for (const char* name : {"Duplex", "OutputBin", "docprop", ""}) EXPECT_TRUE(IsSignificantSetting(name)) << name;
}

TEST_F(FavoritesTest, WhichDifferencesMarkTheSettingsChanged) {
  struct Case {
    const char* pdl;
    const char* feature;
    const char* stored;  // "" stores nothing
    const char* current;
    bool changed;
  };
  // A value that is not stored stands for the default. With Duplex not stored, a current "None" is
  // no difference, while a stored "DuplexLongEdge" against "None" is one.
  const Case cases[] = {
      {"PCL", "WarningDisplaying", "On", "Off", false},  // PCL does not compare the warnings
      {"PS", "WarningDisplaying", "On", "Off", true},
      {"PCL", "HFFont", "", "Arial", false},  // empty stored font: the default font string
      {"PCL", "HFFont", "", "Courier", true},
      {"PCL", "HFFont", "Courier", "Arial", true},
      {"PCL", "ColorMode", "Mono", "Color", false},  // one of the 19 never compared
      {"PCL", "Duplex", "DuplexLongEdge", "None", true},
      {"PCL", "Duplex", "", "None", false},
  };
  CUICmd_Favorite store(&data);
  ASSERT_TRUE(store.AddUserEntry(u"Mine"));
  Select(u"Mine", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " " + c.pdl + " " + c.stored + "/" + c.current);
    // Each row starts from an empty entry and default settings, so it differs in its own feature
    // alone. Without this, the "Courier" stored by the fifth row would still differ from the
    // default font in the ColorMode row and mark it as changed.
    store.ClearEntryValues(u"Mine", 0);
    for (const char* feature : {"Duplex", "ColorMode", "WarningDisplaying", "HFFont"}) {
      data.options[feature] = data.attrs[std::string(feature) + "|DefaultOption"].front();
    }
    data.options["PDLKind"] = c.pdl;
    // An empty string in the table leaves the value out of the entry altogether; it does not store
    // an empty one.
    if (*c.stored) {
      ASSERT_TRUE(store.SetEntryValue(u"Mine", 0, c.feature, plat::ToUtf16(c.stored)));
    }
    data.options[c.feature] = c.current;
    // The verdict is both returned and written to IsFavoriteChanged. The selector draws its mark
    // from the setting, so the two must agree.
    EXPECT_EQ(CheckFavoriteChanged(&data, store), c.changed);
    EXPECT_EQ(data.options["IsFavoriteChanged"], c.changed ? "True" : "False");
  }
}

// The favourite compared may be a user entry, one the store does not hold
// (all its values read as empty) or a predefined one of the description;
// the check leaves no registry key open.
TEST_F(FavoritesTest, TheSelectedFavouriteIsComparedWhereverItsValuesLive) {
  CUICmd_Favorite store(&data);
  ASSERT_TRUE(store.AddUserEntry(u"Mine"));
  ASSERT_TRUE(store.SetEntryValue(u"Mine", 0, "Duplex", u"DuplexShortEdge"));
  struct Case {
    const char* name;
    int id;
    const char* duplex;
    bool changed;
  };
  // "Gone" has no entry, so even Duplex at "None" counts as a change: the settings are not taken
  // for those of a favourite that no longer exists. "Eco" and "Standard" are predefined and are
  // compared with the values of the description, found by the IDs 3 and 1.
  const Case cases[] = {
      {"Mine", 0, "DuplexShortEdge", false}, {"Mine", 0, "None", true},
      {"Gone", 0, "None", true},             {"Eco", 3, "DuplexLongEdge", false},
      {"Eco", 3, "None", true},              {"Standard", 1, "None", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.duplex);
    Select(plat::ToUtf16(c.name), c.id);
    data.options["Duplex"] = c.duplex;
    EXPECT_EQ(CheckFavoriteChanged(&data, store), c.changed);
    EXPECT_EQ(data.options["IsFavoriteChanged"], c.changed ? "True" : "False");
    // Checked for each row because user, missing and predefined favourites may take different ways
    // out of the comparison, and each has to close what it opened.
    EXPECT_EQ(plat::registry::OpenHandleCount(), 0u);
  }
}

// Encodes through iconv, so the byte lengths in the next test do not rest on the conversion being
// tested. Naming UTF-16LE fixes the byte order of the input without a byte order mark.
std::string Cp932Bytes(const std::u16string& text) {
  iconv_t cd = iconv_open("CP932", "UTF-16LE");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  // Room for two output bytes per input byte and a little more, so the output cannot run out of
  // space in code page 932, where a UTF-16 unit takes at most two bytes.
  std::string out(in.size() * 2 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  size_t src_left = in.size();
  size_t dst_left = out.size();
  iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  out.resize(out.size() - dst_left);
  return out;
}

TEST_F(FavoritesTest, ANameIsCutToWholeCharactersOfItsLimit) {
  // Outside UTF-8 mode the limit counts bytes of the system's ANSI code page, so the test has to
  // fix that page for its numbers to hold.
  plat::SystemProfile profile;
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  // "AB" and two double-byte characters: 6 bytes in code page 932.
  const std::u16string text = u"AB\u3042\u3044";
  ASSERT_EQ(Cp932Bytes(text), std::string("AB\x82\xa0\x82\xa2"));
  // Five bytes hold "AB" and the first double-byte character, 1 + 1 + 2 = 4. The second would end
  // at byte 6, so it is dropped whole and one byte stays unused.
  data.attrs["FavoriteCurrentSelName|*MaxLength:"] = {"5"};
  const std::u16string cut = TruncateToNameLength(&data, text);
  EXPECT_EQ(cut, u"AB\u3042") << "the limit falls inside the last character, which goes whole";
  EXPECT_EQ(Cp932Bytes(cut), std::string("AB\x82\xa0"));
  // A limit equal to the length cuts nothing.
  data.attrs["FavoriteCurrentSelName|*MaxLength:"] = {"6"};
  EXPECT_EQ(TruncateToNameLength(&data, text), text);

  // UTF-8 job text counts UTF-16 units and never splits a surrogate pair.
  data.options["pfsst_PJLUTF8"] = "On";
  const std::u16string emoji = u"A\U0001F600B";
  // The emoji is a surrogate pair, so "A" and the emoji take exactly 3 units and only "B" is cut.
  data.attrs["FavoriteCurrentSelName|*MaxLength:"] = {"3"};
  EXPECT_EQ(TruncateToNameLength(&data, emoji), u"A\U0001F600");
  // A limit of 2 falls between the two halves of the pair. The whole pair goes, leaving 1 unit,
  // because half a pair is not valid text.
  data.attrs["FavoriteCurrentSelName|*MaxLength:"] = {"2"};
  EXPECT_EQ(TruncateToNameLength(&data, emoji), u"A");
}

TEST_F(FavoritesTest, APredefinedFavouriteAdjustedAtOpenShowsMessage60AndStaysAsItIs) {
  data.solutions["DocProp=OPEN"] = {{"Duplex", "None"}};
  CUICmd_Favorite store(&data);
  // Applying sets the favourite's DuplexLongEdge first, and the open-time solution then turns it
  // into "None". No answer is queued, since the result for a predefined favourite does not depend
  // on one.
  EXPECT_EQ(ApplyStoredFavorite(&data, store, u"Eco", 3, nullptr), FavoriteApplyResult::kAdjustedPredefined);
  EXPECT_EQ(Captions(), std::vector<std::string>{"#4142"});
  EXPECT_EQ(data.options["Duplex"], "None") << "the settings keep the adjusted values";
  std::u16string value;
  bool is_default = true;
  // The settings and the favourite now differ: the description must still give the original value
  // after the adjustment.
  ASSERT_TRUE(store.GetEntryValue(u"Eco", 3, "Duplex", value, is_default));
  EXPECT_EQ(value, u"DuplexLongEdge");
}

TEST_F(FavoritesTest, AUserFavouriteAdjustedAtOpenIsRewrittenOnlyOnOk) {
  for (int answer : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(answer);
    plat::ClearMessageBoxes();
    CUICmd_Favorite store(&data);
    // The first pass may find nothing to delete, so the result is not checked. The second pass
    // needs this to drop the entry rewritten after OK, which would otherwise make the Cancel
    // checks fail.
    store.DeleteUserEntry(u"Mine", 0);
    ASSERT_TRUE(store.AddUserEntry(u"Mine"));
    ASSERT_TRUE(store.SetEntryValue(u"Mine", 0, "Duplex", u"DuplexLongEdge"));
    // The pseudo feature is mixed with two real changes: it neither suppresses the question nor
    // adds a message of its own.
    data.solutions["DocProp=OPEN"] = {{"DocProp", "OPEN"}, {"PaperSize", "Letter"}, {"Duplex", "None"}};
    plat::QueueMessageBoxAnswers({answer});
    EXPECT_EQ(ApplyStoredFavorite(&data, store, u"Mine", 0, nullptr),
              answer == IDOK ? FavoriteApplyResult::kAdjustedRewritten : FavoriteApplyResult::kAdjustedKept);
    EXPECT_EQ(Captions(), std::vector<std::string>{"#4139"});
    // The settings take the adjusted values whichever answer is given. The answer decides only
    // whether the stored favourite follows them.
    EXPECT_EQ(data.options["PaperSize"], "Letter");
    std::u16string paper, form, duplex;
    bool is_default = true;
    // The entry was created with Duplex alone, so finding a paper size here means it was
    // rewritten. The result is kept because it must be true after OK and false after Cancel.
    const bool held = store.GetEntryValue(u"Mine", 0, "PaperSize", paper, is_default);
    store.GetEntryValue(u"Mine", 0, "SelectedFormName", form, is_default);
    store.GetEntryValue(u"Mine", 0, "Duplex", duplex, is_default);
    if (answer == IDOK) {
      EXPECT_TRUE(held);
      EXPECT_EQ(paper, u"Letter");
      EXPECT_EQ(form, u"Letter") << "the paper size is written with its form name";
      EXPECT_EQ(duplex, u"None");
    } else {
      EXPECT_FALSE(held);
      EXPECT_EQ(duplex, u"DuplexLongEdge");
    }
  }
}

TEST_F(FavoritesTest, AnEntryTheStoreDoesNotHoldChangesNothingAndAnUnreadableValueIsSkipped) {
  CUICmd_Favorite store(&data);
  // Drops whatever has been recorded so far, so that the check below sees only the writes of the
  // apply call.
  data.writes.clear();
  EXPECT_EQ(ApplyStoredFavorite(&data, store, u"Nobody", 0, nullptr), FavoriteApplyResult::kNotStored);
  EXPECT_TRUE(data.PlainWrites().empty());

  // A value of another type, as another program may have written it, is
  // skipped; the entry's other values are applied.
  ASSERT_TRUE(store.AddUserEntry(u"Odd"));
  ASSERT_TRUE(store.SetEntryValue(u"Odd", 0, "Duplex", u"DuplexLongEdge"));
  // The path is put together from the store's own parts, so the foreign value lands inside the
  // entry that was just created.
  const std::u16string key = u"HKCU\\" + store.KeyPath() + u"\\" + store.EntrySubKey(u"Odd", 0);
  ASSERT_TRUE(plat::registry::SetDword(key, u"PaperSize", 7));
  const std::string paper = data.options["PaperSize"];
  // The unreadable value does not lower the result: the favourite still counts as fully applied,
  // and the paper size keeps its former value.
  EXPECT_EQ(ApplyStoredFavorite(&data, store, u"Odd", 0, nullptr), FavoriteApplyResult::kApplied);
  EXPECT_EQ(data.options["Duplex"], "DuplexLongEdge");
  EXPECT_EQ(data.options["PaperSize"], paper);
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST_F(FavoritesTest, AnUnadjustedFavouriteIsAppliedWithoutAMessage) {
  CUICmd_Favorite store(&data);
  ASSERT_TRUE(store.AddUserEntry(u"Mine"));
  ASSERT_TRUE(store.SetEntryValue(u"Mine", 0, "Duplex", u"DuplexLongEdge"));
  EXPECT_EQ(ApplyStoredFavorite(&data, store, u"Mine", 0, nullptr), FavoriteApplyResult::kApplied);
  EXPECT_EQ(data.options["Duplex"], "DuplexLongEdge");
  // The search for open-time solutions is made even though it finds nothing here, and it is made
  // once.
  EXPECT_EQ(data.searches, (std::vector<std::string>{"DocProp=OPEN"}))
      << "no resolution search without a current DriverResolution";
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST_F(FavoritesTest, TheSelectorListsTheStoredFavouritesAndFollowsTheSelection) {
  CUICmd_Favorite store(&data);
  ASSERT_TRUE(store.AddUserEntry(u"Mine"));
  CDspInfo_SelectFavoriteName info(&data, nullptr);
  info.SetFeatureName("SelectFavoriteName");
  // The predefined favourites come first and the user's follow: "Standard", "Eco", "Mine". The
  // keyword of an option is its ID as text, so "3" at position 1 is "Eco".
  ASSERT_EQ(info.GetOptionCount(), 3u);
  EXPECT_EQ(info.GetOptionDisplayName(0), u"Standard");
  EXPECT_EQ(info.GetOptionKeyword(1), "3");
  EXPECT_EQ(info.GetOptionDisplayName(2), u"Mine");
  // An empty selection names the default favourite first.
  info.UpdateValue();
  EXPECT_EQ(data.options["FavoriteCurrentSelName"], "Standard");
  Select(u"Mine", 0);
  EXPECT_TRUE(info.UpdateValue());
  EXPECT_EQ(info.GetSelectedIndex(), 2u);
  // The user entries here all have ID 0, so the ID alone cannot tell them apart. "Other" matches
  // no stored name, and the selector falls back to the first option.
  Select(u"Other", 0);  // a user ID needs the name too
  info.UpdateValue();
  EXPECT_EQ(info.GetSelectedIndex(), 0u);
  // ID 3 belongs to one predefined favourite, so the selector finds "Eco" at position 1 although
  // the name in the settings differs.
  Select(u"Renamed", 3);  // a predefined ID alone selects
  info.UpdateValue();
  EXPECT_EQ(info.GetSelectedIndex(), 1u);
}

TEST_F(FavoritesTest, OnlyTheSelectionFieldCarriesTheChangedMark) {
  CUICmd_Favorite store(&data);
  ASSERT_TRUE(store.AddUserEntry(u"Quarterly Report"));
  data.layout_features["CMB_T003_SelectFavoriteName"] = {"SelectFavoriteName"};
  // No dialog window is needed: the drawn text is worked out from the option list and the settings
  // alone.
  CComboBox_SelectFavoriteName selector(nullptr, &data, nullptr, "CMB_T003_SelectFavoriteName");
  selector.Initialize(nullptr);
  ASSERT_NE(selector.GetDspInfo(), nullptr);
  ASSERT_EQ(selector.GetDspInfo()->GetOptionCount(), 3u);
  data.options["IsFavoriteChanged"] = "False";
  // The unmarked name has 16 characters and is returned whole although the limit is 12, so the cut
  // belongs to the marked text only.
  EXPECT_EQ(selector.GetDrawnText(2, true), u"Quarterly Report");
  data.options["IsFavoriteChanged"] = "True";
  // "*" and the name, cut to the 12 of "*MaxLength:".
  EXPECT_EQ(selector.GetDrawnText(2, true), u"*Quarterly R");
  EXPECT_EQ(selector.GetDrawnText(2, false), u"Quarterly Report") << "the drop-down entries are never marked";
  EXPECT_EQ(selector.GetPictureAttribute(), "*Bitmap:");
  // This variant differs from the plain selector in the attribute it takes its pictures from.
  CComboBox_SelectFavoriteName_Pellan pellan(nullptr, &data, nullptr, "CMB_T013_SelectFavoriteName_Pellan");
  EXPECT_EQ(pellan.GetPictureAttribute(), "*Bitmap2:");
}

// Returning true for WM_INITDIALOG lets the dialog manager set the default focus; false for other
// messages leaves them to its standard handling.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The top of a dialog item in the dialog's client coordinates.
int ItemTop(HWND dialog, int id) {
  RECT rect{};
  GetWindowRect(GetDlgItem(dialog, id), &rect);
  // GetWindowRect answers in screen coordinates, which a null source window stands for here. A
  // RECT is mapped as two points, hence the count of 2.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect.top;
}

TEST_F(FavoritesTest, TheEditionMovesTheSelectorAndItsTitleUp) {
  auto file = plat::ResourceFile::Parse(R"({"format": "qv-resources", "dialogs": {"100": {
    "caption": "Paper", "rect": [0, 0, 200, 100], "style": "WS_POPUP | DS_SETFONT",
    "font": {"size": 8, "face": "MS Shell Dlg"}, "items": [
      {"class": "ComboBox", "id": 10, "rect": [5, 40, 80, 60], "style": "WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST"},
      {"class": "Static", "id": 30, "text": "Favourite", "rect": [5, 28, 80, 10], "style": "WS_CHILD | WS_VISIBLE"}]}}})");
  ASSERT_TRUE(file);
  plat::SetExecutableResources(*file);
  data.layout_features["CMB_T003_SelectFavoriteName"] = {"SelectFavoriteName"};
  data.layout_resources["CMB_T003_SelectFavoriteName|Resource"] = 10;
  data.layout_resources["CMB_T003_SelectFavoriteName|Title"] = 30;
  // The distance is read from a string resource, in vertical dialog units. It is present for both
  // editions, so the second row shows that the edition decides on the move and not the missing
  // text.
  data.strings[352501] = u"12";
  data.options["Finisher"] = "None";
  data.options["CoilPunch"] = "False";
  data.options["CoilPunchPro"] = "False";
  struct Case {
    const char* feature_set;
    int units;  // vertical dialog units moved up
  };
  for (const Case& c : {Case{"MN", 12}, Case{"QV", 0}}) {
    SCOPED_TRACE(c.feature_set);
    data.options["pfsst_FeatureSet"] = c.feature_set;
    HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, &PlainDialogProc, 0);
    ASSERT_TRUE(dialog);
    // Both positions have to be measured before Initialize, which is what moves the controls.
    const int combo_top = ItemTop(dialog, 10);
    const int title_top = ItemTop(dialog, 30);
    HDC dc = GetDC(dialog);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    ReleaseDC(dialog, dc);
    // With a text height of 16 pixels a unit is 2 pixels, and the 12 units of the first edition
    // are a move of 24.
    const int unit = metrics.tmHeight / 8;  // a vertical unit at 96 dpi
    CComboBox_SelectFavoriteName selector(nullptr, &data, dialog, "CMB_T003_SelectFavoriteName");
    selector.Initialize(nullptr);
    EXPECT_EQ(ItemTop(dialog, 10), combo_top - c.units * unit);
    // The title has to move by the same distance as the list, or the two would drift apart or
    // overlap.
    EXPECT_EQ(ItemTop(dialog, 30), title_top - c.units * unit);
    // Each edition gets a new dialog, so the second does not start from positions the first has
    // already moved.
    DestroyWindow(dialog);
  }
}

// Choosing a favourite with an unreadable value applies the rest and moves
// the selection to it.
TEST_F(FavoritesTest, ChoosingAFavouriteWithAnUnreadableValueSelectsIt) {
  auto file = plat::ResourceFile::Parse(R"({"format": "qv-resources", "dialogs": {"100": {
    "caption": "Paper", "rect": [0, 0, 200, 100], "style": "WS_POPUP | DS_SETFONT",
    "font": {"size": 8, "face": "MS Shell Dlg"}, "items": [
      {"class": "ComboBox", "id": 10, "rect": [5, 40, 80, 60], "style": "WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST"}]}}})");
  ASSERT_TRUE(file);
  plat::SetExecutableResources(*file);
  data.layout_features["CMB_T003_SelectFavoriteName"] = {"SelectFavoriteName"};
  data.layout_resources["CMB_T003_SelectFavoriteName|Resource"] = 10;
  CUICmd_Favorite store(&data);
  ASSERT_TRUE(store.AddUserEntry(u"Odd"));
  ASSERT_TRUE(store.SetEntryValue(u"Odd", 0, "Duplex", u"DuplexLongEdge"));
  const std::u16string key = u"HKCU\\" + store.KeyPath() + u"\\" + store.EntrySubKey(u"Odd", 0);
  ASSERT_TRUE(plat::registry::SetDword(key, u"PaperSize", 7));  // of another type
  const std::string paper = data.options["PaperSize"];
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, &PlainDialogProc, 0);
  ASSERT_TRUE(dialog);
  CComboBox_SelectFavoriteName selector(nullptr, &data, dialog, "CMB_T003_SelectFavoriteName");
  selector.Initialize(nullptr);
  CDspInfo* info = selector.GetDspInfo();
  ASSERT_NE(info, nullptr);
  HWND combo = GetDlgItem(dialog, 10);
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  LRESULT odd = -1;
  // A position in the combo box need not equal the index of the option, so the entry is looked up
  // by its display name through IndexFromPosition.
  for (LRESULT p = 0; p < count; ++p) {
    if (info->GetOptionDisplayName(info->IndexFromPosition(static_cast<unsigned>(p))) == u"Odd") odd = p;
  }
  ASSERT_GE(odd, 0);
  // CB_SETCURSEL does not send CBN_SELCHANGE, since only a choice by the user does, so the
  // notification is built and delivered by hand below.
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(odd), 0);
  // Laid out as Windows sends it: the control ID in the low word, the notification code in the
  // high word and the control's handle in lParam.
  CMsgInfo change(WM_COMMAND, MAKEWPARAM(10, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo), dialog);
  selector.OnSelChange(change);
  EXPECT_EQ(data.options["Duplex"], "DuplexLongEdge");
  EXPECT_EQ(data.options["PaperSize"], paper);
  // The skipped paper size must not keep the selection from moving, or the list would show one
  // favourite while the settings follow another.
  EXPECT_EQ(data.options["FavoriteCurrentSelName"], "Odd");
  EXPECT_EQ(data.options["FavoriteCurrentSelID"], "0");
  DestroyWindow(dialog);
}

TEST_F(FavoritesTest, ThePaperOutputDefaultsClearTheFavouriteSelectionOnPclAndPlw) {
  // Clearing means an empty name together with the default ID, so this attribute is the source of
  // the "1" expected for the cleared rows.
  data.attrs["FavoriteCurrentSelID|DefaultOption"] = {"1"};
  struct Case {
    const char* pdl;
    bool cleared;
    bool paper_output_path;
  };
  // Clearing and the returned value are separate matters: PLW clears and returns false, PS returns
  // true and clears nothing, and PCL does both. The result therefore does not tell whether the
  // selection was cleared.
  const Case cases[] = {{"PLW", true, false}, {"PCL", true, true}, {"PS", false, true}};
  for (const Case& c : cases) {
    // Selected again for each row, because a cleared selection from the row before would make the
    // PS row meaningless.
    Select(u"Mine", 0);
    data.options["PDLKind"] = c.pdl;
    EXPECT_EQ(ResetFavoriteSelection(&data), c.paper_output_path) << c.pdl;
    EXPECT_EQ(data.options["FavoriteCurrentSelName"], c.cleared ? "" : "Mine") << c.pdl;
    EXPECT_EQ(data.options["FavoriteCurrentSelID"], c.cleared ? "1" : "0") << c.pdl;
  }
}

}  // namespace
}  // namespace Qvpf

namespace Qvpf {
namespace {

TEST(FavoriteCustomization, ASettingLockedByTheCustomisationIsNotAppliedAndOnly112Shows) {
  // This test works on a real CDataMgr over an installed printer whose Duplex setting is locked,
  // because the refusal has to come from the settings themselves and not from a fake.
  qvtest::LockedDuplexPrinter locked;
  qvtest::InstalledManager& setup = locked.setup;
  CDataMgr& data = locked.data;
  ASSERT_EQ(qvtest::OptionOf(*setup.manager, "Duplex"), "LongEdge");
  CUICmd_Favorite store(&data);
  ASSERT_TRUE(store.AddUserEntry(u"Mine"));
  // Duplex asks for a value other than the locked "LongEdge", while Staple is free. The pair shows
  // that one refused setting does not hold back the others.
  ASSERT_TRUE(store.SetEntryValue(u"Mine", 0, "Duplex", u"None"));
  ASSERT_TRUE(store.SetEntryValue(u"Mine", 0, "Staple", u"TopLeft"));
  plat::ClearMessageBoxes();
  // kRefused means that at least one setting was turned down, not that nothing was applied: the
  // staple position below has changed.
  EXPECT_EQ(ApplyStoredFavorite(&data, store, u"Mine", 0, nullptr), FavoriteApplyResult::kRefused);
  EXPECT_EQ(qvtest::OptionOf(*setup.manager, "Duplex"), "LongEdge") << "the locked setting keeps its value";
  EXPECT_EQ(qvtest::OptionOf(*setup.manager, "Staple"), "TopLeft");
  const std::vector<plat::MessageBoxRecord> boxes = plat::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u) << "message 112 and no change message";
  // The mask removes the icon and default-button bits and leaves the set of buttons. A lone OK
  // makes this a notice, where the question about rewriting a favourite would offer a choice.
  EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
}

}  // namespace
}  // namespace Qvpf
