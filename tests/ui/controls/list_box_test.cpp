/*
 * Checks list boxes that show a feature's options, in plain, owner-drawn and iconic form, and a
 * report list view bound to a feature. Opening a list fills the window with the options that are
 * not hidden, so a line's number and its option's index can differ, and several cases set that up
 * on purpose. A click on a line stores its option and posts a refresh, which makes the lines anew.
 * Fonts and dpi are set before Open, when the rows are measured; drawn results are read back from
 * the window's surface and the record of text runs.
 */
#include "ui/controls/list_box.h"

#include <gtest/gtest.h>

#include "platform/controls.h"
#include "platform/gdi.h"
#include "tests/ui/controls/lists_fixture.h"

namespace {

using qvtest::FakeItem;

constexpr std::uint32_t kMarkBlue = 0x2040C0;
constexpr std::uint32_t kWarningAmber = 0xFFB900;  // the system warning icon's disc

class ListBoxTest : public qvtest::ListControlsTest {
 protected:
  void SetUp() override {
    ListControlsTest::SetUp();
    data.layout["LST_Plain"] = FakeItem(11, "Media", 72);
    data.layout["LST_Drawn"] = FakeItem(11, "Media", 73);
    auto& f = data.features["Media"];
    f.display = u"Media";
    f.options = {{"Plain", u"Plain"}, {"Thick", u"Thick"}, {"Glossy", u"Glossy"}, {"Film", u"Film"}};
    data.settings["Media"] = "Glossy";
    qvtest::AddIcon(data.layout_library, Qvpf::kMarkedOptionIcon, 1, 16, kMarkBlue);
    data.Load();
  }
  std::vector<std::u16string> Lines(HWND list) {
    std::vector<std::u16string> lines;
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // LB_GETTEXT takes no buffer size, so the array has to be longer than the longest line used
      // here; the fixture's names stay far below 64 characters.
      WCHAR text[64] = {};
      SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      lines.emplace_back(text);
    }
    return lines;
  }
  RECT LineRect(HWND list, int line) {
    RECT rect{};
    SendMessageW(list, LB_GETITEMRECT, line, reinterpret_cast<LPARAM>(&rect));
    return rect;
  }
  void ClickLine(HWND list, int line) {
    const RECT rect = LineRect(list, line);
    plat::Click(list, POINT{rect.left + 20, (rect.top + rect.bottom) / 2});
  }
  // A system colour as the window surface holds it (0xRRGGBB).
  static std::uint32_t SurfaceColour(int index) {
    // GetSysColor returns 0x00BBGGRR, so red and blue change places: 0xD77800 becomes 0x0078D7.
    const COLORREF c = GetSysColor(index);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  std::uint32_t Pixel(HWND list, int x, int y) {
    const plat::gdi::Raster* surface = plat::gdi::WindowSurface(list);
    // Without a surface the result has its top byte set, which no masked colour has, so it equals
    // none of the expected colours.
    return surface ? surface->At(x, y) & 0xFFFFFF : 0xFFFFFFFF;
  }
};

TEST_F(ListBoxTest, HiddenOptionsAreLeftOutAndAPickedLineSelectsItsOption) {
  data.features["Media"].option_kinds["Thick"] = Qvpf::kConstraintHide;
  Qvpf::CListBox list(&owner, &data, dialog, "LST_Plain");
  Open(list);
  HWND window = Item(72);
  EXPECT_EQ(Lines(window), (std::vector<std::u16string>{u"Plain", u"Glossy", u"Film"}));
  EXPECT_EQ(SendMessageW(window, LB_GETCURSEL, 0, 0), 1);  // Glossy moved up a line
  ClickLine(window, 2);
  EXPECT_EQ(data.changes, (std::vector<std::string>{"Media=Film"}));
  EXPECT_EQ(RefreshesPosted(), 1);
  ClickLine(window, 0);
  EXPECT_EQ(data.changes.back(), "Media=Plain");
  // The option comes back when the rule lets it: the lines are made anew.
  data.features["Media"].option_kinds.erase("Thick");
  RefreshDisplay();
  EXPECT_EQ(Lines(window), (std::vector<std::u16string>{u"Plain", u"Thick", u"Glossy", u"Film"}));
  // The selection is set again after the refill: Plain, the option stored last.
  EXPECT_EQ(SendMessageW(window, LB_GETCURSEL, 0, 0), 0);
}

TEST_F(ListBoxTest, TextVariantsApplyToTheLines) {
  // Plain part, then CR, key, CR, text for each variant.
  data.features["Media"].options[0].second = u"Plain\rLST_Other\rOther plain\rLST_Plain\rPlain paper";
  // The key is matched with the control's own layout name, so LST_Other's text is passed over and
  // the second variant replaces the plain part.
  Qvpf::CListBox list(&owner, &data, dialog, "LST_Plain");
  Open(list);
  const std::vector<std::u16string> lines = Lines(Item(72));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], u"Plain paper");
}

