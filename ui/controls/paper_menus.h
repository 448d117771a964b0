// The menu entries that speak about paper: the paper-size lines with the
// custom size's text and one separator between the standard sizes and the
// first other form (CMenuItems_PaperSize, "MI_PaperSize"); the input-tray
// lines with the paper each tray holds (CMenuItems_InputBin, "MI_InputBin");
// and the papers the device reports in its trays, each line choosing size,
// type and colour together (CMenuItems_PaperInDevice, "MI_PaperInDevice";
// the special pages' paper menus derive from it and change only the feature
// names and the current-entry and apply rules).
#pragma once

#include <string>
#include <vector>

#include "ui/controls/menus.h"

namespace Qvpf {

class CMenuItems_PaperSize : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;
  bool OnSelect(UINT id) override;
  std::u16string GetItemText(unsigned option_index) override;
  bool HasSeparatorAfter(unsigned option_index) override;
  unsigned IdToIndex(UINT id) const override;
  UINT GetSeparatorId() const { return separatorId; }

 protected:
  // The "FormType" of an option; -1 when it has none.
  int FormTypeOf(unsigned option_index);

  UINT separatorId = 0;
};

class CMenuItems_InputBin : public CMenuItems {
 public:
  CMenuItems_InputBin(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, const std::string& item,
                      UINT first_id);
  std::u16string GetItemText(unsigned option_index) override;
  const std::u16string& GetDuplicateSizes() const { return duplicateNames; }

 protected:
  std::u16string duplicateNames;
};

// One paper that a tray of the device holds.
struct TrayPaper {
  std::string size;
  std::string color;
  std::string type;
  std::u16string text;
  // Micrometres; only for "SpecifySize".
  long width = 0;
  long length = 0;
};

class CMenuItems_PaperInDevice : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;

  void Build() override;
  bool OnSelect(UINT id) override;
  void AddItems() override;

  virtual void SetFeatureNames();
  virtual void CollectTrayPapers();
  virtual void CollectOptionsOfKind(const std::string& feature, std::vector<std::string>& out, int kind);
  virtual bool IsAnyValueIn(const TrayPaper& paper, const std::vector<std::string>& sizes,
                            const std::vector<std::string>& types, const std::vector<std::string>& colors);
  virtual bool Contains(const std::vector<std::string>& list, const std::string& value);
  virtual bool IsCurrentEntry(const TrayPaper& paper);
  // Size, type and colour together (a custom size into the width and length
  // settings first): a refusal of any leaves all three (and the custom size)
  // as they were.
  virtual bool ApplyTrayPaper(const TrayPaper& paper);
  virtual bool ChangeOption(const std::string& feature, const std::string& option);
  virtual bool ReadTrayPaper(DWORD tray, TrayPaper& paper);
  virtual std::string MakeTraySettingName(const std::string& prefix, DWORD tray);
  virtual bool GetSizeText(const TrayPaper& paper, std::u16string& out);
  virtual bool GetTypeText(const TrayPaper& paper, std::u16string& out);
  virtual bool GetColorText(const TrayPaper& paper, std::u16string& out);
  virtual bool IsDefined(const TrayPaper& paper);

  const std::vector<TrayPaper>& GetTrayPapers() const { return trayPapers; }

 protected:
  std::string sizeFeature;
  std::string colorFeature;
  std::string typeFeature;
  // The settings of a custom size (tenths of a millimetre).
  std::string widthFeature;
  std::string lengthFeature;
  std::vector<TrayPaper> trayPapers;
  std::u16string duplicateNames;
};

}  // namespace Qvpf
