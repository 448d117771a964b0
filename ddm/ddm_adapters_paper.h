// The paper-source and paper-size adapters: the size, direction, type,
// width, length and colour of the paper in each tray, the sizes and names of
// the registered forms, the tray-module and memory configuration, the output
// paper size, the paper sizes of a perfect-binding job, and fixed values for
// settings that a description may leave unmapped.
//
// The code of a paper-size option is its function-ID paper number
// (GetDdmMappedPaperSize); codes above 9999 stand for forms.  The form list
// is the user's local forms followed by the spooler's forms.
#pragma once

#include <string>
#include <vector>

#include "ddm/ddm_adapter.h"
#include "features/form_info.h"

namespace Qvpf {

// The form list the adapters see: local forms first, then spooler forms.
FormInfoList DdmFormList(IDeviceModelMgr* manager);
// The code of a paper-size option (0 when it has none).
int PaperSizeCode(IDeviceModelMgr* manager, const std::string& option);

// IDs 6145 to 6324: the paper in trays 1 to 9.
class CDdmAdpt_PaperInDevice : public CDdmAdapter {
 public:
  explicit CDdmAdpt_PaperInDevice(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne, 0) {}
  void GetIDList(std::vector<WORD>& ids) override;
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD, std::vector<int>&) override { return true; }

  // The attribute kind (1 size ... 6 colour) and slot (0 to 29) of an ID;
  // false for an ID outside the tray table.
  static bool Locate(WORD id, int* kind, int* slot);
  static WORD IdOf(int kind, int slot);
  // The tray feature of a kind and slot ("PaperSize_Tray7"); empty for a
  // slot without tray.
  static std::string FeatureOf(int kind, int slot);

 private:
  // The ID after the feeder remap of the current "HCFTray" option.
  WORD Remap(DEVMODEW* devmode, DWORD size, WORD id, int feeder);
  // 0 without "HCFTray" options, 2 with "HCF2" or "HCF2A3", else 1.
  int FeederKind();
  HRESULT ReadSize(DEVMODEW* devmode, DWORD size, WORD id, const std::string& feature, int feeder, bool hc, int* value);
  HRESULT WriteSize(DEVMODEW* devmode, DWORD size, WORD original, const std::string& feature, int value);
  // "FB" and "FB_BF_PATH" swap the sense of the feed directions.
  bool FeedSwapped(DEVMODEW* devmode, DWORD size);
  // The tray option as a number of the list feature ("PaperType",
  // "PaperColor"), else the fallback.
  HRESULT ReadListed(DEVMODEW* devmode, DWORD size, const std::string& feature, const char* list, int fallback,
                     int* value);
  // The first option of the list feature whose "*DdmMap:" is the value.
  bool FindMapped(const char* list, int value, std::string& option);
};

// IDs 5889 to 5908 (widths) and 5909 to 5928 (lengths) of forms 0 to 19.
class CDdmAdpt_CustomPaperSize : public CDdmAdapter {
 public:
  explicit CDdmAdpt_CustomPaperSize(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger, 4) {}
  void GetIDList(std::vector<WORD>& ids) override;
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW*, DWORD, WORD, int) override { return S_OK; }
};

// IDs 5929 to 5948: the display names of forms 0 to 19.
class CDdmAdpt_CustomPaperName : public CDdmAdapter {
 public:
  explicit CDdmAdpt_CustomPaperName(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeText, 64) {}
  void GetIDList(std::vector<WORD>& ids) override;
  HRESULT GetWideString(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetWideString(DEVMODEW*, DWORD, WORD, const std::u16string&) override { return S_OK; }
};

// The position of a feature's stored option in its option list.
class CDdmAdpt_OptionPosition : public CDdmAdapter {
 public:
  CDdmAdpt_OptionPosition(IDeviceModelMgr* manager, WORD id, const char* feature)
      : CDdmAdapter(manager, kDdmTypePickOne, 0), id_(id), feature_(feature) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(id_); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  // A position outside the list has no option (E_FAIL).
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;

