#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/compstui.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/prsht.h"
#include "platform/user.h"
#include "platform/window.h"

namespace {

const char kPages[] = R"({
  "format": "qv-resources",
  "dialogs": {
    "200": { "caption": "Template A", "rect": [0, 0, 200, 100], "style": "WS_CHILD | DS_SETFONT",
             "font": { "size": 8, "face": "MS Shell Dlg" },
             "items": [ { "class": "Edit", "id": 10, "rect": [5, 5, 80, 12],
                          "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP" } ] },
    "201": { "caption": "Template B", "rect": [0, 0, 240, 150], "style": "WS_CHILD | DS_SETFONT",
             "font": { "size": 8, "face": "MS Shell Dlg" },
             "items": [ { "class": "Button", "id": 11, "text": "&Duplex", "rect": [5, 5, 80, 10],
                          "style": "WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX" } ] }
  }
})";

// A page as the plug-in gives it: the structure with data of its own after it.
struct PageInfo {
  PROPSHEETPAGEW psp;
  int marker;
};

struct Event {
  int page;
  UINT code;
  LPARAM lparam;
  bool operator==(const Event& o) const { return page == o.page && code == o.code && lparam == o.lparam; }
};

std::vector<Event>* g_events = nullptr;
std::map<std::pair<int, UINT>, LRESULT>* g_answers = nullptr;  // (page, code) -> DWLP_MSGRESULT
std::vector<const PageInfo*> g_init_copies;

INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* copy = reinterpret_cast<const PageInfo*>(lparam);
    g_init_copies.push_back(copy);
    SetWindowLongPtrW(page, DWLP_USER, copy->psp.lParam);
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto* nm = reinterpret_cast<const PSHNOTIFY*>(lparam);
    int id = static_cast<int>(GetWindowLongPtrW(page, DWLP_USER));
    if (g_events) g_events->push_back(Event{id, nm->hdr.code, nm->lParam});
    LRESULT answer = 0;
    if (g_answers) {
      auto it = g_answers->find({id, nm->hdr.code});
      if (it != g_answers->end()) answer = it->second;
    }
    SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
    return TRUE;
  }
  return FALSE;
}

class PropertySheet : public testing::Test {
 protected:
  void SetUp() override {
    auto file = plat::ResourceFile::Parse(kPages);
    ASSERT_TRUE(file);
    plat::SetExecutableResources(*file);
    g_events = &events_;
    g_answers = &answers_;
    g_init_copies.clear();
    for (int i = 0; i < 2; ++i) {
      PageInfo& p = pages_[i];
      p = PageInfo{};
      p.psp.dwSize = sizeof(PageInfo);
      p.psp.dwFlags = PSP_USETITLE;
      p.psp.pszTemplate = MAKEINTRESOURCEW(200 + i);
      p.psp.pszTitle = i == 0 ? u"First" : u"Second";
      p.psp.pfnDlgProc = PageProc;
      p.psp.lParam = i;
      p.marker = 4200 + i;
    }
  }
  void TearDown() override {
    g_events = nullptr;
    g_answers = nullptr;
  }

  INT_PTR Run(DWORD flags, UINT start, std::function<void(HWND)> script) {
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | flags;
    h.pszCaption = u"Printing Preferences";
    h.nPages = 2;
    h.nStartPage = start;
    h.ppsp = &pages_[0].psp;
    plat::QueueDialogScript(std::move(script));
    return PropertySheetW(&h);
  }

  std::vector<Event> Take() {
    std::vector<Event> out;
    out.swap(events_);
    return out;
  }

  PageInfo pages_[2];
  std::vector<Event> events_;
  std::map<std::pair<int, UINT>, LRESULT> answers_;
};

