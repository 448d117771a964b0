/*
 * Builds paths from GDI shapes and text, maps them through a world transform of its own and hands
 * them in device coordinates to a back end. The kind of CDC decides the back end: CPaintDC gives
 * one for the screen, CPrintDC one for PostScript or PCL. Creating a CGraphics marks the shared
 * module state as started and records the current context, which the default CPath constructor
 * picks up; destroying it reverses both. Drawing objects therefore have to be made while a
 * CGraphics is alive.
 */
#include "ui/watermark/mini_gdi.h"

#include <functional>
#include <stdexcept>
#include <string>

#include "devmodel/idevice_model_mgr.h"
#include "platform/layer.h"
#include "platform/window.h"
#include "ui/watermark/xdriver.h"

namespace Qvpf {
namespace {

// Returns a reference to the pointer, so that GetMiniGdiState can fill the slot and the reset
// callback can empty it. After a reset the next call makes a fresh state, which starts as stopped.
CGSToken*& StateSlot() {
  static CGSToken* state = nullptr;
  return state;
}

// A test's drawing surface never outlives its test.
plat::ResetRegistration g_reset("Qvpf.MiniGdiState", plat::ResetRank::kCaches, [] {
  delete StateSlot();
  StateSlot() = nullptr;
});

HDC CurrentContextDc() {
  CGSToken* state = GetMiniGdiState();
  return state->current ? state->current->dc : nullptr;
}

}  // namespace

CGSToken* GetMiniGdiState() {
  if (!StateSlot()) StateSlot() = new CGSToken;
  return StateSlot();
}

// If no screen context is available, both fields keep their default of 96.
GDIInfo::GDIInfo() {
  HDC screen = GetDC(nullptr);
  if (!screen) return;
  logPixelsX = GetDeviceCaps(screen, LOGPIXELSX);
  logPixelsY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
}

// ---------------------------------------------------------------------------
// Contexts
// ---------------------------------------------------------------------------
CDC::CDC(HDC context, bool is_print, IDeviceModelMgr* model, DEVMODEW* mode)
    : dc(context), print(is_print ? 1 : 0), manager(model), devmode(mode) {}

CDC::~CDC() = default;

// A plain CDC has no back end, so a CGraphics over it has no resolution and draws nothing.
IXDriver* CDC::CreateDriver() { return nullptr; }

CPaintDC::CPaintDC(HDC context, IDeviceModelMgr* model) : CDC(context, false, model, nullptr) {}

IXDriver* CPaintDC::CreateDriver() { return new CXDriverDisp; }

CPrintDC::CPrintDC(HDC context, IDeviceModelMgr* model, DEVMODEW* mode) : CDC(context, true, model, mode) {}

// The caller owns the new driver; CGraphics keeps it in a unique_ptr. There is none without a
// manager, when PDLKind can't be read, or when it is neither "PS" nor "PCL".
IXDriver* CPrintDC::CreateDriver() {
  if (!manager) return nullptr;
  std::string kind;
  if (manager->GetOptionString("PDLKind", kind) != S_OK) return nullptr;
  CXDriver* driver = nullptr;
  if (kind == "PS") {
    driver = new CXDriverPS;
  } else if (kind == "PCL") {
    driver = new CXDriverPCL;
  } else {
    return nullptr;
  }
  // The target is read once, here, so it must be set on the context before the CGraphics is
  // constructed.
  driver->AttachBuffer(target);
  return driver;
}

// ---------------------------------------------------------------------------
// Drawing objects
// ---------------------------------------------------------------------------
CGDIObject::CGDIObject() {
  // Throwing from the base constructor means that no font, brush, pen, path or bitmap gets as far
  // as its own construction while the module is stopped.
  if (GetMiniGdiState()->state == 1) throw std::runtime_error(kMiniGdiNotStarted);
}

// The last array element is forced to zero so that the face name is terminated even if the caller
// filled the whole array.
CFont::CFont(const LOGFONTW& from) : font(from) { font.lfFaceName[LF_FACESIZE - 1] = 0; }

CSolidBrush::CSolidBrush(COLORREF c) : color(c) {}

void CSolidBrush::Describe(BrushDescription& out) const { out = {kBrushSolid, color, -1}; }

CHatchBrush::CHatchBrush(int index, COLORREF c) : color(c), hatch(index) {}

void CHatchBrush::Describe(BrushDescription& out) const { out = {kBrushHatch, color, hatch}; }

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------
CPath::CPath() : dc_(CurrentContextDc()) {}

CPath::CPath(HDC dc) : dc_(dc) {}

// Text output between BeginPath and EndPath is recorded as outlines instead of being drawn. The
// background must be transparent, or the character boxes would become part of the path. If the
// font can't be made, the text is recorded in whatever font the context already has.
bool CPath::AddText(const std::u16string& text, CFont& font, POINT at) {
  HFONT made = CreateFontIndirectW(&font.font);
  HGDIOBJ old = made ? SelectObject(dc_, made) : nullptr;
  SetBkMode(dc_, TRANSPARENT);
  BeginPath(dc_);
  TextOutW(dc_, at.x, at.y, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()));
  EndPath(dc_);
  const bool result = ReadFromDC();
  // The old font goes back first, because a font must not be deleted while it is selected into a
  // context.
  if (old) SelectObject(dc_, old);
  if (made) DeleteObject(made);
  return result;
}

