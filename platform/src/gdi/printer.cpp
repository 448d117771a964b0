// Printer contexts: documents and pages captured as one spooler job, the
// escapes recorded, and the hook through which the printing system's other
// callers (the plug-ins) are reached.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/spooler.h"

namespace plat::gdi {

struct PrinterJob {
  PrinterContextRecord record;
  HANDLE spooler = nullptr;  // the printer handle of the running document
  bool in_page = false;
  // The last page ended: its pixels, or, while nothing has asked for the
  // pixels of a page nothing was drawn on, none yet and the page's size.
  std::shared_ptr<Raster> last_page;
  int blank_width = 0;
  int blank_height = 0;
};

namespace {

constexpr std::int64_t kMaxPagePixels = 64ll << 20;

struct PrintState {
  std::vector<std::shared_ptr<PrinterJob>> jobs;  // every printer context, in creation order
  std::shared_ptr<PrintHook> hook;
};

PrintState& Print() {
  static auto* state = new PrintState;
  return *state;
}

ResetRegistration reset_printing("gdi.printing", ResetRank::kGraphics, [] {
  std::vector<std::shared_ptr<PrinterJob>> old;
  {
    State& s = GetState();
    Lock lock(s.mutex);
    old.swap(Print().jobs);
    Print().hook.reset();
  }
  for (auto& job : old)
    if (job->spooler) ClosePrinter(job->spooler);
});

std::shared_ptr<PrintHook> Hook() { return Print().hook; }

// The context's job record, made on first use.
PrinterJob& JobOf(Dc& dc, HDC handle) {
  if (!dc.job) {
    dc.job = std::make_shared<PrinterJob>();
    dc.job->record.dc = handle;
    dc.job->record.printer = dc.printer;
    dc.job->record.information_only = dc.info_only;
    dc.job->record.devmode = dc.whole_devmode;
    Print().jobs.push_back(dc.job);
  }
  return *dc.job;
}

std::shared_ptr<Dc> PrinterDc(HDC dc) {
  auto d = FindDc(dc);
  if (!d || d->kind != DcKind::Printer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return d;
}

void EndJob(PrinterJob& job, bool abort) {
  if (!job.spooler) return;
  if (abort)
    AbortPrinter(job.spooler);
  else
    EndDocPrinter(job.spooler);
  ClosePrinter(job.spooler);
  job.spooler = nullptr;
  if (abort) job.record.aborted = true;
  else job.record.ended = true;
}

bool PageFits(const Dc& dc) {
  return std::int64_t(dc.page_width) * dc.page_height <= kMaxPagePixels && dc.page_width > 0 && dc.page_height > 0;
}

// The last page's pixels, a white page made now when nothing was drawn on it.
std::shared_ptr<Raster> LastPage(PrinterJob& job) {
  if (!job.last_page && job.blank_width > 0) {
    job.last_page = std::make_shared<Raster>(job.blank_width, job.blank_height);
    job.blank_width = job.blank_height = 0;
  }
  return job.last_page;
}

// Ends the open page: counted, kept as the last page.  A page nothing was
// drawn on gets its white pixels only when they are read.
void ClosePage(Dc& dc) {
  PrinterJob& job = *dc.job;
  EndPagePrinter(job.spooler);
  job.in_page = false;
  job.record.pages += 1;
  job.blank_width = job.blank_height = 0;
  if (dc.page) {
    job.last_page = dc.page;
  } else if (PageFits(dc)) {
    job.last_page.reset();
    job.blank_width = dc.page_width;
    job.blank_height = dc.page_height;
  } else {
    job.last_page = std::make_shared<Raster>();
  }
  dc.page.reset();
}

// The page the hook is given at a page's end: none when it does not read pages.
std::shared_ptr<Raster> PageForHook(PrinterJob& job, const std::shared_ptr<PrintHook>& hook) {
  return hook && hook->ReadsPages() ? LastPage(job) : nullptr;
}

const Raster& PageOrEmpty(const std::shared_ptr<Raster>& page) {
  static const Raster* const empty = new Raster();
  return page ? *page : *empty;
}

}  // namespace

void PrinterContextCreated(Dc& dc, HDC handle) {
  std::shared_ptr<PrintHook> hook;
  {
    State& s = GetState();
    Lock lock(s.mutex);
    JobOf(dc, handle);
    hook = Hook();
  }
  const DEVMODEW* devmode =
      dc.whole_devmode.empty() ? &dc.devmode : reinterpret_cast<const DEVMODEW*>(dc.whole_devmode.data());
  if (hook) hook->OnCreateDc(handle, dc.printer, devmode);
}

void PrinterDcDeleted(Dc& dc) {
  if (!dc.job) return;
  PrinterJob& job = *dc.job;
  // A context deleted inside a document loses the document.
  EndJob(job, true);
  job.record.deleted = true;
  dc.page.reset();
  if (auto hook = Hook()) hook->OnDeleteDc(job.record.dc);
}

std::vector<PrinterContextRecord> PrinterContexts() {
  State& s = GetState();
  Lock lock(s.mutex);
  std::vector<PrinterContextRecord> out;
  for (const auto& job : Print().jobs) out.push_back(job->record);
  return out;
}

void ForgetDeletedPrinterContexts() {
  State& s = GetState();
  Lock lock(s.mutex);
  auto& jobs = Print().jobs;
  std::erase_if(jobs, [](const std::shared_ptr<PrinterJob>& job) { return job->record.deleted && !job->spooler; });
}

const Raster* LastPrintedPage(HDC dc) {
  State& s = GetState();
  Lock lock(s.mutex);
  for (const auto& job : Print().jobs)
    if (job->record.dc == dc) return LastPage(*job).get();
  return nullptr;
}

Raster* PrinterPage(Dc& dc) {
  // The page's pixels are made white at the first drawing on it.
  if (!dc.page && dc.job && dc.job->in_page && PageFits(dc))
    dc.page = std::make_shared<Raster>(dc.page_width, dc.page_height);
  return dc.page.get();
}

void SetPrintHook(std::shared_ptr<PrintHook> hook) {
  State& s = GetState();
  Lock lock(s.mutex);
  Print().hook = std::move(hook);
}

}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

int StartDocW(HDC dc, const DOCINFOW* doc) {
  std::shared_ptr<PrintHook> hook;
  DWORD job_id = 0;
  {
    State& s = GetState();
    Lock lock(s.mutex);
    auto d = PrinterDc(dc);
    if (!d || !doc || d->info_only) {
      if (d) SetLastError(ERROR_INVALID_PARAMETER);
      return SP_ERROR;
    }
    PrinterJob& job = JobOf(*d, dc);
    if (job.spooler) {
      SetLastError(ERROR_INVALID_PARAMETER);  // a document is running already
      return SP_ERROR;
    }
    std::u16string name(d->printer);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return SP_ERROR;
    std::u16string doc_name = doc->lpszDocName ? doc->lpszDocName : u"";
    std::u16string output = doc->lpszOutput ? doc->lpszOutput : u"";
    std::u16string datatype = doc->lpszDatatype ? doc->lpszDatatype : u"RAW";
    // "emf" asks GDI for EMF spooling: the job is spooled as the EMF datatype.
    if (datatype.size() == 3 && (datatype[0] | 0x20) == u'e' && (datatype[1] | 0x20) == u'm' &&
        (datatype[2] | 0x20) == u'f')
      datatype = u"NT EMF 1.008";
    DOC_INFO_1W info{doc_name.data(), output.empty() ? nullptr : output.data(), datatype.data()};
    job_id = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
    if (job_id == 0) {
      ClosePrinter(printer);
      return SP_ERROR;
    }
    job.spooler = printer;
    job.record.document = doc_name;
    job.record.job_id = job_id;
    job.record.pages = 0;
    job.record.ended = job.record.aborted = false;
    hook = Hook();
  }
  if (hook) hook->OnStartDoc(dc, *doc, job_id);
  return static_cast<int>(job_id);
}

int StartPage(HDC dc) {
  std::shared_ptr<PrintHook> hook;
  {
    State& s = GetState();
    Lock lock(s.mutex);
    auto d = PrinterDc(dc);
    if (!d || !d->job || !d->job->spooler || d->job->in_page) return SP_ERROR;
    if (!StartPagePrinter(d->job->spooler)) return SP_ERROR;
    d->job->in_page = true;
    d->page.reset();  // made at the first drawing on the page
    hook = Hook();
  }
  if (hook) hook->OnStartPage(dc);
  return 1;
}

int EndPage(HDC dc) {
  std::shared_ptr<PrintHook> hook;
  std::shared_ptr<Raster> page;
  {
    State& s = GetState();
    Lock lock(s.mutex);
    auto d = PrinterDc(dc);
    if (!d || !d->job || !d->job->in_page) return SP_ERROR;
    ClosePage(*d);
    hook = Hook();
    page = PageForHook(*d->job, hook);
  }
  if (hook) hook->OnEndPage(dc, PageOrEmpty(page));
  return 1;
}

int EndDoc(HDC dc) {
  std::shared_ptr<PrintHook> hook;
  std::shared_ptr<Raster> open_page;
  bool page_was_open = false;
  {
    State& s = GetState();
    Lock lock(s.mutex);
    auto d = PrinterDc(dc);
    if (!d || !d->job || !d->job->spooler) return SP_ERROR;
    hook = Hook();
    if (d->job->in_page) {  // a page left open is ended first
      ClosePage(*d);
      open_page = PageForHook(*d->job, hook);
      page_was_open = true;
    }
    EndJob(*d->job, false);
  }
  if (hook && page_was_open) hook->OnEndPage(dc, PageOrEmpty(open_page));
  if (hook) hook->OnEndDoc(dc);
  return 1;
}

int AbortDoc(HDC dc) {
  std::shared_ptr<PrintHook> hook;
  {
    State& s = GetState();
    Lock lock(s.mutex);
    auto d = PrinterDc(dc);
    if (!d || !d->job || !d->job->spooler) return SP_ERROR;
    d->job->in_page = false;
    d->page.reset();
    EndJob(*d->job, true);
    hook = Hook();
  }
  if (hook) hook->OnAbortDoc(dc);
  return 1;
}

// QUERYESCSUPPORT answers for itself, PASSTHROUGH and what the hook
// answers; PASSTHROUGH (a WORD count, then the bytes) writes into the running
// document.  Every escape is recorded.  Other contexts than printer ones
// support no escape (0).
int ExtEscape(HDC dc, int escape, int input_size, LPCSTR input, int output_size, LPSTR output) {
  std::shared_ptr<PrintHook> hook;
  std::shared_ptr<PrinterJob> job;
  std::size_t entry = 0;
  std::vector<BYTE> in;
  // The escape's record gets the answer once it is known.
  auto answer = [&](int result) {
    State& s = GetState();
    Lock lock(s.mutex);
    if (job && entry < job->record.escapes.size()) job->record.escapes[entry].result = result;
    return result;
  };
  {
    State& s = GetState();
    Lock lock(s.mutex);
    auto d = FindDc(dc);
    if (!d) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    if (d->kind != DcKind::Printer) return 0;
    if (input_size < 0 || (input_size > 0 && !input)) return SP_ERROR;
    in.assign(reinterpret_cast<const BYTE*>(input), reinterpret_cast<const BYTE*>(input) + input_size);
    JobOf(*d, dc);
    job = d->job;
    const int out_size = output && output_size > 0 ? output_size : 0;
    job->record.escapes.push_back({escape, in, job->in_page ? job->record.pages + 1 : 0, out_size, 0});
    entry = job->record.escapes.size() - 1;
    if (escape == PASSTHROUGH) {
      if (!job->spooler || in.size() < 2) {
        job->record.escapes[entry].result = SP_ERROR;
        return SP_ERROR;
      }
      WORD count = static_cast<WORD>(in[0] | (in[1] << 8));
      if (count > in.size() - 2) {
        job->record.escapes[entry].result = SP_ERROR;
        return SP_ERROR;
      }
      DWORD written = 0;
      const int result =
          WritePrinter(job->spooler, in.data() + 2, count, &written) ? static_cast<int>(written) : SP_ERROR;
      job->record.escapes[entry].result = result;
      return result;
    }
    hook = Hook();
    if (escape == QUERYESCSUPPORT) {
      if (in.size() < 4) return 0;
      DWORD asked;
      std::memcpy(&asked, in.data(), 4);
      if (asked == QUERYESCSUPPORT || asked == PASSTHROUGH) {
        job->record.escapes[entry].result = 1;
        return 1;
      }
    }
  }
  if (!hook) return 0;
  std::vector<BYTE> out;
  if (output && output_size > 0) out.assign(output, output + output_size);
  std::optional<int> result = hook->OnEscape(dc, escape, in, &out);
  if (!result) return 0;
  if (output && output_size > 0 && !out.empty())
    std::memcpy(output, out.data(), std::min<std::size_t>(out.size(), std::size_t(output_size)));
  return answer(*result);
}

}  // extern "C"
