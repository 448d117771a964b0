/*
 * Exercises trace logging against a simulated platform whose clock, files and debugger output the
 * tests control. Most tests write a [LOG] section into a config file, point the trace at it, make
 * trace calls, and compare the resulting log text or debugger lines. The config has to be in place
 * before the first call-trace query, because that answer stays fixed afterwards. Return values
 * matter as well: 1 stands for a line handled or skipped because logging is off, 0 for a line
 * dropped or not writable.
 */
#include "render/core/rm_trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/kernel.h"
#include "platform/paths.h"
#include "platform/timeapi.h"
#include "rm_test_util.h"
#include "support/description_test_util.h"

namespace {

const std::u16string kCfg = u"C:\\drv\\qvsample.cfg";
const std::u16string kTraceFile = u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt";

class RmTraceTest : public testing::Test {
 protected:
  void SetUp() override {
    RmCreateLocks();
    // The third SYSTEMTIME field is the day of the week, so 27 is the day and 1 the hour.
    SYSTEMTIME now{2026, 12, 0, 27, 1, 0, 0, 0};
    plat::SetFixedClock(now);
  }
  static void UseConfig(const std::string& log_section) {
    qvtest::WriteWindowsFile(kCfg, "[LOG]\r\n" + log_section);
    RmSetTraceConfigPath(kCfg.c_str());
  }
  // A missing log file and an empty one both give "", so a comparison with "" does not prove that
  // no file was created.
  static std::string TraceText() {
    const std::string path = plat::MapPath(kTraceFile);
    return std::filesystem::exists(path) ? qvtest::ReadWindowsFile(kTraceFile) : std::string();
  }
};

TEST_F(RmTraceTest, CallTraceWritesInOutAndTimeLines) {
  UseConfig("Log=3\r\n");
  EXPECT_TRUE(RmIsCallTraceOn());
  EXPECT_EQ(RmTraceIn("DrvStartPage"), 1);
  plat::AdvanceClock(2);
  EXPECT_EQ(RmTraceIn("nested"), 1);  // the time runs from the first entry
  plat::AdvanceClock(3);
  EXPECT_EQ(RmTraceOut("DrvStartPage RetValue = %d", 1), 1);
  EXPECT_EQ(RmTraceTime("DrvStartPage"), 1);
  // The clock moved 2 + 3 = 5 milliseconds since the outer entry, hence 5000000 nanoseconds;
  // restarting at the nested entry would have given 3000000.
  EXPECT_EQ(TraceText(),
            "IN <<DrvStartPage\nIN <<nested\nOUT>>DrvStartPage RetValue = 1\n"
            "OUT>>DrvStartPage -> Calling Time is 5000000 nanoseconds.\n\n");
  // A call that takes no time on the counter.
  RmTraceIn("DrvEndDoc");
  RmTraceOut("DrvEndDoc RetValue = %d", 0);
  RmTraceTime("DrvEndDoc");
  EXPECT_NE(TraceText().find("OUT>>DrvEndDoc -> Calling Time is less than 1 nanosecond.\n\n"), std::string::npos);
  EXPECT_TRUE(plat::DebugOutput().empty());
}

TEST_F(RmTraceTest, NegativeSwitchWordGoesToTheDebuggerOnly) {
  // The low bits are the 3 used for file logging; the added top bit makes the 32-bit word negative
  // and moves the output.
  UseConfig("Log=0x80000003\r\n");
  RmTraceIn("DrvSendPage");
  RmTraceOut("DrvSendPage RetValue = %d", 1);
  const auto output = plat::DebugOutput();
  ASSERT_EQ(output.size(), 2u);
  EXPECT_EQ(output[0], u"IN <<DrvSendPage\n");
  EXPECT_EQ(output[1], u"OUT>>DrvSendPage RetValue = 1\n");
  EXPECT_FALSE(std::filesystem::exists(plat::MapPath(std::u16string(u"C:\\DEBUG_LOG"))));
}

TEST_F(RmTraceTest, BadLogValuesLeaveTheTraceOff) {
  for (const char* value : {"12a", "-1", "0x", "12345678901", ""}) {
    plat::ResetAll();
    RmCreateLocks();
    UseConfig(std::string("Log=") + value + "\r\n");
    EXPECT_FALSE(RmIsLogOn()) << value;
    EXPECT_EQ(RmGetTraceFlags(), 0) << value;
    // With logging off there is nothing to write, and that counts as success.
    EXPECT_EQ(RmTracePrint("line"), 1);
  }
  EXPECT_EQ(TraceText(), "");
}

TEST_F(RmTraceTest, IdListKeepsEachIdOnce) {
  UseConfig(
      "Log=1\r\nLOGOUT.DDMID=0x1A\r\nlogout.ddmid=0x1a\r\nLOGOUT.DDMID=26\r\nLOGOUT.DDMID=zz\r\n"
      "LOGOUT.DDMID=270\r\n");
  // 0x1A, 0x1a and 26 are one number, key case is ignored, and zz is skipped without ending the
  // list.
  EXPECT_EQ(RmGetTraceIdList(), (std::vector<WORD>{26, 270}));
  EXPECT_TRUE(RmIsLogOn());
  EXPECT_FALSE(RmIsCallTraceOn());
  RmTraceIn("DrvStartDoc");
  EXPECT_EQ(TraceText(), "");
}

TEST_F(RmTraceTest, FirstRequestBeforeTheSwitchesDecidesForTheProcess) {
  EXPECT_FALSE(RmIsCallTraceOn());  // no ".cfg" known yet
  UseConfig("Log=3\r\n");
  EXPECT_TRUE(RmIsLogOn());
  EXPECT_FALSE(RmIsCallTraceOn());
  RmTraceIn("DrvEnablePDEV");
  EXPECT_EQ(TraceText(), "");
  RmTracePrint("[0x%04x] = [%d]", 20, 600);  // plain lines still go out
  EXPECT_EQ(TraceText(), "[0x0014] = [600]\n");
}

TEST_F(RmTraceTest, OverlongLinesAreDropped) {
  UseConfig("Log=3\r\n");
  EXPECT_EQ(RmTraceIn("%s", std::string(509, 'a').c_str()), 0);
  // "IN <<", 508 characters and the newline make 514, the longest line accepted; 509 characters,
  // or 514 plus a newline in the plain print, make 515.
  EXPECT_EQ(RmTraceIn("%s", std::string(508, 'b').c_str()), 1);
  EXPECT_EQ(RmTracePrint("%s", std::string(514, 'c').c_str()), 0);
  EXPECT_EQ(TraceText(), "IN <<" + std::string(508, 'b') + "\n");
}

TEST_F(RmTraceTest, UnwritableFolderMarksTheFileFailed) {
  UseConfig("Log=1\r\n");
  qvtest::WriteWindowsFile(u"C:\\DEBUG_LOG", "a file where the folder should be");
  EXPECT_EQ(RmTracePrint("one"), 0);
  EXPECT_EQ(RmTracePrint("two"), 0);
}

TEST_F(RmTraceTest, SettingsDumpsAtTheirPoints) {
  // The ids are deliberately unsorted: 20, 270 and 19 must come out in config order.
  UseConfig("Log=1\r\nLOGOUT.DDMID=20\r\nLOGOUT.DDMID=0x10E\r\nLOGOUT.DDMID=19\r\n");
  RmPDEV pdev = qvtest::MakePdev(nullptr);
  RmTraceSettings(kRmTraceAtEnablePdev, "<OUTPUT DEVMODE>", &pdev);
  const std::string dash(69, '-');
  EXPECT_EQ(TraceText(),
            "<OUTPUT DEVMODE>\n" + dash + "\n[0x0014] = [300]\n[0x010e] = [0x00]\n[0x0013] = [A4]\n" + dash + "\n");
}

TEST_F(RmTraceTest, DevmodeBlockOnlyAtItsDumpPoint) {
  UseConfig("Log=0x10009\r\n");
  RmPDEV pdev = qvtest::MakePdev(nullptr);
  RmTraceSettings(kRmTraceAtStartPage, "<INPUT  DEVMODE>", &pdev);
  EXPECT_EQ(TraceText(), "");
  RmTraceSettings(kRmTraceAtEnablePdev, "<OUTPUT DEVMODE>", &pdev);
  const std::string text = TraceText();
  EXPECT_EQ(text.rfind("<OUTPUT DEVMODE>\n", 0), 0u);
  EXPECT_NE(text.find("\n\nDEVMODE(dmFields)\ndmOrientation = ON\ndmPaperSize = ON\n"), std::string::npos);
  EXPECT_NE(text.find("dmPosition = OFF\n"), std::string::npos);
  EXPECT_NE(text.find("dmDisplayFixedOutPut = OFF\n"), std::string::npos);
  std::size_t rows = 0;
  for (std::size_t at = text.find(" = "); at != std::string::npos; at = text.find(" = ", at + 1)) ++rows;
  // A field row holds " = " once, so counting that text counts the rows.
  EXPECT_EQ(rows, 29u);
}

TEST_F(RmTraceTest, DumpSwitchWithoutDumpPointWritesNothing) {
  UseConfig("Log=0x40005\r\n");
  RmPDEV pdev = qvtest::MakePdev(nullptr);
  for (DWORD where : {kRmTraceAtEnablePdev, kRmTraceAtResetPdev, kRmTraceAtStartDoc, kRmTraceAtStartPage})
    RmTraceSettings(where, "<X>", &pdev);
  EXPECT_EQ(TraceText(), "");
}

TEST_F(RmTraceTest, InitTraceFindsTheDriversCfgFile) {
  // A printer that cannot be found is no error for the caller; the trace just stays off.
  EXPECT_EQ(RmInitTrace(u"No Such Printer"), 1);
  EXPECT_FALSE(RmIsLogOn());
}

}  // namespace
