// Print jobs: documents, pages, the bytes written, and the job records.
#include <algorithm>

#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/timeapi.h"
#include "spooler_internal.h"

namespace plat::spooler {
namespace detail {

// Carries a document from StartDocPrinterW through page and write calls to its end, and lets
// callers list, query, reorder and cancel jobs. A handle's job_id names its open document, with 0
// for none; the record sits in the shared State, and the printer's queue holds just ids in order.
// Finishing a document marks it printed and leaves it queued, while removal takes the id out of
// the queue but keeps the flagged record. Exported calls lock the State mutex once, and the
// helpers expect it held, because one thread cannot lock a std::mutex twice.
void RemoveJob(JobRecord& job) {
  job.job.removed = true;
  auto& queue = job.printer->queue;
  queue.erase(std::remove(queue.begin(), queue.end(), job.job.id), queue.end());
}

// Ends the document for each handle that refers to it and writes the collected bytes to the output
// file, if one was named. The id stays in the printer's queue, so a finished job still shows in
// EnumJobsW.
void FinishJob(JobRecord& job) {
  job.job.ended = true;
  // Drops just the spooling bit and keeps the others: paused and spooling (0x1 | 0x8) becomes
  // paused and printed (0x1 | 0x80).
  job.job.status = (job.job.status & ~static_cast<DWORD>(JOB_STATUS_SPOOLING)) | JOB_STATUS_PRINTED;
  for (auto& [value, handle] : S().handles)
    if (handle.job_id == job.job.id) handle.job_id = 0;
  if (!job.job.output_file.empty()) {
    // CREATE_ALWAYS empties an existing file, so a document without bytes leaves an empty file.
    // The State mutex stays held during this file work.
    HANDLE file = CreateFileW(job.job.output_file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      if (!job.job.bytes.empty())
        WriteFile(file, job.job.bytes.data(), static_cast<DWORD>(job.job.bytes.size()), &written, nullptr);
      CloseHandle(file);
    } else {
      // The job remains ended and printed; the error bit is added beside those.
      job.job.status |= JOB_STATUS_ERROR;
    }
  }
}

}  // namespace detail

namespace {

using namespace detail;

// The document open on a printer handle.
JobRecord* OpenJob(HANDLE printer, DWORD* error) {
  HandleRecord* h = FindPrinterHandle(printer, error);
  if (!h) return nullptr;
  // A removed job's record can still be found, so the flag must be tested as well as null. Both
  // cases count as having no document started.
  JobRecord* job = h->job_id ? FindJobRecord(h->job_id) : nullptr;
  if (!job || job->job.removed) {
    *error = ERROR_SPL_NO_STARTDOC;
    return nullptr;
  }
  return job;
}

// A live job of the handle's printer.
JobRecord* JobOf(const HandleRecord& h, DWORD job_id) {
  JobRecord* job = FindJobRecord(job_id);
  // Comparing printers keeps a handle from reaching another printer's job by its id.
  if (!job || job->job.removed || job->printer != h.printer) return nullptr;
  return job;
}

// Gives the 1-based place in the queue, or 0 when the id is not queued. In a queue of 7, 9, 12,
// job 9 is found at index 1 and gets position 2.
DWORD PositionOf(const JobRecord& job) {
  const auto& queue = job.printer->queue;
  auto it = std::find(queue.begin(), queue.end(), job.job.id);
  return it == queue.end() ? 0 : static_cast<DWORD>(it - queue.begin() + 1);
}

// Packs the strings first and then puts the finished structure at offset, so GetJobW (offset 0)
// and each entry of EnumJobsW share it.
void FillJob1(const JobRecord& job, Packer& packer, std::size_t offset) {
  JOB_INFO_1W info{};
  info.JobId = job.job.id;
  // This is the printer's present name; the name kept in the job is the one it had when the
  // document started.
  info.pPrinterName = packer.Str(job.printer->spec.name);
  info.pMachineName = packer.Str(job.machine);
  info.pUserName = packer.Str(job.job.user);
  info.pDocument = packer.Str(job.job.document);
  info.pDatatype = packer.Str(job.job.datatype);
  info.pStatus = nullptr;
  info.Status = job.job.status;
  info.Priority = job.priority;
  info.Position = PositionOf(job);
  info.TotalPages = job.job.pages;
  // Pages count as printed all at once, when the document ends.
  info.PagesPrinted = job.job.ended ? job.job.pages : 0;
  info.Submitted = job.submitted;
  PutStruct(packer, offset, info);
}

// Pause, resume and restart change status bits alone; WritePrinter does not look at them. Cancel
// and delete both remove the job from the queue.
DWORD ApplyJobCommand(JobRecord& job, DWORD command) {
  switch (command) {
    case 0:
      return ERROR_SUCCESS;
    case JOB_CONTROL_PAUSE:
      job.job.status |= JOB_STATUS_PAUSED;
      return ERROR_SUCCESS;
    case JOB_CONTROL_RESUME:
      job.job.status &= ~static_cast<DWORD>(JOB_STATUS_PAUSED);
      return ERROR_SUCCESS;
    case JOB_CONTROL_RESTART:
      job.job.status |= JOB_STATUS_RESTART;
      return ERROR_SUCCESS;
    case JOB_CONTROL_CANCEL:
    case JOB_CONTROL_DELETE:
      RemoveJob(job);
      return ERROR_SUCCESS;
    case JOB_CONTROL_SENT_TO_PRINTER:
    case JOB_CONTROL_LAST_PAGE_EJECTED:
      return ERROR_SUCCESS;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

}  // namespace

// Returns copies that stay valid after the lock is released. An empty name selects every job, and
// removed jobs are included with their flag set.
std::vector<Job> Jobs(std::u16string_view printer) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<Job> out;
  for (const auto& job : s.jobs)
    if (printer.empty() || EqualsNoCase(job.job.printer, printer)) out.push_back(job.job);
  return out;
}

std::optional<Job> FindJob(DWORD job_id) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (const JobRecord* job = FindJobRecord(job_id)) return job->job;
  return std::nullopt;
}

// The limit is compared with the bytes of each document, not with a total for the printer. Passing
// nullopt lifts it, and an unknown printer is ignored.
void FailWritesAfter(std::u16string_view printer, std::optional<std::size_t> bytes) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (PrinterPtr p = FindPrinter(printer)) p->write_limit = bytes;
}

