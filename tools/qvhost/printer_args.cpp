#include "tools/qvhost/printer_args.h"

#include "prnmgr/api/ktd_api.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace qvhost {
namespace {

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

bool PhraseFromEnvironment(const char* variable, char (&field)[64], const char* what, std::string* error) {
  const char* phrase = std::getenv(variable);
  if (phrase == nullptr || *phrase == '\0') return true;  // the library's default
  return StorePhrase(phrase, std::strlen(phrase), field, what, error);
}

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

PrinterArgs::PrinterArgs() : usm{} {
  // Codes outside 0 to 2 keep the library's defaults.
  usm.security_level = usm.auth_protocol = usm.priv_protocol = -1;
}

PrinterArgs::~PrinterArgs() { Wipe(&usm, sizeof usm); }

bool ParsePrinterArgs(const Args& args, const std::vector<std::string>& own, PrinterArgs* out, std::string* error) {
  std::string snmp_version = "1", auth_file, priv_file;
  std::vector<std::string> v3_options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0) {
      out->addresses.push_back(a);
      continue;
    }
    if (i + 1 >= args.size()) {
      *error = a + " needs a value";
      return false;
    }
    const std::string& value = args[++i];
    std::uint32_t number = 0;
    if (a == "--protocol") {
      if (!Number(value, 5, &number) || (number != 1 && number != 2 && number != 5)) {
        *error = "--protocol is 1 (UDP/IPv4), 2 (IPX) or 5 (UDP/IPv6)";
        return false;
      }
      out->protocol = static_cast<std::int32_t>(number);
    } else if (a == "--community") {
      out->community = value;
    } else if (a == "--timeout") {
      if (!Number(value, 600000, &out->timeout) || out->timeout == 0) {
        *error = "--timeout is 1 to 600000 milliseconds";
        return false;
      }
    } else if (a == "--retries") {
      if (!Number(value, 10, &out->retries)) {
        *error = "--retries is 0 to 10";
        return false;
      }
    } else if (a == "--snmp-version") {
      if (value != "1" && value != "3") {
        *error = "--snmp-version is 1 or 3";
        return false;
      }
      snmp_version = value;
    } else if (a == "--user") {
      if (value.empty() || value.size() >= sizeof out->usm.user_name) {
        *error = "--user is 1 to 63 characters";
        return false;
      }
      std::memcpy(out->usm.user_name, value.c_str(), value.size() + 1);
      v3_options.push_back(a);
    } else if (a == "--level") {
      out->usm.security_level = CodeOf(value, {{"noAuthNoPriv", 0}, {"authNoPriv", 1}, {"authPriv", 2}});
      if (out->usm.security_level < 0) {
        *error = "--level is noAuthNoPriv, authNoPriv or authPriv";
        return false;
      }
      v3_options.push_back(a);
    } else if (a == "--auth-protocol") {
      out->usm.auth_protocol = CodeOf(value, {{"MD5", 1}, {"SHA", 2}});
      if (out->usm.auth_protocol < 0) {
        *error = "--auth-protocol is MD5 or SHA";
        return false;
      }
      v3_options.push_back(a);
    } else if (a == "--priv-protocol") {
      out->usm.priv_protocol = CodeOf(value, {{"DES", 1}, {"AES", 2}});
      if (out->usm.priv_protocol < 0) {
        *error = "--priv-protocol is DES or AES";
        return false;
      }
      v3_options.push_back(a);
    } else if (a == "--auth-pass-phrase-file") {
      auth_file = value;
      v3_options.push_back(a);
    } else if (a == "--priv-pass-phrase-file") {
      priv_file = value;
      v3_options.push_back(a);
    } else if (std::find(own.begin(), own.end(), a) != own.end()) {
      out->extra.push_back(a);
      out->extra.push_back(value);
    } else {
      *error = "unknown option " + a;
      return false;
    }
  }
  if (snmp_version == "1") {
    if (!v3_options.empty()) {
      *error = v3_options[0] + " needs --snmp-version 3";
      return false;
    }
  } else {
    if (!out->community.empty()) {
      *error = "--community is for --snmp-version 1";
      return false;
    }
    out->version = 2;
    const char* auth = "authentication pass phrase";
    const char* priv = "privacy pass phrase";
    bool ok = auth_file.empty() ? PhraseFromEnvironment(kAuthPassPhraseVariable, out->usm.auth_pass_phrase, auth, error)
                                : PhraseFromFile(auth_file, out->usm.auth_pass_phrase, auth, error);
    ok = ok &&
         (priv_file.empty() ? PhraseFromEnvironment(kPrivPassPhraseVariable, out->usm.priv_pass_phrase, priv, error)
                            : PhraseFromFile(priv_file, out->usm.priv_pass_phrase, priv, error));
    if (!ok) return false;
  }
  if (out->addresses.empty()) out->addresses.push_back("127.0.0.1");
  return true;
}

