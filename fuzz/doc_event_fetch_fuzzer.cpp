// libFuzzer target of what the document events take from the rendering
// side: the DEVMODE it answers to the devmode query (size and bytes), the
// feature/option pairs of the settings query, and render data buffers as the
// rendering side reads them.
//
// Input: up to four parts (fuzz_util.h): the DEVMODE answer, the pairs, a
// render data buffer, and a control part whose byte 0 lays the DEVMODE answer
// over a sound one (bit 0, exclusive or; bit 1 cuts the sound one to the
// part's length) and whose byte 1 (when given) is the size the rendering side
// reports for it instead of its length (times 8).  One PCL handler plays
// CREATEDCPRE, STARTDOC, ENDPAGE, RESETDCPOST, ENDPAGE and ENDDOC on a
// printer context whose escapes the scripted side answers.  What must hold:
// no read outside what came, a kept devmode whose dmSize + dmDriverExtra is
// its size, a located private section inside it, and every block the render
// data reader gives inside its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devmodel/dxd_loader.h"
#include "fuzz_util.h"
#include "platform/gdi.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "support/doc_event_harness.h"
#include "support/escape_devmode.h"
#include "ui/docevent/doc_event_pcl.h"
#include "ui/docevent/render_send_data.h"

namespace {

constexpr char16_t kPrinter[] = u"QV Fuzz Printer";

std::string Pick(const std::string& keyword, const std::string& type, const std::vector<std::string>& options) {
  std::string text = "*Feature: " + keyword + "\n{\n  *OEMDataType: " + type + "\n  *InputType: PickOne\n" +
                     "  *DefaultOption: " + options.front() + "\n";
  for (const std::string& option : options) text += "  *Option: " + option + "\n  {\n  }\n";
  return text + "}\n";
}

std::string DescriptionText() {
  return "*RegSubKey: \"QV\\Doc Event Fuzz\"\n" + Pick("PDLKind", "OEMDM_MUST", {"PCL", "PLW", "PS"}) +
         Pick("Staple", "OEMDM_MUST", {"Off", "TopLeft", "TopRight"}) + Pick("Halvion", "OEMDM_MUST", {"Off", "On"}) +
         "*Feature: DocEventCreateJobType\n{\n  *OEMDataType: OEMDM_MUST\n  *InputType: Integer\n"
         "  *DataType: LONG\n  *MinValue: 0\n  *MaxValue: 1\n  *DefaultOption: 0\n}\n"
         "*Feature: wmName\n{\n  *OEMDataType: OEMDM_MUST\n  *InputType: Text\n  *DataType: STR(32)\n"
         "  *DefaultOption: \"\"\n}\n";
}

struct World {
  std::unique_ptr<qvfuzz::FuzzPrinter> printer;
  IPrintCoreHelperUni* core = nullptr;
  std::vector<BYTE> sound_devmode;
};

World& TheWorld() {
  static World* world = new World;
  return *world;
}

void Build(World& w) {
  w.printer =
      std::make_unique<qvfuzz::FuzzPrinter>(std::vector<qvfuzz::FuzzPrinter::File>{{u"main.dxd", DescriptionText()}});
  if (!w.printer->get()) std::abort();
  Qvpf::CDeviceDescription_PlugIn* description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(w.printer->get());
  if (!description) std::abort();
  plat::UniCoreTable table;
  table.model = "Doc Event Fuzz";
  table.features = {{"PaperSize", {"A4", "LETTER"}, "A4"}, {"Duplex", {"NONE", "VERTICAL"}, "NONE"}};
  std::string error;
  w.core = plat::CreateUniCoreHelper(table, &error);
  if (!w.core) std::abort();
  w.sound_devmode = qvtest::BuildWholeDevmode(w.printer->get(), w.core, description);
  if (w.sound_devmode.empty()) std::abort();
}

void CheckHandler(const Qvpf::CDocEventPCLPLW& handler) {
  const DEVMODEW* dm = handler.devmode();
  if (!dm) return;
  if (DWORD{dm->dmSize} + dm->dmDriverExtra != handler.devmode_size()) __builtin_trap();
  if (const BYTE* section = handler.private_devmode()) {
    const BYTE* start = reinterpret_cast<const BYTE*>(dm);
    if (section < start + dm->dmSize || section + 32 > start + handler.devmode_size()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::InitializeDrive();
  Build(TheWorld());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = TheWorld();
  const std::vector<std::string> parts = qvfuzz::SplitParts(data, size, 4);
  const std::string& control = parts[3];
  const std::uint8_t how = control.empty() ? 0 : static_cast<std::uint8_t>(control[0]);

  auto side = std::make_shared<qvtest::ScriptedRenderSide>();
  side->devmode = qvfuzz::LayOverSound(w.sound_devmode, how, reinterpret_cast<const std::uint8_t*>(parts[0].data()),
                                       parts[0].size());
  if (control.size() > 1) side->devmode_size_answer = static_cast<std::uint8_t>(control[1]) * 8;
  side->settings.assign(parts[1].begin(), parts[1].end());
  side->page_info = std::vector<BYTE>(44, 0);
  plat::gdi::SetPrintHook(side);

  auto* sound = reinterpret_cast<DEVMODEW*>(w.sound_devmode.data());
  HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, sound);
  {
    Qvpf::CDocEventPCLPLW handler(w.printer->get(), 3);
    auto* core = static_cast<IUnknown*>(static_cast<IPrintCoreHelper*>(w.core));
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, sound, FALSE};
    handler.Dispatch(DOCUMENTEVENT_CREATEDCPRE, dc, sizeof pre, &pre, 0, nullptr, core);
    handler.Dispatch(DOCUMENTEVENT_STARTDOC, dc, 0, nullptr, 0, nullptr, core);
    CheckHandler(handler);
    handler.Dispatch(DOCUMENTEVENT_ENDPAGE, dc, 0, nullptr, 0, nullptr, core);
    handler.Dispatch(DOCUMENTEVENT_RESETDCPOST, dc, 0, nullptr, 0, nullptr, core);
    handler.Dispatch(DOCUMENTEVENT_ENDPAGE, dc, 0, nullptr, 0, nullptr, core);
    CheckHandler(handler);
    handler.Dispatch(DOCUMENTEVENT_ENDDOC, dc, 0, nullptr, 0, nullptr, core);
  }
  DeleteDC(dc);
  plat::gdi::SetPrintHook(nullptr);
  plat::gdi::ForgetDeletedPrinterContexts();

  const auto* buffer = reinterpret_cast<const BYTE*>(parts[2].data());
  std::vector<Qvpf::RenderDataBlock> blocks;
  if (Qvpf::ReadRenderData(buffer, parts[2].size(), blocks)) {
    std::size_t total = 0;
    for (const auto& block : blocks) total += 8 + block.data.size();
    if (total > parts[2].size()) __builtin_trap();
  }
  return 0;
}
