// The customisation of features in a customised driver: customised defaults,
// the NotChange lock, encrypted defaults, and the readers built on them.
#include <gtest/gtest.h>

#include "common/string_codec.h"
#include "features/feature.h"
#include "settings/customize_info.h"
#include "support/installed_manager_util.h"

namespace {

using qvtest::FeatureText;
using qvtest::ManagerSetup;
using qvtest::OptionOf;

// Each entry joins an option to the keyword the core uses for it. LongEdge is VERTICAL in the core
// and ShortEdge is HORIZONTAL, which is why the tests below compare different words on the two
// sides.
const std::vector<std::string> kDuplexOptions = {"None|*GPDKeywordMap: NONE", "LongEdge|*GPDKeywordMap: VERTICAL",
                                                 "ShortEdge|*GPDKeywordMap: HORIZONTAL"};

// Both kinds of driver get the same features and flags. Only the *CustomizedDriver: line differs,
// so a different result in the ordinary driver comes from that line.
std::string Description(bool customized_driver) {
  std::string text = customized_driver ? "*CustomizedDriver: True\n" : "";
  return text +
         // Mapped onto the core and locked to LongEdge.
         FeatureText("Duplex",
                     {"*OEMDataType: OEMDM_MUST", "*GPDKeywordMap: Duplex", "*DefaultOption: None",
                      "*CustomizeFlag: NotChange", "*CustomizedDefault: LongEdge"},
                     kDuplexOptions) +
         // Locked without a default of its own: the description's default.
         FeatureText("Stapling", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: TopLeft", "*CustomizeFlag: NotChange"},
                     {"Off", "TopLeft", "DualTop"}) +
         // A customised default, not locked.
         FeatureText("Punch",
                     {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Off", "*CustomizeFlag: DefaultOption",
                      "*CustomizedDefault: TwoHoles"},
                     {"Off", "TwoHoles"}) +
         // Two words compare as one text and customise nothing.
         FeatureText("Fold",
                     {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Off", "*CustomizeFlag: \"DefaultOption NotChange\"",
                      "*CustomizedDefault: Half"},
                     {"Off", "Half"}) +
         // The customised default stored in the string codec's form.
         FeatureText("Password",
                     {"*OEMDataType: OEMDM_MUST", "*DefaultOption: \"\"", "*CustomizeFlag: NotChange",
                      "*Security: Encrypt", "*CustomizedDefault: \"" + Qvpf::ScrambleAndEncodeBase64("s3cret!") + "\""},
                     {}) +
         FeatureText("Plain", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A"}, {"A", "B"});
}

// Reads an attribute as text. The reported size includes the terminating zero, so "None" has size
// 5. A failed read gives "<fails>", which makes the caller's comparison fail with a readable
// message.
std::string Attribute(Qvpf::IDeviceModelMgr& manager, const char* feature, const char* name) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (manager.GetFeatureAttribute(feature, name, &type, &data, &size) != S_OK) return "<fails>";
  EXPECT_EQ(type, static_cast<DWORD>(kADT_ASCII)) << feature << " " << name;
  std::string text(reinterpret_cast<const char*>(data));
  EXPECT_EQ(size, text.size() + 1) << feature << " " << name;
  return text;
}

TEST(FeatureCustomize, NotChangeLocksTheFeatureToItsCustomizedDefault) {
  auto setup = ManagerSetup::Uni(Description(true));
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  ASSERT_TRUE(manager.IsCustomizedDriver());
  Qvpf::CFeature* duplex = manager.FindFeature("Duplex");
  ASSERT_TRUE(duplex->IsLocked());

  // Whatever the core holds, the locked option answers.
  ASSERT_TRUE(setup->core().SetCurrentOption(nullptr, 0, "Duplex", "HORIZONTAL"));
  EXPECT_EQ(OptionOf(manager, "Duplex"), "LongEdge");
  std::vector<BYTE> devmode = setup->core().MakeDevmode();
  const char* option = nullptr;
  // The DEVMODE was made from the core while it held HORIZONTAL. The lock must win over the
  // settings passed in as well as over the current ones.
  ASSERT_EQ(manager.GetOptionFromDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()),
                                         static_cast<DWORD>(devmode.size()), "Duplex", &option),
            S_OK);
  EXPECT_STREQ(option, "LongEdge");

  DWORD result = 0;
  // The setters refuse with different codes: SetOption, SetOptionW, SetOptionInt and SetOptions
  // give S_FALSE, while SetOptionString and SetOptionBuffer give E_FAIL. S_FALSE passes the
  // SUCCEEDED macro, so a caller that must know whether the value was written has to compare with
  // S_OK.
  EXPECT_EQ(manager.SetOption("Duplex", "ShortEdge", &result), S_FALSE);
  // The refused write has not reached the core, which still holds the value set at the start.
  EXPECT_EQ(setup->core().CurrentOption(nullptr, 0, "Duplex"), "HORIZONTAL");
  EXPECT_EQ(manager.SetOptionString("Duplex", "ShortEdge"), E_FAIL);
  EXPECT_EQ(manager.SetOptionW("Duplex", u"ShortEdge"), S_FALSE);
  EXPECT_EQ(manager.SetOptionInt("Duplex", 3), S_FALSE);
  const BYTE bytes[] = {1};
  EXPECT_EQ(manager.SetOptionBuffer("Duplex", bytes, 1), E_FAIL);
  const PRINT_FEATURE_OPTION pair{"Duplex", "None"};
  DWORD written = 0;
  EXPECT_EQ(manager.SetOptions(reinterpret_cast<DEVMODEW*>(devmode.data()), static_cast<DWORD>(devmode.size()), FALSE,
                               &pair, 1, &written, &result),
            S_FALSE);
  // The locked option itself is written.
  EXPECT_EQ(manager.SetOptionString("Duplex", "LongEdge"), S_OK);
  // Writing the locked option passes through to the core and brings it into line: LongEdge arrives
  // as VERTICAL and replaces HORIZONTAL.
  EXPECT_EQ(setup->core().CurrentOption(nullptr, 0, "Duplex"), "VERTICAL");

  // In a customised driver DefaultOption gives the customised default. The default written in the
  // description stays readable as *FactoryDefault:.
  EXPECT_EQ(Attribute(manager, "Duplex", "DefaultOption"), "LongEdge");
  EXPECT_EQ(Attribute(manager, "Duplex", "*FactoryDefault:"), "None");
  EXPECT_EQ(Attribute(manager, "Duplex", "*CustomizeFlag:"), "NotChange");
  EXPECT_EQ(Attribute(manager, "Duplex", "*CustomizedDefault:"), "LongEdge");
}

