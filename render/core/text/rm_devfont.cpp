/*
 * Reads the metrics blocks of the printer's device fonts and settles two questions with them:
 * which fonts are announced to GDI, and whether a run can be printed with the device font picked
 * for it. RmDevFontOpen turns a block into a reader of offsets and counts, from which
 * RmDevFontCharWidth looks up widths through bounded reads. The run check copies a record with
 * RmLoadFontRecord, builds a glyph-set block from it and asks for the width of each character's
 * code in the ANSI code page. Blocks and answers stay in the PDEV's heap for as long as the device
 * data and the font count are the same.
 */
#include "render/core/text/rm_devfont.h"

#include <cstring>

#include "platform/kernel.h"
#include "platform/window.h"
#include "platform/winddi.h"
#include "render/core/rm_base.h"
#include "platform/codepage.h"
#include "platform/memory.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_devfonts.h"
#include "render/core/rm_settings.h"

namespace {

// Offsets from base (block offset minus 6).
constexpr DWORD kPitchAt = 24;
constexpr DWORD kAverageAt = 25;
constexpr DWORD kFirstAt = 29;
constexpr DWORD kLastAt = 30;
// The face, extent, identifier and extension fields are 32 bits wide, but RmDevFontOpen reads the
// low word alone, so what they point to must start in the first 64 KB after base. The face field
// at block offset 45 becomes 45 - 6 = 39 here.
constexpr DWORD kFaceAt = 39;
constexpr DWORD kExtentAt = 57;
constexpr DWORD kIdentifierAt = 73;
constexpr DWORD kExtensionAt = 77;

bool Inside(const RmDevFontReader* r, DWORD offset, DWORD bytes) {
  // The sum is made in 64 bits, so a large cursor plus a large offset cannot wrap round to a small
  // value and pass the test.
  const unsigned long long end = static_cast<unsigned long long>(r->cursor) + offset + bytes;
  return r->limit == 0 || end <= r->limit;
}

BYTE ReadByte(RmDevFontReader* r, DWORD offset) {
  if (!Inside(r, offset, 1)) {
    // The 0 answered here may equally be a stored value; a caller that must tell the two apart
    // tests valid afterwards.
    r->valid = 0;
    return 0;
  }
  return r->base[r->cursor + offset];
}

DWORD ReadLong(RmDevFontReader* r, DWORD offset) {
  // The low word comes first: the words 0x0010 and 0x0001 give 0x00010010. Either half may fail by
  // itself and count as 0, so the sum means nothing unless valid is still set.
  return RmDevFontReadWord(r, offset) | (static_cast<DWORD>(RmDevFontReadWord(r, offset + 2)) << 16);
}

// A terminated text at the offset, or null when it would leave the limit.
const char* TextAt(const RmDevFontReader* r, DWORD offset) {
  // Without a limit there is nothing to search up to, so the caller vouches for the terminator.
  // The cursor is not added here, and a text that does not fit leaves valid as it was.
  if (r->limit == 0) return reinterpret_cast<const char*>(r->base + offset);
  if (offset >= r->limit) return nullptr;
  const void* end = std::memchr(r->base + offset, 0, r->limit - offset);
  return end ? reinterpret_cast<const char*>(r->base + offset) : nullptr;
}

}  // namespace

bool RmParseHexText(const char* text, DWORD* value) {
  if (!text || !value) return false;
  DWORD result = 0;
  // "1F" gives (1 << 4) | 15 = 31. From the ninth digit on the leading digits are shifted out, a
  // text without digits succeeds with 0, and on failure the caller's value is left untouched.
  for (const char* p = text; *p; ++p) {
    int digit;
    if (*p >= '0' && *p <= '9')
      digit = *p - '0';
    else if (*p >= 'a' && *p <= 'f')
      digit = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F')
      digit = *p - 'A' + 10;
    else
      return false;
    result = (result << 4) | static_cast<DWORD>(digit);
  }
  *value = result;
  return true;
}

WORD RmDevFontReadWord(RmDevFontReader* r, DWORD offset) {
  if (!r || !r->base) return 0;
  if (!Inside(r, offset, 2)) {
    r->valid = 0;
    return 0;
  }
  const BYTE* p = r->base + r->cursor + offset;
  // Put together byte by byte, so the offset may be odd: the bytes 34 12 (hexadecimal) give
  // 0x1234.
  return static_cast<WORD>(p[0] | (p[1] << 8));
}

