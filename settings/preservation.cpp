/*
 * Turns a description's features into value objects over one data block, and moves their texts
 * between that block and a medium. Initialize or CreatePackageValues gets an entry table, checked
 * or freshly laid out, and MakeValue makes an object from each entry that is kept. Gets go through
 * FindValue and ReadValue, which calls LoadValue for a value with no state yet; Save runs the same
 * path for the whole store. Layouts, filing orders and default bytes are kept with the
 * description, so stores share them. A description must be bound before values are made, and a
 * block attached before they are read or written.
 */
#include "settings/preservation.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "common/printer_data.h"
#include "common/string_codec.h"
#include "common/code_page_conversion.h"
#include "common/user_registry.h"
#include "devmodel/attribute_cache.h"
#include "devmodel/idevice_model_mgr.h"

namespace Qvpf {
namespace {

// Entries are copied and compared as raw bytes of this size, here and in the cache value, so a
// change to the struct changes the stored format.
constexpr DWORD kEntrySize = sizeof(FeatureDataCacheEntry);
constexpr DWORD kOldRecordSize = 32;

// A null text equals nothing, so a feature without the attribute never matches.
bool Equals(const char* text, const char* wanted) { return text && std::strcmp(text, wanted) == 0; }

// The end of the entry's value in its block.
DWORD EntryEnd(const FeatureDataCacheEntry& entry) {
  // Widened before the arithmetic: the largest entry, offset 65535 with 65535 elements of 255
  // bytes, ends at 16776960, which a DWORD holds and a WORD would not.
  return DWORD{entry.offset} + DWORD{entry.count} * entry.element_size;
}

// The type code is one of the table and the width is the one it names.
bool HasSoundType(const FeatureDataCacheEntry& entry) {
  // The flags byte also carries the PickOne and Encrypt bits, so the type code is masked out
  // before it is looked up.
  BYTE size = 0;
  return FeatureDataTypeSize(entry.flags & kFeatureDataCacheTypeMask, &size) && size == entry.element_size;
}

// Assembles the number from single bytes, lowest first, so the table needs no alignment and the
// host's byte order does not matter: 20 00 01 00 (hex) reads as 0x00010020.
DWORD ReadU32(const BYTE* p) { return DWORD{p[0]} | DWORD{p[1]} << 8 | DWORD{p[2]} << 16 | DWORD{p[3]} << 24; }

// The order text of an entry: its "*DMOrder:" node's text, none for position 0.
const char* OrderText(CDeviceDescription_PlugIn* description, const FeatureDataCacheEntry& entry) {
  // Position 0 stands for no order text, so a node that really is the first child cannot be told
  // from a missing one.
  if (!description || entry.dm_order_position == 0) return nullptr;
  const NodeHandle feature{0, entry.node, 0};
  const DWORD first = description->GetFirstChildIndex(&feature);
  if (first == 0) return nullptr;
  // The stored position is relative to the feature's first child; the sum is the node's index in
  // the whole description.
  return description->GetValueByIndex(first + entry.dm_order_position);
}

// Drops the order texts, which only the layout step needs; what remains is the form that is cached
// and that CreateValues takes.
std::vector<FeatureDataCacheEntry> EntriesOf(const std::vector<FeatureDataCacheItem>& items) {
  std::vector<FeatureDataCacheEntry> entries;
  entries.reserve(items.size());
  for (const auto& item : items) entries.push_back(item.entry);
  return entries;
}

// A store's layout as BuildEntries made it from a description, or the mark
// that its offsets go beyond 16 bits (the store then keeps no feature).
struct StoreLayout {
  // Empty when overflows is set, and also when the selection simply matched no feature.
  std::vector<FeatureDataCacheEntry> entries;
  DWORD data_size = 0;
  bool overflows = false;
};

// The name a store's layout is kept under with its description: the words
// that select the features (a missing word marked apart from an empty one),
// the keyword map the selection passes over and the order of the block.
std::string LayoutName(const char* oem_data_type, const char* feature_type, const char* feature_property,
                       bool dm_order) {
  // With the words "DOC", null and "" on the GPD core, the name is the start text followed by the
  // lines "=DOC", "-", "=", "GPD" and "description order". Anything else that comes to influence
  // the layout has to go into this name, or two different layouts would share one record.
  std::string name = "settings store layout";
  for (const char* word : {oem_data_type, feature_type, feature_property}) {
    name += word ? std::string("\n=") + word : std::string("\n-");
  }
  name += GetPostScriptFlag() ? "\nPPD" : "\nGPD";
  name += dm_order ? "\nDMOrder" : "\ndescription order";
  return name;
}

}  // namespace

// What the value objects of one entry table come to, for a description: the
// order its entries are filed in (by keyword, the first entry of each
// keyword; entries without a keyword left out) and, once a store needed
// them, what writing each one's default does.  Both depend on the
// description and the table alone, so every store of that table (the next
// job's too) shares them.
struct CPreservation::ValueSet {
  // filing points into this vector, so it must not change or be moved from once filing is built.
  std::vector<FeatureDataCacheEntry> entries;
  std::vector<std::pair<const char*, const FeatureDataCacheEntry*>> filing;
  std::once_flag defaults_made;
  std::vector<DefaultWrite> defaults;  // in filing order
};

namespace {

// Compares whole entries byte by byte, so tables that differ only in an offset or a child position
// get separate sets. The empty check keeps a null data pointer away from memcmp.
bool SameEntries(const std::vector<FeatureDataCacheEntry>& a, const std::vector<FeatureDataCacheEntry>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * kEntrySize) == 0);
}

