// The paper and image dialogs' paper-size combo, zoom information and
// colour-correction combos.
//
// The paper-size combo shows the custom size with its width and length in
// millimetres: the "SpecifySize" entry's display text is a format of the two.
// The zoom information tells, beside the paper settings, either the zoom
// that the paper and output sizes give (on PLW drivers after the paper
// names) or that the pages are laid out several to a sheet.  The
// colour-correction combos stay shown, disabled, while the graphics mode is
// "General".  Texts used as formats (the "SpecifySize" display text, string
// 13502) go through the one formatter of text_format.h.
#pragma once

#include <string>

#include "ui/controls/dsp_info.h"
#include "ui/dialogcontrols/generic_bases.h"

namespace Qvpf {

// The strings of the zoom information: between the paper and output names,
// laid out several to a sheet, and the format of the zoom.
inline constexpr UINT kZoomInfoOutputText = 13500;
inline constexpr UINT kZoomInfoSeveralText = 13501;
inline constexpr UINT kZoomInfoZoomFormat = 13502;
// The zoom text's longest length.
inline constexpr std::size_t kZoomTextLength = 10;

// The paper sizes, the custom size's entry filled with its width and length
// (whole millimetres).
class CDspInfo_PaperSize : public CDspInfo_Select {
 public:
  explicit CDspInfo_PaperSize(IDataMgr* data_mgr) : CDspInfo_Select(data_mgr, nullptr) {}
  // The entry's display text; for "SpecifySize" the text formatted with
  // "CustomPageWidth" and "CustomPageLength" / 10, valid until the next call.
  std::u16string GetOptionDisplayName(unsigned index) const override;

 protected:
  mutable std::u16string customText;
};

// What the paper-size combo does when first bound: its own display
// information, the tooltip, hidden without its feature.
bool InitializePaperSizeCombo(CComboBox& combo, CToolTip* tooltip);

// A display name without its bracketed dimensions: cut at the first "(",
// trailing blanks removed.
std::u16string ShortPaperName(const std::u16string& name);

class CStaticText_ZoomInfo_AdvancePaperSelection : public bases::CStaticText {
 public:
  using Base = bases::CStaticText;
  using Base::Base;
  LRESULT Update(CMsgInfo& message) override;
  // The current zoom text.
  LRESULT GetToolTipText(CMsgInfo& message) override;
  // Always on the PLW paper-size texts of the basic, tray and poster
  // pages; else the display's tooltip switch.
  bool IsToolTipEnabled() override;

  // The text for the current settings.
  virtual std::u16string BuildZoomText();
  // The zoom of `paper` fitted onto `target`; 0 when a size is unknown.
  virtual unsigned FitPercent(const std::string& paper, const std::string& target);
  const std::u16string& GetZoomText() const { return zoomText; }

 protected:
  // Several pages to a sheet: N-up, or a booklet without N-up.
  bool LaidOutSeveral();
  bool IsSetting(const char* feature, const char* option);
  std::u16string ShortOptionName(const char* feature, const std::string& option);
  std::u16string ZoomString(const std::u16string& format, int zoom);

  std::u16string zoomText;
};

class CComboBox_RGBColorCorrection : public bases::CComboBox {
 public:
  using Base = bases::CComboBox;
  using Base::Base;
  // Shown and disabled while "GraphicsMode" is "General".
  void ApplyDisplayState() override;
  // The state is applied at every refresh: it follows the graphics mode,
  // which is not the combo's own feature.
  LRESULT Update(CMsgInfo& message) override;
};

}  // namespace Qvpf
