/*
 * Takes a job's pages from setup to the end of each sheet side, writing the page commands directly
 * or as stored entries for a later replay. RmSetupJobLayout comes first and fills the layout, the
 * counters and the feed direction in pdev->page. For each side RmBeginSheet settles colour, tray,
 * size and sheet number and writes the header, RmWriteCellLayout places a cell, and
 * RmEndLogicalPage counts cells until the sheet is full and then calls RmEndPhysicalPage. The
 * methods are tied together by the job_state bits, which say what is open, and the storing bits,
 * which choose between stream and store.
 */
#include "render/core/page/rm_page_frame.h"

#include <cstdio>
#include <cstring>

#include "platform/kernel.h"
#include "render/core/colour/rm_colour_match.h"
#include "render/core/forms/rm_form_overlay.h"
#include "render/core/graphics/rm_transform.h"
#include "render/core/job/rm_escape.h"
#include "render/core/job/rm_job_frame.h"
#include "render/core/job/rm_job_info.h"
#include "render/core/page/rm_layout.h"
#include "render/core/page/rm_paper_geometry.h"
#include "render/core/page/rm_stored_pages.h"
#include "render/core/pclxl_codes.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_base.h"
#include "render/core/rm_paper_forms.h"
#include "render/core/rm_pdev.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_stream.h"

namespace {

constexpr WORD kIdDuplex = 16;
constexpr WORD kIdTrayByForm = 265;
constexpr WORD kIdNupBorders = 1337;
constexpr DWORD kPdlWithBlankComment = 0x1020000;
constexpr DWORD kPdlWithDualColour = 0x1020013;
constexpr BYTE kOpPushGs = 0x61;
constexpr BYTE kOpPopGs = 0x60;

bool Has(const RmPDEV* pdev, DWORD bit) { return (pdev->page.job_state & bit) != 0; }
void Set(RmPDEV* pdev, DWORD bit) { pdev->page.job_state |= bit; }
void Clear(RmPDEV* pdev, DWORD bit) { pdev->page.job_state &= ~bit; }
// True only when all the given bits are set; with one of them missing the caller takes the direct
// route to the stream.
bool Storing(const RmPDEV* pdev, DWORD bits) { return (pdev->page.storing & bits) == bits; }

// "<key>=NN": a page comment with a two-digit value.
int Comment(RmPDEV* pdev, const char* key, int value) {
  // Eight bytes hold exactly a four-letter key, the equals sign, two digits and the terminator, as
  // in "QVDD=03". A longer key or a three-digit value would be cut short by snprintf.
  char text[8] = {};
  std::snprintf(text, sizeof(text), "%s=%02d", key, value);
  return RmXlComment(pdev, text);
}

int Stamp(RmPDEV* pdev, const WCHAR* text) { return RmWriteTimeStamp(pdev, text, kRmStampElapsed); }

void ResetCacheForOverlay(RmPDEV* pdev) {
  if (pdev->job_attributes.form_overlay) RmResetGraphicsState(pdev);
}

// The dual-colour comment's bit of a print colour.
BYTE DualColourBit(DWORD colour) {
  switch (colour) {
    case 1:
      return 0x01;
    case 2:
      return 0x04;
    case 3:
      return 0x02;
    case 4:
      return 0x08;
    case 5:
      return 0x10;
    case 6:
      return 0x20;
    default:
      return 0x00;
  }
}

int DualColourComment(RmPDEV* pdev) {
  const JobAttributes& a = pdev->job_attributes;
  // The version must be above kPdlWithDualColour; a device at exactly that version gets no
  // comment.
  if (!a.dual_color_on || a.pdl_version <= kPdlWithDualColour || a.dual_color == 0) return 0;
  // The last byte joins the colour's bit with 0x40 for saturation: colour 3 with saturation gives
  // 0x02 | 0x40 = 0x42. A colour above 6 still sends the comment, with no colour bit set.
  const BYTE text[4] = {'E', 'J', 0x02,
                        static_cast<BYTE>(DualColourBit(a.dual_color) | (a.dual_color_saturation ? 0x40 : 0))};
  if (RmXlPutUByteArray(pdev, 4, text) != 0 || RmXlPutAttrId(pdev, rmxl::attr::kCommentData) != 0) return -1;
  return RmStreamPutByte(pdev, rmxl::op::kComment);
}

// What the job information reports of the page being begun.
void NotePage(RmPDEV* pdev, BYTE color_class) {
  RmJobProgress& p = pdev->progress;
  const RmPageState& page = pdev->page;
  p.sheet_color_class = Has(pdev, kRmJobBlankPage) ? 0 : (color_class & 0x0F);
  p.sheet_tray = page.last_header_tray;
  p.page_short_side = page.page_size.width;
  p.page_long_side = page.page_size.height;
  p.layout_duplex = static_cast<WORD>(page.layout.duplex == 2 ? 2 : page.layout.duplex == 1 ? 1 : 0);
  p.pages_per_sheet = page.layout.pages_per_sheet;
  p.nup_order = page.layout.nup_order;
}

void NoteCounters(RmPDEV* pdev) {
  RmJobProgress& p = pdev->progress;
  const RmPageState& page = pdev->page;
  // A negative counter leaves the last reported value standing, since the cast to DWORD would turn
  // it into a huge number.
  p.page_counter = page.physical_page < 0 ? p.page_counter : static_cast<DWORD>(page.physical_page);
  // sheet_count starts at 0, so the first sheet is reported as 1.
  p.sheet_count = page.sheet_count + 1u;
  p.logical_pages = page.logical_pages < 0 ? p.logical_pages : static_cast<DWORD>(page.logical_pages);
  p.counts_logical_pages = page.counting;
}

int InsertSheets(RmPDEV* pdev) {
  JobAttributes& a = pdev->job_attributes;
  if (!a.interposer_override_b) return 0;
  int result = 0;
  for (WORD& slot : a.interposer_trays) {
    // A slot holds the 1-based number of the sheet it belongs before, and 0 means unused. With
    // sheet_count 2 the slot holding 3 matches; it is set to 0 once served, so the same sheet is
    // not inserted again when the back side begins.
    if (slot == 0 || slot != pdev->page.sheet_count + 1) continue;
    // RmWriteBlankPage clears the sheet-open bit when it finishes, so the state found here is
    // remembered and put back after the insertion.
    const bool open = Has(pdev, kRmJobSheetOpen);
    if (a.new_section_command) result |= RmXlComment(pdev, "QVSN=00");
    ResetCacheForOverlay(pdev);
    result |= RmWriteBlankPage(pdev, a.interposer_value_b);
    if (a.new_section_command)
      result |= RmXlComment(pdev, "QVSN=00");
    else if (RmNeedsBlankBackFace(pdev, kRmBlankAtSheetChange))
      result |= RmWriteBlankPage(pdev, a.interposer_value_b);
    slot = 0;
    if (open)
      Set(pdev, kRmJobSheetOpen);
    else
      Clear(pdev, kRmJobSheetOpen);
  }
  return result;
}

}  // namespace

