/*
 * Draws a 3 by 7 picture of density levels in a memory bitmap, and builds the range message of the
 * density spin boxes. OnInitDialog must run first: it creates the bitmap and records where each
 * cell lies. Update then reads the target colour and three levels, repaints the cells in the
 * bitmap and invalidates the window, and OnPaint copies the bitmap to the screen. The memory
 * context and the cell rectangles are the state these steps share. The spin box part is separate
 * and uses only the display information and the message class.
 */
#include "ui/dialogcontrols/density_controls.h"

#include <cstdint>
#include <string>

#include "common/text_transform.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/gdi.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "settings/data_mgr.h"

namespace Qvpf {

// The position in this table is the cell number, row * 7 + column, which Update also uses: row 1,
// column 3 gives 10, "BMP_D023_Mid_Standard". Reordering the names would move the cells on screen.
const std::array<const char*, kIndicatorCells> kIndicatorCellNames = {
    "BMP_D023_Low_M3",       "BMP_D023_Low_M2",  "BMP_D023_Low_M1",        "BMP_D023_Low_Standard", "BMP_D023_Low_P1",
    "BMP_D023_Low_P2",       "BMP_D023_Low_P3",  "BMP_D023_Mid_M3",        "BMP_D023_Mid_M2",       "BMP_D023_Mid_M1",
    "BMP_D023_Mid_Standard", "BMP_D023_Mid_P1",  "BMP_D023_Mid_P2",        "BMP_D023_Mid_P3",       "BMP_D023_High_M3",
    "BMP_D023_High_M2",      "BMP_D023_High_M1", "BMP_D023_High_Standard", "BMP_D023_High_P1",      "BMP_D023_High_P2",
    "BMP_D023_High_P3",
};

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

}  // namespace

DensityColor DensityColorOf(const std::string& target) {
  if (target == "Cyan") return DensityColor::kCyan;
  if (target == "Magenta") return DensityColor::kMagenta;
  if (target == "Black") return DensityColor::kBlack;
  return DensityColor::kYellow;
}

COLORREF DensityShade(DensityColor color, int row) {
  // The first index is the numeric value of DensityColor, so these lines must stay in the enum's
  // order: cyan, magenta, yellow, black.
  static constexpr COLORREF kShades[4][kIndicatorRows] = {
      {RGB(164, 249, 249), RGB(0, 255, 255), RGB(48, 205, 205)},
      {RGB(249, 164, 249), RGB(255, 0, 255), RGB(205, 30, 205)},
      {RGB(249, 249, 164), RGB(255, 255, 0), RGB(205, 205, 48)},
      {RGB(120, 120, 120), RGB(70, 70, 70), RGB(0, 0, 0)},
  };
  if (row < 0 || row >= kIndicatorRows) return kWhite;
  return kShades[static_cast<int>(color)][row];
}

std::array<const char*, kIndicatorRows> DensityLevelFeatures(DensityColor color) {
  switch (color) {
    case DensityColor::kCyan:
      return {"LowDensity_Cyan", "MiddleDensity_Cyan", "HighDensity_Cyan"};
    case DensityColor::kMagenta:
      return {"LowDensity_Magenta", "MiddleDensity_Magenta", "HighDensity_Magenta"};
    case DensityColor::kBlack:
      return {"LowDensity_Black", "MiddleDensity_Black", "HighDensity_Black"};
    case DensityColor::kYellow:
      break;
  }
  return {"LowDensity_Yellow", "MiddleDensity_Yellow", "HighDensity_Yellow"};
}

// Level 0 fills columns 0 to 3, level -3 only column 0 and level +3 all seven; level -4 fills
// none.
bool IsDensityCellFilled(int level, int column) {
  // The levels run from -3 to +3: a row is filled up to level + 3 (64 bits,
  // so that no stored number overflows).
  return static_cast<std::int64_t>(column) <= static_cast<std::int64_t>(level) + 3;
}

// ---------------------------------------------------------------------------
// The indicator
// ---------------------------------------------------------------------------

CBitmapCtrl_Indicator::~CBitmapCtrl_Indicator() {
  // GDI does not delete a bitmap properly while it is selected into a context, so the previous
  // object goes back first and the context is deleted last.
  if (memoryDC && memoryPrevious) SelectObject(memoryDC, memoryPrevious);
  if (memoryBitmap) DeleteObject(memoryBitmap);
  if (memoryDC) DeleteDC(memoryDC);
}

void CBitmapCtrl_Indicator::DrawCell(const RECT& rect, COLORREF color) {
  if (!memoryDC) return;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HBRUSH brush = CreateSolidBrush(color);
  HGDIOBJ old_pen = pen ? SelectObject(memoryDC, pen) : nullptr;
  HGDIOBJ old_brush = brush ? SelectObject(memoryDC, brush) : nullptr;
  Rectangle(memoryDC, rect.left, rect.top, rect.right, rect.bottom);
  // The old objects are selected again before the deletes, because a pen or brush must not be
  // deleted while the context still uses it.
  if (old_brush) SelectObject(memoryDC, old_brush);
  if (old_pen) SelectObject(memoryDC, old_pen);
  if (brush) DeleteObject(brush);
  if (pen) DeleteObject(pen);
}

bool CBitmapCtrl_Indicator::GetCellRect(int cell, RECT& rect) const {
  if (cell < 0 || cell >= kIndicatorCells || !cellDefined[static_cast<std::size_t>(cell)]) return false;
  rect = cells[static_cast<std::size_t>(cell)];
  return true;
}

