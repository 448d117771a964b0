// qvhost ui: loads the user-interface plug-in through its COM entry on the
// sample printer, as the Unidrv-based core driver loads it: the plug-in is the
// driver's configuration file ("qvui.dll" in the driver folder), its class
// factory hands out the IPrintOemUI2 object and the print-ticket provider, and
// the core's helper is published to both.
//
//   qvhost ui devmode   the private devmode: its size, the default, a round
//                       trip through CONVERT and MERGE, printed as the
//                       features' values the section holds
//   qvhost ui ticket    the print ticket of the default devmode as XML: the
//                       host makes the ticket the core would (one Feature per
//                       core feature, with the two features the core adds),
//                       and the provider adjusts it
//   qvhost ui devcaps [--ps] [--paper N] [--refresh] [INDEX...]
//                       DeviceCapabilities of the default devmode (its paper
//                       N when given), under the PostScript core with --ps:
//                       per index the result code, the answering pass (0 a
//                       stored or constant answer, 1 computed after the
//                       device model was bound), the count and the decoded
//                       entries; --refresh first lets the printer's
//                       initialisation refresh the stored answers and prints
//                       the stored entries
//   qvhost ui favourites [list|save NAME|apply NAME|delete NAME]
//                       the printer's favourite settings (ui_favorites.cpp)
//   qvhost ui sheet [--device] [--set F=O]... [--type ITEM=TEXT]...
//                   [--spin ITEM=N]... [--png DIR] [--apply]
//                       the document (or device) sheet run headless: its
//                       pages and controls, the user played on them, an
//                       Apply with its messages, the settings changed
//                       (ui_sheet.cpp)
//   qvhost ui advanced [--device]
//                       the item-tree pages of the document (or device)
//                       sheet in full: every line with its value and state,
//                       and the buttons of the page (ui_sheet.cpp)
//   qvhost ui about [--png FILE]
//                       the about box: its texts and controls, and the dialog
//                       with its logo as a PNG (ui_about.cpp)
//   qvhost ui dialog NAME [--no-permission] [--set F=O]... [--type ITEM=TEXT]...
//                   [--click ITEM]... [--double-click ITEM]... [--watch] [--ok|--cancel] [--png FILE]
//                       a feature dialog opened through its UI command: its
//                       controls, the user played on them, each message box,
//                       the result and the settings changed; --png writes the
//                       dialog's raster (ui_dialog.cpp)
//   qvhost ui menu NAME [--no-permission] [--choose ID]
//                       a layout menu as a push button shows it, and the
//                       settings a chosen line changes (ui_menu.cpp)
//   qvhost ui special-pages [--dialog] ...
//                       the special pages of the document settings, edited
//                       (with --dialog through the Add dialogs) and checked
//                       (ui_special_pages.cpp)
//   qvhost ui job [--ps] [--page-count N] [--set F=O]... [--answer OK|Cancel]... [--png DIR]
//                       a job's document events through the plug-in on the
//                       default devmode with the settings given, the prompts
//                       answered in order (ui_job.cpp);
//                       under --ps each page's injection texts by point
//   qvhost ui coversheet [--pclxl] [--letter] [--out FILE] [--png FILE]
//                       the fax cover sheet of a sample information block as
//                       a PostScript or PCL XL page, or its layout through the
//                       screen back end as a PNG (ui_coversheet.cpp)
//   qvhost ui register-form FILE [--answer OK|Cancel]
//                       a form file registered through the form tab's
//                       button: the spooled job, the messages and
//                       "FormOverlayName" (ui_register_form.cpp)
//   qvhost ui preview [--mixed] [--set F=O]... [--png FILE]
//                       the finishing preview's layers, tips and finisher
//                       pictures, and its picture as a PNG; with --mixed the
//                       mixed-size dialog's preview: its picture id or
//                       layers (ui_preview.cpp)
//   qvhost ui watermarks [list|show NAME|save NAME|delete NAME]
//                       the printer's watermarks in display order, their
//                       count and capacity, one watermark's record
//                       (ui_watermarks.cpp)
//   qvhost ui watermark [--name NAME] [--set F=O]... [--png FILE] [--ps FILE] [--pclxl FILE]
//                       one watermark drawn by the Edit Watermark dialog's
//                       preview (PNG) or by the painter in print output
//                       (ui_watermark.cpp)
//   qvhost ui poster-check [--set F=O]...
//                       the poster check of the sample printer's settings:
//                       grid, X, Y, kind and message (ui_poster_check.cpp)
//   qvhost ui summary [--set F=O]...
//                       the paper and finishing summaries, the input-bin
//                       lines with their columns and "ValidTray", and the
//                       paper menus (ui_summary.cpp)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "platform/com.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/msxml.h"
#include "platform/oemui.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "settings/private_devmode.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/setting_check.h"
#include "ui/devcaps/devcaps_handler.h"
#include "tools/qvhost/sample_printer.h"
#include "tools/qvhost/ui_coversheet.h"
#include "tools/qvhost/ui_devconfig.h"
#include "tools/qvhost/ui_devmode.h"
#include "tools/qvhost/ui_favorites.h"
#include "tools/qvhost/ui_job.h"
#include "tools/qvhost/ui_loaded.h"
#include "tools/qvhost/ui_sheet.h"
#include "tools/qvhost/ui_special_pages.h"
#include "tools/qvhost/ui_watermarks.h"