int RmDevFontOpen(const BYTE* base, RmDevFontReader* reader, DWORD limit) {
  if (!base || !reader) return -1;
  RmDevFontReader& r = *reader;
  // Clearing the whole reader makes the cursor 0 and leaves the table counts at 0 when the
  // function returns early for a font without an extension.
  r = RmDevFontReader{};
  r.base = base;
  r.limit = limit;
  r.valid = 1;
  r.pitch_bit = ReadByte(&r, kPitchAt) & 1;
  r.average_width = RmDevFontReadWord(&r, kAverageAt);
  r.first = ReadByte(&r, kFirstAt);
  r.last = ReadByte(&r, kLastAt);
  r.face = TextAt(&r, RmDevFontReadWord(&r, kFaceAt));
  // The family text follows the face's terminator: a face "Arial" at offset 100 puts the family at
  // 100 + 5 + 1 = 106.
  r.family =
      r.face ? TextAt(&r, static_cast<DWORD>(r.face - reinterpret_cast<const char*>(base) + std::strlen(r.face) + 1))
             : nullptr;
  DWORD identifier = 0;
  // Only the low 16 bits are kept, so the text "FFFF" also ends up as -1, the value for a missing
  // identifier.
  r.identifier = RmParseHexText(TextAt(&r, RmDevFontReadWord(&r, kIdentifierAt)), &identifier)
                     ? static_cast<SHORT>(identifier & 0xFFFF)
                     : SHORT{-1};
  r.extent = RmDevFontReadWord(&r, kExtentAt);
  r.extension = RmDevFontReadWord(&r, kExtensionAt);
  // The open succeeds even when a read fell outside the limit; such fields are 0 and valid tells
  // of it. An extension offset of 0 means that there are no further width tables.
  if (r.extension == 0) return 0;
  const DWORD e = r.extension;
  // Each table is found through a 32-bit offset in the extension, cut to 16 bits. Ranges are a
  // count and 6-byte entries (first, last, width), segments have their count 4 bytes in and 8-byte
  // entries (first, last, 32-bit array offset), and pairs are a count and 4-byte entries (code,
  // width). The stored positions point past the counts.
  const auto ranges = static_cast<WORD>(ReadLong(&r, e + 6));
  r.range_count = RmDevFontReadWord(&r, ranges);
  r.range_position = static_cast<WORD>(ranges + 2);
  const auto segments = static_cast<WORD>(ReadLong(&r, e + 10));
  r.segment_count = RmDevFontReadWord(&r, segments + 4u);
  r.segment_position = static_cast<WORD>(segments + 6);
  const auto pairs = static_cast<WORD>(ReadLong(&r, e + 14));
  r.pair_count = RmDevFontReadWord(&r, pairs);
  r.pair_position = static_cast<WORD>(pairs + 2);
  return 0;
}

WORD RmDevFontSegmentLookup(RmDevFontReader* r, WORD code) {
  for (WORD i = 0; i < r->segment_count; ++i) {
    const DWORD entry = r->segment_position + 8u * i;
    const WORD first = RmDevFontReadWord(r, entry);
    const WORD last = RmDevFontReadWord(r, entry + 2);
    if (!r->valid) return 0;
    if (code < first || code > last) continue;
    const DWORD array = ReadLong(r, entry + 4);
    if (!r->valid) return 0;
    // The array offset goes into the cursor because Inside adds cursor and offset in 64 bits. With
    // first 0x100 and code 0x105 the width lies 2 * 5 = 10 bytes into the array. The cursor must
    // go back to 0 afterwards, since the table positions count from base.
    r->cursor = array;
    const WORD width = RmDevFontReadWord(r, 2u * (code - first));
    r->cursor = 0;
    return width;
  }
  return kRmNoWidth;
}

