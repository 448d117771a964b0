// The model container of one device-model manager: at most one model of each
// kind (0 plug-in, 1 GPD/PPD, 2 public DEVMODE), owned by the container and
// created on demand.
#pragma once

#include <map>
#include <memory>

#include "devmodel/device_model.h"

namespace Qvpf {

class CDeviceModelContainer {
 public:
  CDeviceModelContainer() = default;
  CDeviceModelContainer(const CDeviceModelContainer&) = delete;
  CDeviceModelContainer& operator=(const CDeviceModelContainer&) = delete;
  virtual ~CDeviceModelContainer();

  // Deletes every model.
  virtual void Clear();
  // Each makes its model only when its kind has none.  The kind-1 model
  // keeps the core type it was made with: a GPD model after a PPD model is
  // not made, and the GPD flag keeps its value.
  virtual void CreateGpdModel(IPrintCoreHelperUni* helper);
  virtual void CreatePpdModel(IPrintCoreHelperPS* helper);
  // Makes the plug-in model when there is none, then hands the private
  // devmode block to it: S_OK, or E_FAIL when the model cannot be made (no
  // description).
  virtual HRESULT CreatePlugInModel(CDeviceDescription_PlugIn* description, BYTE* private_devmode, HANDLE printer);
  virtual void CreatePublicModel(DEVMODEW* devmode);
  // The model of the kind, or null.
  virtual CDeviceModel* GetModel(DWORD kind) const;
  // Stores the model when the kind has none and answers true; otherwise the
  // model is deleted and the answer is false.
  virtual bool SetModel(DWORD kind, std::unique_ptr<CDeviceModel> model);
  // True when the kind-1 model was made over IPrintCoreHelperUni.
  virtual bool IsGpd() const { return gpd_; }
  // Hand a new source to the model that uses it, making the model when
  // there is none (the private devmode block only reaches an existing
  // plug-in model).
  virtual void UpdatePublicDevmode(DEVMODEW* devmode);
  virtual void UpdatePrivateDevmode(BYTE* private_devmode);
  virtual void UpdatePsCoreHelper(IPrintCoreHelperPS* helper);
  virtual void UpdateUniCoreHelper(IPrintCoreHelperUni* helper);

 private:
  std::map<DWORD, std::unique_ptr<CDeviceModel>> models_;
  bool gpd_ = false;
};

}  // namespace Qvpf
