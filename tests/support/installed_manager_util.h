// Helpers of the tests that run a device-model manager, shared by the test
// folders of the manager and of the layers above it:
// - a manager over a description made from text and a core driver stand-in
//   (a Unidrv table or a PPD text): ManagerSetup;
// - a printer installed in the spooler stand-in with a description (and a
//   pre-configuration file and a string library), loaded as the plug-ins load
//   it: InstalledManager with a manager of its own, InstalledPrinter for a
//   manager of the test's (such as the RecordingManager, which records what
//   it sets and resets and uses constraint handlers that the test scripts).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "constraints/cst_handler.h"
#include "constraints/cst_output_bin.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "platform/library.h"
#include "platform/printcore.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "support/model_test_util.h"

namespace qvtest {

// A small PostScript printer: page sizes with exact imageable areas, duplex,
// paper sources and media types.
inline const char kManagerPpd[] =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*ModelName: \"Manager Test\"\n*NickName: \"Manager Test\"\n"
    "*LanguageLevel: \"3\"\n*ColorDevice: True\n"
    "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4: \"\"\n*PageSize Letter: \"\"\n"
    "*CloseUI: *PageSize\n"
    "*PaperDimension A4: \"595 842\"\n*PaperDimension Letter: \"612 792\"\n"
    // 10, 40, 30 and 20 microns: left, bottom, right, top.
    "*ImageableArea A4: \"0.0283465 0.1133858 0.0850394 0.0566929\"\n"
    "*ImageableArea Letter: \"18 18 594 774\"\n"
    "*OpenUI *Duplex: PickOne\n*DefaultDuplex: None\n*Duplex None: \"\"\n*Duplex DuplexNoTumble: \"\"\n"
    "*Duplex DuplexTumble: \"\"\n*CloseUI: *Duplex\n"
    "*OpenUI *InputSlot: PickOne\n*DefaultInputSlot: Auto\n*InputSlot Auto: \"\"\n*InputSlot Tray1: \"\"\n"
    "*InputSlot Tray2: \"\"\n*CloseUI: *InputSlot\n"
    "*OpenUI *MediaType: PickOne\n*DefaultMediaType: Plain\n*MediaType Plain: \"\"\n*MediaType OHP: \"\"\n"
    "*CloseUI: *MediaType\n"
    "*OpenUI *StapleLocation: PickOne\n*DefaultStapleLocation: None\n*StapleLocation None: \"\"\n"
    "*StapleLocation TopLeft: \"\"\n*CloseUI: *StapleLocation\n"
    "*OpenUI *Resolution: PickOne\n*DefaultResolution: 600dpi\n*Resolution 600dpi: \"\"\n*Resolution 1200dpi: \"\"\n"
    "*CloseUI: *Resolution\n"
    "*OpenGroup: InstallableOptions/Options Installed\n"
    "*OpenUI *HardDisk: Boolean\n*DefaultHardDisk: False\n*HardDisk True: \"\"\n*HardDisk False: \"\"\n"
    "*CloseUI: *HardDisk\n*CloseGroup: InstallableOptions\n";

// The matching Unidrv table, with a core "RESDLL" and a private "%" feature.
inline plat::UniCoreTable ManagerUniTable() {
  plat::UniCoreTable table;
  table.model = "Manager Test";
  table.features = {
      {"PaperSize", {"A4", "LETTER"}, "A4"},
      {"Duplex", {"NONE", "VERTICAL", "HORIZONTAL"}, "NONE"},
      {"RESDLL", {"A"}, ""},
      {"InputBin", {"AUTO", "TRAY1", "TRAY2"}, "AUTO"},
      {"%Private", {"X"}, ""},
      {"MediaType", {"PLAIN", "OHP"}, "PLAIN"},
      {"Resolution", {"Option1", "Option2"}, "Option1"},
  };
  return table;
}

// New stand-in cores holding one reference each (the caller releases it).
inline IPrintCoreHelperPS* MakePpdCore(const std::string& text = kManagerPpd) {
  std::string error;
  IPrintCoreHelperPS* helper = plat::CreatePsCoreHelperFromText(text, &error);
  EXPECT_NE(helper, nullptr) << error;
  return helper;
}

inline IPrintCoreHelperUni* MakeUniCore(const plat::UniCoreTable& table = ManagerUniTable()) {
  std::string error;
  IPrintCoreHelperUni* helper = plat::CreateUniCoreHelper(table, &error);
  EXPECT_NE(helper, nullptr) << error;
  return helper;
}

// The keywords EnumFeatures lists.
inline std::vector<std::string> Listed(Qvpf::IDeviceModelMgr& manager) {
  std::vector<std::string> names;
  EXPECT_EQ(manager.GetFeatureNames(names), S_OK);
  return names;
}

inline std::string OptionOf(Qvpf::IDeviceModelMgr& manager, const std::string& feature) {
  std::string option;
  return manager.GetOptionString(feature, option) == S_OK ? option : "<" + feature + " fails>";
}

inline std::vector<std::string> OptionsOf(Qvpf::IDeviceModelMgr& manager, const std::string& feature) {
  std::vector<std::string> options;
  if (manager.GetOptionNames(feature, options, 0) != S_OK) options.push_back("<fails>");
  return options;
}

// The description text of one feature: its attribute lines, then its options
// (an option's attribute lines follow it after a "|": "Tray1|*GPDKeywordMap: TRAY1").
inline std::string FeatureText(const std::string& keyword, const std::vector<std::string>& attributes,
                               const std::vector<std::string>& options = {}) {
  std::string text = "*Feature: " + keyword + "\n{\n";
  // A stored feature without a type gets the one its values need in the
  // settings stores' blocks: named options are kept by their number, a
  // default that is no number as text.
  bool typed = false, stored = false, numeric_default = false, text_input = false;
  for (const std::string& line : attributes) {
    typed = typed || (line.starts_with("*InputType:") && line != "*InputType: Text") ||
            line.starts_with("*DataType:") || line.starts_with("*Action:");
    stored = stored || line.starts_with("*OEMDataType:");
    if (line.starts_with("*DefaultOption: ")) {
      const std::string value = line.substr(16);
      numeric_default = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    }
    if (line == "*InputType: Text") numeric_default = false, text_input = true;
    text += "  " + line + "\n";
  }
  if (stored && !typed && !options.empty() && !text_input) text += "  *InputType: PickOne\n";
  if (stored && !typed && (options.empty() || text_input) && !numeric_default) text += "  *DataType: STR(64)\n";
  for (const std::string& option : options) {
    const std::size_t bar = option.find('|');
    text += "  *Option: " + option.substr(0, bar) + "\n  {\n";
    std::size_t start = bar;
    while (start != std::string::npos) {
      const std::size_t next = option.find('|', start + 1);
      text +=
          "    " + option.substr(start + 1, next == std::string::npos ? std::string::npos : next - start - 1) + "\n";
      start = next;
    }
    text += "  }\n";
  }
  return text + "}\n";
}

// A manager with the core stand-in it was given (either kind, each holding
// one reference); the core is released after the manager.
struct ManagerWithCore {
  ManagerWithCore() = default;
  ManagerWithCore(const ManagerWithCore&) = delete;
  ManagerWithCore& operator=(const ManagerWithCore&) = delete;
  ~ManagerWithCore() {
    manager.reset();
    if (ps) ps->Release();
    if (uni) uni->Release();
  }
  plat::CoreHelperControl& core() const { return *plat::CoreHelperControlOf(ps ? static_cast<IUnknown*>(ps) : uni); }

