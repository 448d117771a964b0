/*
 * Recognises text runs in a strong red and marks them with an underline bar or a shaded
 * background. RmIsRedTextRun judges a run by its characters, its direction and its colour, while
 * RmDrawRedEmphasis draws the mark chosen in the job attributes over the run's background
 * rectangle. The drawing does not test the colour itself, so the caller has to ask first.
 */
#include "render/core/text/rm_red_text.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "render/core/graphics/rm_brush.h"
#include "render/core/graphics/rm_gstate.h"
#include "render/core/graphics/rm_path_writers.h"
#include "render/core/rm_settings.h"

namespace {

constexpr WORD kSettingPatternResolution = 348;

// Eight rows of one pattern byte, each padded to four bytes.
constexpr BYTE kLightShade[32] = {0x77, 0, 0, 0, 0xFF, 0, 0, 0, 0xDD, 0, 0, 0, 0xFF, 0, 0, 0,
                                  0x77, 0, 0, 0, 0xFF, 0, 0, 0, 0xDD, 0, 0, 0, 0xFF, 0, 0, 0};
constexpr BYTE kDarkShade[32] = {0x55, 0, 0, 0, 0xFF, 0, 0, 0, 0x55, 0, 0, 0, 0xFF, 0, 0, 0,
                                 0x55, 0, 0, 0, 0xFF, 0, 0, 0, 0x55, 0, 0, 0, 0xFF, 0, 0, 0};

// Bar thickness for a background extent: a twentieth, rounded.
LONG BarThickness(LONG extent) { return ((std::labs(extent) * 10) / 20 + 5) / 10; }

}  // namespace

// Returns 1 for a horizontal run, 2 for a vertical one and 0 when undecided. The accelerator flags
// win; without them every position is compared with the first. Glyphs all at one point count as
// horizontal.
int RmRunDirection(STROBJ* text, ULONG count, const GLYPHPOS* positions) {
  if (count < 2 || !positions) return 0;
  if (text && (text->flAccel & SO_HORIZONTAL)) return 1;
  if (text && (text->flAccel & SO_VERTICAL)) return 2;
  bool same_y = true, same_x = true;
  for (ULONG i = 1; i < count; ++i) {
    same_y = same_y && positions[i].ptl.y == positions[0].ptl.y;
    same_x = same_x && positions[i].ptl.x == positions[0].ptl.x;
  }
  return same_y ? 1 : same_x ? 2 : 0;
}

int RmIsRedTextRun(ULONG color, STROBJ* text) {
  if (!text || !text->pwszOrg) return 0;
  bool blank = true;
  // Stops at the first character that is neither a space nor an ideographic space. A run without
  // glyphs stays blank and is refused.
  for (ULONG i = 0; i < text->cGlyphs && blank; ++i) blank = text->pwszOrg[i] == u' ' || text->pwszOrg[i] == u'\x3000';
  if (blank) return 0;
  int direction = 0;
  ULONG count = text->cGlyphs;
  if (text->pgp) {
    direction = RmRunDirection(text, count, text->pgp);
  } else {
    std::vector<GLYPHPOS> positions;
    STROBJ_vEnumStart(text);
    for (;;) {
      ULONG n = 0;
      GLYPHPOS* batch = nullptr;
      const BOOL more = STROBJ_bEnum(text, &n, &batch);
      if (batch) positions.insert(positions.end(), batch, batch + n);
      if (!more) break;
    }
    // Rewinds the enumeration so that whoever draws the run afterwards starts at its first glyph
    // again.
    STROBJ_vEnumStart(text);
    count = static_cast<ULONG>(positions.size());
    direction = RmRunDirection(text, count, positions.data());
  }
  // Slanted runs are refused, but a single glyph has no direction to judge and passes.
  if (direction == 0 && count >= 2) return 0;

  const int red = (color >> 16) & 0xFF, green = (color >> 8) & 0xFF, blue = color & 0xFF;
  const int max = std::max(red, std::max(green, blue)), min = std::min(red, std::min(green, blue));
  // Greys have no hue, and the divisions by max - min below need a difference.
  if (max == min) return 0;
  // Hue, lightness and saturation on a scale of 0 to 255. Pure red 0xFF0000 gives lightness 256 *
  // 255 / 510 = 128, saturation 255 and hue 42 - 42 = 0, and is accepted; 0x800000 has lightness
  // 64 and is not.
  const int lightness = (max + min + 1) * 255 / 510;
  const int saturation = lightness <= 127 ? ((max - min) * 255 + (max + min) / 2) / (max + min)
                                          : ((max - min) * 255 + (510 - max - min) / 2) / (510 - max - min);
  auto distance = [&](int x) { return ((max - x) * 42 + (max - min) / 2) / (max - min); };
  int hue = red == max     ? distance(blue) - distance(green)
            : green == max ? 85 + distance(red) - distance(blue)
                           : 170 + distance(green) - distance(red);
  // Red lies at both ends of the hue circle: 0xFF0020 gives 37 - 42 = -5, which becomes 250 and
  // still passes.
  if (hue < 0) hue += 255;
  if (hue > 255) hue -= 255;
  return (hue <= 8 || hue >= 250) && saturation >= 220 && saturation <= 255 && lightness >= 118 && lightness <= 148 ? 1
                                                                                                                    : 0;
}

