// The controls of the separators and covers dialog (the page list before
// which separator sheets go), the transparency-separators dialog (its
// defaults button) and the folding dialog (the folding types and their group
// titles, with the booklet subset rule of bi-fold and staple).
#pragma once

#include <string>
#include <vector>

#include "ui/controls/dsp_info.h"
#include "ui/dialogcontrols/dialog_handlers.h"
#include "ui/dialogcontrols/generic_bases.h"
#include "ui/dialogcontrols/owns_handler.h"
#include "ui/dialogcontrols/separator_list.h"

namespace Qvpf {

// --- Separator page list ------------------------------------------------------

// The twenty settings "SeparatorLocation01" ... "SeparatorLocation20".
const std::vector<std::string>& SeparatorLocationSettings();

// The non-zero values of the settings in order, joined by ","; empty when
// all are 0 (or unreadable).
std::u16string JoinSeparatorLocations(const std::vector<std::string>& settings, IDataMgr* data_mgr);

class CEditBox_SeparatorLocations;

// The page list's text: shown from the twenty settings, written back to
// them sorted.
class CDspInfo_SeparatorLocations : public CDspInfo_Text {
 public:
  CDspInfo_SeparatorLocations(IDataMgr* data_mgr, CEditBox_SeparatorLocations* edit_box);
  // The joined settings, unless the field has the focus and holds a text
  // the user is editing.
  bool UpdateValue() override;
  // Parses the held text; on success writes all twenty settings (sorted,
  // then zeros) and answers true; nothing is written otherwise.
  bool Apply() override;

 private:
  std::vector<std::string> settingNames;
  CEditBox_SeparatorLocations* editBox;
};

class CEditBox_SeparatorLocations : public bases::CEditBoxSBCS {
 public:
  using Base = bases::CEditBoxSBCS;
  using Base::Base;
  bool Initialize(CToolTip* tooltip) override;
  bool Validate() override;
  LRESULT CommitText(CMsgInfo& message) override;

 private:
  // Applies the text, or puts the stored list back with its message and
  // keeps the focus; true when it was applied.
  bool ApplyOrRefuse(const std::u16string& text);
};

// Shows message 68 or 70 for a result code other than 0.
void ShowSeparatorListMessage(IDataMgr* data_mgr, HWND parent, int code);

// --- Transparency separators ------------------------------------------------

class CButton_TransparencySeparators_Default : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  // The dialog's features back to their defaults, but for
  // "OpenAdvancedPaperSelection".
  void RestoreDefaults() override;
};

// --- Folding ----------------------------------------------------------------------

// The booklet sheet limit: the number after the last underscore of the
// current "MaxBookletNumber" option; false when there is none (no limit).
bool GetBookletSheetLimit(IDataMgr* data_mgr, long& limit);

class CCstHandler_FoldingType : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  // A group title is DIMOUT when every folding type of its group is.
  int GetConstraintKind(const char* feature) override;
  // Bi-fold and staple of a booklet in subsets over the sheet limit is a
  // silent change ...
  bool CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                           CWhyCstInfo& why) override;
  // ... that sets "SheetsPerSubsets" to the limit.
  bool FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
  // The subset rule for a change of `feature` to `option`; `limit` is set
  // when it holds.
  bool IsSubsetLimitExceeded(const std::string& feature, const std::string& option, long& limit);
};

class CRadioButtons_FoldingType : public OwnsHandler<bases::CRadioButtons, CCstHandler_FoldingType> {
 public:
  using Base = OwnsHandler<bases::CRadioButtons, CCstHandler_FoldingType>;
  using Base::Base;
};

class CStaticTextTitle_FoldingType : public OwnsHandler<bases::CStaticTextTitle, CCstHandler_FoldingType> {
 public:
  using Base = OwnsHandler<bases::CStaticTextTitle, CCstHandler_FoldingType>;
  using Base::Base;
};

}  // namespace Qvpf
