// The render core's escapes: the support query and the standard escapes,
// the private gate and table, the page colour, layout, hidden-watermark and
// job-owner escapes with their size rules, the plug-in's status and block
// escapes, the direct-blit chunk sequence and the overrides applied at job
// start.
#include "render/core/job/rm_escape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/profile.h"
#include "platform/winddi.h"
#include "render/core/graphics/rm_private_gate.h"
#include "render/core/rm_settings.h"
#include "rm_test_util.h"

namespace qvtest {
namespace {

// Plug-in whose answers come from maps the tests fill, so a test changes a device property by
// changing an entry. A name that has no entry makes the call fail, which is how the tests reach
// the fallback limits.
class EscapePlugin : public FakePluginPdev {
 public:
  std::map<std::string, std::string> values;
  std::map<std::string, DWORD> pjl;
  bool encoder = true;
  bool GetSettingValue(const char* setting, WORD size, char* out) override {
    auto it = values.find(setting);
    // The buffer must hold the text and its terminating zero, so "QV" needs a size of at least 3.
    // A text that does not fit fails as a whole instead of being cut.
    if (it == values.end() || it->second.size() + 1 > size) return false;
    std::memcpy(out, it->second.c_str(), it->second.size() + 1);
    return true;
  }
  bool GetPjlMaxLength(const char* option, DWORD* value) override {
    auto it = pjl.find(option);
    // An option without an entry reports failure and leaves the output alone. The job-owner test
    // relies on this: the name is cut to 32 characters until a limit for "JOAU" is added.
    if (it == pjl.end()) return false;
    *value = it->second;
    return true;
  }
  // A stand-in encoding: the text reversed behind "#".
  bool EncodePassword(const char* password, char* out) override {
    // Lets a test make the encoding fail, to see that no password is stored then.
    if (!encoder) return false;
    std::string text(password);
    std::string encoded = "#" + std::string(text.rbegin(), text.rend());
    // Clears 17 bytes and copies at most 16 below, so the result is terminated whatever the
    // password's length. Twelve characters give 13 with the "#".
    std::memset(out, 0, 17);
    std::memcpy(out, encoded.c_str(), std::min<size_t>(encoded.size(), 16));
    return true;
  }
};

// Fixture that joins a fake settings manager, the plug-in and a PDEV reachable through
// surface_.dhpdev, the way RmEscape receives it. A test starts with the private escapes off and
// calls Enable() where it needs them.
class EscapeTest : public testing::Test {
 protected:
  void SetUp() override {
    plugin_.manager = &manager_;
    plugin_.values = {{"pfsst_FeatureSet", "QV"}, {"PDLKind", "PCLXL"}, {"pfsst_DeviceType", "MFP"}};
    // The settings as id and value pairs. Tests depend on some of these defaults: 1333 and 1358 at
    // 0 keep pass-through unsupported, and 16 and 295 at 1 are the values the override test finds
    // noted.
    manager_.ints = {{6, 0x1000}, {12, 1},  {20, 600}, {16, 1},   {264, 0},  {270, 0},  {294, 1},
                     {295, 1},    {296, 0}, {321, 0},  {1333, 0}, {1358, 0}, {5202, 0}, {4103, 1}};
    pdev_ = MakePdev(&plugin_);
    surface_.dhpdev = reinterpret_cast<DHPDEV>(&pdev_);
    RmDdmInitCache(&pdev_, false);
    // The state is filled by hand with the newer of the two versions used here, with setting 4103
    // on and as a colour device. The gate and page colour tests change these fields directly.
    RmPrivateEscapeState& s = pdev_.private_escapes;
    s.version = 0x2010000;
    s.setting_4103 = 1;
    s.color = 1;
    RmResetEscapeJobState(&pdev_);
  }
  // Runs after a failed ASSERT too, so data that an escape attached to the PDEV is released before
  // the fixture's members go away.
  void TearDown() override { RmFreeEscapeData(&pdev_); }

  // Changes the manager's value and then initialises the cache again, in the same order as SetUp.
  // Writing to manager_.ints alone would leave out the second step.
  void Set(WORD id, int value) {
    manager_.ints[id] = value;
    RmDdmInitCache(&pdev_, false);
  }
  void Enable() { pdev_.private_escapes.enabled = 1; }
  // Sends one escape through the fixture's surface. Empty input goes as size 0 with a null
  // pointer, and out_size is independent of the real buffer, so a test can announce a buffer that
  // is too short.
  LONG Esc(ULONG code, std::vector<BYTE> in, ULONG out_size = 0, void* out = nullptr) {
    return RmEscape(&surface_, code, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(), out_size, out);
  }
  // The queried code travels as a two-byte word, low byte first: 0x1074 is sent as 0x74, 0x10.
  LONG Query(WORD code) { return Esc(kRmEscQuerySupport, {static_cast<BYTE>(code), static_cast<BYTE>(code >> 8)}); }
  // Builds the eight-byte record of a size field (4 bytes), a command (2) and a value (2), low
  // bytes first. The size argument changes only the field, not the buffer, so the two can be made
  // to disagree. The private gate takes the same record.
  static std::vector<BYTE> Layout(WORD command, WORD value, DWORD size = 8) {
    std::vector<BYTE> v = {static_cast<BYTE>(size), static_cast<BYTE>(size >> 8), 0, 0};
    v.push_back(static_cast<BYTE>(command));
    v.push_back(static_cast<BYTE>(command >> 8));
    v.push_back(static_cast<BYTE>(value));
    v.push_back(static_cast<BYTE>(value >> 8));
    return v;
  }
  // Without the terminator the handler has only the input size to tell where the text ends.
  static std::vector<BYTE> Text(const std::string& s, bool terminated = true) {
    std::vector<BYTE> v(s.begin(), s.end());
    if (terminated) v.push_back(0);
    return v;
  }
  // Reads a text of the job-owner block up to its first zero byte, so comparing it also checks
  // that the stored text is terminated.
  std::string Field(DWORD offset) const {
    return reinterpret_cast<const char*>(pdev_.private_escapes.job_owner + offset);
  }
  // The first two bytes of the block are a word, low byte first, with one bit for each text
  // stored, such as 0x01 for the owner and 0x02 for its password.
  WORD Bits() const {
    return static_cast<WORD>(pdev_.private_escapes.job_owner[0] | pdev_.private_escapes.job_owner[1] << 8);
  }