TEST_F(ListBoxTest, AnOwnerDrawnLineIsAsHighAsItsFontAtTheScreensDpi) {
  ASSERT_TRUE(plat::SetScreenDpi(144));
  LOGFONTW logfont{};
  // A positive lfHeight is the cell height, the same measure as tmHeight, so 16 is expected
  // exactly. The font's pixels must not be scaled by the dpi again, which at 144 would give 24.
  logfont.lfHeight = 16;
  std::copy_n(u"Arial", 6, logfont.lfFaceName);
  HFONT font = CreateFontIndirectW(&logfont);
  HWND window = Item(73);
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  HDC dc = GetDC(window);
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  ASSERT_EQ(metrics.tmHeight, 16);
  {
    // The block destroys the control before the font it draws with is deleted.
    Qvpf::CListBox list(&owner, &data, dialog, "LST_Drawn");
    Open(list);
    EXPECT_EQ(SendMessageW(window, LB_GETITEMHEIGHT, 0, 0), 16);  // the font's text height
  }
  DeleteObject(font);
  plat::SetScreenDpi(96);
}

// Each line is drawn in the list's font inside its own row: no line runs
// into the next, at any screen dpi.
TEST_F(ListBoxTest, OwnerDrawnLinesAreDrawnInTheFontTheirRowsWereMeasuredIn) {
  for (const int dpi : {96, 120, 144}) {
    ASSERT_TRUE(plat::SetScreenDpi(dpi));
    LOGFONTW logfont{};
    // A negative lfHeight is the character height: 8 points give 11 pixels at 96 dpi, 13 at 120
    // and 16 at 144.
    logfont.lfHeight = -MulDiv(8, dpi, 72);
    std::copy_n(u"MS Shell Dlg", 13, logfont.lfFaceName);
    HFONT font = CreateFontIndirectW(&logfont);
    HWND window = Item(73);
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    {
      Qvpf::CListBox list(&owner, &data, dialog, "LST_Drawn");
      Open(list);
      // Only runs from the paint below are to be counted, so earlier ones are dropped.
      plat::gdi::ClearTextRuns();
      SendMessageW(window, WM_PAINT, 0, 0);
      int drawn = 0;
      for (const auto& run : plat::gdi::TextRuns()) {
        if (run.window != window) continue;
        ++drawn;
        EXPECT_EQ(run.font.lfHeight, logfont.lfHeight) << dpi;
        EXPECT_EQ(std::u16string(run.font.lfFaceName), u"MS Shell Dlg") << dpi;
        bool inside_a_row = false;
        for (int line = 0; line < 4; ++line) {
          const RECT row = LineRect(window, line);
          // A run has to lie wholly within one of the four rows; touching the row's top or bottom
          // edge still counts as inside.
          inside_a_row = inside_a_row || (run.bounds.top >= row.top && run.bounds.bottom <= row.bottom);
        }
        EXPECT_TRUE(inside_a_row) << dpi << ": " << run.bounds.top << "-" << run.bounds.bottom;
      }
      EXPECT_EQ(drawn, 4) << dpi;
    }
    // The window outlives each round, so it must let go of the font before the font is deleted.
    SendMessageW(window, WM_SETFONT, 0, FALSE);
    DeleteObject(font);
  }
  plat::SetScreenDpi(96);
}

