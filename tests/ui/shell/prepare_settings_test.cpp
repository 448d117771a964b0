// The settings preparation of a sheet: once per sheet, the application's
// settings against the printer defaults, the opening checks (job type,
// passcode, margins, the refusal that makes the sheet read-only), the header
// and footer permission and the decimal separator.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "constraints/cst_info.h"
#include "platform/profile.h"
#include "tests/ui/shell/command_fakes.h"
#include "tests/ui/shell/sample_ui.h"
#include "ui/shell/display/dsp_base.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace Qvpf {
namespace {

using Strings = std::vector<std::string>;

// The fake settings over the sample printer's model (for paper sizes, the
// customisation and the pre-configuration) and printer handle.
class PrepareDataMgr : public qvtest::CommandDataMgr {
 public:
  bool GetLoadMark() override { return prepared; }
  // Records every load, but sets the mark only when asked to. A test clears `prepared` to let the
  // preparation run again on the same data.
  void LoadSettings(HANDLE, SettingsKind kind, bool mark, bool) override {
    loads.push_back(static_cast<int>(kind));
    if (mark) prepared = true;
  }
  HANDLE GetPrinterHandle() override { return printer; }
  IDeviceModelMgr* GetDeviceModelMgr() override { return model; }
  // The pointer handed out belongs to the string in the map, so it is good only until that entry
  // is changed or removed. A feature without an entry fails with E_FAIL.
  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, const char* feature, const char** option) override {
    auto it = devmode_options.find(feature);
    if (it == devmode_options.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  // The return value is true even for a conflict. The conflict shows only in `why`, so the caller
  // has to look there.
  bool CheckChangeAndClear(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                           CWhyCstInfo& why) override {
    if (conflicting.count(feature + "=" + option)) why.AddConflict("Other", "X", 9);
    return true;
  }
  // Here the test chooses the name of the conflicting feature, which lets it decide what the
  // opening check seems to touch.
  bool CheckChangeWithLog(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                          CWhyCstInfo& why) override {
    if (auto it = logged.find(feature + "=" + option); it != logged.end()) why.AddConflict(it->second, "X", 9);
    return true;
  }
  // Marking the missing solution does not end the call: the base class still runs, so the search
  // is handled as for any other option.
  bool FindFinalSolutions(DEVMODEW* devmode, DWORD size, const std::string& feature, const std::string& option,
                          CFinalSolutionsInfo& info) override {
    if (no_solution.count(feature + "=" + option)) info.SetNoSolution(true);
    return CommandDataMgr::FindFinalSolutions(devmode, size, feature, option, info);
  }

  bool prepared = false;
  // The settings kinds as numbers: a sheet with host context 2 loads kind 2, one with host context
  // 3 loads kind 3.
  std::vector<int> loads;
  HANDLE printer = nullptr;
  IDeviceModelMgr* model = nullptr;
  // The printer's defaults, as read from a devmode. The application's settings are kept apart from
  // them in `options`.
  std::map<std::string, std::string> devmode_options;
  std::set<std::string> conflicting;
  std::map<std::string, std::string> logged;
  std::set<std::string> no_solution;
};

// Sets the sheet's context directly, without a real property sheet. The permission starts as true,
// so a test can see the preparation take it away.
class TestOwner : public CSystemUIInfo {
 public:
  TestOwner(DWORD sheet_kind, DWORD host_context, const std::u16string& printer_name)
      : CSystemUIInfo(nullptr, nullptr, nullptr, sheet_kind) {
    host_context_ = host_context;
    printer_name_ = printer_name;
    permission_ = true;
  }
};

class PrepareSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    data.printer = sample.printer;
    data.model = &sample.manager;
    data.options["PDLKind"] = "PCL";
  }
  // Each call replaces the owner and the page, so a reference from an earlier call must not be
  // used afterwards. `data` stays, together with its load mark and whatever options the last run
  // changed.
  CDspBase& Display(DWORD sheet_kind, DWORD host_context = 2, const std::u16string& printer = u"QV Sample C3050") {
    owner = std::make_unique<TestOwner>(sheet_kind, host_context, printer);
    display = std::make_unique<CDspBase>(owner.get(), &data, "TAB_T013_Basic", true);
    return *display;
  }

  qvtest::SampleUi sample;
  PrepareDataMgr data;
  std::unique_ptr<TestOwner> owner;
  std::unique_ptr<CDspBase> display;
};

TEST_F(PrepareSettings, RunsOncePerSheet) {
  CDspBase& page = Display(1);
  page.PrepareSettings(true, nullptr);
  page.PrepareSettings(true, nullptr);
  // Two calls but one load and one pair of searches: the mark set by the first call stops the
  // second. The all-properties search comes before the document one.
  EXPECT_EQ(data.loads, (std::vector<int>{2}));
  EXPECT_EQ(data.searches, (Strings{"AllProp=OPEN", "DocProp=OPEN"}));
  // Without the flag the preparation runs again.
  page.PrepareSettings(false, nullptr);
  EXPECT_EQ(data.loads.size(), 2u);
}

