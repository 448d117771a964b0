// Picture controls: a picture item of a dialog that shows bitmaps of the
// resource libraries, either one picture named by "*Bitmap:" (scaled by the
// screen's resolution, the window enlarged to fit) or, for "*ImageMixed:"
// "True", layers drawn one over the other with magenta as the transparent
// colour.  The control takes over its window's procedure and paints at
// WM_PAINT only; a refresh invalidates.  The click families: a hand cursor
// and a click handler, a click that steps through the options, and a click
// that runs the feature's "*Action:".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/window.h"
#include "ui/controls/ctrl_base.h"

namespace Qvpf {

// Layout type codes of the pictures.
inline constexpr DWORD kTypePicture = 20;
inline constexpr DWORD kTypeClickPicture = 21;

class CBitmapCtrl : public CCtrlBase {
 public:
  struct Layer {
    DWORD bitmapId = 0;
    int x = 0;
    int y = 0;
    int visible = 1;
  };
  // What one layer needs within a paint: the picture with its magenta made
  // white, and the mask (black where the picture was magenta).
  struct LayerBitmap {
    HDC pictureDC = nullptr;
    HBITMAP picture = nullptr;
    HDC maskDC = nullptr;
    HBITMAP mask = nullptr;
    int width = 0;
    int height = 0;
  };
  using LayerList = std::vector<std::unique_ptr<Layer>>;

  CBitmapCtrl(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item);
  ~CBitmapCtrl() override;

  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT Update(CMsgInfo& message) override;

  virtual void MoveToRect(const RECT& rect);
  virtual LRESULT WindowProc(CMsgInfo& message);
  virtual bool OnPaint();
  virtual RECT& GetRectInDialog(RECT& rect);
  virtual bool Invalidate();
  virtual bool NeedsRedraw(unsigned char flags, bool value_changed);
  virtual bool LoadLayerBitmap(HMODULE module, DWORD id, LayerBitmap& out);
  virtual void FreeLayerBitmap(LayerBitmap& bitmap);
  virtual void SubclassWindow();
  virtual LRESULT CallPreviousWndProc(CMsgInfo& message);
  virtual void PaintLayers(LayerList& layers);
  virtual void AddLayerAndPaint(DWORD id, int x, int y);
  virtual void DrawLayers(HDC dc, LayerList& layers);
  virtual HBITMAP LoadBitmap(HMODULE module, DWORD id);
  virtual void PrepareWindow() {}
  virtual int GetBitmapId();
  virtual bool BuildLayers();
  virtual bool PaintBackground(HDC memory, int width, int height);
  virtual HMODULE GetBitmapModule(DWORD id);
  virtual void ClearLayers() { layers.clear(); }
  virtual bool IsImageMixed();
  virtual bool GetPictureSize(int& width, int& height);
  virtual int ScaleX(int value) { return static_cast<int>(value * scaleX + 0.5); }
  virtual int ScaleY(int value) { return static_cast<int>(value * scaleY + 0.5); }
  virtual bool GetBitmapSize(RECT& rect);
  virtual void Compose(HDC target, int width, int height, HDC memory, int source_width, int source_height);

  const LayerList& GetLayers() const { return layers; }
  void AddLayer(DWORD id, int x, int y);
  double GetScaleX() const { return scaleX; }
  double GetScaleY() const { return scaleY; }

 protected:
  // The "*Bitmap:" values of the current option (when the feature has
  // options) or of the feature.
  bool ReadBitmapAttribute(std::vector<std::string>& values);

  LayerList layers;
  double scaleX = 1.0;
  double scaleY = 1.0;
  HDC backgroundDC = nullptr;
  HBITMAP backgroundBitmap = nullptr;
  WNDPROC previousWindowProc = nullptr;
  int minWidth = 0;
  int minHeight = 0;
  // The size of backgroundBitmap.
  int backgroundWidth = 0;
  int backgroundHeight = 0;
  HGDIOBJ backgroundPrevious = nullptr;
};

// A picture with a hand cursor that takes clicks.
class CClickBitmap : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT WindowProc(CMsgInfo& message) override;
  virtual LRESULT OnSetCursor(CMsgInfo& message);
  // The click on the picture: 1 when taken (the base takes it and does nothing).
  LRESULT OnClick(CMsgInfo&) override { return 1; }
};

// A click selects the feature's next selectable option.
class CSelectOptionBitmap : public CClickBitmap {
 public:
  using CClickBitmap::CClickBitmap;
  bool Invalidate() override;
  bool NeedsRedraw(unsigned char flags, bool value_changed) override;
  LRESULT OnClick(CMsgInfo& message) override;
  bool SelectionChanged() const { return selectionChanged; }

 protected:
  bool selectionChanged = false;
};

// A click runs the feature's "*Action:" "OpenDialog".
class CActionBitmap : public CClickBitmap {
 public:
  using CClickBitmap::CClickBitmap;
  LRESULT OnClick(CMsgInfo& message) override;
};

// A bitmap with RGB(255, 0, 255) as its transparent colour, ready to draw:
// the picture with its magenta made white and a mask (black where it was
// magenta), each in a memory context.  Takes `picture`; false when it is
// null or the contexts cannot be made (what was made is in `out` for
// FreeMaskedBitmap).
bool MakeMaskedBitmap(HBITMAP picture, CBitmapCtrl::LayerBitmap& out);
void FreeMaskedBitmap(CBitmapCtrl::LayerBitmap& bitmap);
// Draws it at (x, y) with its magenta pixels leaving `dc` as it was.
void DrawMaskedBitmap(HDC dc, int x, int y, const CBitmapCtrl::LayerBitmap& bitmap);

// The control of a clickable picture item (type 21), chosen by its feature's
// "*Action:": one of two values (kind and target) runs the action; any other
// or none with a feature of options steps through them, else a plain
// clickable picture.
std::unique_ptr<CBitmapCtrl> CreateClickPicture(CSystemUIInfo* owner, IDataMgr* data_mgr, HWND dialog,
                                                const std::string& item, const std::string& feature);

}  // namespace Qvpf
