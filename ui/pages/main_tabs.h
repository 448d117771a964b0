// The tabs of the main road of the document settings and the small tab and
// page classes whose behaviour is their own initialisation, validation and
// apply:
// - CTabBasic ("TAB_T013_Basic", "TAB_T013_Basic_Pellan") and
//   CTabPaperOutput ("TAB_T003_PaperOutput") start the printer's status
//   program on first display when bidirectional communication is on and the
//   feature set is "MN", run the job-type checks when they are left or
//   applied, and store the settings as the user's previous settings when
//   applied; the Basic tab gives its controls tool tips whatever
//   "pfsst_UseToolTip" says;
// - CTabGeneral ("TAB_T019_General") runs the job-type checks;
// - CTabConfiguration ("TAB_T001_Configuration", device sheet) resets the
//   remembered user details when a switch for showing the previous account
//   settings changed;
// - CPropPageEdgeErase ("CTAB_C004_EdgeErase") keeps
//   "IsOpenEdgeErasePropPage" "True" while it is the active page.
#pragma once

#include <string>

#include "ui/shell/display/dsp_tab.h"

namespace Qvpf {

class IDataMgr;

// What the bidirectional-communication set-up of a tab keeps: the data
// manager (not owned) and a list of its own.  The status-program launch runs
// on it.
class CBidiADCInitializer {
 public:
  explicit CBidiADCInitializer(IDataMgr* data_mgr) : data_mgr_(data_mgr) {}
  virtual ~CBidiADCInitializer() = default;
  IDataMgr* GetDataMgr() const { return data_mgr_; }

 private:
  IDataMgr* data_mgr_;
};

// Writes the status program's hand-over values into the "Printer Bidi"
// section of the printer's per-user key and starts the program for the
// printer (without " -u").  Failures are not reported.
void LaunchPrinterStatus(CBidiADCInitializer& initializer);

// Stores the current settings as the user's favourite entry of the previous
// settings ("Previous" of "FavoriteDefaultList"): the entry is cleared, then
// every feature of the favourite-feature list is written (a value equal to
// the entry's default is removed instead), but passwords and passcodes,
// which are never stored in clear.  Nothing for "PDLKind" "PS" or a
// protected browser process ("IsIEProtectedProcess" "True").
void SavePreviousSettings(IDataMgr* data_mgr);

// The tabs that run the job-type checks after their controls' validation.
class CTabJobTypeChecked : public CDspTab {
 public:
  CTabJobTypeChecked(CSystemUIInfo* owner, IDataMgr* data_mgr, std::string name, bool editable)
      : CDspTab(owner, data_mgr, std::move(name), editable), bidi_initializer_(data_mgr) {}

  // The controls first, then the job type's entries; a failed check posts
  // one refresh so that the controls show what the reopened dialog left.
  bool Validate() override;

 protected:
  CBidiADCInitializer bidi_initializer_;
};

// The Basic and Paper/Output tabs' start and apply.
class CTabStatusLaunching : public CTabJobTypeChecked {
 public:
  using CTabJobTypeChecked::CTabJobTypeChecked;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  // The previous settings are stored before the apply's validation, so also
  // when it then refuses.
  LRESULT OnApply(CMsgInfo& message) override;
};

class CTabBasic : public CTabStatusLaunching {
 public:
  using CTabStatusLaunching::CTabStatusLaunching;
  bool IsToolTipEnabled() override { return true; }
};

class CTabPaperOutput : public CTabStatusLaunching {
 public:
  using CTabStatusLaunching::CTabStatusLaunching;
};

class CTabGeneral : public CTabJobTypeChecked {
 public:
  using CTabJobTypeChecked::CTabJobTypeChecked;
};

class CTabConfiguration : public CDspTab {
 public:
  using CDspTab::CDspTab;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT OnApply(CMsgInfo& message) override;

  const std::string& UserAccountDisplay() const { return user_account_display_; }

 private:
  // Every feature of the user-details pop-up back to its one "DefaultOption",
  // then the printer's stored settings read again.
  void ResetUserDetails();

  std::string admin_account_display_;
  std::string user_account_display_;
};

class CPropPageEdgeErase : public CDspPropPage {
 public:
  using CDspPropPage::CDspPropPage;
  LRESULT OnSetActive(CMsgInfo& message) override;
  LRESULT OnKillActive(CMsgInfo& message) override;
};

}  // namespace Qvpf