// The value sets of a description, one per entry table seen.
class ValueSetTable {
 public:
  using ValueSet = CPreservation::ValueSet;
  static constexpr std::size_t kMostSets = 64;

  // Finds the set made for an equal table or makes one. The lock is held while the set is built,
  // so two threads asking this table with the same entries get one set between them.
  std::shared_ptr<ValueSet> Of(CDeviceDescription_PlugIn* description,
                               const std::vector<FeatureDataCacheEntry>& entries) {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& set : sets_) {
      if (SameEntries(set->entries, entries)) return set;
    }
    auto made = std::make_shared<ValueSet>();
    made->entries = entries;
    made->filing.reserve(entries.size());
    // Walks the set's own copy rather than the argument, because the pointers filed here must live
    // as long as the set.
    for (const auto& entry : made->entries) {
      if (const char* keyword = description->GetValueByIndex(entry.node)) made->filing.emplace_back(keyword, &entry);
    }
    // By keyword; of the entries of one keyword the first stays.
    std::stable_sort(made->filing.begin(), made->filing.end(),
                     [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) < 0; });
    // unique keeps the first of each run, and the stable sort left equal keywords in table order,
    // so the earliest entry wins, as it does in the other branch of CreateValues. The strcmp order
    // is also that of the std::string keys in values_, which CreateValues and the default writers
    // rely on.
    made->filing.erase(std::unique(made->filing.begin(), made->filing.end(),
                                   [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) == 0; }),
                       made->filing.end());
    // A description meets a few tables (one a store kind); beyond that
    // many a set serves its store alone.
    if (sets_.size() < kMostSets) sets_.push_back(made);
    return made;
  }

  // Gives the description's table, making it on first use. The kept object comes back as const,
  // and the cast is needed because the table goes on growing under its own lock.
  static std::shared_ptr<ValueSetTable> Of(CDeviceDescription_PlugIn* description) {
    static const std::string kName = "settings store value sets";
    auto table = std::static_pointer_cast<ValueSetTable>(
        std::const_pointer_cast<void>(description->FindDerived(kName)));
    if (!table) {
      // Two threads may both make one: the last kept serves from then on.
      table = std::make_shared<ValueSetTable>();
      description->KeepDerived(kName, table);
    }
    return table;
  }

 private:
  std::mutex lock_;
  std::vector<std::shared_ptr<ValueSet>> sets_;
};

}  // namespace

// Entries without an order text compare as empty ones, so two of them are equal and neither comes
// before the other.
bool IsBeforeInDmOrder(CDeviceDescription_PlugIn* description, const FeatureDataCacheEntry& a,
                       const FeatureDataCacheEntry& b) {
  const char* first = OrderText(description, a);
  const char* second = OrderText(description, b);
  // The same comparison as the layout's (unsigned bytes; no text first).
  return std::string(first ? first : "") < std::string(second ? second : "");
}

// Decodes into a local list and hands it over only after every entry has passed, so a table that
// fails halfway leaves the caller with an empty list and size 0.
bool ReadPackageEntryTable(const BYTE* table, DWORD size, std::vector<FeatureDataCacheEntry>& entries,
                           DWORD* data_size) {
  entries.clear();
  if (data_size) *data_size = 0;
  if (!table) return false;
  std::vector<FeatureDataCacheEntry> read;
  // The size test comes first, so the marker bytes are read only when a whole header is there.
  // Anything without the marker is taken for the old format.
  const bool current = size >= sizeof(FeatureDataCacheHeader) && ReadU32(table) == 0 && table[4] == 1 && table[5] == 0;
  if (current) {
    const DWORD header_length = table[6];
    if (header_length < sizeof(FeatureDataCacheHeader) || header_length > size) return false;
    // The header length was checked against the size and each step is taken only when a whole
    // entry remains, so size - at cannot wrap. Leftover bytes too few for an entry are ignored.
    for (DWORD at = header_length; size - at >= kEntrySize; at += kEntrySize) {
      FeatureDataCacheEntry entry;
      std::memcpy(&entry, table + at, kEntrySize);
      read.push_back(entry);
    }
  } else {
    for (DWORD at = 0; size - at >= kOldRecordSize; at += kOldRecordSize) {
      const BYTE* record = table + at;
      const DWORD type = ReadU32(record + 12), width = ReadU32(record + 16);
      const DWORD count = ReadU32(record + 20), offset = ReadU32(record + 24);
      // Tested before the casts below, which would cut the numbers silently: a count of 65537
      // would become 1 and still look valid.
      if (type > kFeatureDataCacheTypeMask || width > 0xFF || count > 0xFFFF || offset > 0xFFFF) return false;
      FeatureDataCacheEntry entry{};
      entry.count = static_cast<WORD>(count);
      entry.offset = static_cast<WORD>(offset);
      entry.element_size = static_cast<BYTE>(width);
      entry.flags = static_cast<BYTE>(type);
      // The old format keeps these as separate bytes where any value but 0 means yes; the type
      // test above leaves their bits free in flags.
      if (record[28] != 0) entry.flags |= kFeatureDataCachePickOne;
      if (record[29] != 0) entry.flags |= kFeatureDataCacheEncrypted;
      read.push_back(entry);
    }
  }
  DWORD end = 0;
  // Entries need not be in offset order, so the largest end counts, not the last. An entry at 8
  // with 2 elements of 4 bytes ends at 16, and one at 0 with 4 single bytes ends at 4: the size is
  // 16.
  for (const auto& entry : read) {
    if (!HasSoundType(entry)) return false;
    end = std::max(end, EntryEnd(entry));
  }
  entries = std::move(read);
  if (data_size) *data_size = end;
  return true;
}

