/*
 * Runs single rules of CModifyDevmode against a printer built from a generated description and
 * checks both sides they keep in step: the plug-in's own features and the public DEVMODE. A test
 * calls Make() to build the printer, writes the starting options through the manager, overwrites
 * raw DEVMODE fields where a case needs them, runs one rule and reads the options or dmFields
 * back. That order matters, since dm() dereferences the setup that Make() creates, and fields
 * written by hand must come after the options. The last test does without a printer and checks
 * that a missing source makes the rules fail.
 */
#include "settings/modify_devmode.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "support/forms_printer_util.h"
#include "support/installed_manager_util.h"

namespace {

using Qvpf::CModifyDevmode;
using qvtest::FeatureText;
using qvtest::OptionOf;
using Settings = std::map<std::string, std::string>;

// The plug-in's side of the rules as memory-only features; the mirror side
// is the public DEVMODE ("TTOption", "ColorMode", "ICMMethod", "DMFields",
// "Collate", "dmPaperSize", "PaperWidth", "PaperLength").
std::string RuleFeatures() {
  // The first option of each list doubles as the feature's default, so reordering a list changes
  // where the tests start. A list must not be empty, because front() is called on it.
  const auto temporary = [](const std::string& name, const std::vector<std::string>& options) {
    return FeatureText(name, {"*OEMDataType: TEMPORARY", "*DefaultOption: " + options.front()}, options);
  };
  // Cases that leave a feature out rely on these defaults: LimitColorMode starts at Off and
  // IsSetByPrintTicket at False, so a colour case that names neither runs unlimited and without a
  // print ticket.
  return temporary("PDLKind", {"PCL", "PLW", "PS"}) +
         temporary("TrueTypeFont", {"UseTrueTypeFont", "UseTrueTypeFontReplacePrinterFont", "UsePrinterFont"}) +
         temporary("PaperTraySelectionMethod", {"Application", "Driver"}) +
         temporary("InputBin", {"Auto", "Tray1", "FormSource"}) +
         temporary("DefaultSource", {"Auto", "Tray1", "FormSource"}) +
         temporary("OutputColor", {"Auto", "Color", "Gray"}) +
         temporary("OutputColorOnUiSetting", {"Auto", "Color", "Gray"}) + temporary("LimitColorMode", {"Off", "On"}) +
         temporary("HalftonePrint", {"Off", "On"}) + temporary("ApplicationSpecifyDmColor", {"Off", "On"}) +
         temporary("AppSpecifiedColorWhenOutputColorGray", {"Off", "On"}) +
         temporary("ColorSwitch", {"Color", "Mono"}) + temporary("IsSetByPrintTicket", {"False", "True"}) +
         temporary("ImageAdjustmentMode", {"Other", "ICMAdjustment"}) +
         temporary("GraphicsMode", {"Photo", "General"}) + temporary("ApplyZoomToApplication", {"Off", "On"}) +
         temporary("MetafileSpool", {"False", "True"});
}

// A5 and A4 paper sizes with their spooler numbers.
std::string PaperFeatures() {
  // Page dimensions are in thousandths of a millimetre, while dmPaperWidth and dmPaperLength count
  // tenths: A5's 148000 x 210000 here is the 1480 x 2100 used by the merged paper size test.
  return FeatureText("PaperSize", {"*OEMDataType: OEMDM_MUST", "*InputType: PickOne", "*DefaultOption: A4"},
                     {"A4|*Name: \"A4 paper\"|*dmPaperSize: 9|*DdmMap: 9|*PageDimensions: PAIR(210000, 297000)",
                      "A5|*Name: \"A5 paper\"|*dmPaperSize: 11|*DdmMap: 11|*PageDimensions: PAIR(148000, 210000)"});
}

// Tests whose cases write every input they depend on build the printer once and reuse it; tests
// whose cases write differing sets of features call Make() for each case, so that nothing is left
// over from the one before.
class ModifyDevmode : public qvtest::PaperTest {
 protected:
  void Make() {
    // The rule features and the paper sizes are joined into one description, so a single manager
    // serves all the tests. Assigning setup_ replaces the previous printer, and a DEVMODE pointer
    // taken earlier from dm() must not be used afterwards.
    setup_ = qvtest::PrinterManager::TextUni(
        qvtest::PaperGlobals("PAIR(25400, 25400)") + RuleFeatures() + PaperFeatures(), qvtest::ManagerUniTable());
  }
  // The map hands the options over in alphabetical order of the feature names, not in the order a
  // test writes them. A failed ASSERT leaves only this helper; the calling test records the
  // failure and goes on.
  void Set(const Settings& settings) {
    for (const auto& [feature, option] : settings) {
      ASSERT_EQ(manager().SetOptionString(feature, option), S_OK) << feature << " " << option;
    }
  }
  void SetCountry(int country) {
    // The whole profile is read first and written back, so only the country code changes and the
    // other values stay as they were.
    plat::SystemProfile profile = plat::GetSystemProfile();
    profile.country_code = country;
    plat::SetSystemProfile(profile);
  }
  // Gives direct access to fields such as dmFields and dmPaperSize, for states that a case must
  // fix exactly.
  DEVMODEW* dm() { return setup_->dm(); }
};

// The target names the side to be written from the other one. With TrueTypeFont as target, SubDev
// turns UseTrueTypeFont into the replacing option but leaves UsePrinterFont alone. With TTOption
// as target, UseTrueTypeFont gives Bitmap and UsePrinterFont gives SubDev, or Bitmap for country
// 30. Country 7 is special: TTOption is forced to Bitmap even though TrueTypeFont is the target,
// and the font option then becomes UseTrueTypeFont. An unknown target returns false and changes
// neither side.
TEST_F(ModifyDevmode, TrueTypeSettingsFollowEachOther) {
  struct Case {
    const char* name;
    int country;
    const char* truetype;
    const char* ttoption;
    const char* target;
    bool result;
    const char* truetype_after;
    const char* ttoption_after;
  } cases[] = {
      {"bitmap country: TTOption first", 7, "UsePrinterFont", "SubDev", "TrueTypeFont", true, "UseTrueTypeFont",
       "Bitmap"},
      {"substitution replaces printer fonts", 49, "UseTrueTypeFont", "SubDev", "TrueTypeFont", true,
       "UseTrueTypeFontReplacePrinterFont", "SubDev"},
      {"printer fonts stay", 49, "UsePrinterFont", "SubDev", "TrueTypeFont", true, "UsePrinterFont", "SubDev"},
      {"TrueType as bitmaps", 49, "UseTrueTypeFont", "SubDev", "TTOption", true, "UseTrueTypeFont", "Bitmap"},
      {"other fonts substituted", 49, "UsePrinterFont", "Bitmap", "TTOption", true, "UsePrinterFont", "SubDev"},
      {"other fonts as bitmaps in Greece", 30, "UsePrinterFont", "SubDev", "TTOption", true, "UsePrinterFont",
       "Bitmap"},
      {"unknown target", 49, "UsePrinterFont", "SubDev", "Other", false, "UsePrinterFont", "SubDev"},
  };
  Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The country is in place before the rules object is built, so the case holds whether the code
    // is read at construction or during the call.
    SetCountry(c.country);
    Set({{"TrueTypeFont", c.truetype}, {"TTOption", c.ttoption}});
    CModifyDevmode rules(&manager(), nullptr);
    EXPECT_EQ(rules.SyncTrueTypeOption(c.target), c.result);
    EXPECT_EQ(OptionOf(manager(), "TrueTypeFont"), c.truetype_after);
    EXPECT_EQ(OptionOf(manager(), "TTOption"), c.ttoption_after);
  }
}

