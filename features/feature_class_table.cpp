/*
 * Chooses and constructs the feature object for a keyword. A constant table ties each special
 * keyword to a maker function, a condition on the core and a need-option-update flag;
 * FindPlugInFeatureClass picks the first row that fits, and MakePlugInFeature calls its maker and
 * loads the options where the row asks for it. Keywords without a fitting row become a plain
 * CFeature_PlugIn. The lookup index is built on first use and points into the table, so the
 * table's rows must stay in static storage.
 */
#include "features/feature_class_table.h"

#include <array>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "features/feature_computed_default.h"
#include "features/feature_derived.h"
#include "features/feature_plugin.h"
#include "features/output_paper_size.h"
#include "features/paper_size_special.h"
#include "features/paper_size_variants.h"

namespace Qvpf {
namespace {

// How a row constructs its class from the manager's four arguments:
// MakeFlagged adds the row's need-option-update flag, MakeOwn adds nothing
// (the class sets its own flag), MakeWithText adds a fixed text.
template <class Feature>
std::unique_ptr<CFeature> MakeFlagged(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                                      const NodeHandle& node, int need_option_update) {
  // The object is returned as a CFeature pointer; deleting it that way is correct because
  // CFeature's destructor is virtual.
  return std::make_unique<Feature>(manager, container, keyword, node, need_option_update);
}

template <class Feature>
std::unique_ptr<CFeature> MakeOwn(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                                  const NodeHandle& node, int) {
  // The unnamed int is ignored and is there only to give this maker the same signature as
  // MakeFlagged, so that both fit the `make` field of a row.
  return std::make_unique<Feature>(manager, container, keyword, node);
}

template <class Feature, const char* kText>
std::unique_ptr<CFeature> MakeWithText(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                                       const NodeHandle& node, int) {
  // The text is a template argument, which can't be a string literal, so each one needs a named
  // array with static storage like the two below. That also keeps the pointer given to the
  // constructor valid for the whole run.
  return std::make_unique<Feature>(manager, container, keyword, node, kText);
}

// The fallback default text of "AccountingSystem".
constexpr char kAccountingStandard[] = "Standard";
// The 16-byte source keyword of "DefaultSource".
constexpr char kFormSource[] = "FormSource";

using C = FeatureCoreCondition;
// Marks rows whose class sets its own flag. It is not a flag value: MakePlugInFeature replaces it
// with 0 before calling a maker, so use it together with MakeOwn.
constexpr int kOwn = kOwnNeedOptionUpdate;

// keyword, core, need-option-update, maker, class, reload options
constexpr std::array kClasses = {
    PlugInFeatureClass{"PaperSize", C::kGpdOnly, 1, MakeFlagged<CFeature_PaperSize_Uni>, "CFeature_PaperSize_Uni",
                       false},
    PlugInFeatureClass{"PaperSize", C::kPpdOnly, 1, MakeFlagged<CFeature_PaperSize_PS>, "CFeature_PaperSize_PS", false},
    PlugInFeatureClass{"OutputPaperSize", C::kAny, 1, MakeFlagged<CFeature_OutputPaperSize>, "CFeature_OutputPaperSize",
                       false},
    PlugInFeatureClass{"CustomPageWidth", C::kAny, 0, MakeFlagged<CFeature_CustomSize>, "CFeature_CustomSize", false},
    PlugInFeatureClass{"CustomPageLength", C::kAny, 0, MakeFlagged<CFeature_CustomSize>, "CFeature_CustomSize", false},
    PlugInFeatureClass{"BookletOutputPaperSize", C::kAny, 1, MakeFlagged<CFeature_PaperSize_Common>,
                       "CFeature_PaperSize_Common", false},
    PlugInFeatureClass{"SPPaperSize", C::kAny, 1, MakeFlagged<CFeature_PaperSize_SPPaperSize>,
                       "CFeature_PaperSize_SPPaperSize", false},
    PlugInFeatureClass{"SPPaperSize2nd", C::kAny, 1, MakeFlagged<CFeature_PaperSize_SPPaperSize2nd>,
                       "CFeature_PaperSize_SPPaperSize2nd", false},
    PlugInFeatureClass{"AccountingSystem", C::kAny, 0, MakeWithText<CFeature_AccountingSystem, kAccountingStandard>,
                       "CFeature_AccountingSystem", false},
    PlugInFeatureClass{"wmPreviewPaperSize", C::kAny, 1, MakeFlagged<CFeature_wmPreviewPaperSize>,
                       "CFeature_wmPreviewPaperSize", false},
    PlugInFeatureClass{"wmLogfont", C::kAny, kOwn, MakeOwn<CFeature_LogFont>, "CFeature_LogFont", false},
    PlugInFeatureClass{"FormFolder", C::kAny, kOwn, MakeOwn<CFeature_FormFolder>, "CFeature_FormFolder", false},
    PlugInFeatureClass{"SpecialPagesSummary", C::kAny, kOwn, MakeOwn<CFeature_SpecialPageSummary>,
                       "CFeature_SpecialPageSummary", false},
    PlugInFeatureClass{"InputBin", C::kAny, 0, MakeFlagged<CFeature_InputBin>, "CFeature_InputBin", true},
    PlugInFeatureClass{"WarningDisplaying", C::kAny, 0, MakeFlagged<CFeature_WarningDisplaying>,
                       "CFeature_WarningDisplaying", false},
    PlugInFeatureClass{"MarginsEntry1_PaperSize", C::kAny, 1, MakeFlagged<CFeature_MarginsPaperSize>,
                       "CFeature_MarginsPaperSize", false},
    PlugInFeatureClass{"MarginsEntry2_PaperSize", C::kAny, 1, MakeFlagged<CFeature_MarginsPaperSize>,
                       "CFeature_MarginsPaperSize", false},
    PlugInFeatureClass{"MarginsEntry3_PaperSize", C::kAny, 1, MakeFlagged<CFeature_MarginsPaperSize>,
                       "CFeature_MarginsPaperSize", false},
    PlugInFeatureClass{"MarginsEntry4_PaperSize", C::kAny, 1, MakeFlagged<CFeature_MarginsPaperSize>,
                       "CFeature_MarginsPaperSize", false},
    PlugInFeatureClass{"MarginsEntry5_PaperSize", C::kAny, 1, MakeFlagged<CFeature_MarginsPaperSize>,
                       "CFeature_MarginsPaperSize", false},
    PlugInFeatureClass{"MarginsEntry6_PaperSize", C::kAny, 1, MakeFlagged<CFeature_MarginsPaperSize>,
                       "CFeature_MarginsPaperSize", false},
    PlugInFeatureClass{"DefaultSource", C::kAny, 0, MakeWithText<CFeature_DefaultSource, kFormSource>,
                       "CFeature_DefaultSource", false},
    PlugInFeatureClass{"FunctionSettings", C::kAny, 0, MakeFlagged<CFeature_FunctionSettings>,
                       "CFeature_FunctionSettings", false},
    PlugInFeatureClass{"TrueTypeFont", C::kGpdOnly, 0, MakeFlagged<CFeature_TrueTypeFont>, "CFeature_TrueTypeFont",
                       false},
    PlugInFeatureClass{"TTOption", C::kAny, 0, MakeFlagged<CFeature_TrueTypeFont>, "CFeature_TrueTypeFont", false},
    PlugInFeatureClass{"FoldingBookletFinishingCrease", C::kAny, 0, MakeFlagged<CFeature_FoldingBookletFinishingCrease>,
                       "CFeature_FoldingBookletFinishingCrease", false},
    PlugInFeatureClass{"SpecifyZoomValue", C::kAny, 0, MakeFlagged<CFeature_SpecifyZoomValue>,
                       "CFeature_SpecifyZoomValue", false},
    PlugInFeatureClass{"IndependentScaling", C::kAny, 0, MakeFlagged<CFeature_IndependentScaling>,
                       "CFeature_IndependentScaling", false},
    PlugInFeatureClass{"wmPreviewInColor", C::kAny, 0, MakeFlagged<CFeature_PreviewInColor>, "CFeature_PreviewInColor",
                       false},
    PlugInFeatureClass{"Units", C::kAny, kOwn, MakeOwn<CFeature_Units>, "CFeature_Units", false},
    PlugInFeatureClass{"PerfectBindingUnits", C::kAny, kOwn, MakeOwn<CFeature_Units>, "CFeature_Units", false},
    PlugInFeatureClass{"RegionalPaperSetting", C::kAny, kOwn, MakeOwn<CFeature_RegionalPaperSetting>,
                       "CFeature_RegionalPaperSetting", false},
    PlugInFeatureClass{"SwitchPaperSize", C::kAny, kOwn, MakeOwn<CFeature_SwitchPaperSize>, "CFeature_SwitchPaperSize",
                       false},
    PlugInFeatureClass{"MarginShiftPosition", C::kAny, 0, MakeFlagged<CFeature_MarginShiftPosition>,
                       "CFeature_MarginShiftPosition", false},
    PlugInFeatureClass{"FinishingSize", C::kAny, kOwn, MakeOwn<CFeature_PaperSize_PerfectBinding_FinishingSize>,
                       "CFeature_PaperSize_PerfectBinding_FinishingSize", false},
    PlugInFeatureClass{"BodyPaperSize", C::kAny, kOwn, MakeOwn<CFeature_PaperSize_PerfectBinding>,
                       "CFeature_PaperSize_PerfectBinding", false},
    PlugInFeatureClass{"CoverPaperSize", C::kAny, kOwn, MakeOwn<CFeature_PaperSize_PerfectBinding_CoverPaperSize>,
                       "CFeature_PaperSize_PerfectBinding_CoverPaperSize", false},
    PlugInFeatureClass{"DualColorMode", C::kAny, 1, MakeFlagged<CFeature_DualColorMode>, "CFeature_DualColorMode",
                       false},
};

// Lets one keyword have a row per core. "PaperSize" gives CFeature_PaperSize_Uni when gpd_core is
// true and CFeature_PaperSize_PS when it is false. "TrueTypeFont" has only a GPD row, so with the
// other core it finds nothing and becomes a plain feature.
bool Applies(FeatureCoreCondition condition, bool gpd_core) {
  switch (condition) {
    case C::kGpdOnly:
      return gpd_core;
    case C::kPpdOnly:
      return !gpd_core;
    default:
      return true;
  }
}

}  // namespace

// The span views the static table itself, so it and pointers to its rows stay valid after the
// call.
std::span<const PlugInFeatureClass> PlugInFeatureClasses() { return kClasses; }

// Looks the keyword up in the index and then tests the conditions of its rows in table order. Null
// means that the keyword is null, is not listed, or has no row for this core; MakePlugInFeature
// treats all three alike.
const PlugInFeatureClass* FindPlugInFeatureClass(const char* keyword, bool gpd_core) {
  if (!keyword) return nullptr;
  // The rows by keyword, those of one keyword in table order; never
  // destroyed, as features may still be made while the process ends.
  static const auto* const rows = [] {
    // Runs once, on the first lookup, and the language makes concurrent first callers wait for it.
    // The keys are views of the rows' keywords and the values are addresses of rows, so nothing is
    // copied from the table.
    auto* map = new std::unordered_map<std::string_view, std::vector<const PlugInFeatureClass*>>;
    for (const PlugInFeatureClass& row : kClasses) (*map)[row.keyword].push_back(&row);
    return map;
  }();
  // Compares the whole text with case, so "papersize" does not find the "PaperSize" rows.
  auto it = rows->find(keyword);
  if (it == rows->end()) return nullptr;
  // The first fitting row wins. A kAny row placed before a narrower row of the same keyword would
  // hide it, so put the narrower one first.
  for (const PlugInFeatureClass* row : it->second) {
    if (Applies(row->condition, gpd_core)) return row;
  }
  return nullptr;
}

// Constructs the general class without consulting the table. Called directly, it lets
// std::bad_alloc out; only MakePlugInFeature turns that into null.
std::unique_ptr<CFeature> MakePlainPlugInFeature(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                 const char* keyword, const NodeHandle& node, int need_option_update) {
  return std::make_unique<CFeature_PlugIn>(manager, container, keyword, node, need_option_update);
}

// Finds the row, settles the flag, constructs the object and then loads its options if the row
// says so. The caller owns the result and must expect null when memory runs out. Exceptions other
// than std::bad_alloc pass through.
std::unique_ptr<CFeature> MakePlugInFeature(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                            const char* keyword, const NodeHandle& node, bool gpd_core) {
  try {
    const PlugInFeatureClass* row = FindPlugInFeatureClass(keyword, gpd_core);
    // An unlisted keyword is not an error: it gets the plain class with a need-option-update flag
    // of 0.
    if (!row) return MakePlainPlugInFeature(manager, container, keyword, node, 0);
    // For example, "PaperSize" passes its 1 on, while "Units" carries kOwnNeedOptionUpdate and
    // passes 0, which MakeOwn ignores.
    const int flag = row->need_option_update == kOwnNeedOptionUpdate ? 0 : row->need_option_update;
    // A row may leave its maker null and still set a flag: it then gets the plain class with the
    // row's flag, unlike an unlisted keyword, which gets 0.
    std::unique_ptr<CFeature> feature = row->make ? row->make(manager, container, keyword, node, flag)
                                                  : MakePlainPlugInFeature(manager, container, keyword, node, flag);
    // Done after the maker has returned, when the object is fully constructed, so LoadOptions can
    // rely on the derived class's own members. In the table only "InputBin" asks for it.
    if (row->reload_options) {
      // LoadOptions is called through CFeature_PlugIn, but makers return the base type. A class
      // that does not derive from CFeature_PlugIn gives null here and is returned without this
      // step.
      if (auto* plugin = dynamic_cast<CFeature_PlugIn*>(feature.get())) plugin->LoadOptions();
    }
    return feature;
  } catch (const std::bad_alloc&) {
    // If memory ran out in LoadOptions, `feature` has already deleted the object during unwinding,
    // so no half-loaded feature is left behind.
    return nullptr;
  }
}

}  // namespace Qvpf
