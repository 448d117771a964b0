// The favourites editor's tree rebuilt when another favourite is selected.
//
// Measured: CTreeView_Favorite::Update on a document layout of 20 tabs of 25
// items each (500 items bound to option features, one of them per tab the
// pre-configured "IndependentScaling", and the job-monitor item once), with
// the favourite applied and the settings restored around it; beside the
// plainer path it builds on, the generic layout tree (CTreeView) over the
// same 500 items as nodes, inserted into a tree-view control of the same
// kind.  Counters: the pre-configuration reads and the library loads of one
// rebuild ("preconfig_reads", "library_loads") and the nodes made.
#include <benchmark/benchmark.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/commctrl.h"
#include "platform/layer.h"
#include "platform/window.h"
#include "settings/data_mgr.h"
#include "ui/favorites/favorite_editor.h"
#include "ui/favorites/favorite_tree.h"
#include "ui/shell/display/msg_info.h"
#include "ui/shell/sheet/job_monitor_client.h"

namespace {

// Answers the queries of two tree views from one in-memory data manager, so both sides of the
// timing walk the same layout items. The TreeBenchData constructor fills the maps, and the
// overrides reply from them or with fixed values; after that only `current` is written, by the
// option setters and ApplySettings. The benchmark puts two favourites in a cache, selects the
// other one before each Update of the favourites tree, and refills the generic tree in an emptied
// control. The node counts of the last pass are checked after timing, and a wrong count marks the
// run as an error.
constexpr int kTabs = 20;
// The product, 500, is built into the node counts checked at the end (499 and 520), so a change to
// either constant needs those numbers changed too.
constexpr int kItemsPerTab = 25;

// A layout of 20 tabs (and, for the generic tree, 20 groups of nodes under
// one tree) over 500 option features.
class TreeBenchData : public Qvpf::CDataMgr {
 public:
  // Lists each item under two parents, its tab and its group, so the same item is reached by
  // EnumTabs and then EnumLayout on a tab, or by EnumLayout from "TRV_Bench" down through the
  // groups.
  TreeBenchData() {
    children["TRV_Bench"] = {};
    for (int t = 0; t < kTabs; ++t) {
      const std::string tab = "TAB_T" + std::to_string(100 + t);
      const std::string group = "ND_Group" + std::to_string(t);
      tabs.push_back(tab);
      types[tab] = 1;
      types[group] = 30;
      children["TRV_Bench"].push_back(group);
      // A tab and its group share one name id, so tab 3 and group 3 both resolve to 1003. Items
      // get no entry here, which makes GetLayoutResource return false for them.
      names[tab] = names[group] = static_cast<DWORD>(1000 + t);
      for (int i = 0; i < kItemsPerTab; ++i) {
        // Numbers run on across tabs: t = 2, i = 3 gives 2 * 25 + 3 = "Feature53". The first
        // number of each tab (0, 25, 50 and so on) is replaced on the next line and never appears.
        std::string feature = "Feature" + std::to_string(t * kItemsPerTab + i);
        if (i == 0) feature = "IndependentScaling";
        std::string item = "ND_" + std::to_string(t) + "_" + std::to_string(i);
        // Takes the place of the second item of the first tab, so the total stays 500: 20 scaling
        // items, this one, and 479 ordinary features.
        if (t == 0 && i == 1) {
          item = "ND_T007_UseJobWatcher_Favorite";
          feature = "UseJobWatcher";
        }
        types[item] = 30;
        bound[item] = feature;
        children[tab].push_back(item);
        children[group].push_back(item);
        // emplace succeeds only for a feature not seen before, so the repeated
        // "IndependentScaling" enters `features` once. The list ends with 479 + 1 + 1 = 481 names,
        // all starting at "Off".
        if (current.emplace(feature, "Off").second) features.push_back(feature);
      }
    }
  }
  bool EnumTabs(const std::string&, std::list<std::string>& out) override {
    out.assign(tabs.begin(), tabs.end());
    return true;
  }
  // Appends to the caller's list, unlike EnumTabs, which replaces it. An element without children
  // returns false and leaves the list as it was.
  bool EnumLayout(const std::string& element, std::list<std::string>& items, bool) override {
    auto it = children.find(element);
    if (it == children.end()) return false;
    items.insert(items.end(), it->second.begin(), it->second.end());
    return true;
  }
  DWORD GetLayoutTypeID(const std::string& element) override {
    auto it = types.find(element);
    return it == types.end() ? 0 : it->second;
  }
  bool GetLayoutFeature(const std::string& element, std::string& feature) override {
    auto it = bound.find(element);
    if (it == bound.end()) return false;
    feature = it->second;
    return true;
  }
  // Only the "Name" kind is known, and only for tabs and groups; otherwise the output arguments
  // stay untouched.
  bool GetLayoutResource(const std::string& element, const std::string& kind, std::u16string& libraries,
                         DWORD& id) override {
    auto it = names.find(element);
    if (kind != "Name" || it == names.end()) return false;
    libraries = u"bench.dll";
    id = it->second;
    return true;
  }
  std::string GetLayoutAttrID(const std::string&, const std::string&) override { return {}; }
  // Builds the text from the id alone, whatever library is named: id 1003 gives "Tab 1003".
  bool LoadResourceString(const std::u16string&, UINT id, std::u16string& out) override {
    out = u"Tab " + plat::ToUtf16(std::to_string(id));
    return true;
  }
  bool GetString(UINT, std::u16string& out) override {
    out.clear();
    return false;
  }
  HRESULT GetFeatureNames(std::vector<std::string>& out) override {
    out = features;
    return S_OK;
  }
  HRESULT GetFeatureNameList(std::list<std::string>& out) override {
    out.assign(features.begin(), features.end());
    return S_OK;
  }
  // Every known feature gets the same pick-one description. Other attributes fail, as does a
  // feature with no entry in `current`, so a feature dropped by ApplySettings loses its attributes
  // as well.
  HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                              std::vector<std::string>& values) override {
    if (!current.count(feature)) return E_FAIL;
    if (attribute == "*OEMDataType:") {
      values = {"OEMDM_MUST"};
    } else if (attribute == "*InputType:") {
      values = {"PickOne"};
    } else if (attribute == "DefaultOption") {
      values = {"Off"};
    } else {
      return E_FAIL;
    }
    return S_OK;
  }
  bool GetFeatureDisplayNameW(const std::string& feature, std::u16string& name) override {
    name = plat::ToUtf16(feature);
    return true;
  }
  bool GetOptionDisplayNameW(const std::string&, const std::string& option, std::u16string& name) override {
    name = plat::ToUtf16(option);
    return true;
  }
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  // Adds the key if it is new, but does not extend `features`, so such a feature can be read back
  // without being enumerated.
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    current[feature] = option;
    return S_OK;
  }
  // On failure `narrow` is still empty, so the caller's option is overwritten with an empty string
  // along with the error code.
  HRESULT GetCurrentOptionW(const char* feature, std::u16string& option) override {
    std::string narrow;
    const HRESULT result = GetCurrentOption(feature, narrow);
    option = plat::ToUtf16(narrow);
    return result;
  }
  HRESULT SetCurrentOptionW(const char* feature, const std::u16string& option) override {
    return SetCurrentOption(feature, plat::ToUtf8(option));
  }
  // Hands the caller its own copy, so later option changes do not reach a snapshot that is to be
  // restored through ApplySettings.
  std::unique_ptr<std::map<std::string, std::string>> GetCurrentSettings() override {
    return std::make_unique<std::map<std::string, std::string>>(current);
  }
  // Replaces the whole map rather than merging: a feature missing from the given settings is
  // unknown afterwards.
  void ApplySettings(const std::map<std::string, std::string>& settings) override { current = settings; }

  std::vector<std::string> tabs;
  std::vector<std::string> features;
  std::map<std::string, std::vector<std::string>> children;
  std::map<std::string, DWORD> types;
  std::map<std::string, std::string> bound;
  std::map<std::string, DWORD> names;
  std::map<std::string, std::string> current;
};

