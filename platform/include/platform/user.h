// User: the window manager's calls.  Windows, messages and input are in
// window.h, the dialog manager in dialog.h, the standard controls in
// controls.h, menus in menu.h; this header brings them together with the
// message boxes: every box goes to a sink that records it (owner, text,
// caption, type, language) and answers it as the test says (a queue of
// answers, a handler, else the default button), so that no box ever waits
// for a person.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "platform/wintypes.h"

// Buttons
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
// Icons
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_USERICON 0x00000080L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
// Default button
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
// Modality and others
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_NOFOCUS 0x00008000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000L
#define MB_TOPMOST 0x00040000L
#define MB_RIGHT 0x00080000L
#define MB_RTLREADING 0x00100000L
#define MB_SERVICE_NOTIFICATION 0x00200000L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#define MB_MODEMASK 0x00003000L
#define MB_MISCMASK 0x0000C000L

// Answers
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

#ifndef ERROR_INVALID_MSGBOX_STYLE
#define ERROR_INVALID_MSGBOX_STYLE 1438L
#endif

extern "C" {
// A null caption is "Error", as on Windows.  A button type above
// MB_CANCELTRYCONTINUE fails: 0 and ERROR_INVALID_MSGBOX_STYLE.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// Text and caption in the ANSI code page.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD language);
int MessageBoxExA(HWND owner, LPCSTR text, LPCSTR caption, UINT type, WORD language);

// The shell's message box with a "do not show again" check box (shlwapi.dll,
// export 191).  When the current user's key
// "Software\Microsoft\Windows\CurrentVersion\Explorer\DontShowMeThisDialogAgain"
// holds the value `value_name`, nothing is shown and the answer is
// `default_answer`.  Otherwise the box is shown (recorded with its check box);
// when the user ticks the box, the string value `value_name` ("no") is
// stored under that key, whatever the button.
int SHMessageBoxCheckW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, int default_answer, LPCWSTR value_name);
}

namespace plat {

struct MessageBoxRecord {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
  WORD language = 0;
  int answer = 0;  // what the box answered
  // The shell's box with the "do not show again" check box: its value name,
  // and whether the user ticked it.
  bool check_box = false;
  std::u16string check_value_name;
  bool checked = false;
};

// The boxes shown since the last reset, oldest first.
std::vector<MessageBoxRecord> MessageBoxes();
void ClearMessageBoxes();
// The next boxes answer these, in order (whatever their buttons).
void QueueMessageBoxAnswers(std::vector<int> answers);
// The next boxes with a check box are ticked (true) or not, in order; once
// the list is used up they are left unticked.
void QueueMessageBoxChecks(std::vector<bool> ticks);
// Asked when no queued answer is left; its result is the answer.  An empty
// function returns to the default button.
void SetMessageBoxHandler(std::function<int(const MessageBoxRecord& box)> handler);
// The answer of the default button of a box type (MB_DEFBUTTONn of its
// buttons; the first button when the type names a button it lacks).
int DefaultMessageBoxAnswer(UINT type);

}  // namespace plat
