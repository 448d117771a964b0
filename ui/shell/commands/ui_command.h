// The command objects that controls, tree items and menu entries run for one
// action each: open a dialog so that cancelling it leaves the settings as they
// were (with the follow-up rules of the job-type, custom-paper, e-mail and URL
// dialogs), open a dialog-hosted property sheet at a chosen page, and put the
// features of a page, or all features, back to their defaults.  A caller
// builds one, runs Execute and throws it away.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

namespace Qvpf {

class CDspDlg;
class CDspPropSheet;
class IDataMgr;

using FeatureList = std::vector<std::string>;

class CUICommand {
 public:
  CUICommand() = default;
  CUICommand(const CUICommand&) = delete;
  CUICommand& operator=(const CUICommand&) = delete;
  virtual ~CUICommand();
  virtual int Execute() = 0;
};

// A snapshot of the current settings (feature keyword to option).
class CUICmd_SettingsBackup : public CUICommand {
 public:
  explicit CUICmd_SettingsBackup(IDataMgr* data_mgr) : data_mgr_(data_mgr) {}
  // Takes the snapshot; 1.
  int Execute() override;
  // Hands the snapshot back to the data manager; 1.
  virtual int Restore();
  void Discard() { snapshot_.reset(); }
  const std::map<std::string, std::string>* Snapshot() const { return snapshot_.get(); }

 private:
  IDataMgr* data_mgr_;
  std::unique_ptr<std::map<std::string, std::string>> snapshot_;
};

// Opens a dialog (owned by the caller); on IDCANCEL the settings go back to
// the snapshot taken before it opened.  The dialog's answer, 0 without one.
class CUICmd_OpenDlg : public CUICommand {
 public:
  CUICmd_OpenDlg(CDspDlg* dialog, IDataMgr* data_mgr) : dialog_(dialog), backup_(data_mgr), data_mgr_(data_mgr) {}
  int Execute() override;

 protected:
  // Takes the snapshot, runs the dialog and, on IDCANCEL, puts the snapshot
  // back and runs AfterCancel; the dialog's answer.  The plain command
  // traces its steps, the others do not.
  int RunDialog(bool trace);
  // What follows a cancel, after the snapshot is back.
  virtual void AfterCancel() {}

  CDspDlg* dialog_;
  CUICmd_SettingsBackup backup_;
  IDataMgr* data_mgr_;
};

// The secure-print, sample-print and background-form dialogs: a cancel that
// leaves their required entry empty falls back to the normal job type.
class CUICmd_OpenDlg_JobType : public CUICmd_OpenDlg {
 public:
  CUICmd_OpenDlg_JobType(CDspDlg* dialog, IDataMgr* data_mgr, std::string dialog_name)
      : CUICmd_OpenDlg(dialog, data_mgr), dialog_name_(std::move(dialog_name)) {}
  int Execute() override { return RunDialog(false); }

 private:
  void AfterCancel() override;
  std::string dialog_name_;
};

// The custom-form and advanced paper dialogs: a cancel runs the paper size
// and the output size through the constraint handler again.
class CUICmd_OpenDlg_CustomPaperSize : public CUICmd_OpenDlg {
 public:
  CUICmd_OpenDlg_CustomPaperSize(CDspDlg* dialog, IDataMgr* data_mgr, HWND parent)
      : CUICmd_OpenDlg(dialog, data_mgr), parent_(parent) {}
  int Execute() override { return RunDialog(false); }

 private:
  void AfterCancel() override;
  HWND parent_;
};

// The e-mail job-confirmation dialog: a cancel without an address turns the
// mail notification off through its constraint solutions.
class CUICmd_OpenDlg_EmailJobConfirmation : public CUICmd_OpenDlg {
 public:
  using CUICmd_OpenDlg::CUICmd_OpenDlg;
  int Execute() override { return RunDialog(false); }

 private:
  void AfterCancel() override;
};

// The URL dialog: a cancel without a URL turns the web browser launch off
// through its constraint solutions.
class CUICmd_OpenDlg_SpecifyURL : public CUICmd_OpenDlg {
 public:
  using CUICmd_OpenDlg::CUICmd_OpenDlg;
  int Execute() override { return RunDialog(false); }

 private:
  void AfterCancel() override;
};

// Opens a property-sheet dialog, at the page named by the third value of the
// starting feature's "*Action:".
class CUICmd_OpenPropSheet : public CUICommand {
 public:
  CUICmd_OpenPropSheet(CDspPropSheet* sheet, IDataMgr* data_mgr, std::string feature)
      : sheet_(sheet), backup_(data_mgr), data_mgr_(data_mgr), feature_(std::move(feature)) {}
  int Execute() override;

