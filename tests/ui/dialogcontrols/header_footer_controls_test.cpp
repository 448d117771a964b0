// The header and footer dialog's controls: the printed-items list toggles an
// item's stamping on a double-click and shows item, stamping and position in
// three columns; the font list offers the system's and the printer's fonts
// and writes the default face where none is stored; the size takes digits
// within its limits only; the style boxes' captions show their style; the
// colour list draws swatches; the position labels are indented.
#include "ui/dialogcontrols/header_footer_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/shell/display/msg_info.h"

namespace {

// The control fakes with device fonts: their display names as UTF-8.
class FontDataMgr : public qvtest::FakeDataMgr {
 public:
  HRESULT GetDeviceFonts(std::vector<std::string>& fonts) override {
    fonts = device_fonts;
    return S_OK;
  }
  // Only DisplayName is answered, any other attribute fails. The caller gets a pointer into a
  // string kept in names_, so it has nothing to free. "Courier" yields "Courier (printer)", 17
  // characters and a size of 18 with the terminating zero.
  HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                 DWORD* size) override {
    if (std::string(attribute) != "DisplayName") return E_FAIL;
    names_.push_back(std::string(font) + " (printer)");
    // The type may be left out by passing null; data and size are written unchecked, so callers
    // must pass both.
    if (type) *type = 0;
    *data = reinterpret_cast<const BYTE*>(names_.back().c_str());
    *size = static_cast<DWORD>(names_.back().size() + 1);
    return S_OK;
  }
  std::vector<std::string> device_fonts;

 private:
  // A list, since its elements stay put when more are added. In a vector, growth would move the
  // strings and leave the pointers handed out earlier dangling.
  std::list<std::string> names_;
};

