// qvhost discover: asks each address given (default 127.0.0.1), or each of a
// range, for its sysObjectID through the management library and lists the
// supported printers that answer, with a progress line while it waits.
//
//   qvhost discover [<address>|<first>-<last>]... [--protocol 1|2|5]
//                   [--community <text>] [--timeout <ms>] [--retries <n>]
//
// The request goes only to the addresses given: give a broadcast address to
// search a segment.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "prnmgr/api/ktd_api.h"
#include "tools/qvhost/command.h"
#include "tools/qvhost/printer_args.h"

namespace qvhost {
namespace {

struct Result {
  std::int32_t code = 0;
  std::int32_t count = 0;
};

// One discovery on a worker thread; the caller's thread shows the progress.
Result FindWithProgress(KTDHANDLE context, const std::string& address, std::int32_t protocol, std::uint32_t timeout,
                        std::uint32_t retries, std::size_t number, std::size_t total) {
  Result result;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result.code = KTDFindDeviceSNMP(context, address.c_str(), protocol, timeout, retries, &result.count);
    done = true;
  });
  auto start = std::chrono::steady_clock::now();
  do {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "\rsearching %s (%zu of %zu) ... %.1f s ", address.c_str(), number, total, seconds);
    std::fflush(stderr);
    for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (!done);
  worker.join();
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(address.size()) + 40, "");
  return result;
}

int Run(const Args& args) {
  PrinterArgs options;
  std::string error;
  if (!ParsePrinterArgs(args, {}, &options, &error)) {
    std::fprintf(stderr, "qvhost discover: %s\n", error.c_str());
    return 2;
  }
  std::vector<std::string> addresses;
  for (const std::string& a : options.addresses) {
    if (!ExpandAddresses(a, &addresses, &error)) {
      std::fprintf(stderr, "qvhost discover: %s\n", error.c_str());
      return 2;
    }
  }
  KTDHANDLE context = nullptr;
  if (KTDInit(&context) != KTD_OK) {
    std::fprintf(stderr, "qvhost discover: KTDInit failed\n");
    return 1;
  }
  if (!options.community.empty()) KTDCommandString(context, "CmdSetCommunityFind", options.community.c_str());
  std::uint32_t timeout = options.timeout != 0 ? options.timeout : 1000;
  int found = 0, failed = 0;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const std::string& address = addresses[i];
    std::int32_t protocol = options.protocol != 0 ? options.protocol : ProtocolOf(address);
    Result r = FindWithProgress(context, address, protocol, timeout, options.retries, i + 1, addresses.size());
    if (r.code != KTD_OK) {
      std::printf("%s: KTDFindDeviceSNMP failed (%d)\n", address.c_str(), r.code);
      ++failed;
      continue;
    }
    char from[64], model[64], id[64];
    std::uint8_t flag = 0;
    while (KTDGetDeviceNext(context, from, model, &flag, id) == 1) {
      std::printf("%-40s %-32s %s\n", from, model, id);
      ++found;
    }
    std::fflush(stdout);
  }
  KTDUnInit(context);
  std::printf("%d printer%s found at %zu address%s\n", found, found == 1 ? "" : "s", addresses.size(),
              addresses.size() == 1 ? "" : "es");
  return failed != 0 && found == 0 ? 1 : 0;
}

Command discover("discover", "finds the supported printers at the addresses given (default 127.0.0.1)", Run);

}  // namespace
}  // namespace qvhost
