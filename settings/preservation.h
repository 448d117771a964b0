// The settings store base: one group of features, chosen by their
// "*OEMDataType:" (and "*Featuretype:" or "*FeatureProperty:"), whose values
// live in one data block laid out like the private devmode's feature block.
// Every feature of the store has an entry (devmodel/feature_data_cache.h)
// giving its offset, element width, count and type, and a value object
// (features/feature_on_devmode.h) that converts between the block's bytes and
// the value's text.
//
// Values travel between the block and a medium (printer data, the printer's
// per-user key, a favourite, the document-properties file, a package).  A
// caller selects a medium with Load; values are then read from it one by one
// on first use.  Save writes every value to a chosen medium.  Which media a
// store answers is its subclass's choice (WriteToMedium / ReadFromMedium);
// the base supplies the layout, the value objects, the lazy loading, the
// saving loop and the read and write primitives.
//
// The layout of a store is computed once per description and cached in
// printer data ("FeatureDataCache_..."), so that both plug-ins and every
// process use the same offsets.  Where that cache is not current, the layout
// worked out from the description is also kept with the description, so
// that the next store of the same kind (the next job's) does not work it out
// again.  Entry tables read back (cache values and
// packages) come from printer data and the registry: they are checked before
// use, and a table that fails is not decoded.
//
// Feature keywords and value texts are UTF-8 inside the store; every medium
// holds UTF-16 texts, converted at the medium's edge.  Values of features
// marked "*Security:" "Encrypt" are plain in the block and scrambled
// (ScrambleAndEncodeBase64) on every medium.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "devmodel/device_description.h"
#include "devmodel/feature_data_cache.h"
#include "devmodel/settings_ids.h"
#include "features/feature_on_devmode.h"
#include "platform/wintypes.h"

namespace Qvpf {

// Where values are read from and written to (the subclasses answer the
// media they support).
enum class StoreMedium : int {
  PrinterData = 0,  // "PrinterDriverData" and the store's subkey
  User = 1,         // the printer's per-user key and the store's subkey
  Favorite = 2,     // the favourite named by the property "SettingName"
  DocPropFile = 4,  // the document-properties file
  Package = 6,      // the store's package and its per-user copy
  None = 7,
  Defaults = 8,
  Keep = 9,  // keep the current selection
};

// Load states.  A value read from the medium turns a load state other than 0
// into 1; a value that falls back to its default sets it to 0, where it stays
// until the next reset to 3 (a load of the settings kind Upgrade).  A value carries the
// load state at the time it was loaded, 2 once set, 3 while not loaded
// (kFeatureValueNotLoaded).
inline constexpr int kLoadStateDefault = 0;
inline constexpr int kLoadStateMedium = 1;
inline constexpr int kValueStateSet = 2;

// The one-byte mask every package in printer data and the per-user key is
// stored under (each byte XORed with it).
inline constexpr BYTE kPackageMask = 0xA5;

// Store properties.
inline constexpr char16_t kPropertySettingName[] = u"SettingName";
inline constexpr char16_t kPropertyDocPropFileName[] = u"DocPropFileName";
inline constexpr char16_t kPropertyPrinterPreference[] = u"PrinterPreference";

// The order of two entries in the devmode store's block: the order texts
// ("*DMOrder:" of the feature, none when it has none or when that entry is
// its first child) compared byte by byte as unsigned characters; a text that
// is a proper prefix of the other comes first, and no text comes before every
// text.  So "10" is before "9"; equal texts are not before each other.
bool IsBeforeInDmOrder(CDeviceDescription_PlugIn* description, const FeatureDataCacheEntry& a,
                       const FeatureDataCacheEntry& b);

// Decodes a stored entry table of a package: the current format (the cache
// block layout, u32 0 and u16 1 first) or the old one (32-byte records; type
// code at 12, width at 16, count at 20, offset at 24, PickOne flag at 28,
// Encrypt flag at 29).  Every entry must name a known type with its width,
// and an old record's count and offset must fit in 16 bits; otherwise, or for
// a current table with a bad header, false and no entries.  The node numbers
// are left as stored (0 for old records).  `data_size` is the largest end of
// all entries.
bool ReadPackageEntryTable(const BYTE* table, DWORD size, std::vector<FeatureDataCacheEntry>& entries,
                           DWORD* data_size);

// A hash of keywords, eight bytes at a time: cheaper than the standard one
// for the short keywords that are looked up on every get and set, many of
// which share a long start.  It takes any text a string_view takes.  It is
// not declared noexcept, so that the standard library's hash tables keep each
// key's hash beside it instead of hashing the keys again as they walk a
// bucket.
struct KeywordHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view keyword) const;
};

