// Which class the device-model manager makes for a feature of the system's
// own description, by the feature's keyword.
//
// The table is data: one row per keyword (and core condition), naming the
// class, how it is constructed (MakeFlagged<Class>, MakeOwn<Class> or
// MakeWithText<Class, text> in the table's source) and the need-option-update
// flag that the plug-in feature answers as the attribute "NeedOptionUpdate".
// A row without a construction makes a plain CFeature_PlugIn with the row's
// flag; giving the row its construction is all a new class needs.
// Keywords without a row make a plain CFeature_PlugIn with flag 0.
#pragma once

#include <memory>
#include <span>

#include "devmodel/device_description.h"
#include "features/feature.h"

namespace Qvpf {

// The core a row applies to.
enum class FeatureCoreCondition { kAny, kGpdOnly, kPpdOnly };

// Makes the feature object of a description feature.
using PlugInFeatureMaker = std::unique_ptr<CFeature> (*)(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                         const char* keyword, const NodeHandle& node,
                                                         int need_option_update);

// The flag of a row whose class sets its own (its constructor takes no flag);
// a row of this flag without a construction makes a plain stand-in that
// answers 0.
inline constexpr int kOwnNeedOptionUpdate = -1;

struct PlugInFeatureClass {
  const char* keyword;
  FeatureCoreCondition condition;
  int need_option_update;
  PlugInFeatureMaker make;  // null: a plain CFeature_PlugIn with the row's flag
  const char* class_name;   // the class the row stands for
  bool reload_options;      // run CFeature_PlugIn::LoadOptions once more after making it
};

// The rows in table order.
std::span<const PlugInFeatureClass> PlugInFeatureClasses();

// The row for the keyword on this core (exact comparison), or null.
const PlugInFeatureClass* FindPlugInFeatureClass(const char* keyword, bool gpd_core);

// Makes the object for a description feature: its row's maker, else a plain
// CFeature_PlugIn.  Null when memory runs out.
std::unique_ptr<CFeature> MakePlugInFeature(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                            const char* keyword, const NodeHandle& node, bool gpd_core);

// The plain maker (a CFeature_PlugIn).
std::unique_ptr<CFeature> MakePlainPlugInFeature(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                 const char* keyword, const NodeHandle& node, int need_option_update);

}  // namespace Qvpf
