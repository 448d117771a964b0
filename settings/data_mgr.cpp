/*
 * Gives settings code one object to talk to and passes its requests on to the device-model
 * manager, the layout, constraint and resource handlers, and the print core's UI helper. Most
 * methods are a single call through Forward or ForwardBool, so a missing collaborator gives a
 * failure result instead of a crash. Three paths do more: string writes of UsedPSMemory go to the
 * core helper, which SetCoreUIHelper must have set before; image attributes are split and their
 * macros evaluated; and option changes under constraints run through an action that the caller's
 * constraint handler creates, with numbers checked against the feature's range first.
 */
#include "settings/data_mgr.h"

#include <cstdlib>
#include <cstring>

#include "common/resource_handler.h"
#include "constraints/cst_action.h"
#include "constraints/cst_handler.h"
#include "constraints/cst_message.h"
#include "constraints/final_solutions.h"
#include "devmodel/idevice_model_mgr.h"
#include "devmodel/layout_handler.h"
#include "platform/sysinfo.h"

namespace Qvpf {
namespace {

// The feature that goes to the PostScript core instead of the device model.
constexpr char kUsedPSMemory[] = "UsedPSMemory";
// The array is 10 bytes, 9 characters and the closing NUL. SetPSMemory copies all of it, so the
// NUL that separates keyword and value comes from here.
constexpr char kPSMemory[] = "%PSMemory";

// Features have no "*Icon:" case: GetFeatureAttribute hands that name to the manager like an
// ordinary attribute.
bool IsFeatureImageAttribute(const std::string& name) { return name == "*Bitmap:" || name == "*Bitmap2:"; }

// These attributes hold one "key=image" text per option, which ResolveOptionImageAttribute takes
// apart.
bool IsOptionImageAttribute(const std::string& name) { return IsFeatureImageAttribute(name) || name == "*Icon:"; }

// What a forward answers without its collaborator.
template <class Target, class Call>
HRESULT Forward(Target* target, Call call) {
  // The collaborator's own HRESULT comes back unchanged, including success codes other than S_OK.
  // Without a collaborator the call is not run, so the caller's output arguments stay as they
  // were.
  return target ? call(*target) : E_FAIL;
}

// The feature's "*MinValue:" or "*MaxValue:" as a whole number; false when
// the feature has none or its first value is no number.
bool ReadValueLimit(IDeviceModelMgr* manager, const std::string& feature, const char* attribute, long long& limit) {
  std::vector<std::string> values;
  // Only S_OK counts here, not every success code, so any other answer means that the feature has
  // no such limit.
  if (!manager || manager->GetFeatureAttributeValues(feature.c_str(), attribute, values) != S_OK || values.empty()) {
    return false;
  }
  const char* text = values.front().c_str();
  char* end = nullptr;
  // strtoll takes the leading number and ignores what follows: "400 %" gives 400. For "abc" it
  // leaves end at text, and the result is false although limit has been set to 0, so callers must
  // test the result before they use limit.
  limit = std::strtoll(text, &end, 10);
  return end != text;
}

template <class Target, class Call>
bool ForwardBool(Target* target, Call call) {
  // The bool counterpart of Forward: a missing collaborator and a refusal by the collaborator both
  // read as false, and the caller cannot tell them apart.
  return target && call(*target);
}

}  // namespace

// ---------------------------------------------------------------------------
// Collaborators
// ---------------------------------------------------------------------------

void CDataMgr::SetPsCoreHelper(IPrintCoreHelperPS* helper) {
  // The helper is not kept here. If there is no manager yet, the call has no effect and must be
  // made again once there is one; the same holds for the other setters of this group that pass
  // through manager_.
  if (manager_) manager_->SetPsCoreHelper(helper);
}

void CDataMgr::SetCoreUIHelper(IPrintCoreUI2* helper, POEMUIOBJ object) {
  // Helper and object are kept as a pair because SetPSMemory needs both for its call to the core.
  // They are stored here, not in the manager, so this setter works without one.
  core_ui_ = helper;
  core_ui_object_ = object;
}

void CDataMgr::SetUniCoreHelper(IPrintCoreHelperUni* helper) {
  if (manager_) manager_->SetUniCoreHelper(helper);
}

void CDataMgr::SetDescription(CDeviceDescription_PlugIn* description) {
  if (manager_) manager_->SetDescription(description);
}

void CDataMgr::SetPublicDevmode(DEVMODEW* devmode) {
  if (manager_) manager_->SetPublicDevmode(devmode);
}

void CDataMgr::SetPrivateDevmode(BYTE* private_devmode) {
  if (manager_) manager_->SetPrivateDevmode(private_devmode);
}

// ---------------------------------------------------------------------------
// Current options
// ---------------------------------------------------------------------------

HRESULT CDataMgr::GetCurrentValue(const std::string& feature, BYTE* buffer, DWORD* size) {
  // This answers with raw bytes in the caller's buffer; the three getters after it give the option
  // as wide text, number or narrow text.
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetOptionBuffer(feature, buffer, size); });
}

