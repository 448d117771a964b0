/*
 * Drives CDevmodeHandler over an installed test printer whose description fixes the layout of the
 * private section. The tests first place a default in printer data or in a "default.dxdm" file,
 * then make a handler, and check which copy it takes, what it builds when none will do, and how it
 * converts and merges sections. Most results are read straight from the section's bytes, so the
 * offsets here must agree with the description. The loaded description, the locale, the PostScript
 * flag and the log's path are process-wide, so they are set before the handler that depends on
 * them.
 */
#include "settings/devmode_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/debug_log.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/idevice_model_mgr.h"
#include "platform/paths.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "settings/private_devmode.h"
#include "support/description_test_util.h"
#include "support/installed_manager_util.h"

namespace {

using Qvpf::CDevmodeHandler;

// Four devmode features: 4 + 156 + 4 + 4 = 168 bytes of data, a section of
// 200 bytes.  The first lies at offset 32 of the section.
const char kDescription[] =
    "*ModelID: 0x1234\n"
    "*Feature: ChangePaperInfoHandling\n{\n  *OEMDataType: OEMDM_MUST\n  *DMOrder: 1\n  *InputType: PickOne\n"
    "  *DefaultOption: Off\n  *Option: Off\n  {\n    *Value: 1\n  }\n  *Option: On\n  {\n    *Value: 2\n  }\n}\n"
    "*Feature: Comment\n{\n  *OEMDataType: OEMDM_MUST\n  *DMOrder: 2\n  *DataType: STR(78)\n  *DefaultOption: "
    "hello\n}\n"
    "*Feature: Staple\n{\n  *OEMDataType: OEMDM_MUST\n  *DMOrder: 3\n  *InputType: PickOne\n"
    "  *DefaultOption: Corner\n  *Option: None\n  *Option: Corner\n}\n"
    "*Feature: Key\n{\n  *OEMDataType: OEMDM_MUST\n  *DMOrder: 4\n  *DataType: BYTE(4)\n  *DefaultOption: "
    "0a0b0c0d\n}\n";
// 32 bytes of header and 168 of data. The features start at 32 (ChangePaperInfoHandling), 36
// (Comment, 78 characters of 2 bytes = 156), 192 (Staple) and 196 (Key). A change to the
// description moves these offsets, and with them the numbers in the tests.
constexpr DWORD kSectionSize = 200;

const std::u16string kPrinter = u"QV Devmode Test printer";

std::u16string DriverFile(const std::u16string& name) { return plat::spooler::DriverFolder() + u"\\" + name; }

// Copies in host order without an alignment demand. `at` + 4 must lie within the vector; nothing
// checks it.
void PutU32(std::vector<BYTE>& bytes, std::size_t at, DWORD value) { std::memcpy(bytes.data() + at, &value, 4); }
DWORD U32(const BYTE* bytes) {
  DWORD value = 0;
  std::memcpy(&value, bytes, 4);
  return value;
}

// `length` bytes of a section whose header says `size` and `version`, the
// feature block filled with `fill`.
std::vector<BYTE> StoredSection(DWORD size, DWORD version = Qvpf::kPrivateDevmodeVersion,
                                std::optional<DWORD> length = std::nullopt, BYTE fill = 0x5A) {
  // `size` is what the header claims and `length` how many bytes there are, so a test can make a
  // section that is cut short. Without `length` the two agree.
  std::vector<BYTE> bytes(length.value_or(size), fill);
  // Shorter buffers have no room for the six words and stay pure fill. Size, signature and version
  // are written twice, at 0 and at 12. The bytes from 24 on, with the model id (24),
  // pendingDefaults (28) and the region (29), keep the fill, so a test that depends on them must
  // set them itself.
  if (bytes.size() >= 24) {
    PutU32(bytes, 0, size);
    PutU32(bytes, 4, Qvpf::kPrivateDevmodeSignature);
    PutU32(bytes, 8, version);
    PutU32(bytes, 12, size);
    PutU32(bytes, 16, Qvpf::kPrivateDevmodeSignature);
    PutU32(bytes, 20, version);
  }
  return bytes;
}

// A whole DEVMODE: the public fields, then `extra` bytes of driver extra with
// the section at their start.
struct WholeDevmode {
  // There is no core part here: the section follows the public fields directly. An `extra` of 0
  // means the section's own length. A smaller one cuts the section, so with 150 and a 200-byte
  // section the header still claims 200 while the DEVMODE holds 150.
  explicit WholeDevmode(const std::vector<BYTE>& section, std::size_t extra = 0) {
    if (extra == 0) extra = section.size();
    bytes.assign(sizeof(DEVMODEW) + extra, 0);
    DEVMODEW* dm = devmode();
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = static_cast<WORD>(extra);
    // The smaller of the two lengths keeps the copy inside both buffers; with a larger `extra` the
    // rest stays zero.
    std::memcpy(bytes.data() + sizeof(DEVMODEW), section.data(), std::min(section.size(), extra));
  }
  DEVMODEW* devmode() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  BYTE* section() { return bytes.data() + sizeof(DEVMODEW); }
  std::vector<BYTE> bytes;
};

// Each test calls Install, or installs a printer itself, before it makes a handler. TearDown puts
// back neither the locale nor the PostScript flag, so a test that changes the flag resets it.
class DevmodeHandlerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    if (printer_) ClosePrinter(printer_);
  }

  // Installs the printer with the description, a ".dxdm" file when given and
  // a pre-configuration file when given.
  void Install(const std::optional<std::vector<BYTE>>& dxdm = std::nullopt, const std::string& cfg = {},
               const std::string& description = kDescription) {
    // Install may run several times in a test. The reset makes the next look-up load the
    // description just written, and the old handle is closed before it is replaced.
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
    qvtest::WriteWindowsFile(DriverFile(u"main.dxd"), description);
    std::vector<std::u16string> files = {u"main.dxd"};
    if (dxdm) {
      // The string is built from a pair of iterators, so zero bytes inside the section are written
      // too.
      qvtest::WriteWindowsFile(DriverFile(u"default.dxdm"), std::string(dxdm->begin(), dxdm->end()));
      files.push_back(u"default.dxdm");
    }
    if (!cfg.empty()) {
      qvtest::WriteWindowsFile(DriverFile(u"custom.cfg"), cfg);
      files.push_back(u"custom.cfg");
    }
    printer_ = qvtest::InstallDriverPrinter(u"QV Devmode Test", kPrinter, std::move(files), true);
  }

  void StoreInPrinterData(const std::vector<BYTE>& section) {
    ASSERT_TRUE(
        plat::spooler::SetPrinterData(kPrinter, u"PrinterDriverData", u"Default OEM DevMode", REG_BINARY, section));
  }
  // No value at all gives nullopt, which keeps it apart from a stored value without bytes.
  std::optional<std::vector<BYTE>> StoredInPrinterData() {
    auto value = plat::spooler::GetPrinterData(kPrinter, u"PrinterDriverData", u"Default OEM DevMode");
    if (!value) return std::nullopt;
    return value->data;
  }

  // The manager over the printer's description and the Unidrv core helper,
  // initialised as the plug-ins initialise theirs.
  bool SetUpManager(Qvpf::CDeviceModelMgr& manager, IPrintCoreHelperUni* core) {
    // Handle, description and core are all set before Initialize. The manager keeps using the
    // core, so a test has to clear it with SetUniCoreHelper(nullptr), or let the manager end,
    // before it releases the core.
    manager.SetPrinterHandle(printer_);
    manager.SetDescription(Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer_));
    manager.SetUniCoreHelper(core);
    return manager.Initialize(true) == S_OK;
  }

  // `out` and `size` describe the section's output buffer. The other pointers stay null unless
  // given, which is how the tests reach the cases without an input DEVMODE.
  OEMDMPARAM Param(void* out, DWORD size, DEVMODEW* in_public = nullptr, void* in_section = nullptr,
                   DEVMODEW* out_public = nullptr) {
    OEMDMPARAM param{};
    param.cbSize = sizeof(param);
    param.hPrinter = printer_;
    param.pPublicDMIn = in_public;
    param.pPublicDMOut = out_public;
    param.pOEMDMIn = in_section;
    param.pOEMDMOut = out;
    param.cbBufSize = size;
    return param;
  }

  HANDLE printer_ = nullptr;
};

