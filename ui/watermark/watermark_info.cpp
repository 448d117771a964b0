/*
 * Translates a watermark between the document's named settings and one fixed-size record, in both
 * directions. Reading first decides whether the settings refer to one of the built-in entries, and
 * that result determines field by field whether a value comes from the entry or from the current
 * setting. Entry values missing from the device data fall back to the default of the matching
 * setting. Names become indexes into the tables below, and writing turns the indexes back into
 * names. Reading stops at the first value it cannot use, while writing tries every value and
 * succeeds if at least one was stored.
 */
#include "ui/watermark/watermark_info.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "common/code_page_conversion.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/crt_time.h"
#include "platform/printcore.h"
#include "platform/timeapi.h"

namespace Qvpf {

namespace {

constexpr char kListFeature[] = "WaterMarkDefaultList";
constexpr std::size_t kFaceNameLength = 31;

// The place of a name in each of these tables is the number kept in the record, so reordering a
// table changes the meaning of existing records. "Bitmap" is 1, for example.
constexpr const char* kTypeNames[] = {"Text", "Bitmap", "TimeStamp"};
constexpr const char* kTimeFormatNames[] = {"DateAndTime",         "Date",           "Time",
                                            "WeekdayDateAndTime",  "WeekdayAndDate", "WeekdayDateTimeAndTimeZone",
                                            "DateTimeAndTimeZone", "TimeAndTimeZone"};
// Runs parallel to the names above: "WeekdayAndDate" is index 4 and so is "%a %x". A new format
// needs an entry in both tables at the same place.
constexpr const char* kTimeFormatPatterns[] = {"%x %X", "%x",          "%X",       "%a %x %X",
                                               "%a %x", "%a %x %X %Z", "%x %X %Z", "%X %Z"};
constexpr const char* kPositionNames[] = {"LeftTop", "Top",        "RightTop", "Left",       "Center",
                                          "Right",   "LeftBottom", "Bottom",   "RightBottom"};
constexpr const char* kBorderNames[] = {"Off", "Circle", "Square"};
// Ordered by identifier, starting at 1: identifier 3 is "Reference".
constexpr const char* kBuiltInEntries[] = {"Confidential", "Circulation",   "Reference",
                                           "Express",      "ForbiddenCopy", "WithCare"};

template <std::size_t N>
const char* NameAt(const char* const (&names)[N], int32_t index) {
  // A negative or too large index gives null, so the -1 that IndexOf returns for an unknown name
  // can be passed straight in.
  return index >= 0 && static_cast<std::size_t>(index) < N ? names[index] : nullptr;
}

template <std::size_t N>
int IndexOf(const char* const (&names)[N], const std::string& name) {
  // The comparison is exact, including case.
  for (std::size_t i = 0; i < N; ++i) {
    if (name == names[i]) return static_cast<int>(i);
  }
  return -1;
}

// The LOGFONT constants by name, with their GDI values.
const std::unordered_map<std::string, LONG>& FontConstants() {
  static const std::unordered_map<std::string, LONG> table = {
      {"FW_DONTCARE", 0},
      {"FW_THIN", 100},
      {"FW_EXTRALIGHT", 200},
      {"FW_ULTRALIGHT", 200},
      {"FW_LIGHT", 300},
      {"FW_NORMAL", 400},
      {"FW_REGULAR", 400},
      {"FW_MEDIUM", 500},
      {"FW_SEMIBOLD", 600},
      {"FW_DEMIBOLD", 600},
      {"FW_BOLD", 700},
      {"FW_EXTRABOLD", 800},
      {"FW_ULTRABOLD", 800},
      {"FW_HEAVY", 900},
      {"FW_BLACK", 900},
      {"ANSI_CHARSET", 0},
      {"BALTIC_CHARSET", 186},
      {"CHINESEBIG5_CHARSET", 136},
      {"DEFAULT_CHARSET", 1},
      {"EASTEUROPE_CHARSET", 238},
      {"GB2312_CHARSET", 134},
      {"GREEK_CHARSET", 161},
      {"HANGUL_CHARSET", 129},
      {"MAC_CHARSET", 77},
      {"OEM_CHARSET", 255},
      {"RUSSIAN_CHARSET", 204},
      {"SHIFTJIS_CHARSET", 128},
      {"SYMBOL_CHARSET", 2},
      {"TURKISH_CHARSET", 162},
      {"VIETNAMESE_CHARSET", 163},
      {"JOHAB_CHARSET", 130},
      {"ARABIC_CHARSET", 178},
      {"HEBREW_CHARSET", 177},
      {"THAI_CHARSET", 222},
      {"OUT_CHARACTER_PRECIS", 2},
      {"OUT_DEFAULT_PRECIS", 0},
      {"OUT_DEVICE_PRECIS", 5},
      {"OUT_OUTLINE_PRECIS", 8},
      {"OUT_PS_ONLY_PRECIS", 10},
      {"OUT_RASTER_PRECIS", 6},
      {"OUT_STRING_PRECIS", 1},
      {"OUT_STROKE_PRECIS", 3},
      {"OUT_TT_ONLY_PRECIS", 7},
      {"OUT_TT_PRECIS", 4},
      {"CLIP_CHARACTER_PRECIS", 1},
      {"CLIP_DEFAULT_PRECIS", 0},
      {"CLIP_DFA_DISABLE", 64},
      {"CLIP_EMBEDDED", 128},
      {"CLIP_LH_ANGLES", 16},
      {"CLIP_MASK", 15},
      {"CLIP_DFA_OVERRIDE", 64},
      {"CLIP_STROKE_PRECIS", 2},
      {"CLIP_TT_ALWAYS", 32},
      {"ANTIALIASED_QUALITY", 4},
      {"CLEARTYPE_QUALITY", 5},
      {"DEFAULT_QUALITY", 0},
      {"DRAFT_QUALITY", 1},
      {"NONANTIALIASED_QUALITY", 3},
      {"PROOF_QUALITY", 2},
      {"DEFAULT_PITCH", 0},
      {"FIXED_PITCH", 1},
      {"VARIABLE_PITCH", 2},
      {"FF_DECORATIVE", 80},
      {"FF_DONTCARE", 0},
      {"FF_MODERN", 48},
      {"FF_ROMAN", 16},
      {"FF_SCRIPT", 64},
      {"FF_SWISS", 32},
  };
  return table;
}

// The leading decimal digits (with a sign) of a text; none gives 0.
int LeadingInt(const std::string& text) {
  // Text after the digits is ignored, so "12pt" gives 12. Values beyond the int range are held at
  // its limits instead of wrapping.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Clears the buffer of `length` characters and its NUL, then copies at most
// `length` characters of the text, never the first half of a surrogate pair
// alone.
void CopyCut(const std::u16string& text, WCHAR* out, std::size_t length) {
  // The buffer must have room for length + 1 characters. Clearing all of it ends the text with a
  // NUL and leaves no remains of a longer earlier one.
  std::fill(out, out + length + 1, u'\0');
  std::size_t count = std::min(text.size(), length);
  // With a length of 31 and the first half of a pair as the 31st character, 30 characters are
  // copied.
  if (count < text.size() && count > 0 && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) --count;
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count), out);
}

// Stops at the NUL or at the given length, so a buffer without a NUL is not read past its end.
std::u16string BufferText(const WCHAR* text, std::size_t length) {
  std::size_t count = 0;
  while (count < length && text[count] != 0) ++count;
  return std::u16string(text, count);
}

// An entry key as UTF-16 (either kind of text answer); false without one.
bool EntryAttributeW(IDeviceModelMgr* manager, const std::string& entry, const char* key, std::u16string& text) {
  DWORD type = 0, size = 0;
  const BYTE* data = nullptr;
  if (entry.empty() || manager->GetOptionAttribute(kListFeature, entry.c_str(), key, &type, &data, &size, 0) != S_OK ||
      !data) {
    return false;
  }
  // The type tells the encoding: the Unicode kind has its size in bytes, hence the division, and
  // any other kind is read as UTF-8. Neither needs a closing NUL.
  if (type == kADT_UNICODE) {
    text = BufferText(reinterpret_cast<const WCHAR*>(data), size / sizeof(WCHAR));
  } else {
    const char* narrow = reinterpret_cast<const char*>(data);
    text = Utf8ToWide(std::string(narrow, strnlen(narrow, size)));
  }
  return true;
}

// Finds the setting that belongs to an entry key, such as "wmScale" for "*Scale:", and takes the
// first value of its "DefaultOption". The output is left alone when there is none.
bool MappedDefault(IDeviceModelMgr* manager, const std::string& key, std::string& value) {
  const auto& map = WatermarkKeyMap();
  const auto mapped = map.find(key);
  std::vector<std::string> values;
  if (mapped == map.end() ||
      manager->GetFeatureAttributeValues(mapped->second.c_str(), "DefaultOption", values) != S_OK || values.empty()) {
    return false;
  }
  value = values.front();
  return true;
}

}  // namespace

