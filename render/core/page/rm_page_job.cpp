// The page life of a job as the PDEV's entry points drive it: the stream
// opened at the first physical page, pages opened at their first drawing,
// and the job's end.
#include <vector>

#include "devmodel/idevice_model_mgr.h"
#include "platform/kernel.h"
#include "render/core/job/rm_hvb_output.h"
#include "render/core/job/rm_job_frame.h"
#include "render/core/job/rm_job_info.h"
#include "render/core/job/rm_text_page_block.h"
#include "render/core/page/rm_layout.h"
#include "render/core/page/rm_page_frame.h"
#include "render/core/page/rm_paper_geometry.h"
#include "render/core/page/rm_stored_pages.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_output.h"
#include "render/core/rm_pdev.h"
#include "render/core/stream/rm_stream.h"

namespace {

bool Has(const RmPDEV* pdev, DWORD bit) { return (pdev->page.job_state & bit) != 0; }

bool Running(const RmPDEV* pdev) { return Has(pdev, kRmJobStarted) && !Has(pdev, kRmJobAborted); }

int Fail(RmPDEV* pdev) {
  RmAbortJob(pdev);
  return -1;
}

int Stamp(RmPDEV* pdev, const WCHAR* text) { return RmWriteTimeStamp(pdev, text, kRmStampElapsed); }

int GetPageTransform(RmPDEV* pdev, float matrix[6]) {
  if (!RmIsValidPdev(pdev) || !matrix) return -1;
  const RmPageTransform& t = pdev->page.transform;
  const RmMatrix& m = t.valid ? t.current : kRmIdentityMatrix;
  const float values[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
  for (int i = 0; i < 6; ++i) matrix[i] = values[i];
  return 0;
}

int SetPageTransform(RmPDEV* pdev, const float matrix[6]) {
  if (!matrix) return -1;
  const RmMatrix m{matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]};
  return RmSetPageTransform(pdev, &m);
}

}  // namespace

const DEVMODEW* RmJobPublicDevmode(RmPDEV* pdev) {
  Qvpf::IDeviceModelMgr* manager = RmIsValidPdev(pdev) && pdev->plugin ? pdev->plugin->GetDeviceModelMgr() : nullptr;
  return manager ? manager->GetPublicDevmode() : nullptr;
}

void RmInstallPageServices(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return;
  RmPageServices& services = pdev->draw.services;
  services.begin_page_output = RmBeginPageOutput;
  services.get_page_transform = GetPageTransform;
  services.set_page_transform = SetPageTransform;
}

int RmOpenJobStream(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || !Running(pdev) || Has(pdev, kRmJobStreamOpen)) return -1;
  pdev->page.job_state |= kRmJobStreamOpen;
  int result = RmSetupJobLayout(pdev, RmJobPublicDevmode(pdev), nullptr);
  if (result == 0) {
    RmResetPageState(pdev, 1);
    JobAttributes& a = pdev->job_attributes;
    if (pdev->fax_device) {
      // A direct-fax job keeps its pages: they are sent once per destination
      // at the job end.
      a.keep_pages = 1;
      std::vector<BYTE> table;
      if (pdev->plugin && pdev->plugin->GetFaxDestinationTable(&table) && !table.empty())
        result |= RmSetFaxDestinations(pdev, table.data(), static_cast<DWORD>(table.size()));
    } else if (!a.form_registration) {
      if (!a.deferred_job_start) result |= RmBeginJobStream(pdev);
      // Blank covers: a blank sheet from the cover tray goes ahead of the
      // document, then a new section.
      if (result == 0 && a.interposer_mode == 2 && !a.keep_pages) {
        result |= RmWriteBlankPage(pdev, a.cover_tray);
        result |= RmWriteSeparatorOrBlank(pdev, a.cover_tray, kRmBlankForCover);
      }
    }
  }
  return result != 0 ? Fail(pdev) : 0;
}

int RmStartPhysicalPage(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || !Running(pdev) || Has(pdev, kRmJobLogicalPageOpen)) return -1;
  if (!Has(pdev, kRmJobStreamOpen) && RmOpenJobStream(pdev) != 0) return -1;
  int result = RmPrepareSheetLayout(pdev);
  if (result == 0 && !Has(pdev, kRmJobSheetOpen)) result = RmBeginSheet(pdev);
  if (result == 0 && !Has(pdev, kRmJobLogicalPageOpen)) {
    pdev->page.job_state |= kRmJobLogicalPageOpen;
    result |= RmWriteTimeStamp(pdev, u"StartPage", kRmStampElapsed);
    result |= RmWriteCellLayout(pdev);
    result |= RmWriteSheetFlagsComment(pdev);
    // Whether the page's images go to the printer turned a quarter, for
    // the way its paper is fed.
    pdev->page.turn_images = RmQueryPageCodeClass(pdev) == 1 ? 1 : 0;
  }
  return result != 0 ? Fail(pdev) : 0;
}

