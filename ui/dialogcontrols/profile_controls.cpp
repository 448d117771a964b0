/*
 * Checks colour-profile files for two sides, monitor and input image, and keeps each side's path
 * setting and profile option in step. Handlers, page activation and the browse button all reach
 * CheckProfilePath, whose result is 0 for a usable file and a negative code otherwise. A bad code
 * leads to ShowProfileMessage, and for a file already stored the path is cleared as well. The
 * combo box shows the chosen file's name as an extra last line after the ordinary options.
 */
#include "ui/dialogcontrols/profile_controls.h"

#include <vector>

#include "common/code_page_conversion.h"
#include "constraints/cst_info.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/controls.h"
#include "platform/kernel.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "ui/dialogcontrols/dialog_controls.h"
#include "ui/dialogcontrols/text_format.h"

namespace Qvpf {
namespace {

// The order matters: the handlers' codes arrays use the same index, 0 for the monitor and 1 for
// the input image.
constexpr const ProfileSide* kSides[] = {&kMonitorProfile, &kInputImageProfile};
constexpr char kFileOption[] = "FileName";
constexpr int kSilentChange = 1;
constexpr DWORD kBrowseFlags = 0x1804;
constexpr int kBrowseSuffix = 4;

// A setting that cannot be read gives an empty path, which callers treat like no file chosen.
std::u16string PathOf(IDataMgr* data_mgr, const char* setting) {
  std::u16string path;
  if (data_mgr->GetCurrentOptionW(setting, path) != S_OK) path.clear();
  return path;
}

// The side's file dropped and its profile put back to its default, for a
// solution of a change.
void DropForSolution(IDataMgr* data_mgr, HWND parent, const ProfileSide& side, int code,
                     CFinalSolutionsInfo& solutions) {
  // The path is copied before the setting is cleared, because the message still has to name the
  // file.
  const std::u16string old_path = PathOf(data_mgr, side.pathSetting);
  data_mgr->SetCurrentOptionW(side.pathSetting, u"");
  ShowProfileMessage(data_mgr, parent, old_path, code);
  std::vector<std::string> values;
  // Here the profile goes back to the feature's own "DefaultOption", not to the side's fallback;
  // without a default the solutions are left as they are.
  if (data_mgr->GetFeatureAttribute(side.profileFeature, "DefaultOption", values) == S_OK && !values.empty()) {
    solutions.SetSolution(side.profileFeature, values.front());
  }
}

}  // namespace

// A null data manager is tolerated: the base gets a null model manager and ReadMaxLength returns
// false.
CProfileFileCheck::CProfileFileCheck(IDataMgr* data_mgr, const std::string& setting_name, const std::u16string& path)
    : CCommCheckICCProFile(data_mgr ? data_mgr->GetDeviceModelMgr() : nullptr, setting_name, path),
      dataMgr(data_mgr),
      setting(setting_name) {}

bool CProfileFileCheck::ReadMaxLength(std::vector<std::string>& values) {
  return dataMgr && dataMgr->GetFeatureAttribute(setting, "*MaxLength:", values) == S_OK;
}

// For example, "C:\Color\a.icm" gives "a.icm", and a path that ends in a backslash gives an empty
// name.
std::u16string ProfileFileName(const std::u16string& path) {
  const std::size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(slash + 1);
}

int CheckProfilePath(IDataMgr* data_mgr, const char* path_setting, const std::u16string& path) {
  CProfileFileCheck check(data_mgr, path_setting, path);
  if (check.CheckMaxLength()) return 0;
  // A failed check must not return 0, since callers read that as usable; a status that is not
  // negative is therefore replaced by kIccNoFile.
  return check.status() < 0 ? check.status() : kIccNoFile;
}

int CheckProfileFile(IDataMgr* data_mgr, const ProfileSide& side) {
  // A stored path counts only while the profile option is "FileName"; with another option the file
  // is not in use and is not checked.
  if (!data_mgr || !IsFeatureOption(data_mgr, side.profileFeature, kFileOption)) return 0;
  const std::u16string path = PathOf(data_mgr, side.pathSetting);
  return path.empty() ? 0 : CheckProfilePath(data_mgr, side.pathSetting, path);
}

void ShowProfileMessage(IDataMgr* data_mgr, HWND parent, const std::u16string& path, int code) {
  const std::u16string name = ProfileFileName(path);
  // An empty path passes this test and is reported with an empty name.
  if (!path.empty() && path.find(u'\\') == std::u16string::npos) return;
  UINT caption = 4093;
  UINT text = 4094;
  if (code == kIccNoFile) {
    caption = 4087;
    text = 4088;
  } else if (code == kIccBadPathLength) {
    caption = 4091;
    text = 4092;
  }
  CCstMessage_10 message(data_mgr, StringLibraryName(data_mgr), parent, name, kMessageStyleWarning);
  message.ShowFor(caption, text);
}

// Works on the current settings directly, unlike DropForSolution, which hands the profile's new
// option to the solutions. The path is copied first, so it can still be named after the setting is
// cleared.
bool DropUnusableProfile(IDataMgr* data_mgr, HWND parent, const ProfileSide& side) {
  const std::u16string path = PathOf(data_mgr, side.pathSetting);
  if (path.empty() || !IsFeatureOption(data_mgr, side.profileFeature, kFileOption)) return false;
  const int code = CheckProfilePath(data_mgr, side.pathSetting, path);
  if (code == 0) return false;
  data_mgr->SetCurrentOptionW(side.pathSetting, u"");
  data_mgr->SetCurrentOption(side.profileFeature, side.fallback);
  ShowProfileMessage(data_mgr, parent, path, code);
  return true;
}

// ---------------------------------------------------------------------------
// The handlers
// ---------------------------------------------------------------------------
bool CCstHandler_ProFile::CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                              const std::string& option, CWhyCstInfo& why) {
  if (!CCstHandler_Dialog::CheckChangeAndClear(devmode, size, feature, option, why)) return false;
  int codes[2] = {0, 0};
  CheckSides(feature, option, codes);
  // The check only marks the change by setting its kind; clearing the path and telling the user
  // wait until FindSolutions.
  if (codes[0] != 0 || codes[1] != 0) why.SetKind(kSilentChange);
  return true;
}

