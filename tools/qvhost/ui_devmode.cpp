#include "tools/qvhost/ui_devmode.h"

#include <stdexcept>

#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "settings/private_devmode.h"

namespace qvhost {

HostDevmode MakeDevmode(IUnknown* core, DWORD section_size) {
  plat::CoreHelperControl* control = plat::CoreHelperControlOf(core);
  return HostDevmode{control->MakeDevmode(static_cast<WORD>(section_size))};
}

HRESULT FillDefaultSection(IPrintOemUI2* ui, HANDLE printer, HostDevmode& out, WORD core_block, DWORD size) {
  // The core's own devmode, without room for the section, is the request's
  // public input, as when the core asks for the default first.
  HostDevmode core = out;
  core.bytes.resize(std::size_t{out.devmode()->dmSize} + core_block);
  core.devmode()->dmDriverExtra = core_block;
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.pPublicDMIn = core.devmode();
  param.pPublicDMOut = out.devmode();
  param.pOEMDMOut = out.section(core_block);
  param.cbBufSize = size;
  return ui->DevMode(OEMDM_DEFAULT, &param);
}

HRESULT Request(IPrintOemUI2* ui, DWORD mode, HANDLE printer, HostDevmode* in, HostDevmode& out, WORD core_block,
                DWORD size) {
  if (mode == OEMDM_CONVERT || mode == OEMDM_MERGE) {
    if (HRESULT hr = FillDefaultSection(ui, printer, out, core_block, size); FAILED(hr)) return hr;
  }
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.pPublicDMIn = in ? in->devmode() : nullptr;
  // A devmode without room for the section has none to give.
  const bool has_section = in && in->devmode()->dmDriverExtra > core_block;
  param.pOEMDMIn = has_section ? in->section(core_block) : nullptr;
  param.pPublicDMOut = out.devmode();
  param.pOEMDMOut = out.section(core_block);
  param.cbBufSize = size;
  return ui->DevMode(mode, &param);
}

bool SectionFeatures(HANDLE printer, IPrintCoreHelperUni* core, HostDevmode& devmode,
                     std::vector<std::pair<std::string, std::string>>* features, std::string* error) {
  Qvpf::CDeviceDescription_PlugIn* description = nullptr;
  try {
    description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer);
  } catch (const std::invalid_argument& e) {
    *error = std::string("no description: ") + e.what();
    return false;
  }
  BYTE* section = Qvpf::FindPrivateDevmodeSection(devmode.devmode(), Qvpf::kCoreKindUnidrv);
  if (!section) {
    *error = "the devmode holds no private section";
    return false;
  }
  Qvpf::CDeviceModelMgr manager;
  manager.SetPrinterHandle(printer);
  manager.SetDescription(description);
  manager.SetUniCoreHelper(core);
  manager.SetPublicDevmode(devmode.devmode());
  manager.SetPrivateDevmode(section);
  if (FAILED(manager.Initialize(true))) {
    *error = "the device model cannot read the section";
    return false;
  }
  std::vector<std::string> names;
  manager.GetFeatureNames(names);
  features->clear();
  for (const std::string& feature : names) {
    std::string option;
    if (SUCCEEDED(manager.GetOptionString(feature, option))) features->emplace_back(feature, option);
  }
  return true;
}

}  // namespace qvhost