// Picks the sheet's colour mode by precedence: the page's own escape mode, then the private
// escape's mode while both its switches are on, then the job's colour mode. RmWritePageHeader
// relies on the result when the job's mode is 0, so this has to run before it.
int RmSelectSheetColorMode(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmPageState& page = pdev->page;
  DWORD mode = page.escape_color_mode;
  // The page colour escape's mode while its control is on.
  const RmPrivateEscapeState& escapes = pdev->private_escapes;
  if (mode == 0 && escapes.enabled && escapes.word) mode = escapes.page_color_mode;
  if (mode != 0) {
    // Escape modes 4 to 9 are accepted but stored as 0, so 5 becomes 0 while 10 fails the sheet.
    if (mode > 9) return -1;
    page.sheet_color_mode = mode <= 3 ? mode : 0;
    page.escape_color_used = 1;
  } else {
    page.sheet_color_mode = pdev->job_attributes.color_mode;
  }
  pdev->draw.colour.state = page.sheet_color_mode != 0 ? 2 : 0;
  return 0;
}

// Derives the feed direction from the layout. Booklets and N-up jobs get theirs only at job start;
// a later call returns 0 and leaves *value untouched, so the value from RmSetupJobLayout stays in
// force. Single-page layouts are worked out again for each sheet, because the orientation may have
// changed: orientation 0 gives 1, orientation 1 gives 3.
int RmComputeFeedDirection(const JobAttributes* a, const RmLayoutSettings* layout, DWORD* value, int at_job_start) {
  if (!a || !layout || !value) return -1;
  const DWORD o = layout->orientation;
  const DWORD r = layout->effective_rotation;
  DWORD turn = 0;
  if (a->booklet) {
    if (!at_job_start) return 0;
    // An N-up booklet is judged by the rotation of its cells, a plain booklet by the paper
    // orientation.
    const DWORD side = layout->nup_booklet ? r : o;
    if (layout->binding == 1)
      *value = side == 0 ? 3 : 2;
    else if (layout->binding == 2)
      *value = side == 1 ? 1 : 4;
    else
      *value = 0;
    return 0;
  }
  if (layout->pages_per_sheet <= 1) {
    if (a->poster && a->poster_columns == 2 && a->poster_rows == 1) {
      *value = o == 0 ? 3 : 1;
      return 0;
    }
    turn = o;
  } else {
    if (!at_job_start) return 0;
    turn = r;
  }
  *value = turn == 0 ? 1 : turn == 1 ? 3 : 0;
  return 0;
}