TEST_F(PropertySheet, PagesAreMadeWhenShownAndHearTheNotificationsInOrder) {
  INT_PTR result = Run(0, 1, [&](HWND sheet) {
    // Only the start page exists, and it came up first.
    EXPECT_EQ(Take(), (std::vector<Event>{{1, PSN_SETACTIVE, 0}}));
    EXPECT_EQ(plat::PropertySheetPageWindow(sheet, 0), nullptr);
    HWND second = plat::PropertySheetPageWindow(sheet, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), second);
    // The tabs carry the PSP_USETITLE titles.
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    WCHAR text[32] = {};
    TCITEMW item{TCIF_TEXT, 0, 0, text, 32, 0, 0};
    SendMessageW(tab, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::u16string(text), u"First");
    // WM_INITDIALOG carried the sheet's copy of the page, with the caller's data after it.
    ASSERT_EQ(g_init_copies.size(), 1u);
    EXPECT_NE(g_init_copies[0], &pages_[1]);
    EXPECT_EQ(g_init_copies[0]->marker, 4201);
    EXPECT_EQ(g_init_copies[0]->psp.lParam, 1);
    // A tab click: the current page is left, the other made and shown.
    plat::ClickTab(tab, 0);
    EXPECT_EQ(Take(), (std::vector<Event>{{1, PSN_KILLACTIVE, 0}, {0, PSN_SETACTIVE, 0}}));
    EXPECT_EQ(plat::PropertySheetCurrentPage(sheet), 0);
    EXPECT_TRUE(IsWindowVisible(plat::PropertySheetPageWindow(sheet, 0)));
    EXPECT_FALSE(IsWindowVisible(second));
    // Apply comes on with PSM_CHANGED.
    EXPECT_FALSE(plat::PropertySheetApplyEnabled(sheet));
    SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(plat::PropertySheetPageWindow(sheet, 0)), 0);
    EXPECT_TRUE(plat::PropertySheetApplyEnabled(sheet));
    // OK: the current page is left, then every page made applies (lParam TRUE).
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_EQ(Take(), (std::vector<Event>{{0, PSN_KILLACTIVE, 0}, {0, PSN_APPLY, TRUE}, {1, PSN_APPLY, TRUE}}));
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(plat::ModalRuns().back().kind, u"property sheet");
  EXPECT_EQ(plat::ModalRuns().back().caption, u"Printing Preferences");
}

TEST_F(PropertySheet, KillActiveInvalidNoChangePageKeepsTheSheetOnThatPage) {
  answers_[{1, PSN_KILLACTIVE}] = PSNRET_INVALID_NOCHANGEPAGE;
  INT_PTR result = Run(0, 1, [&](HWND sheet) {
    Take();
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    struct Case {
      const char* what;
      std::function<void()> act;
    } cases[] = {
        {"PSM_SETCURSEL", [&] { EXPECT_FALSE(SendMessageW(sheet, PSM_SETCURSEL, 0, 0)); }},
        {"a tab click", [&] { plat::ClickTab(tab, 0); }},
        {"OK", [&] { SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0); }},
    };
    for (const auto& c : cases) {
      c.act();
      EXPECT_EQ(Take(), (std::vector<Event>{{1, PSN_KILLACTIVE, 0}})) << c.what;
      EXPECT_EQ(plat::PropertySheetCurrentPage(sheet), 1) << c.what;
      EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1) << c.what;
      EXPECT_EQ(plat::PropertySheetPageWindow(sheet, 0), nullptr) << c.what;
    }
    // Cancel asks the current page, then resets every page made.
    plat::PressKey(VK_ESCAPE);
    EXPECT_EQ(Take(), (std::vector<Event>{{1, PSN_QUERYCANCEL, 0}, {1, PSN_RESET, FALSE}}));
  });
  EXPECT_EQ(result, 0);
}

TEST_F(PropertySheet, TheAnswersToPsnApply) {
  struct Case {
    LRESULT first_page_answer;
    bool ended;
    int current_after;
  } cases[] = {
      {PSNRET_NOERROR, true, 1},
      {PSNRET_INVALID, false, 0},               // the sheet goes back to the page that refused
      {PSNRET_INVALID_NOCHANGEPAGE, false, 1},  // the sheet stays where it was
  };
  for (const auto& c : cases) {
    answers_.clear();
    answers_[{0, PSN_APPLY}] = c.first_page_answer;
    Run(0, 0, [&](HWND sheet) {
      SendMessageW(sheet, PSM_SETCURSEL, 1, 0);  // both pages made, the second current
      Take();
      SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
      std::vector<Event> expected = {{1, PSN_KILLACTIVE, 0}, {0, PSN_APPLY, TRUE}};
      if (c.ended) expected.push_back({1, PSN_APPLY, TRUE});
      if (c.current_after == 0) expected.push_back({0, PSN_SETACTIVE, 0});
      EXPECT_EQ(Take(), expected) << c.first_page_answer;
      EXPECT_EQ(IsWindowVisible(sheet) != FALSE, !c.ended) << c.first_page_answer;
      if (!c.ended) {
        EXPECT_EQ(plat::PropertySheetCurrentPage(sheet), c.current_after) << c.first_page_answer;
        answers_.clear();
        SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      }
    });
    EXPECT_EQ(plat::ModalRuns().back().result, c.ended ? 1 : 0) << c.first_page_answer;
  }
}

