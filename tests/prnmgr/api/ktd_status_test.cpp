// Status tables, job tables, the job cancel and the character sets: on the
// fixture printer behind snmpd, and on printers that differ from it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api_test_util.h"
#include "prnmgr/api/ktd_api.h"

namespace {

using namespace prnmgr_test;

// The index at the end is 101, then the length 3, then the character codes 97 98 99, which spell
// "abc". There is no leading dot, as FixturePrinter takes its names that way; the snmpget call
// adds one.
constexpr const char* kCancelCell = "1.3.6.1.4.1.32473.8.76.3.2.1.1.101.3.97.98.99";

// Zero padding keeps missing parts visible: a time without a day prints as "2024-05-00" and not as
// a shorter text.
std::string Date(const KTDDateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minutes,
                t.seconds);
  return text;
}

// True when every byte after the text's end up to the field's end is zero.
template <std::size_t N>
bool ZeroTail(const char (&field)[N]) {
  // strnlen stops at N, so a field filled to its last byte has no tail and passes. The text itself
  // has to be compared separately.
  std::size_t n = strnlen(field, N);
  for (std::size_t i = n; i < N; ++i)
    if (field[i] != 0) return false;
  return true;
}

// These tests share the snmpd printer and compare with its fixture data. Tests that change the
// printer's objects belong in KtdStatusVariant, which has a printer for each test.
class KtdStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    QV_REQUIRE_PRINTER();
    ASSERT_EQ(KTDInitDevice(context, "127.0.0.1", 1, 2000, 1), 0);
  }
  Context context;
};

TEST_F(KtdStatus, StorageAndDevices) {
  KTDStorageInfo storage;
  // The KTDGetNumberOf calls read the table from the printer, and the record calls then serve what
  // was read. Without such a read there is no record 0, hence the same -11 as for an index out of
  // range.
  EXPECT_EQ(KTDGetStorageInfo(context, 0, &storage), -11);  // before the first read
  std::int32_t count = -1;
  ASSERT_EQ(KTDGetNumberOfStorageInfo(context, &count), 0);
  ASSERT_EQ(count, 3);
  struct Storage {
    std::int32_t type, units, size;
    const char* description;
  } storages[] = {{2, 1024, 524288, "Main memory"}, {4, 4096, 2097152, "Job storage"}, {0, 512, 8192, "Font storage"}};
  for (int i = 0; i < 3; ++i) {
    // Without this fill, ZeroTail could pass on bytes that happened to be zero before the call.
    std::memset(&storage, 0x5A, sizeof storage);
    ASSERT_EQ(KTDGetStorageInfo(context, i, &storage), 0);
    EXPECT_EQ(storage.type, storages[i].type) << i;
    EXPECT_EQ(storage.allocation_units, storages[i].units);
    EXPECT_EQ(storage.size, storages[i].size);
    EXPECT_EQ(Text(storage.description), storages[i].description);
    EXPECT_TRUE(ZeroTail(storage.description));
  }
  // With three records the valid indexes are 0 to 2. One past the end and -1 both give -11,
  // whereas a null record is an argument error with its own code, -2.
  EXPECT_EQ(KTDGetStorageInfo(context, 3, &storage), -11);
  EXPECT_EQ(KTDGetStorageInfo(context, -1, &storage), -11);
  EXPECT_EQ(KTDGetStorageInfo(context, 0, nullptr), -2);

  ASSERT_EQ(KTDGetNumberOfDeviceInfo(context, &count), 0);
  ASSERT_EQ(count, 8);
  struct Device {
    std::int32_t type, status;
    const char* description;
  } devices[] = {{5, 2, "Lumora R4405 Printer"},
                 {3, 2, "Printer Controller v1.20.3 - Processor"},
                 {6, 2, "Hard Disk 320GB"},
                 {102, 2, "Color Scanner"},
                 {103, 2, "Copier"},
                 {104, 2, "FAX Unit"},
                 {152, 5, "SIP FAX Line"},
                 {201, 3, "Booklet Finisher"}};
  for (int i = 0; i < 8; ++i) {
    KTDDeviceInfo device;
    ASSERT_EQ(KTDGetDeviceInfo(context, i, &device), 0);
    EXPECT_EQ(device.type, devices[i].type) << i;
    EXPECT_EQ(device.status, devices[i].status) << i;
    EXPECT_EQ(Text(device.description), devices[i].description);
  }
}