// Here too the target is the side that gets written. Tray1 in InputBin reaches DefaultSource only
// under the Application method; under Driver both keep their values. FormSource is not copied into
// InputBin, which stays Auto. The rule returns true even when it copies nothing.
TEST_F(ModifyDevmode, PaperSourceFollowsOnlyWhenTheApplicationChooses) {
  struct Case {
    const char* name;
    const char* method;
    const char* input_bin;
    const char* default_source;
    const char* target;
    const char* input_bin_after;
    const char* default_source_after;
  } cases[] = {
      {"the driver chooses", "Driver", "Tray1", "Auto", "DefaultSource", "Tray1", "Auto"},
      {"to the DEVMODE", "Application", "Tray1", "Auto", "DefaultSource", "Tray1", "Tray1"},
      {"back to the features", "Application", "Auto", "Tray1", "InputBin", "Tray1", "Tray1"},
      {"never the form source", "Application", "Auto", "FormSource", "InputBin", "Auto", "FormSource"},
  };
  Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set({{"PaperTraySelectionMethod", c.method}, {"InputBin", c.input_bin}, {"DefaultSource", c.default_source}});
    EXPECT_TRUE(CModifyDevmode(&manager(), nullptr).SyncPaperSource(c.target));
    EXPECT_EQ(OptionOf(manager(), "InputBin"), c.input_bin_after);
    EXPECT_EQ(OptionOf(manager(), "DefaultSource"), c.default_source_after);
  }
}

