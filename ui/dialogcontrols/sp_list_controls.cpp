/*
 * Controls for editing the special pages, all working on the one list model behind SPKeyZeroList
 * instead of holding elements of their own. A command changes the model, records the last
 * operation and posts a refresh; the refresh then redraws rows, button states and pictures from
 * the model. The recorded operation matters beyond undo: it decides whether rows are rewritten or
 * rebuilt and which button takes the focus. Row index and element index are treated as the same
 * number, so the rows must follow element order. Add and edit go through modal dialogs, while
 * delete, undo and move act directly and store the summary themselves.
 */
#include "ui/dialogcontrols/sp_list_controls.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "common/code_page_conversion.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/library.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/commands/ui_command.h"
#include "ui/shell/display/dsp_dlg.h"
#include "ui/specialpages/sp_display_info.h"
#include "ui/specialpages/sp_element.h"

namespace Qvpf {
namespace {

// Column headers and the first part of a row's tool tip.
constexpr UINT kColumnHeaderStrings[] = {54432, 54433, 54434};
// Starting width of the columns; the third is resized to its header and later to its contents.
constexpr int kColumnWidth = 90;
// The confirmations of Delete and Delete all.
constexpr UINT kDeleteCaption = 4057;
constexpr UINT kDeleteText = 4058;
constexpr UINT kDeleteAllCaption = 4059;
constexpr UINT kDeleteAllText = 4060;
// The move buttons: their ids and tool-tip strings, their title items and
// caption strings, and the pictures of a button that cannot move.
constexpr int kMoveUpId = 54406;
constexpr int kMoveDownId = 54407;
constexpr UINT kMoveUpTip = 54446;
constexpr UINT kMoveDownTip = 54447;
constexpr int kMoveUpTitle = 54450;
constexpr int kMoveDownTitle = 54451;
constexpr UINT kMoveUpCaption = 54452;
constexpr UINT kMoveDownCaption = 54453;
constexpr DWORD kMoveUpDisabledBitmap = 54448;
// The display's hand-over of the focus between its move buttons: set on the
// dialog window by a button that can no longer move while it had the focus,
// taken by the button drawn enabled next.
constexpr char16_t kMoveFocusProperty[] = u"QvSPMoveFocus";

// Counts constructed lists, so that the destructor of the last one can reset the shared model.
std::atomic<int> g_live_lists{0};

bool CanEdit(CSP_ListViewDisplayInfo& list) { return list.HasUniformSelection(); }

// The state of a button or picture: its own while `allowed`, else dimmed.
DisplayState StateUnless(CCtrlBase& control, bool allowed) {
  return allowed ? control.GetDisplayState() : kStateDimmed;
}

// `data` is the object pointer given to SetWindowSubclass, so the subclass has to be removed
// before the object goes while its window still lives.
LRESULT CALLBACK ListSubclassProc(HWND, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
  return reinterpret_cast<CListView_SP_Summary*>(data)->OnSubclassMessage(message, wparam, lparam);
}

LRESULT CALLBACK MoveSubclassProc(HWND, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
  return reinterpret_cast<CButton_SP_Move*>(data)->OnSubclassMessage(message, wparam, lparam);
}

// The flow of a picture or button whose Add dialog is `layout`.
void RunAddFlow(CCtrlBase& control, const char* layout, int edit_mode, CMsgInfo& message) {
  // The refresh is posted after the flow has ended, because the flow reads the model's changed
  // flag and the list's Update clears it.
  RunSPDialogFlow(control, layout, edit_mode, edit_mode);
  message.PostRefresh();
}

}  // namespace

CSP_ListViewDisplayInfo& SPKeyZeroList() { return *GetSPDisplayInfo(GetSPDisplayInfoMap(), 0); }

int OpenSpecialPagesDialog(CSystemUIInfo* owner, IDataMgr* data, HWND parent, const std::string& layout,
                           bool editable) {
  if (layout.empty() || !data) return 0;
  std::unique_ptr<CDspDlg> dialog = CDspCreator().CreateDialog(owner, data, editable, layout);
  if (!dialog) return 0;
  dialog->SetParentWindow(parent);
  // The command runs the dialog to its end, so `dialog` can be released on return. Any answer but
  // IDOK counts as 0.
  CUICmd_OpenDlg command(dialog.get(), data);
  return command.Execute() == IDOK ? 1 : 0;
}

std::string SPDialogForSelection() {
  int count = 0;
  switch (SPKeyZeroList().GetSelectionKind(count)) {
    case kSPFrontCover:
    case kSPBackCover:
      return kSPAddCoversDialog;
    case kSPInsert:
      return kSPAddInsertsDialog;
    case kSPException:
      return kSPAddExceptionsDialog;
    default:
      return {};
  }
}

int RunSPDialogFlow(CCtrlBase& control, const std::string& layout, int edit_mode, int operation) {
  CSP_ListViewDisplayInfo& list = SPKeyZeroList();
  // Remembered before the dialog opens and written back if nothing was accepted: after a move, a
  // cancelled Add leaves kSPOpMoved as the last operation.
  const int last = list.GetLastOperation();
  // The mode has to be in the model before the dialog is created, and goes back to 0 whatever the
  // result.
  list.SetEditMode(edit_mode);
  const int result = OpenSpecialPagesDialog(control.GetOwner(), control.GetDataMgr(), control.GetDialogWindow(), layout,
                                            control.GetOwnerFlag());
  list.SetEditMode(0);
  // OK alone is not enough: an accepted dialog that left the list unchanged also keeps the earlier
  // operation.
  list.SetLastOperation(result == 1 && list.IsListChanged() ? operation : last);
  return result;
}

void StoreSPSummary(IDataMgr* data) {
  if (!data) return;
  uint32_t size = 0;
  const BYTE* block = SPKeyZeroList().BuildSummaryBlock(size);
  data->SetCurrentValue("SpecialPagesSummary", block, size);
}

// --- The list ----------------------------------------------------------------------

CListView_SP_Summary::CListView_SP_Summary(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
    : CListView(owner_info, data_mgr, dialog, std::move(item), 3) {
  // Pairs with the decrement in the destructor; the count must go up even when there is no window
  // to set up yet.
  ++g_live_lists;
  SetUpColumns();
}

CListView_SP_Summary::~CListView_SP_Summary() {
  // The window may already have been destroyed, hence IsWindow before the subclass is taken off.
  if (subclassed && controlWindow && IsWindow(controlWindow)) {
    RemoveWindowSubclass(controlWindow, &ListSubclassProc, 0);
  }
  // Decrement and test are one atomic step, so only the list that brings the count to 0 resets the
  // model.
  if (--g_live_lists == 0) SPKeyZeroList().Reset();
}

int CListView_SP_Summary::LiveLists() { return g_live_lists; }

bool CListView_SP_Summary::Initialize(CToolTip* tooltip) {
  const bool available = CListView::Initialize(tooltip);
  // Does the work only if the constructor found no window; otherwise columnsMade makes this call a
  // no-op.
  SetUpColumns();
  return available;
}

void CListView_SP_Summary::SetUpColumns() {
  if (columnsMade || !controlWindow) return;
  columnsMade = true;
  const LONG_PTR style = GetWindowLongPtrW(controlWindow, GWL_STYLE);
  // The view type is a small number in the style, not a set of flags, so the old one is cleared
  // first. LVS_REPORT (1) merely added to LVS_SMALLICON (2) would give 3, which is LVS_LIST.
  SetWindowLongPtrW(controlWindow, GWL_STYLE, (style & ~static_cast<LONG_PTR>(LVS_TYPEMASK)) | LVS_REPORT);
  SendMessageW(controlWindow, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
               LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  for (int column = 0; column < 3; ++column) {
    std::u16string header = LibraryString(dataMgr, kColumnHeaderStrings[column]);
    LVCOLUMNW info{};
    info.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    info.fmt = LVCFMT_LEFT;
    info.cx = kColumnWidth;
    info.pszText = header.data();
    info.iSubItem = column;
    SendMessageW(controlWindow, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info));
  }
  // For the last column this setting also fills the remaining width of the list.
  SendMessageW(controlWindow, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
}

int CListView_SP_Summary::RowCount() const {
  return controlWindow ? static_cast<int>(SendMessageW(controlWindow, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

// Writes one element into its row. `row` must be a valid element index and dataMgr and the window
// must exist; Update checks the latter two before it gets here.
void CListView_SP_Summary::WriteRow(int row, bool insert) {
  const CSPElement& element = *SPKeyZeroList().Elements()[static_cast<std::size_t>(row)];
  std::u16string texts[3] = {element.GetPositionText(*dataMgr), element.GetKindText(*dataMgr),
                             element.GetPaperText(*dataMgr)};
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_STATE;
  item.iItem = row;
  item.pszText = texts[0].data();
  // The mask covers the selected bit only, so rewriting an existing row leaves its focus state
  // alone.
  item.state = element.GetSelectionState() == kSPSelected ? LVIS_SELECTED : 0;
  item.stateMask = LVIS_SELECTED;
  SendMessageW(controlWindow, insert ? LVM_INSERTITEMW : LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  // Inserting an item can only fill column 0, so the other two texts are set afterwards in both
  // modes.
  for (int sub = 1; sub < 3; ++sub) {
    LVITEMW text{};
    text.iSubItem = sub;
    text.pszText = texts[sub].data();
    SendMessageW(controlWindow, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&text));
  }
}

void CListView_SP_Summary::InsertRows() {
  // Rows are rebuilt from nothing in element order, which restores the match between row and
  // element index.
  SendMessageW(controlWindow, LVM_DELETEALLITEMS, 0, 0);
  const int count = static_cast<int>(SPKeyZeroList().Elements().size());
  for (int row = 0; row < count; ++row) WriteRow(row, true);
}

void CListView_SP_Summary::RewriteRows() {
  const int count = static_cast<int>(SPKeyZeroList().Elements().size());
  // Rewriting in place works only when each element already has its row; with differing counts
  // nothing is written.
  if (RowCount() != count) return;
  for (int row = 0; row < count; ++row) WriteRow(row, false);
}

void CListView_SP_Summary::RowsToElements() {
  SPElementList& elements = SPKeyZeroList().Elements();
  // The model can change before the rows are rebuilt, so the smaller count bounds the loop. With 5
  // rows and 3 elements, rows 0 to 2 are read.
  const int rows = std::min(RowCount(), static_cast<int>(elements.size()));
  for (int row = 0; row < rows; ++row) {
    const LRESULT state = SendMessageW(controlWindow, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED);
    elements[static_cast<std::size_t>(row)]->SetSelectionState((state & LVIS_SELECTED) ? kSPSelected : 0);
  }
}

// The reverse of RowsToElements: it pushes the model's selection to the rows, touching neither
// texts nor focus.
void CListView_SP_Summary::ElementsToRows() {
  const SPElementList& elements = SPKeyZeroList().Elements();
  const int rows = std::min(RowCount(), static_cast<int>(elements.size()));
  for (int row = 0; row < rows; ++row) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED;
    item.state = elements[static_cast<std::size_t>(row)]->GetSelectionState() == kSPSelected ? LVIS_SELECTED : 0;
    SendMessageW(controlWindow, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
}

// Brings the window in line with the model. A dimmed list is emptied, a changed one gets its rows
// written again, and an unchanged one only exchanges selection and tab texts. Column width, tab
// stop and focus follow from the rows that result.
LRESULT CListView_SP_Summary::Update(CMsgInfo&) {
  if (!dataMgr || !controlWindow) return 0;
  CSP_ListViewDisplayInfo& list = SPKeyZeroList();
  GetDisplayFlags();
  const DisplayState state = GetDisplayState();
  AttachSubclass();
  if (state == kStateDimmed) {
    // Only the rows go; the elements stay in the model and are inserted again when the list
    // returns to normal.
    SendMessageW(controlWindow, LVM_DELETEALLITEMS, 0, 0);
    SetDisplayState(kStateDimmed, nullptr);
  } else {
    // The second condition covers a list that was emptied while dimmed: its model may be
    // unchanged, yet it has no rows.
    if (list.IsListChanged() || (previousState == kStateDimmed && state == kStateNormal)) {
      // A move changes the order but not the number of elements, so rows are overwritten in place,
      // without the loss of focus and scroll position that deleting them brings.
      if (list.IsListChanged() && list.GetLastOperation() == kSPOpMoved) {
        RewriteRows();
      } else {
        InsertRows();
      }
      // The change is now shown. Left set, the flag would force the rows to be written again at
      // the next refresh.
      list.SetListChanged(false);
    } else {
      // After a navigation key the rows hold the newer selection, so they are read into the model
      // first. Without this step ElementsToRows would put the old selection back.
      if (rereadSelection) {
        RowsToElements();
        list.SyncCoverSelection();
      }
      ElementsToRows();
      rereadSelection = false;
      const SPElementList& elements = list.Elements();
      // The reload may alter the paper text of tabs, so just column 2 of the tab rows is written
      // again, and only while rows and elements match in number.
      if (list.ReloadNumberInSequence(*dataMgr) && RowCount() == static_cast<int>(elements.size())) {
        for (std::size_t row = 0; row < elements.size(); ++row) {
          if (!IsTabPaper(elements[row]->GetPaperType())) continue;
          std::u16string text = elements[row]->GetPaperText(*dataMgr);
          LVITEMW item{};
          item.iSubItem = 2;
          item.pszText = text.data();
          SendMessageW(controlWindow, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
        }
      }
    }
    // Fits the column to its widest text. An empty list has no text to measure and keeps the width
    // it had.
    if (list.HasElements()) SendMessageW(controlWindow, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(LVSCW_AUTOSIZE, 0));
    ApplyDisplayState();
    // The search starts before the first row, and the model receives -1 when no row has the focus.
    list.SetFocusedRow(
        static_cast<int>(SendMessageW(controlWindow, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED)));
  }
  const int rows = RowCount();
  const LONG_PTR style = GetWindowLongPtrW(controlWindow, GWL_STYLE);
  // An empty list is taken out of the tab order and put back once it has rows.
  SetWindowLongPtrW(controlWindow, GWL_STYLE,
                    rows == 0 ? style & ~static_cast<LONG_PTR>(WS_TABSTOP) : style | WS_TABSTOP);
  // With nothing selected, row 0 gets the focus mark but not the selection, giving the keyboard a
  // starting point.
  if (rows > 0 && SendMessageW(controlWindow, LVM_GETSELECTEDCOUNT, 0, 0) == 0) {
    LVITEMW item{};
    item.stateMask = LVIS_FOCUSED;
    item.state = LVIS_FOCUSED;
    SendMessageW(controlWindow, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
  }
  // Kept so that the next pass can recognise the step from dimmed to normal.
  previousState = state;
  return 1;
}

LRESULT CListView_SP_Summary::GetToolTipText(CMsgInfo&) { return TRUE; }

LRESULT CListView_SP_Summary::OnClick(CMsgInfo& message) {
  // A click is read from the rows at once, and the cover selection is synchronised before the
  // refresh copies the model back to the rows.
  RowsToElements();
  SPKeyZeroList().SyncCoverSelection();
  message.PostRefresh();
  return 1;
}

LRESULT CListView_SP_Summary::OnListKeyDown(CMsgInfo& message) {
  const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(message.lParam);
  if (!key) return 1;
  switch (key->wVKey) {
    case VK_SPACE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_UP:
    case VK_DOWN:
      if (SPKeyZeroList().HasElements()) {
        // The key notification comes before the list view has acted on the key, so the rows still
        // show the old selection. The flag leaves the reading to the posted refresh.
        rereadSelection = true;
        message.PostRefresh();
      }
      break;
    default:
      break;
  }
  return 1;
}

LRESULT CListView_SP_Summary::OnDblClick(CMsgInfo& message) {
  const std::string dialog = SPDialogForSelection();
  // An empty name, for no selection or a mixed one, opens nothing; the refresh is posted all the
  // same.
  if (!dialog.empty()) RunSPDialogFlow(*this, dialog, 4, kSPOpModified);
  message.PostRefresh();
  return 1;
}

void CListView_SP_Summary::AttachSubclass() {
  if (subclassed || !controlWindow) return;
  // If this fails, subclassed stays false and the next Update tries again.
  subclassed = SetWindowSubclass(controlWindow, &ListSubclassProc, 0, reinterpret_cast<DWORD_PTR>(this)) != FALSE;
  // The list's own tool tip asks the list for the text of the row below the
  // cursor.
  SendMessageW(controlWindow, LVM_GETTOOLTIPS, 0, 0);
}

LRESULT CListView_SP_Summary::CallPreviousWindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  // The cast through LONG keeps the value negative in a 64-bit LRESULT: -2147467259, not
  // 2147500037.
  if (!subclassed) return static_cast<LRESULT>(static_cast<LONG>(0x80004005));
  return DefSubclassProc(controlWindow, message, wparam, lparam);
}

LRESULT CListView_SP_Summary::OnSubclassMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NOTIFY && lparam) {
    auto* header = reinterpret_cast<NMHDR*>(lparam);
    // Answered here and not passed on, so the list view cannot put its own text in place of the
    // row's.
    if (header->code == TTN_GETDISPINFOW) return AnswerRowTip(header);
  }
  return CallPreviousWindowProc(message, wparam, lparam);
}

LRESULT CListView_SP_Summary::AnswerRowTip(NMHDR* header) {
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
  // An empty text is set first, so leaving early for a cursor that is not on an item shows no tip.
  info->szText[0] = 0;
  info->lpszText = info->szText;
  POINT cursor{};
  RECT window{};
  GetCursorPos(&cursor);
  GetWindowRect(controlWindow, &window);
  LVHITTESTINFO hit{};
  hit.pt = POINT{cursor.x - window.left, cursor.y - window.top};
  const int row = static_cast<int>(SendMessageW(controlWindow, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if (row < 0 || !(hit.flags & LVHT_ONITEM)) return 1;
  tipText.clear();
  const SPElementList& elements = SPKeyZeroList().Elements();
  if (static_cast<std::size_t>(row) < elements.size()) {
    const CSPElement& element = *elements[static_cast<std::size_t>(row)];
    // For header H, position P, kind K and paper S the tip reads "H P;  K;  S".
    tipText = LibraryString(dataMgr, kColumnHeaderStrings[0]) + u" " + element.GetPositionText(*dataMgr) + u";  " +
              element.GetKindText(*dataMgr) + u";  " + element.GetPaperText(*dataMgr);
  }
  // The tool tip reads this pointer after the function has returned, so the text lives in a member
  // and not in a local.
  info->lpszText = tipText.data();
  return 0;
}

// --- The buttons -------------------------------------------------------------------

void CButton_SP_Edit::ApplyDisplayState() { SetDisplayState(StateUnless(*this, CanEdit(SPKeyZeroList())), nullptr); }

LRESULT CButton_SP_Edit::OnCommand(CMsgInfo& message) {
  const std::string dialog = SPDialogForSelection();
  if (!dialog.empty()) RunSPDialogFlow(*this, dialog, 4, kSPOpModified);
  FocusBack();
  message.PostRefresh();
  return 1;
}

void CButton_SP_Delete::ApplyDisplayState() {
  SetDisplayState(StateUnless(*this, SPKeyZeroList().HasSelection()), nullptr);
}

LRESULT CButton_SP_Delete::OnCommand(CMsgInfo& message) {
  CCstMessage_94 box(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  // The tests run in order: nothing is asked without a data manager, and nothing is deleted
  // without Yes. Operation and summary change only when the deletion reports success.
  if (dataMgr && box.ShowFor(kDeleteCaption, kDeleteText) == IDYES && SPKeyZeroList().DeleteSelectedAndSync(*dataMgr)) {
    SPKeyZeroList().SetLastOperation(kSPOpDeleted);
    StoreSPSummary(dataMgr);
  }
  message.PostRefresh();
  FocusBack();
  return 1;
}

void CButton_SP_DeleteAll::ApplyDisplayState() {
  SetDisplayState(StateUnless(*this, SPKeyZeroList().HasElements()), nullptr);
}

LRESULT CButton_SP_DeleteAll::OnCommand(CMsgInfo& message) {
  CCstMessage_94 box(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  // Same order as in Delete, but with its own operation code, which Undo looks at when it decides
  // about the focus.
  if (dataMgr && box.ShowFor(kDeleteAllCaption, kDeleteAllText) == IDYES &&
      SPKeyZeroList().DeleteAllAndSync(*dataMgr)) {
    SPKeyZeroList().SetLastOperation(kSPOpDeletedAll);
    StoreSPSummary(dataMgr);
  }
  message.PostRefresh();
  FocusBack();
  return 1;
}

void CButton_SP_Undo::ApplyDisplayState() {
  CSP_ListViewDisplayInfo& list = SPKeyZeroList();
  const bool can_undo = dataMgr && list.CanUndo(*dataMgr);
  const DisplayState state = StateUnless(*this, can_undo);
  SetDisplayState(state, nullptr);
  const int last = list.GetLastOperation();
  // Delete all dims once the list is empty, so the focus moves to Undo. Deleting one of three
  // elements leaves it where it was; deleting the last one moves it here.
  if (state == kStateNormal && can_undo && controlWindow &&
      ((last == kSPOpDeleted && !list.HasElements()) || last == kSPOpDeletedAll)) {
    SetFocus(controlWindow);
  }
}

LRESULT CButton_SP_Undo::OnCommand(CMsgInfo& message) {
  if (dataMgr && SPKeyZeroList().Undo(*dataMgr)) {
    // This value is also the signal on which the Help button takes the focus at the next refresh.
    SPKeyZeroList().SetLastOperation(kSPOpUndone);
    StoreSPSummary(dataMgr);
  }
  message.PostRefresh();
  return 1;
}

void CButton_SP_AddCovers::OpenDialog(const std::string& dialog_name) {
  // The same constant serves as edit mode during the dialog and as the operation recorded
  // afterwards.
  if (dialog_name == kSPAddCoversDialog) RunSPDialogFlow(*this, dialog_name, kSPOpCovers, kSPOpCovers);
}

void CButton_SP_AddInserts::ApplyDisplayState() {
  SetDisplayState(StateUnless(*this, SPKeyZeroList().CanAddInsert()), nullptr);
}

void CButton_SP_AddInserts::OpenDialog(const std::string& dialog_name) {
  if (dialog_name == kSPAddInsertsDialog) RunSPDialogFlow(*this, dialog_name, kSPOpInserts, kSPOpInserts);
}

void CButton_SP_AddExceptions::ApplyDisplayState() {
  SetDisplayState(StateUnless(*this, SPKeyZeroList().CanAddException()), nullptr);
}

void CButton_SP_AddExceptions::OpenDialog(const std::string& dialog_name) {
  if (dialog_name == kSPAddExceptionsDialog) RunSPDialogFlow(*this, dialog_name, kSPOpExceptions, kSPOpExceptions);
}

void CButton_SP_Help::ApplyDisplayState() {
  // Any other operation rearms the button. While undo remains the last one, focusTaken keeps
  // repeated refreshes, and a second undo in a row, from pulling the focus back.
  if (SPKeyZeroList().GetLastOperation() != kSPOpUndone) {
    focusTaken = false;
    return;
  }
  if (focusTaken || !controlWindow) return;
  SetFocus(controlWindow);
  focusTaken = true;
}

// --- The move buttons ---------------------------------------------------------------

CButton_SP_Move::CButton_SP_Move(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                                 std::string display_layout_name, bool towards_end)
    : CButton(owner_info, data_mgr, dialog, std::move(item), std::move(display_layout_name)), direction(towards_end) {}

CButton_SP_Move::~CButton_SP_Move() {
  // Messages arriving after this object is gone would reach MoveSubclassProc with a dangling
  // pointer, so a living window is detached first.
  if (attached && controlWindow && IsWindow(controlWindow)) {
    RemoveWindowSubclass(controlWindow, &MoveSubclassProc, 0);
  }
}

bool CButton_SP_Move::Initialize(CToolTip* tooltip) {
  // Ends a repeated call before the tool tip is added a second time.
  if (HasDspInfo()) return true;
  const bool available = CButton::Initialize(tooltip);
  const UINT tip = controlId == kMoveUpId ? kMoveUpTip : controlId == kMoveDownId ? kMoveDownTip : 0;
  if (tip != 0 && tooltip && controlWindow) {
    // Held in a member so that the pointer handed over stays valid as long as the button.
    tipText = LibraryString(dataMgr, tip);
    tooltip->AddToolWithText(controlWindow, tipText.c_str());
  }
  return available;
}

bool CButton_SP_Move::CanMove() {
  if (!dataMgr) return false;
  return direction ? SPKeyZeroList().CanMoveDown(*dataMgr) : SPKeyZeroList().CanMoveUp(*dataMgr);
}

bool CButton_SP_Move::Move() {
  return direction ? SPKeyZeroList().MoveSelectedDown() : SPKeyZeroList().MoveSelectedUp();
}

// Sets the state and chooses the picture that OnPaint draws. OnPaint calls it as well, so it also
// runs outside a refresh.
void CButton_SP_Move::ApplyDisplayState() {
  const DisplayState state = StateUnless(*this, CanMove());
  SetDisplayState(state, nullptr);
  // The caption lives in the title item, which stays hidden: the picture is
  // the button's face.
  if (titleWindow) {
    ShowWindow(titleWindow, SW_HIDE);
    EnableWindow(titleWindow, FALSE);
  }
  if (state == kStateDimmed || state == kStateHidden) {
    // The picture for the end follows the one for the start: 54448 + 1 = 54449.
    bitmapId = kMoveUpDisabledBitmap + (direction ? 1 : 0);
    return;
  }
  std::vector<std::string> values;
  bitmapId = 0;
  // The second value is the bitmap id. If it is absent or not a number, bitmapId stays 0 and
  // OnPaint draws nothing.
  if (dataMgr && dataMgr->GetFeatureAttribute(GetFeatureName(), "*Bitmap:", values) == S_OK && values.size() >= 2) {
    bitmapId = static_cast<DWORD>(std::strtoul(values[1].c_str(), nullptr, 10));
  }
  // Only a button that is neither dimmed nor hidden gets here, so the focus goes to one that can
  // use it. The mark is removed before SetFocus, so it is taken once.
  if (dialogWindow && controlWindow && GetPropW(dialogWindow, kMoveFocusProperty)) {
    RemovePropW(dialogWindow, kMoveFocusProperty);
    SetFocus(controlWindow);
  }
}

LRESULT CButton_SP_Move::Update(CMsgInfo& message) {
  // The base update comes first, then the subclass, so that the paint requested by RedrawButton
  // already passes through OnSubclassMessage.
  const LRESULT result = CButton::Update(message);
  AttachSubclass();
  RedrawButton();
  return result;
}

LRESULT CButton_SP_Move::OnCommand(CMsgInfo& message) {
  // Asked again at the click, because the model may have changed since the button was last drawn.
  if (!CanMove()) return 1;
  if (Move()) {
    SPKeyZeroList().SetLastOperation(kSPOpMoved);
    StoreSPSummary(dataMgr);
  }
  // When a move up brings the selection as far as it can go, the up button marks the dialog here
  // and the down button picks up the focus during the refresh. The 1 only has to be non-null, as
  // GetPropW answers null for a missing property.
  if (!CanMove() && controlWindow && GetFocus() == controlWindow && dialogWindow) {
    SetPropW(dialogWindow, kMoveFocusProperty, reinterpret_cast<HANDLE>(1));
  }
  message.PostRefresh();
  return 1;
}

void CButton_SP_Move::SetItemText() {
  // An empty window text keeps a caption from being drawn under the picture; the caption goes to
  // the hidden title window instead.
  if (controlWindow) SetWindowTextW(controlWindow, u"");
  wideText = GetDisplayText();
  if (titleWindow) {
    SetWindowTextW(titleWindow, wideText.c_str());
    ShowWindow(titleWindow, SW_HIDE);
    EnableWindow(titleWindow, FALSE);
  }
}

// The caption depends on the title item's id and not on the direction; other ids give an empty
// text.
std::u16string CButton_SP_Move::GetDisplayText() {
  if (titleId == kMoveUpTitle) return LibraryString(dataMgr, kMoveUpCaption);
  if (titleId == kMoveDownTitle) return LibraryString(dataMgr, kMoveDownCaption);
  return {};
}

void CButton_SP_Move::AttachSubclass() {
  if (attached || !controlWindow) return;
  attached = SetWindowSubclass(controlWindow, &MoveSubclassProc, 0, reinterpret_cast<DWORD_PTR>(this)) != FALSE;
}

LRESULT CButton_SP_Move::CallPreviousWindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (!attached) return static_cast<LRESULT>(static_cast<LONG>(0x80004005));
  return DefSubclassProc(controlWindow, message, wparam, lparam);
}

LRESULT CButton_SP_Move::OnSubclassMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // The button paints itself first and the picture goes on top; in the other order the face would
  // cover it.
  const LRESULT result = CallPreviousWindowProc(message, wparam, lparam);
  if (message == WM_PAINT) OnPaint();
  return result;
}

void CButton_SP_Move::RedrawButton() {
  if (!controlWindow || !dialogWindow) return;
  RECT rect{};
  GetWindowRect(controlWindow, &rect);
  // A RECT is passed as its two corner points, turned from screen to dialog coordinates.
  MapWindowPoints(nullptr, dialogWindow, reinterpret_cast<POINT*>(&rect), 2);
  // The dialog is redrawn, not just the button, so that the background behind it is erased before
  // the children paint.
  RedrawWindow(dialogWindow, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void CButton_SP_Move::OnPaint() {
  std::vector<std::string> values;
  // The attribute is needed even for the dimmed picture, because its first value names where the
  // bitmap is looked up.
  if (!dataMgr || !controlWindow || dataMgr->GetFeatureAttribute(GetFeatureName(), "*Bitmap:", values) != S_OK ||
      values.size() < 2) {
    return;
  }
  // Refreshes bitmapId, so the picture fits the model as it is at this paint.
  ApplyDisplayState();
  HMODULE module = dataMgr->FindResourceModule(Utf8ToWide(values[0]), bitmapId, RT_BITMAP, 0);
  // A resource id has 16 bits; without the upper limit 65537 would be cut down to 1 and name
  // another bitmap.
  if (!module || bitmapId == 0 || bitmapId > 0xFFFF) return;
  CBitmapCtrl::LayerBitmap picture;
  if (MakeMaskedBitmap(static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0, 0)),
                       picture)) {
    RECT client{};
    GetClientRect(controlWindow, &client);
    // The previous procedure has already handled WM_PAINT, so the drawing uses a plain window DC
    // instead of BeginPaint.
    HDC dc = GetDC(controlWindow);
    if (dc) {
      // Centred: in a client area 40 wide, a picture 16 wide starts at 12. A larger picture gets a
      // negative start and is cut on both sides.
      DrawMaskedBitmap(dc, (client.right - picture.width) / 2, (client.bottom - picture.height) / 2, picture);
      ReleaseDC(controlWindow, dc);
      // Set only after a draw, so a paint that ends early keeps the earlier value.
      paintedBitmap = bitmapId;
    }
  }
  FreeMaskedBitmap(picture);
}

// --- The Add pictures ---------------------------------------------------------------

LRESULT CActionBitmap_Covers::OnClick(CMsgInfo& message) {
  RunAddFlow(*this, kSPAddCoversDialog, kSPOpCovers, message);
  return 1;
}

void CActionBitmap_Inserts::ApplyDisplayState() {
  SetDisplayState(StateUnless(*this, SPKeyZeroList().CanAddInsert()), nullptr);
}

LRESULT CActionBitmap_Inserts::OnSetCursor(CMsgInfo& message) {
  // While no insert can be added, a plain arrow replaces the base class's cursor handling.
  if (SPKeyZeroList().CanAddInsert()) return CActionBitmap::OnSetCursor(message);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  return 1;
}

LRESULT CActionBitmap_Inserts::OnClick(CMsgInfo& message) {
  // The model is asked at the click itself, so a picture whose state is out of date opens no
  // dialog.
  if (SPKeyZeroList().CanAddInsert()) RunAddFlow(*this, kSPAddInsertsDialog, kSPOpInserts, message);
  return 1;
}

void CActionBitmap_Exceptions::ApplyDisplayState() {
  SetDisplayState(StateUnless(*this, SPKeyZeroList().CanAddException()), nullptr);
}

LRESULT CActionBitmap_Exceptions::OnSetCursor(CMsgInfo& message) {
  // Same rule as for inserts, but tied to CanAddException, so the two pictures can differ in
  // state.
  if (SPKeyZeroList().CanAddException()) return CActionBitmap::OnSetCursor(message);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  return 1;
}

LRESULT CActionBitmap_Exceptions::OnClick(CMsgInfo& message) {
  if (SPKeyZeroList().CanAddException()) RunAddFlow(*this, kSPAddExceptionsDialog, kSPOpExceptions, message);
  return 1;
}

}  // namespace Qvpf