std::size_t KeywordHash::operator()(std::string_view keyword) const {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  // A multiplication carries differences only upwards, while KeywordIndex picks a slot by the low
  // bits; the shift brings the high bits back down to them.
  auto mix = [](std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    return hash ^ hash >> 29;
  };
  std::uint64_t hash = keyword.size();
  // Up to seven characters fit into one word, so short keywords take a single mixing step. The
  // length starts the hash, which keeps keywords apart that pack to the same word.
  if (keyword.size() < 8) {
    std::uint64_t word = 0;
    for (char c : keyword) word = word << 8 | static_cast<unsigned char>(c);
    return static_cast<std::size_t>(mix(hash, word));
  }
  // Whole words, then the last eight bytes (overlapping the words before).
  std::uint64_t word = 0;
  // A keyword of 13 characters gives bytes 0 to 7 here and 5 to 12 below. When the length is a
  // multiple of eight, the last word is simply mixed twice. memcpy allows for any alignment.
  for (std::size_t at = 0; at + 8 <= keyword.size(); at += 8) {
    std::memcpy(&word, keyword.data() + at, 8);
    hash = mix(hash, word);
  }
  std::memcpy(&word, keyword.data() + keyword.size() - 8, 8);
  return static_cast<std::size_t>(mix(hash, word));
}

// ---------------------------------------------------------------------------
// KeywordIndex
// ---------------------------------------------------------------------------
void KeywordIndex::Reserve(std::size_t count) {
  // Keeps the table at most half full. For 20 keywords the size doubles from 16 to 32 to 64, the
  // first power of two that is at least 40; a count of 0 leaves the table without slots.
  if (count * 2 <= slots_.size()) return;
  std::size_t slots = 16;
  while (slots < count * 2) slots *= 2;
  Resize(slots);
}

// Does not look for the keyword first: a second insert of the same one would sit behind the first,
// never be found, and still be counted.
void KeywordIndex::Insert(std::string_view keyword, CFeatureOnDevmode* value) {
  if (!value) return;
  // With 16 slots the eighth keyword still fits (16 is not above 16) and the ninth grows the table
  // to 32. The empty half is what ends the probing loops.
  if ((used_ + 1) * 2 > slots_.size()) Resize(slots_.empty() ? 16 : slots_.size() * 2);
  Place({keyword, KeywordHash{}(keyword), value});
  ++used_;
}

CFeatureOnDevmode* KeywordIndex::Find(std::string_view keyword) const {
  if (slots_.empty()) return nullptr;
  const std::size_t hash = KeywordHash{}(keyword);
  const std::size_t mask = slots_.size() - 1;
  // Walks from the keyword's home slot, wrapping at the end, until it meets the keyword or an
  // empty slot. An empty slot proves absence because single keywords are never removed, only the
  // whole table cleared.
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (!slot.value) return nullptr;
    // The stored hash is compared first, so texts are compared only when the full hashes agree.
    if (slot.hash == hash && slot.keyword == keyword) return slot.value;
  }
}

void KeywordIndex::Clear() {
  slots_.clear();
  used_ = 0;
}

// Places every used slot anew, since its position depends on the mask; the kept hash saves hashing
// the text again. The new size must be a power of two greater than the number of keywords, and
// used_ stays as it is.
void KeywordIndex::Resize(std::size_t slots) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slots, Slot{});
  for (const Slot& slot : old) {
    if (slot.value) Place(slot);
  }
}

// Needs at least one empty slot, or the search would not end; Insert and Reserve see to that
// before they get here.
void KeywordIndex::Place(const Slot& slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = slot.hash & mask;
  while (slots_[at].value) at = (at + 1) & mask;
  slots_[at] = slot;
}

// ---------------------------------------------------------------------------
// CPreservation
// ---------------------------------------------------------------------------
CPreservation::CPreservation() = default;

// Named with its class because a subclass's part is already gone here and its override could not
// run.
CPreservation::~CPreservation() { CPreservation::Clear(); }

std::unique_ptr<CFeatureOnDevmode> CPreservation::MakeValue(const FeatureDataCacheEntry& entry) const {
  if (entry.flags & kFeatureDataCachePickOne) return std::make_unique<CFeatureOnDevmode_pickOne>(description_, entry);
  return std::make_unique<CFeatureOnDevmode_any>(description_, entry);
}

