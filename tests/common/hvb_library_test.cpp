/*
 * Runs the HvbLib_ functions against a fake library copied to the place that the registry names. A
 * typical test installs the library, creates a handle, calls through it and then checks the
 * answers, the loaded modules and the recorded message boxes. State() reaches into the loaded fake
 * to read the arguments it got or to choose its next answers, so it needs a create before it and
 * no release yet. Hidden exports play a library that lacks an entry.
 */
#include "common/hvb_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fake_hvb_state.h"
#include "platform/library.h"
#include "platform/layer.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/user.h"

namespace Qvpf {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kKey[] = u"HKLM\\SOFTWARE\\Velmora\\Halvion Basic";
constexpr char16_t kPrinters[] = u"HKLM\\SOFTWARE\\Velmora\\Halvion Basic\\PRINTERS";
constexpr char16_t kLibrary[] = u"C:\\Program Files\\Halvion\\qvhvb.dll";

const std::u16string kWarningCaption = u"\u8b66\u544a";  // 警告
// 予期しないエラーが発生しました。\n[隠し印刷の設定]の変更は破棄されます。
const std::u16string kWarningText =
    u"\u4e88\u671f\u3057\u306a\u3044\u30a8\u30e9\u30fc\u304c\u767a\u751f\u3057\u307e\u3057\u305f\u3002\n"
    u"[\u96a0\u3057\u5370\u5237\u306e\u8a2d\u5b9a]\u306e\u5909\u66f4\u306f\u7834\u68c4\u3055\u308c\u307e\u3059\u3002";

// No window is behind this handle; the tests need it only to be non-null and recognisable in a
// recorded message box.
HWND Owner() { return reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x4242)); }

// The file goes to the place of kLibrary whatever is registered, so a test can register a
// different path while a loadable file still exists. A failed assertion here ends only this
// helper, not the calling test.
void InstallLibrary(const std::u16string& registered = kLibrary) {
  const std::string posix = plat::MapPath(std::u16string(kLibrary));
  fs::create_directories(fs::path(posix).parent_path());
  fs::copy_file(QV_FAKE_HVB_PATH, posix, fs::copy_options::overwrite_existing);
  ASSERT_TRUE(plat::registry::SetString(kKey, u"DRVIFInstallPath", registered));
}

bool LibraryLoaded() {
  for (const auto& m : plat::LoadedModules())
    if (plat::EqualsNoCase(m.windows_path, kLibrary)) return true;
  return false;
}

// GetModuleHandleW takes no reference, so looking at the state does not keep the library loaded.
// The pointer leads into the library and must not be used after the release.
FakeHvbState* State() {
  HMODULE module = GetModuleHandleW(kLibrary);
  if (!module) return nullptr;
  auto state = reinterpret_cast<FakeHvbStateFn>(GetProcAddress(module, "FakeHvb_State"));
  return state ? state() : nullptr;
}

// Three stages: no value, a value naming an absent file, and a value naming a real one. Asking
// must not load the library, hence the last check.
TEST(HvbLibrary, IsInstalledWhenThePathNamesAFile) {
  EXPECT_EQ(HvbLib_IsInstalled(), 0);
  ASSERT_TRUE(plat::registry::SetString(kKey, u"DRVIFInstallPath", u"C:\\nowhere\\qvhvb.dll"));
  EXPECT_EQ(HvbLib_IsInstalled(), 0);
  InstallLibrary();
  EXPECT_EQ(HvbLib_IsInstalled(), 1);
  EXPECT_FALSE(LibraryLoaded());
}

TEST(HvbLibrary, PrinterRegistrationNeedsATypeValueAndQuotes) {
  EXPECT_FALSE(HvbLib_IsPrinterRegistered("QV Printer"));  // no key
  const struct {
    const char16_t* value_name;
    const char16_t* data;
    bool found;
  } cases[] = {
      {u"TYPE_1", u"\"Other\",\"QV Printer\"", true},
      {u"TYPE_9", u"\"QV Printer\"", true},
      {u"TYPE_X", u"\"QV Printer\"", false},
      {u"MYTYPE_1", u"\"QV Printer\"", false},
      {u"TYPE_1", u"QV Printer", false},
      {u"TYPE_2", u"\"QV Printer 2\"", false},
      // The name's first occurrence is not quoted, a later one is.
      {u"TYPE_3", u"QV Printer 2,\"QV Printer\"", true},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty key, otherwise a TYPE_1 entry from an earlier case would
    // still be found. The value "Other" holds the quoted name every time, so the false cases also
    // prove that data under a wrong value name does not count.
    plat::registry::DeleteKey(kPrinters);
    ASSERT_TRUE(plat::registry::SetString(kPrinters, u"Other", u"\"QV Printer\""));
    ASSERT_TRUE(plat::registry::SetString(kPrinters, c.value_name, c.data));
    EXPECT_EQ(HvbLib_IsPrinterRegistered("QV Printer"), c.found)
        << plat::ToUtf8(c.value_name) << " " << plat::ToUtf8(c.data);
  }
  EXPECT_FALSE(HvbLib_IsPrinterRegistered(nullptr));
  EXPECT_FALSE(HvbLib_IsPrinterRegistered(""));
}

