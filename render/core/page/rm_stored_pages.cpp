/*
 * Keeps pages in a work file and writes them to the output later, when their colour, order or
 * place on the sheet is known. RmChooseStoredPage opens the store and a page in it, the page's
 * bytes and marked entries are collected, and RmCloseStoredPage ends the page and acts on
 * store_kind: keep it, or print it now. A replay copies the plain bytes and redoes or drops the
 * entries according to its flags. The bits in page.storing guard the order: store, page, end of
 * page, replay, end of store. Ending the store deletes the work file, so replays must come first.
 */
#include "render/core/page/rm_stored_pages.h"

#include <cstring>
#include <vector>

#include "platform/layer.h"
#include "platform/spooler.h"
#include "render/core/forms/rm_form_overlay.h"
#include "render/core/graphics/rm_image_colour.h"
#include "render/core/graphics/rm_transform.h"
#include "render/core/job/rm_job_frame.h"
#include "render/core/page/rm_layout.h"
#include "render/core/page/rm_page_frame.h"
#include "render/core/page/rm_paper_geometry.h"
#include "render/core/pclxl_codes.h"
#include "render/core/rm_output.h"
#include "render/core/rm_pdev.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_page_store.h"
#include "render/core/stream/rm_stream.h"

namespace {

constexpr DWORD kPaperBlockSize = 32;
constexpr DWORD kInfoOrientation = 32;
// The colour set lies between byte 36 and the colour value at 112. Its head takes 12 of those 76
// bytes, which leaves room for 16 colours of 4 bytes; more slots would run into the value.
constexpr DWORD kInfoColourSet = 36;
constexpr DWORD kInfoColourValue = 112;
constexpr DWORD kCopyPiece = 1024;
// The entry kinds a page may ask for, 0x02 to 0x20 together; the page bit 0x01 and the store bit
// 0x8000 are left out because the code sets them itself.
constexpr DWORD kKindsMask = 0x3E;
constexpr DWORD kPdlSecondBlank = 0x1010903;
constexpr WORD kGrowSingle = 1;
constexpr WORD kGrowKept = 80;

// Every bit asked for must be set, so PageStored is true only with the store and a page both open.
bool StoringBits(const RmPDEV* pdev, DWORD bits) { return (pdev->page.storing & bits) == bits; }
bool Active(const RmPDEV* pdev) { return StoringBits(pdev, kRmStoreActive); }
bool PageStored(const RmPDEV* pdev) { return StoringBits(pdev, kRmStoreActive | kRmStorePage); }

// Low byte first whatever the machine's order, to match Get16: 0x1234 is stored as 34 12.
void Put16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}
WORD Get16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
DWORD Get32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}
// The bits are copied by memcpy because reading a float through a DWORD pointer is undefined in
// C++.
void PutFloat(BYTE* p, float v) {
  DWORD bits = 0;
  std::memcpy(&bits, &v, 4);
  Put32(p, bits);
}
float GetFloat(const BYTE* p) {
  const DWORD bits = Get32(p);
  float v = 0;
  std::memcpy(&v, &bits, 4);
  return v;
}

// The 32-byte page-size block: paper code, paper size, printable size and
// its offset, the feed direction.
void PackPaper(const RmPaperLayout& b, BYTE* out) {
  // Cleared first so that bytes 2 and 3, the gap between the 16-bit code and the first 32-bit
  // value, are zero. The margins are not part of the block.
  std::memset(out, 0, kPaperBlockSize);
  Put16(out, b.paper_code);
  const LONG values[6] = {b.width, b.height, b.printable_width, b.printable_height, b.left, b.top};
  for (int i = 0; i < 6; ++i) Put32(out + 4 + 4 * i, static_cast<DWORD>(values[i]));
  Put32(out + 28, b.long_edge_feed);
}
// Margins and reserved fields of *b are left as they were, so a caller that unpacks into a copy of
// the layout settings keeps that copy's margins.
void UnpackPaper(const BYTE* in, RmPaperLayout* b) {
  b->paper_code = Get16(in);
  LONG* fields[6] = {&b->width, &b->height, &b->printable_width, &b->printable_height, &b->left, &b->top};
  for (int i = 0; i < 6; ++i) *fields[i] = static_cast<LONG>(Get32(in + 4 + 4 * i));
  b->long_edge_feed = Get32(in + 28);
}

void PackColourSet(const RmColourSet& s, BYTE* out) {
  Put32(out, static_cast<DWORD>(s.collecting));
  Put16(out + 4, s.count);
  Put16(out + 6, s.capacity);
  Put32(out + 8, static_cast<DWORD>(s.mode));
  for (int i = 0; i < kRmColourSlots; ++i) Put32(out + 12 + 4 * i, s.colours[i]);
}
// Must follow PackColourSet offset for offset: 0 collecting, 4 count, 6 capacity, 8 mode, 12 the
// colours.
void UnpackColourSet(const BYTE* in, RmColourSet* s) {
  s->collecting = static_cast<LONG>(Get32(in));
  s->count = Get16(in + 4);
  s->capacity = Get16(in + 6);
  s->mode = static_cast<LONG>(Get32(in + 8));
  for (int i = 0; i < kRmColourSlots; ++i) s->colours[i] = Get32(in + 12 + 4 * i);
}

void ResetColourSet(RmColourSet* set, LONG collecting, WORD capacity, LONG mode) {
  set->collecting = collecting;
  set->count = 0;
  set->capacity = capacity;
  set->mode = mode;
  // Slots beyond count hold this filler; count alone tells how many colours are real.
  for (DWORD& c : set->colours) c = 0xFFFFFF;
}

int ReadInfo(RmPDEV* pdev, WORD page, BYTE* block) {
  if (!pdev->stream) return -1;
  return RmStreamGetPageInfo(pdev->stream, page, block);
}
int WriteInfo(RmPDEV* pdev, WORD page, const BYTE* block) {
  if (!pdev->stream) return -1;
  return RmStreamPutPageInfo(pdev->stream, page, block);
}

int Comment(RmPDEV* pdev, const char* text) { return RmXlComment(pdev, text); }