namespace qvhost {

int RunUiMenu(const Args& args);
int RunUiDialog(const Args& args);
int RunUiAbout(const Args& args);
int RunUiPreview(const Args& args);
int RunUiControls(const Args& args);
int RunUiPosterCheck(const Args& args);
int RunUiRegisterForm(const Args& args);
int RunUiSummary(const Args& args);
int RunUiForms(const Args& args);

LoadedUi::~LoadedUi() {
  if (provider) provider->Release();
  if (ui) ui->Release();
  if (core) core->Release();
  if (ps_core) ps_core->Release();
  if (printer) ClosePrinter(printer);
  // The library stays loaded until the host ends, as a spooler keeps it.
}

bool LoadUi(LoadedUi& loaded, std::string* error, bool postscript) {
  SamplePrinter sample;
  if (!SetUpSamplePrinter(&sample, error)) return false;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::u16string name = sample.printer_name;
  loaded.printer_name = sample.printer_name;
  if (!OpenPrinterW(name.data(), &loaded.printer, &all)) {
    *error = "cannot open the printer";
    return false;
  }
  loaded.driver_folder = plat::spooler::DriverFolder() + u"\\";
  // The configuration file of the driver is the plug-in.
  const std::u16string module_path = loaded.driver_folder + u"qvui.dll";
  std::string reason;
  if (!plat::PlaceModuleFile(QV_QVUI_MODULE, module_path, &reason)) {
    *error = "cannot install the plug-in: " + reason;
    return false;
  }
#ifdef QV_QVDH_MODULE
  // The job-owner library the description names ("*DHDLL:") lies beside it.
  if (!plat::PlaceModuleFile(QV_QVDH_MODULE, loaded.driver_folder + u"qvdh.dll", &reason)) {
    *error = "cannot install the job-owner library: " + reason;
    return false;
  }
#endif
  loaded.module = LoadLibraryW(module_path.c_str());
  if (!loaded.module) {
    *error = "cannot load qvui.dll";
    return false;
  }
  auto get_class_object = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(loaded.module, "DllGetClassObject"));
  if (!get_class_object) {
    *error = "qvui.dll has no DllGetClassObject";
    return false;
  }
  void* object = nullptr;
  if (FAILED(get_class_object(CLSID_OEMUI, IID_IClassFactory, &object))) {
    *error = "no class factory";
    return false;
  }
  auto* factory = static_cast<IClassFactory*>(object);
  void* ui = nullptr;
  void* provider = nullptr;
  const HRESULT ui_result = factory->CreateInstance(nullptr, IID_IPrintOemUI2, &ui);
  const HRESULT provider_result = factory->CreateInstance(nullptr, IID_IPrintOemPrintTicketProvider, &provider);
  factory->Release();
  if (FAILED(ui_result) || FAILED(provider_result)) {
    *error = "the class factory made no plug-in object";
    return false;
  }
  loaded.ui = static_cast<IPrintOemUI2*>(ui);
  loaded.provider = static_cast<IPrintOemPrintTicketProvider*>(provider);
  std::string core_error;
  if (postscript) {
    // The sample's PostScript description is not installed with the driver;
    // the core reads it from the sample folder.
    std::ifstream in(SampleDriverFolder() + "/qvsample.ppd", std::ios::binary);
    const std::string ppd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    loaded.ps_core = ppd.empty() ? nullptr : plat::CreatePsCoreHelperFromText(ppd, &core_error);
    if (!loaded.ps_core) {
      *error = "no PostScript core: " + core_error;
      return false;
    }
    // The print-ticket provider has no part under the PostScript core.
    if (FAILED(loaded.ui->PublishDriverInterface(loaded.ps_core))) {
      *error = "the plug-in refused the core's helper";
      return false;
    }
    return true;
  }
  loaded.core = plat::CreateUniCoreHelper(loaded.driver_folder + u"qvsample_unidrv.json", &core_error);
  if (!loaded.core) {
    *error = "no core: " + core_error;
    return false;
  }
  if (FAILED(loaded.ui->PublishDriverInterface(loaded.core)) ||
      FAILED(loaded.provider->PublishDriverInterface(loaded.core))) {
    *error = "the plug-in refused the core's helper";
    return false;
  }
  return true;
}

