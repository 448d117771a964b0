// The management API against snmpd serving a whole printer that lacks some
// optional objects, as many printers do: columns of its input table and one
// maker object.  The fixture files are copied without those objects and a
// second snmpd serves them on 127.0.0.4:161 in the test's own network.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "api_test_util.h"
#include "prnmgr/api/ktd_api.h"

#ifndef QV_SNMP_AGENT_DATA
#error "QV_SNMP_AGENT_DATA (the fixture files' folder) must be defined"
#endif

namespace {

using namespace prnmgr_test;

// prtInputMediaDimFeedDirChosen, ...XFeedDirChosen, prtInputStatus,
// prtInputDescription, prtInputMediaType, prtInputMediaColor, and the
// NetWare SAP unit name.
const char* const kLeftOut[] = {
    ".1.3.6.1.2.1.43.8.2.1.6.",
    ".1.3.6.1.2.1.43.8.2.1.7.",
    ".1.3.6.1.2.1.43.8.2.1.11.",
    ".1.3.6.1.2.1.43.8.2.1.18.",
    ".1.3.6.1.2.1.43.8.2.1.21.",
    ".1.3.6.1.2.1.43.8.2.1.22.",
    ".1.3.6.1.4.1.32473.8.64.4.2.1.7.10.19159104 ",
};

// The fixture files without the objects left out, in a folder of their own.
class PartialFixture {
 public:
  // A failed mkdtemp leaves folder_ empty, and SetUp stops the test on that. The copying goes line
  // by line, so a kept line reaches snmpd unchanged.
  PartialFixture() {
    // mkdtemp writes the final name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/qv-partial-printer-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    DIR* dir = ::opendir(QV_SNMP_AGENT_DATA);
    if (dir == nullptr) return;
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      // Only names ending in ".oids" are copied. The size test comes first because size() - 5
      // would wrap around for a shorter name such as "." or "..".
      if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".oids") != 0) continue;
      std::ifstream in(std::string(QV_SNMP_AGENT_DATA) + "/" + name);
      std::ofstream out(folder_ + "/" + name);
      // Each copy is noted here because the destructor deletes just the names in this list.
      files_.push_back(folder_ + "/" + name);
      for (std::string line; std::getline(in, line);) {
        bool kept = true;
        // rfind with position 0 matches at the start of the line only. The dot that ends a column
        // prefix matters: ".8.2.1.6." drops column 6 but would keep a column 60. The last entry
        // ends in a space instead, so it drops that one object.
        for (const char* prefix : kLeftOut) kept = kept && line.rfind(prefix, 0) != 0;
        if (kept) out << line << "\n";
      }
    }
    ::closedir(dir);
  }
  // The files go before the folder, since rmdir removes only an empty directory.
  ~PartialFixture() {
    for (const std::string& f : files_) ::unlink(f.c_str());
    if (!folder_.empty()) ::rmdir(folder_.c_str());
  }
  // A copy would delete the same files and folder in its own destructor, while the first object
  // still needs them.
  PartialFixture(const PartialFixture&) = delete;
  PartialFixture& operator=(const PartialFixture&) = delete;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::vector<std::string> files_;
};

class KtdPartialPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    QV_REQUIRE_PRIVATE_NETWORK();
    ASSERT_FALSE(fixture.folder().empty());
    std::string error;
    agent = SnmpdAgent::Start({"udp:127.0.0.4:161"}, {}, &error, fixture.folder());
    ASSERT_NE(agent, nullptr) << "snmpd does not start: " << error;
    ASSERT_EQ(KTDInitDevice(context, "127.0.0.4", 1, 2000, 1), 0);
  }

  // Members are destroyed in reverse order: the context, then the agent, then this fixture. Keep
  // it declared first, so that the folder outlives the agent started on it.
  PartialFixture fixture;
  std::unique_ptr<SnmpdAgent> agent;
  Context context;
};

TEST_F(KtdPartialPrinter, TheRefreshReadsEveryOptionThePrinterHas) {
  ASSERT_EQ(KTDRefreshOptions(context), 0);
  // The filler text shows that the empty string expected below was written by the call and was not
  // there before.
  char text[256] = "unwritten";
  ASSERT_EQ(KTDGetOptionValueString(context, "NetWareSAPUnitName", 0, text), 0);
  EXPECT_STREQ(text, "");
  ASSERT_EQ(KTDGetOptionValueString(context, "SysName", 0, text), 0);
  EXPECT_STREQ(text, "lumora-r4405");
  // An integer option whose column is missing is still found and reads -1. The percentage is
  // derived: the tray record in the next test has level 350, and 350 of 500 sheets is 70.
  struct Value {
    const char* key;
    std::uint16_t index;
    std::int32_t value;
  } values[] = {
      {"NumberOfInputTray", 0, 2},
      {"InputTrayType", 0, 4},
      {"InputTrayMediaDimFeedDirChosen", 0, -1},
      {"InputTrayMediaDimXFeedDirChosen", 0, -1},
      {"InputTrayMediaSize", 0, 10000},
      {"InputTrayMediaDirection", 0, 1},
      {"InputTrayMaxCapacityInSheets", 0, 500},
      {"InputTrayCurrentLevelInPercent", 0, 70},
      {"InputTrayType", 1, 5},
      {"MonochromeFreemodeSetting", 0, 1},  // the last reader ran
      {"FAXType", 0, 3},
  };
  for (const Value& v : values) {
    // No expected value equals -12345, so a call that returns 0 without writing its result fails
    // the comparison.
    std::int32_t value = -12345;
    ASSERT_EQ(KTDGetOptionValueInteger(context, v.key, v.index, &value), 0) << v.key;
    EXPECT_EQ(value, v.value) << v.key << " " << v.index;
  }
  ASSERT_EQ(KTDGetOptionValueString(context, "InputTrayName", 1, text), 0);
  EXPECT_STREQ(text, "MP Tray");
  ASSERT_EQ(KTDGetOptionValueString(context, "InputTrayDescription", 0, text), 0);
  EXPECT_STREQ(text, "");
}

TEST_F(KtdPartialPrinter, InputTrayRecordsKeepTheirOwnColumns) {
  std::int32_t count = -1;
  ASSERT_EQ(KTDGetNumberOfInputTrayInfo(context, &count), 0);
  ASSERT_EQ(count, 2);
  KTDInputTrayInfo tray;
  // With every byte set to 0x5A, the -1 and empty fields checked below can only come from the
  // call.
  std::memset(&tray, 0x5A, sizeof tray);
  ASSERT_EQ(KTDGetInputTrayInfo(context, 0, &tray), 0);
  EXPECT_EQ(tray.type, 4);
  EXPECT_EQ(tray.dim_feed_declared, 297000);
  EXPECT_EQ(tray.dim_feed_chosen, -1);
  EXPECT_EQ(tray.dim_xfeed_chosen, -1);
  EXPECT_EQ(tray.capacity_unit, 8);
  EXPECT_EQ(tray.current_level, 350);
  EXPECT_EQ(tray.status, -1);
  EXPECT_EQ(Text(tray.name), "Cassette 1");
  EXPECT_EQ(Text(tray.description), "");
  EXPECT_EQ(Text(tray.media_type), "");
  EXPECT_EQ(Text(tray.media_color), "");
  // The output table that follows the input table is read as itself.
  ASSERT_EQ(KTDGetNumberOfOutputTrayInfo(context, &count), 0);
  EXPECT_EQ(count, 2);
}

}  // namespace
