/*
 * Drives menus, common dialogs, HTML Help, shell launches and activation contexts with no user
 * present. Where a choice is needed, the test queues the answer first, makes the Windows call,
 * then checks both the return value and the record that the platform layer kept. Records add up
 * over the calls of a test, failed ones included, so their order and number matter to the later
 * checks. Activation contexts need no queued answer; they are checked through the current context
 * and a log of events.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/actctx.h"
#include "platform/commdlg.h"
#include "platform/htmlhelp.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/user.h"

namespace {

// Returns a new visible popup window on each call. The class is looked up before it is registered,
// so a second call does not try to register the same name again.
HWND Owner() {
  static const WNDCLASSEXW wc = [] {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = DefWindowProcW;
    c.lpszClassName = u"QvServicesOwner";
    return c;
  }();
  WNDCLASSEXW info;
  if (!GetClassInfoExW(nullptr, wc.lpszClassName, &info)) RegisterClassExW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                         nullptr, nullptr);
}

TEST(Menus, APopupMenuAnswersWhatTheTestChose) {
  HWND owner = Owner();
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 101, u"&Help");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | MF_GRAYED, 102, u"Defaults");
  AppendMenuW(sub, MF_STRING | MF_CHECKED, 201, u"A4");
  // The sub-menu's handle takes the place of the command id, so the checks below reach this line
  // by position.
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Paper");
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE;
  info.wID = 103;
  info.fState = MFS_CHECKED;
  info.dwTypeData = const_cast<LPWSTR>(u"Versions");
  // TRUE makes the 0 a position, so item 103 goes in front and the others move down by one:
  // "&Help" to index 1 and the paper line to index 4. The checks by position depend on this.
  EXPECT_TRUE(InsertMenuItemW(menu, 0, TRUE, &info));
  EXPECT_EQ(GetMenuItemCount(menu), 5);
  EXPECT_EQ(GetMenuState(menu, 103, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(menu, 102, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  // For a line with a sub-menu, the low byte holds the flags and the next byte the number of items
  // in the sub-menu, here one.
  EXPECT_EQ(GetMenuState(menu, 4, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (1 << 8)));
  EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuState(menu, 201, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));  // found in the sub-menu
  EXPECT_EQ(GetSubMenu(menu, 4), sub);
  // The answer is the command id the user is taken to pick, and the result is what TrackPopupMenu
  // must return: the id itself under TPM_RETURNCMD, otherwise plain success.
  struct Case {
    UINT answer;
    UINT flags;
    BOOL result;
  } cases[] = {
      {101, TPM_RETURNCMD | TPM_RIGHTBUTTON, 101},
      {201, TPM_RETURNCMD, 201},  // a line of the sub-menu
      {102, TPM_RETURNCMD, 0},    // grayed: the menu is dismissed
      {0, TPM_RETURNCMD, 0},
      {103, 0, TRUE},  // without TPM_RETURNCMD the command is posted
  };
  for (const auto& c : cases) {
    plat::QueuePopupMenuAnswers({c.answer});
    // Without this the log would still hold the menu messages of earlier rounds, and the
    // comparison with exactly three would fail.
    plat::ClearMessageLogs();
    EXPECT_EQ(TrackPopupMenu(menu, c.flags, 40, 50, 0, owner, nullptr), c.result) << c.answer;
    std::vector<UINT> seen;
    for (const auto& m : plat::MessageLog(owner))
      if (m.message == WM_ENTERMENULOOP || m.message == WM_INITMENUPOPUP || m.message == WM_EXITMENULOOP)
        seen.push_back(m.message);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP})) << c.answer;
  }
  // The last case only posted its command, so the queue must be pumped before the owner receives
  // it.
  plat::PumpMessages();
  EXPECT_EQ(plat::CommandCodes(owner, 103).size(), 1u);
  // There is one record per case, in order, so shown[2] is the grayed one, where nothing counts as
  // chosen.
  auto shown = plat::PopupMenus();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].point.x, 40);
  EXPECT_EQ(shown[0].lines[1].text, u"&Help");
  EXPECT_TRUE(shown[0].lines[4].popup);
  EXPECT_EQ(shown[0].lines[4].sub[0].text, u"A4");
  EXPECT_EQ(shown[2].chosen, 0u);
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(sub));  // destroyed with its parent
}

plat::CommonDialogAnswer Chose(bool ok, std::u16string path = {}, DWORD filter_index = 0) {
  plat::CommonDialogAnswer a;
  a.ok = ok;
  a.path = std::move(path);
  a.filter_index = filter_index;
  return a;
}

TEST(CommonDialogs, FileDialogsAreRecordedAndAnswered) {
  std::u16string folder = u"C:\\Forms";
  CreateDirectoryW(folder.c_str(), nullptr);
  // The first case needs this file on disk, because the dialog is opened with OFN_FILEMUSTEXIST.
  HANDLE f = CreateFileW(u"C:\\Forms\\a.qvfs", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(f);
  HMODULE comdlg = LoadLibraryW(u"Comdlg32.dll");
  ASSERT_NE(comdlg, nullptr);
  auto open = reinterpret_cast<BOOL (*)(LPOPENFILENAMEW)>(GetProcAddress(comdlg, "GetOpenFileNameW"));
  auto error = reinterpret_cast<DWORD (*)()>(GetProcAddress(comdlg, "CommDlgExtendedError"));
  ASSERT_EQ(open, &GetOpenFileNameW);
  // A cancelled dialog returns FALSE with error 0, so the error code is what tells it from a real
  // failure. In the last case the path takes 15 characters and a NUL, which cannot fit in 8.
  struct Case {
    plat::CommonDialogAnswer answer;
    DWORD max_file;
    BOOL result;
    DWORD error;
    const char16_t* file;
  } cases[] = {
      {Chose(true, u"C:\\Forms\\a.qvfs", 2), MAX_PATH, TRUE, 0, u"C:\\Forms\\a.qvfs"},
      {Chose(true, u"C:\\Forms\\missing.qvfs"), MAX_PATH, FALSE, 0, nullptr},  // OFN_FILEMUSTEXIST
      {Chose(false), MAX_PATH, FALSE, 0, nullptr},                              // cancelled
      {Chose(true, u"C:\\Forms\\a.qvfs"), 8, FALSE, FNERR_BUFFERTOOSMALL, nullptr},
  };
  for (const auto& c : cases) {
    plat::QueueCommonDialogAnswers({c.answer});
    // The buffer serves both ways: on entry it holds the name the dialog starts with, on success
    // the chosen path.
    WCHAR file[MAX_PATH] = u"start.qvfs";
    WCHAR title[64] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    // Labels and patterns alternate, each ended by a NUL. The literal's own NUL follows the last
    // written one and closes the list, which leaves two filters.
    ofn.lpstrFilter = u"Favourites (*.qvfs)\0*.qvfs\0All files\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = c.max_file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = 64;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    EXPECT_EQ(open(&ofn), c.result);
    EXPECT_EQ(error(), c.error);
    if (c.file) {
      EXPECT_EQ(std::u16string(file), c.file);
      EXPECT_EQ(std::u16string(title), u"a.qvfs");
      // Offsets count characters from the start of the path. "C:\Forms\" is 9 long, so the name
      // starts at 9, the dot is at 10 and the extension starts at 11.
      EXPECT_EQ(ofn.nFileOffset, 9);
      EXPECT_EQ(ofn.nFileExtension, 11);
      EXPECT_EQ(ofn.nFilterIndex, 2u);
    }
  }
  auto records = plat::CommonDialogs();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].kind, u"open");
  EXPECT_EQ(records[0].initial_file, u"start.qvfs");
  ASSERT_EQ(records[0].filters.size(), 2u);
  EXPECT_EQ(records[0].filters[0].second, u"*.qvfs");
  EXPECT_TRUE(records[0].chosen);
  // A wrong size is refused before anything is asked.
  OPENFILENAMEW small{};
  small.lStructSize = 88;
  EXPECT_FALSE(GetSaveFileNameW(&small));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  // Save adds the default extension.
  plat::QueueCommonDialogAnswers({Chose(true, u"C:\\Forms\\b")});
  WCHAR out[MAX_PATH] = {};
  OPENFILENAMEW save{};
  save.lStructSize = sizeof save;
  save.lpstrFile = out;
  save.nMaxFile = MAX_PATH;
  // Given without the dot, which the dialog adds itself.
  save.lpstrDefExt = u"qvfs";
  EXPECT_TRUE(GetSaveFileNameW(&save));
  EXPECT_EQ(std::u16string(out), u"C:\\Forms\\b.qvfs");
}

TEST(CommonDialogs, ColourAndFontDialogs) {
  COLORREF custom[16];
  std::fill(std::begin(custom), std::end(custom), RGB(255, 255, 255));
  plat::CommonDialogAnswer colour;
  colour.ok = true;
  colour.colour = RGB(10, 20, 30);
  plat::QueueCommonDialogAnswers({colour});
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.rgbResult = RGB(1, 2, 3);
  cc.lpCustColors = custom;
  // This flag makes the dialog start from rgbResult. The record therefore shows 1, 2, 3, while
  // rgbResult is overwritten with the answer.
  cc.Flags = CC_RGBINIT;
  EXPECT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(10, 20, 30));
  EXPECT_EQ(plat::CommonDialogs().back().colour, RGB(1, 2, 3));
  LOGFONTW lf{};
  lf.lfHeight = -16;
  CHOOSEFONTW cf{};
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &lf;
  cf.Flags = 0x42043;  // screen and printer fonts, from the LOGFONTW, size limits, TrueType only
  cf.nSizeMin = 8;
  cf.nSizeMax = 72;
  plat::CommonDialogAnswer font;
  font.ok = true;
  font.point_size = 96;  // outside the limits: the dialog would not take it
  plat::QueueCommonDialogAnswers({font});
  EXPECT_FALSE(ChooseFontW(&cf));
  font.point_size = 24;
  font.font.lfHeight = -32;
  plat::QueueCommonDialogAnswers({font});
  EXPECT_TRUE(ChooseFontW(&cf));
  // iPointSize counts tenths of a point, so 24 points give 240. The LOGFONTW takes the new height,
  // while the record keeps the -16 it held on entry.
  EXPECT_EQ(cf.iPointSize, 240);
  EXPECT_EQ(lf.lfHeight, -32);
  EXPECT_EQ(plat::CommonDialogs().back().font.lfHeight, -16);
  // nSizeMin is still 8, so the limits now contradict each other and the call fails with no answer
  // queued.
  cf.nSizeMax = 4;
  EXPECT_FALSE(ChooseFontW(&cf));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CFERR_MAXLESSTHANMIN));
}

TEST(HtmlHelp, TheControlsOrdinal15IsRecorded) {
  HMODULE hh = LoadLibraryW(u"hhctrl.ocx");
  ASSERT_NE(hh, nullptr);
  using Fn = HWND (*)(HWND, LPCWSTR, UINT, DWORD_PTR);
  // The ordinal travels in the pointer's value, so the function is looked up by number and not by
  // name.
  auto help = reinterpret_cast<Fn>(GetProcAddress(hh, MAKEINTRESOURCEA(15)));
  ASSERT_EQ(help, &HtmlHelpW);
  HWND window = help(GetDesktopWindow(), u"C:\\Drivers\\qv.chm::/paper.htm", HH_DISPLAY_TOPIC, 0);
  EXPECT_TRUE(IsWindow(window));
  // From here on help does not open, yet the call is still recorded. Its topic comes through the
  // last argument and lands in topic, whereas the first call's stays part of file.
  plat::SetHtmlHelpOpens(false);
  EXPECT_EQ(help(nullptr, u"C:\\Drivers\\qv.chm", HH_DISPLAY_TOPIC, reinterpret_cast<DWORD_PTR>(u"/intro.htm")), nullptr);
  auto calls = plat::HtmlHelpCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].file, u"C:\\Drivers\\qv.chm::/paper.htm");
  EXPECT_EQ(calls[0].caller, GetDesktopWindow());
  EXPECT_EQ(calls[1].topic, u"/intro.htm");
  help(nullptr, nullptr, HH_CLOSE_ALL, 0);
  EXPECT_FALSE(IsWindow(window));
}

TEST(ShellExecute, NothingStartsAndTheAnswerIsTheTests) {
  // ShellExecuteW reports through its returned handle: values above 32 mean success, smaller ones
  // are error codes. With nothing queued the answer is 42.
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", u"http://10.0.0.5/", u"", u"", SW_SHOW)), 42);
  plat::QueueShellExecuteAnswers({SE_ERR_NOASSOC});
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, u"C:\\Status\\status.exe", u"\"Printer\" -u",
                                                    nullptr, SW_SHOW)),
            SE_ERR_NOASSOC);
  auto calls = plat::ShellExecuteCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].verb, u"open");
  EXPECT_EQ(calls[0].file, u"http://10.0.0.5/");
  EXPECT_EQ(calls[1].parameters, u"\"Printer\" -u");
  EXPECT_EQ(calls[1].show, SW_SHOW);
}

TEST(ActivationContexts, CreateActivateDeactivateRelease) {
  plat::ResourceFile res;
  res.AddResource(24, 2, std::string_view("<assembly/>"));
  ASSERT_TRUE(res.WriteToWindowsPath(u"C:\\Drivers\\ui.dll"));
  ACTCTXW ctx{};
  ctx.cbSize = sizeof ctx;
  ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  ctx.lpSource = u"C:\\Drivers\\ui.dll";
  ctx.lpResourceName = MAKEINTRESOURCEW(2);
  HANDLE h = CreateActCtxW(&ctx);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The file exists but has no resource 3, so the error names the resource. With none.dll the file
  // itself is missing, and that error is reported instead.
  ctx.lpResourceName = MAKEINTRESOURCEW(3);
  EXPECT_EQ(CreateActCtxW(&ctx), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  ctx.lpSource = u"C:\\Drivers\\none.dll";
  EXPECT_EQ(CreateActCtxW(&ctx), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ULONG_PTR outer = 0, inner = 0;
  ASSERT_TRUE(ActivateActCtx(h, &outer));
  // A null handle activates an empty context on top of h, so the current context reads as null
  // until inner is deactivated.
  ASSERT_TRUE(ActivateActCtx(nullptr, &inner));
  EXPECT_EQ(plat::ActiveActivationContext(), nullptr);
  // Activations form a stack, and a cookie is accepted only while its entry is on top. The refused
  // call changes nothing, so inner and then outer can still be closed.
  EXPECT_FALSE(DeactivateActCtx(0, outer));  // not the latest
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SXS_INVALID_DEACTIVATION));
  EXPECT_TRUE(DeactivateActCtx(0, inner));
  EXPECT_EQ(plat::ActiveActivationContext(), h);
  EXPECT_TRUE(DeactivateActCtx(0, outer));
  ReleaseActCtx(h);
  EXPECT_TRUE(plat::ActivationContexts().empty());
  // Only calls that succeeded are logged. The two failed creations and the refused deactivation
  // are absent, so nine calls leave six events.
  std::vector<std::u16string> what;
  for (const auto& e : plat::ActivationEvents()) what.push_back(e.what);
  EXPECT_EQ(what, (std::vector<std::u16string>{u"create", u"activate", u"activate", u"deactivate", u"deactivate",
                                               u"release"}));
}

}  // namespace
