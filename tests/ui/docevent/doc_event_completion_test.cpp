// The completion of a job at STARTDOCPOST: the output destination, the
// accounting tool's answers in the account block, the account web page and
// the customer-name checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "jobheader/job_owner_info.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "ui/docevent/doc_event_fixture.h"

namespace {

using qvtest::DocEventPick;
using qvtest::FeatureText;
inline std::string Text(const char* keyword, const char* value = "") { return qvtest::DocEventText(keyword, value); }

// DocEventPick makes the first option the default, so unless a test sets otherwise the job is a
// NormalPrint with Standard accounting and the pfsst_RQ4520 check off. `more` adds features that
// only some tests need.
std::string CompletionDescription(const std::string& more = {}) {
  return qvtest::StringLibraryLines() + DocEventPick("JobType", {"NormalPrint", "SaveToMailBox", "Form"}) +
         DocEventPick("HardDisk", {"True", "False"}) +
         "*Feature: MailboxNumber\n{\n  *Name: \"&Mailbox\"\n  *OEMDataType: OEMDM_MUST\n  *InputType: Text\n"
         "  *DataType: STR(16)\n  *DefaultOption: \"12\"\n}\n" +
         Text("FormName", "Letterhead") + DocEventPick("AccountingSystem", {"Standard", "None", "UseTool"}) +
         DocEventPick("AccountIDSelection", {"UserID_AccountID", "BillingID"}) +
         DocEventPick("LaunchWebBrowser", {"Off", "On"}) + Text("SpecifyURL", "https://acct.example/login") +
         DocEventPick("pfsst_RQ4520", {"Off", "On"}) + more + qvtest::DocEventDescription();
}

// Begin() brings a job up to STARTDOC; each test then calls the handler directly or sends
// STARTDOCPOST. Tables call Next() after each case, because every Begin() installs a printer of
// its own.
class CompletionTest : public qvtest::DocEventTest {
 protected:
  void SetUp() override {
    plat::ResourceFile strings;
    // 26100 is the text between the mailbox's name and number; 4119 and 4113 are the captions
    // expected for a form job under PCL and PLW.
    strings.SetString(26100, u" No. ").SetString(4119, u"M104").SetString(4113, u"M44");
    ASSERT_TRUE(strings.WriteToWindowsPath(plat::spooler::DriverFolder() + u"\\qvtest_str.dll"));
  }
  void Begin(const std::vector<std::pair<const char*, const char*>>& settings, const std::string& more = {}) {
    Install(CompletionDescription(more));
    // The settings go into the devmode the rendering side answers with. Install() creates that
    // devmode, so they must follow it, and they must be in place before the events that read them.
    for (const auto& [feature, option] : settings) SetInRenderDevmode(feature, option);
    CreateDc();
    DOCINFOW doc{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
    const DOCINFOW* pointer = &doc;
    // The event takes the address of a pointer to the DOCINFOW, hence the size of a pointer and
    // not of the structure.
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOC, sizeof pointer, &pointer), 1);
  }
  std::u16string Destination() {
    std::u16string text;
    Handler()->job_owner().GetValueAsWide(11, text, 256);
    return text;
  }
};

// For a mailbox the text is the feature's name without its ampersand, string 26100 and the number:
// "Mailbox", " No. " and "12" give "Mailbox No. 12". For a form it is the form's name alone.
TEST_F(CompletionTest, TheOutputDestinationFollowsThePrintType) {
  const struct {
    const char* type;
    std::u16string destination;
  } cases[] = {{"SaveToMailBox", u"Mailbox No. 12"}, {"Form", u"Letterhead"}};
  for (const auto& c : cases) {
    Begin({{"JobType", c.type}});
    Handler()->SetOutputDestination();
    EXPECT_EQ(Destination(), c.destination) << c.type;
    Next();
  }
}

