// The printing system's common property-sheet service: the PROPSHEETUI_INFO
// protocol of printer property sheets, and the service function through
// which a plug-in adds pages and item trees (OPTITEM lines) to a sheet.
//
// plat::ComPropSheetHost plays the service for tests: it gives the handle and
// the function a plug-in receives in PROPSHEETUI_INFO, collects the pages
// the plug-in adds (CPSFUNC_ADD_PROPSHEETPAGEW, CPSFUNC_ADD_HPROPSHEETPAGE,
// CPSFUNC_ADD_PCOMPROPSHEETUIW), records the start page and the results it
// is told (CPSFUNC_SET_HSTARTPAGE, CPSFUNC_SET_RESULT) and runs them all as
// one modal property sheet (prsht.h).
//
// A sheet function added with CPSFUNC_ADD_PFNPROPSHEETUIW (lparam1 the
// PFNPROPSHEETUI, lparam2 its lParamInit) is called as Windows' service
// calls it, with one PROPSHEETUI_INFO the service keeps for it (its
// UserData stays between calls): PROPSHEETUI_REASON_INIT at once (the pages
// it adds then are its own; an answer of 0 or less drops it and the call
// answers 0), PROPSHEETUI_REASON_SET_RESULT with a SETRESULT_INFO (the
// page's handle and result) each time one of its pages calls
// CPSFUNC_SET_RESULT, and PROPSHEETUI_REASON_DESTROY when Run ends (lparam 1
// when the sheet closed with OK, 0 otherwise) or, never run, when the host
// goes.
//
// An item-tree page (a COMPROPSHEETUI whose DLGPAGE is DP_STD_TREEVIEWPAGE,
// or which gives no DLGPAGE) is a dialog of the service's own with a
// "SysTreeView32" child (id 0x2000) showing one line per OPTITEM ("name" or
// "name: value", nested by Level, OPTIF_HIDE lines left out) and the
// service's push button (id 0x2001), hidden except while the focused line is
// a push button (TVOT_PUSHBUTTON): then it shows the line's name right of the
// line's text, on the line, 100 dialog units wide, shown with
// SetWindowPos(SWP_SHOWWINDOW).  The page callback
// (COMPROPSHEETUI.pfnCallBack) gets:
// - CPSUICB_REASON_SETACTIVE when the page comes to the front (PSN_SETACTIVE),
// - CPSUICB_REASON_APPLYNOW on PSN_APPLY (CPSUICB_ACTION_NO_APPLY_EXIT keeps
//   the sheet open on the page: PSNRET_INVALID_NOCHANGEPAGE),
// - CPSUICB_REASON_OPTITEM_SETFOCUS when a line is selected in the tree,
// - CPSUICB_REASON_SEL_CHANGED, PUSHBUTTON, ECB_CHANGED and EXTPUSH when the
//   user changes a line (plat::SelectOptItem and the others below), for lines
//   with OPTIF_CALLBACK, with pCurItem and OldSel; a change also enables the
//   sheet's Apply (PSM_CHANGED); a selection the user changed keeps
//   OPTIF_CHANGEONCE on its line.
// Its answer CPSUICB_ACTION_OPTIF_CHANGED redraws every line with
// OPTIF_CHANGED (the flag is cleared; plat::OptItemRedraws counts it);
// CPSUICB_ACTION_REINIT_ITEMS rebuilds the tree.
#pragma once

#include <string>
#include <vector>

#include "platform/commctrl.h"
#include "platform/library.h"
#include "platform/prsht.h"

struct OPTPARAM {
  WORD cbSize;
  BYTE Flags;
  BYTE Style;
  LPWSTR pData;
  ULONG_PTR IconID;
  LPARAM lParam;
  ULONG_PTR dwReserved[2];
};
using POPTPARAM = OPTPARAM*;

struct OPTTYPE {
  WORD cbSize;
  BYTE Type;
  BYTE Flags;
  WORD Count;
  WORD BegCtrlID;
  POPTPARAM pOptParam;
  WORD Style;
  WORD wReserved[3];
  ULONG_PTR dwReserved[3];
};
using POPTTYPE = OPTTYPE*;

struct EXTCHKBOX {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  LPWSTR pSeparator;
  LPWSTR pCheckedName;
  ULONG_PTR IconID;
  WORD wReserved[4];
  ULONG_PTR dwReserved[2];
};
using PEXTCHKBOX = EXTCHKBOX*;

