// Stored pages and their replay.  Pages that cannot go to the printer as
// they come (booklets, poster tiles, pages whose colour class is known only
// after their last drawing, pages kept for the end of the job: driver
// collation, reverse order, covers, form registration) are stored in the
// job's work file with tagged entries where their page begin, page end,
// sheet end and placement lie; a replay copies the stored bytes back and
// rewrites those entries.  Results are 0 or -1 unless said.
#pragma once

#include "platform/wintypes.h"
#include "render/core/page/rm_page_state.h"

struct RmPDEV;

// Entry kinds of a stored page.
inline constexpr WORD kRmEntryPageBegin = 0;
inline constexpr WORD kRmEntryPageEnd = 1;
inline constexpr WORD kRmEntrySheetEnd = 2;
inline constexpr WORD kRmEntryLayout = 3;
inline constexpr WORD kRmEntryClipToPage = 4;
inline constexpr WORD kRmPageBeginEntrySize = 52;
inline constexpr WORD kRmLayoutEntrySize = 76;

// Marks a caller sets around one layout entry.
inline constexpr DWORD kRmStoreMarkA = 0x0040;
inline constexpr DWORD kRmStoreMarkB = 0x0080;
inline constexpr DWORD kRmStoreMarkC = 0x0100;

// Replay flags.
inline constexpr DWORD kRmReplayPageBegin = 0x01;
inline constexpr DWORD kRmReplayPageEnd = 0x02;
inline constexpr DWORD kRmReplayLayout = 0x08;
inline constexpr DWORD kRmReplayClip = 0x10;

// What a stored page is kept for (RmPageState::store_kind).
inline constexpr DWORD kRmStoreForColor = 1;
inline constexpr DWORD kRmStoreKept = 2;
inline constexpr DWORD kRmStoreForBooklet = 3;
inline constexpr DWORD kRmStoreForPoster = 4;
inline constexpr DWORD kRmStoreKeptPoster = 5;

// A page's colour value: 0 undecided, 1 monochrome, 2 colour, 3 fixed.
inline constexpr DWORD kRmPageColorFixed = 3;

// No page (the second page of a side, a tray override).
inline constexpr int kRmNoPage = -1;

// --- Storing ---------------------------------------------------------------
int RmOpenPrinterStream(RmPDEV* pdev, HANDLE printer);
int RmBeginPageStore(RmPDEV* pdev, WORD first_page, WORD growth_step);
int RmBeginStoredPage(RmPDEV* pdev, WORD page, DWORD color_parameter, DWORD kinds, DWORD color_mode, WORD max_colors,
                      DWORD color_value);
int RmEndStoredPage(RmPDEV* pdev, WORD page);
int RmEndPageStore(RmPDEV* pdev);
int RmSetStoredPageLayout(RmPDEV* pdev, const RmPaperLayout* block, DWORD orientation, WORD page);
int RmGetStoredPageLayout(RmPDEV* pdev, RmPaperLayout* block, DWORD* orientation, WORD page);
// The page's colour set and value as the drawing left them.
int RmSetStoredPageColor(RmPDEV* pdev, WORD page);
int RmGetStoredPageColor(RmPDEV* pdev, struct RmColourSet* set, DWORD* value, WORD page);
// Bytes written as they stand (not PCL XL: the transmission page's blocks):
// the count, or -1 while the stream is not open.
int RmStreamWriteRaw(RmPDEV* pdev, DWORD count, const void* bytes);
// An observer of the raw writes to a printer: its handle, the offset of the
// block in the bytes sent to it and the block's length.  Tests install one
// to tell a reader of the stream where the raw blocks lie; none by default.
using RmRawBlockObserver = void (*)(HANDLE printer, ULONGLONG offset, DWORD length, void* context);
void RmSetRawBlockObserver(RmRawBlockObserver observer, void* context);
// A tagged entry of the page being stored.
int RmAppendStoredEntry(RmPDEV* pdev, WORD kind, WORD length, const void* data);

// The 52-byte page-begin entry of the sheet's page and the 76-byte layout
// entry of a placement.
void RmPackPageBeginEntry(RmPDEV* pdev, BYTE color_class, BYTE media_source, BYTE size_code, const float* custom_size,
                          BYTE* out);
void RmPackLayoutEntry(RmPDEV* pdev, const RmMatrix* matrix, BYTE* out);

// Which store a sheet's page goes to (the page frame's sheet start); 0 when
// the page goes straight to the stream.
int RmChooseStoredPage(RmPDEV* pdev);
// The page end's part: the stored page closed, replayed or kept.
int RmCloseStoredPage(RmPDEV* pdev);

// --- Replaying ---------------------------------------------------------------
// The colour class of a sheet side of pages n and m (kRmNoPage for none).
int RmComputeSheetColor(RmPDEV* pdev, BYTE* color_class, int page, int second, int fixed);
// Replays page n: placements (up to three, or null), the colour class from
// pages n and m, the tray override's media source or -1.
int RmReplayStoredPage(RmPDEV* pdev, WORD page, DWORD flags, const RmMatrix* placements, int second,
                       DWORD job_color_mode, int tray_override);
int RmReplayPageRecord(RmPDEV* pdev, WORD page, DWORD flags, BYTE color_class, const RmMatrix* placements,
                       int tray_override);
int RmFlushStoredPage(RmPDEV* pdev);
int RmReplayAllPages(RmPDEV* pdev);
int RmReplayKeptPages(RmPDEV* pdev);
int RmPrintPosterTiles(RmPDEV* pdev, WORD page);
int RmDrawPosterFrame(RmPDEV* pdev);
int RmEndBookletPage(RmPDEV* pdev);
int RmPrintBooklet(RmPDEV* pdev);
int RmImposeBookletSubset(RmPDEV* pdev, int first, int last, int creep_steps);
int RmEndFormJob(RmPDEV* pdev);
// Direct-fax jobs: at the job end, one job per destination of the job's
// fax destination table (one without destinations when it has none), each
// with its transmission page when its blocks could be built, then the kept
// pages; the first goes to the job's own printer, the others to further
// spool jobs on it.
int RmPrintTransmissions(RmPDEV* pdev);
// The transmission page of a destination: a sheet of its own on the cover
// paper with the form-call block (transmission kind 2), the file block (kind
// 1) and the text-page block, each written raw.
int RmPrintTransmissionCover(RmPDEV* pdev, WORD kind, const BYTE* text_block, DWORD text_size, const BYTE* form_block,
                             DWORD form_size);
// Opens a further spool job (raw, one page open) on the job's printer and
// binds the stream to it; RmClosePrinterStream ends and closes it (the job's
// own printer is only detached).
int RmOpenFileStream(RmPDEV* pdev, const WCHAR* document_name, HANDLE* printer);
int RmClosePrinterStream(RmPDEV* pdev, HANDLE printer);
