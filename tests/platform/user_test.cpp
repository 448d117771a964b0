/*
 * Calls the Win32 message box functions and checks which button comes back and what was recorded
 * about each box. An answer comes from the queue while it has entries, then from the handler if
 * one is set, and otherwise from the default button encoded in the type. Boxes that are shown are
 * appended to a list that the tests read through MessageBoxes(). The exact sizes compared here
 * count on that list being empty when a test starts.
 */
#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/user.h"

namespace {

// The low bits of the type pick the set of buttons and the MB_DEFBUTTON bits pick one by position.
// MB_OKCANCEL | MB_DEFBUTTON3 asks for position three of two, so the answer falls back to IDOK.
TEST(MessageBox, DefaultButtonAnswers) {
  struct Case {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // no third button: the first
      {MB_YESNO | MB_ICONWARNING, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
  };
  for (const auto& c : cases) {
    // With neither a queue nor a handler in play, the call and the helper have to agree. The
    // helper must not record anything: 22 calls are made for 11 cases, and the final size check
    // expects 11.
    EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", c.type), c.answer) << c.type;
    EXPECT_EQ(plat::DefaultMessageBoxAnswer(c.type), c.answer) << c.type;
  }
  EXPECT_EQ(plat::MessageBoxes().size(), std::size(cases));
}

TEST(MessageBox, RecordsEveryBox) {
  // The handle is only stored and compared, so a made-up value is enough.
  HWND owner = reinterpret_cast<HWND>(0x1234);
  MessageBoxW(owner, u"Printing failed.", u"Printer", MB_OK | MB_ICONERROR);
  MessageBoxW(nullptr, nullptr, nullptr, MB_YESNO);
  // The extended call differs by its language argument, which has to come back in the record.
  MessageBoxExW(nullptr, u"x", u"y", MB_OKCANCEL | MB_ICONINFORMATION, 1041);
  auto boxes = plat::MessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].text, u"Printing failed.");
  EXPECT_EQ(boxes[0].caption, u"Printer");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  EXPECT_EQ(boxes[0].answer, IDOK);
  EXPECT_EQ(boxes[1].text, u"");
  EXPECT_EQ(boxes[1].caption, u"Error");  // Windows' caption for none
  EXPECT_EQ(boxes[2].language, 1041);
  plat::ClearMessageBoxes();
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST(MessageBox, QueuedAnswersThenTheHandlerThenTheDefault) {
  plat::QueueMessageBoxAnswers({IDNO, IDCANCEL});
  int handled = 0;
  // The lambda refers to the local counter, so the handler has to be taken off again before this
  // test returns.
  plat::SetMessageBoxHandler([&](const plat::MessageBoxRecord& box) {
    ++handled;
    return box.text == u"retry?" ? IDRETRY : IDIGNORE;
  });
  EXPECT_EQ(MessageBoxW(nullptr, u"a", u"c", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"b", u"c", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"retry?", u"c", MB_RETRYCANCEL), IDRETRY);
  // The handler is set before the first box, yet only the third reaches it, because two queued
  // answers are used up first.
  EXPECT_EQ(handled, 1);
  plat::SetMessageBoxHandler(nullptr);
  EXPECT_EQ(MessageBoxW(nullptr, u"d", u"c", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(plat::MessageBoxes().back().answer, IDNO);
  plat::QueueMessageBoxAnswers({IDYES});
  // The reset also drops the boxes recorded so far, so only the one shown after it is counted.
  plat::ResetAll();
  EXPECT_EQ(MessageBoxW(nullptr, u"e", u"c", MB_YESNO), IDYES);  // the queue went with the reset
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
}

TEST(MessageBox, TheCheckBoxBoxIsRememberedPerValueName) {
  using CheckProc = int (*)(HWND, LPCWSTR, LPCWSTR, UINT, int, LPCWSTR);
  HMODULE shell = LoadLibraryW(u"shlwapi.dll");
  ASSERT_NE(shell, nullptr);
  // The function is looked up by ordinal: MAKEINTRESOURCEA carries the number 191 in the pointer
  // argument in place of a name.
  auto check = reinterpret_cast<CheckProc>(reinterpret_cast<void*>(GetProcAddress(shell, MAKEINTRESOURCEA(191))));
  ASSERT_EQ(check, &SHMessageBoxCheckW);
  const char16_t key[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain";
  auto stored = [&](const char16_t* name) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return std::u16string(u"<none>");
    char16_t text[16] = {};
    // The size is passed in bytes, not characters: 32 for this buffer.
    DWORD size = sizeof text;
    DWORD type = 0;
    const LSTATUS status = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(k);
    return status == ERROR_SUCCESS && type == REG_SZ ? std::u16string(text) : std::u16string(u"<none>");
  };
  // Not ticked: shown every time, nothing kept.
  plat::QueueMessageBoxAnswers({IDNO});
  // IDOK is the default handed in, and a Yes/No box has no such button. An IDOK result further
  // down can therefore only mean that the box was not shown.
  EXPECT_EQ(check(nullptr, u"t", u"c", MB_YESNO, IDOK, u"P1"), IDNO);
  EXPECT_EQ(stored(u"P1"), u"<none>");
  // Ticked with No: the answer is No and the value is kept.
  plat::QueueMessageBoxAnswers({IDNO});
  plat::QueueMessageBoxChecks({true});
  EXPECT_EQ(check(nullptr, u"t", u"c", MB_YESNO, IDOK, u"P1"), IDNO);
  EXPECT_EQ(stored(u"P1"), u"no");
  ASSERT_EQ(plat::MessageBoxes().size(), 2u);
  EXPECT_TRUE(plat::MessageBoxes()[1].check_box);
  EXPECT_TRUE(plat::MessageBoxes()[1].checked);
  EXPECT_EQ(plat::MessageBoxes()[1].check_value_name, u"P1");
  // From then on the default answer, unseen; another name still asks.
  EXPECT_EQ(check(nullptr, u"t", u"c", MB_YESNO, IDOK, u"P1"), IDOK);
  // The count stays at two, which shows that the remembered answer was returned without a box.
  EXPECT_EQ(plat::MessageBoxes().size(), 2u);
  plat::QueueMessageBoxAnswers({IDYES});
  EXPECT_EQ(check(nullptr, u"t", u"c", MB_YESNO, IDOK, u"P2"), IDYES);
  EXPECT_EQ(plat::MessageBoxes().size(), 3u);
  FreeLibrary(shell);
}

TEST(MessageBox, AnsiTextComesFromTheAnsiCodePage) {
  // Changing a copy of the current profile leaves its other settings as they were.
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  // "警告" and "予期しないエラーが発生しました。" in code page 932.
  const char caption[] = "\x8c\x78\x8d\x90";
  const char text[] =
      "\x97\x5c\x8a\xfa\x82\xb5\x82\xc8\x82\xa2\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82"
      "\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";
  EXPECT_EQ(MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONWARNING), IDOK);
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::MessageBoxes()[0].caption, u"警告");
  EXPECT_EQ(plat::MessageBoxes()[0].text, u"予期しないエラーが発生しました。");
  // A null caption gets the same replacement through the ANSI call as through the wide one.
  MessageBoxA(nullptr, "x", nullptr, MB_OK);
  EXPECT_EQ(plat::MessageBoxes()[1].caption, u"Error");
}

TEST(MessageBox, UnknownButtonTypeFails) {
  // Clearing the last error first makes sure that the code read below was set by this call.
  SetLastError(0);
  // The button sets are numbered 0 to 6, so 7 is the first value without one. The call returns 0
  // and leaves no record.
  EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", 7), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE));
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

}  // namespace
