// The job-type dialogs' controls: the handlers that clear the secret of the
// old way of naming, hide "UseTool" and dim the pop-up's OK; the name, ID,
// password and passcode boxes; the accounting defaults without permission.
#include "ui/dialogcontrols/job_type_controls.h"

#include <gtest/gtest.h>

#include "constraints/cst_info.h"
#include "features/feature_computed_default.h"
#include "platform/com.h"
#include "platform/com_object.h"
#include "platform/controls.h"
#include "platform/profile.h"
#include "platform/user.h"
#include "platform/window.h"
#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/dialogcontrols/text_entry_util.h"
#include "ui/shell/display/msg_info.h"

namespace {

using Qvpf::kConstraintDimout;
using Qvpf::kConstraintHide;
using Qvpf::kConstraintNone;
using Qvpf::kConstraintSilentChange;

// A base handler whose check reports a kind and whose search solves the
// change itself; either may be made to fail.
class ScriptedHandler : public qvtest::FakeCstHandler {
 public:
  using qvtest::FakeCstHandler::FakeCstHandler;
  // The reported kind goes into "why" even when the check is made to fail, so a test can tell a
  // kind the base left behind from one a derived handler put over it.
  bool CheckChange(DEVMODEW*, DWORD, const std::string&, const std::string&, Qvpf::CWhyCstInfo& why, bool) override {
    why.SetKind(kind);
    return check_ok;
  }
  // On success the only solution recorded is the requested pair itself, so anything more in the
  // list was added by the handler wrapped around this one. On failure the list stays untouched.
  bool FindSolutions(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                     Qvpf::CFinalSolutionsInfo& solutions) override {
    if (!search_ok) return false;
    solutions.SetSolution(feature, option);
    return true;
  }
  // Starts as a kind other than kConstraintSilentChange, or the test could not see the wrapping
  // handler turn one into the other.
  int kind = Qvpf::kConstraintChange;
  bool check_ok = true;
  bool search_ok = true;
};

// Shared ground for the control tests: fake data, owner and dialog come from ControlsTest, and the
// helpers bind a control, fill a box and build the message its handler expects. Layout entries,
// features and settings have to be in place before Open, because the controls are bound from them.
class JobTypeControlsTest : public qvtest::ControlsTest {
 protected:
  // The list of shown message boxes lies outside the fixture, so it is emptied before and after
  // each test. Otherwise a count such as "exactly one box" could include a box of an earlier test.
  void SetUp() override {
    qvtest::ControlsTest::SetUp();
    plat::ClearMessageBoxes();
    // The strings go in pairs, a caption and then its text under the next number. The captions all
    // differ, so a test can tell from the caption alone which message was chosen. In the texts, %1
    // takes the display name and %2 the minimum length.
    data.strings[4026] = u"M55";
    data.strings[4027] = u"%1: at least %2";
    data.strings[4172] = u"M119";
    data.strings[4173] = u"%1";
    data.strings[4125] = u"M05";
    data.strings[4126] = u"%1";
    data.strings[4016] = u"M24";
    data.strings[4017] = u"%1";
  }
  void TearDown() override {
    plat::ClearMessageBoxes();
    qvtest::ControlsTest::TearDown();
  }
  HWND Item(int id) { return GetDlgItem(dialog, id); }
  // Binds the control and shows it as the dialog's first display does.
  template <class T>
  void Open(T& control) {
    // Initialize has to come first, since it ties the control to its window and display
    // information, which the handling of WM_INITDIALOG then fills and shows.
    control.Initialize(nullptr);
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    control.OnInitDialog(init);
  }
  void Type(HWND box, const std::u16string& text) { qvtest::TypeInto(box, text); }
  // Packs the message as Windows sends it for an edit control: the control ID in the low word, the
  // notification code in the high word and the box's handle in lParam. Tests pass it to
  // OnTextChange themselves after changing the text.
  Qvpf::CMsgInfo TextChanged(int id) {
    return Qvpf::CMsgInfo(WM_COMMAND, MAKEWPARAM(id, 0x0400), reinterpret_cast<LPARAM>(Item(id)), dialog);
  }
  void TextFeature(const char* name, const char* max_length = "16") { qvtest::AddTextFeature(data, name, max_length); }
  // Reads the live window style, which Windows updates when a box is switched between read-only
  // and editable, so it also holds after a rebinding.
  static bool IsReadOnly(HWND box) { return (GetWindowLongW(box, GWL_STYLE) & ES_READONLY) != 0; }
};

// The account mode decides which copy of the password is cleared: "User" clears the _User feature
// and "Administrator" the _Admin one. The secure print handler clears the passcode instead, here
// with the mode at "User".
TEST_F(JobTypeControlsTest, ChangingHowTheNameIsGivenClearsTheSecretSilently) {
  ScriptedHandler base(&data);
  const struct {
    const char* mode;
    bool secure_print;
    const char* cleared;
  } cases[] = {{"User", false, "JobOwnerNamePassword_User"},
               {"Administrator", false, "JobOwnerNamePassword_Admin"},
               {"User", true, "SecurePrintPasscode"}};
  for (const auto& c : cases) {
    data.settings["AccountMode"] = c.mode;
    std::unique_ptr<Qvpf::CCstHandler_ClearsSecretOnChange> handler;
    if (c.secure_print) {
      handler = std::make_unique<Qvpf::CCstHandler_SpecifySecurePrintUserID_ComboBox>(&base, &data);
    } else {
      handler = std::make_unique<Qvpf::CCstHandler_SpecifyJobOwnerName_ComboBox>(&base, &data);
    }
    Qvpf::CWhyCstInfo why;
    // The base reports kConstraintChange. The handler must succeed and replace that with the
    // silent kind, so that the user is not asked about the lost secret.
    ASSERT_TRUE(handler->CheckChangeAndClear(nullptr, 0, "Specify", "LoginName", why));
    EXPECT_EQ(why.GetKind(), kConstraintSilentChange) << c.cleared;
    Qvpf::CFinalSolutionsInfo solutions;
    ASSERT_TRUE(handler->FindSolutions(nullptr, 0, "Specify", "LoginName", solutions));
    EXPECT_TRUE(solutions.Contains("Specify", "LoginName"));
    EXPECT_TRUE(solutions.Contains(c.cleared, "")) << c.cleared;
    // Two entries exactly: the requested change from the base search and the emptied secret. A
    // third would mean that the other mode's password was cleared as well.
    EXPECT_EQ(solutions.Size(), 2u);
  }
  // A failed check or search stays failed and adds nothing.
  base.check_ok = false;
  // With both switches off, the kind must stay the base's kConstraintChange and the solution list
  // must stay empty. A secret cleared here would be lost although the change itself never took
  // place.
  base.search_ok = false;
  Qvpf::CCstHandler_SpecifyJobOwnerName_ComboBox handler(&base, &data);
  Qvpf::CWhyCstInfo why;
  EXPECT_FALSE(handler.CheckChangeAndClear(nullptr, 0, "Specify", "LoginName", why));
  EXPECT_EQ(why.GetKind(), Qvpf::kConstraintChange);
  Qvpf::CFinalSolutionsInfo solutions;
  EXPECT_FALSE(handler.FindSolutions(nullptr, 0, "Specify", "LoginName", solutions));
  EXPECT_EQ(solutions.Size(), 0u);
}

// Adds no methods of its own, because the test only needs an object that can be created and asked
// for the accounting interface.
class AccountingComponent final : public plat::ComObject<IUnknown, Qvpf::kAccountingComponentIid> {};

// The probe answers once per process: one case per test.
struct ToolCase {
  const char* feature_set;
  // Whether a creator for the accounting component is registered before the combo box is built.
  bool registered;
  // The value the "AccountingSystem" setting must hold after Initialize, having started as
  // "UseTool".
  const char* after;
  bool hidden;
};
class AccountingToolTest : public JobTypeControlsTest, public ::testing::WithParamInterface<ToolCase> {};

// Initialize is expected to do two things when the tool can't be used: move a stored "UseTool" to
// "None", and have the combo's own handler report the option as hidden. Hiding alone would leave a
// current value that the list no longer offers.
TEST_P(AccountingToolTest, WithoutTheToolUseToolIsHiddenAndFallsBackToNone) {
  const ToolCase& c = GetParam();
  data.features["AccountingSystem"].display = u"Accounting";
  data.features["AccountingSystem"].options = {{"None", u"None"}, {"UseTool", u"Use the tool"}};
  data.layout["CMB_D001_AccountingSystem"] = qvtest::FakeItem(9, "AccountingSystem", 60);
  if (c.registered) {
    // QueryInterface takes a reference for the caller, and Release then gives up the one from
    // creation. On success the caller is left as sole owner, and on failure the object frees
    // itself. The result is kept in hr because the component may be gone after Release.
    plat::RegisterClassCreator(Qvpf::kAccountingComponentClsid, [](REFIID riid, void** object) {
      auto* component = new AccountingComponent;
      const HRESULT hr = component->QueryInterface(riid, object);
      component->Release();
      return hr;
    });
  }
  data.settings["pfsst_FeatureSet"] = c.feature_set;
  // Starts at the value that may have to go, so that the fallback to "None" shows as a real write.
  data.settings["AccountingSystem"] = "UseTool";
  Qvpf::CComboBox_AccountingSystem combo(&owner, &data, dialog, "CMB_D001_AccountingSystem");
  ASSERT_TRUE(combo.Initialize(nullptr));
  EXPECT_EQ(data.settings["AccountingSystem"], c.after);
  Qvpf::CCstOptionsInfo info;
  // The options are asked of the combo's own handler, not of the data's general one, since the
  // hiding is added by the control.
  ASSERT_TRUE(combo.GetOwnHandler()->GetOptionsInfo(nullptr, 0, "AccountingSystem", info));
  const bool hidden = std::any_of(info.GetList().begin(), info.GetList().end(),
                                  [](const auto& r) { return r.option == "UseTool" && r.state == kConstraintHide; });
  EXPECT_EQ(hidden, c.hidden);
}

// The tool counts as present only when both conditions hold: under "QV" an unregistered component
// hides it, and under "KHN" even a registered one does. The third case meets both and keeps
// "UseTool".
INSTANTIATE_TEST_SUITE_P(Cases, AccountingToolTest,
                         ::testing::Values(ToolCase{"QV", false, "None", true}, ToolCase{"KHN", true, "None", true},
                                           ToolCase{"QV", true, "UseTool", false}));

// An empty name means that none is given and passes, while three spaces look like a name but hold
// nothing and are refused. The password follows its length limits instead.
TEST_F(JobTypeControlsTest, NamesMayBeEmptyButNotBlankPasswordsKeepTheirLimits) {
  TextFeature("JobOwnerName_User");
  data.layout["EDT_D001_JobOwnerName"] = qvtest::FakeItem(12, "JobOwnerName_User", 60);
  Qvpf::CEditBox_JobOwnerName name(&owner, &data, dialog, "EDT_D001_JobOwnerName");
  Open(name);
  EXPECT_TRUE(name.IsInRange(u""));
  EXPECT_TRUE(name.IsInRange(u"Ann Lee"));
  EXPECT_FALSE(name.IsInRange(u"   "));

  TextFeature("JobOwnerNamePassword_User", "4");
  // With a minimum of 2 and a maximum of 4, "a" is too short, "ab" and "abcd" lie on the limits
  // and "abcde" is too long. Empty text passes in spite of the minimum, as it stands for no
  // password.
  data.features["JobOwnerNamePassword_User"].attributes["*MinLength:"] = {"2"};
  data.layout["EDT_D001_JobOwnerNamePassword"] = qvtest::FakeItem(12, "JobOwnerNamePassword_User", 60);
  Qvpf::CEditBox_JobOwnerNamePassword password(&owner, &data, dialog, "EDT_D001_JobOwnerNamePassword");
  Open(password);
  for (const auto& [text, expected] : std::vector<std::pair<std::u16string, bool>>{
           {u"", true}, {u"a", false}, {u"ab", true}, {u"abcd", true}, {u"abcde", false}}) {
    EXPECT_EQ(password.IsInRange(text), expected) << std::string(text.begin(), text.end());
  }
}

TEST_F(JobTypeControlsTest, TheLoginNameBoxShowsTheLoginNameReadOnly) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.user_name = u"alice.wonderland";
  plat::SetSystemProfile(profile);
  // The limit of 5 belongs to the secure print user ID, yet it is the one that shows: the login
  // name of 16 characters comes out as "alice". The name features themselves allow 16 and would
  // have let it through whole.
  TextFeature("SecurePrintUserID", "5");
  TextFeature("JobOwnerName_LoginName");
  TextFeature("JobOwnerName_User");
  data.settings["JobOwnerName_User"] = "Bob";
  data.layout["EDT_D001_JobOwnerName"] = qvtest::FakeItem(12, "JobOwnerName_LoginName", 60);
  Qvpf::CEditBox_JobOwnerName_Init box(&owner, &data, dialog, "EDT_D001_JobOwnerName");
  Open(box);
  EXPECT_EQ(box.GetLoginName(), u"alice");
  EXPECT_EQ(plat::WindowText(Item(60)), u"alice");
  EXPECT_TRUE(IsReadOnly(Item(60)));
  EXPECT_TRUE(box.Validate());

