// Colour adjustment tables: the brightness, saturation and contrast matrix
// of an object class, the grey adjustment, the colour-temperature table and
// the profile tables (input curves with a matrix, or a 17 x 17 x 17 grid)
// with their conversion.  Pixels are three bytes blue, green, red (or one
// grey byte); all per-pixel arithmetic is integer fixed point, only the
// building of tables uses floating point.
#pragma once

#include "platform/wintypes.h"

// Nine 16.16 coefficients row by row (output red from red, green, blue;
// output green; output blue) and three 16.16 offsets (all equal).
struct RmAdjustMatrix {
  LONG coefficient[9];
  LONG offset[3];
};

// Gain and offset in 16.16.
struct RmGreyAdjust {
  LONG gain;
  LONG offset;
};

inline constexpr int kRmGridPoints = 17;
inline constexpr int kRmGridSize = kRmGridPoints * kRmGridPoints * kRmGridPoints;  // 4913

// Profile table modes.
inline constexpr LONG kRmProfileNone = -1;
inline constexpr LONG kRmProfileMatrix = 0;
inline constexpr LONG kRmProfileGrid = 1;

// A profile table (also the colour-temperature table).  The grid holds per
// point red, green, blue as 16-bit values; point (r, g, b) is at
// r x 289 + g x 17 + b.
struct RmProfileTable {
  WORD curve[3][256];  // the red, green and blue input curves
  LONG matrix[9];      // 16.16, rows output red, green, blue
  WORD* grid;          // 4913 x 3 values (RmAllocLocked), or null
  LONG mode;
  LONG near_white[24];  // per corner (red, green, blue bit 2, 1, 0 set: 0xFFFF) its red, green, blue
  DWORD near_white_on;
};

// --- Brightness, saturation and contrast ---------------------------------------
// Values are clamped to -100..100.  0, or -1 without a record.
int RmBuildAdjustMatrix(RmAdjustMatrix* record, int brightness, int saturation, int contrast);
// Null copies the pixels.
void RmApplyAdjustMatrix(const RmAdjustMatrix* record, const BYTE* source, BYTE* destination, DWORD pixels);
int RmBuildGreyAdjust(RmGreyAdjust* record, int brightness, int contrast);
BYTE RmApplyGreyAdjust(const RmGreyAdjust* record, BYTE grey);

// --- Colour temperature and profiles ---------------------------------------------
// 5000, 6500 or 9300 K with gamma code 10, 14, 18, 22 or 26: 0; anything
// else -1 (the table's mode becomes -1).
int RmBuildTemperatureLut(RmProfileTable* table, DWORD kelvin, DWORD gamma_code);
// Frees the grid, mode -1, near-white off.
void RmFreeProfileTable(RmProfileTable* table);
// Null or mode -1 copies the pixels.
void RmApplyProfileLut(const RmProfileTable* table, const BYTE* source, BYTE* destination, DWORD pixels);

// --- Built-in tables ------------------------------------------------------------------
// The sRGB transfer function of a 12-bit linear value, as a byte.
BYTE RmSrgbOutput(DWORD linear12);
// The gamma curve of code 10, 14, 18, 22 or 26 (null for another code).
const WORD* RmGammaCurve(DWORD code);
const WORD* RmIdentityCurve();

// --- Support ----------------------------------------------------------------------------
// 1, or 0 for a singular matrix (out untouched).
int RmInvert3x3(double* out, const double* matrix);
void RmMultiply3x3(double* out, const double* a, const double* b);
void* RmAllocGrid();
// The tetrahedron of a cube cell that the order of the fractions chooses:
// its four corners (index bits: 4 red, 2 green, 1 blue set for the far
// side) and their weights, which sum to `one`.
template <class T>
void RmTetrahedron(T r, T g, T b, T one, int* corner, T* weight) {
  int order[4];
  T w[4];
  if (r >= g && g >= b) {
    order[1] = 4, order[2] = 6, w[1] = r - g, w[2] = g - b, w[3] = b, w[0] = one - r;
  } else if (r >= b && b >= g) {
    order[1] = 4, order[2] = 5, w[1] = r - b, w[2] = b - g, w[3] = g, w[0] = one - r;
  } else if (b >= r && r >= g) {
    order[1] = 1, order[2] = 5, w[1] = b - r, w[2] = r - g, w[3] = g, w[0] = one - b;
  } else if (g >= r && r >= b) {
    order[1] = 2, order[2] = 6, w[1] = g - r, w[2] = r - b, w[3] = b, w[0] = one - g;
  } else if (g >= b && b >= r) {
    order[1] = 2, order[2] = 3, w[1] = g - b, w[2] = b - r, w[3] = r, w[0] = one - g;
  } else {
    order[1] = 1, order[2] = 3, w[1] = b - g, w[2] = g - r, w[3] = r, w[0] = one - b;
  }
  order[0] = 0;
  order[3] = 7;
  for (int i = 0; i < 4; ++i) {
    corner[i] = order[i];
    weight[i] = w[i];
  }
}

// Tetrahedral interpolation of 16-bit corner values (corner index: bit 2
// red, bit 1 green, bit 0 blue) with 12-bit fractions; the sum of weight x
// value (weights summing to 4096).
long long RmTetrahedral(const LONG* corners, DWORD red_fraction, DWORD green_fraction, DWORD blue_fraction);
// The grid interpolated at 16-bit inputs into three sums (weights of 4096).
void RmInterpolateGrid(const WORD* grid, DWORD red, DWORD green, DWORD blue, long long* sums);
