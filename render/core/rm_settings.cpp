/*
 * Answers a setting read by ID from the first source that has it: a valid cache entry of the PDEV,
 * then the plug-in's device-model manager, then a table of built-in defaults, then a zero. Reads
 * that miss the cache also pass through rules that force a value or neutralise a setting by
 * looking at a deciding setting, which is itself read through RmDdmGetValue. The default tables
 * are built once, on first use, and hold colour and monochrome variants chosen by the PDEV's
 * colour kind. RmDdmInitCache stores results that have already passed the rules, so a cache hit
 * returns without them. RmQuerySetting and the typed readers wrap the same read with fixed types
 * and zeroed slots.
 */
#include "render/core/rm_settings.h"

#include <cstring>
#include <vector>

#include "render/core/rm_bridge.h"
#include "render/core/rm_code_table.h"
#include "render/core/rm_devfonts.h"

namespace {

// ---------------------------------------------------------------------------
// The built-in defaults
// ---------------------------------------------------------------------------
struct DefaultItem {
  WORD id;
  // The type the value is stored as; it gives the width of a read when reported_type is 0.
  WORD storage_type;
  WORD reported_type;  // 0: the storage type
  // Byte offset in the block that the range's kind selects.
  WORD offset;
  // Counted in bytes: 64 allows a text of at most 32 characters.
  WORD capacity;  // texts and font descriptions
};

// Both bounds are inclusive. Kind 0 and kind 2 select a block with a colour and a monochrome
// variant, kind 1 the block that both share.
struct DefaultRange {
  WORD kind;
  WORD low;
  WORD high;
  std::vector<DefaultItem> items;
};

// FindDefault derives the room behind an item from these sizes, so an item has to end inside its
// block. In block 0 the last one is the flag word at 1516, which ends at 1520.
constexpr std::size_t kBlock0Size = 1600;
constexpr std::size_t kBlock1Size = 4269;
constexpr std::size_t kBlock2Size = 6144;

// The default model's name (ID 1).
constexpr char16_t kDefaultModelName[] = u"QV Sample C3050";

// The blocks start zeroed, so an item whose bytes the constructor does not write has the default
// 0.
struct Defaults {
  std::vector<DefaultRange> ranges;
  BYTE block0[2][kBlock0Size] = {};  // colour, monochrome
  BYTE block1[kBlock1Size] = {};
  BYTE block2[2][kBlock2Size] = {};

