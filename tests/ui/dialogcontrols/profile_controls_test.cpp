// The colour-profile page's controls and rules over profiles made with
// lcms2: an RGB monitor profile, an RGB scanner profile, a CMYK printer
// profile and damaged copies.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <list>
#include <string>
#include <vector>

#include "platform/commdlg.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "support/description_test_util.h"
#include "tests/ui/controls/controls_fixture.h"
#include "tests/ui/dialogcontrols/scripted_cst_handler.h"
#include "ui/dialogcontrols/dialog_controls.h"
#include "ui/dialogcontrols/profile_controls.h"

namespace {

// Asks lcms2 for the size with a null buffer first, then fills a string of exactly that length.
// The handle is closed here, so a caller gives its profile away and must not use it afterwards.
// The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
std::string Save(cmsHPROFILE profile) {
  cmsUInt32Number length = 0;
  EXPECT_TRUE(cmsSaveProfileToMem(profile, nullptr, &length));
  std::string bytes(length, '\0');
  EXPECT_TRUE(cmsSaveProfileToMem(profile, bytes.data(), &length));
  cmsCloseProfile(profile);
  return bytes;
}

// Starts from the built-in sRGB profile and changes the device class alone, so the monitor and
// scanner files differ in their class and not in their colour space.
std::string RgbProfile(cmsProfileClassSignature device_class) {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsSetDeviceClass(profile, device_class);
  return Save(profile);
}

// A bare profile with three header fields set and no tags added. Its class and its colour space
// both differ from those of the usable files; its connection space, Lab, is one that the checks
// accept, as the lab.icc case shows.
std::string CmykPrinterProfile() {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  return Save(profile);
}

// The bytes with four letters put at `offset`.
std::string Patched(std::string bytes, std::size_t offset, const char* letters) {
  // Swaps out four bytes, so `letters` must be exactly four characters long to keep the length and
  // every later offset. That is why "Lab " is passed with its trailing space.
  bytes.replace(offset, 4, letters);
  return bytes;
}

const std::u16string kFolder = u"C:\\Profiles\\";

plat::CommonDialogAnswer Chosen(const std::u16string& path) {
  plat::CommonDialogAnswer answer;
  answer.ok = true;
  answer.path = path;
  return answer;
}

// The fakes with the engine's solution search answering and the profile
// features of the page.
class ProfileDataMgr : public qvtest::FakeDataMgr {
 public:
  // Answers every search with just the change that was asked for. Whatever else a test finds in
  // the solutions was therefore added by the handler under test.
  bool FindFinalSolutions(DEVMODEW*, DWORD, const std::string& feature, const std::string& option,
                          Qvpf::CFinalSolutionsInfo& solutions) override {
    solutions.SetSolution(feature, option);
    return true;
  }
};

class Profiles : public qvtest::ControlsTestOf<ProfileDataMgr> {
 protected:
  void SetUp() override {
    qvtest::ControlsTestOf<ProfileDataMgr>::SetUp();
    plat::ClearMessageBoxes();
    // Each message has a caption id and, one above it, a text id. The strings carry their own id,
    // so "C4087|T4088 gone.icc" proves both which pair was used and what took the place of "%1".
    for (UINT id : {4087u, 4091u, 4093u}) data.strings[id] = u"C" + Utf16(id);
    for (UINT id : {4088u, 4092u, 4094u}) data.strings[id] = u"T" + Utf16(id) + u" %1";
    // Both path settings start empty and take at most 60 characters, the limit that the over-long
    // path in the first test runs into.
    for (const char* setting : {"MonitorICCSetting", "InputImageICCSetting"}) {
      data.features[setting].attributes["*MaxLength:"] = {"60"};
      data.settings[setting] = "";
    }
    // "FileName" has an empty display name, so it gets no line of its own in a list; the chosen
    // file's name stands for it. The default options set here, "sRGB" and "Monitor", are what the
    // constraint handlers fall back to.
    data.features["ProfileMonitor"].options = {{"None", u"None"}, {"sRGB", u"sRGB"}, {"FileName", u""}};
    data.features["ProfileMonitor"].attributes["DefaultOption"] = {"sRGB"};
    data.features["ProfileInputImage"].options = {{"Monitor", u"Monitor"}, {"FileName", u""}};
    data.features["ProfileInputImage"].attributes["DefaultOption"] = {"Monitor"};
    data.features["ProFileSettings"].options = {{"Off", u"Off"}, {"Driver", u"Driver"}, {"ICCFile", u"Files"}};
    data.settings["ProfileMonitor"] = "sRGB";
    data.settings["ProfileInputImage"] = "Monitor";
    data.settings["ProFileSettings"] = "ICCFile";
    Write(u"monitor.icc", RgbProfile(cmsSigDisplayClass));
    Write(u"scanner.icc", RgbProfile(cmsSigInputClass));
    Write(u"printer.icc", CmykPrinterProfile());
  }
  static std::u16string Utf16(UINT id) { return Qvpf::Utf8ToWide(std::to_string(id)); }
  void Write(const std::u16string& name, const std::string& bytes) { qvtest::WriteWindowsFile(kFolder + name, bytes); }
  // Joins caption and text of each recorded box with "|", so one comparison covers both.
  std::vector<std::u16string> Captions() {
    std::vector<std::u16string> captions;
    for (const auto& box : plat::MessageBoxes()) captions.push_back(box.caption + u"|" + box.text);
    return captions;
  }
};

TEST_F(Profiles, AFileIsUsableOnlyAsAnRgbMonitorOrInputProfile) {
  const std::string monitor = RgbProfile(cmsSigDisplayClass);
  // One byte below the least accepted length: 131 bytes give -3, while the 132 bytes of the next
  // file pass.
  Write(u"cut.icc", monitor.substr(0, 131));
  Write(u"exactly132.icc", monitor.substr(0, 132));
  // Offset 36 of an ICC header holds the file signature. "abcd" is refused with -5, but "nicc",
  // written next, is accepted beside the usual signature.
  Write(u"signature.icc", Patched(monitor, 36, "abcd"));
  Write(u"alternate.icc", Patched(monitor, 36, "nicc"));
  // Offset 20 holds the connection space. "CMYK" is refused there with -7, and "Lab " is as good
  // as the value the sRGB profile came with.
  Write(u"connection.icc", Patched(monitor, 20, "CMYK"));
  Write(u"lab.icc", Patched(monitor, 20, "Lab "));
  struct Case {
    std::u16string path;
    int code;
  };
  // The last path has 12 + 60 + 4 = 76 characters, over the limit of 60. No such file is written
  // either, yet the result is -10 and not the -2 of a missing file, so the length is judged before
  // the file is looked for. An empty path shares the -10.
  const Case cases[] = {
      {kFolder + u"monitor.icc", 0},
      {kFolder + u"scanner.icc", 0},
      {kFolder + u"exactly132.icc", 0},  // the header is all that is read
      {kFolder + u"alternate.icc", 0},
      {kFolder + u"lab.icc", 0},
      {kFolder + u"printer.icc", -6},
      {kFolder + u"cut.icc", -3},
      {kFolder + u"signature.icc", -5},
      {kFolder + u"connection.icc", -7},
      {kFolder + u"missing.icc", -2},
      {u"", -10},
      {kFolder + std::u16string(60, u'a') + u".icc", -10},  // longer than "*MaxLength:"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Qvpf::WideToUtf8(c.path));
    EXPECT_EQ(Qvpf::CheckProfilePath(&data, "MonitorICCSetting", c.path), c.code);
  }
}

TEST_F(Profiles, TheMessageNamesTheFileAndOneOfThreeCauses) {
  struct Case {
    std::u16string path;
    int code;
    const char16_t* shown;  // null: nothing
  };
  // The codes fall into three messages: -2 has its own, -10 has its own, and the refusals of the
  // content, here -6 and -3, share the third. The text follows the code passed in: cut.icc is not
  // written in this test and is still reported as unusable. An empty path leaves nothing after the
  // space, and a path without a backslash shows no box.
  const Case cases[] = {
      {kFolder + u"gone.icc", -2, u"C4087|T4088 gone.icc"},
      {u"", -10, u"C4091|T4092 "},
      {kFolder + u"printer.icc", -6, u"C4093|T4094 printer.icc"},
      {kFolder + u"cut.icc", -3, u"C4093|T4094 cut.icc"},
      {u"noslash.icc", -2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Qvpf::WideToUtf8(c.path));
    // The boxes pile up from call to call, so they are emptied for each case; otherwise the count
    // of one below would fail from the second box on.
    plat::ClearMessageBoxes();
    Qvpf::ShowProfileMessage(&data, dialog, c.path, c.code);
    if (!c.shown) {
      EXPECT_TRUE(plat::MessageBoxes().empty());
      continue;
    }
    ASSERT_EQ(plat::MessageBoxes().size(), 1u);
    EXPECT_EQ(plat::MessageBoxes()[0].type, 48u);
    EXPECT_EQ(Captions()[0], c.shown);
  }
}

TEST_F(Profiles, TheBrowserReopensUntilAUsableProfileIsChosen) {
  data.features["ProFileBrowseTitle"].display = u"Choose a profile";
  // The "%s" of a filter name is filled with the pattern from the string three or so ids on: 20375
  // takes 20377 and 20376 takes 20378, which gives "Profiles (*.icc)" and "All (*.*)".
  data.strings[20375] = u"Profiles (%s)";
  data.strings[20377] = u"*.icc";
  data.strings[20376] = u"All (%s)";
  data.strings[20378] = u"*.*";
  data.layout["BTN_C002_Pro_BrowseMonitor"] = qvtest::FakeItem(14, "BrowseMonitor", 50);
  WCHAR system[260] = {};
  // The expected start folder is built from the system directory of the running platform, so the
  // test does not depend on a fixed path.
  const UINT length = GetSystemDirectoryW(system, 260);
  ASSERT_GT(length, 0u);
  const std::u16string color =
      std::u16string(reinterpret_cast<const char16_t*>(system), length) + u"\\Spool\\Drivers\\Color";
  qvtest::WriteWindowsFile(color + u"\\placeholder", "");
  // The first answer is the CMYK profile, which is refused with a message and brings the dialog up
  // again; the second is usable and ends the loop. Hence two dialogs and one message box below.
  plat::QueueCommonDialogAnswers({Chosen(kFolder + u"printer.icc"), Chosen(kFolder + u"monitor.icc")});
  Qvpf::CButton_BrowseProFile button(&owner, &data, dialog, "BTN_C002_Pro_BrowseMonitor", "CTAB_C002_ProFileSettings");
  Qvpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(50, BN_CLICKED), 0, dialog);
  EXPECT_EQ(button.OnCommand(click), 1);
  const auto dialogs = plat::CommonDialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].title, u"Choose a profile");
  // A mask test: the three bits of 0x1804 must be set, while the other flags may be anything.
  EXPECT_EQ(dialogs[0].flags & 0x1804u, 0x1804u);
  ASSERT_EQ(dialogs[0].filters.size(), 2u);
  EXPECT_EQ(dialogs[0].filters[0], (std::pair<std::u16string, std::u16string>{u"Profiles (*.icc)", u"*.icc"}));
  EXPECT_EQ(dialogs[0].filters[1], (std::pair<std::u16string, std::u16string>{u"All (*.*)", u"*.*"}));
  // Raises ASCII letters only, by subtracting 32 ('a' 97 becomes 'A' 65). The folders are compared
  // this way because Windows paths ignore case.
  auto upper = [](std::u16string text) {
    for (char16_t& c : text) c = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    return text;
  };
  EXPECT_EQ(upper(dialogs[0].initial_folder), upper(color));
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(Captions()[0], u"C4093|T4094 printer.icc");
  // An accepted choice writes two settings that belong together: the path, as UTF-8, and the
  // option "FileName" that makes the path count.
  EXPECT_EQ(data.settings["MonitorICCSetting"], Qvpf::WideToUtf8(kFolder + u"monitor.icc"));
  EXPECT_EQ(data.settings["ProfileMonitor"], "FileName");

  // Cancelled: nothing changes.
  plat::ClearMessageBoxes();
  // Both settings are put back to values the first click did not leave, so a cancelled dialog that
  // wrote anything would show.
  data.settings["MonitorICCSetting"] = "";
  data.settings["ProfileMonitor"] = "sRGB";
  plat::QueueCommonDialogAnswers({plat::CommonDialogAnswer{}});
  Qvpf::CMsgInfo again(WM_COMMAND, MAKEWPARAM(50, BN_CLICKED), 0, dialog);
  button.OnCommand(again);
  EXPECT_EQ(data.settings["MonitorICCSetting"], "");
  EXPECT_EQ(data.settings["ProfileMonitor"], "sRGB");
  EXPECT_TRUE(plat::MessageBoxes().empty());
}

