/*
 * Checks how CJobInfoFileName turns a spooler job into a file name. SetJobInfo packs the
 * submission time, user name and machine name into a fixed record, and GetFileName writes that
 * record as hexadecimal digits with ".vrf" behind it, so SetJobInfo must come first. The tests
 * compare the digits, read the names back out of the record, and finally take a job through the
 * spooler twice to see the same name.
 */
#include "common/job_info_file_name.h"

#include <gtest/gtest.h>

#include <string>

#include "common/printer_info.h"
#include "platform/layer.h"
#include "platform/profile.h"
#include "platform/spooler.h"
#include "platform/timeapi.h"

namespace Qvpf {
namespace {

// The job only points at the two strings, so they must outlive its use. The fields not set here
// stay zero.
JOB_INFO_1W Job(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms, const char16_t* user,
                const char16_t* machine) {
  JOB_INFO_1W job{};
  job.Submitted.wYear = year;
  job.Submitted.wMonth = month;
  job.Submitted.wDay = day;
  job.Submitted.wHour = hour;
  job.Submitted.wMinute = minute;
  job.Submitted.wSecond = second;
  job.Submitted.wMilliseconds = ms;
  job.pUserName = const_cast<LPWSTR>(user);
  job.pMachineName = const_cast<LPWSTR>(machine);
  return job;
}

// The UTF-16 units of a record field, up to its first NUL.
std::u16string Field(const JobInfoRecord& record, std::size_t offset, std::size_t units) {
  std::u16string text;
  for (std::size_t i = 0; i < units; ++i) {
    // Units are stored low byte first, so the bytes 41 00 give 'A'.
    const char16_t c = static_cast<char16_t>(record.bytes[offset + 2 * i] | (record.bytes[offset + 2 * i + 1] << 8));
    if (c == 0) break;
    text += c;
  }
  return text;
}

TEST(JobInfoFileName, NothingBeforeSetJobInfo) {
  CJobInfoFileName name;
  std::u16string text = u"untouched";
  // Without a job the call fails and must leave the caller's text alone.
  EXPECT_EQ(name.GetFileName(text), E_FAIL);
  EXPECT_EQ(text, u"untouched");
}

TEST(JobInfoFileName, RecordAsHexDigits) {
  CJobInfoFileName name;
  // Year 0xAF5A, month 0x0B: the digits A-F, 0-9 and a leading zero.
  ASSERT_EQ(name.SetJobInfo(Job(0xAF5A, 0x0B, 0x1F, 23, 59, 58, 0x03E7, u"Ab", u"PC")), 0);
  std::u16string text = u"old";
  ASSERT_EQ(name.GetFileName(text), S_OK);
  // The record has 83 bytes: 9 for the time, 42 for the user name (21 units) and 32 for the
  // machine name (16 units). Two digits a byte give 166, and the extension adds 4.
  ASSERT_EQ(text.size(), 170u);
  // Year and milliseconds are written low byte first: AF5A becomes 5AAF and 03E7 becomes E703.
  // Between them stand 0B, 1F, and 23, 59, 58 as 17, 3B, 3A.
  EXPECT_EQ(text.substr(0, 18), u"5AAF0B1F173B3AE703");
  // "Ab" then zeros up to the machine name's place.
  EXPECT_EQ(text.substr(18, 8), u"41006200");
  EXPECT_EQ(text.substr(26, 76), std::u16string(76, u'0'));
  EXPECT_EQ(text.substr(102, 8), u"50004300");
  EXPECT_EQ(text.substr(110, 56), std::u16string(56, u'0'));
  EXPECT_EQ(text.substr(166), u".vrf");
}

TEST(JobInfoFileName, UserNameKeepsItsEndMachineNameItsStart) {
  CJobInfoFileName name;
  const std::u16string user = u"DOMAIN\\abcdefghijklmnopq";  // 24 characters
  const std::u16string user25 = u"X" + user;
  const std::u16string machine = u"\\\\WORKSTATION-0123456789ABCDEF";  // 30 characters
  ASSERT_EQ(user25.size(), 25u);
  ASSERT_EQ(machine.size(), 30u);
  name.SetJobInfo(Job(2024, 1, 2, 3, 4, 5, 6, user25.c_str(), machine.c_str()));
  // Of 25 characters the first five go, which leaves 20 and room for the terminator in 21 units.
  // The machine name is cut at the other end, to 15 characters.
  EXPECT_EQ(Field(name.Record(), JobInfoRecord::kUserOffset, 21), user25.substr(5));  // characters 6 to 25
  EXPECT_EQ(Field(name.Record(), JobInfoRecord::kMachineOffset, 16), machine.substr(0, 15));
  // The terminators are in place.
  EXPECT_EQ(name.Record().bytes[JobInfoRecord::kUserOffset + 40], 0);
  EXPECT_EQ(name.Record().bytes[JobInfoRecord::kMachineOffset + 30], 0);

  // 20 characters and fewer stay whole; null names count as empty.
  const std::u16string user20 = user25.substr(5);
  name.SetJobInfo(Job(2024, 1, 2, 3, 4, 5, 6, user20.c_str(), nullptr));
  EXPECT_EQ(Field(name.Record(), JobInfoRecord::kUserOffset, 21), user20);
  EXPECT_EQ(Field(name.Record(), JobInfoRecord::kMachineOffset, 16), u"");
  name.SetJobInfo(Job(2024, 1, 2, 3, 4, 5, 6, nullptr, u"M"));
  EXPECT_EQ(Field(name.Record(), JobInfoRecord::kUserOffset, 21), u"");
  // A new job replaces every byte of the old record.
  std::u16string text;
  ASSERT_EQ(name.GetFileName(text), S_OK);
  // The previous jobs filled the user field, so 84 zeros show that nothing of them is left.
  EXPECT_EQ(text.substr(18, 84), std::u16string(84, u'0'));
}

TEST(JobInfoFileName, SameJobSameNameThroughTheSpooler) {
  plat::spooler::DriverSpec spec;
  spec.name = u"QV Driver";
  spec.driver_file = u"qvui.dll";
  ASSERT_TRUE(plat::spooler::InstallDriver(spec));
  plat::spooler::PrinterSpec printer;
  printer.name = u"QV Printer";
  printer.driver = u"QV Driver";
  ASSERT_TRUE(plat::spooler::AddPrinter(printer));
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.user_name = u"alice";
  plat::SetSystemProfile(profile);
  SYSTEMTIME when{};
  when.wYear = 2025;
  when.wMonth = 6;
  when.wDay = 30;
  when.wHour = 12;
  when.wMinute = 34;
  when.wSecond = 56;
  when.wMilliseconds = 789;
  // Must be set before the document starts, because the submission time becomes part of the name.
  plat::SetFixedClock(when);

  std::u16string name = u"QV Printer";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  std::u16string doc = u"report";
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  const DWORD job_id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(job_id, 0u);

  std::u16string names[2];
  for (std::u16string& n : names) {
    // The job is loaded afresh for each name, so equal names can come only from the job's own
    // data.
    JobInfoHolder holder(h, job_id, 1);
    ASSERT_TRUE(holder.Load());
    CJobInfoFileName file_name;
    file_name.SetJobInfo(*holder.As<JOB_INFO_1W>());
    ASSERT_EQ(file_name.GetFileName(n), S_OK);
  }
  EXPECT_EQ(names[0], names[1]);
  // 2025 is 07E9, written E907, and 789 is 0315, written 1503.
  EXPECT_EQ(names[0].substr(0, 18), u"E907061E0C22381503");
  EXPECT_EQ(names[0].substr(18, 20), u"61006C00690063006500");  // "alice"
  EXPECT_TRUE(EndDocPrinter(h));
  ClosePrinter(h);
}

}  // namespace
}  // namespace Qvpf
