/*
 * Draws the picture items of a dialog by taking over the window procedure of their child windows,
 * and lets some of them react to clicks. Update subclasses the window and invalidates it on a
 * change; WM_PAINT then reaches OnPaint, which rebuilds the layer list from the "*Bitmap:"
 * attributes and composes it off screen over a copy of the window's background. Two modes run
 * through the code: a mixed image stacks several bitmaps unscaled in the client area, while a
 * single picture is stretched by the screen scale and can enlarge its window. The click classes
 * change an option or open a dialog, then post a refresh.
 */
#include "ui/controls/bitmap_ctrl.h"

#include <algorithm>
#include <cstdlib>

#include "common/code_page_conversion.h"
#include "constraints/cst_message.h"
#include "platform/library.h"
#include "settings/data_mgr.h"

namespace Qvpf {

namespace {

// The key colour: picture pixels of exactly this magenta let the background show through.
constexpr COLORREF kTransparent = RGB(255, 0, 255);

// The control is found through the window's user data, which SubclassWindow fills and the
// destructor clears. While it is 0, messages get the default treatment instead of reaching an
// object that is not there.
LRESULT CALLBACK PictureWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* control = reinterpret_cast<CBitmapCtrl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!control) return DefWindowProcW(window, message, wparam, lparam);
  CMsgInfo info(message, wparam, lparam, control->GetDialogWindow());
  return control->WindowProc(info);
}

// The bitmap id of a "*Bitmap:" value list: the second of exactly two values
// as an unsigned decimal number, else 0.
DWORD BitmapIdOf(const std::vector<std::string>& values) {
  if (values.size() != 2) return 0;
  const std::string& text = values[1];
  // Checked by hand because strtoull would also accept a sign or leading blanks, as in "-1" or "
  // 12".
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  // The largest 32-bit number, 4294967295, has ten digits. The limit also keeps strtoull from
  // overflowing, but it counts leading zeros, so eleven characters are refused whatever their
  // value.
  if (text.size() > 10) return 0;
  unsigned long long id = std::strtoull(text.c_str(), nullptr, 10);
  // Ten digits can still be too much for 32 bits: 4294967296 gets this far and yields 0.
  return id > 0xFFFFFFFFull ? 0 : static_cast<DWORD>(id);
}

// An empty list gives 0, as does text that does not begin with a number, so a layer without an
// offset sits at the origin.
int FirstNumber(const std::vector<std::string>& values) {
  return values.empty() ? 0 : std::atoi(values.front().c_str());
}

// On failure width and height keep the values they had.
bool BitmapDimensions(HBITMAP bitmap, int& width, int& height) {
  BITMAP info{};
  if (!bitmap || GetObjectW(bitmap, sizeof(info), &info) == 0) return false;
  width = info.bmWidth;
  height = info.bmHeight;
  return true;
}

}  // namespace

// Takes over the picture, which may be null, and turns it into a pair of bitmaps for
// DrawMaskedBitmap. On failure it can return with some handles already set, so the caller must
// pass the result to FreeMaskedBitmap either way. Earlier contents of out are overwritten, not
// freed.
bool MakeMaskedBitmap(HBITMAP picture, CBitmapCtrl::LayerBitmap& out) {
  out = CBitmapCtrl::LayerBitmap{};
  out.picture = picture;
  if (!out.picture) return false;
  if (!BitmapDimensions(out.picture, out.width, out.height)) return false;
  out.pictureDC = CreateCompatibleDC(nullptr);
  if (!out.pictureDC) return false;
  SelectObject(out.pictureDC, out.picture);

  // Magenta pixels become 1 in a monochrome copy.
  HBITMAP mono = CreateBitmap(out.width, out.height, 1, 1, nullptr);
  HDC monoDC = mono ? CreateCompatibleDC(nullptr) : nullptr;
  if (!monoDC) {
    if (mono) DeleteObject(mono);
    return false;
  }
  HGDIOBJ previous = SelectObject(monoDC, mono);
  // In a blit from colour to monochrome, GDI sets pixels of the source's background colour to 1
  // and the others to 0. Making magenta that colour for the one blit picks out the transparent
  // pixels.
  const COLORREF background = SetBkColor(out.pictureDC, kTransparent);
  BitBlt(monoDC, 0, 0, out.width, out.height, out.pictureDC, 0, 0, SRCCOPY);
  SetBkColor(out.pictureDC, background);

  // The colour mask: black where the picture is magenta, white elsewhere.
  bool made = false;
  out.maskDC = CreateCompatibleDC(out.pictureDC);
  // Made to match the picture's context, because a fresh memory context such as maskDC still holds
  // a monochrome bitmap and would give a mask without colour.
  if (out.maskDC) out.mask = CreateCompatibleBitmap(out.pictureDC, out.width, out.height);
  if (out.mask) {
    SelectObject(out.maskDC, out.mask);
    // Back from monochrome to colour, 0 takes the text colour and 1 the background colour. The
    // inverting blit then swaps them, so a magenta pixel goes from 1 over white to black.
    SetTextColor(out.maskDC, RGB(0, 0, 0));
    SetBkColor(out.maskDC, RGB(255, 255, 255));
    BitBlt(out.maskDC, 0, 0, out.width, out.height, monoDC, 0, 0, NOTSRCCOPY);
    made = true;
  }
  // The bitmap has to leave its context first, since DeleteObject fails on a bitmap that is still
  // selected.
  SelectObject(monoDC, previous);
  DeleteDC(monoDC);
  DeleteObject(mono);
  if (!made) return false;
  // The picture's magenta turns white: ANDed over the background it leaves
  // what the mask's OR let through.
  BitBlt(out.pictureDC, 0, 0, out.width, out.height, out.maskDC, 0, 0, MERGEPAINT);
  return true;
}