TEST(FeatureCustomize, LockWithoutOwnDefaultUsesTheDescriptionsDefault) {
  auto setup = ManagerSetup::Uni(Description(true));
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  EXPECT_EQ(OptionOf(manager, "Stapling"), "TopLeft");
  EXPECT_EQ(manager.SetOptionString("Stapling", "Off"), E_FAIL);
  // Stapling has no *CustomizedDefault: of its own, so its *DefaultOption: TopLeft fills that
  // place. The lock then holds the feature there and refuses Off.
  EXPECT_EQ(Attribute(manager, "Stapling", "*CustomizedDefault:"), "TopLeft");
}

TEST(FeatureCustomize, DefaultOptionFlagCustomizesWithoutLocking) {
  auto setup = ManagerSetup::Uni(Description(true));
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  EXPECT_FALSE(manager.FindFeature("Punch")->IsLocked());
  EXPECT_EQ(Attribute(manager, "Punch", "DefaultOption"), "TwoHoles");
  EXPECT_EQ(Attribute(manager, "Punch", "*FactoryDefault:"), "Off");
  EXPECT_EQ(OptionOf(manager, "Punch"), "Off");  // the settings still hold the description's default
  EXPECT_EQ(manager.SetOptionString("Punch", "TwoHoles"), S_OK);
  // Both writes succeed because the flag does not lock. Ending on Off leaves the reset below a
  // value to change.
  EXPECT_EQ(manager.SetOptionString("Punch", "Off"), S_OK);

  // Resetting a customised feature puts it to its customised default.
  EXPECT_TRUE(manager.ResetIfCustomized("Punch"));
  EXPECT_EQ(OptionOf(manager, "Punch"), "TwoHoles");
  EXPECT_FALSE(manager.ResetIfCustomized("Plain"));
}

