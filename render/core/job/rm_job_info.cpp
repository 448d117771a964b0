#include "render/core/job/rm_job_info.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <string>

#include "render/core/rm_base.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_settings.h"

namespace {

constexpr DWORD kFirstChunk = 100;
constexpr DWORD kChunkStep = 100;
constexpr DWORD kChunkMax = 1600;
constexpr char kLinePrefix[] = "@PJL COMMENT QVJOBINFO ";

const char* const kJobTypes[] = {"PRINT", "DIRECTFAX", "INTERNETFAX", "FORMREGISTRATION"};
const char* const kStoredJobTypes[] = {"IMMEDIATE", "SECURITY", "PROOF", "DELAY", "QUICKCOPY", "PERSONALBOX"};
const char* const kDuplexTypes[] = {"SIMPLEX", "DUPLEX", "TUMBLE"};
const char* const kBookletTypes[] = {"NOBOOKLET", "NONEDIVIDE", "AUTODIVIDE", "MANUALDIVIDE"};
const char* const kPageOrders[] = {"1TON", "NTO1"};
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

template <std::size_t N>
const char* Word(const char* const (&table)[N], DWORD index) {
  return index < N ? table[index] : nullptr;
}

// The text of a word item, or empty when the index lies outside its table.
std::string Named(const char* prefix, const char* word) { return word ? std::string(prefix) + word : std::string(); }

std::string Number(const char* prefix, unsigned long value, const char* suffix = "") {
  return std::string(prefix) + std::to_string(value) + suffix;
}

void SetPresent(RmJobInfo* info, int item) { info->present[item] = 1; }

// Tenths of a millimetre as "210.0".
std::string Millimetres(LONG tenths) {
  char text[24] = {};
  std::snprintf(text, sizeof(text), "%ld.%ld", static_cast<long>(tenths / 10), static_cast<long>(tenths % 10));
  return text;
}

bool IsFormRegistration(const RmJobInfo* info) { return info->job_type == 3; }

// The items a form-registration job writes.
bool FormItem(int item) {
  switch (item) {
    case kRmInfoBegin:
    case kRmInfoPdl:
    case kRmInfoJobType:
    case kRmInfoColor:
    case kRmInfoPhysicalPages:
    case kRmInfoLogicalPages:
    case kRmInfoSheets:
    case kRmInfoPageListBegin:
    case kRmInfoPage:
    case kRmInfoPageListEnd:
    case kRmInfoEnd:
      return true;
    default:
      return false;
  }
}

std::string PageText(RmJobInfo* info, DWORD number) {
  const RmJobInfoPage* page = RmJobInfoSelect(info, number);
  if (!page) return {};
  std::string text = "PAGEINFO=";
  bool first = true;
  auto part = [&](const std::string& value) {
    if (value.empty()) return;
    if (!first) text += ":";
    text += value;
    first = false;
  };
  if (info->part_present[kRmPartSize] && page->size[0]) part("SIZE[" + std::string(page->size) + "]");
  if (info->part_present[kRmPartMode]) {
    const char* mode = Word(kPageModes, page->mode);
    if (mode) {
      part("MODE[" + std::string(mode) + "]");
      if (page->mode == kRmPageModeColor && info->part_present[kRmPartColors])
        part(Number("COLORS[", page->colors, "]"));
    }
  }
  if (info->part_present[kRmPartTray]) part(Number("INTRAY[", page->tray, "]"));
  if (info->part_present[kRmPartDuplex]) {
    const char* duplex = Word(kDuplexTypes, page->duplex);
    if (duplex) part("DUPLEX[" + std::string(duplex) + "]");
  }
  return text;
}

std::string ItemText(RmJobInfo* info, int item) {
  switch (item) {
    case kRmInfoVersion:
      return "VERSION=1.5.0";
    case kRmInfoBegin:
      return "BEGIN";
    case kRmInfoPdl: {
      const char* type = Word(kPdlTypes, info->pdl_type);
      if (!type) return {};
      return std::string("PDLTYPE=PDL[") + type + "]:VERSION[" + info->pdl_version + "]";
    }
    case kRmInfoJobType:
      return Named("JOBTYPE=", Word(kJobTypes, info->job_type));
    case kRmInfoStoredJob:
      return Named("STOREDJOBTYPE=", Word(kStoredJobTypes, info->stored_job_type));
    case kRmInfoJobCopies:
      return info->job_copies > 0 ? Number("JOBCOPIES=", info->job_copies) : std::string();
    case kRmInfoPageCopies:
      return info->page_copies > 0 ? Number("PAGECOPIES=", info->page_copies) : std::string();
    case kRmInfoDuplex:
      return Named("DUPLEXTYPE=", Word(kDuplexTypes, info->duplex_type));
    case kRmInfoColor:
      return Named("COLORMODE=", Word(kColorModes, info->color_mode));
    case kRmInfoNup:
      return info->pages_per_sheet > 0 ? Number("NUP=", info->pages_per_sheet) : std::string();
    case kRmInfoNupOrder:
      return Named("NUPEX=", Word(kNupOrders, info->nup_order));
    case kRmInfoPoster:
      return info->poster_tiles > 0 ? Number("POSTER=", info->poster_tiles) : std::string();
    case kRmInfoBooklet: {
      const char* type = Word(kBookletTypes, info->booklet_type);
      if (!type) return {};
      if (info->booklet_type == 2 || info->booklet_type == 3) {
        if (info->booklet_threshold == 0 || info->booklet_threshold > 0x7FFFFFFF) return {};
        return std::string("BOOKLETTYPE=TYPE[") + type + "]" + Number(":THRESHOLD[", info->booklet_threshold, "]");
      }
      return std::string("BOOKLETTYPE=TYPE[") + type + "]";
    }
    case kRmInfoPageOrder:
      return Named("PAGEORDER=", Word(kPageOrders, info->page_order));
    case kRmInfoStaple:
      return info->job_type == 0 ? Named("STAPLE=", Word(kOnFirst, info->staple)) : std::string();
    case kRmInfoStaplePosition:
      return Named("STAPLEEX=", Word(kStaplePositions, info->staple_position));
    case kRmInfoSaddle:
      return Named("SADDLESTAPLE=", Word(kOffFirst, info->saddle_staple));
    case kRmInfoPunch:
      return info->job_type == 0 ? Named("PUNCH=", Word(kOnFirst, info->punch)) : std::string();
    case kRmInfoPunchPosition: {
      const char* holes = Word(kPunchHoles, info->punch_holes);
      if (!holes) return {};
      std::string text = std::string("PUNCHEX=HOLES[") + holes + "]";
      if (info->punch_location != 0) {
        const char* location = Word(kPunchLocations, info->punch_location);
        if (!location) return {};
        text += std::string(":LOCATION[") + location + "]";
      }
      return text;
    }
    case kRmInfoSlipSheet:
      return Named("SLIPSHEET=", Word(kSlipSheets, info->slip_sheet));
    case kRmInfoTonerSave:
      return Named("TONERSAVE=", Word(kOffFirst, info->toner_save));
    case kRmInfoOrientation:
      return Named("ORIENTATION=", Word(kOrientations, info->orientation));
    case kRmInfoMixedSize:
      return Named("MIXEDSIZETYPE=", Word(kMixedSizes, info->mixed_size));
    case kRmInfoBinding:
      return Named("BINDMARGIN=", Word(kBindings, info->binding));
    case kRmInfoCud:
      return Named("CUD=", Word(kOffFirst, info->cud));
    case kRmInfoPhysicalPages:
      return Number("PHYSICALPAGES=", info->physical_pages);
    case kRmInfoLogicalPages:
      return Number("LOGICALPAGES=", info->logical_pages);
    case kRmInfoSheets:
      return Number("ESTIMATEDSHEETS=", info->estimated_sheets);
    case kRmInfoPassThrough:
      return info->pass_through ? "PASSTHROUGH=ON" : "PASSTHROUGH=OFF";
    case kRmInfoPageListBegin:
      return "PAGEINFOBEGIN";
    case kRmInfoPageListEnd:
      return "PAGEINFOEND";
    case kRmInfoEnd:
      return "END";
    default:
      return {};
  }
}

RmJobInfo* InfoOf(RmPDEV* pdev) { return RmIsValidPdev(pdev) ? pdev->job_info : nullptr; }

void SetPagePresent(RmJobInfo* info) {
  SetPresent(info, kRmInfoPage);
  for (DWORD& part : info->part_present) part = 1;
}

}  // namespace

