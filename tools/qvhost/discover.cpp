// qvhost discover: asks each address given (default 127.0.0.1), or each of a
// range, for its sysObjectID through the management library and lists the
// supported printers that answer, with a progress line while it waits.
//
//   qvhost discover [HOST[:PORT]|FIRST-LAST[:PORT]]... [--json]
//                   [printer options, printer_args.h]
//
// With --json, a JSON array of one object per printer found (address, model,
// sysObjectID); an address that fails is reported on standard error.
//
// The request goes only to the addresses given: give a broadcast address to
// search a segment.  The addresses are asked in parallel, at most
// kParallel at a time, each in an API context of its own (a context serves
// one thread); the printers are listed in the order of the addresses.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include "prnmgr/api/ktd_api.h"
#include "tools/qvhost/arguments.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/printer_args.h"

namespace qvhost {
namespace {

constexpr std::size_t kParallel = 32;

struct Printer {
  std::string address, model, sys_object_id;
};

struct Result {
  std::int32_t code = 0;
  std::vector<Printer> printers;
};

// One discovery at one address, in a context of its own.
Result Find(const PrinterArgs& options, const std::string& address, std::int32_t protocol, std::uint32_t timeout) {
  Result result;
  KTDHANDLE context = nullptr;
  result.code = KTDInit(&context);
  if (result.code != KTD_OK) return result;
  if (!options.community.empty()) KTDCommandString(context, "CmdSetCommunityFind", options.community.c_str());
  std::int32_t count = 0;
  KTDUSMSettings zero{};
  const KTDUSMSettings* usm = options.version == 2 ? &options.usm : &zero;
  result.code =
      KTDFindDeviceSNMPEx(context, address.c_str(), protocol, options.version, usm, timeout, options.retries, &count);
  char from[64], model[64], id[64];
  std::uint8_t flag = 0;
  while (result.code == KTD_OK && KTDGetDeviceNext(context, from, model, &flag, id) == 1)
    result.printers.push_back({from, model, id});
  KTDUnInit(context);
  return result;
}

int Run(const Args& args) {
  const CommandSpec spec = PrinterCommandSpec("discover");
  ParsedArgs parsed;
  if (int status = ParseArgs(spec, args, &parsed); status != kRun) return status;
  PrinterArgs options;
  std::string error;
  if (!ReadPrinterArgs(parsed, &options, &error)) return UsageError(spec, error);
  std::vector<std::string> given;
  for (const std::string& a : options.addresses) {
    if (!ExpandAddresses(a, &given, &error)) return UsageError(spec, error);
  }
  // Each address goes to the library as given (it resolves host names), with
  // the protocol of its form unless --protocol names one.
  std::vector<std::int32_t> protocols;
  for (const std::string& a : given) {
    std::int32_t protocol = 0;
    if (!AddressProtocol(a, &protocol, &error)) return UsageError(spec, error);
    protocols.push_back(options.protocol != 0 ? options.protocol : protocol);
  }
  const std::vector<std::string>& addresses = given;
  std::uint32_t timeout = options.timeout != 0 ? options.timeout : 1000;
  std::vector<Result> results(addresses.size());
  std::atomic<std::size_t> next{0}, answered{0}, found{0};
  auto work = [&] {
    for (std::size_t i; (i = next++) < addresses.size();) {
      results[i] = Find(options, addresses[i], protocols[i], timeout);
      found += results[i].printers.size();
      ++answered;
    }
  };
  std::vector<std::thread> workers;
  for (std::size_t n = std::min(kParallel, addresses.size()); workers.size() < n;) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the workers made so far ask every address
    }
  }
  if (workers.empty()) work();

  // The progress line, while the workers ask: on a terminal only, as its
  // carriage returns would litter a file.
  const std::size_t total = addresses.size();
  const bool terminal = isatty(STDERR_FILENO) != 0;
  auto start = std::chrono::steady_clock::now();
  auto progress = [&] {
    if (!terminal) return;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "\rsearching %zu address%s: %zu answered, %zu found ... %.1f s ", total,
                 total == 1 ? "" : "es", answered.load(), found.load(), seconds);
    std::fflush(stderr);
  };
  while (answered < total) {
    progress();
    for (int i = 0; i < 10 && answered < total; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (std::thread& w : workers) w.join();
  progress();
  if (terminal) std::fprintf(stderr, "\r%*s\r", 72, "");

  std::size_t listed = 0, failed = 0, refused = 0;
  nlohmann::ordered_json found_json = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < total; ++i) {
    if (results[i].code != KTD_OK) {
      std::fprintf(stderr, "qvhost discover: %s: %s\n", given[i].c_str(), FailureText(results[i].code).c_str());
      ++failed;
      if (results[i].code == KTD_E_AUTHENTICATION) ++refused;
      continue;
    }
    for (const Printer& p : results[i].printers) {
      if (options.json)
        found_json.push_back({{"address", p.address}, {"model", p.model}, {"sys_object_id", p.sys_object_id}});
      else
        std::printf("%-40s %-32s %s\n", p.address.c_str(), p.model.c_str(), p.sys_object_id.c_str());
      ++listed;
    }
  }
  if (options.json)
    std::printf("%s\n", found_json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  else
    std::printf("%zu printer%s found at %zu address%s\n", listed, listed == 1 ? "" : "s", total,
                total == 1 ? "" : "es");
  // Answers that failed authentication are an attack or a wrong pass phrase:
  // never a success.
  return (failed != 0 && listed == 0) || refused != 0 ? 1 : 0;
}

}  // namespace

int DiscoverCommand(const Args& args) { return Run(args); }

}  // namespace qvhost