TEST_F(KtdStatus, PrinterTraysTonersAndAlerts) {
  KTDPrinterInfo printer;
  // The fill makes sure that the zero bytes of the error state are written by the call.
  std::memset(&printer, 0x5A, sizeof printer);
  ASSERT_EQ(KTDGetPrinterInfo(context, &printer), 0);
  EXPECT_EQ(printer.status, 3);
  EXPECT_EQ(Hex(Bytes(printer.error_state, printer.error_state + 4)), "00 80 00 00");

  std::int32_t count = -1;
  ASSERT_EQ(KTDGetNumberOfInputTrayInfo(context, &count), 0);
  ASSERT_EQ(count, 2);
  KTDInputTrayInfo tray;
  ASSERT_EQ(KTDGetInputTrayInfo(context, 0, &tray), 0);
  EXPECT_EQ(tray.type, 4);
  EXPECT_EQ(tray.dim_unit, 4);
  EXPECT_EQ(tray.dim_feed_declared, 297000);
  EXPECT_EQ(tray.dim_xfeed_declared, 210000);
  EXPECT_EQ(tray.dim_feed_chosen, 297000);
  EXPECT_EQ(tray.dim_xfeed_chosen, 210000);
  EXPECT_EQ(tray.capacity_unit, 8);
  EXPECT_EQ(tray.max_capacity, 500);
  EXPECT_EQ(tray.current_level, 350);
  EXPECT_EQ(tray.status, 0);
  EXPECT_EQ(Text(tray.media_name), "A4");
  EXPECT_EQ(Text(tray.name), "Cassette 1");
  EXPECT_EQ(Text(tray.description), "Standard paper cassette");
  EXPECT_EQ(Text(tray.media_type), "plain");
  EXPECT_EQ(Text(tray.media_color), "white");

  ASSERT_EQ(KTDGetNumberOfInputTrayInfoEx(context, &count), 0);
  ASSERT_EQ(count, 2);
  KTDInputTrayInfoEx ex;
  // The reserved bytes would read 5A if the call left them alone, so the zeros checked below prove
  // that it clears them.
  std::memset(&ex, 0x5A, sizeof ex);
  ASSERT_EQ(KTDGetInputTrayInfoEx(context, 1, &ex), 0);
  EXPECT_EQ(Text(ex.tray.name), "MP Tray");
  EXPECT_EQ(ex.maker_value, 7);
  EXPECT_EQ(Hex(Bytes(ex.reserved, ex.reserved + 8)), "00 00 00 00 00 00 00 00");

  ASSERT_EQ(KTDGetNumberOfOutputTrayInfo(context, &count), 0);
  ASSERT_EQ(count, 2);
  KTDOutputTrayInfo output;
  ASSERT_EQ(KTDGetOutputTrayInfo(context, 1, &output), 0);
  EXPECT_EQ(output.type, 4);
  EXPECT_EQ(output.status, 0);
  EXPECT_EQ(Text(output.name), "Face-up tray");
  EXPECT_EQ(Text(output.description), "Side output tray");

  // Three toners and a waste-toner box: three supplies.
  ASSERT_EQ(KTDGetNumberOfTonerInfo(context, &count), 0);
  ASSERT_EQ(count, 3);
  const char* toners[] = {"Black toner", "Cyan toner", "Magenta toner"};
  // Levels are compared by position with the names above, so this also checks that each level
  // stays with its own toner.
  const std::int32_t levels[] = {60, 35, 5};
  for (int i = 0; i < 3; ++i) {
    KTDTonerInfo toner;
    ASSERT_EQ(KTDGetTonerInfo(context, i, &toner), 0);
    EXPECT_EQ(Text(toner.description), toners[i]);
    EXPECT_EQ(toner.supply_unit, 13);
    EXPECT_EQ(toner.max_capacity, 100);
    EXPECT_EQ(toner.level, levels[i]);
  }

  ASSERT_EQ(KTDGetNumberOfAlertInfo(context, &count), 0);
  ASSERT_EQ(count, 2);
  KTDAlertInfo alert;
  ASSERT_EQ(KTDGetAlertInfo(context, 1, &alert), 0);
  EXPECT_EQ(alert.severity_level, 3);
  EXPECT_EQ(alert.group, 8);
  EXPECT_EQ(alert.group_index, 3);
  EXPECT_EQ(alert.location, 1301);
  EXPECT_EQ(alert.code, 808);
  EXPECT_EQ(Text(alert.description), "Cassette 3 is missing");
}

