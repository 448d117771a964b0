// The special-pages list and its buttons and pictures over the key-0 list
// model, on a dialog of their own; the Add dialogs they open are plain
// dialogs of the layout, run with a script.
#include "ui/dialogcontrols/sp_list_controls.h"

#include <gtest/gtest.h>

#include "platform/commctrl.h"
#include "platform/dialog.h"
#include "platform/library.h"
#include "platform/user.h"
#include "support/preview_pictures.h"
#include "tests/ui/dialogcontrols/sp_fixture.h"
#include "ui/specialpages/sp_summary_block.h"

namespace {

using qvtest::FakeItem;

// Dialog 400 carries every window the tests look up by id, so its ids must match those in the
// table in SetUp. Dialog 401 serves as the template of all three Add dialogs; its buttons have ids
// 1 and 2, which are IDOK and IDCANCEL, so a script can close it by clicking either.
constexpr char kTemplates[] = R"({
  "format": "qv-resources",
  "dialogs": {
    "400": { "caption": "Special pages", "rect": [0, 0, 320, 220],
             "style": "WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT", "font": { "size": 8, "face": "MS Shell Dlg" },
             "items": [
      { "class": "SysListView32", "id": 70, "text": "", "rect": [5, 5, 220, 120], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | 9" },
      { "class": "Button", "id": 51, "text": "Edit", "rect": [230, 5, 60, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Button", "id": 52, "text": "Delete", "rect": [230, 22, 60, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Button", "id": 53, "text": "Delete all", "rect": [230, 39, 60, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Button", "id": 54, "text": "Undo", "rect": [230, 56, 60, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Button", "id": 55, "text": "Help", "rect": [230, 73, 60, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Button", "id": 56, "text": "Add covers", "rect": [230, 90, 60, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Button", "id": 57, "text": "Add inserts", "rect": [230, 107, 60, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Static", "id": 80, "text": "", "rect": [5, 130, 30, 30], "style": "WS_CHILD | WS_VISIBLE | SS_NOTIFY" },
      { "class": "Button", "id": 54406, "text": "Up", "rect": [230, 130, 20, 20], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Button", "id": 54407, "text": "Down", "rect": [255, 130, 20, 20], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Static", "id": 54450, "text": "", "rect": [230, 155, 40, 10], "style": "WS_CHILD | WS_VISIBLE" },
      { "class": "Static", "id": 54451, "text": "", "rect": [275, 155, 40, 10], "style": "WS_CHILD | WS_VISIBLE" }
    ] },
    "401": { "caption": "Add", "rect": [0, 0, 120, 60], "style": "WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT",
             "font": { "size": 8, "face": "MS Shell Dlg" },
             "items": [
      { "class": "Button", "id": 1, "text": "OK", "rect": [5, 40, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" },
      { "class": "Button", "id": 2, "text": "Cancel", "rect": [60, 40, 50, 14], "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" }
    ] }
  }
})";

// These are 0xRRGGBB values, the reverse byte order of a COLORREF. Both enabled pictures are
// green, while the two dimmed ones are blue and red, so a pixel read from a dimmed button tells
// which picture was drawn.
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kGreen = 0x00C000;
constexpr std::uint32_t kRed = 0xFF0000;

// The special-pages fakes whose picture library is the test program's own
// resources.
class ListData : public qvtest::SPDataMgr {
 public:
  // The fixture owns this object as a member, so the library goes only after TearDown has
  // destroyed the dialog and the controls local to the test body are gone.
  ~ListData() override {
    if (pictures) FreeLibrary(pictures);
  }
  // Answers only when the library name is exactly pics.dll and that module really holds the
  // resource; any other name or id gives null. The language argument is ignored, and the caller
  // gets the fixture's own handle, not a new reference.
  HMODULE FindResourceModule(const std::u16string& libraries, UINT id, LPCWSTR type, WORD) override {
    if (libraries != u"pics.dll" || !pictures) return nullptr;
    return FindResourceW(pictures, MAKEINTRESOURCEW(id), type) ? pictures : nullptr;
  }
  // Null until SetUp has loaded the library; until then FindResourceModule finds nothing.
  HMODULE pictures = nullptr;
};

// TRUE for WM_INITDIALOG leaves the initial focus to the dialog manager; FALSE for everything else
// leaves the message to default handling.
INT_PTR CALLBACK PlainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// An 8 x 8 picture of one colour in a one-pixel magenta border.
std::vector<std::uint8_t> Framed(std::uint32_t colour) {
  // Coordinates 0 and 7 are border, which leaves a 6 x 6 core from 1 to 6. Pixel (3, 4) therefore
  // has the colour and pixel (0, 0) is magenta, the two spots the drawing test reads.
  return qvtest::BitmapResource(
      8, 8, [colour](int x, int y) { return x == 0 || y == 0 || x == 7 || y == 7 ? qvtest::kPictureMagenta : colour; });
}

// Holds the dialog, the fakes and helpers that drive controls by hand. A test usually fills the
// model, creates controls, calls a handler such as OnCommand, then refreshes the controls and
// compares windows with the model. Handlers change the model; the windows are compared after a
// Refresh, so leaving one out makes a check read the previous state.
class SPListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto file = plat::ResourceFile::Parse(kTemplates, {}, &error);
    ASSERT_TRUE(file) << error;
    // Has to come before the dialog is created: CreateDialogParamW is given a null module and so
    // looks for template 400 in the executable's resources.
    plat::SetExecutableResources(*file);
    plat::ResourceFile pictures;
    // Type 2 is RT_BITMAP. Pictures 300 and 301 are the ones the move features name in their
    // attributes below; 54448 and 54449 are what the same buttons paint when disabled.
    pictures.AddResource(2, 300, Framed(kGreen));
    pictures.AddResource(2, 301, Framed(kGreen));
    pictures.AddResource(2, 54448, Framed(kBlue));
    pictures.AddResource(2, 54449, Framed(kRed));
    ASSERT_TRUE(pictures.WriteToWindowsPath(u"C:\\Drivers\\qv\\pics.dll"));
    // Loaded as a data file, since only its resources are needed. The file has to be written
    // first, and the handle passes to the fakes, which free it.
    data.pictures = LoadLibraryExW(u"C:\\Drivers\\qv\\pics.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(data.pictures);
    // The record of shown boxes outlives a single test, and the delete test counts its entries
    // from zero.
    plat::ClearMessageBoxes();
    dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(400), nullptr, &PlainProc, 0);
    ASSERT_TRUE(dialog);
    list = GetDlgItem(dialog, 70);
    // Ties each layout item to its type, feature and the id of its window in dialog 400. A control
    // is created from the item name alone, so a wrong id here would attach it to another window.
    // The Add inserts button and picture share one feature and thereby one action.
    const struct {
      const char* item;
      DWORD type;
      const char* feature;
      DWORD id;
    } items[] = {
        {"LST_T010_SpecialPagesSummary", 11, "SpecialPagesSummary", 70},
        {"BTN_T010_SpecialPagesEdit", 14, "SpecialPagesEdit", 51},
        {"BTN_T010_SpecialPagesDelete", 14, "SpecialPagesDelete", 52},
        {"BTN_T010_SpecialPagesDeleteAll", 14, "SpecialPagesDeleteAll", 53},
        {"BTN_T010_SpecialPagesUndo", 14, "SpecialPagesUndo", 54},
        {"BTN_T010_SpecialPagesHelp", 14, "SpecialPagesHelp", 55},
        {"BTN_T010_AddCovers", 14, "OpenAddCovers", 56},
        {"BTN_T010_AddInserts", 14, "OpenAddInserts", 57},
        {"BMP_T010_AddInserts", 21, "OpenAddInserts", 80},
        {"BTN_T010_IncreasePageOrder", 14, "IncreasePageOrder", 54406},
        {"BTN_T010_DecreasePageOrder", 14, "DecreasePageOrder", 54407},
    };
    // Each feature's display name is the feature name itself, so every control has some text
    // without a string of its own.
    for (const auto& i : items) {
      data.layout[i.item] = FakeItem(i.type, i.feature, i.id);
      data.features[i.feature].display = Qvpf::Utf8ToWide(i.feature);
    }
    // The title ids name the static windows that receive the move buttons' captions, leaving the
    // buttons themselves without text.
    data.layout["BTN_T010_IncreasePageOrder"].title = 54450;
    data.layout["BTN_T010_DecreasePageOrder"].title = 54451;
    // The attribute holds the library and the picture id; the library has to be spelled as
    // FindResourceModule expects it.
    data.features["IncreasePageOrder"].attributes["*Bitmap:"] = {"pics.dll", "300"};
    data.features["DecreasePageOrder"].attributes["*Bitmap:"] = {"pics.dll", "301"};
    // The second value is a layout name, not a template id. It leads through the layout entries
    // below to template 401.
    data.features["OpenAddCovers"].attributes["*Action:"] = {"OpenDialog", "DLG_D035_AddCovers"};
    data.features["OpenAddInserts"].attributes["*Action:"] = {"OpenDialog", "DLG_D036_AddInserts"};
    for (const char* name : {"DLG_D035_AddCovers", "DLG_D036_AddInserts", "DLG_D037_AddExceptions"}) {
      data.layout[name] = FakeItem(2, "", 401);
    }
    // The first three are column headings, and the first also begins a row's tooltip. The four
    // from 4057 on are caption and question for Delete and for Delete all. The last two are the
    // tip and the title of the Increase button.
    data.strings[54432] = u"Pages";
    data.strings[54433] = u"Kind";
    data.strings[54434] = u"Paper";
    data.strings[4057] = u"Delete";
    data.strings[4058] = u"Delete the selected pages?";
    data.strings[4059] = u"Delete all";
    data.strings[4060] = u"Delete every special page?";
    data.strings[54446] = u"Earlier";
    data.strings[54452] = u"Move up";
    // Loads the option codes even for tests that add no pages before they create controls.
    qvtest::SPModel0(data);
  }
  void TearDown() override {
    // Google Test runs TearDown even after SetUp has failed, so the dialog may still be null here.
    if (IsWindow(dialog)) DestroyWindow(dialog);
    plat::ClearMessageBoxes();
  }
  // Fits the controls whose constructor ends with the tab name. The list and the picture take no
  // tab and the move buttons take a direction as well, so those are built separately. Initialize
  // gets no tooltip window.
  template <class T>
  std::unique_ptr<T> Make(const char* item) {
    auto control = std::make_unique<T>(&owner, &data, dialog, item, std::string("TAB_T010_SpecialPages"));
    control->Initialize(nullptr);
    return control;
  }
  // The returned pointer also keeps the model filled: when the last living list is destroyed the
  // model is cleared, so element pointers must not be used after that.
  std::unique_ptr<Qvpf::CListView_SP_Summary> MakeList() {
    auto control = std::make_unique<Qvpf::CListView_SP_Summary>(&owner, &data, dialog, "LST_T010_SpecialPagesSummary");
    control->Initialize(nullptr);
    return control;
  }
  // Hands the refresh message straight to one control. No owner passes it round here, so each test
  // chooses which controls are updated and in what order, which matters where the focus moves.
  void Refresh(Qvpf::IDisplayControl& control) {
    Qvpf::CMsgInfo message(Qvpf::kMsgRefresh, 0, 0, dialog);
    control.Update(message);
  }
  // The same list that SPModel0 returns, but without loading the option codes again.
  Qvpf::CSP_ListViewDisplayInfo& Model() { return Qvpf::SPKeyZeroList(); }
  int Rows() { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }
  // Reads what the window shows, not what the model holds. The buffer starts zeroed, so a cell
  // without text reads as empty, and text beyond 259 characters is cut.
  std::u16string Cell(int row, int column) {
    WCHAR text[260] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 260;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
  }
  bool RowSelected(int row) { return SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED; }
  // Sets the state on the elements, not on the rows, so the list window shows it only after its
  // next Refresh. It skips the pairing of covers that a click performs. The rows given must exist,
  // as the index is not checked.
  void SelectOnly(std::initializer_list<int> rows) {
    for (auto& e : Model().Elements()) e->SetSelectionState(0);
    for (int r : rows) Model().Elements()[static_cast<std::size_t>(r)]->SetSelectionState(Qvpf::kSPSelected);
  }
  ListData data;
  qvtest::FakeOwner owner;
  HWND dialog = nullptr;
  HWND list = nullptr;
};

// Every control is refreshed against a model without elements. The template gives the list
// WS_TABSTOP, so its absence afterwards shows that the refresh took it away.
TEST_F(SPListTest, AnEmptyListHasNoRowsIsNoTabStopAndDimsWhatNeedsPages) {
  auto view = MakeList();
  auto edit = Make<Qvpf::CButton_SP_Edit>("BTN_T010_SpecialPagesEdit");
  auto remove = Make<Qvpf::CButton_SP_Delete>("BTN_T010_SpecialPagesDelete");
  auto remove_all = Make<Qvpf::CButton_SP_DeleteAll>("BTN_T010_SpecialPagesDeleteAll");
  auto undo = Make<Qvpf::CButton_SP_Undo>("BTN_T010_SpecialPagesUndo");
  auto covers = Make<Qvpf::CButton_SP_AddCovers>("BTN_T010_AddCovers");
  for (Qvpf::IDisplayControl* c : std::vector<Qvpf::IDisplayControl*>{view.get(), edit.get(), remove.get(),
                                                                      remove_all.get(), undo.get(), covers.get()}) {
    Refresh(*c);
  }
  EXPECT_EQ(Rows(), 0);
  EXPECT_FALSE(GetWindowLongPtrW(list, GWL_STYLE) & WS_TABSTOP);
  EXPECT_EQ(GetWindowLongPtrW(list, GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_EQ(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  // Edit, Delete, Delete all and Undo need something to work on; Add covers, checked next, does
  // not and stays enabled.
  for (int id : {51, 52, 53, 54}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 56)));
  WCHAR header[32] = {};
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = header;
  column.cchTextMax = 32;
  SendMessageW(list, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
  EXPECT_EQ(std::u16string(header), u"Kind");
  EXPECT_EQ(column.cx, 90);
}

// Covers set to Both and one insert after page 3 give three elements: front cover at 0, insert at
// 1, back cover at 2. The selection is followed both ways, from clicked rows to the elements and
// from the elements back to the rows.
TEST_F(SPListTest, RowsMirrorTheElementsAndTheirSelectionAndAnswerTheirToolTips) {
  qvtest::AddSpecialPages(data, "Both", "3", "");
  auto view = MakeList();
  Refresh(*view);
  const auto& elements = Model().Elements();
  ASSERT_EQ(Rows(), 3);
  for (int row = 0; row < 3; ++row) {
    const Qvpf::CSPElement& e = *elements[static_cast<std::size_t>(row)];
    EXPECT_EQ(Cell(row, 0), e.GetPositionText(data)) << row;
    EXPECT_EQ(Cell(row, 1), e.GetKindText(data)) << row;
    EXPECT_EQ(Cell(row, 2), e.GetPaperText(data)) << row;
  }
  // The refresh has taken the additions into the rows, so no change is left pending.
  EXPECT_FALSE(Model().IsListChanged());
  EXPECT_TRUE(GetWindowLongPtrW(list, GWL_STYLE) & WS_TABSTOP);

  // A click on the front cover: with both covers alike the back cover
  // follows, and the rows show it.
  plat::ClickListItem(list, 0);
  Qvpf::CMsgInfo click(WM_NOTIFY, 0, 0, dialog);
  view->OnClick(click);
  Refresh(*view);
  EXPECT_TRUE(RowSelected(0));
  EXPECT_TRUE(RowSelected(2));
  EXPECT_FALSE(RowSelected(1));

  // A click on row 1: the rows' selection goes to the elements.
  plat::ClickListItem(list, 1);
  // No Refresh follows this click, so the checks read the elements directly: OnClick alone has to
  // carry the new selection over and drop the front cover.
  view->OnClick(click);
  EXPECT_EQ(elements[1]->GetSelectionState(), Qvpf::kSPSelected);
  EXPECT_EQ(elements[0]->GetSelectionState(), 0);

  HWND tips = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETTOOLTIPS, 0, 0));
  ASSERT_TRUE(IsWindow(tips));
  RECT row{};
  SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  // The row is found from the cursor position, so the point lies three pixels inside row 1 and
  // halfway down it, in screen coordinates.
  POINT at{row.left + 3, (row.top + row.bottom) / 2};
  ClientToScreen(list, &at);
  SetCursorPos(at.x, at.y);
  const std::u16string expected = u"Pages " + Cell(1, 0) + u";  " + Cell(1, 1) + u";  " + Cell(1, 2);
  EXPECT_EQ(plat::ShowToolTip(tips, list), expected);
  // The same request sent by hand, to see the return value: 0 when a row is under the cursor, and
  // 1 with empty text when none is.
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = tips;
  info.hdr.code = TTN_GETDISPINFOW;
  EXPECT_EQ(SendMessageW(list, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(std::u16string(info.lpszText), expected);
  RECT client{};
  GetClientRect(list, &client);
  // Three pixels above the lower edge, which the three rows do not reach, so the cursor is over
  // the list but over no row.
  POINT below{5, client.bottom - 3};
  ClientToScreen(list, &below);
  SetCursorPos(below.x, below.y);
  info = NMTTDISPINFOW{};
  info.hdr.code = TTN_GETDISPINFOW;
  EXPECT_EQ(SendMessageW(list, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info)), 1);
  EXPECT_EQ(std::u16string(info.lpszText), u"");
  Qvpf::CMsgInfo tip(WM_NOTIFY, 0, 0, dialog);
  EXPECT_EQ(view->GetToolTipText(tip), TRUE) << "the control's own tip has no text";
}

TEST_F(SPListTest, ATabNumberChangeRewritesOnlyTheTabRowsAndAMoveRewritesRowsInPlace) {
  // The paper type in force when an insert is added stays with it. That gives a tab row at 0 and a
  // plain row at 1, both after page 3 and therefore able to change places.
  data.settings["SPPaperType"] = "Tab1";
  qvtest::AddSpecialPages(data, "", "3", "");
  data.settings["SPPaperType"] = "Plain";
  qvtest::AddSpecialPages(data, "", "3", "");
  auto view = MakeList();
  Refresh(*view);
  ASSERT_EQ(Rows(), 2);
  const std::u16string plain = Cell(1, 2);
  const std::u16string tab = Cell(0, 2);
  data.settings["NumberInSequence"] = "7";
  // Cleared after the setting has changed, so the log holds only what the next refresh sends.
  plat::ClearMessageLogs();
  Refresh(*view);
  std::vector<WPARAM> rewritten;
  for (const auto& m : plat::MessageLog(list)) {
    // The wParam of this message is the row. One entry with value 0 therefore means that a single
    // cell of row 0 was written and row 1 was left alone.
    if (m.message == LVM_SETITEMTEXTW) rewritten.push_back(m.wparam);
  }
  EXPECT_EQ(rewritten, std::vector<WPARAM>{0}) << "only the tab row's third column";
  EXPECT_NE(Cell(0, 2), tab);
  EXPECT_NE(Cell(0, 2).find(u"7"), std::u16string::npos);
  EXPECT_EQ(Cell(1, 2), plain);

  SelectOnly({1});
  Refresh(*view);
  // The last argument is the direction: false moves towards the start of the list, true towards
  // the end.
  auto up = std::make_unique<Qvpf::CButton_SP_Move>(&owner, &data, dialog, "BTN_T010_IncreasePageOrder",
                                                    "TAB_T010_SpecialPages", false);
  up->Initialize(nullptr);
  // Kept to compare identity: the move must reorder the element objects themselves, not replace
  // them with copies.
  const Qvpf::CSPElement* moved = Model().Elements()[1].get();
  // Filling the model has already written the block, so the counter restarts to count the move's
  // single write.
  data.value_writes = 0;
  Qvpf::CMsgInfo command(WM_COMMAND, 54406, 0, dialog);
  up->OnCommand(command);
  EXPECT_EQ(Model().Elements()[0].get(), moved);
  EXPECT_EQ(Model().GetLastOperation(), Qvpf::kSPOpMoved);
  EXPECT_EQ(data.value_writes, 1);
  EXPECT_EQ(data.values["SpecialPagesSummary"].size(), Qvpf::kSPSummaryBlockSize);
  plat::ClearMessageLogs();
  Refresh(*view);
  // A move leaves the row count unchanged, so the refresh may rewrite texts and states but must
  // not delete or insert rows.
  for (const auto& m : plat::MessageLog(list)) {
    EXPECT_NE(m.message, static_cast<UINT>(LVM_DELETEITEM));
    EXPECT_NE(m.message, static_cast<UINT>(LVM_DELETEALLITEMS));
    EXPECT_NE(m.message, static_cast<UINT>(LVM_INSERTITEMW));
  }
  EXPECT_EQ(Cell(0, 2), plain) << "the moved row is written in place";
  EXPECT_TRUE(RowSelected(0));
  EXPECT_FALSE(RowSelected(1));
}

// The delete command asks first, and only Yes changes the model and writes the block. The focus is
// checked after a round of refreshes, with Undo and then Help expected to receive it.
TEST_F(SPListTest, DeleteAsksStoresTheBlockAndHandsTheFocusToUndoThenHelp) {
  qvtest::AddSpecialPages(data, "", "4", "");
  SelectOnly({0});
  auto view = MakeList();
  auto remove = Make<Qvpf::CButton_SP_Delete>("BTN_T010_SpecialPagesDelete");
  auto undo = Make<Qvpf::CButton_SP_Undo>("BTN_T010_SpecialPagesUndo");
  auto help = Make<Qvpf::CButton_SP_Help>("BTN_T010_SpecialPagesHelp");
  Refresh(*view);
  Qvpf::CMsgInfo command(WM_COMMAND, 52, 0, dialog);
  data.value_writes = 0;
  // Queued before the command because the message box takes its answer from the queue while
  // OnCommand is running.
  plat::QueueMessageBoxAnswers({IDNO});
  remove->OnCommand(command);
  EXPECT_EQ(Model().Elements().size(), 1u) << "No keeps the pages";
  EXPECT_EQ(data.value_writes, 0);
  plat::QueueMessageBoxAnswers({IDYES});
  remove->OnCommand(command);
  ASSERT_EQ(plat::MessageBoxes().size(), 2u);
  EXPECT_EQ(plat::MessageBoxes()[1].caption, u"Delete");
  EXPECT_EQ(plat::MessageBoxes()[1].text, u"Delete the selected pages?");
  EXPECT_TRUE(Model().Elements().empty());
  EXPECT_EQ(Model().GetLastOperation(), Qvpf::kSPOpDeleted);
  EXPECT_EQ(data.value_writes, 1);
  // The block keeps its full size without elements, with every byte zero.
  EXPECT_EQ(data.values["SpecialPagesSummary"], std::vector<BYTE>(Qvpf::kSPSummaryBlockSize, 0))
      << "an empty list's block";
  for (Qvpf::IDisplayControl* c :
       std::vector<Qvpf::IDisplayControl*>{view.get(), remove.get(), undo.get(), help.get()}) {
    Refresh(*c);
  }
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 54)) << "Undo after the last element went";
  Qvpf::CMsgInfo undo_command(WM_COMMAND, 54, 0, dialog);
  // The undo brings the deleted insert back and records itself as the last operation, which is
  // what dims the button afterwards.
  undo->OnCommand(undo_command);
  EXPECT_EQ(Model().Elements().size(), 1u);
  EXPECT_EQ(Model().GetLastOperation(), Qvpf::kSPOpUndone);
  for (Qvpf::IDisplayControl* c : std::vector<Qvpf::IDisplayControl*>{view.get(), undo.get(), help.get()}) Refresh(*c);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 55)) << "Help after the undo";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 54))) << "an undo is not undone";
  // Moves the focus away and refreshes Help again with the last operation still an undo; the focus
  // must stay where the user put it.
  SetFocus(list);
  Refresh(*help);
  EXPECT_EQ(GetFocus(), list) << "Help takes the focus once";
  EXPECT_EQ(Rows(), 1);
}