DWORD RmJobInfoTrayCode(DWORD tray) {
  switch (tray) {
    case 7:
      return 0;
    case 1:
    case 272:
      return 1;
    case 3:
    case 271:
    case 285:
      return 2;
    case 2:
    case 261:
    case 286:
      return 3;
    case 257:
    case 262:
      return 4;
    case 4:
    case 260:
      return 5;
    case 273:
    case 274:
    case 275:
    case 283:
      return 6;
    case 268:
    case 276:
      return 7;
    case 264:
      return 8;
    case 265:
      return 201;
    case 266:
      return 202;
    case 267:
      return 203;
    default:
      return 32768;
  }
}

int RmJobInfoCreate(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmJobInfo* info = pdev->job_info;
  if (!info) {
    info = new (std::nothrow) RmJobInfo();
    if (!info) return -1;
    RmJobInfoChunk chunk{static_cast<RmJobInfoPage*>(RmAlloc(kFirstChunk * sizeof(RmJobInfoPage))), kFirstChunk, 0};
    if (!chunk.records) {
      delete info;
      return -1;
    }
    info->chunks.push_back(chunk);
    SetPresent(info, kRmInfoVersion);
    SetPresent(info, kRmInfoBegin);
    SetPresent(info, kRmInfoEnd);
    pdev->job_info = info;
  }
  info->terminator[0] = '\n';
  info->terminator_length = 1;
  return 0;
}

