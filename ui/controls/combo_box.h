// Drop-down lists of a feature's options (CComboBox): the options that are
// not hidden, in the description's order, with the current one selected; a
// choice goes through the constraint engine and runs the option's
// "*Action:".  Owner-drawn lists mark each entry with a small icon of its
// constraint state.  The tip shows the caption, or the current option's full
// name when the option texts are wider than the box.  CIconicComboBox draws
// a picture per option ("*Icon:"); CComboBox_BypassFeedOrientation_Dummy
// always hides its title.
#pragma once

#include <string>

#include "ui/controls/ctrl_base.h"

namespace Qvpf {

// Layout type codes of combo items.
inline constexpr DWORD kTypeComboBox = 9;
inline constexpr DWORD kTypeIconicComboBox = 10;

// Ids of the state icons: the layout library's mark, the system's warning
// and information icons.
inline constexpr UINT kMarkedIconId = 28709;
inline constexpr UINT kNotAllowedIconId = 32515;
inline constexpr UINT kChangeIconId = 32516;

// What the owner-drawn combo boxes and lists share.
// The width DrawTextW gives `text` on a context of `control` with the font
// of `dialog` (WM_GETFONT) selected; 0 without a context.
int MeasureTextInDialogFont(HWND control, HWND dialog, const std::u16string& text);
// The height of an owner-drawn entry for the context's font: the text height
// less 2, as designed at 96 dpi, scaled to the context's vertical dpi; 0
// without a context.
int OwnerDrawItemHeight(HDC dc);
// An icon of the system at width x height: LoadIconWithScaleDown from
// Windows Vista on, before it LoadImageW (shared); null when there is none.
HICON LoadSizedIcon(LPCWSTR name, int width, int height);
// Limits an icon's width and height to an entry's height (one pixel less
// from Windows Vista on); an entry height of 0 leaves them.
void LimitIconToItemHeight(int item_height, int& width, int& height);
// The module of the first "Layout" resource library that holds resource
// `id` of `type`; null when none does.
HMODULE LayoutLibraryModule(IDataMgr* data_mgr, UINT id, LPCWSTR type);

class CComboBox : public CCtrlBase {
 public:
  CComboBox(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
      : CCtrlBase(owner_info, data_mgr, dialog, std::move(item), 3) {}
  ~CComboBox() override;

  bool Initialize(CToolTip* tooltip) override;
  bool IsControlWindow(HWND window) override;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT OnCommand(CMsgInfo& message) override;
  LRESULT OnDrawItem(LPARAM item) override;
  bool IsToolTipEnabled() override;
  void Refresh(unsigned char flags, bool value_changed) override;

  virtual LRESULT OnSelChange(CMsgInfo& message);
  virtual void SetItemTextColor(const DRAWITEMSTRUCT& item, COLORREF& previous);
  virtual void DrawItemBackground(const DRAWITEMSTRUCT& item, COLORREF& previous);
  virtual void DrawItemIcons(DRAWITEMSTRUCT& item);
  virtual void DrawStateIcon(const DRAWITEMSTRUCT& item);
  virtual void DrawItemIcon(DRAWITEMSTRUCT&) {}
  virtual void DrawItemText(DRAWITEMSTRUCT& item);
  virtual void PrepareWindow();
  virtual void OffsetStateIcon(DRAWITEMSTRUCT&) {}
  virtual void OffsetItemIcon(DRAWITEMSTRUCT& item) { item.rcItem.left += 1; }
  virtual void AdjustTextRect(DRAWITEMSTRUCT& item);
  virtual int GetItemHeight(HDC dc) { return ComputeItemHeight(dc); }
  virtual int GetIconColumnWidth();
  virtual int ComputeItemHeight(HDC dc);
  virtual void SetToolTip(CToolTip* tooltip);
  virtual CToolTip* GetToolTip() { return toolTip; }
  virtual void UpdateToolTipText();
  virtual void GetCurrentOptionDisplayName(std::u16string& name);
  virtual HICON LoadStateIcon(UINT id, int width, int height);
  virtual void FitIconSize(int& width, int& height);
  virtual LRESULT OnDropDown(CMsgInfo& message);
  virtual void SetDropDownWidth(int widest);
  virtual int MeasureTextWidth(const std::u16string& text);

  int GetDropDownWidth() const { return dropDownWidth; }
  bool IsTextWiderThanField() const { return textWiderThanField; }

 protected:
  // Fills the list with the display names of the options that are not
  // hidden; the widest text's width (0 unless `measure`).
  int FillList(bool measure);
  bool IsOwnerDrawn() const;
  // The layout resource library's module that holds icon `id`; null when
  // none does.
  HMODULE LayoutIconModule(UINT id);

  int dropDownWidth = 0;
  bool textWiderThanField = false;
  HICON notAllowedIcon = nullptr;
  HICON changeIcon = nullptr;
  HICON markedIcon = nullptr;
  CToolTip* toolTip = nullptr;
};

class CIconicComboBox : public CComboBox {
 public:
  using CComboBox::CComboBox;

  void Refresh(unsigned char flags, bool value_changed) override;
  void DrawItemIcons(DRAWITEMSTRUCT& item) override;
  void DrawItemIcon(DRAWITEMSTRUCT& item) override;
  void OffsetStateIcon(DRAWITEMSTRUCT& item) override;
  void OffsetItemIcon(DRAWITEMSTRUCT& item) override;
  void AdjustTextRect(DRAWITEMSTRUCT& item) override;
  int GetItemHeight(HDC dc) override;
};

// The combo box of "CMB_T016_BypassFeedOrientation_Dummy": its title is
// always hidden and disabled; the combo window keeps the template's
// visibility.
class CComboBox_BypassFeedOrientation_Dummy : public CComboBox {
 public:
  using CComboBox::CComboBox;
  void SetDisplayState(DisplayState state, HWND window) override;
};

}  // namespace Qvpf