bool CPath::AddEllipse(const RECT& rect) {
  return AddShape([&](HDC dc) { Ellipse(dc, rect.left, rect.top, rect.right, rect.bottom); });
}

bool CPath::AddRectangle(const RECT& rect) {
  return AddShape([&](HDC dc) { Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom); });
}

bool CPath::AddShape(const std::function<void(HDC)>& draw) {
  SetBkMode(dc_, TRANSPARENT);
  BeginPath(dc_);
  draw(dc_);
  EndPath(dc_);
  return ReadFromDC();
}

bool CPath::ReadFromDC() {
  // With a size of 0, GetPath only returns the number of points; it gives -1 when the context has
  // no finished path, and an empty path gives 0, so both end here.
  const int count = GetPath(dc_, nullptr, nullptr, 0);
  if (count < 1) return false;
  std::vector<POINT> points;
  std::vector<BYTE> types;
  try {
    points.resize(static_cast<std::size_t>(count));
    types.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return true;
  }
  const int got = GetPath(dc_, points.data(), types.data(), count);
  // The points are in the context's logical coordinates; CGraphics maps a copy of them when it
  // draws.
  for (int i = 0; i < got; ++i) {
    points_.push_back({points[std::size_t(i)].x, points[std::size_t(i)].y, types[std::size_t(i)]});
  }
  return true;
}

bool CPath::CopyPointsTo(PathPointList& out) const {
  out.assign(points_.begin(), points_.end());
  return true;
}

// Types travel with their points, so they have to be repaired after the reversal. A closed
// triangle with types 6, 2, 3 becomes 3, 2, 6; the first is then set to 6 and the last takes the 2
// before it, giving 6, 2, 2.
void CPath::Reverse() {
  if (points_.size() < 2) return;
  PathPointList reversed(points_.rbegin(), points_.rend());
  reversed.front().type = kPathMoveTo;
  reversed.back().type = reversed[reversed.size() - 2].type;
  points_ = std::move(reversed);
}

// ---------------------------------------------------------------------------
// The drawing surface
// ---------------------------------------------------------------------------
CGraphics::CGraphics(CDC& dc) : dc_(&dc) {
  CGSToken* state = GetMiniGdiState();
  state->current = dc_;
  state->state = 0;
  driver_.reset(dc_->CreateDriver());
  // The device block must be filled before GetResolution, which receives it.
  device_ = {dc_->manager, dc_->devmode, dc_->dc};
  if (driver_) has_resolution_ = driver_->GetResolution(&device_, resolution_);
  if (!has_resolution_) resolution_[0] = resolution_[1] = 0;
}

CGraphics::~CGraphics() {
  // Finish has to run while the driver still exists and the module still counts as started.
  if (driver_) driver_->Finish();
  CGSToken* state = GetMiniGdiState();
  state->current = nullptr;
  state->state = 1;
  work_path_.clear();
  driver_.reset();
}

