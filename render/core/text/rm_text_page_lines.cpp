/*
 * Builds the lines of a page of text from two binary blocks, record and fields, and four tables of
 * rows. RmBuildTextPageLines chooses the table variant, walks the rows of each section, lets
 * RowText fetch a row's text and hands it to RmAddTextPageEntry, which cuts, splits and places it
 * in one shared array of lines. The blocks are read at fixed byte offsets without a length, so
 * record must hold kRmDestinationRecordSize bytes and fields at least 702. Positions are in tenths
 * of a millimetre and sizes in tenths of a point.
 */
#include "render/core/text/rm_text_page_lines.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/codepage.h"
#include "platform/library.h"
#include "render/core/rm_base.h"
#include "render/core/rm_bytes.h"

namespace {

constexpr SHORT E = kRmTextPageEndKind;

// The first tables' rows.  The second tables take the string IDs one higher,
// leave out the rows not marked as kept and put section 1's kind 0 at 1715.
struct SourceRow {
  RmTextPageRow row;
  bool kept;  // in the second tables too
};
constexpr SHORT kVariant1Kind0X = 1715;
// Sections 2 and 3 fill this with seven rows and the end row; a longer section needs a larger
// value, as the copying in Tables does not check it.
constexpr std::size_t kMostRows = 8;  // with the end row

constexpr SourceRow kSection1[] = {
    {{1, 1774, 1, 1, 0, 100, 1750, 518, 0, 1, 0}, true},
    {{0, 0, 1, 1, 0, 100, 1397, 518, 0, 1, 0}, true},
};
constexpr SourceRow kSection2[] = {
    {{1, 1776, 1, 0, 0, 110, 350, 680, 0, 1, 0}, true}, {{2, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0}, true},
    {{3, 0, 1, 0, 0, 120, 1708, 676, 0, 1, 0}, false},  {{4, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40}, true},
    {{5, 0, 1, 1, 0, 90, 1750, 762, 0, 1, 0}, false},   {{7, 1778, 1, 0, 0, 90, 350, 870, 0, 1, 0}, true},
    {{8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0}, true},
};
constexpr SourceRow kSection3[] = {
    {{1, 1780, 1, 0, 0, 110, 350, 1021, 0, 1, 0}, true}, {{2, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0}, true},
    {{4, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40}, true},   {{1, 1782, 1, 0, 0, 90, 350, 1335, 0, 1, 0}, true},
    {{6, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0}, true},   {{1, 1784, 1, 0, 0, 90, 350, 1418, 0, 1, 0}, true},
    {{8, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0}, true},
};
constexpr SourceRow kSection4[] = {
    {{1, 1786, 1, 0, 0, 100, 350, 1650, 0, 1, 0}, true},
    {{9, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0}, true},
    {{1, 1788, 1, 0, 0, 90, 350, 1744, 0, 1, 0}, true},
    {{10, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49}, true},
};

struct Source {
  const SourceRow* rows;
  std::size_t count;
};
// The index is the section number used by RmTextPageSection and by the switch in RowText, 0 to 3,
// one less than in the array names.
constexpr Source kSources[4] = {{kSection1, std::size(kSection1)},
                                {kSection2, std::size(kSection2)},
                                {kSection3, std::size(kSection3)},
                                {kSection4, std::size(kSection4)}};

struct Tables {
  RmTextPageRow rows[2][4][kMostRows];
  Tables() {
    for (int variant = 0; variant < 2; ++variant) {
      for (int section = 0; section < 4; ++section) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < kSources[section].count; ++i) {
          const SourceRow& source = kSources[section].rows[i];
          if (variant == 1 && !source.kept) continue;
          RmTextPageRow row = source.row;
          // 1774 becomes 1775; an ID of 0 stays 0, since such a row takes its text from elsewhere.
          if (variant == 1 && row.string_id != 0) ++row.string_id;
          if (variant == 1 && section == 0 && row.kind == 0) row.x = kVariant1Kind0X;
          rows[variant][section][n++] = row;
        }
        rows[variant][section][n] = RmTextPageRow{E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
      }
    }
  }
};

