/*
 * Keeps a copy of the fax destination table in the PDEV, reads the page's text fields from the
 * settings, and encodes text lines and form calls as printer commands. The text-page block takes
 * two passes over the same lines: measuring gives an upper bound for the allocation, then building
 * selects each line's font, computes its advances and writes the commands within that capacity.
 * Both passes count a font or matrix command only when the class or size differs from the previous
 * line, so their conditions must stay in step. The form-call block is independent of the lines and
 * starts from setting 1830.
 */
#include "render/core/job/rm_text_page_block.h"

#include <bit>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "render/core/rm_base.h"
#include "render/core/rm_bytes.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_devdata_format.h"
#include "render/core/rm_pdev.h"
#include "render/core/rm_settings.h"

namespace {

constexpr BYTE kHeader[kRmTextPageHeaderSize] = {0x41, 0x52, 0x41, 0x4B, 0x02, 0x41, 0x4C, 0x01, 0x00, 0x00,
                                                 0x00, 0x0D, 0x41, 0x4D, 0x02, 0x04, 0x00, 0x00, 0x00};
constexpr int kFontRecordKind = 11;
// The text-page fonts by class: items of the device data's number field.
constexpr int kFontClassField = rm_devdata::kHeaderNumbers;

void PutBeReal(BYTE* out, float value) { RmPutBeDword(out, std::bit_cast<DWORD>(value)); }

// The result is also the index into the header's number field, from which RmSelectTextPageFont
// takes the font identifier.
int FontClass(const RmTextPageLine& line) { return line.line_flag == 2 ? 1 : 0; }

// A missing, zero or negative setting counts as 600, so the position and scale formulas get a
// positive resolution.
LONG Resolution(RmPDEV* pdev, WORD id) {
  const LONG value = static_cast<LONG>(RmGetSettingLong(pdev, id));
  return value > 0 ? value : 600;
}

// The ANSI bytes of a wide text, cut at a whole character to fit `room`
// bytes; the length, or -1 when it cannot be converted.
int AnsiText(const WCHAR* text, char* out, DWORD room) {
  char* ansi = nullptr;
  DWORD length = 0;
  if (!RmWideToAnsiAlloc(text, &ansi, &length)) return -1;
  const UINT code_page = GetACP();
  DWORD n = 0;
  while (n < length) {
    // A lead byte and its trail byte move together, so the cut never splits a pair: with room 5
    // and three double-byte characters, n goes 0, 2, 4 and stops, as 4 + 2 exceeds 5. A lead byte
    // at the very end counts as one byte.
    const DWORD width = IsDBCSLeadByteEx(code_page, static_cast<BYTE>(ansi[n])) && n + 1 < length ? 2u : 1u;
    if (n + width > room) break;
    n += width;
  }
  std::memcpy(out, ansi, n);
  RmFree(ansi);
  return static_cast<int>(n);
}

// The full length, without the cut that AnsiText makes, so the measured size can only be larger
// than what is written. A text that cannot be converted counts as 0 here and makes the building
// pass fail instead.
std::size_t AnsiLength(const WCHAR* text) {
  char* ansi = nullptr;
  DWORD length = 0;
  if (!RmWideToAnsiAlloc(text, &ansi, &length)) return 0;
  RmFree(ansi);
  return length;
}

// A setting that is not there is stored as 0, and a larger value keeps its low 16 bits.
void PutNumber(RmPDEV* pdev, BYTE* fields, std::size_t offset, WORD id) {
  const std::uintptr_t value = RmQuerySetting(pdev, id, kRmTypeWord, 2);
  RmPutWord(fields + offset, value == kRmNoSetting ? 0 : static_cast<WORD>(value));
}

// A text setting into a field of `bytes` bytes; `keep_terminator` leaves
// room for the zero.
void PutText(RmPDEV* pdev, BYTE* fields, std::size_t offset, std::size_t bytes, WORD id, bool keep_terminator = true) {
  const std::uintptr_t value = RmQuerySetting(pdev, id, kRmTypeText, sizeof(const WCHAR*));
  if (value == kRmNoSetting || value == 0) return;
  const auto* text = reinterpret_cast<const WCHAR*>(value);
  // A field of 58 bytes takes 28 characters and leaves the last two bytes alone; without the
  // terminator, 10 bytes take all 5. No zero is written here: it comes from the caller having
  // cleared the fields.
  const std::size_t room = bytes / 2 - (keep_terminator ? 1 : 0);
  for (std::size_t i = 0; i < room && text[i]; ++i) RmPutWord(fields + offset + 2 * i, text[i]);
}

// Owns the built lines for the length of a scope, so each early return of the two passes frees
// them. Null `lines` means the build failed, which users must test before reading. Copying is
// ruled out because two owners would free the same memory.
struct LineBlock {
  RmTextPageLines* lines = nullptr;
  WORD count = 0;
  LineBlock(const BYTE* record, const BYTE* fields, const WCHAR* prefix) {
    if (!RmBuildTextPageLines(record, fields, prefix, &lines, &count)) lines = nullptr;
  }
  LineBlock(const LineBlock&) = delete;
  LineBlock& operator=(const LineBlock&) = delete;
  ~LineBlock() { RmFree(lines); }
};

// The device font record with identifier `id`, searched by number from 1.
RmDataRecord* FindFontRecord(RmPDEV* pdev, WORD id) {
  for (WORD position = 1; position < 0xFFFF; ++position) {
    RmDataRecord* record = nullptr;
    // The first position without a record ends the search, so records behind a gap in the
    // numbering are not reached.
    if (RmFindDataRecord(true, pdev->data_a, pdev->data_b, kFontRecordKind, position, &record) != kRmDataOk ||
        !record) {
      RmFreeDataRecord(&record, -1);
      return nullptr;
    }
    // The matching record goes to the caller, who must free it; the others are freed before the
    // next position is tried.
    if (record->kind == kFontRecordKind && record->id == id) return record;
    RmFreeDataRecord(&record, -1);
  }
  return nullptr;
}

}  // namespace

