/*
 * Lets the user pick a form file and stores its folder and name as two separate settings, and
 * gives the form name boxes their own rules for text and messages. A click runs Browse, which
 * reopens the file dialog until IsValidSelection accepts the choice or the user cancels. The
 * button's item name decides which feature takes the name and whether the file must exist.
 */
#include "ui/dialogcontrols/form_browse_controls.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "common/text_transform.h"
#include "constraints/cst_numbered_messages.h"
#include "jobheader/text_checks.h"
#include "platform/commdlg.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "ui/controls/comm_file_dlg.h"
#include "ui/controls/dsp_info.h"
#include "ui/dialogcontrols/form_register.h"
#include "ui/shell/sheet/host_context.h"

namespace Qvpf {

namespace {

constexpr int kBrowseSuffixString = 4;

// The first "*MaxLength:" of a feature; false when it has none (no limit).
bool MaxLength(IDataMgr* data_mgr, const std::string& feature, long long& limit) {
  std::vector<std::string> values;
  if (!data_mgr || data_mgr->GetFeatureAttribute(feature, "*MaxLength:", values) != S_OK || values.empty()) {
    return false;
  }
  // errno is cleared first because strtoll sets it on overflow but does not reset it on success.
  // Text without a leading number leaves end at the start and counts as no limit.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(values.front().c_str(), &end, 10);
  if (errno != 0 || end == values.front().c_str()) return false;
  limit = value;
  return true;
}

}  // namespace

// Any other item gives an empty name, which IsValidSelection refuses, so Browse never stores under
// an empty feature.
std::string BrowseFormNameFeature(const std::string& item) {
  if (item == "BTN_D047_Browse") return "FormName";
  if (item == "BTN_D053_Browse" || item == "BTN_T014_Browse") return "FormOverlayName";
  return {};
}

// --- Browse ---------------------------------------------------------------------

LRESULT CButton_BrowseForm::OnCommand(CMsgInfo& message) {
  Browse();
  FocusBack();
  message.PostRefresh();
  return 1;
}

std::u16string CButton_BrowseForm::GetDisplayText() {
  // Always the opens-a-dialog suffix, whatever the button's action.
  SetSuffixStringId(kBrowseSuffixString);
  return CCtrlBase::GetDisplayText();
}

DWORD CButton_BrowseForm::BrowseFlags() const {
  // The background form may be a new file; an overlay must exist.
  DWORD flags = itemName == "BTN_D047_Browse" ? OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  // The read-only check box is hidden only on systems before Vista.
  if (!IsOsVistaOrLater()) flags |= OFN_HIDEREADONLY;
  return flags;
}

void CButton_BrowseForm::Browse() {
  if (!dataMgr) return;
  CCommOpenFileDlg picker(controlWindow, dataMgr);
  picker.SetCreateFolder(1);
  PrepareFormFileDialog(dataMgr, picker);
  picker.SetFlags(BrowseFlags());
  std::u16string folder;
  std::u16string name;
  for (;;) {
    std::u16string file_name;
    if (!picker.Open(folder, file_name)) break;
    name = FormNameOfFile(file_name);
    if (IsValidSelection(folder, name)) break;
    CCstMessage_48 message(dataMgr, StringLibraryName(dataMgr), controlWindow);
    message.Show();
    // Without clearing, cancelling the reopened dialog would leave the refused pair to be stored
    // after the loop.
    folder.clear();
    name.clear();
  }
  if (folder.empty() && name.empty()) return;
  dataMgr->SetCurrentOptionW("FormFolder", folder);
  dataMgr->SetCurrentOptionW(GetNameFeature().c_str(), name);
}

bool CButton_BrowseForm::IsValidSelection(const std::u16string& folder, const std::u16string& name) {
  // An empty pair passes so that the loop can end; Browse then returns without storing it.
  if (folder.empty() && name.empty()) return true;
  const std::string name_feature = GetNameFeature();
  if (name_feature.empty() || !dataMgr) return false;
  // Lengths count UTF-16 units; a setting without a limit takes any length.
  long long limit = 0;
  // The folder may be one unit longer than its limit: with a limit of 255, 256 units pass and 257
  // are refused. The name below gets no such extra unit.
  if (MaxLength(dataMgr, "FormFolder", limit) && static_cast<long long>(folder.size()) > limit + 1) return false;
  CCheckStringCode rules(dataMgr->GetDeviceModelMgr(), name_feature);
  if (!rules.CheckText(name, 0)) return false;
  // The limit is compared only if MaxLength succeeded, so the folder's value left in the variable
  // is never applied to the name.
  return !(MaxLength(dataMgr, name_feature, limit) && static_cast<long long>(name.size()) > limit);
}

// --- Name boxes -----------------------------------------------------------------

bool CEditBox_FormName::IsInRange(const std::u16string& text) {
  // Only empty text is decided here: it is refused under "PLW" and accepted otherwise.
  if (!text.empty()) return Base::IsInRange(text);
  return !IsFeatureOption(dataMgr, "PDLKind", "PLW");
}

void CEditBox_FormName::ShowValueMessage() {
  CCstMessage_41 message(dataMgr, StringLibraryName(dataMgr), dialogWindow, GetFeatureName());
  message.Show();
}

LRESULT CEditBox_FormOverlayName::CommitText(CMsgInfo& message) {
  if (!dspInfo) return 1;
  const std::u16string text = ReadText();
  // The text is taken as it stands, with no range check in this method, and is set before Apply
  // runs. The refresh is posted only when Apply returns true.
  lastAcceptedText = text;
  dspInfo->SetText(text);
  if (dspInfo->Apply()) message.PostRefresh();
  return 1;
}

void CEditBox_FormOverlayName::ShowValueMessage() {
  CCstMessage_05 message(dataMgr, StringLibraryName(dataMgr), dialogWindow, GetFeatureName());
  message.ShowFor(RemoveAccelerator(SelectTextVariant(GetFeatureDisplayName())));
}

LRESULT CEditBox_FormOverlayName::WindowProc(CMsgInfo& message) {
  // The cast through LONG keeps the sign when LRESULT is 64 bits wide, so the caller gets
  // -2147467259 and not a large positive number.
  if (!previousWindowProc) return static_cast<LRESULT>(static_cast<LONG>(E_FAIL));
  // Messages go straight to the previous window procedure, without passing through the base
  // class's WindowProc.
  return CallWindowProcW(previousWindowProc, controlWindow, message.message, message.wParam, message.lParam);
}

}  // namespace Qvpf
