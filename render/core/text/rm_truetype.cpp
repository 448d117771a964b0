/*
 * Reads TrueType font data and sends the font to a PCL XL printer, first as a header without
 * outlines and then glyph by glyph. RmTtReadTables fills an RmTtFontInfo with pointers into the
 * font data, and the lookups for tables, glyph outlines and metrics work from it, so that data
 * must stay valid while the info is in use. RmXlDownloadFontHeader sends the shared tables, and
 * RmXlDownloadGlyph sends one outline together with the components a composite needs. One device
 * keyword decides whether horizontal metrics travel in the header or with each glyph, and both
 * sides must follow the same answer.
 */
#include "render/core/text/rm_truetype.h"

#include <cstring>
#include <vector>

#include "render/core/rm_base.h"
#include "render/core/rm_bridge.h"
#include "render/core/stream/rm_stream.h"
#include "render/core/text/rm_font_list.h"
#include "render/core/text/rm_run_font.h"

namespace {

constexpr BYTE kOpEndFontHeader = 0x51;
constexpr DWORD kMaxNameChars = 63;

// The tables RmTtReadTables keeps. A table whose tag is not listed here cannot be found later
// through RmTtFindTable, even if the font has it.
constexpr DWORD kCollected[kRmTtMaxTables] = {
    RmTag("cmap"), RmTag("cvt "), RmTag("fpgm"), RmTag("glyf"), RmTag("GSUB"), RmTag("head"),
    RmTag("hhea"), RmTag("hmtx"), RmTag("loca"), RmTag("maxp"), RmTag("mort"), RmTag("name"),
    RmTag("OS/2"), RmTag("PCLT"), RmTag("post"), RmTag("prep"), RmTag("vhea"), RmTag("vmtx"),
};

bool Collected(DWORD tag) {
  for (DWORD t : kCollected)
    if (t == tag) return true;
  return false;
}

// Whether `length` bytes at `offset` lie inside `size`.
bool Inside(DWORD offset, DWORD length, DWORD size) { return offset <= size && length <= size - offset; }

// Rounds up to a multiple of four, so 5 gives 8 and 8 stays 8. The size computed for the font
// header and the offsets written into it both depend on this rounding.
DWORD Padded(DWORD length) { return (length + 3) & ~3u; }

// The table of a font's directory at `start` (bounded by the data).
bool DirectoryTable(const BYTE* data, DWORD size, DWORD start, DWORD tag, const BYTE** table, DWORD* length) {
  if (!Inside(start, 12, size)) return false;
  // The table count is at byte 4 of the 12-byte directory header. Entries of 16 bytes follow: tag,
  // checksum, offset, length.
  const DWORD tables = RmBeWord(data + start + 4);
  for (DWORD i = 0; i < tables; ++i) {
    const DWORD entry = start + 12 + 16 * i;
    if (!Inside(entry, 16, size)) return false;
    if (RmBeDword(data + entry) != tag) continue;
    // Table offsets count from the start of the whole data, not from `start`, also for a member of
    // a collection.
    const DWORD offset = RmBeDword(data + entry + 8), bytes = RmBeDword(data + entry + 12);
    if (!Inside(offset, bytes, size)) return false;
    *table = data + offset;
    *length = bytes;
    return true;
  }
  return false;
}

// Whether the full name (platform 3, name 4) of a name table is the face.
bool FullNameIs(const BYTE* name, DWORD length, const WCHAR* face) {
  if (!face || length < 6) return false;
  // A leading @ marks the vertical variant of a face on Windows. The name table holds the name
  // without it.
  if (face[0] == u'@') ++face;
  DWORD face_length = 0;
  while (face[face_length] && face_length <= kMaxNameChars) ++face_length;
  // Counting stops at 64, one above the limit, so a longer face name gets a length that no
  // accepted record can have and never matches by its first 63 characters.
  const DWORD count = RmBeWord(name + 2), strings = RmBeWord(name + 4);
  for (DWORD i = 0; i < count; ++i) {
    const DWORD record = 6 + 12 * i;
    if (!Inside(record, 12, length)) return false;
    const BYTE* r = name + record;
    // Encoding and language are not compared, so a full name in any language of the font can
    // match.
    if (RmBeWord(r) != 3 || RmBeWord(r + 6) != 4) continue;
    // Record lengths are in bytes of UTF-16, hence the halving below. The record's offset counts
    // from the string area, which itself starts `strings` bytes into the table.
    const DWORD bytes = RmBeWord(r + 8), offset = strings + RmBeWord(r + 10);
    if (bytes % 2 || bytes / 2 > kMaxNameChars || !Inside(offset, bytes, length)) continue;
    if (bytes / 2 != face_length) continue;
    bool same = true;
    for (DWORD c = 0; c < face_length && same; ++c) same = RmBeWord(name + offset + 2 * c) == face[c];
    if (same) return true;
  }
  return false;
}

// True only when the plugin reports exactly "True". Without a PDEV, a plugin or the keyword the
// answer is false, and the metrics then go into the font header.
bool WithoutMetrics(RmPDEV* pdev) {
  char value[32] = {};
  return pdev && pdev->plugin &&
         pdev->plugin->GetDeviceKeyword("*CapSupport_FONTHDR_WO_METRICS:", sizeof(value), value) &&
         std::strcmp(value, "True") == 0;
}

// The components of a composite glyph (`data` of `length` bytes), each as
// code 0xFFFF; `seen` holds the components already sent for the outermost
// glyph.
int DownloadComposite(RmPDEV* pdev, const BYTE* data, DWORD length, const RmRunFont* run, const RmTtFontInfo* info,
                      int depth, std::vector<WORD>* seen, bool with_metrics);

// Sends one glyph as a PCL XL format 1 character and then, for a composite, its components. `seen`
// and `depth` are passed down through the recursion. Returns 0, or -1 at the first failure, by
// which time earlier characters may already be in the stream.
int DownloadGlyph(RmPDEV* pdev, WORD glyph, WORD code, const RmRunFont* run, const RmTtFontInfo* info, int depth,
                  std::vector<WORD>* seen, bool with_metrics) {
  const BYTE* data = nullptr;
  DWORD length = 0;
  bool composite = false;
  if (RmTtLocateGlyph(info, glyph, &data, &length, &composite) != 0) return -1;
  // Format, class, size and glyph id take 6 bytes. Class 1 puts the left side bearing and the
  // advance before the glyph id, which makes 10.
  const DWORD header = with_metrics ? 10 : 6;
  // The 16-bit size field counts itself and what follows, but not the format and class bytes. A
  // 100-byte outline without metrics makes 106 bytes and a size of 104.
  if (length + header - 2 > 0xFFFF) return -1;
  std::vector<BYTE> character(header + length, 0);
  character[0] = 1;  // format 1
  character[1] = with_metrics ? 1 : 0;
  RmPutBeWord(&character[2], static_cast<WORD>(character.size() - 2));
  if (with_metrics) {
    WORD advance = 0;
    SHORT bearing = 0;
    if (RmTtHorizontalMetrics(info, glyph, &advance, &bearing) != 0) return -1;
    RmPutBeWord(&character[4], static_cast<WORD>(bearing));
    RmPutBeWord(&character[6], advance);
    RmPutBeWord(&character[8], glyph);
  } else {
    RmPutBeWord(&character[4], glyph);
  }
  // A glyph without an outline, such as a space, is still sent, with its header alone.
  if (length) std::memcpy(&character[header], data, length);
  if (RmXlReadChar(pdev, code, static_cast<DWORD>(character.size()), character.data()) != 0) return -1;
  if (!composite) return 0;
  return DownloadComposite(pdev, data, length, run, info, depth + 1, seen, with_metrics);
}

int DownloadComposite(RmPDEV* pdev, const BYTE* data, DWORD length, const RmRunFont* run, const RmTtFontInfo* info,
                      int depth, std::vector<WORD>* seen, bool with_metrics) {
  // Together with `seen`, this limit ends the recursion for fonts whose composites refer to each
  // other in a circle.
  if (depth > kRmTtMaxCompositeDepth) return -1;
  // The component records start after the 10-byte glyph header.
  DWORD at = 10;
  for (;;) {
    if (!Inside(at, 4, length)) return -1;
    const WORD flags = RmBeWord(data + at), component = RmBeWord(data + at + 2);
    // Flag 0x0001 makes the two placement arguments words instead of bytes. Flags 0x0008, 0x0040
    // and 0x0080 add one, two or four 2-byte scale values. With 0x0001 and 0x0008 set, a record
    // takes 4 + 4 + 2 = 10 bytes.
    at += 4 + ((flags & 0x0001) ? 4 : 2);
    if (flags & 0x0008) at += 2;
    if (flags & 0x0040) at += 4;
    if (flags & 0x0080) at += 8;
    if (at > length) return -1;
    bool known = false;
    for (WORD g : *seen) known = known || g == component;
    if (!known) {
      // Noted before the download, so that a component which leads back to itself is found here
      // and not sent again.
      seen->push_back(component);
      if (DownloadGlyph(pdev, component, kRmComponentCode, run, info, depth, seen, with_metrics) != 0) return -1;
    }
    // Flag 0x0020 says that another component follows.
    if (!(flags & 0x0020)) return 0;
  }
}

}  // namespace