TEST(HvbLibrary, CreateHandleWithoutAnInstallPathLoadsNothing) {
  EXPECT_EQ(HvbLib_CreateHandle("QV Printer", "QV Driver", "PCLXL", 3), nullptr);
  EXPECT_FALSE(LibraryLoaded());
  EXPECT_FALSE(HvbLib_IsLoaded());
}

// The file is in place, so the refusal can only come from the registered path having no directory.
TEST(HvbLibrary, ARelativeInstallPathIsRefused) {
  InstallLibrary(u"qvhvb.dll");
  EXPECT_EQ(HvbLib_CreateHandle("QV Printer", "QV Driver", "PCLXL", 3), nullptr);
  EXPECT_FALSE(LibraryLoaded());
}

TEST(HvbLibrary, AHandleRunsTheDialogAndReleaseFreesTheLibrary) {
  InstallLibrary();
  ASSERT_TRUE(BindLoaderEntries());
  HVBHANDLE handle = HvbLib_CreateHandle("QV Printer", "QV Driver", "PCLXL", 3);
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(LibraryLoaded());
  FakeHvbState* state = State();
  ASSERT_NE(state, nullptr);
  EXPECT_STREQ(state->printer_name, "QV Printer");
  EXPECT_STREQ(state->driver_name, "QV Driver");
  EXPECT_STREQ(state->pdl_name, "PCLXL");
  // The fake keeps the four create arguments, which shows that they arrive unchanged and in the
  // right order.
  EXPECT_EQ(state->number, 3);

  EXPECT_EQ(HvbLib_GetNumOfIDs(handle), 2);
  EXPECT_EQ(HvbLib_GetNumOfOutputs(handle), 3);
  const int size = HvbLib_GetSizeOfSettings(handle);
  ASSERT_EQ(size, 4);
  // Two elements, because the fake has just reported two IDs and the list call gets no array
  // length.
  HvbDriverSetting settings[2] = {{12, 1, 0, 0}, {12, 2, 0, 0}};
  EXPECT_EQ(HvbLib_GetIDList(handle, settings), 1);
  EXPECT_EQ(HvbLib_SetDriverSettings(handle, settings), 1);
  EXPECT_EQ(HvbLib_SetHvbSettings(handle, nullptr, 0, nullptr, 0), 1);
  BYTE block[4] = {};
  int on = 0;
  EXPECT_EQ(HvbLib_DisplayUI(handle, Owner(), block, 4, &on), 1);
  EXPECT_EQ(on, 1);
  // The last byte is the one checked, so the dialog's result must reach the end of the caller's
  // four-byte block.
  EXPECT_EQ(block[3], 0xA3);
  EXPECT_EQ(HvbLib_CheckConflict(handle, settings, block, 4, Owner()), 0);
  EXPECT_TRUE(plat::MessageBoxes().empty());

  // The release answers 1 and also gives up the load. The calls after it pass the stale handle on
  // purpose: with no entry to call they must answer by themselves, -1 for a count and 0 for an
  // action.
  EXPECT_EQ(HvbLib_ReleaseHandle(handle), 1);
  EXPECT_FALSE(LibraryLoaded());
  EXPECT_FALSE(HvbLib_IsLoaded());
  // Without the library every entry counts as missing.
  EXPECT_EQ(HvbLib_GetNumOfIDs(handle), -1);
  EXPECT_EQ(HvbLib_SetDriverSettings(handle, settings), 0);
  EXPECT_EQ(HvbLib_ReleaseHandle(handle), 0);
}

// The printer name "refuse" makes the fake return no handle. The library was already loaded by
// then, so the create call has to undo its own load.
TEST(HvbLibrary, ARefusedHandleFreesTheLibraryAgain) {
  InstallLibrary();
  EXPECT_EQ(HvbLib_CreateHandle("refuse", "QV Driver", "PCLXL", 3), nullptr);
  EXPECT_FALSE(LibraryLoaded());
  EXPECT_FALSE(HvbLib_IsLoaded());
}

TEST(HvbLibrary, AMissingCreateEntryFreesTheLibraryAgain) {
  InstallLibrary();
  plat::HideExport(u"qvhvb", "QVHVB_CreateHandle");
  EXPECT_EQ(HvbLib_CreateHandle("QV Printer", "QV Driver", "PCLXL", 3), nullptr);
  EXPECT_FALSE(LibraryLoaded());
}

