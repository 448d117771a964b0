/*
 * Collects facts about one print job in an RmJobInfo attached to the PDEV and renders them as PJL
 * comment lines. RmJobInfoCreate has to run first, since the filling functions return 0 without
 * storing anything when there is no collector. Page records are appended to growing chunks, while
 * RmJobInfoSetJob translates job attributes and progress into indexes of the word tables; present
 * flags mark the items that have a value. RmJobInfoFormatLines then walks the items in enum order
 * and keeps its position in the collector, so output can span several buffers. RmJobInfoFree
 * releases the chunks and the collector; two small text helpers close the file.
 */
#include "render/core/job/rm_job_info.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <new>
#include <utility>
#include <string>

#include "render/core/rm_base.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_code_table.h"
#include "render/core/rm_settings.h"

namespace {

// Growth rule of the page records: a chunk starts with 100 records and grows by 100 up to 1600,
// after which another chunk of 100 is opened. Record 1601 is therefore the first one of the second
// chunk.
constexpr DWORD kFirstChunk = 100;
constexpr DWORD kChunkStep = 100;
constexpr DWORD kChunkMax = 1600;
constexpr char kLinePrefix[] = "@PJL COMMENT QVJOBINFO ";

// In the word tables from here to kPdlTypes the position of a word is the numeric value stored in
// RmJobInfo or in a page record. Reordering or inserting words changes the output unless the code
// that assigns those numbers changes with them.
const char* const kJobTypes[] = {"PRINT", "DIRECTFAX", "INTERNETFAX", "FORMREGISTRATION"};
const char* const kStoredJobTypes[] = {"IMMEDIATE", "SECURITY", "PROOF", "DELAY", "QUICKCOPY", "PERSONALBOX"};
const char* const kDuplexTypes[] = {"SIMPLEX", "DUPLEX", "TUMBLE"};
const char* const kBookletTypes[] = {"NOBOOKLET", "NONEDIVIDE", "AUTODIVIDE", "MANUALDIVIDE"};
const char* const kPageOrders[] = {"1TON", "NTO1"};
// Two tables with opposite polarity: staple and punch store 0 for ON and use kOnFirst, whereas
// flags such as toner save store 1 for ON and use kOffFirst.
const char* const kOnFirst[] = {"ON", "OFF"};
const char* const kOffFirst[] = {"OFF", "ON"};
const char* const kStaplePositions[] = {"UNKNOWN",     "TOPLEFT",    "TOPDUAL",    "TOPRIGHT", "RIGHTDUAL",
                                        "BOTTOMRIGHT", "BOTTOMDUAL", "BOTTOMLEFT", "LEFTDUAL", "TOPQUAD",
                                        "RIGHTQUAD",   "BOTTOMQUAD", "LEFTQUAD"};
const char* const kPunchHoles[] = {"UNKNOWN", "TWO", "THREE", "FOUR", "COIL"};
const char* const kPunchLocations[] = {"UNKNOWN", "TOP", "RIGHT", "BOTTOM", "LEFT"};
const char* const kSlipSheets[] = {"NOSLIPSHEET", "EMPTY", "COPY"};
const char* const kColorModes[] = {"GRAYSCALE", "COLOR", "UNICOLOR", "BICOLOR"};
const char* const kOrientations[] = {"UNKNOWN", "PORTRAIT", "ROTATEDPORTRAIT", "LANDSCAPE", "ROTATEDLANDSCAPE"};
const char* const kNupOrders[] = {"UNKNOWN",       "RIGHTTODOWN",  "LEFTTOUP",    "RIGHTTHENDOWN",
                                  "DOWNTHENRIGHT", "LEFTTHENDOWN", "DOWNTHENLEFT"};
const char* const kMixedSizes[] = {"UNKNOWN", "NONE", "TYPE1", "TYPE2"};
const char* const kBindings[] = {"UNKNOWN", "OFF", "TOP", "RIGHT", "BOTTOM", "LEFT"};
const char* const kPageModes[] = {"UNKNOWN", "COLOR", "MONOCHROME", "EMPTY"};
const char* const kPdlTypes[] = {"UNKNOWN", "Strelix", "POSTSCRIPT", "PCLXL"};

// A vocabulary: the word of each index.
struct Vocabulary {
  // Borrowed pointer to one of the static tables; nothing is copied or freed.
  const char* const* words;
  std::size_t count;
};
template <std::size_t N>
constexpr Vocabulary Words(const char* const (&table)[N]) {
  // The count is deduced from the array type, so a table can gain words without a separate length
  // to maintain.
  return {table, N};
}

// Bounds-checked lookup. An index past the table gives null, which the callers turn into a
// left-out item or part instead of a wrong word.
const char* Word(Vocabulary vocabulary, DWORD index) {
  return index < vocabulary.count ? vocabulary.words[index] : nullptr;
}

// The items that write the word of their value.
struct WordItem {
  int item;
  const char* prefix;
  Vocabulary words;
  // Pointer to the member that holds the index, which lets ItemText serve all rows with one loop.
  DWORD RmJobInfo::*value;
};
// Row order has no effect on the output, because the formatter goes by the enum and searches here
// by item. STAPLE and PUNCH are missing on purpose: they also depend on the job type and are
// handled in the switch of ItemText.
const WordItem kWordItems[] = {
    {kRmInfoJobType, "JOBTYPE=", Words(kJobTypes), &RmJobInfo::job_type},
    {kRmInfoStoredJob, "STOREDJOBTYPE=", Words(kStoredJobTypes), &RmJobInfo::stored_job_type},
    {kRmInfoDuplex, "DUPLEXTYPE=", Words(kDuplexTypes), &RmJobInfo::duplex_type},
    {kRmInfoColor, "COLORMODE=", Words(kColorModes), &RmJobInfo::color_mode},
    {kRmInfoNupOrder, "NUPEX=", Words(kNupOrders), &RmJobInfo::nup_order},
    {kRmInfoPageOrder, "PAGEORDER=", Words(kPageOrders), &RmJobInfo::page_order},
    {kRmInfoStaplePosition, "STAPLEEX=", Words(kStaplePositions), &RmJobInfo::staple_position},
    {kRmInfoSaddle, "SADDLESTAPLE=", Words(kOffFirst), &RmJobInfo::saddle_staple},
    {kRmInfoSlipSheet, "SLIPSHEET=", Words(kSlipSheets), &RmJobInfo::slip_sheet},
    {kRmInfoTonerSave, "TONERSAVE=", Words(kOffFirst), &RmJobInfo::toner_save},
    {kRmInfoOrientation, "ORIENTATION=", Words(kOrientations), &RmJobInfo::orientation},
    {kRmInfoMixedSize, "MIXEDSIZETYPE=", Words(kMixedSizes), &RmJobInfo::mixed_size},
    {kRmInfoBinding, "BINDMARGIN=", Words(kBindings), &RmJobInfo::binding},
    {kRmInfoCud, "CUD=", Words(kOffFirst), &RmJobInfo::cud},
};

// The items that write a count; the copies, N-up and poster counts only when
// they are above 0.
struct CountItem {
  int item;
  const char* prefix;
  DWORD RmJobInfo::*value;
  // When set, a value of 0 yields an empty text and so no line; otherwise a zero count is written,
  // as in "LOGICALPAGES=0".
  bool only_positive;
};
const CountItem kCountItems[] = {
    {kRmInfoJobCopies, "JOBCOPIES=", &RmJobInfo::job_copies, true},
    {kRmInfoPageCopies, "PAGECOPIES=", &RmJobInfo::page_copies, true},
    {kRmInfoNup, "NUP=", &RmJobInfo::pages_per_sheet, true},
    {kRmInfoPoster, "POSTER=", &RmJobInfo::poster_tiles, true},
    {kRmInfoPhysicalPages, "PHYSICALPAGES=", &RmJobInfo::physical_pages, false},
    {kRmInfoLogicalPages, "LOGICALPAGES=", &RmJobInfo::logical_pages, false},
    {kRmInfoSheets, "ESTIMATEDSHEETS=", &RmJobInfo::estimated_sheets, false},
};

// The items of a fixed text.
constexpr RmCodeRow<int, const char*> kFixedItems[] = {{kRmInfoVersion, "VERSION=1.5.0"},
                                                       {kRmInfoBegin, "BEGIN"},
                                                       {kRmInfoPageListBegin, "PAGEINFOBEGIN"},
                                                       {kRmInfoPageListEnd, "PAGEINFOEND"},
                                                       {kRmInfoEnd, "END"}};

// The items a form-registration job writes.
constexpr int kFormItems[] = {kRmInfoBegin,         kRmInfoPdl,          kRmInfoJobType, kRmInfoColor,
                              kRmInfoPhysicalPages, kRmInfoLogicalPages, kRmInfoSheets,  kRmInfoPageListBegin,
                              kRmInfoPage,          kRmInfoPageListEnd,  kRmInfoEnd};

// The input-tray code of the page line per tray value (32768 for the others).
constexpr RmCodeRow<DWORD, DWORD> kTrayCodes[] = {{7, 0},   {1, 1},   {272, 1},   {3, 2},     {271, 2},  {285, 2},
                                                  {2, 3},   {261, 3}, {286, 3},   {257, 4},   {262, 4},  {4, 5},
                                                  {260, 5}, {273, 6}, {274, 6},   {275, 6},   {283, 6},  {268, 7},
                                                  {276, 7}, {264, 8}, {265, 201}, {266, 202}, {267, 203}};

// The stored-job type of a job type attribute (IMMEDIATE for the others).
constexpr RmCodeRow<DWORD, DWORD> kStoredJobTypeOf[] = {
    {kRmJobTypeSecure, 1}, {kRmJobTypeSample, 2}, {kRmJobTypeMailbox, 5}, {kRmJobTypeDelayed, 3}};

// The extended staple position of a staple code (none for the others).
constexpr RmCodeRow<WORD, DWORD> kStaplePositionOf[] = {
    {257, 2}, {4353, 2}, {259, 1}, {4355, 1}, {260, 3},  {4356, 3}, {514, 6},  {4610, 6},  {515, 7},   {4611, 7},
    {516, 5}, {4612, 5}, {771, 8}, {4867, 8}, {1028, 4}, {5124, 4}, {2313, 9}, {2570, 11}, {2827, 12}, {3084, 10}};

// The extended punch location of a punch edge code (UNKNOWN for the others).
constexpr RmCodeRow<WORD, DWORD> kPunchLocationOf[] = {{257, 1}, {514, 3}, {771, 4}, {1028, 2}};

// The text of a word item, or empty when the index lies outside its table.
std::string Named(const char* prefix, const char* word) { return word ? std::string(prefix) + word : std::string(); }

std::string Number(const char* prefix, unsigned long value, const char* suffix = "") {
  return std::string(prefix) + std::to_string(value) + suffix;
}

void SetPresent(RmJobInfo* info, int item) { info->present[item] = 1; }

// Tenths of a millimetre as "210.0".
std::string Millimetres(LONG tenths) {
  // Integer division and remainder supply the two halves, so the separator is a point in every
  // locale: 2159 gives 215 and 9, hence "215.9".
  char text[24] = {};
  std::snprintf(text, sizeof(text), "%ld.%ld", static_cast<long>(tenths / 10), static_cast<long>(tenths % 10));
  return text;
}

// 3 is the index of FORMREGISTRATION in kJobTypes, assigned in RmJobInfoSetJob.
bool IsFormRegistration(const RmJobInfo* info) { return info->job_type == 3; }

bool FormItem(int item) {
  return std::find(std::begin(kFormItems), std::end(kFormItems), item) != std::end(kFormItems);
}

// Builds the line of one page from the parts whose flag is set, joined by colons. A4 in colour
// from tray value 1, one-sided, gives
// "PAGEINFO=SIZE[210.0X297.0]:MODE[COLOR]:COLORS[0]:INTRAY[1]:DUPLEX[SIMPLEX]". An unknown page
// number gives an empty text, which the formatter skips.
std::string PageText(RmJobInfo* info, DWORD number) {
  const RmJobInfoPage* page = RmJobInfoSelect(info, number);
  if (!page) return {};
  std::string text = "PAGEINFO=";
  bool first = true;
  // Puts the colon before every part but the first, so a missing size or mode leaves no stray
  // separator.
  auto part = [&](const std::string& value) {
    if (value.empty()) return;
    if (!first) text += ":";
    text += value;
    first = false;
  };
  if (info->part_present[kRmPartSize] && page->size[0]) part("SIZE[" + std::string(page->size) + "]");
  if (info->part_present[kRmPartMode]) {
    const char* mode = Word(Words(kPageModes), page->mode);
    if (mode) {
      part("MODE[" + std::string(mode) + "]");
      // The colour count follows the mode directly and appears for colour pages alone.
      if (page->mode == kRmPageModeColor && info->part_present[kRmPartColors])
        part(Number("COLORS[", page->colors, "]"));
    }
  }
  if (info->part_present[kRmPartTray]) part(Number("INTRAY[", page->tray, "]"));
  if (info->part_present[kRmPartDuplex]) {
    const char* duplex = Word(Words(kDuplexTypes), page->duplex);
    if (duplex) part("DUPLEX[" + std::string(duplex) + "]");
  }
  return text;
}

// Tries the fixed texts, then the word table, then the count table, and finally the items with
// their own rule. An empty result means that no line is written, even though the item is flagged
// present.
std::string ItemText(RmJobInfo* info, int item) {
  if (const char* text = RmLookupCode(kFixedItems, item, nullptr)) return text;
  for (const WordItem& w : kWordItems)
    if (w.item == item) return Named(w.prefix, Word(w.words, info->*w.value));
  for (const CountItem& c : kCountItems)
    if (c.item == item)
      return c.only_positive && info->*c.value == 0 ? std::string() : Number(c.prefix, info->*c.value);
  // The items with a rule of their own.
  switch (item) {
    case kRmInfoPdl: {
      const char* type = Word(Words(kPdlTypes), info->pdl_type);
      if (!type) return {};
      return std::string("PDLTYPE=PDL[") + type + "]:VERSION[" + info->pdl_version + "]";
    }
    case kRmInfoBooklet: {
      const char* type = Word(Words(kBookletTypes), info->booklet_type);
      if (!type) return {};
      // The two dividing types, AUTODIVIDE and MANUALDIVIDE, need a threshold from 1 to
      // 0x7FFFFFFF; outside that range the whole booklet line is dropped. The other types are
      // written without a threshold.
      if (info->booklet_type == 2 || info->booklet_type == 3) {
        if (info->booklet_threshold == 0 || info->booklet_threshold > 0x7FFFFFFF) return {};
        return std::string("BOOKLETTYPE=TYPE[") + type + "]" + Number(":THRESHOLD[", info->booklet_threshold, "]");
      }
      return std::string("BOOKLETTYPE=TYPE[") + type + "]";
    }
    case kRmInfoStaple:
      // Staple and punch states are reported for job type 0 (PRINT) and left out for fax and
      // form-registration jobs.
      return info->job_type == 0 ? Named("STAPLE=", Word(Words(kOnFirst), info->staple)) : std::string();
    case kRmInfoPunch:
      return info->job_type == 0 ? Named("PUNCH=", Word(Words(kOnFirst), info->punch)) : std::string();
    case kRmInfoPunchPosition: {
      const char* holes = Word(Words(kPunchHoles), info->punch_holes);
      if (!holes) return {};
      std::string text = std::string("PUNCHEX=HOLES[") + holes + "]";
      // Location 0 omits the LOCATION part but keeps the hole count, for example
      // "PUNCHEX=HOLES[TWO]".
      if (info->punch_location != 0) {
        const char* location = Word(Words(kPunchLocations), info->punch_location);
        if (!location) return {};
        text += std::string(":LOCATION[") + location + "]";
      }
      return text;
    }
    case kRmInfoPassThrough:
      return info->pass_through ? "PASSTHROUGH=ON" : "PASSTHROUGH=OFF";
    default:
      return {};
  }
}

// Gives null both for an invalid PDEV and for one without a collector. The filling functions treat
// either case as success with nothing to do, so a job without a summary is not an error.
RmJobInfo* InfoOf(RmPDEV* pdev) { return RmIsValidPdev(pdev) ? pdev->job_info : nullptr; }

// Flags all parts at once, including the size. A record whose size was never set is still handled,
// because PageText also tests the text itself.
void SetPagePresent(RmJobInfo* info) {
  SetPresent(info, kRmInfoPage);
  for (DWORD& part : info->part_present) part = 1;
}

}  // namespace