// ---------------------------------------------------------------------------
// Size and default from the stored copies
// ---------------------------------------------------------------------------
TEST_F(DevmodeHandlerTest, StoredDefaultGivesTheSizeAndNeedsItsWholeBuffer) {
  Install();
  std::vector<BYTE> stored = StoredSection(kSectionSize);
  // Byte 28 is pendingDefaults. Cleared, it makes this a default that has had its first-use steps,
  // unlike the one the region test stores.
  stored[28] = 0;
  StoreInPrinterData(stored);
  CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
  EXPECT_EQ(handler.GetPrivateDevmodeSize(), 200u);

  std::vector<BYTE> out(400, 0);
  // One byte less than the section needs, so the call must fail and not copy a part.
  OEMDMPARAM small = Param(out.data(), 199);
  EXPECT_EQ(handler.GetDefaultPrivateDevmode(&small, true), E_OUTOFMEMORY);
  OEMDMPARAM enough = Param(out.data(), 400);
  EXPECT_EQ(handler.GetDefaultPrivateDevmode(&enough, true), S_OK);
  EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + 200), stored);
  EXPECT_EQ(out[200], 0) << "only the section's bytes are copied";
  EXPECT_EQ(handler.GetDefaultPrivateDevmode(nullptr, true), E_FAIL);
}

