// Import and export of a favourite in the editor: the file dialogs as the
// buttons fill them, the proposed file name, the refusal of another
// printer's file, a name in use, the fitting of imported values to the
// constraints, and the current settings left as they were.
#include "ui/favorites/favorite_import_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/user_registry.h"
#include "platform/commdlg.h"
#include "platform/controls.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "support/description_test_util.h"
#include "support/installed_manager_util.h"
#include "tests/ui/favorites/favorites_fakes.h"

namespace Qvpf {
namespace {

constexpr char16_t kFolder[] = u"C:\\Users\\Public\\Documents\\";

// Display names of the dialogs' texts besides the favourites data.
class ImportData : public qvtest::FavoritesData {
 public:
  // A feature without an entry in the map is shown under its own name, so the lookup succeeds for
  // every feature.
  bool GetFeatureDisplayNameW(const std::string& feature, std::u16string& name) override {
    auto it = names.find(feature);
    name = it != names.end() ? it->second : plat::ToUtf16(feature);
    return true;
  }
  // The filter replaces %s in the file type text, which gives "Favourites (*.qvfs)" in the dialog.
  std::map<std::string, std::u16string> names = {{"FavoriteFileType", u"Favourites (%s)"},
                                                 {"FavoriteFileFilter", u"*.qvfs"},
                                                 {"FavoriteFileReadTitle", u"Import"},
                                                 {"FavoriteFileSaveTitle", u"Export"}};
};

// Gives each test a sample printer with one user favourite, "One", that has a two-line comment and
// two values. The printer handle is opened in SetUp and closed in TearDown.
class ImportExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.printer = qvtest::InstallSamplePrinter();
    ASSERT_NE(data.printer, nullptr);
    // Each of these texts is its own id after a "#", so a caption such as "#4093" tells a test
    // which string was used.
    for (UINT id : {4093u, 4094u, 4106u, 4146u, 4147u}) data.strings[id] = u"#" + plat::ToUtf16(std::to_string(id));
    data.option_lists["SelectFavoriteName"] = {"U1", "U2", "U3", "U4", "U5"};
    CUICmd_Favorite store(&data);
    ASSERT_TRUE(store.AddUserEntry(u"One"));
    ASSERT_TRUE(store.SetComment(u"One", 0, u"first\r\nsecond"));
    ASSERT_TRUE(store.SetEntryValue(u"One", 0, "Duplex", u"DuplexLongEdge"));
    ASSERT_TRUE(store.SetEntryValue(u"One", 0, "ColorMode", u"Mono"));
    // Cleared last, so that the boxes a test counts come from its own calls and not from the
    // setup.
    plat::ClearMessageBoxes();
  }
  void TearDown() override { ClosePrinter(data.printer); }

  static std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (const plat::MessageBoxRecord& box : plat::MessageBoxes()) captions.push_back(plat::ToUtf8(box.caption));
    return captions;
  }
  // The answers serve successive dialogs in the order given. An empty path stands for Cancel,
  // because ok is set only when there is a path.
  static void Answer(std::vector<std::u16string> paths) {
    std::vector<plat::CommonDialogAnswer> answers;
    for (const std::u16string& path : paths) {
      plat::CommonDialogAnswer answer;
      answer.ok = !path.empty();
      answer.path = path;
      answers.push_back(answer);
    }
    plat::QueueCommonDialogAnswers(std::move(answers));
  }
  // A favourite file of this printer holding the settings' sections.
  static void PutFile(const std::u16string& path, const std::string& name_hex, const std::string& sections,
                      const std::string& model = "QV Sample C3050 PCL") {
    // Names and comments are written as four hex digits for each UTF-16 unit: 0069 006d is the
    // comment "im". The default model is the one the import accepts; passing another makes the
    // file foreign to this printer.
    qvtest::WriteWindowsFile(path, "[Header]\r\nModel Name=" + model + "\r\nDRVVersion=1\r\nLang=1033\r\nSel Name=" +
                                       name_hex + "\r\n[Sel Comment]\r\nString1=0069006d\r\n" + sections);
  }

  ImportData data;
};

