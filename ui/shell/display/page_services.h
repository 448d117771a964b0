// What the settings preparation asks of the tabs and the feature dialogs:
// the margin table, the poster check, the minimum passcode length and
// whether bidirectional communication with the device is on.  The poster
// check's own rules come with the poster dialog, which installs them
// (SetPosterCheck); without them the check reports nothing.
#pragma once

#include <functional>
#include <string>

#include "platform/window.h"

namespace Qvpf {

class IDataMgr;

// The print-margin table: entries 1 to 6, each a paper size
// ("MarginsEntry<n>_PaperSize", "NotDefined" when unused) and four margins
// ("MarginsEntry<n>_Left", "_Right", "_Top", "_Bottom").
class CMargins {
 public:
  explicit CMargins(IDataMgr* data_mgr) : data_mgr_(data_mgr) {}
  virtual ~CMargins() = default;
  // The entry's paper size keyword; "NotDefined" when it cannot be read.
  virtual std::string GetPaperSize(int entry);
  // False when a margin cannot be read as a number.
  virtual bool GetMargins(int entry, long& left, long& top, long& right, long& bottom);
  // Puts the entry's four margins back to their "DefaultOption".
  virtual void SetDefault(int entry);

 private:
  IDataMgr* data_mgr_;
};

// The poster check around one change: SaveState records the watched
// settings, NotifyChanges tells the user what the change did to the poster.
using PosterCheck =
    std::function<void(IDataMgr* data_mgr, HWND parent, const std::string& feature, const std::string& option)>;
void SetPosterCheck(PosterCheck check);

class CCstPosterChecker {
 public:
  CCstPosterChecker(IDataMgr* data_mgr, HWND parent) : data_mgr_(data_mgr), parent_(parent) {}
  virtual ~CCstPosterChecker() = default;
  virtual bool SaveState(const std::string& feature, const std::string& option);
  virtual void NotifyChanges(const std::string& feature, const std::string& option);

 private:
  IDataMgr* data_mgr_;
  HWND parent_;
  bool saved_ = false;
};

// "MinDigitPasscode" "0" to "12" as a number; anything else 0.
int GetMinDigitPasscode(IDataMgr* data_mgr);

// True when the process is no protected browser process ("IsIEProtectedProcess"
// not "True") and the feature set's tray-information switch is "On".
bool IsBidiCommunicationOn(IDataMgr* data_mgr);

// Every feature of the layout's items that has exactly one "DefaultOption"
// set to it; nothing when the layout cannot be listed.
void ResetLayoutFeaturesToDefaults(IDataMgr* data_mgr, const std::string& layout);

// The offset by which some items of the paper-output and favourite controls
// move for the printer's edition.
struct EditionItemOffset {
  int x = 0;
  int y = 0;
};

// True (y = the leading number of string 352501) for printers without
// finisher and coil punch outside the "QV" feature set; false with a zero
// offset for "PDLKind" "PLW", "pfsst_OEM" "Morvel" and everything else.
bool GetEditionItemOffset(IDataMgr* data_mgr, EditionItemOffset& offset);

}  // namespace Qvpf