WORD RmDevFontCharWidth(RmDevFontReader* r, WORD code) {
  if (!r || !r->base) return kRmNoWidth;
  // A reader is used for many codes, so a failed read for an earlier code must not spoil this one.
  r->cursor = 0;
  r->valid = 1;
  // Codes from first to last are answered by the extent table alone; the extension tables are not
  // asked for them, even when there is no extent table.
  if (code >= r->first && code <= r->last) {
    if (r->extent == 0) return kRmNoWidth;
    return RmDevFontReadWord(r, r->extent + 2u * (code - r->first));
  }
  if (r->extension == 0) return kRmNoWidth;

  // Pairs, sorted by code.
  int low = 0, high = static_cast<int>(r->pair_count) - 1;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    const DWORD entry = r->pair_position + 4u * static_cast<DWORD>(middle);
    const WORD found = RmDevFontReadWord(r, entry);
    if (!r->valid) return 0;
    if (found == code) {
      const WORD width = RmDevFontReadWord(r, entry + 2);
      if (!r->valid) return 0;
      // A width with its top bit set is not taken as an answer; the search goes on with the
      // ranges, and from there in the same way with the segments.
      if (width < 0x8000) return width;
      break;
    }
    if (found < code)
      low = middle + 1;
    else
      high = middle - 1;
  }

  for (WORD i = 0; i < r->range_count; ++i) {
    const DWORD entry = r->range_position + 6u * i;
    const WORD first = RmDevFontReadWord(r, entry);
    const WORD last = RmDevFontReadWord(r, entry + 2);
    if (!r->valid) return 0;
    // The first range that holds the code decides; later ranges that overlap it are not looked at.
    if (code < first || code > last) continue;
    const WORD width = RmDevFontReadWord(r, entry + 4);
    if (!r->valid) return 0;
    if (width < 0x8000) return width;
    break;
  }
  return RmDevFontSegmentLookup(r, code);
}

// --- Installed families ------------------------------------------------------------

int RmFontFamilyEnumProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD font_type, LPARAM data) {
  // Used for two passes over the same fonts: without a buffer it only adds up lengths, with one it
  // copies as well. The copy leaves out the terminator, so the buffer must hold zeros beforehand.
  // Answering 1 keeps the enumeration going, also for fonts that are skipped.
  auto* list = reinterpret_cast<RmFamilyList*>(data);
  if (!list || !font || !(font_type & TRUETYPE_FONTTYPE)) return 1;
  const DWORD length = static_cast<DWORD>(RmWideLength(font->lfFaceName));
  if (list->names && list->length + length + 1 <= list->capacity)
    std::memcpy(list->names + list->length, font->lfFaceName, length * sizeof(WCHAR));
  list->length += length + 1;
  return 1;
}

namespace {

// The installed TrueType face names, null when they cannot be listed.
WCHAR* InstalledFamilies() {
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  if (!dc) return nullptr;
  RmFamilyList list{};
  EnumFontFamiliesW(dc, nullptr, RmFontFamilyEnumProc, reinterpret_cast<LPARAM>(&list));
  // One character more than counted leaves room for the empty name that ends the list: "Arial" and
  // "Tahoma" count 6 + 7 = 13, so the capacity is 14.
  list.capacity = list.length + 1;
  list.length = 0;
  list.names = static_cast<WCHAR*>(RmAlloc(list.capacity * sizeof(WCHAR)));
  // The callback answers 1 each time, so a 0 is not its doing; the list is dropped then and the
  // caller sees null.
  if (list.names && EnumFontFamiliesW(dc, nullptr, RmFontFamilyEnumProc, reinterpret_cast<LPARAM>(&list)) == 0) {
    RmFree(list.names);
    list.names = nullptr;
  }
  ReleaseDC(desktop, dc);
  return list.names;
}

bool IsInstalledFamily(const WCHAR* families, const WCHAR* name) {
  if (!name) return false;
  // The names lie one after another, each with its terminator, up to an empty name. A match needs
  // equal length and equal characters, case included.
  for (const WCHAR* face = families; *face; face += RmWideLength(face) + 1) {
    if (RmWideLength(face) == RmWideLength(name) && std::memcmp(face, name, RmWideLength(name) * sizeof(WCHAR)) == 0)
      return true;
  }
  return false;
}

}  // namespace

