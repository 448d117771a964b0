// The font of one glyph run as PCL XL selects it: GDI's 2 x 2 font matrix
// split into character angle, scale and shear, the italic and bold
// simulations added, and a PCL XL font name that names a device font or is
// unique for what is downloaded (outline fonts by face and style; bitmap
// fonts also by size, angle and width, since their bitmaps carry them).
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"
#include "render/core/text/rm_text_state.h"

struct RmTtFontInfo;

struct RmRunFont {
  WORD angle;  // whole degrees, 0 to 359
  float scale_x;
  float scale_y;  // +1 or -1 once the size is taken out; 0 for a degenerate matrix
  float shear_x;
  float shear_y;  // always 0
  float bold;     // 0.015 for a simulated bold outline or device font
  BYTE sub_mode;  // 1 for a vertical face (its name begins with "@")
  BYTE writing_mode;
  char font_name[kRmFontNameField];  // NUL-terminated, at most kRmFontNameMax bytes
  float char_size;                   // the em height in device pixels
  WORD symbol_set;
};

// Single-precision helpers of the decomposition.
float RmSin(float x);
float RmSqrt(float x);
float RmArcTan(float x);
float RmVectorLength(float x, float y);
// Direction of (x, y) in whole degrees, 0 to 359.
int RmVectorAngle(float x, float y);

// Angle, scale and shear from the matrix (device space, y downwards).  0.
int RmDecomposeFontMatrix(float m11, float m12, float m21, float m22, RmRunFont* run);

// The whole run font: the decomposition, the size from the em height, the
// name, the simulations.  A TrueType run (class 1) whose face is vertical or
// whose TrueType data cannot be read becomes a bitmap run (class 2); `tt`
// receives the TrueType tables of a class-1 run.  0, or -1 when the font has
// no transform or an argument is missing.
int RmComputeFontTransform(RmPDEV* pdev, FONTOBJ* font, STROBJ* text, int* font_class, WORD device_index,
                           RmRunFont* run, RmTtFontInfo* tt, IFIMETRICS* ifi);

// The PCL XL name and symbol set of the run's font.  0, or -1 for a device
// font whose entry does not exist.
int RmMakeXlFontName(RmPDEV* pdev, FONTOBJ* font, STROBJ* text, int font_class, WORD device_index, IFIMETRICS* ifi,
                     RmRunFont* run);

// The face name of IFIMETRICS (read inside cjThis); false when it has none.
bool RmIfiFaceName(const IFIMETRICS* ifi, const WCHAR** face, DWORD* length);
// Whether the face is vertical (its first character is "@").
bool RmIsVerticalFace(const IFIMETRICS* ifi);
