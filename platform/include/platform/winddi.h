// The graphics engine's driver interface (DDI): the objects GDI hands a
// printer driver's drawing entry points (SURFOBJ, CLIPOBJ, PATHOBJ,
// XFORMOBJ, LINEATTRS, BRUSHOBJ, XLATEOBJ, STROBJ, FONTOBJ), the font
// structures (IFIMETRICS, FD_GLYPHSET, GLYPHPOS, GLYPHBITS, GLYPHDATA), the
// device descriptions a driver fills (GDIINFO, DEVINFO, DRVENABLEDATA), the
// object services (CLIPOBJ_bEnum, PATHOBJ_bEnum, FONTOBJ_cGetGlyphs, ...)
// and the engine's fall-backs (EngBitBlt and friends).
//
// The stand-in
// ------------
// Tests build the objects with the classes of plat::ddi below; each owns its
// Windows structure and what it points to, at a fixed address while any copy
// of the class lives.  The object services answer from that state:
// - SURFOBJ: a bitmap over real pixels (BMF_1BPP to BMF_32BPP, rows padded to
//   4 bytes, top-down or bottom-up with a negative lDelta) or a device
//   surface (STYPE_DEVICE) whose dhpdev is the driver's PDEV;
// - CLIPOBJ: trivial, one rectangle, or complex (a list of rectangles, or a
//   path), enumerated in the caller's batches; CLIPOBJ_ppoGetPath gives a
//   path that EngDeletePath frees;
// - PATHOBJ: subpaths of 28.4 points with lines and Béziers, enumerated a
//   settable number of points at a time;
// - XFORMOBJ: a 2 x 2 matrix with offsets, its complexity worked out;
// - BRUSHOBJ: a solid colour, or a pattern realised through the driver's
//   DrvRealizeBrush on the first BRUSHOBJ_pvGetRbrush;
// - XLATEOBJ: a colour table, the identity, or a function of the source;
// - FONTOBJ: a TrueType font (a file, the DejaVu fonts by default, or the
//   bytes of a font programme in memory) at a size and transform, with its
//   IFIMETRICS from the font's own tables and glyph bits rendered by
//   FreeType; STROBJ: a run of its glyphs placed by their advances, or of
//   glyph handles each at its own position (glyph-index text), with or
//   without the glyph array (then enumerated in batches).
// The fall-backs (EngBitBlt, EngStretchBltROP, EngAlphaBlend,
// EngTransparentBlt, EngEraseSurface, EngPlgBlt, EngLineTo, EngGradientFill)
// draw nothing but EngEraseSurface, which fills a bitmap's rectangle; every
// call is recorded with its arguments and answers what the test set (TRUE by
// default).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/wintypes.h"

// ---------------------------------------------------------------------------
// Handles and basic types
// ---------------------------------------------------------------------------
QV_DECLARE_HANDLE(HSURF);
QV_DECLARE_HANDLE(DHSURF);
QV_DECLARE_HANDLE(DHPDEV);
QV_DECLARE_HANDLE(HDEV);
QV_DECLARE_HANDLE(HDRVOBJ);

using FLONG = ULONG;
using FIX = LONG;  // 28.4 fixed point
using FLOATL = FLOAT;
using FWORD = SHORT;
using HGLYPH = ULONG;
using MIX = ULONG;
using ROP4 = ULONG;
using PTRDIFF = LONG;  // offsets inside IFIMETRICS are 32-bit
using LDECI4 = LONG;
using PFN = LONG_PTR (*)();

#define HGLYPH_INVALID static_cast<HGLYPH>(-1)

struct POINTFIX {
  FIX x;
  FIX y;
};
using PPOINTFIX = POINTFIX*;
struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};
struct POINTQF {
  LARGE_INTEGER x;
  LARGE_INTEGER y;
};

union FLOAT_LONG {
  FLOATL e;
  LONG l;
};

// ---------------------------------------------------------------------------
// Surfaces
// ---------------------------------------------------------------------------
#define BMF_1BPP 1L
#define BMF_4BPP 2L
#define BMF_8BPP 3L
#define BMF_16BPP 4L
#define BMF_24BPP 5L
#define BMF_32BPP 6L
#define BMF_4RLE 7L
#define BMF_8RLE 8L
#define BMF_JPEG 9L
#define BMF_PNG 10L

#define STYPE_BITMAP 0
#define STYPE_DEVICE 1
#define STYPE_DEVBITMAP 3

#define BMF_TOPDOWN 0x0001
#define BMF_NOZEROINIT 0x0002
#define BMF_DONTCACHE 0x0004
#define BMF_USERMEM 0x0008
#define BMF_KMSECTION 0x0010
#define BMF_NOTSYSMEM 0x0020
#define BMF_WINDOW_BLT 0x0040

struct SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;
  PVOID pvScan0;
  LONG lDelta;
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
};

// ---------------------------------------------------------------------------
// Clipping
// ---------------------------------------------------------------------------
#define DC_TRIVIAL 0
#define DC_RECT 1
#define DC_COMPLEX 3

#define FC_RECT 1
#define FC_RECT4 2
#define FC_COMPLEX 3

#define TC_RECTANGLES 0
#define TC_PATHOBJ 2

