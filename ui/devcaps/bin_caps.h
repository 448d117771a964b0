// DC_BINS and DC_BINNAMES (Unidrv): the form-source entry, one entry per
// "InputBin" option with a device bin number, bin numbers remapped by a
// customised driver's pre-configuration, and no bin that a rule hides.
#pragma once

#include <string>
#include <vector>

#include "ui/devcaps/devcaps.h"

namespace Qvpf {

class CDevCap_InputBinCaps : public CDevCaps {
 public:
  struct BinEntry {
    std::string keyword;
    WORD id = 0;
    WCHAR name[24] = {};
  };

  CDevCap_InputBinCaps(IDeviceModelMgr* model, CDevCapsCache* cache, HANDLE printer)
      : CDevCaps(model, cache, kFullReplacement), printer_(printer) {}
  ~CDevCap_InputBinCaps() override = default;

  bool HandlesIndex(WORD index) override { return CDevCapsCache::IsBinIndex(index); }
  bool Compute(WORD index, void* output, DWORD old_result, DWORD* result) override;
  bool ComputeAndStore(WORD index, void* output, DWORD old_result, DWORD* result, int store_kind) override;
  bool GetValueName(WORD index, std::u16string& name) override;
  DWORD GetDataSize(WORD index, DWORD count) override;
  bool IsChanged(WORD, int) override { return FlagIsOn("CapsInputBinsChanged"); }

  virtual bool BuildList(WORD language);
  virtual void BuildBinList(const std::vector<std::string>& keywords, std::vector<BinEntry>& entries, WORD language);
  virtual void CopyOut(WORD index, void* output);
  virtual void CopyBinIds(void* output);
  virtual void CopyBinNames(void* output);

  const std::vector<BinEntry>& Entries() const { return entries_; }

 private:
  // The bin name of an entry in a language (false when the lookup fails).
  bool NameIn(const BinEntry& entry, WORD language, std::u16string& name);
  bool BinIdOf(const std::string& keyword, WORD& id);

  HANDLE printer_;
  std::vector<BinEntry> entries_;
};

}  // namespace Qvpf
