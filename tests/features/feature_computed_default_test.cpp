// Features whose default option is computed: units from the locale, the
// TrueType font option, crease, preview colour, the accounting system with
// its component probe, the form folder, the default font and the
// special-pages summary.
#include "features/feature_computed_default.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "common/code_page_conversion.h"
#include "common/data_folder.h"
#include "platform/com.h"
#include "platform/com_object.h"
#include "platform/sync.h"
#include "support/installed_manager_util.h"

namespace {

using qvtest::DefaultOf;
using qvtest::FeatureText;
using qvtest::InstalledManager;
using qvtest::ManagerSetup;
using qvtest::OptionOf;
using qvtest::SetLocale;

// ---------------------------------------------------------------------------
// Units
// ---------------------------------------------------------------------------
TEST(ComputedDefault, UnitsFollowTheMeasurementSystem) {
  // Both features name Inches as their default, so an answer of Millimeter can only come from the
  // locale.
  const std::string description =
      FeatureText("Units", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Inches"}, {"Inches", "Millimeter"}) +
      FeatureText("PerfectBindingUnits", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Inches"},
                  {"Inches", "Millimeter"});
  // The first argument is the measurement system, where 0 leads to Millimeter and 1 to Inches. The
  // second is the country code.
  SetLocale(0, 49);
  {
    auto setup = ManagerSetup::Uni(description);
    EXPECT_EQ(DefaultOf(*setup->manager, "Units"), "Millimeter");
    EXPECT_EQ(DefaultOf(*setup->manager, "PerfectBindingUnits"), "Millimeter");
    // What the whole system sees as the default: a reset takes it.
    setup->manager->ResetToDefaultOption("Units");
    EXPECT_EQ(OptionOf(*setup->manager, "Units"), "Millimeter");
    // Computed once: a later change of locale is not seen by this manager.
    SetLocale(1, 1);
    EXPECT_EQ(DefaultOf(*setup->manager, "Units"), "Millimeter");
  }
  // The locale set inside the block above is still in force. Only a manager built after the change
  // sees it.
  auto us = ManagerSetup::Uni(description);
  EXPECT_EQ(DefaultOf(*us->manager, "Units"), "Inches");
}

// ---------------------------------------------------------------------------
// TrueType font option
// ---------------------------------------------------------------------------
std::string FontDescription(const char* pdl) {
  // PDLKind tells whether the printer counts as PCL. Download and UsePrinterFont are the
  // description's own defaults, and they differ from the values that the country cases expect, so
  // an answer shows whether it was computed.
  return FeatureText("PDLKind", {"*OEMDataType: OEMDM_MUST", std::string("*DefaultOption: ") + pdl}, {"PCL", "PS"}) +
         FeatureText("TTOption", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Download"},
                     {"Download", "Bitmap", "SubDev"}) +
         FeatureText("TrueTypeFont", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: UsePrinterFont"},
                     {"UsePrinterFont", "UseTrueTypeFont", "UseTrueTypeFontReplacePrinterFont"});
}

TEST(ComputedDefault, TrueTypeFontDefaultsByCountryOnAPclPrinter) {
  struct Case {
    int country;
    const char* tt_option;
    const char* truetype_font;
  };
  // Countries 30, 7 and 359 share one outcome, and 33 shows the other. The two features move
  // together: Bitmap goes with UseTrueTypeFont, and SubDev with UseTrueTypeFontReplacePrinterFont.
  for (const Case& c :
       {Case{30, "Bitmap", "UseTrueTypeFont"}, Case{7, "Bitmap", "UseTrueTypeFont"},
        Case{359, "Bitmap", "UseTrueTypeFont"}, Case{33, "SubDev", "UseTrueTypeFontReplacePrinterFont"}}) {
    SetLocale(0, c.country);
    // A new manager for each country, built after the locale is set, so that no default computed
    // for the country before it can answer.
    auto setup = ManagerSetup::Uni(FontDescription("PCL"));
    EXPECT_EQ(DefaultOf(*setup->manager, "TTOption"), c.tt_option) << c.country;
    EXPECT_EQ(DefaultOf(*setup->manager, "TrueTypeFont"), c.truetype_font) << c.country;
  }
  // Not a PCL printer: the description's default stands.
  SetLocale(0, 30);
  auto ps = ManagerSetup::Uni(FontDescription("PS"));
  EXPECT_EQ(DefaultOf(*ps->manager, "TTOption"), "Download");
  // On a PostScript core "TrueTypeFont" is a plain feature.
  auto ppd = ManagerSetup::Ppd(FontDescription("PCL"));
  EXPECT_EQ(DefaultOf(*ppd->manager, "TTOption"), "Bitmap");
  EXPECT_EQ(DefaultOf(*ppd->manager, "TrueTypeFont"), "UsePrinterFont");
}

TEST(ComputedDefault, APreConfiguredTrueTypeFontWinsForBothKeywords) {
  SetLocale(0, 30);
  // For country 30 the computed answers would be UseTrueTypeFont and Bitmap. The configured value
  // 2 replaces both with UsePrinterFont, so TTOption answers with a keyword of the other feature.
  InstalledManager installed(FontDescription("PCL"), InstalledManager::Options::Cfg("Font_subst.default=2\r\n"));
  EXPECT_EQ(DefaultOf(*installed.manager, "TrueTypeFont"), "UsePrinterFont");
  EXPECT_EQ(DefaultOf(*installed.manager, "TTOption"), "UsePrinterFont");
}

// ---------------------------------------------------------------------------
// Crease and preview colour
// ---------------------------------------------------------------------------
TEST(ComputedDefault, CreaseAndPreviewColourFollowTheCurrentSettings) {
  // The first option doubles as the default. The manager below therefore starts with both trays
  // off, the trimmer set to TrueWithCreaser and colour output.
  const auto two = [](const char* keyword, const char* first, const char* second) {
    return FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", std::string("*DefaultOption: ") + first}, {first, second});
  };
  // FoldingBookletFinishingCrease and wmPreviewInColor are described without a *DefaultOption:, so
  // what is read for them has to be computed.
  auto setup = ManagerSetup::Uni(two("TriFoldOutputTray", "False", "True") + two("BookletTray", "False", "True") +
                                 two("TwosidedTrimmer", "TrueWithCreaser", "False") +
                                 two("ColorSwitch", "Auto", "Mono") + two("OutputColor", "Color", "Gray") +
                                 FeatureText("FoldingBookletFinishingCrease", {"*OEMDataType: OEMDM_MUST"},
                                             {"Crease", "FoldingBookletFinishing"}) +
                                 FeatureText("wmPreviewInColor", {"*OEMDataType: OEMDM_MUST"}, {"On", "Off"}));
  Qvpf::CDeviceModelMgr& m = *setup->manager;
  EXPECT_EQ(DefaultOf(m, "FoldingBookletFinishingCrease"), "Crease");
  // Either tray alone turns the answer away from Crease. Each one is set back to False, so that
  // the next case does not pass because of the one before.
  for (const char* feature : {"TriFoldOutputTray", "BookletTray"}) {
    ASSERT_EQ(m.SetOptionString(feature, "True"), S_OK);
    EXPECT_EQ(DefaultOf(m, "FoldingBookletFinishingCrease"), "FoldingBookletFinishing") << feature;
    ASSERT_EQ(m.SetOptionString(feature, "False"), S_OK);
  }
  // Both trays are off again here, so the change comes from the trimmer alone. The new answer also
  // shows that this default follows the settings at each read, unlike the units, which are
  // computed once.
  ASSERT_EQ(m.SetOptionString("TwosidedTrimmer", "False"), S_OK);
  EXPECT_EQ(DefaultOf(m, "FoldingBookletFinishingCrease"), "FoldingBookletFinishing");

  EXPECT_EQ(DefaultOf(m, "wmPreviewInColor"), "On");
  ASSERT_EQ(m.SetOptionString("OutputColor", "Gray"), S_OK);
  EXPECT_EQ(DefaultOf(m, "wmPreviewInColor"), "Off");
  // Goes back to Color first, so that the Off expected below is caused by ColorSwitch alone.
  ASSERT_EQ(m.SetOptionString("OutputColor", "Color"), S_OK);
  ASSERT_EQ(m.SetOptionString("ColorSwitch", "Mono"), S_OK);
  EXPECT_EQ(DefaultOf(m, "wmPreviewInColor"), "Off");
}

// ---------------------------------------------------------------------------
// Accounting system
// ---------------------------------------------------------------------------
// The accounting component: an object that only knows IUnknown and its own
// interface.
class AccountingComponent final : public plat::ComObject<IUnknown, Qvpf::kAccountingComponentIid> {};

// Makes activation of the accounting component succeed. The accounting tests compare exact
// activation counts, so each has to start with the counters at zero and without a component
// registered by another test.
void RegisterAccountingComponent() {
  plat::RegisterClassCreator(Qvpf::kAccountingComponentClsid, [](REFIID riid, void** object) {
    auto* component = new AccountingComponent;
    // The usual COM hand-over: QueryInterface takes a reference for the caller and Release gives
    // up the creator's own. If the interface is not supported, that Release frees the object.
    const HRESULT hr = component->QueryInterface(riid, object);
    component->Release();
    return hr;
  });
}

// A null feature_set leaves the pfsst_FeatureSet feature out altogether, which is a different case
// from naming another set. The default is Server, so Standard shows that the fallback was taken.
std::string AccountingDescription(const char* feature_set) {
  std::string text =
      FeatureText("AccountingSystem", {"*OEMDataType: PRINTERDATA", "*DefaultOption: Server"}, {"Standard", "Server"});
  if (feature_set) {
    text += FeatureText("pfsst_FeatureSet", {"*OEMDataType: OEMDM_MUST", std::string("*DefaultOption: ") + feature_set},
                        {"QV", "Other"});
  }
  return text;
}

TEST(ComputedDefault, AccountingWithoutTheComponentIsStandardAndProbesOnce) {
  auto setup = ManagerSetup::Uni(AccountingDescription("QV"));
  EXPECT_EQ(DefaultOf(*setup->manager, "AccountingSystem"), "Standard");
  EXPECT_EQ(plat::ComActivationCount(), 1);
  // Waits up to ten seconds for the probe's thread to end, so that the reads below run after the
  // probe is over.
  EXPECT_TRUE(plat::WaitForAllThreads(10000));
  // Later reads, also of another manager, answer at once.
  EXPECT_EQ(DefaultOf(*setup->manager, "AccountingSystem"), "Standard");
  auto other = ManagerSetup::Uni(AccountingDescription("QV"));
  EXPECT_EQ(DefaultOf(*other->manager, "AccountingSystem"), "Standard");
  // The count is still 1 after a second manager has asked, so the probe's result is kept beyond a
  // single manager.
  EXPECT_EQ(plat::ComActivationCount(), 1);
  EXPECT_EQ(plat::ComInitializeCount(), 0);  // the probe's thread initialised COM, not this one
}

TEST(ComputedDefault, AccountingWithTheComponentKeepsTheDescriptionsDefault) {
  RegisterAccountingComponent();
  auto setup = ManagerSetup::Uni(AccountingDescription("QV"));
  EXPECT_EQ(DefaultOf(*setup->manager, "AccountingSystem"), "Server");
  // A direct call gives the same answer and starts no second activation.
  EXPECT_TRUE(Qvpf::ProbeAccountingComponent());
  EXPECT_EQ(plat::ComActivationCount(), 1);
}

TEST(ComputedDefault, AccountingOfAnotherOrNoFeatureSet) {
  // With the component registered, the Standard expected below cannot be put down to a component
  // that is absent.
  RegisterAccountingComponent();
  // Another feature set: the fallback, without a probe.
  auto other = ManagerSetup::Uni(AccountingDescription("Other"));
  EXPECT_EQ(DefaultOf(*other->manager, "AccountingSystem"), "Standard");
  EXPECT_EQ(plat::ComActivationCount(), 0);
  // No feature set at all: the description's default.
  auto none = ManagerSetup::Uni(AccountingDescription(nullptr));
  EXPECT_EQ(DefaultOf(*none->manager, "AccountingSystem"), "Server");
  EXPECT_EQ(plat::ComActivationCount(), 0);
}

// ---------------------------------------------------------------------------
// Form folder, default font, special-pages summary
// ---------------------------------------------------------------------------
TEST(ComputedDefault, FormFolderIsTheFormDataFolder) {
  // The two strings become two folder levels below the common documents folder. The accented
  // letter makes the test cover the conversion to UTF-8, where it takes two bytes.
  InstalledManager installed(
      qvtest::StringLibraryLines() + FeatureText("FormFolder", {"*OEMDataType: PRINTERDATA", "*DefaultOption: \"\""}),
      InstalledManager::Options::Strings({{20836, u"QV Data"}, {26105, u"Forms \u00C9"}}));
  EXPECT_EQ(DefaultOf(*installed.manager, "FormFolder"),
            Qvpf::WideToUtf8(Qvpf::GetCommonDocumentsFolder() + u"\\QV Data\\Forms \u00C9"));
}

// Fixture for the font feature. A test calls Install first, because manager(), Stored() and
// feature_ depend on the manager made there.
class LogFont : public ::testing::Test {
 protected:
  void Install(const std::u16string& face) {
    // String 21090 becomes the character set and 50109 the face name of the default font. The 92
    // bytes are the size of LOGFONTW: five 4-byte fields, eight single bytes and a face name of 32
    // two-byte units, so 20 + 8 + 64.
    installed_ = std::make_unique<InstalledManager>(
        qvtest::StringLibraryLines() +
            FeatureText("wmLogfont", {"*OEMDataType: OEMDM_MUST", "*DataType: BYTE(92)", "*DefaultOption: 0"}),
        InstalledManager::Options::Strings({{21090, u"128"}, {50109, face}}));
    feature_ = dynamic_cast<Qvpf::CFeature_LogFont*>(installed_->manager->FindFeature("wmLogfont"));
    ASSERT_NE(feature_, nullptr);
  }
  // The text the plug-in model stores.
  std::string Stored() {
    const char* text = nullptr;
    // Asks the plug-in model directly and so goes past the feature. This shows the raw stored
    // text, where OptionOf shows what the feature makes of it.
    if (installed_->manager->GetContainer().GetModel(Qvpf::kModelPlugIn)->GetOption("wmLogfont", &text) != S_OK) {
      return "<fails>";
    }
    return text;
  }
  Qvpf::CDeviceModelMgr& manager() { return *installed_->manager; }

  std::unique_ptr<InstalledManager> installed_;
  // Points into the manager held by installed_ and is not owned here.
  Qvpf::CFeature_LogFont* feature_ = nullptr;
};

TEST_F(LogFont, AnEmptyValueStandsForTheDefaultFont) {
  Install(u"QV Gothic");
  const LOGFONTW& font = feature_->DefaultFont();
  EXPECT_EQ(font.lfHeight, 72);
  EXPECT_EQ(font.lfWeight, 400);
  EXPECT_EQ(font.lfCharSet, 128);
  EXPECT_EQ(font.lfQuality, 2);
  EXPECT_EQ(std::u16string(font.lfFaceName), u"QV Gothic");
  const std::string hex = feature_->DefaultText();
  // Two hex digits for each of the 92 bytes give 184. The height 72 is 0x48, and with the low byte
  // first it reads 48 00 00 00.
  ASSERT_EQ(hex.size(), 184u);
  EXPECT_EQ(hex.substr(0, 8), "48000000");  // 72, little-endian

  // A stored all-zero value (the block's 92 bytes) reads as the default;
  // writing zeros stores it.
  EXPECT_EQ(Stored(), std::string(184, '0'));
  // Reading replaces the zeros only in the answer. The write below is what puts the default font's
  // text into the store.
  EXPECT_EQ(OptionOf(manager(), "wmLogfont"), hex);
  ASSERT_EQ(manager().SetOptionString("wmLogfont", std::string(184, '0')), S_OK);
  EXPECT_EQ(Stored(), hex);
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // As an attribute, the default is the binary record of 92 bytes and not the 184 digits of its
  // text form.
  ASSERT_EQ(manager().GetFeatureAttribute("wmLogfont", "DefaultOption", &type, &data, &size), S_OK);
  EXPECT_EQ(size, 92u);
  EXPECT_EQ(std::memcmp(data, &font, 92), 0);
}

TEST_F(LogFont, BuffersNeedTheWholeRecord) {
  Install(u"QV Gothic");
  BYTE small[60];
  // The size goes in as the room available and comes back as the room needed. With 60 bytes
  // offered the call fails and reports 92.
  DWORD size = sizeof small;
  EXPECT_EQ(manager().GetOptionBuffer("wmLogfont", small, &size), E_OUTOFMEMORY);
  EXPECT_EQ(size, 92u);
  size = 0;
  // A null buffer with size 0 serves as a query for the size. It gives the same error code, so a
  // caller has to read the size and not take the code as the end.
  EXPECT_EQ(manager().GetOptionBuffer("wmLogfont", nullptr, &size), E_OUTOFMEMORY);
  EXPECT_EQ(size, 92u);

  // The buffer is filled with 0xCC, so a byte that the call leaves unwritten makes the comparison
  // fail unless the record has that value there.
  std::vector<BYTE> buffer(92, 0xCC);
  size = 92;
  ASSERT_EQ(manager().GetOptionBuffer("wmLogfont", buffer.data(), &size), S_OK);
  EXPECT_EQ(std::memcmp(buffer.data(), &feature_->DefaultFont(), 92), 0);

  // Zero bytes store the default font; another font is stored as it is.
  const std::vector<BYTE> zeros(92, 0);
  ASSERT_EQ(manager().SetOptionBuffer("wmLogfont", zeros.data(), 92), S_OK);
  EXPECT_EQ(Stored(), feature_->DefaultText());
  LOGFONTW other{};
  // A single field that is not zero is enough for the record to count as a font of its own, even
  // with an empty face name.
  other.lfHeight = 10;
  ASSERT_EQ(manager().SetOptionBuffer("wmLogfont", reinterpret_cast<const BYTE*>(&other), 92), S_OK);
  size = 92;
  ASSERT_EQ(manager().GetOptionBuffer("wmLogfont", buffer.data(), &size), S_OK);
  EXPECT_EQ(std::memcmp(buffer.data(), &other, 92), 0);
}

TEST_F(LogFont, AResetStoresTheDefaultFontRecord) {
  Install(u"QV Gothic");
  // 184 digits of 1 are 92 bytes of 0x11. That is not the all-zero value, so it does not stand for
  // the default, and the reset has something to replace.
  ASSERT_EQ(manager().SetOptionString("wmLogfont", std::string(184, '1')), S_OK);
  manager().ResetToDefaultOption("wmLogfont");
  EXPECT_EQ(Stored(), feature_->DefaultText());
}

TEST_F(LogFont, ALongFaceNameIsCutToTheRecordsField) {
  Install(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  // The field has 32 units and the last one is needed for the terminating zero, so 31 of the 36
  // characters stay: the 26 letters and the digits 0 to 4.
  EXPECT_EQ(std::u16string(feature_->DefaultFont().lfFaceName), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
}

TEST(ComputedDefault, SpecialPagesSummaryIsAZeroBlockOfItsDataSize) {
  // The size comes from the count in BYTE(n). Without a data type, or with BYTE and no count, it
  // is 8283.
  for (const auto& [data_type, expected] :
       {std::pair<std::string, DWORD>{"", 8283}, {"*DataType: BYTE(100)", 100}, {"*DataType: BYTE", 8283}}) {
    std::vector<std::string> attributes = {"*OEMDataType: OEMDM", "*DefaultOption: 0"};
    // The first case adds no *DataType: line at all, so that a missing attribute is tested and not
    // an empty one.
    if (!data_type.empty()) attributes.push_back(data_type);
    auto setup = ManagerSetup::Uni(FeatureText("SpecialPagesSummary", attributes));
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(setup->manager->GetFeatureAttribute("SpecialPagesSummary", "DefaultOption", &type, &data, &size), S_OK);
    EXPECT_EQ(size, expected) << data_type;
    EXPECT_TRUE(std::all_of(data, data + size, [](BYTE b) { return b == 0; })) << data_type;
  }
}

}  // namespace