bool CCstHandler_ProFile::FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                        const std::string& option, CFinalSolutionsInfo& solutions) {
  // The solutions come from the data manager first, so that a dropped side's default option is set
  // on top of them.
  if (!dataMgr || !dataMgr->FindFinalSolutions(devmode, size, feature, option, solutions)) return false;
  int codes[2] = {0, 0};
  CheckSides(feature, option, codes);
  for (int side = 0; side < 2; ++side) {
    // Finding solutions has side effects here: the path setting is cleared and a message is shown
    // for each side with a bad file.
    if (codes[side] != 0) DropForSolution(dataMgr, dialogWindow, *kSides[side], codes[side], solutions);
  }
  return true;
}

// Switching the settings to "ICCFile" can bring both files into use, so both sides are checked,
// each by its current profile option.
void CCstHandler_ProFile_RadioButtons::CheckSides(const std::string& feature, const std::string& option, int codes[2]) {
  if (feature != "ProFileSettings" || option != "ICCFile") return;
  for (int side = 0; side < 2; ++side) codes[side] = CheckProfileFile(dataMgr, *kSides[side]);
}

void CCstHandler_ProFile_ComboBox::CheckSides(const std::string& feature, const std::string& option, int codes[2]) {
  if (option != kFileOption) return;
  for (int side = 0; side < 2; ++side) {
    if (feature != kSides[side]->profileFeature) continue;
    // CheckProfileFile would not do here: it looks at the current option, while "FileName" is
    // still only the requested one. The path is therefore checked directly, and an empty path
    // leaves the code at 0.
    const std::u16string path = PathOf(dataMgr, kSides[side]->pathSetting);
    if (!path.empty()) codes[side] = CheckProfilePath(dataMgr, kSides[side]->pathSetting, path);
  }
}

