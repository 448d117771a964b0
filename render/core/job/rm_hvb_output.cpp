/*
 * Turns a finished temporary job file into the marked, spooled outputs of a hidden-watermark job.
 * RmHvbOutputJob obtains a library handle, RmHvbSetSettings passes it the job's settings and
 * learns the number of outputs, and RmHvbSpoolOutputs has one output at a time marked into a
 * shared temporary file and copied into the printer stream. The settings must be accepted before
 * marking starts, and the handle is released whether or not the steps in between succeed.
 */
#include "render/core/job/rm_hvb_output.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/memory.h"
#include "render/core/page/rm_stored_pages.h"
#include "render/core/rm_base.h"
#include "render/core/rm_output.h"
#include "render/core/rm_settings.h"
#include "render/core/stream/rm_stream.h"

namespace {

constexpr WORD kIdModelName = 259;

std::u16string PrinterName(RmPDEV* pdev) {
  PRINTER_INFO_5W* info = RmGetPrinterInfo5(pdev->printer);
  if (!info) return {};
  std::u16string name = info->pPrinterName ? info->pPrinterName : u"";
  GlobalFree(info);
  return name;
}

std::string Ansi(const WCHAR* text) {
  char* ansi = RmWideToAnsiNew(text);
  if (!ansi) return {};
  std::string out = ansi;
  RmFree(ansi);
  return out;
}

// One output: marked into the output file, then copied into its spool job.
int SpoolOutput(RmPDEV* pdev, IRmHvbLibrary* library, void* handle, int number, const std::string& job_file,
                const WCHAR* output_file, std::vector<BYTE>& buffer) {
  const RmHvbJob& job = pdev->hvb;
  char client[65] = {};
  // From the second output on, the mark also carries the client id if the library can give one;
  // the 65 zeroed bytes keep a 64-byte id terminated.
  const bool with_client = number >= 2 && library->GetJobClientId(client);
  const std::string output = Ansi(output_file);
  if (job_file.empty() || output.empty()) return -1;
  if (!library->AddMark(handle, job_file.c_str(), output.c_str(), with_client ? client : nullptr, number)) return -1;
  HANDLE file = CreateFileW(output_file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  HANDLE spool = nullptr;
  int result = 0;
  // A single output is written as the job's own and leaves spool null; with more, a stream is
  // opened for this output.
  if (job.expected_outputs != 1 && RmOpenFileStream(pdev, pdev->document_name, &spool) != 0) result = -1;
  while (result == 0) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), kRmHvbCopyBuffer, &read, nullptr)) {
      result = -1;
      break;
    }
    if (read > 0 && RmStreamWriteRaw(pdev, read, buffer.data()) != static_cast<int>(read)) result = -1;
    // A read shorter than the buffer ends the copy: 70000 bytes come as 32768, 32768 and 4464. A
    // file of exactly 32768 bytes takes a second, empty read, which writes nothing.
    if (read < kRmHvbCopyBuffer) break;
  }
  if (RmClosePrinterStream(pdev, spool) != 0) result = -1;
  CloseHandle(file);
  return result;
}

}  // namespace

int RmHvbSetSettings(RmPDEV* pdev, void* handle, int* outputs) {
  if (!RmIsValidPdev(pdev) || !pdev->hvb.library || !handle || !outputs) return -1;
  IRmHvbLibrary* library = pdev->hvb.library;
  // The interaction data an escape stored, else the document's.
  const RmPrivateEscapeState& s = pdev->private_escapes;
  // Pointer and size are switched together, so one source's data is not paired with the other's
  // length.
  const bool by_escape = s.hvb_block && s.hvb_size;
  const BYTE* interaction = by_escape ? s.hvb_block : pdev->hvb.interaction;
  const DWORD interaction_size = by_escape ? s.hvb_size : pdev->hvb.interaction_size;
  if (!library->SetHvbSettings(handle, pdev->hvb.settings, pdev->hvb.settings_size, interaction, interaction_size))
    return -1;
  const int count = library->GetNumOfOutputs(handle);
  if (count == -1) return -1;
  *outputs = count;
  // The count must match what the job expects; negatives are refused before the cast, which would
  // turn them into huge numbers.
  if (count < 0 || static_cast<DWORD>(count) != pdev->hvb.expected_outputs) return -1;
  if (!library->SetDriverSettings(handle)) return -1;
  return library->SetJobInfo(handle) ? 0 : -1;
}

int RmHvbSpoolOutputs(RmPDEV* pdev, void* handle, int library_outputs) {
  if (!RmIsValidPdev(pdev) || !pdev->hvb.library || !handle) return -1;
  WCHAR output_file[MAX_PATH + 1] = {};
  if (!RmMakeTempFileName(output_file)) return -1;
  const std::string job_file = Ansi(pdev->hvb.job_file);
  std::vector<BYTE> buffer(kRmHvbCopyBuffer);
  int result = 0;
  for (DWORD number = 1; number <= pdev->hvb.expected_outputs; ++number) {
    if (static_cast<int>(number) > library_outputs ||
        SpoolOutput(pdev, pdev->hvb.library, handle, static_cast<int>(number), job_file, output_file, buffer) != 0) {
      result = -1;
      break;
    }
  }
  DeleteFileW(output_file);
  return result;
}

int RmHvbOutputJob(RmPDEV* pdev) {
  if (!RmIsValidPdev(pdev)) return -1;
  RmHvbJob& job = pdev->hvb;
  IRmHvbLibrary* library = job.library;
  if (!library || !job.job_file[0] || job.expected_outputs == 0) return -1;
  if (!library->CopyJobOwnerInfo()) return -1;
  const WCHAR* model = RmGetSettingText(pdev, kIdModelName);
  const bool has_model = model && model[0];
  void* handle = nullptr;
  // Without a model name the enabled check is skipped and the handle is made with an empty model.
  if (!has_model || library->IsModelEnabled(model)) {
    const std::u16string printer = PrinterName(pdev);
    handle = library->CreateHandle(printer.c_str(), has_model ? model : u"");
  }
  if (!handle) return -1;
  int outputs = 0;
  int result = RmHvbSetSettings(pdev, handle, &outputs);
  if (result == 0) result = RmHvbSpoolOutputs(pdev, handle, outputs);
  // A failed release turns the whole step into a failure, even though the outputs may already be
  // spooled.
  if (library->ReleaseHandle(handle) == 0) result = -1;
  return result;
}