  Defaults();
  void Put16(BYTE* block, std::size_t offset, WORD value) { std::memcpy(block + offset, &value, 2); }
  void Put32(BYTE* block, std::size_t offset, DWORD value) { std::memcpy(block + offset, &value, 4); }
  // Copies no terminator: the zeroed bytes behind the text end it, so a text must stay shorter
  // than its item's capacity.
  void PutText(BYTE* block, std::size_t offset, const char16_t* text) {
    std::memcpy(block + offset, text, std::char_traits<char16_t>::length(text) * 2);
  }
  // A value in both variants of a kind-0 or kind-2 block.
  void Both0(std::size_t offset, WORD colour, WORD mono, int width) {
    // Width 1 writes one byte per variant; any other width writes 16 bits.
    if (width == 1) {
      block0[0][offset] = static_cast<BYTE>(colour);
      block0[1][offset] = static_cast<BYTE>(mono);
    } else {
      Put16(block0[0], offset, colour);
      Put16(block0[1], offset, mono);
    }
  }
};

// The bit-flag ranges: the ID's bit in a 32-bit word of its block.
struct BitRange {
  WORD first;
  WORD last;
  WORD offset;  // of the first ID's word; 0xFFFF: the ranges of 1281
};
// The first range spans three words that do not lie together, at 288, 292 and 1516, so one offset
// cannot describe it.
constexpr BitRange kBitRanges[] = {{1281, 1376, 0xFFFF}, {2305, 2560, 0}, {4097, 4160, 0}, {4609, 4640, 256}};

Defaults::Defaults() {
  // items_of returns references into this vector, and a reallocation would leave them dangling.
  // The count matches the thirteen calls below; a further range needs a larger reserve.
  ranges.reserve(13);  // the references below stay valid
  auto items_of = [this](WORD kind, WORD low, WORD high) -> std::vector<DefaultItem>& {
    ranges.push_back(DefaultRange{kind, low, high, {}});
    return ranges.back().items;
  };
  // In the order they are searched; the public DEVMODE fields last.
  auto& r257 = items_of(0, 257, 303);
  auto& r304 = items_of(0, 304, 351);
  // A range without items still claims its IDs: FindDefault stops there and reports no default.
  items_of(0, 352, 399);
  items_of(0, 400, 447);
  items_of(0, 448, 491);
  auto& r1281 = items_of(0, 1281, 1376);
  auto& r1793 = items_of(1, 1793, 1887);
  auto& r2305 = items_of(1, 2305, 2560);
  auto& r4097 = items_of(2, 4097, 4372);
  auto& r4609 = items_of(2, 4609, 4640);
  items_of(2, 5121, 5215);
  auto& r5633 = items_of(2, 5633, 8220);
  auto& r1 = items_of(0, 1, 25);

  // The public DEVMODE fields: block 0 holds a DEVMODEW image.
  r1 = {
      {1, 6, 0, 0, 64},  {2, 3, 0, 64, 0},   {3, 3, 0, 66, 0},   {4, 3, 0, 68, 0},    {5, 3, 0, 70, 0},
      {6, 5, 0, 72, 0},  {7, 2, 0, 76, 0},   {8, 2, 0, 78, 0},   {9, 2, 0, 80, 0},    {10, 2, 0, 82, 0},
      {11, 2, 0, 84, 0}, {12, 2, 0, 86, 0},  {13, 2, 0, 88, 0},  {14, 5, 0, 90, 0},   {15, 2, 0, 92, 0},
      {16, 2, 0, 94, 0}, {17, 2, 0, 98, 0},  {18, 2, 0, 100, 0}, {19, 6, 0, 102, 64}, {20, 2, 0, 90, 0},
      {21, 2, 0, 96, 0}, {22, 5, 0, 188, 0}, {23, 5, 0, 192, 0}, {24, 5, 0, 196, 0},  {25, 5, 0, 200, 0},
  };
  // Both variants get the same values first; the Both0 calls after the loop set the fields that
  // differ.
  for (BYTE* block : {block0[0], block0[1]}) {
    PutText(block, 0, kDefaultModelName);
    Put16(block, 64, 0x401);
    Put16(block, 66, 0x5230);
    Put16(block, 68, 220);
    Put16(block, 70, 1384);
    Put32(block, 72, 0x781FF13);
    Put16(block, 76, 1);
    Put16(block, 78, 9);
    // DEVMODE counts paper length and width in tenths of a millimetre, so 2970 by 2100 is A4, in
    // line with paper code 9 and the form name.
    Put16(block, 80, 2970);
    Put16(block, 82, 2100);
    Put16(block, 84, 100);
    Put16(block, 86, 1);
    Put16(block, 88, 15);
    Put16(block, 94, 1);
    Put16(block, 98, 3);
    Put16(block, 100, 1);
    PutText(block, 102, u"A4");
    Put32(block, 188, 1);
    Put32(block, 192, 1);
    Put32(block, 196, 1);
    Put32(block, 200, 0);
  }
  Both0(92, 2, 1, 2);      // dmColor
  Both0(90, 300, 600, 2);  // dmPrintQuality
  Both0(96, 300, 600, 2);  // dmYResolution

  // Settings 257 to 303: 260 and 261 are the words of the bit flags 1281 to
  // 1344; colour mode 270; 271; the adjustment switch 293; 295, which later
  // readers check against its option list (1 is valid).
  r257 = {{260, 5, 0, 288, 0}, {261, 5, 0, 292, 0}, {270, 8, 3, 316, 0},
          {271, 3, 0, 318, 0}, {293, 8, 3, 320, 0}, {295, 8, 3, 322, 0}};
  // Writes one byte although item 270 reports type 3 and is read as two; the byte at 317 stays
  // zero, so the value comes out right. Items 293, 295 and 336 work the same way.
  Both0(316, 0, 1, 1);
  // 264 is 0x108, whose low byte 8 satisfies the rule for 1307. The monochrome value 1 does not.
  Both0(318, 264, 1, 2);
  // 2 is one of the two values that let the adjustment settings through, so by default they are
  // available in both variants.
  Both0(320, 2, 2, 1);
  Both0(322, 1, 1, 1);

  // Settings 304 to 351: the font description 304 and its parts, the print
  // type 336 and 346.
  r304 = {{304, 9, 0, 588, 92}, {306, 10, 0, 588, 0}, {307, 10, 0, 604, 0}, {309, 10, 0, 596, 0}, {310, 10, 0, 600, 0},
          {311, 10, 0, 596, 0}, {319, 10, 0, 592, 0}, {336, 8, 3, 324, 0},  {346, 8, 0, 797, 0}};
  // The bytes from 588 are laid out as a LOGFONTW, which is 92 bytes long: the height 72 comes
  // first and the weight 700 (bold) lies 16 bytes in, at 604. Items 306 to 319 address single
  // fields of it.
  for (BYTE* block : {block0[0], block0[1]}) {
    Put32(block, 588, 72);
    Put32(block, 604, 700);
    block[797] = 11;
  }

  // The bit flags: one item per ID over its 32-bit word.
  for (WORD id = 1281; id <= 1376; ++id)
    r1281.push_back({id, 1, 0, static_cast<WORD>(id <= 1312 ? 288 : id <= 1344 ? 292 : 1516), 0});
  // Thirty-two consecutive IDs share one word: 2340 gives 4 * (35 / 32) = 4, the second word.
  for (WORD id = 2305; id <= 2560; ++id) r2305.push_back({id, 1, 0, static_cast<WORD>(4 * ((id - 2305) / 32)), 0});
  for (WORD id = 4097; id <= 4160; ++id) r4097.push_back({id, 1, 0, static_cast<WORD>(4 * ((id - 4097) / 32)), 0});
  for (WORD id = 4609; id <= 4640; ++id) r4609.push_back({id, 1, 0, 256, 0});

  // The form folder 1829 and the page-language version 8205.
  r1793 = {{1829, 6, 0, 2072, 256}};
  PutText(block1, 2072, u"C:\\Torvane\\form");
  r5633 = {{8205, 5, 0, 1124, 0}};
  Put32(block2[0], 1124, 0x1020008);
  Put32(block2[1], 1124, 0x1010904);
}

// The local static is built on the first call, which C++ makes thread-safe, and is only read
// afterwards. Text pointers handed out from it therefore stay valid until the program's static
// objects are destroyed.
const Defaults& GetDefaults() {
  static const Defaults defaults;
  return defaults;
}

struct FoundDefault {
  WORD type;
  DWORD size;
  WORD capacity;
  const BYTE* address;
  std::size_t room;  // bytes of the block from the address on
};

// The bytes a default of each type takes in the tables.
constexpr RmCodeRow<WORD, DWORD> kDefaultSizes[] = {{1, 4}, {4, 4}, {5, 4}, {10, 4}, {2, 2},
                                                    {3, 2}, {8, 1}, {6, 8}, {9, 8}};

// A type without a row gives 0, which FindDefault takes as having no default.
DWORD SizeOfType(WORD type) { return RmLookupCode(kDefaultSizes, type, 0); }

// Fills `found` and returns true only when the ID has an item of a known size; otherwise `found`
// is left as it was. A null PDEV gets the colour variant.
bool FindDefault(const RmPDEV* pdev, WORD id, FoundDefault* found) {
  const Defaults& d = GetDefaults();
  for (const DefaultRange& range : d.ranges) {
    if (id < range.low || id > range.high) continue;
    for (const DefaultItem& item : range.items) {
      if (item.id != id) continue;
      const WORD type = item.reported_type ? item.reported_type : item.storage_type;
      const DWORD size = SizeOfType(type);
      if (!size) return false;
      const bool mono = pdev && pdev->color_kind == kRmColorDeviceBw;
      const BYTE* block = range.kind == 0   ? d.block0[mono ? 1 : 0]
                          : range.kind == 1 ? d.block1
                                            : d.block2[mono ? 1 : 0];
      const std::size_t block_size = range.kind == 0 ? kBlock0Size : range.kind == 1 ? kBlock1Size : kBlock2Size;
      *found = FoundDefault{type, size, item.capacity, block + item.offset, block_size - item.offset};
      return true;
    }
    // The ranges do not overlap, so once one contains the ID no later range can have an item for
    // it.
    return false;
  }
  return false;
}

bool IsBitFlag(WORD id) {
  for (const BitRange& range : kBitRanges)
    if (id >= range.first && id <= range.last) return true;
  return false;
}

// Copies a table default into the slot. A refusal makes the callers fall back on ZeroValue.
WORD CopyDefault(WORD id, WORD type, DWORD* size, const FoundDefault& found, void* slot) {
  if (!slot) return kRmSettingUnavailable;
  // 311 stands for 309 and 310 together, so it has a value only while the two are equal. Its item
  // points at 596, and the second value follows four bytes later.
  if (id == 311) {
    DWORD a = 0, b = 0;
    std::memcpy(&a, found.address, 4);      // 596: the default of 309
    std::memcpy(&b, found.address + 4, 4);  // 600: the default of 310
    if (a != b) return kRmSettingUnavailable;
  }
  // These IDs have no usable default of their own. The item of 14 starts at offset 90, which is
  // also the 16-bit field of 20, and a flag's item is a whole word shared by up to 32 IDs.
  if (id == 14 || (id >= 392 && id <= 403) || IsBitFlag(id)) return kRmSettingUnavailable;
  // The slot receives a pointer into the tables, not a copy, so the caller must not free it. The
  // size counts the terminator: "A4" gives 2 * 2 + 2 = 6.
  if (type == kRmTypeText) {
    const auto* text = reinterpret_cast<const WCHAR*>(found.address);
    std::memcpy(slot, &text, sizeof(text));
    DWORD characters = 0;
    while (characters < found.capacity / 2u && text[characters]) ++characters;
    *size = 2 * characters + 2;
    return kRmSettingOk;
  }
  // Only the copy is limited; `*size` keeps the requested width. A four-byte read of 270 copies
  // two bytes and leaves the other two as the caller set them, so slots should be zeroed
  // beforehand.
  DWORD bytes = *size;
  if (bytes > 8) bytes = 8;
  if (bytes > found.room) bytes = static_cast<DWORD>(found.room);
  // A wider read than the item's own takes the item alone, not its neighbour.
  if (found.size && bytes > found.size) bytes = found.size;
  std::memcpy(slot, found.address, bytes);
  return kRmSettingOk;
}

// The bytes a zero of each type fills; the other types have no zero.
constexpr RmCodeRow<WORD, DWORD> kZeroSizes[] = {{1, 4}, {4, 4}, {5, 4}, {7, 4}, {10, 4}, {2, 2}, {3, 2}, {8, 1}};

// Writes the neutral value of a setting. Apart from the special IDs, the type alone decides how
// many bytes are cleared, whatever the size.
WORD ZeroValue(WORD id, void* slot, WORD type, DWORD size) {
  if (id == 270) {
    const WORD one = 1;
    std::memcpy(slot, &one, 2);
    return kRmSettingOk;
  }
  // These two fall back to 10000 instead of zero, four bytes wide when no size is given and at
  // most eight.
  if (id == 29244 || id == 29245) {
    const std::uint64_t source = 10000;
    DWORD bytes = size == 0 ? 4 : size;
    if (bytes > 8) bytes = 8;
    std::memcpy(slot, &source, bytes);
    return kRmSettingOk;
  }
  // Texts and font descriptions have no row, so their slot stays untouched and the caller sees a
  // refusal.
  const DWORD bytes = RmLookupCode(kZeroSizes, type, 0);
  if (!bytes) return kRmSettingUnavailable;
  std::memset(slot, 0, bytes);
  return kRmSettingOk;
}

// A deciding setting read with the table's type: its low 16 bits.
bool ReadDeciding(WORD id, RmPDEV* pdev, WORD* value) {
  // The slot must start at zero, because a one-byte answer fills only its lowest byte while 16
  // bits are taken. Size 0 leaves the type to the table or the cache entry.
  std::uint64_t slot = 0;
  WORD type = kRmTypeWord;
  DWORD size = 0;
  if (RmDdmGetValue(id, pdev, &type, &size, &slot) != kRmSettingOk) return false;
  *value = static_cast<WORD>(slot & 0xFFFF);
  return true;
}

bool Between(WORD id, WORD low, WORD high) { return id >= low && id <= high; }

// The availability rules, with the deciding settings read by `read`.
template <class Read>
WORD Applicability(WORD id, Read read) {
  // A deciding setting that cannot be read makes the dependent one unavailable. The deciding IDs
  // 270, 271 and 293 have no rule of their own here, which keeps the nested reads from recursing
  // further.
  WORD value = 0;
  auto needs_adjustment = [&]() -> WORD {
    if (!read(293, &value)) return kRmSettingUnavailable;
    return value == 2 || value == 4 ? kRmSettingOk : kRmSettingUnavailable;
  };
  if (Between(id, 273, 277) || Between(id, 282, 288) || id == 1303 || id == 1304 || id == 1832 || id == 1833)
    return needs_adjustment();
  // These need two conditions: 270 must differ from 1, and 293 must be 2 or 4.
  if (Between(id, 278, 281) || id == 291) {
    if (!read(270, &value) || value == 1) return kRmSettingUnavailable;
    return needs_adjustment();
  }
  if (Between(id, 392, 400) || id == 1317) {
    if (!read(270, &value)) return kRmSettingUnavailable;
    return value != 1 ? kRmSettingOk : kRmSettingUnavailable;
  }
  // The opposite of the group above: available only while 270 is 1.
  if (id == 454 || id == 1308 || id == 1311 || id == 1318) {
    if (!read(270, &value)) return kRmSettingUnavailable;
    return value == 1 ? kRmSettingOk : kRmSettingUnavailable;
  }
  if (id == 1307) {
    if (!read(271, &value)) return kRmSettingUnavailable;
    // Only the low byte counts, so 264 (0x108) passes.
    return (value & 0xFF) == 8 ? kRmSettingOk : kRmSettingUnavailable;
  }
  return kRmSettingOk;
}

// The forced values of 346 and 8205 over the slot's 32 bits.
template <class Read>
void ForcedValue(WORD id, void* slot, Read read) {
  // Both cases write four bytes whatever size was asked for, so the slot must have that room. If
  // the deciding setting cannot be read, the value stays as it is.
  WORD value = 0;
  if (id == 346) {
    // 346 survives only at a resolution of 600. With the defaults, its 11 stays on a monochrome
    // device and becomes 0 on a colour one, where 20 is 300.
    if (read(20, &value) && value != 600) std::memset(slot, 0, 4);
  } else if (id == 8205) {
    if (read(336, &value) && value == 1) {
      const DWORD version = 0x1010802;
      std::memcpy(slot, &version, 4);
    }
  }
}

WCHAR g_empty_text[1] = {0};

// Null, for a PDEV without a plug-in object, sends every read on to the built-in defaults.
Qvpf::IDeviceModelMgr* ManagerOf(RmPDEV* pdev) {
  return pdev && pdev->plugin ? pdev->plugin->GetDeviceModelMgr() : nullptr;
}

struct CacheTemplateEntry {
  WORD id;
  WORD type;
  DWORD value;
};
// The entry with ID 0 ends the walks over the cache. The order matters while filling: 270 comes
// before 454 and 291, whose rules read it and can then find it in the cache.
constexpr CacheTemplateEntry kCacheTemplate[kRmDdmCacheEntries] = {
    {455, 8, 3}, {270, 8, 0}, {454, 8, 0},  {1335, 1, 0}, {346, 8, 0xB}, {20, 2, 600}, {21, 2, 600},
    {292, 8, 2}, {17, 2, 3},  {1307, 1, 0}, {467, 8, 0},  {291, 8, 0},   {0, 0, 0},
};

}  // namespace

