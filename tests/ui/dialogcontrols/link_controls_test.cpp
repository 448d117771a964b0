// The links out of the sheet: the printer's web page, the bidirectional-link
// picture on the window model's clock, the maker's logo and the button that
// loads stored favourites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/user_registry.h"
#include "platform/memory.h"
#include "platform/shell.h"
#include "platform/spooler.h"
#include "platform/timeapi.h"
#include "platform/window.h"
#include "support/forms_printer_util.h"
#include "tests/ui/controls/controls_fixture.h"
#include "ui/dialogcontrols/dialog_controls.h"
#include "ui/shell/sheet/bidi_exe.h"

namespace {

// The refresh message that the picture posts to the dialog when its link state changes;
// RefreshesPosted counts it.
constexpr UINT kRefresh = WM_APP + 1;

// The window's own visibility (the test dialog itself is not shown).
bool Shown(HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// The control fakes on an installed printer, whose per-user key holds the
// link value and the favourites.
class PrinterDataMgr : public qvtest::FakeDataMgr {
 public:
  HANDLE GetPrinterHandle() override { return printer; }
  HANDLE printer = nullptr;
};

class Links : public qvtest::ControlsTestOf<PrinterDataMgr> {
 protected:
  void SetUp() override {
    qvtest::ControlsTestOf<PrinterDataMgr>::SetUp();
    data.printer = qvtest::InstallSamplePrinter();
    ASSERT_NE(data.printer, nullptr);
    data.features["BidiLink"].options = {{"On", u"On"}};
    data.layout["BMP_T003_BidiLink"] = qvtest::FakeItem(21, "BidiLink", 10);
    plat::ClearMessageLogs();
  }
  void TearDown() override {
    ClosePrinter(data.printer);
    qvtest::ControlsTestOf<PrinterDataMgr>::TearDown();
  }
  // Counts from SetUp on and not from the last call, so the tests expect running totals.
  int RefreshesPosted() {
    int count = 0;
    for (const plat::LoggedMessage& logged : plat::MessageLog(dialog)) count += logged.message == kRefresh;
    return count;
  }
  // The clock moves by one period and the due timer fires.
  void Tick() {
    // The timer only becomes due here; its message is handled when the queue is pumped, so the
    // order matters.
    plat::AdvanceClock(Qvpf::CActionBitmap_BidiLink::kPollPeriod);
    plat::PumpMessages();
  }
  // Writes the per-user value that the picture polls. A failed ASSERT leaves only this helper, and
  // the test body goes on.
  void SetLink(DWORD value) { ASSERT_TRUE(Qvpf::SetUserRegDword(data.printer, u"Printer Bidi", u"BidiLink", value)); }
};

// A web-page button whose device answers with the given address.
class AnsweringButton : public Qvpf::CButton_PrinterStatus {
 public:
  using CButton_PrinterStatus::CButton_PrinterStatus;
  // Fills the address even when it reports failure, so a button that ignored the result and looked
  // only at the text would open a page and fail the test.
  bool QueryNetworkAddress(std::string& out) override {
    out = address;
    return answers;
  }
  std::string address;
  bool answers = true;
};

TEST(PrinterWebPage, OnlyAddressesAndHostNamesBecomeAWebAddress) {
  struct Case {
    const char* address;
    const char16_t* expected;
  };
  const Case cases[] = {
      {"192.0.2.7", u"http://192.0.2.7/"},
      {"fe80::1", u"http://[fe80::1]/"},
      {"printer.example.net", u"http://printer.example.net/"},
      {"a b/c", u""},
      {"192.0.2.7/evil?x=1", u""},
      {"[fe80::1]", u""},
      {"999.1.1.1", u""},
      {"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(Qvpf::PrinterWebPageAddress(c.address), c.expected);
  }
}

// Each case makes its own button on item 50 and hands it the click as a command message. The click
// counts as handled (1) and the focus ends on the button whether or not a page opens.
TEST_F(Links, TheWebPageButtonOpensTheDevicesPageOrNothing) {
  data.features["InvokeEWS"].options = {{"On", u"Web page"}};
  data.layout["BTN_T003_InvokeEWS"] = qvtest::FakeItem(14, "InvokeEWS", 50);
  struct Case {
    const char* address;
    bool answers;
    const char16_t* opened;  // null: nothing
  };
  const Case cases[] = {
      {"192.0.2.7", true, u"http://192.0.2.7/"},
      {"fe80::1", true, u"http://[fe80::1]/"},
      {"a b/c", true, nullptr},
      {"192.0.2.7", false, nullptr},  // no address from the device
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // The log of opened pages grows through the loop, so each case looks only at the calls past
    // this mark.
    const std::size_t before = plat::ShellExecuteCalls().size();
    AnsweringButton button(&owner, &data, dialog, "BTN_T003_InvokeEWS", "TAB_T003_PaperOutput");
    button.address = c.address;
    button.answers = c.answers;
    ASSERT_TRUE(button.Initialize(nullptr));
    Qvpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(50, BN_CLICKED), 0, dialog);
    EXPECT_EQ(button.OnCommand(click), 1);
    auto calls = plat::ShellExecuteCalls();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
    if (!c.opened) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].verb, u"open");
      EXPECT_EQ(calls[0].file, c.opened);
      EXPECT_EQ(calls[0].show, SW_SHOW);
    }
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 50));
  }
}