  // Bound to the typed name: editable, and refused when blank.
  data.layout["EDT_D001_JobOwnerName"].feature = "JobOwnerName_User";
  Qvpf::CMsgInfo refresh(WM_APP + 1, 0, 0, dialog);
  // The layout entry now names another feature, and Update has to bind the box again: it loads
  // "Bob" and lifts the read-only style that was set for the login name.
  box.Update(refresh);
  EXPECT_EQ(plat::WindowText(Item(60)), u"Bob");
  EXPECT_FALSE(IsReadOnly(Item(60)));
  SetWindowTextW(Item(60), u"  ");
  EXPECT_FALSE(box.Validate());
  EXPECT_EQ(plat::WindowText(Item(60)), u"Bob") << "the last accepted name comes back";
}

TEST_F(JobTypeControlsTest, ABillingIDEnablesItsPasswordAndLabel) {
  TextFeature("BillingID_User");
  data.layout["EDT_D001_BillingID"] = qvtest::FakeItem(12, "BillingID_User", 60);
  // The last two numbers are the password box, 11, and its label, 31. The billing ID box finds
  // both through this layout entry, so no password control has to be created.
  data.layout["EDT_D001_BillingIDPassword"] = qvtest::FakeItem(12, "BillingIDPassword_User", 11, 31);
  Qvpf::CEditBox_BillingID box(&owner, &data, dialog, "EDT_D001_BillingID");
  Open(box);
  Qvpf::CMsgInfo change = TextChanged(60);
  Type(Item(60), u"7");
  // The handler takes the new text from the window, stores it in the display information and
  // switches the password and label together. One message can therefore serve for both texts.
  box.OnTextChange(change);
  EXPECT_TRUE(IsWindowEnabled(Item(11)));
  EXPECT_TRUE(IsWindowEnabled(Item(31)));
  EXPECT_EQ(box.GetDspInfo()->GetText(), u"7");
  Type(Item(60), u"");
  box.OnTextChange(change);
  EXPECT_FALSE(IsWindowEnabled(Item(11)));
  EXPECT_FALSE(IsWindowEnabled(Item(31)));
  EXPECT_EQ(box.GetDspInfo()->GetText(), u"");
}