// The limit is 250 inserts. The range 1-249 makes one insert per page and leaves room for one
// more; adding page 250 reaches the limit, and both ways into the dialog are then disabled.
TEST_F(SPListTest, FullInsertsDimTheAddInsertsButtonAndPicture) {
  qvtest::AddSpecialPages(data, "", "1-249", "");
  auto button = Make<Qvpf::CButton_SP_AddInserts>("BTN_T010_AddInserts");
  auto picture = std::make_unique<Qvpf::CActionBitmap_Inserts>(&owner, &data, dialog, "BMP_T010_AddInserts");
  picture->Initialize(nullptr);
  Refresh(*button);
  Refresh(*picture);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 57))) << "249 inserts";
  qvtest::AddSpecialPages(data, "", "250", "");
  ASSERT_EQ(Model().Elements().size(), 250u);
  Refresh(*button);
  Refresh(*picture);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 57)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 80)));
  // Starts from the hand so that the arrow can only come from OnSetCursor on the dimmed picture.
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  Qvpf::CMsgInfo cursor(WM_SETCURSOR, 0, 0, dialog);
  picture->OnSetCursor(cursor);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
  Qvpf::CMsgInfo click(WM_LBUTTONDOWN, 0, 0, dialog);
  EXPECT_EQ(picture->OnClick(click), 1);
  EXPECT_EQ(plat::PendingDialogScripts(), 0u);
}

