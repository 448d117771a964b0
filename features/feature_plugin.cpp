/*
 * Routes the reads and writes of a printer feature either to the core driver's model or to the
 * base class, depending on whether the constructor found a core keyword for it. The constructor
 * reads that keyword from the feature's description node and then fills the option map; later
 * calls test the keyword and take the mapped or the plain path. On the mapped path an option
 * keyword is translated on its way to the core and back again on its way out. Option lists are
 * built on first request and kept in the object as borrowed text pointers.
 */
#include "features/feature_plugin.h"

#include <algorithm>
#include <cstring>

#include "devmodel/device_model_container.h"
#include "devmodel/idevice_model_mgr.h"

namespace Qvpf {
namespace {

bool Is(const BYTE* data, const char* wanted) {
  return data && std::strcmp(reinterpret_cast<const char*>(data), wanted) == 0;
}

// The size bounds the search for a terminator, so a text that fills its data without one is not
// read past its end. A terminator inside the size ends the text: the bytes 'A', 'B', 0, 0 with
// size 4 give "AB".
std::string AnsweredText(const BYTE* data, DWORD size) {
  if (!data) return {};
  const char* text = reinterpret_cast<const char*>(data);
  return std::string(text, strnlen(text, size));
}

}  // namespace

CFeature_PlugIn::CFeature_PlugIn(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                                 const NodeHandle& node, int need_option_update)
    : CFeature(manager, container, keyword, 0, need_option_update), node_(node) {
  // Without a plug-in model, or without the mapping key on the node, the core keyword stays empty
  // and the object is unmapped from then on.
  if (CDeviceModel* plugin = PlugInModel()) {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (plugin->GetFeatureAttributeOfNode(&node_, MappingKey(), &type, &data, &size) == S_OK) {
      core_keyword_ = AnsweredText(data, size);
    }
  }
  // Must follow the keyword lookup, since only a mapped feature needs the option map. Called from
  // a constructor, this runs this class's LoadOptions even if a derived class overrides it.
  if (!core_keyword_.empty()) LoadOptions();
}

CFeature_PlugIn::~CFeature_PlugIn() = default;

const char* CFeature_PlugIn::MappingKey() const {
  return Container() && Container()->IsGpd() ? "*GPDKeywordMap:" : "*PPDKeywordMap:";
}

HRESULT CFeature_PlugIn::GetFeatureAttributeObject(const char* key, CDDAttribute& out) {
  CDeviceModel* plugin = PlugInModel();
  if (!plugin) return E_FAIL;
  return plugin->GetNodeAttributeObject(&node_, key, out);
}

HRESULT CFeature_PlugIn::GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data,
                                            DWORD* size, WORD language) {
  HRESULT hr = E_FAIL;
  if (CDeviceModel* plugin = PlugInModel()) {
    hr = plugin->GetOptionAttributeOfNode(&node_, option, name, type, data, size, language);
    if (hr == S_OK) return S_OK;
  }
  CDeviceModel* core = CoreModel();
  // The description has the first word; the core is asked only after it fails. MapOptionToCore's
  // answer can be ignored because an option without a mapping is passed on under its own keyword.
  // The language is not passed to the core.
  if (IsMapped() && core && option) {
    std::string core_option;
    MapOptionToCore(option, core_option);
    return core->GetOptionAttribute(core_keyword_.c_str(), core_option.c_str(), name, type, data, size);
  }
  return hr;
}

HRESULT CFeature_PlugIn::GetOptionAttributeObject(const char* option, const char* key, CDDAttribute& out) {
  CDeviceModel* plugin = PlugInModel();
  if (!plugin) return E_FAIL;
  return plugin->GetOptionAttributeObjectOfNode(&node_, option, key, out);
}

int CFeature_PlugIn::GetFeatureType() {
  const BYTE* text = nullptr;
  if (GetFeatureAttributeText("*Featuretype:", &text) != S_OK) return kFeatureTypeDocument;
  return Is(text, "PRINTER_PROPERTY") ? kFeatureTypePrinter : kFeatureTypeDocument;
}

int CFeature_PlugIn::GetInputType() {
  const BYTE* text = nullptr;
  if (GetFeatureAttributeText("*InputType:", &text) == S_OK) {
    if (Is(text, "Integer")) return kInputTypeInteger;
    if (Is(text, "Text")) return kInputTypeText;
    return kInputTypePickOne;
  }
  // Only the presence of the key counts here; its text is not looked at.
  return GetFeatureAttributeText("*Action:", &text) == S_OK ? kInputTypeAction : kInputTypePickOne;
}

HRESULT CFeature_PlugIn::ReadFeatureAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) {
  // Answered before the model is fetched, so this name works without a plug-in model.
  if (name && std::strcmp(name, "NeedOptionUpdate") == 0) return GetNeedOptionUpdate(type, data, size);
  CDeviceModel* plugin = PlugInModel();
  if (!plugin) return E_FAIL;
  return plugin->GetFeatureAttributeOfNode(&node_, name, type, data, size);
}