 private:
  CDspPropSheet* sheet_;
  CUICmd_SettingsBackup backup_;
  IDataMgr* data_mgr_;
  std::string feature_;
};

// The feature filters and resets that the default commands and the
// favourite settings share.
class CUICmd_DefaultBase : public CUICommand {
 public:
  // `sheet_kind` 1 is the document sheet, 2 the device sheet.
  CUICmd_DefaultBase(IDataMgr* data_mgr, int sheet_kind, bool flag)
      : data_mgr_(data_mgr), sheet_kind_(sheet_kind), flag_(flag) {}
  int Execute() override { return 1; }

  virtual void RemoveInvocationFeatures(FeatureList& features);
  virtual void KeepStoredFeatures(FeatureList& features);
  virtual void KeepNonTemporaryFeatures(FeatureList& features);
  virtual bool IsNonTemporaryFeature(const std::string& feature);
  // Resets each feature in list order; `constraints` runs the rules.
  virtual void ResetFeatures(const FeatureList& features, bool constraints);
  virtual bool IsStringType(const std::string& feature);
  virtual bool IsByteType(const std::string& feature);
  virtual void ResetStringFeature(const std::string& feature);
  virtual void ResetFeature(const std::string& feature, bool constraints);
  virtual bool IsStoredFeature(const std::string& feature);
  virtual bool IsInvocationFeature(const std::string& feature);

  // Every feature keyword, then RemoveInvocationFeatures, KeepStoredFeatures,
  // FilterBySheetKind and RemoveExternalFeatures.
  void CollectSheetFeatures(FeatureList& features);
  void FilterBySheetKind(FeatureList& features);
  void RemoveExternalFeatures(FeatureList& features);
  void AddSecurePrintPasscode(FeatureList& features);
  void RemoveHeaderFooterFeatures(FeatureList& features);

  IDataMgr* GetDataMgr() const { return data_mgr_; }
  int GetSheetKind() const { return sheet_kind_; }
  bool GetFlag() const { return flag_; }

 protected:
  // The first value of the feature attribute; false when it cannot be read.
  bool FirstValue(const std::string& feature, const std::string& attribute, std::string& value);
  // True when "*DataType:" has more than one word and the first is `word`.
  bool IsDataType(const std::string& feature, const char* word);

  IDataMgr* data_mgr_;
  int sheet_kind_;
  bool flag_;
};

// The 17 header and footer features, in their order.
const std::vector<std::string>& HeaderFooterFeatures();

// Puts the features of a layout (and of what belongs to it) back to their
// defaults.
class CUICmd_Default : public CUICmd_DefaultBase {
 public:
  CUICmd_Default(IDataMgr* data_mgr, int sheet_kind, const std::string& layout_name)
      : CUICmd_DefaultBase(data_mgr, sheet_kind, false), layout_name_(layout_name) {}
  int Execute() override;

  virtual void CollectLayoutItems(const std::string& layout_name, FeatureList& items);
  virtual void CollectItemFeatures(const std::string& item, FeatureList& features);
  virtual int CollectChangedFeatures(const FeatureList& features, FeatureList& changed);
  virtual void CollectFeatures(FeatureList& features);
  // The features of the layout's items and of the layouts under it, before
  // any filter.
  void CollectLayoutFeatures(FeatureList& features);

 protected:
  std::string layout_name_;
};

class CUICmd_Default_TransparencySeparators : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  void CollectFeatures(FeatureList& features) override;
};
class CUICmd_Default_PrintPosition : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  void CollectFeatures(FeatureList& features) override;
};
class CUICmd_Default_FuncID1646 : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  void CollectFeatures(FeatureList& features) override;
};
class CUICmd_Default_PaperOutput : public CUICmd_Default_FuncID1646 {
 public:
  using CUICmd_Default_FuncID1646::CUICmd_Default_FuncID1646;
  void CollectFeatures(FeatureList& features) override;
};

// Puts every feature of the sheet back to its default.
class CUICmd_DefaultAll : public CUICmd_DefaultBase {
 public:
  CUICmd_DefaultAll(IDataMgr* data_mgr, int sheet_kind) : CUICmd_DefaultBase(data_mgr, sheet_kind, true) {}
  int Execute() override;

  virtual void CollectAllFeatures(FeatureList& features);
  virtual void ApplyOpenRules();
};

// Finds the constraint solutions of setting `feature` to `option` and sets
// each of their pairs in order without further resolution; false when the
// search fails (nothing is set then).
bool ApplyFinalSolutions(IDataMgr* data_mgr, const std::string& feature, const std::string& option);

// Forgets the process-wide list of the sheets' top-level layout names.
void ResetTopLevelLayoutNames();

}  // namespace Qvpf