TEST_F(ListBoxTest, OwnerDrawnLinesShowTheStateIconsAndTheSelection) {
  auto& f = data.features["Media"];
  // Thick gets the system warning icon, Film the library's mark icon; Plain has no state and draws
  // neither.
  f.option_kinds["Thick"] = Qvpf::kConstraintNotAllow;
  f.option_kinds["Film"] = Qvpf::kConstraintMarked;
  HWND window = Item(73);
  LOGFONTW logfont{};
  // 24 pixels make the rows higher than the 16-pixel icon, so the icon's middle lies well inside
  // its row.
  logfont.lfHeight = 24;
  std::copy_n(u"Arial", 6, logfont.lfFaceName);
  HFONT font = CreateFontIndirectW(&logfont);
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  {
    Qvpf::CListBox list(&owner, &data, dialog, "LST_Drawn");
    Open(list);
    ASSERT_EQ(SendMessageW(window, LB_GETITEMHEIGHT, 0, 0), 24);  // the font's text height
    SendMessageW(window, WM_PAINT, 0, 0);
    // The icon's middle: (1 + 8, line top + 8).
    auto icon_pixel = [&](int line) { return Pixel(window, 9, LineRect(window, line).top + 8); };
    EXPECT_EQ(icon_pixel(1), kWarningAmber);
    EXPECT_EQ(icon_pixel(3), kMarkBlue);
    EXPECT_NE(icon_pixel(0), kWarningAmber);
    EXPECT_NE(icon_pixel(0), kMarkBlue);
    // Glossy is selected: its line is filled with the highlight colour.
    const RECT selected = LineRect(window, 2);
    // Two pixels from the right edge lies clear of icon and text, so this reads the row's fill.
    EXPECT_EQ(Pixel(window, selected.right - 2, selected.top + 1), SurfaceColour(COLOR_HIGHLIGHT));
    EXPECT_NE(Pixel(window, selected.right - 2, LineRect(window, 0).top + 1), SurfaceColour(COLOR_HIGHLIGHT));
    // The mark icon came from the layout library, once.
    EXPECT_EQ(data.looked_up, (std::vector<std::u16string>{u"qvs_lay.dll"}));
    // looked_up grows with each search for a library, so a size still 1 after a second paint shows
    // that the icon was kept.
    SendMessageW(window, WM_PAINT, 0, 0);
    EXPECT_EQ(data.looked_up.size(), 1u);
  }
  DeleteObject(font);
}

TEST_F(ListBoxTest, APlainListNeverLoadsTheIcons) {
  // A marked option would need the mark icon, but window 72 has no owner-draw style, so no library
  // is searched.
  data.features["Media"].option_kinds["Film"] = Qvpf::kConstraintMarked;
  Qvpf::CListBox list(&owner, &data, dialog, "LST_Plain");
  Open(list);
  SendMessageW(Item(72), WM_PAINT, 0, 0);
  EXPECT_EQ(Lines(Item(72)).size(), 4u);
  EXPECT_TRUE(data.looked_up.empty());
}

TEST_F(ListBoxTest, DrawRequestsOtherThanWholeLinesOrSelectionsDrawNothing) {
  Qvpf::CListBox list(&owner, &data, dialog, "LST_Drawn");
  Open(list);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTBOX;
  item.itemID = 0;
  item.itemAction = ODA_FOCUS;
  item.hDC = GetDC(Item(73));
  EXPECT_EQ(list.OnDrawItem(reinterpret_cast<LPARAM>(&item)), 0);
  item.itemAction = ODA_DRAWENTIRE;
  // An itemID of -1 is what Windows sends when an empty list has the focus; there is no line to
  // draw, so the answer is 0 even for a whole-line request.
  item.itemID = static_cast<UINT>(-1);
  EXPECT_EQ(list.OnDrawItem(reinterpret_cast<LPARAM>(&item)), 0);
  item.itemID = 1;
  item.rcItem = RECT{0, 0, 100, 16};
  EXPECT_EQ(list.OnDrawItem(reinterpret_cast<LPARAM>(&item)), 1);
  ReleaseDC(Item(73), item.hDC);
}

// The iconic list: icons from the layout library at the layout's place and
// size in 96-dpi units, the option's "*Icon:" or the default one.
class IconicListBoxTest : public ListBoxTest {
 protected:
  static constexpr std::uint32_t kDefaultRed = 0xC02020;
  static constexpr std::uint32_t kOwnGreen = 0x20A040;
  void SetUp() override {
    // Added ahead of the base SetUp, which calls Load; ids 11 and 12 keep clear of the mark icon's
    // 1.
    qvtest::AddIcon(data.layout_library, 500, 11, 36, kDefaultRed);
    qvtest::AddIcon(data.layout_library, 501, 12, 36, kOwnGreen);
    ListBoxTest::SetUp();
    auto& f = data.features["Media"];
    f.option_attributes["Thick"]["*Icon:"] = {"501"};
    f.option_attributes["Film"]["*Icon:"] = {"777"};  // not in the library: nothing drawn
    // The first option is hidden: line 0 shows "Thick".
    f.option_kinds["Plain"] = Qvpf::kConstraintHide;
    data.settings["Media"] = "Film";
  }
  // The text run drawn for `text` on the list (its left edge), -1 when none.
  LONG RunLeft(HWND list, const std::u16string& text) {
    LONG left = -1;
    for (const auto& run : plat::gdi::TextRuns()) {
      if (run.window == list && run.text == text) left = run.bounds.left;
    }
    return left;
  }
};