// Either output may be null, and both stay unwritten when the ID has no item.
bool RmDdmHasDefault(RmPDEV* pdev, WORD id, WORD* type, DWORD* size) {
  FoundDefault found{};
  if (!FindDefault(pdev, id, &found)) return false;
  if (type) *type = found.type;
  if (size) *size = found.size;
  return true;
}

// Returns 0 even for an unavailable setting as long as its type has a zero to put in the slot. A
// caller that must tell "off" from "not available" needs RmQuerySetting.
WORD RmDdmGetValue(WORD id, RmPDEV* pdev, WORD* type, DWORD* size, void* slot) {
  if (!type || !size || !slot) return kRmSettingUnavailable;
  // 1. The cache.
  if (id != 0 && pdev) {
    // Entries that are not yet valid are skipped, so a read during the fill goes on to the manager
    // or the defaults.
    for (const RmDdmCacheEntry& entry : pdev->cache) {
      if (entry.id == 0) break;
      if (entry.id != id || entry.valid != 1) continue;
      // A requested size of 1 to 4 is honoured as it is; size 0 or a larger one takes the width of
      // the entry's type, such as one byte for type 8.
      if (*size >= 1 && *size <= 4) {
        std::memcpy(slot, &entry.value, *size);
        *type = kRmTypeWord;
      } else {
        const DWORD bytes = entry.type == 2 || entry.type == 3 ? 2 : entry.type == 8 ? 1 : 4;
        std::memcpy(slot, &entry.value, bytes);
        *type = entry.type;
        *size = bytes;
      }
      return kRmSettingOk;
    }
  }
  // 2. The working type and size.
  FoundDefault found{};
  const bool in_tables = FindDefault(pdev, id, &found);
  WORD work_type = in_tables ? found.type : kRmTypeWord;
  DWORD work_size = in_tables ? found.size : 0;
  // A non-zero size makes the caller's type and size win over the table's. With size 0 the type
  // passed in is ignored.
  if (*size != 0) {
    work_type = *type;
    work_size = *size & 0xFFFF;
  }
  // 3. The read.
  Qvpf::IDeviceModelMgr* manager = ManagerOf(pdev);
  if (work_type == kRmTypeText) {
    const WCHAR* text = nullptr;
    // A successful call that yields a null text counts as no answer.
    if (manager && manager->GetStringByID(nullptr, 0, id, &text) == S_OK && text) {
      std::memcpy(slot, &text, sizeof(text));
    } else {
      // The slot gets a valid empty text before the default is tried. If there is none, ZeroValue
      // refuses the text type and leaves this pointer standing. The buffer is shared by all
      // callers.
      g_empty_text[0] = 0;
      const WCHAR* empty = g_empty_text;
      std::memcpy(slot, &empty, sizeof(empty));
      if (!in_tables || CopyDefault(id, work_type, &work_size, found, slot) != kRmSettingOk)
        ZeroValue(id, slot, work_type, work_size);
    }
  } else if (work_type == kRmTypeFont) {
    // The manager is never asked.  A PDEV of a plug-in object answers a slot
    // that holds a whole font description with the default one; any other
    // slot, and every slot of a PDEV without a plug-in object, reads zeros.
    std::memset(slot, 0, work_size);
    if (work_size >= sizeof(LOGFONTW) && pdev && pdev->plugin) {
      LOGFONTW font{};
      RmLoadDefaultLogFont(&font);
      std::memcpy(slot, &font, sizeof(font));
    }
  } else {
    int answer = 0;
    if (manager && manager->GetIntegerByID(nullptr, 0, id, &answer) == S_OK) {
      // The manager's answer is an int, so no more than four bytes can be copied; the lowered size
      // is also what the caller gets back.
      if (work_size > 4) work_size = 4;
      std::memcpy(slot, &answer, work_size);
    } else if (!in_tables || CopyDefault(id, work_type, &work_size, found, slot) != kRmSettingOk) {
      ZeroValue(id, slot, work_type, work_size);
    }
  }
  // 4. The rules.
  if (id == 346 || id == 8205) {
    // The deciding reads re-enter RmDdmGetValue. That ends after one level, since 20 and 336 have
    // no rule.
    ForcedValue(id, slot, [pdev](WORD deciding, WORD* value) { return ReadDeciding(deciding, pdev, value); });
  } else if (Applicability(id, [pdev](WORD deciding, WORD* value) { return ReadDeciding(deciding, pdev, value); }) !=
             kRmSettingOk) {
    // The value just read is replaced by zero and the read still succeeds; it fails only for a
    // type without a zero, such as a text.
    if (ZeroValue(id, slot, work_type, work_size) != kRmSettingOk) return kRmSettingUnavailable;
  }
  // 5. The type and size used.
  *type = work_type;
  *size = work_size;
  return kRmSettingOk;
}

