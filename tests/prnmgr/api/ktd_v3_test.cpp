// SNMPv3 through the API against snmpd's users: attach, refresh, status and
// job tables and discovery with user-based security, and what an attached
// printer keeps of the settings it was given.
#include <gtest/gtest.h>

#include <string>

#include "api_test_util.h"
#include "prnmgr/api/ktd_api.h"
#include "prnmgr/api/ktd_context.h"

namespace {

using namespace prnmgr_test;

// Privacy is tested first because a user with both gets level 2, authentication alone gives 1, and
// neither gives 0. Testing authentication first would turn level 2 into 1.
KTDUSMSettings RecordOf(const SnmpdUser& user) {
  std::int32_t level = user.priv != 0 ? 2 : user.auth != 0 ? 1 : 0;
  return UsmRecord(user.name, level, user.auth, user.priv, user.auth_phrase, user.priv_phrase);
}

// The case only points to its user and texts, so these must outlive the test run; the values below
// use global users and literals.
struct V3Case {
  const char* name;
  const SnmpdUser* user;
  const char* address;
  // 1 goes with the IPv4 addresses below and 5 with the IPv6 address; the two fields have to be
  // changed together.
  std::int32_t protocol;
};

class KtdV3 : public ::testing::TestWithParam<V3Case> {
 protected:
  void SetUp() override { QV_REQUIRE_PRINTER(); }
};

TEST_P(KtdV3, AttachRefreshesOverSnmpV3) {
  const V3Case& c = GetParam();
  Context context;
  KTDUSMSettings record = RecordOf(*c.user);
  ASSERT_EQ(KTDInitDeviceEx(context, c.address, c.protocol, 2, &record, 2000, 1), 0);
  ASSERT_EQ(KTDRefreshOptions(context), 0);
  char text[256] = {};
  ASSERT_EQ(KTDGetOptionValueString(context, "SysName", 0, text), 0);
  EXPECT_STREQ(text, "lumora-r4405");
  std::int32_t value = 0;
  ASSERT_EQ(KTDGetOptionValueInteger(context, "PrinterRomVersionMinor", 0, &value), 0);
  EXPECT_EQ(value, 20);
  ASSERT_EQ(KTDGetOptionValueInteger(context, "InputTrayMediaSize", 0, &value), 0);
  // The partial printer gives 10000 for the same tray, because its chosen dimensions are missing.
  // Getting 25 shows that those columns arrived over SNMPv3 too.
  EXPECT_EQ(value, 25);
  std::uint16_t flag = 0;
  ASSERT_EQ(KTDGetOptionValueBoolean(context, "FinisherBooklet", 0, &flag), 0);
  EXPECT_EQ(flag, 1);

  std::int32_t count = -1;
  ASSERT_EQ(KTDGetNumberOfTonerInfo(context, &count), 0);
  EXPECT_EQ(count, 3);
  // A job read fetches several columns and then looks up texts, so it tests a longer run of
  // secured requests than a single option does.
  ASSERT_EQ(KTDGetNumberOfJobInfo(context, 0, &count), 0);
  ASSERT_EQ(count, 3);
  KTDJobInfo job{};
  ASSERT_EQ(KTDGetJobInfo(context, 0, &job), 0);
  EXPECT_EQ(Text(job.text_10_7), "Completed");
}

INSTANTIATE_TEST_SUITE_P(Users, KtdV3,
                         ::testing::Values(V3Case{"Md5DesIPv4", &kMd5DesUser, "127.0.0.1", 1},
                                           V3Case{"ShaAesIPv6", &kShaAesUser, "::1", 5},
                                           V3Case{"NoAuthIPv4", &kNoAuthUser, "127.0.0.1", 1}),
                         [](const ::testing::TestParamInfo<V3Case>& param) { return param.param.name; });

TEST(KtdV3Security, AWrongPassPhraseFailsTheAttach) {
  QV_REQUIRE_PRINTER();
  Context context;
  KTDUSMSettings record = RecordOf(kMd5DesUser);
  // Only the local record is changed. The user name stays valid, so the failure comes from the
  // phrase and not from an unknown user.
  std::snprintf(record.auth_pass_phrase, sizeof record.auth_pass_phrase, "not-the-phrase");
  EXPECT_EQ(KTDInitDeviceEx(context, "127.0.0.1", 1, 2, &record, 1000, 0), -214);
  std::int32_t count = 0;
  // After the failed attach the context has no printer, which the table calls report as -8.
  EXPECT_EQ(KTDGetNumberOfStorageInfo(context, &count), -8);
}

TEST(KtdV3Security, DiscoveryWithUserBasedSecurity) {
  QV_REQUIRE_PRINTER();
  Context context;
  KTDUSMSettings record = RecordOf(kShaAesUser);
  std::int32_t count = -1;
  ASSERT_EQ(KTDFindDeviceSNMPEx(context, "127.0.0.1", 1, 2, &record, 500, 0, &count), 0);
  EXPECT_EQ(count, 1);
  char address[64], model[64], id[64];
  std::uint8_t flag = 1;
  // Success is 1 here, for a device handed out, unlike the 0 of most calls in these tests.
  ASSERT_EQ(KTDGetDeviceNext(context, address, model, &flag, id), 1);
  EXPECT_STREQ(model, "Torvane Lumora R4405 Printer");
}

// The attached printer keeps its own copy of the user and pass phrases: a
// later discovery with another user, and the end of the context, change
// nothing that it sends.
TEST(KtdV3Security, TheAttachedPrinterKeepsItsSettings) {
  QV_REQUIRE_PRINTER();
  // A bare handle is used instead of Context because the test ends the context itself before its
  // last checks.
  KTDHANDLE handle = nullptr;
  ASSERT_EQ(KTDInit(&handle), 0);
  KTDUSMSettings record = RecordOf(kMd5DesUser);
  ASSERT_EQ(KTDInitDeviceEx(handle, "127.0.0.1", 1, 2, &record, 2000, 1), 0);
  KTDUSMSettings stranger = UsmRecord("qvstranger", 2, 1, 1, "stranger-auth-phrase", "stranger-priv-phrase");
  std::int32_t count = -1;
  // The return code is deliberately not checked. What counts is that the search finds nothing and
  // leaves the attached printer's user alone.
  KTDFindDeviceSNMPEx(handle, "127.0.0.1", 1, 2, &stranger, 300, 0, &count);
  EXPECT_EQ(count, 0);  // snmpd knows no such user
  EXPECT_EQ(KTDRefreshOptions(handle), 0);
  ASSERT_EQ(KTDGetNumberOfAlertInfo(handle, &count), 0);
  EXPECT_EQ(count, 2);

  // The copy must be made before KTDUnInit, as the option is reached through the context. From
  // then on it has to work with its own user name and pass phrases.
  CKTDTavixKHNOption copy(*static_cast<CKTDContext*>(handle)->option);
  KTDUnInit(handle);
  EXPECT_EQ(copy.refresh_options(), 0);
  std::int32_t memory = 0;
  ASSERT_EQ(copy.get_option("MemorySizeInMByte", &memory, 0), 0);
  // This agrees with the main memory row in the status tests: 524288 units of 1024 bytes are 512
  // MB.
  EXPECT_EQ(memory, 512);
}

}  // namespace
