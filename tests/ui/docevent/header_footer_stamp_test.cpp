/*
 * Covers header and footer stamps from text formatting up to the drawn page. The plain tests call
 * the formatter and the lookups for codes, date and user name alone; the fixture tests run a
 * document through the event handler. There, settings become a record sent in the render data at
 * the document's start, and a page turns the rendering side's record, or the job's own items
 * without one, into texts GDI records. System profile, clock and registry are shared state, set
 * before the calls that read them.
 */
#include "ui/docevent/header_footer_stamp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/timeapi.h"
#include "ui/docevent/doc_event_fixture.h"
#include "ui/docevent/doc_event_pcl.h"
#include "ui/docevent/render_send_data.h"

namespace {

using Qvpf::FormatArgument;
using qvtest::DocEventPick;
using qvtest::FeatureText;

TEST(FormatWideText, ConvertsByArgumentNumber) {
  struct Case {
    const char16_t* pattern;
    std::vector<FormatArgument> arguments;
    // A result has to stay shorter than this. The dates are 10 characters in 11; "abc" plus
    // "efghi" would make 8 in 6, so that piece is skipped and "d" still fits, giving 4.
    std::size_t capacity;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"%2s/%3s/%1d", {2024, u"05", u"31"}, 11, u"05/31/2024"},
      {u"%3s/%2s/%1d", {2024, u"05", u"31"}, 11, u"31/05/2024"},
      {u"%1d/%2s/%3s", {2024, u"05", u"31"}, 11, u"2024/05/31"},
      {u"Page %d", {7}, 20, u"Page 7"},
      // Upper case takes its argument and prints nothing; the next plain one
      // takes the following argument.
      {u"%S%d", {u"x", 5}, 20, u"5"},
      {u"100%% %", {}, 20, u"100% %"},
      // An argument number past the conversions prints the pattern's text.
      {u"[%3s]", {u"a", u"b", u"c"}, 20, u"[%3s]"},
      // A piece that would reach the capacity is left out, later ones go on.
      {u"abc%sd", {u"efghi"}, 6, u"abcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.pattern));
    EXPECT_EQ(Qvpf::FormatWideText(c.capacity, c.pattern, c.arguments), c.expected);
  }
  // Only the first 19 pieces convert: the rest of the pattern is text.
  std::u16string pattern;
  std::vector<FormatArgument> numbers;
  for (int i = 0; i < 21; ++i) {
    pattern += u"%d";
    // Each argument prints a single digit, so the expected text counts the conversions: 19 digits,
    // 0 to 9 and 0 to 8, then the last two "%d" left as they are with their arguments unused.
    numbers.emplace_back(i % 10);
  }
  EXPECT_EQ(Qvpf::FormatWideText(100, pattern, numbers), u"0123456789012345678%d%d");
}

// A given pattern is used only if it is short enough and has exactly one integer conversion;
// otherwise "Page %d" replaces it. "Seite %d" and "%d of %d" both have 8 characters, so the second
// is refused for its two conversions and not for its length.
TEST(HeaderFooterPageNumber, ThePatternServesWhenItFitsAndFormatsOneInteger) {
  EXPECT_EQ(Qvpf::PageNumberPattern(u"Seite %d"), u"Seite %d");
  EXPECT_EQ(Qvpf::PageNumberPattern(u"- %1d -"), u"- %1d -");
  EXPECT_EQ(Qvpf::PageNumberPattern(u"Page no %d"), u"Page %d");  // 10 characters
  EXPECT_EQ(Qvpf::PageNumberPattern(u"%s"), u"Page %d");
  EXPECT_EQ(Qvpf::PageNumberPattern(u"%d of %d"), u"Page %d");
  EXPECT_EQ(Qvpf::PageNumberPattern(u"Page"), u"Page %d");
  EXPECT_EQ(Qvpf::PageNumberPattern(u""), u"Page %d");
}

TEST(HeaderFooterCodes, PositionsAccountModesAndColours) {
  EXPECT_EQ(Qvpf::GetOptionCode("RightBottom"), 0x303);
  EXPECT_EQ(Qvpf::GetOptionCode("Top"), 0x201);
  EXPECT_EQ(Qvpf::GetOptionCode("User"), 1);
  EXPECT_EQ(Qvpf::GetOptionCode("OwnerNameForAllUser"), 7);
  EXPECT_FALSE(Qvpf::GetOptionCode("Center").has_value());
}

TEST(HeaderFooterDate, FollowsTheLocalesOrderAndPadsTheTime) {
  // The members run year, month, day of the week, day, so the second 5 is Friday and 31 is the day
  // printed.
  const SYSTEMTIME may31{2024, 5, 5, 31, 9, 5, 0, 0};
  plat::SystemProfile profile = plat::GetSystemProfile();
  // Order 5 is none of 0 to 2 and falls back to year first, as order 2 does.
  const std::pair<int, const char16_t*> orders[] = {
      {0, u"05/31/2024"}, {1, u"31/05/2024"}, {2, u"2024/05/31"}, {5, u"2024/05/31"}};
  for (const auto& [order, expected] : orders) {
    profile.date_order = order;
    plat::SetSystemProfile(profile);
    EXPECT_EQ(Qvpf::FormatHeaderFooterDate(may31), expected) << order;
  }
  EXPECT_EQ(Qvpf::FormatHeaderFooterTime(may31), u"09:05");
}

// A null name creates the key but writes no value and removes none, so the case without a name has
// to come before one that stores a name. The helper returns void because ASSERT macros need that;
// a failure ends the helper, not the calling test.
void SetWinlogonUser(const std::u16string* name) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (name)
    RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name->c_str()),
                   static_cast<DWORD>((name->size() + 1) * 2));
  RegCloseKey(key);
}