// A new section between sheets that belong apart: the comment with the
// capability, else a blank back face when one is due.
int NewSection(RmPDEV* pdev, int kind) {
  // The same choice as RmWriteSeparatorOrBlank makes, with the blank page fed from the tray now in
  // use.
  if (pdev->job_attributes.new_section_command) return Comment(pdev, "QVSN=00");
  if (RmNeedsBlankBackFace(pdev, kind)) return RmWriteBlankPage(pdev, pdev->page.tray);
  return 0;
}

void ResetCacheForOverlay(RmPDEV* pdev) {
  if (pdev->job_attributes.form_overlay) RmResetGraphicsState(pdev);
}

// The stored page's number: the next one of the store.
WORD NextStoredPage(const RmPDEV* pdev) {
  // Callers read this number before they end the page and go on using it, since it is derived from
  // the store's page count. The stream must not be null.
  return static_cast<WORD>(pdev->stream->first_stored_page + pdev->stream->stored_page_count);
}

bool Kept(const RmPDEV* pdev) {
  const JobAttributes& a = pdev->job_attributes;
  return a.keep_pages || a.form_registration;
}

bool PageColourControl(const RmPDEV* pdev) { return pdev->private_escapes.enabled && pdev->private_escapes.word; }

// Opens the store if there is none, then a page in it, and records the page's layout for later
// replays. The first page number and the growth step matter only when the store is opened; later
// pages join the open store and are numbered from it.
int StartStore(RmPDEV* pdev, DWORD kinds, DWORD kind, WORD growth, DWORD color_value) {
  const RmPageState& page = pdev->page;
  // physical_page is -1 when counting has stopped; the store then starts at 0.
  const WORD number = page.physical_page < 0 ? 0 : static_cast<WORD>(page.physical_page);
  if (!Active(pdev) && RmBeginPageStore(pdev, number, growth) != 0) return -1;
  const WORD stored = NextStoredPage(pdev);
  if (RmBeginStoredPage(pdev, stored, 0, kinds, 0, 0, color_value) != 0) return -1;
  pdev->page.store_kind = kind;
  // Posters and booklets read this layout back to place the page, by which time the sheet's own
  // state may belong to another page.
  return RmSetStoredPageLayout(pdev, &pdev->page.page_size, pdev->page.layout.orientation, stored);
}

}  // namespace

// --- Storing ---------------------------------------------------------------

int RmOpenPrinterStream(RmPDEV* pdev, HANDLE printer) {
  if (!RmIsValidPdev(pdev) || !pdev->stream) return -1;
  // No store is open on a fresh stream. The mode stays closed until a printer is attached, and the
  // other calls refuse a closed stream.
  pdev->page.storing = 0;
  ResetColourSet(&pdev->draw.colour.set, 0, 0, 0);
  RmOutputStream* stream = pdev->stream;
  RmWorkFileInit(&stream->work_file, 1, stream->string_module);
  if (!printer) {
    stream->mode = kRmStreamClosed;
    return -1;
  }
  stream->mode = kRmStreamClosed;
  return RmStreamAttachPrinter(stream, printer);
}

int RmBeginPageStore(RmPDEV* pdev, WORD first_page, WORD growth_step) {
  if (!RmIsValidPdev(pdev) || !pdev->stream || pdev->stream->mode == kRmStreamClosed || Active(pdev)) return -1;
  // Set before the stream call and taken back if that fails, so a failed start leaves no store
  // marked as open.
  pdev->page.storing = kRmStoreActive;
  if (RmStreamBeginStore(pdev->stream, first_page, kRmPageInfoSize, growth_step) != 0) {
    pdev->page.storing = 0;
    return -1;
  }
  return 0;
}

int RmBeginStoredPage(RmPDEV* pdev, WORD page, DWORD color_parameter, DWORD kinds, DWORD color_mode, WORD max_colors,
                      DWORD color_value) {
  if (!RmIsValidPdev(pdev) || !Active(pdev) || PageStored(pdev)) return -1;
  // At least one entry kind is needed, and none outside the mask. More than 15 colours are
  // refused, which matches the four bits RmComputeSheetColor has for the count.
  if ((kinds & ~kKindsMask) != 0 || (kinds & kKindsMask) == 0 || max_colors > 15) return -1;
  // For a poster, kinds 0x26 give 0x8027: the store bit, the page bit, and kinds 0x02, 0x04 and
  // 0x20.
  pdev->page.storing = kinds | kRmStoreActive | kRmStorePage;
  ResetColourSet(&pdev->draw.colour.set, static_cast<LONG>(color_mode), max_colors, static_cast<LONG>(color_parameter));
  pdev->page.stored_color_value = color_value;
  if (RmStreamOpenPage(pdev->stream, page) != 0) {
    // The store itself stays open; just the page and its kinds are taken back.
    pdev->page.storing = kRmStoreActive;
    return -1;
  }
  return 0;
}

int RmEndStoredPage(RmPDEV* pdev, WORD page) {
  if (!RmIsValidPdev(pdev)) return -1;
  if (!PageStored(pdev)) return 0;
  // The colour is known only now that the page's drawing is over, so it is saved here, before the
  // page is closed. The page is closed and the state put back even if saving fails.
  int result = RmSetStoredPageColor(pdev, page);
  result |= RmStreamClosePage(pdev->stream);
  pdev->page.storing = kRmStoreActive;
  pdev->page.store_kind = 0;
  return result ? -1 : 0;
}

int RmEndPageStore(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  if (!Active(pdev)) return 0;
  // A page still being stored must be ended first. Without a store the call succeeds and does
  // nothing, so it can follow a step that may already have ended it.
  if (PageStored(pdev)) return -1;
  RmOutputStream* stream = pdev->stream;
  int result = 0;
  if (stream) {
    stream->first_stored_page = 0;
    stream->stored_page_count = 0;
    RmGrowTableFree(&stream->page_info);
    RmGrowTableFree(&stream->page_index);
    result = RmWorkFileDelete(&stream->work_file) != 0 ? -1 : 0;
  }
  // Cleared even when the work file could not be deleted, so that a new store can be begun.
  pdev->page.storing = 0;
  return result;
}

