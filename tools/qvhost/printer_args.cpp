/*
 * Turns the parsed command line of a printer command into a record of settings, and attaches a
 * printer with it through the KTD library. ReadPrinterArgs checks the options and fills the
 * record; ExpandAddresses and ChooseProtocol work on the address texts, which it leaves as typed.
 * AttachPrinter has to come last, since it takes the first address and the protocol from the
 * record as they stand. The checking functions return false with a reason in the caller's string,
 * while AttachPrinter writes its reason to standard error and returns an exit code.
 */
#include "tools/qvhost/printer_args.h"

#include "prnmgr/api/ktd_api.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace qvhost {
namespace {

// The writes go through a volatile pointer because a compiler may drop plain stores, or a memset,
// to memory that is not read again before its life ends.
void Wipe(void* memory, std::size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(memory);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

// The code of a name, compared without regard to case; -1 for none.
std::int32_t CodeOf(const std::string& value, std::initializer_list<std::pair<const char*, std::int32_t>> names) {
  for (const auto& [name, code] : names)
    if (strcasecmp(value.c_str(), name) == 0) return code;
  return -1;
}

// A pass phrase into its 64-byte field: at most 63 characters, not empty.
bool StorePhrase(const char* phrase, std::size_t length, char (&field)[64], const char* what, std::string* error) {
  if (length == 0) {
    *error = std::string("the ") + what + " is empty";
    return false;
  }
  if (length >= sizeof field) {
    *error = std::string("the ") + what + " is longer than 63 characters";
    return false;
  }
  std::memcpy(field, phrase, length);
  field[length] = '\0';
  return true;
}

// The first line of the file as the pass phrase.
bool PhraseFromFile(const std::string& path, char (&field)[64], const char* what, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = "cannot read the " + std::string(what) + " file " + path;
    return false;
  }
  // One byte more than the field, so that a full phrase still fits with a carriage return behind
  // it. 63 characters and a '\r' make 64 bytes, lose the '\r' below and are stored; 64 characters
  // and a '\r' fill all 65 bytes, keep it and are refused by StorePhrase as too long.
  char line[sizeof field + 1];
  std::size_t length = 0;
  for (int c; length < sizeof line && (c = std::fgetc(file)) != EOF && c != '\n';)
    line[length++] = static_cast<char>(c);
  std::fclose(file);
  if (length != 0 && length < sizeof line && line[length - 1] == '\r') --length;
  bool ok = StorePhrase(line, length, field, what, error);
  Wipe(line, sizeof line);
  return ok;
}

// An unset or empty variable leaves the field as the PrinterArgs constructor zeroed it and counts
// as success, whereas an empty first line in a file is an error.
bool PhraseFromEnvironment(const char* variable, char (&field)[64], const char* what, std::string* error) {
  const char* phrase = std::getenv(variable);
  if (phrase == nullptr || *phrase == '\0') return true;  // the library's default
  return StorePhrase(phrase, std::strlen(phrase), field, what, error);
}

// Digits only, as strtoull by itself would also take blanks and a sign. Ten digits cannot overflow
// its 64 bits, so the comparison with max sees the true value. *out is written only on success.
bool Number(const std::string& text, std::uint32_t max, std::uint32_t* out) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  if (value > max) return false;
  *out = static_cast<std::uint32_t>(value);
  return true;
}

// The four parts of a dotted IPv4 text.
bool Ipv4(const std::string& text, std::uint32_t parts[4]) {
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    // The last part runs to the end of the text, so in "1.2.3.4.5" it is "4.5", which Number
    // refuses for its dot; an empty part fails there too.
    std::size_t dot = i < 3 ? text.find('.', at) : text.size();
    if (dot == std::string::npos || !Number(text.substr(at, dot - at), 255, &parts[i])) return false;
    at = dot + 1;
  }
  return true;
}

std::string Dotted(const std::uint32_t parts[4]) {
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
         std::to_string(parts[3]);
}

}  // namespace

// The braces zero the whole record, so text fields not given stay empty. The three codes need
// another mark, because 0 is a real security level, noAuthNoPriv.
PrinterArgs::PrinterArgs() : usm{} {
  // Codes outside 0 to 2 keep the library's defaults.
  usm.security_level = usm.auth_protocol = usm.priv_protocol = -1;
}

