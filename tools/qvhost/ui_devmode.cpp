/*
 * Plays the part of the print core towards the user-interface plug-in: it makes devmodes, has the
 * plug-in fill or convert its section, reads and changes the features in it, and stores the result
 * as the user's preferences. A devmode here is one run of bytes: the public structure of dmSize
 * bytes, the core's block, then the plug-in's section, and core_block is the distance that leads
 * to the section. Features are reached by binding a device-model manager to the devmode, which
 * then works on those bytes in place. The core helper keeps settings of its own, so a change is
 * framed by CoreTakesDevmode before it and CoreWritesDevmode after it.
 */
#include "tools/qvhost/ui_devmode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/spooler.h"
#include "ui/shell/com/class_factory.h"

#include "constraints/cst_handler.h"
#include "constraints/cst_info.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "settings/private_devmode.h"

namespace qvhost {

// A section size of 0 gives just the public part and the core's block, which is how the size of
// that block is measured elsewhere. The size must fit a WORD, as dmDriverExtra does.
HostDevmode MakeDevmode(IUnknown* core, DWORD section_size) {
  plat::CoreHelperControl* control = plat::CoreHelperControlOf(core);
  return HostDevmode{control->MakeDevmode(static_cast<WORD>(section_size))};
}

// Asks the plug-in for its defaults, written into the section of `out`. `out` must already have
// its full size, with `size` bytes of room behind the core's block.
HRESULT FillDefaultSection(IPrintOemUI2* ui, HANDLE printer, HostDevmode& out, WORD core_block, DWORD size) {
  // The core's own devmode, without room for the section, is the request's
  // public input, as when the core asks for the default first.
  HostDevmode core = out;
  // The bytes and dmDriverExtra are cut together so that the header tells the truth about the
  // copy. With dmSize 220, a core block of 100 and a section of 500, `out` has 820 bytes, and the
  // copy keeps 320 and declares 100.
  core.bytes.resize(std::size_t{out.devmode()->dmSize} + core_block);
  core.devmode()->dmDriverExtra = core_block;
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.pPublicDMIn = core.devmode();
  param.pPublicDMOut = out.devmode();
  param.pOEMDMOut = out.section(core_block);
  param.cbBufSize = size;
  return ui->DevMode(OEMDM_DEFAULT, &param);
}

// The plug-in reports the size it needs in cbBufSize. A failed call gives 0, which
// StoreUserDevmode takes as having no devmode to work with.
DWORD SectionSize(IPrintOemUI2* ui, HANDLE printer) {
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  return SUCCEEDED(ui->DevMode(OEMDM_SIZE, &param)) ? param.cbBufSize : 0;
}

HRESULT Request(IPrintOemUI2* ui, DWORD mode, HANDLE printer, HostDevmode* in, HostDevmode& out, WORD core_block,
                DWORD size) {
  // Converting and merging bring input settings into an output section that must already be valid,
  // so the defaults are written there first. If that fails, the request itself is not made.
  if (mode == OEMDM_CONVERT || mode == OEMDM_MERGE) {
    if (HRESULT hr = FillDefaultSection(ui, printer, out, core_block, size); FAILED(hr)) return hr;
  }
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.pPublicDMIn = in ? in->devmode() : nullptr;
  // A devmode without room for the section has none to give.
  const bool has_section = in && in->devmode()->dmDriverExtra > core_block;
  param.pOEMDMIn = has_section ? in->section(core_block) : nullptr;
  param.pPublicDMOut = out.devmode();
  param.pOEMDMOut = out.section(core_block);
  param.cbBufSize = size;
  return ui->DevMode(mode, &param);
}

namespace {

// A device-model manager over the devmode's section, initialised; the
// reason in *error when it cannot be.
bool BindManager(HANDLE printer, IPrintCoreHelperUni* core, HostDevmode& devmode, Qvpf::CDeviceModelMgr& manager,
                 std::string* error) {
  Qvpf::CDeviceDescription_PlugIn* description = nullptr;
  try {
    // The lookup reports an unusable printer by throwing; here that becomes a false result with a
    // message, like the other failures.
    description = Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer);
  } catch (const std::invalid_argument& e) {
    *error = std::string("no description: ") + e.what();
    return false;
  }
  // This points into the devmode's own bytes. While the manager is bound, the devmode must stay
  // alive and its bytes must not be resized or replaced.
  BYTE* section = Qvpf::FindPrivateDevmodeSection(devmode.devmode(), Qvpf::kCoreKindUnidrv);
  if (!section) {
    *error = "the devmode holds no private section";
    return false;
  }
  // The manager gets everything it works on before Initialize, which then reads the section.
  manager.SetPrinterHandle(printer);
  manager.SetDescription(description);
  manager.SetUniCoreHelper(core);
  manager.SetPublicDevmode(devmode.devmode());
  manager.SetPrivateDevmode(section);
  if (FAILED(manager.Initialize(true))) {
    *error = "the device model cannot read the section";
    return false;
  }
  return true;
}

}  // namespace

