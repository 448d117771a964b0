// The finishing preview: a picture that shows what the finished output will
// look like, composed at every paint from a snapshot of the settings as a
// stack of layer pictures of the layout library (the sheet with its pages and
// finishing marks on the right, a column of status icons on the left), with
// a background pattern wherever every layer is transparent.  Six tool-tip
// cells over the status icons name the settings each icon stands for.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/finishing_snapshot.h"

namespace Qvpf {

class CFinishingBitmap;

// The preview's picture area and the tools of its tip cells.
inline constexpr int kPreviewWidth = 203;
inline constexpr int kPreviewHeight = 132;
inline constexpr UINT kFirstPreviewTool = 23300;
inline constexpr int kPreviewTipCells = 6;
// The background pattern of the layout library.
inline constexpr DWORD kPreviewPatternBitmap = 24257;

// The tool tips of the six status-icon cells.
class CFinishingBitmapTT {
 public:
  struct TipCell {
    int active = 0;
    std::array<char16_t, 256> text{};
  };

  CFinishingBitmapTT(CToolTip* tool_tip, IDataMgr* data_mgr, CFinishingBitmap* owner);
  virtual ~CFinishingBitmapTT() = default;

  // Registers the six cells as rectangle tools of the display's tool tip.
  bool CreateTools();
  // Rebuilds the texts and places the cells over the item of the dialog.
  bool RefreshTools(HWND dialog, int item_id);

  bool AppendFeatureOption(const char* feature, const std::string& option, std::u16string& text);
  void AppendResourceString(UINT id, std::u16string& text);
  void AppendText(const std::u16string& piece, std::u16string& text);

  // The cells (null before the first CreateTools).
  const std::array<TipCell, kPreviewTipCells>* Cells() const { return cells.get(); }
  // Cell i's rectangle in the dialog, for the item's rectangle.
  static RECT CellRect(const RECT& item, int cell);

 private:
  // A cell's items in the making: string 26301 goes between two of them.
  struct CellText {
    std::u16string text;
    int items = 0;
  };
  bool BuildCell(int cell);
  bool BuildRotation(CellText& cell);
  bool BuildCollate(CellText& cell);
  bool BuildInserts(CellText& cell);
  bool BuildStamps(CellText& cell);
  bool BuildMixedSizes(CellText& cell, bool& active);
  bool BuildFolding(CellText& cell);
  void NextItem(CellText& cell);
  // Adds "feature: option" with the current option as one item.
  bool AddFeatureItem(CellText& cell, const char* feature);
  // The setting can be read and is (or is not) the option.
  bool Is(const char* feature, const char* option) const;
  bool IsSetAndNot(const char* feature, const char* option) const;

  CToolTip* toolTip;
  IDataMgr* dataMgr;
  std::unique_ptr<std::array<TipCell, kPreviewTipCells>> cells;
  CFinishingBitmap* owner;
};

class CFinishingBitmap : public CBitmapCtrl {
 public:
  CFinishingBitmap(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item);
  ~CFinishingBitmap() override;

  bool Initialize(CToolTip* tooltip) override;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT Update(CMsgInfo& message) override;
  bool IsToolTipEnabled() override { return true; }
  void MoveToRect(const RECT&) override {}
  void PrepareWindow() override;
  bool BuildLayers() override;
  bool PaintBackground(HDC memory, int width, int height) override;
  bool IsImageMixed() override { return true; }
  void Compose(HDC target, int width, int height, HDC layer_dc, int layer_width, int layer_height) override;

  const FinishingSnapshot* GetSnapshot() const { return snapshot.get(); }
  const CFinishingBitmapTT* GetTips() const { return tips.get(); }
  bool IsPlw() const { return pdlKind == "PLW"; }
  const std::string& GetPdlKind() const { return pdlKind; }

 protected:
  std::unique_ptr<FinishingSnapshot> snapshot;
  std::unique_ptr<CFinishingBitmapTT> tips;
  std::string pdlKind;
};

}  // namespace Qvpf
