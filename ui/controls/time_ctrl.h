// The time-of-day field of a whole-number feature (CTimeCtrl): a
// date-and-time picker showing " HH : mm" whose value packs the hour in bits
// 8-15 and the minute in bits 0-7 (0x0E1E is 14:30).  A chosen time is
// written without constraint handling and posts no refresh.
#pragma once

#include <string>

#include "ui/controls/ctrl_base.h"

namespace Qvpf {

// Layout type code of time items.
inline constexpr DWORD kTypeTimeCtrl = 24;

class CTimeCtrl : public CCtrlBase {
 public:
  CTimeCtrl(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item)
      : CCtrlBase(owner_info, data_mgr, dialog, std::move(item), 3) {}

  // The picker or its spin part.
  bool IsControlWindow(HWND window) override;
  LRESULT OnInitDialog(CMsgInfo& message) override { return Update(message); }
  // DTN_DATETIMECHANGE of the picker.
  LRESULT OnDateTimeChange(CMsgInfo& message) override;
  void RefreshList(unsigned char flags, bool value_changed) override;
  void RefreshValue() override;

  HWND GetChildWindow() const { return childWindow; }

 protected:
  HWND childWindow = nullptr;
};

}  // namespace Qvpf
