/*
 * Connects the job-type dialogs to the print settings, which the data manager holds under feature
 * names. The edit boxes act in two stages: a text change can cut the text to its limit and switch
 * the controls that depend on it, and validation accepts or refuses the whole value. The
 * constraint handlers hide or dim choices and clear a secret when the way its owner is given
 * changes. Settings are read anew at each decision, but the login name is kept from the last
 * refresh and the tool flag from initialization.
 */
#include "ui/dialogcontrols/job_type_controls.h"

#include "common/text_transform.h"
#include "platform/codepage.h"
#include "constraints/cst_info.h"
#include "constraints/cst_numbered_messages.h"
#include "features/feature_computed_default.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"
#include "platform/window.h"
#include "devmodel/idevice_model_mgr.h"
#include "features/preconfig_info.h"
#include "settings/customize_info.h"
#include "settings/data_mgr.h"
#include "settings/model_helpers.h"
#include "settings/rule_helpers.h"
#include "settings/text_helpers.h"
#include "ui/controls/edit_text.h"
#include "ui/dialogcontrols/accounting_utils.h"

namespace Qvpf {
namespace {

// Any result but S_OK, or no data manager, gives an empty string; pass ok where a stored empty
// value must be told from a failed read. When ok comes back true, data_mgr is known to be
// non-null.
std::string Read(IDataMgr* data_mgr, const char* feature, bool* ok = nullptr) {
  std::string value;
  const bool read = data_mgr && data_mgr->GetCurrentOption(feature, value) == S_OK;
  if (ok) *ok = read;
  return read ? value : std::string();
}

// An unreadable mode counts as not administrator.
bool IsAdministratorMode(IDataMgr* data_mgr) { return Read(data_mgr, "AccountMode") == "Administrator"; }

// A name or ID: empty passes the character rules, blank never does.
bool NameTextInRange(CEditBox& box, const std::u16string& text) {
  if (IsWhiteSpaceText(text)) return false;
  return box.CheckTextCharacters(text);
}

// The text's length in bytes of the code page, without a terminator.
std::size_t ByteLength(const std::u16string& text, UINT code_page) {
  if (text.empty()) return 0;
  // The explicit length keeps the terminator out of the count; passing -1 would add it. With a
  // null buffer of size 0 the call just measures.
  const int bytes =
      WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}

void SetReadOnly(HWND window, bool read_only) {
  if (window) SendMessageW(window, EM_SETREADONLY, read_only ? TRUE : FALSE, 0);
}

}  // namespace

// --- Constraint handlers ------------------------------------------------------

bool CCstHandler_AccountingSystem::GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                  CCstOptionsInfo& info) {
  if (!CCstHandler_Dialog::GetOptionsInfo(devmode, size, feature, info)) return false;
  // The flag starts false, so the tool stays hidden until CComboBox_AccountingSystem::Initialize
  // reports it.
  if (!toolPresent) info.Add("UseTool", kConstraintHide, "");
  return true;
}

bool CCstHandler_ClearsSecretOnChange::CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                           const std::string& option, CWhyCstInfo& why) {
  if (!CCstHandler_Dialog::CheckChangeAndClear(devmode, size, feature, option, why)) return false;
  // Set after the base call, so that it replaces whatever kind the base chose.
  why.SetKind(kConstraintSilentChange);
  return true;
}

bool CCstHandler_ClearsSecretOnChange::FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature,
                                                     const std::string& option, CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Dialog::FindSolutions(devmode, size, feature, option, solutions)) return false;
  solutions.SetSolution(ClearedSetting(), "");
  return true;
}

std::string CCstHandler_SpecifyJobOwnerName_ComboBox::ClearedSetting() {
  return IsAdministratorMode(dataMgr) ? "JobOwnerNamePassword_Admin" : "JobOwnerNamePassword_User";
}

int CCstHandler_EnterUserDetailsOk::GetConstraintKind(const char* feature) {
  // The base result stands unless the reads prove that the needed entry is empty. With
  // AccountSpecify "JobOwner" and a selection other than "AccountID" or "None", an empty
  // JobOwnerName_Popup gives the dimmed kind; a failed read on the way leaves the base result.
  const int kind = CCstHandler_Dialog::GetConstraintKind(feature);
  bool ok = false;
  const std::string specify = Read(dataMgr, "AccountSpecify", &ok);
  if (!ok) return kind;
  std::u16string entry;
  if (specify == "JobOwner") {
    bool selection_read = false;
    const std::string selection = Read(dataMgr, "SelectAccountingID", &selection_read);
    if (!selection_read || selection == "AccountID" || selection == "None") return kind;
    if (dataMgr->GetCurrentOptionW("JobOwnerName_Popup", entry) != S_OK) return kind;
    return entry.empty() ? kConstraintDimout : kind;
  }
  if (specify == "BillingID") {
    if (dataMgr->GetCurrentOptionW("BillingID_Popup", entry) != S_OK) return kind;
    return entry.empty() ? kConstraintDimout : kind;
  }
  return kind;
}