TEST_F(KtdStatus, JobsAndCharacterSets) {
  std::int32_t value = -1;
  ASSERT_EQ(KTDGetCharSet(context, 0, &value), 0);
  EXPECT_EQ(value, 106);
  // The value is reset so that the second call has to write 106 itself and cannot pass on the
  // first call's result.
  value = -1;
  ASSERT_EQ(KTDGetCharSet(context, 1, &value), 0);
  EXPECT_EQ(value, 106);

  std::int32_t count = -1;
  // Kind 0 takes every job. Its count of 3 is the sum of the other two kinds read further down, 2
  // and 1.
  ASSERT_EQ(KTDGetNumberOfJobInfo(context, 0, &count), 0);
  ASSERT_EQ(count, 3);
  KTDJobInfo job;
  std::memset(&job, 0x5A, sizeof job);
  ASSERT_EQ(KTDGetJobInfo(context, 0, &job), 0);
  EXPECT_EQ(job.type, 1);
  EXPECT_EQ(job.value_9, 3);
  EXPECT_EQ(job.value_10, -1);
  EXPECT_EQ(job.value_16_5, 12u);
  EXPECT_EQ(job.value_16_6, 1u);
  // The job row holds only a number for this text. The words come from a second table, looked up
  // with that number and the character set.
  EXPECT_EQ(Text(job.text_6_5), "Print");
  EXPECT_EQ(Text(job.text_6_6), "Guest");
  EXPECT_EQ(Text(job.text_10_7), "Completed");
  EXPECT_EQ(Text(job.job_id), "abc");
  EXPECT_TRUE(ZeroTail(job.job_id));
  EXPECT_EQ(Text(job.text_6_3), "report.pdf");
  // 07 E8 05 01 00 00 07 00: the zero octets do not end the decoding.
  EXPECT_EQ(Date(job.time_10_10), "2024-05-01 00:00:07");
  EXPECT_EQ(Date(job.time_16_4), "2024-05-01 00:00:05");
  EXPECT_EQ(Date(job.time_16_7), "2024-05-01 00:01:30");

  ASSERT_EQ(KTDGetJobInfo(context, 2, &job), 0);
  // The index holds the eleven characters LONGJOBID01, of which the record keeps the first eight.
  EXPECT_EQ(Text(job.job_id), "LONGJOBI");  // at most 8 characters
  EXPECT_EQ(job.type, 12);
  // 4000000000 is above 2147483647, the largest signed 32-bit value, so this field has to stay
  // unsigned.
  EXPECT_EQ(job.value_16_5, 4000000000u);
  EXPECT_EQ(Text(job.text_10_7), "Waiting");
  // The octets that the printer does not send count as zero, so the day and the time of day are 0
  // while year and month are kept.
  EXPECT_EQ(Date(job.time_16_7), "2024-05-00 00:00:00");  // three octets only
  EXPECT_EQ(KTDGetJobInfo(context, 3, &job), -11);

  // Kind 1: the jobs whose value 9 is not 17; kind 2 those whose it is.
  ASSERT_EQ(KTDGetNumberOfJobInfo(context, 1, &count), 0);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(KTDGetNumberOfJobInfo(context, 2, &count), 0);
  ASSERT_EQ(count, 1);
  // Each count call replaces the job list, and indexes refer to the latest one. This job is record
  // 1 when all kinds are read and record 0 here.
  ASSERT_EQ(KTDGetJobInfo(context, 0, &job), 0);
  EXPECT_EQ(Text(job.job_id), "J0000012");
  EXPECT_EQ(job.value_9, 17);
  EXPECT_EQ(Text(job.text_6_6), "Administrator");
  EXPECT_EQ(Date(job.time_10_10), "2024-05-01 09:30:00");
}