// --- The destination table ---------------------------------------------------------

int RmSetFaxDestinations(RmPDEV* pdev, const BYTE* table, DWORD size) {
  if (!RmIsValidPdev(pdev)) return -1;
  // The earlier table goes first, so a refused or failed call leaves the PDEV without one. A null
  // table is the way to clear it and counts as success.
  RmFreeFaxDestinations(pdev);
  if (!table || size < kRmDestinationTableHeaderSize) return table ? -1 : 0;
  auto* copy = static_cast<BYTE*>(RmAlloc(size));
  if (!copy) return -1;
  std::memcpy(copy, table, size);
  pdev->fax_destinations = copy;
  pdev->fax_destinations_size = size;
  return 0;
}

void RmFreeFaxDestinations(RmPDEV* pdev) {
  if (!pdev) return;
  RmFree(pdev->fax_destinations);
  pdev->fax_destinations = nullptr;
  pdev->fax_destinations_size = 0;
}

WORD RmFaxDestinationCount(const RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || !pdev->fax_destinations) return 0;
  // The subtraction cannot wrap, since RmSetFaxDestinations refuses a table shorter than its
  // header. A table of 1442 + 2 × 742 bytes that claims 5 entries gives 2.
  const DWORD room = (pdev->fax_destinations_size - kRmDestinationTableHeaderSize) / kRmDestinationEntrySize;
  const WORD count = RmGetWord(pdev->fax_destinations + 16);
  return count < room ? count : static_cast<WORD>(room);
}

int RmCopyTransmissionEntry(RmPDEV* pdev, WORD index, BYTE* record) {
  if (!RmIsValidPdev(pdev) || !record || !pdev->fax_destinations || index >= RmFaxDestinationCount(pdev)) return -1;
  const BYTE* table = pdev->fax_destinations;
  if (!RmCopyIndexedEntry(table, pdev->fax_destinations_size, index, record)) return -1;
  // The header's 82 bytes from byte 18 land at 742 to 823, directly after the entry; the 1342
  // bytes from byte 100 follow at 824 and end the record at 2166.
  std::memcpy(record + kRmDestinationEntrySize, table + 18, 100 - 18);
  std::memcpy(record + 824, table + 100, kRmDestinationTableHeaderSize - 100);
  return 0;
}