TEST_F(Profiles, AChosenFileIsTheComboBoxesLastLineAndItsShownText) {
  data.layout["CMB_C002_PRO_MONITOR"] = qvtest::FakeItem(9, "ProfileMonitor", 60);
  // The template's item 60 is an edit: a combo box of the same id in its place.
  DestroyWindow(GetDlgItem(dialog, 60));
  // For a child window the menu argument carries the control id, which is how GetDlgItem finds
  // this combo box as item 60.
  CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 100, dialog,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(60)), nullptr, nullptr);
  data.settings["MonitorICCSetting"] = Qvpf::WideToUtf8(kFolder + u"monitor.icc");
  data.settings["ProfileMonitor"] = "FileName";
  Qvpf::CComboBox_ProFile box(&owner, &data, dialog, "CMB_C002_PRO_MONITOR");
  ASSERT_TRUE(box.Initialize(nullptr));
  Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
  box.OnInitDialog(init);
  HWND combo = GetDlgItem(dialog, 60);
  // CB_GETLBTEXT takes no buffer size, so the 64 characters must be more than the longest line
  // this test puts in the list.
  auto line = [&](LRESULT index) {
    WCHAR text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return std::u16string(reinterpret_cast<const char16_t*>(text));
  };
  // The options with a display name, then the file's name.
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(line(0), u"None");
  EXPECT_EQ(line(1), u"sRGB");
  EXPECT_EQ(line(2), u"monitor.icc");
  // The file's line comes after the named options, so index 2 is selected although the setting
  // reads "FileName".
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  std::u16string shown;
  box.GetCurrentOptionDisplayName(shown);
  EXPECT_EQ(shown, u"monitor.icc");
  EXPECT_EQ(box.GetFileName(), u"monitor.icc");

  // Another option: its own name; no file, no last line.
  data.settings["ProfileMonitor"] = "sRGB";
  data.settings["MonitorICCSetting"] = "";
  Qvpf::CMsgInfo refresh(Qvpf::kMsgRefresh, 0, 0, dialog);
  // The refresh rebuilds the list from the settings: with the path empty the third line goes, and
  // the selection moves to "sRGB" at index 1.
  box.Update(refresh);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  box.GetCurrentOptionDisplayName(shown);
  EXPECT_EQ(shown, u"sRGB");
}