// The contexts go first because the bitmaps are still selected into them. Null handles are skipped
// and the structure is reset, so a half-made or already freed one may be passed.
void FreeMaskedBitmap(CBitmapCtrl::LayerBitmap& bitmap) {
  if (bitmap.pictureDC) DeleteDC(bitmap.pictureDC);
  if (bitmap.maskDC) DeleteDC(bitmap.maskDC);
  if (bitmap.picture) DeleteObject(bitmap.picture);
  if (bitmap.mask) DeleteObject(bitmap.mask);
  bitmap = CBitmapCtrl::LayerBitmap{};
}

// Where the mask is white, the OR makes the target white and the AND then leaves the picture's own
// pixel. Where it is black, the OR keeps the background, and the AND with the picture's white
// keeps it again. The other way round, the OR would come last and turn the whole picture area
// white.
void DrawMaskedBitmap(HDC dc, int x, int y, const CBitmapCtrl::LayerBitmap& bitmap) {
  BitBlt(dc, x, y, bitmap.width, bitmap.height, bitmap.maskDC, 0, 0, SRCPAINT);
  BitBlt(dc, x, y, bitmap.width, bitmap.height, bitmap.pictureDC, 0, 0, SRCAND);
}

// The scale is relative to 96 dots an inch, so a 144 dpi screen gives 1.5. Without a screen
// context the members keep their initial values.
CBitmapCtrl::CBitmapCtrl(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
    : CCtrlBase(owner_info, data_mgr, dialog, std::move(item), 3) {
  if (HDC screen = GetDC(nullptr)) {
    scaleX = GetDeviceCaps(screen, LOGPIXELSX) / 96.0;
    scaleY = GetDeviceCaps(screen, LOGPIXELSY) / 96.0;
    ReleaseDC(nullptr, screen);
  }
}

// Gives the window its old procedure back and clears the user data, so no later message can reach
// the destroyed object. The window may already be gone, hence IsWindow.
CBitmapCtrl::~CBitmapCtrl() {
  if (previousWindowProc && controlWindow && IsWindow(controlWindow)) {
    SetWindowLongPtrW(controlWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousWindowProc));
    SetWindowLongPtrW(controlWindow, GWLP_USERDATA, 0);
  }
  if (backgroundDC && backgroundPrevious) SelectObject(backgroundDC, backgroundPrevious);
  if (backgroundBitmap) DeleteObject(backgroundBitmap);
  if (backgroundDC) DeleteDC(backgroundDC);
  ClearLayers();
}

LRESULT CBitmapCtrl::OnInitDialog(CMsgInfo& message) {
  PrepareWindow();
  return Update(message);
}

// The display flags are read before the value and the display state are updated, and the redraw
// decision rests on that earlier reading. Returns 1 when a redraw was requested.
LRESULT CBitmapCtrl::Update(CMsgInfo&) {
  const unsigned char flags = GetDisplayFlags();
  const bool value_changed = dspInfo && dspInfo->UpdateValue();
  SubclassWindow();
  ApplyDisplayState();
  if (NeedsRedraw(flags, value_changed)) return Invalidate() ? 1 : 0;
  return 0;
}

