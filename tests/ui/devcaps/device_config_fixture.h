// A printer whose driver folder holds the stand-in device-configuration
// library, a data manager over a small model that records what it is told to
// write, and scenario helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "constraints/cst_info.h"
#include "platform/devconfig.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/spooler.h"
#include "settings/data_mgr.h"
#include "support/fake_model.h"
#include "ui/devcaps/device_config.h"
#include "ui/devcaps/device_config_library.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace Qvpf::test {

inline constexpr char16_t kAdcDriver[] = u"QV Adc Driver";
inline constexpr char16_t kAdcPrinter[] = u"QV Adc";

// Stands in for the device model: both setters store the option and log the call, so a test can
// check the resulting state through Option and the act of writing through Wrote.
class AdcModel : public FakeModel {
 public:
  HANDLE printer_ = nullptr;
  // Kept in call order, and a feature written twice has two entries, so the sequence and repeats
  // can be checked too.
  std::vector<std::pair<std::string, std::string>> writes_;

  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    current_[feature] = option;
    // Drops the wide text left by an earlier SetOptionW; otherwise the feature would have a new
    // narrow value beside an old wide one.
    wide_.erase(feature);
    writes_.emplace_back(feature, option);
    return S_OK;
  }
  HRESULT SetOptionW(const char* feature, const std::u16string& option) override {
    // The same option is kept in both forms: UTF-8 for lookups in current_ and the log, and the
    // original wide text in wide_.
    current_[feature] = WideToUtf8(option);
    wide_[feature] = option;
    writes_.emplace_back(feature, WideToUtf8(option));
    return S_OK;
  }
  HRESULT GetOptionNameList(const std::string& feature, std::list<std::string>& options, DWORD flags) override {
    std::vector<std::string> names;
    // On failure the caller's list is left as it was, since it is assigned only after the names
    // have been read.
    if (FAILED(GetOptionNames(feature, names, flags))) return E_FAIL;
    options.assign(names.begin(), names.end());
    return S_OK;
  }
  HANDLE GetPrinterHandle() override { return printer_; }
  // True after a write of any value, even one equal to the option already set.
  bool Wrote(const std::string& feature) const {
    for (const auto& w : writes_) {
      if (w.first == feature) return true;
    }
    return false;
  }
  std::string Option(const std::string& feature) const {
    // Uses find, as operator[] would insert an entry and is not available in a const method. The
    // marker keeps a missing feature apart from one set to an empty string.
    auto it = current_.find(feature);
    return it == current_.end() ? "<unset>" : it->second;
  }
};

// Data manager whose resource strings, hidden options and final solutions come from public members
// that a test fills before it runs the code under test.
class AdcData : public CDataMgr {
 public:
  explicit AdcData(AdcModel* model) : CDataMgr(model, nullptr, nullptr) {}
  bool has_library_ = true;
  std::map<UINT, std::u16string> strings_;
  // Options hidden by the rules, per feature.
  std::map<std::string, std::set<std::string>> hidden_;
  std::vector<std::pair<std::string, std::string>> solutions_;
  int final_searches_ = 0;

  bool GetResourceDllName(const std::u16string& kind, std::u16string& library) override {
    // With has_library_ cleared, this fails for every kind, which lets a test take the path
    // without a string library.
    if (!has_library_ || kind != u"String") return false;
    library = u"adc_str.dll";
    return true;
  }
  // Ignores the library name, so both ways of loading a string read the same strings_ table, and
  // an id that is not in it fails.
  bool LoadResourceString(const std::u16string&, UINT id, std::u16string& out) override { return GetString(id, out); }
  bool GetString(UINT id, std::u16string& out) override {
    auto it = strings_.find(id);
    if (it == strings_.end()) return false;
    out = it->second;
    return true;
  }
  bool GetOptionsInfo(DEVMODEW*, DWORD, const std::string& feature, CCstOptionsInfo& info) override {
    // A feature without hidden options gets an empty set from operator[], so nothing is added and
    // the call still succeeds.
    for (const std::string& option : hidden_[feature]) info.Add(option, kConstraintHide, "");
    return true;
  }
  bool FindFinalSolutions(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                          CFinalSolutionsInfo& solutions) override {
    // Counted before the checks, so a search with unexpected arguments is included. The EXPECTs do
    // not stop the call, and the prepared solutions are still handed over.
    ++final_searches_;
    EXPECT_EQ(feature, "AllProp");
    EXPECT_EQ(option, "OPEN");
    for (const auto& [f, o] : solutions_) solutions.SetSolution(f, o);
    return true;
  }
};

class AdcFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string folder = plat::spooler::DriverFolder() + u"\\";
    library_path_ = plat::ToUtf8(folder) + "qvzadc.dll";
    // copy_file does not create missing folders, so the driver folder must exist first.
    // Overwriting lets the copy succeed when an earlier test has left the library there.
    std::filesystem::create_directories(std::filesystem::path(plat::MapPath(folder)));
    std::filesystem::copy_file(QV_QVZADC_MODULE, plat::MapPath(library_path_),
                               std::filesystem::copy_options::overwrite_existing);
    plat::spooler::DriverSpec spec;
    spec.name = kAdcDriver;
    spec.config_file = u"qvui.dll";
    spec.dependent_files = {u"qvadc.dxd"};
    ASSERT_TRUE(plat::spooler::InstallDriver(spec));
    plat::spooler::PrinterSpec p;
    p.name = kAdcPrinter;
    p.driver = kAdcDriver;
    p.port = u"IP_192.0.2.10";
    ASSERT_TRUE(plat::spooler::AddPrinter(p));
    std::u16string name = kAdcPrinter;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &all));
    model_.printer_ = printer_;
    model_.globals_["*DriverADCDLL:"] = "qvzadc.dll";
    model_.globals_["*AddResoDLL:"] = "adcres.dll";
    model_.globals_["*DeviceDLL:"] = "adcdev.dll";
    model_.globals_["*SysObjectID:"] = "1.3.6.1.4.1.99";
    // Differs from the default address in Device, whose last part is 77 instead of 10, so a test
    // can tell the stored address from the one the device reports.
    model_.Set("NetworkAddress", "192.0.2.10");
    model_.Set("CommunityName", "public");
    // The table behind AdcData's string lookups; a test that needs another id has to add it, or
    // the lookup returns false.
    data_.strings_ = {{8308, u"1041"},
                      {30107, u"Configured"},
                      {30108, u"Not configured"},
                      {4162, u"Locked"},
                      {4163, u"The device disagrees with a locked option."}};
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }

  // The installable-option list.
  void List(std::vector<std::string> features) {
    model_.SetOptionNames("InstallableOptionList", 0, std::move(features));
  }
  // A scenario whose device answers the address and community.
  static plat::devconfig::Scenario Device(const std::string& address = "192.0.2.77",
                                          const std::string& community = "public") {
    plat::devconfig::Scenario s;
    s.strings[{"_QVZADC_NetworkAddress", 0}] = {0, address};
    s.strings[{"_QVZADC_CommunityName", 0}] = {0, community};
    return s;
  }
  // Opens a device of the scenario for a control's mapping calls.
  ZADCHANDLE Open(const plat::devconfig::Scenario& scenario) {
    // The scenario and the library path are both set before the device is opened, so that the open
    // call already works with them.
    plat::devconfig::SetScenario(scenario);
    EXPECT_TRUE(ZadcLib_SetLibraryPath(library_path_.c_str()));
    ZADCHANDLE device = ZadcLib_OpenDevice("r", "d");
    // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    // After a failure the caller therefore receives null. The handle is the caller's to look
    // after, as TearDown closes only the printer.
    EXPECT_NE(device, nullptr);
    return device;
  }

  HANDLE printer_ = nullptr;
  std::string library_path_;
  AdcModel model_;
  // Declared after model_, whose address it takes: members are built in declaration order and
  // destroyed in reverse, so the model outlives the data manager.
  AdcData data_{&model_};
};

}  // namespace Qvpf::test

#pragma GCC diagnostic pop
