// The fixed function-ID adapters: the IDs that no description entry maps and
// the IDs whose value is not one option of one feature.  This header holds
// the adapters of DEVMODE fields, versions, numbers kept as text, texts,
// passwords and the colour and image settings; ddm_adapters_finishing.h the
// finishing and page-layout ones and ddm_adapters_paper.h the paper-source
// and paper-size ones.
//
// A fixed adapter keeps no state: every call reads what it needs from the
// DEVMODE, the device model, the description, the printer or the form list
// and writes back at once.  "Read-only" adapters accept every write with
// S_OK and change nothing.
#pragma once

#include <memory>
#include <vector>

#include "ddm/ddm_adapter.h"

namespace Qvpf {

// Who the fixed adapters serve: the function-ID manager, or the
// hidden-watermark handler, whose set always holds the folding-type adapter
// and the hidden-watermark output paper size in place of the plain one.
enum class FixedAdapterUse { Manager, HiddenWatermark };

// The fixed adapters of a manager in registration order, made under the
// manager's current description and "PDLKind".
std::vector<std::unique_ptr<CDdmAdapter>> MakeFixedAdapters(IDeviceModelMgr* manager,
                                                            FixedAdapterUse use = FixedAdapterUse::Manager);

// The driver's version text and its packed form (major << 12, minor << 6,
// build, cut to 16 bits).
inline constexpr char kDriverVersionText[] = "6.12.4.1";
WORD PackDriverVersion(const char* version);

// --- Table adapters -----------------------------------------------------------
// "WatermarkOptions" 1287 / 1338.
class CDdmAdpt_WatermarkOptions : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_WatermarkOptions(IDeviceModelMgr* manager);
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
};

// "AccountingSystem" 5203 / 5186.
class CDdmAdpt_EnableJBA : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_EnableJBA(IDeviceModelMgr* manager);
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
};

// "ProfileInputImage" 1304 / 1305.
class CDdmAdpt_ProfileInputImage : public CDdmAdpt_MultiIDs {
 public:
  explicit CDdmAdpt_ProfileInputImage(IDeviceModelMgr* manager);
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
};

// --- DEVMODE fields -------------------------------------------------------------
// ID 1: dmDeviceName; writes ignored.
class CDdmAdpt_DeviceName : public CDdmAdapter {
 public:
  explicit CDdmAdpt_DeviceName(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeText, 64) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(1); }
  HRESULT GetWideString(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetWideString(DEVMODEW*, DWORD, WORD, const std::u16string&) override { return S_OK; }
};

// ID 2: dmSpecVersion; ID 3: dmDriverVersion; writes ignored.
class CDdmAdpt_SpecVersion : public CDdmAdapter {
 public:
  explicit CDdmAdpt_SpecVersion(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(2); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW*, DWORD, WORD, int) override { return S_OK; }
};

class CDdmAdpt_DMDriverVersion : public CDdmAdapter {
 public:
  explicit CDdmAdpt_DMDriverVersion(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(3); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW*, DWORD, WORD, int) override { return S_OK; }
};

// ID 6: dmFields.
class CDdmAdpt_DMFields : public CDdmAdapter {
 public:
  explicit CDdmAdpt_DMFields(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger, 4) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(6); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
};

// ID 19: dmFormName; a text of 32 characters or more does not fit (E_FAIL).
class CDdmAdpt_FormName : public CDdmAdapter {
 public:
  explicit CDdmAdpt_FormName(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeText, 64) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(19); }
  HRESULT GetWideString(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetWideString(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) override;
};