// LimitColorMode first pulls Color down to Gray, and ColorMode then follows as Mono. Gray output
// normally means Mono, but with HalftonePrint on and ApplicationSpecifyDmColor off the mode is
// Color; once the application specifies the colour, the same gray gives Mono again.
TEST_F(ModifyDevmode, ColorModeMirrorsTheOutputColor) {
  struct Case {
    const char* output;
    const char* limit;
    const char* app;
    const char* halftone;
    const char* output_after;
    const char* color_mode;
  } cases[] = {
      {"Gray", "Off", "Off", "On", "Gray", "Color"},   {"Color", "On", "Off", "Off", "Gray", "Mono"},
      {"Gray", "Off", "Off", "Off", "Gray", "Mono"},   {"Gray", "Off", "On", "On", "Gray", "Mono"},
      {"Color", "Off", "On", "Off", "Color", "Color"},
  };
  Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.output) + " " + c.limit + " " + c.app + " " + c.halftone);
    // ColorMode is not set here, so each row starts from what the previous one left: the second
    // row must turn Color into Mono, and the last must turn Mono back into Color.
    Set({{"OutputColor", c.output},
         {"LimitColorMode", c.limit},
         {"ApplicationSpecifyDmColor", c.app},
         {"HalftonePrint", c.halftone}});
    EXPECT_TRUE(CModifyDevmode(&manager(), nullptr).UpdateColorMode());
    EXPECT_EQ(OptionOf(manager(), "OutputColor"), c.output_after);
    EXPECT_EQ(OptionOf(manager(), "ColorMode"), c.color_mode);
  }
}