TEST_F(PropertySheet, ApplyKeepsTheSheetAndNoApplyNowHasNoButton) {
  INT_PTR result = Run(0, 0, [&](HWND sheet) {
    Take();
    HWND page = plat::PropertySheetPageWindow(sheet, 0);
    SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    plat::Click(GetDlgItem(sheet, ID_APPLY_NOW));
    EXPECT_EQ(Take(), (std::vector<Event>{{0, PSN_KILLACTIVE, 0}, {0, PSN_APPLY, FALSE}}));
    EXPECT_FALSE(plat::PropertySheetApplyEnabled(sheet));
    EXPECT_TRUE(IsWindowVisible(sheet));
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  EXPECT_EQ(result, 1);  // an Apply succeeded
  Run(PSH_NOAPPLYNOW, 0, [&](HWND sheet) {
    EXPECT_EQ(GetDlgItem(sheet, ID_APPLY_NOW), nullptr);
    EXPECT_NE(GetDlgItem(sheet, IDOK), nullptr);
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
}

// ---------------------------------------------------------------------------
// The common property-sheet service with an item tree
// ---------------------------------------------------------------------------
struct TreeCalls {
  std::vector<WORD> reasons;
  std::vector<const OPTITEM*> items;
  std::vector<LONG> old_sels;
  std::vector<LONG> sels_seen;
  ULONG_PTR user_data = 0;
  HWND dialog = nullptr;
  OPTITEM* follower = nullptr;  // changed by the callback when line 1 changes
  plat::ComPropSheetHost* host = nullptr;
  HANDLE page_handle = nullptr;
  int applies = 0;
};
TreeCalls* g_tree = nullptr;

LONG CALLBACK TreeCallback(PCPSUICBPARAM p) {
  TreeCalls& t = *g_tree;
  t.reasons.push_back(p->Reason);
  t.items.push_back(p->pCurItem);
  t.old_sels.push_back(p->OldSel);
  t.sels_seen.push_back(p->pCurItem ? p->pCurItem->Sel : -99);
  t.user_data = p->UserData;
  t.dialog = p->hDlg;
  switch (p->Reason) {
    case CPSUICB_REASON_SEL_CHANGED:
      t.follower->Sel = 7;
      t.follower->Flags |= OPTIF_CHANGED;
      return CPSUICB_ACTION_OPTIF_CHANGED;
    case CPSUICB_REASON_APPLYNOW: {
      LONG_PTR r = plat::ComPropSheetHost::Function()(t.host->Handle(), CPSFUNC_SET_RESULT,
                                                      reinterpret_cast<LPARAM>(t.page_handle), CPSUI_OK);
      EXPECT_EQ(r, 1);
      return ++t.applies == 1 ? CPSUICB_ACTION_NO_APPLY_EXIT : CPSUICB_ACTION_ITEMS_APPLIED;
    }
    default:
      return CPSUICB_ACTION_NONE;
  }
}

// The item tree of one page over the lines.
COMPROPSHEETUI TreeSheet(OPTITEM* items, WORD count, DLGPAGE* page, WCHAR* caller, _CPSUICALLBACK callback) {
  COMPROPSHEETUI ui{};
  ui.cbSize = sizeof ui;
  ui.pCallerName = caller;
  ui.pfnCallBack = callback;
  ui.pOptItem = items;
  ui.cOptItem = count;
  ui.pDlgPage = page;
  ui.cDlgPage = 1;
  ui.CallerVersion = 0x100;
  ui.OptItemVersion = 0x100;
  return ui;
}

TEST(ItemTreePage, TheCallbackSeesTheLineATestChanged) {
  plat::ComPropSheetHost host;
  TreeCalls calls;
  g_tree = &calls;
  calls.host = &host;
  WCHAR a4[] = u"A4", letter[] = u"Letter", legal[] = u"Legal", copies_unit[] = u"";
  OPTPARAM papers[3] = {{48, 0, 0, a4, 0, 0, {}}, {48, 0, 0, letter, 0, 0, {}}, {48, 0, 0, legal, 0, 0, {}}};
  OPTPARAM range[2] = {{48, 0, 0, copies_unit, 0, 0, {}}, {48, 0, 0, nullptr, 1, 999, {}}};
  OPTTYPE list{48, TVOT_COMBOBOX, 0, 3, 0, papers, 0, {}, {}};
  OPTTYPE updown{48, TVOT_UDARROW, 0, 2, 0, range, 0, {}, {}};
  WCHAR heading[] = u"Paper/Output", paper[] = u"Paper Size", copies[] = u"Copies", locked[] = u"Locked";
  OPTITEM items[4] = {};
  items[0] = OPTITEM{88, 1, 0, OPTIF_CALLBACK, 0, heading, {64077}, {nullptr}, nullptr, 0, 0, 0, 0, nullptr, {}};
  items[1] = OPTITEM{88, 2, 0, OPTIF_CALLBACK, 0, paper, {0}, {nullptr}, &list, 0, 0, 0, 0, nullptr, {}};
  items[2] = OPTITEM{88, 2, 0, OPTIF_CALLBACK, 0, copies, {1}, {nullptr}, &updown, 0, 0, 0, 0, nullptr, {}};
  items[3] =
      OPTITEM{88, 2, 0, OPTIF_CALLBACK | OPTIF_DISABLED, 0, locked, {0}, {nullptr}, &list, 0, 0, 0, 0, nullptr, {}};
  calls.follower = &items[2];
  WCHAR tab[] = u"Advanced", caller[] = u"";
  DLGPAGE dlgpage{40, 0, nullptr, tab, 0, {DP_STD_TREEVIEWPAGE}};
  COMPROPSHEETUI ui = TreeSheet(items, 4, &dlgpage, caller, TreeCallback);
  ui.Flags = CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK;
  ui.UserData = 0x77;
  ui.IconID = 64062;

  auto service = plat::ComPropSheetHost::Function();
  auto file = plat::ResourceFile::Parse(kPages);
  plat::SetExecutableResources(*file);
  PROPSHEETPAGEW plain{};
  plain.dwSize = sizeof plain;
  plain.dwFlags = PSP_USETITLE;
  plain.pszTemplate = MAKEINTRESOURCEW(200);
  plain.pszTitle = u"Layout";
  plain.pfnDlgProc = PageProc;
  ASSERT_NE(service(host.Handle(), CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&plain), 0), 0);
  LONG added = 0;
  LONG_PTR tree_page = service(host.Handle(), CPSFUNC_ADD_PCOMPROPSHEETUIW, reinterpret_cast<LPARAM>(&ui),
                               reinterpret_cast<LPARAM>(&added));
  ASSERT_NE(tree_page, 0);
  EXPECT_EQ(added, 1);
  calls.page_handle = reinterpret_cast<HANDLE>(tree_page);
  EXPECT_EQ(service(host.Handle(), CPSFUNC_SET_HSTARTPAGE, tree_page, 0), 1);
  EXPECT_EQ(service(host.Handle(), CPSFUNC_GET_PAGECOUNT, 0, 0), 2);
  EXPECT_EQ(service(host.Handle(), CPSFUNC_SET_RESULT, 12345, CPSUI_OK), -1);  // no such page
  COMPROPSHEETUI wrong = ui;
  wrong.cbSize = 64;
  EXPECT_EQ(service(host.Handle(), CPSFUNC_ADD_PCOMPROPSHEETUIW, reinterpret_cast<LPARAM>(&wrong), 0), -1);

  plat::QueueDialogScript([&](HWND sheet) {
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_NE(plat::PageTreeView(page), nullptr);
    EXPECT_EQ(plat::WindowClassName(plat::PageTreeView(page)), u"SysTreeView32");
    EXPECT_EQ(calls.reasons, std::vector<WORD>{CPSUICB_REASON_SETACTIVE});
    HWND tree = plat::PageTreeView(page);
    EXPECT_EQ(plat::TreeItemText(tree, plat::OptItemTreeLine(page, 1)), u"Paper Size: A4");
    EXPECT_EQ(plat::TreeItemText(tree, plat::OptItemTreeLine(page, 2)), u"Copies: 1");
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT,
                                                       reinterpret_cast<LPARAM>(plat::OptItemTreeLine(page, 1)))),
              plat::OptItemTreeLine(page, 0));
    calls.reasons.clear();
    calls.items.clear();
    calls.old_sels.clear();
    calls.sels_seen.clear();

    // The user picks "Legal" for the paper size.
    EXPECT_EQ(plat::SelectOptItem(page, 1, 2), CPSUICB_ACTION_OPTIF_CHANGED);
    ASSERT_EQ(calls.reasons, std::vector<WORD>{CPSUICB_REASON_SEL_CHANGED});
    EXPECT_EQ(calls.items[0], &items[1]);
    EXPECT_EQ(calls.old_sels[0], 0);
    EXPECT_EQ(calls.sels_seen[0], 2);
    EXPECT_EQ(calls.user_data, 0x77u);
    EXPECT_EQ(calls.dialog, page);
    // The line the callback flagged was drawn again, and its flag cleared.
    EXPECT_EQ(plat::TreeItemText(tree, plat::OptItemTreeLine(page, 1)), u"Paper Size: Legal");
    EXPECT_EQ(plat::TreeItemText(tree, plat::OptItemTreeLine(page, 2)), u"Copies: 7");
    EXPECT_EQ(plat::OptItemRedraws(page, 2), 1);
    EXPECT_EQ(plat::OptItemRedraws(page, 1), 0);
    EXPECT_FALSE(items[2].Flags & OPTIF_CHANGED);
    EXPECT_TRUE(plat::PropertySheetApplyEnabled(sheet));

    // Changes a line cannot take.
    EXPECT_EQ(plat::SelectOptItem(page, 1, 3), -1);     // no fourth paper size
    EXPECT_EQ(plat::SelectOptItem(page, 2, 1000), -1);  // above the range
    EXPECT_EQ(plat::SelectOptItem(page, 3, 1), -1);     // a disabled line
    EXPECT_EQ(plat::PushOptItem(page, 1), -1);          // not a push button
    EXPECT_EQ(calls.reasons.size(), 1u);

    // A line that gets the focus.
    plat::FocusOptItem(page, 2);
    EXPECT_EQ(calls.reasons.back(), CPSUICB_REASON_OPTITEM_SETFOCUS);
    EXPECT_EQ(calls.items.back(), &items[2]);

    // OK: the first APPLYNOW answers NO_APPLY_EXIT, so the sheet stays.
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_EQ(calls.reasons.back(), CPSUICB_REASON_APPLYNOW);
    EXPECT_TRUE(IsWindowVisible(sheet));
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
  });
  EXPECT_EQ(host.Run(nullptr, u"Printer Properties"), 1);
  EXPECT_EQ(calls.applies, 2);
  auto results = host.Results();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].first, calls.page_handle);
  EXPECT_EQ(results[0].second, CPSUI_OK);
  g_tree = nullptr;
}

