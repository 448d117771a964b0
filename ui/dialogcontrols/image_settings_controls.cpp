/*
 * Recolours the settings preview before it becomes a bitmap, and sizes the lightness bars.
 * LoadBitmap passes the palette of the raw resource to AdjustPalette, which gets its values from
 * ReadImageSettings for one range or for three. The settings are read from the data manager each
 * time, so a new load follows their current values.
 */
#include "ui/dialogcontrols/image_settings_controls.h"

#include <cstdint>

#include "platform/library.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "ui/controls/dsp_info.h"

namespace Qvpf {

CBitmapCtrl_ImageSettingsPreview::~CBitmapCtrl_ImageSettingsPreview() = default;

HBITMAP CBitmapCtrl_ImageSettingsPreview::LoadBitmap(HMODULE module, DWORD id) {
  // Resource ids are 16 bits wide; MAKEINTRESOURCEW would cut a larger one down to a different id.
  if (!module || id == 0 || id > 0xFFFF) return nullptr;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
  if (!found) return nullptr;
  HGLOBAL resource = LoadResource(module, found);
  const auto* bytes = static_cast<const BYTE*>(LockResource(resource));
  if (!bytes) return nullptr;
  const std::optional<HBITMAP> adjusted = MakeAdjustedBitmap(bytes, SizeofResource(module, found), controlWindow,
                                                             [this](RGBQUAD* table) { AdjustPalette(table); });
  FreeResource(resource);
  // This tests the optional, not the handle: only an empty optional falls through to the plain
  // load.
  if (adjusted) return *adjusted;
  return LoadBitmapW(module, MAKEINTRESOURCEW(id));
}

void CBitmapCtrl_ImageSettingsPreview::AdjustPalette(RGBQUAD* table) {
  const bool monochrome = IsMonochrome();
  if (IsFeatureOption(dataMgr, "ElementSettingsMode", "All")) {
    AdjustPaletteRange(table, kPreviewPaletteEntries, ReadImageSettings(0), monochrome);
    return;
  }
  // The three ranges, 2 to 97, 98 to 113 and 114 to 127, do not overlap, so no group's range
  // touches another group's entries.
  for (int group = 1; group <= 3; ++group) {
    AdjustPaletteRange(table, kPreviewPaletteEntries, ReadImageSettings(group), monochrome);
  }
}

PaletteAdjustment CBitmapCtrl_ImageSettingsPreview::ReadImageSettings(int group) {
  const ImageSettingsGroup& g = kImageSettingsGroups[group];
  const auto read = [this](const char* setting) {
    int value = 0;
    if (dataMgr->GetCurrentOptionInt(setting, value) != S_OK) return 0;
    // Keeps the low 16 bits as a signed number, so a stored 65526 is read as -10.
    return static_cast<int>(static_cast<std::int16_t>(value));
  };
  PaletteAdjustment adjustment;
  adjustment.first = g.first;
  adjustment.last = g.last;
  adjustment.lightness = read(g.lightness);
  adjustment.contrast = read(g.contrast);
  adjustment.saturation = IsMonochrome() ? 0 : read(g.saturation);
  return adjustment;
}

bool CBitmapCtrl_ImageSettingsPreview::IsMonochrome() {
  return IsFeatureOption(dataMgr, "ColorSwitch", "Mono") || IsFeatureOption(dataMgr, "OutputColor", "Gray");
}

CBitmapCtrl_Lightness::~CBitmapCtrl_Lightness() = default;

int CBitmapCtrl_Lightness::ScaleX(int) {
  // The zeroed rectangle makes the width 0 when there is no window.
  RECT client{};
  if (controlWindow) GetClientRect(controlWindow, &client);
  return client.right - client.left;
}

}  // namespace Qvpf
