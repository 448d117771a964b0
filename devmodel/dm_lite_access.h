// CDMLiteAccess: reads and writes the value of single printer features
// straight from where they are kept (the feature block of the private
// devmode section, printer data, the public DEVMODE or the core driver)
// without building the device-model manager and its feature objects.  A
// short-lived object that callers build on the stack or keep beside a
// devmode they are working on.
//
// Where a feature lives comes from its "*OEMDataType:": "OEMDM_MUST" features
// are on the devmode list (values in the feature block), "PRINTERDATA" (and,
// with the user-device stores, "EXTERNAL_PRINTERDATA") features on the
// printer-data list (values under "PrinterDriverData\DriverSettings"), and
// "PUBDM" features on the public list.  The devmode and printer-data lists
// come ready-made from the feature data cache blocks the settings stores
// leave in printer data while those are current; otherwise from the
// description.  Either way the devmode list is laid out by the same rules as
// the devmode store's block (BuildDevmodeFeatureLayout and
// LayoutFeatureDataCacheEntries), so both find a value at the same offset.
//
// Keywords, options and attribute keys are narrow (UTF-8) texts.  Results
// are S_OK, S_FALSE for a write a customisation lock refuses, E_FAIL,
// E_INVALIDARG, or an error passed on from the core helper.  Nothing throws.
// Writes change only the DEVMODE, the private devmode section or the core
// driver's settings, never printer data.  None of the sources is owned.
#pragma once

#include <string>
#include <vector>

#include "devmodel/device_description.h"
#include "devmodel/feature_data_cache.h"
#include "platform/printcore.h"
#include "platform/wintypes.h"

namespace Qvpf {

struct LiteFeatureEntry {
  std::string dm_order;     // the "*DMOrder:" text; empty for entries read from a block
  std::string keyword;      // the "*Feature:" value
  NodeHandle node;          // the "*Feature:" entry (of a block entry only the node number)
  std::int32_t width = 0;   // bytes of the value
  std::int32_t offset = 0;  // in the feature block (devmode list only)
};

class CDMLiteAccess {
 public:
  // The DEVMODE (public part followed by the driver's part), the private
  // devmode section (its 32-byte header, whose first u32 is the section's
  // size, then the feature block) and the core helper may be null.
  CDMLiteAccess(HANDLE printer, CDeviceDescription_PlugIn* description, DEVMODEW* devmode, BYTE* private_devmode,
                IPrintCoreHelper* core);
  CDMLiteAccess(const CDMLiteAccess&) = delete;
  CDMLiteAccess& operator=(const CDMLiteAccess&) = delete;
  virtual ~CDMLiteAccess();