HRESULT CDataMgr::GetCurrentOptionW(const char* feature, std::u16string& option) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetOptionW(feature, option); });
}

HRESULT CDataMgr::GetCurrentOptionInt(const char* feature, int& value) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetOptionInt(feature, value); });
}

HRESULT CDataMgr::GetCurrentOption(const std::string& feature, std::string& option) {
  if (!manager_) return E_FAIL;
  std::string current;
  const HRESULT hr = manager_->GetOptionString(feature, current);
  // The manager fills a local string, and the caller's option is replaced only on success. After a
  // failure it still holds its old value, so a caller can preset a default.
  if (SUCCEEDED(hr)) option = std::move(current);
  return hr;
}

HRESULT CDataMgr::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature, const char** option) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetOptionFromDevmode(devmode, size, feature, option); });
}

HRESULT CDataMgr::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                             DWORD count, DWORD* pairs_written, DWORD* result) {
  // Only the first pair decides; the others of such a call go nowhere.
  if (pairs && count > 0 && pairs[0].pszFeature && std::strcmp(pairs[0].pszFeature, kUsedPSMemory) == 0) {
    // A null option is sent as an empty value. The call ends here, so devmode and the conflict
    // flag play no part and pairs_written is not set; only result is passed on.
    return SetPSMemory(pairs[0].pszOption ? pairs[0].pszOption : "", result);
  }
  return Forward(manager_, [&](IDeviceModelMgr& m) {
    return m.SetOptions(devmode, size, resolve_conflicts, pairs, count, pairs_written, result);
  });
}

HRESULT CDataMgr::SetCurrentValue(const std::string& feature, const BYTE* data, DWORD size) {
  // The byte, wide-text and integer setters hand each feature to the manager. The redirect of
  // UsedPSMemory to the core belongs to the setters that take feature and option as narrow text.
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.SetOptionBuffer(feature, data, size); });
}

HRESULT CDataMgr::SetCurrentOptionW(const char* feature, const std::u16string& option) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.SetOptionW(feature, option); });
}

HRESULT CDataMgr::SetCurrentOptionInt(const char* feature, int value) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.SetOptionInt(feature, value); });
}

HRESULT CDataMgr::SetCurrentOption(const std::string& feature, const std::string& option) {
  if (feature == kUsedPSMemory) {
    // The core call needs somewhere to put its result word, but this signature has no place for
    // it. The caller sees only the HRESULT.
    DWORD unread = 0;
    return SetPSMemory(option, &unread);
  }
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.SetOptionString(feature, option); });
}

HRESULT CDataMgr::SetOptionPair(const PRINT_FEATURE_OPTION& pair, DWORD* result) {
  // The null test must come before strcmp, which may not be given a null pointer. A pair without a
  // feature name goes on to the manager, which decides what to answer.
  if (pair.pszFeature && std::strcmp(pair.pszFeature, kUsedPSMemory) == 0) {
    return SetPSMemory(pair.pszOption ? pair.pszOption : "", result);
  }
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.SetOptionPair(pair, result); });
}

HRESULT CDataMgr::SetOption(const char* feature, const char* option, DWORD* result) {
  // Same split as SetOptionPair, for a feature and option passed as separate texts.
  if (feature && std::strcmp(feature, kUsedPSMemory) == 0) return SetPSMemory(option ? option : "", result);
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.SetOption(feature, option, result); });
}