// Sum of the table's big-endian 32-bit words, wrapping at 32 bits. A tail of one to three bytes
// counts as if filled up with zeros: 00 00 00 01 02 gives 1 + 0x02000000.
DWORD RmTtChecksum(const BYTE* data, DWORD length) {
  DWORD sum = 0;
  DWORD i = 0;
  for (; i + 4 <= length; i += 4) sum += RmBeDword(data + i);
  if (i < length) {
    BYTE last[4] = {};
    std::memcpy(last, data + i, length - i);
    sum += RmBeDword(last);
  }
  return sum;
}

// Finds the collection member whose full name is `face` and gives the offset of its table
// directory. `start` is written only on a match. A null face matches no member.
int RmTtSelectCollectionFont(RmPDEV*, const WCHAR* face, const BYTE* data, DWORD size, DWORD* start) {
  if (!data || !start || !Inside(0, 12, size)) return -1;
  const DWORD members = RmBeDword(data + 8);
  for (DWORD i = 0; i < members; ++i) {
    if (!Inside(12 + 4 * i, 4, size)) return -1;
    const DWORD member = RmBeDword(data + 12 + 4 * i);
    const BYTE* name = nullptr;
    DWORD length = 0;
    if (DirectoryTable(data, size, member, RmTag("name"), &name, &length) && FullNameIs(name, length, face)) {
      *start = member;
      return 0;
    }
  }
  return -1;
}

