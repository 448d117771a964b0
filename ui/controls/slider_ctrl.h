// The slider of a whole-number feature (CSliderCtrl): a trackbar over the
// feature's "*MinValue:".."*MaxValue:" range whose page moves and tick
// spacing are the feature's "*Frequency:".  Dragging the thumb changes the
// feature through the constraint engine; a page move writes it directly.
#pragma once

#include <string>

#include "ui/controls/ctrl_base.h"

namespace Qvpf {

// Layout type code of slider items.
inline constexpr DWORD kTypeSlider = 25;

class CSliderCtrl : public CCtrlBase {
 public:
  CSliderCtrl(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
      : CCtrlBase(owner_info, data_mgr, dialog, std::move(item), 3) {}

  LRESULT OnInitDialog(CMsgInfo& message) override { return Update(message); }
  // WM_HSCROLL and WM_VSCROLL of the trackbar.
  LRESULT OnHScroll(CMsgInfo& message) override;
  void RefreshList(unsigned char flags, bool value_changed) override;
  void RefreshValue() override;

  virtual LRESULT OnPositionChanged(CMsgInfo& message);
  virtual int PositionToValue(int position) { return position; }
  virtual int ValueToPosition(int value) { return value; }
  virtual LRESULT PageForward(CMsgInfo& message);
  virtual LRESULT PageBack(CMsgInfo& message);
  virtual void ReadFrequency();
  virtual int GetFrequency() { return frequency; }

 protected:
  // A page move to `value` (already limited to the range): the value is
  // written without constraint handling.
  LRESULT MoveByPage(CMsgInfo& message, int value);

  int frequency = 0;
};

}  // namespace Qvpf
