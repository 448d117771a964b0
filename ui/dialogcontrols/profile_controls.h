// The colour-profile page's rules: a profile file chosen for the monitor or
// the input images is checked whenever it is chosen, whenever the profile
// choice changes and whenever the page becomes active; an unusable file is
// dropped, the choice falls back and the user is told which file and why.
#pragma once

#include <string>

#include "jobheader/text_checks.h"
#include "platform/wintypes.h"

namespace Qvpf {

class IDataMgr;

// One side of the page: the setting that holds the file, the profile
// feature whose "FileName" option means that file, and the option an
// unusable file falls back to at activation.
struct ProfileSide {
  const char* pathSetting;
  const char* profileFeature;
  const char* fallback;
};
inline constexpr ProfileSide kMonitorProfile{"MonitorICCSetting", "ProfileMonitor", "None"};
inline constexpr ProfileSide kInputImageProfile{"InputImageICCSetting", "ProfileInputImage", "Monitor"};

// The profile-file check with the path setting's "*MaxLength:" read through
// the data manager.
class CProfileFileCheck : public CCommCheckICCProFile {
 public:
  CProfileFileCheck(IDataMgr* data_mgr, const std::string& setting, const std::u16string& path);

 protected:
  bool ReadMaxLength(std::vector<std::string>& values) override;

 private:
  IDataMgr* dataMgr;
  std::string setting;
};

// 0 for a usable profile file, else the check's negative code (-2 cannot be
// opened, -10 empty or too long a path, others not a usable profile).
int CheckProfilePath(IDataMgr* data_mgr, const char* path_setting, const std::u16string& path);
// The side's file when its profile feature is "FileName" and its path is not
// empty; 0 otherwise.
int CheckProfileFile(IDataMgr* data_mgr, const ProfileSide& side);
// The file's name (after its last "\") in message 10: captions and texts
// 4087/4088 (cannot be opened), 4091/4092 (path), 4093/4094 (not usable).  A
// path that is not empty but holds no "\" shows nothing.
void ShowProfileMessage(IDataMgr* data_mgr, HWND parent, const std::u16string& path, int code);
// The page's activation check of one side: an unusable file is cleared, the
// profile falls back and the message names it.  True when it fell back.
bool DropUnusableProfile(IDataMgr* data_mgr, HWND parent, const ProfileSide& side);
// The part of a path after its last "\"; empty without one.
std::u16string ProfileFileName(const std::u16string& path);

}  // namespace Qvpf
