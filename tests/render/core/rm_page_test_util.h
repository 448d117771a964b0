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
#include "rm_stream_test_util.h"
#include "support/description_test_util.h"
#include "support/devdata_writer.h"
#include "support/pclxl/pclxl_checker.h"
#include "support/pclxl/pclxl_decoder.h"

namespace qvtest {

// Trays of the device data: tray 1 feeds from media source 4, tray 2 from
// source 5 and cannot carry the paper type; the cover tray 3 from source 6.
inline constexpr WORD kTrayOne = 1;
inline constexpr WORD kTrayTwo = 2;
inline constexpr WORD kTrayCover = 3;

// The PJL block of a job header.
inline constexpr char kPageJobHeader[] = "\x1B%-12345X@PJL JOB\n@PJL ENTER LANGUAGE=PCLXL\n";

// A plug-in PDEV that builds that job header.
class JobPlugin : public FakePluginPdev {
 public:
  bool BuildJobHeader(int header, std::int32_t*, BYTE** block, DWORD* size) override {
    if (!header) return false;
    const std::size_t n = std::strlen(kPageJobHeader);
    *block = static_cast<BYTE*>(std::malloc(n));
    std::memcpy(*block, kPageJobHeader, n);
    *size = static_cast<DWORD>(n);
    return true;
  }
};

class PageFixture : public StreamFixture {
 protected:
  void SetUp() override {
    StreamFixture::SetUp();
    plugin_.manager = &manager_;
    manager_.ints = {
        {7, 1},    {12, 1},   {13, kTrayOne},
        {16, 1},   {18, 0},   {20, 600},
        {21, 600}, {262, 9},  {263, 100},
        {264, 0},  {266, 0},  {267, 0},
        {270, 1},  {294, 0},  {295, 1},
        {321, 0},  {332, 0},  {336, 0},
        {339, 0},  {382, 0},  {383, 0},
        {387, 0},  {437, 0},  {457, 0},
        {459, 0},  {1281, 0}, {1283, 0},
        {1312, 0}, {1334, 0}, {1336, 0},
        {1337, 0}, {1358, 0}, {8205, static_cast<int>(0x2010000)},
    };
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

  // Papers: A4 (id 9, media 2, margins 42), Letter (id 1, media 0) and a
  // custom-size-capable A4 (id 70, "Q", 1000 x 1480 to 3000 x 4320); trays
  // as above; paper type 5 may not be printed on.
  void BuildDeviceData(devdata::Pair pair) {
    CloseDeviceData();
    pair.Add(17, 1, pair.SizePair(2100, 2970, 2100, 2970));
    pair.Add(17, 2, pair.SizePair(42, 42, 42, 42));
    pair.Add(17, 3, pair.SizePair(2016, 2886, 2016, 2886));
    pair.Add(10, 9, pair.Paper("A4", 2, 1, 2, 3));
    pair.Add(17, 4, pair.SizePair(2159, 2794, 2159, 2794));
    pair.Add(10, 1, pair.Paper("Letter", 0, 4, 2, 3));
    pair.Add(17, 5, pair.SizePair(1000, 1480, 3000, 4320));
    pair.Add(10, 70, pair.Paper("CustomA4", 'Q', 5, 2, 3));
    pair.Add(17, 6, pair.SizePair(0, 0, 0, 0));
    pair.Add(5, kTrayOne, Tray(pair, "Tray1", 4, 1));
    pair.Add(5, kTrayTwo, Tray(pair, "Tray2", 5, 0));
    pair.Add(5, kTrayCover, Tray(pair, "Cover", 6, 1));
    pair.Add(6, 5, Tray(pair, "Type5", 0, 0));
    const auto [ddd, cdd] = pair.Build();
    WriteWindowsFile(u"C:\\drv\\pages.ddd", ddd);
    WriteWindowsFile(u"C:\\drv\\pages.cdd", cdd);
    ASSERT_EQ(RmOpenDeviceData(u"C:\\drv\\pages.ddd", 0, &a_, &b_), 0);
    pdev_.data_a = &a_;
    pdev_.data_b = &b_;
    open_ = true;
  }
  // A tray or paper-type record (kinds 5 and 6): its media source and its
  // paper-type switch.
  static devdata::Fields Tray(const devdata::Pair& pair, const std::string& name, WORD source, BYTE permits) {
    devdata::Fields f;
    f.Text(name).U16(6).U16(source).List515({}).List515({});
    if (pair.format >= rm_devdata::kFormat512) f.U8(permits);
    if (pair.format >= rm_devdata::kFormat1024) f.Text("");
    return f;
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
    RmForm& form = pdev_.form;
    form.width = RmTenthsToForm(width);
    form.height = RmTenthsToForm(height);
    form.left = RmTenthsToForm(margin);
    form.top = RmTenthsToForm(margin);
    form.right = RmTenthsToForm(width - margin);
    form.bottom = RmTenthsToForm(height - margin);
    form.landscape = 0;
    RmDataRecord* record = nullptr;
    ASSERT_EQ(RmFindPaperRecord(&a_, &b_, id, &record), 0);
    form.paper_record = record;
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