int RmTtReadTables(const BYTE* data, DWORD size, const WCHAR* face, RmTtFontInfo* info) {
  if (!info) return -1;
  std::memset(info, 0, sizeof(*info));
  // The end tag is set before any check, so that after a failed read RmTtFindTable finds an empty
  // list.
  info->tables[0].tag = kRmTtEndTag;
  if (!data || size < 12) return -1;
  info->file = data;
  info->file_size = size;
  DWORD start = 0;
  if (RmBeDword(data) == kRmTtCollection) {
    if (RmTtSelectCollectionFont(nullptr, face, data, size, &start) != 0) return -1;
    info->version = kRmTtCollection;
  } else {
    info->version = RmBeDword(data);
  }
  if (!Inside(start, 12, size)) return -1;
  const DWORD tables = RmBeWord(data + start + 4);
  int count = 0;
  for (DWORD i = 0; i < tables && count < kRmTtMaxTables; ++i) {
    const DWORD entry = start + 12 + 16 * i;
    // A directory cut off by the end of the data keeps the tables read so far. Whether they
    // suffice is decided by the checks after the loop.
    if (!Inside(entry, 16, size)) break;
    const DWORD tag = RmBeDword(data + entry);
    const DWORD offset = RmBeDword(data + entry + 8), length = RmBeDword(data + entry + 12);
    // A table outside the data, or a second table of one tag, is not taken.
    if (!Collected(tag) || !Inside(offset, length, size)) continue;
    bool twice = false;
    for (int t = 0; t < count; ++t) twice = twice || info->tables[t].tag == tag;
    if (twice) continue;
    info->tables[count++] = {tag, data + offset, length};
  }
  info->tables[count].tag = kRmTtEndTag;
  // A missing or short maxp, hhea or head gives -1, but the tables collected and the other fields
  // stay filled in.
  int result = 0;
  DWORD length = 0;
  const BYTE* table = nullptr;
  if (RmTtFindTable(nullptr, info, RmTag("maxp"), &length, &table) == 0 && length >= 6)
    info->glyph_count = RmBeWord(table + 4);
  else
    result = -1;
  if (RmTtFindTable(nullptr, info, RmTag("hhea"), &length, &table) == 0 && length >= 36)
    info->h_metrics = RmBeWord(table + 34);
  else
    result = -1;
  if (RmTtFindTable(nullptr, info, RmTag("head"), &length, &table) == 0 && length >= 52)
    info->long_loca = RmBeWord(table + 50);
  else
    result = -1;
  return result;
}