// ---------------------------------------------------------------------------
// A sheet function added to the service
// ---------------------------------------------------------------------------
struct SheetFunctionCalls {
  std::vector<WORD> reasons;
  std::vector<LPARAM> lparams;
  std::vector<std::pair<HANDLE, LRESULT>> results;  // what each SET_RESULT carried
  std::vector<ULONG_PTR> user_data_seen;
  HANDLE page = nullptr;  // the page the function added
  LPARAM init = 0;
  LONG init_answer = 1;
};
SheetFunctionCalls* g_sheet = nullptr;

// The page reports its result to the service on PSN_APPLY, as a plug-in's
// pages do.
INT_PTR CALLBACK ResultPageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == PSN_APPLY) {
    plat::ComPropSheetHost::Function()(g_sheet->init == 0 ? nullptr : reinterpret_cast<HANDLE>(g_sheet->init),
                                       CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(g_sheet->page), CPSUI_OK);
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

LONG CALLBACK SheetFunction(PPROPSHEETUI_INFO info, LPARAM lparam) {
  SheetFunctionCalls& calls = *g_sheet;
  calls.reasons.push_back(info->Reason);
  calls.lparams.push_back(lparam);
  calls.user_data_seen.push_back(info->UserData);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      EXPECT_EQ(info->Version, PROPSHEETUI_INFO_VERSION);
      EXPECT_EQ(info->lParamInit, 0x5150);
      info->UserData = 0xABC;
      // The service handle is what the page needs for its result.
      calls.init = reinterpret_cast<LPARAM>(info->hComPropSheet);
      PROPSHEETPAGEW psp{};
      psp.dwSize = sizeof psp;
      psp.pszTemplate = MAKEINTRESOURCEW(200);
      psp.pfnDlgProc = ResultPageProc;
      calls.page = reinterpret_cast<HANDLE>(
          info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&psp), 0));
      return calls.init_answer;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lparam);
      EXPECT_EQ(result->cbSize, sizeof(SETRESULT_INFO));
      calls.results.emplace_back(result->hSetResult, result->Result);
      return 1;
    }
    default:
      return 1;
  }
}

