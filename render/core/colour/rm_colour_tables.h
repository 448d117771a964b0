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
// Tetrahedral interpolation of 16-bit corner values (corner index: bit 2
// red, bit 1 green, bit 0 blue) with 12-bit fractions; the sum of weight x
// value (weights summing to 4096).
long long RmTetrahedral(const LONG* corners, DWORD red_fraction, DWORD green_fraction, DWORD blue_fraction);
// The grid interpolated at 16-bit inputs into three sums (weights of 4096).
void RmInterpolateGrid(const WORD* grid, DWORD red, DWORD green, DWORD blue, long long* sums);
