// The special-pages list of the special-pages tab and dialog and the buttons
// and pictures beside it.  None of them owns data: they show and change the
// process-wide key-0 list model (ui/specialpages/sp_display_info.h).  The
// list shows one row per element (pages, kind, paper) with the element's
// selection, answers row tool tips and opens the element's dialog on a
// double-click; the buttons add, edit, delete, reorder and undo, and every
// change they make is stored at once as "SpecialPagesSummary".  The Add
// dialogs are opened by layout name through the display factory, with the
// settings put back when they are cancelled.
#pragma once

#include <string>

#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/button.h"
#include "ui/controls/list_box.h"

namespace Qvpf {

class CSP_ListViewDisplayInfo;

// The layouts of the Add dialogs.
inline constexpr char kSPAddCoversDialog[] = "DLG_D035_AddCovers";
inline constexpr char kSPAddInsertsDialog[] = "DLG_D036_AddInserts";
inline constexpr char kSPAddExceptionsDialog[] = "DLG_D037_AddExceptions";

// The key-0 list model.
CSP_ListViewDisplayInfo& SPKeyZeroList();

// Opens a dialog of the special pages by layout name (modal, owned by
// `parent`); Cancel puts the settings back.  1 for OK; 0 for Cancel, an
// empty name or a layout without a dialog.
int OpenSpecialPagesDialog(CSystemUIInfo* owner, IDataMgr* data, HWND parent, const std::string& layout, bool editable);

// The dialog that edits the selection: covers (either kind), inserts or
// exception ranges; empty for none or a mix.
std::string SPDialogForSelection();

// The edit and add flows: the dialog opened with its edit mode (1 to 4, 0
// again afterwards); the last operation becomes `operation` only when the
// dialog was accepted and changed the list.  Answers the dialog's result.
int RunSPDialogFlow(CCtrlBase& control, const std::string& layout, int edit_mode, int operation);

// Builds the summary block from the list and stores it as "SpecialPagesSummary".
void StoreSPSummary(IDataMgr* data);

class CListView_SP_Summary : public CListView {
 public:
  CListView_SP_Summary(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item);
  // The last list of key 0 to go clears the list model.
  ~CListView_SP_Summary() override;

  bool Initialize(CToolTip* tooltip) override;
  LRESULT Update(CMsgInfo& message) override;
  LRESULT GetToolTipText(CMsgInfo& message) override;
  LRESULT OnClick(CMsgInfo& message) override;
  LRESULT OnDblClick(CMsgInfo& message) override;
  LRESULT OnListKeyDown(CMsgInfo& message) override;

  virtual LRESULT OnSubclassMessage(UINT message, WPARAM wparam, LPARAM lparam);
  virtual void AttachSubclass();
  virtual LRESULT CallPreviousWindowProc(UINT message, WPARAM wparam, LPARAM lparam);

  // The text of the last row tool tip.
  const std::u16string& GetTipText() const { return tipText; }
  // Lists of key 0 alive in the process.
  static int LiveLists();

 private:
  void SetUpColumns();
  int RowCount() const;
  void InsertRows();
  void RewriteRows();
  void WriteRow(int row, bool insert);
  void RowsToElements();
  void ElementsToRows();
  LRESULT AnswerRowTip(NMHDR* header);

  DisplayState previousState = kStateNormal;
  bool subclassed = false;
  bool columnsMade = false;
  bool rereadSelection = false;
  std::u16string tipText;
};

// Edit opens the dialog of the selection.
class CButton_SP_Edit : public CButton_DOT {
 public:
  using CButton_DOT::CButton_DOT;
  void ApplyDisplayState() override;
  LRESULT OnCommand(CMsgInfo& message) override;
  // The layout's "*Action:" is not used: the selection names the dialog.
  void OpenDialog(const std::string&) override {}
};

class CButton_SP_Delete : public CButton {
 public:
  using CButton::CButton;
  void ApplyDisplayState() override;
  LRESULT OnCommand(CMsgInfo& message) override;
};

class CButton_SP_DeleteAll : public CButton {
 public:
  using CButton::CButton;
  void ApplyDisplayState() override;
  LRESULT OnCommand(CMsgInfo& message) override;
};

class CButton_SP_Undo : public CButton {
 public:
  using CButton::CButton;
  void ApplyDisplayState() override;
  LRESULT OnCommand(CMsgInfo& message) override;
};

// The Add buttons run their flow for their own dialog's "*Action:" only.
class CButton_SP_AddCovers : public CButton {
 public:
  using CButton::CButton;
  void OpenDialog(const std::string& dialog_name) override;
};

class CButton_SP_AddInserts : public CButton {
 public:
  using CButton::CButton;
  void ApplyDisplayState() override;
  void OpenDialog(const std::string& dialog_name) override;
};

class CButton_SP_AddExceptions : public CButton {
 public:
  using CButton::CButton;
  void ApplyDisplayState() override;
  void OpenDialog(const std::string& dialog_name) override;
};

// Never dimmed or hidden by the list; takes the focus once after an undo.
class CButton_SP_Help : public CButton {
 public:
  using CButton::CButton;
  void ApplyDisplayState() override;

 private:
  bool focusTaken = false;
};

// Moves the selected inserts one place towards the start (direction false)
// or the end (true).  The button shows a picture over its face: the
// feature's "*Bitmap:" (modules, id) while it can move, else 54448 (54449
// for the end), centred, magenta transparent.
class CButton_SP_Move : public CButton {
 public:
  CButton_SP_Move(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                  std::string display_layout_name, bool towards_end);
  ~CButton_SP_Move() override;

  bool Initialize(CToolTip* tooltip) override;
  void ApplyDisplayState() override;
  LRESULT Update(CMsgInfo& message) override;
  LRESULT OnCommand(CMsgInfo& message) override;
  bool IsToolTipEnabled() override { return true; }
  void SetItemText() override;
  std::u16string GetDisplayText() override;
  void SubclassWindow() override {}

  virtual void AttachSubclass();
  virtual LRESULT OnSubclassMessage(UINT message, WPARAM wparam, LPARAM lparam);
  virtual LRESULT CallPreviousWindowProc(UINT message, WPARAM wparam, LPARAM lparam);
  virtual void OnPaint();
  virtual void RedrawButton();
  virtual bool CanMove();
  virtual bool Move();

  bool GetDirection() const { return direction; }
  // The bitmap of the last paint; 0 before one.
  DWORD GetPaintedBitmap() const { return paintedBitmap; }

 private:
  bool direction;
  bool attached = false;
  std::u16string wideText;
  std::u16string tipText;
  DWORD bitmapId = 0;
  DWORD paintedBitmap = 0;
};

// The Add pictures run the flow of their button.
class CActionBitmap_Covers : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
  LRESULT OnClick(CMsgInfo& message) override;
};

class CActionBitmap_Inserts : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
  void ApplyDisplayState() override;
  LRESULT OnSetCursor(CMsgInfo& message) override;
  LRESULT OnClick(CMsgInfo& message) override;
};

class CActionBitmap_Exceptions : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
  void ApplyDisplayState() override;
  LRESULT OnSetCursor(CMsgInfo& message) override;
  LRESULT OnClick(CMsgInfo& message) override;
};

}  // namespace Qvpf
