/*
 * Converts text between the system's ANSI code page and UTF-16, and gives CDeviceModel its default
 * answers. Both conversions measure first, convert into a local buffer and move it to the caller
 * only on success, so a failed call leaves the output as it was. The defaults let a concrete model
 * override just the questions its source can answer. They touch no output, so callers set their
 * outputs beforehand and cannot take a success code as proof of an answer.
 */
#include "devmodel/device_model.h"

#include "platform/codepage.h"

namespace Qvpf {

bool LocaleMultiByteToWide(const char* text, std::u16string& out) {
  if (!text) return false;
  // The length -1 makes the count include the terminator: "A4" needs 3 units and ends with size 2,
  // while an empty text needs 1 and converts to an empty string with the answer true.
  const int needed = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (needed <= 0) return false;
  std::u16string buffer(static_cast<std::size_t>(needed), u'\0');
  if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, buffer.data(), needed) != needed) return false;
  buffer.resize(static_cast<std::size_t>(needed - 1));  // the terminator
  out = std::move(buffer);
  return true;
}

bool LocaleWideToMultiByte(const std::u16string& text, std::string& out) {
  // UTF-8 has no default character: it reports what does not encode itself.
  const bool utf8 = GetACP() == CP_UTF8;
  // The two ways to notice loss exclude each other: Windows refuses a used-default pointer for
  // UTF-8, where the flag makes a lone surrogate fail instead, and other ANSI code pages such as
  // 1252 do not take that flag.
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : 0;
  BOOL used_default = FALSE;
  BOOL* used = utf8 ? nullptr : &used_default;
  const int needed = WideCharToMultiByte(CP_ACP, flags, text.c_str(), -1, nullptr, 0, nullptr, used);
  if (needed <= 0 || used_default) return false;
  std::string buffer(static_cast<std::size_t>(needed), '\0');
  if (WideCharToMultiByte(CP_ACP, flags, text.c_str(), -1, buffer.data(), needed, nullptr, used) != needed ||
      used_default) {
    return false;
  }
  buffer.resize(static_cast<std::size_t>(needed - 1));  // the terminator
  out = std::move(buffer);
  return true;
}

HRESULT CDeviceModel::EnumFeatureNodes(std::vector<NodeHandle>&) { return 0; }
HRESULT CDeviceModel::Reserved1() { return 0; }
// A caller that starts with a null list and a count of 0 reads this success as an empty list.
HRESULT CDeviceModel::EnumFeatures(const char* const**, DWORD*) { return 0; }
HRESULT CDeviceModel::EnumOptionsOfNode(const NodeHandle*, const char* const**, DWORD*) { return 0; }
HRESULT CDeviceModel::EnumOptions(const char*, const char* const**, DWORD*) { return 0; }
HRESULT CDeviceModel::GetFontSubstitution(const WCHAR*, const WCHAR**) { return 0; }
HRESULT CDeviceModel::GetBinaryOption(const char*, BYTE*, DWORD*) { return 0; }
HRESULT CDeviceModel::GetOption(const char*, const char**) { return 0; }
HRESULT CDeviceModel::GetOptionFromDevmode(const DEVMODEW*, DWORD, const char*, const char**) { return 0; }
HRESULT CDeviceModel::SetFontSubstitution(const WCHAR*, const WCHAR*) { return 0; }
HRESULT CDeviceModel::SetBinaryOption(const char*, const BYTE*, DWORD) { return 0; }
HRESULT CDeviceModel::SetOption(const PRINT_FEATURE_OPTION*, DWORD*) { return 0; }
HRESULT CDeviceModel::SetOptionInDevmode(DEVMODEW*, DWORD, const PRINT_FEATURE_OPTION*, DWORD*) { return 0; }
HRESULT CDeviceModel::SetOptions(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, DWORD*, DWORD*) {
  return 0;
}
HRESULT CDeviceModel::GetFeatureAttributeOfNode(const NodeHandle*, const char*, DWORD*, const BYTE**, DWORD*) {
  return 0;
}
HRESULT CDeviceModel::GetFeatureAttribute(const char*, const char*, DWORD*, const BYTE**, DWORD*) { return 0; }
HRESULT CDeviceModel::GetGlobalAttribute(const char*, DWORD*, const BYTE**, DWORD*) { return 0; }
HRESULT CDeviceModel::GetOptionAttributeOfNode(const NodeHandle*, const char*, const char*, DWORD*, const BYTE**,
                                               DWORD*, WORD) {
  return 0;
}
HRESULT CDeviceModel::GetOptionAttribute(const char*, const char*, const char*, DWORD*, const BYTE**, DWORD*) {
  return 0;
}
HRESULT CDeviceModel::Reserved2() { return 0; }
// Unlike the plain attribute calls above, these fail, so a caller can tell that the CDDAttribute
// was not filled.
HRESULT CDeviceModel::GetGlobalAttributeObject(const char*, CDDAttribute&) { return E_FAIL; }
HRESULT CDeviceModel::GetNodeAttributeObject(const NodeHandle*, const char*, CDDAttribute&) { return E_FAIL; }
HRESULT CDeviceModel::GetFeatureAttributeObject(const char*, const char*, CDDAttribute&) { return E_FAIL; }
HRESULT CDeviceModel::GetOptionAttributeObjectOfNode(const NodeHandle*, const char*, const char*, CDDAttribute&) {
  return E_FAIL;
}
HRESULT CDeviceModel::GetOptionAttributeObject(const char*, const char*, const char*, CDDAttribute&) { return E_FAIL; }
HRESULT CDeviceModel::SaveSettings(HANDLE, SettingsKind) { return S_OK; }
void CDeviceModel::LoadSettings(HANDLE, SettingsKind) {}
void CDeviceModel::SetPublicDevmode(DEVMODEW*) {}
void CDeviceModel::AttachPrivateDevmode(BYTE*) {}
// The empty setters let CDeviceModelContainer hand a new source to a model without knowing its
// concrete type.
void CDeviceModel::SetPsCoreHelper(IPrintCoreHelperPS*) {}
void CDeviceModel::SetUniCoreHelper(IPrintCoreHelperUni*) {}
void CDeviceModel::SaveOptionsToUserKey(HANDLE, std::u16string, DWORD) {}
void CDeviceModel::LoadOptionsFromUserKey(HANDLE, std::u16string, DWORD) {}
// Device fonts fail instead of answering an empty success, so the untouched list and count are not
// to be read.
HRESULT CDeviceModel::EnumDeviceFonts(const char* const**, DWORD*) { return E_FAIL; }
HRESULT CDeviceModel::Reserved3() { return E_FAIL; }
HRESULT CDeviceModel::GetDeviceFontAttribute(const char*, const char*, DWORD*, const BYTE**, DWORD*) { return E_FAIL; }
HRESULT CDeviceModel::GetDeviceFontAttributeObject(const char*, const char*, CDDAttribute&) { return E_FAIL; }
int CDeviceModel::QueryStoreFeature(SettingsStore, const char*) { return kStoreFeatureAbsent; }

}  // namespace Qvpf