#define OC_BANK_CLIP 1

#define CT_RECTANGLES 0L

#define CD_RIGHTDOWN 0x00000000L
#define CD_LEFTDOWN 0x00000001L
#define CD_RIGHTUP 0x00000002L
#define CD_LEFTUP 0x00000003L
#define CD_ANY 0x00000004L

struct CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
};

struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------
#define PO_BEZIERS 0x00000001
#define PO_ELLIPSE 0x00000002
#define PO_ALL_INTEGERS 0x00000004
#define PO_ENUM_AS_INTEGERS 0x00000008

#define PD_BEGINSUBPATH 0x00000001
#define PD_ENDSUBPATH 0x00000002
#define PD_RESETSTYLE 0x00000004
#define PD_CLOSEFIGURE 0x00000008
#define PD_BEZIERS 0x00000010
#define PD_ALL (PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_RESETSTYLE | PD_CLOSEFIGURE | PD_BEZIERS)

struct PATHOBJ {
  FLONG fl;
  ULONG cCurves;
};

struct PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;
};

// Fill modes of DrvFillPath.
#define FP_ALTERNATEMODE 1L
#define FP_WINDINGMODE 2L

// ---------------------------------------------------------------------------
// Transforms
// ---------------------------------------------------------------------------
#define GX_IDENTITY 0L
#define GX_OFFSET 1L
#define GX_SCALE 2L
#define GX_GENERAL 3L

#define XF_LTOL 0L
#define XF_INV_LTOL 1L
#define XF_LTOFX 2L
#define XF_INV_FXTOL 3L

struct XFORMOBJ {
  ULONG ulReserved;
};

struct XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
};

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------
#define LA_GEOMETRIC 0x00000001
#define LA_ALTERNATE 0x00000002
#define LA_STARTGAP 0x00000004
#define LA_STYLED 0x00000008

#define JOIN_ROUND 0L
#define JOIN_BEVEL 1L
#define JOIN_MITER 2L

#define ENDCAP_ROUND 0L
#define ENDCAP_SQUARE 1L
#define ENDCAP_BUTT 2L

struct LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  ULONG cstyle;
  FLOAT_LONG* pstyle;
  FLOAT_LONG elStyleState;
};

// ---------------------------------------------------------------------------
// Brushes and colour translation
// ---------------------------------------------------------------------------
struct BRUSHOBJ {
  ULONG iSolidColor;  // 0xFFFFFFFF: a pattern brush (realised on demand)
  PVOID pvRbrush;
  FLONG flColorType;
};

#define BR_DEVICE_ICM 0x01
#define BR_HOST_ICM 0x02
#define BR_CMYKCOLOR 0x04
#define BR_ORIGCOLOR 0x08

#define HS_DDI_MAX 6

#define XO_TRIVIAL 0x00000001
#define XO_TABLE 0x00000002
#define XO_TO_MONO 0x00000004
#define XO_FROM_CMYK 0x00000008
#define XO_DEVICE_ICM 0x00000010
#define XO_HOST_ICM 0x00000020

#define XO_SRCPALETTE 1
#define XO_DESTPALETTE 2
#define XO_DESTDCPALETTE 3
#define XO_SRCBITFIELDS 4
#define XO_DESTBITFIELDS 5

#define PAL_INDEXED 0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004
#define PAL_BGR 0x00000008
#define PAL_CMYK 0x00000010

struct XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  ULONG* pulXlate;
};

// The blend of DrvAlphaBlend.
struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};
struct BLENDOBJ {
  BLENDFUNCTION BlendFunction;
};
#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

struct COLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
};

// Gradient fills.
struct TRIVERTEX {
  LONG x;
  LONG y;
  USHORT Red;
  USHORT Green;
  USHORT Blue;
  USHORT Alpha;
};
#define GRADIENT_FILL_RECT_H 0x00000000
#define GRADIENT_FILL_RECT_V 0x00000001
#define GRADIENT_FILL_TRIANGLE 0x00000002

// ---------------------------------------------------------------------------
// Fonts and text
// ---------------------------------------------------------------------------
#define FO_TYPE_RASTER RASTER_FONTTYPE
#define FO_TYPE_DEVICE DEVICE_FONTTYPE
#define FO_TYPE_TRUETYPE TRUETYPE_FONTTYPE
#define FO_TYPE_OPENTYPE 0x00000008
#define FO_SIM_BOLD 0x00002000
#define FO_SIM_ITALIC 0x00004000
#define FO_EM_HEIGHT 0x00008000
#define FO_GRAY16 0x00010000
#define FO_NOGRAY16 0x00020000
#define FO_NOHINTS 0x00040000
#define FO_NO_CHOICE 0x00080000
#define FO_CFF 0x00100000
#define FO_POSTSCRIPT 0x00200000
#define FO_MULTIPLEMASTER 0x00400000
#define FO_VERT_FACE 0x00800000
#define FO_DBCS_FONT 0x01000000

// FONTOBJ_cGetGlyphs modes.
#define FO_HGLYPHS 0L
#define FO_GLYPHBITS 1L
#define FO_PATHOBJ 2L