TEST_F(KtdStatus, CancelJobSetsTheCancelCellThatSnmpgetReadsBack) {
  auto Cell = [] {
    int status = -1;
    std::vector<ToolValue> values = ParseToolOutput(
        RunNetSnmpTool("snmpget", {"-v1", "-c", "public", "127.0.0.1:161", std::string(".") + kCancelCell}, &status));
    EXPECT_EQ(status, 0);
    return values.size() == 1 ? values[0].value : std::string("<none>");
  };
  // The starting value is checked first; otherwise 1414 after the cancel would not show that the
  // cancel wrote it.
  EXPECT_EQ(Cell(), "0");
  ASSERT_EQ(KTDCancelJob(context, "abc"), 0);
  EXPECT_EQ(Cell(), "1414");
  // A job the printer does not have: its refusal.
  EXPECT_EQ(KTDCancelJob(context, "nope"), -7);
  // An identifier of 101 characters gets the argument error -2, not the -7 that stands for the
  // printer's refusal.
  EXPECT_EQ(KTDCancelJob(context, std::string(101, 'j').c_str()), -2);
}

// Each test gets a FixturePrinter of its own, so it can add and erase objects, stop the printer
// and look at the requests it received, without touching the snmpd printer of the tests above.
class KtdStatusVariant : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << "no network of the test's own: " << reason;
    printer = std::make_unique<FixturePrinter>("127.0.0.2");
    ASSERT_TRUE(printer->ok()) << printer->error();
    ASSERT_EQ(KTDInitDevice(context, "127.0.0.2", 1, 500, 0), 0);
    // The requests of the attach are dropped here. Tests that count requests, such as the one that
    // expects a single set, rely on starting from zero.
    printer->ClearRequests();
  }
  // Adds row 1.n to the standard input table: 3 in each number column and "Tray n" in each text
  // column. The maker's own column gets no row, which is what the position test needs.
  void AddTray(int n) {
    std::string row = ".1." + std::to_string(n);
    for (int column : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11})
      printer->Put("1.3.6.1.2.1.43.8.2.1." + std::to_string(column) + row, "integer", "3");
    for (int column : {12, 13, 18, 21, 22})
      printer->Put("1.3.6.1.2.1.43.8.2.1." + std::to_string(column) + row, "string", "Tray " + std::to_string(n));
  }
  // Reads from the list of the last KTDGetNumberOfInputTrayInfoEx call, so that call has to come
  // first.
  std::int32_t MakerValue(int n) {
    KTDInputTrayInfoEx ex{};
    EXPECT_EQ(KTDGetInputTrayInfoEx(context, n, &ex), 0);
    return ex.maker_value;
  }

  // Held by pointer so that a test can destroy the printer midway and see what a silent one does.
  std::unique_ptr<FixturePrinter> printer;
  Context context;
};

