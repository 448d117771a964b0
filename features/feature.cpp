/*
 * Answers and changes one feature's settings by applying its customisation first and then calling
 * a hook that goes to the device models. The customisation is read once, in the constructor, and
 * later calls rely on it staying unchanged. Attributes and the option list come from the single
 * model of the feature's own kind, while the current option is read and written through the models
 * in turn until one succeeds. Answers are handed out as pointers, either into strings held by this
 * object or as the models gave them, so callers don't free them.
 */
#include "features/feature.h"

#include <algorithm>
#include <cstring>

#include "common/string_codec.h"
#include "constraints/constraint_macro.h"
#include "devmodel/device_model_container.h"
#include "devmodel/idevice_model_mgr.h"

namespace Qvpf {
namespace {

bool Is(const char* text, const char* wanted) { return text && std::strcmp(text, wanted) == 0; }

void SetIf(DWORD* out, DWORD value) {
  if (out) *out = value;
}

// Hands out the caller's text without copying it, so `text` must belong to something that outlives
// the answer, such as a member string. Each out pointer may be null.
void Answer(const char* text, DWORD type, DWORD size, DWORD* out_type, const BYTE** out_data, DWORD* out_size) {
  SetIf(out_type, type);
  if (out_data) *out_data = reinterpret_cast<const BYTE*>(text);
  SetIf(out_size, size);
}

// An answered text, bounded by its size.
std::string AnsweredText(const BYTE* data, DWORD size) {
  if (!data) return {};
  const char* text = reinterpret_cast<const char*>(data);
  // Stops at the first NUL or after `size` bytes, whichever comes first: "None" with size 5 gives
  // four characters, and a text without a terminator is not read past its end.
  return std::string(text, strnlen(text, size));
}

}  // namespace

CFeature::CFeature(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword, int model_kind,
                   int need_option_update)
    : container_(container),
      keyword_(keyword),
      model_kind_(model_kind),
      manager_(manager),
      need_option_update_(need_option_update) {
  LoadCustomizeInfo();
}

CFeature::~CFeature() = default;

CDeviceModel* CFeature::ModelOfKind(DWORD kind) const { return container_ ? container_->GetModel(kind) : nullptr; }

CDeviceModel* CFeature::Model() const {
  // A negative kind means the feature has no model of its own; without the test the cast would
  // turn it into a huge unsigned kind.
  return model_kind_ < 0 ? nullptr : ModelOfKind(static_cast<DWORD>(model_kind_));
}

// Runs while only the base's operations answer (the constructor), so the
// attribute readers are those of CFeature whatever the class.
void CFeature::LoadCustomizeInfo() {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // The flags are still 0 here, so the answer comes from the manager test or the model and not
  // from the members being filled. A driver that is not customised answers "None", which sets the
  // flags to 1 and ends the work at the test below.
  if (CFeature::GetFeatureAttribute("*CustomizeFlag:", &type, &data, &size) != S_OK) return;
  customize_.flag_text = AnsweredText(data, size);
  customize_.state.ParseFlag(customize_.flag_text);
  if (!customize_.state.HasCustomizedDefault()) return;

  // From here on the flags say that a customised default exists, so asking GetFeatureAttribute for
  // "DefaultOption" would return the still empty default_option. This name is safe to ask because
  // its fallback goes straight to ReadFeatureAttribute.
  if (CFeature::GetFeatureAttribute("*CustomizedDefault:", &type, &data, &size) < 0) return;
  customized_type_ = type;
  customized_size_ = size;
  std::string option = AnsweredText(data, size);

  DWORD security_type = 0;
  const BYTE* security = nullptr;
  DWORD security_size = 0;
  if (CFeature::ReadFeatureAttribute("*Security:", &security_type, &security, &security_size) == S_OK &&
      AnsweredText(security, security_size) == "Encrypt") {
    // The text is decoded once, here, so GetOption, SetOption and the attribute answers all work
    // with the plain option name.
    option = DecodeBase64AndUnscramble(option);
    // The answered size is that of the stored form; the decoded text has its
    // own length.
    customized_size_ = static_cast<DWORD>(option.size() + 1);
  }
  customize_.default_option = std::move(option);
}

// Tries the customisation held in memory first, then the model through ReadFeatureAttribute, and
// last the fallbacks for single names. The order matters: a customised "DefaultOption" must be
// answered before the model can give its own.
HRESULT CFeature::GetFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) {
  if (!name) return E_FAIL;
  const std::int32_t flags = customize_.state.GetFlags();
  const bool customize_flag = Is(name, "*CustomizeFlag:");

  if (Is(name, "DefaultOption") && customize_.state.HasCustomizedDefault()) {
    Answer(customize_.default_option.c_str(), customized_type_, customized_size_, type, data, size);
    return S_OK;
  }
  if (customize_flag) {
    // Non-zero flags mean that the text was recognised at construction, so it is repeated from
    // memory; the size counts the terminator, for example 10 for "NotChange".
    if (flags != 0) {
      Answer(customize_.flag_text.c_str(), kADT_ASCII, static_cast<DWORD>(customize_.flag_text.size() + 1), type, data,
             size);
      return S_OK;
    }
    // Without a manager, or with a driver that is not customised, the model is not asked at all,
    // so a flag in its data has no effect.
    if (!manager_ || !manager_->IsCustomizedDriver()) {
      Answer(none_text_.c_str(), kADT_ASCII, static_cast<DWORD>(none_text_.size() + 1), type, data, size);
      return S_OK;
    }
  }

  // The factory default is always the description's default option.
  const char* asked = Is(name, "*FactoryDefault:") ? "DefaultOption" : name;
  // "*FactoryDefault:" is renamed only after the customised "DefaultOption" was handled above, so
  // it still reaches the model's value on a customised feature.
  const HRESULT hr = ReadFeatureAttribute(asked, type, data, size);
  if (hr == S_OK) return S_OK;

  if (customize_flag) {
    Answer(none_text_.c_str(), kADT_ASCII, static_cast<DWORD>(none_text_.size() + 1), type, data, size);
    return S_OK;
  }
  // A customisation without its own default uses the description's.
  if (Is(name, "*CustomizedDefault:") && hr < 0) return ReadFeatureAttribute("DefaultOption", type, data, size);
  return hr;
}