HRESULT CDataMgr::SetPSMemory(const std::string& value, DWORD* result) {
  // This depends on the core helper alone: it can succeed without a manager, and it fails without
  // the helper even when a manager is present.
  if (!core_ui_) return E_FAIL;
  // "%PSMemory" NUL value NUL NUL: the buffer takes the value's length.
  std::string buffer(kPSMemory, sizeof(kPSMemory));
  buffer += value;
  // One NUL ends the value and the second ends the whole list, as a multi-string needs. For the
  // value "4096" the buffer is 10 + 4 + 2 = 16 bytes.
  buffer.append(2, '\0');
  // The length passed includes the NULs. With the keep-conflict flag the core stores the value
  // without resolving conflicts with other options, and reports the outcome through result.
  return core_ui_->SetOptions(core_ui_object_, SETOPTIONS_FLAG_KEEP_CONFLICT, buffer.data(),
                              static_cast<DWORD>(buffer.size()), result);
}

// ---------------------------------------------------------------------------
// Option changes through the constraint engine
// ---------------------------------------------------------------------------

bool CDataMgr::ChangeOptionWithConstraints(const std::string& feature, const std::string& option, ICstHandler* handler,
                                           CCstMessageCreator* creator) {
  // The handler is the caller's argument, not constraints_, so the change is judged by the handler
  // given even if this object holds another or none.
  if (!manager_ || !handler) return false;
  CWhyCstInfo why;
  // The handler picks the action that fits this change, and a null action means that nothing is
  // done and the answer is false. The same why object goes to CreateAction and then to Execute, so
  // it has to live until the action has run.
  const std::unique_ptr<CConstraintAction> action = handler->CreateAction(feature, option, why);
  return action && action->Execute(feature, option, manager_, why, handler, creator);
}

bool CDataMgr::SolveOptionChange(const std::string& feature, const std::string& option, ICstHandler* handler) {
  if (!manager_ || !handler) return false;
  CWhyCstInfo why;
  const std::unique_ptr<CConstraintAction> action = handler->CreateAction(feature, option, why);
  // Solve receives neither the why object nor a message creator, which is how this path differs
  // from ChangeOptionWithConstraints.
  return action && action->Solve(feature, option, manager_, handler);
}

std::u16string CDataMgr::StringLibraryName() {
  std::u16string library;
  // The result is not tested on purpose of the fallback: without a layout handler the name simply
  // stays empty, and the message creator is built with that.
  GetResourceDllName(u"String", library);
  return library;
}

bool CDataMgr::ChangeOptionInteractive(const std::string& feature, const std::string& option, ICstHandler* handler,
                                       HWND parent) {
  // The creator lives on the stack for this one change. It is built with this object, the string
  // library's name and the parent window, so all three must stay valid until the call returns.
  CCstMessageCreator creator(this, StringLibraryName(), parent);
  return ChangeOptionWithConstraints(feature, option, handler, &creator);
}

bool CDataMgr::IsInValueRange(const std::string& feature, int value) {
  long long limit = 0;
  // Both ends belong to the range, and a limit that cannot be read does not bound it. With a
  // minimum of 25 and a maximum of 400, the values 25 and 400 pass while 24 and 401 do not.
  if (ReadValueLimit(manager_, feature, "*MinValue:", limit) && value < limit) return false;
  // limit is reused for the maximum; the || reads it only when the second read succeeded, so the
  // minimum can never be mistaken for it. Without a manager neither limit is found and any value
  // passes here, but the change itself then fails for want of a manager.
  return !ReadValueLimit(manager_, feature, "*MaxValue:", limit) || value <= limit;
}

bool CDataMgr::ChangeOptionIntWithConstraints(const std::string& feature, int value, ICstHandler* handler,
                                              CCstMessageCreator* creator) {
  // A number outside the feature's range is never stored; the caller tells
  // the user.
  if (!IsInValueRange(feature, value)) return false;
  // The constraint engine compares options as text, so the number is passed in decimal: 150
  // becomes "150".
  return ChangeOptionWithConstraints(feature, std::to_string(value), handler, creator);
}

bool CDataMgr::ChangeOptionIntInteractive(const std::string& feature, int value, ICstHandler* handler, HWND parent) {
  CCstMessageCreator creator(this, StringLibraryName(), parent);
  // The range check runs before any action is created, so for a number out of range the message
  // creator is not used and false is the only sign.
  return ChangeOptionIntWithConstraints(feature, value, handler, &creator);
}

// ---------------------------------------------------------------------------
// Feature and option lists
// ---------------------------------------------------------------------------

HRESULT CDataMgr::GetFeatureNames(std::vector<std::string>& names) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetFeatureNames(names); });
}

