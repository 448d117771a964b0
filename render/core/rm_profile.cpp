/*
 * Opens a printer's profile in stages: the device-data pair comes first, because its file name
 * leads to the .cfg file and the model in its header record picks the section there. Lines of that
 * section are matched against fixed key tables, turned into numbers, mapped to setting values and
 * kept in arrays that RmFindOverride searches later. The font substitution table takes another
 * path: a stored table wins if it is whole, otherwise a temporary profile is opened to build one
 * from the font records. Blocks come from RmAlloc and go back through RmFree, a profile through
 * RmCloseProfile.
 */
#include "render/core/rm_profile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/printer_info.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/profileapi.h"
#include "platform/spooler.h"
#include "render/core/rm_base.h"
#include "render/core/rm_trace.h"

namespace {

// Profile value -> setting value.  `last` values 0..last map to themselves
// unless `pairs` names them; values in `extra` also map to themselves.
struct ValueMap {
  DWORD last;
  std::vector<std::pair<DWORD, DWORD>> pairs;
  // The finisher maps use this to take 10 while 8 and 9 stay refused.
  std::vector<DWORD> extra;

  bool Map(DWORD in, DWORD* out) const {
    // Pairs are tried before the range, so a value inside 0..last can still be remapped. With the
    // staple map 9 becomes 10 and 10 becomes 9, while 8 stays 8 and 16 is refused.
    for (const auto& [from, to] : pairs) {
      if (from == in) {
        *out = to;
        return true;
      }
    }
    if (in <= last || std::find(extra.begin(), extra.end(), in) != extra.end()) {
      *out = in;
      return true;
    }
    // A refused value leaves `out` as it was, so callers must look at the result before using it.
    return false;
  }
};

// `key` is the bare name; RmReadProfileOverrides adds ".enforced=", ".default=" and ".display=" to
// it. `map` turns the value of the first two into the value of setting `id`; the display value
// does not go through it.
struct OverrideKey {
  const char16_t* key;
  WORD id;
  ValueMap map;
};

const ValueMap kSwitch01{1, {}, {}};

// Row order matters: each hit is put at the front of the item list, so where two rows share an ID,
// as Option_Finisher and Option_Punch share 4359, the later row is found first. The table is built
// on the first call and then stays, which lets MapOf hand out pointers into it.
const std::vector<OverrideKey>& OverrideKeys() {
  static const std::vector<OverrideKey> keys = {
      {u"Special1", 5153, kSwitch01},
      {u"ColorMode", 270, {2, {}, {}}},
      {u"JobType", 334, {4, {}, {}}},
      {u"duplex", 16, {0, {{0, 1}, {1, 2}, {2, 3}}, {}}},
      {u"banner", 332, {2, {}, {}}},
      {u"BannerSheet", 458, {2, {}, {}}},
      {u"staple", 320, {15, {{9, 10}, {10, 9}}, {}}},
      {u"punch", 341, {5, {}, {}}},
      {u"fonttype", 1335, kSwitch01},
      {u"font_subst", 292, {0, {{0, 2}, {1, 1}, {2, 0}}, {}}},
      {u"AccountMode", 5163, kSwitch01},
      {u"popup_admin", 5164, kSwitch01},
      {u"popup_user", 5165, kSwitch01},
      {u"Option_HiCapacityTray", 4362, {5, {}, {}}},
      {u"Option_SideTray", 4108, kSwitch01},
      {u"Option_FoldedPaperTray", 4121, kSwitch01},
      {u"Option_BookletTray", 4122, kSwitch01},
      {u"Option_Interposer", 4110, kSwitch01},
      {u"Punch_Hole", 4363, {3, {}, {}}},
      {u"Option_Duplex", 4103, kSwitch01},
      {u"Option_OCT", 4098, kSwitch01},
      {u"Option_HardDisk", 4099, kSwitch01},
      {u"Option_MemorySelect", 4355, {9, {}, {}}},
      {u"Option_FaxKit", 4125, kSwitch01},
      {u"Paper_Setting", 4356, {4, {}, {}}},
      {u"Paper_Switch_8K16K", 4358, kSwitch01},
      {u"Option_Glossy", 4127, kSwitch01},
      {u"Option_Exit2", 4126, kSwitch01},
      {u"Option_PBExp", 4113, kSwitch01},
      {u"Option_InTray", 4357, {5, {}, {}}},
      {u"Option_Finisher", 4359, {7, {}, {10}}},
      {u"Option_HCS", 4368, {5, {}, {}}},
      {u"Option_FaxCardType", 4369, {2, {}, {}}},
      {u"Option_GBCPuncher", 4144, kSwitch01},
      {u"Option_TrimmerSquareFold", 4143, kSwitch01},
      {u"Option_SIPFax", 4142, kSwitch01},
      {u"Option_Punch", 4359, {7, {}, {10}}},
  };
  return keys;
}

// The map of a function ID (the switches use 4129 too).
const ValueMap* MapOf(WORD id) {
  // 4129 has no row in OverrideKeys; without this map RmFindOverride would pass over the 4129
  // setting of MONOCOLOR_PRINT.
  static const ValueMap k4129 = kSwitch01;
  if (id == 4129) return &k4129;
  for (const OverrideKey& key : OverrideKeys())
    if (key.id == id) return &key.map;
  return nullptr;
}

// `value` is still a profile value; RmFindOverride runs it through the map of `id`. `flags` holds
// kRmOverride bits: 0x0A is enforced (0x2) plus dimmed out (0x8), 0x12 is enforced plus show
// (0x10).
struct SwitchSetting {
  WORD id;
  DWORD value;
  WORD flags;
};
struct SwitchKey {
  const char16_t* key;
  WORD number;
  std::vector<SwitchSetting> settings;
};

// The number ties a stored RmSwitchItem back to its row, so it must stay unique. LOG has no
// settings: it is recorded when the section has it, but RmFindOverride gets nothing from it.
const std::vector<SwitchKey>& SwitchKeys() {
  static const std::vector<SwitchKey> keys = {
      {u"USE_SPECIAL1", 0, {{5153, 1, 0x12}}},
      {u"MONOCOLOR_PRINT", 1, {{270, 1, 0x0A}, {4129, 0, 0x2}}},
      {u"SECURE_PRINT", 2, {{334, 1, 0x2}, {4099, 1, 0x2}}},
      {u"BANNER_PRINT", 3, {{458, 1, 0x0A}}},
      {u"DUPLEX_PRINT_LONG", 4, {{16, 1, 0x0A}, {4103, 1, 0x1}}},
      {u"DUPLEX_PRINT_SHORT", 5, {{16, 2, 0x0A}, {4103, 1, 0x1}}},
      {u"LOG", 999, {}},
  };
  return keys;
}

// All keys share one word list, so a word gives the same number whichever key it follows. Whether
// that number suits the key is decided afterwards by the key's ValueMap.
struct ValueWord {
  const char16_t* word;
  DWORD value;
};
constexpr ValueWord kValueWords[] = {
    {u"on", 1},
    {u"true", 1},
    {u"gray", 1},
    {u"dimout", 1},
    {u"secure_print", 1},
    {u"hole3", 1},
    {u"ab_series", 1},
    {u"simp", 1},
    {u"option1", 1},
    {u"LightFinisher", 1},
    {u"FaxMini", 1},
    {u"off", 0},
    {u"false", 0},
    {u"auto_color", 0},
    {u"hide", 0},
    {u"normal_print", 0},
    {u"hole2", 0},
    {u"ab13in_series", 0},
    {u"trad", 0},
    {u"option0", 0},
    {u"None", 0},
    {u"color", 2},
    {u"show", 2},
    {u"sample_print", 2},
    {u"ab8k16k_series", 2},
    {u"option2", 2},
    {u"FinisherWren", 2},
    {u"PCC", 2},
    {u"box_print", 3},
    {u"ab13in14in_series", 3},
    {u"option3", 3},
    {u"FinisherMoss", 3},
    {u"delay_print", 4},
    {u"inch_series", 4},
    {u"option4", 4},
    {u"FinisherPike", 4},
    {u"option5", 5},
    {u"FinisherMoss_Booklet", 5},
    {u"option6", 6},
    {u"FinisherPike_CZFold", 6},
    {u"option7", 7},
    {u"FinisherSedge", 7},
    {u"option8", 8},
    {u"option9", 9},
    {u"FinisherTarn", 10},
};

// The lines of a section read whole.
std::vector<std::u16string> SectionLines(const WCHAR* section, const WCHAR* ini_path, DWORD file_size) {
  std::vector<std::u16string> lines;
  const std::size_t characters = std::size_t{file_size} + 1;  // file size * 2 + 2 bytes
  std::vector<WCHAR> buffer(characters, 0);
  const DWORD length = GetPrivateProfileSectionW(section, buffer.data(), static_cast<DWORD>(characters), ini_path);
  // The section arrives as zero-terminated lines closed by an empty one, so each step moves past
  // one line and its zero. The bound on `length` also ends the loop when the section is empty.
  for (std::size_t at = 0; at < length && buffer[at];) {
    std::u16string line(buffer.data() + at);
    at += line.size() + 1;
    lines.push_back(std::move(line));
  }
  return lines;
}

// The value after the first line that is longer than `search` and starts
// with it (case ignored).
bool FindLine(const std::vector<std::u16string>& lines, const std::u16string& search, std::u16string* value) {
  if (search.size() >= 47) return false;  // search texts of 47 characters or more match nothing
  for (const auto& line : lines) {
    // The line must be strictly longer than the search text, so "key=" with nothing behind it is
    // passed over and a later line with a value can still match.
    if (line.size() > search.size() && plat::EqualsNoCase(std::u16string_view(line).substr(0, search.size()), search)) {
      *value = line.substr(search.size());
      return true;
    }
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Overrides
// ---------------------------------------------------------------------------
bool RmParseProfileValue(const WCHAR* text, DWORD* value) {
  if (!text || !value) return false;
  std::u16string word(text);
  // Text of 33 characters or more is cut to 31, while exactly 32 stay whole.
  if (word.size() > 32) word.resize(31);
  // Words are tried before digits and must match the whole text apart from case, so "ON" gives 1
  // but "on " with a trailing blank gives nothing.
  for (const ValueWord& entry : kValueWords) {
    if (plat::EqualsNoCase(word, entry.word)) {
      *value = entry.value;
      return true;
    }
  }
  if (word.empty() || word[0] < u'0' || word[0] > u'9') return false;
  DWORD number = 0;
  // Reading stops at the first character that is no digit: "12abc" gives 12. A sign or a leading
  // blank was already refused above, so "-1" is no value.
  for (std::size_t i = 0; i < word.size() && word[i] >= u'0' && word[i] <= u'9'; ++i)
    number = number * 10 + static_cast<DWORD>(word[i] - u'0');
  *value = number;
  return true;
}

WCHAR* RmGetProfileSectionName(const WCHAR* model, const WCHAR* ini_path) {
  std::u16string section = model ? model : u"";
  // Section names in the file must be written with underscores, since only the model is changed
  // before the comparison: "AB 12/3-C" looks for "AB_12_3_C".
  for (char16_t& c : section)
    if (c == u' ' || c == u'/' || c == u'-') c = u'_';
  bool found = false;
  if (!section.empty() && ini_path) {
    std::vector<WCHAR> names(32768, 0);
    const DWORD length = GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()), ini_path);
    for (std::size_t at = 0; at < length && names[at] && !found;) {
      const std::u16string name(names.data() + at);
      at += name.size() + 1;
      found = plat::EqualsNoCase(name, section);
    }
  }
  // The result carries the model's spelling, not the file's, which is enough because the profile
  // functions ignore case in section names. "default" is not checked for; if the file lacks it,
  // the later read gives no lines. The caller frees the text.
  return RmWideDup(found ? section.c_str() : u"default");
}

RmOverrideData* RmReadProfileOverrides(const WCHAR* model, const WCHAR* ini_path) {
  const DWORD file_size = RmGetFileSize(ini_path);
  // A size of 0 ends the read before any section is looked up, so null here means "no overrides"
  // as well as "out of memory".
  if (file_size == 0) return nullptr;
  WCHAR* section = RmGetProfileSectionName(model, ini_path);
  if (!section) return nullptr;
  const std::vector<std::u16string> lines = SectionLines(section, ini_path, file_size);
  RmFree(section);
  if (lines.empty()) return nullptr;

  std::vector<RmOverrideItem> items;
  for (const OverrideKey& key : OverrideKeys()) {
    const std::u16string name(key.key);
    RmOverrideItem item{key.id, 0, 0};
    std::u16string text;
    WORD level = 0;
    // An enforced line shuts out the default line of the same key, even when its own value is
    // refused further down.
    if (FindLine(lines, name + u".enforced=", &text))
      level = kRmOverrideEnforced;
    else if (FindLine(lines, name + u".default=", &text))
      level = kRmOverrideDefault;
    DWORD parsed = 0, mapped = 0;
    // The level is set only if the text parses and the map accepts it. "duplex.enforced=2" parses
    // to 2, maps to 3 and sets 0x2; "duplex.enforced=3" maps to nothing and leaves value and level
    // at 0.
    if (level && RmParseProfileValue(text.c_str(), &parsed) && key.map.Map(parsed, &mapped)) {
      item.value = mapped;
      item.flags |= level;
    }
    // The display line counts on its own, so an item may carry just a hide, dim-out or show bit
    // with value 0. Numbers above 2 set no bit.
    if (FindLine(lines, name + u".display=", &text) && RmParseProfileValue(text.c_str(), &parsed)) {
      if (parsed == 0) item.flags |= kRmOverrideHide;
      if (parsed == 1) item.flags |= kRmOverrideDimOut;
      if (parsed == 2) item.flags |= kRmOverrideShow;
    }
    if (item.flags) items.insert(items.begin(), item);
  }
  std::vector<RmSwitchItem> switches;
  for (const SwitchKey& key : SwitchKeys()) {
    std::u16string text;
    DWORD value = 0;
    // Any parsed value is stored, "off" included; RmFindOverride later acts on 1 alone.
    if (FindLine(lines, std::u16string(key.key) + u"=", &text) && RmParseProfileValue(text.c_str(), &value))
      switches.insert(switches.begin(), RmSwitchItem{key.number, value});
  }
  auto* data = static_cast<RmOverrideData*>(RmAlloc(sizeof(RmOverrideData)));
  if (!data) return nullptr;
  if (!items.empty()) data->items = static_cast<RmOverrideItem*>(RmAlloc(sizeof(RmOverrideItem) * items.size()));
  if (!switches.empty()) data->switches = static_cast<RmSwitchItem*>(RmAlloc(sizeof(RmSwitchItem) * switches.size()));
  // One array may exist without the other here. RmFreeOverrides can take the half-built block
  // because RmAlloc zero-fills it, leaving the missing pointer null.
  if ((!items.empty() && !data->items) || (!switches.empty() && !data->switches)) {
    RmFreeOverrides(data);
    return nullptr;
  }
  std::copy(items.begin(), items.end(), data->items);
  std::copy(switches.begin(), switches.end(), data->switches);
  data->item_count = static_cast<WORD>(items.size());
  data->switch_count = static_cast<WORD>(switches.size());
  return data;
}

void RmFreeOverrides(RmOverrideData* data) {
  if (!data) return;
  RmFree(data->items);
  RmFree(data->switches);
  RmFree(data);
}

// Items are searched before switches, so a key line for an ID beats a switch that sets the same
// ID. Outputs are written only on success, and either may be null.
bool RmFindOverride(const RmProfile* profile, WORD id, DWORD* value, WORD* flags) {
  if (!profile || !profile->overrides) return false;
  const RmOverrideData& data = *profile->overrides;
  for (WORD i = 0; i < data.item_count; ++i) {
    if (data.items[i].id != id) continue;
    if (value) *value = data.items[i].value;
    // Flags tell whether the value means anything: without the default or enforced bit the item
    // came from a display line and its value is a mere 0.
    if (flags) *flags = data.items[i].flags;
    return true;
  }
  for (WORD i = 0; i < data.switch_count; ++i) {
    // Switches were also stored front first, so with both duplex switches on, DUPLEX_PRINT_SHORT
    // is reached before DUPLEX_PRINT_LONG.
    if (data.switches[i].value != 1) continue;
    for (const SwitchKey& key : SwitchKeys()) {
      if (key.number != data.switches[i].number) continue;
      for (const SwitchSetting& setting : key.settings) {
        DWORD mapped = 0;
        const ValueMap* map = MapOf(setting.id);
        // Item values were mapped when read, switch settings are mapped here. For
        // DUPLEX_PRINT_SHORT=on and ID 16 the setting value 2 maps to 3 and is returned with flags
        // 0x0A.
        if (setting.id != id || !map || !map->Map(setting.value, &mapped)) continue;
        if (value) *value = mapped;
        if (flags) *flags = setting.flags;
        return true;
      }
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// The profile
// ---------------------------------------------------------------------------
WCHAR* RmGetProfileIniPath(RmProfile* profile) {
  if (!profile || !profile->a.file_name) return nullptr;
  WCHAR folder[MAX_PATH + 1] = {};
  if (!RmGetModuleFolder(folder, MAX_PATH + 1)) return nullptr;
  std::u16string name(profile->a.file_name);
  // Only the last dot counts: "ab.c.ddd" becomes "ab.c.cfg".
  const auto dot = name.rfind(u'.');
  // A name without extension gets one.
  name = dot == std::u16string::npos ? name + u".cfg" : name.substr(0, dot + 1) + u"cfg";
  // Folder and name are joined as they are, so the folder text has to bring its own separator.
  const std::u16string path = std::u16string(folder) + name;
  // The limit leaves room for the terminating zero within MAX_PATH characters.
  if (path.size() >= MAX_PATH) return nullptr;
  return RmWideDup(path.c_str());
}

RmProfile* RmOpenProfile(HANDLE printer) {
  if (!printer) return nullptr;
  auto* profile = static_cast<RmProfile*>(RmAlloc(sizeof(RmProfile)));
  if (!profile) return nullptr;
  const std::u16string ddd = Qvpf::FindDependentFile(printer, u".ddd");
  if (ddd.empty() || RmOpenDeviceData(ddd.c_str(), 0, &profile->a, &profile->b) != kRmDataOk) {
    RmFree(profile);
    return nullptr;
  }
  // This has to follow the opening of the pair, which supplies the file name the path is built
  // from.
  WCHAR* ini = RmGetProfileIniPath(profile);
  RmHeaderRecord* header = nullptr;
  // The result is not checked: without a header the model is null and the "default" section is
  // used.
  RmReadHeaderRecord(&profile->a, &header);
  WIN32_FIND_DATAW found{};
  // The search is just a test that the file exists. A missing file is no failure; the profile then
  // opens with null overrides.
  HANDLE find = ini ? FindFirstFileW(ini, &found) : INVALID_HANDLE_VALUE;
  if (find != INVALID_HANDLE_VALUE) {
    FindClose(find);
    profile->overrides = RmReadProfileOverrides(header ? header->model : nullptr, ini);
    RmReadLogSwitches();
  }
  if (ini) profile->dme = Qvpf::LoadPreConfigDmeSection(ini, 1);
  // The header is released only now because its model text was needed for the overrides. The extra
  // variable is there because RmFreeDataRecord takes a pointer to the base handle pointer.
  RmDataRecord* record = header;
  RmFreeDataRecord(&record, -1);
  RmFree(ini);
  return profile;
}

int RmCloseProfile(RmProfile* profile) {
  if (!profile) return 0;
  // Both closes run before their results are combined; joined directly with &&, a failure of the
  // first would skip the second.
  const bool b_ok = RmCloseDeviceDataFile(&profile->b) == kRmDataOk;
  const bool a_ok = RmCloseDeviceDataFile(&profile->a) == kRmDataOk;
  RmFreeOverrides(profile->overrides);
  Qvpf::FreePreConfigDmeData(profile->dme);
  RmFree(profile);
  return a_ok && b_ok ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Font substitution table
// ---------------------------------------------------------------------------
bool RmIsFontSubstTableTerminated(const WCHAR* table, DWORD bytes) {
  if (!table) return false;
  // An odd last byte is dropped, as it cannot hold a whole character.
  const std::size_t units = bytes / sizeof(WCHAR);
  std::size_t at = 0;
  while (at < units) {
    // Only an empty text at the start of a pair ends the list; an empty device name inside a pair
    // does not. "A\0B\0\0" is whole at 10 bytes, but at 8 the closing zero is out of reach and the
    // answer is false.
    if (table[at] == 0) return true;  // the empty text that ends the list
    for (int part = 0; part < 2; ++part) {
      while (at < units && table[at]) ++at;
      if (at >= units) return false;
      ++at;  // the terminator
      if (part == 0 && at >= units) return false;
    }
  }
  return false;
}

const WCHAR* RmFindKeyValue(const WCHAR* table, const WCHAR* face) {
  if (!table || !face) return nullptr;
  const std::u16string_view wanted(face);
  // No size is passed, so the table must end with its empty text, as RmIsFontSubstTableTerminated
  // checks for stored ones. The first of several equal faces wins, and the result lives only as
  // long as the table.
  for (const WCHAR* at = table; *at;) {
    const std::u16string_view key(at);
    const WCHAR* device = at + key.size() + 1;
    if (key == wanted) return device;
    at = device + std::u16string_view(device).size() + 1;
  }
  return nullptr;
}

WCHAR* RmBuildDefaultFontSubst(RmProfile* profile) {
  if (!profile) return nullptr;
  std::size_t capacity = 1279;
  auto* table = static_cast<BYTE*>(RmAlloc(capacity));
  if (!table) return nullptr;
  std::size_t used = 0;  // bytes
  // Positions count from 1 until no record is found. A printer without font records therefore gets
  // an empty list, not null, while any other failure drops the whole table.
  for (WORD position = 1;; ++position) {
    RmDataRecord* record = nullptr;
    // The payload flag is false, so ReadFont skips the font data and reads just the names and
    // lists needed here.
    const WORD code = RmFindDataRecord(false, &profile->a, &profile->b, 11, position, &record);
    if (code == kRmDataNotFound) break;
    if (code != kRmDataOk || !record || record->kind != 11) {
      RmFreeDataRecord(&record, -1);
      RmFree(table);
      return nullptr;
    }
    auto* font = static_cast<RmFontRecord*>(record);
    if (!font->name.text || !font->name.text[0]) {
      RmFreeDataRecord(&record, -1);
      RmFree(table);
      return nullptr;
    }
    const std::size_t device_bytes = (RmWideLength(font->name.text) + 1) * sizeof(WCHAR);
    for (WORD i = 0; i < font->face_count; ++i) {
      const WCHAR* face = font->faces[i].text ? font->faces[i].text : u"";
      const std::size_t face_bytes = (RmWideLength(face) + 1) * sizeof(WCHAR);
      const std::size_t pair = face_bytes + device_bytes;
      // The extra 2 bytes are kept for the empty text that ends the list. With 1264 bytes used and
      // a pair of 14, 1280 exceeds 1279 and the block grows to 2559.
      while (used + pair + 2 > capacity) {
        auto* grown = static_cast<BYTE*>(RmAlloc(capacity + 1280));
        if (!grown) {
          RmFreeDataRecord(&record, -1);
          RmFree(table);
          return nullptr;
        }
        // Only the used bytes are copied; the rest of the new block is already zero, which the end
        // of the list depends on.
        std::memcpy(grown, table, used);
        RmFree(table);
        table = grown;
        capacity += 1280;
      }
      std::memcpy(table + used, face, face_bytes);
      std::memcpy(table + used + face_bytes, font->name.text, device_bytes);
      used += pair;
    }
    RmFreeDataRecord(&record, -1);
  }
  // The block is zero-filled: the empty text that ends the list is there.
  return reinterpret_cast<WCHAR*>(table);
}

WCHAR* RmReadStoredFontSubstTable(HANDLE printer) {
  if (!printer) return nullptr;
  DWORD size = 0, type = 0, needed = 0;
  // The size is stored as a value of its own, in bytes, and is taken up to 0x1000000 (16 MiB)
  // before anything is allocated.
  if (GetPrinterDataW(printer, const_cast<WCHAR*>(u"FontSubTableSize"), &type, reinterpret_cast<BYTE*>(&size),
                      sizeof(size), &needed) == ERROR_SUCCESS &&
      size != 0 && size <= 0x1000000) {
    auto* table = static_cast<WCHAR*>(RmAlloc(size));
    if (table) {
      DWORD read = 0;
      if (GetPrinterDataW(printer, const_cast<WCHAR*>(u"FontSubTable"), &type, reinterpret_cast<BYTE*>(table), size,
                          &read) == ERROR_SUCCESS &&
          RmIsFontSubstTableTerminated(table, std::min(read, size)))
        return table;
      RmFree(table);
    }
  }
  return nullptr;
}

WCHAR* RmReadFontSubstTable(HANDLE printer) {
  if (!printer) return nullptr;
  if (WCHAR* stored = RmReadStoredFontSubstTable(printer)) return stored;
  RmProfile* profile = RmOpenProfile(printer);
  if (!profile) return nullptr;
  // The builder copies all texts into the table, so it outlives the profile closed next. The
  // caller frees it with RmFree.
  WCHAR* table = RmBuildDefaultFontSubst(profile);
  RmCloseProfile(profile);
  return table;
}
