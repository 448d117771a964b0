// What the settings preparation asks of the tabs and the feature dialogs:
// the margin table, the poster check (poster_checker.h), the minimum
// passcode length and whether bidirectional communication with the device
// is on.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/window.h"
#include "ui/shell/display/poster_checker.h"

namespace Qvpf {

class IDataMgr;

// The print-margin table, read from the settings once when it is made (it
// does not follow later changes): entries 1 to 6 are the margin entries, each
// a paper size ("MarginsEntry<n>_PaperSize", "NotDefined" when unused) and
// four margins ("MarginsEntry<n>_Left", "_Top", "_Right", "_Bottom"); entry 7
// holds the margins of every other size ("Margins_Left" and so on) under the
// paper size "dummy".  Margins are tenths of a millimetre.
// "MarginsEntry<n>" for the margin entries 1 to 6, "Margins" for the other
// sizes (entry 7): the margin settings are this name with "_Left", "_Right",
// "_Top" or "_Bottom".
std::string MarginBaseName(int entry);
// The "DefaultOption" of each of the four margin settings of the base name
// that has one, in the order left, right, top, bottom; a side without a
// default is left out.
std::vector<std::pair<std::string, std::string>> ReadMarginDefaults(IDataMgr* data_mgr, const std::string& base);

class CMargins {
 public:
  static constexpr int kOtherSizes = 7;

  explicit CMargins(IDataMgr* data_mgr);
  virtual ~CMargins() = default;
  // The entry's paper size keyword; "NotDefined" when it could not be read
  // or the entry is not one of 1 to 7.
  std::string GetPaperSize(int entry) const;
  // The entry's margins; false (the outputs unchanged) when one of them could
  // not be read as a number or the entry is not one of 1 to 7.
  bool GetMargins(int entry, long& left, long& top, long& right, long& bottom) const;
  // Puts the entry's four margin settings back to their "DefaultOption",
  // each side by itself: a side without a default keeps its value.  The
  // table itself keeps what it read.
  void SetDefault(int entry);

 private:
  struct Entry {
    std::string paperSize;
    long margins[4] = {0, 0, 0, 0};  // left, top, right, bottom
    bool readable = false;
  };
  std::map<int, Entry> entries_;
  IDataMgr* dataManager_;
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
