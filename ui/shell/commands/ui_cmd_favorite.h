// The favourite settings of one printer for the current user: named sets of
// document settings kept in the user's registry key of the printer (user
// entries and the predefined entry "Previous") or in the device description
// (the other predefined entries, the options of "FavoriteDefaultList").  The
// store keeps the entry list in step with the description, adds, deletes,
// renames and orders entries, and reads and writes their values.
//
//   <printer key>\Favorite                 "DriverVersion" = "6.12.4.1"
//     <WideToHex(name + "_PreDef"|"_UserDef")>
//                                          "Order" (place from 0), "ID" (0 for
//                                          a user entry), "Comment", and one
//                                          REG_SZ value per stored feature
//
// The store keeps nothing between calls: every operation reads the registry
// again.  Registry data may have been written by anybody: a value of another
// type, or larger than its field, counts as one that cannot be read.
#pragma once

#include <string>
#include <vector>

#include "ui/shell/commands/ui_command.h"

namespace Qvpf {

class CFinalSolutionsInfo;

// A favourite read for applying: whether it holds a value for a feature, and
// which (empty when it holds none).
class IFavoriteInterfaceForCstMsg {
 public:
  virtual ~IFavoriteInterfaceForCstMsg() = default;
  virtual bool GetValue(const std::string& feature, std::u16string& value) = 0;
};

class CUICmd_Favorite : public CUICmd_DefaultBase {
 public:
  using Names = std::vector<std::u16string>;
  using Ids = std::vector<int>;

  static constexpr char16_t kDriverVersion[] = u"6.12.4.1";
  // The longest stored value a favourite field takes, in bytes.
  static constexpr DWORD kFieldBytes = 33160;

  explicit CUICmd_Favorite(IDataMgr* data_mgr);
  ~CUICmd_Favorite() override;
  int Execute() override { return 0; }

  // --- The store and the entry list -----------------------------------------
  virtual bool IsRegisteredName(const std::u16string& name);
  virtual bool IsStoredEntry(const std::u16string& name, const int& id);
  virtual bool LoadEntries(Names& names, Ids& ids);
  virtual bool Reload(Names& names);
  virtual bool GetPredefinedName(const int& id, std::u16string& name);
  virtual DWORD GetEntryCount();
  virtual bool IsPredefinedId(const int& id) { return id != 0; }
  virtual bool ContainsName(const std::u16string& name);
  virtual void ReadDefaultList(Names& names, Ids& ids);
  virtual void ReadDefaultNames(Names& names);
  virtual std::u16string GetPreviousName();
  virtual int GetPreviousId();
  virtual bool ListNames(Names& names);
  virtual bool WriteOrder(const Names& names, const Ids& ids);
  virtual bool AddUserEntry(const std::u16string& name);
  virtual bool DeleteUserEntry(const std::u16string& name, const int& id);
  virtual bool RenameUserEntry(const std::u16string& old_name, const std::u16string& new_name, const int& id);

  // --- Entry values ----------------------------------------------------------
  virtual bool ClearEntryValues(const std::u16string& name, const int& id);
  virtual bool SetEntryPaperSize(const std::u16string& name, const int& id, const std::string& feature,
                                 const std::u16string& value);
  virtual bool SetEntryValue(const std::u16string& name, const int& id, const std::string& feature,
                             const std::u16string& value);
  // True when the entry holds a value for the feature; otherwise the value
  // is the feature's default text and `is_default` is set.
  virtual bool GetEntryValue(const std::u16string& name, const int& id, const std::string& feature,
                             std::u16string& value, bool& is_default);
  class EntryReader;
  virtual bool SetComment(const std::u16string& name, const int& id, const std::u16string& text);
  virtual bool GetComment(const std::u16string& name, const int& id, std::u16string& text);
  virtual bool FindPredefinedOption(const std::u16string& name, const int& id, std::string& option);
  virtual const FeatureList& GetFavoriteFeatures();
  virtual bool GetEntryFeatures(const std::u16string& name, const int& id, FeatureList& features);
  virtual bool IsDefaultValue(const std::string& feature, const std::u16string& value);
  virtual std::u16string GetDefaultValueText(const std::string& feature);
  virtual bool FilterHeaderFooter(FeatureList& features);
  // Keeps the current header and footer settings where the favourite would
  // change them: records them in `solutions` and names them in `changed`.
  virtual void KeepCurrentHeaderFooter(IFavoriteInterfaceForCstMsg& favorite, CFinalSolutionsInfo& solutions,
                                       FeatureList& changed, bool& is_changed);