// ---------------------------------------------------------------------------
// The radio group and the combo boxes
// ---------------------------------------------------------------------------
bool CRadioButtons_ProFileSettings::Initialize(CToolTip* tooltip) {
  const bool ready = Base::Initialize(tooltip);
  // The base Initialize comes first because the handler may not exist before it; it can still be
  // null afterwards, hence the test.
  if (GetOwnHandler()) GetOwnHandler()->SetDialogWindow(dialogWindow);
  return ready;
}

bool CComboBox_ProFile::Initialize(CToolTip* tooltip) {
  const bool ready = Base::Initialize(tooltip);
  if (GetOwnHandler()) GetOwnHandler()->SetDialogWindow(dialogWindow);
  return ready;
}

// A control bound to neither side's profile feature gets an empty name, and so shows no file line.
std::u16string CComboBox_ProFile::GetFileName() {
  const std::string feature = GetFeatureName();
  for (const ProfileSide* side : kSides) {
    if (feature == side->profileFeature) return ProfileFileName(PathOf(dataMgr, side->pathSetting));
  }
  return {};
}

// The name stays empty when the feature or its option cannot be read. For "FileName" the chosen
// file's name stands in for the option's display name.
void CComboBox_ProFile::GetCurrentOptionDisplayName(std::u16string& name) {
  name.clear();
  const std::string feature = GetFeatureName();
  std::string option;
  if (feature.empty() || dataMgr->GetCurrentOption(feature, option) != S_OK) return;
  if (option == kFileOption) {
    name = GetFileName();
  } else {
    dataMgr->GetOptionDisplayNameW(feature, option, name);
  }
}