// --- Accounting dialog ----------------------------------------------------------

bool CComboBox_AccountingSystem::Initialize(CToolTip* tooltip) {
  if (HasDspInfo()) return true;
  if (!dataMgr) return false;
  // The probe runs only for the feature set that may offer the tool.
  const bool tool = Read(dataMgr, "pfsst_FeatureSet") == "QV" && ProbeAccountingComponent();
  // Must come before Base::Initialize, so that the list does not start from a choice that is about
  // to be hidden.
  if (!tool && Read(dataMgr, "AccountingSystem") == "UseTool") dataMgr->SetCurrentOption("AccountingSystem", "None");
  const bool ready = Base::Initialize(tooltip);
  if (GetOwnHandler()) GetOwnHandler()->SetToolPresent(tool);
  return ready;
}

LRESULT CEditBox_JobOwnerName::OnTextChange(CMsgInfo& message) { return CEditBox::OnTextChange(message); }

bool CEditBox_JobOwnerName::IsInRange(const std::u16string& text) { return NameTextInRange(*this, text); }

template <class Base>
void CLoginNameBox<Base>::RefreshList(unsigned char flags, bool value_changed) {
  Base::RefreshList(flags, value_changed);
  // The base refresh comes first, then the login name is stored for Update to show.
  // lastAcceptedText follows the stored setting, and is emptied when there is no feature name or
  // the read fails.
  GetLoginNameForUserID(loginName, this->dataMgr);
  const std::string feature = this->GetFeatureName();
  std::u16string current;
  if (feature.empty() || this->dataMgr->GetCurrentOptionW(feature.c_str(), current) != S_OK) current.clear();
  this->lastAcceptedText = current;
}

template <class Base>
LRESULT CLoginNameBox<Base>::Update(CMsgInfo& message) {
  const LRESULT result = Base::Update(message);
  // Runs after the base update so that the login name overwrites any text it placed. SetReadOnly
  // runs in both cases, which makes the box writable again once the binding ends.
  const bool login = this->dspInfo && LoginNameFeatureBound();
  if (login) {
    this->dspInfo->SetText(loginName);
    if (this->controlWindow) SetWindowTextW(this->controlWindow, loginName.c_str());
  }
  SetReadOnly(this->controlWindow, login);
  return result;
}

template <class Base>
bool CLoginNameBox<Base>::Validate() {
  if (LoginNameFeatureBound()) return true;
  return Base::Validate();
}

// The template bodies live in this source file, so other files can link only against the bases
// instantiated here; a new base needs its own line.
template class CLoginNameBox<CEditBox_JobOwnerName>;
template class CLoginNameBox<CEditBox_SecurePrintUserID>;

bool CEditBox_JobOwnerNamePassword::IsInRange(const std::u16string& text) {
  if (!dspInfo) return false;
  const auto length = static_cast<long long>(text.size());
  // Length is counted in UTF-16 units. With limits 4 and 12, lengths 0 and 4 to 12 pass this part
  // and 3 fails.
  return length <= dspInfo->GetMaxLength() && (length == 0 || length >= dspInfo->GetMinLength()) &&
         CheckTextCharacters(text);
}

void CEditBox_BillingID::EnableItemAndTitle(const std::string& item, bool enable) {
  DWORD id = 0, title = 0;
  // Everything is looked up before anything changes, so a missing label cannot leave the box
  // switched alone.
  if (!LayoutResource(item, "Resource", id) || !LayoutResource(item, "Title", title)) return;
  HWND box = GetDlgItem(dialogWindow, static_cast<int>(id));
  HWND label = GetDlgItem(dialogWindow, static_cast<int>(title));
  if (!box || !label) return;
  EnableWindow(box, enable);
  EnableWindow(label, enable);
}