struct EXTPUSH {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  union {
    DLGPROC DlgProc;
    FARPROC pfnCallBack;
  };
  ULONG_PTR IconID;
  union {
    WORD DlgTemplateID;
    HANDLE hDlgTemplate;
  };
  ULONG_PTR dwReserved[3];
};
using PEXTPUSH = EXTPUSH*;

struct OIEXT;
using POIEXT = OIEXT*;

struct OPTITEM {
  WORD cbSize;
  BYTE Level;
  BYTE DlgPageIdx;
  DWORD Flags;
  ULONG_PTR UserData;
  LPWSTR pName;
  union {
    LONG Sel;
    LPWSTR pSel;
  };
  union {
    PEXTCHKBOX pExtChkBox;
    PEXTPUSH pExtPush;
  };
  POPTTYPE pOptType;
  DWORD HelpIndex;
  BYTE DMPubID;
  BYTE UserItemID;
  WORD wReserved;
  POIEXT pOIExt;
  ULONG_PTR dwReserved[3];
};
using POPTITEM = OPTITEM*;

struct DLGPAGE {
  WORD cbSize;
  WORD Flags;
  DLGPROC DlgProc;
  LPWSTR pTabName;
  ULONG_PTR IconID;
  union {
    WORD DlgTemplateID;
    HANDLE hDlgTemplate;
  };
};
using PDLGPAGE = DLGPAGE*;

struct CPSUICBPARAM {
  WORD cbSize;
  WORD Reason;
  HWND hDlg;
  POPTITEM pOptItem;
  WORD cOptItem;
  WORD Flags;
  POPTITEM pCurItem;
  union {
    LONG OldSel;
    LPWSTR pOldSel;
  };
  ULONG_PTR UserData;
  ULONG_PTR Result;
};
using PCPSUICBPARAM = CPSUICBPARAM*;
using _CPSUICALLBACK = LONG (*)(PCPSUICBPARAM param);

struct COMPROPSHEETUI {
  WORD cbSize;
  WORD Flags;
  HINSTANCE hInstCaller;
  LPWSTR pCallerName;
  ULONG_PTR UserData;
  LPWSTR pHelpFile;
  _CPSUICALLBACK pfnCallBack;
  POPTITEM pOptItem;
  PDLGPAGE pDlgPage;
  WORD cOptItem;
  WORD cDlgPage;
  ULONG_PTR IconID;
  LPWSTR pOptItemName;
  WORD CallerVersion;
  WORD OptItemVersion;
  ULONG_PTR dwReserved[4];
};
using PCOMPROPSHEETUI = COMPROPSHEETUI*;

using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE com_prop_sheet, UINT function, LPARAM lparam1, LPARAM lparam2);

// The printer property-sheet protocol (PROPSHEETUI_INFO and its reasons).
struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
};
using PPROPSHEETUI_INFO = PROPSHEETUI_INFO*;
struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  union {
    HICON hIcon;
    ULONG_PTR IconID;
  };
};
using PPROPSHEETUI_INFO_HEADER = PROPSHEETUI_INFO_HEADER*;
struct SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
};
using PSETRESULT_INFO = SETRESULT_INFO*;
using PFNPROPSHEETUI = LONG (*)(PPROPSHEETUI_INFO info, LPARAM lparam);
#define PROPSHEETUI_INFO_VERSION 0x0100
#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_REASON_GET_ICON 4
#define PSUIHDRF_OBSOLETE 0x0001
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004
#define PSUIHDRF_USEHICON 0x0008
#define PSUIHDRF_DEFTITLE 0x0010
#define PSUIHDRF_EXACT_PTITLE 0x0020

// Service functions
#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_ADD_PROPSHEETPAGEW 1
#define CPSFUNC_ADD_PCOMPROPSHEETUIA 2
#define CPSFUNC_ADD_PCOMPROPSHEETUIW 3
#define CPSFUNC_ADD_PFNPROPSHEETUIA 4
#define CPSFUNC_ADD_PFNPROPSHEETUIW 5
#define CPSFUNC_DELETE_HCOMPROPSHEET 6
#define CPSFUNC_SET_HSTARTPAGE 7
#define CPSFUNC_GET_PAGECOUNT 8
#define CPSFUNC_SET_RESULT 9
#define CPSFUNC_GET_HPSUIPAGES 10
#define CPSFUNC_LOAD_CPSUI_STRINGA 11
#define CPSFUNC_LOAD_CPSUI_STRINGW 12
#define CPSFUNC_LOAD_CPSUI_ICON 13
#define CPSFUNC_GET_PFNPROPSHEETUI_ICON 14
#define CPSFUNC_ADD_PROPSHEETPAGEA 15
#define CPSFUNC_INSERT_PSUIPAGEA 16
#define CPSFUNC_INSERT_PSUIPAGEW 17
#define CPSFUNC_SET_PSUIPAGE_TITLEA 18
#define CPSFUNC_SET_PSUIPAGE_TITLEW 19
#define CPSFUNC_SET_PSUIPAGE_ICON 20
#define CPSFUNC_SET_DATABLOCK 21
#define CPSFUNC_QUERY_DATABLOCK 22
#define CPSFUNC_SET_DMPUB_HIDEBITS 23
#define CPSFUNC_IGNORE_CPSUI_PSN_APPLY 24
#define CPSFUNC_DO_APPLY_CPSUI 25
#define CPSFUNC_SET_FUSION_CONTEXT 26

