/*
 * Creates the paper-size feature objects and hands them out as CFeature pointers, so that a caller
 * can obtain one without seeing its concrete class. A maker only picks the class; one of two
 * private templates does the construction, and they differ in whether the need-option-update flag
 * reaches the constructor. The makers hold no state, so they can be called in any order, and two
 * calls with the same arguments give two separate objects. The class headers are included here
 * because constructing a class and converting its pointer to the base both need the full
 * definition.
 */
#include "features/paper_size_classes.h"

#include "features/output_paper_size.h"
#include "features/paper_size_special.h"
#include "features/paper_size_variants.h"

namespace Qvpf {
namespace {

// No parameter mentions Feature, so it cannot be deduced and the maker has to name it. The return
// converts a unique_ptr of the concrete class to one of CFeature, which compiles only if Feature
// is not abstract and derives publicly from CFeature. The object is later deleted through that
// base pointer, so CFeature's destructor must stay virtual. A failed allocation throws
// std::bad_alloc; null is not returned.
template <class Feature>
std::unique_ptr<CFeature> Make(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                               const NodeHandle& node, int need_option_update) {
  return std::make_unique<Feature>(manager, container, keyword, node, need_option_update);
}

// Serves classes whose constructor takes four arguments and no flag. Choosing the wrong template
// for a class is caught at compile time, as long as the class has no constructor that accepts the
// other argument list.
template <class Feature>
std::unique_ptr<CFeature> MakeOwnFlag(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                                      const NodeHandle& node) {
  return std::make_unique<Feature>(manager, container, keyword, node);
}

}  // namespace

// CFeature_PaperSize has pure virtual methods and cannot be constructed itself, so "PaperSize" has
// one maker for each of its two concrete classes.
std::unique_ptr<CFeature> MakePaperSizeUni(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                           const char* keyword, const NodeHandle& node, int need_option_update) {
  return Make<CFeature_PaperSize_Uni>(manager, container, keyword, node, need_option_update);
}
std::unique_ptr<CFeature> MakePaperSizePS(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                          const char* keyword, const NodeHandle& node, int need_option_update) {
  return Make<CFeature_PaperSize_PS>(manager, container, keyword, node, need_option_update);
}
std::unique_ptr<CFeature> MakeOutputPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                              const char* keyword, const NodeHandle& node, int need_option_update) {
  return Make<CFeature_OutputPaperSize>(manager, container, keyword, node, need_option_update);
}
std::unique_ptr<CFeature> MakeCustomSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                         const char* keyword, const NodeHandle& node, int need_option_update) {
  return Make<CFeature_CustomSize>(manager, container, keyword, node, need_option_update);
}
// Constructs the base class directly, so a pure virtual method added to CFeature_PaperSize_Common
// would stop this maker from compiling.
std::unique_ptr<CFeature> MakePaperSizeCommon(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                              const char* keyword, const NodeHandle& node, int need_option_update) {
  return Make<CFeature_PaperSize_Common>(manager, container, keyword, node, need_option_update);
}
std::unique_ptr<CFeature> MakeSPPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                          const char* keyword, const NodeHandle& node, int need_option_update) {
  return Make<CFeature_PaperSize_SPPaperSize>(manager, container, keyword, node, need_option_update);
}
std::unique_ptr<CFeature> MakeSPPaperSize2nd(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                             const char* keyword, const NodeHandle& node, int need_option_update) {
  return Make<CFeature_PaperSize_SPPaperSize2nd>(manager, container, keyword, node, need_option_update);
}
std::unique_ptr<CFeature> MakeWmPreviewPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                 const char* keyword, const NodeHandle& node, int need_option_update) {
  return Make<CFeature_wmPreviewPaperSize>(manager, container, keyword, node, need_option_update);
}
std::unique_ptr<CFeature> MakeMarginsPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                               const char* keyword, const NodeHandle& node, int need_option_update) {
  return Make<CFeature_MarginsPaperSize>(manager, container, keyword, node, need_option_update);
}
// The last parameter is unnamed because its value is dropped: passing 0 or 1 makes the same
// object.
std::unique_ptr<CFeature> MakePerfectBindingPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                      const char* keyword, const NodeHandle& node, int) {
  return MakeOwnFlag<CFeature_PaperSize_PerfectBinding>(manager, container, keyword, node);
}
std::unique_ptr<CFeature> MakePerfectBindingCoverPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                           const char* keyword, const NodeHandle& node, int) {
  return MakeOwnFlag<CFeature_PaperSize_PerfectBinding_CoverPaperSize>(manager, container, keyword, node);
}
std::unique_ptr<CFeature> MakePerfectBindingFinishingSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                          const char* keyword, const NodeHandle& node, int) {
  return MakeOwnFlag<CFeature_PaperSize_PerfectBinding_FinishingSize>(manager, container, keyword, node);
}

}  // namespace Qvpf
