/*
 * Checks printer writes, raw jobs, driver paths, file wrappers and the temporary key prefix
 * against the platform layer's own spooler and file system. Install puts a driver and a printer in
 * place and starts a job; the tests then call the output functions and compare their results with
 * what the spooler recorded. Calls and both handles are of use only after Install, so tests that
 * need no printer leave it out.
 */
#include "render/core/rm_output.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "rm_test_util.h"
#include "support/description_test_util.h"
#include "support/installed_manager_util.h"

namespace {

class RmOutputTest : public testing::Test {
 protected:
  void SetUp() override { RmCreateLocks(); }
  void TearDown() override {
    // Both handles stay null in tests that never call Install, so each is checked before it is
    // closed.
    if (job_) ClosePrinter(job_);
    if (printer_) ClosePrinter(printer_);
  }
  // A printer of a driver whose driver file is `driver_file`, with a job
  // started on `job_`.
  void Install(const std::u16string& driver_file = u"qvrender.dll") {
    plat::spooler::DriverSpec spec;
    spec.name = u"Out Driver";
    spec.driver_file = driver_file;
    ASSERT_TRUE(plat::spooler::InstallDriver(spec));
    plat::spooler::PrinterSpec p;
    p.name = u"Out Printer";
    p.driver = spec.name;
    ASSERT_TRUE(plat::spooler::AddPrinter(p));
    printer_ = qvtest::OpenFullAccess(p.name);
    // OpenPrinterW takes a non-const string, hence the writable copy of the name.
    std::u16string name = p.name;
    ASSERT_TRUE(OpenPrinterW(name.data(), &job_, nullptr));
    WCHAR document[] = u"doc";
    DOC_INFO_1W doc{document, nullptr, nullptr};
    ASSERT_NE(StartDocPrinterW(job_, 1, reinterpret_cast<BYTE*>(&doc)), 0u);
  }
  // Takes the newest job and returns the byte count of each write it received. back() needs at
  // least one job, so Install comes first.
  static std::vector<DWORD> Calls() { return plat::spooler::Jobs(u"Out Printer").back().write_calls; }

  HANDLE printer_ = nullptr;
  HANDLE job_ = nullptr;
};

// 2500000 bytes go out as 1000000 + 1000000 + 500000. Exactly 1000000 adds just one call, the
// fourth, with no empty piece after it.
TEST_F(RmOutputTest, WritesGoOutInBoundedPieces) {
  Install();
  const std::vector<BYTE> data(2500000, 0x5A);
  DWORD written = 7;
  EXPECT_TRUE(RmWritePrinter(job_, data.data(), 2500000, &written));
  EXPECT_EQ(written, 2500000u);
  EXPECT_EQ(Calls(), (std::vector<DWORD>{1000000, 1000000, 500000}));
  EXPECT_TRUE(RmWritePrinter(job_, data.data(), 1000000, &written));
  EXPECT_EQ(Calls().size(), 4u);
  // A null buffer is fine for zero bytes and sets the count to 0. With a length of 5 the call
  // fails and leaves the count alone, so the 7 survives.
  EXPECT_TRUE(RmWritePrinter(job_, nullptr, 0, &written));
  EXPECT_EQ(written, 0u);
  written = 7;
  EXPECT_FALSE(RmWritePrinter(job_, nullptr, 5, &written));
  EXPECT_EQ(written, 7u);
}

TEST_F(RmOutputTest, ShortOrFailedPieces) {
  const std::vector<BYTE> data(2500000, 1);
  const struct {
    // Counts from 1. It is also the expected number of calls, because writing stops at the piece
    // that falls short or fails.
    std::size_t call;
    std::optional<DWORD> short_count;  // none: the call fails
    BOOL result;
    // Two full pieces and a short last one give 1000000 + 1000000 + 400000 = 2400000. Failed calls
    // report 0, even when earlier pieces went out.
    DWORD written;
  } cases[] = {
      {2, 999999, FALSE, 0},        // a short middle piece fails the call
      {1, std::nullopt, FALSE, 0},  // a failed first piece
      {3, 400000, TRUE, 2400000},   // a short last piece: its count
      {3, std::nullopt, FALSE, 0},  // a failed last piece
  };
  for (const auto& c : cases) {
    TearDown();
    // The handles were just closed; clearing them keeps a later TearDown from closing them again
    // if Install stops early.
    printer_ = job_ = nullptr;
    plat::ResetAll();
    Install();
    plat::spooler::FailWriteCall(u"Out Printer", c.call, c.short_count);
    DWORD written = 7;
    EXPECT_EQ(RmWritePrinter(job_, data.data(), 2500000, &written), c.result) << c.call;
    EXPECT_EQ(written, c.written) << c.call;
    EXPECT_EQ(Calls().size(), c.call) << c.call;
  }
}

TEST_F(RmOutputTest, RawJobOnTheSamePrinter) {
  Install();
  EXPECT_EQ(RmOpenRawPrinterJob(nullptr, nullptr, u"x", nullptr), nullptr);
  HANDLE raw = RmOpenRawPrinterJob(printer_, nullptr, u"Form job", nullptr);
  ASSERT_NE(raw, nullptr);
  EXPECT_NE(raw, printer_);
  DWORD written = 0;
  EXPECT_TRUE(RmWritePrinter(raw, "abc", 3, &written));
  EndPagePrinter(raw);
  EndDocPrinter(raw);
  ClosePrinter(raw);
  const auto jobs = plat::spooler::Jobs(u"Out Printer");
  // The first entry is the job that Install started, the second the raw one, which has a handle of
  // its own to close.
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].document, u"Form job");
  EXPECT_EQ(jobs[1].datatype, u"RAW");
  EXPECT_EQ(std::string(jobs[1].bytes.begin(), jobs[1].bytes.end()), "abc");
}

