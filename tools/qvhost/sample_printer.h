// The host's printer: the sample driver installed in the spooler stand-in and
// one printer of it, as an administrator would set them up.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace qvhost {

struct SamplePrinter {
  std::u16string printer_name;
  std::u16string driver_name;
};

// Points the drive root at the host's own folder ($QV_DRIVE_ROOT, else
// ~/.cache/qvhost/drive, kept between runs so that caches survive), installs
// every file of the sample driver folder (but README.md and PostScript
// descriptions) as a dependent file of the driver and adds the printer.  The
// spooler stand-in lives in memory: every run sets the printer up anew.
bool SetUpSamplePrinter(SamplePrinter* printer, std::string* error);

// SetUpSamplePrinter, then the printer opened (null with a message on
// stderr when either fails).
HANDLE OpenSamplePrinter(SamplePrinter* printer);

std::string Narrow(const std::u16string& text);

}  // namespace qvhost