const char* WatermarkTypeName(int32_t type) { return NameAt(kTypeNames, type); }
const char* WatermarkTimeFormatName(int32_t format) { return NameAt(kTimeFormatNames, format); }
const char* WatermarkPositionName(int32_t position) { return NameAt(kPositionNames, position); }
const char* WatermarkBorderName(int32_t border) { return NameAt(kBorderNames, border); }
const char* WatermarkTimeFormatPattern(int32_t format) { return NameAt(kTimeFormatPatterns, format); }
// Identifiers start at 1 and the table at 0. Identifier 0 becomes index -1 and gives null, meaning
// no built-in entry.
const char* BuiltInWatermarkEntry(int id) { return NameAt(kBuiltInEntries, id - 1); }

// Accepts a name or a number: "FW_BOLD" and "700" both give 700. An unknown word has no digits and
// gives 0.
LONG ParseFontConstant(const std::string& text) {
  const auto& table = FontConstants();
  const auto it = table.find(text);
  return it != table.end() ? it->second : LeadingInt(text);
}

// Joins the values of names separated by bars: "FIXED_PITCH|FF_MODERN" gives 1 | 48 = 49. Empty
// parts are skipped. Blanks are not trimmed, so a name with a blank beside it is not recognised.
LONG ParseFontFlags(const std::string& text) {
  LONG flags = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t bar = text.find('|', start);
    if (bar == std::string::npos) bar = text.size();
    if (bar > start) flags |= ParseFontConstant(text.substr(start, bar - start));
    start = bar + 1;
  }
  return flags;
}

