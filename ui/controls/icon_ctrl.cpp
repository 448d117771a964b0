/*
 * Subclasses a static window so that its painting, and in the clickable variant its mouse
 * handling, run through a control object. The window's user data leads from the window procedure
 * back to the object, whose WindowProc handles some messages itself and passes the rest to the
 * saved procedure. Settings reach the screen through Update, which picks the icon and tip text and
 * then invalidates the area; the drawing itself waits for the next WM_PAINT. In the clickable
 * variant a mouse state selects the frame and decides whether a button release counts as a click.
 */
#include "ui/controls/icon_ctrl.h"

#include <algorithm>
#include <vector>

#include "common/text_transform.h"
#include "constraints/cst_message.h"
#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "settings/data_mgr.h"

namespace Qvpf {
namespace {

// Without an object in the user data, as after the destructor has cleared it, messages get the
// default handling.
LRESULT CALLBACK IconWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* control = reinterpret_cast<CIconCtrl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!control) return DefWindowProcW(window, message, wparam, lparam);
  CMsgInfo info(message, wparam, lparam, control->GetDialogWindow());
  return control->WindowProc(info);
}

// A decimal resource id of 1 to 65535; 0 for anything else.
int IconIdOf(const std::string& text) {
  // At most five digits keep std::stoi within range, so it cannot throw here; 70000 passes this
  // test but is turned into 0 below.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  const int id = std::stoi(text);
  return id <= 0xFFFF ? id : 0;
}

}  // namespace

// Puts the old procedure back before clearing the user data, so that no later message reaches the
// destroyed object. A window that is already gone is left alone.
CIconCtrl::~CIconCtrl() {
  if (previousWndProc && controlWindow && IsWindow(controlWindow)) {
    SetWindowLongPtrW(controlWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousWndProc));
    SetWindowLongPtrW(controlWindow, GWLP_USERDATA, 0);
  }
}

bool CIconCtrl::Initialize(CToolTip* tooltip) {
  SetToolTip(tooltip);
  return CCtrlBase::Initialize(tooltip);
}

LRESULT CIconCtrl::OnInitDialog(CMsgInfo& message) {
  SubclassWindow();
  return Update(message);
}

// Runs once per object: a second pass would save IconWindowProc as the previous procedure and make
// CallPreviousWndProc call itself without end. The user data is set first, so the first message
// through the new procedure already finds its object.
void CIconCtrl::SubclassWindow() {
  if (previousWndProc || !controlWindow) return;
  SetWindowLongPtrW(controlWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  previousWndProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(controlWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IconWindowProc)));
}

LRESULT CIconCtrl::CallPreviousWndProc(CMsgInfo& message) {
  if (!previousWndProc) return static_cast<LRESULT>(static_cast<LONG>(0x80004005));
  return CallWindowProcW(previousWndProc, controlWindow, message.message, message.wParam, message.lParam);
}

LRESULT CIconCtrl::Update(CMsgInfo&) {
  if (!dspInfo) return 0;
  const unsigned char flags = GetDisplayFlags();
  const bool value_changed = dspInfo->UpdateValue();
  // The icon id must be current before the redraw below, because Paint reads only the stored ids.
  UpdateIcon();
  UpdateToolTipText();
  Refresh(flags, value_changed);
  return NeedsRedraw(flags, value_changed) ? Redraw() : 0;
}

void CIconCtrl::UpdateToolTipText() {
  if (!toolTip) return;
  toolTipText = RemoveAccelerator(GetDisplayText());
  if (dspInfo) toolTipText += dspInfo->GetOptionDisplayName(dspInfo->GetSelectedIndex());
  toolTip->Refresh();
}

LRESULT CIconCtrl::GetToolTipText(CMsgInfo& message) {
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(message.lParam);
  // The tip borrows the buffer of toolTipText, so the pointer holds only until UpdateToolTipText
  // next changes that string.
  if (info) info->lpszText = toolTipText.data();
  return 0;
}

