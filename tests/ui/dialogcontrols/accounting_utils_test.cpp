// The passcode minimum, the login-name switch of the user ID and the login
// name cut to the user ID's limit.
#include "ui/dialogcontrols/accounting_utils.h"

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "tests/ui/controls/controls_fakes.h"

namespace {

// Starts from the current profile and replaces two fields, so the others keep their values.
void UseProfile(const std::u16string& user, UINT code_page) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.user_name = user;
  profile.ansi_code_page = code_page;
  plat::SetSystemProfile(profile);
}

TEST(AccountingUtils, MinDigitPasscodeTakesOnlyZeroToTwelve) {
  const struct {
    const char* text;  // nullptr: no such setting
    int expected;
  } cases[] = {{"0", 0}, {"1", 1}, {"4", 4}, {"12", 12}, {"13", 0}, {"-1", 0}, {"abc", 0}, {"", 0}, {nullptr, 0}};
  for (const auto& c : cases) {
    qvtest::FakeDataMgr data;
    if (c.text) data.settings["MinDigitPasscode"] = c.text;
    EXPECT_EQ(Qvpf::GetMinDigitPasscode(&data), c.expected) << (c.text ? c.text : "(none)");
  }
  EXPECT_EQ(Qvpf::GetMinDigitPasscode(nullptr), 0);
}

// LoginName is required, and then either Simple accounting or the Morvel OEM is enough. A setting
// that can't be read counts as not matching but does not block the other one, so LoginName with
// Simple and no OEM is still true.
TEST(AccountingUtils, UserIDFromLoginNameNeedsLoginNameAndSimpleOrMorvel) {
  const struct {
    const char* specify;     // nullptr: unreadable
    const char* accounting;  // nullptr: unreadable
    const char* oem;         // nullptr: unreadable
    bool expected;
  } cases[] = {
      {"LoginName", "Simple", "Other", true}, {"LoginName", "Full", "Morvel", true},
      {"LoginName", nullptr, "Morvel", true}, {"LoginName", "Simple", nullptr, true},
      {"LoginName", "Full", "Other", false},  {"EnterID", "Simple", "Morvel", false},
      {nullptr, "Simple", "Morvel", false},   {"LoginName", nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    qvtest::FakeDataMgr data;
    if (c.specify) data.settings["SpecifySecurePrintUserID"] = c.specify;
    if (c.accounting) data.settings["pfsst_AccountingType"] = c.accounting;
    if (c.oem) data.settings["pfsst_OEM"] = c.oem;
    EXPECT_EQ(Qvpf::IsSecurePrintUserIDFromLoginName(&data), c.expected)
        << (c.specify ? c.specify : "-") << " " << (c.accounting ? c.accounting : "-") << " " << (c.oem ? c.oem : "-");
  }
}

TEST(AccountingUtils, LoginNameIsCutToTheUserIDLimit) {
  const struct {
    std::u16string user;
    UINT code_page;
    const char* utf8;
    const char* max_length;  // nullptr: no limit in the description
    std::u16string expected;
  } cases[] = {
      // CP932: hiragana take two bytes each, ASCII one.
      {u"\u3042\u3044\u3046", 932, "Off", "5", u"\u3042\u3044"},
      {u"a\u3042\u3044", 932, "Off", "4", u"a\u3042"},
      {u"a\u3042\u3044", 932, "Off", "5", u"a\u3042\u3044"},
      {u"ab\u3042", 932, "Off", "3", u"ab"},
      {u"longname", 932, "Off", "4", u"long"},
      // UTF-8 job text: UTF-16 units, never half a surrogate pair.
      {u"ab\U0001F600c", 932, "On", "3", u"ab"},
      {u"ab\U0001F600c", 932, "On", "4", u"ab\U0001F600"},
      {u"\u3042\u3044\u3046", 932, "On", "2", u"\u3042\u3044"},
      {u"longname", 1252, "Off", nullptr, u"longname"},
  };
  // With limit 5 in CP932, two hiragana take 4 bytes and a third would need 6, so two remain. In
  // UTF-8 mode the emoji fills units 3 and 4: limit 3 cuts before it and limit 4 keeps it whole.
  for (const auto& c : cases) {
    UseProfile(c.user, c.code_page);
    qvtest::FakeDataMgr data;
    data.settings["pfsst_PJLUTF8"] = c.utf8;
    data.features["SecurePrintUserID"].display = u"User ID";
    if (c.max_length) data.features["SecurePrintUserID"].attributes["*MaxLength:"] = {c.max_length};
    // A leftover value, so a call that returned true without writing the name would show.
    std::u16string name = u"old";
    EXPECT_TRUE(Qvpf::GetLoginNameForUserID(name, &data));
    EXPECT_EQ(name, c.expected) << c.utf8 << " " << (c.max_length ? c.max_length : "-");
  }
}

TEST(AccountingUtils, NoLoginNameGivesTheStringResourceUncut) {
  UseProfile(u"", 1252);
  qvtest::FakeDataMgr data;
  data.features["SecurePrintUserID"].attributes["*MaxLength:"] = {"3"};
  // The number is the ID under which the code looks up the replacement text.
  data.strings[13076] = u"Unknown user";
  std::u16string name;
  // The limit of 3 applies to a real login name, not to this text, which comes back with all its
  // twelve characters. The call still reports success.
  EXPECT_TRUE(Qvpf::GetLoginNameForUserID(name, &data));
  EXPECT_EQ(name, u"Unknown user");
}

}  // namespace