int RmMatchInstalledFonts(RmPDEV* pdev, WORD* announced, WORD* announced_count, WORD* all, WORD* all_count,
                          WORD capacity) {
  if (!pdev || !announced || !all || !announced_count || !all_count || capacity == 0) return 0;
  WCHAR* families = InstalledFamilies();
  char previous[80] = {};
  WORD n_announced = 0, n_all = 0;
  int result = 1;
  for (WORD id = 1;; ++id) {
    RmDataRecord* record = nullptr;
    const WORD code = RmFindDataRecord(true, pdev->data_a, pdev->data_b, 11, id, &record);
    // A bad record does not end the walk by itself, but it counts as a failure when it came
    // without a usable font record.
    if (code != kRmDataOk && code != kRmDataBad) break;
    // One place stays free for the closing 0: a capacity of 5 takes 4 records. No more numbers go
    // into announced than into all, so this test covers both lists.
    if (!record || record->kind != 11 || n_all + 1 >= capacity) {
      RmFreeDataRecord(&record, -1);
      result = 0;
      break;
    }
    auto* font = static_cast<RmFontRecord*>(record);
    RmDevFontReader reader{};
    const char* family = nullptr;
    // More than 6 bytes are required because a limit of 0 would switch the reader's bounds check
    // off.
    if (font->data && font->data_size > 6 && RmDevFontOpen(font->data + 6, &reader, font->data_size - 6) == 0)
      family = reader.family;
    if (!family) family = "";
    // Of neighbouring records with the same family only the first can be announced, so records of
    // one family have to stand together. The family is remembered whether or not it was announced.
    if (std::strncmp(family, previous, sizeof(previous) - 1) != 0) {
      std::strncpy(previous, family, sizeof(previous) - 1);
      // Without a list of installed families nothing is announced, though all is still filled.
      if (families && !IsInstalledFamily(families, font->name.text)) announced[n_announced++] = id;
    }
    all[n_all++] = id;
    if (RmFreeDataRecord(&record, -1) == 1) {
      result = 0;
      break;
    }
  }
  // Reached after a failure too, so both lists are terminated and counted whatever the result.
  announced[n_announced] = 0;
  all[n_all] = 0;
  *announced_count = n_announced;
  *all_count = n_all;
  if (families) RmFree(families);
  return result;
}

// --- Loading a record --------------------------------------------------------------

int RmLoadFontRecord(RmPDEV* pdev, BYTE** block, DWORD* size, WORD id, char* name, WORD* symbol_set) {
  if (!pdev || !block || !size) return 0;
  RmDataRecord* record = nullptr;
  if (RmFindDataRecord(true, pdev->data_a, pdev->data_b, 11, id, &record) != kRmDataOk || !record ||
      record->kind != 11) {
    RmFreeDataRecord(&record, -1);
    return 0;
  }
  auto* font = static_cast<RmFontRecord*>(record);
  // The data is copied because the record is released before returning. A record without data
  // fails here like a failed allocation.
  BYTE* copy = font->data_size ? static_cast<BYTE*>(RmAlloc(font->data_size)) : nullptr;
  if (!copy) {
    RmFreeDataRecord(&record, -1);
    return 0;
  }
  std::memcpy(copy, font->data, font->data_size);
  const DWORD copy_size = font->data_size;
  // With fewer than two items the name and the symbol set stay as the caller preset them.
  if (font->item_count > 1) {
    const RmInlineValue& text = font->items[0];
    if (name && text.type == 6 && text.text) {
      ULONG written = 0;
      // At most 16 bytes are written and no terminator. A shorter name leaves the rest of the
      // buffer alone, which is why BuildEntryBlock passes one filled up with spaces.
      EngUnicodeToMultiByteN(name, 16, &written, const_cast<PWSTR>(text.text),
                             static_cast<ULONG>(RmWideLength(text.text) * sizeof(WCHAR)));
    }
    const RmInlineValue& set = font->items[1];
    WORD value = 0;
    if (set.type == 3) std::memcpy(&value, set.bytes, sizeof(value));
    if (symbol_set) *symbol_set = value != 0 ? value : kRmDefaultSymbolSet;
  }
  // The block and its size are handed out only past this point, but the name and symbol set may
  // already have been changed when it fails.
  if (RmFreeDataRecord(&record, -1) == 1) {
    RmFree(copy);
    return 0;
  }
  *block = copy;
  *size = copy_size;
  return 1;
}