// A stored copy is taken only when it is whole and of the current layout;
// otherwise the next place is asked, and at last the layout gives the size.
TEST_F(DevmodeHandlerTest, UnusableStoredCopiesAreIgnored) {
  // The size is 200 in every row, because the layout of the description gives 200 when no stored
  // copy is usable. What tells the rows apart is has_default: whether a stored copy was taken, or
  // the call fails and leaves the default to be built.
  struct Case {
    const char* name;
    std::vector<BYTE> printer_data;
    std::optional<std::vector<BYTE>> file;
    DWORD size;
    bool has_default;
  } cases[] = {
      {"a 6.11 default, a current file", StoredSection(200, 0x6B040000), StoredSection(200), 200, true},
      {"a 6.11 default, no file", StoredSection(200, 0x6B040000), std::nullopt, 200, false},
      {"another layout's size", StoredSection(204), std::nullopt, 200, false},
      {"a size beyond the bytes read", StoredSection(200, Qvpf::kPrivateDevmodeVersion, 100), std::nullopt, 200, false},
      {"a size below a header", StoredSection(8, Qvpf::kPrivateDevmodeVersion, 200), std::nullopt, 200, false},
      {"32 bytes only", StoredSection(32), std::nullopt, 200, false},
      {"a 6.12.4.1. default (same high word)", StoredSection(200, 0x6C040001), std::nullopt, 200, true},
      {"a damaged default, a file of 6.11", StoredSection(900), StoredSection(200, 0x6B000000), 200, false},
      {"another signature",
       [] {
         std::vector<BYTE> bytes = StoredSection(200);
         // Spoils only the first signature, at 4; the one at 16 stays right, and the copy is
         // refused all the same.
         PutU32(bytes, 4, 0x12345678);
         return bytes;
       }(),
       std::nullopt, 200, false},

  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Installing again for each row also decides whether a "default.dxdm" is among the driver's
    // files, so the file of one row does not serve the next.
    Install(c.file);
    StoreInPrinterData(c.printer_data);
    CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
    EXPECT_EQ(handler.GetPrivateDevmodeSize(), c.size);
    // Larger than the 900 bytes the biggest stored copy claims, so an E_FAIL comes from the copy
    // and not from a buffer that is too small.
    std::vector<BYTE> out(1024, 0);
    OEMDMPARAM param = Param(out.data(), 1024);
    EXPECT_EQ(handler.GetDefaultPrivateDevmode(&param, false), c.has_default ? S_OK : E_FAIL);
  }
}

// A default of the other paper region: the user who may rewrite it gets it
// rebuilt (E_FAIL), others get it; without the region check everybody does.
TEST_F(DevmodeHandlerTest, DefaultOfTheOtherRegionIsRebuiltOnlyByAnAdministrator) {
  Install();
  // Both conditions are needed for a rebuild: the default must be of the other region, and the
  // caller must be allowed to administer the printer. The three scopes change one of them at a
  // time.
  std::vector<BYTE> stored = StoredSection(kSectionSize);
  stored[28] = 1;  // still pending its first-use defaults
  stored[29] = 1;  // written in the letter region
  StoreInPrinterData(stored);
  qvtest::SetLocale(0, 49);  // Germany: A4
  std::vector<BYTE> out(kSectionSize);
  {
    // Each scope makes its handler after the rights or the locale were changed, so the new state
    // holds for the handler's whole life.
    CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
    OEMDMPARAM param = Param(out.data(), kSectionSize);
    EXPECT_EQ(handler.GetDefaultPrivateDevmode(&param, true), E_FAIL);
    // The same handler and the same default, but without the region check: the copy is handed out.
    EXPECT_EQ(handler.GetDefaultPrivateDevmode(&param, false), S_OK);
  }
  plat::spooler::AllowAdminister(kPrinter, false);
  {
    CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
    OEMDMPARAM param = Param(out.data(), kSectionSize);
    EXPECT_EQ(handler.GetDefaultPrivateDevmode(&param, true), S_OK);
  }
  plat::spooler::AllowAdminister(kPrinter, true);
  qvtest::SetLocale(1, 1);  // the same region as the default
  {
    CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
    OEMDMPARAM param = Param(out.data(), kSectionSize);
    EXPECT_EQ(handler.GetDefaultPrivateDevmode(&param, true), S_OK);
  }
}

TEST_F(DevmodeHandlerTest, ShippedDefaultIsCopiedIntoPrinterDataAtInitialisation) {
  // The fills 0x11 and 0x22 mark where a section came from: the shipped file or the copy that
  // printer data already had.
  const std::vector<BYTE> shipped = StoredSection(kSectionSize, Qvpf::kPrivateDevmodeVersion, std::nullopt, 0x11);
  Install(shipped);
  {
    CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
    EXPECT_TRUE(handler.IsCachedDefaultCurrent());
    EXPECT_EQ(StoredInPrinterData(), shipped);
    EXPECT_NE(handler.ReadDefaultFromPrinterData(), nullptr);
  }
  // With a current copy in printer data nothing is written.
  StoreInPrinterData(StoredSection(kSectionSize, Qvpf::kPrivateDevmodeVersion, std::nullopt, 0x22));
  CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
  EXPECT_TRUE(handler.IsCachedDefaultCurrent());
  EXPECT_EQ(StoredInPrinterData()->at(40), 0x22);
  // Neither place: false.
  Install();
  CDevmodeHandler bare(printer_, Qvpf::kDevmodeHandlerSideOther);
  EXPECT_FALSE(bare.IsCachedDefaultCurrent());
}

// A cached default stays when printer data later holds a damaged copy.
TEST_F(DevmodeHandlerTest, DamagedCopyReadLaterLeavesTheCache) {
  Install();
  StoreInPrinterData(StoredSection(kSectionSize, Qvpf::kPrivateDevmodeVersion, std::nullopt, 0x33));
  CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
  // Asserted first, so that the 0x33 copy is in the cache before the damaged one is stored.
  ASSERT_EQ(handler.GetPrivateDevmodeSize(), kSectionSize);
  // Claims 4000 bytes but holds 64. The read must give null without clearing or resizing what is
  // cached.
  StoreInPrinterData(StoredSection(4000, Qvpf::kPrivateDevmodeVersion, 64, 0x44));
  EXPECT_EQ(handler.ReadDefaultFromPrinterData(), nullptr);
  EXPECT_EQ(handler.GetPrivateDevmodeSize(), kSectionSize);
  EXPECT_EQ(handler.Cache()[40], 0x33);
}