// STROBJ flAccel.
#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001
#define SO_HORIZONTAL 0x00000002
#define SO_VERTICAL 0x00000004
#define SO_REVERSED 0x00000008
#define SO_ZERO_BEARINGS 0x00000010
#define SO_CHAR_INC_EQUAL_BM_BASE 0x00000020
#define SO_MAXEXT_EQUAL_BM_SIDE 0x00000040
#define SO_DO_NOT_SUBSTITUTE_DEVICE_FONT 0x00000080
#define SO_GLYPHINDEX_TEXTOUT 0x00000100
#define SO_ESC_NOT_ORIENT 0x00000200
#define SO_DXDY 0x00000400
#define SO_CHARACTER_EXTRA 0x00000800
#define SO_BREAK_EXTRA 0x00001000

// DrvQueryFontTree modes and DrvQueryAdvanceWidths modes.
#define QFT_LIGATURES 1L
#define QFT_KERNPAIRS 2L
#define QFT_GLYPHSET 3L
#define QAW_GETWIDTHS 0
#define QAW_GETEASYWIDTHS 1

// FD_GLYPHSET flAccel.
#define GS_UNICODE_HANDLES 0x00000001
#define GS_8BIT_HANDLES 0x00000002
#define GS_16BIT_HANDLES 0x00000004

struct FONTOBJ {
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;
  PVOID pvProducer;
};

struct GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];  // rows of (cx + 7) / 8 bytes, most significant bit first
};

union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};

struct GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;
};

struct GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
};

struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  ULONG ulCharInc;
  RECTL rclBkGround;
  GLYPHPOS* pgp;
  LPWSTR pwszOrg;
};

struct WCRUN {
  WCHAR wcLow;
  USHORT cGlyphs;
  HGLYPH* phg;
};

struct FD_GLYPHSET {
  ULONG cjThis;
  FLONG flAccel;
  ULONG cGlyphsSupported;
  ULONG cRuns;
  WCRUN awcrun[1];
};

struct POINTE {
  FLOATL x;
  FLOATL y;
};
struct FD_XFORM {
  FLOATL eXX;
  FLOATL eXY;
  FLOATL eYX;
  FLOATL eYY;
};

// DrvQueryFontData modes.
#define QFD_GLYPHANDBITMAP 1L
#define QFD_GLYPHANDOUTLINE 2L
#define QFD_MAXEXTENTS 3L

// The realised metrics of a font that DrvQueryFontData answers for
// QFD_MAXEXTENTS.
struct FD_DEVICEMETRICS {
  FLONG flRealizedType;
  POINTE pteBase;
  POINTE pteSide;
  LONG lD;
  FIX fxMaxAscender;
  FIX fxMaxDescender;
  POINTL ptlUnderline1;
  POINTL ptlStrikeOut;
  POINTL ptlULThickness;
  POINTL ptlSOThickness;
  ULONG cxMax;
  ULONG cyMax;
  ULONG cjGlyphMax;
  FD_XFORM fdxQuantized;
  LONG lNonLinearExtLeading;
  LONG lNonLinearIntLeading;
  LONG lNonLinearMaxCharWidth;
  LONG lNonLinearAvgCharWidth;
  LONG lMinA;
  LONG lMinC;
  LONG lMinD;
  LONG alReserved[1];
};

// The simulations a font offers (offsets from the FONTSIM record to its
// FONTDIFF records).
struct FONTSIM {
  PTRDIFF dpBold;
  PTRDIFF dpItalic;
  PTRDIFF dpBoldItalic;
};
struct FONTDIFF {
  BYTE jReserved1;
  BYTE jReserved2;
  BYTE jReserved3;
  BYTE bWeight;
  USHORT usWinWeight;
  USHORT fsSelection;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  POINTL ptlCaretSlope;
};

struct FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  FWORD fwdKern;
};

struct PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
};

// IFIMETRICS fsSelection.
#define FM_SEL_ITALIC 0x0001
#define FM_SEL_UNDERSCORE 0x0002
#define FM_SEL_NEGATIVE 0x0004
#define FM_SEL_OUTLINED 0x0008
#define FM_SEL_STRIKEOUT 0x0010
#define FM_SEL_BOLD 0x0020
#define FM_SEL_REGULAR 0x0040

// IFIMETRICS flInfo.
#define FM_INFO_TECH_TRUETYPE 0x00000001
#define FM_INFO_TECH_BITMAP 0x00000002
#define FM_INFO_TECH_STROKE 0x00000004
#define FM_INFO_TECH_OUTLINE_NOT_TRUETYPE 0x00000008
#define FM_INFO_ARB_XFORMS 0x00000010
#define FM_INFO_1BPP 0x00000020
#define FM_INFO_4BPP 0x00000040
#define FM_INFO_8BPP 0x00000080
#define FM_INFO_16BPP 0x00000100
#define FM_INFO_24BPP 0x00000200
#define FM_INFO_32BPP 0x00000400
#define FM_INFO_INTEGER_WIDTH 0x00000800
#define FM_INFO_CONSTANT_WIDTH 0x00001000
#define FM_INFO_NOT_CONTIGUOUS 0x00002000
#define FM_INFO_RETURNS_OUTLINES 0x00008000
#define FM_INFO_RETURNS_BITMAPS 0x00020000
#define FM_INFO_RIGHT_HANDED 0x00080000
#define FM_INFO_INTEGRAL_SCALING 0x00100000
#define FM_INFO_90DEGREE_ROTATIONS 0x00200000
#define FM_INFO_OPTICALLY_FIXED_PITCH 0x00400000
#define FM_INFO_DO_NOT_ENUMERATE 0x00800000
#define FM_INFO_FAMILY_EQUIV 0x08000000
#define FM_INFO_DBCS_FIXED_PITCH 0x10000000
#define FM_INFO_NONNEGATIVE_AC 0x20000000
#define FM_INFO_IGNORE_TC_RA_ABLE 0x40000000
#define FM_INFO_TECH_TYPE1 0x80000000

