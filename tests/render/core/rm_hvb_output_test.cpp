// The output of a hidden-watermark job: the job written into a temporary
// job file, marked by the library into its outputs and spooled, one output
// as the job's own, several as spool jobs of their own.
#include "render/core/job/rm_hvb_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/spooler.h"
#include "render/core/page/rm_page_frame.h"
#include "rm_page_test_util.h"

namespace qvtest {
namespace {

// Turns each byte into one UTF-16 unit, which is right for ASCII paths only.
std::u16string Wide(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// A file that cannot be opened reads as empty, so a missing job file would show up as a mark with
// nothing after it.
std::string ReadAll(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char piece[4096];
  DWORD read = 0;
  while (ReadFile(file, piece, sizeof(piece), &read, nullptr) && read > 0) out.append(piece, read);
  CloseHandle(file);
  return out;
}

// A library that marks an output as "MARK<n>[client]:" and the job file.
class FakeLibrary : public IRmHvbLibrary {
 public:
  // What the library reports as its number of outputs. The job goes through only if it equals the
  // expected_outputs that Run() sets.
  int outputs = 1;
  // One entry for each AddMark call, in order, with a null client kept as an empty string.
  std::vector<std::string> clients;
  int released = 0;
  bool CopyJobOwnerInfo() override { return true; }
  bool IsModelEnabled(const WCHAR*) override { return true; }
  // The fake serves as its own handle; the callers need only a pointer that is not null.
  void* CreateHandle(const WCHAR* printer, const WCHAR*) override {
    printer_ = printer;
    return this;
  }
  int SetHvbSettings(void*, const BYTE*, DWORD, const BYTE*, DWORD) override { return 1; }
  int GetNumOfOutputs(void*) override { return outputs; }
  bool SetDriverSettings(void*) override { return true; }
  bool SetJobInfo(void*) override { return true; }
  // Puts the number and client in front of the complete job file, so the spooled bytes alone show
  // which call made them and whether the whole job was there to be marked.
  bool AddMark(void*, const char* job_file, const char* output_file, const char* client, int number) override {
    clients.push_back(client ? client : "");
    const std::string text = "MARK" + std::to_string(number) + "[" + (client ? client : "") + "]:" +
                             ReadAll(Wide(job_file));
    HANDLE file = CreateFileW(Wide(output_file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return true;
  }
  bool GetJobClientId(char* out) override {
    std::strcpy(out, "client-7");
    return true;
  }
  int ReleaseHandle(void*) override {
    ++released;
    return 1;
  }
  std::u16string printer_;
};

class WatermarkPlugin : public JobPlugin {
 public:
  bool HasHiddenWatermarkInfo() override { return true; }
};

class RmHvbOutputTest : public JobPageFixture {
 protected:
  // The plugin and the library are put into pdev_ after the base SetUp, so that it cannot
  // overwrite them.
  void SetUp() override {
    JobPageFixture::SetUp();
    plugin_wm_.manager = &manager_;
    pdev_.plugin = &plugin_wm_;
    Set(1339, 1);
    pdev_.hvb.library = &library_;
  }
  // A one-page job with `expected` outputs announced.
  int Run(DWORD expected) {
    // The announced number has to be in place before the page begins. Marking and spooling come at
    // the end of the job, so the result of RmEndJob tells whether they worked.
    pdev_.hvb.expected_outputs = expected;
    EXPECT_EQ(RmBeginPageOutput(&pdev_), 0);
    EXPECT_EQ(RmEndLogicalPage(&pdev_), 0);
    EXPECT_TRUE(pdev_.job_attributes.hidden_watermark);
    return RmEndJob(&pdev_);
  }
  static std::vector<std::string> JobTexts() {
    std::vector<std::string> out;
    for (const auto& job : plat::spooler::Jobs(kPrinter)) out.emplace_back(job.bytes.begin(), job.bytes.end());
    return out;
  }

  WatermarkPlugin plugin_wm_;
  FakeLibrary library_;
};

TEST_F(RmHvbOutputTest, OneOutputReplacesTheJobsBytes) {
  ASSERT_EQ(Run(1), 0);
  const auto jobs = JobTexts();
  ASSERT_EQ(jobs.size(), 1u);
  // rfind with position 0 matches only at the start of the text, which makes it a test for a
  // prefix. The brackets are empty because a single output carries no client ID.
  EXPECT_EQ(jobs[0].rfind("MARK1[]:", 0), 0u) << jobs[0].substr(0, 20);
  EXPECT_NE(jobs[0].find("StartPage"), std::string::npos);  // the whole job was marked
  EXPECT_NE(jobs[0].find("EndJob"), std::string::npos);
  EXPECT_EQ(library_.printer_, std::u16string(kPrinter));
  EXPECT_EQ(library_.released, 1);
  EXPECT_EQ(pdev_.hvb.job_file[0], 0);  // the job file is gone
}

TEST_F(RmHvbOutputTest, ThreeOutputsMakeThreeSpoolJobs) {
  library_.outputs = 3;
  ASSERT_EQ(Run(3), 0);
  const auto jobs = JobTexts();
  // Three outputs give four spool jobs: the job's own, which stays empty, and one for each output.
  ASSERT_EQ(jobs.size(), 4u);
  EXPECT_TRUE(jobs[0].empty());  // the job's own spool job
  for (int n = 1; n <= 3; ++n) {
    // The first output goes without a client ID, and those after it carry the one from
    // GetJobClientId.
    const std::string head = "MARK" + std::to_string(n) + (n == 1 ? "[]:" : "[client-7]:");
    EXPECT_EQ(jobs[static_cast<size_t>(n)].rfind(head, 0), 0u) << n;
  }
  EXPECT_EQ(library_.clients, (std::vector<std::string>{"", "client-7", "client-7"}));
}

TEST_F(RmHvbOutputTest, AMismatchedOutputCountSpoolsNothing) {
  library_.outputs = 2;
  // The library reports 2 outputs where 1 was announced. The job fails before any AddMark call,
  // yet the handle is still released once.
  EXPECT_EQ(Run(1), -1);
  for (const auto& job : JobTexts()) EXPECT_TRUE(job.empty());
  EXPECT_EQ(library_.clients.size(), 0u);
  EXPECT_EQ(library_.released, 1);
  // Without a library or an announced output the step fails at once.
  pdev_.hvb.library = nullptr;
  EXPECT_EQ(RmHvbOutputJob(&pdev_), -1);
}

}  // namespace
}  // namespace qvtest
