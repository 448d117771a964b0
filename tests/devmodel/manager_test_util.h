// Helpers of the device-model manager tests: a manager over a description
// made from text and a core driver stand-in (a Unidrv table or a PPD text).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devmodel/device_model_mgr.h"
#include "model_test_util.h"
#include "platform/printcore.h"
#include "platform/profile.h"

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
  // Keywords and options use the Unidrv spelling, not that of the PPD above: PaperSize with LETTER
  // stands here where the PPD has PageSize with Letter, and InputBin where it has InputSlot. An
  // expectation written for one core may not fit the other as it stands.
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
  // The ASSERT macros cannot be used in a function that returns a value, so a core that could not
  // be made is reported here with its error text, and the null pointer still goes back to the
  // caller.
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
  // A failing call marks the test as failed but does not stop it; the caller then compares
  // whatever the list holds.
  EXPECT_EQ(manager.GetFeatureNames(names), S_OK);
  return names;
}

// Folds the status into the text so that one comparison checks both: any result but S_OK for
// Duplex gives "<Duplex fails>" in place of the option.
inline std::string OptionOf(Qvpf::IDeviceModelMgr& manager, const std::string& feature) {
  std::string option;
  return manager.GetOptionString(feature, option) == S_OK ? option : "<" + feature + " fails>";
}

inline std::vector<std::string> OptionsOf(Qvpf::IDeviceModelMgr& manager, const std::string& feature) {
  std::vector<std::string> options;
  // The marker is appended, so options that a failing call had already stored stay visible in
  // front of it.
  if (manager.GetOptionNames(feature, options, 0) != S_OK) options.push_back("<fails>");
  return options;
}

// The description text of one feature: its attribute lines, then its options
// (an option's attribute lines follow it after a "|": "Tray1|*GPDKeywordMap: TRAY1").
inline std::string FeatureText(const std::string& keyword, const std::vector<std::string>& attributes,
                               const std::vector<std::string>& options = {}) {
  std::string text = "*Feature: " + keyword + "\n{\n";
  for (const std::string& line : attributes) text += "  " + line + "\n";
  for (const std::string& option : options) {
    // Without a bar this is npos: substr then takes the whole option as its name and the loop
    // below does not run.
    const std::size_t bar = option.find('|');
    text += "  *Option: " + option.substr(0, bar) + "\n  {\n";
    std::size_t start = bar;
    // Walks from bar to bar. For "Tray1|*a|*b" the first bar is at 5 and the next at 8, so
    // substr(6, 2) gives "*a"; then no further bar is found and the rest, "*b", is taken up to the
    // end.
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

// A manager over a description and a core, initialised.
struct ManagerSetup {
  // Has to be spelled out, because declaring the copy constructor below suppresses the implicit
  // default constructor.
  ManagerSetup() = default;
  ManagerSetup(const ManagerSetup&) = delete;
  ManagerSetup& operator=(const ManagerSetup&) = delete;
  // The manager was given plain pointers to the description and the core, so it is destroyed
  // before the core's reference is released. The description follows later, when the members are
  // destroyed after this body.
  ~ManagerSetup() {
    manager.reset();
    if (ps) ps->Release();
    if (uni) uni->Release();
  }
  // The cast gives both branches of the conditional the common type IUnknown*. Use it on a setup
  // made by Ppd or Uni, as those set one of the two pointers.
  plat::CoreHelperControl& core() const { return *plat::CoreHelperControlOf(ps ? static_cast<IUnknown*>(ps) : uni); }

  // Owned here; the manager receives just the raw pointer, so this object must outlive it.
  std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> description;
  // Ppd fills this pointer and Uni the next one; the other stays null. Each holds the single
  // reference that the destructor gives back.
  IPrintCoreHelperPS* ps = nullptr;
  IPrintCoreHelperUni* uni = nullptr;
  std::unique_ptr<Qvpf::CDeviceModelMgr> manager = std::make_unique<Qvpf::CDeviceModelMgr>();

  // Hands the description and the core to the manager before Initialize. A failing Initialize is
  // recorded as a test failure, yet the setup is still returned, so later checks of the test run
  // on it.
  static std::unique_ptr<ManagerSetup> Ppd(const std::string& description_text, const std::string& ppd = kManagerPpd) {
    auto setup = std::make_unique<ManagerSetup>();
    setup->description = MakeDescription(description_text);
    setup->ps = MakePpdCore(ppd);
    setup->manager->SetDescription(setup->description.get());
    setup->manager->SetPsCoreHelper(setup->ps);
    EXPECT_EQ(setup->manager->Initialize(true), S_OK);
    return setup;
  }
  // The same steps as Ppd in the same order, with the Unidrv core in place of the PostScript one.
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

}  // namespace qvtest
