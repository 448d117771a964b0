// What the render core hands the hidden-watermark library: the interaction
// switch, the settings the library asks for (its numbers translated to
// function IDs), and the job texts cut to the record's fields; over the
// stand-in library of the tests' fixtures.
#include "render/core/job/rm_hvb_job_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/fixtures/fake_hvb_state.h"
#include "platform/library.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/timeapi.h"
#include "render/core/rm_settings.h"
#include "rm_test_util.h"

namespace qvtest {
namespace {

constexpr char16_t kKey[] = u"HKLM\\SOFTWARE\\Velmora\\Halvion Basic";
constexpr char16_t kPrinters[] = u"HKLM\\SOFTWARE\\Velmora\\Halvion Basic\\PRINTERS";
constexpr char16_t kLibrary[] = u"C:\\Program Files\\Halvion\\qvhvb.dll";

// Each test starts without a library; those that need one call InstallLibrary(), or Load(), which
// also opens a handle. The handle belongs to the fixture, and a test that releases it early must
// set handle_ to null so that TearDown does not release it twice.
class HvbJobDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin_.manager = &manager_;
    pdev_ = MakePdev(&plugin_);
    RmDdmInitCache(&pdev_, false);
  }
  void TearDown() override {
    if (handle_) {
      Qvpf::HvbLib_ReleaseHandle(handle_);
      handle_ = nullptr;
    }
  }
  // An installation has three parts: the file at its mapped path, the registry value that points
  // to it, and the model's entry under PRINTERS, which is stored with quotation marks around the
  // name.
  void InstallLibrary() {
    const std::string posix = plat::MapPath(std::u16string(kLibrary));
    std::filesystem::create_directories(std::filesystem::path(posix).parent_path());
    std::filesystem::copy_file(QV_FAKE_HVB_PATH, posix, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(plat::registry::SetString(kKey, u"DRVIFInstallPath", kLibrary));
    ASSERT_TRUE(plat::registry::SetString(kPrinters, u"TYPE_1", u"\"QV Model\""));
  }
  // GetModuleHandleW finds only a module that is already loaded, so this gives null until a handle
  // has been created.
  FakeHvbState* State() {
    HMODULE module = GetModuleHandleW(kLibrary);
    auto state = module ? reinterpret_cast<FakeHvbStateFn>(GetProcAddress(module, "FakeHvb_State")) : nullptr;
    return state ? state() : nullptr;
  }
  // A loaded library with `ids` to ask for.
  void Load(std::initializer_list<unsigned short> ids) {
    InstallLibrary();
    handle_ = Qvpf::HvbLib_CreateHandle("QV Printer", "QV Model", "PCLXL", 1041);
    ASSERT_NE(handle_, nullptr);
    FakeHvbState* state = State();
    ASSERT_NE(state, nullptr);
    state->id_count = static_cast<int>(ids.size());
    int i = 0;
    for (unsigned short id : ids) state->ids[i++] = id;
  }
  // Hands the caller's pointer on untouched, so a test can see whether a failed call has written
  // to it.
  int Collect(RmHvbIdList** list) {
    RmHvbHandle handle{handle_, 0};
    const BYTE area = 0, buffer = 0;
    return RmHvbCollectSettings(&handle, &pdev_, &area, &buffer, list);
  }

  FakeDdmManager manager_;
  FakePluginPdev plugin_;
  RmPDEV pdev_{};
  Qvpf::HVBHANDLE handle_ = nullptr;
};

TEST_F(HvbJobDataTest, OnlyTheExactKeywordWithAnInstalledLibraryAndARegisteredModelEnables) {
  EXPECT_FALSE(RmIsHvbInteractionEnabled(&pdev_, u"QV Model"));
  InstallLibrary();
  // The keyword's value is compared whole and with its case: a small first letter or a trailing
  // space is enough to leave the interaction off.
  for (const auto& [value, enabled] : {std::pair{"True", true}, {"true", false}, {"True ", false}, {"", false}}) {
    plugin_.keywords["*CapSupport_ENABLE_HVB_INTERACTION:"] = value;
    EXPECT_EQ(RmIsHvbInteractionEnabled(&pdev_, u"QV Model"), enabled) << '"' << value << '"';
  }
  EXPECT_FALSE(RmIsHvbInteractionEnabled(&pdev_, u"Another Model"));
}

TEST_F(HvbJobDataTest, TheSettingsAskedForAreReadByTheirFunctionIds) {
  Load({25, 1025, 2400});
  // The library's number 1025 is looked up as function ID 5121, while 25 and 2400 keep their
  // numbers. The entries come back in the order the library asked, so the 3 stored under 5121
  // lands in entry 1.
  manager_.ints = {{25, 7}, {5121, 3}, {2400, -2}};
  // The cache made in SetUp is older than these settings, so it is made again before they are
  // read.
  RmDdmInitCache(&pdev_, false);
  RmHvbIdList* list = nullptr;
  ASSERT_EQ(Collect(&list), kRmHvbOk);
  ASSERT_EQ(list->count, 3);
  EXPECT_EQ(list->entries[0].size, 12u);
  EXPECT_EQ(list->entries[0].value, 7);
  EXPECT_EQ(list->entries[1].value, 3);
  EXPECT_EQ(list->entries[2].value, -2);
  // The list belongs to the caller once the call has succeeded.
  RmHvbFreeIdList(list);
}

TEST_F(HvbJobDataTest, NumbersWithoutATranslationOrNoneAtAllFail) {
  // 1290 lies in a gap of its range; 448 between ranges; 570 and 986 in gaps.
  for (unsigned short id : {1290, 448, 570, 986}) {
    // ID 25 has a translation, but one number without any fails the whole collection; no partial
    // list is returned.
    Load({25, id});
    manager_.ints = {{25, 1}};
    // An address that no list can have: finding it unchanged afterwards proves that a failure
    // leaves the caller's pointer alone.
    RmHvbIdList* list = reinterpret_cast<RmHvbIdList*>(1);
    EXPECT_EQ(Collect(&list), kRmHvbNoTranslation) << id;
    EXPECT_EQ(list, reinterpret_cast<RmHvbIdList*>(1));
    // Load() overwrites handle_, so each round has to release its own.
    Qvpf::HvbLib_ReleaseHandle(handle_);
    handle_ = nullptr;
  }
  Load({});
  RmHvbIdList* list = nullptr;
  EXPECT_EQ(Collect(&list), kRmHvbNoSettings);
}

TEST_F(HvbJobDataTest, TextsAreCutByWholeCharacters) {
  char out[256];
  const std::u16string long_name(300, u'a');
  // The size counts the terminating null, so 256 bytes hold 255 characters of the 300.
  ASSERT_TRUE(RmCopyWideAsAnsi(long_name.c_str(), sizeof(out), out));
  EXPECT_EQ(std::string(out).size(), 255u);
  // In code page 932 a double-byte character that would end at byte 256 is
  // left out whole: 254 bytes arrive.
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  // 254 bytes and a two-byte character make 256, which leaves no room for the null. The character
  // is dropped and the copy ends there; the single-byte b is not moved up into the free byte.
  const std::u16string mixed = std::u16string(254, u'a') + u"\u3042" + u"b";
  ASSERT_TRUE(RmCopyWideAsAnsi(mixed.c_str(), sizeof(out), out));
  EXPECT_EQ(std::string(out), std::string(254, 'a'));
  ASSERT_TRUE(RmCopyWideAsAnsi(u"ab", 2, out));
  EXPECT_EQ(std::string(out), "a");
  EXPECT_FALSE(RmCopyWideAsAnsi(nullptr, sizeof(out), out));
}

TEST_F(HvbJobDataTest, JobInfoFailsWhenTheLibraryCannotTakeIt) {
  const RmHvbJobTexts texts{u"192.0.2.1", u"user", u"host", u"document"};
  // A null handle is reported as a failure of the library, while null texts further down count as
  // a bad argument.
  EXPECT_EQ(RmHvbSetJobInfo(nullptr, &texts), kRmHvbLibraryFailed);
  Load({});
  // The library refuses the record.
  State()->set_job_info_result = 0;
  EXPECT_EQ(RmHvbSetJobInfo(handle_, &texts), kRmHvbLibraryFailed);
  EXPECT_EQ(RmHvbSetJobInfo(handle_, nullptr), kRmHvbBadArgument);
  // It takes it: the record carries its size, the time and the texts.
  State()->set_job_info_result = 1;
  // The clock is fixed so that the time in the record can be compared exactly.
  plat::SetFixedClock(plat::FileTimeFromUnix(1700000000, 0));
  EXPECT_EQ(RmHvbSetJobInfo(handle_, &texts), kRmHvbOk);
  const FakeHvbState* state = State();
  // The two calls are the refused one and the accepted one; the call with null texts in between
  // never reached the library.
  EXPECT_EQ(state->set_job_info_calls, 2);
  EXPECT_EQ(state->job_info_size, 808u);
  EXPECT_EQ(state->job_time, 1700000000);
  EXPECT_STREQ(state->host_address, "192.0.2.1");
  EXPECT_STREQ(state->user_name, "user");
  EXPECT_STREQ(state->host_name, "host");
  EXPECT_STREQ(state->document_name, "document");
  EXPECT_STREQ(RmHvbPdlName(), "PCLXL");
}

TEST_F(HvbJobDataTest, CreatingAHandleNeedsBothNames) {
  RmHvbHandle* handle = nullptr;
  // No library is installed in this test, so the arguments are judged before one is needed: a
  // missing printer name and a missing place for the result give the same code, and handle stays
  // null.
  EXPECT_EQ(RmHvbCreateHandle(nullptr, u"QV Model", &handle), kRmHvbBadArgument);
  EXPECT_EQ(RmHvbCreateHandle(u"QV Printer", u"QV Model", nullptr), kRmHvbBadArgument);
  EXPECT_EQ(handle, nullptr);
}

}  // namespace
}  // namespace qvtest
