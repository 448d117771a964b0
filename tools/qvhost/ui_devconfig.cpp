// qvhost ui autoconfig and qvhost ui fonts: the device configuration and the
// font substitution table of the sample printer, run over the printer's
// device-model manager as the plug-in makes it.
//
//   qvhost ui autoconfig [--mode 1|2|3] [--scenario FILE]
//       configures the sample printer through the stand-in device-
//       configuration library ("qvzadc.dll", copied into the driver folder),
//       which answers from the scenario file (platform/devconfig.h; a small
//       built-in device without one); prints the result, the address and
//       every setting written
//   qvhost ui fonts [--ps] [--set TT=DEVICE]... [--reset]
//       the font lists, the substitution table after the changes, and the
//       stored "FontSubTable" bytes (the PostScript variant with --ps)
#include "tools/qvhost/ui_devconfig.h"
#include "tools/qvhost/arguments.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/resource_handler.h"
#include "constraints/cst_handler.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/layout_handler.h"
#include "platform/devconfig.h"
#include "platform/gdi.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "settings/data_mgr.h"
#include "tools/qvhost/sample_printer.h"
#include "ui/devcaps/device_config.h"
#include "ui/devcaps/font_substitute.h"

namespace qvhost {
namespace {

// The data manager that prints every setting it is told to write.
class PrintingDataMgr : public Qvpf::CDataMgr {
 public:
  // The base class writes first, so the printed line can tell whether the value was refused. Its
  // result is passed on unchanged, and callers see the same behaviour as with a plain data
  // manager.
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    const HRESULT hr = CDataMgr::SetCurrentOption(feature, option);
    std::printf("  set %s = \"%s\"%s\n", feature.c_str(), option.c_str(), SUCCEEDED(hr) ? "" : " (refused)");
    return hr;
  }
  // The wide value reaches the base class as it is and becomes UTF-8 just for the printed line.
  HRESULT SetCurrentOptionW(const char* feature, const std::u16string& option) override {
    const HRESULT hr = CDataMgr::SetCurrentOptionW(feature, option);
    std::printf("  set %s = \"%s\"%s\n", feature, Qvpf::WideToUtf8(option).c_str(), SUCCEEDED(hr) ? "" : " (refused)");
    return hr;
  }
};

// The sample printer with its manager, handlers and data manager.
struct Session {
  HANDLE printer = nullptr;
  // Open sets one of the two core helpers, uni for the Unidrv driver or ps for PostScript; the
  // other stays null. The session owns a reference to whichever was made.
  IPrintCoreHelperUni* uni = nullptr;
  IPrintCoreHelperPS* ps = nullptr;
  // File names are appended to this without a separator, so it has to end in one.
  std::u16string folder;
  std::unique_ptr<Qvpf::CDeviceModelMgr> manager;
  std::unique_ptr<Qvpf::CResourceHandler> resources;
  Qvpf::CLayoutHandler layout;
  std::unique_ptr<Qvpf::CCstHandler> constraints;
  // Open hands this object plain pointers to the manager, resources, layout and constraints above,
  // so it is usable only while the session lives.
  PrintingDataMgr data;

  // Tears down in the reverse order of use: the constraints were created over the manager, the
  // manager works through a core helper and the printer handle. It also runs after an Open that
  // stopped half way, hence the null tests.
  ~Session() {
    constraints.reset();
    manager.reset();
    if (uni) uni->Release();
    if (ps) ps->Release();
    if (printer) ClosePrinter(printer);
  }