HRESULT CFeature::GetOptions(const char* const** options, DWORD* count, DWORD) {
  if (!options || !count) return E_INVALIDARG;
  // The kept list holds the model's pointers, not copies of the texts. An empty result does not
  // count as built, so a feature without options loads and filters again on each call.
  if (options_.empty()) {
    const char* const* loaded = nullptr;
    DWORD loaded_count = 0;
    if (LoadOptionList(&loaded, &loaded_count) != S_OK) return E_FAIL;
    if (BuildOptionList(loaded, loaded_count, options_) != S_OK) return E_FAIL;
  }
  *options = options_.data();
  *count = static_cast<DWORD>(options_.size());
  return S_OK;
}

HRESULT CFeature::GetOptionBuffer(BYTE* buffer, DWORD* size) { return ReadOptionBuffer(buffer, size); }

HRESULT CFeature::GetOption(const char** option) {
  // The models are asked even when the feature is locked, because a failure must still reach the
  // caller; only a successful answer is replaced by the pinned default.
  const HRESULT hr = ReadOption(option);
  if (hr >= 0 && IsLocked() && option) {
    *option = customize_.default_option.c_str();
    return S_OK;
  }
  return hr;
}

HRESULT CFeature::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  const HRESULT hr = ReadOptionFromDevmode(devmode, size, option);
  if (hr >= 0 && IsLocked() && option) {
    *option = customize_.default_option.c_str();
    return S_OK;
  }
  return hr;
}

HRESULT CFeature::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                             DWORD count, DWORD* pairs_written, DWORD* result) {
  // The pinned option itself passes and is written normally. A null option text matches nothing
  // and is refused, while an empty request goes on to the models.
  if (IsLocked() && pairs && count != 0 && !Is(pairs[0].pszOption, customize_.default_option.c_str())) {
    return S_FALSE;
  }
  return WriteOptions(devmode, size, resolve_conflicts, pairs, count, pairs_written, result);
}

HRESULT CFeature::SetOptionBuffer(const BYTE* data, DWORD size) {
  if (IsLocked()) return E_FAIL;
  return WriteOptionBuffer(data, size);
}

HRESULT CFeature::SetOption(const char* option, DWORD* result) {
  // Names are compared by content and case, so a locked feature accepts its own default from any
  // buffer and refuses null.
  if (IsLocked() && !Is(option, customize_.default_option.c_str())) return S_FALSE;
  return WriteOption(option, result);
}

HRESULT CFeature::GetFeatureAttributeObject(const char*, CDDAttribute&) { return E_FAIL; }

HRESULT CFeature::GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data, DWORD* size,
                                     WORD) {
  // Only the model of this feature's own kind is asked, and the customisation plays no part in
  // option attributes.
  CDeviceModel* model = Model();
  if (!model) return E_FAIL;
  return model->GetOptionAttribute(keyword_, option, name, type, data, size);
}

bool CFeature::FindPaperSizeByName(const WCHAR*, DWORD*) { return false; }

HRESULT CFeature::GetOptionAttributeObject(const char*, const char*, CDDAttribute&) { return E_FAIL; }

int CFeature::GetFeatureType() { return kFeatureTypeNone; }

int CFeature::GetInputType() { return kInputTypeUnknown; }

const char* CFeature::GetKeyword() { return keyword_; }

