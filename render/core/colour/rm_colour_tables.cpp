/*
 * Turns colour settings into fixed-point records and runs rows of 3-byte pixels, blue byte first,
 * through them. The build functions must run before the matching apply functions. Without a
 * record, or with a profile table that has no usable mode, the apply functions pass the pixels on
 * unchanged. A profile or temperature pixel goes from byte to 16-bit value by curve, then through
 * a grid, a near-white cube or a matrix to 12 bits, and back to a byte by the shared sRGB table.
 * Brightness, saturation and contrast skip the curves and work on the byte values directly.
 */
#include "render/core/colour/rm_colour_tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "render/core/rm_base.h"

namespace {

constexpr double kXyzToSrgb[9] = {3.241, -1.5374, -0.4986, -0.9692, 1.876, 0.0416, 0.0556, -0.204, 1.057};
constexpr double kTemperature5000[9] = {0.4333, 0.3961, 0.1349, 0.2178, 0.7125, 0.0697, 0.0147, 0.0911, 0.7236};
constexpr double kTemperature6500[9] = {0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505};
constexpr double kTemperature9300[9] = {0.3918, 0.3208, 0.2368, 0.2074, 0.7177, 0.0749, 0.0249, 0.1534, 1.2275};
// Just below the top sixteenth of the 16-bit range: a value above it lies in 0xF000 to 0xFFFF, so
// its low 12 bits are its position inside the near-white cube.
constexpr DWORD kNearWhiteLow = 0xEFFF;

// 16.16 fixed point, truncated toward zero: 1.5 becomes 98304.
LONG Fixed(double value) { return static_cast<LONG>(value * 65536.0); }
BYTE ClampByte(long long value) { return static_cast<BYTE>(std::clamp<long long>(value, 0, 255)); }

// Filled once, on the first call of BuiltIn, and then only read, so the pointers the curve
// functions hand out stay valid and no pixel costs a pow.
struct Tables {
  std::array<BYTE, 4096> srgb{};
  std::array<std::array<WORD, 256>, 5> gamma{};
  std::array<WORD, 256> identity{};
  Tables() {
    for (int i = 0; i < 4096; ++i) {
      const double x = i / 4095.0;
      // The straight part of the sRGB curve covers only indexes 0 to 12, since 13 / 4095 is
      // already above 0.0031308.
      const double f = x < 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
      srgb[i] = static_cast<BYTE>(std::lround(255.0 * f));
    }
    const double exponents[5] = {1.0, 1.4, 1.8, 2.2, 2.6};
    for (int g = 0; g < 5; ++g)
      for (int i = 0; i < 256; ++i)
        gamma[g][i] = static_cast<WORD>(std::lround(65535.0 * std::pow(i / 255.0, exponents[g])));
    // 257 * i repeats the byte in both halves, so 0 stays 0 and 255 becomes exactly 0xFFFF.
    for (int i = 0; i < 256; ++i) identity[i] = static_cast<WORD>(257 * i);
  }
};

const Tables& BuiltIn() {
  static const Tables tables;
  return tables;
}

// The 12-bit result of a tetrahedral sum of 16-bit values, clamped, as an
// sRGB byte.
BYTE GridOutput(long long sum) {
  // A 16-bit value times the weight scale of 4096 takes 28 bits, so the shift by 16 leaves 12.
  // Full scale is 0xFFFF * 4096 = 0xFFFF000, which the upper test maps to index 4095.
  if (sum < 0x10000) return RmSrgbOutput(0);
  if (sum > 0xFFEFFFF) return RmSrgbOutput(4095);
  return RmSrgbOutput(static_cast<DWORD>(sum >> 16));
}

}  // namespace

// --- Built-in tables -----------------------------------------------------------

BYTE RmSrgbOutput(DWORD linear12) { return BuiltIn().srgb[std::min<DWORD>(linear12, 4095)]; }

