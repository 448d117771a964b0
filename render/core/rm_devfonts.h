// The printer's resident fonts as the graphics engine sees them: at
// EnablePDEV each font record of the device data that is offered becomes one
// block with its IFIMETRICS, advance widths, kerning pairs and a copy of the
// record, and every record an entry of the device-font list (from which the
// default font is chosen).  DrvQueryFontTree and DrvQueryFontData are
// answered from the blocks.
#pragma once

#include "platform/gdi.h"
#include "platform/sync.h"
#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"
#include "render/core/text/rm_devfont.h"

// One row of the PCL font names: the face and family name given to the
// engine, and the record name under which the row is found.
struct RmDeviceFontNameRow {
  WCHAR face[32];
  WCHAR family[32];
  WCHAR key[32];
};
inline constexpr DWORD kRmDeviceFontNameRows = 80;
const RmDeviceFontNameRow* RmDeviceFontNameTable();

// A byte of code page 1252 in UTF-16; the five bytes the code page leaves
// undefined keep their own value, as the system's table has them.
WCHAR RmWidenCp1252(BYTE byte);

inline constexpr DWORD kRmFontBlockVersion = 0x10000;
inline constexpr DWORD kRmFontBlockIfiOffset = 696;
inline constexpr DWORD kRmFontBlockFixedSize = 1088;
// The fixed part of a font record that every record must hold.
inline constexpr DWORD kRmFontRecordHeaderSize = 87;

// One resident font (private heap); IFIMETRICS at kRmFontBlockIfiOffset,
// kerning pairs at kRmFontBlockFixedSize, then the record copy.
struct RmDeviceFontBlock {
  DWORD version;
  DWORD total_size;
  DWORD ifi_offset;
  DWORD kern_count;
  DWORD kern_offset;  // 0 without pairs
  DWORD record_size;
  DWORD record_offset;
  DWORD font_id;
  BYTE metrics[52];
  DWORD has_reader;
  union {
    RmDevFontReader reader;  // over the record copy without its first 6 bytes
    BYTE reader_space[96];
  };
  WORD widths[256];

  IFIMETRICS* Ifi() { return reinterpret_cast<IFIMETRICS*>(reinterpret_cast<BYTE*>(this) + ifi_offset); }
  FD_KERNINGPAIR* Pairs() {
    return kern_offset ? reinterpret_cast<FD_KERNINGPAIR*>(reinterpret_cast<BYTE*>(this) + kern_offset) : nullptr;
  }
  BYTE* Record() { return reinterpret_cast<BYTE*>(this) + record_offset; }
};
static_assert(sizeof(RmDeviceFontBlock) == kRmFontBlockIfiOffset);

// One entry of the device-font list; entry i belongs to record i + 1.
struct RmDeviceFontItem {
  WCHAR name[33];
  char pcl_name[17];
  WORD symbol_set;
  DWORD font_id;
  BYTE pitch_and_family;
  BYTE charset;
  WORD weight;
  BYTE italic;
};
using RmDeviceFontEntry = RmDeviceFontItem;

// Builds the blocks and the list at EnablePDEV; 1, or 0 (what was built
// stays in the private heap, the resident-font count covers only the blocks
// that were built).
int RmInitDeviceFonts(RmPDEV* pdev);
// The block of one font record (`record` of `size` bytes); null on failure.
RmDeviceFontBlock* RmBuildGlyphSet(RmPDEV* pdev, const BYTE* record, DWORD size);
// DEVINFO's lfDefaultFont from the font of setting 384; 1, or 0.
int RmGetDefaultDeviceFont(RmPDEV* pdev, DEVINFO* info);
// The answer to QFT_GLYPHSET for a face (1-based), null without one.
FD_GLYPHSET* RmQueryFontTree(RmPDEV* pdev, ULONG face);
// DrvQueryFontData over the PDEV's blocks; -1 with ERROR_INVALID_PARAMETER
// for a bad PDEV, font or face.
LONG RmQueryFontData(RmPDEV* pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, FD_DEVICEMETRICS* metrics,
                     ULONG size);
// The default font description of font-description settings.
void RmLoadDefaultLogFont(LOGFONTW* font);
// EngComputeGlyphSet(0, 0, 256), made once for the process.
FD_GLYPHSET* RmGetDefaultGlyphSet();

// The lock the two process-wide glyph sets are made under (the plug-in's
// glyph-set section; none: unlocked), and their release at unload.
void RmSetGlyphSetLock(CRITICAL_SECTION* lock);
void RmFreeGlyphSets();