// Callback reasons and actions
#define CPSUICB_REASON_SEL_CHANGED 0
#define CPSUICB_REASON_PUSHBUTTON 1
#define CPSUICB_REASON_ECB_CHANGED 2
#define CPSUICB_REASON_DLGPROC 3
#define CPSUICB_REASON_UNDO_CHANGES 4
#define CPSUICB_REASON_EXTPUSH 5
#define CPSUICB_REASON_APPLYNOW 6
#define CPSUICB_REASON_OPTITEM_SETFOCUS 7
#define CPSUICB_REASON_ITEMS_REVERTED 8
#define CPSUICB_REASON_ABOUT 9
#define CPSUICB_REASON_SETACTIVE 10
#define CPSUICB_REASON_KILLACTIVE 11
#define CPSUICB_ACTION_NONE 0
#define CPSUICB_ACTION_OPTIF_CHANGED 1
#define CPSUICB_ACTION_REINIT_ITEMS 2
#define CPSUICB_ACTION_NO_APPLY_EXIT 3
#define CPSUICB_ACTION_ITEMS_APPLIED 4

#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define CPSUI_RESTARTWINDOWS 2
#define CPSUI_REBOOTSYSTEM 3

#define CPSUIF_UPDATE_PERMISSION 0x0001
#define CPSUIF_ICONID_AS_HICON 0x0002
#define CPSUIF_ABOUT_CALLBACK 0x0004

#define DP_STD_RESERVED_START 0xFFF0
#define DP_STD_DOCPROPPAGE1 0xFFFD
#define DP_STD_DOCPROPPAGE2 0xFFFE
#define DP_STD_TREEVIEWPAGE 0xFFFF

// OPTITEM.Flags
#define OPTIF_COLLAPSE 0x00000001
#define OPTIF_HIDE 0x00000002
#define OPTIF_CALLBACK 0x00000004
#define OPTIF_CHANGED 0x00000008
#define OPTIF_CHANGEONCE 0x00000010
#define OPTIF_DISABLED 0x00000020
#define OPTIF_ECB_CHECKED 0x00000040
#define OPTIF_EXT_HIDE 0x00000080
#define OPTIF_EXT_DISABLED 0x00000100
#define OPTIF_SEL_AS_HICON 0x00000200
#define OPTIF_EXT_IS_EXTPUSH 0x00000400
#define OPTIF_NO_GROUPBOX_NAME 0x00000800
#define OPTIF_OVERLAY_WARNING_ICON 0x00001000
#define OPTIF_OVERLAY_STOP_ICON 0x00002000
#define OPTIF_OVERLAY_NO_ICON 0x00004000
#define OPTIF_INITIAL_TVITEM 0x00008000
#define OPTIF_HAS_POIEXT 0x00010000
// OPTPARAM.Flags
#define OPTPF_HIDE 0x01
#define OPTPF_DISABLED 0x02
#define OPTPF_ICONID_AS_HICON 0x04
#define OPTPF_OVERLAY_WARNING_ICON 0x08
#define OPTPF_OVERLAY_STOP_ICON 0x10
#define OPTPF_OVERLAY_NO_ICON 0x20
#define OPTPF_USE_HDLGTEMPLATE 0x40
// OPTTYPE.Type
#define TVOT_2STATES 0
#define TVOT_3STATES 1
#define TVOT_UDARROW 2
#define TVOT_TRACKBAR 3
#define TVOT_SCROLLBAR 4
#define TVOT_LISTBOX 5
#define TVOT_COMBOBOX 6
#define TVOT_EDITBOX 7
#define TVOT_PUSHBUTTON 8
#define TVOT_CHKBOX 9
#define TVOT_NSTATES_EX 10
// OPTPARAM.Style of a push button
#define PUSHBUTTON_TYPE_DLGPROC 0
#define PUSHBUTTON_TYPE_CALLBACK 1
#define PUSHBUTTON_TYPE_HTCLRADJ 2
#define PUSHBUTTON_TYPE_HTSETUP 3
// EXTCHKBOX.Flags and EXTPUSH.Flags
#define ECBF_CHECKNAME_AT_FRONT 0x0001
#define ECBF_CHECKNAME_ONLY_ENABLED 0x0002
#define ECBF_ICONID_AS_HICON 0x0004
#define ECBF_OVERLAY_WARNING_ICON 0x0008
#define ECBF_OVERLAY_ECBICON_IF_CHECKED 0x0010
#define ECBF_OVERLAY_STOP_ICON 0x0020
#define ECBF_OVERLAY_NO_ICON 0x0040
#define EPF_PUSH_TYPE_DLGPROC 0x0001
#define EPF_INCL_SETUP_TITLE 0x0002
#define EPF_NO_DOT_DOT_DOT 0x0004
#define EPF_ICONID_AS_HICON 0x0008
#define EPF_OVERLAY_WARNING_ICON 0x0010
#define EPF_OVERLAY_STOP_ICON 0x0020
#define EPF_OVERLAY_NO_ICON 0x0040
#define EPF_USE_HDLGTEMPLATE 0x0080