int RmSetStoredPageLayout(RmPDEV* pdev, const RmPaperLayout* block, DWORD orientation, WORD page) {
  if (!RmIsValidPdev(pdev) || !block) return -1;
  BYTE info[kRmPageInfoSize] = {};
  // The block is read, changed and written back because the colour set and colour value share it
  // with the layout.
  if (ReadInfo(pdev, page, info) != 0) return -1;
  PackPaper(*block, info);
  Put32(info + kInfoOrientation, orientation);
  return WriteInfo(pdev, page, info);
}

int RmGetStoredPageLayout(RmPDEV* pdev, RmPaperLayout* block, DWORD* orientation, WORD page) {
  if (!RmIsValidPdev(pdev) || !block || !orientation) return -1;
  BYTE info[kRmPageInfoSize] = {};
  if (ReadInfo(pdev, page, info) != 0) return -1;
  UnpackPaper(info, block);
  *orientation = Get32(info + kInfoOrientation);
  return 0;
}

int RmSetStoredPageColor(RmPDEV* pdev, WORD page) {
  if (!RmIsValidPdev(pdev)) return -1;
  BYTE info[kRmPageInfoSize] = {};
  if (ReadInfo(pdev, page, info) != 0) return -1;
  PackColourSet(pdev->draw.colour.set, info + kInfoColourSet);
  const RmPageState& p = pdev->page;
  DWORD value = p.stored_color_value;
  // The fixed value set at the page's beginning is kept. Otherwise sheet mode 1 or 2 decides, then
  // colour.state: not 0 gives 2, and 0 gives 0 with dual_color_on or 1 without it.
  if (value != kRmPageColorFixed) {
    if (p.sheet_color_mode == 1 || p.sheet_color_mode == 2)
      value = p.sheet_color_mode;
    else if (pdev->draw.colour.state != 0)
      value = 2;
    else
      value = pdev->job_attributes.dual_color_on ? 0 : 1;
  }
  Put32(info + kInfoColourValue, value);
  return WriteInfo(pdev, page, info);
}

int RmGetStoredPageColor(RmPDEV* pdev, RmColourSet* set, DWORD* value, WORD page) {
  if (!RmIsValidPdev(pdev) || !set || !value) return -1;
  BYTE info[kRmPageInfoSize] = {};
  if (ReadInfo(pdev, page, info) != 0) return -1;
  UnpackColourSet(info + kInfoColourSet, set);
  *value = Get32(info + kInfoColourValue);
  return 0;
}

namespace {
RmRawBlockObserver g_raw_observer = nullptr;
void* g_raw_context = nullptr;
// A reset drops observer and context together, so a later write cannot call back with a stale
// context.
plat::ResetRegistration g_raw_reset("Render.RawBlockObserver", plat::ResetRank::kCachedAnswers, [] {
  g_raw_observer = nullptr;
  g_raw_context = nullptr;
});
}  // namespace

void RmSetRawBlockObserver(RmRawBlockObserver observer, void* context) {
  g_raw_observer = observer;
  g_raw_context = context;
}

// Returns -1 or the result of RmStreamWrite, which is a byte count on success, not 0.
int RmStreamWriteRaw(RmPDEV* pdev, DWORD count, const void* bytes) {
  if (!RmIsValidPdev(pdev) || !pdev->stream || pdev->stream->mode == kRmStreamClosed) return -1;
  const RmOutputStream& stream = *pdev->stream;
  // The observer is told before the write, while target_offset plus fill still names the block's
  // start: with 4096 and 100 buffered bytes that is 4196. Blocks that go to a file or into a
  // stored page are not reported.
  if (g_raw_observer && count > 0 && stream.mode == kRmStreamPrinter)
    g_raw_observer(stream.printer, stream.target_offset + stream.fill, count, g_raw_context);
  return RmStreamWrite(pdev->stream, count, bytes);
}

int RmAppendStoredEntry(RmPDEV* pdev, WORD kind, WORD length, const void* data) {
  if (!RmIsValidPdev(pdev) || !PageStored(pdev)) return -1;
  return RmStreamAppendEntry(pdev->stream, kind, length, data);
}

// Packs what ReplayPageBegin needs to begin the page again, at the offsets it reads. The colour
// class in byte 0 is not read back there: a replay is given the class computed from the finished
// page.
void RmPackPageBeginEntry(RmPDEV* pdev, BYTE color_class, BYTE media_source, BYTE size_code, const float* custom_size,
                          BYTE* out) {
  std::memset(out, 0, kRmPageBeginEntrySize);
  const RmPageState& p = pdev->page;
  out[0] = color_class;
  out[1] = media_source;
  out[2] = size_code;
  PutFloat(out + 4, custom_size ? custom_size[0] : 0.0f);
  PutFloat(out + 8, custom_size ? custom_size[1] : 0.0f);
  PackPaper(p.page_size, out + 12);
  Put16(out + 44, p.last_header_tray);
  Put32(out + 48, p.page_marker);
}

// Bytes 0 to 23 are the matrix, 24 to 39 four marks, 40 to 71 the sheet's paper and 72 the
// orientation. ReplayLayoutEntry takes the matrix and the marks at 24 and 28; the offsets must
// stay the same on both sides.
void RmPackLayoutEntry(RmPDEV* pdev, const RmMatrix* m, BYTE* out) {
  std::memset(out, 0, kRmLayoutEntrySize);
  const float values[6] = {m->a, m->b, m->c, m->d, m->tx, m->ty};
  for (int i = 0; i < 6; ++i) PutFloat(out + 4 * i, values[i]);
  const DWORD storing = pdev->page.storing;
  Put32(out + 24, storing & kRmStoreMarkA ? 1 : 0);
  Put32(out + 28, storing & kRmStoreMarkB ? 1 : 0);
  Put32(out + 32, storing & kRmStoreMarkC ? 1 : 0);
  Put32(out + 36, pdev->page.drawing_borders ? 1 : 0);
  PackPaper(pdev->page.layout.paper, out + 40);
  Put32(out + 72, pdev->page.layout.orientation);
}

