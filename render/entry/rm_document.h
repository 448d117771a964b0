// The render core's document, job and page entries as the hooks drive them:
// the document start opens an output stream record, the job start aims it
// at the printer, StartPage only prepares the page (a page is started in
// the stream at its first drawing), SendPage ends the logical page that
// drawing opened, and the close releases the stream and the job.  0 or -1
// unless said.
#pragma once

#include "platform/winddi.h"
#include "platform/wintypes.h"
#include "render/core/rm_pdev.h"

// Budget of the downloaded fonts of a job (bytes).
inline constexpr DWORD kRmDownloadBudget = 8000000;

// The document start: the job's settings evaluated (a job whose settings do
// not evaluate fails here, with no stream), the job and page state anew, the
// output stream for the printer.  0 or -1.
int RmStartDoc(RmPDEV* pdev, HANDLE printer);
// The job start: the printer's driver key becomes the key of the job's work
// files (and of the clean-up of earlier jobs' leftovers), the job's records,
// the stream aimed at the printer.  0 or -1.
int RmStartJob(RmPDEV* pdev, const WCHAR* document_name);
// DrvStartPage of the render core.
BOOL RmStartPage(SURFOBJ* surface);
// DrvSendPage of the render core.
BOOL RmSendPage(SURFOBJ* surface);
int RmCloseOutput(RmPDEV* pdev);
