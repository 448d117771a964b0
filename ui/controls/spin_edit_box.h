// Number boxes with an up-down control beside them (CSpinEditBox), and the
// decimal box (CEditBox_Decimal, built as CSpinEditBox_Decimal) whose text
// has a fixed count of decimals in the user's separator, and whose length
// values may be shown in millimetres, inches or points while the feature
// stores tenths of a millimetre.
#pragma once

#include <string>

#include "ui/controls/edit_box.h"

namespace Qvpf {

// Layout type code of spin edit items.
inline constexpr DWORD kTypeSpinEditBox = 19;

// What both spin boxes add to their edit box: the up-down control of the
// item's "SubResource" shares the box's state, ids and windows, and takes
// its range in shown units at each list refresh.
template <class Box>
class CSpinOf : public Box {
 public:
  template <class... Args>
  CSpinOf(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item, Args... args)
      : Box(owner_info, data_mgr, dialog, item, args...) {
    DWORD id = 0;
    if (this->LayoutResource(this->itemName, "SubResource", id)) spinId = static_cast<int>(id);
  }

  bool Initialize(CToolTip* tooltip) override;
  void ApplyDisplayState() override;
  bool IsItemId(UINT id) override { return Box::IsItemId(id) || (id != 0 && static_cast<int>(id) == spinId); }
  bool IsControlWindow(HWND window) override {
    return Box::IsControlWindow(window) || (window && window == SpinWindow());
  }
  void RefreshList(unsigned char flags, bool value_changed) override;
  int GetSpinId() const { return spinId; }

 protected:
  HWND SpinWindow() const;
  // The focus is in the box or on its arrows (a spin notification counts).
  bool SpinHasFocus() const;

  int spinId = 0;
};

class CSpinEditBox : public CSpinOf<CEditBox_Value> {
 public:
  using CSpinOf<CEditBox_Value>::CSpinOf;

  LRESULT OnDeltaPos(CMsgInfo& message) override;
  LRESULT OnTextChange(CMsgInfo& message) override;
};

class CEditBox_Decimal : public CEditBox_Value {
 public:
  CEditBox_Decimal(CSystemUIInfo* owner_info, IDataMgr* data_mgr, HWND dialog, std::string item, int decimals,
                   int scale, bool convertible);

  void RefreshValue() override;
  LRESULT CommitText(CMsgInfo& message) override;
  bool NormalizeText(std::u16string& text) override;
  std::u16string GetDisplayText() override;
  int ToStoredValue(int shown) override;
  int ToDisplayValue(int stored) override;
  void SetValueText(int shown) override;
  void GetRange(int& maximum, int& minimum) override;
  std::u16string FormatValue(int value) override;

  virtual int GetScale();
  virtual int GetDisplayDecimals();
  // The text that SetValueText shows for a shown value.
  virtual std::u16string ValueText(int shown);
  // The stored value that the text stands for: the stored value itself
  // while the user has not typed into the box since it showed that value
  // (the edit window's modify flag) and the text is the one it is shown as,
  // so that a length the user did not change is not written back through
  // the rounding of the unit conversion; otherwise the last accepted number
  // (lastValue) in stored units.
  int StoredValueOfText(const std::u16string& text);
  int GetLastValue() const { return lastValue; }
  const std::u16string& GetDecimalSeparator() const { return decimalSeparator; }

 protected:
  int lastValue = 0;
  int decimals;
  std::u16string decimalSeparator;
  std::u16string displayText;
  bool convertible;
};

class CSpinEditBox_Decimal : public CSpinOf<CEditBox_Decimal> {
 public:
  using CSpinOf<CEditBox_Decimal>::CSpinOf;

  bool Validate() override;
  LRESULT OnDeltaPos(CMsgInfo& message) override;
  // The shown value one step on from the box's text.
  virtual int SpinStep(CMsgInfo& message);
};

}  // namespace Qvpf
