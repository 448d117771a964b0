// The arguments that the printer sub-commands of the host (discover, status,
// jobs) share: the printers' addresses and how to talk to them.  The host
// only ever sends to the addresses given on the command line (127.0.0.1 when
// none is given).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "prnmgr/api/ktd_api.h"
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

  std::vector<std::string> addresses;  // as given (an address or a range)
  std::int32_t protocol = 0;           // 0: from each address's form
  std::string community;               // empty: the library's default
  std::uint32_t timeout = 0;           // milliseconds; 0: the command's default
  std::uint32_t retries = 0;
  // The API's SNMP version code, 0 (SNMPv1) or 2 (SNMPv3), and the SNMPv3
  // settings record: a field not given keeps the library's default.
  std::int32_t version = 0;
  KTDUSMSettings usm;
  std::vector<std::string> extra;  // "--name value" options of the command
};

// Options: --protocol 1|2|5, --community <text>, --timeout <ms>,
// --retries <n>; --snmp-version 1|3 and, for SNMPv3, --user <name>,
// --level noAuthNoPriv|authNoPriv|authPriv, --auth-protocol MD5|SHA,
// --priv-protocol DES|AES, --auth-pass-phrase-file <file> and
// --priv-pass-phrase-file <file> (the first line of the file; without the
// option, the environment variable above); and the command's own options
// (names in `own`, each with a value).  False with the reason for anything
// else; a reason never holds a pass phrase.
bool ParsePrinterArgs(const Args& args, const std::vector<std::string>& own, PrinterArgs* out, std::string* error);

// The value of one of the command's own options, or the fallback.
std::string Option(const PrinterArgs& args, const std::string& name, const std::string& fallback);

// The addresses of an address or a range: "10.0.0.5", "::1", "10.0.0.1-20"
// (the last part ranging) or "10.0.0.1-10.0.0.20"; at most 256.  False with
// the reason for a range that is not one.
bool ExpandAddresses(const std::string& text, std::vector<std::string>* out, std::string* error);

// The API's protocol code of an address: 5 for IPv6 texts, 2 for IPX texts,
// else 1.
std::int32_t ProtocolOf(const std::string& address);

// Opens an API context and attaches the one printer of `args` (its
// community or SNMPv3 settings, protocol, time-out of 2000 ms unless given,
// retries).  0 with the context in `*context` (the caller ends it with
// KTDUnInit), else the exit code of the sub-command `command`, with the
// reason printed.
int AttachPrinter(const PrinterArgs& args, const char* command, KTDHANDLE* context);

}  // namespace qvhost
