// The fixed adapters of a function-ID manager, in registration order.
#include <string>

#include "common/number_text.h"
#include "ddm/ddm_adapters.h"
#include "devmodel/idevice_model_mgr.h"

namespace Qvpf {

namespace {

using AdapterSet = std::vector<std::unique_ptr<CDdmAdapter>>;

template <class... Adapters>
void Add(AdapterSet& set, IDeviceModelMgr* manager) {
  (set.push_back(std::make_unique<Adapters>(manager)), ...);
}

}  // namespace

std::vector<std::unique_ptr<CDdmAdapter>> MakeFixedAdapters(IDeviceModelMgr* manager) {
  std::vector<std::unique_ptr<CDdmAdapter>> set;

  std::string model_text;
  const DWORD model =
      SUCCEEDED(manager->GetGlobalAttributeString("*ModelID:", model_text)) ? StringToUInt(model_text) & 0xFFF0 : 0;
  (void)model;

  Add<CDdmAdpt_WatermarkOptions>(set, manager);
  Add<CDdmAdpt_EnableJBA>(set, manager);
  Add<CDdmAdpt_DMFields>(set, manager);
  Add<CDdmAdpt_FormName>(set, manager);
  Add<CDdmAdpt_ResolutionPQYR>(set, manager);
  Add<CDdmAdpt_PrintQuality>(set, manager);
  Add<CDdmAdpt_PaperWidthLength>(set, manager);
  Add<CDdmAdpt_DriverVersion>(set, manager);
  Add<CDdmAdpt_DMDriverVersion>(set, manager);
  Add<CDdmAdpt_DMStructVersion>(set, manager);
  Add<CDdmAdpt_ModelName>(set, manager);
  Add<CDdmAdpt_StampNameList>(set, manager);
  Add<CDdmAdpt_StampColor>(set, manager);
  Add<CDdmAdpt_Password>(set, manager);
  Add<CDdmAdpt_NetworkAddress>(set, manager);
  Add<CDdmAdpt_ModelID>(set, manager);
  Add<CDdmAdpt_DelayedPrintTime>(set, manager);
  Add<CDdmAdpt_DeviceName>(set, manager);
  Add<CDdmAdpt_SpecVersion>(set, manager);
  Add<CDdmAdpt_KnowledgeBoxNo>(set, manager);
  Add<CDdmAdpt_PasswordWithEncrypting>(set, manager);
  Add<CDdmAdpt_ConfigEnableBidi>(set, manager);
  Add<CDdmAdpt_TonerSave>(set, manager);
  Add<CDdmAdpt_ColorTemperature>(set, manager);
  Add<CDdmAdpt_GammaCorrection>(set, manager);
  Add<CDdmAdpt_FixedQuality>(set, manager);
  Add<CDdmAdpt_StampScale>(set, manager);

  std::string pdl;
  manager->GetOptionString("PDLKind", pdl);
  if (pdl != "PS") {
    Add<CDdmAdpt_ProfileInputImage>(set, manager);
    Add<CDdmAdpt_FewColorPrint>(set, manager);
    Add<CDdmAdpt_PrintType>(set, manager);
    Add<CDdmAdpt_AdjustObject>(set, manager);
    Add<CDdmAdpt_DefaultFontSize>(set, manager);
    Add<CDdmAdpt_HeaderLFHeight>(set, manager);
    Add<CDdmAdpt_GradationEnhance>(set, manager);
  }
  if (pdl == "PS") Add<CDdmAdpt_NegativeImage>(set, manager);
  if (pdl == "PLW") Add<CDdmAdpt_ICMMode>(set, manager);
  return set;
}

}  // namespace Qvpf