bool CPreservation::Initialize(CDeviceDescription_PlugIn* description, HANDLE printer, const char* oem_data_type,
                               const char* feature_type, const char* feature_property, bool write_cache) {
  // A description other than the one already bound is ignored, and everything below works from
  // description_, not from the argument.
  if (!Bind(description)) return false;
  SetPrinter(printer);
  const char16_t* name = GetCacheNameEx(oem_data_type, feature_type, feature_property);
  const DWORD hash = static_cast<DWORD>(description_->GetSourceHash());
  if (name) {
    DWORD size = 0;
    CFeatureDataCache cache;
    std::unique_ptr<BYTE[]> block = cache.GetFeatureDataCacheIfCurrent(printer, name, &size, hash);
    std::vector<FeatureDataCacheEntry> entries;
    if (block && ReadFeatureDataCacheEntries(block.get(), size, description_, std::nullopt, entries)) {
      CreateValues(entries);
      DWORD end = 0;
      // The cached table holds entries and no block size, so the size is worked out from the
      // furthest end.
      for (const auto& entry : entries) end = std::max(end, EntryEnd(entry));
      data_size_ = end;
      return true;
    }
  }
  std::vector<FeatureDataCacheEntry> entries;
  if (!DescriptionLayout(oem_data_type, feature_type, feature_property, entries)) return false;
  if (write_cache && name) {
    CFeatureDataCache().SetFeatureDataCache(printer, name, entries.data(),
                                            static_cast<DWORD>(entries.size() * kEntrySize));
  }
  CreateValues(entries);
  // Reached only when the entries came from the description; a store filled from the cache value
  // does not call this hook.
  WriteKeywordCache(printer, entries);
  return true;
}

// Looks for a kept layout under the name of the selection and builds one only when there is none.
// The data size is restored with the entries, so a kept layout leaves the store as building it
// would have.
bool CPreservation::DescriptionLayout(const char* oem_data_type, const char* feature_type, const char* feature_property,
                                      std::vector<FeatureDataCacheEntry>& entries) {
  const std::string name = LayoutName(oem_data_type, feature_type, feature_property, OrdersByDmOrder());
  if (auto kept = std::static_pointer_cast<const StoreLayout>(description_->FindDerived(name))) {
    data_size_ = kept->data_size;
    if (kept->overflows) return false;
    entries = kept->entries;
    return true;
  }
  std::vector<FeatureDataCacheItem> items;
  bool overflows = false;
  if (!BuildLayout(description_, oem_data_type, feature_type, feature_property, items, &overflows)) {
    // A layout too large for the block is as large at every call: kept too.
    if (overflows) {
      auto layout = std::make_shared<StoreLayout>();
      layout->overflows = true;
      description_->KeepDerived(name, std::move(layout));
    }
    // A failure that is not an overflow is not kept, so the next call tries the selection again.
    return false;
  }
  auto layout = std::make_shared<StoreLayout>();
  layout->entries = EntriesOf(items);
  layout->data_size = data_size_;
  entries = layout->entries;
  description_->KeepDerived(name, std::move(layout));
  return true;
}

bool CPreservation::Bind(CDeviceDescription_PlugIn* description) {
  if (!description_) {
    if (!description) return false;
    description_ = description;
    // Until a first bind the size stands at 65536; from here it is 0 until a layout sets it.
    data_size_ = 0;
  }
  return true;
}

// Files one value object per keyword in values_ and in index_. The index holds views of the map's
// keys and bare pointers to the objects; both stay valid because a std::map does not move its
// nodes when others are added.
void CPreservation::CreateValues(const std::vector<FeatureDataCacheEntry>& entries) {
  if (!description_) return;
  index_.Reserve(index_.Size() + entries.size());
  if (values_.empty()) {
    // The entries in the order they file in: each goes in at the end.
    value_set_ = ValueSetTable::Of(description_)->Of(description_, entries);
    for (const auto& [keyword, entry] : value_set_->filing) {
      // The filing is sorted as the map is, so each keyword belongs at the end and the hint saves
      // the search. It also makes values_ and the kept defaults run in step, which WriteDefaults
      // and LoadDefaultsNotLoaded depend on.
      auto it = values_.emplace_hint(values_.end(), keyword, MakeValue(*entry));
      index_.Insert(it->first, it->second.get());
    }
    return;
  }
  // Values filed before: these join them (their defaults are not kept).
  value_set_.reset();
  for (const auto& entry : entries) {
    const char* keyword = description_->GetValueByIndex(entry.node);
    if (!keyword) continue;
    // The key goes in with a null pointer that is filled at once; for a keyword already there
    // nothing is made and the earlier object stays.
    if (auto [it, filed] = values_.try_emplace(keyword); filed) {
      it->second = MakeValue(entry);
      index_.Insert(it->first, it->second.get());
    }
  }
}

void CPreservation::WriteKeywordCache(HANDLE, const std::vector<FeatureDataCacheEntry>&) {}