const Tables& GetTables() {
  // Built once, at the first call, and kept, so row pointers handed out stay valid while the
  // program runs.
  static const Tables tables;
  return tables;
}

// Strings of the page: the kind-3 and kind-5 choices.
constexpr UINT kStringKind3Choice1 = 1770;
constexpr UINT kStringKind3Choice2 = 1771;
constexpr UINT kStringKind5Choice1 = 1772;
constexpr UINT kStringKind5Choice2 = 1773;
constexpr int kTitleChars = 49;
// The longest text a line keeps (characters, without the terminator).
constexpr std::size_t kLineTextChars = kRmTextPageLineChars - 1;
// The prefix texts are a block of this many characters: the text of
// choice 2 begins at character 2, that of choice 1 at character 9.
constexpr std::size_t kPrefixTextsChars = 16;

WORD Word(const BYTE* block, std::size_t offset) { return RmGetWord(block + offset); }

// A wide text in a fixed field, ending at its first zero or at the field's end.
std::u16string FieldText(const BYTE* block, std::size_t offset, std::size_t bytes) {
  std::u16string text;
  // Whole characters only: a field of 10 bytes gives at most five and need not end in a zero.
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    const WCHAR c = static_cast<WCHAR>(Word(block, offset + i));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

std::u16string ResourceText(UINT id) {
  WCHAR buffer[kTitleChars + 1] = {};
  const HMODULE module = RmGetResourceModule();
  if (!module) return {};
  // A longer string is cut to 49 characters; a missing one gives an empty text, so its row adds no
  // line.
  const int n = LoadStringW(module, id, buffer, kTitleChars + 1);
  return n > 0 ? std::u16string(buffer, static_cast<std::size_t>(n)) : std::u16string();
}

std::u16string PrefixText(const WCHAR* prefix_texts, std::size_t start) {
  std::u16string text;
  if (!prefix_texts) return text;
  for (std::size_t i = start; i < kPrefixTextsChars && prefix_texts[i]; ++i) text.push_back(prefix_texts[i]);
  return text;
}

// At most 128 characters; a surrogate pair is never cut in two.
void CutToLine(std::u16string& text) {
  if (text.size() <= kLineTextChars) return;
  std::size_t n = kLineTextChars;
  if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  text.resize(n);
}

// The text of a row, or an empty text for a row that adds nothing.
std::u16string RowText(int section, const RmTextPageRow& row, const BYTE* record, const BYTE* fields,
                       const WCHAR* prefix_texts) {
  if (row.kind == 1) return ResourceText(static_cast<UINT>(row.string_id));
  // When this word is 1, the second section takes its kind-2 text from fields instead of record
  // and drops its kinds 3, 4, 5, 7 and 8.
  const bool own = Word(fields, 12) == 1;
  switch (section) {
    case 0:
      return row.kind == 0 ? FieldText(fields, 2, 10) : std::u16string();
    case 1:
      switch (row.kind) {
        case 2:
          return own ? FieldText(fields, 14, 58) : FieldText(record, 262, 82);
        case 3: {
          if (own) return {};
          const WORD choice = Word(fields, 72);
          return choice == 1   ? ResourceText(kStringKind3Choice1)
                 : choice == 2 ? ResourceText(kStringKind3Choice2)
                               : std::u16string();
        }
        case 4:
          return own ? std::u16string() : FieldText(record, 344, 398);
        case 5: {
          if (own) return {};
          const WORD choice = Word(fields, 74);
          return choice == 1   ? ResourceText(kStringKind5Choice1)
                 : choice == 2 ? ResourceText(kStringKind5Choice2)
                               : std::u16string();
        }
        case 7:
          if (own || Word(record, 0) == 1) return {};
          return ResourceText(static_cast<UINT>(row.string_id));
        case 8: {
          if (own || Word(record, 0) == 1) return {};
          std::u16string text = FieldText(record, 2, 258);
          const WORD choice = Word(record, 260);
          // The prefix needs both the 1 in fields and a choice of 1 or 2 in record; without
          // prefix_texts the text stays as it is.
          if (Word(fields, 76) == 1 && (choice == 1 || choice == 2))
            text = PrefixText(prefix_texts, choice == 2 ? 2 : 9) + text;
          return text;
        }
        default:
          return {};
      }
    case 2:
      switch (row.kind) {
        case 2:
          return FieldText(fields, 78, 82);
        case 4:
          return FieldText(fields, 160, 418);
        case 6:
          return FieldText(fields, 578, 62);
        case 8:
          return FieldText(fields, 640, 62);
        default:
          return {};
      }
    case 3:
      return row.kind == 9    ? FieldText(record, 742, 82)
             : row.kind == 10 ? FieldText(record, 824, kRmDestinationRecordSize - 824)
                              : std::u16string();
    default:
      return {};
  }
}

bool Append(RmTextPageLines* lines, WORD* count, LONG x, LONG y, LONG size, SHORT flag, const WCHAR* text,
            std::size_t chars) {
  if (*count >= kRmTextPageMaxLines) return false;
  RmTextPageLine& line = lines->lines[*count];
  // Positions are clamped to 16 bits rather than wrapped: -5 becomes 0 and 70000 becomes 65535.
  line.x = static_cast<WORD>(x < 0 ? 0 : x > 0xFFFF ? 0xFFFF : x);
  line.y = static_cast<WORD>(y < 0 ? 0 : y > 0xFFFF ? 0xFFFF : y);
  line.size = static_cast<WORD>(size < 0 ? 0 : size);
  line.line_flag = flag;
  const std::size_t n = chars < kLineTextChars ? chars : kLineTextChars;
  std::memcpy(line.text, text, n * sizeof(WCHAR));
  line.text[n] = 0;
  ++*count;
  return true;
}

}  // namespace