TEST(HvbLibrary, MissingEntriesGiveTheirNotAvailableAnswers) {
  InstallLibrary();
  for (const char* entry : {"QVHVB_GetNumOfIDs", "QVHVB_GetNumOfOutputs", "QVHVB_GetSizeOfSettings", "QVHVB_GetIDList",
                            "QVHVB_SetDriverSettings", "QVHVB_SetHVBSettings", "QVHVB_ReleaseHandle"})
    plat::HideExport(u"qvhvb", entry);
  // The create entry is not hidden, so a handle still comes back and the later calls fail one by
  // one.
  HVBHANDLE handle = HvbLib_CreateHandle("QV Printer", "QV Driver", "PCLXL", 3);
  ASSERT_NE(handle, nullptr);
  HvbDriverSetting settings[1] = {{12, 0, 0, 0}};
  EXPECT_EQ(HvbLib_GetNumOfIDs(handle), -1);
  EXPECT_EQ(HvbLib_GetNumOfOutputs(handle), -1);
  EXPECT_EQ(HvbLib_GetSizeOfSettings(handle), -1);
  EXPECT_EQ(HvbLib_GetIDList(handle, settings), 0);
  EXPECT_EQ(HvbLib_SetDriverSettings(handle, settings), 0);
  EXPECT_EQ(HvbLib_SetHvbSettings(handle, nullptr, 0, nullptr, 0), 0);
  // The answer 0 reports the missing release entry, yet the library is unloaded all the same; a
  // missing entry must not leak the load.
  EXPECT_EQ(HvbLib_ReleaseHandle(handle), 0);
  EXPECT_FALSE(LibraryLoaded());
}

TEST(HvbLibrary, DialogFailuresWarnTheOwnerOnce) {
  InstallLibrary();
  plat::HideExport(u"qvhvb", "QVHVB_DisplayUI");
  HVBHANDLE handle = HvbLib_CreateHandle("QV Printer", "QV Driver", "PCLXL", 3);
  ASSERT_NE(handle, nullptr);
  BYTE block[4] = {};
  int on = 0;
  // Without an owner window: no message.
  EXPECT_EQ(HvbLib_DisplayUI(handle, nullptr, block, 4, &on), -1);
  EXPECT_TRUE(plat::MessageBoxes().empty());
  // With one: one warning, readable on a system whose code page is not 932.
  EXPECT_EQ(HvbLib_DisplayUI(handle, Owner(), block, 4, &on), -1);
  // The recorded boxes add up over the test: one after this call, two after the failed conflict
  // check, and still two after the answer 2.
  auto boxes = plat::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, Owner());
  EXPECT_EQ(boxes[0].caption, kWarningCaption);
  EXPECT_EQ(boxes[0].text, kWarningText);
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONWARNING));

  // The conflict check answers -1 and warns as well; another answer passes.
  FakeHvbState* state = State();
  ASSERT_NE(state, nullptr);
  // Written straight into the loaded fake, so it takes effect at the next conflict check.
  state->conflict_result = -1;
  HvbDriverSetting settings[1] = {{12, 0, 0, 0}};
  EXPECT_EQ(HvbLib_CheckConflict(handle, settings, block, 4, Owner()), -1);
  EXPECT_EQ(plat::MessageBoxes().size(), 2u);
  state->conflict_result = 2;
  EXPECT_EQ(HvbLib_CheckConflict(handle, settings, block, 4, Owner()), 2);
  EXPECT_EQ(plat::MessageBoxes().size(), 2u);
  HvbLib_ReleaseHandle(handle);
}

TEST(HvbLibrary, AFailingDialogWarnsToo) {
  InstallLibrary();
  HVBHANDLE handle = HvbLib_CreateHandle("QV Printer", "QV Driver", "PCLXL", 3);
  ASSERT_NE(handle, nullptr);
  // The fake's state lives in the library, so the failure can be set only once the handle has
  // loaded it.
  State()->display_result = -1;
  BYTE block[4] = {};
  int on = 0;
  EXPECT_EQ(HvbLib_DisplayUI(handle, Owner(), block, 4, &on), -1);
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
  HvbLib_ReleaseHandle(handle);
}

TEST(HvbLibrary, TheStoredWarningIsInCodePage932) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  // MessageBoxA converts its bytes by the ANSI code page, so the profile must say 932 before the
  // call for the stored bytes to become the expected Japanese text.
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  // Shown as MessageBoxA would show the stored bytes on a Japanese system.
  MessageBoxA(Owner(), kHvbWarningText, kHvbWarningCaption, MB_OK);
  ASSERT_EQ(plat::MessageBoxes().size(), 1u);
  EXPECT_EQ(plat::MessageBoxes()[0].text, kWarningText);
  EXPECT_EQ(plat::MessageBoxes()[0].caption, kWarningCaption);
}

}  // namespace
}  // namespace Qvpf