HRESULT CFeature_PlugIn::ReadOptionBuffer(BYTE* buffer, DWORD* size) {
  CDeviceModel* plugin = PlugInModel();
  if (!plugin) return E_FAIL;
  // Binary values go to the plug-in model under the feature's own keyword, even when the feature
  // is mapped.
  return plugin->GetBinaryOption(GetKeyword(), buffer, size);
}

HRESULT CFeature_PlugIn::ReadOption(const char** option) {
  if (!IsMapped()) return CFeature::ReadOption(option);
  CDeviceModel* core = CoreModel();
  if (!core) return E_FAIL;
  const HRESULT hr = core->GetOption(core_keyword_.c_str(), option);
  // A core option that no plug-in option maps to is handed out under the core's keyword, so the
  // translation's result does not affect the return value.
  if (hr == S_OK) MapOptionFromCore(option);
  return hr;
}

HRESULT CFeature_PlugIn::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char** option) {
  if (!IsMapped()) return CFeature::ReadOptionFromDevmode(devmode, size, option);
  CDeviceModel* core = CoreModel();
  if (!core) return E_FAIL;
  const HRESULT hr = core->GetOptionFromDevmode(devmode, size, core_keyword_.c_str(), option);
  if (hr == S_OK) MapOptionFromCore(option);
  return hr;
}

// The pair points into core_option and core_keyword_, so the caller's string must outlive the pair
// and stay unchanged while it is in use.
PRINT_FEATURE_OPTION CFeature_PlugIn::CorePair(const char* option, std::string& core_option) {
  MapOptionToCore(option, core_option);
  return PRINT_FEATURE_OPTION{core_keyword_.c_str(), core_option.c_str()};
}

HRESULT CFeature_PlugIn::WriteOption(const char* option, DWORD* result) {
  if (!IsMapped()) return CFeature::WriteOption(option, result);
  HRESULT hr = E_FAIL;
  if (CDeviceModel* core = CoreModel(); core && option) {
    std::string core_option;
    const PRINT_FEATURE_OPTION pair = CorePair(option, core_option);
    hr = core->SetOption(&pair, result);
  }
  // A Unidrv core that refuses the option leaves it to the system's own
  // settings.
  if (hr == S_OK || !Container() || !Container()->IsGpd()) return hr;
  // The fallback gets the plug-in keyword, not the translated one. It is also reached when there
  // is no core model or the option is null, since hr is then still E_FAIL.
  return CFeature::WriteOption(option, result);
}

HRESULT CFeature_PlugIn::WriteOptions(DEVMODEW* devmode, DWORD size, BOOL resolve_conflicts,
                                      const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* pairs_written,
                                      DWORD* result) {
  if (!IsMapped()) return CFeature::WriteOptions(devmode, size, resolve_conflicts, pairs, count, pairs_written, result);
  // Guards the reads of pairs[0] below.
  if (!pairs || count == 0) return E_INVALIDARG;
  HRESULT hr = E_FAIL;
  if (CDeviceModel* core = CoreModel(); core && pairs[0].pszOption) {
    std::string core_option;
    const PRINT_FEATURE_OPTION pair = CorePair(pairs[0].pszOption, core_option);
    // Only the one translated pair exists to be read.
    hr = core->SetOptions(devmode, size, resolve_conflicts, &pair, 1, pairs_written, result);
  }
  // Any code other than S_OK counts as a refusal, other success codes included. On a PostScript
  // core that code goes straight back to the caller.
  if (hr == S_OK || !Container() || !Container()->IsGpd()) return hr;
  // Unlike the core call, the base class receives the whole untranslated array with its full
  // count.
  return CFeature::WriteOptions(devmode, size, resolve_conflicts, pairs, count, pairs_written, result);
}

HRESULT CFeature_PlugIn::WriteOptionBuffer(const BYTE* data, DWORD size) {
  CDeviceModel* plugin = PlugInModel();
  if (!plugin) return E_FAIL;
  return plugin->SetBinaryOption(GetKeyword(), data, size);
}

HRESULT CFeature_PlugIn::LoadOptionList(const char* const** options, DWORD* count) {
  return IsMapped() ? LoadMappedOptionList(options, count) : LoadDescriptionOptionList(options, count);
}

bool CFeature_PlugIn::MapOptionToCore(const char* option, std::string& core_option) {
  core_option = option ? option : "";
  if (option_map_.empty() || !option) return false;
  auto it = option_map_.find(option);
  if (it == option_map_.end()) return false;
  core_option = it->second;
  return true;
}

std::string CFeature_PlugIn::GetCoreKeyword() { return core_keyword_; }