namespace plat {

// The service side of one printer property sheet.
class ComPropSheetHost {
 public:
  ComPropSheetHost();
  ~ComPropSheetHost();
  ComPropSheetHost(const ComPropSheetHost&) = delete;
  ComPropSheetHost& operator=(const ComPropSheetHost&) = delete;

  // What a plug-in receives as PROPSHEETUI_INFO.hComPropSheet and
  // pfnComPropSheet.
  HANDLE Handle() const { return handle_; }
  static PFNCOMPROPSHEET Function();

  struct Page {
    HANDLE handle;   // what the service function answered
    bool item_tree;  // an OPTITEM page of a COMPROPSHEETUI
    std::u16string title;
    const COMPROPSHEETUI* ui;  // for item-tree and COMPROPSHEETUI pages
  };
  std::vector<Page> Pages() const;
  HANDLE StartPage() const;
  // CPSFUNC_SET_RESULT calls: (page handle, result), in order.
  std::vector<std::pair<HANDLE, LPARAM>> Results() const;
  // CPSFUNC_SET_FUSION_CONTEXT calls.
  std::vector<HANDLE> FusionContexts() const;

  // Runs the pages as one modal property sheet (PSH_NOAPPLYNOW with
  // no_apply); answers PropertySheetW's result.  Scripts: dialog.h.
  INT_PTR Run(HWND parent, const std::u16string& caption, bool no_apply = false);

  struct State;

 private:
  HANDLE handle_;
};

// Playing the user on an item-tree page (the page window of a running
// sheet).  Each answers the callback's action, -1 when the line cannot take
// the change (no such line, a hidden or disabled line, a value out of its
// type's range, a hidden or disabled option).
LONG SelectOptItem(HWND page, int item, LONG sel);
LONG PushOptItem(HWND page, int item);
LONG ToggleOptItemCheckBox(HWND page, int item);
LONG PushOptItemExtPush(HWND page, int item);
LONG FocusOptItem(HWND page, int item);
// The page's lines and their tree view, and how often the service redrew a
// line after OPTIF_CHANGED.
const OPTITEM* PageOptItems(HWND page, int* count);
HWND PageTreeView(HWND page);
int OptItemRedraws(HWND page, int item);
// The tree line of an item (null when it is not shown).
HTREEITEM OptItemTreeLine(HWND page, int item);

}  // namespace plat

static_assert(sizeof(OPTPARAM) == 48);
static_assert(sizeof(OPTTYPE) == 48);
static_assert(sizeof(EXTCHKBOX) == 64);
static_assert(sizeof(EXTPUSH) == 64);
static_assert(sizeof(OPTITEM) == 88);
static_assert(sizeof(DLGPAGE) == 40);
static_assert(sizeof(CPSUICBPARAM) == 64);
static_assert(sizeof(COMPROPSHEETUI) == 128);
static_assert(sizeof(PROPSHEETUI_INFO) == 48);
static_assert(sizeof(SETRESULT_INFO) == 24);