TEST(FeatureCustomize, SeveralWordsCustomizeNothing) {
  auto setup = ManagerSetup::Uni(Description(true));
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  Qvpf::CFeature* fold = manager.FindFeature("Fold");
  EXPECT_FALSE(fold->IsLocked());
  EXPECT_FALSE(fold->HasCustomizedDefault());
  // The attribute still shows the text as written, but that text matches neither flag word. No
  // flag is set, so the customised default Half is ignored and Off stays.
  EXPECT_EQ(Attribute(manager, "Fold", "*CustomizeFlag:"), "DefaultOption NotChange");
  EXPECT_EQ(Attribute(manager, "Fold", "DefaultOption"), "Off");
}

TEST(FeatureCustomize, EncryptedDefaultIsDecoded) {
  auto setup = ManagerSetup::Uni(Description(true));
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  // The description holds only the encoded form, marked by *Security: Encrypt. Both the option,
  // which is locked to its default, and the attribute have to give the decoded text.
  EXPECT_EQ(OptionOf(manager, "Password"), "s3cret!");
  EXPECT_EQ(Attribute(manager, "Password", "DefaultOption"), "s3cret!");
}

TEST(FeatureCustomize, FeatureWithoutFlagAnswersNone) {
  // A feature without a flag, one of the core and one of the system all answer "None" instead of
  // failing, so callers need no special case for where a feature comes from.
  auto setup = ManagerSetup::Uni(Description(true));
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  EXPECT_EQ(Attribute(manager, "Plain", "*CustomizeFlag:"), "None");
  EXPECT_EQ(Attribute(manager, "PaperSize", "*CustomizeFlag:"), "None");  // a core feature
  EXPECT_EQ(Attribute(manager, "OSType", "*CustomizeFlag:"), "None");     // a system feature
}

TEST(FeatureCustomize, NothingIsCustomizedInAnOrdinaryDriver) {
  auto setup = ManagerSetup::Uni(Description(false));
  Qvpf::CDeviceModelMgr& manager = *setup->manager;
  ASSERT_FALSE(manager.IsCustomizedDriver());
  // These four carry flags in the description, yet without the *CustomizedDriver: line they are
  // unlocked and their flag reads "None".
  for (const char* feature : {"Duplex", "Stapling", "Punch", "Password"}) {
    EXPECT_FALSE(manager.FindFeature(feature)->IsLocked()) << feature;
    EXPECT_EQ(Attribute(manager, feature, "*CustomizeFlag:"), "None") << feature;
  }
  EXPECT_EQ(Attribute(manager, "Punch", "DefaultOption"), "Off");
  // The same write that the locked feature refuses in a customised driver is accepted here.
  EXPECT_EQ(manager.SetOptionString("Duplex", "ShortEdge"), S_OK);
  EXPECT_EQ(OptionOf(manager, "Duplex"), "ShortEdge");
}

TEST(FeatureCustomize, CustomizeInfoReadsThroughTheManager) {
  auto setup = ManagerSetup::Uni(Description(true));
  // The reader is given the manager's raw pointer, so setup has to outlive info. Being declared
  // later, info is destroyed first.
  Qvpf::CCustomizeInfo info(setup->manager.get());
  EXPECT_TRUE(info.HasCustomizedDefault("Duplex"));
  EXPECT_TRUE(info.IsLocked("Duplex"));
  EXPECT_TRUE(info.HasCustomizedDefault("Punch"));
  EXPECT_FALSE(info.IsLocked("Punch"));
  EXPECT_FALSE(info.HasCustomizedDefault("Plain"));
  // An unknown feature counts as not locked, and below it has no customised default. Neither call
  // needs the name checked beforehand.
  EXPECT_FALSE(info.IsLocked("NoSuchFeature"));
  std::string option;
  ASSERT_TRUE(info.GetCustomizedDefault("Punch", option));
  EXPECT_EQ(option, "TwoHoles");
  EXPECT_FALSE(info.GetCustomizedDefault("NoSuchFeature", option));
}

}  // namespace