DWORD RmJobInfoTrayCode(DWORD tray) { return RmLookupCode(kTrayCodes, tray, 32768); }

// Can be called again for the same PDEV: an existing collector keeps its pages and values, and
// just the line terminator is set anew. On failure the PDEV is left without a collector.
int RmJobInfoCreate(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmJobInfo* info = pdev->job_info;
  if (!info) {
    // The parentheses value-initialise the structure, so all present flags, counters and the round
    // state start at zero. The code relies on that.
    info = new (std::nothrow) RmJobInfo();
    if (!info) return -1;
    // The records need no clearing here, because RmJobInfoAppendPage zeroes each one as it is
    // taken into use.
    RmJobInfoChunk chunk{static_cast<RmJobInfoPage*>(RmAlloc(kFirstChunk * sizeof(RmJobInfoPage))), kFirstChunk, 0};
    if (!chunk.records) {
      delete info;
      return -1;
    }
    info->chunks.push_back(chunk);
    SetPresent(info, kRmInfoVersion);
    SetPresent(info, kRmInfoBegin);
    SetPresent(info, kRmInfoEnd);
    // Attached last, after both allocations have succeeded, so that a failure has nothing to undo
    // on the PDEV.
    pdev->job_info = info;
  }
  info->terminator[0] = '\n';
  info->terminator_length = 1;
  return 0;
}