// ---------------------------------------------------------------------------
// Building the default
// ---------------------------------------------------------------------------
TEST_F(DevmodeHandlerTest, BuiltDefaultHoldsTheDefaultsAndIsStoredKeepingTheFileTime) {
  // Its version has 0x6B00 as the high word where the current one has 0x6C04, so the file is not
  // taken as a default, but it is there to be overwritten.
  Install(StoredSection(kSectionSize, 0x6B000000));  // an old file: rebuilt
  const std::string file = plat::MapPath(DriverFile(u"default.dxdm"));
  // Whole seconds, which every file-time format holds exactly.
  const auto old_time = std::chrono::floor<std::chrono::seconds>(std::filesystem::file_time_type::clock::now() -
                                                                 std::chrono::hours(24 * 400));
  std::filesystem::last_write_time(file, old_time);
  qvtest::SetLocale(1, 1);

  IPrintCoreHelperUni* core = qvtest::MakeUniCore();
  Qvpf::CDeviceModelMgr manager;
  ASSERT_TRUE(SetUpManager(manager, core));
  // A DEVMODE with the core's part and no bytes behind it; the section goes to a buffer of its
  // own.
  std::vector<BYTE> in = plat::CoreHelperControlOf(core)->MakeDevmode(0);

  CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
  ASSERT_EQ(handler.GetPrivateDevmodeSize(), kSectionSize);
  // The fill shows what the build leaves alone: at the end the four bytes of Key are still 0xEE,
  // as its default is not written.
  std::vector<BYTE> out(kSectionSize, 0xEE);
  // Both failures come before the good call on the same handler, so the check of IsCached shows
  // that a failed build leaves no half-made default behind.
  OEMDMPARAM small = Param(out.data(), kSectionSize - 1, reinterpret_cast<DEVMODEW*>(in.data()));
  EXPECT_EQ(handler.BuildDefaultPrivateDevmode(&small, &manager), E_OUTOFMEMORY);
  OEMDMPARAM no_input = Param(out.data(), kSectionSize);
  EXPECT_EQ(handler.BuildDefaultPrivateDevmode(&no_input, &manager), E_FAIL);
  EXPECT_FALSE(handler.IsCached());

  OEMDMPARAM param = Param(out.data(), kSectionSize, reinterpret_cast<DEVMODEW*>(in.data()));
  ASSERT_EQ(handler.BuildDefaultPrivateDevmode(&param, &manager), S_OK);
  const BYTE* s = out.data();
  EXPECT_EQ(U32(s), kSectionSize);
  EXPECT_EQ(U32(s + 4), Qvpf::kPrivateDevmodeSignature);
  EXPECT_EQ(U32(s + 8), 0x6C040000u);
  EXPECT_EQ(U32(s + 12), kSectionSize);
  EXPECT_EQ(U32(s + 24), 0x1234u) << "the model id";
  EXPECT_EQ(s[28], 1) << "pending first-use defaults";
  EXPECT_EQ(s[29], 1) << "the letter region";
  EXPECT_EQ(U32(s + 32), 1u) << "ChangePaperInfoHandling Off is option 1";
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(s + 36), 5), u"hello");
  // Offset 192 is 36 + 156, right behind Comment. Options count from 1, so Corner, the second, is
  // 2.
  EXPECT_EQ(U32(s + 192), 2u) << "Staple Corner is option 2";
  EXPECT_EQ(std::vector<BYTE>(s + 196, s + 200), std::vector<BYTE>(4, 0xEE)) << "a byte array keeps its bytes";

  EXPECT_TRUE(handler.IsCached());
  // One build leaves the same bytes in four places: the caller's buffer, the handler's cache,
  // printer data and the "default.dxdm" file.
  EXPECT_EQ(std::vector<BYTE>(handler.Cache(), handler.Cache() + kSectionSize), out);
  EXPECT_EQ(StoredInPrinterData(), out);
  const std::string written = qvtest::ReadWindowsFile(DriverFile(u"default.dxdm"));
  EXPECT_EQ(std::vector<BYTE>(written.begin(), written.end()), out);
  EXPECT_EQ(std::filesystem::last_write_time(file), old_time) << "the shipped file keeps its time";
  // The manager outlives the Release below, so it has to let go of the core first.
  manager.SetUniCoreHelper(nullptr);
  core->Release();
}

