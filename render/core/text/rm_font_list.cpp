/*
 * Keeps the list of fonts downloaded to the printer, each with a table that turns glyphs into
 * character codes, and writes the PCL XL operators that define, fill and remove them. For a run,
 * RmEnsureDownloadedFont must come first: it finds or creates the font and sends its header.
 * RmDownloadRunGlyphs then sends the glyphs the font lacks and replaces the run's glyph numbers by
 * codes. The list in pdev->fonts has to mirror what the stream has defined, and removing fonts
 * through the run path or all at once also resets the cached text state.
 */
#include "render/core/text/rm_font_list.h"

#include <cstdint>
#include <cstring>

#include "render/core/pclxl_codes.h"
#include "render/core/rm_base.h"
#include "render/core/stream/rm_stream.h"
#include "render/core/text/rm_bitmap_font.h"

namespace {

constexpr BYTE kOpBeginFontHeader = 0x4F;
constexpr BYTE kOpReadFontHeader = 0x50;
constexpr BYTE kOpBeginChar = 0x52;
constexpr BYTE kOpReadChar = 0x53;
constexpr BYTE kOpEndChar = 0x54;
constexpr BYTE kOpRemoveFont = 0x55;
constexpr WORD kAttrCharCode = 0xA2;
constexpr WORD kAttrCharDataSize = 0xA3;
constexpr WORD kAttrFontHeaderLength = 0xA7;
constexpr WORD kAttrFontName = 0xA8;
constexpr WORD kAttrFontFormat = 0xA9;
// The header length is written as a 16-bit value, so this is the most that one operator can
// announce.
constexpr DWORD kHeaderPiece = 0xFFFF;

WORD NameLength(const char* name, DWORD field) { return static_cast<WORD>(strnlen(name, field)); }

bool SameName(const RmDownloadedFont* font, const char* name) {
  // The comparison covers the stored field, which holds a name cut to kRmDownloadedNameField - 1
  // characters; names passed in must be shorter than the field to be found again.
  return std::strncmp(font->name, name, kRmDownloadedNameField) == 0;
}

// The position of a glyph in this table is its character code. big_table says whether the table
// was allocated apart or lies inside the font itself.
WORD* CodeTable(RmDownloadedFont* font) { return font->big_table ? font->codes : font->inline_codes; }

void FreeFont(RmDownloadedFont* font) {
  // The caller must have taken the font out of the list, or be dropping the whole list.
  if (font->codes) RmFree(font->codes);
  RmFree(font);
}

int WriteFontName(RmPDEV* pdev, const char* name) {
  if (RmXlPutUByteArray(pdev, NameLength(name, kRmDownloadedNameField), reinterpret_cast<const BYTE*>(name)) != 0)
    return -1;
  return RmXlPutAttrId(pdev, kAttrFontName);
}

}  // namespace

void RmResetTextState(RmTextStateCache* cache) {
  if (!cache) return;
  std::memset(cache, 0, sizeof(*cache));
  // The fields below must be set after the memset, which would wipe them.
  cache->force = 1;
  cache->scale_x = cache->scale_y = 1.0f;
  std::strcpy(cache->font_name, "No Font");
}

// Drops the bookkeeping without writing to the stream, unlike RmRemoveDownloadedFonts, which also
// sends a RemoveFont for each font.
void RmForgetDownloadedFonts(RmPDEV* pdev) {
  if (!pdev) return;
  RmDownloadedFont* font = pdev->fonts.head;
  while (font) {
    RmDownloadedFont* next = font->next;
    FreeFont(font);
    font = next;
  }
  pdev->fonts.head = nullptr;
  pdev->fonts.count = 0;
}

int RmXlBeginFontHeader(RmPDEV* pdev, WORD name_length, const char* name) {
  if (!name) return -1;
  // PCL XL wants each attribute's value before its id and the operator after its attributes. The
  // results are ORed, so later writes are still tried after a failed one and any failure gives -1.
  int r = RmXlPutUByteArray(pdev, name_length, reinterpret_cast<const BYTE*>(name));
  r |= RmXlPutAttrId(pdev, kAttrFontName);
  r |= RmXlPutUByte(pdev, 0);
  r |= RmXlPutAttrId(pdev, kAttrFontFormat);
  r |= RmStreamPutByte(pdev, kOpBeginFontHeader);
  return r ? -1 : 0;
}

