// The paper navigation wizard's controls and rules.  The wizard's step is the
// setting "NaviStatus" ("page1", "page2", "page3"; on the way from the first
// to the second step it passes "page2_doConst_paperSize" and
// "page2_doConst_paperType"), so that the description's constraint rules can
// dim and hide options per step.  Those rules also read 24 selectable-media
// flags ("IsNaviPaperSizeCanSelectIn", "IsNaviPaperTypeCanSelectIn" and
// "IsNaviBypassPaperTypeCanSelectIn" followed by a medium name, "True" or
// "False") that the wizard computes from the constraint macros of each
// medium.
#pragma once

#include <list>
#include <string>

#include "ui/dialogcontrols/generic_bases.h"

namespace Qvpf {

class IDataMgr;

// The flag tables are the process-wide navigation tables
// (common/process_objects.h): per medium its flag (the message key) and its
// constraint macro, for the paper sizes, paper types and manual-feed paper
// types.

// Sets the 24 flags to "False": paper sizes, then paper types, then
// manual-feed paper types, each in media order.
bool ResetNaviFlags(IDataMgr* data_mgr);
// Sets to "True" the flag of each medium whose macro (evaluated for
// "PaperSize" in all three tables) names an option of the feature that the
// constraints let the user choose; the features are "OutputPaperSize",
// "PaperType" and "BypassPaperType".  A feature whose options or states
// cannot be read sets nothing; flags not set stay as they were.
bool UpdateNaviFlags(IDataMgr* data_mgr);
// Removes from the list the options that are hidden, dimmed or not allowed.
// The output size follows the states of "PaperSize" while "PDLKind" is not
// "PLW" and "FitToNewPage" is "Off".  False when the states cannot be read.
bool GetSelectableOptions(IDataMgr* data_mgr, const std::string& feature, std::list<std::string>& options);
// True when one of the values of the macro is in the list.
bool IsAnyMacroOptionSelectable(IDataMgr* data_mgr, const std::string& macro, const std::string& feature,
                                const std::list<std::string>& options);
// A media type that has a constraint record gives way to the first one
// (description order) that has none; when every one has, it stays.
bool CorrectNaviMediaType(IDataMgr* data_mgr);
// Moves the item down by half the room its text leaves and shrinks it by
// that room, so that the text stands in the vertical middle of where the
// item was placed.  Nothing when the item is missing or the room is less
// than two pixels.
void CenterTextVertically(HWND dialog, int item_id);

// Back: "page2" goes to "page1" with the flags computed again; "page3" to
// "page2", the flags as they are.  A dimmed Back with the focus first gives
// the focus to the next control.
class CButton_NaviBack : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  LRESULT OnCommand(CMsgInfo& message) override;
  void ApplyDisplayState() override;
};

// Next: "page1" goes to "page2" through the two passing states (the flags
// computed for each), through the constraint handler; "page2" to "page3".
class CButton_NaviNext : public bases::CButton {
 public:
  using Base = bases::CButton;
  using Base::Base;
  LRESULT OnCommand(CMsgInfo& message) override;
};

// The media picture: redrawn at every refresh.
class CBitmapCtrl_MediaType : public bases::CBitmapCtrl {
 public:
  using Base = bases::CBitmapCtrl;
  using Base::Base;
  LRESULT Update(CMsgInfo& message) override;
};

// A step picture: places the caption of its step (item 31103, 31105 or
// 31107) over itself, sized by bitmap 31116, and is redrawn at every refresh
// over the background its first paint found.
class CBitmapCtrl_StatusStep : public bases::CBitmapCtrl {
 public:
  CBitmapCtrl_StatusStep(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item);
  int GetStep() const { return step; }
  LRESULT Update(CMsgInfo& message) override;

 protected:
  bool PaintBackground(HDC memory, int width, int height) override;
  int step = 0;
};

// A step caption: string 31113, 31114 or 31115, black, drawn transparently
// over the step picture, centred vertically.
class CStaticText_StatusStep : public bases::CStaticText {
 public:
  CStaticText_StatusStep(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item,
                         std::string layout_name);
  int GetStep() const { return step; }
  const std::u16string& GetStepText() const { return stepText; }
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT Update(CMsgInfo& message) override;
  LRESULT OnCtlColor(CMsgInfo& message) override;

 protected:
  int step = 0;
  std::u16string stepText;
};

// A text of the wizard's information frames, on the window colour.
class CStaticText_NaviInfo : public bases::CStaticText {
 public:
  using Base = bases::CStaticText;
  using Base::Base;
  ~CStaticText_NaviInfo() override;
  LRESULT OnCtlColor(CMsgInfo& message) override;

 protected:
  // The background brush, made once at the dialog's initialisation.
  void MakeBackground();
  HBRUSH background = nullptr;
};

// The status text of the step (item 31109: string 31110, 31111 or 31112;
// empty for any other step).
class CStaticText_StatusText : public CStaticText_NaviInfo {
 public:
  using CStaticText_NaviInfo::CStaticText_NaviInfo;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT Update(CMsgInfo& message) override;
};

// The guidance (item 31151: the display name of the current "NaviGuidance"
// option), shown only on the third step.
class CStaticText_GuidanceText : public CStaticText_NaviInfo {
 public:
  using CStaticText_NaviInfo::CStaticText_NaviInfo;
  LRESULT OnInitDialog(CMsgInfo& message) override;
  LRESULT Update(CMsgInfo& message) override;
};

}  // namespace Qvpf
