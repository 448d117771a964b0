/*
 * Turns a GDI font and its transform into the values by which one glyph run selects its font.
 * RmComputeFontTransform leads: it splits the matrix, moves the vertical scale into the character
 * size, settles whether a TrueType run stays an outline, has the name built and adds the simulated
 * italic and bold last. The order matters, since the name depends on the final class and, for
 * bitmaps, on the angle and width before they are reset.
 */
#include "render/core/text/rm_run_font.h"

#include <cmath>
#include <cstring>
#include <string>

#include "common/hash.h"
#include "common/hex_text.h"
#include "render/core/rm_devfonts.h"
#include "render/core/text/rm_truetype.h"

namespace {

constexpr float kPi = 3.141592f;
constexpr float kHalfPi = 1.570796f;
constexpr float kItalicShear = 0.3162f;
constexpr float kSimulatedBold = 0.015f;

// The value in hexadecimal digits, at least `digits` of them (zeros in
// front); a run's name is made of several, so they are written by hand.
std::string Hex(DWORD value, int digits, bool upper) {
  const char* figures = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char reversed[8];
  int count = 0;
  // Runs at least once, so 0 still gives a digit; eight places hold any 32-bit value. Hex(90, 4,
  // true) gives "005A".
  do {
    reversed[count++] = figures[value & 0xF];
    value >>= 4;
  } while (value);
  std::string text(digits > count ? static_cast<std::size_t>(digits - count) : 0, '0');
  while (count) text += reversed[--count];
  return text;
}

DWORD FloatBits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// The face converted to the ANSI code page, whole.  Every ANSI code page
// keeps the ASCII characters as they are, so a face of ASCII alone (the
// usual one, named again for every run) needs no conversion.
std::string AnsiFace(const WCHAR* face, DWORD length) {
  std::string ascii;
  for (DWORD i = 0; i < length && face[i] < 0x80; ++i) {
    if (face[i] == 0) return ascii;
    ascii += static_cast<char>(face[i]);
  }
  // A shorter copy means that a character of 0x80 or above stopped the loop; the whole face is
  // then converted from its start.
  if (ascii.size() == length) return ascii;
  std::string out(static_cast<std::size_t>(length) * 4 + 4, '\0');
  ULONG written = 0;
  EngUnicodeToMultiByteN(out.data(), static_cast<ULONG>(out.size()), &written, const_cast<PWSTR>(face),
                         length * static_cast<ULONG>(sizeof(WCHAR)));
  out.resize(written);
  const std::size_t nul = out.find('\0');
  if (nul != std::string::npos) out.resize(nul);
  return out;
}

// Face and suffixes into the run's field.  A name that would not fit keeps
// its suffixes and gets, in place of its face, the hash of the whole name, so
// that two long faces never share a name.
void StoreName(RmRunFont* run, const std::string& face, const std::string& suffixes) {
  std::string name = face + suffixes;
  if (name.size() > kRmFontNameMax) {
    const auto digest = Qvpf::Md5Digest(name);
    // The digest gives 32 digits and the suffixes come to at most 39 bytes (a simulated bold
    // italic bitmap of face EUDC), so kRmFontNameMax must be no less than 71.
    name = Qvpf::BytesToHex(digest.data(), digest.size()) + suffixes;
  }
  std::memset(run->font_name, 0, sizeof(run->font_name));
  std::memcpy(run->font_name, name.data(), name.size());
}

}  // namespace

// Takes off at most one half turn, by sin x = -sin(x - pi), so x must not exceed 2 pi; the
// decomposition stays inside that.
float RmSin(float x) {
  bool negate = false;
  if (x > kPi) {
    x -= kPi;
    negate = true;
  }
  // Ten terms of the Taylor series: x - x^3/3! + ... + x^19/19!.
  float term = x;
  float sum = x;
  for (int n = 1; n < 10; ++n) {
    term = -term * x * x / static_cast<float>((2 * n) * (2 * n + 1));
    sum += term;
  }
  return negate ? -sum : sum;
}

float RmSqrt(float x) {
  if (!(x > 0.0f)) return 0.0f;
  // Newton's method from a start not below the root: the estimates fall until rounding stops them,
  // which ends the loop. For 4 they run 4, 2.5, 2.05 and on towards 2.
  float estimate = x > 1.0f ? x : 1.0f;
  for (int i = 0; i < 200; ++i) {
    const float next = (estimate + x / estimate) * 0.5f;
    if (!(next < estimate)) break;
    estimate = next;
  }
  return estimate;
}

