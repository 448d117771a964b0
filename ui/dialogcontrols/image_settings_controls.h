// The image-settings pages' pictures: the preview recolours the palette of
// its 8-bit sample by the lightness, contrast and saturation settings, for
// the whole page ("ElementSettingsMode" "All") or separately for the image,
// text and graphics entries of the sample's palette, greys it for monochrome
// output, and rebuilds its bitmap at every redraw; the lightness bars are
// stretched across their whole control.
#pragma once

#include "ui/dialogcontrols/generic_bases.h"
#include "ui/dialogcontrols/image_settings_palette.h"

namespace Qvpf {

// The settings of the groups: 0 the whole page, 1 images, 2 text, 3 graphics.
struct ImageSettingsGroup {
  const char* lightness;
  const char* contrast;
  const char* saturation;
  int first;
  int last;
};
inline constexpr ImageSettingsGroup kImageSettingsGroups[] = {
    {"LightnessAll", "ContrastAll", "SaturationAll", 2, 127},
    {"LightnessImage", "ContrastImage", "SaturationImage", 2, 97},
    {"LightnessText", "ContrastText", "SaturationText", 98, 113},
    {"LightnessGraph", "ContrastGraph", "SaturationGraph", 114, 127},
};

class CBitmapCtrl_ImageSettingsPreview : public bases::CBitmapCtrl {
 public:
  using Base = bases::CBitmapCtrl;
  using Base::Base;
  ~CBitmapCtrl_ImageSettingsPreview() override;

  // Every update redraws: the picture follows the settings.
  bool NeedsRedraw(unsigned char, bool) override { return true; }
  // An 8-bit, 256-colour resource recoloured through its palette; any other
  // loaded as it is.
  HBITMAP LoadBitmap(HMODULE module, DWORD id) override;

  // Group 0 for "ElementSettingsMode" "All", else groups 1, 2 and 3.
  virtual void AdjustPalette(RGBQUAD* table);
  // The group's entries and values (signed 16-bit); saturation 0 for
  // monochrome output.
  virtual PaletteAdjustment ReadImageSettings(int group);
  // "ColorSwitch" "Mono" or "OutputColor" "Gray".
  virtual bool IsMonochrome();
};

// The bar under a value's box: as wide as its control.
class CBitmapCtrl_Lightness : public bases::CBitmapCtrl {
 public:
  using Base = bases::CBitmapCtrl;
  using Base::Base;
  ~CBitmapCtrl_Lightness() override;
  // Whatever width is scaled, the control's client width.
  int ScaleX(int value) override;
};

}  // namespace Qvpf
