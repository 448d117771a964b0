// The about box: the texts it composes (model and language, version words
// from the version resource, product and comment, legal notices with the
// core driver's line, the log switch by state and time zone), the switch read
// from the printer's enabler file, and the dialog on the sample printer with
// its web-site button.
#include "ui/dialogs/about_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/spooler.h"
#include "platform/timeapi.h"
#include "platform/user.h"
#include "settings/data_mgr.h"
#include "settings/log_enabler.h"
#include "support/installed_manager_util.h"
#include "support/version_block.h"
#include "tests/ui/shell/command_fakes.h"
#include "tests/ui/shell/sample_ui.h"
#include "ui/dialogcontrols/about_controls.h"
#include "ui/dialogs/feature_dialogs.h"
#include "ui/shell/commands/dsp_creator.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace {

// The settings, strings and description globals the texts read.
class AboutData : public qvtest::CommandDataMgr {
 public:
  // A missing attribute fails and leaves `value` untouched, while one set to an empty string
  // succeeds. The product text test needs both cases.
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& value) override {
    auto it = globals.find(attribute);
    if (it == globals.end()) return E_FAIL;
    value = it->second;
    return S_OK;
  }
  HANDLE GetPrinterHandle() override { return printer; }
  std::map<std::string, std::string> globals;
  // Null unless a test sets it. The handle is only borrowed: the test that opened the printer
  // closes it.
  HANDLE printer = nullptr;
};

// Fills the settings and the string table but no description globals, so a test that needs a model
// name or product id adds it, and the others see it as missing.
void Prepare(AboutData& data, const std::string& pdl, const std::string& oem = "QV") {
  data.options["PDLKind"] = pdl;
  data.options["pfsst_OEM"] = oem;
  // The 8303 format takes four version words, a text and a number. "Core " and "Product: " end in
  // a blank because the value is put right behind them.
  data.strings = {{8303, u"v%d.%d.%d.%d %s [%d]"},
                  {8305, u"UI"},
                  {8307, u"Driver"},
                  {8308, u"x64"},
                  {8309, u"Core "},
                  {26305, u"build"},
                  {26306, u"Product: "},
                  {8311, u"https://maker.example/"}};
}

// A resource file with a version resource, at a Windows path.
std::u16string WriteVersionFile(const std::u16string& path, DWORD ms, DWORD ls, const std::u16string& product,
                                const std::u16string& notice) {
  plat::ResourceFile file;
  // Type 16 with name 1 is where Windows keeps a module's version resource (RT_VERSION), so the
  // version functions find it there. The words are packed in pairs: 0x00020003 and 0x00040005
  // stand for 2.3.4.5.
  file.AddResource(plat::ResourceId(16), plat::ResourceId(1),
                   qvtest::VersionResource(ms, ls, {{u"ProductVersion", product}, {u"LegalCopyRight", notice}}));
  EXPECT_TRUE(file.WriteToWindowsPath(path));
  return path;
}

TEST(AboutTexts, ModelNameCarriesTheLanguage) {
  const std::pair<const char*, const char16_t*> cases[] = {
      {"PCL", u"QV C3050 PCL"}, {"PS", u"QV C3050 PS"}, {"PLW", u"QV C3050"}};
  for (const auto& [pdl, expected] : cases) {
    SCOPED_TRACE(pdl);
    // A fresh object per case keeps one language's settings from reaching the next.
    AboutData data;
    Prepare(data, pdl);
    data.globals["*ModelName:"] = "QV C3050";
    EXPECT_EQ(Qvpf::AboutModelNameText(&data), expected);
  }
  AboutData none;
  Prepare(none, "PCL");
  // Without a model name the language is not added on its own: the text is empty, not " PCL".
  EXPECT_EQ(Qvpf::AboutModelNameText(&none), u"");
}

// A static control takes a single ampersand as the mark for an underlined letter, so "R&D" has to
// become "R&&D" to be shown as written.
TEST(AboutTexts, ProductIdDoublesAmpersandsAndNeedsAProductId) {
  AboutData data;
  Prepare(data, "PCL");
  // The literal is split because a hex escape takes in all hex digits that follow: the "d" of
  // "dition" would otherwise become part of \xA9.
  data.globals["*AdditionalVersionComment:"] =
      "R&D \xC3\xA9"
      "dition";  // "é" in UTF-8
  EXPECT_EQ(Qvpf::AboutProductIdText(&data), u"");
  data.globals["*PDCTID:"] = "";
  // An empty product id counts the same as a missing one, even though reading it succeeds.
  EXPECT_EQ(Qvpf::AboutProductIdText(&data), u"");
  data.globals["*PDCTID:"] = "QVS-1";
  EXPECT_EQ(Qvpf::AboutProductIdText(&data), u"Product: R&&D \u00E9dition");
}