// Rebuilds the list only when needed, then restores the selection. A refill is due when the flags
// or the value call for it, or when the option is "FileName" and the selected line no longer shows
// the current file.
void CComboBox_ProFile::Refresh(unsigned char flags, bool value_changed) {
  if (!dspInfo) return;
  const std::u16string file = GetFileName();
  const bool on_file = IsFeatureOption(dataMgr, GetFeatureName(), kFileOption);
  bool refill = (flags & (kFlagRebound | kFlagOptionStatesChanged)) != 0 || value_changed;
  if (!refill && on_file && controlWindow) {
    const LRESULT selected = SendMessageW(controlWindow, CB_GETCURSEL, 0, 0);
    std::u16string shown;
    if (selected >= 0) {
      const LRESULT length = SendMessageW(controlWindow, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
      if (length > 0) {
        // CB_GETLBTEXTLEN does not count the terminating null that CB_GETLBTEXT writes, so one
        // more character is reserved and then cut off.
        shown.resize(static_cast<std::size_t>(length) + 1);
        SendMessageW(controlWindow, CB_GETLBTEXT, static_cast<WPARAM>(selected),
                     reinterpret_cast<LPARAM>(shown.data()));
        shown.resize(static_cast<std::size_t>(length));
      }
    }
    refill = shown != file;
  }
  // The position of the current option among the lines.
  int position = -1;
  if (refill && controlWindow) {
    SendMessageW(controlWindow, CB_RESETCONTENT, 0, 0);
    int line = 0;
    for (unsigned i = 0; i < dspInfo->GetOptionCount(); ++i) {
      const std::u16string display = dspInfo->GetOptionDisplayName(i);
      if (dspInfo->GetOptionState(i) == kStateHidden || display.empty()) continue;
      const std::u16string text = SelectTextVariant(display);
      SendMessageW(controlWindow, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      if (i == dspInfo->GetSelectedIndex() && !on_file) position = line;
      ++line;
    }
    // The file goes in after all the options; the fallback position further down relies on it
    // being last.
    if (!file.empty()) {
      const std::u16string text = SelectTextVariant(file);
      SendMessageW(controlWindow, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      if (on_file) position = line;
    }
  }
  if (!file.empty() && IsFeatureOption(dataMgr, "pfsst_UseComboBoxExtension", "On")) {
    SetDropDownWidth(MeasureTextWidth(file));
  }
  if ((refill || flags != 0) && controlWindow) {
    if (position < 0) {
      // Not refilled: the current option's line among those shown.
      position = on_file && !file.empty() ? static_cast<int>(SendMessageW(controlWindow, CB_GETCOUNT, 0, 0)) - 1
                                          : static_cast<int>(dspInfo->CountShownBefore(dspInfo->GetSelectedIndex()));
    }
    SendMessageW(controlWindow, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
  }
  CCtrlBase::Refresh(flags, value_changed);
  UpdateToolTipText();
}

// ---------------------------------------------------------------------------
// The buttons
// ---------------------------------------------------------------------------
LRESULT CButton_BrowseProFile::OnCommand(CMsgInfo& message) {
  Browse();
  // The refresh is posted even when the user cancelled and nothing changed.
  message.PostRefresh();
  return 1;
}

std::u16string CButton_BrowseProFile::GetDisplayText() {
  // The suffix has to be set before the base builds the text.
  SetSuffixStringId(kBrowseSuffix);
  return CCtrlBase::GetDisplayText();
}

// Asks until a usable file is chosen or the dialog is cancelled. Nothing is stored before the
// check returns 0, so cancelling keeps the previous profile.
void CButton_BrowseProFile::Browse() {
  auto dialog = std::make_unique<CCommOpenFileDlg>(controlWindow, dataMgr);
  dialog->SetFlags(kBrowseFlags);
  dialog->SetCreateFolder(0);
  // Each pair holds the string ids of a description and a file pattern; the pattern is also
  // inserted into the description.
  const std::pair<UINT, UINT> filters[] = {{20375, 20377}, {20376, 20378}};
  for (const auto& [description, pattern] : filters) {
    const std::u16string pattern_text = StringResource(dataMgr, pattern);
    dialog->AddFilter(FormatDisplayText(StringResource(dataMgr, description), {pattern_text}), pattern_text);
  }
  WCHAR system[260] = {};
  const UINT length = GetSystemDirectoryW(system, 260);
  std::u16string folder;
  // GetSystemDirectoryW returns 0 on failure and the needed size when the buffer is too small, so
  // only a length from 1 to 259 is a real path; otherwise the initial folder stays empty.
  if (length > 0 && length < 260) {
    folder = std::u16string(reinterpret_cast<const char16_t*>(system), length) + u"\\Spool\\Drivers\\Color";
  }
  dialog->SetInitialFolder(folder);
  std::u16string title;
  if (!dataMgr->GetFeatureDisplayNameW("ProFileBrowseTitle", title)) title.clear();
  dialog->SetTitle(title);
  // Any item name other than the monitor button's selects the input-image side.
  const ProfileSide& side = itemName == "BTN_C002_Pro_BrowseMonitor" ? kMonitorProfile : kInputImageProfile;
  for (;;) {
    std::u16string chosen_folder;
    std::u16string file;
    if (!dialog->Show(chosen_folder, file)) return;
    const std::u16string path = chosen_folder + file;
    const int code = CheckProfilePath(dataMgr, side.pathSetting, path);
    if (code == 0) {
      // The path is stored before the option that refers to it, so "FileName" is not set while the
      // old path is still in place.
      dataMgr->SetCurrentOptionW(side.pathSetting, path);
      dataMgr->SetCurrentOption(side.profileFeature, kFileOption);
      return;
    }
    // The loop then shows the same dialog object again, with its filters and title kept.
    ShowProfileMessage(dataMgr, dialogWindow, path, code);
  }
}

namespace {

void ClearProfilePaths(IDataMgr* data_mgr) {
  for (const ProfileSide* side : kSides) data_mgr->SetCurrentOptionW(side->pathSetting, u"");
}

}  // namespace

void CButton_DefaultProFile::RestoreDefaults() {
  // The paths are cleared first, so no old file is left in the settings when the base restores its
  // defaults.
  ClearProfilePaths(dataMgr);
  Base::RestoreDefaults();
}

}  // namespace Qvpf