// The core may hand the section's buffer anywhere: behind the public input,
// inside it (behind its own part or in place of it), or beside an input that
// holds an older section.  Every layout gets the defaults built into the
// output, and that is what is cached and stored.
TEST_F(DevmodeHandlerTest, BuiltDefaultHoldsTheDefaultsForEveryLayoutOfTheInput) {
  // Where the output buffer lies: on its own, in the input behind the core's part, or in the input
  // right behind the public fields.
  enum class Out { kSeparate, kInsideAfterCore, kInsideAtStart };
  struct Case {
    const char* name;
    WORD core_extra;   // the input's own driver-extra bytes (the core's part and what follows it)
    bool core_part;    // the input starts its driver extra with the core's part
    bool old_section;  // the input holds an older section where the core points
    Out out;
  } cases[] = {
      {"a separate output behind the core's part", 0, true, false, Out::kSeparate},
      {"the output inside the input behind the core's part", static_cast<WORD>(kSectionSize), true, false,
       Out::kInsideAfterCore},
      {"the output inside the input, which has no core part", static_cast<WORD>(kSectionSize), false, false,
       Out::kInsideAtStart},
      {"a separate output beside an input holding an older section", static_cast<WORD>(kSectionSize), false, true,
       Out::kSeparate},
      {"an input without driver extra", 0, false, false, Out::kSeparate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install();
    qvtest::SetLocale(1, 1);
    IPrintCoreHelperUni* core = qvtest::MakeUniCore();
    {
      Qvpf::CDeviceModelMgr manager;
      ASSERT_TRUE(SetUpManager(manager, core));
      std::vector<BYTE> in;
      std::size_t core_part = 0;
      if (c.core_part) {
        in = plat::CoreHelperControlOf(core)->MakeDevmode(c.core_extra);
        // What is left of the DEVMODE after the public fields and the extra bytes asked for is the
        // core's own part; its size is the offset of the section behind it.
        core_part = in.size() - sizeof(DEVMODEW) - c.core_extra;
      } else {
        // Built by hand because MakeDevmode always puts the core's part first, and these rows need
        // an input without one.
        in.assign(sizeof(DEVMODEW) + c.core_extra, 0);
        auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
        dm->dmSize = sizeof(DEVMODEW);
        dm->dmDriverExtra = c.core_extra;
      }
      if (c.old_section) {
        // The fill makes a mix-up visible: a build that took its values from this section would
        // give 0x5A5A5A5A at offset 32 and not 1.
        const std::vector<BYTE> old = StoredSection(kSectionSize, Qvpf::kPrivateDevmodeVersion, std::nullopt, 0x5A);
        std::memcpy(in.data() + sizeof(DEVMODEW), old.data(), old.size());
      }
      std::vector<BYTE> separate(kSectionSize, 0);
      BYTE* out = separate.data();
      if (c.out == Out::kInsideAfterCore) out = in.data() + sizeof(DEVMODEW) + core_part;
      if (c.out == Out::kInsideAtStart) out = in.data() + sizeof(DEVMODEW);
      auto* public_in = reinterpret_cast<DEVMODEW*>(in.data());
      // One DEVMODE serves as public input and public output, so in the two "inside" rows a write
      // to the section is a write into the input as well.
      OEMDMPARAM param = Param(out, kSectionSize, public_in, nullptr, public_in);

      CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideRender);
      ASSERT_EQ(handler.BuildDefaultPrivateDevmode(&param, &manager), S_OK);
      EXPECT_EQ(U32(out), kSectionSize);
      EXPECT_EQ(U32(out + 4), Qvpf::kPrivateDevmodeSignature);
      EXPECT_EQ(U32(out + 24), 0x1234u) << "the model id";
      EXPECT_EQ(U32(out + 32), 1u) << "ChangePaperInfoHandling Off is option 1";
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out + 36), 5), u"hello");
      EXPECT_EQ(U32(out + 192), 2u) << "Staple Corner is option 2";
      // Copied out because `out` may point into `in`; the cache and printer data must hold the
      // finished section, not the input's older bytes.
      const std::vector<BYTE> built(out, out + kSectionSize);
      EXPECT_EQ(std::vector<BYTE>(handler.Cache(), handler.Cache() + kSectionSize), built);
      EXPECT_EQ(StoredInPrinterData(), built);
      if (c.core_part) {
        // Compares the first four bytes of the core's part with those of a new DEVMODE. A section
        // built at the wrong offset would have put its size, 200, there.
        EXPECT_EQ(U32(in.data() + sizeof(DEVMODEW)),
                  U32(plat::CoreHelperControlOf(core)->MakeDevmode(0).data() + sizeof(DEVMODEW)))
            << "the core's part of the input is left as it was";
      }
      // Done while the core still lives; the manager itself ends with this block, before the
      // Release.
      manager.SetUniCoreHelper(nullptr);
    }
    core->Release();
  }
}

// Both plug-ins, each with a handler and a manager of its own over one
// spooler, build the same default section and leave the same cache values.
TEST_F(DevmodeHandlerTest, BothPlugInsBuildTheSameDefault) {
  Install();
  qvtest::SetLocale(1, 1);
  std::vector<std::vector<BYTE>> sections;
  std::vector<std::string> printer_data;
  // The order matters for the check that follows: the side that runs second must find, and delete,
  // the default the first one stored.
  for (int side : {Qvpf::kDevmodeHandlerSideOther, Qvpf::kDevmodeHandlerSideRender}) {
    SCOPED_TRACE(side);
    // In the first pass there may be nothing to delete, so a failure is allowed there. In the
    // second it is not: the first build must have stored a default, and if it stayed, the second
    // side could take it over.
    ASSERT_TRUE(DeletePrinterDataExW(printer_, u"PrinterDriverData", u"Default OEM DevMode") == ERROR_SUCCESS ||
                side == Qvpf::kDevmodeHandlerSideOther);
    Qvpf::CDXDSingleton::GetInstance()->Reset();  // another process loads the description anew
    IPrintCoreHelperUni* core = qvtest::MakeUniCore();
    {
      Qvpf::CDeviceModelMgr manager;
      ASSERT_TRUE(SetUpManager(manager, core));
      std::vector<BYTE> in = plat::CoreHelperControlOf(core)->MakeDevmode(0);
      CDevmodeHandler handler(printer_, side);
      std::vector<BYTE> out(kSectionSize, 0);
      OEMDMPARAM param = Param(out.data(), kSectionSize, reinterpret_cast<DEVMODEW*>(in.data()));
      ASSERT_EQ(handler.BuildDefaultPrivateDevmode(&param, &manager), S_OK);
      sections.push_back(out);
    }
    core->Release();
    // Dumps all of the printer's data, so a value that only one side writes would show, and not
    // just a different section.
    printer_data.push_back(plat::spooler::DumpPrinterData(kPrinter));
  }
  EXPECT_EQ(sections[0], sections[1]);
  EXPECT_EQ(printer_data[0], printer_data[1]);
}

