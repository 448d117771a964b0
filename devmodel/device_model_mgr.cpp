/*
 * Builds one printer's device models and its table of feature objects from sources stored
 * beforehand, and later swaps changed sources into those models. Initialize fills the container
 * first, because CreateFeatures reads the plug-in and core models out of it. The keyword list is
 * completed before objects are made, since the core-only objects are created from its texts. Once
 * features_built_ is set, Initialize and Reinitialize go through RefreshModels and keep the
 * existing objects. While either call runs, and after a failure, initialized_ is false, which
 * shuts off the core fallback for option queries.
 */
#include "devmodel/device_model_mgr.h"

#include "features/form.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "common/printer_info.h"
#include "constraints/cst_handler.h"
#include "devmodel/hvb_info.h"
#include "features/customize_state.h"
#include "features/feature_class_table.h"
#include "features/feature_plugin.h"
#include "features/feature_system.h"
#include "platform/layer.h"

namespace Qvpf {
namespace {

// One value for the whole process, not one per manager: with several printers, the latest
// Initialize that builds a core model decides it.
std::atomic<int> g_postscript_flag{0};
plat::ResetRegistration g_reset("Qvpf.PostScriptFlag", plat::ResetRank::kCachedAnswers,
                                [] { g_postscript_flag.store(0); });

// Reads at most size bytes, so an answer without a terminator is accepted too: "A4" gives the same
// text with size 2 as with size 3 and its null.
std::string AnsweredText(const BYTE* data, DWORD size) {
  if (!data) return {};
  const char* text = reinterpret_cast<const char*>(data);
  return std::string(text, strnlen(text, size));
}

}  // namespace

int GetPostScriptFlag() { return g_postscript_flag.load(); }
void SetPostScriptFlag(int value) { g_postscript_flag.store(value); }

CDeviceModelMgr::CDeviceModelMgr() = default;

CDeviceModelMgr::~CDeviceModelMgr() {
  CForm::ForgetDeviceModel(this);
  // Features first: they refer to the models and to texts of the lists.
  features_.clear();
  constraint_handler_.reset();
  hvb_info_.reset();
  preconfig_.reset();
  core_only_names_.clear();
  keywords_.clear();
  container_.Clear();
}

CFeature* CDeviceModelMgr::FindFeature(std::string_view keyword) const {
  auto it = features_.find(keyword);
  return it == features_.end() ? nullptr : it->second.get();
}

// std::move only casts here: try_emplace takes the pointer over when the keyword is new. For a
// known keyword the object stays in the parameter and is destroyed on return.
bool CDeviceModelMgr::AddFeature(std::unique_ptr<CFeature> feature) {
  if (!feature || !feature->GetKeyword()) return false;
  try {
    return features_.try_emplace(feature->GetKeyword(), std::move(feature)).second;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// Initialize
// ---------------------------------------------------------------------------

void CDeviceModelMgr::RefreshModels() {
  // A null helper is not passed on, so the core model keeps the one it has. The DEVMODE pointers
  // below are treated differently: a null there does replace the old pointer.
  if (ps_helper_) container_.UpdatePsCoreHelper(ps_helper_);
  if (uni_helper_) container_.UpdateUniCoreHelper(uni_helper_);
  // A model that exists always takes the stored DEVMODE, so that a DEVMODE
  // the owner has taken back is never read again.
  if (CDeviceModel* model = container_.GetModel(kModelPublic)) {
    model->SetPublicDevmode(public_devmode_);
  } else if (public_devmode_) {
    container_.CreatePublicModel(public_devmode_);
  }
  container_.UpdatePrivateDevmode(private_devmode_);
}

HRESULT CDeviceModelMgr::Initialize(bool mode) {
  initialized_ = false;
  init_mode_ = mode;
  if (features_built_) {
    RefreshModels();
    initialized_ = true;
    return S_OK;
  }

  // Reached only while no build has succeeded, so a retry after a failed attempt does not start
  // with that attempt's models.
  container_.Clear();
  if (public_devmode_) container_.CreatePublicModel(public_devmode_);
  if (ps_helper_) container_.CreatePpdModel(ps_helper_);
  if (uni_helper_) container_.CreateGpdModel(uni_helper_);
  if (CoreModel()) SetPostScriptFlag(container_.IsGpd() ? 0 : 1);
  if (description_) container_.CreatePlugInModel(description_, private_devmode_, printer_);

  CDriverCustomizeInfo customize(this, nullptr, printer_);
  customized_driver_ = customize.IsCustomized();

  // On failure features_built_ stays false, and the next Initialize builds everything again
  // instead of refreshing.
  if (!CreateFeatures()) return E_FAIL;

  if (!hvb_info_) hvb_info_ = std::make_unique<CHvbInfo>(this);
  if (!preconfig_) {
    // Without a .cfg file both parts stay null but the holder is still made, so
    // GetPreConfiguration returns an object after a successful build and callers have to look
    // inside it.
    const std::u16string path = FindDependentFile(printer_, u".cfg");
    PreConfigDmeDataPtr dme(path.empty() ? nullptr : LoadPreConfigDmeSection(path, 1));
    std::unique_ptr<CPreConfigInfo> info;
    if (!path.empty()) info = std::make_unique<CPreConfigInfo>(printer_, path);
    preconfig_ = std::make_unique<CPreConfigHolder>(std::move(dme), std::move(info));
  }
  initialized_ = true;
  return S_OK;
}

// Never builds anything: before the first successful Initialize it stores the mode, fails and
// leaves the manager uninitialised.
HRESULT CDeviceModelMgr::Reinitialize(bool mode) {
  initialized_ = false;
  init_mode_ = mode;
  if (!features_built_) return E_FAIL;
  RefreshModels();
  initialized_ = true;
  return S_OK;
}

// The checks that can fail come before any member is changed, so a false return leaves the keyword
// list and the feature table as they were. The steps after them depend on their order: mapping
// yields the set that the core-only list is filtered by, and an earlier step's object keeps its
// keyword against a later one.
bool CDeviceModelMgr::CreateFeatures() {
  CDeviceModel* plugin = PlugInModel();
  CDeviceModel* core = CoreModel();
  if (!plugin || !core) return false;
  std::vector<NodeHandle> nodes;
  if (plugin->EnumFeatureNodes(nodes) != S_OK) return false;
  const char* const* core_features = nullptr;
  DWORD core_count = 0;
  if (core->EnumFeatures(&core_features, &core_count) != S_OK) return false;
  if (!core_features) core_count = 0;

  keywords_.clear();
  keywords_.reserve(nodes.size() + core_count);
  // Room for every feature object at once (the map is only ever read by
  // keyword or sorted, so its bucket count changes no answer).
  features_.reserve(nodes.size() + core_count + 8);
  std::unordered_set<std::string> mapped;
  MapPlugInFeatures(nodes, core_features, core_count, mapped);
  CollectCoreOnlyFeatureNames(core_features, core_count, mapped);
  CreatePlugInFeatures(nodes);
  CreateCoreFeatures();
  AddPublicModelFeatures();
  CreateSystemFeatures();
  features_built_ = true;
  return true;
}

void CDeviceModelMgr::MapPlugInFeatures(std::vector<NodeHandle>& nodes, const char* const* core, DWORD core_count,
                                        std::unordered_set<std::string>& mapped) {
  CDeviceModel* plugin = PlugInModel();
  const char* key = container_.IsGpd() ? "*GPDKeywordMap:" : "*PPDKeywordMap:";
  std::unordered_set<std::string_view> core_keywords;
  core_keywords.reserve(core_count);
  for (DWORD i = 0; i < core_count; ++i) {
    if (core[i]) core_keywords.insert(core[i]);
  }
  // The predicate also does the recording: a node that stays has its keyword appended to
  // keywords_, a removed one does not, so both lists describe the same features. A node without a
  // mapping attribute stays, but adds nothing to mapped.
  std::erase_if(nodes, [&](const NodeHandle& node) {
    const char* keyword = description_->GetNodeValue(&node);
    if (!keyword) return true;
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (plugin->GetFeatureAttributeOfNode(&node, key, &type, &data, &size) == S_OK) {
      std::string core_keyword = AnsweredText(data, size);
      if (!core_keywords.contains(core_keyword)) return true;  // its core feature is missing: no object
      mapped.insert(std::move(core_keyword));
    }
    keywords_.push_back(keyword);
    return false;
  });
}

void CDeviceModelMgr::CollectCoreOnlyFeatureNames(const char* const* core, DWORD core_count,
                                                  const std::unordered_set<std::string>& mapped) {
  // Taken before core names are appended, so it marks the border in keywords_. With description
  // features A and C kept, A mapped to core feature X, and a core list of X and Y, the list
  // becomes A, C, Y and the count is 2.
  plugin_count_ = static_cast<int>(keywords_.size());
  // A described feature of the same keyword answers for a core feature that
  // no description feature maps: the keyword is listed once.
  std::unordered_set<std::string_view> described;
  described.reserve(keywords_.size());
  described.insert(keywords_.begin(), keywords_.end());
  core_only_names_.clear();
  for (DWORD i = 0; i < core_count; ++i) {
    const char* name = core[i];
    if (!name || name[0] == '%' || std::strcmp(name, "RESDLL") == 0) continue;
    if (mapped.contains(name) || described.contains(name)) continue;
    core_only_names_.emplace_back(name);
  }
  // The list is complete: its texts no longer move.
  for (const std::string& name : core_only_names_) keywords_.push_back(name.c_str());
}

void CDeviceModelMgr::CreatePlugInFeatures(const std::vector<NodeHandle>& nodes) {
  const bool gpd = container_.IsGpd();
  for (const NodeHandle& node : nodes) {
    const char* keyword = description_->GetNodeValue(&node);
    if (!keyword) continue;
    // The keyword's place is taken first (one look-up for the test and the
    // filing); while its object is made it answers none, as before.
    std::unique_ptr<CFeature>* place = nullptr;
    try {
      // The empty entry makes FindFeature return null for this keyword in the meantime. The
      // pointer to it stays valid if other keywords are added, because unordered_map does not move
      // its elements on a rehash.
      auto [it, fresh] = features_.try_emplace(keyword);
      if (!fresh) continue;
      place = &it->second;
    } catch (const std::bad_alloc&) {
      continue;
    }
    std::unique_ptr<CFeature> feature = MakePlugInFeature(this, &container_, keyword, node, gpd);
    if (feature && feature->GetKeyword() && std::strcmp(feature->GetKeyword(), keyword) == 0) {
      *place = std::move(feature);
      continue;
    }
    // No object, or one of another keyword: filed as AddFeature files it.
    features_.erase(std::string_view(keyword));
    AddFeature(std::move(feature));
  }
}

void CDeviceModelMgr::CreateCoreFeatures() {
  // Starts at the first core-only name. Such a keyword can already have an object when a
  // description feature was filed under a keyword other than its node's.
  for (std::size_t i = static_cast<std::size_t>(plugin_count_); i < keywords_.size(); ++i) {
    if (FindFeature(keywords_[i])) continue;
    try {
      AddFeature(std::make_unique<CFeature_GpdPpd>(this, &container_, keywords_[i]));
    } catch (const std::bad_alloc&) {
    }
  }
}

// Can be called again without harm to existing objects, as known keywords are skipped. The added
// keywords do not enter keywords_, so EnumFeatures does not list them.
void CDeviceModelMgr::AddPublicModelFeatures() {
  CDeviceModel* model = container_.GetModel(kModelPublic);
  if (!model) return;
  const char* const* features = nullptr;
  DWORD count = 0;
  if (model->EnumFeatures(&features, &count) != S_OK || !features) return;
  for (DWORD i = 0; i < count; ++i) {
    if (!features[i] || FindFeature(features[i])) continue;
    try {
      AddFeature(std::make_unique<CFeature>(this, &container_, features[i], static_cast<int>(kModelPublic), 0));
    } catch (const std::bad_alloc&) {
    }
  }
}

void CDeviceModelMgr::CreateSystemFeatures() {
  // One try block covers the three: when memory runs out, the remaining ones are left out and the
  // build still counts as a success.
  try {
    if (!FindFeature("OSType")) AddFeature(std::make_unique<CFeature_OSType>(this, &container_));
    if (!FindFeature("CPUType")) AddFeature(std::make_unique<CFeature_CPUType>(this, &container_));
    if (!FindFeature("PluginType")) AddFeature(std::make_unique<CFeature_PluginType>(this, &container_));
  } catch (const std::bad_alloc&) {
  }
}

CDeviceModel* CDeviceModelMgr::CoreFallback() const {
  if (!initialized_ || container_.IsGpd()) return nullptr;
  return CoreModel();
}

}  // namespace Qvpf