// The code is ten times the exponent, so 22 selects 2.2. Other codes give null, which makes
// RmBuildTemperatureLut fail.
const WORD* RmGammaCurve(DWORD code) {
  switch (code) {
    case 10:
      return BuiltIn().gamma[0].data();
    case 14:
      return BuiltIn().gamma[1].data();
    case 18:
      return BuiltIn().gamma[2].data();
    case 22:
      return BuiltIn().gamma[3].data();
    case 26:
      return BuiltIn().gamma[4].data();
    default:
      return nullptr;
  }
}

const WORD* RmIdentityCurve() { return BuiltIn().identity.data(); }

// --- Support ---------------------------------------------------------------------

int RmInvert3x3(double* out, const double* m) {
  const double c0 = m[4] * m[8] - m[5] * m[7];
  const double c1 = m[5] * m[6] - m[3] * m[8];
  const double c2 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c0 + m[1] * c1 + m[2] * c2;
  // A nearly singular matrix returns 0 and leaves `out` untouched. Success is 1 here, unlike the
  // build functions, where it is 0.
  if (std::fabs(det) < 1e-12) return 0;
  // The transposed cofactors are completed before `out` is written, so `out` may be the same array
  // as `m`.
  const double r[9] = {c0, m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                       c1, m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                       c2, m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
  for (int i = 0; i < 9; ++i) out[i] = r[i] / det;
  return 1;
}

void RmMultiply3x3(double* out, const double* a, const double* b) {
  // The product is collected in a local array so that `out` may be `a` or `b`.
  double r[9];
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      r[row * 3 + col] = a[row * 3] * b[col] + a[row * 3 + 1] * b[3 + col] + a[row * 3 + 2] * b[6 + col];
  std::memcpy(out, r, sizeof(r));
}

// Three WORDs for each grid node. RmFreeProfileTable releases the block once it is a table's grid.
void* RmAllocGrid() { return RmAllocLocked(sizeof(WORD) * 3 * kRmGridSize); }

// Blends four of the cube's eight corners by the position inside it. The fractions run from 0 to
// 4095 on a scale of 4096, and the sum is not divided, so callers must shift that scale out.
// Corners may be negative, as those of the near-white cube can be.
long long RmTetrahedral(const LONG* c, DWORD fr, DWORD fg, DWORD fb) {
  int corner[4];
  long long weight[4];
  RmTetrahedron<long long>(fr, fg, fb, 4096, corner, weight);
  long long sum = 0;
  for (int i = 0; i < 4; ++i) sum += weight[i] * c[corner[i]];
  return sum;
}

// The inputs must not exceed 0xFFFF. The top 4 bits pick the cell, 0 to 15, and the low 12 the
// position in it, so the upper corner reaches node 16 at most. Red 0x8000 with green and blue 0
// starts at node 8 * 289 = 2312 with all fractions 0.
void RmInterpolateGrid(const WORD* grid, DWORD red, DWORD green, DWORD blue, long long* sums) {
  const DWORD ri = red >> 12, gi = green >> 12, bi = blue >> 12;
  for (int channel = 0; channel < 3; ++channel) {
    LONG corners[8];
    for (int k = 0; k < 8; ++k) {
      // Red moves slowest, with 289 = 17 * 17 nodes per step. Bit 2 of k is red, bit 1 green and
      // bit 0 blue; near_white is stored in the same corner order because both go to
      // RmTetrahedral.
      const DWORD index = (ri + (k >> 2 & 1)) * 289 + (gi + (k >> 1 & 1)) * 17 + (bi + (k & 1));
      corners[k] = grid[index * 3 + channel];
    }
    sums[channel] = RmTetrahedral(corners, red & 0xFFF, green & 0xFFF, blue & 0xFFF);
  }
}

// --- Brightness, saturation and contrast ----------------------------------------------

int RmBuildAdjustMatrix(RmAdjustMatrix* record, int brightness, int saturation, int contrast) {
  if (!record) return -1;
  const double b = std::clamp(brightness, -100, 100);
  const double sv = std::clamp(saturation, -100, 100);
  const double c = std::clamp(contrast, -100, 100);
  // Saturation is uneven: -100 gives 0.5, so some colour remains, while +100 gives 2.
  const double s = sv < 0 ? 1 + sv * 0.005 : 1 + sv * 0.01;
  const double l = 1 + c * 0.003;
  // The second term holds white in place when contrast changes: at contrast 100, l is 1.3 and the
  // offset -76.5, and 255 * 1.3 - 76.5 is 255 again. Brightness adds at most 50 levels either way.
  const double offset = b * 0.5 + (1 - l) * 255;
  // Rows and columns run red, green, blue. Where l equals s the off-diagonal terms vanish and the
  // channels no longer mix.
  const double m[9] = {0.3 * l + 0.7 * s, 0.59 * (l - s), 0.11 * (l - s), 0.3 * (l - s),      0.59 * l + 0.401 * s,
                       0.11 * (l - s),    0.3 * (l - s),  0.59 * (l - s), 0.11 * l + 0.89 * s};
  for (int i = 0; i < 9; ++i) record->coefficient[i] = Fixed(m[i]);
  for (LONG& o : record->offset) o = Fixed(offset);
  return 0;
}

void RmApplyAdjustMatrix(const RmAdjustMatrix* record, const BYTE* source, BYTE* destination, DWORD pixels) {
  if (!source || !destination) return;
  if (!record) {
    std::memmove(destination, source, static_cast<SIZE_T>(pixels) * 3);
    return;
  }
  for (DWORD p = 0; p < pixels; ++p) {
    const BYTE* in = source + p * 3;
    // Inputs red, green, blue as 16-bit values.
    const long long v[3] = {in[2] * 257LL, in[1] * 257LL, in[0] * 257LL};
    BYTE out[3];
    for (int row = 0; row < 3; ++row) {
      long long sum = 0;
      for (int col = 0; col < 3; ++col) sum += static_cast<long long>(record->coefficient[row * 3 + col] >> 2) * v[col];
      // The coefficient has 14 fraction bits after its shift by 2, and the input carries 8 bits
      // more than a byte, hence 22. Sums can fall below 0 or pass 255, so the clamp comes after
      // the offset.
      out[row] = ClampByte((sum >> 22) + (record->offset[row] >> 16));
    }
    // Written only after all three rows are computed, so source and destination may be the same
    // buffer.
    BYTE* o = destination + p * 3;
    o[0] = out[2];
    o[1] = out[1];
    o[2] = out[0];
  }
}

int RmBuildGreyAdjust(RmGreyAdjust* record, int brightness, int contrast) {
  if (!record) return -1;
  const double gain = 1 + std::clamp(contrast, -100, 100) * 0.003;
  record->gain = Fixed(gain);
  record->offset = Fixed(std::clamp(brightness, -100, 100) * 0.5 + (1 - gain) * 255);
  return 0;
}

BYTE RmApplyGreyAdjust(const RmGreyAdjust* record, BYTE grey) {
  if (!record) return grey;
  // The same scaling as in RmApplyAdjustMatrix. At contrast 100 and brightness 0, grey 128 gives
  // 167 - 77 = 90, while 255 gives 332 - 77 = 255.
  return ClampByte((record->offset >> 16) + ((grey * 257LL * (record->gain >> 2)) >> 22));
}

// --- Colour temperature and profiles ------------------------------------------------------

void RmFreeProfileTable(RmProfileTable* table) {
  if (!table) return;
  RmFreeLocked(table->grid);
  table->grid = nullptr;
  table->mode = kRmProfileNone;
  table->near_white_on = 0;
}

int RmBuildTemperatureLut(RmProfileTable* table, DWORD kelvin, DWORD gamma_code) {
  if (!table) return -1;
  // The mode is cleared first, so an unsupported temperature or gamma code leaves a table that
  // copies pixels instead of a half-built one.
  table->mode = kRmProfileNone;
  table->near_white_on = 0;
  const double* temperature = kelvin == 5000   ? kTemperature5000
                              : kelvin == 6500 ? kTemperature6500
                              : kelvin == 9300 ? kTemperature9300
                                               : nullptr;
  const WORD* curve = RmGammaCurve(gamma_code);
  if (!temperature || !curve) return -1;
  for (auto& c : table->curve) std::memcpy(c, curve, sizeof(c));
  double m[9];
  // The right-hand matrix acts first: linear RGB to XYZ under the chosen white, then XYZ to linear
  // sRGB.
  RmMultiply3x3(m, kXyzToSrgb, temperature);
  for (int i = 0; i < 9; ++i) table->matrix[i] = Fixed(m[i]);
  table->mode = kRmProfileMatrix;
  // At 6500 both matrices describe the same white, so the product is close to identity and white
  // needs no correction.
  if (kelvin == 6500) return 0;
  // The corners of the near-white cube from the stored coefficients.
  for (int corner = 0; corner < 8; ++corner) {
    const long long coordinate[3] = {corner & 4 ? 0xFFFF : kNearWhiteLow, corner & 2 ? 0xFFFF : kNearWhiteLow,
                                     corner & 1 ? 0xFFFF : kNearWhiteLow};
    for (int channel = 0; channel < 3; ++channel) {
      long long sum = 0;
      for (int input = 0; input < 3; ++input)
        sum += static_cast<long long>(table->matrix[channel * 3 + input] >> 2) * coordinate[input];
      // Corner 7 is forced to full white. At 5000 the matrix alone would bring the blue of white
      // down to about 0.73 of full scale and tint blank areas; the other corners keep the matrix
      // result, so the correction fades out toward the cube's lower edge.
      table->near_white[corner * 3 + channel] = corner == 7 ? 0xFFFF : static_cast<LONG>(sum >> 14);
    }
  }
  table->near_white_on = 1;
  return 0;
}

void RmApplyProfileLut(const RmProfileTable* table, const BYTE* source, BYTE* destination, DWORD pixels) {
  if (!source || !destination) return;
  if (!table || table->mode == kRmProfileNone || (table->mode == kRmProfileGrid && !table->grid)) {
    std::memmove(destination, source, static_cast<SIZE_T>(pixels) * 3);
    return;
  }
  for (DWORD p = 0; p < pixels; ++p) {
    const BYTE* in = source + p * 3;
    // The curves are indexed by red, green, blue, while the bytes lie in the opposite order.
    const DWORD r = table->curve[0][in[2]], g = table->curve[1][in[1]], b = table->curve[2][in[0]];
    BYTE out[3];
    if (table->mode == kRmProfileGrid) {
      long long sums[3];
      RmInterpolateGrid(table->grid, r, g, b, sums);
      for (int c = 0; c < 3; ++c) out[c] = GridOutput(sums[c]);
    } else if (table->near_white_on && r > kNearWhiteLow && g > kNearWhiteLow && b > kNearWhiteLow) {
      for (int c = 0; c < 3; ++c) {
        LONG corners[8];
        for (int k = 0; k < 8; ++k) corners[k] = table->near_white[k * 3 + c];
        const long long sum = RmTetrahedral(corners, r & 0xFFF, g & 0xFFF, b & 0xFFF) >> 16;
        out[c] = RmSrgbOutput(static_cast<DWORD>(std::clamp<long long>(sum, 0, 4095)));
      }
    } else {
      const long long v[3] = {r, g, b};
      for (int c = 0; c < 3; ++c) {
        long long sum = 0;
        for (int k = 0; k < 3; ++k) sum += v[k] * (table->matrix[c * 3 + k] >> 2);
        // 16 input bits and 14 fraction bits less 18 leave 12: 0xFFFF with coefficient 1.0 gives
        // 4095. Out-of-range colours are clamped before the conversion to DWORD, where a negative
        // sum would turn into a huge index and come out as full intensity.
        out[c] = RmSrgbOutput(static_cast<DWORD>(std::clamp<long long>(sum >> 18, 0, 4095)));
      }
    }
    BYTE* o = destination + p * 3;
    o[0] = out[2];
    o[1] = out[1];
    o[2] = out[0];
  }
}