int RmChooseStoredPage(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  const JobAttributes& a = pdev->job_attributes;
  RmPageState& p = pdev->page;
  // A poster needs one page per sheet and no booklet. Its layout entries are stored too (0x20 in
  // 0x26), because each tile replays the page under another matrix.
  if (a.poster && p.layout.pages_per_sheet <= 1 && !a.booklet) {
    if (Kept(pdev)) return StartStore(pdev, 0x26, kRmStoreKeptPoster, kGrowKept, 0);
    // A store for a single page has to be opened and ended with that page, so one still open here
    // is an error.
    if (Active(pdev)) return -1;
    return StartStore(pdev, 0x26, kRmStoreForPoster, kGrowSingle, 0);
  }
  if (a.booklet) return StartStore(pdev, 0x3E, kRmStoreForBooklet, kGrowKept, 0);
  // With automatic colour or the page colour escape, the page's colour class is known only after
  // drawing, but the page begins with it. The page is therefore held back with its beginning
  // (0x04) as a marked entry.
  if (a.color_mode == 0 || PageColourControl(pdev)) {
    if (Kept(pdev)) return StartStore(pdev, 0x06, kRmStoreKept, kGrowKept, 0);
    if (Active(pdev)) return -1;
    return StartStore(pdev, 0x04, kRmStoreForColor, kGrowSingle, 0);
  }
  // The colour is given by the job, so the page is stored just to be kept and its colour value is
  // marked as fixed.
  if (Kept(pdev)) return StartStore(pdev, 0x06, kRmStoreKept, kGrowKept, kRmPageColorFixed);
  // Success with nothing stored: the page goes straight to the output, and RmCloseStoredPage will
  // have nothing to do.
  return 0;
}

int RmCloseStoredPage(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  if (!PageStored(pdev)) return 0;
  const WORD page = NextStoredPage(pdev);
  switch (pdev->page.store_kind) {
    case kRmStoreKept:
    case kRmStoreKeptPoster:
      return RmEndStoredPage(pdev, page);
    case kRmStoreForBooklet:
      return RmEndBookletPage(pdev);
    case kRmStoreForPoster: {
      int result = RmEndStoredPage(pdev, page);
      // The tiles need the ended page and must be out before the store is removed. The steps run
      // on after a failure, so the store is ended in that case too.
      result |= RmPrintPosterTiles(pdev, page);
      result |= RmEndPageStore(pdev);
      return result ? -1 : 0;
    }
    case kRmStoreForColor:
      return RmFlushStoredPage(pdev);
    default:
      return -1;
  }
}

// --- Replaying ---------------------------------------------------------------

int RmComputeSheetColor(RmPDEV* pdev, BYTE* color_class, int page, int second, int fixed) {
  // Works out the colour class for a page beginning from one stored page or from two that share a
  // sheet side. The low four bits are 1 for monochrome, 2 for colour or 3 when fixed; with
  // collected colours the count goes above them, so 3 colours give 16 * 3 + 2 = 50.
  if (!RmIsValidPdev(pdev) || !color_class) return -1;
  RmColourSet set{};
  DWORD value = 1;
  if (page == kRmNoPage && second == kRmNoPage) {
    set.collecting = 0;
  } else {
    const int first = page != kRmNoPage ? page : second;
    if (RmGetStoredPageColor(pdev, &set, &value, static_cast<WORD>(first)) != 0) return -1;
    if (page != kRmNoPage && second != kRmNoPage) {
      RmColourSet other{};
      DWORD other_value = 0;
      if (RmGetStoredPageColor(pdev, &other, &other_value, static_cast<WORD>(second)) != 0) return -1;
      // The first page's collecting flag decides for both. The second page's colours are added as
      // distinct ones, with its stored count limited to the slots there are.
      if (set.collecting) {
        const WORD n = other.count < kRmColourSlots ? other.count : kRmColourSlots;
        for (WORD i = 0; i < n; ++i) RmAddDistinctColor(&set, other.colours[i]);
      }
      // One colour page is enough to make the side colour; a stored 0 counts as 1.
      value = value == 2 || other_value == 2 ? 2 : 1;
    }
  }
  BYTE cls = 0;
  if (fixed)
    cls = 3;
  else if (value == 2)
    cls = set.collecting ? static_cast<BYTE>(16 * (set.count & 0x0F) + 2) : 2;
  else
    cls = 1;
  // Left in the page state as the count and value of the last side computed; the count is 0 when
  // no colours were collected.
  pdev->page.sheet_color_count = set.collecting ? set.count : 0;
  pdev->page.sheet_color_value = value;
  *color_class = cls;
  return 0;
}