void RmJobInfoFree(RmPDEV* pdev) {
  RmJobInfo* info = InfoOf(pdev);
  if (!info) return;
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

RmJobInfoPage* RmJobInfoSelect(RmJobInfo* info, DWORD number) {
  if (!info || number == 0) return nullptr;
  DWORD index = number - 1;
  for (auto& chunk : info->chunks) {
    if (index < chunk.count) return &chunk.records[index];
    index -= chunk.count;
  }
  return nullptr;
}

int RmJobInfoAppendPage(RmJobInfo* info) {
  if (!info || info->chunks.empty()) return -1;
  RmJobInfoChunk& last = info->chunks.back();
  if (last.count == last.capacity) {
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
  RmJobInfoChunk& target = info->chunks.back();
  std::memset(&target.records[target.count], 0, sizeof(RmJobInfoPage));
  ++target.count;
  info->current = RmJobInfoPageCount(info);
  return 0;
}

int RmJobInfoSetSize(RmJobInfo* info, const char* text) {
  RmJobInfoPage* page = info ? RmJobInfoSelect(info, info->current) : nullptr;
  if (!page || !text) return -1;
  std::memset(page->size, 0, sizeof(page->size));
  std::strncpy(page->size, text, sizeof(page->size) - 1);
  info->part_present[kRmPartSize] = 1;
  SetPresent(info, kRmInfoPage);
  return 0;
}

int RmJobInfoAddPage(RmPDEV* pdev, int custom_size) {
  RmJobInfo* info = InfoOf(pdev);
  if (!info) return 0;
  if (pdev->job_attributes.form_registration && RmJobInfoPageCount(info) > 0) return 0;
  if (RmJobInfoAppendPage(info) != 0) return -1;
  RmJobInfoPage* page = RmJobInfoSelect(info, info->current);
  const RmJobProgress& p = pdev->progress;
  LONG shorter = p.page_short_side, longer = p.page_long_side;
  if (shorter > longer) std::swap(shorter, longer);
  const std::string size = (custom_size ? "*" : "") + Millimetres(shorter) + "X" + Millimetres(longer);
  RmJobInfoSetSize(info, size.c_str());
  const JobAttributes& a = pdev->job_attributes;
  if (p.sheet_color_class == 0) {
    page->mode = kRmPageModeEmpty;
  } else if (a.color_mode == 2) {
    page->mode = kRmPageModeColor;
  } else if (a.color_mode == 1) {
    page->mode = kRmPageModeMonochrome;
  } else if (a.color_mode != 0) {
    page->mode = kRmPageModeUnknown;
  } else {
    page->mode = p.sheet_color_class == 1 || p.page_color_kind != 2 ? kRmPageModeMonochrome : kRmPageModeColor;
  }
  page->colors = 0;
  page->tray = RmJobInfoTrayCode(p.sheet_tray);
  if (a.booklet)
    page->duplex = 2;
  else
    page->duplex = p.layout_duplex == 1 ? 2 : p.layout_duplex == 2 ? 1 : 0;
  SetPagePresent(info);
  return 0;
}

int RmJobInfoDefaultSize(RmPDEV* pdev) {
  RmJobInfo* info = InfoOf(pdev);
  if (!info) return 0;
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
  ++pdev->progress.sheet_count;
  return 0;
}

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
  if (a.form_registration)
    info->job_type = 3;
  else if (fax || a.job_type == kRmJobTypeFax)
    info->job_type = 1;
  else
    info->job_type = 0;
  SetPresent(info, kRmInfoJobType);
  if (p.fax_mode && p.fax_delayed) {
    info->stored_job_type = 3;
  } else {
    switch (a.job_type) {
      case kRmJobTypeSecure:
        info->stored_job_type = 1;
        break;
      case kRmJobTypeSample:
        info->stored_job_type = 2;
        break;
      case kRmJobTypeMailbox:
        info->stored_job_type = 5;
        break;
      case kRmJobTypeDelayed:
        info->stored_job_type = 3;
        break;
      default:
        info->stored_job_type = 0;
    }
  }
  SetPresent(info, kRmInfoStoredJob);
  const DWORD copies = a.copies;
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
  if (a.color_mode == 1)
    info->color_mode = 0;
  else if (a.color_mode == 2)
    info->color_mode = 1;
  else if (a.color_mode != 0)
    info->color_mode = 2;
  else
    info->color_mode = a.dual_color ? 3 : 1;
  SetPresent(info, kRmInfoColor);
  const DWORD pages_per_sheet = p.pages_per_sheet ? p.pages_per_sheet : a.pages_per_sheet;
  info->pages_per_sheet = pages_per_sheet;
  SetPresent(info, kRmInfoNup);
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
  if (a.job_info_extension) {
    info->orientation = p.orientation >= 1 && p.orientation <= 4 ? p.orientation : 0;
    SetPresent(info, kRmInfoOrientation);
    if ((pages_per_sheet == 2 && (p.nup_order == 1 || p.nup_order == 2)) ||
        (pages_per_sheet > 3 && p.nup_order >= 3 && p.nup_order <= 6)) {
      info->nup_order = p.nup_order;
      SetPresent(info, kRmInfoNupOrder);
    }
    info->saddle_staple = a.bi_fold ? 1 : 0;
    SetPresent(info, kRmInfoSaddle);
    DWORD position = 0;
    switch (a.staple_code) {
      case 257:
      case 4353:
        position = 2;
        break;
      case 259:
      case 4355:
        position = 1;
        break;
      case 260:
      case 4356:
        position = 3;
        break;
      case 514:
      case 4610:
        position = 6;
        break;
      case 515:
      case 4611:
        position = 7;
        break;
      case 516:
      case 4612:
        position = 5;
        break;
      case 771:
      case 4867:
        position = 8;
        break;
      case 1028:
      case 5124:
        position = 4;
        break;
      case 2313:
        position = 9;
        break;
      case 2570:
        position = 11;
        break;
      case 2827:
        position = 12;
        break;
      case 3084:
        position = 10;
        break;
      default:
        break;
    }
    if (position) {
      info->staple_position = position;
      SetPresent(info, kRmInfoStaplePosition);
    }
    if (a.punch_in_menu) {
      const DWORD holes[] = {1, 3, 2, 4};
      info->punch_holes = a.punch_holes < 4 ? holes[a.punch_holes] : 0;
      switch (a.punch_code) {
        case 257:
          info->punch_location = 1;
          break;
        case 514:
          info->punch_location = 3;
          break;
        case 771:
          info->punch_location = 4;
          break;
        case 1028:
          info->punch_location = 2;
          break;
        default:
          info->punch_location = 0;
      }
      SetPresent(info, kRmInfoPunchPosition);
    }
    if (a.mixed_size_fit >= 1 && a.mixed_size_fit <= 3) {
      info->mixed_size = a.mixed_size_fit;
      SetPresent(info, kRmInfoMixedSize);
    }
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

DWORD RmJobInfoFormatLines(RmJobInfo* info, char* buffer, DWORD capacity, int* more) {
  if (more) *more = 0;
  if (!info || !buffer) return 0;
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
      if (item != kRmInfoPage) break;
    } while (++info->next_page <= info->page_count);
  }
  info->round_started = false;
  return used;
}

int RmCopyWideAsAnsiText(char* buffer, DWORD size, const WCHAR* text) {
  char* ansi = nullptr;
  DWORD length = 0;
  if (!RmWideToAnsiAlloc(text, &ansi, &length) || !ansi) return -340;
  const std::size_t count = std::strlen(ansi);
  if (!buffer || count + 1 > size) {
    RmFree(ansi);
    return buffer ? -320 : -310;
  }
  std::memcpy(buffer, ansi, count + 1);
  RmFree(ansi);
  return static_cast<int>(count);
}

int RmWriteUel(char* buffer) {
  if (!buffer) return 0;
  std::memcpy(buffer, "\x1B%-12345X", 9);
  return 9;
}