bool CPreservation::CreatePackageValues(CDeviceDescription_PlugIn* description, std::vector<std::u16string>& keywords,
                                        const BYTE* table, DWORD table_size) {
  // Takes the list before any check, so the caller's vector is empty afterwards on failure too.
  std::vector<std::u16string> list = std::move(keywords);
  keywords.clear();
  if (list.empty() || !table || !description) return false;
  std::vector<FeatureDataCacheEntry> entries;
  DWORD data_size = 0;
  // Keywords and entries belong together by position, so differing counts make the whole table
  // unusable. This is settled before the old package values are dropped; a bad table leaves them
  // in place.
  if (!ReadPackageEntryTable(table, table_size, entries, &data_size) || entries.size() != list.size()) return false;
  ClearPackageValues();
  package_data_size_ = data_size;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string keyword = DecodeBase64AndUnscramble(WideToUtf8(list[i]));
    NodeHandle feature;
    if (keyword.empty() || description->FindByKeyValue(nullptr, &feature, "*Feature:", keyword.c_str()) != S_OK) {
      // A skipped entry leaves its bytes unused: the package size and the offsets of the others
      // stay those of the stored package.
      continue;
    }
    FeatureDataCacheEntry entry{};
    if (!CopyEntry(feature, entries[i], entry)) continue;
    package_values_.emplace(Utf8ToWide(keyword), MakeValue(entry));
  }
  return true;
}

// Combines two sources: where the bytes lie comes from the stored package, and where the nodes lie
// from the bound description. False when the feature no longer gets an entry of its own.
bool CPreservation::CopyEntry(const NodeHandle& feature, const FeatureDataCacheEntry& source,
                              FeatureDataCacheEntry& out) {
  FeatureDataCacheItem current;
  // The child positions are the current description's.
  if (!BuildEntry(feature, current)) return false;
  out = source;
  out.node = feature.node;
  out.default_position = current.entry.default_position;
  out.dm_order_position = current.entry.dm_order_position;
  return true;
}

// True with an empty list when features exist but none matches; false only for a missing argument
// or when the features cannot be listed.
bool CPreservation::SelectFeatures(CDeviceDescription_PlugIn* description, const char* oem_data_type,
                                   const char* feature_type, const char* feature_property,
                                   std::vector<NodeHandle>& features) {
  features.clear();
  if (!description || !oem_data_type) return false;
  std::vector<NodeHandle> all;
  if (description->FindChild(nullptr, "*Feature:", all) != S_OK) return false;
  const char* map_key = GetPostScriptFlag() ? "*PPDKeywordMap:" : "*GPDKeywordMap:";
  const bool temporary = std::strcmp(oem_data_type, "TEMPORARY") == 0;
  for (const NodeHandle& feature : all) {
    if (!Equals(GetAttribute(feature, "*OEMDataType:"), oem_data_type)) continue;
    if (feature_type) {
      const char* type = GetAttribute(feature, "*Featuretype:");
      if (std::strcmp(type ? type : "DOC_PROPERTY", feature_type) != 0) continue;
    }
    if (feature_property) {
      const char* property = GetAttribute(feature, "*FeatureProperty:");
      if (std::strcmp(property ? property : "DEVICE_OPTIONS", feature_property) != 0) continue;
    }
    // The mere presence of the map attribute excludes the feature, whatever its text.
    if (!temporary && GetAttribute(feature, map_key)) continue;
    features.push_back(feature);
  }
  return true;
}

bool CPreservation::BuildEntry(const NodeHandle& feature, FeatureDataCacheItem& item) {
  return MakeFeatureDataCacheEntry(description_, feature, item.entry, &item.dm_order);
}

std::u16string CPreservation::GetCacheName(const char* oem_data_type, const char* feature_type,
                                           const char* feature_property) {
  const char16_t* name = GetCacheNameEx(oem_data_type, feature_type, feature_property);
  if (!name) return {};
  std::u16string text = name;
  // Three characters are the length of the suffix; a name without it is returned unchanged.
  if (text.ends_with(u"_Ex")) text.resize(text.size() - 3);
  return text;
}

const char16_t* CPreservation::GetCacheNameEx(const char* oem_data_type, const char* feature_type,
                                              const char* feature_property) {
  if (!oem_data_type) return nullptr;
  // The feature type takes precedence: when both words are given, the property has no part in the
  // name, although SelectFeatures still filters by it.
  return FeatureDataCacheValueName(oem_data_type, feature_type       ? feature_type
                                                  : feature_property ? feature_property
                                                                     : "");
}

bool CPreservation::BuildEntries(CDeviceDescription_PlugIn* description, const char* oem_data_type,
                                 const char* feature_type, const char* feature_property,
                                 std::vector<FeatureDataCacheItem>& items) {
  bool overflows = false;
  return BuildLayout(description, oem_data_type, feature_type, feature_property, items, &overflows);
}

// Selects the features, makes an entry for each that can have one, and assigns the offsets. On
// success and on overflow it also sets data_size_; when the selection fails, the size stays as it
// was.
bool CPreservation::BuildLayout(CDeviceDescription_PlugIn* description, const char* oem_data_type,
                                const char* feature_type, const char* feature_property,
                                std::vector<FeatureDataCacheItem>& items, bool* overflows) {
  *overflows = false;
  items.clear();
  std::vector<NodeHandle> features;
  if (!SelectFeatures(description, oem_data_type, feature_type, feature_property, features)) return false;
  for (const NodeHandle& feature : features) {
    FeatureDataCacheItem item;
    item.entry.node = feature.node;
    if (BuildEntry(feature, item)) items.push_back(std::move(item));
  }
  DWORD size = 0;
  if (!LayoutFeatureDataCacheEntries(items, OrdersByDmOrder(), &size)) {
    // An offset beyond 16 bits: the store keeps no feature rather than
    // wrapped offsets.
    items.clear();
    data_size_ = 0;
    *overflows = true;
    return false;
  }
  data_size_ = size;
  return true;
}

