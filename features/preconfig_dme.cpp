/*
 * Reads one "DME,<n>" section of a profile file into six kinds of settings and value mappings,
 * then uses them to rewrite DEVMODE values and field masks. Creation fills each kind from a fixed
 * specification table; loading overlays the section's lines on it; the mapping, mask, devmode and
 * source-list functions only read the result. The mappings are shared by all of these: a driver
 * value, a Windows value and a changed flag that gives a mapping precedence in lookups. The data
 * and the mapping arrays live on the C heap, so they must be released through
 * FreePreConfigDmeData.
 */
#include "features/preconfig_dme.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "common/qv_file.h"
#include "platform/profileapi.h"

namespace Qvpf {

namespace {

struct Item {
  const char* name;
  DWORD value;
};

struct Pair {
  DWORD driver_value;
  DWORD windows_value;
};

// Picks the starting table. kIdentity also decides how ReadKinds treats item lines: those kinds
// may gain mappings, the others only have existing ones altered.
enum class InitialMappings { kNone, kFields, kCollate, kIdentity };

// Settings a kind accepts from the section.
enum Keys : unsigned {
  kKeyMerge = 1,
  kKeyMode = 2,
  kKeyDefault = 4,
  kKeyWindowsValue = 8,
};

// The fixed description of one kind: its id, the name that prefixes its lines, the starting
// settings, the settings a section may override and the items it may map.
struct KindSpec {
  WORD id;
  const char* name;
  SHORT merge;
  SHORT default_value;
  SHORT mode;
  SHORT windows_value;
  unsigned keys;
  std::vector<Item> items;
  InitialMappings initial;
  std::vector<Pair> windows_table;  // replaces the mappings when WindowsValue is 1
};

// The entries stand in the order of the kDme* places, since both the data's kinds and this table
// are indexed by place. KindAt compares the ids, so a reordered entry would make it refuse the
// data. The place is not range checked here.
const KindSpec& Spec(int place) {
  static const KindSpec kSpecs[kPreConfigDmeKindCount] = {
      {6,
       "fields",
       -1,
       -1,
       -1,
       -1,
       0,
       {{"ORIENTATION", 1},
        {"PAPERSIZE", 2},
        {"PAPERLENGTH", 4},
        {"PAPERWIDTH", 8},
        {"SCALE", 16},
        {"COPIES", 256},
        {"DEFAULTSOURCE", 512},
        {"PRINTQUALITY", 1024},
        {"COLOR", 2048},
        {"DUPLEX", 4096},
        {"YRESOLUTION", 8192},
        {"TTOPTION", 16384},
        {"COLLATE", 32768},
        {"FORMNAME", 65536},
        {"ICMMETHOD", 8388608},
        {"ICMINTENT", 16777216},
        {"MEDIATYPE", 33554432},
        {"DITHERTYPE", 67108864}},
       InitialMappings::kFields,
       {}},
      {18,
       "collate",
       1,
       0,
       -1,
       -1,
       kKeyMerge | kKeyDefault,
       {{"COLLATE_TRUE", 1}, {"COLLATE_FALSE", 0}},
       InitialMappings::kCollate,
       {}},
      {14, "resolution", 1, 0, 0, -1, kKeyMerge | kKeyMode | kKeyDefault, {}, InitialMappings::kNone, {}},
      {13,
       "bin",
       1,
       0,
       -1,
       0,
       kKeyMerge | kKeyDefault | kKeyWindowsValue,
       {{"AUTO", 7},
        {"TRAY1", 1},
        {"TRAY2", 3},
        {"TRAY3", 2},
        {"TRAY4", 257},
        {"PRINTER", 259},
        {"MANUAL", 4},
        {"MANUAL_CONFIRM", 260},
        {"LARGECAPACITY", 11},
        {"LARGECAPACITY2", 268},
        {"TRAY3_LARGE", 261},
        {"TRAY4_LARGE", 262},
        {"INTERPORSER", 264},
        {"TRAY2-1", 265},
        {"TRAY2-2", 266},
        {"TRAY2-3", 267},
        {"TRAY1_LCASSETTE", 269},
        {"TRAY2_LCASSETTE", 270},
        {"TRAY1_LARGE", 272},
        {"TRAY2_LARGE", 271}},
       InitialMappings::kIdentity,
       {{7, 7},     {1, 14},    {1, 8},     {1, 9},     {3, 3},     {2, 2},     {257, 257}, {259, 259}, {4, 4},
        {4, 5},     {4, 6},     {4, 11},    {4, 10},    {260, 260}, {11, 11},   {268, 268}, {261, 261}, {262, 262},
        {264, 264}, {265, 265}, {266, 266}, {267, 267}, {269, 269}, {270, 270}, {272, 272}, {271, 271}}},
      {24,
       "media",
       0,
       0,
       -1,
       0,
       kKeyMerge | kKeyDefault | kKeyWindowsValue,
       {{"PAPER_NORMAL", 513},
        {"PAPER_THICK", 514},
        {"PAPER_SUPERTHICK", 515},
        {"PAPER_OHP", 516},
        {"PAPER_DEFINE1", 526},
        {"PAPER_DEFINE2", 527},
        {"PAPER_DEFINE3", 528},
        {"PAPER_DEFINE4", 529},
        {"PAPER_DEFINE5", 530}},
       InitialMappings::kIdentity,
       {{513, 1}, {514, 3}, {515, 2}, {516, 2}, {526, 13}, {527, 14}, {528, 15}, {529, 16}, {530, 17}}},
      {15, "color", -1, -1, 0, -1, kKeyMode, {}, InitialMappings::kNone, {}},
  };
  return kSpecs[place];
}

// Replaces the kind's mappings by the pairs; false without memory (the kind
// is left as it was).
bool SetMappings(PreConfigDmeKind& kind, const std::vector<Pair>& pairs) {
  // The new array is complete before the old one is freed, which is what leaves the kind intact on
  // failure. No pairs give a null array and a count of 0.
  PreConfigValueMapping* mappings = nullptr;
  if (!pairs.empty()) {
    mappings = static_cast<PreConfigValueMapping*>(std::calloc(pairs.size(), sizeof(PreConfigValueMapping)));
    if (!mappings) return false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      mappings[i].driver_value = pairs[i].driver_value;
      mappings[i].windows_value = pairs[i].windows_value;
      mappings[i].changed = pairs[i].driver_value != pairs[i].windows_value ? 1 : 0;
    }
  }
  std::free(kind.mappings);
  kind.mappings = mappings;
  kind.mapping_count = static_cast<WORD>(pairs.size());
  return true;
}

// Overwrites the mappings pointer without freeing it, so it suits only a kind that owns no array
// yet. The pointer must be null before SetMappings runs, because that frees whatever it finds
// there.
bool InitKind(PreConfigDmeKind& kind, const KindSpec& spec) {
  kind.id = spec.id;
  kind.changed = 0;
  kind.merge = spec.merge;
  kind.default_value = spec.default_value;
  kind.mode = spec.mode;
  kind.windows_value = spec.windows_value;
  kind.mapping_count = 0;
  kind.mappings = nullptr;
  std::vector<Pair> pairs;
  switch (spec.initial) {
    case InitialMappings::kNone:
      break;
    case InitialMappings::kFields:
      // For this kind the Windows value is an action and not a value: 0 leaves the field bit
      // alone, 1 clears it and 2 sets it, as ComputePreConfigFieldMask applies it.
      for (const Item& item : spec.items) pairs.push_back({item.value, 0});
      break;
    case InitialMappings::kCollate:
      pairs = {{0, 0}, {1, 1}};
      break;
    case InitialMappings::kIdentity:
      for (const Item& item : spec.items) pairs.push_back({item.value, item.value});
      break;
  }
  if (!SetMappings(kind, pairs)) return false;
  // The initial tables start unchanged, whatever their values.
  for (WORD i = 0; i < kind.mapping_count; ++i) kind.mappings[i].changed = 0;
  return true;
}

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool StartsWithNoCase(const std::u16string& line, const std::string& prefix) {
  if (line.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (LowerAscii(line[i]) != LowerAscii(static_cast<char16_t>(static_cast<unsigned char>(prefix[i])))) return false;
  return true;
}

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Decimal digits only, or "0x"/"0X" and hexadecimal digits.  Larger values
// keep their low 32 bits, so the low 16 and 8 bits the settings take are
// those of the number as written.
std::optional<DWORD> ParseNumber(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  DWORD value = 0;
  if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    std::u16string_view digits = text.substr(2);
    if (digits.empty()) return std::nullopt;
    for (char16_t c : digits) {
      if (!IsHexDigit(c)) return std::nullopt;
      const DWORD d = c <= u'9' ? static_cast<DWORD>(c - u'0') : static_cast<DWORD>(LowerAscii(c) - u'a' + 10);
      // Unsigned arithmetic wraps, which keeps the low 32 bits: "0x100000001" gives 1. A sign or a
      // blank anywhere makes the text no number at all.
      value = value * 16 + d;
    }
    return value;
  }
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + static_cast<DWORD>(c - u'0');
  }
  return value;
}

