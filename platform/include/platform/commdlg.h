// The common dialogs (the "Comdlg32.dll" calls): open and save file names,
// colours and fonts.  No person answers them: each call is recorded and
// answered by the test (a queue of answers, else a handler, else the user
// cancels).  What the real dialog would not let the user choose is refused
// as a cancel: a file that does not exist with OFN_FILEMUSTEXIST, a folder
// that does not exist with OFN_PATHMUSTEXIST, a font size outside
// nSizeMin..nSizeMax with CF_LIMITSIZE.  Structure sizes are checked
// (CDERR_STRUCTSIZE), and a file name that does not fit nMaxFile fails with
// FNERR_BUFFERTOOSMALL (the first WORD of the buffer then holds the size
// needed).  CommDlgExtendedError answers the last failure of the thread (0
// after a success or a cancel).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPCFHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;
#define OPENFILENAME_SIZE_VERSION_400W 136

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_NONETWORKBUTTON 0x00020000
#define OFN_NOLONGNAMES 0x00040000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLEINCLUDENOTIFY 0x00400000
#define OFN_ENABLESIZING 0x00800000
#define OFN_DONTADDTORECENT 0x02000000
#define OFN_FORCESHOWHIDDEN 0x10000000

struct CHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
};
using LPCHOOSECOLORW = CHOOSECOLORW*;
#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_ENABLETEMPLATE 0x00000020
#define CC_ENABLETEMPLATEHANDLE 0x00000040
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

struct CHOOSEFONTW {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LPLOGFONTW lpLogFont;
  INT iPointSize;
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  HINSTANCE hInstance;
  LPWSTR lpszStyle;
  WORD nFontType;
  WORD ___MISSING_ALIGNMENT__;
  INT nSizeMin;
  INT nSizeMax;
};
using LPCHOOSEFONTW = CHOOSEFONTW*;
#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004
#define CF_ENABLEHOOK 0x00000008
#define CF_ENABLETEMPLATE 0x00000010
#define CF_ENABLETEMPLATEHANDLE 0x00000020
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_USESTYLE 0x00000080
#define CF_EFFECTS 0x00000100
#define CF_APPLY 0x00000200
#define CF_ANSIONLY 0x00000400
#define CF_SCRIPTSONLY CF_ANSIONLY
#define CF_NOVECTORFONTS 0x00000800
#define CF_NOSIMULATIONS 0x00001000
#define CF_LIMITSIZE 0x00002000
#define CF_FIXEDPITCHONLY 0x00004000
#define CF_WYSIWYG 0x00008000
#define CF_FORCEFONTEXIST 0x00010000
#define CF_SCALABLEONLY 0x00020000
#define CF_TTONLY 0x00040000
#define CF_NOFACESEL 0x00080000
#define CF_NOSTYLESEL 0x00100000
#define CF_NOSIZESEL 0x00200000
#define CF_SELECTSCRIPT 0x00400000
#define CF_NOSCRIPTSEL 0x00800000
#define CF_NOVERTFONTS 0x01000000
#define SCREEN_FONTTYPE 0x2000
#define PRINTER_FONTTYPE 0x4000

#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_LOADSTRFAILURE 0x0005
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_LOADRESFAILURE 0x0007
#define CDERR_LOCKRESFAILURE 0x0008
#define CDERR_MEMALLOCFAILURE 0x0009
#define CDERR_MEMLOCKFAILURE 0x000A
#define CDERR_NOHOOK 0x000B
#define CDERR_REGISTERMSGFAIL 0x000C
#define CFERR_NOFONTS 0x2001
#define CFERR_MAXLESSTHANMIN 0x2002
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003
#define CCERR_CHOOSECOLORCODES 0x5000

// The explorer dialog's notifications to its hook (WM_NOTIFY with an OFNOTIFYW).
#define CDN_FIRST (0U - 601U)
#define CDN_INITDONE (CDN_FIRST - 0x0000)
struct OFNOTIFYW {
  NMHDR hdr;
  LPOPENFILENAMEW lpOFN;
  LPWSTR pszFile;
};

// With OFN_EXPLORER and OFN_ENABLEHOOK, GetOpenFileNameW and GetSaveFileNameW
// make the dialog window (its OK button is control 1, "Open" or "Save") with
// the hook's child window in it, call the hook with WM_INITDIALOG (the
// OPENFILENAMEW as lParam) and then WM_NOTIFY CDN_INITDONE, before the
// answer; the OK button's text at that point is kept in the record.
extern "C" {
BOOL GetOpenFileNameW(LPOPENFILENAMEW open);
BOOL GetSaveFileNameW(LPOPENFILENAMEW save);
BOOL ChooseColorW(LPCHOOSECOLORW colour);
BOOL ChooseFontW(LPCHOOSEFONTW font);
DWORD CommDlgExtendedError();
}

namespace plat {

// What a common dialog was asked.
struct CommonDialogRecord {
  std::u16string kind;  // u"open", u"save", u"colour", u"font"
  HWND owner = nullptr;
  DWORD flags = 0;
  std::u16string title;
  std::u16string initial_file;  // the file buffer's text on entry
  std::u16string initial_folder;
  std::vector<std::pair<std::u16string, std::u16string>> filters;  // (description, pattern)
  DWORD filter_index = 0;
  std::u16string default_extension;
  COLORREF colour = 0;                   // the colour given (colour and font dialogs)
  std::vector<COLORREF> custom_colours;  // the 16 custom colours given
  LOGFONTW font{};                       // with CF_INITTOLOGFONTSTRUCT
  int size_min = 0, size_max = 0;        // with CF_LIMITSIZE
  bool chosen = false;                   // the answer was OK
  bool hooked = false;                   // the hook was called (OFN_EXPLORER | OFN_ENABLEHOOK)
  std::u16string ok_button_text;         // the OK button's text after the hook's start
};

struct CommonDialogAnswer {
  bool ok = false;
  std::u16string path;     // open and save: the full path chosen
  DWORD filter_index = 0;  // 0 keeps the one asked for
  COLORREF colour = 0;
  std::vector<COLORREF> custom_colours;  // empty keeps them
  LOGFONTW font{};
  int point_size = 0;  // in points
  DWORD error = 0;     // a failure to report instead (CommDlgExtendedError)
};

std::vector<CommonDialogRecord> CommonDialogs();
void QueueCommonDialogAnswers(std::vector<CommonDialogAnswer> answers);
void SetCommonDialogHandler(std::function<CommonDialogAnswer(const CommonDialogRecord& dialog)> handler);

}  // namespace plat

static_assert(sizeof(OPENFILENAMEW) == 152);
static_assert(sizeof(CHOOSECOLORW) == 72);
static_assert(sizeof(CHOOSEFONTW) == 104);
