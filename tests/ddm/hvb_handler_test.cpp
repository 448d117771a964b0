// The hidden-watermark handler against the stand-in library: whether the
// interaction is on, the handle's arguments, the records it fills, the
// dialog, the conflict check and the output count.
#include "ddm/hvb_handler.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "devmodel/hvb_info.h"
#include "common/fixtures/fake_hvb_state.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "support/installed_manager_util.h"

namespace {

namespace fs = std::filesystem;

// Install writes the library path under this key and the printer registration under its PRINTERS
// subkey; the first test deletes that subkey to withdraw the registration alone.
constexpr char16_t kKey[] = u"HKLM\\SOFTWARE\\Velmora\\Halvion Basic";
constexpr char16_t kLibrary[] = u"C:\\Program Files\\Halvion\\qvhvb.dll";

// Builds a description whose defaults can be told apart once they reach the library's records. The
// argument becomes the default of PDLKind, and Halvion starts as On so that a later Off shows a
// change. The two sources for ID 8 differ as well: A4 maps to 9 while PaperCode holds 77, so the
// number that arrives tells which one was used.
std::string Description(const std::string& pdl) {
  return qvtest::StringLibraryLines() + "*CapSupport_ENABLE_HVB_INTERACTION: True\n" +
         qvtest::FeatureText("PDLKind", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: " + pdl}, {"PCL", "PS", "PLW"}) +
         qvtest::FeatureText("Halvion", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: On"}, {"Off", "On"}) +
         qvtest::FeatureText("PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"},
                             {"A4|*DdmMap: 9", "A3|*DdmMap: 8"}) +
         // A description that maps ID 8 itself; the handler's paper adapter wins.
         qvtest::FeatureText("PaperCode",
                             {"*OEMDataType: OEMDM_MUST", "*DdmMap: 8", "*InputType: Integer", "*DataType: DWORD",
                              "*MinValue: 0", "*MaxValue: 999", "*DefaultOption: 77"}) +
         qvtest::FeatureText("Dup1832", {"*OEMDataType: OEMDM_MUST", "*DdmMap: 1832", "*InputType: Integer",
                                         "*DataType: DWORD", "*MinValue: 0", "*MaxValue: 999", "*DefaultOption: 5"});
}

// Each test calls Install first, because manager() and printer() dereference installed_, which is
// null until then. TearDown gives back the library reference before the members, and with them the
// installed manager, are destroyed.
class HvbHandler : public ::testing::Test {
 protected:
  void Install(const std::string& pdl = "PCL") {
    // String 8308 has leading blanks on purpose: the exchange test expects the number -7 from it.
    installed_ = std::make_unique<qvtest::InstalledManager>(
        Description(pdl), qvtest::InstalledManager::Options::Strings({{8308, u"  -7"}}));
    const std::string posix = plat::MapPath(std::u16string(kLibrary));
    fs::create_directories(fs::path(posix).parent_path());
    // Overwriting lets the copy succeed when the file is already there; without it copy_file would
    // fail on an existing target.
    fs::copy_file(QV_FAKE_HVB_PATH, posix, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(plat::registry::SetString(kKey, u"DRVIFInstallPath", kLibrary));
    ASSERT_TRUE(plat::registry::SetString(std::u16string(kKey) + u"\\PRINTERS", u"TYPE_1", u"\"QV Feature Test\""));
  }
  // Keeps the library loaded for the test, so that its state lasts.
  FakeHvbState* Hold() {
    // Needs Install to have copied the file. The returned state lies inside the library, so it may
    // be used only until TearDown frees held_; the callers stop on null.
    held_ = LoadLibraryW(kLibrary);
    if (!held_) return nullptr;
    auto state = reinterpret_cast<FakeHvbStateFn>(GetProcAddress(held_, "FakeHvb_State"));
    return state ? state() : nullptr;
  }
  void TearDown() override {
    if (held_) FreeLibrary(held_);
  }
  Qvpf::IDeviceModelMgr* manager() { return installed_->manager.get(); }
  HANDLE printer() { return installed_->printer(); }
  std::string Option(const std::string& feature) { return qvtest::OptionOf(*manager(), feature); }

  std::unique_ptr<qvtest::InstalledManager> installed_;
  HMODULE held_ = nullptr;
};

TEST_F(HvbHandler, InteractionNeedsCapabilityLibraryAndRegistration) {
  Install();
  {
    Qvpf::CHvbHandler handler(printer(), manager());
    EXPECT_TRUE(handler.IsInteractionEnabled());
  }
  // Only the registration goes; the capability line, the library file and its path stay, so the
  // second handler's answer depends on this subkey alone.
  plat::registry::DeleteKey(std::u16string(kKey) + u"\\PRINTERS");
  Qvpf::CHvbHandler handler(printer(), manager());
  EXPECT_FALSE(handler.IsInteractionEnabled());
}

// PostScript does not switch the interaction off. It makes each later call give its own failure
// value, and the library is never loaded for them.
TEST_F(HvbHandler, APostScriptPrinterGetsNoHandle) {
  Install("PS");
  Qvpf::CHvbHandler handler(printer(), manager());
  ASSERT_TRUE(handler.IsInteractionEnabled());
  EXPECT_EQ(handler.ExchangeSettings(nullptr), 2);
  // This is -1 although no block is stored; with PCL the same situation gives 1, so the missing
  // handle is decided before the missing block.
  EXPECT_EQ(handler.CheckConflict(nullptr), -1);
  int outputs = 0;
  EXPECT_FALSE(handler.GetNumOfOutputs({}, {}, &outputs));
  EXPECT_FALSE(Qvpf::HvbLib_IsLoaded());
}

TEST_F(HvbHandler, ExchangeFillsTheRecordsAndKeepsTheDialogsAnswer) {
  Install();
  FakeHvbState* state = Hold();
  ASSERT_NE(state, nullptr);
  // Three IDs, three ways to a value: 289 leads to 1832 (0x0728) and so to Dup1832's default 5,
  // 570 leads nowhere and gives 0, and 8 is answered by the paper adapter with A4's 9.
  state->id_count = 3;
  state->ids[0] = 289;  // DDM ID 1832
  state->ids[1] = 570;  // no DDM ID
  state->ids[2] = 8;    // the handler's paper adapter
  state->display_state = 0;
  Qvpf::CHvbHandler handler(printer(), manager());
  ASSERT_TRUE(handler.IsInteractionEnabled());
  EXPECT_EQ(handler.ExchangeSettings(nullptr), 1);
  EXPECT_STREQ(state->printer_name, "QV Feature Test printer");
  EXPECT_STREQ(state->driver_name, "QV Feature Test");
  EXPECT_STREQ(state->pdl_name, "PCLXL");
  EXPECT_EQ(state->number, -7);
  EXPECT_EQ(state->values[0], 5);
  EXPECT_EQ(state->values[1], 0);
  EXPECT_EQ(state->values[2], 9);  // A4's number, not PaperCode's 77
  // No stored block: a null block of size 0.
  EXPECT_TRUE(state->settings_null);
  EXPECT_EQ(state->settings_count, 0u);
  // Confirmed with the watermark off: "Off", and the buffer is kept.
  EXPECT_EQ(Option("Halvion"), "Off");
  EXPECT_EQ(manager()->GetHvbInfo()->GetInfo(), (std::vector<BYTE>{0xA0, 0xA1, 0xA2, 0xA3}));
  EXPECT_TRUE(manager()->GetHvbInfo()->IsChanged());
  // Compares the two counters instead of fixing a number, so it holds however many handles an
  // exchange opens, as long as each is released.
  EXPECT_EQ(state->release_calls, state->create_calls);

  // Cancelled: nothing changes, the answer passes back.
  state->display_result = 0;
  // With state 1 an answer wrongly taken over would no longer match the Off left by the first
  // exchange, so the unchanged option shows that a cancelled dialog is ignored.
  state->display_state = 1;
  manager()->GetHvbInfo()->SetInfo({1, 2});
  EXPECT_EQ(handler.ExchangeSettings(nullptr), 0);
  EXPECT_EQ(Option("Halvion"), "Off");
  EXPECT_EQ(manager()->GetHvbInfo()->GetInfo(), (std::vector<BYTE>{1, 2}));
  // The block set just before went into the dialog: two bytes, the second being 2. The first
  // exchange passed a null block instead.
  EXPECT_EQ(state->settings_count, 2u);
  EXPECT_EQ(state->settings[1], 2);
}

TEST_F(HvbHandler, ConflictAndOutputs) {
  Install();
  FakeHvbState* state = Hold();
  ASSERT_NE(state, nullptr);
  // Any value other than 1 would do: the handler answers 1 by itself when no block is stored, so 4
  // can only have come from the library.
  state->conflict_result = 4;
  Qvpf::CHvbHandler handler(printer(), manager());
  ASSERT_TRUE(handler.IsInteractionEnabled());
  EXPECT_EQ(handler.CheckConflict(nullptr), 1);  // no stored block
  EXPECT_EQ(state->conflict_calls, 0);
  manager()->GetHvbInfo()->SetInfo({7});
  EXPECT_EQ(handler.CheckConflict(nullptr), 4);
  EXPECT_EQ(state->conflict_calls, 1);

  state->outputs = 6;
  int outputs = 0;
  // The settings and the job data are passed as arguments here, three and two bytes, so the stored
  // block {7} plays no part in the counts below.
  EXPECT_TRUE(handler.GetNumOfOutputs({1, 2, 3}, {9, 9}, &outputs));
  EXPECT_EQ(outputs, 6);
  EXPECT_EQ(state->settings_count, 3u);
  EXPECT_EQ(state->job_count, 2u);
  // Neither the conflict check nor the output count hands the setting records to the library;
  // ExchangeSettings does.
  EXPECT_EQ(state->set_driver_calls, 0);
  // A negative count is a failure, and the caller's variable keeps the 6 from the call before.
  state->outputs = -1;
  EXPECT_FALSE(handler.GetNumOfOutputs({}, {}, &outputs));
  EXPECT_EQ(outputs, 6);
}

TEST_F(HvbHandler, WithoutIdsTheLibraryGetsAnEmptyArray) {
  Install();
  FakeHvbState* state = Hold();
  ASSERT_NE(state, nullptr);
  // A negative ID count is treated as no IDs: the exchange still succeeds and hands over its
  // records once, though there are none.
  state->id_count = -1;
  Qvpf::CHvbHandler handler(printer(), manager());
  ASSERT_TRUE(handler.IsInteractionEnabled());
  EXPECT_EQ(handler.ExchangeSettings(nullptr), 1);
  EXPECT_TRUE(handler.GetRecords().empty());
  EXPECT_EQ(state->set_driver_calls, 1);
}

// The library's counts are outside input: an ID list longer than the 65536
// setting codes there are, or a settings block larger than the 1 MiB the
// stores read back, is refused before anything is allocated for it.
TEST_F(HvbHandler, CountsBeyondTheLimitsAreRefused) {
  Install();
  FakeHvbState* state = Hold();
  ASSERT_NE(state, nullptr);
  struct Case {
    int id_count;
    int settings_size;
    int exchange;  // ExchangeSettings' answer
    int conflict;  // CheckConflict's, with a stored block
    bool displayed;
  };
  // Each limit is tried at its last accepted value and one above, then at the largest int. Too
  // many IDs stop both calls, hence 2 and -1. An oversized settings block stops only the exchange,
  // so CheckConflict still answers 0.
  const Case cases[] = {
      {65536, 4, 1, 0, true},
      {65537, 4, 2, -1, false},
      {0x7FFFFFFF, 4, 2, -1, false},
      {2, 1 << 20, 1, 0, true},
      {2, (1 << 20) + 1, 2, 0, false},
      {2, 0x7FFFFFFF, 2, 0, false},
  };
  for (const Case& c : cases) {
    state->id_count = c.id_count;
    state->settings_size = c.settings_size;
    state->display_calls = 0;
    state->set_driver_calls = 0;
    // Set anew in every round, because an accepted exchange replaces the stored block. The {7}
    // also lets a refused round prove that nothing was overwritten, and gives CheckConflict a
    // block to work on.
    manager()->GetHvbInfo()->SetInfo({7});
    Qvpf::CHvbHandler handler(printer(), manager());
    ASSERT_TRUE(handler.IsInteractionEnabled());
    EXPECT_EQ(handler.ExchangeSettings(nullptr), c.exchange) << c.id_count << " " << c.settings_size;
    EXPECT_EQ(state->display_calls, c.displayed ? 1 : 0) << c.id_count << " " << c.settings_size;
    // Shows where each refusal happens: a long ID list is refused before the records are handed
    // over, a large settings block after that but before the dialog.
    EXPECT_EQ(state->set_driver_calls, c.id_count > 65536 ? 0 : 1) << c.id_count;
    if (!c.displayed) {
      EXPECT_EQ(manager()->GetHvbInfo()->GetInfo(), (std::vector<BYTE>{7}));
    }
    EXPECT_EQ(handler.CheckConflict(nullptr), c.conflict) << c.id_count;
  }
}

}  // namespace