PrinterArgs::~PrinterArgs() { Wipe(&usm, sizeof usm); }

// ReadPrinterArgs picks the options out by these long names and passes over a name it has no
// branch for, so an option added here has no effect there until it gets one.
std::vector<OptionSpec> PrinterOptions() {
  return {
      {"protocol", 0, "1|2|5", "the transport: 1 UDP/IPv4, 2 IPX, 5 UDP/IPv6 (default from the address)"},
      {"community", 'c', "TEXT", "the SNMPv1/v2c community (default the library's)"},
      {"timeout", 't', "SECONDS", "how long to wait for each answer, in seconds as snmpget's (0.001 to 600)"},
      {"retries", 'r', "N", "how often to ask again after a time-out (0 to 10)"},
      {"snmp-version", 'v', "1|2c|3", "the SNMP version (default 1)"},
      {"user", 'u', "NAME", "SNMPv3: the user name"},
      {"level", 'l', "LEVEL", "SNMPv3: noAuthNoPriv, authNoPriv or authPriv"},
      {"auth-protocol", 'a', "MD5|SHA", "SNMPv3: the authentication protocol"},
      {"priv-protocol", 'x', "DES|AES", "SNMPv3: the privacy protocol"},
      {"auth-pass-phrase-file", 0, "FILE",
       std::string("SNMPv3: the authentication pass phrase, the file's first line (default $") +
           kAuthPassPhraseVariable + ")"},
      {"priv-pass-phrase-file", 0, "FILE",
       std::string("SNMPv3: the privacy pass phrase, the file's first line (default $") + kPrivPassPhraseVariable +
           ")"},
      {"json", 0, "", "writes one JSON object per printer instead of the text"}};
}

CommandSpec PrinterCommandSpec(const std::string& command) {
  if (command == "jobs") {
    std::vector<OptionSpec> own = PrinterOptions();
    own.insert(own.begin(),
               {"kind", 0, "0|1|2", "0 every job, 1 those whose value 9 is not 17, 2 those whose is (default 0)"});
    return {"jobs", "[HOST[:PORT]]", "lists the jobs of the printer at HOST (default 127.0.0.1)", own};
  }
  if (command == "discover")
    return {"discover", "[HOST[:PORT] | FIRST-LAST[:PORT]]...",
            "asks each address given (default 127.0.0.1), or each of a range, for the supported printers that answer",
            PrinterOptions(),
            "A range is 10.0.0.1-20 (the last part ranging) or 10.0.0.1-10.0.0.20, at most 256 addresses; give a\n"
            "broadcast address to search a segment.  Without a port, SNMP's 161.  The time-out defaults to 1 second\n"
            "here."};
  return {"status", "[HOST[:PORT]]", "shows the options and status tables of the printer at HOST (default 127.0.0.1)",
          PrinterOptions()};
}

