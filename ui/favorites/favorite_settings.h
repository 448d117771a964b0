// Saving the current settings as a named favourite and applying a favourite
// to the current settings, through the favourites store of the printer
// (CUICmd_Favorite): what the favourite dialogs and selectors run.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/shell/commands/ui_cmd_favorite.h"

namespace Qvpf {

class IDataMgr;

// A favourite read for applying, over the registry store: the entry's value
// of a feature when it holds one.
class CFavoriteFromReg : public IFavoriteInterfaceForCstMsg {
 public:
  CFavoriteFromReg(CUICmd_Favorite& store, std::u16string name, int id)
      : store_(store), name_(std::move(name)), id_(id) {}
  bool GetValue(const std::string& feature, std::u16string& value) override;
  // Deletes the entry's stored value of the feature; a missing key or value
  // is ignored.
  void RemoveValue(const std::string& feature);

 private:
  CUICmd_Favorite& store_;
  std::u16string name_;
  int id_;
};

// One entry of the list, as the store keeps it; the editor's working copy
// adds the name it is stored under (`storedName`, which an unsaved rename
// leaves behind), its comment and, for an entry not in the store yet, its
// settings.
struct FavoriteEntry {
  FavoriteEntry() = default;
  FavoriteEntry(std::u16string entry_name, int entry_id)
      : name(std::move(entry_name)), id(entry_id), storedName(name) {}
  std::u16string name;
  int id = 0;
  std::u16string storedName;
  std::u16string comment;
  std::map<std::string, std::u16string> settings;
  bool predefined() const { return id != 0; }
};

// The entries in their places; false when the store cannot be read.
bool ListFavorites(CUICmd_Favorite& store, std::vector<FavoriteEntry>& entries);
// The entry of that name (the first place that has it); false when none.
bool FindFavorite(CUICmd_Favorite& store, const std::u16string& name, FavoriteEntry& entry);

// Saves the current settings of the favourite feature set under `name`: a
// new user entry, or the user entry (or "Previous") of that name with its
// values replaced.  Values equal to a feature's default are not stored.
// False for another predefined entry and when the store refuses a write.
bool SaveFavorite(CUICmd_Favorite& store, IDataMgr* data_mgr, const std::u16string& name);

// Sets every feature of the favourite feature set to the entry's value (its
// default where the entry holds none); the header and footer settings stay
// as they are while they may only be changed elsewhere.  `changed` gets the
// features whose option changed, in set order.  False when there is no
// such entry.
bool ApplyFavorite(CUICmd_Favorite& store, IDataMgr* data_mgr, const std::u16string& name,
                   std::vector<std::string>* changed = nullptr);

// The current value of a feature as a favourite keeps it: the wide option of
// a string-type feature, else the option keyword.
bool ReadFavoriteValue(CUICmd_Favorite& store, IDataMgr* data_mgr, const std::string& feature, std::u16string& value);
// Sets a feature to a value as a favourite keeps it; S_OK when set.
HRESULT WriteFavoriteValue(CUICmd_Favorite& store, IDataMgr* data_mgr, const std::string& feature,
                           const std::u16string& value);

// The values an entry gives the features, in their order (a feature without
// a value of the entry and without a default is left out).  A value stored
// in a form that cannot be read (another type, or too long) is left out as
// well and named in `unreadable`; false when there was such a value.
bool ReadStoredFavorite(CUICmd_Favorite& store, const std::u16string& name, int id, const FeatureList& features,
                        std::vector<std::pair<std::string, std::u16string>>& values,
                        std::vector<std::string>* unreadable = nullptr);

// The name's registry key ("_UserDef" entry) stays within the 255
// characters a key name may have.
bool FitsRegistryKeyName(const std::u16string& name);

}  // namespace Qvpf