// Fixture with three stampable items, each with a ToPrint and a Position feature, and two real
// child windows of the dialog. Tests open a control on one of the windows through its layout
// entry, feed it hand-made notifications, then compare the settings, the recorded changes and the
// message boxes in the fakes.
class HeaderFooterTest : public qvtest::ControlsTestOf<FontDataMgr> {
 protected:
  void SetUp() override {
    qvtest::ControlsTestOf<FontDataMgr>::SetUp();
    plat::ClearMessageBoxes();
    // The order fixes the line numbers used by the tests: 0 is Date, 1 UserName, 2 DocName, whose
    // shown text is just "Name".
    data.features["HFPrintedItems"].options = {{"Date", u"Date"}, {"UserName", u"User Name"}, {"DocName", u"Name"}};
    for (const char* item : {"Date", "UserName", "DocName"}) {
      const std::string name = std::string("HF") + item;
      data.features[name + "ToPrint"].options = {{"On", u"Print"}, {"Off", u"Do Not Print"}};
      // These display names differ from the strings below on purpose of comparison: "Top left"
      // here against "Upper Left" in string 20521 tells which of the two the position column
      // shows.
      data.features[name + "Position"].options = {{"LeftTop", u"Top left"}, {"Bottom", u"Bottom"}};
      data.settings[name + "ToPrint"] = "On";
      data.settings[name + "Position"] = "LeftTop";
    }
    data.settings["HFPrintedItems"] = "Date";
    data.strings[20521] = u"Upper Left";
    data.strings[20522] = u"Top";
    data.strings[20523] = u"Upper Right";
    data.strings[20524] = u"Lower Left";
    data.strings[20525] = u"Bottom";
    data.strings[20526] = u"Lower Right";
    // The default face of the font list. The font test must include it among the installed
    // families, or the fallback would name a missing font.
    data.strings[20540] = u"Beta";
    data.strings[20555] = u"Caption Face";
    data.strings[4030] = u"Out of Range";
    // The template of the size box's refusal: the feature's name without its ampersand, the
    // minimum and the maximum, as in "Font Size takes 6 to 72."
    data.strings[4031] = u"%1 takes %2 to %3.";
    // LBS_NOTIFY makes a list box report selection changes and double-clicks to its parent. For a
    // child window the menu argument carries the control id, here 70, which the layout entry and
    // the notifications repeat.
    list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED, 5, 130, 200, 60,
                           dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(70)), nullptr, nullptr);
    // CBS_DROPDOWN gives the combo box an edit part, which the size test types into. The height of
    // 200 includes the dropped-down list.
    combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN, 130, 60, 120, 200,
                            dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(80)), nullptr, nullptr);
    // A fatal failure in SetUp keeps the test body from running, so no test works with a null
    // window.
    ASSERT_TRUE(list && combo);
    // Control 80 gets no entry here, because the font and the size tests each bind it to a feature
    // of their own.
    data.layout["LST_D056_HFPrintedItems"] = qvtest::FakeItem(11, "HFPrintedItems", 70);
  }
  // Message boxes, font families and screen resolution live outside the fixture, so a test that
  // changed them would otherwise affect the next one.
  void TearDown() override {
    plat::ClearMessageBoxes();
    plat::gdi::ResetFontFamilies();
    plat::SetScreenDpi(96);
    qvtest::ControlsTestOf<FontDataMgr>::TearDown();
  }
  template <class Control>
  std::unique_ptr<Control> Open(const std::string& item) {
    return OpenControl<Control>(item);
  }
  // A double-click on the list's line; whether a refresh was posted.
  bool DoubleClick(Qvpf::CListBox_HFPrintedItems& items, int line) {
    // LB_SETCURSEL sends no notification to the parent, so the selection change is passed to the
    // control by hand before the double-click.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
    Qvpf::CMsgInfo changed(WM_COMMAND, MAKEWPARAM(70, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list), dialog);
    items.OnCommand(changed);
    // A message object of its own, so that the flag returned below reflects the double-click and
    // not the selection change.
    Qvpf::CMsgInfo twice(WM_COMMAND, MAKEWPARAM(70, LBN_DBLCLK), reinterpret_cast<LPARAM>(list), dialog);
    items.OnCommand(twice);
    return twice.refresh_posted;
  }

  // The edit part of the combo box.
  std::u16string ComboText() {
    // Room for 63 characters and the terminator; the returned length excludes the terminator.
    WCHAR buffer[64] = {};
    const UINT length = GetDlgItemTextW(dialog, 80, buffer, 64);
    return std::u16string(buffer, length);
  }

  HWND list = nullptr;
  HWND combo = nullptr;
};

using Texts = std::vector<std::u16string>;

// Follows one item through off and on again. LineTexts is asked anew after each change with no
// refresh in between, so it has to work from the current settings.
TEST_F(HeaderFooterTest, ADoubleClickTogglesStampingAndTheColumnsFollow) {
  auto items = Open<Qvpf::CListBox_HFPrintedItems>("LST_D056_HFPrintedItems");
  EXPECT_EQ(items->LineTexts(0), (Texts{u"Date", u"Print", u"Upper Left"}));
  EXPECT_TRUE(DoubleClick(*items, 0));
  EXPECT_EQ(data.settings["HFDateToPrint"], "Off");
  EXPECT_EQ(data.changes.back(), "HFDateToPrint=Off") << "through the constraint rules";
  // The position column is blank while the item is not stamped, although HFDatePosition still
  // holds LeftTop.
  EXPECT_EQ(items->LineTexts(0), (Texts{u"Date", u"Do Not Print", u""}));
  EXPECT_TRUE(DoubleClick(*items, 0));
  EXPECT_EQ(data.settings["HFDateToPrint"], "On");
  // The line's own item: the second line toggles the user name only.
  EXPECT_TRUE(DoubleClick(*items, 1));
  EXPECT_EQ(data.settings["HFUserNameToPrint"], "Off");
  EXPECT_EQ(data.settings["HFDateToPrint"], "On");

  // A position outside the six has no text; one of them its string.
  const struct {
    const char* position;
    std::u16string shown;
  } positions[] = {{"RightBottom", u"Lower Right"}, {"Top", u"Top"}, {"Center", u""}, {"", u""}};
  for (const auto& p : positions) {
    // DocName is still set to print, so an empty third column here can come only from the
    // position. RightBottom is not among the feature's options either, and still gets its string.
    data.settings["HFDocNamePosition"] = p.position;
    EXPECT_EQ(items->LineTexts(2)[2], p.shown) << p.position;
  }
}

