// The context: creation, the argument checks every function shares, the
// community commands and the transport query.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api_test_util.h"
#include "platform/network.h"
#include "platform/registry.h"
#include "prnmgr/api/ktd_api.h"

namespace {

using namespace prnmgr_test;

// KTDInit hands the context out through its pointer, so a null pointer is the argument error -2.
// KTDUnInit must accept null because the Context helper calls it from its destructor whatever
// KTDInit answered: after a failed KTDInit its handle may still be null.
TEST(KtdContext, InitNeedsAnOutPointerAndUnInitIgnoresNull) {
  EXPECT_EQ(KTDInit(nullptr), -2);
  KTDUnInit(nullptr);
  KTDHANDLE handle = nullptr;
  ASSERT_EQ(KTDInit(&handle), 0);
  EXPECT_NE(handle, nullptr);
  KTDUnInit(handle);
}

// Runs the functions through one table with a null handle and otherwise non-null pointers, so the
// missing handle is the one null argument behind each -2. A new function that takes a handle and
// answers a status code belongs in this table.
TEST(KtdContext, EveryFunctionRefusesANullHandle) {
  char a[64] = "untouched", b[64] = "untouched", d[64] = "untouched", text[256] = "untouched";
  // The out variables start with values other than zero, so a function that clears its result
  // before it checks the handle is caught below. The lambdas capture by reference and share these
  // variables, so one check after the loop covers all the calls.
  std::uint8_t flag = 7;
  std::int32_t i32 = 42;
  std::uint32_t u32 = 42;
  std::uint16_t u16 = 42;
  KTDUSMSettings usm{};
  KTDStorageInfo storage{};
  KTDDeviceInfo device{};
  KTDInputTrayInfo tray{};
  KTDInputTrayInfoEx tray_ex{};
  KTDOutputTrayInfo output{};
  KTDTonerInfo toner{};
  KTDAlertInfo alert{};
  KTDPrinterInfo printer{};
  KTDJobInfo job{};
  // std::function<int()> gives functions with different parameter lists one type to be stored
  // under; the name is there to tell which call failed.
  struct Case {
    const char* name;
    std::function<int()> call;
  } cases[] = {
      {"KTDCommandString", [&] { return KTDCommandString(nullptr, "CmdSetCommunityFind", "x"); }},
      {"KTDCommandInteger", [&] { return KTDCommandInteger(nullptr, "x", &i32); }},
      {"KTDFindDeviceSNMP", [&] { return KTDFindDeviceSNMP(nullptr, "127.0.0.1", 1, 100, 0, &i32); }},
      {"KTDFindDeviceSNMPEx", [&] { return KTDFindDeviceSNMPEx(nullptr, "127.0.0.1", 1, 0, &usm, 100, 0, &i32); }},
      {"KTDFindAddFilter", [&] { return KTDFindAddFilter(nullptr, "1.3"); }},
      {"KTDInitDevice", [&] { return KTDInitDevice(nullptr, "127.0.0.1", 1, 100, 0); }},
      {"KTDInitDeviceEx", [&] { return KTDInitDeviceEx(nullptr, "127.0.0.1", 1, 0, &usm, 100, 0); }},
      {"KTDIsSupportedOID", [&] { return KTDIsSupportedOID(nullptr, "1.3"); }},
      {"KTDRefreshOptions", [&] { return KTDRefreshOptions(nullptr); }},
      {"KTDGetOptionValueBoolean", [&] { return KTDGetOptionValueBoolean(nullptr, "Scanner", 0, &u16); }},
      {"KTDGetOptionValueInteger", [&] { return KTDGetOptionValueInteger(nullptr, "FAXType", 0, &i32); }},
      {"KTDGetOptionValueUInteger", [&] { return KTDGetOptionValueUInteger(nullptr, "FAXType", 0, &u32); }},
      {"KTDGetOptionValueString", [&] { return KTDGetOptionValueString(nullptr, "SysName", 0, text); }},
      {"KTDGetNumberOfStorageInfo", [&] { return KTDGetNumberOfStorageInfo(nullptr, &i32); }},
      {"KTDGetNumberOfDeviceInfo", [&] { return KTDGetNumberOfDeviceInfo(nullptr, &i32); }},
      {"KTDGetNumberOfInputTrayInfo", [&] { return KTDGetNumberOfInputTrayInfo(nullptr, &i32); }},
      {"KTDGetNumberOfInputTrayInfoEx", [&] { return KTDGetNumberOfInputTrayInfoEx(nullptr, &i32); }},
      {"KTDGetNumberOfOutputTrayInfo", [&] { return KTDGetNumberOfOutputTrayInfo(nullptr, &i32); }},
      {"KTDGetNumberOfTonerInfo", [&] { return KTDGetNumberOfTonerInfo(nullptr, &i32); }},
      {"KTDGetNumberOfAlertInfo", [&] { return KTDGetNumberOfAlertInfo(nullptr, &i32); }},
      {"KTDGetStorageInfo", [&] { return KTDGetStorageInfo(nullptr, 0, &storage); }},
      {"KTDGetDeviceInfo", [&] { return KTDGetDeviceInfo(nullptr, 0, &device); }},
      {"KTDGetInputTrayInfo", [&] { return KTDGetInputTrayInfo(nullptr, 0, &tray); }},
      {"KTDGetInputTrayInfoEx", [&] { return KTDGetInputTrayInfoEx(nullptr, 0, &tray_ex); }},
      {"KTDGetOutputTrayInfo", [&] { return KTDGetOutputTrayInfo(nullptr, 0, &output); }},
      {"KTDGetTonerInfo", [&] { return KTDGetTonerInfo(nullptr, 0, &toner); }},
      {"KTDGetAlertInfo", [&] { return KTDGetAlertInfo(nullptr, 0, &alert); }},
      {"KTDGetPrinterInfo", [&] { return KTDGetPrinterInfo(nullptr, &printer); }},
      {"KTDGetNumberOfJobInfo", [&] { return KTDGetNumberOfJobInfo(nullptr, 0, &i32); }},
      {"KTDGetJobInfo", [&] { return KTDGetJobInfo(nullptr, 0, &job); }},
      {"KTDCancelJob", [&] { return KTDCancelJob(nullptr, "abc"); }},
      {"KTDGetCharSet", [&] { return KTDGetCharSet(nullptr, 0, &i32); }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), -2) << c.name;
  // This call stands outside the table because it answers 0 for a null handle, not -2. The two
  // calls after it have no result checked here: they only have to return.
  EXPECT_EQ(KTDGetDeviceNext(nullptr, a, b, &flag, d), 0);
  KTDFindClearFilter(nullptr);
  KTDFindResetPosition(nullptr);
  EXPECT_STREQ(a, "untouched");
  EXPECT_EQ(flag, 7);
  EXPECT_EQ(i32, 42);
  EXPECT_EQ(u16, 42);
}

// The handle is valid but no KTDInitDevice has run on it, so -8 here means that the context has no
// device, as distinct from the -2 of a bad argument.
TEST(KtdContext, WithoutAnAttachedDeviceTheDeviceCallsAnswerMinus8) {
  Context context;
  std::int32_t i32 = 42;
  std::uint16_t u16 = 42;
  std::uint32_t u32 = 42;
  char text[256] = "untouched";
  KTDStorageInfo storage{};
  KTDPrinterInfo printer{};
  KTDJobInfo job{};
  struct Case {
    const char* name;
    std::function<int()> call;
  } cases[] = {
      {"KTDRefreshOptions", [&] { return KTDRefreshOptions(context); }},
      {"KTDGetOptionValueBoolean", [&] { return KTDGetOptionValueBoolean(context, "Scanner", 0, &u16); }},
      {"KTDGetOptionValueInteger", [&] { return KTDGetOptionValueInteger(context, "FAXType", 0, &i32); }},
      {"KTDGetOptionValueUInteger", [&] { return KTDGetOptionValueUInteger(context, "x", 0, &u32); }},
      {"KTDGetOptionValueString", [&] { return KTDGetOptionValueString(context, "SysName", 0, text); }},
      {"KTDGetNumberOfStorageInfo", [&] { return KTDGetNumberOfStorageInfo(context, &i32); }},
      {"KTDGetNumberOfAlertInfo", [&] { return KTDGetNumberOfAlertInfo(context, &i32); }},
      {"KTDGetStorageInfo", [&] { return KTDGetStorageInfo(context, 0, &storage); }},
      {"KTDGetPrinterInfo", [&] { return KTDGetPrinterInfo(context, &printer); }},
      {"KTDGetNumberOfJobInfo", [&] { return KTDGetNumberOfJobInfo(context, 0, &i32); }},
      {"KTDGetJobInfo", [&] { return KTDGetJobInfo(context, 0, &job); }},
      {"KTDCancelJob", [&] { return KTDCancelJob(context, "abc"); }},
      {"KTDGetCharSet", [&] { return KTDGetCharSet(context, 1, &i32); }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), -8) << c.name;
  // The answer here is yes or no, so a missing device gives 0 instead of -8. With a printer
  // attached, a leading part of its sysObjectID is answered with 1 (see
  // TheFixturePrinterIsASupportedModel), so the 0 comes from the missing device.
  EXPECT_EQ(KTDIsSupportedOID(context, "1.3"), 0);
  // Argument errors come first.
  EXPECT_EQ(KTDGetNumberOfStorageInfo(context, nullptr), -2);
  EXPECT_EQ(KTDGetOptionValueInteger(context, nullptr, 0, &i32), -2);
  EXPECT_EQ(KTDGetOptionValueString(context, "SysName", 0, nullptr), -2);
  // The values 3 and -1 are refused as arguments even without a device, while the 0 in the table
  // above gets as far as -8.
  EXPECT_EQ(KTDGetNumberOfJobInfo(context, 3, &i32), -2);
  EXPECT_EQ(KTDGetNumberOfJobInfo(context, -1, &i32), -2);
  // Likewise 2 is outside the accepted range, while the 1 in the table passes the argument check
  // and ends in -8.
  EXPECT_EQ(KTDGetCharSet(context, 2, &i32), -2);
  EXPECT_EQ(KTDCancelJob(context, nullptr), -2);
  // Neither the -8 answers nor the -2 answers may write to the caller's variables.
  EXPECT_EQ(i32, 42);
  EXPECT_STREQ(text, "untouched");
}

TEST(KtdContext, CommandStringKnowsThreeCommandsExactly) {
  Context context;
  EXPECT_EQ(KTDCommandString(context, "CmdSetCommunityGetOption", "a"), 0);
  EXPECT_EQ(KTDCommandString(context, "CmdSetCommunityFind", "b"), 0);
  EXPECT_EQ(KTDCommandString(context, "CmdSetCommunityWrite", "c"), 0);
  // The name is compared whole and with its case: other case, one letter more, one letter less and
  // an empty name are all unknown commands (-5). The longer and the shorter name would catch a
  // comparison of prefixes.
  EXPECT_EQ(KTDCommandString(context, "cmdsetcommunityfind", "b"), -5);
  EXPECT_EQ(KTDCommandString(context, "CmdSetCommunityFindX", "b"), -5);
  EXPECT_EQ(KTDCommandString(context, "CmdSetCommunityFin", "b"), -5);
  EXPECT_EQ(KTDCommandString(context, "", "b"), -5);
  EXPECT_EQ(KTDCommandString(context, nullptr, "b"), -2);
  EXPECT_EQ(KTDCommandString(context, "CmdSetCommunityFind", nullptr), -2);
  // A community that does not fit its 255 characters is refused.
  EXPECT_EQ(KTDCommandString(context, "CmdSetCommunityFind", std::string(255, 'x').c_str()), 0);
  // One character over the limit gives the argument error -2, not the -5 of an unknown command.
  EXPECT_EQ(KTDCommandString(context, "CmdSetCommunityFind", std::string(256, 'x').c_str()), -2);
}

TEST(KtdContext, CommandIntegerHasNoCommand) {
  Context context;
  std::int32_t value = 5;
  EXPECT_EQ(KTDCommandInteger(context, "CmdSetCommunityFind", &value), -5);
  // Unlike KTDCommandString, a null command counts as an unknown one (-5) and not as a bad
  // argument.
  EXPECT_EQ(KTDCommandInteger(context, nullptr, &value), -5);
  // The name "x" is unknown too, so -2 instead of -5 shows that the value pointer is checked
  // before the command.
  EXPECT_EQ(KTDCommandInteger(context, "x", nullptr), -2);
  EXPECT_EQ(value, 5);
}

TEST(KtdContext, TransportAvailableMapsTheApiCodes) {
  // The count is compared with this earlier reading and not with zero, so socket library startups
  // from before this test do not matter.
  plat::WinsockCounts before = plat::GetWinsockCounts();
  for (int code : {0, 3, 4, 6, -1}) EXPECT_EQ(KTDTransportAvailable(code), 0) << code;
  // Codes without a transport never ask the socket library.
  EXPECT_EQ(plat::GetWinsockCounts().startups, before.startups);
  // The others answer what the computer's adapters offer.
  std::string error;
  const std::string data = std::string(QV_SOURCE_DIR) + "/tests/prnmgr/core/data/";
  ASSERT_TRUE(plat::LoadNetworkHostFile(data + "office_host.json", &error)) << error;
  EXPECT_EQ(KTDTransportAvailable(1), 1);
  EXPECT_EQ(KTDTransportAvailable(5), 1);
  // The second host file takes the place of the first, and the same two codes must change from 1
  // to 0: an answer remembered from the first host would fail here.
  ASSERT_TRUE(plat::LoadNetworkHostFile(data + "no_adapter_host.json", &error)) << error;
  EXPECT_EQ(KTDTransportAvailable(1), 0);
  EXPECT_EQ(KTDTransportAvailable(5), 0);
}

// The communities reach the requests: the get-option community the attach
// and the reads, an empty one the configured default ("public"), the find
// community the discovery, the write community the job cancel.
TEST(KtdContext, CommunitiesReachTheirRequests) {
  QV_REQUIRE_PRIVATE_NETWORK();
  FixturePrinter printer("127.0.0.2");
  ASSERT_TRUE(printer.ok()) << printer.error();
  Context context;
  // The fixture printer answers reads with "private" as well as with "public", so this value
  // differs from the default and the attach still succeeds.
  ASSERT_EQ(KTDCommandString(context, "CmdSetCommunityGetOption", "private"), 0);
  ASSERT_EQ(KTDInitDevice(context, "127.0.0.2", 1, 2000, 0), 0);
  // With a retry count of 0 the attach is exactly one request, so the number can be compared
  // exactly.
  ASSERT_EQ(printer.requests().size(), 1u);
  EXPECT_EQ(printer.requests()[0].community, "private");
  std::int32_t count = 0;
  ASSERT_EQ(KTDGetNumberOfTonerInfo(context, &count), 0);
  EXPECT_EQ(printer.requests().back().community, "private");

  // Cleared: the next attach uses the default community.
  ASSERT_EQ(KTDCommandString(context, "CmdSetCommunityGetOption", ""), 0);
  printer.ClearRequests();
  ASSERT_EQ(KTDInitDevice(context, "127.0.0.2", 1, 2000, 0), 0);
  ASSERT_EQ(KTDGetNumberOfTonerInfo(context, &count), 0);
  for (const SeenMessage& m : printer.requests()) {
    EXPECT_EQ(m.community, "public");
    EXPECT_EQ(m.version, 0);  // community requests are SNMPv1
  }

  // The get-option community is still empty at this point and would give "public", so seeing
  // "private" proves that the discovery uses a community of its own.
  ASSERT_EQ(KTDCommandString(context, "CmdSetCommunityFind", "private"), 0);
  printer.ClearRequests();
  ASSERT_EQ(KTDFindDeviceSNMP(context, "127.0.0.2", 1, 200, 0, &count), 0);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(printer.requests().size(), 1u);
  EXPECT_EQ(printer.requests()[0].community, "private");
  EXPECT_EQ(printer.requests()[0].oids, std::vector<std::string>{"1.3.6.1.2.1.1.2.0"});
}

// The values are written before the context is made, so the test does not depend on whether they
// are read at KTDInit or at the attach.
TEST(KtdContext, TheDefaultCommunitiesAreSettings) {
  QV_REQUIRE_PRIVATE_NETWORK();
  FixturePrinter printer("127.0.0.2");
  ASSERT_TRUE(printer.ok()) << printer.error();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\QV\\qvprnmgr", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // The two communities are the reverse of what the fixture printer expects: reading with
  // "private" still works, but a SET with "public" is refused. That makes both settings visible,
  // one in the attach and one in the cancel.
  const char read[] = "private";
  // The size of a REG_SZ value includes its ending zero, which sizeof of the array counts: 8 bytes
  // for "private".
  ASSERT_EQ(RegSetValueExA(key, "Community", 0, REG_SZ, reinterpret_cast<const BYTE*>(read), sizeof read),
            ERROR_SUCCESS);
  const char write[] = "public";
  ASSERT_EQ(RegSetValueExA(key, "WriteCommunity", 0, REG_SZ, reinterpret_cast<const BYTE*>(write), sizeof write),
            ERROR_SUCCESS);
  RegCloseKey(key);
  Context context;
  ASSERT_EQ(KTDInitDevice(context, "127.0.0.2", 1, 2000, 0), 0);
  EXPECT_EQ(printer.requests().back().community, "private");
  // The printer refuses the cancel with the read community.
  printer.ClearRequests();
  // The printer answers the SET with noSuchName, and the caller sees that as -7.
  EXPECT_EQ(KTDCancelJob(context, "abc"), -7);
  ASSERT_EQ(printer.requests().size(), 1u);
  EXPECT_EQ(printer.requests()[0].community, "public");
  // Type 3 is a SET; the GET of an attach is seen as type 0.
  EXPECT_EQ(printer.requests()[0].type, 3);
  // The object's last arcs spell the job name: 3 is its length and 97.98.99 are the character
  // codes of "abc". The value is still "0", so the refused cancel changed nothing in the printer.
  EXPECT_EQ(printer.Value("1.3.6.1.4.1.32473.8.76.3.2.1.1.101.3.97.98.99"), "0");
}

}  // namespace