// The closing "=" keeps one item's name from matching a longer one: "bin.TRAY1=" does not match a
// line for TRAY1_LARGE.
std::string Prefix(const char* kind, const char* key) { return std::string(kind) + "." + key + "="; }

// The rest of the last line that begins with the prefix and is longer than
// it.
const std::u16string* LastMatch(const std::vector<std::u16string>& lines, const std::string& prefix,
                                std::u16string& rest) {
  const std::u16string* found = nullptr;
  for (const std::u16string& line : lines) {
    // A line with nothing after the "=" is passed over, so it does not hide an earlier line that
    // has a value.
    if (line.size() > prefix.size() && StartsWithNoCase(line, prefix)) {
      found = &line;
      rest = line.substr(prefix.size());
    }
  }
  return found;
}

// Only the last matching line is parsed. "bin.merge=1" followed by "bin.merge=x" therefore gives
// no number, and the setting keeps its starting value.
std::optional<DWORD> LastNumber(const std::vector<std::u16string>& lines, const std::string& prefix) {
  std::u16string rest;
  if (!LastMatch(lines, prefix, rest)) return std::nullopt;
  return ParseNumber(rest);
}

// Splits a list of null-terminated strings that ends with an empty one. The length is held to the
// buffer's size, so a listing without its final null still ends in time.
std::vector<std::u16string> SplitListing(const std::vector<WCHAR>& buffer, DWORD length) {
  std::vector<std::u16string> lines;
  DWORD i = 0;
  length = std::min<DWORD>(length, static_cast<DWORD>(buffer.size()));
  while (i < length && buffer[i] != 0) {
    const DWORD start = i;
    while (i < length && buffer[i] != 0) ++i;
    lines.emplace_back(buffer.data() + start, buffer.data() + i);
    ++i;
  }
  return lines;
}