// ---------------------------------------------------------------------------
// Conversion and merge
// ---------------------------------------------------------------------------
TEST_F(DevmodeHandlerTest, ConvertOfAForeignSectionKeepsTheDefaultsWithAFreshHeader) {
  Install();
  qvtest::SetLocale(0, 49);
  // Size and length are right and only the signature is foreign, so the signature alone keeps the
  // 0x77 bytes out of the result.
  std::vector<BYTE> foreign(kSectionSize, 0x77);
  PutU32(foreign, 0, kSectionSize);
  PutU32(foreign, 4, 0x12345678);
  WholeDevmode in(foreign);
  // The output arrives with the defaults already in it. Bytes 28 and 29 are set to the opposite of
  // what is expected, 0 and 1, so a header that was not rewritten would fail the checks.
  std::vector<BYTE> out = StoredSection(kSectionSize, Qvpf::kPrivateDevmodeVersion, std::nullopt, 0x10);
  PutU32(out, 24, 0x1234);
  out[28] = 0;
  out[29] = 1;
  // Only the public fields count here; the four bytes of driver extra are filler.
  WholeDevmode out_public(std::vector<BYTE>(4));
  DEVMODEW* pub = out_public.devmode();
  // A negative quality is one of the DMRES grades, not a number of dots per inch; the conversion
  // is expected to put the 600 of dmYResolution in its place.
  pub->dmPrintQuality = -4;
  pub->dmYResolution = 600;

  CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
  OEMDMPARAM param = Param(out.data(), kSectionSize, in.devmode(), in.section(), pub);
  ASSERT_EQ(handler.ConvertPrivateDevmode(&param), S_OK);
  EXPECT_EQ(U32(out.data() + 4), Qvpf::kPrivateDevmodeSignature);
  EXPECT_EQ(U32(out.data() + 24), 0x1234u) << "the model id stays";
  EXPECT_EQ(out[28], 1) << "pendingDefaults";
  EXPECT_EQ(out[29], 0) << "the A4 region";
  // From 32 on the feature block is still that of the output, all 0x10: nothing of the foreign
  // section came through.
  EXPECT_EQ(std::vector<BYTE>(out.begin() + 32, out.end()), std::vector<BYTE>(kSectionSize - 32, 0x10));
  EXPECT_EQ(pub->dmPrintQuality, 600);
  EXPECT_EQ(handler.ConvertPrivateDevmode(nullptr), E_FAIL);
}