int RmReadTextPageFields(RmPDEV* pdev, BYTE* fields) {
  if (!RmIsValidPdev(pdev) || !fields) return -1;
  // Clearing first supplies the text terminators and the zeros of the settings that are absent.
  // The fields then lie end to end, the last one ending at 640 + 62 = 702.
  std::memset(fields, 0, kRmTextPageFieldsSize);
  PutNumber(pdev, fields, 0, 1804);
  PutText(pdev, fields, 2, 10, 1805, false);
  // With fewer than two destinations the number at byte 12 stays 0.
  if (RmFaxDestinationCount(pdev) >= 2) PutNumber(pdev, fields, 12, 379);
  PutText(pdev, fields, 14, 58, 1806);
  PutNumber(pdev, fields, 72, 1807);
  PutNumber(pdev, fields, 74, 1808);
  PutNumber(pdev, fields, 76, 1809);
  PutText(pdev, fields, 78, 82, 1820);
  PutText(pdev, fields, 160, 418, 1821);
  PutText(pdev, fields, 578, 62, 1822);
  PutText(pdev, fields, 640, 62, 1823);
  return 0;
}

// --- The text-page block -------------------------------------------------------------

int RmMeasureTextPageBlock(const BYTE* record, const BYTE* fields, const WCHAR* prefix_texts) {
  const LineBlock block(record, fields, prefix_texts);
  if (!block.lines) return -1;
  int size = static_cast<int>(kRmTextPageHeaderSize);
  int last_class = -1;
  WORD last_size = 0;
  for (WORD i = 0; i < block.count; ++i) {
    const RmTextPageLine& line = block.lines->lines[i];
    if (FontClass(line) != last_class) size += kRmFontCommandSize;
    if (line.size != last_size) size += kRmMatrixCommandSize;
    last_class = FontClass(line);
    last_size = line.size;
    // A text command takes 15 bytes, 4 per character and the text itself; as there are no more
    // characters than bytes, 5 per byte is enough. One line of 10 bytes with a non-zero size gives
    // 19 + 4 + 26 + 15 + 50 = 114. Empty lines are counted with 15 bytes though none are written
    // for them.
    size += 15 + 5 * static_cast<int>(AnsiLength(line.text));
  }
  return size;
}

int RmBuildTextPageBlock(const BYTE* record, const BYTE* fields, const WCHAR* prefix_texts, RmPDEV* pdev, BYTE* out,
                         DWORD capacity) {
  if (!RmIsValidPdev(pdev) || !out || capacity < kRmTextPageHeaderSize) return -1;
  const LineBlock block(record, fields, prefix_texts);
  if (!block.lines) return -1;
  DWORD at = 0;
  std::memcpy(out, kHeader, sizeof(kHeader));
  at += sizeof(kHeader);
  const float horizontal = static_cast<float>(Resolution(pdev, 20));
  const float vertical = static_cast<float>(Resolution(pdev, 21));
  // No class is -1, so the first line always gets a font command; a matrix command follows as well
  // unless its size is 0.
  int last_class = -1;
  WORD last_size = 0;
  auto* font = static_cast<RmTextPageFont*>(RmAlloc(sizeof(RmTextPageFont)));
  if (!font) return -1;
  int result = 0;
  for (WORD i = 0; i < block.count && result == 0; ++i) {
    const RmTextPageLine& line = block.lines->lines[i];
    std::memset(font, 0, sizeof(*font));
    // This runs for empty lines too, so a font that cannot be selected fails the whole block even
    // where no text would be written.
    if (!RmSelectTextPageFont(pdev, &line, font)) {
      result = -1;
      break;
    }
    // This must equal what RmPutTextCommand returns, because the capacity check below is the only
    // bound on its writes.
    const DWORD text_size = line.text[0] ? 15u + 4u * font->char_count + font->text_length : 0u;
    const DWORD need = (FontClass(line) != last_class ? kRmFontCommandSize : 0) +
                       (line.size != last_size ? kRmMatrixCommandSize : 0) + text_size;
    if (at + need > capacity) {
      result = -1;
      break;
    }
    if (FontClass(line) != last_class) {
      out[at] = 0x44;
      out[at + 1] = 0x41;
      RmPutBeWord(out + at + 2, font->font_id);
      at += kRmFontCommandSize;
    }
    if (line.size != last_size)
      at += RmPutFontMatrixCommand(out + at, horizontal * line.size / 720.0f, vertical * line.size / 720.0f);
    last_class = FontClass(line);
    last_size = line.size;
    if (line.text[0]) at += RmPutTextCommand(out + at, font);
  }
  RmFree(font);
  return result == 0 ? static_cast<int>(at) : -1;
}

