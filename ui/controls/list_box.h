// The list box of a feature's options (CListBox): one line per option that
// is not hidden, the selected option's line selected, and a picked line
// selecting its option through the constraint engine.  An owner-drawn list
// (LBS_OWNERDRAWFIXED) draws its lines in its own font, as high as that
// font's text, and a small state icon before each option: the system warning icon for an
// option not allowed now, the layout library's icon 28709 for a marked one.
//
// CIconicListBox draws a picture before each option's name: the option's
// "*Icon:" or the list's own default icon, at the positions and sizes its
// layout gives in 96-dpi units.
//
// CListView is the base of report-style list views whose rows belong to the
// derived classes: it refreshes on a new feature or state only and takes the
// list's notifications without acting on them.
#pragma once

#include <string>

#include "ui/controls/ctrl_base.h"

namespace Qvpf {

// Layout type code of list items.
inline constexpr DWORD kTypeListBox = 11;

// The icon of marked options in the layout resource library.
inline constexpr UINT kMarkedOptionIcon = 28709;

// The height of an owner-drawn list row: the text height of the font
// selected in `dc`.  Rows are measured in the list's own font, the font
// their lines are drawn in (CListBox::OnDrawItem selects it), so that a line
// fills its row and does not run into the next.
int ListRowHeight(HDC dc);
// ListRowHeight measured in the list's own font; 0 when it cannot be had.
int MeasureListRowHeight(HWND list);

class CListBox : public CCtrlBase {
 public:
  CListBox(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
      : CCtrlBase(owner_info, data_mgr, dialog, std::move(item), 3) {}
  ~CListBox() override;

  LRESULT OnInitDialog(CMsgInfo& message) override { return Update(message); }
  LRESULT OnCommand(CMsgInfo& message) override;
  // WM_DRAWITEM of an owner-drawn list: 1 when the line was drawn.
  LRESULT OnDrawItem(LPARAM draw_item) override;
  void RefreshValue() override;
  void Refresh(unsigned char flags, bool value_changed) override;

  virtual LRESULT OnSelChange(CMsgInfo& message);
  // Each sets what the line needs and answers the colour it replaced.
  virtual COLORREF SetItemTextColor(const DRAWITEMSTRUCT& item);
  virtual COLORREF FillItemBackground(const DRAWITEMSTRUCT& item);
  virtual void DrawItemIcon(const DRAWITEMSTRUCT& item);
  virtual void DrawItemText(const DRAWITEMSTRUCT& item);
  virtual void SetItemHeights(HDC dc);

 protected:
  // The option of a list line.
  unsigned OptionOfLine(UINT line) const;
  // The text DrawItemText writes for a list line: its option's display name.
  virtual std::u16string GetLineText(UINT line);
  HICON WarningIcon();
  HICON MarkIcon();

  HICON warningIcon = nullptr;
  HICON extraIcon = nullptr;
  HICON markIcon = nullptr;
};

// The five values of an iconic list, in 96-dpi units.
struct IconListLayout {
  int iconResource = 0;  // the default icon
  int iconSize = 0;
  int itemHeight = 0;
  int textLeft = 0;
  int iconLeft = 0;
};

class CIconicListBox : public CListBox {
 public:
  CIconicListBox(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                 IconListLayout layout = {})
      : CListBox(owner_info, data_mgr, dialog, std::move(item)), iconLayout(layout) {}
  ~CIconicListBox() override;

  const IconListLayout& GetIconLayout() const { return iconLayout; }
  // The line's option's "*Icon:" (first value, decimal) or the default icon,
  // loaded at its own size from the layout library for this one drawing.
  void DrawItemIcon(const DRAWITEMSTRUCT& item) override;
  void DrawItemText(const DRAWITEMSTRUCT& item) override;
  // Every line (and line 0) as high as the layout's item height.
  void SetItemHeights(HDC dc) override;

 protected:
  // The icon id of a line's option.
  UINT IconOfLine(UINT line);

  IconListLayout iconLayout;
};

class CListView : public CCtrlBase {
 public:
  CListView(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item, int suffix_string_id = 3)
      : CCtrlBase(owner_info, data_mgr, dialog, std::move(item), suffix_string_id) {}

  LRESULT OnInitDialog(CMsgInfo& message) override { return Update(message); }
  LRESULT OnClick(CMsgInfo&) override { return 1; }
  LRESULT OnDblClick(CMsgInfo&) override { return 1; }
  LRESULT OnItemChanged(CMsgInfo&) override { return 1; }
  // A new feature (bit 0) and a new state (bit 1); the option states are
  // never read, so the rows are never refilled from the options.
  unsigned char GetDisplayFlags() override;
};

}  // namespace Qvpf