TEST_F(KtdStatusVariant, MakerTrayValuesMatchTheTraysByPosition) {
  AddTray(3);
  std::int32_t count = -1;
  ASSERT_EQ(KTDGetNumberOfInputTrayInfoEx(context, &count), 0);
  ASSERT_EQ(count, 3);
  // Values are paired by order: the first maker row goes to the first tray, the second to the
  // second. The third tray has no partner and gets -1.
  EXPECT_EQ(MakerValue(0), 1);
  EXPECT_EQ(MakerValue(1), 7);
  EXPECT_EQ(MakerValue(2), -1);  // the maker's column has two rows

  printer->EraseSubtree("1.3.6.1.4.1.32473.2.9999.43");
  // The records still hold the earlier read, so the table has to be counted again before the
  // erased column shows up as -1.
  ASSERT_EQ(KTDGetNumberOfInputTrayInfoEx(context, &count), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MakerValue(i), -1);

  // With no input table the plain call succeeds with a count of 0, but the Ex call fails with -1.
  printer->EraseSubtree("1.3.6.1.2.1.43.8");
  ASSERT_EQ(KTDGetNumberOfInputTrayInfo(context, &count), 0);
  EXPECT_EQ(count, 0);
  // 99 is a marker: after the failure it must still be there, since a failed call leaves the
  // caller's count alone.
  count = 99;
  EXPECT_EQ(KTDGetNumberOfInputTrayInfoEx(context, &count), -1);
  EXPECT_EQ(count, 99);
}

TEST_F(KtdStatusVariant, TheLastPrinterRowAndAFailedReadLeaveTheirMarks) {
  // This adds a second printer row. The record has room for one, and the last row read wins, so
  // status 4 and error state 01 replace the values of row 1.
  printer->Put("1.3.6.1.2.1.25.3.5.1.1.2", "integer", "4");
  printer->Put("1.3.6.1.2.1.25.3.5.1.2.2", "octet", "01");
  KTDPrinterInfo info{};
  ASSERT_EQ(KTDGetPrinterInfo(context, &info), 0);
  EXPECT_EQ(info.status, 4);
  // The row's single octet lands in the first byte, and the other three bytes are zero.
  EXPECT_EQ(Hex(Bytes(info.error_state, info.error_state + 4)), "01 00 00 00");

  // This successful read matters to the end of the test: it fills the list with three toners, so
  // the final -11 shows that the failed read emptied it.
  std::int32_t count = -1;
  ASSERT_EQ(KTDGetNumberOfTonerInfo(context, &count), 0);
  ASSERT_EQ(count, 3);
  // A printer that stops answering: the read fails with the core's code, is
  // logged and leaves the list empty.
  KtdLog log;
  printer.reset();
  count = 42;
  int code = KTDGetNumberOfTonerInfo(context, &count);
  // The exact code is left open. It has to be negative and differ from -2, so that an argument
  // error cannot pass for a failed read.
  EXPECT_LT(code, 0);
  EXPECT_NE(code, -2);
  EXPECT_EQ(count, 42);
  EXPECT_TRUE(log.Has("pGetData->get_data()")) << ::testing::PrintToString(log.lines());
  KTDTonerInfo toner;
  EXPECT_EQ(KTDGetTonerInfo(context, 0, &toner), -11);
}

TEST_F(KtdStatusVariant, TextLookupsUseTheMakersCharacterSet) {
  std::int32_t count = -1;
  ASSERT_EQ(KTDGetNumberOfJobInfo(context, 0, &count), 0);
  std::vector<std::string> lookups;
  // Keeps the requests that ask for one object in the maker's text table and skips the reads of
  // the job columns.
  for (const SeenMessage& m : printer->requests())
    if (m.oids.size() == 1 && m.oids[0].rfind("1.3.6.1.4.1.32473.8.51.5.1.1.4.", 0) == 0) lookups.push_back(m.oids[0]);
  // Three jobs with three looked-up texts each make nine requests. A text is asked for again even
  // if an earlier job used the same one.
  ASSERT_EQ(lookups.size(), 9u);
  for (const std::string& oid : lookups) EXPECT_EQ(oid.substr(oid.size() - 4), ".106") << oid;
  // The name ends in three parts: 101 is the first sub-identifier of the job's index, 1 the text
  // number from the job row and 106 the character set.
  EXPECT_EQ(lookups[0], "1.3.6.1.4.1.32473.8.51.5.1.1.4.101.1.106");

  // The character set is read once per attach.
  printer->ClearRequests();
  // The second read runs under the same attach, so the requests seen below are its own and must
  // not include the character set.
  ASSERT_EQ(KTDGetNumberOfJobInfo(context, 0, &count), 0);
  for (const SeenMessage& m : printer->requests())
    EXPECT_NE(m.oids[0], "1.3.6.1.4.1.32473.8.51.3.1.1.1") << "the character set was read again";
}