HRESULT CDataMgr::GetFeatureNameList(std::list<std::string>& names) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetFeatureNameList(names); });
}

HRESULT CDataMgr::EnumFeatures(const char* const** features, DWORD* count) {
  // Unlike the container forms above, this passes out a pointer to an array. Nothing is copied
  // here, so the array lasts only as long as the manager keeps it.
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.EnumFeatures(features, count); });
}

HRESULT CDataMgr::GetOptionNames(const std::string& feature, std::vector<std::string>& options, DWORD flags) {
  // The flags go to the manager unread, for the vector form and for the list form alike.
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetOptionNames(feature, options, flags); });
}

HRESULT CDataMgr::GetOptionNameList(const std::string& feature, std::list<std::string>& options, DWORD flags) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetOptionNameList(feature, options, flags); });
}

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------

HRESULT CDataMgr::GetGlobalAttributeString(const std::string& attribute, std::string& value) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetGlobalAttributeString(attribute, value); });
}

HRESULT CDataMgr::GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetGlobalAttribute(attribute, type, data, size); });
}

HRESULT CDataMgr::GetDescriptionAttribute(const char* keyword, CDDAttribute& out) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetDescriptionAttribute(keyword, out); });
}

HRESULT CDataMgr::GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                      std::vector<std::string>& values) {
  // Image attributes must be caught before the plain forward. Their answer is a pair, first the
  // key and then the image with its macro evaluated, where the manager's values would still hold
  // the macro text.
  if (IsFeatureImageAttribute(attribute)) return ResolveFeatureImageAttribute(feature, attribute, values);
  return Forward(manager_,
                 [&](IDeviceModelMgr& m) { return m.GetFeatureAttributeValues(feature.c_str(), attribute, values); });
}

HRESULT CDataMgr::GetFeatureAttributeData(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                                          DWORD* size) {
  // The raw form has no image handling: an "@" macro in the data comes back unevaluated. Use
  // GetFeatureAttribute for a usable image name.
  return Forward(manager_,
                 [&](IDeviceModelMgr& m) { return m.GetFeatureAttribute(feature, attribute, type, data, size); });
}

HRESULT CDataMgr::GetOptionAttribute(const std::string& feature, const std::string& option,
                                     const std::string& attribute, std::vector<std::string>& values) {
  // Here "*Icon:" is resolved too, besides the two bitmap attributes.
  if (IsOptionImageAttribute(attribute)) return ResolveOptionImageAttribute(feature, option, attribute, values);
  return Forward(manager_, [&](IDeviceModelMgr& m) {
    return m.GetOptionAttributeValues(feature.c_str(), option.c_str(), attribute, values);
  });
}

HRESULT CDataMgr::GetOptionAttributeData(const char* feature, const char* option, const char* attribute, DWORD* type,
                                         const BYTE** data, DWORD* size) {
  return Forward(manager_, [&](IDeviceModelMgr& m) {
    // As with the raw feature form, a "key=image" text comes back whole and its macro unevaluated.
    return m.GetOptionAttribute(feature, option, attribute, type, data, size, 0);
  });
}

std::string CDataMgr::ResolveImage(const std::string& image) {
  // Only a text that starts with "@" is a macro. Plain names, and macros when there is no
  // constraint handler to evaluate them, come back as they are.
  if (!image.starts_with("@") || !constraints_) return image;
  std::vector<std::string> results;
  // A macro that fails or yields nothing falls back to its own text, so the caller gets an "@"
  // name and not an empty one. If it yields several results, the first is taken.
  if (!constraints_->EvaluateMacro(image, std::string(), results) || results.empty()) return image;
  return results.front();
}

HRESULT CDataMgr::ResolveFeatureImageAttribute(const std::string& feature, const std::string& attribute,
                                               std::vector<std::string>& values) {
  if (!manager_) return E_FAIL;
  std::vector<std::string> found;
  const HRESULT hr = manager_->GetFeatureAttributeValues(feature.c_str(), attribute, found);
  if (FAILED(hr)) return hr;
  // The key and the image are separate values here, so two are needed; further ones are ignored.
  if (found.size() < 2) return E_FAIL;
  // The pair is appended, so values already in the list stay in front of it. The checks come
  // first, which leaves the list untouched on failure.
  values.push_back(found[0]);
  values.push_back(ResolveImage(found[1]));
  return S_OK;
}