// Links the keys of a built-in entry to the settings holding the same values. A key left out here
// has no default to fall back on.
const std::map<std::string, std::string>& WatermarkKeyMap() {
  static const std::map<std::string, std::string> map{
      {"*Name:", "wmName"},         {"*ID:", "wmID"},
      {"*Type:", "wmType"},         {"*Text:", "wmText"},
      {"*Bitmap:", "wmBitmap"},     {"*TimeFormat:", "wmTimeFormat"},
      {"*Color:", "wmColor"},       {"*Angle:", "wmAngle"},
      {"*Density:", "wmDensity"},   {"*Scale:", "wmScale"},
      {"*Position:", "wmPosition"}, {"*Horizontal:", "wmHorizontal"},
      {"*Vertical:", "wmVertical"}, {"*IsRepeatOnWholePage:", "wmRepeatOnWholePage"},
      {"*Border:", "wmBorder"}};
  return map;
}

CWatermarkInfo::CWatermarkInfo(IDeviceModelMgr* manager) : manager_(manager), key_map_(WatermarkKeyMap()) {}

CWatermarkInfo::~CWatermarkInfo() = default;

// Fills `out` only after a complete read. The member record may already hold some new values when
// this fails.
bool CWatermarkInfo::GetRecord(WatermarkRecord& out) {
  if (!ReadValues()) return false;
  out = record;
  return true;
}