  // Sets up the chain from printer to description, core helper, manager, handlers and data
  // manager, where each step needs the ones before it. On failure it returns false with the reason
  // in *error and leaves what was already opened to the destructor. Call it once per session,
  // since a second call would overwrite the open handles.
  bool Open(bool postscript, std::string* error) {
    SamplePrinter sample;
    if (!SetUpSamplePrinter(&sample, error)) return false;
    // Full access is requested because the session is also used to change the printer's stored
    // data, as the font table shows. The const_cast below only satisfies the signature, which
    // takes a non-const name.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(sample.printer_name.c_str()), &printer, &all)) {
      *error = "cannot open the printer";
      return false;
    }
    Qvpf::CDeviceDescription_PlugIn* description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer);
    if (!description) {
      *error = "the description does not load";
      return false;
    }
    // The Unidrv helper and the resource handler both build on this folder, so it is read before
    // either is made.
    description->GetSourceFolder(folder);
    std::string core_error;
    manager = std::make_unique<Qvpf::CDeviceModelMgr>();
    if (postscript) {
      ps = plat::CreatePsCoreHelper(plat::UnmapPath(SampleDriverFolder() + "/qvsample.ppd"), &core_error);
      if (ps) manager->SetPsCoreHelper(ps);
    } else {
      uni = plat::CreateUniCoreHelper(folder + u"qvsample_unidrv.json", &core_error);
      if (uni) manager->SetUniCoreHelper(uni);
    }
    // One test serves both branches: just one helper was tried, and core_error holds its reason.
    if (!ps && !uni) {
      *error = "no core driver: " + core_error;
      return false;
    }
    // The helper, the description and the printer handle must all be in place before Initialize,
    // which takes none of them as arguments.
    manager->SetDescription(description);
    manager->SetPrinterHandle(printer);
    if (FAILED(manager->Initialize(true))) {
      *error = "the device-model manager does not initialise";
      return false;
    }
    resources = std::make_unique<Qvpf::CResourceHandler>(folder);
    // The layout and constraint handlers receive the manager only now that it is initialised.
    layout.Initialize(description, manager.get());
    constraints = Qvpf::CCstHandler::Create(description, manager.get());
    data.SetDeviceModelMgr(manager.get());
    data.SetResourceHandler(resources.get());
    data.SetLayoutHandler(&layout);
    data.SetConstraintHandler(constraints.get());
    return true;
  }
};

// A device with a hard disk, a duplex unit, two trays of A4 and A3 and an
// address of its own.
plat::devconfig::Scenario BuiltInScenario() {
  // Tray sizes are in tenths of a millimetre: 2100 by 2970 is A4 (210 by 297 mm) and 2970 by 4200
  // is A3. The keys are the names under which the library is asked.
  plat::devconfig::Scenario s;
  s.strings[{"_QVZADC_NetworkAddress", 0}] = {0, "192.0.2.10"};
  s.strings[{"_QVZADC_CommunityName", 0}] = {0, "public"};
  s.booleans[{"HardDisk", 0}] = {0, true};
  s.booleans[{"DuplexModule", 0}] = {0, true};
  s.booleans[{"OutTraySide", 0}] = {0, false};
  s.integers[{"MemorySizeInMByte", 0}] = {0, 4096};
  s.charset = {0, 106};
  s.trays = {{2100, 2970, "plain", "white", 0}, {2970, 4200, "customtype2", "custom1(Sand)", 0}};
  return s;
}

int RunAutoconfig(const Args& args) {
  static const CommandSpec kSpec = {"ui autoconfig", "", "runs the device configuration library on the sample", {
      {"mode", 0, "1|2|3", "the configuration mode (default 1)"},
      {"scenario", 0, "FILE", "the printer's answers (default a built-in printer)"}}};
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun) return status;
  const std::string mode_text = parsed.Value("mode", "1");
  // The text is compared before it is converted, so atoi below sees nothing but 1, 2 or 3; inputs
  // such as "01" or "2x" end as usage errors instead of being read as numbers.
  if (mode_text != "1" && mode_text != "2" && mode_text != "3")
    return UsageError(kSpec, "--mode takes 1, 2 or 3, not \"" + mode_text + "\"");
  const int mode = std::atoi(mode_text.c_str());
  const std::string scenario_file = parsed.Value("scenario");
  Session session;
  std::string error;
  // False selects the Unidrv core, the only one this command runs on.
  if (!session.Open(false, &error)) {
    std::fprintf(stderr, "qvhost ui autoconfig: %s\n", error.c_str());
    return 1;
  }
  // The library lies in the driver folder under the description's name.
  std::string library;
  session.data.GetGlobalAttributeString("*DriverADCDLL:", library);
  if (library.empty()) {
    std::fprintf(stderr, "qvhost ui autoconfig: the description names no configuration library\n");
    return 1;
  }
  std::string reason;
  // The file has to be in the driver folder under the name the description gives before the
  // control object below is put to work.
  if (!plat::PlaceModuleFile(QV_QVZADC_MODULE, session.folder + plat::ToUtf16(library), &reason)) {
    std::fprintf(stderr, "qvhost ui autoconfig: cannot install the library: %s\n", reason.c_str());
    return 1;
  }
  // The answers are set before the configuration starts, so a scenario file that cannot be read
  // ends the command with no setting written.
  if (scenario_file.empty()) {
    plat::devconfig::SetScenario(BuiltInScenario());
  } else if (!plat::devconfig::LoadScenarioFile(scenario_file, &error)) {
    std::fprintf(stderr, "qvhost ui autoconfig: %s\n", error.c_str());
    return 1;
  }
  std::printf("Configuration library %s, mode %d\nSettings written:\n", library.c_str(), mode);
  // The control writes through session.data, whose overrides print each setting as it is made;
  // that is why the heading is printed first.
  Qvpf::CADCInfomationControl control(nullptr, &session.data);
  std::string address;
  // Mode 1 goes straight to WriteResults, while 2 and 3 go through Run with the mode as an
  // argument. Both fill in the address.
  const int result = mode == 1 ? control.WriteResults(address) : control.Run(static_cast<WORD>(mode), address);
  std::printf("Result: %d\nAddress: \"%s\"\n", result, address.c_str());
  std::printf("Library calls: %zu\n", plat::devconfig::Calls().size());
  // The exit status tells that the configuration was run, whatever its result; the outcome itself
  // is in the "Result" line.
  return 0;
}

