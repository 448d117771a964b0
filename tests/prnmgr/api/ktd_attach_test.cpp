// Attach: the settings object and its record, the attach itself with its
// model check, and what an attached printer keeps of what it was given.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "api_test_util.h"
#include "net_test_util.h"
#include "platform/registry.h"
#include "prnmgr/api/ktd_api.h"
#include "prnmgr/api/ktd_context.h"
#include "prnmgr/api/ktd_usm.h"

namespace {

using namespace prnmgr_test;

struct Usm {
  Usm() : object(new CKTDPluginUSM) {}
  ~Usm() { object->release(); }
  CKTDPluginUSM* object;
};

void SetSetting(const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\QV\\qvprnmgr", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(KtdSettings, DefaultsAndTheRecordsOverrides) {
  Usm usm;
  CKTDPluginUSM* s = usm.object;
  EXPECT_EQ(s->get_version(), -1);
  EXPECT_STREQ(s->get_user_name(), "Bdrivers");
  EXPECT_EQ(s->get_security_level(), 2);
  EXPECT_EQ(s->get_auth_protocol(), 1);
  EXPECT_EQ(s->get_priv_protocol(), 1);
  // The delivered default pass phrases: 20 letters and digits each.
  for (const char* phrase : {s->get_auth_pass_phrase(), s->get_priv_pass_phrase()}) {
    EXPECT_EQ(std::strlen(phrase), 20u);
    EXPECT_EQ(std::strspn(phrase, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), 20u);
  }
  std::string default_auth = s->get_auth_pass_phrase();
  EXPECT_STREQ(s->get_extra(), "");

  struct Case {
    std::int32_t version;
    KTDUSMSettings record;
    std::int32_t want_version;
    const char* want_user;
    std::int32_t want_level, want_auth, want_priv;
    const char* want_auth_phrase;  // null: the default
    const char* want_extra;
  } cases[] = {
      {7, UsmRecord("", 0, 0, 0, "", ""), -1, "Bdrivers", 0, 0, 0, nullptr, ""},
      {2, UsmRecord("qvmd5des", 1, 2, 2, "an-auth-phrase", "", "ctx"), 2, "qvmd5des", 1, 2, 2, "an-auth-phrase", "ctx"},
      {0, UsmRecord("", 5, -1, 3, "", ""), 0, "Bdrivers", 2, 1, 1, nullptr, ""},
      {1, UsmRecord("", 2, 1, 0, "", ""), 1, "Bdrivers", 2, 1, 0, nullptr, ""},
      {-1, UsmRecord("x", 0, 1, 1, "", ""), -1, "x", 0, 1, 1, nullptr, ""},
  };
  for (const Case& c : cases) {
    s->apply_settings(c.version, &c.record);
    EXPECT_EQ(s->get_version(), c.want_version) << c.version;
    EXPECT_STREQ(s->get_user_name(), c.want_user);
    EXPECT_EQ(s->get_security_level(), c.want_level);
    EXPECT_EQ(s->get_auth_protocol(), c.want_auth);
    EXPECT_EQ(s->get_priv_protocol(), c.want_priv);
    EXPECT_EQ(s->get_auth_pass_phrase(), std::string(c.want_auth_phrase ? c.want_auth_phrase : default_auth.c_str()));
    EXPECT_STREQ(s->get_extra(), c.want_extra);
  }
  // Every apply starts from the defaults again.
  KTDUSMSettings zero{};
  s->apply_settings(0, &zero);
  EXPECT_STREQ(s->get_user_name(), "Bdrivers");
  EXPECT_STREQ(s->get_extra(), "");
  EXPECT_EQ(s->get_auth_pass_phrase(), default_auth);
}

TEST(KtdSettings, TheDefaultsComeFromTheLibrarysSettings) {
  const char user[] = "fleet";
  const char phrase[] = "Abcdefghij0123456789";
  DWORD level = 1;
  SetSetting("SNMPv3UserName", REG_SZ, user, sizeof user);
  SetSetting("SNMPv3AuthPassPhrase", REG_SZ, phrase, sizeof phrase);
  SetSetting("SNMPv3SecurityLevel", REG_DWORD, &level, sizeof level);
  // A text that does not fit its field counts as not set.
  std::string long_phrase(64, 'p');
  SetSetting("SNMPv3PrivPassPhrase", REG_SZ, long_phrase.c_str(), static_cast<DWORD>(long_phrase.size() + 1));
  Usm usm;
  KTDUSMSettings keep = UsmRecord("", -1, -1, -1, "", "");
  usm.object->apply_settings(0, &keep);
  EXPECT_STREQ(usm.object->get_user_name(), "fleet");
  EXPECT_STREQ(usm.object->get_auth_pass_phrase(), phrase);
  EXPECT_EQ(usm.object->get_security_level(), 1);
  EXPECT_EQ(std::strlen(usm.object->get_priv_pass_phrase()), 20u);
}

TEST(KtdSettings, ARecordTextWithoutItsEndIsRefused) {
  Context context;
  KTDUSMSettings record{};
  std::memset(record.user_name, 'u', sizeof record.user_name);
  std::int32_t count = 0;
  EXPECT_EQ(KTDFindDeviceSNMPEx(context, "127.0.0.1", 1, 2, &record, 100, 0, &count), -2);
  EXPECT_EQ(KTDInitDeviceEx(context, "127.0.0.1", 1, 2, &record, 100, 0), -2);
  record = KTDUSMSettings{};
  std::memset(record.extra, 'e', sizeof record.extra);
  EXPECT_EQ(KTDInitDeviceEx(context, "127.0.0.1", 1, 2, &record, 100, 0), -2);
  EXPECT_EQ(KTDInitDeviceEx(context, "127.0.0.1", 1, 2, nullptr, 100, 0), -2);
}

TEST(KtdAttach, TheFixturePrinterIsASupportedModel) {
  QV_REQUIRE_PRINTER();
  Context context;
  ASSERT_EQ(KTDInitDevice(context, "127.0.0.1", 1, 2000, 1), 0);
  EXPECT_EQ(KTDIsSupportedOID(context, "1.3.6.1.4.1.32473"), 1);
  EXPECT_EQ(KTDIsSupportedOID(context, kR4405), 1);
  EXPECT_EQ(KTDIsSupportedOID(context, kR4410), 0);
  EXPECT_EQ(KTDIsSupportedOID(context, "1.3.6.1.4.1.32473.1.11.93.1.39.4.1.1"), 0);
  EXPECT_EQ(KTDIsSupportedOID(context, ""), 1);
  EXPECT_EQ(KTDIsSupportedOID(context, nullptr), 1);
  std::int32_t count = -1;
  EXPECT_EQ(KTDGetNumberOfStorageInfo(context, &count), 0);
  EXPECT_EQ(count, 3);

  ASSERT_EQ(KTDInitDevice(context, "::1", 5, 2000, 1), 0);
  EXPECT_EQ(KTDIsSupportedOID(context, kR4405), 1);
}

// The address is a peer name as Net-SNMP's tools take it: a port of its
// own, a transport prefix, brackets around an IPv6 address, a host name.
// Each form reaches the agent on its own port and reads its storage table;
// the refused forms send nothing.
TEST(KtdAttach, APeerNameReachesAnAgentOnItsOwnPort) {
  QV_REQUIRE_PRIVATE_NETWORK();  // so that a host name is looked up nowhere else
  std::string error;
  SnmpdAgent* agent = SnmpdAgent::Shared(&error);
  ASSERT_NE(agent, nullptr) << "snmpd does not start: " << error;
  const std::string port = std::to_string(agent->port());
  ASSERT_NE(port, "161");
  struct Case {
    std::string name;
    std::int32_t protocol;
    std::int32_t code;
  } cases[] = {
      {"127.0.0.1:" + port, 1, 0},
      {"udp:127.0.0.1:" + port, 1, 0},
      {"UDP:127.0.0.1:" + port, 1, 0},
      {"localhost:" + port, 1, 0},
      {"[::1]:" + port, 5, 0},
      {"udp6:[::1]:" + port, 5, 0},
      // Malformed ports, another transport than the protocol, a stream
      // transport, a name without an address.
      {"127.0.0.1:0", 1, KTD_E_ARGUMENT},
      {"127.0.0.1:65536", 1, KTD_E_ARGUMENT},
      {"127.0.0.1:16x", 1, KTD_E_ARGUMENT},
      {"127.0.0.1:", 1, KTD_E_ARGUMENT},
      {":" + port, 1, KTD_E_ARGUMENT},
      {"[::1:" + port, 5, KTD_E_ARGUMENT},
      {"udp6:[::1]:" + port, 1, KTD_E_ARGUMENT},
      {"udp:127.0.0.1:" + port, 5, KTD_E_ARGUMENT},
      {"127.0.0.1:" + port, 5, KTD_E_ARGUMENT},
      {"tcp:127.0.0.1:" + port, 1, KTD_E_ARGUMENT},
      {"no-such-printer.invalid:" + port, 1, KTD_E_UNKNOWN_HOST},
  };
  for (const Case& c : cases) {
    Context context;
    EXPECT_EQ(KTDInitDevice(context, c.name.c_str(), c.protocol, 2000, 1), c.code) << c.name;
    std::int32_t count = -1;
    EXPECT_EQ(KTDGetNumberOfStorageInfo(context, &count), c.code == 0 ? 0 : -8) << c.name;
    if (c.code == 0) {
      EXPECT_EQ(count, 3) << c.name;
    }
  }
}

TEST(KtdAttach, RefusalsAndWhatStaysAttached) {
  QV_REQUIRE_PRIVATE_NETWORK();
  FixturePrinter printer("127.0.0.2");
  ASSERT_TRUE(printer.ok()) << printer.error();
  Context context;
  std::int32_t count = -1;
  KTDUSMSettings zero{};
  EXPECT_EQ(KTDInitDevice(context, nullptr, 1, 100, 0), -2);
  EXPECT_EQ(KTDInitDevice(context, "127.0.0.2", 4, 100, 0), -2);
  EXPECT_EQ(KTDInitDevice(context, "127.0.0.2", 0, 100, 0), -2);
  EXPECT_EQ(KTDInitDeviceEx(context, "127.0.0.2", 1, 0, nullptr, 100, 0), -2);
  EXPECT_EQ(KTDRefreshOptions(context), -8);  // nothing attached by those
  // An address of another transport, an address too long for its field.
  EXPECT_EQ(KTDInitDevice(context, "::1", 1, 100, 0), -2);
  EXPECT_EQ(KTDInitDevice(context, (std::string(60, '0') + "127.0.0.2").c_str(), 1, 100, 0), -2);
  // No transport: Init refuses it; the option object stays, without status
  // tables.
  EXPECT_EQ(KTDInitDevice(context, "127.0.0.2", 3, 100, 0), -2);
  EXPECT_EQ(KTDRefreshOptions(context), -2);
  EXPECT_EQ(KTDGetNumberOfStorageInfo(context, &count), -8);
  EXPECT_TRUE(printer.requests().empty());

  // Another model: -2 after its one GET; its sysObjectID is kept.
  printer.Put("1.3.6.1.2.1.1.2.0", "objectid", std::string(kR4405) + "0");
  EXPECT_EQ(KTDInitDeviceEx(context, "127.0.0.2", 1, 0, &zero, 2000, 0), -2);
  ASSERT_EQ(printer.requests().size(), 1u);
  EXPECT_EQ(printer.requests()[0].oids, std::vector<std::string>{"1.3.6.1.2.1.1.2.0"});
  EXPECT_EQ(printer.requests()[0].type, 0);
  EXPECT_EQ(KTDIsSupportedOID(context, "1.3.6.1.4.1.32473.1.11.93.1.39.4.10"), 1);
  EXPECT_EQ(KTDGetNumberOfStorageInfo(context, &count), -8);

  // A printer that does not answer: the core's code, no log line.
  KtdLog log;
  int silent = KTDInitDevice(context, "127.0.0.9", 1, 100, 0);
  EXPECT_LT(silent, 0);
  EXPECT_NE(silent, -2);
  EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
}

// A reply whose binding names another object than the one asked for
// answers nothing: a printer that answers the GET of sysObjectID.0 with a
// binding of sysName.0 is no supported model (and no discovery finds it);
// one that answers the GET of sysName.0 with the binding of sysObjectID.0
// has no system name.
TEST(KtdAttach, AReplyNamingAnotherObjectAnswersNothing) {
  QV_REQUIRE_PRIVATE_NETWORK();
  const std::string sys_object_id = "1.3.6.1.2.1.1.2.0", sys_name = "1.3.6.1.2.1.1.5.0";
  std::atomic<bool> renames_sys_object_id{true};
  ScriptedPeer peer({"127.0.0.6"}, 161);
  ASSERT_TRUE(peer.ok()) << peer.error();
  peer.set_handler([&](const PeerDatagram& d, int) -> std::vector<PeerReply> {
    SeenRequest r = DecodeRequest(d.bytes);
    std::vector<ReplyBinding> out;
    for (const std::string& oid : r.oids) {
      if (r.type == PMS_PDU_GET && oid == sys_object_id)
        out.push_back({renames_sys_object_id ? sys_name : sys_object_id, PMS_TAG_OID, kR4405});
      else if (r.type == PMS_PDU_GET && oid == sys_name)
        out.push_back({sys_object_id, PMS_TAG_OID, kR4405});
      else
        return {Reply(EchoResponse(r, 2, 1))};  // noSuchName
    }
    return {Reply(ResponseMessage(r.request_id, out))};
  });
  Context context;
  std::int32_t count = -1;
  ASSERT_EQ(KTDFindDeviceSNMP(context, "127.0.0.6", 1, 200, 0, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(KTDInitDevice(context, "127.0.0.6", 1, 2000, 0), -2);
  EXPECT_EQ(KTDIsSupportedOID(context, "1.3.6.1.4.1.32473"), 0);

  renames_sys_object_id = false;
  ASSERT_EQ(KTDInitDevice(context, "127.0.0.6", 1, 2000, 0), 0);
  ASSERT_EQ(KTDRefreshOptions(context), 0);
  char name[256] = "unwritten";
  ASSERT_EQ(KTDGetOptionValueString(context, "SysName", 0, name), 0);
  EXPECT_STREQ(name, "");
}

// The largest retry count would make requests that never end in practice:
// it is refused before anything is sent.  Every other count reaches the core
// as it is (the core counts it unsigned).
TEST(KtdAttach, TheLargestRetryCountIsRefused) {
  QV_REQUIRE_PRIVATE_NETWORK();
  FixturePrinter printer("127.0.0.2");
  ASSERT_TRUE(printer.ok()) << printer.error();
  Context context;
  KTDUSMSettings zero{};
  ASSERT_EQ(KTDInitDevice(context, "127.0.0.2", 1, 300, 0), 0);
  EXPECT_EQ(KTDInitDevice(context, "127.0.0.2", 1, 300, 0xFFFFFFFFu), -2);
  EXPECT_EQ(KTDInitDeviceEx(context, "127.0.0.2", 1, 0, &zero, 300, 0xFFFFFFFFu), -2);
  EXPECT_EQ(printer.requests().size(), 1u);
  EXPECT_EQ(KTDRefreshOptions(context), 0);  // the earlier attach stays
  CKTDTavixKHNOption option;
  Usm usm;
  EXPECT_EQ(option.Init(1, "127.0.0.2", usm.object, 300, 0xFFFFFFFFu, 0), -2);

  KtdLog log("snmp");
  ASSERT_EQ(KTDInitDevice(context, "127.0.0.2", 1, 300, 0xFFFFFFFEu), 0);
  EXPECT_TRUE(log.Has("_send_and_receive(): timeout= 300, retries=-2")) << ::testing::PrintToString(log.lines());
  ASSERT_EQ(KTDInitDevice(context, "127.0.0.2", 1, 300, 0x80000000u), 0);
  EXPECT_TRUE(log.Has("_send_and_receive(): timeout= 300, retries=-2147483648"));
}

TEST(KtdAttach, UnlistedVersionCodesAttachWithCommunities) {
  QV_REQUIRE_PRIVATE_NETWORK();
  FixturePrinter printer("127.0.0.2");
  ASSERT_TRUE(printer.ok()) << printer.error();
  Context context;
  KTDUSMSettings record = UsmRecord("someone", 2, 2, 2, "auth-phrase-one", "priv-phrase-one");
  for (std::int32_t version : {7, -1, 0, 1}) {
    printer.ClearRequests();
    ASSERT_EQ(KTDInitDeviceEx(context, "127.0.0.2", 1, version, &record, 2000, 0), 0) << version;
    ASSERT_EQ(printer.requests().size(), 1u);
    EXPECT_EQ(printer.requests()[0].version, 0);
    EXPECT_EQ(printer.requests()[0].community, "public");
  }
}

TEST(KtdAttach, ASecondAttachReplacesTheFirstPrinter) {
  QV_REQUIRE_PRINTER();
  FixturePrinter other("127.0.0.2");
  ASSERT_TRUE(other.ok()) << other.error();
  other.Put("1.3.6.1.2.1.1.5.0", "string", "second-printer");
  Context context;
  char name[256] = {};
  ASSERT_EQ(KTDInitDevice(context, "127.0.0.1", 1, 2000, 1), 0);
  ASSERT_EQ(KTDRefreshOptions(context), 0);
  ASSERT_EQ(KTDGetOptionValueString(context, "SysName", 0, name), 0);
  EXPECT_STREQ(name, "lumora-r4405");
  ASSERT_EQ(KTDInitDevice(context, "127.0.0.2", 1, 2000, 1), 0);
  ASSERT_EQ(KTDGetOptionValueString(context, "SysName", 0, name), 0);
  EXPECT_STREQ(name, "");  // gone until the next refresh
  ASSERT_EQ(KTDRefreshOptions(context), 0);
  ASSERT_EQ(KTDGetOptionValueString(context, "SysName", 0, name), 0);
  EXPECT_STREQ(name, "second-printer");
}

// The option class copies deeply: a copy keeps working after the context
// that made the original, with its settings object, is gone.
TEST(KtdAttach, ACopyOfTheOptionObjectOutlivesItsContext) {
  QV_REQUIRE_PRINTER();
  KTDHANDLE handle = nullptr;
  ASSERT_EQ(KTDInit(&handle), 0);
  ASSERT_EQ(KTDCommandString(handle, "CmdSetCommunityGetOption", "public"), 0);
  ASSERT_EQ(KTDInitDevice(handle, "127.0.0.1", 1, 2000, 1), 0);
  ASSERT_EQ(KTDRefreshOptions(handle), 0);
  CKTDTavixKHNOption copy(*static_cast<CKTDContext*>(handle)->option);
  CKTDTavixKHNOption assigned;
  assigned = copy;
  KTDUnInit(handle);
  for (CKTDTavixKHNOption* option : {&copy, &assigned}) {
    const char* text = nullptr;
    ASSERT_EQ(option->get_option("SysName", &text, 0), 0);
    EXPECT_STREQ(text, "lumora-r4405");
    EXPECT_TRUE(option->is_supported_OID(kR4405));
    EXPECT_EQ(option->refresh_options(), 0);
    std::int32_t major = 0;
    EXPECT_EQ(option->get_option("PrinterRomVersionMajor", &major, 0), 0);
    EXPECT_EQ(major, 1);
  }
}

}  // namespace