TEST_F(IconicListBoxTest, EachLineShowsItsOptionsIconAndNameAtTheLayoutsPlaces) {
  const struct {
    int dpi;
    int height;     // 38 at 96 dpi
    int icon_left;  // 18
    int icon_size;  // 36
    int text_left;  // 57
  } cases[] = {{96, 38, 18, 36, 57}, {144, 57, 27, 54, 86}};
  // The 144-dpi row is the 96-dpi one times 1.5: 38 to 57, 18 to 27, 36 to 54, and 57 to 85.5,
  // rounded to 86.
  for (const auto& c : cases) {
    ASSERT_TRUE(plat::SetScreenDpi(c.dpi));
    plat::gdi::ClearTextRuns();
    HWND window = Item(73);
    {
      // The layout's numbers are, in order, the default icon, the icon's size, the line height,
      // the text's left edge and the icon's left edge.
      Qvpf::CIconicListBox list(&owner, &data, dialog, "LST_Drawn", Qvpf::IconListLayout{500, 36, 38, 57, 18});
      Open(list);
      EXPECT_EQ(SendMessageW(window, LB_GETITEMHEIGHT, 0, 0), c.height) << c.dpi;
      EXPECT_EQ(SendMessageW(window, LB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), c.height) << c.dpi;
      SendMessageW(window, WM_PAINT, 0, 0);
      const int thick = LineRect(window, 0).top;
      const int glossy = LineRect(window, 1).top;
      const int film = LineRect(window, 2).top;
      // Thick has its own icon, Glossy none of its own: the default one.
      EXPECT_EQ(Pixel(window, c.icon_left, thick), kOwnGreen) << c.dpi;
      EXPECT_EQ(Pixel(window, c.icon_left + c.icon_size - 1, thick + c.icon_size - 1), kOwnGreen) << c.dpi;
      EXPECT_NE(Pixel(window, c.icon_left + c.icon_size, thick + 1), kOwnGreen) << c.dpi;
      EXPECT_NE(Pixel(window, c.icon_left - 1, thick + 1), kOwnGreen) << c.dpi;
      EXPECT_EQ(Pixel(window, c.icon_left + 1, glossy + 1), kDefaultRed) << c.dpi;
      // Film names an icon the library lacks (its line is in sight at 96 dpi).
      RECT client{};
      GetClientRect(window, &client);
      // Two rows down, Film starts at 76 at 96 dpi and at 114 at 144, where it may fall below the
      // list; only at 144 may the pixel check be left out.
      if (film + 1 < client.bottom) {
        EXPECT_NE(Pixel(window, c.icon_left + 1, film + 1), kDefaultRed) << c.dpi;
        EXPECT_NE(Pixel(window, c.icon_left + 1, film + 1), kOwnGreen) << c.dpi;
      } else {
        EXPECT_EQ(c.dpi, 144);
      }
      // Each line's text is its own option's name, hidden options passed over.
      EXPECT_EQ(RunLeft(window, u"Thick"), c.text_left) << c.dpi;
      EXPECT_EQ(RunLeft(window, u"Glossy"), c.text_left) << c.dpi;
      EXPECT_EQ(RunLeft(window, u"Plain"), -1) << c.dpi;
    }
  }
  plat::SetScreenDpi(96);
}

class ListViewTest : public qvtest::ListControlsTest {};

TEST_F(ListViewTest, RefreshesOnANewFeatureOrStateOnlyAndSwallowsNotifications) {
  data.layout["LST_Forms"] = FakeItem(11, "Forms", 76);
  auto& f = data.features["Forms"];
  f.options = {{"A", u"A"}, {"B", u"B"}};
  data.settings["Forms"] = "A";
  Qvpf::CListView view(&owner, &data, dialog, "LST_Forms");
  ASSERT_TRUE(view.Initialize(nullptr));
  // The first call reports the newly bound feature and later ones only what changed since, so each
  // call uses up the change it reports.
  EXPECT_EQ(view.GetDisplayFlags(), Qvpf::kFlagRebound);
  EXPECT_EQ(view.GetDisplayFlags(), 0);
  f.option_kinds["B"] = Qvpf::kConstraintHide;  // an option state: not read
  EXPECT_EQ(view.GetDisplayFlags(), 0);
  f.kind = Qvpf::kConstraintDimout;
  EXPECT_EQ(view.GetDisplayFlags(), Qvpf::kFlagStateChanged);
  // The message carries no NMHDR (its lParam is 0), yet the handlers are expected to answer 1 and
  // store no option.
  Qvpf::CMsgInfo click(WM_NOTIFY, 76, 0, dialog);
  EXPECT_EQ(view.OnClick(click), 1);
  EXPECT_EQ(view.OnDblClick(click), 1);
  EXPECT_EQ(view.OnItemChanged(click), 1);
  EXPECT_TRUE(data.changes.empty());
}

}  // namespace
