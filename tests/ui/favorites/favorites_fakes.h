// The favourites tests' description: a few stored features, the predefined
// favourites "Standard" (ID 1) and "Eco" (ID 3, duplex), the UI-state
// settings of the selector and dialogs, the message strings, over the
// sample printer's per-user key.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/user_registry.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/user.h"
#include "support/forms_printer_util.h"
#include "support/installed_manager_util.h"
#include "tests/ui/shell/command_fakes.h"
#include "ui/shell/commands/ui_cmd_favorite.h"

namespace qvtest {

// Holds the favourites' state in memory: the wide and int getters read the one `options` map,
// their setters convert to narrow text and hand over to SetCurrentOption, and the store calls only
// leave a line in `stores`. Attribute keys are joined with "|", from feature through option to
// attribute name, so "FavoriteDefaultList|Eco|*ID:" is the ID of one list entry.
class FavoritesData : public CommandDataMgr {
 public:
  FavoritesData() {
    AddFeature("Duplex", "None");
    AddFeature("PaperSize", "A4");
    AddFeature("ColorMode", "Color");
    AddFeature("WarningDisplaying", "Off");
    AddFeature("HFFont", "");
    attrs["HFFont|*DataType:"] = {"STR", "64"};
    AddFeature("SelectedFormName", "A4");
    AddFeature("SelectedFormType", "Standard");
    options["PDLKind"] = "PCL";
    options["IsFavoriteChanged"] = "False";
    // The IDs deliberately differ from the positions: "Eco" is second in the list but has ID 3, so
    // a lookup by position finds a different number than one by ID.
    option_lists["FavoriteDefaultList"] = {"Standard", "Eco"};
    attrs["FavoriteDefaultList|DefaultOption"] = {"Standard"};
    attrs["FavoriteDefaultList|Standard|*ID:"] = {"1"};
    attrs["FavoriteDefaultList|Eco|*ID:"] = {"3"};
    attrs["FavoriteDefaultList|Eco|*Duplex:"] = {"DuplexLongEdge"};
    attrs["FavoriteDefaultList|Eco|*Comment:"] = {"Both sides"};
    display_names["FavoriteDefaultList|Standard"] = u"Standard";
    display_names["FavoriteDefaultList|Eco"] = u"Eco";
    attrs["FavoriteCurrentSelName|*MaxLength:"] = {"12"};
    option_lists["SelectFavoriteName"] = {"U1", "U2", "U3"};
    strings[20540] = u"Arial";
    strings[20627] = u"*";
    // Each of these messages reads as its own number, 4016 becoming "#4016", so a test can tell
    // from a caption which string was loaded. Captions() relies on this form.
    for (UINT id : {4016u, 4017u, 4018u, 4019u, 4020u, 4021u, 4022u, 4023u, 4099u, 4105u, 4139u, 4140u, 4141u, 4142u,
                    4143u, 4166u, 4167u, 4172u, 4173u}) {
      strings[id] = u"#" + plat::ToUtf16(std::to_string(id));
    }
  }
  HANDLE GetPrinterHandle() override { return printer; }
  // One map holds narrow and wide values (as UTF-8).
  HRESULT GetCurrentOptionW(const char* feature, std::u16string& option) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    option = plat::ToUtf16(it->second);
    return S_OK;
  }
  HRESULT SetCurrentOptionW(const char* feature, const std::u16string& option) override {
    return SetCurrentOption(feature, plat::ToUtf8(option));
  }
  // Text that does not start with a number reads as 0 and still returns S_OK; only a missing
  // feature fails.
  HRESULT GetCurrentOptionInt(const char* feature, int& value) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    value = std::atoi(it->second.c_str());
    return S_OK;
  }
  HRESULT SetCurrentOptionInt(const char* feature, int value) override {
    return SetCurrentOption(feature, std::to_string(value));
  }
  // Records the kind as a number, for example "save:2" for the kind with value 2. Nothing is
  // written, and the call succeeds for any handle.
  HRESULT SaveSettings(HANDLE, Qvpf::SettingsKind kind) override {
    stores.push_back("save:" + std::to_string(static_cast<int>(kind)));
    return S_OK;
  }
  // The `mark` flag shows as a "+mark" suffix; the last flag is not recorded. `options` stays
  // unchanged, so a load brings back no earlier values.
  void LoadSettings(HANDLE, Qvpf::SettingsKind kind, bool mark, bool) override {
    stores.push_back("load:" + std::to_string(static_cast<int>(kind)) + (mark ? "+mark" : ""));
  }
  // Null until the fixture's SetUp fills it; the fixture closes it in TearDown.
  HANDLE printer = nullptr;
  std::vector<std::string> stores;  // the store calls, in order
};

class FavoritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.printer = InstallSamplePrinter();
    ASSERT_NE(data.printer, nullptr);
  }
  void TearDown() override { ClosePrinter(data.printer); }

  // The captions of the boxes shown, as "#<id>".
  static std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (const plat::MessageBoxRecord& box : plat::MessageBoxes()) captions.push_back(plat::ToUtf8(box.caption));
    return captions;
  }
  // Writes the map directly, with the ID as decimal text: Select(u"Eco", 3) stores "Eco" and "3",
  // which GetCurrentOptionInt reads back as 3. Name and ID are not checked against each other.
  void Select(const std::u16string& name, int id) {
    data.options["FavoriteCurrentSelName"] = plat::ToUtf8(name);
    data.options["FavoriteCurrentSelID"] = std::to_string(id);
  }

  FavoritesData data;
};

// A customised driver whose "Duplex" is locked at "LongEdge" beside a free
// "Staple", installed with its user key, and a data manager over it.
struct LockedDuplexPrinter {
  static std::string Description() {
    return "*CustomizedDriver: True\n" + StringLibraryLines() +
           StoredFeature("Duplex", "OEMDM_MUST", {"None", "LongEdge"},
                         {"*CustomizeFlag: NotChange", "*CustomizedDefault: LongEdge"}) +
           StoredFeature("Staple", "OEMDM_MUST", {"Off", "TopLeft"});
  }
  // EXPECT is used because googletest's ASSERT macros return from the function, which a
  // constructor does not allow. The key path must be known before the key can be ensured.
  LockedDuplexPrinter()
      : setup(Description(), InstalledManager::Options{}), data(setup.manager.get(), nullptr, nullptr) {
    std::u16string key;
    EXPECT_TRUE(Qvpf::GetPrinterUserKeyPath(setup.printer(), key));
    EXPECT_TRUE(Qvpf::EnsurePrinterUserKey(setup.printer(), key));
  }
  // Must stay declared before `data`: members are built in this order, and `data` takes its
  // manager from `setup`. Destruction runs the other way, so `data` goes while the manager still
  // exists.
  InstalledManager setup;
  Qvpf::CDataMgr data;
};

}  // namespace qvtest