// --- Run check ---------------------------------------------------------------------

namespace {

// Whether each character of one code page is one the device font can print,
// two bits a character: known, and printable.
struct RunCheckChars {
  // 1024 words of 64 bits give one bit for each of the 65536 WCHAR values. U+20AC (8364) is bit 44
  // of word 130.
  unsigned long long known[1024];
  unsigned long long printable[1024];
};

struct RunCheckEntry {
  RmDeviceFontBlock* block;  // null until it is first built
  RunCheckChars* chars;      // null until first needed
};

}  // namespace

struct RmRunCheckCache {
  // These pointers are only compared with the PDEV's, as the key of the cache.
  const RmDeviceDataFile* data_a;  // what the blocks were built from
  const RmDeviceDataFile* data_b;
  WORD entry_count;
  UINT code_page;  // of every entry's characters
  RunCheckEntry* entries;
};

void RmForgetRunCheckCache(RmPDEV* pdev) {
  if (!pdev || !pdev->run_check) return;
  RmRunCheckCache* cache = pdev->run_check;
  // The PDEV lets go of the cache before anything is freed, and entry pointers taken from
  // KeptEntry are dead afterwards.
  pdev->run_check = nullptr;
  if (!pdev->heap) return;
  for (WORD i = 0; i < cache->entry_count; ++i) {
    if (cache->entries[i].block) HeapFree(pdev->heap, 0, cache->entries[i].block);
    if (cache->entries[i].chars) HeapFree(pdev->heap, 0, cache->entries[i].chars);
  }
  HeapFree(pdev->heap, 0, cache->entries);
  HeapFree(pdev->heap, 0, cache);
}

namespace {

// The kept state of device-font entry `entry`, made when missing or made for
// other device data; null when it cannot be made.
RunCheckEntry* KeptEntry(RmPDEV* pdev, WORD entry) {
  // The caller must have a heap and an entry below device_font_count. The cache is attached to the
  // PDEV only once both allocations succeeded, so a half-made one is never seen.
  RmRunCheckCache* cache = pdev->run_check;
  if (cache && (cache->data_a != pdev->data_a || cache->data_b != pdev->data_b ||
                cache->entry_count != pdev->device_font_count)) {
    RmForgetRunCheckCache(pdev);
    cache = nullptr;
  }
  if (!cache) {
    cache = static_cast<RmRunCheckCache*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, sizeof(RmRunCheckCache)));
    if (!cache) return nullptr;
    cache->entries = static_cast<RunCheckEntry*>(
        HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, pdev->device_font_count * sizeof(RunCheckEntry)));
    if (!cache->entries) {
      HeapFree(pdev->heap, 0, cache);
      return nullptr;
    }
    cache->data_a = pdev->data_a;
    cache->data_b = pdev->data_b;
    cache->entry_count = pdev->device_font_count;
    pdev->run_check = cache;
  }
  return &cache->entries[entry];
}

// The glyph-set block of device-font entry `entry` (record entry + 1); null
// when the record cannot be loaded or the block built.
RmDeviceFontBlock* BuildEntryBlock(RmPDEV* pdev, WORD entry) {
  BYTE* copy = nullptr;
  DWORD size = 0;
  char name[17] = "Courier         ";
  WORD symbol_set = kRmDefaultSymbolSet;
  // Entries count from 0 and records from 1. The name and symbol set are asked for but not used
  // here.
  if (!RmLoadFontRecord(pdev, &copy, &size, static_cast<WORD>(entry + 1), name, &symbol_set)) return nullptr;
  RmDeviceFontBlock* block = RmBuildGlyphSet(pdev, copy, size);
  RmFree(copy);
  return block;
}