namespace {

// The features' values through the manager (all of them for none named).
bool ReadSectionFeatures(HANDLE printer, IPrintCoreHelperUni* core, HostDevmode& devmode,
                         const std::vector<std::string>* only,
                         std::vector<std::pair<std::string, std::string>>* features, std::string* error,
                         bool device_settings) {
  Qvpf::CDeviceModelMgr manager;
  if (!BindManager(printer, core, devmode, manager, error)) return false;
  // Loaded over the section's values on request, so the features read below include the printer's
  // device settings.
  if (device_settings) manager.LoadSettings(printer, Qvpf::SettingsKind::DeviceProperties, false, false);
  std::vector<std::string> names;
  manager.GetFeatureNames(names);
  features->clear();
  for (const std::string& feature : names) {
    // The result follows the manager's order, not that of `only`, and a requested name the manager
    // does not know is silently absent.
    if (only && std::find(only->begin(), only->end(), feature) == only->end()) continue;
    std::string option;
    // A feature whose option cannot be read is left out, so callers must be ready for gaps.
    if (SUCCEEDED(manager.GetOptionString(feature, option))) features->emplace_back(feature, option);
  }
  return true;
}

}  // namespace

// Reads every feature, optionally with the printer's device settings loaded.
bool SectionFeatures(HANDLE printer, IPrintCoreHelperUni* core, HostDevmode& devmode,
                     std::vector<std::pair<std::string, std::string>>* features, std::string* error,
                     bool device_settings) {
  return ReadSectionFeatures(printer, core, devmode, nullptr, features, error, device_settings);
}

// Reads just the named features and never loads the device settings.
bool SectionFeatures(HANDLE printer, IPrintCoreHelperUni* core, HostDevmode& devmode,
                     const std::vector<std::string>& only, std::vector<std::pair<std::string, std::string>>* features,
                     std::string* error) {
  return ReadSectionFeatures(printer, core, devmode, &only, features, error, false);
}

bool UserDevmodeOrDefault(IPrintOemUI2* ui, IPrintCoreHelperUni* core, HANDLE printer, WORD core_block, DWORD size,
                          HostDevmode& devmode) {
  // A devmode without a section, used as the input when the plug-in has to supply its defaults
  // below.
  HostDevmode probe = MakeDevmode(core, 0);
  devmode = MakeDevmode(core, size);
  DWORD needed = 0;
  // The first call has no buffer and is expected to fail; it serves to learn the size needed.
  GetPrinterW(printer, 9, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed >= sizeof(PRINTER_INFO_9W) && GetPrinterW(printer, 9, info.data(), needed, &needed)) {
    const DEVMODEW* stored = reinterpret_cast<const PRINTER_INFO_9W*>(info.data())->pDevMode;
    // The stored devmode is used only if it is exactly as long as a new one and holds a private
    // section. One left with a different section size, say 700 bytes where 820 are needed, is
    // passed over for the defaults.
    if (stored && std::size_t{stored->dmSize} + stored->dmDriverExtra == devmode.bytes.size() &&
        Qvpf::FindPrivateDevmodeSection(stored, Qvpf::kCoreKindUnidrv)) {
      const auto* bytes = reinterpret_cast<const BYTE*>(stored);
      // `stored` points into `info`, which is gone on return, so the bytes are copied out.
      devmode.bytes.assign(bytes, bytes + devmode.bytes.size());
      return true;
    }
  }
  return SUCCEEDED(Request(ui, OEMDM_DEFAULT, printer, &probe, devmode, core_block, size));
}

namespace {

// Copies every feature of the core from one devmode to another (null: the
// core's own settings).
void CopyCoreSettings(IUnknown* core, const DEVMODEW* from, DWORD from_size, DEVMODEW* to, DWORD to_size) {
  // The source and the target are handled alike, with null standing for the helper itself, so one
  // loop serves both directions.
  plat::CoreHelperControl* control = plat::CoreHelperControlOf(core);
  if (!control) return;
  for (const std::string& feature : control->Features()) {
    // A feature with no current option in the source is skipped, and the target keeps its value.
    const std::optional<std::string> option = control->CurrentOption(from, from_size, feature);
    if (option) control->SetCurrentOption(to, to_size, feature, *option);
  }
}

}  // namespace

// Loads the helper's own settings from the devmode, so that what is asked through the helper
// afterwards matches it.
void CoreTakesDevmode(IUnknown* core, HostDevmode& devmode) {
  CopyCoreSettings(core, devmode.devmode(), static_cast<DWORD>(devmode.bytes.size()), nullptr, 0);
}