// Finds the built-in entry by identifier, or else by its displayed name. Only a match by name sets
// byDisplayName, and ReadValues takes more from the entry in that case. With "wmID" 0 and "wmName"
// equal to the displayed name of "Reference", the result is "Reference" with the flag set.
std::string CWatermarkInfo::ResolveBuiltInEntry() {
  record.byDisplayName = 0;
  int id = 0;
  if (manager_->GetOptionInt("wmID", id) != S_OK) return {};
  if (const char* entry = BuiltInWatermarkEntry(id)) return entry;
  std::u16string name;
  if (manager_->GetOptionW("wmName", name) != S_OK) return {};
  // The range matches the six rows of kBuiltInEntries and has to grow with that table. Entries
  // without a displayed name are passed over.
  for (int candidate = 1; candidate <= 6; ++candidate) {
    const char* entry = BuiltInWatermarkEntry(candidate);
    std::u16string display;
    if (!EntryAttributeW(manager_, entry, "*Name:", display)) continue;
    if (display == name) {
      record.byDisplayName = 1;
      return entry;
    }
  }
  return {};
}

// Tries the entry, then the default of the mapped setting, and ends with an empty text. The caller
// cannot tell a missing value from an empty one.
std::string GetWatermarkEntryString(IDeviceModelMgr* manager, const std::string& entry, const std::string& key) {
  std::vector<std::string> values;
  if (!entry.empty() && manager->GetOptionAttributeValues(kListFeature, entry.c_str(), key, values) == S_OK &&
      !values.empty()) {
    return values.front();
  }
  std::string value;
  return MappedDefault(manager, key, value) ? value : std::string();
}

std::u16string GetWatermarkEntryWString(IDeviceModelMgr* manager, const std::string& entry, const std::string& key) {
  std::u16string text;
  if (EntryAttributeW(manager, entry, key.c_str(), text)) return text;
  std::string value;
  return MappedDefault(manager, key, value) ? Utf8ToWide(value) : std::u16string();
}

// A value missing from both places reads as 0.
int GetWatermarkEntryInt(IDeviceModelMgr* manager, const std::string& entry, const std::string& key) {
  return LeadingInt(GetWatermarkEntryString(manager, entry, key));
}

// The font is cleared first, so keys the entry lacks leave zeros and an empty face name. No key
// can make this fail.
void ReadWatermarkEntryFont(IDeviceModelMgr* manager, const std::string& entry, LOGFONTW& font) {
  font = LOGFONTW{};
  // Font keys are not in the key map: a missing one reads as empty.
  auto text = [&](const char* key) {
    std::vector<std::string> values;
    return manager->GetOptionAttributeValues(kListFeature, entry.c_str(), key, values) == S_OK && !values.empty()
               ? values.front()
               : std::string();
  };
  // These LOGFONT fields are one byte wide; a larger number keeps only its low 8 bits, so 300
  // becomes 44.
  auto low_byte = [](LONG value) { return static_cast<BYTE>(static_cast<uint32_t>(value) & 0xFFu); };
  font.lfHeight = LeadingInt(text("*FontHeight:"));
  font.lfWidth = LeadingInt(text("*FontWidth:"));
  font.lfEscapement = LeadingInt(text("*FontEscapement:"));
  font.lfOrientation = LeadingInt(text("*FontOrientation:"));
  font.lfWeight = ParseFontConstant(text("*FontWeight:"));
  font.lfItalic = text("*FontItalic:") == "True" ? 1 : 0;
  font.lfUnderline = text("*FontUnderline:") == "True" ? 1 : 0;
  font.lfStrikeOut = text("*FontStrikeOut:") == "True" ? 1 : 0;
  font.lfCharSet = low_byte(ParseFontConstant(text("*FontCharSet:")));
  font.lfOutPrecision = low_byte(ParseFontConstant(text("*FontOutPrecision:")));
  // Clip precision here, and pitch with family below, may combine several names, so they go
  // through the flag parser.
  font.lfClipPrecision = low_byte(ParseFontFlags(text("*FontClipPrecision:")));
  font.lfQuality = low_byte(ParseFontConstant(text("*FontQuality:")));
  font.lfPitchAndFamily = low_byte(ParseFontFlags(text("*FontPitchAndFamily:")));
  std::u16string face;
  EntryAttributeW(manager, entry, "*FontFaceName:", face);
  // The 31 characters and their NUL fill the face name field exactly.
  CopyCut(face, font.lfFaceName, kFaceNameLength);
}

