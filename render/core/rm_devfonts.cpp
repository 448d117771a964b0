/*
 * Turns the printer's resident font records into the data the graphics engine asks for.
 * RmInitDeviceFonts runs first: it counts the records, has RmBuildGlyphSet pack each resident one
 * into a single heap block (widths, IFIMETRICS, kerning pairs, record copy), and fills the
 * device-font list with entries for the wider set. RmQueryFontTree and RmQueryFontData then answer
 * from those blocks by 1-based face number, and RmGetDefaultDeviceFont picks from the list. The
 * two glyph sets are shared by the whole process, made on first request under an optional lock and
 * kept until RmFreeGlyphSets.
 */
#include "render/core/rm_devfonts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/memory.h"
#include "render/core/rm_base.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_bytes.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_lifecycle.h"
#include "render/core/rm_settings.h"
#include "render/core/text/rm_font_subst.h"

namespace {

// --- The PCL font names ------------------------------------------------------------

struct NameSpec {
  // Goes into both the face and the family column of the public table; CopyName keeps at most 31
  // characters.
  const char16_t* face;
  const char16_t* key;  // null: the face
};
// The list must fill all kRmDeviceFontNameRows rows: a row left out would have a null face, which
// CopyName dereferences when the table is built.
constexpr NameSpec kNames[kRmDeviceFontNameRows] = {
    {u"Albertus XBd", u"Albertus Extra Bold"},
    {u"Albertus Md", u"Albertus Medium"},
    {u"AntiqueOlv", u"Antique Olive"},
    {u"AntiqueOlv Bd", u"Antique Olive Bd"},
    {u"AntiqueOlv It", u"Antique Olive It"},
    {u"Arial", nullptr},
    {u"Arial Bd", nullptr},
    {u"Arial BdIt", u"Arial Bd It"},
    {u"Arial Italic", u"Arial It"},
    {u"ITC A G Go Bk", u"AvantGarde Bk"},
    {u"ITC A G Go BkOb", u"AvantGarde Bk Obl"},
    {u"ITC A G Go Dm", u"AvantGarde Demi"},
    {u"ITC A G Go DmOb", u"AvantGarde Demi Obl"},
    {u"ITCBookmanDm", u"Bookman Demi"},
    {u"ITCBookmanDm It", u"Bookman Demi It"},
    {u"ITCBookman Lt", u"Bookman Light"},
    {u"ITCBookman LtIt", u"Bookman Light It"},
    {u"CG Omega", nullptr},
    {u"CG Omega Bd", nullptr},
    {u"CG Omega BdIt", u"CG Omega Bd It"},
    {u"CG Omega It", nullptr},
    {u"CG Times", nullptr},
    {u"CG Times Bd", nullptr},
    {u"CG Times BdIt", u"CG Times Bd It"},
    {u"CG Times It", nullptr},
    {u"Clarendon Cd", u"Clarendon Condensed"},
    {u"Coronet", nullptr},
    {u"Courier", nullptr},
    {u"Courier Bd", nullptr},
    {u"Courier BdIt", u"Courier Bd It"},
    {u"Courier Italic", u"Courier It"},
    {u"CourierPS", nullptr},
    {u"CourierPS Bd", nullptr},
    {u"CourierPS BdOb", u"CourierPS Bd Obl"},
    {u"CourierPS Ob", u"CourierPS Obl"},
    {u"GaramondAntiqua", u"Garamond Antiqua"},
    {u"Garamond Hlb", u"Garamond Halbfett"},
    {u"Garamond Krsv", u"Garamond Kursiv"},
    {u"GaramondKrsvHlb", u"Garamond Kurs Halb"},
    {u"Helvetica", nullptr},
    {u"Helvetica Bd", nullptr},
    {u"Helvetica BdOb", u"Helvetica Bd Obl"},
    {u"HelveticaNr", u"Helvetica-Narrow"},
    {u"HelveticaNr Bd", u"Helvetica-Narrow Bd"},
    {u"HelveticaNrBdOb", u"Helvetica-Narrow Bd Obl"},
    {u"HelveticaNr Ob", u"Helvetica-Narrow Obl"},
    {u"Helvetica Ob", u"Helvetica Obl"},
    {u"LetterGothic", u"Letter Gothic"},
    {u"LetterGothic Bd", u"Letter Gothic Bd"},
    {u"LetterGothic It", u"Letter Gothic It"},
    {u"Marigold", nullptr},
    {u"N C Schbk Bd", u"NewCenturySchlbk Bd"},
    {u"N C Schbk BdIt", u"NewCenturySchlbk Bd It"},
    {u"N C Schbk It", u"NewCenturySchlbk It"},
    {u"N C Schbk Roman", u"NewCenturySchlbk Rm"},
    {u"Palatino Roman", u"Palatino"},
    {u"Palatino Bd", nullptr},
    {u"Palatino BdIt", u"Palatino Bd It"},
    {u"Palatino It", nullptr},
    {u"Symbol", nullptr},
    {u"SymbolPS", nullptr},
    {u"Times Bd", nullptr},
    {u"Times BdIt", u"Times Bd It"},
    {u"Times It", nullptr},
    {u"Times New", u"Times New Roman"},
    {u"Times New Bd", u"Times New Roman Bd"},
    {u"Times New BdIt", u"Times New Roman Bd It"},
    {u"Times New It", u"Times New Roman It"},
    {u"Times Roman", u"Times Rm"},
    {u"Univers Bd", nullptr},
    {u"Univers BdIt", u"Univers Bd It"},
    {u"Univers BdCd", u"Univers Condensed Bd"},
    {u"Univers BdCdIt", u"Univers Condensed Bd It"},
    {u"Univers MdCd", u"Univers Condensed Md"},
    {u"Univers MdCdIt", u"Univers Condensed Md It"},
    {u"Univers Md", nullptr},
    {u"Univers MdIt", u"Univers Md It"},
    {u"Wingdings", nullptr},
    {u"ZapfC MdIt", u"ZapfChancery"},
    {u"ZapfDingbats", nullptr},
};

// Copies up to 31 characters and then the terminator, so `out` needs room for 32. Longer text is
// cut without notice.
void CopyName(WCHAR* out, const char16_t* text) {
  std::size_t n = 0;
  for (; text[n] && n < 31; ++n) out[n] = text[n];
  out[n] = 0;
}

// --- Reading the record ------------------------------------------------------------

// Block offsets of the record's fixed fields.
constexpr DWORD kAspectYAt = 10, kAspectXAt = 12, kAscentAt = 14, kSecondAt = 16, kThirdAt = 18;
constexpr DWORD kItalicAt = 20, kUnderlineAt = 21, kStrikeOutAt = 22, kWeightAt = 23, kCharsetAt = 25;
// The default and break characters are stored relative to the first character, not as codes. With
// a first character of 32, a stored break value of 0 means code 32.
constexpr DWORD kPitchFamilyAt = 30, kAverageAt = 31, kMaximumAt = 33, kFirstAt = 35, kLastAt = 36;
// These three fields hold stored offsets, not data, so they have to go through RecordView::Offset
// before use.
constexpr DWORD kDefaultAt = 37, kBreakAt = 38, kMetricsAt = 59, kWidthsAt = 63, kKerningAt = 71;

// Reads of a record: fixed fields by block offset, stored offsets from
// byte 6; nothing outside the record is read.
class RecordView {
 public:
  // The view keeps the pointer without copying, so the record must outlive it.
  RecordView(const BYTE* data, DWORD size) : data_(data), size_(size) {}
  // A read past the end yields 0, as do U16 and S16. Callers therefore see a field that is out of
  // range the same way as one stored as 0.
  BYTE U8(DWORD at) const { return at < size_ ? data_[at] : 0; }
  WORD U16(DWORD at) const { return at + 2 <= size_ ? static_cast<WORD>(data_[at] | (data_[at + 1] << 8)) : 0; }
  SHORT S16(DWORD at) const { return static_cast<SHORT>(U16(at)); }
  // A stored offset (low 16 bits) as a block offset, 0 for none.
  DWORD Offset(DWORD at) const {
    // Stored offsets count from byte 6 of the block, so a stored 81 is block offset 87. A stored 0
    // stays 0 and means the item is absent.
    const WORD value = U16(at);
    return value ? value + 6u : 0;
  }
  // Compares by subtraction, after checking `at`, so a large `bytes` cannot wrap the sum around
  // and pass.
  bool Holds(DWORD at, DWORD bytes) const { return at <= size_ && bytes <= size_ - at; }
  // Unlike the reads above, this does no range check; call Holds for the whole span first.
  const BYTE* At(DWORD at) const { return data_ + at; }
  // The terminated text at a stored offset, empty when it leaves the record.
  std::string Text(DWORD at) const {
    const DWORD start = Offset(at);
    if (!start || start >= size_) return {};
    // The terminator has to lie inside the record, otherwise building the string would run on past
    // its end.
    const void* end = std::memchr(data_ + start, 0, size_ - start);
    if (!end) return {};
    return std::string(reinterpret_cast<const char*>(data_ + start));
  }