LRESULT CEditBox_BillingID::OnTextChange(CMsgInfo&) {
  const std::u16string text = ReadText();
  std::u16string fitted = text;
  if (!text.empty() && dspInfo) {
    dspInfo->SetText(text);
    TruncateToLimit(fitted);
  }
  EnableItemAndTitle("EDT_D001_BillingIDPassword", !text.empty());
  // dspInfo holds the text as typed, or the older text when the box was emptied, so a difference
  // means it was cut or cleared. With a limit of 5, "ABCDEF" is stored, "ABCDE" differs, and both
  // dspInfo and the box are rewritten; text that fits is not rewritten, so its caret stays.
  if (dspInfo && dspInfo->GetText() != fitted) {
    dspInfo->SetText(fitted);
    SetTextAndCaret(fitted);
  }
  return 1;
}

bool CEditBox_BillingID::IsInRange(const std::u16string& text) { return NameTextInRange(*this, text); }

template <class Base>
bool CPasscodeBox<Base>::Validate() {
  if (!this->dspInfo || this->dspInfo->GetState() != kStateNormal) return true;
  // CEditBox_SecurePrintUserID disables the passcode box while a user ID is needed but empty;
  // without this test the cleared passcode could fail the minimum below.
  if (SkipsWhenDisabled() && this->controlWindow && !IsWindowEnabled(this->controlWindow)) return true;
  const std::u16string text = this->ReadText();
  if (this->IsInRange(text) && static_cast<long long>(text.size()) >= GetMinDigitPasscode(this->dataMgr)) return true;
  // busy covers the message box, the focus move and the rewrite, as each can send window messages
  // back to this box. The refused text is replaced by the last accepted one.
  this->busy = true;
  ShowValueMessage();
  if (this->controlWindow) SetFocus(this->controlWindow);
  this->SetTextAndCaret(this->lastAcceptedText);
  this->busy = false;
  return false;
}

template <class Base>
void CPasscodeBox<Base>::ShowValueMessage() {
  CCstMessage_55 message(this->dataMgr, StringLibraryName(this->dataMgr), this->dialogWindow);
  message.ShowFor(this->GetFeatureName(), GetMinDigitPasscode(this->dataMgr));
}

template class CPasscodeBox<bases::CEditBoxSBCS>;

DisplayState CButton_DefaultAccounting::AdjustStateForSheet(DisplayState state) {
  // RestoreDefaults tests the same condition; keep both alike, or the button's state and its
  // action would follow different rules.
  if (GetOwnerFlag() || Read(dataMgr, "AccountMode") != "User") return Base::AdjustStateForSheet(state);
  return state;
}

void CButton_DefaultAccounting::RestoreDefaults() {
  if (GetOwnerFlag() || Read(dataMgr, "AccountMode") != "User") {
    Base::RestoreDefaults();
    return;
  }
  // Only "_User" settings are listed, so the administrator's values stay as they are. A new user
  // setting has to be added here to be reset.
  static constexpr const char* kOptions[] = {"AccountPopup_User", "DisplayPreviousAccountSettings_User",
                                             "HideJobOwnerName_User", "HideAccountID_User", "SpecifyJobOwnerName_User"};
  static constexpr const char* kTexts[] = {"JobOwnerName_User", "JobOwnerNamePassword_User", "AccountID_User",
                                           "BillingID_User",    "BillingIDPassword_User",    "DomainID_User"};
  for (const char* feature : kOptions) {
    std::vector<std::string> defaults;
    // Without a readable default the current choice is left alone; otherwise the first default
    // value counts.
    if (dataMgr->GetFeatureAttribute(feature, "DefaultOption", defaults) != S_OK || defaults.empty()) continue;
    if (Read(dataMgr, feature) != defaults.front()) dataMgr->SetCurrentOption(feature, defaults.front());
  }
  for (const char* feature : kTexts) dataMgr->SetCurrentOptionW(feature, u"");
}

// --- Secure print and sample print ---------------------------------------------

bool CEditBox_SecurePrintUserID::IsInRange(const std::u16string& text) {
  if (!dspInfo) return false;
  const std::size_t units = text.size();
  const std::size_t length =
      IsPjlUtf8Enabled(dataMgr) ? units : ByteLength(text, GetSettingsCodePage(dataMgr->GetDeviceModelMgr()));
  if (static_cast<long long>(length) > dspInfo->GetMaxLength()) return false;
  if (units != 0 && static_cast<long long>(units) < dspInfo->GetMinLength()) return false;
  if (!CheckTextCharacters(text)) return false;
  const bool blank_allowed =
      Read(dataMgr, "pfsst_AccountingType") == "Simple" || Read(dataMgr, "pfsst_OEM") == "Morvel";
  return blank_allowed || !IsWhiteSpaceText(text);
}

