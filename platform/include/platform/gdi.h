// GDI: device contexts drawing on real 32-bit rasters.
//
// Every context draws into a raster the tests read back pixel by pixel: a
// memory context into its selected bitmap, a window context into the window's
// own surface (one per HWND, kept until User forgets it), a printer context
// into the current page of the job it captures.  Fonts come from a fixed font
// model (font.h documents its numbers) scaled by the screen dpi; glyph shapes
// come from FreeType with the DejaVu fonts.
//
// Also here, because they draw on GDI's rasters: the User drawing calls
// (FillRect, FrameRect, DrawTextW, DrawFocusRect, icons, LoadBitmapW) and the
// rectangle helpers (SetRect, OffsetRect, IntersectRect, ...).
//
// The font model.  Every font draws with DejaVu outlines (Sans, Sans Mono or
// Serif by its face name, pitch and family; bold from FW_SEMIBOLD up, italic
// as the oblique face) placed in cells of these sizes, in logical units:
//   em (character height): -lfHeight when negative; for a positive lfHeight
//     (the cell height) lfHeight - round(lfHeight / 6); for 0,
//     12 * dpi / 96 (rounded);
//   tmInternalLeading = round(em / 5) (positive heights: round(lfHeight / 6)),
//   tmHeight = em + tmInternalLeading, tmDescent = round(tmHeight / 5),
//   tmAscent = tmHeight - tmDescent, tmExternalLeading = round(em / 10);
//   tmAveCharWidth = |lfWidth| when given, else round(em / 2) (fixed pitch:
//     round(em * 0.6)); tmMaxCharWidth = 2 * tmAveCharWidth;
//   the advance of a character: fixed pitch tmAveCharWidth (wide East Asian
//     characters twice that); proportional max(1, round(share * 2 *
//     tmAveCharWidth)) with the share 0.3 for space and tab, 0.25 for
//     i j l . , ; : ' ! | `, 0.35 for f r t I ( ) [ ] { } - " / \, 0.85 for
//     m w M W @, 0.65 for other capitals, 0.5 for other ASCII, 1.0 for wide
//     East Asian characters and 0.55 for the rest; control characters 0.
// A glyph's outline is scaled to the em, stretched to its advance and kept
// inside its cell.  Into a raster, FreeType renders each glyph: upright text
// is hinted at its size in device pixels from a baseline on a whole pixel
// (thin strokes such as a hyphen cover whole pixel rows), rotated text is
// not hinted; edges are anti-aliased (blended with what lies under them)
// except on monochrome bitmaps and printer pages and for fonts of
// NONANTIALIASED_QUALITY, which get the pixels at least half covered.
// Into a path, the glyphs' outlines go as they are.
// DrawTextW's line height is tmHeight (+ tmExternalLeading with
// DT_EXTERNALLEADING); with DT_WORDBREAK a word wider than the rectangle is
// broken between characters only with DT_EDITCONTROL.  The stock fonts follow
// the screen dpi: DEFAULT_GUI_FONT and ANSI_VAR_FONT "MS Shell Dlg" of
// -MulDiv(8, dpi, 72), SYSTEM_FONT "System" bold of MulDiv(16, dpi, 96), the
// fixed ones "Courier New" of MulDiv(16, dpi, 96).  EnumFontFamiliesW lists
// the TrueType families "Arial", "Courier New", "DejaVu Sans", "DejaVu Sans
// Mono", "DejaVu Serif", "Microsoft Sans Serif", "MS Shell Dlg",
// "MS Shell Dlg 2", "Segoe UI", "Tahoma", "Times New Roman" (each in four
// styles: Regular, Bold, Italic, Bold Italic) and, on printer contexts, the
// printer's device fonts (plat::gdi::SetPrinterDeviceFonts).
//
// Pixels: a raster keeps 0x00RRGGBB values (a 32-bit DIB's layout), rows top
// down; COLORREF is 0x00BBGGRR as on Windows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

QV_DECLARE_HANDLE(HRGN);
QV_DECLARE_HANDLE(HPALETTE);
using HCURSOR = HICON;

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------
#define RGB(r, g, b)                                                                            \
  static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                        (static_cast<DWORD>(static_cast<BYTE>(b)) << 16))
