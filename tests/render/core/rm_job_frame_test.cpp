/*
 * Drives the job start, job end, header line and comment writers against a fake plug-in and a fake
 * settings manager, then compares the bytes that reach the flushed stream. Settings are read
 * through a cache, so a test that changes manager_.ints calls RmDdmInitCache again before it
 * writes. The plug-in fake supplies the PJL header and the session block and records what it was
 * asked, so tests can check the calls as well as the output. SetUp also creates the job info
 * collector, which the full trailer needs.
 */
#include "render/core/job/rm_job_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/timeapi.h"
#include "render/core/job/rm_job_info.h"
#include "render/core/stream/rm_page_store.h"
#include "render/core/rm_settings.h"
#include "rm_stream_test_util.h"
#include "support/pclxl/pclxl_checker.h"
#include "support/pclxl/pclxl_decoder.h"

namespace {

namespace xl = qvtest::pclxl;

const char kHeader[] = "\x1B%-12345X@PJL JOB\n@PJL ENTER LANGUAGE=PCLXL\n";

class FramePlugin : public qvtest::FakePluginPdev {
 public:
  bool header_ok = true;
  int paper_class = -1;
  int header_calls = 0;
  // Stays -1 when there was no call, and is set to -1 when the booklet pointer is null.
  std::int32_t booklet_seen = -1;
  std::vector<BYTE> session_block;
  bool BuildJobHeader(int header, std::int32_t* booklet, BYTE** block, DWORD* size) override {
    ++header_calls;
    booklet_seen = booklet ? *booklet : -1;
    // The call is counted and its booklet value kept even on this failing path, while block and
    // size stay untouched.
    if (!header || !header_ok) return false;
    // strlen leaves out the terminating zero, so the stream's own header line can follow the last
    // newline directly. The fake keeps no pointer to the malloc block, so releasing it falls to
    // the caller.
    const std::size_t n = std::strlen(kHeader);
    *block = static_cast<BYTE*>(std::malloc(n));
    std::memcpy(*block, kHeader, n);
    *size = static_cast<DWORD>(n);
    return true;
  }
  int GetPageItemPaperClass() override { return paper_class; }
  // Hands the block out once: a successful call empties session_block, so the next call returns
  // false.
  bool TakeSessionBlock(std::vector<BYTE>* block) override {
    if (session_block.empty()) return false;
    *block = session_block;
    session_block.clear();
    return true;
  }
};

class RmJobFrameTest : public qvtest::StreamFixture {
 protected:
  void SetUp() override {
    StreamFixture::SetUp();
    frame_plugin_.manager = &manager_;
    pdev_.plugin = &frame_plugin_;
    // Setting 8205 has all bits set here, which the header line prints as version 1.0.0.
    manager_.ints = {{336, 0}, {1336, 0}, {20, 600}, {21, 600}, {8205, static_cast<int>(0xFFFFFFFF)}};
    plat::SystemProfile profile = plat::GetSystemProfile();
    // Pins the system version that the expected header line shows as WINNT-6.2, so the result does
    // not depend on the host.
    profile.os_major = 6;
    profile.os_minor = 2;
    plat::SetSystemProfile(profile);
    RmDdmInitCache(&pdev_, false);
    pdev_.job_attributes.pdl_version = kRmPdlVersionMax;
    pdev_.job_attributes.copies = 1;
    ASSERT_EQ(RmJobInfoCreate(&pdev_), 0);
  }
  void TearDown() override {
    // The job state hangs on pdev_, so it is freed before the base fixture is torn down.
    RmFreeJobState(&pdev_);
    StreamFixture::TearDown();
  }
  // Flushed returns the whole output so far, so a test that wants only the newest bytes notes the
  // size first and cuts there. Building from the range keeps zero bytes in the string.
  std::string Text() {
    const auto bytes = Flushed();
    return std::string(bytes.begin(), bytes.end());
  }
  qvtest::FakeDdmManager manager_;
  FramePlugin frame_plugin_;
};

TEST_F(RmJobFrameTest, JobStartHeaderLineAndSession) {
  ASSERT_EQ(RmBeginJobStream(&pdev_), 0);
  const std::string text = Text();
  const std::string line = ") HP-PCL XL;2;1;QVVPL2-1.0.0,WINNT-6.2,VPL2DRV-6.12.4.1\n";
  ASSERT_EQ(text.compare(0, std::strlen(kHeader), kHeader), 0);
  ASSERT_EQ(text.compare(std::strlen(kHeader), line.size(), line), 0);
  // 25 is the length of the byte list below, 13 plus 12.
  const std::string session = text.substr(std::strlen(kHeader) + line.size(), 25);
  EXPECT_EQ(std::vector<BYTE>(session.begin(), session.end()),
            qvtest::Bytes({0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x00,
                           0xF8, 0x8F, 0x41, 0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48}));
  EXPECT_NE(text.find("[PF06120401][DRV-x64]"), std::string::npos);
  // PassThroughAndSessionBlock is the counterpart: it sets 1358 and 1336 to 1 and finds this text.
  EXPECT_EQ(text.find("QVPT=01"), std::string::npos);
  // The whole job decodes once it has ended.
  ASSERT_EQ(RmEndJobStream(&pdev_), 0);
  const xl::Decoded decoded = xl::Decode(Flushed());
  ASSERT_TRUE(decoded.ok) << decoded.error;
  const xl::CheckReport check = xl::CheckJob(Flushed());
  EXPECT_TRUE(check.ok()) << check.Text();
  EXPECT_EQ(decoded.header, line.substr(0, line.size() - 1));
  EXPECT_EQ(decoded.OperatorNames().rfind("BeginSession OpenDataSource Comment Comment", 0), 0u)
      << decoded.OperatorNames();
  EXPECT_EQ(decoded.trailer.rfind("\x1B%-12345X@PJL COMMENT QVJOBINFO VERSION=1.5.0\n", 0), 0u);
  const std::string tail = "@PJL COMMENT QVJOBINFO END\n@PJL EOJ\n";
  EXPECT_EQ(decoded.trailer.substr(decoded.trailer.size() - tail.size()), tail);
}

TEST_F(RmJobFrameTest, VersionInTheHeaderLine) {
  // The low three bytes are printed: 0x2000105 gives 0.1.5, and the top byte is not shown. All
  // bits set is a special case that gives 1.0.0, and a missing setting gives 0.0.0.
  const struct {
    bool has_value;
    DWORD value;
    const char* printed;
  } cases[] = {
      {true, 0x2000105, "0.1.5"}, {true, 0x1000000, "0.0.0"}, {true, 0xFFFFFFFF, "1.0.0"}, {false, 0, "0.0.0"}};
  for (const auto& c : cases) {
    if (c.has_value)
      manager_.ints[8205] = static_cast<int>(c.value);
    else
      manager_.ints.erase(8205);
    RmDdmInitCache(&pdev_, false);
    const std::size_t before = Flushed().size();
    ASSERT_EQ(RmWriteXlStreamHeader(&pdev_), 0);
    const std::string text = Text().substr(before);
    EXPECT_EQ(text.substr(0, text.find(',')), std::string(") HP-PCL XL;2;1;QVVPL2-") + c.printed);
  }
  DEVMODEW devmode{};
  BYTE section[4] = {};
  manager_.ints[8205] = 0x2000105;
  RmDdmInitCache(&pdev_, false);
  EXPECT_EQ(RmGetDevicePdlVersion(&pdev_, &devmode, section), 0x2000105u);
  // A null devmode yields the minimum version although the cached setting still holds 0x2000105.
  EXPECT_EQ(RmGetDevicePdlVersion(&pdev_, nullptr, section), kRmPdlVersionMin);
}

TEST_F(RmJobFrameTest, FormRegistrationHasNoFrame) {
  manager_.ints[336] = 1;
  RmDdmInitCache(&pdev_, false);
  pdev_.job_attributes.form_registration = 1;
  ASSERT_EQ(RmBeginJobStream(&pdev_), 0);
  ASSERT_EQ(RmEndJobStream(&pdev_), 0);
  const std::string text = Text();
  // The stream opens with the header line itself, with no PJL in front of it, and the plug-in is
  // not even asked for a header.
  EXPECT_EQ(text.rfind(") HP-PCL XL;2;1;", 0), 0u);
  EXPECT_EQ(frame_plugin_.header_calls, 0);
  EXPECT_EQ(text.find("QVJOBINFO"), std::string::npos);
  EXPECT_EQ(text.find("@PJL EOJ"), std::string::npos);
  EXPECT_EQ(text.find("\x49\x42"), std::string::npos);
}

TEST_F(RmJobFrameTest, MissingHeaderFailsTheJobStart) {
  frame_plugin_.header_ok = false;
  EXPECT_EQ(RmBeginJobStream(&pdev_), -1);
  // The plug-in's failure must stop the job start before a single byte goes out.
  EXPECT_TRUE(Flushed().empty());
  pdev_.plugin = nullptr;
  EXPECT_EQ(RmWriteJobControl(&pdev_, 1), -1);
}

TEST_F(RmJobFrameTest, PassThroughAndSessionBlock) {
  manager_.ints[1358] = 1;
  manager_.ints[1336] = 1;
  RmDdmInitCache(&pdev_, false);
  frame_plugin_.session_block = qvtest::Bytes({0xC0, 0x07, 0xF8, 0x81});
  ASSERT_EQ(RmBeginJobStream(&pdev_), 0);
  const std::string text = Text();
  EXPECT_NE(text.find(std::string("\xC0\x03\xF8\x8F\x41", 5)), std::string::npos);  // ErrorReport 3
  EXPECT_NE(text.find(std::string("\x48\xC0\x07\xF8\x81", 5)), std::string::npos);  // the block after OpenDataSource
  EXPECT_NE(text.find("QVPT=01"), std::string::npos);
  EXPECT_TRUE(frame_plugin_.session_block.empty());
}

TEST_F(RmJobFrameTest, BookletSheetCountAndDefaultPage) {
  ASSERT_EQ(RmStreamBeginStore(stream(), 1, kRmPageInfoSize, 10), 0);
  // Seven pages give n = 6 in the formulas below. With integer division (6 + 4) / 4 is 2, so the
  // plug-in sees 4; with the cover tray flag (6 + 6) / 4 is 3, and 2 * 3 - 1 gives 5.
  for (WORD page = 1; page <= 7; ++page) {
    ASSERT_EQ(RmStreamOpenPage(stream(), page), 0);
    ASSERT_EQ(RmStreamClosePage(stream()), 0);
  }
  pdev_.job_attributes.booklet_finishing = 1;
  frame_plugin_.paper_class = 2;
  ASSERT_EQ(RmWriteJobControl(&pdev_, 1), 0);
  EXPECT_EQ(frame_plugin_.booklet_seen, 4);  // n = 6: 2 * ((6 + 4) / 4)
  pdev_.job_attributes.cover_tray_flag = 1;
  ASSERT_EQ(RmWriteJobControl(&pdev_, 1), 0);
  EXPECT_EQ(frame_plugin_.booklet_seen, 5);  // 2 * ((6 + 6) / 4) - 1
  // The test adds no page to the collector itself: the two RmWriteJobControl calls each left one,
  // and the sheet count ends at 2 as well.
  EXPECT_EQ(RmJobInfoPageCount(pdev_.job_info), 2u);
  EXPECT_STREQ(RmJobInfoSelect(pdev_.job_info, 1)->size, "210.0X297.0");
  EXPECT_EQ(pdev_.progress.sheet_count, 2u);
}

TEST_F(RmJobFrameTest, TimeStamps) {
  SYSTEMTIME now{};
  now.wYear = 2026;
  now.wMonth = 12;
  now.wDay = 27;
  now.wHour = 4;
  now.wMinute = 5;
  now.wSecond = 6;
  plat::SetFixedClock(now);
  const std::u16string long_name(70, u'd');
  std::memcpy(pdev_.document_name, long_name.c_str(), (long_name.size() + 1) * sizeof(WCHAR));
  // This stamp writes nothing; it only sets the point from which the later elapsed stamp counts
  // its 250 ms.
  ASSERT_EQ(RmWriteTimeStamp(&pdev_, nullptr, kRmStampRememberTick), 0);
  EXPECT_TRUE(Flushed().empty());
  plat::AdvanceClock(250);
  ASSERT_EQ(RmWriteTimeStamp(&pdev_, u"StartPage", kRmStampElapsed), 0);
  ASSERT_EQ(RmWriteTimeStamp(&pdev_, u"", kRmStampLocalTime), 0);
  const std::string text = Text();
  EXPECT_NE(text.find("\"[250ms]StartPage\""), std::string::npos);
  // The clock started at 0 milliseconds, so the advance of 250 does not change the second. The
  // document name of 70 characters is cut to 64, and one-digit time parts get a leading zero.
  EXPECT_NE(text.find("\"[2026,12/27,04:05:06][" + std::string(64, 'd') + "][IP_10.0.0.5]\""), std::string::npos);
}

TEST_F(RmJobFrameTest, SheetFlagsComment) {
  const struct {
    DWORD a, b;
    const char* text;
  } cases[] = {{0, 0, "QVSR=00"}, {1, 0, "QVSR=01"}, {0, 1, "QVSR=04"}, {1, 1, "QVSR=05"}};
  for (const auto& c : cases) {
    pdev_.job_attributes.sheet_flag_1293 = c.a;
    pdev_.job_attributes.sheet_flag_1294 = c.b;
    const std::size_t before = Flushed().size();
    ASSERT_EQ(RmWriteSheetFlagsComment(&pdev_), 0);
    // Skips the three bytes in front of the comment text and takes the seven characters of
    // QVSR=nn. The first flag adds 1 and the second adds 4, so both together give 05.
    EXPECT_EQ(Text().substr(before + 3, 7), c.text);
  }
}

TEST_F(RmJobFrameTest, TrailerWithoutCollectorIsTheUelAlone) {
  RmJobInfoFree(&pdev_);
  // The missing collector makes the call fail, yet the UEL is still written.
  EXPECT_EQ(RmWriteJobControl(&pdev_, 0), -1);
  EXPECT_EQ(Text(), "\x1B%-12345X");
}

}  // namespace