// Puts 16 bytes on a line, with four spaces before each continuation to match the indent of the
// caller's first line. With 17 bytes, the break follows index 15 and the last byte, index 16, gets
// no separator. No bytes give an empty text.
std::string Hex(const std::vector<BYTE>& bytes) {
  std::string text;
  // Two hexadecimal digits and the terminating null fit with one character to spare.
  char pair[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
    if (i + 1 < bytes.size()) text += (i % 16 == 15) ? "\n    " : " ";
  }
  return text;
}

void PrintList(const char* title, const std::vector<std::u16string>& list) {
  std::printf("%s (%zu):\n", title, list.size());
  for (const auto& name : list) std::printf("  %s\n", Qvpf::WideToUtf8(name).c_str());
}

// The PostScript printer's device fonts are the "*Font" entries of its PPD.
std::vector<std::u16string> PpdFonts() {
  // A file that cannot be opened simply yields an empty list, as the first getline fails.
  std::ifstream in(SampleDriverFolder() + "/qvsample.ppd");
  std::vector<std::u16string> fonts;
  std::string line;
  while (std::getline(in, line)) {
    // The space belongs to the test: it keeps out longer keywords that merely start with "*Font".
    if (!line.starts_with("*Font ")) continue;
    const std::size_t colon = line.find(':');
    // The name lies between the six characters of "*Font " and the colon. In "*Font Courier-Bold:
    // Standard" the colon is at 18, so substr(6, 12) gives "Courier-Bold". A line without a colon
    // is passed over.
    if (colon != std::string::npos) fonts.push_back(plat::ToUtf16(line.substr(6, colon - 6)));
  }
  return fonts;
}

