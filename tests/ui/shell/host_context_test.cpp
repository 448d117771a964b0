/*
 * Checks how the surroundings of a print sheet are recognised: the kind of dialog from window
 * captions and a kind code, the Windows generation, the integrity level and the browser's
 * protected mode. The tests first set up windows, files or process facts and then call the
 * detection functions, which have to find them through the platform calls. Those facts are shared
 * by the whole process, so a test sets what it relies on before the call. One test goes a step
 * further and follows a caption from a language file through to the recognised dialog.
 */
#include "ui/shell/sheet/host_context.h"

#include <gtest/gtest.h>

#include <string>

#include "common/os_generation.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/profile.h"
#include "platform/security.h"
#include "platform/window.h"
#include "support/description_test_util.h"

namespace {

// A sheet window below a caption window below a top-level window, as the
// printing dialogs nest them.
struct SheetWindows {
  // Only the middle window carries the caption, while the tests pass in the innermost one, so the
  // detection has to climb the parent chain.
  explicit SheetWindows(const std::u16string& caption) {
    top = CreateWindowExW(0, u"Static", u"Top level", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    middle = CreateWindowExW(0, u"Static", caption.c_str(), WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
    sheet = CreateWindowExW(0, u"Static", u"page", WS_CHILD, 0, 0, 10, 10, middle, nullptr, nullptr, nullptr);
  }
  // Destroying the top-level window destroys its child windows too, so the other two handles need
  // no call of their own.
  ~SheetWindows() { DestroyWindow(top); }
  HWND top, middle, sheet;
};

void SetVersion(DWORD major, DWORD minor) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.os_major = major;
  profile.os_minor = minor;
  plat::SetSystemProfile(profile);
}

TEST(HostContext, CaptionsDecidePrintingDefaultsAndPreferences) {
  struct Case {
    std::u16string caption, driver;
    // In these cases the caption matters only for kind code 1. The same "Printing Defaults" with
    // "QV Driver" gives context 1 for code 1, but 3, 0 and 4 for the codes 2, 0 and 3, with sub
    // code 0.
    DWORD kind_code, context, sub_code;
  } cases[] = {
      {u"Printing Defaults", u"QV Driver", 1, 1, 2},
      {u"QV Printer Printing Defaults", u"", 1, 1, 2},
      {u"標準の設定", u"QV Driver", 1, 1, 2},
      {u"Printing Preferences", u"QV Driver", 1, 2, 1},
      // A driver name holding the words needs them twice in the caption.
      {u"Printing Defaults Driver", u"Printing Defaults Driver", 1, 2, 1},
      {u"Printing Defaults Driver Printing Defaults", u"Printing Defaults Driver", 1, 1, 2},
      // Without the user-default flag: an application's document properties.
      {u"Printing Defaults", u"QV Driver", 2, 3, 0},
      {u"Printing Defaults", u"QV Driver", 0, 0, 0},
      {u"Printing Defaults", u"QV Driver", 3, 4, 0},
  };
  for (const Case& c : cases) {
    SheetWindows windows(c.caption);
    DWORD sub_code = 99;
    EXPECT_EQ(Qvpf::DetectHostContext(windows.sheet, c.driver, c.kind_code, &sub_code), c.context)
        << plat::ToUtf8(c.caption);
    EXPECT_EQ(sub_code, c.sub_code) << plat::ToUtf8(c.caption);
  }
}

TEST(HostContext, PrinterUiCaptionFromItsLanguageFile) {
  // Windows 10 reads the caption of the user's language from the system
  // folder's language sub-folder; its "%1 " placeholder is cut off.
  WCHAR system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  qvtest::WriteWindowsFile(std::u16string(system) + u"\\en-US\\printui.dll.mui",
                           R"({"format": "qv-resources", "strings": {"15382": "%1 Standardwerte"}})");
  WCHAR caption[260] = {};
  ASSERT_TRUE(Qvpf::GetPrintingDefaultsCaption(caption));
  EXPECT_EQ(std::u16string(caption), u"Standardwerte");
  // This caption can match only through the file's text, not through the English or Japanese
  // wording, and that shows in the sub code: 3 instead of the 2 those captions give.
  SheetWindows windows(u"QV Standardwerte");
  DWORD sub_code = 0;
  EXPECT_EQ(Qvpf::DetectHostContext(windows.sheet, u"QV", 1, &sub_code), 1u);
  EXPECT_EQ(sub_code, 3u);
  // Loaded for its strings only: no code was mapped.
  for (const auto& module : plat::LoadedModules())
    EXPECT_FALSE(module.code && module.posix_path.find("printui") != std::string::npos);
}

TEST(HostContext, OsGenerations) {
  struct Case {
    DWORD major, minor;
    // 0 stands for a version that fits no generation: 5.3 gives 0, while 6.0 and 6.3 share
    // generation 4.
    int generation;
  } cases[] = {{4, 0, 0}, {5, 0, 1}, {5, 1, 2}, {5, 2, 3}, {5, 3, 0}, {6, 0, 4}, {6, 3, 4}, {10, 0, 5}};
  for (const Case& c : cases) {
    SetVersion(c.major, c.minor);
    plat::ResetAll();
    SetVersion(c.major, c.minor);
    EXPECT_EQ(Qvpf::GetOsGeneration(), c.generation) << c.major << "." << c.minor;
  }
}

TEST(HostContext, IntegrityLevels) {
  struct Case {
    std::optional<DWORD> rid;
    // The code follows ranges: 0x1FFF is still below 0x2000 and gives 0, and from 0x3000 up the
    // code is 2. Without a level it is 3.
    int code;
  } cases[] = {{0x1000, 0}, {0x1FFF, 0}, {0x2000, 1}, {0x2FFF, 1}, {0x3000, 2}, {0x4000, 2}, {std::nullopt, 3}};
  for (const Case& c : cases) {
    plat::HostProcess facts;
    facts.integrity_rid = c.rid;
    plat::SetHostProcess(facts);
    EXPECT_EQ(Qvpf::GetIntegrityLevelCode(), c.code);
  }
  SetVersion(5, 1);
  plat::ResetAll();
  SetVersion(5, 1);
  EXPECT_EQ(Qvpf::GetIntegrityLevelCode(), 3);  // before integrity levels existed
}

TEST(HostContext, ProtectedModeProbe) {
  plat::HostProcess facts;
  facts.protected_mode = TRUE;
  plat::SetHostProcess(facts);
  EXPECT_TRUE(Qvpf::IsIEProtectedModeProcess());
  EXPECT_EQ(plat::ProtectedModeProbes(), 1);

  facts.protected_mode = FALSE;
  plat::SetHostProcess(facts);
  EXPECT_FALSE(Qvpf::IsIEProtectedModeProcess());

  // The probe fails: the integrity level decides.
  facts.protected_mode_result = E_FAIL;
  facts.integrity_rid = SECURITY_MANDATORY_LOW_RID;
  plat::SetHostProcess(facts);
  // `protected_mode` is still FALSE here, so the true can only come from the low integrity level.
  EXPECT_TRUE(Qvpf::IsIEProtectedModeProcess());
  facts.integrity_rid = SECURITY_MANDATORY_MEDIUM_RID;
  plat::SetHostProcess(facts);
  EXPECT_FALSE(Qvpf::IsIEProtectedModeProcess());
  // The probe is missing from the library: a failed call.
  plat::HideExport(u"ieframe", "IEIsProtectedModeProcess");
  facts.protected_mode_result = S_OK;
  facts.integrity_rid = SECURITY_MANDATORY_LOW_RID;
  plat::SetHostProcess(facts);
  const int probes = plat::ProtectedModeProbes();
  EXPECT_TRUE(Qvpf::IsIEProtectedModeProcess());
  EXPECT_EQ(plat::ProtectedModeProbes(), probes);
}

TEST(HostContext, NoBrowserLibraryMeansNotProtected) {
  plat::HostProcess facts;
  facts.protected_mode = TRUE;
  facts.integrity_rid = SECURITY_MANDATORY_LOW_RID;
  plat::SetHostProcess(facts);
  plat::HideLibrary(u"ieframe");
  // Unlike a missing export, a missing library does not fall back to the integrity level: the
  // answer is false although both facts say protected.
  EXPECT_FALSE(Qvpf::IsIEProtectedModeProcess());
  EXPECT_EQ(plat::ProtectedModeProbes(), 0);
}

}  // namespace