 private:
  const BYTE* data_;
  DWORD size_;
};

// Double-byte character sets are handled apart in two places: the fallback widths are halved, and
// a fixed-pitch font is not declared constant-width.
bool IsDbcsCharset(BYTE charset) {
  return charset == SHIFTJIS_CHARSET || charset == HANGUL_CHARSET || charset == GB2312_CHARSET ||
         charset == CHINESEBIG5_CHARSET;
}

WCHAR Cp1252(BYTE byte) { return RmWidenCp1252(byte); }

// Fills all 256 advance widths, indexed by character code. Negative widths are stored as 0, since
// the table is unsigned.
void FillWidthTable(const RecordView& r, WORD* widths) {
  const DWORD table = r.Offset(kWidthsAt);
  const BYTE first = r.U8(kFirstAt), last = r.U8(kLastAt);
  if (table) {
    // The default character is an index from the first character, as the width table is, so it
    // addresses the table directly. Its width goes to every code outside first..last.
    const SHORT fallback = r.S16(table + 2u * r.U8(kDefaultAt));
    std::fill(widths, widths + 256, static_cast<WORD>(std::max<SHORT>(fallback, 0)));
    // The counter is an int because a BYTE would wrap at 255 and never end when the last character
    // is 255. If last is below first, only the fallback widths remain.
    for (int code = first; code <= last; ++code)
      widths[code] = static_cast<WORD>(std::max<SHORT>(r.S16(table + 2u * (code - first)), 0));
    return;
  }
  // Without a width table each code gets the maximum width. For double-byte sets that is halved,
  // because the table covers single bytes: a maximum of 1000 gives 500.
  WORD maximum = r.U16(kMaximumAt);
  if (IsDbcsCharset(r.U8(kCharsetAt))) maximum /= 2;
  std::fill(widths, widths + 256, maximum);
}

// The code page of a record's character set (1 and 2 count as 0).
UINT CodePageOf(BYTE charset) {
  if (charset == DEFAULT_CHARSET || charset == SYMBOL_CHARSET) charset = ANSI_CHARSET;
  CHARSETINFO info{};
  // With TCI_SRCCHARSET the character set value itself is passed in the pointer argument, hence
  // the cast. If the system does not know the set, 1252 is used.
  if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<std::uintptr_t>(charset)), &info, TCI_SRCCHARSET))
    return 1252;
  return info.ciACP;
}

// Converts one byte by itself; one that does not yield exactly one character keeps its own value.
WCHAR Widen(BYTE byte, UINT code_page) {
  WCHAR wide = 0;
  const char c = static_cast<char>(byte);
  return MultiByteToWideChar(code_page, 0, &c, 1, &wide, 1) == 1 ? wide : byte;
}

// The table is a 2-byte count followed by 4-byte entries: first byte, second byte, signed 16-bit
// amount. `out` needs count + 1 elements, because a zeroed pair is written last to end the list.
// The caller has already checked that the table lies in the record.
void ConvertKerningPairs(const RecordView& r, DWORD table, WORD count, FD_KERNINGPAIR* out) {
  const UINT code_page = CodePageOf(r.U8(kCharsetAt));
  for (WORD i = 0; i < count; ++i) {
    const DWORD entry = table + 2 + 4u * i;
    out[i].wcFirst = Widen(r.U8(entry), code_page);
    out[i].wcSecond = Widen(r.U8(entry + 1), code_page);
    out[i].fwdKern = r.S16(entry + 2);
  }
  out[count] = FD_KERNINGPAIR{};
}

// Names are widened as code page 1252, whatever character set the record declares; only kerning
// characters use the record's own code page.
std::u16string Widen(const std::string& text) {
  std::u16string wide;
  for (char c : text) wide += Cp1252(static_cast<BYTE>(c));
  return wide;
}