namespace {

int ReplayPageBegin(RmPDEV* pdev, const RmEntryHeader& header, DWORD flags, BYTE color_class, int tray_override) {
  if (header.length != kRmPageBeginEntrySize) return -1;
  const JobAttributes& a = pdev->job_attributes;
  int result = 0;
  if (a.form_registration) result |= RmWriteFormInfo(pdev, color_class);
  BYTE data[kRmPageBeginEntrySize] = {};
  // The entry is read before the flag is looked at, because its bytes must be consumed for the
  // replay to go on behind it.
  if (RmStreamReadPageBytes(pdev->stream, kRmPageBeginEntrySize, data) != kRmPageBeginEntrySize) return -1;
  if (!(flags & kRmReplayPageBegin)) return result;
  RmFormMeasure form{};
  if (a.form_overlay) RmMeasureFormOverlay(pdev, &form);
  const bool booklet_form = a.booklet && form.readable && form.size != 0;
  if (booklet_form) {
    // The last argument tells whether an earlier booklet page already defined the macro; the mark
    // is set afterwards for the pages that follow.
    result |= RmRedefineFormMacro(pdev, &form, pdev->page.form_macro_defined != 0);
    pdev->page.form_macro_defined = 1;
  }
  RmPageState& p = pdev->page;
  // Page size, header tray and marker go back to what they were when the page was stored, since
  // the page state has moved on to later pages.
  UnpackPaper(data + 12, &p.page_size);
  p.last_header_tray = Get16(data + 44);
  p.page_marker = Get32(data + 48);
  if (a.form_registration) return result;
  BYTE cls = color_class;
  // A colour overlay on a monochrome page makes the page colour: class 0x01 becomes 0x02, with the
  // upper four bits kept.
  if (form.readable && form.color_mode == 2 && (cls & 0x0F) == 1) cls = static_cast<BYTE>((cls & 0xF0) | 2);
  const float size[2] = {GetFloat(data + 4), GetFloat(data + 8)};
  const BYTE source = tray_override >= 0 ? static_cast<BYTE>(tray_override) : data[1];
  result |= RmWritePageBeginCommands(pdev, cls, source, data[2], size);
  if (booklet_form)
    result |= RmStreamPutByte(pdev, rmxl::op::kPushGS) | RmXlExecMacro(pdev) | RmStreamPutByte(pdev, rmxl::op::kPopGS);
  return result ? -1 : 0;
}

// Applies the matrix stored with the page, followed by the caller's placement if there is one.
// With nup_booklet set, placements must hold three matrices, as PlaceBookletPage supplies: the
// mark at 28 picks the third, else the mark at 24 the second. Without it the first is used.
int ReplayLayoutEntry(RmPDEV* pdev, const RmEntryHeader& header, DWORD flags, const RmMatrix* placements) {
  if (header.length != kRmLayoutEntrySize) return -1;
  BYTE data[kRmLayoutEntrySize] = {};
  if (RmStreamReadPageBytes(pdev->stream, kRmLayoutEntrySize, data) != kRmLayoutEntrySize) return -1;
  if (!(flags & kRmReplayLayout)) return 0;
  RmMatrix stored{GetFloat(data),      GetFloat(data + 4),  GetFloat(data + 8),
                  GetFloat(data + 12), GetFloat(data + 16), GetFloat(data + 20)};
  RmMatrix result = stored;
  if (placements) {
    const RmMatrix* chosen = &placements[0];
    if (pdev->page.layout.nup_booklet) {
      if (Get32(data + 28))
        chosen = &placements[2];
      else if (Get32(data + 24))
        chosen = &placements[1];
    }
    RmConcatMatrix(&result, &stored, chosen);
  }
  return RmSetPageTransform(pdev, &result);
}

}  // namespace

int RmReplayPageRecord(RmPDEV* pdev, WORD page, DWORD flags, BYTE color_class, const RmMatrix* placements,
                       int tray_override) {
  if (!RmIsValidPdev(pdev) || !pdev->stream) return -1;
  RmOutputStream* stream = pdev->stream;
  if (!RmWorkFileIsOpen(&stream->work_file) || RmStreamStartReplay(stream, page) != 0) return -1;
  RmPageTransform& transform = pdev->page.transform;
  const DWORD valid = transform.valid;
  // The recorded matrix belongs to output written before this page, so it is not trusted during
  // the replay. Both ways out below put the old mark back.
  transform.valid = 0;
  int result = 0;
  BYTE piece[kCopyPiece];
  for (;;) {
    // The stored bytes up to the next entry.
    while (stream->read_position < stream->next_entry) {
      // Plain bytes are copied in pieces that fit the stack buffer: 2500 bytes go as 1024, 1024
      // and 452. A short read or write ends the replay.
      const DWORD left = static_cast<DWORD>(stream->next_entry - stream->read_position);
      const DWORD n = left < kCopyPiece ? left : kCopyPiece;
      if (RmStreamReadPageBytes(stream, n, piece) != static_cast<int>(n) ||
          RmStreamWrite(stream, n, piece) != static_cast<int>(n)) {
        stream->entries.state = kRmEntryIdle;
        transform.valid = valid;
        return -1;
      }
    }
    RmEntryHeader header{};
    const int read = RmStreamReadEntryHeader(stream, &header);
    // The end of the page is the normal way out and leaves result at 0.
    if (read == kRmEndOfStoredPage) break;
    if (read != 0) {
      result = -1;
      break;
    }
    int step = 0;
    switch (header.kind) {
      case kRmEntryPageBegin:
        step = ReplayPageBegin(pdev, header, flags, color_class, tray_override);
        break;
      case kRmEntryPageEnd:
        // The end-of-page operator is written only on request, so that two booklet pages can share
        // one page of output. An entry of this kind with data is an error.
        step = header.length != 0 ? -1 : (flags & kRmReplayPageEnd) ? RmStreamPutByte(pdev, rmxl::op::kEndPage) : 0;
        break;
      case kRmEntrySheetEnd:
        step = header.length != 0 ? -1 : 0;
        break;
      case kRmEntryLayout:
        step = ReplayLayoutEntry(pdev, header, flags, placements);
        break;
      case kRmEntryClipToPage:
        step = header.length != 0 ? -1 : (flags & kRmReplayClip) ? RmStreamPutByte(pdev, rmxl::op::kSetClipToPage) : 0;
        break;
      default:
        // An unknown kind cannot be skipped by guesswork: the replay stops, and what was already
        // copied stays in the output.
        step = -1;
        break;
    }
    if (step != 0) {
      result = -1;
      break;
    }
  }
  stream->entries.state = kRmEntryIdle;
  transform.valid = valid;
  return result;
}

int RmReplayStoredPage(RmPDEV* pdev, WORD page, DWORD flags, const RmMatrix* placements, int second,
                       DWORD job_color_mode, int tray_override) {
  if (!RmIsValidPdev(pdev)) return -1;
  // Without an open store there is nothing to replay, and that counts as success.
  if (!pdev->stream || pdev->stream->mode == kRmStreamClosed || !Active(pdev)) return 0;
  if (second == static_cast<int>(page)) return -1;
  BYTE cls = 0;
  // The second page adds its colours to the class but is not written here. A job colour mode other
  // than 0 gives the fixed class 3.
  if (RmComputeSheetColor(pdev, &cls, page, second, job_color_mode != 0) != 0) return -1;
  return RmReplayPageRecord(pdev, page, flags, cls, placements, tray_override);
}

