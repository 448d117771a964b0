// The pre-configuration of a customised driver: the options its
// pre-configuration file (the driver's ".cfg" dependent file) presets at
// three levels (display, default, enforced), and the description text that
// the description loader parses together with the driver's own files.
//
// This version reads no file yet: its maps stay empty, every query answers
// false and it produces no description text.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class CPreConfigInfo {
 public:
  // `path`: the pre-configuration file; an empty path loads nothing, no
  // path looks the driver's ".cfg" dependent file up.  Raises no error: a
  // missing or unreadable file leaves the maps empty.
  explicit CPreConfigInfo(HANDLE printer, std::optional<std::u16string> path = std::nullopt);
  CPreConfigInfo(const CPreConfigInfo&) = delete;
  CPreConfigInfo& operator=(const CPreConfigInfo&) = delete;
  virtual ~CPreConfigInfo();

  // Writes the description text derived from the maps into a new temporary
  // file and answers its path; false when there is nothing to write or the
  // file cannot be made.
  virtual bool WriteDescriptionTempFile(std::u16string& path);
  // The option of a feature at that level; false when the feature has none.
  virtual bool FindEnforcedOption(const std::string& feature, std::string& option) const;
  virtual bool FindDefaultOption(const std::string& feature, std::string& option) const;

  void Load(const std::optional<std::u16string>& path);

 private:
  HANDLE printer_;
  std::map<std::string, std::string> display_;
  std::map<std::string, std::string> default_;
  std::map<std::string, std::string> enforced_;
};

}  // namespace Qvpf