void RmJobInfoFree(RmPDEV* pdev) {
  RmJobInfo* info = InfoOf(pdev);
  if (!info) return;
  // The chunks hold raw pointers, which deleting the vector would not release; they have to be
  // freed before the collector goes.
  for (auto& chunk : info->chunks) RmFree(chunk.records);
  delete info;
  pdev->job_info = nullptr;
}

DWORD RmJobInfoPageCount(const RmJobInfo* info) {
  DWORD count = 0;
  if (info)
    for (const auto& chunk : info->chunks) count += chunk.count;
  return count;
}

// Walks the chunks and subtracts their counts: with chunks of 1600 and 100 records, number 1650
// becomes index 1649, then 49 in the second chunk. The pointer is good until the next append,
// which may move the records.
RmJobInfoPage* RmJobInfoSelect(RmJobInfo* info, DWORD number) {
  if (!info || number == 0) return nullptr;
  DWORD index = number - 1;
  for (auto& chunk : info->chunks) {
    if (index < chunk.count) return &chunk.records[index];
    index -= chunk.count;
  }
  return nullptr;
}

// Adds a zeroed record at the end and makes it the current one. When memory runs out it returns -1
// with the existing records and the current number unchanged.
int RmJobInfoAppendPage(RmJobInfo* info) {
  if (!info || info->chunks.empty()) return -1;
  RmJobInfoChunk& last = info->chunks.back();
  if (last.count == last.capacity) {
    // Below the limit the chunk is reallocated by hand: the new block is filled before the old one
    // is freed, so a failed allocation loses nothing.
    if (last.capacity < kChunkMax) {
      const DWORD capacity = last.capacity + kChunkStep;
      auto* records = static_cast<RmJobInfoPage*>(RmAlloc(capacity * sizeof(RmJobInfoPage)));
      if (!records) return -1;
      std::memcpy(records, last.records, last.count * sizeof(RmJobInfoPage));
      RmFree(last.records);
      last.records = records;
      last.capacity = capacity;
    } else {
      RmJobInfoChunk chunk{static_cast<RmJobInfoPage*>(RmAlloc(kFirstChunk * sizeof(RmJobInfoPage))), kFirstChunk, 0};
      if (!chunk.records) return -1;
      info->chunks.push_back(chunk);
    }
  }
  // Fetched again instead of reusing the earlier reference, because push_back may have moved the
  // chunk entries.
  RmJobInfoChunk& target = info->chunks.back();
  std::memset(&target.records[target.count], 0, sizeof(RmJobInfoPage));
  ++target.count;
  // Numbers are 1-based, so the total count is also the number of the record just added.
  info->current = RmJobInfoPageCount(info);
  return 0;
}