TEST(AboutTexts, VersionWordsComeFromTheProductVersion) {
  const std::u16string file =
      WriteVersionFile(u"C:\\About\\ui.dll", 0x00020003, 0x00040005, u"2.3.4.5", u"(c) QV Systems");
  AboutData data;
  Prepare(data, "PCL");
  // "Driver" takes the first line. The second is the 8303 format filled with the four words, "x64"
  // and a number, followed by "UI".
  EXPECT_EQ(Qvpf::AboutVersionText(&data, nullptr, nullptr, file), u"Driver\nv2.3.4.5 x64 [0] UI");
  data.globals["*PDCTID:"] = "QVS-1";
  // The word "build" is added only once the description has a product id.
  EXPECT_EQ(Qvpf::AboutVersionText(&data, nullptr, nullptr, file), u"Driver\nv2.3.4.5 x64 [0] UI build");
  // No version resource: the words are 0; a long line is cut at 128.
  data.strings[8303] = std::u16string(200, u'x');
  const std::u16string cut = Qvpf::AboutVersionText(&data, nullptr, nullptr, u"C:\\About\\none.dll");
  // Only the formatted version part is limited: 200 characters become 128, and " UI build" is
  // added after the cut, so it survives whole.
  EXPECT_EQ(cut, u"Driver\n" + std::u16string(128, u'x') + u" UI build");
  data.strings[8303] = u"%d.%d.%d.%d";
  // This format uses just the first four arguments, which shows the zero words without the rest.
  EXPECT_EQ(Qvpf::AboutVersionText(&data, nullptr, nullptr, u"C:\\About\\none.dll"), u"Driver\n0.0.0.0 UI build");
}

// PCL shows only the driver's own notice, set off by two line breaks; PS adds the core driver's
// version and notice. The notice is left out for the other edition, but the line breaks around it
// stay.
TEST(AboutTexts, LegalNoticeByEditionAndLanguage) {
  const std::u16string file = WriteVersionFile(u"C:\\About\\ui.dll", 0x00010000, 0, u"1.0", u"(c) QV Systems");
  const HANDLE printer = qvtest::InstallSamplePrinter();
  // The core driver's configuration module of the sample printer.
  DWORD needed = 0;
  // The first call passes no buffer and only reports the size needed; the second fills the buffer.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed));
  // pConfigFile points into the buffer, so the path is copied into a string of its own.
  const std::u16string config = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data())->pConfigFile;
  // Gives the core driver's module a known version resource. The expected "6.1.7601" can only come
  // from the ProductVersion string, because the numeric words hold 6.1.0.0.
  WriteVersionFile(config, 0x00060001, 0, u"6.1.7601", u"(c) Core Makers");
  struct Case {
    const char* pdl;
    const char* oem;
    std::u16string expected;
  };
  const Case cases[] = {
      {"PCL", "QV", u"\n\n(c) QV Systems"},
      {"PCL", "Morvel", u"\n\n"},
      {"PS", "QV", u"(c) QV Systems\nCore 6.1.7601\n(c) Core Makers"},
      {"PS", "Morvel", u"\nCore 6.1.7601\n(c) Core Makers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pdl) + " " + c.oem);
    AboutData data;
    Prepare(data, c.pdl, c.oem);
    data.printer = printer;
    EXPECT_EQ(Qvpf::AboutLegalNoticeText(&data, file), c.expected);
  }
  // The handle is shared by all four cases, so it is closed only after the loop.
  ClosePrinter(printer);
}

