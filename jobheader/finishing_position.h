// The printer's words for where a job's staples and punch holes go, derived
// from the staple, punch, orientation, layout and mixed-size settings.  The
// staple, punch and job-information commands build one for a Make call.
#pragma once

#include <string>

#include "devmodel/idevice_model_mgr.h"

namespace Qvpf {

class CFinishingPosition {
 public:
  explicit CFinishingPosition(IDeviceModelMgr* manager) : manager_(manager) {}
  CFinishingPosition(const CFinishingPosition&) = delete;
  CFinishingPosition& operator=(const CFinishingPosition&) = delete;
  virtual ~CFinishingPosition() = default;

  // "TWO", "THREE", "FOUR" or "COIL"; false when empty.
  bool GetPunchHoles(std::string& word) const;
  // "NONE" or the punch edge ("LEFT", "TOP", "BOTTOM", "RIGHT"); false when
  // the punch setting cannot be read or no edge was found.
  bool GetPunchLocation(std::string& word) const;
  // "NONE" or a staple position word; false when the staple setting cannot
  // be read or no position was found.
  bool GetStaplePosition(std::string& word) const;

  bool IsMixedSizeEnabled() const;
  bool IsPortraitSheet() const;
  bool IsLargeMixedSize() const;

  void GetMixedOneStaplePosition(std::string& word) const;
  void GetMixedTwoStaplePosition(std::string& word) const;
  void GetMixedFourStaplePosition(std::string& word) const;
  void GetOneStaplePosition(std::string& word) const;
  void GetTwoStaplePosition(std::string& word) const;
  void GetFourStaplePosition(std::string& word) const;
  void GetBindPatternStaplePosition(const std::string& staple, std::string& word) const;

 private:
  bool Read(const char* feature, std::string& keyword) const;
  bool Is(const char* feature, const char* keyword) const;
  // Mixed sizes laid out by the second pattern, fitted to the orientation.
  bool IsSecondBindPattern() const;
  // The word of `2Staple` in a four-entry table (left, top, bottom, right).
  void EdgeWord(const char* const (&words)[4], std::string& word) const;
  // `portrait` when Orientation is "Portrait", `other` for another keyword.
  void ByOrientation(const char* portrait, const char* other, std::string& word) const;

  IDeviceModelMgr* manager_;
};

}  // namespace Qvpf
