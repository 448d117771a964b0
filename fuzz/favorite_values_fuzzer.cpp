// libFuzzer target of the favourites tree's value texts: any values a
// favourite (an imported file, another program's registry data) may hold for
// the font "wmLogfont", the colour "wmColor" and the number features, against
// any defaults and any "Units".
//
// The input is cut into parts (qvfuzz::SplitParts): the font value, the font
// default, the colour value, the colour default, one number given to every
// number feature, the "Units" option, and the minimum and maximum of
// "AdjustTrimPosition".  Every node is made and initialised as the tree
// does.  What must hold: a colour part shows one byte (0 to 255), a font's
// face name has at most 32 units, a number text has at most 40 characters,
// and every text begins with its label or the marker.
#include <cstdint>
#include <cstdlib>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "settings/data_mgr.h"
#include "ui/favorites/favorite_editor.h"
#include "ui/favorites/favorite_tree.h"
#include "ui/favorites/favorite_value_nodes.h"

namespace {

const char* const kNumbers[] = {
    "LeftRightShift",   "TabMarginShiftValue", "CreepSize", "MarginShiftSide1", "ScaleHorizontal",
    "DelayedPrintTime", "AdjustTrimPosition",  "TrimWidth", "TrimHeight",       "Copies",
    "LowDensity_Cyan",  "FinishingSizeWidth"};

class ValuesData : public Qvpf::CDataMgr {
 public:
  std::map<std::string, std::string> defaults;
  std::map<std::string, std::string> options;
  std::map<std::string, std::string> bounds;

  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT GetCurrentOptionW(const char* feature, std::u16string& option) override {
    std::string narrow;
    const HRESULT result = GetCurrentOption(feature, narrow);
    option = plat::ToUtf16(narrow);
    return result;
  }
  HRESULT GetFeatureNameList(std::list<std::string>& names) override {
    names.assign(std::begin(kNumbers), std::end(kNumbers));
    names.push_back("wmLogfont");
    names.push_back("wmColor");
    return S_OK;
  }
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    if (attribute == "DefaultOption" && defaults.count(feature)) {
      values = {defaults[feature]};
    } else if (attribute == "*InputType:") {
      values = {feature == "wmLogfont" ? "Text" : "Integer"};
    } else if (attribute == "*OEMDataType:") {
      values = {"OEMDM_MUST"};
    } else if (feature == "AdjustTrimPosition" && bounds.count(attribute)) {
      values = {bounds[attribute]};
    } else {
      return E_FAIL;
    }
    return S_OK;
  }
  bool GetFeatureDisplayNameW(const std::string& feature, std::u16string& name) override {
    name = plat::ToUtf16(feature);
    return true;
  }
  bool GetLayoutFeature(const std::string& element, std::string& feature) override {
    if (element.rfind("ITM_", 0) != 0) return false;
    feature = element.substr(4);
    return true;
  }
  DWORD GetLayoutTypeID(const std::string&) override { return 19; }
  bool GetString(UINT id, std::u16string& out) override {
    out = u"S" + plat::ToUtf16(std::to_string(id));
    return true;
  }
};

// The text after the label and " : ".
std::u16string ValuePart(const std::u16string& text) {
  const std::size_t at = text.find(Qvpf::kFavoriteSeparator);
  return at == std::u16string::npos ? std::u16string() : text.substr(at + 3);
}

void Check(const Qvpf::CNodeItem& node, const std::string& feature) {
  const std::u16string& text = node.GetText();
  const std::u16string label = plat::ToUtf16(feature);
  if (feature == "wmColor" || feature == "wmLogfont") {
    if (text != label) std::abort();
    if (node.GetChildren().size() != 3) std::abort();
    for (const auto& child : node.GetChildren()) {
      const std::u16string part = ValuePart(child->GetText());
      if (feature == "wmColor" && (part.empty() || part.size() > 3 || std::stoi(plat::ToUtf8(part)) > 255)) {
        std::abort();
      }
      if (feature == "wmLogfont" && part.size() > 32) std::abort();
    }
    return;
  }
  if (text.rfind(label, 0) != 0 && text.rfind(u"*" + label, 0) != 0) std::abort();
  if (ValuePart(text).size() > 40) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = qvfuzz::SplitParts(data, size, 8);
  ValuesData manager;
  manager.defaults["wmLogfont"] = parts[1];
  manager.defaults["wmColor"] = parts[3];
  manager.options["Units"] = parts[5];
  manager.options["BookletTrim"] = "Off";
  manager.options["TrimWidthLongEdgeSize"] = parts[4];
  manager.options["TrimHeightShortEdgeSize"] = parts[4];
  manager.bounds["*MinValue:"] = parts[6];
  manager.bounds["*MaxValue:"] = parts[7];
  {
    Qvpf::CFavoriteDataCache cache(&manager);
    auto entry = std::make_unique<Qvpf::FavoriteEntry>(u"Fuzz", 0);
    entry->settings["wmLogfont"] = plat::ToUtf16(parts[0]);
    entry->settings["wmColor"] = plat::ToUtf16(parts[2]);
    for (const char* number : kNumbers) entry->settings[number] = plat::ToUtf16(parts[4]);
    cache.Append(std::move(entry));
    cache.SetSelected(0);
    Qvpf::CFavNodeCreator creator(nullptr, &manager, &cache);
    std::vector<std::string> features(std::begin(kNumbers), std::end(kNumbers));
    features.push_back("wmLogfont");
    features.push_back("wmColor");
    for (const std::string& feature : features) {
      auto node = creator.CreateNodeByName(nullptr, {19, "ITM_" + feature, feature, ""}, nullptr);
      if (!node) std::abort();
      if (!node->Initialize(nullptr)) std::abort();
      Check(*node, feature);
    }
  }
  qvfuzz::ResetPlatform();
  return 0;
}