namespace {

const char* ResultText(HRESULT hr) { return hr == S_OK ? "S_OK" : "failed"; }

// The features' values that a section holds.
void PrintSectionFeatures(LoadedUi& loaded, HostDevmode& devmode) {
  std::vector<std::pair<std::string, std::string>> features;
  std::string error;
  if (!SectionFeatures(loaded.printer, loaded.core, devmode, &features, &error)) {
    std::printf("%s\n", error.c_str());
    return;
  }
  std::printf("Features of the merged devmode (%zu):\n", features.size());
  for (const auto& [feature, option] : features) std::printf("  %s = %s\n", feature.c_str(), option.c_str());
}

int RunDevmode(LoadedUi& loaded) {
  DWORD needed = 0;
  DWORD signature = 0;
  DWORD version = 0;
  loaded.ui->GetInfo(OEMGI_GETSIGNATURE, &signature, sizeof signature, &needed);
  loaded.ui->GetInfo(OEMGI_GETVERSION, &version, sizeof version, &needed);
  std::printf("Plug-in signature 0x%08X, version 0x%08X\n", static_cast<unsigned>(signature),
              static_cast<unsigned>(version));

  HostDevmode probe = MakeDevmode(loaded.Core(), 0);
  OEMDMPARAM size_param{};
  size_param.cbSize = sizeof size_param;
  size_param.hPrinter = loaded.printer;
  const HRESULT size_result = loaded.ui->DevMode(OEMDM_SIZE, &size_param);
  const DWORD size = size_param.cbBufSize;
  std::printf("OEMDM_SIZE: %s, %u bytes\n", ResultText(size_result), static_cast<unsigned>(size));
  if (FAILED(size_result) || size == 0) return 1;
  const WORD core_block = static_cast<WORD>(probe.devmode()->dmDriverExtra);

  // The core asks for the default with its own devmode, before the section.
  HostDevmode defaults = MakeDevmode(loaded.core, size);
  const HRESULT default_result = Request(loaded.ui, OEMDM_DEFAULT, loaded.printer, &probe, defaults, core_block, size);
  std::printf("OEMDM_DEFAULT: %s\n", ResultText(default_result));
  HostDevmode converted = MakeDevmode(loaded.core, size);
  const HRESULT convert_result =
      Request(loaded.ui, OEMDM_CONVERT, loaded.printer, &defaults, converted, core_block, size);
  std::printf("OEMDM_CONVERT: %s\n", ResultText(convert_result));
  HostDevmode merged = MakeDevmode(loaded.core, size);
  const HRESULT merge_result = Request(loaded.ui, OEMDM_MERGE, loaded.printer, &converted, merged, core_block, size);
  std::printf("OEMDM_MERGE: %s\n", ResultText(merge_result));
  if (FAILED(default_result) || FAILED(convert_result) || FAILED(merge_result)) return 1;
  const bool same = std::memcmp(defaults.section(core_block), merged.section(core_block), size) == 0;
  std::printf("Round trip: the merged section %s the default\n", same ? "equals" : "differs from");
  PrintSectionFeatures(loaded, merged);
  return 0;
}

// The ticket the core makes of a devmode: one Feature per core feature with
// its current option, and the two features the core adds itself.
std::string CoreTicket(IPrintCoreHelperUni* core, HostDevmode& devmode) {
  plat::CoreHelperControl* control = plat::CoreHelperControlOf(core);
  std::string xml =
      "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
      "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
      "xmlns:ns0000=\"" +
      plat::ToUtf8(u"http://www.qvdriver.example/kz/2021/04/printing/printticket") + "\" version=\"1\">";
  xml += "<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"><psf:Option name=\"psk:OneUp\"/></psf:Feature>";
  const DWORD size = devmode.devmode()->dmSize + devmode.devmode()->dmDriverExtra;
  for (const std::string& feature : control->Features()) {
    const auto option = control->CurrentOption(devmode.devmode(), size, feature);
    if (!option) continue;
    xml += "<psf:Feature name=\"ns0000:" + feature + "\"><psf:Option name=\"ns0000:" + *option + "\"/></psf:Feature>";
  }
  xml += "<psf:Feature name=\"ns0000:JobIsSetByPrintTicket\"><psf:Option name=\"ns0000:False\"/></psf:Feature>";
  return xml + "</psf:PrintTicket>";
}

int RunTicket(LoadedUi& loaded) {
  OEMDMPARAM size_param{};
  size_param.cbSize = sizeof size_param;
  size_param.hPrinter = loaded.printer;
  if (FAILED(loaded.ui->DevMode(OEMDM_SIZE, &size_param)) || size_param.cbBufSize == 0) {
    std::fprintf(stderr, "qvhost ui ticket: no devmode size\n");
    return 1;
  }
  const DWORD size = size_param.cbBufSize;
  HostDevmode probe = MakeDevmode(loaded.Core(), 0);
  const WORD core_block = static_cast<WORD>(probe.devmode()->dmDriverExtra);
  HostDevmode devmode = MakeDevmode(loaded.core, size);
  if (FAILED(Request(loaded.ui, OEMDM_DEFAULT, loaded.printer, &probe, devmode, core_block, size))) {
    std::fprintf(stderr, "qvhost ui ticket: no default devmode\n");
    return 1;
  }
  INT count = 0;
  BSTR* namespaces = nullptr;
  OEMPTOPTS options = 0;
  if (FAILED(loaded.provider->BindPrinter(loaded.printer, 1, &options, &count, &namespaces))) {
    std::fprintf(stderr, "qvhost ui ticket: the provider refused the printer\n");
    return 1;
  }
  for (INT i = 0; i < count; ++i) {
    std::printf("Private namespace: %s\n", plat::ToUtf8(namespaces[i]).c_str());
    SysFreeString(namespaces[i]);
  }
  CoTaskMemFree(namespaces);
  IXMLDOMDocument2* ticket = plat::ParseXmlDocument(CoreTicket(loaded.core, devmode));
  if (!ticket) return 1;
  const HRESULT hr =
      loaded.provider->ConvertDevModeToPrintTicket(devmode.devmode()->dmSize + devmode.devmode()->dmDriverExtra,
                                                   devmode.devmode(), size, devmode.section(core_block), ticket);
  std::printf("ConvertDevModeToPrintTicket: %s\n%s\n", ResultText(hr), plat::XmlText(ticket).c_str());
  ticket->Release();
  return SUCCEEDED(hr) ? 0 : 1;
}

// The entries of a list answer, decoded.
void PrintEntries(WORD index, const std::vector<BYTE>& data, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    if (index == DC_PAPERS || index == DC_BINS) {
      WORD id = 0;
      std::memcpy(&id, data.data() + 2 * i, 2);
      std::printf("  %u\n", static_cast<unsigned>(id));
    } else if (index == DC_PAPERSIZE || index == DC_ENUMRESOLUTIONS) {
      LONG pair[2] = {};
      std::memcpy(pair, data.data() + 8 * i, 8);
      std::printf("  %ld x %ld\n", static_cast<long>(pair[0]), static_cast<long>(pair[1]));
    } else if (index == DC_PAPERNAMES || index == DC_BINNAMES) {
      const std::size_t cells = index == DC_PAPERNAMES ? 64 : 24;
      std::u16string name(cells, u'\0');
      std::memcpy(name.data(), data.data() + cells * 2 * i, cells * 2);
      name.resize(name.find(u'\0') == std::u16string::npos ? cells : name.find(u'\0'));
      std::printf("  %s\n", plat::ToUtf8(name).c_str());
    }
  }
}