int RmFlushStoredPage(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || !pdev->stream) return -1;
  // Meant for a store that holds just the page now open; once a page has been completed, the call
  // does nothing and the pages stay for a later replay.
  if (pdev->stream->stored_page_count != 0) return 0;
  const WORD page = NextStoredPage(pdev);
  int result = RmEndStoredPage(pdev, page);
  result |= RmReplayStoredPage(pdev, page, kRmReplayPageBegin, nullptr, kRmNoPage, pdev->job_attributes.color_mode,
                               kRmNoPage);
  result |= RmEndPageStore(pdev);
  return result ? -1 : 0;
}

int RmReplayAllPages(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || !pdev->stream) return -1;
  const WORD first = pdev->stream->first_stored_page;
  const WORD count = pdev->stream->stored_page_count;
  const bool reverse = pdev->job_attributes.reverse_order != 0;
  const bool poster = pdev->job_attributes.poster != 0;
  int result = 0;
  for (WORD i = 0; i < count; ++i) {
    // In reverse, a store of 4 pages that starts at 3 is written as 6, 5, 4, 3.
    const WORD page = static_cast<WORD>(first + (reverse ? count - 1 - i : i));
    if (poster)
      result |= RmPrintPosterTiles(pdev, page);
    else
      result |= RmReplayStoredPage(pdev, page, kRmReplayPageBegin, nullptr, kRmNoPage, pdev->job_attributes.color_mode,
                                   kRmNoPage);
  }
  return result ? -1 : 0;
}

// Writes the kept pages as a whole set, repeated for each copy when the driver collates. In normal
// order the cover goes before the pages and the sheet from interposer_value_a after them; reverse
// order swaps the two, so that the finished pile reads the same.
int RmReplayKeptPages(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || !pdev->stream) return -1;
  const JobAttributes& a = pdev->job_attributes;
  const bool reverse = a.reverse_order != 0;
  const WORD copies = a.driver_collation && a.copies > 1 ? a.copies : 1;
  RmPageTransform& transform = pdev->page.transform;
  const DWORD valid = transform.valid;
  // Marked invalid for the whole run, as in RmReplayPageRecord, and put back after the last copy.
  transform.valid = 0;
  int result = 0;
  for (WORD copy = 0; copy < copies; ++copy) {
    if (copy > 0) result |= NewSection(pdev, kRmBlankAtJobEnd);
    if (reverse && a.interposer_override_a) {
      ResetCacheForOverlay(pdev);
      result |= RmWriteBlankPage(pdev, a.interposer_value_a);
      if (a.new_section_command) result |= Comment(pdev, "QVSN=00");
    } else if (!reverse && a.interposer_mode == 2) {
      result |= RmWriteBlankPage(pdev, a.cover_tray);
      if (a.new_section_command) result |= Comment(pdev, "QVSN=00");
    }
    result |= a.booklet ? RmPrintBooklet(pdev) : RmReplayAllPages(pdev);
    if (reverse && a.interposer_mode == 2) {
      result |= RmWriteBlankPage(pdev, a.cover_tray);
      if (a.pdl_version < kPdlSecondBlank && RmNeedsBlankBackFace(pdev, kRmBlankAtJobEnd))
        result |= RmWriteBlankPage(pdev, a.cover_tray);
    } else if (!reverse && a.interposer_override_a) {
      ResetCacheForOverlay(pdev);
      // A sheet from the same tray as the pages needs a break before it; one from another tray
      // gets none.
      if (a.interposer_value_a == pdev->page.tray) result |= NewSection(pdev, kRmBlankAtJobEnd);
      result |= RmWriteBlankPage(pdev, a.interposer_value_a);
    }
  }
  transform.valid = valid;
  return result ? -1 : 0;
}

int RmPrintPosterTiles(RmPDEV* pdev, WORD page) {
  if (!RmIsValidPdev(pdev)) return -1;
  // The tiles are laid out in a copy, so the job's own layout settings stay as they are for the
  // next page.
  RmLayoutSettings copy = pdev->page.layout;
  DWORD orientation = 0;
  if (RmGetStoredPageLayout(pdev, &copy.page, &orientation, page) != 0) return -1;
  copy.orientation = orientation;
  // No tile count means one tile, which keeps the grid from being empty.
  copy.columns = copy.tiles_x ? copy.tiles_x : 1;
  copy.rows = copy.tiles_y ? copy.tiles_y : 1;
  RmPlacement grid{};
  if (RmComputeOverlayPlacement(pdev, &copy, &grid) != 0) return -1;
  const int tiles = grid.columns * grid.rows;
  const bool reverse = pdev->job_attributes.reverse_order != 0;
  int result = 0;
  for (int n = 0; n < tiles; ++n) {
    const int i = reverse ? tiles - 1 - n : n;
    // With 3 columns and 2 rows, tile 4 is column 1, row 1 when counted along the rows, and column
    // 2, row 0 when counted down the columns.
    const int column = grid.row_major ? i % grid.columns : i / grid.rows;
    const int row = grid.row_major ? i / grid.columns : i % grid.rows;
    // Start and step let the grid run either way: start 2 with step -1 gives columns 2, 1, 0.
    const int gx = grid.column_start + column * grid.column_step;
    const int gy = grid.row_start + row * grid.row_step;
    RmMatrix placement = grid.matrix;
    bool ok = gx >= 0 && gy >= 0 && gx < grid.columns && gy < grid.rows;
    if (ok) {
      // The tile's cell of the grid moves to the sheet's printable corner.
      placement.tx -= static_cast<float>(gx) * grid.cell_width;
      placement.ty -= static_cast<float>(gy) * grid.cell_height;
    }
    // Each tile is a full replay of the same stored page; only the placement differs.
    result |= RmReplayStoredPage(pdev, page, kRmReplayPageBegin | kRmReplayLayout, &placement, kRmNoPage,
                                 pdev->job_attributes.color_mode, kRmNoPage);
    if (!ok) result = -1;
  }
  result |= RmResetPageTransform(pdev);
  return result ? -1 : 0;
}