// Takes the three reasons for ignoring a double-click one at a time, on the same line and with the
// same stored "On", so that each is shown to be enough by itself.
TEST_F(HeaderFooterTest, DoubleClickDoesNothingWithoutPermissionWhenDimmedOrRefused) {
  qvtest::FakeOwner restricted(false);
  // Built directly rather than through Open, because it needs the restricted owner. That owner is
  // declared first and so outlives the control.
  Qvpf::CListBox_HFPrintedItems locked(&restricted, &data, dialog, "LST_D056_HFPrintedItems");
  ASSERT_TRUE(locked.Initialize(nullptr));
  EXPECT_FALSE(DoubleClick(locked, 0));
  EXPECT_EQ(data.settings["HFDateToPrint"], "On");
  auto items = Open<Qvpf::CListBox_HFPrintedItems>("LST_D056_HFPrintedItems");
  data.features["HFDateToPrint"].kind = Qvpf::kConstraintDimout;
  EXPECT_FALSE(DoubleClick(*items, 0));
  EXPECT_EQ(data.settings["HFDateToPrint"], "On");
  // Lifts the dimming again, so that the next double-click can fail only because the change itself
  // is refused.
  data.features["HFDateToPrint"].kind = Qvpf::kConstraintNone;
  data.refused.insert("HFDateToPrint=Off");
  EXPECT_FALSE(DoubleClick(*items, 0)) << "a refused change posts no refresh";
  EXPECT_EQ(data.settings["HFDateToPrint"], "On");
  // One entry for three attempts: without permission or when dimmed, no change is even requested,
  // while the refused request is recorded.
  EXPECT_EQ(std::count(data.changes.begin(), data.changes.end(), "HFDateToPrint=Off"), 1);
}

TEST_F(HeaderFooterTest, TheLinesAreDrawnInThreeColumns) {
  auto items = Open<Qvpf::CListBox_HFPrintedItems>("LST_D056_HFPrintedItems");
  HDC dc = GetDC(list);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTBOX;
  item.itemID = 0;
  item.itemAction = ODA_DRAWENTIRE;
  item.hDC = dc;
  item.rcItem = RECT{0, 0, 300, 16};
  // Cleared right before drawing, so that the runs counted below come from this one line.
  plat::gdi::ClearTextRuns();
  items->DrawItemText(item);
  ReleaseDC(list, dc);
  const auto runs = plat::gdi::TextRuns();
  // Must stop the test on a mismatch, as the loop uses the number of runs to index the three
  // expected entries.
  ASSERT_EQ(runs.size(), 3u);
  // Columns 1-150, 151-200 and 201-300 of a 300-pixel line.
  const struct {
    std::u16string text;
    int left;
    int right;
  } expected[] = {{u"Date", 1, 150}, {u"Print", 151, 200}, {u"Upper Left", 201, 300}};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // Comparing two characters lets a text pass that was shortened to fit its column.
    EXPECT_EQ(runs[i].text.substr(0, 2), expected[i].text.substr(0, 2)) << i;
    EXPECT_GE(runs[i].bounds.left, expected[i].left) << i;
    EXPECT_LE(runs[i].bounds.right, expected[i].right) << i;
  }
}

