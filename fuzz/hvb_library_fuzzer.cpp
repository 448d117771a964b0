// libFuzzer target of what the hidden-watermark library answers and what the
// driver keeps of it: a printer whose description turns the interaction on,
// the tests' stand-in library installed and registered for its driver, with
// the answers of the input (refused handles, dialog results and states, the
// size of its settings, its setting IDs and their count, conflict answers,
// output counts), and the library's stored settings block of the input in
// printer data, the per-user key or the document-properties file.  The
// handler exchanges settings, checks conflicts and counts outputs.
//
// Input: parts separated by "\n=====\n": the answers (see Answers), the
// stored block, the settings and the job data handed over for the output
// count.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/fixtures/fake_hvb_state.h"
#include "common/hex_text.h"
#include "common/printer_data.h"
#include "common/user_registry.h"
#include "ddm/hvb_handler.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/hvb_info.h"
#include "fuzz_util.h"
#include "platform/library.h"
#include "platform/printcore.h"
#include "platform/profileapi.h"
#include "platform/registry.h"
#include "platform/spooler.h"

namespace {

constexpr char16_t kLibraryKey[] = u"HKLM\\SOFTWARE\\Velmora\\Halvion Basic";
constexpr char16_t kLibrary[] = u"C:\\Program Files\\Halvion\\qvhvb.dll";

// The document-properties file: one of the driver's in the user's temporary
// folder.
std::u16string DocPropsPath() {
  WCHAR temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  return std::u16string(temp, n) + u"qvhvb.tmp";
}

std::string Feature(const std::string& keyword, const std::string& lines) {
  return "*Feature: " + keyword + "\n{\n  *OEMDataType: OEMDM_MUST\n" + lines + "}\n";
}

std::string Integer(const std::string& keyword, int map) {
  return Feature(keyword, "  *DdmMap: " + std::to_string(map) +
                              "\n  *InputType: Integer\n  *DataType: DWORD\n  *MinValue: 0\n  *MaxValue: 999\n"
                              "  *DefaultOption: 5\n");
}

// The interaction on, the library's number in the string library, the
// settings its IDs name (the paper through the handler's own adapter), and
// the document-properties file.
std::string DescriptionText() {
  return "*RegSubKey: \"QV\\HVB Fuzz\"\n*CapSupport_ENABLE_HVB_INTERACTION: True\n"
         "*DefaultStringDLL: StringRes\n*Feature: RESDLL\n{\n  *Option: StringRes\n  {\n    *Name: \"hvb_str.dll\"\n"
         "  }\n}\n" +
         Feature("PDLKind", "  *InputType: PickOne\n  *DefaultOption: PCL\n  *Option: PCL\n  *Option: PS\n  *Option: PLW\n") +
         Feature("Halvion", "  *InputType: PickOne\n  *DefaultOption: On\n  *Option: Off\n  *Option: On\n") +
         Feature("PaperSize", "  *InputType: PickOne\n  *DefaultOption: A4\n  *Option: A4\n  {\n    *DdmMap: 9\n  }\n"
                              "  *Option: A3\n  {\n    *DdmMap: 8\n  }\n") +
         Feature("DocPropFileName", "  *InputType: Text\n  *DataType: STR(260)\n  *DefaultOption: \"\"\n") +
         Integer("Copies", 1832) + Integer("Darkness", 270);
}

// The answers: byte 0 flags (bit 0 the handle refused, bit 1 no ID list,
// bits 2-3 the language: PCL, PS, PLW; bits 4-5 where the block is stored:
// printer data, the per-user key, the document-properties file, nowhere),
// then little-endian int32s: dialog result, dialog state, conflict answer,
// settings size, output count, ID count, the stored size; then 16
// little-endian uint16 IDs.
struct Answers {
  std::uint8_t flags = 0;
  std::int32_t numbers[7] = {};
  std::uint16_t ids[16] = {};
};

Answers ReadAnswers(const std::string& part) {
  Answers answers;
  std::string bytes = part;
  bytes.resize(1 + sizeof answers.numbers + sizeof answers.ids, '\0');
  answers.flags = static_cast<std::uint8_t>(bytes[0]);
  std::memcpy(answers.numbers, bytes.data() + 1, sizeof answers.numbers);
  std::memcpy(answers.ids, bytes.data() + 1 + sizeof answers.numbers, sizeof answers.ids);
  return answers;
}

void StoreBlock(HANDLE printer, int place, const std::string& block, DWORD size) {
  const std::u16string doc_props = DocPropsPath();
  const std::vector<BYTE> bytes(block.begin(), block.end());
  if (place == 0) {
    Qvpf::SetPrinterDataDword(printer, Qvpf::kHvbInfoSectionName, Qvpf::kHvbInfoSizeValueName, size);
    Qvpf::SetPrinterDataBinaryVector(printer, Qvpf::kHvbInfoSectionName, Qvpf::kHvbInfoValueName, bytes);
  } else if (place == 1) {
    Qvpf::SetUserRegDword(printer, Qvpf::kHvbInfoSectionName, Qvpf::kHvbInfoSizeValueName, size);
    Qvpf::SetUserRegBinary(printer, Qvpf::kHvbInfoSectionName, Qvpf::kHvbInfoValueName, bytes.data(),
                           static_cast<DWORD>(bytes.size()));
  } else if (place == 2) {
    // The file's entries: the size's decimal text and the block as a
    // structure, under the names written as hexadecimal.
    const std::u16string digits = Qvpf::Utf8ToWide(std::to_string(size));
    WritePrivateProfileStringW(Qvpf::kHvbInfoSectionName, Qvpf::WideToHex(Qvpf::kHvbInfoSizeValueName).c_str(),
                               Qvpf::WideToHex(digits).c_str(), doc_props.c_str());
    WritePrivateProfileStructW(Qvpf::kHvbInfoSectionName, Qvpf::WideToHex(Qvpf::kHvbInfoValueName).c_str(),
                               const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()), doc_props.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  const std::vector<std::string> parts = qvfuzz::SplitParts(data, size, 4);
  const Answers answers = ReadAnswers(parts[0]);
  qvfuzz::ResetPlatform();
  Qvpf::CDXDSingleton::GetInstance()->Reset();
  qvfuzz::FuzzPrinter printer({{u"main.dxd", DescriptionText()},
                               {u"hvb_str.dll", R"({"format": "qv-resources", "strings": {"8308": "  -7"}})"}});
  if (!printer.get()) return 0;
  const std::string library = qvfuzz::ReadFile(QV_FUZZ_HVB_PATH);
  if (library.empty() || !qvfuzz::WriteInputFile(kLibrary, reinterpret_cast<const std::uint8_t*>(library.data()),
                                                 library.size()))
    std::abort();
  plat::registry::SetString(kLibraryKey, u"DRVIFInstallPath", kLibrary);
  plat::registry::SetString(std::u16string(kLibraryKey) + u"\\PRINTERS", u"TYPE_1", u"\"QV Fuzz Driver\"");
  const int place = (answers.flags >> 4) & 3;
  StoreBlock(printer.get(), place, parts[1], static_cast<DWORD>(answers.numbers[6]));

  // The library stays loaded, so that its answers last through the calls.
  HMODULE held = LoadLibraryW(kLibrary);
  auto state_of = held ? reinterpret_cast<FakeHvbStateFn>(GetProcAddress(held, "FakeHvb_State")) : nullptr;
  if (!state_of) std::abort();
  FakeHvbState* state = state_of();
  state->refuse_handle = answers.flags & 1;
  state->list_ids = !(answers.flags & 2);
  state->display_result = answers.numbers[0];
  state->display_state = answers.numbers[1];
  state->conflict_result = answers.numbers[2];
  state->settings_size = answers.numbers[3];
  state->outputs = answers.numbers[4];
  state->id_count = answers.numbers[5];
  std::memcpy(state->ids, answers.ids, sizeof state->ids);
  {
    plat::UniCoreTable table;
    table.model = "HVB Fuzz";
    table.features = {{"PaperSize", {"A4", "A3"}, "A4"}};
    IPrintCoreHelperUni* core = plat::CreateUniCoreHelper(table);
    if (!core) std::abort();
    Qvpf::CDeviceModelMgr manager;
    manager.SetUniCoreHelper(core);
    manager.SetPrinterHandle(printer.get());
    manager.SetDescription(Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer.get()));
    if (manager.Initialize(true) == S_OK) {
      static const char* const kLanguages[] = {"PCL", "PS", "PLW", "PCL"};
      manager.SetOptionString("PDLKind", kLanguages[(answers.flags >> 2) & 3]);
      if (place == 2) manager.SetOptionW("DocPropFileName", DocPropsPath());
      if (Qvpf::CHvbInfo* info = manager.GetHvbInfo()) info->Load(printer.get(), place + 1);
      Qvpf::CHvbHandler handler(printer.get(), &manager);
      if (handler.IsInteractionEnabled()) {
        handler.CheckConflict(nullptr);
        handler.ExchangeSettings(nullptr);
        handler.CheckConflict(nullptr);
        int outputs = 0;
        handler.GetNumOfOutputs(std::vector<BYTE>(parts[2].begin(), parts[2].end()),
                                std::vector<BYTE>(parts[3].begin(), parts[3].end()), &outputs);
      }
    }
    core->Release();
  }
  FreeLibrary(held);
  return 0;
}
