// The answer objects of the DeviceCapabilities indexes.  Each object decides
// per request whether a stored entry of the capabilities cache answers or the
// answer is computed from the device model, and stores what it computes.
//
// Pass 0 gives only stored and constant answers; a later pass (the caller has
// bound the device model) may compute.  Store kind 1 writes printer-data
// entries, 2 per-user copies.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/wintypes.h"
#include "ui/devcaps/devcaps_cache.h"

namespace Qvpf {

class IDeviceModelMgr;

class CDevCaps {
 public:
  CDevCaps(IDeviceModelMgr* model, CDevCapsCache* cache, DWORD result_code)
      : model_(model), cache_(cache), result_code_(result_code) {}
  virtual ~CDevCaps() = default;
  CDevCaps(const CDevCaps&) = delete;
  CDevCaps& operator=(const CDevCaps&) = delete;

  virtual bool GetCapability(WORD index, bool pass, void* output, DWORD old_result, DWORD* result);
  virtual bool Refresh(WORD index, int store_kind, bool only_changed);
  virtual bool HandlesIndex(WORD index) = 0;
  virtual DWORD GetResultCode() { return result_code_; }
  virtual bool Compute(WORD index, void* output, DWORD old_result, DWORD* result) = 0;
  virtual bool ComputeAndStore(WORD index, void* output, DWORD old_result, DWORD* result, int store_kind);
  virtual bool GetValueName(WORD index, std::u16string& name);
  virtual DWORD GetDataSize(WORD index, DWORD count);
  virtual bool ReadShortTerm(WORD index, void* output, DWORD old_result, DWORD* result);
  virtual bool ReadLongTerm(WORD index, void* output, DWORD old_result, DWORD* result, bool pass);
  virtual void SaveShortTerm(WORD index, const void* output, DWORD count);
  virtual bool SaveLongTerm(WORD index, const void* output, DWORD count, int store_kind, WORD language);
  virtual bool IsChanged(WORD index, int store_kind);
  virtual bool UsesCache(bool pass) { return !pass && cache_ != nullptr; }

 protected:
  IDeviceModelMgr* Model() const { return model_; }
  CDevCapsCache* Cache() const { return cache_; }
  // The current option of a feature (false when the model does not know it).
  bool CurrentOption(const char* feature, std::string& option);
  bool FlagIsOn(const char* feature);
  // A stored entry read whole into `output`: with an output buffer its "Data"
  // must be exactly the size its "Result" calls for.  `machine` reads the
  // printer-data entry, else the per-user one.
  bool ReadStoredEntry(WORD index, const std::u16string& name, bool machine, void* output, DWORD* result);
  // Compute, then SaveLongTerm of the value (duplex, stapling, colour).
  bool ComputeAndSaveValue(WORD index, void* output, DWORD old_result, DWORD* result, int store_kind);

 private:
  IDeviceModelMgr* model_;
  CDevCapsCache* cache_;
  DWORD result_code_;
};

class CDevCap_CollateCaps : public CDevCaps {
 public:
  explicit CDevCap_CollateCaps(IDeviceModelMgr* model) : CDevCaps(model, nullptr, 0) {}
  bool HandlesIndex(WORD index) override { return index == kDcCollate; }
  bool Compute(WORD index, void* output, DWORD old_result, DWORD* result) override;
};

class CDevCap_CollateCaps_PS : public CDevCaps {
 public:
  CDevCap_CollateCaps_PS(IDeviceModelMgr* model, CDevCapsCache* cache) : CDevCaps(model, cache, kFullReplacement) {}
  bool GetCapability(WORD index, bool pass, void* output, DWORD old_result, DWORD* result) override;
  bool HandlesIndex(WORD index) override { return index == kDcCollate; }
  bool Compute(WORD index, void* output, DWORD old_result, DWORD* result) override;
  bool ComputeAndStore(WORD index, void* output, DWORD old_result, DWORD* result, int store_kind) override;
  bool GetValueName(WORD index, std::u16string& name) override;
  virtual DWORD ComputeLocalMachine();
  virtual bool SaveLocalMachine(WORD index, const void* output, DWORD value);
};

class CDevCap_Duplex : public CDevCaps {
 public:
  CDevCap_Duplex(IDeviceModelMgr* model, CDevCapsCache* cache) : CDevCaps(model, cache, 0) {}
  bool HandlesIndex(WORD index) override { return index == kDcDuplex; }
  bool Compute(WORD index, void* output, DWORD old_result, DWORD* result) override;
  bool ComputeAndStore(WORD index, void* output, DWORD old_result, DWORD* result, int store_kind) override {
    return ComputeAndSaveValue(index, output, old_result, result, store_kind);
  }
  bool GetValueName(WORD index, std::u16string& name) override;
};

class CDevCap_Staple : public CDevCaps {
 public:
  CDevCap_Staple(IDeviceModelMgr* model, CDevCapsCache* cache) : CDevCaps(model, cache, 0) {}
  bool HandlesIndex(WORD index) override { return index == kDcStaple; }
  bool Compute(WORD index, void* output, DWORD old_result, DWORD* result) override;
  bool ComputeAndStore(WORD index, void* output, DWORD old_result, DWORD* result, int store_kind) override {
    return ComputeAndSaveValue(index, output, old_result, result, store_kind);
  }
  bool GetValueName(WORD index, std::u16string& name) override;
};

class CDevCap_ColorDevice : public CDevCaps {
 public:
  CDevCap_ColorDevice(IDeviceModelMgr* model, CDevCapsCache* cache) : CDevCaps(model, cache, 0) {}
  bool Refresh(WORD index, int store_kind, bool only_changed) override;
  bool HandlesIndex(WORD index) override { return index == kDcColorDevice; }
  bool Compute(WORD index, void* output, DWORD old_result, DWORD* result) override;
  bool ComputeAndStore(WORD index, void* output, DWORD old_result, DWORD* result, int store_kind) override {
    return ComputeAndSaveValue(index, output, old_result, result, store_kind);
  }
  bool GetValueName(WORD index, std::u16string& name) override;
  bool ReadLongTerm(WORD index, void* output, DWORD old_result, DWORD* result, bool pass) override;
};

class CDevCap_EnumResolutions : public CDevCaps {
 public:
  CDevCap_EnumResolutions(IDeviceModelMgr* model, CDevCapsCache* cache) : CDevCaps(model, cache, kFullReplacement) {}
  bool Refresh(WORD index, int store_kind, bool only_changed) override;
  bool HandlesIndex(WORD index) override { return index == kDcEnumResolutions; }
  bool Compute(WORD index, void* output, DWORD old_result, DWORD* result) override;
  bool ComputeAndStore(WORD index, void* output, DWORD old_result, DWORD* result, int store_kind) override;
  bool GetValueName(WORD index, std::u16string& name) override;
  DWORD GetDataSize(WORD index, DWORD count) override { return index == kDcEnumResolutions ? 8 * count : 0; }
  bool ReadLongTerm(WORD index, void* output, DWORD old_result, DWORD* result, bool pass) override;
  virtual bool BuildList();
  virtual void CopyOut(void* output);
  // The pair of a "Resolution" keyword: the four known ones, "DPI" and
  // decimal digits n as (n, n), anything else (600, 600).
  static std::pair<LONG, LONG> ResolutionOf(const std::string& keyword);

