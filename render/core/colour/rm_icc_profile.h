// The render core's own reader of ICC profiles (RGB monitor and scanner
// profiles): a matrix/curves profile becomes input curves with a matrix to
// linear sRGB, a scanner profile with an 8- or 16-bit lookup table becomes a
// 17 x 17 x 17 grid of linear sRGB values.  Profiles come from outside:
// device paths are refused, the tag count is capped and every tag lies
// inside the file.
#pragma once

#include "platform/wintypes.h"
#include "render/core/colour/rm_colour_tables.h"

// Answers of RmLoadIccProfile and RmParseIccProfile.
inline constexpr int kRmIccOk = 0;
inline constexpr int kRmIccRefusedName = -1;
inline constexpr int kRmIccCannotOpen = -2;
inline constexpr int kRmIccShortRead = -3;
inline constexpr int kRmIccBadHeader = -4;
inline constexpr int kRmIccBadTagTable = -5;
inline constexpr int kRmIccUnusable = -6;  // no usable tags, or a tag that cannot be read
inline constexpr int kRmIccNoMemory = -7;

inline constexpr DWORD kRmIccMaxTags = 256;
inline constexpr DWORD kRmIccMaxSize = 16u << 20;

// Empty names and device paths ("\\.\" and "\\?\", the pipe prefix among
// them, compared without case).
bool RmIsRefusedProfileName(const char* name);
// Reads the profile file (a name in the ANSI code page) into the table.
// The table's mode is -1 and its near-white flag 0 unless the profile was
// read.
int RmLoadIccProfile(RmProfileTable* table, const char* name);
// The same over the bytes of a profile.
int RmParseIccProfile(RmProfileTable* table, const BYTE* data, DWORD size);

// Repeats reads until `count` bytes or the end of the file; the bytes read.
DWORD RmReadFully(HANDLE file, void* buffer, DWORD count);
// The matrix from XYZ under `white` to linear sRGB under D65.
void RmAdaptToD65(double* out, const double* white);
// CIE L*a*b* (white 0.9642, 1.0, 0.8249) to XYZ.
void RmLabToXyz(double l, double a, double b, double* xyz);