TEST_F(RmOutputTest, DriverFolderAndModulePaths) {
  Install(u"UNIDRV.DLL");
  WCHAR* folder = RmGetDriverFolder(printer_);
  ASSERT_NE(folder, nullptr);
  // The folder ends in a backslash, so a file name can be appended directly. The caller releases
  // the string with RmFree.
  EXPECT_EQ(std::u16string(folder), plat::spooler::DriverFolder() + u"\\");
  RmFree(folder);
  qvtest::FakePluginPdev plugin;
  plugin.keywords["*RMMMRDLL:"] = "qvmmr.dll";
  RmPDEV pdev = qvtest::MakePdev(&plugin);
  WCHAR* path = RmGetModuleDllPath(&pdev, printer_, 5);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::u16string(path), plat::spooler::DriverFolder() + u"\\qvmmr.dll");
  RmFree(path);
  // The plugin defines a keyword for module 5 only, so module 1 yields no path.
  EXPECT_EQ(RmGetModuleDllPath(&pdev, printer_, 1), nullptr);
  PRINTER_INFO_5W* info = RmGetPrinterInfo5(printer_);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::u16string(info->pPortName), u"USB001:");
  RmFree(info);
  EXPECT_EQ(RmGetPrinterInfo5(nullptr), nullptr);
}

TEST_F(RmOutputTest, DriverPathWithoutDll) {
  Install(u"unidrv.drv");
  EXPECT_EQ(RmGetDriverFolder(printer_), nullptr);
}

TEST_F(RmOutputTest, FilesAndTemporaryNames) {
  WCHAR name[MAX_PATH] = {};
  ASSERT_EQ(RmMakeTempFileName(name), 1);
  const std::u16string made(name);
  EXPECT_NE(made.find(u"\\QVP"), std::u16string::npos);
  EXPECT_NE(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);  // reserved on disk
  EXPECT_EQ(RmMakeTempFileName(nullptr), 0);

  // The reserved file already exists, so it has to be opened in a mode that accepts and replaces
  // it.
  HANDLE file = RmCreateFile(name, kRmFileCreateAlways);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD done = 7;
  EXPECT_TRUE(RmWriteFile(file, "hello", 5, &done));
  EXPECT_EQ(done, 5u);
  EXPECT_TRUE(RmWriteFile(file, nullptr, 0, &done));
  EXPECT_FALSE(RmWriteFile(file, nullptr, 3, &done));
  // Still 5: neither the empty write nor the refused one moved the position.
  EXPECT_EQ(RmSeekFile(file), 5);
  CloseHandle(file);
  file = RmCreateFile(name, kRmFileReadOnly);
  char buffer[8] = {};
  // Asking for 8 bytes of a 5-byte file succeeds, and the count tells how many are valid.
  EXPECT_TRUE(RmReadFile(file, buffer, 8, &done));
  EXPECT_EQ(std::string(buffer, done), "hello");
  EXPECT_FALSE(RmWriteFile(file, "x", 1, &done));
  // Unlike the refused null buffer of RmWritePrinter, a failed file write resets the count.
  EXPECT_EQ(done, 0u);
  CloseHandle(file);
  EXPECT_EQ(RmCreateFile(nullptr, 0), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(RmReadFile(INVALID_HANDLE_VALUE, buffer, 1, &done));
  EXPECT_EQ(RmSeekFile(INVALID_HANDLE_VALUE), -1);
}

TEST_F(RmOutputTest, TemporaryKeyPrefix) {
  WCHAR prefix[kRmTempKeyPrefixSize] = {};
  RmGetTempKeyPrefix(prefix, kRmTempKeyPrefixSize);
  // The prefix is set without a PDEV and so is shared; its default can be checked only before the
  // first successful set.
  EXPECT_EQ(std::u16string(prefix), u"Software\\Velmora\\Print Driver Data\\");
  EXPECT_FALSE(RmSetTempKeyPrefix(std::u16string(128, u'k').c_str()));
  EXPECT_TRUE(RmSetTempKeyPrefix(u"Software\\QV\\Job\\"));
  RmGetTempKeyPrefix(prefix, kRmTempKeyPrefixSize);
  EXPECT_EQ(std::u16string(prefix), u"Software\\QV\\Job\\");
  RmPDEV pdev = qvtest::MakePdev(nullptr);
  WCHAR job[kRmTempKeyPrefixSize];
  EXPECT_FALSE(RmMakeJobTempKeyPrefix(&pdev, job));  // no printer: no key
}

}  // namespace