int RmLoadTrueTypeTables(RmPDEV*, FONTOBJ* font, const WCHAR* face, RmTtFontInfo* info) {
  if (!font || !info) return -1;
  ULONG size = 0;
  // The engine returns null when it has no TrueType file for the font. The info is then emptied
  // just as RmTtReadTables does on failure.
  const auto* data = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
  if (!data) {
    std::memset(info, 0, sizeof(*info));
    info->tables[0].tag = kRmTtEndTag;
    return -1;
  }
  return RmTtReadTables(data, size, face, info);
}

// Both outputs are optional and are cleared first, so after -1 they hold 0 and null. A table of
// length 0 still counts as found.
int RmTtFindTable(RmPDEV*, const RmTtFontInfo* info, DWORD tag, DWORD* length, const BYTE** data) {
  if (length) *length = 0;
  if (data) *data = nullptr;
  if (!info) return -1;
  for (int i = 0; i <= kRmTtMaxTables && info->tables[i].tag != kRmTtEndTag; ++i) {
    if (info->tables[i].tag != tag) continue;
    if (length) *length = info->tables[i].length;
    if (data) *data = info->tables[i].data;
    return 0;
  }
  return -1;
}

int RmTtReadGlyphCount(RmPDEV* pdev, RmTtFontInfo* info) {
  DWORD length = 0;
  const BYTE* maxp = nullptr;
  if (RmTtFindTable(pdev, info, RmTag("maxp"), &length, &maxp) != 0 || length < 6) {
    // The lookup also fails for a null info, hence the check before the count is cleared.
    if (info) info->glyph_count = 0;
    return -1;
  }
  info->glyph_count = RmBeWord(maxp + 4);
  return 0;
}

// `tags` needs room for 8 entries. Both lists are in ascending tag order, the order a TrueType
// directory requires. The short one leaves out hhea and hmtx, whose values each glyph then carries
// itself.
int RmTtHeaderTags(RmPDEV* pdev, DWORD* tags, bool* without_metrics) {
  const bool without = WithoutMetrics(pdev);
  if (without_metrics) *without_metrics = without;
  static constexpr DWORD kFull[] = {RmTag("cvt "), RmTag("fpgm"), RmTag("gdir"), RmTag("head"),
                                    RmTag("hhea"), RmTag("hmtx"), RmTag("maxp"), RmTag("prep")};
  static constexpr DWORD kShort[] = {RmTag("cvt "), RmTag("fpgm"), RmTag("gdir"),
                                     RmTag("head"), RmTag("maxp"), RmTag("prep")};
  const DWORD* list = without ? kShort : kFull;
  const int count = without ? 6 : 8;
  for (int i = 0; i < count; ++i) tags[i] = list[i];
  return count;
}

