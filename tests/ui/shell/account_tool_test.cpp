// The accounting tool against the stand-in COM class: the rules each field
// gets, the dialog's owner and fields, and what the answers make of the
// caller's block.
#include "ui/shell/sheet/account_tool.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "common/string_codec.h"
#include "platform/window.h"
#include "support/account_tool_standin.h"

namespace {

using Qvpf::AccountToolDetails;
using Qvpf::AccountToolKind;

// Copies the field up to its first null, so that EXPECT_EQ compares text and not array addresses.
std::u16string Field(const WCHAR* text) { return std::u16string(text); }

// Gives every text field a known value before a call: afterwards "before" means that the call left
// the field alone, and an empty string that it cleared it.
AccountToolDetails Prefilled() {
  AccountToolDetails details{};
  const std::u16string before = u"before";
  // Only the six letters are copied; the terminator after them comes from the zeroing of
  // `details{}` above.
  for (WCHAR* field : {details.user_id, details.password, details.account_id, details.domain})
    std::copy(before.begin(), before.end(), field);
  return details;
}

// Registers the basic tool alone and follows one accepted dialog from the rules set before it
// opens to the caller's block after it. The domain starts as "before" and must end empty, since
// this tool has no such field to answer with.
TEST(AccountToolTest, TheBasicToolAsksThreeFieldsWithItsRulesAndEmptiesTheDomain) {
  auto tool = qvtest::RegisterAccountTool(AccountToolKind::kBasic);
  AccountToolDetails details = Prefilled();
  int cancelled = 0;
  ASSERT_TRUE(Qvpf::RunAccountToolDialog(details, cancelled));
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(tool->rule_fields, (std::vector<std::string>{"UserID", "Password", "AccountID"}));
  EXPECT_EQ(tool->rules["UserID"], (std::vector<std::string>{"CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc",
                                                             "ValidLength=1-32", "NullValid=False"}));
  EXPECT_EQ(tool->rules["Password"],
            (std::vector<std::string>{"CodeRange=0x20-0x7e", "ValidLength=4-12", "NullValid=True"}));
  EXPECT_EQ(tool->rules["AccountID"],
            (std::vector<std::string>{"CodeRange=0x20-0x7e", "ValidLength=0-32", "NullValid=True"}));
  EXPECT_EQ(tool->dialog_fields, (std::vector<std::string>{"UserID", "Password", "AccountID"}));
  EXPECT_EQ(tool->owner, GetDesktopWindow());
  EXPECT_EQ(tool->output_size, 1024u);
  EXPECT_EQ(tool->option, 0u);  // no printer library: its number reads as 0
  // On a thread of its own, inside its own apartment, and released.
  EXPECT_NE(tool->thread, GetCurrentThreadId());
  EXPECT_GE(tool->apartment_inits, 1);
  EXPECT_EQ(tool->released, 1);
  EXPECT_EQ(Field(details.user_id), u"alice");
  EXPECT_EQ(Field(details.account_id), u"77");
  EXPECT_EQ(Field(details.domain), u"");
  // The password field holds base64 of the scrambled text.
  const std::u16string encoded = Field(details.password);
  EXPECT_EQ(encoded.size(), 12u);  // 8 bytes: base64 of 3 groups, the last padded
  EXPECT_EQ(encoded.back(), u'=');
  EXPECT_EQ(Qvpf::DecodeBase64AndUnscramble(std::string(encoded.begin(), encoded.end())), "pass1234");
  // A find result of 0 would mean that the field starts with the unscrambled password's encoding;
  // any other position, or no match, passes.
  EXPECT_NE(std::string(encoded.begin(), encoded.end()).find("cGFzczEyMzQ"), 0u);  // not the plain base64
}

// With both classes registered, the basic one must not even be instantiated. The full tool adds
// Domain as a fourth field and has its own password rule, 0-128 characters where the basic tool
// takes 4-12.
TEST(AccountToolTest, TheFullToolIsPreferredAndReturnsItsDomain) {
  auto basic = qvtest::RegisterAccountTool(AccountToolKind::kBasic);
  auto full = qvtest::RegisterAccountTool(AccountToolKind::kFull);
  AccountToolDetails details = Prefilled();
  int cancelled = 0;
  ASSERT_TRUE(Qvpf::RunAccountToolDialog(details, cancelled));
  EXPECT_EQ(basic->instances, 0);
  EXPECT_EQ(full->dialog_fields, (std::vector<std::string>{"UserID", "Password", "AccountID", "Domain"}));
  EXPECT_EQ(full->rules["Password"],
            (std::vector<std::string>{"CodeRange=0x20-0x7e", "ValidLength=0-128", "NullValid=True"}));
  EXPECT_EQ(full->rules["Domain"],
            (std::vector<std::string>{"CodeRange=0x20-0x7e", "ValidLength=0-64", "NullValid=True"}));
  EXPECT_EQ(Field(details.domain), u"sales");
}

// Each answer is judged by itself: one that is too long or absent leaves its own field at
// "before", while the others are still stored and the call still succeeds. The 33-character field
// has room for 32 characters and the terminator, so 32 is the longest user ID that gets through.
TEST(AccountToolTest, AnswersThatDoNotFitOrAreMissingLeaveTheirFields) {
  auto tool = qvtest::RegisterAccountTool(AccountToolKind::kFull);
  const struct {
    std::vector<std::string> output;
    std::u16string user, password, account;
  } cases[] = {
      // A user ID of 33 characters does not fit its 33-character field.
      {{"UserID=" + std::string(33, 'u'), "AccountID=" + std::string(32, 'a')},
       u"before",
       u"before",
       std::u16string(32, u'a')},
      {{"UserID=" + std::string(32, 'u')}, std::u16string(32, u'u'), u"before", u"before"},
      // An empty password is an empty field, not the encoding of nothing.
      {{"Password="}, u"before", u"", u"before"},
      // A name without "=" is no entry.
      {{"UserID", "AccountIDX=1"}, u"before", u"before", u"before"},
  };
  // One registration serves all the cases; only its output lines change, and a fresh block keeps
  // one case's results out of the next. The first output line names the case that fails.
  for (const auto& c : cases) {
    tool->output = c.output;
    AccountToolDetails details = Prefilled();
    int cancelled = 0;
    ASSERT_TRUE(Qvpf::RunAccountToolDialog(details, cancelled));
    EXPECT_EQ(Field(details.user_id), c.user) << c.output.front();
    EXPECT_EQ(Field(details.password), c.password) << c.output.front();
    EXPECT_EQ(Field(details.account_id), c.account) << c.output.front();
  }
}

// Four ways to get false. Dialog result 1 counts as a cancel, and 5 fails without setting the
// cancel flag. A refused AccountID rule stops the call before the dialog opens, hence 0 dialogs,
// and with no class registered there is nothing to open.
TEST(AccountToolTest, CancelsRefusalsAndAMissingToolReportFalse) {
  const struct {
    LONG dialog_result;
    std::string refuse_field;
    bool registered;
    int cancelled;
    int dialogs;
  } cases[] = {{1, "", true, 1, 1}, {5, "", true, 0, 1}, {0, "AccountID", true, 0, 0}, {0, "", false, 0, 0}};
  for (const auto& c : cases) {
    // Both classes go before each case: the unregistered case must find neither, and a full tool
    // still registered would be preferred to the basic one under test.
    plat::UnregisterClass(Qvpf::kAccountToolFullClsid);
    plat::UnregisterClass(Qvpf::kAccountToolBasicClsid);
    std::shared_ptr<qvtest::AccountToolScript> tool;
    if (c.registered) {
      tool = qvtest::RegisterAccountTool(AccountToolKind::kBasic);
      tool->dialog_result = c.dialog_result;
      tool->refuse_field = c.refuse_field;
    }
    AccountToolDetails details = Prefilled();
    int cancelled = 0;
    EXPECT_FALSE(Qvpf::RunAccountToolDialog(details, cancelled));
    EXPECT_EQ(cancelled, c.cancelled) << c.dialog_result;
    EXPECT_EQ(Field(details.user_id), u"before");
    // The unregistered case has no script to look at. In the others the object must be released
    // exactly once, also when the call gives up before the dialog.
    if (tool) {
      EXPECT_EQ(tool->dialogs, c.dialogs);
      EXPECT_EQ(tool->released, 1);
    }
  }
}

// Pins the limit from both sides: 128 characters, the longest password the full tool's rule
// admits, still encode as 43 groups of 4, and one more is refused.
TEST(AccountToolTest, ThePasswordScrambleRefusesWhatDoesNotFit) {
  std::string out;
  EXPECT_TRUE(Qvpf::ScrambleToolPassword(std::string(128, 'p'), out));
  EXPECT_EQ(out.size(), 172u);  // 4 x ceil(128 / 3)
  EXPECT_FALSE(Qvpf::ScrambleToolPassword(std::string(129, 'p'), out));
}

}  // namespace
