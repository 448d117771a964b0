// The page structure of the job stream: sheets and their sides, the logical
// pages placed in the cells of a sheet, the page-begin commands with the
// page comments, the page end, blank back faces and inserted blank sheets,
// and the job's layout set up when the stream opens.  Every operation
// answers 0 or -1; callers or the results of their steps together, and the
// job is aborted when the result is not 0.
#pragma once

#include "platform/wintypes.h"
#include "render/core/job/rm_job_attributes.h"
#include "render/core/page/rm_page_state.h"

struct RmPDEV;

// --- Entry points of a job (the PDEV's page life) -----------------------------
// At the first physical page: the job's layout and the job start.
int RmOpenJobStream(RmPDEV* pdev);
// At the first drawing of a page: the stream, the sheet and the logical page.
int RmStartPhysicalPage(RmPDEV* pdev);
// Before every drawing call: the page-content bit and the page opened.
int RmBeginPageOutput(RmPDEV* pdev);
// The job's end: open pages and sheets closed, the back face and back cover,
// the job end written.
int RmEndJob(RmPDEV* pdev);
// Stops all further output of the job.
int RmAbortJob(RmPDEV* pdev);
// The page set-up of DrvStartPage (no stream output): unless a page is
// already between StartPage and SendPage, the render clip becomes unknown
// with no rectangle and no kept copy, drawing is no longer skipped, the page
// is marked started and in progress, and a carried-over document state is
// taken as the PDEV's own.  0, or -1 for a damaged PDEV.
int RmBeginPageSetup(RmPDEV* pdev);
// The job's public devmode: the settings manager's, or none.
const DEVMODEW* RmJobPublicDevmode(RmPDEV* pdev);
// Hands drawing the page frame's services: the page opened before the
// first drawing, the page transform read and set.
void RmInstallPageServices(RmPDEV* pdev);

// --- The page frame ----------------------------------------------------------
// The job's settings evaluated into its job attributes, with the device's
// page-language version (no devmode: an empty one): -1, and the attributes
// left as they were, when they do not evaluate.  Document start and the job
// set-up run it.
int RmEvaluateJobSettings(RmPDEV* pdev, const DEVMODEW* devmode, const BYTE* private_devmode);
int RmSetupJobLayout(RmPDEV* pdev, const DEVMODEW* devmode, const BYTE* private_devmode);
int RmPrepareSheetLayout(RmPDEV* pdev);
int RmBeginSheet(RmPDEV* pdev);
int RmEndLogicalPage(RmPDEV* pdev);
int RmEndPhysicalPage(RmPDEV* pdev);
int RmSkipDuplexBackFace(RmPDEV* pdev, int blank);
int RmWriteBlankPage(RmPDEV* pdev, WORD tray);
int RmWritePageHeader(RmPDEV* pdev);
// `custom_size`: width and height in millimetres.
int RmBeginPageCommands(RmPDEV* pdev, BYTE color_class, BYTE media_source, BYTE size_code, const float* custom_size);
int RmWritePageBeginCommands(RmPDEV* pdev, BYTE color_class, BYTE media_source, BYTE size_code,
                             const float* custom_size);
int RmEndPageCommand(RmPDEV* pdev);
int RmMarkSheetEnd(RmPDEV* pdev);
int RmWriteCellLayout(RmPDEV* pdev);
// The placement of what follows: the page transform.
int RmWriteLayoutRecord(RmPDEV* pdev, const RmMatrix* matrix);
// The same, a layout entry carrying `marks` (kRmStoreMarkA/B/C of
// rm_stored_pages.h) besides those the storing flags hold; other bits of
// `marks` are ignored and the storing flags are left as they were.
int RmWriteMarkedLayoutRecord(RmPDEV* pdev, const RmMatrix* matrix, DWORD marks);

// --- Helpers -----------------------------------------------------------------
int RmSelectSheetColorMode(RmPDEV* pdev);
// The "QVDD" value of the layout; `at_job_start` allows the booklet and
// N-up values.
int RmComputeFeedDirection(const JobAttributes* attributes, const RmLayoutSettings* layout, DWORD* value,
                           int at_job_start);
int RmCheckSheetChanges(RmPDEV* pdev, int* changed);
// The tray's PCL XL media source; -1 (last error ERROR_NOT_FOUND) for a tray
// the device data does not know.  The answer is kept for the next call with
// the same tray (RmSheetRecords).
int RmGetTrayMediaSource(RmPDEV* pdev, WORD tray, BYTE* source);
// The media size code of a page-size block and its custom size in mm.  The
// paper record found is kept for the next block of the same paper code.
int RmGetMediaSizeCode(RmPDEV* pdev, const RmPaperLayout* block, BYTE* code, float* custom_size);
// Whether the page's images go out turned.
int RmQueryPageCodeClass(RmPDEV* pdev);