// OK sends the page's result up to the function that added it, then
// DESTROY with 1; Cancel sends no result and DESTROY with 0.
TEST(SheetFunction, HearsInitTheResultsOfItsPagesAndDestroy) {
  auto file = plat::ResourceFile::Parse(kPages);
  plat::SetExecutableResources(*file);
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    SheetFunctionCalls calls;
    g_sheet = &calls;
    plat::ComPropSheetHost host;
    auto service = plat::ComPropSheetHost::Function();
    ASSERT_NE(service(host.Handle(), CPSFUNC_ADD_PFNPROPSHEETUIW, reinterpret_cast<LPARAM>(&SheetFunction), 0x5150), 0);
    EXPECT_EQ(calls.reasons, std::vector<WORD>{PROPSHEETUI_REASON_INIT});
    ASSERT_NE(calls.page, nullptr);
    ASSERT_EQ(host.Pages().size(), 1u);
    plat::QueueDialogScript(
        [ok](HWND sheet) { SendMessageW(sheet, PSM_PRESSBUTTON, ok ? PSBTN_OK : PSBTN_CANCEL, 0); });
    EXPECT_EQ(host.Run(nullptr, u"Sheet"), ok ? 1 : 0);
    const std::vector<WORD> expected =
        ok ? std::vector<WORD>{PROPSHEETUI_REASON_INIT, PROPSHEETUI_REASON_SET_RESULT, PROPSHEETUI_REASON_DESTROY}
           : std::vector<WORD>{PROPSHEETUI_REASON_INIT, PROPSHEETUI_REASON_DESTROY};
    EXPECT_EQ(calls.reasons, expected);
    EXPECT_EQ(calls.lparams.back(), ok ? 1 : 0) << "DESTROY says how the sheet closed";
    EXPECT_EQ(calls.user_data_seen.back(), 0xABCu) << "the block is kept between calls";
    if (ok) {
      ASSERT_EQ(calls.results.size(), 1u);
      EXPECT_EQ(calls.results[0].first, calls.page);
      EXPECT_EQ(calls.results[0].second, CPSUI_OK);
    }
    EXPECT_EQ(host.Results().size(), ok ? 1u : 0u);
  }
  g_sheet = nullptr;
}