// Moves without repainting: OnPaint calls this, and a repaint from here would start another paint.
void CBitmapCtrl::MoveToRect(const RECT& rect) {
  if (controlWindow)
    MoveWindow(controlWindow, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
}

LRESULT CBitmapCtrl::WindowProc(CMsgInfo& message) {
  if (message.message == WM_PAINT) return OnPaint() ? 0 : 1;
  return CallPreviousWndProc(message);
}

// The layers are built anew on each paint, so they follow the current options.
bool CBitmapCtrl::OnPaint() {
  ClearLayers();
  bool result;
  if (IsImageMixed()) {
    result = BuildLayers();
    PaintLayers(layers);
  } else {
    // Painting comes before the move because DrawLayers records the scaled picture size in
    // minWidth and minHeight, from which GetRectInDialog then works out the new window size.
    AddLayerAndPaint(static_cast<DWORD>(GetBitmapId()), 0, 0);
    RECT rect{};
    MoveToRect(GetRectInDialog(rect));
    result = true;
  }
  ApplyDisplayState();
  return result;
}

// Gives the window's rectangle in dialog coordinates, empty if there is no window. A single
// picture widens it to the minimum size but does not shrink it: with a minimum of 32, a width of
// 20 becomes 32 and a width of 50 stays.
RECT& CBitmapCtrl::GetRectInDialog(RECT& rect) {
  rect = RECT{};
  if (!controlWindow) return rect;
  GetWindowRect(controlWindow, &rect);
  MapWindowPoints(nullptr, dialogWindow, reinterpret_cast<POINT*>(&rect), 2);
  if (!IsImageMixed()) {
    if (rect.right - rect.left < minWidth) rect.right = rect.left + minWidth;
    if (rect.bottom - rect.top < minHeight) rect.bottom = rect.top + minHeight;
  }
  return rect;
}

// Invalidates the area in the dialog, not just in the control, and with erasing. The dialog thus
// repaints what lies behind the picture, which PaintBackground then copies for the transparent
// pixels.
bool CBitmapCtrl::Invalidate() {
  RECT rect{};
  GetRectInDialog(rect);
  return RedrawWindow(dialogWindow, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME) != FALSE;
}

bool CBitmapCtrl::NeedsRedraw(unsigned char flags, bool value_changed) { return flags != 0 || value_changed; }

bool CBitmapCtrl::LoadLayerBitmap(HMODULE module, DWORD id, LayerBitmap& out) {
  out = LayerBitmap{};
  return MakeMaskedBitmap(LoadBitmap(module, id), out);
}

void CBitmapCtrl::FreeLayerBitmap(LayerBitmap& bitmap) { FreeMaskedBitmap(bitmap); }

// Update calls this each time, and only the first call has an effect; a second exchange would
// store PictureWindowProc as its own predecessor. The user data is set before the procedure, so
// the first message already finds the control.
void CBitmapCtrl::SubclassWindow() {
  if (previousWindowProc || !controlWindow) return;
  SetWindowLongPtrW(controlWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  previousWindowProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(controlWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PictureWindowProc)));
}

// Without an earlier procedure the result is E_FAIL, cast through LONG so that it stays negative
// in a 64-bit LRESULT.
LRESULT CBitmapCtrl::CallPreviousWndProc(CMsgInfo& message) {
  if (!previousWindowProc) return static_cast<LRESULT>(static_cast<LONG>(0x80004005));
  return CallWindowProcW(previousWindowProc, controlWindow, message.message, message.wParam, message.lParam);
}

// BeginPaint and EndPaint validate the window; without them Windows would go on sending WM_PAINT.
void CBitmapCtrl::PaintLayers(LayerList& list) {
  if (!controlWindow) return;
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(controlWindow, &paint);
  if (dc) DrawLayers(dc, list);
  EndPaint(controlWindow, &paint);
}

// Layers are drawn in the order they are added, so a later one covers an earlier one.
void CBitmapCtrl::AddLayer(DWORD id, int x, int y) {
  auto layer = std::make_unique<Layer>();
  layer->bitmapId = id;
  layer->x = x;
  layer->y = y;
  layer->visible = 1;
  layers.push_back(std::move(layer));
}

