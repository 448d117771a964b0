// A render-core PDEV for the page-frame tests: an output stream bound to a
// spooler job, settings by function ID, the page form of an A4 paper and a
// device-data pair with papers, trays and paper types.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/core/job/rm_job_frame.h"
#include "render/core/job/rm_job_info.h"
#include "render/core/page/rm_page_state.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_paper_forms.h"
#include "render/core/rm_settings.h"
#include "rm_page_setup.h"
#include "rm_stream_test_util.h"
#include "support/description_test_util.h"
#include "support/devdata_writer.h"
#include "support/pclxl/pclxl_checker.h"
#include "support/pclxl/pclxl_decoder.h"

namespace qvtest {

class PageFixture : public StreamFixture {
 protected:
  void SetUp() override {
    StreamFixture::SetUp();
    plugin_.manager = &manager_;
    manager_.ints = PageSettings();
    RmDdmInitCache(&pdev_, false);
    BuildDeviceData(devdata::Pair{});
    SetPaper(2100, 2970, 42);
  }
  void TearDown() override {
    RmFreeJobState(&pdev_);
    RmFreeFormRecords(&pdev_);
    CloseDeviceData();
    StreamFixture::TearDown();
  }

  // The papers, trays and paper type of rm_page_setup.h.
  void BuildDeviceData(devdata::Pair pair) {
    CloseDeviceData();
    AddPagePapers(pair);
    const auto [ddd, cdd] = pair.Build();
    WriteWindowsFile(u"C:\\drv\\pages.ddd", ddd);
    WriteWindowsFile(u"C:\\drv\\pages.cdd", cdd);
    ASSERT_EQ(RmOpenDeviceData(u"C:\\drv\\pages.ddd", 0, &a_, &b_), 0);
    pdev_.data_a = &a_;
    pdev_.data_b = &b_;
    open_ = true;
  }
  void CloseDeviceData() {
    if (!open_) return;
    RmFreeFormRecords(&pdev_);
    RmCloseDeviceDataFile(&b_);
    RmCloseDeviceDataFile(&a_);
    a_ = RmDeviceDataFile{};
    b_ = RmDeviceDataFile{};
    open_ = false;
  }
  // The page form: a paper of that record, size (0.1 mm) and even margins.
  void SetPaper(LONG width, LONG height, LONG margin, WORD id = 9) {
    RmFreeFormRecords(&pdev_);
    ASSERT_TRUE(SetPageForm(&pdev_, &a_, &b_, width, height, margin, id));
  }
  void Set(WORD id, int value) {
    manager_.ints[id] = value;
    RmDdmInitCache(&pdev_, false);
  }
  // A started job with its stream open and the layout set up, without the
  // job start written.
  void OpenPages() {
    pdev_.page.job_state = kRmJobStarted | kRmJobStreamOpen;
    ASSERT_EQ(RmSetupJobLayout(&pdev_, nullptr, nullptr), 0);
  }
  // What the job received, decoded as a stream inside a session; with
  // `in_page`, as the body of a page.
  pclxl::Decoded DecodedPages(bool in_page = false) {
    const std::vector<BYTE> bytes = PagesStream(in_page);
    // Pages the job wrote itself are checked as a printer reads them.
    if (!in_page) {
      const auto check = pclxl::CheckJob(bytes, PagesOptions());
      EXPECT_TRUE(check.ok()) << check.Text();
    }
    return pclxl::Decode(bytes, PagesOptions());
  }
  // The pages the job received as the checker reads them.
  pclxl::CheckReport CheckedPages() { return pclxl::CheckJob(PagesStream(false), PagesOptions()); }
  static pclxl::DecodeOptions PagesOptions() {
    pclxl::DecodeOptions options;
    options.session_implied = true;
    options.require_end_session = false;
    return options;
  }
  std::vector<BYTE> PagesStream(bool in_page) {
    const std::string header = ") HP-PCL XL;2;1\n";
    std::vector<BYTE> bytes(header.begin(), header.end());
    const std::vector<BYTE> begin = {0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43};
    if (in_page) bytes.insert(bytes.end(), begin.begin(), begin.end());
    const auto job = Flushed();
    bytes.insert(bytes.end(), job.begin(), job.end());
    if (in_page) bytes.push_back(0x44);
    return bytes;
  }
  static std::vector<std::string> Comments(const pclxl::Decoded& d) {
    std::vector<std::string> out;
    for (const auto* op : d.All(pclxl::op::kComment)) out.push_back(CommentText(*op));
    return out;
  }
  // A comment's text; a time stamp ("[12ms]text" in double quotes) as its
  // text alone.
  static std::string CommentText(const pclxl::Operation& op) {
    const std::string text = op.Find(pclxl::attr::kCommentData)->Text();
    const auto ms = text.find("ms]");
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"' && ms != std::string::npos)
      return text.substr(ms + 3, text.size() - ms - 4);
    return text;
  }
  // The operators as names, comments as their text in quotes.
  static std::vector<std::string> Sequence(const pclxl::Decoded& d) {
    std::vector<std::string> out;
    for (const auto& op : d.operations)
      out.push_back(op.code == pclxl::op::kComment ? "'" + CommentText(op) + "'" : op.Name());
    return out;
  }

  FakeDdmManager manager_;
  RmDeviceDataFile a_{}, b_{};
  bool open_ = false;
};

// A started job on that PDEV: the job-header plug-in, the job information,
// the job-started bit (the stream opens at the first page).
class JobPageFixture : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    job_plugin_.manager = &manager_;
    pdev_.plugin = &job_plugin_;
    ASSERT_EQ(RmJobInfoCreate(&pdev_), 0);
    pdev_.page.job_state = kRmJobStarted;
  }

  JobPlugin job_plugin_;
};

}  // namespace qvtest