// Compares tray, paper size and duplex with what the previous sheet used and stores the new values
// as it goes. A second call for the same sheet would therefore miss the change, so call it once
// per sheet.
int RmCheckSheetChanges(RmPDEV* pdev, int* changed) {
  if (!RmIsValidPdev(pdev) || !changed) return -1;
  RmPageState& page = pdev->page;
  JobAttributes& a = pdev->job_attributes;
  *changed = 0;
  if (page.tray_per_page || a.interposer_mode == 1) {
    WORD tray = kRmTrayUnknown;
    // A failed selection counts as the unknown tray: going from a known tray to it is a change,
    // staying on it is not.
    if (RmSelectInputTray(pdev, nullptr, &tray) != 0) tray = kRmTrayUnknown;
    if (tray != page.tray) *changed = 1;
    page.tray = tray;
  }
  if (page.mixed_sizes) {
    const RmPaperLayout& wanted = page.layout.page;
    if (wanted.paper_code != page.page_size.paper_code || wanted.width != page.page_size.width ||
        wanted.height != page.page_size.height) {
      page.page_size = wanted;
      // Physical pages count from 0, so page 1 is the second side of the job. The tray is
      // forgotten here, which makes the size change below count as a sheet change.
      if (a.interposer_mode == 1 && a.duplex == 2 && page.physical_page == 1 &&
          RmGetSettingWord(pdev, kIdTrayByForm) == kRmTrayUnknown)
        page.tray = kRmTrayUnknown;
      // A new size alone does not report a change; it does so only while the tray is unknown.
      if (page.tray == kRmTrayUnknown) *changed = 1;
    }
  }
  if (a.per_sheet_duplex) {
    const WORD value = RmGetSettingWord(pdev, kIdDuplex);
    // Settings 2 and 3 both mean two sides here, everything else one. RmBeginSheet uses page.sides
    // to tell when a sheet is full.
    const WORD duplex = value == 2 || value == 3 ? 2 : 1;
    if (duplex != page.last_duplex) *changed = 1;
    page.last_duplex = duplex;
    page.sides = duplex;
  }
  return 0;
}

int RmPrepareSheetLayout(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || Has(pdev, kRmJobLogicalPageOpen)) return -1;
  RmPageState& page = pdev->page;
  // RmEndLogicalPage clears the refresh bit, so the geometry is read again only after something
  // has set the bit anew.
  if (!Has(pdev, kRmJobLayoutRefresh)) return 0;
  DWORD landscape = 0, flag = 0;
  if (RmGetPhysicalPageGeometry(pdev, nullptr, &page.layout.paper, &landscape, &flag) != 0) return -1;
  page.layout.orientation = landscape;
  BYTE code = 0;
  float size[2] = {};
  // The code and size are thrown away; the call only tests whether the paper resolves to a media
  // size. If it does not, page_size falls back to the job's paper geometry.
  if (page.mixed_sizes && RmGetMediaSizeCode(pdev, &page.layout.paper, &code, size) != 0)
    return RmGetPaperGeometry(pdev, nullptr, &page.page_size);
  return 0;
}

int RmBeginSheet(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || Has(pdev, kRmJobSheetOpen) || Has(pdev, kRmJobLogicalPageOpen)) return -1;
  RmPageState& page = pdev->page;
  const JobAttributes& a = pdev->job_attributes;
  Set(pdev, kRmJobSheetOpen);
  if (RmSelectSheetColorMode(pdev) != 0) return -1;
  // The sheet's page begins from the printer's defaults.
  if (RmResetPageState(pdev, 0) != 0) return -1;
  RmComputeFeedDirection(&a, &page.layout, &page.feed_direction, 0);
  int changed = 0;
  if (RmCheckSheetChanges(pdev, &changed) != 0) return -1;
  int result = 0;
  // This comes before the side arithmetic below. When a back face is outstanding the call moves
  // side_index from 1 to 2, which then makes the next page start on a front.
  if (changed && a.duplex == 2) result |= RmSkipDuplexBackFace(pdev, RmNeedsBlankBackFace(pdev, kRmBlankAtSheetChange));
  if (page.physical_page > 0 || page.physical_page < 0) {
    const WORD sides = page.sides ? page.sides : 1;
    // With two sides, page 1 finds side_index 1 and stays on the sheet, while page 2 finds 2,
    // raises sheet_count to 1 and returns to side 0. With one side, each page after the first
    // starts a new sheet.
    if (changed || page.side_index >= sides) {
      ++page.sheet_count;
      if (page.side_index >= sides) page.side_index = 0;
    }
  }
  // Has to follow the sheet_count update, because the insertion slots are matched against
  // sheet_count + 1.
  result |= InsertSheets(pdev);
  // Pages that cannot go out as they come are stored first.
  result |= RmChooseStoredPage(pdev);
  if (result != 0) return -1;
  return RmWritePageHeader(pdev);
}