struct IFIMETRICS {
  ULONG cjThis;
  ULONG cjIfiExtra;
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
  PVOID Align;  // 64-bit builds keep the structure 8-byte aligned
};

// ---------------------------------------------------------------------------
// Device descriptions (DrvEnablePDEV)
// ---------------------------------------------------------------------------
struct CIECHROMA {
  LDECI4 x;
  LDECI4 y;
  LDECI4 Y;
};
struct COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LDECI4 RedGamma;
  LDECI4 GreenGamma;
  LDECI4 BlueGamma;
  LDECI4 MagentaInCyanDye;
  LDECI4 YellowInCyanDye;
  LDECI4 CyanInMagentaDye;
  LDECI4 YellowInMagentaDye;
  LDECI4 CyanInYellowDye;
  LDECI4 MagentaInYellowDye;
};

#define GDI_DRIVER_VERSION 0x4000
#define DT_RASPRINTER 2

struct GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
};

// DEVINFO flGraphicsCaps.
#define GCAPS_BEZIERS 0x00000001
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_COLOR_DITHER 0x00000020
#define GCAPS_HORIZSTRIKE 0x00000040
#define GCAPS_VERTSTRIKE 0x00000080
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_VECTORFONT 0x00000200
#define GCAPS_MONO_DITHER 0x00000400
#define GCAPS_ASYNCCHANGE 0x00000800
#define GCAPS_ASYNCMOVE 0x00001000
#define GCAPS_DONTJOURNAL 0x00002000
#define GCAPS_DIRECTDRAW 0x00004000
#define GCAPS_ARBRUSHOPAQUE 0x00008000
#define GCAPS_PANNING 0x00010000
#define GCAPS_HIGHRESTEXT 0x00040000
#define GCAPS_PALMANAGED 0x00080000
#define GCAPS_DITHERONREALIZE 0x00200000
#define GCAPS_NO64BITMEMACCESS 0x00400000
#define GCAPS_FORCEDITHER 0x00800000
#define GCAPS_GRAY16 0x01000000
#define GCAPS_ICM 0x02000000
#define GCAPS_CMYKCOLOR 0x04000000
#define GCAPS_LAYERED 0x08000000
#define GCAPS_ARBRUSHTEXT 0x10000000
#define GCAPS_SCREENPRECISION 0x20000000
#define GCAPS_FONT_RASTERIZER 0x40000000
#define GCAPS_NUP 0x80000000

struct DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
};

struct DRVFN {
  ULONG iFunc;
  PFN pfn;
};

struct DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
};

#define DDI_DRIVER_VERSION_NT4 0x00020000
#define DDI_DRIVER_VERSION_NT5 0x00030000
#define DDI_DRIVER_VERSION_NT5_01 0x00030100

