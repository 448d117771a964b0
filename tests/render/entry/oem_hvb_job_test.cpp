// A hidden-watermark job end to end through the plug-in on the sample
// printer: the render data brings the library's settings block, the
// interaction data and the announced outputs; the job is written into a
// temporary job file, the stand-in library marks each output into an output
// file, and the outputs are spooled: one replaces the job's own bytes,
// several go out as spool jobs of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/fixtures/fake_hvb_state.h"
#include "platform/kernel.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "support/pclxl/pclxl_checker.h"
#include "support/render_data_encoder.h"
#include "devmodel/dxd_loader.h"
#include "render/entry/oem_uni3.h"
#include "support/forms_printer_util.h"
#include "support/render_harness/render_harness.h"

namespace qvtest {
namespace {

using namespace plat::ddi;

constexpr char16_t kKey[] = u"HKLM\\SOFTWARE\\Velmora\\Halvion Basic";
constexpr char16_t kPrinters[] = u"HKLM\\SOFTWARE\\Velmora\\Halvion Basic\\PRINTERS";
constexpr char16_t kLibrary[] = u"C:\\Program Files\\Halvion\\qvhvb.dll";

// A serialized job-owner block of text entries (type 4, with terminator).
std::vector<BYTE> JobOwnerBlock(const std::vector<std::pair<DWORD, std::string>>& entries) {
  std::vector<BYTE> block = Le32s({0x51764A49, 2, static_cast<DWORD>(entries.size()), 0});
  for (const auto& [id, text] : entries) {
    const std::vector<BYTE> head = Le32s({id, 4, static_cast<DWORD>(text.size() + 1)});
    block.insert(block.end(), head.begin(), head.end());
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(0);
  }
  return block;
}

void MapPath(const char* windows_path, char* posix_path, unsigned size) {
  const std::string mapped = plat::MapPath(std::string_view(windows_path));
  std::strncpy(posix_path, mapped.c_str(), size - 1);
  posix_path[size - 1] = 0;
}

// The sample printer whose description lets its model use the library's
// interaction, with the stand-in library installed and the model registered.
class HvbJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qvpf::RenderProcessAttach(nullptr);
    InstallSamplePrinter();
    const std::string description = plat::MapPath(plat::spooler::DriverFolder() + u"\\qvsample.dxd");
    std::ofstream(description, std::ios::app) << "\n*CapSupport_ENABLE_HVB_INTERACTION: True\n";
    // The string module says its language, which the library is given.
    const std::string strings = plat::MapPath(plat::spooler::DriverFolder() + u"\\qvs_str.dll");
    std::string text;
    {
      std::ifstream in(strings, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto at = text.find("\"strings\": {");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 12, "\n    \"8308\": \"1033\",");
    std::ofstream(strings, std::ios::binary | std::ios::trunc) << text;
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    // The plug-in's module sits in the driver folder, beside its string module.
    plat::SetExecutableFileName(plat::spooler::DriverFolder() + u"\\qvrender.dll");
    const std::string posix = plat::MapPath(std::u16string(kLibrary));
    std::filesystem::create_directories(std::filesystem::path(posix).parent_path());
    std::filesystem::copy_file(QV_FAKE_HVB_PATH, posix, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(plat::registry::SetString(kKey, u"DRVIFInstallPath", kLibrary));
    ASSERT_TRUE(plat::registry::SetString(kPrinters, u"TYPE_1", u"\"QV Sample C3050 PCL\""));
    render::JobSpec spec;
    spec.printer = u"QV Sample C3050";
    harness_ = std::make_unique<render::CoreDriverHarness>(DllGetClassObject, spec);
    ASSERT_TRUE(harness_->Load() && harness_->EnablePDEV()) << harness_->Error();
  }
  void TearDown() override {
    harness_.reset();
    Qvpf::CDXDSingleton::GetInstance()->Reset();
    Qvpf::RenderProcessDetach();
  }
  // The library's state once the job has loaded it (the binder keeps it).
  static FakeHvbState* State() {
    HMODULE module = GetModuleHandleW(kLibrary);
    auto state = module ? reinterpret_cast<FakeHvbStateFn>(GetProcAddress(module, "FakeHvb_State")) : nullptr;
    return state ? state() : nullptr;
  }
  // The library loaded ahead of the job, to set its answers.
  FakeHvbState* Prepare(int outputs) {
    HMODULE module = LoadLibraryW(kLibrary);
    EXPECT_NE(module, nullptr);
    FakeHvbState* state = State();
    if (!state) return nullptr;
    *state = FakeHvbState{};
    state->outputs = outputs;
    state->conflict_result = 1;  // no conflict
    // The library asks for the copy count (its number 12).
    state->id_count = 1;
    state->ids[0] = 12;
    state->map_path = MapPath;
    return state;
  }
  // One document of one vector page with the render data of a job whose
  // library announced `outputs` outputs.
  bool RunJob(DWORD outputs) {
    if (!harness_->StartDoc()) return false;
    // Document name, user name, host name and host address of the job.
    const std::vector<BYTE> owner =
        JobOwnerBlock({{2, "Quarterly report"}, {3, "alice"}, {5, "WS-17"}, {6, "192.0.2.7"}});
    const std::vector<BYTE> data = RenderDataEncoder()
                                       .Block(0x1002, owner)
                                       .Block(0x2005, "QVHV settings")
                                       .Block(0x2006, "interaction")
                                       .Block(0x2007, Le32s({1, outputs}))
                                       .Build();
    if (harness_->Escape(0x57524B6A, data) != 1) return false;
    Path path;
    path.Rectangle(100, 200, 1100, 1200);
    return harness_->StartPage() && harness_->FillPath(path, Clip::Trivial(), Brush::Solid(0)) &&
           harness_->SendPage() && harness_->EndDoc();
  }
  std::unique_ptr<render::CoreDriverHarness> harness_;

  static std::string Text(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }
  // The spool jobs of the printer other than the harness's own.
  std::vector<plat::spooler::Job> OtherJobs() const {
    std::vector<plat::spooler::Job> jobs;
    for (auto& job : plat::spooler::Jobs(u"QV Sample C3050"))
      if (job.id != harness_->job_id()) jobs.push_back(job);
    return jobs;
  }
};

TEST_F(HvbJobTest, OneOutputReplacesTheJobsBytes) {
  FakeHvbState* state = Prepare(1);
  ASSERT_NE(state, nullptr);
  ASSERT_TRUE(RunJob(1)) << harness_->Error();
  const std::vector<BYTE> bytes = harness_->Spooled();
  const std::string spooled = Text(bytes);
  ASSERT_EQ(spooled.rfind("QVHV 1 -\n", 0), 0u) << spooled.substr(0, 64);
  // Behind the mark the job as the render core wrote it: one page.
  const std::vector<BYTE> stream(bytes.begin() + 9, bytes.end());
  const pclxl::Decoded decoded = pclxl::Decode(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  const pclxl::CheckReport check = pclxl::CheckJob(stream);
  EXPECT_TRUE(check.ok()) << check.Text();
  EXPECT_EQ(decoded.pages, 1);
  EXPECT_TRUE(OtherJobs().empty());
  // What the library was handed.
  EXPECT_EQ(state->set_hvb_calls, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(state->settings), 13), "QVHV settings");
  EXPECT_EQ(state->job_count, 11u);  // the interaction data
  EXPECT_EQ(state->values[0], 1);    // the copy count
  EXPECT_EQ(state->set_job_info_calls, 1);
  EXPECT_EQ(state->job_info_size, 808u);
  EXPECT_STREQ(state->document_name, "Quarterly report");
  EXPECT_STREQ(state->user_name, "alice");
  EXPECT_STREQ(state->host_name, "WS-17");
  EXPECT_STREQ(state->host_address, "192.0.2.7");
  EXPECT_EQ(state->add_calls, 1);
  EXPECT_EQ(state->add_numbers[0], 1);
  EXPECT_EQ(state->release_calls, 1);
  // The temporary job file is gone.
  EXPECT_FALSE(std::filesystem::exists(plat::MapPath(std::string_view(state->add_job_file))));
}

TEST_F(HvbJobTest, ThreeOutputsMakeThreeSpoolJobsAndLeaveTheOwnOneEmpty) {
  FakeHvbState* state = Prepare(3);
  ASSERT_NE(state, nullptr);
  ASSERT_TRUE(RunJob(3)) << harness_->Error();
  EXPECT_TRUE(harness_->Spooled().empty());
  const std::vector<plat::spooler::Job> jobs = OtherJobs();
  ASSERT_EQ(jobs.size(), 3u);
  for (int n = 1; n <= 3; ++n) {
    const plat::spooler::Job& job = jobs[n - 1];
    const std::string text = Text(job.bytes);
    EXPECT_EQ(text.rfind("QVHV " + std::to_string(n) + " ", 0), 0u) << n << ": " << text.substr(0, 32);
    EXPECT_EQ(job.document, u"Harness job");
    EXPECT_EQ(job.datatype, u"RAW");
    EXPECT_TRUE(job.ended);
    const auto mark_end = text.find('\n');
    ASSERT_NE(mark_end, std::string::npos);
    const std::vector<BYTE> stream(job.bytes.begin() + static_cast<long>(mark_end) + 1, job.bytes.end());
    const pclxl::Decoded decoded = pclxl::Decode(stream);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    const pclxl::CheckReport check = pclxl::CheckJob(stream);
    EXPECT_TRUE(check.ok()) << check.Text();
    EXPECT_EQ(decoded.pages, 1);
  }
  EXPECT_EQ(state->add_calls, 3);
  EXPECT_EQ(state->add_numbers[2], 3);
}

TEST_F(HvbJobTest, MoreOutputsThanAnnouncedSpoolNothing) {
  FakeHvbState* state = Prepare(2);
  ASSERT_NE(state, nullptr);
  RunJob(1);
  EXPECT_TRUE(harness_->Spooled().empty());
  EXPECT_TRUE(OtherJobs().empty());
  EXPECT_EQ(state->add_calls, 0);
  EXPECT_EQ(state->release_calls, 1);
}

}  // namespace
}  // namespace qvtest