// The step is the second factor, so it acts on the result of the earlier ones: after Translate(10,
// 0) and Scale(2, 2), the point (1, 0) goes to 11 and then to 22. On failure the old transform
// stays.
bool CGraphics::Combine(const XFORM& step) {
  XFORM combined;
  if (!CombineTransform(&combined, &world_, &step)) return false;
  world_ = combined;
  return true;
}

bool CGraphics::Translate(float dx, float dy) { return Combine(XFORM{1, 0, 0, 1, dx, dy}); }

bool CGraphics::Scale(float sx, float sy) {
  // A zero factor would flatten everything onto a line or point; negative factors are accepted and
  // mirror.
  if (sx == 0 || sy == 0) return false;
  return Combine(XFORM{sx, 0, 0, sy, 0, 0});
}

void CGraphics::ResetWorldTransform() { world_ = XFORM{1, 0, 0, 1, 0, 0}; }

// Lends the layer's transform to the context for one LPtoDP call, which also applies the context's
// own mapping mode. World transforms need GM_ADVANCED, and the saved one must be restored before
// the switch back, since GDI refuses GM_COMPATIBLE while a transform other than identity is set.
void CGraphics::LogicalToDevice(POINT* points, int count) {
  HDC dc = device_.dc;
  SetGraphicsMode(dc, GM_ADVANCED);
  XFORM saved{1, 0, 0, 1, 0, 0};
  GetWorldTransform(dc, &saved);
  ::SetWorldTransform(dc, &world_);
  LPtoDP(dc, points, count);
  ::SetWorldTransform(dc, &saved);
  SetGraphicsMode(dc, GM_COMPATIBLE);
}

void CGraphics::TransformPath(PathPointList& list) {
  if (list.empty()) return;
  std::vector<POINT> points(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) points[i] = {list[i].x, list[i].y};
  LogicalToDevice(points.data(), static_cast<int>(points.size()));
  for (std::size_t i = 0; i < list.size(); ++i) {
    list[i].x = points[i].x;
    list[i].y = points[i].y;
  }
}

// Works on a copy, so the path keeps its logical coordinates and can be drawn again under another
// transform. The pen's colour or hatch is passed on as a brush description, while its width goes
// through unscaled.
bool CGraphics::DrawPath(CPen& pen, CPath& path) {
  path.CopyPointsTo(work_path_);
  TransformPath(work_path_);
  std::unique_ptr<CBrush> brush;
  if (pen.kind == kBrushSolid) {
    brush = std::make_unique<CSolidBrush>(pen.color);
  } else if (pen.kind == kBrushHatch) {
    brush = std::make_unique<CHatchBrush>(pen.hatch, pen.color);
  } else {
    return false;  // a pen of no known brush kind draws nothing
  }
  brush->Describe(pen_brush_);
  pen_ = {0, pen.width};
  // DrawingDriver gives null when the back end reported no resolution, so the call then returns
  // false without drawing.
  IXDriver* driver = DrawingDriver();
  return driver ? driver->StrokePath(&device_, &state_, &work_path_, &pen_brush_, &pen_) : false;
}

bool CGraphics::RenderPath(CBrush& brush, CPath& path) {
  brush.Describe(fill_brush_);
  path.CopyPointsTo(work_path_);
  TransformPath(work_path_);
  IXDriver* driver = DrawingDriver();
  return driver ? driver->FillPath(&device_, &state_, &work_path_, &fill_brush_) : false;
}

// Just two opposite corners are mapped, so under a mirroring transform the rectangle can arrive
// with left greater than right. The image points into the bitmap's own memory, which must stay in
// place during the driver call.
bool CGraphics::DrawBitmap(CBitmap& bitmap, const RECT& rect) {
  if (!bitmap.IsLoaded()) return false;
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  LogicalToDevice(corners, 2);
  const RECT mapped{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  const DibImage image{bitmap.Header(), bitmap.Pixels()};
  IXDriver* driver = DrawingDriver();
  return driver ? driver->DrawBitmap(&device_, &state_, &mapped, &image, nullptr, SRCCOPY) : false;
}

}  // namespace Qvpf