// Goes through the font list's life: opening with nothing stored, choosing an entry, and
// refreshing with an unknown face stored.
TEST_F(HeaderFooterTest, TheFontListOffersSystemThenPrinterFontsAndFallsBackToTheDefault) {
  plat::gdi::SetFontFamilies({{u"Alpha", false, FF_SWISS, TRUETYPE_FONTTYPE, {u"Alpha"}},
                              {u"Beta", false, FF_ROMAN, TRUETYPE_FONTTYPE, {u"Beta"}}});
  data.device_fonts = {"Courier"};
  data.features["DontSubstiture"].display = u"Do not substitute";
  data.features["HFFont"].display = u"&Font";
  data.layout["CMB_D056_HFFont"] = qvtest::FakeItem(9, "HFFont", 80);
  // Nothing stored: the default face is written at opening.
  auto font = Open<Qvpf::CComboBox_HFFont>("CMB_D056_HFFont");
  EXPECT_EQ(data.settings["HFFont"], "Beta");
  auto* info = dynamic_cast<Qvpf::CDspInfo_HFFont*>(font->GetDspInfo());
  ASSERT_TRUE(info);
  std::vector<std::u16string> faces;
  for (unsigned i = 0; i < info->GetOptionCount(); ++i) {
    faces.push_back(info->GetOptionDisplayName(i));
    // Entries have no keyword, so the display name is what identifies a font and what gets stored.
    EXPECT_EQ(info->GetOptionKeyword(i), "");
  }
  EXPECT_EQ(faces, (std::vector<std::u16string>{u"Alpha", u"Beta", u"Courier (printer)"}));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  // A choice writes the face without the constraint rules.
  SendMessageW(combo, CB_SETCURSEL, 2, 0);
  // CB_SETCURSEL notifies nobody, so the choice is reported by hand.
  Qvpf::CMsgInfo chosen(WM_COMMAND, MAKEWPARAM(80, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo), dialog);
  font->OnCommand(chosen);
  // The printer font is stored under its display name, not under the device name "Courier".
  EXPECT_EQ(data.settings["HFFont"], "Courier (printer)");
  // Also covers the default face written at opening, which left no recorded change either.
  EXPECT_TRUE(data.changes.empty());
  std::u16string shown;
  font->GetCurrentOptionDisplayName(shown);
  EXPECT_EQ(shown, u"Courier (printer)");
  // A face the computer does not have is replaced at the next refresh.
  data.settings["HFFont"] = "Gamma";
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  font->Update(refresh);
  EXPECT_EQ(data.settings["HFFont"], "Beta");
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
}

// Types texts into one combo box in turn and leaves it after each. An accepted text is stored in
// plain form, a refused one brings a message and puts the stored size back.
TEST_F(HeaderFooterTest, TheSizeTakesDigitsWithinItsLimitsOnly) {
  data.features["HFFontSize"].display = u"Font &Size";
  data.features["HFFontSize"].options = {{"8", u"8"}, {"12", u"12"}};
  data.features["HFFontSize"].attributes = {
      {"*MinValue:", {"6"}}, {"*MaxValue:", {"72"}}, {"*MinLength:", {"1"}}, {"*MaxLength:", {"3"}}};
  // Within the limits but not among the listed options.
  data.settings["HFFontSize"] = "10";
  data.layout["CMB_D056_HFFontSize"] = qvtest::FakeItem(13, "HFFontSize", 80);
  auto size = Open<Qvpf::CEditComboBox_HFFontSize>("CMB_D056_HFFontSize");
  EXPECT_EQ(size->GetMinimum(), 6);
  EXPECT_EQ(size->GetMaximum(), 72);
  // The order of the rows matters: the third stores 6, which is what each refused row after it
  // must fall back to. "012" fits the three characters allowed and is stored as 12, while "0072"
  // is refused for its four characters although 72 is within the limits. The empty text is below
  // the minimum length.
  const struct {
    std::u16string typed;
    const char* stored;
    std::u16string shown;
    bool refused;
  } cases[] = {
      {u"012", "12", u"12", false}, {u"72", "72", u"72", false}, {u"6", "6", u"6", false},
      {u"12a", "6", u"6", true},    {u"", "6", u"6", true},      {u"73", "6", u"6", true},
      {u"5", "6", u"6", true},      {u"-7", "6", u"6", true},    {u"0072", "6", u"6", true},
  };
  for (const auto& c : cases) {
    plat::ClearMessageBoxes();
    SetWindowTextW(combo, c.typed.c_str());
    Qvpf::CMsgInfo left(WM_COMMAND, MAKEWPARAM(80, CBN_KILLFOCUS), reinterpret_cast<LPARAM>(combo), dialog);
    size->OnCommand(left);
    EXPECT_EQ(data.settings["HFFontSize"], c.stored) << std::string(c.typed.begin(), c.typed.end());
    EXPECT_EQ(ComboText(), c.shown);
    // Stops the test on a wrong count, since the text of the first box is read next.
    ASSERT_EQ(plat::MessageBoxes().size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(plat::MessageBoxes()[0].text, u"Font Size takes 6 to 72.");
    }
    EXPECT_EQ(left.refresh_posted, !c.refused);
  }
  // Validation refuses what leaving refused, and passes a dimmed box.
  SetWindowTextW(combo, u"99");
  plat::ClearMessageBoxes();
  EXPECT_FALSE(size->Validate());
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(ComboText(), u"6");
  SetWindowTextW(combo, u"99");
  data.features["HFFontSize"].kind = Qvpf::kConstraintDimout;
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  size->Update(refresh);
  // Typed again after the refresh, so that Validate certainly meets an out-of-range text whatever
  // the refresh did to the edit part.
  SetWindowTextW(combo, u"99");
  EXPECT_TRUE(size->Validate());
}