int RmDrawRedEmphasis(RmPDEV* pdev, BRUSHOBJ* foreground, STROBJ* text, FONTOBJ* font) {
  if (!pdev || !text || !font) return 0;
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  if (!xform || !ifi) return 0;
  XFORML m{};
  XFORMOBJ_iGetXform(xform, &m);
  const float u = ifi->fwdUnitsPerEm;
  const float a = u * m.eM11, b = u * m.eM12, c = -u * m.eM21, d = -u * m.eM22;
  // Text at an oblique angle gets no mark, and that counts as success.
  if (a != 0 && b != 0 && c != 0 && d != 0) return 1;
  // No pen, so the rectangles below are filled without an outline.
  if (RmXlSetNullPen(pdev) != 0) return 0;
  const RECTL& box = text->rclBkGround;
  const DWORD mode = pdev->job_attributes.emphasis;
  if (mode == kRmEmphasisUnderline) {
    if (RmXlSetFillMode(pdev, 1) != 0) return 0;
    if (b == 0 || c == 0) {
      // The bar straddles the bottom edge, the odd unit going above it. A height of 100 gives
      // thickness 5: 3 units above and 2 below.
      const LONG t = BarThickness(box.bottom - box.top);
      return RmXlRectangle(pdev, box.left, box.bottom - (t / 2 + t % 2), box.right, box.bottom + t / 2) == 0 ? 1 : 0;
    }
    // For text turned a quarter, the bar runs along the right edge instead.
    const LONG t = BarThickness(box.right - box.left);
    return RmXlRectangle(pdev, box.right - (t / 2 + t % 2), box.top, box.right + t / 2, box.bottom) == 0 ? 1 : 0;
  }
  if (mode == kRmEmphasisShadeLight || mode == kRmEmphasisShadeDark) {
    // A brush that is not solid has no colour to take, so black is used.
    const ULONG color = foreground && foreground->iSolidColor != 0xFFFFFFFF ? foreground->iSolidColor : 0;
    const BYTE bgr[3] = {static_cast<BYTE>(color), static_cast<BYTE>(color >> 8), static_cast<BYTE>(color >> 16)};
    // The cast to WORD keeps a negative setting from being sign-extended when it is written back.
    const DWORD saved = static_cast<WORD>(RmGetSettingShort(pdev, kSettingPatternResolution));
    const DWORD resolution = 300;
    RmDdmSetValue(kSettingPatternResolution, pdev, &resolution);
    const int selected =
        RmSetMonoPatternBrush(pdev, kRmSelectBrush, kRmBackgroundTransparent, bgr, bgr, nullptr, 8, 8,
                              mode == kRmEmphasisShadeLight ? kLightShade : kDarkShade, kRmPatternBuiltIn8x8);
    // Restored before the result is checked, so a failed brush does not leave 300 in the setting.
    RmDdmSetValue(kSettingPatternResolution, pdev, &saved);
    // This call reports success as nonzero, the opposite of the RmXl calls around it.
    if (!selected) return 0;
    return RmXlRectangle(pdev, box.left, box.top, box.right, box.bottom) == 0 ? 1 : 0;
  }
  return 1;
}