TEST_F(CompletionTest, TheToolsAnswersFillTheAccountBlockAndEmptyTheBillingPlaces) {
  Begin({});
  Qvpf::CJobOwnerInfo& owner = Handler()->job_owner();
  ASSERT_EQ(owner.GetType(16), Qvpf::kJoiTypeRecord);
  BYTE before[Qvpf::kAccountRecordSize];
  // A filler other than zero shows which parts of the record are emptied and which are left alone.
  std::memset(before, 0x41, sizeof before);
  ASSERT_TRUE(owner.SetBytes(16, before, sizeof before));
  // Zeroed first, because the copies below bring no terminator of their own.
  Qvpf::AccountToolDetails tool{};
  std::u16string user = u"alice", account = u"77", password = u"cGFzcw==", domain = u"sales";
  std::copy(user.begin(), user.end(), tool.user_id);
  std::copy(account.begin(), account.end(), tool.account_id);
  std::copy(password.begin(), password.end(), tool.password);
  std::copy(domain.begin(), domain.end(), tool.domain);
  // The answers must be handed over before CompleteJobOwnerBlock, which writes them into the
  // record.
  Handler()->SetToolAnswers(tool);
  Handler()->CompleteJobOwnerBlock(4711);
  BYTE blob[Qvpf::kAccountRecordSize];
  ASSERT_TRUE(owner.GetAccountBlob(blob));
  DWORD flags = 0;
  std::memcpy(&flags, blob, 4);
  // Only the top bit is added: the filler 0x41414141 becomes 0xC1414141, so flags already set
  // survive.
  EXPECT_EQ(flags, 0x41414141u | 0x80000000u);
  // Reads up to `units` 16-bit characters from a byte offset and stops at the first null. memcpy
  // is used because the byte array need not be aligned for char16_t.
  auto text = [&](std::size_t offset, std::size_t units) {
    std::u16string out;
    for (std::size_t i = 0; i < units; ++i) {
      char16_t c = 0;
      std::memcpy(&c, blob + offset + 2 * i, 2);
      if (!c) break;
      out.push_back(c);
    }
    return out;
  };
  // The places follow one another without gaps: 4 + 33 * 2 = 70, 70 + 66 = 136, 136 + 65 * 2 = 266
  // and 266 + 179 * 2 = 624, where the billing places begin.
  EXPECT_EQ(text(4, 33), u"alice");
  EXPECT_EQ(text(70, 33), u"77");
  EXPECT_EQ(text(136, 65), u"sales");
  EXPECT_EQ(text(266, 179), u"cGFzcw==");
  // These two places, 33 and 179 characters long, held the filler before and must be zero to the
  // last byte, not just at their first character.
  for (std::size_t i = 624; i < 624 + 66; ++i) EXPECT_EQ(blob[i], 0) << i;
  for (std::size_t i = 690; i < 690 + 358; ++i) EXPECT_EQ(blob[i], 0) << i;
  EXPECT_EQ(owner.GetDword(1), 4711u);
}

// The page opens for an http or https address, with accounting by Standard or UseTool and a known
// user. The identifier is encoded for a query: in "bob smith/1" the space becomes a plus and the
// slash %2F.
TEST_F(CompletionTest, TheAccountPageOpensOnlyAWebAddressWithTheEncodedIdentifier) {
  const struct {
    const char* url;
    const char* system;
    const char* user;
    std::u16string opened;  // empty: nothing
  } cases[] = {
      {"https://acct.example/login", "Standard", "bob smith/1", u"https://acct.example/login?qvid=bob+smith%2F1"},
      {"http://acct.example", "UseTool", "bob", u"http://acct.example?qvid=bob"},
      {"https://acct.example/login", "Standard", "UnknownUser", u""},
      {"https://acct.example/login", "None", "bob", u""},
      {"calc.exe", "Standard", "bob", u""},
      {"file:///C:/Windows/x.exe", "Standard", "bob", u""},
  };
  for (const auto& c : cases) {
    Begin({{"SpecifyURL", c.url}, {"AccountingSystem", c.system}});
    // Set after Begin(), since the handler that owns this block exists only once the context has
    // been created.
    Handler()->job_owner().SetString(3, c.user);
    // The recorded calls add up over the cases, so each case compares against the count before its
    // own launch.
    const std::size_t before = plat::ShellExecuteCalls().size();
    EXPECT_EQ(Handler()->LaunchAccountWebPage(), !c.opened.empty()) << c.url << " " << c.user;
    const auto calls = plat::ShellExecuteCalls();
    ASSERT_EQ(calls.size(), before + (c.opened.empty() ? 0 : 1)) << c.url;
    if (!c.opened.empty()) {
      EXPECT_EQ(calls.back().verb, u"open");
      EXPECT_EQ(calls.back().file, c.opened);
      EXPECT_EQ(calls.back().show, SW_SHOW);
    }
    Next();
  }
}