DWORD ElementSize(WORD index) {
  switch (index) {
    case DC_PAPERS:
    case DC_BINS:
      return 2;
    case DC_PAPERSIZE:
    case DC_ENUMRESOLUTIONS:
      return 8;
    case DC_PAPERNAMES:
      return 128;
    case DC_BINNAMES:
      return 48;
    case DC_NUP:
      return 4;
    default:
      return 0;
  }
}

struct DevcapsOptions {
  bool postscript = false;
  bool refresh = false;
  int paper = 0;
  std::vector<WORD> indexes;
};

const CommandSpec kDevcapsSpec = {
    "ui devcaps", "[INDEX...]", "asks the plug-in for device capabilities (DC_ indexes; default the paper and bin lists)", {
        {"ps", 0, "", "as the PostScript driver's plug-in"},
        {"refresh", 0, "", "refreshes the stored answers first, as the printer's initialisation does"},
        {"paper", 0, "N", "with the paper size N (a DMPAPER_ number) in the devmode"}}};

// kRun, or the status after the help or a usage error.
int ParseDevcaps(const Args& args, DevcapsOptions& options) {
  ParsedArgs parsed;
  if (int status = ParseArgs(kDevcapsSpec, Args(args.begin() + 1, args.end()), &parsed); status != kRun)
    return status;
  auto number = [](const std::string& text, long limit) {
    return !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos &&
           std::atol(text.c_str()) <= limit;
  };
  options.postscript = parsed.Has("ps");
  options.refresh = parsed.Has("refresh");
  if (parsed.Has("paper")) {
    const std::string paper = parsed.Value("paper");
    if (!number(paper, 32767)) return UsageError(kDevcapsSpec, "--paper takes a number from 0 to 32767, not \"" + paper + "\"");
    options.paper = std::atoi(paper.c_str());
  }
  for (const std::string& index : parsed.Operands()) {
    if (!number(index, 0xFFFF)) return UsageError(kDevcapsSpec, "an INDEX is a number from 0 to 65535, not \"" + index + "\"");
    options.indexes.push_back(static_cast<WORD>(std::atoi(index.c_str())));
  }
  if (options.indexes.empty())
    options.indexes = {DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES, DC_BINS, DC_BINNAMES, DC_DUPLEX, DC_ENUMRESOLUTIONS};
  return kRun;
}