// Writes the GT segment: two id bytes, a 4-byte size, then a TrueType file image with directory
// and tables. `b` must be computed as in RmXlDownloadFontHeader, from the same tags, because the
// copies below are not checked against it.
int RmTtBuildGtSegment(RmPDEV* pdev, const RmTtFontInfo* info, DWORD b, BYTE* out, const DWORD* tags, int count) {
  std::memset(out, 0, b);
  out[0] = 'G';
  out[1] = 'T';
  RmPutBeDword(out + 2, b - 6);
  BYTE* sfnt = out + 6;
  WORD power = 1, log = 0;
  // Finds the largest power of two not above `count`, for the directory's binary search fields. 6
  // tables give power 4 and log 2, so the fields are 64, 2 and 32; 8 tables give 128, 3 and 0.
  while (power * 2 <= count) {
    power = static_cast<WORD>(power * 2);
    ++log;
  }
  RmPutBeDword(sfnt, info->version);
  RmPutBeWord(sfnt + 4, static_cast<WORD>(count));
  RmPutBeWord(sfnt + 6, static_cast<WORD>(16 * power));
  RmPutBeWord(sfnt + 8, log);
  RmPutBeWord(sfnt + 10, static_cast<WORD>(16 * count - 16 * power));
  BYTE* entry = sfnt + 12;
  // Offsets count from the image's start, after the 6 segment bytes. With 8 tags the first table
  // lies at 16 * 8 + 12 = 140.
  DWORD offset = 16 * static_cast<DWORD>(count) + 12;
  for (int i = 0; i < count; ++i) {
    // The glyph directory is not copied from the font. Its entry has only the tag, with checksum,
    // offset and length zero, since the outlines are sent separately.
    if (tags[i] == RmTag("gdir")) {
      RmPutBeDword(entry, tags[i]);
      entry += 16;
      continue;
    }
    DWORD length = 0;
    const BYTE* table = nullptr;
    if (RmTtFindTable(pdev, info, tags[i], &length, &table) != 0) continue;
    RmPutBeDword(entry, tags[i]);
    RmPutBeDword(entry + 4, RmTtChecksum(table, length));
    RmPutBeDword(entry + 8, offset);
    RmPutBeDword(entry + 12, length);
    if (length) std::memcpy(sfnt + offset, table, length);
    offset += Padded(length);
    entry += 16;
  }
  return 0;
}

int RmXlDownloadFontHeader(RmPDEV* pdev, DWORD characters, const RmRunFont* run, RmTtFontInfo* info) {
  if (!pdev || !run || !info || characters > 0xFFFF) return -1;
  DWORD tags[8];
  const int n = RmTtHeaderTags(pdev, tags, nullptr);
  unsigned long long data_bytes = 0;
  for (int i = 0; i < n; ++i) {
    DWORD length = 0;
    if (tags[i] != RmTag("gdir") && RmTtFindTable(pdev, info, tags[i], &length, nullptr) == 0)
      data_bytes += Padded(length);
  }
  // 18 is the 6-byte segment head plus the 12-byte directory header. With 8 tags and 1000 bytes of
  // padded tables, b is 1000 + 128 + 18 = 1146.
  const unsigned long long b = data_bytes + 16ull * static_cast<unsigned>(n) + 18;
  if (b + 14 > 0x7FFFFFFF) return -1;
  const WORD name_length = static_cast<WORD>(strnlen(run->font_name, kRmFontNameMax));
  if (RmXlBeginFontHeader(pdev, name_length, run->font_name) != 0) return -1;
  // The 14 bytes beyond the segment are the 8-byte font header in front and the 6-byte closing
  // segment behind: the id FF FF and a size of zero, left from the initial fill.
  std::vector<BYTE> header(static_cast<std::size_t>(b) + 14, 0);
  RmPutBeWord(&header[2], run->symbol_set);
  header[4] = 1;  // TrueType scaling
  RmPutBeWord(&header[6], static_cast<WORD>(characters));
  RmTtBuildGtSegment(pdev, info, static_cast<DWORD>(b), &header[8], tags, n);
  header[8 + b] = 0xFF;
  header[8 + b + 1] = 0xFF;
  int r = RmXlReadFontHeader(pdev, static_cast<DWORD>(header.size()), header.data());
  // The end operator is written even when sending the header data failed. Either failure gives -1.
  r |= RmStreamPutByte(pdev, kOpEndFontHeader);
  return r ? -1 : 0;
}