// Does not touch the cache: an entry that is already valid keeps answering with its old value
// until RmDdmInitCache runs again.
WORD RmDdmSetValue(WORD id, RmPDEV* pdev, const DWORD* value) {
  FoundDefault found{};
  if (!FindDefault(pdev, id, &found)) return kRmSettingUnavailable;
  // Comes before the manager check, so a text or font reports success even without a manager or a
  // value.
  if (found.type == kRmTypeText || found.type == kRmTypeFont) return kRmSettingOk;
  Qvpf::IDeviceModelMgr* manager = ManagerOf(pdev);
  if (!manager || !value) return kRmSettingUnavailable;
  return manager->SetIntegerByID(nullptr, 0, id, static_cast<int>(*value)) == S_OK ? kRmSettingOk
                                                                                   : kRmSettingUnavailable;
}

void RmDdmInitCache(RmPDEV* pdev, bool fill) {
  if (!pdev) return;
  for (int i = 0; i < kRmDdmCacheEntries; ++i)
    pdev->cache[i] = RmDdmCacheEntry{0, kCacheTemplate[i].id, kCacheTemplate[i].type, kCacheTemplate[i].value};
  // The flag stays clear during the fill and is set at the end, even if single entries could not
  // be read; those stay invalid and are read afresh each time.
  pdev->flags &= ~kRmPdevCacheFilled;
  if (!fill) return;
  for (RmDdmCacheEntry& entry : pdev->cache) {
    if (entry.id == 0) break;
    DWORD slot[2] = {};
    WORD type = 0;
    DWORD size = 0;
    if (RmDdmGetValue(entry.id, pdev, &type, &size, slot) == kRmSettingOk) {
      entry.valid = 1;
      // The stored value has already passed the rules, so a later change of a deciding setting
      // does not reach it.
      entry.value = slot[0];
    }
  }
  pdev->flags |= kRmPdevCacheFilled;
}