// A printer-data value of the capabilities: its size (0 when missing), and
// its first DWORD when it has one.
DWORD StoredValue(HANDLE printer, const std::u16string& key, const char16_t* name, DWORD* first = nullptr) {
  DWORD type = 0, needed = 0;
  if (GetPrinterDataExW(printer, key.c_str(), name, &type, nullptr, 0, &needed) != ERROR_MORE_DATA && needed == 0)
    return 0;
  std::vector<BYTE> data(needed);
  if (needed == 0 || GetPrinterDataExW(printer, key.c_str(), name, &type, data.data(), needed, &needed) != 0) return 0;
  if (first && needed >= 4) std::memcpy(first, data.data(), 4);
  return needed;
}

// The entries the refresh stored in printer data, one line each.
void PrintStoredEntries(HANDLE printer) {
  const std::u16string caps = u"PrinterDriverData\\DriverSettings\\Capabilities";
  DWORD needed = 0;
  EnumPrinterKeyW(printer, caps.c_str(), nullptr, 0, &needed);
  std::vector<WCHAR> names(needed / 2 + 1, 0);
  if (needed == 0 || EnumPrinterKeyW(printer, caps.c_str(), names.data(), needed, &needed) != 0) {
    std::printf("Stored entries: none\n");
    return;
  }
  std::printf("Stored entries:\n");
  for (const WCHAR* name = names.data(); *name; name += std::char_traits<char16_t>::length(name) + 1) {
    const std::u16string key = caps + u"\\" + name;
    DWORD result = 0;
    StoredValue(printer, key, u"Result", &result);
    const DWORD data = StoredValue(printer, key, u"Data");
    const bool stamped = StoredValue(printer, key, u"UpdateTime") != 0;
    std::printf("  %s: Result %u, Data %u bytes%s\n", plat::ToUtf8(name).c_str(), static_cast<unsigned>(result),
                static_cast<unsigned>(data), stamped ? ", UpdateTime" : "");
  }
}

