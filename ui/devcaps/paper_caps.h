// DC_PAPERS, DC_PAPERSIZE and DC_PAPERNAMES from one list of paper entries:
// the "PaperSize" options that describe a form, the spooler form the devmode
// names (Unidrv), the second spooler form an option maps to and the
// custom-size entry (PostScript).  The three answers list the same entries in
// the same order.
#pragma once

#include <string>
#include <vector>

#include "features/form_info.h"
#include "ui/devcaps/devcaps.h"

namespace Qvpf {

class CDevCap_PaperCaps : public CDevCaps {
 public:
  CDevCap_PaperCaps(IDeviceModelMgr* model, CDevCapsCache* cache, HANDLE printer, bool postscript);
  ~CDevCap_PaperCaps() override = default;

  bool HandlesIndex(WORD index) override { return CDevCapsCache::IsPaperIndex(index); }
  bool Compute(WORD index, void* output, DWORD old_result, DWORD* result) override;
  bool ComputeAndStore(WORD index, void* output, DWORD old_result, DWORD* result, int store_kind) override;
  bool GetValueName(WORD index, std::u16string& name) override;
  DWORD GetDataSize(WORD index, DWORD count) override;
  bool ReadLongTerm(WORD index, void* output, DWORD old_result, DWORD* result, bool pass) override;
  void SaveShortTerm(WORD index, const void* output, DWORD count) override;
  bool IsChanged(WORD index, int store_kind) override;

  virtual bool BuildList();
  virtual void AddOptions(const std::vector<std::string>& keywords);
  virtual void AddOption(const std::string& keyword);
  virtual bool NeedsFreshList(bool pass);
  virtual void AddDevmodeForm();
  virtual void CopyOut(WORD index, void* output);
  virtual void CopyPaperIds(void* output);
  virtual void CopyPaperNames(void* output);
  virtual void CopyPaperSizes(void* output);
  static void ConvertSize(LONG& width, LONG& length);
  virtual bool GetFormName(const std::string& keyword, std::u16string& name);
  virtual bool GetDisplayName(const std::string& keyword, std::u16string& name, WORD language);
  // What DC_PAPERNAMES gives for an entry.
  virtual const std::u16string& GetEntryName(const FormInfo& entry);
  virtual bool GetPaperDimension(const std::string& keyword, LONG& width, LONG& length);
  virtual bool GetFormId(const std::string& keyword, DWORD& id);
  virtual int GetFormType(const std::string& keyword);
  virtual bool CopyAndSaveLongTerm(WORD index, void* buffer, DWORD count, int store_kind, WORD language);
  virtual bool SaveAllLongTerm(DWORD count, int store_kind);
  virtual bool SaveNamesForOtherLanguages(DWORD count);

  // The entries: FormID the id, Width and Length in tenths of a millimetre,
  // FormName the form name, DisplayNameBase the display name.
  const std::vector<FormInfo>& Entries() const { return entries_; }

 protected:
  struct PsForm {
    std::u16string name;
    SIZEL size{};
  };
  // The print server's forms, level 1, in enumeration order.
  std::vector<PsForm> EnumSpoolerForms();
  std::vector<FormInfo> entries_;
  bool postscript_;
  HANDLE printer_;
  bool forms_loaded_ = false;
  std::vector<PsForm> spooler_forms_;
  std::vector<PsForm> ps_forms_;
};

class CDevCap_PaperCaps_Uni : public CDevCap_PaperCaps {
 public:
  CDevCap_PaperCaps_Uni(IDeviceModelMgr* model, CDevCapsCache* cache, HANDLE printer)
      : CDevCap_PaperCaps(model, cache, printer, false) {}
};

class CDevCap_PaperCaps_PS : public CDevCap_PaperCaps {
 public:
  CDevCap_PaperCaps_PS(IDeviceModelMgr* model, CDevCapsCache* cache, HANDLE printer);
  bool BuildList() override;
  void AddOption(const std::string& keyword) override;
  void AddDevmodeForm() override {}
};

}  // namespace Qvpf