  // Builds the three lists; `with_user_device` adds the device-option and
  // device-communication stores to the printer-data list.  Always true.
  virtual bool Initialize(bool with_user_device);
  // Points the accessor at another DEVMODE and private section; the lists,
  // the core helper and the customisation answer stay as they are.
  void Repoint(DEVMODEW* devmode, BYTE* private_devmode) {
    devmode_ = devmode;
    private_devmode_ = private_devmode;
  }
  // The public model's value as a decimal number (a locked feature: its
  // customised default, a locked "InputBin" as its "*DdmMap:" number; E_FAIL
  // for a default that is no number); the private block, printer data and
  // the core are not consulted.
  virtual HRESULT GetIntValue(const std::string& keyword, int& value);
  // The current option: a locked feature's customised default; else the
  // devmode list (the stored number matched with the options' "*Value:"),
  // the printer-data list ("DriverSettings", else "*DefaultOption:"), the
  // public DEVMODE, the core driver, in this order.
  virtual HRESULT GetValue(const std::string& keyword, std::string& option);
  // SetValue of the decimal text; when that fails, a feature of the devmode
  // list of width 1, 2 or 4 gets the number at its place in the feature
  // block (E_FAIL for another width or a place outside the block).
  virtual HRESULT SetIntValue(const std::string& keyword, int value);
  // The public DEVMODE, else the core driver.  S_FALSE when the feature is
  // locked to another option.
  virtual HRESULT SetValue(const std::string& keyword, const std::string& option);
  virtual HRESULT GetOptionNames(const std::string& keyword, std::vector<std::string>& names);
  // In a customised driver "*DefaultOption:" answers "*CustomizedDefault:"
  // when the feature has one.
  virtual HRESULT GetFeatureAttribute(const std::string& keyword, const std::string& key,
                                      std::vector<std::string>& values);
  // Only "*GPDKeywordMap:", "*DdmMap:" and "*PPDKeywordMap:".
  virtual HRESULT GetOptionAttribute(const std::string& keyword, const std::string& option, const std::string& key,
                                     std::vector<std::string>& values);
  virtual HRESULT GetGlobalAttribute(const std::string& key, std::string& value);
  virtual DEVMODEW* GetPublicDevmode() { return devmode_; }
  // Decided on first use and kept.
  virtual bool IsCustomizedDriver();
  // Appends the value of one of "*DefaultOption:" (falling back to the first
  // "*Option:"), "*CustomizeFlag:" ("None" when the driver is not customised
  // or the feature has none), "*GPDKeywordMap:", "*PPDKeywordMap:" and
  // "*CustomizedDefault:"; other keys E_FAIL.
  virtual HRESULT GetFeatureAttributeRaw(const std::string& keyword, const std::string& key,
                                         std::vector<std::string>& values);

  const std::vector<LiteFeatureEntry>& DevmodeList() const { return devmode_list_; }
  const std::vector<LiteFeatureEntry>& PrinterDataList() const { return printer_data_list_; }
  const std::vector<LiteFeatureEntry>& PublicList() const { return public_list_; }

 private:
  // The entries of a current cache block, checked against the description,
  // appended in block order; false when there is none.
  bool LoadFeatureDataCache(const char16_t* name, std::vector<FeatureDataCacheItem>& items);
  // The list entries of laid-out items.
  void AppendEntries(const std::vector<FeatureDataCacheItem>& items, std::vector<LiteFeatureEntry>& list) const;
  const LiteFeatureEntry* Find(const std::vector<LiteFeatureEntry>& list, const std::string& keyword) const;
  bool FindFeatureNode(const std::string& keyword, NodeHandle* node) const;
  HRESULT GetNodeAttribute(const NodeHandle* node, const std::string& key, std::string& value) const;
  // (result, locked): a locked feature's customised default, S_OK, or E_FAIL
  // without one; not locked: E_FAIL.
  HRESULT GetCustomizedLock(const std::string& keyword, bool* locked, std::string& option);
  bool CanSetValue(const std::string& keyword, const std::string& option);
  // An "InputBin" option as the public DEVMODE's number (its "*DdmMap:");
  // other options as they are.
  std::string AsPublicNumber(const std::string& keyword, const std::string& option);
  HRESULT ReadDevmodeValue(const LiteFeatureEntry& entry, std::string& option);
  HRESULT ReadPrinterDataValue(const LiteFeatureEntry& entry, std::string& option);
  HRESULT GetValueFromCore(const std::string& keyword, std::string& option);
  HRESULT SetValueThroughCore(const std::string& keyword, const std::string& option);
  bool GetFeatureKeywordMap(const std::string& keyword, std::string& core_keyword);
  bool GetOptionKeywordMap(const std::string& keyword, const std::string& option, std::string& core_option);
  HRESULT ListOptionsOfNode(const NodeHandle& node, std::vector<std::string>& names) const;
  DWORD DevmodeSize() const;

  CDeviceDescription_PlugIn* description_;
  HANDLE printer_;
  DEVMODEW* devmode_;
  BYTE* private_devmode_;
  IPrintCoreHelper* core_;
  std::vector<LiteFeatureEntry> devmode_list_;
  std::vector<LiteFeatureEntry> printer_data_list_;
  std::vector<LiteFeatureEntry> public_list_;
  bool customized_ = false;
  bool customized_known_ = false;
};

}  // namespace Qvpf