// The map is ordered by plug-in keyword, so the first hit is the smallest one. If "A" and "B" both
// map to "X", a write of "B" stores "X" and a read then answers "A". The answer points into the
// map's key, so it stays valid while that entry exists.
bool CFeature_PlugIn::MapOptionFromCore(const char** option) const {
  if (!option || !*option) return false;
  for (const auto& [plugin_option, core_option] : option_map_) {
    if (core_option == *option) {
      *option = plugin_option.c_str();
      return true;
    }
  }
  return false;
}

HRESULT CFeature_PlugIn::LoadOptions() {
  CDeviceModel* plugin = PlugInModel();
  if (!plugin) return E_FAIL;
  const char* const* options = nullptr;
  DWORD count = 0;
  if (HRESULT hr = plugin->EnumOptionsOfNode(&node_, &options, &count); hr != S_OK) return hr;
  for (DWORD i = 0; options && i < count; ++i) {
    if (!options[i]) continue;
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (plugin->GetOptionAttributeOfNode(&node_, options[i], MappingKey(), &type, &data, &size, 0) == S_OK) {
      // Options without the mapping key get no entry, and MapOptionToCore then passes them on
      // unchanged.
      option_map_.emplace(options[i], AnsweredText(data, size));
    }
  }
  return S_OK;
}

// Lists the plug-in options whose core counterpart the core also lists. Say the core lists "X" and
// "Y", "A" maps to "X", and "B" has no mapping: "A" is kept because "X" is listed, "B" stands for
// itself and is dropped, and "Y" does not appear.
HRESULT CFeature_PlugIn::LoadMappedOptionList(const char* const** options, DWORD* count) {
  if (!options || !count) return E_INVALIDARG;
  // An empty list doubles as the mark for not built yet, so a result without options is worked out
  // again at the next call. The answered array belongs to this vector, which must not change while
  // a caller uses it.
  if (raw_options_.empty()) {
    CDeviceModel* plugin = PlugInModel();
    CDeviceModel* core = CoreModel();
    if (!plugin || !core) return E_FAIL;
    const char* const* core_options = nullptr;
    DWORD core_count = 0;
    if (core->EnumOptions(core_keyword_.c_str(), &core_options, &core_count) != S_OK) return E_FAIL;
    // Keeps a null list from being indexed or copied below, whatever count came with it.
    if (!core_options) core_count = 0;
    const char* const* plugin_options = nullptr;
    DWORD plugin_count = 0;
    if (plugin->EnumOptionsOfNode(&node_, &plugin_options, &plugin_count) != S_OK || !plugin_options ||
        plugin_count == 0) {
      // With no plug-in options to choose from, the core's own list is taken over unfiltered.
      raw_options_.assign(core_options, core_options + core_count);
    } else {
      const auto core_has = [&](const std::string& option) {
        for (DWORD i = 0; i < core_count; ++i) {
          if (core_options[i] && option == core_options[i]) return true;
        }
        return false;
      };
      for (DWORD i = 0; i < plugin_count; ++i) {
        const char* option = plugin_options[i];
        if (!option) continue;
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        // Goes through this class's lookup rather than the map, so the core is asked too when the
        // description has no answer. If both fail, the option stands for itself.
        std::string core_option = GetOptionAttribute(option, MappingKey(), &type, &data, &size, 0) == S_OK
                                      ? AnsweredText(data, size)
                                      : std::string(option);
        // The plug-in keyword is listed, not the core one, because callers pass it back to be
        // translated.
        if (core_has(core_option)) raw_options_.push_back(option);
      }
    }
  }
  *options = raw_options_.data();
  *count = static_cast<DWORD>(raw_options_.size());
  return S_OK;
}

HRESULT CFeature_PlugIn::LoadDescriptionOptionList(const char* const** options, DWORD* count) {
  if (!options || !count) return E_INVALIDARG;
  // Shares raw_options_ with the mapped list. LoadOptionList picks the same one of the two each
  // time, since the core keyword is set only in the constructor.
  if (raw_options_.empty()) {
    CDeviceModel* plugin = PlugInModel();
    if (!plugin) return E_FAIL;
    const char* const* listed = nullptr;
    DWORD listed_count = 0;
    if (plugin->EnumOptionsOfNode(&node_, &listed, &listed_count) != S_OK) return E_FAIL;
    for (DWORD i = 0; listed && i < listed_count; ++i) {
      if (listed[i]) raw_options_.push_back(listed[i]);
    }
  }
  *options = raw_options_.data();
  *count = static_cast<DWORD>(raw_options_.size());
  return S_OK;
}

// A feature without a readable group counts as a document feature.
int CFeature_GpdPpd::GetFeatureType() {
  const BYTE* text = nullptr;
  if (GetFeatureAttributeText("OpenGroupType", &text) != S_OK) return kFeatureTypeDocument;
  return Is(text, "InstallableOptions") ? kFeatureTypePrinter : kFeatureTypeDocument;
}

int CFeature_GpdPpd::GetInputType() { return kInputTypePickOne; }

}  // namespace Qvpf