bool RmSelectTextPageFont(RmPDEV* pdev, const RmTextPageLine* line, RmTextPageFont* font) {
  if (!RmIsValidPdev(pdev) || !line || !font || !pdev->data_a || !pdev->data_b) return false;
  const WORD id = static_cast<WORD>(RmGetHeaderNumber(pdev->data_a, kFontClassField, 2, FontClass(*line)));
  if (id == 0) return false;
  RmDataRecord* handle = FindFontRecord(pdev, id);
  if (!handle) return false;
  const auto* record = static_cast<const RmFontRecord*>(handle);
  bool ok = false;
  BYTE* copy = nullptr;
  const DWORD size = record->data_size;
  // The font data proper starts after 6 bytes, so a record must be longer than that. The reader is
  // opened on the copy, which therefore lives until the line is measured.
  if (record->data && size > 6 && (copy = static_cast<BYTE*>(RmAlloc(size)))) {
    std::memcpy(copy, record->data, size);
    RmDevFontReader reader{};
    font->font_id = static_cast<WORD>(record->id | 0x2);
    // One byte less than the field is offered, so a text of at most 257 bytes leaves the last byte
    // untouched.
    const int length = AnsiText(line->text, font->text, kRmTextPageAnsiField - 1);
    if (length >= 0 && RmDevFontOpen(copy + 6, &reader, size - 6) == 0) {
      font->text_length = static_cast<WORD>(length);
      ok = RmMeasureTextPageLine(pdev, &reader, line->size, font);
    }
  }
  RmFree(copy);
  RmFreeDataRecord(&handle, -1);
  if (!ok) return false;
  // Line positions are in tenths of a millimetre, 254 to the inch: x = 508 at 600 dots per inch
  // becomes 1200 dots.
  font->x = static_cast<float>(line->x) * static_cast<float>(Resolution(pdev, 20)) / 254.0f;
  font->y = static_cast<float>(line->y) * static_cast<float>(Resolution(pdev, 21)) / 254.0f;
  return true;
}

bool RmMeasureTextPageLine(RmPDEV* pdev, RmDevFontReader* reader, WORD size, RmTextPageFont* font) {
  if (!RmIsValidPdev(pdev) || !reader || !font) return false;
  const float resolution = static_cast<float>(Resolution(pdev, 20));
  const UINT code_page = GetACP();
  WORD n = 0;
  for (WORD i = 0; i < font->text_length;) {
    const BYTE lead = static_cast<BYTE>(font->text[i]);
    WORD code = lead;
    WORD width_bytes = 1;
    if (IsDBCSLeadByteEx(code_page, lead) && i + 1 < font->text_length) {
      // A pair forms one code, lead byte high: 0x82 and 0xA0 give 0x82A0.
      code = static_cast<WORD>(lead << 8 | static_cast<BYTE>(font->text[i + 1]));
      width_bytes = 2;
    }
    const WORD width = RmDevFontCharWidth(reader, code);
    if (width == kRmNoWidth || !reader->valid) return false;
    // Widths are in thousandths of the size, and the final 10 undoes the tenths of a point: width
    // 500 at size 120 and 600 dots per inch gives 60 × 600 / 72 / 10 = 50 dots.
    font->advances[n++] = static_cast<float>(width) * size / 1000.0f * resolution / 72.0f / 10.0f;
    i = static_cast<WORD>(i + width_bytes);
  }
  // This is below text_length when double-byte characters occur; the text command sends both
  // counts.
  font->char_count = n;
  return true;
}