TEST_F(Profiles, AChangeThatWouldUseAnUnusableFileIsSilentAndFallsBack) {
  qvtest::ScriptedCstHandler wrapped(&data);
  // The wrapped handler reports no constraint of its own but still returns true, so a silent
  // change seen below can come only from the handler under test.
  wrapped.kind = Qvpf::kConstraintNone;
  data.settings["MonitorICCSetting"] = Qvpf::WideToUtf8(kFolder + u"printer.icc");
  data.settings["InputImageICCSetting"] = Qvpf::WideToUtf8(kFolder + u"scanner.icc");
  data.settings["ProfileMonitor"] = "FileName";
  data.settings["ProfileInputImage"] = "FileName";
  {
    SCOPED_TRACE("the profile mode");
    Qvpf::CCstHandler_ProFile_RadioButtons handler(&wrapped, &data);
    Qvpf::CWhyCstInfo why;
    // The "ICCFile" mode would use both files, and the monitor path holds the CMYK profile, so the
    // change turns into a silent one. "Driver" uses neither file and keeps the wrapped handler's
    // kind.
    EXPECT_TRUE(handler.CheckChangeAndClear(nullptr, 0, "ProFileSettings", "ICCFile", why));
    EXPECT_EQ(why.GetKind(), Qvpf::kConstraintSilentChange);
    Qvpf::CWhyCstInfo other;
    EXPECT_TRUE(handler.CheckChangeAndClear(nullptr, 0, "ProFileSettings", "Driver", other));
    EXPECT_EQ(other.GetKind(), Qvpf::kConstraintNone);
    Qvpf::CFinalSolutionsInfo solutions;
    // The search adds the default option for the unusable side only and empties that side's path.
    // One message box is expected for the check and the search together, not one for each.
    EXPECT_TRUE(handler.FindSolutions(nullptr, 0, "ProFileSettings", "ICCFile", solutions));
    EXPECT_TRUE(solutions.Contains("ProfileMonitor", "sRGB"));
    EXPECT_FALSE(solutions.Contains("ProfileInputImage", "Monitor"));  // the scanner profile is usable
    EXPECT_EQ(data.settings["MonitorICCSetting"], "");
    EXPECT_EQ(Qvpf::WideToUtf8(kFolder + u"scanner.icc"), data.settings["InputImageICCSetting"]);
    ASSERT_EQ(plat::MessageBoxes().size(), 1u);
    EXPECT_EQ(Captions()[0], u"C4093|T4094 printer.icc");
  }
  {
    SCOPED_TRACE("a profile choice");
    plat::ClearMessageBoxes();
    // Now the changed side has a missing file and the other side an unusable one. Only the side
    // being changed may be judged, so the single message names missing.icc and the monitor path
    // stays.
    data.settings["InputImageICCSetting"] = Qvpf::WideToUtf8(kFolder + u"missing.icc");
    data.settings["ProfileInputImage"] = "Monitor";
    data.settings["MonitorICCSetting"] = Qvpf::WideToUtf8(kFolder + u"printer.icc");
    Qvpf::CCstHandler_ProFile_ComboBox handler(&wrapped, &data);
    Qvpf::CWhyCstInfo why;
    EXPECT_TRUE(handler.CheckChangeAndClear(nullptr, 0, "ProfileInputImage", "FileName", why));
    EXPECT_EQ(why.GetKind(), Qvpf::kConstraintSilentChange);
    Qvpf::CFinalSolutionsInfo solutions;
    EXPECT_TRUE(handler.FindSolutions(nullptr, 0, "ProfileInputImage", "FileName", solutions));
    EXPECT_TRUE(solutions.Contains("ProfileInputImage", "Monitor"));
    EXPECT_EQ(data.settings["InputImageICCSetting"], "");
    // The other side is not this change's: left alone.
    EXPECT_EQ(data.settings["MonitorICCSetting"], Qvpf::WideToUtf8(kFolder + u"printer.icc"));
    ASSERT_EQ(plat::MessageBoxes().size(), 1u);
    EXPECT_EQ(Captions()[0], u"C4087|T4088 missing.icc");
  }
}

