/*
 * Turns a snapshot of the finishing settings into a list of placed picture layers. Build picks the
 * perfect binding, ordinary, poster or booklet chain; the chain reduces settings to small digits,
 * packs them into an Index, and AddRow looks up the table row and appends its picture. The order
 * of the AddRow calls is the order of the layers in the list. A digit of -1 stands for a setting
 * without a place in the table: it spoils the index, and AddRow then adds nothing. The order and
 * radix of the digits must agree with the table's rows.
 */
#include "ui/controls/finishing_layer_builder.h"

#include <initializer_list>
#include <string>

#include "settings/data_mgr.h"
#include "ui/controls/finishing_layers.h"

namespace Qvpf {
namespace {

// The poster grids of 1 x 3 and 1 x 4, drawn over the ordinary layout.
bool IsStripPoster(unsigned mode) { return mode == 0x0103 || mode == 0x0104; }

// The poster grid digit: 1 x 2, 2 x 2, 3 x 3, 4 x 4.
int PosterGrid(unsigned mode) {
  // The high byte holds the first number of the grid and the low byte the second. The 1 x 3 and 1
  // x 4 strips end at -1, which PosterChain does not use for them.
  switch (mode) {
    case 0x0102:
      return 0;
    case 0x0202:
      return 1;
    case 0x0303:
      return 2;
    case 0x0404:
      return 3;
    default:
      return -1;
  }
}

// The staple table's place of a staple code; -1 for none.
int StaplePlace(unsigned code) {
  // Codes 10 and 9 share the places of 1 and 2, codes 3 to 8 take 2 to 7, and 11 to 15 take 8 to
  // 12. That fills places 0 to 12; Staples puts the stapleless ones from 13 on.
  switch (code) {
    case 1:
    case 10:
      return 0;
    case 2:
    case 9:
      return 1;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
      return static_cast<int>(code) - 1;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<int>(code) - 3;
    default:
      return -1;
  }
}

// The place of a value in a list; -1 when it is not there.
int PlaceIn(unsigned value, std::initializer_list<unsigned> list) {
  int place = 0;
  for (unsigned v : list) {
    if (v == value) return place;
    ++place;
  }
  return -1;
}

// How far the subsets' copy of the booklet is moved, by 2 x S + E.
constexpr int kDivideDx[] = {35, -35, 29, 29};
// Read in pairs with kDivideDx: place 1 moves the copy by (-35, 29), place 3 by (29, -35).
constexpr int kDivideDy[] = {29, 29, 35, -35};

}  // namespace

// Appends a digit in mixed radix: 1 of 2, 2 of 4 and 0 of 2 give ((1 x 4) + 2) x 2 + 0 = 12. A
// digit out of range clears ok for good, so a chain of calls needs just one test at its end.
CFinishingLayerBuilder::Index& CFinishingLayerBuilder::Index::Add(int digit, int radix) {
  if (digit < 0 || digit >= radix)
    ok = false;
  else
    value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
  return *this;
}

CFinishingLayerBuilder::CFinishingLayerBuilder(const FinishingSnapshot& snapshot, IDataMgr* data, bool plw)
    : s_(snapshot), data_(data), plw_(plw) {}

// Layers are appended to what the list already holds, and a false result can leave some of them
// there. A failed chain also drops the status icons, except under perfect binding.
bool CFinishingLayerBuilder::Build(std::vector<PlacedLayer>& out) {
  out_ = &out;
  bool chain;
  if (s_.perfectBinding) {
    chain = PerfectBinding();
  } else if (s_.pageLayout == 0) {
    chain = OrdinaryChain();
  } else if (s_.pageLayout == 1) {
    chain = PosterChain();
  } else if (s_.pageLayout == 2) {
    chain = BookletChain();
  } else {
    chain = false;
  }
  // The perfect-binding picture is followed by the icons whatever it gave.
  const bool result = (chain || s_.perfectBinding) && StatusIcons();
  // The list belongs to the caller, so the pointer is not kept beyond this call.
  out_ = nullptr;
  return result;
}

bool CFinishingLayerBuilder::AddRow(const char* table, const Index& index, int dx, int dy) {
  if (!index.ok) return false;
  const LayerRow* row = FindLayerTable(table).At(index.value);
  if (!row) return false;
  // Picture 0 is a valid row with nothing to draw. It counts as success, so the chain does not
  // fail over it.
  if (row->picture == 0) return true;
  const bool landscape = s_.printedOrientation != 1;
  // The offsets follow the orientation of the printed sheet, not of the page; dx and dy shift them
  // for the moved booklet copy.
  out_->push_back(PlacedLayer{row->picture, (landscape ? row->landscapeX : row->x) + dx,
                              (landscape ? row->landscapeY : row->y) + dy});
  return true;
}

// --- Digits -------------------------------------------------------------------

int CFinishingLayerBuilder::O() const { return s_.orientation == 1 ? 0 : 1; }
int CFinishingLayerBuilder::P() const { return s_.printedOrientation == 1 ? 0 : 1; }

// Gives 1 only when the orientation for several pages per sheet is set and differs from the page's
// own.
int CFinishingLayerBuilder::N() const {
  if (s_.nupOrientation == 0) return 0;
  return s_.nupOrientation != s_.orientation ? 1 : 0;
}

// Reduces the four rotation settings to 0 or 1 by the orientation that counts for the page.
// Setting 1 gives 1 on landscape only and setting 2 on portrait only, so a landscape page with
// setting 2 gives 0.
int CFinishingLayerBuilder::R() const {
  const unsigned page = s_.pagesPerSheet != 1 && s_.nupOrientation != 0 ? s_.nupOrientation : s_.orientation;
  const bool landscape = page != 1;
  switch (s_.imageRotation) {
    case 0:
      return 0;
    case 1:
      return landscape ? 1 : 0;
    case 2:
      return landscape ? 0 : 1;
    case 3:
      return 1;
    default:
      return -1;
  }
}

// Two pages per sheet use orders 1 and 2, the other counts 3 to 6, and both are shifted to start
// at 0: order 5 with 4 pages gives 2. The radix at the call has to fit the page count.
int CFinishingLayerBuilder::I() const {
  if (s_.pagesPerSheet == 2) return s_.imageOrder == 1 ? 0 : s_.imageOrder == 2 ? 1 : -1;
  return s_.imageOrder >= 3 && s_.imageOrder <= 6 ? s_.imageOrder - 3 : -1;
}

int CFinishingLayerBuilder::D() const { return s_.duplex == 2 ? 0 : s_.duplex == 3 ? 1 : -1; }

int CFinishingLayerBuilder::B() const {
  const bool portrait_sheet = s_.printedOrientation == 1;
  const bool long_edge = s_.duplex == 2;
  const unsigned staple = s_.stapleCode;
  // Which codes count depends on the duplex edge and the sheet together. On a portrait sheet
  // staple 7 gives 0 with duplex 2 but 1 with duplex 3; staple 6 gives 1 in both cases.
  if (long_edge == portrait_sheet) {
    return staple == 4 || staple == 5 || staple == 6 || staple == 14 || s_.punchCode == 3 ? 1 : 0;
  }
  return staple == 6 || staple == 7 || staple == 8 || staple == 15 || s_.punchCode == 4 ? 1 : 0;
}

// The orientation that counts is nupOrientation when set, else the page's. 2, 8 and 32 pages turn
// the sheet against it, while 4, 9 and 16 keep it: a portrait page with nupOrientation 0 gives 1
// for 2 pages and 0 for 4.
int CFinishingLayerBuilder::S() const {
  const bool portrait = s_.orientation == 1;
  switch (s_.pagesPerSheet) {
    case 1:
      return portrait ? 0 : 1;
    case 2:
    case 8:
    case 32:
      return portrait ? (s_.nupOrientation != 2 ? 1 : 0) : (s_.nupOrientation == 1 ? 1 : 0);
    case 4:
    case 9:
    case 16:
      return portrait ? (s_.nupOrientation == 2 ? 1 : 0) : (s_.nupOrientation != 1 ? 1 : 0);
    default:
      return -1;
  }
}

int CFinishingLayerBuilder::SPrime() const {
  const int s = S();
  // The -1 has to leave before the flip, which would turn it into 2.
  if (s < 0) return s;
  return (s_.pagesPerSheet == 2 || s_.pagesPerSheet == 8) && !plw_ ? 1 - s : s;
}

int CFinishingLayerBuilder::E() const { return s_.bindEdge == 0 ? 0 : s_.bindEdge == 1 ? 1 : -1; }
// The digit is the reverse of the setting: mono 1 gives 0.
int CFinishingLayerBuilder::C() const { return s_.mono == 0 ? 1 : s_.mono == 1 ? 0 : -1; }

bool CFinishingLayerBuilder::PagesOfBooklet() const {
  return !plw_ && (s_.pagesPerSheet == 2 || s_.pagesPerSheet == 4 || s_.pagesPerSheet == 8);
}

// --- The ordinary layout ---------------------------------------------------------

bool CFinishingLayerBuilder::OrdinaryChain() {
  // Results are dropped here and in the steps below, so a missing picture costs just its own
  // layer; the chain's result is that of Punch.
  AddRow("SHEET", Index{}.Add(P(), 2));
  Pages();
  Colour();
  if (s_.pagesPerSheet == 32) AddRow("ORDER_32", Index{}.Add(O(), 2).Add(I(), 4).Add(N(), 2).Add(R(), 2));
  if (s_.duplex != 1) {
    Index index;
    const bool made = DuplexIndex(index);
    const char* mark = s_.pagesPerSheet == 1 ? "DUPLEX_1" : s_.pagesPerSheet == 9 ? "DUPLEX_9" : "DUPLEX_N";
    const char* colour = s_.pagesPerSheet == 1   ? "DUPLEX_COLOUR_1"
                         : s_.pagesPerSheet == 9 ? "DUPLEX_COLOUR_9"
                                                 : "DUPLEX_COLOUR_N";
    if (made) AddRow(mark, index);
    // The mark and its colour layer share one index, so their tables must keep the same row order.
    if (made && Colourful()) AddRow(colour, index);
    AddRow("DUPLEX_EDGE", Index{}.Add(D(), 2).Add(P(), 2).Add(B(), 2));
  }
  Staples();
  return Punch();
}

bool CFinishingLayerBuilder::Pages() {
  switch (s_.pagesPerSheet) {
    case 1:
      return AddRow("PAGES_1", Index{}.Add(O(), 2).Add(R(), 2));
    case 2:
      return AddRow("PAGES_2", Index{}.Add(O(), 2).Add(I(), 2).Add(N(), 2).Add(R(), 2));
    case 4:
    case 8:
    case 16: {
      // The page count leads: 8 pages (place 1) with O 0, I 2, N 0 and R 1 give row 41.
      return AddRow(
          "PAGES_4_8_16",
          Index{}.Add(PlaceIn(s_.pagesPerSheet, {4, 8, 16}), 3).Add(O(), 2).Add(I(), 4).Add(N(), 2).Add(R(), 2));
    }
    case 9:
      return AddRow("PAGES_9", Index{}.Add(O(), 2).Add(I(), 4).Add(N(), 2).Add(R(), 2));
    case 32:
      // The image order is left out here, as OrdinaryChain adds it for 32 pages from ORDER_32.
      return AddRow("PAGES_32", Index{}.Add(O(), 2).Add(N(), 2).Add(R(), 2));
    default:
      return false;
  }
}

bool CFinishingLayerBuilder::Colour() {
  if (!Colourful()) return true;
  if (s_.pagesPerSheet == 1) return AddRow("COLOUR_1", Index{}.Add(O(), 2).Add(R(), 2));
  // The list follows the table's groups, with 9 pages last and not in numeric order.
  const int group = PlaceIn(s_.pagesPerSheet, {2, 4, 8, 16, 32, 9});
  return AddRow("COLOUR_N", Index{}.Add(group, 6).Add(O(), 2).Add(N(), 2).Add(R(), 2));
}

bool CFinishingLayerBuilder::DuplexIndex(Index& index) const {
  index = Index{};
  if (s_.pagesPerSheet == 1) {
    index.Add(D(), 2).Add(O(), 2).Add(B(), 2).Add(R(), 2);
    return index.ok;
  }
  // 9 up shares the group of 16 up (in a table of its own).
  const int group = PlaceIn(s_.pagesPerSheet == 9 ? 16 : s_.pagesPerSheet, {2, 4, 8, 16, 32});
  const int d = D();
  // Duplex edge and page group share one digit: duplex 3 with 8 pages gives 5 x 1 + 2 = 7. If
  // either is missing, -1 is passed so that the sum cannot land on another group.
  index.Add(d < 0 || group < 0 ? -1 : 5 * d + group, 10).Add(O(), 2).Add(B(), 2).Add(N(), 2).Add(R(), 2);
  return index.ok;
}

bool CFinishingLayerBuilder::Staples() {
  std::string menu;
  const bool stapleless =
      data_ && data_->GetCurrentOption("StapleInMenu", menu) == S_OK && (menu == "Stapless1" || menu == "Stapless2");
  if (stapleless) {
    // The range test must come first: code 0 has place -1, and 13 - 1 = 12 would show the picture
    // of code 15. Code 3 gives 13 + 2 = 15.
    if (s_.stapleCode < 1 || s_.stapleCode > 10) return false;
    return AddRow("STAPLE", Index{}.Add(13 + StaplePlace(s_.stapleCode), 21).Add(P(), 2));
  }
  if (s_.stapleCode == 0) return true;
  return AddRow("STAPLE", Index{}.Add(StaplePlace(s_.stapleCode), 21).Add(P(), 2));
}

bool CFinishingLayerBuilder::Punch() {
  if (s_.punchCode == 0) return true;
  int side = -1;
  switch (s_.punchCode) {
    case 1:
    // Code 5 shares the picture of code 1; StatusIcons sets it apart with the mixed-size icon.
    case 5:
      side = 0;
      break;
    case 2:
    case 3:
    case 4:
      side = s_.punchCode - 1;
      break;
    default:
      break;
  }
  return AddRow("PUNCH", Index{}.Add(side, 4).Add(s_.punchHoles, 3).Add(P(), 2));
}

bool CFinishingLayerBuilder::PerfectBinding() {
  // Positions go in steps of two to leave room for the cover digit: binding position 1 with cover
  // printing 3 gives 4 + 1 = row 5.
  const int position = s_.bindingPosition == 0 ? 0 : s_.bindingPosition == 2 ? 2 : s_.bindingPosition == 1 ? 4 : -1;
  const int cover = s_.coverPrinting == 1 || s_.coverPrinting == 3 ? 1 : s_.coverPrinting <= 2 ? 0 : -1;
  if (position < 0 || cover < 0) return false;
  Index index;
  index.value = static_cast<unsigned>(position + cover);
  return AddRow("PERFECT_BINDING", index);
}

// --- Posters and booklets -------------------------------------------------------

bool CFinishingLayerBuilder::PosterChain() {
  const bool strip = IsStripPoster(s_.posterMode);
  const int grid = PosterGrid(s_.posterMode);
  // The strips lay their grid over a full ordinary picture, so that chain has to run first.
  bool ok = strip ? OrdinaryChain() : AddRow("POSTER", Index{}.Add(C(), 2).Add(O(), 2).Add(grid, 4).Add(R(), 2));
  // AddRow stands left of the && so that it runs even after an earlier failure. BookletChain keeps
  // to the same order.
  if (s_.posterCropMarks && !strip) ok = AddRow("POSTER_CROP", Index{}.Add(O(), 2).Add(grid, 4)) && ok;
  if (strip) ok = AddRow("POSTER_1x3_1x4", Index{}.Add(O(), 2).Add(s_.posterMode == 0x0104 ? 1 : 0, 2)) && ok;
  return ok;
}

bool CFinishingLayerBuilder::BookletChain() {
  const int v = PagesOfBooklet() ? 1 : 0;
  int w = 0;
  if (!plw_) w = s_.pagesPerSheet == 2 ? 1 : s_.pagesPerSheet == 4 ? 2 : s_.pagesPerSheet == 8 ? 3 : 0;
  const Index sheet = Index{}.Add(v, 2).Add(S(), 2).Add(E(), 2);
  const Index pages = Index{}.Add(w, 4).Add(SPrime(), 2).Add(E(), 2).Add(R(), 2);
  // The guard keeps the offset tables within 0 to 3; S 1 with E 0 gives place 2, a move of (29,
  // 35).
  const int k = S() < 0 || E() < 0 ? -1 : 2 * S() + E();
  const bool subsets = s_.divide != 0;
  bool ok = true;
  // The subsets: a moved copy of the sheet, pages and colour, or a mark.
  if (subsets && !plw_) {
    if (k < 0) {
      ok = false;
    } else if (PagesOfBooklet()) {
      // The moved copy is appended ahead of the unmoved sheet and pages, with the same indexes and
      // only the offsets changed.
      ok = AddRow("BK_SHEET", sheet, kDivideDx[k], kDivideDy[k]) && ok;
      ok = AddRow("BK_PAGES", pages, kDivideDx[k], kDivideDy[k]) && ok;
      if (Colourful()) ok = AddRow("BK_COLOUR", pages, kDivideDx[k], kDivideDy[k]) && ok;
    } else {
      Index mark;
      // A booklet without several pages per sheet gets a single mark for its subsets in place of
      // the moved copy.
      mark.Add(k, 4);
      ok = AddRow("DIVIDE", mark) && ok;
    }
  }
  if (subsets && s_.foldAndStaple) ok = AddRow("BK_FOLDSTAPLE_DIV", Index{}.Add(S(), 2).Add(E(), 2)) && ok;
  ok = AddRow("BK_SHEET", sheet) && ok;
  ok = AddRow("BK_PAGES", pages) && ok;
  if (Colourful()) ok = AddRow("BK_COLOUR", pages) && ok;
  if (PagesOfBooklet()) {
    const char* table = s_.pagesPerSheet == 2 ? "BK_ORDER_2" : s_.pagesPerSheet == 4 ? "BK_ORDER_4" : "BK_ORDER_8";
    ok = AddRow(table, Index{}.Add(SPrime(), 2).Add(E(), 2).Add(I(), IRadix()).Add(R(), 2)) && ok;
  }
  if (s_.foldAndStaple) ok = AddRow("BK_FOLDSTAPLE", Index{}.Add(S(), 2).Add(E(), 2)) && ok;
  return ok;
}

// --- Status icons -----------------------------------------------------------------

bool CFinishingLayerBuilder::StatusIcons() {
  // Results are ignored up to the fold icon; only folding and creasing can make this method fail.
  AddRow("ROTATION_ICON", Index{}.Add(O(), 2).Add(s_.imageRotation, 4));
  AddRow("COLLATE_ICON", Index{}.Add(s_.collate, 2));

  const int inserts = s_.ohpInserts == 0 ? 0 : s_.ohpPrinted ? 2 : 1;
  // The digits run the other way round from the inserts above: here 1 is printed and 2 unprinted,
  // while a printed insert is 2.
  const int front = s_.frontCover == 0 ? 0 : s_.printOnFrontCover ? 1 : 2;
  // Row 0 of the inserts and stamps tables is empty: nothing to show.
  AddRow("INSERT_ICON", Index{}
                            .Add(inserts, 3)
                            .Add(s_.separators, 2)
                            .Add(s_.backCover, 2)
                            .Add(front, 3)
                            .Add(s_.bannerSheet == 1 ? 1 : 0, 2));
  AddRow("STAMP_ICON", Index{}.Add(s_.headerFooter, 2).Add(s_.watermark, 2).Add(s_.formOverlay, 2));

  // Staple codes 9 and 10, punch code 5 and fold code 6 share their pictures with other codes, so
  // this icon is what tells them apart.
  if (s_.mixedSizes || s_.stapleCode == 9 || s_.stapleCode == 10 || s_.punchCode == 5 || s_.foldCode == 6) {
    AddRow("MIXED_ICON", Index{}.Add(O(), 2));
  }

  bool result = true;
  if (s_.foldCode != 0) {
    int kind = -1;
    switch (s_.foldCode) {
      case 1:
      case 6:
        kind = 0;
        break;
      case 2:
      case 3:
      case 4:
      case 5:
        kind = s_.foldCode - 1;
        break;
      default:
        break;
    }
    // Fold codes 1 and 6 take their side from the Z-fold orientation, the others from the printed
    // side.
    const int side = s_.foldCode == 1 || s_.foldCode == 6 ? s_.zFoldOrientation : s_.printOutside;
    result = AddRow("FOLD_ICON", Index{}.Add(kind, 5).Add(side, 2));
  }
  std::string crease;
  // The setting only has to be readable; its text is not used. A failed fold icon also keeps the
  // crease icon away.
  if (result && s_.creaseCode != 0 && data_ &&
      data_->GetCurrentOption("FoldingBookletFinishingCrease", crease) == S_OK) {
    // Crease code 4 goes by the binding edge, the others by the printed side. Codes 1 to 9 become
    // rows 0 to 8, and a higher code spoils the index.
    const int side = s_.creaseCode == 4 ? s_.creaseBindEdge : s_.printOutside;
    result = AddRow("CREASE_ICON", Index{}.Add(s_.creaseCode - 1, 9).Add(side, 2));
  }
  return result;
}

}  // namespace Qvpf