int RmBeginPageOutput(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || Has(pdev, kRmJobAborted)) return -1;
  // Drawing of a job that never started has no stream to go to: it stops.
  if (!Has(pdev, kRmJobStarted)) {
    pdev->flags |= kRmPdevOutputStopped;
    return -1;
  }
  pdev->page.job_state |= kRmJobPageContent;
  if (!Has(pdev, kRmJobLogicalPageOpen) && RmStartPhysicalPage(pdev) != 0) return -1;
  // A page stored until its colour is known goes out once the colour is
  // decided; the rest of it is written directly.
  const RmPageState& page = pdev->page;
  if (page.store_kind == kRmStoreForColor &&
      (page.storing & (kRmStoreActive | kRmStorePage)) == (kRmStoreActive | kRmStorePage)) {
    const RmPageColour& colour = pdev->draw.colour;
    if (colour.state != 0 && !colour.set.collecting && RmFlushStoredPage(pdev) != 0) return Fail(pdev);
  }
  return 0;
}

int RmBeginPageSetup(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  if (pdev->flags & kRmPdevInPage) return 0;
  if (!Has(pdev, kRmJobStarted) || !Has(pdev, kRmJobStreamOpen)) pdev->flags |= kRmPdevPageStarted;
  // The first clip of every page is written anew (SetClipToPage first).
  RmResetRenderClip(pdev);
  pdev->draw.page_flags &= ~kRmPageDrawingSkipped;
  pdev->flags |= kRmPdevInPage;
  pdev->flags &= ~kRmPdevCarried;
  return 0;
}

int RmAbortJob(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || !Running(pdev)) return -1;
  pdev->page.job_state |= kRmJobAborted;
  if (pdev->stream && pdev->stream->printer) RmStreamClose(pdev->stream);
  pdev->page.job_state &= ~(kRmJobStarted | kRmJobStreamOpen);
  RmFreeJobState(pdev);
  return 0;
}

int RmEndJob(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev) || !Running(pdev)) return -1;
  if (!Has(pdev, kRmJobStreamOpen)) return 0;
  RmPageState& page = pdev->page;
  const JobAttributes& a = pdev->job_attributes;
  int result = 0;
  if (Has(pdev, kRmJobLogicalPageOpen)) {
    result |= Stamp(pdev, u"EndJob without EndPage");
    result |= RmEndLogicalPage(pdev);
    if (Has(pdev, kRmJobLogicalPageOpen)) return Fail(pdev);
  }
  if (Has(pdev, kRmJobSheetOpen)) {
    result |= Stamp(pdev, u"EndJob with left Nup");
    result |= RmEndPhysicalPage(pdev);
  }
  if (a.duplex == 2 && page.side_index == 1 && !a.booklet && (a.reverse_order || a.driver_collation) &&
      RmTrayAllowsPaperType(pdev, page.tray))
    result |= RmSkipDuplexBackFace(pdev, 1);
  if (pdev->fax_device) {
    result |= RmPrintTransmissions(pdev);
    result |= RmEndPageStore(pdev);
    if (pdev->stream) result |= RmStreamFlush(pdev->stream);
    return result != 0 ? Fail(pdev) : 0;
  }
  if (a.form_registration) {
    result |= RmEndFormJob(pdev);
    result |= RmEndPageStore(pdev);
    if (pdev->stream) result |= RmStreamFlush(pdev->stream);
    return result != 0 ? Fail(pdev) : 0;
  }
  // A hidden-watermark job goes into a temporary job file first.
  RmHvbJob& hvb = pdev->hvb;
  const bool watermark = a.hidden_watermark != 0;
  if (watermark) {
    hvb.job_file[0] = 0;
    if (!RmMakeTempFileName(hvb.job_file) || RmStreamOpenFile(pdev->stream, hvb.job_file) != 0) {
      if (hvb.job_file[0]) DeleteFileW(hvb.job_file);
      hvb.job_file[0] = 0;
      return Fail(pdev);
    }
  }
  if (a.deferred_job_start) result |= RmBeginJobStream(pdev);
  const bool storing = (page.storing & kRmStoreActive) != 0;
  if (storing) {
    result |= a.keep_pages ? RmReplayKeptPages(pdev) : a.booklet ? RmPrintBooklet(pdev) : 0;
    result |= RmEndPageStore(pdev);
  }
  // The back cover of a job whose pages were stored comes with their replay
  // (or not at all): only a job printed page by page adds it here.
  if (a.interposer_override_a && !storing) {
    if (a.form_overlay) RmResetGraphicsState(pdev);
    if (a.interposer_value_a == page.tray) {
      if (a.new_section_command)
        result |= RmXlComment(pdev, "QVSN=00");
      else if (RmNeedsBlankBackFace(pdev, kRmBlankAtJobEnd))
        result |= RmWriteBlankPage(pdev, page.tray);
    }
    result |= RmWriteBlankPage(pdev, a.interposer_value_a);
  }
  result |= RmEndJobStream(pdev);
  if (watermark) {
    result |= RmStreamCloseFile(pdev->stream);
    if (result == 0) result |= RmHvbOutputJob(pdev);
    DeleteFileW(hvb.job_file);
    hvb.job_file[0] = 0;
  }
  if (pdev->stream) result |= RmStreamFlush(pdev->stream);
  return result != 0 ? Fail(pdev) : 0;
}