TEST_F(KtdStatusVariant, WithoutTheMakersCharacterSetTheLookupsUseZero) {
  // The erase comes after the attach in SetUp and still takes effect, because the character set is
  // read when it is first needed. It therefore has to happen before the first job count.
  printer->EraseSubtree("1.3.6.1.4.1.32473.8.51.3");
  // The texts are stored again under names ending in .0, with contents that give their number.
  // "text 1" in the record thus proves which name was asked for.
  for (int t : {1, 2, 11, 12, 21, 22, 23})
    printer->Put("1.3.6.1.4.1.32473.8.51.5.1.1.4.101." + std::to_string(t) + ".0", "string",
                 "text " + std::to_string(t));
  std::int32_t count = -1;
  ASSERT_EQ(KTDGetNumberOfJobInfo(context, 0, &count), 0);
  ASSERT_EQ(count, 3);
  KTDJobInfo job{};
  ASSERT_EQ(KTDGetJobInfo(context, 0, &job), 0);
  EXPECT_EQ(Text(job.text_6_5), "text 1");
  // -5 is neither 0 nor 106, so the 0 expected below must have been written by the call.
  std::int32_t set = -5;
  ASSERT_EQ(KTDGetCharSet(context, 1, &set), 0);
  EXPECT_EQ(set, 0);
}

TEST_F(KtdStatusVariant, AJobIndexThatIsNoTextEndsTheRead) {
  // The third job's identifier with a sub-identifier of no octet.
  const std::string good = "101.11.76.79.78.71.74.79.66.73.68.48.49";
  // 300 takes the place of 79, the letter O. An octet ends at 255, so this cannot be a character.
  // The length 11 is unchanged, which keeps the row behind the two others, so they are read first.
  const std::string bad = "101.11.76.300.78.71.74.79.66.73.68.48.49";
  // The row has to move in all twelve columns, or the job would be left with some cells under the
  // old index and some under the new one.
  for (const char* column : {"6.1.1.3", "6.1.1.4", "6.1.1.5", "6.1.1.6", "6.1.1.9", "6.1.1.10", "10.1.1.7", "10.1.1.10",
                             "16.1.1.4", "16.1.1.5", "16.1.1.6", "16.1.1.7"}) {
    std::string from = std::string("1.3.6.1.4.1.32473.8.59.") + column + "." + good;
    std::string type =
        std::string(column) == "6.1.1.3"                                                     ? "string"
        : std::string(column) == "6.1.1.4"                                                   ? "objectid"
        : std::string(column).rfind("16.1.1.5", 0) == 0 || std::string(column) == "16.1.1.6" ? "gauge"
        : std::string(column) == "10.1.1.10" || std::string(column) == "16.1.1.4" || std::string(column) == "16.1.1.7"
            ? "octet"
            : "integer";
    // The value is fetched before the erase, as it is gone from the printer afterwards.
    std::string value = printer->Value(from);
    printer->Erase(from);
    printer->Put(std::string("1.3.6.1.4.1.32473.8.59.") + column + "." + bad, type, value);
  }
  std::int32_t count = 77;
  EXPECT_EQ(KTDGetNumberOfJobInfo(context, 0, &count), -401);
  // The marker 77 survives although two records were read: after a failed count call the caller
  // cannot learn from the count how many there are.
  EXPECT_EQ(count, 77);
  // The rows before it stay.
  KTDJobInfo job{};
  ASSERT_EQ(KTDGetJobInfo(context, 1, &job), 0);
  EXPECT_EQ(Text(job.job_id), "J0000012");
  EXPECT_EQ(KTDGetJobInfo(context, 2, &job), -11);
}