TEST_F(PrepareSettings, TheDeviceSheetAppliesOnlyTheAllPropertiesSolutions) {
  data.solutions["AllProp=OPEN"] = {{"HardDisk", "On"}};
  // These three options would queue a message on a document sheet, as the next test shows. On the
  // device sheet the check must not run, so the list stays empty.
  data.options["JobType"] = "SamplePrint";
  data.options["Copies"] = "1";
  data.options["pfsst_AccountingType"] = "Simple";
  CDspBase& page = Display(2);
  page.PrepareSettings(true, nullptr);
  EXPECT_EQ(data.searches, (Strings{"AllProp=OPEN"}));
  EXPECT_EQ(data.options["HardDisk"], "On");
  EXPECT_TRUE(page.DeferredMessages().empty());
}

TEST_F(PrepareSettings, ASingleCopySamplePrintQueuesOneChangeMessage) {
  for (const char* copies : {"1", "2"}) {
    // The data object outlives the page, so without this reset the second round would skip the
    // preparation and find no message for the wrong reason.
    data.prepared = false;
    data.options["JobType"] = "SamplePrint";
    data.options["Copies"] = copies;
    data.options["pfsst_AccountingType"] = "Simple";
    CDspBase& page = Display(1);
    page.PrepareSettings(true, nullptr);
    EXPECT_EQ(page.DeferredMessages().size(), copies == std::string("1") ? 1u : 0u) << copies;
    // The job type itself is left for the page to ask about.
    EXPECT_EQ(data.options["JobType"], "SamplePrint");
  }
}

TEST_F(PrepareSettings, ASecurePrintWithoutItsUserOnPlwQueuesTheMessage) {
  data.options["PDLKind"] = "PLW";
  data.options["JobType"] = "SecurePrint";
  data.wide["SecurePrintUserID"] = u"";
  CDspBase& page = Display(1);
  page.PrepareSettings(true, nullptr);
  EXPECT_EQ(page.DeferredMessages().size(), 1u);
}

TEST_F(PrepareSettings, AShortPasscodeEndsTheSecurePrint) {
  struct Case {
    const char* passcode;
    const char* minimum;
    const char* job_type;
  };
  // Two digits are short of 4 and end the secure print, while four digits are just enough. With 13
  // as the minimum the two digits are left alone, so that value is not applied as a limit.
  const Case cases[] = {{"12", "4", "NormalPrint"}, {"1234", "4", "SecurePrint"}, {"12", "13", "SecurePrint"}};
  for (const Case& c : cases) {
    data.prepared = false;
    data.options["JobType"] = "SecurePrint";
    data.options["SecurePrintPasscode"] = c.passcode;
    data.options["MinDigitPasscode"] = c.minimum;
    Display(1).PrepareSettings(true, nullptr);
    EXPECT_EQ(data.options["JobType"], c.job_type) << c.passcode << " " << c.minimum;
  }
}

TEST_F(PrepareSettings, AMarginEntryAsWideAsThePaperGoesBackToItsDefaults) {
  // A4 is 209994 by 296989 micrometres: 2100 and 2970 tenths of a millimetre.
  struct Case {
    const char* left;
    const char* right;
    const char* top;
    const char* bottom;
    bool reset;
  };
  // A sum equal to the paper size already resets: 1000 + 1100 = 2100, while 1000 + 1099 = 2099
  // stays. The size has to be rounded, as 209994 / 100 cut to 2099 would reset the second case
  // too. For the height, 2000 + 970 = 2970 resets and 2969 does not.
  const Case cases[] = {{"1000", "1100", "50", "50", true},
                        {"1000", "1099", "50", "50", false},
                        {"50", "50", "2000", "970", true},
                        {"50", "50", "2000", "969", false}};
  for (const Case& c : cases) {
    data.prepared = false;
    data.options["MarginsEntry3_PaperSize"] = "A4";
    // An entry without a paper size must not end the search, since the third entry is still
    // checked after this one.
    data.options["MarginsEntry1_PaperSize"] = "NotDefined";
    const std::pair<const char*, const char*> sides[] = {
        {"_Left", c.left}, {"_Right", c.right}, {"_Top", c.top}, {"_Bottom", c.bottom}};
    for (const auto& [side, value] : sides) {
      data.options[std::string("MarginsEntry3") + side] = value;
      data.attrs[std::string("MarginsEntry3") + side + "|DefaultOption"] = {"42"};
    }
    Display(1).PrepareSettings(true, nullptr);
    // One side of each pair is checked, because an excess in one direction resets all of them: in
    // the first case only the width is too large, yet the bottom margin becomes 42 as well.
    EXPECT_EQ(data.options["MarginsEntry3_Left"], c.reset ? "42" : c.left) << c.left << " " << c.right;
    EXPECT_EQ(data.options["MarginsEntry3_Bottom"], c.reset ? "42" : c.bottom) << c.top << " " << c.bottom;
  }
}