int RmWritePageHeader(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || !Has(pdev, kRmJobStreamOpen)) return -1;
  RmPageState& page = pdev->page;
  const JobAttributes& a = pdev->job_attributes;
  int result = 0;
  if (a.setting_5149) result |= RmXlComment(pdev, "InformOrientation");
  BYTE color_class = 0;
  // Job mode 0 leaves the choice to the sheet's mode: 0 and 1 give class 1, 2 gives class 2, and
  // any other mode stops the page. Job modes above 2 give class 3.
  switch (a.color_mode) {
    case 0:
      if (page.sheet_color_mode == 0 || page.sheet_color_mode == 1)
        color_class = 1;
      else if (page.sheet_color_mode == 2)
        color_class = 2;
      else
        return -1;
      break;
    case 1:
      color_class = 1;
      break;
    case 2:
      color_class = 2;
      break;
    default:
      color_class = 3;
      break;
  }
  page.page_marker = 2;
  BYTE source = 0;
  if (RmGetTrayMediaSource(pdev, page.tray, &source) != 0) return -1;
  BYTE code = 0;
  float size[2] = {};
  if (RmGetMediaSizeCode(pdev, &page.page_size, &code, size) != 0) return -1;
  return result | RmBeginPageCommands(pdev, color_class, source, code, size);
}

int RmGetTrayMediaSource(RmPDEV* pdev, WORD tray, BYTE* source) {
  if (!RmIsValidPdev(pdev) || !source) return -1;
  // Noted before the lookup, even if that fails. RmSkipDuplexBackFace later draws the blank back
  // face from this tray.
  pdev->page.last_header_tray = tray;
  RmSheetRecords& kept = pdev->sheet_records;
  // The last tray's answer is kept, including a miss: asking again for the same unknown tray fails
  // without another search of the device data.
  if (!kept.tray_kept || kept.tray != tray) {
    RmDataRecord* record = RmGetTrayRecord(pdev, tray);
    kept.tray = tray;
    kept.tray_kept = 1;
    // The cast to RmSizeKindRecord below is valid only for kind 5; a record of another kind is
    // treated as not found.
    kept.tray_found = record && record->kind == 5 ? 1 : 0;
    kept.media_source =
        kept.tray_found ? static_cast<BYTE>(static_cast<RmSizeKindRecord*>(record)->media_source) : 0;
    if (record) RmFreeDataRecord(&record, -1);
  }
  if (kept.tray_found) *source = kept.media_source;
  // A tray the device data does not know stops the page; the print system
  // learns why from the page's failure.
  if (!kept.tray_found) SetLastError(ERROR_NOT_FOUND);
  return kept.tray_found ? 0 : -1;
}

int RmGetMediaSizeCode(RmPDEV* pdev, const RmPaperLayout* block, BYTE* code, float* custom_size) {
  if (!RmIsValidPdev(pdev) || !block || !code || !custom_size) return -1;
  RmSheetRecords& kept = pdev->sheet_records;
  if (!kept.paper_kept || kept.paper.id != block->paper_code) {
    RmDataRecord* record = nullptr;
    if (RmFindPaperRecord(pdev->data_a, pdev->data_b, block->paper_code, &record) != kRmDataOk || !record) return -1;
    kept.paper = *static_cast<RmPaperRecord*>(record);
    // The kept copy outlives the record freed below and carries an empty name, so the paper's name
    // cannot be read from sheet_records.
    kept.paper.name = RmText{};
    kept.paper_kept = 1;
    RmFreeDataRecord(&record, -1);
  }
  LONG width = 0, height = 0;
  const int result = RmGetPaperCode(block, &kept.paper, code, &width, &height);
  // custom_size needs room for two values and is given them in units ten times larger: 2100
  // becomes 210.0. It is filled even when the result reports a failure.
  custom_size[0] = static_cast<float>(width) / 10.0f;
  custom_size[1] = static_cast<float>(height) / 10.0f;
  return result;
}

