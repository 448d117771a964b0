// libFuzzer target of the core drivers' stand-ins: a PPD read by the
// PostScript core (through libcups), or a Unidrv table (the layer's JSON
// format) read by the Unidrv core.  An input that begins with "{" is a table.
//
// What the core accepts is walked as the plug-ins use it: every feature with
// its options, current options in the core's own settings and in a devmode of
// its own, every option set (with and without resolving conflicts), the
// constraints, the attributes and the font substitutions.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_util.h"
#include "platform/printcore.h"

namespace {

void TouchAttribute(HRESULT result, const BYTE* data, DWORD size) {
  if (result != S_OK || !data) return;
  volatile BYTE sum = 0;
  for (DWORD i = 0; i < size; ++i) sum = static_cast<BYTE>(sum + data[i]);
}

void WalkPostScript(IPrintCoreHelperPS* ps, const char* feature, const char* const* options, DWORD count) {
  DWORD type = 0, size = 0;
  PBYTE data = nullptr;
  for (const char* attribute : {"DisplayName", "DefaultOption", "OpenUIType", "OpenGroupType", "OrderDependencyValue",
                                "OrderDependencySection", "Unknown"}) {
    TouchAttribute(ps->GetFeatureAttribute(feature, attribute, &type, &data, &size), data, size);
  }
  for (DWORD i = 0; i < count; ++i) {
    for (const char* attribute :
         {"DisplayName", "Invocation", "PaperDimension", "ImageableArea", "ParamCustomPageSize", "Unknown"}) {
      TouchAttribute(ps->GetOptionAttribute(feature, options[i], attribute, &type, &data, &size), data, size);
    }
  }
}

void Walk(IPrintCoreHelper* core, IPrintCoreHelperPS* ps) {
  plat::CoreHelperControl& control = *plat::CoreHelperControlOf(core);
  std::vector<BYTE> devmode_bytes = control.MakeDevmode(16);
  auto* devmode = reinterpret_cast<DEVMODEW*>(devmode_bytes.data());
  const auto devmode_size = static_cast<DWORD>(devmode_bytes.size());

  PCSTR* features = nullptr;
  DWORD feature_count = 0;
  if (core->EnumFeatures(&features, &feature_count) != S_OK) return;
  // The lists outlive later calls: keep the keywords as they were answered.
  const std::vector<std::string> keywords(features, features + feature_count);
  if (features[feature_count] != nullptr) __builtin_trap();
  for (const std::string& keyword : keywords) {
    const char* feature = keyword.c_str();
    PCSTR* options = nullptr;
    DWORD option_count = 0;
    if (core->EnumOptions(feature, &options, &option_count) != S_OK) continue;
    if (options[option_count] != nullptr) __builtin_trap();
    PCSTR current = nullptr;
    core->GetOption(nullptr, 0, feature, &current);
    core->GetOption(devmode, devmode_size, feature, &current);
    for (DWORD i = 0; i < option_count && i < 16; ++i) {
      const PRINT_FEATURE_OPTION pair{feature, options[i]};
      DWORD written = 0, result = 0;
      core->SetOptions(devmode, devmode_size, i % 2 == 0, &pair, 1, &written, &result);
      core->SetOptions(nullptr, 0, i % 2 == 1, &pair, 1, &written, &result);
      const PRINT_FEATURE_OPTION* why = nullptr;
      DWORD why_count = 0;
      core->WhyConstrained(devmode, devmode_size, feature, options[i], &why, &why_count);
    }
    PCSTR* constrained = nullptr;
    DWORD constrained_count = 0;
    core->EnumConstrainedOptions(devmode, devmode_size, feature, &constrained, &constrained_count);
    if (ps) WalkPostScript(ps, feature, options, option_count);
  }
  if (ps) {
    DWORD type = 0, size = 0;
    PBYTE names = nullptr;
    if (ps->GetGlobalAttribute(nullptr, &type, &names, &size) == S_OK && names && size > 0) {
      // Each name with its NUL, one more NUL at the end.
      if (names[size - 1] != 0) __builtin_trap();
      const std::string list(reinterpret_cast<const char*>(names), size);
      for (std::size_t at = 0; at < list.size() && list[at] != '\0'; at = list.find('\0', at) + 1) {
        const std::string name = list.substr(at, list.find('\0', at) - at);
        PBYTE data = nullptr;
        TouchAttribute(ps->GetGlobalAttribute(name.c_str(), &type, &data, &size), data, size);
      }
    }
  }
  PCWSTR device_font = nullptr;
  for (const char16_t* font : {u"Arial", u"Times New Roman", u"Courier New", u"Symbol"}) {
    if (core->GetFontSubstitution(font, &device_font) == S_OK && device_font) {
      core->SetFontSubstitution(font, device_font);
      core->SetFontSubstitution(font, nullptr);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (!text.empty() && text.front() == '{') {
    IPrintCoreHelperUni* uni = plat::CreateUniCoreHelperFromJson(text, &error);
    if (!uni) return 0;
    Walk(uni, nullptr);
    uni->Release();
  } else {
    IPrintCoreHelperPS* ps = plat::CreatePsCoreHelperFromText(text, &error);
    if (!ps) return 0;
    Walk(ps, ps);
    ps->Release();
  }
  return 0;
}