void CPreservation::SetMedium(StoreMedium code) {
  if (code == StoreMedium::Keep) return;
  // Selecting the favourite again resets the values even though the code is the same, because the
  // property that names the favourite may have changed since.
  if (code != medium_ || code == StoreMedium::Favorite) ResetValues();
  medium_ = code;
}

// The index goes together with the values it points into. Printer, medium, attached block,
// properties and data size all stay.
bool CPreservation::Clear() {
  const bool bound = description_ != nullptr;
  description_ = nullptr;
  index_.Clear();
  values_.clear();
  value_set_.reset();
  ClearPackageValues();
  return bound;
}

void CPreservation::ClearPackageValues() { package_values_.clear(); }

bool CPreservation::SetBlock(BYTE* block, DWORD size) {
  // A refused block leaves the one attached before in place. The size known now is what counts, so
  // attach the block after Initialize.
  if (!block || size < data_size_) return false;
  // Only the pointer is kept: the caller owns the memory and must keep it alive until another
  // block is attached or DetachBlock is called.
  block_ = block;
  block_size_ = size;
  return true;
}

HRESULT CPreservation::SetValue(std::span<BYTE> block, const char* keyword, const char* text) {
  if (!keyword) return E_FAIL;
  CFeatureOnDevmode* value = FindValue(keyword);
  if (!value || WriteValue(block, value, text) != S_OK) return E_FAIL;
  // Marked only after the write succeeded; from then on a get does not load the value from the
  // medium over the new one.
  value->SetState(kValueStateSet);
  return S_OK;
}

HRESULT CPreservation::GetValue(std::span<BYTE> block, const char* keyword, const char** text) {
  if (!keyword || !text) return E_FAIL;
  return ReadValue(block, keyword, FindValue(keyword), text);
}

HRESULT CPreservation::ReadValue(std::span<BYTE> block, std::string_view keyword, CFeatureOnDevmode* value,
                                 const char** text) {
  const std::span<BYTE> target = BlockFor(block);
  if (!target.data() || !value) return E_FAIL;
  // The result is ignored on purpose of the next step: if nothing could be loaded, the text comes
  // from the bytes already in the block.
  if (!value->IsStateSet()) LoadValue(medium_, std::string(keyword), value);
  return value->GetOption(target, text) ? S_OK : E_FAIL;
}

HRESULT CPreservation::GetValueToSave(const std::string& keyword, CFeatureOnDevmode* value, const char** text) {
  return ReadValue({}, keyword, value, text);
}

void CPreservation::Save(HANDLE printer, StoreMedium code) {
  SetPrinter(printer);
  // Values not loaded yet come from the current medium while the writes go to the given one, so
  // saving to another medium copies between the two. Without an attached block every value is
  // skipped.
  for (const auto& [keyword, value] : values_) {
    const char* text = nullptr;
    if (GetValueToSave(keyword, value.get(), &text) != S_OK) continue;
    WriteToMedium(code, keyword, value->IsTextValue() ? ScrambleAndEncodeBase64(text) : std::string(text));
  }
}

void CPreservation::LoadValuesNotLoaded() {
  if (!GetBlock().data()) return;
  for (const auto& [keyword, value] : values_) {
    if (!value->IsStateSet()) LoadValue(medium_, keyword, value.get());
  }
}

void CPreservation::Load(HANDLE printer, StoreMedium code, SettingsKind kind) {
  if (kind == SettingsKind::Upgrade) {
    ResetValues();
    // A load state of 0 survives every later read in LoadValue, so it has to be set back here for
    // values from the medium to count as such again.
    load_state_ = kFeatureValueNotLoaded;
  }
  SetPrinter(printer);
  SetMedium(code);
}

int CPreservation::GetValueState(const char* keyword) {
  CFeatureOnDevmode* value = keyword ? FindValue(keyword) : nullptr;
  return value ? value->GetState() : kFeatureValueNotLoaded;
}

const char* CPreservation::GetAttribute(const NodeHandle& feature, const char* keyword) {
  if (!description_ || !keyword) return nullptr;
  return GetCachedFeatureAttribute(description_, feature, keyword);
}

// Leaves the value's state alone; callers such as SetValue and LoadValue set it once they know the
// write succeeded.
HRESULT CPreservation::WriteValue(std::span<BYTE> block, CFeatureOnDevmode* value, const char* text) {
  const std::span<BYTE> target = BlockFor(block);
  if (!value || !text || !target.data()) return E_FAIL;
  return value->SetOption(target, text) ? S_OK : E_FAIL;
}

void CPreservation::ResetValues() {
  // Only the states change: the bytes in the block remain until a value is loaded or set again.
  for (auto& [keyword, value] : values_) value->ResetState();
}

