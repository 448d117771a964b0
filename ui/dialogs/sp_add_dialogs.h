// The Add Covers, Add Inserts and Add Exceptions dialogs of the special
// pages.  A dialog edits working settings ("CoverOptions", "SPPaperSize",
// "InsertPages", ...) through ordinary controls: at opening it fills them
// from the selected elements of the key-0 special-pages list, or sets the
// dialog's features to their defaults; on OK the list turns them into
// elements and the dialog stores the new summary block in
// "SpecialPagesSummary".  While a dialog shows, its open flag
// ("IsOpenAddCoversDialog", "IsOpenAddInsertsDialog",
// "IsOpenAddExceptionsDialog") reads "True" for the description's rules.
#pragma once

#include <string>

#include "ui/shell/display/dsp_dlg.h"

namespace Qvpf {

class CSP_ListViewDisplayInfo;

// What the three dialogs share: opening, Cancel and the writes of loading.
class CDlgAddSpecialPages : public CDspDlg {
 public:
  CDlgAddSpecialPages(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable, const char* flag)
      : CDspDlg(owner, data_mgr, std::move(name), editable), openFlag(flag) {}

  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT OnCancel(CMsgInfo& message) override;

  // The opening's steps before the controls are made: the document-opening
  // rules, the open flag, the working settings (loaded or defaults) and the
  // title of edit mode.
  void PrepareWorkingSettings();

  // Writes the option with the changes the rules ask for (the final
  // solutions), in their order.
  virtual void ApplyOption(const std::string& feature, const std::string& option);
  virtual void ApplyOptionInt(const std::string& feature, int value);
  // The list edits its selected elements (edit mode 4).
  virtual bool IsEditMode();
  virtual bool HasSourceElements() = 0;
  virtual void LoadFromElements() = 0;
  // The title becomes string `id`.
  virtual void SetTitleText(UINT id);

  const char* GetOpenFlag() const { return openFlag; }

 protected:
  // The key-0 list.
  static CSP_ListViewDisplayInfo& List();
  // Stores the list's summary block and refreshes the page below.
  void StoreSummary();
  virtual void SetOpenFlag();
  virtual UINT EditTitleId() const = 0;
  // The no-change settings the defaults path sets to "Off".
  virtual bool HasDuplexNoChange() const { return false; }
  int SheetKind() const;

  const char* openFlag;
};

class CDlgAddCovers : public CDlgAddSpecialPages {
 public:
  CDlgAddCovers(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
      : CDlgAddSpecialPages(owner, data_mgr, std::move(name), editable, "IsOpenAddCoversDialog") {}
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // The controls are validated first; then the covers are rebuilt and
  // stored.
  LRESULT OnOK(CMsgInfo& message) override;
  bool HasSourceElements() override;
  void LoadFromElements() override;

 protected:
  void SetOpenFlag() override;
  UINT EditTitleId() const override { return 54103; }
};

// The OK of Add Inserts and Add Exceptions: the controls validated, the
// list's add or modify step, the block stored; a refusal shows 4049/4050
// and keeps the dialog (and its open flag) open.
class CDlgAddPages : public CDlgAddSpecialPages {
 public:
  using CDlgAddSpecialPages::CDlgAddSpecialPages;
  LRESULT OnOK(CMsgInfo& message) override;

 protected:
  virtual int ApplyToList() = 0;
  virtual int RefusalResult() const = 0;
  virtual const char* PageFeature() const = 0;
};

class CDlgAddInserts : public CDlgAddPages {
 public:
  CDlgAddInserts(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
      : CDlgAddPages(owner, data_mgr, std::move(name), editable, "IsOpenAddInsertsDialog") {}
  bool HasSourceElements() override;
  void LoadFromElements() override;

 protected:
  UINT EditTitleId() const override { return 54122; }
  int ApplyToList() override;
  int RefusalResult() const override { return 1; }
  const char* PageFeature() const override { return "InsertPages"; }
};

class CDlgAddExceptions : public CDlgAddPages {
 public:
  CDlgAddExceptions(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
      : CDlgAddPages(owner, data_mgr, std::move(name), editable, "IsOpenAddExceptionsDialog") {}
  bool HasSourceElements() override;
  void LoadFromElements() override;

 protected:
  UINT EditTitleId() const override { return 54144; }
  bool HasDuplexNoChange() const override { return true; }
  int ApplyToList() override;
  int RefusalResult() const override { return 3; }
  const char* PageFeature() const override { return "ExceptionPages"; }
};

// Installs the three dialogs into the display factory.
void InstallSpecialPagesAddDialogs();

}  // namespace Qvpf