HRESULT CFeature::ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) {
  // Answered from the object itself, so it works for a feature that has no model.
  if (Is(name, "NeedOptionUpdate")) return GetNeedOptionUpdate(type, data, size);
  CDeviceModel* model = Model();
  if (!model) return E_FAIL;
  return model->GetFeatureAttribute(keyword_, name, type, data, size);
}

HRESULT CFeature::ReadOptionBuffer(BYTE*, DWORD*) { return E_FAIL; }

HRESULT CFeature::ReadOption(const char** option) {
  // An answer other than S_OK, S_FALSE included, moves on to the next kind. If kind 0 fails and
  // kind 1 gives S_OK, kind 2 is not asked.
  return AskAllModels([&](CDeviceModel& model) { return model.GetOption(keyword_, option); });
}

HRESULT CFeature::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  return AskAllModels([&](CDeviceModel& model) { return model.GetOptionFromDevmode(devmode, size, keyword_, option); });
}

HRESULT CFeature::WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts, const PRINT_FEATURE_OPTION* pairs,
                               DWORD count, DWORD* pairs_written, DWORD* result) {
  // The models share the same out pointers, and the first S_OK ends the round, so a later model
  // does not see the request.
  return AskAllModels([&](CDeviceModel& model) {
    return model.SetOptions(devmode, size, resolve_conflicts, pairs, count, pairs_written, result);
  });
}

HRESULT CFeature::WriteOptionBuffer(const BYTE*, DWORD) { return E_FAIL; }

HRESULT CFeature::WriteOption(const char* option, DWORD* result) {
  // The pair only borrows both texts and lives for this call.
  const PRINT_FEATURE_OPTION pair{keyword_, option};
  return AskAllModels([&](CDeviceModel& model) { return model.SetOption(&pair, result); });
}

HRESULT CFeature::GetNeedOptionUpdate(DWORD* type, const BYTE** data, DWORD* size) {
  // BOOL answers are one byte: the low byte of the little-endian flag word.
  SetIf(type, kADT_BOOL);
  // Points at the member, so the answer is valid as long as the feature exists.
  if (data) *data = reinterpret_cast<const BYTE*>(&need_option_update_);
  SetIf(size, 1);
  return S_OK;
}

HRESULT CFeature::GetFeatureAttributeText(const char* name, const BYTE** data) {
  DWORD type = 0;
  DWORD size = 0;
  // Type and size are dropped, so the caller has only the pointer and must know the form of the
  // data.
  return ReadFeatureAttribute(name, &type, data, &size);
}

HRESULT CFeature::LoadOptionList(const char* const** options, DWORD* count) {
  CDeviceModel* model = Model();
  if (!model) return E_FAIL;
  return model->EnumOptions(keyword_, options, count);
}

bool CFeature::EvaluateOptionMacro(const std::string& name, std::vector<std::string>& listed) const {
  if (!manager_) return false;
  return EvaluateConstraintMacro(manager_->GetDescription(), manager_, "@CM_" + name, std::string(), listed);
}

HRESULT CFeature::FilterOptionsByMacro(const char* name, std::vector<const char*>& options) {
  std::vector<std::string> listed;
  // A macro that can't be evaluated leaves the list untouched, but one that runs and lists nothing
  // removes every option.
  if (!EvaluateOptionMacro(name ? name : "", listed)) return S_OK;
  std::erase_if(options, [&](const char* option) {
    return !option || std::find(listed.begin(), listed.end(), option) == listed.end();
  });
  return S_OK;
}

// Keeps the order of the input and skips null entries. A null array gives an empty list and still
// S_OK.
HRESULT CFeature::BuildOptionList(const char* const* options, DWORD count, std::vector<const char*>& out) {
  out.clear();
  if (!options) count = 0;
  std::vector<std::string> listed;
  const bool filtered = EvaluateOptionMacro(keyword_ ? keyword_ : "", listed);
  for (DWORD i = 0; i < count; ++i) {
    const char* option = options[i];
    if (!option) continue;
    if (filtered && std::find(listed.begin(), listed.end(), option) == listed.end()) continue;
    // Stores the input pointer and not the matching text in `listed`, which is destroyed on return
    // and would leave the kept list dangling.
    out.push_back(option);
  }
  return S_OK;
}

bool CFeature::IsDevmodeFieldSet(const DEVMODEW* devmode, DWORD size, DWORD mask) {
  CDeviceModel* model = ModelOfKind(2);
  if (!model) return false;
  const char* text = nullptr;
  if (model->GetOptionFromDevmode(devmode, size, "DMFields", &text) != S_OK || !text) return false;
  DWORD fields = 0;
  // Reads decimal digits up to the first other character; a text without leading digits gives 0,
  // so no bit is set. "258" builds 2, 25, 258, and with mask 2 the result is true, since 258 is
  // 256 + 2.
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) fields = fields * 10 + static_cast<DWORD>(*p - '0');
  return (fields & mask) != 0;
}

}  // namespace Qvpf
