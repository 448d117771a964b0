// The watermark preview: a picture control that shows the current watermark
// on a small sheet of the preview paper.
//
// The mark is drawn at full page size in layout pixels (the screen's
// resolution) on an off-screen page surface with the screen back end and the
// watermark painter; the printable part of that page is then shrunk onto the
// displayed sheet, which sits on a shadow inside the control.  The user's
// print margins become insets while the mark is not repeated.  On the Edit
// Watermark dialog ("BMP_D026_wmPreviewBitmap") the mark can be dragged with
// the mouse, which sets the offsets "wmHorizontal" and "wmVertical"; on the
// watermark and form tab ("BMP_T014_wmPreviewBitmap") the preview only shows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gdi.h"
#include "ui/controls/bitmap_ctrl.h"
#include "ui/watermark/mini_gdi.h"

namespace Qvpf {

class CWatermarkPainter;

inline constexpr char kPreviewItemT014[] = "BMP_T014_wmPreviewBitmap";
inline constexpr char kPreviewItemD026[] = "BMP_D026_wmPreviewBitmap";
// The dialog items that show the offsets while the mark is dragged.
inline constexpr int kHorizontalOffsetItem = 41038;
inline constexpr int kVerticalOffsetItem = 41040;

class CBitmapCtrl_WatermarkPreview : public CBitmapCtrl {
 public:
  // The displayed sheet inside the control.
  struct Sheet {
    int32_t x = 0;
    int32_t y = 0;
    int32_t cx = 0;
    int32_t cy = 0;
  };

  CBitmapCtrl_WatermarkPreview(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item);
  ~CBitmapCtrl_WatermarkPreview() override;

  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT Update(CMsgInfo& message) override;
  // The mouse drags the mark (D026 with a watermark chosen); WM_PAINT and
  // everything else go to the picture control's handling.
  LRESULT WindowProc(CMsgInfo& message) override;
  bool OnPaint() override;

  bool PreparePage();
  // The print margins as distances from the printable edges, layout pixels.
  bool GetMarginInsets(RECT* out);
  // Micrometres, symmetric on the sheet.
  bool GetPrintableArea(const std::string& paper, RECT* out);
  bool GetPrintableOrigin(const std::string& paper, int* x, int* y);
  // An attribute of the "SpecifySize" paper in micrometres.
  bool GetCustomPaperValue(const char* keyword, uint32_t* out);
  static bool ParsePair(const std::string& text, int* first, uint32_t* second);
  void RenderDragImage();
  void DrawInsetsAndAnchor(CWatermarkPainter& painter);
  void ComposeControl();
  static void DrawFrame(HDC dc, const RECT& rect, COLORREF colour);
  bool MapCursor(POINT* out, bool press);
  void DragMark(CMsgInfo& message, bool press);
  void FreeSurfaces();

  // The flag the Edit Watermark dialog sets after its own mouse handling: the
  // next mouse message that reaches a preview is ignored (and clears it).
  static void SetIgnoreNextMouseMessage(bool ignore);
  static bool GetIgnoreNextMouseMessage();

  bool IsShowOnly() const { return itemName == kPreviewItemT014; }
  bool IsDragging() const { return dragging != 0; }
  const Sheet& GetSheet() const { return sheet; }
  const RECT& GetPageRect() const { return pageRect; }
  const RECT& GetPrintableRect() const { return printable; }
  const RECT& GetInsets() const { return insets; }
  const RECT& GetDisplayedInsets() const { return displayedInsets; }
  const RECT& GetMarkExtentRect() const { return markExtent; }
  POINT GetDisplayedPrintableOffset() const { return {displayedPrintableLeft, displayedPrintableTop}; }
  float GetZoom() const { return zoom; }
  HDC GetPageSurface() const { return pageDC; }
  HDC GetDragSurface() const { return dragDC; }
  HDC GetControlSurface() const { return controlDC; }

 protected:
  std::string Current(const char* feature) const;
  bool Is(const char* feature, const char* option) const { return Current(feature) == option; }
  bool MakeControlSurface();
  bool MakeSurface(HDC like, int width, int height, HDC& dc, HBITMAP& bitmap, HGDIOBJ& previous);
  static void DeleteSurface(HDC& dc, HBITMAP& bitmap, HGDIOBJ& previous);
  void Fill(HDC dc, int width, int height, HBRUSH brush);
  // A painter on the page surface with the current watermark copied in
  // (the flag says whether it could be read).
  void WithPagePainter(float painter_zoom, const std::function<void(CWatermarkPainter&, bool)>& draw);
  static void OutlineRect(HDC dc, const RECT& rect);
  void DrawSheetAndShadow(int offset);

  HDC controlDC = nullptr;
  HBITMAP controlBitmap = nullptr;
  HGDIOBJ controlPrevious = nullptr;
  int controlWidth = 0;
  int controlHeight = 0;
  HDC capturedDC = nullptr;
  HBITMAP capturedBitmap = nullptr;
  HGDIOBJ capturedPrevious = nullptr;
  uint8_t dragging = 0;
  HDC pageDC = nullptr;
  HDC shadowDC = nullptr;
  HDC paperDC = nullptr;
  HDC dragDC = nullptr;
  HBITMAP pageBitmap = nullptr;
  HBITMAP shadowBitmap = nullptr;
  HBITMAP paperBitmap = nullptr;
  HBITMAP dragBitmap = nullptr;
  HGDIOBJ pagePrevious = nullptr;
  HGDIOBJ shadowPrevious = nullptr;
  HGDIOBJ paperPrevious = nullptr;
  HGDIOBJ dragPrevious = nullptr;
  Sheet sheet;
  RECT pageRect{};
  RECT printable{};
  HBRUSH whiteBrush = nullptr;
  HBRUSH shadowBrush = nullptr;
  std::string cachedPaper;
  std::string cachedOrientation;
  uint8_t needsRebuild = 1;
  std::unique_ptr<GDIInfo> screen;
  int32_t displayedPrintableLeft = 0;
  int32_t displayedPrintableTop = 0;
  RECT displayedInsets{};
  RECT insets{};
  RECT markExtent{};
  uint8_t cursorOutside = 0;
  float zoom = 1.0f;
};

}  // namespace Qvpf
