// The arguments that the printer sub-commands of the host (discover, status,
// jobs) share: the printers' addresses and how to talk to them.  The host
// only ever sends to the addresses given on the command line (127.0.0.1 when
// none is given).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "prnmgr/api/ktd_api.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/command.h"

namespace qvhost {

// The environment variables that hold the SNMPv3 pass phrases (unless a
// file option names them).
inline constexpr const char* kAuthPassPhraseVariable = "QVHOST_AUTH_PASS_PHRASE";
inline constexpr const char* kPrivPassPhraseVariable = "QVHOST_PRIV_PASS_PHRASE";

struct PrinterArgs {
  PrinterArgs();
  ~PrinterArgs();  // wipes the pass phrases
  PrinterArgs(const PrinterArgs&) = delete;
  PrinterArgs& operator=(const PrinterArgs&) = delete;

  std::vector<std::string> addresses;  // as given (HOST[:PORT] or, for discover, a range)
  std::int32_t protocol = 0;           // 0: from each address's form
  std::string community;               // empty: the library's default
  std::uint32_t timeout = 0;           // milliseconds; 0: the command's default
  std::uint32_t retries = 0;
  // The API's SNMP version code: 0 (SNMPv1), 1 (SNMPv2c) or 2 (SNMPv3), and
  // the SNMPv3 settings record: a field not given keeps the library's default.
  std::int32_t version = 0;
  KTDUSMSettings usm;
  bool json = false;  // --json: one JSON object per printer
};

// The options every printer command takes, as snmpget names them where it
// has them: --protocol 1|2|5, -c/--community TEXT, -t/--timeout SECONDS
// (decimals allowed), -r/--retries N, -v/--snmp-version 1|2c|3, and for
// SNMPv3 -u/--user NAME, -l/--level noAuthNoPriv|authNoPriv|authPriv,
// -a/--auth-protocol MD5|SHA, -x/--priv-protocol DES|AES,
// --auth-pass-phrase-file FILE and --priv-pass-phrase-file FILE (the first
// line of the file; without the option, the environment variable above; a
// pass phrase never goes on the command line), and --json.
std::vector<OptionSpec> PrinterOptions();

// The command line of a printer command, "status", "jobs" or "discover":
// its operands and the printer options (jobs adds --kind).
CommandSpec PrinterCommandSpec(const std::string& command);

// The printer options and addresses (the operands) of a parsed command line
// into `out`; false with the reason for anything wrong.  A reason never holds
// a pass phrase.  Without an address, 127.0.0.1.
bool ReadPrinterArgs(const ParsedArgs& parsed, PrinterArgs* out, std::string* error);

// The API's protocol code of an address as the library takes it, a peer
// name: an optional transport prefix ("udp:", "udp6:", "ipx:"), then
// HOST[:PORT] (an IPv4 address or a host name: code 1), [IPv6][:PORT] or an
// IPv6 address (5), NETWORK:NODE[/SOCKET] (2).  False with the reason for a
// text without a host, with a port that is no number from 1 to 65535, or
// naming a stream transport.  The library resolves host names.
bool AddressProtocol(const std::string& text, std::int32_t* protocol, std::string* error);

// The addresses of an address or a range: "10.0.0.5", "::1", "10.0.0.1-20"
// (the last part ranging) or "10.0.0.1-10.0.0.20", a range with a port after
// it ("10.0.0.1-20:1161") giving each address that port; at most 256.  A text
// whose part before the dash is no IPv4 address is one address (a host name
// such as "printer-2").  False with the reason for a range that is not one.
bool ExpandAddresses(const std::string& text, std::vector<std::string>* out, std::string* error);

// A result code of the management library in words, the code after them:
// "time-out: no answer (-203)".
std::string FailureText(int code);

// The protocol of `args` for its address when --protocol gave none, after
// checking the address (AddressProtocol); false with the reason.
bool ChooseProtocol(const std::string& address, PrinterArgs* args, std::string* error);

// Opens an API context and attaches the one printer of `args` (its
// community or SNMPv3 settings, protocol (ChooseProtocol), time-out of 2 seconds unless given,
// retries).  0 with the context in `*context` (the caller ends it with
// KTDUnInit), else the exit code of the sub-command `command`, with the
// reason on standard error.
int AttachPrinter(const PrinterArgs& args, const char* command, KTDHANDLE* context);

}  // namespace qvhost