// The IFIMETRICS, its names and simulations at `out` (room for `room`
// bytes); false when they do not fit.
bool BuildIfiMetrics(const RecordView& r, const BYTE* metrics, const WORD* widths, const std::u16string& face,
                     const std::u16string& family, WORD kern_count, BYTE* out, DWORD room) {
  // Reads a signed little-endian word of the block's metrics copy. That copy is all zero when the
  // record has no usable metrics, so the fields taken from it are then 0.
  auto metric = [&](int at) { return static_cast<SHORT>(metrics[at] | (metrics[at + 1] << 8)); };
  // Capping both names at 32 characters bounds the space for names to (33 + 33 + 1) * 2 = 134
  // bytes.
  const std::u16string face_name = face.substr(0, 32), family_name = family.substr(0, 32);
  // Room for face, family and one empty string, each with its terminator. Two names of 7
  // characters take (8 + 8 + 1) * 2 = 34 bytes.
  DWORD names = static_cast<DWORD>((face_name.size() + 1 + family_name.size() + 1 + 1) * sizeof(WCHAR));
  // Rounded up to a multiple of 4 to align the FONTSIM that follows the names.
  const DWORD sim_at = (static_cast<DWORD>(sizeof(IFIMETRICS)) + names + 3) & ~3u;
  const DWORD total = sim_at + sizeof(FONTSIM) + 3 * sizeof(FONTDIFF);
  if (total > room) return false;
  // The zero fill comes after the size check and before any field is set. It also supplies the
  // name terminators, which the copies below leave out.
  std::memset(out, 0, total);
  auto* ifi = reinterpret_cast<IFIMETRICS*>(out);
  ifi->cjThis = total;
  ifi->dpwszFaceName = sizeof(IFIMETRICS);
  ifi->dpwszFamilyName = static_cast<PTRDIFF>(sizeof(IFIMETRICS) + (face_name.size() + 1) * sizeof(WCHAR));
  // Style and unique name share the single zero character after the family name, so both read as
  // empty.
  ifi->dpwszStyleName = ifi->dpwszUniqueName =
      static_cast<PTRDIFF>(ifi->dpwszFamilyName + (family_name.size() + 1) * sizeof(WCHAR));
  std::memcpy(out + ifi->dpwszFaceName, face_name.c_str(), face_name.size() * sizeof(WCHAR));
  std::memcpy(out + ifi->dpwszFamilyName, family_name.c_str(), family_name.size() * sizeof(WCHAR));
  ifi->dpFontSim = static_cast<PTRDIFF>(sim_at);

  const BYTE charset = r.U8(kCharsetAt);
  const BYTE pitch_family = r.U8(kPitchFamilyAt);
  // In the record a low nibble of 0 means fixed pitch, while the engine expects FIXED_PITCH or
  // VARIABLE_PITCH there. So 0x30 becomes 0x31 and 0x21 becomes 0x22.
  const bool fixed = (pitch_family & 0x0F) == 0;
  ifi->jWinCharSet = charset;
  ifi->jWinPitchAndFamily = static_cast<BYTE>((pitch_family & 0xF0) | (fixed ? FIXED_PITCH : VARIABLE_PITCH));
  const WORD weight = r.U16(kWeightAt);
  // A weight of 0 or above 1000 is replaced by FW_NORMAL (400).
  ifi->usWinWeight = weight == 0 || weight > 1000 ? FW_NORMAL : weight;
  ifi->flInfo = FM_INFO_ARB_XFORMS | FM_INFO_NOT_CONTIGUOUS | FM_INFO_RIGHT_HANDED;
  // A fixed-pitch double-byte font has cells of two widths, so it gets the DBCS flag instead of
  // FM_INFO_CONSTANT_WIDTH. RmQueryFontData reads both flags again for the leading and for lD.
  if (fixed && IsDbcsCharset(charset))
    ifi->flInfo |= FM_INFO_OPTICALLY_FIXED_PITCH | FM_INFO_DBCS_FIXED_PITCH;
  else if (fixed)
    ifi->flInfo |= FM_INFO_OPTICALLY_FIXED_PITCH | FM_INFO_CONSTANT_WIDTH;
  ifi->fsSelection =
      static_cast<USHORT>((r.U8(kUnderlineAt) ? FM_SEL_UNDERSCORE : 0) | (r.U8(kStrikeOutAt) ? FM_SEL_STRIKEOUT : 0));
  ifi->fsType = 2;
  ifi->fwdUnitsPerEm = 1000;
  ifi->fwdLowestPPEm = metric(8);
  ifi->fwdCapHeight = metric(14);
  ifi->fwdXHeight = metric(16);
  const SHORT ascent = r.S16(kAscentAt);
  const SHORT second = r.S16(kSecondAt);
  // Solves second = ascent + descent - 1000 for the descent, 1000 being the units per em. An
  // ascent of 850 and a second value of 100 give 250.
  const auto descent = static_cast<SHORT>(second - ascent + 1000);
  ifi->fwdWinAscender = ifi->fwdMacAscender = ifi->fwdTypoAscender = ascent;
  ifi->fwdWinDescender = descent;
  // The Windows descender is a positive distance, the Mac and typographic ones are negative: 250
  // and -250.
  ifi->fwdMacDescender = ifi->fwdTypoDescender = static_cast<FWORD>(-descent);
  // The gap is the third value less the second, but not below 0: 150 and 100 give 50.
  ifi->fwdMacLineGap = ifi->fwdTypoLineGap = static_cast<FWORD>(std::max(r.S16(kThirdAt) - second, 0));
  const BYTE first = r.U8(kFirstAt), last = r.U8(kLastAt);
  SHORT average = r.S16(kAverageAt);
  // An average of 0 is replaced by the rounded mean of the widths first..last: two widths summing
  // to 1001 give (1001 + 1) / 2 = 501. The check on last also keeps the divisor from being 0 or
  // negative.
  if (average == 0 && last >= first) {
    long sum = 0;
    for (int code = first; code <= last; ++code) sum += widths[code];
    const long count = last - first + 1;
    average = static_cast<SHORT>((sum + count / 2) / count);
  }
  ifi->fwdAveCharWidth = average;
  // The maximum is never reported below the average, even if the record leaves it 0.
  ifi->fwdMaxCharInc = std::max(r.S16(kMaximumAt), average);
  ifi->fwdSuperscriptYOffset = metric(24);
  ifi->fwdSubscriptYOffset = metric(26);
  ifi->fwdSuperscriptYSize = metric(28);
  ifi->fwdSubscriptYSize = metric(30);
  ifi->fwdUnderscoreSize = metric(34);
  // Puts the underscore half its own thickness below the baseline: a size of 50 gives -25.
  ifi->fwdUnderscorePosition = static_cast<FWORD>(-(metric(34) / 2));
  const SHORT strike = metric(44);
  ifi->fwdStrikeoutSize = metric(46);
  // Values above 880 are quartered, others halved: 900 gives 225 and 600 gives 300.
  ifi->fwdStrikeoutPosition = static_cast<FWORD>(strike > 880 ? strike / 4 : strike / 2);
  ifi->chFirstChar = first;
  ifi->chLastChar = last;
  // Adding the first character turns the stored index into a character code; the sum is kept to a
  // byte.
  ifi->chDefaultChar = static_cast<BYTE>(first + r.U8(kDefaultAt));
  ifi->chBreakChar = static_cast<BYTE>(first + r.U8(kBreakAt));
  if (charset == SHIFTJIS_CHARSET) {
    // Code page 1252 does not apply to Shift-JIS, so fixed characters are used. Byte 0xA5 and
    // U+FF65 are the same character, the halfwidth katakana middle dot.
    ifi->chDefaultChar = 0xA5;
    ifi->chBreakChar = 0x20;
    ifi->wcDefaultChar = 0xFF65;
    ifi->wcBreakChar = 0x20;
    ifi->wcFirstChar = 0;
    ifi->wcLastChar = 0xFFE5;
  } else {
    ifi->wcDefaultChar = Cp1252(ifi->chDefaultChar);
    ifi->wcBreakChar = Cp1252(ifi->chBreakChar);
    // The range covers the whole code page, not just first..last. It comes to 0 through U+2122,
    // the trademark sign, because 1252 does not map in ascending order.
    WCHAR low = 0xFFFF, high = 0;
    for (int b = 0; b < 256; ++b) {
      const WCHAR wide = Cp1252(static_cast<BYTE>(b));
      low = std::min(low, wide);
      high = std::max(high, wide);
    }
    ifi->wcFirstChar = low;
    ifi->wcLastChar = high;
  }
  ifi->ptlBaseline = {1, 0};
  ifi->ptlAspect = {r.U16(kAspectXAt), r.U16(kAspectYAt)};
  ifi->lItalicAngle = metric(22);
  // The caret is upright for angle 0; any other angle gives the same slope of 1 across to 2 up,
  // however large it is.
  ifi->ptlCaret = ifi->lItalicAngle ? POINTL{1, 2} : POINTL{0, 1};
  // The bottom is negative, below the baseline. RmQueryFontData takes its ascender, descender and
  // leading from this box, so the signs matter there.
  ifi->rclFontBox = {0, ifi->fwdWinAscender, ifi->fwdMaxCharInc, -ifi->fwdWinDescender};
  std::memcpy(ifi->achVendId, "Unkn", 4);
  ifi->cKerningPairs = kern_count;
  PANOSE& p = ifi->panose;
  // Weight 400 gives 5 and weight 700 gives 8.
  p.bWeight = static_cast<BYTE>(ifi->usWinWeight / 100 + 1);
  if (fixed) p.bProportion = 9;
  const BYTE family_bits = pitch_family & 0xF0;
  // Runs after the fixed-pitch test, so for FF_MODERN the proportion ends up 3 even if 9 was just
  // set. FF_ROMAN and a family of 0 match no branch and leave the values as they are.
  if (family_bits == FF_SWISS) {
    p.bSerifStyle = 11;
  } else if (family_bits == FF_MODERN) {
    p.bProportion = 3;
  } else if (family_bits == FF_SCRIPT) {
    p.bFamilyType = 3;
  } else if (family_bits == FF_DECORATIVE) {
    p.bFamilyType = 4;
  } else if (family_bits > FF_ROMAN) {
    p.bFamilyType = 1;
    p.bSerifStyle = 1;
  }

  auto* sim = reinterpret_cast<FONTSIM*>(out + sim_at);
  // These offsets count from the FONTSIM itself, not from the IFIMETRICS. Their order (bold,
  // italic, bold italic) must match the diffs array filled at the end.
  sim->dpBold = sizeof(FONTSIM);
  sim->dpItalic = sizeof(FONTSIM) + sizeof(FONTDIFF);
  sim->dpBoldItalic = sizeof(FONTSIM) + 2 * sizeof(FONTDIFF);
  // Starts from the font's own values, so each simulation states only what it changes.
  FONTDIFF plain{};
  plain.bWeight = p.bWeight;
  plain.usWinWeight = ifi->usWinWeight;
  plain.fsSelection = ifi->fsSelection;
  plain.fwdAveCharWidth = ifi->fwdAveCharWidth;
  plain.fwdMaxCharInc = ifi->fwdMaxCharInc;
  plain.ptlCaretSlope = ifi->ptlCaret;
  FONTDIFF bold = plain;
  bold.bWeight = static_cast<BYTE>(bold.bWeight + 1);
  bold.fsSelection |= FM_SEL_BOLD;
  // Simulated bold is 300 heavier and one unit wider: a 400 font is reported as 700.
  bold.usWinWeight = static_cast<USHORT>(bold.usWinWeight + 300);
  bold.fwdAveCharWidth = static_cast<FWORD>(bold.fwdAveCharWidth + 1);
  bold.fwdMaxCharInc = static_cast<FWORD>(bold.fwdMaxCharInc + 1);
  FONTDIFF italic = plain;
  italic.fsSelection |= FM_SEL_ITALIC;
  italic.ptlCaretSlope = {1, 3};
  // Copied from bold, not plain, so it inherits the heavier weight and wider advances.
  FONTDIFF bold_italic = bold;
  bold_italic.fsSelection |= FM_SEL_ITALIC;
  bold_italic.ptlCaretSlope = {1, 3};
  auto* diffs = reinterpret_cast<FONTDIFF*>(out + sim_at + sizeof(FONTSIM));
  diffs[0] = bold;
  diffs[1] = italic;
  diffs[2] = bold_italic;
  return true;
}