// The stored value says linked, so it is the setting Off that keeps the picture hidden: no timer
// is set, a full period posts no refresh, and Update does not show the window either.
TEST_F(Links, WithoutBidirectionalCommunicationThePictureNeverPollsAndStaysHidden) {
  data.settings["BiDirectionalCommunication"] = "Off";
  SetLink(1);
  Qvpf::CActionBitmap_BidiLink picture(&owner, &data, dialog, "BMP_T003_BidiLink");
  picture.Initialize(nullptr);
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  picture.OnInitDialog(init);
  EXPECT_FALSE(picture.IsPolling());
  EXPECT_EQ(plat::TimerPeriod(GetDlgItem(dialog, 10), 1), 0u);
  Tick();
  picture.Update(init);
  EXPECT_FALSE(Shown(GetDlgItem(dialog, 10)));
  EXPECT_EQ(RefreshesPosted(), 0);
}

// Polling and showing are separate steps: a tick reads the value and posts a refresh if it has
// changed, and Update then shows or hides the window by the state read. The totals therefore run
// 1, 1, 2 over the three ticks.
TEST_F(Links, ThePictureFollowsTheLinkValueAndRefreshesOnlyOnAChange) {
  data.settings["BiDirectionalCommunication"] = "On";
  Qvpf::CActionBitmap_BidiLink picture(&owner, &data, dialog, "BMP_T003_BidiLink");
  picture.Initialize(nullptr);
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  picture.OnInitDialog(init);
  HWND window = GetDlgItem(dialog, 10);
  EXPECT_TRUE(picture.IsPolling());
  EXPECT_EQ(plat::TimerPeriod(window, 1), 5000u);
  EXPECT_FALSE(Shown(window));  // nothing read yet

  // Linked: shown at the next tick, with one refresh.
  SetLink(1);
  Tick();
  EXPECT_EQ(picture.GetLinkState(), 1u);
  EXPECT_EQ(RefreshesPosted(), 1);
  picture.Update(init);
  EXPECT_TRUE(Shown(window));
  EXPECT_TRUE(IsWindowEnabled(window));

  // A tick with no change posts nothing.
  Tick();
  EXPECT_EQ(RefreshesPosted(), 1);

  // Another value hides it again.
  SetLink(2);
  // Not every nonzero value counts as linked: 2 hides and disables the picture.
  Tick();
  EXPECT_EQ(RefreshesPosted(), 2);
  picture.Update(init);
  EXPECT_FALSE(Shown(window));
  EXPECT_FALSE(IsWindowEnabled(window));
}

// The button looks for stored favourites at Update: the first call finds none and dims it, and
// once a value stands under the key of the favourite Draft, the next call enables it. Its own
// handler must report the matching constraint kind.
TEST_F(Links, TheLoadButtonIsDimmedUntilAFavouriteIsStored) {
  data.features["OpenLoadSetting"].options = {{"On", u"Load"}};
  data.layout["BTN_T003_LoadSetting"] = qvtest::FakeItem(14, "OpenLoadSetting", 50);
  Qvpf::CButton_OpenLoadSetting button(&owner, &data, dialog, "BTN_T003_LoadSetting", "TAB_T003_PaperOutput");
  ASSERT_TRUE(button.Initialize(nullptr));
  Qvpf::CMsgInfo refresh(kRefresh, 0, 0, dialog);
  button.Update(refresh);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 50)));
  EXPECT_EQ(button.GetOwnHandler()->GetConstraintKind("OpenLoadSetting"), Qvpf::kConstraintDimout);

  ASSERT_TRUE(Qvpf::SetUserRegString(data.printer, Qvpf::GetFavoriteRegKeyName(u"Draft"), u"PaperSize", u"A4"));
  button.Update(refresh);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 50)));
  EXPECT_EQ(button.GetOwnHandler()->GetConstraintKind("OpenLoadSetting"), Qvpf::kConstraintNone);
}

TEST_F(Links, TheLogoOpensTheMakersPage) {
  data.strings[8311] = u"https://www.example.com/";
  data.features["CorporateLogo"].options = {{"On", u"Logo"}};
  data.layout["BMP_D029_CORPORATELOGO"] = qvtest::FakeItem(21, "CorporateLogo", 11);
  Qvpf::CActionBitmap_Corporation logo(&owner, &data, dialog, "BMP_D029_CORPORATELOGO");
  logo.Initialize(nullptr);
  Qvpf::CMsgInfo click(WM_LBUTTONDOWN, 0, 0, dialog);
  EXPECT_EQ(logo.OnClick(click), 1);
  const auto calls = plat::ShellExecuteCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].verb, u"open");
  EXPECT_EQ(calls[0].file, u"https://www.example.com/");
}

// Windows' own parser takes the line apart again. By its rules backslashes are plain unless a run
// of them meets a quote, so such a run must be doubled and the quote itself escaped: a\"b has to
// be written a\\\"b. The same holds for a run at the end of the name, where the closing quote
// follows.
TEST(StatusProgramArguments, ThePrinterNameComesBackAsOneArgument) {
  const std::u16string names[] = {u"QV Sample C3050", u"Front \"desk\" printer", u"\\\\server\\queue\\", u"a\\\"b",
                                  u"trailing\\\\"};
  for (const std::u16string& name : names) {
    // The -u after the name exposes an undoubled final backslash: it would turn the closing quote
    // into text, pull -u into the name and change the count of 3.
    const std::u16string line = u"qvbidi.exe " + Qvpf::QuoteCommandLineArgument(name) + u" -u";
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(arguments, nullptr);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::u16string(arguments[1]), name);
    EXPECT_EQ(std::u16string(arguments[2]), u"-u");
    LocalFree(arguments);
  }
  // A plain name is quoted as before.
  EXPECT_EQ(Qvpf::QuoteCommandLineArgument(u"QV Sample C3050"), u"\"QV Sample C3050\"");
}

}  // namespace