// Both ways of editing lead to the same dialog. The last operation becomes Modified only if the
// dialog ends with OK and the list was changed in between; each of the other two combinations
// tried here keeps the value set below.
TEST_F(SPListTest, EditAndDoubleClickOpenTheSelectionsDialogInEditModeAndKeepTheLastOperationUnlessChanged) {
  qvtest::AddSpecialPages(data, "Both", "3", "5-6");
  auto view = MakeList();
  Refresh(*view);
  auto edit = Make<Qvpf::CButton_SP_Edit>("BTN_T010_SpecialPagesEdit");
  Model().SetLastOperation(Qvpf::kSPOpInserts);
  std::vector<int> modes;
  std::vector<std::u16string> captions;
  // Queues the behaviour of the next dialog: note the edit mode seen while it is open, mark the
  // list changed if asked, then click the button. The two arguments are captured by value because
  // the script runs after this call has returned.
  const auto script = [&](bool change, int button) {
    plat::QueueDialogScript([&, change, button](HWND window) {
      modes.push_back(Model().GetEditMode());
      if (change) Model().SetListChanged(true);
      plat::Click(GetDlgItem(window, button));
    });
  };
  // The front cover comes first and the back cover last, with the insert and the exceptions
  // between them.
  const std::size_t last = Model().Elements().size() - 1;
  SelectOnly({0, static_cast<int>(last)});
  Refresh(*edit);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 51))) << "front and back covers are one kind";
  Qvpf::CMsgInfo dbl(WM_NOTIFY, 0, 0, dialog);
  script(false, IDOK);
  view->OnDblClick(dbl);
  EXPECT_EQ(Model().GetLastOperation(), Qvpf::kSPOpInserts) << "accepted without a change";
  script(true, IDCANCEL);
  view->OnDblClick(dbl);
  EXPECT_EQ(Model().GetLastOperation(), Qvpf::kSPOpInserts) << "cancelled";
  script(true, IDOK);
  Qvpf::CMsgInfo command(WM_COMMAND, 51, 0, dialog);
  edit->OnCommand(command);
  EXPECT_EQ(Model().GetLastOperation(), Qvpf::kSPOpModified);
  // Mode 4 was in force inside each of the three dialogs, and the next check shows it back at 0
  // once they have closed.
  EXPECT_EQ(modes, (std::vector<int>{4, 4, 4}));
  EXPECT_EQ(Model().GetEditMode(), 0);
  EXPECT_EQ(plat::PendingDialogScripts(), 0u);

  // An insert and an exception range together: nothing opens, Edit is dimmed.
  int insert = -1, exception = -1;
  // Looks the two up by kind, so the test does not depend on how inserts and exceptions are
  // ordered between the covers.
  for (std::size_t i = 0; i < Model().Elements().size(); ++i) {
    if (Model().Elements()[i]->GetKind() == Qvpf::kSPInsert) insert = static_cast<int>(i);
    if (Model().Elements()[i]->GetKind() == Qvpf::kSPException && exception < 0) exception = static_cast<int>(i);
  }
  ASSERT_GE(insert, 0);
  ASSERT_GE(exception, 0);
  SelectOnly({insert, exception});
  Refresh(*edit);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 51)));
  // No script is queued for this one; the count of recorded modes staying at three shows that no
  // dialog ran.
  view->OnDblClick(dbl);
  EXPECT_EQ(modes.size(), 3u);
}