  IPrintCoreHelperPS* ps = nullptr;
  IPrintCoreHelperUni* uni = nullptr;
  std::unique_ptr<Qvpf::CDeviceModelMgr> manager = std::make_unique<Qvpf::CDeviceModelMgr>();
};

// A manager over a description and a core, initialised.
struct ManagerSetup : ManagerWithCore {
  // The manager goes before the description it reads.
  ~ManagerSetup() { manager.reset(); }

  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description;

  static std::unique_ptr<ManagerSetup> Ppd(const std::string& description_text, const std::string& ppd = kManagerPpd) {
    auto setup = std::make_unique<ManagerSetup>();
    setup->description = MakeDescription(description_text);
    setup->ps = MakePpdCore(ppd);
    setup->manager->SetDescription(setup->description.get());
    setup->manager->SetPsCoreHelper(setup->ps);
    EXPECT_EQ(setup->manager->Initialize(true), S_OK);
    return setup;
  }
  static std::unique_ptr<ManagerSetup> Uni(const std::string& description_text,
                                           const plat::UniCoreTable& table = ManagerUniTable()) {
    auto setup = std::make_unique<ManagerSetup>();
    setup->description = MakeDescription(description_text);
    setup->uni = MakeUniCore(table);
    setup->manager->SetDescription(setup->description.get());
    setup->manager->SetUniCoreHelper(setup->uni);
    EXPECT_EQ(setup->manager->Initialize(true), S_OK);
    return setup;
  }
};

// ---------------------------------------------------------------------------
// Printers installed with a description
// ---------------------------------------------------------------------------
// Opens a printer with every right; null on failure.
inline HANDLE OpenFullAccess(const std::u16string& printer) {
  std::u16string name = printer;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  EXPECT_TRUE(OpenPrinterW(name.data(), &h, &all));
  return h;
}

// Installs the driver `driver` (configuration file "qvui.dll") with the
// dependent files, which the caller has written into the driver folder, adds
// a printer of it and opens the printer with every right (null on failure).
// With `replace`, a printer of that name from an earlier round goes first.
inline HANDLE InstallDriverPrinter(const std::u16string& driver, const std::u16string& printer,
                                   std::vector<std::u16string> dependent_files, bool replace = false) {
  plat::spooler::DriverSpec spec;
  spec.name = driver;
  spec.config_file = u"qvui.dll";
  spec.dependent_files = std::move(dependent_files);
  EXPECT_TRUE(plat::spooler::InstallDriver(spec));
  plat::spooler::PrinterSpec p;
  p.name = printer;
  p.driver = driver;
  if (replace) plat::spooler::RemovePrinter(printer);
  EXPECT_TRUE(plat::spooler::AddPrinter(p));
  return OpenFullAccess(printer);
}

// The description lines that name the string library `library` of the
// driver (the option "StringRes" of "RESDLL").
inline std::string StringLibraryLines(const std::string& library = "qvtest_str.dll") {
  return "*DefaultStringDLL: StringRes\n"
         "*Feature: RESDLL\n{\n  *Option: StringRes\n  {\n    *Name: \"" +
         library + "\"\n  }\n}\n";
}

// The user's measurement system (0 metric, 1 U.S.) and country code.
inline void SetLocale(int measurement, int country = 1) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.measurement = measurement;
  profile.country_code = country;
  plat::SetSystemProfile(profile);
}

