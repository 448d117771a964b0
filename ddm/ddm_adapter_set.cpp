// The fixed adapters of a function-ID manager, in registration order.
#include <string>

#include "common/number_text.h"
#include "ddm/ddm_adapters.h"
#include "ddm/ddm_adapters_finishing.h"
#include "ddm/ddm_adapters_paper.h"
#include "devmodel/idevice_model_mgr.h"

namespace Qvpf {

namespace {

using AdapterSet = std::vector<std::unique_ptr<CDdmAdapter>>;

template <class... Adapters>
void Add(AdapterSet& set, IDeviceModelMgr* manager) {
  (set.push_back(std::make_unique<Adapters>(manager)), ...);
}

}  // namespace

std::vector<std::unique_ptr<CDdmAdapter>> MakeFixedAdapters(IDeviceModelMgr* manager, FixedAdapterUse use) {
  const bool hvb = use == FixedAdapterUse::HiddenWatermark;
  AdapterSet set;
  Add<CDdmAdpt_OffsetCatch, CDdmAdpt_WatermarkOptions, CDdmAdpt_EnableJBA>(set, manager);
  Add<CDdmAdpt_NupType, CDdmAdpt_DMFields, CDdmAdpt_FormName, CDdmAdpt_PunchHoleSetting>(set, manager);
  std::vector<std::string> folding_map;
  if (hvb || FAILED(manager->GetFeatureAttributeValues("FoldingType", "*DdmMap:", folding_map))) {
    Add<CDdmAdpt_FoldingType>(set, manager);
  }
  Add<CDdmAdpt_ResolutionPQYR, CDdmAdpt_PrintQuality, CDdmAdpt_PaperWidthLength, CDdmAdpt_DriverVersion,
      CDdmAdpt_DMDriverVersion, CDdmAdpt_DMStructVersion, CDdmAdpt_ModelName, CDdmAdpt_StampNameList,
      CDdmAdpt_StampColor, CDdmAdpt_MixStaple, CDdmAdpt_MixPunch, CDdmAdpt_Password, CDdmAdpt_NetworkAddress,
      CDdmAdpt_ModelID, CDdmAdpt_DelayedPrintTime, CDdmAdpt_UseTabCoatPaper, CDdmAdpt_DeviceName, CDdmAdpt_SpecVersion,
      CDdmAdpt_PunchEdge, CDdmAdpt_StapleEdge, CDdmAdpt_MarginEdge, CDdmAdpt_KnowledgeBoxNo,
      CDdmAdpt_PasswordWithEncrypting, CDdmAdpt_ConfigEnableBidi, CDdmAdpt_TonerSave, CDdmAdpt_ColorTemperature,
      CDdmAdpt_GammaCorrection>(set, manager);
  // Four model families have a tray module of their own.
  std::string model_text;
  const DWORD model =
      SUCCEEDED(manager->GetGlobalAttributeString("*ModelID:", model_text)) ? StringToUInt(model_text) & 0xFFF0 : 0;
  if (model == 0x7B0 || model == 0x7C0 || model == 0x7D0 || model == 0x860) {
    Add<CDdmAdpt_TrayModuleSelect_Kisyu>(set, manager);
  } else {
    Add<CDdmAdpt_TrayModuleSelect>(set, manager);
  }
  Add<CDdmAdpt_PaperInDevice, CDdmAdpt_FixedQuality, CDdmAdpt_CustomPaperSize, CDdmAdpt_CustomPaperName>(set, manager);
  set.push_back(std::make_unique<CDdmAdpt_ScaledNumbers>(manager, DdmScaledUse::Every));
  Add<CDdmAdpt_PageComposeType, CDdmAdpt_MixPageOrientation, CDdmAdpt_PaperSize_PerfectBinding>(set, manager);

  std::string pdl;
  manager->GetOptionString("PDLKind", pdl);
  if (pdl != "PS") {
    if (hvb) {
      Add<CDdmAdpt_OutputPaperSizeForHVB>(set, manager);
    } else {
      Add<CDdmAdpt_OutputPaperSize>(set, manager);
    }
    Add<CDdmAdpt_ProfileInputImage, CDdmAdpt_FewColorPrint, CDdmAdpt_PrintType, CDdmAdpt_AdjustObject,
        CDdmAdpt_DefaultFontSize>(set, manager);
    set.push_back(std::make_unique<CDdmAdpt_ScaledNumbers>(manager, DdmScaledUse::NotPostScript));
    Add<CDdmAdpt_MemorySelect, CDdmAdpt_GradationEnhance>(set, manager);
  }
  if (pdl == "PS" || pdl == "PCL") Add<CDdmAdpt_SeparatorOptions, CDdmAdpt_CenterMargin>(set, manager);
  if (pdl == "PS") Add<CDdmAdpt_OutputPaperSize_PS, CDdmAdpt_NegativeImage>(set, manager);
  if (pdl == "PLW") Add<CDdmAdpt_ICMMode>(set, manager);
  if (pdl != "PS") {
    auto requisite = std::make_unique<CDdmAdpt_RequisiteFeatures>(manager);
    if (requisite->IsNeeded()) set.push_back(std::move(requisite));
  }
  return set;
}

}  // namespace Qvpf