// The DDI function indexes (INDEX_Drv*).
#define INDEX_DrvEnablePDEV 0L
#define INDEX_DrvCompletePDEV 1L
#define INDEX_DrvDisablePDEV 2L
#define INDEX_DrvEnableSurface 3L
#define INDEX_DrvDisableSurface 4L
#define INDEX_DrvAssertMode 5L
#define INDEX_DrvOffset 6L
#define INDEX_DrvResetPDEV 7L
#define INDEX_DrvDisableDriver 8L
#define INDEX_DrvCreateDeviceBitmap 10L
#define INDEX_DrvDeleteDeviceBitmap 11L
#define INDEX_DrvRealizeBrush 12L
#define INDEX_DrvDitherColor 13L
#define INDEX_DrvStrokePath 14L
#define INDEX_DrvFillPath 15L
#define INDEX_DrvStrokeAndFillPath 16L
#define INDEX_DrvPaint 17L
#define INDEX_DrvBitBlt 18L
#define INDEX_DrvCopyBits 19L
#define INDEX_DrvStretchBlt 20L
#define INDEX_DrvSetPalette 22L
#define INDEX_DrvTextOut 23L
#define INDEX_DrvEscape 24L
#define INDEX_DrvDrawEscape 25L
#define INDEX_DrvQueryFont 26L
#define INDEX_DrvQueryFontTree 27L
#define INDEX_DrvQueryFontData 28L
#define INDEX_DrvSetPointerShape 29L
#define INDEX_DrvMovePointer 30L
#define INDEX_DrvLineTo 31L
#define INDEX_DrvSendPage 32L
#define INDEX_DrvStartPage 33L
#define INDEX_DrvEndDoc 34L
#define INDEX_DrvStartDoc 35L
#define INDEX_DrvGetGlyphMode 37L
#define INDEX_DrvSynchronize 38L
#define INDEX_DrvSaveScreenBits 40L
#define INDEX_DrvGetModes 41L
#define INDEX_DrvFree 42L
#define INDEX_DrvDestroyFont 43L
#define INDEX_DrvQueryFontCaps 44L
#define INDEX_DrvLoadFontFile 45L
#define INDEX_DrvUnloadFontFile 46L
#define INDEX_DrvFontManagement 47L
#define INDEX_DrvQueryTrueTypeTable 48L
#define INDEX_DrvQueryTrueTypeOutline 49L
#define INDEX_DrvGetTrueTypeFile 50L
#define INDEX_DrvQueryFontFile 51L
#define INDEX_DrvMovePanning 52L
#define INDEX_DrvQueryAdvanceWidths 53L
#define INDEX_DrvSetPixelFormat 54L
#define INDEX_DrvDescribePixelFormat 55L
#define INDEX_DrvSwapBuffers 56L
#define INDEX_DrvStartBanding 57L
#define INDEX_DrvNextBand 58L
#define INDEX_DrvGetDirectDrawInfo 59L
#define INDEX_DrvEnableDirectDraw 60L
#define INDEX_DrvDisableDirectDraw 61L
#define INDEX_DrvQuerySpoolType 62L
#define INDEX_DrvIcmCreateColorTransform 64L
#define INDEX_DrvIcmDeleteColorTransform 65L
#define INDEX_DrvIcmCheckBitmapBits 66L
#define INDEX_DrvIcmSetDeviceGammaRamp 67L
#define INDEX_DrvGradientFill 68L
#define INDEX_DrvStretchBltROP 69L
#define INDEX_DrvPlgBlt 70L
#define INDEX_DrvAlphaBlend 71L
#define INDEX_DrvSynthesizeFont 72L
#define INDEX_DrvGetSynthesizedFontFiles 73L
#define INDEX_DrvTransparentBlt 74L
#define INDEX_DrvQueryPerBandInfo 75L
#define INDEX_DrvQueryDeviceSupport 76L
#define INDEX_LAST 89L

// Hook flags of EngAssociateSurface and DrvEnableSurface.
#define HOOK_BITBLT 0x00000001
#define HOOK_STRETCHBLT 0x00000002
#define HOOK_PLGBLT 0x00000004
#define HOOK_TEXTOUT 0x00000008
#define HOOK_PAINT 0x00000010
#define HOOK_STROKEPATH 0x00000020
#define HOOK_FILLPATH 0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_LINETO 0x00000100
#define HOOK_COPYBITS 0x00000400
#define HOOK_MOVEPANNING 0x00000800
#define HOOK_SYNCHRONIZE 0x00001000
#define HOOK_STRETCHBLTROP 0x00002000
#define HOOK_SYNCHRONIZEACCESS 0x00004000
#define HOOK_TRANSPARENTBLT 0x00008000
#define HOOK_ALPHABLEND 0x00010000
#define HOOK_GRADIENTFILL 0x00020000
#define HOOK_FLAGS 0x0003b5ff

// DrvEndDoc flags, DrvDitherColor answers.
#define ED_ABORTDOC 1
#define DCR_SOLID 0
#define DCR_DRIVER 1
#define DCR_HALFTONE 2

// ---------------------------------------------------------------------------
// The drawing entry points a driver hooks (the signatures of its DRVFN
// table entries).
// ---------------------------------------------------------------------------
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                               POINTL*, ROP4);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                                   RECTL*, POINTL*, ULONG);
using PFN_DrvStretchBltROP = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                      RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, ROP4);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                                MIX);
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                          POINTL*, MIX, FLONG);
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
using PFN_DrvAlphaBlend = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*);
using PFN_DrvTransparentBlt = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG);
using PFN_DrvPlgBlt = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, POINTFIX*,
                               RECTL*, POINTL*, ULONG);
using PFN_DrvLineTo = BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX);
using PFN_DrvGradientFill = BOOL (*)(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*,
                                     ULONG);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ*, LPWSTR, DWORD);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ*, FLONG);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ*);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ*);
using PFN_DrvEscape = ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
using PFN_DrvDitherColor = ULONG (*)(DHPDEV, ULONG, ULONG, ULONG*);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV, FONTOBJ*);
using PFN_DrvQueryFont = IFIMETRICS* (*)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*);
using PFN_DrvQueryFontTree = PVOID (*)(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*);
using PFN_DrvQueryFontData = LONG (*)(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG);
using PFN_DrvQueryAdvanceWidths = BOOL (*)(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG);

// ---------------------------------------------------------------------------
// Object services and engine calls
// ---------------------------------------------------------------------------
extern "C" {
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv);
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

void PATHOBJ_vEnumStart(PATHOBJ* ppo);
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx);
void EngDeletePath(PATHOBJ* ppo);

ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);

void STROBJ_vEnumStart(STROBJ* pstro);
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
DWORD STROBJ_dwGetCodePage(STROBJ* pstro);

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);
ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg);