const RmTextPageRow* RmTextPageSection(int variant, int section) {
  if (section < 0 || section > 3) return nullptr;
  return GetTables().rows[variant == 0 ? 0 : 1][section];
}

int RmCopyIndexedEntry(const BYTE* table, DWORD size, WORD index, BYTE* record) {
  constexpr DWORD kHeaderSize = 1442;
  if (!table || !record || size < kHeaderSize) return 0;
  // The word at byte 16 is the number of entries. The size test further down catches a table that
  // is shorter than this number promises.
  if (index >= Word(table, 16)) return 0;
  const std::size_t offset = kHeaderSize + static_cast<std::size_t>(index) * kRmDestinationEntrySize;
  if (offset + kRmDestinationEntrySize > size) return 0;
  std::memcpy(record, table + offset, kRmDestinationEntrySize);
  return 1;
}

int RmSplitTextLines(const char* text, DWORD length, int bytes_per_line, int max_lines, DWORD* out_offsets,
                     DWORD* out_lengths) {
  if (!text || bytes_per_line <= 0 || max_lines <= 0 || !out_offsets || !out_lengths) return 0;
  const UINT code_page = GetACP();
  int lines = 0;
  DWORD pos = 0;
  while (pos < length && lines < max_lines) {
    const DWORD start = pos;
    DWORD end = pos;
    bool pair = false;
    while (end < length) {
      // Tested before the width, so a line filled to its last byte takes the CR LF with it and no
      // empty line follows. The pair ends the line without being part of it: ab, CR LF, cd gives
      // offsets 0 and 4, both of length 2.
      if (text[end] == '\r' && end + 1 < length && text[end + 1] == '\n') {
        pair = true;
        break;
      }
      // A double-byte character is taken whole or moved to the next line: with 39 of 40 bytes used
      // it would make 41, so the line ends at 39. A lead byte at the very end of the text counts
      // as one.
      const DWORD width = IsDBCSLeadByteEx(code_page, static_cast<BYTE>(text[end])) && end + 1 < length ? 2u : 1u;
      if (end - start + width > static_cast<DWORD>(bytes_per_line)) break;
      end += width;
    }
    out_offsets[lines] = start;
    out_lengths[lines] = end - start;
    ++lines;
    pos = pair ? end + 2 : end;
    // A line that cannot take even one character ends the text.
    if (!pair && end == start) break;
  }
  return lines;
}