LRESULT CBitmapCtrl_Indicator::OnInitDialog(CMsgInfo& message) {
  if (initialised) return 1;
  RECT client{};
  if (controlWindow) GetClientRect(controlWindow, &client);
  // With an empty client area no context is created; DrawCell then returns at once and OnPaint
  // copies nothing.
  if (controlWindow && client.right > 0 && client.bottom > 0) {
    HDC window = GetDC(controlWindow);
    if (window) {
      memoryDC = CreateCompatibleDC(window);
      // The bitmap is matched to the window's context, since a new memory context holds a
      // monochrome bitmap and would give a picture without colours.
      memoryBitmap = memoryDC ? CreateCompatibleBitmap(window, client.right, client.bottom) : nullptr;
      if (memoryBitmap) memoryPrevious = SelectObject(memoryDC, memoryBitmap);
      ReleaseDC(controlWindow, window);
    }
    DrawCell(client, kWhite);
  }
  for (std::size_t i = 0; i < kIndicatorCells; ++i) {
    DWORD id = 0;
    if (!LayoutResource(kIndicatorCellNames[i], "Resource", id) || !dialogWindow || !controlWindow) continue;
    HWND item = GetDlgItem(dialogWindow, static_cast<int>(id));
    if (!item) continue;
    RECT rect{};
    GetWindowRect(item, &rect);
    // Converts the item's screen rectangle to this control's client coordinates, which are also
    // the bitmap's; the RECT is passed as two points.
    MapWindowPoints(nullptr, controlWindow, reinterpret_cast<POINT*>(&rect), 2);
    cells[i] = rect;
    cellDefined[i] = true;
  }
  initialised = true;
  return Base::OnInitDialog(message);
}

LRESULT CBitmapCtrl_Indicator::Update(CMsgInfo&) {
  std::string target;
  if (!dataMgr || dataMgr->GetCurrentOption("TargetColor", target) != S_OK) target.clear();
  const DensityColor color = DensityColorOf(target);
  const auto features = DensityLevelFeatures(color);
  for (int row = 0; row < kIndicatorRows; ++row) {
    int level = 0;
    // A level that cannot be read counts as 0, so its row is drawn filled up to the Standard cell.
    if (!dataMgr || dataMgr->GetCurrentOptionInt(features[static_cast<std::size_t>(row)], level) != S_OK) level = 0;
    for (int column = 0; column < kIndicatorColumns; ++column) {
      RECT rect{};
      if (!GetCellRect(row * kIndicatorColumns + column, rect)) continue;
      // Unfilled cells are painted white too, which erases the colour left by an earlier, higher
      // level.
      DrawCell(rect, IsDensityCellFilled(level, column) ? DensityShade(color, row) : kWhite);
    }
  }
  // Update can run many times, but the window must be subclassed only once.
  if (!subclassed) {
    SubclassWindow();
    subclassed = true;
  }
  ApplyDisplayState();
  if (controlWindow) RedrawWindow(controlWindow, nullptr, nullptr, RDW_INVALIDATE);
  return 1;
}

bool CBitmapCtrl_Indicator::OnPaint() {
  if (!controlWindow) return true;
  PAINTSTRUCT paint{};
  // BeginPaint and EndPaint run even without a picture, because they validate the update region;
  // otherwise Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(controlWindow, &paint);
  if (dc && memoryDC) {
    const RECT& r = paint.rcPaint;
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memoryDC, r.left, r.top, SRCCOPY);
  }
  EndPaint(controlWindow, &paint);
  return true;
}

// ---------------------------------------------------------------------------
// The density spin boxes
// ---------------------------------------------------------------------------

std::u16string DensityMessageName(const std::u16string& display_name) {
  std::u16string name = RemoveAccelerator(display_name);
  const std::size_t line = name.find_first_of(u"\r\n");
  if (line != std::u16string::npos) name.resize(line);
  const std::size_t first = name.find_first_not_of(u' ');
  // A name of blanks only becomes empty. After this step "  Toner %s" is "Toner %s", and the cut
  // below leaves "Toner " with its trailing blank.
  name.erase(0, first == std::u16string::npos ? name.size() : first);
  const std::size_t placeholder = name.find(u"%s");
  if (placeholder != std::u16string::npos) name.resize(placeholder);
  return name;
}

void CSpinEditBox_Density::ShowValueMessage() {
  if (!dspInfo) return;
  auto decimal = [](std::int64_t value) {
    const std::string text = std::to_string(value);
    // Widening char by char is enough here, as the text holds only ASCII digits and perhaps a
    // minus sign.
    return std::u16string(text.begin(), text.end());
  };
  // The limit is widened to 64 bits before the multiplication, so that the product is not computed
  // in int, where it could overflow.
  const std::int64_t minimum = static_cast<std::int64_t>(dspInfo->GetMinValue()) * factor;
  const std::int64_t maximum = static_cast<std::int64_t>(dspInfo->GetMaxValue()) * factor;
  std::u16string library;
  if (!dataMgr || !dataMgr->GetResourceDllName(u"String", library)) library.clear();
  CCstMessage_01 message(dataMgr, library, dialogWindow);
  message.ShowFor(DensityMessageName(dspInfo->GetDisplayName()), decimal(minimum), decimal(maximum));
}

}  // namespace Qvpf