// The value objects of a store by keyword: an open-addressed table (twice as
// many slots as keywords at the least, linear probing) that a store fills
// once and asks on every get and set, most often for keywords it does not
// hold.  The keywords are views of texts that outlive the table.
class KeywordIndex {
 public:
  // Room for `count` keywords in all.
  void Reserve(std::size_t count);
  // A keyword the table does not hold yet (a null value is not filed).
  void Insert(std::string_view keyword, CFeatureOnDevmode* value);
  // Null for a keyword the table does not hold.
  CFeatureOnDevmode* Find(std::string_view keyword) const;
  std::size_t Size() const { return used_; }
  void Clear();

 private:
  struct Slot {
    std::string_view keyword;
    std::size_t hash = 0;
    CFeatureOnDevmode* value = nullptr;  // null: empty
  };
  void Resize(std::size_t slots);
  void Place(const Slot& slot);

  std::vector<Slot> slots_;  // a power of two of them, or none
  std::size_t used_ = 0;
};

class CPreservation {
 public:
  struct ValueSet;

  CPreservation();
  CPreservation(const CPreservation&) = delete;
  CPreservation& operator=(const CPreservation&) = delete;
  virtual ~CPreservation();

  virtual void SetPrinter(HANDLE printer) { printer_ = printer; }
  // Binds the description when none is bound yet (the first one stays until
  // Clear); false when none is bound afterwards.
  bool Bind(CDeviceDescription_PlugIn* description);

  // Binds the description (the first one stays until Clear) and builds the
  // value objects: from the store's cache value while "FeatureDataCache_ID"
  // equals the description's source hash and the table passes its checks,
  // else from the description (the entries then go to the cache value when
  // `write_cache` is set).  False when the description's features cannot be
  // listed.
  virtual bool Initialize(CDeviceDescription_PlugIn* description, HANDLE printer, const char* oem_data_type,
                          const char* feature_type, const char* feature_property, bool write_cache);
  // One value object per entry, filed under the feature's keyword (a keyword
  // already filed keeps its first object).
  virtual void CreateValues(const std::vector<FeatureDataCacheEntry>& entries);
  virtual void WriteKeywordCache(HANDLE printer, const std::vector<FeatureDataCacheEntry>& entries);
  // The value objects of a package: `keywords` holds each entry's feature
  // keyword, scrambled and base64-encoded (consumed); the table is
  // ReadPackageEntryTable's.  False for an empty list, a missing or failing
  // table, or a count that differs from the list's; entries whose keyword the
  // description no longer has are passed over.
  virtual bool CreatePackageValues(CDeviceDescription_PlugIn* description, std::vector<std::u16string>& keywords,
                                   const BYTE* table, DWORD table_size);
  // Every top-level feature whose "*OEMDataType:" equals `oem_data_type`,
  // whose "*Featuretype:" (default "DOC_PROPERTY") equals `feature_type` and
  // whose "*FeatureProperty:" (default "DEVICE_OPTIONS") equals
  // `feature_property` when those are given, and, but for "TEMPORARY", that
  // has no keyword map of the current core ("*PPDKeywordMap:" or
  // "*GPDKeywordMap:").
  virtual bool SelectFeatures(CDeviceDescription_PlugIn* description, const char* oem_data_type,
                              const char* feature_type, const char* feature_property,
                              std::vector<NodeHandle>& features);
  // The feature's entry (MakeFeatureDataCacheEntry); false for a feature no
  // block holds.
  virtual bool BuildEntry(const NodeHandle& feature, FeatureDataCacheItem& item);
  // The cache value's name: the one earlier versions wrote ("_Ex" dropped)
  // and the current one; empty / null for a combination without one.
  virtual std::u16string GetCacheName(const char* oem_data_type, const char* feature_type,
                                      const char* feature_property);
  virtual const char16_t* GetCacheNameEx(const char* oem_data_type, const char* feature_type,
                                         const char* feature_property);
  // The selected features' entries, laid out (offsets from 0); the data size
  // becomes the block's size.
  virtual bool BuildEntries(CDeviceDescription_PlugIn* description, const char* oem_data_type, const char* feature_type,
                            const char* feature_property, std::vector<FeatureDataCacheItem>& items);
  // Code 9 does nothing; another code than the current one, or code 2, makes
  // every value not loaded first.
  virtual void SetMedium(StoreMedium code);
  // Forgets the description (true when one was bound) and every value.
  virtual bool Clear();
  virtual void ClearPackageValues();
  virtual DWORD GetDataSize() const { return data_size_; }
  virtual DWORD GetPackageDataSize() const { return package_data_size_; }
  // False for a null block or one smaller than the data size.
  virtual bool SetBlock(BYTE* block, DWORD size);
  // Leaves the store without a block: its gets and sets fail until a block
  // is attached again.
  void DetachBlock() {
    block_ = nullptr;
    block_size_ = 0;
  }

