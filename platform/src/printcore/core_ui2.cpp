// The stand-in IPrintCoreUI2: the core driver's user-interface helper over a
// stand-in core helper's own current settings.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com_object.h"
#include "platform/layer.h"
#include "platform/oemui.h"

namespace {

// Guards g_calls, which every CoreUI2 object in the process shares. Log, the reset callback and
// CoreUI2Calls each take it, so none of them may call another while holding it: std::mutex is not
// recursive.
std::mutex g_mutex;
std::vector<plat::CoreCall> g_calls;
plat::ResetRegistration g_reset("printcore.ui2", plat::ResetRank::kUserAndCom, [] {
  std::lock_guard lock(g_mutex);
  g_calls.clear();
});

// The arguments come by value, so the log keeps its own strings and never points into a caller's
// buffer.
void Log(const char* method, std::vector<std::string> args, HRESULT result) {
  std::lock_guard lock(g_mutex);
  plat::CoreCall call;
  call.method = method;
  call.args = std::move(args);
  call.result = result;
  g_calls.push_back(std::move(call));
}

// Reads a multi-string, a run of null-terminated texts closed by an empty one. "A\0B\0\0" with
// size 5 gives {"A", "B"}. Reading stops at size even without the closing null, and a null pointer
// gives an empty list.
std::vector<std::string> SplitMulti(PCSTR text, DWORD size) {
  std::vector<std::string> out;
  if (!text) return out;
  DWORD at = 0;
  while (at < size && text[at]) {
    std::string one;
    while (at < size && text[at]) one.push_back(text[at++]);
    // Steps over the terminator. If the last text ran to size without one, this goes one past
    // size, and the outer test on at ends the loop before text is read again.
    ++at;
    out.push_back(one);
  }
  return out;
}

// Writes the texts as a multi-string; E_OUTOFMEMORY with the size needed when
// the buffer is short.
HRESULT PutMulti(const std::vector<std::string>& texts, PSTR buffer, DWORD size, PDWORD needed) {
  std::string all;
  for (const auto& text : texts) {
    all += text;
    all.push_back('\0');
  }
  // The extra null closes the list: {"A", "BC"} takes 2 + 3 + 1 = 6 bytes, and an empty list takes
  // 1.
  all.push_back('\0');
  if (!needed) return E_POINTER;
  *needed = static_cast<DWORD>(all.size());
  // The size is already stored at this point, so a caller can pass a null buffer to learn it and
  // then call again. A short buffer is left untouched.
  if (!buffer || size < all.size()) return E_OUTOFMEMORY;
  std::memcpy(buffer, all.data(), all.size());
  return S_OK;
}

// Holds one reference on the core helper for its whole life and answers from that helper's current
// settings. The POEMUIOBJ arguments are ignored, and each interface call is logged with its
// result.
class CoreUI2 final : public plat::ComObject<IPrintCoreUI2, IID_IPrintCoreUI2> {
 public:
  explicit CoreUI2(IPrintCoreHelper* core) : core_(core) {
    if (core_) core_->AddRef();
  }

  HRESULT DrvGetDriverSetting(PVOID, PCSTR feature, PVOID, DWORD, PDWORD, PDWORD) override {
    // A std::string cannot be built from a null pointer, so missing names are logged as "(null)".
    Log("DrvGetDriverSetting", {feature ? feature : "(null)"}, E_NOTIMPL);
    return E_NOTIMPL;
  }
  HRESULT DrvUpgradeRegistrySetting(HANDLE, PCSTR feature, PCSTR option) override {
    Log("DrvUpgradeRegistrySetting", {feature ? feature : "(null)", option ? option : "(null)"}, E_NOTIMPL);
    return E_NOTIMPL;
  }
  HRESULT DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override {
    Log("DrvUpdateUISetting", {}, E_NOTIMPL);
    return E_NOTIMPL;
  }

  // Answers feature and option names in turn as one multi-string, for the requested features or,
  // with an empty request, for all that the helper lists.
  HRESULT GetOptions(POEMUIOBJ, DWORD, PCSTR requested, DWORD in_size, PSTR buffer, DWORD size,
                     PDWORD needed) override {
    std::vector<std::string> features = SplitMulti(requested, in_size);
    plat::CoreHelperControl* control = plat::CoreHelperControlOf(core_);
    if (!control) return Done("GetOptions", features, E_FAIL);
    if (features.empty()) features = control->Features();
    std::vector<std::string> pairs;
    for (const auto& feature : features) {
      auto option = control->CurrentOption(nullptr, 0, feature);
      // A feature with no current option drops out of the answer without failing the call, yet it
      // still appears in the logged arguments.
      if (!option) continue;
      pairs.push_back(feature);
      pairs.push_back(*option);
    }
    return Done("GetOptions", features, PutMulti(pairs, buffer, size, needed));
  }