// Text that does not parse as hexadecimal counts as 0.
DWORD HexValue(const std::string& text) {
  DWORD value = 0;
  return RmParseHexText(text.c_str(), &value) ? value : 0;
}

// The face text of a record.
std::string FaceText(const RecordView& r) { return r.Text(45); }
std::string IdText(const RecordView& r) { return r.Text(79); }

// --- Process-wide glyph sets ---------------------------------------------------------

CRITICAL_SECTION* g_glyph_lock = nullptr;
FD_GLYPHSET* g_default_glyphs = nullptr;
FD_GLYPHSET* g_shiftjis_glyphs = nullptr;

// Holds the glyph-set lock for its scope and does nothing when none is set. The destructor reads
// the global again, so the lock must not be replaced while a hold is alive.
class GlyphLockHold {
 public:
  GlyphLockHold() {
    if (g_glyph_lock) EnterCriticalSection(g_glyph_lock);
  }
  GlyphLockHold(const GlyphLockHold&) = delete;
  GlyphLockHold& operator=(const GlyphLockHold&) = delete;
  ~GlyphLockHold() {
    if (g_glyph_lock) LeaveCriticalSection(g_glyph_lock);
  }
};

// The glyph set of resource 6 (type 260): {size, flags, glyph count, run
// count}, the runs {first character, glyph count, 4 bytes}, then the handles
// of all runs.  Null when it is missing or does not hold what it says.
FD_GLYPHSET* ShiftJisGlyphSet() {
  ULONG size = 0;
  const auto* data = static_cast<const BYTE*>(EngFindResource(RmGetResourceModule(), 6, 260, &size));
  if (!data || size < 16) return nullptr;
  const DWORD flags = RmGetDword(data + 4), glyphs = RmGetDword(data + 8), runs = RmGetDword(data + 12);
  // These limits keep the sums below in range: at most 65535 runs of at most 65535 glyphs still
  // total less than 2^32.
  if (runs == 0 || runs > 0xFFFF || glyphs > 0x10000) return nullptr;
  // Computed in 64 bits before anything is read past the 16-byte header. Two runs with 8 glyphs
  // need 16 + 16 + 32 = 64 bytes.
  const unsigned long long needed = 16ull + 8ull * runs + 4ull * glyphs;
  if (needed > size) return nullptr;
  DWORD counted = 0;
  // The run counts must add up to the stated glyph count, or the handle pointers set below would
  // leave the handle array.
  for (DWORD i = 0; i < runs; ++i) counted += data[16 + 8 * i + 2] | (data[16 + 8 * i + 3] << 8);
  if (counted != glyphs) return nullptr;
  // The in-memory runs are larger than the 8-byte stored ones, since each WCRUN holds a pointer;
  // the handles follow the last run in the same allocation.
  const std::size_t header = offsetof(FD_GLYPHSET, awcrun) + runs * sizeof(WCRUN);
  const std::size_t total = header + glyphs * sizeof(HGLYPH);
  // The caller owns the result. It becomes g_shiftjis_glyphs and is released with EngFreeMem in
  // RmFreeGlyphSets.
  auto* set = static_cast<FD_GLYPHSET*>(EngAllocMem(FL_ZERO_MEMORY, static_cast<ULONG>(total), 0));
  if (!set) return nullptr;
  set->cjThis = static_cast<ULONG>(total);
  set->flAccel = flags;
  set->cGlyphsSupported = glyphs;
  set->cRuns = runs;
  auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + header);
  const BYTE* source = data + 16 + 8 * runs;
  DWORD at = 0;
  for (DWORD i = 0; i < runs; ++i) {
    const BYTE* run = data + 16 + 8 * i;
    set->awcrun[i].wcLow = static_cast<WCHAR>(run[0] | (run[1] << 8));
    set->awcrun[i].cGlyphs = static_cast<USHORT>(run[2] | (run[3] << 8));
    // Each run points at its own stretch of the shared handle array: runs of 3 and 5 glyphs start
    // at handles 0 and 3.
    set->awcrun[i].phg = handles + at;
    at += set->awcrun[i].cGlyphs;
  }
  for (DWORD i = 0; i < glyphs; ++i) handles[i] = RmGetDword(source + 4 * i);
  return set;
}