// The covers dialog runs in edit mode 1, and an accepted change is recorded as a covers operation,
// not as Modified.
TEST_F(SPListTest, AddButtonsRunTheirOwnDialogOnly) {
  auto covers = Make<Qvpf::CButton_SP_AddCovers>("BTN_T010_AddCovers");
  Refresh(*covers);
  int modes = -1;
  plat::QueueDialogScript([&](HWND window) {
    modes = Model().GetEditMode();
    Model().SetListChanged(true);
    plat::Click(GetDlgItem(window, IDOK));
  });
  Qvpf::CMsgInfo command(WM_COMMAND, 56, 0, dialog);
  covers->OnCommand(command);
  EXPECT_EQ(modes, 1);
  EXPECT_EQ(Model().GetLastOperation(), Qvpf::kSPOpCovers);
  // This button is bound to the covers dialog, so another dialog's name is ignored and the edit
  // mode stays 0.
  covers->OpenDialog("DLG_D036_AddInserts");
  EXPECT_EQ(Model().GetEditMode(), 0);
  // An empty name and a name absent from the layout both give 0, with no dialog opened.
  EXPECT_EQ(Qvpf::OpenSpecialPagesDialog(&owner, &data, dialog, "", true), 0);
  EXPECT_EQ(Qvpf::OpenSpecialPagesDialog(&owner, &data, dialog, "DLG_D099_NotThere", true), 0);
}