TEST(HeaderFooterUser, SystemTakesWinlogonsDefaultAndBlanksBecomeUnknownUser) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.user_name = u"alice";
  plat::SetSystemProfile(profile);
  std::u16string name;
  EXPECT_TRUE(Qvpf::GetUserNameOrDefault(name));
  EXPECT_EQ(name, u"alice");
  profile.user_name = u"SYSTEM";
  plat::SetSystemProfile(profile);
  SetWinlogonUser(nullptr);
  EXPECT_FALSE(Qvpf::GetUserNameOrDefault(name));
  EXPECT_EQ(name, u"UnknownUser");
  const std::u16string admin = u"Admin";
  SetWinlogonUser(&admin);
  EXPECT_TRUE(Qvpf::GetUserNameOrDefault(name));
  EXPECT_EQ(name, u"Admin");
  const std::u16string blanks = u" \u3000 ";
  SetWinlogonUser(&blanks);
  // The result tells whether a name was read, not whether it was usable: blanks, the wide space
  // U+3000 included, still return true though the text is replaced, while the missing value above
  // returned false.
  EXPECT_TRUE(Qvpf::GetUserNameOrDefault(name));
  EXPECT_EQ(name, u"UnknownUser");
}

std::string HeaderFooterFeatures() {
  const std::vector<std::string> places = {"LeftTop", "Top", "RightTop", "LeftBottom", "Bottom", "RightBottom"};
  auto text = [](const std::string& keyword, const std::string& value) {
    return FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*InputType: Text", "*DataType: STR(64)",
                                 "*DefaultOption: \"" + value + "\""});
  };
  std::string out;
  for (const char* item : {"UserID", "DocName", "PageNumber", "Date", "Time"})
    out += DocEventPick(std::string("HF") + item + "ToPrint", {"Off", "On"});
  for (const char* item : {"UserName", "UserID", "DocName", "PageNumber", "Date", "Time"})
    out += DocEventPick(std::string("HF") + item + "Position", places);
  // Pink is offered as an option so that a test can choose a colour that the stamp's colour lookup
  // does not know.
  out += text("HFFont", "Arial") + text("HFFontSize", "10") + DocEventPick("HFFontBold", {"Off", "On"}) +
         DocEventPick("HFFontItalic", {"Off", "On"}) +
         DocEventPick("HFFontColor", {"Black", "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Pink"}) +
         DocEventPick("PageLayout", {"Normal", "Booklet"}) + DocEventPick("MultipleUp", {"None", "2"});
  return out;
}

