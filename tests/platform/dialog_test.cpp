/*
 * Drives a modal options dialog through the platform layer and checks what it does with focus,
 * notifications, text and layout, then checks the dialog template formats themselves. The fixture
 * parses a JSON resource and installs it as the executable's resources. Each run queues a script
 * and opens the dialog, which blocks until the dialog ends, so the script plays the user from
 * inside that call. The dialog procedure and the test body share one record through a global
 * pointer, which has to be set before a dialog opens. The template tests need no window: they go
 * from structures or JSON to binary templates and back, and also feed in input that must be
 * refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dlgtemplate.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/user.h"

namespace {

// These ids repeat the numbers in the JSON below, so change both together. The two radio buttons
// also serve as the bounds of a CheckRadioButton range, so no unrelated button may get an id
// between them.
constexpr int kEdit = 1001;
constexpr int kCombo = 1002;
constexpr int kFirst = 1003;
constexpr int kSecond = 1004;

// A dialog with an edit, a combo and two radio buttons, as a resource file
// describes it.
const char kResources[] = R"({
  "format": "qv-resources",
  "dialogs": {
    "100": {
      "caption": "Options", "rect": [0, 0, 200, 120],
      "style": "WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME",
      "font": { "size": 9, "face": "Segoe UI" },
      "items": [
        { "class": "Static", "id": -1, "text": "&Name:", "rect": [10, 12, 40, 8],
          "style": "WS_CHILD | WS_VISIBLE" },
        { "class": "Edit", "id": 1001, "rect": [60, 10, 100, 14],
          "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL", "exStyle": "WS_EX_CLIENTEDGE" },
        { "class": "ComboBox", "id": 1002, "rect": [60, 30, 100, 60],
          "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST" },
        { "class": "Button", "id": 1003, "text": "&First", "rect": [10, 50, 60, 10],
          "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON" },
        { "class": "Button", "id": 1004, "text": "&Second", "rect": [10, 62, 60, 10],
          "style": "WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON" },
        { "class": "Button", "id": 1, "text": "OK", "rect": [90, 100, 50, 14],
          "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON" },
        { "class": "Button", "id": 2, "text": "Cancel", "rect": [145, 100, 50, 14],
          "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" }
      ]
    }
  }
})";

// What the dialog procedure saw.
struct Seen {
  std::vector<std::pair<int, UINT>> commands;  // (id, notification) of WM_COMMAND
  HWND focus_offered = nullptr;                // WM_INITDIALOG's wParam
  // Holds WM_INITDIALOG's lParam, which is the last argument of DialogBoxParamW.
  LPARAM init_param = 0;
  // Unlike the other fields this one is an input: a test sets it before the dialog opens. TRUE
  // lets the dialog give the focus to the control it offered, while FALSE makes the procedure
  // place the focus itself.
  BOOL init_answer = TRUE;
};
// A dialog procedure is a plain function and can't capture the fixture, so it reaches the record
// through this pointer. It is dereferenced without a null test.
Seen* g_seen = nullptr;

// Records what arrives and closes the dialog on OK or Cancel. Its return value says whether the
// message was handled, except for WM_INITDIALOG, where it decides who sets the focus.
INT_PTR CALLBACK OptionsProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      g_seen->focus_offered = reinterpret_cast<HWND>(wparam);
      g_seen->init_param = lparam;
      for (const char16_t* item : {u"A4", u"Letter", u"Legal"})
        SendDlgItemMessageW(dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      SendDlgItemMessageW(dialog, kCombo, CB_SETCURSEL, 0, 0);
      // Checks the first button and unchecks the rest of the id range 1003 to 1004. This also
      // decides where Tab enters the group later.
      CheckRadioButton(dialog, kFirst, kSecond, kFirst);
      // The second radio button is neither the first tab stop nor the checked button, so focus
      // found there can only have come from this call.
      if (!g_seen->init_answer) SetFocus(GetDlgItem(dialog, kSecond));
      return g_seen->init_answer;
    case WM_COMMAND:
      // The low word of wParam is the control's id and the high word its notification code.
      // Recording comes before EndDialog, so the command that closes the dialog is in the list
      // too.
      g_seen->commands.emplace_back(LOWORD(wparam), HIWORD(wparam));
      // Passing the id on as the result is what lets the tests compare a run's result with IDOK or
      // IDCANCEL.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(dialog, LOWORD(wparam));
      return TRUE;
    default:
      return FALSE;
  }
}

// Gives each test a freshly parsed dialog and an empty record. The record belongs to the fixture,
// so it outlives each dialog but gathers commands across several runs in one test.
class OptionsDialog : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto file = plat::ResourceFile::Parse(kResources, {}, &error);
    ASSERT_TRUE(file) << error;
    // Makes template 100 available to DialogBoxParamW calls that pass a null instance, as Run
    // does.
    plat::SetExecutableResources(*file);
    g_seen = &seen_;
  }
  void TearDown() override { g_seen = nullptr; }

  // Runs the dialog with a script; answers DialogBoxParamW's result.
  INT_PTR Run(std::function<void(HWND)> script) {
    // The script has to be queued first, because DialogBoxParamW doesn't return until the dialog
    // has ended.
    plat::QueueDialogScript(std::move(script));
    // The 77 is an arbitrary marker that should come back as WM_INITDIALOG's lParam.
    return DialogBoxParamW(nullptr, MAKEINTRESOURCEW(100), nullptr, OptionsProc, 77);
  }

  // The notifications the dialog received since `from`.
  std::vector<std::pair<int, UINT>> Since(std::size_t from) const {
    // Callers keep an index instead of an iterator because the vector may reallocate while
    // commands are added. With 3 commands recorded before a key press and 5 after it, Since(3)
    // gives the last two.
    return std::vector<std::pair<int, UINT>>(seen_.commands.begin() + static_cast<std::ptrdiff_t>(from),
                                             seen_.commands.end());
  }

  Seen seen_;
};

TEST_F(OptionsDialog, TabOrderFollowsTheTabStopsAndTheParentHearsEveryFocusChange) {
  // Capturing by reference works because Run returns after the script is done. A failed ASSERT in
  // a script leaves the lambda alone, not the whole test.
  INT_PTR result = Run([&](HWND dialog) {
    // WM_INITDIALOG offered the first tab stop and its TRUE answer gave it the focus.
    EXPECT_EQ(seen_.focus_offered, GetDlgItem(dialog, kEdit));
    EXPECT_EQ(seen_.init_param, 77);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kEdit));
    // Each step starts from the focus the step before left, so the order of the rows matters. The
    // plain buttons and radio buttons lack BS_NOTIFY, which is why moving between them adds no
    // notifications, while the edit and the combo report theirs.
    struct Step {
      UINT key;
      bool shift;
      int focus;
      std::vector<std::pair<int, UINT>> notifications;
    } steps[] = {
        {VK_TAB, false, kCombo, {{kEdit, EN_KILLFOCUS}, {kCombo, CBN_SETFOCUS}}},
        // The group's tab stop is its checked button.
        {VK_TAB, false, kFirst, {{kCombo, CBN_KILLFOCUS}}},
        {VK_TAB, false, IDOK, {}},
        {VK_TAB, false, IDCANCEL, {}},
        {VK_TAB, false, kEdit, {{kEdit, EN_SETFOCUS}}},
        {VK_TAB, true, IDCANCEL, {{kEdit, EN_KILLFOCUS}}},
        {VK_TAB, true, IDOK, {}},
        {VK_TAB, true, kFirst, {}},
    };
    for (const auto& s : steps) {
      // Taken just before the key press, so that each comparison covers this step alone.
      std::size_t from = seen_.commands.size();
      plat::PressKey(s.key, s.shift ? std::vector<UINT>{VK_SHIFT} : std::vector<UINT>{});
      EXPECT_EQ(GetDlgCtrlID(GetFocus()), s.focus) << "after " << (s.shift ? "Shift+" : "") << "Tab to " << s.focus;
      EXPECT_EQ(Since(from), s.notifications) << "Tab to " << s.focus;
    }
    // The edit gets its text selected when Tab brings the focus.
    SetDlgItemTextW(dialog, kEdit, u"Draft");
    // Cancel is the last tab stop, so the next Tab wraps round to the edit.
    SetFocus(GetDlgItem(dialog, IDCANCEL));
    plat::PressKey(VK_TAB);
    // Both start values differ from the expected 0 and 5, so a message that wrote nothing would
    // fail the checks. "Draft" has five characters, hence a full selection of 0 to 5.
    DWORD start = 1, end = 0;
    SendDlgItemMessageW(dialog, kEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 5u);
    // Ends the dialog through the procedure's IDCANCEL branch, which gives the result checked
    // after Run.
    plat::PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(OptionsDialog, ClickingTheSecondRadioButtonUnchecksTheFirst) {
  Run([&](HWND dialog) {
    ASSERT_EQ(IsDlgButtonChecked(dialog, kFirst), static_cast<UINT>(BST_CHECKED));
    std::size_t from = seen_.commands.size();
    plat::Click(GetDlgItem(dialog, kSecond));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kFirst), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kSecond), static_cast<UINT>(BST_CHECKED));
    // The click took the focus from the edit, then the button said it was clicked.
    EXPECT_EQ(Since(from), (std::vector<std::pair<int, UINT>>{{kEdit, EN_KILLFOCUS}, {kSecond, BN_CLICKED}}));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kSecond));
    // The checked button is now the group's tab stop.
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(dialog, kSecond), GWL_STYLE) & WS_TABSTOP);
    EXPECT_FALSE(GetWindowLongW(GetDlgItem(dialog, kFirst), GWL_STYLE) & WS_TABSTOP);
    // The arrow keys move within the group and check what they land on.
    from = seen_.commands.size();
    // Going up from the second button lands on the first. One BN_CLICKED is expected and no focus
    // notification, since both ends of the move are radio buttons.
    plat::PressKey(VK_UP);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kFirst));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kFirst), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kSecond), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(Since(from), (std::vector<std::pair<int, UINT>>{{kFirst, BN_CLICKED}}));
    // Alt and the access key clicks the button too.
    plat::PressAccessKey(u's');
    EXPECT_EQ(IsDlgButtonChecked(dialog, kSecond), static_cast<UINT>(BST_CHECKED));
    // The label's access key hands the focus to the edit that follows it.
    plat::PressAccessKey(u'n');
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kEdit));
    // The focus is in the edit by now, so Enter falls to the default button, OK.
    plat::PressKey(VK_RETURN);
  });
  // Run's return value was dropped, so the result is read from the record of the latest modal run.
  EXPECT_EQ(plat::ModalRuns().back().result, IDOK);
}

TEST_F(OptionsDialog, UndoBringsBackTheTextOfTheLastEmptiedBuffer) {
  Run([&](HWND dialog) {
    HWND edit = GetDlgItem(dialog, kEdit);
    SetDlgItemTextW(dialog, kEdit, u"100");
    // Setting up "100" must not itself be undoable, so the test starts from an empty undo buffer.
    SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    SetFocus(edit);
    // Selecting 0 to -1 takes the whole text, so typing "42" replaces "100".
    SendMessageW(edit, EM_SETSEL, 0, -1);
    plat::TypeText(u"42");
    // Puts the caret behind "42", so "7" makes "427". Moving the caret between the two bursts of
    // typing must not split them into two undo steps.
    SendMessageW(edit, EM_SETSEL, 2, 2);
    plat::TypeText(u"7");
    EXPECT_EQ(plat::WindowText(edit), u"427");
    EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    // The rows run on the same edit in turn: "427" goes back to "100", the next undo swaps it to
    // "427" again, and the third finds an empty buffer and leaves the text alone.
    struct Step {
      bool empty_first;  // EM_EMPTYUNDOBUFFER before the undo
      LRESULT answer;
      std::u16string text;
      std::vector<std::pair<int, UINT>> notifications;
    } steps[] = {
        // All typing since the buffer was emptied is one step.
        {false, TRUE, u"100", {{kEdit, EN_UPDATE}, {kEdit, EN_CHANGE}}},
        // A second undo takes the undo back.
        {false, TRUE, u"427", {{kEdit, EN_UPDATE}, {kEdit, EN_CHANGE}}},
        // Nothing to undo once the buffer is emptied: no change, no notification.
        {true, FALSE, u"427", {}},
    };
    for (const auto& s : steps) {
      if (s.empty_first) SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
      std::size_t from = seen_.commands.size();
      EXPECT_EQ(SendMessageW(edit, EM_UNDO, 0, 0), s.answer);
      EXPECT_EQ(plat::WindowText(edit), s.text);
      EXPECT_EQ(Since(from), s.notifications);
    }
    // WM_SETTEXT empties the buffer too.
    plat::TypeText(u"9");
    // The typed "9" has just filled the undo buffer again, so the FALSE that follows shows that
    // setting the text cleared it.
    SetWindowTextW(edit, u"5");
    EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    // Seven is no button id here, so this result can only come from the script's own EndDialog
    // call.
    EndDialog(dialog, 7);
  });
  EXPECT_EQ(plat::ModalRuns().back().result, 7);
}

TEST_F(OptionsDialog, EnterEscAndTheCloseBox) {
  // Pairs a way of leaving the dialog with the result it must give. The result alone can't tell
  // the last two rows apart, as both give IDCANCEL; the forced flag does, being true just where
  // the disabled Cancel button left nothing to end the dialog.
  struct Case {
    const char* what;
    std::function<void(HWND)> script;
    INT_PTR result;
    bool forced;
  } cases[] = {
      {"Enter in the edit presses the default button", [](HWND) { plat::PressKey(VK_RETURN); }, IDOK, false},
      {"Enter on Cancel presses Cancel",
       [](HWND d) {
         SetFocus(GetDlgItem(d, IDCANCEL));
         plat::PressKey(VK_RETURN);
       },
       IDCANCEL, false},
      {"Esc is IDCANCEL", [](HWND) { plat::PressKey(VK_ESCAPE); }, IDCANCEL, false},
      {"a script that does nothing: the close box", [](HWND) {}, IDCANCEL, false},
      {"a disabled Cancel: nothing ends it", [](HWND d) { EnableWindow(GetDlgItem(d, IDCANCEL), FALSE); }, IDCANCEL,
       true},
  };
  for (const auto& c : cases) {
    // The fixture's record carries over from one run to the next, so each case begins with an
    // empty list.
    seen_.commands.clear();
    EXPECT_EQ(Run(c.script), c.result) << c.what;
    EXPECT_EQ(plat::ModalRuns().back().forced, c.forced) << c.what;
    EXPECT_EQ(plat::ModalRuns().back().caption, u"Options") << c.what;
  }
  // Each run must have used up the script queued for it; one left behind would be played in some
  // later dialog.
  EXPECT_EQ(plat::PendingDialogScripts(), 0u);
}

TEST_F(OptionsDialog, WmInitDialogAnsweringFalseKeepsTheFocusItSet) {
  // Must come before Run, because the procedure reads it while the dialog is being initialised.
  seen_.init_answer = FALSE;
  Run([&](HWND dialog) {
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kSecond));
    EndDialog(dialog, IDOK);
  });
}

TEST_F(OptionsDialog, ItemsAreLaidOutInDialogUnitsOfTheTemplatesFont) {
  // Segoe UI 9 pt at 96 dpi in the font model: em 12, tmHeight 14, and the
  // 52 letters 357 pixels wide: base units 7 x 14.
  struct Case {
    int dpi;
    LONG base_x, base_y;
    RECT mapped;  // MapDialogRect of (60, 10, 160, 24)
    RECT edit;    // the edit at (60, 10), 100 x 14: position and size mapped apart
  } cases[] = {
      {96, 7, 14, {105, 18, 280, 42}, {105, 18, 280, 43}},
      {120, 9, 18, {135, 23, 360, 54}, {135, 23, 360, 55}},   // em 15, tmHeight 18, letters 466 wide
      {144, 10, 22, {150, 28, 400, 66}, {150, 28, 400, 67}},  // em 18, tmHeight 22, letters 537 wide
  };
  for (const auto& c : cases) {
    // The scale has to be set before the dialog is created, since its font and item positions are
    // worked out from it.
    ASSERT_TRUE(plat::SetScreenDpi(c.dpi));
    Run([&](HWND dialog) {
      SIZE units = plat::DialogBaseUnits(dialog);
      EXPECT_EQ(units.cx, c.base_x) << c.dpi;
      EXPECT_EQ(units.cy, c.base_y) << c.dpi;
      RECT r{60, 10, 160, 24};
      ASSERT_TRUE(MapDialogRect(dialog, &r));
      EXPECT_EQ(r.left, c.mapped.left) << c.dpi;
      EXPECT_EQ(r.top, c.mapped.top) << c.dpi;
      EXPECT_EQ(r.right, c.mapped.right) << c.dpi;
      EXPECT_EQ(r.bottom, c.mapped.bottom) << c.dpi;
      RECT window;
      GetWindowRect(GetDlgItem(dialog, kEdit), &window);
      // GetWindowRect answers in screen coordinates. The RECT is passed as two points, its
      // corners, to bring it into the dialog's client coordinates.
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&window), 2);
      EXPECT_EQ(window.left, c.edit.left) << c.dpi;
      EXPECT_EQ(window.top, c.edit.top) << c.dpi;
      EXPECT_EQ(window.right, c.edit.right) << c.dpi;
      EXPECT_EQ(window.bottom, c.edit.bottom) << c.dpi;
      // The template's size is the client area.
      RECT client;
      GetClientRect(dialog, &client);
      // At 96 dpi, 200 x 120 units become 200*7/4 = 350 by 120*14/8 = 210 pixels. Caption and
      // frame come on top of that.
      RECT expected{0, 0, 200, 120};
      MapDialogRect(dialog, &expected);
      EXPECT_EQ(client.right, expected.right) << c.dpi;
      EXPECT_EQ(client.bottom, expected.bottom) << c.dpi;
      EndDialog(dialog, IDOK);
    });
  }
  // Without a template font: the system font's 8 x 16.
  plat::SetScreenDpi(96);
  EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(8, 16));
}

// Builds one dialog in the extended and the classic layout and parses each back. One item names
// its class and title by number, the other by text, so both encodings are covered.
TEST(DialogTemplates, BothBinaryFormsRoundTrip) {
  plat::DialogTemplateData d;
  // DS_SETFONT announces the font fields in a template; without it the face and point size would
  // have no place in the binary form.
  d.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  d.x = 1;
  d.y = 2;
  d.cx = 300;
  d.cy = 200;
  d.title = u"Paper";
  d.point_size = 9;
  // Not compared after parsing, because the classic layout has no field for the weight.
  d.weight = FW_NORMAL;
  d.face = u"MS Shell Dlg";
  plat::DialogItemTemplate item;
  item.style = WS_CHILD | SS_ICON;
  item.id = 3045;
  item.window_class = plat::TextOrOrdinal::Ordinal(0x82);
  item.title = plat::TextOrOrdinal::Ordinal(28709);
  item.x = 5;
  item.cx = 20;
  item.cy = 20;
  d.items.push_back(item);
  // The same item is reused, so its style, id and position carry over and just the class, title
  // and creation data change.
  item.window_class = plat::TextOrOrdinal::Text(u"SysTreeView32");
  item.title = plat::TextOrOrdinal::Text(u"");
  item.creation_data = {1, 2, 3};
  d.items.push_back(item);
  for (bool extended : {true, false}) {
    d.extended = extended;
    auto bytes = plat::BuildDialogTemplate(d);
    auto back = plat::ParseDialogTemplate(bytes.data(), bytes.size());
    ASSERT_TRUE(back) << extended;
    EXPECT_EQ(back->extended, extended);
    EXPECT_EQ(back->title, u"Paper");
    EXPECT_EQ(back->face, u"MS Shell Dlg");
    EXPECT_EQ(back->point_size, 9);
    ASSERT_EQ(back->items.size(), 2u);
    EXPECT_TRUE(back->items[0].title.is_ordinal);
    EXPECT_EQ(back->items[0].title.ordinal, 28709);
    EXPECT_EQ(back->items[0].id, 3045u);
    EXPECT_EQ(back->items[1].window_class.text, u"SysTreeView32");
    EXPECT_EQ(back->items[1].creation_data, (std::vector<BYTE>{1, 2, 3}));
    // Every shortened copy is refused, none read past its end.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
      EXPECT_FALSE(plat::ParseDialogTemplate(bytes.data(), cut)) << extended << " cut at " << cut;
  }
  // DLGTEMPLATEEX starts 1, 0xFFFF; the classic form with its style.
  d.extended = true;
  // The two leading 16-bit words are stored low byte first, so 1 sits in byte 0 and 0xFFFF fills
  // bytes 2 and 3.
  auto ex = plat::BuildDialogTemplate(d);
  EXPECT_EQ(ex[0], 1);
  EXPECT_EQ(ex[2], 0xFF);
  EXPECT_EQ(ex[3], 0xFF);
}

// A dialog's style as names and numbers joined by "|", the values taken from
// the system headers' numbers; names match with their case only.
TEST(DialogTemplates, StyleNamesGiveTheirValues) {
  // The expected value is the OR of the parts: "12 | WS_GROUP" is decimal 12, or 0xC, with
  // 0x00020000, giving 0x0002000C. Rows that must be refused cover wrong case, empty parts,
  // unknown names and a missing separator; their value isn't used.
  struct Case {
    const char* style;
    bool ok;
    DWORD value;
  } cases[] = {
      {"WS_CHILD | WS_VISIBLE | BS_GROUPBOX", true, 0x50000007},
      {"WS_POPUP|WS_CAPTION", true, 0x80C00000},
      {"  WS_CHILD  |\\tWS_TABSTOP | 0x0026 ", true, 0x40010026},  // a tab, escaped in JSON
      {"CBS_DROPDOWNLIST | WS_VSCROLL", true, 0x00200003},
      {"SBS_VERT", true, 0x00000001},
      {"12 | WS_GROUP", true, 0x0002000C},
      {"ES_NUMBER | LBS_STANDARD", true, 0x00A02003},
      {"WS_EX_CLIENTEDGE | DS_FIXEDSYS", true, 0x00000208},
      {"ws_child", false, 0},
      {"WS_CHILD |", false, 0},
      {"WS_CHILD || WS_VISIBLE", false, 0},
      {"WS_CHILDX", false, 0},
      {"WS_CHILD WS_VISIBLE", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    // The style is pasted into the JSON text unescaped, so a backslash in a row is read by the
    // JSON parser: the row with \\t holds a backslash and a t here and becomes a tab there.
    const std::string json = std::string(R"({"format": "qv-resources", "dialogs": {"5": {"rect": [0, 0, 10, 10], )") +
                             R"("style": ")" + c.style + R"("}}})";
    std::string error;
    auto file = plat::ResourceFile::Parse(json, {}, &error);
    ASSERT_EQ(file.has_value(), c.ok) << error;
    if (!c.ok) {
      // A refusal has to name the offending field, not merely fail.
      EXPECT_NE(error.find("style"), std::string::npos) << error;
      continue;
    }
    ASSERT_EQ(file->Resources().size(), 1u);
    const auto& data = file->Resources()[0].data;
    // The style is read from the binary template the JSON was turned into, so both conversions are
    // tested at once.
    auto dialog = plat::ParseDialogTemplate(data.data(), data.size());
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->style, c.value);
  }
}

TEST(DialogTemplates, BadJsonDialogsAreRefusedWithAReason) {
  // Each row breaks one thing: a rect of three numbers, an unknown style, an item with no rect, a
  // font with no face, and a width of 99999, which doesn't fit a template's 16-bit size.
  struct Case {
    const char* dialog;
    const char* reason;
  } cases[] = {
      {R"({"rect": [0, 0, 10]})", "rect"},
      {R"({"rect": [0, 0, 10, 10], "style": "WS_CHILD | NO_SUCH_STYLE"})", "style"},
      {R"({"rect": [0, 0, 10, 10], "items": [{"class": "Button"}]})", "rect"},
      {R"({"rect": [0, 0, 10, 10], "font": {"size": 9}})", "font"},
      {R"({"rect": [0, 0, 99999, 10]})", "rect"},
  };
  for (const auto& c : cases) {
    std::string json = std::string(R"({"format": "qv-resources", "dialogs": {"5": )") + c.dialog + "}}";
    std::string error;
    EXPECT_FALSE(plat::ResourceFile::Parse(json, {}, &error)) << c.dialog;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // A missing template: DialogBoxParamW fails with -1.
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(555), nullptr, OptionsProc, 0), -1);
}

}  // namespace