// ID 10: dmPaperWidth, ID 9: dmPaperLength.
class CDdmAdpt_PaperWidthLength : public CDdmAdapter {
 public:
  explicit CDdmAdpt_PaperWidthLength(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.insert(ids.end(), {10, 9}); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
};

// ID 20: dmPrintQuality, ID 21: dmYResolution.
class CDdmAdpt_ResolutionPQYR : public CDdmAdapter {
 public:
  explicit CDdmAdpt_ResolutionPQYR(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne, 2) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.insert(ids.end(), {20, 21}); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
};

// ID 14: dmPrintQuality x 65536 + dmYResolution; a write sets dmPrintQuality.
class CDdmAdpt_PrintQuality : public CDdmAdapter {
 public:
  explicit CDdmAdpt_PrintQuality(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne, 2) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(14); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
};

// --- Versions and the model ---------------------------------------------------------
// ID 258: the packed driver version.
class CDdmAdpt_DriverVersion : public CDdmAdapter {
 public:
  explicit CDdmAdpt_DriverVersion(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(258); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW*, DWORD, WORD, int) override { return S_OK; }
};

// IDs 257, 8204, 1793: the low 16 bits of ID 258.
class CDdmAdpt_DMStructVersion : public CDdmAdapter {
 public:
  explicit CDdmAdpt_DMStructVersion(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.insert(ids.end(), {257, 8204, 1793}); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW*, DWORD, WORD, int) override { return S_OK; }
};

// ID 5137: "*ModelID:".
class CDdmAdpt_ModelID : public CDdmAdapter {
 public:
  explicit CDdmAdpt_ModelID(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(5137); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW*, DWORD, WORD, int) override { return S_OK; }
};

// ID 259: the printer's driver name (at most 32 characters).
class CDdmAdpt_ModelName : public CDdmAdapter {
 public:
  explicit CDdmAdpt_ModelName(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeText, 64) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(259); }
  HRESULT GetWideString(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetWideString(DEVMODEW*, DWORD, WORD, const std::u16string&) override { return S_OK; }
};

// --- Aliases ----------------------------------------------------------------------
// ID 298: the text of ID 297.
class CDdmAdpt_StampNameList : public CDdmAdapter {
 public:
  explicit CDdmAdpt_StampNameList(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeText, 64) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(298); }
  HRESULT GetWideString(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetWideString(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) override;
};

// ID 301: the value of ID 1855.
class CDdmAdpt_StampColor : public CDdmAdapter {
 public:
  explicit CDdmAdpt_StampColor(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(301); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
};

// --- Texts -------------------------------------------------------------------------
// IDs 8209 (an address without ":") and 8213 (with one), "NetworkAddress".
class CDdmAdpt_NetworkAddress : public CDdmAdapter {
 public:
  explicit CDdmAdpt_NetworkAddress(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeText, 84) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.insert(ids.end(), {8209, 8213}); }
  HRESULT GetWideString(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetWideString(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) override;
};

// ID 435, "MailboxNumber".
class CDdmAdpt_KnowledgeBoxNo : public CDdmAdapter {
 public:
  explicit CDdmAdpt_KnowledgeBoxNo(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeText, 10) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(435); }
  HRESULT GetWideString(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetWideString(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) override;
};

// --- Passwords ---------------------------------------------------------------------
// The password features in the exchange form (scrambled, base64).
class CDdmAdpt_Password : public CDdmAdapter {
 public:
  explicit CDdmAdpt_Password(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeNone, 0) {}
  void GetIDList(std::vector<WORD>& ids) override;
  unsigned GetDataType(WORD id, int* kind) override;
  HRESULT GetWideString(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetWideString(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) override;
  bool GetValueInfo(WORD id, std::string& feature, int* data_type, unsigned* byte_size) override;

 protected:
  // The feature of an ID in the given column of the password table.
  static const char* FeatureOf(WORD id, bool encrypting);
  // The first "*MaxLength:" of the feature as a decimal number; 0 without one.
  unsigned MaxLength(const char* feature);
};

// The same features as plain text: writes store it, reads are always empty.
class CDdmAdpt_PasswordWithEncrypting : public CDdmAdpt_Password {
 public:
  explicit CDdmAdpt_PasswordWithEncrypting(IDeviceModelMgr* manager) : CDdmAdpt_Password(manager) {}
  void GetIDList(std::vector<WORD>& ids) override;
  unsigned GetDataType(WORD id, int* kind) override;
  HRESULT GetWideString(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text) override;
  HRESULT SetWideString(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text) override;
  bool GetValueInfo(WORD id, std::string& feature, int* data_type, unsigned* byte_size) override;
};

// --- Numbers kept as option text ---------------------------------------------------
// IDs 451 (hour) and 452 (minute) of "DelayedPrintTime" (hour x 256 + minute).
class CDdmAdpt_DelayedPrintTime : public CDdmAdapter {
 public:
  explicit CDdmAdpt_DelayedPrintTime(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.insert(ids.end(), {451, 452}); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
};

// How an option text holds its number.
enum class DdmNumberText {
  kDecimal,   // a signed decimal integer; what follows the digits is passed over
  kNumber,    // read with StringToUInt (decimal, or hexadecimal after "0x")
  kFraction,  // a decimal fraction, truncated toward 0 and written with one decimal
};

// Which managers register an ID of the scaled-number table.
enum class DdmScaledUse { Every, NotPostScript };

// An ID whose value is the number of a feature's option text times a scale.
struct DdmScaledRow {
  WORD id;
  const char* feature;
  int scale;
  DdmNumberText text;
  DdmScaledUse use;
};

// The IDs of the scaled-number table (ID 1856 "wmScale" in tenths of a
// percent, ID 359 "HFFontSize"): GetInteger reads the option (an unreadable
// one gives E_FAIL) and gives its number times the scale; SetInteger writes
// value / scale (integer division, or the fraction) and passes the result back.
class CDdmAdpt_ScaledNumbers : public CDdmAdapter {
 public:
  // The rows of the table that managers of this use register.
  CDdmAdpt_ScaledNumbers(IDeviceModelMgr* manager, DdmScaledUse use);
  void GetIDList(std::vector<WORD>& ids) override;
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;

 protected:
  // An adapter of one ID of its own.
  CDdmAdpt_ScaledNumbers(IDeviceModelMgr* manager, const DdmScaledRow& row);
  // What GetInteger answers when the option cannot be read.
  virtual HRESULT UnreadableResult() const { return E_FAIL; }