TEST_F(HeaderFooterTest, TheStyleBoxesCaptionsAreBoldTenPointTheItalicOneItalic) {
  data.features["HFFontBold"].options = {{"Off", u"Off"}, {"On", u"On"}};
  data.features["HFFontItalic"].options = {{"Off", u"Off"}, {"On", u"On"}};
  data.settings["HFFontBold"] = "Off";
  data.settings["HFFontItalic"] = "Off";
  // Both entries name control 20, so the loop opens the two boxes one after the other on the same
  // window.
  data.layout["CHK_D056_HFFontBold"] = qvtest::FakeItem(18, "HFFontBold", 20);
  data.layout["CHK_D056_HFFontItalic"] = qvtest::FakeItem(18, "HFFontItalic", 20);
  // 10 points at 96, 120 and 144 dpi: 13.3, 16.7 and 20 pixels, rounded.
  const struct {
    int dpi;
    LONG height;
  } screens[] = {{96, -13}, {120, -17}, {144, -20}};
  for (const auto& screen : screens) {
    // Set before the box is opened, since the caption font's height depends on the resolution. The
    // heights are negative because LOGFONT then means character height, without the internal
    // leading.
    ASSERT_TRUE(plat::SetScreenDpi(screen.dpi));
    for (const char* item : {"CHK_D056_HFFontBold", "CHK_D056_HFFontItalic"}) {
      auto box = Open<Qvpf::CCheckBox_HFFontBoldItalic>(item);
      const auto sent = reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(dialog, 20), WM_GETFONT, 0, 0));
      ASSERT_TRUE(sent) << item;
      // Checked while the box is still open: the control must be using the very font the box
      // reports.
      EXPECT_EQ(sent, box->GetCaptionFont());
      LOGFONTW font{};
      ASSERT_EQ(GetObjectW(sent, sizeof font, &font), static_cast<int>(sizeof font));
      EXPECT_EQ(font.lfHeight, screen.height) << screen.dpi << " " << item;
      EXPECT_EQ(font.lfWeight, 700) << item;
      // One class serves both boxes, so the item's name has to decide about the slant.
      EXPECT_EQ(font.lfItalic != 0, std::string(item) == "CHK_D056_HFFontItalic") << item;
      EXPECT_EQ(std::u16string(font.lfFaceName), u"Caption Face");
    }
  }
}