int RmXlReadFontHeader(RmPDEV* pdev, DWORD length, const BYTE* data) {
  if (!data && length) return -1;
  DWORD done = 0;
  // 70000 bytes go out as pieces of 65535 and 4465, each with its own operator. The test stands at
  // the end, so a length of 0 still writes one operator with an empty piece.
  do {
    const DWORD piece = length - done > kHeaderPiece ? kHeaderPiece : length - done;
    int r = RmXlPutUInt16(pdev, static_cast<WORD>(piece));
    r |= RmXlPutAttrId(pdev, kAttrFontHeaderLength);
    r |= RmStreamPutByte(pdev, kOpReadFontHeader);
    r |= RmXlPutEmbeddedData(pdev, piece, data + done);
    if (r) return -1;
    done += piece;
  } while (done < length);
  return 0;
}

int RmXlReadChar(RmPDEV* pdev, WORD code, DWORD length, const BYTE* data) {
  if (!data && length) return -1;
  int r = RmXlPutUInt16(pdev, code);
  r |= RmXlPutAttrId(pdev, kAttrCharCode);
  // The size is written as a 32-bit value, so a glyph goes out whole and is not cut into pieces
  // like the header. The operator belongs between BeginChar and EndChar, which RmDownloadRunGlyphs
  // writes.
  r |= RmStreamPutByte(pdev, rmxl::tag::kUInt32);
  r |= RmStreamPutUInt32(pdev, length);
  r |= RmXlPutAttrId(pdev, kAttrCharDataSize);
  r |= RmStreamPutByte(pdev, kOpReadChar);
  r |= RmXlPutEmbeddedData(pdev, length, data);
  return r ? -1 : 0;
}

int RmXlRemoveFont(RmPDEV* pdev, WORD name_length, const char* name) {
  if (!name) return -1;
  int r = RmXlPutUByteArray(pdev, name_length, reinterpret_cast<const BYTE*>(name));
  r |= RmXlPutAttrId(pdev, kAttrFontName);
  r |= RmStreamPutByte(pdev, kOpRemoveFont);
  return r ? -1 : 0;
}

RmDownloadedFont* RmFindDownloadedFont(RmPDEV* pdev, const char* name) {
  if (!pdev || !name) return nullptr;
  for (RmDownloadedFont* font = pdev->fonts.head; font; font = font->next)
    if (SameName(font, name)) return font;
  return nullptr;
}

int RmAddDownloadedFont(RmPDEV* pdev, int font_class, int big_table, DWORD capacity, const char* name, int* existed) {
  if (existed) *existed = 0;
  if (!pdev || !name) return -1;
  RmDownloadedFont* previous = nullptr;
  for (RmDownloadedFont* font = pdev->fonts.head; font; previous = font, font = font->next) {
    if (!SameName(font, name)) continue;
    // A font in use moves to the front, so the least recently used ones gather at the tail. Its
    // class, table and capacity stay as they are; the arguments count for a new font only.
    if (previous) {
      previous->next = font->next;
      font->next = pdev->fonts.head;
      pdev->fonts.head = font;
    }
    if (existed) *existed = 1;
    return 0;
  }
  // The count may not pass 16 bits.
  if (pdev->fonts.count == 0xFFFF) return -1;
  auto* font = static_cast<RmDownloadedFont*>(RmAlloc(sizeof(RmDownloadedFont)));
  if (!font) return -1;
  // The copy stops one byte short of the field, and neither code_count nor the slots are set here:
  // the code relies on RmAlloc handing out cleared memory.
  std::strncpy(font->name, name, kRmDownloadedNameField - 1);
  font->font_class = static_cast<BYTE>(font_class);
  font->capacity = kRmInlineCodes;
  if (big_table) {
    font->codes = static_cast<WORD*>(RmAlloc(static_cast<SIZE_T>(capacity) * sizeof(WORD)));
    if (!font->codes) {
      RmFree(font);
      return -1;
    }
    font->big_table = 1;
    font->capacity = capacity;
  }
  font->next = pdev->fonts.head;
  pdev->fonts.head = font;
  ++pdev->fonts.count;
  return 0;
}