std::string CWatermarkInfo::GetEntryString(const std::string& entry, const std::string& key) {
  return GetWatermarkEntryString(manager_, entry, key);
}

std::u16string CWatermarkInfo::GetEntryWString(const std::string& entry, const std::string& key) {
  return GetWatermarkEntryWString(manager_, entry, key);
}

int CWatermarkInfo::GetEntryInt(const std::string& entry, const std::string& key) {
  return GetWatermarkEntryInt(manager_, entry, key);
}

// Only "True" counts; "On" is false here, although ReadRepeat accepts it.
bool CWatermarkInfo::GetEntryBool(const std::string& entry, const std::string& key) {
  return GetEntryString(entry, key) == "True";
}

// Reading from an entry always reports success. A missing value then fails later, when the empty
// text matches no name in the table.
bool CWatermarkInfo::ReadMappedName(const char* setting, const std::string& entry, const char* key, bool from_entry,
                                    std::string& text) {
  if (from_entry) {
    text = GetEntryString(entry, key);
    return true;
  }
  return manager_->GetOptionString(setting, text) == S_OK;
}

// A name's index into `out`; false for a name that maps to nothing.
static bool StoreIndex(int index, int32_t& out) {
  // An unknown name leaves the old index in place and makes the whole read fail.
  if (index < 0) return false;
  out = index;
  return true;
}

bool CWatermarkInfo::ReadType(bool from_entry, const std::string& entry) {
  std::string text;
  return ReadMappedName("wmType", entry, "*Type:", from_entry, text) &&
         StoreIndex(IndexOf(kTypeNames, text), record.type);
}

bool CWatermarkInfo::ReadTimeFormat(bool from_entry, const std::string& entry) {
  std::string text;
  return ReadMappedName("wmTimeFormat", entry, "*TimeFormat:", from_entry, text) &&
         StoreIndex(IndexOf(kTimeFormatNames, text), record.timeFormat);
}

// The length does not count the closing NUL, so `out` must hold length + 1 characters. Longer text
// is cut without an error.
bool CWatermarkInfo::ReadText(const char* setting, const std::string& entry, const char* key, bool from_entry,
                              WCHAR* out, std::size_t length) {
  std::u16string text;
  if (from_entry) {
    text = GetEntryWString(entry, key);
  } else if (manager_->GetOptionW(setting, text) != S_OK) {
    return false;
  }
  CopyCut(text, out, length);
  return true;
}

bool CWatermarkInfo::ReadNumber(const char* setting, const std::string& entry, const char* key, bool from_entry,
                                int& value) {
  if (from_entry) {
    value = GetEntryInt(entry, key);
    return true;
  }
  return manager_->GetOptionInt(setting, value) == S_OK;
}

