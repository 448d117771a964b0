// The layers of the finishing preview: which pictures of the layer tables are
// stacked for a snapshot, and where.  Each builder forms a row index from the
// snapshot as a mixed-radix number and adds that row of its table; the order
// of the builders is the order of the layers, bottom to top.  The ordinary
// layout, perfect binding, posters and booklets each have their chain; the
// status icons follow a chain that succeeds.
#pragma once

#include <vector>

#include "ui/controls/finishing_snapshot.h"

namespace Qvpf {

class IDataMgr;

struct PlacedLayer {
  unsigned picture = 0;
  int x = 0;
  int y = 0;
  bool operator==(const PlacedLayer&) const = default;
};

class CFinishingLayerBuilder {
 public:
  // `data` answers the two settings read while building ("StapleInMenu" and
  // whether "FoldingBookletFinishingCrease" exists); `plw` is the "PLW" kind
  // of printer language.
  CFinishingLayerBuilder(const FinishingSnapshot& snapshot, IDataMgr* data, bool plw);

  // Appends the layers to `out`; false when the chain failed, and the status
  // icons were left out, or when the icons' fold or crease step failed.
  bool Build(std::vector<PlacedLayer>& out);

 private:
  // A row index in the making; a digit outside its radix spoils it.
  struct Index {
    unsigned value = 0;
    bool ok = true;
    Index& Add(int digit, int radix);
  };

  bool OrdinaryChain();
  bool PosterChain();
  bool BookletChain();
  bool PerfectBinding();
  bool StatusIcons();

  bool Pages();
  bool Colour();
  bool DuplexIndex(Index& index) const;
  bool Staples();
  bool Punch();

  // Adds the row of the table (moved by dx, dy): false for a spoilt index or
  // one outside the table; an empty row adds nothing and succeeds.
  bool AddRow(const char* table, const Index& index, int dx = 0, int dy = 0);

  // The index digits of the snapshot; -1 when one cannot be formed.
  int O() const;
  int P() const;
  int N() const;
  int R() const;
  int I() const;
  int IRadix() const { return s_.pagesPerSheet == 2 ? 2 : 4; }
  int D() const;
  int B() const;
  int S() const;
  int SPrime() const;
  int E() const;
  int C() const;
  bool Colourful() const { return s_.mono == 0; }
  bool PagesOfBooklet() const;  // not PLW, 2, 4 or 8 pages per sheet

  const FinishingSnapshot& s_;
  IDataMgr* data_;
  bool plw_;
  std::vector<PlacedLayer>* out_ = nullptr;
};

}  // namespace Qvpf