// A printer whose driver has the description as "main.dxd" (and the
// pre-configuration file as "custom.cfg" when one is given), with the
// process-wide description loaded for it.
class InstalledPrinter {
 public:
  // `extra_files`: more dependent files, which the caller wrote into the
  // driver folder.
  InstalledPrinter(const std::string& description, const std::string& cfg = {},
                   const std::vector<std::u16string>& extra_files = {}) {
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
    WriteWindowsFile(folder + u"main.dxd", description);
    std::vector<std::u16string> files = {u"main.dxd"};
    if (!cfg.empty()) {
      WriteWindowsFile(folder + u"custom.cfg", cfg);
      files.push_back(u"custom.cfg");
    }
    files.insert(files.end(), extra_files.begin(), extra_files.end());
    handle_ = InstallDriverPrinter(u"QV Final Solutions", u"QV Final Solutions printer", std::move(files));
    description_ = Qvpf::CDXDSingleton::GetInstance()->GetDescription(handle_);
    EXPECT_NE(description_, nullptr);
    uni_ = MakeUniCore();
  }
  InstalledPrinter(const InstalledPrinter&) = delete;
  InstalledPrinter& operator=(const InstalledPrinter&) = delete;
  ~InstalledPrinter() {
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    if (uni_) uni_->Release();
    if (handle_) ClosePrinter(handle_);
  }

