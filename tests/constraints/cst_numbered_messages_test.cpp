// The numbered constraint and input messages: ids, styles, inserts and
// answers.
#include "constraints/cst_numbered_messages.h"

#include <gtest/gtest.h>

#include <functional>

#include "cst_message_test_util.h"

namespace {

using qvtest::Box;
using qvtest::Boxes;
using qvtest::FeatureText;
using qvtest::MessageSetup;
using namespace Qvpf;

// Checks the numbered messages one by one: which caption and lines each loads, what it inserts,
// which box style it uses and how it turns the button into a result. Most of them are rows of one
// table, whose loop queues an answer, shows the message and compares the single recorded box. The
// description below supplies the names, length limits and form limits that appear in the expected
// texts, so changing a number here means changing the rows that print it. The remaining tests
// cover what a row cannot: a changed current option, requests that open no box, and a text
// compared only by its beginning.
std::string Description() {
  auto named = [](const std::string& keyword, const std::string& name, const std::vector<std::string>& attributes,
                  const std::vector<std::string>& options) {
    std::vector<std::string> lines{"*Name: \"" + name + "\"", "*OEMDataType: OEMDM_MUST",
                                   "*DefaultOption: " + options.front().substr(0, options.front().find('|'))};
    // The limits become lines of the feature itself. Memo is given none, and message 24 then
    // prints a minimum of 0, an empty maximum and 0 for the half: "L4017 Memo/0//0".
    lines.insert(lines.end(), attributes.begin(), attributes.end());
    return FeatureText(keyword, lines, options);
  };
  // The two form limits differ so that the text tells which one was read: 12 for local forms, 40
  // for shared ones. ShareCustomForm lists On first, which makes sharing the default. The
  // ampersand in "&Owner" must not reach a box.
  return "*MaxLocalForm: 12\n*MaxCommonForm: 40\n" +
         named("Owner", "&Owner", {"*MinLength: 2", "*MaxLength: 31"}, {"A|*Name: \"a\""}) +
         named("Memo", "Memo", {}, {"A|*Name: \"a\""}) +
         named("FormFolder", "Folder", {"*MinLength: 1", "*MaxLength: 21"}, {"A|*Name: \"a\""}) +
         named("FormName", "Form", {"*MaxLength: 30"}, {"A|*Name: \"a\""}) +
         named("ShareCustomForm", "Share", {}, {"On|*Name: \"Shared\"", "Off|*Name: \"Local\""}) +
         named("SecurePrintUserID", "User ID", {}, {"A|*Name: \"a\""}) +
         named("MailboxNumber", "Mailbox", {}, {"A|*Name: \"a\""}) +
         named("RetrieveDocName", "Document", {}, {"A|*Name: \"a\""}) +
         named("Duplex", "Duplex", {}, {"None|*Name: \"Off\"", "LongEdge|*Name: \"Long\""}) +
         named("Staple", "Staple", {}, {"Off|*Name: \"No\"", "On|*Name: \"Yes\""});
}

// The messages borrow the data manager through d(); setup_ owns it and outlives the messages,
// which are all local to the tests.
class NumberedMessages : public ::testing::Test {
 protected:
  MessageSetup setup_{Description()};
  IDataMgr* d() { return setup_.data.get(); }
  const std::u16string lib = qvtest::kMessageLibrary;
};

// Some inserts are calculated. The last one of message 24 is half the maximum, rounded down: 31 /
// 2 = 15 for Owner. Message 48 prints the folder's range 1 to 21, then 21 / 2 = 10, then the form
// name's maximum of 30.
TEST_F(NumberedMessages, EachMessageShowsItsCaptionLinesAndStyle) {
  struct Case {
    const char* name;
    // The message is built and shown only when the loop calls this, after the answer has been
    // queued. Rows whose message returns bool wrap it in int{...}, so one signature serves them
    // all.
    std::function<int()> show;
    // Two texts need care. Message 36 inserts the option keyword None, not its display name "Off".
    // Message 01 turns the first line break of the name into a space and cuts a bracketed range
    // after it, so "Copies\n[1～999]" becomes "Copies " with the space kept, while "a\nb\nc"
    // becomes "a b\nc" with its second break intact.
    Box box;
    int answer;  // queued
    // Equal to the answer where the message hands the button back. The bool messages convert it: 6
    // gives 1 for the null user, and 2 gives 0 for the null mailbox and for 59. In 60, 61 and 100
    // a 2 still gives 1, so Cancel does not refuse there.
    int result;
  } cases[] = {
      {"24",
       [&] { return CCstMessage_24(d(), lib, nullptr, "Owner").Show(); },
       {48, u"C4016", u"L4017 Owner/2/31/15"},
       1,
       1},
      {"24 without limits",
       [&] { return CCstMessage_24(d(), lib, nullptr, "Memo").Show(); },
       {48, u"C4016", u"L4017 Memo/0//0"},
       1,
       1},
      {"24 variant",
       [&] { return CCstMessage_24_forRetrieveDocName(d(), lib, nullptr, "Owner", "KEY").Show(); },
       {48, u"C4016", u"L4017 Owner/2/31/15"},
       1,
       1},
      {"41",
       [&] { return CCstMessage_41(d(), lib, nullptr, "Owner").Show(); },
       {48, u"C4067", u"L4068 Owner/2/31"},
       1,
       1},
      {"54",
       [&] { return CCstMessage_54(d(), lib, nullptr, "Owner").Show(); },
       {48, u"C4024", u"L4025 Owner/2/31"},
       1,
       1},
      {"119",
       [&] { return CCstMessage_119(d(), lib, nullptr, "Owner").Show(); },
       {48, u"C4172", u"L4173 Owner/2/31"},
       1,
       1},
      {"29",
       [&] { return CCstMessage_29(d(), lib, nullptr, "Owner", -7).Show(); },
       {48, u"C4018", u"L4019 Owner=-7"},
       1,
       1},
      {"30",
       [&] { return CCstMessage_30(d(), lib, nullptr, "Owner", u"t").Show(); },
       {65, u"C4020", u"L4021 Owner=t"},
       2,
       2},
      {"57",
       [&] { return CCstMessage_57(d(), lib, nullptr, "Owner", u"t").Show(); },
       {48, u"C4099", u"L4105 Owner=t"},
       1,
       1},
      {"31", [&] { return CCstMessage_31(d(), lib, nullptr).Show(); }, {65, u"C4061", u"L4062"}, 2, 2},
      {"50", [&] { return CCstMessage_50(d(), lib, nullptr).Show(); }, {48, u"C4107", u"L4108"}, 1, 1},
      {"78", [&] { return CCstMessage_78(d(), lib, nullptr).Show(); }, {65, u"C4032", u"L4033"}, 1, 1},
      {"117", [&] { return CCstMessage_117(d(), lib, nullptr).Show(); }, {48, u"C4168", u"L4169"}, 1, 1},
      {"32", [&] { return CCstMessage_32(d(), lib, nullptr).ShowFor(4011, 4015); }, {48, u"C4011", u"L4015"}, 1, 1},
      {"94", [&] { return CCstMessage_94(d(), lib, nullptr).ShowFor(4011, 4015); }, {68, u"C4011", u"L4015"}, 7, 7},
      {"102", [&] { return CCstMessage_102(d(), lib, nullptr).ShowFor(4011, 4015); }, {65, u"C4011", u"L4015"}, 2, 2},
      {"90",
       [&] { return CCstMessage_90(d(), lib, nullptr, "Owner").ShowFor(4011, 4023); },
       {48, u"C4011", u"L4023 Owner"},
       1,
       1},
      {"10",
       [&] { return CCstMessage_10(d(), lib, nullptr, u"x", 65).ShowFor(4013, 4023); },
       {65, u"C4013", u"L4023 x"},
       2,
       2},
      {"97",
       [&] { return CCstMessage_97(d(), lib, nullptr).ShowFor(4013, 4078, u"y"); },
       {68, u"C4013", u"L4078 y"},
       6,
       6},
      {"05",
       [&] { return CCstMessage_05(d(), lib, nullptr, "Owner").ShowFor(u"z"); },
       {48, u"C4125", u"L4126 z/2/31"},
       1,
       1},
      {"98", [&] { return CCstMessage_98(d(), lib, nullptr).ShowFor(u"z"); }, {48, u"C4077", u"L4078 z"}, 1, 1},
      {"36", [&] { return CCstMessage_36(d(), lib, nullptr, "Duplex").Show(); }, {65, u"C4022", u"L4023 None"}, 1, 1},
      {"55",
       [&] { return CCstMessage_55(d(), lib, nullptr).ShowFor("Owner", 40); },
       {48, u"C4026", u"L4027 Owner/40/31"},
       1,
       1},
      {"96",
       [&] { return CCstMessage_96(d(), lib, nullptr).ShowFor("Owner"); },
       {48, u"C4095", u"L4096 Owner=31"},
       1,
       1},
      {"48", [&] { return CCstMessage_48(d(), lib, nullptr).Show(); }, {48, u"C4069", u"L4070 1/21/10/30"}, 1, 1},
      {"01 with range",
       [&] { return CCstMessage_01(d(), lib, nullptr).ShowFor(u"Copies\n[1\uFF5E999]", u"1", u"999"); },
       {48, u"C4030", u"L4031 Copies /1/999"},
       1,
       1},
      {"01 plain",
       [&] { return CCstMessage_01(d(), lib, nullptr).ShowFor(u"a\nb\nc", u"1", u"9"); },
       {48, u"C4030", u"L4031 a b\nc/1/9"},
       1,
       1},
      {"07 null user",
       [&] { return int{CCstMessage_07_forNullUserID(d(), lib, nullptr).ShowFor("Duplex", "LongEdge")}; },
       {48, u"C4011", u"L4012 Duplex=Long|User ID=L4040"},
       6,
       1},
      {"42 null mailbox",
       [&] { return int{CCstMessage_42_forNullMailboxNumber(d(), lib, nullptr).ShowFor("Duplex", "LongEdge")}; },
       {48, u"C4038", u"L4039 Duplex=Long|Mailbox=L4041"},
       2,
       0},
      {"42 null document",
       [&] { return int{CCstMessage_42_forNullDocName(d(), lib, nullptr).ShowFor(4015, "Owner")}; },
       {48, u"C4038", u"L4039 L4015=Owner|Document=L4042"},
       1,
       1},
      {"25",
       [&] {
         return CCstMessage_25(d(), lib, nullptr).ShowForDefault("Duplex", "LongEdge", {{"Staple", "On"}});
       },
       {48, u"C4129", u"L4132 Duplex=Long|Staple=Yes"},
       2,
       2},
      {"26",
       [&] {
         return CCstMessage_26(d(), lib, nullptr).ShowFor("Duplex", "LongEdge", {{"Staple", "On"}});
       },
       {48, u"C4133", u"L4134 Duplex=Long|Staple=Yes"},
       1,
       1},
      {"34",
       [&] {
         return CCstMessage_34(d(), lib, nullptr).ShowFor({{"Staple", "On"}, {"Nothing", "X"}});
       },
       {48, u"C4135", u"L4136|Staple=Yes"},
       1,
       1},
      {"35",
       [&] {
         // The pair is shown by its display names, so the keyword None reads "Off".
         return CCstMessage_35(d(), lib, nullptr).ShowFor({{"Duplex", "None"}});
       },
       {48, u"C4137", u"L4138|Duplex=Off"},
       1,
       1},
      {"59",
       [&] {
         return int{CCstMessage_59(d(), lib, nullptr, "Owner", u"t").ShowForItem({{"Staple", "On"}})};
       },
       {65, u"C4139", u"L4140 Owner=t|Staple=YesL4141 t"},
       2,
       0},
      {"60 on cancel",
       [&] {
         // Takes the same arguments as 59 but has no closing line, uses style 48 and accepts
         // whatever the 2 would mean elsewhere.
         return int{CCstMessage_60(d(), lib, nullptr, "Owner", u"t").ShowForItem({{"Staple", "On"}})};
       },
       {48, u"C4142", u"L4143 Owner=t|Staple=Yes"},
       2,
       1},
      {"61 on cancel",
       [&] { return int{CCstMessage_61(d(), lib, nullptr, "Owner", u"t").ShowForItem({})}; },
       {48, u"C4146", u"L4147 Owner=t"},
       2,
       1},
      {"99",
       [&] { return int{CCstMessage_99(d(), lib, nullptr).ShowConflict("", "", {})}; },
       {65, u"C4079", u"L4080 40"},
       1,
       1},
      {"100 sets Off",
       [&] { return int{CCstMessage_100(d(), lib, nullptr).ShowConflict("ShareCustomForm", "Off", {})}; },
       {48, u"C4081", u"L4082 12"},
       2,
       1},
      {"100 other request",
       [&] { return int{CCstMessage_100(d(), lib, nullptr).ShowConflict("Duplex", "Off", {})}; },
       {48, u"C4081", u"L4082 40"},
       1,
       1},
  };
  for (const Case& c : cases) {
    // Without clearing, the boxes of earlier rows would break the count of one below.
    plat::ClearMessageBoxes();
    plat::QueueMessageBoxAnswers({c.answer});
    EXPECT_EQ(c.show(), c.result) << c.name;
    const std::vector<Box> boxes = Boxes();
    // An ASSERT, because boxes[0] is read next and would not exist if the message had shown
    // nothing.
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0], c.box) << c.name;
  }
}

