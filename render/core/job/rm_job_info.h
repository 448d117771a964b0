// The job-information summary: a per-job collector of items (each with a
// present flag) filled at job start, at every page begin and at job end, and
// the formatter that turns it into "@PJL COMMENT QVJOBINFO " lines in
// buffer-sized portions for the trailer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// Page colour modes.
inline constexpr DWORD kRmPageModeUnknown = 0;
inline constexpr DWORD kRmPageModeColor = 1;
inline constexpr DWORD kRmPageModeMonochrome = 2;
inline constexpr DWORD kRmPageModeEmpty = 3;

struct RmJobInfoPage {
  DWORD mode;
  DWORD colors;
  DWORD tray;
  DWORD duplex;
  DWORD reserved[2];
  char size[16];
};
static_assert(sizeof(RmJobInfoPage) == 40);

// The line items, in output order.
enum RmJobInfoItem : int {
  kRmInfoVersion,
  kRmInfoBegin,
  kRmInfoPdl,
  kRmInfoJobType,
  kRmInfoStoredJob,
  kRmInfoJobCopies,
  kRmInfoPageCopies,
  kRmInfoDuplex,
  kRmInfoColor,
  kRmInfoNup,
  kRmInfoNupOrder,
  kRmInfoPoster,
  kRmInfoBooklet,
  kRmInfoPageOrder,
  kRmInfoStaple,
  kRmInfoStaplePosition,
  kRmInfoSaddle,
  kRmInfoPunch,
  kRmInfoPunchPosition,
  kRmInfoSlipSheet,
  kRmInfoTonerSave,
  kRmInfoOrientation,
  kRmInfoMixedSize,
  kRmInfoBinding,
  kRmInfoCud,
  kRmInfoPhysicalPages,
  kRmInfoLogicalPages,
  kRmInfoSheets,
  kRmInfoPassThrough,
  kRmInfoPageListBegin,
  kRmInfoPage,
  kRmInfoPageListEnd,
  kRmInfoEnd,
  kRmInfoItemCount,
};

// Parts of the page line.
enum RmJobInfoPagePart : int { kRmPartSize, kRmPartMode, kRmPartColors, kRmPartTray, kRmPartDuplex, kRmPartCount };

// One chunk of page records.
struct RmJobInfoChunk {
  RmJobInfoPage* records;
  DWORD capacity;
  DWORD count;
};

struct RmJobInfo {
  DWORD job_id;  // the spooler's job id, recorded at StartDoc
  std::vector<RmJobInfoChunk> chunks;
  DWORD current;  // 1-based number of the current record, 0 none
  DWORD pdl_type;
  char pdl_version[65];
  DWORD job_type, stored_job_type, job_copies, page_copies, duplex_type, color_mode, pages_per_sheet, nup_order,
      poster_tiles, booklet_type, booklet_threshold, page_order, staple, staple_position, saddle_staple, punch,
      punch_holes, punch_location, slip_sheet, toner_save, orientation, mixed_size, binding, cud;
  DWORD logical_pages, physical_pages, estimated_sheets, pass_through;
  char terminator[2];
  DWORD terminator_length;
  DWORD present[kRmInfoItemCount];
  DWORD part_present[kRmPartCount];
  int next_item;
  DWORD next_page;
  DWORD page_count;
  bool round_started;
};

int RmJobInfoCreate(RmPDEV* pdev);
void RmJobInfoFree(RmPDEV* pdev);
int RmJobInfoAddPage(RmPDEV* pdev, int custom_size);
int RmJobInfoDefaultSize(RmPDEV* pdev);
int RmJobInfoSetJob(RmPDEV* pdev);
// Whole lines into the buffer: the bytes written, *more set when lines remain.
DWORD RmJobInfoFormatLines(RmJobInfo* info, char* buffer, DWORD capacity, int* more);
int RmJobInfoAppendPage(RmJobInfo* info);
int RmJobInfoSetSize(RmJobInfo* info, const char* text);
// The record by its 1-based number; null beyond the count.
RmJobInfoPage* RmJobInfoSelect(RmJobInfo* info, DWORD number);
DWORD RmJobInfoPageCount(const RmJobInfo* info);
// The input-tray code of the page line for a sheet's tray value.
DWORD RmJobInfoTrayCode(DWORD tray);

// Text helpers of the trailer: a wide text as ANSI into the buffer (its
// length, or -340 conversion failed, -310 copy failed, -320 too long), and
// the universal exit (9 bytes).
int RmCopyWideAsAnsiText(char* buffer, DWORD size, const WCHAR* text);
int RmWriteUel(char* buffer);