// A glyph set of the code page's characters nFirstChar to nFirstChar +
// cChars - 1, each handle the character's byte; EngFreeMem frees it.
FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars);
// A resource of the module: its data (read-only, valid while the module is
// loaded) and size; null when the module has none of that name and type.
PVOID EngFindResource(HANDLE h, int iName, int iType, ULONG* pulSize);
PVOID EngAllocMem(ULONG flags, ULONG cj, ULONG tag);
void EngFreeMem(PVOID pv);
#define FL_ZERO_MEMORY 0x00000001

HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen, FLONG flBlue);
BOOL EngDeletePalette(HPALETTE hpal);

// Code page conversions of the engine, in the ANSI code page.
void EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString, ULONG* BytesInMultiByteString,
                            PWSTR UnicodeString, ULONG BytesInUnicodeString);
void EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString, ULONG* BytesInUnicodeString,
                            char* MultiByteString, ULONG BytesInMultiByteString);

// The engine's fall-backs.
BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4);
BOOL EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                   BLENDOBJ* pBlendObj);
BOOL EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                       ULONG iTransColor, ULONG ulReserved);
BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);
BOOL EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
               POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode);
BOOL EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               MIX mix);
BOOL EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                     ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);
}

static_assert(sizeof(SURFOBJ) == 80 && offsetof(SURFOBJ, sizlBitmap) == 32 && offsetof(SURFOBJ, pvScan0) == 56 &&
              offsetof(SURFOBJ, lDelta) == 64 && offsetof(SURFOBJ, iBitmapFormat) == 72 &&
              offsetof(SURFOBJ, iType) == 76);
static_assert(sizeof(CLIPOBJ) == 24 && offsetof(CLIPOBJ, iDComplexity) == 20);
static_assert(sizeof(PATHOBJ) == 8 && sizeof(PATHDATA) == 16 && sizeof(POINTFIX) == 8 && sizeof(RECTFX) == 16);
static_assert(sizeof(XFORML) == 24);
static_assert(sizeof(LINEATTRS) == 40 && offsetof(LINEATTRS, elWidth) == 12 && offsetof(LINEATTRS, pstyle) == 24 &&
              offsetof(LINEATTRS, elStyleState) == 32);
static_assert(sizeof(BRUSHOBJ) == 24 && offsetof(BRUSHOBJ, pvRbrush) == 8);
static_assert(sizeof(XLATEOBJ) == 24 && offsetof(XLATEOBJ, cEntries) == 12 && offsetof(XLATEOBJ, pulXlate) == 16);
static_assert(sizeof(FONTOBJ) == 64 && offsetof(FONTOBJ, iTTUniq) == 16 && offsetof(FONTOBJ, sizLogResPpi) == 32 &&
              offsetof(FONTOBJ, pvConsumer) == 48);
static_assert(sizeof(GLYPHBITS) == 20 && offsetof(GLYPHBITS, aj) == 16);
static_assert(sizeof(GLYPHPOS) == 24 && offsetof(GLYPHPOS, pgdf) == 8 && offsetof(GLYPHPOS, ptl) == 16);
static_assert(sizeof(GLYPHDATA) == 64 && offsetof(GLYPHDATA, rclInk) == 32);
static_assert(sizeof(STROBJ) == 48 && offsetof(STROBJ, rclBkGround) == 12 && offsetof(STROBJ, pgp) == 32 &&
              offsetof(STROBJ, pwszOrg) == 40);
static_assert(sizeof(WCRUN) == 16 && sizeof(FD_GLYPHSET) == 32 && offsetof(FD_GLYPHSET, awcrun) == 16);
static_assert(sizeof(FD_DEVICEMETRICS) == 124 && sizeof(FONTDIFF) == 20 && sizeof(FONTSIM) == 12);
static_assert(sizeof(IFIMETRICS) == 192 && offsetof(IFIMETRICS, dpwszFaceName) == 16 &&
              offsetof(IFIMETRICS, usWinWeight) == 46 && offsetof(IFIMETRICS, fsSelection) == 52 &&
              offsetof(IFIMETRICS, fwdUnitsPerEm) == 56 && offsetof(IFIMETRICS, fwdAveCharWidth) == 76 &&
              offsetof(IFIMETRICS, wcFirstChar) == 112 && offsetof(IFIMETRICS, rclFontBox) == 144 &&
              offsetof(IFIMETRICS, cKerningPairs) == 164 && offsetof(IFIMETRICS, panose) == 172);
static_assert(sizeof(COLORINFO) == 120);
static_assert(sizeof(GDIINFO) == 320 && offsetof(GDIINFO, ptlPhysOffset) == 88 && offsetof(GDIINFO, ciDevice) == 108 &&
              offsetof(GDIINFO, ulDevicePelsDPI) == 228 && offsetof(GDIINFO, pHTPatA) == 280);
static_assert(sizeof(DEVINFO) == 312 && offsetof(DEVINFO, lfAnsiVarFont) == 96 && offsetof(DEVINFO, cFonts) == 280 &&
              offsetof(DEVINFO, hpalDefault) == 296);
static_assert(sizeof(DRVFN) == 16 && sizeof(DRVENABLEDATA) == 16);
static_assert(sizeof(BLENDOBJ) == 4 && sizeof(TRIVERTEX) == 16 && sizeof(COLORADJUSTMENT) == 24);