// Whether the plug-in's first pass answers the index: a stored or constant
// answer.  Asked here with the plug-in's own capability classes over the same
// stores before the request (the first pass only reads them); otherwise the
// plug-in binds the request's devmodes and computes the answer.
bool AnsweredWithoutBinding(HANDLE printer, bool postscript, WORD index) {
  Qvpf::CDevCaps_Handler first(nullptr, postscript, printer, true);
  DWORD count = 0;
  return first.GetCapability(index, false, nullptr, 0, &count);
}

// The plug-in's default devmode (OEMDM_SIZE, then OEMDM_DEFAULT) in a devmode
// of the core; `core_block` is the core's part before the section.
bool DefaultDevmode(LoadedUi& loaded, HostDevmode& defaults, WORD& core_block) {
  HostDevmode probe = MakeDevmode(loaded.Core(), 0);
  OEMDMPARAM size_param{};
  size_param.cbSize = sizeof size_param;
  size_param.hPrinter = loaded.printer;
  if (FAILED(loaded.ui->DevMode(OEMDM_SIZE, &size_param)) || size_param.cbBufSize == 0) return false;
  const DWORD size = size_param.cbBufSize;
  core_block = static_cast<WORD>(probe.devmode()->dmDriverExtra);
  defaults = MakeDevmode(loaded.Core(), size);
  return SUCCEEDED(Request(loaded.ui, OEMDM_DEFAULT, loaded.printer, &probe, defaults, core_block, size));
}

int RunDevcaps(LoadedUi& loaded, const DevcapsOptions& options) {
  if (options.refresh) {
    // The printer's initialisation refreshes the stored answers of the list
    // of eight, as a spooler's printer event does.
    std::u16string name = loaded.printer_name;
    const HRESULT hr = loaded.ui->PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
    std::printf("Refresh: %s\n", ResultText(hr));
    PrintStoredEntries(loaded.printer);
  }
  HostDevmode defaults;
  WORD core_block = 0;
  if (!DefaultDevmode(loaded, defaults, core_block)) return 1;
  if (options.paper > 0) defaults.devmode()->dmPaperSize = static_cast<SHORT>(options.paper);
  for (WORD index : options.indexes) {
    DWORD count = 0;
    const bool stored = AnsweredWithoutBinding(loaded.printer, options.postscript, index);
    const HRESULT hr = loaded.ui->DeviceCapabilities(nullptr, loaded.printer, nullptr, index, nullptr,
                                                     defaults.devmode(), defaults.section(core_block), 0, &count);
    std::printf("DC %u: 0x%08X pass %s count %u\n", static_cast<unsigned>(index), static_cast<unsigned>(hr),
                hr == E_NOTIMPL ? "-"
                : stored        ? "0"
                                : "1",
                static_cast<unsigned>(count));
    const DWORD element = ElementSize(index);
    if (hr == E_NOTIMPL || element == 0 || count == 0 || count > 4096) continue;
    std::vector<BYTE> data(static_cast<std::size_t>(element) * count);
    DWORD again = 0;
    if (SUCCEEDED(loaded.ui->DeviceCapabilities(nullptr, loaded.printer, nullptr, index, data.data(),
                                                defaults.devmode(), defaults.section(core_block), 0, &again)))
      PrintEntries(index, data, std::min(count, again));
  }
  return 0;
}