// Keeps the low 16 bits instead of refusing large numbers: 65535 becomes -1 and 70000 becomes
// 4464. The steps through unsigned types keep the sign bit as it is.
bool CWatermarkInfo::ReadShort(const char* setting, const std::string& entry, const char* key, bool from_entry,
                               int16_t& value) {
  int number = 0;
  if (!ReadNumber(setting, entry, key, from_entry, number)) return false;
  value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(number) & 0xFFFFu));
  return true;
}

bool CWatermarkInfo::ReadPosition(bool from_entry, const std::string& entry) {
  std::string text;
  return ReadMappedName("wmPosition", entry, "*Position:", from_entry, text) &&
         StoreIndex(IndexOf(kPositionNames, text), record.position);
}

bool CWatermarkInfo::ReadBorder(bool from_entry, const std::string& entry) {
  std::string text;
  return ReadMappedName("wmBorder", entry, "*Border:", from_entry, text) &&
         StoreIndex(IndexOf(kBorderNames, text), record.border);
}

bool CWatermarkInfo::ReadRepeat(bool from_entry, const std::string& entry) {
  std::string text;
  if (!ReadMappedName("wmRepeatOnWholePage", entry, "*IsRepeatOnWholePage:", from_entry, text)) return false;
  // Both pairs of words are accepted. Any other text, including an empty one, fails the read
  // instead of counting as off.
  if (text == "Off" || text == "False") {
    record.repeatOnWholePage = 0;
  } else if (text == "On" || text == "True") {
    record.repeatOnWholePage = 1;
  } else {
    return false;
  }
  return true;
}

void CWatermarkInfo::ReadEntryFont(const std::string& entry) { ReadWatermarkEntryFont(manager_, entry, record.font); }

// Writes the current local time, in the user's locale, into the record's text. An unknown format
// name yields no pattern and fails.
bool CWatermarkInfo::FormatTimeStamp() {
  std::string name;
  if (manager_->GetOptionString("wmTimeFormat", name) != S_OK) return false;
  const char* pattern = WatermarkTimeFormatPattern(IndexOf(kTimeFormatNames, name));
  if (!pattern) return false;
  SYSTEMTIME local{};
  GetLocalTime(&local);
  std::tm time{};
  // The C structure counts years from 1900 and months from 0, so January 2024 becomes 124 and 0.
  // The weekday needs no change, as both count from Sunday as 0.
  time.tm_year = local.wYear - 1900;
  time.tm_mon = local.wMonth - 1;
  time.tm_mday = local.wDay;
  time.tm_hour = local.wHour;
  time.tm_min = local.wMinute;
  time.tm_sec = local.wSecond;
  time.tm_wday = local.wDayOfWeek;
  time.tm_isdst = 0;
  char formatted[256];
  if (!plat::FormatTimeInUserLocale(formatted, sizeof formatted, pattern, time)) return false;
  const std::u16string text = Utf8ToWide(formatted);
  // Unlike ordinary text, a time stamp that is too long is refused, since a cut one could be
  // misread.
  if (text.size() > kWatermarkTextLength) return false;
  CopyCut(text, record.text, kWatermarkTextLength);
  return true;
}