// Acts on the current record, so a page has to be appended first; without one, or without a text,
// it returns -1.
int RmJobInfoSetSize(RmJobInfo* info, const char* text) {
  RmJobInfoPage* page = info ? RmJobInfoSelect(info, info->current) : nullptr;
  if (!page || !text) return -1;
  std::memset(page->size, 0, sizeof(page->size));
  // The field was cleared and its last byte stays untouched, so the text is always terminated.
  // Anything beyond 15 characters is cut off.
  std::strncpy(page->size, text, sizeof(page->size) - 1);
  info->part_present[kRmPartSize] = 1;
  SetPresent(info, kRmInfoPage);
  return 0;
}

// Records the page being started from the job's progress and attributes. Progress has to describe
// this sheet already, since its size, colour class and tray are read here and not looked at again.
int RmJobInfoAddPage(RmPDEV* pdev, int custom_size) {
  RmJobInfo* info = InfoOf(pdev);
  if (!info) return 0;
  // A form-registration job gets a single page record; later pages are accepted without being
  // stored.
  if (pdev->job_attributes.form_registration && RmJobInfoPageCount(info) > 0) return 0;
  if (RmJobInfoAppendPage(info) != 0) return -1;
  RmJobInfoPage* page = RmJobInfoSelect(info, info->current);
  const RmJobProgress& p = pdev->progress;
  LONG shorter = p.page_short_side, longer = p.page_long_side;
  // The shorter side comes first whatever the orientation: 2970 by 2100 becomes "210.0X297.0", and
  // a custom size gets a leading asterisk, "*210.0X297.0".
  if (shorter > longer) std::swap(shorter, longer);
  const std::string size = (custom_size ? "*" : "") + Millimetres(shorter) + "X" + Millimetres(longer);
  RmJobInfoSetSize(info, size.c_str());
  const JobAttributes& a = pdev->job_attributes;
  // A blank sheet is reported as EMPTY before the job's colour mode is considered, and the
  // formatter leaves such pages out of the physical page count.
  if (p.sheet_color_class == 0) {
    page->mode = kRmPageModeEmpty;
  } else if (a.color_mode == 2) {
    page->mode = kRmPageModeColor;
  } else if (a.color_mode == 1) {
    page->mode = kRmPageModeMonochrome;
  } else if (a.color_mode != 0) {
    page->mode = kRmPageModeUnknown;
  } else {
    // With colour mode 0 the page content decides: COLOR needs a sheet colour class other than 1
    // together with page colour kind 2, and everything else counts as MONOCHROME.
    page->mode = p.sheet_color_class == 1 || p.page_color_kind != 2 ? kRmPageModeMonochrome : kRmPageModeColor;
  }
  page->colors = 0;
  page->tray = RmJobInfoTrayCode(p.sheet_tray);
  // The layout codes are crossed relative to kDuplexTypes: layout 1 becomes 2 (TUMBLE) and layout
  // 2 becomes 1 (DUPLEX). A booklet is TUMBLE regardless. RmJobInfoSetJob uses the same mapping
  // for the whole job.
  if (a.booklet)
    page->duplex = 2;
  else
    page->duplex = p.layout_duplex == 1 ? 2 : p.layout_duplex == 2 ? 1 : 0;
  SetPagePresent(info);
  return 0;
}

