/*
 * Shows a small page with the current watermark in a dialog control and lets the user drag the
 * mark. A paint sizes the page and its surfaces, draws the mark at layout resolution on the page
 * surface, scales that into the control surface and copies it to the window. The same paint
 * prepares an enlarged drag image and stores the mark's extent. A drag relies on both: it skips
 * the page drawing, shifts the drag image under the cursor and writes the new offsets to the
 * settings, where the paint after the release finds them.
 */
#include "ui/watermark/watermark_preview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "features/paper_text.h"
#include "platform/dialog.h"
#include "platform/layer.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "ui/controls/dsp_info.h"
#include "ui/watermark/watermark_info.h"
#include "ui/watermark/watermark_painter.h"

namespace Qvpf {
namespace {

constexpr float kInchesPerMillimetre = 0.03937008f;
constexpr double kInchesPerMillimetreWide = 0.03937007859349251;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kMagenta = RGB(255, 0, 255);
// The large shadow is offset by the same 5 pixels, so a portrait sheet of height h - 10 starting
// at 5 has a shadow that ends exactly at the control's lower edge h.
constexpr int kSheetMargin = 5;
// Scale of the page surface when a bitmap of the full layout size cannot be created.
constexpr float kReducedZoom = 0.1f;
// The drag surface is three sheets wide and high, so a mark drawn at one third appears on it at
// the sheet's own scale.
constexpr float kDragZoom = 0.33333334f;

// One flag for the previews of the whole process. The next button press or mouse move over a
// draggable mark consumes it and is otherwise ignored.
bool& IgnoreNextMouse() {
  static bool ignore = false;
  return ignore;
}

plat::ResetRegistration g_reset("Qvpf.WatermarkPreviewMouseFlag", plat::ResetRank::kCaches,
                                [] { IgnoreNextMouse() = false; });

// Division truncates toward zero, so -3 gives -1, not -2.
int32_t Half(int32_t v) { return v / 2; }

// Layout pixels of a length in micrometres.
int32_t MicrometresToPixels(int64_t micrometres, int32_t lp) {
  // Adding 0.5 before truncation rounds a non-negative length to the nearest pixel: 210000
  // micrometres at 96 pixels per inch are 793.7, so 794.
  return TruncToInt32(double(float(micrometres) * kInchesPerMillimetre * float(lp) / 1000.0f) + 0.5);
}

// The column (0 left, 1 middle, 2 right) and row of a position name; false
// for a name that is none of the nine.
bool PositionCell(const std::string& name, int& column, int& row) {
  for (int i = 0; i < 9; ++i) {
    // The names run row by row, so index 5 is column 2, row 1. The outputs keep their values when
    // no name matches, and callers set their defaults beforehand.
    if (name == WatermarkPositionName(i)) {
      column = i % 3;
      row = i / 3;
      return true;
    }
  }
  return false;
}

}  // namespace

void CBitmapCtrl_WatermarkPreview::SetIgnoreNextMouseMessage(bool ignore) { IgnoreNextMouse() = ignore; }
bool CBitmapCtrl_WatermarkPreview::GetIgnoreNextMouseMessage() { return IgnoreNextMouse(); }

CBitmapCtrl_WatermarkPreview::CBitmapCtrl_WatermarkPreview(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog,
                                                           std::string item)
    : CBitmapCtrl(owner_info, data_mgr, dialog, std::move(item)), screen(std::make_unique<GDIInfo>()) {
  cachedPaper = Current("wmPreviewPaperSize");
  cachedOrientation = Current("wmPreviewOrientation");
}

CBitmapCtrl_WatermarkPreview::~CBitmapCtrl_WatermarkPreview() {
  FreeSurfaces();
  if (whiteBrush) DeleteObject(whiteBrush);
  if (shadowBrush) DeleteObject(shadowBrush);
  DeleteSurface(controlDC, controlBitmap, controlPrevious);
  DeleteSurface(capturedDC, capturedBitmap, capturedPrevious);
}

std::string CBitmapCtrl_WatermarkPreview::Current(const char* feature) const {
  std::string value;
  // A setting that cannot be read counts as empty, so callers compare strings without testing for
  // failure.
  if (!dataMgr || dataMgr->GetCurrentOption(feature, value) != S_OK) value.clear();
  return value;
}

bool CBitmapCtrl_WatermarkPreview::MakeSurface(HDC like, int width, int height, HDC& dc, HBITMAP& bitmap,
                                               HGDIOBJ& previous) {
  // Whatever the three handles held is released first, and each failure leaves them null, so
  // callers can test the context alone to know whether the surface exists.
  DeleteSurface(dc, bitmap, previous);
  if (width <= 0 || height <= 0) return false;
  dc = CreateCompatibleDC(like);
  // The bitmap is made to match the window's context; a fresh memory context holds a monochrome
  // bitmap, and one made to match it would have no colour.
  bitmap = dc ? CreateCompatibleBitmap(like, width, height) : nullptr;
  if (!bitmap) {
    DeleteSurface(dc, bitmap, previous);
    return false;
  }
  previous = SelectObject(dc, bitmap);
  return true;
}

void CBitmapCtrl_WatermarkPreview::DeleteSurface(HDC& dc, HBITMAP& bitmap, HGDIOBJ& previous) {
  // GDI does not delete a bitmap that is still selected into a context, so the previous one goes
  // back first. Clearing the handles makes a second call harmless.
  if (dc && previous) SelectObject(dc, previous);
  if (bitmap) DeleteObject(bitmap);
  if (dc) DeleteDC(dc);
  dc = nullptr;
  bitmap = nullptr;
  previous = nullptr;
}

void CBitmapCtrl_WatermarkPreview::Fill(HDC dc, int width, int height, HBRUSH brush) {
  if (!dc || !brush) return;
  const RECT all{0, 0, width, height};
  FillRect(dc, &all, brush);
}

bool CBitmapCtrl_WatermarkPreview::MakeControlSurface() {
  if (!whiteBrush) whiteBrush = CreateSolidBrush(kWhite);
  if (!shadowBrush) shadowBrush = CreateSolidBrush(GetSysColor(IsShowOnly() ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW));
  if (!controlWindow) return false;
  RECT client{};
  GetClientRect(controlWindow, &client);
  // A client rectangle starts at 0, 0, so right and bottom are its size. After a failed creation
  // controlDC is null and the next call tries again, although the size is already recorded.
  if (controlDC && controlWidth == client.right && controlHeight == client.bottom) return true;
  HDC window = GetDC(controlWindow);
  if (!window) return false;
  controlWidth = client.right;
  controlHeight = client.bottom;
  const bool made = MakeSurface(window, controlWidth, controlHeight, controlDC, controlBitmap, controlPrevious);
  ReleaseDC(controlWindow, window);
  return made;
}

LRESULT CBitmapCtrl_WatermarkPreview::OnInitDialog(CMsgInfo& message) {
  MakeControlSurface();
  return CBitmapCtrl::OnInitDialog(message);
}

LRESULT CBitmapCtrl_WatermarkPreview::Update(CMsgInfo&) {
  if (GetDisplayFlags() != 0) SetItemText();
  SubclassWindow();
  ApplyDisplayState();
  // During a drag the control surface already holds the composed image, so no repaint is requested
  // here.
  if (!dragging && controlWindow) {
    RedrawWindow(controlWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_FRAME);
  }
  return 0;
}

// Releases the surfaces whose size follows the paper. The control surface and the captured
// background follow the window and stay.
void CBitmapCtrl_WatermarkPreview::FreeSurfaces() {
  DeleteSurface(pageDC, pageBitmap, pagePrevious);
  DeleteSurface(shadowDC, shadowBitmap, shadowPrevious);
  DeleteSurface(paperDC, paperBitmap, paperPrevious);
  DeleteSurface(dragDC, dragBitmap, dragPrevious);
}

// ---------------------------------------------------------------------------
// Paper geometry (micrometres)
// ---------------------------------------------------------------------------
bool CBitmapCtrl_WatermarkPreview::ParsePair(const std::string& text, int* first, uint32_t* second) {
  LONG x = 0;
  LONG y = 0;
  // The qualified name is needed because the member of the same name hides the namespace's
  // function. The outputs stay unset on failure, and either pointer may be null.
  if (!::Qvpf::ParsePair(text, x, y)) return false;
  if (first) *first = x;
  if (second) *second = static_cast<uint32_t>(y);
  return true;
}

bool CBitmapCtrl_WatermarkPreview::GetCustomPaperValue(const char* keyword, uint32_t* out) {
  std::vector<std::string> values;
  if (!dataMgr || dataMgr->GetOptionAttribute("PaperSize", "SpecifySize", keyword, values) != S_OK || values.empty()) {
    return false;
  }
  const uint32_t value = static_cast<uint32_t>(std::strtoul(values.front().c_str(), nullptr, 10));
  // Converts 1/1200 inch to micrometres: 1200 becomes 25400. Multiplying before dividing keeps the
  // precision, and the remainder is cut, so 100 becomes 2116.
  if (out) *out = value * 254u / 12u;
  return true;
}

bool CBitmapCtrl_WatermarkPreview::GetPrintableOrigin(const std::string& paper, int* x, int* y) {
  std::vector<std::string> values;
  if (!dataMgr || dataMgr->GetOptionAttribute("PaperSize", paper, "*PrintableOrigin:", values) != S_OK ||
      values.empty()) {
    return false;
  }
  std::string text;
  // The values are joined with commas because ParsePair takes a single text: "142" and "100"
  // become "142,100".
  for (const std::string& value : values) text += (text.empty() ? "" : ",") + value;
  int first = 0;
  uint32_t second = 0;
  if (!ParsePair(text, &first, &second)) return false;
  if (x) *x = int(uint32_t(first) * 254u / 12u);
  if (y) *y = int(second * 254u / 12u);
  return true;
}

bool CBitmapCtrl_WatermarkPreview::GetPrintableArea(const std::string& paper, RECT* out) {
  if (!dataMgr || !out) return false;
  std::vector<std::string> values;
  // These descriptions state the printable area outright, so neither the paper's dimension nor an
  // origin is needed.
  if (Is("PDLKind", "PS")) {
    if (dataMgr->GetOptionAttribute("PaperSize", paper, "ImageableArea", values) != S_OK || values.size() < 4) {
      return false;
    }
    *out = RECT{std::atoi(values[3].c_str()), std::atoi(values[1].c_str()), std::atoi(values[2].c_str()),
                std::atoi(values[0].c_str())};
    return true;
  }
  if (dataMgr->GetOptionAttribute("PaperSize", paper, "PaperDimension", values) != S_OK || values.size() < 2) {
    return false;
  }
  const int width = std::atoi(values[0].c_str());
  const int length = std::atoi(values[1].c_str());
  int x0 = 0;
  int y0 = 0;
  // Custom papers share the keywords of the SpecifySize entry, while the other papers have an
  // origin of their own.
  if (paper.rfind("QVC_", 0) == 0 || paper.rfind("QVL_", 0) == 0 || paper == "SpecifySize") {
    uint32_t value = 0;
    if (GetCustomPaperValue("*CustPrintableOriginX:", &value)) x0 = int(value);
    if (GetCustomPaperValue("*CustPrintableOriginY:", &value)) y0 = int(value);
    // A printable width below what the origins leave is centred on the sheet. With a width of
    // 300000, an origin of 4000 and a limit of 280000, the limit is under 292000, so the origin
    // moves to 10000 and the area runs from 10000 to 290000.
    if (GetCustomPaperValue("*MaxPrintableWidth:", &value) && int64_t(value) < int64_t(width) - 2 * int64_t(x0)) {
      x0 = int((int64_t(width) - value) / 2);
    }
    if (GetCustomPaperValue("*MaxPrintableHeight:", &value) && int64_t(value) < int64_t(length) - 2 * int64_t(y0)) {
      y0 = int((int64_t(length) - value) / 2);
    }
  } else if (!GetPrintableOrigin(paper, &x0, &y0)) {
    // Without an origin the whole sheet counts as printable.
    x0 = y0 = 0;
  }
  *out = RECT{x0, y0, width - x0, length - y0};
  return true;
}

bool CBitmapCtrl_WatermarkPreview::GetMarginInsets(RECT* out) {
  if (!out) return false;
  // Without user margins the mark may use the whole printable area, which is a success with zero
  // insets.
  if (!Is("SpecifyMargins", "On")) {
    *out = RECT{0, 0, 0, 0};
    return true;
  }
  auto number = [&](const std::string& feature) {
    int value = 0;
    if (dataMgr->GetCurrentOptionInt(feature.c_str(), value) != S_OK) value = 0;
    return value;
  };
  std::map<std::string, RECT> table;
  std::vector<std::string> entries;
  // Only the length of this list is used; the margins themselves are addressed by number, as in
  // MarginsEntry1_Left.
  dataMgr->GetOptionNames("MarginsEntryList", entries, 0);
  for (std::size_t n = 1; n < entries.size(); ++n) {
    const std::string prefix = "MarginsEntry" + std::to_string(n);
    const std::string paper = Current((prefix + "_PaperSize").c_str());
    if (paper == "NotDefined") continue;
    // When two entries name the same paper, the later one replaces the earlier.
    table[paper] =
        RECT{number(prefix + "_Left"), number(prefix + "_Top"), number(prefix + "_Right"), number(prefix + "_Bottom")};
  }
  // Set after the loop, so no numbered entry can replace the general margins and the lookup below
  // has an entry to find.
  table["OtherSize"] =
      RECT{number("Margins_Left"), number("Margins_Top"), number("Margins_Right"), number("Margins_Bottom")};
  const std::string preview_paper = Current("wmPreviewPaperSize");
  auto entry = table.find("OtherSize");
  if (!Is("SpecifyMarginsPaperSize", "Off")) {
    if (auto own = table.find(preview_paper); own != table.end()) entry = own;
  }
  RECT area{};
  if (!GetPrintableArea(preview_paper, &area)) return false;
  auto pixels = [](int margin, int edge, int lp) {
    // A margin counts tenths of a millimetre from the sheet's edge, whereas an inset counts pixels
    // from the printable edge. Margin 100 with an edge at 4000 micrometres leaves 6 mm, which is
    // 23 pixels at 96 per inch. A margin smaller than the unprintable edge gives a negative inset,
    // which the painting of the white strips skips.
    return TruncToInt32((double(margin) * 100.0 - edge) / 1000.0 * kInchesPerMillimetreWide * lp + 0.5);
  };
  const RECT& m = entry->second;
  *out = RECT{pixels(m.left, area.left, screen->logPixelsX), pixels(m.top, area.top, screen->logPixelsY),
              pixels(m.right, area.left, screen->logPixelsX), pixels(m.bottom, area.top, screen->logPixelsY)};
  return true;
}

// ---------------------------------------------------------------------------
// The page and its surfaces
// ---------------------------------------------------------------------------
bool CBitmapCtrl_WatermarkPreview::PreparePage() {
  // Brings sizes, insets and surfaces up to date for both painting and dragging. On false the
  // caller must not draw.
  if (!controlWindow || !MakeControlSurface()) return false;
  HDC window = GetDC(controlWindow);
  if (!window) return false;
  const std::string paper = Current("wmPreviewPaperSize");
  const std::string orientation = Current("wmPreviewOrientation");
  RECT client{};
  GetClientRect(controlWindow, &client);
  const int client_width = client.right;
  const int client_height = client.bottom;
  // The window's content is captured once, before the preview has drawn over it, and serves as the
  // background from then on. Copying it back on each call wipes the previous sheet and shadow.
  if (!capturedDC && MakeSurface(window, client_width, client_height, capturedDC, capturedBitmap, capturedPrevious)) {
    BitBlt(capturedDC, 0, 0, client_width, client_height, window, 0, 0, SRCCOPY);
  }
  if (capturedDC) BitBlt(controlDC, 0, 0, client_width, client_height, capturedDC, 0, 0, SRCCOPY);

  // The work sits in a lambda so that its early returns still reach the ReleaseDC below.
  const bool ready = [&] {
    const bool repeated = Is("wmRepeatOnWholePage", "On");
    if (repeated) {
      // A repeated mark covers the page regardless of margins.
      insets = RECT{0, 0, 0, 0};
    } else if (!GetMarginInsets(&insets)) {
      return false;
    }
    // Surfaces are kept while paper and orientation stay the same. A missing page surface forces a
    // rebuild, which also covers the first call and a build that failed halfway.
    if (needsRebuild || paper != cachedPaper || orientation != cachedOrientation || repeated || !pageDC) {
      needsRebuild = 0;
      FreeSurfaces();
      cachedPaper = paper;
      cachedOrientation = orientation;
      std::vector<std::string> dimension;
      if (!dataMgr || dataMgr->GetOptionAttribute("PaperSize", paper, "PaperDimension", dimension) != S_OK ||
          dimension.size() < 2) {
        return false;
      }
      int64_t width = std::atoll(dimension[0].c_str());
      int64_t length = std::atoll(dimension[1].c_str());
      RECT area{};
      if (!GetPrintableArea(paper, &area)) return false;
      // The geometry is brought to portrait first, the area's axes turning with the sides, so that
      // orientation alone decides the turn below.
      if (length < width) {
        std::swap(width, length);
        std::swap(area.left, area.top);
        std::swap(area.right, area.bottom);
      }
      // Length is the longer side here and the divisor below, so zero must not pass.
      if (length <= 0) return false;
      const bool landscape = orientation == "Landscape";
      if (!landscape) {
        sheet.y = kSheetMargin;
        sheet.cy = client_height - 2 * kSheetMargin;
        // The sheet fills the control's height and its width follows in proportion. For 210000 by
        // 297000 in a control 200 wide and 160 high, the height is 150, the width 106 and the left
        // edge 47. Landscape does the same with the axes exchanged. The product is 64-bit.
        sheet.cx = int32_t(width * sheet.cy / length);
        sheet.x = (client_width - sheet.cx) / 2;
      } else {
        sheet.x = kSheetMargin;
        sheet.cx = client_width - 2 * kSheetMargin;
        sheet.cy = int32_t(width * sheet.cx / length);
        sheet.y = (client_height - sheet.cy) / 2;
      }
      if (sheet.cx <= 0 || sheet.cy <= 0) return false;
      printable = RECT{
          MicrometresToPixels(area.left, screen->logPixelsX), MicrometresToPixels(area.top, screen->logPixelsY),
          MicrometresToPixels(area.right, screen->logPixelsX), MicrometresToPixels(area.bottom, screen->logPixelsY)};
      const int32_t page_long = MicrometresToPixels(length, screen->logPixelsY);
      const int32_t page_short = MicrometresToPixels(width, screen->logPixelsX);
      if (!landscape) {
        pageRect = RECT{0, 0, page_short, page_long};
      } else {
        pageRect = RECT{0, 0, page_long, page_short};
        std::swap(printable.left, printable.top);
        std::swap(printable.right, printable.bottom);
      }
      if (pageRect.right <= 0 || pageRect.bottom <= 0) return false;
      // Layout pixels become sheet pixels: with a sheet of 106 on a page of 794, a printable edge
      // at 16 lands at 2. This is taken before the fallback below shrinks page and printable area
      // and loses precision.
      displayedPrintableLeft = TruncToInt32(double(sheet.cx) / pageRect.right * printable.left);
      displayedPrintableTop = TruncToInt32(double(sheet.cy) / pageRect.bottom * printable.top);
      zoom = 1.0f;
      if (!MakeSurface(window, pageRect.right, pageRect.bottom, pageDC, pageBitmap, pagePrevious)) {
        // The reduced page keeps its proportions closely enough for display, 794 by 1123 becoming
        // 79 by 112. The zoom is kept because the painter's font scale and the anchor circles must
        // shrink with the page.
        zoom = kReducedZoom;
        auto reduce = [](LONG& v) { v = TruncToInt32(double(v) * double(kReducedZoom) + 0.5); };
        for (LONG* v : {&pageRect.right, &pageRect.bottom, &printable.left, &printable.top, &printable.right,
                        &printable.bottom}) {
          reduce(*v);
        }
        MakeSurface(window, pageRect.right, pageRect.bottom, pageDC, pageBitmap, pagePrevious);
      }
      // The drag surface has one spare sheet on each side of the middle one, so a mark can be
      // shifted without reading past its edge.
      const bool made = pageDC && MakeSurface(window, sheet.cx, sheet.cy, shadowDC, shadowBitmap, shadowPrevious) &&
                        MakeSurface(window, sheet.cx, sheet.cy, paperDC, paperBitmap, paperPrevious) &&
                        MakeSurface(window, 3 * sheet.cx, 3 * sheet.cy, dragDC, dragBitmap, dragPrevious);
      if (!made) {
        // Freeing everything leaves pageDC null, so the next call builds again instead of using
        // half a set.
        FreeSurfaces();
        return false;
      }
      // (filled below when not dragging)
      if (dragging) Fill(dragDC, 3 * sheet.cx, 3 * sheet.cy, whiteBrush);
    }
    // Recomputed on each call, because the margins can change while the surfaces are kept.
    displayedInsets = RECT{TruncToInt32(double(insets.left) * sheet.cx / pageRect.right),
                           TruncToInt32(double(insets.top) * sheet.cy / pageRect.bottom),
                           TruncToInt32(double(insets.right) * sheet.cx / pageRect.right),
                           TruncToInt32(double(insets.bottom) * sheet.cy / pageRect.bottom)};
    // Only a paint draws on the drag image and the page; a drag's moves show
    // the drag image as the paint before the drag left it.
    if (!dragging) {
      Fill(dragDC, 3 * sheet.cx, 3 * sheet.cy, whiteBrush);
      Fill(pageDC, pageRect.right, pageRect.bottom, whiteBrush);
    }
    Fill(paperDC, sheet.cx, sheet.cy, whiteBrush);
    Fill(shadowDC, sheet.cx, sheet.cy, shadowBrush);
    return true;
  }();
  ReleaseDC(controlWindow, window);
  return ready;
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------
void CBitmapCtrl_WatermarkPreview::WithPagePainter(float painter_zoom,
                                                   const std::function<void(CWatermarkPainter&, bool)>& draw) {
  IDeviceModelMgr* manager = dataMgr ? dataMgr->GetDeviceModelMgr() : nullptr;
  // Declaration order matters: locals are destroyed in reverse, so the painter goes before the
  // graphics object, and that before its context.
  CPaintDC dc(pageDC, manager);
  CGraphics graphics(dc);
  CWatermarkPainter painter(&graphics, pageDC, pageRect.right, pageRect.bottom, printable, insets);
  painter.inColor = Is("wmPreviewInColor", "On") ? 1 : 0;
  painter.transparent = 0;
  painter.zoom = painter_zoom;
  // This scale follows the size of the page bitmap, 1 or 0.1, and is separate from painter_zoom,
  // which shrinks the mark for the drag image.
  painter.fontScale = zoom;
  CWatermarkInfo info(manager);
  // The record is loaded into the painter before the callback runs. On false the callback must not
  // draw from it.
  draw(painter, manager && info.GetRecord(painter.record));
}

void CBitmapCtrl_WatermarkPreview::OutlineRect(HDC dc, const RECT& rect) {
  MoveToEx(dc, rect.left, rect.top, nullptr);
  LineTo(dc, rect.right, rect.top);
  LineTo(dc, rect.right, rect.bottom);
  LineTo(dc, rect.left, rect.bottom);
  // LineTo leaves out its end point, so the closing line returns to the start. The right and
  // bottom lines lie one pixel outside what FillRect would cover.
  LineTo(dc, rect.left, rect.top);
}

void CBitmapCtrl_WatermarkPreview::DrawSheetAndShadow(int offset) {
  // The shadow goes first and the paper covers it, leaving a strip of the offset's width at the
  // right and bottom.
  BitBlt(controlDC, sheet.x + offset, sheet.y + offset, sheet.cx, sheet.cy, shadowDC, 0, 0, SRCCOPY);
  BitBlt(controlDC, sheet.x, sheet.y, sheet.cx, sheet.cy, paperDC, 0, 0, SRCCOPY);
}

bool CBitmapCtrl_WatermarkPreview::OnPaint() {
  // While dragging, this block is skipped and the image DragMark composed is copied to the window
  // as it is.
  if (!dragging) {
    if (!PreparePage()) {
      // Nothing is painted, but the window counts as painted.
      PAINTSTRUCT paint{};
      // BeginPaint validates the update region; otherwise Windows would go on sending WM_PAINT.
      if (controlWindow && BeginPaint(controlWindow, &paint)) EndPaint(controlWindow, &paint);
      return false;
    }
    if (!IsFeatureOption(dataMgr, "wmName", "")) {
      // This must come before the mark itself, because it uses the page surface as scratch space
      // and leaves it white.
      RenderDragImage();
      WithPagePainter(1.0f, [&](CWatermarkPainter& painter, bool have_record) {
        if (have_record) {
          if (painter.record.type != kWatermarkText && painter.record.type != kWatermarkTimeStamp) {
            painter.DrawBitmapMark();
          } else {
            painter.DrawTextMark();
          }
        }
        // Kept for DragMark, which needs half the mark's size but does no measuring of its own.
        painter.GetMarkExtent(&markExtent);
        DrawInsetsAndAnchor(painter);
      });
    }
    ComposeControl();
  }
  PAINTSTRUCT paint{};
  if (HDC window = controlWindow ? BeginPaint(controlWindow, &paint) : nullptr) {
    BitBlt(window, 0, 0, controlWidth, controlHeight, controlDC, 0, 0, SRCCOPY);
    EndPaint(controlWindow, &paint);
  }
  ApplyDisplayState();
  return true;
}

void CBitmapCtrl_WatermarkPreview::DrawInsetsAndAnchor(CWatermarkPainter& painter) {
  if (!pageDC) return;
  const int32_t width = pageRect.right;
  const int32_t height = pageRect.bottom;
  const int32_t pl = printable.left;
  const int32_t pt = printable.top;
  const int32_t pr = printable.right;
  auto white = [&](int left, int top, int right, int bottom) {
    const RECT part{left, top, right, bottom};
    FillRect(pageDC, &part, whiteBrush);
  };
  // Painted after the mark, these strips cut off what reaches into the margins. They start at the
  // printable edge, as ComposeControl copies nothing from beyond it.
  if (insets.left > 0) white(pl, 0, pl + insets.left, height);
  if (insets.top > 0) white(0, pt, width, pt + insets.top);
  if (insets.right > 0) white(pr - insets.right, 0, pr, height);
  if (insets.bottom > 0) white(0, height - pt - insets.bottom, width, height);
  if (IsShowOnly()) return;
  RECT mark{};
  // A repeated mark, or one with both offsets 0, has no distance to show and gets neither frame
  // nor anchor.
  if (!painter.GetMarkRectOnPage(&mark)) return;

  HPEN pen = CreatePen(PS_DASH, 1, kMagenta);
  HBRUSH brush = CreateSolidBrush(kMagenta);
  HGDIOBJ old_pen = SelectObject(pageDC, pen);
  HGDIOBJ old_brush = SelectObject(pageDC, brush);
  OutlineRect(pageDC, mark);
  const std::string position = Current("wmPosition");
  if (position != "Center") {
    // The radius shrinks with the page surface: 15 at full size, 2 at a tenth.
    const int radius = TruncToInt32(double(zoom * 15.0f) + 0.5);
    int column = 2;
    int row = 2;
    // An unknown position name is treated as the bottom right corner.
    if (!PositionCell(position, column, row)) column = row = 2;
    const int mx[3] = {mark.left + 1, mark.left + Half(mark.right - mark.left), mark.right - 1};
    const int my[3] = {mark.top + 1, mark.top + Half(mark.bottom - mark.top), mark.bottom - 1};
    const int ax[3] = {pl + insets.left + 1, Half(width) + insets.left - insets.right, width - pl - insets.right - 1};
    const int ay[3] = {insets.top + pt + 1, Half(height) + insets.top - insets.bottom, height - pt - insets.bottom - 1};
    // Column picks x and row picks y, so three values per axis serve the nine positions. Column 2,
    // row 0 joins the top right of the usable area to the top right of the mark.
    const POINT anchor{ax[column], ay[row]};
    const POINT on_mark{mx[column], my[row]};
    for (const POINT& p : {anchor, on_mark}) Ellipse(pageDC, p.x - radius, p.y - radius, p.x + radius, p.y + radius);
    MoveToEx(pageDC, anchor.x, anchor.y, nullptr);
    LineTo(pageDC, on_mark.x, on_mark.y);
  }
  // The old objects go back first, since GDI objects must not be deleted while selected.
  SelectObject(pageDC, old_pen);
  SelectObject(pageDC, old_brush);
  DeleteObject(pen);
  DeleteObject(brush);
}

void CBitmapCtrl_WatermarkPreview::ComposeControl() {
  if (!controlDC || !pageDC) return;
  DrawSheetAndShadow(IsShowOnly() ? 3 : 5);
  // HALFTONE averages the source pixels when shrinking, so thin glyph strokes do not vanish as
  // they would if rows were dropped.
  SetStretchBltMode(controlDC, HALFTONE);
  // Only the printable part of the page is copied, to its place on the sheet; the white paper
  // underneath stays visible as the unprintable edge.
  StretchBlt(controlDC, sheet.x + displayedPrintableLeft, sheet.y + displayedPrintableTop,
             sheet.cx - 2 * displayedPrintableLeft, sheet.cy - 2 * displayedPrintableTop, pageDC, printable.left,
             printable.top, printable.right - printable.left, printable.bottom - printable.top, SRCCOPY);
  if (IsShowOnly()) {
    DrawFrame(controlDC, RECT{sheet.x, sheet.y, sheet.x + sheet.cx, sheet.y + sheet.cy}, GetSysColor(COLOR_3DDKSHADOW));
  }
}

void CBitmapCtrl_WatermarkPreview::DrawFrame(HDC dc, const RECT& rect, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  OutlineRect(dc, rect);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void CBitmapCtrl_WatermarkPreview::RenderDragImage() {
  if (!pageDC || !dragDC) return;
  bool drawn = false;
  WithPagePainter(
      kDragZoom, [&](CWatermarkPainter& painter, bool have_record) { drawn = have_record && painter.DrawDragImage(); });
  if (!drawn) return;
  SetStretchBltMode(dragDC, HALFTONE);
  // One third times three restores the sheet's scale. A mark 300 wide is drawn 100 wide, and
  // stretching a page of 794 to 318 makes it 40, the same as 300 on a sheet of 106.
  StretchBlt(dragDC, 0, 0, 3 * sheet.cx, 3 * sheet.cy, pageDC, 0, 0, pageRect.right, pageRect.bottom, SRCCOPY);
  Fill(pageDC, pageRect.right, pageRect.bottom, whiteBrush);
}

// ---------------------------------------------------------------------------
// The mouse
// ---------------------------------------------------------------------------
LRESULT CBitmapCtrl_WatermarkPreview::WindowProc(CMsgInfo& message) {
  std::u16string name;
  // With nothing to drag, the base class handles the messages.
  if (IsShowOnly() || !dataMgr || dataMgr->GetCurrentOptionW("wmName", name) != S_OK || name.empty()) {
    return CBitmapCtrl::WindowProc(message);
  }
  switch (message.message) {
    case WM_LBUTTONDOWN:
      // A repeated mark has no single position to move, so the press is swallowed without effect.
      if (Is("wmRepeatOnWholePage", "Off")) {
        if (IgnoreNextMouse()) {
          IgnoreNextMouse() = false;
        } else {
          // With the mouse captured, moves and the release still arrive when the cursor leaves the
          // control.
          SetCapture(controlWindow);
          // Set before DragMark, because PreparePage would otherwise clear the drag image.
          // DragMark resets it when the press misses the usable area.
          dragging = 1;
          DragMark(message, true);
          InvalidateRect(controlWindow, nullptr, FALSE);
        }
      }
      return 0;
    case WM_MOUSEMOVE:
      if (Is("wmRepeatOnWholePage", "Off")) {
        if (IgnoreNextMouse()) {
          IgnoreNextMouse() = false;
        } else if (message.wParam & MK_LBUTTON) {
          dragging = 1;
          DragMark(message, false);
          InvalidateRect(controlWindow, nullptr, FALSE);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      ReleaseCapture();
      // Cleared before the refresh is posted, so that the next paint draws the page again from the
      // stored offsets.
      dragging = 0;
      message.PostRefresh();
      return 0;
    default:
      return CBitmapCtrl::WindowProc(message);
  }
}

bool CBitmapCtrl_WatermarkPreview::MapCursor(POINT* out, bool press) {
  if (!out) return false;
  POINT cursor{};
  RECT window{};
  GetCursorPos(&cursor);
  GetWindowRect(controlWindow, &window);
  // The result is measured from the top left corner of the area inside the margins, in sheet
  // pixels.
  out->x = cursor.x - window.left - sheet.x - displayedPrintableLeft - displayedInsets.left;
  out->y = cursor.y - window.top - sheet.y - displayedPrintableTop - displayedInsets.top;
  const int width = sheet.cx - 2 * displayedPrintableLeft - displayedInsets.right - displayedInsets.left;
  const int height = sheet.cy - 2 * displayedPrintableTop - displayedInsets.bottom - displayedInsets.top;
  if (press) {
    const bool inside = out->x >= 0 && out->x <= width && out->y >= 0 && out->y <= height;
    // The press decides for the whole drag: later moves fail as well when it began outside, and
    // are otherwise held at the area's border.
    cursorOutside = inside ? 0 : 1;
    return inside;
  }
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
  out->x = std::clamp<LONG>(out->x, 0, std::max(0, width));
  out->y = std::clamp<LONG>(out->y, 0, std::max(0, height));
  return cursorOutside == 0;
}

void CBitmapCtrl_WatermarkPreview::DragMark(CMsgInfo&, bool press) {
  if (!PreparePage()) return;
  POINT cursor{};
  if (!MapCursor(&cursor, press)) {
    dragging = 0;
    return;
  }
  // From here positions are relative to the sheet's centre, g to the right and m upwards, matching
  // the axes of the mark's placement.
  const int32_t g = displayedInsets.left + displayedPrintableLeft + cursor.x - Half(sheet.cx);
  const int32_t m = Half(sheet.cy) - cursor.y - displayedInsets.top - displayedPrintableTop;
  const int32_t pw = printable.right - printable.left;
  const int32_t ph = printable.bottom - printable.top;
  int32_t d = TruncToInt32(double(int64_t(g) * pw / sheet.cx) + 0.5);
  int32_t e = TruncToInt32(double(int64_t(m) * ph / sheet.cy) + 0.5);
  const int32_t t = Half(markExtent.right - markExtent.left);
  const int32_t u = Half(markExtent.bottom - markExtent.top);
  int column = 0;
  int row = 0;
  // The stored offset counts from the named position, so that position's own centre is subtracted.
  // With a printable width of 762, half a mark of 100 and no insets, the left position is centred
  // at -281, and a mark at -200 gets the offset 81. An unknown name leaves the offset relative to
  // the centre.
  if (PositionCell(Current("wmPosition"), column, row)) {
    const int32_t dx[3] = {Half(pw) - t - insets.left, insets.right - insets.left, insets.right + t - Half(pw)};
    const int32_t dy[3] = {insets.top + u - Half(ph), insets.top - insets.bottom, Half(ph) - insets.bottom - u};
    d += dx[column];
    e += dy[row];
  }
  const float jx = float(d) / kInchesPerMillimetre / float(screen->logPixelsX);
  const float jy = float(e) / kInchesPerMillimetre / float(screen->logPixelsY);
  // The setting holds tenths of a millimetre but moves in whole millimetres: 21.43 is stored as
  // 210. The half takes the sign of the value, so negative offsets round the same way as positive
  // ones.
  auto tenths = [](float j) { return 10 * TruncToInt32(double(j + (j < 0 ? -0.5f : 0.5f))); };
  if (dataMgr) {
    dataMgr->SetCurrentOptionInt("wmHorizontal", tenths(jx));
    dataMgr->SetCurrentOptionInt("wmVertical", tenths(jy));
  }
  const std::string units = Current("Units");
  const bool inches = units == "Inches";
  const bool whole = units == "Millimeter";
  auto show = [&](int item, float value) {
    char text[21];
    const double shown = double(inches ? value * kInchesPerMillimetre : value);
    if (whole) {
      std::snprintf(text, sizeof text, "%.0f", shown);
    } else {
      std::snprintf(text, sizeof text, "%.1f", shown);
    }
    // The number is plain ASCII, so widening it character by character is enough.
    std::u16string wide(text, text + std::char_traits<char>::length(text));
    SetDlgItemTextW(dialogWindow, item, reinterpret_cast<LPCWSTR>(wide.c_str()));
  };
  show(kHorizontalOffsetItem, jx);
  show(kVerticalOffsetItem, jy);

  if (!controlDC) return;
  DrawSheetAndShadow(5);
  const int left = displayedInsets.left + displayedPrintableLeft;
  const int top = displayedInsets.top + displayedPrintableTop;
  const int width = sheet.cx - 2 * displayedPrintableLeft - displayedInsets.right - displayedInsets.left;
  const int height = sheet.cy - 2 * displayedPrintableTop - displayedInsets.bottom - displayedInsets.top;
  // Moving the source window by -g moves the mark by +g. On a sheet of 106 with a left edge of 2
  // and g = 20, copying starts at 88; the mark's centre, at 159 on the drag surface, lands at 73,
  // which is the sheet's centre 53 plus 20. Limiting the copy to the area inside the margins also
  // clips the mark there.
  BitBlt(controlDC, left + sheet.x, top + sheet.y, width, height, dragDC, sheet.cx + left - g, top + sheet.cy + m,
         SRCCOPY);
}

}  // namespace Qvpf