LRESULT CIconCtrl::WindowProc(CMsgInfo& message) {
  if (message.message == WM_PAINT) return Paint();
  return CallPreviousWndProc(message);
}

RECT CIconCtrl::GetRectInDialog() {
  RECT rect{};
  if (!controlWindow) return rect;
  GetWindowRect(controlWindow, &rect);
  // A RECT is converted as two points, from screen coordinates (the null window) to the dialog's
  // client coordinates.
  MapWindowPoints(nullptr, dialogWindow, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Invalidates the dialog's area under the control together with its children, so that the
// background is erased before the icons are drawn over it again.
LRESULT CIconCtrl::Redraw() {
  const RECT rect = GetRectInDialog();
  return RedrawWindow(dialogWindow, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

POINT CIconCtrl::ScaleToDpi(HDC dc, int x, int y) {
  // For example, 40 pixels at 144 dpi become 40 * 144 / 96 = 60.
  return POINT{MulDiv(x, GetDeviceCaps(dc, LOGPIXELSX), 96), MulDiv(y, GetDeviceCaps(dc, LOGPIXELSY), 96)};
}

void CIconCtrl::DrawIcon(HMODULE module, HDC dc, int id, POINT position, SIZE size) {
  if (!module || id <= 0) return;
  const POINT at = ScaleToDpi(dc, position.x, position.y);
  const POINT extent = ScaleToDpi(dc, size.cx, size.cy);
  // A shared icon belongs to the system, so it is not destroyed after drawing.
  auto icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_SHARED));
  if (icon) DrawIconEx(dc, at.x, at.y, icon, extent.x, extent.y, 0, nullptr, DI_NORMAL);
}

HMODULE CIconCtrl::IconModule(int id) {
  if (!dataMgr || id <= 0) return nullptr;
  std::u16string layout;
  if (!dataMgr->GetResourceDllName(u"Layout", layout)) return nullptr;
  return dataMgr->FindResourceModule(layout, static_cast<UINT>(id), RT_GROUP_ICON, 0);
}

LRESULT CIconCtrl::Paint() {
  // Each icon from the module that holds it: a frame without an icon (an
  // option with no usable "*Icon:") is still drawn.
  HMODULE icon_module = IconModule(iconId);
  HMODULE frame_module = frameIconId == iconId ? icon_module : IconModule(frameIconId);
  PAINTSTRUCT paint{};
  // BeginPaint is needed even when there is nothing to draw: it validates the update region, and
  // without that WM_PAINT would keep coming.
  HDC dc = controlWindow ? BeginPaint(controlWindow, &paint) : nullptr;
  if (dc) {
    if (frameIconId) DrawIcon(frame_module, dc, frameIconId, GetFrameOffset(), GetFrameSize());
    if (iconId) DrawIcon(icon_module, dc, iconId, GetIconOffset(), GetIconSize());
  }
  if (controlWindow) EndPaint(controlWindow, &paint);
  return 1;
}

// --- Clickable icon -----------------------------------------------------------

LRESULT CClickIconCtrl::OnInitDialog(CMsgInfo& message) {
  const LRESULT result = CIconCtrl::OnInitDialog(message);
  RemoveDoubleClicks();
  // Set after the base has already asked for a redraw; this is in time because that redraw only
  // invalidates and the painting follows later.
  SetFrameIconId(kFrameIconNormal);
  return result;
}

// With CS_DBLCLKS cleared, the second press of a fast pair arrives as WM_LBUTTONDOWN, which
// WindowProc handles; it has no case for WM_LBUTTONDBLCLK.
void CClickIconCtrl::RemoveDoubleClicks() {
  if (!controlWindow) return;
  const ULONG_PTR style = GetClassLongPtrW(controlWindow, GCL_STYLE);
  SetClassLongPtrW(controlWindow, GCL_STYLE, static_cast<LONG_PTR>(style & ~static_cast<ULONG_PTR>(CS_DBLCLKS)));
}

void CClickIconCtrl::SetHandCursor() {
  if (controlWindow && IsWindowEnabled(controlWindow) && IsWindowVisible(controlWindow)) {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
  }
}

// Cursor and button messages end here; mouse move and leave also go on to the previous procedure.
LRESULT CClickIconCtrl::WindowProc(CMsgInfo& message) {
  switch (message.message) {
    case WM_SETCURSOR:
      SetHandCursor();
      return 1;
    case WM_LBUTTONDOWN:
      OnLButtonDown(message);
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(message);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(message);
      break;
    case WM_MOUSELEAVE:
      OnMouseLeave(message);
      break;
    default:
      break;
  }
  if (message.message == WM_PAINT) return Paint();
  return CallPreviousWndProc(message);
}

void CClickIconCtrl::OnLButtonDown(CMsgInfo&) {
  mouseState = kPressed;
  SelectFrameIcon();
  Redraw();
}

void CClickIconCtrl::OnLButtonUp(CMsgInfo& message) {
  // A release counts only after a press on this control that OnMouseLeave has not reset to
  // kNormal.
  if (mouseState != kPressed) return;
  mouseState = kReleased;
  OnClicked(message);
  message.PostRefresh();
}

void CClickIconCtrl::OnMouseMove(CMsgInfo&) {
  // Windows drops a leave request once it has sent WM_MOUSELEAVE, so each move asks again. The
  // test below then limits the redraw to the change into the hot state.
  TrackMouseLeave();
  if (mouseState != kNormal && mouseState != kReleased) return;
  mouseState = kHot;
  SelectFrameIcon();
  Redraw();
}

void CClickIconCtrl::OnMouseLeave(CMsgInfo&) {
  mouseState = kNormal;
  SelectFrameIcon();
  Redraw();
}

void CClickIconCtrl::TrackMouseLeave() {
  if (!controlWindow) return;
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = controlWindow;
  _TrackMouseEvent(&track);
}

void CClickIconCtrl::SelectFrameIcon() {
  switch (mouseState) {
    case kNormal:
      SetFrameIconId(kFrameIconNormal);
      break;
    case kHot:
      SetFrameIconId(kFrameIconHot);
      break;
    case kPressed:
      SetFrameIconId(kFrameIconPressed);
      break;
    // kReleased keeps the frame that is set; the next mouse move turns it to hot.
    default:
      break;
  }
}

POINT CClickIconCtrl::GetIconOffset() { return AdjustForPress(POINT{iconOffsetX, iconOffsetY}); }

// The shift is made in 96-dpi pixels before scaling: an offset of 8, 8 becomes 9, 9 while pressed.
POINT CClickIconCtrl::AdjustForPress(POINT offset) {
  if (mouseState == kPressed) {
    ++offset.x;
    ++offset.y;
  }
  return offset;
}

LRESULT CClickIconCtrl::OnClicked(CMsgInfo&) {
  if (!dspInfo) return 1;
  CCstMessageCreator creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  // SelectIndex is given a position from CountShownBefore, not the option index itself.
  dspInfo->SelectIndex(&creator, dspInfo->CountShownBefore(dspInfo->NextSelectableIndex()));
  return 1;
}

// On 0 Paint leaves out the icon but still draws the frame.
int CClickIconCtrl::GetSelectedIconId() {
  const std::string feature = GetFeatureName();
  if (!dspInfo || !dataMgr || feature.empty()) return 0;
  std::vector<std::string> values;
  if (dataMgr->GetOptionAttribute(feature, dspInfo->GetOptionKeyword(dspInfo->GetSelectedIndex()), "*Icon:", values) !=
          S_OK ||
      values.size() != 2) {
    return 0;
  }
  return IconIdOf(values[1]);
}

}  // namespace Qvpf