// Appends a one-sided monochrome page whose size comes from the plug-in's paper class instead of
// the job's progress.
int RmJobInfoDefaultSize(RmPDEV* pdev) {
  RmJobInfo* info = InfoOf(pdev);
  if (!info) return 0;
  // Without a plug-in the class is -1, which matches neither size below; the record then keeps an
  // empty size and its line has no SIZE part.
  const int paper_class = pdev->plugin ? pdev->plugin->GetPageItemPaperClass() : -1;
  if (RmJobInfoAppendPage(info) != 0) return -1;
  RmJobInfoPage* page = RmJobInfoSelect(info, info->current);
  page->mode = kRmPageModeMonochrome;
  page->colors = 0;
  page->tray = 0;
  page->duplex = 0;
  if (paper_class == 2) RmJobInfoSetSize(info, "210.0X297.0");
  if (paper_class == 0) RmJobInfoSetSize(info, "215.9X279.4");
  SetPagePresent(info);
  // Counts this page as a sheet too, so a later RmJobInfoSetJob includes it in estimates based on
  // the sheet count.
  ++pdev->progress.sheet_count;
  return 0;
}

// Translates the job's attributes and progress into item values. The sheet estimate and the
// logical page count are snapshots of the progress counters, so the last call has to come when
// those counters are final.
int RmJobInfoSetJob(RmPDEV* pdev) {
  RmJobInfo* info = InfoOf(pdev);
  if (!info) return 0;
  const JobAttributes& a = pdev->job_attributes;
  const RmJobProgress& p = pdev->progress;
  const DWORD version = a.pdl_version;
  info->pdl_type = 3;
  std::snprintf(info->pdl_version, sizeof(info->pdl_version), "%u.%u.%u", (version >> 16) & 0xFF, (version >> 8) & 0xFF,
                version & 0xFF);
  SetPresent(info, kRmInfoPdl);
  const bool fax = p.fax_mode && !p.fax_one_job;
  // Form registration takes precedence over fax, and fax over an ordinary print job.
  if (a.form_registration)
    info->job_type = 3;
  else if (fax || a.job_type == kRmJobTypeFax)
    info->job_type = 1;
  else
    info->job_type = 0;
  SetPresent(info, kRmInfoJobType);
  info->stored_job_type = p.fax_mode && p.fax_delayed ? 3 : RmLookupCode(kStoredJobTypeOf, a.job_type, 0);
  SetPresent(info, kRmInfoStoredJob);
  const DWORD copies = a.copies;
  // The copy count goes to one of the two items and the other becomes 1. With 3 copies, setting 18
  // equal to 1 or a sample job gives JOBCOPIES=3 and PAGECOPIES=1, otherwise the reverse. With
  // driver collation both are 1.
  if (a.driver_collation) {
    info->job_copies = info->page_copies = 1;
  } else if (RmGetSettingLong(pdev, 18) == 1 || a.job_type == kRmJobTypeSample) {
    info->job_copies = copies;
    info->page_copies = 1;
  } else {
    info->job_copies = 1;
    info->page_copies = copies;
  }
  SetPresent(info, kRmInfoJobCopies);
  SetPresent(info, kRmInfoPageCopies);
  info->duplex_type = a.booklet || p.layout_duplex == 1 ? 2 : p.layout_duplex == 2 ? 1 : 0;
  SetPresent(info, kRmInfoDuplex);
  // Mode 1 becomes GRAYSCALE, 2 COLOR and other nonzero modes UNICOLOR; mode 0 is BICOLOR for a
  // dual-colour job and COLOR otherwise.
  if (a.color_mode == 1)
    info->color_mode = 0;
  else if (a.color_mode == 2)
    info->color_mode = 1;
  else if (a.color_mode != 0)
    info->color_mode = 2;
  else
    info->color_mode = a.dual_color ? 3 : 1;
  SetPresent(info, kRmInfoColor);
  // The N-up value from the progress wins; the attribute is the fallback when progress holds 0.
  const DWORD pages_per_sheet = p.pages_per_sheet ? p.pages_per_sheet : a.pages_per_sheet;
  info->pages_per_sheet = pages_per_sheet;
  SetPresent(info, kRmInfoNup);
  // A poster of 3 columns and 2 rows gives 6 tiles. Without a poster the value is 1, which also
  // keeps the item above the zero that would suppress it.
  const DWORD tiles = a.poster ? static_cast<DWORD>(a.poster_columns) * a.poster_rows : 1;
  info->poster_tiles = tiles;
  SetPresent(info, kRmInfoPoster);
  if (a.booklet) {
    info->booklet_type = a.booklet_divide == 1 ? 2 : a.booklet_divide == 2 ? 3 : 1;
    info->booklet_threshold = a.booklet_threshold;
  } else {
    info->booklet_type = 0;
    info->booklet_threshold = 1;
  }
  SetPresent(info, kRmInfoBooklet);
  info->page_order = RmGetSettingLong(pdev, 1312) != 0 ? 1 : 0;
  info->staple = a.staple_in_menu ? 0 : 1;
  info->punch = a.punch_in_menu ? 0 : 1;
  info->slip_sheet = a.slip_sheet <= 2 ? a.slip_sheet : 0;
  info->toner_save = RmGetSettingLong(pdev, 1320) == 1 ? 1 : 0;
  for (int item : {kRmInfoPageOrder, kRmInfoStaple, kRmInfoPunch, kRmInfoSlipSheet, kRmInfoTonerSave})
    SetPresent(info, item);
  if (p.counts_logical_pages) {
    info->logical_pages = p.logical_pages;
    SetPresent(info, kRmInfoLogicalPages);
  }
  // The first matching case wins. A booklet takes four pages per sheet, rounded up: 5 pages in 2
  // copies give (5 + 3) / 4 = 2, times 2 = 4. A poster of 6 tiles with 1 sheet in 2 copies gives
  // 12. A fax with a cover adds one sheet and ignores the copies.
  if (a.booklet)
    info->estimated_sheets = ((p.page_counter + 3) / 4) * copies;
  else if (a.poster)
    info->estimated_sheets = copies * tiles * p.sheet_count;
  else if (a.form_registration)
    info->estimated_sheets = 0;
  else if (fax && p.fax_cover)
    info->estimated_sheets = p.sheet_count + 1;
  else
    info->estimated_sheets = copies * p.sheet_count;
  SetPresent(info, kRmInfoSheets);
  // The items in this block are flagged solely for jobs with the extension attribute; without it
  // their lines do not appear.
  if (a.job_info_extension) {
    info->orientation = p.orientation >= 1 && p.orientation <= 4 ? p.orientation : 0;
    SetPresent(info, kRmInfoOrientation);
    // The order has to fit the page count: orders 1 and 2 belong to 2-up, orders 3 to 6 to more
    // than three pages per sheet. 4-up with order 3 writes "NUPEX=RIGHTTHENDOWN"; a mismatch
    // writes no line.
    if ((pages_per_sheet == 2 && (p.nup_order == 1 || p.nup_order == 2)) ||
        (pages_per_sheet > 3 && p.nup_order >= 3 && p.nup_order <= 6)) {
      info->nup_order = p.nup_order;
      SetPresent(info, kRmInfoNupOrder);
    }
    info->saddle_staple = a.bi_fold ? 1 : 0;
    SetPresent(info, kRmInfoSaddle);
    // 0 doubles as "no position" and leaves the item unflagged. Code 4353, for example, maps to 2
    // and is written as TOPDUAL.
    const DWORD position = RmLookupCode(kStaplePositionOf, a.staple_code, 0);
    if (position) {
      info->staple_position = position;
      SetPresent(info, kRmInfoStaplePosition);
    }
    if (a.punch_in_menu) {
      // Converts the attribute's hole code into an index of kPunchHoles: 0 TWO, 1 FOUR, 2 THREE, 3
      // COIL. Larger codes become UNKNOWN.
      const DWORD holes[] = {1, 3, 2, 4};
      info->punch_holes = a.punch_holes < 4 ? holes[a.punch_holes] : 0;
      info->punch_location = RmLookupCode(kPunchLocationOf, a.punch_code, 0);
      SetPresent(info, kRmInfoPunchPosition);
    }
    if (a.mixed_size_fit >= 1 && a.mixed_size_fit <= 3) {
      info->mixed_size = a.mixed_size_fit;
      SetPresent(info, kRmInfoMixedSize);
    }
    // Converts the layout's binding code into an index of kBindings: 0 OFF, 1 LEFT, 2 RIGHT, 3
    // TOP, 4 BOTTOM. Larger codes become UNKNOWN.
    const DWORD bindings[] = {1, 5, 3, 2, 4};
    info->binding = p.binding < 5 ? bindings[p.binding] : 0;
    SetPresent(info, kRmInfoBinding);
    info->cud = a.emphasis ? 1 : 0;
    SetPresent(info, kRmInfoCud);
  }
  info->pass_through = RmGetSettingLong(pdev, 1358) != 0;
  SetPresent(info, kRmInfoPassThrough);
  return 0;
}