int RunFonts(const Args& args) {
  static const CommandSpec kSpec = {"ui fonts", "", "shows and changes the font substitution table", {
      {"ps", 0, "", "the PostScript driver's table"},
      {"set", 'o', "TT=DEVICE", "substitutes the device font for the TrueType font (repeatable)"},
      {"reset", 0, "", "goes back to the description's table"}}};
  ParsedArgs parsed;
  if (int status = ParseArgs(kSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun) return status;
  const bool postscript = parsed.Has("ps"), reset = parsed.Has("reset");
  std::vector<std::pair<std::u16string, std::u16string>> changes;
  // All pairs are split and checked before the session opens, so one malformed pair stops the
  // command before anything is changed.
  for (const std::string& pair : parsed.Values("set")) {
    const std::size_t equals = pair.find('=');
    // The split is at the first equals sign: "Arial=Helvetica" has it at 5 and gives "Arial" and
    // "Helvetica". An empty TrueType name is refused, but an empty device name, as in "Arial=", is
    // let through to SetSubstitute.
    if (equals == std::string::npos || equals == 0)
      return UsageError(kSpec, "--set wants TT=DEVICE, not \"" + pair + "\"");
    changes.emplace_back(plat::ToUtf16(pair.substr(0, equals)), plat::ToUtf16(pair.substr(equals + 1)));
  }
  Session session;
  std::string error;
  if (!session.Open(postscript, &error)) {
    std::fprintf(stderr, "qvhost ui fonts: %s\n", error.c_str());
    return 1;
  }
  // The device fonts are registered under the printer's name before the substitution object is
  // created and asked for its lists.
  if (postscript) plat::gdi::SetPrinterDeviceFonts(u"QV Sample C3050", PpdFonts());
  std::unique_ptr<Qvpf::CFontSubstitute> fonts = Qvpf::CreateFontSubstitute(&session.data, session.printer);
  std::printf("Variant: %s\n", postscript ? "PostScript" : "Unidrv");
  std::vector<std::u16string> list;
  fonts->GetTrueTypeFontList(list);
  PrintList("TrueType fonts", list);
  // The vector is used for both lists and is emptied so that no TrueType name can remain among the
  // substitutes.
  list.clear();
  fonts->GetSubstituteFontList(list);
  PrintList("Substitutes", list);
  // The order gives the options their meaning together: the stored table is loaded, --reset
  // replaces it with the defaults, and the --set pairs go on top of that.
  fonts->Load();
  if (reset) fonts->ResetToDefault();
  for (const auto& [truetype, device] : changes) {
    // A pair that fails is printed with its result code and does not keep the later ones from
    // being tried.
    const HRESULT hr = fonts->SetSubstitute(truetype, device);
    std::printf("SetSubstitute %s -> %s: %ld\n", Qvpf::WideToUtf8(truetype).c_str(), Qvpf::WideToUtf8(device).c_str(),
                static_cast<long>(hr));
  }
  // One save after the loop covers all the pairs.
  if (!changes.empty()) fonts->Save();
  std::printf("Table:\n");
  if (postscript) {
    // For PostScript only the fonts named with --set are looked up and shown, one by one; without
    // --set nothing follows the heading. Asking the object again shows what it holds now, not what
    // was requested.
    for (const auto& [truetype, device] : changes) {
      std::u16string substitute;
      fonts->GetSubstitute(truetype, substitute);
      std::printf("  %s -> %s\n", Qvpf::WideToUtf8(truetype).c_str(), Qvpf::WideToUtf8(substitute).c_str());
    }
  } else {
    Qvpf::FontSubstitutionTable table;
    fonts->GetTable(table);
    for (const auto& [truetype, device] : table) {
      std::printf("  %s -> %s\n", Qvpf::WideToUtf8(truetype).c_str(), Qvpf::WideToUtf8(device).c_str());
    }
    // The bytes are read back from the spooler and not from the font object, so the output shows
    // what was really stored.
    auto value = plat::spooler::GetPrinterData(u"QV Sample C3050", u"PrinterDriverData", Qvpf::kFontSubTableValue);
    // The size is a separate printer value. If it is missing it prints as 0, next to the actual
    // byte count, so the two can be compared.
    auto stored_size =
        plat::spooler::GetPrinterData(u"QV Sample C3050", u"PrinterDriverData", Qvpf::kFontSubTableSizeValue);
    if (value) {
      std::printf("FontSubTable (%zu bytes, FontSubTableSize %u):\n    %s\n", value->data.size(),
                  stored_size ? static_cast<unsigned>(stored_size->AsDword()) : 0u, Hex(value->data).c_str());
    } else {
      std::printf("FontSubTable: not stored\n");
    }
  }
  return 0;
}

}  // namespace

// Test with this before calling RunDeviceConfigCommand; an empty argument list is answered with
// false.
bool IsDeviceConfigCommand(const Args& args) {
  return !args.empty() && (args[0] == "autoconfig" || args[0] == "fonts");
}

// Reads args[0] without a check and takes every name other than "autoconfig" as "fonts", so it
// relies on IsDeviceConfigCommand having said yes.
int RunDeviceConfigCommand(const Args& args) { return args[0] == "autoconfig" ? RunAutoconfig(args) : RunFonts(args); }

}  // namespace qvhost
