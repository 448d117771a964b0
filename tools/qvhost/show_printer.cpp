// show-printer: sets up the sample printer and shows what the framework sees
// of it: its printer data, its driver's dependent files and its identifier.
#include <cstdio>
#include <string>

#include "common/printer_data.h"
#include "common/printer_info.h"
#include "platform/spooler.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/sample_printer.h"

namespace qvhost {
namespace {

// Sets up the sample printer, opens it by name and uses that one handle for the driver name, the
// dependent files and the identifier, while the data dump goes by printer name. A setup or open
// failure ends the command with status 1 before the report starts. A missing identifier does not
// cut the report short, but it still makes the exit status 1.
int Run(const Args& args) {
  static const CommandSpec kSpec = {
      "show-printer", "", "sets up the sample printer and shows its data, dependent files and identifier", {}};
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, args, &parsed); status != kRun) return status;
  SamplePrinter sample;
  std::string error;
  if (!SetUpSamplePrinter(&sample, &error)) {
    std::fprintf(stderr, "qvhost: %s\n", error.c_str());
    return 1;
  }
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE printer = nullptr;
  // The call takes a non-const string pointer, hence the cast on the stored name.
  if (!OpenPrinterW(const_cast<LPWSTR>(sample.printer_name.c_str()), &printer, &defaults)) {
    std::fprintf(stderr, "qvhost: cannot open the printer\n");
    return 1;
  }
  std::printf("Printer \"%s\"\n", Narrow(sample.printer_name).c_str());
  std::printf("Driver \"%s\"\n", Narrow(Qvpf::GetPrinterDriverName(printer)).c_str());

  std::printf("\nDependent files:\n");
  Qvpf::CDriverInfo3 info(printer);
  for (const auto& file : info.DependentFiles()) std::printf("  %s\n", Narrow(file).c_str());

  std::u16string id;
  // The result is kept rather than acted on here, so the printer data is still dumped when there
  // is no identifier.
  bool have_id = Qvpf::GetPrinterId(printer, &id);
  std::printf("\nPrinter identifier (GetPrinterId): %s\n", have_id ? Narrow(id).c_str() : "(none)");

  std::printf("\nPrinter data:\n%s", plat::spooler::DumpPrinterData(sample.printer_name).c_str());
  ClosePrinter(printer);
  return have_id ? 0 : 1;
}

}  // namespace

int ShowPrinterCommand(const Args& args) { return Run(args); }

}  // namespace qvhost