// Calls are numbered from 1 within each job, and the entry stays for later jobs too. A nullopt
// makes that call fail with nothing stored; a number makes it store at most that many bytes.
void FailWriteCall(std::u16string_view printer, std::size_t call, std::optional<DWORD> written) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (PrinterPtr p = FindPrinter(printer)) p->write_faults[call] = written;
}

}  // namespace plat::spooler

using namespace plat::spooler;
using namespace plat::spooler::detail;

extern "C" {

DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE doc_info) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  DWORD error = 0;
  HandleRecord* h = FindPrinterHandle(printer, &error);
  if (!h) return Fail(error);
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!doc_info) return Fail(ERROR_INVALID_PARAMETER);
  // One handle holds one open document at a time.
  if (h->job_id) return Fail(ERROR_INVALID_PRINTER_STATE);
  DOC_INFO_1W info;
  std::memcpy(&info, doc_info, sizeof(info));
  // The document's own datatype wins, then the one given when the handle was opened, then RAW. An
  // empty string counts as not given.
  std::u16string datatype = info.pDatatype && *info.pDatatype ? std::u16string(info.pDatatype)
                            : !h->datatype.empty()            ? h->datatype
                                                              : std::u16string(u"RAW");
  if (!IsKnownDatatype(datatype)) return Fail(ERROR_INVALID_DATATYPE);
  JobRecord job;
  // The id is taken after all checks, so a refused call uses none up.
  job.job.id = s.next_job_id++;
  job.job.printer = h->printer->spec.name;
  job.job.document = info.pDocName ? info.pDocName : u"";
  job.job.datatype = datatype;
  job.job.user = CurrentUser();
  job.job.output_file = info.pOutputFile ? info.pOutputFile : u"";
  job.job.status = JOB_STATUS_SPOOLING;
  job.printer = h->printer;
  job.machine = MachineName();
  // A printer default of 0 means unset and gives DEF_PRIORITY.
  job.priority = h->printer->default_priority ? h->printer->default_priority : DEF_PRIORITY;
  GetSystemTime(&job.submitted);
  h->job_id = job.job.id;
  h->printer->queue.push_back(job.job.id);
  s.jobs.push_back(std::move(job));
  return h->job_id;
}

BOOL StartPagePrinter(HANDLE printer) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  DWORD error = 0;
  JobRecord* job = OpenJob(printer, &error);
  if (!job) return Fail(error);
  ++job->job.pages;
  return TRUE;
}

BOOL EndPagePrinter(HANDLE printer) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  DWORD error = 0;
  // Ending a page changes nothing; it just requires an open document.
  if (!OpenJob(printer, &error)) return Fail(error);
  return TRUE;
}

BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD size, LPDWORD written) {
  if (written) *written = 0;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  DWORD error = 0;
  JobRecord* job = OpenJob(printer, &error);
  if (!job) return Fail(error);
  if (!buffer && size) return Fail(ERROR_INVALID_PARAMETER);
  const BYTE* bytes = static_cast<const BYTE*>(buffer);
  // Recorded before the fault lookup, so the vector's size is the number of the current call: the
  // first write looks up key 1.
  job->job.write_calls.push_back(size);
  const auto fault = job->printer->write_faults.find(job->job.write_calls.size());
  if (fault != job->printer->write_faults.end() && !fault->second) return Fail(ERROR_WRITE_FAULT);
  std::size_t take = size;
  if (fault != job->printer->write_faults.end()) take = std::min<std::size_t>(size, *fault->second);
  auto& limit = job->printer->write_limit;
  // The room left is clamped to 0 to keep the unsigned subtraction from wrapping. With a limit of
  // 100 and 90 bytes stored, a write of 25 takes 10; with 100 stored it takes 0.
  if (limit) take = std::min<std::size_t>(take, *limit > job->job.bytes.size() ? *limit - job->job.bytes.size() : 0);
  if (take) job->job.bytes.insert(job->job.bytes.end(), bytes, bytes + take);
  if (written) *written = static_cast<DWORD>(take);
  // The bytes that fit are already stored and reported in written when this fails. Without a
  // limit, a write shortened by a fault entry returns TRUE, so callers must compare written with
  // size.
  if (limit && take < size) return Fail(ERROR_DISK_FULL);
  return TRUE;
}

