/*
 * Answers the escapes sent to a PDEV. RmEscapePdev replies to support queries from the table
 * kEscapes, passes private escapes to the handlers in kPrivateHandlers, and serves the rest from a
 * switch. Handlers mostly read and write pdev->private_escapes, where layout choices wait as slots
 * with a mask bit until RmApplyEscapeOverrides writes them to the settings. The job-owner texts
 * and passwords collect in one block whose first word tells which fields are present.
 * RmResetEscapeJobState drops the job's share of this state.
 */
#include "render/core/job/rm_escape.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"
#include "platform/kernel.h"
#include "platform/winddi.h"
#include "records/header_footer_record.h"
#include "records/page_info_record.h"
#include "render/core/graphics/rm_direct_blt.h"
#include "render/core/graphics/rm_draw_state.h"
#include "render/core/graphics/rm_private_gate.h"
#include "render/core/page/rm_layout.h"
#include "render/core/page/rm_page_frame.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_bytes.h"
#include "render/core/rm_code_table.h"
#include "render/core/rm_settings.h"
#include "render/core/rm_trace.h"
#include "render/core/stream/rm_stream.h"

namespace {

constexpr WORD kIdCopies = 12;
constexpr WORD kIdDuplex = 16;
constexpr WORD kIdImageOrder = 264;
constexpr WORD kIdColorMode = 270;
constexpr WORD kIdNupOrientation = 294;
constexpr WORD kIdPagesPerSheet = 295;
constexpr WORD kIdPosterSize = 296;
constexpr WORD kIdComposeType = 321;
constexpr WORD kIdNoCopyCount = 1333;
constexpr WORD kIdPassThrough = 1358;
constexpr DWORD kFieldsDuplex = 0x1000;

// The settings noted when the overrides are applied, in the order of the
// noted slots.
constexpr WORD kNoted[kRmNotedSettings] = {kIdDuplex,      kIdPagesPerSheet, kIdImageOrder, kIdNupOrientation,
                                           kIdComposeType, kIdPosterSize,    kIdColorMode};

bool Enabled(const RmPDEV* pdev) { return pdev->private_escapes.enabled != 0; }

// The common gate of a private escape with a table entry: -1 without PDEV,
// the query answer, or 0 when the escape is off or not usable; 2 to go on.
int Gate(RmPDEV* pdev, WORD entry, int query) {
  if (!RmIsValidPdev(pdev)) return -1;
  if (query) return Enabled(pdev) ? 1 : 0;
  if (!Enabled(pdev)) return 0;
  // Entry 0 skips the table check.
  if (entry && RmQueryPrivateEscape(pdev, entry, nullptr) != 0) return 0;
  return 2;
}

bool ValidPageCount(DWORD v) { return v == 1 || v == 2 || v == 4 || v == 8 || v == 9 || v == 16 || v == 32; }

// The limit of a job-owner text: the PJL entry's *MaxLength: plus 1 when it
// lies within 1 to `max`, else the fallback.
DWORD PjlLimit(RmPDEV* pdev, const char* entry, DWORD max, DWORD fallback) {
  // The added 1 is room for the terminator, because RmCopyEscapeText keeps limit - 1 bytes: a PJL
  // length of 32 gives a limit of 33. A length of 0 or above `max` counts as unusable and yields
  // the fallback.
  DWORD length = 0;
  if (pdev->plugin && pdev->plugin->GetPjlMaxLength(entry, &length) && length >= 1 && length <= max) return length + 1;
  return fallback;
}

// False also when there is no plug-in or the setting cannot be read, which gives such a device the
// limits for other devices.
bool DeviceIsPrinter(RmPDEV* pdev) {
  char type[64] = {};
  return pdev->plugin && pdev->plugin->GetSettingValue("pfsst_DeviceType", sizeof(type), type) &&
         std::strcmp(type, "Printer") == 0;
}

// A job-owner text into its field of the block, with its presence bit.
int StoreOwnerText(RmPDEV* pdev, DWORD input_size, const void* input, DWORD limit, DWORD offset, WORD bit,
                   bool refuse_empty) {
  if (!input || input_size == 0) return -1;
  const char* text = static_cast<const char*>(input);
  if (refuse_empty && text[0] == 0) return -1;
  // Sized for the largest limit in use: a PJL length of 260 plus its terminator.
  char field[261] = {};
  if (!RmCopyEscapeText(input_size, text, limit, field)) return -1;
  RmPrivateEscapeState& state = pdev->private_escapes;
  // Copies the whole limit, not just the text. The zero padding from RmCopyEscapeText overwrites
  // what a longer earlier text left within it.
  std::memcpy(state.job_owner + offset, field, limit);
  // The block's first word is the set of presence bits, so setting one field leaves the bits of
  // the others alone.
  RmPutWord(state.job_owner, static_cast<WORD>(RmGetWord(state.job_owner) | bit));
  return 1;
}

// A password: cut to 12 characters, stored only in its encoded form.
int StorePassword(RmPDEV* pdev, DWORD input_size, const void* input, DWORD offset, WORD bit) {
  if (!input || input_size == 0) return -1;
  char* work = static_cast<char*>(std::calloc(13, 1));
  if (!work) return -1;
  int result = -1;
  char encoded[17] = {};
  // The limit of 13 is 12 characters and a terminator. If the copy or the encoding fails, the
  // field and its presence bit stay as they were.
  if (RmCopyEscapeText(input_size, static_cast<const char*>(input), 13, work) && pdev->plugin &&
      pdev->plugin->EncodePassword(work, encoded)) {
    RmPrivateEscapeState& state = pdev->private_escapes;
    // The field is 65 bytes long while the encoded form takes 17, so it is cleared in full before
    // the copy.
    std::memset(state.job_owner + offset, 0, 65);
    std::memcpy(state.job_owner + offset, encoded, sizeof(encoded));
    state.job_owner[offset + 64] = 0;
    RmPutWord(state.job_owner, static_cast<WORD>(RmGetWord(state.job_owner) | bit));
    result = 1;
  }
  std::memset(work, 0, 13);
  std::free(work);
  std::memset(encoded, 0, sizeof(encoded));
  return result;
}

// A PESC row in query mode: 1 enabled, 0 disabled, -1 without a PDEV.
LONG QueryPrivate(RmPDEV* pdev) {
  if (!pdev) return -1;
  return Enabled(pdev) ? 1 : 0;
}

LONG GetTechnology(RmPDEV* pdev, ULONG output_size, void* output) {
  if (!pdev || !output) return 0;
  // The answer needs 5 bytes, the four letters and the terminator.
  if (output_size <= 4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(output, "PCL6", 5);
  return 1;
}

// Returns 0 when the setting forbids pass-through, and -1 for input shorter than 2 bytes or when
// the page cannot be started.
LONG PassThrough(RmPDEV* pdev, ULONG input_size, const void* input) {
  if (RmGetSettingLong(pdev, kIdPassThrough) == 0) return 0;
  if (!input || input_size < 2) return -1;
  // The caller's data goes into a page, so one is started first if no logical page is open yet.
  if (!(pdev->page.job_state & kRmJobLogicalPageOpen) && RmStartPhysicalPage(pdev) != 0) return -1;
  return RmPassThroughEscape(pdev, input_size, static_cast<const BYTE*>(input));
}

// The 12-byte status record: enabled flag, page colour control, page colour
// mode.
LONG GetPescStatus(RmPDEV* pdev, ULONG output_size, void* output) {
  if (!output || output_size != 12) return -1;
  const RmPrivateEscapeState& s = pdev->private_escapes;
  // The record is two double words and a word, 10 bytes; clearing it first leaves the last 2 bytes
  // zero.
  std::memset(output, 0, 12);
  RmPutDword(output, s.enabled);
  RmPutDword(static_cast<BYTE*>(output) + 4, s.word);
  RmPutWord(static_cast<BYTE*>(output) + 8, s.page_color_mode);
  return 1;
}

// Takes the layout GetPescStatus writes, so a caller can read the status, change it and later
// write the old one back. The last 2 bytes are ignored.
LONG SetPescStatus(RmPDEV* pdev, ULONG input_size, const void* input) {
  if (!input || input_size != 12) return -1;
  const BYTE* in = static_cast<const BYTE*>(input);
  RmPrivateEscapeState& s = pdev->private_escapes;
  s.enabled = RmGetDword(in);
  s.word = RmGetDword(in + 4);
  s.page_color_mode = RmGetWord(in + 8);
  return 1;
}

// A two-phase read: input 0 asks the size, 1 the data.
LONG ReadBlock(ULONG input_size, const void* input, ULONG output_size, void* output, const BYTE* data, DWORD size) {
  if (!input || !output || input_size != 2) return -1;
  const WORD what = RmGetWord(static_cast<const BYTE*>(input));
  if (what == 0 && output_size == 4) {
    RmPutDword(output, size);
    return 1;
  }
  if (what == 1 && data && size != 0 && output_size == size) {
    std::memcpy(output, data, size);
    return 1;
  }
  return -1;
}

// Replaces the whole block, presence word included, so fields set earlier by the single escapes
// are lost. A locked owner refuses the block with -1, whereas SetHeaderFooter answers 1 and
// ignores the data.
LONG SetJobOwnerInfo(RmPDEV* pdev, ULONG input_size, const void* input) {
  RmPrivateEscapeState& s = pdev->private_escapes;
  if (!input || input_size != kRmJobOwnerBlockSize || s.owner_locked) return -1;
  std::memcpy(s.job_owner, input, kRmJobOwnerBlockSize);
  s.job_owner_set = 1;
  return 1;
}

LONG CallStartPage(RmPDEV* pdev, ULONG input_size, const void* input, ULONG output_size, void* output) {
  DWORD& value = pdev->page.suppress_cell_advance;
  // The old value goes out before the new one comes in, so one call can exchange them. Either half
  // is skipped when its buffer is missing or not 4 bytes long, and the result is still 1.
  if (output && output_size == 4) RmPutDword(output, value);
  if (input && input_size == 4) value = RmGetDword(static_cast<const BYTE*>(input));
  return 1;
}

// An escape that writes 4 bytes: nothing without output, -1 for a smaller
// one.
LONG PutFour(ULONG output_size, void* output, DWORD value) {
  if (!output) return 1;
  if (output_size < 4) return -1;
  RmPutDword(output, value);
  return 1;
}

// Stores the float's bit pattern, not its value converted to an integer.
void PutFloat(BYTE* out, float v) {
  DWORD bits = 0;
  std::memcpy(&bits, &v, 4);
  RmPutDword(out, bits);
}

// The placement of the current cell on its sheet: a booklet's half sheet, or
// the cell of the layout.
int CellPlacement(RmPDEV* pdev, RmMatrix* out) {
  const RmPageState& page = pdev->page;
  if (pdev->job_attributes.booklet && !page.layout.nup_booklet)
    return RmBookletMatrix(pdev, &page.layout, 0, page.sheet_count, 0, out);
  return RmCellMatrix(pdev, out, &page.layout, page.cell_count, page.side_index);
}

// The page information record (44 bytes): which stamps apply to the next or
// the current page, and the imageable edges of the cell and of the output
// paper in dots.
LONG GetPageInfo(RmPDEV* pdev, ULONG input_size, const void* input, ULONG output_size, void* output) {
  using Qvpf::PageInfoRecord;
  if (!output || output_size != sizeof(PageInfoRecord)) return -1;
  // A nonzero double word asks about the current page; missing or short input, or 0, asks about
  // the next one.
  const bool current = input && input_size >= 4 && RmGetDword(static_cast<const BYTE*>(input)) != 0;
  BYTE* out = static_cast<BYTE*>(output);
  std::memset(out, 0, sizeof(PageInfoRecord));
  const RmPageState& page = pdev->page;
  const DWORD open = kRmJobStarted | kRmJobStreamOpen | kRmJobSheetOpen;
  if ((page.job_state & open) != open) return 1;
  const JobAttributes& a = pdev->job_attributes;
  const DWORD n = page.layout.pages_per_sheet;
  if (n == 0) return -1;
  // A negative count, before the first page, is taken as 0.
  const DWORD c = page.logical_pages < 0 ? 0 : static_cast<DWORD>(page.logical_pages);
  const bool logical_open = (page.job_state & kRmJobLogicalPageOpen) != 0;
  const bool sheet_flag = RmGetSettingLong(pdev, 1334) == 0 || logical_open;
  DWORD number = c, sheet = page.sheet_count;
  DWORD new_sheet = 0;
  if (!current) {
    // The number is kept within 16 bits because header_footer_page is a WORD.
    number = c + 1 > 0xFFFF ? 0xFFFF : c + 1;
    // The next page completes a sheet when its number is a multiple of the pages per sheet. With 4
    // per sheet and logical_pages at 3, number is 4, so sheet rises by one and new_sheet takes
    // sheet_flag; with logical_pages at 1, number is 2 and neither changes.
    if (number % n == 0) {
      ++sheet;
      new_sheet = sheet_flag;
    }
  } else if (c % n == 0) {
    new_sheet = sheet_flag;
  } else {
    ++sheet;
  }
  // The header and footer drawn now belong to that page: the number they print.
  pdev->private_escapes.header_footer_page = static_cast<WORD>(number);
  DWORD second = current ? 0 : 1;
  // For the next page the first stamp goes with a completed sheet; for the current page the sense
  // is reversed.
  DWORD first = current ? !new_sheet : new_sheet;
  const bool first_only = a.stamp_values[0] != 0;
  // The second stamp needs its kind switched on and an open logical page, and with first_only set
  // it is limited to page 1.
  if (!(a.stamp_kind[1] && logical_open && (!first_only || number == 1))) second = 0;
  if (!(page.job_state & kRmJobPageContent)) first = 0;
  DWORD mode = first;
  // The mode is taken from the override even when the first stamp is then refused, so flags can
  // read 0 for the stamp and still carry a mode. With first at 0 from the start, the mode is 0
  // too.
  if (first == 1) {
    if (!(a.stamp_kind[0] && (!first_only || sheet == 1))) first = 0;
    mode = a.header_footer_override;
  }
  BYTE* flags = out + offsetof(PageInfoRecord, flags);
  RmPutDword(flags, first);
  RmPutDword(flags + 4, second);
  RmPutDword(flags + 8, mode);
  // The edges: the page form's imageable area, and the output paper's.
  const LONG r = RmGetSettingShort(pdev, 20) > 0 ? RmGetSettingShort(pdev, 20) : 600;
  // 18432 units make r dots, so at r = 600 an edge of 4608 becomes 150. The product is formed in
  // 64 bits, as it could exceed a LONG, and the division drops the fraction.
  const auto dots = [r](LONG value) { return static_cast<float>(static_cast<long long>(value) * r / 18432); };
  float shift_x = 0, shift_y = 0;
  // A booklet's header and footer are drawn on the half sheet: its edges move
  // with the half.  The watermark of an N-up page is drawn in the page's own
  // dots, which the cell's page transform places on the sheet: its edges stay
  // the page's, or the cell's place would move it twice.  The turn of a
  // landscape page is the page's own and leaves its edges as they are.
  if (a.booklet_header_footer_switch) {
    RmMatrix cell{};
    if (RmCellMatrix(pdev, &cell, &page.layout, page.cell_count, page.side_index) == 0) {
      shift_x = cell.tx;
      shift_y = cell.ty;
    }
  }
  const RmForm& f = pdev->form;
  const RmForm& o = pdev->output_form;
  // Indexes 0 to 3 are the page form and 4 to 7 the output paper; within each, even indexes are x
  // values and odd ones y values. The shift, scale and swap steps below rely on this order.
  const LONG edges[8] = {f.left, f.top, f.right, f.bottom, o.left, o.top, o.right, o.bottom};
  float values[8];
  for (int i = 0; i < 8; ++i) {
    values[i] = dots(edges[i]);
    if (i < 4) values[i] += (i % 2 == 0) ? shift_x : shift_y;
  }
  // In header mode a page placed by layout entries has its header and footer
  // drawn in the cell: the output edges scaled by the cell's scale, turned
  // with a turned cell.
  const DWORD entries = kRmStoreActive | kRmStorePage | kRmStoreLayout;
  RmMatrix cell{};
  // All three store flags must be set together; one or two of them leave the output edges
  // unscaled.
  if ((page.storing & entries) == entries && pdev->draw.stamp.stamp_page && CellPlacement(pdev, &cell) == 0) {
    const float scale = std::hypot(cell.a, cell.b);
    for (int i = 4; i < 8; ++i) values[i] *= scale;
    // With b larger than a the cell is turned by a quarter, so left trades places with top and
    // right with bottom.
    if (std::fabs(cell.b) > std::fabs(cell.a)) {
      std::swap(values[4], values[5]);
      std::swap(values[6], values[7]);
    }
  }
  // The eight edges fill the two areas, the second right behind the first.
  for (int i = 0; i < 8; ++i) PutFloat(out + offsetof(PageInfoRecord, first) + 4 * i, values[i]);
  return 1;
}

// The header/footer record's items: offset and size in the record, and the
// item's state among the six (user name, user ID, document name, page
// number, date, time): the page number has a state but no text.
struct HeaderFooterItem {
  DWORD offset, size;
  int state;
};
// The five texts of the header/footer record, in item order.
using Qvpf::HeaderFooterRecord;
constexpr HeaderFooterItem kItems[5] = {
    {offsetof(HeaderFooterRecord, userName), sizeof(HeaderFooterRecord::userName), 0},
    {offsetof(HeaderFooterRecord, userId), sizeof(HeaderFooterRecord::userId), 1},
    {offsetof(HeaderFooterRecord, docName), sizeof(HeaderFooterRecord::docName), 2},
    {offsetof(HeaderFooterRecord, date), sizeof(HeaderFooterRecord::date), 4},
    {offsetof(HeaderFooterRecord, time), sizeof(HeaderFooterRecord::time), 5}};

// Index i must name the same item here, in kItems and in d.present; valid values are 0 to 4.
BYTE* ItemBlock(RmHeaderFooterData& d, int i) {
  BYTE* blocks[5] = {d.item1, d.item2, d.item3, d.item4, d.item5};
  return blocks[i];
}

// The user name of item 2 from the account settings when they ask for it;
// null to keep the record's.
const WCHAR* AccountUserName(RmPDEV* pdev) {
  char jba[16] = {};
  const bool account = RmGetSettingWord(pdev, 5163) != 0;
  WORD source = 0;
  if (pdev->data_a && pdev->plugin && pdev->plugin->GetDeviceKeyword("*CapSupport_JBA:", sizeof(jba), jba) &&
      std::strcmp(jba, "True") == 0) {
    if (RmGetSettingWord(pdev, account ? 5165 : 5164) == 1)
      source = 5174;
    else if (RmGetSettingWord(pdev, account ? 5178 : 5127) == 7)
      source = account ? 5150 : 5121;
  } else if (!account && RmGetSettingWord(pdev, 5127) == 7) {
    source = 5121;
  } else if (RmGetSettingWord(pdev, 5163) == 1 && RmGetSettingWord(pdev, 5178) == 7) {
    source = 5150;
  }
  if (!source) return nullptr;
  const WCHAR* text = RmGetSettingText(pdev, source);
  return text && text[0] ? text : nullptr;
}

// Items merge over several calls: one whose first word is 0 is skipped and keeps its earlier text
// and presence mark. A locked owner makes the call succeed without storing anything.
LONG SetHeaderFooter(RmPDEV* pdev, ULONG input_size, const void* input) {
  if (!input) return -1;
  if (pdev->private_escapes.owner_locked) return 1;
  if (input_size != kRmHeaderFooterRecordSize) return -1;
  const BYTE* in = static_cast<const BYTE*>(input);
  RmHeaderFooterData& d = pdev->header_footer;
  // Set even when all items are empty, since GetHeaderFooter uses it to tell a received record
  // from none.
  d.stored = 1;
  for (int i = 0; i < 5; ++i) {
    const BYTE* item = in + kItems[i].offset;
    if (RmGetWord(item) == 0) continue;
    std::memcpy(ItemBlock(d, i), item, kItems[i].size);
    d.present[i] = 1;
  }
  if (const WCHAR* name = AccountUserName(pdev)) {
    // The account name replaces what the record just stored in item 2. The field is cleared first
    // so that a shorter name leaves no tail, and at most 32 characters are taken.
    std::memset(d.item2, 0, sizeof(d.item2));
    for (int k = 0; k < 32 && name[k]; ++k) RmPutWord(d.item2 + 2 * k, name[k]);
    d.present[1] = 1;
  }
  return 1;
}

LONG GetHeaderFooter(RmPDEV* pdev, ULONG output_size, void* output) {
  if (!output || output_size != kRmHeaderFooterRecordSize) return -1;
  BYTE* out = static_cast<BYTE*>(output);
  RmHeaderFooterData& d = pdev->header_footer;
  // Without a stored record the call returns -1 but still writes to the output: the leading double
  // word and the first word of each text become 0, and the page number is the sheet count.
  if (!d.stored) {
    RmPutDword(out, 0);
    for (const HeaderFooterItem& item : kItems) RmPutWord(out + item.offset, 0);
    RmPutWord(out + offsetof(HeaderFooterRecord, pageNumber), pdev->page.sheet_count);
    return -1;
  }
  std::memset(out, 0, kRmHeaderFooterRecordSize);
  const JobAttributes& a = pdev->job_attributes;
  RmPutDword(out, a.header_footer_override);
  for (int i = 0; i < 6; ++i) {
    // The six position values lie one after another as words, starting at userNamePosition.
    RmPutWord(out + offsetof(HeaderFooterRecord, userNamePosition) + 2 * i,
              static_cast<WORD>(a.header_footer_values[i]));
  }
  for (int i = 0; i < 5; ++i) {
    BYTE* item = out + kItems[i].offset;
    if (a.header_footer_values[kItems[i].state] == -1) continue;  // the item is not used: absent
    // The document name comes from the PDEV, not from the text stored by SetHeaderFooter. It needs
    // no terminator of its own when shorter than the field, as the record was cleared above.
    if (i == 2) {
      for (DWORD k = 0; k < kRmDocumentNameChars && pdev->document_name[k]; ++k)
        RmPutWord(item + 2 * k, pdev->document_name[k]);
    } else if (d.present[i]) {
      std::memcpy(item, ItemBlock(d, i), kItems[i].size);
    }
  }
  // This is the number GetPageInfo noted, not a count made here.
  RmPutWord(out + offsetof(HeaderFooterRecord, pageNumber), pdev->private_escapes.header_footer_page);
  return 1;
}

// How an escape answers the support query.
enum class QueryKind {
  kValue,        // the row's value
  kPrivate,      // 1 while the private escapes are enabled (QueryPrivate)
  kCopyCount,    // 999, or 0 when the copy count is not to be set
  kPassThrough,  // 1 while pass-through is allowed, else 0
};

// The escapes the core answers: the name the trace gives each and its answer
// to the support query.
struct EscapeRow {
  WORD code;
  const char* name;
  QueryKind query;
  LONG value;
};
// A row here serves both the trace name and the support query, but does not make an escape work:
// that takes an entry in kPrivateHandlers or a case in RmEscapePdev.
constexpr EscapeRow kEscapes[] = {
    {kRmEscGetTechnology, "GETTECHNOLOGY", QueryKind::kValue, 0x1071},
    {kRmEscPrivateGate, "PESC_PRIVATEGATE", QueryKind::kValue, 1},
    {kRmEscDirectBlt, "PESC_DIRECT_BLT", QueryKind::kPrivate, 0},
    {kRmEscSetPageColorMode, "PESC_SET_PAGE_COLORMODE", QueryKind::kPrivate, 0},
    {kRmEscLayout, "PESC_LAYOUT", QueryKind::kPrivate, 0},
    {kRmEscHvbInteraction, "PESC_HVB_INTERACTION", QueryKind::kPrivate, 0},
    {kRmEscJobOwner, "PESC_JOBOWNER", QueryKind::kPrivate, 0},
    {kRmEscAccountId, "PESC_ACCOUNTID", QueryKind::kPrivate, 0},
    {kRmEscJobOwnerPassword, "PESC_JOBOWNERPASSWORD", QueryKind::kPrivate, 0},
    {kRmEscBillingId, "PESC_BILLINGID", QueryKind::kPrivate, 0},
    {kRmEscBillingPassword, "PESC_BILLINGIDPASSWORD", QueryKind::kPrivate, 0},
    {kRmEscLoginName, "PESC_LOGINNAME", QueryKind::kPrivate, 0},
    {kRmEscDocName, "PESC_DOCNAME", QueryKind::kPrivate, 0},
    {kRmEscSetCopyCount, "SETCOPYCOUNT", QueryKind::kCopyCount, 0},
    {kRmEscGetPageInfo, "PLWESC_GETPAGEINFO", QueryKind::kValue, 1},
    {kRmEscStampMode, "PLWESC_GETSETSTAMPMODE", QueryKind::kValue, 1},
    {kRmEscPaperOffset, "PLWESC_SETPAPEROFFSET", QueryKind::kValue, 1},
    {kRmEscGetHeaderFooter, "PLWESC_GETHEADERFOOTER", QueryKind::kValue, 1},
    {kRmEscSetHeaderFooter, "PLWESC_SETHEADERFOOTER", QueryKind::kValue, 1},
    {kRmEscHeaderMode, "PLWESC_GETSETHEADERMODE", QueryKind::kValue, 1},
    {kRmEscHeaderFooterPageNum, "PLWESC_GETHEADERFOOTERPAGENUM", QueryKind::kValue, 1},
    {kRmEscGetPescStatus, "PLWESC_GETPESC_STATUS", QueryKind::kValue, 1},
    {kRmEscSetPescStatus, "PLWESC_SETPESC_STATUS", QueryKind::kValue, 1},
    {kRmEscDisableFormFile, "PLWESC_DISABLEFORMFILE", QueryKind::kValue, 1},
    {kRmEscGetHvbData, "PLWESC_GET_HVBDATA", QueryKind::kValue, 1},
    {kRmEscSetJobOwnerInfo, "PLWESC_SET_JOBOWNERINFO", QueryKind::kValue, 1},
    {kRmEscGetJobOwnerInfo, "PLWESC_GET_JOBOWNERINFO", QueryKind::kValue, 1},
    {kRmEscCallStartPage, "PLWESC_GETSETCALLSTARTPAGE", QueryKind::kValue, 1},
    {kRmEscGetJobId, "PLWESC_GET_JOBID", QueryKind::kValue, 1},
    {kRmEscPassThrough, "PASSTHROUGH", QueryKind::kPassThrough, 0},
};

const EscapeRow* EscapeOf(WORD code) {
  for (const EscapeRow& row : kEscapes)
    if (row.code == code) return &row;
  return nullptr;
}

// The support query's answer; 0 for an escape the core does not answer.
LONG QueryAnswer(RmPDEV* pdev, WORD code) {
  const EscapeRow* row = EscapeOf(code);
  if (!row) return 0;
  switch (row->query) {
    case QueryKind::kValue:
      return row->value;
    case QueryKind::kPrivate:
      return QueryPrivate(pdev);
    case QueryKind::kCopyCount:
      return pdev && RmGetSettingLong(pdev, kIdNoCopyCount) != 0 ? 0 : 999;
    case QueryKind::kPassThrough:
      return pdev && RmGetSettingLong(pdev, kIdPassThrough) != 0 ? 1 : 0;
  }
  return 0;
}

}  // namespace

const char* RmEscapeName(WORD code) {
  const EscapeRow* row = EscapeOf(code);
  return row ? row->name : nullptr;
}

// Returns 0 just for a null pointer or a zero limit; a text that had to be cut still returns 1.
// The field must hold `limit` bytes, all of which are written, and the input needs no terminator.
int RmCopyEscapeText(DWORD input_size, const char* text, DWORD limit, char* field) {
  if (!text || !field || limit == 0) return 0;
  // The text ends at its terminator or at the input's end.
  DWORD length = 0;
  while (length < input_size && text[length] != 0) ++length;
  const DWORD room = limit - 1;
  DWORD cut = 0;
  // Walk by characters so that a double-byte character is never split.
  while (cut < length) {
    // A lead byte with nothing after it counts as a single byte, so the walk does not step past
    // the text.
    const DWORD step = IsDBCSLeadByte(static_cast<BYTE>(text[cut])) && cut + 1 < length ? 2 : 1;
    // With a limit of 4 the room is 3: two single bytes followed by a double-byte character would
    // need 4, so the copy stops after 2.
    if (cut + step > room) break;
    cut += step;
  }
  std::memset(field, 0, limit);
  std::memcpy(field, text, cut);
  return 1;
}

// The answer is 1 unless the feature's flag reads NotChange. A disabled PDEV, a setting without a
// feature name or a failed lookup all count as changeable.
int RmIsLayoutChangeable(RmPDEV* pdev, WORD setting) {
  if (!RmIsValidPdev(pdev) || !Enabled(pdev)) return 1;
  const char* feature = setting == kIdImageOrder       ? "ImageOrder"
                        : setting == kIdNupOrientation ? "NupOrientation"
                        : setting == kIdPagesPerSheet  ? "MultipleUp"
                                                       : nullptr;
  if (!feature) return 1;
  char flag[64] = {};
  if (pdev->plugin && pdev->plugin->GetFeatureAttribute(feature, "*CustomizeFlag:", sizeof(flag), flag) &&
      std::strcmp(flag, "NotChange") == 0)
    return 0;
  return 1;
}

namespace {

// The page colour mode of each dual colour of the job.
constexpr RmCodeRow<DWORD, int> kDualColourPageModes[] = {{1, 4}, {2, 6}, {3, 5}, {4, 7}, {5, 8}, {6, 9}};

}  // namespace

int RmDefaultPageColorMode(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return 0;
  // A dual colour outside the table gives mode 0.
  return RmLookupCode(kDualColourPageModes, pdev->job_attributes.dual_color, 0);
}

// Sub-codes 0x1201 and 0x1202 switch page colour control on and off and are refused with -6 once
// the document is open. The other three pick the mode of a page and need the control switched on
// first. A short input gives -4 and an unknown sub-code -3.
int RmSetPageColorModeEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD, void*, int query) {
  const int gate = Gate(pdev, kRmPrivatePageColorMode, query);
  if (gate != 2) return gate;
  if (!input) return -1;
  if (input_size < 2) return -4;
  RmPrivateEscapeState& s = pdev->private_escapes;
  const bool begun = (pdev->flags & kRmPdevDocumentOpen) != 0;
  switch (RmGetWord(static_cast<const BYTE*>(input))) {
    case 0x1201:
      if (begun) return -6;
      s.word = 1;
      s.page_color_mode = static_cast<WORD>(RmDefaultPageColorMode(pdev));
      return 1;
    case 0x1202:
      if (begun) return -6;
      s.word = 0;
      // Switching off leaves page_color_mode as it was; the next 0x1201 sets it anew.
      return 1;
    case 0x1203:
    case 0x1204:
    case 0x1205: {
      if (!s.word) return -6;
      const WORD sub = RmGetWord(static_cast<const BYTE*>(input));
      // 0x1205 returns to the default that 0x1201 started with.
      s.page_color_mode = sub == 0x1203 ? 1 : sub == 0x1204 ? 2 : static_cast<WORD>(RmDefaultPageColorMode(pdev));
      return 1;
    }
    default:
      return -3;
  }
}