// A section is read only inside its DEVMODE: one that claims more bytes
// than the DEVMODE has is not carried.
TEST_F(DevmodeHandlerTest, ConvertCarriesBySectionVersionAndOnlyInsideTheDevmode) {
  Install();
  // A section is carried only when version, model and length are all right; each later row breaks
  // one of these and keeps the other two.
  struct Case {
    const char* name;
    DWORD version;
    DWORD model;
    std::size_t extra;  // driver-extra bytes of the input (0: the section's)
    bool carried;
  } cases[] = {
      {"current, same model", 0x6C040000, 0x1234, 0, true},
      {"current, other model", 0x6C040000, 0x9999, 0, false},
      {"current, cut short by its DEVMODE", 0x6C040000, 0x1234, 150, false},
      {"5.x", 0x50000000, 0x1234, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> section = StoredSection(kSectionSize, c.version, std::nullopt, 0x99);
    // The model id has to be set by hand, as StoredSection leaves the fill there.
    PutU32(section, 24, c.model);
    WholeDevmode in(section, c.extra);
    std::vector<BYTE> out = StoredSection(kSectionSize, Qvpf::kPrivateDevmodeVersion, std::nullopt, 0x10);
    PutU32(out, 24, 0x1234);
    CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
    OEMDMPARAM param = Param(out.data(), kSectionSize, in.devmode(), in.section());
    ASSERT_EQ(handler.ConvertPrivateDevmode(&param), S_OK);
    // Byte 100 lies inside the Comment text (36 to 191), so it tells whose feature block the
    // output holds: 0x99 from the input or 0x10 from the defaults.
    EXPECT_EQ(out[100], c.carried ? 0x99 : 0x10);
  }
  // Without the input's DEVMODE nothing of the section is read.
  std::vector<BYTE> section = StoredSection(kSectionSize, 0x6C040000, std::nullopt, 0x99);
  PutU32(section, 24, 0x1234);
  std::vector<BYTE> out = StoredSection(kSectionSize, Qvpf::kPrivateDevmodeVersion, std::nullopt, 0x10);
  PutU32(out, 24, 0x1234);
  CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
  // The section itself is whole and would match, but without a public DEVMODE nothing says how
  // many bytes may be read.
  OEMDMPARAM param = Param(out.data(), kSectionSize, nullptr, section.data());
  ASSERT_EQ(handler.ConvertPrivateDevmode(&param), S_OK);
  EXPECT_EQ(out[100], 0x10);
  EXPECT_EQ(out[28], 1) << "taken for a foreign one";
  // An output buffer smaller than the section: nothing is written.
  OEMDMPARAM small = Param(out.data(), kSectionSize - 4, nullptr, section.data());
  EXPECT_EQ(handler.ConvertPrivateDevmode(&small), E_OUTOFMEMORY);
}

TEST_F(DevmodeHandlerTest, MergeClearsNupOnlyUnderTheUnidrvCore) {
  Install();
  // The flag is the only difference between the passes. Under Unidrv (0) DM_NUP is cleared and the
  // paper merged; under PostScript (1) both are left alone.
  for (int postscript : {0, 1}) {
    SCOPED_TRACE(postscript);
    Qvpf::SetPostScriptFlag(postscript);
    WholeDevmode in(StoredSection(kSectionSize));
    in.devmode()->dmFields = DM_PAPERSIZE;
    in.devmode()->dmPaperSize = 9;
    std::vector<BYTE> out = StoredSection(kSectionSize);
    // Zeroed to show that the merge writes the size itself: afterwards both size words, at 0 and
    // at 12, must be 200.
    PutU32(out, 0, 0);  // header words are rewritten
    PutU32(out, 4, Qvpf::kPrivateDevmodeSignature);
    WholeDevmode out_public(std::vector<BYTE>(4));
    out_public.devmode()->dmFields = DM_NUP | DM_PAPERWIDTH | DM_PAPERLENGTH;
    // 2100 x 2970 is the size of form 9, which the input names, so the paper merge can set
    // dmPaperSize to 9. It is 0 before, and stays 0 under PostScript.
    out_public.devmode()->dmPaperWidth = 2100;
    out_public.devmode()->dmPaperLength = 2970;
    CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
    OEMDMPARAM param = Param(out.data(), kSectionSize, in.devmode(), in.section(), out_public.devmode());
    ASSERT_EQ(handler.MergePrivateDevmode(&param), S_OK);
    EXPECT_EQ(U32(out.data()), kSectionSize);
    EXPECT_EQ(U32(out.data() + 12), kSectionSize);
    const DWORD fields = out_public.devmode()->dmFields;
    EXPECT_EQ((fields & DM_NUP) != 0, postscript == 1);
    EXPECT_EQ(out_public.devmode()->dmPaperSize, postscript ? 0 : 9) << "no paper merge under PostScript";
  }
  // TearDown does not touch the flag, so it is put back here for the tests that follow.
  Qvpf::SetPostScriptFlag(0);
  CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
  EXPECT_EQ(handler.MergePrivateDevmode(nullptr), E_FAIL);
}

// The paper merge of the Unidrv core, form 9 being A4 (2100 x 2970 tenths of
// a millimetre) in the spooler's list.
TEST_F(DevmodeHandlerTest, PaperMergeMatchesTheOutputSizeToTheInputsForm) {
  Install();
  // The first part of a row is the input, the second the expected output. With handling off, the
  // output's size is compared with the input's form: 2975 x 2095 turned is 2095 x 2975, 5 off on
  // each side, so it becomes A4, while 2150 is 50 too wide and becomes DMPAPER_USER. An output
  // that already names a size, or lacks a length, is left alone. With handling on, the input's
  // form or user size replaces the output's.
  struct Case {
    const char* name;
    bool handling_on;
    int side;
    SHORT in_size;
    SHORT in_width, in_length;
    DWORD out_fields;
    SHORT out_width, out_length;
    SHORT orientation;
    // expected
    SHORT size;
    DWORD fields;
    SHORT width, length;
    SHORT new_orientation;
  } cases[] = {
      {"A4 fits", false, 2, 9, 0, 0, DM_PAPERWIDTH | DM_PAPERLENGTH, 2100, 2970, 1, 9, DM_PAPERSIZE, 2100, 2970, 1},
      {"A4 turned, within 10", false, 2, 9, 0, 0, DM_PAPERWIDTH | DM_PAPERLENGTH, 2975, 2095, 1, 9, DM_PAPERSIZE, 2100,
       2970, 1},
      {"too wide", false, 2, 9, 0, 0, DM_PAPERWIDTH | DM_PAPERLENGTH, 2150, 2970, 1, DMPAPER_USER,
       DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 2150, 2970, 1},
      {"output names a size", false, 2, 9, 0, 0, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 2150, 2970, 1, 0,
       DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 2150, 2970, 1},
      {"output without a length", false, 2, 9, 0, 0, DM_PAPERWIDTH, 2100, 2970, 1, 0, DM_PAPERWIDTH, 2100, 2970, 1},
      {"a form number beyond the list", false, 2, 30000, 0, 0, DM_PAPERWIDTH | DM_PAPERLENGTH, 2100, 2970, 1,
       DMPAPER_USER, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 2100, 2970, 1},
      {"handling on: the input's form", true, 2, 9, 0, 0, 0, 0, 0, 1, 9, DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH,
       2100, 2970, 1},
      {"handling on: a user size", true, 2, DMPAPER_USER, 1000, 800, 0, 0, 0, 1, DMPAPER_USER,
       DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 1000, 800, 1},
      {"rendering side turns a wide user size", true, 1, DMPAPER_USER, 1000, 800, 0, 0, 0, 1, DMPAPER_USER,
       DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 800, 1000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> section = StoredSection(kSectionSize, Qvpf::kPrivateDevmodeVersion, std::nullopt, 0);
    // Offset 32 is ChangePaperInfoHandling, the first feature: 2 is On and 1 is Off. It is set
    // only in the input's section; the output's keeps its fill, so the merge has to look at the
    // input.
    PutU32(section, 32, c.handling_on ? 2 : 1);
    WholeDevmode in(section);
    in.devmode()->dmFields = DM_PAPERSIZE;
    in.devmode()->dmPaperSize = c.in_size;
    in.devmode()->dmPaperWidth = c.in_width;
    in.devmode()->dmPaperLength = c.in_length;
    WholeDevmode out_public(std::vector<BYTE>(4));
    DEVMODEW* out = out_public.devmode();
    out->dmFields = c.out_fields;
    out->dmPaperWidth = c.out_width;
    out->dmPaperLength = c.out_length;
    out->dmOrientation = c.orientation;
    std::vector<BYTE> out_section = StoredSection(kSectionSize);
    // The side matters in the last row alone: for side 1 a user size of 1000 x 800 is wider than
    // long, so it becomes 800 x 1000 and the orientation goes from 1 to 2. For side 2 the same
    // size stays as it is.
    CDevmodeHandler handler(printer_, c.side);
    OEMDMPARAM param = Param(out_section.data(), kSectionSize, in.devmode(), in.section(), out);
    // Called directly, so the header and N-up steps of MergePrivateDevmode have no part in the
    // result.
    handler.MergePaperInfo(&param);
    EXPECT_EQ(out->dmPaperSize, c.size);
    // The whole field mask is compared: a form that fits leaves DM_PAPERSIZE alone and drops the
    // width and length bits, while a user size needs all three.
    EXPECT_EQ(out->dmFields, c.fields);
    EXPECT_EQ(out->dmPaperWidth, c.width);
    EXPECT_EQ(out->dmPaperLength, c.length);
    EXPECT_EQ(out->dmOrientation, c.new_orientation);
  }
}

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------
TEST_F(DevmodeHandlerTest, ConstructionHandsThePreConfigurationPathToTheDebugLog) {
  Install(std::nullopt, "[DEFAULT]\r\nDuplex.default=None\r\n[DME,1]\r\ncollate.merge=1\r\n");
  // The path is kept outside the handler and the first one stored stays, so this test needs a
  // process in which no path has been stored yet.
  ASSERT_TRUE(Qvpf::GetLogPreConfigFile().empty());
  CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
  EXPECT_EQ(Qvpf::GetLogPreConfigFile(), DriverFile(u"custom.cfg"));
  ASSERT_NE(handler.PreConfigRecord(), nullptr);
  // The file has a "[DME,1]" section, so the record says 1; the file of the last test has none and
  // gives 0.
  EXPECT_EQ(handler.PreConfigRecord()->section_present, 1u);
}

// The handler reads the driver information once for the pre-configuration
// file and the description: the description is the one the printer's handle
// gets, with and without a pre-configuration file among the files.
TEST_F(DevmodeHandlerTest, DescriptionIsThePrintersAsByItsHandle) {
  Install();
  CDevmodeHandler plain(printer_, Qvpf::kDevmodeHandlerSideOther);
  auto* without_cfg = plain.Description();
  ASSERT_NE(without_cfg, nullptr);
  // Compares pointers: the handler must hand out the very description the singleton keeps, not a
  // second one loaded for itself.
  EXPECT_EQ(without_cfg, Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer_));

  // Install resets the singleton, so each half compares only with a description asked for after
  // its own Install.
  Install(std::nullopt, "[DEFAULT]\r\nDuplex.default=None\r\n");
  CDevmodeHandler with_cfg(printer_, Qvpf::kDevmodeHandlerSideRender);
  auto* described = with_cfg.Description();
  ASSERT_NE(described, nullptr);
  EXPECT_EQ(described, Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer_));
  EXPECT_EQ(with_cfg.Description(), described);  // asked once, kept

  // Without a printer there is nothing to look up, and the handler answers null.
  CDevmodeHandler no_printer(nullptr, Qvpf::kDevmodeHandlerSideOther);
  EXPECT_EQ(no_printer.Description(), nullptr);
}