// The minimum comes from the "MinDigitPasscode" setting and counts only from 0 to 12. At 12,
// eleven characters fail and twelve pass. A setting of 13 is out of range and sets no minimum, so
// one character passes, and "abc" doesn't stop an empty box either.
TEST_F(JobTypeControlsTest, ThePasswordMinimumIsZeroToTwelveCharacters) {
  TextFeature("BillingIDPassword_User", "20");
  data.features["BillingIDPassword_User"].display = u"Billing password";
  data.layout["EDT_D001_BillingIDPassword"] = qvtest::FakeItem(12, "BillingIDPassword_User", 60);
  const struct {
    const char* minimum;
    std::u16string text;
    bool valid;
  } cases[] = {{"12", u"12345678901", false},
               {"12", u"123456789012", true},
               {"13", u"1", true},
               {"0", u"", true},
               {"abc", u"", true},
               {"4", u"abc", false}};
  for (const auto& c : cases) {
    plat::ClearMessageBoxes();
    data.settings["MinDigitPasscode"] = c.minimum;
    Qvpf::CEditBox_BillingIDPassword box(&owner, &data, dialog, "EDT_D001_BillingIDPassword");
    Open(box);
    SetWindowTextW(Item(60), c.text.c_str());
    EXPECT_EQ(box.Validate(), c.valid) << c.minimum << " " << c.text.size();
    if (c.valid) {
      EXPECT_TRUE(plat::MessageBoxes().empty());
    } else {
      // Must stop the test on failure, because the next lines read the first box and there would
      // be none.
      ASSERT_EQ(plat::MessageBoxes().size(), 1u);
      EXPECT_EQ(plat::MessageBoxes()[0].caption, u"M55");
      const std::string minimum = c.minimum;
      // The expected text follows from "%1: at least %2" with the display name and the minimum,
      // for example "Billing password: at least 12".
      EXPECT_EQ(plat::MessageBoxes()[0].text,
                u"Billing password: at least " + std::u16string(minimum.begin(), minimum.end()));
    }
  }
  // A dimmed box is not checked.
  data.settings["MinDigitPasscode"] = "4";
  // The kind is set before the box is opened. One character against a minimum of 4 would be
  // refused in an enabled box, so passing shows that the state is looked at first.
  data.features["BillingIDPassword_User"].kind = kConstraintDimout;
  Qvpf::CEditBox_BillingIDPassword dimmed(&owner, &data, dialog, "EDT_D001_BillingIDPassword");
  Open(dimmed);
  SetWindowTextW(Item(60), u"1");
  EXPECT_TRUE(dimmed.Validate());
}