// Rounds a 28.4 value to a whole pixel, with halves going up: 23 becomes 16 and 24 becomes 32.
LONG Round16(LONG value) { return (value + 8) & ~15; }

// a * b / c with a 64-bit product, halves rounded away from zero: 5 * 1 / 2 gives 3 and -5 * 1 / 2
// gives -3. A divisor of 0 returns -1.
LONG MulDivRound(LONG a, LONG b, LONG c) {
  if (c == 0) return -1;
  const long long product = static_cast<long long>(a) * b;
  const long long half = (c > 0 ? c : -c) / 2;
  long long q = product >= 0 ? (product + half) / c : (product - half) / c;
  return static_cast<LONG>(q);
}

// The length of a transformed vector (28.4 in and out).
LONG Length(LONG x, LONG y) { return static_cast<LONG>(RmIntHypot(x, y)); }

}  // namespace

WCHAR RmWidenCp1252(BYTE byte) {
  // The code page's table never changes: every byte is converted once.
  static const std::array<WCHAR, 256> table = [] {
    std::array<WCHAR, 256> made{};
    for (int b = 0; b < 256; ++b) {
      WCHAR wide = 0;
      const char c = static_cast<char>(b);
      // A failed conversion and the replacement character U+FFFD both count as undefined, and the
      // byte then keeps its own value.
      const bool converted = MultiByteToWideChar(1252, 0, &c, 1, &wide, 1) == 1 && wide != 0xFFFD;
      made[static_cast<std::size_t>(b)] = converted ? wide : static_cast<WCHAR>(b);
    }
    return made;
  }();
  return table[byte];
}

// Built on the first call and kept for the life of the process, so callers can hold the pointer
// but must not free it. Rows without a key of their own are found by their face.
const RmDeviceFontNameRow* RmDeviceFontNameTable() {
  static const auto table = [] {
    static RmDeviceFontNameRow rows[kRmDeviceFontNameRows] = {};
    for (DWORD i = 0; i < kRmDeviceFontNameRows; ++i) {
      CopyName(rows[i].face, kNames[i].face);
      CopyName(rows[i].family, kNames[i].face);
      CopyName(rows[i].key, kNames[i].key ? kNames[i].key : kNames[i].face);
    }
    return rows;
  }();
  return table;
}

