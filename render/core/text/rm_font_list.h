// The fonts downloaded to the printer on a page: the PDEV's list of them
// (most recently used first), the character codes given to their glyphs in
// the order the page first uses them, and the PCL XL operators that send and
// remove a font, shared by outline and bitmap fonts.  Results are 0 or -1
// unless said.
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"
#include "render/core/text/rm_run_font.h"
#include "render/core/text/rm_text_state.h"
#include "render/core/text/rm_truetype.h"

// The code of a composite glyph's components.
inline constexpr WORD kRmComponentCode = 0xFFFF;

// FontName, FontFormat 0, BeginFontHeader.
int RmXlBeginFontHeader(RmPDEV* pdev, WORD name_length, const char* name);
// The header data in ReadFontHeader operators of at most 65535 bytes each.
int RmXlReadFontHeader(RmPDEV* pdev, DWORD length, const BYTE* data);
// CharCode, CharDataSize, ReadChar and the character data.
int RmXlReadChar(RmPDEV* pdev, WORD code, DWORD length, const BYTE* data);
// FontName, RemoveFont.
int RmXlRemoveFont(RmPDEV* pdev, WORD name_length, const char* name);

// The font of that name in the list (null when it is not there).
RmDownloadedFont* RmFindDownloadedFont(RmPDEV* pdev, const char* name);
// Puts the font at the head of the list, made anew (empty, with a code table
// of `capacity` entries when `big_table` is set, else the inline table) when
// it is not in the list.  `existed` tells which.  -1 when memory is short.
int RmAddDownloadedFont(RmPDEV* pdev, int font_class, int big_table, DWORD capacity, const char* name, int* existed);
// Unlinks the font, writes RemoveFont and frees it.  -1 when it is not in the
// list or RemoveFont failed (it is freed all the same).
int RmRemoveDownloadedFont(RmPDEV* pdev, const char* name);
// The code of a glyph in the named font: its old code (present 1) or the
// next free one (present 0).  -1 when the font is not in the list or its
// table is full (nothing is written past it).
int RmAssignCharCode(WORD glyph, WORD* code, const char* name, int* present, RmDownloadedFont* head);

// Makes sure the run's font is in the printer with room for `count` more
// codes: a font whose table would overflow is removed (and the text state
// reset) and sent again; a new font gets its header.
int RmEnsureDownloadedFont(RmPDEV* pdev, FONTOBJ* font, STROBJ* text, DWORD count, int font_class, const RmRunFont* run,
                           RmTtFontInfo* tt);
// Sends the glyphs of the run that the font does not have yet (between one
// BeginChar and EndChar) and replaces each glyph in `codes` by its character
// code.  For outline fonts `codes` holds glyph ids, for bitmap fonts the low
// bits of the glyph handles of `positions`.
int RmDownloadRunGlyphs(RmPDEV* pdev, FONTOBJ* font, STROBJ* text, DWORD count, GLYPHPOS* positions, int font_class,
                        const RmRunFont* run, RmTtFontInfo* tt, WORD* codes, const WCHAR* chars);

// At the end of every page and of the document: every downloaded font is
// removed, least recently used first, and once the list is empty the text
// state is reset.  A failed RemoveFont stops the removal (the rest waits for
// the next one).
void RmRemoveDownloadedFonts(RmPDEV* pdev);
