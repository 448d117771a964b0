// The device-model manager: building the feature objects, the keyword list,
// current options through the feature objects and the core fallback, mapped
// features on both cores, and the attribute queries.
#include "devmodel/device_model_mgr.h"

#include <gtest/gtest.h>

#include <cstring>

#include "devmodel/dd_attribute.h"
#include "features/feature_plugin.h"
#include "features/feature_system.h"
#include "features/form.h"
#include "support/installed_manager_util.h"

namespace {

using Qvpf::SettingsKind;
using qvtest::FeatureText;
using qvtest::Listed;
using qvtest::ManagerSetup;
using qvtest::OptionOf;
using qvtest::OptionsOf;
using Strings = std::vector<std::string>;

// Builds the description shared by most tests. In an option string the first part is the keyword
// and the parts after each bar are its attributes, so LongEdge stands for VERTICAL on Unidrv and
// DuplexNoTumble on PostScript. The features differ on purpose: mapped, unmapped, mapped to a
// missing core feature, several options for one core option, and a keyword shared with the public
// devmode.
std::string BaseDescription() {
  return "*RegSubKey: \"QV\\Manager Test\"\n" +
         FeatureText("Duplex",
                     {"*Name: \"2-Sided\"", "*OEMDataType: OEMDM_MUST", "*GPDKeywordMap: Duplex",
                      "*PPDKeywordMap: Duplex", "*DefaultOption: None"},
                     {"None|*GPDKeywordMap: NONE|*PPDKeywordMap: None",
                      "LongEdge|*Name: \"Long Edge\"|*GPDKeywordMap: VERTICAL|*PPDKeywordMap: DuplexNoTumble",
                      "ShortEdge|*GPDKeywordMap: HORIZONTAL|*PPDKeywordMap: DuplexTumble"}) +
         FeatureText("Stapling", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Off"},
                     {"Off|*Name: \"Off\"", "TopLeft"}) +
         // Its Unidrv counterpart does not exist.
         FeatureText("Finisher",
                     {"*OEMDataType: OEMDM_MUST", "*GPDKeywordMap: FinisherUnit", "*PPDKeywordMap: StapleLocation",
                      "*DefaultOption: None"},
                     {"None|*PPDKeywordMap: None", "Staple|*PPDKeywordMap: TopLeft"}) +
         // Two options stand for the core's first tray; Tray2 maps by its own keyword.
         FeatureText(
             "InputBin",
             {"*OEMDataType: OEMDM_MUST", "*GPDKeywordMap: InputBin", "*PPDKeywordMap: InputSlot",
              "*DefaultOption: Auto"},
             {"Auto|*GPDKeywordMap: AUTO|*PPDKeywordMap: Auto", "Upper|*GPDKeywordMap: TRAY1|*PPDKeywordMap: Tray1",
              "ATray|*GPDKeywordMap: TRAY1|*PPDKeywordMap: Tray1", "Tray2"}) +
         // Its option Special names a core option that neither core has.
         FeatureText("MediaKind",
                     {"*OEMDataType: TEMPORARY", "*GPDKeywordMap: MediaType", "*PPDKeywordMap: MediaType",
                      "*DefaultOption: Plain"},
                     {"Plain|*GPDKeywordMap: PLAIN|*PPDKeywordMap: Plain",
                      "Special|*GPDKeywordMap: SPECIAL|*PPDKeywordMap: SPECIAL"}) +
         // Also a keyword of the public-devmode model.
         FeatureText("Copies", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*DefaultOption: 1"}, {"1", "2"});
}

TEST(DeviceModelMgr, UnidrvKeywordListAndObjects) {
  auto setup = ManagerSetup::Uni(BaseDescription());
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  // Description features in order (Finisher's core feature is missing), then
  // the core features nobody maps, without "RESDLL" and "%Private".
  EXPECT_EQ(Listed(manager),
            (Strings{"Duplex", "Stapling", "InputBin", "MediaKind", "Copies", "PaperSize", "Resolution"}));
  // Six features are described, but Finisher gets no object because the Unidrv core has no
  // FinisherUnit, which leaves 5. The two core features that are left over bring the list to 7.
  EXPECT_EQ(manager.GetPlugInFeatureCount(), 5);
  EXPECT_EQ(manager.FindFeature("Finisher"), nullptr);
  EXPECT_EQ(manager.FindFeature("RESDLL"), nullptr);
  EXPECT_EQ(manager.FindFeature("%Private"), nullptr);
  // The unknown feature is noticed even with a null output pointer: the result is E_FAIL, not
  // E_INVALIDARG.
  EXPECT_EQ(manager.GetOption("Finisher", nullptr), E_FAIL);
  const char* option = nullptr;
  EXPECT_EQ(manager.GetOption("Finisher", &option), E_FAIL);
  // No fallback to a Unidrv core for a keyword without object.
  EXPECT_EQ(manager.GetOption("%Private", &option), E_FAIL);

  // A core feature that the description does not map gets an object of the generic core class.
  // OSType has an object as well, although it is missing from the list.
  EXPECT_NE(dynamic_cast<Qvpf::CFeature_GpdPpd*>(manager.FindFeature("PaperSize")), nullptr);
  EXPECT_NE(dynamic_cast<Qvpf::CFeature_OSType*>(manager.FindFeature("OSType")), nullptr);
  EXPECT_EQ(OptionOf(manager, "PaperSize"), "A4");
  EXPECT_EQ(OptionOf(manager, "Duplex"), "None");
  EXPECT_EQ(OptionOf(manager, "PluginType"), "UniDrv");
  // This flag is global to the process, not kept per manager: building a manager over a Unidrv
  // core leaves it at 0, over a PostScript core at 1.
  EXPECT_EQ(Qvpf::GetPostScriptFlag(), 0);
}

TEST(DeviceModelMgr, PostScriptKeywordListAndCoreFallback) {
  auto setup = ManagerSetup::Ppd(BaseDescription());
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  // Finisher is judged by its *PPDKeywordMap:; "%PageOrder" and
  // "%MetafileSpooling" get no object.
  EXPECT_EQ(Listed(manager), (Strings{"Duplex", "Stapling", "Finisher", "InputBin", "MediaKind", "Copies", "PageSize",
                                      "Resolution", "HardDisk"}));
  EXPECT_EQ(manager.FindFeature("%PageOrder"), nullptr);
  // No object exists for this keyword, so the manager passes the query straight to the PostScript
  // core. The Unidrv test above shows that the same kind of query fails there.
  EXPECT_EQ(OptionOf(manager, "%PageOrder"), "FrontToBack");
  DWORD result = 0;
  // The fallback covers writes too, and the value read back afterwards is the one the core now
  // holds.
  EXPECT_EQ(manager.SetOption("%PageOrder", "BackToFront", &result), S_OK);
  EXPECT_EQ(OptionOf(manager, "%PageOrder"), "BackToFront");
  EXPECT_EQ(OptionOf(manager, "Finisher"), "None");
  EXPECT_EQ(OptionOf(manager, "PluginType"), "PScript");
  EXPECT_EQ(Qvpf::GetPostScriptFlag(), 1);

  // Core features of the installable-options group are printer properties.
  EXPECT_EQ(manager.GetFeatureType("HardDisk"), Qvpf::kFeatureTypePrinter);
  // Resolution lies outside the installable-options group, so it is a document feature, and
  // without an input type of its own it counts as a pick-one list.
  EXPECT_EQ(manager.GetFeatureType("Resolution"), Qvpf::kFeatureTypeDocument);
  EXPECT_EQ(manager.GetInputType("Resolution"), Qvpf::kInputTypePickOne);
}

TEST(DeviceModelMgr, DescribedFeatureOfACoreKeywordIsListedOnce) {
  // Not mapped, yet named like a core feature: the described one answers.
  const std::string text =
      FeatureText("MediaType", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Thick"}, {"Thick", "Thin"});
  auto setup = ManagerSetup::Ppd(text);
  EXPECT_EQ(Listed(*setup->manager),
            (Strings{"MediaType", "PageSize", "Duplex", "InputSlot", "StapleLocation", "Resolution", "HardDisk"}));
  EXPECT_EQ(OptionOf(*setup->manager, "MediaType"), "Thick");
  // Model kind 0 is the plug-in model. The core's own MediaType is left out, so the described
  // options Thick and Thin are the ones that count.
  EXPECT_EQ(setup->manager->FindFeature("MediaType")->GetModelKind(), 0);
}

TEST(DeviceModelMgr, CoreFallbackNeedsInitialize) {
  auto description = qvtest::MakeDescription(BaseDescription());
  IPrintCoreHelperPS* ps = qvtest::MakePpdCore();
  {
    // The inner scope destroys the manager before the helper's last reference is released below.
    Qvpf::CDeviceModelMgr manager;
    manager.SetDescription(description.get());
    manager.SetPsCoreHelper(ps);
    const char* option = nullptr;
    // The core is already set and could answer this keyword, but the fallback works only after
    // Initialize; before it, described and core keywords fail alike.
    EXPECT_EQ(manager.GetOption("%PageOrder", &option), E_FAIL);
    EXPECT_EQ(manager.GetOption("Duplex", &option), E_FAIL);
  }
  ps->Release();
}

TEST(DeviceModelMgr, InitializeNeedsDescriptionAndCore) {
  auto description = qvtest::MakeDescription(BaseDescription());
  IPrintCoreHelperUni* uni = qvtest::MakeUniCore();
  {
    Qvpf::CDeviceModelMgr manager;
    // With neither a description nor a core, Reinitialize fails just as Initialize does below with
    // the core alone.
    EXPECT_EQ(manager.Reinitialize(true), E_FAIL);
    manager.SetUniCoreHelper(uni);
    EXPECT_EQ(manager.Initialize(true), E_FAIL);
    EXPECT_FALSE(manager.IsInitialized());
    // A failed Initialize leaves the manager empty but still usable for queries: the list is empty
    // and the helper objects are null.
    EXPECT_TRUE(Listed(manager).empty());
    EXPECT_EQ(manager.GetHvbInfo(), nullptr);
    EXPECT_EQ(manager.GetPreConfiguration(), nullptr);

    manager.SetDescription(description.get());
    // The argument is only remembered as the init mode here; the features are built either way, as
    // the 7 keywords below show.
    ASSERT_EQ(manager.Initialize(false), S_OK);
    EXPECT_TRUE(manager.IsInitialized());
    EXPECT_FALSE(manager.GetInitMode());
    EXPECT_EQ(Listed(manager).size(), 7u);
    ASSERT_NE(manager.GetHvbInfo(), nullptr);
    ASSERT_NE(manager.GetPreConfiguration(), nullptr);
    // The printer has no ".cfg" file: the holder holds nothing.
    EXPECT_EQ(manager.GetPreConfiguration()->GetDmeData(), nullptr);

    // Later calls keep the objects and only refresh the models.
    Qvpf::CFeature* duplex = manager.FindFeature("Duplex");
    Qvpf::CHvbInfo* hvb = manager.GetHvbInfo();
    // Callers may keep feature pointers across a second Initialize or a Reinitialize: the same
    // Duplex object and the same CHvbInfo come back, and only the mode changes.
    ASSERT_EQ(manager.Initialize(true), S_OK);
    EXPECT_EQ(manager.FindFeature("Duplex"), duplex);
    EXPECT_EQ(manager.GetHvbInfo(), hvb);
    EXPECT_TRUE(manager.GetInitMode());
    ASSERT_EQ(manager.Reinitialize(false), S_OK);
    EXPECT_EQ(manager.FindFeature("Duplex"), duplex);
    EXPECT_EQ(Listed(manager).size(), 7u);
  }
  {
    Qvpf::CDeviceModelMgr manager;
    // The reverse case of the first block: a description alone is not enough either.
    manager.SetDescription(description.get());
    EXPECT_EQ(manager.Initialize(true), E_FAIL);  // no core helper
  }
  uni->Release();
}

TEST(DeviceModelMgr, PublicAndSystemFeaturesAnswerWithoutBeingListed) {
  auto description = qvtest::MakeDescription(BaseDescription());
  IPrintCoreHelperUni* uni = qvtest::MakeUniCore();
  // The core makes a devmode of the right size for itself. The buffer is declared outside the
  // inner block, so it outlives the manager that is given a pointer into it.
  std::vector<BYTE> devmode = plat::CoreHelperControlOf(uni)->MakeDevmode();
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  dm->dmCopies = 3;
  dm->dmOrientation = 2;
  // A DEVMODE member counts only when its bit is set in dmFields, so both bits go with the two
  // values written above.
  dm->dmFields = DM_COPIES | DM_ORIENTATION;
  {
    Qvpf::CDeviceModelMgr manager;
    manager.SetDescription(description.get());
    manager.SetUniCoreHelper(uni);
    manager.SetPublicDevmode(dm);
    ASSERT_EQ(manager.Initialize(true), S_OK);
    const Strings listed = Listed(manager);
    // These keywords come from the system and public-devmode models. They are left out of the
    // list, so code walking the list will not see them, but a lookup by name finds an object.
    for (const char* hidden : {"OSType", "CPUType", "PluginType", "Orientation", "DMFields", "dmPaperSize"}) {
      EXPECT_EQ(std::find(listed.begin(), listed.end(), hidden), listed.end()) << hidden;
      EXPECT_NE(manager.FindFeature(hidden), nullptr) << hidden;
    }
    EXPECT_EQ(OptionOf(manager, "Orientation"), "Landscape");
    // Kind 2 is the public-devmode model; the value 2 in dmOrientation is what it reports as
    // Landscape.
    EXPECT_EQ(manager.FindFeature("Orientation")->GetModelKind(), 2);
    EXPECT_EQ(OptionOf(manager, "OSType"), "Windows10OrLater");
    EXPECT_EQ(OptionOf(manager, "CPUType"), "AMD64");
    // "Copies" and "InputBin" are described: their plug-in objects stay.
    EXPECT_EQ(manager.FindFeature("Copies")->GetModelKind(), 0);
    EXPECT_NE(dynamic_cast<Qvpf::CFeature_PlugIn*>(manager.FindFeature("InputBin")), nullptr);
    // The devmode holds 3 copies, yet the answer is the described default 1: for a keyword that
    // both models know, the plug-in object is the one asked.
    EXPECT_EQ(OptionOf(manager, "Copies"), "1");

    // The public model reads the devmode's field bits.
    Qvpf::CFeature* orientation = manager.FindFeature("Orientation");
    EXPECT_TRUE(orientation->IsDevmodeFieldSet(dm, static_cast<DWORD>(devmode.size()), DM_ORIENTATION));
    EXPECT_FALSE(orientation->IsDevmodeFieldSet(dm, static_cast<DWORD>(devmode.size()), DM_DUPLEX));
    // With no field bits left, even a mask of all 32 bits matches nothing, so the answer follows
    // dmFields and not the member values, which are still there.
    dm->dmFields = 0;
    EXPECT_FALSE(orientation->IsDevmodeFieldSet(dm, static_cast<DWORD>(devmode.size()), 0xFFFFFFFF));
  }
  uni->Release();
}

TEST(DeviceModelMgr, EnumFeaturesOutputs) {
  Qvpf::CDeviceModelMgr fresh;
  const char* const* features = nullptr;
  // Starts at 7 so that the 0 below must have been written by the call.
  DWORD count = 7;
  EXPECT_EQ(fresh.EnumFeatures(&features, nullptr), E_INVALIDARG);
  EXPECT_EQ(fresh.EnumFeatures(nullptr, &count), E_INVALIDARG);
  // A manager that was never initialised still succeeds here and reports an empty list; only a
  // null output pointer is an error.
  ASSERT_EQ(fresh.EnumFeatures(&features, &count), S_OK);
  EXPECT_EQ(count, 0u);
}

// ---------------------------------------------------------------------------
// Mapped features
// ---------------------------------------------------------------------------

TEST(DeviceModelMgr, PostScriptMappedOptionsTranslateBothWays) {
  auto setup = ManagerSetup::Ppd(BaseDescription());
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  // The options keep the order of the description. Tray2 is offered without a mapping because the
  // PostScript core has an option of that very name.
  EXPECT_EQ(OptionsOf(manager, "InputBin"), (Strings{"Auto", "Upper", "ATray", "Tray2"}));

  DWORD result = 0;
  ASSERT_EQ(manager.SetOption("InputBin", "Upper", &result), S_OK);
  // The write is translated from Upper to the core's Tray1, and the core is the only place that
  // keeps it. Reading back therefore cannot tell which of the two plug-in options was written:
  // ATray sorts before Upper and is returned. Do not expect a mapped option to survive a round
  // trip unless its mapping is unique.
  EXPECT_EQ(setup->core().CurrentOption(nullptr, 0, "InputSlot"), "Tray1");
  // Two plug-in options stand for Tray1: the smallest keyword answers.
  EXPECT_EQ(OptionOf(manager, "InputBin"), "ATray");

  // An option without mapping passes its own keyword; a core option no
  // plug-in option maps is answered as it is.
  ASSERT_EQ(manager.SetOption("InputBin", "Tray2", &result), S_OK);
  // Tray2 has no mapping attribute, so its keyword reaches the core unchanged and comes back
  // unchanged.
  EXPECT_EQ(setup->core().CurrentOption(nullptr, 0, "InputSlot"), "Tray2");
  EXPECT_EQ(OptionOf(manager, "InputBin"), "Tray2");

  // A write the PostScript core refuses is answered as it is.
  EXPECT_EQ(manager.SetOption("MediaKind", "Special", &result), E_INVALIDARG);
  EXPECT_EQ(OptionOf(manager, "MediaKind"), "Plain");
  Qvpf::CDeviceModel* plugin = manager.GetContainer().GetModel(Qvpf::kModelPlugIn);
  const char* stored = nullptr;
  // Asks the plug-in model directly, past the feature object, to show that the refused write left
  // no trace there either.
  ASSERT_EQ(plugin->GetOption("MediaKind", &stored), S_OK);
  EXPECT_STREQ(stored, "Plain");
}

TEST(DeviceModelMgr, UnidrvRefusedWriteFallsBackToThePlugInModel) {
  auto setup = ManagerSetup::Uni(BaseDescription());
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  // Options whose core option the core lacks are not offered.
  EXPECT_EQ(OptionsOf(manager, "MediaKind"), (Strings{"Plain"}));
  // Tray2 is missing because it maps to its own name and this Unidrv core has no such input bin;
  // under PostScript the same description offers four options.
  EXPECT_EQ(OptionsOf(manager, "InputBin"), (Strings{"Auto", "Upper", "ATray"}));

  DWORD result = 0;
  // The option was filtered out of the list above, but SetOption does not check against that list.
  // The core refuses it, the plug-in model takes it, and the call reports S_OK where PostScript
  // gave E_INVALIDARG.
  EXPECT_EQ(manager.SetOption("MediaKind", "Special", &result), S_OK);
  Qvpf::CDeviceModel* plugin = manager.GetContainer().GetModel(Qvpf::kModelPlugIn);
  const char* stored = nullptr;
  ASSERT_EQ(plugin->GetOption("MediaKind", &stored), S_OK);
  EXPECT_STREQ(stored, "Special");
  // The current option still comes from the core.
  EXPECT_EQ(setup->core().CurrentOption(nullptr, 0, "MediaType"), "PLAIN");
  // A successful write can thus be invisible to GetOption: the plug-in model holds Special while
  // the mapped feature still reads PLAIN from the core and translates it to Plain.
  EXPECT_EQ(OptionOf(manager, "MediaKind"), "Plain");

  // A write the core takes stays in the core.
  ASSERT_EQ(manager.SetOption("Duplex", "LongEdge", &result), S_OK);
  EXPECT_EQ(setup->core().CurrentOption(nullptr, 0, "Duplex"), "VERTICAL");
  EXPECT_EQ(OptionOf(manager, "Duplex"), "LongEdge");
}

TEST(DeviceModelMgr, MappedFeatureWithoutOptionsOffersTheCoreOptions) {
  const std::string text =
      FeatureText("Paper", {"*OEMDataType: OEMDM_MUST", "*GPDKeywordMap: PaperSize", "*PPDKeywordMap: PageSize"});
  auto uni = ManagerSetup::Uni(text);
  // Paper describes no options, so the core's list is handed out under the core's own keywords,
  // and their spelling differs by core: LETTER on Unidrv, Letter on PostScript.
  EXPECT_EQ(OptionsOf(*uni->manager, "Paper"), (Strings{"A4", "LETTER"}));
  // PaperSize is missing from the list because Paper maps onto it; the remaining core features
  // follow as usual.
  EXPECT_EQ(Listed(*uni->manager), (Strings{"Paper", "Duplex", "InputBin", "MediaType", "Resolution"}));
  auto ps = ManagerSetup::Ppd(text);
  EXPECT_EQ(OptionsOf(*ps->manager, "Paper"), (Strings{"A4", "Letter"}));
  DWORD result = 0;
  // With no option mapping to translate through, the keyword goes to the core and back as it is.
  ASSERT_EQ(ps->manager->SetOption("Paper", "Letter", &result), S_OK);
  EXPECT_EQ(OptionOf(*ps->manager, "Paper"), "Letter");
}

TEST(DeviceModelMgr, SetOptionsGoesToTheFirstPairsFeature) {
  auto setup = ManagerSetup::Uni(BaseDescription());
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  std::vector<BYTE> devmode = setup->core().MakeDevmode();
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  const DWORD size = static_cast<DWORD>(devmode.size());
  // With a devmode given, the write goes into that buffer alone: the buffer holds HORIZONTAL while
  // the core's own current option stays NONE. The option names are translated in both directions
  // as for the current settings.
  ASSERT_EQ(manager.SetOptionInDevmode(dm, size, "Duplex", "ShortEdge"), S_OK);
  EXPECT_EQ(setup->core().CurrentOption(dm, size, "Duplex"), "HORIZONTAL");
  EXPECT_EQ(setup->core().CurrentOption(nullptr, 0, "Duplex"), "NONE");
  const char* option = nullptr;
  ASSERT_EQ(manager.GetOptionFromDevmode(dm, size, "Duplex", &option), S_OK);
  EXPECT_STREQ(option, "ShortEdge");
  // An unknown feature fails before anything is written to the devmode.
  EXPECT_EQ(manager.SetOptionInDevmode(dm, size, "NoSuchFeature", "X"), E_FAIL);
  DWORD written = 0;
  DWORD result = 0;
  // The first pair decides which feature handles the whole call. With no pairs there is no such
  // feature, so the call fails.
  EXPECT_EQ(manager.SetOptions(dm, size, FALSE, nullptr, 0, &written, &result), E_FAIL);
}

// ---------------------------------------------------------------------------
// Option forms
// ---------------------------------------------------------------------------

TEST(DeviceModelMgr, OptionConversions) {
  // Note is a free-text feature without options. Its default is given as UTF-8, where the bytes C3
  // A9 are one character, so the wide getter has to convert and not widen byte by byte.
  auto setup =
      ManagerSetup::Uni(BaseDescription() + FeatureText("Note", {"*OEMDataType: OEMDM_MUST", "*InputType: Text",
                                                                 "*DefaultOption: \"Caf\xC3\xA9\""}));
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  std::u16string wide;
  ASSERT_EQ(manager.GetOptionW("Note", wide), S_OK);
  EXPECT_EQ(wide, u"Caf\u00E9");
  ASSERT_EQ(manager.SetOptionW("Note", u"\u00FCber"), S_OK);
  // The literal is split on purpose: a hex escape takes as many hex digits as follow, so without
  // the break the letters b and e would be read as part of the \xBC escape.
  EXPECT_EQ(OptionOf(manager, "Note"),
            "\xC3\xBC"
            "ber");
  // A lone surrogate does not convert.
  EXPECT_EQ(manager.SetOptionW("Note", std::u16string(1, u'\xD800')), E_FAIL);

  // Starts at -1 to show that the getter writes the number; the option itself is kept as text, so
  // the 2 set below reads back as the string 2.
  int copies = -1;
  ASSERT_EQ(manager.GetOptionInt("Copies", copies), S_OK);
  EXPECT_EQ(copies, 1);
  ASSERT_EQ(manager.SetOptionInt("Copies", 2), S_OK);
  EXPECT_EQ(OptionOf(manager, "Copies"), "2");
  copies = -1;
  // On failure the output is still written: the integer becomes 0 and the string below becomes
  // empty, so only the return code separates a failure from a real zero.
  EXPECT_EQ(manager.GetOptionInt("NoSuchFeature", copies), E_FAIL);
  EXPECT_EQ(copies, 0);
  std::string text = "kept";
  EXPECT_EQ(manager.GetOptionString("NoSuchFeature", text), E_FAIL);
  EXPECT_EQ(text, "");

  // Binary values are kept as hex text by the plug-in model.
  const BYTE bytes[] = {0x0A, 0xFF};
  // Two bytes become four lower-case hex digits: 0A FF is kept as 0aff, and GetOptionBuffer turns
  // that text back into the same two bytes.
  ASSERT_EQ(manager.SetOptionBuffer("Note", bytes, 2), S_OK);
  EXPECT_EQ(OptionOf(manager, "Note"), "0aff");
  BYTE buffer[4] = {};
  // The size goes in as the capacity of the buffer, so it has to be set before the call.
  DWORD size = sizeof buffer;
  ASSERT_EQ(manager.GetOptionBuffer("Note", buffer, &size), S_OK);
  EXPECT_EQ(buffer[0], 0x0A);
  EXPECT_EQ(buffer[1], 0xFF);
  EXPECT_EQ(manager.GetOptionBuffer("NoSuchFeature", buffer, &size), E_FAIL);

  // The forms reach the manager through their own narrow view of it.
  Qvpf::CFormDeviceModelOf<Qvpf::CDeviceModelMgr> forms_view(&manager);
  // The view forwards to the manager, so it answers with the option of the same Stapling feature;
  // Off is its default.
  ASSERT_EQ(forms_view.GetOptionW("Stapling", wide), S_OK);
  EXPECT_EQ(wide, u"Off");
}

TEST(DeviceModelMgr, CurrentSettingsRoundTrip) {
  auto setup = ManagerSetup::Uni(BaseDescription());
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  auto settings = manager.GetCurrentSettings();
  // The snapshot holds the same 7 features as the keyword list, so system keywords such as OSType
  // are left out and will not be applied back.
  EXPECT_EQ(settings->size(), 7u);
  EXPECT_EQ(settings->at("Duplex"), "None");
  EXPECT_EQ(settings->at("PaperSize"), "A4");
  EXPECT_EQ(settings->count("OSType"), 0u);

  (*settings)["Duplex"] = "ShortEdge";
  (*settings)["Stapling"] = "TopLeft";
  // Clearing the log makes the count below cover ApplySettings alone. Two entries have changed,
  // but Stapling is not mapped and never reaches the core, so one SetOptions call for Duplex is
  // what remains.
  setup->core().ClearCalls();
  manager.ApplySettings(*settings);
  EXPECT_EQ(OptionOf(manager, "Duplex"), "ShortEdge");
  EXPECT_EQ(OptionOf(manager, "Stapling"), "TopLeft");
  // Unchanged entries are not written again.
  EXPECT_EQ(setup->core().CountCalls("SetOptions"), 1u);
}

TEST(DeviceModelMgr, OptionIndex) {
  auto setup = ManagerSetup::Uni(BaseDescription());
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  EXPECT_EQ(manager.GetOptionIndex("Duplex", "None"), 0u);
  EXPECT_EQ(manager.GetOptionIndex("Duplex", "ShortEdge"), 2u);
  // An option that is not in the list gives the number of options, here 3, which is one past the
  // last valid index. Compare with the count before using the result.
  EXPECT_EQ(manager.GetOptionIndex("Duplex", "Missing"), 3u);
  // An unknown feature has no options, so the same rule gives 0. That is also the index of a first
  // option, so 0 alone does not prove that the option exists.
  EXPECT_EQ(manager.GetOptionIndex("NoSuchFeature", "None"), 0u);
  EXPECT_EQ(manager.GetOptionIndexString("Stapling", "TopLeft"), 1u);
  const char* const* options = nullptr;
  DWORD count = 0;
  // A null output is rejected as a bad argument, while an unknown feature with good outputs gives
  // E_FAIL.
  EXPECT_EQ(manager.EnumOptions("Duplex", nullptr, &count, 0), E_INVALIDARG);
  EXPECT_EQ(manager.EnumOptions("NoSuchFeature", &options, &count, 0), E_FAIL);
}

// ---------------------------------------------------------------------------
// Types, names and attributes
// ---------------------------------------------------------------------------

TEST(DeviceModelMgr, FeatureAndInputTypes) {
  // The features cover one case each: a declared input type, an action that replaces the type, an
  // unknown type name and no type at all.
  auto setup = ManagerSetup::Uni(
      FeatureText("Count", {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*Featuretype: PRINTER_PROPERTY"},
                  {"1"}) +
      FeatureText("Owner", {"*OEMDataType: OEMDM_MUST", "*InputType: Text"}, {"x"}) +
      FeatureText("About", {"*OEMDataType: TEMPORARY", "*Action: OpenDialog"}, {"x"}) +
      FeatureText("Odd", {"*OEMDataType: OEMDM_MUST", "*InputType: Slider", "*Featuretype: DOC_PROPERTY"}, {"x"}) +
      FeatureText("Plain", {"*OEMDataType: OEMDM_MUST"}, {"x"}));
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  EXPECT_EQ(manager.GetInputType("Count"), Qvpf::kInputTypeInteger);
  EXPECT_EQ(manager.GetInputType("Owner"), Qvpf::kInputTypeText);
  EXPECT_EQ(manager.GetInputType("About"), Qvpf::kInputTypeAction);
  // Slider is not a known type name, so the feature falls back to a pick-one list, the same result
  // as for Plain, which names no type.
  EXPECT_EQ(manager.GetInputType("Odd"), Qvpf::kInputTypePickOne);
  EXPECT_EQ(manager.GetInputType("Plain"), Qvpf::kInputTypePickOne);
  EXPECT_EQ(manager.GetInputTypeString("NoSuchFeature"), Qvpf::kInputTypeUnknown);
  // A system feature has an object but no attributes to read a type from, so it gets the same
  // unknown type as a keyword that does not exist.
  EXPECT_EQ(manager.GetInputType("OSType"), Qvpf::kInputTypeUnknown);
  EXPECT_EQ(manager.GetFeatureType("Count"), Qvpf::kFeatureTypePrinter);
  EXPECT_EQ(manager.GetFeatureType("Odd"), Qvpf::kFeatureTypeDocument);
  // Without a *Featuretype: entry a described feature belongs to the document; only a keyword
  // without a feature object gets the none type.
  EXPECT_EQ(manager.GetFeatureType("Plain"), Qvpf::kFeatureTypeDocument);
  EXPECT_EQ(manager.GetFeatureTypeString("NoSuchFeature"), Qvpf::kFeatureTypeNone);
  // The Unidrv core answers no attributes: its features are document ones.
  EXPECT_EQ(manager.GetFeatureType("PaperSize"), Qvpf::kFeatureTypeDocument);
}

TEST(DeviceModelMgr, DisplayNames) {
  auto setup = ManagerSetup::Ppd(BaseDescription());
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  std::u16string name;
  ASSERT_TRUE(manager.GetFeatureDisplayNameW("Duplex", name));
  EXPECT_EQ(name, u"2-Sided");
  // A described feature without a name is "unknown", not the core's name.
  ASSERT_TRUE(manager.GetFeatureDisplayNameW("InputBin", name));
  EXPECT_EQ(name, u"unknown");
  ASSERT_TRUE(manager.GetOptionDisplayNameW("Duplex", "LongEdge", name, 0));
  EXPECT_EQ(name, u"Long Edge");
  // PageSize is not described, so its name comes from the PostScript core; only success is
  // checked, not the text.
  ASSERT_TRUE(manager.GetFeatureDisplayNameW("PageSize", name));
  EXPECT_FALSE(manager.GetFeatureDisplayNameW("NoSuchFeature", name));
  EXPECT_FALSE(manager.GetFeatureDisplayNameW("OSType", name));  // system features have no attributes
  const WCHAR* text = nullptr;
  // Null arguments give E_INVALIDARG and unknown names give E_FAIL, for features and options
  // alike. The wide helpers above reduce both to false.
  EXPECT_EQ(manager.GetFeatureDisplayName(nullptr, &text), E_INVALIDARG);
  EXPECT_EQ(manager.GetFeatureDisplayName("Duplex", nullptr), E_INVALIDARG);
  EXPECT_EQ(manager.GetFeatureDisplayName("NoSuchFeature", &text), E_FAIL);
  EXPECT_EQ(manager.GetOptionDisplayName("NoSuchFeature", "x", &text, 0), E_FAIL);
  EXPECT_EQ(manager.GetOptionDisplayName("Duplex", nullptr, &text, 0), E_INVALIDARG);
}

TEST(DeviceModelMgr, OptionAttributeValuesOfPageGeometry) {
  auto setup = ManagerSetup::Ppd(BaseDescription());
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  Strings values;
  // Stored left 10, top 20, right 30, bottom 40: top, bottom, right, left.
  ASSERT_EQ(manager.GetOptionAttributeValues("PageSize", "A4", "ImageableArea", values), S_OK);
  // The core stores the margins as left, top, right, bottom, and the manager reorders them. With
  // 10, 20, 30 and 40 stored, the values come out as 20, 40, 30, 10, so callers must not read them
  // in the stored order.
  EXPECT_EQ(values, (Strings{"20", "40", "30", "10"}));
  values.clear();
  ASSERT_EQ(manager.GetOptionAttributeValues("PageSize", "A4", "PaperDimension", values), S_OK);
  // Width comes first and height second. Read as micrometres, the numbers are A4's 210 by 297 mm,
  // slightly rounded.
  EXPECT_EQ(values, (Strings{"209903", "297039"}));
  values.clear();
  // The option A0 is not in this PPD, so the query fails instead of returning an empty size.
  EXPECT_EQ(manager.GetOptionAttributeValues("PageSize", "A0", "PaperDimension", values), E_FAIL);
  // A text attribute of a core option.
  ASSERT_EQ(manager.GetOptionAttributeValues("Duplex", "LongEdge", "DisplayName", values), S_OK);
  EXPECT_EQ(values, (Strings{"Long Edge"}));
}

TEST(DeviceModelMgr, FeatureAttributeValues) {
  // The text combines the indirections a value can pass through: a macro for a dialog name,
  // library references of the form RESDLL.StringRes.7, and *CodeRange: blocks that hold input
  // rules of their own, on the feature and on its option x.
  const std::string text =
      "*Dialog: \"@CM_DialogName\"\n"
      "*ConstraintMacro: CM_DialogName\n{\n  *Return: DlgBooklet\n}\n"
      "*Feature: RESDLL\n{\n  *Option: BitmapRes\n  {\n    *Name: \"bmpA.dll\"\n  }\n"
      "  *Option: StringRes\n  {\n    *Name: \"strs.dll\"\n  }\n}\n" +
      // The rules of a "*CodeRange:" entry win over the feature's own.
      FeatureText(
          "Ranged",
          {"*OEMDataType: OEMDM_MUST", "*MinMaxSb: \"9,9\"",
           "*CodeRange: Sb\n  {\n    *MinMaxSb: RESDLL.StringRes.7\n  }"},
          {"x|*CodeRange: Sb\n    {\n      *MinMaxDb: RESDLL.StringRes.8\n    }",
           "y|*Action: OpenDialog\n    {\n      *Target: @CM_DialogName\n    }", "z|*Action: Browse", "w|*Count: 12"}) +
      FeatureText("Booklet",
                  {"*OEMDataType: TEMPORARY", "*Bitmap: RESDLL.BitmapRes.301",
                   "*Action: OpenDialog\n  {\n    *Target: @CM_DialogName\n    *ActivePage: Page2\n  }"},
                  {"Off"}) +
      FeatureText("Menu", {"*OEMDataType: TEMPORARY", "*Action: OpenMenu\n  {\n    *Target: Menu1\n  }"}, {"x"}) +
      FeatureText("Link", {"*OEMDataType: TEMPORARY", "*Action: Browse"}, {"x"}) +
      FeatureText("Owner", {"*OEMDataType: OEMDM_MUST", "*MinMaxSb: \"1,20\""}, {"x"}) +
      FeatureText("Block", {"*OEMDataType: OEMDM_MUST", "*DataType: BYTE(2)", "*DefaultOption: AB"}, {"AB"});
  // Provides the library that the description names as StringRes. The reference RESDLL.StringRes.7
  // is looked up here by its number and gives 1,20; number 8 gives 2,40.
  qvtest::WriteStringLibrary(u"C:\\drv\\strs.dll", R"({"7": "1,20", "8": "2,40"})");
  auto setup = ManagerSetup::Uni(text);
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  struct Case {
    const char* feature;
    const char* attribute;
    Strings expected;
  };
  // Shows how an attribute is split into strings. A bitmap reference becomes the library's file
  // name and the number. An action becomes its kind, then its target with the macro expanded, then
  // the page if there is one. A BYTE default is given as hex, so AB becomes 4142. For Ranged, the
  // code range's string 7 wins over the plain 9,9, and *MinMaxDb: is empty because only option x
  // has it.
  const Case cases[] = {
      {"Booklet", "*Bitmap:", {"bmpA.dll", "301"}},
      {"Booklet", "*Action:", {"OpenDialog", "DlgBooklet", "Page2"}},
      {"Menu", "*Action:", {"OpenMenu", "Menu1"}},
      {"Link", "*Action:", {"Browse"}},
      {"Owner", "*MinMaxSb:", {"1,20"}},
      {"Block", "DefaultOption", {"4142"}},
      {"Booklet", "*OEMDataType:", {"TEMPORARY"}},
      {"Booklet", "DefaultOption", {"Off"}},
      {"Ranged", "*MinMaxSb:", {"1,20"}},
      {"Ranged", "*MinMaxDb:", {}},
  };
  for (const Case& c : cases) {
    Strings values;
    // An absent input rule still returns S_OK with an empty list, so the result code and the
    // values are checked separately.
    ASSERT_EQ(manager.GetFeatureAttributeValues(c.feature, c.attribute, values), S_OK)
        << c.feature << " " << c.attribute;
    EXPECT_EQ(values, c.expected) << c.feature << " " << c.attribute;
  }
  // In this table the first field holds an option of Ranged, not a feature. Option x finds its
  // rule in its own code range, string 8, and y has its macro target expanded but no page to add.
  const Case option_cases[] = {
      {"x", "*MinMaxDb:", {"2,40"}},
      {"y", "*Action:", {"OpenDialog", "DlgBooklet"}},
      {"z", "*Action:", {"Browse"}},
      {"w", "*Count:", {"12"}},
  };
  for (const Case& c : option_cases) {
    Strings values;
    ASSERT_EQ(manager.GetOptionAttributeValues("Ranged", c.feature, c.attribute, values), S_OK) << c.feature;
    EXPECT_EQ(values, c.expected) << c.feature << " " << c.attribute;
  }
  Strings values;
  // Option w exists but has no such rule, which is a failure. It differs from the unknown feature
  // below, where the call succeeds with nothing in the list.
  EXPECT_TRUE(FAILED(manager.GetOptionAttributeValues("Ranged", "w", "*MinMaxSb:", values)));
  // Without a feature object the text-input rules and actions are empty.
  EXPECT_EQ(manager.GetOptionAttributeValues("NoSuchFeature", "x", "*MinMaxSb:", values), S_OK);
  EXPECT_EQ(manager.GetOptionAttributeValues("NoSuchFeature", "x", "*Action:", values), S_OK);
  EXPECT_TRUE(values.empty());
  EXPECT_TRUE(FAILED(manager.GetFeatureAttributeValues("Booklet", "*Missing:", values)));
  // A failed query leaves the list empty.
  EXPECT_TRUE(values.empty());

  // Global texts are macro-expanded.
  std::string value;
  // The stored text is the macro reference @CM_DialogName; the string getter returns what the
  // macro yields.
  ASSERT_EQ(manager.GetGlobalAttributeString("*Dialog:", value), S_OK);
  EXPECT_EQ(value, "DlgBooklet");
  EXPECT_EQ(manager.GetGlobalAttributeString("*Nothing:", value), E_FAIL);
  std::string unknown_macro = "@CM_Unknown";
  // An unknown macro is reported by false and the text stays as it was. Text that is no macro
  // reference counts as expanded, so it returns true unchanged.
  EXPECT_FALSE(manager.ExpandMacroValue(unknown_macro));
  EXPECT_EQ(unknown_macro, "@CM_Unknown");
  std::string plain = "plain";
  EXPECT_TRUE(manager.ExpandMacroValue(plain));
  EXPECT_EQ(plain, "plain");
}

TEST(DeviceModelMgr, GlobalAttributesAskThePlugInModelFirst) {
  // The description and the PPD both define ColorDevice with opposite values, so the answer shows
  // which of them was asked first.
  auto setup = ManagerSetup::Ppd("*ColorDevice: False\n" + BaseDescription());
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_EQ(manager.GetGlobalAttribute("ColorDevice", &type, &data, &size), S_OK);
  EXPECT_EQ(type, static_cast<DWORD>(kADT_BOOL));
  EXPECT_EQ(data[0], 0);  // the description's, not the PPD's True
  // The description has no LanguageLevel, so the query moves on to the PostScript core, which
  // answers with a number.
  ASSERT_EQ(manager.GetGlobalAttribute("LanguageLevel", &type, &data, &size), S_OK);
  EXPECT_EQ(type, static_cast<DWORD>(kADT_DWORD));
  std::string text;
  // The text getter does not convert other types: the attribute exists, but as a DWORD, so the
  // result is E_INVALIDARG and not E_FAIL.
  EXPECT_EQ(manager.GetGlobalAttributeString("LanguageLevel", text), E_INVALIDARG);
  Qvpf::CDDAttribute attribute;
  EXPECT_EQ(manager.GetDescriptionAttribute("*RegSubKey:", attribute), S_OK);
}

TEST(DeviceModelMgr, OptionListFilteredByTheFeaturesMacro) {
  // A macro applies to a feature through its name, CM_ followed by the feature's keyword. What it
  // returns is the set of options that may stay.
  const std::string text =
      "*ConstraintMacro: CM_Stapling\n{\n  *Return: LIST(TopLeft, Off, Nowhere)\n}\n"
      "*ConstraintMacro: CM_Punch\n{\n  *Return: Nowhere\n}\n" +
      FeatureText("Stapling", {"*OEMDataType: OEMDM_MUST"}, {"Off", "DualTop", "TopLeft"}) +
      FeatureText("Punch", {"*OEMDataType: OEMDM_MUST"}, {"Off", "TwoHoles"});
  auto setup = ManagerSetup::Uni(text);
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  // The filter keeps the order of the description, not that of the macro: LIST names TopLeft
  // first, yet Off leads. DualTop is dropped because the macro does not name it, and Nowhere adds
  // nothing because the feature has no such option.
  EXPECT_EQ(OptionsOf(manager, "Stapling"), (Strings{"Off", "TopLeft"}));
  // A macro that lists none of the options leaves none.
  const char* const* options = nullptr;
  // Starts at 5 so that the 0 below must come from the call. An empty list is a success here, not
  // an error.
  DWORD count = 5;
  ASSERT_EQ(manager.EnumOptions("Punch", &options, &count, 0), S_OK);
  EXPECT_EQ(count, 0u);
  // Without a macro every option stays.
  EXPECT_EQ(OptionsOf(manager, "Duplex"), (Strings{"NONE", "VERTICAL", "HORIZONTAL"}));

  // The same filter works on a list supplied by the caller and shortens it in place; Else is
  // dropped like DualTop because the macro does not name it.
  std::vector<const char*> mine = {"Off", "DualTop", "TopLeft", "Else"};
  Qvpf::CFeature* stapling = manager.FindFeature("Stapling");
  ASSERT_EQ(stapling->FilterOptionsByMacro("Stapling", mine), S_OK);
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_STREQ(mine[0], "Off");
  EXPECT_STREQ(mine[1], "TopLeft");
  std::vector<const char*> untouched = {"A", "B"};
  // When no macro belongs to the given keyword the list is left alone. That differs from a macro
  // naming none of the options, which empties it.
  ASSERT_EQ(stapling->FilterOptionsByMacro("NoMacro", untouched), S_OK);
  EXPECT_EQ(untouched.size(), 2u);
}

TEST(DeviceModelMgr, NeedOptionUpdateComesFromTheClassTable) {
  // Neither feature declares this attribute in its text, so the differing answers below depend on
  // the feature's keyword alone.
  auto setup = ManagerSetup::Uni(FeatureText("DualColorMode", {"*OEMDataType: OEMDM_MUST"}, {"Off"}) +
                                 FeatureText("Stapling", {"*OEMDataType: OEMDM_MUST"}, {"Off"}));
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // The answer is a one-byte BOOL, so callers must read a single byte from the data and not a full
  // integer.
  ASSERT_EQ(manager.GetFeatureAttribute("DualColorMode", "NeedOptionUpdate", &type, &data, &size), S_OK);
  EXPECT_EQ(type, static_cast<DWORD>(kADT_BOOL));
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(data[0], 1);
  ASSERT_EQ(manager.GetFeatureAttribute("Stapling", "NeedOptionUpdate", &type, &data, &size), S_OK);
  EXPECT_EQ(data[0], 0);
}

TEST(DeviceModelMgr, FontsComeFromTheirModels) {
  // QVSans lists its substitute names as numbered library strings, while QVMono has none; the pair
  // gives one case for success and one for failure.
  const std::string text =
      "*Feature: RESDLL\n{\n  *Option: StringRes\n  {\n    *Name: \"fonts.dll\"\n  }\n}\n"
      "*DeviceFont: QVSans\n{\n  *Name: \"QV Sans\"\n  *SubstFont: Arial\n  {\n"
      "    *rcNameID: RESDLL.StringRes.11\n    {\n    }\n    *rcNameID: RESDLL.StringRes.12\n    {\n    }\n  }\n}\n"
      "*DeviceFont: QVMono\n{\n  *Name: \"QV Mono\"\n}\n";
  qvtest::WriteStringLibrary(u"C:\\drv\\fonts.dll", R"({"11": "Arial", "12": "Helvetica"})");
  // The core gets its own font list and a substitution table. Device fonts and their attributes
  // are asked of the description, while substitutions are asked of the core.
  plat::UniCoreTable table = qvtest::ManagerUniTable();
  table.device_fonts = {u"QV Sans", u"QV Mono"};
  table.font_substitutions = {{u"Arial", u"QV Sans"}};
  auto setup = ManagerSetup::Uni(text, table);
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  Strings fonts;
  ASSERT_EQ(manager.GetDeviceFonts(fonts), S_OK);
  // The list holds the keywords of the description's entries, not the display names, which are
  // separate attributes, such as QV Mono for QVMono.
  EXPECT_EQ(fonts, (Strings{"QVSans", "QVMono"}));
  Strings values;
  ASSERT_EQ(manager.GetDeviceFontAttributeString("QVMono", "DisplayName", values), S_OK);
  EXPECT_EQ(values, (Strings{"QV Mono"}));
  std::vector<std::u16string> substitutes;
  ASSERT_EQ(manager.GetSubstFontNames("QVSans", substitutes), S_OK);
  // The two *rcNameID: entries are looked up as numbers 11 and 12 in fonts.dll and returned in the
  // order they are written.
  EXPECT_EQ(substitutes, (std::vector<std::u16string>{u"Arial", u"Helvetica"}));
  // A font without a *SubstFont: block makes the query fail; it does not succeed with an empty
  // list.
  EXPECT_EQ(manager.GetSubstFontNames("QVMono", substitutes), E_FAIL);
  const WCHAR* device = nullptr;
  // This direction starts from the system font and gives the device font that replaces it, by its
  // display name and not by its keyword.
  ASSERT_EQ(manager.GetFontSubstitution(u"Arial", &device), S_OK);
  EXPECT_EQ(std::u16string(device), u"QV Sans");
  EXPECT_EQ(manager.SetFontSubstitution(u"Arial", u"QV Mono"), S_OK);
}

TEST(DeviceModelMgr, QueriesWithoutModelsFail) {
  Qvpf::CDeviceModelMgr manager;
  Strings values;
  std::vector<std::u16string> names;
  const WCHAR* device = nullptr;
  DWORD type = 0, size = 0;
  const BYTE* data = nullptr;
  // A manager without a description or a core has to refuse these queries by result code, so
  // callers can use it before set-up without a crash.
  EXPECT_EQ(manager.GetDeviceFonts(values), E_FAIL);
  EXPECT_EQ(manager.GetSubstFontNames("F", names), E_FAIL);
  EXPECT_EQ(manager.GetFontSubstitution(u"Arial", &device), E_FAIL);
  EXPECT_EQ(manager.GetGlobalAttribute("X", &type, &data, &size), E_FAIL);
  EXPECT_EQ(manager.GetFeatureAttribute("X", "DisplayName", &type, &data, &size), E_FAIL);
  EXPECT_EQ(manager.GetFeatureAttributeValues("X", "DisplayName", values), E_FAIL);
  EXPECT_EQ(manager.SaveSettings(nullptr, SettingsKind::DeviceProperties), E_FAIL);
  // The pointer for the result may be null here, as the size cannot be found without a core.
  EXPECT_FALSE(manager.FindPaperSizeByName(u"A4", nullptr));
  // The function-ID operations belong to the function-ID manager.
  int value = 0;
  std::vector<WORD> ids;
  std::vector<int> option_values;
  // On the plain manager the ID calls are present but do nothing: they fail, leave the ID list
  // empty or return a zero type, so code holding a manager of this type must be ready for that.
  EXPECT_EQ(manager.SetIntegerByID(nullptr, 0, 1, 1), E_FAIL);
  EXPECT_EQ(manager.GetIntegerByID(nullptr, 0, 1, &value), E_FAIL);
  manager.GetAllIDs(ids);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(manager.GetDataTypeByID(1, &value), 0);
  EXPECT_FALSE(manager.GetOptionValuesByID(1, option_values));
}

}  // namespace

// The process-wide forms keep the manager that last asked for them; a
// manager that goes away takes itself out of them, so nothing reaches it.
TEST(DeviceModelMgr, ADestroyedManagerLeavesTheForms) {
  auto setup = ManagerSetup::Uni(BaseDescription());
  Qvpf::CForm* forms = Qvpf::CForm::GetInstance(setup->manager.get());
  ASSERT_NE(forms, nullptr);
  ASSERT_NE(forms->GetDeviceModel(), nullptr);
  // Asking for the forms with a manager makes it their current model; the pointer they keep does
  // not own it.
  EXPECT_EQ(forms->GetDeviceModel()->Subject(), setup->manager.get());
  // Only the manager is destroyed, while the rest of the set-up lives on. Its destructor must
  // clear the pointer held by the forms, or the next call through them would use freed memory.
  setup->manager.reset();
  EXPECT_EQ(forms->GetDeviceModel(), nullptr);
  EXPECT_TRUE(forms->Reload());  // still usable without a model
}

namespace {

// Every keyword is filed once, each with an object of its own keyword (the
// described features, the core's own and the system's).
TEST(ManagerFiling, EachKeywordHasOneObjectOfItsKeyword) {
  // The defaults differ in position, second for Stapling and first for Punch, so a mix-up of the
  // two objects would show in the options or in the current values.
  auto setup = ManagerSetup::Uni(
      FeatureText("Stapling", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: TopLeft"}, {"Off", "TopLeft"}) +
      FeatureText("Punch", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: None"}, {"None", "Two"}));
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  EXPECT_EQ(OptionsOf(manager, "Stapling"), (Strings{"Off", "TopLeft"}));
  EXPECT_EQ(OptionOf(manager, "Stapling"), "TopLeft");
  EXPECT_EQ(OptionsOf(manager, "Punch"), (Strings{"None", "Two"}));
  Strings listed = Listed(manager);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "Stapling"), 1);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "Punch"), 1);
  // Sorting brings equal keywords next to each other, so adjacent_find then reports a duplicate
  // anywhere in the list; this covers the core's features as well as the two counted above.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end());
  // The objects may outnumber the list because unlisted ones, such as the three system features
  // checked below, are filed too.
  EXPECT_GE(manager.GetFeatureObjectCount(), listed.size());
  for (const std::string& keyword : listed) {
    ASSERT_NE(manager.FindFeature(keyword), nullptr) << keyword;
    // Compares the text of the keywords and not their addresses, so it catches an object filed
    // under another feature's name.
    EXPECT_EQ(manager.FindFeature(keyword)->GetKeyword(), std::string_view(keyword)) << keyword;
  }
  for (const char* system : {"OSType", "CPUType", "PluginType"}) EXPECT_NE(manager.FindFeature(system), nullptr);
}

}  // namespace
