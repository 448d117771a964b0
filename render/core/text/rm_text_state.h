// What the page stream holds for text: the character attributes last written
// (the text-state cache, so that each is written only when it changes) and the
// fonts downloaded to the printer on this page, each with the character codes
// its glyphs were given.  Both live in the PDEV.
#pragma once

#include "platform/wintypes.h"

struct RmPDEV;

// PCL XL font names: the name field, and the longest name the render core
// makes (it must also fit a downloaded font's field with its terminator).
inline constexpr DWORD kRmFontNameField = 98;
inline constexpr DWORD kRmDownloadedNameField = 95;
inline constexpr DWORD kRmFontNameMax = kRmDownloadedNameField - 1;

// Font classes of a glyph run.
inline constexpr int kRmFontDevice = 0;
inline constexpr int kRmFontTrueType = 1;
inline constexpr int kRmFontBitmap = 2;

// Symbol sets of downloaded fonts: 18N (Unicode) and 9U.
inline constexpr WORD kRmSymbolSetUnicode = 590;
inline constexpr WORD kRmSymbolSetBitmap = 309;

struct RmTextStateCache {
  LONG force;  // while set every attribute is written
  WORD angle;
  float scale_x, scale_y;
  float shear_x, shear_y;
  float bold;
  BYTE sub_mode;
  BYTE writing_mode;
  char font_name[kRmFontNameField];
  float char_size;
  WORD symbol_set;
};

inline constexpr DWORD kRmInlineCodes = 1024;

// One font sent to the printer.  Code c of the font stands for glyph
// codes[c] (a glyph id, or the low bits of a glyph handle of a bitmap font).
struct RmDownloadedFont {
  RmDownloadedFont* next;
  char name[kRmDownloadedNameField];
  BYTE font_class;
  WORD code_count;
  WORD inline_codes[kRmInlineCodes];
  LONG big_table;  // 1: the codes are in `codes`
  DWORD capacity;
  WORD* codes;  // capacity entries (GlobalAlloc) when big_table is 1
  // Where the glyphs of the inline table are, so that a glyph is found
  // without reading the table through: open addressing by the glyph, each
  // slot code + 1 (0 empty).  Filled as codes are given.
  WORD code_slots[2 * kRmInlineCodes];
};

// Most recently used first.
struct RmDownloadedFontList {
  WORD count;
  RmDownloadedFont* head;
};

// The cache after a font removal, a page or a layer start: force on, angle
// 0, scale 1 by 1, shear, bold and size 0, modes 0, "No Font", symbol set 0.
void RmResetTextState(RmTextStateCache* cache);
// Frees every downloaded font without telling the printer (the fonts went
// with a page that never reached it, or the PDEV goes).
void RmForgetDownloadedFonts(RmPDEV* pdev);