// ---------------------------------------------------------------------------
// The layer's own API: the objects GDI would hand a driver, built by tests
// ---------------------------------------------------------------------------
namespace plat::ddi {

// A DRVFN entry from a hooked function and back (through the generic
// function pointer type, which converts to and from any other).
template <class F>
PFN ToPfn(F function) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(function));
}
template <class F>
F FromPfn(PFN pfn) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(pfn));
}

// A surface: a bitmap over real pixels or a device surface.
class Surface {
 public:
  // A bitmap of a BMF_* format, zero-filled; rows are padded to 4 bytes and
  // run top-down (lDelta > 0) unless bottom_up (pvScan0 at the last row).
  static Surface Bitmap(LONG width, LONG height, ULONG format, bool bottom_up = false);
  // A device surface of the driver's PDEV (no bits).
  static Surface Device(LONG width, LONG height, DHPDEV dhpdev, HSURF hsurf = nullptr);

  SURFOBJ* get() const;
  // Pixel access of bitmaps: the value in the bitmap's own format (an index,
  // or 0x00RRGGBB for 24 and 32 bits, the 16 bits as stored).
  ULONG Pixel(LONG x, LONG y) const;
  void SetPixel(LONG x, LONG y, ULONG value);
  // Row y (top row 0) of a bitmap.
  BYTE* Row(LONG y) const;
  LONG Stride() const;  // bytes per row (positive)

 public:
  struct Impl;  // the stand-in's state

 private:
  std::shared_ptr<Impl> impl_;
};

class Path;

// A clip region.
class Clip {
 public:
  static Clip Trivial(RECTL bounds = {0, 0, 0, 0});
  static Clip Rect(RECTL rect);
  // A complex clip: the union of rectangles (enumerated in this order); its
  // path is the rectangles as closed subpaths.
  static Clip Rects(std::vector<RECTL> rects);
  // A complex clip made from a path, as a clip path selected into a device
  // context reaches a driver: its rectangles are the region the path
  // encloses, and CLIPOBJ_ppoGetPath hands out the path itself (a copy),
  // whose even-odd fill is that region.
  static Clip Outlined(std::vector<RECTL> rects, const Path& outline);

  CLIPOBJ* get() const;
  // Paths handed out by CLIPOBJ_ppoGetPath and not yet freed.
  int LivePaths() const;

 public:
  struct Impl;  // the stand-in's state

 private:
  std::shared_ptr<Impl> impl_;
};

// A path in 28.4 fixed point.
class Path {
 public:
  Path();
  // Coordinates in 28.4 (16 = one pixel).
  Path& MoveTo(FIX x, FIX y);
  Path& LineTo(FIX x, FIX y);
  Path& BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end);
  Path& Close();
  // Integer pixels, shifted to 28.4.
  Path& Rectangle(LONG left, LONG top, LONG right, LONG bottom);
  // An ellipse in the box (integer pixels): a closed subpath of four Bézier
  // curves, and the path is marked PO_ELLIPSE.
  Path& Ellipse(LONG left, LONG top, LONG right, LONG bottom);
  // At most this many points per PATHOBJ_bEnum record (a subpath longer
  // than that is handed out in pieces, the way GDI does).
  Path& EnumLimit(ULONG points);
  // A path of its own with the same points (and enumeration limit).
  Path Copy() const;

  PATHOBJ* get() const;

 public:
  struct Impl;  // the stand-in's state

 private:
  std::shared_ptr<Impl> impl_;
};

class Xform {
 public:
  explicit Xform(const XFORML& matrix = {1, 0, 0, 1, 0, 0});
  XFORMOBJ* get() const;

 public:
  struct Impl;  // the stand-in's state

 private:
  std::shared_ptr<Impl> impl_;
};

// Line attributes: a cosmetic pen (integer width, usually 1) or a geometric
// one (float width, join, end cap, miter limit), with an optional style.
LINEATTRS CosmeticLine(LONG width = 1);
LINEATTRS GeometricLine(FLOATL width, ULONG join = JOIN_ROUND, ULONG end_cap = ENDCAP_ROUND, FLOATL miter = 10.0f);

class Xlate {
 public:
  static Xlate Trivial();
  // A colour table (XO_TABLE): index -> 0x00RRGGBB.
  static Xlate Table(std::vector<ULONG> entries);
  // Source pixels of 16, 24 or 32 bits through a function.
  static Xlate Function(std::function<ULONG(ULONG)> translate);

  XLATEOBJ* get() const;

 public:
  struct Impl;  // the stand-in's state

 private:
  std::shared_ptr<Impl> impl_;
};

class Brush {
 public:
  // A solid colour (iSolidColor): a colour of the device's palette, as GDI
  // hands it to the driver; for a PAL_BGR palette (blue in the low byte, the
  // rendering plug-in's) 0x00RRGGBB, for PAL_RGB 0x00BBGGRR like a COLORREF.
  static Brush Solid(ULONG color);
  // A pattern: the first BRUSHOBJ_pvGetRbrush calls the realizer (the
  // driver's DrvRealizeBrush) with the pattern, the target surface, the
  // translation and the hatch style; what it allocated with
  // BRUSHOBJ_pvAllocRbrush becomes pvRbrush.
  static Brush Pattern(Surface pattern, Xlate xlate, ULONG hatch, Surface target);
  // A pattern brush already realised: its driver record is these bytes (an
  // empty record: the realisation failed, BRUSHOBJ_pvGetRbrush answers null).
  static Brush Realized(std::vector<BYTE> record);
  void SetRealizer(PFN_DrvRealizeBrush realize);