float RmArcTan(float x) {
  if (x > 1.0f) return kHalfPi - RmArcTan(1.0f / x);
  if (x < -1.0f) return -kHalfPi - RmArcTan(1.0f / x);
  // atan x = x / (1 + x^2 / (3 + 4x^2 / (5 + 9x^2 / ...))), ten levels.
  float fraction = 0.0f;
  for (int k = 10; k >= 1; --k) {
    const float kx = static_cast<float>(k) * x;
    fraction = kx * kx / (static_cast<float>(2 * k + 1) + fraction);
  }
  return x / (1.0f + fraction);
}

float RmVectorLength(float x, float y) {
  if (x == 0.0f) return std::fabs(y);
  if (y == 0.0f) return std::fabs(x);
  const float sum = x * x + y * y;
  if (sum == 1.0f) return 1.0f;
  return RmSqrt(sum);
}

// Works through the arcsine of y over the length, mirrored for negative x, and cuts the degrees
// towards zero before mirroring. (2, 1) is 26.57 degrees and gives 26, (-2, 1) gives 180 - 26 =
// 154, and (2, -1) gives -26 + 360 = 334. The zero vector gives 0.
int RmVectorAngle(float x, float y) {
  constexpr float kTiny = 1.0f / 8388608.0f;  // 2^-23
  if (x != 0.0f && y != 0.0f) {
    if (std::fabs(x) < kTiny) x = 0.0f;
    if (std::fabs(y) < kTiny) y = 0.0f;
  }
  if (y == 0.0f) return x < 0.0f ? 180 : 0;
  if (x == 0.0f) return y > 0.0f ? 90 : 270;
  const float s = y / RmVectorLength(x, y);
  float d;
  if (s >= 1.0f)
    d = kHalfPi;
  else if (s <= -1.0f)
    d = -kHalfPi;
  else
    d = RmArcTan(s / RmSqrt(1.0f - s * s));
  const float e = d * 180.0f / kPi;
  int angle = x < 0.0f ? 180 - static_cast<int>(e) : static_cast<int>(e);
  if (angle < 0) angle += 360;
  return angle;
}

int RmDecomposeFontMatrix(float m11, float m12, float m21, float m22, RmRunFont* run) {
  if (!run) return 0;
  const float e = RmVectorLength(m11, m12);
  const float f = RmVectorLength(m21, m22);
  // The y parts are negated because device y runs downwards. For a matrix (s, 0, 0, s) with s
  // positive, g is 0 and h is 270, so l becomes -270 + 360 = 90 and scale_y is +s; a negative m22
  // leads to 270 and a negative scale_y.
  const int g = RmVectorAngle(m11, -m12);
  const int h = RmVectorAngle(m21, -m22);
  run->angle = static_cast<WORD>(g);
  run->scale_x = e;
  run->shear_y = 0.0f;
  int l = (g - h) % 360;
  if (l < 0) l += 360;
  // Both axes lie on one line; the zero scale_y makes RmComputeFontTransform leave the size at the
  // em value.
  if (l == 0 || l == 180) {
    run->shear_x = 0.0f;
    run->scale_y = 0.0f;
  } else if (l == 90) {
    run->scale_y = f;
    run->shear_x = 0.0f;
  } else if (l == 270) {
    run->scale_y = -f;
    run->shear_x = 0.0f;
  } else {
    const float m = static_cast<float>(l) * 0.017453289f;
    // Folding the angle to at most pi keeps RmSin's argument in range without changing the cosine,
    // as sin(o + pi/2) is cos o. With l at 60 and equal lengths, shear_x is -0.5 and scale_y is
    // 0.866 f; at 300 the shear is the same and scale_y is negative.
    const float o = m > kPi ? 6.283184f - m : m;
    run->shear_x = e != 0.0f ? -RmSin(o + kHalfPi) * f / e : 0.0f;
    run->scale_y = RmSin(m) * f;
  }
  return 0;
}

bool RmIfiFaceName(const IFIMETRICS* ifi, const WCHAR** face, DWORD* length) {
  if (face) *face = nullptr;
  if (length) *length = 0;
  if (!ifi || ifi->dpwszFaceName <= 0) return false;
  const DWORD start = static_cast<DWORD>(ifi->dpwszFaceName);
  if (start >= ifi->cjThis || start % sizeof(WCHAR)) return false;
  const auto* text = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + start);
  const DWORD room = (ifi->cjThis - start) / sizeof(WCHAR);
  DWORD n = 0;
  while (n < room && text[n]) ++n;
  if (n == room) return false;  // no terminator inside the metrics
  if (face) *face = text;
  if (length) *length = n;
  return true;
}

bool RmIsVerticalFace(const IFIMETRICS* ifi) {
  const WCHAR* face = nullptr;
  DWORD length = 0;
  return RmIfiFaceName(ifi, &face, &length) && length && face[0] == u'@';
}