// The input is 8 bytes: a double word holding the size 8, a command word and a value word.
// Commands 0x1301 and 0x1303 read duplex and pages per sheet from the settings; 0x1302 and 0x1304
// write slots and mask bits, which reach the settings when RmApplyEscapeOverrides runs. A read
// after a write therefore still shows the old setting until then.
int RmLayoutEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD output_size, void* output, int query) {
  const int gate = Gate(pdev, kRmPrivateLayout, query);
  if (gate != 2) return gate;
  if (!input) return -1;
  const BYTE* in = static_cast<const BYTE*>(input);
  if (input_size < 8 || RmGetDword(in) != 8) return -4;
  const WORD command = RmGetWord(in + 4);
  const WORD value = RmGetWord(in + 6);
  SHORT* slots = pdev->private_escapes.slots;
  WORD& mask = pdev->private_escapes.override_mask;
  switch (command) {
    case 0x1301: {
      if (!output || output_size < 2) return -4;
      const WORD duplex = RmGetSettingWord(pdev, kIdDuplex);
      if (duplex < 1 || duplex > 3) return -1;
      // Settings 1 to 3 map to 0x1311 to 0x1313, the same codes 0x1302 accepts.
      RmPutWord(output, static_cast<WORD>(0x1310 + duplex));
      return 1;
    }
    case 0x1302:
      if (value == 0x1311) {
        slots[kRmOverrideDuplex] = 1;
      } else if (value == 0x1312 || value == 0x1313) {
        // The two duplex values need the duplex field in the device mode, while 0x1311 is accepted
        // without it.
        if (!(RmGetDevmodeFields(pdev) & kFieldsDuplex)) return -6;
        slots[kRmOverrideDuplex] = static_cast<SHORT>(value - 0x1310);
      } else if (value == 0x1314) {
        // A slot of -1 means no override, so 0x1314 takes back an earlier choice.
        slots[kRmOverrideDuplex] = -1;
      } else {
        return -5;
      }
      // The slot counts only with its bit set; RmApplyEscapeOverrides reads a slot without one as
      // -1.
      mask |= 1u << kRmOverrideDuplex;
      return 1;
    case 0x1303: {
      if (!output || output_size < 2) return -4;
      WORD pages = 0;
      // With a compose type in force the answer is 0 pages, not an error.
      if (RmGetSettingWord(pdev, kIdComposeType) == 0) {
        pages = RmGetSettingWord(pdev, kIdPagesPerSheet);
        if (!ValidPageCount(pages)) return -1;
      }
      RmPutWord(output, pages);
      return 1;
    }
    case 0x1304:
      if (!RmIsLayoutChangeable(pdev, kIdPagesPerSheet)) return -5;
      // Value 0 withdraws the layout override: the slots go to -1 and their bits are set.
      if (value == 0) {
        for (int i = kRmOverridePagesPerSheet; i <= kRmOverridePosterSize; ++i) slots[i] = -1;
        mask |= 0x1F;
        return 1;
      }
      if (!ValidPageCount(value)) return -5;
      slots[kRmOverridePagesPerSheet] = static_cast<SHORT>(value);
      // The image order follows the count: 1 page gives 0, 2 pages give 1, and larger counts give
      // 3.
      slots[kRmOverrideImageOrder] = value == 1 ? 0 : value == 2 ? 1 : 3;
      slots[kRmOverrideNupOrientation] = 1;
      slots[kRmOverrideComposeType] = -1;
      slots[kRmOverridePosterSize] = 0;
      mask |= 0x1F;
      return 1;
    default:
      return -3;
  }
}

