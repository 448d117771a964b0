// The controls of the Add Covers, Add Inserts and Add Exceptions dialogs and
// of the special pages' advanced paper selection: the cover choice (a switch
// from one cover paper to "Both" copies the front paper to the back without
// asking), the insert position and the page lists (checked before they are
// written, dimmed while several elements are edited together), the dialogs'
// OK buttons, and the paper and duplex controls that offer "keep each
// element's own value" while several elements are edited together.  The
// special pages' defaults command is here too: the dialogs and their
// Defaults buttons run it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/dsp_info.h"
#include "ui/dialogcontrols/dialog_handlers.h"
#include "ui/dialogcontrols/generic_bases.h"
#include "ui/dialogcontrols/owns_handler.h"
#include "ui/dialogcontrols/sp_page_list.h"
#include "ui/shell/commands/ui_command.h"

namespace Qvpf {

// --- Page lists -----------------------------------------------------------------

// The message of a page-list result (4051/4052, 4053/4054, 4055/4056) for
// the page-list feature, over `owner`; nothing for other results.
void ShowPageListError(IDataMgr* data_mgr, HWND owner, const std::string& feature, int code);

// The text of a page list with its lowest and highest page ("*MinValue:",
// 0 without one, and "*MaxValue:").
class CDspInfo_Pages : public CDspInfo_Text {
 public:
  using CDspInfo_Text::CDspInfo_Text;
  bool SetFeatureName(const std::string& name) override;
  int GetMaxPage() const { return maxPage; }
  int GetMinPage() const { return minPage; }

 private:
  int maxPage = 0;
  int minPage = 0;
};

// While several inserts or exception ranges are edited together, the insert
// position and the page lists are dimmed: each element keeps its pages.
class CCstHandler_InsertOptions : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  int GetConstraintKind(const char* feature) override;
};

class CComboBox_InsertOptions : public OwnsHandler<bases::CComboBox, CCstHandler_InsertOptions> {
 public:
  using Base = OwnsHandler<bases::CComboBox, CCstHandler_InsertOptions>;
  using Base::Base;
};

// The page-list box of both dialogs: a list is written only when it passes
// the check (on leaving the box and on OK); a refused list puts the stored
// one back with its message.  The dialog's OK follows whether the box is
// empty.
class CEditBox_Pages : public bases::CEditBox {
 public:
  using Base = bases::CEditBox;
  using Base::Base;
  ~CEditBox_Pages() override;

  bool Initialize(CToolTip* tooltip) override;
  void ApplyDisplayState() override;
  bool Validate() override;
  LRESULT OnTextChange(CMsgInfo& message) override;
  LRESULT CommitText(CMsgInfo& message) override;

  // The check of the held text with the box's limits and rules.
  int ValidatePageList(const std::u16string& text);
  CCstHandler_InsertOptions* GetOwnHandler() const { return handler.get(); }

 private:
  // Writes the held text when it passes; otherwise the stored list comes
  // back with the message and the box keeps the focus.  True when written.
  bool ApplyOrRefuse();

  std::unique_ptr<CCstHandler_InsertOptions> handler;
};

// The OK buttons of Add Inserts and Add Exceptions: dimmed while the page
// list is empty and pages are needed.
class CButton_AddSPPages : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  void ApplyDisplayState() override;
};

// --- Covers -----------------------------------------------------------------------

// A switch of "CoverOptions" to "Both" from "FrontOnly" or "BothDifferent"
// is made silently, with the front paper copied to the back.
class CCstHandler_CoverOptions : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  bool CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                           CWhyCstInfo& why) override;
  bool FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
  bool IsSwitchToBoth(const std::string& feature, const std::string& option);
};

class CComboBox_CoverOptions : public OwnsHandler<bases::CComboBox, CCstHandler_CoverOptions> {
 public:
  using Base = OwnsHandler<bases::CComboBox, CCstHandler_CoverOptions>;
  using Base::Base;
};

// --- Keeping each element's own paper ---------------------------------------------

// The key-0 special-pages list edits several inserts or exception ranges
// together.
bool IsSpecialPagesMultiEdit();

// The option text of a special-page paper size: "SpecifySize" shows its
// custom size in millimetres (the "2nd" size for the second paper).
std::u16string SpecialPaperOptionText(IDataMgr* data_mgr, const std::string& feature, const std::string& keyword,
                                      const std::u16string& display_name);

class CDspInfo_SPPaper : public CDspInfo_Select {
 public:
  explicit CDspInfo_SPPaper(IDataMgr* data_mgr) : CDspInfo_Select(data_mgr, nullptr) {}
  std::u16string GetOptionDisplayName(unsigned index) const override;

 protected:
  mutable std::u16string textBuffer;
};

// The options with "keep each element's own value" (keyword "NoChange",
// string 54210) in front, which the feature's "...NoChange" setting holds.
class CDspInfo_NoChange : public CDspInfo_SPPaper {
 public:
  using CDspInfo_SPPaper::CDspInfo_SPPaper;
  bool SetFeatureName(const std::string& name) override;
  bool BuildOptionList(std::vector<Entry>& out) override;
  bool UpdateValue() override;
  bool Apply() override;
  bool SelectIndex(CCstMessageCreator* creator, unsigned position) override;
  const std::string& GetNoChangeFeature() const { return noChangeFeature; }

 private:
  bool NoChangeIsOn() const;
  std::string noChangeFeature;
};

// The display information of a special-page paper or duplex control: the
// no-change kind while several elements are edited together.
std::unique_ptr<CDspInfo_Select> MakeSpecialPaperDspInfo(IDataMgr* data_mgr);

class CComboBox_NoChange : public bases::CComboBox {
 public:
  using Base = bases::CComboBox;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
  LRESULT OnSelChange(CMsgInfo& message) override;
  bool IsMultiEdit() const { return IsSpecialPagesMultiEdit(); }
};

class CSelectOptionBitmap_NoChange : public bases::CSelectOptionBitmap {
 public:
  using Base = bases::CSelectOptionBitmap;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
  int GetBitmapId() override;
  bool IsMultiEdit() const { return IsSpecialPagesMultiEdit(); }
};

// The Defaults buttons of the special-page dialogs.
class CButton_DefaultSPPaper : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  void RestoreDefaults() override;
  bool IsMultiEdit() const { return IsSpecialPagesMultiEdit(); }
};

// Copies the first special-page paper to the second ("2nd") or back, in
// the order size, type, colour, then the inserter when `inserter`, then the
// advanced-selection flag.
void CopySpecialPaper(IDataMgr* data_mgr, bool to_second, bool inserter);

// The defaults of a special-page dialog: its features and those of the
// dialogs and menus under it, kept to the sheet kind and to stored
// features, without the advanced-selection flags (and without the page
// lists while several elements are edited together).
class CUICmd_Default_SP : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  void CollectFeatures(FeatureList& features) override;
};

}  // namespace Qvpf