BOOL EndDocPrinter(HANDLE printer) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  DWORD error = 0;
  JobRecord* job = OpenJob(printer, &error);
  if (!job) return Fail(error);
  FinishJob(*job);
  return TRUE;
}

BOOL AbortPrinter(HANDLE printer) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  DWORD error = 0;
  JobRecord* job = OpenJob(printer, &error);
  if (!job) return Fail(error);
  RemoveJob(*job);
  // RemoveJob leaves the record in place, so job is still valid here. Clearing the handles lets
  // them start a new document.
  for (auto& [value, handle] : s.handles)
    if (handle.job_id == job->job.id) handle.job_id = 0;
  return TRUE;
}

BOOL GetJobW(HANDLE printer, DWORD job_id, DWORD level, LPBYTE buffer, DWORD buffer_size, LPDWORD needed) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  DWORD error = 0;
  HandleRecord* h = FindPrinterHandle(printer, &error);
  if (!h) return Fail(error);
  JobRecord* job = JobOf(*h, job_id);
  if (!job) return Fail(ERROR_INVALID_PARAMETER);
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  return PackInto(
      sizeof(JOB_INFO_1W), [&](Packer& packer) { FillJob1(*job, packer, 0); }, buffer, buffer_size, needed);
}

BOOL SetJobW(HANDLE printer, DWORD job_id, DWORD level, LPBYTE info, DWORD command) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  DWORD error = 0;
  HandleRecord* h = FindPrinterHandle(printer, &error);
  if (!h) return Fail(error);
  JobRecord* job = JobOf(*h, job_id);
  if (!job) return Fail(ERROR_INVALID_PARAMETER);
  // Users may change their own jobs; other jobs need an administering handle.
  if (!plat::EqualsNoCase(job->job.user, CurrentUser()) && !CanAdminister(*h)) return Fail(ERROR_ACCESS_DENIED);
  if (level == 1) {
    if (!info) return Fail(ERROR_INVALID_PARAMETER);
    JOB_INFO_1W fields;
    std::memcpy(&fields, info, sizeof(fields));
    // Priority and position are both checked before either field is stored, so a refused value
    // leaves the job unchanged.
    if (fields.Priority != NO_PRIORITY && (fields.Priority < MIN_PRIORITY || fields.Priority > MAX_PRIORITY))
      return Fail(ERROR_INVALID_PRIORITY);
    auto& queue = job->printer->queue;
    if (fields.Position != JOB_POSITION_UNSPECIFIED && fields.Position > queue.size())
      return Fail(ERROR_INVALID_PARAMETER);
    if (fields.Priority != NO_PRIORITY) job->priority = fields.Priority;
    if (fields.pDocument) job->job.document = fields.pDocument;
    if (fields.Position != JOB_POSITION_UNSPECIFIED) {
      // Position counts from 1 in the finished queue. Moving job 6 to position 1 in 4, 5, 6 leaves
      // 4, 5 and then gives 6, 4, 5. A position equal to the old queue size inserts at the end of
      // the shortened queue, which is still in range.
      queue.erase(std::remove(queue.begin(), queue.end(), job_id), queue.end());
      queue.insert(queue.begin() + (fields.Position - 1), job_id);
    }
  } else if (level != 0) {
    return Fail(ERROR_INVALID_LEVEL);
  }
  if (DWORD err = ApplyJobCommand(*job, command)) return Fail(err);
  return TRUE;
}

BOOL EnumJobsW(HANDLE printer, DWORD first_job, DWORD count, DWORD level, LPBYTE buffer, DWORD buffer_size,
               LPDWORD needed, LPDWORD returned) {
  if (!returned || !needed) return Fail(ERROR_INVALID_PARAMETER);
  *returned = 0;
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  DWORD error = 0;
  HandleRecord* h = FindPrinterHandle(printer, &error);
  if (!h) return Fail(error);
  if (level != 1) return Fail(ERROR_INVALID_LEVEL);
  std::vector<const JobRecord*> list;
  const auto& queue = h->printer->queue;
  // first_job is a 0-based index, not an id. With 5 queued jobs, first_job 3 and count 10 give 2
  // entries; a start past the end gives an empty list.
  for (std::size_t i = first_job; i < queue.size() && list.size() < count; ++i) list.push_back(FindJobRecord(queue[i]));
  BOOL ok = PackInto(
      list.size() * sizeof(JOB_INFO_1W),
      [&](Packer& packer) {
        for (std::size_t i = 0; i < list.size(); ++i) FillJob1(*list[i], packer, i * sizeof(JOB_INFO_1W));
      },
      buffer, buffer_size, needed);
  if (ok) *returned = static_cast<DWORD>(list.size());
  return ok;
}

}  // extern "C"