// The input is a double word with the size, then that many bytes. Size 0 drops the stored block
// and succeeds, sizes 1 to 3 drop it and fail, and larger ones replace it with a copy the PDEV
// owns until RmFreeEscapeData.
int RmHvbInteractionEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD, void*, int query) {
  if (!RmIsValidPdev(pdev)) return -1;
  if (query) return Enabled(pdev) ? 1 : 0;
  if (!input || input_size < 4) return -1;
  const DWORD size = RmGetDword(static_cast<const BYTE*>(input));
  if (size > kRmHvbMaxSize) return -4;
  // The block must lie inside the input.
  if (input_size - 4 < size) return -4;
  RmPrivateEscapeState& s = pdev->private_escapes;
  if (size >= 1 && size <= 3) {
    RmFreeEscapeData(pdev);
    return -1;
  }
  if (size == 0) {
    RmFreeEscapeData(pdev);
    return 1;
  }
  // A block of the same size is overwritten in place. Otherwise the old one is freed first, which
  // also sets the size to 0, so a failed allocation leaves no pointer and no size.
  if (!s.hvb_block || s.hvb_size != size) {
    RmFreeEscapeData(pdev);
    s.hvb_block = static_cast<BYTE*>(std::malloc(size));
    if (!s.hvb_block) return -1;
    s.hvb_size = size;
  }
  std::memcpy(s.hvb_block, static_cast<const BYTE*>(input) + 4, size);
  return 1;
}