TEST(FavoriteFileName, BlanksAtTheEndsAndPathCharactersGo) {
  // Blanks go at the ends and stay inside, so "  a  b  " becomes "a  b". A name of blanks alone is
  // kept as it is, and a tab does not count as a blank: "\tTab " loses its last space but keeps
  // the tab.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u" a/b:c ", u"abc"},        {u"   ", u"   "},      {u"  a  b  ", u"a  b"},
      {u"x\\/:,;*?\"<>|y", u"xy"}, {u"\tTab ", u"\tTab"}, {u"", u""},
  };
  for (const auto& [name, file] : cases) EXPECT_EQ(MakeFavoriteFileName(name), file) << plat::ToUtf8(name);
}

TEST_F(ImportExportTest, ExportProposesTheCleanedNameAndWritesTheFullOne) {
  CFavoriteDataCache cache(&data);
  cache.LoadEntries();
  ASSERT_EQ(cache.At(2).name, u"One");
  cache.SetSelected(2);
  // The name box now differs from the loaded name "One". The export takes its name from here, both
  // for the proposed file name and for the name inside the file.
  data.SetCurrentOptionW("FavoriteNameEdit", u" a/b:c ");
  const std::u16string path = std::u16string(kFolder) + u"abc.qvfs";
  Answer({path});
  ASSERT_TRUE(ExportSelectedFavorite(cache, nullptr));
  const std::vector<plat::CommonDialogRecord> dialogs = plat::CommonDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].kind, u"save");
  // 2050 is 2048 for OFN_PATHMUSTEXIST plus 2 for OFN_OVERWRITEPROMPT, so both bits must be set;
  // other flags are masked out and may vary.
  EXPECT_EQ(dialogs[0].flags & (OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST), DWORD{2050});
  // The proposal has no extension; the default extension checked next is passed separately.
  EXPECT_EQ(dialogs[0].initial_file, u"abc");
  EXPECT_EQ(dialogs[0].default_extension, u"qvfs");
  EXPECT_EQ(dialogs[0].title, u"Export");
  ASSERT_EQ(dialogs[0].filters.size(), 1u);
  EXPECT_EQ(dialogs[0].filters[0].first, u"Favourites (*.qvfs)");
  EXPECT_EQ(dialogs[0].filters[0].second, u"*.qvfs");
  FavoriteEntry read;
  ASSERT_TRUE(ReadFavoriteFile(CFavoriteINIFileInfo(path, &data), read));
  // The blanks, slash and colon dropped from the file name survive inside the file, so an import
  // can restore the exact name.
  EXPECT_EQ(read.name, u" a/b:c ");
  EXPECT_EQ(read.comment, u"first\r\nsecond");
  EXPECT_EQ(read.settings,
            (std::map<std::string, std::u16string>{{"ColorMode", u"Mono"}, {"Duplex", u"DuplexLongEdge"}}));
  // Cancel writes nothing.
  const std::u16string other = std::u16string(kFolder) + u"other.qvfs";
  Answer({u""});
  EXPECT_FALSE(ExportSelectedFavorite(cache, nullptr));
  EXPECT_TRUE(qvtest::ReadWindowsFile(other).empty());
}

