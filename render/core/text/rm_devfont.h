// Device fonts of the printer, the services over their font records (kind
// 11): a bounded reader over a record's metrics block with the character
// widths it gives, the matching of the records against the installed
// TrueType families (which decides the fonts announced to GDI), and the
// loading of one record with its PCL font name and symbol set.
//
// The metrics block is little-endian.  Offsets below count from the start
// of the block; offsets stored inside it count from byte 6 ("base"):
//
//   20 u8 italic        23 u16 weight        25 u8 character set
//   30 u8 pitch and family (bit 0: variable pitch)   31 u16 average width
//   35 u8 first code    36 u8 last code of the extent table
//   45 u32 face text (then the family text)          63 u32 extent table
//   79 u32 identifier text (hexadecimal)             83 u32 width extension
//
// Every read stays inside the block: a read that would leave it answers 0
// and marks the reader invalid.
#pragma once

#include "platform/gdi.h"
#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

struct RmDevFontReader {
  const BYTE* base;
  DWORD cursor;  // added to every read
  DWORD limit;   // bytes from base; 0: no limit
  LONG valid;    // 0 once a read fell outside the limit
  BYTE pitch_bit;
  WORD average_width;
  BYTE first;
  BYTE last;
  const char* face;    // null when outside the limit
  const char* family;  // null when outside the limit
  SHORT identifier;    // -1 when missing or not hexadecimal
  WORD extent;
  WORD extension;
  WORD range_position, range_count;
  WORD segment_position, segment_count;
  WORD pair_position, pair_count;
};

inline constexpr WORD kRmNoWidth = 0xFFFF;
inline constexpr WORD kRmDefaultSymbolSet = 590;  // PCL 18N

// The value of a text of hexadecimal digits (32 bits, wrapping); false for
// no text or another character.
bool RmParseHexText(const char* text, DWORD* value);

// 0, or -1 when the base or the reader is missing.
int RmDevFontOpen(const BYTE* base, RmDevFontReader* reader, DWORD limit);
// The 16-bit value at offset `offset` from base plus the cursor.
WORD RmDevFontReadWord(RmDevFontReader* reader, DWORD offset);
// The width of a code in font units, kRmNoWidth when it has none.
WORD RmDevFontCharWidth(RmDevFontReader* reader, WORD code);
// The width of a code from the segment table, kRmNoWidth when no segment
// holds it.
WORD RmDevFontSegmentLookup(RmDevFontReader* reader, WORD code);

// Fills `announced` with the record numbers of the device fonts offered to
// GDI and `all` with every record number, each list ended by a 0 entry;
// both lists have room for `capacity` entries (the record count plus one).
// 1 when the records were walked to their end, 0 on failure.
int RmMatchInstalledFonts(RmPDEV* pdev, WORD* announced, WORD* announced_count, WORD* all, WORD* all_count,
                          WORD capacity);

// The installed-family list that the enumeration callback fills: the face
// names, each with its terminator (null while the characters are counted).
struct RmFamilyList {
  WCHAR* names;
  DWORD length;  // characters in use
  DWORD capacity;
};
int RmFontFamilyEnumProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD font_type, LPARAM list);

// A new copy of the metrics block of font record `id` (GlobalAlloc, freed by
// the caller) and its size; the record's PCL font name into `name` (16
// bytes, not terminated) and its symbol set.  1, or 0 on failure.
int RmLoadFontRecord(RmPDEV* pdev, BYTE** block, DWORD* size, WORD id, char* name, WORD* symbol_set);

// Before a run is written with device-font entry `entry`: the run's
// characters adjusted for the entry's character set (SHIFTJIS: no-break
// space and yen sign become space and backslash; SYMBOL and OEM: U+F000 to
// U+F0FF lose 0xF000), and, for a TrueType font the device font stands in
// for, `font_class` set to the fall-back class (1 for TrueType with setting
// 1335 off, else 2) when a character is outside the ANSI code page or the
// printer font has no width for it.  Answers 0.
int RmCheckDeviceFontChars(RmPDEV* pdev, FONTOBJ* font, DWORD count, int* font_class, WCHAR* chars, WORD entry);

// What the run check keeps in the private heap (made at the first
// substituted run; nothing without a heap): per device-font entry the
// glyph-set block of its record and, for the ANSI code page, whether each
// character is one the printer font can print.  It is made again for other
// device data or another device-font count, its characters checked again
// in another code page; the heap frees it with the PDEV.
struct RmRunCheckCache;
// Frees it (the device fonts are built again).
void RmForgetRunCheckCache(RmPDEV* pdev);