// The default devmode through the plug-in, with the options set in it by a
// device-model manager over its section and the public fields filled, then
// the job's events.
int RunJob(LoadedUi& loaded, const JobOptions& options) {
  HostDevmode job;
  WORD core_block = 0;
  if (!DefaultDevmode(loaded, job, core_block)) return 1;
  if (!options.settings.empty()) {
    Qvpf::CDeviceModelMgr manager;
    try {
      manager.SetDescription(Qvpf::CDXDSingleton::GetInstance()->GetDescription(loaded.printer));
    } catch (const std::invalid_argument& e) {
      std::fprintf(stderr, "qvhost ui job: no description: %s\n", e.what());
      return 1;
    }
    manager.SetPrinterHandle(loaded.printer);
    if (loaded.ps_core)
      manager.SetPsCoreHelper(loaded.ps_core);
    else
      manager.SetUniCoreHelper(loaded.core);
    const int kind = loaded.ps_core ? Qvpf::kCoreKindPostScript : Qvpf::kCoreKindUnidrv;
    manager.SetPublicDevmode(job.devmode());
    manager.SetPrivateDevmode(Qvpf::FindPrivateDevmodeSection(job.devmode(), kind));
    if (FAILED(manager.Initialize(true))) return 1;
    const DWORD whole = DWORD{job.devmode()->dmSize} + job.devmode()->dmDriverExtra;
    for (const auto& [feature, option] : options.settings) {
      const HRESULT hr = manager.SetOptionInDevmode(job.devmode(), whole, feature.c_str(), option.c_str());
      std::printf("set %s = %s: %s\n", feature.c_str(), option.c_str(), hr == S_OK ? "done" : "refused");
    }
  }
  // The public fields as the Unidrv core keeps them in step with its
  // features (the PostScript core's are filled by the job itself).
  if (!loaded.ps_core) {
    std::vector<std::pair<std::string, std::string>> features;
    std::string error;
    if (SectionFeatures(loaded.printer, loaded.core, job, PublicFieldFeatures(), &features, &error))
      FillPublicFields(job, features);
  }
  return RunUiJob(loaded.ui, loaded.printer, loaded.printer_name, job.bytes, options);
}

int UiUsage(FILE* out) {
  std::fprintf(out, "usage: qvhost ui PART [ARGUMENT]...\n\nparts:\n");
  for (const UiEntry& entry : UiCommands()) std::fprintf(out, "  %-14s %s\n", entry.name, entry.summary);
  std::fprintf(out, "\n\"qvhost ui PART --help\" shows the options of a part.\n");
  return out == stdout ? 0 : 2;
}

