// The paper of a special page in the Add Covers, Add Inserts and Add
// Exceptions dialogs and the special pages' advanced paper selection: the
// read-only paper summaries (first paper, second paper, or the job's own
// paper for reference) that open the paper menu of their button, and the
// entries of that menu: the papers loaded in the device, the size, colour
// and type options (with "keep each element's own paper" first while
// several elements are edited together), the no-change entry and the
// inserter entry.  A paper chosen from a menu switches the inserter off;
// with "CoverOptions" "Both" a cover's paper goes to both covers.
#pragma once

#include <memory>
#include <string>

#include "ui/controls/paper_menus.h"
#include "ui/dialogcontrols/paper_summary.h"

namespace Qvpf {

// The no-change text (the summary of a paper whose size, colour and type
// all keep each element's own value) and the first no-change option.
inline constexpr UINT kSPNoChangeString = 54210;

class CEditBox_SPPaperSummary : public CSummaryTextBox {
 public:
  using CSummaryTextBox::CSummaryTextBox;

  LRESULT Update(CMsgInfo& message) override;
  // The menu of the summary's paper button, unless that button is disabled;
  // none for the reference and advanced-selection summaries.
  std::string GetMenuName() override;

  // The text by the item: the reference summary, the second paper or the
  // first paper.
  virtual std::u16string BuildText();
  // The summary of the first or second special-page paper.
  virtual std::u16string BuildPaperText(bool second);
  // The job's own paper.
  virtual std::u16string BuildReferenceText();
  // "<feature name>: <current option name>\r\n".
  virtual void AppendLine(const std::string& feature, std::u16string& text);
  // AppendLine, with the tab number of a tab paper before the last line end.
  virtual void AppendLastLine(const std::string& feature, std::u16string& text);
};

// "On" for each of the three paper no-change settings that reads "Off".
void SelectSPPaperNoChange(IDataMgr* data_mgr);
// None of the three paper no-change settings reads "Off".
bool IsSPPaperNoChangeSelected(IDataMgr* data_mgr);

// Keep each element's own paper: shown only while several elements are
// edited together.
class CMenuAction_SPNoChange : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  void AddItems() override;
  bool OnSelect(UINT id) override;
  std::u16string GetText() override;
  UINT GetMenuState() override;
  bool IsNoChangeSelected() { return IsSPPaperNoChangeSelected(dataMgr); }
  void SelectNoChange() { SelectSPPaperNoChange(dataMgr); }
};

// Feed the special page from the inserter ("Off" / "On"); choosing it while
// it is on changes nothing.
class CMenuAction_SPTray8Inserter : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  bool OnSelect(UINT id) override;
  std::u16string GetText() override;
  UINT GetMenuState() override;
};

// The size, colour or type options of one special-page paper.
class CMenuItems_SPPaper : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;
  void Build() override;
  bool OnSelect(UINT id) override;
  bool HasSeparatorAfter(unsigned option_index) override;
  unsigned IdToIndex(UINT id) const override;
  // A new display information of the item's feature: with the no-change
  // option first while several elements are edited together.
  virtual void BindDspInfo();
  virtual bool IsMultiEdit() const;
};

// The papers loaded in the device's trays, applied to a special-page paper
// ("MI_SPPaperInDevice2nd" the second one); a custom size goes to that
// paper's own custom-size settings.
class CMenuItems_SPPaperInDevice : public CMenuItems_PaperInDevice {
 public:
  using CMenuItems_PaperInDevice::CMenuItems_PaperInDevice;
  void SetFeatureNames() override;
  bool IsCurrentEntry(const TrayPaper& paper) override;
  // Every no-change setting and the paper's inserter off first; with
  // "CoverOptions" "Both" both inserters off and the paper to both covers.
  bool ApplyTrayPaper(const TrayPaper& paper) override;

 private:
  void SetPaperNames(bool second);
};

}  // namespace Qvpf
