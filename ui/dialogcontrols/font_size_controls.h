// The font size of the font set-up dialog: an edit-combo box of sizes with
// one decimal, written with the separator that "DecimalComma" names,
// limited by the feature's "*MinValue:" and "*MaxValue:" and rounded down to
// a multiple of 0.5 when the field is left.  A refused size shows the range
// message, puts the previous text back and keeps the focus.
#pragma once

#include <cstdint>
#include <string>

#include "ui/dialogcontrols/generic_bases.h"

namespace Qvpf {

class CEditComboBox_FontSize : public bases::CEditComboBox {
 public:
  using Base = bases::CEditComboBox;
  using Base::Base;
  bool Validate() override;
  void RefreshList(unsigned char flags, bool value_changed) override;
  // Option texts and the value are shown with the separator (no text
  // variants for this box).
  std::u16string SelectTextVariant(const std::u16string& text) override;
  LRESULT OnEditKillFocus(CMsgInfo& message) override;

  // Digits and the separator only, within the length limits, a number of
  // at most one decimal, between the limits.
  virtual bool IsValidText(const std::u16string& text);
  virtual void ShowRangeMessage();

  const std::u16string& GetSeparator() const { return separator; }
  std::int32_t GetMinimum() const { return minimum; }
  std::int32_t GetMaximum() const { return maximum; }

 protected:
  // Reads "DecimalComma" when the separator is still unknown.
  void ReadSeparator();
  // Puts the display information's text back and the focus on the box.
  void RestorePrevious();

  std::u16string separator;
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
};

}  // namespace Qvpf