TEST_F(JobTypeControlsTest, DefaultsWithoutPermissionResetOnlyTheUsersCopy) {
  // This owner is the one without permission, for whom the button must still stay usable and reset
  // the _User features, leaving the _Admin ones as they are.
  qvtest::FakeOwner locked(false);
  data.settings["AccountMode"] = "User";
  const char* options[] = {"AccountPopup_User", "DisplayPreviousAccountSettings_User", "HideJobOwnerName_User",
                           "HideAccountID_User", "SpecifyJobOwnerName_User"};
  for (const char* f : options) {
    // The first value of the attribute is the default, so "Def" is expected back and not "Other".
    data.features[f].attributes["DefaultOption"] = {"Def", "Other"};
    data.settings[f] = "Changed";
  }
  data.features["HideAccountID_User"].attributes.erase("DefaultOption");  // unreadable: kept
  const char* texts[] = {"JobOwnerName_User", "JobOwnerNamePassword_User", "AccountID_User",
                         "BillingID_User",    "BillingIDPassword_User",    "DomainID_User"};
  for (const char* f : texts) data.settings[f] = "typed";
  data.settings["JobOwnerName_Admin"] = "admin";
  data.settings["AccountPopup_Admin"] = "Changed";
  data.layout["BTN_D001_Defaults"] = qvtest::FakeItem(14, "Defaults", 50);
  Qvpf::CButton_DefaultAccounting button(&locked, &data, dialog, "BTN_D001_Defaults", "DLG_D001_Accounting");
  EXPECT_EQ(button.AdjustStateForSheet(Qvpf::kStateNormal), Qvpf::kStateNormal);
  // Drops the writes made so far, so that the count below covers RestoreDefaults alone.
  data.writes.clear();
  button.RestoreDefaults();
  for (const char* f : options) {
    EXPECT_EQ(data.settings[f], std::string(f) == "HideAccountID_User" ? "Changed" : "Def") << f;
  }
  for (const char* f : texts) EXPECT_EQ(data.settings[f], "") << f;
  EXPECT_EQ(data.settings["JobOwnerName_Admin"], "admin");
  EXPECT_EQ(data.settings["AccountPopup_Admin"], "Changed");
  // Four options with a readable default plus six emptied texts make ten writes. An eleventh would
  // mean that the kept option or an administrator's value was touched.
  EXPECT_EQ(data.writes.size(), 10u);
}