class HeaderFooterTest : public qvtest::DocEventTest {
 protected:
  void SetUp() override {
    Install(qvtest::DocEventDescription("PCL", HeaderFooterFeatures()));
    // A page at 100 dpi.
    dm()->dmFields |= DM_PRINTQUALITY;
    dm()->dmPrintQuality = 100;
    side->devmode = devmode;
    SYSTEMTIME now{2024, 5, 5, 31, 9, 5, 0, 0};
    plat::SetFixedClock(now);
  }
  // The option in the job's devmode and in the one the rendering side answers.
  void Set(const char* feature, const char* option) {
    // Tests call this before CreateDc, as the handler works on its own copy of the devmode from
    // then on. A separate manager writes the option, since no handler is needed for it.
    Qvpf::CDeviceModelMgr manager;
    Attach(manager);
    ASSERT_EQ(manager.SetOptionInDevmode(dm(), static_cast<DWORD>(devmode.size()), feature, option), S_OK) << feature;
    SetInRenderDevmode(feature, option);
  }
  Qvpf::CDocEventPCLPLW* Pcl() { return dynamic_cast<Qvpf::CDocEventPCLPLW*>(Handler()); }
  // The header/footer record of the render data sent at STARTDOCPOST.
  Qvpf::HeaderFooterRecord SentRecord() {
    Qvpf::HeaderFooterRecord record{};
    std::vector<Qvpf::RenderDataBlock> blocks;
    EXPECT_EQ(side->render_data.size(), 1u);
    if (side->render_data.empty()) return record;
    EXPECT_TRUE(Qvpf::ReadRenderData(side->render_data[0].buffer.data(), side->render_data[0].buffer.size(), blocks));
    for (const auto& block : blocks)
      if (block.tag == 0x2004 && block.data.size() == sizeof record) std::memcpy(&record, block.data.data(), 768);
    return record;
  }
  static std::vector<BYTE> Bytes(const Qvpf::HeaderFooterRecord& record) {
    const auto* p = reinterpret_cast<const BYTE*>(&record);
    return std::vector<BYTE>(p, p + sizeof record);
  }
  static Qvpf::HeaderFooterRecord Unprinted() {
    Qvpf::HeaderFooterRecord record{};
    record.userNamePosition = record.userIdPosition = record.docNamePosition = record.pageNumberPosition =
        record.datePosition = record.timePosition = -1;
    return record;
  }
  // A header/footer page: flag 2 and both areas 800 x 1000.
  static std::vector<BYTE> HeaderPage() {
    Qvpf::PageInfoRecord page{};
    page.flags[2] = 1;
    page.first[2] = page.second[2] = 800;
    page.first[3] = page.second[3] = 1000;
    const auto* p = reinterpret_cast<const BYTE*>(&page);
    return std::vector<BYTE>(p, p + sizeof page);
  }
  // A document whose page gets `record` from the render core; the page's
  // result, with only its escapes and texts kept.
  INT PageWith(const Qvpf::HeaderFooterRecord& record) {
    // The rendering side's answers must be in place before the page asks for them. This method
    // creates the DC itself, so options have to be Set before calling it.
    side->header_footer = Bytes(record);
    side->page_info = HeaderPage();
    CreateDc();
    StartDoc();
    side->log.clear();
    plat::gdi::ClearTextRuns();
    return Page();
  }
  std::vector<std::u16string> Texts() {
    std::vector<std::u16string> texts;
    for (const auto& run : plat::gdi::TextRuns()) texts.push_back(run.text);
    return texts;
  }
  std::vector<int> Codes() {
    std::vector<int> codes;
    for (const auto& e : side->log) codes.push_back(e.code);
    return codes;
  }
};

TEST_F(HeaderFooterTest, TheRenderDataCarriesTheItemsTexts) {
  for (const char* item : {"HFUserNameToPrint", "HFUserIDToPrint", "HFDocNameToPrint", "HFDateToPrint"})
    Set(item, "On");
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.user_name = u"alice";
  profile.date_order = 1;
  plat::SetSystemProfile(profile);
  CreateDc();
  ASSERT_EQ(StartDoc(u"Quarterly report"), 1);
  const Qvpf::HeaderFooterRecord record = SentRecord();
  EXPECT_EQ(record.printFlag, 1);
  EXPECT_EQ(std::u16string(record.userName), u"alice");
  // Without job accounting: login name and computer.
  EXPECT_EQ(std::u16string(record.userId), u"alice\\QVHOST");
  EXPECT_EQ(std::u16string(record.docName), u"Quarterly report");
  EXPECT_EQ(std::u16string(record.date), u"31/05/2024");
  EXPECT_EQ(std::u16string(record.time), u"");
  // The positions are the render core's.
  EXPECT_EQ(record.userNamePosition, 0);
}