namespace {

// The job-owner texts: table entry, PJL entry of the limit with its largest
// length, the limits without it (on a "Printer" and on other devices), the
// field and the presence bit.
struct OwnerText {
  WORD entry;
  const char* pjl;
  DWORD max;
  DWORD printer_limit, other_limit;
  DWORD offset;
  WORD bit;
};
// The two fallback limits count the terminator and the PJL maximum does not: 33 keeps 32
// characters, while a PJL length of 64 becomes a limit of 65.
constexpr OwnerText kOwner{kRmPrivateJobOwner, "JOAU", 64, 33, 33, kRmJobOwnerOffsetOwner, 0x01};
constexpr OwnerText kAccount{kRmPrivateAccountId, "DAID", 64, 33, 33, kRmJobOwnerOffsetAccountId, 0x10};
// Without a usable PJL length a printer keeps 8 characters of the billing ID and other devices
// keep 24.
constexpr OwnerText kBilling{kRmPrivateBillingId, "ACID", 64, 9, 25, kRmJobOwnerOffsetBillingId, 0x04};
constexpr OwnerText kLogin{kRmPrivateLoginName, "LUNA", 260, 256, 256, kRmJobOwnerOffsetLoginName, 0x20};
constexpr OwnerText kDocName{kRmPrivateDocName, "ACNA", 260, 13, 65, kRmJobOwnerOffsetDocName, 0x40};

int OwnerEscape(RmPDEV* pdev, const OwnerText& t, DWORD input_size, const void* input, int query) {
  const int gate = Gate(pdev, t.entry, query);
  if (gate != 2) return gate;
  // The device type is looked up just for texts whose two limits differ, here the billing ID and
  // the document name.
  const DWORD fallback = t.printer_limit == t.other_limit || !DeviceIsPrinter(pdev) ? t.other_limit : t.printer_limit;
  // An empty job owner is refused; the other texts may be empty and are then marked as present.
  return StoreOwnerText(pdev, input_size, input, PjlLimit(pdev, t.pjl, t.max, fallback), t.offset, t.bit,
                        t.entry == kRmPrivateJobOwner);
}

int PasswordEscape(RmPDEV* pdev, WORD entry, DWORD offset, WORD bit, DWORD input_size, const void* input, int query) {
  const int gate = Gate(pdev, entry, query);
  if (gate != 2) return gate;
  return StorePassword(pdev, input_size, input, offset, bit);
}

}  // namespace

int RmSetJobOwnerEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD, void*, int query) {
  return OwnerEscape(pdev, kOwner, input_size, input, query);
}
int RmSetAccountIdEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD, void*, int query) {
  return OwnerEscape(pdev, kAccount, input_size, input, query);
}
int RmSetBillingIdEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD, void*, int query) {
  return OwnerEscape(pdev, kBilling, input_size, input, query);
}
int RmSetLoginNameEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD, void*, int query) {
  return OwnerEscape(pdev, kLogin, input_size, input, query);
}
int RmSetDocNameEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD, void*, int query) {
  return OwnerEscape(pdev, kDocName, input_size, input, query);
}
int RmSetJobOwnerPasswordEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD, void*, int query) {
  // Bits 0x02 and 0x08 lie between those of the texts, so the seven fields of the block each have
  // their own.
  return PasswordEscape(pdev, kRmPrivateJobOwnerPassword, kRmJobOwnerOffsetOwnerPassword, 0x02, input_size, input,
                        query);
}
int RmSetBillingPasswordEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD, void*, int query) {
  return PasswordEscape(pdev, kRmPrivateBillingPassword, kRmJobOwnerOffsetBillingPassword, 0x08, input_size, input,
                        query);
}

// A request is honoured up to the plug-in's maximum: with 99, a request for 500 becomes 99 and one
// for 0 becomes 1. Without a maximum the request is dropped and the current setting is written
// back. The count that results goes to the output if there is room for 4 bytes.
int RmSetCopyCountEscape(RmPDEV* pdev, DWORD input_size, const void* input, DWORD output_size, void* output) {
  if (!RmIsValidPdev(pdev) || !input || input_size < 4) return -1;
  if (RmGetSettingLong(pdev, kIdNoCopyCount) != 0) return -1;
  DWORD copies = RmGetDword(static_cast<const BYTE*>(input));
  char text[256] = {};
  DWORD maximum = 0;
  // Text that is not a number parses to 0 and so counts as no maximum.
  if (pdev->plugin && pdev->plugin->GetFeatureAttribute("Copies", "*MaxValue:", sizeof(text), text))
    maximum = static_cast<DWORD>(std::strtoul(text, nullptr, 10));
  if (maximum != 0) {
    if (copies > maximum) copies = maximum;
  } else {
    copies = RmGetSettingWord(pdev, kIdCopies);
  }
  if (copies == 0) copies = 1;
  if (output && output_size >= 4) RmPutDword(output, copies);
  const DWORD value = static_cast<DWORD>(static_cast<LONG>(static_cast<SHORT>(copies & 0xFFFF)));
  RmDdmSetValue(kIdCopies, pdev, &value);
  return 1;
}