// The counterpart of CoreTakesDevmode: puts the helper's settings into the devmode. Call it after
// the changes and before storing, or those made in the helper are missing from the stored bytes.
void CoreWritesDevmode(IUnknown* core, HostDevmode& devmode) {
  CopyCoreSettings(core, nullptr, 0, devmode.devmode(), static_cast<DWORD>(devmode.bytes.size()));
}

bool SetSectionFeatures(HANDLE printer, IPrintCoreHelperUni* core, HostDevmode& devmode,
                        const std::vector<std::pair<std::string, std::string>>& pairs,
                        std::vector<std::string>* refused, std::string* error) {
  Qvpf::CDeviceModelMgr manager;
  if (!BindManager(printer, core, devmode, manager, error)) return false;
  // The rules read the printer's installed options (a staple needs the
  // finisher), which the job's settings bring as the sheet's do.
  manager.LoadSettings(printer, Qvpf::SettingsKind::NoPropertySheet, false, false);
  // Each choice brings the silent changes the description's rules tie to it,
  // as a choice in the sheet does (the pages-per-sheet layout follows the
  // number of pages per sheet, the staple kind and position the stapling).
  const std::unique_ptr<Qvpf::CCstHandler> rules = Qvpf::CCstHandler::Create(manager.GetDescription(), &manager);
  // The pairs are applied in the order given, each on top of the earlier ones and their follow-up
  // changes, so the order can affect the outcome.
  for (const auto& [feature, option] : pairs) {
    Qvpf::CFinalSolutionsInfo follow;
    // The follow-up changes are worked out before the option is set but applied only once it was
    // accepted, so a refused choice leaves no side effects. Without rules, the option is set
    // alone.
    const bool solved = rules && rules->FindSolutions(nullptr, 0, feature, option, follow);
    // Success codes other than S_OK also count as refused. A refusal does not end the loop or make
    // the function fail; the caller finds it in `refused`, as "Duplex=DuplexLongEdge" for example.
    if (manager.SetOptionString(feature, option) != S_OK) {
      refused->push_back(feature + "=" + option);
    } else if (solved) {
      manager.ApplySolutionSettings(follow);
    }
  }
  return true;
}

// These are the names that FillPublicFields looks up; the two have to be kept in step, or a field
// falls back to its default.
const std::vector<std::string>& PublicFieldFeatures() {
  static const std::vector<std::string> kFeatures = {"Orientation", "PaperSize", "Copies",     "Collate",
                                                     "Duplex",      "Resolution", "OutputColor"};
  return kFeatures;
}

void FillPublicFields(HostDevmode& devmode, const std::vector<std::pair<std::string, std::string>>& features) {
  // If a feature is listed twice, the map keeps the first value. A missing one reads as an empty
  // string below and ends in the field's default: portrait, one copy, collated, one-sided, 600
  // dpi, colour.
  const std::map<std::string, std::string> values(features.begin(), features.end());
  auto value = [&values](const char* feature) {
    const auto it = values.find(feature);
    return it == values.end() ? std::string() : it->second;
  };
  DEVMODEW* dm = devmode.devmode();
  dm->dmOrientation = value("Orientation") == "Landscape" ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  // The paper sizes of the system's form list (DMPAPER_ numbers).
  static const std::map<std::string, short> kPapers = {
      {"Letter", 1}, {"Legal", 5}, {"Executive", 7}, {"Statement", 6}, {"Tabloid", 3}, {"A3", 8},     {"A4", 9},
      {"A5", 11},    {"A6", 70},   {"B4", 12},       {"B5", 13},       {"Env10", 20},  {"EnvDL", 27}, {"EnvC5", 28}};
  // A paper name outside the table leaves dmPaperSize and its flag as they were, since there is no
  // neutral value to put there.
  if (const auto paper = kPapers.find(value("PaperSize")); paper != kPapers.end()) {
    dm->dmPaperSize = paper->second;
    dm->dmFields |= DM_PAPERSIZE;
  }
  // atoi gives 0 for an empty or non-numeric text, which the next line turns into one copy.
  const int copies = std::atoi(value("Copies").c_str());
  dm->dmCopies = static_cast<short>(copies > 0 ? copies : 1);
  dm->dmCollate = value("Collate") == "Off" ? DMCOLLATE_FALSE : DMCOLLATE_TRUE;
  const std::string duplex = value("Duplex");
  // DMDUP_VERTICAL is binding on the long edge and DMDUP_HORIZONTAL on the short one.
  dm->dmDuplex = duplex == "DuplexLongEdge"    ? DMDUP_VERTICAL
                 : duplex == "DuplexShortEdge" ? DMDUP_HORIZONTAL
                                               : DMDUP_SIMPLEX;
  // The resolution options are named "DPI<n>".
  const std::string resolution = value("Resolution");
  // "DPI1200" is read from its fourth character and gives 1200; a bare "600" is read from the
  // start. Anything without a positive number becomes 600 on the next line.
  const int dpi = std::atoi(resolution.c_str() + (resolution.rfind("DPI", 0) == 0 ? 3 : 0));
  dm->dmPrintQuality = static_cast<short>(dpi > 0 ? dpi : 600);
  dm->dmYResolution = dm->dmPrintQuality;
  dm->dmColor = value("OutputColor") == "Gray" ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
  // These fields were all given a value above, if only a default, so their flags are set
  // unconditionally; the paper's flag is set with its match.
  dm->dmFields |= DM_ORIENTATION | DM_COPIES | DM_COLLATE | DM_DUPLEX | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLOR;
}