void CPreservation::SetValueStates(int state) {
  for (auto& [keyword, value] : values_) value->SetState(state);
}

bool CPreservation::WriteToMedium(StoreMedium, const std::string&, const std::string&) { return false; }

// The base answers no medium, so LoadValue fails and the value keeps its state until a subclass
// supplies a reader.
bool CPreservation::ReadFromMedium(StoreMedium, const std::string&, std::string&) { return false; }

bool CPreservation::ReadFromFile(const std::u16string& section, const std::u16string& name, std::u16string& text) {
  return ReadDocPropFile(section, name, text);
}

bool CPreservation::ReadUserValue(const std::u16string& sub_key, const std::u16string& name, std::u16string& text) {
  // Each source is asked only when the one before it has no answer. The last step, through
  // ReadPrinterValue, is the default, which also changes the load state.
  return GetUserRegString(printer_, sub_key, name, text) || ReadPrinterValue(sub_key, name, text);
}

bool CPreservation::ReadUserValueOrDefault(const std::u16string& sub_key, const std::u16string& name,
                                           std::u16string& text) {
  return GetUserRegString(printer_, sub_key, name, text) || ReadDefaultValue(name, text);
}

bool CPreservation::ReadPrinterValue(const std::u16string& sub_key, const std::u16string& name, std::u16string& text) {
  return GetPrinterDataString(printer_, sub_key, name, text) || ReadDefaultValue(name, text);
}

bool CPreservation::ReadDefaultValue(const std::u16string& name, std::u16string& text) {
  std::string option;
  if (!ReadDefaultText(WideToUtf8(name), option)) return false;
  text = Utf8ToWide(option);
  return true;
}

bool CPreservation::ReadDefaultText(const std::string& keyword, std::string& text) {
  CFeatureOnDevmode* value = FindValue(keyword);
  if (!value) return false;
  // The text this gives is the one used as the value's default throughout, here and in the default
  // writers.
  value->GetKeyword(text);
  load_state_ = kLoadStateDefault;
  // Tells LoadValue, which is further up the call, that this text must not be unscrambled.
  read_default_ = true;
  return true;
}

bool CPreservation::WriteUserValue(const std::u16string& sub_key, const std::u16string& name,
                                   const std::u16string& text) {
  return SetUserRegString(printer_, sub_key, name, text);
}

bool CPreservation::WriteBinaryPrinterValue(const std::u16string& sub_key, const std::u16string& name, const BYTE* data,
                                            DWORD length) {
  if (length == 0 || !data) return false;
  // Masks a copy, so the caller's bytes stay readable. A byte 0x00 is stored as 0xA5 and 0xFF as
  // 0x5A; the same XOR restores them.
  std::vector<BYTE> masked(data, data + length);
  for (BYTE& b : masked) b ^= kPackageMask;
  return SetPrinterDataBinary(printer_, sub_key, name, masked.data(), length);
}

bool CPreservation::ReadBinaryPrinterValue(const std::u16string& sub_key, const std::u16string& name, DWORD* length,
                                           BYTE* buffer) {
  if (!length || !buffer) return false;
  DWORD size = 0;
  // The first call has no buffer and only asks for the size. The buffer is touched only after that
  // size has matched the expected length.
  GetPrinterDataBinaryToBuffer(printer_, sub_key, name, &size, nullptr);
  if (size == 0 || size != *length) return false;
  if (!GetPrinterDataBinaryToBuffer(printer_, sub_key, name, &size, buffer)) return false;
  for (DWORD i = 0; i < size; ++i) buffer[i] ^= kPackageMask;
  *length = size;
  return true;
}

bool CPreservation::WritePrinterValue(const std::u16string& sub_key, const std::u16string& name,
                                      const std::u16string& text) {
  return SetPrinterDataString(printer_, sub_key, name, text);
}

// Reads the text, unscrambles it when needed, writes it to the attached block and records the load
// state. True means that the medium answered, not that the value accepted the text.
bool CPreservation::LoadValue(StoreMedium code, const std::string& keyword, CFeatureOnDevmode* value) {
  if (!value) return false;
  // Cleared before each read because the reader sets it, possibly several calls deep, only when it
  // falls back to the default.
  read_default_ = false;
  std::string text;
  if (!ReadFromMedium(code, keyword, text)) return false;
  // From state 3 a first value found on the medium gives 1; a default then gives 0, and a later
  // value found on the medium keeps 0. One default therefore marks every value loaded after it.
  if (load_state_ != kLoadStateDefault) load_state_ = kLoadStateMedium;
  // A default is plain text already: only a medium's text is scrambled.
  if (value->IsTextValue() && !read_default_) text = DecodeBase64AndUnscramble(text);
  // When the value refuses the text its state is left as it was, so a later get can try again.
  if (WriteValue({}, value, text.c_str()) == S_OK) value->SetState(load_state_);
  return true;
}