bool EqualsNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Reads the section's settings, windows tables and items into the data;
// false when memory runs out.
bool ReadKinds(PreConfigDmeData& data, const std::vector<std::u16string>& lines) {
  for (int place = 0; place < kPreConfigDmeKindCount; ++place) {
    const KindSpec& spec = Spec(place);
    PreConfigDmeKind& kind = data.kinds[place];

    // Ties a setting's permission bit and its name in the section to the field it fills, so that
    // one loop serves them all.
    struct KeySetting {
      unsigned key;
      const char* name;
      SHORT* setting;
    };
    const KeySetting settings[] = {{kKeyMerge, "merge", &kind.merge},
                                   {kKeyMode, "mode", &kind.mode},
                                   {kKeyDefault, "default", &kind.default_value},
                                   {kKeyWindowsValue, "WindowsValue", &kind.windows_value}};
    for (const KeySetting& s : settings) {
      if (!(spec.keys & s.key)) continue;
      // The low 16 bits are stored as a signed number, so 65535 in the file becomes -1.
      // MapPreConfigWindowsValue turns the default back into 65535 when it answers with it.
      if (auto n = LastNumber(lines, Prefix(spec.name, s.name))) {
        *s.setting = static_cast<SHORT>(static_cast<WORD>(*n & 0xFFFF));
        kind.changed = 1;
      }
    }

    // This has to follow the settings loop, which may just have read WindowsValue, and precede the
    // items, whose lines then amend the replacement table instead of being lost with the old one.
    if (kind.windows_value == 1 && !spec.windows_table.empty())
      if (!SetMappings(kind, spec.windows_table)) return false;

    const bool every_line = spec.initial == InitialMappings::kIdentity;
    // Items are taken in table order, not file order. If TRAY1 and TRAY2 of "bin" both name
    // Windows value 5, TRAY2 comes later in the table and gets it, whichever line is first in the
    // file.
    for (const Item& item : spec.items) {
      const std::string prefix = Prefix(spec.name, item.name);
      if (!every_line) {
        // The last line counts: the item's mapping takes the Windows value.
        auto n = LastNumber(lines, prefix);
        if (!n) continue;
        for (WORD i = 0; i < kind.mapping_count; ++i) {
          PreConfigValueMapping& m = kind.mappings[i];
          // Here the driver value is the key and stays. After "collate.COLLATE_TRUE=0" the pairs
          // are {0, 0} and {1, 0}; only the second is changed, so Windows value 0 maps to 1.
          if (m.driver_value != item.value) continue;
          m.windows_value = *n;
          m.changed = m.driver_value != m.windows_value ? 1 : 0;
          break;
        }
        kind.changed = 1;
        continue;
      }
      // Every line counts, in order: each adds (or moves) a mapping.
      for (const std::u16string& line : lines) {
        if (line.size() <= prefix.size() || !StartsWithNoCase(line, prefix)) continue;
        auto n = ParseNumber(std::u16string_view(line).substr(prefix.size()));
        if (!n) continue;
        // Here the Windows value is the key. "bin.TRAY1=3" turns the identity pair {3, 3} into {1,
        // 3}, while "bin.TRAY1=5" finds no pair for 5 in the identity table and appends {1, 5}.
        if (AddPreConfigValueMapping(&kind, item.value, *n) != kPreConfigOk) return false;
        kind.changed = 1;
      }
    }
  }
  if (auto n = LastNumber(lines, Prefix("formdb", "mode"))) data.form_db_mode = static_cast<BYTE>(*n & 0xFF);
  return true;
}