 private:
  const DdmScaledRow* RowOf(WORD id) const;

  std::vector<DdmScaledRow> rows_;
};

// ID 385: "FontSetupNotAppFontSize" in tenths of a point.
class CDdmAdpt_DefaultFontSize : public CDdmAdpt_ScaledNumbers {
 public:
  explicit CDdmAdpt_DefaultFontSize(IDeviceModelMgr* manager);

 protected:
  // S_OK with the caller's value kept: a missing size is no error, and a caller that needs to know presets its value.
  HRESULT UnreadableResult() const override { return S_OK; }
};

// IDs 392 to 403: the density levels -3 to 3 as one bit in a byte lane.
class CDdmAdpt_FixedQuality : public CDdmAdapter {
 public:
  explicit CDdmAdpt_FixedQuality(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger, 4) {}
  void GetIDList(std::vector<WORD>& ids) override;
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// --- Derived values -----------------------------------------------------------------
// ID 273: the object kinds with an image adjustment (bits 1, 2, 4); read-only.
class CDdmAdpt_AdjustObject : public CDdmAdapter {
 public:
  explicit CDdmAdpt_AdjustObject(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(273); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW*, DWORD, WORD, int) override { return S_OK; }
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// ID 5153: 0 under "PCL", else 1; ID 5126: 516; read-only.
class CDdmAdpt_FewColorPrint : public CDdmAdapter {
 public:
  explicit CDdmAdpt_FewColorPrint(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.insert(ids.end(), {5153, 5126}); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW*, DWORD, WORD, int) override { return S_OK; }
};

// ID 1366: "GradationCorrection", inverted on the listed model families.
class CDdmAdpt_GradationEnhance : public CDdmAdapter {
 public:
  explicit CDdmAdpt_GradationEnhance(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(1366); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// --- Image and colour keyword adapters -------------------------------------------------
// IDs 334 (job type) and 336 (form job) of "JobType".
class CDdmAdpt_PrintType : public CDdmAdapter {
 public:
  explicit CDdmAdpt_PrintType(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.insert(ids.end(), {334, 336}); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// ID 5199: bidirectional communication by feature set.
class CDdmAdpt_ConfigEnableBidi : public CDdmAdapter {
 public:
  explicit CDdmAdpt_ConfigEnableBidi(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(5199); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// IDs 1320 (switch) and 29199 (level) of "TonerSave".
class CDdmAdpt_TonerSave : public CDdmAdapter {
 public:
  explicit CDdmAdpt_TonerSave(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.insert(ids.end(), {1320, 29199}); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// A keyword list over a feature that "PDLKind" in the DEVMODE chooses (IDs
// 287 colour temperature and 288 gamma correction).
class CDdmAdpt_PdlKeywordList : public CDdmAdapter {
 public:
  struct Keyword {
    const char* option;
    int value;
  };
  CDdmAdpt_PdlKeywordList(IDeviceModelMgr* manager, WORD id, const char* feature, const char* ps_feature,
                          const Keyword* keywords, std::size_t count)
      : CDdmAdapter(manager, kDdmTypePickOne, 0),
        id_(id),
        feature_(feature),
        ps_feature_(ps_feature),
        keywords_(keywords),
        count_(count) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(id_); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;

 private:
  HRESULT FeatureFor(DEVMODEW* devmode, DWORD size, const char** feature);

  WORD id_;
  const char* feature_;
  const char* ps_feature_;
  const Keyword* keywords_;
  std::size_t count_;
};

class CDdmAdpt_ColorTemperature : public CDdmAdpt_PdlKeywordList {
 public:
  explicit CDdmAdpt_ColorTemperature(IDeviceModelMgr* manager);
};

class CDdmAdpt_GammaCorrection : public CDdmAdpt_PdlKeywordList {
 public:
  explicit CDdmAdpt_GammaCorrection(IDeviceModelMgr* manager);
};

// ID 29215: "NegativeImage", listed only while "pfsst_ImagerType" is "Mono".
class CDdmAdpt_NegativeImage : public CDdmAdapter {
 public:
  explicit CDdmAdpt_NegativeImage(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne, 0) {}
  void GetIDList(std::vector<WORD>& ids) override;
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

// ID 293: "GraphicsMode" with "ImageAdjustmentMode".
class CDdmAdpt_ICMMode : public CDdmAdapter {
 public:
  explicit CDdmAdpt_ICMMode(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypePickOne, 0) {}
  void GetIDList(std::vector<WORD>& ids) override { ids.push_back(293); }
  HRESULT GetInteger(DEVMODEW* devmode, DWORD size, WORD id, int* value) override;
  HRESULT SetInteger(DEVMODEW* devmode, DWORD size, WORD id, int value) override;
  bool GetOptionValues(WORD id, std::vector<int>& values) override;
};

}  // namespace Qvpf