// A driver without description files: nothing loaded yet gives no
// description (the look-up's error), as the look-up by handle does.
TEST_F(DevmodeHandlerTest, DescriptionOfADriverWithoutDescriptionFiles) {
  // The reset is done by hand because Install, which would do it, also writes and lists
  // "main.dxd". A description left from an earlier test would hide the case meant here.
  Qvpf::CDXDSingleton::GetInstance()->Reset();
  qvtest::WriteWindowsFile(DriverFile(u"notes.txt"), "x");
  printer_ = qvtest::InstallDriverPrinter(u"QV Devmode Test", kPrinter, {u"notes.txt"}, true);
  CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
  // The handler turns the look-up's std::invalid_argument into null, while a caller who asks the
  // singleton directly has to catch it.
  EXPECT_EQ(handler.Description(), nullptr);
  EXPECT_THROW(Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer_), std::invalid_argument);
}

TEST_F(DevmodeHandlerTest, PreConfigurationPathStoredFirstStays) {
  // Stored before the handler is made, because the constructor is what hands its own path to the
  // log.
  Qvpf::SetLogPreConfigFile(u"C:\\other.cfg");
  Install(std::nullopt, "[DEFAULT]\r\n");
  CDevmodeHandler handler(printer_, Qvpf::kDevmodeHandlerSideOther);
  EXPECT_EQ(Qvpf::GetLogPreConfigFile(), u"C:\\other.cfg");
  // Only the log keeps the older path; the handler has still read its own "custom.cfg" and has a
  // record of it.
  ASSERT_NE(handler.PreConfigRecord(), nullptr);
  EXPECT_EQ(handler.PreConfigRecord()->section_present, 0u);
}

}  // namespace
