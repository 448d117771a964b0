// The printer's status program: an outside program installed with the driver
// and named by the description ("*BidiEXE:"), started for the current printer.
// It finds what it needs in the "Printer Bidi" section of the printer's
// per-user key: the device's address and SNMP community, its data and device
// files, the help file and topic, the polling interval, and the number of open
// document property sheets of the printer.
#pragma once

#include <string>

#include "platform/wintypes.h"

namespace Qvpf {

class IShellSettings;

// A sub-key of the printer's per-user key.
struct PrinterUserSection {
  HANDLE printer = nullptr;
  std::u16string section;
};
inline constexpr char16_t kPrinterBidiSection[] = u"Printer Bidi";

// The text as one argument of a command line, in double quotes, read back
// unchanged by the system's command-line splitting (CommandLineToArgvW):
// a quote inside and the backslashes before it or before the closing quote
// are escaped.
std::u16string QuoteCommandLineArgument(const std::u16string& text);

class CBidiExe {
 public:
  CBidiExe() = default;
  virtual ~CBidiExe() = default;

  bool Initialize(IShellSettings& settings);
  // Starts the program with the printer's name quoted as one argument, and " -u" when
  // unattended; the program is not waited for.
  virtual bool Execute(bool unattended);

  const std::u16string& ProgramPath() const { return program_path_; }
  const std::u16string& PrinterName() const { return printer_name_; }

 private:
  HANDLE printer_ = nullptr;
  std::u16string printer_name_;
  std::u16string program_path_;
};

// Writes the values the status program reads into the section; false at the
// first that fails (what was written before stays).
bool WriteStatusProgramSettings(const PrinterUserSection& section, IShellSettings& settings);
// The count of open document sheets, "ReferenceCounter": plus one (an
// unreadable count is 0); minus one, never below 0 (false, nothing written).
bool IncrementReferenceCounter(const PrinterUserSection& section);
bool DecrementReferenceCounter(const PrinterUserSection& section);

}  // namespace Qvpf
