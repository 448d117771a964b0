// The DeviceCapabilities dispatcher: which indexes the plug-in answers, one
// answer object per group of indexes made on first use, and the refresh of
// the stored answers of a list of indexes.
#pragma once

#include <memory>
#include <vector>

#include "platform/wintypes.h"
#include "ui/devcaps/devcaps.h"
#include "ui/devcaps/devcaps_cache.h"

namespace Qvpf {

class CDeviceModelMgr;

// The services of this layer and of the layers below it: the settings
// escape's capability refresh, device configuration and font table go
// through this folder (InstallDeviceConfigServices), and the model layer's
// services (InstallModelServices).  Called once by every program that links
// the layer; calling it again changes nothing.
void InstallDevCapsServices();

// The refresh list: DC_PAPERS, DC_BINS, DC_MAXEXTENT, DC_COLLATE, DC_DUPLEX,
// DC_STAPLE, DC_ENUMRESOLUTIONS, DC_COLORDEVICE; its first six make the
// short list.
inline constexpr WORD kRefreshList[8] = {kDcPapers, kDcBins,   kDcMaxExtent,       kDcCollate,
                                         kDcDuplex, kDcStaple, kDcEnumResolutions, kDcColorDevice};

class CDevCaps_Handler {
 public:
  CDevCaps_Handler(IDeviceModelMgr* model, bool postscript, HANDLE printer, bool machine_stamp = true);
  virtual ~CDevCaps_Handler();
  CDevCaps_Handler(const CDevCaps_Handler&) = delete;
  CDevCaps_Handler& operator=(const CDevCaps_Handler&) = delete;

  virtual bool GetCapability(WORD index, bool pass, void* output, DWORD old_result, DWORD* result);
  virtual void Invalidate(const WORD* indexes, int count, int store_kind, bool only_changed);

  CDevCaps* FindHandler(WORD index);
  void ResetChangeFlags();
  bool IsPostScript() const { return postscript_; }
  HANDLE Printer() const { return printer_; }
  CDevCapsCache* Cache() const { return cache_.get(); }
  IDeviceModelMgr* Model() const { return model_; }
  std::size_t ObjectCount() const { return objects_.size(); }

 protected:
  IDeviceModelMgr* model_;
  std::vector<std::unique_ptr<CDevCaps>> objects_;
  bool postscript_;
  HANDLE printer_;
  std::unique_ptr<CDevCapsCache> cache_;
};

// A new answer object for the index, or null.
std::unique_ptr<CDevCaps> CreateDevCap(CDevCaps_Handler& handler, WORD index);

// Over the printer's default devmode: a copy of it and a device model of its
// own over the copy.  Without a default devmode it works on the caller's
// model; when its own model cannot be made it answers nothing.
class CDevCaps_HandlerForDevice : public CDevCaps_Handler {
 public:
  CDevCaps_HandlerForDevice(IDeviceModelMgr* model, bool postscript, HANDLE printer);
  ~CDevCaps_HandlerForDevice() override;
  bool GetCapability(WORD index, bool pass, void* output, DWORD old_result, DWORD* result) override;
  void Invalidate(const WORD* indexes, int count, int store_kind, bool only_changed) override;
  bool HasOwnModel() const { return own_model_ != nullptr; }

 private:
  std::unique_ptr<IDeviceModelMgr> own_model_;
  std::vector<BYTE> devmode_copy_;
  bool failed_ = false;
};

// The refresh of the listed indexes after a property sheet saved its
// settings under the host context: the printer's properties (0) refresh the
// printer-data entries over the default devmode, only when the sheet may
// change them and a change flag or the forms call for it; the printing
// defaults (1) refresh the printer-data entries without update time; the
// user's preferences (2) refresh the per-user copies.  Only what changed is
// refreshed, and the change flags go back to "Off".  Other contexts: nothing.
void RefreshAfterSheetResult(HANDLE printer, IDeviceModelMgr* model, DWORD host_context, bool permission,
                             bool postscript);

}  // namespace Qvpf