int RmMakeXlFontName(RmPDEV* pdev, FONTOBJ* font, STROBJ*, int font_class, WORD device_index, IFIMETRICS* ifi,
                     RmRunFont* run) {
  if (!run || !font) return -1;
  if (font_class == kRmFontDevice) {
    if (!pdev || !pdev->device_fonts || device_index >= pdev->device_font_count) return -1;
    const RmDeviceFontEntry& entry = pdev->device_fonts[device_index];
    std::memset(run->font_name, 0, sizeof(run->font_name));
    std::memcpy(run->font_name, entry.pcl_name, strnlen(entry.pcl_name, sizeof(entry.pcl_name) - 1));
    run->symbol_set = entry.symbol_set;
    return 0;
  }
  const WCHAR* wide = nullptr;
  DWORD length = 0;
  RmIfiFaceName(ifi, &wide, &length);
  const std::string face = wide ? AnsiFace(wide, length) : std::string();
  std::string suffixes;
  if (font_class == kRmFontTrueType) {
    run->symbol_set = kRmSymbolSetUnicode;
    if (face == "EUDC") suffixes += ":" + Hex(static_cast<DWORD>(font->iTTUniq), 0, false);
    suffixes += ":OL";
    if (ifi && (ifi->fsSelection & FM_SEL_BOLD)) suffixes += ":B";
    if (ifi && (ifi->fsSelection & FM_SEL_ITALIC)) suffixes += ":I";
  } else {
    run->symbol_set = kRmSymbolSetBitmap;
    if (face == "EUDC") suffixes += ":" + Hex(font->iUniq, 0, false);
    // Sizes and widths go in as float bits, so the smallest difference gives another name. A
    // 50-pixel bitmap at 90 degrees and width 1 gets the suffixes :42480000:005A:3F800000:BM.
    suffixes += ":" + Hex(FloatBits(run->char_size), 8, true);
    suffixes += ":" + Hex(run->angle, 4, true);
    suffixes += ":" + Hex(FloatBits(run->scale_x), 8, true);
    suffixes += ":BM";
    if (font->flFontType & FO_SIM_BOLD) suffixes += ":B";
    if (font->flFontType & FO_SIM_ITALIC) suffixes += ":I";
    // The bitmaps already carry size, rotation and width.
    run->angle = 0;
    run->scale_x = 1.0f;
  }
  StoreName(run, face, suffixes);
  return 0;
}

int RmComputeFontTransform(RmPDEV* pdev, FONTOBJ* font, STROBJ* text, int* font_class, WORD device_index,
                           RmRunFont* run, RmTtFontInfo* tt, IFIMETRICS* ifi) {
  if (!font || !font_class || !run || !ifi) return -1;
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
  if (!xform) return -1;
  XFORML m{};
  XFORMOBJ_iGetXform(xform, &m);
  RmDecomposeFontMatrix(m.eM11, m.eM12, m.eM21, m.eM22, run);
  run->char_size = static_cast<float>(ifi->fwdUnitsPerEm);
  // Takes the size out of the matrix: with 2048 units per em, scale_y -0.05 and scale_x 0.04, the
  // size is 102.4, scale_y -1 and scale_x 0.8. A scale_y of 0 is skipped, as it would be the
  // divisor.
  if (run->scale_y != 0.0f) {
    const float d = std::fabs(run->scale_y);
    run->char_size = static_cast<float>(ifi->fwdUnitsPerEm) * d;
    run->scale_y /= d;
    run->scale_x /= d;
  }
  const bool vertical = RmIsVerticalFace(ifi);
  if (*font_class == kRmFontTrueType) {
    const WCHAR* face = nullptr;
    RmIfiFaceName(ifi, &face, nullptr);
    // The tables of a vertical face are not even loaded. The class is settled here, before the
    // name, because the suffixes and the symbol set follow from it.
    if (vertical || !tt || RmLoadTrueTypeTables(pdev, font, face, tt) != 0) *font_class = kRmFontBitmap;
  }
  if (RmMakeXlFontName(pdev, font, text, *font_class, device_index, ifi, run) != 0) return -1;
  run->sub_mode = run->writing_mode = vertical ? 1 : 0;
  if (*font_class == kRmFontBitmap) {
    run->shear_x = run->shear_y = run->bold = 0.0f;
  } else {
    // Simulations of an outline or device font go out as shear and bold values and not in the
    // name, so a plain and a simulated run of one outline share a font name.
    if (font->flFontType & FO_SIM_ITALIC) run->shear_x += kItalicShear;
    run->bold = (font->flFontType & FO_SIM_BOLD) ? kSimulatedBold : 0.0f;
  }
  return 0;
}
