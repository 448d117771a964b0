// The lines of a text page that the render core lays out itself (the fax
// transmission page): four fixed layout tables place the texts of a
// destination record and of the page's text fields, line by line, with
// their sizes in tenths of a point and positions in tenths of a millimetre.
//
// Destination record (kRmDestinationRecordSize bytes, little-endian; wide
// texts are UTF-16 and end at their first zero or at the field's end):
//   0 u16 kind (1 leaves out the rows of kinds 7 and 8)   2 text (129 chars)
//   260 u16 prefix choice (1 or 2)   262 text   344 text
//   742 text 9   824 text 10 (the table header's two texts)
// Page fields (kRmTextPageFieldsSize bytes):
//   0 u16 layout variant (0, or another value for the second tables)
//   2 text   12 u16 own-text flag (1: the page's texts replace the entry's)
//   14 text   72 u16 kind-3 choice   74 u16 kind-5 choice   76 u16 prefix switch
//   78, 160, 578 and 640 texts
#pragma once

#include "platform/wintypes.h"

inline constexpr DWORD kRmDestinationEntrySize = 742;
inline constexpr DWORD kRmDestinationRecordSize = 2166;
inline constexpr DWORD kRmTextPageFieldsSize = 702;
inline constexpr WORD kRmTextPageMaxLines = 40;
inline constexpr DWORD kRmTextPageLineChars = 129;  // with the terminating zero

// One row of a layout table.
struct RmTextPageRow {
  SHORT kind;
  SHORT string_id;  // kind 1 only
  SHORT line_flag;
  SHORT right_align;  // 1: x is the right end of the line
  SHORT top_align;    // 2: y is the top of the line
  SHORT size;         // tenths of a point
  SHORT x, y;         // tenths of a millimetre
  SHORT bytes_per_line;
  SHORT max_lines;
  SHORT step;  // tenths of a millimetre
};
inline constexpr SHORT kRmTextPageEndKind = 11;

struct RmTextPageLine {
  WORD x;
  WORD y;
  WORD size;
  SHORT line_flag;
  WCHAR text[kRmTextPageLineChars];
};

struct RmTextPageLines {
  RmTextPageLine lines[kRmTextPageMaxLines];
};

// The four sections' rows of a layout variant (0, or 1 for any other value
// of the variant field), each section ended by a row of kind 11.
const RmTextPageRow* RmTextPageSection(int variant, int section);

// Fills a new line block (RmAlloc, freed by the caller with RmFree) and its
// count from a destination record, the page fields and the prefix texts
// (may be null: no prefix).  1, or 0 when the block cannot be allocated.
int RmBuildTextPageLines(const BYTE* record, const BYTE* fields, const WCHAR* prefix_texts, RmTextPageLines** lines,
                         WORD* count);

// Copies destination `index` of a table (a header whose 16-bit count lies at
// byte 16, the 742-byte entries from byte 1442) of `size` bytes into
// `record` (742 bytes).  1, or 0 when the index is not below the count or
// the entry lies outside the table.
int RmCopyIndexedEntry(const BYTE* table, DWORD size, WORD index, BYTE* record);

// Cuts an ANSI text into at most `max_lines` lines of at most
// `bytes_per_line` bytes each: a CR LF pair ends a line and is dropped, a
// double-byte character is never split, what is left over is dropped.
// Each line is appended to `out` as (offset, length) pairs; the count.
int RmSplitTextLines(const char* text, DWORD length, int bytes_per_line, int max_lines, DWORD* out_offsets,
                     DWORD* out_lengths);

// Adds the lines of one row's text (wide) to the block; the row's kind 8
// shrinks a text of 52 bytes or more to fit 107 mm.  0 when the text could
// not be converted (no line added), else 1.
int RmAddTextPageEntry(const RmTextPageRow* row, const WCHAR* text, RmTextPageLines* lines, WORD* count);