// Everything goes into one allocation, so a single HeapFree releases a font. Order matters:
// metrics and widths are filled before BuildIfiMetrics reads them, and the record is copied in
// before the reader is opened on it.
RmDeviceFontBlock* RmBuildGlyphSet(RmPDEV* pdev, const BYTE* record, DWORD size) {
  if (!pdev || !pdev->heap || !record || size < kRmFontRecordHeaderSize) return nullptr;
  const RecordView r(record, size);
  const DWORD kerning = r.Offset(kKerningAt);
  // A kerning offset that points outside the record counts as no pairs, while a count that
  // overruns the record fails the whole font below.
  WORD pairs = kerning && r.Holds(kerning, 2) ? r.U16(kerning) : 0;
  if (pairs && !r.Holds(kerning + 2, 4u * pairs)) return nullptr;  // a table that leaves the record
  // Each pair takes 6 bytes in the block, plus one more for the zeroed end pair. Ten pairs take 66
  // bytes and put the record copy at 1088 + 66 = 1154.
  const DWORD kern_bytes = pairs ? 6u * pairs + 6u : 0;
  const DWORD total = kRmFontBlockFixedSize + kern_bytes + size;
  auto* block = static_cast<RmDeviceFontBlock*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, total));
  if (!block) return nullptr;
  block->version = kRmFontBlockVersion;
  block->total_size = total;
  block->ifi_offset = kRmFontBlockIfiOffset;
  block->kern_count = pairs;
  block->kern_offset = pairs ? kRmFontBlockFixedSize : 0;
  block->record_size = size;
  block->record_offset = kRmFontBlockFixedSize + kern_bytes;
  block->font_id = HexValue(IdText(r));
  const DWORD metrics = r.Offset(kMetricsAt);
  // If the metrics do not fit in the record they are skipped, and the block's copy stays zero from
  // the allocation.
  if (metrics && r.Holds(metrics, sizeof(block->metrics)))
    std::memcpy(block->metrics, r.At(metrics), sizeof(block->metrics));
  FillWidthTable(r, block->widths);

  const std::string face_text = FaceText(r);
  std::u16string face = Widen(face_text), family = face;
  if (pdev->plugin) {
    // The table is passed as plain characters, so the lookup depends on the row layout of three
    // 32-character columns. The result is read as a row: face at 0, family at 32. Without a match
    // the record's own face text serves as both names.
    if (const WCHAR* row = pdev->plugin->FindDeviceFont(reinterpret_cast<const WCHAR*>(RmDeviceFontNameTable()),
                                                        kRmDeviceFontNameRows, face_text.c_str())) {
      face = row;
      family = row + 32;
    }
  }
  auto* base = reinterpret_cast<BYTE*>(block);
  // The IFIMETRICS, its names and simulations must fit between the two fixed offsets, 1088 - 696 =
  // 392 bytes, or they would run into the kerning pairs.
  if (!BuildIfiMetrics(r, block->metrics, block->widths, face, family, pairs, base + kRmFontBlockIfiOffset,
                       kRmFontBlockFixedSize - kRmFontBlockIfiOffset)) {
    HeapFree(pdev->heap, 0, block);
    return nullptr;
  }
  if (pairs) ConvertKerningPairs(r, kerning, pairs, block->Pairs());
  std::memcpy(block->Record(), record, size);
  // The reader is opened on the block's own copy, because the caller may free `record` right after
  // this returns. A font whose reader does not open is still usable and reports its average width.
  block->has_reader = RmDevFontOpen(block->Record() + 6, &block->reader, size - 6) == 0 ? 1 : 0;
  return block;
}

// Works in three passes: count the records, match them against the installed fonts, then load them
// into blocks and list entries. The caches and both counts are cleared first, so an early failure
// leaves no old faces reachable.
int RmInitDeviceFonts(RmPDEV* pdev) {
  if (!pdev || !pdev->heap) return 0;
  RmForgetRunCheckCache(pdev);
  RmForgetSubstCache(pdev);
  pdev->resident_fonts = 0;
  pdev->device_font_count = 0;
  WORD count = 0;
  // Ids are tried from 1 upwards and the first one missing ends the count, so records after a gap
  // are not found.
  for (WORD id = 1; id < 0xFFFF; ++id) {
    RmDataRecord* record = nullptr;
    const WORD code = RmFindDataRecord(false, pdev->data_a, pdev->data_b, 11, id, &record);
    if (code != kRmDataOk || !record) {
      RmFreeDataRecord(&record, -1);
      break;
    }
    if (RmFreeDataRecord(&record, -1) == 1) return 0;
    ++count;
  }
  if (count == 0) return 0;
  // One element more than the number of records; the same count + 1 is given to the matching call
  // as the capacity of both arrays.
  auto* resident = static_cast<WORD*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, (count + 1u) * sizeof(WORD)));
  auto* all = static_cast<WORD*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, (count + 1u) * sizeof(WORD)));
  if (!resident || !all) return 0;
  WORD resident_count = 0, all_count = 0;
  if (!RmMatchInstalledFonts(pdev, resident, &resident_count, all, &all_count, static_cast<WORD>(count + 1))) return 0;
  pdev->device_font_ids = all;
  pdev->font_names = RmDeviceFontNameTable();
  if (resident_count) {
    pdev->font_blocks = static_cast<RmDeviceFontBlock**>(
        HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, resident_count * sizeof(RmDeviceFontBlock*)));
    if (!pdev->font_blocks) return 0;
  }
  pdev->device_fonts =
      static_cast<RmDeviceFontItem*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, all_count * sizeof(RmDeviceFontItem)));
  if (!pdev->device_fonts) return 0;

  for (WORD i = 0; i < resident_count; ++i) {
    BYTE* copy = nullptr;
    DWORD size = 0;
    char name[17] = "Courier         ";
    WORD symbol_set = kRmDefaultSymbolSet;
    if (!RmLoadFontRecord(pdev, &copy, &size, resident[i], name, &symbol_set)) return 0;
    RmDeviceFontBlock* block = RmBuildGlyphSet(pdev, copy, size);
    // RmBuildGlyphSet made its own copy, so the loaded record is freed here whether or not the
    // block was built.
    RmFree(copy);
    if (!block) return 0;
    pdev->font_blocks[i] = block;
    // Raised only once the block is stored. The query functions check a face against this count
    // and then use the block without a null test.
    pdev->resident_fonts = static_cast<WORD>(i + 1);
  }
  for (WORD i = 0; i < all_count; ++i) {
    BYTE* copy = nullptr;
    DWORD size = 0;
    RmDeviceFontItem& item = pdev->device_fonts[i];
    // Copies 16 characters without a terminator; the zeroed allocation supplies it.
    std::memcpy(item.pcl_name, "Courier         ", 16);
    item.symbol_set = kRmDefaultSymbolSet;
    if (!RmLoadFontRecord(pdev, &copy, &size, all[i], item.pcl_name, &item.symbol_set)) return 0;
    const RecordView r(copy, size);
    // At most 32 characters, which leaves the last of the 33 elements as the terminator.
    const std::u16string name = Widen(FaceText(r)).substr(0, 32);
    std::memcpy(item.name, name.c_str(), name.size() * sizeof(WCHAR));
    item.font_id = HexValue(IdText(r));
    item.pitch_and_family = r.U8(kPitchFamilyAt);
    item.charset = r.U8(kCharsetAt);
    item.weight = r.U16(kWeightAt);
    item.italic = r.U8(kItalicAt);
    RmFree(copy);
    pdev->device_font_count = static_cast<WORD>(i + 1);
  }
  return 1;
}

