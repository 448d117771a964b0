// Grey or colour: in automatic colour mode a page prints in colour only when
// something on it has colour.  The pixels of every brush, image and glyph
// colour are tested (strictly: three equal bytes; tolerantly: near the mean
// of the three) and the page becomes a colour page at the first colour
// pixel.  The page's distinct colours are collected up to a capacity.
//
// Pixel sources: kind 4, direct 24-bit pixels (three bytes each, blue
// first); kind 11, palette pixels of 1, 4 or 8 bits (most significant bits
// first) over a palette of three bytes an entry.  Rows follow each other
// without padding.
#pragma once

#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

inline constexpr DWORD kRmSourceDirect24 = 4;
inline constexpr DWORD kRmSourcePalette = 11;

// Test results.
inline constexpr int kRmColourFound = 1;
inline constexpr int kRmGreyStrict = 2;
inline constexpr int kRmGreyTolerant = 3;
inline constexpr int kRmColourNotTested = 4;

// Tests.
inline constexpr int kRmTestStrict = 1;
inline constexpr int kRmTestTolerant = 2;

// Classifies the pixels for the page (when the job is in automatic colour
// mode and the page is undecided) and adds their colours to a collecting
// set.  0, or -1 for a missing argument or a format that is not classified;
// *result gets the test's result (4 when no test ran).
int RmClassifyImageColor(DWORD* result, RmColourSet* set, RmPDEV* pdev, const BYTE* pixels, DWORD width, DWORD height,
                         const BYTE* palette, DWORD palette_count, DWORD kind, DWORD bits);
// The test for converted images: 1 at once when the escape-chosen colour
// mode already found colour; a colour result in automatic colour mode marks
// the page and the escape result.  -1 for bad arguments or an unclassified
// format.
int RmDetectPageColor(RmPDEV* pdev, const BYTE* pixels, DWORD width, DWORD height, const BYTE* palette,
                      DWORD palette_count, DWORD kind, DWORD bits);

int RmIsGreyRows(const BYTE* pixels, DWORD width, DWORD height, int test);
// Pixel indexes beyond the palette are not tested.
int RmIsGreyPaletteRows(const BYTE* pixels, DWORD width, DWORD height, const BYTE* palette, DWORD palette_count,
                        DWORD bits, int test);
bool RmIsNearGrey(BYTE b0, BYTE b1, BYTE b2);

// Starts a page's set: collecting, empty, every slot white.
void RmStartColourSet(RmColourSet* set, WORD capacity, LONG mode);
// 0, or -1 without a set or with an unknown mode.
int RmAddDistinctColor(RmColourSet* set, DWORD colour);
// Adds the colours of the pixels (1, 4, 8 bits over the palette, or 24
// bits); palette indexes beyond the count are skipped.  0, or -1 for bad
// arguments or another depth.
int RmCollectImageColors(RmColourSet* set, const BYTE* pixels, DWORD width, DWORD height, DWORD bits,
                         const BYTE* palette, DWORD palette_count);
int RmCollectColors1bpp(RmColourSet* set, DWORD width, const BYTE* row, const BYTE* palette, DWORD palette_count);
int RmCollectColors4bpp(RmColourSet* set, DWORD width, const BYTE* row, const BYTE* palette, DWORD palette_count);
