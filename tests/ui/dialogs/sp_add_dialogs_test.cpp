// The special pages' Add dialogs: the open flags, the working settings
// loaded from the selected elements or reset to the defaults, the titles of
// edit mode, OK (the list changed and the block stored, or a refusal that
// keeps the dialog open) and Cancel.
#include "ui/dialogs/sp_add_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/code_page_conversion.h"
#include "constraints/cst_info.h"
#include "tests/ui/dialogs/dialogs_fixture.h"
#include "ui/specialpages/sp_display_info.h"
#include "ui/specialpages/sp_summary_block.h"

namespace {

using Qvpf::CSP_CoverElement;
using Qvpf::CSP_ExceptionElement;
using Qvpf::CSP_InsertElement;

// The control fakes with a binary value store and a solution search that
// answers the change with the follow-on changes of the script.
class SPDialogData : public qvtest::FakeDataMgrWithValues {
 public:
  // The requested change goes in first, then the follow-ons filed under "feature=option", for
  // example "CoverOptions=BackOnly". A change without a script adds nothing of its own, and the
  // search reports success in either case.
  bool FindFinalSolutions(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                          Qvpf::CFinalSolutionsInfo& solutions) override {
    solutions.SetSolution(feature, option);
    for (const auto& [f, o] : follow_ons[feature + "=" + option]) solutions.SetSolution(f, o);
    return true;
  }
};

// A test fills the shared list with the Add helpers, sets the edit mode, opens a dialog and then
// checks the settings, the list or the stored block. SetUp gives each feature a known default, so
// a loaded value can be told from a reset one if the test picks something else. The list is
// reached through List() and outlives each dialog, so phases within a test call Reset between
// them.
class SPAddDialogsTest : public qvtest::DialogsTestOf<SPDialogData> {
 protected:
  void SetUp() override {
    qvtest::DialogsTestOf<SPDialogData>::SetUp();
    Pick("CoverOptions", "None", {"None", "FrontOnly", "BackOnly", "Both", "BothDifferent"});
    // The paper features exist twice: the plain names serve the front cover, inserts and
    // exceptions, while the "2nd" names hold the back cover's paper.
    for (const std::string suffix : {"", "2nd"}) {
      Pick("SPPaperSize" + suffix, "A4", {"A4", "A3", "Letter", "SpecifySize"});
      Pick("SPPaperColor" + suffix, "White", {"White", "Blue"});
      Pick("SPPaperType" + suffix, "Plain", {"Plain", "Thick1", "Tab"});
      Pick("SPTray8Inserter" + suffix, "Off", {"Off", "On"});
      Number("SPCustomPageWidth" + suffix, "2100");
      Number("SPCustomPageLength" + suffix, "2970");
    }
    Pick("CoverPrintingOptions", "Blank", {"Blank", "Front"});
    Pick("BackCoverPrintingOptions", "Blank", {"Blank", "Front"});
    Pick("Units", "Millimeter", {"Millimeter", "Inches", "Point"});
    Pick("InsertOptions", "After", {"Before", "After"});
    Number("InsertQuantity", "1");
    Pick("ExceptionDuplex", "None", {"None", "Simplex", "DuplexLongEdge"});
    for (const char* text : {"InsertPages", "ExceptionPages"}) {
      qvtest::AddTextFeature(data, text, "64");
      data.features[text].attributes["*MaxValue:"] = {"9999"};
      data.features[text].attributes["*MinValue:"] = {"1"};
      // The default page list is empty; adding exceptions must return to it even if an older list
      // is still in the settings.
      data.features[text].attributes["DefaultOption"] = {""};
      data.features[text].attributes["*OEMDataType:"] = {"TEMPORARY"};
    }
    for (const char* flag :
         {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange", "ExceptionDuplexNoChange"}) {
      Pick(flag, "Off", {"Off", "On"});
      // "Unset" is not one of the options, so a test can see whether a dialog wrote the flag at
      // all. Add Covers, for example, must leave ExceptionDuplexNoChange at "Unset".
      data.settings[flag] = "Unset";
    }
    for (const char* flag : {"IsOpenAddCoversDialog", "IsOpenAddInsertsDialog", "IsOpenAddExceptionsDialog"}) {
      data.settings[flag] = "False";
    }
    // The dialogs show their working settings; the features of the items
    // are what the defaults path resets.
    data.layout["CMB_D035_CoverOptions"] = qvtest::FakeItem(9, "CoverOptions", 80);
    // Both page entries use control id 60; each sits in its own layout, so the ids do not clash.
    data.layout["EDT_D036_InsertPages"] = qvtest::FakeItem(12, "InsertPages", 60);
    data.layout["EDT_D037_ExceptionPages"] = qvtest::FakeItem(12, "ExceptionPages", 60);
    // The inserts and exceptions layouts share this item, which makes SPPaperSize one of the
    // features in both dialogs.
    data.layout["TXT_D036_Paper"] = qvtest::FakeItem(5, "SPPaperSize", 70);
    Layout("DLG_D035_AddCovers", {"CMB_D035_CoverOptions"});
    Layout("DLG_D036_AddInserts", {"EDT_D036_InsertPages", "TXT_D036_Paper"});
    Layout("DLG_D037_AddExceptions", {"EDT_D037_ExceptionPages", "TXT_D036_Paper"});
    // These three are the titles expected in edit mode. When adding, the window must show
    // something else.
    data.strings[54103] = u"Edit Covers";
    data.strings[54122] = u"Edit Inserts";
    data.strings[54144] = u"Edit Exceptions";
    // Caption and text of the refusal when the list is full; the test compares the caption.
    data.strings[4049] = u"Too Many";
    data.strings[4050] = u"At most 250.";
  }

  // Registers a choice feature whose option names double as display texts, and makes the fallback
  // both the default and the current value. Options are appended, so a second call for the same
  // name would list them twice.
  void Pick(const std::string& name, const std::string& fallback, const std::vector<std::string>& options) {
    auto& f = data.features[name];
    f.display = Qvpf::Utf8ToWide(name);
    for (const auto& option : options) f.options.emplace_back(option, Qvpf::Utf8ToWide(option));
    f.attributes["DefaultOption"] = {fallback};
    f.attributes["*OEMDataType:"] = {"TEMPORARY"};
    data.settings[name] = fallback;
  }
  // Like Pick, but without an option list, for features that hold a free number kept as text.
  void Number(const std::string& name, const std::string& fallback) {
    auto& f = data.features[name];
    f.display = Qvpf::Utf8ToWide(name);
    f.attributes["DefaultOption"] = {fallback};
    f.attributes["*OEMDataType:"] = {"TEMPORARY"};
    data.settings[name] = fallback;
  }

  // Returns a reference into the shared map, not a copy, so elements added here are those the
  // dialogs load, and changes made at OK are visible to the test.
  Qvpf::CSP_ListViewDisplayInfo& List() { return *Qvpf::GetSPDisplayInfo(Qvpf::GetSPDisplayInfoMap(), 0); }
  // The cover is always selected, on "Plain" paper and with printing "Front". That constant is
  // where the expected BackCoverPrintingOptions "Front" comes from, since the default is "Blank".
  void AddCover(int kind, const std::string& option, const std::string& size, const std::string& color) {
    auto cover = std::make_unique<CSP_CoverElement>(option, size, color, "Plain", "Front", "Off", "Millimeter", 2970,
                                                    2100, kind, Qvpf::kSPSelected);
    List().Elements().push_back(std::move(cover));
  }
  // The custom size numbers stay the same whatever the units, so two "SpecifySize" inserts can
  // differ in units alone. Pass selected as false for elements that loading must ignore.
  void AddInsert(int page, const std::string& size, int sheets = 1, bool selected = true,
                 const std::string& units = "Millimeter") {
    auto insert = std::make_unique<CSP_InsertElement>("After", size, "White", "Plain", "Off", units, sheets, page, 2970,
                                                      2100, selected ? Qvpf::kSPSelected : 0);
    List().Elements().push_back(std::move(insert));
  }
  // All ranges share the same A3, Blue, Thick1 paper, so several of them can differ in pages and
  // duplex but not in paper. Equal first and last pages make a single page.
  void AddRange(int first, int last, const std::string& duplex, bool selected = true) {
    auto range = std::make_unique<CSP_ExceptionElement>("A3", "Blue", "Thick1", "Millimeter", 2970, 2100, duplex);
    range->SetStartPage(first);
    range->SetEndPage(last);
    range->SetSelectionState(selected ? Qvpf::kSPSelected : 0);
    List().Elements().push_back(std::move(range));
  }
  // Opens the dialog, notes what the script wants while it shows, and ends
  // it with `button`.
  INT_PTR OpenAndPress(const std::string& name, int button, std::function<void(HWND)> seen = {}) {
    auto dialog = Make(name);
    EXPECT_TRUE(dialog) << name;
    // EXPECT_TRUE does not stop the function, so a null dialog must be caught here before it is
    // dereferenced. The 0 matches neither IDOK nor IDCANCEL.
    if (!dialog) return 0;
    // `seen` runs before the click, so it can read the open flag or change settings that the
    // button then acts on. The dialog is destroyed when this function returns.
    return Run(*dialog, [&](HWND window) {
      if (seen) seen(window);
      plat::Click(GetDlgItem(window, button));
    });
  }
  std::u16string Title(HWND window) { return plat::WindowText(window); }
};

TEST_F(SPAddDialogsTest, CoversLoadWhatTheListHasOrTheDefaults) {
  // Only a back cover, edited: "BackOnly", the back settings, the title.
  AddCover(Qvpf::kSPBackCover, "BackOnly", "A3", "Blue");
  // Mode 4 is editing, which brings the edit title; the adding tests use modes 2 and 3.
  List().SetEditMode(4);
  // "Letter" differs from the default A4, so the later check catches both a load of front settings
  // and a reset to defaults.
  data.settings["SPPaperSize"] = "Letter";
  // Each loaded value comes with the changes the rules ask for.
  data.follow_ons["CoverOptions=BackOnly"] = {{"BackCoverRule", "Applied"}};
  std::u16string title;
  OpenAndPress("DLG_D035_AddCovers", IDCANCEL, [&](HWND window) {
    title = Title(window);
    EXPECT_EQ(data.settings["IsOpenAddCoversDialog"], "True");
  });
  EXPECT_EQ(title, u"Edit Covers");
  EXPECT_EQ(data.settings["CoverOptions"], "BackOnly");
  // No feature of this name is set up; the value can get here just through the scripted follow-on
  // of CoverOptions=BackOnly.
  EXPECT_EQ(data.settings["BackCoverRule"], "Applied");
  EXPECT_EQ(data.settings["SPPaperSize2nd"], "A3");
  EXPECT_EQ(data.settings["SPPaperColor2nd"], "Blue");
  EXPECT_EQ(data.settings["BackCoverPrintingOptions"], "Front");
  EXPECT_EQ(data.settings["SPPaperSize"], "Letter") << "the front settings are not loaded";
  EXPECT_EQ(data.settings["CoverPrintingOptions"], "Blank");
  EXPECT_EQ(data.settings["IsOpenAddCoversDialog"], "False");

  // Both covers on one paper: "Both", both loaded.
  List().Reset();
  AddCover(Qvpf::kSPFrontCover, "Both", "Letter", "Blue");
  AddCover(Qvpf::kSPBackCover, "Both", "A3", "White");
  // The previous phase left "BackOnly"; starting from "None" makes sure that "Both" comes from
  // this load.
  data.settings["CoverOptions"] = "None";
  OpenAndPress("DLG_D035_AddCovers", IDCANCEL);
  EXPECT_EQ(data.settings["CoverOptions"], "Both");
  EXPECT_EQ(data.settings["SPPaperSize"], "Letter");
  EXPECT_EQ(data.settings["SPPaperSize2nd"], "A3");

  // An empty list: the dialog's features go back to their defaults and the
  // no-change settings read "Off"; the title stays.
  List().Reset();
  // A value other than the default, so that "None" afterwards proves the reset. No SetEditMode
  // follows this Reset, and the title check expects the edit title to be gone.
  data.settings["CoverOptions"] = "FrontOnly";
  for (const char* flag : {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"})
    data.settings[flag] = "On";
  OpenAndPress("DLG_D035_AddCovers", IDCANCEL, [&](HWND window) { title = Title(window); });
  EXPECT_NE(title, u"Edit Covers");
  EXPECT_EQ(data.settings["CoverOptions"], "None");
  for (const char* flag : {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"})
    EXPECT_EQ(data.settings[flag], "Off") << flag;
  EXPECT_EQ(data.settings["ExceptionDuplexNoChange"], "Unset") << "Add Covers has no duplex";
}

TEST_F(SPAddDialogsTest, CoversOkStoresTheBlockAndCancelKeepsIt) {
  data.settings["CoverOptions"] = "FrontOnly";
  // The choice is made inside the script because opening with an empty list puts CoverOptions back
  // to "None"; a value set beforehand would be lost by the time the button is pressed.
  EXPECT_EQ(OpenAndPress("DLG_D035_AddCovers", IDCANCEL, [&](HWND) { data.settings["CoverOptions"] = "FrontOnly"; }),
            IDCANCEL);
  EXPECT_EQ(data.values.count("SpecialPagesSummary"), 0u);
  EXPECT_TRUE(List().Elements().empty());
  EXPECT_EQ(data.settings["IsOpenAddCoversDialog"], "False");

  EXPECT_EQ(OpenAndPress("DLG_D035_AddCovers", IDOK, [&](HWND) { data.settings["CoverOptions"] = "FrontOnly"; }), IDOK);
  // "FrontOnly" yields one element, a front cover, while the stored block has its fixed size
  // however many elements there are.
  ASSERT_EQ(List().Elements().size(), 1u);
  EXPECT_EQ(List().Elements().front()->GetKind(), Qvpf::kSPFrontCover);
  ASSERT_EQ(data.values["SpecialPagesSummary"].size(), Qvpf::kSPSummaryBlockSize);
  EXPECT_EQ(data.settings["IsOpenAddCoversDialog"], "False");
}

TEST_F(SPAddDialogsTest, InsertsLoadTheSelection) {
  // Two inserts of different sizes, pages 0 and 5, edited together.
  AddInsert(0, "A4", 2);
  AddInsert(5, "A3", 3);
  AddInsert(7, "Letter", 1, false);  // not selected: not loaded
  // The two selected inserts differ in size and sheet count but agree in colour and position, so
  // the load has to decide for each setting separately.
  List().SetEditMode(4);
  std::u16string title;
  OpenAndPress("DLG_D036_AddInserts", IDCANCEL, [&](HWND window) {
    title = Title(window);
    EXPECT_EQ(data.settings["IsOpenAddInsertsDialog"], "True");
  });
  EXPECT_EQ(title, u"Edit Inserts");
  EXPECT_EQ(data.settings["SPPaperSizeNoChange"], "On");
  EXPECT_EQ(data.settings["SPPaperSize"], "A4") << "the default size";
  EXPECT_EQ(data.settings["SPPaperColorNoChange"], "Off");
  // Page 0 is left out of the page text, so pages 0 and 5 read as "5".
  EXPECT_EQ(data.settings["InsertPages"], "5");
  EXPECT_EQ(data.settings["InsertOptions"], "After");
  EXPECT_EQ(data.settings["InsertQuantity"], "1") << "differing sheet counts give the default";
  EXPECT_EQ(data.settings["IsOpenAddInsertsDialog"], "False");

  // Equal custom sizes in other units: "Inches"; pages 3 and 8.
  List().Reset();
  AddInsert(3, "SpecifySize", 2);
  AddInsert(8, "SpecifySize", 2, true, "Inches");
  List().SetEditMode(4);
  OpenAndPress("DLG_D036_AddInserts", IDCANCEL);
  EXPECT_EQ(data.settings["SPPaperSizeNoChange"], "Off");
  EXPECT_EQ(data.settings["SPPaperSize"], "SpecifySize");
  // The load writes the units; the dialog's unit default follows at its
  // initialisation, as at every dialog's.
  const auto inches = std::find(data.writes.begin(), data.writes.end(), "Units=Inches");
  // Must hold before the next search, which starts from this position; from the end of the list it
  // could find nothing.
  ASSERT_NE(inches, data.writes.end());
  // Searching from the units entry onwards, not from the beginning, is what proves that the pages
  // were written after the units.
  EXPECT_NE(std::find(inches, data.writes.end(), "InsertPages=3, 8"), data.writes.end()) << "in the load's order";
  EXPECT_EQ(data.settings["InsertPages"], "3, 8");
  EXPECT_EQ(data.settings["InsertQuantity"], "2");
}

TEST_F(SPAddDialogsTest, AddingWithOneSelectedTakesItsPaper) {
  // Adding (mode 2 and 3) while one element of the kind is selected.
  AddInsert(4, "A3", 2);
  // Mode 2 is used for adding inserts and mode 3 below for adding exceptions; neither may show an
  // edit title.
  List().SetEditMode(2);
  std::u16string title;
  OpenAndPress("DLG_D036_AddInserts", IDCANCEL, [&](HWND window) { title = Title(window); });
  EXPECT_NE(title, u"Edit Inserts");
  EXPECT_EQ(data.settings["SPPaperSize"], "A3");
  EXPECT_EQ(data.settings["InsertPages"], "4") << "the insert keeps its page";

  List().Reset();
  AddRange(12, 15, "Simplex");
  List().SetEditMode(3);
  // A leftover page list that must not survive: the result is neither "2-3" nor the selected range
  // 12-15, but the empty default.
  data.settings["ExceptionPages"] = "2-3";
  OpenAndPress("DLG_D037_AddExceptions", IDCANCEL);
  EXPECT_EQ(data.settings["SPPaperSize"], "A3");
  EXPECT_EQ(data.settings["SPPaperColor"], "Blue");
  EXPECT_EQ(data.settings["ExceptionDuplex"], "Simplex");
  EXPECT_EQ(data.settings["ExceptionPages"], "") << "new ranges start from the default page list";
  EXPECT_EQ(data.settings["ExceptionDuplexNoChange"], "Off");
}

TEST_F(SPAddDialogsTest, ExceptionsLoadTheSelectedRanges) {
  AddRange(3, 3, "Simplex");
  AddRange(7, 9, "DuplexLongEdge");
  List().SetEditMode(4);
  std::u16string title;
  OpenAndPress("DLG_D037_AddExceptions", IDCANCEL, [&](HWND window) { title = Title(window); });
  EXPECT_EQ(title, u"Edit Exceptions");
  // A range from 3 to 3 is written as one page and 7 to 9 with a dash, joined by a comma and a
  // blank.
  EXPECT_EQ(data.settings["ExceptionPages"], "3, 7-9");
  // "Simplex" and "DuplexLongEdge" disagree, so the duplex is marked as unchanged and shows its
  // default. The paper is the same in both ranges, so its flag is "Off".
  EXPECT_EQ(data.settings["ExceptionDuplexNoChange"], "On");
  EXPECT_EQ(data.settings["ExceptionDuplex"], "None") << "the default duplex";
  EXPECT_EQ(data.settings["SPPaperSizeNoChange"], "Off");
  EXPECT_EQ(data.settings["SPPaperSize"], "A3");
}

TEST_F(SPAddDialogsTest, InsertsOkAddsOrRefusesAndStays) {
  // Accepted: the list has the inserts and the block is stored.
  INT_PTR result =
      OpenAndPress("DLG_D036_AddInserts", IDOK, [&](HWND window) { Type(GetDlgItem(window, 60), u"3, 5-7"); });
  EXPECT_EQ(result, IDOK);
  // "3, 5-7" becomes one insert for each page: 3, 5, 6 and 7.
  EXPECT_EQ(List().Elements().size(), 4u);
  EXPECT_EQ(data.values["SpecialPagesSummary"].size(), Qvpf::kSPSummaryBlockSize);
  EXPECT_EQ(data.settings["IsOpenAddInsertsDialog"], "False");

  // 250 inserts already: 4049/4050, the dialog and its flag stay open;
  // nothing is stored.
  List().Reset();
  for (int page = 1; page <= 250; ++page) AddInsert(page, "A4", 1, false);
  // The accepted inserts above stored a block; clearing it lets the empty check below show that
  // the refusal stored nothing.
  data.values.clear();
  // Made directly rather than through OpenAndPress, because this script has to press two buttons
  // and look at the dialog in between.
  auto dialog = Make("DLG_D036_AddInserts");
  ASSERT_TRUE(dialog);
  std::string flag_after_refusal;
  bool still_open = false;
  result = Run(*dialog, [&](HWND window) {
    // Pages 1 to 250 are taken, so page 300 would be the 251st insert.
    Type(GetDlgItem(window, 60), u"300");
    plat::Click(GetDlgItem(window, IDOK));
    still_open = IsWindow(window) && IsWindowVisible(window);
    // The flag has to be read while the dialog is still open, as Cancel sets it back to "False".
    flag_after_refusal = data.settings["IsOpenAddInsertsDialog"];
    plat::Click(GetDlgItem(window, IDCANCEL));
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(still_open);
  EXPECT_EQ(flag_after_refusal, "True");
  EXPECT_EQ(Captions(), std::vector<std::u16string>{u"Too Many"});
  EXPECT_EQ(List().Elements().size(), 250u);
  EXPECT_TRUE(data.values.empty());
  EXPECT_EQ(data.settings["IsOpenAddInsertsDialog"], "False");
}

}  // namespace

namespace {

// The paper combo boxes of the special pages' advanced paper selection.
class SPPaperComboTest : public SPAddDialogsTest {
 protected:
  // Chooses `option` in the combo box of `item` (template item 80) of a
  // plain dialog that shows only it.
  void Choose(const std::string& item, const std::string& feature, const std::string& option) {
    data.layout[item] = qvtest::FakeItem(9, feature, 80);
    Layout("DLG_D039_SPAdvancedPaperSelection", {item});
    auto dialog = Make("DLG_D039_SPAdvancedPaperSelection");
    // A failed assertion leaves just this helper, not the calling test, which goes on to its own
    // checks.
    ASSERT_TRUE(dialog);
    Run(*dialog, [&](HWND window) {
      HWND combo = GetDlgItem(window, 80);
      const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
      // Combo entries are matched by index against the feature's options, so both must be in the
      // same order. An option that is not found selects nothing, and the caller's checks then see
      // the old values.
      const auto& options = data.features[feature].options;
      for (LRESULT i = 0; i < count; ++i) {
        if (static_cast<std::size_t>(i) < options.size() && options[static_cast<std::size_t>(i)].first == option)
          plat::ChooseComboItem(combo, static_cast<int>(i));
      }
      // Cancel ends the dialog, yet the callers expect the new paper afterwards: the choice takes
      // effect when made, not at OK.
      plat::Click(GetDlgItem(window, IDCANCEL));
    });
  }
};

// Each row chooses "Thick1" in one of the two combo boxes. Under "Both" the choice is copied to
// the other paper in either direction, under "BothDifferent" the other stays "Plain". In the
// second row, for example, a first paper choice gives Thick1 for both and switches both inserters
// off.
TEST_F(SPPaperComboTest, AFirstPaperChoiceSwitchesBothInsertersOffAndUnderBothCopies) {
  const struct {
    const char* item;
    const char* feature;
    const char* covers;
    bool inserters_off;
    const char* first_type;
    const char* second_type;
  } cases[] = {
      {"CMB_D039_SPPaperType", "SPPaperType", "BothDifferent", true, "Thick1", "Plain"},
      {"CMB_D039_SPPaperType", "SPPaperType", "Both", true, "Thick1", "Thick1"},
      {"CMB_D039_SPPaperType2nd", "SPPaperType2nd", "BothDifferent", false, "Plain", "Thick1"},
      {"CMB_D039_SPPaperType2nd", "SPPaperType2nd", "Both", false, "Thick1", "Thick1"},
  };
  for (const auto& c : cases) {
    data.settings["CoverOptions"] = c.covers;
    // Everything a row may change is put back first, since the rows share one settings map: papers
    // to "Plain", inserters to "On".
    data.settings["SPPaperType"] = "Plain";
    data.settings["SPPaperType2nd"] = "Plain";
    data.settings["SPTray8Inserter"] = "On";
    data.settings["SPTray8Inserter2nd"] = "On";
    data.settings["OpenSPAdvancedPaperSelection"] = "Off";
    data.settings["OpenSPAdvancedPaperSelection2nd"] = "Off";
    Choose(c.item, c.feature, "Thick1");
    const std::string label = std::string(c.item) + " " + c.covers;
    EXPECT_EQ(data.settings["SPPaperType"], c.first_type) << label;
    EXPECT_EQ(data.settings["SPPaperType2nd"], c.second_type) << label;
    if (c.inserters_off) {
      EXPECT_EQ(data.settings["SPTray8Inserter"], "Off") << label;
      EXPECT_EQ(data.settings["SPTray8Inserter2nd"], "Off") << label;
    } else {
      // A second paper choice must leave its own inserter on, even when the first paper changes
      // along with it.
      EXPECT_EQ(data.settings["SPTray8Inserter2nd"], "On") << label;
    }
  }
}

}  // namespace
