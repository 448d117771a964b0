// The hidden-watermark blocks of a PCL job's render data with the
// hidden-watermark library's interaction on (the stand-in library).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "common/fixtures/fake_hvb_state.h"
#include "platform/environment.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/user.h"
#include "ui/docevent/doc_event_fixture.h"
#include "ui/docevent/render_send_data.h"

namespace {

namespace fs = std::filesystem;

// The drawn-up registry values sit under this key, and SetUpHvb writes the library's path and a
// printer type there before the job starts.
constexpr char16_t kKey[] = u"HKLM\\SOFTWARE\\Velmora\\Halvion Basic";
constexpr char16_t kLibrary[] = u"C:\\Program Files\\Halvion\\qvhvb.dll";

class HvbDocEventTest : public qvtest::DocEventTest {
 protected:
  // Runs before CreateDc and StartDoc, because the description, the string library, the registry
  // values and the copied library have to be in place when the events look for them.
  void SetUpHvb(const std::string& pdl) {
    // The library's number is a string of the driver's string library.
    plat::ResourceFile strings;
    strings.SetString(8308, u"  -7");
    ASSERT_TRUE(strings.WriteToWindowsPath(plat::spooler::DriverFolder() + u"\\qvtest_str.dll"));
    Install(qvtest::StringLibraryLines() + "*CapSupport_ENABLE_HVB_INTERACTION: True\n" +
            qvtest::DocEventDescription(pdl));
    const std::string posix = plat::MapPath(std::u16string(kLibrary));
    fs::create_directories(fs::path(posix).parent_path());
    fs::copy_file(QV_FAKE_HVB_PATH, posix, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(plat::registry::SetString(kKey, u"DRVIFInstallPath", kLibrary));
    ASSERT_TRUE(plat::registry::SetString(std::u16string(kKey) + u"\\PRINTERS", u"TYPE_1", u"\"QV Final Solutions\""));
    // Held for the test, so that its state lasts.
    held_ = LoadLibraryW(kLibrary);
    ASSERT_NE(held_, nullptr);
    // The state is reached through an export of the loaded library, so hvb_ is valid only as long
    // as held_ keeps that library loaded.
    auto state = reinterpret_cast<FakeHvbStateFn>(GetProcAddress(held_, "FakeHvb_State"));
    ASSERT_NE(state, nullptr);
    hvb_ = state();
    SetInRenderDevmode("Halvion", "On");
  }
  // The base class tears down first and the test's own reference goes last, so the library is
  // still loaded while the fixture cleans up.
  void TearDown() override {
    DocEventTest::TearDown();
    if (held_) FreeLibrary(held_);
  }
  // Expects exactly one render data and returns its blocks in the order they were sent. With none
  // sent it records a failure and returns an empty list, so callers can loop over the result.
  std::vector<Qvpf::RenderDataBlock> Sent() {
    std::vector<Qvpf::RenderDataBlock> blocks;
    EXPECT_EQ(side->render_data.size(), 1u);
    if (!side->render_data.empty())
      Qvpf::ReadRenderData(side->render_data[0].buffer.data(), side->render_data[0].buffer.size(), blocks);
    return blocks;
  }

  HMODULE held_ = nullptr;
  FakeHvbState* hvb_ = nullptr;
};

TEST_F(HvbDocEventTest, TheRenderCoresDataStandsInForAMissingBlobAndTheOutputsFollow) {
  SetUpHvb("PCL");
  side->hvb_data = {9, 8, 7};
  hvb_->outputs = 4;
  CreateDc();
  ASSERT_EQ(StartDoc(), 1);
  std::vector<std::int32_t> tags;
  std::vector<std::vector<BYTE>> data;
  for (const auto& block : Sent()) {
    tags.push_back(block.tag);
    data.push_back(block.data);
  }
  // The tags 0x2005 to 0x2007 are the hidden-watermark blocks, at the positions 3 to 5 that are
  // compared below.
  EXPECT_EQ(tags, (std::vector<std::int32_t>{0x1002, 0x2001, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008}));
  ASSERT_EQ(data.size(), 7u);
  EXPECT_EQ(data[3], side->hvb_data);
  EXPECT_EQ(data[4], side->hvb_data);
  // Two little-endian 32-bit numbers, 1 and then 4, the second being the outputs value set above.
  EXPECT_EQ(data[5], (std::vector<BYTE>{1, 0, 0, 0, 4, 0, 0, 0}));
}

TEST_F(HvbDocEventTest, ALibraryThatRefusesTheOutputsCancelsTheJobAfterItsData) {
  SetUpHvb("PCL");
  side->hvb_data = {1};
  hvb_->outputs = -1;
  CreateDc();
  SetLastError(0);
  EXPECT_EQ(StartDoc(), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
  // Sent all the same, without the hidden-watermark blocks.
  std::vector<std::int32_t> tags;
  for (const auto& block : Sent()) tags.push_back(block.tag);
  EXPECT_EQ(tags, (std::vector<std::int32_t>{0x1002, 0x2001, 0x2004, 0x2008}));
}

// The refusal leaves the option On. Without the interaction the same kind of job has it switched
// off and prints.
TEST_F(HvbDocEventTest, InSplwow64AnUnconfirmedPlwJobWithTheInteractionIsRefused) {
  SetUpHvb("PLW");
  plat::SetCommandLine(u"\"C:\\Windows\\splwow64.exe\" 8192");
  side->confirm_start_mark = false;
  CreateDc();
  EXPECT_EQ(StartDoc(), -1);
  EXPECT_EQ(plat::MessageBoxes().size(), 1u);
  std::string halvion;
  Handler()->manager().GetOptionString("Halvion", halvion);
  EXPECT_EQ(halvion, "On");
}

}  // namespace