DWORD RmPutFontMatrixCommand(BYTE* out, float horizontal, float vertical) {
  out[0] = 0x44;
  out[1] = 0x62;
  // The vertical scale is negated, which flips the glyphs' y axis. Two command bytes and six reals
  // make the 26 bytes returned.
  const float values[6] = {horizontal, 0.0f, 0.0f, -vertical, 0.0f, 0.0f};
  for (int i = 0; i < 6; ++i) PutBeReal(out + 2 + 4 * i, values[i]);
  return kRmMatrixCommandSize;
}

DWORD RmPutTextCommand(BYTE* out, const RmTextPageFont* font) {
  DWORD at = 0;
  out[at++] = 0x44;
  out[at++] = 0x64;
  PutBeReal(out + at, font->x);
  PutBeReal(out + at + 4, font->y);
  at += 8;
  out[at++] = 0x02;
  RmPutBeWord(out + at, font->char_count);
  at += 2;
  for (WORD i = 0; i < font->char_count; ++i, at += 4) PutBeReal(out + at, font->advances[i]);
  RmPutBeWord(out + at, font->text_length);
  at += 2;
  std::memcpy(out + at, font->text, font->text_length);
  return at + font->text_length;
}

// The length is 2 + 2 + length + 24 + 1, which is the fixed size of 29 plus the name; the caller
// provides that room. The six reals are an identity matrix, so the form is neither scaled nor
// moved.
DWORD RmPutFormCallCommand(BYTE* out, const char* name, WORD length) {
  out[0] = 0x45;
  out[1] = 0x67;
  RmPutBeWord(out + 2, length);
  std::memcpy(out + 4, name, length);
  DWORD at = 4u + length;
  const float values[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  for (int i = 0; i < 6; ++i, at += 4) PutBeReal(out + at, values[i]);
  out[at++] = 0;
  return at;
}

// --- The form-call block ---------------------------------------------------------------

WCHAR* RmGetFormFileName(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return nullptr;
  const std::uintptr_t value = RmQuerySetting(pdev, 1830, kRmTypeText, sizeof(const WCHAR*));
  if (value == kRmNoSetting || value == 0) return nullptr;
  std::u16string name(reinterpret_cast<const WCHAR*>(value));
  // The folder is removed before the extension, so a dot in a folder name is not taken for one.
  // "D:\a.b\form.v2.x" becomes "form.v2", and a name that is only an extension gives null.
  const std::size_t slash = name.find_last_of(u"\\/:");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  if (name.empty()) return nullptr;
  return RmWideDup(name.c_str());
}

int RmBuildFormCallBlock(RmPDEV* pdev, BYTE** block) {
  if (!block) return -1;
  *block = nullptr;
  WCHAR* name = RmGetFormFileName(pdev);
  if (!name) return 0;
  char ansi[257] = {};
  const int length = AnsiText(name, ansi, 256);
  RmFree(name);
  // An empty result means there is no form to call, while a failed conversion is an error.
  // `*block` stays null in both cases and is set only once the command is complete.
  if (length <= 0) return length < 0 ? -1 : 0;
  auto* out = static_cast<BYTE*>(RmAlloc(kRmFormCallFixedSize + static_cast<DWORD>(length)));
  if (!out) return -1;
  const DWORD size = RmPutFormCallCommand(out, ansi, static_cast<WORD>(length));
  *block = out;
  return static_cast<int>(size);
}