LRESULT CEditBox_SecurePrintUserID::OnTextChange(CMsgInfo& message) {
  CEditBox::OnTextChange(message);
  std::u16string text = ReadText();
  if (TruncateToLimit(text)) SetTextAndCaret(text);
  DWORD id = 0, title = 0;
  HWND passcode = nullptr, label = nullptr;
  if (LayoutResource("EDT_D002_SecurePrintPasscode", "Resource", id) &&
      LayoutResource("EDT_D002_SecurePrintPasscode", "Title", title)) {
    passcode = GetDlgItem(dialogWindow, static_cast<int>(id));
    label = GetDlgItem(dialogWindow, static_cast<int>(title));
  }
  const bool both = passcode && label;
  // An empty box is accepted when the ID comes from the login name. Otherwise the stored passcode
  // is cleared even if the windows were not found, and it does not come back when an ID is typed
  // again.
  if (text.empty() && !IsSecurePrintUserIDFromLoginName(dataMgr)) {
    dataMgr->SetCurrentOptionW("SecurePrintPasscode", u"");
    if (both) {
      SetWindowTextW(passcode, u"");
      EnableWindow(passcode, FALSE);
      EnableWindow(label, FALSE);
    }
  } else if (both) {
    EnableWindow(passcode, TRUE);
    EnableWindow(label, TRUE);
  }
  return 1;
}

bool CEditBox_SecurePrintUserID_Init::LoginNameFeatureBound() {
  return GetFeatureName() == "SecurePrintUserID" && Read(dataMgr, "SpecifySecurePrintUserID") == "LoginName";
}

bool CEditBox_SecurePrintUserID_Init::Validate() {
  // Looks at the setting alone, so it also passes a box that LoginNameFeatureBound turns down for
  // serving another feature.
  if (Read(dataMgr, "SpecifySecurePrintUserID") == "LoginName") return true;
  return CEditBox_SecurePrintUserID::Validate();
}

LRESULT CEditBox_SecurePrintUserID_Init::CommitText(CMsgInfo& message) {
  // Ends before the base commit, so the displayed login name is not handled as typed input.
  if (IsSecurePrintUserIDFromLoginName(dataMgr)) return 1;
  return Base::CommitText(message);
}

LRESULT CEditBox_SecurePrintPasscode::OnTextChange(CMsgInfo& message) {
  std::u16string text = ReadText();
  const UINT code_page = GetSettingsCodePage(dataMgr->GetDeviceModelMgr());
  const int limit = dspInfo ? dspInfo->GetMaxLength() : 0;
  // The cut comes before the base call, which then finds the shortened text in the box.
  if (TruncateEditText(text, limit, false, code_page)) SetTextAndCaret(text);
  return Base::OnTextChange(message);
}

LRESULT CEditBoxMBCS_DocName::OnTextChange(CMsgInfo& message) {
  std::u16string text = ReadText();
  if (TruncateToLimit(text)) SetTextAndCaret(text);
  return Base::OnTextChange(message);
}

void CEditBoxMBCS_DocName::ShowValueMessage() {
  const bool utf8 = IsPjlUtf8Enabled(dataMgr);
  const std::u16string library = StringLibraryName(dataMgr);
  const std::string feature = GetFeatureName();
  // Device type and encoding choose the message: "MF" devices get the forRetrieveDocName forms
  // (119 with UTF-8, else 24), others get 119 or 05, and of these only 05 is handed the display
  // name.
  if (Read(dataMgr, "pfsst_DeviceType") == "MF") {
    if (utf8) {
      CCstMessage_119_forRetrieveDocName message(dataMgr, library, dialogWindow, feature, itemName);
      message.Show();
    } else {
      CCstMessage_24_forRetrieveDocName message(dataMgr, library, dialogWindow, feature, itemName);
      message.Show();
    }
    return;
  }
  if (utf8) {
    CCstMessage_119 message(dataMgr, library, dialogWindow, feature);
    message.Show();
    return;
  }
  CCstMessage_05 message(dataMgr, library, dialogWindow, feature);
  message.ShowFor(RemoveAccelerator(SelectTextVariant(GetFeatureDisplayName())));
}