// Whether the character goes into the code page (a "?" for another
// character does not count) and the font has a width for its code.
bool Printable(RmDeviceFontBlock* block, UINT code_page, WCHAR c) {
  char bytes[2] = {};
  const int n = WideCharToMultiByte(code_page, 0, &c, 1, bytes, 2, nullptr, nullptr);
  if (n <= 0 || (n == 1 && bytes[0] == '?' && c != u'?')) return false;
  // A two-byte character becomes lead byte high, trail byte low: 0x83 0x41 gives the code 0x8341.
  const WORD code = n == 1 ? static_cast<BYTE>(bytes[0])
                           : static_cast<WORD>((static_cast<BYTE>(bytes[0]) << 8) | static_cast<BYTE>(bytes[1]));
  const WORD width = block->has_reader ? RmDevFontCharWidth(&block->reader, code) : kRmNoWidth;
  // A width of 0 counts as not printable, which also covers reads that fell outside the block.
  return width != 0 && width != kRmNoWidth;
}

// Printable through the entry's kept answers for the code page (none kept:
// worked out each time).
bool KeptPrintable(RmPDEV* pdev, RunCheckEntry* kept, RmDeviceFontBlock* block, UINT code_page, WCHAR c) {
  // The code page is shared by all entries, so a change clears the known bits of each one. The
  // printable bits may stay, as each is rewritten before it is used again.
  if (kept && pdev->run_check->code_page != code_page) {
    for (WORD i = 0; i < pdev->run_check->entry_count; ++i)
      if (RunCheckChars* chars = pdev->run_check->entries[i].chars) std::memset(chars->known, 0, sizeof(chars->known));
    pdev->run_check->code_page = code_page;
  }
  if (kept && !kept->chars)
    kept->chars = static_cast<RunCheckChars*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, sizeof(RunCheckChars)));
  RunCheckChars* chars = kept ? kept->chars : nullptr;
  if (!chars) return Printable(block, code_page, c);
  const unsigned long long bit = 1ull << (c % 64);
  unsigned long long& known = chars->known[c / 64];
  unsigned long long& printable = chars->printable[c / 64];
  if (!(known & bit)) {
    known |= bit;
    printable = Printable(block, code_page, c) ? printable | bit : printable & ~bit;
  }
  return (printable & bit) != 0;
}

}  // namespace

int RmCheckDeviceFontChars(RmPDEV* pdev, FONTOBJ* font, DWORD count, int* font_class, WCHAR* chars, WORD entry) {
  if (!RmIsValidPdev(pdev) || !font || !font_class || !chars || !pdev->device_fonts || entry >= pdev->device_font_count)
    return 0;
  const BYTE charset = pdev->device_fonts[entry].charset;
  // The run is changed in place, and before the device-font test below, so runs in real device
  // fonts are adjusted too: U+F041 becomes 0x41 for a symbol font.
  for (DWORD i = 0; i < count; ++i) {
    WCHAR& c = chars[i];
    if (charset == SHIFTJIS_CHARSET) {
      if (c == 0x00A0) c = 0x0020;
      if (c == 0x00A5) c = 0x005C;
    } else if ((charset == SYMBOL_CHARSET || charset == OEM_CHARSET) && c >= 0xF000 && c <= 0xF0FF) {
      c = static_cast<WCHAR>(c - 0xF000);
    }
  }
  if (font->flFontType & FO_TYPE_DEVICE) return 0;

  // A TrueType font that a device font stands in for: its block is built at
  // the entry's first run and kept (a block that cannot be kept is built for
  // the run alone).
  RunCheckEntry* kept = pdev->heap ? KeptEntry(pdev, entry) : nullptr;
  RmDeviceFontBlock* block = kept && kept->block ? kept->block : BuildEntryBlock(pdev, entry);
  if (!block) return 0;
  // From here the entry owns the block and RmForgetRunCheckCache frees it. Without an entry the
  // block belongs to this call and is freed at its end.
  if (kept) kept->block = block;
  const int fallback = (font->flFontType & FO_TYPE_TRUETYPE) && RmGetSettingLong(pdev, 1335) == 0 ? 1 : 2;
  const UINT code_page = GetACP();
  for (DWORD i = 0; i < count; ++i) {
    // One unprintable character moves the whole run to the fall-back class, so the check stops at
    // the first. Otherwise font_class keeps the caller's value.
    if (!KeptPrintable(pdev, kept, block, code_page, chars[i])) {
      *font_class = fallback;
      break;
    }
  }
  if (!kept) HeapFree(pdev->heap, 0, block);
  return 0;
}