  FakeDdmManager manager_;
  EscapePlugin plugin_;
  RmPDEV pdev_{};
  SURFOBJ surface_{};
};

TEST_F(EscapeTest, SupportQueryAnswersPerEscape) {
  // A supported escape need not answer 1: this one answers 0x1071, and the copy count below
  // answers 999.
  EXPECT_EQ(Query(kRmEscGetTechnology), 0x1071);
  EXPECT_EQ(Query(kRmEscSetCopyCount), 999);
  EXPECT_EQ(Query(0x1234), 0);
  // The gate is supported while the private escapes are off, because it is the call that switches
  // them on.
  EXPECT_EQ(Query(kRmEscPrivateGate), 1);
  EXPECT_EQ(Query(kRmEscLayout), 0);  // private escapes off
  EXPECT_EQ(Query(kRmEscPassThrough), 0);
  Enable();
  EXPECT_EQ(Query(kRmEscLayout), 1);
  EXPECT_EQ(Query(kRmEscGetPescStatus), 1);
  // Setting 1333 withdraws the copy count, here in the query and in the copy count test in the
  // call itself. Pass-through is checked with both settings on.
  Set(1333, 1);
  Set(1358, 1);
  EXPECT_EQ(Query(kRmEscSetCopyCount), 0);
  EXPECT_EQ(Query(kRmEscPassThrough), 1);
  // Without input, or without a PDEV for a private escape.
  EXPECT_EQ(Esc(kRmEscQuerySupport, {}), -1);
  // One byte is too short for the two-byte code being asked about.
  EXPECT_EQ(Esc(kRmEscQuerySupport, {0x14}), -1);
  WORD code = kRmEscLayout;
  EXPECT_EQ(RmEscape(nullptr, kRmEscQuerySupport, 2, &code, 0, nullptr), -1);
  // Any other escape without a PDEV: not supported, with the error set.
  SetLastError(0);
  // The last error is cleared before this call, so the value checked next must have been set by
  // it.
  EXPECT_EQ(RmEscape(nullptr, kRmEscGetTechnology, 0, nullptr, 8, &code), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Every escape of the table: its trace name and its answer to the support
// query with the private escapes off and on; codes between them have none.
TEST_F(EscapeTest, EveryEscapeHasItsNameAndQueryAnswer) {
  // One expected row per code: the trace name, then the query's answer with the private escapes
  // off and on. A null name stands for a code the table does not know. PASSTHROUGH stays 0 in both
  // columns because the fixture leaves its settings at 0.
  struct Case {
    WORD code;
    const char* name;
    LONG off, on;
  };
  const Case cases[] = {
      {0x14, "GETTECHNOLOGY", 0x1071, 0x1071},
      {0x1071, "PESC_PRIVATEGATE", 1, 1},
      {0x1072, "PESC_DIRECT_BLT", 0, 1},
      {0x1073, "PESC_SET_PAGE_COLORMODE", 0, 1},
      {0x1074, "PESC_LAYOUT", 0, 1},
      {0x1078, "PESC_HVB_INTERACTION", 0, 1},
      {0x1080, "PESC_JOBOWNER", 0, 1},
      {0x1081, "PESC_ACCOUNTID", 0, 1},
      {0x1082, "PESC_JOBOWNERPASSWORD", 0, 1},
      {0x1083, "PESC_BILLINGID", 0, 1},
      {0x1084, "PESC_BILLINGIDPASSWORD", 0, 1},
      {0x1085, "PESC_LOGINNAME", 0, 1},
      {0x1086, "PESC_DOCNAME", 0, 1},
      {0x11, "SETCOPYCOUNT", 999, 999},
      {0x5001, "PLWESC_GETPAGEINFO", 1, 1},
      {0x5003, "PLWESC_GETSETSTAMPMODE", 1, 1},
      {0x5004, "PLWESC_SETPAPEROFFSET", 1, 1},
      {0x5006, "PLWESC_GETHEADERFOOTER", 1, 1},
      {0x5007, "PLWESC_SETHEADERFOOTER", 1, 1},
      {0x5008, "PLWESC_GETSETHEADERMODE", 1, 1},
      {0x500D, "PLWESC_GETHEADERFOOTERPAGENUM", 1, 1},
      {0x5028, "PLWESC_GETPESC_STATUS", 1, 1},
      {0x5029, "PLWESC_SETPESC_STATUS", 1, 1},
      {0x502B, "PLWESC_DISABLEFORMFILE", 1, 1},
      {0x502E, "PLWESC_GET_HVBDATA", 1, 1},
      {0x5033, "PLWESC_SET_JOBOWNERINFO", 1, 1},
      {0x5034, "PLWESC_GET_JOBOWNERINFO", 1, 1},
      {0x5044, "PLWESC_GETSETCALLSTARTPAGE", 1, 1},
      {0x5043, "PLWESC_GET_JOBID", 1, 1},
      {0x13, "PASSTHROUGH", 0, 0},
      {0x12, nullptr, 0, 0},
      {0x1070, nullptr, 0, 0},
      {0x1075, nullptr, 0, 0},
      {0x1087, nullptr, 0, 0},
      {0x5002, nullptr, 0, 0},
      {0x5045, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const char* name = RmEscapeName(c.code);
    // A null name is replaced by "-" on both sides, since a std::string cannot be built from a
    // null pointer.
    EXPECT_EQ(std::string(name ? name : "-"), std::string(c.name ? c.name : "-"));
    // Switched off again in each round, because the round before left the escapes on.
    pdev_.private_escapes.enabled = 0;
    EXPECT_EQ(Query(c.code), c.off);
    Enable();
    EXPECT_EQ(Query(c.code), c.on);
  }
}

TEST_F(EscapeTest, DefaultPageColorModeOfEveryDualColour) {
  // The mapping is not in step with the index: 2 gives 6 but 3 gives 5. A value of 0 or one above
  // 6 gives 0. The page colour and override tests use the entries for 2 and 3.
  const std::pair<DWORD, int> cases[] = {{0, 0}, {1, 4}, {2, 6}, {3, 5}, {4, 7}, {5, 8}, {6, 9}, {7, 0}, {100, 0}};
  for (const auto& [dual, mode] : cases) {
    pdev_.job_attributes.dual_color = dual;
    EXPECT_EQ(RmDefaultPageColorMode(&pdev_), mode) << dual;
  }
  EXPECT_EQ(RmDefaultPageColorMode(nullptr), 0);
}

TEST_F(EscapeTest, GetTechnologyNeedsFiveBytesAndOnlyTheLowBitsCount) {
  // The second code is 0x10014, whose low 16 bits are 0x14, so both must act as the same escape.
  for (ULONG code : {0x14ul, 0x10014ul}) {
    char out[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(Esc(code, {}, 5, out), 1);
    // "PCL6" and its zero take exactly five bytes. The x's behind them must survive, which shows
    // that nothing is written past the announced size.
    EXPECT_EQ(std::memcmp(out, "PCL6\0xxx", 8), 0);
    SetLastError(0);
    EXPECT_EQ(Esc(code, {}, 4, out), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Esc(code, {}, 0, nullptr), 0);
  }
}

TEST_F(EscapeTest, SetCopyCountKeepsWithinTheMaximum) {
  // The maximum comes from the plug-in as text. The requests then show both ends of the range: 120
  // is lowered to 99, 0 is raised to 1, and 7 passes unchanged.
  plugin_.attributes[{"Copies", "*MaxValue:"}] = "99";
  struct Case {
    DWORD asked, answered;
  } cases[] = {{120, 99}, {0, 1}, {7, 7}};
  for (const Case& c : cases) {
    DWORD out = 0;
    std::vector<BYTE> in(4);
    std::memcpy(in.data(), &c.asked, 4);
    EXPECT_EQ(Esc(kRmEscSetCopyCount, in, 4, &out), 1);
    EXPECT_EQ(out, c.answered);
    // The count must be in the settings as well as in the answer: setting 12 holds the copies.
    EXPECT_EQ(manager_.ints[12], static_cast<int>(c.answered));
  }
  // Without a maximum the request is ignored.
  plugin_.attributes.clear();
  Set(12, 3);
  DWORD out = 0;
  // The call still succeeds, but it answers the 3 already in setting 12 instead of the requested
  // 50.
  EXPECT_EQ(Esc(kRmEscSetCopyCount, {50, 0, 0, 0}, 4, &out), 1);
  EXPECT_EQ(out, 3u);
  EXPECT_EQ(Esc(kRmEscSetCopyCount, {50, 0}, 4, &out), -1);  // short input
  Set(1333, 1);
  EXPECT_EQ(Esc(kRmEscSetCopyCount, {50, 0, 0, 0}, 4, &out), -1);
}

TEST_F(EscapeTest, PrivateGateSwitchesAndAnswersTheTable) {
  // Command 1 switches the private escapes on, 2 switches them off, 0x6585 asks for the signature
  // and 3 looks up a table entry. An unknown command gives -2, a size field other than 8 gives -4.
  std::vector<BYTE> on = Layout(1, 0);
  EXPECT_EQ(Esc(kRmEscPrivateGate, on), 1);
  EXPECT_EQ(pdev_.private_escapes.enabled, 1u);
  EXPECT_EQ(Esc(kRmEscPrivateGate, Layout(2, 0)), 1);
  EXPECT_EQ(pdev_.private_escapes.enabled, 0u);
  DWORD signature = 0;
  EXPECT_EQ(Esc(kRmEscPrivateGate, Layout(0x6585, 0), 4, &signature), 1);
  EXPECT_EQ(signature, kRmPrivateGateSignature);
  EXPECT_EQ(Esc(kRmEscPrivateGate, Layout(4, 0)), -2);
  EXPECT_EQ(Esc(kRmEscPrivateGate, Layout(1, 0, 12)), -4);

  // What a table entry answers depends on the version and on setting 4103. Entry 0x1103 is refused
  // with -3 at version 0x2000000 and available at 0x2010000; entry 0x1104 gains the bits 0x0C when
  // the setting is on (0x313 becomes 0x31F).
  struct Case {
    DWORD version, setting_4103;
    WORD id;
    LONG result;
    DWORD flags;
  } cases[] = {
      {0x2010000, 1, 0x1102, 1, 0x10},  {0x2000000, 1, 0x1102, 1, 0},  {0x2000000, 0, 0x1104, 1, 0x313},
      {0x2000000, 1, 0x1104, 1, 0x31F}, {0x2000000, 1, 0x1103, -3, 0}, {0x2010000, 1, 0x1103, 1, 0x1F},
  };
  for (const Case& c : cases) {
    pdev_.private_escapes.version = c.version;
    pdev_.private_escapes.setting_4103 = c.setting_4103;
    // The answer takes 18 bytes, with the escape code as a word at offset 4 and the flags as a
    // DWORD at offset 6.
    BYTE out[18] = {};
    EXPECT_EQ(Esc(kRmEscPrivateGate, Layout(3, c.id), 18, out), c.result) << std::hex << c.id;
    DWORD flags = 0;
    // Copied bytewise because offset 6 is not aligned for a DWORD.
    std::memcpy(&flags, out + 6, 4);
    if (c.result == 1) {
      EXPECT_EQ(flags, c.flags) << std::hex << c.id;
    }
  }
  // Entries 7 and 8 answer their own escape codes.
  for (const auto& [id, code] : {std::pair<WORD, WORD>{0x1106, 0x1076}, {0x1107, 0x1077}}) {
    BYTE out[18] = {};
    ASSERT_EQ(Esc(kRmEscPrivateGate, Layout(3, id), 18, out), 1);
    EXPECT_EQ(out[4] | out[5] << 8, code) << std::hex << id;
  }
  // The job-owner escapes need this driver's PCL family.
  plugin_.values["PDLKind"] = "PS";
  BYTE out[18] = {};
  EXPECT_EQ(Esc(kRmEscPrivateGate, Layout(3, 0x1110), 18, out), -3);
  // The same entry gives -3 with 18 bytes and -4 with 17, so the size of the output is judged
  // before the availability of the entry.
  EXPECT_EQ(Esc(kRmEscPrivateGate, Layout(3, 0x1110), 17, out), -4);
}

TEST_F(EscapeTest, PageColorModeFollowsControlAndDocumentState) {
  // The input is a single two-byte command, low byte first.
  const auto sub = [](WORD code) { return std::vector<BYTE>{static_cast<BYTE>(code), static_cast<BYTE>(code >> 8)}; };
  EXPECT_EQ(Esc(kRmEscSetPageColorMode, sub(0x1201)), 0);  // off
  Enable();
  // Dual colour 2 makes the default page colour mode 6, the value expected below after 0x1201 and
  // again after 0x1205.
  pdev_.job_attributes.dual_color = 2;
  // Being enabled is not enough: a mode can be chosen only after command 0x1201 has switched the
  // control on, which is recorded in private_escapes.word.
  EXPECT_EQ(Esc(kRmEscSetPageColorMode, sub(0x1203)), -6);  // control still off
  pdev_.flags |= kRmPdevDocumentOpen;
  // An open document refuses the control with the same -6, so it has to be switched on before the
  // document starts.
  EXPECT_EQ(Esc(kRmEscSetPageColorMode, sub(0x1201)), -6);
  pdev_.flags &= ~kRmPdevDocumentOpen;
  EXPECT_EQ(Esc(kRmEscSetPageColorMode, sub(0x1201)), 1);
  EXPECT_EQ(pdev_.private_escapes.word, 1u);
  EXPECT_EQ(pdev_.private_escapes.page_color_mode, 6);
  // With the control on, 0x1203 selects mode 1 and 0x1204 mode 2, while 0x1205 goes back to the
  // default mode of the dual colour.
  EXPECT_EQ(Esc(kRmEscSetPageColorMode, sub(0x1203)), 1);
  EXPECT_EQ(pdev_.private_escapes.page_color_mode, 1);
  EXPECT_EQ(Esc(kRmEscSetPageColorMode, sub(0x1204)), 1);
  EXPECT_EQ(pdev_.private_escapes.page_color_mode, 2);
  EXPECT_EQ(Esc(kRmEscSetPageColorMode, sub(0x1205)), 1);
  EXPECT_EQ(pdev_.private_escapes.page_color_mode, 6);
  EXPECT_EQ(Esc(kRmEscSetPageColorMode, sub(0x1206)), -3);
  EXPECT_EQ(Esc(kRmEscSetPageColorMode, sub(0x1200)), -3);
  EXPECT_EQ(Esc(kRmEscSetPageColorMode, {0x01}), -4);
  // A monochrome device does not offer it.
  pdev_.private_escapes.color = 0;
  // The answer is 0, the same as with the private escapes off, rather than one of the negative
  // error codes.
  EXPECT_EQ(Esc(kRmEscSetPageColorMode, sub(0x1203)), 0);
}

TEST_F(EscapeTest, LayoutSetsAndQueriesOverrides) {
  Enable();
  // Points into the live state, so the checks below see each change without fetching the slots
  // again.
  const SHORT* slots = pdev_.private_escapes.slots;
  EXPECT_EQ(Esc(kRmEscLayout, Layout(0x1304, 3)), -5);
  // Choosing the pages per sheet fills its companion slots too: four pages get image order 3 and
  // two pages get 1. A slot of -1 means that the setting is not overridden.
  EXPECT_EQ(Esc(kRmEscLayout, Layout(0x1304, 4)), 1);
  EXPECT_EQ(slots[kRmOverridePagesPerSheet], 4);
  EXPECT_EQ(slots[kRmOverrideImageOrder], 3);
  EXPECT_EQ(slots[kRmOverrideNupOrientation], 1);
  EXPECT_EQ(slots[kRmOverrideComposeType], -1);
  EXPECT_EQ(slots[kRmOverridePosterSize], 0);
  EXPECT_EQ(Esc(kRmEscLayout, Layout(0x1304, 2)), 1);
  EXPECT_EQ(slots[kRmOverrideImageOrder], 1);
  EXPECT_EQ(Esc(kRmEscLayout, Layout(0x1304, 0)), 1);
  // Zero pages withdraws the whole group. The loop depends on the slot numbers from pages per
  // sheet to poster size being consecutive.
  for (int i = kRmOverridePagesPerSheet; i <= kRmOverridePosterSize; ++i) EXPECT_EQ(slots[i], -1) << i;
  // The size field must be 8, whatever the buffer; a short buffer too.
  std::vector<BYTE> twelve = Layout(0x1304, 4, 12);
  // Size field and buffer agree on 12 here and the record is still refused. The next case has the
  // right field, 8, but only six bytes behind it.
  twelve.resize(12);
  EXPECT_EQ(Esc(kRmEscLayout, twelve), -4);
  std::vector<BYTE> shorter = Layout(0x1304, 4);
  shorter.resize(6);
  EXPECT_EQ(Esc(kRmEscLayout, shorter), -4);
  EXPECT_EQ(Esc(kRmEscLayout, Layout(0x1399, 0)), -3);

  WORD out = 0;
  Set(16, 3);
  // The duplex setting is reported as 0x1310 plus its value, so 3 becomes 0x1313. Command 0x1302
  // uses the same codes the other way: 0x1312 stores 2 in the slot.
  EXPECT_EQ(Esc(kRmEscLayout, Layout(0x1301, 0), 2, &out), 1);
  EXPECT_EQ(out, 0x1313);
  EXPECT_EQ(Esc(kRmEscLayout, Layout(0x1301, 0)), -4);
  Set(295, 4);
  EXPECT_EQ(Esc(kRmEscLayout, Layout(0x1303, 0), 2, &out), 1);
  EXPECT_EQ(out, 4);
  // With setting 321 at 2 the pages per sheet are reported as 0, although setting 295 still holds
  // 4.
  Set(321, 2);
  EXPECT_EQ(Esc(kRmEscLayout, Layout(0x1303, 0), 2, &out), 1);
  EXPECT_EQ(out, 0);

  EXPECT_EQ(Esc(kRmEscLayout, Layout(0x1302, 0x1312)), 1);
  EXPECT_EQ(slots[kRmOverrideDuplex], 2);
  // 0x1314 is the code that removes the duplex override, and 0x1315 is the first one past the
  // valid range.
  EXPECT_EQ(Esc(kRmEscLayout, Layout(0x1302, 0x1314)), 1);
  EXPECT_EQ(slots[kRmOverrideDuplex], -1);
  EXPECT_EQ(Esc(kRmEscLayout, Layout(0x1302, 0x1315)), -5);
  // With setting 6 at 0 the value 3 is refused with -6, but 0x1311, which stores 1, must still be
  // accepted.
  Set(6, 0);
  EXPECT_EQ(Esc(kRmEscLayout, Layout(0x1302, 0x1313)), -6);
  EXPECT_EQ(Esc(kRmEscLayout, Layout(0x1302, 0x1311)), 1);
  EXPECT_EQ(slots[kRmOverrideDuplex], 1);
  // A feature that may not change refuses the pages per sheet.
  plugin_.attributes[{"MultipleUp", "*CustomizeFlag:"}] = "NotChange";
  // The same request succeeded at the start of the test; only the plug-in's attribute has changed.
  EXPECT_EQ(Esc(kRmEscLayout, Layout(0x1304, 4)), -5);
}

TEST_F(EscapeTest, OverridesAreWrittenIntoTheSettingsAtJobStart) {
  Enable();
  pdev_.job_attributes.dual_color = 3;
  ASSERT_EQ(Esc(kRmEscLayout, Layout(0x1304, 4)), 1);
  ASSERT_EQ(Esc(kRmEscLayout, Layout(0x1302, 0x1312)), 1);
  // The bytes are command 0x1201, which switches the page colour control on and takes the default
  // mode of dual colour 3, which is 5.
  ASSERT_EQ(Esc(kRmEscSetPageColorMode, {0x01, 0x12}), 1);
  Set(16, 1);
  Set(295, 1);
  RmPrivateEscapeState& s = pdev_.private_escapes;
  // Until this call the overrides exist only in the slots. It notes the old values of settings 16
  // and 295 first and then writes the overrides over them.
  ASSERT_EQ(RmApplyEscapeOverrides(&pdev_, &pdev_, &s), 0);
  EXPECT_EQ(s.applied, 1);
  EXPECT_EQ(s.noted[0], 1);  // setting 16 as it was
  EXPECT_EQ(s.noted[1], 1);  // setting 295
  EXPECT_EQ(manager_.ints[16], 2);
  EXPECT_EQ(manager_.ints[295], 4);
  // Four pages per sheet left the compose type slot at -1, and a slot of -1 must leave its setting
  // alone.
  EXPECT_EQ(manager_.ints[321], 0);  // compose type not overridden
  EXPECT_EQ(manager_.ints[270], 5);  // the dual-colour mode of green
  EXPECT_EQ(RmApplyEscapeOverrides(&pdev_, nullptr, &s), -1);
}

TEST_F(EscapeTest, HiddenWatermarkBlockIsBoundedAndReadBack) {
  // Builds a size field followed by data, with the two lengths chosen separately so that the field
  // can claim more than the buffer holds.
  const auto block = [](DWORD size, size_t data) {
    std::vector<BYTE> v(4 + data, 0xAB);
    std::memcpy(v.data(), &size, 4);
    return v;
  };
  EXPECT_EQ(Esc(kRmEscHvbInteraction, block(6, 6)), 1);  // no enabled check
  ASSERT_EQ(pdev_.private_escapes.hvb_size, 6u);
  DWORD size = 0;
  // The input word selects the answer: 0 asks for the size of the stored block, 1 for its bytes. A
  // caller asks for the size first to provide a large enough buffer.
  EXPECT_EQ(Esc(kRmEscGetHvbData, {0, 0}, 4, &size), 1);
  EXPECT_EQ(size, 6u);
  BYTE data[6] = {};
  EXPECT_EQ(Esc(kRmEscGetHvbData, {1, 0}, 6, data), 1);
  EXPECT_EQ(data[5], 0xAB);
  EXPECT_EQ(Esc(kRmEscGetHvbData, {1, 0}, 5, data), -1);
  EXPECT_EQ(Esc(kRmEscHvbInteraction, block(10, 6)), -4);  // larger than the input
  // The size is chosen at the edge of 16 bits: 0xFFFD plus the four bytes of the field is 0x10001,
  // which would be 1 in a word and seem to fit.
  EXPECT_EQ(Esc(kRmEscHvbInteraction, block(0xFFFD, 0)), -4);
  // A block refused for its size leaves the one stored before in place.
  EXPECT_EQ(pdev_.private_escapes.hvb_size, 6u);
  // A size of 2 fails with -1 and, unlike the refusals above, also drops the stored block. Reading
  // the data afterwards fails even with an output size of 0.
  EXPECT_EQ(Esc(kRmEscHvbInteraction, block(2, 2)), -1);
  EXPECT_EQ(pdev_.private_escapes.hvb_block, nullptr);
  EXPECT_EQ(Esc(kRmEscGetHvbData, {1, 0}, 0, data), -1);
}

TEST_F(EscapeTest, JobOwnerTextsAreCutToTheirLimits) {
  Enable();
  // An empty text is an error and must not set the owner's bit.
  EXPECT_EQ(Esc(kRmEscJobOwner, Text("")), -1);
  EXPECT_EQ(Bits(), 0);
  EXPECT_EQ(Esc(kRmEscJobOwner, {}), -1);
  // Without a limit from the plug-in the owner is cut to 32 characters. The "JOAU" entry below
  // then lowers the limit to 8.
  EXPECT_EQ(Esc(kRmEscJobOwner, Text(std::string(40, 'o'))), 1);
  EXPECT_EQ(Field(kRmJobOwnerOffsetOwner), std::string(32, 'o'));
  plugin_.pjl["JOAU"] = 8;
  EXPECT_EQ(Esc(kRmEscJobOwner, Text("abcdefghijk", false)), 1);  // not terminated
  EXPECT_EQ(Field(kRmJobOwnerOffsetOwner), "abcdefgh");
  EXPECT_EQ(Bits(), 0x01);

  struct Case {
    // The device type decides how much of a text is kept: a document name keeps 12 characters on a
    // "Printer" and 64 on an "MFP", a billing ID 8 and 24.
    ULONG code;
    const char* device;
    DWORD offset;
    size_t kept;
    WORD bit;
  } cases[] = {
      {kRmEscDocName, "Printer", kRmJobOwnerOffsetDocName, 12, 0x40},
      {kRmEscDocName, "MFP", kRmJobOwnerOffsetDocName, 64, 0x40},
      {kRmEscBillingId, "Printer", kRmJobOwnerOffsetBillingId, 8, 0x04},
      {kRmEscBillingId, "MFP", kRmJobOwnerOffsetBillingId, 24, 0x04},
      {kRmEscAccountId, "MFP", kRmJobOwnerOffsetAccountId, 32, 0x10},
      {kRmEscLoginName, "MFP", kRmJobOwnerOffsetLoginName, 255, 0x20},
  };
  for (const Case& c : cases) {
    plugin_.values["pfsst_DeviceType"] = c.device;
    // 300 characters exceed the largest limit in the table, 255, so each case is really cut.
    EXPECT_EQ(Esc(c.code, Text(std::string(300, 'n'))), 1) << std::hex << c.code;
    EXPECT_EQ(Field(c.offset), std::string(c.kept, 'n')) << std::hex << c.code << " " << c.device;
    EXPECT_TRUE(Bits() & c.bit);
  }
}

TEST_F(EscapeTest, LoginNameCutDoesNotLeaveALeadByte) {
  // Code page 932 has double-byte characters, which a cut by bytes can split.
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.ansi_code_page = 932;
  plat::SetSystemProfile(profile);
  Enable();
  // 254 single bytes, then a double-byte character across the cut.
  std::string name(254, 'a');
  // The lead byte lands at index 254 and its trail byte at 255. A plain cut to 255 bytes would
  // keep the lead byte alone, so the stored name has to end at 254.
  name += "\x82\xA0";
  name += std::string(44, 'b');
  EXPECT_EQ(Esc(kRmEscLoginName, Text(name)), 1);
  EXPECT_EQ(Field(kRmJobOwnerOffsetLoginName), std::string(254, 'a'));
  // The profile is set through a global call and would stay at 932 for the tests that follow. The
  // checks above are EXPECTs, so this line is reached when they fail too.
  plat::SetSystemProfile(plat::SystemProfile{});
}

TEST_F(EscapeTest, PasswordsAreStoredEncodedOnly) {
  Enable();
  // The password is cut to 12 characters before it is encoded: "secret-passw" is reversed behind
  // "#".
  EXPECT_EQ(Esc(kRmEscJobOwnerPassword, Text("secret-password-long")), 1);
  EXPECT_EQ(Field(kRmJobOwnerOffsetOwnerPassword), "#wssap-terces");  // 12 characters, encoded
  EXPECT_EQ(Bits(), 0x02);
  plugin_.encoder = false;
  // When the encoder fails, the field stays empty and its bit unset, so the plain text does not
  // end up in the block. The owner password stored before keeps its bit.
  EXPECT_EQ(Esc(kRmEscBillingPassword, Text("1234")), -1);
  EXPECT_EQ(Field(kRmJobOwnerOffsetBillingPassword), "");
  EXPECT_EQ(Bits(), 0x02);
}

TEST_F(EscapeTest, JobOwnerBlockAndStatusRecords) {
  std::vector<BYTE> block(kRmJobOwnerBlockSize, 0x11);
  EXPECT_EQ(Esc(kRmEscSetJobOwnerInfo, block), 1);
  // One byte short of the 850 needed, and filled differently, so that a partial copy would show at
  // index 848.
  std::vector<BYTE> shorter(849, 0x22);
  EXPECT_EQ(Esc(kRmEscSetJobOwnerInfo, shorter), -1);
  EXPECT_EQ(pdev_.private_escapes.job_owner[848], 0x11);
  DWORD size = 0;
  EXPECT_EQ(Esc(kRmEscGetJobOwnerInfo, {0, 0}, 4, &size), 1);
  EXPECT_EQ(size, 850u);
  std::vector<BYTE> out(850);
  EXPECT_EQ(Esc(kRmEscGetJobOwnerInfo, {1, 0}, 850, out.data()), 1);
  EXPECT_EQ(out, block);
  EXPECT_EQ(Esc(kRmEscGetJobOwnerInfo, {1, 0}, 849, out.data()), -1);

  // Three DWORDs, low byte first. The first becomes the enabled flag and the third the page colour
  // mode.
  const std::vector<BYTE> status = {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(Esc(kRmEscSetPescStatus, status), 1);
  EXPECT_EQ(pdev_.private_escapes.enabled, 1u);
  EXPECT_EQ(pdev_.private_escapes.page_color_mode, 2);
  BYTE read[12] = {};
  EXPECT_EQ(Esc(kRmEscGetPescStatus, {}, 12, read), 1);
  EXPECT_EQ(std::vector<BYTE>(read, read + 12), status);
  EXPECT_EQ(Esc(kRmEscGetPescStatus, {}, 11, read), -1);
  EXPECT_EQ(Esc(kRmEscSetPescStatus, {1, 0, 0, 0}), -1);

  pdev_.job_id = 77;
  DWORD id = 0;
  EXPECT_EQ(Esc(kRmEscGetJobId, {}, 4, &id), 1);
  EXPECT_EQ(id, 77u);
  // No output buffer at all is accepted, while one that is too small for the DWORD is an error.
  EXPECT_EQ(Esc(kRmEscGetJobId, {}, 0, nullptr), 1);
  EXPECT_EQ(Esc(kRmEscGetJobId, {}, 2, &id), -1);
  EXPECT_EQ(Esc(kRmEscHeaderFooterPageNum, {}, 3, &id), -1);
  EXPECT_EQ(Esc(kRmEscDisableFormFile, {1, 0, 0, 0}), 1);
  EXPECT_EQ(pdev_.private_escapes.disable_form_file, 1u);
  EXPECT_EQ(Esc(kRmEscDisableFormFile, {1, 0}), -1);
  // Called directly because input and output are plain DWORDs. The escape hands back the old value
  // before storing the new one; without input it only reads, so the second call returns the 9. The
  // 5 in old shows that the answer was written.
  DWORD value = 9, old = 5;
  EXPECT_EQ(RmEscape(&surface_, kRmEscCallStartPage, 4, &value, 4, &old), 1);
  EXPECT_EQ(old, 0u);
  EXPECT_EQ(pdev_.page.suppress_cell_advance, 9u);
  EXPECT_EQ(RmEscape(&surface_, kRmEscCallStartPage, 0, nullptr, 4, &old), 1);
  EXPECT_EQ(old, 9u);
}

TEST_F(EscapeTest, PageInformationOfTheNextPage) {
  BYTE out[44] = {};
  EXPECT_EQ(Esc(kRmEscGetPageInfo, {}, 40, out), -1);
  // Filled with a pattern first, so that the zeros checked next must have been written by the
  // escape.
  std::memset(out, 0xEE, sizeof(out));
  EXPECT_EQ(Esc(kRmEscGetPageInfo, {}, 44, out), 1);  // no sheet open: all zero
  EXPECT_EQ(std::vector<BYTE>(out, out + 44), std::vector<BYTE>(44, 0));
  Set(20, 600);
  pdev_.page.job_state = kRmJobStarted | kRmJobStreamOpen | kRmJobSheetOpen | kRmJobPageContent;
  pdev_.page.layout.pages_per_sheet = 1;
  pdev_.job_attributes.stamp_kind[0] = 1;
  pdev_.job_attributes.header_footer_override = 1;
  // Form edges count 18432 units to the inch. At 600 dpi, 18432 becomes 600 dots, 9216 becomes 300
  // and 36864 becomes 1200.
  pdev_.form.left = 18432;  // 1 inch
  pdev_.form.top = 9216;
  pdev_.output_form.right = 36864;
  pdev_.page.layout.resolution_x = pdev_.page.layout.resolution_y = 0;  // no cell: no shift
  ASSERT_EQ(Esc(kRmEscGetPageInfo, {0, 0, 0, 0}, 44, out), 1);
  DWORD first = 0, second = 0, mode = 0;
  float left = 0, top = 0, output_right = 0;
  // The record holds three DWORDs, then two rectangles of four floats each: the form's edges from
  // offset 12 and the output paper's from offset 28, where the right edge is the third float, at
  // 36.
  std::memcpy(&first, out, 4);
  std::memcpy(&second, out + 4, 4);
  std::memcpy(&mode, out + 8, 4);
  std::memcpy(&left, out + 12, 4);
  std::memcpy(&top, out + 16, 4);
  std::memcpy(&output_right, out + 36, 4);
  EXPECT_EQ(first, 1u);   // the next page starts the first sheet with a stamp
  EXPECT_EQ(second, 0u);  // no stamp of the second kind
  EXPECT_EQ(mode, 1u);
  EXPECT_EQ(left, 600.0f);
  EXPECT_EQ(top, 300.0f);
  EXPECT_EQ(output_right, 1200.0f);
  // A page that received nothing has no stamp of the first kind.
  pdev_.page.job_state &= ~kRmJobPageContent;
  ASSERT_EQ(Esc(kRmEscGetPageInfo, {}, 44, out), 1);
  std::memcpy(&first, out, 4);
  EXPECT_EQ(first, 0u);
}

// In header mode on a page placed by layout entries, the header and footer
// are drawn in the cell: the output paper's edges are scaled by the cell's
// scale (the sheet's dots times the scale), and for a turned cell turned
// with it (left and top, right and bottom exchanged).  Two A4 pages on an A4
// sheet: the cells are the printable area's halves (2016 x 1443 tenths of a
// millimetre), the page's printable area (2016 x 2886) lies turned in it,
// scaled by min(2016 / 2886, 1443 / 2016) = 0.69854: the edges 600, 300,
// 1200 and 1800 dots become 419.1, 209.6, 838.3 and 1257.4, turned 209.6,
// 419.1, 1257.4 and 838.3.
TEST_F(EscapeTest, PageInformationGivesTheOutputEdgesInTheCellsPage) {
  // The sheet and a logical page are open, since without an open sheet the record would be all
  // zero.
  pdev_.page.job_state = kRmJobStarted | kRmJobStreamOpen | kRmJobSheetOpen | kRmJobLogicalPageOpen;
  RmLayoutSettings& l = pdev_.page.layout;
  l.paper = RmPaperLayout{9, 2100, 2970, 2016, 2886, 42, 42, {0, 0}, 42, 42, 42, 42, 1};
  l.page = l.paper;
  l.pages_per_sheet = 2;
  l.columns = 1;
  l.rows = 2;
  l.rotated_cells = l.effective_rotation = 1;
  l.zoom_percent = 100;
  l.scale_x = l.scale_y = 10000;
  l.resolution_x = l.resolution_y = 600;
  pdev_.output_form.left = 18432;    // 600 dots
  pdev_.output_form.top = 9216;      // 300
  pdev_.output_form.right = 36864;   // 1200
  pdev_.output_form.bottom = 55296;  // 1800
  BYTE out[44] = {};
  // Fetches left, top, right and bottom of the output paper, the last 16 bytes of the 44.
  const auto edges = [&] {
    std::vector<float> v(4);
    std::memcpy(v.data(), out + 28, 16);
    return v;
  };
  // Placed by the page transform, or not in header mode: the sheet's dots.
  ASSERT_EQ(Esc(kRmEscGetPageInfo, {1, 0, 0, 0}, 44, out), 1);
  EXPECT_EQ(edges(), (std::vector<float>{600, 300, 1200, 1800}));
  // Storing the page through layout entries does not change the edges alone; the header mode set
  // next is needed as well.
  pdev_.page.storing = kRmStoreActive | kRmStorePage | kRmStoreLayout;
  ASSERT_EQ(Esc(kRmEscGetPageInfo, {1, 0, 0, 0}, 44, out), 1);
  EXPECT_EQ(edges(), (std::vector<float>{600, 300, 1200, 1800}));
  pdev_.draw.stamp.stamp_page = 1;  // the header mode
  ASSERT_EQ(Esc(kRmEscGetPageInfo, {1, 0, 0, 0}, 44, out), 1);
  // Each edge is multiplied by 0.69854 and then exchanged with its partner: the left edge's 600
  // becomes 419.1 and appears as the top, the top's 300 becomes 209.6 and appears as the left.
  const std::vector<double> expected = {209.6, 419.1, 1257.4, 838.3};
  const auto got = edges();
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], 0.5) << i;
  // One page per sheet: the cell neither scales nor turns.
  l.pages_per_sheet = l.columns = l.rows = 1;
  // The turn has to be cleared with the cell counts, otherwise the edges would still be exchanged.
  l.rotated_cells = l.effective_rotation = 0;
  ASSERT_EQ(Esc(kRmEscGetPageInfo, {1, 0, 0, 0}, 44, out), 1);
  EXPECT_EQ(edges(), (std::vector<float>{600, 300, 1200, 1800}));
}

TEST_F(EscapeTest, HeaderFooterRecordIsStoredAndReadBack) {
  std::vector<BYTE> record(kRmHeaderFooterRecordSize, 0), out(kRmHeaderFooterRecordSize, 0xEE);
  pdev_.page.sheet_count = 3;
  // The call reports failure but fills the record all the same: the page number at offset 732
  // falls back to the sheet count, 3, and the 0xEE at offset 16 is replaced by 0.
  EXPECT_EQ(Esc(kRmEscGetHeaderFooter, {}, 768, out.data()), -1);  // nothing stored yet
  EXPECT_EQ(out[732], 3);
  EXPECT_EQ(out[16], 0);
  record[16] = 'H';   // item 1
  record[144] = 'U';  // item 2
  record[734] = 9;    // item 4
  record[756] = 7;    // item 5
  EXPECT_EQ(Esc(kRmEscSetHeaderFooter, std::vector<BYTE>(767)), -1);
  ASSERT_EQ(Esc(kRmEscSetHeaderFooter, record), 1);
  // Six UTF-16 characters and the terminator make 14 bytes.
  std::memcpy(pdev_.document_name, u"Report", 14);
  // The six item states are those of the user name, user ID, document
  // name, page number, date and time: the date (item 4) goes with the fifth.
  for (SHORT& v : pdev_.job_attributes.header_footer_values) v = 0;
  // A state of -1 marks an item as not used in this job, and 0 leaves it in use.
  pdev_.job_attributes.header_footer_values[3] = -1;  // no page number: the date stays
  // Once set, this number takes the place of the sheet count: offset 732 reads 5, not 3.
  pdev_.private_escapes.header_footer_page = 5;
  ASSERT_EQ(Esc(kRmEscGetHeaderFooter, {}, 768, out.data()), 1);
  EXPECT_EQ(out[16], 'H');
  EXPECT_EQ(out[144], 'U');
  // The document name at offset 210 comes from the PDEV; the record stored above had zeros there.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.data() + 210)), u"Report");
  EXPECT_EQ(out[734], 9);
  EXPECT_EQ(out[756], 7);
  EXPECT_EQ(out[732], 5);
  pdev_.job_attributes.header_footer_values[3] = 0;
  pdev_.job_attributes.header_footer_values[4] = -1;  // the date not used in this job
  ASSERT_EQ(Esc(kRmEscGetHeaderFooter, {}, 768, out.data()), 1);
  // The stored 9 is blanked only in the answer, depending on the job's state at the time of
  // reading.
  EXPECT_EQ(out[734], 0);
  EXPECT_EQ(out[756], 7);  // the time (item 5) goes with the sixth
  EXPECT_EQ(out[16], 'H');
  pdev_.job_attributes.header_footer_values[5] = -1;
  ASSERT_EQ(Esc(kRmEscGetHeaderFooter, {}, 768, out.data()), 1);
  EXPECT_EQ(out[756], 0);
  EXPECT_EQ(Esc(kRmEscGetHeaderFooter, {}, 767, out.data()), -1);
  // Locked job-owner data: accepted without being stored.
  pdev_.private_escapes.owner_locked = 1;
  record[16] = 'X';
  // The caller gets 1 as if the record had been stored, but reading it back still gives the 'H'
  // from before.
  EXPECT_EQ(Esc(kRmEscSetHeaderFooter, record), 1);
  ASSERT_EQ(Esc(kRmEscGetHeaderFooter, {}, 768, out.data()), 1);
  EXPECT_EQ(out[16], 'H');
}

TEST_F(EscapeTest, DirectBltChunksKeepOneTransfer) {
  // A chunk gives the transfer's total, its own offset and size, and an id. An id of 0 opens a new
  // transfer, and the id returned must accompany the chunks that follow.
  RmDirectBltChunk chunk{300, 0, 100, 0};
  const WORD id = RmSequenceDirectBltChunk(&pdev_, &chunk);
  EXPECT_EQ(id, 1);
  chunk.id = id;
  chunk.offset = 200;  // out of order: refused, the transfer stays
  EXPECT_EQ(RmSequenceDirectBltChunk(&pdev_, &chunk), 0);
  // The first chunk covered 0 to 100, so 100 is the only offset accepted next. The refusal of 200
  // did not move that position.
  chunk.offset = 100;
  EXPECT_EQ(RmSequenceDirectBltChunk(&pdev_, &chunk), id);
  chunk.offset = 200;
  // 200 plus 100 reaches the total of 300, so this chunk still returns the id and then leaves no
  // transfer open.
  EXPECT_EQ(RmSequenceDirectBltChunk(&pdev_, &chunk), id);
  EXPECT_EQ(pdev_.private_escapes.blt_current, 0);  // idle
  // A chunk past the total, and a wrong id ending the transfer.
  RmDirectBltChunk next{50, 0, 60, 0};
  EXPECT_EQ(RmSequenceDirectBltChunk(&pdev_, &next), 0);
  pdev_.private_escapes.blt_current = 0;
  // From 0x3FFF the next id is 1. It cannot be 0, because 0 is the answer for a refused chunk and
  // the id that opens a transfer.
  pdev_.private_escapes.blt_counter = 0x3FFF;
  RmDirectBltChunk wrap{50, 0, 10, 0};
  EXPECT_EQ(RmSequenceDirectBltChunk(&pdev_, &wrap), 1);
  // The offset 10 would be the right one, so the refusal is due to the id alone. Unlike a wrong
  // offset, a wrong id also ends the open transfer.
  wrap.id = 5;
  wrap.offset = 10;
  EXPECT_EQ(RmSequenceDirectBltChunk(&pdev_, &wrap), 0);
  EXPECT_EQ(pdev_.private_escapes.blt_current, 0);
}

}  // namespace
}  // namespace qvtest