  // --- Paths and the predefined list -----------------------------------------
  virtual std::u16string GetKeyPath(HANDLE printer);
  virtual std::u16string GetStoreSubKey(const int& id) { return IsPredefinedId(id) ? u"_PreDef" : u"_UserDef"; }
  virtual bool RenamePredefinedEntry(const std::u16string& old_name, const std::u16string& new_name, const int& id);
  virtual bool WritePredefinedList(const std::u16string& key_path);
  virtual bool SyncPredefinedList(const std::u16string& key_path);
  virtual void CollectFavoriteFeatures(FeatureList& features);
  virtual bool GetPredefinedZoom(const std::u16string& name, const int& id, std::u16string& value, bool& is_default);

  // "Booklet" belongs to the favourites whatever its data type says.
  bool IsNonTemporaryFeature(const std::string& feature) override;

  const std::u16string& KeyPath() const { return key_path_; }
  // The registry subkey of an entry (under the favourites key).
  std::u16string EntrySubKey(const std::u16string& name, const int& id) {
    return EntryKeyName(name, GetStoreSubKey(id));
  }
  static std::u16string EntryKeyName(const std::u16string& name, const std::u16string& suffix);

 protected:
  // A user entry or "Previous": its values live in the registry.
  bool IsRegistryEntry(const std::u16string& name, const int& id);
  // Copies every value of one entry's subkey into a new one, then deletes the
  // old subkey.
  bool MoveEntry(const std::u16string& old_key, const std::u16string& new_key);
  // The "FavoriteDefaultList" option of a predefined ID (or, failing that,
  // of a display name).
  bool ReadOptionId(const std::string& option, int& id);
  bool ReadField(const std::u16string& sub_key, const std::u16string& value, std::u16string& text);
  // ReadField's read of the value from the field's open key.
  static bool ReadOpenField(HKEY key, const std::u16string& value, std::u16string& text);
  int ReadNumberField(const std::u16string& sub_key, const std::u16string& value, bool& readable);
  bool WriteField(const std::u16string& sub_key, const std::u16string& value, const std::u16string& text);
  std::vector<std::u16string> SubKeys();
  // Writes "Order" 0 to n-1 in the order the stored places give (ties in
  // registry order).
  bool RenumberEntries();

 private:
  bool LoadEntriesOnce(Names& names, Ids& ids, bool& repaired);
  // GetEntryValue of an entry whose values the description holds.
  bool GetDescribedValue(const std::u16string& name, const int& id, const std::string& feature,
                         std::u16string& value, bool& is_default);

  std::u16string key_path_;
};

// Reads the values of one entry, feature after feature, as GetEntryValue
// does: whether the entry is stored, and its registry key, are looked up
// once, at the first read, and the key stays open until the reader goes.
// Nothing may change the store while a reader is in use.
class CUICmd_Favorite::EntryReader {
 public:
  EntryReader(CUICmd_Favorite& store, const std::u16string& name, int id) : store_(store), name_(name), id_(id) {}
  ~EntryReader();
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;

  // GetEntryValue(name, id, feature, value, is_default).
  bool GetValue(const std::string& feature, std::u16string& value, bool& is_default);

 private:
  void LookUp();

  CUICmd_Favorite& store_;
  const std::u16string name_;
  const int id_;
  bool looked_up_ = false;
  bool in_registry_ = false;  // a user entry or "Previous"
  bool stored_ = false;
  HKEY key_ = nullptr;  // the entry's key, when it opened
};

// Forgets the process-wide favourite feature set.
void ResetFavoriteFeatures();

}  // namespace Qvpf