 private:
  WORD id_;
  const char* feature_;
};

// ID 4357: "TrayComposition".
class CDdmAdpt_TrayModuleSelect : public CDdmAdpt_OptionPosition {
 public:
  explicit CDdmAdpt_TrayModuleSelect(IDeviceModelMgr* manager)
      : CDdmAdpt_OptionPosition(manager, 4357, "TrayComposition") {}
};

// ID 4355: "InstalledMemory".
class CDdmAdpt_MemorySelect : public CDdmAdpt_OptionPosition {
 public:
  explicit CDdmAdpt_MemorySelect(IDeviceModelMgr* manager)
      : CDdmAdpt_OptionPosition(manager, 4355, "InstalledMemory") {}
};

// ID 4357 on the model families 1968, 1984, 2000 and 2144: "4Tray" 1,
// "4TrayHC" 2; families 1984 and 2144 always 1.
class CDdmAdpt_TrayModuleSelect_Kisyu : public CDdmAdapter {
 public:
  explicit CDdmAdpt_TrayModuleSelect_Kisyu(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(4357); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// ID 262 on managers whose "PDLKind" is not "PS".
class CDdmAdpt_OutputPaperSize : public CDdmAdapter {
 public:
  explicit CDdmAdpt_OutputPaperSize(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(262); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;

 protected:
  // The "*DdmMap:" numbers of the "PaperSize" options named like the
  // "OutputPaperSize" options (but "SameAsPaperSize").
  void AppendOutputSizes(std::vector<int>& values);
};

// ID 262 under "PDLKind" "PS"; the booklet features come first.
class CDdmAdpt_OutputPaperSize_PS : public CDdmAdpt_OutputPaperSize {
 public:
  explicit CDdmAdpt_OutputPaperSize_PS(IDeviceModelMgr* manager) : CDdmAdpt_OutputPaperSize(manager) {}
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// IDs 29280 "FinishingSize", 29277 "BodyPaperSize", 29299 "CoverPaperSize".
class CDdmAdpt_PaperSize_PerfectBinding : public CDdmAdapter {
 public:
  explicit CDdmAdpt_PaperSize_PerfectBinding(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.insert(ids.end(), {29280, 29277, 29299}); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// Fixed values of settings the description does not map: 271, 1318, 270,
// 8, 383 and 1355, each listed only when its feature has no "*DdmMap:".
class CDdmAdpt_RequisiteFeatures : public CDdmAdapter {
 public:
  explicit CDdmAdpt_RequisiteFeatures(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne, 2) {}
  void GetIDList(std::vector<WORD>& ids) override;
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW*, DWORD, WORD, int) override { return S_OK; }
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
  // Whether any ID is listed.
  virtual bool IsNeeded();
};

}  // namespace Qvpf

// The hidden-watermark handler's paper adapters (its own set, ahead of all
// others): ID 8 the "*DdmMap:" of "PaperSize", ID 262 the output size with
// forms reading 262.  Both refuse every write.
class CDdmAdpt_PaperSizeForHVB : public Qvpf::CDdmAdapter {
 public:
  explicit CDdmAdpt_PaperSizeForHVB(Qvpf::IDeviceModelMgr* manager) : CDdmAdapter(manager, Qvpf::kDdmTypePickOne, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(8); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
};

class CDdmAdpt_OutputPaperSizeForHVB : public Qvpf::CDdmAdpt_OutputPaperSize {
 public:
  explicit CDdmAdpt_OutputPaperSizeForHVB(Qvpf::IDeviceModelMgr* manager) : CDdmAdpt_OutputPaperSize(manager) {}
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW*, DWORD, WORD, int) override { return E_FAIL; }
  bool GetOptionValues(WORD, std::vector<int>&) override { return false; }
};