TEST_F(Profiles, DefaultsEmptyBothFilesFirst) {
  data.layout["BTN_C002_Defaults"] = qvtest::FakeItem(14, "Defaults", 50);
  data.layout["CTAB_C002_ProFileSettings"] = qvtest::FakeItem(4, "", 0);
  data.settings["MonitorICCSetting"] = Qvpf::WideToUtf8(kFolder + u"monitor.icc");
  data.settings["InputImageICCSetting"] = Qvpf::WideToUtf8(kFolder + u"scanner.icc");
  // The same rule is held for two button classes. The settings are not filled again between the
  // passes, so the second button has to write the empty values even though the first has already
  // been run.
  for (const char* item : {"BTN_C002_Defaults", "BTN_T011_Defaults"}) {
    SCOPED_TRACE(item);
    data.writes.clear();
    std::unique_ptr<Qvpf::CButton> button;
    if (std::string(item) == "BTN_C002_Defaults") {
      button = std::make_unique<Qvpf::CButton_DefaultProFile>(&owner, &data, dialog, item, "CTAB_C002_ProFileSettings");
    } else {
      button = std::make_unique<Qvpf::CButton_DefaultColor>(&owner, &data, dialog, item, "CTAB_C002_ProFileSettings");
    }
    button->RestoreDefaults();
    // At least two, because writes of the defaults themselves may follow. What counts is that the
    // two paths are emptied before anything else is written.
    ASSERT_GE(data.writes.size(), 2u);
    EXPECT_EQ(data.writes[0], "MonitorICCSetting=");
    EXPECT_EQ(data.writes[1], "InputImageICCSetting=");
  }
}

