// libFuzzer target of the diagnostic-log enabler: the per-printer INI file
// in the user's temporary folder (any bytes) and the printer-data value that
// names it (any text), read as the devmode handler reads them, handed to the
// debug log, and a log line written through it.
//
// Input: parts separated by "\n=====\n": the enabler file, the stored name
// ("LogEnablerFileName"; absent when the part is empty), the values of the
// temporary-folder variables TMP and TEMP (empty: the drive's own).  Only
// folders on the fuzz drive C: are taken, for the variables and for the
// log's DEST_DIR: the path mapper takes relative, Z: and POSIX paths to the
// machine's own files, which the target must not write.
// What must hold: the enabler read is a ".cfg" file directly in the
// temporary folder, whatever name is stored, and its values fit their
// buffers.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/debug_log.h"
#include "common/printer_data.h"
#include "fuzz_util.h"
#include "platform/environment.h"
#include "settings/log_enabler.h"

namespace {

std::u16string Wide(const std::string& utf8) { return std::u16string(plat::ToUtf16(utf8).c_str()); }

bool StartsWithNoCase(const std::u16string& text, const std::u16string& start) {
  return text.size() >= start.size() && plat::EqualsNoCase(text.substr(0, start.size()), start);
}

bool OnDriveC(const std::u16string& path) { return StartsWithNoCase(path, u"C:\\"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  qvfuzz::ResetPlatform();
  const std::vector<std::string> parts = qvfuzz::SplitParts(data, size, 4);
  for (const auto& [variable, part] : {std::pair{u"TMP", &parts[2]}, std::pair{u"TEMP", &parts[3]}}) {
    if (part->empty()) continue;
    if (!OnDriveC(Wide(*part))) return 0;
    SetEnvironmentVariableW(variable, Wide(*part).c_str());
  }
  qvfuzz::FuzzPrinter printer({{u"main.dxd", "*Feature: A\n{\n  *Option: X\n}\n"}});
  if (!printer.get()) return 0;
  if (!parts[1].empty())
    Qvpf::SetPrinterDataString(printer.get(), u"", Qvpf::kLogEnablerFileNameValue, Wide(parts[1]));

  // The file goes where the enabler is looked for.
  Qvpf::LogEnablerSettings where;
  Qvpf::LoadLogEnabler(printer.get(), where);
  if (!where.path.empty() && !OnDriveC(where.path)) std::abort();
  if (!where.path.empty())
    qvfuzz::WriteInputFile(where.path, reinterpret_cast<const std::uint8_t*>(parts[0].data()), parts[0].size());

  Qvpf::LogEnablerSettings enabler;
  Qvpf::LoadLogEnabler(printer.get(), enabler);
  if (enabler.path != where.path) std::abort();
  if (!enabler.path.empty()) {
    std::u16string temp;
    Qvpf::FindTempFolder(temp);
    const std::u16string name = enabler.path.substr(std::min(temp.size(), enabler.path.size()));
    if (!StartsWithNoCase(enabler.path, temp) || name.size() <= 4 || name.find_first_of(u"\\/:") != std::u16string::npos ||
        !plat::EqualsNoCase(name.substr(name.size() - 4), u".cfg"))
      std::abort();
  }
  if (enabler.folder.size() >= 260) std::abort();
  if (!enabler.folder.empty() && !OnDriveC(enabler.folder)) return 0;
  Qvpf::SetLogSettings(enabler.folder, static_cast<LONG>(enabler.flags), static_cast<LONG>(enabler.expiry),
                       enabler.path);
  {
    Qvpf::CLog log;
    log << "fuzz line" << std::endl;
  }
  return 0;
}
