// The real peer of the network tests: Debian's snmpd on a free high port of
// 127.0.0.1 and ::1, with a folder of its own (configuration, persistent
// data, log, process-id file; never the system's configuration).  It serves
// the fixture printer from the files of tests/prnmgr/fixtures/agent/ (one per
// MIB area) through the pass_persist helper built from
// tests/prnmgr/fixtures/snmp_pass_agent.cpp; snmpd's own system and
// host-resources modules are left out so that the fixture answers.
//
// One agent per test process, started on first use and stopped by its
// process id when the tests end: on a free port of the machine's loopback
// (Shared), or on port 161 of a network of the process's own
// (SharedPrinter).  The same class runs further agents inside network
// namespaces (NetnsLab).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace prnmgr_test {

// The agent's SNMPv3 users (createUser and rouser lines of its own
// configuration), with the codes of a user-based target: authentication 1
// HMAC-MD5, 2 HMAC-SHA-1; privacy 1 DES, 2 AES; 0 none.
struct SnmpdUser {
  const char* name;
  int auth;
  int priv;
  const char* auth_phrase;
  const char* priv_phrase;
};
inline constexpr SnmpdUser kMd5DesUser{"qvmd5des", 1, 1, "md5-auth-phrase", "md5-priv-phrase"};
inline constexpr SnmpdUser kShaAesUser{"qvshaaes", 2, 2, "sha-auth-phrase", "sha-priv-phrase"};
inline constexpr SnmpdUser kNoAuthUser{"qvnoauth", 0, 0, "", ""};
// Users that read with authentication and no privacy.
inline constexpr SnmpdUser kMd5User{"qvmd5", 1, 0, "md5-only-phrase", ""};
inline constexpr SnmpdUser kShaUser{"qvsha", 2, 0, "sha-only-phrase", ""};

class SnmpdAgent {
 public:
  // The process's agent on loopback; null when snmpd cannot be started
  // (the reason in *error).
  static SnmpdAgent* Shared(std::string* error);
  // The process's agent on port 161 of 127.0.0.1 and ::1 inside the
  // process's private network (EnterPrivateNetwork), where the management
  // API reaches it at an address without a port; null when the network or
  // the agent cannot be made (the reason in *error).
  static SnmpdAgent* SharedPrinter(std::string* error);

  // An agent on the given endpoints ("udp:127.0.0.1:1234", ...), run through
  // the prefix command (e.g. {"ip", "netns", "exec", "ns"}), serving the
  // fixture files of the folder given (none: the fixture printer's); null
  // when it does not start.
  static std::unique_ptr<SnmpdAgent> Start(const std::vector<std::string>& endpoints,
                                           const std::vector<std::string>& prefix, std::string* error,
                                           const std::string& data_folder = {});
  ~SnmpdAgent();

  std::uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string& folder() const { return folder_; }

 private:
  SnmpdAgent() = default;
  bool Launch(const std::vector<std::string>& endpoints, const std::vector<std::string>& prefix,
              const std::string& data_folder, std::string* error);

  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::string folder_;
};

// Moves the calling thread (and so every thread and process it starts later)
// into a network namespace of the process's own with its loopback up, once
// per process: traffic to any port of 127.0.0.1 and ::1 (and broadcasts from
// it) then stays inside the process, and the tests may use port 161.  Needs
// the right to make network namespaces (root, CAP_SYS_ADMIN, or user
// namespaces allowed); false with the reason otherwise.  Call it before the
// test starts threads.
bool EnterPrivateNetwork(std::string* reason);
// True once EnterPrivateNetwork succeeded.
bool InPrivateNetwork();

// Runs a program (found on PATH) with the arguments; its standard output and
// error, and the exit status in *status.
std::string RunCommand(const std::string& program, const std::vector<std::string>& arguments, int* status);

// Runs one of Net-SNMP's command-line tools (snmpget, snmpwalk, snmpset) with
// no MIB files, numeric OIDs and quick output; its standard output, and the
// exit status in *status.
std::string RunNetSnmpTool(const std::string& tool, const std::vector<std::string>& arguments, int* status);

// "OID value" lines of -Oqn output, string values without their quotes.
struct ToolValue {
  std::string oid;  // without the leading dot
  std::string value;
};
std::vector<ToolValue> ParseToolOutput(const std::string& output);

// One datagram to the agent at host:port (IPv4) and its answer, waiting at
// most the milliseconds given; empty when none came.
std::vector<std::uint8_t> ExchangeWithAgent(const std::vector<std::uint8_t>& request, const std::string& host,
                                            std::uint16_t port, int timeout_ms);

// A UDP port free on both 127.0.0.1 and ::1 at the time of asking.
std::uint16_t FreeLoopbackPort();

}  // namespace prnmgr_test
