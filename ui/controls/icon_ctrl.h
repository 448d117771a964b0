// Icon controls: a subclassed static window that paints a frame icon (40 x 40
// at 96 dpi) with an icon (32 x 32) over it, both from the model's layout
// resource library and scaled to the screen (CIconCtrl); and the clickable
// icon (CClickIconCtrl) whose icon is the selected option's "*Icon:", whose
// frame follows the mouse (normal 28300, hot 28302, pressed 28301, the icon
// sinking by one pixel while pressed) and whose click moves the feature to
// its next selectable option.  Leaving the control with the button down
// cancels the click; double clicks arrive as two clicks.
#pragma once

#include <string>

#include "platform/window.h"
#include "ui/controls/ctrl_base.h"

namespace Qvpf {

// Layout type codes of icon items.
inline constexpr DWORD kTypeIcon = 22;
inline constexpr DWORD kTypeClickIcon = 23;

// The frame icons of a clickable icon, by mouse state.
inline constexpr int kFrameIconNormal = 28300;
inline constexpr int kFrameIconPressed = 28301;
inline constexpr int kFrameIconHot = 28302;

class CIconCtrl : public CCtrlBase {
 public:
  CIconCtrl(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
      : CCtrlBase(owner_info, data_mgr, dialog, std::move(item), 3) {}
  ~CIconCtrl() override;

  bool Initialize(CToolTip* tooltip) override;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT Update(CMsgInfo& message) override;
  LRESULT GetToolTipText(CMsgInfo& message) override;
  bool IsToolTipEnabled() override { return toolTipEnabled != 0; }

  virtual void SetIconId(int id) { iconId = id; }
  virtual void SetFrameIconId(int id) { frameIconId = id; }
  virtual LRESULT WindowProc(CMsgInfo& message);
  virtual LRESULT Redraw();
  virtual void SetToolTip(CToolTip* tooltip) { toolTip = tooltip; }
  virtual CToolTip* GetToolTip() const { return toolTip; }
  virtual void UpdateToolTipText();
  // Positions and sizes in 96-dpi pixels.
  virtual POINT GetIconOffset() { return POINT{0, 0}; }
  virtual POINT GetFrameOffset() { return POINT{0, 0}; }
  virtual SIZE GetFrameSize() { return SIZE{40, 40}; }
  virtual SIZE GetIconSize() { return SIZE{32, 32}; }
  virtual void DrawIcon(HMODULE module, HDC dc, int id, POINT position, SIZE size);
  virtual POINT ScaleToDpi(HDC dc, int x, int y);
  virtual LRESULT Paint();
  virtual RECT GetRectInDialog();
  virtual bool NeedsRedraw(unsigned char, bool) { return true; }
  virtual LRESULT CallPreviousWndProc(CMsgInfo& message);
  virtual void SubclassWindow();
  virtual void UpdateIcon() {}

  int GetIconId() const { return iconId; }
  int GetFrameIconId() const { return frameIconId; }
  const std::u16string& GetToolTipTextBuffer() const { return toolTipText; }

 protected:
  // The layout library's module that holds the icon; null when none does.
  HMODULE IconModule(int id);

  WNDPROC previousWndProc = nullptr;
  int iconId = 0;
  int frameIconId = 0;
  CToolTip* toolTip = nullptr;
  std::u16string toolTipText;
  BYTE toolTipEnabled = 1;
};

class CClickIconCtrl : public CIconCtrl {
 public:
  enum MouseState { kNormal = 0, kHot = 1, kPressed = 2, kReleased = 3 };

  CClickIconCtrl(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item, int offset_x = 8,
                 int offset_y = 8)
      : CIconCtrl(owner_info, data_mgr, dialog, std::move(item)), iconOffsetX(offset_x), iconOffsetY(offset_y) {}

  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT WindowProc(CMsgInfo& message) override;
  POINT GetIconOffset() override;
  void UpdateIcon() override { SetIconId(GetSelectedIconId()); }

  virtual void RemoveDoubleClicks();
  virtual void SetHandCursor();
  virtual void OnLButtonDown(CMsgInfo& message);
  virtual void OnLButtonUp(CMsgInfo& message);
  virtual void OnMouseMove(CMsgInfo& message);
  virtual void OnMouseLeave(CMsgInfo& message);
  virtual LRESULT OnClicked(CMsgInfo& message);
  virtual void TrackMouseLeave();
  // The second of exactly two "*Icon:" values of the selected option; 0
  // otherwise.
  virtual int GetSelectedIconId();
  virtual void SelectFrameIcon();
  virtual POINT AdjustForPress(POINT offset);

  int GetMouseState() const { return mouseState; }

 protected:
  int mouseState = kNormal;
  int iconOffsetX;
  int iconOffsetY;
};

}  // namespace Qvpf