// Looks up an outline through loca, where a glyph's data ends at the next glyph's offset. Equal
// offsets mean an empty glyph, which succeeds with length 0.
int RmTtLocateGlyph(const RmTtFontInfo* info, WORD glyph, const BYTE** data, DWORD* length, bool* composite) {
  if (data) *data = nullptr;
  if (length) *length = 0;
  if (composite) *composite = false;
  DWORD loca_length = 0, glyf_length = 0;
  const BYTE* loca = nullptr;
  const BYTE* glyf = nullptr;
  if (RmTtFindTable(nullptr, info, RmTag("loca"), &loca_length, &loca) != 0 ||
      RmTtFindTable(nullptr, info, RmTag("glyf"), &glyf_length, &glyf) != 0)
    return -1;
  DWORD offset, end;
  const DWORD g = glyph;
  if (info->long_loca) {
    // Two neighbouring entries are read, so both must lie inside loca. This check also rejects
    // glyph ids beyond the font's last glyph.
    if (!Inside(4 * g, 8, loca_length)) return -1;
    offset = RmBeDword(loca + 4 * g);
    end = RmBeDword(loca + 4 * g + 4);
  } else {
    if (!Inside(2 * g, 4, loca_length)) return -1;
    // The short format stores half the byte offset: entries 10 and 30 mean bytes 20 to 60 of glyf.
    offset = 2u * RmBeWord(loca + 2 * g);
    end = 2u * RmBeWord(loca + 2 * g + 2);
  }
  if (end < offset || !Inside(offset, end - offset, glyf_length)) return -1;
  const DWORD bytes = end - offset;
  // Every glyph with an outline starts with its 10-byte header.
  if (bytes && bytes < 10) return -1;
  if (data) *data = glyf + offset;
  if (length) *length = bytes;
  // A negative contour count in the first word marks a composite glyph.
  if (composite) *composite = bytes && static_cast<SHORT>(RmBeWord(glyf + offset)) < 0;
  return 0;
}

int RmTtHorizontalMetrics(const RmTtFontInfo* info, WORD glyph, WORD* advance, SHORT* bearing) {
  DWORD length = 0;
  const BYTE* hmtx = nullptr;
  if (RmTtFindTable(nullptr, info, RmTag("hmtx"), &length, &hmtx) != 0) return -1;
  const DWORD metrics = info->h_metrics;
  DWORD advance_at, bearing_at;
  // With no count of full metrics, every glyph uses the first entry of hmtx.
  if (metrics == 0) {
    advance_at = 0;
    bearing_at = 2;
  } else if (glyph < metrics || metrics == info->glyph_count) {
    advance_at = 4u * glyph;
    bearing_at = advance_at + 2;
  } else {
    // Glyphs past the full 4-byte entries share the last advance and have only a 2-byte bearing.
    // With 3 metrics, glyph 5 takes its advance at byte 8 and its bearing at 4 * 3 + 2 * 2 = 16,
    // which is 2 * (3 + 5).
    advance_at = 4 * (metrics - 1);
    bearing_at = 2 * (metrics + glyph);
  }
  if (!Inside(advance_at, 2, length) || !Inside(bearing_at, 2, length)) return -1;
  if (advance) *advance = RmBeWord(hmtx + advance_at);
  if (bearing) *bearing = static_cast<SHORT>(RmBeWord(hmtx + bearing_at));
  return 0;
}

// Asks the plugin for the keyword on each call. RmXlDownloadRunGlyph takes the answer from the
// caller instead.
int RmXlDownloadGlyph(RmPDEV* pdev, WORD glyph, WORD code, const RmRunFont* run, const RmTtFontInfo* info) {
  if (!pdev || !info) return -1;
  return RmXlDownloadRunGlyph(pdev, glyph, code, run, info, WithoutMetrics(pdev));
}

int RmXlDownloadRunGlyph(RmPDEV* pdev, WORD glyph, WORD code, const RmRunFont* run, const RmTtFontInfo* info,
                         bool without_metrics) {
  if (!pdev || !info) return -1;
  std::vector<WORD> seen;
  // The flag passes on unchanged although the parameter is called with_metrics: when the font
  // header goes without hhea and hmtx, each character must bring its own bearing and advance.
  return DownloadGlyph(pdev, glyph, code, run, info, 0, &seen, without_metrics);
}
