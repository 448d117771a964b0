// Import and export of one favourite in the favourites editor: the file-read
// button reads an export file of this printer into a new entry of the
// editor's copy, fitted to the driver's customisation and constraints; the
// file-save button writes the selected favourite to a file.  Both ask for
// the file with the system's file dialogs, starting in the favourites data
// folder.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "ui/favorites/favorite_editor.h"
#include "ui/favorites/favorite_file.h"

namespace Qvpf {

// An imported favourite as the store's reconciliation reads it.
class CFavoriteFromFile : public IFavoriteInterfaceForCstMsg {
 public:
  explicit CFavoriteFromFile(FavoriteEntry& entry) : entry_(entry) {}
  bool GetValue(const std::string& feature, std::u16string& value) override;
  void RemoveValue(const std::string& feature);

 private:
  FavoriteEntry& entry_;
};

// The proposed file name of a favourite: trailing, then leading blanks
// removed (a name of blanks only keeps them) and every \ / : , ; * ? " < > |
// left out.
std::u16string MakeFavoriteFileName(const std::u16string& name);

// The selected entry's settings: the store's values of a stored entry, the
// entry's own of an import; false when a stored value cannot be read.
bool FillSelectedSettings(CFavoriteDataCache& cache, std::map<std::string, std::u16string>& settings);

// What fitting an imported favourite came to.
enum class ImportReconcileResult {
  kUnchanged,  // the driver takes it as it is
  kLocked,     // a value is locked by the customisation (message 112)
  kChanged,    // the constraints changed values (message 61); the entry holds the resolved ones
};

// Fits an imported entry to the driver: its values (the defaults where it
// has none) are set for the constraint search and the current settings are
// set back afterwards, whatever happens.
ImportReconcileResult ReconcileImportedEntry(IDataMgr* data_mgr, CUICmd_Favorite& store, FavoriteEntry& entry,
                                             HWND parent);

// What an import came to.
enum class FavoriteImportResult {
  kCancelled,  // the user closed the file dialog
  kImported,   // a new entry was appended
  kDuplicate,  // appended and selected under a name in use, to be renamed
};

// The import of the file-read button: the open dialog until the user picks
// a file of this printer (another printer's or an unreadable file shows
// message 4093/4094 and the dialog again) or cancels; messages go to
// `parent`.
FavoriteImportResult ImportFavoriteFile(CFavoriteDataCache& cache, HWND owner, HWND parent);
// The export of the file-save button: the save dialog proposes the name in
// "FavoriteNameEdit" as a file name; the selected favourite is written with
// that name.  False when the user cancelled or nothing was written.
bool ExportSelectedFavorite(CFavoriteDataCache& cache, HWND owner);

class CButton_FavoriteFileRead : public CFavoriteEditorButton {
 public:
  using CFavoriteEditorButton::CFavoriteEditorButton;
  LRESULT OnClicked(CMsgInfo& message) override;
  // The import; true unless the imported name must be changed first.
  virtual bool ImportFile(CMsgInfo& message);
};

class CButton_OpenFavoriteFileSave : public CFavoriteEditorButton {
 public:
  using CFavoriteEditorButton::CFavoriteEditorButton;
  LRESULT OnClicked(CMsgInfo& message) override;
  virtual bool ExportFile(CMsgInfo& message);
};

}  // namespace Qvpf