// Goes through the class factory as a COM client would. The caller owns the returned reference and
// must release it; null means that the factory or the object could not be had.
IPrintOemUI2* CreateUiObject() {
  void* factory = nullptr;
  void* object = nullptr;
  if (SUCCEEDED(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, &factory)) && factory) {
    static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IPrintOemUI2, &object);
    static_cast<IClassFactory*>(factory)->Release();
  }
  return static_cast<IPrintOemUI2*>(object);
}

namespace {

// The user's printing preferences (or the default) changed by `change`
// through the plug-in and a core of its own, kept with SetPrinter level 9,
// as the core does when the user's sheet closes with OK.
bool StoreUserDevmode(HANDLE printer, std::string* error,
                      const std::function<bool(IPrintCoreHelperUni* core, HostDevmode& devmode)>& change) {
  IPrintCoreHelperUni* core =
      plat::CreateUniCoreHelper(plat::spooler::DriverFolder() + u"\\qvsample_unidrv.json", error);
  if (!core) return false;
  IPrintOemUI2* ui = CreateUiObject();
  bool stored = false;
  HostDevmode devmode;
  // Without a section, all the extra bytes belong to the core, so dmDriverExtra is the size of its
  // block.
  const WORD core_block = static_cast<WORD>(MakeDevmode(core, 0).devmode()->dmDriverExtra);
  // The plug-in must be given the core's interface before it is asked for a size or a devmode; the
  // chain of conditions keeps that order and stops at the first failure.
  if (!ui || FAILED(ui->PublishDriverInterface(core))) {
    *error = "no plug-in object";
  } else if (const DWORD size = SectionSize(ui, printer);
             size == 0 || !UserDevmodeOrDefault(ui, core, printer, core_block, size, devmode)) {
    *error = "no devmode";
  } else {
    CoreTakesDevmode(core, devmode);
    // When the change reports failure nothing is stored, and the message in *error is the one it
    // left.
    if (change(core, devmode)) {
      CoreWritesDevmode(core, devmode);
      // The structure holds only a pointer, so the devmode has to stay in place until SetPrinterW
      // returns.
      PRINTER_INFO_9W info{devmode.devmode()};
      stored = SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&info), 0) != FALSE;
      if (!stored) *error = "the spooler refused the user's devmode";
    }
  }
  // The plug-in object was given the core's interface, so it is released before the core. Each
  // path after the core was created comes through here.
  if (ui) ui->Release();
  core->Release();
  return stored;
}

}  // namespace

bool StoreUserSettings(HANDLE printer, const std::vector<std::pair<std::string, std::string>>& settings,
                       std::string* error) {
  std::vector<std::string> refused;
  const bool stored = StoreUserDevmode(printer, error, [&](IPrintCoreHelperUni* core, HostDevmode& devmode) {
    return SetSectionFeatures(printer, core, devmode, settings, &refused, error);
  });
  // Refused settings are only listed; the accepted ones are stored all the same, so a true result
  // does not mean that every setting was taken.
  for (const std::string& pair : refused) std::printf("Not stored: %s\n", pair.c_str());
  return stored;
}

// Stores raw bytes for a single feature, without the rules and follow-up changes that
// SetSectionFeatures applies.
bool StoreUserValue(HANDLE printer, const std::string& feature, const std::vector<BYTE>& value, std::string* error) {
  return StoreUserDevmode(printer, error, [&](IPrintCoreHelperUni* core, HostDevmode& devmode) {
    Qvpf::CDeviceModelMgr manager;
    if (!BindManager(printer, core, devmode, manager, error)) return false;
    // The manager writes into the devmode it is bound to, so the value is already in the bytes
    // that StoreUserDevmode stores next. Anything but S_OK keeps the devmode from being stored.
    if (manager.SetOptionBuffer(feature, value.data(), static_cast<DWORD>(value.size())) == S_OK) return true;
    *error = "the devmode does not take " + feature;
    return false;
  });
}

}  // namespace qvhost