// Values are read from and written to settings_pdev, while `pdev` answers whether a layout setting
// may change. Success is 0 here, not 1 as in the escapes.
int RmApplyEscapeOverrides(RmPDEV* pdev, RmPDEV* settings_pdev, RmPrivateEscapeState* state) {
  if (!RmIsValidPdev(pdev) || !RmIsValidPdev(settings_pdev) || !state) return -1;
  // Has to run before the first set, or the noted values would be the overrides instead of the
  // earlier settings.
  for (int i = 0; i < kRmNotedSettings; ++i) state->noted[i] = RmGetSettingShort(settings_pdev, kNoted[i]);
  auto set = [&](WORD id, SHORT value) {
    // Widening through LONG keeps the sign of a negative value.
    const DWORD v = static_cast<DWORD>(static_cast<LONG>(value));
    RmDdmSetValue(id, settings_pdev, &v);
  };
  // Only what an escape has set: a PDEV that never received one has no
  // overrides whatever its slots hold.
  SHORT slots[7];
  for (int i = 0; i < 7; ++i) slots[i] = (state->override_mask & (1u << i)) ? state->slots[i] : SHORT{-1};
  if (slots[kRmOverrideDuplex] != -1) set(kIdDuplex, slots[kRmOverrideDuplex]);
  // Pages, image order and orientation respect the NotChange flag one by one, so some can take
  // effect while others are held back.
  if (slots[kRmOverridePagesPerSheet] != -1 && RmIsLayoutChangeable(pdev, kIdPagesPerSheet))
    set(kIdPagesPerSheet, slots[kRmOverridePagesPerSheet]);
  if (slots[kRmOverrideImageOrder] != -1 && RmIsLayoutChangeable(pdev, kIdImageOrder))
    set(kIdImageOrder, slots[kRmOverrideImageOrder]);
  if (slots[kRmOverrideNupOrientation] != -1 && RmIsLayoutChangeable(pdev, kIdNupOrientation))
    set(kIdNupOrientation, slots[kRmOverrideNupOrientation]);
  if (slots[kRmOverrideComposeType] != -1) set(kIdComposeType, slots[kRmOverrideComposeType]);
  if (slots[kRmOverridePosterSize] != -1) set(kIdPosterSize, slots[kRmOverridePosterSize]);
  // The colour mode has no slot. It follows from page colour control being on, and the value is
  // the job's default, not the mode of the current page.
  if (state->word && state->enabled && RmQueryPrivateEscape(pdev, kRmPrivatePageColorMode, nullptr) == 0)
    set(kIdColorMode, static_cast<SHORT>(RmDefaultPageColorMode(pdev)));
  state->applied = 1;
  return 0;
}

