// The command base: line forms per dialect, line ends, the refusal of values
// that would change a line, the job type and the text-field rules.
#include <gtest/gtest.h>

#include <functional>

#include "support/fake_model.h"
#include "jobheader/pjl_command.h"
#include "platform/profile.h"

namespace Qvpf {
namespace {

// Copies the current profile and changes one field, so the profile's other settings stay as they
// were.
void UseAnsiCodePage(UINT code_page) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page = code_page;
  plat::SetSystemProfile(profile);
}

// A command that writes what the test asks for.
class WriterCommand : public CPJLCommand {
 public:
  using CPJLCommand::CPJLCommand;
  // Receives the command itself, so that a lambda can call its Write functions on the same output
  // string that Make was given.
  std::function<void(WriterCommand&, std::string&)> body;
  void Make(std::string& out) override { body(*this, out); }
};

// Runs one body through Build with a model, job info and command of its own, so no option carries
// over from one call to the next. With utf8 set, the option is in the model before the command is
// constructed.
std::string Write(int dialect, int pdl, std::function<void(WriterCommand&, std::string&)> body, bool utf8 = false) {
  test::FakeModel model;
  if (utf8) model.Set("pfsst_PJLUTF8", "On");
  CJobOwnerInfo info;
  WriterCommand command(&model, &info);
  command.body = std::move(body);
  return command.Build(dialect, pdl);
}

// Dialect 1 takes bare attribute lines such as @ACNA=Doc and no SET lines, dialect 2 takes SET
// lines and no attributes, and dialect 3 takes both, with the attribute wrapped as SET
// JOBATTR="...". An attribute with an empty value still gives a line (@JOAD=), while an empty
// attribute text gives none.
TEST(PjlCommand, LineFormsPerDialect) {
  struct Case {
    const char* name;
    std::function<void(WriterCommand&, std::string&)> body;
    const char* d1;
    const char* d2;
    const char* d3;
  };
  std::vector<Case> cases = {
      {"SET quoted", [](WriterCommand& c, std::string& o) { c.WriteSet(o, "K", "v", true); }, "", "@PJL SET K=\"v\"\n",
       "@PJL SET K=\"v\"\n"},
      {"SET plain", [](WriterCommand& c, std::string& o) { c.WriteSet(o, "K", "v", false); }, "", "@PJL SET K=v\n",
       "@PJL SET K=v\n"},
      {"SET wide", [](WriterCommand& c, std::string& o) { c.WriteSetWide(o, "JOBNAME", u"Report"); }, "",
       "@PJL SET JOBNAME=\"Report\"\n", "@PJL SET JOBNAME=\"Report\"\n"},
      {"job attribute", [](WriterCommand& c, std::string& o) { c.WriteJobAttr(o, "ACNA", "Doc"); }, "@ACNA=Doc\n", "",
       "@PJL SET JOBATTR=\"@ACNA=Doc\"\n"},
      {"empty job attribute", [](WriterCommand& c, std::string& o) { c.WriteJobAttr(o, "JOAD", ""); }, "@JOAD=\n", "",
       "@PJL SET JOBATTR=\"@JOAD=\"\n"},
      {"wide job attribute", [](WriterCommand& c, std::string& o) { c.WriteJobAttrWide(o, "CNAM", u"Host"); },
       "@CNAM=Host\n", "", "@PJL SET JOBATTR=\"@CNAM=Host\"\n"},
      {"attribute text", [](WriterCommand& c, std::string& o) { c.WriteJobAttrText(o, "@HOAD=1"); }, "@HOAD=1\n", "",
       "@PJL SET JOBATTR=\"@HOAD=1\"\n"},
      {"empty attribute text", [](WriterCommand& c, std::string& o) { c.WriteJobAttrText(o, ""); }, "", "", ""},
  };
  for (auto& c : cases) {
    EXPECT_EQ(Write(1, kPdlPcl, c.body), c.d1) << c.name;
    EXPECT_EQ(Write(2, kPdlPcl, c.body), c.d2) << c.name;
    EXPECT_EQ(Write(3, kPdlPcl, c.body), c.d3) << c.name;
  }
  // The PDL kind decides the line end: the same SET line ends in CR LF for PostScript and in a
  // lone LF for PCL and PLW.
  EXPECT_EQ(Write(3, kPdlPostScript, cases[0].body), "@PJL SET K=\"v\"\r\n");
  EXPECT_EQ(Write(3, kPdlPlw, cases[0].body), "@PJL SET K=\"v\"\n");
}

// A refused value drops its whole line; nothing is escaped or trimmed. Control characters, ESC and
// DEL are refused, while a quote matters only where the value stands between quotes. So a"b passes
// in a plain SET but not in a job attribute, because dialect 3 puts attributes inside
// JOBATTR="...". Bytes from 0x80 up must pass, since double-byte characters are made of them.
TEST(PjlCommand, ValuesThatWouldChangeTheLineAreLeftOut) {
  struct Case {
    const char* name;
    std::function<void(WriterCommand&, std::string&)> body;
    const char* expected;
  };
  std::vector<Case> cases = {
      {"LF in a SET value",
       [](WriterCommand& c, std::string& o) { c.WriteSet(o, "USERNAME", "bob\n@PJL SET X=1", true); }, ""},
      {"quote in a quoted SET", [](WriterCommand& c, std::string& o) { c.WriteSet(o, "K", "a\"b", true); }, ""},
      {"quote in a plain SET is kept", [](WriterCommand& c, std::string& o) { c.WriteSet(o, "K", "a\"b", false); },
       "@PJL SET K=a\"b\n"},
      {"quote in a JOBATTR line", [](WriterCommand& c, std::string& o) { c.WriteJobAttrWide(o, "ACNA", u"a\"b"); }, ""},
      {"ESC in a job attribute",
       [](WriterCommand& c, std::string& o) {
         // The literal is split because a hex escape takes in every hex digit that follows:
         // written as one piece, \x1Bb would be read as the single value 0x1BB.
         c.WriteJobAttr(o, "ACNA",
                        "a\x1B"
                        "b");
       },
       ""},
      {"DEL", [](WriterCommand& c, std::string& o) { c.WriteJobAttr(o, "ACNA", "a\x7F"); }, ""},
      {"high bytes kept", [](WriterCommand& c, std::string& o) { c.WriteJobAttr(o, "ACNA", "\x81\x40\xE9"); },
       "@PJL SET JOBATTR=\"@ACNA=\x81\x40\xE9\"\n"},
  };
  for (auto& c : cases) EXPECT_EQ(Write(3, kPdlPcl, c.body), c.expected) << c.name;
}

// A character that the code page lacks costs only itself, not the line. In 1252 the accented e is
// the byte E9 and U+65E5 becomes a question mark; in UTF-8 mode they are written as C3 A9 and E6
// 97 A5.
TEST(PjlCommand, WideValuesInAnsiOrUtf8) {
  auto body = [](WriterCommand& c, std::string& o) { c.WriteJobAttrWide(o, "ACNA", u"caf\u00E9\u65E5"); };
  EXPECT_EQ(Write(3, kPdlPcl, body), "@PJL SET JOBATTR=\"@ACNA=caf\xE9?\"\n");
  EXPECT_EQ(Write(3, kPdlPcl, body, true), "@PJL SET JOBATTR=\"@ACNA=caf\xC3\xA9\xE6\x97\xA5\"\n");
}

// The match is case-sensitive and falls back to 0: "form" is not "Form", so it gives the type of a
// normal print.
TEST(PjlCommand, JobTypeFromEntry17) {
  const std::pair<const char*, int> cases[] = {{"NormalPrint", 0},  {"SecurePrint", 1}, {"SamplePrint", 2},
                                               {"DelayedPrint", 3}, {"Fax", 4},         {"SaveToMailBox", 5},
                                               {"Form", 6},         {"form", 0}};
  for (const auto& [text, type] : cases) {
    CJobOwnerInfo info;
    info.SetString(kJoiJobType, text);
    CPJLCommand command(nullptr, &info);
    EXPECT_EQ(command.GetJobType(), type) << text;
  }
  // Without job info the type is 0 as well, so a caller cannot tell a missing entry from
  // NormalPrint by the number.
  CPJLCommand unset(nullptr, nullptr);
  EXPECT_EQ(unset.GetJobType(), 0);
}

// CheckTextField may shorten the text it is given, and lengths count bytes of the code page. A
// document name is cut and accepted, while a host name over its limit is refused with
// kCheckTooLong.
TEST(PjlCommand, TextFieldRulesInTheAnsiCodePage) {
  UseAnsiCodePage(932);
  CPJLCommand command(nullptr, nullptr);
  // 63 single bytes, then a kanji whose lead byte is the 64th byte.
  std::u16string text = std::u16string(63, u'a') + u"\u65E5" + u"bbbbb";
  int code = -1;
  // The kanji takes bytes 64 and 65. A cut after 64 bytes would leave its lead byte alone, so the
  // whole character goes and 63 letters remain.
  ASSERT_TRUE(command.CheckTextField(kFieldDocName, text, code));
  EXPECT_EQ(text, std::u16string(63, u'a'));
  // U+3000 is the ideographic space, the bytes 81 40 in code page 932. A job owner made only of
  // such blanks is refused as if it held a bad character.
  std::u16string blanks = u"\u3000\u3000";
  EXPECT_FALSE(command.CheckTextField(kFieldJobOwner, blanks, code));
  EXPECT_EQ(code, kCheckBadCharacter);
  std::u16string empty;
  EXPECT_FALSE(command.CheckTextField(kFieldHostName, empty, code));
  // The new limit belongs to this command object and acts on its later checks: "hostname" has 8
  // bytes against 4. Field number 5 is not accepted, so the second call returns false.
  EXPECT_TRUE(command.SetTextFieldLimit(kFieldHostName, 4));
  EXPECT_FALSE(command.SetTextFieldLimit(5, 4));
  std::u16string host = u"hostname";
  EXPECT_FALSE(command.CheckTextField(kFieldHostName, host, code));
  EXPECT_EQ(code, kCheckTooLong);
}

// UTF-8 mode keeps the blank test and the control character test, but a host name of 40 letters
// passes because its length is not looked at.
TEST(PjlCommand, TextFieldRulesInUtf8Mode) {
  test::FakeModel model;
  model.Set("pfsst_PJLUTF8", "On");
  CPJLCommand command(&model, nullptr);
  int code = -1;
  std::u16string blanks = u"\u3000\u3000";
  EXPECT_FALSE(command.CheckTextField(kFieldJobOwner, blanks, code));
  EXPECT_EQ(code, kCheckBadCharacter);
  // No length test without the cut or strict flag.
  std::u16string host(40, u'h');
  EXPECT_TRUE(command.CheckTextField(kFieldHostName, host, code));
  std::u16string empty;
  EXPECT_FALSE(command.CheckTextField(kFieldHostName, empty, code));
  EXPECT_EQ(code, kCheckEmpty);
  std::u16string tab = u"a\tb";
  EXPECT_FALSE(command.CheckTextField(kFieldHostName, tab, code));
  EXPECT_EQ(code, kCheckBadCharacter);
}

// The test needs 1252 as the ANSI code page when it starts. Code page 932 does contain this
// Cyrillic letter, so the refusal would not come about there. Unlike WriteJobAttrWide, which
// writes a question mark for such a character, the check turns the whole text down.
TEST(PjlCommand, HostNameNeedingADefaultCharacter) {
  const std::u16string name = u"h\u0416st";  // Cyrillic, not in code page 1252
  CPJLCommand ansi(nullptr, nullptr);
  std::u16string text = name;
  int code = 0;
  EXPECT_FALSE(ansi.CheckTextField(kFieldHostName, text, code));
  EXPECT_EQ(code, kCheckBadCharacter);
  test::FakeModel model;
  model.Set("pfsst_PJLUTF8", "On");
  CPJLCommand utf8(&model, nullptr);
  // CheckTextField can change its argument, so the second check starts from the untouched name.
  text = name;
  EXPECT_TRUE(utf8.CheckTextField(kFieldHostName, text, code));
}

// Covers the byte-level check with its flags, an inclusive length range and the code page. A cut
// must not end on a lead byte: "ab\x81\x40" cut to 3 bytes ends in 0x81, so in 932 that byte goes
// too and "ab" stays, while 1252 keeps all three. A lone lead byte is removed even when the text
// is within the limit, as "\x81" with a maximum of 1 shows.
TEST(PjlCommand, CheckAnsiTextCases) {
  struct Case {
    std::string text;
    DWORD flags;
    // Both limits count bytes and are inclusive: with a maximum of 4, "abcd" passes and "abcdef"
    // does not.
    WORD minimum, maximum;
    bool result;
    int code;
    // The text is edited in place, so its state after the call is part of the result. In the rows
    // that fail for length or a bad character it stays unchanged.
    std::string after;
    UINT code_page = 932;
  };
  const Case cases[] = {
      {"", 0xE000F, 0, 64, false, 0, ""},
      {"abcdef", 0x10000, 0, 4, false, kCheckTooLong, "abcdef"},
      {"abcd", 0x10000, 0, 4, true, 0, "abcd"},
      {"abcdef", 0x0, 0, 4, false, kCheckTooLong, "abcdef"},
      {"ab", 0x0, 3, 4, false, kCheckTooShort, "ab"},
      {"  \x81\x40", 0x4000F, 0, 8, false, kCheckBadCharacter, "  \x81\x40"},
      {"  \x81\x40", 0x40000, 0, 8, true, 0, "  \x81\x40"},  // no low flag bit: no blank test
      {"  \x81\x40", 0x4001F, 0, 8, true, 0, "  \x81\x40"},  // single-byte classes: 0x81 is no blank
      {"ab\x81\x40", 0x20008, 0, 3, true, 0, "ab"},
      {"\x81", 0x20008, 0, 1, false, 0, ""},
      {"Caf\xE9", 0x20008, 0, 4, true, 0, "Caf"},  // 0xE9 leads a double-byte character in 932
      // A single-byte code page has no lead bytes: nothing more is cut.
      {"Caf\xE9", 0x20008, 0, 4, true, 0, "Caf\xE9", 1252},
      {"ab\x81\x40", 0x20008, 0, 3, true, 0, "ab\x81", 1252},
      {"\x8A", 0x20008, 0, 1, true, 0, "\x8A", 1252},  // \u0160
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    // Starting from -1 shows that the call sets the code on success too. A false result can also
    // come with code 0, as it does for an empty text and for one that the cut leaves empty.
    int code = -1;
    EXPECT_EQ(CheckAnsiText(text, c.flags, c.minimum, c.maximum, code, c.code_page), c.result) << c.text;
    EXPECT_EQ(code, c.code) << c.text;
    EXPECT_EQ(text, c.after) << c.text;
  }
}

}  // namespace
}  // namespace Qvpf