TEST_F(Profiles, TheActivationDropsAFileThatIsGone) {
  data.settings["MonitorICCSetting"] = Qvpf::WideToUtf8(kFolder + u"deleted.icc");
  data.settings["ProfileMonitor"] = "FileName";
  data.settings["InputImageICCSetting"] = Qvpf::WideToUtf8(kFolder + u"scanner.icc");
  data.settings["ProfileInputImage"] = "FileName";
  // True means that a file was dropped, false that there was nothing to drop. Here the option
  // falls back to "None", unlike the constraint handlers, which choose the feature's default,
  // "sRGB".
  EXPECT_TRUE(Qvpf::DropUnusableProfile(&data, dialog, Qvpf::kMonitorProfile));
  EXPECT_FALSE(Qvpf::DropUnusableProfile(&data, dialog, Qvpf::kInputImageProfile));
  EXPECT_EQ(data.settings["ProfileMonitor"], "None");
  EXPECT_EQ(data.settings["MonitorICCSetting"], "");
  EXPECT_EQ(data.settings["ProfileInputImage"], "FileName");
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(Captions()[0], u"C4087|T4088 deleted.icc");
  // Cleared at once: the next activation has nothing to say.
  EXPECT_FALSE(Qvpf::DropUnusableProfile(&data, dialog, Qvpf::kMonitorProfile));
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
}

}  // namespace
