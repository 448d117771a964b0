/*
 * Routes each DeviceCapabilities query or refresh to the object that answers its index. A request
 * first passes IsOemUIMethodSupported, then FindHandler, which makes the object on first use and
 * keeps it for later requests. Objects take the handler's model and cache when they are made, so
 * the model has to be settled before the first request. The device variant does this in its
 * constructor, putting a model built over a copy of the default devmode in place of the caller's.
 * RefreshAfterSheetResult picks the variant, the stamping and the store kind from the host
 * context.
 */
#include "ui/devcaps/devcaps_handler.h"

#include "common/oem_ui_capabilities.h"
#include "common/printer_info.h"
#include "ddm/app_settings_services.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/model_services.h"
#include "platform/spooler.h"
#include "settings/private_devmode.h"
#include "ui/devcaps/bin_caps.h"
#include "ui/devcaps/device_config_services.h"
#include "ui/devcaps/paper_caps.h"

namespace Qvpf {

void InstallDevCapsServices() {
  InstallModelServices();
  // The settings escape's refreshes go through the dispatcher here.
  InstallDevCapsRefreshHook([](const DevCapsRefresh& refresh) {
    // The handler lives for this one call, so each refresh starts with no answer objects and a new
    // cache object.
    CDevCaps_Handler handler(refresh.manager, refresh.postscript, refresh.printer, refresh.machine_stamp);
    handler.Invalidate(refresh.indexes.data(), static_cast<int>(refresh.indexes.size()), refresh.store_kind,
                       refresh.only_changed);
  });
  // So do its device configuration and font table.
  InstallDeviceConfigServices();
}

CDevCaps_Handler::CDevCaps_Handler(IDeviceModelMgr* model, bool postscript, HANDLE printer, bool machine_stamp)
    : model_(model), postscript_(postscript), printer_(printer),
      cache_(std::make_unique<CDevCapsCache>(printer, machine_stamp)) {}

CDevCaps_Handler::~CDevCaps_Handler() = default;

// The object borrows the handler's model and cache, so it must not outlive the handler. Null means
// no answer object exists, as for an unlisted index or kDcColorDevice under PostScript.
std::unique_ptr<CDevCaps> CreateDevCap(CDevCaps_Handler& handler, WORD index) {
  IDeviceModelMgr* model = handler.Model();
  CDevCapsCache* cache = handler.Cache();
  const bool ps = handler.IsPostScript();
  switch (index) {
    case kDcPapers:
    case kDcPaperSize:
    case kDcPaperNames:
      if (ps) return std::make_unique<CDevCap_PaperCaps_PS>(model, cache, handler.Printer());
      return std::make_unique<CDevCap_PaperCaps_Uni>(model, cache, handler.Printer());
    case kDcMinExtent:
    case kDcMaxExtent: return std::make_unique<CDevCap_xxxExtentCaps>(model, cache);
    case kDcBins:
    case kDcBinNames: return std::make_unique<CDevCap_InputBinCaps>(model, cache, handler.Printer());
    case kDcDuplex: return std::make_unique<CDevCap_Duplex>(model, cache);
    case kDcEnumResolutions: return std::make_unique<CDevCap_EnumResolutions>(model, cache);
    case kDcTrueType: return std::make_unique<CDevCap_TrueType>(model);
    case kDcOrientation: return std::make_unique<CDevCap_OrientationCaps>(model);
    case kDcCollate:
      if (ps) return std::make_unique<CDevCap_CollateCaps_PS>(model, cache);
      return std::make_unique<CDevCap_CollateCaps>(model);
    case kDcStaple: return std::make_unique<CDevCap_Staple>(model, cache);
    case kDcColorDevice:
      if (ps) return nullptr;
      return std::make_unique<CDevCap_ColorDevice>(model, cache);
    case kDcNup: return std::make_unique<CDevCap_NupCaps>(model);
    default: return nullptr;
  }
}

// Matching goes through HandlesIndex, not a stored index, so one object can serve a group such as
// the two bin indexes. The pointer stays owned by objects_ and survives growth of the vector,
// because only the unique_ptr moves. A null result is not remembered; the next call tries
// CreateDevCap again.
CDevCaps* CDevCaps_Handler::FindHandler(WORD index) {
  for (const auto& object : objects_)
    if (object->HandlesIndex(index)) return object.get();
  auto made = CreateDevCap(*this, index);
  if (!made) return nullptr;
  objects_.push_back(std::move(made));
  return objects_.back().get();
}

// When the support test fails or no object exists, output and result are left untouched.
bool CDevCaps_Handler::GetCapability(WORD index, bool pass, void* output, DWORD old_result, DWORD* result) {
  if (!IsOemUIMethodSupported(index, postscript_)) return false;
  CDevCaps* object = FindHandler(index);
  return object && object->GetCapability(index, pass, output, old_result, result);
}

void CDevCaps_Handler::ResetChangeFlags() {
  if (!model_) return;
  for (const char* flag : {"CapsOtherChanged", "CapsInputBinsChanged", "CapsExtentChanged", "CapsPapersChanged"})
    model_->SetOptionString(flag, "Off");
}

// A null list or a count of zero refreshes nothing, yet the flags are still reset when
// only_changed is set. That reset waits until the loop is over, so clearing a flag cannot affect
// an index later in the list.
void CDevCaps_Handler::Invalidate(const WORD* indexes, int count, int store_kind, bool only_changed) {
  for (int i = 0; indexes && i < count; ++i) {
    if (!IsOemUIMethodSupported(indexes[i], postscript_)) continue;
    if (CDevCaps* object = FindHandler(indexes[i])) object->Refresh(indexes[i], store_kind, only_changed);
  }
  if (only_changed) ResetChangeFlags();
}

CDevCaps_HandlerForDevice::CDevCaps_HandlerForDevice(IDeviceModelMgr* model, bool postscript, HANDLE printer)
    : CDevCaps_Handler(model, postscript, printer, true) {
  PrinterInfoHolder info(printer, 8);
  if (info.Load() && info.Info()) {
    const DEVMODEW* devmode = info.As<PRINTER_INFO_8W>()->pDevMode;
    // The copy spans the public part and the driver's extra bytes: dmSize 220 with dmDriverExtra
    // 1000 gives 1220 bytes.
    if (devmode && devmode->dmSize + devmode->dmDriverExtra != 0) {
      const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
      devmode_copy_.assign(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
    }
  }
  // Leaving here keeps model_ on the caller's model with failed_ false, so the handler still
  // answers.
  if (devmode_copy_.empty() || !model) return;
  auto* copy = reinterpret_cast<DEVMODEW*>(devmode_copy_.data());
  // The plug-in's section only when it checks out inside the driver-extra
  // area; the own model goes without it otherwise.
  BYTE* section = FindPrivateDevmodeSection(copy, postscript ? kCoreKindPostScript : kCoreKindUnidrv);
  auto own = std::make_unique<CDeviceModelMgr>();
  own->SetPrinterHandle(model->GetPrinterHandle());
  own->SetPrivateDevmode(section);
  own->SetPublicDevmode(copy);
  if (postscript)
    own->SetPsCoreHelper(model->GetPsCoreHelper());
  else
    own->SetUniCoreHelper(model->GetUniCoreHelper());
  own->SetDescription(model->GetDescription());
  // Handles, devmodes, core helper and description are all set before Initialize. On failure
  // failed_ makes both overrides do nothing, so the null model_ is never handed to an answer
  // object through them.
  if (!model->GetDescription() || FAILED(own->Initialize(true))) {
    failed_ = true;
    model_ = nullptr;
    return;
  }
  // The printer's stored settings over the copy.
  own->LoadSettings(printer, SettingsKind::DeviceProperties, false, false);
  // The change flags come from the caller's model and are copied after LoadSettings, so the stored
  // settings cannot overwrite them. Without them a refresh of changed entries would judge by the
  // stored flags.
  for (const char* flag : {"CapsOtherChanged", "CapsInputBinsChanged", "CapsExtentChanged", "CapsPapersChanged"}) {
    std::string value;
    if (SUCCEEDED(model->GetOptionString(flag, value))) own->SetOptionString(flag, value);
  }
  // model_ is only a view; own_model_ keeps the ownership, and the move leaves the address
  // unchanged.
  model_ = own.get();
  own_model_ = std::move(own);
}

// The explicit order is needed because C++ destroys a derived class's members before those of its
// base, so own_model_ would otherwise go before objects_.
CDevCaps_HandlerForDevice::~CDevCaps_HandlerForDevice() {
  // The answer objects point at the own model: they go first.
  objects_.clear();
  own_model_.reset();
}

bool CDevCaps_HandlerForDevice::GetCapability(WORD index, bool pass, void* output, DWORD old_result, DWORD* result) {
  return !failed_ && CDevCaps_Handler::GetCapability(index, pass, output, old_result, result);
}

void CDevCaps_HandlerForDevice::Invalidate(const WORD* indexes, int count, int store_kind, bool only_changed) {
  if (!failed_) CDevCaps_Handler::Invalidate(indexes, count, store_kind, only_changed);
}

void RefreshAfterSheetResult(HANDLE printer, IDeviceModelMgr* model, DWORD host_context, bool permission,
                             bool postscript) {
  constexpr int kShortList = 6;
  if (!model) return;
  switch (host_context) {
    case 0:
      // permission is tested first, so ApplyChangeFlags does not run at all for a sheet without
      // it. The temporary handler and its own model last until the end of the statement.
      if (permission && CDevCapsCache::ApplyChangeFlags(printer, model))
        CDevCaps_HandlerForDevice(model, postscript, printer).Invalidate(kRefreshList, kShortList, 1, true);
      break;
    // This uses the same store kind as context 0 but passes false for machine_stamp, where the
    // device handler passes true.
    case 1: CDevCaps_Handler(model, postscript, printer, false).Invalidate(kRefreshList, kShortList, 1, true); break;
    case 2: CDevCaps_Handler(model, postscript, printer, true).Invalidate(kRefreshList, kShortList, 2, true); break;
    default: break;
  }
}

}  // namespace Qvpf