int RmRemoveDownloadedFont(RmPDEV* pdev, const char* name) {
  if (!pdev || !name || !pdev->fonts.head) return -1;
  RmDownloadedFont* previous = nullptr;
  RmDownloadedFont* font = pdev->fonts.head;
  while (font && !SameName(font, name)) {
    previous = font;
    font = font->next;
  }
  if (!font) return -1;
  (previous ? previous->next : pdev->fonts.head) = font->next;
  if (pdev->fonts.count) --pdev->fonts.count;
  // The name is read from the font, so FreeFont has to come after this.
  const int r = RmXlRemoveFont(pdev, NameLength(font->name, kRmDownloadedNameField), font->name);
  FreeFont(font);
  return r;
}

namespace {

constexpr DWORD kCodeSlotMask = 2 * kRmInlineCodes - 1;
// The shift by 21 in FirstCodeSlot leaves 32 - 21 = 11 bits; another kRmInlineCodes needs another
// shift.
static_assert(kCodeSlotMask == 0x7FF, "a slot is named by 11 bits");

// The first slot to look at for a glyph: the top 11 bits of a 32-bit
// product with a large odd number, which spreads neighbouring glyphs and
// glyphs a power of two apart alike.
DWORD FirstCodeSlot(WORD glyph) { return static_cast<std::uint32_t>(glyph * 2654435761u) >> 21; }

// RmAssignCharCode in the font found.  A glyph gets a code only after the
// table was read through without it, so each glyph is in the table once:
// the code the slots point to is the one reading the table would find.
int AssignCode(RmDownloadedFont* font, WORD glyph, WORD* code, int* present) {
  if (!font) return -1;
  WORD* table = CodeTable(font);
  if (!font->big_table) {
    // A slot holds code + 1, so 0 means free and ends the probing. Codes are not taken back one by
    // one, so a chain has no gaps, and after slot 2047 it goes on at 0. With glyphs 36, 72, 36 in
    // an empty font the codes are 0, 1 and 0, the last with present set.
    DWORD slot = FirstCodeSlot(glyph);
    for (DWORD probes = 0; probes <= kCodeSlotMask && font->code_slots[slot];
         ++probes, slot = (slot + 1) & kCodeSlotMask) {
      // The code is checked against the table before it is believed; when no slot gives the glyph,
      // the scan below decides.
      const WORD at = static_cast<WORD>(font->code_slots[slot] - 1);
      if (at < font->code_count && table[at] == glyph) {
        *code = at;
        if (present) *present = 1;
        return 0;
      }
    }
  }
  for (WORD i = 0; i < font->code_count; ++i) {
    if (table[i] == glyph) {
      *code = i;
      if (present) *present = 1;
      return 0;
    }
  }
  // The second test keeps the 16-bit count from wrapping to 0 and handing out codes twice.
  if (font->code_count >= font->capacity || font->code_count == 0xFFFF) return -1;
  table[font->code_count] = glyph;
  *code = font->code_count++;
  if (!font->big_table) {
    // At most kRmInlineCodes codes in twice as many slots: one is free.
    DWORD slot = FirstCodeSlot(glyph);
    for (DWORD probes = 0; probes <= kCodeSlotMask && font->code_slots[slot]; ++probes)
      slot = (slot + 1) & kCodeSlotMask;
    if (!font->code_slots[slot]) font->code_slots[slot] = static_cast<WORD>(*code + 1);
  }
  // present is not written for a new glyph, so callers set it to 0 beforehand.
  return 0;
}

RmDownloadedFont* FontNamed(RmDownloadedFont* head, const char* name) {
  RmDownloadedFont* font = head;
  while (font && !SameName(font, name)) font = font->next;
  return font;
}

}  // namespace

int RmAssignCharCode(WORD glyph, WORD* code, const char* name, int* present, RmDownloadedFont* head) {
  if (present) *present = 0;
  if (!code || !name) return -1;
  return AssignCode(FontNamed(head, name), glyph, code, present);
}