int RmBeginPageCommands(RmPDEV* pdev, BYTE color_class, BYTE media_source, BYTE size_code, const float* custom_size) {
  if (!RmIsValidPdev(pdev) || !custom_size || !Has(pdev, kRmJobStreamOpen)) return -1;
  const JobAttributes& a = pdev->job_attributes;
  int result = 0;
  // The form overlay: its macro is defined on physical page 0.
  RmFormMeasure form{};
  if (a.form_overlay) {
    RmMeasureFormOverlay(pdev, &form);
    const SHORT physical = pdev->page.physical_page;
    // Every negative page number is passed as the single value 0xFFFFFFFF, so it cannot be taken
    // for page 0, where the macro is defined.
    result |= RmDefineFormMacro(pdev, &form, physical < 0 ? 0xFFFFFFFF : static_cast<DWORD>(physical));
  }
  NotePage(pdev, color_class);
  if (Storing(pdev, kRmStoreActive | kRmStorePage | kRmStorePageBegin)) {
    // The page begin is written when the stored page is replayed.
    BYTE entry[kRmPageBeginEntrySize];
    RmPackPageBeginEntry(pdev, color_class, media_source, size_code, custom_size, entry);
    result |= RmAppendStoredEntry(pdev, kRmEntryPageBegin, kRmPageBeginEntrySize, entry);
    // The graphics state pushed here is popped by RmEndPageCommand, which tests the same three
    // storing bits. They must not change in between, or push and pop no longer pair up.
    if (Storing(pdev, kRmStoreActive | kRmStorePage | kRmStorePageEnd)) result |= RmStreamPutByte(pdev, kOpPushGs);
  } else if (!a.form_registration) {
    // A form registration job gets no page begin here, and RmEndPhysicalPage leaves out the page
    // end to match.
    result |= RmWritePageBeginCommands(pdev, color_class, media_source, size_code, custom_size);
  }
  // ... and executed after every page begin.
  if (a.form_overlay) result |= RmExecuteFormMacro(pdev, &form, Has(pdev, kRmJobBlankPage));
  return result ? -1 : 0;
}

int RmWritePageBeginCommands(RmPDEV* pdev, BYTE color_class, BYTE media_source, BYTE size_code,
                             const float* custom_size) {
  if (!RmIsValidPdev(pdev) || !custom_size) return -1;
  int result = 0;
  const BYTE nibble = color_class & 0x0F;
  // Class 1 is announced as 01 and class 2 as 03; other classes send no such comment.
  if (nibble == 1) result |= Comment(pdev, "QVPC", 1);
  if (nibble == 2) result |= Comment(pdev, "QVPC", 3);
  const DWORD feed = pdev->page.feed_direction;
  result |= Comment(pdev, "QVDD", feed >= 1 && feed <= 4 ? static_cast<int>(feed) : 0);
  const bool custom = size_code == kRmMediaSizeCustom;
  // A size of -1 tells the writer to use the two custom measures instead of a size code.
  result |= RmXlBeginPage(pdev, media_source, custom ? -1 : size_code, custom_size[0], custom_size[1]);
  // The job information reports the colour the page is begun with: a stored
  // page's, found when it was drawn, only now that it is replayed.
  RmJobProgress& progress = pdev->progress;
  progress.sheet_color_class = Has(pdev, kRmJobBlankPage) ? 0 : nibble;
  progress.page_color_kind = pdev->page.sheet_color_value;
  result |= RmJobInfoAddPage(pdev, custom ? 1 : 0);
  result |= DualColourComment(pdev);
  return result ? -1 : 0;
}

int RmWriteCellLayout(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmPageState& page = pdev->page;
  RmMatrix matrix = kRmIdentityMatrix;
  // While layouts are being stored, the identity is recorded instead of the cell's matrix. An N-up
  // booklet is the exception: its cell matrix is computed even then, and RmCellMatrix returns it
  // without the sheet placement.
  if (!(Storing(pdev, kRmStoreLayout) && !page.layout.nup_booklet) &&
      RmCellMatrix(pdev, &matrix, &page.layout, page.cell_count, page.side_index) != 0)
    return -1;
  return RmWriteLayoutRecord(pdev, &matrix);
}

int RmWriteLayoutRecord(RmPDEV* pdev, const RmMatrix* matrix) {
  if (!RmIsValidPdev(pdev) || !matrix) return -1;
  // Before the job, stream and sheet are all open there is nothing to place, and that counts as
  // success. RmWriteBlankPage relies on this, as it calls here even without an open stream.
  if (!Has(pdev, kRmJobStarted) || !Has(pdev, kRmJobStreamOpen) || !Has(pdev, kRmJobSheetOpen)) return 0;
  if (Storing(pdev, kRmStoreActive | kRmStorePage | kRmStoreLayout)) {
    BYTE entry[kRmLayoutEntrySize];
    RmPackLayoutEntry(pdev, matrix, entry);
    return RmAppendStoredEntry(pdev, kRmEntryLayout, kRmLayoutEntrySize, entry);
  }
  return RmSetPageTransform(pdev, matrix);
}