// Returns the transfer's ID when a chunk is accepted and 0 when it is refused. The first chunk
// carries ID 0 and offset 0 and is given a new ID, which later chunks must repeat. A total of 100
// sent as 60 and 40 brings blt_received to 60 and then to 100, which ends the transfer.
WORD RmSequenceDirectBltChunk(RmPDEV* pdev, const RmDirectBltChunk* chunk) {
  if (!RmIsValidPdev(pdev) || !chunk) return 0;
  RmPrivateEscapeState& s = pdev->private_escapes;
  if (s.blt_current == 0) {
    if (chunk->offset != 0 || chunk->id != 0) return 0;
    // IDs run from 1 to 0x3FFF and start over at 1, skipping 0, which stands for no transfer and
    // for refusal.
    s.blt_counter = static_cast<WORD>(s.blt_counter >= 0x3FFF ? 1 : s.blt_counter + 1);
    s.blt_current = s.blt_counter;
    s.blt_total = chunk->total;
    s.blt_received = 0;
  } else if (chunk->id != s.blt_current) {
    // A foreign ID abandons the running transfer, so the next chunk has to start a new one.
    s.blt_current = 0;
    return 0;
  }
  // Chunks must arrive in order without gaps or repeats. A wrong offset is refused but leaves the
  // transfer open, so the right chunk can still follow.
  if (chunk->offset != s.blt_received) return 0;
  const WORD id = s.blt_current;
  // The sum is formed in 64 bits, since two double words could wrap and pass the check against the
  // total.
  const unsigned long long received = static_cast<unsigned long long>(s.blt_received) + chunk->size;
  if (received > s.blt_total) return 0;
  s.blt_received = static_cast<DWORD>(received);
  // Clearing the current ID lets the next transfer begin; `id` was saved above because this chunk
  // still has to return it.
  if (received == s.blt_total) s.blt_current = 0;
  return id;
}