void CPreservation::ApplyValues(std::map<std::string, std::u16string>& values) {
  // Moved out first, so the caller's map ends up empty; keywords the store does not hold are
  // dropped with it.
  std::map<std::string, std::u16string> given = std::move(values);
  values.clear();
  for (const auto& [keyword, value] : values_) {
    std::string text;
    if (auto it = given.find(keyword); it != given.end()) {
      text = WideToUtf8(it->second);
      if (value->IsTextValue()) text = DecodeBase64AndUnscramble(text);
    } else {
      std::u16string fallback;
      // Taking a default also sets the load state to 0, although the value's own state does not
      // change.
      if (!ReadDefaultValue(Utf8ToWide(keyword), fallback)) continue;
      text = WideToUtf8(fallback);
    }
    WriteValue({}, value.get(), text.c_str());
  }
}

void CPreservation::WriteDefaults() {
  const std::vector<DefaultWrite>* defaults = KeptDefaults();
  if (!defaults) return WriteEachDefault();
  const std::span<BYTE> block = GetBlock();
  auto write = defaults->begin();
  // The two lists are walked in step without comparing keywords. That holds only while value_set_
  // is the set values_ was filled from, which is why CreateValues drops it when a second table
  // joins.
  for (const auto& [keyword, value] : values_) PutDefault(block, *value, *write++);
}

// Works out the default bytes once per value set, under call_once, because stores on several
// threads may share the set. Temporary value objects do the writing, so the states of the store's
// own values are not affected.
const std::vector<CPreservation::DefaultWrite>* CPreservation::KeptDefaults() {
  if (!value_set_) return nullptr;
  ValueSet& set = *value_set_;
  std::call_once(set.defaults_made, [&] {
    // Each default written alone, into a zeroed block that just holds it:
    // every write replaces the value's bytes whatever they held, so these
    // bytes are what it leaves in any block it fits in.  One zeroed buffer
    // serves every value: a write touches only the value's own bytes, which
    // are zeroed again after it.
    set.defaults.reserve(set.filing.size());
    std::string text;
    std::vector<BYTE> scratch;
    for (const auto& [keyword, entry] : set.filing) {
      const std::unique_ptr<CFeatureOnDevmode> value = MakeValue(*entry);
      value->GetKeyword(text);
      const std::size_t offset = value->GetOffset();
      // For an offset of 8 and a size of 4 the block ends at 12, and bytes 8 to 11 are kept. The
      // span is made after the resize, which may move the buffer.
      const std::size_t end = offset + value->GetSize();
      if (scratch.size() < end) scratch.resize(end, 0);
      const std::span<BYTE> block(scratch.data(), end);
      DefaultWrite made;
      made.written = value->SetOption(block, text.c_str());
      if (made.written) made.bytes.assign(block.begin() + static_cast<std::ptrdiff_t>(offset), block.end());
      // Cleared after a refused write as well, so the next value starts from zeros.
      std::fill(block.begin() + static_cast<std::ptrdiff_t>(offset), block.end(), BYTE{0});
      set.defaults.push_back(std::move(made));
    }
  });
  return &set.defaults;
}

// Copies a kept default into the block and tells whether it did. The end is summed in size_t so
// that it cannot wrap, and a value that does not fit entirely is not copied at all.
bool CPreservation::PutDefault(std::span<BYTE> block, const CFeatureOnDevmode& value, const DefaultWrite& write) {
  // As the write would: nothing without a block or beyond its end.
  if (!write.written || !block.data() || std::size_t{value.GetOffset()} + value.GetSize() > block.size()) return false;
  std::copy(write.bytes.begin(), write.bytes.end(), block.begin() + value.GetOffset());
  return true;
}

void CPreservation::LoadDefaultsNotLoaded() {
  const std::vector<DefaultWrite>* defaults = KeptDefaults();
  if (!defaults) return LoadValuesNotLoaded();
  const std::span<BYTE> block = GetBlock();
  if (!block.data()) return;
  auto write = defaults->begin();
  for (const auto& [keyword, value] : values_) {
    // Advanced before the state test: skipping a loaded value must also skip its default, or all
    // later values would get their neighbour's bytes.
    const DefaultWrite& made = *write++;
    if (value->IsStateSet()) continue;
    // LoadValue with the default read (ReadDefaultText) and written.
    load_state_ = kLoadStateDefault;
    read_default_ = true;
    if (PutDefault(block, *value, made)) value->SetState(load_state_);
  }
}

// The fallback for values from more than one table, where no kept set matches values_; it produces
// each text and converts it anew.
void CPreservation::WriteEachDefault() {
  std::string text;
  for (const auto& [keyword, value] : values_) {
    value->GetKeyword(text);
    WriteValue({}, value.get(), text.c_str());
  }
}

CFeatureOnDevmode* CPreservation::FindValue(std::string_view keyword) {
  return index_.Find(keyword);
}

// Package values are filed under the plain keyword in UTF-16, so the caller passes it decoded, not
// in the package's stored form.
CFeatureOnDevmode* CPreservation::FindPackageValue(const std::u16string& keyword) {
  auto it = package_values_.find(keyword);
  return it == package_values_.end() ? nullptr : it->second.get();
}

void CPreservation::SetProperty(const std::u16string& name, const std::u16string& text) { properties_[name] = text; }

// Leaves the text untouched when the property was never set.
bool CPreservation::GetProperty(const std::u16string& name, std::u16string& text) const {
  auto it = properties_.find(name);
  if (it == properties_.end()) return false;
  text = it->second;
  return true;
}

}  // namespace Qvpf