#define GetRValue(c) static_cast<BYTE>((c)&0xff)
#define GetGValue(c) static_cast<BYTE>(((c) >> 8) & 0xff)
#define GetBValue(c) static_cast<BYTE>(((c) >> 16) & 0xff)
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
#define PALETTEINDEX(i) static_cast<COLORREF>(0x01000000 | static_cast<WORD>(i))
#define CLR_INVALID 0xFFFFFFFF
#define CLR_NONE 0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L
#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(-1)))

// ---------------------------------------------------------------------------
// Structures (Windows layouts, checked at the end)
// ---------------------------------------------------------------------------
struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
using PTEXTMETRICW = TEXTMETRICW*;
using LPTEXTMETRICW = TEXTMETRICW*;

struct NEWTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};

#define LF_FULLFACESIZE 64
struct ENUMLOGFONTW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[LF_FULLFACESIZE];
  WCHAR elfStyle[LF_FACESIZE];
};

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};
struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
using PBITMAP = BITMAP*;
using LPBITMAP = BITMAP*;

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
using PBITMAPINFOHEADER = BITMAPINFOHEADER*;
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
using PBITMAPINFO = BITMAPINFO*;
using LPBITMAPINFO = BITMAPINFO*;
#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
using PLOGPALETTE = LOGPALETTE*;

struct XFORM {
  FLOAT eM11;
  FLOAT eM12;
  FLOAT eM21;
  FLOAT eM22;
  FLOAT eDx;
  FLOAT eDy;
};

struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
using PICONINFO = ICONINFO*;

struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};

struct DRAWTEXTPARAMS {
  UINT cbSize;
  int iTabLength;
  int iLeftMargin;
  int iRightMargin;
  UINT uiLengthDrawn;
};
using LPDRAWTEXTPARAMS = DRAWTEXTPARAMS*;

struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};
struct CHARSETINFO {
  UINT ciCharset;
  UINT ciACP;
  FONTSIGNATURE fs;
};
#define TCI_SRCCHARSET 1
#define TCI_SRCCODEPAGE 2

using FONTENUMPROCW = int(CALLBACK*)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD font_type, LPARAM data);

// ---------------------------------------------------------------------------
// GetDeviceCaps
// ---------------------------------------------------------------------------
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118

#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2

#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

// ---------------------------------------------------------------------------
// Raster operations
// ---------------------------------------------------------------------------
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
#define NOMIRRORBITMAP 0x80000000
#define CAPTUREBLT 0x40000000

#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// StretchBlt modes
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// ---------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define OBJ_EXTPEN 11
#define OBJ_ENHMETADC 12
#define OBJ_ENHMETAFILE 13

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

// ---------------------------------------------------------------------------
// Context state
// ---------------------------------------------------------------------------
#define TRANSPARENT 1
#define OPAQUE 2

#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

#define GM_COMPATIBLE 1
#define GM_ADVANCED 2
#define MWT_IDENTITY 1
#define MWT_LEFTMULTIPLY 2
#define MWT_RIGHTMULTIPLY 3

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

#define ALTERNATE 1
#define WINDING 2

// Regions
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// Path point types
#define PT_CLOSEFIGURE 0x01
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
#define PT_MOVETO 0x06

// ---------------------------------------------------------------------------
// Bitmaps and icons
// ---------------------------------------------------------------------------
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_VGACOLOR 0x00000080
#define LR_LOADMAP3DCOLORS 0x00001000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008

// ---------------------------------------------------------------------------
// Fonts and text
// ---------------------------------------------------------------------------
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define OUT_OUTLINE_PRECIS 8
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_STROKE_PRECIS 2
#define CLIP_LH_ANGLES 0x10
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

#ifndef ERROR_INVALID_CURSOR_HANDLE
#define ERROR_INVALID_CURSOR_HANDLE 1402L
#endif

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define NTM_REGULAR 0x00000040L
#define NTM_BOLD 0x00000020L
#define NTM_ITALIC 0x00000001L
#define NTM_PS_OPENTYPE 0x00020000L
#define NTM_TT_OPENTYPE 0x00040000L

// Escapes
#define QUERYESCSUPPORT 8
#define PASSTHROUGH 19
#define POSTSCRIPT_PASSTHROUGH 4115
#define SP_ERROR (-1)