// The limit is 4. With UTF-8 off it counts bytes of code page 932, where a kana takes two: two
// kana make 4 and fit, and one more letter makes 5. With UTF-8 on it counts UTF-16 units, so the
// same three characters fit while "abcde" does not. Blanks are refused for "Other" and accepted
// for "Morvel", but empty text passes even for "Other".
TEST_F(JobTypeControlsTest, TheUserIDCountsBytesOrUnitsAndMayBeBlankOnlyForSimpleOrMorvel) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  TextFeature("SecurePrintUserID", "4");
  data.layout["EDT_D003_SecurePrintUserID"] = qvtest::FakeItem(12, "SecurePrintUserID", 60);
  const struct {
    const char* utf8;
    const char* oem;
    std::u16string text;
    bool valid;
  } cases[] = {
      {"Off", "Other", u"\u3042\u3044", true},
      {"Off", "Other", u"\u3042\u3044a", false},
      {"On", "Other", u"\u3042\u3044a", true},
      {"On", "Other", u"abcde", false},
      {"Off", "Other", u"  ", false},
      {"Off", "Morvel", u"  ", true},
      {"Off", "Other", u"", true},
  };
  for (const auto& c : cases) {
    data.settings["pfsst_PJLUTF8"] = c.utf8;
    data.settings["pfsst_OEM"] = c.oem;
    Qvpf::CEditBox_SecurePrintUserID box(&owner, &data, dialog, "EDT_D003_SecurePrintUserID");
    Open(box);
    EXPECT_EQ(box.IsInRange(c.text), c.valid) << c.utf8 << " " << c.oem << " " << c.text.size();
  }
}

