// libFuzzer target of the settings escape's request blocks, which
// applications send on a device context: a session is opened and begun over
// a small printer, then each request of the input is handed to the
// dispatcher in a buffer of exactly its input length, so that a read or
// write outside the application's buffer is caught.
//
// Input: up to kMaxRequests requests, each a little-endian uint16 length
// followed by that many bytes (the request block: result, class, command,
// argument, size, data).  Byte 0 of the input, when it has bit 0 set, runs
// the requests under the PostScript form of the handler's rules; the session
// is begun for the Unidrv core it holds.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ddm/app_settings_session.h"
#include "devmodel/dxd_loader.h"
#include "fuzz_util.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "support/escape_devmode.h"

namespace {

constexpr std::size_t kMaxRequests = 12;

std::string Feature(const std::string& keyword, const std::string& lines,
                    const std::vector<std::string>& options = {}) {
  std::string text = "*Feature: " + keyword + "\n{\n  *OEMDataType: OEMDM_MUST\n" + lines;
  for (const std::string& option : options) text += "  *Option: " + option + "\n";
  return text + "}\n";
}

std::string Integer(const std::string& keyword, const std::string& map = {}) {
  return Feature(keyword, (map.empty() ? "" : "  *DdmMap: " + map + "\n") +
                              "  *InputType: Integer\n  *DataType: DWORD\n  *MinValue: 0\n  *MaxValue: 99999\n"
                              "  *DefaultOption: 0\n");
}

std::string Text(const std::string& keyword, const std::string& map = {}) {
  return Feature(keyword, (map.empty() ? "" : "  *DdmMap: " + map + "\n") +
                              "  *InputType: Text\n  *DataType: STR(64)\n  *DefaultOption: \"\"\n");
}

std::string Pick(const std::string& keyword, const std::string& first, const std::vector<std::string>& options) {
  return Feature(keyword, "  *InputType: PickOne\n  *DefaultOption: " + first + "\n", options);
}

std::string DescriptionText() {
  std::string text = "*RegSubKey: \"QV\\Escape Fuzz\"\n" + Pick("PDLKind", "PCL", {"PCL", "PS"}) +
                     Pick("PrinterPreference", "False", {"False", "True"}) + Text("DocPropFileName") +
                     Pick("SWSupportInfo_PUFC", "True", {"True", "False"}) +
                     Pick("Orientation", "Portrait", {"Portrait", "Landscape"}) +
                     Pick("MarginsEntryList", "Entry1_PaperSize", {"Entry1_PaperSize", "MarginsEntry_OtherSize"}) +
                     Pick("Entry1_PaperSize", "NotDefined", {"NotDefined", "A4"}) +
                     Pick("WaterMarkDefaultList", "Draft", {"Draft"}) + Text("wmName") + Integer("wmID") +
                     Integer("PrintMode", "270") + Integer("PrintTarget", "29259") + Integer("PaperCode", "8") +
                     Text("Title", "257");
  for (const char* prefix : {"Entry1", "Margins"})
    for (const char* side : {"_Left", "_Top", "_Right", "_Bottom"}) text += Integer(std::string(prefix) + side);
  return text;
}

plat::UniCoreTable CoreTable() {
  plat::UniCoreTable table;
  table.model = "Escape Fuzz";
  table.features = {{"PaperSize", {"A4", "LETTER"}, "A4"}, {"Orientation", {"PORTRAIT", "LANDSCAPE"}, "PORTRAIT"}};
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  Qvpf::CDXDSingleton::GetInstance()->Reset();
  qvfuzz::FuzzPrinter printer({{u"main.dxd", DescriptionText()}});
  if (!printer.get()) return 0;
  IPrintCoreHelperUni* core = plat::CreateUniCoreHelper(CoreTable());
  if (!core) return 0;
  {
    Qvpf::CDeviceDescription_PlugIn* description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer.get());
    const std::vector<BYTE> devmode =
        description ? qvtest::BuildWholeDevmode(printer.get(), core, description) : std::vector<BYTE>();
    if (devmode.empty() || !plat::spooler::SetGlobalDevmode(u"QV Fuzz Printer", devmode)) std::abort();

    BYTE open[16] = {};
    open[6] = 1000 & 0xFF;
    open[7] = 1000 >> 8;
    auto session = Qvpf::OpenAppSettingsSession(printer.get(), core, Qvpf::kAppSettingsEscape, open, sizeof open);
    if (!session) std::abort();
    BYTE begin[16] = {};
    begin[6] = 1001 & 0xFF;
    begin[7] = 1001 >> 8;
    const bool postscript = size > 0 && (data[0] & 1);
    Qvpf::HandleAppSettingsEscape(session.get(), core, Qvpf::kAppSettingsEscape, begin, sizeof begin, false);

    std::size_t at = size > 0 ? 1 : 0;
    for (std::size_t n = 0; n < kMaxRequests && at + 2 <= size; ++n) {
      const std::size_t length = std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
      at += 2;
      // The application's buffer, exactly as long as it says.
      auto buffer = std::make_unique<BYTE[]>(std::max<std::size_t>(length, 1));
      std::memcpy(buffer.get(), data + at, length);
      at += length;
      Qvpf::HandleAppSettingsEscape(session.get(), core, Qvpf::kAppSettingsEscape, length ? buffer.get() : nullptr,
                                    static_cast<DWORD>(length), postscript);
    }
    session->Release();
  }
  core->Release();
  return 0;
}