namespace {

// The bytes RmGetSettingById reads of each type.
constexpr RmCodeRow<WORD, DWORD> kReadSizes[] = {{1, 4}, {4, 4}, {5, 4}, {2, 2}, {3, 2}, {8, 1}, {6, 0}};

}  // namespace

std::uint64_t RmGetSettingById(RmPDEV* pdev, const void*, WORD id, WORD type) {
  if (!pdev) return 0;
  // A type without a row reads 0.
  if (!RmHasCode(kReadSizes, type)) return 0;
  // Type 6 has a row with size 0, which hands the choice of type and size to the tables. That is
  // why the row's presence is tested separately from its value.
  DWORD size = RmLookupCode(kReadSizes, type, 0);
  std::uint64_t slot = 0;
  WORD work_type = type;
  if (RmDdmGetValue(id, pdev, &work_type, &size, &slot) != kRmSettingOk) return 0;
  return slot;
}

const WCHAR* RmGetSettingText(RmPDEV* pdev, WORD id) {
  if (!pdev) return nullptr;
  WORD type = kRmTypeText;
  // A non-zero size keeps the text type in force. With 0, an ID outside the tables would be read
  // as a 16-bit number.
  DWORD size = sizeof(const WCHAR*);
  const WCHAR* text = nullptr;
  if (RmDdmGetValue(id, pdev, &type, &size, &text) != kRmSettingOk) return nullptr;
  return text;
}