TEST_F(JobTypeControlsTest, AnEmptyUserIDClearsAndDisablesThePasscodeOutsideLoginNameMode) {
  TextFeature("SecurePrintUserID");
  data.layout["EDT_D002_SecurePrintUserID"] = qvtest::FakeItem(12, "SecurePrintUserID", 60);
  data.layout["EDT_D002_SecurePrintPasscode"] = qvtest::FakeItem(12, "SecurePrintPasscode", 11, 31);
  // Outside login name mode the passcode depends on the typed ID, so an empty ID empties it in
  // both the setting and the window and disables it with its label. In login name mode the empty
  // box says nothing about the ID, and "1234" must survive.
  for (const bool login_mode : {false, true}) {
    data.settings["SpecifySecurePrintUserID"] = login_mode ? "LoginName" : "EnterID";
    data.settings["pfsst_OEM"] = "Morvel";
    data.settings["SecurePrintPasscode"] = "1234";
    // Box 11 has no control object here, so its text is put in by hand. It is set again in each
    // round because the first round clears it.
    SetWindowTextW(Item(11), u"1234");
    Qvpf::CEditBox_SecurePrintUserID box(&owner, &data, dialog, "EDT_D002_SecurePrintUserID");
    Open(box);
    Type(Item(60), u"");
    Qvpf::CMsgInfo change = TextChanged(60);
    box.OnTextChange(change);
    EXPECT_EQ(IsWindowEnabled(Item(11)) != FALSE, login_mode);
    EXPECT_EQ(IsWindowEnabled(Item(31)) != FALSE, login_mode);
    EXPECT_EQ(data.settings["SecurePrintPasscode"], login_mode ? "1234" : "");
    EXPECT_EQ(plat::WindowText(Item(11)), login_mode ? u"1234" : u"");
    Type(Item(60), u"abc");
    // A typed ID enables the passcode again in both modes. This also lets the second round start
    // from an enabled box.
    box.OnTextChange(change);
    EXPECT_TRUE(IsWindowEnabled(Item(11)));
  }
}

TEST_F(JobTypeControlsTest, InLoginNameModeTheUserIDIsNeitherCheckedNorCommitted) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.user_name = u"carol";
  plat::SetSystemProfile(profile);
  TextFeature("SecurePrintUserID");
  data.settings["SecurePrintUserID"] = "typed";
  data.settings["SpecifySecurePrintUserID"] = "LoginName";
  data.settings["pfsst_OEM"] = "Morvel";
  data.layout["EDT_D002_SecurePrintUserID"] = qvtest::FakeItem(12, "SecurePrintUserID", 60);
  Qvpf::CEditBox_SecurePrintUserID_Init box(&owner, &data, dialog, "EDT_D002_SecurePrintUserID");
  Open(box);
  EXPECT_EQ(plat::WindowText(Item(60)), u"carol");
  EXPECT_TRUE(IsReadOnly(Item(60)));
  EXPECT_TRUE(box.Validate());
  Qvpf::CMsgInfo leave(WM_COMMAND, MAKEWPARAM(60, 0x0200), reinterpret_cast<LPARAM>(Item(60)), dialog);
  // Leaving the box would normally store its text. Here that would put "carol" over "typed", and
  // the ID the user once entered would be lost.
  box.CommitText(leave);
  EXPECT_EQ(data.settings["SecurePrintUserID"], "typed");
}

// Unlike the user ID, the passcode keeps counting bytes when UTF-8 is on. Three kana are 6 bytes
// against a limit of 4, so the last one is cut. By units, three would have fitted. The window and
// the display information must agree on the shortened text.
TEST_F(JobTypeControlsTest, APasscodeIsCutToItsLimitInBytesEvenUnderUtf8) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  TextFeature("SecurePrintPasscode", "4");
  data.settings["pfsst_PJLUTF8"] = "On";
  data.layout["EDT_D002_SecurePrintPasscode"] = qvtest::FakeItem(12, "SecurePrintPasscode", 60);
  Qvpf::CEditBox_SecurePrintPasscode box(&owner, &data, dialog, "EDT_D002_SecurePrintPasscode");
  Open(box);
  SetWindowTextW(Item(60), u"\u3042\u3044\u3046");  // two bytes each in code page 932
  Qvpf::CMsgInfo change = TextChanged(60);
  box.OnTextChange(change);
  EXPECT_EQ(plat::WindowText(Item(60)), u"\u3042\u3044");
  EXPECT_EQ(box.GetDspInfo()->GetText(), u"\u3042\u3044");
}