HRESULT CDataMgr::ResolveOptionImageAttribute(const std::string& feature, const std::string& option,
                                              const std::string& attribute, std::vector<std::string>& values) {
  if (!manager_) return E_FAIL;
  std::vector<std::string> found;
  const HRESULT hr = manager_->GetOptionAttributeValues(feature.c_str(), option.c_str(), attribute, found);
  if (FAILED(hr)) return hr;
  // For an option, key and image share one value, so exactly one is accepted; none or several is a
  // failure.
  if (found.size() != 1) return E_FAIL;
  const std::string& value = found.front();
  // The first "=" divides the text: "Tray=@Pic" gives the key "Tray" and the image "@Pic", and
  // "a=b=c" gives "a" and "b=c". Without "=" the whole text serves as both key and image.
  const std::size_t equals = value.find('=');
  const std::string key = equals == std::string::npos ? value : value.substr(0, equals);
  const std::string image = equals == std::string::npos ? value : value.substr(equals + 1);
  values.push_back(key);
  // Only the image is evaluated. The key keeps its literal text, even when the value has no "="
  // and is itself a macro.
  values.push_back(ResolveImage(image));
  return S_OK;
}

// ---------------------------------------------------------------------------
// Types and names
// ---------------------------------------------------------------------------

int CDataMgr::GetFeatureTypeString(const std::string& feature) {
  // The type queries have no error code: 0 is what a caller gets when there is no manager.
  return manager_ ? manager_->GetFeatureTypeString(feature) : 0;
}

int CDataMgr::GetFeatureType(const char* feature) { return manager_ ? manager_->GetFeatureType(feature) : 0; }

int CDataMgr::GetFeatureInputType(const std::string& feature) {
  return manager_ ? manager_->GetInputTypeString(feature) : 0;
}

int CDataMgr::GetInputType(const char* feature) { return manager_ ? manager_->GetInputType(feature) : 0; }

DWORD CDataMgr::HasOptionString(const std::string& feature, const std::string& option) {
  // The answer is the manager's option index, not a plain yes or no, and 0 also stands for a
  // missing manager.
  return manager_ ? manager_->GetOptionIndexString(feature, option) : 0;
}

DWORD CDataMgr::HasOption(const char* feature, const char* option) {
  return manager_ ? manager_->GetOptionIndex(feature, option) : 0;
}

bool CDataMgr::GetFeatureDisplayNameW(const std::string& feature, std::u16string& name) {
  // The wide-string forms copy the name out and answer with a bool; the forms with a WCHAR pointer
  // answer with an HRESULT and pass the manager's pointer on.
  return ForwardBool(manager_, [&](IDeviceModelMgr& m) { return m.GetFeatureDisplayNameW(feature, name); });
}

HRESULT CDataMgr::GetFeatureDisplayName(const char* feature, const WCHAR** name) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetFeatureDisplayName(feature, name); });
}

bool CDataMgr::GetOptionDisplayNameW(const std::string& feature, const std::string& option, std::u16string& name) {
  return ForwardBool(manager_, [&](IDeviceModelMgr& m) { return m.GetOptionDisplayNameW(feature, option, name, 0); });
}

HRESULT CDataMgr::GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetOptionDisplayName(feature, option, name, 0); });
}

// ---------------------------------------------------------------------------
// Settings as a whole
// ---------------------------------------------------------------------------

std::unique_ptr<std::map<std::string, std::string>> CDataMgr::GetCurrentSettings() {
  // The caller owns the returned map. It is null without a manager, so test it before use.
  return manager_ ? manager_->GetCurrentSettings() : nullptr;
}

void CDataMgr::ApplySettings(const std::map<std::string, std::string>& settings) {
  // The map goes to the manager in one call and not entry by entry through SetCurrentOption, so
  // neither the UsedPSMemory redirect nor the constraint actions of this class take part.
  if (manager_) manager_->ApplySettings(settings);
}

HRESULT CDataMgr::SaveSettings(HANDLE target, SettingsKind kind) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.SaveSettings(target, kind); });
}

void CDataMgr::LoadSettings(HANDLE target, SettingsKind kind, bool mark, bool reset_special_pages) {
  // There is no result to test, and without a manager the call loads nothing.
  if (manager_) manager_->LoadSettings(target, kind, mark, reset_special_pages);
}

void CDataMgr::SetPrinterHandle(HANDLE printer) {
  if (manager_) manager_->SetPrinterHandle(printer);
}

