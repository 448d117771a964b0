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
// is begun for the Unidrv core it holds.  With bit 1 set, the first request's
// bytes are instead registry records (fuzz_util.h) the session finds in the
// printer's per-user key when it begins: a key record names a key below it
// (the user watermarks are the keys below "WaterMark", named in
// hexadecimal, and the values "Names" and the records beside it), each value
// record goes into the key named last.
//
// The user-interface plug-in's watermark code is linked in: the watermark
// commands run through its services (the current record, the predefined
// watermarks of the description, the user watermarks of the registry).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/user_registry.h"
#include "ddm/app_settings_session.h"
#include "devmodel/dxd_loader.h"
#include "fuzz_util.h"
#include "platform/printcore.h"
#include "platform/registry.h"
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

// The current watermark's settings, the slots and a predefined "Draft".
std::string WatermarkFeatures() {
  std::string text = Pick("wmType", "Text", {"Text", "Bitmap", "TimeStamp"}) + Text("wmText") + Text("wmBitmap") +
                     Pick("wmTimeFormat", "Date", {"DateAndTime", "Date", "Time"}) +
                     Feature("wmLogfont", "  *InputType: Text\n  *DataType: BYTE(92)\n  *DefaultOption: 0\n") +
                     Pick("wmPosition", "Center", {"LeftTop", "Center", "RightBottom"}) +
                     Pick("wmBorder", "Off", {"Off", "Circle", "Square"}) +
                     Pick("wmRepeatOnWholePage", "Off", {"Off", "On"}) +
                     Pick("Watermark", "None", {"None", "Slot1", "Slot2", "Slot3"});
  for (const char* number : {"wmColor", "wmAngle", "wmScale", "wmDensity", "wmHorizontal", "wmVertical"})
    text += Integer(number);
  return text + Feature("WaterMarkDefaultList",
                        "  *InputType: PickOne\n  *DefaultOption: Draft\n  *Option: Draft\n  {\n    *Name: \"Draft\"\n"
                        "    *Type: Text\n    *Text: \"DRAFT\"\n    *Angle: 45\n    *Scale: 100\n"
                        "    *FontFaceName: \"Arial\"\n    *FontHeight: -40\n    *FontWeight: FW_BOLD\n  }\n");
}

std::string DescriptionText() {
  std::string text = "*RegSubKey: \"QV\\Escape Fuzz\"\n" + Pick("PDLKind", "PCL", {"PCL", "PS"}) +
                     Pick("PrinterPreference", "False", {"False", "True"}) + Text("DocPropFileName") +
                     Pick("SWSupportInfo_PUFC", "True", {"True", "False"}) +
                     Pick("Orientation", "Portrait", {"Portrait", "Landscape"}) +
                     Pick("MarginsEntryList", "Entry1_PaperSize", {"Entry1_PaperSize", "MarginsEntry_OtherSize"}) +
                     Pick("Entry1_PaperSize", "NotDefined", {"NotDefined", "A4"}) +
                     WatermarkFeatures() + Text("wmName") + Integer("wmID") +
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

// The records into the printer's per-user key (key records name keys below
// it; backslashes make deeper ones).
void WriteUserKey(HANDLE printer, const std::vector<qvfuzz::RegistryRecord>& records) {
  std::u16string base;
  if (!Qvpf::GetDriverUserKeyPath(printer, base)) return;
  base = u"HKEY_CURRENT_USER\\" + base;
  std::u16string key = base;
  plat::registry::CreateKey(key);
  for (const qvfuzz::RegistryRecord& record : records) {
    if (record.type == qvfuzz::kRegistryKeyRecord) {
      key = base + u"\\" + record.name;
      plat::registry::CreateKey(key);
    } else {
      plat::registry::SetValue(key, record.name, record.type, record.data);
    }
  }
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
    std::size_t at = size > 0 ? 1 : 0;
    if (size > 0 && (data[0] & 2) && at + 2 <= size) {
      const std::size_t length = std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
      WriteUserKey(printer.get(), qvfuzz::ReadRegistryRecords(data + at + 2, length));
      at += 2 + length;
    }
    Qvpf::HandleAppSettingsEscape(session.get(), core, Qvpf::kAppSettingsEscape, begin, sizeof begin, false);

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