TEST_F(NumberedMessages, TheLocalLimitFollowsTheCurrentSharing) {
  // Sharing is On by default, so it must be switched off first; otherwise the Duplex request below
  // would print 40.
  ASSERT_EQ(setup_.cst.manager->SetOptionString("ShareCustomForm", "Off"), S_OK);
  // A request for another feature leaves the current setting to decide: Off, so 12.
  EXPECT_TRUE(CCstMessage_100(d(), lib, nullptr).ShowConflict("Duplex", "LongEdge", {}));
  // A request for ShareCustomForm itself counts before the current setting: On is asked for while
  // Off is still set, and the text says 40.
  EXPECT_TRUE(CCstMessage_100(d(), lib, nullptr).ShowConflict("ShareCustomForm", "On", {}));
  const std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"L4082 12");
  EXPECT_EQ(boxes[1].text, u"L4082 40");
}

TEST_F(NumberedMessages, RequestsWithoutDisplayShowNothing) {
  // A conflict that could be displayed does not help: if the request has no display text, no box
  // opens. The messages that return a button give 0, which none of the queued answers uses, and
  // the bool ones give false.
  EXPECT_EQ(CCstMessage_25(d(), lib, nullptr).ShowForDefault("Nothing", "X", {{"Staple", "On"}}), 0);
  EXPECT_EQ(CCstMessage_26(d(), lib, nullptr).ShowFor("Nothing", "X", {}), 0);
  EXPECT_FALSE(CCstMessage_07_forNullUserID(d(), lib, nullptr).ShowFor("Nothing", "X"));
  EXPECT_FALSE(CCstMessage_42_forNullMailboxNumber(d(), lib, nullptr).ShowFor("Nothing", "X"));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(NumberedMessages, TheChangeConfirmationListsTheOtherChanges) {
  // The style is passed in by the caller here, and the box must carry exactly this 68.
  CCstMessage_118 message(d(), lib, nullptr, 68);
  plat::QueueMessageBoxAnswers({7});
  // Duplex is the request, so its pair among the changes is not listed. The answer 7 (No) becomes
  // false.
  EXPECT_FALSE(message.ShowFor("Duplex", "LongEdge", {{"Staple", "On"}}, {{"Duplex", "LongEdge"}, {"Staple", "On"}}));
  const std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].style, 68u);
  EXPECT_EQ(boxes[0].caption, u"C4170");
  // Only the beginning is compared, which leaves open what may follow the listed change.
  EXPECT_TRUE(boxes[0].text.starts_with(u"L4171|Staple=Yes"));
}

}  // namespace