extern "C" {
// Contexts.  CreateDCW("DISPLAY", ...) and a null driver make screen
// contexts; CreateDCW("WINSPOOL", printer, NULL, devmode) a printer context
// on a printer the spooler knows.  CreateICW makes the same contexts for
// information only (drawing on them fails).
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* devmode);
HDC CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* devmode);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

// Objects
HGDIOBJ GetStockObject(int object);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
DWORD GetObjectType(HGDIOBJ object);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
COLORREF SetDCBrushColor(HDC dc, COLORREF color);
COLORREF GetDCBrushColor(HDC dc);
COLORREF SetDCPenColor(HDC dc, COLORREF color);
COLORREF GetDCPenColor(HDC dc);

// Bitmaps
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int src_x, int src_y, int src_width, int src_height,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int src_x, int src_y, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y, int src_width,
                int src_height, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

// Palettes
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);

// Attributes
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);

// Coordinates
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetWindowOrgEx(HDC dc, POINT* origin);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL GetViewportExtEx(HDC dc, SIZE* extent);
BOOL GetWindowExtEx(HDC dc, SIZE* extent);
int SetGraphicsMode(HDC dc, int mode);
int GetGraphicsMode(HDC dc);
BOOL SetWorldTransform(HDC dc, const XFORM* xform);
BOOL GetWorldTransform(HDC dc, XFORM* xform);
BOOL ModifyWorldTransform(HDC dc, const XFORM* xform, DWORD mode);
BOOL CombineTransform(XFORM* result, const XFORM* first, const XFORM* second);
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);

// Regions and clipping
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
int CombineRgn(HRGN dest, HRGN first, HRGN second, int mode);
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int x, int y);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
int SelectClipRgn(HDC dc, HRGN region);
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* box);
int GetClipRgn(HDC dc, HRGN region);

// Lines and shapes
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL GetCurrentPositionEx(HDC dc, POINT* position);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);

// Paths
BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
BOOL AbortPath(HDC dc);
BOOL CloseFigure(HDC dc);
int GetPath(HDC dc, POINT* points, BYTE* types, int count);
BOOL StrokePath(HDC dc);
BOOL FillPath(HDC dc);
BOOL StrokeAndFillPath(HDC dc);
BOOL FlattenPath(HDC dc);
HRGN PathToRegion(HDC dc);

// Fonts and text
HFONT CreateFontIndirectW(const LOGFONTW* font);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strike_out, DWORD charset, DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCWSTR face);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size);
int GetTextFaceW(HDC dc, int count, LPWSTR face);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length);
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length, const INT* dx);
int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM data);
// The code page of a character set (TCI_SRCCHARSET: `source` holds the
// character set as a number): ANSI 1252, SHIFTJIS 932, HANGUL 949, GB2312
// 936, CHINESEBIG5 950, EASTEUROPE 1250, RUSSIAN 1251, GREEK 1253, TURKISH
// 1254, HEBREW 1255, ARABIC 1256, BALTIC 1257, VIETNAMESE 1258, THAI 874;
// FALSE for any other set or flag.
BOOL TranslateCharsetInfo(DWORD* source, CHARSETINFO* info, DWORD flags);
int EnumFontFamiliesExW(HDC dc, LOGFONTW* font, FONTENUMPROCW proc, LPARAM data, DWORD flags);

// Printing.  StartDocW's datatype "emf" spools the job as "NT EMF 1.008".
int StartDocW(HDC dc, const DOCINFOW* doc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
int StartPage(HDC dc);
int EndPage(HDC dc);
int ExtEscape(HDC dc, int escape, int input_size, LPCSTR input, int output_size, LPSTR output);

// User's drawing calls, on GDI's rasters
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
BOOL DrawFocusRect(HDC dc, const RECT* rect);
int DrawTextW(HDC dc, LPCWSTR text, int length, RECT* rect, UINT format);
int DrawTextExW(HDC dc, LPWSTR text, int length, RECT* rect, UINT format, LPDRAWTEXTPARAMS params);
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT load);
// The icon at the system's icon size, shared (never destroyed).
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
HRESULT LoadIconWithScaleDown(HINSTANCE instance, LPCWSTR name, int width, int height, HICON* icon);
HICON CreateIconIndirect(PICONINFO info);
BOOL GetIconInfo(HICON icon, PICONINFO info);
BOOL DestroyIcon(HICON icon);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flicker_free, UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// Rectangle helpers
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL CopyRect(RECT* dest, const RECT* src);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL InflateRect(RECT* rect, int dx, int dy);
BOOL IntersectRect(RECT* dest, const RECT* first, const RECT* second);
BOOL UnionRect(RECT* dest, const RECT* first, const RECT* second);
BOOL SubtractRect(RECT* dest, const RECT* first, const RECT* second);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* first, const RECT* second);
BOOL PtInRect(const RECT* rect, POINT point);
}