HANDLE CDataMgr::GetPrinterHandle() { return manager_ ? manager_->GetPrinterHandle() : nullptr; }

// Without a manager the settings count as not loaded.
bool CDataMgr::GetLoadMark() { return manager_ && manager_->IsSettingsLoaded(); }

// ---------------------------------------------------------------------------
// Fonts and the public devmode
// ---------------------------------------------------------------------------

HRESULT CDataMgr::GetFontSubstitution(const WCHAR* truetype_font, const WCHAR** device_font) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetFontSubstitution(truetype_font, device_font); });
}

HRESULT CDataMgr::SetFontSubstitution(const WCHAR* truetype_font, const WCHAR* device_font) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.SetFontSubstitution(truetype_font, device_font); });
}

// This is the pointer the manager gives, not a copy made here, and it is null without a manager.
DEVMODEW* CDataMgr::GetPublicDevmode() { return manager_ ? manager_->GetPublicDevmode() : nullptr; }

HRESULT CDataMgr::GetDeviceFonts(std::vector<std::string>& fonts) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetDeviceFonts(fonts); });
}

HRESULT CDataMgr::GetSubstFontNameId(const std::string& font, std::vector<std::u16string>& names) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetSubstFontNames(font, names); });
}

HRESULT CDataMgr::GetDeviceFontAttributeString(const char* font, const std::string& attribute,
                                               std::vector<std::string>& values) {
  return Forward(manager_, [&](IDeviceModelMgr& m) { return m.GetDeviceFontAttributeString(font, attribute, values); });
}

HRESULT CDataMgr::GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                         DWORD* size) {
  return Forward(manager_,
                 [&](IDeviceModelMgr& m) { return m.GetDeviceFontAttribute(font, attribute, type, data, size); });
}

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

bool CDataMgr::GetResourceDllList(std::list<std::string>& libraries) {
  // From here on the layout handler answers. These calls need no manager, and without a layout
  // handler the lists are left as they were.
  return ForwardBool(layout_, [&](ILayoutHandler& l) { return l.EnumResourceDllNames(libraries); });
}

bool CDataMgr::GetResourceDllName(const std::u16string& kind, std::u16string& library) {
  return ForwardBool(layout_, [&](ILayoutHandler& l) { return l.GetResourceDllName(kind, library); });
}

bool CDataMgr::EnumTopLevels(const std::string& list_name, std::list<std::string>& out) {
  return ForwardBool(layout_, [&](ILayoutHandler& l) { return l.EnumTopLevels(list_name, out); });
}

bool CDataMgr::EnumTabs(const std::string& list_name, std::list<std::string>& out) {
  return ForwardBool(layout_, [&](ILayoutHandler& l) { return l.EnumTabs(list_name, out); });
}

bool CDataMgr::CollectLayoutFeatures(const std::string& layout_item, std::list<std::string>& features, DWORD) {
  return ForwardBool(layout_, [&](ILayoutHandler& l) { return l.CollectLayoutFeatures(layout_item, features); });
}

bool CDataMgr::EnumLayout(const std::string& element, std::list<std::string>& items, bool description_order) {
  return ForwardBool(layout_, [&](ILayoutHandler& l) { return l.EnumLayout(element, items, description_order); });
}

bool CDataMgr::GetLayoutResource(const std::string& element, const std::string& kind, std::u16string& libraries,
                                 DWORD& id) {
  return ForwardBool(layout_, [&](ILayoutHandler& l) { return l.GetResource(element, kind, libraries, id); });
}

bool CDataMgr::GetLayoutFeature(const std::string& element, std::string& feature) {
  return ForwardBool(layout_, [&](ILayoutHandler& l) { return l.GetFeature(element, feature); });
}

bool CDataMgr::GetLayoutFeatures(const std::string& element, std::list<std::string>& features) {
  // This makes the same handler call as CollectLayoutFeatures, so for one element both give the
  // same list; GetLayoutFeature asks for a single name instead.
  return ForwardBool(layout_, [&](ILayoutHandler& l) { return l.CollectLayoutFeatures(element, features); });
}

DWORD CDataMgr::GetLayoutTypeID(const std::string& element) { return layout_ ? layout_->GetLayoutTypeID(element) : 0; }