 private:
  std::vector<std::pair<LONG, LONG>> pairs_;
};

class CDevCap_OrientationCaps : public CDevCaps {
 public:
  explicit CDevCap_OrientationCaps(IDeviceModelMgr* model) : CDevCaps(model, nullptr, 0) {}
  bool HandlesIndex(WORD index) override { return index == kDcOrientation; }
  bool Compute(WORD, void*, DWORD, DWORD* result) override;
};

class CDevCap_xxxExtentCaps : public CDevCaps {
 public:
  CDevCap_xxxExtentCaps(IDeviceModelMgr* model, CDevCapsCache* cache) : CDevCaps(model, cache, 0) {}
  bool HandlesIndex(WORD index) override { return index == kDcMinExtent || index == kDcMaxExtent; }
  bool Compute(WORD index, void* output, DWORD old_result, DWORD* result) override;
  bool ComputeAndStore(WORD index, void* output, DWORD old_result, DWORD* result, int store_kind) override;
  bool GetValueName(WORD index, std::u16string& name) override;
  DWORD GetDataSize(WORD index, DWORD) override { return HandlesIndex(index) ? 4 : 0; }
  bool IsChanged(WORD index, int store_kind) override;
  virtual bool BuildList();
  virtual void AddOptions(const std::vector<std::string>& options);
  virtual bool GetPaperDimension(const std::string& option, LONG& width, LONG& length);
  virtual DWORD GetMaxExtent();
  virtual DWORD GetMinExtent();

 private:
  std::vector<std::pair<LONG, LONG>> sizes_;
};

class CDevCap_NupCaps : public CDevCaps {
 public:
  explicit CDevCap_NupCaps(IDeviceModelMgr* model) : CDevCaps(model, nullptr, kFullReplacement) {}
  bool HandlesIndex(WORD index) override { return index == kDcNup; }
  bool Compute(WORD, void* output, DWORD, DWORD* result) override;
};

class CDevCap_TrueType : public CDevCaps {
 public:
  explicit CDevCap_TrueType(IDeviceModelMgr* model) : CDevCaps(model, nullptr, 0) {}
  bool HandlesIndex(WORD index) override { return index == kDcTrueType; }
  bool Compute(WORD, void*, DWORD, DWORD* result) override;
};

// The "PaperDimension" of a "PaperSize" option in tenths of a millimetre:
// an 8-byte attribute of width and length in micrometres.
bool ReadPaperDimension(IDeviceModelMgr* model, const std::string& option, LONG& width, LONG& length);

}  // namespace Qvpf

namespace Qvpf {
// Copies a name into a fixed cell of `cells` WCHARs: at most cells - 1
// characters, never half a surrogate pair, always NUL-terminated, the rest
// of the cell zero.
void CopyNameCell(WCHAR* cell, std::size_t cells, const std::u16string& name);
}  // namespace Qvpf