// Formatting is tested apart from reading the file: the switch is filled in by hand and the
// current time passed in, so neither the clock nor the disk matters.
TEST(AboutTexts, TheLogSwitchByStateAndTime) {
  using Kind = Qvpf::AboutLogSwitch::Kind;
  // 1767225600 is 2026-01-01 00:00:00 UTC (TZ=Asia/Tokyo date -d @1767225600:
  // 2026-01-01 09:00:00 JST).
  constexpr DWORD kExpiry = 1767225600;
  struct Case {
    Kind kind;
    DWORD flags, preconfig;
    // Minutes to add to local time to reach UTC, as in the Windows time zone data. With -540 the
    // expiry shows nine hours later, at 09:00; with 300 it shows five hours earlier, at 19:00 on
    // the day before.
    LONG bias;
    std::int64_t now;
    std::u16string expected;
  };
  // An active switch shows its flags, with 0x1F written as eight hex digits, only until it
  // expires; one hour later the text is empty. An inactive one shows the file error, and without a
  // switch the pre-configuration's flags appear unless they are 0.
  const Case cases[] = {
      {Kind::kActive, 0x1F, 0, -540, kExpiry - 3600,
       u"Log Enabler\nFLAG=0x0000001fL\nEXPIRE_DATE=1767225600(2026/01/01 09:00:00 UTC+9:00)"},
      {Kind::kActive, 0x1F, 0, 300, kExpiry - 1,
       u"Log Enabler\nFLAG=0x0000001fL\nEXPIRE_DATE=1767225600(2025/12/31 19:00:00 UTC+-5:00)"},
      {Kind::kActive, 0x1F, 0, 0, kExpiry + 3600, u""},
      {Kind::kInactive, 0x1F, 0, 0, kExpiry - 3600, u"Log Enabler : File Error"},
      {Kind::kNone, 0, 5, 0, kExpiry, u"PreConfig\nFLAG=0x00000005L"},
      {Kind::kNone, 0, 0, 0, kExpiry, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.expected));
    // The bias is set for the whole process. The last cases use 0, so no shift is left behind for
    // later tests.
    plat::SetTimeZoneBias(c.bias);
    Qvpf::AboutLogSwitch log_switch;
    log_switch.kind = c.kind;
    log_switch.flags = c.flags;
    log_switch.expiry = kExpiry;
    log_switch.preconfig = c.preconfig;
    EXPECT_EQ(Qvpf::FormatAboutLogSwitch(log_switch, c.now), c.expected);
  }
}

// The printer's enabler file, written where the framework looks for it.
void WriteEnabler(HANDLE printer, const std::string& folder, DWORD flags, DWORD expiry) {
  Qvpf::LogEnablerSettings settings;
  // Loaded only to learn the path where this printer's enabler file is expected.
  Qvpf::LoadLogEnabler(printer, settings);
  // In a helper, ASSERT leaves only the helper; the calling test goes on without the file.
  ASSERT_FALSE(settings.path.empty());
  qvtest::WriteWindowsFile(settings.path, "[LOG_ENABLER]\r\nDEST_DIR=" + folder + "\r\nFLAG=" + std::to_string(flags) +
                                              "\r\nEXPIRE_DATE=" + std::to_string(expiry) + "\r\n");
}

TEST(AboutLogSwitch, AFolderThatCanBeMadeCountsAndIsRemovedAgain) {
  qvtest::InstalledManager installed("*ModelName: \"Switch\"\n", qvtest::InstalledManager::Options{});
  const HANDLE printer = installed.printer();
  // None of the three levels exists beforehand, so the check has to create the whole chain.
  const std::string made = "C:\\Logs\\Deep\\Down";
  WriteEnabler(printer, made, 3, 2000000000);
  const Qvpf::AboutLogSwitch active = Qvpf::ReadAboutLogSwitch(printer);
  EXPECT_EQ(active.kind, Qvpf::AboutLogSwitch::Kind::kActive);
  EXPECT_EQ(active.flags, 3u);
  // The top folder is gone too, so the cleanup reaches every level that was created and not just
  // the last.
  EXPECT_FALSE(std::filesystem::exists(plat::MapPath(u"C:\\Logs")));
  // A folder under a read-only one cannot be made.
  const std::string locked = plat::MapPath(u"C:\\Locked");
  std::filesystem::create_directories(locked);
  // Read and execute without write: the folder can be entered, but nothing can be created in it.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  WriteEnabler(printer, "C:\\Locked\\Logs", 3, 2000000000);
  EXPECT_EQ(Qvpf::ReadAboutLogSwitch(printer).kind, Qvpf::AboutLogSwitch::Kind::kInactive);
  // Write access is given back so that the folder can be changed or removed later.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  // No flag: not active either.
  WriteEnabler(printer, "C:\\", 0, 2000000000);
  // The root folder exists, so the zero flag alone makes the switch inactive.
  EXPECT_EQ(Qvpf::ReadAboutLogSwitch(printer).kind, Qvpf::AboutLogSwitch::Kind::kInactive);
}