  // Hands the printer, its description and a Unidrv core to the manager and
  // initialises it.
  void Attach(Qvpf::CDeviceModelMgr& manager) const {
    manager.SetPrinterHandle(handle_);
    manager.SetDescription(description_);
    manager.SetUniCoreHelper(uni_);
    ASSERT_EQ(manager.Initialize(true), S_OK);
  }
  HANDLE handle() const { return handle_; }
  Qvpf::CDeviceDescription_PlugIn* description() const { return description_; }
  IPrintCoreHelperUni* core() const { return uni_; }

 private:
  HANDLE handle_ = nullptr;
  Qvpf::CDeviceDescription_PlugIn* description_ = nullptr;
  IPrintCoreHelperUni* uni_ = nullptr;
};

// A device-model manager over an installed printer: its driver's description
// (loaded as the plug-ins load it, with the driver key "Software\QV\Feature
// Test"), an optional pre-configuration file and a string library
// "qvtest_str.dll", and a stand-in core.
class InstalledManager : public ManagerWithCore {
 public:
  struct Options {
    std::string cfg;                         // the ".cfg" file, none when empty
    std::map<UINT, std::u16string> strings;  // the string library, none when empty
    bool postscript = false;
    std::string ppd = kManagerPpd;

    static Options Cfg(std::string text) {
      Options options;
      options.cfg = std::move(text);
      return options;
    }
    static Options Strings(std::map<UINT, std::u16string> strings) {
      Options options;
      options.strings = std::move(strings);
      return options;
    }
  };

  InstalledManager(const std::string& description, const Options& options) {
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
    WriteWindowsFile(folder + u"main.dxd", "*RegSubKey: \"QV\\Feature Test\"\n" + description);
    std::vector<std::u16string> files = {u"main.dxd"};
    if (!options.cfg.empty()) {
      // The settings section is named after the driver.
      WriteWindowsFile(folder + u"custom.cfg", "[QV_Feature_Test]\r\n" + options.cfg);
      files.push_back(u"custom.cfg");
    }
    if (!options.strings.empty()) {
      plat::ResourceFile resources;
      for (const auto& [id, text] : options.strings) resources.SetString(id, text);
      EXPECT_TRUE(resources.WriteToWindowsPath(folder + u"qvtest_str.dll"));
    }
    printer_ = InstallDriverPrinter(u"QV Feature Test", u"QV Feature Test printer", std::move(files));
    description_ = Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer_);
    EXPECT_NE(description_, nullptr);
    manager->SetPrinterHandle(printer_);
    manager->SetDescription(description_);
    if (options.postscript) {
      ps = MakePpdCore(options.ppd);
      manager->SetPsCoreHelper(ps);
    } else {
      uni = MakeUniCore();
      manager->SetUniCoreHelper(uni);
    }
    EXPECT_EQ(manager->Initialize(true), S_OK);
  }
  ~InstalledManager() {
    manager.reset();
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    if (printer_) ClosePrinter(printer_);
    plat::spooler::RemovePrinter(u"QV Feature Test printer");
  }

  HANDLE printer() const { return printer_; }

 private:
  HANDLE printer_ = nullptr;
  Qvpf::CDeviceDescription_PlugIn* description_ = nullptr;
};

// The feature's "DefaultOption" as the manager answers it (text answers).
inline std::string DefaultOf(Qvpf::IDeviceModelMgr& manager, const char* feature) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (manager.GetFeatureAttribute(feature, "DefaultOption", &type, &data, &size) != S_OK || !data) return "<fails>";
  return std::string(reinterpret_cast<const char*>(data));
}

// ---------------------------------------------------------------------------
// Managers with scripted constraint handlers
// ---------------------------------------------------------------------------
using Solutions = std::vector<std::pair<std::string, std::string>>;

// A constraint handler whose answers the test sets.
class ScriptedCstHandler : public Qvpf::CCstHandler {
 public:
  struct Request {
    const DEVMODEW* devmode;
    DWORD size;
    std::string feature;
    std::string option;
  };

  using Qvpf::CCstHandler::CCstHandler;

