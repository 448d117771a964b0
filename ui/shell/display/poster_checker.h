// The poster check: for the "PLW" page description, the zoomed document is
// compared with the area that the chosen grid of output sheets covers, and
// the user is told when parts of the document will be cut off or when a row
// and a column of sheets would stay blank.  A checker lives for one change:
// SaveState records the watched settings as they will be after the change,
// NotifyChanges shows the message the change calls for.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class IDataMgr;

// The results of GetChangeKind.
inline constexpr int kPosterFits = 1;           // nothing to say
inline constexpr int kPosterUnknown = 2;        // grid or paper unknown: nothing to say
inline constexpr int kPosterCutOff = 3;         // the document is larger than the poster
inline constexpr int kPosterTooManySheets = 4;  // fewer sheets would do

// The change that the opening of the document properties checks.
inline constexpr char kPosterOpeningFeature[] = "DocProp";
inline constexpr char kPosterOpeningOption[] = "OPEN";

class CCstPosterChecker {
 public:
  CCstPosterChecker(IDataMgr* data_mgr, HWND parent);
  CCstPosterChecker(const CCstPosterChecker&) = delete;
  CCstPosterChecker& operator=(const CCstPosterChecker&) = delete;
  virtual ~CCstPosterChecker() = default;

  // Records the six watched settings, `feature` at `option`, the others at
  // their current options; true without recording anything when the page
  // description is not "PLW"; false when a watched setting cannot be read.
  bool SaveState(const std::string& feature, const std::string& option);
  // 1, 2, 3 or 4 (the constants above) for the recorded settings.
  int GetChangeKind();
  // Shows the message of the change's kind (3 and 4), listing the recorded
  // settings but "PageLayout" and `feature`.
  void NotifyChanges(const std::string& feature, const std::string& option);
  // The recorded value of the setting; empty when it is not recorded.
  std::string GetSavedValue(const std::string& feature) const;
  // The imageable width and height of the paper-size option; false when its
  // geometry cannot be made.
  bool GetPrintableSize(const std::string& paper, LONG& width, LONG& height);

  // The poster's margins of the last GetChangeKind, for the host and tests
  // (0 when it stopped before computing them).
  long long GetLastX() const { return lastX; }
  long long GetLastY() const { return lastY; }
  bool IsOpeningCheck() const { return openingCheck; }
  const std::vector<std::pair<std::string, std::string>>& GetEntries() const { return entries; }

 private:
  IDataMgr* dataMgr;
  bool openingCheck = false;
  std::vector<std::pair<std::string, std::string>> entries;
  HWND parentWindow;
  long long lastX = 0;
  long long lastY = 0;
};

// The grid of a "*DdmMap:" code of a "PosterMode" option: across in bits 8
// to 15, down in bits 0 to 7.
inline int PosterAcross(DWORD grid) { return static_cast<int>((grid >> 8) & 0xFF); }
inline int PosterDown(DWORD grid) { return static_cast<int>(grid & 0xFF); }

}  // namespace Qvpf
