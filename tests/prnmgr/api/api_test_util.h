// Helpers of the management API tests.
//
// The API talks to port 161 unless an address names another, and most tests
// use that default: they run in a network of the process's own
// (EnterPrivateNetwork, snmpd_agent.h), where the fixture printer is
// Debian's snmpd on 127.0.0.1:161 and [::1]:161
// (SnmpdAgent::SharedPrinter), and a FixturePrinter is the same printer
// replayed in the process on another loopback address, where a test can
// change single objects (a printer without a fax unit, with 25 trays, ...)
// and see every request that arrives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "prnmgr/api/ktd_api.h"
#include "prnmgr/core/pmc_log.h"
#include "prnmgr_test_util.h"
#include "scripted_peer.h"
#include "snmpd_agent.h"

namespace prnmgr_test {

// The supported models' sysObjectIDs.
inline constexpr const char* kR4405 = "1.3.6.1.4.1.32473.1.11.93.1.39.4.1";
inline constexpr const char* kR4410 = "1.3.6.1.4.1.32473.1.11.93.1.39.4.2";

// Skips the test when the private network cannot be made.
#define QV_REQUIRE_PRIVATE_NETWORK()                                                       \
  do {                                                                                     \
    std::string qv_reason;                                                                 \
    if (!::prnmgr_test::EnterPrivateNetwork(&qv_reason))                                   \
      GTEST_SKIP() << "no network namespace of the test's own can be made: " << qv_reason; \
  } while (0)

// The fixture printer behind snmpd (on 127.0.0.1 and ::1, port 161); fails
// the test when snmpd does not start, skips it without a private network.
#define QV_REQUIRE_PRINTER()                                                                                         \
  do {                                                                                                               \
    QV_REQUIRE_PRIVATE_NETWORK();                                                                                    \
    std::string qv_error;                                                                                            \
    ASSERT_NE(::prnmgr_test::SnmpdAgent::SharedPrinter(&qv_error), nullptr) << "snmpd does not start: " << qv_error; \
  } while (0)

// A context for the scope of a test.
class Context {
 public:
  Context() { EXPECT_EQ(KTDInit(&handle_), 0); }
  ~Context() { KTDUnInit(handle_); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  KTDHANDLE get() const { return handle_; }
  operator KTDHANDLE() const { return handle_; }

 private:
  KTDHANDLE handle_ = nullptr;
};

// One request as the fixture printer saw it.
struct SeenMessage {
  int version = -1;
  std::string community;
  std::int32_t type = -1;
  std::vector<std::string> oids;
};

// The fixture printer in the process: the objects of the fixture files
// (tests/prnmgr/fixtures/agent/*.oids), answered as an SNMPv1 agent with the
// read community "public" and the write community "private" (a SET with
// "public" is refused with noSuchName; requests with another community get
// no answer).
class FixturePrinter {
 public:
  explicit FixturePrinter(const std::string& address = "127.0.0.2");
  ~FixturePrinter();
  FixturePrinter(const FixturePrinter&) = delete;
  FixturePrinter& operator=(const FixturePrinter&) = delete;

  bool ok() const { return peer_ != nullptr && peer_->ok() && error_.empty(); }
  std::string error() const;
  const std::string& address() const { return address_; }

  // Sets an object as a fixture line does ("rw integer 500" as access,
  // type and value).
  void Put(const std::string& oid, const std::string& type, const std::string& value, bool writable = false);
  void Erase(const std::string& oid);
  // Erases every object under the prefix.
  void EraseSubtree(const std::string& prefix);
  // A request that names the object gets no answer (a printer that stops
  // answering on it).
  void Silence(const std::string& oid);
  // The value's text as the fixture would write it ("" when absent).
  std::string Value(const std::string& oid) const;

  std::vector<SeenMessage> requests() const;
  void ClearRequests();

 private:
  struct Object {
    std::string oid;  // without the leading dot
    std::string type;
    std::string value;
    bool writable = false;
  };
  using Arcs = std::vector<std::uint32_t>;
  std::vector<std::uint8_t> Answer(const std::vector<std::uint8_t>& bytes);

  std::string address_;
  std::string error_;
  std::unique_ptr<ScriptedPeer> peer_;
  mutable std::mutex mutex_;
  std::map<Arcs, Object> objects_;
  std::set<Arcs> silenced_;
  std::vector<SeenMessage> seen_;
};

// Keeps the lines logged on the channel "KTD" (or another) while it lives.
class KtdLog {
 public:
  explicit KtdLog(const char* channel = "KTD");
  ~KtdLog();
  bool Has(const std::string& step) const { return sink_.HasLineEndingWith(step); }
  const std::vector<std::string>& lines() const { return sink_.lines; }

 private:
  CaptureSink sink_{"ktd-capture"};
};

// The text of a fixed-size record field.
template <std::size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// A record of the settings with the given fields (the rest zero).
KTDUSMSettings UsmRecord(const std::string& user, std::int32_t level, std::int32_t auth, std::int32_t priv,
                         const std::string& auth_phrase, const std::string& priv_phrase, const std::string& extra = "");

}  // namespace prnmgr_test