  BRUSHOBJ* get() const;
  int RealizeCalls() const;

 public:
  struct Impl;  // the stand-in's state

 private:
  std::shared_ptr<Impl> impl_;
};

// The DejaVu TrueType files of the system.
std::string DejaVuFile(const char* name = "DejaVuSans.ttf");

// A TrueType font as GDI realises it for a device: its file, its em height
// in device pixels and a further transform (rotation, shear), the
// simulation flags (FO_SIM_BOLD, FO_SIM_ITALIC).  A font an application
// adds from memory (as a document's embedded font programme is) is realised
// from its bytes; FONTOBJ_pvTrueTypeFontFile hands out those bytes.
class Font {
 public:
  struct Spec {
    std::string file = DejaVuFile();
    double em_pixels = 50.0;
    XFORML transform = {1, 0, 0, 1, 0, 0};  // applied after the em scale
    FLONG simulations = 0;
    ULONG face = 0;       // iFace (0 for a TrueType font)
    ULONG unique = 1;     // iUniq
    ULONG tt_unique = 1;  // iTTUniq
    LONG dpi = 600;       // sizLogResPpi
    // The font programme's bytes; when set, `file` is not read.  Fonts
    // realised from the same bytes at several sizes share them.
    std::shared_ptr<const std::vector<BYTE>> data = {};
    // The face name the font was added under: when set, IFIMETRICS gives it
    // as the family, face and unique name in place of the font's own names
    // (an embedded subset often has none, or the same as another subset).
    std::u16string face_name = {};
  };
  explicit Font(const Spec& spec);
  static Font Load(const std::string& file, double em_pixels);

  FONTOBJ* get() const;
  double EmPixels() const;
  bool ok() const;  // the file was read and FreeType took it
  HGLYPH GlyphOf(char32_t c) const;
  // The advance of a glyph in device pixels (rounded).
  LONG Advance(HGLYPH glyph) const;
  IFIMETRICS* Metrics() const;
  // GLYPHBITS of a glyph (FreeType, 1 bit per pixel), owned by the font.
  GLYPHBITS* Bits(HGLYPH glyph) const;
  int GlyphRequests() const;  // FONTOBJ_cGetGlyphs calls

 public:
  struct Impl;  // the stand-in's state

 private:
  std::shared_ptr<Impl> impl_;
};

// A glyph handle of a font and where its origin lands (device pixels).
struct PlacedGlyph {
  HGLYPH glyph = 0;
  POINTL position{0, 0};
};

// A run of text in one font: glyphs of the characters placed from the
// origin (baseline, device pixels) by their advances; or, as GDI hands over
// text drawn by glyph index (ETO_GLYPH_INDEX) with a position for every
// glyph, the glyph handles at their own positions: then flAccel carries
// SO_GLYPHINDEX_TEXTOUT (and not SO_FLAG_DEFAULT_PLACEMENT) and pwszOrg
// holds the glyph indices.
class GlyphRun {
 public:
  struct Spec {
    std::u16string text;
    POINTL origin{0, 0};
    bool glyph_array = true;  // pgp set; otherwise STROBJ_bEnum hands out batches
    ULONG batch = 2;          // glyphs per STROBJ_bEnum batch without the array
    bool glyph_bits = false;  // each GLYPHPOS carries its GLYPHBITS
    FLONG accel = SO_FLAG_DEFAULT_PLACEMENT | SO_HORIZONTAL;
    ULONG char_inc = 0;
    std::vector<PlacedGlyph> glyphs = {};  // when set, `text`, `origin` and `char_inc` are not used
  };
  GlyphRun(const Font& font, const Spec& spec);
  STROBJ* get() const;

 public:
  struct Impl;  // the stand-in's state

 private:
  void PlaceGlyphs(const Font& font, const Spec& spec);
  std::shared_ptr<Impl> impl_;
};

// The engine's recorded calls.
struct EngCall {
  std::string name;  // "EngBitBlt", "EngEraseSurface", ...
  SURFOBJ* destination = nullptr;
  SURFOBJ* source = nullptr;
  SURFOBJ* mask = nullptr;
  CLIPOBJ* clip = nullptr;
  XLATEOBJ* xlate = nullptr;
  BRUSHOBJ* brush = nullptr;
  std::optional<RECTL> destination_rect;
  std::optional<RECTL> source_rect;
  std::optional<POINTL> source_point;
  ULONG rop4 = 0;
  ULONG mode = 0;            // stretch mode, gradient mode, transparent colour, erase colour, mix
  std::vector<LONG> values;  // the further numbers of the call (line ends, vertices, blend)
};
std::vector<EngCall> EngCalls();
void ClearEngCalls();
// What a fall-back answers (TRUE until set; a reset restores it).
void SetEngResult(const std::string& name, BOOL result);

// Palettes made by EngCreatePalette and not deleted.
int LivePalettes();
// Blocks of EngAllocMem (and EngComputeGlyphSet) not yet freed.
int LiveEngBlocks();

}  // namespace plat::ddi