int RmWriteMarkedLayoutRecord(RmPDEV* pdev, const RmMatrix* matrix, DWORD marks) {
  if (!RmIsValidPdev(pdev)) return -1;
  DWORD& storing = pdev->page.storing;
  // Only marks that are not yet set are added, so that clearing them afterwards leaves the
  // caller's own marks alone. With mark A already set, asking for A and B adds and later removes
  // just B.
  const DWORD added = marks & (kRmStoreMarkA | kRmStoreMarkB | kRmStoreMarkC) & ~storing;
  storing |= added;
  const int result = RmWriteLayoutRecord(pdev, matrix);
  storing &= ~added;
  return result;
}

int RmEndLogicalPage(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmPageState& page = pdev->page;
  // A logical page that ends without having been opened still has to produce output, so it is
  // begun here, unless setting_1334 says to drop it.
  if (!Has(pdev, kRmJobLogicalPageOpen)) {
    if (pdev->job_attributes.setting_1334) return 0;
    // Beginning the output may set the content bit; it is cleared again if it was not set before,
    // so an empty page does not pass for one with content.
    const bool content = Has(pdev, kRmJobPageContent);
    if (RmBeginPageOutput(pdev) != 0) return -1;
    if (!content) Clear(pdev, kRmJobPageContent);
  }
  // What the page still holds back (images of an open group, an open
  // direct-blit image) goes out before the page ends.
  const RmPageServices& services = pdev->draw.services;
  int result = services.flush_pending_images ? services.flush_pending_images(pdev, 0) : 0;
  result |= Stamp(pdev, u"EndPage of Logical");
  // The open bit must be cleared before RmEndPhysicalPage is reached below, which refuses to run
  // while a logical page is open.
  Clear(pdev, kRmJobLogicalPageOpen | kRmJobLayoutRefresh);
  if (!page.suppress_cell_advance) {
    // The value -1 means the count is not kept: counting is switched off, and the number is not
    // stepped up to 0.
    if (page.logical_pages == -1)
      page.counting = 0;
    else
      ++page.logical_pages;
    ++page.cell_count;
  }
  // A layout value of 0 is treated as one page per sheet. With 4 per sheet, cells 0 to 3 are
  // filled and the side ends when cell_count reaches 4.
  const WORD per_sheet = page.layout.pages_per_sheet ? page.layout.pages_per_sheet : 1;
  if (page.cell_count >= per_sheet) result |= RmEndPhysicalPage(pdev);
  NoteCounters(pdev);
  return result ? -1 : 0;
}

int RmEndPhysicalPage(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || Has(pdev, kRmJobLogicalPageOpen)) return -1;
  RmPageState& page = pdev->page;
  int result = 0;
  const JobAttributes& a = pdev->job_attributes;
  // The poster frame and the N-up borders belong to the page's drawing, so they are written before
  // the end-page command.
  if (a.poster && a.poster_1285) result |= RmDrawPosterFrame(pdev);
  if (RmGetSettingLong(pdev, kIdNupBorders) != 0) result |= RmWriteNupBorders(pdev);
  if (!a.form_registration) result |= RmEndPageCommand(pdev);
  result |= RmMarkSheetEnd(pdev);
  result |= Stamp(pdev, u"EndPage of Physical");
  // Closed only after the page-end and sheet-end entries have been appended, so that both land in
  // this stored page.
  result |= RmCloseStoredPage(pdev);
  // The counters move on and the bits are cleared even if a write above failed; the failure is
  // reported only through the return value. side_index may run past the last side here, and
  // RmBeginSheet brings it back to 0.
  page.cell_count = 0;
  if (page.physical_page != -1) ++page.physical_page;
  ++page.side_index;
  ++page.page_serial;
  Clear(pdev, kRmJobSheetOpen | kRmJobPageContent);
  NoteCounters(pdev);
  return result ? -1 : 0;
}

int RmEndPageCommand(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  if (Storing(pdev, kRmStoreActive | kRmStorePage | kRmStorePageEnd))
    return RmStreamPutByte(pdev, kOpPopGs) | RmAppendStoredEntry(pdev, kRmEntryPageEnd, 0, nullptr);
  return RmStreamPutByte(pdev, rmxl::op::kEndPage);
}

