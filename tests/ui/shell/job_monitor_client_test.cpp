// The job-monitor client against the stand-in "Ornlib64.dll": the folder
// search, the record's bytes, the job identifier for the printer, the job type
// codes and the delay of a delayed job.
#include "ui/shell/sheet/job_monitor_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/fixtures/fake_ornlib_state.h"
#include "jobheader/job_owner_info.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/timeapi.h"

namespace {

using Qvpf::JobMonitorRecord;

constexpr char16_t kFolder[] = u"C:\\Program Files\\JobWatcher";
constexpr char16_t kLibrary[] = u"C:\\Program Files\\JobWatcher\\Ornlib64.dll";

// The log method is a plain function pointer and cannot carry a test object, so the lines go into
// a global. It outlives the single test, which is why SetUp clears it.
std::vector<std::u16string> g_log;
void Capture(const WCHAR* text) { g_log.emplace_back(text); }

class JobMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    Qvpf::SetJobMonitorLogMethod(&Capture);
    const std::string posix = plat::MapPath(std::u16string(kLibrary));
    std::filesystem::create_directories(std::filesystem::path(posix).parent_path());
    std::filesystem::copy_file(QV_FAKE_ORNLIB_PATH, posix, std::filesystem::copy_options::overwrite_existing);
    // Loading the same path again gives the same module, so `fake` points at the state that the
    // client's own calls change. Holding this reference keeps the library, and with it `fake`,
    // alive after the client has released its own.
    held_ = LoadLibraryW(kLibrary);
    ASSERT_NE(held_, nullptr);
    fake = reinterpret_cast<FakeOrnlibStateFn>(GetProcAddress(held_, "FakeOrnlib_State"))();
    *fake = FakeOrnlibState{};
  }
  void TearDown() override {
    if (held_) FreeLibrary(held_);
  }
  static void Register(const char16_t* hive, const std::u16string& path) {
    ASSERT_TRUE(plat::registry::SetString(std::u16string(hive) + u"\\" + Qvpf::kJobMonitorKey, u"InstallDir", path));
  }
  // A job-owner block of a job of `type`.
  static void FillOwner(Qvpf::CJobOwnerInfo& owner, const std::string& type, const std::string& pjl = {}) {
    owner.InitBuffer();
    owner.SetString(2, "Report.docx");
    owner.SetString(3, "alice");
    owner.SetString(4, "\\\\server");
    owner.SetString(7, "QV Printer");
    owner.SetString(11, "Box 3");
    owner.SetString(17, type);
    if (!pjl.empty()) owner.SetString(22, pjl);
    owner.SetString(23, "To: Sales");
    owner.SetString(24, "0311");
  }

  FakeOrnlibState* fake = nullptr;

 private:
  HMODULE held_ = nullptr;
};

TEST_F(JobMonitorTest, TheFolderIsFoundInTheNextHiveWhenAPathIsMissingAndAFileGivesItsFolder) {
  // The first hive names a folder that does not exist, so the search goes on to HKLM, where the
  // path is the library file itself and its folder is used. The result ends with a backslash,
  // which kFolder lacks.
  Register(u"HKCU", u"C:\\Program Files\\Gone");
  Register(u"HKLM", kLibrary);
  EXPECT_EQ(Qvpf::OrnlibDll::GetInstallDir(), std::u16string(kFolder) + u"\\");
  Register(u"HKCU", kFolder);
  EXPECT_EQ(Qvpf::OrnlibDll::GetInstallDir(), std::u16string(kFolder) + u"\\");
}

TEST_F(JobMonitorTest, WithoutAnInstallationTheLoaderGivesNothingAndLogsWhy) {
  EXPECT_EQ(Qvpf::OrnlibLoader_Init(), nullptr);
  EXPECT_EQ(g_log.front(), u"OrnlibLoader_Init");
  EXPECT_EQ(g_log.back(), u"OrnlibLoader_Init failed");
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), u"OrnlibDll::GetInstallDir: failed"), g_log.end());
  EXPECT_EQ(fake->init_calls, 0);
  EXPECT_EQ(Qvpf::OrnlibLoader_Uninit(nullptr), 0);
  EXPECT_EQ(g_log.back(), u"OrnlibLoader_Uninit failed");
}

