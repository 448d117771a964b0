// User: the dialog manager.
//
// - Dialogs come from templates (dlgtemplate.h): an RT_DIALOG resource of a
//   module (resource files describe them in JSON, library.h) or a template
//   in memory.  The dialog's font (DS_SETFONT: the point size at the screen's
//   dpi) gives the dialog base units: x is the average width of the 52
//   letters "A" to "Z" and "a" to "z" of the GDI font model, rounded
//   ((width / 26 + 1) / 2), y the font's height; MapDialogRect and the items'
//   positions use them (x * base x / 4, y * base y / 8).  Without DS_SETFONT
//   the system font's units apply (GetDialogBaseUnits).  The template's size
//   is the client area; the frame comes from the styles.  A popup dialog's
//   position is relative to its owner's client area (DS_ABSALIGN: the
//   screen; DS_CENTER: centred on the owner, or the work area).
// - Creation: the dialog window, WM_SETFONT to it, each item made in
//   template order with WM_SETFONT, then WM_INITDIALOG with the first tab
//   stop; a TRUE answer gives that control the focus (edit controls get
//   their text selected).  DWLP_MSGRESULT is the answer of a message the
//   dialog procedure handled (TRUE), except for WM_INITDIALOG, WM_CTLCOLOR*,
//   WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM and WM_QUERYDRAGICON, whose
//   answer is the procedure's own.
// - Keyboard (IsDialogMessageW, which the pump and the modal loops call):
//   Tab and Shift+Tab move the focus over the WS_TABSTOP items that are
//   visible and enabled (through WM_NEXTDLGCTL; WS_EX_CONTROLPARENT children
//   are gone into), the arrow keys within a WS_GROUP group (selecting an
//   automatic radio button they land on), Enter sends WM_COMMAND with the
//   focused push button's id or the default id (DM_GETDEFID, IDOK when none),
//   Esc WM_COMMAND IDCANCEL, Alt plus an access key (and the key alone where
//   the focus does not take characters) goes to the item whose text has that
//   "&" letter: a button is clicked, a label hands the focus to the next tab
//   stop.  A control that asks for the keys (WM_GETDLGCODE) gets them.
//   WM_CLOSE (the close box) posts WM_COMMAND IDCANCEL.
// - Modal dialogs (DialogBoxParamW, DialogBoxIndirectParamW) disable their
//   owner and run a loop with no person at the screen: the loop pumps the
//   queue, runs the next script the test queued (plat::QueueDialogScript) or
//   the script handler, pumps again and, when the dialog has still not ended,
//   closes it as its close box would (WM_SYSCOMMAND SC_CLOSE); a dialog that
//   even then does not end is ended with IDCANCEL and its run marked forced.
//   EndDialog hides the dialog and enables the owner; the loop destroys it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dlgtemplate.h"
#include "platform/window.h"

using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 30

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B

#define WC_DIALOG MAKEINTRESOURCEW(0x8002)

extern "C" {
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC procedure, LPARAM param);
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog, HWND owner, DLGPROC procedure,
                                LPARAM param);
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR template_name, HWND parent, DLGPROC procedure, LPARAM param);
HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog, HWND parent, DLGPROC procedure,
                                LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
BOOL IsDialogMessageW(HWND dialog, LPMSG msg);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
// The next (or previous) WS_TABSTOP item after the control that is visible
// and enabled, going round; the control itself when there is no other.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (or previous) visible, enabled item of the control's WS_GROUP
// group, going round.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// The system font's base units: MAKELONG(x, y).
LONG GetDialogBaseUnits();
}

namespace plat {

// Scripts for the modal loops of dialogs and property sheets: each modal loop
// that starts takes the next queued script, else asks the handler.  A script
// gets the dialog (or sheet) window and plays the user (plat::Click,
// plat::PressKey, messages, ...).
void QueueDialogScript(std::function<void(HWND dialog)> script);
void SetDialogScriptHandler(std::function<void(HWND dialog)> handler);
std::size_t PendingDialogScripts();

// What each modal loop did, oldest first.
struct ModalRun {
  std::u16string kind;     // u"dialog" or u"property sheet"
  std::u16string caption;  // the window's text when the loop ended
  HWND window = nullptr;   // destroyed by now
  INT_PTR result = 0;
  bool scripted = false;  // a script or the handler ran
  bool forced = false;    // the layer had to end it
};
std::vector<ModalRun> ModalRuns();

// The base units of a dialog (its font's, or the system font's).
SIZE DialogBaseUnits(HWND dialog);

}  // namespace plat