// A function that refuses INIT is not added and hears nothing more.
TEST(SheetFunction, RefusingInitDropsIt) {
  SheetFunctionCalls calls;
  calls.init_answer = 0;
  g_sheet = &calls;
  auto file = plat::ResourceFile::Parse(kPages);
  plat::SetExecutableResources(*file);
  {
    plat::ComPropSheetHost host;
    EXPECT_EQ(plat::ComPropSheetHost::Function()(host.Handle(), CPSFUNC_ADD_PFNPROPSHEETUIW,
                                                 reinterpret_cast<LPARAM>(&SheetFunction), 0x5150),
              0);
  }
  EXPECT_EQ(calls.reasons, std::vector<WORD>{PROPSHEETUI_REASON_INIT});
  g_sheet = nullptr;

LONG CALLBACK QuietCallback(PCPSUICBPARAM) { return CPSUICB_ACTION_NONE; }

// What a subclass of the service's push button sees of its placing.
UINT g_show_window_moves = 0;
LRESULT CALLBACK WatchPlacing(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  if (message == WM_WINDOWPOSCHANGING && (reinterpret_cast<const WINDOWPOS*>(lparam)->flags & SWP_SHOWWINDOW))
    ++g_show_window_moves;
  return DefSubclassProc(window, message, wparam, lparam);
}

TEST(ItemTreePage, ThePushButtonStandsOnItsFocusedLineOnly) {
  plat::ComPropSheetHost host;
  WCHAR a4[] = u"A4", letter[] = u"Letter", caption[] = u"";
  OPTPARAM papers[2] = {{48, 0, 0, a4, 0, 0, {}}, {48, 0, 0, letter, 0, 0, {}}};
  OPTPARAM push[1] = {{48, PUSHBUTTON_TYPE_CALLBACK, 0, caption, 0, 0, {}}};
  OPTTYPE list{48, TVOT_COMBOBOX, 0, 2, 0, papers, 0, {}, {}};
  OPTTYPE button_type{48, TVOT_PUSHBUTTON, 0, 1, 0, push, 0, {}, {}};
  WCHAR heading[] = u"Paper/Output", paper[] = u"Paper Size", features[] = u"Printer Features";
  OPTITEM items[3] = {};
  items[0] = OPTITEM{88, 1, 0, OPTIF_CALLBACK, 0, heading, {64077}, {nullptr}, nullptr, 0, 0, 0, 0, nullptr, {}};
  items[1] = OPTITEM{88, 2, 0, OPTIF_CALLBACK, 0, paper, {0}, {nullptr}, &list, 0, 0, 0, 0, nullptr, {}};
  items[2] = OPTITEM{88, 2, 0, OPTIF_CALLBACK, 0, features, {0}, {nullptr}, &button_type, 0, 0, 0, 0, nullptr, {}};
  WCHAR tab[] = u"Advanced", caller[] = u"";
  DLGPAGE dlgpage{40, 0, nullptr, tab, 0, {DP_STD_TREEVIEWPAGE}};
  COMPROPSHEETUI ui = TreeSheet(items, 3, &dlgpage, caller, QuietCallback);
  LONG added = 0;
  ASSERT_NE(plat::ComPropSheetHost::Function()(host.Handle(), CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                               reinterpret_cast<LPARAM>(&ui), reinterpret_cast<LPARAM>(&added)),
            0);
  g_show_window_moves = 0;
  plat::QueueDialogScript([&](HWND sheet) {
    HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    HWND tree = plat::PageTreeView(page);
    HWND button = GetDlgItem(page, 0x2001);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(SetWindowSubclass(button, WatchPlacing, 1, 0));
    EXPECT_FALSE(IsWindowVisible(button)) << "no line has the focus";
    // On the push-button line: shown by SWP_SHOWWINDOW, right of the line's
    // text, on the line, inside the tree.
    plat::FocusOptItem(page, 2);
    EXPECT_TRUE(IsWindowVisible(button));
    EXPECT_EQ(g_show_window_moves, 1u);
    EXPECT_EQ(plat::WindowText(button), u"Printer Features");
    RECT line{};
    HTREEITEM handle = plat::OptItemTreeLine(page, 2);
    std::memcpy(&line, &handle, sizeof handle);
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&line)));
    MapWindowPoints(tree, nullptr, reinterpret_cast<POINT*>(&line), 2);
    RECT placed{}, tree_frame{};
    GetWindowRect(button, &placed);
    GetWindowRect(tree, &tree_frame);
    EXPECT_GT(placed.left, line.right);
    EXPECT_EQ(placed.top, line.top);
    EXPECT_EQ(placed.bottom, line.bottom);
    EXPECT_LE(placed.bottom, tree_frame.bottom);
    RECT width{0, 0, 100, 14};
    MapDialogRect(page, &width);
    EXPECT_EQ(placed.right - placed.left, width.right);
    // Another line hides it.
    plat::FocusOptItem(page, 1);
    EXPECT_FALSE(IsWindowVisible(button));
    RemoveWindowSubclass(button, WatchPlacing, 1);
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  host.Run(nullptr, u"Printer Properties");
}

}  // namespace