  void RefreshFeaturesInfo() override { ++refreshes; }
  int GetConstraintKind(const char* feature) override {
    auto it = kinds.find(feature ? feature : "");
    return it == kinds.end() ? Qvpf::kConstraintNone : it->second;
  }
  bool GetOptionsInfo(DEVMODEW*, DWORD, const std::string& feature, Qvpf::CCstOptionsInfo& info) override {
    asked_options.push_back(feature);
    auto it = option_states.find(feature);
    if (it != option_states.end()) {
      for (const auto& [option, state] : it->second) info.Add(option, state, "");
    }
    return true;
  }
  bool FindSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                     Qvpf::CFinalSolutionsInfo& solutions) override {
    requests.push_back({devmode, size, feature, option});
    for (const auto& [f, o] : print_start) solutions.SetSolution(f, o);
    return true;
  }

  std::map<std::string, int> kinds;
  // Per feature: {option, state} records of GetOptionsInfo.
  std::map<std::string, std::vector<std::pair<std::string, int>>> option_states;
  Solutions print_start;
  std::vector<Request> requests;
  std::vector<std::string> asked_options;
  int refreshes = 0;
};

// The output-bin rule with the changes the test gives it.
class ScriptedOutputBin : public Qvpf::CCstHandler_OutputBin {
 public:
  ScriptedOutputBin(Qvpf::CCstHandler* handler, Qvpf::IDeviceModelMgr* manager, Solutions changes)
      : CCstHandler_OutputBin(handler, manager), changes_(std::move(changes)) {}
  bool FindSolutions(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                     Qvpf::CFinalSolutionsInfo& solutions) override {
    EXPECT_TRUE(feature.empty());
    EXPECT_TRUE(option.empty());
    for (const auto& [f, o] : changes_) solutions.SetSolution(f, o);
    return true;
  }

 private:
  Solutions changes_;
};

// A manager that records its option writes and resets and makes scripted
// constraint handlers.
class RecordingManager : public Qvpf::CDeviceModelMgr {
 public:
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    sets.push_back(feature + "=" + option);
    return CDeviceModelMgr::SetOptionString(feature, option);
  }
  void ResetToDefaultOption(const std::string& feature) override {
    resets.push_back(feature);
    CDeviceModelMgr::ResetToDefaultOption(feature);
  }
  bool IsFinalSolutionsBlocked() override { return blocked; }
  void Forget() {
    sets.clear();
    resets.clear();
  }

  // The handler made on first need (null before).
  ScriptedCstHandler* handler = nullptr;
  int handlers_made = 0;
  // What the handler answers from the start.
  std::map<std::string, int> kinds;
  std::map<std::string, std::vector<std::pair<std::string, int>>> option_states;
  Solutions print_start;
  // The changes of the output-bin rule; the handler it wraps.
  Solutions output_bin;
  Qvpf::CCstHandler* output_bin_wraps = nullptr;
  bool blocked = false;
  std::vector<std::string> sets;
  std::vector<std::string> resets;

 protected:
  std::unique_ptr<Qvpf::CCstHandler> CreateConstraintHandler(Qvpf::CDeviceDescription_PlugIn* description) override {
    ++handlers_made;
    auto made = std::make_unique<ScriptedCstHandler>(description, this);
    made->kinds = kinds;
    made->option_states = option_states;
    made->print_start = print_start;
    handler = made.get();
    return made;
  }
  std::unique_ptr<Qvpf::ICstHandler> CreateOutputBinHandler(Qvpf::CCstHandler* wrapped) override {
    output_bin_wraps = wrapped;
    return std::make_unique<ScriptedOutputBin>(wrapped, this, output_bin);
  }
};

// A feature of the plug-in store "*OEMDataType:" with the options, the first
// of them the default (more attribute lines may follow).
inline std::string StoredFeature(const std::string& keyword, const std::string& data_type,
                                 const std::vector<std::string>& options,
                                 const std::vector<std::string>& more_attributes = {}) {
  std::vector<std::string> attributes = {"*OEMDataType: " + data_type, "*DefaultOption: " + options.front()};
  attributes.insert(attributes.end(), more_attributes.begin(), more_attributes.end());
  return FeatureText(keyword, attributes, options);
}

}  // namespace qvtest
