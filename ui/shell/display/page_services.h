// What the settings preparation asks of the tabs and the feature dialogs:
// the margin table, the poster check (poster_checker.h), the minimum
// passcode length and whether bidirectional communication with the device
// is on.
#pragma once

#include <string>

#include "platform/window.h"
#include "ui/shell/display/poster_checker.h"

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

// "MinDigitPasscode" "0" to "12" as a number; anything else 0.
int GetMinDigitPasscode(IDataMgr* data_mgr);

// The secure-print user ID is the login name: "SpecifySecurePrintUserID" is
// "LoginName" and "pfsst_AccountingType" is "Simple" or "pfsst_OEM" is
// "Morvel" (at least one of the two must be readable).
bool IsSecurePrintUserIDFromLoginName(IDataMgr* data_mgr);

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
