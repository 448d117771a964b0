/*
 * Draws the finishing preview and supplies the tool tips of its status icons. Update compares a
 * fresh snapshot of the settings with the kept one and asks for a repaint when they differ;
 * BuildLayers turns the kept snapshot into placed pictures, and Compose puts a tiled pattern
 * wherever those pictures left the magenta of PaintBackground. The tip cells read the settings
 * directly, not through the snapshot. Initialize must run before OnInitDialog, which registers the
 * tools, and that before Update, because a refresh without cells does nothing.
 */
#include "ui/controls/finishing_preview.h"

#include <algorithm>
#include <vector>

#include "common/text_transform.h"
#include "platform/dialog.h"
#include "platform/library.h"
#include "settings/data_mgr.h"
#include "ui/controls/finishing_layer_builder.h"

namespace Qvpf {
namespace {

// The colour key shared by PaintBackground and Compose: a layer pixel of exactly this value shows
// the pattern instead.
constexpr COLORREF kTransparent = RGB(255, 0, 255);
// The texts of the tips: between a feature and its option, between two
// items, "on" for a switch without an option of its own, and the header and
// footer.
constexpr UINT kStringNameValue = 26300;
constexpr UINT kStringBetweenItems = 26301;
constexpr UINT kStringOn = 26302;
constexpr UINT kStringHeaderFooter = 20510;
// One less than the 256 characters of a cell, which leaves room for the terminating zero.
constexpr std::size_t kMaxTipText = 255;

}  // namespace

// --- The tip cells --------------------------------------------------------------

CFinishingBitmapTT::CFinishingBitmapTT(CToolTip* tool_tip, IDataMgr* data_mgr, CFinishingBitmap* owner_control)
    : toolTip(tool_tip), dataMgr(data_mgr), owner(owner_control) {}

// Cells run down a column of four before the next column starts. With the item at (10, 20), cell 5
// is column 1, row 1: left 10 + 34 + 2 = 46, top 20 + 32 = 52, and 32 pixels each way.
RECT CFinishingBitmapTT::CellRect(const RECT& item, int cell) {
  RECT rect{};
  rect.left = item.left + 34 * (cell / 4) + 2;
  rect.top = item.top + 32 * (cell % 4);
  rect.right = rect.left + 32;
  rect.bottom = rect.top + 32;
  return rect;
}

bool CFinishingBitmapTT::CreateTools() {
  // Allocated once and then kept, so the text pointers handed to the tool tip below still point at
  // the cells that later refreshes rewrite in place.
  if (!cells) cells = std::make_unique<std::array<TipCell, kPreviewTipCells>>();
  if (!toolTip) return true;
  // The tools start with no area; RefreshTools gives them their place once the item's position is
  // known.
  const RECT empty{};
  for (int i = 0; i < kPreviewTipCells; ++i) {
    toolTip->AddToolRect(kFirstPreviewTool + i, empty, reinterpret_cast<LPCWSTR>((*cells)[i].text.data()));
  }
  return true;
}

bool CFinishingBitmapTT::RefreshTools(HWND dialog, int item_id) {
  if (!dialog || !cells) return false;
  for (int i = 0; i < kPreviewTipCells; ++i) {
    // The first cell that fails ends the rebuilding: it is left blank itself, while the cells
    // after it keep their previous content.
    if (!BuildCell(i)) break;
  }
  RECT item{};
  if (HWND window = GetDlgItem(dialog, item_id)) {
    GetWindowRect(window, &item);
    // The window rectangle is in screen coordinates, but the tools belong to the dialog; the RECT
    // is converted as its two corner points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&item), 2);
  }
  if (!toolTip) return true;
  for (int i = 0; i < kPreviewTipCells; ++i) {
    const TipCell& cell = (*cells)[i];
    const UINT id = kFirstPreviewTool + i;
    // An inactive cell gets an empty rectangle, so hovering over its place brings up no tip.
    toolTip->SetToolRect(id, cell.active ? CellRect(item, i) : RECT{});
    toolTip->UpdateToolRectText(id, reinterpret_cast<LPCWSTR>(cell.text.data()));
  }
  return true;
}

bool CFinishingBitmapTT::BuildCell(int index) {
  TipCell& cell = (*cells)[index];
  // Cleared first, so that a failed or inactive cell never shows the text of an earlier refresh.
  cell = TipCell{};
  CellText text;
  bool active = true;
  bool ok = false;
  switch (index) {
    case 0:
      ok = BuildRotation(text);
      break;
    case 1:
      ok = BuildCollate(text);
      break;
    case 2:
      ok = BuildInserts(text);
      // Having nothing to name is a success here, but it leaves the cell inactive; rotation and
      // collate, in contrast, are active whenever they succeed.
      active = text.items > 0;
      break;
    case 3:
      ok = BuildStamps(text);
      active = text.items > 0;
      break;
    case 4:
      ok = BuildMixedSizes(text, active);
      break;
    default:
      ok = BuildFolding(text);
      active = text.items > 0;
      break;
  }
  if (ok && active) {
    cell.active = 1;
    const std::size_t n = std::min(text.text.size(), kMaxTipText);
    std::copy_n(text.text.begin(), n, cell.text.begin());
    cell.text[n] = 0;
  }
  return ok;
}

// The limit applies to the whole text, not to the piece: with 250 characters present, only the
// first 5 of a new piece survive.
void CFinishingBitmapTT::AppendText(const std::u16string& piece, std::u16string& text) {
  const std::u16string shown = RemoveAccelerator(owner ? owner->SelectTextVariant(piece) : piece);
  text += shown;
  if (text.size() > kMaxTipText) text.resize(kMaxTipText);
}

void CFinishingBitmapTT::AppendResourceString(UINT id, std::u16string& text) {
  std::u16string piece;
  if (dataMgr && dataMgr->GetString(id, piece)) AppendText(piece, text);
}

// Both names are fetched before anything is appended, so a failure leaves the text as it was.
bool CFinishingBitmapTT::AppendFeatureOption(const char* feature, const std::string& option, std::u16string& text) {
  std::u16string feature_name;
  std::u16string option_name;
  if (!dataMgr || !dataMgr->GetFeatureDisplayNameW(feature, feature_name) ||
      !dataMgr->GetOptionDisplayNameW(feature, option, option_name)) {
    return false;
  }
  AppendText(feature_name, text);
  AppendResourceString(kStringNameValue, text);
  AppendText(option_name, text);
  return true;
}

void CFinishingBitmapTT::NextItem(CellText& cell) {
  // The count is tested before it is raised, so the first item gets no separator and three items
  // get two.
  if (cell.items++ > 0) AppendResourceString(kStringBetweenItems, cell.text);
}

// Needs a data manager, which is used here without a test; Initialize creates the tips only when
// there is one.
bool CFinishingBitmapTT::AddFeatureItem(CellText& cell, const char* feature) {
  std::string option;
  if (dataMgr->GetCurrentOption(feature, option) != S_OK) option.clear();
  // The separator goes in only with an item that can be named.
  std::u16string item;
  if (!AppendFeatureOption(feature, option, item)) return false;
  NextItem(cell);
  cell.text += item;
  if (cell.text.size() > kMaxTipText) cell.text.resize(kMaxTipText);
  return true;
}

bool CFinishingBitmapTT::Is(const char* feature, const char* option) const {
  std::string current;
  return dataMgr->GetCurrentOption(feature, current) == S_OK && current == option;
}

// Not the opposite of Is: for a setting that cannot be read both return false, so it adds no item.
bool CFinishingBitmapTT::IsSetAndNot(const char* feature, const char* option) const {
  std::string current;
  return dataMgr->GetCurrentOption(feature, current) == S_OK && current != option;
}

bool CFinishingBitmapTT::BuildRotation(CellText& cell) {
  if (!AddFeatureItem(cell, "Orientation")) return false;
  // The rotation is named only when it is in force, but once it is, a missing display name fails
  // the whole cell, orientation included.
  if (IsSetAndNot("ImageRotation", "Off") && !AddFeatureItem(cell, "ImageRotation")) return false;
  return true;
}

bool CFinishingBitmapTT::BuildCollate(CellText& cell) { return AddFeatureItem(cell, "Collate"); }

bool CFinishingBitmapTT::BuildInserts(CellText& cell) {
  for (const char* feature : {"OHPInsertEnabled", "AddFrontCover", "AddBackCover", "InsertSeparators"}) {
    if (Is(feature, "On") && !AddFeatureItem(cell, feature)) return false;
  }
  if (Is("BannerSheet", "StartPage") && !AddFeatureItem(cell, "BannerSheet")) return false;
  return true;
}

bool CFinishingBitmapTT::BuildStamps(CellText& cell) {
  std::u16string watermark;
  // The option is the watermark's own name, so it is shown directly and only the feature's display
  // name is looked up.
  if (dataMgr->GetCurrentOptionW("wmName", watermark) == S_OK && !watermark.empty()) {
    std::u16string name;
    if (!dataMgr->GetFeatureDisplayNameW("Watermark", name)) return false;
    NextItem(cell);
    AppendText(name, cell.text);
    AppendResourceString(kStringNameValue, cell.text);
    AppendText(watermark, cell.text);
  }
  std::vector<std::string> items;
  if (dataMgr->GetOptionNames("HFPrintedItems", items, 0) == S_OK) {
    for (const std::string& item : items) {
      // The setting's name is put together from the item: UserName would give HFUserNameToPrint.
      if (!Is(("HF" + item + "ToPrint").c_str(), "On")) continue;
      NextItem(cell);
      AppendResourceString(kStringHeaderFooter, cell.text);
      AppendResourceString(kStringNameValue, cell.text);
      AppendResourceString(kStringOn, cell.text);
      // One printed item is enough, as the tip says only that header and footer are on, not which
      // parts are printed.
      break;
    }
  }
  if (Is("FormOverlay", "On") && !AddFeatureItem(cell, "FormOverlay")) return false;
  return true;
}

bool CFinishingBitmapTT::BuildMixedSizes(CellText& cell, bool& active) {
  // Without mixed sizes the cell stays empty, whatever staples or punching say.
  active = Is("EnableMixSizePrint", "True");
  if (!active) return true;
  if (IsSetAndNot("StapleInMenu", "Off") && !AddFeatureItem(cell, "StapleInMenu")) return false;
  if (IsSetAndNot("PunchHoleInMenu", "None") && !AddFeatureItem(cell, "PunchHoleInMenu")) return false;
  std::u16string name;
  if (!dataMgr->GetFeatureDisplayNameW("EnableMixSizePrint", name)) return false;
  NextItem(cell);
  AppendText(name, cell.text);
  AppendResourceString(kStringNameValue, cell.text);
  AppendResourceString(kStringOn, cell.text);
  return true;
}

bool CFinishingBitmapTT::BuildFolding(CellText& cell) {
  // At most one item: a folding type other than Off takes precedence, and the half-sheet Z-fold is
  // then not looked at.
  if (IsSetAndNot("FoldingType", "Off")) return AddFeatureItem(cell, "FoldingType");
  if (Is("ZFoldHalfSheet", "On")) return AddFeatureItem(cell, "ZFoldHalfSheet");
  return true;
}

// --- The control ------------------------------------------------------------------

CFinishingBitmap::CFinishingBitmap(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
    : CBitmapCtrl(owner_info, data_mgr, dialog, std::move(item)) {
  // Read once, at construction; if it cannot be read the kind stays empty and IsPlw answers false.
  if (!dataMgr || dataMgr->GetCurrentOption("PDLKind", pdlKind) != S_OK) pdlKind.clear();
}

CFinishingBitmap::~CFinishingBitmap() = default;

bool CFinishingBitmap::Initialize(CToolTip* tooltip) {
  if (HasDspInfo()) return true;
  if (!dataMgr) return false;
  const std::string feature = LayoutFeature();
  if (!feature.empty()) {
    if (auto info = CreateDspInfo(dataMgr, feature, nullptr)) SetDspInfo(std::move(info));
  }
  // The cells are the tools; the control window itself is none.
  if (tooltip) tips = std::make_unique<CFinishingBitmapTT>(tooltip, dataMgr, this);
  // Tested after the tips are made, so an unavailable control has them too, although the result is
  // false.
  if (!IsAvailable()) {
    ApplyDisplayState();
    return false;
  }
  return true;
}

LRESULT CFinishingBitmap::OnInitDialog(CMsgInfo& message) {
  if (tips) tips->CreateTools();
  return CBitmapCtrl::OnInitDialog(message);
}

LRESULT CFinishingBitmap::Update(CMsgInfo&) {
  // On the first call this sets the baseline, so the comparison below normally finds no difference
  // and forces no repaint.
  if (!snapshot) snapshot = std::make_unique<FinishingSnapshot>(FillFinishingSnapshot(dataMgr));
  SubclassWindow();
  ApplyDisplayState();
  const FinishingSnapshot now = FillFinishingSnapshot(dataMgr);
  if (!(now == *snapshot)) {
    *snapshot = now;
    if (controlWindow) {
      RedrawWindow(controlWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_FRAME);
    }
  }
  // Done even when the snapshot is unchanged, because the tips show more than it holds: replacing
  // one watermark by another changes the tip text but not the snapshot.
  if (tips) tips->RefreshTools(GetDialogWindow(), GetItemId());
  return 1;
}

void CFinishingBitmap::PrepareWindow() {
  if (!controlWindow) return;
  const LONG_PTR style = GetWindowLongPtrW(controlWindow, GWL_EXSTYLE);
  SetWindowLongPtrW(controlWindow, GWL_EXSTYLE, style | WS_EX_CLIENTEDGE);
  // A changed extended style takes effect on the frame only after SWP_FRAMECHANGED; position and
  // size are left alone.
  SetWindowPos(controlWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED);
  UpdateWindow(controlWindow);
}

bool CFinishingBitmap::BuildLayers() {
  if (!snapshot) return false;
  std::vector<PlacedLayer> placed;
  const bool result = CFinishingLayerBuilder(*snapshot, dataMgr, IsPlw()).Build(placed);
  // Layers placed before a failure are still added, so a false result can come with a partial
  // picture.
  for (const PlacedLayer& layer : placed) AddLayer(layer.picture, layer.x, layer.y);
  return result;
}

bool CFinishingBitmap::PaintBackground(HDC memory, int width, int height) {
  HBRUSH brush = CreateSolidBrush(kTransparent);
  if (!brush) return false;
  const RECT rect{0, 0, width, height};
  FillRect(memory, &rect, brush);
  DeleteObject(brush);
  return true;
}

// Both the mask and the layers are prepared at layer size and stretched only when they are
// combined with the pattern. Drawing happens in a memory bitmap that reaches the target in one
// final copy; if the bitmap or the mask cannot be made, the target is left untouched.
void CFinishingBitmap::Compose(HDC target, int width, int height, HDC layer_dc, int layer_width, int layer_height) {
  HDC memory = CreateCompatibleDC(target);
  HBITMAP picture = memory ? CreateCompatibleBitmap(target, width, height) : nullptr;
  if (!memory || !picture) {
    if (memory) DeleteDC(memory);
    return;
  }
  HGDIOBJ previous = SelectObject(memory, picture);

  // The background pattern, tiled over the whole picture.
  std::u16string libraries;
  if (dataMgr && dataMgr->GetResourceDllName(u"Layout", libraries)) {
    HMODULE module = dataMgr->FindResourceModule(libraries, kPreviewPatternBitmap, RT_BITMAP, 0);
    auto pattern =
        module
            ? static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(kPreviewPatternBitmap), IMAGE_BITMAP, 0, 0, 0))
            : nullptr;
    if (HBRUSH brush = pattern ? CreatePatternBrush(pattern) : nullptr) {
      const RECT all{0, 0, width, height};
      FillRect(memory, &all, brush);
      DeleteObject(brush);
    }
    if (pattern) DeleteObject(pattern);
  }

