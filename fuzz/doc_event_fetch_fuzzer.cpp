// libFuzzer target of what the document events take from the rendering
// side: the DEVMODE it answers to the devmode query (size and bytes), the
// feature/option pairs of the settings query, and render data buffers as the
// rendering side reads them.
//
// Input: up to six parts (fuzz_util.h): the DEVMODE answer, the pairs, a
// render data buffer, a control part whose byte 0 lays the DEVMODE answer
// over a sound one (bit 0, exclusive or; bit 1 cuts the sound one to the
// part's length) and whose byte 1 (when given) is the size the rendering side
// reports for it instead of its length (times 8), the name of a one-time fax
// file (the DEVMODE setting "FileNameOneTime", UTF-8) and the file's bytes,
// written under that name (on drive C:) before the handler takes it.  One
// PCL handler plays
// CREATEDCPRE, STARTDOC, ENDPAGE, RESETDCPOST, ENDPAGE and ENDDOC on a
// printer context whose escapes the scripted side answers.  What must hold:
// no read outside what came, a kept devmode whose dmSize + dmDriverExtra is
// its size, a located private section inside it, every block the render
// data reader gives inside its buffer, a fax file's text taken whole, and no file
// deleted but one directly in the temporary folder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devmodel/dxd_loader.h"
#include "fuzz_util.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "support/doc_event_harness.h"
#include "settings/log_enabler.h"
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
         "  *DefaultOption: \"\"\n}\n"
         "*Feature: FileNameOneTime\n{\n  *OEMDataType: OEMDM_MUST\n  *InputType: Text\n  *DataType: STR(260)\n"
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

std::u16string FullPath(const std::u16string& path) {
  WCHAR buffer[MAX_PATH + 1] = {};
  const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH + 1, buffer, nullptr);
  return n == 0 || n > MAX_PATH ? std::u16string() : std::u16string(buffer, n);
}

// The one-time fax file of the input taken by the handler: its text whole
// when it is taken, and deleted only from the temporary folder itself.
void TakeFaxFile(Qvpf::CDocEventPCLPLW& handler, const std::string& name_text, const std::string& bytes) {
  const std::u16string name(plat::ToUtf16(name_text).c_str());
  // Only names on the fuzz drive C: (the path mapper takes Z: and POSIX
  // paths to the machine's own files, which the target must not write).
  if (name.size() < 3 || (name[0] != u'C' && name[0] != u'c') || name[1] != u':' || name[2] != u'\\') return;
  qvfuzz::WriteInputFile(name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const bool existed = GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (handler.manager().SetOptionW("FileNameOneTime", name) != S_OK) return;
  const bool taken = handler.TakeOneTimeFaxFile();
  // The entry is a text: it ends at the file's first NUL byte.
  if (taken && handler.job_owner().GetString(22) != bytes.substr(0, bytes.find('\0'))) __builtin_trap();
  std::u16string temp;
  Qvpf::FindTempFolder(temp);
  if (!temp.empty() && temp.back() != u'\\') temp += u'\\';
  const std::u16string full = FullPath(name);
  const std::size_t slash = full.find_last_of(u'\\');
  const bool in_temp = slash != std::u16string::npos && !temp.empty() &&
                       plat::EqualsNoCase(full.substr(0, slash + 1), FullPath(temp));
  if (existed && !in_temp && GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) __builtin_trap();
  DeleteFileW(name.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::InitializeDrive();
  Build(TheWorld());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = TheWorld();
  const std::vector<std::string> parts = qvfuzz::SplitParts(data, size, 6);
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
    TakeFaxFile(handler, parts[4], parts[5]);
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