TEST_F(HeaderFooterTest, TheColourListDrawsASwatchOfEachColourBlackForAnUnknownOne) {
  // "Pink" stands for an option without a known colour and must come out black.
  data.features["HFFontColor"].options = {{"Purple", u"Purple"}, {"Blue", u"Blue"}, {"Pink", u"Pink"}};
  data.settings["HFFontColor"] = "Purple";
  data.layout["CMB_D056_HFFontColor"] = qvtest::FakeItem(9, "HFFontColor", 0);
  auto colours = Open<Qvpf::CComboBox_HFFontColor>("CMB_D056_HFFontColor");
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context, because a new memory context holds a monochrome bitmap and
  // would give a monochrome one.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 24);
  ReleaseDC(nullptr, screen);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
  const int side = metrics.tmHeight;
  // The swatch is a square as high as the text, centred in the 20 rows from 4 to 24. A text height
  // of 16 would put its top at 6.
  const int top = 4 + (24 - 4 - side) / 2;
  const struct {
    UINT line;
    COLORREF fill;
  } cases[] = {{0, RGB(141, 81, 147)}, {1, RGB(51, 102, 204)}, {2, RGB(0, 0, 0)}};
  for (const auto& c : cases) {
    RECT all{0, 0, 120, 24};
    // Repainted white for each line, so that no swatch from the line before can satisfy the
    // checks.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.itemID = c.line;
    item.itemAction = ODA_DRAWENTIRE;
    item.hDC = dc;
    // Starts at 2, 4 rather than 0, 0, so a swatch placed without regard to the rectangle's origin
    // would fail.
    item.rcItem = RECT{2, 4, 120, 24};
    colours->DrawItemIcons(item);
    const auto* raster = plat::gdi::ContextRaster(dc);
    ASSERT_TRUE(raster);
    EXPECT_EQ(raster->Color(2 + side / 2, top + side / 2), c.fill) << c.line;
    EXPECT_EQ(raster->Color(2, top + side / 2), RGB(0, 0, 0)) << "outline " << c.line;
    EXPECT_EQ(raster->Color(2 + side / 2, top), RGB(0, 0, 0)) << "outline " << c.line;
    // One pixel of slack: column 2 + side is left unchecked, the one after it must still be white.
    EXPECT_EQ(raster->Color(2 + side + 1, top + side / 2), RGB(255, 255, 255)) << "beside " << c.line;
    EXPECT_EQ(raster->Color(2 + side / 2, top - 1), RGB(255, 255, 255)) << "above " << c.line;
  }
  // A bitmap must not be deleted while selected into a context, so the old one goes back first.
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST_F(HeaderFooterTest, ThePositionLabelsStartWithTenBlanks) {
  // Replaces the two options from SetUp with three, whose order matches the buttons 40, 41 and 42.
  data.features["HFDatePosition"].options = {{"LeftTop", u"&Upper Left"}, {"Top", u"&Top"}, {"Bottom", u"&Bottom"}};
  data.layout["RBN_D056_HFPosition"] =
      qvtest::FakeItem(15, "HFDatePosition", 43, 0, {"RAD_D056_One", "RAD_D056_Two", "RAD_D056_Three"});
  data.layout["RAD_D056_One"] = qvtest::FakeItem(17, "", 40);
  data.layout["RAD_D056_Two"] = qvtest::FakeItem(17, "", 41);
  data.layout["RAD_D056_Three"] = qvtest::FakeItem(17, "", 42);
  auto positions = Open<Qvpf::CRadioButtons_HFPosition>("RBN_D056_HFPosition");
  // The ampersand stays in the text after the blanks, so the button keeps its access key.
  EXPECT_EQ(plat::WindowText(GetDlgItem(dialog, 40)), u"          &Upper Left");
  EXPECT_EQ(plat::WindowText(GetDlgItem(dialog, 41)), u"          &Top");
  EXPECT_EQ(plat::WindowText(GetDlgItem(dialog, 42)), u"          &Bottom");
  // SetUp stored LeftTop, the first option, hence the first button is checked.
  EXPECT_EQ(IsDlgButtonChecked(dialog, 40), static_cast<UINT>(BST_CHECKED));
}

}  // namespace