int RmAddTextPageEntry(const RmTextPageRow* row, const WCHAR* text, RmTextPageLines* lines, WORD* count) {
  if (!row || !text || !lines || !count) return 0;
  std::u16string whole(text);
  CutToLine(whole);
  if (whole.empty()) return 1;
  char* ansi = nullptr;
  DWORD ansi_length = 0;
  // Widths and line lengths are counted in ANSI bytes, a double-byte character as two, so the text
  // is converted before it is measured.
  if (!RmWideToAnsiAlloc(whole.c_str(), &ansi, &ansi_length)) return 0;
  const double points = row->size / 10.0;
  LONG size = row->size;
  // Shrinks a long text to about 107 mm, taking each byte as half the type size wide: 60 bytes
  // give 107 / 60 * 2 mm, or 10.1 points, stored as 101. At 52 bytes the result is 116, already
  // below the 120 and 140 of the kind-8 rows.
  if (row->kind == 8 && ansi_length >= 52)
    size = static_cast<LONG>(std::trunc(107.0 / ansi_length * 2 / 0.35277777777777775 * 10));
  const auto place = [&](int n, DWORD bytes, const WCHAR* line, std::size_t chars) {
    LONG y = row->y + n * row->step;
    // Moves y down by 0.86 of the type size: for size 90 that is 3.175 mm * 0.86, cut to 27 units.
    if (row->top_align == 2) y += static_cast<LONG>(std::trunc(points * 25.4 / 72 * 860 / 1000 * 10));
    LONG x = row->x;
    // The row's x is then the right edge: ten bytes at size 100 take 176 units, so a row at 1750
    // starts at 1574.
    if (row->right_align == 1) x -= static_cast<LONG>(std::trunc(points * 25.4 / 72 * (bytes * 0.5) * 10));
    Append(lines, count, x, y, size, row->line_flag, line, chars);
  };
  int result = 1;
  if (row->max_lines < 2) {
    place(0, ansi_length, whole.c_str(), whole.size());
  } else {
    DWORD offsets[kRmTextPageMaxLines] = {};
    DWORD lengths[kRmTextPageMaxLines] = {};
    const int max_lines = row->max_lines < kRmTextPageMaxLines ? row->max_lines : kRmTextPageMaxLines;
    const int n = RmSplitTextLines(ansi, ansi_length, row->bytes_per_line, max_lines, offsets, lengths);
    for (int i = 0; i < n; ++i) {
      // An empty line is not stored but keeps its number, which leaves its gap: with y 1101 and
      // step 40 the third line lies at 1181 either way.
      if (lengths[i] == 0) continue;
      DWORD chars = 0;
      WCHAR* wide = RmAnsiToWideNewN(ansi + offsets[i], lengths[i], &chars);
      if (!wide) {
        // The failure is kept for the return value while the remaining lines are still placed.
        result = 0;
        continue;
      }
      place(i, lengths[i], wide, RmWideLength(wide));
      RmFree(wide);
    }
  }
  RmFree(ansi);
  return result;
}

int RmBuildTextPageLines(const BYTE* record, const BYTE* fields, const WCHAR* prefix_texts, RmTextPageLines** lines,
                         WORD* count) {
  if (!record || !fields || !lines || !count) return 0;
  // The caller owns this block once the function returns 1; on a return of 0 neither output is
  // written.
  auto* block = static_cast<RmTextPageLines*>(RmAlloc(sizeof(RmTextPageLines)));
  if (!block) return 0;
  WORD n = 0;
  const int variant = Word(fields, 0) == 0 ? 0 : 1;
  for (int section = 0; section < 4; ++section) {
    // Ends only at the end row that Tables puts after each section, as the tables carry no row
    // count.
    for (const RmTextPageRow* row = RmTextPageSection(variant, section); row->kind != kRmTextPageEndKind; ++row) {
      const std::u16string text = RowText(section, *row, record, fields, prefix_texts);
      // The result is not used: a row whose text cannot be converted is left out and the page is
      // still built.
      if (!text.empty()) RmAddTextPageEntry(row, text.c_str(), block, &n);
    }
  }
  *lines = block;
  *count = n;
  return 1;
}