// Fills the buffer with as many whole lines as fit and returns the byte count; no terminating null
// is added. While *more comes back as 1 the caller has to write out the buffer and call again, and
// the next call resumes at the line that did not fit.
DWORD RmJobInfoFormatLines(RmJobInfo* info, char* buffer, DWORD capacity, int* more) {
  if (more) *more = 0;
  if (!info || !buffer) return 0;
  // The first call of a round fixes the page count and counts the non-empty pages; continuation
  // calls skip this and keep their position. Pages should not be added between the calls of one
  // round.
  if (!info->round_started) {
    info->page_count = RmJobInfoPageCount(info);
    info->physical_pages = 0;
    for (DWORD i = 1; i <= info->page_count; ++i)
      if (RmJobInfoSelect(info, i)->mode != kRmPageModeEmpty) ++info->physical_pages;
    if (info->page_count) {
      SetPresent(info, kRmInfoPhysicalPages);
      SetPresent(info, kRmInfoPageListBegin);
      SetPresent(info, kRmInfoPageListEnd);
    }
    info->next_item = 0;
    info->next_page = 1;
    info->round_started = true;
  }
  DWORD used = 0;
  const std::string terminator(info->terminator, info->terminator_length);
  for (; info->next_item < kRmInfoItemCount; ++info->next_item) {
    const int item = info->next_item;
    if (!info->present[item]) continue;
    if (IsFormRegistration(info) && !FormItem(item)) continue;
    // The loop below runs its body before testing the page number, so an empty page list has to be
    // skipped here.
    if (item == kRmInfoPage && info->page_count == 0) continue;
    do {
      const std::string text = item == kRmInfoPage ? PageText(info, info->next_page) : ItemText(info, item);
      if (!text.empty()) {
        const std::string line = kLinePrefix + text + terminator;
        if (line.size() > capacity) {
          // A line that no buffer holds is left out.
        } else if (used + line.size() > capacity) {
          if (more) *more = 1;
          return used;
        } else {
          std::memcpy(buffer + used, line.data(), line.size());
          used += static_cast<DWORD>(line.size());
        }
      }
      // Ordinary items pass through once; the page item repeats for each record.
      if (item != kRmInfoPage) break;
    } while (++info->next_page <= info->page_count);
  }
  // Ends the round, so another call starts again from the first item with fresh counts.
  info->round_started = false;
  return used;
}

// Converts first and checks the buffer afterwards, so a failed conversion is reported ahead of a
// missing buffer. The converted text is freed on each path that follows a successful conversion.
int RmCopyWideAsAnsiText(char* buffer, DWORD size, const WCHAR* text) {
  char* ansi = nullptr;
  DWORD length = 0;
  if (!RmWideToAnsiAlloc(text, &ansi, &length) || !ansi) return -340;
  const std::size_t count = std::strlen(ansi);
  // The terminating null needs room as well: an 8-character text requires a size of at least 9,
  // although 8 is returned.
  if (!buffer || count + 1 > size) {
    RmFree(ansi);
    return buffer ? -320 : -310;
  }
  std::memcpy(buffer, ansi, count + 1);
  RmFree(ansi);
  return static_cast<int>(count);
}

// The buffer needs room for 9 bytes, the escape character plus the eight characters after it. No
// null is written, so the caller has to go by the returned length; a null buffer returns 0.
int RmWriteUel(char* buffer) {
  if (!buffer) return 0;
  std::memcpy(buffer, "\x1B%-12345X", 9);
  return 9;
}