  // A block given here is used instead of the attached one for the call (an
  // empty span: the attached block).  E_FAIL for an unknown keyword, no block
  // or a text the value refuses.
  virtual HRESULT SetValue(std::span<BYTE> block, const char* keyword, const char* text);
  // Loads a value not loaded yet from the current medium (into the attached
  // block), then reads it.  The text belongs to the value object and stays
  // valid while the store lives.
  virtual HRESULT GetValue(std::span<BYTE> block, const char* keyword, const char** text);
  // Writes every value (loading it first when needed) to the medium; failures
  // of single values are not reported.
  virtual void Save(HANDLE printer, StoreMedium code);
  // Selects the medium values load from; kind 8 makes every value not loaded
  // and the load state 3.  Nothing is read here.
  virtual void Load(HANDLE printer, StoreMedium code, SettingsKind kind);
  virtual void SetKind(SettingsKind kind) { kind_ = kind; }
  virtual SettingsKind GetKind() const { return kind_; }
  // 3 for a keyword the store does not hold.
  virtual int GetValueState(const char* keyword);
  virtual int GetLoadState() const { return load_state_; }
  virtual void Flush() {}
  // A feature attribute through the process-wide attribute cache.
  virtual const char* GetAttribute(const NodeHandle& feature, const char* keyword);
  virtual HRESULT WriteValue(std::span<BYTE> block, CFeatureOnDevmode* value, const char* text);
  virtual void ResetValues();
  virtual void SetValueStates(int state);
  virtual bool WriteToMedium(StoreMedium code, const std::string& keyword, const std::string& text);
  virtual bool ReadFromMedium(StoreMedium code, const std::string& keyword, std::string& text);
  // The package entry for the feature: the source's count, offset, width and
  // type, with the node and child positions of the current description.
  virtual bool CopyEntry(const NodeHandle& feature, const FeatureDataCacheEntry& source, FeatureDataCacheEntry& out);

  // Read and write primitives (wide texts; `name` is a feature keyword).
  virtual bool ReadFromFile(const std::u16string& section, const std::u16string& name, std::u16string& text);
  // The document-properties file, else ReadUserValue.
  virtual bool ReadDocPropFile(const std::u16string& section, const std::u16string& name, std::u16string& text);
  // The per-user key, else ReadPrinterValue.
  virtual bool ReadUserValue(const std::u16string& sub_key, const std::u16string& name, std::u16string& text);
  // The per-user key, else ReadDefaultValue.
  virtual bool ReadUserValueOrDefault(const std::u16string& sub_key, const std::u16string& name, std::u16string& text);
  // Printer data, else ReadDefaultValue.
  virtual bool ReadPrinterValue(const std::u16string& sub_key, const std::u16string& name, std::u16string& text);
  // The feature's default text; the load state becomes 0.  False for a
  // keyword the store does not hold.
  virtual bool ReadDefaultValue(const std::u16string& name, std::u16string& text);
  // The same for a UTF-8 keyword and text, without the medium's wide texts.
  bool ReadDefaultText(const std::string& keyword, std::string& text);
  virtual bool WriteDocPropFile(const std::u16string& section, const std::u16string& name, const std::u16string& text);
  virtual bool WriteUserValue(const std::u16string& sub_key, const std::u16string& name, const std::u16string& text);
  // Packages: REG_BINARY under "PrinterDriverData" and the subkey, every byte
  // XORed with kPackageMask.  The reader takes only a value of exactly
  // `*length` bytes.
  virtual bool WriteBinaryPrinterValue(const std::u16string& sub_key, const std::u16string& name, const BYTE* data,
                                       DWORD length);
  virtual bool ReadBinaryPrinterValue(const std::u16string& sub_key, const std::u16string& name, DWORD* length,
                                      BYTE* buffer);
  virtual bool WritePrinterValue(const std::u16string& sub_key, const std::u16string& name, const std::u16string& text);
  // Whether the block is ordered by "*DMOrder:" (the devmode store) rather
  // than in description order.
  virtual bool OrdersByDmOrder() const { return false; }
  // Reads the value from the medium into the attached block; a text read
  // from a medium is unscrambled first when the feature is marked "Encrypt"
  // (a default is plain already).  False when the medium does not answer.
  virtual bool LoadValue(StoreMedium code, const std::string& keyword, CFeatureOnDevmode* value);
  // Writes every value from the map (keyword -> text, consumed), or its
  // default where the map has none, into the attached block; value states
  // stay.
  virtual void ApplyValues(std::map<std::string, std::u16string>& values);
  // Writes every value's default text into the attached block; value and
  // load states stay.
  virtual void WriteDefaults();
  // The same, value by value (WriteDefaults copies the bytes each default
  // wrote alone, kept for the entries the values were made from).
  void WriteEachDefault();
  virtual bool DeletePackage(HANDLE printer, const char* oem_data_type, const char* feature_type,
                             const char* feature_property) {
    (void)printer, (void)oem_data_type, (void)feature_type, (void)feature_property;
    return false;
  }