int RmMarkSheetEnd(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  if (Storing(pdev, kRmStoreActive | kRmStorePage | kRmStoreSheetEnd))
    return RmAppendStoredEntry(pdev, kRmEntrySheetEnd, 0, nullptr);
  return 0;
}

int RmSkipDuplexBackFace(RmPDEV* pdev, int blank) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmPageState& page = pdev->page;
  // Only side 1 means that a front is written and its back is still due; on any other side there
  // is nothing to skip.
  if (page.side_index != 1) return 0;
  int result = 0;
  const bool kept = pdev->job_attributes.keep_pages != 0;
  if (kept) {
    // A job that keeps its pages must have the store running, since the back face becomes a stored
    // page of its own. Its number follows the last one stored: first page 10 with 3 stored gives
    // 13.
    if (!Storing(pdev, kRmStoreActive)) return -1;
    const WORD number = static_cast<WORD>(pdev->stream->first_stored_page + pdev->stream->stored_page_count);
    result |= RmBeginStoredPage(pdev, number, 0, kRmStoreEntryKind2, 0, 0, 3);
    page.store_kind = kRmStoreKept;
    result |= RmSetStoredPageLayout(pdev, &page.page_size, page.layout.orientation, number);
  }
  // The back face belongs to the sheet whose front was written last: it
  // comes from that front's tray even when the next sheet's tray differs.
  if (pdev->job_attributes.reverse_order || blank) result |= RmWriteBlankPage(pdev, page.last_header_tray);
  result |= Stamp(pdev, u"skip backface of duplex");
  if (kept) result |= RmCloseStoredPage(pdev);
  // The back face is counted as used even when no blank page was written. side_index becomes 2, so
  // the next RmBeginSheet starts a new sheet.
  page.cell_count = 0;
  if (page.physical_page != -1) ++page.physical_page;
  ++page.side_index;
  return result ? -1 : 0;
}

// Writes a complete empty page from the given tray: begin, identity layout, end and sheet end. It
// leaves the sheet-open bit cleared, so a caller in the middle of a sheet has to restore it.
int RmWriteBlankPage(RmPDEV* pdev, WORD tray) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmPageState& page = pdev->page;
  const JobAttributes& a = pdev->job_attributes;
  const bool old_pdl = a.pdl_version < kPdlWithBlankComment;
  Set(pdev, kRmJobSheetOpen);
  int result = 0;
  if (Has(pdev, kRmJobStreamOpen)) {
    // The bit is set only around the page begin. It makes the job information report colour class
    // 0 and tells the form macro that the page is blank.
    Set(pdev, kRmJobBlankPage);
    page.page_marker = old_pdl ? 1 : 0;
    BYTE source = 0, code = 0;
    float size[2] = {};
    if (RmGetTrayMediaSource(pdev, tray, &source) != 0 || RmGetMediaSizeCode(pdev, &page.page_size, &code, size) != 0)
      result = -1;
    else
      result |= RmBeginPageCommands(pdev, a.color_mode != 0 ? 3 : 1, source, code, size);
    Clear(pdev, kRmJobBlankPage);
  }
  result |= RmWriteLayoutRecord(pdev, &kRmIdentityMatrix);
  // Devices below kPdlWithBlankComment get an ordinary page end; newer ones get the QVCC comment
  // followed by the end operator.
  if (old_pdl) {
    result |= RmEndPageCommand(pdev);
  } else {
    result |= RmXlComment(pdev, "QVCC=00");
    result |= RmStreamPutByte(pdev, rmxl::op::kEndPage);
  }
  result |= RmMarkSheetEnd(pdev);
  Clear(pdev, kRmJobSheetOpen);
  return result ? -1 : 0;
}

int RmQueryPageCodeClass(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return 0;
  const RmPageState& page = pdev->page;
  const WORD paper = page.page_size.paper_code;
  RmCodeClassRequest request{};
  request.landscape = page.layout.orientation == 1 ? 1 : 0;
  // Points to the local copy, so the request must not be used after this method returns.
  request.paper_code = &paper;
  request.paper_source = page.tray;
  request.setting_438 = static_cast<BYTE>(RmGetSettingById(pdev, nullptr, 438, kRmTypeByte));
  request.mode = 0;
  // A booklet counts as two pages per sheet, whatever the N-up value says.
  request.nup = pdev->job_attributes.booklet ? 2 : page.layout.pages_per_sheet;
  return RmQueryCodeClass(pdev, &request);
}

