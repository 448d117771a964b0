/*
 * Keeps the device models in a map by kind and routes new sources to them. A create call leaves an
 * existing model in place, so a pointer from GetModel holds until Clear or destruction; the update
 * calls change the source inside the model instead of replacing it. Descriptions, devmodes and
 * helpers are passed on as raw pointers, which the container neither frees nor keeps itself.
 */
#include "devmodel/device_model_container.h"

#include <new>
#include <stdexcept>

#include "devmodel/device_model_gpdppd.h"
#include "devmodel/device_model_plugin.h"
#include "devmodel/device_model_public.h"

namespace Qvpf {

CDeviceModelContainer::~CDeviceModelContainer() { Clear(); }

void CDeviceModelContainer::Clear() { models_.clear(); }

void CDeviceModelContainer::CreateGpdModel(IPrintCoreHelperUni* helper) {
  if (GetModel(kModelGpdPpd)) return;
  models_[kModelGpdPpd] = std::make_unique<CDeviceModel_Gpd>(helper);
  gpd_ = true;
}

void CDeviceModelContainer::CreatePpdModel(IPrintCoreHelperPS* helper) {
  if (GetModel(kModelGpdPpd)) return;
  models_[kModelGpdPpd] = std::make_unique<CDeviceModel_Ppd>(helper);
  gpd_ = false;
}

HRESULT CDeviceModelContainer::CreatePlugInModel(CDeviceDescription_PlugIn* description, BYTE* private_devmode,
                                                 HANDLE printer) {
  if (!GetModel(kModelPlugIn)) {
    try {
      auto model = std::make_unique<CDeviceModel_PlugIn>(description, private_devmode, printer);
      // Stored only after construction has succeeded, so a throwing constructor leaves the map as
      // it was and a later call can try again.
      models_[kModelPlugIn] = std::move(model);
    } catch (const std::invalid_argument&) {
      return E_FAIL;  // no description
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  // Runs for an existing model too, where only the block is new: description and printer are then
  // ignored.
  GetModel(kModelPlugIn)->AttachPrivateDevmode(private_devmode);
  return S_OK;
}

void CDeviceModelContainer::CreatePublicModel(DEVMODEW* devmode) {
  if (GetModel(kModelPublic)) return;
  models_[kModelPublic] = std::make_unique<CDeviceModel_public>(devmode);
}

CDeviceModel* CDeviceModelContainer::GetModel(DWORD kind) const {
  auto it = models_.find(kind);
  return it == models_.end() ? nullptr : it->second.get();
}

bool CDeviceModelContainer::SetModel(DWORD kind, std::unique_ptr<CDeviceModel> model) {
  if (!model || GetModel(kind)) return false;
  models_[kind] = std::move(model);
  return true;
}

void CDeviceModelContainer::UpdatePublicDevmode(DEVMODEW* devmode) {
  if (CDeviceModel* model = GetModel(kModelPublic)) {
    model->SetPublicDevmode(devmode);
  } else {
    CreatePublicModel(devmode);
  }
}

void CDeviceModelContainer::UpdatePrivateDevmode(BYTE* private_devmode) {
  if (CDeviceModel* model = GetModel(kModelPlugIn)) model->AttachPrivateDevmode(private_devmode);
}

void CDeviceModelContainer::UpdatePsCoreHelper(IPrintCoreHelperPS* helper) {
  // Only the kind is checked: a GPD model found here ignores the PostScript helper through the
  // base's empty setter and is not replaced by a PPD model.
  if (CDeviceModel* model = GetModel(kModelGpdPpd)) {
    model->SetPsCoreHelper(helper);
  } else {
    CreatePpdModel(helper);
  }
}

void CDeviceModelContainer::UpdateUniCoreHelper(IPrintCoreHelperUni* helper) {
  if (CDeviceModel* model = GetModel(kModelGpdPpd)) {
    model->SetUniCoreHelper(helper);
  } else {
    CreateGpdModel(helper);
  }
}

}  // namespace Qvpf
