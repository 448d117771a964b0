// TrueType fonts downloaded as PCL XL outline fonts: the tables of a GDI
// font (a single font, or one member of a collection) located and checked
// against the font data, the font header (format 0 with its "GT" segment
// holding an sfnt of the tables the printer needs) and the characters
// (format 1, class 0, or class 1 with the horizontal metrics).
//
// Font data come from any application.  Every table must lie inside the
// data; glyph offsets are checked against loca and glyf, metrics against
// hmtx; composite glyphs nest at most kRmTtMaxCompositeDepth deep and a
// component repeated inside one composite is sent once.  A table's checksum
// reads the table zero-padded to four bytes, never the bytes after it.
// Values inside font headers and characters are big-endian.
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/rm_bytes.h"
#include "render/core/rm_pdev.h"

struct RmRunFont;

inline constexpr int kRmTtMaxTables = 18;
inline constexpr int kRmTtMaxCompositeDepth = 8;
inline constexpr DWORD kRmTtEndTag = 0xFFFFFFFF;
inline constexpr DWORD kRmTtCollection = 0x74746366;  // "ttcf"

constexpr DWORD RmTag(const char (&text)[5]) {
  return static_cast<DWORD>(static_cast<BYTE>(text[0])) << 24 | static_cast<DWORD>(static_cast<BYTE>(text[1])) << 16 |
         static_cast<DWORD>(static_cast<BYTE>(text[2])) << 8 | static_cast<DWORD>(static_cast<BYTE>(text[3]));
}

struct RmTtTable {
  DWORD tag;
  const BYTE* data;
  DWORD length;
};

struct RmTtFontInfo {
  DWORD version;     // the sfnt version, or "ttcf" for a collection member
  const BYTE* file;  // the font file data
  DWORD file_size;
  WORD glyph_count;  // maxp
  WORD h_metrics;    // hhea numberOfHMetrics
  WORD long_loca;    // head indexToLocFormat
  LONG vertical;
  RmTtTable tables[kRmTtMaxTables + 1];  // ended by kRmTtEndTag
};

// The tables of the FONTOBJ's TrueType data.  0, or -1 when the data, the
// collection member, maxp, hhea or head is missing.
int RmLoadTrueTypeTables(RmPDEV* pdev, FONTOBJ* font, const WCHAR* face, RmTtFontInfo* info);
// The same over font data in memory (`size` bytes).
int RmTtReadTables(const BYTE* data, DWORD size, const WCHAR* face, RmTtFontInfo* info);
// The start of the collection member whose full name is the face (a leading
// "@" of the face skipped).  0, or -1 when none matches.
int RmTtSelectCollectionFont(RmPDEV* pdev, const WCHAR* face, const BYTE* data, DWORD size, DWORD* start);
// 0 with the table, or -1 with length 0 and no data.
int RmTtFindTable(RmPDEV* pdev, const RmTtFontInfo* info, DWORD tag, DWORD* length, const BYTE** data);
// 0, or -1 (count 0) without maxp.
int RmTtReadGlyphCount(RmPDEV* pdev, RmTtFontInfo* info);

// The checksum of a table: the sum of its big-endian words, the last one
// padded with zeros.
DWORD RmTtChecksum(const BYTE* data, DWORD length);

// The font header for `characters` characters: BeginFontHeader, the header
// in ReadFontHeader pieces of at most 65535 bytes, EndFontHeader.  0 or -1.
int RmXlDownloadFontHeader(RmPDEV* pdev, DWORD characters, const RmRunFont* run, RmTtFontInfo* info);
// The GT segment (b bytes) into `out`, for the tags of `tags`.  0.
int RmTtBuildGtSegment(RmPDEV* pdev, const RmTtFontInfo* info, DWORD b, BYTE* out, const DWORD* tags, int count);
// The tags the header carries: without hhea and hmtx when the device keyword
// "*CapSupport_FONTHDR_WO_METRICS:" is "True".  The count.
int RmTtHeaderTags(RmPDEV* pdev, DWORD* tags, bool* without_metrics);

// Glyph g of the font: its data, length and whether it is composite.  0, or
// -1 when loca or glyf is missing or the glyph lies outside them.
int RmTtLocateGlyph(const RmTtFontInfo* info, WORD glyph, const BYTE** data, DWORD* length, bool* composite);
// Advance and left side bearing of a glyph.  0, or -1 outside hmtx.
int RmTtHorizontalMetrics(const RmTtFontInfo* info, WORD glyph, WORD* advance, SHORT* bearing);
// Glyph g as character `code` (ReadChar), then its components (code 0xFFFF)
// when it is composite.  0 or -1.
int RmXlDownloadGlyph(RmPDEV* pdev, WORD glyph, WORD code, const RmRunFont* run, const RmTtFontInfo* info);
// The same for the glyphs of one run, the device keyword that
// RmTtHeaderTags reads (`without_metrics`) read once for the run.
int RmXlDownloadRunGlyph(RmPDEV* pdev, WORD glyph, WORD code, const RmRunFont* run, const RmTtFontInfo* info,
                         bool without_metrics);
