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
  std::shared_ptr<Raster> last_page;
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
  if (abort)
    job.record.aborted = true;
  else
    job.record.ended = true;
}

// Ends the open page: counted, kept as the last page; the page it was.
std::shared_ptr<Raster> ClosePage(Dc& dc) {
  PrinterJob& job = *dc.job;
  EndPagePrinter(job.spooler);
  job.in_page = false;
  job.record.pages += 1;
  job.last_page = dc.page ? dc.page : std::make_shared<Raster>();
  dc.page.reset();
  return job.last_page;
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
  if (hook) hook->OnCreateDc(handle, dc.printer, &dc.devmode);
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

const Raster* LastPrintedPage(HDC dc) {
  State& s = GetState();
  Lock lock(s.mutex);
  for (const auto& job : Print().jobs)
    if (job->record.dc == dc) return job->last_page.get();
  return nullptr;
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
    if (std::int64_t(d->page_width) * d->page_height <= kMaxPagePixels && d->page_width > 0 && d->page_height > 0)
      d->page = std::make_shared<Raster>(d->page_width, d->page_height);
    else
      d->page.reset();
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
    page = ClosePage(*d);
    hook = Hook();
  }
  if (hook) hook->OnEndPage(dc, *page);
  return 1;
}

int EndDoc(HDC dc) {
  std::shared_ptr<PrintHook> hook;
  std::shared_ptr<Raster> open_page;
  {
    State& s = GetState();
    Lock lock(s.mutex);
    auto d = PrinterDc(dc);
    if (!d || !d->job || !d->job->spooler) return SP_ERROR;
    if (d->job->in_page) open_page = ClosePage(*d);  // a page left open is ended first
    EndJob(*d->job, false);
    hook = Hook();
  }
  if (hook && open_page) hook->OnEndPage(dc, *open_page);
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