// With job accounting the user ID is the owner name the settings choose.
class AccountingHeaderFooterTest : public HeaderFooterTest {
 protected:
  // This replaces the base SetUp without calling it, so neither its 100 dpi nor its fixed clock is
  // set; these tests look only at the user ID. CapSupport_JBA in the description is what brings
  // job accounting in.
  void SetUp() override {
    auto text = [](const std::string& keyword, const std::string& value) {
      return FeatureText(keyword, {"*OEMDataType: OEMDM_MUST", "*InputType: Text", "*DataType: STR(64)",
                                   "*DefaultOption: \"" + value + "\""});
    };
    Install(qvtest::DocEventDescription("PCL",
                                        "*CapSupport_JBA: True\n" + HeaderFooterFeatures() +
                                            DocEventPick("AccountMode", {"Administrator", "User"}) +
                                            DocEventPick("AccountPopup_Admin", {"Off", "On"}) +
                                            DocEventPick("SpecifyJobOwnerName_Admin", {"UseLoginName", "EnterName"}) +
                                            text("JobOwnerName_Popup", "Asked") + text("JobOwnerName_Admin", "")));
    Set("HFUserIDToPrint", "On");
    plat::SystemProfile profile = plat::GetSystemProfile();
    profile.user_name = u"alice";
    plat::SetSystemProfile(profile);
  }
};

// With the popup on, the name comes from JobOwnerName_Popup, whose default is "Asked", and the
// login name alice is passed over.
TEST_F(AccountingHeaderFooterTest, TheUserIdIsThePopupNameTheStoredNameOrTheLoginName) {
  Set("AccountPopup_Admin", "On");
  CreateDc();
  ASSERT_EQ(StartDoc(), 1);
  EXPECT_EQ(std::u16string(SentRecord().userId), u"Asked");
}

// EnterName points at JobOwnerName_Admin, whose default is empty. The fallback is the bare login
// name, without the computer name that is appended when there is no job accounting.
TEST_F(AccountingHeaderFooterTest, AnEmptyStoredNameFallsBackToTheLoginName) {
  Set("SpecifyJobOwnerName_Admin", "EnterName");
  CreateDc();
  ASSERT_EQ(StartDoc(), 1);
  EXPECT_EQ(std::u16string(SentRecord().userId), u"alice");
}

TEST_F(HeaderFooterTest, NothingOnGivesNoPrintFlag) {
  CreateDc();
  ASSERT_EQ(StartDoc(), 1);
  EXPECT_EQ(SentRecord().printFlag, 0);
}

TEST_F(HeaderFooterTest, ItemsAtOnePlaceAreDrawnAsOneStamp) {
  Qvpf::HeaderFooterRecord record = Unprinted();
  record.printFlag = 1;
  record.userNamePosition = 0x303;
  record.userIdPosition = 0x303;  // empty: adds nothing
  record.datePosition = 0x303;
  record.docNamePosition = 0x101;
  std::memcpy(record.userName, u"alice", 12);
  std::memcpy(record.date, u"31/05/2024", 22);
  std::memcpy(record.docName, u"Plan", 10);
  EXPECT_EQ(PageWith(record), 1);
  // Items sharing 0x303 are joined with " : ", and the empty user ID adds no separator of its own.
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"alice : 31/05/2024", u"Plan"}));
  // Header mode around the two stamps, each announced at its place.
  EXPECT_EQ(Codes(), (std::vector<int>{Qvpf::kEscQuery, 0x5001, 0x5006, 0x5008, 0x5004, 0x5004, 0x5008}));
  const auto runs = plat::gdi::TextRuns();
  ASSERT_EQ(runs.size(), 2u);
  // 10 points at 100 dpi.
  EXPECT_EQ(runs[0].font.lfHeight, -14);
  EXPECT_EQ(runs[0].color, RGB(0, 0, 0));
}