TEST_F(ImportExportTest, AnotherPrintersFileIsRefusedAndTheDialogComesAgain) {
  CFavoriteDataCache cache(&data);
  cache.LoadEntries();
  const std::size_t count = cache.Count();
  const std::u16string other = std::u16string(kFolder) + u"other.qvfs";
  const std::u16string broken = std::u16string(kFolder) + u"broken.qvfs";
  // The two files are refused for different reasons: this one has a valid name, 0061 for "a", but
  // another model; the next has the right model but an empty name.
  PutFile(other, "0061", "[Duplex]\r\nKeyword=On\r\n", "QV Sample C3050 PS");
  PutFile(broken, "", "[Duplex]\r\nKeyword=On\r\n");
  // Each refusal shows a message and opens the dialog again, so two bad files need a third answer.
  // The empty path cancels and ends the loop.
  Answer({other, broken, u""});
  EXPECT_EQ(ImportFavoriteFile(cache, nullptr, nullptr), FavoriteImportResult::kCancelled);
  EXPECT_EQ(cache.Count(), count) << "no entry";
  EXPECT_EQ(Captions(), (std::vector<std::string>{"#4093", "#4093"}));
  EXPECT_NE(plat::MessageBoxes()[0].text.find(u"#4094"), std::u16string::npos);
  const std::vector<plat::CommonDialogRecord> dialogs = plat::CommonDialogs();
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].kind, u"open");
  // 0x1804 combines OFN_FILEMUSTEXIST (0x1000), OFN_PATHMUSTEXIST (0x800) and OFN_HIDEREADONLY
  // (0x4).
  EXPECT_EQ(dialogs[0].flags & 0x1804u, 0x1804u);
  EXPECT_EQ(dialogs[0].title, u"Import");
}

TEST_F(ImportExportTest, AnImportIsANewEntryAndANameInUseIsSelectedForRenaming) {
  CFavoriteDataCache cache(&data);
  cache.LoadEntries();
  // An entry other than the coming import is selected, so the check below can tell that a plain
  // import leaves the selection alone.
  cache.SetSelected(1);
  const std::u16string fresh = std::u16string(kFolder) + u"fresh.qvfs";
  // 004e 0065 0077 spells "New", a name that no loaded entry has.
  PutFile(fresh, "004e00650077", "[Duplex]\r\nKeyword=DuplexLongEdge\r\n");
  Answer({fresh});
  const std::map<std::string, std::string> before = data.options;
  EXPECT_EQ(ImportFavoriteFile(cache, nullptr, nullptr), FavoriteImportResult::kImported);
  // Three entries were loaded, so the import is the fourth and has index 3.
  ASSERT_EQ(cache.Count(), 4u);
  const FavoriteEntry& imported = cache.At(3);
  EXPECT_EQ(imported.name, u"New");
  EXPECT_EQ(imported.id, 0);
  EXPECT_EQ(imported.comment, u"im");
  EXPECT_TRUE(imported.storedName.empty()) << "OK adds it whatever it is renamed to";
  EXPECT_EQ(imported.settings, (std::map<std::string, std::u16string>{{"Duplex", u"DuplexLongEdge"}}));
  EXPECT_EQ(cache.GetSelected(), 1u);
  EXPECT_TRUE(plat::MessageBoxes().empty());
  EXPECT_EQ(data.options, before) << "the current settings stay";
  // The same name again: appended, selected, message 4099.
  Answer({fresh});
  // A name in use does not stop the import: the entry is added as the fifth, and the selection
  // moves from 1 to its index 4 so that it can be renamed.
  EXPECT_EQ(ImportFavoriteFile(cache, nullptr, nullptr), FavoriteImportResult::kDuplicate);
  EXPECT_EQ(cache.Count(), 5u);
  EXPECT_EQ(cache.GetSelected(), 4u);
  EXPECT_EQ(Captions(), std::vector<std::string>{"#4099"});
  // OK refuses the duplicate; renamed, both are stored with their values.
  cache.At(4).name = u"Newer";
  cache.WriteBack();
  CUICmd_Favorite store(&data);
  std::u16string value;
  bool is_default = true;
  ASSERT_TRUE(store.GetEntryValue(u"Newer", 0, "Duplex", value, is_default));
  EXPECT_EQ(value, u"DuplexLongEdge");
  ASSERT_TRUE(store.GetEntryValue(u"New", 0, "Duplex", value, is_default));
}