TEST_F(SPListTest, AMoveButtonDrawsItsPictureCentredWithMagentaTransparent) {
  // Two inserts after the same page can change places. With the first selected, Increase has
  // nowhere to go and Decrease does.
  qvtest::AddSpecialPages(data, "", "3", "");
  qvtest::AddSpecialPages(data, "", "3", "");
  SelectOnly({0});
  Qvpf::CToolTip tooltip;
  ASSERT_TRUE(tooltip.Create(dialog, 0));
  auto up = std::make_unique<Qvpf::CButton_SP_Move>(&owner, &data, dialog, "BTN_T010_IncreasePageOrder",
                                                    "TAB_T010_SpecialPages", false);
  auto down = std::make_unique<Qvpf::CButton_SP_Move>(&owner, &data, dialog, "BTN_T010_DecreasePageOrder",
                                                      "TAB_T010_SpecialPages", true);
  up->Initialize(&tooltip);
  down->Initialize(nullptr);
  HWND up_button = GetDlgItem(dialog, 54406);
  HWND down_button = GetDlgItem(dialog, 54407);
  EXPECT_EQ(plat::ShowToolTip(tooltip.Window(), up_button), u"Earlier");
  Refresh(*up);
  Refresh(*down);
  // Forces the pending paint now; the painted picture id changes only when the button is actually
  // drawn.
  UpdateWindow(up_button);
  UpdateWindow(down_button);
  EXPECT_FALSE(IsWindowEnabled(up_button));
  EXPECT_TRUE(IsWindowEnabled(down_button));
  EXPECT_EQ(up->GetPaintedBitmap(), 54448u);
  EXPECT_EQ(down->GetPaintedBitmap(), 301u);
  EXPECT_EQ(std::u16string(plat::WindowText(up_button)), u"") << "the caption goes to the hidden title";
  EXPECT_EQ(std::u16string(plat::WindowText(GetDlgItem(dialog, 54450))), u"Move up");
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 54450)));

  const plat::gdi::Raster* raster = plat::gdi::WindowSurface(up_button);
  ASSERT_NE(raster, nullptr);
  RECT client{};
  GetClientRect(up_button, &client);
  // The picture is 8 pixels wide and high, so half of what remains is its offset. A client width
  // of 30, for example, would give 11 and put the picture on columns 11 to 18.
  const int x0 = (client.right - 8) / 2;
  const int y0 = (client.bottom - 8) / 2;
  const std::uint32_t face = raster->At(1, 1);
  EXPECT_EQ(raster->At(x0 + 3, y0 + 4), kBlue) << "the disabled up picture, centred";
  // Compares the picture's corner with the pixel just left of it, outside the picture; they match
  // only if the magenta was not drawn.
  EXPECT_EQ(raster->At(x0, y0), raster->At(x0 - 1, y0)) << "its magenta border leaves the face";
  EXPECT_NE(raster->At(x0, y0), qvtest::kPictureMagenta);
  EXPECT_NE(face, kBlue);

  // Moving down to the end with the focus on Decrease hands the focus to
  // Increase once it is drawn enabled.
  SetFocus(down_button);
  Qvpf::CMsgInfo command(WM_COMMAND, 54407, 0, dialog);
  // The selected insert goes from place 0 to 1, the last one, which swaps which of the two buttons
  // is enabled.
  down->OnCommand(command);
  Refresh(*down);
  Refresh(*up);
  UpdateWindow(up_button);
  EXPECT_TRUE(IsWindowEnabled(up_button));
  EXPECT_FALSE(IsWindowEnabled(down_button));
  EXPECT_EQ(GetFocus(), up_button);
  EXPECT_EQ(down->GetPaintedBitmap(), 301u) << "not painted again before its update";
  // Only this paint brings in the disabled picture; the refresh had already disabled the window
  // but left the old picture id.
  UpdateWindow(down_button);
  EXPECT_EQ(down->GetPaintedBitmap(), 54449u);
  EXPECT_EQ(up->GetPaintedBitmap(), 300u);
}

// Two lists can show the one model at once, as on a tab and in a dialog above it. Living lists are
// counted, and the model is emptied only when the count falls to zero.
TEST_F(SPListTest, OnlyTheLastListToGoClearsTheModel) {
  qvtest::AddSpecialPages(data, "", "3", "");
  auto tab_list = MakeList();
  {
    // The inner scope destroys the second list first, while the first is still alive.
    auto dialog_list = MakeList();
    EXPECT_EQ(Qvpf::CListView_SP_Summary::LiveLists(), 2);
  }
  EXPECT_EQ(Model().Elements().size(), 1u) << "the tab's list still shows them";
  tab_list.reset();
  EXPECT_TRUE(Model().Elements().empty());
  EXPECT_EQ(Qvpf::CListView_SP_Summary::LiveLists(), 0);
}

}  // namespace
