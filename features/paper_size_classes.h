// Makers of the paper-size feature classes, as the feature-class table
// (features/feature_class_table.h) names them.
#pragma once

#include <memory>

#include "devmodel/device_description.h"
#include "features/feature.h"

namespace Qvpf {

// The makers all share this signature, including the final int, so one function-pointer type can
// refer to any of them; a parameter added to one has to be added to the rest to keep that. The
// caller owns the returned object. The manager and container travel as plain pointers, so calling
// a maker hands over no ownership of them.
std::unique_ptr<CFeature> MakePaperSizeUni(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                           const char* keyword, const NodeHandle& node, int need_option_update);
std::unique_ptr<CFeature> MakePaperSizePS(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                          const char* keyword, const NodeHandle& node, int need_option_update);
std::unique_ptr<CFeature> MakeOutputPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                              const char* keyword, const NodeHandle& node, int need_option_update);
std::unique_ptr<CFeature> MakeCustomSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                         const char* keyword, const NodeHandle& node, int need_option_update);
// Makes the plain base feature, which has the default option by region but none of the form lists,
// custom size or selection lookups that CFeature_PaperSize adds.
std::unique_ptr<CFeature> MakePaperSizeCommon(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                              const char* keyword, const NodeHandle& node, int need_option_update);
std::unique_ptr<CFeature> MakeSPPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                          const char* keyword, const NodeHandle& node, int need_option_update);
std::unique_ptr<CFeature> MakeSPPaperSize2nd(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                             const char* keyword, const NodeHandle& node, int need_option_update);
std::unique_ptr<CFeature> MakeWmPreviewPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                 const char* keyword, const NodeHandle& node, int need_option_update);
std::unique_ptr<CFeature> MakeMarginsPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                               const char* keyword, const NodeHandle& node, int need_option_update);
// The perfect-binding classes set their own need-option-update flag.
std::unique_ptr<CFeature> MakePerfectBindingPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                      const char* keyword, const NodeHandle& node, int);
// The int stays in the parameter list only to match the other makers; the value given has no
// effect on the result.
std::unique_ptr<CFeature> MakePerfectBindingCoverPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                           const char* keyword, const NodeHandle& node, int);
// If a declaration here and its definition come to differ in parameter types, the compiler takes
// them for two overloads, and the mismatch shows only at link time, once the declared one is used.
std::unique_ptr<CFeature> MakePerfectBindingFinishingSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                          const char* keyword, const NodeHandle& node, int);

}  // namespace Qvpf