TEST_F(HeaderFooterTest, InABookletWithoutNUpTheStampIsDrawnInPlace) {
  Set("PageLayout", "Booklet");
  Set("HFFontColor", "Red");
  Qvpf::HeaderFooterRecord record = Unprinted();
  record.printFlag = 1;
  record.timePosition = 0x101;
  std::memcpy(record.time, u"09:05", 10);
  EXPECT_EQ(PageWith(record), 1);
  // Escape 0x5004, sent once per stamp in the test above, does not appear here: the text is drawn
  // without it.
  EXPECT_EQ(side->Count(0x5004), 0u);
  const auto runs = plat::gdi::TextRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, u"09:05");
  EXPECT_EQ(runs[0].color, RGB(255, 51, 0));
}

TEST_F(HeaderFooterTest, WithoutTheRenderCoresRecordTheJobGivesTheItems) {
  for (const char* item : {"HFUserNameToPrint", "HFPageNumberToPrint", "HFDocNameToPrint"}) Set(item, "On");
  Set("HFUserNamePosition", "RightBottom");
  Set("HFPageNumberPosition", "Bottom");
  Set("HFDocNamePosition", "RightBottom");
  side->page_info = HeaderPage();
  CreateDc();
  StartDoc(u"Minutes");
  // Without the job: no record, the page fails.
  plat::gdi::ClearTextRuns();
  // The rendering side has neither a record nor a job id yet, so there is nothing to build the
  // items from: the page returns -1 and draws no text.
  EXPECT_EQ(Page(), -1);
  EXPECT_TRUE(plat::gdi::TextRuns().empty());
  side->job_id = job_id;
  side->page_number = 3;
  EXPECT_EQ(Page(), 1);
  const std::u16string user = plat::GetSystemProfile().user_name;
  // User name and document name share RightBottom and become one text; the page number at Bottom
  // is its own, made from the side's 3.
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{user + u" : Minutes", u"Page 3"}));
  // Later pages refresh only the page number.
  side->page_number = 4;
  // The log and the text runs are cleared so that the checks see this page alone; the texts would
  // otherwise still list page 3.
  side->log.clear();
  plat::gdi::ClearTextRuns();
  EXPECT_EQ(Page(), 1);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{user + u" : Minutes", u"Page 4"}));
  EXPECT_EQ(side->Count(0x5043), 0u);
}

TEST_F(HeaderFooterTest, TheFontComesFromTheSettingsAtThePrintResolution) {
  CreateDc();
  StartDoc();
  Qvpf::CHeaderFooterStamp& stamp = *Pcl()->header_footer();
  LOGFONTW font;
  DEVMODEW copy = *stamp.devmode;
  // The resolution is changed on a local copy, so the handler's own devmode keeps its 100 dpi. 10
  // * 600 / 72 is 83.3, which gives the -83 below.
  copy.dmPrintQuality = 600;
  stamp.devmode = &copy;
  ASSERT_TRUE(Qvpf::GetHeaderFooterFont(stamp, font));
  EXPECT_EQ(font.lfHeight, -83);
  EXPECT_EQ(std::u16string(font.lfFaceName), u"Arial");
  // An unknown face is no failure: the name is kept as given and the font is filled in with proof
  // quality and character set 0, with bold and italic still applied.
  ASSERT_EQ(Handler()->manager().SetOptionString("HFFont", "No Such Face"), S_OK);
  ASSERT_EQ(Handler()->manager().SetOptionString("HFFontBold", "On"), S_OK);
  ASSERT_EQ(Handler()->manager().SetOptionString("HFFontItalic", "On"), S_OK);
  ASSERT_TRUE(Qvpf::GetHeaderFooterFont(stamp, font));
  EXPECT_EQ(std::u16string(font.lfFaceName), u"No Such Face");
  EXPECT_EQ(font.lfQuality, PROOF_QUALITY);
  EXPECT_EQ(font.lfCharSet, 0);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_EQ(font.lfItalic, 1);
  // A colour outside the table.
  ASSERT_EQ(Handler()->manager().SetOptionString("HFFontColor", "Pink"), S_OK);
  COLORREF color = 1;
  // Pink is a legal option but has no colour value, so the lookup returns false.
  EXPECT_FALSE(Qvpf::GetHeaderFooterColor(&Handler()->manager(), color));
}

}  // namespace