TEST(AboutLogSwitch, WithoutASwitchThePreConfigurationsLogShows) {
  qvtest::InstalledManager installed("*ModelName: \"Switch\"\n",
                                     qvtest::InstalledManager::Options::Cfg("[Log]\r\nLog=5\r\n"));
  // No enabler file is written in this test, so the kind is kNone and the "Log=5" of the
  // pre-configuration is what remains to show.
  const Qvpf::AboutLogSwitch read = Qvpf::ReadAboutLogSwitch(installed.printer());
  EXPECT_EQ(read.kind, Qvpf::AboutLogSwitch::Kind::kNone);
  EXPECT_EQ(read.preconfig, 5u);
  EXPECT_EQ(Qvpf::AboutLogSwitchText(installed.printer()), u"PreConfig\nFLAG=0x00000005L");
}

class AboutOwner : public Qvpf::CSystemUIInfo {
 public:
  // permission_ is a member of the base class and so cannot stand in the initializer list; it is
  // set in the body.
  AboutOwner() : Qvpf::CSystemUIInfo(nullptr, nullptr, nullptr, Qvpf::kSheetKindDocument) { permission_ = true; }
};

TEST(AboutDialog, TheSampleAboutBoxShowsItsTextsAndOpensTheWebSite) {
  Qvpf::InstallFeatureDialogs();
  qvtest::SampleUi ui;
  AboutOwner owner;
  // All three layout names, the plain one and the two edition variants, must lead to the same
  // dialog class.
  for (const char* name : {"DLG_D029_About", "DLG_D029_About_QV", "DLG_D029_About_KVJ"}) {
    auto dialog = Qvpf::CDspCreator().CreateDialog(&owner, &ui.data, true, name);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dynamic_cast<Qvpf::CDlgAbout*>(dialog.get()), nullptr) << name;
  }
  auto dialog = Qvpf::CDspCreator().CreateDialog(&owner, &ui.data, true, "DLG_D029_About");
  // Finds a control by its layout name, since its number is known only to the sample's layout.
  // EXPECT is used because ASSERT cannot return from a function that has a result.
  auto text_of = [&](HWND window, const char* item) {
    DWORD id = 0;
    std::u16string libraries;
    EXPECT_TRUE(ui.data.GetLayoutResource(item, "Resource", libraries, id)) << item;
    WCHAR buffer[512] = {};
    GetWindowTextW(GetDlgItem(window, static_cast<int>(id)), buffer, 512);
    return std::u16string(buffer);
  };
  bool ran = false;
  // The script is only stored here and runs inside Open(). `ran` shows that it did; otherwise its
  // checks could be skipped unnoticed.
  plat::QueueDialogScript([&](HWND window) {
    ran = true;
    EXPECT_EQ(text_of(window, "TXT_D029_AboutModelName"), u"QV Sample C3050 PCL");
    // Compares only the first line, as a prefix, so the version numbers after it may change.
    EXPECT_EQ(text_of(window, "TXT_D029_VersionInfo").rfind(u"QV Sample C3050 printer driver\n", 0), 0u);
    // The model name is bold and larger than the notice.
    DWORD id = 0;
    std::u16string libraries;
    ui.data.GetLayoutResource("TXT_D029_AboutModelName", "Resource", libraries, id);
    // WM_GETFONT returns null when a control uses the system font, so a missing font shows up
    // before the font is examined.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(window, static_cast<int>(id)), WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW described{};
    GetObjectW(font, sizeof described, &described);
    EXPECT_EQ(described.lfWeight, 700);
    HDC dc = GetDC(window);
    // A negative lfHeight gives the character height, here 18 points converted to pixels: at 96
    // dots per inch, 18 * 96 / 72 = 24, so -24.
    EXPECT_EQ(described.lfHeight, -MulDiv(18, GetDeviceCaps(dc, LOGPIXELSY), 72));
    ReleaseDC(window, dc);
    ui.data.GetLayoutResource("BTN_D029_ExecuteWebSite", "Resource", libraries, id);
    plat::Click(GetDlgItem(window, static_cast<int>(id)));
    // OK ends the modal loop, so Open() returns IDOK. The web-site button before it must leave the
    // dialog open for this click to work.
    plat::Click(GetDlgItem(window, IDOK));
  });
  EXPECT_EQ(dialog->Open(), IDOK);
  EXPECT_TRUE(ran);
  const auto calls = plat::ShellExecuteCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].verb, u"open");
  EXPECT_EQ(calls[0].file, u"https://www.example.com/");
  EXPECT_EQ(calls[0].show, SW_SHOW);
}

}  // namespace