void CBitmapCtrl::AddLayerAndPaint(DWORD id, int x, int y) {
  AddLayer(id, x, y);
  PaintLayers(layers);
}

// Composes everything in a memory bitmap and copies it to the window in one step, so no half-drawn
// state shows. If the size cannot be found, it stays 0 by 0 and nothing is drawn.
void CBitmapCtrl::DrawLayers(HDC dc, LayerList& list) {
  int w = 0;
  int h = 0;
  GetPictureSize(w, h);
  const bool mixed = IsImageMixed();
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = memory && w > 0 && h > 0 ? CreateCompatibleBitmap(dc, w, h) : nullptr;
  if (!memory || !bitmap) {
    if (memory) DeleteDC(memory);
    return;
  }
  HGDIOBJ previous = SelectObject(memory, bitmap);
  // A single picture covers its scaled size on the screen, so the background copy is requested at
  // that size.
  const bool background = mixed ? PaintBackground(memory, w, h) : PaintBackground(memory, ScaleX(w), ScaleY(h));
  if (background) {
    for (const auto& layer : list) {
      LayerBitmap picture;
      HMODULE module = GetBitmapModule(layer->bitmapId);
      if (LoadLayerBitmap(module, layer->bitmapId, picture)) {
        DrawMaskedBitmap(memory, layer->x, layer->y, picture);
        if (!mixed) {
          minWidth = ScaleX(picture.width);
          minHeight = ScaleY(picture.height);
        }
      }
      // Needed after a failed load too, because MakeMaskedBitmap may have created some of the
      // handles before it gave up.
      FreeLayerBitmap(picture);
    }
    if (mixed)
      Compose(dc, w, h, memory, w, h);
    else
      Compose(dc, ScaleX(w), ScaleY(h), memory, w, h);
  }
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

// MAKEINTRESOURCEW keeps only 16 bits, so an id of 65537 would load resource 1 if it were let
// through. The caller owns the bitmap returned.
HBITMAP CBitmapCtrl::LoadBitmap(HMODULE module, DWORD id) {
  if (!module || id == 0 || id > 0xFFFF) return nullptr;
  return static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
}

// An item with options takes the bitmap of the selected one, so the picture follows the setting;
// an item without options takes the feature's own.
bool CBitmapCtrl::ReadBitmapAttribute(std::vector<std::string>& values) {
  const std::string feature = GetFeatureName();
  if (feature.empty()) return false;
  if (dspInfo && dspInfo->GetOptionCount() > 0) {
    const std::string option = dspInfo->GetOptionKeyword(dspInfo->GetSelectedIndex());
    return dataMgr->GetOptionAttribute(feature, option, "*Bitmap:", values) == S_OK;
  }
  return dataMgr->GetFeatureAttribute(feature, "*Bitmap:", values) == S_OK;
}

int CBitmapCtrl::GetBitmapId() {
  std::vector<std::string> values;
  if (!ReadBitmapAttribute(values)) return 0;
  return static_cast<int>(BitmapIdOf(values));
}

bool CBitmapCtrl::BuildLayers() {
  if (!dspInfo) return true;
  const std::string feature = GetFeatureName();
  for (unsigned i = 0; i < dspInfo->GetOptionCount(); ++i) {
    if (dspInfo->GetOptionState(i) != kStateHidden) continue;
    const std::string option = dspInfo->GetOptionKeyword(i);
    // Fresh lists for each option, so nothing carries over from the one before. An empty bitmap
    // list gives id 0, which LoadBitmap refuses, so that layer draws nothing.
    std::vector<std::string> bitmap, x, y;
    dataMgr->GetOptionAttribute(feature, option, "*Bitmap:", bitmap);
    dataMgr->GetOptionAttribute(feature, option, "*XOffset:", x);
    dataMgr->GetOptionAttribute(feature, option, "*YOffset:", y);
    AddLayer(BitmapIdOf(bitmap), FirstNumber(x), FirstNumber(y));
  }
  return true;
}

// Copies what the window shows now into a bitmap kept between paints, and from there into memory.
// A size of 0 counts as success with nothing to copy.
bool CBitmapCtrl::PaintBackground(HDC memory, int width, int height) {
  if (width == 0 || height == 0) return true;
  HDC window = GetDC(controlWindow);
  if (!window) return false;
  // Frees the old copy, taking the bitmap out of its context first, and makes a new one. If that
  // fails, the recorded size is 0, so it does not claim an area that does not exist.
  auto replace = [&](int w, int h) {
    if (backgroundDC && backgroundPrevious) SelectObject(backgroundDC, backgroundPrevious);
    if (backgroundBitmap) DeleteObject(backgroundBitmap);
    if (backgroundDC) DeleteDC(backgroundDC);
    backgroundDC = CreateCompatibleDC(window);
    backgroundBitmap = backgroundDC ? CreateCompatibleBitmap(window, w, h) : nullptr;
    backgroundPrevious = backgroundBitmap ? SelectObject(backgroundDC, backgroundBitmap) : nullptr;
    backgroundWidth = backgroundBitmap ? w : 0;
    backgroundHeight = backgroundBitmap ? h : 0;
  };
  if (IsImageMixed()) {
    // For a mixed image the copy is made once, at the client size of that moment, and then reused.
    if (!backgroundDC) {
      RECT client{};
      GetClientRect(controlWindow, &client);
      replace(client.right - client.left, client.bottom - client.top);
    }
  } else {
    RECT rect{};
    GetRectInDialog(rect);
    // For a single picture the copy is replaced only when it is too small. It gets the larger of
    // the window and the requested size.
    if (!backgroundDC || backgroundWidth < width || backgroundHeight < height) {
      replace(std::max<int>(rect.right - rect.left, width), std::max<int>(rect.bottom - rect.top, height));
    }
  }
  if (!backgroundDC || !backgroundBitmap) {
    ReleaseDC(controlWindow, window);
    return false;
  }
  BitBlt(backgroundDC, 0, 0, backgroundWidth, backgroundHeight, window, 0, 0, SRCCOPY);
  BitBlt(memory, 0, 0, width, height, backgroundDC, 0, 0, SRCCOPY);
  ReleaseDC(controlWindow, window);
  return true;
}

// The first "*Bitmap:" value names the library to search; if that yields no module, the layout's
// resource library is tried. The result can be null, which LoadBitmap turns into no bitmap.
HMODULE CBitmapCtrl::GetBitmapModule(DWORD id) {
  HMODULE module = nullptr;
  std::vector<std::string> values;
  if (ReadBitmapAttribute(values) && !values.empty()) {
    module = dataMgr->FindResourceModule(Utf8ToWide(values.front()), id, RT_BITMAP, 0);
  }
  if (!module) {
    std::u16string layout;
    if (dataMgr->GetResourceDllName(u"Layout", layout)) module = dataMgr->FindResourceModule(layout, id, RT_BITMAP, 0);
  }
  return module;
}

// Only the exact text "True" counts; a missing feature, a failed read or another spelling means a
// single picture.
bool CBitmapCtrl::IsImageMixed() {
  const std::string feature = GetFeatureName();
  if (feature.empty()) return false;
  std::vector<std::string> values;
  return dataMgr->GetFeatureAttribute(feature, "*ImageMixed:", values) == S_OK && !values.empty() &&
         values.front() == "True";
}

// A mixed image is as large as the client area, a single picture as large as its bitmap before
// scaling.
bool CBitmapCtrl::GetPictureSize(int& width, int& height) {
  if (IsImageMixed()) {
    RECT client{};
    if (controlWindow) GetClientRect(controlWindow, &client);
    width = client.right - client.left;
    height = client.bottom - client.top;
    return true;
  }
  RECT rect{};
  if (!GetBitmapSize(rect)) return false;
  width = rect.right;
  height = rect.bottom;
  return true;
}

// Loads the bitmap only to measure it and frees it at once; on failure rect is left alone.
bool CBitmapCtrl::GetBitmapSize(RECT& rect) {
  const DWORD id = static_cast<DWORD>(GetBitmapId());
  HBITMAP bitmap = LoadBitmap(GetBitmapModule(id), id);
  int width = 0;
  int height = 0;
  const bool ok = BitmapDimensions(bitmap, width, height);
  if (bitmap) DeleteObject(bitmap);
  if (!ok) return false;
  rect = RECT{0, 0, width, height};
  return true;
}

// Mixed images are copied pixel for pixel, single pictures stretched from their own size to the
// scaled one.
void CBitmapCtrl::Compose(HDC target, int width, int height, HDC memory, int source_width, int source_height) {
  if (IsImageMixed())
    BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  else
    StretchBlt(target, 0, 0, width, height, memory, 0, 0, source_width, source_height, SRCCOPY);
}

LRESULT CClickBitmap::OnInitDialog(CMsgInfo& message) {
  if (controlWindow) {
    const ULONG_PTR style = GetClassLongPtrW(controlWindow, GCL_STYLE);
    // Without this style the second press of a fast pair arrives as another WM_LBUTTONDOWN instead
    // of a double click, so quick clicking still counts each press. The change applies to all
    // windows of the class.
    SetClassLongPtrW(controlWindow, GCL_STYLE, static_cast<LONG_PTR>(style & ~static_cast<ULONG_PTR>(CS_DBLCLKS)));
  }
  return Update(message);
}

LRESULT CClickBitmap::WindowProc(CMsgInfo& message) {
  switch (message.message) {
    // Returning 1 ends the handling of the message, so the default processing does not put the
    // arrow back.
    case WM_SETCURSOR:
      OnSetCursor(message);
      return 1;
    case WM_LBUTTONDOWN:
      // A result of 0 from OnClick passes the press on to the window's earlier procedure; anything
      // else uses it up.
      if (OnClick(message) != 0) return 1;
      return CallPreviousWndProc(message);
    case WM_PAINT:
      return OnPaint() ? 0 : 1;
    default:
      return CallPreviousWndProc(message);
  }
}

LRESULT CClickBitmap::OnSetCursor(CMsgInfo&) {
  if (controlWindow && IsWindowEnabled(controlWindow) && IsWindowVisible(controlWindow)) {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
  }
  return 1;
}

// Clears the mark as the redraw is requested, so one selection does not cause redraws again and
// again.
bool CSelectOptionBitmap::Invalidate() {
  selectionChanged = false;
  return CClickBitmap::Invalidate();
}

// The mark covers a click that has already changed the selection, so the redraw happens even if
// UpdateValue then reports no change.
bool CSelectOptionBitmap::NeedsRedraw(unsigned char flags, bool value_changed) {
  return selectionChanged || CClickBitmap::NeedsRedraw(flags, value_changed);
}

// Each click moves on to the next selectable option. SelectIndex is given the option's
// CountShownBefore result, not its plain index. The mark and the refresh follow only if the
// selection was accepted.
LRESULT CSelectOptionBitmap::OnClick(CMsgInfo& message) {
  if (!dspInfo) return true;
  CCstMessageCreator creator(dataMgr, StringLibraryName(dataMgr), dialogWindow);
  const unsigned option = dspInfo->NextSelectableIndex();
  if (dspInfo->SelectIndex(&creator, dspInfo->CountShownBefore(option))) {
    selectionChanged = true;
    message.PostRefresh();
  }
  return true;
}

LRESULT CActionBitmap::OnClick(CMsgInfo& message) {
  const std::string feature = GetFeatureName();
  std::vector<std::string> values;
  if (feature.empty() || dataMgr->GetFeatureAttribute(feature, "*Action:", values) != S_OK) return true;
  // Opens a dialog only for the values "OpenDialog" and a dialog name. The refresh is posted
  // whatever the outcome, since the dialog may have changed settings the picture depends on.
  if (!values.empty() && values.front() == "OpenDialog" && values.size() > 1) OpenActionDialog(values[1]);
  message.PostRefresh();
  return true;
}

// The checks run in order of priority: an action of exactly two values wins even if the feature
// also has options, then come options to step through. A picture with neither, or without a
// feature, becomes a plain CClickBitmap.
std::unique_ptr<CBitmapCtrl> CreateClickPicture(CSystemUIInfo* owner, IDataMgr* data_mgr, HWND dialog,
                                                const std::string& item, const std::string& feature) {
  std::vector<std::string> action;
  if (!feature.empty() && data_mgr->GetFeatureAttribute(feature, "*Action:", action) == S_OK && action.size() == 2) {
    return std::make_unique<CActionBitmap>(owner, data_mgr, dialog, item);
  }
  std::vector<std::string> options;
  if (!feature.empty() && data_mgr->GetOptionNames(feature, options, 0) == S_OK && !options.empty()) {
    return std::make_unique<CSelectOptionBitmap>(owner, data_mgr, dialog, item);
  }
  return std::make_unique<CClickBitmap>(owner, data_mgr, dialog, item);
}

}  // namespace Qvpf