// With pfsst_RQ4520 on, a description that has MLWSName but lacks TKRBName makes STARTDOCPOST
// answer -1; with both present it answers 1. The failure comes late: the document already counts
// as started and its render data has been sent once.
TEST_F(CompletionTest, AnUnreadableCustomerNameFailsTheJobAfterItsRenderData) {
  Begin({{"pfsst_RQ4520", "On"}}, Text("MLWSName", "ok"));
  const DWORD id = 9;
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, sizeof id, const_cast<DWORD*>(&id)), -1);
  EXPECT_TRUE(Handler()->doc_started());
  EXPECT_EQ(side->render_data.size(), 1u);
  Next();
  Begin({{"pfsst_RQ4520", "On"}}, Text("MLWSName", "ok") + Text("TKRBName", "fine"));
  EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, sizeof id, const_cast<DWORD*>(&id)), 1);
}

// A form job asks before it goes to a shared network printer, and only when
// the rendering side answers in step with the events.
TEST_F(CompletionTest, AFormOnASharedNetworkPrinterIsConfirmed) {
  // The two masks differ only in local against network, so the second case shows that sharing
  // alone raises no question.
  constexpr DWORD kShared = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_LOCAL;
  constexpr DWORD kSharedNetwork = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
  const struct {
    const char* pdl;
    DWORD attributes;
    bool in_step;
    std::vector<int> answers;
    INT result;
    std::vector<std::u16string> captions;
    std::size_t disable_form_file;
  } cases[] = {
      {"PCL", kSharedNetwork, true, {}, -1, {u"M104"}, 0},
      {"PCL", kShared, true, {}, 1, {}, 0},
      {"PCL", kSharedNetwork, false, {}, 1, {}, 0},
      {"PLW", kSharedNetwork, true, {IDOK}, 1, {u"M44"}, 1},
      {"PLW", kSharedNetwork, true, {IDCANCEL}, -1, {u"M44"}, 0},
  };
  for (const auto& c : cases) {
    Begin({{"JobType", "Form"}, {"PDLKind", c.pdl}});
    // Follows Begin(), which installs the printer these attributes are set on.
    ASSERT_TRUE(plat::spooler::SetPrinterAttributes(PrinterName(), c.attributes));
    side->confirm_start_mark = c.in_step;
    plat::ClearMessageBoxes();
    plat::QueueMessageBoxAnswers(c.answers);
    // Begin() has already played events to this rendering side, so only escapes sent from here on
    // are counted.
    const std::size_t before = side->Count(Qvpf::kPlwEscDisableFormFile);
    const DWORD id = 9;
    // PCL refuses the job with a message and waits for no choice. PLW lets the user decide: OK
    // sends the disable-form-file escape once and goes on, while Cancel fails the job without
    // sending it.
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, sizeof id, const_cast<DWORD*>(&id)), c.result)
        << c.pdl << " " << c.attributes << " " << c.in_step;
    std::vector<std::u16string> captions;
    for (const auto& box : plat::MessageBoxes()) captions.push_back(box.caption);
    EXPECT_EQ(captions, c.captions) << c.pdl << " " << c.attributes << " " << c.in_step;
    EXPECT_EQ(side->Count(Qvpf::kPlwEscDisableFormFile) - before, c.disable_form_file) << c.pdl;
    Next();
  }
}

}  // namespace