int Run(const Args& args) {
  if (args.empty()) {
    std::fprintf(stderr, "qvhost ui: a PART is needed\n");
    return UiUsage(stderr);
  }
  const std::string& part = args[0];
  if (part == "--help" || part == "-h") return UiUsage(stdout);
  std::vector<std::string> parts;
  for (const UiEntry& entry : UiCommands()) parts.push_back(entry.name);
  if (std::find(parts.begin(), parts.end(), part) == parts.end()) {
    std::fprintf(stderr, "qvhost ui: unknown part \"%s\"%s\n", part.c_str(), DidYouMean(part, parts).c_str());
    std::fprintf(stderr, "Run \"qvhost ui --help\" for the parts.\n");
    return 2;
  }
  if (IsDeviceConfigCommand(args)) return RunDeviceConfigCommand(args);
  if (part == "favourites") return RunFavorites(args);
  if (part == "sheet") return RunUiSheet(args);
  if (part == "advanced") return RunUiSheet(args);
  if (part == "about") return RunUiAbout(args);
  if (part == "menu") return RunUiMenu(args);
  if (part == "dialog") return RunUiDialog(args);
  if (part == "preview") return RunUiPreview(args);
  if (part == "controls") return RunUiControls(args);
  if (part == "poster-check") return RunUiPosterCheck(args);
  if (part == "summary") return RunUiSummary(args);
  if (part == "forms") return RunUiForms(args);
  // The special pages run in the host's process, over the framework.
  if (part == "special-pages") return RunSpecialPages(args);
  // The watermarks run in the host's process, over the framework.
  if (part == "watermarks") return RunWatermarks(args);
  if (part == "watermark") return RunWatermark(args);
  if (part == "coversheet") return RunCoverSheet(args);
  // Form registration runs in the host's process, over the framework.
  if (part == "register-form") return RunUiRegisterForm(args);
  const bool devcaps = part == "devcaps";
  const bool job = part == "job";
  DevcapsOptions options;
  JobOptions job_options;
  if (job) {
    if (int status = ParseJobOptions(args, job_options); status != kRun) return status;
    options.postscript = job_options.postscript;
  } else if (devcaps) {
    if (int status = ParseDevcaps(args, options); status != kRun) return status;
  } else {
    const CommandSpec spec = {"ui " + part, "",
                              part == "devmode" ? "shows the plug-in's default devmode, decoded"
                                                : "shows the print ticket of the plug-in's default devmode",
                              {}};
    ParsedArgs parsed;
    if (int status = ParseArgs(spec, Args(args.begin() + 1, args.end()), &parsed); status != kRun) return status;
  }
  CoInitialize(nullptr);
  plat::RegisterMsxmlClasses();
  int status = 1;
  {
    LoadedUi loaded;
    std::string error;
    if (!LoadUi(loaded, &error, options.postscript)) {
      std::fprintf(stderr, "qvhost ui: %s\n", error.c_str());
    } else if (std::string problem = job ? CheckSettings(loaded.printer, job_options.settings) : std::string();
               !problem.empty()) {
      // Each setting the printer would not take stops the job first.
      std::fprintf(stderr, "qvhost ui job: %s\n", problem.c_str());
    } else {
      status = job                    ? RunJob(loaded, job_options)
               : devcaps              ? RunDevcaps(loaded, options)
               : args[0] == "devmode" ? RunDevmode(loaded)
                                      : RunTicket(loaded);
    }
  }
  CoUninitialize();
  return status;
}

}  // namespace

int UiCommand(const Args& args) { return Run(args); }

const std::vector<UiEntry>& UiCommands() {
  static const std::vector<UiEntry> kParts = {
      {"devmode", "shows the plug-in's default devmode, decoded"},
      {"ticket", "shows the print ticket of the default devmode"},
      {"devcaps", "asks the plug-in for device capabilities"},
      {"autoconfig", "runs the device configuration library"},
      {"fonts", "shows and changes the font substitution table"},
      {"favourites", "lists and edits the favourite settings"},
      {"sheet", "opens the document or device property sheet"},
      {"advanced", "shows the item-tree pages of the sheet in full"},
      {"about", "shows the About dialog"},
      {"menu", "shows a menu of the sheets and chooses in it"},
      {"dialog", "opens a dialog of the sheets and plays steps in it"},
      {"controls", "lists the controls of the sheets"},
      {"special-pages", "edits the special pages (covers, inserts, exceptions)"},
      {"job", "plays a job's document events through the plug-in"},
      {"preview", "shows the finishing preview"},
      {"watermarks", "lists, shows, saves and deletes the watermarks"},
      {"watermark", "draws a watermark: its preview and its page"},
      {"poster-check", "runs the poster layout's checks"},
      {"summary", "shows the paper and finishing summaries"},
      {"coversheet", "builds the PC-fax cover sheet"},
      {"forms", "lists, saves and deletes the printer's forms"},
      {"register-form", "registers a form job as a form"},
  };
  return kParts;
}

}  // namespace qvhost