int RmGetDefaultDeviceFont(RmPDEV* pdev, DEVINFO* info) {
  if (!RmIsValidPdev(pdev) || !info || !pdev->device_fonts) return 0;
  // The wanted id is 16 bits wide and 2 if the setting is absent, so a record with an id above
  // 0xFFFF cannot match.
  const auto wanted = static_cast<WORD>(RmQuerySetting(pdev, 384, kRmTypeWord, 2));
  WORD position = 0;
  for (WORD id = 1; id <= pdev->device_font_count; ++id) {
    BYTE* copy = nullptr;
    DWORD size = 0;
    if (!RmLoadFontRecord(pdev, &copy, &size, id, nullptr, nullptr)) break;
    const DWORD font_id = HexValue(IdText(RecordView(copy, size)));
    RmFree(copy);
    if (font_id == wanted) {
      position = id;
      break;
    }
  }
  if (position == 0) return 0;
  // Relies on list entry i belonging to record i + 1; a list in another order would pair the id
  // with the wrong font.
  const RmDeviceFontItem& item = pdev->device_fonts[position - 1];
  LOGFONTW font{};
  // Stops at 31 characters because lfFaceName holds 32 with its terminator, one less than a list
  // name can have.
  for (int i = 0; i < 31 && item.name[i]; ++i) font.lfFaceName[i] = item.name[i];
  font.lfCharSet = item.charset;
  font.lfPitchAndFamily = item.pitch_and_family;
  const LONG quality = RmGetSettingShort(pdev, 20);
  // A negative height asks for character height instead of cell height. Values of 600 and 120 give
  // -(72000 / 720) = -100.
  font.lfHeight = -(quality * static_cast<LONG>(RmGetSettingWord(pdev, 385)) / 720);
  font.lfWeight = FW_NORMAL;
  info->lfDefaultFont = font;
  return 1;
}

// Set this before the glyph sets are first requested, and do not change it while a call that uses
// them is running.
void RmSetGlyphSetLock(CRITICAL_SECTION* lock) { g_glyph_lock = lock; }

// Pointers handed out earlier are invalid after this. Both globals go back to null, so a later
// request builds the set again.
void RmFreeGlyphSets() {
  GlyphLockHold hold;
  if (g_default_glyphs) EngFreeMem(g_default_glyphs);
  if (g_shiftjis_glyphs) EngFreeMem(g_shiftjis_glyphs);
  g_default_glyphs = g_shiftjis_glyphs = nullptr;
}

FD_GLYPHSET* RmGetDefaultGlyphSet() {
  GlyphLockHold hold;
  // A failed attempt leaves the pointer null, so the next call tries again. The set belongs to the
  // process and callers must not free it.
  if (!g_default_glyphs) g_default_glyphs = EngComputeGlyphSet(0, 0, 256);
  return g_default_glyphs;
}

FD_GLYPHSET* RmQueryFontTree(RmPDEV* pdev, ULONG face) {
  if (!RmIsValidPdev(pdev) || !pdev->font_blocks || face < 1 || face > pdev->resident_fonts) return nullptr;
  // The character set in the face's IFIMETRICS decides which set is returned. For Shift-JIS the
  // answer is null if the resource is missing or rejected; there is no fall back to the default
  // set.
  if (pdev->font_blocks[face - 1]->Ifi()->jWinCharSet == SHIFTJIS_CHARSET) {
    GlyphLockHold hold;
    if (!g_shiftjis_glyphs) g_shiftjis_glyphs = ShiftJisGlyphSet();
    return g_shiftjis_glyphs;
  }
  return RmGetDefaultGlyphSet();
}