namespace {

// Seconds as snmpget takes them ("2", "0.5") in milliseconds, 1 to 600000.
bool Milliseconds(const std::string& text, std::uint32_t* out) {
  const std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  if ((whole.empty() && fraction.empty()) || whole.size() > 3 || fraction.size() > 3 ||
      whole.find_first_not_of("0123456789") != std::string::npos ||
      fraction.find_first_not_of("0123456789") != std::string::npos)
    return false;
  // The fraction is padded on the right to three digits: "0.5" gives 0 * 1000 + 500 = 500, and
  // "1.25" gives 1000 + 250 = 1250. The "0" put in front lets the empty whole part of ".5" read as
  // zero.
  const std::uint32_t ms =
      static_cast<std::uint32_t>(std::atoi(("0" + whole).c_str())) * 1000 +
      static_cast<std::uint32_t>(std::atoi((fraction + std::string(3 - fraction.size(), '0')).c_str()));
  // Zero is refused because a timeout of 0 in PrinterArgs means that none was given.
  if (ms == 0 || ms > 600000) return false;
  *out = ms;
  return true;
}

// The option's code among the names, else false with the reason.
bool Choice(const std::string& option, const std::string& value,
            std::initializer_list<std::pair<const char*, std::int32_t>> names, std::int32_t* out, std::string* error) {
  *out = CodeOf(value, names);
  if (*out >= 0) return true;
  // "A, B or C"
  std::string list;
  std::size_t i = 0;
  for (const auto& [name, code] : names) {
    list += std::string(i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + name;
    ++i;
  }
  *error = "--" + option + " is " + list + ", not \"" + value + "\"";
  return false;
}

}  // namespace

// Works in two steps. The loop checks each option by itself, a repeated one overwriting the
// earlier value; what depends on the SNMP version waits until the loop is over, as the options may
// come in any order. After a false return `out` may be partly filled.
bool ReadPrinterArgs(const ParsedArgs& parsed, PrinterArgs* out, std::string* error) {
  std::string snmp_version = "1", auth_file, priv_file;
  std::vector<std::string> v3_options;
  out->addresses = parsed.Operands();
  for (const ParsedItem& item : parsed.items) {
    const std::string& a = item.name;
    const std::string& value = item.value;
    std::uint32_t number = 0;
    const bool v3 = a == "user" || a == "level" || a == "auth-protocol" || a == "priv-protocol" ||
                    a == "auth-pass-phrase-file" || a == "priv-pass-phrase-file";
    if (v3) v3_options.push_back("--" + a);
    if (a == "protocol") {
      if (!Number(value, 5, &number) || (number != 1 && number != 2 && number != 5)) {
        *error = "--protocol is 1 (UDP/IPv4), 2 (IPX) or 5 (UDP/IPv6), not \"" + value + "\"";
        return false;
      }
      out->protocol = static_cast<std::int32_t>(number);
    } else if (a == "community") {
      out->community = value;
    } else if (a == "timeout") {
      if (!Milliseconds(value, &out->timeout)) {
        *error = "--timeout is 0.001 to 600 seconds, not \"" + value + "\"";
        return false;
      }
    } else if (a == "retries") {
      if (!Number(value, 10, &out->retries)) {
        *error = "--retries is 0 to 10, not \"" + value + "\"";
        return false;
      }
    } else if (a == "snmp-version") {
      if (value != "1" && value != "2c" && value != "3") {
        *error = "--snmp-version is 1, 2c or 3, not \"" + value + "\"";
        return false;
      }
      snmp_version = value;
    } else if (a == "user") {
      if (value.empty() || value.size() >= sizeof out->usm.user_name) {
        *error = "--user is 1 to 63 characters";
        return false;
      }
      std::memcpy(out->usm.user_name, value.c_str(), value.size() + 1);
    } else if (a == "level") {
      if (!Choice(a, value, {{"noAuthNoPriv", 0}, {"authNoPriv", 1}, {"authPriv", 2}}, &out->usm.security_level,
                  error))
        return false;
    } else if (a == "auth-protocol") {
      if (!Choice(a, value, {{"MD5", 1}, {"SHA", 2}}, &out->usm.auth_protocol, error)) return false;
    } else if (a == "priv-protocol") {
      if (!Choice(a, value, {{"DES", 1}, {"AES", 2}}, &out->usm.priv_protocol, error)) return false;
    } else if (a == "auth-pass-phrase-file") {
      auth_file = value;
    } else if (a == "priv-pass-phrase-file") {
      priv_file = value;
    } else if (a == "json") {
      out->json = true;
    }
  }
  if (snmp_version != "3") {
    // SNMPv3 options are refused here rather than ignored, so a forgotten --snmp-version 3 does
    // not quietly become an unauthenticated request.
    if (!v3_options.empty()) {
      *error = v3_options[0] + " needs --snmp-version 3";
      return false;
    }
    out->version = snmp_version == "2c" ? 1 : 0;
  } else {
    if (!out->community.empty()) {
      *error = "--community is for --snmp-version 1 or 2c";
      return false;
    }
    out->version = 2;
    const char* auth = "authentication pass phrase";
    const char* priv = "privacy pass phrase";
    bool ok = auth_file.empty() ? PhraseFromEnvironment(kAuthPassPhraseVariable, out->usm.auth_pass_phrase, auth, error)
                                : PhraseFromFile(auth_file, out->usm.auth_pass_phrase, auth, error);
    // The && keeps the second phrase from being read after the first has failed, so *error still
    // holds the first reason.
    ok = ok &&
         (priv_file.empty() ? PhraseFromEnvironment(kPrivPassPhraseVariable, out->usm.priv_pass_phrase, priv, error)
                            : PhraseFromFile(priv_file, out->usm.priv_pass_phrase, priv, error));
    if (!ok) return false;
  }
  if (out->addresses.empty()) out->addresses.push_back("127.0.0.1");
  return true;
}

// Settles the transport first, then splits off the port by that transport's rule and checks it.
// For "udp6:[::1]:161" the prefix gives 5, the brackets give the host "::1", and the port is 161.
bool AddressProtocol(const std::string& text, std::int32_t* protocol, std::string* error) {
  // A transport prefix, as the library's peer names take it.
  std::string rest = text;
  std::int32_t code = 0;
  const std::size_t colon = text.find(':');
  if (colon != std::string::npos) {
    const std::string prefix = text.substr(0, colon);
    // A -1 means that the text before the colon is no transport but part of the address, as in
    // "printer:161" or "::1". That and the 0 of a text without a colon both lead to the choice by
    // form.
    code = CodeOf(prefix, {{"udp", 1}, {"udp6", 5}, {"ipv6", 5}, {"udpv6", 5}, {"udpipv6", 5}, {"ipx", 2}});
    if (CodeOf(prefix, {{"tcp", 0}, {"tcp6", 0}, {"tcpv6", 0}, {"tcpipv6", 0}, {"unix", 0}}) == 0) {
      *error = "printers are reached over udp, udp6 or ipx, not " + prefix + ": " + text;
      return false;
    }
    if (code > 0) rest = text.substr(colon + 1);
  }
  // Else the form tells the transport: an IPX text, an IPv6 text (two colons
  // or more, or brackets), an IPv4 address or host name.
  if (code <= 0) {
    const std::string before_slash = rest.substr(0, rest.find('/'));
    // An IPX text is 8 hex digits, a colon and 12 hex digits, 21 characters in all, with no
    // further colon among the last 12. It is tested before the others because its single colon
    // would otherwise read as HOST:PORT.
    const bool ipx = before_slash.size() == 21 && before_slash[8] == ':' &&
                     before_slash.find_first_not_of("0123456789abcdefABCDEF:") == std::string::npos &&
                     before_slash.find(':', 9) == std::string::npos;
    code = ipx ? 2 : (!rest.empty() && rest[0] == '[') || std::count(rest.begin(), rest.end(), ':') >= 2 ? 5 : 1;
  }
  // An IPv6 text without brackets is all host, since its last colon could not be told from one
  // before a port.
  std::string host = rest, port;
  bool has_port = false;
  if (code == 1 && rest.find(':') != std::string::npos) {
    host = rest.substr(0, rest.find(':'));
    port = rest.substr(rest.find(':') + 1);
    has_port = true;
  } else if (code == 5 && !rest.empty() && rest[0] == '[') {
    const std::size_t close = rest.find(']');
    // Only the end of the text or a colon may follow the bracket. In "[::1]:161" close is 4, so
    // the host is the 3 characters from 1 and the port begins at 6.
    if (close == std::string::npos || (close + 1 < rest.size() && rest[close + 1] != ':')) {
      *error = "an address in brackets is [IPv6] or [IPv6]:PORT, not " + text;
      return false;
    }
    host = rest.substr(1, close - 1);
    has_port = close + 1 < rest.size();
    if (has_port) port = rest.substr(close + 2);
  } else if (code == 2 && rest.find('/') != std::string::npos) {
    host = rest.substr(0, rest.find('/'));
    port = rest.substr(rest.find('/') + 1);
    has_port = true;
  }
  if (host.empty()) {
    *error = "no host in \"" + text + "\"";
    return false;
  }
  std::uint32_t number = 0;
  if (has_port && (!Number(port, 65535, &number) || number == 0)) {
    *error = "the port of " + text + " is a number from 1 to 65535";
    return false;
  }
  *protocol = code;
  return true;
}

// Codes with the same meaning share their words, so the number is added to tell them apart; a code
// without words of its own becomes "failed (N)".
std::string FailureText(int code) {
  const char* words = "failed";
  switch (code) {
    case -203:  // the socket's time-out
    case -24:   // the SNMP library's
      words = "time-out: no answer";
      break;
    case -214:
    case -38:
      words = "authentication failed";
      break;
    case KTD_E_UNKNOWN_HOST:
      words = "unknown host: the name has no address of the transport";
      break;
    case KTD_E_ARGUMENT:
      words = "no such printer: no supported printer answers there, or a setting is out of range";
      break;
    case KTD_E_FORMAT:
      words = "the printer's controller answers in another form";
      break;
    case KTD_E_MEMORY:
      words = "out of memory";
      break;
    case KTD_E_UNSUPPORTED:
      words = "not supported: no such transport on this computer";
      break;
    case KTD_E_NOT_ATTACHED:
      words = "no printer attached";
      break;
    case -201:
    case -202:
      words = "cannot open a socket";
      break;
    case -204:
      words = "the answer cannot be received";
      break;
    case -205:
    case -12:
      words = "the request cannot be sent";
      break;
    default:
      break;
  }
  return std::string(words) + " (" + std::to_string(code) + ")";
}

bool ExpandAddresses(const std::string& text, std::vector<std::string>* out, std::string* error) {
  std::size_t dash = text.find('-');
  std::uint32_t first[4], last[4];
  // Only an IPv4 address before the first dash makes a range. Other texts are added unchecked,
  // which leaves them for AddressProtocol to judge.
  if (dash == std::string::npos || !Ipv4(text.substr(0, dash), first)) {
    out->push_back(text);  // one address, or a host name with a dash
    return true;
  }
  std::string to = text.substr(dash + 1), port;
  if (to.find(':') != std::string::npos) {  // FIRST-LAST:PORT, each address on the port
    port = to.substr(to.find(':'));
    to.erase(to.find(':'));
  }
  std::copy(first, first + 4, last);
  if (!(to.find('.') == std::string::npos ? Number(to, 255, &last[3]) : Ipv4(to, last))) {
    *error = "a range ends with a number or an IPv4 address: " + text;
    return false;
  }
  std::uint32_t a = first[0] << 24 | first[1] << 16 | first[2] << 8 | first[3];
  std::uint32_t b = last[0] << 24 | last[1] << 16 | last[2] << 8 | last[3];
  // The order is tested first, because the unsigned difference of a falling range can wrap to a
  // small number. A difference of 255 is the largest allowed and means 256 addresses.
  if (b < a || b - a >= 256) {
    *error = "a range holds 1 to 256 addresses, in rising order: " + text;
    return false;
  }
  for (std::uint32_t v = a;; ++v) {
    std::uint32_t parts[4] = {v >> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255};
    out->push_back(Dotted(parts) + port);
    if (v == b) break;
  }
  return true;
}

// Checks the address even when --protocol has settled the transport. The first address that passes
// fills in a protocol of 0, and later calls with the same record keep that choice.
bool ChooseProtocol(const std::string& address, PrinterArgs* args, std::string* error) {
  std::int32_t protocol = 0;
  if (!AddressProtocol(address, &protocol, error)) return false;
  if (args->protocol == 0) args->protocol = protocol;
  return true;
}

// Needs at least one address, which ReadPrinterArgs provides, and a protocol already chosen, as
// args.protocol is passed on unexamined. The address goes to the library whole, with its prefix
// and port; further addresses are not used.
int AttachPrinter(const PrinterArgs& args, const char* command, KTDHANDLE* context) {
  const std::string& address = args.addresses[0];
  KTDHANDLE c = nullptr;
  if (KTDInit(&c) != KTD_OK) {
    std::fprintf(stderr, "qvhost %s: KTDInit failed\n", command);
    return 1;
  }
  if (!args.community.empty()) KTDCommandString(c, "CmdSetCommunityGetOption", args.community.c_str());
  const std::int32_t protocol = args.protocol;
  std::uint32_t timeout = args.timeout != 0 ? args.timeout : 2000;
  const KTDUSMSettings zero{};
  // SNMPv1 has its own call. Version 2c shares the extended one with SNMPv3 but passes the zeroed
  // record, as args.usm holds the SNMPv3 settings.
  int code = args.version == 0 ? KTDInitDevice(c, address.c_str(), protocol, timeout, args.retries)
                               : KTDInitDeviceEx(c, address.c_str(), protocol, args.version,
                                                 args.version == 2 ? &args.usm : &zero, timeout, args.retries);
  if (code != KTD_OK) {
    std::fprintf(stderr, "qvhost %s: %s: %s\n", command, address.c_str(), FailureText(code).c_str());
    // On failure the context is ended here and *context is not written, so the caller has nothing
    // to release.
    KTDUnInit(c);
    return 1;
  }
  *context = c;
  return 0;
}

}  // namespace qvhost