  // The mask: 1 where the layers left magenta.
  HBITMAP mask = CreateBitmap(layer_width, layer_height, 1, 1, nullptr);
  HDC maskDC = mask ? CreateCompatibleDC(target) : nullptr;
  if (maskDC) {
    HGDIOBJ previous_mask = SelectObject(maskDC, mask);
    const COLORREF layer_background = SetBkColor(layer_dc, kTransparent);
    // Copying colour to monochrome sets a bit to 1 where the source equals its background colour,
    // which is why that was just set to magenta.
    BitBlt(maskDC, 0, 0, layer_width, layer_height, layer_dc, 0, 0, SRCCOPY);
    // The magenta of the layers turns black ...
    SetBkColor(layer_dc, RGB(0, 0, 0));
    const COLORREF layer_text = SetTextColor(layer_dc, RGB(255, 255, 255));
    // A monochrome source is expanded with the destination's colours: 1 becomes the background,
    // black, and 0 the text colour, white. The AND therefore blackens magenta and keeps the rest.
    // It changes the caller's layer bitmap, which cannot be keyed on magenta again afterwards.
    BitBlt(layer_dc, 0, 0, layer_width, layer_height, maskDC, 0, 0, SRCAND);
    SetBkColor(layer_dc, layer_background);
    SetTextColor(layer_dc, layer_text);
    // ... the pattern stays only there, and the layers go over it.
    SetBkColor(memory, RGB(255, 255, 255));
    SetTextColor(memory, RGB(0, 0, 0));
    StretchBlt(memory, 0, 0, width, height, maskDC, 0, 0, layer_width, layer_height, SRCAND);
    // OR works because one side is always black. A layer pixel (10, 20, 30) meets a cleared
    // pattern pixel and stays (10, 20, 30); a former magenta pixel is black and lets the pattern
    // through.
    StretchBlt(memory, 0, 0, width, height, layer_dc, 0, 0, layer_width, layer_height, SRCPAINT);
    BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(maskDC, previous_mask);
    DeleteDC(maskDC);
  }
  if (mask) DeleteObject(mask);
  // The old bitmap goes back in first, since a bitmap must not be deleted while it is selected
  // into a device context.
  SelectObject(memory, previous);
  DeleteObject(picture);
  DeleteDC(memory);
}

}  // namespace Qvpf