int RmDrawPosterFrame(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmMatrix m{};
  if (RmNupPageMatrix(pdev, &m, &pdev->page.layout) != 0) return -1;
  int result = RmWriteLayoutRecord(pdev, &m);
  // The frame call reports failure as a negative value, so a result above 0 still counts as
  // success.
  result |= RmDrawSheetFrameLines(pdev) < 0 ? -1 : 0;
  return result ? -1 : 0;
}

namespace {

int SubsetPages(const RmPDEV* pdev, int index) {
  const DWORD s = pdev->job_attributes.booklet_threshold;
  // A sheet holds 4 booklet pages, so a threshold of 5 sheets is 20 pages. The first subset takes
  // 18 when its first sheet is a cover.
  const int whole = static_cast<int>(4 * s);
  return index == 0 && pdev->page.booklet_cover ? whole - 2 : whole;
}

// Places stored page p (relative to the first stored page) on its half.
int PlaceBookletPage(RmPDEV* pdev, int p, int position, int sheet, int creep, DWORD flags, int other,
                     int tray_override) {
  // p and other count from the first stored page, so the store's first number is added to both
  // before the replay.
  const WORD first = pdev->stream->first_stored_page;
  RmLayoutSettings copy = pdev->page.layout;
  DWORD orientation = 0;
  if (RmGetStoredPageLayout(pdev, &copy.page, &orientation, static_cast<WORD>(first + p)) != 0) return -1;
  RmMatrix placements[3];
  if (RmBookletMatrix(pdev, &copy, position, sheet, creep, &placements[0]) != 0) return -1;
  // Three equal matrices, because ReplayLayoutEntry may pick the second or third by the entry's
  // marks.
  placements[1] = placements[2] = placements[0];
  return RmReplayStoredPage(pdev, static_cast<WORD>(first + p), flags, placements,
                            other == kRmNoPage ? kRmNoPage : first + other, pdev->job_attributes.color_mode,
                            tray_override);
}

int ImposeSubsets(RmPDEV* pdev) {
  const JobAttributes& a = pdev->job_attributes;
  const int count = pdev->stream->stored_page_count;
  if (count == 0) return 0;
  const int s = static_cast<int>(a.booklet_threshold);
  const bool cover = pdev->page.booklet_cover != 0;
  int result = 0;
  if (a.keep_pages && a.booklet_divide == 2 && s > 0) {
    // Rounds up to whole subsets, with the cover counted as two more pages. 30 pages with a cover
    // and s = 5 give (30 + 2 + 19) / 20 = 2 subsets: pages 0 to 17 and 18 to 29.
    const int q = (count + (cover ? 2 : 0) + 4 * s - 1) / (4 * s);
    std::vector<int> bounds;
    int start = 0;
    for (int j = 0; j < q; ++j) {
      const int size = j == 0 && cover ? 4 * s - 2 : 4 * s;
      const int end = start + size - 1 < count - 1 ? start + size - 1 : count - 1;
      bounds.push_back(start);
      bounds.push_back(end);
      start = end + 1;
    }
    for (int j = 0; j < q; ++j) {
      // Only the order of the subsets is turned round here; the order of the sides within one is
      // settled in RmImposeBookletSubset.
      const int k = a.reverse_order ? q - 1 - j : j;
      result |= RmImposeBookletSubset(pdev, bounds[2 * k], bounds[2 * k + 1], s - 1);
    }
  } else if (a.booklet_divide == 1 && s > 0) {
    // Called twice: without a list it gives the number of subsets, then it fills in a first and
    // last page for each.
    const int q = RmBookletSubsets(count, a.reverse_order ? 1 : 0, s, nullptr);
    if (q <= 0) return -1;
    std::vector<int> list(static_cast<size_t>(2 * q));
    RmBookletSubsets(count, a.reverse_order ? 1 : 0, s, list.data());
    // Taken from the first subset in the list and used for them all: pages 0 to 15 give 16 / 4 =
    // 4.
    const int creep = (list[1] - list[0] + 1) / 4;
    for (int j = 0; j < q; ++j) result |= RmImposeBookletSubset(pdev, list[2 * j], list[2 * j + 1], creep);
  } else {
    result |= RmImposeBookletSubset(pdev, 0, count - 1, s > 0 ? s - 1 : 0);
  }
  return result ? -1 : 0;
}

}  // namespace

// Prints stored pages first to last, inclusive, as the sides of folded sheets. For each side it
// asks which page lies left and right, then writes a blank, a lone page, or two pages on one side.
int RmImposeBookletSubset(RmPDEV* pdev, int first, int last, int creep_steps) {
  if (!RmIsValidPdev(pdev) || !pdev->stream || first < 0 || last < first) return -1;
  const JobAttributes& a = pdev->job_attributes;
  RmPageState& p = pdev->page;
  const int cover = p.booklet_cover ? 1 : 0;
  const int binding = p.layout.binding == 2 ? 2 : 1;
  // Reverse order and output_face each swap the face that comes first, so the two together cancel
  // out.
  const int face = (p.output_face ? 1 : 0) ^ (a.reverse_order ? 1 : 0);
  const int sides = RmBookletSideCount(first, last, cover);
  int interposer_source = -1;
  if (a.interposer_mode == 1) {
    BYTE source = 0;
    const WORD last_tray = p.last_header_tray;
    if (RmGetTrayMediaSource(pdev, a.cover_tray, &source) == 0) interposer_source = source;
    // Put back so that looking up the cover's media source does not count as a tray written in a
    // page header.
    p.last_header_tray = last_tray;
  }
  int result = 0;
  for (int i = 0; i < sides; ++i) {
    const int left = RmBookletPageNumber(first, last, i, binding, 0, face, cover);
    const int right = RmBookletPageNumber(first, last, i, binding, 1, face, cover);
    if (left == -1 || right == -1) return -1;
    // -100 stands for an empty half, and a number past the last page is empty too, when the pages
    // do not fill the last sheet.
    const bool has_left = left != -100 && left <= last;
    const bool has_right = right != -100 && right <= last;
    // The interposer feeds the cover: page 0, or page 1 without a cover.
    const auto is_cover = [cover](bool has, int page) { return has && (page == 0 || (!cover && page == 1)); };
    const int tray = interposer_source >= 0 && (is_cover(has_left, left) || is_cover(has_right, right))
                         ? interposer_source
                         : kRmNoPage;
    // Front and back belong to one sheet: sides 0 and 1 are sheet 0, sides 2 and 3 sheet 1.
    const int sheet = i / 2;
    const int creep = creep_steps;
    if (!has_left && !has_right) {
      if (face == 0) result |= RmWriteBlankPage(pdev, p.tray);
    } else if (has_left != has_right) {
      const int page = has_left ? left : right;
      result |= PlaceBookletPage(pdev, page, has_left ? 0 : 1, sheet, creep, 0x1F, kRmNoPage, tray);
    } else {
      const bool left_first = left > right;
      const int hi = left_first ? left : right, lo = left_first ? right : left;
      // The two pages share one side, so different flags go with the first and the second. Each
      // names the other as its second page, so the side's colour takes in both.
      result |= PlaceBookletPage(pdev, hi, left_first ? 0 : 1, sheet, creep, 0x09, lo, tray);
      result |= PlaceBookletPage(pdev, lo, left_first ? 1 : 0, sheet, creep, 0x0E, hi, tray);
    }
  }
  if (first == last && a.driver_collation && !a.new_section_command) result |= RmWriteBlankPage(pdev, p.tray);
  result |= RmResetPageTransform(pdev);
  return result ? -1 : 0;
}