std::string CDataMgr::GetLayoutAttrID(const std::string& element, const std::string& key) {
  // An empty string stands for a missing layout handler, as 0 does for the type and level queries
  // beside it.
  return layout_ ? layout_->GetLayoutAttrID(element, key) : std::string();
}

DWORD CDataMgr::GetLayoutLevel(const std::string& element) { return layout_ ? layout_->GetLayoutLevel(element) : 0; }

// ---------------------------------------------------------------------------
// Constraints
// ---------------------------------------------------------------------------

bool CDataMgr::GetFeaturesInfo(DEVMODEW* devmode, DWORD size, CCstFeaturesInfo& info) {
  // The queries of this group use the constraint handler held by this object, while the option
  // changes above use the one passed to them.
  return ForwardBool(constraints_, [&](ICstHandler& c) { return c.GetFeaturesInfo(devmode, size, info); });
}

bool CDataMgr::GetAllFeaturesInfo(CCstFeaturesInfo** info) {
  // The handler supplies the object and sets the caller's pointer, where GetFeaturesInfo fills an
  // object that the caller owns. Without a handler the pointer is not set, so check the result
  // first.
  return ForwardBool(constraints_, [&](ICstHandler& c) { return c.GetAllFeaturesInfo(info); });
}

bool CDataMgr::GetOptionsInfo(DEVMODEW* devmode, DWORD size, const std::string& feature, CCstOptionsInfo& info) {
  return ForwardBool(constraints_, [&](ICstHandler& c) { return c.GetOptionsInfo(devmode, size, feature, info); });
}

bool CDataMgr::CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                                   CWhyCstInfo& why) {
  return ForwardBool(constraints_,
                     [&](ICstHandler& c) { return c.CheckChangeAndClear(devmode, size, feature, option, why); });
}

bool CDataMgr::CheckChangeWithLog(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                                  CWhyCstInfo& why) {
  return ForwardBool(constraints_,
                     [&](ICstHandler& c) { return c.CheckChangeWithLog(devmode, size, feature, option, why); });
}

bool CDataMgr::FindFinalSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                                  CFinalSolutionsInfo& solutions) {
  // The Qvpf:: prefix is needed: inside the class the plain name finds this method, which hides
  // the free function that takes the handler as its first argument.
  return constraints_ && Qvpf::FindFinalSolutions(constraints_, devmode, size, feature, option, solutions);
}

void CDataMgr::RefreshFeaturesInfo() {
  if (constraints_) constraints_->RefreshFeaturesInfo();
}

int CDataMgr::GetConstraintKind(const char* feature) {
  // Without a handler each feature counts as unconstrained.
  return constraints_ ? constraints_->GetConstraintKind(feature) : kConstraintNone;
}

bool CDataMgr::EvaluateMacro(const std::string& expression, const std::string& feature, std::vector<std::string>& out) {
  return ForwardBool(constraints_, [&](ICstHandler& c) { return c.EvaluateMacro(expression, feature, out); });
}

// ---------------------------------------------------------------------------
// Resources
// ---------------------------------------------------------------------------

HMODULE CDataMgr::FindResourceModule(const std::u16string& libraries, UINT id, LPCWSTR type, WORD language) {
  // The caller chooses the language here; LoadResourceString below fixes it.
  return resources_ ? resources_->FindLibraryWithResource(libraries, id, type, language) : nullptr;
}

void CDataMgr::SetResourceFolder(const std::u16string& folder) {
  if (resources_) resources_->SetLibraryFolder(folder);
}

bool CDataMgr::GetString(UINT id, std::u16string& out) {
  // The description is fetched from the manager on each call, so a later SetDescription is
  // followed. Both collaborators are therefore needed, while GetStringFor takes the description
  // from its caller and needs no manager.
  return resources_ && manager_ && resources_->GetString(manager_->GetDescription(), id, out);
}

bool CDataMgr::GetStringFor(CDeviceDescription_PlugIn* description, UINT id, std::u16string& out) {
  return ForwardBool(resources_, [&](IResourceHandler& r) { return r.GetString(description, id, out); });
}

bool CDataMgr::LoadResourceString(const std::u16string& libraries, UINT id, std::u16string& out) {
  return ForwardBool(resources_, [&](IResourceHandler& r) {
    // The language is the user's current interface language, asked for on each call.
    return r.LoadStringFromDlls(libraries, id, out, GetUserDefaultUILanguage());
  });
}

}  // namespace Qvpf