// Gives the kind only when the data has the expected count and the id that belongs at this place,
// so callers never read one kind's settings as another's. The place itself must already be in
// range.
const PreConfigDmeKind* KindAt(const PreConfigDmeData* data, int place) {
  if (data->kind_count != kPreConfigDmeKindCount) return nullptr;
  const PreConfigDmeKind* kind = &data->kinds[place];
  return kind->id == Spec(place).id ? kind : nullptr;
}

// A missing file, a directory or an empty path gives null, but a file without the section gives
// data with its starting values and section_present 0. Callers can thus tell the two apart. The
// caller owns the result.
PreConfigDmeData* LoadSectionOrThrow(const std::u16string& path, int section_number) {
  if (path.empty()) return nullptr;
  WIN32_FIND_DATAW found{};
  if (!FindFileData(path, found) || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
  const DWORD file_size = found.nFileSizeLow;

  PreConfigDmeDataPtr data(CreatePreConfigDmeData());
  if (!data) return nullptr;

  char name_text[32];
  std::snprintf(name_text, sizeof(name_text), "%s,%d", "DME", section_number);
  const std::u16string section(name_text, name_text + std::strlen(name_text));

  // A listing never holds more characters than the file has bytes.
  std::vector<WCHAR> buffer(static_cast<std::size_t>(file_size) + 1, 0);
  const DWORD names_length =
      GetPrivateProfileSectionNamesW(buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
  // The section is looked up in the list of names first, because an empty section and an absent
  // one would both read as an empty listing.
  for (const std::u16string& name : SplitListing(buffer, names_length))
    if (EqualsNoCase(name, section)) data->section_present = 1;
  if (!data->section_present) return data.release();

  // The buffer is reused for the section's lines, so the names are wiped first.
  std::fill(buffer.begin(), buffer.end(), 0);
  const DWORD length =
      GetPrivateProfileSectionW(section.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
  if (!ReadKinds(*data, SplitListing(buffer, length))) return nullptr;
  return data.release();
}

}  // namespace

PreConfigDmeData* CreatePreConfigDmeData() {
  // Zeroed memory matters for the failure path below: kinds not yet initialised have null
  // mappings, which FreePreConfigDmeData can pass to free.
  auto* data = static_cast<PreConfigDmeData*>(std::calloc(1, sizeof(PreConfigDmeData)));
  if (!data) return nullptr;
  data->section_present = 0;
  data->form_db_mode = 0;
  data->kind_count = kPreConfigDmeKindCount;
  for (int place = 0; place < kPreConfigDmeKindCount; ++place) {
    if (!InitKind(data->kinds[place], Spec(place))) {
      FreePreConfigDmeData(data);
      return nullptr;
    }
  }
  return data;
}

void FreePreConfigDmeData(PreConfigDmeData* data) {
  if (!data) return;
  for (PreConfigDmeKind& kind : data->kinds) std::free(kind.mappings);
  std::free(data);
}

PreConfigDmeData* LoadPreConfigDmeSection(const WCHAR* path, int section_number) {
  if (!path) return nullptr;
  return LoadPreConfigDmeSection(std::u16string(path), section_number);
}

PreConfigDmeData* LoadPreConfigDmeSection(const std::u16string& path, int section_number) {
  // Memory running out while the section is read is an answer of none, as
  // for the data itself.
  try {
    return LoadSectionOrThrow(path, section_number);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Looks for the Windows value first and redirects the first mapping that has it; otherwise it
// appends one. The array may move when it grows, so pointers into it do not survive a call.
int AddPreConfigValueMapping(PreConfigDmeKind* kind, DWORD driver_value, DWORD windows_value) {
  if (!kind) return kPreConfigMissingArgument;
  const BYTE changed = driver_value != windows_value ? 1 : 0;
  for (WORD i = 0; i < kind->mapping_count; ++i) {
    PreConfigValueMapping& m = kind->mappings[i];
    if (m.windows_value == windows_value) {
      m.driver_value = driver_value;
      m.changed = changed;
      return kPreConfigOk;
    }
  }
  // The count is a WORD, so a further entry would wrap it to 0; a full table is reported like
  // exhausted memory.
  if (kind->mapping_count == std::numeric_limits<WORD>::max()) return kPreConfigNoMemory;
  auto* grown = static_cast<PreConfigValueMapping*>(std::realloc(
      kind->mappings, (static_cast<std::size_t>(kind->mapping_count) + 1) * sizeof(PreConfigValueMapping)));
  // A failed realloc leaves the old array valid and still owned by the kind, so nothing is lost
  // here.
  if (!grown) return kPreConfigNoMemory;
  kind->mappings = grown;
  grown[kind->mapping_count] = PreConfigValueMapping{driver_value, windows_value, changed};
  ++kind->mapping_count;
  return kPreConfigOk;
}

// The first changed mapping for the value wins, even over an unchanged one that stands earlier.
// Failing that, the first unchanged mapping answers, then a default other than 0, and last the
// Windows value itself. With the "bin" Windows table, 14 gives 1, and 11 gives 4 because {4, 11}
// is changed and {11, 11} is not.
int MapPreConfigWindowsValue(const PreConfigDmeKind* kind, DWORD windows_value, DWORD* driver_value) {
  if (!kind || !driver_value) return kPreConfigMissingArgument;
  const PreConfigValueMapping* first = nullptr;
  for (WORD i = 0; i < kind->mapping_count; ++i) {
    const PreConfigValueMapping& m = kind->mappings[i];
    if (m.windows_value != windows_value) continue;
    if (m.changed) {
      *driver_value = m.driver_value;
      return kPreConfigOk;
    }
    if (!first) first = &m;
  }
  if (first)
    *driver_value = first->driver_value;
  else if (kind->default_value != 0)
    *driver_value = static_cast<WORD>(kind->default_value);  // the setting as the file wrote it
  else
    *driver_value = windows_value;
  return kPreConfigOk;
}

namespace {

// One setting of the kind at place 1 to 4.
int GetKindSetting(const PreConfigDmeData* data, int place, SHORT PreConfigDmeKind::*setting, SHORT* value) {
  if (!data || !value) return kPreConfigMissingArgument;
  // Only the places from collate to media are served; the fields and color kinds at either end are
  // refused as unknown.
  if (place < kDmeCollate || place > kDmeMedia) return kPreConfigUnknownKind;
  const PreConfigDmeKind* kind = KindAt(data, place);
  if (!kind) return kPreConfigUnexpectedKind;
  *value = kind->*setting;
  return kPreConfigOk;
}

}  // namespace

int GetPreConfigMergeValue(const PreConfigDmeData* data, int place, SHORT* value) {
  return GetKindSetting(data, place, &PreConfigDmeKind::merge, value);
}

int GetPreConfigMode(const PreConfigDmeData* data, int place, SHORT* mode) {
  return GetKindSetting(data, place, &PreConfigDmeKind::mode, mode);
}

// Starts from the given fields, applies the section's field actions, then lets the merge settings
// decide. The order matters: the later steps overwrite the bits for collate, resolution, bin and
// media, so a field action on DEFAULTSOURCE is overruled by the merge value of "bin". The mask is
// written only on success.
int ComputePreConfigFieldMask(const PreConfigDmeData* data, DWORD fields, SHORT collate, DWORD* mask) {
  if (!data || !mask) return kPreConfigMissingArgument;
  const PreConfigDmeKind* kinds[kPreConfigDmeKindCount];
  for (int place = 0; place < kPreConfigDmeKindCount; ++place)
    if (!(kinds[place] = KindAt(data, place))) return kPreConfigUnexpectedKind;

  DWORD result = fields;
  const PreConfigDmeKind* field_kind = kinds[kDmeFields];
  for (WORD i = 0; i < field_kind->mapping_count; ++i) {
    const PreConfigValueMapping& m = field_kind->mappings[i];
    if (m.windows_value == 1) result &= ~m.driver_value;
    if (m.windows_value == 2) result |= m.driver_value;
  }

  switch (kinds[kDmeCollate]->merge) {
    case 2: {
      DWORD mapped = 0;
      // The cast to WORD keeps a negative SHORT from being sign-extended, so -1 is looked up as
      // 65535 and not as 4294967295.
      const int r = MapPreConfigWindowsValue(kinds[kDmeCollate], static_cast<WORD>(collate), &mapped);
      if (r != kPreConfigOk) return r;
      if (mapped == 0)
        result |= DM_COLLATE;
      else
        result &= ~static_cast<DWORD>(DM_COLLATE);
      break;
    }
    case 1:
      result |= DM_COLLATE;
      break;
    case 0:
      result &= ~static_cast<DWORD>(DM_COLLATE);
      break;
    // Other merge values leave the collate bit as the field actions left it.
    default:
      break;
  }
  const struct {
    int place;
    DWORD bits;
  } others[] = {
      {kDmeResolution, DM_PRINTQUALITY | DM_YRESOLUTION}, {kDmeBin, DM_DEFAULTSOURCE}, {kDmeMedia, DM_MEDIATYPE}};
  // These three kinds know no third state: a merge value other than 1 clears their bits.
  for (const auto& o : others) {
    if (kinds[o.place]->merge == 1)
      result |= o.bits;
    else
      result &= ~o.bits;
  }
  *mask = result;
  return kPreConfigOk;
}

int ApplyPreConfigToDevmode(const PreConfigDmeData* data, DEVMODEW* devmode) {
  if (!data || !devmode) return kPreConfigMissingArgument;
  // All three kinds are checked before the first write, so data of an unexpected layout leaves the
  // devmode untouched. The field mask is not adjusted here; ComputePreConfigFieldMask works it out
  // separately.
  const PreConfigDmeKind* collate = KindAt(data, kDmeCollate);
  const PreConfigDmeKind* bin = KindAt(data, kDmeBin);
  const PreConfigDmeKind* media = KindAt(data, kDmeMedia);
  if (!collate || !bin || !media) return kPreConfigUnexpectedKind;

  DWORD mapped = 0;
  int r = MapPreConfigWindowsValue(collate, static_cast<WORD>(devmode->dmCollate), &mapped);
  if (r != kPreConfigOk) return r;
  devmode->dmCollate = static_cast<SHORT>(static_cast<WORD>(mapped));
  r = MapPreConfigWindowsValue(bin, static_cast<WORD>(devmode->dmDefaultSource), &mapped);
  if (r != kPreConfigOk) return r;
  devmode->dmDefaultSource = static_cast<SHORT>(static_cast<WORD>(mapped));
  // The media type is a DWORD in the DEVMODE, so it is mapped at full width, without the 16-bit
  // casts of the two values above.
  r = MapPreConfigWindowsValue(media, devmode->dmMediaType, &mapped);
  if (r != kPreConfigOk) return r;
  devmode->dmMediaType = mapped;
  return kPreConfigOk;
}

// Lists the pairs of the "bin" kind that are marked changed, in table order. No such pair is a
// success with a count of 0 and a null list. Otherwise the caller owns the array and releases it
// with FreePreConfigSourceList.
int GetPreConfigSourceList(const PreConfigDmeData* data, DWORD* count, PreConfigSourcePair** pairs) {
  if (!data || !count || !pairs) return kPreConfigMissingArgument;
  *count = 0;
  *pairs = nullptr;
  const PreConfigDmeKind* bin = KindAt(data, kDmeBin);
  if (!bin) return kPreConfigUnexpectedKind;
  // Counting first gives the exact array size. The "bin" Windows table on its own yields seven
  // pairs: three for driver value 1 and four for driver value 4.
  DWORD changed = 0;
  for (WORD i = 0; i < bin->mapping_count; ++i)
    if (bin->mappings[i].changed) ++changed;
  if (changed == 0) return kPreConfigOk;
  auto* list = static_cast<PreConfigSourcePair*>(std::calloc(changed, sizeof(PreConfigSourcePair)));
  if (!list) return kPreConfigNoMemory;
  DWORD n = 0;
  for (WORD i = 0; i < bin->mapping_count; ++i)
    if (bin->mappings[i].changed) list[n++] = {bin->mappings[i].driver_value, bin->mappings[i].windows_value};
  *count = n;
  *pairs = list;
  return kPreConfigOk;
}

void FreePreConfigSourceList(PreConfigSourcePair* pairs) { std::free(pairs); }

}  // namespace Qvpf
