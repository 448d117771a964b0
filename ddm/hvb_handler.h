// The driver's side of the hidden-watermark library: whether the
// interaction is on for the printer, the exchange of settings with the
// library's dialog, its conflict check and its output count.  The library
// names driver settings by setting code (ddm/setting_code_table.h); the
// handler answers them through an adapter set of its own, built as the
// function-ID manager builds its set but with the two hidden-watermark
// paper adapters first.  Every operation opens its own library handle and
// releases it before it returns.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/hvb_library.h"
#include "ddm/ddm_adapter.h"

namespace Qvpf {

class CDdmFeature;
class IDeviceModelMgr;

class CHvbHandler {
 public:
  CHvbHandler(HANDLE printer, IDeviceModelMgr* manager);
  CHvbHandler(const CHvbHandler&) = delete;
  CHvbHandler& operator=(const CHvbHandler&) = delete;
  virtual ~CHvbHandler();

  // "*CapSupport_ENABLE_HVB_INTERACTION:" is "True", the library is
  // installed and the printer's driver is registered with it.
  virtual bool IsInteractionEnabled();
  // The dialog's result (1: confirmed, the answer taken over), or 2 when the
  // library is not available, refuses a step or answers more IDs than a list
  // can hold or a settings size above kHvbInfoFileBlockLimit.
  virtual int ExchangeSettings(HWND parent);
  // The library's answer; 1 without a stored block; -1 without the library
  // (or with more IDs than a list can hold).
  virtual int CheckConflict(HWND parent);
  virtual bool GetNumOfOutputs(const std::vector<BYTE>& settings, const std::vector<BYTE>& job, int* outputs);

  bool IsPrinterRegistered();
  HVBHANDLE CreateLibraryHandle();
  // The library's IDs into the records, each with the driver's value; false
  // (no records, the library not asked for its list) for a count above the
  // most a list can hold.
  bool CheckFunctionIDs(HVBHANDLE handle);
  void BuildAdapterSet();
  void RegisterAdapter(std::unique_ptr<CDdmAdapter> adapter);

  const std::vector<HvbDriverSetting>& GetRecords() const { return records_; }
  CDdmAdapter* FindAdapter(WORD id) const;

 private:
  // The records as an array (a record of its own while there are none).
  HvbDriverSetting* Records() { return records_.empty() ? &no_record_ : records_.data(); }

  HANDLE printer_;
  std::vector<HvbDriverSetting> records_;
  HvbDriverSetting no_record_{12, 0, 0, 0};
  IDeviceModelMgr* manager_;
  std::vector<std::unique_ptr<CDdmAdapter>> adapters_;
  std::unordered_map<WORD, CDdmAdapter*> id_map_;
  std::unique_ptr<CDdmFeature> catalogue_;
  std::string driver_name_;
  std::string printer_name_;
};

}  // namespace Qvpf
