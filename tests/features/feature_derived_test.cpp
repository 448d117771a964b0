// Features with derived values: the input bin kept in step with the
// PostScript core's input slot, the form source, the warning display in the
// shell's list, the finishing summary, independent scaling, the margin shift
// that no lock holds, and the dual-colour display names.
#include "features/feature_derived.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/printer_data.h"
#include "common/user_registry.h"
#include "settings/private_devmode.h"
#include "support/installed_manager_util.h"

namespace {

using qvtest::FeatureText;
using qvtest::InstalledManager;
using qvtest::ManagerSetup;
using qvtest::OptionOf;

// ---------------------------------------------------------------------------
// Input bin
// ---------------------------------------------------------------------------
std::string InputBinDescription(bool with_macro, const char* key) {
  // With key "*PPDKeywordMap:" an option string becomes "HCF|*PPDKeywordMap: Tray2": the option's
  // name, a bar, then the attribute line that ties the bin to a slot of the core.
  const std::string map = std::string("|") + key + " ";
  // The map is deliberately not one to one: Tray2 and HCF both lead to slot Tray2, Tray1 and
  // Tray1Thick both to slot Tray1. Going from bin to slot is therefore unique, while going back
  // from slot to bin needs a rule for picking one, which the tests below pin down.
  std::string text = FeatureText("InputBin", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Auto"},
                                 {"Auto" + map + "Auto", "Tray1" + map + "Tray1", "Tray2" + map + "Tray2",
                                  "HCF" + map + "Tray2", "Tray1Thick" + map + "Tray1"});
  // HCF and Tray2 are the two bins that map to slot Tray2, so with the macro in place that slot
  // has no bin left that could be chosen for it.
  if (with_macro) {
    // The bins that cannot be chosen.
    text += "*ConstraintMacro: CM_InputBin_CannotSelectWhen_HCFTray\n{\n  *Return: LIST(HCF, Tray2)\n}\n";
  }
  return text;
}

// The bin the settings table holds (what the feature stored).
std::string StoredBin(Qvpf::CDeviceModelMgr& manager) {
  const char* text = nullptr;
  // Asking the plug-in model directly goes past the manager's derived reading, so looking at the
  // stored bin does not itself bring bin and slot into step. The failure text matches no option
  // name, so a failed read shows up in the comparison.
  if (manager.GetContainer().GetModel(Qvpf::kModelPlugIn)->GetOption("InputBin", &text) != S_OK) return "<fails>";
  return text;
}

TEST(InputBin, PostScriptCoreSlotFollowsTheBin) {
  auto setup = ManagerSetup::Ppd(InputBinDescription(false, "*PPDKeywordMap:"));
  Qvpf::CDeviceModelMgr& m = *setup->manager;
  ASSERT_EQ(m.SetOptionString("InputBin", "Tray1Thick"), S_OK);
  EXPECT_EQ(setup->core().CurrentOption(nullptr, 0, "InputSlot"), "Tray1");
  // Slot Tray1 also belongs to the bin Tray1, but the stored Tray1Thick maps to it as well, so the
  // read must not replace it with the other bin.
  EXPECT_EQ(OptionOf(m, "InputBin"), "Tray1Thick");  // consistent: nothing changes

  // The slot changed behind the feature's back: the first bin in key order
  // that maps to it is answered and stored.
  ASSERT_TRUE(setup->core().SetCurrentOption(nullptr, 0, "InputSlot", "Tray2"));
  // The stored Tray1Thick maps to Tray1, which no longer matches slot Tray2. HCF wins over Tray2
  // because H sorts before T, although the description lists Tray2 first. This read is also what
  // stores the new bin, so it has to come before the StoredBin check.
  EXPECT_EQ(OptionOf(m, "InputBin"), "HCF");
  EXPECT_EQ(StoredBin(m), "HCF");
  // Here the bin gives way to the slot; the slot keeps the value it was given.
  EXPECT_EQ(setup->core().CurrentOption(nullptr, 0, "InputSlot"), "Tray2");
}

// The opposite direction of the repair: when the macro rules out the bins of the new slot, the
// stored bin stays and the slot is written back from it.
TEST(InputBin, ASlotOfBinsThatCannotBeChosenIsSetBackFromTheBin) {
  auto setup = ManagerSetup::Ppd(InputBinDescription(true, "*PPDKeywordMap:"));
  Qvpf::CDeviceModelMgr& m = *setup->manager;
  ASSERT_EQ(m.SetOptionString("InputBin", "Tray1"), S_OK);
  ASSERT_TRUE(setup->core().SetCurrentOption(nullptr, 0, "InputSlot", "Tray2"));
  // Slot Tray2 offers HCF and Tray2, and both are in the macro's list, so Tray1 is kept. The read
  // itself resets the slot, which the last check of this test relies on.
  EXPECT_EQ(OptionOf(m, "InputBin"), "Tray1");
  EXPECT_EQ(StoredBin(m), "Tray1");
  EXPECT_EQ(setup->core().CurrentOption(nullptr, 0, "InputSlot"), "Tray1");
}

TEST(InputBin, DevmodeSlotFollowsTheBinAndTheBinTheSlot) {
  auto setup = ManagerSetup::Ppd(InputBinDescription(false, "*PPDKeywordMap:"));
  Qvpf::CDeviceModelMgr& m = *setup->manager;
  // The plug-in's private section follows the core's block.
  std::vector<BYTE> bytes = setup->core().MakeDevmode(256);
  // The buffer holds the DEVMODEW, then the core's private bytes, then 256 bytes for the plug-in.
  // The section's header is written at that third part before any option is set in the devmode.
  ASSERT_TRUE(Qvpf::WriteFreshPrivateDevmodeHeader(bytes.data() + sizeof(DEVMODEW) + setup->core().PrivateSize(), 256,
                                                   std::nullopt));
  // The pointer refers to the vector's own storage, so the vector must not grow or be reassigned
  // while devmode is in use.
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  const auto size = static_cast<DWORD>(bytes.size());
  ASSERT_EQ(m.SetOptionInDevmode(devmode, size, "InputBin", "Tray1"), S_OK);
  EXPECT_EQ(setup->core().CurrentOption(devmode, size, "InputSlot"), "Tray1");
  EXPECT_EQ(setup->core().CurrentOption(nullptr, 0, "InputSlot"), "Auto");  // only the devmode

  // From here the devmode's bin Tray1 and its slot Tray2 disagree, which the next read has to
  // settle.
  ASSERT_TRUE(setup->core().SetCurrentOption(devmode, size, "InputSlot", "Tray2"));
  const char* option = nullptr;
  // Unlike the read without a devmode, this one answers the bin it found and repairs the section
  // afterwards, so the caller sees the old value once.
  ASSERT_EQ(m.GetOptionFromDevmode(devmode, size, "InputBin", &option), S_OK);
  EXPECT_STREQ(option, "Tray1");  // the answer is what was read
  // and the bin of the slot was written into the devmode's section
  const char* stored = nullptr;
  // The model is asked directly so that the bytes in the section are seen, without another pass of
  // the bin and slot comparison.
  ASSERT_EQ(m.GetContainer().GetModel(Qvpf::kModelPlugIn)->GetOptionFromDevmode(devmode, size, "InputBin", &stored),
            S_OK);
  EXPECT_STREQ(stored, "HCF");
  EXPECT_EQ(setup->core().CurrentOption(devmode, size, "InputSlot"), "Tray2");
}

TEST(InputBin, UnidrvCoreNeverTouchesTheInputSlot) {
  plat::UniCoreTable table = qvtest::ManagerUniTable();
  // The core gets an InputSlot with the same option names as the bins, so a write to it by the
  // feature would succeed and be noticed.
  table.features.push_back({"InputSlot", {"Auto", "Tray1", "Tray2"}, "Auto"});
  auto setup = ManagerSetup::Uni(InputBinDescription(false, "*GPDKeywordMap:"), table);
  Qvpf::CDeviceModelMgr& m = *setup->manager;
  ASSERT_EQ(m.SetOptionString("InputBin", "Tray1"), S_OK);
  EXPECT_EQ(setup->core().CurrentOption(nullptr, 0, "InputSlot"), "Auto");
  ASSERT_TRUE(setup->core().SetCurrentOption(nullptr, 0, "InputSlot", "Tray2"));
  // Bin Tray1 and slot Tray2 now differ, and reading the bin settles nothing: neither side is
  // changed to match the other.
  EXPECT_EQ(OptionOf(m, "InputBin"), "Tray1");
  EXPECT_EQ(setup->core().CurrentOption(nullptr, 0, "InputSlot"), "Tray2");
}

// ---------------------------------------------------------------------------
// Default source
// ---------------------------------------------------------------------------
TEST(DefaultSource, AFormSourceDevmodeReadsFormSource) {
  auto setup = ManagerSetup::Uni(
      FeatureText("DefaultSource", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Tray1"}, {"Tray1", "FormSource"}));
  Qvpf::CDeviceModelMgr& m = *setup->manager;
  DEVMODEW devmode{};
  // The size has to cover dmDefaultSource, because a field beyond dmSize is not taken into
  // account, as the shorter copy below shows.
  devmode.dmSize = sizeof(DEVMODEW);
  devmode.dmDefaultSource = 15;
  EXPECT_EQ(OptionOf(m, "DefaultSource"), "Tray1");  // no public DEVMODE yet
  // The manager goes on reading this very structure: the change of dmDefaultSource at the end of
  // the test takes effect without a second call. It must therefore stay alive as long as the
  // manager reads from it.
  m.SetPublicDevmode(&devmode);
  ASSERT_EQ(m.Initialize(true), S_OK);
  EXPECT_EQ(OptionOf(m, "DefaultSource"), "FormSource");
  const char* option = nullptr;
  // With no devmode passed, the public DEVMODE set above decides the answer.
  ASSERT_EQ(m.GetOptionFromDevmode(nullptr, 0, "DefaultSource", &option), S_OK);
  EXPECT_STREQ(option, "FormSource");

  // Another source: the stored value, which a public DEVMODE without the
  // private section does not hold.
  DEVMODEW other = devmode;
  other.dmDefaultSource = 1;
  EXPECT_EQ(m.GetOptionFromDevmode(&other, sizeof other, "DefaultSource", &option), E_FAIL);
  ASSERT_EQ(m.GetOptionFromDevmode(nullptr, 0, "DefaultSource", &option), S_OK);
  EXPECT_STREQ(option, "FormSource");  // the public DEVMODE still asks for it
  // A DEVMODE too short to hold the field is not read as asking for the form
  // source: the stored value is asked, which it does not hold.
  DEVMODEW shorter = devmode;
  // dmSize now ends just where dmDefaultSource begins. The field still holds 15 and the buffer
  // size passed below is the full one, so it is dmSize that makes the field count as absent.
  shorter.dmSize = offsetof(DEVMODEW, dmDefaultSource);
  EXPECT_EQ(m.GetOptionFromDevmode(&shorter, sizeof shorter, "DefaultSource", &option), E_FAIL);
  devmode.dmDefaultSource = 7;
  // Once the public DEVMODE stops asking for the form source, the feature's own value shows again:
  // FormSource was an answer, not something stored over Tray1.
  EXPECT_EQ(OptionOf(m, "DefaultSource"), "Tray1");
}

// ---------------------------------------------------------------------------
// Warning display
// ---------------------------------------------------------------------------
constexpr char16_t kShellKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain";

TEST(WarningDisplaying, TheShellsListCarriesTheValueOnceThePrintersKeyExists) {
  InstalledManager installed(
      FeatureText("WarningDisplaying", {"*OEMDataType: TEMPORARY", "*DefaultOption: Show"}, {"Show", "NotShow"}), {});
  Qvpf::CDeviceModelMgr& m = *installed.manager;
  std::u16string id;
  ASSERT_TRUE(Qvpf::GetPrinterId(installed.printer(), &id));
  Qvpf::CCurrentUserRegAccess shell(kShellKey);
  std::u16string text;

  EXPECT_EQ(OptionOf(m, "WarningDisplaying"), "Show");
  // Before the printer's per-user key exists nothing reaches the list.
  ASSERT_EQ(m.SetOptionString("WarningDisplaying", "NotShow"), S_OK);
  EXPECT_FALSE(shell.ReadString(id, text));
  EXPECT_FALSE(shell.ReadString(id + u"IsInitialized", text));
  EXPECT_EQ(OptionOf(m, "WarningDisplaying"), "Show");  // no marker: the description's default

  std::u16string printer_key;
  ASSERT_TRUE(Qvpf::GetPrinterUserKeyPath(installed.printer(), printer_key));
  // This creates the key whose absence held back the first write; the same SetOptionString call
  // then reaches the list.
  ASSERT_TRUE(Qvpf::EnsurePrinterUserKey(installed.printer(), printer_key));
  ASSERT_EQ(m.SetOptionString("WarningDisplaying", "NotShow"), S_OK);
  // The printer's id names the value, and the id followed by IsInitialized names the marker that
  // tells a list entry set up for this printer from one never touched.
  ASSERT_TRUE(shell.ReadString(id, text));
  EXPECT_EQ(text, u"no");
  ASSERT_TRUE(shell.ReadString(id + u"IsInitialized", text));
  EXPECT_EQ(text, u"On");
  EXPECT_EQ(OptionOf(m, "WarningDisplaying"), "NotShow");

  ASSERT_EQ(m.SetOptionString("WarningDisplaying", "Show"), S_OK);
  // Show is expressed by the value being gone, not by a second text, so the read fails here and
  // the feature still answers Show.
  EXPECT_FALSE(shell.ReadString(id, text));
  EXPECT_EQ(OptionOf(m, "WarningDisplaying"), "Show");
  // Another program's answer in the list is what the feature reads.
  ASSERT_TRUE(shell.WriteString(id, u"no"));
  // The answer comes from the list at the time of the read; the Show set just before through the
  // manager does not cover up the change.
  EXPECT_EQ(OptionOf(m, "WarningDisplaying"), "NotShow");
}

// ---------------------------------------------------------------------------
// Finishing summary
// ---------------------------------------------------------------------------
std::string FinishingDescription() {
  // The first option of each list doubles as the default, so a feature that a case does not set
  // stands at the front entry, which is its off or plain state.
  const auto feature = [](const char* keyword, std::vector<std::string> options) {
    return FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*DefaultOption: " + options.front()}, options);
  };
  // FunctionSettings lists just two options, yet the cases expect summaries such as
  // FS_ZFold_Punch_Offset: the summary text need not be one of the feature's listed options.
  return feature("OffsetStacking", {"None", "On"}) + feature("PunchHoleInMenu", {"None", "2Holes"}) +
         feature("ZFoldHalfSheet", {"Off", "On"}) + feature("StapleInMenu", {"Off", "TopLeft"}) +
         feature("FoldingType", {"None", "BiFoldAndStapleMultiple", "BiFoldMutiple", "ZTriFoldSingle"}) +
         feature("AddFrontCover", {"Off", "On"}) + feature("FrontCoverTray", {"Tray1", "Interposer"}) +
         feature("InsertSeparators", {"False", "True"}) + feature("SeparatorTray", {"Tray1", "Interposer"}) +
         feature("Stacker", {"False", "True"}) + feature("FunctionSettings", {"FS_Default", "FS_Offset"});
}

TEST(FunctionSettings, TheSummaryOfTheFinishingSettings) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> settings;
    const char* summary;
  };
  // The cases fix the precedence. Offset joins with Z-fold and punch, in the order ZFold, Punch,
  // Offset, and a staple beside them is dropped. Without offset one setting wins: punch over
  // staple, staple over folding type, folding type over half-sheet Z-fold, and Z-fold or
  // interposer over stacker. A tray set to Interposer counts only when its cover or separators are
  // switched on.
  const Case cases[] = {
      {{}, "FS_Default"},
      {{{"OffsetStacking", "On"}}, "FS_Offset"},
      {{{"OffsetStacking", "On"}, {"PunchHoleInMenu", "2Holes"}}, "FS_Punch_Offset"},
      {{{"OffsetStacking", "On"}, {"PunchHoleInMenu", "2Holes"}, {"ZFoldHalfSheet", "On"}}, "FS_ZFold_Punch_Offset"},
      {{{"OffsetStacking", "On"}, {"ZFoldHalfSheet", "On"}, {"StapleInMenu", "TopLeft"}}, "FS_ZFold_Offset"},
      {{{"PunchHoleInMenu", "2Holes"}, {"StapleInMenu", "TopLeft"}}, "FS_Punch"},
      {{{"StapleInMenu", "TopLeft"}, {"FoldingType", "ZTriFoldSingle"}}, "FS_Staple"},
      {{{"FoldingType", "BiFoldAndStapleMultiple"}}, "FS_SaddleStaple"},
      {{{"FoldingType", "BiFoldMutiple"}}, "FS_BiFold"},
      {{{"FoldingType", "ZTriFoldSingle"}, {"ZFoldHalfSheet", "On"}}, "FS_CFold"},
      {{{"ZFoldHalfSheet", "On"}, {"Stacker", "True"}}, "FS_ZFold"},
      {{{"AddFrontCover", "On"}, {"FrontCoverTray", "Interposer"}}, "FS_Interposer"},
      {{{"AddFrontCover", "Off"}, {"FrontCoverTray", "Interposer"}}, "FS_Default"},
      {{{"InsertSeparators", "True"}, {"SeparatorTray", "Interposer"}, {"Stacker", "True"}}, "FS_Interposer"},
      {{{"Stacker", "True"}}, "FS_HCStacker"},
  };
  for (const Case& c : cases) {
    // A new manager for each case keeps the settings of one case from leaking into the next
    // summary.
    auto setup = ManagerSetup::Uni(FinishingDescription());
    std::string label;
    for (const auto& [feature, option] : c.settings) {
      ASSERT_EQ(setup->manager->SetOptionString(feature, option), S_OK) << feature;
      label += std::string(feature) + "=" + option + " ";
    }
    EXPECT_EQ(OptionOf(*setup->manager, "FunctionSettings"), c.summary) << label;
    // The stored value is untouched by the summary.
    const char* stored = nullptr;
    // This route returns the plain stored option, so it shows that working out the summary did not
    // write it back.
    ASSERT_EQ(setup->manager->GetOptionFromDevmode(nullptr, 0, "FunctionSettings", &stored), S_OK);
    EXPECT_STREQ(stored, "FS_Default");
  }
  // Without any finishing feature: the default summary.
  auto bare = ManagerSetup::Uni(FeatureText("FunctionSettings", {"*OEMDataType: OEMDM_MUST"}, {"FS_Default"}));
  // The summary must cope with a description in which the features it looks at do not exist; they
  // count as not set.
  EXPECT_EQ(OptionOf(*bare->manager, "FunctionSettings"), "FS_Default");
}

// ---------------------------------------------------------------------------
// Independent scaling, margin shift, dual colour
// ---------------------------------------------------------------------------
const std::string kScaling =
    FeatureText("IndependentScaling", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: On"}, {"Off", "On"});

// The description's default is On in all three parts, so each Off comes from the display rule and
// not from the stored value.
TEST(IndependentScaling, OffUnlessThePreConfigurationShowsIt) {
  {
    InstalledManager shown(kScaling, InstalledManager::Options::Cfg("IndependentScaling.display=show\r\n"));
    EXPECT_EQ(OptionOf(*shown.manager, "IndependentScaling"), "On");
  }
  {
    InstalledManager dimmed(kScaling, InstalledManager::Options::Cfg("IndependentScaling.display=dimout\r\n"));
    // Being visible but dimmed is not enough; of the two display values tried, show is the one
    // that lets the stored On through.
    EXPECT_EQ(OptionOf(*dimmed.manager, "IndependentScaling"), "Off");
  }
  auto plain = ManagerSetup::Uni(kScaling);
  EXPECT_EQ(OptionOf(*plain->manager, "IndependentScaling"), "Off");
  const char* option = nullptr;
  // The rule holds for this route too, unlike the finishing summary, where the same call gives the
  // stored value.
  ASSERT_EQ(plain->manager->GetOptionFromDevmode(nullptr, 0, "IndependentScaling", &option), S_OK);
  EXPECT_STREQ(option, "Off");
}

TEST(MarginShiftPosition, NoLockHoldsItsOwnOperations) {
  // Both features carry the same NotChange flag and a customized default, so Locked serves as the
  // control: it proves that the lock works in this setup and that MarginShiftPosition is the
  // exception.
  auto setup = ManagerSetup::Uni("*CustomizedDriver: True\n" +
                                 FeatureText("MarginShiftPosition",
                                             {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Left",
                                              "*CustomizeFlag: NotChange", "*CustomizedDefault: Left"},
                                             {"Left", "Right"}) +
                                 FeatureText("Locked",
                                             {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A",
                                              "*CustomizeFlag: NotChange", "*CustomizedDefault: A"},
                                             {"A", "B"}));
  Qvpf::CDeviceModelMgr& m = *setup->manager;
  DWORD result = 0;
  // S_FALSE marks a change refused by the lock. It still passes a SUCCEEDED test, so callers have
  // to compare with S_OK to learn whether the option was set.
  EXPECT_EQ(m.SetOption("Locked", "B", &result), S_FALSE);
  EXPECT_EQ(m.SetOption("MarginShiftPosition", "Right", &result), S_OK);
  EXPECT_EQ(OptionOf(m, "MarginShiftPosition"), "Right");
  // The devmode variants keep the lock.
  const char* option = nullptr;
  ASSERT_EQ(m.GetOptionFromDevmode(nullptr, 0, "MarginShiftPosition", &option), S_OK);
  // Right was set a moment ago, yet this route answers the customized default Left, since the lock
  // applies here.
  EXPECT_STREQ(option, "Left");
  EXPECT_EQ(m.SetOptionInDevmode(nullptr, 0, "MarginShiftPosition", "Right"), S_FALSE);
}

TEST(DualColorMode, RedModeShowsTheRedNames) {
  auto setup = ManagerSetup::Uni(
      FeatureText("OutputColor", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: Color"}, {"Color", "DualColorRed"}) +
      FeatureText(
          "DualColorMode", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: LightNess"},
          {"LightNess|*Name: \"Lightness\"", "Saturation|*Name: \"Saturation\"", "Hue|*Name: \"Hue\"",
           "LightNess_DualColorRed|*Name: \"Red lightness\"", "Saturation_DualColorRed|*Name: \"Red saturation\""}));
  Qvpf::CDeviceModelMgr& m = *setup->manager;
  // The name is looked up anew on each call, so the same lambda shows the effect of changing
  // OutputColor in between.
  const auto name = [&](const char* option) {
    std::u16string text;
    return m.GetOptionDisplayNameW("DualColorMode", option, text, 0) ? text : u"<fails>";
  };
  EXPECT_EQ(name("LightNess"), u"Lightness");
  ASSERT_EQ(m.SetOptionString("OutputColor", "DualColorRed"), S_OK);
  // The option asked for is still LightNess; in red mode its name is taken from the sibling option
  // LightNess_DualColorRed.
  EXPECT_EQ(name("LightNess"), u"Red lightness");
  EXPECT_EQ(name("Saturation"), u"Red saturation");
  // Hue has no sibling ending in _DualColorRed, so its own name is used even in red mode.
  EXPECT_EQ(name("Hue"), u"Hue");
}

}  // namespace