TEST_F(JobMonitorTest, TheLoaderBindsInitialisesAndReleases) {
  Register(u"HKLM", kFolder);
  Qvpf::OrnlibDll* binder = Qvpf::OrnlibLoader_Init();
  ASSERT_NE(binder, nullptr);
  EXPECT_EQ(binder->tag, 88u);
  // The handle comes from the fake library's start-up; a 0 there counts as a failed start, as the
  // end of the test shows.
  EXPECT_EQ(binder->handle, 0x5151u);
  EXPECT_EQ(fake->init_parameter, 1);
  EXPECT_EQ(fake->log_method, &Capture);
  EXPECT_EQ(Qvpf::OrnlibLoader_Uninit(binder), 1);
  EXPECT_EQ(fake->uninit_calls, 1);
  // A failing start-up gives nothing.
  fake->handle = 0;
  EXPECT_EQ(Qvpf::OrnlibLoader_Init(), nullptr);
  EXPECT_EQ(g_log.back(), u"OrnlibLoader_Init failed");
}

TEST_F(JobMonitorTest, AFilledRecordCarriesTheJobInItsFixedLayout) {
  Register(u"HKLM", kFolder);
  Qvpf::CJobOwnerInfo owner;
  FillOwner(owner, "SaveToMailBox");
  JobMonitorRecord record;
  Qvpf::InitJobMonitorRecord(record);
  EXPECT_EQ(record.Int(record.part_a, 0), 1192);
  EXPECT_EQ(record.Int(record.part_b, 0), 1620);
  EXPECT_EQ(record.Int(record.part_a, 1172), 2);
  EXPECT_EQ(record.Int(record.part_a, 1176), 1);
  EXPECT_EQ(record.Int(record.part_a, 1180), 1);
  ASSERT_TRUE(Qvpf::FillJobMonitorRecord(record, owner, nullptr));
  ASSERT_NE(record.loader, nullptr);
  // Filling the record writes the client and job identifiers, joined by a dot, into entry 10 of
  // the owner block. Part B carries only the job's half, "JOB42".
  EXPECT_EQ(owner.GetString(10), "CLIENT7.JOB42");
  Qvpf::CommitJobMonitorRecord(record);
  EXPECT_EQ(record.set_result(), 1);
  ASSERT_EQ(fake->set_calls, 1);
  ASSERT_TRUE(fake->part_b_linked);
  const JobMonitorRecord& r = record;
  // The bytes read here are those the fake library received, not the record's own. A pair is a
  // byte offset and a length in 16-bit units, and these fields lie back to back: 4 + 257 * 2 = 518
  // and 518 + 261 * 2 = 1040. Changing one length would shift the fields behind it and break the
  // layout.
  EXPECT_EQ(r.Text(fake->part_a, {4, 257}), u"\\\\server");
  EXPECT_EQ(r.Text(fake->part_a, {518, 261}), u"QV Printer");
  EXPECT_EQ(r.Text(fake->part_a, {1040, 65}), u"alice");
  EXPECT_EQ(r.Text(fake->part_b, {4, 65}), u"JOB42");
  EXPECT_EQ(r.Text(fake->part_b, {134, 261}), u"Report.docx");
  EXPECT_EQ(r.Text(fake->part_b, {656, 81}), u"Box 3");
  EXPECT_EQ(r.Text(fake->part_b, {968, 261}), u"QV Printer");
  EXPECT_EQ(r.Text(fake->part_b, {818, 33}), u"");  // fax lines only for fax jobs
  EXPECT_EQ(r.Int(fake->part_b, 952), 8);
  EXPECT_EQ(r.Int(fake->part_b, 960), 0);
  EXPECT_EQ(r.Int(fake->part_b, 964), 1);  // no "StapleInMenu" to read: stapling
  EXPECT_EQ(Qvpf::OrnlibLoader_Send(record.loader), 1);
  EXPECT_EQ(fake->send_calls, 1);
  // The reset gives back the loader that filling the record had started, so it comes after the
  // send, which still needs it.
  Qvpf::ResetJobMonitorRecord(record);
  EXPECT_EQ(record.loader, nullptr);
  EXPECT_EQ(fake->uninit_calls, 1);
}