// A printer without some optional columns of its input table: those fields
// are -1 or empty in every record, the others hold their own columns'
// values (not their neighbours').
TEST_F(KtdStatusVariant, AbsentInputColumnsAreMinusOneAndEmpty) {
  // These are the same six columns that the partial snmpd printer lacks. Here they are erased
  // after the attach and before the first read of the table.
  for (int column : {6, 7, 11, 18, 21, 22}) printer->EraseSubtree("1.3.6.1.2.1.43.8.2.1." + std::to_string(column));
  std::int32_t count = -1;
  ASSERT_EQ(KTDGetNumberOfInputTrayInfo(context, &count), 0);
  ASSERT_EQ(count, 2);
  for (int i = 0; i < 2; ++i) {
    KTDInputTrayInfo tray;
    std::memset(&tray, 0x5A, sizeof tray);
    ASSERT_EQ(KTDGetInputTrayInfo(context, i, &tray), 0);
    EXPECT_EQ(tray.dim_feed_chosen, -1) << i;
    EXPECT_EQ(tray.dim_xfeed_chosen, -1) << i;
    EXPECT_EQ(tray.status, -1) << i;
    EXPECT_EQ(Text(tray.description), "") << i;
    EXPECT_EQ(Text(tray.media_type), "") << i;
    EXPECT_EQ(Text(tray.media_color), "") << i;
    // For an empty text the tail is the whole field, so this asks for every byte of it to be zero.
    EXPECT_TRUE(ZeroTail(tray.media_color)) << i;
    EXPECT_EQ(tray.capacity_unit, 8) << i;
  }
  KTDInputTrayInfo first{};
  ASSERT_EQ(KTDGetInputTrayInfo(context, 0, &first), 0);
  EXPECT_EQ(first.type, 4);
  EXPECT_EQ(first.dim_xfeed_declared, 210000);
  EXPECT_EQ(first.max_capacity, 500);
  EXPECT_EQ(Text(first.name), "Cassette 1");
  // Column 12 follows the missing column 11, so a reader that shifted its columns would show the
  // wrong text here. The expected text is taken from the printer itself.
  EXPECT_EQ(Text(first.media_name), printer->Value("1.3.6.1.2.1.43.8.2.1.12.1.1"));
}

// A text the printer lacks leaves its field empty; the table is read on.
TEST_F(KtdStatusVariant, AMissingMakerTextLeavesItsFieldEmpty) {
  // Only text number 11 is removed. The second job uses another number, so its "Administrator"
  // must still be found.
  printer->Erase("1.3.6.1.4.1.32473.8.51.5.1.1.4.101.11.106");  // "Guest"
  std::int32_t count = -1;
  ASSERT_EQ(KTDGetNumberOfJobInfo(context, 0, &count), 0);
  ASSERT_EQ(count, 3);
  KTDJobInfo job{};
  ASSERT_EQ(KTDGetJobInfo(context, 0, &job), 0);
  EXPECT_EQ(Text(job.text_6_6), "");
  EXPECT_EQ(Text(job.text_6_5), "Print");
  EXPECT_EQ(Text(job.job_id), "abc");
  ASSERT_EQ(KTDGetJobInfo(context, 1, &job), 0);
  EXPECT_EQ(Text(job.text_6_6), "Administrator");

  // A printer without the column of a text number: that text stays empty in
  // every record.
  printer->EraseSubtree("1.3.6.1.4.1.32473.8.59.6.1.1.5");
  ASSERT_EQ(KTDGetNumberOfJobInfo(context, 0, &count), 0);
  ASSERT_EQ(count, 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(KTDGetJobInfo(context, i, &job), 0);
    EXPECT_EQ(Text(job.text_6_5), "") << i;
    EXPECT_FALSE(Text(job.text_10_7).empty()) << i;
  }
}

