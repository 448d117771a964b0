// The pre-configuration of a customised driver: the options its
// pre-configuration file (the driver's ".cfg" dependent file, an INI file)
// presets at three levels (display, default, enforced), and the description
// text that the description loader parses together with the driver's own
// files.
//
// The settings section is named after the printer driver (blanks, "/" and "-"
// become "_"); without it (or when it is empty) the section "DEFAULT" is read.
// Its lines are "name.level=value" or "macro=switch"; names, levels, values
// and macros are matched without regard to case, and every option that ends
// up in a map comes from the fixed tables of the reader, so nothing of the
// file reaches the generated description unchecked.
//
// The devmode-emulation data of the same file (section "DME,1") is read by
// the functions of features/preconfig_dme.h.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class CPreConfigInfo {
 public:
  using KeywordMap = std::map<std::string, std::string>;

  // `path`: the pre-configuration file; an empty path loads nothing, no
  // path looks the driver's ".cfg" dependent file up.  Raises no error: a
  // missing or unreadable file leaves the maps empty.
  explicit CPreConfigInfo(HANDLE printer, std::optional<std::u16string> path = std::nullopt);
  // The same with a C path: null looks the driver's ".cfg" file up.
  CPreConfigInfo(HANDLE printer, const WCHAR* path);
  CPreConfigInfo(const CPreConfigInfo&) = delete;
  CPreConfigInfo& operator=(const CPreConfigInfo&) = delete;
  virtual ~CPreConfigInfo();

  // Writes the description text derived from the maps into a new temporary
  // file ("DXD" prefix, in the temporary folder) and answers its path; false
  // when there is nothing to write or the file cannot be made or written
  // whole (no file is left behind then).  The caller deletes the file.
  virtual bool WriteDescriptionTempFile(std::u16string& path);
  // The option of a feature at that level; false when the feature has none.
  virtual bool FindEnforcedOption(const std::string& feature, std::string& option) const;
  virtual bool FindDefaultOption(const std::string& feature, std::string& option) const;
  // "HIDE", "DIMOUT" or "SHOW"; false when the feature has no display level.
  bool FindDisplayOption(const std::string& feature, std::string& option) const;

  // Reads the settings section of the file into the maps, which are emptied
  // first.  No path: the ".cfg" dependent file of the held printer.
  void Load(const std::optional<std::u16string>& path);

  // The description text WriteDescriptionTempFile writes (empty when the
  // maps are).
  std::string BuildDescriptionText() const;

  HANDLE GetPrinterHandle() const { return printer_; }
  const KeywordMap& DisplayMap() const { return display_; }
  const KeywordMap& DefaultMap() const { return default_; }
  const KeywordMap& EnforcedMap() const { return enforced_; }

 private:
  void LoadFile(const std::optional<std::u16string>& path);
  void ParseLine(const std::string& line);

  HANDLE printer_;
  KeywordMap display_;
  KeywordMap default_;
  KeywordMap enforced_;
};

// The settings-section name of a driver: its name in UTF-8 with every blank,
// "/" and "-" replaced by "_".
std::string PreConfigSectionName(const std::u16string& driver_name);

// True when the display level of the feature is exactly "SHOW".  A null
// pre-configuration answers false.
bool IsPreConfigDisplayShown(const CPreConfigInfo* preconfig, const std::string& feature);
inline bool IsPreConfigDisplayShown(const CPreConfigInfo& preconfig, const std::string& feature) {
  return IsPreConfigDisplayShown(&preconfig, feature);
}

// True when the feature's current option, as the data manager reads it
// (`GetCurrentOption(feature, out option)` answering 0 on success), is
// `option`, and the pre-configured option of the feature at that level is
// `option` too.  Any data manager with that operation serves.
template <typename DataMgr>
bool IsCurrentOptionPreConfigDefault(const CPreConfigInfo* preconfig, const std::string& feature,
                                     const std::string& option, DataMgr* data_mgr) {
  if (!preconfig || !data_mgr) return false;
  std::string current;
  if (data_mgr->GetCurrentOption(feature, current) != 0 || current != option) return false;
  std::string preset;
  return preconfig->FindDefaultOption(feature, preset) && preset == option;
}

template <typename DataMgr>
bool IsCurrentOptionPreConfigEnforced(const CPreConfigInfo* preconfig, const std::string& feature,
                                      const std::string& option, DataMgr* data_mgr) {
  if (!preconfig || !data_mgr) return false;
  std::string current;
  if (data_mgr->GetCurrentOption(feature, current) != 0 || current != option) return false;
  std::string preset;
  return preconfig->FindEnforcedOption(feature, preset) && preset == option;
}

}  // namespace Qvpf
