// The two finisher summary pictures of the paper/output tab, each one whole
// picture of the layout library chosen from the finishing settings: A shows
// folding, creasing, Z-folded half sheets, booklets, stapling or collation;
// B shows punching.
#pragma once

#include <string>

#include "ui/controls/bitmap_ctrl.h"

namespace Qvpf {

class CBitmapCtrl_FinisherSummary : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  bool NeedsRedraw(unsigned char, bool) override { return true; }
  bool IsSecondPattern() const { return secondPattern != 0; }

 protected:
  // The current option of a setting; empty when it cannot be read.
  std::string Current(const char* feature) const;
  bool Is(const char* feature, const char* option) const;
  void RefreshSecondPattern();
  // The binding side of Z-folded half sheets: 'L', 'R' or 0 for none.
  char ZFoldSide() const;

  unsigned char secondPattern = 0;
};

class CBitmapCtrl_FinisherSummaryA : public CBitmapCtrl_FinisherSummary {
 public:
  using CBitmapCtrl_FinisherSummary::CBitmapCtrl_FinisherSummary;
  int GetBitmapId() override;
};

class CBitmapCtrl_FinisherSummaryB : public CBitmapCtrl_FinisherSummary {
 public:
  using CBitmapCtrl_FinisherSummary::CBitmapCtrl_FinisherSummary;
  int GetBitmapId() override;
};

}  // namespace Qvpf
