/*
 * Builds, combines and measures pixel areas, each kept as a first row number plus one span list
 * per row. Shapes enter through FromRect, which fills the rows directly, or through AddSpan, which
 * FromEllipse calls from the top row down. Combine merges two areas row by row with CombineRow and
 * then trims the result. CombineRow and AddSpan both keep a row sorted, disjoint and joined where
 * spans touch, which Complexity and Box rely on. Row answers an empty list outside the stored
 * range, so readers need no range test.
 */
#include "region.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/gdi.h"

namespace plat::gdi {
namespace {

const std::vector<Span> kNoSpans;

// Cuts the line at the span edges of both rows. Between two neighbouring edges membership cannot
// change, so testing the left end decides the whole piece. With a = [0,10) and b = [5,15) the
// pieces start at 0, 5 and 10, and RGN_XOR keeps [0,5) and [10,15).
std::vector<Span> CombineRow(const std::vector<Span>& a, const std::vector<Span>& b, int mode) {
  std::vector<int> edges;
  edges.reserve(2 * (a.size() + b.size()));
  for (const Span& s : a) edges.insert(edges.end(), {s.x0, s.x1});
  for (const Span& s : b) edges.insert(edges.end(), {s.x0, s.x1});
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  auto inside = [](const std::vector<Span>& spans, int x) {
    for (const Span& s : spans)
      if (x >= s.x0 && x < s.x1) return true;
    return false;
  };
  std::vector<Span> out;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    int x = edges[i];
    bool in_a = inside(a, x), in_b = inside(b, x);
    bool keep = false;
    switch (mode) {
      case RGN_AND:
        keep = in_a && in_b;
        break;
      case RGN_OR:
        keep = in_a || in_b;
        break;
      case RGN_XOR:
        keep = in_a != in_b;
        break;
      case RGN_DIFF:
        keep = in_a && !in_b;
        break;
      default:
        keep = in_a;
        break;
    }
    if (!keep) continue;
    // Joins a kept piece to its left neighbour, so RGN_OR of [0,10) and [5,15) gives the one span
    // [0,15) instead of three.
    if (!out.empty() && out.back().x1 == x)
      out.back().x1 = edges[i + 1];
    else
      out.push_back({x, edges[i + 1]});
  }
  return out;
}

}  // namespace

Region Region::FromRect(int left, int top, int right, int bottom) {
  Region r;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left == right || top == bottom) return r;
  r.top_ = top;
  r.rows_.assign(static_cast<std::size_t>(bottom - top), std::vector<Span>{{left, right}});
  return r;
}

Region Region::FromEllipse(int left, int top, int right, int bottom) {
  Region r;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left == right || top == bottom) return r;
  double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
  for (int y = top; y < bottom; ++y) {
    // Samples the row at its centre, y + 0.5. In a 4 by 4 box at the origin row 0 has dy = -0.75
    // and w of about 1.32, which gives [1,3); row 1 gives [0,4).
    double dy = (y + 0.5 - cy) / ry;
    double t = 1.0 - dy * dy;
    if (t <= 0) continue;
    double w = rx * std::sqrt(t);
    int x0 = static_cast<int>(std::lround(cx - w));
    int x1 = static_cast<int>(std::lround(cx + w));
    if (x1 > x0) r.AddSpan(y, x0, x1);
  }
  return r;
}

bool Region::Empty() const {
  for (const auto& row : rows_)
    if (!row.empty()) return false;
  return true;
}

int Region::Complexity() const {
  if (Empty()) return NULLREGION;
  const std::vector<Span>* first = nullptr;
  for (const auto& row : rows_) {
    if (row.empty()) continue;  // rows are trimmed, so an inner empty row means a gap
    if (row.size() != 1) return COMPLEXREGION;
    if (!first) first = &row;
    if (row[0].x0 != (*first)[0].x0 || row[0].x1 != (*first)[0].x1) return COMPLEXREGION;
  }
  for (const auto& row : rows_)
    if (row.empty()) return COMPLEXREGION;
  return SIMPLEREGION;
}

RECT Region::Box() const {
  RECT box{0, 0, 0, 0};
  bool any = false;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].empty()) continue;
    int y = top_ + static_cast<int>(i);
    if (!any) {
      box = {rows_[i].front().x0, y, rows_[i].back().x1, y + 1};
      any = true;
    } else {
      box.left = std::min<LONG>(box.left, rows_[i].front().x0);
      box.right = std::max<LONG>(box.right, rows_[i].back().x1);
      box.bottom = y + 1;
    }
  }
  return box;
}

bool Region::Contains(int x, int y) const {
  for (const Span& s : Row(y))
    if (x >= s.x0 && x < s.x1) return true;
  return false;
}

void Region::Offset(int dx, int dy) {
  top_ += dy;
  for (auto& row : rows_)
    for (Span& s : row) {
      s.x0 += dx;
      s.x1 += dx;
    }
}

void Region::AddSpan(int y, int x0, int x1) {
  if (x1 <= x0) return;
  if (rows_.empty()) {
    top_ = y;
    rows_.emplace_back();
  } else if (y < top_) {
    rows_.insert(rows_.begin(), static_cast<std::size_t>(top_ - y), std::vector<Span>{});
    top_ = y;
  } else if (y >= bottom()) {
    rows_.resize(static_cast<std::size_t>(y - top_ + 1));
  }
  auto& row = rows_[static_cast<std::size_t>(y - top_)];
  if (row.empty() || x0 > row.back().x1) {
    row.push_back({x0, x1});  // right of every span, as a scan adds them
  } else if (x0 >= row.back().x0) {
    row.back().x1 = std::max(row.back().x1, x1);  // touches or overlaps only the last span
  } else {
    // A span that starts left of the last one may bridge several: [2,12) added to [0,4) and
    // [10,14) leaves [0,14).
    row = CombineRow(row, {{x0, x1}}, RGN_OR);
  }
}

// The reference points into the region itself, so it holds only until the region changes.
const std::vector<Span>& Region::Row(int y) const {
  if (y < top_ || y >= bottom()) return kNoSpans;
  return rows_[static_cast<std::size_t>(y - top_)];
}

void Region::Trim() {
  std::size_t first = 0;
  while (first < rows_.size() && rows_[first].empty()) ++first;
  if (first == rows_.size()) {
    rows_.clear();
    top_ = 0;
    return;
  }
  std::size_t last = rows_.size();
  while (last > first && rows_[last - 1].empty()) --last;
  // The tail goes first, because erasing the head would shift the rows that last counts.
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(last), rows_.end());
  rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(first));
  top_ += static_cast<int>(first);
}

Region Region::Combine(const Region& a, const Region& b, int mode) {
  if (mode == RGN_COPY) return a;
  Region r;
  // An empty operand gives INT_MAX and INT_MIN, so it cannot stretch the range. Two empty ones
  // leave top above bottom and return before the subtraction below.
  int top = std::min(a.Empty() ? INT_MAX : a.top_, b.Empty() ? INT_MAX : b.top_);
  int bottom = std::max(a.Empty() ? INT_MIN : a.bottom(), b.Empty() ? INT_MIN : b.bottom());
  if (top >= bottom) return r;
  r.top_ = top;
  r.rows_.resize(static_cast<std::size_t>(bottom - top));
  for (int y = top; y < bottom; ++y) r.rows_[static_cast<std::size_t>(y - top)] = CombineRow(a.Row(y), b.Row(y), mode);
  r.Trim();
  return r;
}

}  // namespace plat::gdi