// This is the reverse direction, from ColorMode to OutputColor, and DM_COLOR in dmFields is what
// opens it: without that bit Mono leaves Color output untouched. Mono gives Gray, while Color over
// a gray output gives Auto when AppSpecifiedColorWhenOutputColorGray is on. A colour limit
// overrides the request and also resets ApplicationSpecifyDmColor. With IsSetByPrintTicket the
// flow turns round, and ColorMode is rewritten from OutputColor.
TEST_F(ModifyDevmode, OutputColorFollowsAnApplicationsColorChoice) {
  struct Case {
    const char* name;
    Settings settings;
    DWORD fields;
    const char* output_after;
    const char* color_mode_after;
    const char* app_after;
  } cases[] = {
      {"a limited colour mode drops the application's choice",
       {{"LimitColorMode", "On"}, {"ApplicationSpecifyDmColor", "On"}, {"OutputColor", "Color"}},
       DM_COLOR,
       "Gray",
       "Mono",
       "Off"},
      {"the application asks for monochrome",
       {{"ApplicationSpecifyDmColor", "On"}, {"OutputColor", "Color"}, {"ColorMode", "Mono"}},
       DM_COLOR,
       "Gray",
       "Mono",
       "On"},
      {"the application asks for colour on gray",
       {{"ApplicationSpecifyDmColor", "On"},
        {"OutputColor", "Gray"},
        {"ColorMode", "Color"},
        {"AppSpecifiedColorWhenOutputColorGray", "On"}},
       DM_COLOR,
       "Auto",
       "Color",
       "On"},
      {"no DM_COLOR: nothing to follow",
       {{"ApplicationSpecifyDmColor", "On"}, {"OutputColor", "Color"}, {"ColorMode", "Mono"}},
       0,
       "Color",
       "Mono",
       "On"},
      {"the DEVMODE's colour is followed",
       {{"ApplicationSpecifyDmColor", "Off"}, {"OutputColor", "Color"}, {"ColorMode", "Mono"}},
       DM_COLOR,
       "Gray",
       "Mono",
       "Off"},
      {"a print ticket's DEVMODE: the driver decides",
       {{"ApplicationSpecifyDmColor", "Off"},
        {"OutputColor", "Color"},
        {"ColorMode", "Mono"},
        {"IsSetByPrintTicket", "True"}},
       DM_COLOR,
       "Color",
       "Color",
       "Off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new printer is needed for each case: a LimitColorMode left On by the first one would gray
    // the output of those that expect Color or Auto.
    Make();
    Set(c.settings);
    // Assigned rather than ORed, and after Set(), so the rule sees exactly the case's bits
    // whatever setting the options did to dmFields.
    dm()->dmFields = c.fields;
    EXPECT_TRUE(CModifyDevmode(&manager(), nullptr).UpdateOutputColor());
    EXPECT_EQ(OptionOf(manager(), "OutputColor"), c.output_after);
    EXPECT_EQ(OptionOf(manager(), "ColorMode"), c.color_mode_after);
    EXPECT_EQ(OptionOf(manager(), "ApplicationSpecifyDmColor"), c.app_after);
  }
  // The colour the user chose was kept aside.
  EXPECT_EQ(OptionOf(manager(), "OutputColorOnUiSetting"), "Color");
}

// The two halves share one printer and one rules object, so the second starts from the fields and
// options the first left behind.
TEST_F(ModifyDevmode, FieldRules) {
  Make();
  CModifyDevmode rules(&manager(), nullptr);
  dm()->dmFields = DM_SCALE;
  dm()->dmICMMethod = 3;  // DMICMMETHOD_DRIVER
  // ICMAdjustment moves the method from driver to System. With zoom off, DM_SCALE is cleared, so
  // of the starting mask nothing remains and only DM_ICMMETHOD is set at the end.
  Set({{"ImageAdjustmentMode", "ICMAdjustment"}, {"ApplyZoomToApplication", "Off"}});
  EXPECT_TRUE(rules.UpdateIcmMethod());
  EXPECT_EQ(OptionOf(manager(), "ICMMethod"), "System");
  EXPECT_TRUE(rules.UpdateZoomField());
  EXPECT_EQ(dm()->dmFields, static_cast<DWORD>(DM_ICMMETHOD));
  // ImageAdjustmentMode is still ICMAdjustment here, yet PLW with General graphics gives None, so
  // that pair takes precedence. Turning zoom on brings DM_SCALE back beside DM_ICMMETHOD.
  Set({{"PDLKind", "PLW"}, {"GraphicsMode", "General"}, {"ApplyZoomToApplication", "On"}});
  EXPECT_TRUE(rules.UpdateIcmMethod());
  EXPECT_EQ(OptionOf(manager(), "ICMMethod"), "None");
  EXPECT_TRUE(rules.UpdateZoomField());
  EXPECT_EQ(dm()->dmFields, static_cast<DWORD>(DM_ICMMETHOD | DM_SCALE));
}

// DM_COLLATE is cleared in just one of these combinations: Collate on, no metafile spooling and no
// collate capability stored for the printer. Changing any one of the three keeps the bit.
TEST_F(ModifyDevmode, CollateLeavesTheFieldsUnlessTheSpoolerOrPrinterCollates) {
  struct Case {
    const char* name;
    const char* collate;
    const char* spool;
    bool cached_collate;
    bool kept;
  } cases[] = {
      {"driver collates", "On", "False", false, false},
      {"collate off", "Off", "False", false, true},
      {"metafile spooling", "On", "True", false, true},
      {"printer collates", "On", "False", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    if (c.cached_collate) {
      // The four bytes are the DWORD 1, low byte first. This case comes last, so the stored
      // capability cannot reach the other cases of this test.
      ASSERT_TRUE(plat::spooler::SetPrinterData(u"QV Paper Test",
                                                u"PrinterDriverData\\DriverSettings\\Capabilities\\DC_COLLATE_"
                                                u"LOCALMACHINE",
                                                u"Result", REG_DWORD, {1, 0, 0, 0}));
    }
    Set({{"Collate", c.collate}, {"MetafileSpool", c.spool}});
    // The bit is set by hand so that every case starts with it; otherwise a cleared bit at the end
    // would prove nothing.
    dm()->dmFields |= DM_COLLATE;
    EXPECT_TRUE(CModifyDevmode(&manager(), nullptr).UpdateCollateField(nullptr, setup_->printer));
    EXPECT_EQ((dm()->dmFields & DM_COLLATE) != 0, c.kept);
  }
}

// A merged DEVMODE said A5 (11) while the sheet shows A4 (9) at A5's
// dimensions: the page takes the A5 option.
TEST_F(ModifyDevmode, MergedPaperSizeIsTakenByItsFormAndDimensions) {
  // The option changes only if the merge carried a paper size, its number differs from the current
  // one, and the sheet has the dimensions of the merged form. For 11 that means 1480 x 2100 in
  // tenths of a millimetre; each of the other rows breaks one of these conditions and keeps A4.
  struct Case {
    const char* name;
    WORD merged;
    bool had_paper_size;
    SHORT width, length;
    const char* paper_after;
  } cases[] = {
      {"A5 merged", 11, true, 1480, 2100, "A5"},
      {"no DM_PAPERSIZE in the merge", 11, false, 1480, 2100, "A4"},
      {"other dimensions", 11, true, 2100, 2970, "A4"},
      {"the same size", 9, true, 1480, 2100, "A4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    Set({{"PaperSize", "A4"}});
    // Written after the option, so that number and dimensions disagree on purpose: the number says
    // A4 while the width and length come from the case.
    dm()->dmPaperSize = 9;
    dm()->dmPaperWidth = c.width;
    dm()->dmPaperLength = c.length;
    manager().SetMergedPaperSize(c.merged, c.had_paper_size);
    EXPECT_TRUE(CModifyDevmode(&manager(), nullptr).ApplyMergedPaperSize());
    EXPECT_EQ(OptionOf(manager(), "PaperSize"), c.paper_after);
  }
}

// Make() is not called, and the rules get a null source. Each call must report failure through its
// own return type, E_FAIL or false, instead of dereferencing the pointer.
TEST_F(ModifyDevmode, WithoutASourceEveryRuleFails) {
  CModifyDevmode rules(nullptr, nullptr);
  std::string option;
  EXPECT_EQ(rules.ReadOption("PaperSize", option), E_FAIL);
  EXPECT_FALSE(rules.UpdateDevmodeFeatures());
  EXPECT_FALSE(rules.UpdateUiFeatures());
  EXPECT_FALSE(rules.SyncTrueTypeOption("TTOption"));
  EXPECT_FALSE(rules.UpdateCollateField(nullptr, nullptr));
}

}  // namespace