TEST_F(JobTypeControlsTest, ADocumentNameIsRefusedWithTheMessageOfDeviceAndJobText) {
  TextFeature("RetrieveDocName");
  data.features["RetrieveDocName"].display = u"&Document name";
  data.layout["EDT_D005_RetrieveDocName"] = qvtest::FakeItem(12, "RetrieveDocName", 60);
  // UTF-8 job text decides first and gives M119 for both devices. Only with it off does the device
  // matter: "LP" gives M05 and "MF" gives M24.
  const struct {
    const char* device;
    const char* utf8;
    const char16_t* caption;
  } cases[] = {{"LP", "On", u"M119"}, {"LP", "Off", u"M05"}, {"MF", "On", u"M119"}, {"MF", "Off", u"M24"}};
  for (const auto& c : cases) {
    plat::ClearMessageBoxes();
    data.settings["pfsst_DeviceType"] = c.device;
    data.settings["pfsst_PJLUTF8"] = c.utf8;
    Qvpf::CEditBoxMBCS_DocName box(&owner, &data, dialog, "EDT_D005_RetrieveDocName");
    Open(box);
    box.ShowValueMessage();
    ASSERT_EQ(plat::MessageBoxes().size(), 1u);
    EXPECT_EQ(plat::MessageBoxes()[0].caption, c.caption) << c.device << c.utf8;
  }
  // Checks the box of the last case. The "&" that marks the access key in the display name must
  // not appear in the message.
  EXPECT_EQ(plat::MessageBoxes()[0].text, u"Document name");
}

// --- Pop-up -------------------------------------------------------------------------

TEST_F(JobTypeControlsTest, ThePopupOkIsDimmedWhileTheIdentifyingEntryIsEmpty) {
  Qvpf::CCstHandler_EnterUserDetailsOk handler(data.GetConstraintHandler(), &data);
  // "AccountSpecify" names the entry that counts. For "JobOwner" an empty name dims OK only while
  // "UserID" is selected, and a filled billing ID does not help. For "BillingID" the selection
  // plays no part, so an empty ID dims OK even beside the name "ann". If a setting the rule needs
  // can't be read, OK stays usable.
  const struct {
    const char* specify;  // nullptr: unreadable
    const char* selection;
    const char* name;
    const char* billing;
    int kind;
  } cases[] = {
      {"JobOwner", "UserID", "", "x", kConstraintDimout}, {"JobOwner", "UserID", "ann", "", kConstraintNone},
      {"JobOwner", "AccountID", "", "", kConstraintNone}, {"JobOwner", "None", "", "", kConstraintNone},
      {"JobOwner", nullptr, "", "", kConstraintNone},     {"BillingID", "UserID", "ann", "", kConstraintDimout},
      {"BillingID", "None", "", "77", kConstraintNone},   {nullptr, "UserID", "", "", kConstraintNone},
  };
  for (const auto& c : cases) {
    // The settings carry over from case to case, so both are removed first. Otherwise a nullptr
    // case would read the value of the case before it.
    data.settings.erase("AccountSpecify");
    data.settings.erase("SelectAccountingID");
    if (c.specify) data.settings["AccountSpecify"] = c.specify;
    if (c.selection) data.settings["SelectAccountingID"] = c.selection;
    data.settings["JobOwnerName_Popup"] = c.name;
    data.settings["BillingID_Popup"] = c.billing;
    EXPECT_EQ(handler.GetConstraintKind("OK"), c.kind)
        << (c.specify ? c.specify : "-") << " " << (c.selection ? c.selection : "-") << " " << c.name;
  }
}