  // The keyword's value object, null for a keyword the store does not hold.
  CFeatureOnDevmode* FindValue(std::string_view keyword);
  CFeatureOnDevmode* FindPackageValue(const std::u16string& keyword);
  void SetProperty(const std::u16string& name, const std::u16string& text);
  bool GetProperty(const std::u16string& name, std::u16string& text) const;
  bool HasProperty(const std::u16string& name) const { return properties_.count(name) != 0; }

  StoreMedium GetMedium() const { return medium_; }
  HANDLE GetPrinter() const { return printer_; }
  CDeviceDescription_PlugIn* GetDescription() const { return description_; }
  std::span<BYTE> GetBlock() const { return {block_, block_ ? block_size_ : 0}; }
  const std::map<std::string, std::unique_ptr<CFeatureOnDevmode>>& Values() const { return values_; }
  const std::map<std::u16string, std::unique_ptr<CFeatureOnDevmode>>& PackageValues() const { return package_values_; }

 protected:
  // GetValue once the keyword's value object is found (null: E_FAIL).
  HRESULT ReadValue(std::span<BYTE> block, std::string_view keyword, CFeatureOnDevmode* value, const char** text);
  // How Save reads each value of the store: as GetValue would on the
  // attached block (a subclass whose gets load more first does so here too).
  virtual HRESULT GetValueToSave(const std::string& keyword, CFeatureOnDevmode* value, const char** text);
  // The block a call works on: the given one, else the attached one.
  std::span<BYTE> BlockFor(std::span<BYTE> block) const { return block.data() ? block : GetBlock(); }
  // What Save does to the values without the writes, for a store whose
  // writes to the medium change nothing: every value not loaded yet is
  // loaded from the current medium, as a get would load it (nothing without
  // an attached block).
  void LoadValuesNotLoaded();
  // The same for a store whose current medium answers every value with its
  // default (ReadDefaultText): each such value is loaded from the bytes its
  // default writes.
  void LoadDefaultsNotLoaded();
  void SetLoadState(int state) { load_state_ = state; }

 private:
  // What writing a value's default text does: whether it writes, and the
  // value's bytes then.
  struct DefaultWrite {
    bool written = false;
    std::vector<BYTE> bytes;
  };
  // The writes of the values' defaults in keyword order, kept with the
  // value set; null without one.
  const std::vector<DefaultWrite>* KeptDefaults();
  static bool PutDefault(std::span<BYTE> block, const CFeatureOnDevmode& value, const DefaultWrite& write);

  std::unique_ptr<CFeatureOnDevmode> MakeValue(const FeatureDataCacheEntry& entry) const;
  // The entries BuildEntries gives for the words, and the data size: worked
  // out once per description and kept with it (its entries never change).
  bool DescriptionLayout(const char* oem_data_type, const char* feature_type, const char* feature_property,
                         std::vector<FeatureDataCacheEntry>& entries);
  // BuildEntries, telling apart a layout whose offsets go beyond 16 bits
  // (`*overflows`) from one that selects no feature.
  bool BuildLayout(CDeviceDescription_PlugIn* description, const char* oem_data_type, const char* feature_type,
                   const char* feature_property, std::vector<FeatureDataCacheItem>& items, bool* overflows);

  StoreMedium medium_ = StoreMedium::None;
  std::map<std::string, std::unique_ptr<CFeatureOnDevmode>> values_;
  // The kept filing order and defaults of the entries the values were made
  // from; null once values of a second table joined them.
  std::shared_ptr<ValueSet> value_set_;
  // The same value objects by keyword (views of values_'s keys), for
  // FindValue: every get and set asks each store in turn, so most look-ups
  // are of keywords the store does not hold.
  KeywordIndex index_;
  std::map<std::u16string, std::unique_ptr<CFeatureOnDevmode>> package_values_;
  HANDLE printer_ = nullptr;
  CDeviceDescription_PlugIn* description_ = nullptr;
  int load_state_ = kFeatureValueNotLoaded;
  DWORD block_size_ = 0;
  BYTE* block_ = nullptr;
  DWORD package_data_size_ = 65536;
  DWORD data_size_ = 65536;
  std::map<std::u16string, std::u16string> properties_;
  SettingsKind kind_ = SettingsKind::None;
  // Set by ReadDefaultValue: the text of the last read is the feature's
  // default, not a medium's.
  bool read_default_ = false;
};

}  // namespace Qvpf