namespace plat {

// The screen's dpi (LOGPIXELSX/LOGPIXELSY of screen contexts, the scale of
// the font model): 96, 120 or 144; 96 after a reset.  Other values are
// refused (false).
bool SetScreenDpi(int dpi);
int ScreenDpi();

namespace gdi {

// A 32-bit raster: 0x00RRGGBB pixels, rows top down.  A monochrome bitmap's
// raster holds only 0x000000 and 0xFFFFFF.
struct Raster {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  Raster() = default;
  Raster(int w, int h, std::uint32_t fill = 0x00FFFFFF) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  std::uint32_t& At(int x, int y) { return pixels[std::size_t(y) * width + x]; }
  // The pixel as a COLORREF (0x00BBGGRR); CLR_INVALID outside.
  COLORREF Color(int x, int y) const;
};

// 0x00RRGGBB <-> COLORREF.
constexpr std::uint32_t ToPixel(COLORREF c) { return ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff); }
constexpr COLORREF ToColor(std::uint32_t p) { return ((p & 0xff) << 16) | (p & 0xff00) | ((p >> 16) & 0xff); }

// A context drawing into the window's own surface, made (white) or resized
// to width x height as needed; what was drawn stays while the size does.
// User's GetDC/BeginPaint call it; ReleaseDC/EndPaint free it with DeleteDC.
HDC CreateWindowDC(HWND hwnd, int width, int height);
// The window was destroyed: its surface goes (contexts still open on it draw
// nowhere).
void ForgetWindowSurface(HWND hwnd);
// For tests: the pixels drawn into a window (null when it has none).
const Raster* WindowSurface(HWND hwnd);

// User's system colours, for brush arguments that are a colour index + 1
// (FillRect(dc, &rect, (HBRUSH)(COLOR_WINDOW + 1))).  User installs it;
// without it such arguments fail.
void SetSystemColorSource(COLORREF (*get_sys_color)(int index));

// For tests: how many objects of a type (OBJ_PAL, OBJ_BITMAP, ...) exist,
// stock objects left out.
std::size_t ObjectCount(DWORD type);

// For tests: the pixels of a bitmap, and of what a context draws on (its
// selected bitmap, its window surface, its printer page); null for others.
const Raster* BitmapRaster(HBITMAP bitmap);
const Raster* ContextRaster(HDC dc);

// Every run of text drawn (TextOutW, ExtTextOutW, one per line of
// DrawTextW), oldest first, for tests.
struct TextRun {
  HDC dc = nullptr;
  HWND window = nullptr;        // the window of a window context
  std::u16string text;          // the characters drawn ("&" prefixes removed)
  std::vector<int> underlined;  // indexes into text underlined by a "&" prefix
  RECT bounds{};                // device pixels: the cells of the run
  COLORREF color = 0;
  LOGFONTW font{};
  bool into_path = false;  // recorded into an open path instead of drawn
};
std::vector<TextRun> TextRuns();
void ClearTextRuns();

// The families EnumFontFamiliesW lists on every context (ahead of a printer
// context's device fonts), in order: by default the font model's TrueType
// families above; a test may set any list (a family of another font type is
// listed with that type).  Asked for by name, a family lists its faces:
// the full names given, else its four styles.  A reset (or
// ResetFontFamilies) brings the model's list back.
struct FontFamily {
  std::u16string name;
  bool fixed = false;
  int family = FF_DONTCARE;  // FF_*
  DWORD type = TRUETYPE_FONTTYPE;
  std::vector<std::u16string> faces = {};  // full names (elfFullName); empty: the styles
};
void SetFontFamilies(std::vector<FontFamily> families);
void ResetFontFamilies();

// The device fonts a printer context enumerates (DEVICE_FONTTYPE), by
// printer name; without such a list a printer whose driver's data file is a
// PPD lists the PPD's "*Font" entries, other printers none.
void SetPrinterDeviceFonts(std::u16string_view printer, std::vector<std::u16string> faces);

// Printer contexts.  Each one keeps a record: its escapes and its document
// (one spooler job: StartDocW starts it, PASSTHROUGH escapes write into it,
// EndDoc ends it).  Pages are drawn on a raster of the printable area at the
// devmode's resolution (made at StartPage; tests use low resolutions, a page
// above 64 megapixels draws nothing).
struct PrinterEscape {
  int escape = 0;
  std::vector<BYTE> input;
  int page = 0;         // the page it came in (1, 2, ...); 0 outside pages
  int output_size = 0;  // the caller's output size (0 without an output buffer)
  int result = 0;       // what ExtEscape answered
};
struct PrinterContextRecord {
  HDC dc = nullptr;
  std::u16string printer;
  bool information_only = false;
  std::vector<PrinterEscape> escapes;
  std::vector<BYTE> devmode;  // the devmode it was made with (dmSize + dmDriverExtra bytes), empty without
  std::u16string document;    // StartDocW's name
  DWORD job_id = 0;           // the spooler job, 0 before StartDocW
  int pages = 0;              // pages ended
  bool ended = false;         // EndDoc ran
  bool aborted = false;       // AbortDoc ran, or the context was deleted in a document
  bool deleted = false;
};
std::vector<PrinterContextRecord> PrinterContexts();
// Drops the records of the printer contexts deleted so far (a long run of
// contexts, such as a fuzz target's, keeps no history).
void ForgetDeletedPrinterContexts();
// The pixels of the last page a printer context ended (null when none).
const Raster* LastPrintedPage(HDC dc);

// What the printing system calls beside the spooler: the render plug-in and
// the UI plug-in's document events are reached through this hook (a later
// part fills it).  Every call is made after the model's own step, except
// OnEscape, which answers escapes the model does not know (nullopt: not
// supported, result 0).  OnEscape's output holds the caller's output buffer
// as it was (empty without one, else output_size bytes); what the hook leaves
// there is copied back, at most output_size bytes.
class PrintHook {
 public:
  virtual ~PrintHook() = default;
  virtual void OnCreateDc(HDC /*dc*/, const std::u16string& /*printer*/, const DEVMODEW* /*devmode*/) {}
  virtual void OnStartDoc(HDC /*dc*/, const DOCINFOW& /*doc*/, DWORD /*job_id*/) {}
  virtual void OnStartPage(HDC /*dc*/) {}
  virtual void OnEndPage(HDC /*dc*/, const Raster& /*page*/) {}
  // False when OnEndPage does not look at the page: the page it gets is then
  // empty, and a page nothing was drawn on never needs its pixels.  Asked
  // under the model's lock: it must not call back.
  virtual bool ReadsPages() const { return true; }
  virtual void OnEndDoc(HDC /*dc*/) {}
  virtual void OnAbortDoc(HDC /*dc*/) {}
  virtual void OnDeleteDc(HDC /*dc*/) {}
  virtual std::optional<int> OnEscape(HDC /*dc*/, int /*escape*/, const std::vector<BYTE>& /*input*/,
                                      std::vector<BYTE>* /*output*/) {
    return std::nullopt;
  }
};
// Null removes it; a reset removes it too.
void SetPrintHook(std::shared_ptr<PrintHook> hook);

// Writes a raster as an 8-bit RGB PNG (libpng).  False when the file cannot
// be written.
bool WritePng(const Raster& raster, const std::string& path);
// Reads an 8-bit RGB or RGBA PNG into a raster (alpha dropped).
bool ReadPng(const std::string& path, Raster* raster);

}  // namespace gdi
}  // namespace plat

static_assert(sizeof(TEXTMETRICW) == 60);
static_assert(sizeof(NEWTEXTMETRICW) == 76);
static_assert(sizeof(ENUMLOGFONTW) == 284);
static_assert(sizeof(LOGBRUSH) == 16 && sizeof(LOGPEN) == 16);
static_assert(sizeof(BITMAP) == 32);
static_assert(sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAPINFO) == 44);
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(DIBSECTION) == 104);
static_assert(sizeof(XFORM) == 24);
static_assert(sizeof(ICONINFO) == 32);
static_assert(sizeof(DOCINFOW) == 40);