HWND TreeWindow(HWND parent, UINT id) {
  return CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, 0, 0, 300, 300, parent,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

// TVM_GETCOUNT counts the items of all levels, including those under collapsed parents, so tabs
// and groups are part of the total.
std::size_t CountItems(HWND tree) { return static_cast<std::size_t>(SendMessageW(tree, TVM_GETCOUNT, 0, 0)); }

void BM_FavoriteTreeRebuild500(benchmark::State& state) {
  TreeBenchData data;
  HWND parent =
      CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
  HWND ours_window = TreeWindow(parent, 1);
  HWND peer_window = TreeWindow(parent, 2);
  Qvpf::CFavoriteDataCache cache(&data);
  for (const char16_t* name : {u"Even", u"Odd"}) {
    auto entry = std::make_unique<Qvpf::FavoriteEntry>(name, 0);
    // "Even" takes indexes 0, 2, ... 480 (241 features) and "Odd" 1, 3, ... 479 (240), so the two
    // favourites share no feature. Their "On" differs from the "Off" every feature starts with.
    for (std::size_t i = name[0] == u'E' ? 0 : 1; i < data.features.size(); i += 2) {
      entry->settings[data.features[i]] = u"On";
    }
    cache.Append(std::move(entry));
  }
  Qvpf::CTreeView_Favorite tree(nullptr, &data, parent, "TV_Bench");
  tree.SetContext(&cache);
  tree.SetTreeWindow(ours_window);
  tree.Initialize(nullptr);
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, parent);
  std::size_t selection = 0;
  long preconfig_reads = 0;
  long library_loads = 0;
  std::size_t ours_items = 0;
  std::size_t peer_items = 0;
  qvbench::SideBySide(
      state, "generic_tree",
      [&] {
        // Flips between 0 and 1, so no two passes in a row select the same favourite. The first
        // pass selects index 1.
        selection ^= 1;
        cache.SetSelected(selection);
        // These counters belong to the code under test and keep running, so they are read before
        // and after Update and subtracted. The result is assigned, not summed, and describes the
        // last rebuild alone.
        const long reads = Qvpf::CNodeItem_Favorite::PreConfigReads();
        const long loads = Qvpf::JobMonitorLoadCount();
        tree.Update(refresh);
        preconfig_reads = Qvpf::CNodeItem_Favorite::PreConfigReads() - reads;
        library_loads = Qvpf::JobMonitorLoadCount() - loads;
        ours_items = CountItems(ours_window);
      },
      [&] {
        // Empties the control first; without this each pass would add another 520 nodes and the
        // final count check would fail.
        SendMessageW(peer_window, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        // Made anew in each pass, so its construction and destruction are part of the peer's work,
        // while the favourites tree is kept for the whole run.
        Qvpf::CTreeView generic(nullptr, &data, parent, "TRV_Bench");
        generic.SetTreeWindow(peer_window);
        generic.BuildChildren();
        Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, parent);
        generic.OnInitDialog(init);
        peer_items = CountItems(peer_window);
      });
  // Without the job-monitor library and the pre-configured scaling: 479
  // settings and 20 tabs; the generic tree keeps all 500 nodes and 20 groups.
  if (ours_items != 499 || peer_items != 520) state.SkipWithError("the trees do not hold every item");
  state.counters["preconfig_reads"] = static_cast<double>(preconfig_reads);
  state.counters["library_loads"] = static_cast<double>(library_loads);
  state.counters["nodes"] = static_cast<double>(ours_items);
  state.counters["peer_nodes"] = static_cast<double>(peer_items);
  // Destroying the parent also destroys both tree controls, which are its child windows.
  DestroyWindow(parent);
}
BENCHMARK(BM_FavoriteTreeRebuild500)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