// --- Enter user details pop-up -------------------------------------------------

void ApplyHiddenEntryMask(HWND window, IDataMgr* data_mgr, const char* admin_setting, const char* user_setting) {
  bool ok = false;
  const std::string mode = Read(data_mgr, "AccountMode", &ok);
  if (!ok) return;
  const std::string hide = Read(data_mgr, mode == "Administrator" ? admin_setting : user_setting, &ok);
  // The mask changes only what is drawn; reading the box still gives the real text.
  if (ok && hide == "True" && window) SendMessageW(window, EM_SETPASSWORDCHAR, u'*', 0);
}

LRESULT CEditBox_JobOwnerName_Popup::OnInitDialog(CMsgInfo& message) {
  // Masked before Update, so text that Update puts in is hidden from the start.
  ApplyHiddenEntryMask(controlWindow, dataMgr, "HideJobOwnerName_Admin", "HideJobOwnerName_User");
  return Update(message);
}

LRESULT CEditBox_JobOwnerName_Popup::OnTextChange(CMsgInfo& message) {
  const LRESULT result = Base::OnTextChange(message);
  DWORD id = 0;
  HWND ok = LayoutResource("BTN_D030_OK", "Resource", id) ? GetDlgItem(dialogWindow, static_cast<int>(id)) : nullptr;
  if (!ok || Read(dataMgr, "AccountSpecify") != "JobOwner") return result;
  const std::string selection = Read(dataMgr, "SelectAccountingID");
  // This follows the typed text, whereas CCstHandler_EnterUserDetailsOk tests the stored entry by
  // a matching rule; change both together. With "AccountID" or "None" selected, OK is enabled even
  // for an empty name.
  const bool any = selection == "AccountID" || selection == "None";
  EnableWindow(ok, any || !ReadText().empty());
  return result;
}

LRESULT CEditBox_DomainID_Popup::OnInitDialog(CMsgInfo& message) {
  // The domain has no hide setting of its own here and follows the job owner's; so does the
  // billing ID below.
  ApplyHiddenEntryMask(controlWindow, dataMgr, "HideJobOwnerName_Admin", "HideJobOwnerName_User");
  return Update(message);
}

LRESULT CEditBox_AccountID_Popup::OnInitDialog(CMsgInfo& message) {
  ApplyHiddenEntryMask(controlWindow, dataMgr, "HideAccountID_Admin", "HideAccountID_User");
  return Update(message);
}

LRESULT CEditBox_BillingID_Popup::OnInitDialog(CMsgInfo& message) {
  ApplyHiddenEntryMask(controlWindow, dataMgr, "HideJobOwnerName_Admin", "HideJobOwnerName_User");
  return Update(message);
}

LRESULT CEditBox_BillingID_Popup::OnTextChange(CMsgInfo& message) {
  const LRESULT result = Base::OnTextChange(message);
  // Read after the base call, which may have shortened the text.
  const bool filled = !ReadText().empty();
  DWORD id = 0;
  HWND ok = LayoutResource("BTN_D030_OK", "Resource", id) ? GetDlgItem(dialogWindow, static_cast<int>(id)) : nullptr;
  if (ok && Read(dataMgr, "AccountSpecify") == "BillingID") EnableWindow(ok, filled);
  // The base call switches the D001 password item; the pop-up has its own, so it is switched here,
  // whatever AccountSpecify says.
  EnableItemAndTitle("EDT_D030_BillingIDPassword_Popup", filled);
  return result;
}

bool IsHeldJobTypeDefaultCurrent(IDataMgr* data_mgr) {
  IDeviceModelMgr* manager = data_mgr ? data_mgr->GetDeviceModelMgr() : nullptr;
  if (!manager) return false;
  CCustomizeInfo customize(manager);
  if (customize.IsCustomizedDefaultCurrent("JobType", "SamplePrint") ||
      customize.IsCustomizedDefaultCurrent("JobType", "SecurePrint")) {
    return true;
  }
  // The pre-configuration is consulted only when neither customised default is current.
  CPreConfigHolder* holder = manager->GetPreConfiguration();
  const CPreConfigInfo* preconfig = holder ? holder->GetPreConfigInfo() : nullptr;
  return IsCurrentOptionPreConfigDefault(preconfig, "JobType", "SamplePrint", data_mgr) ||
         IsCurrentOptionPreConfigDefault(preconfig, "JobType", "SecurePrint", data_mgr);
}

}  // namespace Qvpf