TEST_F(JobTypeControlsTest, HiddenEntriesAreMaskedByTheSettingOfTheMode) {
  // The mode picks which of the two settings is asked, and the other is ignored even if it says
  // "True". When the mode or the picked setting can't be read, the text stays visible, with no
  // fallback to the other setting.
  const struct {
    const char* mode;  // nullptr: unreadable
    const char* admin;
    const char* user;
    bool masked;
  } cases[] = {{"User", "False", "True", true},
               {"User", "True", "False", false},
               {"Administrator", "True", "False", true},
               {"Administrator", nullptr, "True", false},
               {nullptr, "True", "True", false}};
  for (const auto& c : cases) {
    // Takes off the mask of the case before, so a star found afterwards was set by this call.
    SendMessageW(Item(60), EM_SETPASSWORDCHAR, 0, 0);
    data.settings.erase("AccountMode");
    data.settings.erase("HideJobOwnerName_Admin");
    if (c.mode) data.settings["AccountMode"] = c.mode;
    if (c.admin) data.settings["HideJobOwnerName_Admin"] = c.admin;
    data.settings["HideJobOwnerName_User"] = c.user;
    Qvpf::ApplyHiddenEntryMask(Item(60), &data, "HideJobOwnerName_Admin", "HideJobOwnerName_User");
    // Windows returns 0 when a box has no password character and shows its text plainly.
    EXPECT_EQ(SendMessageW(Item(60), EM_GETPASSWORDCHAR, 0, 0), c.masked ? u'*' : 0) << (c.mode ? c.mode : "-");
  }
}

TEST_F(JobTypeControlsTest, ThePopupJobOwnerNameEnablesOkUnlessAnotherIDGoesWithIt) {
  TextFeature("JobOwnerName_Popup");
  data.layout["EDT_D030_JobOwnerName_Popup"] = qvtest::FakeItem(12, "JobOwnerName_Popup", 60);
  data.layout["BTN_D030_OK"] = qvtest::FakeItem(14, "OK", 50);
  // With the job owner as identifier, an empty name keeps OK disabled only for "UserID".
  // "AccountID" and "None" enable it without a name. In the billing ID cases OK stays as it was,
  // disabled, even after "ann" is typed.
  const struct {
    const char* specify;
    const char* selection;
    std::u16string name;
    bool enabled;
  } cases[] = {{"JobOwner", "UserID", u"", false},   {"JobOwner", "UserID", u"ann", true},
               {"JobOwner", "AccountID", u"", true}, {"JobOwner", "None", u"", true},
               {"BillingID", "UserID", u"", false},  {"BillingID", "UserID", u"ann", false}};
  for (const auto& c : cases) {
    data.settings["AccountSpecify"] = c.specify;
    data.settings["SelectAccountingID"] = c.selection;
    EnableWindow(Item(50), FALSE);  // the billing ID's rule leaves it alone
    Qvpf::CEditBox_JobOwnerName_Popup box(&owner, &data, dialog, "EDT_D030_JobOwnerName_Popup");
    Open(box);
    Type(Item(60), c.name);
    Qvpf::CMsgInfo change = TextChanged(60);
    box.OnTextChange(change);
    EXPECT_EQ(IsWindowEnabled(Item(50)) != FALSE, c.enabled) << c.specify << " " << c.selection;
  }
}

TEST_F(JobTypeControlsTest, ThePopupBillingIDDrivesItsPasswordAndTheOkButton) {
  TextFeature("BillingID_Popup");
  // Makes the billing ID the identifying entry, so its text now governs OK as well as the password
  // and the label.
  data.settings["AccountSpecify"] = "BillingID";
  data.layout["EDT_D030_BillingID_Popup"] = qvtest::FakeItem(12, "BillingID_Popup", 60);
  data.layout["EDT_D030_BillingIDPassword_Popup"] = qvtest::FakeItem(12, "BillingIDPassword_Popup", 11, 31);
  data.layout["BTN_D030_OK"] = qvtest::FakeItem(14, "OK", 50);
  Qvpf::CEditBox_BillingID_Popup box(&owner, &data, dialog, "EDT_D030_BillingID_Popup");
  Open(box);
  Qvpf::CMsgInfo change = TextChanged(60);
  Type(Item(60), u"");
  box.OnTextChange(change);
  EXPECT_FALSE(IsWindowEnabled(Item(50)));
  EXPECT_FALSE(IsWindowEnabled(Item(11)));
  EXPECT_FALSE(IsWindowEnabled(Item(31)));
  Type(Item(60), u"42");
  box.OnTextChange(change);
  EXPECT_TRUE(IsWindowEnabled(Item(50)));
  EXPECT_TRUE(IsWindowEnabled(Item(11)));
  // When the job owner identifies the account, the billing ID leaves OK alone.
  data.settings["AccountSpecify"] = "JobOwner";
  Type(Item(60), u"");
  box.OnTextChange(change);
  EXPECT_TRUE(IsWindowEnabled(Item(50)));
  EXPECT_FALSE(IsWindowEnabled(Item(11)));
}

}  // namespace