int RmEvaluateJobSettings(RmPDEV* pdev, const DEVMODEW* devmode, const BYTE* private_devmode) {
  if (!RmIsValidPdev(pdev)) return -1;
  DEVMODEW empty{};
  const DEVMODEW* dm = devmode ? devmode : &empty;
  static const BYTE kNoPrivate[4] = {};
  const BYTE* priv = private_devmode ? private_devmode : kNoPrivate;
  const DWORD version = RmGetDevicePdlVersion(pdev, dm, priv);
  // Built in a local record and copied over only on success, so a failure leaves the PDEV's
  // previous attributes intact.
  JobAttributes attributes{};
  if (RmBuildJobAttributes(&attributes, pdev, version, dm, priv) != 0) return -1;
  pdev->job_attributes = attributes;
  // In automatic colour mode the page content decides each page's colour.
  pdev->draw.colour.job_color_flags = attributes.color_mode == 0 ? kRmJobColorAutomatic : 0;
  return 0;
}

int RmSetupJobLayout(RmPDEV* pdev, const DEVMODEW* devmode, const BYTE* private_devmode) {
  if (!RmIsValidPdev(pdev)) return -1;
  DEVMODEW empty{};
  const DEVMODEW* dm = devmode ? devmode : &empty;
  // The layout and colour overrides that escapes set before the job began.
  if (RmApplyEscapeOverrides(pdev, pdev, &pdev->private_escapes) != 0) return -1;
  if (RmEvaluateJobSettings(pdev, dm, private_devmode) != 0) return -1;
  RmPageState& page = pdev->page;
  LONG resolution = static_cast<LONG>(RmGetSettingLong(pdev, 20));
  if (resolution <= 0) resolution = 600;
  // Everything is cleared first because RmLoadLayoutSettings does not set the paper, orientation
  // and page block; those are filled in below before it is called.
  page.layout = RmLayoutSettings{};
  page.layout.resolution_x = page.layout.resolution_y = resolution;
  DWORD landscape = 0, flag = 0;
  if (RmGetPhysicalPageGeometry(pdev, dm, &page.layout.paper, &landscape, &flag) != 0) return -1;
  page.layout.orientation = landscape;
  if (RmGetLogicalPageGeometry(pdev, &page.layout.page) != 0) return -1;
  page.page_size = page.layout.paper;
  if (RmGetPaperGeometry(pdev, dm, &page.page_size) != 0) return -1;
  if (RmSelectInputTray(pdev, dm, &page.tray) != 0) return -1;
  // Needs the paper geometry already in place: custom margins are subtracted from the paper size,
  // so a width of 2100 with side margins of 50 each leaves 2000.
  if (RmLoadLayoutSettings(&page.layout, pdev, &pdev->job_attributes, dm, private_devmode) != 0) return -1;
  page.sheet_count = 0;
  page.logical_pages = 0;
  page.physical_page = 0;
  page.side_index = 0;
  page.cell_count = 0;
  page.storing = 0;
  page.store_kind = 0;
  page.booklet_subsets_done = 0;
  page.form_macro_defined = 0;
  page.page_serial = 1;
  page.counting = 1;
  page.sides = pdev->job_attributes.duplex == 2 ? 2 : 1;
  // Starts equal to the job's sides, so the first sheet reports a duplex change only if its
  // setting differs.
  page.last_duplex = page.sides;
  // The final 1 marks job start, the one case in which booklets and N-up layouts are given a
  // direction.
  if (RmComputeFeedDirection(&pdev->job_attributes, &page.layout, &page.feed_direction, 1) != 0) return -1;
  DWORD job_value = page.feed_direction;
  const RmLayoutSettings& l = page.layout;
  // A half turn swaps 1 with 2 and 3 with 4; 0 and values above 4 stay. Only job_feed_direction
  // takes the swapped value, while page.feed_direction keeps the unturned one. N-up sheets are
  // tested by the rotation of their cells, single pages by orientation.
  if (RmIsHalfTurned(&l, l.pages_per_sheet <= 1 ? l.orientation : l.effective_rotation)) {
    static const DWORD kTurned[5] = {0, 2, 1, 4, 3};
    if (job_value <= 4) job_value = kTurned[job_value];
  }
  page.job_feed_direction = job_value;
  RmJobProgress& p = pdev->progress;
  p.pages_per_sheet = l.pages_per_sheet;
  p.nup_order = l.nup_order;
  p.orientation = l.orientation == 1 ? 2 : 1;
  p.counts_logical_pages = 1;
  // The job's colour matching, once per job (a PDEV reset carries it).
  if (!pdev->color_match && RmColorMatchCreate(&pdev->color_match, pdev, nullptr, RmGetResourceModule(), nullptr) != 0)
    return -1;
  return 0;
}
