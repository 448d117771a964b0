// Helpers of the tests of the manager's settings, resets and final solutions:
// a printer installed with a description (and a pre-configuration file),
// and a manager that records the options it sets and the features it resets
// and uses constraint handlers that the test scripts.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "constraints/cst_handler.h"
#include "devmodel/dxd_loader.h"
#include "manager_test_util.h"
#include "platform/spooler.h"

namespace qvtest {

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
  std::unique_ptr<Qvpf::CCstHandler> CreateOutputBinHandler(Qvpf::CCstHandler* wrapped) override {
    output_bin_wraps = wrapped;
    return std::make_unique<ScriptedOutputBin>(wrapped, this, output_bin);
  }
};

// A printer whose driver has the description (and the pre-configuration
// file when one is given), with the process-wide description loaded for it.
class InstalledPrinter {
 public:
  InstalledPrinter(const std::string& description, const std::string& cfg = {}) {
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
    WriteWindowsFile(folder + u"main.dxd", description);
    plat::spooler::DriverSpec spec;
    spec.name = u"QV Final Solutions";
    spec.config_file = u"qvui.dll";
    spec.dependent_files = {u"main.dxd"};
    if (!cfg.empty()) {
      WriteWindowsFile(folder + u"custom.cfg", cfg);
      spec.dependent_files.push_back(u"custom.cfg");
    }
    EXPECT_TRUE(plat::spooler::InstallDriver(spec));
    plat::spooler::PrinterSpec printer;
    printer.name = u"QV Final Solutions printer";
    printer.driver = spec.name;
    EXPECT_TRUE(plat::spooler::AddPrinter(printer));
    std::u16string name = printer.name;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW(name.data(), &handle_, &all));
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

 private:
  HANDLE handle_ = nullptr;
  Qvpf::CDeviceDescription_PlugIn* description_ = nullptr;
  IPrintCoreHelperUni* uni_ = nullptr;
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