LONG RmQueryFontData(RmPDEV* pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, FD_DEVICEMETRICS* metrics,
                     ULONG) {
  // Fetched ahead of the checks, but only for a non-null font; a missing transform is then
  // reported like a bad face.
  XFORMOBJ* xform = font ? FONTOBJ_pxoGetXform(font) : nullptr;
  if (!RmIsValidPdev(pdev) || !font || font->iFace < 1 || font->iFace > pdev->resident_fonts || !pdev->font_blocks ||
      !xform) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  RmDeviceFontBlock* block = pdev->font_blocks[font->iFace - 1];
  const IFIMETRICS* ifi = block->Ifi();
  // XF_LTOFX takes whole font units and returns device coordinates in 28.4, which is why the
  // lengths below are divided by 16 to get pixels.
  auto apply = [&](LONG x, LONG y) {
    POINTL in{x, y}, out{0, 0};
    XFORMOBJ_bApplyXform(xform, XF_LTOFX, 1, &in, &out);
    return out;
  };
  // A length carries no sign, so it is taken from the untransformed value. The result is rounded
  // to whole pixels.
  auto signed_length = [&](LONG source, POINTL v) {
    const LONG length = Round16(Length(v.x, v.y));
    return source < 0 ? -length : length;
  };
  if (mode == QFD_GLYPHANDBITMAP) {
    if (!data) return 0;
    // The average width stands unless the reader opened, has a width for this glyph and is still
    // marked valid after the lookup.
    LONG advance = ifi->fwdAveCharWidth;
    if (block->has_reader) {
      const WORD width = RmDevFontCharWidth(&block->reader, static_cast<WORD>(glyph));
      if (width != kRmNoWidth && block->reader.valid) advance = width;
    }
    *data = GLYPHDATA{};
    data->fxInkTop = signed_length(ifi->rclFontBox.bottom, apply(0, ifi->rclFontBox.bottom));
    data->fxInkBottom = signed_length(ifi->rclFontBox.top, apply(0, ifi->rclFontBox.top));
    // Transforming 4096 units and scaling down afterwards loses less to 28.4 rounding than
    // transforming a small advance. At 1/8 pixel per unit, 4096 becomes 8192, and an advance of
    // 601 gives 8192 * 601 / 4096 = 1202, rounded to 1200 or 75 pixels. ptqD keeps the fraction
    // that fxD drops.
    const POINTL unit = apply(4096, 0);
    const POINTL scaled = apply(advance, 0);
    data->fxD = data->fxAB = Round16(Length(static_cast<LONG>(static_cast<long long>(unit.x) * advance / 4096),
                                            static_cast<LONG>(static_cast<long long>(unit.y) * advance / 4096)));
    data->fxA = 0;
    data->ptqD.x.QuadPart = static_cast<LONGLONG>(scaled.x) * (1LL << 28);  // 28.4 to 32.32
    data->ptqD.y.QuadPart = static_cast<LONGLONG>(scaled.y) * (1LL << 28);
    data->hg = glyph;
    return 0;
  }
  if (mode == QFD_MAXEXTENTS) {
    constexpr LONG kSize = static_cast<LONG>(sizeof(FD_DEVICEMETRICS));
    // A null buffer is a size query and is answered without touching the font.
    if (!metrics) return kSize;
    *metrics = FD_DEVICEMETRICS{};
    const LONG em = ifi->fwdUnitsPerEm;
    const POINTL base = apply(em, 0);
    const POINTL side = apply(0, -em);
    const double base_length = Length(base.x, base.y), side_length = Length(side.x, side.y);
    // A transform that collapses an axis gives length 0; that direction then stays zero, which
    // avoids the division.
    if (base_length > 0)
      metrics->pteBase = {static_cast<FLOATL>(base.x / base_length), static_cast<FLOATL>(base.y / base_length)};
    if (side_length > 0)
      metrics->pteSide = {static_cast<FLOATL>(side.x / side_length), static_cast<FLOATL>(side.y / side_length)};
    // The em height in whole pixels, converted to points next: 100 pixels at a vertical resolution
    // of 600 are 100 * 72 / 600 = 12 points.
    const LONG height = Length(side.x, side.y) / 16;
    const LONG y_resolution = RmGetSettingShort(pdev, 21);
    const LONG points = y_resolution ? MulDivRound(height, 72, y_resolution) : 0;
    const BYTE family = ifi->jWinPitchAndFamily & 0xF0;
    // The intended total leading in points: 2 for roman, 2 to 4 by size for swiss, otherwise 19.6
    // percent of the size. At 12 points the last gives 2352 / 1000, rounded to 2.
    LONG thickness;
    if (family == FF_ROMAN)
      thickness = 2;
    else if (family == FF_SWISS)
      thickness = points < 13 ? 2 : (points < 14 ? 3 : 4);
    else
      thickness = MulDivRound(points, 196, em);
    // Ascent plus descent less the em, scaled to pixels. With 850, 250 and 1000 units at 100
    // pixels it is 100 * 100 / 1000 = 10.
    const LONG internal = std::max<LONG>(0, MulDivRound(ifi->rclFontBox.top - em - ifi->rclFontBox.bottom, height, em));
    // What the intended leading has left after the internal part: 2 points at 600 are 17 pixels,
    // less 10 is 7. Negative results and fixed-pitch fonts get 0.
    LONG external = y_resolution ? MulDivRound(thickness, y_resolution, 72) - internal : 0;
    const bool fixed = (ifi->jWinPitchAndFamily & 0x0F) == FIXED_PITCH;
    if (external < 0 || fixed || (ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH)) external = 0;
    metrics->lNonLinearIntLeading = internal * 16;
    metrics->lNonLinearExtLeading = external * 16;
    const POINTL ascender = apply(0, ifi->rclFontBox.top);
    const POINTL descender = apply(0, ifi->rclFontBox.bottom);
    metrics->fxMaxAscender = signed_length(ifi->rclFontBox.top, ascender);
    metrics->fxMaxDescender = signed_length(ifi->rclFontBox.bottom, descender);
    const POINTL widest = apply(ifi->fwdMaxCharInc, 0);
    metrics->cxMax = static_cast<ULONG>(Length(widest.x, widest.y) >> 4);
    // Non-zero only for fonts in which all characters share one advance, so a fixed-pitch
    // double-byte font reports 0.
    metrics->lD = (ifi->flInfo & FM_INFO_CONSTANT_WIDTH) ? static_cast<LONG>(metrics->cxMax) : 0;
    metrics->ptlUnderline1 = apply(0, -ifi->fwdUnderscorePosition);
    metrics->ptlStrikeOut = apply(0, -ifi->fwdStrikeoutPosition);
    metrics->ptlULThickness = apply(0, ifi->fwdUnderscoreSize);
    metrics->ptlSOThickness = metrics->ptlULThickness;
    return kSize;
  }
  // Other modes are not answered, and unlike the parameter check this path sets no last error.
  return -1;
}

void RmLoadDefaultLogFont(LOGFONTW* font) {
  if (!font) return;
  *font = LOGFONTW{};
  HMODULE module = RmGetResourceModule();
  // Parses a decimal string resource with an optional leading minus and stops at the first other
  // character: "-120" gives -120. A missing or empty string gives 0.
  auto number = [&](UINT id) {
    WCHAR text[16] = {};
    if (LoadStringW(module, id, text, 16) <= 0) return LONG{0};
    const bool negative = text[0] == u'-';
    LONG value = 0;
    for (const WCHAR* p = text + (negative ? 1 : 0); *p >= u'0' && *p <= u'9'; ++p) value = value * 10 + (*p - u'0');
    return negative ? -value : value;
  };
  font->lfHeight = number(5156);
  font->lfEscapement = number(5172);
  font->lfOrientation = number(5173);
  font->lfCharSet = static_cast<BYTE>(number(21090));
  WCHAR face[33] = {};
  // A missing or empty face string is replaced by a fixed name, so lfFaceName is not left empty.
  if (LoadStringW(module, 1812, face, 33) <= 0 || face[0] == 0) {
    const char16_t* undefined = u"Undefined";
    for (int i = 0; undefined[i]; ++i) face[i] = undefined[i];
  }
  // The buffer can hold 32 characters but lfFaceName only 31 and its terminator, which the zeroed
  // structure provides.
  for (int i = 0; i < 31 && face[i]; ++i) font->lfFaceName[i] = face[i];
  font->lfWeight = FW_NORMAL;
  font->lfQuality = PROOF_QUALITY;
}