TEST_F(ImportExportTest, ConflictingValuesAreResolvedOnceAndTheSettingsStay) {
  // The open-time search puts "Duplex" back to its default and sets a paper.
  data.solutions["DocProp=OPEN"] = {{"Duplex", "None"}, {"PaperSize", "A5"}};
  // The paper has three distinct values here, so each can be traced: A3 is the current setting, A4
  // the default and A5 what the solution asks for.
  data.options["PaperSize"] = "A3";
  const std::map<std::string, std::string> before = data.options;
  CFavoriteDataCache cache(&data);
  cache.LoadEntries();
  const std::u16string path = std::u16string(kFolder) + u"conflict.qvfs";
  PutFile(path, "0043", "[Duplex]\r\nKeyword=DuplexLongEdge\r\n[ColorMode]\r\nKeyword=Mono\r\n");
  Answer({path});
  // Forgets the writes made while loading, so that the list examined below holds those of the
  // import.
  data.writes.clear();
  EXPECT_EQ(ImportFavoriteFile(cache, nullptr, nullptr), FavoriteImportResult::kImported);
  EXPECT_EQ(Captions(), std::vector<std::string>{"#4146"});
  const FavoriteEntry& imported = cache.At(cache.Count() - 1);
  // Duplex is gone because the solution put it back to its default, PaperSize was not in the file
  // but comes in as A5, and ColorMode, which the solution does not touch, stays Mono.
  EXPECT_EQ(imported.settings, (std::map<std::string, std::u16string>{{"ColorMode", u"Mono"}, {"PaperSize", u"A5"}}));
  EXPECT_EQ(data.options, before) << "feature by feature";
  // The search saw the favourite's values, the defaults where it has none.
  std::vector<std::string> set;
  for (const std::string& write : data.PlainWrites()) {
    // rfind with position 0 tests for a prefix; it cannot match further into the string.
    if (write.rfind("Duplex=", 0) == 0 || write.rfind("PaperSize=", 0) == 0) set.push_back(write);
  }
  // The first two writes set up the search: Duplex from the file, and PaperSize at its default
  // because the file has none. The last two put the current settings back in reverse order. A5 is
  // not among them, as it goes into the entry and not into the settings.
  EXPECT_EQ(set, (std::vector<std::string>{"Duplex=DuplexLongEdge", "PaperSize=A4", "PaperSize=A3", "Duplex=None"}));
}

TEST_F(ImportExportTest, AFileOfFiveHundredSettingsBringsThemAll) {
  std::string sections;
  for (int i = 0; i < 500; ++i) {
    const std::string name = "Setting" + std::to_string(i);
    data.AddFeature(name, "0");
    sections += "[" + name + "]\r\nKeyword=" + std::to_string(i) + "\r\n";
  }
  // The reset stands after the new features are added and before the cache loads, so that the
  // import knows all five hundred of them.
  ResetFavoriteFeatures();
  CFavoriteDataCache cache(&data);
  cache.LoadEntries();
  const std::u16string path = std::u16string(kFolder) + u"many.qvfs";
  PutFile(path, "004d", sections);
  Answer({path});
  ASSERT_EQ(ImportFavoriteFile(cache, nullptr, nullptr), FavoriteImportResult::kImported);
  const FavoriteEntry& imported = cache.At(cache.Count() - 1);
  ASSERT_EQ(imported.settings.size(), 500u);
  // The last setting is checked by value as well, since a cut-off list would lose it first.
  EXPECT_EQ(imported.settings.at("Setting499"), u"499");
}