// A job row whose index has a single sub-identifier: dropping the first two
// leaves an empty identifier, and the read goes on.
TEST_F(KtdStatusVariant, AJobIndexOfOneSubIdentifierGivesAnEmptyIdentifier) {
  const char* const kPrefix = "1.3.6.1.4.1.32473.8.59.";
  struct Column {
    const char* column;
    const char* type;
    const char* value;
  } columns[] = {
      {"6.1.1.3", "string", "one.txt"}, {"6.1.1.4", "objectid", "1.3.6.1.4.1.32473.8.58.2.2"},
      {"6.1.1.5", "integer", "2"},      {"6.1.1.6", "integer", "12"},
      {"6.1.1.9", "integer", "5"},      {"6.1.1.10", "integer", "0"},
      {"10.1.1.7", "integer", "22"},    {"10.1.1.10", "octet", "07 E8 05 03"},
      {"16.1.1.4", "octet", "07 E8"},   {"16.1.1.5", "gauge", "1"},
      {"16.1.1.6", "gauge", "2"},       {"16.1.1.7", "octet", ""},
  };
  // The new row has the index 7, which sorts before the 101 of the fixture's jobs. It therefore
  // becomes record 0 and "abc" moves to record 1.
  for (const Column& c : columns) printer->Put(std::string(kPrefix) + c.column + ".7", c.type, c.value);
  // Only text number 2 is given for index 7. The row's numbers 12 and 22 have no text, and the
  // read has to succeed all the same.
  printer->Put("1.3.6.1.4.1.32473.8.51.5.1.1.4.7.2.106", "string", "Copy");
  std::int32_t count = -1;
  ASSERT_EQ(KTDGetNumberOfJobInfo(context, 0, &count), 0);
  ASSERT_EQ(count, 4);
  KTDJobInfo job;
  std::memset(&job, 0x5A, sizeof job);
  ASSERT_EQ(KTDGetJobInfo(context, 0, &job), 0);
  EXPECT_EQ(Text(job.job_id), "");
  EXPECT_TRUE(ZeroTail(job.job_id));
  EXPECT_EQ(Text(job.text_6_3), "one.txt");
  EXPECT_EQ(Text(job.text_6_5), "Copy");  // looked up with the index's first sub-identifier, 7
  EXPECT_EQ(job.type, 2);
  ASSERT_EQ(KTDGetJobInfo(context, 1, &job), 0);
  EXPECT_EQ(Text(job.job_id), "abc");
}

TEST_F(KtdStatusVariant, CancelSendsOneSetWithTheWriteCommunity) {
  ASSERT_EQ(KTDCancelJob(context, "abc"), 0);
  ASSERT_EQ(printer->requests().size(), 1u);
  // 3 is the PDU type of an SNMP SetRequest. One request in all means that the cancel does not
  // read the cell before or after.
  EXPECT_EQ(printer->requests()[0].type, 3);
  EXPECT_EQ(printer->requests()[0].community, "private");
  EXPECT_EQ(printer->requests()[0].oids, std::vector<std::string>{kCancelCell});
  EXPECT_EQ(printer->Value(kCancelCell), "1414");

  // The context's write community replaces "private" at the next attach.
  ASSERT_EQ(KTDCommandString(context, "CmdSetCommunityWrite", "public"), 0);
  ASSERT_EQ(KTDInitDevice(context, "127.0.0.2", 1, 2000, 0), 0);
  printer->ClearRequests();
  // The refusal does not disturb the check: the printer has recorded the request and its community
  // by then.
  EXPECT_EQ(KTDCancelJob(context, "J0000012"), -7);
  ASSERT_EQ(printer->requests().size(), 1u);
  EXPECT_EQ(printer->requests()[0].community, "public");
}

}  // namespace
