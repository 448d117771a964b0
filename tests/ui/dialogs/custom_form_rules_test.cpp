// The custom form entries in the dialog (units, separators, names, the
// Save switch, the paper navigation's length rule) and the store capacity
// rules of "add" and "share" over real stores.
#include <gtest/gtest.h>

#include "constraints/cst_info.h"
#include "constraints/cst_numbered_messages.h"
#include "platform/commctrl.h"
#include "tests/ui/dialogs/custom_form_fixture.h"
#include "ui/dialogcontrols/custom_form_controls.h"
#include "ui/dialogcontrols/custom_form_entries.h"

namespace {

using qvtest::CustomFormTest;

// The settings stay in tenths of a millimetre and only the display changes with the unit. A width
// of 2100 is 210.0 mm, 8.27 in or 595 pt (210 / 25.4 * 72 = 595.3); the length of 297 mm gives
// 841.9 and shows as 842, so points are rounded to the nearest.
TEST_F(CustomFormTest, EntriesAndRangeTextFollowTheUnitAndTheSeparator) {
  const struct {
    const char* units;
    const char* comma;
    const char16_t* width;
    const char16_t* length;
    const char16_t* range;
  } cases[] = {
      {"Millimeter", ".", u"210.0", u"297.0", u"W 100.0-330.0 mm, L 100.0-480.0 mm"},
      {"Millimeter", ",", u"210,0", u"297,0", u"W 100,0-330,0 mm, L 100,0-480,0 mm"},
      // Hundredths of an inch: 1000 tenths of a millimetre are 3.94 in.
      {"Inches", ".", u"8.27", u"11.69", u"W 3.94-12.99 in, L 3.94-18.90 in"},
      {"Point", ".", u"595", u"842", u"W 283-935 pt, L 283-1361 pt"},
  };
  for (const auto& c : cases) {
    // Unit and separator are set before the dialog opens, since the entries are filled at its
    // start.
    data.settings["Units"] = c.units;
    data.settings["DecimalComma"] = c.comma;
    Run([&](HWND dialog) {
      // The range text follows "Units" at the refresh.
      PostMessageW(dialog, Qvpf::kMsgRefresh, 0, 0);
      // The refresh was only posted; without pumping, the range text would be read before it is
      // handled.
      plat::PumpMessages();
      EXPECT_EQ(Text(dialog, Qvpf::kFormWidthItemId), c.width) << c.units << c.comma;
      EXPECT_EQ(Text(dialog, Qvpf::kFormLengthItemId), c.length) << c.units << c.comma;
      EXPECT_EQ(Text(dialog, qvtest::kRangeText), c.range) << c.units << c.comma;
      Press(dialog, IDCANCEL);
    });
  }
  // With "," the entries take "210,5".
  data.settings["Units"] = "Millimeter";
  data.settings["DecimalComma"] = ",";
  Run([&](HWND dialog) {
    qvtest::TypeInto(GetDlgItem(dialog, Qvpf::kFormWidthItemId), u"210,5");
    // The focus leaves the entry so that the typed text is taken over before the setting is read.
    SetFocus(GetDlgItem(dialog, Qvpf::kFormNameItemId));
    plat::PumpMessages();
    EXPECT_EQ(data.settings["CustomFormWidth"], "2105");
    Press(dialog, IDCANCEL);
  });
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

// The core's range counts only for PostScript with a description version below 1.2 or with none. A
// minimum of 98050 becomes 98.1 and a maximum of 297099 becomes 297.0, so a rounded limit never
// lies outside what the core allows.
TEST_F(CustomFormTest, PostScriptWithAnOldDescriptionTakesTheCoresCustomSizeRange) {
  // Thousandths of a millimetre: minima rounded up, maxima truncated.
  data.ps_params = {{0, 98050, 297099}, {1, 148000, 431800}, {2, 0, 0}, {3, 0, 0}, {4, 0, 3}};
  const struct {
    const char* pdl;
    const char* version;  // "" for none
    const char16_t* range;
  } cases[] = {
      {"PS", "", u"W 98.1-297.0 mm, L 148.0-431.8 mm"},
      {"PS", "1.1", u"W 98.1-297.0 mm, L 148.0-431.8 mm"},
      {"PS", "1.2", u"W 100.0-330.0 mm, L 100.0-480.0 mm"},
      {"PCL", "", u"W 100.0-330.0 mm, L 100.0-480.0 mm"},
  };
  for (const auto& c : cases) {
    data.settings["PDLKind"] = c.pdl;
    // Erased first so that a row without a version does not inherit the one from the row before.
    data.globals.erase("*DXDSpecVersion:");
    if (*c.version) data.globals["*DXDSpecVersion:"] = c.version;
    Run([&](HWND dialog) {
      // The opening alone has to show the right range here; no refresh is posted.
      EXPECT_EQ(Text(dialog, qvtest::kRangeText), c.range) << c.pdl << " " << c.version;
      // Beyond the core's maximum the width is pulled back to it.
      qvtest::TypeInto(GetDlgItem(dialog, Qvpf::kFormWidthItemId), u"310.0");
      SetFocus(GetDlgItem(dialog, Qvpf::kFormNameItemId));
      plat::PumpMessages();
      // The expected range text tells which limits apply. The typed 310.0 lies between the two
      // maxima, 297.0 and 330.0, so the same input is pulled back under the core's range and kept
      // under the description's.
      const bool ps_range = std::u16string(c.range).starts_with(u"W 98.1");
      EXPECT_EQ(Text(dialog, Qvpf::kFormWidthItemId), ps_range ? u"297.0" : u"310.0") << c.pdl << " " << c.version;
      Press(dialog, IDCANCEL);
    });
  }
}

// One row goes over the maximum and one under the minimum. The message names the feature, the
// typed value and the limit that replaced it.
TEST_F(CustomFormTest, ASizeOutsideTheRangeIsPulledToTheNearerLimit) {
  // The range is W 100.0-330.0 mm, L 100.0-480.0 mm.
  const struct {
    int item;
    const char* feature;
    const char16_t* typed;
    const char16_t* message;
    const char16_t* shown;
    const char* stored;
  } cases[] = {
      {Qvpf::kFormWidthItemId, "CustomFormWidth", u"400.0", u"CustomFormWidth: 400.0 -> 330.0", u"330.0", "3300"},
      {Qvpf::kFormLengthItemId, "CustomFormLength", u"50.0", u"CustomFormLength: 50.0 -> 100.0", u"100.0", "1000"},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so that the box looked at below belongs to this one.
    plat::ClearMessageBoxes();
    // Set back so that the "Enable" found below comes from this row's typing.
    data.settings["SaveCustomForm"] = "Disable";
    Run([&](HWND dialog) {
      qvtest::TypeInto(GetDlgItem(dialog, c.item), c.typed);
      // Leaving the entry is what sets off the range check.
      SetFocus(GetDlgItem(dialog, Qvpf::kFormNameItemId));
      plat::PumpMessages();
      // Has to hold before the first box is indexed on the next line.
      ASSERT_EQ(Captions(), (std::vector<std::u16string>{u"Range"}));
      EXPECT_EQ(plat::MessageBoxes()[0].text, c.message);
      EXPECT_EQ(Text(dialog, c.item), c.shown);
      EXPECT_EQ(data.settings["SaveCustomForm"], "Enable");
      // The limit is stored at once, while the focus is back on the entry.
      EXPECT_EQ(GetFocus(), GetDlgItem(dialog, c.item));
      // The limit is stored in tenths of a millimetre, so the 330.0 shown is "3300".
      EXPECT_EQ(data.settings[c.feature], c.stored);
      Press(dialog, IDCANCEL);
    });
  }
}

// A name may not be empty, begin with a space or a backslash, or contain a tab. A backslash
// further on and a space at the end are accepted and stored as typed.
TEST_F(CustomFormTest, NamesThatCannotBeStoredAreRefused) {
  const struct {
    const char16_t* typed;
    bool accepted;
  } cases[] = {{u"Good", true}, {u" lead", false},   {u"\\lead", false}, {u"a\\b", true},
               {u"", false},    {u"tab\tin", false}, {u"Gut ", true}};
  for (const auto& c : cases) {
    plat::ClearMessageBoxes();
    // Cleared so that a name accepted in an earlier row cannot pass for this row's result.
    data.settings["CustomFormName"] = "";
    Run([&](HWND dialog) {
      HWND name = GetDlgItem(dialog, Qvpf::kFormNameItemId);
      // As pasted: the whole text at once.
      SetFocus(name);
      SetWindowTextW(name, c.typed);
      // The name is checked when the focus leaves it, not while the text is being set.
      SetFocus(GetDlgItem(dialog, Qvpf::kFormWidthItemId));
      plat::PumpMessages();
      EXPECT_EQ(Captions().size(), c.accepted ? 0u : 1u) << Qvpf::WideToUtf8(c.typed);
      if (c.accepted) {
        EXPECT_EQ(data.settings["CustomFormName"], Qvpf::WideToUtf8(c.typed));
      } else {
        EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Bad Name"}));
        // A refused name gives way to the one the dialog opened with, and the focus returns to the
        // entry.
        EXPECT_EQ(Text(dialog, Qvpf::kFormNameItemId), u"New Form");
        EXPECT_EQ(GetFocus(), name);
      }
      Press(dialog, IDCANCEL);
    });
  }
}

TEST_F(CustomFormTest, TypingEnablesSaveButTheArrowsDoNot) {
  // A stored form is opened, so Save starts disabled and the first change of the switch can be
  // seen.
  const std::string keyword = Store(Qvpf::kFormTypeLocal, u"Mine", 100000, 200000);
  data.settings["PaperSize"] = keyword;
  Run([&](HWND dialog) {
    EXPECT_EQ(data.settings["SaveCustomForm"], "Disable");
    HWND width = GetDlgItem(dialog, Qvpf::kFormWidthItemId);
    SetFocus(width);
    // The notification is filled in by hand as the arrows would send it: the dialog learns from
    // the window, the id and the code which entry is meant.
    NMUPDOWN updown{};
    updown.hdr.hwndFrom = GetDlgItem(dialog, qvtest::kWidthSpin);
    updown.hdr.idFrom = qvtest::kWidthSpin;
    updown.hdr.code = UDN_DELTAPOS;
    updown.iDelta = 1;
    // Sent and not posted, because the message carries a pointer to a local variable that has to
    // be valid while it is handled.
    SendMessageW(dialog, WM_NOTIFY, qvtest::kWidthSpin, reinterpret_cast<LPARAM>(&updown));
    plat::PumpMessages();
    // One step of the arrows is a tenth of a millimetre, from 100.0 to 100.1.
    EXPECT_EQ(Text(dialog, Qvpf::kFormWidthItemId), u"100.1");
    EXPECT_EQ(data.settings["SaveCustomForm"], "Disable");
    qvtest::TypeInto(width, u"105.0");
    plat::PumpMessages();
    EXPECT_EQ(data.settings["SaveCustomForm"], "Enable");
    Press(dialog, IDCANCEL);
  });
}

// The margin of "2000" is 200.0 mm and lies within the length's range of 100.0 to 480.0. "Long"
// therefore needs more than 200.0 and "Plain" at most 200.0, so 200.0 and 200.1 give opposite
// answers for the two; "abc" is no length at all and is invalid.
TEST_F(CustomFormTest, TheNavigationLengthRuleTakesTheMarginAsItsBound) {
  data.settings["IsOpenNaviDialog"] = "True";
  data.settings["NaviMediaTypeCustomLengthMargin"] = "2000";
  const struct {
    const char* kind;
    const char16_t* typed;
    const char* invalid;
  } cases[] = {
      // "Long": above the larger of the minimum (1000) and the margin.
      {"Long", u"200.0", "True"},
      {"Long", u"200.1", "False"},
      {"Long", u"480.0", "False"},
      // Others: at most the smaller of the margin and the maximum.
      {"Plain", u"200.0", "False"},
      {"Plain", u"200.1", "True"},
      // Envelopes: the whole range.
      {"Envelope", u"480.0", "False"},
      {"Envelope", u"99.9", "True"},
      {"Long", u"abc", "True"},
  };
  for (const auto& c : cases) {
    data.settings["NaviMediaType"] = c.kind;
    // Removed so that the answer of an earlier row cannot stand in for one that was not given.
    data.settings.erase("IsNaviCustomLengthInvalid");
    Run([&](HWND dialog) {
      qvtest::TypeInto(GetDlgItem(dialog, Qvpf::kFormLengthItemId), c.typed);
      // Read while the focus is still on the entry: the rule is worked out as the user types.
      EXPECT_EQ(data.settings["IsNaviCustomLengthInvalid"], c.invalid) << c.kind << " " << Qvpf::WideToUtf8(c.typed);
      Press(dialog, IDCANCEL);
    });
  }
}

// --- The capacity rules --------------------------------------------------------------

// A base handler that lets every change through.
class AllowingHandler : public qvtest::FakeCstHandler {
 public:
  using qvtest::FakeCstHandler::FakeCstHandler;
  // With the base agreeing to everything, a refusal seen in the tests can only come from the
  // handler under test.
  bool CheckChange(DEVMODEW*, DWORD, const std::string&, const std::string&, Qvpf::CWhyCstInfo&, bool) override {
    return true;
  }
  // Succeeds without adding anything, so the solutions found are the tested handler's own.
  bool FindSolutions(DEVMODEW*, DWORD, const std::string&, const std::string&, Qvpf::CFinalSolutionsInfo&) override {
    return true;
  }
};

// Each store holds exactly one form, so a maximum of "1" means full and "5" means room. The rows
// go through the combinations by changing only these limits and the switches.
TEST_F(CustomFormTest, AddAndShareStayWithinTheStoresCapacity) {
  AllowingHandler base(&data);
  const struct {
    const char* max_shared;
    const char* max_personal;
    const char* feature;
    const char* option;
    // The sharing switch before the change is made.
    const char* share;
    int kind;
    // The text kept in the record; it is empty where there is nothing to report.
    const char* warning;
    bool share_off;  // the change turns sharing off
  } cases[] = {
      // Shared full, personal room, add with share: sharing goes off.
      {"1", "5", "AddCustomForm", "On", "On", Qvpf::kConstraintSelection, "WARNING_99", true},
      // Both full: adding is refused.
      {"1", "1", "AddCustomForm", "On", "Off", Qvpf::kConstraintNotAllow, "WARNING_100", false},
      {"1", "1", "AddCustomForm", "On", "On", Qvpf::kConstraintNotAllow, "WARNING_100", false},
      // Shared room, personal full: a personal form is refused, a shared one not.
      {"5", "1", "AddCustomForm", "On", "Off", Qvpf::kConstraintNotAllow, "WARNING_100", false},
      {"5", "1", "AddCustomForm", "On", "On", Qvpf::kConstraintNone, "", false},
      // ... also when sharing is switched off while adding.
      {"5", "1", "ShareCustomForm", "Off", "On", Qvpf::kConstraintNotAllow, "WARNING_100", false},
      // Room everywhere: nothing to say.
      {"5", "5", "AddCustomForm", "On", "On", Qvpf::kConstraintNone, "", false},
  };
  Store(Qvpf::kFormTypeCommon, u"Shared", 100000, 200000);
  Store(Qvpf::kFormTypeLocal, u"Own", 100000, 200000);
  for (const auto& c : cases) {
    data.globals["*MaxCommonForm:"] = c.max_shared;
    data.globals["*MaxLocalForm:"] = c.max_personal;
    data.settings["ShareCustomForm"] = c.share;
    // The changed feature has to start from its other state: "add" is off before it is switched
    // on, and already on in the row that switches sharing off.
    data.settings["AddCustomForm"] = c.feature == std::string("AddCustomForm") ? "Off" : "On";
    // The remembered choice is kept outside the handler, so each row sets it back before a new
    // handler is made.
    Qvpf::SetRememberedShareChoice("On");
    Qvpf::CCstHandler_AddCustomForm handler(&base, &data, Forms());
    Qvpf::CWhyCstInfo why;
    // The answer is always false: the engine builds the action from the record.
    EXPECT_FALSE(handler.CheckChangeAndClear(nullptr, 0, c.feature, c.option, why));
    const std::string label = std::string(c.max_shared) + "/" + c.max_personal + " " + c.feature + "=" + c.option;
    EXPECT_EQ(why.GetKind(), c.kind) << label;
    EXPECT_EQ(why.GetText(), c.warning) << label;
    // The record lists the changes that go along with the requested one; here only sharing being
    // turned off is looked for.
    const bool turned_off = std::any_of(why.GetResults().begin(), why.GetResults().end(), [](const auto& r) {
      return r.feature == "ShareCustomForm" && r.option == "Off";
    });
    EXPECT_EQ(turned_off, c.share_off) << label;
    // A full shared store with room for personal forms makes new forms personal.
    const bool remembered_off = std::string(c.max_shared) == "1" && std::string(c.max_personal) == "5";
    EXPECT_EQ(Qvpf::RememberedShareChoice(), remembered_off ? "Off" : "On") << label;
    // The solution search turns sharing off with it.
    Qvpf::CFinalSolutionsInfo solutions;
    EXPECT_TRUE(handler.FindSolutions(nullptr, 0, c.feature, c.option, solutions));
    // Sharing appears in the solution only if it was on; with it already off there would be
    // nothing to turn off.
    EXPECT_EQ(solutions.Contains("ShareCustomForm", "Off"), remembered_off && std::string(c.share) == "On") << label;
  }
}

// Missing rights are handled like a full shared store, except that the user gets no warning: the
// change is made silently.
TEST_F(CustomFormTest, WithoutRightsSharingGoesOffSilentlyAndTheShareBoxIsDimmed) {
  AllowingHandler base(&data);
  plat::spooler::DenyFormOperation(plat::spooler::FormOperation::kDelete);
  data.settings["ShareCustomForm"] = "On";
  data.settings["AddCustomForm"] = "Off";
  Qvpf::CCstHandler_AddCustomForm add(&base, &data, Forms());
  Qvpf::CWhyCstInfo why;
  EXPECT_FALSE(add.CheckChangeAndClear(nullptr, 0, "AddCustomForm", "On", why));
  EXPECT_EQ(why.GetKind(), Qvpf::kConstraintSilentChange);
  // Guards the two reads of the first element below, and shows that nothing else is changed along
  // with it.
  ASSERT_EQ(why.GetResults().size(), 1u);
  EXPECT_EQ(why.GetResults()[0].feature, "ShareCustomForm");
  EXPECT_EQ(why.GetResults()[0].option, "Off");
  Qvpf::CCstHandler_ShareCustomForm share(&base, &data, Forms());
  // The box itself is dimmed, so sharing cannot be ticked again.
  EXPECT_EQ(share.GetConstraintKind("ShareCustomForm"), Qvpf::kConstraintDimout);
  // Lifted here, as the fixture does not do it for the tests that follow.
  plat::spooler::DenyFormOperation(plat::spooler::FormOperation::kDelete, false);
}

TEST_F(CustomFormTest, TheShareBoxIsDimmedWhileOnlyPersonalFormsCanBeAdded) {
  AllowingHandler base(&data);
  Store(Qvpf::kFormTypeCommon, u"Shared", 100000, 200000);
  // One shared form against a limit of one makes that store full, while the personal store keeps
  // its room for ten.
  data.globals["*MaxCommonForm:"] = "1";
  Qvpf::CCstHandler_ShareCustomForm share(&base, &data, Forms());
  // The full shared store matters only while a form is being added. With "add" off the box stays
  // free; with it on the new form can only be personal.
  for (const char* add : {"Off", "On"}) {
    data.settings["AddCustomForm"] = add;
    EXPECT_EQ(share.GetConstraintKind("ShareCustomForm"),
              std::string(add) == "On" ? Qvpf::kConstraintDimout : Qvpf::kConstraintNone)
        << add;
  }
}

TEST_F(CustomFormTest, TheCheckBoxesMessageCreatorNamesTheCapacityWarnings) {
  Qvpf::CCstMessageCreator_AddCustomForm creator(&data, u"qvs_str.dll", nullptr);
  // The message is a temporary that lives to the end of the statement, which is long enough for
  // the type check.
  EXPECT_TRUE(dynamic_cast<Qvpf::CCstMessage_99*>(creator.CreateMessage(4, "WARNING_99").get()));
  EXPECT_TRUE(dynamic_cast<Qvpf::CCstMessage_100*>(creator.CreateMessage(6, "WARNING_100").get()));
  // Kept in a variable because it is checked twice. Without a warning text the creator has to give
  // neither of the two capacity messages, even for the same kind 6.
  auto other = creator.CreateMessage(6, "");
  EXPECT_FALSE(dynamic_cast<Qvpf::CCstMessage_99*>(other.get()));
  EXPECT_FALSE(dynamic_cast<Qvpf::CCstMessage_100*>(other.get()));
}

}  // namespace