TEST_F(ImportExportTest, TheReadButtonPutsTheFocusInTheNameBoxForANameInUse) {
  HWND dialog =
      CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(dialog);
  auto child = [&](const char16_t* cls, int id) {
    // The last two digits of the id set the height: 905 lands at 10 + 5 * 20 = 110 and 907 at 150,
    // so the 14-unit children do not overlap.
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10 + id % 100 * 20, 80, 14, dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  };
  HWND button = child(u"Button", 905);
  HWND name = child(u"Edit", 907);
  // The layout ties item names to window ids; through the second entry the read button can reach
  // the name box, which it is never handed directly.
  data.layout_resources["BTN_D048_FavoriteFileRead|Resource"] = 905;
  data.layout_resources["EDT_D048_FavoriteNameEdit|Resource"] = 907;
  data.layout_features["BTN_D048_FavoriteFileRead"] = {"OpenFavoriteFileRead"};
  data.AddFeature("OpenFavoriteFileRead", "0");
  CFavoriteDataCache cache(&data);
  cache.LoadEntries();
  CButton_FavoriteFileRead read(nullptr, &data, dialog, "BTN_D048_FavoriteFileRead", "Import");
  // The button works on the cache it gets as context, so this comes before Initialize and the
  // first click.
  read.SetContext(&cache);
  ASSERT_TRUE(read.Initialize(nullptr));
  const std::u16string path = std::u16string(kFolder) + u"one.qvfs";
  PutFile(path, "004f006e0065", "[Duplex]\r\nKeyword=On\r\n");
  // The first pass imports 004f 006e 0065, "One", which is in use, so the focus moves to the name
  // box. The second rewrites the file as "Other" without settings, and the focus stays on the
  // button.
  for (bool duplicate : {true, false}) {
    if (!duplicate) PutFile(path, "004f0074006800650072", "");
    Answer({path});
    // The focus is put back on each pass; otherwise the second would start in the name box where
    // the first left it.
    SetFocus(button);
    CMsgInfo click(WM_COMMAND, MAKEWPARAM(905, BN_CLICKED), reinterpret_cast<LPARAM>(button), dialog);
    read.OnCommand(click);
    EXPECT_EQ(GetFocus(), duplicate ? name : button) << duplicate;
  }
  // Both passes add an entry, the duplicate included: three loaded and two imported.
  EXPECT_EQ(cache.Count(), 5u);
  DestroyWindow(dialog);
}

TEST(FavoriteImportCustomization, ALockedValueShows112AndTheEntryKeepsWhatItRead) {
  const std::string description = "*CustomizedDriver: True\n" + qvtest::StringLibraryLines() +
                                  qvtest::StoredFeature("Duplex", "OEMDM_MUST", {"None", "LongEdge"},
                                                        {"*CustomizeFlag: NotChange", "*CustomizedDefault: LongEdge"}) +
                                  qvtest::StoredFeature("Staple", "OEMDM_MUST", {"Off", "TopLeft"});
  qvtest::InstalledManager setup(description, qvtest::InstalledManager::Options{});
  CDataMgr data(setup.manager.get(), nullptr, nullptr);
  std::u16string key;
  ASSERT_TRUE(GetPrinterUserKeyPath(setup.printer(), key));
  // The printer's user key is created before the store is made.
  ASSERT_TRUE(EnsurePrinterUserKey(setup.printer(), key));
  CUICmd_Favorite store(&data);
  FavoriteEntry entry(u"Imported", 0);
  // Duplex asks for a value the lock forbids, and Staple for an allowed one that differs from the
  // current Off. One locked value is enough to make the whole result kLocked.
  entry.settings = {{"Duplex", u"None"}, {"Staple", u"TopLeft"}};
  // A copy is kept because the entry itself is handed to the call, which can change its settings
  // when it resolves a conflict.
  const std::map<std::string, std::u16string> read = entry.settings;
  plat::ClearMessageBoxes();
  EXPECT_EQ(ReconcileImportedEntry(&data, store, entry, nullptr), ImportReconcileResult::kLocked);
  // The entry still says None for the locked Duplex: the refusal is reported but not written into
  // the favourite.
  EXPECT_EQ(entry.settings, read);
  EXPECT_EQ(plat::MessageBoxes().size(), 1u) << "message 112 alone";
  EXPECT_EQ(qvtest::OptionOf(*setup.manager, "Duplex"), "LongEdge");
  // Staple was free to change, so finding it at Off shows that even the permitted value does not
  // remain in the current settings.
  EXPECT_EQ(qvtest::OptionOf(*setup.manager, "Staple"), "Off") << "the current settings stay";
}

}  // namespace
}  // namespace Qvpf