std::string Option(const PrinterArgs& args, const std::string& name, const std::string& fallback) {
  std::string value = fallback;
  for (std::size_t i = 0; i + 1 < args.extra.size(); i += 2)
    if (args.extra[i] == name) value = args.extra[i + 1];
  return value;
}

bool ExpandAddresses(const std::string& text, std::vector<std::string>* out, std::string* error) {
  std::size_t dash = text.find('-');
  if (dash == std::string::npos) {
    out->push_back(text);
    return true;
  }
  std::uint32_t first[4], last[4];
  std::string to = text.substr(dash + 1);
  if (!Ipv4(text.substr(0, dash), first)) {
    *error = "a range starts with an IPv4 address: " + text;
    return false;
  }
  std::copy(first, first + 4, last);
  if (!(to.find('.') == std::string::npos ? Number(to, 255, &last[3]) : Ipv4(to, last))) {
    *error = "a range ends with a number or an IPv4 address: " + text;
    return false;
  }
  std::uint32_t a = first[0] << 24 | first[1] << 16 | first[2] << 8 | first[3];
  std::uint32_t b = last[0] << 24 | last[1] << 16 | last[2] << 8 | last[3];
  if (b < a || b - a >= 256) {
    *error = "a range holds 1 to 256 addresses, in rising order: " + text;
    return false;
  }
  for (std::uint32_t v = a;; ++v) {
    std::uint32_t parts[4] = {v >> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255};
    out->push_back(Dotted(parts));
    if (v == b) break;
  }
  return true;
}

std::int32_t ProtocolOf(const std::string& address) {
  bool ipx = address.size() == 21 && address[8] == ':' &&
             address.find_first_not_of("0123456789abcdefABCDEF:") == std::string::npos &&
             address.find(':', 9) == std::string::npos;
  if (ipx) return 2;
  return address.find(':') != std::string::npos ? 5 : 1;
}

int AttachPrinter(const PrinterArgs& args, const char* command, KTDHANDLE* context) {
  const std::string& address = args.addresses[0];
  KTDHANDLE c = nullptr;
  if (KTDInit(&c) != KTD_OK) {
    std::fprintf(stderr, "qvhost %s: KTDInit failed\n", command);
    return 1;
  }
  if (!args.community.empty()) KTDCommandString(c, "CmdSetCommunityGetOption", args.community.c_str());
  std::int32_t protocol = args.protocol != 0 ? args.protocol : ProtocolOf(address);
  std::uint32_t timeout = args.timeout != 0 ? args.timeout : 2000;
  int code = args.version == 2 ? KTDInitDeviceEx(c, address.c_str(), protocol, 2, &args.usm, timeout, args.retries)
                               : KTDInitDevice(c, address.c_str(), protocol, timeout, args.retries);
  if (code != KTD_OK) {
    std::printf("%s: KTDInitDevice failed (%d)\n", address.c_str(), code);
    KTDUnInit(c);
    return 1;
  }
  *context = c;
  return 0;
}

}  // namespace qvhost