TEST_F(JobMonitorTest, AFaxJobCarriesItsLinesAndItsCodeFollowsTheDestinationLine) {
  Register(u"HKLM", kFolder);
  Qvpf::CJobOwnerInfo owner;
  FillOwner(owner, "Fax", "@PJL SET FAXNUMBER=1\n@PJL SET JOBATTR=\"@DESE=0311\"");
  JobMonitorRecord record;
  ASSERT_TRUE(Qvpf::FillJobMonitorRecord(record, owner, nullptr));
  EXPECT_EQ(record.Text(record.part_b, Qvpf::kPartBFaxLine1), u"To: Sales");
  EXPECT_EQ(record.Text(record.part_b, Qvpf::kPartBFaxLine2), u"0311");
  EXPECT_EQ(record.Int(record.part_b, Qvpf::kPartBJobType), 5);
  // For a fax, code 5 needs a line that begins with the text up to "@DESE". It may be a later
  // line, as in the block above, but a leading space or "@DEST" leaves the code at 1.
  const struct {
    const char* type;
    const char* pjl;
    std::int32_t code;
  } cases[] = {{"SecurePrint", "", 2},
               {"SamplePrint", "", 3},
               {"DelayedPrint", "", 4},
               {"Form", "", 7},
               {"SaveToMailBox", "", 8},
               {"NormalPrint", "", 0},
               {"Fax", "@PJL SET JOBATTR=\"@DESE\n", 5},
               {"Fax", "@PJL SET JOBATTR=\"@DEST\n", 1},
               {"Fax", " @PJL SET JOBATTR=\"@DESE", 1},
               {"Fax", "", 1}};
  for (const auto& c : cases) EXPECT_EQ(Qvpf::JobMonitorTypeCode(c.type, c.pjl), c.code) << c.type << c.pjl;
}

TEST_F(JobMonitorTest, ADelayedJobIsDueAtItsTimeTodayOrTomorrow) {
  Register(u"HKLM", kFolder);
  plat::SetTimeZoneBias(-540);  // local time is UTC+09:00
  // The due time is 23:30. At 23:45:00 it has passed, so the job waits until tomorrow: 86400 - 900
  // = 85500 seconds. At 08:00:00 it is 15.5 hours away, 55800 seconds. At 23:30:20 the due minute
  // is still running, so the job counts for today and the delay is -20.
  const struct {
    WORD hour, minute, second;
    std::int32_t delay;
  } cases[] = {{23, 45, 0, 85500}, {23, 30, 20, -20}, {8, 0, 0, 55800}};
  for (const auto& c : cases) {
    // The local time c.hour:c.minute:c.second on 2026-12-27 is 9 hours earlier in UTC.
    SYSTEMTIME utc{2026, 12, 0, 27, static_cast<WORD>((c.hour + 24 - 9) % 24), c.minute, c.second, 0};
    // Before 09:00 local time the UTC day is still the 26th: 08:00 becomes (8 + 24 - 9) % 24 =
    // 23:00 of the day before.
    if (c.hour < 9) utc.wDay = 26;
    plat::SetFixedClock(utc);
    Qvpf::CJobOwnerInfo owner;
    FillOwner(owner, "DelayedPrint");
    JobMonitorRecord record;
    ASSERT_TRUE(Qvpf::FillJobMonitorRecord(record, owner, nullptr));
    // The hour is in the high byte and the minute in the low one: 23 * 256 + 30 = 5918. It is set
    // before the commit, which works out the delay.
    record.delayed_time = (23 << 8) | 30;
    Qvpf::CommitJobMonitorRecord(record);
    EXPECT_EQ(record.Int(record.part_b, Qvpf::kPartBDelay), c.delay) << c.hour << ":" << c.minute;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    EXPECT_EQ(static_cast<std::uint32_t>(record.Int(record.part_b, Qvpf::kPartBReportTime)),
              static_cast<std::uint32_t>(plat::CurrentUnixTime()));
  }
}

TEST_F(JobMonitorTest, MissingIdentifiersOrARefusedSetSendNothing) {
  Register(u"HKLM", kFolder);
  Qvpf::CJobOwnerInfo owner;
  FillOwner(owner, "NormalPrint");
  JobMonitorRecord record;
  fake->client_id = nullptr;
  EXPECT_FALSE(Qvpf::FillJobMonitorRecord(record, owner, nullptr));
  EXPECT_EQ(record.loader, nullptr);
  fake->client_id = u"C";
  fake->job_id = nullptr;
  EXPECT_FALSE(Qvpf::FillJobMonitorRecord(record, owner, nullptr));
  // Both failed calls had already started the library, so each has to shut it down again;
  // otherwise it would stay initialised with no record to release it.
  EXPECT_EQ(fake->uninit_calls, 2);
  EXPECT_EQ(owner.GetString(10), "");
  // Empty identifiers leave entry 10 as it was.
  fake->client_id = u"";
  // Null and empty differ: a null identifier makes the fill fail, an empty one lets it succeed.
  fake->job_id = u"";
  owner.SetString(10, "kept");
  ASSERT_TRUE(Qvpf::FillJobMonitorRecord(record, owner, nullptr));
  EXPECT_EQ(owner.GetString(10), "kept");
  fake->set_result = false;
  Qvpf::CommitJobMonitorRecord(record);
  EXPECT_EQ(record.set_result(), 0);
  EXPECT_EQ(g_log.back(), u"OrnlibLoader_Set failed");
}

}  // namespace
