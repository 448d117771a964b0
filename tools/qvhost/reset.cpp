// qvhost reset: forgets what the sample printer kept between runs (its
// printer data, devmodes, forms and the user's registry, the favourites,
// watermarks and forms files); the next command starts on a fresh printer.
#include <cstdio>

#include "platform/paths.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/printer_state.h"
#include "tools/qvhost/sample_printer.h"

namespace {

int Reset(const qvhost::Args& args) {
  static const qvhost::CommandSpec kSpec = {
      "reset", "", "forgets the sample printer's kept state: the next command starts fresh", {}};
  qvhost::ParsedArgs parsed;
  if (int status = qvhost::ParseArgs(kSpec, args, &parsed); status != qvhost::kRun) return status;
  // The drive root as the other commands set it, without a printer.
  qvhost::PointDriveRoot();
  if (!qvhost::ResetPrinterState()) {
    std::fprintf(stderr, "qvhost reset: the kept files cannot all be removed\n");
    return 1;
  }
  std::printf("The sample printer starts fresh: nothing kept\n");
  return 0;
}

}  // namespace

namespace qvhost {
int ResetCommand(const Args& args) { return Reset(args); }
}  // namespace qvhost