// Fills the record in a fixed order and gives up at the first failure, leaving the earlier fields
// changed. The entry has to be resolved first, because that also sets the flag read on the next
// line.
bool CWatermarkInfo::ReadValues() {
  if (!manager_) return false;
  const std::string entry = ResolveBuiltInEntry();
  // A match by name takes the settings below from the entry. A match by identifier takes only the
  // text and the font, so with "wmID" 3 these come from "Reference", while colour, angle, position
  // and the rest come from the current settings.
  const bool named = record.byDisplayName != 0;
  const bool predefined = !entry.empty();
  if (!ReadType(named, entry)) return false;
  // The type must be known by now: a time stamp makes its text from the clock, and the other types
  // read a stored one.
  if (record.type == kWatermarkTimeStamp) {
    if (!ReadTimeFormat(named, entry) || !FormatTimeStamp()) return false;
  } else if (!ReadText("wmText", entry, "*Text:", predefined, record.text, kWatermarkTextLength)) {
    return false;
  }
  if (!ReadText("wmBitmap", entry, "*Bitmap:", named, record.bitmapPath, kWatermarkPathLength)) return false;
  if (predefined) {
    ReadEntryFont(entry);
  } else {
    // Read into a local copy so that a failed call does not leave a half-written font in the
    // record.
    LOGFONTW font{};
    DWORD size = sizeof font;
    if (manager_->GetOptionBuffer("wmLogfont", reinterpret_cast<BYTE*>(&font), &size) != S_OK) return false;
    record.font = font;
  }
  int number = 0;
  if (!ReadNumber("wmColor", entry, "*Color:", named, number)) return false;
  // The colour passes through a signed int in both directions; the casts keep its 32 bits.
  record.color = static_cast<uint32_t>(number);
  if (!ReadShort("wmAngle", entry, "*Angle:", named, record.angle) ||
      !ReadShort("wmScale", entry, "*Scale:", named, record.scale) ||
      !ReadShort("wmDensity", entry, "*Density:", named, record.density) || !ReadPosition(named, entry) ||
      !ReadNumber("wmHorizontal", entry, "*Horizontal:", named, record.horizontal) ||
      !ReadNumber("wmVertical", entry, "*Vertical:", named, record.vertical) || !ReadBorder(named, entry) ||
      !ReadRepeat(named, entry)) {
    return false;
  }
  return true;
}

// A null text comes from an index outside its table. The setting then keeps its old value and the
// write counts as not stored.
bool CWatermarkInfo::WriteTextValue(const char* setting, const char* text) {
  return text && manager_->SetOptionString(setting, text) == S_OK;
}

bool CWatermarkInfo::WritePosition() { return WriteTextValue("wmPosition", WatermarkPositionName(record.position)); }

// Writes the record back without stopping at a failure; true means that at least one setting was
// stored, not all. "wmName" and "wmID" are not written.
bool CWatermarkInfo::WriteValues() {
  if (!manager_) return false;
  bool stored = false;
  // Each write runs as the argument, before the lambda combines the results, so an earlier success
  // does not skip later writes.
  auto note = [&stored](bool ok) { stored = stored || ok; };
  note(WriteTextValue("wmType", WatermarkTypeName(record.type)));
  // The limit covers the whole buffer with its closing NUL; the copy still ends at the first NUL.
  note(manager_->SetOptionW("wmText", BufferText(record.text, kWatermarkTextLength + 1)) == S_OK);
  note(WriteTextValue("wmTimeFormat", WatermarkTimeFormatName(record.timeFormat)));
  note(manager_->SetOptionW("wmBitmap", BufferText(record.bitmapPath, kWatermarkPathLength + 1)) == S_OK);
  note(manager_->SetOptionBuffer("wmLogfont", reinterpret_cast<const BYTE*>(&record.font), sizeof record.font) == S_OK);
  note(manager_->SetOptionInt("wmColor", static_cast<int>(record.color)) == S_OK);
  note(manager_->SetOptionInt("wmAngle", record.angle) == S_OK);
  note(manager_->SetOptionInt("wmScale", record.scale) == S_OK);
  note(manager_->SetOptionInt("wmDensity", record.density) == S_OK);
  note(WritePosition());
  note(manager_->SetOptionInt("wmHorizontal", record.horizontal) == S_OK);
  note(manager_->SetOptionInt("wmVertical", record.vertical) == S_OK);
  note(WriteTextValue("wmBorder", WatermarkBorderName(record.border)));
  // Any value other than 0 is written as "On", one of the words ReadRepeat accepts.
  note(WriteTextValue("wmRepeatOnWholePage", record.repeatOnWholePage ? "On" : "Off"));
  return stored;
}

}  // namespace Qvpf