  HRESULT SetOptions(POEMUIOBJ, DWORD flags, PCSTR buffer, DWORD in_size, PDWORD result) override {
    const std::vector<std::string> texts = SplitMulti(buffer, in_size);
    // The texts must pair up as feature, option; an odd count is refused before the core sees any
    // of them.
    if (!core_ || texts.size() % 2 != 0 || !result) return Done("SetOptions", texts, E_INVALIDARG);
    std::vector<PRINT_FEATURE_OPTION> pairs;
    // The pairs point into texts, which must stay alive and unchanged until the core call returns.
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2) pairs.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    DWORD written = 0;
    // Only the resolve-conflict bit of flags reaches the core. The count in written is dropped, as
    // this interface has no place for it.
    const HRESULT hr = core_->SetOptions(nullptr, 0, (flags & SETOPTIONS_FLAG_RESOLVE_CONFLICT) != 0, pairs.data(),
                                         static_cast<DWORD>(pairs.size()), &written, result);
    return Done("SetOptions", texts, hr);
  }

  HRESULT EnumConstrainedOptions(POEMUIOBJ, DWORD, PCSTR feature, PSTR, DWORD, PDWORD) override {
    return Done("EnumConstrainedOptions", {feature ? feature : "(null)"}, E_NOTIMPL);
  }
  HRESULT WhyConstrained(POEMUIOBJ, DWORD, PCSTR feature, PCSTR option, PSTR, DWORD, PDWORD) override {
    return Done("WhyConstrained", {feature ? feature : "(null)", option ? option : "(null)"}, E_NOTIMPL);
  }
  HRESULT GetGlobalAttribute(POEMUIOBJ, DWORD, PCSTR attribute, PDWORD, PBYTE, DWORD, PDWORD) override {
    return Done("GetGlobalAttribute", {attribute ? attribute : "(null)"}, E_NOTIMPL);
  }
  HRESULT GetFeatureAttribute(POEMUIOBJ, DWORD, PCSTR feature, PCSTR attribute, PDWORD, PBYTE, DWORD, PDWORD) override {
    return Done("GetFeatureAttribute", {feature ? feature : "(null)", attribute ? attribute : "(null)"}, E_NOTIMPL);
  }
  HRESULT GetOptionAttribute(POEMUIOBJ, DWORD, PCSTR feature, PCSTR option, PCSTR attribute, PDWORD, PBYTE, DWORD,
                             PDWORD) override {
    return Done("GetOptionAttribute",
                {feature ? feature : "(null)", option ? option : "(null)", attribute ? attribute : "(null)"},
                E_NOTIMPL);
  }
  HRESULT EnumFeatures(POEMUIOBJ, DWORD, PSTR list, DWORD size, PDWORD needed) override {
    plat::CoreHelperControl* control = plat::CoreHelperControlOf(core_);
    if (!control) return Done("EnumFeatures", {}, E_FAIL);
    return Done("EnumFeatures", {}, PutMulti(control->Features(), list, size, needed));
  }
  HRESULT EnumOptions(POEMUIOBJ, DWORD, PCSTR feature, PSTR list, DWORD size, PDWORD needed) override {
    plat::CoreHelperControl* control = plat::CoreHelperControlOf(core_);
    if (!control || !feature) return Done("EnumOptions", {feature ? feature : "(null)"}, E_INVALIDARG);
    const auto options = control->Options(feature);
    // A feature without options is reported as a bad argument, not as an empty list.
    if (options.empty()) return Done("EnumOptions", {feature}, E_INVALIDARG);
    return Done("EnumOptions", {feature}, PutMulti(options, list, size, needed));
  }
  HRESULT QuerySimulationSupport(HANDLE, DWORD, PBYTE, DWORD, PDWORD) override {
    return Done("QuerySimulationSupport", {}, E_NOTIMPL);
  }

 protected:
  ~CoreUI2() override {
    if (core_) core_->Release();
  }

 private:
  // Logs and passes the result through, so a return statement can do both. The work in its
  // arguments, such as PutMulti, has finished before the entry is added.
  static HRESULT Done(const char* method, std::vector<std::string> args, HRESULT result) {
    Log(method, std::move(args), result);
    return result;
  }
  IPrintCoreHelper* core_;
};

}  // namespace

namespace plat {

IPrintCoreUI2* CreateCoreUI2(IPrintCoreHelper* core) { return new CoreUI2(core); }

// Returns a copy made under the lock, so later calls or a reset do not change what the caller
// holds.
std::vector<CoreCall> CoreUI2Calls() {
  std::lock_guard lock(g_mutex);
  return g_calls;
}

}  // namespace plat
