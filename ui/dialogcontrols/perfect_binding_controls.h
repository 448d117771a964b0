// The perfect-binding pages' own controls: length boxes in the page's unit
// ("PerfectBindingUnits"), the finished-size boxes that a listed finishing
// size fills and that switch to a typed size when the user changes them,
// the paper-size and cut-method lists whose cut-method changes reset the
// sixteen fine adjustments to their defaults without a question, and the
// picture of the cut method by binding position.  Lengths are tenths of a
// millimetre.
#pragma once

#include <string>

#include "ui/dialogcontrols/dialog_handlers.h"
#include "ui/dialogcontrols/generic_bases.h"
#include "ui/dialogcontrols/owns_handler.h"

namespace Qvpf {

// The fine adjustments a change of "CutMethod" resets, in reset order.
inline constexpr const char* kCutMethodAdjustments[] = {
    "EnableFinishingSizeShift",      "FinishingSizeShift_HeadTail", "FinishingSizeShift_Fore",
    "EnableImagePositionShift",      "ImagePositionShift_Height",   "ImagePositionShift_Width",
    "EnableTrimAngleShift_HeadTail", "EnableTrimAngleShift_Fore",   "TrimAngleShift_Head",
    "TrimAngleShift_Tail",           "TrimAngleShift_Fore",         "EnableTrimPositionShift",
    "TrimPositionShift_HeadTail",    "EnableCoverPositionShift",    "CoverPositionShift_Vertical",
    "CoverPositionShift_Horizontal"};

// A change of the cut method (asked for, or brought by a constraint
// solution) is applied without asking and adds the fine adjustments' default
// options to the solutions.
class CCstHandler_CutMethod : public CCstHandler_Dialog {
 public:
  using CCstHandler_Dialog::CCstHandler_Dialog;
  bool CheckChangeAndClear(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                           CWhyCstInfo& why) override;
  bool FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
  // The feature is "CutMethod" and the option differs from its current one.
  virtual bool IsCutMethodChange(const std::string& feature, const std::string& option);
};

class CBitmapCtrl_PerfectBinding : public bases::CBitmapCtrl {
 public:
  using Base = bases::CBitmapCtrl;
  using Base::Base;
};

// Inches when "PerfectBindingUnits" is "Inches", else millimetres (never
// points).
class CSpinEditBox_PerfectBinding : public bases::CSpinEditBox_Decimal {
 public:
  using Base = bases::CSpinEditBox_Decimal;
  using Base::Base;
  int GetUnitKind() override;
};

// A finished-size box: a value the user changes (typed or by the arrows)
// makes the finishing size a typed one ("SpecifySize") and the centre size
// the finishing size.
class CSpinEditBox_FinishingSize : public CSpinEditBox_PerfectBinding {
 public:
  using Base = CSpinEditBox_PerfectBinding;
  using Base::Base;
  LRESULT OnDeltaPos(CMsgInfo& message) override;
  LRESULT CommitText(CMsgInfo& message) override;

  virtual void SwitchToSpecifiedSize();
  // The "PaperDimension" of the feature's current option ÷ 100 (width,
  // length); false when it cannot be read or does not hold two numbers.
  virtual bool GetPaperDimension(const std::string& feature, int& width, int& length);
  virtual std::u16string TrimBlanks(const std::u16string& text);

 protected:
  // The current value as the box shows it.
  std::u16string ShownValueText();
};

// A finishing size from the list fills the length before each update.
class CSpinEditBox_FinishingSizeLength : public CSpinEditBox_FinishingSize {
 public:
  using Base = CSpinEditBox_FinishingSize;
  using Base::Base;
  LRESULT Update(CMsgInfo& message) override;
};

class CSpinEditBox_FinishingSizeWidth : public CSpinEditBox_FinishingSize {
 public:
  using Base = CSpinEditBox_FinishingSize;
  using Base::Base;
  LRESULT Update(CMsgInfo& message) override;
};

// The size last chosen becomes the centre size ("CenterPaperSize" := the
// list's feature).
class CComboBox_PerfectBindingPaperSize : public OwnsHandler<bases::CComboBox, ::Qvpf::CCstHandler_CutMethod> {
 public:
  using Base = OwnsHandler<bases::CComboBox, ::Qvpf::CCstHandler_CutMethod>;
  using Base::Base;
  LRESULT OnSelChange(CMsgInfo& message) override;
};

}  // namespace Qvpf

class CComboBox_CutMethod : public ::Qvpf::OwnsHandler<::Qvpf::bases::CComboBox, ::Qvpf::CCstHandler_CutMethod> {
 public:
  using Base = ::Qvpf::OwnsHandler<::Qvpf::bases::CComboBox, ::Qvpf::CCstHandler_CutMethod>;
  using Base::Base;
};

// The cut method's picture by binding position ("LeftBind", "TopBind",
// "RightBind") and cut code.
class CBitmapCtrl_CutMethod : public ::Qvpf::CBitmapCtrl_PerfectBinding {
 public:
  using Base = ::Qvpf::CBitmapCtrl_PerfectBinding;
  using Base::Base;
  int GetBitmapId() override;
  // 28469 for a code outside the table.
  virtual int GetBitmapIdFor(int binding, int cut);
  // "OFF" 0, "FACE" 1, "FULLBLEED" 2, "CutMinForeEdge" 1, "CutMinThreeEdges"
  // 2; "Auto" as resolved; anything else 0.
  virtual int GetCutMethodCode();
  // "Auto" by how the finishing size is cut from the body paper: equal
  // "OFF", narrower "FACE", narrower and shorter "FULLBLEED"; false for any
  // other relation or a size without dimensions.
  virtual bool ResolveAutoCutMethod(std::string& method);
};
