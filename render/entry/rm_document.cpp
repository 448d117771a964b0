#include "render/entry/rm_document.h"

#include <cstring>

#include "platform/kernel.h"
#include "render/core/job/rm_job_frame.h"
#include "render/core/job/rm_job_info.h"
#include "render/core/page/rm_image_context.h"
#include "render/core/page/rm_page_frame.h"
#include "render/core/page/rm_stored_pages.h"
#include "render/core/rm_output.h"
#include "render/core/rm_settings.h"
#include "render/core/rm_trace.h"
#include "render/core/stream/rm_stream.h"
#include "render/entry/oem_hooks.h"
#include "render/core/text/rm_font_list.h"
#include "render/core/job/rm_escape.h"
#include "render/entry/oem_pdev.h"

namespace {

bool Has(const RmPDEV* pdev, DWORD bit) { return (pdev->page.job_state & bit) != 0; }
bool Aborted(const RmPDEV* pdev) { return Has(pdev, kRmJobAborted); }

}  // namespace

int RmStartDoc(RmPDEV* pdev, HANDLE printer) {
  if (!RmIsValidPdev(pdev)) return -1;
  if (RmEvaluateJobSettings(pdev, RmJobPublicDevmode(pdev), nullptr) != 0) return -1;
  // The job and page state, the layout and the stamp state start anew.
  pdev->page = RmPageState{};
  pdev->draw.stamp = RmStampState{};
  pdev->printer = printer;
  if (RmCreateOutputStream(pdev) != 0) return -1;
  return RmStreamInit(pdev->stream);
}

int RmStartJob(RmPDEV* pdev, const WCHAR* document_name) {
  if (!RmIsValidPdev(pdev)) return -1;
  pdev->page.job_state &= ~kRmJobAborted;
  int result = 0;
  // The job's work files are registered under its printer's driver key, so
  // that the clean-up of a job start touches only that driver's leftovers.
  WCHAR prefix[kRmTempKeyPrefixSize];
  if (RmMakeJobTempKeyPrefix(pdev, prefix)) RmSetTempKeyPrefix(prefix);
  RmWriteTimeStamp(pdev, nullptr, kRmStampRememberTick);
  pdev->page.job_state = kRmJobStarted;
  pdev->page.storing = 0;
  std::size_t n = 0;
  if (document_name)
    while (n < kRmDocumentNameChars && document_name[n]) ++n;
  if (n) std::memcpy(pdev->document_name, document_name, n * sizeof(WCHAR));
  pdev->document_name[n] = 0;
  if (RmJobInfoCreate(pdev) != 0) result = -1;
  if (result == 0 && RmCreateImageWorkFile(pdev) != 0) result = -1;
  if (result != 0 || !pdev->stream) return -1;
  // The stream goes to the printer; work files that earlier jobs left behind
  // are removed first.
  return RmOpenPrinterStream(pdev, pdev->printer);
}

BOOL RmStartPage(SURFOBJ* surface) {
  RmTraceIn("DrvStartPage");
  RmPDEV* pdev = Qvpf::RenderPdevOfSurface(surface);
  BOOL result = FALSE;
  if (!pdev) {
    SetLastError(ERROR_INVALID_PARAMETER);
  } else if (Aborted(pdev)) {
    // An earlier page stopped the job: no further page can be written.
  } else if (!(pdev->flags & kRmPdevOutputStopped)) {
    RmTraceSettings(kRmTraceAtStartPage, "<INPUT  DEVMODE>", pdev);
    // A page that starts before the job stream opens has no fonts to keep.
    if (!(pdev->flags & kRmPdevInPage) && (!Has(pdev, kRmJobStarted) || !Has(pdev, kRmJobStreamOpen)))
      RmForgetDownloadedFonts(pdev);
    RmBeginPageSetup(pdev);
    result = TRUE;
  }
  RmTraceOut("DrvStartPage RetValue = %d", result);
  RmTraceTime("DrvStartPage");
  return result;
}

BOOL RmSendPage(SURFOBJ* surface) {
  RmTraceIn("DrvSendPage");
  RmPDEV* pdev = Qvpf::RenderPdevOfSurface(surface);
  BOOL result = FALSE;
  if (!pdev) {
    SetLastError(ERROR_INVALID_PARAMETER);
  } else {
    RmRemoveDownloadedFonts(pdev);
    // A page that received no drawing was never started in the stream: it
    // ends without output.
    if (!Aborted(pdev) && Has(pdev, kRmJobStarted) && Has(pdev, kRmJobLogicalPageOpen)) {
      if (RmEndLogicalPage(pdev) != 0) RmAbortJob(pdev);
    }
    // A job that stopped on this page (its drawing or its end could not be
    // written) fails the page, so that the application cancels the job
    // instead of ending it with a cut stream.
    const bool ok = !Aborted(pdev);
    pdev->flags &= ~kRmPdevInPage;
    result = ok ? TRUE : FALSE;
  }
  RmTraceOut("DrvSendPage RetValue = %d", result);
  RmTraceTime("DrvSendPage");
  return result;
}

int RmCloseOutput(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  if (pdev->stream && pdev->stream->printer) RmStreamClose(pdev->stream);
  pdev->page.job_state = 0;
  pdev->page.storing = 0;
  RmFreeOutputStream(pdev);
  RmFreeJobState(pdev);
  // What escapes set is kept until the document is over: applications
  // send it ahead of StartDoc.
  RmResetEscapeJobState(pdev);
  if (auto* object = pdev->plugin ? dynamic_cast<Qvpf::COemPDEVUni*>(pdev->plugin) : nullptr)
    object->StampData() = StampEscapeData{};
  return 0;
}
