// A render-core PDEV with an output stream bound to a spooler job of a test
// printer, and the bytes the job received.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/spooler.h"
#include "render/core/rm_base.h"
#include "render/core/stream/rm_stream.h"
#include "rm_test_util.h"
#include "support/installed_manager_util.h"

namespace qvtest {

// Gives each test its own open job and a stream attached to it. A failed step in SetUp ends it
// early, but TearDown still runs, so it has to cope with a partly built fixture.
class StreamFixture : public testing::Test {
 protected:
  void SetUp() override {
    RmCreateLocks();
    plat::spooler::DriverSpec spec;
    spec.name = u"Stream Driver";
    spec.driver_file = u"qvrender.dll";
    ASSERT_TRUE(plat::spooler::InstallDriver(spec));
    plat::spooler::PrinterSpec p;
    p.name = kPrinter;
    p.driver = spec.name;
    p.port = u"IP_10.0.0.5";
    ASSERT_TRUE(plat::spooler::AddPrinter(p));
    // OpenPrinterW takes a non-const name, hence the copy.
    std::u16string name = kPrinter;
    ASSERT_TRUE(OpenPrinterW(name.data(), &job_, nullptr));
    WCHAR document[] = u"doc";
    DOC_INFO_1W doc{document, nullptr, nullptr};
    ASSERT_NE(StartDocPrinterW(job_, 1, reinterpret_cast<BYTE*>(&doc)), 0u);
    // The PDEV keeps a pointer to plugin_, which is a member and so lives as long as it does.
    pdev_ = MakePdev(&plugin_);
    pdev_.printer = job_;
    ASSERT_EQ(RmCreateOutputStream(&pdev_), 0);
    ASSERT_EQ(RmStreamAttachPrinter(pdev_.stream, job_), 0);
  }
  void TearDown() override {
    // The stream goes first, while the printer handle it was attached to is still open.
    RmFreeOutputStream(&pdev_);
    if (job_) ClosePrinter(job_);
  }
  // What the job holds (the buffer not flushed).
  static std::vector<BYTE> JobBytes() { return plat::spooler::Jobs(kPrinter).back().bytes; }
  // Byte count of each spooler write, in order.
  static std::vector<DWORD> Calls() { return plat::spooler::Jobs(kPrinter).back().write_calls; }
  // Flushes and returns what the job holds.
  std::vector<BYTE> Flushed() {
    // EXPECT, because ASSERT cannot be used in a function that returns a value. It fails on a
    // closed stream; use JobBytes there.
    EXPECT_EQ(RmStreamFlush(pdev_.stream), 0);
    return JobBytes();
  }
  RmOutputStream* stream() { return pdev_.stream; }

  static constexpr char16_t kPrinter[] = u"Stream Printer";
  FakePluginPdev plugin_;
  RmPDEV pdev_{};
  HANDLE job_ = nullptr;
};

// Takes ints so that hex values and characters can be mixed without casts.
inline std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> out;
  for (int v : values) out.push_back(static_cast<BYTE>(v));
  return out;
}
inline std::vector<BYTE> TextBytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

}  // namespace qvtest
