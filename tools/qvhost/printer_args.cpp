#include "tools/qvhost/printer_args.h"

#include "prnmgr/api/ktd_api.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qvhost {
namespace {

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

bool ParsePrinterArgs(const Args& args, const std::vector<std::string>& own, PrinterArgs* out, std::string* error) {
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
    } else if (std::find(own.begin(), own.end(), a) != own.end()) {
      out->extra.push_back(a);
      out->extra.push_back(value);
    } else {
      *error = "unknown option " + a;
      return false;
    }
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
  int code = KTDInitDevice(c, address.c_str(), protocol, timeout, args.retries);
  if (code != KTD_OK) {
    std::printf("%s: KTDInitDevice failed (%d)\n", address.c_str(), code);
    KTDUnInit(c);
    return 1;
  }
  *context = c;
  return 0;
}

}  // namespace qvhost
