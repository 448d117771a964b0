// The command blocks of the fax transmission page.  The page's text lines
// (render/core/text/rm_text_page_lines.h) go to the printer as a compact
// block of two-letter commands with big-endian operands, written raw into
// the page; a second block calls a form stored in the printer by its name.
//
// Text-page block:
//   header (19 bytes)  "AR" "AK" 02 "AL" 01 00 00 00 0D "AM" 02 04 00 00 00
//   per line           "DA" font id (u16)            when the font class changes
//                      "Db" six reals                 when the text size changes
//                      "Dd" x y (reals) 02 n (u16) n advances (reals)
//                           length (u16) text bytes   when the text is not empty
// Form-call block: "Eg" name length (u16) name 1.0 0 0 1.0 0 0 (reals) 00.
// Reals are IEEE-754 singles.  Positions and advances are device dots.
#pragma once

#include "platform/wintypes.h"
#include "render/core/text/rm_devfont.h"
#include "render/core/text/rm_text_page_lines.h"

struct RmPDEV;

inline constexpr DWORD kRmTextPageHeaderSize = 19;
inline constexpr DWORD kRmFontCommandSize = 4;
inline constexpr DWORD kRmMatrixCommandSize = 26;
inline constexpr DWORD kRmFormCallFixedSize = 29;
inline constexpr DWORD kRmTextPageAnsiField = 258;

// The fax destination table of the job: a 1442-byte header (the 16-bit
// count at byte 16, wide texts at bytes 18 and 100), then the 742-byte
// entries.  A copy is kept in the PDEV (RmAlloc); null for none.
inline constexpr DWORD kRmDestinationTableHeaderSize = 1442;
int RmSetFaxDestinations(RmPDEV* pdev, const BYTE* table, DWORD size);
void RmFreeFaxDestinations(RmPDEV* pdev);
// The count of the table's entries that lie within it; 0 without a table.
WORD RmFaxDestinationCount(const RmPDEV* pdev);

// A line ready to be encoded: its font identifier, its text in the ANSI code
// page, the advance of each character and its position.
struct RmTextPageFont {
  WORD font_id;
  char text[kRmTextPageAnsiField];
  WORD text_length;
  WORD char_count;
  float advances[kRmTextPageAnsiField];
  float x, y;
};

// The destination record (2166 bytes) of destination `index`: its entry,
// then the table header's texts.  0, or -1 without a table or for an index
// at or beyond its count.
int RmCopyTransmissionEntry(RmPDEV* pdev, WORD index, BYTE* record);
// The page's text fields (702 bytes) from the settings.  0.
int RmReadTextPageFields(RmPDEV* pdev, BYTE* fields);
// The size of the text-page block to allocate, or -1 when the lines cannot
// be built.
int RmMeasureTextPageBlock(const BYTE* record, const BYTE* fields, const WCHAR* prefix_texts);
// Encodes the text-page block into `out` (zero-filled, `capacity` bytes: the
// measured size); the bytes encoded, or -1 when a line's font cannot be
// selected or the block would not fit.
int RmBuildTextPageBlock(const BYTE* record, const BYTE* fields, const WCHAR* prefix_texts, RmPDEV* pdev, BYTE* out,
                         DWORD capacity);
// The font, ANSI text, advances and position of a line; false when a step
// fails.
bool RmSelectTextPageFont(RmPDEV* pdev, const RmTextPageLine* line, RmTextPageFont* font);
// The advances of the font's text at `size` (tenths of a point); false when
// the font has no width for a character.
bool RmMeasureTextPageLine(RmPDEV* pdev, RmDevFontReader* reader, WORD size, RmTextPageFont* font);

// Single commands; each returns its length.
DWORD RmPutFontMatrixCommand(BYTE* out, float horizontal, float vertical);
DWORD RmPutTextCommand(BYTE* out, const RmTextPageFont* font);
DWORD RmPutFormCallCommand(BYTE* out, const char* name, WORD length);

// The file name, without folder and extension, of the form that setting 1830
// names (RmAlloc, freed by the caller); null when the setting is empty.
WCHAR* RmGetFormFileName(RmPDEV* pdev);
// The form-call block of that form (RmAlloc, freed by the caller): its
// length, 0 without a form name, -1 when memory is short.
int RmBuildFormCallBlock(RmPDEV* pdev, BYTE** block);