// Returns 1 for a flag ID and 0 otherwise, leaving the mask alone. Each range starts on a word
// boundary, so the remainder is the bit: 1314 gives 33 % 32 = 1, mask 2.
int RmDdmBitMask(WORD id, DWORD* mask) {
  for (const BitRange& range : kBitRanges) {
    if (id < range.first || id > range.last) continue;
    if (mask) *mask = 1u << ((id - range.first) % 32);
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Availability and typed reads
// ---------------------------------------------------------------------------
std::uintptr_t RmQuerySetting(RmPDEV* pdev, WORD id, WORD type, DWORD size) {
  // Repeats the rules after the read, because RmDdmGetValue reports success for a setting it has
  // neutralised.
  std::uint64_t slot = 0;
  WORD work_type = type;
  DWORD work_size = size;
  if (RmDdmGetValue(id, pdev, &work_type, &work_size, &slot) != kRmSettingOk) return kRmNoSetting;
  // Builds a reader for one deciding type. Its size of 2 makes RmDdmGetValue use that type instead
  // of the table's.
  auto read = [pdev](WORD deciding_type) {
    return [pdev, deciding_type](WORD deciding, WORD* value) {
      std::uint64_t deciding_slot = 0;
      WORD t = deciding_type;
      DWORD s = 2;
      if (RmDdmGetValue(deciding, pdev, &t, &s, &deciding_slot) != kRmSettingOk) return false;
      *value = static_cast<WORD>(deciding_slot & 0xFFFF);
      return true;
    };
  };
  if (id == 346 || id == 8205) {
    // 346 reads 20 as signed 16 bits, 8205 reads 336 as unsigned.
    ForcedValue(id, &slot, read(id == 346 ? kRmTypeShort : kRmTypeWord));
    return static_cast<std::uintptr_t>(slot);
  }
  // Separates a rule that says no, which yields a neutral value, from a deciding setting that
  // could not be read, which yields kRmNoSetting.
  bool deciding_failed = false;
  auto checked = [&](WORD deciding, WORD* value) {
    if (read(kRmTypeWord)(deciding, value)) return true;
    deciding_failed = true;
    return false;
  };
  if (Applicability(id, checked) == kRmSettingOk) return static_cast<std::uintptr_t>(slot);
  if (deciding_failed) return kRmNoSetting;
  // Not available: the neutral value of the ID, only its width written.
  if (id == 273 || Between(id, 392, 400) || id == 1303 || id == 1304 || id == 1307 || id == 1308 || id == 1311 ||
      id == 1317 || id == 1318) {
    // Clears only the setting's own width; higher bytes keep what the read left in the slot.
    std::memset(&slot, 0, 4);
  } else if (Between(id, 274, 288) || id == 291) {
    std::memset(&slot, 0, 2);
  } else if (id == 454) {
    std::memset(&slot, 0, 1);
  } else if (id == 1832 || id == 1833) {
    // Clears all eight bytes, so a text pointer becomes null.
    slot = 0;
  } else {
    // Each ID that Applicability can refuse has a branch above. A new rule there needs its width
    // added here, or the setting ends up as kRmNoSetting.
    return kRmNoSetting;
  }
  return static_cast<std::uintptr_t>(slot);
}

namespace {
template <class T>
T TypedRead(RmPDEV* pdev, WORD id, WORD type, DWORD size) {
  // Zeroed so that bytes a shorter answer does not fill read as 0. A failed read also returns 0,
  // so callers cannot tell it from a stored zero.
  std::uint64_t slot = 0;
  if (RmDdmGetValue(id, pdev, &type, &size, &slot) != kRmSettingOk) return 0;
  T value{};
  std::memcpy(&value, &slot, sizeof(T));
  return value;
}
}  // namespace

DWORD RmGetSettingLong(RmPDEV* pdev, WORD id) { return TypedRead<DWORD>(pdev, id, kRmTypeNumber, 4); }
// The signed type keeps negative values, such as the DEVMODE print-quality codes, below zero.
SHORT RmGetSettingShort(RmPDEV* pdev, WORD id) { return TypedRead<SHORT>(pdev, id, kRmTypeShort, 2); }
WORD RmGetSettingWord(RmPDEV* pdev, WORD id) { return TypedRead<WORD>(pdev, id, kRmTypeWord, 2); }
// ID 6 is the 32-bit dmFields word at offset 72 of the DEVMODE image.
DWORD RmGetDevmodeFields(RmPDEV* pdev) { return TypedRead<DWORD>(pdev, 6, kRmTypeFlags, 4); }
