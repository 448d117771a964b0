/*
 * Starts the printer's status program and writes the per-user registry values it reads.
 * CBidiExe::Initialize collects the printer name and the program's path, and Execute turns them
 * into a command line, so Initialize has to succeed first. WriteStatusProgramSettings and the two
 * counter functions need no CBidiExe; they work on a PrinterUserSection alone. Failure is reported
 * as false.
 */
#include "ui/shell/sheet/bidi_exe.h"

#include "common/printer_info.h"
#include "common/user_registry.h"
#include "platform/layer.h"
#include "platform/shell.h"
#include "platform/spooler.h"
#include "ui/shell/shell_settings.h"

namespace Qvpf {
namespace {

constexpr DWORD kHelpTopic = 11250;
constexpr DWORD kPollingInterval = 10;

// An option that cannot be read counts as a failure, and the registry value is then left
// untouched. CopyKeyword follows the same rule for description keywords.
bool CopyOption(const PrinterUserSection& section, IShellSettings& settings, const char* feature,
                const char16_t* value) {
  std::string option;
  if (settings.GetCurrentOption(feature, option) != S_OK) return false;
  return SetUserRegString(section.printer, section.section, value, plat::ToUtf16(option));
}

bool CopyKeyword(const PrinterUserSection& section, IShellSettings& settings, const char* keyword,
                 const char16_t* value) {
  std::string text;
  if (settings.GetGlobalAttributeString(keyword, text) != S_OK) return false;
  return SetUserRegString(section.printer, section.section, value, plat::ToUtf16(text));
}

}  // namespace

std::u16string QuoteCommandLineArgument(const std::u16string& text) {
  std::u16string quoted = u"\"";
  std::size_t backslashes = 0;
  for (char16_t c : text) {
    // Backslashes are held back until the next character is known, because their meaning depends
    // on it. For a\"b one backslash is pending at the quote, so 1 * 2 + 1 = 3 are written before
    // it: "a\\\"b".
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; others
    // stand as they are.
    quoted.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, u'\\');
  quoted.push_back(u'"');
  return quoted;
}

// The program path is assigned last, so after a first call that fails it is still empty and
// Execute refuses to start anything.
bool CBidiExe::Initialize(IShellSettings& settings) {
  printer_ = settings.GetPrinterHandle();
  if (!printer_) return false;
  PrinterInfoHolder info(printer_, 4);
  if (!info.Load() || !info.As<PRINTER_INFO_4W>()->pPrinterName) return false;
  printer_name_ = info.As<PRINTER_INFO_4W>()->pPrinterName;
  if (printer_name_.empty()) return false;
  std::u16string folder;
  if (!settings.GetDriverFolder(folder)) return false;
  std::string program;
  if (settings.GetGlobalAttributeString("*BidiEXE:", program) != S_OK) return false;
  // Joined without a separator, so GetDriverFolder has to return the folder with its trailing
  // backslash.
  program_path_ = folder + plat::ToUtf16(program);
  return true;
}

bool CBidiExe::Execute(bool unattended) {
  if (program_path_.empty()) return false;
  std::u16string parameters = QuoteCommandLineArgument(printer_name_);
  if (unattended) parameters += u" -u";
  const HINSTANCE result = ShellExecuteW(nullptr, nullptr, program_path_.c_str(), parameters.c_str(), nullptr, 5);
  // ShellExecuteW reports success as a value above 32; the smaller ones are error codes, not
  // handles.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool WriteStatusProgramSettings(const PrinterUserSection& section, IShellSettings& settings) {
  if (!CopyOption(section, settings, "NetworkAddress", u"DeviceAddress")) return false;
  // The status program reads the SNMP community from here.
  if (!CopyOption(section, settings, "CommunityName", u"SNMPCNString")) return false;
  if (!CopyKeyword(section, settings, "*BidiDAT:", u"DataFileName")) return false;
  if (!CopyKeyword(section, settings, "*DeviceDLL:", u"QuorvinFileName")) return false;
  const std::u16string help = FindDependentFile(settings.GetPrinterHandle(), u".chm");
  const std::size_t slash = help.rfind(u'\\');
  if (help.empty() || slash == std::u16string::npos) return false;
  // Only the file name is stored, followed by the topic: C:\drv\a.chm gives "a.chm,11250".
  const std::u16string help_id = help.substr(slash + 1) + u"," + plat::ToUtf16(std::to_string(kHelpTopic));
  if (!SetUserRegString(section.printer, section.section, u"HelpFileID", help_id)) return false;
  return SetUserRegDword(section.printer, section.section, u"PollingInterval", kPollingInterval);
}

bool IncrementReferenceCounter(const PrinterUserSection& section) {
  DWORD count = 0;
  // A section without a counter yet starts from 0, so the first sheet stores 1.
  if (!GetUserRegDword(section.printer, section.section, u"ReferenceCounter", count)) count = 0;
  return SetUserRegDword(section.printer, section.section, u"ReferenceCounter", count + 1);
}

bool DecrementReferenceCounter(const PrinterUserSection& section) {
  DWORD count = 0;
  // The count is unsigned, so taking one from 0 would wrap to 4294967295.
  if (!GetUserRegDword(section.printer, section.section, u"ReferenceCounter", count) || count == 0) return false;
  return SetUserRegDword(section.printer, section.section, u"ReferenceCounter", count - 1);
}

}  // namespace Qvpf
