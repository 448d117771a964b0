// Regions as rows of pixel spans: row y holds sorted, disjoint half-open
// spans [x0, x1).  Enough for clipping, fills and combining at pixel level.
#pragma once

#include <utility>
#include <vector>

#include "platform/wintypes.h"

namespace plat::gdi {

struct Span {
  int x0, x1;
};

class Region {
 public:
  Region() = default;
  static Region FromRect(int left, int top, int right, int bottom);
  static Region FromEllipse(int left, int top, int right, int bottom);

  bool Empty() const;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Complexity() const;
  RECT Box() const;
  bool Contains(int x, int y) const;
  void Offset(int dx, int dy);
  void AddSpan(int y, int x0, int x1);  // union of one span into its row

  static Region Combine(const Region& a, const Region& b, int mode);

  int top() const { return top_; }
  int bottom() const { return top_ + static_cast<int>(rows_.size()); }
  const std::vector<Span>& Row(int y) const;

 private:
  void Trim();
  int top_ = 0;
  std::vector<std::vector<Span>> rows_;
};

}  // namespace plat::gdi