// May be called repeatedly: the pointer is null after the first call, and free accepts null.
void RmFreeEscapeData(RmPDEV* pdev) {
  if (!pdev) return;
  RmPrivateEscapeState& s = pdev->private_escapes;
  std::free(s.hvb_block);
  s.hvb_block = nullptr;
  s.hvb_size = 0;
}

// Clears what one job has set, the stored block, overrides, owner data and header texts. The
// enabled flag and the direct-blt counter are left alone, so IDs continue across jobs.
void RmResetEscapeJobState(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return;
  RmFreeEscapeData(pdev);
  RmPrivateEscapeState& s = pdev->private_escapes;
  // The empty value is -1 because 0 is a real choice, for instance for the image order of 1 page.
  for (SHORT& slot : s.slots) slot = -1;
  s.override_mask = 0;
  s.word = 0;
  s.page_color_mode = 0;
  s.applied = 0;
  for (SHORT& noted : s.noted) noted = 0;
  s.owner_locked = 0;
  s.disable_form_file = 0;
  s.job_owner_set = 0;
  std::memset(s.job_owner, 0, sizeof(s.job_owner));
  pdev->header_footer = RmHeaderFooterData{};
}

namespace {

using PrivateEscapeHandler = int (*)(RmPDEV*, DWORD, const void*, DWORD, void*, int);
struct PrivateHandler {
  WORD code;
  PrivateEscapeHandler handler;
};
// These handlers share one signature, so RmEscapePdev can call them from a loop ahead of its
// switch. Their query argument is 0 there, as the support query has been answered by then.
constexpr PrivateHandler kPrivateHandlers[] = {
    {kRmEscSetPageColorMode, RmSetPageColorModeEscape},
    {kRmEscLayout, RmLayoutEscape},
    {kRmEscHvbInteraction, RmHvbInteractionEscape},
    {kRmEscJobOwner, RmSetJobOwnerEscape},
    {kRmEscAccountId, RmSetAccountIdEscape},
    {kRmEscJobOwnerPassword, RmSetJobOwnerPasswordEscape},
    {kRmEscBillingId, RmSetBillingIdEscape},
    {kRmEscBillingPassword, RmSetBillingPasswordEscape},
    {kRmEscLoginName, RmSetLoginNameEscape},
    {kRmEscDocName, RmSetDocNameEscape},
};

}  // namespace

LONG RmEscapePdev(RmPDEV* pdev, ULONG escape, ULONG input_size, const void* input, ULONG output_size, void* output) {
  // An invalid PDEV is treated as none. A support query can still be answered without one, while
  // other escapes fail with an error code set.
  if (!RmIsValidPdev(pdev)) pdev = nullptr;
  bool query = false;
  WORD code = 0;
  if (escape == kRmEscQuerySupport) {
    RmTracePrint("Escape = QUERYESCSUPPORT");
    if (!input || input_size < 2) return -1;
    // For a query the escape asked about is the first word of the input, not the `escape`
    // argument.
    code = RmGetWord(static_cast<const BYTE*>(input));
    query = true;
  } else {
    RmTracePrint("Escape != QUERYESCSUPPORT");
    if (!pdev) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    code = static_cast<WORD>(escape & 0xFFFF);
  }
  if (const char* name = RmEscapeName(code))
    RmTracePrint("Escape = %s", name);
  else
    RmTracePrint("DrvEscape 0x%x not supported.", static_cast<unsigned>(escape));
  // Has to return before the state is touched below, because pdev can be null on this path alone.
  if (query) return QueryAnswer(pdev, code);

  const BYTE* in = static_cast<const BYTE*>(input);
  RmPrivateEscapeState& s = pdev->private_escapes;
  for (const PrivateHandler& h : kPrivateHandlers)
    if (h.code == code) return h.handler(pdev, input_size, input, output_size, output, 0);
  switch (code) {
    case kRmEscGetTechnology:
      return GetTechnology(pdev, output_size, output);
    case kRmEscPrivateGate:
      return RmPrivateGateEscape(pdev, input_size, input, output_size, output);
    case kRmEscDirectBlt:
      return RmDirectBltEscape(pdev, input, input_size, 0);
    case kRmEscSetCopyCount:
      return RmSetCopyCountEscape(pdev, input_size, input, output_size, output);
    case kRmEscPassThrough:
      return PassThrough(pdev, input_size, input);
    case kRmEscHeaderFooterPageNum:
      return PutFour(output_size, output, s.header_footer_page);
    case kRmEscGetJobId:
      return PutFour(output_size, output, pdev->job_id);
    case kRmEscGetPescStatus:
      return GetPescStatus(pdev, output_size, output);
    case kRmEscSetPescStatus:
      return SetPescStatus(pdev, input_size, input);
    case kRmEscDisableFormFile:
      if (!input || input_size != 4) return -1;
      s.disable_form_file = RmGetDword(in);
      return 1;
    case kRmEscGetHvbData:
      // With no stored block the pointer is null and the size 0, which ReadBlock handles.
      return ReadBlock(input_size, input, output_size, output, s.hvb_block, s.hvb_size);
    case kRmEscSetJobOwnerInfo:
      return SetJobOwnerInfo(pdev, input_size, input);
    case kRmEscGetJobOwnerInfo:
      return ReadBlock(input_size, input, output_size, output, s.job_owner, kRmJobOwnerBlockSize);
    case kRmEscCallStartPage:
      return CallStartPage(pdev, input_size, input, output_size, output);
    case kRmEscGetPageInfo:
      return GetPageInfo(pdev, input_size, input, output_size, output);
    case kRmEscSetHeaderFooter:
      return SetHeaderFooter(pdev, input_size, input);
    case kRmEscGetHeaderFooter:
      return GetHeaderFooter(pdev, output_size, output);
    default:
      // The stamp and header modes and the paper offset are answered in
      // front of the core, by the plug-in.
      return 0;
  }
}

LONG RmEscape(SURFOBJ* surface, ULONG escape, ULONG input_size, void* input, ULONG output_size, void* output) {
  // The PDEV found is checked in RmEscapePdev, not here.
  return RmEscapePdev(RmPdevFromSurface(surface), escape, input_size, input, output_size, output);
}