int RmPrintBooklet(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || !pdev->stream) return -1;
  return ImposeSubsets(pdev);
}

int RmEndBookletPage(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || !pdev->stream) return -1;
  int result = RmEndStoredPage(pdev, NextStoredPage(pdev));
  const JobAttributes& a = pdev->job_attributes;
  RmPageState& p = pdev->page;
  // A full subset is printed at once when the pages are not kept: with a threshold of 5, at the
  // 20th page, or at the 18th for a first subset with a cover. The count includes the page just
  // ended.
  if (a.booklet_divide == 2 && a.booklet_threshold != 0 && !a.keep_pages && !a.deferred_job_start &&
      pdev->stream->stored_page_count >= SubsetPages(pdev, p.booklet_subsets_done)) {
    const DWORD cover = p.booklet_cover;
    if (p.booklet_subsets_done > 0) p.booklet_cover = 0;  // only the first subset has the cover
    result |=
        RmImposeBookletSubset(pdev, 0, pdev->stream->stored_page_count - 1, static_cast<int>(a.booklet_threshold) - 1);
    p.booklet_cover = cover;
    // The next page then opens a new store, and its count starts again from 0 for the next subset.
    result |= RmEndPageStore(pdev);
    ++p.booklet_subsets_done;
  }
  return result ? -1 : 0;
}

// Ends the page being stored and writes the first stored page as a job stream of its own, into the
// form file unless the escape has turned that file off.
int RmEndFormJob(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || !pdev->stream) return -1;
  int result = RmEndStoredPage(pdev, NextStoredPage(pdev));
  const bool suppressed = pdev->private_escapes.disable_form_file != 0;
  if (!suppressed && RmOpenFormRecording(pdev) < 0) return -1;
  result |= RmBeginJobStream(pdev);
  if (Active(pdev) && pdev->stream->stored_page_count > 0) {
    const WORD first = pdev->stream->first_stored_page;
    BYTE cls = 0;
    result |= RmComputeSheetColor(pdev, &cls, first, kRmNoPage, 0);
    // Replayed directly, with the class computed as not fixed, so the job's colour mode has no say
    // here.
    result |= RmReplayPageRecord(pdev, first, kRmReplayPageBegin, cls, nullptr, kRmNoPage);
  }
  result |= RmEndJobStream(pdev);
  if (!suppressed && pdev->stream->mode == kRmStreamFile) {
    // Flushed before the file is closed, so that buffered bytes still reach it. The stream goes
    // back to the printer only if the PDEV has one.
    result |= RmStreamFlush(pdev->stream);
    result |= RmStreamCloseFile(pdev->stream);
    if (pdev->printer) {
      pdev->stream->printer = pdev->printer;
      result |= RmStreamSetMode(pdev->stream, kRmStreamPrinter);
    }
  }
  return result ? -1 : 0;
}

int RmOpenFileStream(RmPDEV* pdev, const WCHAR* document_name, HANDLE* printer) {
  if (!RmIsValidPdev(pdev) || !pdev->stream || !printer) return -1;
  *printer = RmOpenRawPrinterJob(pdev->printer, nullptr, document_name, nullptr);
  if (!*printer) return -1;
  // Bytes still buffered belong to the old target, so they go out before the handle is replaced.
  RmStreamFlush(pdev->stream);
  pdev->stream->printer = *printer;
  pdev->stream->mode = kRmStreamPrinter;
  // The new job counts its bytes from 0; RmClosePrinterStream brings the old offset back.
  pdev->stream->saved_target_offset = pdev->stream->target_offset;
  pdev->stream->target_offset = 0;
  return 0;
}

int RmClosePrinterStream(RmPDEV* pdev, HANDLE printer) {
  if (!RmIsValidPdev(pdev) || !pdev->stream) return -1;
  int result = RmStreamFlush(pdev->stream);
  // Only a handle other than the PDEV's own is ended and closed, and it must come from
  // RmOpenFileStream, which saved the offset restored here. Each closing call is made even if the
  // one before it failed.
  if (printer && printer != pdev->printer) {
    if (!EndPagePrinter(printer)) result = -1;
    if (!EndDocPrinter(printer)) result = -1;
    if (!ClosePrinter(printer)) result = -1;
    pdev->stream->target_offset = pdev->stream->saved_target_offset;
  }
  // Done after the flush above, which still has to reach the handle being closed.
  pdev->stream->printer = pdev->printer;
  return result ? -1 : 0;
}