TEST_F(PrepareSettings, AnApplicationsConflictingSettingFallsBackToThePrinterDefault) {
  data.AddFeature("PaperSize", "A4", "A3");
  data.AddFeature("Duplex", "None", "Long");
  data.AddFeature("Collate", "On", "Off");
  data.devmode_options = {{"PaperSize", "A4"}, {"Duplex", "None"}, {"Collate", "On"}};
  // The application's A3 and Long conflict with the rest, but only Long has a solution below.
  // Collate is in neither list and so covers the plain case.
  data.conflicting = {"PaperSize=A3", "Duplex=Long"};
  data.solutions["Duplex=Long"] = {{"Staple", "None"}, {"Duplex", "Long"}};
  Display(1, 3).PrepareSettings(true, nullptr);
  EXPECT_EQ(data.loads, (std::vector<int>{3}));
  // No solution: the printer default stays.
  EXPECT_EQ(data.options["PaperSize"], "A4");
  // A solution brings the application's option back with its companions.
  EXPECT_EQ(data.options["Duplex"], "Long");
  EXPECT_EQ(data.options["Staple"], "None");
  // No conflict: the application's option stays.
  EXPECT_EQ(data.options["Collate"], "Off");
}

TEST_F(PrepareSettings, AnOpeningThatWouldTouchADevicePropertyMakesTheSheetReadOnly) {
  data.no_solution.insert("DocProp=OPEN");
  data.logged["DocProp=OPEN"] = "HardDisk";
  data.attrs["HardDisk|*Featuretype:"] = {"PRINTER_PROPERTY"};
  // The empty passcode is shorter than 4 and would turn the job into NormalPrint if the passcode
  // check ran. An unchanged job type therefore proves that the preparation stopped early.
  data.options["JobType"] = "SecurePrint";
  data.options["SecurePrintPasscode"] = "";
  data.options["MinDigitPasscode"] = "4";
  CDspBase& page = Display(1);
  page.PrepareSettings(true, nullptr);
  EXPECT_FALSE(owner->HasPermission());
  // The later checks did not run.
  EXPECT_EQ(data.options["JobType"], "SecurePrint");
}

TEST_F(PrepareSettings, AnOpeningWithoutSolutionsThatTouchesOnlyDocumentSettingsGoesOn) {
  // The first two names carry the printer property mark and are still let through, so they are
  // exceptions to the refusal. Duplex passes because it lacks the mark.
  for (const char* touched : {"pfsst_Edition", "PDLKind", "Duplex"}) {
    data.prepared = false;
    data.no_solution.insert("DocProp=OPEN");
    data.logged["DocProp=OPEN"] = touched;
    data.attrs[std::string(touched) + "|*Featuretype:"] = {"PRINTER_PROPERTY"};
    if (std::string(touched) == "Duplex") data.attrs.erase("Duplex|*Featuretype:");
    CDspBase& page = Display(1);
    page.PrepareSettings(true, nullptr);
    EXPECT_TRUE(owner->HasPermission()) << touched;
  }
}

TEST_F(PrepareSettings, TheHeaderFooterLimitAppliesToUsersWhoCannotAdministerThePrinter) {
  struct Case {
    std::u16string printer;
    const char* limit;
    const char* expected;
  };
  // A printer name that is not installed stands for a user without administration rights, and the
  // sample printer for one who has them. The option is written only when that user meets the limit
  // "On".
  const Case cases[] = {{u"No Such Printer", "On", "True"},
                        {u"No Such Printer", "Off", "<unset>"},
                        {u"QV Sample C3050", "On", "<unset>"}};
  for (const Case& c : cases) {
    data.prepared = false;
    // Removes the value left by the case before, so that "<unset>" really means that this run
    // wrote nothing.
    data.options.erase("IsEnableChangeHF");
    data.options["HeaderFooterLimit"] = c.limit;
    Display(1, 2, c.printer).PrepareSettings(true, nullptr);
    const auto it = data.options.find("IsEnableChangeHF");
    EXPECT_EQ(it == data.options.end() ? "<unset>" : it->second, c.expected) << c.limit;
  }
}

TEST_F(PrepareSettings, AOneCharacterDecimalSeparatorIsStored) {
  struct Case {
    std::u16string separator;
    bool stored;
  };
  const Case cases[] = {{u",", true}, {u",,", false}, {u".", true}};
  for (const Case& c : cases) {
    // The profile is shared by the whole process, so it is copied and only the separator is
    // replaced. Each case sets its own, as the previous one stays in force.
    plat::SystemProfile profile = plat::GetSystemProfile();
    profile.decimal_separator = c.separator;
    plat::SetSystemProfile(profile);
    data.prepared = false;
    data.wide.erase("DecimalComma");
    Display(1).PrepareSettings(true, nullptr);
    // The count comes first because indexing the map would create an empty entry for a missing key
    // and hide the difference between unset and empty.
    EXPECT_EQ(data.wide.count("DecimalComma") ? data.wide["DecimalComma"] : u"<unset>",
              c.stored ? c.separator : u"<unset>");
  }
}

}  // namespace
}  // namespace Qvpf