int RmEnsureDownloadedFont(RmPDEV* pdev, FONTOBJ*, STROBJ*, DWORD count, int font_class, const RmRunFont* run,
                           RmTtFontInfo* tt) {
  if (!pdev || !run) return -1;
  if (RmDownloadedFont* known = RmFindDownloadedFont(pdev, run->font_name)) {
    // A table that cannot take the run's glyphs starts again from code 0.
    const bool overflow =
        known->big_table ? known->code_count + count > known->capacity : known->code_count + count >= kRmInlineCodes;
    if (overflow) {
      RmRemoveDownloadedFont(pdev, run->font_name);
      // The cached state may still name the font just removed.
      RmResetTextState(&pdev->text);
    }
  }
  int big_table = 0;
  DWORD capacity = kRmInlineCodes;
  // An inline font that meets such a run was removed above, so a new one with a big table can take
  // its name. A big bitmap font gets room for this run, an outline font for the glyph count read
  // from the TrueType font.
  if (count >= kRmInlineCodes) {
    big_table = 1;
    if (font_class == kRmFontBitmap) {
      capacity = count;
    } else {
      if (!tt || RmTtReadGlyphCount(pdev, tt) != 0) return -1;
      capacity = tt->glyph_count;
    }
  }
  int existed = 0;
  if (RmAddDownloadedFont(pdev, font_class, big_table, capacity, run->font_name, &existed) != 0) return -1;
  // The printer already has the header of a font that was in the list.
  if (existed) return 0;
  if (font_class == kRmFontBitmap) return RmXlDownloadBitmapFontHeader(pdev, capacity, run);
  return RmXlDownloadFontHeader(pdev, capacity, run, tt);
}

int RmDownloadRunGlyphs(RmPDEV* pdev, FONTOBJ* font, STROBJ*, DWORD count, GLYPHPOS* positions, int font_class,
                        const RmRunFont* run, RmTtFontInfo* tt, WORD* codes, const WCHAR*) {
  if (count == 0) return 0;
  if (!pdev || !pdev->fonts.head || !run || !codes || !positions) return -1;
  bool open = false;
  int result = 0;
  // The run's font and the device's glyph format are the same for each of
  // its glyphs: they are looked up once.
  RmDownloadedFont* downloaded = FontNamed(pdev->fonts.head, run->font_name);
  bool without_metrics = false;
  for (DWORD i = 0; i < count; ++i) {
    WORD code = 0;
    int present = 0;
    if (AssignCode(downloaded, codes[i], &code, &present) != 0) {
      result = -1;
      break;
    }
    if (!present) {
      // The character block is opened at the first missing glyph, so a run whose glyphs are all
      // present writes nothing here.
      if (!open) {
        if (WriteFontName(pdev, run->font_name) != 0 || RmStreamPutByte(pdev, kOpBeginChar) != 0) return -1;
        open = true;
        if (font_class != kRmFontBitmap && tt) {
          // Only without_metrics is wanted; the tags themselves are not used.
          DWORD tags[8];
          RmTtHeaderTags(pdev, tags, &without_metrics);
        }
      }
      const int r = font_class == kRmFontBitmap ? RmXlDownloadBitmapGlyph(pdev, font, positions[i], code, run)
                                                : RmXlDownloadRunGlyph(pdev, codes[i], code, run, tt, without_metrics);
      if (r != 0) {
        result = -1;
        break;
      }
    }
    // Comes after the download, which still needs the glyph number in codes[i]. After a failure
    // the entries before i hold codes and the rest still glyph numbers.
    codes[i] = code;
  }
  // The character block is closed also after a failure, so that the stream
  // stays readable.
  if (open && RmStreamPutByte(pdev, kOpEndChar) != 0) result = -1;
  return result;
}

void RmRemoveDownloadedFonts(RmPDEV* pdev) {
  if (!pdev) return;
  while (pdev->fonts.count && pdev->fonts.head) {
    RmDownloadedFont* previous = nullptr;
    RmDownloadedFont* last = pdev->fonts.head;
    // Fonts are removed from the tail, the least recently used first.
    while (last->next) {
      previous = last;
      last = last->next;
    }
    (previous ? previous->next : pdev->fonts.head) = nullptr;
    --pdev->fonts.count;
    const int r = RmXlRemoveFont(pdev, NameLength(last->name, kRmDownloadedNameField), last->name);
    FreeFont(last);
    // A failed write ends the removal. The fonts still listed stay, and the text state is reset
    // only once the list is empty.
    if (r != 0) break;
  }
  if (!pdev->fonts.head) {
    pdev->fonts.count = 0;
    RmResetTextState(&pdev->text);
  }
}
