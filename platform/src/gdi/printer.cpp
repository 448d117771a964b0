// Printer contexts: documents and pages captured as one spooler job.
#include "gdi_internal.h"

namespace plat::gdi {

struct PrinterJob {};

void PrinterDcDeleted(Dc& /*dc*/) {}

}  // namespace plat::gdi
